// The set-up a run goes through before it measures: the monitor connection, the sensor's
// connection and its own calibration, then the calibration thread and the request to
// place the sensor. One step per call; the outcome is left in the set-up status. Also the
// whole set-up in one call, the operations that start a run of a given type, and the
// display-connection check at once or in the background.
#include "QOR_CalSDK/src/calibratorPatchWindow.h"
#include "QOR_CalSDK/src/kxCalibrateThread.h"
#include "QOR_CalSDK/src/qor_calSDK.h"
#include "QOR_CalSDK/src/qor_display.h"
#include "QOR_Instruments/UUPluginInstrument.h"
#include "QOR_Instruments/instrument.h"
#include "QOR_Instruments/mtMeasure.h"
#include "foundation/ApplicationServices.h"

#include <mutex>
#include <thread>

bool gDDCAbortNow = false;

namespace {

constexpr const char* kWhiteTileText = "Please put the instrument on its calibration tile and click 'OK'.";
constexpr const char* kBlackSurfaceText = "Please put the instrument on a black surface and click 'OK'.";
constexpr const char* kNoSensorCalibrationText = "no sensor calibration needed";
constexpr const char* kNoProfileToValidateText =
    "This display has no profile to validate.\nCalibrate the display first.";
constexpr const char* kPlaceSensorText =
    "When the measurement patch appears please Place the sensor on it and press the "
    "[Continue] button to start measuring";

void qaLog(const char* text) { ApplicationServices::appendLog("QA.log", "%s", text); }

// The background display-connection check: at most one at a time.
std::mutex gConnectMonitorMutex;
std::thread gConnectMonitorThread;

} // namespace

void terminateViewerCalibrationThread(void* context, qorSetupMeasurementStatus*)
{
    if (auto* calibrator = static_cast<QORCalibratorPrivate*>(context))
        calibrator->destroyColorPatch();
}

namespace {

// An error text that starts with "Exception" is the sensor's own remark: what follows its
// first colon is what the user reads.
void applyExceptionRule(QORCalibratorPrivate& calibrator, qorSetupMeasurementStatus& status, const std::string& error)
{
    if (error.compare(0, 9, "Exception") != 0)
        return;
    status.mErrorKind = 3;
    const size_t colon = error.find(':');
    if (colon != std::string::npos)
        status.setText(calibrator.translate(error.substr(colon + 1)));
}

void setStatus(qorSetupMeasurementStatus& status, int32_t state, int32_t number, const std::string& text)
{
    status.mState = state;
    if (state == qorSetupMeasurementStatus::kError)
        status.mErrorKind = number;
    else
        status.mMessageID = number;
    status.setText(text);
}

} // namespace

qorSetupMeasurementStatus QORCalibratorPrivate::setupMeasurementProcess(qorSetupProgressCallback callback,
                                                                        void* context)
{
    qaLog("Setting up Measurement Process\n");
    setInMeasurementProcess(true);
    mtMeasure::sMEAS.setCancel(false);
    if (!callback) {
        callback = terminateViewerCalibrationThread;
        context = this;
    }
    qorSetupMeasurementStatus& status = mSetupStatus;
    if (mSetupGoPending.exchange(false)) {
        // The go for the measurement task the place-sensor step made. Its run may already
        // have ended (a sensor that fails at once) and put the steps back to the start: the
        // caller still goes on to watch that run and learns how it ended, instead of
        // setting up again and waiting on a sensor prompt nobody expects.
        qaLog("Setup Go step\n");
        if (mSetupStep == 7)
            ++mSetupStep;
        status.mState = qorSetupMeasurementStatus::kSuccess;
        status.setText("");
        return status;
    }
    if (mSetupStep == 0 || mSetupStep > 7) {
        mSetupStep = 1;
        mErrorText.clear();
        mLastErrorCode = 0;
        sharedLiveMeasurement().setError("");
    }
    if (qorPatchWindowLink* window = qorPatchWindow())
        window->processMessages(10);

    const int32_t type = mProcessParameters.processType();
    switch (mSetupStep) {
    case 1:
        qaLog("Monitor Connect\n");
        ++mSetupStep;
        // A validation measures the display against its profile. Without one (the default
        // profile only stands in) it would measure against nothing the display was calibrated
        // to and write its results into the program's own default profile: it is refused
        // before the sensor is asked for.
        if (type == qorProcessParameters::kValidate) {
            qorDisplay* display = getCurrentDisplay();
            if (display && display->profileToValidate(mCustomValidationProfilePath).empty()) {
                const std::string text = translate(kNoProfileToValidateText);
                recordError(21, text);
                setStatus(status, qorSetupMeasurementStatus::kError, 0, text);
                setInMeasurementProcess(false);
                qaLog("No profile to validate\n");
                return status;
            }
        }
        if (!mConnectionCheckAsync && type != qorProcessParameters::kValidate &&
            type != qorProcessParameters::kCertify && mSetupMonitorConnectionCheck) {
            qorPatchWindowHooks& hooks = patchWindowHooks();
            if (hooks.setIgnoreActions)
                hooks.setIgnoreActions(true);
            mSetupConnecting = true;
            const bool connected = onCheckCurrentMonitorConnection(true);
            if (hooks.setIgnoreActions)
                hooks.setIgnoreActions(false);
            mSetupConnecting = false;
            if (!connected) {
                setStatus(status, qorSetupMeasurementStatus::kError, 0, mErrorText);
                setInMeasurementProcess(false);
                return status;
            }
        }
        [[fallthrough]];
    case 2:
        qaLog("Sensor Connect\n");
        ++mSetupStep;
        if (!connectSensor()) {
            const std::string error = mErrorText;
            setStatus(status, qorSetupMeasurementStatus::kError, 1, translate(error));
            applyExceptionRule(*this, status, error);
            setInMeasurementProcess(false);
            qaLog("Sensor Connect failed\n");
            return status;
        }
        [[fallthrough]];
    case 3:
        qaLog("Sensor Calibration Required test\n");
        ++mSetupStep;
        if (checkSensorRequiresCalibration()) {
            qaLog("After sensor calibration test\n");
            bool whiteTile = false;
            if (instrument::sEnabled && mCurrentSensor)
                whiteTile = mCurrentSensor->whiteCalibrationRequired();
            else if (mSensorRef)
                whiteTile = mSensorRef->mWhiteCalibrationRequired();
            setStatus(status, qorSetupMeasurementStatus::kMessage, 0,
                      uitr(whiteTile ? kWhiteTileText : kBlackSurfaceText));
        } else {
            qaLog("No sensor calibration required\n");
            setStatus(status, qorSetupMeasurementStatus::kMessage, 2, uitr(kNoSensorCalibrationText));
        }
        return status;
    case 4:
        qaLog("Sensor calibration step\n");
        ++mSetupStep;
        if (checkSensorRequiresCalibration()) {
            qaLog("Sensor calibration step needed\n");
            if (!calibrateSensor(false, true)) {
                qaLog("Sensor calibration failed\n");
                const std::string error = mErrorText;
                setStatus(status, qorSetupMeasurementStatus::kError, 2, translate(error));
                applyExceptionRule(*this, status, error);
                setInMeasurementProcess(false);
                return status;
            }
        }
        [[fallthrough]];
    case 5:
        qaLog("Place Sensor step\n");
        qaLog("Creating measurement task\n");
        createMeasurementTask(callback, context);
        if (mCancelRequested || mAbortRequested) {
            status.mState = qorSetupMeasurementStatus::kError;
            setInMeasurementProcess(false);
            return status;
        }
        // The run may already have ended while the task was being made (the patch's Continue
        // pressed at once and a sensor that fails at once), or may end before the next call,
        // either of which puts the steps back to the start: the next call is still the go.
        mSetupStep = 7;
        mSetupGoPending = true;
        setStatus(status, qorSetupMeasurementStatus::kMessage, 1, uitr(kPlaceSensorText));
        return status;
    case 7:
        qaLog("Setup Go step\n");
        mSetupGoPending = false;
        ++mSetupStep;
        status.mState = qorSetupMeasurementStatus::kSuccess;
        status.setText("");
        return status;
    default: break;
    }
    return status;
}

bool QORCalibratorPrivate::runSetupMeasurementProcessLoop()
{
    gDDCAbortNow = false;
    mtMeasure::sMEAS.setCancel(false);
    for (;;) {
        const qorSetupMeasurementStatus status = setupMeasurementProcess(terminateViewerCalibrationThread, this);
        switch (status.mState) {
        case qorSetupMeasurementStatus::kMessage:
            if (!mQATool && !mIgnoreSensorMessagesAndStart) {
                ApplicationServices::appendLog("QA.log", "message:%s\n", status.text().c_str());
                uiMessageBox(nullptr, 0, uitr("OK"), false, status.text(), "Cancel", {}, nullptr, {}, {}, nullptr, {},
                             false);
            }
            break;
        case qorSetupMeasurementStatus::kError:
            ApplicationServices::appendLog("QA.log", "error:%s\n", status.text().c_str());
            uiMessageBox(nullptr, 2, uitr("OK"), false, status.text(), "Cancel", {}, nullptr, {}, {}, nullptr, {},
                         false);
            return false;
        case qorSetupMeasurementStatus::kSuccess:
            qaLog("success\n");
            qaLog("returning\n");
            return true;
        default:
            // Undecided only at a step that does not exist: start over rather than spin.
            if (mSetupStep == 6)
                mSetupStep = 0;
            break;
        }
    }
}

bool QORCalibratorPrivate::nextMeasurementStep() { return true; }
bool QORCalibratorPrivate::previousMeasurementStep() { return true; }

bool QORCalibratorPrivate::onNewCalibration()
{
    mProcessParameters.setProcessType(qorProcessParameters::kCalibrate);
    return runSetupMeasurementProcessLoop();
}

bool QORCalibratorPrivate::onValidateCalibration(bool)
{
    mProcessParameters.setProcessType(qorProcessParameters::kValidate);
    return runSetupMeasurementProcessLoop();
}

bool QORCalibratorPrivate::onMeasurePrimaries()
{
    mProcessParameters.setProcessType(qorProcessParameters::kMeasurePrimaries);
    return runSetupMeasurementProcessLoop();
}

bool QORCalibratorPrivate::isDisplayConnectionValid(bool async)
{
    if (!async) {
        mConnectionCheckAsync = false;
        return onCheckCurrentMonitorConnection(false);
    }
    mConnectionCheckAsync = true;
    std::lock_guard<std::mutex> lock(gConnectMonitorMutex);
    if (mConnectionCheckRunning)
        return false;
    if (gConnectMonitorThread.joinable())
        gConnectMonitorThread.join(); // an earlier check that has ended
    mConnectionCheckRunning = true;
    mSetupStatus.setText(uitr("connecting"));
    gConnectMonitorThread = std::thread([this] {
        mSetupConnecting = true;
        const bool connected = onCheckCurrentMonitorConnection(true);
        mSetupStatus.setText(uitr(connected ? "connected" : "error"));
        if (!connected)
            setInMeasurementProcess(false);
        mSetupConnecting = false;
        mConnectionCheckRunning = false;
    });
    return true;
}

void QORCalibratorPrivate::waitForConnectionCheck()
{
    std::lock_guard<std::mutex> lock(gConnectMonitorMutex);
    if (gConnectMonitorThread.joinable())
        gConnectMonitorThread.join();
}
