// The measurement patch: its state, its main-thread requests, pause and cancel requests,
// fades and dragging, and the engine callbacks it installs.
#include "viewer/patch/qorColorPatch.h"

#include "viewer/core/qorViewer.h"

#include "Profiling/DisplayServices.h"
#include "QOR_CalSDK/src/qor_calSDK.h"
#include "QOR_Instruments/instrument.h"
#include "QOR_Instruments/mtMeasure.h"
#include "foundation/ApplicationServices.h"
#include "platform/mainloop/mainLoop.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorOSBitmapX11.h"
#include "qor_overdraw/qor_osspecific.h"

#include <FL/Fl.H>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

// Keeps one patch current at a time through the atomic sCurrentPatch: the qorColorPatchGL
// constructor sets it and releaseCurrent clears it. The base class drives the window and does
// without one where there is none; the GL class adds the window, the engine connections and the
// requests. A caller leaves a request number with postMainThreadRequest, and
// mainThreadEventColorPatchCallback later takes it to show, hide, redraw, detach or delete the
// patch. init gives the calibration engine and mtMeasure the callbacks defined near the end, and
// term withdraws the patch's registrations before the base class deletes the window.
std::atomic<qorColorPatchGL*> qorColorPatchGL::sCurrentPatch{nullptr};
synchPatchUpdate qorColorPatchGL::sSync;
bool qorColorPatchGL::sDestroying = false;
bool qorColorPatchGL::sIgnoreActions = false;
bool qorColorPatchGL::sCalibrationMaskOverByUser = true;
bool qorColorPatchGL::sCreatePatchWithMeasurementTask = false;
// Taken by lockPatch and given back by releasePatch, so each lock needs its matching release.
qorMutex qorColorPatchGL::sPatchAccessMutex{""};
qorMutex qorColorPatchGL::sDestroyMutex{""};
logz qorColorPatchGL::sLogs{""};

namespace {

// The patches asked to be deleted (request 5) that the main loop has not deleted yet: no
// longer current, they are held here until it does (made once, never destroyed, so that a
// patch deleted late in the program's exit still finds it).
struct releasedPatches {
    // Guards the list, because a request may be posted on one thread while the patch is destroyed
    // on another.
    std::mutex mutex;
    std::vector<const qorColorPatchGL*> patches;

    static releasedPatches& shared()
    {
        static auto* held = new releasedPatches;
        return *held;
    }
    // Keeps a bare pointer and does not own the patch. Posting the deletion request twice still
    // leaves one entry, so a single drop is enough.
    void hold(const qorColorPatchGL* patch)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (std::find(patches.begin(), patches.end(), patch) == patches.end())
            patches.push_back(patch);
    }
    // The GL destructor calls this for each patch, including those that were never held; for them
    // the erase removes nothing.
    void drop(const qorColorPatchGL* patch)
    {
        std::lock_guard<std::mutex> lock(mutex);
        patches.erase(std::remove(patches.begin(), patches.end(), patch), patches.end());
    }
};

logz& measurementsLog()
{
    static logz logs("qor_measurements");
    return logs;
}

// Zero and negative delays return at once, so callers may pass a computed or engine-supplied delay
// unchecked.
void sleepMilliseconds(long milliseconds)
{
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Writes a callback and its object into the variables a monitor plug-in offered for them.
void writeSlot(void* slot, void* value)
{
    // The slot is the address of a pointer-sized variable inside the plug-in. A null slot means
    // none was offered, and nothing is written; a null value clears the plug-in's variable.
    if (slot)
        *static_cast<void**>(slot) = value;
}

} // namespace

// Made on first use, so hooks can be filled in whatever the order of static initialisation. A hook
// may be left empty, and the callers here test each one before calling it.
qorColorPatchEngineHooks& qorColorPatchHooks()
{
    static qorColorPatchEngineHooks hooks;
    return hooks;
}

// ---------------------------------------------------------------------------------------
// The base patch

qorColorPatch::~qorColorPatch()
{
    // A GL patch has already released itself in its own destructor, so for it this test fails and
    // the link is not removed a second time.
    if (qorColorPatchGL::sCurrentPatch.load() == this) {
        qorColorPatchGL::sCurrentPatch = nullptr;
        installColorPatchLink(false);
    }
    // By now the derived part is gone, so this is the base term(), which deletes the window. The
    // GL term() only detaches it and has to run earlier.
    qorColorPatch::term();
}

// There is nothing to build here: the derived class makes the window in its constructor and opens
// it in its own init.
bool qorColorPatch::init(const qorRect&, const qorRect&, bool) { return true; }

void qorColorPatch::term()
{
    logz logs("qorColorPatch", "", true, "red");
    logs.log("term()\n");
    // Deleting null does nothing, and clearing the pointer afterwards lets term() run again and
    // makes the null checks in the other methods hold.
    delete mWindow;
    mWindow = nullptr;
    mVisible = false;
}

void qorColorPatch::processMessages(long milliseconds)
{
    // Only the main thread pumps window events; another thread just gives the main loop
    // that long to run them.
    if (!mainloop::isMainThread()) {
        sleepMilliseconds(milliseconds);
        return;
    }
    if (!mWindow || !mWindow->desktopWindow())
        return;
    if (qorOSWindow* os = mWindow->desktopWindow()->osWindow())
        os->processMessages(milliseconds);
}

// mVisible records the last state asked for, not what the window system reports. The sensor
// picture follows the window, but showOverlay may still keep it hidden.
void qorColorPatch::show(bool show)
{
    if (mWindow)
        mWindow->show(show);
    showOverlay(show, true);
    mVisible = show;
}

bool qorColorPatch::isVisible() { return mVisible; }

bool qorColorPatch::move()
{
    // Moves the window to its own stored position, which applies coordinates that setPos has just
    // recorded.
    if (mWindow)
        mWindow->moveTo(mWindow->x(), mWindow->y());
    return true;
}

void qorColorPatch::resize() { move(); }

void qorColorPatch::setMessage(const std::string& message) { mMessage = message; }

// Fading in is immediate: full opacity, then show. Fading out blocks the caller for up to about a
// second while it lowers the opacity in steps, then hides the sensor picture if asked.
void qorColorPatch::doFade(bool fadeIn, bool apply, bool hideOverlay)
{
    if (fadeIn) {
        setOpacity(255, apply, hideOverlay);
        show(true);
        return;
    }
    // With neither the window nor the sensor picture to change, the fade would only cost time.
    if (!apply && !hideOverlay)
        return;
    // Starts the fade part-way when the patch is already translucent, so that it does not jump
    // back to opaque. At opacity 90 the offset is -(165 * 1000 / 255) = -647 ms, which leaves 353
    // ms; the first step gives 353 * 255 / 1000 = 90.
    const long offset = mWindow ? -static_cast<long>(std::trunc((255 - getOpacity()) * 1000 / 255.0)) : 0;
    const long start = static_cast<long>(getTimeInMilliseconds());
    const long end = start + offset + 1000;
    // Without a calibrator, or once it goes away, the loop ends and the opacity drops straight to
    // 0.
    while (qorSDKPrivate) {
        const long t = static_cast<long>(getTimeInMilliseconds());
        const long v = (end - t) * 255;
        // A step that runs late can pass the end time and make v negative, hence the floor at 0.
        const int opacity = std::max(0, static_cast<int>(v / 1000));
        setOpacity(opacity, apply, hideOverlay);
        processMessages(50);
        sleepMilliseconds(50);
        // v below 1000 means an opacity below 1, so nothing visible is left to fade. The second
        // test bounds the loop by time.
        if (v < 1000 || t > start + 1000)
            break;
    }
    // The last step may have stopped short of zero or overslept, so the final value is set
    // outright.
    setOpacity(0, apply, hideOverlay);
    if (hideOverlay)
        showOverlay(false, false);
}

void qorColorPatch::setOpacity(int opacity, bool apply, bool)
{
    // Out-of-range values are limited rather than refused: 300 becomes 255 and -5 becomes 0. With
    // apply false the window is left alone.
    opacity = std::clamp(opacity, 0, 255);
    if (apply && mWindow)
        mWindow->setOpacity(opacity);
}

// Reports 255, fully opaque, when there is no window to ask, so a fade then runs its full length.
int qorColorPatch::getOpacity()
{
    if (!mWindow || !mWindow->desktopWindow())
        return 255;
    // Set from another thread and not yet applied on the main thread.
    if (const int pending = mWindow->pendingOpacity(); pending >= 0)
        return pending;
    qorOSWindow* os = mWindow->desktopWindow()->osWindow();
    return os ? os->opacity() : 255;
}

void qorColorPatch::setOverlayParams(const std::string& path, qorVector2 hotSpot, float resolution)
{
    // Kept in the patch as well as handed to the window, so the values are recorded even when
    // there is no window.
    mOverlayImagePath = path;
    mOverlayHotSpot = hotSpot;
    mOverlayDPI = resolution;
    if (mWindow)
        mWindow->setOverlayParams(path, hotSpot, resolution);
}

void qorColorPatch::showOverlay(bool show, bool)
{
    // Without a calibrator the widget is taken to be in use. A disabled sensor image turns a
    // request to show into a hide, while a request to hide goes through as it is.
    const bool widget = !qorSDKPrivate || qorSDKPrivate->isCalibrationWidget();
    if (widget && mWindow)
        mWindow->widget().showOverlay(show && isSensorImageEnabled());
}

void qorColorPatch::resetColorSpace()
{
    if (mWindow && mWindow->desktopWindow())
        if (qorOSWindow* os = mWindow->desktopWindow()->osWindow())
            os->resetColorSpace();
}

bool qorColorPatch::setNeedsDisplay() { return mWindow ? mWindow->setNeedsDisplay() : true; }

void qorColorPatch::repaintNow()
{
    if (!mWindow)
        return;
    std::fprintf(stderr, "reapinting patch now...\n");
    mWindow->updateNow();
}

bool qorColorPatch::cancelRequested() { return mCancelRequested; }
bool qorColorPatch::pauseRequested() { return mPauseRequested; }

// Lowers the global gDDCAbortNow together with the patch's own flag, so that neither carries over
// into the next run.
void qorColorPatch::clearCancelRequest()
{
    mCancelRequested = false;
    gDDCAbortNow = false;
}

void qorColorPatch::requestCancel() { mCancelRequested = true; }
void qorColorPatch::clearPause() { mPauseRequested = false; }

void qorColorPatch::forcePause()
{
    // Clearing the flag first makes the toggle end in the paused state, even if the patch was
    // paused already.
    mPauseRequested = false;
    togglePause();
}

// A paused patch is dimmed to opacity 90 unless the user interface is integrated; resuming
// restores 255.
void qorColorPatch::togglePause()
{
    mPauseRequested = !mPauseRequested;
    int opacity = 255;
    // Asked as a setting: enableUIOnPatch itself changes the patch size.
    if (mPauseRequested && !(qorSDKPrivate && qorSDKPrivate->mIntegratedUI))
        opacity = 90;
    setOpacity(opacity, true, false);
}

void qorColorPatch::activate(bool active) { mActive = active; }

void qorColorPatch::setPos(int x, int y)
{
    // Records the position in the window first, because move() takes its coordinates from there.
    if (mWindow)
        mWindow->setPos(x, y, false);
    move();
}

void qorColorPatch::setSize(int width, int height)
{
    if (mWindow)
        mWindow->setSize(width, height, false);
    resize();
}

void qorColorPatch::setScale(float scale)
{
    if (mWindow)
        mWindow->setScale(scale);
}

void qorColorPatch::confirmResized(int width, int height) { setSize(width, height); }
void qorColorPatch::confirmMoved(int x, int y) { setPos(x, y); }

void qorColorPatch::setStartMoving(int x, int y)
{
    // The test is on the current patch, not on this object. While that patch is static the drag
    // never starts and the stored start points stay as they were.
    qorColorPatchGL* current = qorColorPatchGL::getPatch();
    if (current && current->mStatic)
        return;
    mMoving = true;
    mStartMouseX = x;
    mStartMouseY = y;
    if (mWindow) {
        // Together with the mouse position this fixes the grab point from which setMoving works
        // out each later position.
        mStartWindowX = mWindow->x();
        mStartWindowY = mWindow->y();
    }
}

void qorColorPatch::setMoving(int x, int y)
{
    // Adds the whole mouse travel since the grab to the window's starting position, so errors do
    // not build up between events. Grabbed at mouse x 100 with the window at 400, a mouse at 130
    // puts the window at 130 + 400 - 100 = 430.
    setPos(x + mStartWindowX - mStartMouseX, y + mStartWindowY - mStartMouseY);
}

void qorColorPatch::setEndMoving() { mMoving = false; }
bool qorColorPatch::isMoving() { return mMoving; }

int qorColorPatch::getDisplayOnIndex()
{
    if (!mWindow)
        return 0;
    // The centre decides, so a patch lying across two displays belongs to the one holding its
    // middle: x 1800 and width 400 give 2000. Without a window the answer is index 0.
    const int cx = mWindow->x() + mWindow->width() / 2;
    const int cy = mWindow->y() + mWindow->height() / 2;
    const long id = DisplayServices::getDisplayIDFromLocation(cx, cy, false);
    return DisplayServices::getDisplayIndexFromID(static_cast<uint32_t>(id));
}

void qorColorPatch::setDisplayIndex(int index) { mDisplayIndex = index; }
void qorColorPatch::setManualSensor(bool on) { mManualSensor = on; }
void qorColorPatch::setVirtualSensor(bool on) { mVirtualSensor = on; }
// The flag is stored inverted, as "disabled", so both accessors negate it.
bool qorColorPatch::isSensorImageEnabled() { return !mSensorImageDisabled; }
void qorColorPatch::setShowSensorImage(bool show) { mSensorImageDisabled = !show; }
logz* qorColorPatch::logs() { return &mLogs; }

// ---------------------------------------------------------------------------------------
// The GL patch

qorColorPatchGL::qorColorPatchGL(std::shared_ptr<qorViewerInstance> instance, bool showSensorImage, int displayIndex)
    : mViewerInstance(std::move(instance))
{
    mWindow = new qorOSWindowGL(mViewerInstance, displayIndex);
    mSensorImageDisabled = !showSensorImage;
    mStatic = false;
    mDisplayIndex = displayIndex;
    sDestroying = false;
    // From here on other threads can find this patch, so the window and the fields above are set
    // first.
    sCurrentPatch = this;
    installColorPatchLink(true);
}

void qorColorPatchGL::releaseCurrent(qorColorPatchGL* patch)
{
    // The exchange overwrites its first argument when it fails, hence the copy. It succeeds only
    // while this patch is still the current one, so an old patch cannot unseat a newer one, and
    // repeated calls leave the link alone.
    qorColorPatchGL* expected = patch;
    if (patch && sCurrentPatch.compare_exchange_strong(expected, nullptr))
        installColorPatchLink(false);
}

qorColorPatchGL::~qorColorPatchGL()
{
    // Done before the wait below, so that code reading sCurrentPatch no longer finds this patch
    // while the running tasks finish.
    releaseCurrent(this);
    releasedPatches::shared().drop(this);
    // A task that picked this patch up may still use its widget (an LED flash sleeps
    // inside it): the widget goes only once the running tasks have ended.
    while (pendingAsyncTasks() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Detaches the engine callbacks while the window still exists; the base destructor deletes the
    // window afterwards.
    qorColorPatchGL::term();
    mViewerInstance.reset();
}

bool qorColorPatchGL::init(const qorRect& position, const qorRect& clip, bool bottomProgress)
{
    if (!mWindow)
        return false;
    mWindow->setMainThreadCallback(&qorColorPatchGL::mainThreadEventColorPatchCallback, this);

    if (QORCalibratorPrivate* calibrator = qorSDKPrivate) {
        // Each callback is registered with this patch as its context, and term() later compares
        // that context to tell whether the registration is still its own.
        calibrator->mAdditionalProgressCallback = &setCalSDKProgressCallback;
        calibrator->mAdditionalProgressContext = this;
        calibrator->mLUTProgressCallback = reinterpret_cast<void*>(&setCalSDKLUTProgressCallback);
        calibrator->mLUTProgressContext = this;
        calibrator->mWaitDelayCallback = reinterpret_cast<void*>(&setWaitDelayCallback);
        calibrator->mWaitDelayContext = this;
        writeSlot(calibrator->mMonitorInterface.lutProgressCallbackSlot,
                  reinterpret_cast<void*>(&setCalSDKLUTProgressCallback));
        writeSlot(calibrator->mMonitorInterface.lutProgressObjectSlot, this);
        writeSlot(calibrator->mMonitorInterface.waitCallbackSlot, reinterpret_cast<void*>(&setWaitDelayCallback));
        writeSlot(calibrator->mMonitorInterface.waitObjectSlot, this);
    }
    mtMeasure& measure = mtMeasure::sMEAS;
    // The callbacks and their data are changed under the lock, so they are replaced as one set.
    measure.lock(false);
    measure.mCallbackData = this;
    measure.mWaitCallbackData = this;
    measure.mMeasurementCallback = &setCalSDKMeasurementMadeCallback;
    measure.mWaitCallback = &setWaitDelayCallback;
    measure.unlock();

    mLogs.log("setting bottomProgress to %d\n", bottomProgress ? 1 : 0);
    mWindow->setBottomProgress(bottomProgress);
    mClipRect = clip;
    mStatic = false;

    // Coordinates are cut towards zero, and the size is cut after subtracting: left 100.6 and
    // right 500.2 give left 100 and width 399, from 399.6.
    const int left = static_cast<int>(std::trunc(position.left));
    const int top = static_cast<int>(std::trunc(position.top));
    // A window that already exists is only moved; the width and height in position are not applied
    // to it.
    if (mWindow->isCreated()) {
        mLogs.log("reusing patch window\n");
        mWindow->createWidget(this);
        mWindow->moveTo(left, top);
        return true;
    }
    mLogs.log("creating patch window\n");
    mLogs.log("creating patch on 0 display: %f, %f\n", position.left, position.top);
    // A global setting, put in place before create() so that it holds while the window is being
    // made.
    ApplicationServices::sCreateWindowWithColorSpace = "AdobeRGB1998";
    // On failure the callbacks registered above stay in place until term() runs.
    if (!mWindow->create(nullptr, left, top, static_cast<int>(std::trunc(position.right - position.left)),
                         static_cast<int>(std::trunc(position.bottom - position.top))))
        return false;
    mWindow->createWidget(this);
    mLogs.log("patch setPos left=%f, top=%f\n", position.left, position.top);
    mWindow->setPos(left, top, true);
    return true;
}

void qorColorPatchGL::term()
{
    logz logs("qorColorPatchGL", "", true, "red");
    if (mWindow) {
        mWindow->disableOverdraw();
        // After this the window no longer calls back with a pointer to this patch.
        mWindow->setMainThreadCallback(nullptr, nullptr);
    }
    // A patch whose window was never created has no overdraw to disable: its measuring
    // callback must not outlive it all the same.
    mtMeasure& measure = mtMeasure::sMEAS;
    measure.lock(false);
    // Another patch may have registered itself since; its callback is then left in place.
    if (measure.mCallbackData == this) {
        measure.mCallbackData = nullptr;
        measure.mMeasurementCallback = nullptr;
    }
    measure.unlock();
    if (QORCalibratorPrivate* calibrator = qorSDKPrivate) {
        if (calibrator->mAdditionalProgressContext == this) {
            calibrator->mAdditionalProgressCallback = nullptr;
            calibrator->mAdditionalProgressContext = nullptr;
        }
        if (calibrator->mLUTProgressContext == this) {
            calibrator->mLUTProgressCallback = nullptr;
            calibrator->mLUTProgressContext = nullptr;
        }
        writeSlot(calibrator->mMonitorInterface.lutProgressCallbackSlot, nullptr);
        writeSlot(calibrator->mMonitorInterface.lutProgressObjectSlot, nullptr);
    }
    // Already done when the destructor calls term(), but needed for request 6, which calls it on a
    // patch that lives on.
    releaseCurrent(this);
}

bool qorColorPatchGL::move()
{
    // A static patch reports success without moving, so callers cannot tell from the result that
    // it stayed put.
    if (mStatic)
        return true;
    return qorColorPatch::move();
}

void qorColorPatchGL::setColor(float red, float green, float blue)
{
    if (mWindow)
        mWindow->setColor(red, green, blue);
}

// False means there is no window or no layer master yet, so no redraw was asked for.
bool qorColorPatchGL::setNeedsDisplay()
{
    if (!mWindow || !mWindow->master())
        return false;
    mWindow->master()->setNeedsDisplay();
    return true;
}

void qorColorPatchGL::setStatic(bool on) { mStatic = on; }

void qorColorPatchGL::clearPause()
{
    mPauseRequested = false;
    // Runs the same action as the widget's own control, so that the widget leaves its paused state
    // along with the flag.
    if (mWindow)
        uiObjectActionCallback4Measure(mWindow, "continue", nullptr, 0);
    // The patch is pinned from here on: move() does nothing and new drags are refused until
    // setStatic(false) or init.
    mStatic = true;
}

void qorColorPatchGL::postMainThreadRequest(int request)
{
    // Held before the request is published. Otherwise the main thread could delete the patch
    // first, and its pointer would then be added to the list with nothing left to drop it.
    if (request == 5)
        releasedPatches::shared().hold(this);
    // There is a single slot, so a request posted before the previous one was taken replaces it.
    // The redraw asked for next is what gets the main thread to look at it.
    mMainThreadRequest = request;
    setNeedsDisplay();
}

void qorColorPatchGL::mainThreadEventColorPatchCallback(void* data)
{
    auto* patch = static_cast<qorColorPatchGL*>(data);
    if (!patch)
        return;
    // Changes left by other threads go in first, so a patch about to be shown already has them.
    if (patch->mWindow)
        patch->mWindow->applyPendingWindowChanges();
    // Reads and clears in one step, so each request is served once and one posted meanwhile is
    // kept for the next call.
    const int request = patch->mMainThreadRequest.exchange(0);
    switch (request) {
    case 1: patch->show(true); break;
    case 2:
        patch->show(true);
        patch->showOverlay(true, false);
        break;
    case 3: patch->show(false); break;
    case 4: patch->showOverlay(false, false); break;
    case 5:
        patch->show(false);
        // This runs inside the patch's own layer master, which the deletion releases: the
        // patch stops being current now and is deleted on the main loop's next pass.
        releaseCurrent(patch);
        Fl::add_timeout(
            0.0, [](void* data) { delete static_cast<qorColorPatchGL*>(data); }, patch);
        // The patch now belongs to the pending timeout, so nothing here may touch it again.
        return;
    // Hides and detaches the patch but keeps the object and its window, unlike request 5.
    case 6:
        patch->show(false);
        patch->term();
        break;
    default:
        // No request, or an unknown number, means a plain redraw. sSync is notified only when a
        // redraw was really asked of the desktop window.
        if (patch->mWindow && patch->mWindow->desktopWindow()) {
            patch->mWindow->desktopWindow()->setNeedsDisplayOS();
            sSync.notifyRedrawAsked();
        }
        break;
    }
}

bool qorColorPatchGL::createColorPatchMainThread()
{
    logz logs("qorColorPatchGL::createColorPatch");
    // The old patch is removed through the hook before a new one is made, since only one can be
    // current.
    if (sCurrentPatch) {
        logs.setStyle("red", -1);
        logs.log("patch already exists...lets destroy it first\n");
        if (qorColorPatchHooks().destroyColorPatch)
            qorColorPatchHooks().destroyColorPatch();
    }
    if (QORCalibratorPrivate* calibrator = qorSDKPrivate) {
        // Whether the sensor is automatic is settled before the patch is created. With instruments
        // disabled or no current sensor, the hook records it instead.
        if (instrument::sEnabled && calibrator->mCurrentSensor)
            calibrator->mAutomaticSensor = calibrator->mCurrentSensor->isAutomatic();
        else if (qorColorPatchHooks().recordAutomaticSensor)
            qorColorPatchHooks().recordAutomaticSensor();
    }
    logs.setStyle("green", -1);
    logs.log("createColorPatch in createColorPatchMainThread()\n");
    if (qorColorPatchHooks().createColorPatch)
        qorColorPatchHooks().createColorPatch(false);
    // True whatever the hooks did, even if none was set, so the result does not prove that a patch
    // exists.
    return true;
}

void qorColorPatchGL::lockPatch() { sPatchAccessMutex.lock(false, ""); }
void qorColorPatchGL::releasePatch() { sPatchAccessMutex.unlock(""); }

void qorColorPatchGL::makeDirtyAsync()
{
    // The pointer is read once into a local, so the test and the call use the same patch even if
    // the current one changes in between.
    if (qorColorPatchGL* patch = sCurrentPatch)
        patch->setNeedsDisplay();
}

// The caller's duration is ignored: each call handles messages for 10 ms.
void qorColorPatchGL::processPatchMessages(long)
{
    if (qorColorPatchGL* patch = sCurrentPatch)
        patch->processMessages(10);
}

// ---------------------------------------------------------------------------------------
// Engine callbacks

void setCalSDKProgressCallback(void* data, const std::string&, const std::string&, const std::string&, int done,
                               int total)
{
    // The context only tells whether a patch is registered; the progress itself goes through a
    // static call.
    if (data)
        qorColorPatchGL::measProgressAsync(done, total);
}

namespace {

// Synchronises with the calibration thread; false (after tearing the measurement down)
// when the thread is to stop.
bool synchronizeCalibrationThread(const char* channel)
{
    // With no synchronize hook the thread simply goes on. After a false result the measurement
    // task has been torn down, so callers return without touching the patch.
    const qorColorPatchEngineHooks& hooks = qorColorPatchHooks();
    if (!hooks.synchronize || hooks.synchronize())
        return true;
    logz logs(channel);
    logs.setStyle("red", -1);
    logs.log("calling destroyMeasurementTask()\n");
    if (hooks.destroyMeasurementTask)
        hooks.destroyMeasurementTask();
    return false;
}

} // namespace

void setCalSDKLUTProgressCallback(void* data, int done, int total)
{
    if (!data)
        return;
    if (synchronizeCalibrationThread("LUTProgressCallback"))
        qorColorPatchGL::lutProgressAsync(done, total);
}

void setCalSDKMeasurementMadeCallback(void* data, const char*, int code)
{
    if (!data)
        return;
    if (!synchronizeCalibrationThread("setCalSDKMeasurementMadeCallback"))
        return;
    // Codes 0 to 3 set the LED off, on, white and red; other codes leave it as it is.
    switch (code) {
    case 0: qorColorPatchGL::turnLEDOffAsync(0); break;
    case 1: qorColorPatchGL::turnLEDOnAsync(0); break;
    case 2: qorColorPatchGL::turnLEDWhiteAsync(0); break;
    case 3: qorColorPatchGL::turnLEDRedAsync(0); break;
    default: break;
    }
}

// The context pointer is ignored and the patch is looked up afresh. Called off the main thread
// with a patch present, a wait of 200 ms takes at least 10 + 200 + 10 = 220 ms; with skipWait only
// the last 10 ms remain.
void setWaitDelayCallback(void*, long milliseconds, bool skipWait, bool white)
{
    if (white)
        qorColorPatchGL::turnLEDWhiteAsync(500);
    if (!skipWait) {
        if (qorColorPatchGL* patch = qorColorPatchGL::getPatch())
            patch->processMessages(10);
        sleepMilliseconds(milliseconds);
    }
    // Looked up again, because the patch may have been replaced or deleted during the sleep.
    if (qorColorPatchGL* patch = qorColorPatchGL::getPatch())
        patch->processMessages(10);
}

// ---- the viewer's calibration run ----

bool qorViewer::createCalibrationPatch() { return qorColorPatchGL::createColorPatchMainThread(); }

// Returns at once when there is no patch, so a caller must not count on it as a delay.
void qorViewer::pumpCalibrationPatch(long milliseconds)
{
    if (qorColorPatchGL* patch = qorColorPatchGL::getPatch())
        patch->processMessages(milliseconds);
}

// Only stores the choice in the shared flag; a patch that is already open is not changed here.
void qorViewer::setCalibrationPatchMaskOver(bool maskOver) { qorColorPatchGL::sCalibrationMaskOverByUser = maskOver; }
