// The calibrator's measuring-run, profile-reload and report operations in their resting
// state: no run is started, nothing is reloaded, no record is filled. The copies of the
// live measurement record and the process's one instance are kept here.
#include "QOR_CalSDK/src/kxCalibrator.h"
#include "QOR_CalSDK/src/qor_calSDK.h"

// ---- live measurement ----
liveMeasurement::liveMeasurement(const liveMeasurement& other) { copyValues(other); }

liveMeasurement& liveMeasurement::operator=(const liveMeasurement& other)
{
    if (this != &other)
        copyValues(other);
    return *this;
}

void liveMeasurement::copyValues(const liveMeasurement& other)
{
    mWhitex = other.mWhitex;
    mWhitey = other.mWhitey;
    mGreys = other.mGreys;
    mNativeGreys = other.mNativeGreys;
    mDeGammaGreys = other.mDeGammaGreys;
    mPrimaryRed = other.mPrimaryRed;
    mPrimaryGreen = other.mPrimaryGreen;
    mPrimaryBlue = other.mPrimaryBlue;
    mPrimaryWhite = other.mPrimaryWhite;
    mGamutRed = other.mGamutRed;
    mGamutGreen = other.mGamutGreen;
    mGamutBlue = other.mGamutBlue;
    mGamutWhite = other.mGamutWhite;
    mDisplay = other.mDisplay;
    mProcessType = other.mProcessType;
    mLastColor = other.mLastColor;
    mNextColor = other.mNextColor;
    for (int i = 0; i < 3; ++i) {
        mLastXYZ[i] = other.mLastXYZ[i];
        mNextXYZ[i] = other.mNextXYZ[i];
    }
    mInfo = other.mInfo;
    mDetails = other.mDetails;
    mError = other.mError;
    mSequenceStart = other.mSequenceStart;
    mDeGammaAfterCalibration = other.mDeGammaAfterCalibration;
    mPatchIndex = other.mPatchIndex;
    mPatchCount = other.mPatchCount;
    mProcessTypeInfo = other.mProcessTypeInfo;
}

std::string liveMeasurement::error()
{
    qorMutexLocker hold(mLock);
    return mError;
}

liveMeasurement& sharedLiveMeasurement() { return kxCalibrator::mMeasured; }

// ---- measurement start and set-up ----
liveMeasurement* QORCalibratorPrivate::measurementStatus() { return &sharedLiveMeasurement(); }
liveMeasurement* QORCalibratorPrivate::measurementStatusCalibration() { return &mCalibrationMeasurement; }
qorSetupMeasurementStatus* QORCalibratorPrivate::measurementSetupStatus() { return &mSetupStatus; }

std::string QORCalibratorPrivate::loadedProfileStatus()
{
    qorMutexLocker hold(mLoadedProfileStatusMutex);
    return mLoadedProfileStatus;
}

void QORCalibratorPrivate::setInMeasurementProcess(bool on)
{
    if (on)
        return;
    // The set-up is given up: the next call is a new set-up from its first step.
    mSetupGoPending = false;
    endSetupWithRun();
}

void QORCalibratorPrivate::endSetupWithRun()
{
    mSetupStep = 0;
    mSetupConnecting = false;
}

int QORCalibratorPrivate::colorPatchSize() { return mPatchHeight; }
int QORCalibratorPrivate::deltaEAcceptanceTolerance() { return mDeltaEAcceptanceTolerance; }

int QORCalibratorPrivate::setDeltaEAcceptanceTolerance(int tolerance)
{
    if (tolerance < 2)
        tolerance = 1;
    mDeltaEAcceptanceTolerance = tolerance > 50 ? 50 : tolerance;
    return tolerance;
}
