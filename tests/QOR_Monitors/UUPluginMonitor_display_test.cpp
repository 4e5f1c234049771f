// Video look-up tables loaded into an X output's gamma ramp and read back.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Profiling/calibratorNeighbours.h"
#include "QOR_Monitors/UUPluginMonitor.h"
#include "QOR_Monitors/UUPluginMonitor_GenericLCD.h"
#include "platform/x11screens/x11Gamma.h"
#include "platform/x11screens/x11Screens.h"
#include "support/filledVideoLUT.h"
#include "support/keptXConnection.h"
#include "support/testSupport.h"

namespace {

// An X server resets its ramps when its last client goes; the program always has its own
// windows open, so the tests keep a connection of their own.
const auto* const gKeepServer = ::testing::AddGlobalTestEnvironment(new lumivane_test::KeptXConnection);

uint32_t firstOutput()
{
    const auto screens = x11screens::listScreens();
    return screens.empty() ? 0 : screens.front().outputId;
}

// Entry i of channel c of a ramp resampled to n entries.
std::vector<uint16_t> channelAt(const x11screens::GammaRamp& ramp, int c, size_t n)
{
    const std::vector<uint16_t>& ch = c == 0 ? ramp.red : c == 1 ? ramp.green : ramp.blue;
    return x11screens::resampleRamp(ch, n);
}

// The tests need an X display; those that read a loaded table back entry by entry need an
// output whose ramp has one entry per table entry.
class UUPluginMonitorDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            LUMIVANE_SKIP_UNLESS_CI() << "no X display";
    }
    // Sets `output` to the first output; a test goes on only while `IsSkipped()` and
    // `HasFatalFailure()` are false after it.
    void needOutputWith256Entries()
    {
        output = firstOutput();
        ASSERT_NE(output, 0u) << "no X output";
        x11screens::GammaRamp server;
        ASSERT_EQ(x11screens::getOutputGamma(output, server), x11screens::kGammaOk);
        if (server.red.size() != 256)
            LUMIVANE_SKIP_UNLESS_CI() << "the output's ramp is not 256 entries long";
    }

    uint32_t output = 0;
};

} // namespace

TEST_F(UUPluginMonitorDisplay, LinearTableReadsBackFromTheOutput)
{
    output = firstOutput();
    ASSERT_NE(output, 0u) << "no X output";
    Util_linearizeVideoLUT(int(output));
    x11screens::GammaRamp ramp;
    ASSERT_EQ(x11screens::getOutputGamma(output, ramp), x11screens::kGammaOk);
    for (int c = 0; c < 3; ++c) {
        const auto values = channelAt(ramp, c, 256);
        EXPECT_EQ(values[0], 0) << c;
        EXPECT_EQ(values[128], 32896) << c;
        EXPECT_EQ(values[255], 65535) << c;
    }
}

TEST_F(UUPluginMonitorDisplay, FullSixteenBitValuesReachTheRamp)
{
    needOutputWith256Entries();
    if (IsSkipped() || HasFatalFailure())
        return;

    UUPluginMonitor monitor;
    monitor.mSetMonitorInfo(output, nullptr, "test");
    // Low bytes that a high-byte-only loader would lose, different per channel.
    VideoLUT* lut = lumivane_test::filledVideoLUT([](int c, int i) { return i * 250 + c * 7 + 3; });
    ASSERT_NE(lut, nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(monitor.mSetVideoLUT(lut), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    x11screens::GammaRamp ramp;
    ASSERT_EQ(x11screens::getOutputGamma(output, ramp), x11screens::kGammaOk);
    for (int c = 0; c < 3; ++c) {
        const auto values = channelAt(ramp, c, 256);
        for (int i : {0, 1, 77, 255})
            EXPECT_EQ(values[size_t(i)], i * 250 + c * 7 + 3) << c << " " << i;
    }
    UUPluginMonitor_DisposeVideoLUT(lut);
    Util_linearizeVideoLUT(int(output));
}

TEST_F(UUPluginMonitorDisplay, LongTableIsLoadedWithItsWarning)
{
    output = firstOutput();
    ASSERT_NE(output, 0u) << "no X output";
    UUPluginMonitor monitor;
    monitor.mSetMonitorInfo(output, nullptr, "test");
    std::vector<uint16_t> table(3 * 1024);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 1024; ++i)
            table[size_t(c * 1024 + i)] = uint16_t(65535 - i * 64); // descending
    VideoLUT lut;
    lut.channels = 3;
    lut.entries = 1024;
    lut.bytesPerEntry = 2;
    lut.type = 65535;
    lut.data = table.data();
    testing::internal::CaptureStderr();
    EXPECT_EQ(monitor.mSetVideoLUT(&lut), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Invalid Video LUT:count=1024 channels=3 max=65535\n");
    x11screens::GammaRamp ramp;
    ASSERT_EQ(x11screens::getOutputGamma(output, ramp), x11screens::kGammaOk);
    // The table went in whole: the ramp runs from its first to its last entry.
    EXPECT_EQ(ramp.red.front(), 65535);
    EXPECT_EQ(ramp.red.back(), 65535 - 1023 * 64);
    Util_linearizeVideoLUT(int(output));
}

TEST_F(UUPluginMonitorDisplay, UnknownOutputIsReported)
{
    UUPluginMonitor monitor;
    monitor.mSetMonitorInfo(0x7ffffff0u, nullptr, "none");
    VideoLUT* lut = UUPluginMonitor_NewVideoLUT();
    ASSERT_NE(lut, nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(monitor.mSetVideoLUT(lut), x11screens::kGammaNoOutput);
    EXPECT_NE(
        testing::internal::GetCapturedStderr().find("GammaRamp(PlugIn): error: Unable to poperly set Video LUTs!"),
        std::string::npos);
    UUPluginMonitor_DisposeVideoLUT(lut);
}

TEST_F(UUPluginMonitorDisplay, GenericLCDLoadsTheTableItComputes)
{
    needOutputWith256Entries();
    if (IsSkipped() || HasFatalFailure())
        return;

    UUPluginMonitor_GenericLCD monitor;
    monitor.mSetMonitorInfo(output, nullptr, "generic");
    int16_t err = 0;
    Curves red(256, &err), green(256, &err), blue(256, &err), tone(256, &err);
    for (int i = 0; i < 256; ++i) {
        red.mTable[i] = float(i);
        green.mTable[i] = float(i) * 0.9f;
        blue.mTable[i] = float(i) * 0.8f;
        tone.mTable[i] = 255.0f * float(std::pow(i / 255.0, 1.0 / 1.1));
    }
    Curves* channels[3] = {&red, &green, &blue};
    VideoLUT* lut = nullptr;
    ASSERT_EQ(monitor.mCalcSetLUTs(channels, &tone, &lut, nullptr, 0), 0);
    ASSERT_NE(lut, nullptr);
    x11screens::GammaRamp ramp;
    ASSERT_EQ(x11screens::getOutputGamma(output, ramp), x11screens::kGammaOk);
    const auto* e = static_cast<const uint16_t*>(lut->data);
    for (int c = 0; c < 3; ++c) {
        const auto values = channelAt(ramp, c, 256);
        for (int i : {0, 10, 128, 200, 255})
            EXPECT_EQ(values[size_t(i)], e[c * 256 + i]) << c << " " << i;
    }
    EXPECT_EQ(e[255], 65535);
    EXPECT_LT(e[256 + 255], 65535); // green at 90 %
    UUPluginMonitor_DisposeVideoLUT(lut);
    Util_linearizeVideoLUT(int(output));
}
