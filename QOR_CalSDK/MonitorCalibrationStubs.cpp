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
void ComputeA2Bx(CLUT*, float, const float*, const XYZCol*, bool, bool, uint32_t) {}
void ComputeB2Ax(CLUT*, float, const float*, bool, const XYZCol*, bool, bool, uint32_t) {}
void ComputeGamut(CLUT*, float, const float*, const float*, const XYZCol*, bool, bool) {}

