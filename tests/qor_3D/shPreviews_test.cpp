// Reflection previews: the strip sizes, Phong strips built on the way or from SHRMs already
// there, the exposure and gamma of "crossparams.txt", and the 1-D profile preview.
#include "qor_3D/SH_Utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

#include "qor_2D/Bitmap.h"
#include "qor_2D/TIFFInput.h"
#include "qor_3D/SHRMManagerBase.h"
#include "shrmFixture.h"
#include "support/glTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Passes ownership of the bitmap to the caller. The tests assert the pointer before they touch a
// pixel, so a file that gives no bitmap fails there instead of crashing.
std::unique_ptr<Bitmap> readImage(const fs::path& path)
{
    TIFFInput input(path.string());
    return std::unique_ptr<Bitmap>(input.newBitmapRaw(0));
}

// Steps down by the row bytes, not by width times pixel size, so padded rows are addressed
// correctly. The pointer aims into the bitmap and dies with it; x and y are not checked.
const uint8_t* pixel(const Bitmap& b, int x, int y)
{
    return b.getData() + size_t(y) * size_t(b.getRowBytes()) + size_t(x) * size_t(b.getBytesPerPixel());
}

class Previews : public ShrmOwnDatabaseGLTest<16> {
protected:
    void TearDown() override
    {
        // The hook is static and would outlive the test that set it, so it is cleared here even
        // when an assertion ended that test early.
        SHRMManagerBase::m_pProgressTex = nullptr;
        ShrmFoldersTest::TearDown();
    }
    void lightFile(const std::string& environment)
    {
        // The constant term is 2, 3 and 4 for channels 0 to 2, which gives the light a colour; 0.8
        // at l = 1, m = 0 gives it a direction.
        writeLightFile((db() / "Environments" / environment / "AngularMap.lsh").string(), 4,
                       [](int c, int l, int m) { return l == 0 ? 2.0 + c : (l == 1 && m == 0 ? 0.8 : 0.0); });
    }
    // A ready long-lat SHRM of order 0 holding `value` everywhere.
    void readyMap(const std::string& name, double value)
    {
        fs::create_directories(cache() / "SHRMs" / name);
        // One coefficient for each of three channels at 100 x 100 samples, the grid a long-lat map
        // has.
        std::vector<double> values(100 * 100 * 3, value);
        ASSERT_TRUE(
            SHRMManagerBase::WriteSHRMFile((cache() / "SHRMs" / name / "map.shrm").string(), values, 100, 1, 1.0f));
    }
    TempDir mOut;
};

TEST(PreviewSizes, SlotsStackDownForLongLatAndAcrossForCubeCrosses)
{
    // A cross is 3 faces wide and 4 high: three slots of size 128 give 3 x 3 x 128 = 1152 by 4 x
    // 128 = 512. Long-lat slots are 100 x 100 whatever size is asked for. A count of 0 zeroes just
    // the side that grows with the count.
    struct {
        int count, size;
        bool longLat;
        int width, height;
    } cases[] = {{0, 128, false, 0, 512},
                 {0, 128, true, 100, 0},
                 {3, 128, false, 1152, 512},
                 {3, 128, true, 100, 300},
                 {1, 64, false, 192, 256}};
    for (auto c : cases) {
        // Starts at -1 because 0 is an expected result: an output left unset then shows up.
        int w = -1, h = -1;
        SH_Utils::sequenceSize(c.count, c.size, c.longLat, w, h);
        EXPECT_EQ(w, c.width) << c.count << " " << c.longLat;
        EXPECT_EQ(h, c.height) << c.count << " " << c.longLat;
    }
}

TEST_F(Previews, PhongStripsAreBuiltOnTheWayAndPastedSlotBySlot)
{
    lightFile("Studio");
    const fs::path crosses = mOut.path() / "DiffuseCrosses.tif", strip = mOut.path() / "Specular.tif";
    ASSERT_TRUE(SH_Utils::producePhongImageSequence({1, 10, 100}, "Studio", 128, crosses.string(), false, 1.0f));
    // The exponents differ from those of the call above, so the SHRM folders checked below can be
    // traced to one call. The size of 256 has no effect on a long-lat strip.
    ASSERT_TRUE(SH_Utils::producePhongImageSequence({3, 30, 300}, "Studio", 256, strip.string(), true, 1.0f));
    std::unique_ptr<Bitmap> cube = readImage(crosses), longLat = readImage(strip);
    ASSERT_TRUE(cube && longLat);
    EXPECT_EQ(cube->getWidth(), 1152);
    EXPECT_EQ(cube->getHeight(), 512);
    EXPECT_EQ(longLat->getWidth(), 100);
    EXPECT_EQ(longLat->getHeight(), 300);
    // A cross slot is 3 x 128 = 384 pixels wide, so (192, 192) is the centre of its second column
    // and second row, and (10, 10) lies in the unused top left cell. Long-lat slots follow each
    // other every 100 rows.
    for (int slot = 0; slot < 3; ++slot) {
        SCOPED_TRACE(slot);
        // The +Z face in the middle of each cross is drawn and opaque; the corner cells are not.
        EXPECT_EQ(pixel(*cube, slot * 384 + 192, 192)[3], 255);
        EXPECT_GT(pixel(*cube, slot * 384 + 192, 192)[0], 0);
        EXPECT_EQ(pixel(*cube, slot * 384 + 10, 10)[3], 0);
        EXPECT_EQ(pixel(*longLat, 50, slot * 100 + 50)[3], 255);
        EXPECT_TRUE(fs::exists(cache() / "SHRMs" /
                               ("Phong" +
                                std::to_string(slot == 0   ? 3
                                               : slot == 1 ? 30
                                                           : 300) +
                                "_Studio") /
                               "map.shrm"));
    }
    // The +Z face is the last one a cube build writes, so its presence means the build got through
    // the other five.
    EXPECT_TRUE(fs::exists(cache() / "SHRMs" / "Phong100_Studio" / "map_pz.shrm"));
    // A relative output lands below the cache root.
    ASSERT_TRUE(SH_Utils::producePhongImageSequence({30}, "Studio", 64, "Previews/one.tif", true, 1.0f));
    EXPECT_TRUE(fs::exists(cache() / "Previews" / "one.tif"));
}

TEST_F(Previews, AnEmptyListOrAMissingEnvironmentWritesNoImage)
{
    const fs::path out = mOut.path() / "none.tif";
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(SH_Utils::producePhongImageSequence({}, "Studio", 128, out.string(), false, 1.0f));
    EXPECT_FALSE(SH_Utils::producePhongImageSequence({5}, "Nowhere", 128, out.string(), true, 1.0f));
    ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(fs::exists(out));
    // An image that cannot be written is a failure, not a success.
    lightFile("Studio");
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(SH_Utils::producePhongImageSequence({5}, "Studio", 16, (mOut.path() / "no/such/folder.tif").string(),
                                                     true, 1.0f));
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("Cannot write "), std::string::npos);
}

TEST_F(Previews, ReadySHRMsAreUsedAsTheyAreWithTheEnvironmentsExposureAndGamma)
{
    // No panorama and no light file: any projection or build would fail.
    fs::create_directories(db() / "Environments" / "Studio");
    readyMap("Phong32_Studio", 100.0);
    // A lambda that converts to a plain function pointer cannot capture, hence the static vector,
    // which has to be emptied by hand.
    static std::vector<std::string> texts;
    texts.clear();
    SHRMManagerBase::m_pProgressTex = [](const char* t) { texts.push_back(t); };
    // The top code 65535 decodes to 1 - 2/65536 of the maximum, so the stored 100 comes back as
    // about 99.997.
    const double y00 = 1.0 / std::sqrt(4 * M_PI), v = 100.0 * (1.0 - 2.0 / 65536.0);
    struct {
        const char* crossparams; // null: no file
        float scale;
        double exposure, gamma;
    } cases[] = {{nullptr, 1.0f, 5.0, 1 / 2.2}, {nullptr, 0.5f, 2.5, 1 / 2.2}, {"2 1\n", 1.0f, 2.0, 1.0}};
    // The order matters: the file written for the last case stays on disk, so the cases that need
    // it absent run first.
    for (auto c : cases) {
        SCOPED_TRACE(c.crossparams ? c.crossparams : "no crossparams.txt");
        if (c.crossparams)
            std::ofstream(db() / "Environments" / "Studio" / "crossparams.txt") << c.crossparams;
        const fs::path out = mOut.path() / "ready.tif";
        ASSERT_TRUE(SH_Utils::producePhongImageSequence({32}, "Studio", 128, out.string(), true, c.scale));
        std::unique_ptr<Bitmap> image = readImage(out);
        ASSERT_TRUE(image);
        // Worked through for the first case: 99.997 x 0.2821 x 5 = 141.04, over 255 is 0.553, to
        // the power 1/2.2 is 0.764, which gives 194. The other two cases come to 142 and 56.
        const double expected = 255.0 * std::pow(v * y00 * c.exposure / 255.0, c.gamma);
        EXPECT_NEAR(pixel(*image, 40, 60)[0], std::floor(expected), 1.0);
    }
    for (const std::string& text : texts) {
        EXPECT_NE(text, "Building SHRM...");
        EXPECT_NE(text, "Calculating Light Coefficients...");
    }
}

TEST_F(Previews, AProfilePreviewIsRebuiltEveryTime)
{
    lightFile("Studio");
    Bitmap profile;
    profile.setData(32, 1, 3, 8, nullptr, true);
    for (int x = 0; x < 32; ++x)
        for (int c = 0; c < 3; ++c)
            profile.getData()[3 * x + c] = uint8_t(255 - 8 * x);
    struct {
        bool longLat;
        int width, height;
    } cases[] = {{true, 100, 100}, {false, 192, 256}};
    // Both cases write to the same path with different sizes, so an image left over from the first
    // would fail the second.
    for (auto c : cases) {
        SCOPED_TRACE(c.longLat);
        const fs::path out = mOut.path() / "finish.tif";
        ASSERT_TRUE(SH_Utils::produceEnvFrom1DBRDF(profile, "Studio", 64, out.string(), c.longLat, 8.0f, 1.0f));
        std::unique_ptr<Bitmap> image = readImage(out);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->getWidth(), c.width);
        EXPECT_EQ(image->getHeight(), c.height);
        EXPECT_EQ(pixel(*image, c.width / 2, c.height / 2)[3], 255);
    }
    // Without a light file or a panorama to make one from, nothing is made.
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(
        SH_Utils::produceEnvFrom1DBRDF(profile, "Nowhere", 64, (mOut.path() / "no.tif").string(), true, 8.0f, 1.0f));
    EXPECT_NE(::testing::internal::GetCapturedStdout().find(
                  "Need an AngularMap.lsh for the environment Nowhere in order to make 1-D BRDF. Aborting.\n"),
              std::string::npos);
}
} // namespace
