// The layout's window on an X screen: the canvas drawn in it, a Control-click reaching
// the canvas as Command, the resize handle held at the minimum size, the display under
// the window, and the teardown.
#include "desktopViewerFixture.h"
#include "viewerImagesFixture.h"

#include <gtest/gtest.h>

#include "Profiling/DisplayServices.h"
#include "app/qorViewerInstance.h"
#include "foundation/HandyServices.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qor_cocoaview.h"
#include "qor_overdraw/qor_osspecificX11.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "qor_overdraw/qor_uirender.h"
#include "qor_viewer/KXDesktopView.h"
#include "support/fltkWindowTestSupport.h"
#include "support/testSupport.h"
#include "viewer/core/qorLayoutViewDesktop.h"
#include "viewer/core/qorViewer.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

[[maybe_unused]] ::testing::Environment* const gFolders =
    viewertest::usePrivateFolders(viewertest::PrivateFolders::Display::keep);

using lumivane_test::pumpUntil;


using lumivane_test::windowPixel;

void click(int rootX, int rootY, bool control)
{
    const KeyCode ctrl = XKeysymToKeycode(fl_display, XStringToKeysym("Control_L"));
    XTestFakeMotionEvent(fl_display, -1, rootX, rootY, CurrentTime);
    if (control)
        XTestFakeKeyEvent(fl_display, ctrl, True, CurrentTime);
    XTestFakeButtonEvent(fl_display, 1, True, CurrentTime);
    XTestFakeButtonEvent(fl_display, 1, False, CurrentTime);
    if (control)
        XTestFakeKeyEvent(fl_display, ctrl, False, CurrentTime);
    XFlush(fl_display);
}

using LayoutWindowOnScreen = viewertest::DesktopViewerTest;

} // namespace

TEST_F(LayoutWindowOnScreen, CanvasDrawnClicksRoutedAndResizeHeldAtTheMinimum)
{
    qorRect screen;
    ASSERT_NO_FATAL_FAILURE(fullHdScreen(screen));

    qorOSWindowX11* os = nullptr;
    Fl_Window* native = nullptr;
    ASSERT_NO_FATAL_FAILURE(showMappedOnDisplay0(os, native));
    auto window = mViewer->mDesktopWindow;

    // The layout's handle, the overlay's OS window and the canvas size come from the window.
    EXPECT_EQ(mViewer->mWindowHandle, reinterpret_cast<int64_t>(native));
    EXPECT_EQ(mViewer->layerMaster()->mOSWindow, reinterpret_cast<int64_t>(os));
    EXPECT_EQ(native->x(), 100);
    EXPECT_EQ(native->y(), 50);
    EXPECT_EQ(native->w(), 1500);
    EXPECT_EQ(native->h(), 1000);
    EXPECT_EQ(window->getDisplayOn(), 0);

    // The window paints the canvas: its theme background.
    native->redraw();
    EXPECT_TRUE(pumpUntil([&] { return windowPixel(native, 750, 500) == 0xcccccc; }))
        << std::hex << windowPixel(native, 750, 500);

    // Control-click reaches the canvas as Command; a plain click clears it.
    qorUIRender::mPressedKey = 0;
    click(100 + 750, 50 + 500, true);
    EXPECT_TRUE(pumpUntil([] { return qorUIRender::mPressedKey == 17; }));
    click(100 + 760, 50 + 500, false);
    EXPECT_TRUE(pumpUntil([] { return qorUIRender::mPressedKey == 0; }));

    // Dragging the resize handle: wider follows the mouse, below the minimum holds.
    window->setStartResizing(1600, 1050);
    window->setResizing(1700, 1050);
    EXPECT_EQ(os->width(), 1600);
    EXPECT_EQ(os->height(), 1000);
    window->setResizing(900, 1400);
    EXPECT_EQ(os->width(), 1200);
    EXPECT_EQ(os->height(), 800);
    window->setEndResizing();
    // The window reports the new size to the canvas.
    EXPECT_TRUE(pumpUntil([&] { return mViewer->mViewRect.right - mViewer->mViewRect.left == 1200; }));
    EXPECT_EQ(mViewer->mViewRect.bottom - mViewer->mViewRect.top, 800);

    // Moving by the floating bar: the window follows the mouse.
    window->setStartMoving(500, 60);
    window->setMoving(540, 90);
    EXPECT_EQ(native->x(), 140);
    EXPECT_EQ(native->y(), 80);
    window->setEndMoving();

    mViewer->destroyDesktopView();
    EXPECT_EQ(mViewer->mDesktopWindow, nullptr);
    EXPECT_EQ(mViewer->mWindowHandle, 0);
}

TEST_F(LayoutWindowOnScreen, AStartingViewersWindowLevelFollowsFloatingAndTheHiddenProofList)
{
    const std::string marker = commonFolders::getSharedSupportPath("HIDE.txt", true);
    const struct {
        bool floating;
        bool hideMarker;
        int levelBefore;
        int levelAfter;
    } cases[] = {
        {false, false, 0, 3}, // full screen: above the other windows
        {false, true, 0, 3},
        {true, true, 3, 0},  // floating with the proof list hidden: back to normal
        {true, false, 3, 3}, // floating: left as it is
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.floating ? "floating" : "full screen") + (c.hideMarker ? ", HIDE.txt" : ""));
        std::filesystem::remove(marker);
        if (c.hideMarker)
            std::ofstream(marker) << "hide";
        mViewer->mConfig.setFloating(c.floating);
        mViewer->initDesktopView(0, !c.floating);
        auto window = mViewer->mDesktopWindow;
        ASSERT_NE(window, nullptr);
        auto* os = dynamic_cast<qorOSWindowX11*>(window->getWindow());
        ASSERT_NE(os, nullptr);
        c.levelBefore ? os->setTopLevel() : os->setNormalLevel();

        mViewer->applyStartWindowLevel();
        EXPECT_EQ(os->level(), c.levelAfter);
        mViewer->destroyDesktopView();
    }
    std::filesystem::remove(marker);
}
