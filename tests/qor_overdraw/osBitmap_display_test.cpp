// Pictures for native windows: loading by extension in any letter case, the RGB-to-RGBA
// widening, centre and clip, the tinted scaled copy, and the display-number window on an
// X screen (Xvfb), read back from the screen.
#include <gtest/gtest.h>

#include "app/qorViewerInstance.h"
#include "foundation/folderRoots.h"
#include "qor_2D/Bitmap.h"
#include "qor_2D/JPEGOutput.h"
#include "qor_2D/TIFFOutput.h"
#include "qor_overdraw/qorDisplayID.h"
#include "qor_overdraw/qorOSBitmapX11.h"
#include "qor_overdraw/qor_cocoaview.h"
#include "panelFixture.h"
#include "windowTestSupport.h"


#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

using namespace window_test;
namespace fs = std::filesystem;

namespace {

using panel_test::solidBitmap;
using panel_test::writePNG;

// Each test works in a folder named after the process id, so test processes running side by side
// do not overwrite each other's pictures. TearDown deletes the folder, so no test may count on
// files from an earlier one.
class OSBitmapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::path(::testing::TempDir()) / ("osbitmap-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        fl_open_display();
        // This flag is static and outlives a test, so it is put back here in case an earlier test
        // in the same process left rendering paused.
        qorViewerInstance::sPauseRendering = false;
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

} // namespace

TEST_F(OSBitmapTest, PicturesLoadByExtensionInAnyCase)
{
    ASSERT_TRUE(writePNG(folder / "rgb.png", solidBitmap(3, 2, 3, 10, 20, 30)));
    ASSERT_TRUE(writePNG(folder / "rgba.png", solidBitmap(3, 2, 4, 10, 20, 30, 40)));
    // The copy has the same bytes as rgb.png, so if only this one fails to load, the letter case
    // of the extension is the reason.
    fs::copy_file(folder / "rgb.png", folder / "UPPER.PNG");
    ASSERT_TRUE(
        JPEGOutput((folder / "photo.jpeg").string()).writeBitmapToFile(solidBitmap(8, 8, 3, 200, 100, 50), 100, 72));
    fs::copy_file(folder / "photo.jpeg", folder / "PHOTO.JPG");
    {
        // The inner block ends the writer's life before the file is read back below.
        TIFFOutput tiff((folder / "grey.tif").string());
        ASSERT_TRUE(tiff.writeBitmapToFile(solidBitmap(5, 4, 1, 77, 0, 0), 1, 72, false));
    }
    std::ofstream(folder / "empty.png").close();
    // Pictures such as the server's icons are refused beyond the toolkit's picture size.
    ASSERT_TRUE(JPEGOutput((folder / "widest.jpg").string())
                    .writeBitmapToFile(solidBitmap(int(kMaxPictureSide), 8, 3, 200, 100, 50), 50, 72));
    // Together with widest.jpg this pins the limit: a side of exactly kMaxPictureSide loads, one
    // pixel more is refused. The PNG below checks the same for the height, with a width of 1 to
    // keep the picture small.
    ASSERT_TRUE(JPEGOutput((folder / "too_wide.jpg").string())
                    .writeBitmapToFile(solidBitmap(int(kMaxPictureSide) + 1, 8, 3, 200, 100, 50), 50, 72));
    ASSERT_TRUE(writePNG(folder / "too_tall.png", solidBitmap(1, int(kMaxPictureSide) + 1, 3, 10, 20, 30)));

    // For rows with loads false the remaining columns are placeholders, because the loop moves on
    // before it compares them.
    struct Row {
        const char* name;
        bool loads;
        int samples;
        uint8_t first, alpha; // first sample of the first pixel; alpha (4 samples)
    };
    const Row rows[] = {
        {"rgb.png", true, 4, 10, 255}, // widened, opaque
        {"rgba.png", true, 4, 10, 40}, // unchanged
        {"UPPER.PNG", true, 4, 10, 255},   {"photo.jpeg", true, 4, 200, 255}, {"PHOTO.JPG", true, 4, 200, 255},
        {"grey.tif", true, 1, 77, 0},      {"empty.png", false, 0, 0, 0},     {"missing.png", false, 0, 0, 0},
        {"widest.jpg", true, 4, 200, 255}, {"too_wide.jpg", false, 0, 0, 0},  {"too_tall.png", false, 0, 0, 0},
    };
    for (const Row& r : rows) {
        std::shared_ptr<Bitmap> b = loadBitmapAndSetAlpha((folder / r.name).string());
        ASSERT_EQ(bool(b), r.loads) << r.name;
        if (!b)
            continue;
        EXPECT_EQ(b->samplesPerPixel, r.samples) << r.name;
        // The slack of 2 is for the JPEG rows, whose lossy coding may shift a sample slightly.
        EXPECT_NEAR(b->data[0], r.first, 2) << r.name;
        // The grey picture stays at one sample per pixel and has no alpha byte, so its alpha
        // column is not compared.
        if (r.samples == 4) {
            EXPECT_EQ(b->data[3], r.alpha) << r.name;
        }
    }
}

TEST_F(OSBitmapTest, CentreAndClipAndTheScaledCopy)
{
    struct Row {
        double sourceWidth, destinationWidth;
        float scale;
        double srcLeft, srcRight, dstLeft, dstRight;
    };
    // At scale 1, 100 units of a 200 wide source fit, so 50 is cut from each side. A source of 50
    // is shown whole, with a margin of 25 on both sides. At scale 2 a destination of 100 has room
    // for 50 source units, 25 to 75.
    const Row rows[] = {
        {200, 100, 1.0f, 50, 150, 0, 100},
        {50, 100, 1.0f, 0, 50, 25, 75},
        {100, 100, 2.0f, 25, 75, 0, 100},
    };
    for (const Row& r : rows) {
        // centerAndClip changes both rectangles in place, so each row builds new ones. The height
        // is 10 in both, and only the horizontal edges are compared.
        qorRect src{0, 0, 10, r.sourceWidth}, dst{0, 0, 10, r.destinationWidth};
        centerAndClip(src, dst, r.scale);
        EXPECT_DOUBLE_EQ(src.left, r.srcLeft) << r.sourceWidth;
        EXPECT_DOUBLE_EQ(src.right, r.srcRight) << r.sourceWidth;
        EXPECT_DOUBLE_EQ(dst.left, r.dstLeft) << r.sourceWidth;
        EXPECT_DOUBLE_EQ(dst.right, r.dstRight) << r.sourceWidth;
    }

    qorOSBitmapX11 picture;
    auto source = std::make_shared<Bitmap>(solidBitmap(4, 2, 4, 200, 100, 50, 200));
    source->data[0] = 10; // top-left pixel differs, to see the flip
    ASSERT_TRUE(picture.create(source, false));
    // A negative size stands for the source's own size, here 4 by 2. The last argument scales the
    // alpha.
    picture.scaleBitmap(-1, -1, {2.0f, 1.0f, 1.0f}, 0.5f);
    ASSERT_TRUE(picture.scaled);
    // Holding this pointer keeps the first copy alive, so a rebuilt bitmap cannot land at the same
    // address and pass for the old one in the comparisons below.
    std::shared_ptr<Bitmap> first = picture.scaled;
    EXPECT_EQ(first->width, 4);
    // Tint doubles red past full scale: all three scaled so that red is 255, hue kept.
    const uint8_t* bottomRow = first->data + first->rowBytes; // flipped: source row 0 is last
    EXPECT_EQ(bottomRow[4 + 0], 255);
    // Red becomes 200 * 2 = 400, so the pixel is multiplied by 255 / 400. Green is then 63.75, cut
    // to 63.
    EXPECT_EQ(bottomRow[4 + 1], int(100 * (255.0f / 400.0f)));
    // Alpha is 200 * 0.5 and takes no part in the scaling that brings red back to 255.
    EXPECT_EQ(bottomRow[4 + 3], 100);
    // The marked pixel has red 10 * 2 = 20, which stays in range, so it is not scaled down.
    EXPECT_EQ(bottomRow[0], 20);
    // The explicit 4 by 2 equals the size that -1 resolved to, and tint and opacity are unchanged,
    // so the copy is reused.
    picture.scaleBitmap(4, 2, {2.0f, 1.0f, 1.0f}, 0.5f);
    EXPECT_EQ(picture.scaled, first); // nothing rebuilt
    picture.scaleBitmap(2, 1, {1.0f, 1.0f, 1.0f}, 1.0f);
    EXPECT_NE(picture.scaled, first);
}

TEST_F(OSBitmapTest, DisplayNumberWindowShowsItsPictureAndSequencesStopAtAGap)
{
    ASSERT_TRUE(writePNG(folder / "number.png", solidBitmap(60, 40, 3, 0x20, 0xa0, 0x40)));
    qorDisplayID id(3);
    EXPECT_EQ(id.number(), 3);
    ASSERT_TRUE(id.init((folder / "number.png").string(), {300, 200}));
    ASSERT_TRUE(id.window()->isCreated());
    // The given point is the centre of the picture: 300 - 60 / 2 = 270 across and 200 - 40 / 2 =
    // 180 down.
    EXPECT_EQ(id.window()->x(), 270);
    EXPECT_EQ(id.window()->y(), 180);
    EXPECT_EQ(id.window()->width(), 60);
    id.show(true);
    ASSERT_TRUE(waitMapped(id.window()->overlayView()));
    // Being mapped does not mean being painted, so events are pumped until the middle pixel has
    // the picture's colour.
    ASSERT_TRUE(pumpUntil([&] { return windowPixel(id.window()->overlayView(), 30, 20) == 0x20a040; }));
    id.show(false);

    // stem0, stem1 load; stem3 lies beyond the gap at stem2.
    for (const char* name : {"stem0.png", "stem1.png", "stem3.png"})
        ASSERT_TRUE(writePNG(folder / name, solidBitmap(10, 10, 3, 1, 2, 3)));
    qorDisplayID sequence(1);
    // The # stands for the frame number, counted up from 0 until a picture fails to load.
    ASSERT_TRUE(sequence.init((folder / "stem#.png").string(), {100, 100}));
    EXPECT_EQ(sequence.frameCount(), 2u);

    ASSERT_TRUE(writePNG(folder / "gap1.png", solidBitmap(10, 10, 3, 1, 2, 3)));
    qorDisplayID none(2);
    // With gap0.png absent the sequence ends before its first frame, so init fails and no window
    // is created, although gap1.png exists.
    EXPECT_FALSE(none.init((folder / "gap#.png").string(), {100, 100}));
    EXPECT_FALSE(none.window()->isCreated());
    none.term();
    none.show(true); // nothing after term
    EXPECT_TRUE(none.makeDirty());
}

TEST_F(OSBitmapTest, ShippedDisplayNumbersShowTheirDigit)
{
    const std::string assets = folderRootPath(FolderRoot::resources) + "/assets/";
    for (int n = 1; n <= 6; ++n) {
        std::shared_ptr<Bitmap> picture = loadBitmapAndSetAlpha(assets + std::to_string(n) + ".tif");
        ASSERT_TRUE(picture) << n;
        EXPECT_EQ(picture->samplesPerPixel, 4) << n;
        // Byte 3 is the alpha of the first pixel.
        EXPECT_EQ(picture->data[3], 0) << n; // the corner outside the plate is clear
    }
    // "1" lights the two right-hand segments only: white there, the plate in the middle.
    qorDisplayID one(1);
    ASSERT_TRUE(one.init(assets + "1.tif", {400, 300}));
    one.show(true);
    ASSERT_TRUE(waitMapped(one.window()->overlayView()));
    ASSERT_TRUE(pumpUntil([&] { return windowPixel(one.window()->overlayView(), 84, 50) == 0xffffff; }));
    // This is read only after the white segment has appeared, so an unpainted window cannot pass
    // for the plate.
    EXPECT_NE(windowPixel(one.window()->overlayView(), 60, 50), 0xffffffu);
}
