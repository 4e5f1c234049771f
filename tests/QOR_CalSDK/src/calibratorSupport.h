// A calibrator for the tests: its resources in a temporary folder, no X display (so the
// display-sleep hold is not taken and no test touches the server's screen saver), and
// the process-wide calibrator destroyed after each test.
#pragma once

#include "Profiling/DisplayServices.h"
#include "QOR_CalSDK/DeviceLayer.h"
#include "QOR_CalSDK/src/qor_calSDK.h"
#include "QOR_Instruments/UUPluginInstrument_Special.h"
#include "QOR_Instruments/instrument.h"
#include "QOR_Instruments/measurementsSet.h"
#include "QOR_Monitors/UUPluginMonitor_GenericLCD.h"
#include "foundation/ApplicationServices.h"
#include "platform/x11screens/x11Screens.h"
#include "support/fixedSetUpDriver.h"
#include "support/screenInfo.h"
#include "support/simulatedDisplay.h"
#include "support/testSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace calibrator_test {

// A direct instrument that never answers: what a driver does without its hardware.
class SilentInstrument : public instrument_test::FixedSetUpDriver<false> {
public:
    bool measure(XYZCol*, SPECTRUM*) override { return false; }
    bool checkMeasurement() override { return false; }
    bool getMeasurement(XYZCol*, SPECTRUM*) override { return false; }
};

class CalibratorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("DISPLAY");
        std::filesystem::create_directories(resources.path() / "Support");
    }
    void TearDown() override
    {
        QORDestroyCalibrator();
        qorCalibratorHooks() = qorCalibratorHostHooks{};
    }

    // The process's calibrator, created and initialised.
    QORCalibratorPrivate& created(const std::string& defaultMonitorPlugin = "")
    {
        EXPECT_TRUE(QORCreateCalibrator(nullptr, resources.str(), defaultMonitorPlugin));
        EXPECT_NE(qorSDKPrivate, nullptr);
        return *qorSDKPrivate;
    }

    static std::string logText(const std::string& name)
    {
        return lumivane_test::readFile(ApplicationServices::sharedLogsFolder() + name);
    }

    lumivane_test::TempDir resources;
};

// A 1920 x 1080 screen of that output and name, at x on the desktop's top edge.
inline x11screens::ScreenInfo screen(uint32_t id, const std::string& name, int x)
{
    return lumivane_test::screenInfo(id, name, x, 0, 1920, 1080);
}

// The Generic LCD plug-in whose video table reaches the simulated display's ramp.
class RampLCD : public UUPluginMonitor_GenericLCD {
public:
    explicit RampLCD(lumivane_test::SimulatedDisplay& display) : mDisplay(display) { mInitFeatures(); }
    long mSetVideoLUT(VideoLUT* lut) override
    {
        const std::optional<x11screens::GammaRamp> ramp = lumivane_test::rampOfVideoLUT(lut);
        if (!ramp)
            return -1;
        mDisplay.useRamp(*ramp);
        return 0;
    }
    lumivane_test::SimulatedDisplay& mDisplay;
};

// The device layer hands each patch colour to the colours the virtual instrument reads,
// and its waits return at once.
inline void showPatchesToVirtualInstrument()
{
    gDeviceLayerHooks.showPatch = [](const float rgb[3]) {
        for (int c = 0; c < 3; ++c)
            gPATCH_COLORS[c] = rgb[c];
    };
    gDeviceLayerHooks.wait = [](long) {};
}

// A calibrator over one simulated display: the display services see the one screen
// "Virtual LCD" (1920 x 1080, output 101), and the virtual instrument reads the
// simulated display.
class SimulatedScreenTest : public CalibratorTest {
protected:
    void SetUp() override
    {
        CalibratorTest::SetUp();
        DisplayServices::setSource([] { return std::vector<x11screens::ScreenInfo>{screen(101, "Virtual LCD", 0)}; });
        UUPluginInstrument_Virtual_Measurements.setSource(simulated.source());
    }
    void TearDown() override
    {
        CalibratorTest::TearDown();
        UUPluginInstrument_Virtual_Measurements.setSource(nullptr);
        DisplayServices::setSource(nullptr);
    }

    lumivane_test::SimulatedDisplay simulated;
};

} // namespace calibrator_test
