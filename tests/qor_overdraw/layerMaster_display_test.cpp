// The overlay render hook in a real GL window (Xvfb): the view's paint hands its
// transform to the layer master, which paints its layers in the view's coordinates; the
// watermark under the layers, the markup layer's kept pictures, and the display-number
// windows of a master.
#include <gtest/gtest.h>

#include "Profiling/DisplayServices.h"
#include "app/qorViewerInstance.h"
#include "foundation/HandyServices.h"
#include "qor_2D/Bitmap.h"
#include "qor_2D/TIFFOutput.h"
#include "qor_overdraw/qorAnnotationsLayer.h"
#include "qor_overdraw/qorDisplayID.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorMarkupPaintCache.h"
#include "qor_overdraw/qor_cocoaview.h"
#include "qor_overdraw/qor_osspecificX11.h"
#include "support/testSupport.h"
#include "windowTestSupport.h"

#include <FL/gl.h>

#include <algorithm>
#include <filesystem>
#include <vector>

using namespace window_test;

namespace {

// Fills the view rectangle of an image rectangle in green.
struct QuadLayer : qorLayer {
    using qorLayer::qorLayer;
    void containerPaint() override
    {
        auto master = mMaster.lock();
        if (!master)
            return;
        ++paints;
        qorTransformVector a(15, 30, true, true, master), b(25, 40, true, true, master);
        a.image2View();
        b.image2View();
        qorViewport& port = viewport();
        port.overwriteViewport(port.mContainer);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, port.mContainer.right, port.mContainer.bottom, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glColor3f(0, 1, 0);
        glRectf(a.mPoint.x, a.mPoint.y, b.mPoint.x, b.mPoint.y);
    }
    int paints = 0;
};

struct View : qorViewerObject {};

// The case's 240 x 160 drawing window at (30, 30), mapped, drawing for `target`, and its GL
// view.
::testing::AssertionResult openViewWindow(qorOSWindowX11*& window, qorGLViewX11*& view, int& target)
{
    window = createOSWindowMacOSXCocoa(true);
    window->create(nullptr, 30, 30, 240, 160, false, {}, false, nullptr, nullptr, 0, nullptr);
    view = window->glView();
    if (!view)
        return ::testing::AssertionFailure() << "the window made no GL view";
    if (!waitMapped(view))
        return ::testing::AssertionFailure() << "the window was not mapped";
    window->setTarget(&target);
    return ::testing::AssertionSuccess();
}

// Ends a case's window and view, and the viewer instance that hosted the view's overlay.
void closeHostedView(qorOSWindowX11* window, const std::shared_ptr<qorViewerInstance>& instance, View& viewObject)
{
    delete window;
    instance->QORDestroyOverdrawObject(&viewObject);
    qorViewerInstance::removeInstanceRef(instance);
    qorLayerMasterCore::setFactory(nullptr);
    Fl::flush();
}

} // namespace

TEST(LayerMasterWindow, OverlayHookPaintsTheLayersInViewCoordinates)
{
    fl_open_display();
    qorLayerMaster::installInHost();
    auto instance = qorViewerInstance::createInstance("layerMasterWindowTest");
    instance->viewport().mContainer = {0, 0, 160, 240};
    auto viewObject = std::make_shared<View>();
    auto master = std::dynamic_pointer_cast<qorLayerMaster>(instance->QORCreateOverdrawObject(viewObject, "view", 1));
    ASSERT_TRUE(master);
    auto layer = std::make_shared<QuadLayer>(master);
    master->addLayer(layer);

    int target = 0;
    qorOSWindowX11* window = nullptr;
    qorGLViewX11* view = nullptr;
    ASSERT_TRUE(openViewWindow(window, view, target));
    window->setUpdateGLViewCallback(&target, [&](void*, float) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // Zoom 2, image origin (10, 20), the view at (100, 50) in the window.
        QOROverdrawRenderCallback(viewObject, false, 100, 50, 120, 100, false, 0, 0, 10, 20, 2, 72, kIdentityMatrix4);
    });
    window->makeDirty();
    // Image (15, 30)..(25, 40) is view (110, 70)..(130, 90).
    EXPECT_TRUE(pumpUntil([&] { return windowPixel(view, 120, 80) == 0x00ff00; }))
        << std::hex << windowPixel(view, 120, 80);
    EXPECT_EQ(windowPixel(view, 105, 80), 0x000000u);
    EXPECT_EQ(windowPixel(view, 120, 92), 0x000000u);
    EXPECT_GE(layer->paints, 1);

    closeHostedView(window, instance, *viewObject);
}

// A long pencil stroke is kept as a picture and blended over the window's frame: the
// window shows what drawing the stroke directly shows, also after a new colour and a
// scrolled view.
TEST(LayerMasterWindow, KeptMarkupPicturesFollowTheirStrokesOnScreen)
{
    fl_open_display();
    qorLayerMaster::installInHost();
    auto instance = qorViewerInstance::createInstance("markupPictureWindowTest");
    instance->viewport().mContainer = instance->viewport().mViewport = {0, 0, 160, 240};
    auto viewObject = std::make_shared<View>();
    auto master = std::dynamic_pointer_cast<qorLayerMaster>(instance->QORCreateOverdrawObject(viewObject, "view", 1));
    ASSERT_TRUE(master);
    auto layer = master->createAnnotationLayer(0);
    layer->createAnnotationNode(std::string("1"));
    auto node = layer->mCurrentNode.lock();
    auto pencil = std::make_shared<qorAnnotationPencil>(master, node);
    pencil->mType = "pen";
    pencil->mColor = {1, 0, 0, 1};
    pencil->mLineThickness = 4;
    pencil->newLine();
    // More segments than are drawn directly, along a line at y = 80.
    for (int i = 0; i <= 3000; ++i)
        pencil->addPoint({20 + 200.0f * float(i) / 3000, 80});
    node->mItems.push_back(pencil);

    int target = 0;
    qorOSWindowX11* window = nullptr;
    qorGLViewX11* view = nullptr;
    ASSERT_TRUE(openViewWindow(window, view, target));
    float scrolled = 0;
    int paints = 0;
    window->setUpdateGLViewCallback(&target, [&](void*, float) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        QOROverdrawRenderCallback(viewObject, false, 0, 0, 240, 160, false, 0, scrolled, 0, 0, 1, 72, kIdentityMatrix4);
        ++paints;
    });
    // The column at x = 120 after two more paints (the second from whatever the first kept).
    const auto column = [&] {
        const int target = paints + 2;
        EXPECT_TRUE(pumpUntil([&] {
            window->makeDirty();
            return paints >= target;
        }));
        std::vector<uint32_t> pixels;
        for (int y = 0; y < 160; ++y)
            pixels.push_back(windowPixel(view, 120, y));
        return pixels;
    };
    // Rows of the column whose colour has the channel.
    const auto rowsWith = [](const std::vector<uint32_t>& pixels, uint32_t channel) {
        std::vector<int> rows;
        for (int y = 0; y < int(pixels.size()); ++y)
            if ((pixels[size_t(y)] & channel) > (channel & 0x404040) && (pixels[size_t(y)] & ~channel & 0xffffff) == 0)
                rows.push_back(y);
        return rows;
    };
    const auto drawnDirectly = [&] {
        qorMarkupPaintCache::sEnabled = false;
        const auto pixels = column();
        qorMarkupPaintCache::sEnabled = true;
        return pixels;
    };
    auto& cache = layer->paintCache();

    column();
    const auto kept = column();
    const int made = cache.redraws();
    EXPECT_GE(made, 1) << "the stroke was not kept";
    EXPECT_EQ(kept, drawnDirectly());
    ASSERT_FALSE(rowsWith(kept, 0xff0000).empty());
    EXPECT_LE(rowsWith(kept, 0xff0000).front(), 80);
    EXPECT_GE(rowsWith(kept, 0xff0000).back(), 79);

    // Recoloured, and scrolled 30 pixels: the stroke moves up with the image.
    pencil->mColor = {0, 0, 1, 1};
    column();
    const auto blue = column();
    EXPECT_GT(cache.redraws(), made);
    EXPECT_EQ(blue, drawnDirectly());
    EXPECT_TRUE(rowsWith(blue, 0xff0000).empty());
    EXPECT_FALSE(rowsWith(blue, 0x0000ff).empty());
    scrolled = 30;
    column();
    const auto moved = column();
    EXPECT_EQ(moved, drawnDirectly());
    ASSERT_FALSE(rowsWith(moved, 0x0000ff).empty());
    EXPECT_LE(rowsWith(moved, 0x0000ff).back(), 55);
    qorMarkupPaintCache::sEnabled = true;

    closeHostedView(window, instance, *viewObject);
}

TEST(LayerMasterWindow, DisplayNumbersByClampedIndexComeAndGoTogether)
{
    fl_open_display();
    const std::string saved = commonFolders::customViewerResourcesPath;
    commonFolders::customViewerResourcesPath = (lumivane_test::binDir().parent_path() / "resources").string();
    auto master = std::make_shared<qorLayerMaster>(nullptr, nullptr);
    double screen[4] = {0, 0, 0, 0};
    DisplayServices::getDisplayRectFromIndexTopDown(0, screen);
    ASSERT_GT(screen[3], 0) << "no display 0";

    struct Case {
        int index;
        const char* picture;
        int number;
        size_t shown;
    };
    for (const Case& c : {Case{-3, "/assets/1.tif", 0, 1}, Case{9, "/assets/6.tif", 5, 2},
                          Case{0, "/assets/1.tif", 0, 2}, Case{5, "/assets/6.tif", 5, 2}}) {
        SCOPED_TRACE(c.index);
        master->showDisplayIconID(c.index, true);
        ASSERT_EQ(master->mDisplayIcons.size(), c.shown); // the same display is not shown twice
        const auto& icon = *std::find_if(master->mDisplayIcons.begin(), master->mDisplayIcons.end(),
                                         [&](const auto& i) { return i->number() == c.number; });
        EXPECT_EQ(icon->path(), commonFolders::customViewerResourcesPath + c.picture);
        ASSERT_NE(icon->window(), nullptr);
        EXPECT_TRUE(icon->window()->isCreated());
    }
    // Display 0 is the screen: its number stands in its middle.
    const auto& first = master->mDisplayIcons.front();
    qorOSWindowX11* window = first->window();
    EXPECT_NEAR(window->x() + window->width() / 2.0, (screen[1] + screen[3]) / 2, 1);
    EXPECT_NEAR(window->y() + window->height() / 2.0, (screen[0] + screen[2]) / 2, 1);
    ASSERT_TRUE(waitMapped(window->overlayView()));
    // "1" lights its two right-hand segments.
    EXPECT_TRUE(pumpUntil([&] { return windowPixel(window->overlayView(), 84, 50) == 0xffffff; }));

    // Hiding a display that shows no number changes nothing; hiding one that does hides all.
    master->showDisplayIconID(3, false);
    EXPECT_EQ(master->mDisplayIcons.size(), 2u);
    master->showDisplayIconID(12, false);
    EXPECT_TRUE(master->mDisplayIcons.empty());

    commonFolders::customViewerResourcesPath = saved;
    Fl::flush();
}

TEST(LayerMasterWindow, WatermarkIsPaintedUnderTheLayersWhenAsked)
{
    fl_open_display();
    lumivane_test::TempDir resources;
    // A 32-pixel watermark, red in its top-left quarter; the patch stretches it to 512.
    std::filesystem::create_directories(resources.path() / "assets");
    Bitmap picture;
    picture.setData(32, 32, 4, 8, nullptr, true);
    picture.colorType = Bitmap::kColorRGB;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            uint8_t* p = picture.getData() + size_t(y) * size_t(picture.getRowBytes()) + size_t(x) * 4;
            p[0] = x < 16 && y < 16 ? 255 : 0;
            p[1] = p[2] = 0;
            p[3] = 255;
        }
    ASSERT_TRUE(
        TIFFOutput((resources.path() / "assets/watermark.tif").string()).writeBitmapToFile(picture, 1, 72, false));
    qorLayerMaster::installInHost();
    auto instance = qorViewerInstance::createInstance("layerMasterWatermarkTest");
    instance->viewport().mContainer = {0, 0, 160, 240};
    instance->viewport().mViewport = {0, 0, 160, 240};
    auto viewObject = std::make_shared<View>();
    auto master = std::dynamic_pointer_cast<qorLayerMaster>(instance->QORCreateOverdrawObject(viewObject, "view", 1));
    ASSERT_TRUE(master);
    master->mResourcesPath = resources.str();
    auto layer = std::make_shared<QuadLayer>(master);
    master->addLayer(layer);

    int target = 0;
    qorOSWindowX11* window = nullptr;
    qorGLViewX11* view = nullptr;
    ASSERT_TRUE(openViewWindow(window, view, target));
    bool watermark = true;
    window->setUpdateGLViewCallback(&target, [&](void*, float) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        QOROverdrawRenderCallback(viewObject, false, 0, 0, 240, 160, watermark, 0, 0, 0, 0, 1, 72, kIdentityMatrix4);
    });
    // Red at opacity 200 (both the picture's alpha and the quad's colour): about 157.
    const auto watermarkRed = [&](int x, int y) {
        const uint32_t p = windowPixel(view, x, y);
        return (p & 0xffff) == 0 && (p >> 16) >= 150 && (p >> 16) <= 165;
    };
    window->makeDirty();
    EXPECT_TRUE(pumpUntil([&] { return watermarkRed(5, 5) && watermarkRed(230, 150); }))
        << std::hex << windowPixel(view, 5, 5);
    EXPECT_EQ(windowPixel(view, 20, 35), 0x00ff00u); // the layer over it: image (15, 30)..(25, 40)
    watermark = false;
    window->makeDirty();
    EXPECT_TRUE(pumpUntil([&] { return windowPixel(view, 5, 5) == 0; })) << std::hex << windowPixel(view, 5, 5);

    closeHostedView(window, instance, *viewObject);
}
