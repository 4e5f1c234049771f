// Windows on a desktop of two monitors (a private Xorg on the dummy driver): the display
// a window is created on, a window outside every monitor, and the above-others state.
#include <gtest/gtest.h>

#include "Profiling/DisplayServices.h"
#include "qor_overdraw/qor_cocoaview.h"
#include "qor_overdraw/qor_osspecificX11.h"
#include "support/dummyXorgSuite.h"
#include "support/testSupport.h"
#include "support/xorgDummy.h"
#include "windowTestSupport.h"

#include <algorithm>
#include <memory>

using namespace window_test;

namespace {

// Main monitor 800x600 at the origin, a second one 640x480 to its right.
const std::vector<lumivane_test::DummyXorg::Output> kMonitors = {{0, 0, 800, 600}, {800, 0, 640, 480}};

// The server is started once for the suite and shared by its tests. The windows are made per test
// and deleted in TearDown, so none is left on the desktop for the next test.
class TwoDisplaysTest : public lumivane_test::DummyXorgSuite {
protected:
    static void SetUpTestSuite() { startXorg(kMonitors); }
    void SetUp() override
    {
        if (!sXorg->ok())
            LUMIVANE_SKIP_UNLESS_CI() << "Xorg with the dummy driver could not be started: " << sXorg->error();
        fl_open_display();
    }
    void TearDown() override
    {
        // The fixture owns every window in mWindows, and a test must not delete one itself.
        for (auto* w : mWindows)
            delete w;
        Fl::flush();
    }
    qorOSWindowX11* create(bool drawing, int x, int y, int w, int h)
    {
        qorOSWindowX11* window = createOSWindowMacOSXCocoa(drawing);
        // The window is recorded before it is created, so TearDown deletes it even when a later
        // assertion ends the test early.
        mWindows.push_back(window);
        window->create(nullptr, x, y, w, h, false, {}, false, nullptr, nullptr, 0, nullptr);
        return window;
    }
    std::vector<qorOSWindowX11*> mWindows;
};

TEST_F(TwoDisplaysTest, DisplayIsTheFirstCornerOnAMonitor)
{
    const uint32_t main = DisplayServices::getDisplayIDFromIndex(0);
    const uint32_t second = DisplayServices::getDisplayIDFromIndex(1);
    ASSERT_NE(main, 0u);
    ASSERT_NE(second, 0u);
    // If both monitors had the same id, the comparisons below could not tell them apart, so the
    // test stops here.
    ASSERT_NE(main, second);

    // The first corner found on a monitor decides, starting with the top left. The window at (700,
    // -200) shows that the bottom right is asked before the bottom left: its bottom right (900,
    // 100) is on the second monitor and its bottom left (700, 100) on the main one, yet the second
    // is expected.
    const struct {
        const char* what;
        int x, y, w, h;
        int display; // index
    } cases[] = {
        {"wholly on the main monitor", 100, 100, 200, 100, 0},
        {"wholly on the second monitor", 900, 100, 200, 100, 1},
        {"top left on the main, the rest on the second", 700, 100, 200, 100, 0},
        {"only the top right on the main", -150, 50, 200, 100, 0},
        {"only the bottom right on the second", 700, -200, 200, 300, 1},
        {"only the bottom left on the second", 1300, -300, 300, 400, 1},
        {"below the second monitor's bottom edge, top left on it", 1000, 479, 100, 100, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qorOSWindowX11* window = create(false, c.x, c.y, c.w, c.h);
        EXPECT_EQ(window->displayID(), c.display == 0 ? main : second);
        // A window with at least one corner on a monitor keeps the position it asked for, even a
        // negative one.
        EXPECT_EQ(window->x(), c.x);
        EXPECT_EQ(window->y(), c.y);
    }

    // The lookup itself: half-open bounds.
    EXPECT_EQ(DisplayServices::getDisplayIDFromLocation(799, 599, true), static_cast<long>(main));
    // x = 800 is already the second monitor's first column, and 799 is the main one's last.
    EXPECT_EQ(DisplayServices::getDisplayIDFromLocation(800, 0, true), static_cast<long>(second));
    // The second monitor covers rows 0 to 479, so row 480 belongs to no monitor there, although
    // the main one reaches down to 599.
    EXPECT_EQ(DisplayServices::getDisplayIDFromLocation(900, 480, true), -1);
    EXPECT_EQ(DisplayServices::getDisplayIDFromLocation(-1, 10, true), -1);
}

TEST_F(TwoDisplaysTest, WindowOutsideEveryMonitorIsPlacedOnTheMainOne)
{
    // The desktop ends at x = 1440 and y = 600, so no corner of this window is on a monitor. Both
    // the stored position and that of the real view must move to the origin.
    qorOSWindowX11* window = create(true, 3000, 2500, 160, 120);
    EXPECT_EQ(window->displayID(), DisplayServices::getDisplayIDFromIndex(0));
    EXPECT_EQ(window->x(), 0);
    EXPECT_EQ(window->y(), 0);
    ASSERT_TRUE(waitMapped(window->glView()));
    EXPECT_EQ(window->glView()->x(), 0);
    EXPECT_EQ(window->glView()->y(), 0);
}

TEST_F(TwoDisplaysTest, AboveOthersForLevelsAboveZeroOnly)
{
    auto above = [](Fl_Window* w) {
        const auto state = netWmState(w);
        return std::find(state.begin(), state.end(), "_NET_WM_STATE_ABOVE") != state.end();
    };
    for (bool topMost : {true, false}) {
        SCOPED_TRACE(topMost ? "top-most (level 4)" : "top (level 3)");
        qorOSWindowX11* window = createOSWindowMacOSXCocoa(true);
        mWindows.push_back(window);
        // The flag has to be set before create, which picks the starting level from it: 4 when
        // set, otherwise 3.
        window->mTopMost = topMost;
        window->create(nullptr, 850, 50, 200, 150, false, {}, false, nullptr, nullptr, 0, nullptr);
        qorGLViewX11* view = window->glView();
        ASSERT_TRUE(waitMapped(view));
        EXPECT_EQ(window->level(), topMost ? 4 : 3);
        EXPECT_TRUE(above(view));

        // The steps run in order on one window, each starting from the level the one before left.
        // Going back to normal between the raised levels shows that the above state is removed as
        // well as added.
        const struct {
            const char* what;
            void (qorOSWindowX11::*set)();
            int level;
        } steps[] = {
            {"normal", &qorOSWindowX11::setNormalLevel, 0},
            {"top", &qorOSWindowX11::setTopLevel, 3},
            {"normal again", &qorOSWindowX11::setNormalLevel, 0},
            {"top-most", &qorOSWindowX11::setTopMostLevel, 4},
            {"no top-most (raises, as its callers expect)", &qorOSWindowX11::setNoTopMostLevel, 4},
        };
        for (const auto& s : steps) {
            SCOPED_TRACE(s.what);
            (window->*s.set)();
            EXPECT_EQ(window->level(), s.level);
            EXPECT_EQ(above(view), s.level > 0);
        }
    }
}

} // namespace
