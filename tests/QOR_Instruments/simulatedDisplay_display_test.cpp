// The simulated display reading through the gamma ramp loaded into an X output.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cmath>
#include <cstdlib>

#include "Profiling/calibratorNeighbours.h"
#include "QOR_Monitors/UUPluginMonitor.h"
#include "platform/x11screens/x11Screens.h"
#include "support/simulatedDisplay.h"
#include "support/keptXConnection.h"
#include "support/filledVideoLUT.h"
#include "support/testSupport.h"

namespace {

// An X server resets its ramps when its last client goes; keep one connection open.
const auto* const gKeepServer = ::testing::AddGlobalTestEnvironment(new lumivane_test::KeptXConnection);

} // namespace

TEST(SimulatedDisplayOnX, ReadsThroughTheOutputsRamp)
{
    if (!std::getenv("DISPLAY"))
        LUMIVANE_SKIP_UNLESS_CI() << "no X display";
    const auto screens = x11screens::listScreens();
    ASSERT_FALSE(screens.empty());
    const uint32_t output = screens.front().outputId;
    lumivane_test::SimulatedDisplay display;
    display.useOutput(output);
    const float white[3] = {255, 255, 255};

    Util_linearizeVideoLUT(int(output));
    EXPECT_NEAR(display.measure(white).Y, 180.2, 1e-2);

    // A table at half drive loaded through a monitor plug-in.
    UUPluginMonitor monitor;
    monitor.mSetMonitorInfo(output, nullptr, "sim");
    VideoLUT* lut = lumivane_test::filledVideoLUT([](int, int i) { return std::lround(i * 257 * 0.5); });
    ASSERT_NE(lut, nullptr);
    ASSERT_EQ(monitor.mSetVideoLUT(lut), 0);
    const double expected = display.matrix()[3] * std::pow(0.5, 2.35) + display.matrix()[4] * std::pow(0.5, 2.40) +
                            display.matrix()[5] * std::pow(0.5, 2.45) + 0.2;
    EXPECT_NEAR(display.measure(white).Y, expected, 1e-2);
    UUPluginMonitor_DisposeVideoLUT(lut);
    Util_linearizeVideoLUT(int(output));
}
