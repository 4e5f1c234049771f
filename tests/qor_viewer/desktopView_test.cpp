// A desktop view without a window: every window operation is harmless, the placement
// still decides the view's rectangle, and the display is the one under the desktop
// offset.
#include "Profiling/DisplayServices.h"
#include "support/screenInfo.h"
#include "platform/x11screens/x11Screens.h"
#include "qor_viewer/KXDesktopView.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Clears the variable through which Xlib finds its server, so results are the same on a machine
// with a running desktop as on one without. The change holds for the whole test process.
class NoDisplay : public ::testing::Environment {
public:
    void SetUp() override { unsetenv("DISPLAY"); }
};
// Registration happens during static initialisation, ahead of RUN_ALL_TESTS, so DISPLAY is gone
// before the first test. GoogleTest owns the object and deletes it; the variable exists for the
// sake of its initialiser.
[[maybe_unused]] ::testing::Environment* const gNoDisplay = ::testing::AddGlobalTestEnvironment(new NoDisplay);

// The last argument is true for id 80 alone, the screen that the fixture uses as its main display.
x11screens::ScreenInfo screen(uint32_t id, int x, int y, int w, int h)
{
    return lumivane_test::screenInfo(id, "Screen", x, y, w, h, id == 80);
}

// Feeds DisplayServices a made-up list of screens, so placement and display lookup can be tested
// with no X server to ask.
class DesktopViewWithoutWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Main display 1600 x 900, a second 1280 x 1024 to its right.
        DisplayServices::setSource([] {
            // Position in this list is the display index used by setOnDisplay: id 80 is index 0,
            // id 81 index 1. Together they span 1600 + 1280 = 2880 by 1024, the taller height.
            return std::vector<x11screens::ScreenInfo>{screen(80, 0, 0, 1600, 900), screen(81, 1600, 0, 1280, 1024)};
        });
    }
    void TearDown() override
    {
        // The source is set through a static call and outlives the fixture, so an empty list
        // replaces it to keep these screens out of later tests.
        DisplayServices::setSource([] { return std::vector<x11screens::ScreenInfo>{}; });
    }
};

} // namespace

TEST_F(DesktopViewWithoutWindow, EveryWindowOperationIsHarmless)
{
    auto view = std::make_shared<QORImageView_Desktop>(nullptr);
    // The operations share one view and run in this order, so state left by one is seen by the
    // next. The checks after the loop depend on that.
    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"setSize", [&] { view->setSize(300, 200, true); }},
        {"minimize", [&] { view->minimize(); }},
        {"restore", [&] { view->restore(); }},
        {"maximize", [&] { view->maximize(); }},
        {"loadIcon", [&] { view->loadIcon("/nonexistent/icon.png"); }},
        {"enableIcon", [&] { view->enableIcon(true); }},
        {"setTopMostLevel", [&] { view->setTopMostLevel(); }},
        {"setNoTopMostLevel", [&] { view->setNoTopMostLevel(); }},
        {"setTopLevel", [&] { view->setTopLevel(); }},
        {"setNormalLevel", [&] { view->setNormalLevel(); }},
        {"setClearColor", [&] { view->setClearColor(0.7f); }},
        {"setShow", [&] { view->setShow(true); }},
        {"setNeedsDisplay", [&] { view->setNeedsDisplay(); }},
        {"setNeedsDisplayOS", [&] { view->setNeedsDisplayOS(); }},
        {"repaintNow", [&] { view->repaintNow(); }},
        {"resetColorSpace", [&] { view->resetColorSpace(); }},
        {"setBlackoutMode", [&] { view->setBlackoutMode(true); }},
        {"setLayout", [&] { view->setLayout(nullptr); }},
        {"transferHandleFromLayout", [&] { view->transferHandleFromLayout(nullptr, true); }},
        {"mouse callbacks",
         [&] {
             view->setMouseEventCallback(nullptr, [](void*, int, int, int, int, int, int) {});
             view->setMouseEvent4WidgetCallback(nullptr, nullptr);
             view->setMouseEvent4LayoutCallback(nullptr, nullptr);
         }},
        {"window callbacks",
         [&] {
             view->setMoveLayoutCallback(nullptr, nullptr);
             view->setResizeLayoutCallback(nullptr, nullptr);
             view->setUpdateGLView4LayoutCallback(nullptr, nullptr);
             view->setMoveGLView4WidgetCallback(nullptr, nullptr);
             view->setResizeGLView4WidgetCallback(nullptr, nullptr);
             view->setUpdateGLView4WidgetCallback(nullptr, nullptr);
         }},
        {"lock", [&] {
             // Locking and unlocking form one operation, so the checks that follow it do not run
             // on a view still locked.
             view->lock(false);
             view->unlock();
         }}};
    for (const auto& [name, operation] : operations) {
        operation();
        // Checked after each operation, so a failure names the call that first produced a window
        // or handle.
        EXPECT_EQ(view->osWindow(), nullptr) << name;
        EXPECT_EQ(view->getWindowHandle(), 0) << name;
    }
    // Maximising needs a window: the view keeps its rectangle.
    EXPECT_EQ(view->mViewHeight, 0);
    // setBlackoutMode(true) ran in the list above; the view remembers the mode although there is
    // no window to show it.
    EXPECT_TRUE(view->blackout());
    // No X display: no window can be made, and the view says so.
    EXPECT_FALSE(view->createWindow(true, true, false, true, 255, false));
    EXPECT_EQ(view->osWindow(), nullptr);
}

TEST_F(DesktopViewWithoutWindow, PlacementDecidesTheRectangleWithoutAWindow)
{
    struct Case {
        const char* what;
        std::function<void(QORImageView_Desktop&)> place;
        double x, y, w, h;
    } cases[] = {
        {"display 0", [](QORImageView_Desktop& v) { v.setOnDisplay(0); }, 0, 0, 1600, 900},
        {"display 1", [](QORImageView_Desktop& v) { v.setOnDisplay(1); }, 1600, 0, 1280, 1024},
        {"the whole desktop", [](QORImageView_Desktop& v) { v.setOnDisplay(-1); }, 0, 0, 2880, 1024},
        {"a rectangle",
         [](QORImageView_Desktop& v) {
             // Top 40, left 30, bottom 640, right 830: the expected x is 30 and y 40, with width
             // 830 - 30 = 800 and height 640 - 40 = 600.
             v.setView({40, 30, 640, 830}, 1);
         },
         30, 40, 800, 600},
        {"moved", [](QORImageView_Desktop& v) { v.moveTo(1700, 20); }, 1700, 20, 0, 0},
    };
    for (const Case& c : cases) {
        QORImageView_Desktop view(nullptr);
        c.place(view);
        // A width of 0 marks the moveTo case, which states no size; for it the desktop offset
        // alone is compared, not the view's rectangle.
        const bool moved = c.w == 0;
        if (!moved) {
            EXPECT_EQ(view.mScrollX, c.x) << c.what;
            EXPECT_EQ(view.mScrollY, c.y) << c.what;
            EXPECT_EQ(view.mViewWidth, c.w) << c.what;
            EXPECT_EQ(view.mViewHeight, c.h) << c.what;
        }
        EXPECT_EQ(view.desktopOffset().x, c.x) << c.what;
        EXPECT_EQ(view.desktopOffset().y, c.y) << c.what;
        EXPECT_EQ(view.osWindow(), nullptr) << c.what;
    }
}

TEST_F(DesktopViewWithoutWindow, DisplayIDIsTheDisplayUnderTheDesktopOffset)
{
    QORImageView_Desktop view(nullptr);
    // At the desktop origin: the display that holds it.
    EXPECT_EQ(view.displayID(), 80u);
    // Display edges are half open: the main display covers x 0 to 1599, so x 1600 already belongs
    // to the second one.
    view.moveTo(1600, 500);
    EXPECT_EQ(view.displayID(), 81u);
    // y 1000 is below the main display's 900 rows but within the second one's 1024, so the height
    // of the display at that x decides.
    view.moveTo(1700, 1000);
    EXPECT_EQ(view.displayID(), 81u);
    // Below the main display, beside the taller one: no display, not display 0.
    view.moveTo(100, 950);
    // At (100, 950) x fits the main display but y is past its last row, 899, and the second
    // display starts at x 1600.
    EXPECT_EQ(view.displayID(), QORImageView_Desktop::kNoDisplay);
}
