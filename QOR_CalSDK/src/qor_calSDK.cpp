// The calibrator's instance and life cycle: the process-wide pointers, creation and
// destruction, construction with its log files and folders, initialisation with the
// display-sleep hold, the reaction to changed parameters, and termination.
#include "QOR_CalSDK/src/qor_calSDK.h"

#include "QOR_CalSDK/DeviceLayer.h"
#include "QOR_CalSDK/MonitorCalibration.h"
#include "QOR_Display/ExtendedDisplayServices.h"
#include "QOR_Display/displayParamsLookup.h"
#include "QOR_Display/booths/viewBoothDevice.h"
#include "QOR_Instruments/instrument.h"
#include "QOR_Instruments/mtMeasure.h"
#include "foundation/ApplicationServices.h"
#include "foundation/HandyServices.h"
#include "foundation/OSXServices.h"
#include "foundation/Plugins/UUPluginMgr.h"
#include "foundation/UniversalUtilities/color/UUDisplay.h"
#include "foundation/qorPathFormat.h"
#include "platform/displaysleep/displaySleep.h"

#include <sys/stat.h>

#include <cstdio>

// Both pointers name the same object. The constructor sets them, and the destructor clears each
// one only while it still points to the object being destroyed.
QORCalibrator* qorSDK = nullptr;
QORCalibratorPrivate* qorSDKPrivate = nullptr;
logz gCalLogs("calibrator");

namespace {
// Log files that describe one calibrator's life; they start empty with each calibrator.
const char* const kClearedLogs[] = {"MEAS_TIME.log", "MEAS.log", "Gamma.log", "calibrator.log",
                                    ApplicationServices::kDebugLog};
// Used as a printf format, so it must keep exactly one %s, which the constructor fills with the
// version text.
const char* const kBanner = "\n\n-------------------------------------------------------------------\n"
                            "calibrator version:%s\n"
                            "-------------------------------------------------------------------\n\n";
const char* const kGenericMonitorPlugin = "Generic LCD Monitor";

// The display's folder name is made of display names and target texts that come from
// outside (the display, the page): it stays one plain name inside the display manager
// folder. Names that are already safe are kept as they are.
std::string displayFolderName(const std::string& name)
{
    // filterDisplayName does the main filtering; the loop then turns control characters it left,
    // such as a tab or a line feed, into '-'.
    std::string safe = filterDisplayName(name);
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative, compare
    // below 0x20 and be replaced, spoiling accented names.
    for (char& c : safe)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '-';
    return safe;
}

} // namespace

// ---- creation and destruction ----
bool QORCreateCalibrator(std::shared_ptr<qorViewerInstance> instance, const std::string& resourcesPath,
                         const std::string& defaultMonitorPlugin)
{
    // A calibrator that already exists is kept and the call succeeds; the instance, path and
    // plug-in name passed this time are then ignored.
    if (qorSDKPrivate)
        return true;
    // The pointer isn't stored here because the constructor publishes the object in qorSDKPrivate,
    // through which QORDestroyCalibrator later deletes it.
    auto* calibrator = new QORCalibratorPrivate(std::move(instance), resourcesPath);
    calibrator->setDefaultMonitorPluginName(defaultMonitorPlugin);
    return calibrator->initialize();
}

void QORDestroyCalibrator()
{
    if (!qorSDKPrivate)
        return;
    std::fprintf(stderr, "QUITTING calibrator\n");
    delete qorSDKPrivate;
    qorSDKPrivate = nullptr;
}

// ---- construction ----
QORCalibratorPrivate::QORCalibratorPrivate(std::shared_ptr<qorViewerInstance> instance,
                                           const std::string& resourcesPath)
    : mViewerInstance(std::move(instance))
{
    displayPluginInterface_setDefaults(mMonitorInterface);
    std::fprintf(stderr, "RESOURCES PATH=%s\n", resourcesPath.c_str());
    // Clearing has to come before the banners below, which would otherwise be wiped from
    // calibrator.log and the debug log.
    for (const char* name : kClearedLogs)
        ApplicationServices::clearLog(name);
    const std::string version = getVersion();
    ApplicationServices::appendLog("calibrator.log", kBanner, version.c_str());
    ApplicationServices::appendLog(ApplicationServices::kDebugLog, kBanner, version.c_str());

    // From here on other code can reach this object through the globals, although initialize has
    // not run yet and the folders are still unset.
    qorSDKPrivate = this;
    qorSDK = this;

    ExtendedDisplayServices::initializeGlobalResources(resourcesPath, false);
    MonCalib::fProfileGridRes = 2;

    viewBoothDevice::mResourcesPath = resourcesPath;
    // The calibrator makes the display folders itself (onChangedParameters).
    gUUDisplay_Common_DoNotMakeDisplayFolder = 1;

    // With an empty path mResourcesFolder stays unset, and so do the profiles folder below and the
    // instrument and monitor folders in initialize.
    if (!resourcesPath.empty())
        mResourcesFolder = qorDir(resourcesPath);
    else
        ApplicationServices::appendLog("calibrator.log", "***Undefined Calibrator resources folder path!\n");

    mDisplayManagerFolder = qorDir(commonFolders::getUserTmpPath("Zuvezav Urorevo"));
    mHistoryFolder = qorDir(commonFolders::getUserTmpPath("History"));
    // The parent folder is made here because onChangedParameters creates one subfolder per
    // selected display inside it.
    mDisplayManagerFolder.mkdir();
    mHistoryFolder.mkdir();
    if (!mResourcesFolder.path().empty())
        mProfilesFolder = qorDir(mResourcesFolder.filePath("Support/Profiles"));
    ApplicationServices::appendLog("calibrator.log", "History folder: %s\n", mHistoryFolder.path().c_str());

    const int minor = OSXServices::getOSXVersionComponent(1);
    mLogs.printf("OS VERSION is %d\n", minor);
    mNewerOS = minor > 9;

    // The marker file is looked up once per calibrator; adding or removing it later does not
    // change what isFullscreenCalibrationWidget answers.
    mNoBackgroundMarker = fileExists(commonFolders::getSharedSupportPath("NOBACKGROUND.txt", true));
}

QORCalibratorPrivate::~QORCalibratorPrivate()
{
    // Runs first, while the global pointers still name this object. Called from a destructor,
    // virtual calls made during terminate reach this class's own versions, not the overrides of a
    // subclass.
    terminate();
    if (qorSDKPrivate == this)
        qorSDKPrivate = nullptr;
    if (qorSDK == this)
        qorSDK = nullptr;
    // The display calibrators of the device layer go with the calibrator.
    QOR_Cleanup();
}

// ---- display-sleep hold ----
bool QORCalibratorPrivate::setPreventSleep(bool on)
{
    if (on)
        return displaySleepPrevent();
    displaySleepAllow();
    return false;
}

bool QORCalibratorPrivate::isPreventingSleep() { return displaySleepPrevented(); }

// ---- initialisation ----
bool QORCalibratorPrivate::initialize()
{
    mLogs.printf("initialize\n");
    // Takes the hold only if none is in force; terminate releases it.
    if (!isPreventingSleep())
        setPreventSleep(true);

    mIlluminants.push_back("D50");
    mIlluminants.push_back("D65");

    // The plug-in folders must be set before enumerateDevices.
    if (!mResourcesFolder.path().empty()) {
        mSensorPluginFolder = qorDir(mResourcesFolder.filePath("Instruments"));
        mMonitorPluginFolder = qorDir(mResourcesFolder.filePath("Monitors"));
    }
    mLogs.printf("sensorPath=%s\n", mSensorPluginFolder.path().c_str());
    mLogs.printf("monitorPath=%s\n", mMonitorPluginFolder.path().c_str());

    enumerateDevices();
    // Needs the sensor list, so it follows the enumeration; the name chosen here is what
    // onChangedParameters hands to switchSensorPlugin at the end.
    mSensorParameters.mPluginName = getDefaultSensorPlugin();
    setDefaultMonitorPlugin();

    mDetectingDisplays = false;
    mSensorAperture = 0;
    // Both sensor pointers start at null before onChangedParameters switches to the chosen sensor.
    mSensorRef = nullptr;
    mCurrentSensor = nullptr;
    onChangedParameters(true, true, true);
    return true;
}

std::string QORCalibratorPrivate::getDefaultSensorPlugin()
{
    // With an empty list the answer is a translated message rather than a plug-in name, and
    // initialize stores it in mPluginName all the same.
    if (mSensorPluginNames.empty())
        return uitr("No sensor plugin available");
    return mSensorPluginNames.front();
}

std::string QORCalibratorPrivate::getDefaultMonitorPlugin()
{
    return mDefaultMonitorPluginName.empty() ? kGenericMonitorPlugin : mDefaultMonitorPluginName;
}

void QORCalibratorPrivate::setDefaultMonitorPlugin()
{
    mLogs.printf("setDefaultMonitorPlugin\n");
    // Each record is bound to the plug-in it already names, selected or not;
    // getDefaultMonitorPlugin is not consulted here. Records without a display object are passed
    // over.
    for (qorDisplayParameters& record : mDisplays) {
        mLogs.printf("switchMonitorPlugin in switchMonitorPlugin() to: %s\n", record.mPluginName.c_str());
        if (record.mDisplay)
            qorDisplaySwitchMonitorPlugin(record.mDisplay, record.mPluginName);
    }
}

bool QORCalibratorPrivate::onChangedParameters(bool monitorPluginsChanged, bool sensorChanged,
                                               bool displayFoldersChanged)
{
    // Only selected displays are handled. The first failure returns at once, leaving later
    // records, the default profile path and the sensor switch undone. With only sensorChanged set,
    // the loop changes nothing and the answer is that of switchSensorPlugin.
    for (qorDisplayParameters& record : mDisplays) {
        if (!record.isSelected())
            continue;
        if (displayFoldersChanged) {
            clearLastDateProfileString();
            // The resolution is part of the name, so one display gets a separate folder per size:
            // a parameter string "Panel_D65" at 2560 by 1440 gives "Panel_D65_2560x1440".
            const std::string name =
                displayFolderName(makeDisplayParametersString(&record) + "_" + std::to_string(record.getWidth()) + "x" +
                                  std::to_string(record.getHeight()));
            if (!mDisplayManagerFolder.mkdir(name.c_str())) {
                recordError(20, "");
                uiShowError();
                return false;
            }
            if (record.mDisplay)
                qorDisplaySetSettingsFolder(record.mDisplay, qorDir(mDisplayManagerFolder.filePath(name)));
        }
        if (monitorPluginsChanged) {
            mLogs.printf("switchMonitorPlugin in onChangedParameters() to: %s\n", record.mPluginName.c_str());
            // A record without a display object counts as success; only a refused switch ends the
            // call with false.
            if (record.mDisplay && !qorDisplaySwitchMonitorPlugin(record.mDisplay, record.mPluginName))
                return false;
        }
    }
    if (monitorPluginsChanged || displayFoldersChanged)
        makeDefaultProfilePath();
    if (sensorChanged)
        return switchSensorPlugin(mSensorParameters.pluginName());
    return true;
}

// ---- termination ----
void QORCalibratorPrivate::terminate()
{
    // A background display-connection check still uses the displays.
    waitForConnectionCheck();
    // A profile loader still running reads the displays and sensors released below.
    joinProfileLoaders();
    setPreventSleep(false);

    // The host's callbacks are detached before anything is released, so the teardown below cannot
    // call back through them.
    setAdditionalProgressCallback(nullptr, nullptr);
    setMeasureNativeCompletedCallback(nullptr);
    setInjectInICCProfileCallback(nullptr);
    // The monitor interface record has its own pointers for these two callbacks, so they are
    // cleared as well as the calibrator's.
    mMonitorInterface.nativeMeasured = nullptr;
    mMonitorInterface.injectInICCProfile = nullptr;
    setPatchWindowHandle(nullptr);

    if (viewBoothDevice::mCurrentBooth)
        viewBoothDevice::mCurrentBooth->setLightLum(0.0f, true);

    // Every borrowed sensor pointer, including those held by the shared mtMeasure object, is
    // dropped before the instruments and the plug-in manager go; otherwise it would dangle.
    mSensorRef = nullptr;
    mtMeasure::sMEAS.setSensor(nullptr);
    mtMeasure::sMEAS.mInstrument = nullptr;
    mCurrentSensor = nullptr;
    // The listed instruments go with their drivers and their manager.
    mListedSensors.clear();
    if (instrument::sEnabled)
        instrument::releaseInstruments();

    mSensorPluginManager.reset();

    // Must run while the display objects still exist, since it writes their plug-in and DDC
    // choices through this calibrator; freeDisplays deletes them at the end.
    for (qorDisplayParameters& record : mDisplays)
        if (record.mDisplay)
            qorDisplayForgetMonitorPlugin(record.mDisplay, *this);

    logz terminateLog("SDK terminate");
    terminateLog.printfRed("calling destroyMeasurementTask()\n");
    // The measurement task and its thread are dealt with before freeDisplays, because a run works
    // on the display objects.
    destroyMeasurementTask();
    reclaimCalibrationThread();
    freeDisplays();
}

void QORCalibratorPrivate::freeDisplays()
{
    // The records own their display objects. Emptying the list afterwards makes a second call
    // harmless, as it finds nothing to delete.
    for (qorDisplayParameters& record : mDisplays) {
        if (record.mDisplay)
            qorDisplayDelete(record.mDisplay);
        record.mDisplay = nullptr;
    }
    mDisplays.clear();
}

// ---- the measurement widget ----
bool QORCalibratorPrivate::isFullscreenCalibrationWidget()
{
    // The marker file or a switched-off black background rules out full screen before any host
    // hook is asked.
    if (mNoBackgroundMarker || !mShowBlackBackground)
        return false;
    const qorCalibratorHostHooks& hooks = qorCalibratorHooks();
    // Without the hook the mask counts as on, which gives full screen.
    const bool maskOver = hooks.calibrationMaskOverByUser ? hooks.calibrationMaskOverByUser() : true;
    if (maskOver)
        return true;
    // With the mask off, only running inside the desktop client prevents full screen; a missing
    // isKXClient hook counts as not being inside it, so the answer is true.
    return !(hooks.isKXClient && hooks.isKXClient());
}

bool QORCalibratorPrivate::isCalibrationWidget() { return true; }
