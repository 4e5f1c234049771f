// The image navigator and its marquee, drawn into an offscreen EGL context: the mapping
// between the image view's displayed part and the thumbnail, the veil and marquee read
// back, showing and hiding with the magnification, re-rendering on rotation, moving the
// view by clicks and drags on the thumbnail, and dragging the navigator by its title strip.
// The image view is a pair of hook doubles on the layer master; the thumbnail and the title
// strip are element doubles installed through the navigator's factories.
#include "viewer/core/qorViewer.h"
#include "qor_overdraw/clipSpaceDrawing.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUINavigation.h"
#include "qor_overdraw/qorUIObjectNavigator.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uihelpers.h"
#include "qor_2D/Bitmap.h"
#include "qor_2D/TIFFOutput.h"
#include "support/glTestSupport.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace lumivane_test;

namespace {

const Rgba8 kClear{0, 0, 0, 0};
const Rgba8 kBlue{0, 0, 255, 255};
// The veil (0.9, 0.9, 0.9, 0.5) blended over opaque blue.
const Rgba8 kVeiledBlue{115, 115, 242, 191};
const Rgba8 kGreen{0, 255, 0, 255};

// The navigator's body colour rgba(20%, 20%, 20%, 80%) over black, whatever lies beneath in alpha.
bool bodyGrey(Rgba8 p) { return std::abs(p.r - 41) <= 3 && std::abs(p.g - 41) <= 3 && std::abs(p.b - 41) <= 3; }

// Fills a rectangle in view pixels with opaque blue: the thumbnail picture.
void fillBlue(qorViewport& port, const qorRect& r)
{
    port.setViewport(r);
    identityMatrices();
    glDisable(GL_BLEND);
    glColor4f(0, 0, 1, 1);
    coverViewport();
}

// The thumbnail: 160 × 120 pixels, 10 from the navigator's left and 30 from its top.
struct FakeThumbnail : qorNavigatorThumbnail {
    std::weak_ptr<qorLayerMaster> master;
    qorRect rect;
    bool loaded = true;
    float liveRotation = -1;
    int resets = 0, renders = 0;
    std::vector<std::string> sources;

    bool isImageLoaded() override { return loaded; }
    void setLiveRotation(float degrees) override { liveRotation = degrees; }
    bool updateBox(qorRect& parent, bool) override
    {
        rect = {parent.top + 30, parent.left + 10, parent.top + 150, parent.left + 170};
        return true;
    }
    void renderImage() override
    {
        ++renders;
        if (auto m = master.lock())
            fillBlue(m->viewport(), rect);
    }
    qorRect drawRect() override { return rect; }
    void resetPreview() override { ++resets; }
    void setPreviewSource(const std::string& path) override { sources.push_back(path); }
};

// The title strip as the navigator sees it: a press on it starts moving the owner, the
// release ends the move.
struct FakeTitleBar : qorUIRender {
    FakeTitleBar(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> owner)
        : qorUIRender(std::move(owner))
    {
        mLayerMaster = master;
    }
    void updateProperties(xmlNodePtr node) override
    {
        mBox.mX = stringProp(node, "x", "");
        mBox.mY = stringProp(node, "y", "");
        mBox.mW = stringProp(node, "width", "");
        mBox.mH = stringProp(node, "height", "");
    }
    bool mousePressed(bool down, qorViewPoint p) override
    {
        auto o = owner();
        if (!o)
            return false;
        if (!down)
            o->setEndMoving();
        if (!contains(p) || !down)
            return false;
        o->mMovedByTitleBar = true;
        o->setStartMoving(static_cast<int>(p.x), static_cast<int>(p.y));
        return true;
    }
};

FakeThumbnail* gThumbnail = nullptr;

class Navigator : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ctx.ok()) << ctx.error();
        master = std::make_shared<qorLayerMaster>(nullptr, nullptr);
        const qorRect view{0, 0, double(ctx.height()), double(ctx.width())};
        master->mViewportRect = view;
        master->mOwnViewport.mViewport = view;
        master->mOwnViewport.mContainer = view;
        image = std::make_shared<qorImg>();
        master->mGetViewRectHook = [this](std::shared_ptr<qorImg> img) {
            EXPECT_EQ(img, image);
            return report;
        };
        master->mGetViewRectHookOwner = image;
        master->mSetViewRectHook = [this](std::shared_ptr<qorImg>, double x, double y, double w, double h) {
            sent.push_back({x, y, w, h});
        };
        master->mSetViewRectHookOwner = image;
        savedMakeThumbnail = qorUIObjectNavigator::sMakeThumbnail;
        qorUIObjectNavigator::sMakeThumbnail = [](std::shared_ptr<qorLayerMaster> m, std::shared_ptr<qorUIObject>,
                                                  xmlNodePtr) -> std::shared_ptr<qorNavigatorThumbnail> {
            auto thumbnail = std::make_shared<FakeThumbnail>();
            thumbnail->master = m;
            gThumbnail = thumbnail.get();
            return thumbnail;
        };
        savedMakeTitleBar = qorUIObjectNavigator::sMakeTitleBar;
        qorUIObjectNavigator::sMakeTitleBar = [](std::shared_ptr<qorLayerMaster> m,
                                                 std::shared_ptr<qorUIObject> owner) -> std::shared_ptr<qorUIRender> {
            return std::make_shared<FakeTitleBar>(m, owner);
        };
        layer = master->createUIObjectsLayer(0);
    }
    void TearDown() override
    {
        qorUIObjectNavigator::sMakeThumbnail = savedMakeThumbnail;
        qorUIObjectNavigator::sMakeTitleBar = savedMakeTitleBar;
        qorUIObjectNavigator::sDisableRender = false;
        gThumbnail = nullptr;
    }

    std::shared_ptr<qorUIObjectNavigator> makeNavigator(const std::string& thumbnail = "")
    {
        if (!layer->createNavigationObject(thumbnail))
            return nullptr;
        return std::dynamic_pointer_cast<qorUIObjectNavigator>(layer->findUIObject("navigation"));
    }

    void clear()
    {
        glViewport(0, 0, ctx.width(), ctx.height());
        glClearColor(0, 0, 0, 0);
        glClearDepth(1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    void paint()
    {
        clear();
        layer->containerPaint();
        glFinish();
    }

    // View pixels, y downwards.
    Rgba8 at(int x, int y) { return readPixel(x, ctx.height() - 1 - y); }
    // Some pixel within two of (x, y) is the marquee's green.
    bool greenNear(int x, int y)
    {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (pixelNear(at(x + dx, y + dy), kGreen, 2))
                    return true;
        return false;
    }

    qorTransformVector viewPoint(float x, float y) { return qorTransformVector(x, y, false, false, master); }
    bool shown(const std::shared_ptr<qorUIObjectNavigator>& n) { return n->qorLayerItem::mVisible; }

    EglOffscreenContext ctx{400, 300};
    std::shared_ptr<qorLayerMaster> master;
    std::shared_ptr<qorUIObjectsLayer> layer;
    decltype(qorUIObjectNavigator::sMakeTitleBar) savedMakeTitleBar = nullptr;
    decltype(qorUIObjectNavigator::sMakeThumbnail) savedMakeThumbnail = nullptr;
    std::shared_ptr<qorImg> image;
    std::vector<double> report;
    std::vector<std::vector<double>> sent;
};

// ---- The navigation element on its own --------------------------------------------------

TEST_F(Navigator, ImageReportMapsOntoTheThumbnailClampedAndShortReportsChangeNothing)
{
    auto nav = std::make_shared<qorUINavigation>(master, nullptr);
    nav->mThumbnailRect = {30, 10, 150, 170}; // 160 × 120
    struct Case {
        const char* name;
        std::vector<double> report;
        qorRect want; // top, left, bottom, right in thumbnail pixels
    } cases[] = {
        {"a quarter in the middle", {0.25, 0.5, 0.5, 0.25}, {60, 40, 90, 120}},
        {"whole image", {0, 0, 1, 1, 1, 0}, {0, 0, 120, 160}},
        {"fractions -0.2 and 1.3 clamp to 0 and 1", {-0.2, -0.2, 1.3, 1.3}, {0, 0, 120, 160}},
        {"x 1.3 sits at the right edge", {1.3, 0.5, 0.25, 0.25}, {60, 160, 90, 200}},
        {"three numbers leave the last rectangle", {0.5, 0.5, 0.5}, {60, 160, 90, 200}},
        {"an empty report too", {}, {60, 160, 90, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        report = c.report;
        nav->getViewRectFromImage();
        EXPECT_DOUBLE_EQ(nav->mViewRect.top, c.want.top);
        EXPECT_DOUBLE_EQ(nav->mViewRect.left, c.want.left);
        EXPECT_DOUBLE_EQ(nav->mViewRect.bottom, c.want.bottom);
        EXPECT_DOUBLE_EQ(nav->mViewRect.right, c.want.right);
        EXPECT_EQ(nav->mMarqueeX, float(int(c.want.left)));
        EXPECT_EQ(nav->mMarqueeY, float(int(c.want.top)));
    }

    // An image that is gone reaches no hook.
    master->mGetViewRectHookOwner.reset();
    report = {0, 0, 1, 1};
    nav->getViewRectFromImage();
    EXPECT_DOUBLE_EQ(nav->mViewRect.left, 160);
}

TEST_F(Navigator, ClickAtTheThumbnailCentreSendsTheCentredFractions)
{
    auto nav = std::make_shared<qorUINavigation>(master, nullptr);
    nav->mThumbnailRect = {30, 10, 150, 170}; // W 160, H 120
    report = {0.1, 0.1, 0.25, 0.25};          // 40 × 30 thumbnail pixels
    nav->getViewRectFromImage();

    nav->centerOn(10 + 80, 30 + 60);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_DOUBLE_EQ(sent[0][0], (80.0 - 20) / 160);
    EXPECT_DOUBLE_EQ(sent[0][1], (60.0 - 15) / 120);
    EXPECT_DOUBLE_EQ(sent[0][2], 0.25);
    EXPECT_DOUBLE_EQ(sent[0][3], 0.25);
    EXPECT_EQ(nav->mMarqueeX, 60);
    EXPECT_EQ(nav->mMarqueeY, 45);

    // Not clamped: the image view decides what it can show.
    nav->centerOn(10, 30);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_DOUBLE_EQ(sent[1][0], -20.0 / 160);

    // A thumbnail without size sends nothing.
    nav->mThumbnailRect = {30, 10, 30, 10};
    nav->centerOn(20, 40);
    EXPECT_EQ(sent.size(), 2u);
}

TEST_F(Navigator, VeilAndMarqueeReadBack)
{
    // Thumbnail at x 100..259, y 80..199.
    const qorRect thumb{80, 100, 200, 260};
    struct Case {
        const char* name;
        std::vector<double> report;
        std::vector<std::pair<int, int>> blue, veiled, green;
    } cases[] = {
        {"whole image: no veil, marquee around the thumbnail",
         {0, 0, 1, 1},
         {{101, 82}, {180, 140}, {257, 197}, {102, 197}},
         {},
         {{180, 80}, {180, 199}, {100, 140}, {259, 140}}},
        {"fractions beyond the image clamp to the whole thumbnail",
         {-0.2, -0.2, 1.3, 1.3},
         {{101, 82}, {180, 140}, {257, 197}},
         {},
         {{180, 80}, {259, 140}}},
        {"a quarter in the middle: veiled around it",
         {0.25, 0.25, 0.5, 0.5}, // x 140..220, y 110..170
         {{180, 140}, {145, 115}, {215, 165}},
         {{110, 140}, {250, 140}, {180, 90}, {180, 190}, {105, 85}, {255, 195}},
         {{180, 110}, {180, 170}, {140, 140}, {220, 140}}},
        {"touching the right edge: the band left of it only",
         {0.5, 0, 0.5, 1}, // x 180..260
         {{200, 140}, {255, 100}},
         {{120, 140}, {175, 100}},
         {{180, 140}, {259, 140}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        auto nav = std::make_shared<qorUINavigation>(master, nullptr);
        nav->mThumbnailRect = thumb;
        report = c.report;
        fillBlue(master->viewport(), thumb);
        nav->render();
        glFinish();
        for (auto [x, y] : c.blue)
            EXPECT_TRUE(pixelNear(at(x, y), kBlue, 2)) << "unveiled at " << x << "," << y;
        for (auto [x, y] : c.veiled)
            EXPECT_TRUE(pixelNear(at(x, y), kVeiledBlue, 3)) << "veiled at " << x << "," << y;
        for (auto [x, y] : c.green)
            EXPECT_TRUE(greenNear(x, y)) << "marquee at " << x << "," << y;
        // Nothing outside the thumbnail.
        EXPECT_TRUE(pixelNear(at(90, 140), kClear, 0));
        EXPECT_TRUE(pixelNear(at(270, 140), kClear, 0));
    }
}

// ---- The navigator object ---------------------------------------------------------------

TEST_F(Navigator, LayerMakesOneHiddenNavigatorAndDestroysIt)
{
    auto navigator = makeNavigator("/previews/thumb.tif");
    ASSERT_NE(navigator, nullptr);
    ASSERT_NE(gThumbnail, nullptr);
    EXPECT_FALSE(shown(navigator));
    EXPECT_TRUE(navigator->isVisible());
    EXPECT_EQ(gThumbnail->sources, std::vector<std::string>{"/previews/thumb.tif"});
    EXPECT_NE(navigator->navigation(), nullptr);
    EXPECT_NE(navigator->titleBar(), nullptr);
    // Centred on the 400 × 300 view, 180 pixels square.
    const qorRect r = navigator->getRect(false);
    EXPECT_EQ(r.left, 110);
    EXPECT_EQ(r.top, 60);
    EXPECT_EQ(r.right, 290);

    // Asked again, the navigator stays as it is, also its picture.
    EXPECT_TRUE(layer->createNavigationObject("/previews/other.tif"));
    EXPECT_EQ(layer->findUIObject("navigation"), navigator);
    EXPECT_EQ(gThumbnail->sources.size(), 1u);

    layer->destroyNavigationObject();
    EXPECT_EQ(layer->findUIObject("navigation"), nullptr);
    EXPECT_EQ(navigator->navigation(), nullptr);
    layer->destroyNavigationObject(); // nothing left: no harm
}

TEST_F(Navigator, ShowsWhenTheMagnificationChangesAndHidesOnTheWholeImage)
{
    auto navigator = makeNavigator();
    ASSERT_NE(navigator, nullptr);
    struct Step {
        const char* name;
        std::vector<double> report;
        bool shown;
        float magnification;
        bool disableRender = false;
    } steps[] = {
        {"whole image at 50 %: shown for the new value, hidden for the whole image", {0, 0, 1, 1, 0.5, 0}, false, 50},
        {"no change of magnification: stays hidden", {0.2, 0.2, 0.5, 0.5, 0.5, 0}, false, 50},
        {"zoomed to 200 %: shown", {0.25, 0.25, 0.5, 0.5, 2, 0}, true, 200},
        {"scrolled while shown: stays shown", {0.4, 0.25, 0.5, 0.5, 2, 0}, true, 200},
        {"while rendering is off nothing changes", {0.4, 0.25, 0.5, 0.5, 4, 0}, true, 200, true},
        {"width and height 0.999: hidden", {0, 0, 0.999, 0.999, 1.01, 0}, false, 101},
        {"only the width whole: still hidden, same magnification", {0, 0, 0.999, 0.5, 1.01, 0}, false, 101},
        {"a report too short: nothing changes", {0, 0, 0.5}, false, 101},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        report = s.report;
        qorUIObjectNavigator::sDisableRender = s.disableRender;
        paint();
        qorUIObjectNavigator::sDisableRender = false;
        EXPECT_EQ(shown(navigator), s.shown);
        EXPECT_FLOAT_EQ(navigator->mMagnification, s.magnification);
    }

    // Without a usable hook the navigator leaves everything as it is.
    report = {0.25, 0.25, 0.5, 0.5, 3, 0};
    master->mGetViewRectHookOwner.reset();
    paint();
    EXPECT_FALSE(shown(navigator));
    EXPECT_FLOAT_EQ(navigator->mMagnification, 101);
}

TEST_F(Navigator, RotationRendersTheThumbnailAgainAndTurnsTheMarquee)
{
    auto navigator = makeNavigator();
    ASSERT_TRUE(navigator && gThumbnail);
    report = {0.25, 0.25, 0.5, 0.5, 2, 0};
    paint();
    ASSERT_TRUE(shown(navigator));
    EXPECT_EQ(gThumbnail->resets, 0);
    EXPECT_EQ(navigator->navigation()->mRotation, 0);

    report = {0.25, 0.25, 0.5, 0.5, 2, 90};
    paint();
    EXPECT_EQ(gThumbnail->resets, 1);
    EXPECT_EQ(navigator->navigation()->mRotation, 90);
    paint();
    EXPECT_EQ(gThumbnail->resets, 1);

    // The thumbnail's own rotation comes from the description and reaches it when drawn.
    navigator->setImageRotation(270);
    navigator->onUpdateProperties();
    paint();
    EXPECT_FLOAT_EQ(gThumbnail->liveRotation, 270);
}

TEST_F(Navigator, ClickAndDragOnTheThumbnailMoveTheView)
{
    auto navigator = makeNavigator();
    ASSERT_TRUE(navigator && gThumbnail);
    report = {0.25, 0.25, 0.25, 0.25, 2, 0}; // 40 × 30 thumbnail pixels
    paint();
    ASSERT_TRUE(shown(navigator));
    const qorRect t = gThumbnail->rect; // x 120..279, y 90..209
    ASSERT_EQ(t.right - t.left, 160);

    EXPECT_TRUE(layer->mousePressed(true, viewPoint(float(t.left + 80), float(t.top + 60))));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_DOUBLE_EQ(sent[0][0], (80.0 - 20) / 160);
    EXPECT_DOUBLE_EQ(sent[0][1], (60.0 - 15) / 120);
    EXPECT_DOUBLE_EQ(sent[0][2], 0.25);
    EXPECT_DOUBLE_EQ(sent[0][3], 0.25);
    EXPECT_TRUE(navigator->hasObjectDrag());

    // Moving with the button held keeps centring.
    EXPECT_TRUE(layer->mouseMoved(viewPoint(float(t.left + 100), float(t.top + 60))));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_DOUBLE_EQ(sent[1][0], (100.0 - 20) / 160);

    // The release stops it.
    layer->mousePressed(false, viewPoint(float(t.left + 100), float(t.top + 60)));
    EXPECT_FALSE(navigator->hasObjectDrag());
    layer->mouseMoved(viewPoint(float(t.left + 120), float(t.top + 60)));
    EXPECT_EQ(sent.size(), 2u);
}

TEST_F(Navigator, DraggedByItsTitleStrip)
{
    auto navigator = makeNavigator();
    ASSERT_NE(navigator, nullptr);
    report = {0.25, 0.25, 0.5, 0.5, 2, 0};
    paint();
    ASSERT_TRUE(shown(navigator));
    const qorRect before = navigator->getRect(false); // 110..290, 60..240

    // A press on the title strip, a move by (+30, +20) and the release.
    EXPECT_TRUE(layer->mousePressed(true, viewPoint(150, 70)));
    EXPECT_TRUE(navigator->isMoving());
    EXPECT_FALSE(navigator->hasObjectDrag());
    EXPECT_TRUE(layer->mouseMoved(viewPoint(180, 90)));
    layer->mousePressed(false, viewPoint(180, 90));
    EXPECT_FALSE(navigator->isMoving());
    EXPECT_TRUE(sent.empty()) << "the view did not move";

    const qorRect after = navigator->getRect(false);
    EXPECT_EQ(after.left, before.left + 30);
    EXPECT_EQ(after.top, before.top + 20);
    EXPECT_EQ(after.right - after.left, before.right - before.left);

    // Painted at the new place; moves after the release leave it there.
    layer->mouseMoved(viewPoint(250, 200));
    paint();
    EXPECT_EQ(navigator->getRect(false).left, before.left + 30);
    EXPECT_TRUE(bodyGrey(at(int(after.left) + 5, int(after.bottom) - 5)));
    EXPECT_TRUE(pixelNear(at(int(before.left) + 5, int(before.top) + 40), kClear, 0));
}

TEST_F(Navigator, NavigatorOverItsThumbnailReadBack)
{
    auto navigator = makeNavigator();
    ASSERT_TRUE(navigator && gThumbnail);
    report = {0.25, 0.25, 0.5, 0.5, 2, 0};
    paint(); // shows it
    paint();
    ASSERT_TRUE(shown(navigator));
    const qorRect t = gThumbnail->rect; // x 120..279, y 90..209; marquee x 160..240, y 120..180
    ASSERT_EQ(t.left, 120);
    ASSERT_EQ(t.top, 90);

    // The box body: rgba(20%, 20%, 20%, 80%) over the cleared frame.
    const Rgba8 body = at(115, 220);
    EXPECT_TRUE(bodyGrey(body)) << int(body.r) << "," << int(body.g) << "," << int(body.b);
    EXPECT_TRUE(pixelNear(at(200, 150), kBlue, 2)) << "inside the marquee";
    for (auto [x, y] : std::vector<std::pair<int, int>>{{130, 150}, {270, 150}, {200, 100}, {200, 200}})
        EXPECT_TRUE(pixelNear(at(x, y), kVeiledBlue, 3)) << "veil at " << x << "," << y;
    for (auto [x, y] : std::vector<std::pair<int, int>>{{200, 120}, {200, 180}, {160, 150}, {240, 150}})
        EXPECT_TRUE(greenNear(x, y)) << "marquee at " << x << "," << y;

    // Until the thumbnail has its picture no marquee is drawn.
    gThumbnail->loaded = false;
    paint();
    EXPECT_FALSE(greenNear(200, 120));
    EXPECT_TRUE(pixelNear(at(130, 150), kBlue, 2)) << "thumbnail without veil";
}

// ---- The thumbnail drawn by the description's own image element ----------------------------

// Writes an opaque RGB picture of one colour, with the alpha sample the overlay's pictures have.
bool writePicture(const std::string& path, int width, int height, Rgba8 colour)
{
    Bitmap picture;
    picture.setData(width, height, 4, 8, nullptr, true);
    picture.setColorType(Bitmap::kColorRGB);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = picture.getData() + size_t(y) * picture.getRowBytes() + size_t(x) * 4;
            p[0] = colour.r;
            p[1] = colour.g;
            p[2] = colour.b;
            p[3] = 255;
        }
    return TIFFOutput(path).writeBitmapToFile(picture, 1, 72, false);
}

TEST_F(Navigator, LayerThumbnailPictureShowsUnderTheMarqueeAndTurnsWithTheImage)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("uiNavigation_test_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string path = (folder / "thumbnail.tif").string();
    const Rgba8 kPicture{200, 40, 40, 255};
    ASSERT_TRUE(writePicture(path, 160, 80, kPicture));

    qorUIObjectNavigator::sMakeThumbnail = savedMakeThumbnail;
    auto navigator = makeNavigator(path);
    ASSERT_TRUE(navigator && navigator->mThumbnail);
    report = {0.25, 0.25, 0.5, 0.5, 2, 0};
    // The first paint shows the navigator and loads the picture; the marquee follows once it is loaded.
    for (int i = 0; i < 3; ++i)
        paint();
    ASSERT_TRUE(shown(navigator));
    ASSERT_TRUE(navigator->mThumbnail->isImageLoaded());

    // The 2:1 picture keeps its ratio inside the 178 x 150 box below the title strip.
    const qorRect t = navigator->mThumbnail->drawRect();
    const qorRect box = navigator->getRect(false);
    const double w = t.right - t.left, h = t.bottom - t.top;
    EXPECT_GT(w, 150);
    EXPECT_NEAR(w / h, 2.0, 0.05);
    EXPECT_GE(t.left, box.left);
    EXPECT_LE(t.right, box.right);
    EXPECT_GE(t.top, box.top + 28);
    EXPECT_LE(t.bottom, box.bottom);

    const int cx = int((t.left + t.right) / 2), cy = int((t.top + t.bottom) / 2);
    const Rgba8 centre = at(cx, cy);
    EXPECT_TRUE(pixelNear(centre, kPicture, 3)) << int(centre.r) << "," << int(centre.g) << "," << int(centre.b);
    // Outside the marquee the picture lies under the veil.
    const Rgba8 veiled = at(int(t.left) + 4, cy);
    EXPECT_FALSE(pixelNear(veiled, kPicture, 3));
    EXPECT_GT(veiled.r, veiled.b);
    // The marquee: a quarter of the picture in from each side.
    const int mx0 = int(t.left + w / 4), mx1 = int(t.left + 3 * w / 4);
    const int my0 = int(t.top + h / 4), my1 = int(t.top + 3 * h / 4);
    for (auto [x, y] : std::vector<std::pair<int, int>>{{cx, my0}, {cx, my1}, {mx0, cy}, {mx1, cy}})
        EXPECT_TRUE(greenNear(x, y)) << "marquee at " << x << "," << y;

    // A quarter turn of the image loads the picture again turned: it now stands upright.
    report = {0.25, 0.25, 0.5, 0.5, 2, 90};
    for (int i = 0; i < 3; ++i)
        paint();
    const qorRect turned = navigator->mThumbnail->drawRect();
    EXPECT_NEAR((turned.bottom - turned.top) / (turned.right - turned.left), 2.0, 0.05);
    EXPECT_TRUE(
        pixelNear(at(int((turned.left + turned.right) / 2), int((turned.top + turned.bottom) / 2)), kPicture, 3));

    navigator.reset();
    layer->destroyNavigationObject();
    std::error_code ec;
    fs::remove_all(folder, ec);
}

} // namespace
