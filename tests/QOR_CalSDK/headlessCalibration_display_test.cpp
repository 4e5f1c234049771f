// The headless calibration on a private Xorg server (dummy video driver): the generic LCD
// plug-in loads its video tables into the output's gamma ramp, and the simulated display
// reads that ramp back from the output at every reading.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <memory>

#include "Profiling/calibratorNeighbours.h"
#include "QOR_Monitors/UUPluginMonitor_GenericLCD.h"
#include "headlessCalibration.h"
#include "platform/x11screens/x11Screens.h"
#include "support/testSupport.h"
#include "support/xorgDummy.h"

using namespace devlayer_test;

TEST(HeadlessCalibrationXorg, CalibratesThroughTheOutputRamp)
{
    lumivane_test::DummyXorg xorg({{0, 0, 640, 480}});
    if (!xorg.ok())
        GTEST_SKIP() << "Xorg with the dummy driver could not be started: " << xorg.error();
    // The server resets its ramps when its last client goes: keep one.
    Display* keeper = XOpenDisplay(nullptr);
    ASSERT_NE(keeper, nullptr);
    const auto screens = x11screens::listScreens();
    ASSERT_EQ(screens.size(), 1u);
    const uint32_t output = screens[0].outputId;
    x11screens::GammaRamp ramp;
    ASSERT_EQ(x11screens::getOutputGamma(output, ramp), x11screens::kGammaOk);
    if (ramp.red.size() != 256) {
        XCloseDisplay(keeper);
        GTEST_SKIP() << "the output's ramp is not 256 entries long";
    }
    Util_linearizeVideoLUT(int(output));

    gKeepDisplay = true;
    {
        SimulatedRig rig;
        rig.display.useOutput(output);
        UUPluginMonitor_GenericLCD monitor;
        monitor.mSetMonitorInfo(output, nullptr, "generic");
        monitor.mInitFeatures();
        lumivane_test::TempDir dir;
        calibrateBuildAndValidate(rig.display, monitor,
                                  [output] {
                                      x11screens::GammaRamp now;
                                      x11screens::getOutputGamma(output, now);
                                      return now;
                                  },
                                  dir.str());
    }
    gKeepDisplay = false;
    Util_linearizeVideoLUT(int(output));
    XCloseDisplay(keeper);
}
