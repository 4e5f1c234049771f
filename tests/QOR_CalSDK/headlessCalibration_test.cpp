// A headless calibration with the ramp held in memory: the generic LCD plug-in's video
// table goes to the ramp the simulated display reads, the virtual instrument reads the
// display through the shared measuring object.
#include <gtest/gtest.h>

#include "headlessCalibration.h"
#include "support/testSupport.h"

using namespace devlayer_test;

TEST(HeadlessCalibration, CalibratesBuildsAndValidatesInMemory)
{
    SimulatedRig rig;
    lumivane_test::TempDir dir;
    calibrateBuildAndValidate(
        rig.display, rig.monitor, [&] { return rig.monitor.mLastRamp; }, dir.str());
}
