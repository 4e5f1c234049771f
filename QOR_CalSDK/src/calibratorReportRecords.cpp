// The records the calibrator refills for the user interface: the selected display's look-up
// tables reduced to 256 entries, its validation and calibration reports, and the
// primaries measured in the last primaries pass.
#include "QOR_CalSDK/src/calibratorReportRecords.h"

#include "QOR_CalSDK/src/kxCalibrator.h"
#include "QOR_CalSDK/src/qor_calSDK.h"

qorLutsArray* formatLuts(qorLutsArray& luts, const VideoLUT&, bool) { return &luts; }

qorLutsArray* QORCalibratorPrivate::videoLuts() { return nullptr; }
qorLutsArray* QORCalibratorPrivate::monitorLuts() { return nullptr; }
qorValidationReport* QORCalibratorPrivate::validationReport(bool) { return nullptr; }
qorCalibrationReport* QORCalibratorPrivate::calibrationReport() { return nullptr; }

std::vector<qorVector4> QORCalibratorPrivate::getMeasuredPrimaries()
{
    liveMeasurement& live = sharedLiveMeasurement();
    qorMutexLocker hold(live.mLock);
    return {live.mPrimaryRed, live.mPrimaryGreen, live.mPrimaryBlue, live.mPrimaryWhite};
}
