// Spot definition services: the expansion of a solid into its definition (the worked values of
// the ink model), grey and black-patch helpers, paper, grey and black from profiles made here
// and from the shipped spectral profile, and definitions files updated and refactored in place.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <lcms2.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "Profiling/SpotList.h"
#include "Profiling/SpotServices.h"
#include "Profiling/spectral.h"
#include "foundation/ApplicationServices.h"
#include "Profiling/lcmsTestProfiles.h"
#include "support/testSupport.h"

using lumivane_test::TempDir;

namespace {

constexpr int kBands = SpotServices::kDefinitionBands;

SPECTRUM flat(double value, int start = 400, int end = 700, int interval = 10)
{
    // Every value past the last band stays zero through the initialiser. The default grid fills
    // indices 0 to 30, and tests that need a value at index 31 set it themselves.
    SPECTRUM s{start, end, interval, {}};
    const int n = (end - start) / interval + 1;
    for (int i = 0; i < n; ++i)
        s.values[i] = value;
    return s;
}

// A solid that differs from band to band.
SPECTRUM inkSolid()
{
    // Band i holds 5 + 2.5 * i, so band 0 is 5 and band 30 is 80; a band shifted by one place
    // shows up as a difference of 2.5.
    SPECTRUM s = flat(0);
    for (int i = 0; i < kBands; ++i)
        s.values[i] = 5.0 + 2.5 * i;
    return s;
}

// strnlen stops at the field's size, so a field filled to its last byte without a terminator is
// not read beyond its end.
std::string text(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// Finds a row by its place: eleven tints per series, with series 0 for paper, 1 for grey and 2 for
// black. The tint must be a multiple of 10. With the spot starting at row 2, black at tint 30 is
// row 2 + 22 + 3 = 27.
const G_COLOR& definitionRow(const CollectData& data, int first, int series, int tint)
{
    return data.mEntries[first + series * 11 + tint / 10];
}

TEST(SpotExpansion, RowsCarryTheDefinitionLayout)
{
    CollectData data;
    ASSERT_EQ(data.mAllocate(2), 0);
    std::strcpy(data.mEntries[0].name, "Kept");
    // On entry the count says how many rows are already in use, and the 33 new ones go after them;
    // on return it is 2 + 33 = 35. Row 0 is named so that the test can see that growing the data
    // keeps it.
    int32_t count = 2;
    // Not const, unlike the backgrounds, because the expansion may change the solid it is given by
    // bringing it to the definition grid.
    SPECTRUM solid = inkSolid();
    const SPECTRUM paper = flat(90), grey = flat(45), black = flat(3);
    ASSERT_EQ(SpotServices::expandSpectralIntoCDEx(solid, 1.0, 1.0, "Deep Blue C", data, count, &paper, &grey, &black),
              0);
    EXPECT_EQ(count, 35);
    ASSERT_EQ(data.mCount, 35);
    EXPECT_STREQ(data.mEntries[0].name, "Kept");
    const char* words[] = {"PAPER", "GREY", "BLACK"};
    for (int s = 0; s < 3; ++s)
        for (int t = 0; t <= 100; t += 10) {
            const G_COLOR& row = definitionRow(data, 2, s, t);
            // Blanks in the spot's name are stored as "^", the form in which labels are looked up
            // later.
            EXPECT_EQ(text(row.name, sizeof row.name), "Deep^Blue^C");
            EXPECT_EQ(text(row.control, sizeof row.control), std::string(words[s]) + "_" + std::to_string(t));
            EXPECT_EQ(row.spectrum.start, 400);
            EXPECT_EQ(row.spectrum.end, 700);
            EXPECT_EQ(row.spectrum.interval, 10);
        }
}

// For paper the expected value is solid + (1 - t)^(1.5 * factor) * (paper - solid), with t the
// tint as a fraction. Solid 40 on paper 90 at tint 50 gives 40 + 0.3536 * 50 = 57.68, where a
// plain mean would give 65.
TEST(SpotExpansion, WorkedValuesOfTheInkModel)
{
    struct Case {
        const char* what;
        double solid, paper, grey, black; // percent at every band
        // Multiplies the exponent of the tint response, and -1 counts as 1. A factor of 2 raises
        // the exponent to 3, so tint 50 on paper gives 40 + 0.125 * 50 = 46.25: closer to the
        // solid than with factor 1.
        double gammaFactor;
        // The series number picks the background as in definitionRow: 0 paper, 1 grey, 2 black.
        int series, tint;
        double expected; // percent
    } cases[] = {
        // The ends of each series are the solid's model and the background exactly.
        {"paper solid", 40, 90, 45, 3, 1, 0, 100, 40},
        {"paper", 40, 90, 45, 3, 1, 0, 0, 90},
        {"grey", 40, 90, 45, 3, 1, 1, 0, 45},
        {"black", 40, 90, 45, 3, 1, 2, 0, 3},
        // Tint 50 follows the tint response (exponent 1.5), not the plain mean.
        {"paper tint 50", 40, 90, 45, 3, 1, 0, 50, 40 + std::pow(0.5, 1.5) * 50},
        {"paper tint 90", 40, 90, 45, 3, 1, 0, 90, 40 + std::pow(0.1, 1.5) * 50},
        {"factor -1 is 1", 40, 90, 45, 3, -1, 0, 50, 40 + std::pow(0.5, 1.5) * 50},
        {"factor 2", 40, 90, 45, 3, 2, 0, 50, 40 + std::pow(0.5, 3.0) * 50},
        // Over grey: a solid below 2.1 % keeps 54.625 % of itself, 50 % gives about 19.37 %.
        {"grey solid of 1 %", 1, 90, 45, 3, 1, 1, 100, 0.54625},
        {"grey solid of 50 %", 50, 90, 45, 3, 1, 1, 100, 19.3704},
        // Over black: 0.11687 of the solid plus ten elevenths of the black.
        {"black solid", 60, 90, 45, 2, 1, 2, 100, 0.11687 * 60 + 2.0 * 10 / 11},
        // Where the solid equals the background the series stays constant.
        {"solid equals paper", 90, 90, 45, 3, 1, 0, 30, 90},
    };
    for (const Case& c : cases) {
        // Fresh data and a count of zero put the spot's first row at index 0, which definitionRow
        // is told below. The spectra are flat, so all three bands checked must give the same
        // figure.
        CollectData data;
        int32_t count = 0;
        SPECTRUM solid = flat(c.solid);
        const SPECTRUM paper = flat(c.paper), grey = flat(c.grey), black = flat(c.black);
        ASSERT_EQ(
            SpotServices::expandSpectralIntoCDEx(solid, 1.0, c.gammaFactor, "Ink", data, count, &paper, &grey, &black),
            0)
            << c.what;
        for (int band : {0, 15, 30})
            EXPECT_NEAR(definitionRow(data, 0, c.series, c.tint).spectrum.values[band], c.expected, 1e-3)
                << c.what << " band " << band;
    }
}

TEST(SpotExpansion, SolidIsBroughtToTheDefinitionGrid)
{
    // A solid measured from 380 to 730 nm gives its 400..700 nm values.
    SPECTRUM solid = flat(0, 380, 730, 10);
    // Value i belongs to 380 + 10 * i nm, so 400 nm is index 2 with 12 and 700 nm is index 32 with
    // 42. Those are the first and last values expected in the definition.
    for (int i = 0; i < 36; ++i)
        solid.values[i] = 10.0 + i;
    CollectData data;
    int32_t count = 0;
    const SPECTRUM paper = flat(90), grey = flat(45), black = flat(3);
    ASSERT_EQ(SpotServices::expandSpectralIntoCDEx(solid, 1.0, 1.0, "Ink", data, count, &paper, &grey, &black), 0);
    // The caller's own spectrum is regridded, not just a copy, so code that still needs the
    // measured range must keep it beforehand.
    EXPECT_EQ(solid.start, 400);
    const SPECTRUM& printed = definitionRow(data, 0, 0, 100).spectrum;
    EXPECT_NEAR(printed.values[0], 12.0, 1e-9);
    EXPECT_NEAR(printed.values[30], 42.0, 1e-9);
}

TEST(SpotExpansion, LightnessIsLoggedOnly)
{
    CollectData data;
    int32_t count = 0;
    SPECTRUM solid = inkSolid();
    const SPECTRUM paper = flat(90), grey = flat(45), black = flat(3);
    ASSERT_EQ(SpotServices::expandSpectralIntoCDEx(solid, 0.75, 1.0, "Ink", data, count, &paper, &grey, &black), 0);
    // The log lies under the shared folder named by the environment, so the variable has to be set
    // before the test runs. The factor is printed with six decimals, hence the text looked for
    // below.
    const std::string log = lumivane_test::readFile(std::filesystem::path(std::getenv("LUMIVANE_SHARED_DIR")) / "KX" /
                                                    "logs" / "tiler.log");
    EXPECT_THAT(log, testing::HasSubstr("lightnessFactor=0.750000"));
}

TEST(SpotExpansion, MissingSpectraAreSynthesisedOrRefused)
{
    // A solid without a spectrum has nothing to be rebuilt from when every background is given.
    CollectData data;
    int32_t count = 0;
    // A spectrum of zeros, with no start, end or interval, stands for a solid that was never
    // measured.
    SPECTRUM none{};
    const SPECTRUM paper = flat(90), grey = flat(45), black = flat(3);
    EXPECT_EQ(SpotServices::expandSpectralIntoCDEx(none, 1.0, 1.0, "Ink", data, count, &paper, &grey, &black), -1);
    // The refusal comes before any row is added, so the next call starts again from an empty
    // definition.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(data.mCount, 0);

    // Synthesised backgrounds: the paper is the working space's white, the black its black;
    // the solid without a spectrum comes from the last background made, the black.
    ASSERT_EQ(SpotServices::expandSpectralIntoCDEx(none, 1.0, 1.0, "Ink", data, count, nullptr, nullptr, nullptr), 0);
    // Just the 33 rows of the second call, so the spot starts at row 0 for the checks below.
    ASSERT_EQ(count, 33);
    XYZCol xyz{};
    LABCol lab{};
    // Three rows are converted to Lab in turn: bare paper must be nearly white, the black
    // background nearly black, and the printed solid as dark as the black it was taken from.
    Spectral2XYZLAB(definitionRow(data, 0, 0, 0).spectrum, &xyz, &lab);
    EXPECT_GT(lab.L, 95.0f);
    Spectral2XYZLAB(definitionRow(data, 0, 2, 0).spectrum, &xyz, &lab);
    EXPECT_LT(lab.L, 5.0f);
    Spectral2XYZLAB(definitionRow(data, 0, 0, 100).spectrum, &xyz, &lab);
    EXPECT_LT(lab.L, 5.0f);
}

TEST(SpotBackgrounds, GreyIsHalfThePaperAboveTheBlackOneValuePast)
{
    SPECTRUM paper = flat(80);
    paper.values[31] = 60; // one value past 700 nm, as a white-spectrum paper carries it
    paper.values[32] = 50;
    SPECTRUM black = flat(10);
    black.values[31] = 20;
    SPECTRUM grey{};
    // The grey is half the difference between paper and black: (80 - 10) / 2 = 35 in the bands up
    // to 700 nm, and (60 - 20) / 2 = 20 at index 31.
    createGreySpectrum(paper, grey, black);
    // The grey started out empty, so its grid comes from the call as well, not just its values.
    EXPECT_EQ(grey.start, 400);
    EXPECT_EQ(grey.end, 700);
    EXPECT_DOUBLE_EQ(grey.values[0], 35.0);
    EXPECT_DOUBLE_EQ(grey.values[30], 35.0);
    EXPECT_DOUBLE_EQ(grey.values[31], 20.0);
    EXPECT_DOUBLE_EQ(grey.values[32], 50.0); // copied from the paper, not computed
}

TEST(SpotBackgrounds, BlackPatchesNearestToKAreAveraged)
{
    CollectData device, spectral;
    ASSERT_EQ(device.mAllocate(5), 0);
    ASSERT_EQ(spectral.mAllocate(5), 0);
    // The four inks of each patch, black last. The third patch has K 50 but also 10 of the first
    // ink, so it is not a black-only patch and takes no part. Row i of the device data belongs to
    // row i of the spectra, which run 90, 70, 50, 30, 10.
    const float patches[5][4] = {{0, 0, 0, 0}, {0, 0, 0, 40}, {10, 0, 0, 50}, {0, 0, 0, 60}, {0, 0, 0, 100}};
    for (int i = 0; i < 5; ++i) {
        std::copy(patches[i], patches[i] + 4, device.mEntries[i].device);
        spectral.mEntries[i].spectrum = flat(90.0 - i * 20.0);
    }
    // K 50 is equally far from 40 and 60, so both patches count: (70 + 30) / 2. K 45 is nearer to
    // 40 and takes that patch alone, 70, and K 90 takes the patch at 100.
    struct {
        double k, expected;
    } cases[] = {{0, 90}, {50, (70.0 + 30.0) / 2}, {45, 70}, {100, 10}, {90, 10}};
    for (const auto& c : cases) {
        // No patch has a value of -1, so an output that was never written is recognised at once.
        SPECTRUM out = flat(-1);
        getSpectralFromK(device, spectral, c.k, out);
        EXPECT_DOUBLE_EQ(out.values[0], c.expected) << c.k;
        EXPECT_DOUBLE_EQ(out.values[30], c.expected) << c.k;
    }
    // Without black-only patches the output stays as it was.
    device.mEntries[0].device[0] = device.mEntries[1].device[0] = device.mEntries[3].device[0] = 5;
    // This and the line above put a coloured ink into the four patches that had black only. The
    // third patch already had one, so none is left to choose from.
    device.mEntries[4].device[1] = 5;
    // Again filled with -1, which has to survive the call.
    SPECTRUM out = flat(-1);
    getSpectralFromK(device, spectral, 0, out);
    EXPECT_DOUBLE_EQ(out.values[0], -1.0);
}

// A white-spectrum tag: type header, start, end, interval, count, then 16.16 values.
lcms_test::Bytes wtspTag(int32_t start, int32_t end, int32_t interval, const std::vector<double>& values)
{
    lcms_test::Bytes b;
    // Appends a 32-bit number with its most significant byte first, the byte order of ICC
    // profiles.
    const auto put = [&b](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8)
            b.push_back(uint8_t(v >> s));
    };
    // Six numbers of four bytes precede the values, so the start lies at byte 8, the end at 12,
    // the interval at 16, the count at 20 and the first value at 24. Tests that alter single bytes
    // depend on these offsets.
    put(0x77747370);
    put(0);
    put(uint32_t(start));
    put(uint32_t(end));
    put(uint32_t(interval));
    put(uint32_t(values.size()));
    // A value is stored as its product with 65536, rounded: 70.5 becomes 4620288. Reading it back
    // is therefore exact to about 0.00001, well within the 1e-4 the tests allow.
    for (double v : values)
        put(uint32_t(std::lround(v * 65536.0)));
    return b;
}

// Opens profiles from files in its own folder and closes them all in TearDown, which gtest runs
// before the fixture and its folder are destroyed.
class ProfileBackgrounds : public testing::Test {
protected:
    CMProfileRef open(const lcms_test::Bytes& profile)
    {
        // The number of profiles opened so far goes into the file name, giving p0.icc, p1.icc and
        // so on, so a test can hold several open without overwriting one that is in use.
        const std::string path = (mDir.path() / ("p" + std::to_string(mProfiles.size()) + ".icc")).string();
        lcms_test::writeFile(path, profile);
        CMProfileRef ref = nullptr;
        EXPECT_EQ(commonOpenProfilePath(path.c_str(), &ref), 0);
        mProfiles.push_back(ref);
        return ref;
    }
    void TearDown() override
    {
        for (CMProfileRef p : mProfiles)
            commonCMCloseProfile(p);
    }

    TempDir mDir;
    std::vector<CMProfileRef> mProfiles;
};

TEST_F(ProfileBackgrounds, WhiteSpectrumGivesPaperBlackAndGrey)
{
    std::vector<double> values;
    for (int i = 0; i < 31; ++i)
        values.push_back(70.0 + i * 0.5);
    // An otherwise ordinary sRGB profile with the white spectrum added as an extra tag: 31 values
    // rising from 70 to 85.
    CMProfileRef profile = open(lcms_test::srgbProfile({{0x77747370, wtspTag(400, 700, 10, values)}}));
    SPECTRUM paper{}, grey{}, black{};
    ASSERT_EQ(getPaperGreyBlackSpectrums(mDir.str().c_str(), profile, paper, grey, black), 0);
    EXPECT_EQ(paper.start, 400);
    EXPECT_EQ(paper.end, 700);
    EXPECT_EQ(paper.interval, 10);
    for (int i = 0; i < 31; ++i)
        EXPECT_NEAR(paper.values[i], values[i], 1e-4) << i;
    // The paper carries one value more than its grid, a repeat of the last one. The loop below
    // runs to 32 for that reason, checking black and grey at the extra index too.
    EXPECT_DOUBLE_EQ(paper.values[31], paper.values[30]);
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(black.values[i], 0.0) << i;
        // With a black of zero, half the difference between paper and black is simply half the
        // paper.
        EXPECT_DOUBLE_EQ(grey.values[i], paper.values[i] * 0.5) << i;
    }
}

TEST_F(ProfileBackgrounds, WhiteSpectrumCountsAreBounded)
{
    // A count larger than the tag holds reads only the values present.
    lcms_test::Bytes tag = wtspTag(400, 700, 10, std::vector<double>(10, 50.0));
    // Bytes 20 to 23 hold the count, so setting the last two to 0xFF turns 10 into 65535 while the
    // tag still has only ten values.
    tag[22] = 0xFF;
    tag[23] = 0xFF;
    CMProfileRef profile = open(lcms_test::srgbProfile({{0x77747370, tag}}));
    SPECTRUM paper{}, grey{}, black{};
    ASSERT_EQ(getPaperGreyBlackSpectrums(mDir.str().c_str(), profile, paper, grey, black), 0);
    // Index 9 is the last value really present; everything after it up to index 31 has to repeat
    // it, with no data taken from beyond the tag.
    EXPECT_NEAR(paper.values[9], 50.0, 1e-4);
    EXPECT_NEAR(paper.values[31], 50.0, 1e-4); // the last value repeated
}

TEST_F(ProfileBackgrounds, WhiteSpectrumWithoutStartFallsBackToTheWhitePoint)
{
    // The first tag has a start of 0 and the second an interval of 0; the values are good in both.
    // Either zero makes the whole tag unusable, and the paper is then made from the profile's
    // white point.
    for (const auto& tag :
         {wtspTag(0, 700, 10, std::vector<double>(31, 50.0)), wtspTag(400, 700, 0, std::vector<double>(31, 50.0))}) {
        CMProfileRef profile = open(lcms_test::srgbProfile({{0x77747370, tag}}));
        SPECTRUM paper{}, grey{}, black{};
        ASSERT_EQ(getPaperGreyBlackSpectrums(mDir.str().c_str(), profile, paper, grey, black), 0);
        // The sRGB profile's media white is D50 itself: a white paper (as near as the shipped
        // spectral profile, whose paper is the whitest it prints, reconstructs it).
        XYZCol xyz{};
        LABCol lab{};
        Spectral2XYZLAB(paper, &xyz, &lab);
        // Tags that were wrongly used would give a paper of 50 in every band, far darker than this
        // limit.
        EXPECT_GT(lab.L, 93.0f);
        EXPECT_EQ(paper.start, 400);
        EXPECT_DOUBLE_EQ(paper.values[31], paper.values[30]);
        EXPECT_EQ(black.values[0], 0.0);
        EXPECT_DOUBLE_EQ(grey.values[10], paper.values[10] * 0.5);
    }
}

std::string kxsPath()
{
    // The shipped profile is found relative to the folder of the test program, so the resources
    // must lie next to that folder.
    return (lumivane_test::binDir().parent_path() / "resources" / "Support" / "Profiles" / "Default" / "KXS.icc")
        .string();
}

TEST_F(ProfileBackgrounds, EmbeddedTargetGivesTheBlackOnlyPatches)
{
    CMProfileRef profile = open(lcms_test::readFile(kxsPath()));
    SPECTRUM paper{}, grey{}, black{};
    ASSERT_EQ(getPaperGreyBlackSpectrums(mDir.str().c_str(), profile, paper, grey, black), 0);
    // The target embedded in the profile is written out as two files in the folder passed to the
    // call, one with ink values and one with spectra. The test reads the second to get its
    // expected values.
    ASSERT_TRUE(std::filesystem::exists(mDir.path() / "temporaryCIEcmyk.CIE"));
    ASSERT_TRUE(std::filesystem::exists(mDir.path() / "temporaryCIEspectrum.CIE"));

    CollectData* target = nullptr;
    ASSERT_EQ(CollectTheData((mDir.path() / "temporaryCIEspectrum.CIE").c_str(), &target), 0);
    // CollectTheData hands over an object the caller has to delete; from here the unique_ptr does
    // that, also when an assertion leaves the test early.
    std::unique_ptr<CollectData> owned(target);
    // The black-only patches of the chart, by K; 50 lies between the levels 40 and 60.
    const auto patch = [&](float k) -> SPECTRUM {
        for (int32_t i = 0; i < target->mCount; ++i) {
            const G_COLOR& e = target->mEntries[i];
            // Exact comparison works because the chart's levels looked for here are whole numbers,
            // which a float holds exactly.
            if (e.device[0] == 0 && e.device[1] == 0 && e.device[2] == 0 && e.device[3] == k)
                return e.spectrum;
        }
        // An empty spectrum, with a start of 0, reports that no patch matched.
        return {};
    };
    const SPECTRUM k0 = patch(0), k40 = patch(40), k60 = patch(60), k100 = patch(100);
    // Besides confirming that the K 0 patch was found, this fixes the offset used below: the
    // target starts at 380 nm and the backgrounds at 400, so band i of a background is value i + 2
    // of a patch.
    ASSERT_EQ(k0.start, 380);
    EXPECT_EQ(paper.start, 400);
    EXPECT_EQ(paper.end, 700);
    for (int i = 0; i < kBands; ++i) {
        EXPECT_NEAR(paper.values[i], k0.values[i + 2], 1e-9) << i;
        // The chart has no black-only patch at 50, and 40 and 60 are equally near, so the grey is
        // their mean, as in the averaging test above.
        EXPECT_NEAR(grey.values[i], (k40.values[i + 2] + k60.values[i + 2]) / 2, 1e-9) << i;
        EXPECT_NEAR(black.values[i], k100.values[i + 2], 1e-9) << i;
    }
}

TEST_F(ProfileBackgrounds, ProfilesWithoutDataOrRoomAreRefused)
{
    SPECTRUM paper{}, grey{}, black{};
    CMProfileRef plain = open(lcms_test::srgbProfile());
    // The plain sRGB profile has neither a white spectrum nor an embedded target, so there is
    // nothing to take a paper from.
    EXPECT_EQ(getPaperGreyBlackSpectrums(mDir.str().c_str(), plain, paper, grey, black), 7005);
    CMProfileRef kxs = open(lcms_test::readFile(kxsPath()));
    // The folder does not exist at any of its three levels, so the temporary files of the target
    // cannot be written. This is told apart from a profile without data by its own code.
    const std::string missing = (mDir.path() / "no" / "such" / "folder").string();
    EXPECT_EQ(getPaperGreyBlackSpectrums(missing.c_str(), kxs, paper, grey, black), 7014);
}

TEST(SpotPrintingCondition, SpectraFromTheProfileOrSynthesised)
{
    TempDir dir;
    SPECTRUM paper{}, grey{}, black{};
    // The first argument is a working folder: as the test above shows, reading the embedded target
    // writes temporary files.
    ASSERT_EQ(SpotServices::makeSpectrums(dir.str().c_str(), kxsPath().c_str(), 1, paper, grey, black), 0);
    XYZCol xyz{};
    LABCol lab{};
    Spectral2XYZLAB(paper, &xyz, &lab);
    EXPECT_NEAR(lab.L, 94.8f, 1.0f); // the shipped press model's paper
    Spectral2XYZLAB(black, &xyz, &lab);
    EXPECT_NEAR(lab.L, 16.2f, 1.0f); // its solid black

    // A profile without usable data: the working space's white, grey and black.
    ASSERT_EQ(
        SpotServices::makeSpectrums(dir.str().c_str(), lcms_test::cmykProfilePath().c_str(), 1, paper, grey, black), 0);
    Spectral2XYZLAB(paper, &xyz, &lab);
    EXPECT_GT(lab.L, 93.0f);
    Spectral2XYZLAB(grey, &xyz, &lab);
    // Checks Y from the conversion just made, not L. Half the reflectance is a Y of about 50 but
    // an L of about 76, so the two must not be mixed up.
    EXPECT_NEAR(xyz.Y, 50.0f, 2.5f); // the working space is linear: its mid grey reflects half
    Spectral2XYZLAB(black, &xyz, &lab);
    EXPECT_LT(lab.L, 5.0f);

    // A profile that cannot be opened is an error. Synthesised spectra stand in only for a profile
    // that opens but has no usable data, as in the call before.
    EXPECT_NE(
        SpotServices::makeSpectrums(dir.str().c_str(), (dir.path() / "missing.icc").c_str(), 1, paper, grey, black), 0);
}

// A definitions file of whole spots as the services write them.
std::string writeLibrary(const TempDir& dir, const std::string& file,
                         const std::vector<std::pair<std::string, double>>& spots, int start = 400, int end = 700)
{
    // All spots share one set of data, and the count runs on from spot to spot: the first takes
    // rows 0 to 32, the second 33 to 65. Tests find untouched spots by these ranges.
    CollectData data;
    int32_t count = 0;
    for (const auto& [name, level] : spots) {
        // Made anew for each spot, since the expansion may regrid the spectrum it is given. Each
        // solid is flat at its level, over a paper of 88, a grey of 44 and a black of 4.
        SPECTRUM solid = flat(level, start, end);
        SPECTRUM paper = flat(88, start, end), grey = flat(44, start, end), black = flat(4, start, end);
        EXPECT_EQ(SpotServices::expandSpectralIntoCDEx(solid, 1, 1, name.c_str(), data, count, &paper, &grey, &black),
                  0);
    }
    // The expansion gives rows from 400 to 700 nm whatever the input, so a file with a wider range
    // has its rows stretched afterwards.
    if (start != 400 || end != 700)
        for (int32_t i = 0; i < data.mCount; ++i) {
            SPECTRUM wide = flat(0, start, end);
            const int n = (end - start) / 10 + 1;
            // Columns outside 400 to 700 nm repeat the nearest end. In a file from 380 to 730 nm,
            // columns 0 to 2 take definition band 0, column 32 takes band 30, and columns 33 to 35
            // repeat band 30.
            for (int k = 0; k < n; ++k)
                wide.values[k] = data.mEntries[i].spectrum.values[std::clamp(k - (400 - start) / 10, 0, kBands - 1)];
            data.mEntries[i].spectrum = wide;
        }
    data.mHasSpectra = true;
    const std::string path = (dir.path() / file).string();
    EXPECT_EQ(data.mSaveSimple(path.c_str(), 0x405), 0);
    return path;
}

std::unique_ptr<CollectData> readLibrary(const std::string& path)
{
    CollectData* data = nullptr;
    EXPECT_EQ(CollectTheData(path.c_str(), &data), 0);
    // The caller receives ownership, so each reading is deleted with its pointer. The data is a
    // snapshot: later changes to the file do not reach it.
    return std::unique_ptr<CollectData>(data);
}

std::vector<std::string> names(const CollectData& data)
{
    // One entry for each row and not for each spot, so a whole spot shows up as its name 33 times
    // in succession.
    std::vector<std::string> result;
    for (int32_t i = 0; i < data.mCount; ++i)
        result.push_back(text(data.mEntries[i].name, sizeof data.mEntries[i].name));
    return result;
}

int findRow(const CollectData& data, const std::string& name, const std::string& control)
{
    // Takes the first row in file order where both texts match in full, case included. The name
    // must be in its stored form, with "^" for blanks.
    for (int32_t i = 0; i < data.mCount; ++i)
        if (text(data.mEntries[i].name, sizeof data.mEntries[i].name) == name &&
            text(data.mEntries[i].control, sizeof data.mEntries[i].control) == control)
            return i;
    // Tests check for -1 before they use the result as an index, or expect it when a spot should
    // be gone.
    return -1;
}

TEST(SpotDefinitionsFile, UpdateReplacesTheSpotInPlace)
{
    TempDir dir;
    const std::string path = writeLibrary(dir, "SpotDefinitions.CIE", {{"Warm Red", 30}, {"Deep Blue", 12}});
    // Read before the update because input and output are the same file, and the old rows of the
    // other spot are needed for comparison.
    const auto before = readLibrary(path);

    const SPECTRUM target = inkSolid();
    ASSERT_EQ(SpotServices::updateOneSpotDefinition("Warm Red", "Warm Red 2", path.c_str(), path.c_str(),
                                                    kxsPath().c_str(), 1, target),
              0);
    const auto after = readLibrary(path);
    // Still 66 rows: the 33 old rows of the spot are replaced, not kept beside the new ones. The
    // loop below shows that the new rows stand at the top, where the old ones were.
    ASSERT_EQ(after->mCount, 66);
    for (int i = 0; i < 33; ++i)
        EXPECT_EQ(names(*after)[i], "Warm^Red^2") << i;
    // The row at full tint on paper must give back the target spectrum itself, since the tint
    // response leaves nothing of the paper there.
    const int solid = findRow(*after, "Warm^Red^2", "PAPER_100");
    ASSERT_GE(solid, 0);
    for (int i = 0; i < kBands; ++i)
        EXPECT_NEAR(after->mEntries[solid].spectrum.values[i], target.values[i], 1e-3) << i;
    // The new backgrounds are the printing condition's, no longer the library's.
    SPECTRUM paper{}, grey{}, black{};
    // Computed separately from the same profile, to give the expected backgrounds. The library was
    // written with a flat paper of 88 and a black of 4, so backgrounds left over from it would
    // stand out.
    ASSERT_EQ(SpotServices::makeSpectrums(dir.str().c_str(), kxsPath().c_str(), 1, paper, grey, black), 0);
    const int paperRow = findRow(*after, "Warm^Red^2", "PAPER_0");
    const int blackRow = findRow(*after, "Warm^Red^2", "BLACK_0");
    ASSERT_GE(paperRow, 0);
    ASSERT_GE(blackRow, 0);
    for (int i = 0; i < kBands; ++i) {
        EXPECT_NEAR(after->mEntries[paperRow].spectrum.values[i], paper.values[i], 1e-3) << i;
        EXPECT_NEAR(after->mEntries[blackRow].spectrum.values[i], black.values[i], 1e-3) << i;
    }
    // The other spot is untouched.
    for (int i = 33; i < 66; ++i) {
        EXPECT_EQ(names(*after)[i], "Deep^Blue");
        for (int b = 0; b < kBands; ++b)
            EXPECT_NEAR(after->mEntries[i].spectrum.values[b], before->mEntries[i].spectrum.values[b], 1e-4);
    }

    // The library finds the renamed spot.
    int16_t err = 1;
    SpotList list(path.c_str(), &err);
    ASSERT_EQ(err, 0);
    ASSERT_EQ(list.BuildSpot_List(), 0);
    // Index 0, so the spot keeps its place in the library under the new name, and the old name no
    // longer finds anything.
    EXPECT_EQ(list.mGetSpot_Index("warm^red^2"), 0);
    EXPECT_EQ(list.mGetSpot_Index("Warm^Red"), -1);
}

TEST(SpotDefinitionsFile, UpdateOfAnAbsentSpotRewritesTheSameRows)
{
    TempDir dir;
    const std::string path = writeLibrary(dir, "SpotDefinitions.CIE", {{"Warm Red", 30}});
    const std::string output = (dir.path() / "out.CIE").string();
    // A spot that is not in the file is no error: the call returns 0 and still writes the output,
    // without adding the spot.
    ASSERT_EQ(SpotServices::updateOneSpotDefinition("Cold Blue", "Cold Blue", path.c_str(), output.c_str(),
                                                    kxsPath().c_str(), 1, inkSolid()),
              0);
    const auto before = readLibrary(path), after = readLibrary(output);
    ASSERT_EQ(after->mCount, before->mCount);
    EXPECT_EQ(names(*after), names(*before));
    for (int32_t i = 0; i < after->mCount; ++i)
        EXPECT_EQ(text(after->mEntries[i].control, 12), text(before->mEntries[i].control, 12));
}

TEST(SpotDefinitionsFile, FailedUpdatesLeaveTheFileAlone)
{
    TempDir dir;
    const std::string path = writeLibrary(dir, "SpotDefinitions.CIE", {{"Warm Red", 30}});
    // Kept as raw bytes, so the comparison at the end would notice even a rewrite with equal
    // values but different text.
    const std::string original = lumivane_test::readFile(path);
    const std::string missing = (dir.path() / "missing.CIE").string();
    EXPECT_EQ(SpotServices::updateOneSpotDefinition("Warm Red", "Warm Red", missing.c_str(), path.c_str(),
                                                    kxsPath().c_str(), 1, inkSolid()),
              1);
    // A printing condition whose profile cannot be prepared: no made-up backgrounds.
    EXPECT_EQ(SpotServices::updateOneSpotDefinition("Warm Red", "Warm Red", path.c_str(), path.c_str(),
                                                    (dir.path() / "missing.icc").c_str(), 1, inkSolid()),
              1);
    // The input is missing while the output path names the good file; a call that opened its
    // output first would have emptied it.
    EXPECT_EQ(SpotServices::refactorOneSpotDefinition("Warm Red", "Warm Red", missing.c_str(), path.c_str()), 1);
    // One comparison covers the three failed calls above, as a change made by any of them would
    // still be visible.
    EXPECT_EQ(lumivane_test::readFile(path), original);
}

TEST(SpotDefinitionsFile, UpdateKeepsTheFilesWavelengths)
{
    // A library measured from 380 to 730 nm keeps its columns; the new rows are carried out to
    // them, so every row fits the file's header.
    TempDir dir;
    // The file covers 380 to 730 nm, 36 columns, while the definitions made by the update have
    // values from 400 to 700 nm only.
    const std::string path = writeLibrary(dir, "SpotDefinitions.CIE", {{"Warm Red", 30}, {"Deep Blue", 12}}, 380, 730);
    ASSERT_EQ(SpotServices::updateOneSpotDefinition("Deep Blue", "Deep Blue", path.c_str(), path.c_str(),
                                                    kxsPath().c_str(), 1, inkSolid()),
              0);
    const auto after = readLibrary(path);
    ASSERT_EQ(after->mCount, 66);
    const int solid = findRow(*after, "Deep^Blue", "PAPER_100");
    ASSERT_GE(solid, 0);
    // Index 2 is 400 nm, because (400 - 380) / 10 = 2. The two columns before it and the three
    // after index 32 lie outside the definition and repeat its first and last value.
    const SPECTRUM& s = after->mEntries[solid].spectrum;
    EXPECT_EQ(s.start, 380);
    EXPECT_EQ(s.end, 730);
    EXPECT_NEAR(s.values[0], inkSolid().values[0], 1e-3);   // 380 nm: the 400 nm value carried out
    EXPECT_NEAR(s.values[2], inkSolid().values[0], 1e-3);   // 400 nm
    EXPECT_NEAR(s.values[32], inkSolid().values[30], 1e-3); // 700 nm
    EXPECT_NEAR(s.values[35], inkSolid().values[30], 1e-3); // 730 nm
}

// A run of trials makes the printing condition's backgrounds once and rewrites the spot over
// them again and again: every rewrite is the file the profile's own rewrite gives, whatever
// condition (press model, plain CMYK profile) and file grid, and a missing input still fails.
TEST(SpotDefinitionsFile, RewritesOverBackgroundsMadeOnceEqualThoseFromTheProfile)
{
    // Each case runs the same rewrites through both forms of updateOneSpotDefinition: one makes
    // the backgrounds from the profile on every call, the other is handed them ready made.
    struct Case {
        const char* what;
        std::string profile;
        int start, end;
    };
    const Case cases[] = {{"press model", kxsPath(), 400, 700},
                          {"plain CMYK profile", lcms_test::cmykProfilePath(), 400, 700},
                          {"wider file", kxsPath(), 380, 730}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // Both files start with the same content and are then changed side by side, so any
        // difference between them comes from the form of the call.
        const std::string byProfile =
            writeLibrary(dir, "byProfile.CIE", {{"Warm Red", 30}, {"Deep Blue", 12}}, c.start, c.end);
        const std::string byBackgrounds =
            writeLibrary(dir, "byBackgrounds.CIE", {{"Warm Red", 30}, {"Deep Blue", 12}}, c.start, c.end);
        SPECTRUM paper{}, grey{}, black{};
        // Made once, outside the loop over the trials, and passed to every rewrite below. A
        // rewrite that altered them would make a later trial differ from the file made by way of
        // the profile.
        ASSERT_EQ(SpotServices::makeSpectrums(dir.str().c_str(), c.profile.c_str(), 1, paper, grey, black), 0);
        // Each trial works on the file left by the one before, so small deviations would add up
        // and become visible.
        for (int trial = 0; trial < 3; ++trial) {
            SCOPED_TRACE(trial);
            SPECTRUM target = inkSolid();
            // Shifts the target by 0, 1.5 and 3 in the three trials, so a rewrite that did nothing
            // after the first could not pass as correct by repeating old values.
            for (int i = 0; i < kBands; ++i)
                target.values[i] += float(trial) * 1.5f;
            ASSERT_EQ(SpotServices::updateOneSpotDefinition("Warm Red", "Warm Red", byProfile.c_str(),
                                                            byProfile.c_str(), c.profile.c_str(), 1, target),
                      0);
            ASSERT_EQ(SpotServices::updateOneSpotDefinition("Warm Red", "Warm Red", byBackgrounds.c_str(),
                                                            byBackgrounds.c_str(), paper, grey, black, target),
                      0);
            const std::string expected = lumivane_test::readFile(byProfile);
            // Guards the comparison below: two files that could not be read would otherwise count
            // as equal, both being empty text.
            ASSERT_FALSE(expected.empty());
            EXPECT_EQ(lumivane_test::readFile(byBackgrounds), expected);
        }
        // The state after the last trial, which the failing call on a missing input must leave
        // byte for byte as it is.
        const std::string kept = lumivane_test::readFile(byBackgrounds);
        const std::string missing = (dir.path() / "missing.CIE").string();
        EXPECT_EQ(SpotServices::updateOneSpotDefinition("Warm Red", "Warm Red", missing.c_str(), byBackgrounds.c_str(),
                                                        paper, grey, black, inkSolid()),
                  1);
        EXPECT_EQ(lumivane_test::readFile(byBackgrounds), kept);
    }
}

TEST(SpotDefinitionsFile, RefactorRebuildsFromTheSolidAndDropsSpotsWithoutOne)
{
    TempDir dir;
    std::string path = writeLibrary(dir, "SpotDefinitions.CIE", {{"Warm Red", 30}, {"Deep Blue", 12}, {"Lime", 60}});
    // Deep Blue loses its solid.
    auto data = readLibrary(path);
    const int deepSolid = findRow(*data, "Deep^Blue", "PAPER_100");
    // Renaming the control text is enough to take the solid away: the row is still there, but no
    // row of the spot is called PAPER_100 any more.
    std::strcpy(data->mEntries[deepSolid].control, "PAPER_99");
    data->mHasSpectra = true;
    ASSERT_EQ(data->mSaveSimple(path.c_str(), 0x405), 0);

    ASSERT_EQ(SpotServices::refactorOneSpotDefinition("Warm Red", "Warm Red", path.c_str(), path.c_str()), 0);
    auto after = readLibrary(path);
    // The 33 rows of Warm Red are rebuilt in place. Deep Blue has no solid but is not the spot
    // asked for, so its rows remain and the total stays at 3 * 33 = 99.
    ASSERT_EQ(after->mCount, 99);
    const int solid = findRow(*after, "Warm^Red", "PAPER_100");
    ASSERT_GE(solid, 0);
    // No target spectrum is passed to this call; the 30 comes from the solid already in the file,
    // the one value of the old definition that is carried over.
    EXPECT_NEAR(after->mEntries[solid].spectrum.values[10], 30.0, 1e-3);
    // Rebuilt over synthesised backgrounds: the working space's white as paper.
    const int paper = findRow(*after, "Warm^Red", "PAPER_0");
    XYZCol xyz{};
    LABCol lab{};
    Spectral2XYZLAB(after->mEntries[paper].spectrum, &xyz, &lab);
    EXPECT_GT(lab.L, 95.0f);
    // Lime is the third spot and starts at row 66; its solid on paper is the eleventh row of the
    // spot, so 66 + 10 = 76. A shift of the rows before it would change this.
    EXPECT_EQ(findRow(*after, "Lime", "PAPER_100"), 99 - 33 + 10);

    // The call succeeds although there is no solid to rebuild from; the spot's rows are removed
    // and the other two spots keep their 66.
    ASSERT_EQ(SpotServices::refactorOneSpotDefinition("Deep Blue", "Deep Blue", path.c_str(), path.c_str()), 0);
    after = readLibrary(path);
    ASSERT_EQ(after->mCount, 66);
    EXPECT_EQ(findRow(*after, "Deep^Blue", "PAPER_0"), -1);
}

TEST(SpotLibraries, FreeAllLibrariesEmptiesTheList)
{
    TempDir dir;
    const std::string path = writeLibrary(dir, "SpotDefinitions.CIE", {{"Warm Red", 30}});
    int16_t err = 1;
    // The list is static and shared by everything in the process, so the test leaves it empty for
    // whatever runs after it. It owns the libraries, and clearing it deletes them.
    SpotServices::sLists.push_back(std::make_unique<SpotList>(path.c_str(), &err));
    SpotServices::sLists.push_back(std::make_unique<SpotList>(path.c_str(), &err));
    SpotServices::freeAllLibraries();
    EXPECT_TRUE(SpotServices::sLists.empty());
}

} // namespace

namespace {

// The test proof server's spot sample ("Lumi Orange" and "Lumi Green", blanks written as
// "^"): its definitions in the spectral or the CIELAB form, and the Lab of each solid.
std::string sampleDefinitions(const char* form)
{
    // The folder is handed to Python as an argument and put on its module path, so quotes or
    // blanks in it need no escaping within the script.
    const std::string folder = (lumivane_test::testDataDir().parent_path() / "proofserver").string();
    // Needs /usr/bin/python3. Switching off bytecode keeps Python from leaving compiled files in
    // the source folder. The form, "spectral" or "lab", is passed on to the sample module, and
    // what it prints is the text of the definitions file.
    return lumivane_test::runProcess({"/usr/bin/python3", "-c",
                                      "import sys; sys.dont_write_bytecode = True; sys.path.insert(0, sys.argv[1]);"
                                      "import sample; sys.stdout.write(sample.spot_definitions(sys.argv[2]))",
                                      folder, form})
        .out;
}

cmsCIELab sampleSolidLab(const char* spot)
{
    const std::string folder = (lumivane_test::testDataDir().parent_path() / "proofserver").string();
    const std::string out =
        lumivane_test::runProcess({"/usr/bin/python3", "-c",
                                   "import sys; sys.dont_write_bytecode = True; sys.path.insert(0, sys.argv[1]);"
                                   "import sample; print(*sample.spot_solid_labs()[sys.argv[2]][0])",
                                   folder, spot})
            .out;
    // An L of -1 cannot be a real colour. If the script prints nothing, sscanf leaves it in place,
    // and the test stops at its check that the sample's L is above 0.
    cmsCIELab lab{-1, 0, 0};
    std::sscanf(out.c_str(), "%lf %lf %lf", &lab.L, &lab.a, &lab.b);
    return lab;
}

// The Lab (D50) of a spot's solid as a library built from the file gives it: the spectrum of
// its "PAPER_100" row (reconstructed for a CIELAB file); L -1 when the spot is not there.
cmsCIELab librarySolidLab(const std::string& path, const std::string& spot)
{
    int16_t err = 0;
    SpotList library(path.c_str(), &err);
    // A file that cannot be read, a library that cannot be built and one without data all give the
    // same result as a spot that is not there.
    if (err != 0 || library.BuildSpot_List() != 0 || !library.mData)
        return {-1, 0, 0};
    // Turns the name into its stored form, "Lumi Orange" into "Lumi^Orange". Both the lookup and
    // the row comparison below need that form.
    const std::string label = ApplicationServices::correctCIELabelWrite(spot);
    // The spot must be found by the library's own lookup as well; a matching row alone would not
    // show that the spot can be used.
    if (library.mGetSpot_Index(label.c_str()) < 0)
        return {-1, 0, 0};
    for (int32_t i = 0; i < library.mData->mCount; ++i) {
        const G_COLOR& row = library.mData->mEntries[i];
        if (text(row.name, sizeof row.name) == label && text(row.control, sizeof row.control) == "PAPER_100") {
            XYZCol xyz{};
            LABCol lab{};
            Spectral2XYZLAB(row.spectrum, &xyz, &lab);
            return {lab.L, lab.a, lab.b};
        }
    }
    return {-1, 0, 0};
}

cmsCIELab cmykLab(const char* profile, double c, double m, double y, double k)
{
    cmsHPROFILE cmyk = cmsOpenProfileFromFile(profile, "r");
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    // With this format lcms takes ink amounts as percentages from 0 to 100, so the figures of
    // cmyk(0,60,100,0) go in unchanged. The relative intent measures Lab against the profile's
    // paper, which becomes L 100.
    cmsHTRANSFORM t = cmsCreateTransform(cmyk, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    const double in[4] = {c, m, y, k};
    cmsCIELab out{-1, 0, 0};
    // If the transform cannot be made, the result keeps its L of -1, and both profiles are closed
    // all the same.
    if (t) {
        cmsDoTransform(t, in, &out, 1);
        cmsDeleteTransform(t);
    }
    cmsCloseProfile(cmyk);
    cmsCloseProfile(lab);
    return out;
}

// An image's spot channels against its definitions file: spots the file defines (spectral
// or CIELAB rows, names with "^" for blanks) are taken from it as they are; spots it lacks,
// or all when it is missing or cannot be read, are drawn from their channel colours, each
// with a line saying so.
TEST(SpotDefinitionsForAnImage, SpotsComeFromTheDefinitionsOrElseFromTheirChannelColours)
{
    // The profile belongs to Ghostscript's installed files and must be present on the machine. It
    // gives both the expected colours here and those drawn by the call under test.
    const char* profile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
    const std::string orangeColour = "cmyk(0,60,100,0)";
    const cmsCIELab orangeFromColour = cmykLab(profile, 0, 60, 100, 0);
    const cmsCIELab orangeDefined = sampleSolidLab("Lumi Orange");
    const cmsCIELab greenDefined = sampleSolidLab("Lumi Green");
    ASSERT_GT(orangeDefined.L, 0) << "tests/proofserver/sample.py gave no spot colours";
    // The channel colour of Lumi Blue is written as Lab, so its expected value is simply those
    // three numbers, with no profile involved.
    const cmsCIELab blueFromColour = {50, -10, -50};

    struct Case {
        const char* what;
        std::string fileText; // empty: no file
        std::vector<SpotServices::SpotChannel> channels;
        // The value the call must return: the number of spots drawn from their channel colours. A
        // spot with neither a definition nor a usable colour is reported but not counted.
        int32_t fromColours;
        // Lines that name what was not used, in order (each a part of its problem line).
        std::vector<std::string> problems;
        // Each spot's expected solid in the definitions the image ends with.
        std::vector<std::pair<std::string, cmsCIELab>> solids;
        // The largest CIEDE2000 difference allowed. It is wider for CIELAB definitions than for
        // spectral ones, because their spectra are reconstructed from Lab and do not return to it
        // exactly.
        double tolerance;
    };
    const std::vector<SpotServices::SpotChannel> both = {{"Lumi Orange", orangeColour},
                                                         {"Lumi Green", "cmyk(80,0,100,0)"}};
    // A missing or unreadable file adds one line of its own ahead of the lines for the spots, so
    // two spots then give three problems. When the file is good, only the spots it lacks are
    // named.
    const std::vector<Case> cases = {
        {"spectral definitions",
         sampleDefinitions("spectral"),
         both,
         0,
         {},
         {{"Lumi Orange", orangeDefined}, {"Lumi Green", greenDefined}},
         0.5},
        {"CIELAB definitions",
         sampleDefinitions("lab"),
         both,
         0,
         {},
         {{"Lumi Orange", orangeDefined}, {"Lumi Green", greenDefined}},
         1.5},
        {"a spot the file lacks",
         sampleDefinitions("spectral"),
         {{"Lumi Orange", orangeColour}, {"Lumi Blue", "lab(50,-10,-50)"}},
         1,
         {"Lumi Blue: not in SpotDefinitions.CIE, drawn from its channel colour"},
         {{"Lumi Orange", orangeDefined}, {"Lumi Blue", {-1, 0, 0}}},
         2.0},
        {"no definitions file",
         "",
         both,
         2,
         {"SpotDefinitions.CIE is missing", "Lumi Orange: drawn from its channel colour cmyk(0,60,100,0)",
          "Lumi Green: drawn from its channel colour"},
         {{"Lumi Orange", orangeFromColour}},
         2.0},
        {"a file that cannot be read",
         "BEGIN_DATA_FORMAT\nSAMPLE_LOC CONTROL R_400\n",
         both,
         2,
         {"SpotDefinitions.CIE could not be read", "Lumi Orange: drawn from its channel colour",
          "Lumi Green: drawn from its channel colour"},
         {{"Lumi Orange", orangeFromColour}},
         2.0},
        {"a channel colour of no known form",
         "",
         {{"Lumi Orange", "hsv(10,20,30)"}},
         0,
         {"SpotDefinitions.CIE is missing", "Lumi Orange: no definition and no usable channel colour"},
         {},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string definitions = (dir.path() / "SpotDefinitions.CIE").string();
        if (!c.fileText.empty())
            std::ofstream(definitions) << c.fileText;
        const std::string completed = (dir.path() / "completed.CIE").string();
        std::vector<std::string> problems;
        EXPECT_EQ(SpotServices::completeSpotDefinitions(definitions.c_str(), c.channels, profile, completed.c_str(),
                                                        problems),
                  c.fromColours);
        // Fatal, because the loop below indexes both lists, and it also catches extra lines that
        // no case expects.
        ASSERT_EQ(problems.size(), c.problems.size());
        for (size_t i = 0; i < c.problems.size(); ++i) {
            EXPECT_THAT(problems[i], ::testing::HasSubstr(c.problems[i]));
        }
        // The completed file is written only when at least one spot came from its colour;
        // otherwise nothing was added and the image goes on using the original definitions, which
        // is how the file to check is picked next.
        EXPECT_EQ(std::filesystem::exists(completed), c.fromColours > 0);
        const std::string used = c.fromColours > 0 ? completed : definitions;
        for (const auto& [spot, want] : c.solids) {
            SCOPED_TRACE(spot);
            const cmsCIELab got = librarySolidLab(used, spot);
            ASSERT_GT(got.L, 0) << "the spot is not in " << used;
            // Lumi Blue carries an L of -1 as a placeholder in the table, which is replaced here
            // by the Lab of its channel colour.
            const cmsCIELab expected = spot == "Lumi Blue" ? blueFromColour : want;
            EXPECT_LE(cmsCIE2000DeltaE(&got, &expected, 1, 1, 1), c.tolerance)
                << got.L << " " << got.a << " " << got.b << " against " << expected.L << " " << expected.a << " "
                << expected.b;
        }
    }
}

} // namespace
