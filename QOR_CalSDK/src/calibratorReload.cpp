// The calibrator's display profile reloading, for the selected display or all of them,
// at once or on a loader thread, and the reset of look-up tables and connections.
#include "QOR_CalSDK/DeviceLayer.h"
#include "QOR_CalSDK/src/qor_calSDK.h"
#include "QOR_CalSDK/src/qor_display.h"
#include "QOR_Instruments/instrument.h"
#include "QOR_Instruments/mtMeasure.h"
#include "foundation/ApplicationServices.h"

#include <filesystem>

namespace {

const char* const kReloadLog = "loadProfileTest.log";

} // namespace

void QORCalibratorPrivate::setLoadedProfileStatus(const std::string& status)
{
    qorMutexLocker hold(mLoadedProfileStatusMutex);
    mLoadedProfileStatus = status;
}

bool QORCalibratorPrivate::reloadDisplayProfile(bool matching) { return onReloadProfile(matching); }

bool QORCalibratorPrivate::onReloadProfile(bool matching)
{
    ApplicationServices::appendLog(kReloadLog, "Entering onReloadProfile with matching parameters set to:%s\n",
                                   matching ? "true" : "false");
    // A measurement set-up or run owns the display meanwhile.
    qorDisplayParameters* selected = selectedWhileIdle();
    if (!selected)
        return false;
    qorDisplay* display = selected->mDisplay;
    ApplicationServices::appendLog(kReloadLog, "This display is: %s\n\n", display->displayName());
    if (!onCheckCurrentMonitorConnection(false)) {
        mLogs.printf("no display connection\n");
        ApplicationServices::appendLog(kReloadLog, "Leaving onReloadProfile: no valid plugin\n\n");
        return false;
    }
    display->locateCurrentProfile();
    std::string path = display->mProfileFile.absFilePath();
    if (matching) {
        makeDefaultProfilePath();
        std::error_code ec;
        if (!mCustomProfilePath.empty() && std::filesystem::is_regular_file(mCustomProfilePath, ec))
            path = mCustomProfilePath;
        else
            ApplicationServices::appendLog(
                kReloadLog, "--the matching profile does not exist, lets load a default display profile\n");
    }
    if (display->setSystemProfile(path, true)) {
        ApplicationServices::appendLog("viewer.log", "Display profile loaded\n");
        ApplicationServices::appendLog(kReloadLog,
                                       "Leaving onReloadProfile: we have just set and loaded the profile\n\n");
        return true;
    }
    // The display keeps the profile the system had.
    ApplicationServices::appendLog(kReloadLog,
                                   "---we have failed to set the profile, lets try the current system profile\n");
    ApplicationServices::appendLog("viewer.log", "Display profile loaded\n");
    ApplicationServices::appendLog(kReloadLog,
                                   "Leaving onReloadProfile: we have just set the current system profile\n\n");
    return false;
}

bool QORCalibratorPrivate::reloadAllDisplayProfiles(bool matching)
{
    qorDisplayParameters* before = getSelected();
    qorDisplay* beforeDisplay = before ? before->mDisplay : nullptr;
    bool all = true;
    for (size_t i = 0; i < mDisplays.size(); ++i) {
        setSelected(static_cast<int>(i));
        // Every display is reloaded, whatever happened to the one before.
        if (!onReloadProfile(matching))
            all = false;
    }
    if (before) {
        int index = -1;
        for (size_t i = 0; i < mDisplays.size(); ++i)
            if (mDisplays[i].mDisplay == beforeDisplay)
                index = static_cast<int>(i);
        mLogs.printf("**seSelected(%d) back from reloadAllDisplayProfiles\n", index);
        setSelected(index);
    }
    return all;
}

// ---- loader threads ----

bool QORCalibratorPrivate::reloadDisplayProfileThreaded(bool matching) { return onReloadProfileThreaded(matching); }

namespace {

// What a loader thread works with: its own copy, taken when it is started.
struct profileLoaderArguments {
    QORCalibratorPrivate* calibrator;
    bool matching;
    bool allDisplays;
};

} // namespace

// One loader of each kind at a time. The busy test, the reclaiming of a finished loader
// and the start of the next are one step under the loader lock, and each thread gets its
// arguments by value, so that no request can change what a running loader reads.
static bool startProfileLoader(QORCalibratorPrivate& calibrator, bool allDisplays, bool matching)
{
    std::unique_ptr<std::thread>& handle =
        allDisplays ? calibrator.mLoadAllProfilesThread : calibrator.mLoadProfileThread;
    bool& running = allDisplays ? calibrator.mLoadAllProfilesRunning : calibrator.mLoadProfileRunning;
    qorMutexLocker hold(calibrator.mProfileLoaderMutex);
    if (running) {
        calibrator.setLoadedProfileStatus("busy");
        return false;
    }
    // A loader of this kind that has finished: its thread has nothing left but to return.
    if (handle && handle->joinable())
        handle->join();
    running = true;
    calibrator.setLoadedProfileStatus("loading");
    const profileLoaderArguments arguments{&calibrator, matching, allDisplays};
    handle = std::make_unique<std::thread>([arguments] {
        QORCalibratorPrivate& self = *arguments.calibrator;
        const bool loaded = arguments.allDisplays ? self.reloadAllDisplayProfiles(arguments.matching)
                                                  : self.onReloadProfile(arguments.matching);
        self.setLoadedProfileStatus(loaded ? "loaded" : "error");
        qorMutexLocker done(self.mProfileLoaderMutex);
        (arguments.allDisplays ? self.mLoadAllProfilesRunning : self.mLoadProfileRunning) = false;
    });
    return true;
}

bool QORCalibratorPrivate::onReloadProfileThreaded(bool matching) { return startProfileLoader(*this, false, matching); }

bool QORCalibratorPrivate::reloadAllDisplayProfilesThreaded(bool matching)
{
    return startProfileLoader(*this, true, matching);
}

void QORCalibratorPrivate::joinProfileLoaders()
{
    for (std::unique_ptr<std::thread>* handle : {&mLoadProfileThread, &mLoadAllProfilesThread}) {
        std::unique_ptr<std::thread> thread;
        {
            qorMutexLocker hold(mProfileLoaderMutex);
            thread = std::move(*handle);
        }
        // Joined outside the lock: the loader takes it once more to say it has ended.
        if (thread && thread->joinable())
            thread->join();
    }
}

// ---- look-up tables and connections ----

bool QORCalibratorPrivate::resetDisplayLUTs() { return onResetLUTs(); }

bool QORCalibratorPrivate::onResetLUTs()
{
    if (!mSetupConnecting && mSetupStep != 0)
        return false;
    qorDisplayParameters* selected = getSelected();
    if (!selected || !selected->mDisplay || !onCheckCurrentMonitorConnection(false))
        return false;
    qorDisplay* display = selected->mDisplay;
    if (display->mCalibrator)
        display->mCalibrator->DoSetTempVideoLuts(true);
    return display->factoryReset(0);
}

void QORCalibratorPrivate::resetCalibrationConnections()
{
    // The next connection binds each display's monitor plug-in again.
    for (qorDisplayParameters& record : mDisplays)
        if (record.mDisplay)
            record.mDisplay->mMonitorPluginName.clear();
    if (instrument::sEnabled) {
        mCurrentSensor = nullptr;
        mtMeasure::sMEAS.mInstrument = nullptr;
    }
    mSensorRef = nullptr;
    mtMeasure::sMEAS.setSensor(nullptr);
}
