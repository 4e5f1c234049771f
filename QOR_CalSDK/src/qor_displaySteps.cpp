// The steps a measuring run takes on one display: the start, each patch and the finish of
// a calibration, a validation and the native, primaries and gamut measurements.
#include "QOR_CalSDK/src/qor_display.h"

#include "QOR_CalSDK/DeviceLayer.h"

bool qorDisplay::startCalibration(const std::string&, bool) { return true; }
bool qorDisplay::startValidation(const std::string&) { return mCalibrator && mCalibrator->fEngine; }
bool qorDisplay::startMeasureNative() { return mCalibrator && mCalibrator->fEngine; }
bool qorDisplay::startMeasurePrimaries() { return mCalibrator && mCalibrator->fEngine; }
bool qorDisplay::startMeasureGamut() { return mCalibrator && mCalibrator->fEngine; }
int16_t qorDisplay::doCalibrationStep() { return kStepError; }
int16_t qorDisplay::doMeasureNativeStep() { return kStepError; }
int16_t qorDisplay::doMeasurePrimariesStep() { return kStepError; }
int16_t qorDisplay::doMeasureGamutStep() { return kStepError; }
int16_t qorDisplay::finishCalibration(int16_t outcome) { return outcome; }
int16_t qorDisplay::finishCalibrationExtended() { return 0; }
int16_t qorDisplay::finishValidation(int16_t outcome) { return outcome; }
int16_t qorDisplay::finishMeasureNative(int16_t outcome) { return outcome; }
int16_t qorDisplay::finishMeasurePrimaries(int16_t outcome) { return outcome >= 2 ? 1 : 0; }
int16_t qorDisplay::finishMeasureGamut(int16_t outcome) { return outcome >= 2 ? 1 : 0; }
int16_t qorDisplay::doCollectProofStats(QOR_ValidationResults*, float* maximum)
{
    if (maximum)
        *maximum = 0;
    return 0;
}
