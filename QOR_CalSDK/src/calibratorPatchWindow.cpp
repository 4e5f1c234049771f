// The calibrator's control of the measurement window (show, hide, destroy, release, the
// colour and texts of the next patch, the first colour of a pass), the fixed colour
// sequences of the native, primaries and gamut passes, and the manual pause of the
// manual-entry sensor.
#include "QOR_CalSDK/src/calibratorPatchWindow.h"

#include "QOR_CalSDK/src/kxCalibrateThread.h"
#include "QOR_CalSDK/src/qor_calSDK.h"
#include "QOR_Instruments/measurementsSet.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Not owned, and null while no window is installed. Read it once into a local and test that copy:
// two reads can give different answers when the window comes or goes on another thread.
std::atomic<qorPatchWindowLink*> gPatchWindow{nullptr};

// Full scale of the 16-bit channels used in the colour sequences.
constexpr float kFull = 65535.0f;

// Turns 16-bit channels into the live colour's scale. Full scale gives 65535 / 256 = 255.996,
// slightly above 255, which setNextColor later cuts to 255.
void storeFirstColor(float (&stored)[3], const RGBCol& first)
{
    stored[0] = first.R / 256.0f;
    stored[1] = first.G / 256.0f;
    stored[2] = first.B / 256.0f;
}

} // namespace

qorPatchWindowLink* qorPatchWindow() { return gPatchWindow.load(); }
void setQorPatchWindow(qorPatchWindowLink* link) { gPatchWindow.store(link); }

void QORCalibratorPrivate::setSDKColorPatchUIEnabled(bool enabled, bool option2, bool showSensorImage)
{
    mSDKColorPatchUIEnabled = enabled;
    mPatchOption2 = option2;
    mShowSensorImage = showSensorImage;
    if (qorPatchWindowLink* window = qorPatchWindow()) {
        window->setInterfaceFlag(!option2);
        window->setShowSensorImage(!showSensorImage);
    }
}

bool QORCalibratorPrivate::isSDKColorPatchUIEnabled() { return mSDKColorPatchUIEnabled; }

bool QORCalibratorPrivate::enableUIOnPatch()
{
    mIntegratedUI = true;
    // In unscaled units: a height of 300 gives a width of 500. The new width counts from the next
    // createColorPatch, which applies the display's scale to both.
    mPatchWidth = mPatchHeight + 200;
    return true;
}

void QORCalibratorPrivate::setPatchWindowHandle(void* handle)
{
    if (handle != mPatchWindowHandle)
        mPatchWindowHandle = handle;
}

// Only leaves a request with the window and returns without waiting for it to be carried out.
// Hiding also ends the set-up.
void QORCalibratorPrivate::showColorPatch(bool show, bool withoutOverlay)
{
    qorPatchWindowLink* window = qorPatchWindow();
    if (!window)
        return;
    mLogs.printf("showColorPatch s=%d\n", int(show));
    if (show) {
        if (window->createsPatchWithMeasurementTask())
            window->activate(true);
        window->requestAction(withoutOverlay ? qorPatchWindowLink::kShow : qorPatchWindowLink::kShowWithOverlay);
    } else {
        window->requestAction(qorPatchWindowLink::kHide);
        endSetupWithRun();
    }
    // Sends colour and texts along with the action, and setting the colour makes the window
    // repaint.
    updateColorPatch(false);
}

void QORCalibratorPrivate::updateColorPatch(bool synchronous) { updateColorPatchAndWait(synchronous); }

// Copies the next colour and the run's texts to the window and, when synchronous, waits until they
// are painted. False means that the patch did not reach the screen or that the wait was cancelled.
// Without a window or a selected display there is nothing to wait for, so the result is true.
bool QORCalibratorPrivate::updateColorPatchAndWait(bool synchronous)
{
    qorPatchWindowLink* window = qorPatchWindow();
    if (!window || !getSelected())
        return true;
    liveMeasurement& live = sharedLiveMeasurement();
    const liveMeasurement::rgbColor c = live.nextColor();
    gPATCH_COLORS[0] = c.r;
    gPATCH_COLORS[1] = c.g;
    gPATCH_COLORS[2] = c.b;

    if (mInMeasurement) {
        if (mCalibrationThread) {
            // During a pause the details stay as they were; only the info text gets the mark.
            if (mCalibrationThread->isPaused()) {
                window->setInfo(live.info() + "\n[PAUSED]");
            } else {
                window->setInfo(live.info());
                window->setDetails(live.details());
            }
        }
    } else {
        window->setInfo("");
        window->setDetails("");
    }
    window->setColor(c.r, c.g, c.b);
    if (!synchronous)
        return true;
    // Measuring an unpainted patch would read the previous colour: ask once more, then
    // report the failure so that the step ends in an error.
    if (window->synchronizeUpdate())
        return true;
    // A cancelled wait looks like a missed paint, so the flags are checked before asking again;
    // otherwise a cancel would cost a second wait.
    if (mCancelRequested || mAbortRequested)
        return false;
    mLogs.printf("updateColorPatch: no paint, asking again\n");
    window->setColor(c.r, c.g, c.b);
    if (window->synchronizeUpdate())
        return true;
    mLogs.printf("updateColorPatch: the patch was not painted\n");
    return false;
}

// Puts up the first colour of the pass before measuring starts. For the native and primaries
// passes the colour sequence must have been created first, because that stores mFirstColor. It
// does not wait for the paint.
void QORCalibratorPrivate::readyColorPatch(bool fadeSensorImage)
{
    qorPatchWindowLink* window = qorPatchWindow();
    if (!window || !getSelected())
        return;
    const liveMeasurement::rgbColor first = getFirstMeasurementColor();
    sharedLiveMeasurement().setNextColor(first);
    mLogs.printf("readyColorPatch\n");
    if (fadeSensorImage && window->hasMeasureWidget())
        window->showSensorOverlay(false);
    // Undoes the setStatic(false) with which initMeasurements opened the set-up.
    window->setStatic(true);
    mLogs.printf("ready2ColorPatch\n");
    updateColorPatch(false);
}

// The window is destroyed at its next main-thread repaint, so qorPatchWindow() may still return it
// just after this call.
void QORCalibratorPrivate::destroyColorPatch()
{
    mLogs.printf("destroyColorPatch\n");
    if (qorPatchWindowLink* window = qorPatchWindow())
        window->requestAction(qorPatchWindowLink::kDestroy);
}

void QORCalibratorPrivate::freeColorPatchMemory()
{
    mLogs.printf("freeColorPatch\n");
    if (qorPatchWindowLink* window = qorPatchWindow())
        window->requestAction(qorPatchWindowLink::kRelease);
}

// The native pass starts with its stored colour, black, and the primaries pass with full red;
// other types get white.
liveMeasurement::rgbColor QORCalibratorPrivate::getFirstMeasurementColor()
{
    static logz log("getFirstMeasurementColor");
    log.printf("r=%f,g=%f,b=%f\n", double(mFirstColor[0]), double(mFirstColor[1]), double(mFirstColor[2]));
    switch (mProcessParameters.processType()) {
    case qorProcessParameters::kMeasureNative: return {mFirstColor[0], mFirstColor[1], mFirstColor[2]};
    case qorProcessParameters::kMeasurePrimaries:
        // The live colour is clamped to 255 when it is shown.
        mFirstColor[0] = 256.0f;
        return {mFirstColor[0], mFirstColor[1], mFirstColor[2]};
    default: return {255.0f, 255.0f, 255.0f};
    }
}

std::vector<RGBCol> QORCalibratorPrivate::createPrimariesMeasurementColorSequence()
{
    // The first and the last patch of a pass are measured twice: red opens it twice.
    std::vector<RGBCol> sequence{{kFull, 0, 0}, {kFull, 0, 0}, {0, kFull, 0},
                                 {0, 0, kFull}, {0, 0, 0},     {kFull, kFull, kFull}};
    storeFirstColor(mFirstColor, sequence.front());
    static logz log("createPrimariesMeasurementColorSequence");
    log.printf("first colour stored=%f,%f,%f\n", double(mFirstColor[0]), double(mFirstColor[1]),
               double(mFirstColor[2]));
    return sequence;
}

std::vector<RGBCol> QORCalibratorPrivate::createGamutMeasurementColorSequence()
{
    // Five patches: red and blue are each measured twice, and there is no black or white.
    std::vector<RGBCol> sequence{{kFull, 0, 0}, {kFull, 0, 0}, {0, kFull, 0}, {0, 0, kFull}, {0, 0, kFull}};
    storeFirstColor(mFirstColor, sequence.front());
    return sequence;
}

// Grey ramp of 61 steps followed by a repeat of white, 62 patches in all. The levels grow with the
// square of the step, which places them closer together in the darks: step 1 gives about 18, step
// 30 gives 16383.75 and step 60 gives 65535.
std::vector<RGBCol> QORCalibratorPrivate::createNativeMeasurementColorSequence()
{
    std::vector<RGBCol> sequence;
    for (int i = 0; i <= 60; ++i) {
        const float t = float(i) / 60.0f;
        const float v = std::min(65535.0f, float(double(t) * double(t) * 65535.0));
        sequence.push_back(RGBCol{v, v, v});
    }
    sequence.push_back(sequence.back());
    storeFirstColor(mFirstColor, sequence.front());
    return sequence;
}

// Blocks the calling thread until mManualPause is cleared elsewhere (returns 0) or the run is
// cancelled (returns 3). With no display selected it returns 0 at once.
int QORCalibratorPrivate::manualPauseMeasurementTask()
{
    if (!getSelected())
        return 0;
    mManualPause = true;
    for (;;) {
        if (mCancelRequested) {
            sharedLiveMeasurement().setError("cancelled");
            return 3;
        }
        // Fetched anew on each turn, since the window may go away during the pause. Handling its
        // messages here keeps it responsive to the user.
        if (qorPatchWindowLink* window = qorPatchWindow())
            window->processMessages(5);
        // Keeps the loop from spinning when there is no window to process messages for.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!mManualPause)
            return 0;
    }
}
