// Operations of the engine that are not built yet; each answers success and changes nothing.
#include "QOR_CalSDK/MonitorCalibration.h"

// Holds the engine's shared calibration settings and gives placeholder answers for most of its
// operations. A caller gets a fixed status back, and outputs that are written are set to zero or
// false, or copied from stored state. The callback setters do real work: they store function
// pointers that the measuring loops call later, and several of them share one data pointer. Pause,
// cancel and report queries answer false, which the loops read as permission to go on.
CalibrationConstants gCC;
// A separate variable from MonCalib::fProfileGridRes, which starts at 3; changing one leaves the
// other as it was.
int32_t gfProfileGridRes = 2;
// Starts negative, which no real luminance is. mSetWhite stores the measured white luminance in
// the first entry when the target-failed callback answers 1.
float gLuminanceAlertResponse[3] = {-1.0f, -1.0f, -1.0f};
int32_t MonCalib::fProfileGridRes = 3;
logz gMonCalibLogs("MonitorCalibration", "", true, "blue");

// Hands out the live object, not a copy, so a write through the pointer changes the limits and
// tolerances the measuring loops read on their next pass.
CalibrationConstants* getCalibrationConstants() { return &gCC; }
// Copies the whole struct, so the caller keeps its own object and may free it afterwards. Null
// leaves the current settings in force.
void setCalibrationConstants(const CalibrationConstants* constants)
{
    if (constants)
        gCC = *constants;
}

// A constructor has no return value, so the status of mInit is not passed on to whoever creates
// the object.
MonCalib::MonCalib(const char* name, void* ownerData, const char* calPointsPath, float* unused)
{
    mInit(name, ownerData, calPointsPath, unused);
}
MonCalib::~MonCalib() { mDispose(); }
int16_t MonCalib::mInit(const char*, void*, const char*, float*) { return 0; }
void MonCalib::mDispose() {}
// Zeroes the count so that a caller looping over it handles no patches instead of reading an
// uninitialised number.
int16_t MonCalib::mSetup(MonDevice*, long* count, RGB16Col*, bool, bool)
{
    if (count)
        *count = 0;
    return 0;
}
void MonCalib::mSetPatches(int16_t, long* first, long* end) const
{
    if (first)
        *first = 0;
    if (end)
        *end = 0;
}
void MonCalib::mSetCalPointsFile(const char*, const char*, const char*, const char*) {}
int16_t MonCalib::mMeasurement(const RGB16Col*, const XYZCol*, LABCol*, const SPECTRUM*, long) { return 0; }
int16_t MonCalib::mCreateGrayScale() { return 0; }
int16_t MonCalib::mCreateProfilePoints(int32_t) { return 0; }
int16_t MonCalib::mSetWhitePoint(float, float) { return 0; }
// Copies the white that the measuring loops use as their reference. A null pointer is skipped and
// still answered with 0.
int16_t MonCalib::mGetWhitePoint(XYZCol* white) const
{
    if (white)
        *white = fWhiteForConv;
    return 0;
}
int16_t MonCalib::mSetWhiteForConv(const XYZCol*) { return 0; }
void MonCalib::mGetAllCurves(Curves*, Curves*, Curves*) {}
void MonCalib::mRecalcAllCurves(Curves*, Curves*, Curves*, float, float, float) {}
int16_t MonCalib::mGetCurveEndpoints(float*, float*, float*) const { return 0; }
int16_t MonCalib::mSetCurveEndpoints(MonDevice*, float, float, float) { return 0; }
int16_t MonCalib::mGetLumCurve(Curves**) { return 0; }
int16_t MonCalib::mResetLumCurve() { return 0; }
int16_t MonCalib::mResetAllCurves(MonDevice*) { return 0; }
int16_t MonCalib::mSetCalibration(MonDevice*, int16_t) { return 0; }
int16_t MonCalib::mSetPluginCalibration(int16_t) { return 0; }
void MonCalib::mCheckPluginFeatures() {}
int16_t MonCalib::mCalibrationStart(int16_t) { return 0; }
int16_t MonCalib::mBrightnessStart() { return 0; }
int16_t MonCalib::mContrastStart() { return 0; }
int16_t MonCalib::mRGBStart() { return 0; }
int16_t MonCalib::mSetPluginIncBrightness(float) { return 0; }
// fProcData is one slot shared by the five setters that take a data pointer. The last registration
// wins: setting the brightness callback with A and then the contrast callback with B makes both
// receive B.
void MonCalib::mSetWhiteValuesProc(MonWhiteValuesProc proc, void* data)
{
    fWhiteValuesProc = proc;
    fProcData = data;
}
// Takes no data pointer and leaves fProcData as it is.
void MonCalib::mSetRGB1Proc(MonRGB1Proc proc) { fRGB1Proc = proc; }
void MonCalib::mSetBrightnessProc(MonValueProc proc, void* data)
{
    fBrightnessProc = proc;
    fProcData = data;
}
void MonCalib::mSetContrastProc(MonValueProc proc, void* data)
{
    fContrastProc = proc;
    fProcData = data;
}
void MonCalib::mSetWhitePointMeasureProc(MonWhitePointMeasureProc proc, void* data)
{
    fWhitePointMeasureProc = proc;
    fProcData = data;
}
void MonCalib::mSpectralScaleProc(MonSpectralScaleProc proc) { fSpectralScaleProc = proc; }
void MonCalib::mSpectralProc(MonSpectralProc proc) { fSpectralProc = proc; }
void MonCalib::mSetWhitePointSpectralProc(MonWhiteSpectrumProc proc, void* data)
{
    fWhitePointSpectralProc = proc;
    fProcData = data;
}
void MonCalib::mCancelProc(MonCancelProc proc) { fCancelProc = proc; }
void MonCalib::mPauseProc(MonPauseProc proc) { fPauseProc = proc; }
// Replaces both callbacks together. Either may be null: mSetWhite then uses a tolerance of 0, or
// skips the question about a missed luminance target.
void MonCalib::mTargetProcs(MonToleranceProc tolerance, MonTargetFailedProc failed)
{
    fToleranceProc = tolerance;
    fTargetFailedProc = failed;
}
void MonCalib::mSetLightnessCalibration(bool flag) { fLightnessCalibration = flag; }
void MonCalib::mGetPrefs(MonCal*, CalibTargetData*) {}
int16_t MonCalib::mSetPrefs(MonDevice*, const MonCal*, const CalibTargetData*, void*) { return 0; }
// Answers 1, not 0, and writes neither output.
int16_t MonCalib::mReadProfDetails(char*, uint32_t*) { return 1; }
// The status depends on fProfileReady alone: 0 when it is set, -1 otherwise. No argument is looked
// at.
int16_t MonCalib::mCreateProfile(const char*, uint32_t, const char*, const MonCal*, CalibTargetData*, uint16_t,
                                 const char*)
{
    return fProfileReady ? 0 : -1;
}
int16_t MonCalib::mSetWhite(MonDevice*, const XYZCol*, XYZCol*, float, bool) { return 0; }
int16_t MonCalib::mUpdateWhite(const XYZCol*) { return 0; }
int16_t MonCalib::mComputeWhite(const XYZCol*, XYZCol*, float*) { return 0; }
int16_t MonCalib::mComputeWhite(const XYZCol*, XYZCol*, float*, float, float*, float*, bool*, int32_t) { return 0; }
int16_t MonCalib::mComputeWhiteGains(const XYZCol*, XYZCol*, float*, float, float*) { return 0; }
int16_t MonCalib::mMeasureRepeat(XYZCol*, const XYZCol*, int16_t, bool) { return 0; }
int16_t MonCalib::mIterateOnWhite(bool) { return 0; }
int16_t MonCalib::mIterateOnBlackB(const XYZCol*, bool) { return 0; }
int16_t MonCalib::mIterateOnWhiteI(const XYZCol*, bool) { return 0; }
int16_t MonCalib::mIterateOnWhiteC(const XYZCol*, bool) { return 0; }
int16_t MonCalib::mMeasureRepeatRGB(XYZCol*, float, bool) { return 0; }
int16_t MonCalib::mMeasureLoopOnCurrent() { return 0; }
void MonCalib::mBlackSetup(bool relativeBlack, float blackLuminance, int32_t contrastRatio)
{
    fRelativeBlack = relativeBlack;
    fBlackLuminance = blackLuminance;
    fContrastRatio = contrastRatio;
}
int16_t MonCalib::mSetGammaAdjust(MonDevice*, float gamma)
{
    fGamma = gamma;
    return 0;
}
void MonCalib::mComputeGammaAdjust() {}
void MonCalib::mComputeLightnessAdjust() {}
int16_t MonCalib::computeBlack(const XYZCol*, XYZCol*, int16_t, RGBCol*) { return 0; }
int16_t MonCalib::mSetGray(MonDevice*, const XYZCol*, int16_t) { return 0; }
int16_t MonCalib::mComputeLGray(XYZCol*, float, RGBCol*) { return 0; }
int16_t MonCalib::mComputeGray(const XYZCol*, XYZCol*, int16_t, RGBCol*, float) { return 0; }
// Callers take true as a cancel during the pause and leave their loop; false lets the pass
// continue.
bool MonCalib::mWaitWhilePaused() { return false; }
bool MonCalib::mCancelled() { return false; }
// Clears the stop flag but leaves the patch untouched, so the caller goes on with whatever the
// patch held before.
int16_t MonCalib::mWaitForMeasurement(Patch_def*, bool* stopped)
{
    if (stopped)
        *stopped = false;
    return 0;
}
// True would mean cancel to the measuring loops, so false keeps them running.
bool MonCalib::mReportMeasurement(const Patch_def&, LABCol*, bool) { return false; }
void MonCalib::mComputeBlackTarget() {}
void MonCalib::mFixLowestGray() {}
void MonCalib::mFitCurveEndpoints() {}

// Reports zero points and leaves the other outputs alone, so a caller must look at the count
// before using the curves.
void DefaultCurves(Curves**, const char*, int64_t*, int64_t* pointCount, bool*, int32_t*)
{
    if (pointCount)
        *pointCount = 0;
}
float Find_X(float, const FLOAT_LUT*, float) { return 0.0f; }
void NormalizeSpectrum(const Patch_def*, float*) {}
void ComputeA2Bx(CLUT*, float, const float*, const XYZCol*, bool, bool, uint32_t) {}
void ComputeB2Ax(CLUT*, float, const float*, bool, const XYZCol*, bool, bool, uint32_t) {}
void ComputeGamut(CLUT*, float, const float*, const float*, const XYZCol*, bool, bool) {}
