// Display enumeration, plug-in lists and sensors, calibration targets, profile names and
// the display record's measures, in their empty state: no display, no sensor, nothing
// changed. Each answer is replaced by the working operation as it is written.
#include "QOR_CalSDK/src/qor_calSDK.h"

// ---- calibration targets ----
bool QORCalibratorPrivate::setCalibrationParameters(qorIlluminantParameter&, double, double, bool, int, bool,
                                                    std::string, double)
{
    return false;
}
bool QORCalibratorPrivate::validateEditRange(std::string&, float, float, const char*) { return false; }
void QORCalibratorPrivate::getWhitePointTargetValues(int* code, float* x, float* y)
{
    if (code)
        *code = 0;
    if (x)
        *x = 0;
    if (y)
        *y = 0;
}
bool QORCalibratorPrivate::setupCalibration(qorDisplay*) { return false; }
