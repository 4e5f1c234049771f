// The display engine's tables (XYZ-to-RGB matrix and 2048-entry correction curves) from
// display profiles generated here with Little CMS, and the shared transforms' lifetime.
#include "qor_tile/SpotColor.h"
#include "Profiling/commonCMS.h"
#include "foundation/HandyServices.h"
#include "qor_2D/Bitmap.h"
#include "support/testSupport.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Checks SpotColor's display tables against values worked out independently of it. A test writes
// an ICC profile into a temporary folder, hands its path to a SpotColor, and compares the
// resulting table, matrix or device RGB with closed-form curves, fixed numbers or a Little CMS
// transform. The fixture points the shared resources path into that same folder, so a default
// profile is found there only when a test has written one. The engine holds the tables it returns,
// so they are read while it is still in scope.
const cmsCIExyY kD65 = {0.3127, 0.3290, 1.0};
const cmsCIExyYTRIPLE kSRGBPrimaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
// Far enough from sRGB to tell the two apart: green sits at y 0.8264 instead of 0.60.
const cmsCIExyYTRIPLE kWidePrimaries = {{0.7347, 0.2653, 1.0}, {0.1152, 0.8264, 1.0}, {0.1566, 0.0177, 1.0}};

enum class Curve { Gamma22, Sampled256, Sampled1024, ParametricSRGB, Oversized };

// The caller owns the returned curve and frees it with cmsFreeToneCurve.
cmsToneCurve* makeCurve(Curve kind)
{
    switch (kind) {
    case Curve::Gamma22: return cmsBuildGamma(nullptr, 2.2);
    case Curve::Sampled256:
    case Curve::Sampled1024:
    case Curve::Oversized: { // 2600 points make a tag of more than 5000 bytes
        std::vector<cmsUInt16Number> table(kind == Curve::Sampled256 ? 256 : kind == Curve::Oversized ? 2600 : 1024);
        // Dividing by size - 1 puts the last sample at exactly 65535. In the 256-point table,
        // sample 128 is (128 / 255)^2.2 * 65535, about 14386.
        for (size_t i = 0; i < table.size(); ++i)
            table[i] = cmsUInt16Number(std::lround(std::pow(double(i) / (table.size() - 1), 2.2) * 65535));
        return cmsBuildTabulatedToneCurve16(nullptr, cmsUInt32Number(table.size()), table.data());
    }
    case Curve::ParametricSRGB: {
        // Parameters in Little CMS's order for type 4: exponent, a, b, c, d. From d upwards the
        // curve is (a * x + b)^exponent, below it c * x, which is sRGB's straight start.
        const double params[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
        return cmsBuildParametricToneCurve(nullptr, 4, params);
    }
    }
    return nullptr;
}

// The defaults describe a complete sRGB profile with a single 2.2 gamma. Tests fill the struct by
// position, so reordering the fields changes what they ask for.
struct ProfileOptions {
    Curve curve = Curve::Gamma22;
    const cmsCIExyYTRIPLE* primaries = &kSRGBPrimaries;
    bool withoutColorants = false;
    std::string privateText; // written as 'pQOR' without a final zero
};

// A matrix/TRC display profile (version 2, so tables are 'curv'; version 4 for the
// parametric curve, which Little CMS writes as 'para').
std::string writeDisplayProfile(const lumivane_test::TempDir& dir, const std::string& name, const ProfileOptions& o)
{
    cmsToneCurve* curve = makeCurve(o.curve);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&kD65, o.primaries, curves);
    // The profile keeps its own copies of the curve, so the one shared by all three channels is
    // freed once, here.
    cmsFreeToneCurve(curve);
    cmsSetProfileVersion(profile, o.curve == Curve::ParametricSRGB ? 4.3 : 2.1);
    // Writing a null value deletes the tag. Losing red alone already leaves the primaries
    // incomplete.
    if (o.withoutColorants)
        cmsWriteTag(profile, cmsSigRedColorantTag, nullptr);
    if (!o.privateText.empty()) {
        // A raw tag is stored byte for byte, so the type header has to be built by hand: the
        // signature 'text' and four reserved zero bytes before the characters.
        std::string raw = std::string("text", 4) + std::string(4, '\0') + o.privateText;
        cmsWriteRawTag(profile, cmsTagSignature(0x70514F52), raw.data(), cmsUInt32Number(raw.size()));
    }
    const std::string path = (dir.path() / name).string();
    EXPECT_TRUE(cmsSaveProfileToFile(profile, path.c_str()));
    cmsCloseProfile(profile);
    return path;
}

// Each column holds four 16-bit values, of which the tests read channels 0 to 2: column 1024,
// channel 1 is value 4097. Neither the column nor the pointer is checked.
uint16_t entry(const Bitmap& lut, int32_t column, int channel)
{
    return reinterpret_cast<const uint16_t*>(lut.data)[4 * column + channel];
}

class DisplayTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The path is global, so the old value is kept for TearDown to put back; otherwise later
        // tests would look into this fixture's folder.
        mSavedResources = commonFolders::customCalibratorResourcesPath;
        commonFolders::customCalibratorResourcesPath = (mDir.path() / "resources").string();
    }
    void TearDown() override { commonFolders::customCalibratorResourcesPath = mSavedResources; }

    // The RGB-to-RGB table of a display profile on `curve` over the sRGB primaries; `engine`
    // holds it.
    Bitmap* curveLut(SpotColor& engine, Curve curve)
    {
        // Each call overwrites curve.icc, so loops over several curves use a new engine on every
        // pass.
        const std::string path = writeDisplayProfile(mDir, "curve.icc", {curve, &kSRGBPrimaries, false, {}});
        return engine.getRGB2RGBLut(path.c_str());
    }

    lumivane_test::TempDir mDir;
    std::string mSavedResources;
};

TEST_F(DisplayTables, SingleGammaGivesThePowerCurve)
{
    const std::string path = writeDisplayProfile(mDir, "gamma.icc", {});
    SpotColor engine;
    Bitmap* lut = engine.getRGB2RGBLut(path.c_str());
    ASSERT_NE(lut, nullptr);
    EXPECT_EQ(lut->width, 2048);
    EXPECT_EQ(lut->height, 1);
    EXPECT_EQ(lut->colorType, 2u);
    EXPECT_NEAR(engine.mGamma[0], 2.2f, 1e-3);
    // Entry i stands for linear i / 2048, and the table holds the inverse curve: entry 1024 is
    // 0.5^(1 / 2.2), about 0.73 of full scale.
    for (int32_t i : {0, 1, 100, 1024, 2000, 2047})
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(entry(*lut, i, c), std::pow(i / 2048.0, 1 / 2.2) * 65535, 1.0) << i;
    // With a pure gamma the last entry stands for 2047 / 2048, not 1, so it comes to about 65520.
    EXPECT_LT(entry(*lut, 2047, 0), 65535);
    // No 'lumi' and no white code: the default 5000 K and D50.
    EXPECT_EQ(engine.mWhiteTemperature, 5000.0f);
    EXPECT_EQ(engine.mViewingIlluminant, 4);
}

TEST_F(DisplayTables, SampledAndParametricCurvesEndAtWhiteWithoutGaps)
{
    for (Curve curve : {Curve::Sampled256, Curve::Sampled1024, Curve::ParametricSRGB}) {
        SCOPED_TRACE(int(curve));
        SpotColor engine;
        Bitmap* lut = curveLut(engine, curve);
        ASSERT_NE(lut, nullptr);
        for (int c = 0; c < 3; ++c) {
            // Unlike the single gamma's table, these end at full white exactly.
            EXPECT_EQ(entry(*lut, 2047, c), 65535);
            // Past the curve's first step every entry is filled and none goes down.
            for (int32_t i = 8; i < 2048; ++i) {
                ASSERT_NE(entry(*lut, i, c), 0) << i;
                ASSERT_GE(entry(*lut, i, c), entry(*lut, i - 1, c)) << i;
            }
        }
        // Mid-grey: linear 0.5 needs the device level of the curve's inverse.
        const double expected =
            curve == Curve::ParametricSRGB ? 1.055 * std::pow(0.5, 1 / 2.4) - 0.055 : std::pow(0.5, 1 / 2.2);
        // Entry 1024 is linear 1024 / 2048 = 0.5; the expected level is about 0.735 for sRGB and
        // 0.730 for the 2.2 power.
        EXPECT_NEAR(entry(*lut, 1024, 1) / 65535.0, expected, 0.01);
    }
}

TEST_F(DisplayTables, SampledAndParametricCurvesAreInvertedWhereTheEntriesLie)
{
    // Entry i is the device level whose linear value is i / 2048: black is black, and no
    // entry lies a step lighter where the curve is steep (sRGB's straight start, the
    // sampled curves' first samples).
    const auto linearOf = [](Curve curve, double level) {
        // This goes from device level to linear, the reverse of the table, so a correct entry
        // leads back to its own i / 2048.
        if (curve != Curve::ParametricSRGB)
            return std::pow(level, 2.2);
        return level < 0.04045 ? level / 12.92 : std::pow((level + 0.055) / 1.055, 2.4);
    };
    for (Curve curve : {Curve::Sampled256, Curve::Sampled1024, Curve::ParametricSRGB}) {
        SCOPED_TRACE(int(curve));
        SpotColor engine;
        Bitmap* lut = curveLut(engine, curve);
        ASSERT_NE(lut, nullptr);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(entry(*lut, 0, c), 0);
        // The linear value of each entry's level against the entry's own.
        double farthest = 0;
        // Entry 2047 is left out because it is full white: its linear value 1 is about 4.9e-4 away
        // from 2047 / 2048, beyond the limit below.
        for (int32_t i = 1; i < 2047; ++i)
            farthest = std::max(farthest, std::abs(linearOf(curve, entry(*lut, i, 1) / 65535.0) - i / 2048.0));
        // Neighbouring entries are 1 / 2048 apart, about 4.9e-4, so the limit is roughly a fifth
        // of one step.
        EXPECT_LT(farthest, 1e-4);
    }
}

TEST_F(DisplayTables, MissingColorantsFallBackToSRGBWithAWarning)
{
    const std::string path = writeDisplayProfile(mDir, "nocolorants.icc", {Curve::Gamma22, &kSRGBPrimaries, true, {}});
    SpotColor engine;
    // Capturing has to start before the call that prints the warning.
    testing::internal::CaptureStderr();
    const float* matrix = engine.getXYZ2RGBMatrix(path.c_str());
    const std::string printed = testing::internal::GetCapturedStderr();
    ASSERT_NE(matrix, nullptr);
    EXPECT_NE(printed.find("Tile Engine: Warning: Using default XYZ->RGB LUT (sRGB)\n"), std::string::npos);
    // Stored column by column: the first three values are X's share of red, green and blue, so red
    // is m[0] * X + m[3] * Y + m[6] * Z.
    const float expected[9] = {3.2410f, -0.9692f, 0.0556f, -1.5374f, 1.8760f, -0.2040f, -0.4986f, 0.0416f, 1.0570f};
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(matrix[i], expected[i]);
}

TEST_F(DisplayTables, WhiteCodeAndBlackFlagFromThePrivateText)
{
    // The cases cover both orders of the two keys, a text without blackDoRelative, which must read
    // as false, and code 9, which gives the same 5000 and 4 as a profile with no private text.
    struct Case {
        std::string text;
        float kelvin;
        int32_t illuminant;
        bool blackRelative;
    };
    // The texts carry no final zero byte.
    for (const Case& c : {Case{"whiteColTempCode = 3\nblackDoRelative = 1", 6500, 6, true},
                          Case{"blackDoRelative = 0\nwhiteColTempCode = 2", 5500, 5, false},
                          Case{"whiteColTempCode = 4", 5500, 5, false}, Case{"whiteColTempCode = 9", 5000, 4, false}}) {
        SCOPED_TRACE(c.text);
        const std::string path =
            writeDisplayProfile(mDir, "private.icc", {Curve::Gamma22, &kSRGBPrimaries, false, c.text});
        SpotColor engine;
        // This call comes first because the white members checked next are read from the engine
        // after it has taken in the profile.
        ASSERT_TRUE(engine.checkNeedsComputeLUTs(path.c_str()));
        EXPECT_EQ(engine.mWhiteTemperature, c.kelvin);
        EXPECT_EQ(engine.mViewingIlluminant, c.illuminant);

        void* profile = nullptr;
        ASSERT_EQ(commonOpenProfilePath(path.c_str(), &profile), 0);
        // hasB2A0 starts true so that the check for false passes only if analyzeProfile has
        // written it.
        bool blackRelative = false, hasB2A0 = true;
        int16_t code = 0;
        EXPECT_TRUE(SpotColor::analyzeProfile(profile, blackRelative, hasB2A0, code));
        commonCMCloseProfile(profile);
        EXPECT_EQ(blackRelative, c.blackRelative);
        EXPECT_FALSE(hasB2A0);
    }
}

TEST_F(DisplayTables, UnusableProfileFallsBackToTheDefaultProfile)
{
    // Saving a profile does not create folders, so the path has to exist beforehand.
    std::filesystem::create_directories(mDir.path() / "resources/Support/Profiles");
    const std::string fallback = writeDisplayProfile(mDir, "resources/Support/Profiles/DefaultDisplayProfile.icc",
                                                     {Curve::Sampled1024, &kSRGBPrimaries, false, {}});
    ASSERT_EQ(SpotColor::defaultDisplayProfilePath(), fallback);
    // Longer than the 128-byte ICC header, but without the signature a profile must carry.
    const std::string broken = mDir.write("broken.icc", std::string(300, 'x')).string();
    const std::string oversized =
        writeDisplayProfile(mDir, "oversized.icc", {Curve::Oversized, &kWidePrimaries, false, {}});
    for (const std::string& unusable : {broken, oversized}) {
        SCOPED_TRACE(unusable);
        SpotColor engine;
        engine.mDisplayID = 0xdead; // a display that does not exist
        ASSERT_NE(engine.getXYZ2RGBMatrix(unusable.c_str()), nullptr);
        float r = 0, g = 0, b = 0;
        // The engine takes XYZ on a 0 to 100 scale. This is D50, the white of the ICC connection
        // space, which a display profile maps to full red, green and blue.
        const float d50[3] = {96.42f, 100.0f, 82.49f};
        ASSERT_TRUE(engine.getDeviceRGBForXYZ(d50, r, g, b));
        EXPECT_NEAR(r, 1.0f, 0.01f);
        EXPECT_NEAR(g, 1.0f, 0.01f);
        EXPECT_NEAR(b, 1.0f, 0.01f);
        // The sRGB default, not the wide-gamut primaries of the refused profile.
        EXPECT_NEAR(engine.mRGB2XYZ[0], 0.436f, 0.01f);
    }

    // Without the default profile either, there are no tables.
    std::filesystem::remove(fallback);
    // A new engine, so nothing loaded from the default profile earlier can answer for it.
    SpotColor orphan;
    orphan.mDisplayID = 0xdead;
    float r = 0, g = 0, b = 0;
    const float d50[3] = {96.42f, 100.0f, 82.49f};
    EXPECT_EQ(orphan.getXYZ2RGBMatrix(broken.c_str()), nullptr);
    EXPECT_EQ(orphan.getRGB2RGBLut(broken.c_str()), nullptr);
    EXPECT_FALSE(orphan.getDeviceRGBForXYZ(d50, r, g, b));
}

TEST_F(DisplayTables, DeviceRGBAgreesWithLittleCMS)
{
    const std::string path = writeDisplayProfile(mDir, "wide.icc", {Curve::Sampled1024, &kWidePrimaries, false, {}});
    SpotColor engine;
    ASSERT_TRUE(engine.checkNeedsComputeLUTs(path.c_str()));

    cmsHPROFILE display = cmsOpenProfileFromFile(path.c_str(), "r");
    cmsHPROFILE xyzProfile = cmsCreateXYZProfile();
    // NOOPTIMIZE keeps Little CMS from replacing the calculation with a precomputed approximation,
    // so the result can serve as the reference.
    cmsHTRANSFORM transform = cmsCreateTransform(xyzProfile, TYPE_XYZ_DBL, display, TYPE_RGB_DBL,
                                                 INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    ASSERT_NE(transform, nullptr);
    const cmsCIEXYZ colours[] = {{0.9642, 1.0, 0.8249}, {0.4, 0.3, 0.2},    {0.2, 0.4, 0.1},
                                 {0.3, 0.25, 0.6},      {0.18, 0.18, 0.15}, {0.6, 0.55, 0.3}};
    for (const cmsCIEXYZ& xyz : colours) {
        SCOPED_TRACE(xyz.Y);
        double expected[3];
        cmsDoTransform(transform, &xyz, expected, 1);
        // Little CMS takes XYZ with white at Y = 1, the engine at Y = 100: {0.4, 0.3, 0.2} becomes
        // {40, 30, 20}.
        const float scaled[3] = {float(xyz.X * 100), float(xyz.Y * 100), float(xyz.Z * 100)};
        float rgb[3];
        ASSERT_TRUE(engine.getDeviceRGBForXYZ(scaled, rgb[0], rgb[1], rgb[2]));
        // The floating-point transform can give values outside 0 to 1 for colours the display
        // cannot show; the engine is expected to give the nearest end of the range.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(rgb[c], std::clamp(expected[c], 0.0, 1.0), 0.01) << c;
    }
    cmsDeleteTransform(transform);
    cmsCloseProfile(xyzProfile);
    cmsCloseProfile(display);

    // The media white of a profile goes the same way.
    float r, g, b;
    testing::internal::CaptureStderr();
    // r, g and b have no value until this call fills them; if it fails, ASSERT_TRUE leaves the
    // test before they are read.
    ASSERT_TRUE(engine.getDeviceRGBForPaperWhiteFromProfile(path.c_str(), r, g, b));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("White to XYZ="), std::string::npos);
    EXPECT_NEAR(r, 1.0f, 0.01f);
    EXPECT_NEAR(g, 1.0f, 0.01f);
    EXPECT_NEAR(b, 1.0f, 0.01f);
}

TEST_F(DisplayTables, SharedTransformsLiveAsLongAsTheLastEngine)
{
    // Counts are compared with this starting value, so engines already alive elsewhere in the
    // process do not matter.
    const int32_t before = SpotColor::liveEngineCount();
    // Made on the heap so that it outlives the swatch in the inner block and ends exactly at the
    // delete: the count goes up by 2, falls back to 1, then to 0.
    auto* pooled = new SpotColor();
    {
        SpotColor swatch;
        EXPECT_EQ(SpotColor::liveEngineCount(), before + 2);
    }
    EXPECT_EQ(SpotColor::liveEngineCount(), before + 1);
    delete pooled;
    EXPECT_EQ(SpotColor::liveEngineCount(), before);
}

} // namespace
