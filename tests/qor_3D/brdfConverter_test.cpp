// Material models sampled into reflection-centred BRDF tables: the values of the models, the
// inputs that make a conversion fail, the table image, and conversions that follow each other.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "qor_2D/TIFFInput.h"
#include "qor_3D/brdfConverter.h"
#include "shrmFixture.h"

namespace fs = std::filesystem;

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr int kN = BRDFConverter::kSide;

class BrdfConverter : public ShrmFoldersTest {
protected:
    void SetUp() override
    {
        ShrmFoldersTest::SetUp();
        SHRMFolders::setDefault({mDatabase.str(), cacheRoot()});
    }
    // A parameter file in the material's folder of the database.
    std::string params(const std::string& text) const
    {
        fs::create_directories(mDatabase.path() / "BRDFs" / "test");
        fs::path path = mDatabase.path() / "BRDFs" / "test" / "BRDF_params.txt";
        std::ofstream(path) << text;
        return path.string();
    }
    fs::path cached(const std::string& material) const
    {
        return fs::path(cacheRoot()) / "Cache" / (material + "_ref.RGB.tif");
    }
    TempDir mDatabase;
};

double normalDotLight(int a, int b, int k)
{
    double alpha = a * kPi / kN, beta = b * kPi / kN, gamma = 2 * kPi * k / kN;
    return std::sin(beta / 2) * std::sin(alpha) * std::cos(gamma) + std::cos(beta / 2) * std::cos(alpha);
}

TEST_F(BrdfConverter, ModelsHoldTheirDefiningValues)
{
    BRDFConverter converter(SHRMFolders::defaults());
    ASSERT_EQ(converter.ExtractBRDF(params("1.0 kaykajiya 1"), "kk"), 100);
    for (int a = 0; a < kN; a += 3)
        for (int b = 0; b < kN; b += 2)
            for (int k : {0, 37, 99}) {
                if (a == b)
                    ASSERT_DOUBLE_EQ(converter.cell(1, a, b, k), 1.0) << a;
                if (std::abs(a - b) >= 50)
                    ASSERT_NEAR(converter.cell(2, a, b, k), 0.0, 1e-15) << a << " " << b; // cos 90 degrees
            }
    ASSERT_EQ(converter.ExtractBRDF(params("1.0 sigma 0.3"), "sigma"), 100);
    size_t lit = 0;
    for (int a = 0; a < kN; a += 3)
        for (int b = 0; b < kN; b += 3)
            for (int k = 0; k < kN; k += 3) {
                if (normalDotLight(a, b, k) < -1e-12)
                    ASSERT_EQ(converter.cell(0, a, b, k), 0.0) << a << " " << b << " " << k;
                else if (converter.cell(0, a, b, k) > 0)
                    ++lit;
            }
    EXPECT_GT(lit, 0u);
    // The peak lies where light and view meet the reflection vector: a = b = 0.
    EXPECT_NEAR(converter.cell(0, 0, 0, 0), 1 / (4 * kPi * 0.09), 1e-9);
    // A lobe file of no lobes gives an all-zero table; its path is found in the database.
    std::ofstream(mDatabase.path() / "BRDFs" / "test" / "none.lafortune") << "0\n";
    ASSERT_EQ(converter.ExtractBRDF(params("1.0 lafortune BRDFs/test/none.lafortune"), "none"), 100);
    EXPECT_EQ(std::count(converter.brdf.begin(), converter.brdf.end(), 0.0), ptrdiff_t(converter.brdf.size()));
    EXPECT_EQ(std::count(converter.valbrdf.begin(), converter.valbrdf.end(), 1), ptrdiff_t(converter.valbrdf.size()));
    // One lobe along the view: Cz = 1, exponent 1, so the value is (l_z v_z)(N.L) above the surface.
    std::ofstream(mDatabase.path() / "BRDFs" / "test" / "one.lafortune") << "1\nlobe 0 0 0 1 1 1 1 1 1\n";
    ASSERT_EQ(converter.ExtractLafortuneBRDF("one", (mDatabase.path() / "BRDFs" / "test" / "one.lafortune").string()),
              100);
    EXPECT_NEAR(converter.cell(0, 0, 0, 0), 1.0, 1e-12);
    EXPECT_TRUE(fs::exists(cached("one")));
}

TEST_F(BrdfConverter, BrokenInputsFailTheConversion)
{
    fs::path folder = mDatabase.path() / "BRDFs" / "test";
    fs::create_directories(folder);
    std::ofstream(folder / "badword.lafortune") << "1\nlobf 0 0 0 1 1 1 1 1 1\n";
    std::ofstream(folder / "short.lafortune") << "2\nlobe 0 0 0 1 1 1 1 1 1\nlobe 0 0\n";
    std::ofstream(folder / "negative.lafortune") << "-1\n";
    // McCool textures: a complete set and one whose q texture is a byte short.
    for (const char* set : {"good", "short"}) {
        fs::create_directories(mDatabase.path() / "brdffiles" / "mccool" / set);
        for (const char* name : {"p.ppm", "q.ppm", "h.ppm"}) {
            size_t bytes = 256 * 256 * 3 - (std::string(set) == "short" && std::string(name) == "q.ppm" ? 1 : 0);
            std::ofstream(mDatabase.path() / "brdffiles" / "mccool" / set / name) << std::string(bytes, '\x40');
        }
    }
    // CUReT coefficients: 61 samples of 3 x 55, and a file one number short.
    fs::create_directories(mDatabase.path() / "Internal");
    struct {
        const char* what;
        std::string text;
        int depth;
    } cases[] = {
        {"unknown model", "1.0 phong 3", 0},
        {"no model", "1.0", 0},
        {"empty", "", 0},
        {"sigma without its width", "1.0 sigma", 0},
        {"sigma of width 0", "1.0 sigma 0", 0},
        {"lobe word other than lobe", "1 lafortune BRDFs/test/badword.lafortune", 0},
        {"lobe file ending early", "1 lafortune BRDFs/test/short.lafortune", 0},
        {"negative lobe count", "1 lafortune BRDFs/test/negative.lafortune", 0},
        {"missing lobe file", "1 lafortune BRDFs/test/missing.lafortune", 0},
        {"mccool", "1 mccool good 1 1 1 0.5", 100},
        {"mccool with a short texture", "1 mccool short 1 1 1 0.5", 0},
        {"mccool without textures", "1 mccool absent 1 1 1 0.5", 0},
        {"mccool cut short", "1 mccool good 1 1", 0},
        {"curet sample 0", "1 curet 0", 0},
        {"curet sample 62", "1 curet 62", 0},
        {"curet without coefficients", "1 curet 5", 0},
    };
    for (const auto& c : cases) {
        BRDFConverter converter(SHRMFolders::defaults());
        EXPECT_EQ(converter.ExtractBRDF(params(c.text), "case"), c.depth) << c.what;
    }
    std::string coefficients;
    for (int i = 0; i < 61 * 3 * 55 - 1; ++i)
        coefficients += "0.5 ";
    std::ofstream(mDatabase.path() / "Internal" / "zercoeffs") << coefficients;
    BRDFConverter converter(SHRMFolders::defaults());
    EXPECT_EQ(converter.ExtractBRDF(params("1 curet 5"), "case"), 0) << "one coefficient short";
}

TEST_F(BrdfConverter, TheCuretExpansionSumsTheChosenSamplesCoefficients)
{
    fs::create_directories(mDatabase.path() / "Internal");
    // Sample 2, red: only the constant term (0, 0, 0); every other coefficient is 0.
    std::string coefficients;
    for (int s = 1; s <= 61; ++s)
        for (int c = 0; c < 3; ++c)
            for (int t = 0; t < 55; ++t)
                coefficients += (s == 2 && c == 0 && t == 0) ? "1 " : (s == 1 ? "9 " : "0 ");
    std::ofstream(mDatabase.path() / "Internal" / "zercoeffs") << coefficients;
    BRDFConverter converter(SHRMFolders::defaults());
    ASSERT_EQ(converter.ExtractBRDF(params("1 curet 2"), "curet"), 100);
    // Z(0,0) is the constant 1 / (2 pi) (the squared weight of order 0): the cell is cos(theta_L)
    // / (2 pi) above the surface.
    EXPECT_NEAR(converter.cell(0, 0, 0, 0), 1 / (2 * kPi), 1e-6);
    EXPECT_EQ(converter.cell(1, 0, 0, 0), 0.0);
    EXPECT_EQ(converter.cell(0, 99, 0, 0), 0.0); // light below the surface
    EXPECT_DOUBLE_EQ(BRDFConverter::comb(8, 3), 56.0);
    // The per-cell products agree with the isotropic Zernike product of the helpers.
    EXPECT_NEAR(converter.Zrealiso(2, 4, 2, 30.5, 70.25, 12.5),
                converter.Zreal(2, 2, 30.5, 0) * converter.Zreal(4, 2, 70.25, 12.5) +
                    converter.Zreal(2, -2, 30.5, 0) * converter.Zreal(4, -2, 70.25, 12.5),
                1e-15);
    EXPECT_EQ(converter.Rlmvalreal(3, 2, 10), 0.0); // n - m odd
}

TEST_F(BrdfConverter, TheTableImageLoadsAsAReflectionTableAndConversionsDoNotMix)
{
    BRDFConverter alone(SHRMFolders::defaults());
    ASSERT_EQ(alone.ExtractBRDF(params("1 kaykajiya 3"), "kk3"), 100);
    BRDFConverter both(SHRMFolders::defaults());
    ASSERT_EQ(both.ExtractBRDF(params("1 sigma 0.2"), "first"), 100);
    ASSERT_EQ(both.ExtractBRDF(params("1 kaykajiya 3"), "second"), 100);
    EXPECT_EQ(both.brdf, alone.brdf);
    std::ofstream(mDatabase.path() / "BRDFs" / "test" / "two.lafortune")
        << "2 lobe -1 -1 -1 1 1 1 4 4 4 lobe 1 1 1 1 1 1 2 2 2";
    BRDFConverter lobes(SHRMFolders::defaults());
    ASSERT_EQ(lobes.ExtractLafortuneBRDF("two", "BRDFs/test/two.lafortune"), 100);
    both.ExtractBRDF(params("1 lafortune BRDFs/test/none.lafortune"), "x"); // fails: no such file
    ASSERT_EQ(both.ExtractLafortuneBRDF("two", "BRDFs/test/two.lafortune"), 100);
    EXPECT_EQ(both.brdf, lobes.brdf);

    // The cached table lies in the cache root, where the next run finds it.
    EXPECT_EQ(SHRMFolders::defaults().find("Cache/kk3_ref.RGB.tif"), cached("kk3").string());
    EXPECT_FALSE(fs::exists(mDatabase.path() / "Cache"));
    TIFFInput header(cached("kk3").string());
    ASSERT_TRUE(header.open());
    header.readHeader();
    EXPECT_EQ(header.width, 100u);
    EXPECT_EQ(header.height, 10000u);
    EXPECT_EQ(header.samplesPerPixel, 3);
    EXPECT_EQ(header.bitsPerSample, 32);
    header.close();
    SHRMManagerBase manager;
    manager.m_nFileDepth = 100;
    ASSERT_TRUE(manager.Load3DBRDFReflection(cached("kk3").string()));
    EXPECT_EQ(manager.m_nBRDFDepth, 100);
    EXPECT_EQ(manager.m_nBRDFRows, 100);
    EXPECT_EQ(manager.m_nBRDFCols, 100);
    for (int a : {0, 17, 60})
        for (int b : {0, 33, 99})
            EXPECT_NEAR(manager.brdfCell(1, a, b, 42), alone.cell(1, a, b, 42), 1e-7) << a << " " << b;
}
} // namespace
