// BRDF tables and their spherical-harmonic coefficients: the Phong table, normal-centred table
// files with their depth files, the lobe coefficients and the energy analysis.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "qor_2D/Bitmap.h"
#include "qor_2D/TIFFOutput.h"
#include "shrmFixture.h"

namespace fs = std::filesystem;

namespace {
constexpr double kPi = 3.14159265358979323846;

// An 8-bit RGB table image whose pixel (x, y) is value(x, y) in every channel.
void writeTable(const fs::path& path, int width, int height, const std::function<uint8_t(int, int)>& value)
{
    Bitmap image;
    image.setData(width, height, 3, 8, nullptr, true);
    image.setColorType(Bitmap::kColorRGB);
    image.setChannelCount(3);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = image.getData() + size_t(y) * image.getRowBytes();
        for (int x = 0; x < width; ++x)
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = value(x, y);
    }
    ASSERT_TRUE(TIFFOutput(path.string()).writeBitmapToFile(image, 1, 72, false));
}

class ShrmBrdf : public ShrmFoldersTest {};

TEST_F(ShrmBrdf, ThePhongTableFillsEachSliceWithItsLobeValue)
{
    SHRMManagerBase manager;
    manager.CreatePhongBRDF(32);
    EXPECT_EQ(manager.m_nBRDFDepth, 100);
    EXPECT_EQ(manager.m_nBRDFRows, 32);
    EXPECT_EQ(manager.m_nBRDFCols, 32);
    EXPECT_EQ(manager.m_brdf.size(), size_t(3) * 100 * 32 * 32);
    EXPECT_NEAR(manager.brdfCell(2, 0, 31, 31), 5.2521131, 1e-7);
    EXPECT_NEAR(manager.brdfCell(0, 50, 3, 4), std::pow(std::cos(kPi / 4), 32) * 33 / (2 * kPi), 1e-12);
    // Written and read back as a reflection table of depth 100.
    fs::path file = mCache->path() / "Phong_32_ref.RGB.tif";
    ASSERT_TRUE(manager.WriteBRDF(file.string()));
    SHRMManagerBase reader;
    reader.m_nFileDepth = 100;
    ASSERT_TRUE(reader.Load3DBRDFReflection(file.string()));
    EXPECT_EQ(reader.m_brdf.size(), manager.m_brdf.size());
    EXPECT_NEAR(reader.brdfCell(1, 0, 5, 6), 5.2521131, 1e-6);
}

TEST_F(ShrmBrdf, ANormalTableIsMirroredAndRecentred)
{
    fs::path file = mCache->path() / "velvet.RGB.tif";
    writeTable(file, 100, 800, [](int, int) { return uint8_t(255); });
    std::ofstream(mCache->path() / "velvet.RGB.depth.txt") << 8;
    SHRMManagerBase manager;
    manager.m_nFileDepth = SHRMManagerBase::readDepth(file.string());
    ASSERT_EQ(manager.m_nFileDepth, 8);
    // Mirrored: the file fills slices 0 to 7 and rows 0 to 99, both halves of the azimuth.
    ASSERT_TRUE(manager.readBRDFImage(file.string(), true));
    EXPECT_EQ(manager.m_nBRDFDepth, 16);
    EXPECT_EQ(manager.m_nBRDFRows, 200);
    EXPECT_EQ(manager.m_nBRDFCols, 200);
    size_t lit = 0, litOutside = 0;
    for (int c = 0; c < 3; ++c)
        for (int d = 0; d < 16; ++d)
            for (int r = 0; r < 200; ++r)
                for (int k = 0; k < 200; ++k)
                    if (manager.brdfCell(c, d, r, k) != 0.0)
                        (d < 8 && r < 100 ? lit : litOutside)++;
    EXPECT_EQ(lit, size_t(3) * 8 * 100 * 200);
    EXPECT_EQ(litOutside, 0u);
    // Recentred about the reflection vector.
    ASSERT_TRUE(manager.Load3DBRDFNormal(file.string()));
    EXPECT_EQ(manager.m_nBRDFDepth, 16);
    EXPECT_EQ(manager.m_nBRDFRows, 200);
    EXPECT_EQ(manager.m_nBRDFCols, 200);
    ASSERT_EQ(manager.m_brdf.size(), size_t(3) * 16 * 200 * 200);
    for (double value : manager.m_brdf)
        ASSERT_TRUE(value == 0.0 || value == 1.0) << value;
    // Every cell of the recentred table took a cell of the loaded quarter or one of its zeros;
    // the azimuth is mirrored.
    for (int d = 0; d < 16; ++d)
        for (int r = 0; r < 200; r += 7)
            for (int k = 0; k < 100; k += 3)
                ASSERT_EQ(manager.brdfCell(0, d, r, k), manager.brdfCell(0, d, r, 199 - k));
    EXPECT_EQ(manager.brdfCell(0, 0, 0, 0), 1.0);
}

TEST_F(ShrmBrdf, BadDepthsAndOversizedTablesAreRefused)
{
    struct {
        const char* what;
        int width, height;
        const char* depthFile; // nullptr: none
        bool normal, loads;
    } cases[] = {
        {"no depth file: 8 slices", 10, 80, nullptr, false, true},
        {"depth 0", 10, 80, "0", false, false},
        {"negative depth", 10, 80, "-4", false, false},
        {"no number", 10, 80, "deep", false, false},
        {"depth not dividing the height", 10, 80, "7", false, false},
        {"depth above the height", 10, 80, "81", true, false},
        {"side of 1024", 512, 8, "8", true, true},
        {"side above 1024", 513, 8, "8", true, false},
        {"rows above 1024", 4, 1025, "1", false, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        fs::path file = mCache->path() / ("table" + std::to_string(n) + ".RGB.tif");
        writeTable(file, c.width, c.height, [](int x, int y) { return uint8_t((x + y) % 256); });
        if (c.depthFile)
            std::ofstream(mCache->path() / ("table" + std::to_string(n) + ".RGB.depth.txt")) << c.depthFile;
        ++n;
        SHRMManagerBase manager;
        manager.m_nFileDepth = SHRMManagerBase::readDepth(file.string());
        bool loaded = c.normal ? manager.Load3DBRDFNormal(file.string()) : manager.Load3DBRDFReflection(file.string());
        EXPECT_EQ(loaded, c.loads) << c.what;
    }
    SHRMManagerBase manager;
    manager.m_nFileDepth = 8;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(manager.Load3DBRDFReflection((mCache->path() / "missing.tif").string()));
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.substr(said.size() - 23), "cannot read input file\n") << said;
    EXPECT_FALSE(manager.LoadASTMBRDF("anything.astm.txt"));
    EXPECT_EQ(SHRMManagerBase::readDepth("noDot"), 8);
}

TEST_F(ShrmBrdf, LobeCoefficientsMatchTheirIntegrals)
{
    SHRMManagerBase manager;
    manager.m_nLightOrder = 10;
    manager.m_nPOrder = 0;
    manager.InitTables(false);
    manager.m_bRadialLobe = manager.m_bPhong = true;
    manager.m_nPhongExponent = 0;
    manager.AllocBRDFCoeffs();
    manager.FindBRDFCoeffs(0);
    // The hemisphere sum stops one step before 90 degrees.
    EXPECT_LT(manager.brdfCoeff(0, 0, 0, 0), 0.28209479);
    EXPECT_GT(manager.brdfCoeff(0, 0, 0, 0), 0.27);
    // A profile bitmap is read on its own scale: an 8-bit profile of 255 is a float profile of 1,
    // and a profile of half the value gives half the coefficients.
    auto profileOf = [](uint32_t bits, double value) {
        Bitmap profile;
        profile.setData(16, 1, 3, bits, nullptr, true);
        for (int i = 0; i < 16 * 3; ++i) {
            if (bits == 32)
                reinterpret_cast<float*>(profile.getData())[i] = float(value);
            else
                profile.getData()[i] = uint8_t(value);
        }
        return profile;
    };
    manager.m_bPhong = false;
    manager.m_nPhongExponent = 8;
    Bitmap full = profileOf(32, 1.0), bytes = profileOf(8, 255), half = profileOf(32, 0.5);
    manager.Set1BRDF(&full);
    manager.FindBRDFCoeffs(0);
    manager.Set1BRDF(&bytes);
    manager.FindBRDFCoeffs(1);
    manager.Set1BRDF(&half);
    manager.FindBRDFCoeffs(2);
    EXPECT_GT(manager.brdfCoeff(0, 0, 0, 0), 0.0);
    for (int l = 0; l <= 10; ++l) {
        EXPECT_NEAR(manager.brdfCoeff(1, l, 0, 0), manager.brdfCoeff(0, l, 0, 0), 1e-6) << l;
        EXPECT_NEAR(manager.brdfCoeff(2, l, 0, 0) * 2, manager.brdfCoeff(0, l, 0, 0), 1e-9) << l;
    }
}

TEST_F(ShrmBrdf, ATableProjectsOntoCoefficientsAndTheAnalysisStaysFinite)
{
    SHRMManagerBase manager;
    manager.m_nLightOrder = 4;
    manager.m_nPOrder = 2;
    manager.InitTables(false);
    // A constant table: only the constant view and light harmonics are left.
    manager.m_nBRDFDepth = manager.m_nBRDFRows = manager.m_nBRDFCols = 20;
    manager.m_brdf.assign(size_t(3) * 20 * 20 * 20, 0.0);
    for (int i = 0; i < 20 * 20 * 20; ++i)
        manager.m_brdf[size_t(i)] = 1.0; // channel 0 only; channels 1 and 2 are black
    manager.AllocBRDFCoeffs();
    for (int c = 0; c < 3; ++c)
        manager.FindBRDFCoeffs(c);
    manager.CalcBRDFEnergy();
    EXPECT_NEAR(manager.m_dBRDFEnergy[0], 8 * kPi, 0.05 * 8 * kPi); // the sphere's solid angle times 2
    EXPECT_EQ(manager.m_dBRDFEnergy[1], 0.0);
    double constant = manager.brdfCoeff(0, 0, 0, 0);
    EXPECT_GT(std::fabs(constant), 1.0);
    for (int l = 1; l <= 4; ++l)
        EXPECT_LT(std::fabs(manager.brdfCoeff(0, l, 0, 0)), 0.05 * std::fabs(constant)) << l;
    manager.DoAnalysisBRDF();
    EXPECT_EQ(manager.m_nLostPPercent[1], 100);
    EXPECT_EQ(manager.m_nLostLPercent[2], 100);
    // A channel without energy is analysed against 1e-5: a coefficient of 0.01 holds all of it.
    manager.m_dBRDFEnergy[0] = 0.0;
    std::fill(manager.m_brdfCoeffs.begin(), manager.m_brdfCoeffs.end(), 0.0);
    manager.m_brdfCoeffs[(size_t(0) * 5 + 1) * 9 + 1 * 3 + 0] = 0.01; // l = 1, p = 1, q = 0
    manager.DoAnalysisBRDF();
    EXPECT_EQ(manager.m_nFoundPOrder, 1);
    EXPECT_EQ(manager.m_nPOrderMax, 1);
    EXPECT_EQ(manager.m_nFoundLOrder, 1);
    EXPECT_LT(manager.m_nLostPPercent[0], 0); // 1e-4 against 1e-5
}
} // namespace
