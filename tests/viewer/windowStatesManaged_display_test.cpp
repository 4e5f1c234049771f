// The window commands under a window manager (openbox on an Xvfb of the test's own), read back
// as a desktop's other programs see them, through the manager's EWMH state: full screen on a
// display, above other windows, iconic after minimising and mapped again after restoring; the
// floating viewer held at its smallest size when resized through the manager.
#include "desktopViewerFixture.h"
#include "viewerImagesFixture.h"

#include <gtest/gtest.h>

#include "Profiling/DisplayServices.h"
#include "app/qorViewerInstance.h"
#include "platform/x11windows/x11WindowState.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qor_cocoaview.h"
#include "qor_overdraw/qor_osspecificX11.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "qor_overdraw/qor_uirender.h"
#include "support/fltkWindowTestSupport.h"
#include "support/privateXvfb.h"
#include "support/testSupport.h"
#include "support/waitUntil.h"
#include "viewer/core/qorLayoutViewDesktop.h"
#include "viewer/core/qorViewer.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

[[maybe_unused]] ::testing::Environment* const gFolders =
    viewertest::usePrivateFolders(viewertest::PrivateFolders::Display::keep);

using lumivane_test::pumpUntil;

// The X server and its manager, started before the first test opens the display.
class ManagedDesktop : public ::testing::Environment {
public:
    void SetUp() override
    {
        mServer = std::make_unique<lumivane_test::PrivateXvfb>();
        if (!mServer->ok()) {
            mWhyNot = mServer->error();
            return;
        }
        const char* argv[] = {"openbox", "--sm-disable", nullptr};
        if (posix_spawnp(&mManager, "openbox", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
            mManager = -1;
            mWhyNot = "openbox could not be started (is it installed?)";
            return;
        }
        // Ready once it names its check window on the root.
        Display* dpy = XOpenDisplay(nullptr);
        const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
        const bool ready = lumivane_test::waitUntil(
            [&] {
                Atom type = None;
                int format = 0;
                unsigned long count = 0, after = 0;
                unsigned char* data = nullptr;
                XGetWindowProperty(dpy, DefaultRootWindow(dpy), check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                                   &after, &data);
                if (data)
                    XFree(data);
                return count == 1 || waitpid(mManager, nullptr, WNOHANG) == mManager;
            },
            std::chrono::seconds(60));
        XCloseDisplay(dpy);
        if (!ready || kill(mManager, 0) != 0)
            mWhyNot = "openbox did not start managing the screen";
    }
    void TearDown() override
    {
        if (mManager > 0) {
            kill(mManager, SIGTERM);
            waitpid(mManager, nullptr, 0);
        }
        mServer.reset();
    }
    const std::string& whyNot() const { return mWhyNot; }

private:
    std::unique_ptr<lumivane_test::PrivateXvfb> mServer;
    pid_t mManager = -1;
    std::string mWhyNot;
};

ManagedDesktop* const gDesktop = static_cast<ManagedDesktop*>(::testing::AddGlobalTestEnvironment(new ManagedDesktop));

bool hasState(Fl_Window* window, const char* state)
{
    const auto states = x11windows::netWmState(fl_display, fl_xid(window));
    return std::find(states.begin(), states.end(), state) != states.end();
}

// The ICCCM state the manager keeps on the window (1 normal, 3 iconic; 0 when none).
long wmState(Fl_Window* window)
{
    const Atom atom = XInternAtom(fl_display, "WM_STATE", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long state = 0;
    XSync(fl_display, False);
    if (XGetWindowProperty(fl_display, fl_xid(window), atom, 0, 2, False, atom, &type, &format, &count, &after,
                           &data) == Success &&
        data && format == 32 && count >= 1)
        state = reinterpret_cast<const long*>(data)[0];
    if (data)
        XFree(data);
    return state;
}

class ManagedWindowStates : public viewertest::DesktopViewerTest {
protected:
    void SetUp() override
    {
        if (!gDesktop->whyNot().empty())
            LUMIVANE_SKIP_UNLESS_CI() << gDesktop->whyNot();
        DesktopViewerTest::SetUp();
    }
};

} // namespace

TEST_F(ManagedWindowStates, FullScreenAboveAndIconicAreTheManagersStates)
{
    mViewer->mConfig.setFloating(true);
    qorOSWindowX11* os = nullptr;
    Fl_Window* native = nullptr;
    ASSERT_NO_FATAL_FAILURE(showOnDisplay0(os, native));
    ASSERT_TRUE(pumpUntil([&] { return lumivane_test::viewable(native) && wmState(native) == NormalState; }))
        << "the manager did not map the viewer";
    const auto holds = [&](const char* state, bool on) {
        return pumpUntil([&] { return hasState(native, state) == on; });
    };

    // Full screen on the display, then floating again: the manager's own list says so.
    const struct {
        const char* what;
        bool fullScreen;
    } toggles[] = {{"full screen", true}, {"floating again", false}};
    for (const auto& t : toggles) {
        SCOPED_TRACE(t.what);
        EXPECT_TRUE(mViewer->extraCheck("fullscreenViewer", {}));
        EXPECT_TRUE(holds("_NET_WM_STATE_FULLSCREEN", t.fullScreen));
    }
    const qorRect screen = DisplayServices::getDisplayRectFromIndexTopDown(0);
    EXPECT_TRUE(pumpUntil([&] { return native->w() < screen.right - screen.left; })) << "still covers the display";

    // Above other windows and back to a normal level.
    mViewer->mDesktopWindow->setTopMostLevel();
    EXPECT_TRUE(holds("_NET_WM_STATE_ABOVE", true));
    mViewer->mDesktopWindow->getWindow()->setNormalLevel();
    EXPECT_TRUE(holds("_NET_WM_STATE_ABOVE", false));

    // Minimised it is iconic and hidden; restored it is mapped and shown again.
    EXPECT_TRUE(mViewer->extraCheck("minimizeViewer", {}));
    EXPECT_TRUE(pumpUntil([&] { return wmState(native) == IconicState; }));
    EXPECT_TRUE(holds("_NET_WM_STATE_HIDDEN", true));
    mViewer->restoreViewer();
    EXPECT_TRUE(pumpUntil([&] { return wmState(native) == NormalState; })) << "the restored viewer stays iconic";
    EXPECT_TRUE(holds("_NET_WM_STATE_HIDDEN", false));
    EXPECT_FALSE(mViewer->mMinimized);
}

// The user resizes the floating viewer through the manager (its frame's edges, or xdotool,
// which asks the manager as another client): the manager holds the window at the smallest
// size the viewer's own resize handle stops at, where the tool bar shows all its buttons,
// and gives it any larger size asked for.
TEST_F(ManagedWindowStates, TheManagerHoldsTheFloatingViewerAtItsSmallestSize)
{
    mViewer->mConfig.setFloating(true);
    qorOSWindowX11* os = nullptr;
    Fl_Window* native = nullptr;
    ASSERT_NO_FATAL_FAILURE(showOnDisplay0(os, native));
    ASSERT_TRUE(pumpUntil([&] { return lumivane_test::viewable(native) && wmState(native) == NormalState; }))
        << "the manager did not map the viewer";
    const int minWidth = uiScaler::scaleResizing(1200), minHeight = uiScaler::scaleResizing(800);
    ASSERT_GE(native->w(), minWidth);
    ASSERT_GE(native->h(), minHeight);

    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const struct {
        const char* what;
        int width, height; // asked for
        int wantW, wantH;  // what the manager gives
    } sizes[] = {
        {"narrower and lower", 900, 600, minWidth, minHeight},
        {"wider but lower", minWidth + 100, 700, minWidth + 100, minHeight},
        {"narrower but higher", 1000, minHeight + 100, minWidth, minHeight + 100},
        {"larger", minWidth + 300, minHeight + 150, minWidth + 300, minHeight + 150},
    };
    for (const auto& s : sizes) {
        SCOPED_TRACE(s.what);
        XResizeWindow(other, fl_xid(native), static_cast<unsigned>(s.width), static_cast<unsigned>(s.height));
        XFlush(other);
        EXPECT_TRUE(pumpUntil([&] { return native->w() == s.wantW && native->h() == s.wantH; }))
            << "the window is " << native->w() << " x " << native->h() << ", not " << s.wantW << " x " << s.wantH;
    }
    XCloseDisplay(other);
}
