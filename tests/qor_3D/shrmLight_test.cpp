// Environment light: panoramas projected onto spherical harmonics, the light file written and
// read back, and where the files land.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <unistd.h>

#include "qor_2D/Bitmap.h"
#include "qor_2D/TIFFOutput.h"
#include "shrmFixture.h"

namespace fs = std::filesystem;

namespace {
constexpr double kPi = 3.14159265358979323846;

// Writes "Environments/<name>/Environment.tiff" below root: a float RGB image whose pixel (x, y)
// is value(x, y) in every channel.
void writeEnvironment(const fs::path& root, const std::string& name, int width, int height,
                      const std::function<float(int, int)>& value)
{
    fs::create_directories(root / "Environments" / name);
    Bitmap image;
    image.setData(width, height, 3, 32, nullptr, true);
    image.setColorType(Bitmap::kColorRGB);
    image.setChannelCount(3);
    for (int y = 0; y < height; ++y) {
        // Rows are addressed through getRowBytes() rather than width * 12, so any padding at the
        // end of a row is stepped over.
        float* row = reinterpret_cast<float*>(image.getData() + size_t(y) * image.getRowBytes());
        for (int x = 0; x < width; ++x)
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = value(x, y);
    }
    ASSERT_TRUE(TIFFOutput((root / "Environments" / name / "Environment.tiff").string())
                    .writeBitmapToFile(image, 1, 72, false));
}

std::string readText(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives every test a database of its own, because the tests add panoramas to it and the shared one
// has to stay unchanged for the rest of the program.
class ShrmLight : public ShrmFoldersTest {
protected:
    void SetUp() override
    {
        ShrmFoldersTest::SetUp();
        SHRMFolders::setDefault({mDatabase.str(), cacheRoot()});
        fs::copy(fs::path(shrmTestDatabase()) / "Cache", mDatabase.path() / "Cache");
    }
    fs::path lightFile(const std::string& name) const
    {
        // The projected light file is expected under the cache root, although the panorama it
        // comes from lies in the database.
        return fs::path(cacheRoot()) / "Environments" / name / "AngularMap.lsh";
    }
    TempDir mDatabase;
};

// With radiance 1 the coefficient at l = 0 is the harmonic 1 / sqrt(4 pi) integrated over the
// sphere's area 4 pi, which is sqrt(4 pi), about 3.545. The other harmonics are orthogonal to a
// constant and integrate to zero, so what is left in them is the sampling error of the map. The
// tolerances are 1 % of the first value and 0.01 for the rest.
TEST_F(ShrmLight, ConstantRadianceProjectsOntoTheConstantHarmonicAlone)
{
    struct {
        const char* name;
        int width, height;
    } cases[] = {{"square", 512, 512}, {"longlat", 1024, 512}};
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        writeEnvironment(mDatabase.path(), c.name, c.width, c.height, [](int, int) { return 1.0f; });
        SHRMManagerBase manager;
        manager.m_nLightOrder = 20;
        ASSERT_TRUE(manager.Environment2SHCoeffs(c.name));
        EXPECT_EQ(manager.m_nMaxTheta, 512); // the long-lat panorama resampled to a 512 x 512 map
        // Reading the file back makes the checks below cover what was written to disk, not just
        // what the projection left in memory.
        ASSERT_TRUE(manager.ReadLightFile(lightFile(c.name).string()));
        EXPECT_EQ(manager.m_nLightOrder, 20);
        for (int ch = 0; ch < 3; ++ch) {
            EXPECT_NEAR(manager.lightCoeff(ch, 0, 0), std::sqrt(4 * kPi), 0.01 * std::sqrt(4 * kPi));
            double worst = 0.0;
            for (int l = 1; l <= 20; ++l)
                for (int m = -l; m <= l; ++m)
                    worst = std::max(worst, std::fabs(manager.lightCoeff(ch, l, m)));
            EXPECT_LT(worst, 0.01);
        }
    }
}

TEST_F(ShrmLight, TheLightFileOfOrder100ReadsBackAsWritten)
{
    // The pattern changes along both axes, from 0.2 up to about 0.45, so that coefficients beyond
    // l = 0 carry something to compare.
    writeEnvironment(mDatabase.path(), "sky", 128, 64,
                     [](int x, int y) { return 0.2f + 0.01f * float(x % 7) + 0.003f * y; });
    SHRMManagerBase manager;
    manager.m_nLightOrder = 100;
    ASSERT_TRUE(manager.Environment2SHCoeffs("sky"));
    std::string text = readText(lightFile("sky"));
    // One line for the order and one for each (l, m) pair: 1 + 101 * 101 = 10202.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 10202);
    ASSERT_TRUE(manager.ReadLightFile(lightFile("sky").string()));
    // The file keeps six decimals, so the coefficients are not compared as doubles. Printing the
    // parsed values in the file's own format must give the same text again, which also checks the
    // order of the rows and the spacing.
    std::string again = "100\n";
    char line[128];
    for (int l = 0; l <= 100; ++l)
        for (int m = -l; m <= l; ++m) {
            std::snprintf(line, sizeof line, "%d %d  %9.6f %9.6f %9.6f\n", l, m, manager.lightCoeff(0, l, m),
                          manager.lightCoeff(1, l, m), manager.lightCoeff(2, l, m));
            again += line;
        }
    EXPECT_EQ(again, text);
}

TEST_F(ShrmLight, BrokenOrOversizedLightFilesAreRefused)
{
    // Builds a light file with the same three values in every row. The row at (brokenL, brokenM)
    // gets m + 1 in place of m; a brokenL of -1 matches no row and leaves the file intact.
    auto fileOfOrder = [](int order, int brokenL, int brokenM) {
        std::string text = std::to_string(order) + "\n";
        for (int l = 0; l <= order; ++l)
            for (int m = -l; m <= l; ++m)
                text += std::to_string(l) + " " + std::to_string(l == brokenL && m == brokenM ? m + 1 : m) +
                        "   0.500000  0.250000 -0.125000\n";
        return text;
    };
    // The order 101 file is well formed, so it can be refused for its order alone, while the test
    // above loads order 100. The huge order has to be turned down without sizing storage from it,
    // as its square does not fit an int. The cut at 60 characters falls in the second of 16 rows:
    // the order line takes 2 and the first row 35, so the text ends inside that row's second
    // value.
    struct {
        const char* what;
        std::string text;
        bool loads;
    } cases[] = {
        {"order 3", fileOfOrder(3, -1, 0), true},
        {"l = 3 carries m = 1 where m = 0 is due", fileOfOrder(3, 3, 0), false},
        {"order 101", fileOfOrder(101, -1, 0), false},
        {"order -1", "-1\n", false},
        {"huge order", "2000000000\n0 0 1 1 1\n", false},
        {"cut short", fileOfOrder(3, -1, 0).substr(0, 60), false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        fs::path path = mCache->write("case.lsh", c.text);
        SHRMManagerBase manager;
        EXPECT_EQ(manager.ReadLightFile(path.string()), c.loads) << c.what;
    }
}

TEST_F(ShrmLight, ALowerLightOrderClampsTheMapOrder)
{
    // A complete file of order 1 has 2 * 2 = 4 rows. The map order of 5 set below is higher than
    // that and has to come down to 1.
    fs::path path = mCache->write("low.lsh", "1\n0 0  1 1 1\n1 -1  0 0 0\n1 0  0 0 0\n1 1  0 0 0\n");
    SHRMManagerBase manager;
    manager.m_nPOrder = 5;
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(manager.LoadLightSH(path.string()));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("The P SH has been clamped to the Light SH order...."),
              std::string::npos);
    EXPECT_EQ(manager.m_nPOrder, 1);
    EXPECT_EQ(manager.m_nLightOrder, 1);
    EXPECT_DOUBLE_EQ(manager.lightCoeff(2, 0, 0), 1.0);
    // The light file loads the tables too.
    EXPECT_FALSE(manager.m_dmat.empty());
    // The harmonic at l = 0 is the constant 1 / sqrt(4 pi), so the argument 0.5 has no influence
    // on the expected value.
    EXPECT_NEAR(manager.plmvalreal(0, 0, 0.5), 0.28209479, 1e-8);
}

// A black map has zero total energy, so a share of energy worked out by plain division would be 0
// / 0. The analysis is expected to report 100 % lost for such a channel and the file to hold
// ordinary numbers.
TEST_F(ShrmLight, ABlackEnvironmentIsAnalysedWithoutNaN)
{
    writeEnvironment(mDatabase.path(), "black", 64, 64, [](int, int) { return 0.0f; });
    SHRMManagerBase manager;
    manager.m_nLightOrder = 4;
    ASSERT_TRUE(manager.Environment2SHCoeffs("black"));
    std::string text = readText(lightFile("black"));
    EXPECT_EQ(text.find("nan"), std::string::npos) << text;
    EXPECT_EQ(text.substr(0, 2), "4\n");
    EXPECT_EQ(manager.m_nLostLPercent[0], 100);
}

TEST_F(ShrmLight, TheAnalysisFindsTheOrderHoldingTheThresholdOfTheEnergy)
{
    SHRMManagerBase manager;
    manager.m_nLightOrder = 3;
    // Each channel takes (3 + 1) * (2 * 3 + 1) = 28 values: four rows of l with seven places for m
    // from -3 to 3. The index is channel * 28 + l * 7 + m + 3, so the + 3 below selects m = 0.
    manager.m_lightCoeffs.assign(3 * 4 * 7, 0.0);
    // Channel 0: all energy at l = 0; channel 1: 90 % at l = 0, 10 % at l = 2.
    manager.m_lightCoeffs[0 * 28 + 0 * 7 + 3] = 1.0;
    // Energy is the square of a coefficient, hence the roots: 0.9 + 0.1 gives the total of 1 set
    // for this channel.
    manager.m_lightCoeffs[1 * 28 + 0 * 7 + 3] = std::sqrt(0.9);
    manager.m_lightCoeffs[1 * 28 + 2 * 7 + 3] = std::sqrt(0.1);
    manager.m_dLightEnergy[0] = manager.m_dLightEnergy[1] = 1.0;
    manager.DoAnalysisLight();
    // Channel 0 is complete at l = 0, but 90 % is not enough for channel 1, which needs l = 2. The
    // result has to serve the more demanding channel.
    EXPECT_EQ(manager.m_nFoundLOrder, 2);
    EXPECT_EQ(manager.m_nLOrderMax, 2);
    EXPECT_EQ(manager.m_nLostLPercent[0], 0);
    // Channel 2 was given no coefficients, so it counts as entirely lost, like the black map
    // above.
    EXPECT_EQ(manager.m_nLostLPercent[2], 100);
}

TEST_F(ShrmLight, FilesLandInTheCacheRootAndAreFoundThereNextTime)
{
    writeEnvironment(mDatabase.path(), "room", 64, 32, [](int x, int) { return x < 32 ? 1.0f : 0.5f; });
    // Collects relative names in a set, since directory iteration has no fixed order. Comparing
    // two listings shows files added or removed, not changed contents.
    auto listing = [](const fs::path& root) {
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(root))
            names.insert(fs::relative(entry.path(), root).string());
        return names;
    };
    auto databaseBefore = listing(mDatabase.path());
    TempDir work;
    fs::path previous = fs::current_path();
    // The working directory is an empty folder during the run, so a file written through a
    // relative path would turn up there. The inner block ends the manager's life before the
    // directory is switched back, which covers its destructor as well.
    fs::current_path(work.path());
    {
        SHRMManagerBase manager;
        manager.m_nLightOrder = 3;
        manager.m_bPreviewLightOnly = true;
        ASSERT_TRUE(manager.Environment2SHCoeffs("room"));
        ASSERT_TRUE(manager.LoadDMatrix());
    }
    fs::current_path(previous);
    EXPECT_TRUE(fs::is_empty(work.path()));
    EXPECT_EQ(listing(mDatabase.path()), databaseBefore);
    EXPECT_TRUE(fs::exists(lightFile("room")));
    EXPECT_TRUE(fs::exists(fs::path(cacheRoot()) / "Cache" / "Environment.tiff"));
    // The fixture's database holds only the radial table, so dmat.out had to be made during the
    // run.
    EXPECT_TRUE(fs::exists(fs::path(cacheRoot()) / "Cache" / "dmat.out"));
    // A new manager has nothing in memory from the first one, so the light file must be found
    // through the folder lookup and its order 3 must come from the file.
    SHRMManagerBase next;
    EXPECT_EQ(next.m_folders.find("Environments/room/AngularMap.lsh"), lightFile("room").string());
    EXPECT_TRUE(next.LoadLightSH(next.m_folders.find("Environments/room/AngularMap.lsh")));
    EXPECT_EQ(next.m_nLightOrder, 3);
    // Without a cache root nothing is written anywhere.
    SHRMFolders::setDefault({mDatabase.str(), ""});
    SHRMManagerBase uncached;
    // The panorama is still in the database, so the missing cache root is the only thing that
    // differs from the successful run above.
    EXPECT_FALSE(uncached.Environment2SHCoeffs("room"));
    EXPECT_FALSE(uncached.ReadEnvironment("nowhere"));
}
} // namespace
