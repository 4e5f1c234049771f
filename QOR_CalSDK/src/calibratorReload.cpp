// The calibrator's display profile reloading, for the selected display or all of them,
// at once or on a loader thread, and the reset of look-up tables and connections.
#include "QOR_CalSDK/src/qor_calSDK.h"

bool QORCalibratorPrivate::onReloadProfile(bool) { return false; }
bool QORCalibratorPrivate::onReloadProfileThreaded(bool) { return false; }
bool QORCalibratorPrivate::onResetLUTs() { return false; }
void QORCalibratorPrivate::setLoadedProfileStatus(const std::string& status)
{
    qorMutexLocker hold(mLoadedProfileStatusMutex);
    mLoadedProfileStatus = status;
}
void QORCalibratorPrivate::joinProfileLoaders() {}
