// The measurement patch on the second output of a desktop of two monitors (a private Xorg
// on the dummy driver): the patch's window on the display it was asked for, its colour
// read back there, and the display under its centre.
#include <gtest/gtest.h>

#include "Profiling/DisplayServices.h"
#include "QOR_CalSDK/src/calibratorLiveState.h"
#include "app/qorViewerInstance.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qorUIProgressBar.h"
#include "qor_overdraw/qor_cocoaview.h"
#include "qor_overdraw/qor_osspecific.h"
#include "qor_overdraw/qor_osspecificX11.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "qor_overdraw/qor_uitext.h"
#include "support/xorgDummy.h"
#include "viewer/qorColorPatch.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace {

// One pass of the main loop as the runtime host runs it: the delayed UI actions, window
// events, then the layer masters' repaint requests (which serve the patch's main-thread
// requests).
void mainLoopPass()
{
    qorViewerInstance::performInstancesDelayedActions();
    Fl::wait(0.02);
    qorViewerInstance::manageInstancesSetNeedsDisplay();
}

template <class Condition>
bool pumpUntil(Condition condition, double seconds = 20.0)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        mainLoopPass();
    }
    return true;
}

// Runs work on a thread of its own (the calibration thread) while the main loop runs.
template <class Work>
auto onWorker(Work work)
{
    auto result = std::async(std::launch::async, work);
    pumpUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30.0);
    return result.get();
}

bool viewable(Fl_Window* window)
{
    if (!window->shown() || !fl_xid(window))
        return false;
    XWindowAttributes attributes;
    XSync(fl_display, False);
    return XGetWindowAttributes(fl_display, fl_xid(window), &attributes) && attributes.map_state == IsViewable;
}

uint32_t windowPixel(Fl_Window* window, int x, int y)
{
    XSync(fl_display, False);
    XImage* image = XGetImage(fl_display, fl_xid(window), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0xdeadbeef;
    const uint32_t pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xffffffu;
    XDestroyImage(image);
    return pixel;
}

void click(int rootX, int rootY)
{
    XTestFakeMotionEvent(fl_display, -1, rootX, rootY, CurrentTime);
    XTestFakeButtonEvent(fl_display, 1, True, CurrentTime);
    XTestFakeButtonEvent(fl_display, 1, False, CurrentTime);
    XFlush(fl_display);
}

// Main monitor 1024 x 768 at the origin, a second 800 x 600 to its right.
const std::vector<lumivane_test::DummyXorg::Output> kMonitors = {{0, 0, 1024, 768}, {1024, 0, 800, 600}};

class ColorPatchTwoDisplays : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sXorg = std::make_unique<lumivane_test::DummyXorg>(kMonitors); }
    static void TearDownTestSuite()
    {
        if (fl_display) {
            XCloseDisplay(fl_display);
            fl_display = nullptr;
        }
        sXorg.reset();
    }
    void SetUp() override
    {
        if (!sXorg->ok())
            GTEST_SKIP() << "Xorg with the dummy driver could not be started: " << sXorg->error();
        fl_open_display();
        DisplayServices::queryDisplays(true);
        ASSERT_EQ(DisplayServices::getNamedDisplays().size(), 2u);
        uiScaler::mScale = 1.0f;
        qorViewerInstance::sPauseRendering = false;
        gQORDisableDraw = false;
        qorLayerMaster::installInHost();
        qorOSWindowGL::sDisableOverdrawWait = 0;
        mInstance = qorViewerInstance::createInstance("colorPatchTwoDisplays");
    }
    void TearDown() override
    {
        pumpUntil([] { return qorColorPatchGL::pendingAsyncTasks() == 0; });
        delete qorColorPatchGL::getPatch();
        if (mInstance)
            qorViewerInstance::removeInstanceRef(mInstance);
        Fl::flush();
    }

    static std::unique_ptr<lumivane_test::DummyXorg> sXorg;
    std::shared_ptr<qorViewerInstance> mInstance;
};

std::unique_ptr<lumivane_test::DummyXorg> ColorPatchTwoDisplays::sXorg;

} // namespace

TEST_F(ColorPatchTwoDisplays, ThePatchOnTheSecondOutput)
{
    const qorRect second = DisplayServices::getDisplayRectFromIndexTopDown(1);
    ASSERT_EQ(second.left, 1024);
    auto* patch = new qorColorPatchGL(mInstance, false, 1);
    patch->setScale(1.0f);
    // 300 x 200 in the second display's middle.
    const double left = second.left + 250, top = second.top + 200;
    ASSERT_TRUE(patch->init({top, left, top + 200, left + 300}, {0, 0, 0, 0}, false));
    patch->postMainThreadRequest(1);
    auto* x11 = dynamic_cast<qorOSWindowX11*>(patch->window()->desktopWindow()->osWindow());
    ASSERT_NE(x11, nullptr);
    Fl_Window* window = x11->glView();
    ASSERT_TRUE(pumpUntil([&] { return viewable(window); }));
    EXPECT_EQ(window->x(), 1274);
    EXPECT_EQ(window->y(), 200);
    EXPECT_EQ(patch->getDisplayOnIndex(), 1);

    struct Case {
        float r, g, b;
        uint32_t pixel;
    } cases[] = {{255, 0, 255, 0xff00ffu}, {40, 80, 120, 0x285078u}};
    for (const Case& c : cases) {
        const bool painted = onWorker([&] {
            patch->setColor(c.r, c.g, c.b);
            return qorColorPatchGL::synchronizeUpdate();
        });
        EXPECT_TRUE(painted);
        EXPECT_EQ(windowPixel(window, 150, 100), c.pixel);
    }

    // Moved onto the main display, the patch reports that display.
    patch->setPos(100, 100);
    EXPECT_TRUE(pumpUntil([&] { return window->x() == 100; }));
    EXPECT_EQ(patch->getDisplayOnIndex(), 0);
}
