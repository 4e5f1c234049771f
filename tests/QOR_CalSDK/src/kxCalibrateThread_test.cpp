// The calibration thread: the process stack each request builds, and the life of a run
// that waits for Continue and ends as "completed", "error" or "cancelled" with its thread
// torn down, kept until its run has returned, and no run left blocking the next.
#include "QOR_CalSDK/src/kxCalibrateThread.h"
#include "QOR_Instruments/mtMeasure.h"
#include "calibratorRunSupport.h"
#include "calibratorSupport.h"

using calibrator_test::CalibratorTest;
using lumivane_test::waitUntil;

TEST(kxProcessStack, EachRequestBuildsItsStack)
{
    const struct {
        int32_t type;
        bool validateAfter, sequence;
        std::vector<int32_t> stack;
        const char* description;
    } cases[] = {
        {qorProcessParameters::kCalibrate, true, true, {1, 2}, "Calibrate.Validate."},
        {qorProcessParameters::kCalibrate, true, false, {1, 6, 2}, "Calibrate.Primaries.Validate."},
        {qorProcessParameters::kCalibrate, false, true, {1}, "Calibrate."},
        {qorProcessParameters::kCalibrate, false, false, {1, 6}, "Calibrate.Primaries."},
        {qorProcessParameters::kUpdateCalibration, true, true, {4, 2}, "Calibrate.Validate."},
        {qorProcessParameters::kMeasureNative, false, false, {1, 6}, "Calibrate.Primaries."},
        {qorProcessParameters::kValidate, false, false, {2}, "Validate."},
        {qorProcessParameters::kValidate, true, true, {2}, "Validate."},
        // Primaries and gamut asked for alone run as a stack of their own type.
        {qorProcessParameters::kMeasurePrimaries, true, false, {6}, "Primaries."},
        {qorProcessParameters::kMeasureGamut, true, true, {7}, "Gamut."},
        // Nothing to measure: the thread ends these as an error.
        {qorProcessParameters::kCertify, true, true, {}, ""},
        {qorProcessParameters::kNone, true, true, {}, ""},
        {42, true, true, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + (c.validateAfter ? " validate" : "") + (c.sequence ? " sequence" : ""));
        qorProcessParameters parameters;
        parameters.setProcessType(c.type);
        parameters.setValidateAfterCalibration(c.validateAfter);
        parameters.setProcessesSequence(c.sequence);
        const kxProcessStack stack = buildProcessStack(parameters);
        EXPECT_EQ(stack.processes, c.stack);
        EXPECT_EQ(stack.description, c.description);
    }
}

namespace {

class CalibrationThread : public CalibratorTest {
protected:
    void SetUp() override
    {
        CalibratorTest::SetUp();
        sharedLiveMeasurement().setError("");
        MT_SetCancel(false);
    }
};

enum class UserAction { None, Continue, ExitWhileWaiting, DestroyWhileWaiting };

} // namespace

// No display is selected: a run that gets past Continue fails at its first measuring step.
TEST_F(CalibrationThread, RunsEndWithTheirOutcomeAndTheirThreadTornDown)
{
    const struct {
        const char* name;
        int32_t type;
        UserAction action;
        const char* outcome;
        int32_t errorCode; // the calibrator's last error afterwards
    } cases[] = {
        {"certification has nothing to measure", qorProcessParameters::kCertify, UserAction::None, "error", 1},
        {"an unknown type has nothing to measure", 42, UserAction::None, "error", 1},
        {"cancel while waiting for Continue", qorProcessParameters::kValidate, UserAction::ExitWhileWaiting,
         "cancelled", 0},
        {"the user's teardown while waiting", qorProcessParameters::kCalibrate, UserAction::DestroyWhileWaiting,
         "cancelled", 0},
        {"primaries alone wait for Continue", qorProcessParameters::kMeasurePrimaries, UserAction::ExitWhileWaiting,
         "cancelled", 0},
        {"gamut alone wait for Continue", qorProcessParameters::kMeasureGamut, UserAction::ExitWhileWaiting,
         "cancelled", 0},
        {"a first step without a display", qorProcessParameters::kValidate, UserAction::Continue, "error", 13},
    };
    QORCalibratorPrivate& calibrator = created();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sharedLiveMeasurement().setError("");
        calibrator.lastErrorOrWarning();
        calibrator.mProcessParameters.setProcessType(c.type);
        calibrator.createMeasurementTask(nullptr, nullptr);
        // A run with nothing to measure may have ended before the start returned.
        kxCalibrateThread* thread = calibrator.mCalibrationThread;
        if (c.action != UserAction::None) {
            ASSERT_NE(thread, nullptr);
            ASSERT_TRUE(waitUntil([&] { return thread->isPaused(); })) << "the run waits for Continue";
            EXPECT_EQ(sharedLiveMeasurement().error(), "");
        }
        switch (c.action) {
        case UserAction::Continue: thread->resume(); break;
        case UserAction::ExitWhileWaiting: thread->exit(); break;
        case UserAction::DestroyWhileWaiting: calibrator.destroyMeasurementTask(); break;
        case UserAction::None: break;
        }
        ASSERT_TRUE(waitUntil([&] { return sharedLiveMeasurement().error() == c.outcome; }))
            << "live error: " << sharedLiveMeasurement().error();
        ASSERT_TRUE(waitUntil([&] { return calibrator.mCalibrationThread == nullptr; }));
        EXPECT_EQ(calibrator.lastErrorCode(), c.errorCode);
        // The ended thread is kept, inactive, until its run has returned; then it is freed.
        ASSERT_NE(calibrator.mRetiredCalibrationThread, nullptr);
        if (thread)
            EXPECT_EQ(calibrator.mRetiredCalibrationThread, thread);
        EXPECT_FALSE(calibrator.mRetiredCalibrationThread->isActive());
        calibrator.reclaimCalibrationThread();
        EXPECT_EQ(calibrator.mRetiredCalibrationThread, nullptr);
    }

    // None of them blocks the next run.
    calibrator.mProcessParameters.setProcessType(qorProcessParameters::kValidate);
    calibrator.createMeasurementTask(nullptr, nullptr);
    ASSERT_NE(calibrator.mCalibrationThread, nullptr);
    EXPECT_TRUE(calibrator.mCalibrationThread->isActive());
}

// The set-up's next steps take the run as settled when the start returns: waiting for the
// user's Continue, with the calibrator's in-measurement state reset, or already ended.
TEST_F(CalibrationThread, AStartReturnsOnceItsRunWaitsForContinueOrHasEnded)
{
    QORCalibratorPrivate& calibrator = created();
    const struct {
        const char* name;
        int32_t type;
        bool waits;
    } cases[] = {
        {"a validation waits", qorProcessParameters::kValidate, true},
        {"the next one too", qorProcessParameters::kValidate, true},
        {"nothing to measure ends", qorProcessParameters::kCertify, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sharedLiveMeasurement().setError("");
        calibrator.mProcessParameters.setProcessType(c.type);
        calibrator.mInMeasurement = true;
        calibrator.createMeasurementTask(nullptr, nullptr);
        kxCalibrateThread* thread = calibrator.mCalibrationThread;
        if (c.waits) {
            ASSERT_NE(thread, nullptr);
            EXPECT_TRUE(thread->isPaused()) << "the run waits for Continue";
            EXPECT_FALSE(calibrator.mInMeasurement) << "the run's own reset happened before the start returned";
            thread->exit();
        } else {
            EXPECT_TRUE(thread == nullptr || !thread->isActive()) << "the run has ended";
        }
        ASSERT_TRUE(waitUntil([&] { return calibrator.mCalibrationThread == nullptr; }));
        calibrator.reclaimCalibrationThread();
    }
}

TEST_F(CalibrationThread, ASecondStartLeavesTheRunningRunAlone)
{
    QORCalibratorPrivate& calibrator = created();
    calibrator.mProcessParameters.setProcessType(qorProcessParameters::kValidate);
    calibrator.createMeasurementTask(nullptr, nullptr);
    kxCalibrateThread* thread = calibrator.mCalibrationThread;
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(waitUntil([&] { return thread->isPaused(); }));

    // The user cancelled the measuring object; a second start request must not undo it.
    MT_SetCancel(true);
    calibrator.createMeasurementTask(nullptr, nullptr);
    EXPECT_EQ(calibrator.mCalibrationThread, thread);
    EXPECT_TRUE(mtMeasure::sMEAS.isCancelled());
    EXPECT_TRUE(thread->isPaused()) << "nothing was started again";

    // Destroying the calibrator ends the waiting run and waits for its thread.
    QORDestroyCalibrator();
    EXPECT_EQ(sharedLiveMeasurement().error(), "cancelled");
}
