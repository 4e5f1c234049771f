// A headless calibration measured by the i1Display Pro plug-in over the simulated
// colorimeter library, which reads the simulated display: the library layer carries a
// whole calibration through the shared measuring object to a built profile.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>

#include "QOR_Instruments/UUPluginInstrument_i1DisplayPro.h"
#include "QOR_Instruments/instrumentHosting.h"
#include "QOR_Instruments/instrumentPlugins.h"
#include "QOR_Instruments/mtMeasure.h"
#include "QOR_Instruments/simsdk/simColorimeter.h"
#include "deviceLayerSupport.h"
#include "headlessCalibration.h"
#include "platform/vendorsdk/i1d3Sdk.h"
#include "support/testSupport.h"

using namespace devlayer_test;

namespace {

lumivane_test::SimulatedDisplay* gDisplay = nullptr;

} // namespace

TEST(HeadlessCalibrationI1DisplayPro, CalibratesThroughTheLibraryLayer)
{
    SimulatedRig rig;
    gDisplay = &rig.display;
    // The layer loads the simulated library; the test reaches its state in the same copy.
    const std::string library = (lumivane_test::binDir() / "libsimcolorimeter.so").string();
    i1d3Sdk::shared().setLibraryNames({library});
    ASSERT_TRUE(i1d3Sdk::shared().load()) << i1d3Sdk::shared().loadError();
    auto state = i1d3Sdk::shared().library()->routine<simColorimeter* (*)()>("simColorimeter_state");
    auto reset = i1d3Sdk::shared().library()->routine<void (*)()>("simColorimeter_reset");
    ASSERT_TRUE(state && reset);
    reset();
    simColorimeter& sim = *state();
    sim.source = [](double xyz[3]) {
        const XYZCol reading = gDisplay->measure(gPATCH_COLORS);
        xyz[0] = reading.X;
        xyz[1] = reading.Y;
        xyz[2] = reading.Z;
    };

    UTPlugin_data record{};
    ASSERT_EQ(UUPluginImplementation_CreateObject_i1DisplayPro(&record), 0);
    std::unique_ptr<UUPluginInstrument_i1DisplayPro> sensor(
        static_cast<UUPluginInstrument_i1DisplayPro*>(static_cast<UUPlugin_Common*>(record.implObject)));
    sensor->mPrepareInterface();
    ASSERT_EQ(sensor->mConnect(), 0);
    ASSERT_EQ(sensor->mCalibrate(98, false), 0);
    mtMeasure::sMEAS.setSensor(sensor.get());

    OpenedCalibrator cal;
    ASSERT_NO_FATAL_FAILURE(calibrateHeadless(cal, rig.monitor));
    // Every patch was read through the library: a first reading and at least one more.
    EXPECT_GT(sim.count("i1d3MeasureXYZ"), 20);
    EXPECT_EQ(rig.sReadings, 0); // the virtual instrument took none
    lumivane_test::TempDir dir;
    const std::string folder = dir.str() + "/";
    ASSERT_EQ(cal->DoBuildProfile(false, true, folder, false), 0);
    EXPECT_TRUE(std::filesystem::exists(folder + "Headless.icc"));
    // The calibrated white, read back from the display, is the target.
    const float white[3] = {255, 255, 255};
    const XYZCol measured = rig.display.measure(white);
    const double sum = double(measured.X) + measured.Y + measured.Z;
    EXPECT_NEAR(measured.X / sum, kHeadlessWhite[0], 0.005);
    EXPECT_NEAR(measured.Y / sum, kHeadlessWhite[1], 0.005);
    EXPECT_NEAR(measured.Y, 120.0, 3.0);

    mtMeasure::sMEAS.setSensor(nullptr);
    sim.source = nullptr;
    sensor->mDisconnect();
}
