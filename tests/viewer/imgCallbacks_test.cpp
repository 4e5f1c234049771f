// The image item's overlay callbacks: the visible rectangle handed to the navigator and
// back for every rotation, the preview file, the markup events turned into viewer
// actions, the pixel read-out under a view point, and what each does once its owner is
// gone.
#include "viewer/imgFixture.h"

#include "qor_overdraw/qorAnnotationsLayer.h"
#include "qor_overdraw/qorTooltip.h"
#include "viewer/core/qorImgCallbacks.h"

using namespace imgtest;

namespace {

class ImgCallbacks : public ImgFixture {
protected:
    // An item whose view shows an image of that size and rotation through a view of
    // 300 x 200 pixels at the zoom, scrolled to (scrollX, scrollY).
    std::shared_ptr<ProbeImg> viewedItem(int width, int height, float rotation, float zoom, double scrollX,
                                         double scrollY)
    {
        auto img = std::make_shared<ProbeImg>(layout);
        img->mView = std::make_shared<ProbeView>(instance);
        img->mView->mImage = std::make_unique<QORImage>();
        img->mView->mImage->mWidth = width;
        img->mView->mImage->mHeight = height;
        img->mView->mImage->mRotation = rotation;
        img->mView->mZoom = zoom;
        img->mView->mViewWidth = 300;
        img->mView->mViewHeight = 200;
        img->mView->setScrollPosition(scrollX, scrollY);
        items.push_back(img);
        return img;
    }
};

TEST_F(ImgCallbacks, ViewRectangleRoundTripsForEveryRotation)
{
    struct Case {
        float rotation;
        double scrollX, scrollY;
    };
    // Scroll positions away from the middle, so that a wrong turn shows.
    const Case cases[] = {{0, 120, 40}, {90, 130, 70}, {180, 150, 35}, {270, 60, 210}, {45, 10, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        auto img = viewedItem(1000, 600, c.rotation, 0.5f, c.scrollX, c.scrollY);
        img->mView->mActualSizeRatio = 0.25f;
        const std::vector<double> got = getViewrect_Callback(img);
        ASSERT_EQ(got.size(), 6u);
        // 300 x 200 view pixels at zoom 0.5 show 600 x 400 image pixels, in shares of the
        // displayed image (1000 x 600, or 600 x 1000 turned a quarter).
        const bool quarter = c.rotation == 90 || c.rotation == 270;
        EXPECT_DOUBLE_EQ(got[2], 600.0 / (quarter ? 600 : 1000));
        EXPECT_DOUBLE_EQ(got[3], 400.0 / (quarter ? 1000 : 600));
        EXPECT_DOUBLE_EQ(got[4], 2.0) << "zoom relative to actual size";
        EXPECT_DOUBLE_EQ(got[5], c.rotation);
        img->mView->setScrollPosition(0, 0);
        setViewrect_Callback(img, got[0], got[1], got[2], got[3]);
        EXPECT_NEAR(img->mView->mScrollX, c.scrollX, 1e-9);
        EXPECT_NEAR(img->mView->mScrollY, c.scrollY, 1e-9);
        EXPECT_FLOAT_EQ(img->mView->mZoom, 0.5f) << "the zoom is kept";
    }
}

// The navigator draws its marquee where the view's part lies in the picture as the view
// turns it: clockwise, as the picture shows on the screen.
TEST_F(ImgCallbacks, ViewRectangleLiesWhereTheTurnedPictureShowsThatPart)
{
    struct Case {
        float rotation;
        double scrollX, scrollY;
        double left, top, width, height; // shares of the displayed picture
    };
    // 1000 x 600 at zoom 1 through 300 x 200 view pixels. Turned a quarter or three
    // quarters, the view at (-50, 50) shows the stored image's x 0 to 200 and y 0 to 300:
    // its top-left corner, which a quarter turn puts at the top right of the 600 x 1000
    // picture and three quarters at its bottom left. Half a turn, the view at (100, 50)
    // shows x 100 to 400 and y 50 to 250, at 600 to 900 across and 350 to 550 down.
    const Case cases[] = {
        {90, -50, 50, 0.5, 0, 0.5, 0.2},
        {270, -50, 50, 0, 0.8, 0.5, 0.2},
        {180, 100, 50, 0.6, 350.0 / 600, 0.3, 200.0 / 600},
        // Upright, the view at (100, 50) shows x 100 to 400 and y 50 to 250.
        {0, 100, 50, 0.1, 50.0 / 600, 0.3, 200.0 / 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        auto img = viewedItem(1000, 600, c.rotation, 1, c.scrollX, c.scrollY);
        const std::vector<double> got = getViewrect_Callback(img);
        ASSERT_EQ(got.size(), 6u);
        EXPECT_NEAR(got[0], c.left, 1e-9);
        EXPECT_NEAR(got[1], c.top, 1e-9);
        EXPECT_NEAR(got[2], c.width, 1e-9);
        EXPECT_NEAR(got[3], c.height, 1e-9);
    }
}

TEST_F(ImgCallbacks, ViewRectangleOfTheWholeImageUprightAndTurnedHalfway)
{
    // The view shows exactly the whole image: 600 x 400 pixels at zoom 0.5.
    for (float rotation : {0.0f, 180.0f}) {
        SCOPED_TRACE(rotation);
        auto img = viewedItem(600, 400, rotation, 0.5f, 0, 0);
        const std::vector<double> got = getViewrect_Callback(img);
        ASSERT_EQ(got.size(), 6u);
        EXPECT_DOUBLE_EQ(got[0], 0);
        EXPECT_DOUBLE_EQ(got[1], 0);
        EXPECT_DOUBLE_EQ(got[2], 1);
        EXPECT_DOUBLE_EQ(got[3], 1);
    }
}

TEST_F(ImgCallbacks, ViewRectangleWithoutAViewImageSizeOrZoom)
{
    struct Case {
        const char* what;
        std::function<void(ProbeImg&)> spoil;
        bool setIgnored; // a zoom is not needed to scroll
    };
    const Case cases[] = {
        {"no view", [](ProbeImg& img) { img.mView.reset(); }, true},
        {"no image", [](ProbeImg& img) { img.mView->mImage.reset(); }, true},
        {"no width", [](ProbeImg& img) { img.mView->mImage->mWidth = 0; }, true},
        {"no height", [](ProbeImg& img) { img.mView->mImage->mHeight = 0; }, true},
        {"no zoom", [](ProbeImg& img) { img.mView->mZoom = 0; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto img = viewedItem(1000, 600, 0, 0.5f, 30, 40);
        c.spoil(*img);
        EXPECT_TRUE(getViewrect_Callback(img).empty());
        setViewrect_Callback(img, 0.5, 0.5, 0.1, 0.1);
        if (img->mView && c.setIgnored) {
            EXPECT_DOUBLE_EQ(img->mView->mScrollX, 30);
            EXPECT_DOUBLE_EQ(img->mView->mScrollY, 40);
        }
    }
    EXPECT_TRUE(getViewrect_Callback(nullptr).empty());
    setViewrect_Callback(nullptr, 0, 0, 1, 1);
}

TEST_F(ImgCallbacks, SettingTheViewRectangleCarriesItToTheOtherImages)
{
    layout->config.imagesSynchEnabled = true;
    auto first = viewedItem(1000, 600, 0, 0.5f, 0, 0);
    auto second = viewedItem(1000, 600, 0, 0.5f, 0, 0);
    layout->mImages = {first, second};
    // The part from a tenth of the way down: its top row is 60.
    setViewrect_Callback(first, 0.2, 0.1, 0.6, 400.0 / 600);
    EXPECT_DOUBLE_EQ(first->mView->mScrollX, 200);
    EXPECT_DOUBLE_EQ(first->mView->mScrollY, 60);
    EXPECT_DOUBLE_EQ(second->mView->mScrollX, 200);
    EXPECT_DOUBLE_EQ(second->mView->mScrollY, 60);
    layout->mImages.clear();
}

TEST_F(ImgCallbacks, PreviewFileOfTheItemsFolder)
{
    auto img = item(sampleAddress());
    const fs::path folder = img->localFolder();
    const std::string expected = img->localFolder() + "/navigationThumbnail.tif";
    struct Case {
        const char* name;
        bool present;
        std::string path;
    };
    const Case cases[] = {
        {"navigationThumbnail", false, ""},
        {"navigationThumbnail", true, expected},
        {"navigationThumbnail.tif", true, expected},
        {"other.tif", true, ""},
        // Only the item's own folder is looked in.
        {"../navigationThumbnail.tif", true, ""},
        {"sub/navigationThumbnail.tif", true, ""},
        {"", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.present ? " present" : " absent"));
        fs::remove(folder / "navigationThumbnail.tif");
        if (c.present)
            std::ofstream(folder / "navigationThumbnail.tif") << "tif";
        EXPECT_EQ(renderPreview_Callback(img, c.name, 100, 100, false, true), c.path);
    }
    fs::remove(folder / "navigationThumbnail.tif");
    EXPECT_EQ(renderPreview_Callback(nullptr, "navigationThumbnail", 100, 100, false, true), "");
}

TEST_F(ImgCallbacks, MarkupEventsQueueViewerActionsThroughTheMarkupLayer)
{
    std::vector<std::string> performed;
    layout->layerMaster()->setPlainActionCallback(
        [&performed](const std::string& action, void*) { performed.push_back(action); }, nullptr);
    auto img = viewedItem(1000, 600, 0, 0.5f, 0, 0);
    auto master = std::make_shared<qorLayerMaster>(instance, img->mView);
    master->createAnnotationLayer(0);
    installImageItemCallbacks(img, master);
    auto markups = master->findAnnotations();
    ASSERT_NE(markups, nullptr);
    EXPECT_EQ(master->mPreviewHookOwner.lock(), img);

    struct Case {
        const char* event;
        const char* markup;
        const char* action; // empty: none
    };
    const Case cases[] = {
        {"creationComplete", "tempExclusive", "toggleMeasureNote()"},
        {"creationComplete", "12", "untoggleOrRetoggleNoteIcons()"},
        {"selected", "note 7,a", "selectNoteWithIDandCenter(note 7,a)"},
        {"moved", "12", ""},
        {"deleted", "12", ""},
        {"resized", "12", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.event) + " " + c.markup);
        performed.clear();
        markups->notifyMarkupEvent(c.markup, c.event);
        layout->layerMaster()->performDelayedActionsMainThread();
        if (*c.action)
            EXPECT_EQ(performed, std::vector<std::string>{c.action});
        else
            EXPECT_TRUE(performed.empty());
    }

    // An item that is gone, or that has no layout, queues nothing.
    performed.clear();
    img->setParentLayout({});
    markups->notifyMarkupEvent("12", "selected");
    annotationEventsCallback(nullptr, "12", "selected");
    layout->layerMaster()->performDelayedActionsMainThread();
    EXPECT_TRUE(performed.empty());

    removeImageItemCallbacks(master);
    EXPECT_FALSE(markups->mMarkupEventHook);
    EXPECT_FALSE(master->mPreviewHook);
    EXPECT_EQ(markups->pixelDataString(1, 2, false), "");
    master->term();
}

// The read-out under the pointer names the stored pixel the view draws at the pointer's
// window pixel, at every quarter turn: each stored pixel, taken to the window as the picture
// is drawn (its corners through the view's last transform), covers window pixels that all
// map back to it, also at the pixel's edges where a neighbour of another colour begins.
TEST_F(ImgCallbacks, ThePointersWindowPixelNamesTheStoredPixelDrawnThereAtEveryRotation)
{
    struct Case {
        float rotation, zoom;
        double scrollX, scrollY;
    };
    const Case cases[] = {{0, 1, 20, 30},  {90, 1, 20, 30},  {180, 1, 20, 30}, {270, 1, 20, 30}, {90, 2, 130, 70},
                          {180, 2, 7, 11}, {270, 2, 60, 90}, {180, 3, 40, 21}, {0, 2, 13, 17}};
    constexpr int kViewWidth = 300, kViewHeight = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rotation " << c.rotation << " zoom " << c.zoom);
        auto img = viewedItem(600, 400, c.rotation, c.zoom, c.scrollX, c.scrollY);
        img->mView->setRotation(c.rotation);
        auto master = std::make_shared<qorLayerMaster>(instance, img->mView);
        // The transform the view's paint hands its overlay.
        const QORImageViewGL::OverlayTransform t = img->mView->overlayTransform();
        master->setViewTransform(0, 0, kViewWidth, kViewHeight, t.offsetX, t.offsetY, t.originX, t.originY, t.zoom, 72,
                                 t.rotation);
        int checked = 0;
        for (int32_t px = 0; px < 600; px += 23)
            for (int32_t py = 0; py < 400; py += 19) {
                // The window box the stored pixel is drawn in.
                double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
                for (const auto& [cx, cy] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
                    qorTransformVector corner(float(px + cx), float(py + cy), true, false, master);
                    corner.image2View();
                    left = std::min(left, double(corner.mPoint.x));
                    right = std::max(right, double(corner.mPoint.x));
                    top = std::min(top, double(corner.mPoint.y));
                    bottom = std::max(bottom, double(corner.mPoint.y));
                }
                const int x0 = int(std::lround(left)), x1 = int(std::lround(right));
                const int y0 = int(std::lround(top)), y1 = int(std::lround(bottom));
                ASSERT_NEAR(left, x0, 1e-3) << "the picture's pixels fall between the window's";
                ASSERT_NEAR(top, y0, 1e-3) << "the picture's pixels fall between the window's";
                if (x0 < 0 || y0 < 0 || x1 > kViewWidth || y1 > kViewHeight)
                    continue;
                for (int x = x0; x < x1; ++x)
                    for (int y = y0; y < y1; ++y) {
                        ++checked;
                        const qorImagePixel got = storedPixelAt(x, y, master);
                        ASSERT_EQ(got, (qorImagePixel{px, py})) << "window pixel " << x << "," << y << " read " << got.x
                                                                << "," << got.y << " for " << px << "," << py;
                    }
            }
        EXPECT_GT(checked, 0) << "no stored pixel of the grid is in view";
        master->term();
    }
}

TEST_F(ImgCallbacks, HooksOfAGoneOwnerAnswerEmpty)
{
    auto img = viewedItem(1000, 600, 0, 0.5f, 0, 0);
    auto master = std::make_shared<qorLayerMaster>(instance, img->mView);
    master->createAnnotationLayer(0);
    installImageItemCallbacks(img, master);
    auto markups = master->findAnnotations();
    items.clear();
    img->term();
    img.reset();
    EXPECT_EQ(markups->pixelDataString(3, 4, true), "");
    markups->writeToClipboard("kept out");
    EXPECT_TRUE(master->mGetViewRectHook(master->mGetViewRectHookOwner.lock()).empty());
    EXPECT_EQ(getPixelDataString_Callback(nullptr, 1, 1, false), "");
    master->term();
}

} // namespace

// The read-out is the view's for the stored image pixel under the view point.
class ImgCallbacksCpu : public CpuImgFixture {};

TEST_F(ImgCallbacksCpu, PixelReadOutUnderAViewPoint)
{
    auto img = readyItem(sampleAddress());
    ASSERT_NE(img->mView, nullptr);
    auto master = std::dynamic_pointer_cast<qorLayerMaster>(instance->QORGetOverdrawObject(img->mView.get()));
    ASSERT_NE(master, nullptr);
    // The view's last paint: zoom 2 with the image origin at (10, 20).
    master->mZoom = 2;
    master->mImageOrigin = {10, 20};
    master->mViewOffset = {0, 0};
    master->mViewRect = {0, 0, 480, 640};
    master->mRotation = kIdentityMatrix4;
    for (bool tooltip : {false, true}) {
        SCOPED_TRACE(tooltip);
        const std::string got = getPixelDataString_Callback(img->mView, 40, 61, tooltip);
        EXPECT_FALSE(got.empty());
        EXPECT_EQ(got, img->mView->getPixelDataString(30, 50, tooltip));
    }
    // Through the markup layer's hook, registered when the overlay was enabled.
    auto markups = master->findAnnotations();
    ASSERT_NE(markups, nullptr);
    EXPECT_EQ(markups->pixelDataString(40, 61, false), img->mView->getPixelDataString(30, 50, false));
}

// A densitometer point reads the stored pixel under it, at any zoom, scroll and rotation.
TEST_F(ImgCallbacksCpu, DensitometerShowsThePixelUnderThePin)
{
    std::shared_ptr<ProbeImg> img;
    std::shared_ptr<qorLayerMaster> master;
    std::shared_ptr<qorAnnotationsLayer> markups;
    ASSERT_NO_FATAL_FAILURE(readyItemWithMarkups(sampleAddress(), img, master, markups));
    struct Case {
        const char* name;
        float zoom, originX, originY, offsetX, offsetY;
        qorMatrix4 rotation;
    };
    // A quarter turn: x' = -y, y' = x, moved back into view.
    const qorMatrix4 quarterTurn = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 600, 0, 0, 1};
    const Case cases[] = {
        {"zoom 1", 1, 0, 0, 0, 0, kIdentityMatrix4},
        {"zoom 2 scrolled, with an offset", 2, 10, 20, 7, 3, kIdentityMatrix4},
        {"zoom 2 turned a quarter", 2, 10, 20, 0, 0, quarterTurn},
    };
    const int x = 30, y = 50;
    const std::string expected = img->mView->getPixelDataString(x, y, false);
    ASSERT_FALSE(expected.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        master->mZoom = c.zoom;
        master->mImageOrigin = {c.originX, c.originY};
        master->mViewOffset = {c.offsetX, c.offsetY};
        master->mViewRect = {0, 0, 480, 640};
        master->mRotation = c.rotation;
        // The pixel that the pin's numbers name when taken as a view point is another one
        // with another read-out, so that reading it would show.
        qorTransformVector misread(float(x), float(y), false, false, master);
        misread.view2Image();
        const int mx = int(misread.mUnrotated.x), my = int(misread.mUnrotated.y);
        if (mx != x || my != y)
            EXPECT_NE(img->mView->getPixelDataString(mx, my, false), expected) << mx << "," << my;
        markups->destroyAnnotations();
        markups->mDrawOwnerID = "7";
        auto densito = std::dynamic_pointer_cast<qorAnnotationDensito>(
            markups->createAnnotation("densitometer", {double(y), double(x), double(y), double(x)}));
        ASSERT_NE(densito, nullptr);
        EXPECT_EQ(densito->prepareClipboardData(), expected);
        densito->setPixelDataStringToTooltip();
        ASSERT_EQ(densito->mTooltips.size(), 1u);
        EXPECT_EQ(densito->mTooltips[0]->text(), img->mView->getPixelDataString(x, y, true));
    }
}
