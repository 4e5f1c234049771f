// Spot-ink grids from a spot library and spectral maps made from XYZ maps.
#include "qor_tile/SpotColor.h"
#include "Profiling/CollectData.h"
#include "qor_2D/Bitmap.h"
#include "support/testSupport.h"

#include <gtest/gtest.h>

#include <cstring>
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
