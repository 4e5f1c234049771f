// The calibration device layer: construction, opening a display, the set-up of a run,
// the colour getters, the white point and chromaticity correction, the process-wide
// table of calibrators and the callback bridge handed to the engine.
#include "QOR_CalSDK/DeviceLayer.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "Profiling/CollectData.h"
#include "Profiling/Curves.h"
#include "Profiling/DisplayServices.h"
#include "Profiling/deltaE.h"
#include "QOR_Display/displayParamsLookup.h"
#include "QOR_Instruments/mtMeasure.h"
#include "QOR_Monitors/UUPluginMonitor.h"
#include "foundation/ApplicationServices.h"
#include "foundation/HandyServices.h"

// Carries a Display_Calibrator from opening through the set-up of a run and answers queries about
// the current and the last measured patch. QOR_OpenWithDisplay picks a calibrator from the
// eight-slot table, StartOnOpen creates its engine and hooks the bridge callbacks into it, and
// DoCalInitialize then fills the target record and configures that engine. Set-up without an
// engine ends in -1, so opening has to come first. Engine events travel back through the
// callbacks, which pack a request record and hand it to the host procedure. Table, host procedure
// and hooks are process-wide, so the calibrators share them.
DeviceLayerHooks gDeviceLayerHooks;
// The table owns its entries: QOR_Cleanup deletes them. The entry points that take a display index
// answer -1 for an empty slot, so a calibrator must be placed here before its display is opened.
Display_Calibrator* gDisplayCalibrator[8] = {};
bool gDontGetInfo = false;
QOR_CallbackProc fCallbackProc = nullptr;
int gWhiteMeasureRepeatEvaluation = 100;
bool gUseAverageWhiteEvaluation = true;

logz gDeviceLayerLog("DeviceLayer", "", false, "", 0);

namespace {

// The engine as the device layer creates it: every grey-balance step is logged.
class calEngine final : public MonCalib {
public:
    calEngine(const char* name, const char* calPointsPath) : MonCalib(name, nullptr, calPointsPath, nullptr) {}

    void mBlackSetup(bool relativeBlack, float blackLuminance, int32_t contrastRatio) override
    {
        mLog.printfBlue("mBlackSetup relBlack=%d, blackLum=%f, contrastRatio=%d\n", int(relativeBlack),
                        double(blackLuminance), int(contrastRatio));
        MonCalib::mBlackSetup(relativeBlack, blackLuminance, contrastRatio);
        mContrastRatio = float(contrastRatio);
    }
    int16_t mSetGammaAdjust(MonDevice* device, float gamma) override
    {
        mLog.printfBlue("mSetGammaAdjust gamma=%f\n", double(gamma));
        return MonCalib::mSetGammaAdjust(device, gamma);
    }
    void mComputeGammaAdjust() override
    {
        mLog.printfBlue("mComputeGammaAdjust()\n");
        MonCalib::mComputeGammaAdjust();
    }
    void mComputeLightnessAdjust() override
    {
        mLog.printfBlue("mComputeLightnessAdjust()\n");
        MonCalib::mComputeLightnessAdjust();
    }
    // The base call may change the measured black, so it is logged on both sides of that call. A
    // null pointer skips only the logging; the computation still runs.
    int16_t computeBlack(const XYZCol* target, XYZCol* measured, int16_t value, RGBCol* factors) override
    {
        if (measured)
            mLog.printfBlue("computeBlack in= xyz=%f, %f, %f\n", double(measured->X), double(measured->Y),
                            double(measured->Z));
        const int16_t err = MonCalib::computeBlack(target, measured, value, factors);
        if (measured)
            mLog.printfBlue("computeBlack out= xyz=%f, %f, %f\n", double(measured->X), double(measured->Y),
                            double(measured->Z));
        return err;
    }
    int16_t mSetGray(MonDevice* device, const XYZCol* target, int16_t point) override
    {
        const int32_t begin = ApplicationServices::grayScalePatchesCount[5];
        const int32_t end = ApplicationServices::grayScalePatchesCount[6];
        std::fprintf(stderr, "start=%d, end=%d\n", int(begin), int(end));
        const int logged = int(end - begin - point);
        mLog.printfBlue("mSetGray() point=%d begin\n", logged);
        // The closing log line reads fLastXYZ after this call, so it shows the reading the grey
        // step ended with, even when the step returned an error.
        const int16_t err = MonCalib::mSetGray(device, target, point);
        mLog.printfBlue("mSetGray() point=%d end: fLastXYZ=%f, %f, %f\n", logged, double(fLastXYZ.X),
                        double(fLastXYZ.Y), double(fLastXYZ.Z));
        return err;
    }

    float mContrastRatio = 0;
    logz mLog{"calEngine", "", true, "blue", 0};
};

using BridgeRequest = QOR_BridgeRequest;

// Common path of the bridge callbacks. The procedure's own return value is ignored; the host
// answers by writing into the request, which lives on the caller's stack and so must not be kept
// after the call returns.
long askHost(long selector, BridgeRequest* request)
{
    // With no host attached the answer is 0, which the callers turn into "not cancelled", "not
    // paused" or "no answer", so a run can go on without a host.
    if (!fCallbackProc)
        return 0;
    fCallbackProc(selector, request);
    return request->answer;
}

} // namespace

// ---- callback bridge ----

void QOR_BrightnessCallback(void*, int16_t level)
{
    BridgeRequest request;
    request.argument = level;
    askHost(kBridgeBrightness, &request);
}

// Only the XYZ reading is forwarded; the chromaticity and Lab arguments are dropped. The host's
// long answer is narrowed to the 16 bits the engine's hook returns.
int16_t QOR_WhiteValuesCallback(void*, const XYZCol* xyz, const float*, const LABCol*)
{
    return int16_t(Callback_updateValues(xyz, nullptr, nullptr, nullptr));
}

long Callback_updateValues(const XYZCol* xyz, const XYZCol*, const XYZCol*, const XYZCol*)
{
    BridgeRequest request;
    request.data = xyz;
    return askHost(kBridgeWhiteValues, &request);
}

// The patch record is passed by address as const data, so the host reads the engine's own record
// during the call and no copy is made.
void QOR_SpectralCallback(MonPatchRecord* patch)
{
    BridgeRequest request;
    request.data = patch;
    askHost(kBridgeSpectral, &request);
}

// Only the red value reaches the host; the other channels, the target and the measured
// chromaticity are left out of the request.
void QOR_RGBCallback(uint16_t r, uint16_t, uint16_t, float, float, float, float, float, float)
{
    BridgeRequest request;
    request.argument = r;
    askHost(kBridgeRGB, &request);
}

bool QOR_CancelCallback()
{
    BridgeRequest request;
    return askHost(kBridgeCancel, &request) != 0;
}

// Any nonzero answer is reduced to 1, so the engine sees only 0 or 1 and not the host's own
// number.
int QOR_PauseCallback()
{
    BridgeRequest request;
    return askHost(kBridgePause, &request) != 0;
}

// The tolerance comes back in the request's float field and not through the answer, which is why
// askHost's result is unused. The field starts at 0 and keeps that value if the host writes
// nothing.
float QOR_GetTargetToleranceCallback(int16_t kind)
{
    BridgeRequest request;
    request.argument = kind;
    askHost(kBridgeTolerance, &request);
    return request.number;
}

int16_t QOR_FailedToAchieveTargetCallback(int16_t kind, float, float)
{
    BridgeRequest request;
    request.argument = kind;
    return int16_t(askHost(kBridgeFailedTarget, &request));
}

long Callback_enableCorrectionMap(bool on)
{
    BridgeRequest request;
    request.argument = on ? 1 : 0;
    return askHost(kBridgeCorrectionMap, &request);
}

long QOR_PatchPromptCallback()
{
    BridgeRequest request;
    return askHost(kBridgePatchPrompt, &request);
}

// ---- the calibrator ----

Display_Calibrator::Display_Calibrator()
{
    fTarget.lutEndPointR = fTarget.lutEndPointG = fTarget.lutEndPointB = 0;
    fProfileDescription.clear();
}

// Releases what the calibrator owns: the open profile reference, the engine, the three channel
// curves, the luminance curve and the two measurement sets. Deleting a null pointer is harmless,
// so only the profile reference needs a test.
Display_Calibrator::~Display_Calibrator()
{
    if (fProfileRef)
        commonCMCloseProfile(fProfileRef);
    fProfileRef = nullptr;
    delete fEngine;
    fEngine = nullptr;
    for (Curves*& curve : fCurves) {
        delete curve;
        curve = nullptr;
    }
    fCurvesValid = false;
    delete fLumCurve;
    delete fTargetSet;
    delete fMeasuredSet;
}

std::string Display_Calibrator::workingPath(const char* name) { return MonCalibWorkingFile(name); }

void Display_Calibrator::setEngineColor(const float rgb[3])
{
    // The copy takes its length from the engine's field, so rgb must hold at least that many
    // floats. Without an engine the patch is still shown through the hook.
    if (fEngine)
        std::memcpy(fEngine->fCurRGB, rgb, sizeof fEngine->fCurRGB);
    if (gDeviceLayerHooks.showPatch)
        gDeviceLayerHooks.showPatch(rgb);
}

void Display_Calibrator::setEngineColor(long index)
{
    // An index outside the table is ignored without an error, and the colour set before stays in
    // place.
    if (index < 0 || index >= kMaxCalPatches)
        return;
    // Dividing by 257 maps 16 bits exactly onto 0 to 255, since 255 * 257 = 65535. A stored 32896
    // becomes 128.0, and values in between keep their fraction.
    const float rgb[3] = {fPatches[index].R / 257.0f, fPatches[index].G / 257.0f, fPatches[index].B / 257.0f};
    setEngineColor(rgb);
}

void deviceLayerWait(long milliseconds)
{
    // An installed hook replaces the sleep entirely, so the length of the pause is then up to the
    // hook.
    if (gDeviceLayerHooks.wait)
        gDeviceLayerHooks.wait(milliseconds);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

int16_t Display_Calibrator::startMeasurement()
{
    const int16_t err = MT_StartMeasurement(false);
    // The text is replaced only on failure. After a successful start an older message may still be
    // there, so callers must judge by the returned code.
    if (err)
        fErrorText = mtMeasure::sMEAS.mLastError;
    return err;
}

int16_t Display_Calibrator::readUntilDone(XYZCol* xyz, SPECTRUM* spectrum, long waitMilliseconds)
{
    // Polls until the measuring object reports done or an error; there is no time limit or cancel
    // test in this loop. The wait comes before each read, so even the first read is delayed, and a
    // wait of 0 or less polls without a pause.
    for (;;) {
        if (waitMilliseconds > 0)
            deviceLayerWait(waitMilliseconds);
        bool done = false;
        const int16_t err = spectrum ? MT_GetMeasurement(xyz, &done, spectrum) : MT_GetMeasurement(xyz, &done);
        if (err)
            return err;
        if (done)
            return 0;
    }
}

// Prepares the calibrator for its display. The engine is created on the first call and reused
// later, while device, patch table and target record are set up again each time.
int16_t Display_Calibrator::StartOnOpen(long, long, const std::string& copyright, const std::string& calPointsPath,
                                        bool*, bool* ok)
{
    Configuration_Creator(&fProfileCreator);
    Configuration_CopyRight(&fCopyright);
    Configuration_SpecialFlags(&fSpecialFlags);
    // Replaces the default line just fetched, even when the argument is empty. When the engine is
    // created below, a non-empty line from the profile-details file takes precedence over both.
    fCopyright = copyright;
    if (!fEngine) {
        auto* engine = new calEngine(fProfilePath.c_str(), calPointsPath.empty() ? nullptr : calPointsPath.c_str());
        fEngine = engine;
        // The profile-details file, when readable, gives the copyright line.
        char buffer[256] = {};
        uint32_t creator = 0;
        // strnlen bounds the copy by the buffer, so a text that fills all 256 bytes without a
        // terminator is not read past its end. The creator read here stays local and does not
        // replace fProfileCreator.
        if (engine->mReadProfDetails(buffer, &creator) == 0 && buffer[0])
            fCopyright.assign(buffer, strnlen(buffer, sizeof buffer));
        // The callbacks are installed once, together with the engine. The procedures set to null
        // have no counterpart in the bridge.
        engine->mSetWhiteValuesProc(QOR_WhiteValuesCallback, this);
        engine->mSetRGB1Proc(QOR_RGBCallback);
        engine->mSetBrightnessProc(QOR_BrightnessCallback, this);
        engine->mSetContrastProc(nullptr, nullptr);
        engine->mSetWhitePointMeasureProc(nullptr, nullptr);
        engine->mSpectralScaleProc(nullptr);
        engine->mSpectralProc(QOR_SpectralCallback);
        engine->mSetWhitePointSpectralProc(nullptr, nullptr);
        engine->mSetLightnessCalibration(true);
        engine->mCancelProc(QOR_CancelCallback);
        engine->mPauseProc(QOR_PauseCallback);
        engine->mTargetProcs(QOR_GetTargetToleranceCallback, QOR_FailedToAchieveTargetCallback);
    }
    // Runs on every open, also for an engine that already exists. An error returns before the
    // resets below, so the previous target record and options remain and ok is not set.
    const int16_t err = fEngine->mSetup(&fDevice, &fColorCount, fPatches, false, false);
    if (err)
        return err;
    std::memset(fDevice.name, 0, sizeof fDevice.name);
    fMonCal = MonCal{};
    fTarget = CalibTargetData{};
    fMaxLuminance = 0;
    fTargetLuminance = 0;
    std::fill(std::begin(fProfileOptions), std::end(fProfileOptions), int16_t(0));
    // The name is a length-prefixed string: byte 0 holds 7, the number of characters in "Default",
    // and the text follows from byte 1. The clearing above leaves zeros behind it.
    fDevice.name[0] = 7;
    std::memcpy(fDevice.name + 1, "Default", 7);
    fIsOwnProfile = false;
    if (ok)
        *ok = true;
    return 0;
}

// Opens the calibrator in the given slot and copies its state back into params. An error from the
// profile information does not stop the copying; the fields are filled first and the error is
// returned at the end.
int16_t QOR_OpenWithDisplay(QOR_DisplayParams* params)
{
    if (!params)
        return -1;
    gDeviceLayerLog.printf("***QOR_OpenWithDisplay Do GetProfInfo=%d\n", int(!gDontGetInfo));
    if (params->displayIndex < 0 || params->displayIndex >= 8)
        return -1;
    Display_Calibrator* calibrator = gDisplayCalibrator[params->displayIndex];
    if (!calibrator)
        return -1;
    calibrator->fDisplayIndex = int(params->displayIndex);
    // displayName is both input and output. It is copied here, cut to fit the field with its
    // terminator, before the profile path overwrites it further down.
    std::snprintf(calibrator->fDisplayName, sizeof calibrator->fDisplayName, "%s", params->displayName.c_str());
    // A failed engine set-up shows in `opened`; the answer is that of the profile information.
    calibrator->StartOnOpen(params->reservedA, params->reservedB, params->copyright, params->calPointsPath,
                            &params->unusedFlag, &params->opened);
    calibrator->SetValues();
    gDeviceLayerLog.printf("***Do GetProfInfo=%d\n", int(!gDontGetInfo));
    int16_t err = 0;
    // The profile information is read only for a nonzero display ID and while gDontGetInfo is off.
    // When it is skipped the answer is 0.
    if (calibrator->fDisplayID != 0 && !gDontGetInfo)
        err = calibrator->GetProfInfo();
    const CalibTargetData& target = calibrator->fTarget;
    params->profDetailsPath = calibrator->fProfileDate;
    params->displayName = calibrator->fProfilePath;
    params->displayID = long(calibrator->fDisplayID);
    params->profileName = calibrator->fProfileInternalName;
    params->reserved1 = false;
    params->isOwnProfile = params->isOwnProfile2 = calibrator->fIsOwnProfile;
    params->reserved2 = false;
    params->lastLuminance = calibrator->fLastLuminance;
    params->whiteGammaCode = target.whiteGammaCode;
    params->whiteGammaValue = target.whiteGammaValue;
    params->whiteColTempCode = target.whiteColTempCode;
    float x = 0, y = 0, Y = 0;
    const float sum = target.whiteBeforeCalibX + target.whiteBeforeCalibY + target.whiteBeforeCalibZ;
    // Chromaticity divides by X + Y + Z, so a record of zeros, as StartOnOpen leaves it, is
    // skipped and x and y stay 0.
    if (sum != 0)
        XYZ2xyY(target.whiteBeforeCalibX, target.whiteBeforeCalibY, target.whiteBeforeCalibZ, &x, &y, &Y);
    params->whiteBeforex = x;
    params->whiteBeforey = y;
    params->profileLocation = calibrator->fProfileLocation;
    return err;
}

void QOR_Cleanup()
{
    // Iterating by reference lets each slot be nulled after its delete. A second clean-up then
    // does nothing, and later calls by index get -1 instead of a dangling pointer.
    for (Display_Calibrator*& calibrator : gDisplayCalibrator) {
        delete calibrator;
        calibrator = nullptr;
    }
}

int16_t QOR_SetProof_Validate(long index)
{
    if (index < 0 || index >= 8 || !gDisplayCalibrator[index])
        return -1;
    return gDisplayCalibrator[index]->DoSetProof_Validate();
}

int16_t QOR_GetCurveEndpoints(long index, float* red, float* green, float* blue)
{
    if (index < 0 || index >= 8 || !gDisplayCalibrator[index])
        return -1;
    return gDisplayCalibrator[index]->DoGetCurveEndpoints(red, green, blue);
}

int16_t QOR_K2xy(float* x, float* y, float kelvin)
{
    // The conversion writes into locals, so a caller may pass null for either coordinate it does
    // not want.
    float xx = 0, yy = 0;
    K2xy(kelvin, &xx, &yy);
    if (x)
        *x = xx;
    if (y)
        *y = yy;
    return 0;
}

// A nonzero count is stored one higher, while 0 stays 0: a count of 5 is kept as 6.
void QOR_SetWhiteMeasureRepeatEvaluation(int count) { gWhiteMeasureRepeatEvaluation = count == 0 ? 0 : count + 1; }

void QOR_UseAverageWhiteEvaluation(bool on) { gUseAverageWhiteEvaluation = on; }

// Records the targets of a run in fTarget and then configures the engine to match. The record is
// written before the engine is tested, so a call that fails with -1 has already replaced the
// earlier targets, paths and description.
int16_t Display_Calibrator::DoCalInitialize(const std::string& profileFileName, const std::string& description,
                                            const std::string& serialNumber, double targetx, double targety,
                                            int16_t whitePointCode, int16_t toneResponseCode, float gamma,
                                            bool lightness, double targetLuminance, bool relativeBlack,
                                            float blackLuminance, int contrastRatio, bool option1, bool option2,
                                            bool option3, bool option4, bool useDDC, bool measureOnly, bool keepCurves)
{
    gDeviceLayerLog.printf("CONTRAST RATIO=%d\n", contrastRatio);
    const qorRect rect = DisplayServices::getDisplayRectFromIndex(fDisplayIndex);
    findDDCParams(fDisplayName, int(rect.right - rect.left), int(rect.bottom - rect.top));

    fTarget.version = 1;
    fTarget.dateTime = 0;
    fTarget.whiteGammaCode = toneResponseCode;
    fTarget.whiteGammaValue = gamma;
    fTarget.whiteColTempCode = whitePointCode;
    fTarget.whiteDoMaxLuminance = targetLuminance < 0;
    fTarget.xyCorrection[0] = fTarget.xyCorrection[1] = 0;
    // Called after the display index is known and before any measuring, because it also hands the
    // correction to the shared measuring object.
    ComputexyCorrection(whitePointCode);
    fTarget.whiteTargetx = float(targetx);
    fTarget.whiteTargety = float(targety);
    fTarget.whiteTargetY = float(targetLuminance);
    fTarget.whiteAdjustR = fTarget.whiteAdjustG = fTarget.whiteAdjustB = 0;
    // XYZ readings are not negative, so -1 marks the white and black values before and after
    // calibration as not yet measured.
    for (float* v :
         {&fTarget.whiteBeforeCalibX, &fTarget.whiteBeforeCalibY, &fTarget.whiteBeforeCalibZ, &fTarget.whiteAfterCalibX,
          &fTarget.whiteAfterCalibY, &fTarget.whiteAfterCalibZ, &fTarget.blackBeforeCalibX, &fTarget.blackBeforeCalibY,
          &fTarget.blackBeforeCalibZ, &fTarget.blackAfterCalibX, &fTarget.blackAfterCalibY, &fTarget.blackAfterCalibZ})
        *v = -1;
    fTarget.blackDoRelative = relativeBlack;
    fTarget.blackUseContrast = contrastRatio > 0;
    fTarget.blackContrastRatio = float(contrastRatio);
    // The display's own minimum black is chosen only when the black is relative and no luminance
    // was asked for. A relative black of 0.3 gives false here, and so does an absolute black of 0.
    fTarget.blackDoMinLuminance = blackLuminance <= 0 && relativeBlack;
    fTarget.blackTargetx = float(targetx);
    fTarget.blackTargety = float(targety);
    fTarget.blackTargetY = blackLuminance;

    fProfilePath = fProfileFileName = profileFileName;
    fProfileDescription = description;
    fDisplaySerialNumber = serialNumber;

    if (!fEngine)
        return -1;
    const int16_t err = fEngine->mSetup(&fDevice, &fColorCount, fPatches, false, measureOnly);
    if (err)
        return err;
    // A relative black of no luminance is the display's own black, as the target record
    // above says (its minimum luminance): handed on as 0 cd/m2 the engine would aim the
    // shadows at a black no display shows, bend them down to the display's black, and
    // leave the calibrated display darker there than its profile, which adds that black.
    const float engineBlack = relativeBlack && blackLuminance <= 0 ? -1.0f : blackLuminance;
    fEngine->mBlackSetup(relativeBlack, engineBlack, contrastRatio);

    fWhiteTargetxy[0] = float(targetx);
    fWhiteTargetxy[1] = float(targety);
    fTarget.whiteGammaCode = toneResponseCode;
    fTarget.whiteGammaValue = gamma;
    fEngine->mSetLightnessCalibration(lightness);

    // A target of exactly -1 asks for the maximum luminance, and both stored luminances then
    // become 0. A target of 120 leaves the flag at 0 and is stored as 120 in both.
    fMaxLuminance = targetLuminance == -1 ? 1 : 0;
    fRepeatLuminance = fMaxLuminance ? 0.0f : float(targetLuminance);
    fTargetLuminance = fMaxLuminance ? 0.0 : targetLuminance;

    // A run that only measures never drives the monitor's controls, even if the caller asked for
    // DDC. The plug-in is told in either case, so a setting from an earlier run does not linger.
    fUseDDC = useDDC && !measureOnly;
    if (fEngine->fPlugin)
        fEngine->fPlugin->mUseDDC(fUseDDC);

    fNoAdjust = measureOnly;
    // A measuring run must see the display as it is calibrated, so its curves are left alone;
    // keepCurves asks for the same in a calibration. Otherwise the luminance curve is fetched
    // before the resets that follow.
    if (!measureOnly && !keepCurves) {
        fEngine->mGetLumCurve(&fLumCurve);
        if (fUseDDC)
            fEngine->mCalibrationStart(fMaxLuminance);
        fEngine->mResetLumCurve();
        fEngine->mResetAllCurves(&fDevice);
    }
    fEngine->mSetPatches(measureOnly ? 1 : 2, &fStartColor, &fColorCount);
    fProfileOptions[0] = option1 ? 1 : 0;
    fProfileOptions[1] = option2 ? 1 : 0;
    fProfileOptions[2] = option3 ? 1 : 0;
    fProfileOptions[3] = option4 ? 1 : 0;

    gDeviceLayerLog.printf("setting wp with mSetWhitePoint in DoCalInitialize: %f %f\n", targetx, targety);
    fEngine->mSetWhitePoint(fWhiteTargetxy[0], fWhiteTargetxy[1]);
    // Read after mSetWhitePoint, so that the conversion white belongs to the new target and not to
    // the one before.
    fWhiteTargetXYZ = fEngine->fWhiteForConv;
    ResetColorSequence();
    return 0;
}

// Works out the chromaticity offset for white point code 1 from the display's table entry. Any
// other code, a missing entry or a booth white that is not positive gives an offset of 0.
int16_t Display_Calibrator::ComputexyCorrection(int16_t whitePointCode)
{
    static logz log("Display_Calibrator", "", true, "", 0);
    log.printf("locating display rect of index=%d\n", fDisplayIndex);
    float correction[2] = {0, 0};
    if (whitePointCode == 1) {
        const ddcParams* entry = findDDCParamsByIndex(fDisplayIndex, nullptr, false);
        if (entry && entry->boothWhiteX > 0 && entry->boothWhiteY > 0) {
            // The table holds chromaticity times 10000, and the offset is the D50 white minus the
            // booth white. An entry of 3500 for x gives 0.3457 - 0.3500 = -0.0043.
            correction[0] = float(0.3457 - entry->boothWhiteX / 10000.0);
            correction[1] = float(0.3585 - entry->boothWhiteY / 10000.0);
        }
    }
    fTarget.xyCorrection[0] = correction[0];
    fTarget.xyCorrection[1] = correction[1];
    // Sent even when the offset is 0, because the measuring object is shared and would otherwise
    // keep the correction of an earlier display or white point.
    MT_SetxyCorrection(xyColor{correction[0], correction[1]});
    return 0;
}

int16_t Display_Calibrator::DoGetProfileRefWhite(XYZCol* xyz, float xyY[3])
{
    if (!xyz || !fEngine)
        return -1;
    *xyz = XYZCol{fTarget.whiteBeforeCalibX, fTarget.whiteBeforeCalibY, fTarget.whiteBeforeCalibZ};
    if (xyY) {
        // Cleared first, so an all-zero reference white yields zeros instead of a division by
        // zero.
        xyY[0] = xyY[1] = xyY[2] = 0;
        if (xyz->X + xyz->Y + xyz->Z != 0)
            XYZ2xyY(xyz->X, xyz->Y, xyz->Z, &xyY[0], &xyY[1], &xyY[2]);
    }
    return 0;
}

int16_t Display_Calibrator::DoSetWhitePoint(double x, double y, int16_t whitePointCode)
{
    if (!fEngine)
        return -1;
    fWhiteTargetxy[0] = float(x);
    fWhiteTargetxy[1] = float(y);
    fTarget.whiteColTempCode = whitePointCode;
    fEngine->mSetWhitePoint(fWhiteTargetxy[0], fWhiteTargetxy[1]);
    return 0;
}

// Reports the patch the run stands on together with the engine's last reading. Apart from rgb each
// output may be null. With no valid patch rgb is left untouched, and without an engine so are xyz
// and lab, yet the answer is still 0.
int16_t Display_Calibrator::DoGetCurColor(float rgb[3], XYZCol* xyz, LABCol* lab, long* index, long* count,
                                          bool* special)
{
    if (!rgb)
        return -1;
    const long i = fCurColor;
    if (i >= 0 && i < kMaxCalPatches) {
        rgb[0] = fPatches[i].R / 257.0f;
        rgb[1] = fPatches[i].G / 257.0f;
        rgb[2] = fPatches[i].B / 257.0f;
    }
    if (fEngine) {
        if (xyz)
            *xyz = fEngine->fLastXYZ;
        if (lab)
            *lab = fEngine->fLastLab;
    }
    // The marked positions come from the grey-scale layout: three single patches and one range
    // whose both ends count as special.
    if (special) {
        const int32_t* layout = ApplicationServices::grayScalePatchesCount;
        *special = i == layout[1] || i == layout[3] || i == layout[4] || (i >= layout[5] && i <= layout[6]);
    }
    if (index)
        *index = i;
    if (count)
        *count = fColorCount;
    return 0;
}

namespace {

// Shared by the native and primaries getters. Index and count are filled before the list is
// tested, so the caller gets them even when the answer is -1.
int16_t curColorOf(const std::vector<RGBCol>& list, long current, float rgb[3], long* index, long* count)
{
    if (!rgb)
        return -1;
    if (index)
        *index = current;
    if (count)
        *count = long(list.size());
    if (list.empty())
        return -1;
    // A position beyond the list still gives a colour to show, the last one, but with -1 as the
    // answer. With three entries and position 3, rgb comes from entry 2.
    const bool past = current < 0 || size_t(current) >= list.size();
    const RGBCol& c = past ? list.back() : list[size_t(current)];
    rgb[0] = c.R / 257.0f;
    rgb[1] = c.G / 257.0f;
    rgb[2] = c.B / 257.0f;
    return past ? -1 : 0;
}

// Leaves rgb and index unchanged when there is no such entry, so a caller can preset index and see
// whether it was written.
void measuredColorOf(const std::vector<RGBCol>& list, long last, float rgb[3], long* index)
{
    if (!rgb || last < 0 || size_t(last) >= list.size())
        return;
    rgb[0] = list[size_t(last)].R / 257.0f;
    rgb[1] = list[size_t(last)].G / 257.0f;
    rgb[2] = list[size_t(last)].B / 257.0f;
    if (index)
        *index = last;
}

} // namespace

int16_t Display_Calibrator::DoGetCurColorNative(float rgb[3], XYZCol* xyz, LABCol* lab, long* index, long* count)
{
    // The last reading is handed out before the patch is looked up, so xyz and lab are filled even
    // when the position lies past the list and the answer is -1.
    if (fEngine && xyz)
        *xyz = fEngine->fLastXYZ;
    if (fEngine && lab)
        *lab = fEngine->fLastLab;
    return curColorOf(fNativePatches, fCurColor, rgb, index, count);
}

int16_t Display_Calibrator::DoGetCurColorPrimaries(float rgb[3], XYZCol* xyz, LABCol* lab, long* index, long* count)
{
    if (fEngine && xyz)
        *xyz = fEngine->fLastXYZ;
    if (fEngine && lab)
        *lab = fEngine->fLastLab;
    return curColorOf(fPrimariesPatches, fCurColor, rgb, index, count);
}

int16_t Display_Calibrator::DoGetMeasuredColor(float rgb[3], long* index)
{
    // Uses fLastColor, the patch already measured, and not fCurColor, the one the run stands on.
    // The outputs are written only for a position inside the table.
    if (rgb && fLastColor >= 0 && fLastColor < kMaxCalPatches) {
        rgb[0] = fPatches[fLastColor].R / 257.0f;
        rgb[1] = fPatches[fLastColor].G / 257.0f;
        rgb[2] = fPatches[fLastColor].B / 257.0f;
        if (index)
            *index = fLastColor;
    }
    return -1;
}

int16_t Display_Calibrator::DoGetMeasuredColorNative(float rgb[3], long* index)
{
    gDeviceLayerLog.printf("DoGetMeasuredColorNative patchescount=%d colorindex=%d\n", int(fNativePatches.size()),
                           int(fLastColor));
    measuredColorOf(fNativePatches, fLastColor, rgb, index);
    return -1;
}

int16_t Display_Calibrator::DoGetMeasuredColorPrimaries(float rgb[3], long* index)
{
    measuredColorOf(fPrimariesPatches, fLastColor, rgb, index);
    return -1;
}

// The three sequence flags exclude one another, so each setter clears the other two. Passing false
// therefore leaves no sequence selected, whichever one was active.
void Display_Calibrator::SetMeasuringNative(bool on)
{
    fMeasuringNative = on;
    fMeasuringPrimaries = fMeasuringGamut = false;
}

void Display_Calibrator::SetMeasuringPrimaries(bool on)
{
    fMeasuringPrimaries = on;
    fMeasuringNative = fMeasuringGamut = false;
}

void Display_Calibrator::SetMeasuringGamut(bool on)
{
    fMeasuringGamut = on;
    fMeasuringNative = fMeasuringPrimaries = false;
}

int16_t Display_Calibrator::CancelMeasuring()
{
    gDeviceLayerLog.printf("CANCEL MEASURING, reload PROFILe\n");
    // Measuring is marked as stopped before the display settings are reloaded. The temporary video
    // table flag is cleared afterwards even if the reload fails, and the reload's error is what
    // the caller gets.
    fMeasuring = 0;
    const int16_t err = LoadDisplaySettings(nullptr);
    fTempVideoLuts = false;
    return err;
}
