// The image item's cell painted offscreen and read back: the checkerboard, the frames of
// the drag preview and the selected image, the veil of highlighted markups, the
// "Initializing..." cell; mouse routing to the view; and the progress objects.
#include "viewer/imgFixture.h"

#include "qor_viewer/QORImageProvider.h"

#include <GL/gl.h>

using namespace imgtest;
using lumivane_test::readPixel;
using lumivane_test::Rgba8;

namespace {

// What shows on screen: red, green and blue within the tolerance (the window's alpha is not seen).
::testing::AssertionResult rgbNear(Rgba8 got, Rgba8 want, int tolerance)
{
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << int(got.r) << "," << int(got.g) << "," << int(got.b) << " want "
                                         << int(want.r) << "," << int(want.g) << "," << int(want.b);
}

class ImgPaint : public ImgFixture {
protected:
    // A pixel of the canvas window, y counted from the top.
    Rgba8 at(int x, int yFromTop) const { return readPixel(x, context->height() - 1 - yFromTop); }
    void clearTo(float r, float g, float b)
    {
        glViewport(0, 0, context->width(), context->height());
        glDisable(GL_SCISSOR_TEST);
        glClearColor(r, g, b, 1);
        glClearDepth(1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // Canvas-sized viewport record, as the canvas's frame leaves it.
    void canvasViewport()
    {
        layout->viewport().mContainer = {0, 0, double(context->height()), double(context->width())};
        layout->viewport().mViewport = layout->viewport().mContainer;
    }
};

// A provider that reports a number of tiles it could not read.
struct FailingProvider : QORImageProvider {
    bool initWithContentsOfFile(const std::string&, int32_t, int32_t) override { return true; }
    std::string reasonForInitFailure() override { return {}; }
    int32_t imageWidth() override { return 256; }
    int32_t imageHeight() override { return 256; }
    int32_t tileWidth() override { return 256; }
    int32_t tileHeight() override { return 256; }
    int32_t levelCount() override { return 1; }
    int32_t levelIndex() override { return 0; }
    bool setLevelIndex(int32_t) override { return true; }
    using QORImageProvider::readDataForTileAt;
    bool readDataForTileAt(int32_t, int32_t, Bitmap&, bool) override { return false; }
    bool readDataForImageInto(Bitmap&, uint32_t, uint32_t) override { return false; }
    int32_t spp() override { return 4; }
    int32_t bps() override { return 8; }
    bool hasAlpha() override { return false; }
    bool isNColor() override { return false; }
    bool isCMYK() override { return true; }
    float dpi() override { return 300; }
    float maxVal() override { return 255; }
    const std::vector<std::string>* getFailedTiles() override { return failed.empty() ? nullptr : &failed; }
    std::vector<std::string> failed;
};

} // namespace

// 2·⌊size / 16⌋ cells of 8 pixels each way, from the bottom-left corner, 0.4 and 0.6 grey.
TEST_F(ImgPaint, CheckerboardCells)
{
    struct Case {
        int width, height;
        int columns, rows;
    };
    const Case cases[] = {{100, 50, 12, 6}, {64, 16, 8, 2}, {15, 40, 0, 0}, {40, 15, 0, 0}};
    const Rgba8 dark{102, 102, 102, 255}, light{153, 153, 153, 255}, red{255, 0, 0, 255};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        clearTo(1, 0, 0);
        glViewport(0, 0, c.width, c.height);
        layout->renderChecker(c.width, c.height);
        glFinish();
        int columns = 0, rows = 0;
        // Count the cells along the bottom row and the left column (GL's origin).
        for (int x = 4; x < c.width; x += 8)
            if (!rgbNear(readPixel(x, 4), red, 0))
                ++columns;
        for (int y = 4; y < c.height; y += 8)
            if (!rgbNear(readPixel(4, y), red, 0))
                ++rows;
        EXPECT_EQ(columns, c.columns);
        EXPECT_EQ(rows, c.rows);
        if (c.columns > 0) {
            EXPECT_TRUE(rgbNear(readPixel(4, 4), dark, 1));
            EXPECT_TRUE(rgbNear(readPixel(12, 4), light, 1));
            EXPECT_TRUE(rgbNear(readPixel(12, 12), dark, 1));
            EXPECT_TRUE(rgbNear(readPixel(c.columns * 8 + 1, 4), red, 0)) << "nothing past the last cell";
        }
    }
}

// The yellow frame of a drag preview, the green one of the selected image among several,
// none for a lone image or with the option off.
TEST_F(ImgPaint, Frames)
{
    struct Case {
        const char* what;
        bool temporary, selected;
        int images;
        bool highlightOption;
        Rgba8 edge; // on the cell's edge, over black
        float width;
    };
    const Rgba8 black{0, 0, 0, 255};
    const Case cases[] = {
        {"drag preview", true, false, 1, false, {179, 179, 0, 255}, 16},
        {"drag preview, selected", true, true, 2, true, {179, 179, 0, 255}, 16},
        {"selected of two", false, true, 2, true, {0, 143, 0, 255}, 8},
        {"selected, alone", false, true, 1, true, black, 0},
        {"selected of two, option off", false, true, 2, false, black, 0},
        {"not selected", false, false, 2, true, black, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (auto& img : layout->mImages)
            img->term();
        layout->mImages.clear();
        auto img = std::make_shared<ProbeImg>(layout);
        layout->mImages.push_back(img);
        for (int i = 1; i < c.images; ++i)
            layout->mImages.push_back(std::make_shared<ProbeImg>(layout));
        layout->mSelectedImg = c.selected ? img : nullptr;
        layout->config.imgHighlightEnabled = c.highlightOption;
        img->mIsTemporary = c.temporary;
        img->mSetupState = qorImg::kSetupReady;
        img->mRect = {100, 100, 200, 300}; // top, left, bottom, right
        canvasViewport();
        clearTo(0, 0, 0);
        img->paint(100, 100, false);
        glFinish();
        EXPECT_FLOAT_EQ(img->mLastFrameWidth, c.width);
        EXPECT_TRUE(rgbNear(at(100, 150), c.edge, 3)) << "left edge";
        EXPECT_TRUE(rgbNear(at(200, 100), c.edge, 3)) << "top edge";
        EXPECT_TRUE(rgbNear(at(200, 150), black, 0)) << "the middle stays";
        // The line is centred on the edge: half of it lies outside the cell.
        if (c.width > 0) {
            EXPECT_TRUE(rgbNear(at(100 - int(c.width) / 2 + 1, 150), c.edge, 3));
            EXPECT_TRUE(rgbNear(at(100 + int(c.width) / 2 + 2, 150), black, 0));
        }
    }
}

// The veil dims the cell except where highlighted markups were drawn nearer than it.
TEST_F(ImgPaint, HighlightVeilSparesWhatLiesNearer)
{
    auto img = std::make_shared<ProbeImg>(layout);
    img->mRect = {0, 0, 100, 200};
    canvasViewport();
    clearTo(0, 0, 0);
    // What the paint leaves: the cell as the viewport, the depth buffer cleared to 1.
    img->paintInitializing(img->mRect); // sets the viewport; paints white
    img->mViewport.mViewport = img->mRect;
    // A "markup" in the left half, written nearer than the veil.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glColor4f(0, 0, 1, 1);
    glBegin(GL_QUADS);
    glVertex3f(-1, -1, -0.5f);
    glVertex3f(0, -1, -0.5f);
    glVertex3f(0, 1, -0.5f);
    glVertex3f(-1, 1, -0.5f);
    glEnd();
    glDisable(GL_DEPTH_TEST);
    img->renderSelectedShapeMask();
    glFinish();
    // White under 0.8 grey at 0.4: 0.4 · 0.8 + 0.6 · 1 = 0.92.
    EXPECT_TRUE(rgbNear(at(150, 50), {235, 235, 235, 255}, 3));
    EXPECT_TRUE(rgbNear(at(50, 50), {0, 0, 255, 255}, 1)) << "the markup is not veiled";
    EXPECT_TRUE(rgbNear(at(300, 50), {0, 0, 0, 255}, 0)) << "outside the cell";
}

// While the item sets up, its cell is white with the step's text in the middle.
TEST_F(ImgPaint, InitializingCellShowsTheStepText)
{
    auto img = item(sampleAddress());
    img->checkSetupProviderAndImageDone();
    ASSERT_NE(img->mInitializeObject, nullptr);
    const qorRect cell{50, 100, 250, 400};
    canvasViewport();
    struct Case {
        const char* text;
        bool textDrawn;
    };
    const Case cases[] = {{"Initializing...", true}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        img->setupUpdateProgressInfoThread(c.text);
        clearTo(1, 0, 0);
        img->paintInitializing(cell);
        glFinish();
        EXPECT_TRUE(rgbNear(at(105, 55), {255, 255, 255, 255}, 0)) << "the cell is white";
        EXPECT_TRUE(rgbNear(at(50, 55), {255, 0, 0, 255}, 0)) << "outside the cell";
        int dark = 0;
        for (int x = 100; x < 400; ++x)
            for (int y = 135; y < 165; ++y)
                if (at(x, y).r < 128)
                    ++dark;
        EXPECT_EQ(dark > 0, c.textDrawn) << dark << " dark pixels";
        EXPECT_DOUBLE_EQ(img->mInitializeObject->mBox.right - img->mInitializeObject->mBox.left, 300);
    }
}

// Right clicks open the context menu and select; other events go to the selected image's
// view first, then scroll it by dragging; an unselected image is only selected.
TEST_F(ImgPaint, MouseRouting)
{
    struct MenuLayout : TestLayout {
        using TestLayout::TestLayout;
        void createContextMenu(std::shared_ptr<qorImg> img, int x, int y) override
        {
            menus.push_back({img.get(), x, y});
        }
        struct Menu {
            qorImg* img;
            int x, y;
        };
        std::vector<Menu> menus;
    };
    auto canvas = std::make_shared<MenuLayout>(instance);
    canvas->setHandle(1);
    canvas->enableOverdraw();
    std::vector<std::string> actions;
    canvas->layerMaster()->setPlainActionCallback([](const std::string&, void*) {}, nullptr);

    auto first = std::make_shared<ProbeImg>(canvas), second = std::make_shared<ProbeImg>(canvas);
    first->setProofImageId(2001);
    second->setProofImageId(2002);
    for (auto& img : {first, second}) {
        img->mView = std::make_shared<ProbeView>(instance);
        canvas->mImages.push_back(img);
    }
    first->mViewport.mViewport = {0, 0, 100, 100};
    second->mViewport.mViewport = {0, 100, 100, 200};
    canvas->mSelectedImg = first;
    auto view = [](const std::shared_ptr<ProbeImg>& img) { return std::static_pointer_cast<ProbeView>(img->mView); };
    auto queued = [&] { return canvas->layerMaster()->queuedActions(); };

    // Right click on the unselected image: its menu, then its selection queued.
    EXPECT_TRUE(second->mouseEvent(4, 150, 50, 0, 0));
    ASSERT_EQ(canvas->menus.size(), 1u);
    EXPECT_EQ(canvas->menus[0].img, second.get());
    EXPECT_EQ(canvas->menus[0].x, 150);
    EXPECT_EQ(queued(), std::vector<std::string>{"selectImgById(2002)"});
    // Outside its cell: nothing.
    EXPECT_FALSE(second->mouseEvent(4, 50, 50, 0, 0));
    EXPECT_EQ(canvas->menus.size(), 1u);
    // On the selected image: the menu, no selection.
    canvas->layerMaster()->clearDelayedActions();
    EXPECT_TRUE(first->mouseEvent(4, 50, 50, 0, 0));
    EXPECT_EQ(canvas->menus.size(), 2u);
    EXPECT_TRUE(queued().empty());

    // A press on the unselected image selects it and does not start a drag or reach its view.
    EXPECT_FALSE(second->mouseEvent(0, 150, 50, 0, 0));
    EXPECT_FALSE(second->mDragging);
    EXPECT_TRUE(view(second)->events.empty());
    EXPECT_EQ(queued(), std::vector<std::string>{"selectImgById(2002)"});

    // The selected image: the view's overlay first; what it takes goes no further.
    view(first)->overlayTakes = true;
    EXPECT_FALSE(first->mouseEvent(0, 50, 50, 0, 0));
    EXPECT_FALSE(first->mDragging);
    view(first)->overlayTakes = false;
    // Press, move, move, release: a drag from (50, 50).
    EXPECT_TRUE(first->mouseEvent(0, 50, 50, 0, 0));
    EXPECT_TRUE(first->mDragging);
    EXPECT_TRUE(first->mouseEvent(2, 60, 45, 0, 0));
    EXPECT_FLOAT_EQ(first->mLastMouse.x, 60);
    EXPECT_FLOAT_EQ(first->mLastMouse.y, 45);
    EXPECT_TRUE(first->mouseEvent(2, 70, 40, 0, 0));
    EXPECT_FALSE(first->mouseEvent(1, 70, 40, 0, 0));
    EXPECT_FALSE(first->mDragging);
    EXPECT_EQ(view(first)->events, (std::vector<int>{0, 0, 2, 2, 1}));
    // A move without a press does not scroll; a press outside the cell does not drag.
    EXPECT_FALSE(first->mouseEvent(2, 80, 40, 0, 0));
    EXPECT_FALSE(first->mouseEvent(0, 150, 40, 0, 0));
    EXPECT_FALSE(first->mDragging);

    for (auto& img : {first, second})
        img->term();
    canvas->term();
}

// Dragging scrolls the view of the selected image only.
TEST_F(ImgPaint, DragScrollsTheSelectedImageOnly)
{
    auto img = item(sampleAddress());
    auto other = item(sampleAddress());
    for (auto& i : {img, other}) {
        for (int n = 0; n < 20 && i->mSetupState != qorImg::kSetupReady; ++n)
            i->checkSetupProviderAndImageDone();
        ASSERT_EQ(i->mSetupState, qorImg::kSetupReady);
        layout->mImages.push_back(i);
        i->resize({0, 0, 150, 200});
        i->mView->setZoomFactor(2);
        i->mView->setScrollPosition(100, 100);
    }
    layout->mSelectedImg = img;
    auto drag = [](const std::shared_ptr<ProbeImg>& i) {
        i->mouseEvent(0, 100, 100, 0, 0);
        i->mouseEvent(2, 80, 110, 0, 0);
        i->mouseEvent(1, 80, 110, 0, 0);
    };
    drag(other);
    EXPECT_DOUBLE_EQ(other->mView->mScrollX, 100);
    EXPECT_DOUBLE_EQ(other->mView->mScrollY, 100);
    drag(img);
    // 20 pixels to the left and 10 down at zoom 2: the picture follows the pointer, so the
    // view shows 10 image pixels further right and 5 further up.
    EXPECT_DOUBLE_EQ(img->mView->mScrollX, 110);
    EXPECT_DOUBLE_EQ(img->mView->mScrollY, 95);
    layout->mImages.clear();
}

// Through the canvas, as the window delivers the pointer: every item reads it against its
// own cell (the container of the item's overlay), so a press and drag on the selected image
// scrolls it, a drag that starts in another cell scrolls nothing, and a right click opens
// the menu of the image under the pointer.
TEST_F(ImgPaint, CanvasInputReadsEachItemAgainstItsOwnCell)
{
    struct MenuLayout : TestLayout {
        using TestLayout::TestLayout;
        void createContextMenu(std::shared_ptr<qorImg> img, int, int) override { menus.push_back(img.get()); }
        std::vector<qorImg*> menus;
    };
    auto canvas = std::make_shared<MenuLayout>(instance);
    canvas->mViewRect = {0, 0, 480, 640};
    canvas->mConnectResourcesPath = resourcesFolder();
    canvas->setHandle(1);
    canvas->enableOverdraw();
    canvas->layerMaster()->setPlainActionCallback([](const std::string&, void*) {}, nullptr);
    std::vector<std::shared_ptr<ProbeImg>> cells;
    for (int i = 0; i < 2; ++i) {
        auto img = std::make_shared<ProbeImg>(canvas);
        img->mWindowHandle = canvas->mWindowHandle;
        ASSERT_TRUE(img->connect2Source(sampleAddress(), canvas->mConnectResourcesPath, "", 3, false));
        for (int n = 0; n < 20 && img->mSetupState != qorImg::kSetupReady; ++n)
            img->checkSetupProviderAndImageDone();
        ASSERT_EQ(img->mSetupState, qorImg::kSetupReady);
        ASSERT_TRUE(img->mLayerMaster.lock()) << "each ready item has an overlay of its own";
        canvas->mImages.push_back(img);
        img->resize({0, 200.0 * i, 150, 200.0 * (i + 1)});
        img->mView->setZoomFactor(2);
        img->mView->setScrollPosition(100, 100);
        cells.push_back(img);
    }
    canvas->mSelectedImg = cells[0];
    auto drag = [&](int x, int y) {
        canvas->mouseEvent(0, x, y, 0, 0);
        canvas->mouseEvent(2, x - 20, y + 10, 0, 0);
        canvas->mouseEvent(1, x - 20, y + 10, 0, 0);
    };

    // A drag that starts in the other cell moves neither image.
    drag(300, 100);
    for (auto& img : cells) {
        EXPECT_DOUBLE_EQ(img->mView->mScrollX, 100);
        EXPECT_DOUBLE_EQ(img->mView->mScrollY, 100);
    }
    // On the selected image: 20 pixels to the left and 10 down at zoom 2.
    drag(100, 100);
    EXPECT_DOUBLE_EQ(cells[0]->mView->mScrollX, 110);
    EXPECT_DOUBLE_EQ(std::abs(cells[0]->mView->mScrollY - 100), 5);

    // Right clicks: the menu of the image under the pointer.
    canvas->mouseEvent(4, 300, 60, 0, 0);
    canvas->mouseEvent(4, 50, 60, 0, 0);
    EXPECT_EQ(canvas->menus, (std::vector<qorImg*>{cells[1].get(), cells[0].get()}));

    canvas->mImages.clear();
    canvas->mSelectedImg.reset();
    for (auto& img : cells)
        img->term();
    canvas->term();
}

TEST_F(ImgPaint, TileProgressShowsFromFourFailedTiles)
{
    auto img = std::make_shared<ProbeImg>(layout);
    img->mView = std::make_shared<ProbeView>(instance);
    img->mView->mImage = std::make_unique<QORImage>();
    auto* provider = new FailingProvider;
    img->mProvider = provider;
    img->mRect = {0, 0, 300, 400};
    layout->config.tilesDownloadProgressEnabled = true;
    img->createProgress();
    ASSERT_NE(img->mProgress, nullptr);
    EXPECT_TRUE(img->mProgress->mShowSecondImage) << "with the spinner";
    EXPECT_FALSE(img->mProgress->mEnabled);
    canvasViewport();
    struct Case {
        int failed;
        bool shown;
    };
    const Case cases[] = {{0, false}, {3, false}, {4, true}, {9, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failed);
        img->endProgress();
        img->createProgress();
        provider->failed.assign(c.failed, "L00_Q0_Y00000_X00000.tif");
        img->paintProgress();
        EXPECT_EQ(img->mProgress->mEnabled, c.shown);
        if (c.shown) {
            EXPECT_EQ(img->mProgress->mValue, c.failed);
            EXPECT_FALSE(img->mProgress->mShowPercent);
            EXPECT_EQ(img->mProgress->text(), std::to_string(c.failed));
        }
    }
    // With the option off no progress object is made.
    layout->config.tilesDownloadProgressEnabled = false;
    img->createProgress();
    EXPECT_EQ(img->mProgress, nullptr);
    img->term();
}

TEST_F(ImgPaint, LayoutProgressAndSpinner)
{
    auto master = layout->layerMaster();
    layout->createProgress(0);
    ASSERT_NE(layout->mProgressObject, nullptr);
    EXPECT_FALSE(layout->mProgressObject->mShowSecondImage);
    // The global spinner replaces the progress display.
    layout->startGlobalSpinner();
    EXPECT_EQ(layout->mProgressObject, nullptr);
    ASSERT_NE(layout->mGlobalSpinner, nullptr);
    EXPECT_TRUE(layout->mGlobalSpinner->mShowSecondImage);

    struct Case {
        int value;
        bool percent, repaint;
        bool repainted;
    };
    const Case cases[] = {{0, true, true, false}, {7, false, false, false}, {7, true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        master->manageNeedsDisplay();
        ASSERT_FALSE(master->needsDisplay());
        layout->updateProgress(c.value, c.percent, c.repaint);
        EXPECT_EQ(master->needsDisplay(), c.repainted);
        EXPECT_EQ(layout->mGlobalSpinner->mValue, c.value);
        EXPECT_EQ(layout->mGlobalSpinner->mShowPercent, c.percent);
    }

    // Any image's stopSpinner ends both of the layout's objects.
    layout->createProgress(0);
    auto img = std::make_shared<ProbeImg>(layout);
    img->stopSpinner();
    EXPECT_EQ(layout->mProgressObject, nullptr);
    EXPECT_EQ(layout->mGlobalSpinner, nullptr);
    layout->endProgress(); // ending twice is harmless
}
