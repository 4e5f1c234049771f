// The measurement patch on the second output of a desktop of two monitors (a private Xorg
// on the dummy driver): the patch's window on the display it was asked for, its colour
// read back there, and the display under its centre.
#include <gtest/gtest.h>

#include "colorPatchTestSupport.h"

#include "QOR_CalSDK/src/calibratorLiveState.h"
#include "qor_overdraw/qorUIProgressBar.h"
#include "support/testSupport.h"
#include "support/dummyXorgSuite.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

using namespace colorpatch_test;

// Main monitor 1024 x 768 at the origin, a second 800 x 600 to its right.
const std::vector<lumivane_test::DummyXorg::Output> kMonitors = {{0, 0, 1024, 768}, {1024, 0, 800, 600}};

class ColorPatchTwoDisplays : public lumivane_test::DummyXorgSuite {
protected:
    static void SetUpTestSuite() { startXorg(kMonitors); }
    void SetUp() override
    {
        if (!sXorg->ok())
            LUMIVANE_SKIP_UNLESS_CI() << "Xorg with the dummy driver could not be started: " << sXorg->error();
        openScreen();
        ASSERT_EQ(DisplayServices::getNamedDisplays().size(), 2u);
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

    std::shared_ptr<qorViewerInstance> mInstance;
};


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
        EXPECT_TRUE(paintedSoon([&] { patch->setColor(c.r, c.g, c.b); }));
        EXPECT_EQ(windowPixel(window, 150, 100), c.pixel);
    }

    // Moved onto the main display, the patch reports that display.
    patch->setPos(100, 100);
    EXPECT_TRUE(pumpUntil([&] { return window->x() == 100; }));
    EXPECT_EQ(patch->getDisplayOnIndex(), 0);
}
