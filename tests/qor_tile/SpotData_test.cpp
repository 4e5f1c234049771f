// Spot-ink grids from a spot library and spectral maps made from XYZ maps.
#include "qor_tile/SpotColor.h"
#include "Profiling/CollectData.h"
#include "Profiling/SpotList.h"
#include "foundation/HandyServices.h"
#include "qor_2D/Bitmap.h"
#include "support/testSupport.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <filesystem>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A definitions file with one spot: 33 rows (tints 0..100 on paper, over grey and over
// black), reflectances in percent, flat over wavelength.
std::string writeOneSpotLibrary(const lumivane_test::TempDir& dir, const std::string& name)
{
    CollectData data;
    EXPECT_EQ(data.mAllocate(33), 0);
    const struct {
        const char* word;
        double background;
    } series[] = {{"PAPER", 90.0}, {"GREY", 40.0}, {"BLACK", 4.0}};
    int row = 0;
    for (const auto& s : series)
        for (int t = 0; t <= 100; t += 10, ++row) {
            G_COLOR& e = data.mEntries[row];
            std::strncpy(e.name, name.c_str(), sizeof e.name - 1);
            const std::string control = std::string(s.word) + "_" + std::to_string(t);
            std::strncpy(e.control, control.c_str(), sizeof e.control - 1);
            e.spectrum = SPECTRUM{400, 700, 10, {}};
            const double ink = s.background * 0.4;
            for (int k = 0; k < 31; ++k)
                e.spectrum.values[k] = s.background + (ink - s.background) * t / 100.0;
        }
    data.mHasSpectra = true;
    const std::string path = (dir.path() / "SpotDefinitions.CIE").string();
    EXPECT_EQ(data.mSaveSimple(path.c_str(), kSaveSampleLoc | kSaveControl | kSaveSpectra), 0);
    return path;
}

TEST(SpotData, GridOfTheNamedSpot)
{
    lumivane_test::TempDir dir;
    const std::string library = writeOneSpotLibrary(dir, "Warm^Red");
    float paper[32], ink[32];
    for (int i = 0; i < 32; ++i) {
        paper[i] = 90.0f / 200; // as the renderers hand them: percent / 200
        ink[i] = 36.0f / 200;
    }
    SpotColor engine;
    int32_t error = -1;
    Bitmap* grid = engine.GetSpotDataWithLabel("Warm^Red", library, paper, ink, 0.0f, error);
    ASSERT_NE(grid, nullptr) << error;
    EXPECT_EQ(error, 0);
    EXPECT_EQ(grid->width, 32);
    EXPECT_EQ(grid->height, 35);
    EXPECT_EQ(grid->samplesPerPixel, 32);
    EXPECT_EQ(grid->colorType, 8u);
    // Every value is a reflectance in percent / 200; the first spectrum is the paper
    // without ink and the ramp darkens towards the solid.
    const auto* values = reinterpret_cast<const float*>(grid->data);
    EXPECT_NEAR(values[10], 90.0f / 200, 0.05f);
    const float* solid = values + 32 * 31;
    EXPECT_LT(solid[10], values[10]);
    for (int32_t i = 0; i < 32 * 35 * 32; ++i)
        ASSERT_TRUE(values[i] >= 0.0f && values[i] <= 0.6f) << i;
    delete grid;

    EXPECT_EQ(engine.GetSpotDataWithLabel("No^Such^Spot", library, paper, ink, 0.0f, error), nullptr);
    EXPECT_NE(error, 0);
    EXPECT_EQ(engine.GetSpotDataWithLabel("Warm^Red", (dir.path() / "missing.CIE").string(), paper, ink, 0.0f, error),
              nullptr);
    EXPECT_NE(error, 0);
}

TEST(SpotData, SpectralMapFromAnXYZMap)
{
    const std::string folder =
        (lumivane_test::binDir().parent_path() / "resources" / "Support" / "Profiles" / "Default").string();
    SpotColor engine;
    int32_t error = 0;

    Bitmap eightBit;
    eightBit.setData(2, 1, 4, 8, nullptr, true);
    EXPECT_EQ(engine.newSpectralBitmapFromXYZ(eightBit, 1, folder, error), nullptr);
    EXPECT_EQ(error, -2);

    // A light and a dark neutral, as XYZ x 0.005 x 65535.
    Bitmap xyz;
    xyz.setData(2, 1, 4, 16, nullptr, true);
    auto* v = reinterpret_cast<uint16_t*>(xyz.data);
    const float colours[2][3] = {{85, 88, 72}, {8, 8.3f, 6.8f}};
    for (int p = 0; p < 2; ++p) {
        for (int c = 0; c < 3; ++c)
            v[4 * p + c] = uint16_t(colours[p][c] * 0.005f * 65535);
        v[4 * p + 3] = 65535;
    }
    Bitmap* spectral = engine.newSpectralBitmapFromXYZ(xyz, 1, folder, error);
    ASSERT_NE(spectral, nullptr) << error;
    EXPECT_EQ(error, 0);
    EXPECT_EQ(spectral->width, 2);
    EXPECT_EQ(spectral->colorType, 8u);
    EXPECT_EQ(spectral->samplesPerPixel, 32);
    const auto* s = reinterpret_cast<const float*>(spectral->data);
    EXPECT_GT(s[15], 4 * s[32 + 15]); // the light colour reflects far more at 550 nm
    delete spectral;
}

} // namespace

namespace {

// A finish library: angle-resolved rows ("BRDF1_<angle>") of two finishes, a flat grey that
// darkens with the angle and a red one.
std::string writeFinishLibrary(const lumivane_test::TempDir& dir)
{
    struct Row {
        const char* name;
        int angle;
        double shortWaves, longWaves;
    };
    const Row rows[] = {{"Grey_0", 0, 60, 60},
                        {"Grey_45", 45, 40, 40},
                        {"Grey_90", 90, 20, 20},
                        {"Red_0", 0, 8, 70},
                        {"Red_90", 90, 6, 50}};
    CollectData data;
    EXPECT_EQ(data.mAllocate(int32_t(std::size(rows))), 0);
    for (size_t i = 0; i < std::size(rows); ++i) {
        G_COLOR& e = data.mEntries[i];
        std::strncpy(e.name, rows[i].name, sizeof e.name - 1);
        const std::string control = "BRDF1_" + std::to_string(rows[i].angle);
        std::strncpy(e.control, control.c_str(), sizeof e.control - 1);
        e.spectrum = SPECTRUM{400, 700, 10, {}};
        for (int k = 0; k < 31; ++k)
            e.spectrum.values[k] = k < 18 ? rows[i].shortWaves : rows[i].longWaves;
    }
    data.mHasSpectra = true;
    const std::string path = (dir.path() / "Finishes.CIE").string();
    EXPECT_EQ(data.mSaveSimple(path.c_str(), kSaveSampleLoc | kSaveControl | kSaveSpectra), 0);
    return path;
}

} // namespace

TEST(FinishColours, EightAnglesOfTheNamedFinish)
{
    lumivane_test::TempDir dir;
    dir.pointFolders({"XDG_DATA_HOME"});
    // Without a display profile the colour layer takes the default one: sRGB here.
    const std::string savedResources = commonFolders::customCalibratorResourcesPath;
    commonFolders::customCalibratorResourcesPath = (dir.path() / "resources").string();
    std::filesystem::create_directories(dir.path() / "resources/Support/Profiles");
    std::filesystem::create_directories(dir.path() / "data");
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    ASSERT_TRUE(
        cmsSaveProfileToFile(srgb, (dir.path() / "resources/Support/Profiles/DefaultDisplayProfile.icc").c_str()));
    cmsCloseProfile(srgb);
    struct Restore {
        std::string path;
        ~Restore() { commonFolders::customCalibratorResourcesPath = path; }
    } restore{savedResources};
    int16_t err = 1;
    SpotList library(writeFinishLibrary(dir).c_str(), &err);
    ASSERT_EQ(err, 0);
    SpotColor engine;
    std::vector<std::array<float, 3>> rgb, lch;
    float value = -1;
    // Without a library, and with a label that names no finish (names match exactly).
    EXPECT_FALSE(engine.GetRGBAndLCHFor1DBRDFWithLabel("Grey", 4, rgb, lch, value));
    engine.mFinishLibrary = &library;
    EXPECT_FALSE(engine.GetRGBAndLCHFor1DBRDFWithLabel("grey", 4, rgb, lch, value));
    EXPECT_TRUE(rgb.empty());

    struct Case {
        const char* label;
        int32_t illuminant;
        bool neutral;
    };
    for (const Case& c : {Case{"Grey", 4, true}, Case{"Grey", 1, true}, Case{"Red", 6, false}}) {
        SCOPED_TRACE(std::string(c.label) + " " + std::to_string(c.illuminant));
        rgb.clear();
        lch.clear();
        ASSERT_TRUE(engine.GetRGBAndLCHFor1DBRDFWithLabel(c.label, c.illuminant, rgb, lch, value));
        EXPECT_EQ(value, 0.0f);
        ASSERT_EQ(rgb.size(), 8u);
        ASSERT_EQ(lch.size(), 8u);
        for (size_t i = 0; i < 8; ++i) {
            for (float v : rgb[i])
                EXPECT_TRUE(v >= 0 && v <= 1) << v;
            if (c.neutral) {
                // A flat reflector is neutral under every illuminant: no chroma, equal RGB.
                EXPECT_LT(lch[i][1], 1.0f) << i;
                EXPECT_NEAR(rgb[i][0], rgb[i][1], 0.02f) << i;
                EXPECT_NEAR(rgb[i][2], rgb[i][1], 0.02f) << i;
            } else {
                // Red: hue in degrees near the a axis, red leads in the display colour.
                EXPECT_GT(lch[i][1], 20.0f) << i;
                EXPECT_TRUE(lch[i][2] < 60.0f || lch[i][2] > 330.0f) << lch[i][2];
                EXPECT_GT(rgb[i][0], rgb[i][1] + 0.2f) << i;
            }
        }
        // The first angle is the lightest; the spectra follow the angles in order.
        EXPECT_GT(lch[0][0], lch[7][0]);
        EXPECT_GT(rgb[0][1], rgb[7][1]);
    }
    // A 60 % flat reflector: L = 116 x 0.6^(1/3) - 16.
    rgb.clear();
    lch.clear();
    ASSERT_TRUE(engine.GetRGBAndLCHFor1DBRDFWithLabel("Grey", 4, rgb, lch, value));
    EXPECT_NEAR(lch[0][0], 116 * std::cbrt(0.6) - 16, 0.5);
}
