// The calibration thread of a run and the calibrator's creation and teardown of it.
#include "QOR_CalSDK/src/kxCalibrateThread.h"

#include "QOR_CalSDK/src/calibratorPatchWindow.h"
#include "QOR_CalSDK/src/kxCalibrator.h"
#include "QOR_CalSDK/src/qor_calSDK.h"
#include "QOR_CalSDK/src/qor_display.h"
#include "QOR_Instruments/mtMeasure.h"
#include "foundation/ApplicationServices.h"

#include <chrono>

kxProcessStack buildProcessStack(const qorProcessParameters& parameters)
{
    kxProcessStack stack;
    auto push = [&stack](int32_t type, const char* words) {
        stack.processes.push_back(type);
        stack.description += words;
    };
    switch (parameters.processType()) {
    case qorProcessParameters::kCalibrate:
    case qorProcessParameters::kUpdateCalibration:
    case qorProcessParameters::kMeasureNative:
        gCalLogs.printf("adding calibration\n");
        push(parameters.processType() == qorProcessParameters::kUpdateCalibration
                 ? qorProcessParameters::kUpdateCalibration
                 : qorProcessParameters::kCalibrate,
             "Calibrate.");
        if (parameters.measurePrimariesAfterCalibration()) {
            gCalLogs.printf("adding measurePrimaries\n");
            push(qorProcessParameters::kMeasurePrimaries, "Primaries.");
        }
        if (parameters.validateAfterCalibration()) {
            gCalLogs.printf("adding validateProfile\n");
            push(qorProcessParameters::kValidate, "Validate.");
        }
        break;
    case qorProcessParameters::kValidate:
        gCalLogs.printf("adding validateProfile\n");
        push(qorProcessParameters::kValidate, "Validate.");
        break;
    // Primaries or gamut asked for alone are measured as a run of their own: the
    // measuring step knows how to step both.
    case qorProcessParameters::kMeasurePrimaries:
        gCalLogs.printf("adding measurePrimaries\n");
        push(qorProcessParameters::kMeasurePrimaries, "Primaries.");
        break;
    case qorProcessParameters::kMeasureGamut:
        gCalLogs.printf("adding measureGamut\n");
        push(qorProcessParameters::kMeasureGamut, "Gamut.");
        break;
    default: break;
    }
    return stack;
}

// ---- the thread ----

kxCalibrateThread::kxCalibrateThread() { setId("kxCalibrateThread"); }

kxCalibrateThread::~kxCalibrateThread()
{
    mLog.printf("destructor for task '%s'\n", mId.c_str());
    // The run must have returned before the clean-up and the members go.
    finish();
    destroy();
}

bool kxCalibrateThread::isCurrentThread() const { return mWorker.load() == std::this_thread::get_id(); }

void* kxCalibrateThread::run()
{
    mWorker = std::this_thread::get_id();
    mLog.printf("MAIN Calibration task started\n");
    if (!mCalibrator) {
        mLog.printf("no Cal Object set\n");
        return nullptr;
    }
    mCalibrator->mInMeasurement = false;
    doMeasurementTask_Original();
    mLog.printf("MAIN Calibration task...leaving\n");
    return nullptr;
}

void kxCalibrateThread::yeild(int64_t milliseconds)
{
    // The desktop's own event queue is pumped by the main thread alone; the measurement
    // window handles its pending messages here.
    if (qorPatchWindowLink* window = qorPatchWindow())
        window->processMessages(10);
    kxThreadedTask::yeild(milliseconds);
}

bool kxCalibrateThread::synchronize()
{
    if (kxThreadedTask::synchronize())
        return true;
    sharedLiveMeasurement().setError("cancelled");
    return false;
}

void kxCalibrateThread::destroy()
{
    kxThreadedTask::destroy();
    if (mCleanedUp.exchange(true) || !mCalibrator)
        return;
    mLog.printf("kxCalibrateThread::destroy\n");
    qorPatchWindowHooks& hooks = patchWindowHooks();
    if (hooks.lockAccess)
        hooks.lockAccess();
    mCalibrator->disconnectSensor(true);
    mCalibrator->triggerMeasurementStatusCallback();
    mLog.printf("leaving doMeasurementTask and destroying patch\n");
    mCalibrator->freeColorPatchMemory();
    mLog.printf("releasePatch\n");
    if (hooks.releaseAccess)
        hooks.releaseAccess();
    mLog.printf("done...\n");
}

void kxCalibrateThread::doMeasurementTask_Original()
{
    mLog.printf("PROCESSES STACK start\n");
    const kxProcessStack stack = buildProcessStack(mCalibrator->mProcessParameters);
    mLog.printf("PROCESSES STACK end\n");
    doMeasurementTask_MultiProcess(stack.processes, stack.description);
}

void kxCalibrateThread::endMeasuring()
{
    // The run is over however it ended: no progress texts, no set-up in progress.
    mCalibrator->mInMeasurement = false;
    mCalibrator->endSetupWithRun();
}

void kxCalibrateThread::keepDisplayRamp()
{
    mRampOutput = 0;
    qorDisplay* display = mCalibrator->getCurrentDisplay();
    if (!display)
        return;
    const uint32_t output = display->displayID();
    if (x11screens::getOutputGamma(output, mRamp) == x11screens::kGammaOk)
        mRampOutput = output;
    else
        mLog.printf("the display's look-up tables could not be read: they are not restored if the run fails\n");
}

void kxCalibrateThread::restoreDisplayRamp()
{
    if (mRampOutput == 0)
        return;
    const size_t n = mRamp.red.size();
    std::vector<float> channel[3];
    const std::vector<uint16_t>* kept[3] = {&mRamp.red, &mRamp.green, &mRamp.blue};
    for (int c = 0; c < 3; ++c)
        for (uint16_t value : *kept[c])
            channel[c].push_back(float(value) / 65535.0f);
    const int err = x11screens::setOutputGamma(mRampOutput, channel[0].data(), channel[1].data(), channel[2].data(), n);
    mLog.printf("the display's look-up tables put back as the run found them (err=%d)\n", err);
    mRampOutput = 0;
}

void kxCalibrateThread::endWithError(const char* logFormat, int code, const std::string& reason)
{
    restoreDisplayRamp();
    endMeasuring();
    mLog.printf("errored, lets abort!\n");
    liveMeasurement& live = sharedLiveMeasurement();
    live.setError(reason.empty() ? "error" : reason);
    live.setInfo("error");
    mLog.printf(logFormat, code);
    mCalibrator->destroyMeasurementTask();
}

void kxCalibrateThread::endCancelled(const char* logFormat, int code)
{
    if (!mCalibrator->mDontReloadProfileIfCancel)
        restoreDisplayRamp();
    endMeasuring();
    mLog.printf(logFormat, code);
    sharedLiveMeasurement().setError("cancelled");
    mCalibrator->destroyMeasurementTask();
}

void kxCalibrateThread::doMeasurementTask_MultiProcess(const std::vector<int32_t>& stack,
                                                       const std::string& description)
{
    mRampOutput = 0;
    if (stack.empty()) {
        // Nothing this run can measure (certification, an unknown type): end it as an
        // error with the usual teardown, so that no watcher waits and a new run can start.
        mLog.printf("no process to run for type %d\n", int(mCalibrator->mProcessParameters.processType()));
        mCalibrator->recordError(1, "");
        endWithError("calling destroyMeasurementTask() after empty stack err=%d\n", 1);
        return;
    }
    mLog.printf("we're starting a new measurement process (%s)\n", description.c_str());
    mCalibrator->mProcessParameters.setProcessType(stack.front());
    keepDisplayRamp();

    int16_t r = doMeasurementsReadyPatch(true, true);
    if (r == 3) {
        endCancelled("calling destroyMeasurementTask() after ReadyPatch err=%d\n", r);
        return;
    }
    if (r != 0) {
        endWithError("calling destroyMeasurementTask() after MeasureLoop err=%d\n", r);
        return;
    }
    r = doMesurementsMeasureLoop(0);
    if (r == 3) {
        endCancelled("calling destroyMeasurementTask() after MeasureLoop err=%d\n", r);
        return;
    }
    if (r != 1) {
        endWithError("calling destroyMeasurementTask() after MeasureLoop err=%d\n", r);
        return;
    }
    mLog.printf("done measuring\n");
    if (mCalibrator->finishMeasurements(1)) {
        // The processes after the first measure what it left (a calibration's profile):
        // without it they would validate and report on whatever profile the display had
        // before, and write their results into it. The run ends here with the reason.
        endWithError("calling destroyMeasurementTask() after finishMeasurements err=%d\n", 2, mCalibrator->errorText());
        return;
    }

    for (size_t i = 1; i < stack.size(); ++i) {
        // What a finished process left on the display (a calibration's profile) stays.
        keepDisplayRamp();
        mCalibrator->mProcessParameters.setProcessType(stack[i]);
        doMeasurementsReadyPatch(false, false);
        const int16_t a = doMesurementsMeasureLoop(0);
        if (a == 3) {
            endCancelled("end loop on err=%d\n", a);
            return;
        }
        if (a >= 2) {
            endWithError("end loop on err=%d\n", a);
            return;
        }
        mLog.printf("done measuring\n");
        mLog.printf("finishMeasurements\n");
        mCalibrator->finishMeasurements(a);
    }
    mLog.printf("dismiss patch object\n");
    mCalibrator->showColorPatch(false, false);
    mCalibrator->endSetupWithRun();
    mLog.printf("completed!\n");
    sharedLiveMeasurement().setError("completed");
    mLog.printf("calling destroyMeasurementTask() at the end of MultiProcess\n");
    mCalibrator->destroyMeasurementTask();
}

int16_t kxCalibrateThread::doMeasurementsReadyPatch(bool first, bool waitForContinue)
{
    if (patchWindowHooks().setIgnoreActions)
        patchWindowHooks().setIgnoreActions(false);
    mCalibrator->initMeasurements(!first || mCalibrator->mIgnoreSensorMessagesAndStart);
    if (waitForContinue) {
        mLog.printf("wait until we are told to continue\n");
        int16_t r = doInitialPauseMeasurementTask();
        if (r != 0)
            return r;
        mLog.printf("fade the sensor image out\n");
        mCalibrator->readyColorPatch(true);
        mLog.printf("doMeasurementTask color patch ready\n");
        if (mCalibrator->mProcessParameters.processType() == qorProcessParameters::kCalibrate)
            mCalibrator->runDisplayIdentificationCheck();
        r = mCalibrator->firstStepMeasurementTask();
        if (r != 0)
            return r;
    } else {
        mLog.printf("fade the sensor image out\n");
        mCalibrator->readyColorPatch(false);
        mLog.printf("doMeasurementTask color patch ready\n");
    }
    if (!mCalibrator->startMeasurements(true))
        mLog.printf("startMeasurements failed\n");
    return 0;
}

int16_t kxCalibrateThread::doInitialPauseMeasurementTask()
{
    pause();
    if (!synchronize())
        return 3;
    mLog.printf("after sync\n");
    if (qorPatchWindowLink* window = qorPatchWindow())
        window->setStatic(true);
    mLog.printf("returning continue\n");
    return 0;
}

int16_t kxCalibrateThread::doMesurementsMeasureLoop(int16_t status)
{
    mCalibrator->mInMeasurement = true;
    while (status == 0) {
        if (!synchronize()) {
            sharedLiveMeasurement().setError("cancelled");
            return 3;
        }
        status = mCalibrator->doMeasurementStep();
        // A step that failed because the user cancelled (the thread asked to stop, or the
        // measuring object cancelled under it) is a cancel, not a failure.
        if (status == 2 && (abortRequested() || mtMeasure::sMEAS.isCancelled())) {
            mLog.printf("step ended by a cancel\n");
            sharedLiveMeasurement().setError("cancelled");
            return 3;
        }
        if (status == 2) {
            mLog.printf("errored, lets abort!\n");
            liveMeasurement& live = sharedLiveMeasurement();
            live.setError("error");
            live.setInfo("error");
            return 2;
        }
        if (qorPatchWindowLink* window = qorPatchWindow())
            window->makeDirty();
        ApplicationServices::sleep(5);
    }
    return status;
}

// ---- the calibrator's side ----

void QORCalibratorPrivate::createMeasurementTask(qorSetupProgressCallback, void*)
{
    // A thread a finished run left behind is freed first: its run has returned or is
    // about to (it ended through destroyMeasurementTask).
    reclaimCalibrationThread();
    if (!mCalibrationThread) {
        mCalibrationThread = new kxCalibrateThread;
        mCalibrationThread->mCalibrator = this;
        MT_SetCancel(false);
    } else if (mCalibrationThread->isActive()) {
        // The running run's cancel request stays as it is.
        mLogs.printf("Calibration task already running\n");
        return;
    }
    qorPatchWindowHooks& hooks = patchWindowHooks();
    if (hooks.createsPatchWithMeasurementTask && hooks.createsPatchWithMeasurementTask()) {
        mLogs.printf("in createMeasurementTask() function, lets create the patch\n");
        if (hooks.createOnMainThread)
            hooks.createOnMainThread();
    }
    // The set-up goes on once the run waits for the user's Continue or has ended, not after
    // a fixed second: the steps after this one take the run as settled there. A run that
    // does neither (or a thread that could not start) is waited for no longer than before.
    kxCalibrateThread* thread = mCalibrationThread;
    if (thread->start()) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (thread->isActive() && !thread->isPaused() && std::chrono::steady_clock::now() < limit)
            ApplicationServices::sleep(1);
    }
    mLogs.printf("right after start()\n");
}

void QORCalibratorPrivate::destroyMeasurementTask()
{
    mLogs.printf("destroyMeasurementTask() waiting for lock\n");
    kxCalibrateThread* older = nullptr;
    {
        qorMutexLocker hold(mTaskDestroyMutex);
        mLogs.printf("destroyMeasurementTask\n");
        // The run of a thread already ended (a user's cancel) ends with this call too: it
        // must not touch a newer run.
        const bool fromEndedRun = mRetiredCalibrationThread && mRetiredCalibrationThread->isCurrentThread();
        kxCalibrateThread* thread = fromEndedRun ? nullptr : mCalibrationThread;
        if (thread) {
            if (mCancelTaskCallback)
                mCancelTaskCallback();
            mLogs.printf("calibrationThread()->exit()\n");
            thread->exit();
            thread->yeild(500);
            mLogs.printf("waiting for qorColorPatchGL lock\n");
            if (patchWindowHooks().setDestroying)
                patchWindowHooks().setDestroying(true);
            MT_SetCancel(true);
            ApplicationServices::sleep(500);
            thread->yeild(500);
            mLogs.printf("destroy mCalibrationThread\n");
            thread->destroy();
            // The thread may be this very caller, still inside its run: it is freed once
            // its run has returned (reclaimCalibrationThread), never here.
            older = mRetiredCalibrationThread;
            mRetiredCalibrationThread = thread;
            mLogs.printf("delete mCalibrationThread done\n");
            mCalibrationThread = nullptr;
        }
    }
    mLogs.printf("destroyMeasurementTask done\n");
    // An older ended run's thread, which no one reclaimed, waits for its run outside the lock.
    if (older && !older->isCurrentThread())
        delete older;
}

void QORCalibratorPrivate::reclaimCalibrationThread()
{
    kxCalibrateThread* retired = nullptr;
    {
        qorMutexLocker hold(mTaskDestroyMutex);
        if (!mRetiredCalibrationThread || mRetiredCalibrationThread->isCurrentThread())
            return;
        retired = mRetiredCalibrationThread;
        mRetiredCalibrationThread = nullptr;
    }
    // Waits for its run to return, outside the lock its run's own teardown takes.
    delete retired;
}
