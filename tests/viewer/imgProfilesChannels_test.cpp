// The image item's profiles and channels: which profile serves as scan and output-intent
// profile, the profile step's requests, the channel names read from n-colour profiles and
// their matching and reordering against the image's names, channel exchange, transfer
// maps, CMYK swatches in display RGB and the print-process digest.
#include "imgDataTestSupport.h"

#include "viewer/core/qorImgData.h"

#include "qor_viewer/imageViewFakes.h"

#include "foundation/HandyServices.h"
#include "foundation/qorPathFormat.h"
#include "support/colourOracle.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using namespace imgdata_test;
namespace fs = std::filesystem;

namespace {

[[maybe_unused]] ::testing::Environment* const gFolders = ::testing::AddGlobalTestEnvironment(new PrivateFolders);

std::shared_ptr<qorViewerParams> proofWith(int32_t customProfID, const std::string& outputIntent)
{
    auto params = std::make_shared<qorViewerParams>();
    params->server = "https://proofs.example";
    for (auto [id, name] : {std::pair{1, "Coated CMYK"}, std::pair{2, "Scanner RGB"}, std::pair{7, "FOGRA39"}}) {
        auto profile = std::make_shared<qorProfile>();
        profile->profileID = id;
        profile->name = name;
        params->profiles.push_back(profile);
    }
    auto image = std::make_shared<qorProofImage>(nullptr);
    image->proofImageID = 2001;
    image->customProfID = customProfID;
    image->outputIntent = outputIntent;
    image->imageLocation = "/ProofImages/101/sample.tiles/";
    params->images.push_back(image);
    return params;
}

// A channel colour record as the item keeps it ("R", "G", "B" from 0 to 1).
std::map<std::string, std::string> rgbOf(double r, double g, double b)
{
    const auto text = [](double v) {
        std::ostringstream out;
        out << v;
        return out.str();
    };
    return {{"R", text(r)}, {"G", text(g)}, {"B", text(b)}};
}

} // namespace

TEST(ImageItemProfiles, ScanAndOutputIntentAddressesFromTheProofDescription)
{
    struct Case {
        const char* what;
        int32_t customProfID;
        const char* outputIntent;
        int32_t proofImageId;
        const char* scan;
        const char* embedded;
    } cases[] = {
        {"custom profile in the list", 2, "n/a", 2001, "https://proofs.example/Profiles/2.icc", ""},
        {"no custom profile", 0, "n/a", 2001, "", ""},
        {"custom profile not in the list", 9, "n/a", 2001, "", ""},
        {"output intent names a profile", 0, "FOGRA39", 2001, "", "https://proofs.example/Profiles/7.icc"},
        {"output intent compared byte for byte", 0, "fogra39", 2001, "", ""},
        {"both", 2, "Coated CMYK", 2001, "https://proofs.example/Profiles/2.icc",
         "https://proofs.example/Profiles/1.icc"},
        {"unknown proof image", 2, "FOGRA39", 55, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto params = proofWith(c.customProfID, c.outputIntent);
        EXPECT_EQ(qorImg::scanProfileURLFor(params.get(), c.proofImageId), c.scan);
        EXPECT_EQ(qorImg::embeddedProfileURLFor(params.get(), c.proofImageId), c.embedded);
    }
    EXPECT_EQ(qorImg::scanProfileURLFor(nullptr, 2001), "");
}

// The profile step asks for each missing profile once, repeats until all are local, takes
// the output-intent profile as scan profile when there is no custom one, and never keeps
// a profile outside the user's temporary folder.
TEST(ImageItemProfiles, TheProfileStepRequestsWhatIsMissingAndFallsBack)
{
    BrowserStandIn browser;
    ItemInLayout in;
    TestImg& item = *in.item;
    item.setProofImageId(2001);
    const std::string host = "profiles-step-" + std::to_string(::getpid()) + ".example";
    item.params = proofWith(0, "FOGRA39");
    item.params->server = "https://" + host;
    item.mSourceProfileURL = item.params->server + "/Profiles/1.icc";

    EXPECT_FALSE(item.setupProviderAndImage_setupDownloadProfiles());
    EXPECT_FALSE(item.setupProviderAndImage_setupDownloadProfiles());
    ASSERT_EQ(browser.starts.size(), 1u) << "the output-intent profile, once however often the step runs";
    EXPECT_EQ(browser.starts[0].second, "https://" + host + "/Profiles/7.icc");

    const std::string intentLocal = qorImg::localProfilePath("https://" + host + "/Profiles/7.icc", false);
    ASSERT_FALSE(intentLocal.empty());
    fs::copy_file(kGhostscriptCMYK, intentLocal, fs::copy_options::overwrite_existing);
    EXPECT_FALSE(item.setupProviderAndImage_setupDownloadProfiles());
    ASSERT_EQ(browser.starts.size(), 2u);
    EXPECT_EQ(browser.starts[1].second, item.mSourceProfileURL);
    EXPECT_TRUE(item.mWaitingProfile);
    EXPECT_EQ(item.mScanProfilePath, intentLocal) << "no custom profile: the output intent serves as scan profile";

    fs::copy_file(kGhostscriptCMYK, qorImg::localProfilePath(item.mSourceProfileURL, true),
                  fs::copy_options::overwrite_existing);
    EXPECT_TRUE(item.setupProviderAndImage_setupDownloadProfiles());
    EXPECT_EQ(item.mSourceProfilePath, qorImg::localProfilePath(item.mSourceProfileURL, true));
    EXPECT_EQ(item.mDownloadedSourceProfilePath, item.mSourceProfilePath);
    EXPECT_EQ(item.mSimulationProfilePath, "");
    EXPECT_TRUE(item.mProfileChannelNames.empty()) << "a CMYK source has no n-colour names";
    EXPECT_EQ(browser.starts.size(), 2u);

    // A server address that would put the profile elsewhere counts as no profile.
    item.params->server = "https://../..";
    item.mSourceProfileURL = "https://../../Profiles/1.icc";
    item.mSourceProfilePath.clear();
    EXPECT_TRUE(item.setupProviderAndImage_setupDownloadProfiles());
    EXPECT_EQ(item.mSourceProfilePath, "");
    EXPECT_EQ(browser.starts.size(), 2u);
}

// An n-colour source profile without a colour table for the image's intent is replaced by
// a copy of the default CMYK profile beside it; one with a table is used and named.
TEST(ImageItemProfiles, NColourSourceWithoutTableFallsBackToDefaultCMYK)
{
    lumivane_test::TempDir dir;
    const std::string saved = commonFolders::customViewerResourcesPath;
    commonFolders::customViewerResourcesPath = dir.str();
    fs::copy_file(kGhostscriptCMYK, dir.path() / "CGATS21_CRPC6.icc");
    const std::vector<std::string> inks = {"Cyan", "Magenta", "Yellow", "Black", "Orange", "Green"};
    struct Case {
        const char* what;
        bool table;
        bool swapped;
        std::vector<std::string> names;
    } cases[] = {
        {"no colour table", false, true, {}},
        {"colour table for the intent", true, false, inks},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BrowserStandIn browser;
        ItemInLayout in;
        TestImg& item = *in.item;
        item.display = (dir.path() / "display.icc").string();
        writeRGBProfile(item.display);
        item.params = proofWith(0, "n/a");
        item.setProofImageId(2001);
        item.mRenderingIntent = 1;
        item.mSourceProfileURL = "https://ncolour-" + std::to_string(::getpid()) + ".example/Profiles/6 inks.icc";
        const std::string local = qorImg::localProfilePath(item.mSourceProfileURL, true);
        ASSERT_FALSE(local.empty());
        if (c.table)
            writeNColorProfile(
                local, 6, inks, {},
                {{{55, -37, -50}}, {{48, 74, -3}}, {{89, -5, 93}}, {{16, 0, 0}}, {{65, 50, 70}}, {{60, -70, 20}}});
        else
            writeNColorProfile(local, 6, inks, {});
        item.mChannelNames = {"Cyan", "Magenta", "Yellow", "Black"};
        ASSERT_TRUE(item.setupProviderAndImage_setupDownloadProfiles());
        EXPECT_EQ(item.mDownloadedSourceProfilePath, local);
        const std::string copy = qorFileInfo(local).dir().path() + "CGATS21_CRPC6.icc";
        EXPECT_EQ(item.mSourceProfilePath, c.swapped ? copy : local);
        if (c.swapped) {
            EXPECT_TRUE(lumivane_test::readFile(copy) == lumivane_test::readFile(kGhostscriptCMYK));
            fs::remove(copy);
        }
        EXPECT_EQ(item.mProfileChannelNames, c.names);
        EXPECT_TRUE(browser.starts.empty());
        fs::remove(local);
    }
    commonFolders::customViewerResourcesPath = saved;
}

namespace {

// A CMYK output profile (ICC v4) with a colour table under each of the given tags: a
// 2-point grid whose inks darken and tint the paper as a press's would.
void writeCMYKProfile(const std::string& path, const std::string& description,
                      std::initializer_list<cmsTagSignature> tables)
{
    const double inks[4][3] = {{55, -37, -50}, {48, 74, -3}, {89, -5, 93}, {16, 0, 0}};
    cmsHPROFILE profile = lumivane_test::twoPointCMYKProfile(description, {100, 0, 0}, inks, tables);
    ASSERT_TRUE(cmsSaveProfileToFile(profile, path.c_str()));
    cmsCloseProfile(profile);
}

void writeGreyProfile(const std::string& path)
{
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
    cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), curve);
    cmsFreeToneCurve(curve);
    cmsMLU* text = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(text, "en", "US", "Grey 2.2");
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, text);
    cmsMLUfree(text);
    ASSERT_TRUE(cmsSaveProfileToFile(profile, path.c_str()));
    cmsCloseProfile(profile);
}

} // namespace

// Which profile an image is drawn with. A CMYK profile that carries only its perceptual
// table serves every intent with it, as the ICC rules say; one with no colour table at all
// gives way to the default CMYK profile. A profile whose colour space cannot describe the
// image's data is refused for the default of the data's colour space. The user is told of
// every profile put in place of the proof's, naming both.
TEST(ImageItemProfiles, TheSourceProfileIsUsedWhenItFitsTheImageElseTheUserIsTold)
{
    lumivane_test::TempDir dir;
    const std::string saved = commonFolders::customViewerResourcesPath;
    commonFolders::customViewerResourcesPath = dir.str();
    fs::copy_file(kGhostscriptCMYK, dir.path() / "CGATS21_CRPC6.icc");
    fs::copy_file(kGhostscriptRGB, dir.path() / "QOR RGB.icc");
    const std::string defaultCMYK = (dir.path() / "CGATS21_CRPC6.icc").string();
    const std::string defaultRGB = (dir.path() / "QOR RGB.icc").string();
    enum class Writes { a2b0Only, a2b0AndA2b1, noTable, rgb, grey };
    struct Case {
        const char* what;
        Writes profile;
        int32_t intent;
        bool cmykData;
        int32_t samples;
        std::string drawnWith;         // "" for the proof's own profile
        std::vector<std::string> told; // words the notice holds; none when nothing is said
        // Delivered as RGB and read as CMYK through an earlier CMYK source profile.
        bool deliveredRGB = false;
    } cases[] = {
        {"perceptual table only, relative intent", Writes::a2b0Only, 1, true, 4, "", {}},
        {"perceptual table only, absolute intent", Writes::a2b0Only, 3, true, 4, "", {}},
        {"perceptual table only, saturation intent", Writes::a2b0Only, 2, true, 4, "", {}},
        {"tables for the intent", Writes::a2b0AndA2b1, 1, true, 4, "", {}},
        {"CMYK profile on CMYK data with spots", Writes::a2b0Only, 1, true, 6, "", {}},
        {"no colour table",
         Writes::noTable,
         1,
         true,
         4,
         "copy",
         {"\"Press proof\"", "no colour table", "used instead"}},
        {"RGB profile on CMYK data",
         Writes::rgb,
         1,
         true,
         4,
         defaultCMYK,
         {"\"sRGB built-in\"", "RGB profile", "image is CMYK", "used instead"}},
        {"grey profile on CMYK data",
         Writes::grey,
         1,
         true,
         5,
         defaultCMYK,
         {"\"Grey 2.2\"", "grey profile", "image is CMYK", "used instead"}},
        {"grey profile on RGB data",
         Writes::grey,
         1,
         false,
         3,
         defaultRGB,
         {"\"Grey 2.2\"", "image is RGB", "used instead"}},
        {"RGB profile on RGB data", Writes::rgb, 1, false, 3, "", {}},
        {"RGB profile on RGB data read as CMYK for the previous source profile", Writes::rgb, 1, true, 4, "", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BrowserStandIn browser;
        ItemInLayout in;
        TestImg& item = *in.item;
        item.params = proofWith(0, "n/a");
        item.setProofImageId(2001);
        item.mRenderingIntent = c.intent;
        item.mSourceProfileURL = "https://fit-" + std::to_string(::getpid()) + ".example/Profiles/12.icc";
        const std::string local = qorImg::localProfilePath(item.mSourceProfileURL, true);
        ASSERT_FALSE(local.empty());
        fs::create_directories(fs::path(local).parent_path());
        switch (c.profile) {
        case Writes::a2b0Only: writeCMYKProfile(local, "Press proof", {cmsSigAToB0Tag}); break;
        case Writes::a2b0AndA2b1: writeCMYKProfile(local, "Press proof", {cmsSigAToB0Tag, cmsSigAToB1Tag}); break;
        case Writes::noTable: writeCMYKProfile(local, "Press proof", {cmsSigBToA0Tag}); break;
        case Writes::rgb: writeRGBProfile(local); break;
        case Writes::grey: writeGreyProfile(local); break;
        }
        ASSERT_TRUE(item.setupProviderAndImage_setupDownloadProfiles());
        lumivane_test::TempDir images;
        item.plainFileFolder = images.str();
        if (c.deliveredRGB) {
            std::ofstream(item.imagePropertiesPath() + ".org") << "<IMAGEPROPERTIES SPP=\"3\" ISCMYK=\"0\"/>";
            std::ofstream(item.imagePropertiesPath()) << "<IMAGEPROPERTIES SPP=\"4\" ISCMYK=\"1\"/>";
        }
        RecordingProvider provider;
        provider.cmykData = c.cmykData;
        provider.samples = c.samples;
        item.mProvider = &provider;
        const bool kept = item.checkSourceProfileSuitsData();
        item.mProvider = nullptr;

        const std::string copy = qorFileInfo(local).dir().path() + "CGATS21_CRPC6.icc";
        const std::string expected = c.drawnWith.empty() ? local : c.drawnWith == "copy" ? copy : c.drawnWith;
        EXPECT_EQ(item.mSourceProfilePath, expected);
        EXPECT_EQ(kept, c.drawnWith.empty() || c.drawnWith == "copy");
        // The profile drawn in place of the proof's is named as the user was told it.
        if (c.drawnWith.empty()) {
            EXPECT_EQ(item.mSourceProfileUsedInstead, "");
        } else {
            ASSERT_FALSE(item.mSourceProfileUsedInstead.empty());
            EXPECT_NE(item.notices.at(0).find("\"" + item.mSourceProfileUsedInstead + "\" is used instead"),
                      std::string::npos)
                << item.mSourceProfileUsedInstead;
        }
        if (c.told.empty()) {
            EXPECT_TRUE(item.notices.empty()) << item.notices.front();
        } else {
            ASSERT_EQ(item.notices.size(), 1u);
            for (const std::string& words : c.told)
                EXPECT_NE(item.notices[0].find(words), std::string::npos) << item.notices[0] << " / " << words;
        }
        fs::remove(local);
        fs::remove(copy);
    }
    commonFolders::customViewerResourcesPath = saved;
}

// Channel names of n-colour profiles, read from the tags as Little CMS writes them.
TEST(ImageItemChannels, ChannelNamesFromNColourProfiles)
{
    lumivane_test::TempDir dir;
    ItemInLayout in;
    TestImg& item = *in.item;
    struct Case {
        const char* what;
        int channels;
        std::vector<std::string> colorants, named;
        std::vector<std::string> expected;
    } cases[] = {
        {"6 colours without tags", 6, {}, {}, {"Cyan", "Magenta", "Yellow", "Black", "Color5", "Color6"}},
        {"8 colours without tags",
         8,
         {},
         {},
         {"Cyan", "Magenta", "Yellow", "Black", "Color5", "Color6", "Color7", "Color8"}},
        {"colorant table: folders and dotted prefixes cut",
         5,
         {"Cyan", "Magenta", "Yellow", "Inks/PANTONE 123", "x.Orange"},
         {},
         {"Cyan", "Magenta", "Yellow", "PANTONE 123", "Orange"}},
        {"named colours", 6, {}, {"C", "M", "Y", "K", "Green", "Violet"}, {"C", "M", "Y", "K", "Green", "Violet"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = (dir.path() / "n.icc").string();
        writeNColorProfile(path, c.channels, c.colorants, c.named);
        item.mProfileChannelNames = {"before"};
        item.collectChannelNamesFromProfile(path);
        EXPECT_EQ(item.mProfileChannelNames, c.expected);
    }
    // Grey, RGB and CMYK profiles have no n-colour names.
    writeRGBProfile((dir.path() / "rgb.icc").string());
    for (const std::string& path : {(dir.path() / "rgb.icc").string(), std::string(kGhostscriptCMYK)}) {
        item.mProfileChannelNames = {"before"};
        item.collectChannelNamesFromProfile(path);
        EXPECT_TRUE(item.mProfileChannelNames.empty()) << path;
    }
}

// Each channel's display colour: the channel alone at full strength, through the display
// profile, as "R", "G", "B" fractions.
TEST(ImageItemChannels, ChannelColoursOfAnNColourProfile)
{
    lumivane_test::TempDir dir;
    ItemInLayout in;
    TestImg& item = *in.item;
    item.display = (dir.path() / "display.icc").string();
    writeRGBProfile(item.display);
    const std::string path = (dir.path() / "six.icc").string();
    writeNColorProfile(
        path, 6, {"Cyan", "Magenta", "Yellow", "Black", "Orange", "Green"}, {},
        {{{55, -37, -50}}, {{48, 74, -3}}, {{89, -5, 93}}, {{16, 0, 0}}, {{65, 50, 70}}, {{60, -70, 20}}});
    item.collectChannelNamesFromProfile(path);
    EXPECT_EQ(item.mProfileChannelNames,
              (std::vector<std::string>{"Cyan", "Magenta", "Yellow", "Black", "Orange", "Green"}));
    ASSERT_EQ(item.mProfileChannelColors.size(), 6u);
    auto rgb = [&](size_t i) {
        const auto& c = item.mProfileChannelColors[i];
        return std::array<double, 3>{std::stod(c.at("R")), std::stod(c.at("G")), std::stod(c.at("B"))};
    };
    for (size_t i = 0; i < 6; ++i)
        for (double v : rgb(i)) {
            EXPECT_GE(v, 0.0);
            EXPECT_LE(v, 1.0);
        }
    struct {
        size_t channel;
        int brightest, darkest; // of R, G, B
    } hues[] = {{0, 2, 0}, {1, 0, 1}, {2, 0, 2}, {4, 0, 2}, {5, 1, 0}};
    for (const auto& h : hues) {
        const auto c = rgb(h.channel);
        EXPECT_EQ(std::max_element(c.begin(), c.end()) - c.begin(), h.brightest) << h.channel;
        EXPECT_EQ(std::min_element(c.begin(), c.end()) - c.begin(), h.darkest) << h.channel;
    }
    const auto black = rgb(3);
    EXPECT_LT(black[0] + black[1] + black[2], 0.6);
    EXPECT_EQ(item.mProfileChannelColors[0].at("R").find('.'), 1u) << "written with %f";

    // Without a display profile the colours stay as they were.
    item.display = (dir.path() / "none.icc").string();
    testing::internal::CaptureStderr();
    item.channelsColorsRGB(path, 6);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("channelsColorsRGB cannot open:" + item.display),
              std::string::npos);
    EXPECT_EQ(item.mProfileChannelColors.size(), 6u);
}

// The tag readers against tag bytes as a file may hold them, counts included.
TEST(ImageItemChannels, TagRecordsAreReadOnlyWithinTheTag)
{
    auto be32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
    };
    // Colorant table: count 1000000 but room for two entries, the second cut short.
    std::vector<uint8_t> clrt(12 + 38 + 10, 0);
    be32(clrt, 8, 1000000);
    std::memcpy(&clrt[12], "Inks/Spot A", 11);
    std::memcpy(&clrt[50], "Spot B....x", 10);
    std::vector<std::string> names;
    ASSERT_TRUE(profileChannelNames(5, nullptr, 0, clrt.data(), uint32_t(clrt.size()), names));
    EXPECT_EQ(names, (std::vector<std::string>{"Spot A", ""})) << "the second name ends at the tag's end";

    // Named colours: a huge record count and device count with room for one record.
    std::vector<uint8_t> ncl2(84 + 32 + 6 + 10, 0);
    be32(ncl2, 12, 0xFFFFFFFF);
    be32(ncl2, 16, 0x7FFFFFFF);
    std::memcpy(&ncl2[20], "P-", 2);
    std::memcpy(&ncl2[52], "-S", 2);
    std::memcpy(&ncl2[84], "Root", 4);
    ASSERT_TRUE(profileChannelNames(6, ncl2.data(), uint32_t(ncl2.size()), nullptr, 0, names));
    EXPECT_EQ(names, (std::vector<std::string>{"P-Root-S"}));

    // Headers shorter than their fixed part give the defaults; an empty tag changes nothing.
    ASSERT_TRUE(profileChannelNames(5, ncl2.data(), 40, nullptr, 0, names));
    EXPECT_EQ(names.size(), 5u);
    names = {"kept"};
    EXPECT_FALSE(profileChannelNames(5, nullptr, 0, clrt.data(), 0, names));
    EXPECT_EQ(names, std::vector<std::string>{"kept"});
}

TEST(ImageItemChannels, MatchingAndReorderingOfChannelNames)
{
    struct Case {
        const char* what;
        std::vector<std::string> image, profile;
        std::vector<std::string> names;
        std::string order;
        std::vector<int32_t> map, inserts;
        bool needsColors;
    } cases[] = {
        {"one colour the image lacks, two exchanged",
         {"Cyan", "Magenta", "Yellow", "Black", "Orange"},
         {"CYAN", "MAGENTA", "YELLOW", "BLACK", "Green", "Orange"},
         {"Cyan", "Magenta", "Yellow", "Black", "unused (Green)", "Orange"},
         "abcdfe",
         {0, 1, 2, 3, 5, 4},
         {4},
         true},
        {"profile order with an insert in the middle",
         {"cyan", "magenta"},
         {"Cyan", "Orange", "Magenta"},
         {"cyan", "unused (Orange)", "magenta"},
         "acb",
         {0, 2, 1},
         {1},
         true},
        {"same order",
         {"Cyan", "Magenta", "Yellow"},
         {"cyan", "MAGENTA", "Yellow"},
         {"Cyan", "Magenta", "Yellow"},
         "",
         {0, 1, 2},
         {},
         false},
        {"image channels the profile lacks come last",
         {"Varnish", "Cyan"},
         {"Cyan"},
         {"Cyan", "Varnish"},
         "ba",
         {1},
         {},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestImg item;
        item.mChannelNames = c.image;
        item.mProfileChannelNames = c.profile;
        testing::internal::CaptureStderr();
        item.adjustChannelNames();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(item.mChannelNames, c.names);
        EXPECT_EQ(item.mChannelOrder, c.order);
        EXPECT_EQ(item.mProfileToImageChannel, c.map);
        EXPECT_EQ(item.mProfileInserts, c.inserts);
        EXPECT_EQ(item.mNeedsColors, c.needsColors);
        std::vector<int32_t> indices(c.profile.size());
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] = int32_t(i);
        EXPECT_EQ(item.mProfileChannelIndices, indices);
        EXPECT_NE(log.find("order="), std::string::npos);
    }
}

TEST(ImageItemChannels, DummyChannelsAndExchange)
{
    TestImg item;
    item.mChannelNames = {"Cyan", "unused (Green)", "Unused", "unusedX"};
    struct {
        int index;
        bool dummy;
    } dummies[] = {{0, false}, {1, true}, {2, false}, {3, true}, {4, false}, {-1, false}};
    for (const auto& d : dummies)
        EXPECT_EQ(item.isDummyChannel(d.index), d.dummy) << d.index;

    item.mChannelNames = {"Cyan", "Magenta", "Yellow", "Black"};
    item.swapChannels(0, 4);
    EXPECT_EQ(item.mChannelOrder, "abcd") << "an index past the channels only creates the order";
    EXPECT_EQ(item.mChannelNames[0], "Cyan");
    item.swapChannels(0, 2);
    EXPECT_EQ(item.mChannelOrder, "cbad");
    EXPECT_EQ(item.mChannelNames, (std::vector<std::string>{"Yellow", "Magenta", "Cyan", "Black"}));
    item.swapChannels(-1, 1);
    EXPECT_EQ(item.mChannelOrder, "cbad");
}

TEST(ImageItemChannels, TransferMaps)
{
    processLUT process;
    process.channel = 2;
    process.processIndex = 2; // magenta
    process.spotIndex = -1;
    process.values.resize(256);
    processLUT spot;
    spot.channel = 6;
    spot.processIndex = -1;
    spot.spotIndex = 6; // the second spot channel of a CMYK + spots image
    spot.values.resize(256);
    for (int v = 0; v < 256; ++v) {
        process.values[size_t(v)] = 255.0f - float(v);
        spot.values[size_t(v)] = float(v) * 0.5f;
    }
    auto sample = [](const std::shared_ptr<Bitmap>& map, int row, int level, int s) {
        return reinterpret_cast<const uint16_t*>(map->data + size_t(row) * size_t(map->rowBytes))[level * 4 + s];
    };

    struct Case {
        const char* what;
        int32_t spp, kind;
        bool process, spot;
        int32_t spotRows;
    } cases[] = {
        {"5 channels", 5, 5, true, true, 1},
        {"11 channels", 11, 5, true, true, 4},
        {"spot channels only", 3, 6, true, true, 2},
        {"grey images take no curves", 5, 1, false, false, 0},
        {"kind 3 takes no curves", 5, 3, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const transferMaps maps = buildTransferMaps({process, spot}, c.spp, c.kind);
        ASSERT_EQ(bool(maps.process), c.process);
        ASSERT_EQ(bool(maps.spot), c.spot);
        if (!c.process)
            continue;
        EXPECT_EQ(maps.process->width, 256);
        EXPECT_EQ(maps.process->height, 8);
        EXPECT_EQ(maps.process->samplesPerPixel, 4);
        EXPECT_EQ(maps.process->bitsPerSample, 16u);
        // The GL renderer reads the table at its middle row, the CPU renderer at its first:
        // every row holds the curve.
        for (int row = 0; row < maps.process->height; ++row) {
            SCOPED_TRACE(row);
            EXPECT_EQ(sample(maps.process, row, 10, 1), 245 * 256) << "the curve on magenta";
            EXPECT_EQ(sample(maps.process, row, 10, 0), 10 * 256) << "cyan has no curve: identity";
            EXPECT_EQ(sample(maps.process, row, 200, 3), 200 * 256);
        }
        EXPECT_EQ(maps.spot->height, c.spotRows);
        // Spot channel 6 is sample 1 of row 0 with the process inks first (offset 4), and
        // sample 1 of row 1 when the image has spot channels only.
        const int row = c.kind == 6 ? 1 : 0;
        EXPECT_EQ(sample(maps.spot, row, 101, 1), int(std::trunc(50.5 * 256)));
        EXPECT_EQ(sample(maps.spot, row, 101, 0), 101 * 256);
        EXPECT_EQ(sample(maps.spot, c.spotRows - 1, 255, 3), 255 * 256);
    }
    EXPECT_FALSE(buildTransferMaps({}, 5, 5).process);

    // Every spot channel, every process channel.
    process.processIndex = 0;
    spot.spotIndex = 0;
    const transferMaps all = buildTransferMaps({process, spot}, 11, 5);
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(sample(all.process, 0, 0, s), 255 * 256);
        EXPECT_EQ(sample(all.process, 4, 0, s), 255 * 256);
        EXPECT_EQ(sample(all.spot, 3, 2, s), 256);
    }
}

TEST(ImageItemChannels, LUTRampsForWideRasters)
{
    struct {
        int32_t spp;
        uint32_t bits;
        bool ramp;
    } cases[] = {{8, 8, true}, {16, 16, true}, {32, 32, true}, {4, 16, false}};
    for (const auto& c : cases) {
        Bitmap raster;
        raster.setData(300, 2, c.spp, c.bits, nullptr, true);
        std::memset(raster.data, 0x11, size_t(raster.rowBytes) * 2);
        initLUTBitmapDefault(raster);
        const uint8_t* pixel = raster.data + size_t(259) * size_t(raster.bytesPerPixel);
        if (!c.ramp) {
            EXPECT_EQ(pixel[0], 0x11);
            continue;
        }
        if (c.bits == 8)
            EXPECT_EQ(pixel[c.spp - 1], 3);
        else if (c.bits == 16)
            EXPECT_EQ(reinterpret_cast<const uint16_t*>(pixel)[c.spp - 1], 3 * 256);
        else
            EXPECT_EQ(reinterpret_cast<const float*>(pixel)[c.spp - 1], 259.0f);
    }
}

TEST(ImageItemChannels, SwatchesInDisplayRGB)
{
    lumivane_test::TempDir dir;
    const std::string saved = commonFolders::customViewerResourcesPath;
    commonFolders::customViewerResourcesPath = dir.str();
    fs::copy_file(kGhostscriptCMYK, dir.path() / "CGATS21_CRPC6.icc");
    writeLabProfile((dir.path() / "QOR Lab.icc").string());
    ItemInLayout in;
    TestImg& item = *in.item;
    item.display = (dir.path() / "display.icc").string();
    writeRGBProfile(item.display);

    const std::vector<qorVector4> cmyk = {{0, 0, 0, 0}, {100, 0, 0, 0}, {0, 0, 0, 100}, {0, 100, 0, 0}};
    std::vector<qorVector3> rgb(3, qorVector3{-1, -1, -1}); // one entry fewer than colours
    item.convertColorsCMYK2RGB(cmyk, rgb);
    ASSERT_EQ(rgb.size(), 3u) << "the RGB list is never written past its end";
    EXPECT_EQ(rgb[0].x, -1) << "(0, 0, 0, 0) leaves its entry as it was";
    EXPECT_LT(rgb[1].x, 80);
    EXPECT_GT(rgb[1].z, 150) << "cyan";
    EXPECT_LT(rgb[2].x + rgb[2].y + rgb[2].z, 150) << "black";

    item.display = (dir.path() / "missing.icc").string();
    testing::internal::CaptureStderr();
    item.convertColorsCMYK2RGB(cmyk, rgb);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("convertColorsCMYK2RGB cannot open:" + item.display),
              std::string::npos);
    commonFolders::customViewerResourcesPath = saved;
}

TEST(ImageItemChannels, PrintProcessDigestClearsTheCacheOnlyOnChange)
{
    ItemInLayout in;
    TestImg& item = *in.item;
    item.params = proofWith(0, "n/a");
    item.setProofImageId(2001);
    for (const char* digest : {"aaaa", "aaaa", "bbbb", "bbbb", "bbbbb"})
        item.storePrintProcessMD5(digest);
    EXPECT_EQ(item.optimizedCleared,
              (std::vector<std::string>{"/ProofImages/101/sample.tiles/", "/ProofImages/101/sample.tiles/"}));
    EXPECT_EQ(item.mPrintProcessMD5, "bbbbb");

    TestImg orphan; // no layout: nothing stored
    orphan.storePrintProcessMD5("aaaa");
    EXPECT_EQ(orphan.mPrintProcessMD5, "");
}

// With a GL view showing the image, an exchange reaches the image, its renderer and the
// tile source, clears the rendered tiles of that image, and asks for new colours; the
// print-process curves reach the renderer as transfer maps.
TEST(ImageItemChannels, ExchangeAndCurvesReachTheView)
{
    ItemInLayout in;
    TestImg& item = *in.item;
    item.params = proofWith(0, "n/a");
    item.setProofImageId(2001);
    view_test::FakeProvider source;
    source.samples = 6;
    struct Renderer : view_test::RecordingRenderer {
        std::vector<std::pair<int32_t, int32_t>> maps; // height, spot
        bool setCMYKTransformMap(const Bitmap& map) override
        {
            maps.emplace_back(map.height, 0);
            return true;
        }
        bool setSpotTransformMap(const Bitmap& map) override
        {
            maps.emplace_back(map.height, 1);
            return true;
        }
    };
    auto* renderer = new Renderer();
    renderer->mProfileKind = 5;
    auto view = std::make_shared<view_test::TestView>();
    QORImage* image = view_test::attachImage(*view, source, renderer);
    item.mView = view;
    RecordingProvider provider;
    item.mProvider = &provider;
    item.mChannelNames = {"Cyan", "Magenta", "Yellow", "Black", "Orange", "Green"};

    item.swapChannels(0, 2);
    EXPECT_EQ(item.mChannelOrder, "cbadef");
    EXPECT_EQ(item.renderedCleared, std::vector<std::string>{"/ProofImages/101/sample.tiles/"});
    EXPECT_EQ(image->mChannelOrder, "cbadef");
    EXPECT_EQ(image->mChannelNames, item.mChannelNames);
    EXPECT_EQ(renderer->mChannelNames, item.mChannelNames);
    EXPECT_EQ(provider.names, item.mChannelNames);
    EXPECT_TRUE(item.mNeedsSpotReset && item.mNeedsColors && item.mRefreshNamesAndColors);

    processLUT curve;
    curve.processIndex = 0;
    curve.spotIndex = 0;
    curve.values.assign(256, 0.0f);
    provider.samples = 6;
    item.setTransferCurves({curve});
    EXPECT_EQ(renderer->maps, (std::vector<std::pair<int32_t, int32_t>>{{8, 0}, {1, 1}}));

    renderer->mProfileKind = 1; // grey: no curves
    item.setTransferCurves({curve});
    EXPECT_EQ(renderer->maps.size(), 2u);

    image->mRenderer = nullptr;
    delete renderer;
    item.mView.reset();
}

// An item of a six-channel image (CMYK, Orange, Green) in a layout, its view drawing through a
// renderer that records what it is handed, its provider recording the channel names.
struct SixChannelItem {
    SixChannelItem()
    {
        item.params = proofWith(0, "n/a");
        item.setProofImageId(2001);
        source.samples = 6;
        image = view_test::attachImage(*view, source, renderer);
        item.mView = view;
        item.mProvider = &provider;
        item.mChannelNames = {"Cyan", "Magenta", "Yellow", "Black", "Orange", "Green"};
    }
    ItemInLayout in;
    TestImg& item = *in.item;
    view_test::FakeProvider source;
    view_test::RecordingRenderer* renderer = new view_test::RecordingRenderer();
    std::shared_ptr<view_test::TestView> view = std::make_shared<view_test::TestView>();
    QORImage* image = nullptr;
    RecordingProvider provider;
};

// A moved channel takes what the item holds for it along (shown or hidden, full opacity,
// effect bit, display colour), and the renderer, which takes the shown channels and the
// opacities by place, is handed them in the new order: the channel that comes to the place
// of a hidden or fully opaque one is not drawn hidden or opaque in its stead.
TEST(ImageItemChannels, AMovedChannelTakesItsShownStateAndOpacityAlong)
{
    SixChannelItem six;
    TestImg& item = six.item;
    view_test::FakeProvider& source = six.source;
    view_test::RecordingRenderer* renderer = six.renderer;
    std::shared_ptr<view_test::TestView> view = six.view;
    QORImage* image = six.image;
    item.mChannelColors = {rgbOf(0, 1, 1), rgbOf(1, 0, 1),   rgbOf(1, 1, 0),
                           rgbOf(0, 0, 0), rgbOf(1, 0.5, 0), rgbOf(0, 1, 0)};
    item.mChannelVisible = {true, true, true, true, true, true};
    item.mChannelOpacity = {-1, -1, -1, -1, 1, -1}; // Orange at full opacity
    item.mChannelFx = {false, false, false, false, true, false};
    item.setChannelVisible(5, false); // Green hidden
    item.applyChannelsOpacity();

    struct Step {
        const char* what;
        int a, b;
        std::vector<std::string> names;
        std::vector<bool> shown;
        std::vector<float> opacities;
        std::vector<bool> fx;
        const char* firstSpotColour; // "R,G,B" of the colour at place 4
    } steps[] = {
        {"Green above Orange",
         5,
         4,
         {"Cyan", "Magenta", "Yellow", "Black", "Green", "Orange"},
         {true, true, true, true, false, true},
         {-1, -1, -1, -1, -1, 1},
         {false, false, false, false, false, true},
         "0,1,0"},
        {"and back",
         4,
         5,
         {"Cyan", "Magenta", "Yellow", "Black", "Orange", "Green"},
         {true, true, true, true, true, false},
         {-1, -1, -1, -1, 1, -1},
         {false, false, false, false, true, false},
         "1,0.5,0"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        item.swapChannels(step.a, step.b);
        EXPECT_EQ(item.mChannelNames, step.names);
        EXPECT_EQ(item.mChannelVisible, step.shown);
        EXPECT_EQ(item.mChannelOpacity, step.opacities);
        EXPECT_EQ(item.mChannelFx, step.fx);
        qorVector3 colour;
        ASSERT_TRUE(item.channelDisplayColor(4, colour));
        std::ostringstream text;
        text << colour.x << "," << colour.y << "," << colour.z;
        EXPECT_EQ(text.str(), step.firstSpotColour);
        EXPECT_EQ(renderer->mChannelOpacities, step.opacities) << "the opacities the renderer draws with";
        std::vector<bool> drawn;
        for (int32_t c = 0; c < 6; ++c)
            drawn.push_back(renderer->isChannelOn(c));
        EXPECT_EQ(drawn, step.shown) << "the channels the renderer draws";
    }
    EXPECT_EQ(image->mChannelNames, item.mChannelNames);

    image->mRenderer = nullptr;
    delete renderer;
    item.mView.reset();
}

// A moved channel keeps its own data: the tiles read before the move (the renderer's input
// tile, the read-outs' probe tile) are read again in the new order, so the picture shows
// each plate in its own ink, and a read-out, over a tile read before or after the move,
// names each ink with the value it had before.
TEST(ImageItemChannels, AMovedChannelKeepsItsDataInTheTilesAndTheReadOuts)
{
    SixChannelItem six;
    TestImg& item = six.item;
    view_test::FakeProvider& source = six.source;
    view_test::RecordingRenderer* renderer = six.renderer;
    std::shared_ptr<view_test::TestView> view = six.view;
    QORImage* image = six.image;
    item.viewSetChannelNames(item.mChannelNames);

    // A sample of the renderer's input tile (8 or 16 bits).
    const auto sample = [](const Bitmap& tile, int32_t x, int32_t c) {
        const size_t bytes = size_t(tile.bitsPerSample / 8);
        const uint8_t* p = tile.data + size_t(x) * size_t(tile.bytesPerPixel) + size_t(c) * bytes;
        uint16_t v = p[0];
        if (bytes == 2)
            std::memcpy(&v, p, 2);
        return v;
    };
    // The read-out's lines ("name=value") as a sorted list: the rows' order does not count.
    const auto readOut = [&](int32_t x, int32_t y) {
        std::vector<std::string> lines;
        std::string text = view->getPixelDataString(x, y, false), line;
        for (char c : text)
            if (c == '\n') {
                lines.push_back(line);
                line.clear();
            } else {
                line += c;
            }
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    const std::string tileID = image->generateRenderedTileBitmap(0, 0, &source, false, false);
    ASSERT_FALSE(tileID.empty());
    const Bitmap* before = renderer->getInputTileWithID(tileID.c_str());
    ASSERT_TRUE(before);
    const Bitmap kept = *before;
    // One point in another tile, read before the move and again, freshly, after it; one in
    // the tile the probe holds when the move comes.
    const auto otherTile = readOut(300, 0);
    const auto probed = readOut(10, 0);
    ASSERT_FALSE(otherTile.empty());
    ASSERT_FALSE(probed.empty());

    item.swapChannels(4, 5); // Green above Orange
    ASSERT_EQ(item.mChannelNames[4], "Green");

    EXPECT_EQ(image->generateRenderedTileBitmap(0, 0, &source, false, false), tileID);
    const Bitmap* after = renderer->getInputTileWithID(tileID.c_str());
    ASSERT_TRUE(after);
    for (int32_t x : {0, 10, 200}) {
        SCOPED_TRACE(x);
        for (int32_t c = 0; c < 4; ++c)
            EXPECT_EQ(sample(*after, x, c), sample(kept, x, c)) << "process channel " << c;
        EXPECT_EQ(sample(*after, x, 4), sample(kept, x, 5)) << "the Green row does not draw the Green plate";
        EXPECT_EQ(sample(*after, x, 5), sample(kept, x, 4)) << "the Orange row does not draw the Orange plate";
    }
    EXPECT_EQ(readOut(10, 0), probed) << "over the tile probed before the move";
    EXPECT_EQ(readOut(300, 0), otherTile) << "over a tile read after the move";

    image->mRenderer = nullptr;
    delete renderer;
    item.mView.reset();
}

// The alert about spots not drawn from the image's definitions shows three lines at most:
// every spot is named on them, whatever the problems the completion reported.
TEST(ImageItemChannels, TheSpotProblemsAlertNamesEverySpotInThreeLines)
{
    using Lines = std::vector<std::string>;
    const std::string head = "Spot colours of this image not shown from their definitions";
    struct Case {
        const char* what;
        Lines problems;
        Lines lines;
    };
    const Case cases[] = {
        {"the file lacks two spots",
         {"Lumi Orange: not in SpotDefinitions.CIE, drawn from its channel colour cmyk(0,60,100,0)",
          "Lumi Green: not in SpotDefinitions.CIE, drawn from its channel colour cmyk(80,0,100,0)"},
         {head + ":", "drawn from their channel colours: Lumi Orange, Lumi Green"}},
        {"no file: its problem first, then one spot",
         {"SpotDefinitions.CIE is missing", "Lumi Orange: drawn from its channel colour cmyk(0,60,100,0)"},
         {head + " (SpotDefinitions.CIE is missing):", "drawn from its channel colour: Lumi Orange"}},
        {"a spot without a usable colour among others",
         {"SpotDefinitions.CIE could not be read (error 7005)", "Lumi Orange: drawn from its channel colour lab(1,2,3)",
          "Lumi Blue: no definition and no usable channel colour (\"hsv(1,2,3)\")",
          "Lumi Green: drawn from its channel colour cmyk(80,0,100,0)",
          "Lumi Red: its channel colour lab(0,0,0) is black"},
         {head + " (SpotDefinitions.CIE could not be read (error 7005)):",
          "drawn from their channel colours: Lumi Orange, Lumi Green", "not drawn: Lumi Blue, Lumi Red"}},
        {"the completed file not written: nothing is drawn from the colours",
         {"Lumi Orange: not in SpotDefinitions.CIE, drawn from its channel colour cmyk(0,60,100,0)",
          "the definitions could not be written to /cache/ChannelColors/SpotDefinitions.CIE"},
         {head + " (the definitions could not be written to /cache/ChannelColors/SpotDefinitions.CIE):",
          "not drawn: Lumi Orange"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(qorImg::spotProblemsMessage(c.problems), c.lines);
    }
}
