// Title strips (one button, caption placement, magnification caption, dragging the owner,
// hide and maximize buttons), dialog frames and title-strip objects built from
// descriptions, painted on an offscreen EGL context and read back.
#include "foundation/HandyServices.h"
#include "foundation/myXmlDoc.h"
#include "qor_2D/Bitmap.h"
#include "qor_2D/TIFFOutput.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorLayerWidget.h"
#include "qor_overdraw/qorTooltip.h"
#include "qor_overdraw/qorUIObjectDialog.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qorUITitleBar.h"
#include "qor_overdraw/qor_uitext.h"
#include "panelFixture.h"
#include "support/glTestSupport.h"
#include "support/testSupport.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

using namespace lumivane_test;
namespace fs = std::filesystem;

namespace {

panel_test::ResourceFolders* gRoot = nullptr;

// w x h of one RGB colour.
Bitmap solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) { return panel_test::solidBitmap(w, h, 3, r, g, b); }

// Resources with the title strip's button pictures: hide red, minimize green, maximize blue.
class Folders : public panel_test::ResourceFolders {
public:
    void SetUp() override
    {
        ResourceFolders::SetUp();
        gRoot = this;
        const fs::path resources = this->resources();
        fs::create_directories(resources / "assets" / "toolbar");
        for (const char* state : {"up", "down", "over"}) {
            TIFFOutput tiff((resources / "assets" / ("hide_" + std::string(state) + ".tif")).string());
            ASSERT_TRUE(tiff.writeBitmapToFile(solid(16, 16, 255, 0, 0), 1, 72, false));
        }
        ASSERT_TRUE(
            panel_test::writePNG(resources / "assets" / "toolbar" / "but_remove.png", solid(16, 16, 0, 255, 0)));
        ASSERT_TRUE(
            panel_test::writePNG(resources / "assets" / "toolbar" / "fullscreen.png", solid(16, 16, 0, 0, 255)));
        fs::create_directories(root->path() / "bare");
    }
};
const auto* gFolders = ::testing::AddGlobalTestEnvironment(new Folders);

constexpr int kWidth = 400, kHeight = 300;

class DialogTest : public panel_test::OffscreenPanel {
protected:
    DialogTest() : OffscreenPanel(kWidth, kHeight, panel_test::kClearedBlack | panel_test::kOneToOneView) {}
    void prepare() override
    {
        master->mResourcesPath = commonFolders::customViewerResourcesPath;
        master->setPlainActionCallback([](const std::string&, void*) {}, nullptr);
        master->createUIObjectsLayer(0);
        qorLayerWidget::sUseTexture = true;
    }

    // A dialog at 100, 50 of 200 x 120 in dark grey whose 24-pixel title strip is light grey.
    std::shared_ptr<qorUIObjectDialog> dialog(const std::string& titleBar)
    {
        return make<qorUIObjectDialog>("<root><HBox x='100' y='50' width='200' height='120' "
                                       "color='rgba(20%,20%,20%,100%)'/>" +
                                       titleBar + "</root>");
    }
    static std::string bar(const std::string& attributes)
    {
        return "<titleBar x='0' y='0' width='100%' height='24' background='rgba(80%,80%,80%,100%)' " + attributes +
               "/>";
    }
    qorTransformVector at(float x, float y) { return qorTransformVector(x, y, false, true, master); }
    // A pixel's colour by view coordinates (y downwards); the frame buffer's alpha is not
    // what the screen shows.
    static Rgba8 pixel(int x, int y)
    {
        Rgba8 p = readPixel(x, kHeight - 1 - y);
        p.a = 255;
        return p;
    }
};

TEST_F(DialogTest, TheTitleStripShowsTheFirstButtonAskedFor)
{
    struct Case {
        const char* attributes;
        bool bare;         // resources without pictures
        const char* shown; // "hide", "minimize", "maximize" or ""
        Rgba8 colour;
    };
    const Case cases[] = {
        {"hideButton='true' maximizeButton='true'", false, "hide", {255, 0, 0, 255}},
        {"minimizeButton='true' maximizeButton='true'", false, "minimize", {0, 255, 0, 255}},
        {"maximizeButton='true'", false, "maximize", {0, 0, 255, 255}},
        {"", false, "", {204, 204, 204, 255}},
        {"hideButton='true'", true, "", {204, 204, 204, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        master->mResourcesPath =
            c.bare ? (gRoot->root->path() / "bare").string() : commonFolders::customViewerResourcesPath;
        glClear(GL_COLOR_BUFFER_BIT);
        auto d = dialog(bar(c.attributes));
        d->onPaintOpenGLContext();
        ASSERT_TRUE(d->mTitleBar);
        const auto& t = *d->mTitleBar;
        EXPECT_EQ(bool(t.mHideWidget), std::string(c.shown) == "hide");
        EXPECT_EQ(bool(t.mMinimizeWidget), std::string(c.shown) == "minimize");
        EXPECT_EQ(bool(t.mMaximizeWidget), std::string(c.shown) == "maximize");
        // 16 x 16 at the right end, twice the margin in, centred in the strip.
        const qorRect b = t.buttonRect();
        const qorRect r = d->mTitleBar->getRect();
        EXPECT_DOUBLE_EQ(b.right, r.right - 4);
        EXPECT_DOUBLE_EQ(b.bottom - b.top, 16);
        EXPECT_DOUBLE_EQ(b.top, r.top + ((r.bottom - r.top) - 16) / 2);
        EXPECT_TRUE(pixelNear(pixel(int(b.left) + 8, int(b.top) + 8), c.colour, 2));
        EXPECT_TRUE(pixelNear(pixel(110, 60), {204, 204, 204, 255}, 2)) << "the strip";
        EXPECT_TRUE(pixelNear(pixel(110, 120), {51, 51, 51, 255}, 2)) << "the dialog's body";
    }
}

TEST_F(DialogTest, CaptionPlacementAndTheMagnificationCaption)
{
    struct Case {
        const char* attributes;
        float magnification;
        const char* text;
        const char* x;
    };
    const Case cases[] = {
        {"text='Settings' x='0'", 0, "Settings", "8"}, // a caption at x 0 moves 8 pixels in
        {"text='Settings' x='5'", 0, "Settings", "5"},
        {"text='100%' updateType='magnification'", 100, "100%", "8"},
        {"text='100%' updateType='magnification'", 149.7f, "149%", "8"},
        // A typed 29 % as it comes back through the view's zoom.
        {"text='100%' updateType='magnification'", 28.999998f, "29%", "8"},
        {"text='100%' updateType='static'", 149.7f, "100%", "8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.attributes << " at " << c.magnification);
        std::string attributes = c.attributes;
        // The caption reads the strip's own box attributes; x='0' is the strip's default here.
        auto d = make<qorUIObjectDialog>(
            "<root><HBox x='100' y='50' width='200' height='120'/><titleBar y='0' "
            "width='100%' height='24' " +
            (attributes.find(" x=") == std::string::npos ? attributes + " x='0'" : attributes) + "/></root>");
        d->mMagnification = c.magnification;
        d->onPaintOpenGLContext();
        auto caption = d->mTitleBar->mCaption;
        ASSERT_TRUE(caption);
        EXPECT_EQ(caption->text(), c.text);
        EXPECT_EQ(caption->mBox.mX, c.x);
        // Laid out at that x from the strip's left edge (plus the caption's own margin).
        EXPECT_DOUBLE_EQ(caption->mBox.mAbsolute.left - d->mTitleBar->getRect().left,
                         std::atof(c.x) + caption->mBox.mMargin);
        EXPECT_EQ(caption->mBox.mH, "100%");
        EXPECT_EQ(caption->mSpacing, 2);
        d->onPaintOpenGLContext(); // the same value keeps the caption as it is
        EXPECT_EQ(caption->text(), c.text);
        EXPECT_FALSE(caption->mTextPending);
    }
    // Without text there is no caption.
    auto plain = dialog(bar(""));
    EXPECT_FALSE(plain->mTitleBar->mCaption);
    EXPECT_TRUE(plain->mTitleBar->mDraggable);
    EXPECT_EQ(plain->mTitleBar->mUpdateType, "static");
}

TEST_F(DialogTest, TheStripDragsItsOwnerUnlessToldNotToButtonsWorkEither)
{
    struct Case {
        const char* name;
        const char* attributes;
        float pressX, pressY;
        bool pressTaken;
        bool moves;
        bool hidden;
        std::vector<std::string> queued;
    };
    const Case cases[] = {
        {"a press on the strip drags", "", 150, 60, true, true, false, {}},
        {"not when draggable is false", "draggable='false'", 150, 60, false, false, false, {}},
        {"the hide button hides the owner", "draggable='false' hideButton='true'", 288, 62, true, false, true, {}},
        {"the maximize button queues its action",
         "draggable='false' maximizeButton='true' "
         "maximizeActionCallback='fullscreen()'",
         288,
         62,
         true,
         false,
         false,
         {"fullscreen()"}},
        {"a press below the strip is not the strip's", "", 150, 100, false, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        master->clearDelayedActions();
        auto d = dialog(bar(c.attributes));
        d->onPaintOpenGLContext(); // the strip makes the dialog movable by it and makes its button
        EXPECT_TRUE(d->mMovedByTitleBar);
        EXPECT_EQ(d->mousePressed(true, at(c.pressX, c.pressY)), c.pressTaken);
        EXPECT_EQ(d->isMoving(), c.moves);
        d->mouseMoved(at(c.pressX + 30, c.pressY + 20));
        d->mousePressed(false, at(c.pressX + 30, c.pressY + 20));
        EXPECT_FALSE(d->isMoving());
        const qorRect r = d->getRect(false);
        EXPECT_DOUBLE_EQ(r.left, c.moves ? 130 : 100);
        EXPECT_DOUBLE_EQ(r.top, c.moves ? 70 : 50);
        EXPECT_EQ(!d->qorLayerItem::mVisible, c.hidden) << "the shown flag";
        EXPECT_EQ(master->queuedActions(), c.queued);
    }
}

TEST_F(DialogTest, DialogAndTitleStripObjectsFromDescriptions)
{
    // A dialog reads a second titleBar child into the strip it has; a title-strip object
    // replaces its strip.
    auto d = make<qorUIObjectDialog>("<root><HBox x='0' y='0' width='100' height='50'/>" + bar("text='one'") +
                                     bar("text='two' draggable='false'") + "</root>");
    ASSERT_TRUE(d->mTitleBar);
    EXPECT_FALSE(d->mTitleBar->mDraggable);
    const auto dialogBar = d->mTitleBar;
    d->setDefinition("<root><HBox x='0' y='0' width='100' height='50'/>" + bar("") + "</root>");
    EXPECT_EQ(d->mTitleBar, dialogBar);

    auto strip =
        make<qorUIObjectTitleBar>("<root><HBox x='0' y='0' width='100' height='24'/>" + bar("text='one'") + "</root>");
    const auto first = strip->mTitleBar;
    ASSERT_TRUE(first);
    strip->setDefinition("<root><HBox x='0' y='0' width='100' height='24'/>" + bar("text='two'") + "</root>");
    EXPECT_NE(strip->mTitleBar, first);
    EXPECT_EQ(strip->mTitleBar->mCaption->text(), "two");

    // Opacity reaches the strip.
    d->setOpacity(100);
    EXPECT_EQ(d->mTitleBar->mOpacity, 100);
    strip->setOpacity(90);
    EXPECT_EQ(strip->mTitleBar->mOpacity, 90);

    // The loader makes title-strip objects by type.
    auto layer = master->findUIObjects();
    ASSERT_TRUE(layer);
    EXPECT_TRUE(std::dynamic_pointer_cast<qorUIObjectTitleBar>(layer->createEmptyUIObjectFromType("titleBar")));

    // Without a layer master no strip is made and the child is not taken.
    auto orphan = std::make_shared<qorUIObjectDialog>(nullptr, nullptr);
    myXmlDoc doc(bar(""));
    EXPECT_FALSE(orphan->checkAddTitleBar(xmlDocGetRootElement(doc.mDoc)));
    EXPECT_FALSE(orphan->mTitleBar);

    // term releases the strip.
    d->term();
    EXPECT_FALSE(d->mTitleBar);
}

TEST_F(DialogTest, PressesOnADialogAndOnATitleStripObject)
{
    // A click inside a dialog that misses the strip is not taken but shows the pressed state.
    auto d = dialog(bar(""));
    d->onPaintOpenGLContext();
    EXPECT_FALSE(d->mousePressed(true, at(150, 100)));
    EXPECT_EQ(d->mState, 2);
    EXPECT_FALSE(d->mousePressed(false, at(150, 100)));
    EXPECT_EQ(d->mState, 1);
    EXPECT_FALSE(d->mouseMoved(at(150, 100)));
    EXPECT_TRUE(d->mMouseOver);
    EXPECT_FALSE(d->mousePressed(true, at(10, 10)));
    EXPECT_EQ(d->mState, 1);

    struct Case {
        const char* name;
        bool ignore;
        float x, y;
        bool taken;
    };
    const Case cases[] = {
        {"minimize button, mouse ignored", true, 288, 12, true},
        {"strip, mouse ignored", true, 150, 12, false},
        {"minimize button", false, 288, 12, true},
        {"strip", false, 150, 12, true},
        {"outside", false, 150, 40, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto strip =
            make<qorUIObjectTitleBar>(std::string("<root><HBox x='100' y='0' width='200' height='24' "
                                                  "ignoreMouseEvents='") +
                                      (c.ignore ? "true" : "false") + "'/>" + bar("minimizeButton='true'") + "</root>");
        EXPECT_EQ(strip->mIgnoreMouse, c.ignore);
        strip->onPaintOpenGLContext();
        ASSERT_TRUE(strip->mTitleBar->mMinimizeWidget);
        EXPECT_EQ(strip->mousePressed(true, at(c.x, c.y)), c.taken);
        EXPECT_FALSE(strip->mouseMoved(at(c.x, c.y)));
        // A press on the minimize button never starts a drag.
        if (c.x == 288) {
            EXPECT_FALSE(strip->isMoving());
        }
        strip->mousePressed(false, at(c.x, c.y));
    }
    // A title-strip object without a strip draws nothing and takes nothing.
    glClear(GL_COLOR_BUFFER_BIT);
    auto empty = make<qorUIObjectTitleBar>("<root><HBox x='0' y='0' width='100' height='24' "
                                           "color='rgba(100%,100%,100%,100%)'/></root>");
    empty->onPaintOpenGLContext();
    EXPECT_TRUE(pixelNear(pixel(50, 12), {0, 0, 0, 255}, 0));
    EXPECT_FALSE(empty->mousePressed(true, at(50, 12)));
}

TEST_F(DialogTest, ADialogWithoutStripAndATooltipOverADialogReadBack)
{
    auto d = make<qorUIObjectDialog>("<root><HBox x='100' y='50' width='200' height='120' "
                                     "color='rgba(20%,20%,20%,100%)'/></root>");
    d->onPaintOpenGLContext();
    EXPECT_FALSE(d->mTitleBar);
    EXPECT_TRUE(pixelNear(pixel(110, 55), {51, 51, 51, 255}, 2)) << "background where a strip would be";
    EXPECT_TRUE(pixelNear(pixel(200, 150), {51, 51, 51, 255}, 2));
    EXPECT_TRUE(pixelNear(pixel(90, 150), {0, 0, 0, 255}, 0));

    // A tooltip over the dialog: its white box at 0.8 over the dark grey.
    auto tip = std::make_shared<qorTooltip>(master);
    tip->init(qorRect{0, 0, 16, 60});
    tip->setText("<root boxWidth='60' boxHeight='16'><textField align='center' width='60' text='42'/></root>");
    tip->setPos(150, 100, false);
    tip->onPaintOpenGLContext();
    const uint8_t over = uint8_t(0.8 * 255 + 0.2 * 51 + 0.5);
    EXPECT_TRUE(pixelNear(pixel(152, 102), {over, over, over, 255}, 3));
    EXPECT_TRUE(pixelNear(pixel(140, 102), {51, 51, 51, 255}, 3));
}

} // namespace
