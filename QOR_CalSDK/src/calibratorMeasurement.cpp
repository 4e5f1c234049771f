// A measuring run's calls to the calibrator: the preparation of the run and its
// measurement window (with the patch sized by the display's resolution), the start of the
// per-display process, one step per patch, and the finish.
#include "Profiling/DisplayServices.h"
#include "QOR_CalSDK/src/calibratorPatchWindow.h"
#include "QOR_CalSDK/src/kxCalibrateThread.h"
#include "QOR_CalSDK/src/kxCalibrator.h"
#include "QOR_CalSDK/src/qor_calSDK.h"
#include "QOR_CalSDK/src/qor_display.h"
#include "QOR_Instruments/instrument.h"
#include "QOR_Instruments/mtMeasure.h"
#include "foundation/ApplicationServices.h"
#include "foundation/OSXServices.h"

namespace {

// Shared by the code that shows patches and the measuring step that checks them. It is atomic so
// that the flag can be raised from another thread without a lock.
std::atomic<bool> gPatchNotPainted{false};

} // namespace

qorPatchWindowHooks& patchWindowHooks()
{
    // Built on the first call, so it can be used during start-up whatever order the files are
    // initialised in. The caller gets a reference to this one table: hooks assigned through it are
    // seen by every later call.
    static qorPatchWindowHooks hooks;
    return hooks;
}

void notePatchNotPainted() { gPatchNotPainted = true; }
// The exchange reads and clears in one operation. With a separate load and store, a failure noted
// between the two would be lost.
bool takePatchNotPainted() { return gPatchNotPainted.exchange(false); }

// Scale of the patch relative to 96 dpi. Below 96 dpi it is rounded up to 0.5, 0.75 or 1.0, and
// from 96 dpi it is used as it is: 60 dpi gives 0.625 and so 0.75, 120 dpi gives 1.25.
double QORCalibratorPrivate::colorPatchScale(double dpi)
{
    double s = dpi / 96.0;
    if (s < 0.5)
        return 0.5;
    if (s < 0.75)
        return 0.75;
    if (s < 1.0)
        return 1.0;
    return s;
}

qorDisplay* QORCalibratorPrivate::getCurrentDisplay()
{
    qorDisplayParameters* selected = getSelected();
    return selected ? selected->mDisplay : nullptr;
}

// Clears what the last run left, then makes sure a window exists and is visible. With continuing
// set, the live record and the sensor image setting are left alone and only the window's pause is
// ended. The result is true even when no window could be made.
bool QORCalibratorPrivate::initMeasurements(bool continuing)
{
    // The status and the cancel and abort flags must be cleared before anything is shown: a cancel
    // left from the last run would end the first wait for a paint early.
    mSetupStatus = qorSetupMeasurementStatus{};
    gDDCAbortNow = false;
    mCancelRequested = false;
    mAbortRequested = false;
    OSXServices::activateMultiThread();

    mLogs.printf("initMeasurements StartingMeasurementProcess=%d\n", int(!continuing));
    ApplicationServices::appendLog("QA.log", "initMeasurements StartingMeasurementProcess=%d\n", int(!continuing));

    // Plug-in instruments carry no automatic flag: they are placed by hand.
    mAutomaticSensor = instrument::sEnabled && mCurrentSensor ? mCurrentSensor->isAutomatic() : false;

    if (!qorPatchWindow()) {
        mLogs.printfGreen("createColorPatch in QORCalibratorPrivate::initMeasurements()\n");
        createColorPatch(continuing);
    }
    // The link is read again here because the create hook may have installed one since the test
    // above.
    if (qorPatchWindowLink* window = qorPatchWindow()) {
        if (continuing) {
            window->clearPause();
        } else {
            window->setShowSensorImage(mShowSensorImage);
            sharedLiveMeasurement().reset();
            window->setStatic(false);
        }
        if (!window->isVisible()) {
            mLogs.printfBlue("patch not visible, let's show it\n");
            showColorPatch(true, continuing);
        }
    }
    mLogs.printf("initMeasurements exit\n");
    return true;
}

// Works out size, place and scale of the patch and hands them to the create hook. It relies on
// mAutomaticSensor, which initMeasurements sets beforehand. Without a selected display it goes on
// with index 0 and 96 dpi.
bool QORCalibratorPrivate::createColorPatch(bool reuse)
{
    qorDisplayParameters* selected = getSelected();
    qorDisplay* display = selected ? selected->mDisplay : nullptr;
    const int index = selected ? selected->getIndex() : 0;
    mLogs.printf("Create Patch on current display=%d\n", index);
    double dpi = 96.0;
    if (display) {
        const uint32_t id = display->displayID();
        // A display without a system ID (0) is asked for its own dpi instead.
        dpi = id != 0 ? DisplayServices::getDisplayDPI(id) : display->mGetDpiH();
    }
    // An unknown resolution counts as 96 dpi, which gives scale 1; otherwise zero would shrink the
    // patch to half size.
    if (dpi <= 0)
        dpi = 96.0;
    const double s = colorPatchScale(dpi);
    const double width = mPatchWidth * s, height = mPatchHeight * s;
    mPatchScaledWidth = width;
    mPatchScaledHeight = height;

    qorPatchPlacement placement;
    qorRect& clip = placement.clip;
    qorRect& position = placement.position;
    qorPatchWindowLink* window = qorPatchWindow();
    // Centres the scaled patch in the area: 400 wide in an area from 0 to 1920 gives left 760 and
    // right 1160. A patch larger than the area overhangs it equally on both sides.
    const auto centredIn = [&](const qorRect& area) {
        position.top = area.top + (area.bottom - area.top - height) / 2;
        position.left = area.left + (area.right - area.left - width) / 2;
        position.bottom = position.top + height;
        position.right = position.left + width;
    };
    if (window && !reuse) {
        // The window keeps its place unless a remembered one is given below.
    } else if (mAutomaticSensor) {
        // The display fills in clip, position and the flipped flag for a sensor whose place it
        // determines.
        if (display)
            display->determineSensorPatchPosition(clip, position, width, height, placement.flipped);
    } else if (window) {
        // Reusing the window of a manual sensor: it stays where it is, at the new size.
        clip = mRememberedPatchClip;
        // An empty remembered rectangle means no usable position, so the patch is centred in the
        // remembered clip instead.
        if (mRememberedPatchPos.bottom > mRememberedPatchPos.top) {
            position.top = mRememberedPatchPos.top;
            position.left = mRememberedPatchPos.left;
            position.bottom = position.top + height;
            position.right = position.left + width;
        } else {
            centredIn(clip);
        }
    } else {
        clip = DisplayServices::getDisplayRectFromIndexTopDown(index);
        centredIn(clip);
    }
    // Overrides whatever the branches above chose. A clip of zero height means that nothing has
    // been remembered yet.
    if (mRememberSensorPosition && mRememberedPatchClip.bottom - mRememberedPatchClip.top != 0) {
        clip = mRememberedPatchClip;
        position = mRememberedPatchPos;
        mLogs.printfBlue("ColorPatch Remembered : %d %d %d %d   size=%d\n", int(position.left), int(position.right),
                         int(position.top), int(position.bottom), int(mPatchHeight));
    }
    // The window starts out white, until readyColorPatch sets the first colour of the pass.
    sharedLiveMeasurement().setNextColor({255, 255, 255});

    placement.showSensorImage = mShowSensorImage && !reuse;
    if (placement.showSensorImage)
        getSensorImagePathAndHotSpot(placement.sensorImagePath, placement.hotSpot);
    placement.scale = s;
    placement.dpi = dpi;
    placement.displayIndex = index;
    // An existing window is placed again only when its placement was computed here.
    placement.reuse = window != nullptr && reuse;
    mLogs.printf(window ? "reusing qorColorPatchGL\n" : "creating qorColorPatchGL\n");
    mLogs.printf("rcClip: top %f height %f\n", clip.top, clip.bottom - clip.top);
    mLogs.printf("rcPos: top %f height %f\n", position.top, position.bottom - position.top);
    if (patchWindowHooks().create)
        patchWindowHooks().create(placement);
    mRememberedPatchClip = clip;
    mRememberedPatchPos = position;
    return true;
}

// Hands the sensor to the measuring object, starts a fresh live record and then the display's
// process for the selected type. False means that the run did not start. The parameter is only
// logged.
bool QORCalibratorPrivate::startMeasurements(bool startedBySetup)
{
    gDDCAbortNow = false;
    mLogs.printf("startMeasurements processStarted=%d\n", int(startedBySetup));
    mtMeasure::sMEAS.mInstrument = mCurrentSensor;
    mtMeasure::sMEAS.setSensor(mSensorRef);

    qorDisplay* display = getCurrentDisplay();
    const int32_t type = mProcessParameters.processType();
    // Runs before the display check, so even a failed start leaves the record reset and not
    // pointing at the display of an earlier run.
    sharedLiveMeasurement().init(display, type, mProcessParameters.deGammaRightAfterCalibration());
    if (!display) {
        recordError(13, "");
        return false;
    }
    switch (type) {
    case qorProcessParameters::kCalibrate:
        // Must be set before startCalibration: both calibration types go through that same call,
        // and this flag goes with the second argument in telling them apart.
        mProcessParameters.mUpdateFromLoadedProfile = false;
        return display->startCalibration(mCustomProfilePath, false);
    case qorProcessParameters::kValidate: return display->startValidation(mCustomValidationProfilePath);
    case qorProcessParameters::kUpdateCalibration:
        mProcessParameters.mUpdateFromLoadedProfile = true;
        return display->startCalibration(mCustomProfilePath, true);
    case qorProcessParameters::kMeasureNative: return display->startMeasureNative();
    case qorProcessParameters::kMeasurePrimaries: return display->startMeasurePrimaries();
    case qorProcessParameters::kMeasureGamut: return display->startMeasureGamut();
    default: recordError(1, ""); return false;
    }
}

// One turn of the run: the display handles the current patch and picks the next, then this method
// paints that one and waits for it. 0 means carry on and 2 means the run must stop; other values
// from the display are passed on unchanged.
int16_t QORCalibratorPrivate::doMeasurementStep()
{
    if (patchWindowHooks().destroying && patchWindowHooks().destroying())
        return 2;
    qorDisplay* display = getCurrentDisplay();
    if (!display)
        return 2;
    // Drops a note left by an earlier step or by the set-up.
    takePatchNotPainted(); // only a failure of this step's own patch counts
    int16_t status = 0;
    switch (mProcessParameters.processType()) {
    case qorProcessParameters::kCalibrate:
    case qorProcessParameters::kUpdateCalibration: status = display->doCalibrationStep(); break;
    case qorProcessParameters::kValidate: status = display->doValidationStep(); break;
    case qorProcessParameters::kMeasureNative: status = display->doMeasureNativeStep(); break;
    case qorProcessParameters::kMeasurePrimaries: status = display->doMeasurePrimariesStep(); break;
    case qorProcessParameters::kMeasureGamut: status = display->doMeasureGamutStep(); break;
    default: break;
    }
    // The next patch never reached the screen: measuring it would read the previous
    // colour, so the step fails instead.
    if (status != 2 && takePatchNotPainted()) {
        mLogs.printf("doMeasurementStep: the patch was not painted\n");
        recordError(10, "The measurement patch was not painted.");
        return 2;
    }
    // Any other non-zero status returns before the next patch is painted.
    if (status != 0)
        return status;
    if (!updateColorPatchAndWait(true)) {
        mLogs.printf("doMeasurementStep: the patch was not painted\n");
        // The wait also fails when the user cancels. That still stops the run, but it is not
        // recorded as a paint error.
        if (!mCancelRequested && !mAbortRequested)
            recordError(10, "The measurement patch was not painted.");
        return 2;
    }
    return 0;
}

// Lets the display close the process and returns true when it failed, the reverse of
// startMeasurements. Without a display the incoming status alone decides: 0 gives false, 2 gives
// true.
bool QORCalibratorPrivate::finishMeasurements(int16_t status)
{
    mLogs.printf("finishMeasurements\n");
    int16_t f = status;
    qorDisplay* display = getCurrentDisplay();
    if (display) {
        switch (mProcessParameters.processType()) {
        case qorProcessParameters::kCalibrate:
        case qorProcessParameters::kUpdateCalibration:
            mLogs.printf("finishCalibration\n");
            f = display->finishCalibration(status);
            if (f == 0) {
                // Keeps the values of this calibration, since the next run resets the shared
                // record. The copy is taken before the extended finish runs.
                mCalibrationMeasurement = sharedLiveMeasurement();
                // With de-gamma right after calibration, the extended finish is not run here.
                if (!mProcessParameters.deGammaRightAfterCalibration())
                    f = display->finishCalibrationExtended();
            }
            // Cleared after a failed calibration too, so it does not stay pending.
            mCalibrationPending = false;
            break;
        case qorProcessParameters::kValidate:
            mLogs.printf("finishValidation\n");
            f = display->finishValidation(status);
            break;
        case qorProcessParameters::kMeasureNative:
            mLogs.printf("finishMeasureNative\n");
            f = display->finishMeasureNative(status);
            break;
        case qorProcessParameters::kMeasurePrimaries:
            mLogs.printf("finishMeasurePrimaries\n");
            f = display->finishMeasurePrimaries(status);
            // A primaries pass that succeeded also goes through the extended finish, whose result
            // then replaces f.
            if (f == 0)
                f = display->finishCalibrationExtended();
            break;
        case qorProcessParameters::kMeasureGamut:
            mLogs.printf("finishMeasureGamut\n");
            f = display->finishMeasureGamut(status);
            break;
        default: break;
        }
    }
    // From here on updateColorPatchAndWait blanks the window's texts instead of showing those of
    // the run.
    mInMeasurement = false;
    mLogs.printf("finished measurements done\n");
    return f != 0;
}
