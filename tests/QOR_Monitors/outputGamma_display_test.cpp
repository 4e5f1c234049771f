// Video look-up tables on a desktop of two monitors (a private Xorg on the dummy driver):
// a table loaded through the monitor plug-in reaches its own output only.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Profiling/calibratorNeighbours.h"
#include "QOR_Monitors/UUPluginMonitor.h"
#include "platform/x11screens/x11Gamma.h"
#include "platform/x11screens/x11Screens.h"
#include "support/filledVideoLUT.h"
#include "support/keptXorgSuite.h"
#include "support/testSupport.h"
#include "support/xorgDummy.h"

namespace {

// Two outputs side by side: the second starts at x = 640, where the first one ends, so they do not
// overlap.
const std::vector<lumivane_test::DummyXorg::Output> kMonitors = {{0, 0, 640, 480}, {640, 0, 640, 480}};

class TwoOutputs : public lumivane_test::KeptXorgSuite {
protected:
    static void SetUpTestSuite() { startXorg(kMonitors); }
    // Looks the outputs up again for each case and linearizes both, so a table left by an earlier
    // case cannot pass for a result of this one. The size check comes first because the test
    // indexes screens 0 and 1.
    void setUpOnServer() override
    {
        screens = x11screens::listScreens();
        ASSERT_EQ(screens.size(), 2u);
        for (const auto& s : screens) {
            x11screens::GammaRamp ramp;
            ASSERT_EQ(x11screens::getOutputGamma(s.outputId, ramp), x11screens::kGammaOk);
            if (ramp.red.empty())
                LUMIVANE_SKIP_UNLESS_CI() << "the dummy driver gives its outputs no gamma ramp";
            Util_linearizeVideoLUT(int(s.outputId));
        }
    }
    std::vector<x11screens::ScreenInfo> screens;
};

} // namespace

TEST_F(TwoOutputs, TableOfOneOutputLeavesTheOtherAlone)
{
    // Each output takes a turn as the target, and 1 - target picks the other one, so a table that
    // always lands on the same output fails in one of the passes.
    for (size_t target = 0; target < 2; ++target) {
        const uint32_t mine = screens[target].outputId, other = screens[1 - target].outputId;
        x11screens::GammaRamp before;
        ASSERT_EQ(x11screens::getOutputGamma(other, before), x11screens::kGammaOk);

        UUPluginMonitor monitor;
        monitor.mSetMonitorInfo(mine, nullptr, "test");
        // 16-bit values with low bytes of their own, different per channel and output.
        VideoLUT* lut = lumivane_test::filledVideoLUT(
            [target](int c, int i) { return 65535 - i * 200 - c * 11 - int(target) * 5; });
        // The values stay inside 16 bits and differ per channel and output: target 1, channel 2,
        // index 100 gives 65535 - 20000 - 22 - 5 = 45508, and the smallest, at index 255, is
        // 14508.
        ASSERT_NE(lut, nullptr);
        const auto* entries = static_cast<const uint16_t*>(lut->data);
        EXPECT_EQ(monitor._mSetVideoLUT(lut), 0);

        x11screens::GammaRamp mineNow, otherNow;
        ASSERT_EQ(x11screens::getOutputGamma(mine, mineNow), x11screens::kGammaOk);
        ASSERT_EQ(x11screens::getOutputGamma(other, otherNow), x11screens::kGammaOk);
        const std::vector<uint16_t>* channels[3] = {&mineNow.red, &mineNow.green, &mineNow.blue};
        for (int c = 0; c < 3; ++c) {
            // The server's ramp may have another length than the table, so it is brought to 256
            // entries before the two are compared index by index.
            const std::vector<uint16_t> values = x11screens::resampleRamp(*channels[c], 256);
            for (int i : {0, 1, 100, 255})
                EXPECT_EQ(values[size_t(i)], entries[c * 256 + i]) << "output " << target << " channel " << c;
        }
        EXPECT_EQ(otherNow.red, before.red) << "the other output keeps its ramp";
        EXPECT_EQ(otherNow.green, before.green);
        EXPECT_EQ(otherNow.blue, before.blue);
        UUPluginMonitor_DisposeVideoLUT(lut);
        // Undoes the test table, because in the second pass this output is the neighbour whose
        // ramp is taken as the reference.
        Util_linearizeVideoLUT(int(mine));
    }
}
