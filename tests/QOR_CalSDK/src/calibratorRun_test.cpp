// Whole runs through the calibration thread on an in-memory simulated display read by the
// virtual instrument: primaries-only and gamut-only runs to "completed", and the failures
// a watcher of the live error must see end: a sensor busy for ever and a cancel, a sensor
// failing every attempt, a patch that is never painted.
#include "Profiling/DisplayServices.h"
#include "QOR_CalSDK/DeviceLayer.h"
#include "QOR_CalSDK/src/kxCalibrateThread.h"
#include "QOR_CalSDK/src/kxCalibrator.h"
#include "QOR_CalSDK/src/qor_display.h"
#include "QOR_Instruments/UUPluginInstrument_Special.h"
#include "QOR_Instruments/mtMeasure.h"
#include "QOR_Monitors/UUPluginMonitor_GenericLCD.h"
#include "calibratorRunSupport.h"
#include "calibratorSupport.h"
#include "platform/x11screens/x11Screens.h"
#include "support/simulatedDisplay.h"

#include <algorithm>

using calibrator_test::ScopedWindow;
using calibrator_test::ScriptedWindow;
using lumivane_test::waitUntil;

namespace {

// Read by the showPatch hook, possibly on the calibration thread, while the test thread sets it;
// hence atomic.
std::atomic<bool> gDeviceLayerPaints{true};

enum class SensorMode { Reads, BusyForEver, FailsEveryAttempt };

// The virtual instrument over the simulated display, or one that never gets ready or
// never starts.
class ScriptedVirtualSensor : public UUPluginInstrument_Virtual {
public:
    // In the failing mode the base class is never called, so no measurement begins and each
    // attempt reports the same error.
    long mStartMeasurement() override
    {
        if (mode == SensorMode::FailsEveryAttempt)
            return mError(kINST_notConnected);
        return UUPluginInstrument_Virtual::mStartMeasurement();
    }
    // In the busy mode a measurement starts normally but never becomes ready, so only a cancel or
    // a teardown can end the wait.
    long mCheckMeasurement() override
    {
        if (mode == SensorMode::BusyForEver)
            return kINST_measurementNotReady;
        return UUPluginInstrument_Virtual::mCheckMeasurement();
    }
    std::atomic<SensorMode> mode{SensorMode::Reads};
};

// The two ways to interrupt a busy run: tearing down the measurement task through the calibrator,
// or raising the cancel flag of the measuring object.
enum class UserAction { None, TearDownWhileMeasuring, CancelMeasuringObject };

// Builds a calibrator with one simulated display, a ready-connected monitor plug-in and a scripted
// sensor. The calibrator holds plain pointers to the fixture's sensor and monitor, so it has to be
// destroyed before they are.
class CalibratorRun : public calibrator_test::SimulatedScreenTest {
protected:
    void SetUp() override
    {
        SimulatedScreenTest::SetUp();
        gDeviceLayerPaints = true;
        // The colour is stored even when painting is to fail; the failure is reported separately
        // through notePatchNotPainted().
        gDeviceLayerHooks.showPatch = [](const float rgb[3]) {
            for (int c = 0; c < 3; ++c)
                gPATCH_COLORS[c] = rgb[c];
            if (!gDeviceLayerPaints)
                notePatchNotPainted();
        };
        // Waits return at once, so a run doesn't spend real time on them.
        gDeviceLayerHooks.wait = [](long) {};
        // The live error, the measuring object's last error and the cancel flag outlive a test. A
        // leftover text would look like the outcome of the next run, and a leftover cancel could
        // end it early.
        sharedLiveMeasurement().setError("");
        mtMeasure::sMEAS.mLastError.clear();
        MT_SetCancel(false);

        calibrator = &created();
        ASSERT_EQ(calibrator->mDisplays.size(), 1u);
        display = calibrator->mDisplays[0].mDisplay;
        ASSERT_NE(display, nullptr);
        ASSERT_NE(display->mCalibrator, nullptr);
        ASSERT_NE(display->mCalibrator->fEngine, nullptr);
        display->mCalibrator->fEngine->fPlugin = &monitor;
        // Has to follow the plug-in's assignment, since it works on the plug-in the engine holds
        // at that moment.
        display->mCalibrator->fEngine->mCheckPluginFeatures();
        // The monitor is connected already: the first step only takes over its callbacks.
        display->mMonitorPlugin = &monitor;
        display->mConnected = true;
    }
    void TearDown() override
    {
        // The calibrator goes first, while the sensor, the monitor and the hooks that a run may
        // use still exist.
        QORDestroyCalibrator();
        SimulatedScreenTest::TearDown();
        // The measuring object is static and would otherwise keep a pointer to this fixture's
        // sensor after the fixture is gone.
        mtMeasure::sMEAS.setSensor(nullptr);
        gDeviceLayerHooks = DeviceLayerHooks{};
    }

    // Starts a run of the type with the sensor, waits for Continue and presses it.
    kxCalibrateThread* startAndContinue(int32_t type)
    {
        sensor.mConnect();
        // With no direct driver selected, the run takes its readings from the plug-in object. Both
        // pointers are set for each run because the teardown of the previous one clears
        // mSensorRef.
        calibrator->mCurrentSensor = nullptr;
        calibrator->mSensorRef = &sensor;
        calibrator->mProcessParameters.setProcessType(type);
        calibrator->createMeasurementTask(nullptr, nullptr);
        kxCalibrateThread* thread = calibrator->mCalibrationThread;
        // This function returns a value, so gtest's ASSERT macros can't be used here; the explicit
        // return stops the steps that need the thread, and the caller asserts on the null.
        EXPECT_NE(thread, nullptr);
        if (!thread)
            return nullptr;
        // The thread must have reached its pause before it is resumed, so that resume() stands for
        // the user's Continue.
        EXPECT_TRUE(waitUntil([&] { return thread->isPaused(); }));
        thread->resume();
        return thread;
    }

    ScriptedVirtualSensor sensor;
    UUPluginMonitor_GenericLCD monitor;
    QORCalibratorPrivate* calibrator = nullptr;
    qorDisplay* display = nullptr;
};

} // namespace

// Each case runs one calibration thread from start to teardown and reads its outcome from the live
// error. The two painting failures take different routes: one through the window's
// synchronizeUpdate(), the other through the device layer's hook.
TEST_F(CalibratorRun, OutcomesAWatcherSees)
{
    const int32_t primaries = qorProcessParameters::kMeasurePrimaries, gamut = qorProcessParameters::kMeasureGamut;
    const struct {
        const char* name;
        int32_t type;
        SensorMode sensor;
        bool windowPaints, deviceLayerPaints;
        UserAction action;
        const char* outcome; // nullptr: any non-empty text other than the three words
    } cases[] = {
        {"a primaries-only run", primaries, SensorMode::Reads, true, true, UserAction::None, "completed"},
        {"a gamut-only run", gamut, SensorMode::Reads, true, true, UserAction::None, "completed"},
        {"busy for ever, then the user's teardown", primaries, SensorMode::BusyForEver, true, true,
         UserAction::TearDownWhileMeasuring, "cancelled"},
        {"busy for ever, then the measuring object cancelled", primaries, SensorMode::BusyForEver, true, true,
         UserAction::CancelMeasuringObject, "cancelled"},
        {"failing every attempt", primaries, SensorMode::FailsEveryAttempt, true, true, UserAction::None, nullptr},
        {"the window never paints", primaries, SensorMode::Reads, false, true, UserAction::None, "error"},
        {"the device layer's patch never painted", gamut, SensorMode::Reads, true, false, UserAction::None, "error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case keeps its call list to one run. It is declared before
        // `installed`, so it is uninstalled before it is destroyed.
        ScriptedWindow window;
        window.painting = c.windowPaints;
        ScopedWindow installed(&window);
        gDeviceLayerPaints = c.deviceLayerPaints;
        sensor.mode = c.sensor;
        // The previous case left its outcome here, and the wait below would take that text for the
        // result of the new run. The cancel flag needs the same reset after the case that raises
        // it.
        sharedLiveMeasurement().setError("");
        MT_SetCancel(false);

        kxCalibrateThread* thread = startAndContinue(c.type);
        ASSERT_NE(thread, nullptr);
        if (c.action != UserAction::None) {
            // Measuring: the step waits on the busy sensor.
            ASSERT_TRUE(waitUntil([&] { return calibrator->mInMeasurement; }));
            // The action comes only once a measurement is under way, so it interrupts the wait on
            // the sensor and not the preparation. Both routes must end in "cancelled".
            if (c.action == UserAction::TearDownWhileMeasuring)
                calibrator->destroyMeasurementTask();
            else
                MT_SetCancel(true);
        }
        // A text alone is not enough: the thread pointer must be null as well, because the checks
        // on the window and the sensor further down need the teardown to have happened.
        ASSERT_TRUE(waitUntil([&] {
            const std::string e = sharedLiveMeasurement().error();
            return !e.empty() && calibrator->mCalibrationThread == nullptr;
        })) << "live error: "
            << sharedLiveMeasurement().error();
        const std::string outcome = sharedLiveMeasurement().error();
        if (c.outcome) {
            EXPECT_EQ(outcome, c.outcome);
        } else {
            EXPECT_NE(outcome, "completed");
            EXPECT_NE(outcome, "cancelled");
        }
        if (outcome == "completed") {
            // The run measured the display's primaries (the gamut pass has no white).
            struct Record {
                qorVector4 liveMeasurement::*slot;
                float rgb[3];
            };
            // Pairs each slot of the live measurement with the device colour shown for it. A gamut
            // run fills slots of its own, so the two run types are checked against different
            // members.
            const std::vector<Record> records =
                c.type == gamut ? std::vector<Record>{{&liveMeasurement::mGamutRed, {255, 0, 0}},
                                                      {&liveMeasurement::mGamutGreen, {0, 255, 0}},
                                                      {&liveMeasurement::mGamutBlue, {0, 0, 255}}}
                                : std::vector<Record>{{&liveMeasurement::mPrimaryRed, {255, 0, 0}},
                                                      {&liveMeasurement::mPrimaryGreen, {0, 255, 0}},
                                                      {&liveMeasurement::mPrimaryBlue, {0, 0, 255}},
                                                      {&liveMeasurement::mPrimaryWhite, {255, 255, 255}}};
            for (const Record& r : records) {
                const XYZCol expected = simulated.measure(r.rgb);
                // The slot's z holds the measured Y. The tolerance is 0.1 percent plus a small
                // fixed part, so for Y = 100 it is 0.1001 and it doesn't shrink to nothing for
                // dark colours.
                EXPECT_NEAR((sharedLiveMeasurement().*r.slot).z, expected.Y, 1e-3 * expected.Y + 1e-4)
                    << r.rgb[0] << "," << r.rgb[1] << "," << r.rgb[2];
            }
        }
        EXPECT_FALSE(calibrator->mInMeasurement);
        // The window was made static once the user continued, and released by the teardown
        // (hidden first when the run completed).
        const std::vector<std::string> calls = window.calls();
        const auto asked = [&](const std::string& call) {
            return std::find(calls.begin(), calls.end(), call) != calls.end();
        };
        EXPECT_TRUE(asked("static"));
        EXPECT_TRUE(asked("action " + std::to_string(qorPatchWindowLink::kRelease)));
        // Compares two truth values: hiding must be requested after a completed run and must not
        // be requested after a failed or cancelled one.
        EXPECT_EQ(asked("action " + std::to_string(qorPatchWindowLink::kHide)), outcome == "completed");
        EXPECT_EQ(calibrator->mSensorRef, nullptr) << "the run's teardown lets the sensor go";
        // The finished thread is kept as the retired one until it is reclaimed; doing so here lets
        // the next case start with that slot empty.
        calibrator->reclaimCalibrationThread();
        EXPECT_EQ(calibrator->mRetiredCalibrationThread, nullptr);
    }
}
