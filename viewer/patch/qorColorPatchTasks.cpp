// Patch tasks (small widget updates, each on a short-lived thread of its own) and the
// paint handshake through which the calibration thread waits for a new colour to be on
// screen before the sensor reads it.
#include "viewer/patch/qorColorPatch.h"

#include "foundation/ApplicationServices.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>

namespace {

std::atomic<int> gPendingTasks{0};

void doAsyncColorPatchTask(colorPatchTaskParams* params)
{
    const int task = params->task;
    const long duration = static_cast<long>(reinterpret_cast<intptr_t>(params->data));
    const float value = params->value;
    const std::string text = params->text;
    delete params;

    logz logs("doAsyncColorPatchTask");
    if (task == colorPatchTaskParams::kCreate) {
        qorColorPatchGL::createColorPatchMainThread();
        return;
    }
    if (task < 2 || task > 13)
        return;
    qorColorPatchGL* patch = qorColorPatchGL::getPatch();
    if (!patch) {
        logs.setStyle("red", -1);
        logs.log("patch is NULL!\n");
        return;
    }
    qorOSWindowGL* window = patch->window();
    const auto showPatch = [&](const char* what, bool shown, bool overlay) {
        logs.setStyle("blue", -1);
        logs.log(what);
        patch->activate(shown);
        patch->show(shown);
        patch->showOverlay(overlay, false);
    };
    switch (task) {
    case colorPatchTaskParams::kShowWithOverlay: showPatch("activate and show Patch with overlay\n", true, true); break;
    case colorPatchTaskParams::kShowWithoutOverlay:
        showPatch("activate and show Patch without overlay\n", true, false);
        break;
    case colorPatchTaskParams::kHide: showPatch("hide Patch\n", false, false); break;
    case colorPatchTaskParams::kNeedsDisplay: patch->setNeedsDisplay(); break;
    case colorPatchTaskParams::kLEDOn:
    case colorPatchTaskParams::kLEDRed:
        if (window) {
            const qorVector4 c = window->widget().color();
            // A black body keeps the LED dark, so that it cannot light the sensor.
            if (c.x == 0 && c.y == 0 && c.z == 0 && c.w == 255)
                window->widget().setBlink(0, 0);
            else
                window->widget().setBlink(task == colorPatchTaskParams::kLEDOn ? 1 : 3, duration);
            patch->setNeedsDisplay();
        }
        break;
    case colorPatchTaskParams::kLEDWhite:
        if (window) {
            window->widget().setBlink(2, duration);
            patch->setNeedsDisplay();
        }
        break;
    case colorPatchTaskParams::kLEDOff:
        if (duration != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(duration));
        if (window) {
            window->widget().setBlink(0, 0);
            patch->setNeedsDisplay();
        }
        break;
    case colorPatchTaskParams::kLUTProgress:
        if (window) {
            window->widget().setLUTProgress(static_cast<int>(std::trunc(value * 100)), 100);
            patch->setNeedsDisplay();
        }
        break;
    case colorPatchTaskParams::kProgress:
        if (window) {
            window->widget().setProgress(static_cast<int>(std::trunc(value * 100)), 100);
            patch->setNeedsDisplay();
        }
        break;
    case colorPatchTaskParams::kColor:
        if (window) {
            window->widget().setColor(text);
            patch->setNeedsDisplay();
        }
        break;
    default: break;
    }
}

} // namespace

void qorColorPatchGL::performAsyncTask(int task, void* data, float value, const std::string& text)
{
    if (sDestroying) {
        sLogs.log("bailing out on performAsyncTask...\n");
        return;
    }
    auto* params = new colorPatchTaskParams{task, data, value, text};
    ++gPendingTasks;
    std::thread([params] {
        doAsyncColorPatchTask(params);
        --gPendingTasks;
    }).detach();
}

int qorColorPatchGL::pendingAsyncTasks() { return gPendingTasks.load(); }

namespace {
void* durationData(long milliseconds) { return reinterpret_cast<void*>(static_cast<intptr_t>(milliseconds)); }
} // namespace

void qorColorPatchGL::turnLEDOnAsync(long ms)
{
    performAsyncTask(colorPatchTaskParams::kLEDOn, durationData(ms), 0, {});
}
void qorColorPatchGL::turnLEDWhiteAsync(long ms)
{
    performAsyncTask(colorPatchTaskParams::kLEDWhite, durationData(ms), 0, {});
}
void qorColorPatchGL::turnLEDRedAsync(long ms)
{
    performAsyncTask(colorPatchTaskParams::kLEDRed, durationData(ms), 0, {});
}
void qorColorPatchGL::turnLEDOffAsync(long ms)
{
    performAsyncTask(colorPatchTaskParams::kLEDOff, durationData(ms), 0, {});
}

void qorColorPatchGL::measProgressAsync(int done, int total)
{
    const float value = total != 0 ? static_cast<float>(done) / static_cast<float>(total) : 0.0f;
    performAsyncTask(colorPatchTaskParams::kProgress, nullptr, value, {});
}

void qorColorPatchGL::lutProgressAsync(int done, int total)
{
    const float value = total != 0 ? static_cast<float>(done) / static_cast<float>(total) : 0.0f;
    performAsyncTask(colorPatchTaskParams::kLUTProgress, nullptr, value, {});
}

void qorColorPatchGL::destroyColorPatchAsync()
{
    sLogs.setStyle("blue", -1);
    sLogs.log("destroying color patch async\n");
    performAsyncTask(colorPatchTaskParams::kDestroy, nullptr, 0, {});
}

// ---------------------------------------------------------------------------------------
// The paint handshake

void synchPatchUpdate::requestPaint()
{
    mMutex.lock(false, "");
    mRequested = true;
    mPainted = false;
    mRequestTime = static_cast<long>(ApplicationServices::millisecondTime());
    mUnansweredFrames = 0;
    mAsksSinceFrame = 0;
    mLoggedBusyLoop = false;
    if (qorColorPatchGL* patch = qorColorPatchGL::getPatch())
        patch->setNeedsDisplay();
    mMutex.unlock("");
}

void synchPatchUpdate::notifyPaintDone()
{
    mMutex.lock(false, "");
    mRequested = false;
    mPainted = true;
    mMutex.unlock("");
}

void synchPatchUpdate::notifyFrameBegun()
{
    mMutex.lock(false, "");
    mFrameInProgress = true;
    mFrameBegan = static_cast<long>(ApplicationServices::millisecondTime());
    mLastFrameActivity = mFrameBegan;
    mAsksSinceFrame = 0;
    mMutex.unlock("");
}

void synchPatchUpdate::notifyFramePresented()
{
    mMutex.lock(false, "");
    mFrameInProgress = false;
    mLastFrameActivity = static_cast<long>(ApplicationServices::millisecondTime());
    mAsksSinceFrame = 0;
    if (mRequested)
        ++mUnansweredFrames;
    mMutex.unlock("");
}

void synchPatchUpdate::notifyRedrawAsked()
{
    mMutex.lock(false, "");
    if (mRequested)
        ++mAsksSinceFrame;
    mMutex.unlock("");
}

bool synchPatchUpdate::requested()
{
    mMutex.lock(false, "");
    const bool value = mRequested;
    mMutex.unlock("");
    return value;
}

bool synchPatchUpdate::painted()
{
    mMutex.lock(false, "");
    const bool value = mPainted;
    mMutex.unlock("");
    return value;
}

bool synchPatchUpdate::timedOut(long limit, bool hasWindow)
{
    mMutex.lock(false, "");
    bool answer = false;
    if (mRequested) {
        // The window's own frames tell whether the paint is coming: the first frame begun
        // after the request answers it, so while one is drawn, or frames keep coming, a
        // loaded machine is only slow. The time without frames counts against the window
        // only once the main loop has come round to it and asked for frames: the one loop
        // also paints the program's other windows, and with a software renderer on a
        // loaded machine one paint of the viewer's window outlasts the limit. A window that
        // paints nothing while asked (hidden, gone, its drawing off), a loop that does not
        // come to it for a frame's limit, or frames that never answer, have failed.
        const long now = static_cast<long>(ApplicationServices::millisecondTime());
        const long elapsed = now - mRequestTime;
        const long idle = now - std::max(mRequestTime, mLastFrameActivity);
        const bool drawing = mFrameInProgress && now - mFrameBegan >= 0 && now - mFrameBegan <= kFrameLimitMs;
        const bool passedBy = !hasWindow || mAsksSinceFrame >= kUnansweredAsksLimit || idle > kFrameLimitMs;
        if (elapsed < 0 || mUnansweredFrames >= kUnansweredFramesLimit || (!drawing && idle > limit && passedBy)) {
            mLogs.log("request timed out after: %d milliseconds (%d frames shown without it, %d asked without one)\n",
                      static_cast<int>(elapsed), mUnansweredFrames, mAsksSinceFrame);
            answer = true;
        } else if (!drawing && idle > limit && !mLoggedBusyLoop) {
            mLoggedBusyLoop = true;
            mLogs.log("no frame for %d milliseconds, the main loop not yet at the window: waiting\n",
                      static_cast<int>(idle));
        }
    }
    mMutex.unlock("");
    return answer;
}

void synchPatchUpdate::abortRequest()
{
    mMutex.lock(false, "");
    mLogs.log("aborting request\n");
    mRequested = false;
    mMutex.unlock("");
}

bool qorColorPatchGL::synchronizeUpdate()
{
    logz logs("synchronizeUpdate");
    sSync.requestPaint();
    bool aborted = false;
    for (;;) {
        qorColorPatchGL* patch = getPatch();
        if (patch) {
            patch->processMessages(10);
            patch->setNeedsDisplay();
        } else {
            // Nothing paces the loop without a patch window.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (sSync.timedOut(300, patch && patch->window())) {
            sSync.abortRequest();
            aborted = true;
        }
        if (sSync.painted())
            return true;
        if (aborted)
            return false;
    }
}
