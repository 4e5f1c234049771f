// The steps a measuring run takes on one display: the start, each patch and the finish of
// a calibration, a validation and the native, primaries and gamut measurements, with what
// each finish builds, saves, assigns and reports.
#include "QOR_CalSDK/src/qor_display.h"

#include "Profiling/DisplayServices.h"
#include "Profiling/commonCMS.h"
#include "Profiling/deltaE.h"
#include "Profiling/lcms.h"
#include "Profiling/monProfile.h"
#include "QOR_CalSDK/DeviceLayer.h"
#include "QOR_CalSDK/MonitorCalibration.h"
#include "QOR_CalSDK/src/kxCalibrator.h"
#include "QOR_CalSDK/src/qor_calSDK.h"
#include "QOR_Display/CalibTargetData.h"
#include "QOR_Instruments/mtMeasure.h"
#include "QOR_Monitors/UUPluginMonitor.h"
#include "foundation/ApplicationServices.h"
#include "foundation/MiscServices.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

constexpr int64_t kSpaceRGB = 0x52474220; // "RGB "
// Full drive of a 16-bit patch channel. Since 65535 = 255 * 257, dividing a channel by 257 puts it
// on the 0-255 scale, as doCollectProofStats does.
constexpr uint16_t kFull = 65535;
constexpr uint32_t kCalibrationTag = 0x70514F52; // "pQOR"

// Outcomes 2 and 3 stop a finish early. Any other value, 0 and 1 included, counts as a completed
// pass.
bool isErrorOrCancel(int16_t outcome) { return outcome == 2 || outcome == 3; }

// Without a calibrator there is no translator to ask, so the text comes back unchanged and the
// caller still has a message to show.
std::string translated(const char* text) { return qorSDKPrivate ? qorSDKPrivate->translate(text) : std::string(text); }

// Holds the calibrator's measurement-task mutex for one device-layer call (nothing
// without a calibrator).
class measurementTaskLock {
public:
    measurementTaskLock()
    {
        // The constructor and the destructor each test the pointer on their own, so lock and
        // unlock pair up only if qorSDKPrivate stays the same for the whole life of the object.
        if (qorSDKPrivate)
            qorSDKPrivate->mutexMeasurementTaskLock();
    }
    ~measurementTaskLock()
    {
        if (qorSDKPrivate)
            qorSDKPrivate->mutexMeasurementTaskUnlock();
    }
    // A copy would run the destructor a second time and unlock a mutex that was locked once.
    measurementTaskLock(const measurementTaskLock&) = delete;
    measurementTaskLock& operator=(const measurementTaskLock&) = delete;
};

// The calibrator's process parameters decide when there is a calibrator. Otherwise the type is
// read from the shared live measurement, under its lock.
int32_t runProcessType()
{
    if (qorSDKPrivate)
        return qorSDKPrivate->mProcessParameters.processType();
    liveMeasurement& live = sharedLiveMeasurement();
    qorMutexLocker hold(live.mLock);
    return live.mProcessType;
}

// "  (level),X,Y,Z\n": one entry of the measurement lists appended to the BenQ log.
std::string measurementLine(const qorVector4& v)
{
    // The record keeps the level in x and the measured X, Y, Z in y, z and w. A record (255, 95.1,
    // 100, 108.9) gives "  (255),95.100000,100.000000,108.900000".
    char line[160];
    std::snprintf(line, sizeof line, "  (%d),%f,%f,%f\n", static_cast<int>(v.x), static_cast<double>(v.y),
                  static_cast<double>(v.z), static_cast<double>(v.w));
    return line;
}

// The four records of a primaries or gamut pass, each appended under its title.
void appendFourMeasurements(const char* kind, const qorVector4* records[4])
{
    // The order is fixed: records[0] to records[3] must be red, green, blue and white, or the
    // values are logged under the wrong title.
    static const char* const names[4] = {"Red", "Green", "Blue", "White"};
    for (int i = 0; i < 4; ++i) {
        // The title doubles as the format string: its %s takes the measurement line, so kind must
        // not contain a percent sign.
        const std::string title = std::string(kind) + " Measurements: " + names[i] + " XYZ\n%s\n\n";
        ApplicationServices::appendLog("BENQ.log", title.c_str(), measurementLine(*records[i]).c_str());
    }
}

// Writes the device layer's targets into the "pQOR" tag of the run's profile (or of the
// display's current one when the run has none). 0, or the conversion's or the write's code.
int16_t rewriteCalibrationTag(Display_Calibrator& cal, uint32_t displayID)
{
    // Stays null until one of the two opens succeeds. The result of opening by path is not looked
    // at, because a null reference is what leads on to the display's current profile.
    CMProfileRef profile = nullptr;
    if (!cal.fCustomProfilePath.empty())
        commonOpenProfilePath(cal.fCustomProfilePath.c_str(), &profile);
    if (!profile)
        commonCMGetProfileByAVID(displayID, &profile);
    if (!profile)
        return -1;
    // This changes the calibrator's own target, not a copy, and has to come before the conversion
    // so that the text is made with the cleared date.
    cal.fTarget.dateTime = 0;
    char* text = nullptr;
    long length = 0;
    int16_t err = CalibTargetData_ConvertToTagData(&cal.fTarget, &text, &length);
    // A conversion that succeeds but yields no text writes nothing, and the function then returns
    // 0.
    if (err == 0 && text) {
        gDisplayLogs.printf("$$$ rewrite pQOR, doing it...\n");
        // The tag's payload: the "text" type signature, four reserved bytes, the text.
        std::vector<uint8_t> element(8 + size_t(length), 0);
        // The first 8 bytes are the header, of which the last four stay zero from the vector's
        // construction. A text of 100 bytes therefore makes an element of 108.
        std::memcpy(element.data(), "text", 4);
        std::memcpy(element.data() + 8, text, size_t(length));
        err = int16_t(commonProfWriteTagPtr(profile, kCalibrationTag, element.data(), uint32_t(element.size())));
    }
    // The converter hands over the text buffer, so it is released here whether or not the write
    // worked.
    if (text)
        DisposePtr(text);
    // Reached on every path that opened a profile. The error code was stored beforehand, so
    // closing does not disturb it.
    commonCMCloseProfile(profile);
    return err;
}

// Keeps the trailing slash: "/a/b/c.icc" gives "/a/b/". A bare file name gives an empty string.
std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The counterpart of folderOf: "/a/b/c.icc" gives "c.icc", and a path without a slash is returned
// whole.
std::string fileNameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// ---- starts ----

bool qorDisplay::startCalibration(const std::string& profilePath, bool continueFromProfile)
{
    // Clears what earlier passes left behind, then optionally loads an existing profile so that
    // the run resumes after its grey patches. It returns true even without a calibrator; that case
    // is reported by the first doCalibrationStep, which returns kStepError.
    gDisplayLogs.printf("START CALIBRATION\n");
    mGreysClosed = false;
    if (!mCalibrator)
        return true;
    Display_Calibrator& cal = *mCalibrator;
    // The validation, native, primaries and gamut starts all set this flag, so a calibration that
    // follows one of them has to clear it.
    cal.fProofMode = false;
    // A native pass measured its own list in place of the calibration patches.
    if (!mBackupPatches.empty()) {
        // Clearing the backup after the restore matters: startMeasureNative saves the patches only
        // when the backup is empty, so the next native pass can take a new copy.
        cal.RestoreCalibrationPatches(mBackupPatches);
        mBackupPatches.clear();
    }
    {
        liveMeasurement& live = sharedLiveMeasurement();
        qorMutexLocker hold(live.mLock);
        // The greys are collected per run. Left in place, levels from an earlier run could end up
        // in the list that finishCalibration builds from this map.
        live.mGreys.clear();
        if (qorSDKPrivate && qorSDKPrivate->mProcessParameters.deGammaRightAfterCalibration())
            live.mDeGammaGreys.clear();
    }
    cal.SetMeasuringNative(false);
    cal.fCustomProfilePath = profilePath;
    cal.ResetColorSequence();
    Callback_enableCorrectionMap(false);
    // Only the last three entries are reset here. The first three are filled by
    // DoGetCurveEndpoints in finishCalibration.
    cal.fWPAdjust[3] = cal.fWPAdjust[4] = cal.fWPAdjust[5] = 0;

    if (cal.fEngine && qorSDKPrivate)
        cal.fEngine->fInjectCallback = qorSDKPrivate->mInjectInICCProfileCallback;
    // The monitor's tables are read through the plugin, so this needs an engine with a plugin
    // loaded, and it is skipped when fUseDDC is set.
    if (cal.fEngine && cal.fEngine->fPlugin && !cal.fUseDDC) {
        gDisplayLogs.printf("Reading current Monitor LUTs to store away in profile (we are not using it)...\n");
        cal.fEngine->fPlugin->mGetLUTs(&cal.fEngine->fMonitorLUT);
    }

    if (continueFromProfile) {
        mGreysClosed = true;
        CMProfileRef profile = nullptr;
        // The custom profile has priority. The display's current profile is used only if no custom
        // path is set or the file does not open.
        if (qorSDKPrivate && !qorSDKPrivate->mCustomProfilePath.empty())
            profile = gCMS.lcms_OpenProfileFromFile(qorSDKPrivate->mCustomProfilePath.c_str());
        if (!profile)
            commonCMGetProfileByAVID(displayID(), &profile);
        if (profile) {
            // The calibrator holds one open profile at a time: the old reference is closed before
            // the new one replaces it, otherwise its handle would be lost. The new one stays open
            // after this function.
            if (cal.fProfileRef)
                commonCMCloseProfile(cal.fProfileRef);
            cal.fProfileRef = profile;
            // Both parts are loaded into locals first and copied only when both loads succeed, so
            // a profile with just one of them leaves fMonCal and fTarget as they were.
            MonCal monCal{};
            CalibTargetData target{};
            // Any part missing leaves the run a normal calibration.
            if (cal.fEngine && Display_Calibrator::LoadMonCal(profile, &monCal) == 0 &&
                localLoadCalibData(profile, &target) == 0) {
                cal.fMonCal = monCal;
                cal.fTarget = target;
                // The engine receives pointers to the calibrator's members, not to the locals,
                // which go out of scope at the end of this block.
                cal.fEngine->mSetPrefs(&cal.fDevice, &cal.fMonCal, &cal.fTarget, nullptr);
                cal.fEngine->mSetCalibration(nullptr, 0);
                // The sequence starts at this index instead of at its beginning, so the patches
                // before it are not measured again. It has to follow the ResetColorSequence call
                // above.
                cal.fCurColor = int16_t(ApplicationServices::grayScalePatchesCount[3]);
                cal.fResumeCalibration = true;
            }
        }
    }
    setViewboothToUncalibrated();
    return true;
}

// Needs a calibrator with an engine. A profile path that names no regular file does not stop the
// validation: it is logged and the run goes on with an empty custom path, in which case
// finishValidation dates the results from the display's profile.
bool qorDisplay::startValidation(const std::string& profilePath)
{
    if (!mCalibrator || !mCalibrator->fEngine)
        return false;
    Display_Calibrator& cal = *mCalibrator;
    cal.SetMeasuringNative(false);
    cal.fCustomProfilePath.clear();
    if (!profilePath.empty()) {
        // With an error_code the file test returns false on a failure instead of throwing.
        std::error_code ec;
        if (std::filesystem::is_regular_file(profilePath, ec)) {
            cal.fCustomProfilePath = profilePath;
            gDisplayLogs.printf("## Validating against %s\n", profilePath.c_str());
        } else {
            gDisplayLogs.printf("## cannot Validate against %s. The profile does not exist\n", profilePath.c_str());
        }
    }
    // The start color and the count are passed by address for the engine to fill in; the log entry
    // at the end of this function prints both.
    cal.fEngine->mSetPatches(4, &cal.fStartColor, &cal.fColorCount);
    const XYZCol& white = cal.fEngine->fWhiteForConv;
    gDisplayLogs.printf("### startValidation fWhiteXYZ=%f,%f,%f\n", double(white.X), double(white.Y), double(white.Z));
    cal.ResetColorSequence();
    cal.fProofMode = true;
    ApplicationServices::appendLog(
        "Tintmere.log",
        "Starting Validation: start color=%d number of colors=%d\nStarting Validation target white:%f,%f\n\n",
        int(cal.fStartColor), int(cal.fColorCount), double(cal.fTarget.whiteTargetx), double(cal.fTarget.whiteTargety));
    return true;
}

std::string qorDisplay::profileToValidate(const std::string& profilePath)
{
    std::error_code ec;
    if (!profilePath.empty() && std::filesystem::is_regular_file(profilePath, ec))
        return profilePath;
    const int32_t screen = DisplayServices::getDisplayIndexFromID(displayID());
    if (screen < 0)
        return {};
    bool standIn = false;
    const std::string current = gCMS.lcms_GetSystemProfilePath(screen, &standIn);
    return standIn ? std::string() : current;
}

// Order matters here: the calibration patches are saved first, then the native list replaces them,
// then the sequence is reset to run over the new list. startCalibration puts the saved patches
// back.
bool qorDisplay::startMeasureNative()
{
    if (!mCalibrator || !mCalibrator->fEngine)
        return false;
    gDisplayLogs.printf("START NATIVE\n");
    // A pass after another keeps the calibration patches the first one saved: its own
    // list would otherwise replace them.
    if (mBackupPatches.empty())
        mCalibrator->BackupCalibrationPatches(&mBackupPatches);
    {
        liveMeasurement& live = sharedLiveMeasurement();
        qorMutexLocker hold(live.mLock);
        // finishCalibration can take its greys from this map, so levels from an earlier native
        // pass must not remain in it.
        live.mNativeGreys.clear();
    }
    mCalibrator->SetMeasuringNative(true);
    // Without a calibrator there is nothing to create the sequence, and an empty list is passed
    // on.
    mCalibrator->InitializeNativePatches(qorSDKPrivate ? qorSDKPrivate->createNativeMeasurementColorSequence()
                                                       : std::vector<RGBCol>{});
    // Takes a copy of the engine's white at this moment as the white target of the pass.
    mCalibrator->fWhiteTargetXYZ = mCalibrator->fEngine->fWhiteForConv;
    mCalibrator->ResetColorSequence();
    mCalibrator->fProofMode = true;
    return true;
}

// Same course as the native pass, with its own flag and patch list. The flag set here is taken
// back by finishMeasurePrimaries once its callback has returned.
bool qorDisplay::startMeasurePrimaries()
{
    if (!mCalibrator || !mCalibrator->fEngine)
        return false;
    mCalibrator->SetMeasuringPrimaries(true);
    mCalibrator->InitializePrimariesPatches(qorSDKPrivate ? qorSDKPrivate->createPrimariesMeasurementColorSequence()
                                                          : std::vector<RGBCol>{});
    mCalibrator->fWhiteTargetXYZ = mCalibrator->fEngine->fWhiteForConv;
    mCalibrator->ResetColorSequence();
    mCalibrator->fProofMode = true;
    return true;
}

// Same course as the primaries pass; finishMeasureGamut takes the flag back.
bool qorDisplay::startMeasureGamut()
{
    if (!mCalibrator || !mCalibrator->fEngine)
        return false;
    mCalibrator->SetMeasuringGamut(true);
    mCalibrator->InitializeGamutPatches(qorSDKPrivate ? qorSDKPrivate->createGamutMeasurementColorSequence()
                                                      : std::vector<RGBCol>{});
    mCalibrator->fWhiteTargetXYZ = mCalibrator->fEngine->fWhiteForConv;
    mCalibrator->ResetColorSequence();
    mCalibrator->fProofMode = true;
    return true;
}

// ---- steps ----

int16_t qorDisplay::doCalibrationStep()
{
    // Measures one patch and tells the caller whether to go on, stop or finish. The message of the
    // previous step is cleared first, so that any text found afterwards belongs to this step.
    liveMeasurement& live = sharedLiveMeasurement();
    live.setError("");
    if (!mCalibrator) {
        live.setError(translated("Error starting measurement. Check sensor connection."));
        return kStepError;
    }
    Display_Calibrator& cal = *mCalibrator;
    const int32_t type = runProcessType();
    // Every process type other than the two calibrating ones is measured as a validation.
    const bool validating =
        type != qorProcessParameters::kCalibrate && type != qorProcessParameters::kUpdateCalibration;
    int16_t err = 0;
    {
        // The lock covers just this call. It is released before the reading is checked, and the
        // check takes it again for itself.
        measurementTaskLock hold;
        err = cal.DoStartMeasurement(validating);
    }
    if (err != 0) {
        live.setError(translated("Error starting measurement. Check sensor connection."));
        gDisplayLogs.printf("doCalibrationStep error:%s\n", live.error().c_str());
        return kStepError;
    }
    SPECTRUM spectrum{};
    XYZCol xyz{0, 0, 0};
    LABCol lab{0, 0, 0};
    bool done = false, finished = false;
    // Captures the result variables by reference, so a second check overwrites what the first one
    // left in them.
    auto check = [&] {
        measurementTaskLock hold;
        return cal.DoCheckMeasurement(&spectrum, &xyz, &lab, &done, &finished);
    };
    err = check();
    // One failed check is forgiven. Only the instrument's reading is started again, not the whole
    // patch through DoStartMeasurement, and then it is checked once more. If the restart or the
    // second check fails, the step ends in an error.
    if (err != 0) {
        std::fprintf(stderr, "measurement error, lets try to start measurement again\n");
        int16_t restarted = 0;
        {
            measurementTaskLock hold;
            restarted = MT_StartMeasurement(false);
        }
        if (restarted == 0)
            err = check();
        if (restarted != 0 || err != 0) {
            gDisplayLogs.printf("Error while measuring. Check sensor connection.\n");
            live.setError(translated("Error while measuring. Check sensor connection."));
            return kStepError;
        }
    }
    // A reading still under way has no values to show yet.
    if (done) {
        // The callback takes its Lab values in an XYZCol, so L, a and b travel in the X, Y and Z
        // fields.
        const XYZCol labValues{lab.L, lab.a, lab.b};
        Callback_updateValues(&xyz, &labValues, nullptr, nullptr);
    }
    // Tested after the values are shown, so a last patch that is both done and finished still
    // reaches the display of readings.
    if (finished) {
        gDisplayLogs.printf("doCalibrationStep finished\n");
        return kStepFinished;
    }
    return kStepMeasured;
}

namespace {

using StartCall = int16_t (Display_Calibrator::*)();
using CheckCall = int16_t (Display_Calibrator::*)(SPECTRUM*, XYZCol*, LABCol*, bool*, bool*);

// One patch of a native, primaries or gamut pass: start, check once, no retry.
int16_t measureListStep(Display_Calibrator* cal, StartCall start, CheckCall checkCall, const char* name)
{
    // The three list passes differ only in which calibrator methods they call, so these come in as
    // member pointers, and name serves the log alone.
    liveMeasurement& live = sharedLiveMeasurement();
    live.setError("");
    // Starting from -1 lets a null calibrator take the same error path as a failed start.
    int16_t err = -1;
    if (cal) {
        measurementTaskLock hold;
        err = (cal->*start)();
    }
    if (err != 0) {
        live.setError(translated("Error starting measurement. Check sensor connection."));
        gDisplayLogs.printf("%s error:%s\n", name, live.error().c_str());
        return qorDisplay::kStepError;
    }
    SPECTRUM spectrum{};
    XYZCol xyz{0, 0, 0};
    LABCol lab{0, 0, 0};
    bool done = false, finished = false;
    {
        measurementTaskLock hold;
        err = (cal->*checkCall)(&spectrum, &xyz, &lab, &done, &finished);
    }
    if (err != 0) {
        live.setError(translated("Error while measuring. Check sensor connection."));
        gDisplayLogs.printf("%s error:%s\n", name, live.error().c_str());
        return qorDisplay::kStepError;
    }
    if (done) {
        const XYZCol labValues{lab.L, lab.a, lab.b};
        Callback_updateValues(&xyz, &labValues, nullptr, nullptr);
    }
    if (finished) {
        gDisplayLogs.printf("%s finished\n", name);
        return qorDisplay::kStepFinished;
    }
    return qorDisplay::kStepMeasured;
}

} // namespace

// A null mCalibrator may be passed on here, as in the two steps below: measureListStep turns it
// into a start error.
int16_t qorDisplay::doMeasureNativeStep()
{
    return measureListStep(mCalibrator, &Display_Calibrator::DoStartMeasurementNative,
                           &Display_Calibrator::DoCheckMeasurementNative, "doMeasureNativeStep");
}

int16_t qorDisplay::doMeasurePrimariesStep()
{
    return measureListStep(mCalibrator, &Display_Calibrator::DoStartMeasurementPrimaries,
                           &Display_Calibrator::DoCheckMeasurementPrimaries, "doMeasurePrimariesStep");
}

int16_t qorDisplay::doMeasureGamutStep()
{
    return measureListStep(mCalibrator, &Display_Calibrator::DoStartMeasurementGamut,
                           &Display_Calibrator::DoCheckMeasurementGamut, "doMeasureGamutStep");
}

// ---- finishes ----

int16_t qorDisplay::finishCalibration(int16_t outcome)
{
    // Static, so the channel is created on the first call and shared by all later ones.
    static logz tempLogs("TEMP");
    std::string collected = "\nFinishing Calibration:\n";
    // Formats one line and adds it to the collected text. A line longer than 1399 characters is
    // cut by snprintf. Nothing reaches the logs until flush is called, so each way out below has
    // to call it.
    auto collect = [&collected](const char* format, auto... values) {
        char line[1400];
        std::snprintf(line, sizeof line, format, values...);
        collected += line;
    };
    // The collected text holds paths: it is written as text, never as a format.
    auto flush = [&] {
        ApplicationServices::appendLog("BenQ.log", "%s", collected.c_str());
        tempLogs.printf("%s", collected.c_str());
    };
    // Outcome 1 is logged as error 0, because it is not a failure here.
    collect("error=%d\n", outcome == 1 ? 0 : int(outcome));
    locateCurrentProfile();

    if (isErrorOrCancel(outcome) || !mCalibrator) {
        if (qorSDKPrivate && qorSDKPrivate->mReloadSystemProfileOnError)
            loadCurrentSystemProfile();
        collect("There was an error, lets finish Calibration now\n");
        flush();
        // Error and cancel keep their own code. A good outcome that got here only because there is
        // no calibrator is turned into kStepError.
        return isErrorOrCancel(outcome) ? outcome : int16_t(kStepError);
    }
    Display_Calibrator& cal = *mCalibrator;
    QORCalibratorPrivate* calibrator = qorSDKPrivate;
    const std::string profilePath = calibrator ? calibrator->mCustomProfilePath : cal.fCustomProfilePath;

    // Runs before the profile is built, and hands over the engine's tables themselves, not copies.
    if (calibrator && calibrator->mCalibrationCompletedCallback && cal.fEngine)
        calibrator->mCalibrationCompletedCallback(cal.fEngine->fVideoLUT, &cal.fEngine->fMonitorLUT);

    if (calibrator && calibrator->mProcessParameters.deGammaRightAfterCalibration()) {
        liveMeasurement& live = sharedLiveMeasurement();
        {
            qorMutexLocker hold(live.mLock);
            // The greys come from the native pass if the run calibrates after measuring native,
            // otherwise from the calibration patches.
            const bool fromNatives = calibrator->doesCalibrateAfterMeasureNative();
            collect(fromNatives ? "Using Greys from Natives measurements pass\n"
                                : "Using Greys from Calibration measurements pass\n");
            const std::map<int, qorVector4>& greys = fromNatives ? live.mNativeGreys : live.mGreys;
            live.mDeGammaGreys.clear();
            // The map is keyed by level, so the list comes out sorted whatever order the patches
            // were measured in: 128, 0, 255 becomes 0, 128, 255.
            for (const auto& entry : greys) // ascending level order
                live.mDeGammaGreys.push_back(entry.second);
        }
        // Delivers the list just built to the native callback. The block above ends first because
        // this call takes the same live measurement lock.
        finishMeasureNative(0);
    }

    if (calibrator)
        calibrator->setCustomValidationProfileName(fileNameOf(profilePath), false);
    if (calibrator && calibrator->mEndLUTValuesCallback) {
        bool changed = false;
        // The end points are passed by address, so the callback can change the target in place. It
        // has to run before DoBuildProfile for the profile to be built with those values.
        calibrator->mEndLUTValuesCallback(&cal.fTarget.lutEndPointR, &cal.fTarget.lutEndPointG,
                                          &cal.fTarget.lutEndPointB, &changed);
    }

    const std::string folder = folderOf(profilePath);
    collect("Building profile into color folder:%s\n", folder.c_str());
    const int16_t built = cal.DoBuildProfile(false, false, folder, false);
    collect("error=%d\n", int(built));
    if (built != 0) {
        // Nothing to assign or report: the run must not end as if the profile existed.
        // Readings that cannot make a profile are nearly always those of a sensor that was
        // not on the display: a measurement error (10) in the user's words.
        collect("The profile could not be built\n");
        // The error is recorded on the calibrator, while the step itself returns just kStepError.
        if (calibrator)
            calibrator->recordError(10, "The profile could not be built from\nthe measurements. "
                                        "Place the sensor\non the display and calibrate again.");
        flush();
        return kStepError;
    }

    // The index is limited to 0-7 before it is used as a subscript; a display outside that range
    // gets no stored path.
    if (mIndex >= 0 && mIndex < 8)
        gCMS.mDisplayProfilePath[mIndex] = profilePath;
    checkSetSystemProfile("Calibration");

    cal.DoGetCurveEndpoints(&cal.fWPAdjust[0], &cal.fWPAdjust[1], &cal.fWPAdjust[2]);
    collect("Getting some profile results\n");
    XYZCol white{0, 0, 0};
    xyColor whitexy{0, 0};
    float matrix[9] = {};
    bool found = false, hasB2A0 = false;
    // Writes the primaries and the target data straight into mCalibrationResults. A failure is
    // logged, and the finish goes on with whatever was filled in.
    const int16_t stats = cal.DoCollectProfStats(&white, &whitexy, &mCalibrationResults.mRedXYZ,
                                                 &mCalibrationResults.mGreenXYZ, &mCalibrationResults.mBlueXYZ, matrix,
                                                 &mCalibrationResults.mTargetData, &found, &hasB2A0);
    collect("error=%d\n", int(stats));

    float whitex = 0, whitey = 0;
    {
        // The two coordinates are copied under the lock, so they belong together and the lock is
        // not held during the saving below.
        liveMeasurement& live = sharedLiveMeasurement();
        qorMutexLocker hold(live.mLock);
        whitex = live.mWhitex;
        whitey = live.mWhitey;
    }
    mCalibrationResults.mDate.clear();
    mCalibrationResults.mMonitor = mUIName;
    // Has to come after DoCollectProfStats, which receives mTargetData as an output. The same
    // values go into fTarget because that is what rewriteCalibrationTag writes into the profile.
    mCalibrationResults.mTargetData.lastMeasuredWhiteX = cal.fTarget.lastMeasuredWhiteX = whitex;
    mCalibrationResults.mTargetData.lastMeasuredWhiteY = cal.fTarget.lastMeasuredWhiteY = whitey;

    collect("Saving calibration results\n");
    const long saved = mSaveCalibrationResults(&mCalibrationResults, nullptr, nullptr);
    collect("error=%d\n", int(saved));
    int16_t result = 0;
    if (saved != 0) {
        // Like the validation file: a results file that cannot be written is the run's error.
        if (calibrator)
            calibrator->recordError(23, "");
        // There is no early return: the tag update and the log below still take place, and the
        // error is returned at the end.
        result = kStepError;
    }

    if (gCMS.mUpdateProfileWithValidation) {
        gDisplayLogs.printf("$$$ rewrite pQOR lastMeasured = %f,%f\n", double(whitex), double(whitey));
        // The code returned by the tag update does not affect the result here, unlike in
        // finishValidation.
        rewriteCalibrationTag(cal, displayID());
    }
    flush();
    return result;
}

// Passes the original gamma to the callback and returns 0 in every case. The callback's first
// argument is the inverse of the de-gamma setting: true when de-gamma does not follow the
// calibration directly.
int16_t qorDisplay::finishCalibrationExtended()
{
    gDisplayLogs.printf("finishCalibrationExtended\n");
    QORCalibratorPrivate* calibrator = qorSDKPrivate;
    if (calibrator && calibrator->mApplyGammaCallback) {
        const double original = calibrator->mCalibrationParameters.originalGamma();
        // The sRGB curve (-2 and below) is applied as its nearest power law.
        const double gamma = original == 0 ? 0 : (original <= -2 ? 2.222 : original);
        calibrator->mApplyGammaCallback(!calibrator->mProcessParameters.deGammaRightAfterCalibration(),
                                        static_cast<float>(gamma));
    }
    return 0;
}

// Called at the end of a native pass, and also by finishCalibration with outcome 0 to deliver the
// greys it has just collected.
int16_t qorDisplay::finishMeasureNative(int16_t outcome)
{
    if (isErrorOrCancel(outcome))
        return outcome;
    if (!mCalibrator)
        return kStepError;
    mCalibrator->fProofMode = false;
    QORCalibratorPrivate* calibrator = qorSDKPrivate;
    if (calibrator && calibrator->mMeasureNativeCompletedCallback) {
        liveMeasurement& live = sharedLiveMeasurement();
        // These point to the elements of the shared list, not to copies, so mDeGammaGreys must not
        // be cleared or extended until the callback has returned.
        std::vector<qorVector4*> greys;
        std::string lines;
        {
            qorMutexLocker hold(live.mLock);
            for (qorVector4& grey : live.mDeGammaGreys) {
                greys.push_back(&grey);
                lines += measurementLine(grey);
            }
        }
        ApplicationServices::appendLog("BENQ.log", "Native Measurements: Grey Ramp, measured XYZ \n%s\n\n",
                                       lines.c_str());
        calibrator->mMeasureNativeCompletedCallback(greys,
                                                    static_cast<float>(calibrator->mCalibrationParameters.gamma()));
    }
    // Cleared only after the callback, so the calibrator still counts as measuring native while
    // the callback runs.
    mCalibrator->SetMeasuringNative(false);
    return 0;
}

int16_t qorDisplay::finishMeasurePrimaries(int16_t outcome)
{
    static logz channel("qorDisplay");
    channel.printf("finishMeasurePrimaries err=%d\n", int(outcome));
    // Answers 1 for an error, a cancel and a missing calibrator alike, whereas finishMeasureNative
    // returns the outcome itself.
    if (isErrorOrCancel(outcome) || !mCalibrator)
        return 1;
    checkSetSystemProfile("Primaries");
    mCalibrator->fProofMode = false;
    QORCalibratorPrivate* calibrator = qorSDKPrivate;
    if (calibrator && calibrator->mMeasurePrimariesCompletedCallback) {
        liveMeasurement& live = sharedLiveMeasurement();
        // Local copies are taken under the lock, so the logging and the callback work on fixed
        // values without holding it.
        qorVector4 red, green, blue, white;
        {
            qorMutexLocker hold(live.mLock);
            red = live.mPrimaryRed, green = live.mPrimaryGreen, blue = live.mPrimaryBlue, white = live.mPrimaryWhite;
        }
        const qorVector4* records[4] = {&red, &green, &blue, &white};
        appendFourMeasurements("Primaries", records);
        calibrator->mMeasurePrimariesCompletedCallback(&red, &green, &blue, &white, false);
    }
    mCalibrator->SetMeasuringPrimaries(false);
    return 0;
}

// Follows finishMeasurePrimaries, except that it does not check the system profile and that its
// callback receives the custom profile path as last argument.
int16_t qorDisplay::finishMeasureGamut(int16_t outcome)
{
    if (isErrorOrCancel(outcome) || !mCalibrator)
        return 1;
    mCalibrator->fProofMode = false;
    QORCalibratorPrivate* calibrator = qorSDKPrivate;
    if (calibrator && calibrator->mMeasureGamutCompletedCallback) {
        liveMeasurement& live = sharedLiveMeasurement();
        qorVector4 red, green, blue, white;
        {
            qorMutexLocker hold(live.mLock);
            red = live.mGamutRed, green = live.mGamutGreen, blue = live.mGamutBlue, white = live.mGamutWhite;
        }
        const qorVector4* records[4] = {&red, &green, &blue, &white};
        appendFourMeasurements("Gamut", records);
        calibrator->mMeasureGamutCompletedCallback(&red, &green, &blue, &white, calibrator->mCustomProfilePath.c_str());
    }
    mCalibrator->SetMeasuringGamut(false);
    return 0;
}

int16_t qorDisplay::finishValidation(int16_t outcome)
{
    gDisplayLogs.printf("finishValidation\n");
    // Comes before the outcome is tested, so it also runs after a failed or cancelled validation.
    setProfileLuminanceToViewbooth(true);
    if (isErrorOrCancel(outcome))
        return outcome;
    if (!mCalibrator)
        return kStepError;
    Display_Calibrator& cal = *mCalibrator;
    cal.fProofMode = false;
    int16_t result = outcome;

    // About 1.6 MB: kept off the stack, zeroed.
    auto stats = std::make_unique<QOR_ValidationResults>();
    std::memset(stats.get(), 0, sizeof *stats);
    int16_t err = 0;
    // Either routine fills the same structure. The display's own one also returns a maximum, which
    // is not needed here because the structure already holds it.
    if (mUseLocalProofStats) {
        gDisplayLogs.printf("LOCAL PROSTAT\n");
        float maximum = 0;
        err = doCollectProofStats(stats.get(), &maximum);
    } else {
        gDisplayLogs.printf("NOT LOCAL PROSTAT\n");
        err = cal.DoCollectProofStats(stats.get());
    }
    if (err != 0)
        return kStepError;

    const std::string now = MiscServices::getCurrentDateTime();
    // snprintf cuts a date that is too long for the field and always ends it with a zero.
    std::snprintf(cal.fTarget.lastValidationDateTimeUTC, sizeof cal.fTarget.lastValidationDateTimeUTC, "%s",
                  now.c_str());
    // The date and both delta E values must be in fTarget before the tag is rewritten, since the
    // tag's text is made from fTarget.
    cal.fTarget.averageDeltaE = float(stats->averageDeltaE);
    cal.fTarget.maximumDeltaE = float(stats->maximumDeltaE);

    if (gCMS.mUpdateProfileWithValidation) {
        gDisplayLogs.printf("Updating profile with validation results (pQOR tag)");
        // Replaces the outcome, so a tag that could not be written becomes the result of the
        // validation. The results are still saved below.
        result = rewriteCalibrationTag(cal, displayID());
    }

    // The converted results are complete before the large block is released on the next line.
    mValidationResults.makeFromOld(*stats);
    stats.reset();
    mValidationResults.mRunDate = MiscServices::getCurrentDateTimeOldFashion();
    mValidationResults.mMonitor = mUIName;

    // The date of the profile validated: the run's own profile, else the display's (none for a
    // display that is no longer online: another display's profile must not date these results).
    const int32_t screen = DisplayServices::getDisplayIndexFromID(displayID());
    const std::string systemPath = screen >= 0 ? gCMS.lcms_GetSystemProfilePath(screen) : std::string();
    // The order sets the priority: the display's profile is opened only if the run's own one gave
    // no date. An empty path or a file that does not open is skipped.
    for (const std::string& path : {cal.fCustomProfilePath, systemPath}) {
        CMProfileRef profile = nullptr;
        if (path.empty() || commonOpenProfilePath(path.c_str(), &profile) != 0 || !profile)
            continue;
        icHeader header{};
        // The first date field is the year; zero means that the profile carries no date.
        if (commonCMGetProfileHeader(profile, &header) == 0 && header.date[0] != 0)
            mValidationResults.mProfileDate = MiscServices::makeDoubleDateTime(
                header.date[0], header.date[1], header.date[2], header.date[3], header.date[4], header.date[5]);
        commonCMCloseProfile(profile);
        if (mValidationResults.mProfileDate != 0)
            break;
    }

    // The system profile is checked only once the results are on disk. A failed save overrides any
    // earlier result with kStepError.
    if (saveValidationResults(&mValidationResults)) {
        checkSetSystemProfile("Validation");
        gDisplayLogs.printf("done with Validation\n");
    } else {
        if (qorSDKPrivate)
            qorSDKPrivate->recordError(23, "");
        result = kStepError;
    }
    return result;
}

// ---- the display's own validation statistics ----

int16_t qorDisplay::doCollectProofStats(QOR_ValidationResults* results, float* maximum)
{
    // Both outputs are cleared before any check can fail, so a caller never reads old numbers
    // after an error.
    if (maximum)
        *maximum = 0;
    if (!results)
        return -1;
    std::memset(results, 0, sizeof *results);
    if (!mCalibrator || !mCalibrator->fEngine)
        return -1;
    Display_Calibrator& cal = *mCalibrator;
    // The count is capped at kMaxProofVals, so the loops below stay within that limit.
    const long values = std::min<long>(cal.fProofValCount, kMaxProofVals);
    QOR_ProofValue* vals = cal.fProofVals;

    // The reference white: the first patch's XYZ scaled to Y = 100.
    const XYZCol W = Display_Calibrator::proofWhite(vals, values);
    // The measured white's own luminance.
    const float whiteY = values > 0 && vals[0].xyz.Y > 0 ? vals[0].xyz.Y : 100.0f;

    XYZCol profileWhite{0, 0, 0}, red{0, 0, 0}, green{0, 0, 0}, blue{0, 0, 0};
    xyColor whitexy{0, 0};
    float matrix[9] = {};
    CalibTargetData tag{};
    bool found = false, hasB2A0 = false;
    const float targetGamma = cal.fTarget.whiteGammaValue;
    // Supplies the profile's colorants, which become the targets of the red, green and blue
    // patches, and the tag with the black and white settings. Its code is also what this function
    // returns in the end.
    const int16_t answer =
        cal.DoCollectProfStats(&profileWhite, &whitexy, &red, &green, &blue, matrix, &tag, &found, &hasB2A0);
    // Chooses how the grey targets are computed. With usable profile data a gamma must be above 1
    // to count as a power law; without it any positive gamma does. So 2.2 takes the power law
    // either way, 0.9 only without the data, and 0 or a negative value goes to L2L.
    const bool gammaPath = (answer != 0 || !found) ? targetGamma > 0 : targetGamma > 1;
    if (answer != 0 || !found)
        gDisplayLogs.printf("$$$$$ DoCollectProfStats failed, err=%d, isQOR=%d\n", int(answer), found ? 1 : 0);

    XYZCol black{0, 0, 0};
    // There is no break, so if black was measured more than once the last reading is the one kept.
    for (long k = 0; k < values; ++k)
        if (vals[k].R == 0 && vals[k].G == 0 && vals[k].B == 0) {
            black = vals[k].xyz;
            results->blackXYZ = black;
            gDisplayLogs.printf("WE HAVE BLACK %f %f %f\n", double(black.X), double(black.Y), double(black.Z));
        }
    // The relative black replaces only the value used for the targets. results->blackXYZ keeps the
    // measured one.
    if (tag.blackDoRelative)
        black = Display_Calibrator::relativeBlackTarget(tag);

    // Targets and readings are converted against the same white W, otherwise their delta E would
    // include the difference between two whites.
    auto colorantLab = [&W](const XYZCol& colorant) { return Display_Calibrator::primaryLab(colorant, W); };
    // The display's own targets replace the profile's colorants only if there are exactly four.
    // The first three are used here, in the order red, green, blue.
    const bool ownTargets = mValidationTargets.size() == 4;
    auto ownTarget = [this](size_t i) {
        const qorVector3& t = mValidationTargets[i];
        return LABCol{t.x, t.y, t.z};
    };
    for (long k = 0; k < values; ++k) {
        QOR_ProofValue& v = vals[k];
        // Expects the green and blue patches directly after the red one, because the three are
        // scaled together. The bound on k + 2 keeps that read inside the list.
        if (v.R == kFull && v.G == 0 && v.B == 0 && k + 2 < values) {
            XYZCol p[3] = {vals[k].xyz, vals[k + 1].xyz, vals[k + 2].xyz};
            Display_Calibrator::scalePrimariesToWhite(p, W);
            // Adapts the three readings using the profile's white, but only if the display has no
            // targets of its own and the tag's code is not 1. The division by 100 and the
            // multiplication afterwards put them on a 0-1 scale for this call.
            if (mValidationTargets.empty() && tag.whiteColTempCode != 1) {
                for (XYZCol& c : p)
                    c = XYZCol{c.X / 100.0f, c.Y / 100.0f, c.Z / 100.0f};
                MonProfile adapt;
                // The call takes a non-const pointer, so it gets a copy and profileWhite keeps its
                // value.
                XYZCol white = profileWhite;
                adapt.mChromaticAdapt(&p[0], &p[1], &p[2], &white, nullptr);
                for (XYZCol& c : p)
                    c = XYZCol{c.X * 100.0f, c.Y * 100.0f, c.Z * 100.0f};
            }
            // Fills in the Lab values of all three patches at once. When the loop reaches green
            // and blue, their lab is already final and only the target remains to be set.
            for (int j = 0; j < 3; ++j)
                XYZ2LabNoLimit(p[j], &vals[k + j].lab, W);
            v.targetLab = colorantLab(red);
            gDisplayLogs.printf("VALIDATION RED: from CollectProf %f %f %f white = %f %f %f\n", double(red.X),
                                double(red.Y), double(red.Z), double(W.X), double(W.Y), double(W.Z));
            if (ownTargets) {
                v.targetLab = ownTarget(0);
                gDisplayLogs.printf("VALIDATION RED Lab = %f,%f,%f\n", double(v.targetLab.L), double(v.targetLab.a),
                                    double(v.targetLab.b));
            }
        } else if (v.R == 0 && v.G == kFull && v.B == 0) {
            v.targetLab = colorantLab(green);
            gDisplayLogs.printf("VALIDATION GREEN: from CollectProf %f %f %f white = %f %f %f\n", double(green.X),
                                double(green.Y), double(green.Z), double(W.X), double(W.Y), double(W.Z));
            if (ownTargets) {
                v.targetLab = ownTarget(1);
                gDisplayLogs.printf("VALIDATION GREEN Lab = %f,%f,%f\n", double(v.targetLab.L), double(v.targetLab.a),
                                    double(v.targetLab.b));
            }
        } else if (v.R == 0 && v.G == 0 && v.B == kFull) {
            v.targetLab = colorantLab(blue);
            gDisplayLogs.printf("VALIDATION BLUE: from CollectProf %f %f %f white = %f %f %f\n", double(blue.X),
                                double(blue.Y), double(blue.Z), double(W.X), double(W.Y), double(W.Z));
            if (ownTargets) {
                v.targetLab = ownTarget(2);
                gDisplayLogs.printf("VALIDATION BLUE Lab = %f,%f,%f\n", double(v.targetLab.L), double(v.targetLab.a),
                                    double(v.targetLab.b));
            }
        } else {
            // 65535 gives 255 and 32896 gives 128.
            const float r = float(v.R) / 257.0f; // 0-255
            LABCol target{0, 0, 0};
            if (gammaPath) {
                // On the scale of W: the black in the same proportion to the white.
                const float Y = 100.0f * std::pow(r / 255.0f, targetGamma);
                // The target is the color of W at luminance Y. With gamma 2.2 and r = 128, Y is
                // about 21.95. A black of 0.2 under a white of 120 is passed as 0.167, which keeps
                // the ratio between the two.
                XYZ2Lab(XYZCol{W.X * Y / 100.0f, Y, W.Z * Y / 100.0f}, &target, W, black.Y * 100.0f / whiteY);
                // A grey target is neutral by definition, so whatever a and b the conversion
                // leaves are dropped and only L is compared.
                target.a = target.b = 0;
            } else {
                // Here the input runs from 0 to 100, so r = 128 becomes about 50.2, and white and
                // black are the luminances themselves, not scaled to 100.
                L2L(r / 2.55f, &target.L, whiteY, black.Y);
            }
            v.targetLab = target;
        }
        // Comes last because it needs both sides: the target set in this pass and the lab, which
        // for the primaries was renewed at the red patch.
        v.deltaE = DeltaE2000(v.targetLab, v.lab, nullptr);
    }

    long used = values;
    // With a relative black, a list of 16 loses its last patch. The calibrator's own count is
    // lowered as well, so later users of it see 15.
    if (cal.fEngine->fRelativeBlack && used == 16)
        used = cal.fProofValCount = 15;
    results->count = used;
    double total = 0, largest = 0;
    int64_t counted = 0;
    for (long k = 0; k < used; ++k) {
        results->patches[k] = vals[k];
        const QOR_ProofValue& v = vals[k];
        // All patches are copied to the results, but only greys above black enter the average and
        // the maximum. Delta E values of 1, 2 and 3 on greys and 9 on red give an average of 2 and
        // a maximum of 3.
        if (v.R == v.G && v.G == v.B && v.R != 0) {
            total += v.deltaE;
            largest = std::max(largest, v.deltaE);
            ++counted;
        }
    }
    results->countedPatches = counted;
    // With no grey counted both figures are 0, which also avoids a division by zero.
    results->averageDeltaE = counted ? total / double(counted) : 0.0;
    results->maximumDeltaE = counted ? largest : 0.0;
    results->colorSpace = kSpaceRGB;
    cal.fTarget.averageDeltaE = float(results->averageDeltaE);
    cal.fTarget.maximumDeltaE = float(results->maximumDeltaE);
    if (maximum)
        *maximum = float(largest);
    // The statistics are complete even when this is not 0. finishValidation treats such a code as
    // a failure and does not save them.
    return answer;
}
