// The window commands on an X screen: the full-screen command toggles between full screen
// and the remembered floating rectangle, the maximise and minimise commands keep their
// flags, and the floating rectangle is stored while the window moves.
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


using WindowStatesOnScreen = viewertest::DesktopViewerTest;

} // namespace

TEST_F(WindowStatesOnScreen, FullScreenTogglesAndTheOtherWindowCommandsKeepTheirFlags)
{
    qorRect screen;
    ASSERT_NO_FATAL_FAILURE(fullHdScreen(screen));
    mViewer->mConfig.setFloating(true);
    qorOSWindowX11* os = nullptr;
    Fl_Window* native = nullptr;
    ASSERT_NO_FATAL_FAILURE(showMappedOnDisplay0(os, native));
    auto window = mViewer->mDesktopWindow;
    const auto placed = [&](int x, int y, int w, int h) {
        return pumpUntil([&] { return native->x() == x && native->y() == y && native->w() == w && native->h() == h; });
    };
    ASSERT_TRUE(placed(100, 50, 1500, 1000));

    // The command toggles: full screen on the display, then back to the floating rectangle.
    const int screenW = static_cast<int>(screen.right - screen.left);
    const int screenH = static_cast<int>(screen.bottom - screen.top);
    const struct {
        const char* what;
        bool floatingAfter;
        int x, y, w, h;
    } toggles[] = {
        {"full screen", false, static_cast<int>(screen.left), static_cast<int>(screen.top), screenW, screenH},
        {"floating again", true, 100, 50, 1500, 1000},
    };
    for (const auto& t : toggles) {
        SCOPED_TRACE(t.what);
        EXPECT_TRUE(mViewer->extraCheck("fullscreenViewer", {}));
        EXPECT_EQ(mViewer->isFloating(), t.floatingAfter);
        EXPECT_TRUE(placed(t.x, t.y, t.w, t.h))
            << native->x() << "," << native->y() << " " << native->w() << "x" << native->h();
        // The end of the resize built the strip again for the new size.
        EXPECT_FALSE(mViewer->mWindowModeSwitch);
    }
    EXPECT_TRUE(mViewer->mShowESCMessage);

    // Maximise toggles with the window restored in between; minimise clears it.
    const struct {
        const char* command;
        bool maximized, minimized;
    } flags[] = {
        {"maximizeViewer", true, false},
        {"maximizeViewer", false, false},
        {"maximizeViewer", true, false},
        {"minimizeViewer", false, true},
    };
    for (const auto& f : flags) {
        SCOPED_TRACE(f.command);
        EXPECT_TRUE(mViewer->extraCheck(f.command, {}));
        EXPECT_EQ(mViewer->mMaximized, f.maximized);
        EXPECT_EQ(mViewer->mMinimized, f.minimized);
    }
    mViewer->restoreViewer();
    EXPECT_FALSE(mViewer->mMinimized);
    EXPECT_FALSE(mViewer->mMaximized);

    // A move through the floating bar keeps the window's rectangle in the configuration.
    window->setStartMoving(500, 60);
    window->setMoving(540, 90);
    mViewer->storeFloatingWindowRect();
    window->setEndMoving();
    const qorRect r = os->getRect(false);
    EXPECT_EQ(mViewer->mConfig.lastFloatingLeft, r.left);
    EXPECT_EQ(mViewer->mConfig.lastFloatingTop, r.top);
    EXPECT_EQ(mViewer->mConfig.lastFloatingRight, r.right);
    EXPECT_EQ(mViewer->mConfig.lastFloatingBottom, r.bottom);
    EXPECT_NE(r.left, 100);

    mViewer->destroyDesktopView();
}
