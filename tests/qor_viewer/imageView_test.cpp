// The GL image view without a window: zoom, the centre kept while zooming, scroll clamping
// and centring (also rotated), mouse scrolling, the rotation matrix, the view rectangle,
// background texts and the view-channel mask; then its colour services: the profile
// fallback, the paper-white copy of the source profile, transfer curves, channel colours,
// the pixel read-out and rendering into a file.
#include "imageViewFakes.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <GL/gl.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "Profiling/DisplayServices.h"
#include "Profiling/customPaperWhite.h"
#include "foundation/HandyServices.h"
#include "platform/x11screens/x11Screens.h"
#include "qor_tile/SpotColor.h"
#include "qor_tile/TileRenderer_CPU.h"
#include "support/glTestSupport.h"
#include "support/testSupport.h"

#include <algorithm>

namespace fs = std::filesystem;
using lumivane_test::TempDir;
using namespace view_test;

namespace {

// The view, of width × height, over a picture of iw × ih pixels at the zoom.
void showPicture(TestView& v, FakeProvider& p, int iw, int ih, int width, int height, float zoom)
{
    p.width = iw;
    p.height = ih;
    attachImage(v, p);
    v.setViewRectSize(width, height);
    v.setZoomFactor(zoom);
}

constexpr uint32_t kDisplay = 0x42;

// One screen of 1920 pixels on 508 mm: 96 dots per inch.
void showScreen()
{
    DisplayServices::setSource([] {
        x11screens::ScreenInfo screen;
        screen.outputId = kDisplay;
        screen.name = "Test";
        screen.width = 1920;
        screen.height = 1200;
        screen.mmWidth = 508;
        screen.mmHeight = 318;
        screen.primary = true;
        return std::vector<x11screens::ScreenInfo>{screen};
    });
}

class ImageView : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Default profiles are looked for in the user's folders too: none there.
        mHome.pointFolders({"XDG_DATA_HOME", "XDG_CACHE_HOME"});
        showScreen();
    }
    void TearDown() override { DisplayServices::setSource(nullptr); }

    // A view of the given size over a provider of the given image size.
    void make(int viewWidth, int viewHeight, int imageWidth, int imageHeight)
    {
        provider.width = imageWidth;
        provider.height = imageHeight;
        attachImage(view, provider);
        view.setViewRectSize(viewWidth, viewHeight);
    }

    TempDir mHome;
    FakeProvider provider;
    TestView view;
};

} // namespace

TEST_F(ImageView, ZoomFitsActualSizeAndSteps)
{
    struct Case {
        const char* what;
        float dpi;
        std::vector<float> steps; // setZoomFactor, then zoom() for each further value
        float zoom;
        bool fit;
    };
    const Case cases[] = {
        {"fit takes the smaller ratio", 300, {-1}, 0.4f, true},
        {"actual size: display over image resolution", 300, {0}, 0.32f, false},
        {"an image without resolution counts as 72 dpi", 0, {0}, 96.0f / 72.0f, false},
        {"a negative resolution too", -150, {0}, 96.0f / 72.0f, false},
        {"a relative step doubles", 300, {-1, 2}, 0.8f, false},
        {"a step of one gives one screen pixel per image pixel", 300, {-1, 1}, 1.0f, false},
        {"a step of 0.5 halves", 300, {3, 0.5f}, 1.5f, false},
        {"zoom(0) is actual size", 300, {2, 0}, 0.32f, false},
        {"zoom(-1) fits again", 300, {2, -1}, 0.4f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestView v;
        FakeProvider p;
        p.resolution = c.dpi;
        attachImage(v, p);
        v.setViewRectSize(800, 800);
        ASSERT_TRUE(v.setZoomFactor(c.steps[0]));
        for (size_t i = 1; i < c.steps.size(); ++i)
            v.zoom(c.steps[i]);
        EXPECT_NEAR(v.getZoomFactor(), c.zoom, 1e-5);
        EXPECT_EQ(v.mFitToView, c.fit);
    }

    // Relative to actual size (0.32 here).
    make(800, 800, 2000, 1000);
    view.setZoomFactor(0);
    view.setZoomFactorRelativeToActualSize(2);
    EXPECT_NEAR(view.getZoomFactor(), 0.64f, 1e-5);
    EXPECT_NEAR(view.getZoomFactorRelativeToActualSize(), 2.0f, 1e-5);
    // Without an image nothing is zoomed.
    TestView empty;
    EXPECT_FALSE(empty.setZoomFactor(2));
}

TEST_F(ImageView, AnEmptyViewKeepsTheZoomAskedForUntilItHasASize)
{
    make(0, 0, 2000, 1000);
    // A view that was fitting re-fits on every resize; an empty one must not loop.
    view.mFitToView = true;
    view.setScrollPosition(30, 40);
    EXPECT_TRUE(view.setZoomFactor(-1));
    EXPECT_EQ(view.getZoomFactor(), -1.0f);
    EXPECT_EQ(view.mScrollX, 30);
    EXPECT_EQ(view.mScrollY, 40);
    EXPECT_EQ(view.repaints, 0);
    // Once it has a size, the stored request is carried out.
    view.setViewRectSize(800, 800);
    view.setZoomFactor(view.getZoomFactor());
    EXPECT_NEAR(view.getZoomFactor(), 0.4f, 1e-6);
    EXPECT_EQ(view.repaints, 1);
}

TEST_F(ImageView, ZoomingKeepsTheImagePointAtTheViewCentre)
{
    struct Case {
        float from, to;
        double scrollX, scrollY;
        double wantX, wantY; // scroll afterwards
    };
    const Case cases[] = {
        {1, 2, 500, 200, 700, 400},   // centre (900, 600) stays
        {2, 1, 700, 400, 500, 200},   // and back
        {1, 4, 0, 0, 300, 300},       // centre (400, 400)
        {1, 0.5f, 100, 50, 0, 0},     // would go negative: held at 0
        {1, 3, 10.2, 20.7, 277, 287}, // whole pixels: 410.2 - 133.33 rounds to 277
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << " at " << c.scrollX << "," << c.scrollY);
        TestView v;
        FakeProvider p;
        attachImage(v, p);
        v.setViewRectSize(800, 800);
        v.setZoomFactor(c.from);
        v.setScrollPosition(c.scrollX, c.scrollY);
        v.mMinOffset[0] = 7;
        v.setZoomFactor(c.to);
        EXPECT_DOUBLE_EQ(v.mScrollX, c.wantX);
        EXPECT_DOUBLE_EQ(v.mScrollY, c.wantY);
        EXPECT_EQ(v.mScrollFloat[0], float(c.wantX));
        EXPECT_EQ(v.mMinOffset[0], 0.0f) << "every zoom change resets the minimum offsets";
    }
}

// A picture narrower or lower than the view is drawn centred in it, whatever its scroll: the
// view's centre shows the picture's centre on that side, and a zoom keeps it there. Counted
// from the scroll and the view's extent, the centre fell past the picture's middle, and a
// zoom typed on a fitted picture showed its lower right part.
TEST_F(ImageView, AZoomFromAPictureSmallerThanTheViewKeepsItsCentre)
{
    struct Case {
        const char* what;
        int iw, ih, vw, vh;
        float from, to;
        double wantX, wantY;
    };
    const Case cases[] = {
        // Fitted by its width (1.25): its centre (300, 200); 2.5 shows 300 x 240 of it.
        {"fitted, lower than the view", 600, 400, 750, 600, 1.25f, 2.5f, 150, 80},
        // Smaller both ways at 1: its centre (150, 100); 4 shows 200 x 200 of it.
        {"smaller both ways", 300, 200, 800, 800, 1, 4, 50, 0},
        // Larger than the view at the start: the scroll's centre (as before).
        {"larger than the view", 2000, 1000, 800, 800, 1, 2, 200, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestView v;
        FakeProvider p;
        showPicture(v, p, c.iw, c.ih, c.vw, c.vh, c.from);
        v.setZoomFactor(c.to);
        EXPECT_DOUBLE_EQ(v.mScrollX, c.wantX);
        EXPECT_DOUBLE_EQ(v.mScrollY, c.wantY);
    }
}

TEST_F(ImageView, ScrollingIsClampedToTheImageAndSmallImagesAreCentred)
{
    struct Case {
        const char* what;
        int iw, ih;
        float zoom;
        double sx, sy;
        double wantX, wantY;
        int offsetX, offsetY;
    };
    const Case cases[] = {
        {"inside: unchanged", 2000, 1000, 1, 300, 100, 300, 100, 0, 0},
        {"past the right and bottom edges", 2000, 1000, 1, 1500, 900, 1200, 200, 0, 0},
        {"before the left and top edges", 2000, 1000, 1, -50, -10, 0, 0, 0, 0},
        {"fitted: centred vertically", 2000, 1000, 0.4f, 0, 0, 0, 0, 0, 200},
        {"smaller than the view both ways", 400, 300, 1, 50, 50, 0, 0, 200, 250},
        {"odd difference: whole pixels", 401, 300, 1, 0, 0, 0, 0, 199, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestView v;
        FakeProvider p;
        showPicture(v, p, c.iw, c.ih, 800, 800, c.zoom);
        v.setScrollPosition(c.sx, c.sy);
        v.clipScrollRect();
        EXPECT_DOUBLE_EQ(v.mScrollX, c.wantX);
        EXPECT_DOUBLE_EQ(v.mScrollY, c.wantY);
        EXPECT_EQ(v.mOffsetX, c.offsetX);
        EXPECT_EQ(v.mOffsetY, c.offsetY);
    }
}

TEST_F(ImageView, RotatedViewsShowOnlyTheImage)
{
    // The view turned by 90 or 270 degrees about its centre shows the image rectangle of
    // the view's height by its width around the same point; clamping keeps that rectangle
    // inside the image.
    for (float rotation : {90.0f, 270.0f}) {
        for (const auto& [sx, sy] :
             std::vector<std::pair<double, double>>{{0, 0}, {-400, -400}, {1700, 900}, {500, 300}, {5000, -20}}) {
            SCOPED_TRACE(testing::Message() << rotation << " degrees at " << sx << "," << sy);
            TestView v;
            FakeProvider p;
            attachImage(v, p); // 2000 x 1000
            v.setViewRectSize(800, 600);
            v.setZoomFactor(1);
            v.setRotation(rotation);
            v.setScrollPosition(sx, sy);
            v.clipScrollRect();
            const double cx = v.mScrollX + 400, cy = v.mScrollY + 300;
            EXPECT_GE(cx - 300, 0);
            EXPECT_LE(cx + 300, 2000);
            EXPECT_GE(cy - 400, 0);
            EXPECT_LE(cy + 400, 1000);
            EXPECT_EQ(v.mOffsetX, 0);
            EXPECT_EQ(v.mOffsetY, 0);
        }
    }
    // A small rotated image in a wide view: centred across, the other offset folded into
    // the scroll position.
    TestView v;
    FakeProvider p;
    p.width = 300;
    p.height = 200;
    attachImage(v, p);
    v.setViewRectSize(800, 600);
    v.setZoomFactor(1);
    v.setRotation(90);
    v.clipScrollRect();
    EXPECT_EQ(v.mOffsetX, 250);
    EXPECT_EQ(v.mOffsetY, 0);
    EXPECT_DOUBLE_EQ(v.mScrollY, -200);
}

TEST_F(ImageView, MouseScrollingFollowsTheRotationAndStopsWhereTheImageFits)
{
    // The picture follows the pointer: the scroll position moves the other way, in image
    // pixels. A quarter turn (clockwise) shows the image's x axis downwards and its y axis
    // to the left, so a drag down scrolls back along x and a drag right forward along y.
    struct Case {
        float rotation;
        int iw, ih;
        double wantX, wantY; // after dragging 10 right and 20 down at zoom 2 from (500, 300)
    };
    const Case cases[] = {
        {0, 2000, 1000, 495, 290},   {180, 2000, 1000, 505, 310}, {90, 2000, 1000, 490, 305},
        {270, 2000, 1000, 510, 295}, {0, 300, 1000, 500, 290}, // 600 drawn in 800: no horizontal scrolling
        {0, 300, 250, 500, 300},                               // fits both ways
        {90, 2000, 350, 490, 300},                             // turned: 700 drawn across 800 does not move either
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rotation << " degrees, image " << c.iw << " x " << c.ih);
        TestView v;
        FakeProvider p;
        showPicture(v, p, c.iw, c.ih, 800, 600, 2);
        v.setRotation(c.rotation);
        v.setScrollPosition(500, 300);
        v.addScrollOffset(10, 20);
        EXPECT_DOUBLE_EQ(v.mScrollX, c.wantX);
        EXPECT_DOUBLE_EQ(v.mScrollY, c.wantY);
    }
}

TEST_F(ImageView, RotationTurnsAboutTheViewCentreInImagePixels)
{
    make(800, 600, 2000, 1000);
    view.setZoomFactor(2);
    view.setScrollPosition(100, 50);
    // Centre: x 100 + 400 / 2, y counted from the image bottom: 1000 - (300 + 50) + 150.
    const double cx = 300, cy = 800;
    auto apply = [](const qorMatrix4& m, double x, double y) {
        return std::pair<double, double>{m[0] * x + m[4] * y + m[12], m[1] * x + m[5] * y + m[13]};
    };
    struct Case {
        float degrees;
        double dx, dy; // where the point one pixel right of the centre goes
    };
    for (const Case& c :
         {Case{0, 1, 0}, Case{90, 0, 1}, Case{180, -1, 0}, Case{270, 0, -1}, Case{45, M_SQRT1_2, M_SQRT1_2}}) {
        SCOPED_TRACE(c.degrees);
        const qorMatrix4 m = view.makeViewRotationMatrix(c.degrees);
        auto [x0, y0] = apply(m, cx, cy);
        EXPECT_NEAR(x0, cx, 1e-3);
        EXPECT_NEAR(y0, cy, 1e-3);
        auto [x1, y1] = apply(m, cx + 1, cy);
        EXPECT_NEAR(x1 - cx, c.dx, 1e-3);
        EXPECT_NEAR(y1 - cy, c.dy, 1e-3);
        EXPECT_FLOAT_EQ(m[10], 1);
        EXPECT_FLOAT_EQ(m[15], 1);
    }
    view.setRotation(90);
    EXPECT_EQ(view.mRotationMatrix, view.makeViewRotationMatrix(90));
    EXPECT_EQ(view.getImage()->mRotation, 90);
    // The overlay maps image points with the same numbers.
    view.setRotation(0);
    const auto t = view.getImageViewTransform();
    EXPECT_EQ(t.scrollX, 100);
    EXPECT_EQ(t.bottomScrollY, 650);
    EXPECT_EQ(t.zoom, 2);
}

// The overlay counts image rows from the top and view rows from the top; the picture is
// drawn with rows counted from the bottom. A point of the image maps, through the transform
// the overlay is painted with, to where the picture shows it: centred, scrolled and turned.
TEST_F(ImageView, OverlayMapsImagePointsWhereThePictureShowsThem)
{
    struct Case {
        const char* what;
        int iw, ih;
        float zoom, degrees;
        double sx, sy;         // scroll position, rows from the top
        double px, py, vx, vy; // image point and where the view shows it
    };
    const Case cases[] = {
        {"centred: the picture's top-left corner", 400, 200, 1, 0, 0, 0, 0, 0, 200, 200},
        {"centred: a point inside", 400, 200, 1, 0, 0, 0, 100, 50, 300, 250},
        {"centred: the bottom-right corner", 400, 200, 1, 0, 0, 0, 400, 200, 600, 400},
        {"centred at zoom 2", 300, 100, 2, 0, 0, 0, 10, 20, 120, 240},
        {"scrolled: the view's top-left corner", 2000, 1000, 2, 0, 100, 50, 100, 50, 0, 0},
        {"scrolled: a point inside", 2000, 1000, 2, 0, 100, 50, 150, 80, 100, 60},
        {"centred, turned half-way: top-left shows bottom-right", 400, 200, 1, 180, 0, 0, 0, 0, 600, 400},
        {"centred, turned half-way: a point inside", 400, 200, 1, 180, 0, 0, 100, 50, 500, 350},
        // A quarter turn is clockwise on the screen: the 200 x 400 picture stands centred
        // at (300, 100), its top edge down its right side.
        {"centred, a quarter turn: top-left shows top-right", 400, 200, 1, 90, 0, 0, 0, 0, 500, 100},
        {"centred, a quarter turn: a point inside", 400, 200, 1, 90, 0, 0, 100, 50, 450, 200},
        {"centred, three quarters: top-left shows bottom-left", 400, 200, 1, 270, 0, 0, 0, 0, 300, 500},
        {"centred, three quarters: a point inside", 400, 200, 1, 270, 0, 0, 100, 50, 350, 400},
        {"scrolled at zoom 2, a quarter turn: the view's centre stays", 2000, 1000, 2, 90, 100, 50, 300, 200, 400, 300},
        {"scrolled at zoom 2, a quarter turn: a point right of it shows below it", 2000, 1000, 2, 90, 100, 50, 310, 200,
         400, 320},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestView v;
        FakeProvider p;
        showPicture(v, p, c.iw, c.ih, 800, 600, c.zoom);
        v.setScrollPosition(c.sx, c.sy);
        // As a paint does it: the turned image's scroll clamped, then the rotation made.
        v.setRotation(c.degrees);
        v.clipScrollRect();
        v.setRotation(c.degrees);
        const auto t = v.overlayTransform();
        const qorMatrix4& m = t.rotation;
        const double rx = m[0] * c.px + m[4] * c.py + m[12], ry = m[1] * c.px + m[5] * c.py + m[13];
        EXPECT_NEAR(t.zoom * (rx - t.originX) + t.offsetX, c.vx, 1e-3);
        EXPECT_NEAR(t.zoom * (ry - t.originY) - t.offsetY, c.vy, 1e-3);
    }
}

// A view that shows no picture and was never zoomed (the measurement patch's window) still
// gives the overlay a zoom it can divide by: with zoom 0 the watermark's tiles were placed at
// infinite or undefined points, and turning those into a GL viewport ended the program.
TEST_F(ImageView, AViewWithoutAPictureGivesTheOverlayAOneToOneZoom)
{
    TestView v;
    v.setViewRectSize(800, 600);
    ASSERT_EQ(v.getZoomFactor(), 0);
    const auto t = v.overlayTransform();
    EXPECT_EQ(t.zoom, 1);
    EXPECT_EQ(t.offsetX, 0);
    EXPECT_EQ(t.offsetY, 0);
}

TEST_F(ImageView, ViewRectangleWithMarginsAndFit)
{
    struct Case {
        const char* what;
        int iw, ih;
        bool fit;
        float zoom;
        QORImageViewGL::ViewRectEx want;
    };
    const Case cases[] = {
        {"fitted: margins above and below",
         2000,
         1000,
         true,
         1,
         {10, 20, 800, 800, 10, 20 + 200 / 0.4, 800, 400, 0, 200, 0.4}},
        {"zoomed in: no margins", 2000, 1000, false, 2, {10, 20, 800, 800, 10, 20, 800, 800, 0, 0, 2}},
        {"small at zoom 1: margins both ways",
         400,
         600,
         false,
         1,
         {10, 20, 800, 800, 10 + 200, 20 + 100, 400, 600, 200, 100, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestView v;
        FakeProvider p;
        showPicture(v, p, c.iw, c.ih, 800, 800, c.zoom);
        v.setScrollPosition(10, 20);
        const auto r = v.getViewRectEx(c.fit);
        const double got[] = {r.x,        r.y,        r.width,        r.height,
                              r.visibleX, r.visibleY, r.visibleWidth, r.visibleHeight,
                              r.marginX,  r.marginY,  r.zoom};
        const double want[] = {c.want.x,        c.want.y,        c.want.width,        c.want.height,
                               c.want.visibleX, c.want.visibleY, c.want.visibleWidth, c.want.visibleHeight,
                               c.want.marginX,  c.want.marginY,  c.want.zoom};
        for (size_t i = 0; i < 11; ++i)
            EXPECT_NEAR(got[i], want[i], 1e-4) << "field " << i;
    }
    // No image: the fit has nothing to go by.
    TestView none;
    none.setViewRectSize(800, 800);
    const auto r = none.getViewRectEx(true);
    EXPECT_EQ(r.zoom, 0);
    EXPECT_EQ(r.marginX, 0);
    EXPECT_EQ(r.visibleWidth, 800);
}

TEST_F(ImageView, BackgroundTextsSetTheClearColour)
{
    lumivane_test::EglOffscreenContext gl(8, 8);
    ASSERT_TRUE(gl.ok()) << gl.error();
    auto* renderer = new RecordingRenderer();
    make(800, 800, 2000, 1000);
    view.getImage()->mRenderer = renderer;

    struct Case {
        std::string text;
        bool ok;
        float rgba[4];
        bool warning;
    };
    const Case cases[] = {
        {"#FF8000", true, {1, 0.502f, 0, 1}, false},
        {"#ff8000", true, {1, 0.502f, 0, 1}, false},
        {"#GG80zz", true, {0, 0.502f, 0, 1}, false}, // a pair that is not hexadecimal counts 0
        {"rgba(50%,50%,50%,0.5)", true, {0.5f, 0.5f, 0.5f, 0.5f}, false},
        {"rgb(10%,20%,30%)", true, {0.1f, 0.2f, 0.3f, 1}, false},
        {"blue", true, {1, 1, 1, 1}, true},
        {"neutral", true, {0.85f, 0.85f, 0.85f, 0.85f}, false},
        {"white", true, {1, 1, 1, 1}, false},
        {"transparent", true, {0, 0, 0, 0}, false},
        {"light blue please", false, {0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A colour no case gives, so that an unchanged clear colour shows.
        glClearColor(0.25f, 0.25f, 0.25f, 0.25f);
        std::copy_n(std::array<float, 4>{0.25f, 0.25f, 0.25f, 0.25f}.begin(), 4, view.mClearColor);
        const int repaints = view.repaints;
        testing::internal::CaptureStderr();
        EXPECT_EQ(view.setBackground(c.text), c.ok);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("BackgroundString is illegal: " + c.text) != std::string::npos, c.warning) << err;
        float gotGL[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, gotGL);
        for (int i = 0; i < 4; ++i) {
            const float want = c.ok ? c.rgba[i] : 0.25f;
            EXPECT_NEAR(view.mClearColor[i], want, 1e-3) << i;
            EXPECT_NEAR(gotGL[i], want, 1e-3) << i;
        }
        EXPECT_EQ(view.repaints, repaints + (c.ok ? 1 : 0));
        if (c.ok) {
            EXPECT_EQ(view.mBackgroundName, c.text);
        }
    }
    // The paper white comes from the renderer; without one there is none to give.
    view.getImage()->mRenderer = nullptr;
    delete renderer;
    EXPECT_FALSE(view.setBackground("paperwhite"));
    // Without a current context the colour is not set.
    view.current = false;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(view.setBackground("white"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("*****Cannot Set Current contex: setBackground\n"),
              std::string::npos);
}

TEST_F(ImageView, ViewChannelMaskReachesTheRenderer)
{
    EXPECT_EQ(QORImageViewGL::viewChannelMask({}), 0u);
    EXPECT_EQ(QORImageViewGL::viewChannelMask({0, 2, 5}), 0b100101u);
    EXPECT_EQ(QORImageViewGL::viewChannelMask({33, 31}), 0x80000002u) << "indices wrap at 32";

    struct Case {
        bool maskText;
        const char* suffix;
        int deletions; // converted tiles dropped
    };
    for (const Case& c : {Case{true, "_10100000000000000000000000000000", 0}, Case{false, "", 1}}) {
        SCOPED_TRACE(c.maskText);
        TestView v;
        FakeProvider p;
        auto* renderer = new RecordingRenderer();
        renderer->mViewChannelsSuffixEnabled = c.maskText;
        attachImage(v, p, renderer);
        v.setViewChannels({0, 2});
        EXPECT_EQ(renderer->mViewChannels, 0b101u);
        EXPECT_EQ(renderer->mViewChannelsSuffix, c.suffix);
        EXPECT_EQ(renderer->outputCacheDeletions, c.deletions);
        EXPECT_EQ(v.repaints, 1);
    }
}

// --- Colour services ---

namespace {

// A CMYK press profile (the generated default one) copied to path.
void writeCMYKProfile(const std::string& path)
{
    const fs::path source = lumivane_test::binDir().parent_path() / "resources" / "CGATS21_CRPC6.icc";
    fs::copy_file(source, path, fs::copy_options::overwrite_existing);
}

cmsCIEXYZ whitePointOf(const std::string& path)
{
    cmsHPROFILE p = cmsOpenProfileFromFile(path.c_str(), "r");
    cmsCIEXYZ xyz{0, 0, 0};
    if (p) {
        if (auto* w = static_cast<cmsCIEXYZ*>(cmsReadTag(p, cmsSigMediaWhitePointTag)))
            xyz = *w;
        cmsCloseProfile(p);
    }
    return xyz;
}

} // namespace

TEST_F(ImageView, RefusedProfilesFallBackToTheDefaultCMYKProfile)
{
    TempDir resources;
    const std::string fallback = (resources.path() / "CGATS21_CRPC6.icc").string();
    writeCMYKProfile(fallback);
    const std::string good = (resources.path() / "good.icc").string();
    writeCMYKProfile(good);

    struct Case {
        const char* what;
        std::string source;
        bool defaultThere;
        bool result;
        std::string used;
    };
    const Case cases[] = {
        {"a readable profile is used", good, true, true, good + " 1"},
        {"an unreadable one falls back, absolute", "/nonexistent/x.icc", true, true, fallback + " 3"},
        {"no default either: false", "/nonexistent/x.icc", false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        commonFolders::customViewerResourcesPath = c.defaultThere ? resources.str() : "/nonexistent";
        TestView v;
        FakeProvider p;
        auto* renderer = new RecordingRenderer();
        attachImage(v, p, renderer);
        EXPECT_EQ(v.setProfileAndSimulationProfile(c.source, "", 1), c.result);
        if (c.used.empty()) {
            EXPECT_TRUE(renderer->profiles.empty());
        } else {
            EXPECT_EQ(renderer->profiles, std::vector<std::string>{c.used});
        }
        EXPECT_EQ(v.mIntent, 1);
        EXPECT_EQ(v.mSimulationProfilePath, "");
    }
    commonFolders::customViewerResourcesPath.clear();
    // Without an image there is nothing to set.
    TestView none;
    EXPECT_FALSE(none.setProfileAndSimulationProfile(good, nullptr, 1));
}

TEST_F(ImageView, PaperWhiteMakesAPrivateCopyOfTheSourceProfile)
{
    TempDir folder;
    const std::string source = (folder.path() / "src.icc").string();
    writeCMYKProfile(source);
    const std::string original = lumivane_test::readFile(source);

    struct Case {
        const char* name;
        std::string copy; // empty: the source is used as it is
    };
    const Case cases[] = {
        {"", ""},
        {"None", ""},
        {"Newsprint", "src_Newsprint.icc"},
        {"../../etc/x", "src_______etc_x.icc"}, // server text cannot leave the folder
        {"Matt/Gloss 2", "src_Matt_Gloss_2.icc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestView v;
        customPaperWhite paper;
        paper.mName = c.name;
        paper.mX = 0.9f;
        paper.mY = 0.92f;
        paper.mZ = 0.7f;
        v.setPaperWhite(paper, false);
        EXPECT_EQ(v.hasPaperWhite(), !c.copy.empty());
        const std::string got = v.duplicateProfileIfPaper(source);
        if (c.copy.empty()) {
            EXPECT_EQ(got, source);
            continue;
        }
        EXPECT_EQ(got, (folder.path() / c.copy).string());
        EXPECT_EQ(fs::path(got).parent_path(), folder.path());
        const cmsCIEXYZ white = whitePointOf(got);
        EXPECT_NEAR(white.X, 0.9, 1e-3);
        EXPECT_NEAR(white.Y, 0.92, 1e-3);
        EXPECT_NEAR(white.Z, 0.7, 1e-3);
        EXPECT_EQ(lumivane_test::readFile(source), original) << "the source profile is never changed";
    }
    // Nothing else appeared in the folder or above it.
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder.path()))
        files.insert(entry.path().filename().string());
    EXPECT_EQ(files,
              (std::set<std::string>{"src.icc", "src_Newsprint.icc", "src_______etc_x.icc", "src_Matt_Gloss_2.icc"}));

    // Applied: the image is given the copy.
    TestView v;
    FakeProvider p;
    auto* renderer = new RecordingRenderer();
    attachImage(v, p, renderer);
    v.mSourceProfilePath = source;
    v.mIntent = 1;
    customPaperWhite paper;
    paper.mName = "Newsprint";
    v.setPaperWhite(paper, true);
    EXPECT_EQ(renderer->profiles, std::vector<std::string>{(folder.path() / "src_Newsprint.icc").string() + " 1"});
}

TEST_F(ImageView, TransferCurvesAndChecksReachTheRenderer)
{
    auto* renderer = new RecordingRenderer();
    make(800, 800, 2000, 1000);
    view.getImage()->mRenderer = renderer;
    Bitmap curves;
    curves.setData(256, 4, 1, 16, nullptr, true);
    for (int i = 0; i < 256 * 4; ++i)
        reinterpret_cast<uint16_t*>(curves.data)[i] = uint16_t(i * 61);

    ASSERT_TRUE(view.setTransferCurves(curves, false));
    ASSERT_NE(renderer->mCMYKTransformMap, nullptr);
    EXPECT_EQ(renderer->mCMYKTransformMap->height, 4);
    // The process tables hold levels times 256 (full ink 255 x 256); the renderer gets them on
    // its full 16-bit scale, so that full ink stays full ink.
    const auto* sent = reinterpret_cast<const uint16_t*>(renderer->mCMYKTransformMap->data);
    const auto* given = reinterpret_cast<const uint16_t*>(curves.data);
    int rescaledWrong = 0;
    for (int i = 0; i < 256 * 4; ++i) {
        const uint32_t expected = std::min<uint32_t>(65535u, (uint32_t(given[i]) * 65535u + 32640u) / 65280u);
        rescaledWrong += sent[i] == expected ? 0 : 1;
    }
    EXPECT_EQ(rescaledWrong, 0);
    EXPECT_EQ(renderer->mSpotTransformMap, nullptr);
    EXPECT_EQ(renderer->outputCacheDeletions, 0);

    ASSERT_TRUE(view.setTransferCurves(curves, true));
    ASSERT_NE(renderer->mSpotTransformMap, nullptr);
    EXPECT_EQ(renderer->outputCacheDeletions, 1) << "spot curves convert again";

    view.current = false;
    EXPECT_FALSE(view.setTransferCurves(curves, false));
    view.current = true;

    // Checks change only what differs; five or more channels convert again.
    struct Step {
        int samples;
        bool gamut, ink;
        float limit;
        int deletions, repaints;
    };
    provider.samples = 6;
    int deletions = renderer->outputCacheDeletions, repaints = view.repaints;
    for (const Step& s :
         {Step{6, true, false, 0, 1, 1}, Step{6, true, false, 0, 0, 0}, Step{6, true, true, 280, 1, 1},
          Step{6, true, true, 280, 0, 0}, Step{6, true, true, 300, 1, 1}, Step{4, false, true, 300, 0, 1}}) {
        provider.samples = s.samples;
        view.setGamutCheckEnabled(s.gamut);
        view.setTotalInkCoverageCheckEnabled(s.ink, s.limit);
        EXPECT_EQ(renderer->mGamutCheck, s.gamut);
        EXPECT_EQ(renderer->mTotalInkCheck, s.ink);
        EXPECT_EQ(renderer->mMaxTotalInk, s.limit);
        EXPECT_EQ(renderer->outputCacheDeletions - deletions, s.deletions);
        EXPECT_EQ(view.repaints - repaints, s.repaints);
        deletions = renderer->outputCacheDeletions;
        repaints = view.repaints;
    }
}

TEST_F(ImageView, ChannelColoursOfAFourChannelImage)
{
    // The CPU renderer with a display engine over a plain sRGB-like display profile.
    TempDir dir;
    const std::string display = (dir.path() / "display.icc").string();
    {
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        ASSERT_TRUE(cmsSaveProfileToFile(srgb, display.c_str()));
        cmsCloseProfile(srgb);
    }
    auto* engine = new SpotColor();
    ASSERT_TRUE(engine->checkNeedsComputeLUTs(display.c_str()));
    ASSERT_TRUE(TileRenderer::SpotColorPool.store(engine, kDisplay));
    const std::string resources = (lumivane_test::binDir().parent_path() / "resources").string();
    {
        auto* renderer = new TileRenderer_CPU();
        ASSERT_TRUE(renderer->init(kDisplay));
        ASSERT_TRUE(renderer->setResourceLocation(resources));
        ASSERT_TRUE(renderer->setProfileWithPathAndID(resources + "/CGATS21_CRPC6.icc", 1, "press_rel", true));
        make(800, 800, 512, 512);
        view.getImage()->mRenderer = renderer;
        renderer->mChannelLayout = "abcd";
        renderer->setViewChannels(0b0101u);
        renderer->mChannelIndices = {3, 1, 2, 0};
        const uint32_t mask = renderer->mViewChannels;

        const auto colours = view.getChannelColors();
        ASSERT_EQ(colours.size(), 4u);
        auto byte = [](const QORImageViewGL::ChannelColor& c, const char* k) {
            return int(std::lround(std::stod(c.at(k)) * 255));
        };
        for (const auto& c : colours) {
            ASSERT_EQ(c.size(), 4u);
            char css[16];
            std::snprintf(css, sizeof css, "#%02X%02X%02X", byte(c, "R"), byte(c, "G"), byte(c, "B"));
            EXPECT_EQ(c.at("CSSColor"), css);
            EXPECT_EQ(c.at("R").find('.'), 1u) << "printed with %f";
        }
        // Cyan, magenta, yellow and black as inks look.
        const auto& cyan = colours[0];
        const auto& magenta = colours[1];
        const auto& yellow = colours[2];
        const auto& black = colours[3];
        EXPECT_LT(byte(cyan, "R"), 60);
        EXPECT_GT(byte(cyan, "B"), 150);
        EXPECT_GT(byte(magenta, "R"), 150);
        EXPECT_LT(byte(magenta, "G"), 60);
        EXPECT_GT(byte(yellow, "G"), 180);
        EXPECT_LT(byte(yellow, "B"), 80);
        EXPECT_LT(byte(black, "R") + byte(black, "G") + byte(black, "B"), 150);

        // The renderer is left as it was.
        EXPECT_EQ(renderer->mChannelLayout, "abcd");
        EXPECT_EQ(renderer->mViewChannels, mask);
        EXPECT_EQ(renderer->mChannelIndices, (std::vector<int32_t>{3, 1, 2, 0}));
        EXPECT_FALSE(renderer->isInputTileWithIDCached("channels"));
        renderer->cleanupPools();
        view.mImage.reset();
    }
    TileRenderer::XYZ_BitmapPool.cleanUp();
    TileRenderer::CMYK2Spectral_BitmapPool.cleanUp();
    TileRenderer::SpotColorPool.cleanUp();

    // No image, or no context: nothing.
    TestView none;
    EXPECT_TRUE(none.getChannelColors().empty());
}

TEST_F(ImageView, PixelReadOutTexts)
{
    using V = std::vector<float>;
    const std::vector<std::string> cmykSpot = {"Cyan", "Magenta", "Yellow", "Black", "Orange"};
    struct Case {
        const char* what;
        std::vector<std::string> names;
        bool readable;
        V values;
        std::string lines;
        std::string described;
    };
    const Case cases[] = {
        {"CMYK with an empty spot channel",
         cmykSpot,
         true,
         {0.5f, 0, 0, 0, 0},
         "Cyan=50\nMagenta=0\nYellow=0\nBlack=0\n",
         "<pixelDesc boxWidth='130' boxHeight='64'>"
         "<textField align='right' width='50' text='50%'/><textField endl='true' text=' Cyan'/>"
         "<textField align='right' width='50' text='0%'/><textField endl='true' text=' Magenta'/>"
         "<textField align='right' width='50' text='0%'/><textField endl='true' text=' Yellow'/>"
         "<textField align='right' width='50' text='0%'/><textField endl='true' text=' Black'/>"
         "</pixelDesc>"},
        {"two channels: a box of 130 x 40",
         {"Cyan", "Magenta"},
         true,
         {0.2f, 0.994f},
         "Cyan=20\nMagenta=99\n",
         "<pixelDesc boxWidth='130' boxHeight='40'>"
         "<textField align='right' width='50' text='20%'/><textField endl='true' text=' Cyan'/>"
         "<textField align='right' width='50' text='99%'/><textField endl='true' text=' Magenta'/>"
         "</pixelDesc>"},
        {"RGB in bytes", {"Red", "Green", "Blue"}, true, {1, 0.5f, 0}, "Red=255\nGreen=127\nBlue=0\n", ""},
        {"unreadable pixel",
         {"Cyan"},
         false,
         {},
         "",
         "<pixelDesc boxWidth='130' boxHeight='30'><textField width='140' text='no pixel data'/></pixelDesc>"},
        {"no channels",
         {},
         true,
         {0.5f},
         "",
         "<pixelDesc boxWidth='140' boxHeight='30'><textField width='140' text='  no channels'/></pixelDesc>"},
        {"names from outside stay text",
         {"Cyan", "x' onClick='quit"},
         true,
         {0, 0.5f},
         "Cyan=0\nx' onClick='quit=50\n",
         "<pixelDesc boxWidth='193' boxHeight='40'>"
         "<textField align='right' width='50' text='0%'/><textField endl='true' text=' Cyan'/>"
         "<textField align='right' width='50' text='50%'/>"
         "<textField endl='true' text=' x&apos; onClick=&apos;quit'/></pixelDesc>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const V* values = c.readable ? &c.values : nullptr;
        EXPECT_EQ(QORImageViewGL::pixelDataString(c.names, values, false), c.lines);
        if (!c.described.empty()) {
            EXPECT_EQ(QORImageViewGL::pixelDataString(c.names, values, true), c.described);
        }
    }

    // Through the view: a pixel of the image, one outside it, and no image at all.
    make(800, 800, 300, 200);
    view.mChannelNames = {"Cyan", "Magenta", "Yellow", "Black"};
    char want[96];
    std::snprintf(want, sizeof want, "Cyan=%d\nMagenta=%d\nYellow=%d\nBlack=%d\n",
                  int((FakeProvider::value(7, 9, 0) / 255.0 + 0.005) * 100),
                  int((FakeProvider::value(7, 9, 1) / 255.0 + 0.005) * 100),
                  int((FakeProvider::value(7, 9, 2) / 255.0 + 0.005) * 100),
                  int((FakeProvider::value(7, 9, 3) / 255.0 + 0.005) * 100));
    EXPECT_EQ(view.getPixelDataString(7, 9, false), want);
    EXPECT_EQ(view.getPixelDataString(300, 9, false), "");
    EXPECT_NE(view.getPixelDataString(300, 9, true).find("no pixel data"), std::string::npos);
    TestView none;
    EXPECT_EQ(none.getPixelDataString(1, 1, true), "");
}

namespace {
int gOverlayCalls = 0;
void countingOverlay(const std::shared_ptr<qorViewerObject>&, bool, int, int, int, int, bool, float, float, float,
                     float, float, float, const qorMatrix4&)
{
    ++gOverlayCalls;
}
} // namespace

TEST_F(ImageView, RenderingIntoAFileReportsUndoneTilesAndPutsThePrintViewportBack)
{
    TempDir dir;
    struct Case {
        const char* what;
        int failing;  // tiles that cannot be read, of 200
        bool current; // the context can be made current
        bool result;
        int percent;      // -1: left as it was
        size_t recovered; // tiles handed to the recovery
    };
    const Case cases[] = {
        {"all tiles", 0, true, true, 0, 0},
        {"150 of 200 done", 50, true, false, 25, 50},
        {"no context", 0, false, false, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto view = std::make_shared<TestView>();
        view->current = c.current;
        FakeProvider p;
        p.tile = 16;
        p.width = 20 * 16;
        p.height = 10 * 16;
        for (int i = 0; i < c.failing; ++i)
            p.failing.insert({(i % 20) * 16, (i / 20) * 16});
        auto* renderer = new RecordingRenderer();
        attachImage(*view, p, renderer);
        view->mOverdrawCallback = &countingOverlay;
        std::vector<std::string> recovered;
        view->setFailedTilesRecoveryFunction(
            nullptr, [&](std::shared_ptr<fileDownloader>, const std::vector<std::string>& tiles, int count) {
                recovered = tiles;
                EXPECT_EQ(count, -1);
            });
        int percent = -1;
        const std::string path = (dir.path() / "print.tif").string();
        fs::remove(path);
        EXPECT_EQ(view->renderIntoFile(path, 320, 160, &percent), c.result);
        EXPECT_EQ(percent, c.percent);
        EXPECT_EQ(recovered.size(), c.recovered);
        EXPECT_EQ(fs::exists(path), c.result);
        // While tiles were converted the overlay drew in print geometry with its hook in
        // place; afterwards neither is left behind, whatever the outcome.
        for (const qorRect& r : renderer->printViewports) {
            EXPECT_EQ(r.bottom, 160);
            EXPECT_EQ(r.right, 320);
        }
        for (bool hooked : renderer->overlayHooked)
            EXPECT_TRUE(hooked);
        const qorRect after = qorLayerWidget::sRendering4PrintViewport;
        EXPECT_EQ(after.top + after.left + after.bottom + after.right, 0);
        EXPECT_EQ(renderer->mOverdrawCallback, nullptr);
        EXPECT_EQ(renderer->mOverdrawObject, nullptr);
    }
    EXPECT_EQ(QORImageViewGL::failedTilesPercent(0, 0), 0);
    EXPECT_EQ(QORImageViewGL::failedTilesPercent(3, 1), 66);
    TestView none;
    EXPECT_FALSE(none.renderIntoFile((dir.path() / "x.tif").string(), 10, 10, nullptr));
}

TEST_F(ImageView, MouseEventsGoToOneHookInOrderOfPrecedence)
{
    // Without an overlay every event goes on, to the layout's hook before the widget's
    // before the plain one, with -1 as the last argument.
    struct Case {
        bool layout, widget, plain;
        const char* receiver;
    };
    for (const Case& c : {Case{true, true, true, "layout"}, Case{false, true, true, "widget"},
                          Case{false, false, true, "plain"}, Case{false, false, false, ""}}) {
        SCOPED_TRACE(c.receiver);
        TestView v;
        std::string got;
        int last = 0;
        if (c.layout)
            v.setMouseEvent4LayoutCallback(nullptr, [&](std::shared_ptr<qorImagesLayout>, int, int, int, int, int,
                                                        int flag) { got += "layout", last = flag; });
        if (c.widget)
            v.setMouseEvent4WidgetCallback(nullptr, [&](std::shared_ptr<QORImageViewGL>, int, int, int, int, int,
                                                        int flag) { got += "widget", last = flag; });
        int userData = 0;
        if (c.plain)
            v.setMouseEventCallback(&userData, [&](void* data, int, int, int, int, int, int flag) {
                got += data == &userData ? "plain" : "plain with other data";
                last = flag;
            });
        EXPECT_FALSE(v.mouseEvent(kMouseLeftDown, 10, 20, 1, 2));
        EXPECT_EQ(got, c.receiver);
        if (!got.empty()) {
            EXPECT_EQ(last, -1);
        }
    }
}
