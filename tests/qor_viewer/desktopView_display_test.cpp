// Desktop views with windows on a desktop of two monitors (a private Xorg on the dummy
// driver): full screen on each display and on the whole desktop, the three window styles,
// maximising, and the display of the window.
#include <gtest/gtest.h>

#include "Profiling/DisplayServices.h"
#include "qor_overdraw/qor_cocoaview.h"
#include "qor_overdraw/qor_osspecificX11.h"
#include "qor_viewer/KXDesktopView.h"
#include "support/fltkWindowTestSupport.h"
#include "support/testSupport.h"
#include "support/dummyXorgSuite.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xlib.h>

#include <cstring>
#include <memory>

namespace {

// Main monitor 1024 x 768 at the origin, a second 800 x 600 to its right.
const std::vector<lumivane_test::DummyXorg::Output> kMonitors = {{0, 0, 1024, 768}, {1024, 0, 800, 600}};

using lumivane_test::pumpUntil;

// Mapping a window is answered by the X server some time after the request, so events are pumped
// until the window is viewable instead of asking once.
bool mapped(Fl_Window* window)
{
    return pumpUntil([&] { return lumivane_test::viewable(window); });
}

// One X server serves the whole suite, while the display list is queried again before each test.
// The expected numbers below rest on kMonitors: index 0 is the 1024 wide monitor, index 1 the one
// whose left edge is at x 1024.
class DesktopViewTwoDisplays : public lumivane_test::DummyXorgSuite {
protected:
    static void SetUpTestSuite() { startXorg(kMonitors); }
    void SetUp() override
    {
        if (!sXorg->ok())
            LUMIVANE_SKIP_UNLESS_CI() << "Xorg with the dummy driver could not be started: " << sXorg->error();
        DisplayServices::queryDisplays(true);
        // A fatal failure in SetUp keeps the test body from running, so indexes 0 and 1 are known
        // to exist there.
        ASSERT_EQ(DisplayServices::getNamedDisplays().size(), 2u);
    }
    // The views are locals of the test body and already destroyed here; flushing pushes out
    // drawing and X requests still pending before the next test begins.
    void TearDown() override { Fl::flush(); }
    // Gives null when the view has no window or one of another type, so callers assert the result
    // before using it.
    static qorOSWindowX11* x11(QORImageView_Desktop& view) { return dynamic_cast<qorOSWindowX11*>(view.osWindow()); }
};

} // namespace

TEST_F(DesktopViewTwoDisplays, FullScreenOnEachDisplayAndOnTheWholeDesktop)
{
    struct Case {
        int index;
        int x, y, w, h;
        // For index -1 the rectangle spans both monitors, 1024 + 800 = 1824 wide and as high as
        // the taller one, yet the display expected is 0, where its top left corner lies.
        int displayIndex; // of the window's display
    } cases[] = {
        {0, 0, 0, 1024, 768, 0},
        {1, 1024, 0, 800, 600, 1},
        {-1, 0, 0, 1824, 768, 0},
    };
    for (const Case& c : cases) {
        QORImageView_Desktop view(nullptr);
        view.setOnDisplay(c.index);
        qorOSWindowX11* window = x11(view);
        ASSERT_NE(window, nullptr) << c.index;
        ASSERT_NE(window->glView(), nullptr) << c.index;
        EXPECT_EQ(view.mScrollX, c.x) << c.index;
        EXPECT_EQ(view.mScrollY, c.y) << c.index;
        EXPECT_EQ(view.mViewWidth, c.w) << c.index;
        EXPECT_EQ(view.mViewHeight, c.h) << c.index;
        Fl_Window* native = window->glView();
        EXPECT_EQ(native->x(), c.x) << c.index;
        EXPECT_EQ(native->y(), c.y) << c.index;
        EXPECT_EQ(native->w(), c.w) << c.index;
        EXPECT_EQ(native->h(), c.h) << c.index;
        EXPECT_EQ(native->border(), 0) << "no caption, display " << c.index;
        EXPECT_NE(view.getWindowHandle(), 0);
        EXPECT_EQ(view.displayID(), DisplayServices::getDisplayIDFromIndex(c.displayIndex));

        // Placed again on the other display: the same window moves there.
        const int other = c.index == 1 ? 0 : 1;
        view.setOnDisplay(other);
        // The pointer fetched before the move is used again below, which relies on the view
        // keeping its window when it is placed anew.
        EXPECT_EQ(x11(view), window);
        // The rectangle holds edges, not sizes: for display 1 the edges 1024 and 1824 give a width
        // of 800.
        const qorRect r = DisplayServices::getDisplayRectFromIndexTopDown(other);
        EXPECT_EQ(native->x(), r.left) << c.index;
        EXPECT_EQ(native->w(), r.right - r.left) << c.index;
    }
}

TEST_F(DesktopViewTwoDisplays, WindowStylesOfARectangle)
{
    struct Case {
        int style;
        int border;
        int level;
        const char* title; // null: none set
    } cases[] = {
        {0, 1, 3, "Lumivane"},
        {1, 0, 4, nullptr},
        {2, 1, 4, nullptr},
    };
    for (const Case& c : cases) {
        QORImageView_Desktop view(nullptr);
        // The order is top, left, bottom, right: x 1100, y 100, width 1700 - 1100 = 600, height
        // 500 - 100 = 400. This lies wholly on the second monitor, hence display index 1 below.
        view.setView({100, 1100, 500, 1700}, c.style);
        qorOSWindowX11* window = x11(view);
        ASSERT_NE(window, nullptr) << c.style;
        Fl_Window* native = window->glView();
        ASSERT_NE(native, nullptr);
        EXPECT_TRUE(mapped(native)) << c.style;
        EXPECT_EQ(native->border(), c.border) << c.style;
        EXPECT_EQ(window->level(), c.level) << c.style;
        if (c.title)
            EXPECT_STREQ(native->label(), c.title);
        else
            EXPECT_EQ(native->label(), nullptr);
        EXPECT_EQ(native->x(), 1100);
        EXPECT_EQ(native->y(), 100);
        EXPECT_EQ(native->w(), 600);
        EXPECT_EQ(native->h(), 400);
        EXPECT_EQ(view.displayID(), DisplayServices::getDisplayIDFromIndex(1));
    }
}

TEST_F(DesktopViewTwoDisplays, MaximiseMakesTheViewTallerThanDisplayZero)
{
    QORImageView_Desktop view(nullptr);
    // Starting on the second monitor makes the move visible: maximising has to bring x from 1100
    // back to 0.
    view.setView({100, 1100, 500, 1700}, 0);
    ASSERT_NE(view.osWindow(), nullptr);
    view.maximize();
    EXPECT_EQ(view.mScrollX, 0);
    EXPECT_EQ(view.mScrollY, 0);
    EXPECT_EQ(view.mViewWidth, 1024);
    // The view's height goes 30 beyond the 768 of display 0, giving 798, while its width stays at
    // the display's 1024.
    EXPECT_EQ(view.mViewHeight, 768 + 30);
    EXPECT_EQ(view.desktopOffset().x, 0);
    // The window itself fills display 0.
    Fl_Window* native = x11(view)->glView();
    EXPECT_EQ(native->x(), 0);
    EXPECT_EQ(native->w(), 1024);

    // Blacked out, the window shows grey 0.3.
    view.setBlackoutMode(true);
    EXPECT_TRUE(view.blackout());
}
