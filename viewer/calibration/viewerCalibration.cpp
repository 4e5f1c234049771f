// The viewer's calibration worker: display check, measurement set-up with the sensor
// prompt, watching the run and what follows it; and the queue through which worker
// threads have user-interface work done on the main thread.
#include "viewer/calibration/viewerCalibration.h"

#include "QOR_CalSDK/src/QORCalibrator.h"
#include "app/qorViewerInstance.h"
#include "foundation/ApplicationServices.h"
#include "platform/mainloop/mainLoop.h"
#include "server/qorPermissions.h"
#include "server/qorViewerParams.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectControls.h"
#include "viewer/core/qorViewer.h"
#include "viewer/calibration/qorCalibrationState.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

namespace {

logz gCalSDKLog("calSDK");

// ---- the UI observer ----
std::mutex gObserverMutex;
calibrationUIObserver gObserver;

// ---- the main-thread work queue ----
struct pendingWork {
    std::function<void()> work;
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
};
std::mutex gQueueMutex;
std::deque<std::shared_ptr<pendingWork>> gQueue;

// How long a waiting worker lets its request stand before it asks for it again while its
// work has not been taken from the queue.
constexpr std::chrono::milliseconds kRequestAgainAfter{100};

// A run starts with no status kept and no request standing between the threads.
void startStatusExchange(calibrationSynch& sync)
{
    qorMutexLocker hold(sync.mMutex, false, "");
    sync.mProcessStatus.clear();
    sync.mRequestPending = false;
    sync.mStatusReady = false;
}

bool isQueued(const std::shared_ptr<pendingWork>& item)
{
    std::lock_guard<std::mutex> hold(gQueueMutex);
    return std::find(gQueue.begin(), gQueue.end(), item) != gQueue.end();
}

// Takes the work out of the queue; false when the main thread has taken it already.
bool unqueue(const std::shared_ptr<pendingWork>& item)
{
    std::lock_guard<std::mutex> hold(gQueueMutex);
    auto it = std::find(gQueue.begin(), gQueue.end(), item);
    if (it == gQueue.end())
        return false;
    gQueue.erase(it);
    return true;
}

// The calibrator command dispatcher cuts arguments at every comma and strips one pair of
// quotes: a name must not carry either, nor parentheses, or it would change the command.
std::string commandArgument(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (c == ',' || c == '\'' || c == '"' || c == '(' || c == ')' || c == ';' || static_cast<unsigned char>(c) < 32)
            c = '_';
    return out;
}

std::string fileNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool hasRight(const qorViewer& viewer, const char* right)
{
    return qorPermissions::granted(viewer.permissions(), right);
}

// The status record's text, under its lock.
std::string statusText(calibrationSynch& sync)
{
    qorMutexLocker hold(sync.mMutex, false, "");
    return sync.mProcessStatus;
}

void clearReady(calibrationSynch& sync)
{
    qorMutexLocker hold(sync.mMutex, false, "");
    sync.mStatusReady = false;
}

// The one-button alerts of the run, as the user sees them.
void showAlert(qorViewer& viewer, const std::string& message, const std::string& title, int width, int height, int x,
               int y, const std::string& button, const std::string& action)
{
    noteCalibrationUI("alert", message);
    viewer.createOKAlert(message, title, width, height, x, y, button, action);
}

// The set-up status as the run's status text.
std::string setupStatusText(const qorSetupMeasurementStatus& status)
{
    if (status.isMessage())
        return status.messageID() == 0 ? "position sensor" : "";
    if (status.isError())
        return status.text();
    return "success";
}

// The calibrator's set-up process ends the calling thread through this callback.
void exitThreadCallback(void* thread, qorSetupMeasurementStatus* /*status*/)
{
    kxViewerCalibrationThread::exitThread(thread);
}

} // namespace

// ---- observer ----

void setCalibrationUIObserver(calibrationUIObserver observer)
{
    std::lock_guard<std::mutex> hold(gObserverMutex);
    gObserver = std::move(observer);
}

void noteCalibrationUI(const std::string& operation, const std::string& detail)
{
    calibrationUIObserver observer;
    {
        std::lock_guard<std::mutex> hold(gObserverMutex);
        observer = gObserver;
    }
    if (observer)
        observer(operation, detail);
}

// ---- main-thread work ----

const char* const calibrationMainThreadWork::kAction = "runCalibrationMainThreadWork()";
const char* const calibrationMainThreadWork::kCommand = "runCalibrationMainThreadWork";

bool calibrationMainThreadWork::post(std::function<void()> work, const std::function<bool()>& queueAction, bool wait,
                                     const std::function<bool()>& giveUp)
{
    if (!work)
        return false;
    if (mainloop::isMainThread()) {
        work();
        return true;
    }
    auto item = std::make_shared<pendingWork>();
    item->work = std::move(work);
    {
        std::lock_guard<std::mutex> hold(gQueueMutex);
        gQueue.push_back(item);
    }
    if (!queueAction || !queueAction()) {
        // Nobody will run it: it must not run later, out of its turn.
        unqueue(item);
        return false;
    }
    if (!wait)
        return true;
    // The queued action is only a request: the main thread may drop it before it runs (a
    // colour-space reset clears every queued action), and the work would then wait in the
    // queue with nothing left to run it. While the work has not been taken, the request is
    // made again now and then (a request still queued is not doubled).
    auto asked = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(item->mutex);
    while (!item->finished) {
        if (giveUp && giveUp())
            return false;
        item->done.wait_for(lock, std::chrono::milliseconds(10));
        if (item->finished || std::chrono::steady_clock::now() - asked < kRequestAgainAfter)
            continue;
        lock.unlock();
        if (isQueued(item) && !queueAction() && unqueue(item))
            return false; // nothing can run it any more
        asked = std::chrono::steady_clock::now();
        lock.lock();
    }
    return true;
}

void calibrationMainThreadWork::runPending()
{
    std::deque<std::shared_ptr<pendingWork>> items;
    {
        std::lock_guard<std::mutex> hold(gQueueMutex);
        items.swap(gQueue);
    }
    for (const auto& item : items) {
        item->work();
        {
            std::lock_guard<std::mutex> hold(item->mutex);
            item->finished = true;
        }
        item->done.notify_all();
    }
}

// ---- the worker ----

kxViewerCalibrationThread::kxViewerCalibrationThread() { setId("kxViewerCalibrationThread"); }

kxViewerCalibrationThread::~kxViewerCalibrationThread()
{
    // Waits for the main thread end at once, so a run still going cannot hold the thread
    // that destroys this one; the run then ends at its next check.
    mReleasing = true;
    finish();
    mViewer.reset();
}

void kxViewerCalibrationThread::setViewerObject(std::shared_ptr<qorViewer> viewer) { mViewer = std::move(viewer); }

bool kxViewerCalibrationThread::terminating() const { return mReleasing || !mViewer || mViewer->isTerminating(); }

bool kxViewerCalibrationThread::onMainThread(std::function<void(qorViewer&)> work, bool wait)
{
    if (!mViewer || !work)
        return false;
    std::weak_ptr<qorViewer> weak = mViewer;
    return calibrationMainThreadWork::post(
        [weak, work = std::move(work)] {
            if (auto viewer = weak.lock())
                work(*viewer);
        },
        [weak] {
            auto viewer = weak.lock();
            if (!viewer || !viewer->layerMaster())
                return false;
            viewer->addDelayedAction(calibrationMainThreadWork::kAction);
            return true;
        },
        wait, [this] { return terminating(); });
}

calibrationSynch& kxViewerCalibrationThread::calibrationSync() { return mViewer->mCalibration->mCalibrationSynch; }

void kxViewerCalibrationThread::setCalibrationProcessStatus(const std::string& text)
{
    calibrationSynch& sync = calibrationSync();
    qorMutexLocker hold(sync.mMutex, false, "");
    sync.mProcessStatus = text;
    sync.mRequestPending = false;
    sync.mStatusReady = true;
}

void kxViewerCalibrationThread::exitThread(void* thread)
{
    if (thread)
        static_cast<kxViewerCalibrationThread*>(thread)->exit();
}

void kxViewerCalibrationThread::yeild(int64_t milliseconds)
{
    qorViewer::pumpCalibrationPatch(10);
    // Once an exit was asked for, the base no longer waits: the run's loops still must.
    if (abortRequested())
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    else
        kxThreadedTask::yeild(milliseconds);
}

bool kxViewerCalibrationThread::synchronize() { return kxThreadedTask::synchronize(); }

// ---- main thread, before the start ----

bool kxViewerCalibrationThread::beforeLaunchCalibration(bool validate)
{
    if (!mViewer)
        return false;
    qorViewer& viewer = *mViewer;
    mValidate = viewer.mCalibration->mCalibrateValidation;
    viewer.updateCalibrationSetupText(ApplicationServices::translate("Setting up Parameters..."));
    qorViewerConfig& config = viewer.mConfig;
    if (auto group = viewer.findGroup("calibrate")) {
        // With a list that is empty the remembered plug-ins stay.
        if (const std::string chosen = chosenSetupPlugin(viewer, "displayPluginsCombo"); !validate && !chosen.empty())
            config.lastDisplayPlugin = chosen;
        if (const std::string chosen = chosenSetupPlugin(viewer, "sensorPluginsCombo"); !chosen.empty())
            config.lastSensorPlugin = chosen;
        if (auto box = std::dynamic_pointer_cast<qorUIObjectCheckBox>(group->findUIObject("showReport")))
            config.showReport = box->selected();
        if (auto box = std::dynamic_pointer_cast<qorUIObjectCheckBox>(group->findUIObject("maskOver")))
            config.maskOver = box->selected();
    }
    config.save(false, false);
    viewer.setupCalibrationParameters();
    qorViewer::setCalibrationPatchMaskOver(config.maskOver);
    const bool booth = hasRight(viewer, "CanConnectViewbooth");
    if (booth)
        qorViewerInstance::callCalibratorFunction("turnViewBoothOff()");
    const qorViewerParams* params = viewer.mViewerParams.get();
    if (params && params->requireCalibration && booth &&
        (!params->getViewboothCode().empty() ||
         (!params->getViewboothPrefConnection().empty() && params->getViewboothPrefConnection() != "None")))
        viewer.setButtonBoothBright(2);
    return true;
}

bool kxViewerCalibrationThread::beforeLaunchValidation() { return beforeLaunchCalibration(true); }

void kxViewerCalibrationThread::createPatch()
{
    logs().printfBlue("in starting Calibration, lets create the patch\n");
    qorViewer::createCalibrationPatch();
}

// ---- the run, on the worker thread ----

void* kxViewerCalibrationThread::run()
{
    qorViewerInstance::setSpecialRenderFlags4Print();
    auto steps = [this] {
        if (!mViewer || !qorSDK) {
            logs().printfRed("no viewer or no calibrator: nothing to run\n");
            return;
        }
        if (!launchCalibration())
            return;
        onMainThread(
            [](qorViewer& v) {
                v.updateCalibrationSetupText(ApplicationServices::translate("Checking Sensor Connection..."));
            },
            false);
        if (setupMeasurementProcess() == 2)
            return;
        gCalSDKLog.printf("removing dialog...");
        onMainThread([](qorViewer& v) { v.removeGroup("calibrate", true); });
        ApplicationServices::sleep(300);
        gCalSDKLog.printf("removing dialog...after");

        watchCalibrationProcess_threaded();
        if (terminating()) {
            onMainThread([](qorViewer& v) { v.cancelCalibrate(); }, false);
            return;
        }
        if (mWatchResult != 0)
            return;

        // The run completed: what follows reads and changes the viewer's state, so it is
        // decided on the main thread.
        const bool validate = mValidate;
        logz log = logs();
        onMainThread([validate, log](qorViewer& v) mutable {
            if (v.mCalibration->mCalibrateAfterWhitePointSwitch) {
                log.printf("createOKAlert=calibration complete\n");
                v.mCalibration->mCalibrateAfterWhitePointSwitch = false;
                showAlert(v, "calibration completed.\n Switching back to proof profile.", "Lumivane", 280, 130, -1, -1,
                          ApplicationServices::translate("OK"), "toggleSwitchProofWhitePoint()");
                return;
            }
            // The run was for the calibration display the status dialog chose.
            const qorCalibrationStatus* status = v.getCalibrationStatus(v.mConfig.lastSelectedDisplayIndex);
            const std::string profileName = status ? fileNameOf(status->mProfilePath) : std::string();
            if (validate) {
                if (v.mConfig.showReport) {
                    const bool self = status && status->mSelfCalibrated;
                    const std::string name =
                        self ? ApplicationServices::translate("Self Calibrated / Internal Profile") : profileName;
                    v.createReportPane(self);
                    qorViewerInstance::callCalibratorFunction("exportReport(false, true, '" + commandArgument(name) +
                                                              "');");
                }
                return;
            }
            if (hasRight(v, "CanConnectViewbooth"))
                qorViewerInstance::callCalibratorFunction("turnViewboothOn()");
            if (v.mConfig.showReport) {
                v.createReportPane(false);
                qorViewerInstance::callCalibratorFunction("exportReport(false, true, '" + commandArgument(profileName) +
                                                          "');");
            } else {
                log.printf("createOKAlert=calibration complete\n");
                showAlert(v, "calibration complete", "Lumivane", 280, 120, -1, -1, "OK", "");
            }
            if (auto instance = v.viewerInstance())
                instance->addDelayedAction("~stopEverything()~resetColorSpace(" + std::to_string(v.mDisplayIndex) + ")",
                                           "");
        });
    };
    steps();
    qorViewerInstance::restoreSpecialRenderFlags();
    // Inactive again: a later launch may start another run.
    destroy();
    return nullptr;
}

bool kxViewerCalibrationThread::launchCalibration()
{
    calibrationSynch& sync = calibrationSync();
    startStatusExchange(sync);
    if (mValidate)
        return true;

    onMainThread(
        [](qorViewer& v) {
            v.updateCalibrationSetupText(ApplicationServices::translate("Checking Display Connection..."));
        },
        false);
    qorSDK->isDisplayConnectionValid(true);
    float start = ApplicationServices::secondsTime();
    for (;;) {
        bool ask = false;
        {
            qorMutexLocker hold(sync.mMutex, false, "");
            if (!sync.mStatusReady && !sync.mRequestPending) {
                sync.mRequestPending = true;
                ask = true;
            }
        }
        if (ask) {
            if (qorSetupMeasurementStatus* status = qorSDK->measurementSetupStatus())
                setCalibrationProcessStatus(status->text());
        }
        yeild(100);
        if (terminating()) {
            // The viewer goes away: nobody is left to answer.
            onMainThread([](qorViewer& v) { v.cancelCalibrate(); }, false);
            return false;
        }
        if (ApplicationServices::secondsTime() - start > static_cast<float>(mConnectionTimeoutSeconds)) {
            clearReady(sync);
            onMainThread([](qorViewer& v) { v.cancelCalibrate(); }, false);
            logs().printf("Monitor connection is timing out...lets give it more time\n");
            start = ApplicationServices::secondsTime();
        }
        std::string text;
        {
            qorMutexLocker hold(sync.mMutex, false, "");
            if (!sync.mStatusReady)
                continue;
            text = sync.mProcessStatus;
            if (text == "connecting" || text == "connected")
                sync.mStatusReady = false;
        }
        if (text == "connected")
            return true;
        if (text == "error")
            break;
    }
    clearReady(sync);
    logz log = logs();
    onMainThread([log](qorViewer& v) mutable {
        v.cancelCalibrate();
        log.printf("createOKAlert=calibration complete\n");
        showAlert(v,
                  "Monitor connection error.\nSelect the Monitor type compatible with this display.\nCheck the "
                  "connection(s).",
                  "Lumivane", 300, 120, -1, -1, "OK", "");
    });
    return false;
}

int kxViewerCalibrationThread::setupMeasurementProcess()
{
    calibrationSynch& sync = calibrationSync();
    startStatusExchange(sync);
    bool cancelledDialog = false;
    std::string text;
    for (;;) {
        if (mReleasing)
            return 2;
        if (!cancelledDialog && terminating()) {
            // The loop goes on: it ends through the status the calibrator gives next.
            cancelledDialog = true;
            onMainThread([](qorViewer& v) { v.cancelCalibrate(); }, false);
        }
        bool ask = false;
        {
            qorMutexLocker hold(sync.mMutex, false, "");
            if (!sync.mStatusReady && !sync.mRequestPending) {
                sync.mProcessStatus.clear();
                sync.mRequestPending = true;
                ask = true;
            }
        }
        if (ask) {
            const std::string answer = setupStatusText(qorSDK->setupMeasurementProcess(&exitThreadCallback, this));
            onMainThread([answer](qorViewer& v) { v.updateCalibrationSetupText(answer); }, false);
            setCalibrationProcessStatus(answer);
        }
        yeild(20);
        text = statusText(sync);
        if (text == "position sensor") {
            clearReady(sync);
            if (setupSensorProcess_threaded() == 2)
                return 2;
            continue;
        }
        if (text.empty()) {
            clearReady(sync);
            continue;
        }
        break;
    }
    if (text == "success") {
        clearReady(sync);
        return 0;
    }
    fprintf(stderr, "createOKAlert calibrationSync().mProcessStatus from setupMeasurementProcess=%s\n", text.c_str());
    clearReady(sync);
    onMainThread([text](qorViewer& v) {
        v.cancelCalibrate();
        showAlert(v, text, "Lumivane", 340, 120, -1, -1, "OK", "");
    });
    return 2;
}

int kxViewerCalibrationThread::setupSensorProcess_threaded()
{
    calibrationSynch& sync = calibrationSync();
    onMainThread([](qorViewer& v) { v.createSensorPositionPane(); });
    for (;;) {
        const std::string text = statusText(sync);
        if (text == "cancelled")
            break;
        if (text == "position sensor") {
            if (terminating()) {
                // Nobody is left to answer the prompt.
                onMainThread([](qorViewer& v) { v.cancelCalibrateSensor(); }, false);
                break;
            }
            yeild(50);
            continue;
        }
        qorMutexLocker hold(sync.mMutex, false, "");
        sync.mProcessStatus.clear();
        return 0;
    }
    // The set-up stops half-way: the next run starts it from its first step.
    qorSDK->setInMeasurementProcess(false);
    return 2;
}

void kxViewerCalibrationThread::watchCalibrationProcess_threaded()
{
    gCalSDKLog.printf("watchCalibrationProcess_threaded");
    yeild(10);
    gCalSDKLog.printf("watchCalibrationProcess_threaded after yeild");
    mWatching = true;
    mWatchResult = 0;
    while (mWatching) {
        if (terminating())
            break;
        watchCalibrationProcessHandler();
        yeild(20);
    }
    gCalSDKLog.printf("watchCalibrationProcess_threaded done");
}

void kxViewerCalibrationThread::watchCalibrationProcessHandler()
{
    calibrationSynch& sync = calibrationSync();
    if (!terminating()) {
        {
            qorMutexLocker hold(sync.mMutex, false, "");
            sync.mProcessStatus.clear();
            sync.mRequestPending = true;
        }
        // An empty error means the run is still going; a finished run says "completed",
        // a failed one "error" (or its message), a cancelled one "cancelled".
        if (liveMeasurement* live = qorSDK->measurementStatus())
            setCalibrationProcessStatus(live->error());
    }
    const std::string text = statusText(sync);
    clearReady(sync);
    if (text.empty())
        return;
    if (text == "completed") {
        onMainThread([](qorViewer& v) { v.updateCalibrateIconStatus(); }, false);
        mWatchResult = 0;
        mWatching = false;
        return;
    }
    gCalSDKLog.printf("createOKAlert calibrationSync().mProcessStatus from watchCalibrationProcessHandler=%s\n",
                      text.c_str());
    onMainThread([text](qorViewer& v) {
        v.hideCalibrate();
        v.cancelCalibrate();
        showAlert(v, text, "Lumivane", 280, 120, -1, -1, "OK", "");
    });
    mWatchResult = 1;
    mWatching = false;
}

void qorViewer::markCalibrateAfterWhitePointSwitch() { mCalibration->mCalibrateAfterWhitePointSwitch = true; }
