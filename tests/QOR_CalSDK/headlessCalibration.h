// The headless calibration: the device layer drives the simulated display directly,
// builds the display profile and validates it against itself and a small target set.
#pragma once

#include <functional>
#include <string>

#include "QOR_Monitors/UUPluginMonitor.h"
#include "deviceLayerSupport.h"
#include "platform/x11screens/x11Gamma.h"
#include "support/simulatedDisplay.h"

namespace devlayer_test {

// The white the headless calibrations aim at: D65, as x and y.
inline constexpr double kHeadlessWhite[2] = {0.3127, 0.3290};

// Initialises the opened calibrator for the monitor plug-in, to D65, gamma 2.2 and 120
// cd/m2, and runs its whole patch sequence; fails the test (fatally) at the first step
// that does not succeed.
void calibrateHeadless(OpenedCalibrator& cal, UUPluginMonitor& monitor);

// Calibrates the display to D65 and 120 cd/m2 with the monitor plug-in (whose video
// tables reach the ramp the display reads), checks the profile built in folder with
// Little CMS, and validates it; finalRamp gives the ramp the display ended with.
void calibrateBuildAndValidate(lumivane_test::SimulatedDisplay& display, UUPluginMonitor& monitor,
                               const std::function<x11screens::GammaRamp()>& finalRamp, const std::string& folder);

} // namespace devlayer_test
