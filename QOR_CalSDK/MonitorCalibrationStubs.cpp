// Operations of the engine that are not built yet; each answers success and changes nothing.
#include "QOR_CalSDK/MonitorCalibration.h"

void MonCalib::mGetPrefs(MonCal*, CalibTargetData*) {}
int16_t MonCalib::mSetPrefs(MonDevice*, const MonCal*, const CalibTargetData*, void*) { return 0; }
int16_t MonCalib::mReadProfDetails(char*, uint32_t*) { return 1; }
int16_t MonCalib::mCreateProfile(const char*, uint32_t, const char*, const MonCal*, CalibTargetData*, uint16_t,
                                 const char*)
{
    return fProfileReady ? 0 : -1;
}
int16_t MonCalib::mSetWhite(MonDevice*, const XYZCol*, XYZCol*, float, bool) { return 0; }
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
void MonCalib::mComputeBlackTarget() {}
void MonCalib::mFixLowestGray() {}
void MonCalib::mFitCurveEndpoints() {}

float Find_X(float, const FLOAT_LUT*, float) { return 0.0f; }
void NormalizeSpectrum(const Patch_def*, float*) {}
void ComputeA2Bx(CLUT*, float, const float*, const XYZCol*, bool, bool, uint32_t) {}
void ComputeB2Ax(CLUT*, float, const float*, bool, const XYZCol*, bool, bool, uint32_t) {}
void ComputeGamut(CLUT*, float, const float*, const float*, const XYZCol*, bool, bool) {}

