// The shipped spot reference table as the build generates it: readable by the channel-name
// lookups, and its Lab values the colorimetry of our colour list (checked against Little CMS).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <lcms2.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "foundation/HandyServices.h"
#include "foundation/utils.h"
#include "support/colourOracle.h"
#include "support/testSupport.h"

namespace {

// The resource path and the loaded table are globals of the program, so each test points the path
// at the build's resources, loads the table, and puts both back afterwards. Without that a later
// test in the same process would see this table.
class SpotReferenceTable : public testing::Test {
protected:
    void SetUp() override
    {
        mSaved = commonFolders::customViewerResourcesPath;
        commonFolders::customViewerResourcesPath = (lumivane_test::binDir().parent_path() / "resources").string();
        uiUtils::loadPantoneLabCMYKRefs();
    }
    void TearDown() override
    {
        commonFolders::customViewerResourcesPath = mSaved;
        uiUtils::mPantoneLabCMYKRefs.clear();
    }

    std::string mSaved;
};

TEST_F(SpotReferenceTable, EntriesAreWellFormed)
{
    // An empty table would pass the loop below without a single check, so it has to fail first.
    ASSERT_FALSE(uiUtils::mPantoneLabCMYKRefs.empty());
    std::set<std::string> names;
    for (const pantoneLabCMYKRef& ref : uiUtils::mPantoneLabCMYKRefs) {
        // insert reports false for a name already in the set, which catches duplicates in one
        // pass.
        EXPECT_TRUE(names.insert(ref.displayName).second) << "duplicate " << ref.displayName;
        // The two names keep different forms: name may hold no space, displayName no caret.
        EXPECT_EQ(ref.name.find(' '), std::string::npos) << ref.name;
        EXPECT_EQ(ref.displayName.find('^'), std::string::npos) << ref.displayName;
        EXPECT_GT(ref.lab[0], 0.0f) << ref.name;
        EXPECT_LE(ref.lab[0], 100.0f) << ref.name;
        for (float c : ref.cmyk) {
            EXPECT_GE(c, 0.0f) << ref.name;
            EXPECT_LE(c, 100.0f) << ref.name;
        }
    }
}

TEST_F(SpotReferenceTable, ChannelNamesFindTheirEntries)
{
    float lab[3] = {}, cmyk[4] = {};
    bool isReference = false;
    ASSERT_TRUE(uiUtils::channelNameContainsLAB("LV Signal Red", lab, &isReference, cmyk));
    EXPECT_TRUE(isReference);
    EXPECT_NEAR(lab[0], 45.11f, 0.01f);
    EXPECT_NEAR(lab[1], 64.70f, 0.01f);
    EXPECT_NEAR(lab[2], 40.77f, 0.01f);
    EXPECT_NEAR(cmyk[1], 84.31f, 0.01f);

    // The escaped form of a channel name and an adapted copy find the same entry.
    isReference = false;
    // The flag is cleared before the call, so true must come from this lookup. The carets stand
    // for spaces, the ending _++_2 is ignored, and a null cmyk is accepted when the ink values are
    // not wanted.
    EXPECT_TRUE(uiUtils::channelNameContainsLAB("LV^Harbour^Blue_++_2", lab, &isReference, nullptr));
    EXPECT_TRUE(isReference);
    // The start of an entry's name is not enough to find it.
    EXPECT_FALSE(uiUtils::channelNameContainsLAB("LV Harbour", lab, &isReference, nullptr));
}

// Our colour list (name | 8-bit sRGB) from the source tree.
std::vector<std::pair<std::string, std::array<int, 3>>> colourList()
{
    std::ifstream in(lumivane_test::testDataDir().parent_path().parent_path() / "scripts" /
                     "spot-reference-colours.txt");
    std::vector<std::pair<std::string, std::array<int, 3>>> list;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const size_t bar = line.find('|');
        std::istringstream words(line.substr(0, bar)), values(line.substr(bar + 1));
        std::string name, word;
        // Joining the words again with single spaces drops the padding before the bar, so "LV
        // Signal Red  |" yields the name "LV Signal Red".
        while (words >> word)
            name += (name.empty() ? "" : " ") + word;
        std::array<int, 3> rgb{};
        values >> rgb[0] >> rgb[1] >> rgb[2];
        list.emplace_back(name, rgb);
    }
    return list;
}

// The expected Lab is computed by Little CMS from the sRGB list and compared entry by entry.
// Entries are paired by position, so the table must keep the order of the list as well as its
// length.
TEST_F(SpotReferenceTable, LabIsTheColourListsColorimetry)
{
    const auto list = colourList();
    ASSERT_EQ(list.size(), uiUtils::mPantoneLabCMYKRefs.size());

    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    // Without optimisation Little CMS runs the full pipeline instead of a shortened one, so the
    // reference does not carry that loss of precision.
    const lumivane_test::LabOracle toLab(srgb, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    cmsCloseProfile(srgb);
    ASSERT_TRUE(toLab);
    for (size_t i = 0; i < list.size(); ++i) {
        const pantoneLabCMYKRef& ref = uiUtils::mPantoneLabCMYKRefs[i];
        EXPECT_EQ(ref.displayName, list[i].first);
        // The casts wrap at 256, so the list must hold values of 0..255.
        const uint8_t rgb[3] = {uint8_t(list[i].second[0]), uint8_t(list[i].second[1]), uint8_t(list[i].second[2])};
        const cmsCIELab expected = toLab.lab(rgb);
        const cmsCIELab got{ref.lab[0], ref.lab[1], ref.lab[2]};
        EXPECT_LT(lumivane_test::deltaE76(expected, got), 0.3) << ref.displayName;
    }
}

} // namespace
