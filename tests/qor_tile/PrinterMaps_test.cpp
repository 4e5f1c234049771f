// Printer maps from profiles: sizes and kinds per colour space, values against Little CMS,
// the spectral map of the shipped spectral profile, the simulation route, the white
// spectrum of Lab profiles, and measurement files left by an earlier profile.
#include "SpotFixtures.h"

#include "qor_tile/SpotColor.h"
#include "qor_2D/Bitmap.h"
#include "support/rgbProfiles.h"
#include "support/testSupport.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kGhostscript = "/usr/share/color/icc/ghostscript/";

fs::path kxsPath()
{
    return lumivane_test::binDir().parent_path() / "resources" / "Support" / "Profiles" / "Default" / "KXS.icc";
}

const uint16_t* xyzAt(const Bitmap& map, int32_t x, int32_t y)
{
    return reinterpret_cast<const uint16_t*>(map.data + size_t(y) * map.rowBytes) + 4 * x;
}

const float* spectrumAt(const Bitmap& map, int32_t x, int32_t y)
{
    return reinterpret_cast<const float*>(map.data + size_t(y) * map.rowBytes) + 32 * x;
}

// A small RGB printer profile: sRGB primaries and a 1.8 gamma.
std::string writeRGBProfile(const lumivane_test::TempDir& dir)
{
    const cmsCIExyY white = {0.3457, 0.3585, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsHPROFILE profile = lumivane_test::gammaRGBProfile(white, primaries, 1.8);
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    const std::string path = (dir.path() / "printer-rgb.icc").string();
    EXPECT_TRUE(cmsSaveProfileToFile(profile, path.c_str()));
    cmsCloseProfile(profile);
    return path;
}

// A 6-colour printer profile with a lut16 A2B0 of `grid` points: each ink darkens L and
// pulls a and b its own way.
int sixColourSampler(const cmsUInt16Number in[], cmsUInt16Number out[], void*)
{
    // The fourth ink is the black.
    static const double pulls[6][3] = {{25, -30, -30}, {25, 40, -5}, {25, -5, 60},
                                       {80, 0, 0},     {25, 50, 40}, {25, -40, 20}};
    return lumivane_test::sixInkLab(in, out, pulls);
}

std::string writeSixColourProfile(const lumivane_test::TempDir& dir, int32_t grid = 5)
{
    return spot_fixtures::writeSixInkProfile(dir.path(), grid, sixColourSampler, cmsSigAToB0Tag);
}

// Debian's ghostscript Lab profile with a white-spectrum tag added: start, end, interval,
// count, then the values (the count may claim more than the tag holds).
std::string writeLabProfileWithSpectrum(const lumivane_test::TempDir& dir, const std::string& name, int32_t start,
                                        uint32_t claimedCount, const std::vector<double>& values)
{
    cmsHPROFILE profile = cmsOpenProfileFromFile((kGhostscript + "lab.icc").c_str(), "r");
    EXPECT_NE(profile, nullptr);
    std::vector<uint8_t> tag(24 + 4 * values.size());
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            tag[at + i] = uint8_t(v >> (24 - 8 * i));
    };
    put32(0, 0x77747370);
    put32(8, uint32_t(start));
    put32(12, 700);
    put32(16, 10);
    put32(20, claimedCount);
    for (size_t i = 0; i < values.size(); ++i)
        put32(24 + 4 * i, uint32_t(int32_t(std::lround(values[i] * 65536))));
    cmsWriteRawTag(profile, cmsTagSignature(0x77747370), tag.data(), cmsUInt32Number(tag.size()));
    const std::string path = (dir.path() / name).string();
    EXPECT_TRUE(cmsSaveProfileToFile(profile, path.c_str()));
    cmsCloseProfile(profile);
    return path;
}

struct MapResult {
    Bitmap* map = nullptr;
    int32_t channels = -1, grid = -1, error = -1;
    ~MapResult() { delete map; }
};

void makeMap(MapResult& r, const std::string& path, int32_t intent, const char* simulation, bool spectral)
{
    SpotColor engine;
    r.map = engine.GetDataFromPrinterProfile(path.c_str(), intent, simulation, spectral, r.channels, r.grid, r.error);
}

class PrinterMaps : public ::testing::Test {
protected:
    void TearDown() override { SpotColor::maxSizePerLUTDimension = 16384; }
    lumivane_test::TempDir mDir;
};

TEST_F(PrinterMaps, SizesAndKindsPerColourSpace)
{
    struct Case {
        std::string path;
        int32_t maxSide;
        int32_t width, height, channels, grid;
    };
    const std::vector<Case> cases = {
        {kGhostscript + "default_cmyk.icc", 16384, 256, 256, 0, 0},
        {writeRGBProfile(mDir), 16384, 4096, 64, 0, 0},
        {writeRGBProfile(mDir), 2048, 1024, 32, 0, 0},
        {kGhostscript + "lab.icc", 16384, 1024, 32, 0, 0},
        {kGhostscript + "default_gray.icc", 16384, 1024, 1, 0, 0},
        {writeSixColourProfile(mDir), 16384, 125, 125, 6, 5},
        // Six colours on a table of 10 points: the map on 7 (0.94 MB instead of 8).
        {writeSixColourProfile(mDir, 10), 16384, 343, 343, 6, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + std::to_string(c.maxSide));
        SpotColor::maxSizePerLUTDimension = c.maxSide;
        MapResult r;
        makeMap(r, c.path, 1, nullptr, false);
        ASSERT_NE(r.map, nullptr) << r.error;
        EXPECT_EQ(r.error, 0);
        EXPECT_EQ(r.map->width, c.width);
        EXPECT_EQ(r.map->height, c.height);
        EXPECT_EQ(r.map->colorType, 3u);
        EXPECT_EQ(r.map->samplesPerPixel, 4);
        EXPECT_EQ(r.map->bitsPerSample, 16u);
        EXPECT_EQ(r.channels, c.channels);
        EXPECT_EQ(r.grid, c.grid);
        // The first grid point is the paper (or black for RGB and Lab at L 0); every
        // pixel has its padding sample at 65535.
        EXPECT_EQ(xyzAt(*r.map, r.map->width - 1, r.map->height - 1)[3], 65535);
    }
}

TEST_F(PrinterMaps, CMYKGridAgreesWithLittleCMS)
{
    const std::string path = kGhostscript + "default_cmyk.icc";
    MapResult r;
    makeMap(r, path, INTENT_RELATIVE_COLORIMETRIC, nullptr, false);
    ASSERT_NE(r.map, nullptr);

    cmsHPROFILE cmyk = cmsOpenProfileFromFile(path.c_str(), "r");
    cmsHPROFILE xyz = cmsCreateXYZProfile();
    cmsHTRANSFORM transform =
        cmsCreateTransform(cmyk, TYPE_CMYK_DBL, xyz, TYPE_XYZ_DBL, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    ASSERT_NE(transform, nullptr);
    const int points[][4] = {{0, 0, 0, 0},  {15, 0, 0, 0}, {0, 15, 0, 0},    {0, 0, 15, 0},
                             {0, 0, 0, 15}, {5, 10, 3, 2}, {15, 15, 15, 15}, {8, 0, 12, 0}};
    for (const auto& p : points) {
        SCOPED_TRACE(testing::Message() << p[0] << " " << p[1] << " " << p[2] << " " << p[3]);
        const double device[4] = {p[0] * 100.0 / 15, p[1] * 100.0 / 15, p[2] * 100.0 / 15, p[3] * 100.0 / 15};
        cmsCIEXYZ expected;
        cmsDoTransform(transform, device, &expected, 1);
        const uint16_t* got = xyzAt(*r.map, p[2] * 16 + p[3], p[0] * 16 + p[1]);
        // Map values are XYZ (0..100) x 0.005 x 65535. The engine reads the colour layer's
        // 16-bit Lab with L = v x 100 / 65535, which puts light colours about 1% low.
        const double scale = 1.0 / (0.005 * 65535.0);
        EXPECT_NEAR(got[0] * scale, expected.X * 100, 0.5 + 0.015 * expected.X * 100);
        EXPECT_NEAR(got[1] * scale, expected.Y * 100, 0.5 + 0.015 * expected.Y * 100);
        EXPECT_NEAR(got[2] * scale, expected.Z * 100, 0.5 + 0.015 * expected.Z * 100);
    }
    cmsDeleteTransform(transform);
    cmsCloseProfile(xyz);
    cmsCloseProfile(cmyk);
}

TEST_F(PrinterMaps, ShippedSpectralProfileAndTheSimulationRoute)
{
    ASSERT_TRUE(fs::exists(kxsPath()));
    const fs::path copy = mDir.path() / "KXS.icc";
    fs::copy_file(kxsPath(), copy);
    {
        MapResult r;
        makeMap(r, copy.string(), 1, nullptr, true);
        ASSERT_NE(r.map, nullptr) << r.error;
        EXPECT_EQ(r.map->width, 256);
        EXPECT_EQ(r.map->height, 256);
        EXPECT_EQ(r.map->colorType, 8u);
        EXPECT_EQ(r.map->samplesPerPixel, 32);
        EXPECT_TRUE(r.map->isFloat);
        // Paper reflects most light, the four solids much less (percent / 200).
        const float* paper = spectrumAt(*r.map, 0, 0);
        const float* black = spectrumAt(*r.map, 255, 255);
        EXPECT_GT(paper[15], 0.3f);
        EXPECT_LE(paper[15], 0.55f); // relative to the paper, so about 100 percent
        EXPECT_LT(black[15], 0.05f);
        EXPECT_TRUE(fs::exists(mDir.path() / "KXS.CIE"));
    }
    {
        MapResult r;
        makeMap(r, copy.string(), 1, (kGhostscript + "default_cmyk.icc").c_str(), true);
        ASSERT_NE(r.map, nullptr) << r.error;
        EXPECT_EQ(r.map->colorType, 3u);
        EXPECT_EQ(r.map->width, 256);
    }
}

TEST_F(PrinterMaps, StaleMeasurementFilesAreNotTaken)
{
    // KXS leaves its spectral target beside itself; a profile without one, copied to the
    // same name afterwards, must not be read as spectral.
    const fs::path profile = mDir.path() / "press.icc";
    fs::copy_file(kxsPath(), profile);
    {
        MapResult r;
        makeMap(r, profile.string(), 1, nullptr, true);
        ASSERT_NE(r.map, nullptr);
        ASSERT_EQ(r.map->colorType, 8u);
    }
    ASSERT_TRUE(fs::exists(mDir.path() / "press.CIE"));
    fs::copy_file(kGhostscript + "default_cmyk.icc", profile, fs::copy_options::overwrite_existing);
    MapResult r;
    makeMap(r, profile.string(), 1, nullptr, true);
    ASSERT_NE(r.map, nullptr);
    EXPECT_EQ(r.map->colorType, 3u);
    EXPECT_FALSE(fs::exists(mDir.path() / "press.CIE"));

    // A name without an extension keeps its files beside it, not in the working folder.
    const fs::path bare = mDir.path() / "bare";
    fs::copy_file(kxsPath(), bare);
    const fs::path before = fs::current_path();
    fs::create_directory(mDir.path() / "work");
    fs::current_path(mDir.path() / "work");
    MapResult b;
    makeMap(b, bare.string(), 1, nullptr, true);
    fs::current_path(before);
    ASSERT_NE(b.map, nullptr);
    EXPECT_TRUE(fs::exists(mDir.path() / "bare.CIE"));
    EXPECT_TRUE(fs::is_empty(mDir.path() / "work"));
}

TEST_F(PrinterMaps, LabProfileWithAWhiteSpectrum)
{
    std::vector<double> values(31);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = 80 + 0.5 * double(i);
    struct Case {
        std::string name;
        int32_t start;
        uint32_t claimed;
    };
    for (const Case& c : {Case{"lab-wtsp.icc", 400, 31}, Case{"lab-overclaim.icc", 400, 100000}}) {
        SCOPED_TRACE(c.name);
        const std::string path = writeLabProfileWithSpectrum(mDir, c.name, c.start, c.claimed, values);
        float white[32], second[32];
        ASSERT_EQ(SpotColor::readSpectrum(path.c_str(), white, second), 0);
        EXPECT_NEAR(white[0], 80.0f, 1e-3);
        EXPECT_NEAR(white[30], 95.0f, 1e-3);
        EXPECT_NEAR(white[31], 95.0f, 1e-3); // the last value repeated
        EXPECT_EQ(second[10], 0.0f);

        MapResult spectral;
        makeMap(spectral, path, 1, nullptr, true);
        ASSERT_NE(spectral.map, nullptr);
        EXPECT_EQ(spectral.map->width, 2);
        EXPECT_EQ(spectral.map->height, 1);
        EXPECT_EQ(spectral.map->colorType, 8u);
        EXPECT_NEAR(spectrumAt(*spectral.map, 0, 0)[10], 85.0f / 200, 1e-4);
        EXPECT_EQ(spectrumAt(*spectral.map, 1, 0)[10], 0.0f);

        MapResult xyz;
        makeMap(xyz, path, 1, nullptr, false);
        ASSERT_NE(xyz.map, nullptr);
        EXPECT_EQ(xyz.map->colorType, 3u);
        EXPECT_EQ(xyz.map->width, 2);
        EXPECT_GT(xyzAt(*xyz.map, 0, 0)[1], 0.005 * 65535 * 80);
        EXPECT_EQ(xyzAt(*xyz.map, 1, 0)[1], 0);
    }
    // A start of 0: the white comes from 'wtpt'.
    const std::string empty = writeLabProfileWithSpectrum(mDir, "lab-empty.icc", 0, 0, {});
    float white[32], second[32];
    testing::internal::CaptureStdout();
    ASSERT_EQ(SpotColor::readSpectrum(empty.c_str(), white, second), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("empty spectrum WTPT="), std::string::npos);
    EXPECT_GT(white[15], 50.0f);
}

TEST_F(PrinterMaps, UnreadableProfilesReportAnError)
{
    const std::string garbage = mDir.write("garbage.icc", std::string(200, 'g')).string();
    for (const std::string& path : {garbage, (mDir.path() / "missing.icc").string()}) {
        MapResult r;
        makeMap(r, path, 1, nullptr, false);
        EXPECT_EQ(r.map, nullptr);
        EXPECT_NE(r.error, 0);
    }
}

} // namespace
