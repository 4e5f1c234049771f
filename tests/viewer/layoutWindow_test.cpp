// The layout's window without an X display: where it is placed (centred, remembered, or
// rejected at the desktop's edges), the move and resize tracking, the canvas size, and
// the pressed-key state that mouse events leave.
#include "viewerImagesFixture.h"

#include "Profiling/DisplayServices.h"
#include "app/qorViewerInstance.h"
#include "platform/x11screens/x11Screens.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "qor_overdraw/qor_uirender.h"
#include "qor_viewer/KXDesktopView.h"
#include "support/screenInfo.h"
#include "support/testSupport.h"
#include "viewer/core/qorImagesLayout.h"
#include "viewer/core/qorLayoutViewDesktop.h"
#include "viewer/core/qorViewer.h"

#include <FL/Enumerations.H>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Placement is decided before any window exists; without an X display none is made.
[[maybe_unused]] ::testing::Environment* const gNoDisplay =
    viewertest::usePrivateFolders(viewertest::PrivateFolders::Display::drop);

x11screens::ScreenInfo screen(uint32_t id, int x, int y, int w, int h)
{
    return lumivane_test::screenInfo(id, "Screen", x, y, w, h, id == 50);
}

struct Box {
    double left, top, width, height;
};

Box boxOf(const qorRect& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }

class LayoutWindow : public ::testing::Test {
protected:
    void SetUp() override { uiScaler::mScale = 1.0f; }
    void TearDown() override
    {
        DisplayServices::setSource([] { return std::vector<x11screens::ScreenInfo>{}; });
    }
    static void useScreens(std::vector<x11screens::ScreenInfo> screens)
    {
        DisplayServices::setSource([screens] { return screens; });
    }
};

} // namespace

TEST_F(LayoutWindow, CentredRectangleOnADisplay)
{
    struct Case {
        qorRect display;
        Box expected;
    } cases[] = {
        // 1240 x 840 centred: 340 in from each side, 120 down from the top.
        {{0, 0, 1080, 1920}, {340, 120, 1240, 840}},
        // 800 points high: the full height, 20 in from each side.
        {{0, 0, 800, 1280}, {20, 0, 1240, 800}},
        // A display to the right of the main one keeps its own origin.
        {{0, 1920, 1440, 4480}, {1920 + 660, 300, 1240, 840}},
        // Narrower than 1280: 40 less than the display, 20 in.
        {{0, 0, 900, 1000}, {20, 30, 960, 840}},
    };
    for (const Case& c : cases) {
        const Box b = boxOf(qorLayoutViewDesktop::centredRect(c.display));
        EXPECT_EQ(b.left, c.expected.left) << c.display.right;
        EXPECT_EQ(b.top, c.expected.top) << c.display.right;
        EXPECT_EQ(b.width, c.expected.width) << c.display.right;
        EXPECT_EQ(b.height, c.expected.height) << c.display.right;
    }
}

TEST_F(LayoutWindow, RememberedRectangleWidenedThenUsedOrRejectedAtTheEdges)
{
    const qorRect desktop{0, 0, 1440, 2560};
    struct Case {
        const char* what;
        qorRect stored;
        Box widened;
        bool used;
    } cases[] = {
        {"300 x 900 is widened to 1200 first", {100, 200, 1000, 500}, {200, 100, 1200, 900}, true},
        {"all zeros become 1200 x 800 at the origin", {0, 0, 0, 0}, {0, 0, 1200, 800}, true},
        {"left edge on the desktop's left edge", {10, 0, 900, 1300}, {0, 10, 1300, 890}, true},
        {"right edge on the desktop's right edge", {10, 1260, 900, 2560}, {1260, 10, 1300, 890}, false},
        {"beyond the right edge", {10, 2000, 900, 3300}, {2000, 10, 1300, 890}, false},
        {"bottom edge on the desktop's bottom edge", {640, 10, 1440, 1300}, {10, 640, 1290, 800}, false},
        {"above the desktop", {-10, 10, 900, 1300}, {10, -10, 1290, 910}, false},
    };
    for (const Case& c : cases) {
        const qorRect r = qorLayoutViewDesktop::rememberedRect(c.stored);
        const Box b = boxOf(r);
        EXPECT_EQ(b.left, c.widened.left) << c.what;
        EXPECT_EQ(b.top, c.widened.top) << c.what;
        EXPECT_EQ(b.width, c.widened.width) << c.what;
        EXPECT_EQ(b.height, c.widened.height) << c.what;
        EXPECT_EQ(qorLayoutViewDesktop::fitsDesktop(r, desktop), c.used) << c.what;
    }
    // Small rectangles are never used, even inside the desktop.
    EXPECT_FALSE(qorLayoutViewDesktop::fitsDesktop({0, 0, 400, 1000}, desktop));
}

TEST_F(LayoutWindow, FloatingPlacementFromTheConfigurationOrCentred)
{
    // Main display 1920 x 1080, a second 1280 x 800 to its right.
    useScreens({screen(50, 0, 0, 1920, 1080), screen(51, 1920, 0, 1280, 800)});
    qorViewer::installInHost();
    auto instance = qorViewerInstance::createInstance("layoutWindowPlacement");
    auto viewer = instance->KXCreateViewer_MainThread();
    ASSERT_NE(viewer, nullptr);

    struct Case {
        const char* what;
        qorRect stored;
        int display;
        Box placed;
        int displayIndex; // the viewer's display index afterwards
    } cases[] = {
        {"remembered", {100, 200, 1000, 1500}, 1, {200, 100, 1300, 900}, 0},
        {"off the desktop: centred on display 1", {100, 3000, 1000, 4300}, 1, {1920 + 20, 0, 1240, 800}, 1},
        {"off the desktop: centred on display 0", {-500, 0, 600, 1300}, 0, {340, 120, 1240, 840}, 0},
        {"centred on the whole desktop", {0, 3000, 0, 3000}, -1, {(3200 - 1240) / 2, 120, 1240, 840}, -1},
    };
    for (const Case& c : cases) {
        viewer->mDisplayIndex = 0;
        viewer->mConfig.lastFloatingTop = c.stored.top;
        viewer->mConfig.lastFloatingLeft = c.stored.left;
        viewer->mConfig.lastFloatingBottom = c.stored.bottom;
        viewer->mConfig.lastFloatingRight = c.stored.right;
        qorLayoutViewDesktop window(instance);
        window.setLayout(viewer);
        window.setViewFloatingDefault(c.display);
        auto view = window.view();
        EXPECT_EQ(view->mScrollX, c.placed.left) << c.what;
        EXPECT_EQ(view->mScrollY, c.placed.top) << c.what;
        EXPECT_EQ(view->mViewWidth, c.placed.width) << c.what;
        EXPECT_EQ(view->mViewHeight, c.placed.height) << c.what;
        // The canvas takes the window's rectangle.
        EXPECT_EQ(viewer->mViewRect.right - viewer->mViewRect.left, c.placed.width) << c.what;
        EXPECT_EQ(viewer->mViewRect.bottom - viewer->mViewRect.top, c.placed.height) << c.what;
        EXPECT_EQ(viewer->mDisplayIndex, c.displayIndex) << c.what;
        EXPECT_EQ(view->osWindow(), nullptr);
    }
    viewer.reset();
    qorViewerInstance::removeInstanceRef(instance);
}

TEST_F(LayoutWindow, MoveAndResizeTrackingWithoutAWindow)
{
    auto instance = qorViewerInstance::createInstance("layoutWindowTracking");
    auto layout = std::make_shared<qorImagesLayout>(instance);
    qorLayoutViewDesktop window(instance);
    window.setLayout(layout);

    EXPECT_EQ(window.getDisplayOn(), 0);

    // Without a window the move starts where the mouse is.
    window.setStartMoving(300, 200);
    EXPECT_TRUE(window.isMoving());
    window.setMoving(340, 150);
    EXPECT_EQ(window.view()->desktopOffset().x, 340);
    EXPECT_EQ(window.view()->desktopOffset().y, 150);

    // A canvas size ends the move; sizes that are not positive change nothing.
    window.resize(0, 700);
    EXPECT_TRUE(window.isMoving());
    window.resize(1300, 900);
    EXPECT_FALSE(window.isMoving());
    EXPECT_EQ(layout->mViewRect.right, 1300);
    EXPECT_EQ(layout->mViewRect.bottom, 900);
    window.resize(-5, 500);
    EXPECT_EQ(layout->mViewRect.right, 1300);

    // The canvas's own resize goes the same way.
    layout->mDesktopWindow = std::make_shared<qorLayoutViewDesktop>(instance);
    layout->mDesktopWindow->setLayout(layout);
    layout->resize(1400, 950);
    EXPECT_EQ(layout->mViewRect.right, 1400);
    EXPECT_EQ(layout->mViewRect.bottom, 950);
    EXPECT_EQ(layout->mDesktopWindow->view()->mViewWidth, 1400);

    window.setStartResizing(10, 10);
    EXPECT_TRUE(window.isResizing());
    window.setResizing(0, 0); // no window: nothing to size
    window.setEndResizing();
    EXPECT_FALSE(window.isResizing());
    layout->mDesktopWindow.reset();
    qorViewerInstance::removeInstanceRef(instance);
}

TEST_F(LayoutWindow, PressedKeyFromTheModifierFlags)
{
    struct Case {
        int before;
        int flags; // the system's encoding
        int after;
    } cases[] = {
        {0, 0x100000, 17},           // Command
        {0, 0x100000 | 0x20000, 17}, // Command wins over Shift
        {0, 0x20000, 16},            // Shift
        {17, 0, 0},                  // nothing down
        {17, 0x40000, 17},           // Control alone
        {16, 0x80000, 16},           // Option alone
        {16, 0x10000, 16},           // Caps Lock alone
    };
    auto layout = std::make_shared<qorImagesLayout>(std::weak_ptr<qorViewerInstance>{});
    for (const Case& c : cases) {
        qorUIRender::mPressedKey = c.before;
        handleLayoutMouseEvents(layout, 2, 10, 10, 0, 0, c.flags);
        EXPECT_EQ(qorUIRender::mPressedKey, c.after) << std::hex << c.flags;
        qorUIRender::mPressedKey = c.before;
        int target = 0;
        handleImgMouseEvents(&target, 2, 10, 10, 0, 0, c.flags);
        EXPECT_EQ(qorUIRender::mPressedKey, c.after) << std::hex << c.flags;
    }
    // Without a layout or a target nothing changes.
    qorUIRender::mPressedKey = 16;
    handleLayoutMouseEvents(nullptr, 2, 0, 0, 0, 0, 0);
    handleImgMouseEvents(nullptr, 2, 0, 0, 0, 0, 0);
    EXPECT_EQ(qorUIRender::mPressedKey, 16);
}

TEST_F(LayoutWindow, WindowModifierStateInTheSystemsEncoding)
{
    struct Case {
        int fltk;
        int system;
    } cases[] = {
        {FL_CTRL, 0x100000},            // Control stands for Command
        {FL_SHIFT, 0x20000},            // Shift
        {FL_CAPS_LOCK, 0x10000},        // Caps Lock is not Shift
        {FL_ALT, 0x80000},              // Alt is Option
        {FL_META, 0x40000},             // the Super key is Control
        {FL_NUM_LOCK | FL_BUTTON1, 0},  // neither is a modifier
        {FL_CTRL | FL_SHIFT, 0x120000}, // both
    };
    for (const Case& c : cases)
        EXPECT_EQ(qorSystemModifierFlags(c.fltk), c.system) << std::hex << c.fltk;

    // From the window: Control-click is Command; events without modifier state (-1)
    // leave the pressed key alone; Caps Lock alone does not count as Shift.
    auto layout = std::make_shared<qorImagesLayout>(std::weak_ptr<qorViewerInstance>{});
    qorUIRender::mPressedKey = 0;
    handleLayoutMouseEventsFromWindow(layout, 0, 5, 5, 0, 0, FL_CTRL | FL_BUTTON1);
    EXPECT_EQ(qorUIRender::mPressedKey, 17);
    handleLayoutMouseEventsFromWindow(layout, 2, 6, 6, 0, 0, -1);
    EXPECT_EQ(qorUIRender::mPressedKey, 17);
    handleLayoutMouseEventsFromWindow(layout, 0, 5, 5, 0, 0, FL_CAPS_LOCK);
    EXPECT_EQ(qorUIRender::mPressedKey, 17);
    handleLayoutMouseEventsFromWindow(layout, 0, 5, 5, 0, 0, 0);
    EXPECT_EQ(qorUIRender::mPressedKey, 0);
}
