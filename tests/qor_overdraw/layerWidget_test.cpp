// Bitmap widgets: their states and pictures, their box and hit test, and their drawing as
// textures and as raster pictures on an offscreen context, read back pixel by pixel; the
// watermark tiles of a layer master and the extras of layer items.
#include "app/qorViewerInstance.h"
#include "foundation/HandyServices.h"
#include "qor_2D/Bitmap.h"
#include "qor_2D/TIFFOutput.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorLayerWidget.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "qor_overdraw/qor_uitext.h"
#include "support/glBlankFrame.h"
#include "support/glTestSupport.h"
#include "support/testSupport.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using lumivane_test::Rgba8;

namespace {

const Rgba8 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255},
    kBlack{0, 0, 0, 255};

// An opaque picture in four quadrants: red top left, green top right, blue bottom left,
// white bottom right, so that position, orientation and rows skipped all show.
void writeQuadrants(const std::string& path, int width, int height)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    Bitmap b;
    b.setData(width, height, 4, 8, nullptr, true);
    b.colorType = Bitmap::kColorRGB;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2, bottom = y >= height / 2;
            const Rgba8 c = bottom ? (right ? kWhite : kBlue) : (right ? kGreen : kRed);
            uint8_t* p = b.getData() + size_t(y) * size_t(b.getRowBytes()) + size_t(x) * 4;
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = 255;
        }
    ASSERT_TRUE(TIFFOutput(path).writeBitmapToFile(b, 1, 72.0f, false)) << path;
}

// A picture of one colour; its width tells the pictures of a widget apart.
void writePlain(const std::string& path, int width, int height)
{
    Bitmap b;
    b.setData(width, height, 4, 8, nullptr, true);
    b.colorType = Bitmap::kColorRGB;
    std::fill(b.getData(), b.getData() + b.getByteCount(), uint8_t(200));
    ASSERT_TRUE(TIFFOutput(path).writeBitmapToFile(b, 1, 72.0f, false)) << path;
}

// A master of a runtime instance whose view is `width` x `height`, image and view pixels
// alike.
struct Host {
    static constexpr int kWidth = 200, kHeight = 150;
    explicit Host(int width = kWidth, int height = kHeight)
    {
        qorLayerMaster::installInHost();
        instance = qorViewerInstance::createInstance("layerWidgetTest");
        view = std::make_shared<View>();
        master = std::dynamic_pointer_cast<qorLayerMaster>(instance->QORCreateOverdrawObject(view, "view", 1));
        instance->viewport().mContainer = {0, 0, double(height), double(width)};
        instance->viewport().mViewport = {0, 0, double(height), double(width)};
        master->setViewTransform(0, 0, width, height, 0, 0, 0, 0, 1, 72, kIdentityMatrix4);
    }
    ~Host()
    {
        master.reset();
        instance->QORDestroyOverdrawObject(view.get());
        qorViewerInstance::removeInstanceRef(instance);
        qorLayerMasterCore::setFactory(nullptr);
    }
    struct View : qorViewerObject {};
    std::shared_ptr<qorViewerInstance> instance;
    std::shared_ptr<View> view;
    std::shared_ptr<qorLayerMaster> master;
};

class LayerWidgetGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        context = std::make_unique<lumivane_test::EglOffscreenContext>(Host::kWidth, Host::kHeight);
        if (!context->ok())
            LUMIVANE_SKIP_UNLESS_CI() << context->error();
        host = std::make_unique<Host>();
        clear();
    }
    void TearDown() override
    {
        host.reset();
        qorLayerWidget::sUseTexture = true;
        qorLayerWidget::sIgnoreRadiusCorrection = false;
    }
    static void clear() { lumivane_test::clearToBlackFrame(Host::kWidth, Host::kHeight); }
    // The pixel at (x, y) in view pixels, y downwards.
    static Rgba8 at(int x, int y) { return lumivane_test::readPixel(x, Host::kHeight - 1 - y); }

    std::shared_ptr<qorLayerWidget> widget(const std::string& path, float x, float y)
    {
        auto w = std::make_shared<qorLayerWidget>(host->master);
        EXPECT_TRUE(w->init({double(y), double(x), double(y), double(x)}, path, false, 0));
        w->setParentRect({0, 0, Host::kHeight, Host::kWidth});
        return w;
    }

    lumivane_test::TempDir dir;
    std::unique_ptr<lumivane_test::EglOffscreenContext> context;
    std::unique_ptr<Host> host;
};

struct Probe {
    int x, y;
    Rgba8 colour;
};

// Colour within 8 levels; the frame buffer's alpha, which blending changes, is not compared.
::testing::AssertionResult colourNear(Rgba8 got, Rgba8 want)
{
    want.a = got.a;
    return lumivane_test::pixelNear(got, want, 8);
}

void expectPixels(const std::vector<Probe>& probes)
{
    for (const Probe& p : probes)
        EXPECT_TRUE(colourNear(lumivane_test::readPixel(p.x, Host::kHeight - 1 - p.y), p.colour))
            << "at (" << p.x << ", " << p.y << ")";
}

} // namespace

TEST(LayerWidget, StatesShowTheirPicturesAndReturnFromAHover)
{
    lumivane_test::TempDir dir;
    const std::string base = dir.str() + "/button";
    // Widths tell the pictures apart: up 10, down 12, over 14, up neutral 16.
    writePlain(base + "_up.tif", 10, 4);
    writePlain(base + "_down.tif", 12, 4);
    writePlain(base + "_over.tif", 14, 4);
    writePlain(base + "_up_neutral.tif", 16, 4);

    auto master = std::make_shared<qorLayerMaster>(nullptr, nullptr);
    std::vector<std::pair<int, bool>> temporaryShows; // (state, shown) as the tooltips hear them
    auto widget = std::make_shared<qorLayerWidget>(master);
    qorLayerItem::sTooltipHooks.setTemporaryShowState = [&](qorTooltip&, bool shown) {
        temporaryShows.emplace_back(widget->mState, shown);
    };
    widget->mTooltips.push_back(std::shared_ptr<qorTooltip>(reinterpret_cast<qorTooltip*>(&temporaryShows),
                                                            [](qorTooltip*) {})); // never touched by the widget
    ASSERT_TRUE(widget->init({0, 0, 0, 0}, base, true, 0));

    const auto width = [](const std::shared_ptr<qorOSBitmapMacOSX>& b) { return b ? b->source->getWidth() : 0; };
    struct Step {
        const char* what;
        void (qorLayerWidget::*action)();
        int state, previous, picture, neutral;
        bool click, over;
    };
    const Step steps[] = {
        {"after init: released", nullptr, 2, 2, 12, 0, false, false},
        {"clicked shows the up picture", &qorLayerWidget::setMouseClickState, 1, 1, 10, 16, true, false},
        {"released shows the down picture", &qorLayerWidget::setMouseReleaseState, 2, 2, 12, 0, false, false},
        {"hover keeps the state to return to", &qorLayerWidget::setMouseOverState, 3, 2, 14, 0, false, true},
        {"leaving returns to released", &qorLayerWidget::setPreviousState, 2, 2, 12, 0, false, false},
        {"clicked again", &qorLayerWidget::setMouseClickState, 1, 1, 10, 16, true, false},
        {"no disabled picture: the last stays, the neutral goes", &qorLayerWidget::setDisableState, 4, 4, 10, 0, false,
         false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.action)
            (widget.get()->*s.action)();
        EXPECT_EQ(widget->state(), s.state);
        EXPECT_EQ(widget->previousState(), s.previous);
        EXPECT_EQ(width(widget->mCurrentBitmap), s.picture);
        EXPECT_EQ(width(widget->mCurrentNeutralBitmap), s.neutral);
        EXPECT_EQ(widget->isMouseClick(), s.click);
        EXPECT_EQ(widget->isMouseOver(), s.over);
    }
    // The tooltips were shown for the moment while clicked or hovered.
    EXPECT_EQ(temporaryShows, (std::vector<std::pair<int, bool>>{
                                  {2, false}, {1, true}, {2, false}, {3, true}, {2, false}, {1, true}, {4, false}}));

    // The same state again asks for no redraw.
    master->manageNeedsDisplay();
    ASSERT_FALSE(master->needsDisplay());
    widget->setDisableState();
    EXPECT_FALSE(master->needsDisplay());
    widget->setMouseReleaseState();
    EXPECT_TRUE(master->needsDisplay());

    widget->mTooltips.clear();
    qorLayerItem::sTooltipHooks = {};
}

TEST(LayerWidget, PicturesLoadOnlyWhenTheyExist)
{
    lumivane_test::TempDir dir;
    const std::string base = dir.str() + "/icon";
    writePlain(base + "_up.tif", 10, 4);
    writePlain(base + "_down.tif", 12, 4);
    writePlain(dir.str() + "/single.tif", 20, 8);
    writePlain(dir.str() + "/pressed.tif", 22, 8);
    auto master = std::make_shared<qorLayerMaster>(nullptr, nullptr);

    // The "_over" picture is required.
    EXPECT_FALSE(qorLayerWidget(master).init({0, 0, 0, 0}, base, true, 0));
    EXPECT_FALSE(qorLayerWidget(master).init({0, 0, 0, 0}, dir.str() + "/missing.tif", false, 0));
    EXPECT_FALSE(qorLayerWidget(master).init({0, 0, 0, 0}, "", false, 0));

    // A pressed picture needs a picture first; then state 2 shows it.
    qorLayerWidget single(master);
    EXPECT_FALSE(single.loadDownBitmap(dir.str() + "/pressed.tif"));
    ASSERT_TRUE(single.init({5, 5, 5, 5}, dir.str() + "/single.tif", false, 0));
    EXPECT_EQ(single.state(), 1);
    EXPECT_FALSE(single.loadDownBitmap(dir.str() + "/missing.tif"));
    EXPECT_FALSE(single.mDownBitmap);
    ASSERT_TRUE(single.loadDownBitmap(dir.str() + "/pressed.tif"));
    single.setBitmapState(2);
    EXPECT_EQ(single.mCurrentBitmap->source->getWidth(), 22);
    // Without a disabled picture a single picture widget keeps showing what it showed.
    single.setDisableState();
    EXPECT_EQ(single.mCurrentBitmap->source->getWidth(), 22);

    // A quarter turn swaps the picture's sides.
    qorLayerWidget turned(master);
    ASSERT_TRUE(turned.init({0, 0, 0, 0}, dir.str() + "/single.tif", false, 1));
    EXPECT_EQ(turned.width(), 8);
    EXPECT_EQ(turned.height(), 20);
}

TEST(LayerWidget, APictureIsSharedWhileItsFileStaysTheSame)
{
    lumivane_test::TempDir dir;
    const std::string path = dir.str() + "/shared.tif";
    writePlain(path, 20, 8);
    auto master = std::make_shared<qorLayerMaster>(nullptr, nullptr);
    qorLayerWidget first(master), second(master);
    ASSERT_TRUE(first.init({0, 0, 0, 0}, path, false, 0));
    ASSERT_TRUE(second.init({0, 0, 0, 0}, path, false, 0));
    // One decoded picture, but each widget its own drawing form: one widget's tint and
    // opacity never show in another's.
    EXPECT_EQ(first.mUpBitmap->source, second.mUpBitmap->source);
    EXPECT_NE(first.mUpBitmap, second.mUpBitmap);
    first.mUpBitmap->scaleBitmap(-1, -1, {0.5f, 0.5f, 0.5f}, 0.5f);
    EXPECT_FALSE(second.mUpBitmap->scaled);

    // A rewritten file is read again, while the widgets that showed it keep their picture;
    // a removed one loads no more.
    writePlain(path, 30, 8);
    qorLayerWidget third(master);
    ASSERT_TRUE(third.init({0, 0, 0, 0}, path, false, 0));
    EXPECT_EQ(third.mUpBitmap->source->getWidth(), 30);
    EXPECT_EQ(first.mUpBitmap->source->getWidth(), 20);
    std::filesystem::remove(path);
    EXPECT_FALSE(qorLayerWidget(master).init({0, 0, 0, 0}, path, false, 0));
}

TEST(LayerWidget, SizeFromThePictureAtTheUIScaleAndHalfOpenBox)
{
    lumivane_test::TempDir dir;
    writePlain(dir.str() + "/p.tif", 20, 10);
    auto master = std::make_shared<qorLayerMaster>(nullptr, nullptr);
    // Image and view pixels alike, the view rectangle at the window's origin.
    master->setViewTransform(0, 0, 400, 300, 0, 0, 0, 0, 1, 72, kIdentityMatrix4);
    const float savedScale = uiScaler::mScale;
    uiScaler::mScale = 1.5f;
    qorLayerWidget widget(master);
    ASSERT_TRUE(widget.init({40, 100, 40, 100}, dir.str() + "/p.tif", false, 0));
    uiScaler::mScale = savedScale;
    EXPECT_EQ(widget.width(), 30);
    EXPECT_EQ(widget.height(), 15);

    struct Hit {
        int x, y;
        bool inside;
    };
    for (const Hit h : {Hit{100, 40, true}, Hit{129, 54, true}, Hit{130, 40, false}, Hit{100, 55, false},
                        Hit{99, 45, false}, Hit{110, 39, false}}) {
        EXPECT_EQ(widget.contains(h.x, h.y, true), h.inside) << h.x << ", " << h.y << " in view";
        EXPECT_EQ(widget.contains(h.x, h.y, false), h.inside) << h.x << ", " << h.y << " in the image";
    }
    // A hot spot moves the box in view pixels; with zoom 2 the image box stays its size
    // in view pixels, half of it in image pixels.
    widget.mHotSpot = {-15, -5};
    master->setViewTransform(0, 0, 400, 300, 0, 0, 0, 0, 2, 72, kIdentityMatrix4);
    widget.makeBoundingRect(false);
    EXPECT_DOUBLE_EQ(widget.mViewBox.left, 185);
    EXPECT_DOUBLE_EQ(widget.mViewBox.top, 75);
    EXPECT_DOUBLE_EQ(widget.mViewBox.right, 215);
    EXPECT_DOUBLE_EQ(widget.mBoundingRect.left, 92.5);
    EXPECT_DOUBLE_EQ(widget.mBoundingRect.right, 107.5);
    // setSize never moves the widget.
    widget.setSize(50, 60, true);
    EXPECT_DOUBLE_EQ(widget.mRect.left, 100);
    EXPECT_DOUBLE_EQ(widget.mRect.right, 150);
    EXPECT_DOUBLE_EQ(widget.mRect.bottom, 100);
}

TEST(LayerWidget, TextureQuadWidensToTheHalfDiagonal)
{
    struct Row {
        float hx, hy, bw, bh;
        bool ignore;
        float tx, ty, ox, oy;
    };
    const float r100 = 100 / std::sqrt(2.0f);
    for (const Row& r : {
             Row{0, 0, 100, 20, false, 100, r100, 0, (r100 - 20) / 2}, // wide: taller, picture centred
             Row{0, 0, 20, 100, false, r100, 100, (r100 - 20) / 2, 0}, // tall: wider
             Row{0, 0, 50, 50, false, 50, 50, 0, 0},                   // square: as it is
             Row{0, 0, 100, 20, true, 100, 20, 0, 0},                  // correction off
             Row{-5, 3, 10, 10, true, 20, 16, 0, 0},                   // the hot spot on both sides
         }) {
        const auto q = qorLayerWidget::textureQuad(r.hx, r.hy, r.bw, r.bh, r.ignore);
        EXPECT_NEAR(q.tx, r.tx, 0.01) << r.bw << " x " << r.bh;
        EXPECT_NEAR(q.ty, r.ty, 0.01) << r.bw << " x " << r.bh;
        EXPECT_NEAR(q.ox, r.ox, 0.01) << r.bw << " x " << r.bh;
        EXPECT_NEAR(q.oy, r.oy, 0.01) << r.bw << " x " << r.bh;
    }
}

TEST_F(LayerWidgetGL, DrawnAsTextureAndAsRasterInItsBox)
{
    const std::string path = dir.str() + "/quads.tif";
    writeQuadrants(path, 40, 20);

    // As a texture the picture is centred in a quad as tall as its half diagonal
    // (28.3): it starts 4 pixels below the position.
    auto textured = widget(path, 60, 50);
    ASSERT_TRUE(textured->usesTexture());
    textured->onPaintOpenGLContext();
    expectPixels({{70, 59, kRed},
                  {90, 59, kGreen},
                  {70, 69, kBlue},
                  {90, 69, kWhite},
                  {70, 52, kBlack},
                  {70, 76, kBlack},
                  {57, 60, kBlack},
                  {102, 60, kBlack}});
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // With the switch off the next widget draws raster pixels at the position itself.
    clear();
    qorLayerWidget::sUseTexture = false;
    auto raster = widget(path, 60, 50);
    ASSERT_FALSE(raster->usesTexture());
    raster->onPaintOpenGLContext();
    expectPixels({{61, 51, kRed},
                  {98, 51, kGreen},
                  {61, 68, kBlue},
                  {98, 68, kWhite},
                  {70, 48, kBlack},
                  {70, 71, kBlack},
                  {58, 60, kBlack},
                  {101, 60, kBlack}});

    // A picture that runs off the bottom keeps its visible rows: its top half.
    clear();
    raster->setPos(60, 140, false);
    raster->onPaintOpenGLContext();
    expectPixels({{70, 141, kRed}, {90, 148, kGreen}, {70, 138, kBlack}});

    // Hidden or at opacity 0 nothing shows.
    clear();
    raster->setPos(60, 50, false);
    raster->show(false);
    raster->onPaintOpenGLContext();
    textured->setOpacity(0);
    textured->onPaintOpenGLContext();
    expectPixels({{70, 59, kBlack}, {70, 55, kBlack}});
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(LayerWidgetGL, WidePictureFillsTheCorrectedQuadAndTurnsWithTheLiveRotation)
{
    const std::string wide = dir.str() + "/wide.tif";
    writeQuadrants(wide, 100, 20);
    // 100 x 20 in a quad of 100 x 70.7: the picture's rows are 25.4 .. 45.4 below its top.
    auto w = widget(wide, 50, 20);
    w->onPaintOpenGLContext();
    expectPixels(
        {{60, 48, kRed}, {140, 48, kGreen}, {60, 62, kBlue}, {140, 62, kWhite}, {100, 43, kBlack}, {100, 68, kBlack}});
    // Without the correction the quad is the picture.
    clear();
    qorLayerWidget::sIgnoreRadiusCorrection = true;
    w->onPaintOpenGLContext();
    expectPixels({{60, 23, kRed}, {140, 23, kGreen}, {60, 37, kBlue}, {140, 37, kWhite}, {100, 42, kBlack}});

    // A square picture turned by a live rotation of 90 degrees is drawn turned clockwise
    // by a quarter about its box centre: red moves from top left to top right.
    clear();
    const std::string square = dir.str() + "/square.tif";
    writeQuadrants(square, 40, 40);
    auto s = widget(square, 100, 60);
    s->mLiveRotation = 90;
    s->onPaintOpenGLContext();
    expectPixels({{130, 70, kRed}, {130, 90, kGreen}, {110, 70, kBlue}, {110, 90, kWhite}});
    clear();
    s->mLiveRotation = 0;
    s->onPaintOpenGLContext();
    expectPixels({{110, 70, kRed}, {130, 70, kGreen}, {110, 90, kBlue}, {130, 90, kWhite}});
}

TEST(LayerMasterWatermark, TilesCoverTheViewFromItsOrigin)
{
    // The patch is 512 view pixels wide whatever its picture's size; a view of 1200 x 700
    // holds tiles at x 0, 512, 1024 and y 0, 512.
    const int width = 1200, height = 700;
    lumivane_test::EglOffscreenContext context(width, height);
    if (!context.ok())
        LUMIVANE_SKIP_UNLESS_CI() << context.error();
    lumivane_test::TempDir dir;
    // Red in the top-left quadrant of each tile, white in the bottom-right one.
    writeQuadrants(dir.str() + "/assets/watermark.tif", 32, 32);
    Host host(width, height);
    host.master->mResourcesPath = dir.str();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Zoom 2, image origin (7, 3): the tiles are anchored at the view's origin all the same.
    host.master->setViewTransform(0, 0, width, height, 0, 0, 7, 3, 2, 72, kIdentityMatrix4);
    host.master->renderWatermark();
    ASSERT_TRUE(host.master->mWatermarkPatch);
    EXPECT_EQ(host.master->mWatermarkPatch->mOpacity, 200);
    EXPECT_EQ(host.master->mWatermarkPatch->width(), 512);
    // At opacity 200 the picture's alpha and the quad's colour both carry 200 / 255.
    const uint8_t v = uint8_t(255.0 * (200.0 / 255) * (200.0 / 255));
    const Rgba8 red{v, 0, 0, 255}, white{v, v, v, 255};
    const auto at = [&](int x, int y) { return lumivane_test::readPixel(x, height - 1 - y); };
    for (int x = 0; x < width; x += 512)
        for (int y = 0; y < height; y += 512) {
            SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
            EXPECT_TRUE(colourNear(at(x + 5, y + 5), red));
            EXPECT_TRUE(colourNear(at(x + 150, y + 150), red));
            if (x + 300 < width && y + 300 < height) {
                EXPECT_TRUE(colourNear(at(x + 300, y + 300), white));
            }
        }
}

TEST_F(LayerWidgetGL, MissingWatermarkIsTriedOnce)
{
    host->master->mResourcesPath = dir.str() + "/none";
    host->master->renderWatermark();
    ASSERT_TRUE(host->master->mWatermarkPatch); // kept, without picture and width
    EXPECT_EQ(host->master->mWatermarkPatch->width(), 0);
    // Now there is a picture, but the master does not look again.
    writeQuadrants(dir.str() + "/none/assets/watermark.tif", 32, 32);
    host->master->renderWatermark();
    EXPECT_TRUE(lumivane_test::pixelNear(at(4, 4), kBlack, 0));
    host->master->destroyWatermarkPatch();
    host->master->renderWatermark();
    EXPECT_TRUE(colourNear(at(4, 4), Rgba8{157, 0, 0, 255}));
}

TEST_F(LayerWidgetGL, DeleteIconShowsBesideAnItemAndLingers)
{
    writeQuadrants(dir.str() + "/assets/delete.tif", 50, 50);
    host->master->mResourcesPath = dir.str();
    auto item = std::make_shared<qorLayerItem>(host->master);
    item->setRect({40, 30, 60, 70}, false, false); // top 40, left 30, bottom 60, right 70
    item->setEnableDeleteIcon(true);
    ASSERT_TRUE(item->mDeleteIcon);
    EXPECT_EQ(item->mDeleteIcon->mOpacity, 150);

    // Not hovered and not lingering: no icon.
    item->onPaintOpenGLContext();
    expectPixels({{110, 35, kBlack}});

    // Hovered a moment ago: the icon is centred at the top-right corner moved by (40, -5),
    // that is at (110, 35), at opacity 150 (in the picture's alpha and the quad's colour).
    // The item reads the clock itself: a paint that the clock read after it shows to have
    // come more than 400 ms after the hover (a loaded machine held it up) proves nothing
    // about lingering, and is made again on a cleared screen.
    const Rgba8 faded{88, 0, 0, 255};
    bool within = false;
    for (int attempt = 0; attempt < 20 && !within; ++attempt) {
        if (attempt > 0)
            clear();
        const int64_t hovered = getTimeInMilliseconds();
        item->mDeleteIconHoverTime = hovered;
        item->onPaintOpenGLContext();
        within = getTimeInMilliseconds() - hovered <= 400;
    }
    ASSERT_TRUE(within) << "no paint came within 400 ms of the hover";
    expectPixels({{100, 25, faded}, {120, 45, {88, 88, 88, 255}}});
    EXPECT_NE(item->mDeleteIconHoverTime, 0);

    // More than 400 ms since: drawn one last time, then the time is forgotten.
    clear();
    item->mDeleteIconHoverTime = getTimeInMilliseconds() - 401;
    item->onPaintOpenGLContext();
    EXPECT_EQ(item->mDeleteIconHoverTime, 0);
    expectPixels({{100, 25, faded}});

    // A read-only item shows none.
    clear();
    item->mEditable = false;
    item->mDeleteIconHoverTime = getTimeInMilliseconds();
    item->onPaintOpenGLContext();
    expectPixels({{100, 25, kBlack}});
}

TEST(LayerItem, NumberBoxWidthsTextAndPlace)
{
    auto master = std::make_shared<qorLayerMaster>(nullptr, nullptr);
    master->setViewTransform(0, 0, 400, 300, 0, 0, 0, 0, 1, 72, kIdentityMatrix4);
    qorLayerItem item(master);
    item.mNumberID = 7;
    EXPECT_EQ(item.numberBoxDescription(), "<root boxWidth='16' boxHeight='16'><textField align='center' x='0' "
                                           "y='0' width='16' text='7'/></root>");
    item.mNumberID = 12345;
    EXPECT_EQ(item.numberBoxDescription(), "<root boxWidth='44' boxHeight='16'><textField align='center' x='0' "
                                           "y='0' width='44' text='12345'/></root>");

    // Left edge from x 90 on, the right edge nearer the image's left side; above the box
    // from y 90 on, below it nearer the top.
    struct Place {
        double left, top;
        float x, y;
    };
    for (const Place p : {Place{90, 100, 82, 88}, Place{89, 100, 111, 88}, Place{90, 89, 82, 105}}) {
        item.setRect({p.top, p.left, p.top + 20, p.left + 30}, false, false);
        const qorTransformVector at = item.numberBoxPosition();
        EXPECT_FLOAT_EQ(at.mPoint.x, p.x) << p.left << ", " << p.top;
        EXPECT_FLOAT_EQ(at.mPoint.y, p.y) << p.left << ", " << p.top;
        EXPECT_TRUE(at.mIsImage);
    }

    // Without a tooltip toolkit the number box, tooltips and their termination are quiet.
    const qorTooltipHooks installed = qorLayerItem::sTooltipHooks;
    qorLayerItem::sTooltipHooks = {};
    item.mTooltips.push_back(nullptr);
    item.renderIDnumber();
    item.showTooltips(false);
    item.onPaintOpenGLContext();
    EXPECT_FALSE(item.mNumberBox);
    item.term();
    EXPECT_TRUE(item.mTooltips.empty());
    qorLayerItem::sTooltipHooks = installed;
}

TEST_F(LayerWidgetGL, LineOverItsShadow)
{
    qorLayerItem item(host->master);
    item.mColor = {0, 1, 0, 1};
    item.drawLine({20, 30.5f}, {180, 30.5f}, 1, {1, 0, 0, 1}, {1, 0, 0, 1});
    // The line itself along the middle of row 30, its red shadow one row lower.
    expectPixels({{100, 30, kGreen}, {100, 31, kRed}, {100, 35, kBlack}, {10, 30, kBlack}});
    GLint mode[2] = {0, 0};
    glGetIntegerv(GL_POLYGON_MODE, mode);
    EXPECT_EQ(mode[0], GL_FILL);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

// A layer's text hangs below and to the right of its view point, in the colour asked for.
TEST_F(LayerWidgetGL, LayerTextSitsBelowAndRightOfItsPoint)
{
    qorLayer layer(host->master);
    layer.setupFont("ignored.ttf", 24);
    layer.drawText(40, 50, {}, "HHHH", {0, 1, 0}, 1, 24);
    int inside = 0, outside = 0;
    for (int y = 0; y < Host::kHeight; ++y)
        for (int x = 0; x < Host::kWidth; ++x) {
            const Rgba8 p = at(x, y);
            if (p.g < 128)
                continue;
            EXPECT_LT(p.r, 64) << "at (" << x << ", " << y << ")";
            (x >= 40 && y >= 50 ? inside : outside)++;
        }
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
}

TEST(LayerWidget, ClassSwitchesAreTheOnesWindowsAndFontsRead)
{
    EXPECT_TRUE(qorLayerWidget::sUseTexture);
    EXPECT_FALSE(qorLayerWidget::sIgnoreRadiusCorrection);
    EXPECT_FALSE(qorLayerWidget::sRendering4Print);
    qorLayerWidget::sDisableDraw = true;
    EXPECT_TRUE(drawDisabledCallback());
    qorLayerWidget::sDisableDraw = false;
    EXPECT_FALSE(drawDisabledCallback());
    const bool client = qorFont::sKXClient;
    qorLayerWidget::sKXClient = !client;
    EXPECT_EQ(qorFont::sKXClient, !client);
    qorLayerWidget::sKXClient = client;
}

TEST_F(LayerWidgetGL, TextureIsReusedForTheSameCopyAndForgottenWhenItFails)
{
    qorLayerWidget w(host->master);
    auto copy = std::make_shared<Bitmap>();
    copy->setData(4, 4, 4, 8, nullptr, true);
    unsigned texture = 0;
    std::shared_ptr<Bitmap> made;
    ASSERT_TRUE(w.create2DTexture(texture, made, copy, 4, 4));
    const unsigned first = texture;
    EXPECT_NE(first, 0u);
    EXPECT_EQ(made, copy);
    GLint filter = 0, wrap = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap);
    EXPECT_EQ(filter, GL_LINEAR);
    EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);
    ASSERT_TRUE(w.create2DTexture(texture, made, copy, 4, 4));
    EXPECT_EQ(texture, first); // the same copy: bound again, not uploaded again

    // A copy GL cannot take (12 bits a sample) leaves no texture and says why.
    auto odd = std::make_shared<Bitmap>();
    odd->setData(4, 4, 4, 12, nullptr, true);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(w.create2DTexture(texture, made, odd, 4, 4));
    EXPECT_EQ(::testing::internal::GetCapturedStderr().rfind(
                  "*** layerWidget texture creation: Problem creating texture: ", 0),
              0u);
    EXPECT_EQ(texture, 0u);
    EXPECT_FALSE(made);
    EXPECT_FALSE(glIsTexture(first));
    glGetError();
}
