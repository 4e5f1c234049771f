// How the calibrator reaches the measurement patch: the window link it drives, the engine
// operations the patch asks of it (the calibration thread, patch creation and teardown),
// and the device layer's colour and wait hooks. The calibrator sits below the viewer, so
// these are installed from here.
#include "viewer/patch/qorColorPatch.h"

#include "Profiling/DisplayServices.h"
#include "app/qorViewerInstance.h"
#include "QOR_CalSDK/DeviceLayer.h"
#include "QOR_CalSDK/src/calibratorLiveState.h"
#include "QOR_CalSDK/src/calibratorPatchWindow.h"
#include "QOR_CalSDK/src/kxCalibrateThread.h"
#include "QOR_CalSDK/src/qor_calSDK.h"
#include "QOR_Instruments/measurementsSet.h"
#include "QOR_Instruments/mtMeasure.h"
#include "platform/mainloop/mainLoop.h"
#include "qor_overdraw/qorLayerWidget.h"
#include "qor_overdraw/qor_uiobjects.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <memory>

namespace {

// The link forwards to the current patch; every operation does nothing without one.
class colorPatchWindowLink : public qorPatchWindowLink {
    template <class Operation>
    static void forward(Operation&& operation)
    {
        if (qorColorPatchGL* patch = qorColorPatchGL::getPatch())
            operation(*patch);
    }
    // A question about the patch is answered no without one.
    template <class Question>
    static bool ask(Question&& question)
    {
        qorColorPatchGL* patch = qorColorPatchGL::getPatch();
        return patch && question(*patch);
    }

public:
    bool createsPatchWithMeasurementTask() override { return qorColorPatchGL::sCreatePatchWithMeasurementTask; }
    void activate(bool on) override
    {
        forward([&](qorColorPatchGL& patch) { patch.activate(on); });
    }
    void requestAction(int action) override
    {
        // A patch the run releases is no longer current and nothing reaches it again: it
        // is deleted on the main thread (request 5) rather than only ended (request 6),
        // which would leave one patch behind for every run.
        if (action == kRelease)
            action = kDestroy;
        qorColorPatchGL* patch = qorColorPatchGL::getPatch();
        if (!patch)
            return;
        patch->postMainThreadRequest(action);
        // The patch going away stops being current now, not when the main loop deletes
        // it: a run starting in between makes a patch of its own instead of taking this
        // one, whose deletion would leave that run without a patch (and its Continue).
        if (action == kDestroy)
            qorColorPatchGL::releaseCurrent(patch);
    }
    void setInfo(const std::string& info) override
    {
        forward([&](qorColorPatchGL& patch) { patch.setInfo(info, ""); });
    }
    void setDetails(const std::string& details) override
    {
        forward([&](qorColorPatchGL& patch) { patch.setInfo("", details); });
    }
    void setColor(float r, float g, float b) override
    {
        forward([&](qorColorPatchGL& patch) { patch.setColor(r, g, b); });
    }
    bool synchronizeUpdate() override { return qorColorPatchGL::synchronizeUpdate(); }
    void setStatic(bool on) override
    {
        forward([&](qorColorPatchGL& patch) { patch.setStatic(on); });
    }
    bool hasMeasureWidget() override
    {
        return ask([](qorColorPatchGL& patch) { return patch.window(); });
    }
    void showSensorOverlay(bool on) override
    {
        forward([&](qorColorPatchGL& patch) { patch.showOverlay(on, false); });
    }
    void setInterfaceFlag(bool) override {}
    void setShowSensorImage(bool on) override
    {
        forward([&](qorColorPatchGL& patch) { patch.setShowSensorImage(on); });
    }
    void processMessages(int milliseconds) override
    {
        forward([&](qorColorPatchGL& patch) { patch.processMessages(milliseconds); });
    }
    bool isVisible() override
    {
        return ask([](qorColorPatchGL& patch) { return patch.isVisible(); });
    }
    void clearPause() override
    {
        forward([&](qorColorPatchGL& patch) { patch.clearPause(); });
    }
    void makeDirty() override { qorColorPatchGL::makeDirtyAsync(); }
    bool hasProgressCallback() override { return qorColorPatchGL::getPatch() != nullptr; }
    void progress(const std::string& info, const std::string& details, const std::string& processTypeInfo, int index,
                  int count) override
    {
        setCalSDKProgressCallback(qorColorPatchGL::getPatch(), info, details, processTypeInfo, index, count);
    }
};

colorPatchWindowLink gLink;

kxCalibrateThread* calibrationThread() { return qorSDKPrivate ? qorSDKPrivate->mCalibrationThread : nullptr; }

bool engineSynchronize()
{
    kxCalibrateThread* thread = calibrationThread();
    if (!thread || thread->synchronize())
        return true;
    sharedLiveMeasurement().setError("cancelled");
    return false;
}

void enginePause()
{
    if (kxCalibrateThread* thread = calibrationThread())
        thread->pause();
}

void engineResume()
{
    if (kxCalibrateThread* thread = calibrationThread())
        thread->resume();
}

bool engineExit()
{
    kxCalibrateThread* thread = calibrationThread();
    if (!thread)
        return false;
    // A reading in progress (a sensor that does not answer) ends at once too; the thread
    // stops at its next checkpoint.
    MT_SetCancel(true);
    thread->exit();
    return true;
}

void engineDestroyMeasurementTask()
{
    qorColorPatchGL::sDestroying = true;
    if (qorSDKPrivate)
        qorSDKPrivate->destroyMeasurementTask();
}

void engineDestroyColorPatch()
{
    if (qorSDKPrivate)
        qorSDKPrivate->destroyColorPatch();
}

// The patch on the selected display, made or reused: its placement is the remembered one
// when the calibrator keeps it, else the calibrator's patch size in the display's middle.
bool createEnginePatchHere()
{
    QORCalibratorPrivate* calibrator = qorSDKPrivate;
    if (!calibrator)
        return false;
    const bool showSensorImage = calibrator->mShowSensorImage;
    if (qorColorPatchGL* existing = qorColorPatchGL::getPatch()) {
        existing->setShowSensorImage(showSensorImage);
        return true;
    }
    qorDisplayParameters* selected = calibrator->getSelected();
    const int index = selected ? selected->getIndex() : 0;
    auto* patch = new qorColorPatchGL(calibrator->mViewerInstance, showSensorImage, index);
    std::string path;
    float hotSpot[2] = {0, 0};
    calibrator->getSensorImagePathAndHotSpot(path, hotSpot);
    patch->setOverlayParams(path, qorVector2{hotSpot[0], hotSpot[1]}, uiScaler::mDPI);
    patch->setScale(uiScaler::mScale);
    patch->setColor(255, 255, 255);
    qorRect position = calibrator->mRememberedPatchPos;
    if (!calibrator->mRememberSensorPosition || position.right <= position.left || position.bottom <= position.top) {
        const qorRect display = DisplayServices::getDisplayRectFromIndexTopDown(index);
        const double width = calibrator->mPatchWidth, height = calibrator->mPatchHeight;
        const double left = std::trunc(display.left + (display.right - display.left - width) / 2);
        const double top = std::trunc(display.top + (display.bottom - display.top - height) / 2);
        position = {top, left, top + height, left + width};
    }
    const bool made = patch->init(position, calibrator->mRememberedPatchClip, false);
    patch->show(false);
    return made;
}

// The calibrator's patch with its own placement and scale, or the current one reused.
bool createCalibratorPatchHere(const qorPatchPlacement& placement)
{
    QORCalibratorPrivate* calibrator = qorSDKPrivate;
    if (!calibrator)
        return false;
    if (qorColorPatchGL* existing = qorColorPatchGL::getPatch()) {
        existing->setShowSensorImage(placement.showSensorImage);
        if (!placement.reuse)
            return true;
        existing->setScale(uiScaler::reverseScaleValue(float(placement.scale)));
        existing->setColor(255, 255, 255);
        return existing->init(placement.position, placement.clip, placement.flipped);
    }
    auto* patch = new qorColorPatchGL(calibrator->mViewerInstance, placement.showSensorImage, placement.displayIndex);
    patch->setOverlayParams(placement.sensorImagePath, qorVector2{placement.hotSpot[0], placement.hotSpot[1]},
                            float(placement.dpi));
    patch->setScale(uiScaler::reverseScaleValue(float(placement.scale)));
    patch->setColor(255, 255, 255);
    const bool made = patch->init(placement.position, placement.clip, placement.flipped);
    patch->show(false);
    return made;
}

// A calibration thread (and the patch's own task threads) ask for the patch: its windows
// are made on the main thread, which the asking thread waits for. The wait is bounded: a
// main loop that no longer runs leaves the run without a patch, which ends it as an error.
constexpr auto kMainThreadWait = std::chrono::seconds(30);

bool onMainThread(std::function<bool()> work)
{
    if (mainloop::isMainThread())
        return work();
    auto task = std::make_shared<std::packaged_task<bool()>>(std::move(work));
    std::future<bool> made = task->get_future();
    qorViewerInstance::callOnMainThread([task] { (*task)(); });
    if (made.wait_for(kMainThreadWait) != std::future_status::ready)
        return false;
    return made.get();
}

bool engineCreateColorPatch(bool) { return onMainThread(&createEnginePatchHere); }

bool calibratorCreateColorPatch(const qorPatchPlacement& placement)
{
    return onMainThread([placement] { return createCalibratorPatchHere(placement); });
}

bool createsPatchWithMeasurementTask() { return qorColorPatchGL::sCreatePatchWithMeasurementTask; }
void createPatchOnMainThread() { qorColorPatchGL::performAsyncTask(colorPatchTaskParams::kCreate, nullptr, 0, ""); }
void setIgnoreActions(bool on) { qorColorPatchGL::sIgnoreActions = on; }
void setDestroying(bool on) { qorColorPatchGL::sDestroying = on; }
bool destroying() { return qorColorPatchGL::sDestroying; }

// How many times the device layer asks for its patch's paint before giving up: each wait
// lasts the paint handshake's 300 ms, and a busy machine's compositor or a new GL context's
// first frame can take several of them.
constexpr int kPatchPaintRequests = 10;

// The device layer's patch colour: set, then wait for its paint, asking again before
// giving up (the sensor must never read the previous colour).
void deviceLayerShowPatch(const float rgb[3])
{
    gPATCH_COLORS[0] = rgb[0];
    gPATCH_COLORS[1] = rgb[1];
    gPATCH_COLORS[2] = rgb[2];
    qorColorPatchGL* patch = qorColorPatchGL::getPatch();
    if (!patch)
        return;
    for (int request = 0; request < kPatchPaintRequests; ++request) {
        patch->setColor(rgb[0], rgb[1], rgb[2]);
        if (qorColorPatchGL::synchronizeUpdate())
            return;
        if (!qorColorPatchGL::getPatch())
            break;
    }
    sharedLiveMeasurement().setError("the measurement patch was not painted");
    notePatchNotPainted();
}

void deviceLayerWaitHook(long milliseconds) { setWaitDelayCallback(nullptr, milliseconds, false, false); }

bool maskOverByUser() { return qorColorPatchGL::sCalibrationMaskOverByUser; }
bool isKXClient() { return qorLayerWidget::sKXClient; }

} // namespace

void installColorPatchLink(bool on) { setQorPatchWindow(on ? &gLink : nullptr); }

void installColorPatchHooks()
{
    qorColorPatchEngineHooks& hooks = qorColorPatchHooks();
    hooks.synchronize = &engineSynchronize;
    hooks.pauseThread = &enginePause;
    hooks.resumeThread = &engineResume;
    hooks.exitThread = &engineExit;
    hooks.destroyMeasurementTask = &engineDestroyMeasurementTask;
    hooks.createColorPatch = &engineCreateColorPatch;
    hooks.destroyColorPatch = &engineDestroyColorPatch;
    qorPatchWindowHooks& window = patchWindowHooks();
    window.createsPatchWithMeasurementTask = &createsPatchWithMeasurementTask;
    window.createOnMainThread = &createPatchOnMainThread;
    window.create = &calibratorCreateColorPatch;
    window.setIgnoreActions = &setIgnoreActions;
    window.setDestroying = &setDestroying;
    window.destroying = &destroying;
    window.lockAccess = &qorColorPatchGL::lockPatch;
    window.releaseAccess = &qorColorPatchGL::releasePatch;
    gDeviceLayerHooks.showPatch = &deviceLayerShowPatch;
    gDeviceLayerHooks.wait = &deviceLayerWaitHook;
    qorCalibratorHooks().calibrationMaskOverByUser = &maskOverByUser;
    qorCalibratorHooks().isKXClient = &isKXClient;
}
