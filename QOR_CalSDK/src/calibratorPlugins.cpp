// The calibrator's plug-in lists and its one sensor: a direct instrument driver or a
// sensor plug-in, selected, connected, checked, calibrated and disconnected, always with
// the measurement-task mutex held around calls that may overlap a running measurement.
#include "Profiling/xyz.h"
#include "QOR_CalSDK/src/qor_calSDK.h"
#include "QOR_CalSDK/src/qor_display.h"
#include "QOR_Display/displayParams.h"
#include "QOR_Instruments/UUPluginInstrument.h"
#include "QOR_Instruments/instrument.h"
#include "QOR_Instruments/instrumentHosting.h"
#include "QOR_Instruments/mtMeasure.h"
#include "QOR_Monitors/monitorHosting.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Plugins/UUPluginMgr.h"

#include <cstdio>
#include <memory>
#include <mutex>

namespace {

// Keeps at most one sensor current, as a direct driver in mCurrentSensor or as a plug-in in
// mSensorRef, and mirrors the choice into mtMeasure::sMEAS. Enumeration builds the plug-in
// managers and the list of sensors; switchSensorPlugin then resolves a name, trying drivers before
// plug-ins, and the connect, check, aperture, calibrate and measure methods branch on which
// pointer is set. A plug-in can be selected only once enumerateSensorPlugins has made the manager
// that the lookup goes through. Failures come back as false, in many cases with a code handed to
// recordError.
const char* const kPluginAppCode = "*VQTM*";
// The aperture code of display measurement.
constexpr long kDisplayAperture = 34;
// Measurement types and self-calibration codes of display and ambient measurement.
constexpr long kMeasureDisplay = 50, kMeasureAmbient = 52;
constexpr long kCalibrateDisplay = 98, kCalibrateAmbient = 97;
// The error table's codes of a sensor that is not there and of one that failed to connect.
constexpr int16_t kNoSensorConnected = 4, kSensorConnectionError = 5;
// The error table's code of a sensor name that no instrument has.
constexpr int16_t kSensorPluginNotFound = 12;
// A running measurement gets this many polls of 100 ms to end before a disconnection.
constexpr int kDisconnectPolls = 10;

bool pluginMeasuring(UUPluginInstrument* sensor)
{
    // A null sensor, or one without a record, counts as not measuring, so the polling loop in
    // disconnectSensor ends at once instead of reading through null.
    const UTInstrument_data* state = sensor ? sensor->mGetInstrumentRecord() : nullptr;
    return state && state->measuring;
}

bool pluginConnected(UUPluginInstrument* sensor)
{
    // The same null handling as in pluginMeasuring: without a record the answer is "not
    // connected", which sends checkSensorConnection on to its connection attempt.
    const UTInstrument_data* state = sensor ? sensor->mGetInstrumentRecord() : nullptr;
    return state && state->connected;
}

// A new manager of one kind of plug-in: this debug level, the kind's host callback and the
// calibrator's application code.
std::unique_ptr<UUPluginMgr> newPluginManager(long debug, UTPlugin_CallbackProc callback)
{
    auto manager = std::make_unique<UUPluginMgr>();
    // The debug level, callback and application code are set before the manager is handed out, so
    // they are in place when the caller lists the plug-ins.
    manager->mEnableDebug(debug);
    manager->mSetPluginCallback(callback);
    manager->mSetAppCode(kPluginAppCode);
    return manager;
}

} // namespace

bool QORCalibratorPrivate::enumerateMonitorPlugins()
{
    // The manager doubles as the mark that enumeration has run: later calls stop here and keep the
    // names as they are. enumerateSensorPlugins, by contrast, builds a new manager at each call.
    if (mMonitorPluginManager)
        return true;
    mMonitorPluginNames.clear();
    mSpecificDefaultMonitorName.clear();
    mMonitorPluginManager = newPluginManager(uiPrefReadNum("/Debugging/Monitors", 0), monitorsPluginCallback);
    UUPluginMonitor prototype;
    const bool listed = mMonitorPluginManager->mListPlugins(mMonitorPluginFolder.path().c_str(), &prototype) == 0;
    if (listed) {
        // No count is asked for: the index climbs from 0 until the manager has no plug-in for it.
        for (short i = 0;; ++i) {
            UUPlugin* plugin = mMonitorPluginManager->mFindPluginByIndex(i);
            if (!plugin)
                break;
            // A plug-in without a record is kept under an empty name, so a position in
            // mMonitorPluginNames stays equal to the manager's index.
            const std::string name = plugin->mGetRecord() ? plugin->mGetRecord()->uiName : "";
            mMonitorPluginNames.push_back(name);
            mLogs.printf("monitor plugin found: %s\n", name.c_str());
        }
        // The default name is asked for only after a successful listing; otherwise it stays empty
        // from the clearing above.
        if (mSpecificDefaultMonitorNameCallback)
            mSpecificDefaultMonitorName = mSpecificDefaultMonitorNameCallback();
    }
    return listed;
}

bool QORCalibratorPrivate::enumerateSensorPlugins()
{
    // The old entries hold pointers to plug-ins of the manager that is replaced below, so they are
    // dropped first.
    mListedSensors.clear();
    // Each entry is a name, a driver and a plug-in. Driver entries leave the plug-in null and
    // plug-in entries leave the driver null, which is how sensorsThere tells them apart.
    if (instrument::sEnabled)
        for (instrument* driver : instrument::enumerateSupportedInstruments(mSensorPluginFolder.path()))
            mListedSensors.push_back({driver->uiname(), driver, nullptr});

    // The selected plug-in belongs to the manager about to be replaced.
    if (mSensorRef) {
        // sMEAS holds its own pointer to the same plug-in, so both are cleared before the manager
        // changes. After this a plug-in has to be selected again by name, while a current driver
        // is left as it is.
        mtMeasure::sMEAS.setSensor(nullptr);
        mSensorRef = nullptr;
    }
    mSensorPluginManager = newPluginManager(uiPrefReadNum("/Debugging/Instruments", 0), sensorsPluginCallback);
    UUPluginInstrument prototype;
    const bool listed = mSensorPluginManager->mListPluginsSimple(mSensorPluginFolder.path().c_str(), &prototype) == 0;
    if (listed)
        for (short i = 0;; ++i) {
            UUPlugin* plugin = mSensorPluginManager->mFindPluginByIndex(i);
            if (!plugin)
                break;
            // The cast gives null for a plug-in that is not a UUPluginInstrument, so users of the
            // list must test the pointer.
            mListedSensors.push_back({plugin->mGetRecord() ? plugin->mGetRecord()->uiName : "", nullptr,
                                      dynamic_cast<UUPluginInstrument*>(plugin)});
        }
    // The stored names are a snapshot of which devices were there at this moment; connectSensor
    // calls sensorsThere again to get the present state.
    mSensorPluginNames = sensorsThere();
    return listed;
}

std::vector<std::string> QORCalibratorPrivate::sensorsThere()
{
    // The instruments whose device is there come first (the first is the one selected by
    // default), each group in the catalogues' order. One whose library is missing and of
    // whose kind colord has none is not offered: choosing it could only fail.
    std::vector<std::string> attached, possible;
    // Example: with A possible, B attached, C missing and D attached, in that order, the result is
    // B, D, A.
    for (const listedSensor& sensor : mListedSensors) {
        const bool there =
            sensor.driver ? sensor.driver->deviceAttached() : sensor.plugin && sensor.plugin->mDeviceAttached();
        // This counts only for a device that is not there, as the attached test below comes first.
        // An entry with neither pointer is neither attached nor missing and so lands in the second
        // group.
        const bool missing =
            sensor.driver ? sensor.driver->deviceMissing() : sensor.plugin && sensor.plugin->mDeviceMissing();
        if (there)
            attached.push_back(sensor.name);
        else if (!missing)
            possible.push_back(sensor.name);
    }
    attached.insert(attached.end(), possible.begin(), possible.end());
    return attached;
}

bool QORCalibratorPrivate::setSensorParameters(std::string sensor, bool enableSounds)
{
    // Unchanged values return early, so onChangedParameters runs only for a real change of name or
    // sound setting.
    if (mSensorParameters.mPluginName == sensor && mSensorParameters.mEnableSounds == enableSounds)
        return true;
    // Both values are stored before onChangedParameters is called, so code that it reaches reads
    // the new choice.
    mSensorParameters.mPluginName = sensor;
    mSensorParameters.mEnableSounds = enableSounds;
    return onChangedParameters(false, true, false);
}

bool QORCalibratorPrivate::switchSensorPlugin(const std::string& sensor)
{
    // Drivers take precedence: the plug-in manager is consulted only when no driver has this name.
    // A successful driver selection also drops the plug-in, so the two pointers are not both set
    // afterwards.
    if (instrument::sEnabled) {
        if (mCurrentSensor) {
            // Choosing the current driver again changes nothing and keeps its connection open.
            // connectSensor and checkSensorConnection rely on this, since they call this method
            // each time.
            if (mCurrentSensor->uiname() == sensor)
                return true;
            // The old driver is disconnected and forgotten before the new name is looked up, so a
            // name that turns out to be unknown leaves no driver selected.
            qorMutexLocker hold(mMeasurementTaskMutex);
            mCurrentSensor->disconnect();
            mCurrentSensor = nullptr;
            mtMeasure::sMEAS.mInstrument = nullptr;
        }
        if (instrument* driver = instrument::getByUIname(sensor)) {
            mCurrentSensor = driver;
            // The plug-in is disconnected before its pointer is dropped; afterwards
            // disconnectSensor could no longer reach it.
            if (mSensorRef) {
                qorMutexLocker hold(mMeasurementTaskMutex);
                mSensorRef->mDisconnect();
                mSensorRef = nullptr;
            }
            mtMeasure::sMEAS.setSensor(nullptr);
            mtMeasure::sMEAS.mInstrument = driver;
            return true;
        }
    }
    // Reached when no driver took the name. A plug-in name needs the manager that
    // enumerateSensorPlugins creates.
    if (!mSensorPluginManager) {
        recordError(11, "");
        return false;
    }
    // An unknown name and a plug-in of another type both end as null here, and both are handled
    // below as a sensor that was not found.
    auto* found = dynamic_cast<UUPluginInstrument*>(mSensorPluginManager->mFindPluginByUIName(sensor.c_str()));
    // Reselecting the current plug-in only resets its abort flag and leaves the connection alone.
    // The test of mSensorRef keeps two null pointers from counting as the same sensor.
    if (mSensorRef && found == mSensorRef) {
        mSensorRef->mSetAbortNow(false);
    } else {
        if (mSensorRef) {
            qorMutexLocker hold(mMeasurementTaskMutex);
            mSensorRef->mDisconnect();
        }
        // This may store null: the previous plug-in is already disconnected by then, so a failed
        // selection leaves no sensor rather than the old one.
        mSensorRef = found;
        if (mSensorRef)
            mSensorRef->mSetAbortNow(false);
    }
    mtMeasure::sMEAS.setSensor(mSensorRef);
    if (!mSensorRef) {
        // A name that is no instrument's, while none is there at all, is no sensor connected.
        recordError(sensorsThere().empty() ? kNoSensorConnected : kSensorPluginNotFound, "");
        return false;
    }
    // The sound setting is passed on at every successful plug-in selection, including a
    // reselection. Drivers have returned earlier and do not receive it.
    mSensorRef->mSetEnableSounds(mSensorParameters.mEnableSounds ? 1 : 0);
    return true;
}

bool QORCalibratorPrivate::refreshSensorPlugin()
{
    // An empty name is refused here without recording an error and without touching the current
    // sensor; switchSensorPlugin would disconnect it while searching.
    if (mSensorParameters.mPluginName.empty())
        return false;
    return switchSensorPlugin(mSensorParameters.mPluginName);
}

bool QORCalibratorPrivate::connectSensor()
{
    mLogs.printf("connectSensor...\n");
    // With no instrument there at all, whatever name was chosen (none, when the list was
    // empty) the user is told that no sensor is connected.
    if (sensorsThere().empty()) {
        recordError(kNoSensorConnected, "");
        return false;
    }
    if (!switchSensorPlugin(mSensorParameters.mPluginName))
        return false;
    bool connected = false;
    {
        // One lock spans both setting the display index and connecting, so no other holder of the
        // mutex gets in between.
        qorMutexLocker hold(mMeasurementTaskMutex);
        qorDisplayParameters* selected = getSelected();
        if (selected && selected->mDisplay && selected->mDisplay->mMonitorPlugin) {
            // The index is set before connecting. Without a selected display that has a monitor
            // plug-in, the instrument keeps the index it had.
            const int index = static_cast<int>(selected->mDisplay->mMonitorPlugin->mGetEnumIndex());
            if (mCurrentSensor)
                mCurrentSensor->setDisplayIndex(index);
            else if (mSensorRef)
                mSensorRef->mSetDisplayIndex(index);
        }
        // A driver answers with one boolean. A plug-in must both return 0 from mConnect and report
        // itself connected, so a zero return alone is not enough.
        if (mCurrentSensor)
            connected = mCurrentSensor->connect();
        else if (mSensorRef)
            connected = mSensorRef->mConnect() == 0 && mSensorRef->mIsConnected();
        else
            mLogs.printfRed("mSensorRef is null!\n");
    }
    if (!connected) {
        // No library and no device at all is not a connection that failed: the user is told
        // no instrument is connected. A device that is there and does not answer stays a
        // connection error.
        const bool nothingThere =
            mCurrentSensor ? mCurrentSensor->noDeviceNorLibrary() : mSensorRef && mSensorRef->mNoDeviceNorLibrary();
        recordError(nothingThere ? kNoSensorConnected : kSensorConnectionError, "");
        return false;
    }
    return true;
}

bool QORCalibratorPrivate::checkSensorConnection(bool tryConnect)
{
    mLogs.printf("checkSensorConnection plugin=%s\n", mSensorParameters.mPluginName.c_str());
    if (instrument::sEnabled)
        mtMeasure::sMEAS.setCancel(false);
    if (mSensorRef)
        mSensorRef->mSetAbortNow(false);
    if (!switchSensorPlugin(mSensorParameters.mPluginName))
        return false;
    // A sensor that is already connected passes without any connection attempt, and its connection
    // stays open.
    if (mCurrentSensor ? mCurrentSensor->connected() : pluginConnected(mSensorRef))
        return true;
    // A caller that does not want a connection attempt gets error 3 for a sensor that is selected
    // but not connected.
    if (!tryConnect) {
        recordError(3, "");
        return false;
    }
    if (!connectSensor())
        return false;
    // The connection was only a trial and is closed again, while the sensor stays selected because
    // forget is false. True therefore means that the sensor can be connected, not that it is
    // connected now.
    disconnectSensor(false);
    return true;
}

bool QORCalibratorPrivate::onCheckSensorConnection()
{
    logz channel("onCheckSensorConnection");
    channel.printf("testing\n");
    // While a setup step other than connecting is running, the test is refused before anything is
    // disconnected, and the status text keeps its last value.
    if (mSetupStep != 0 && !mSetupConnecting) {
        channel.printf("is measuring...\n");
        return false;
    }
    channel.printf("disconnectSensor...\n");
    // Disconnecting first keeps checkSensorConnection from taking its shortcut for a connected
    // sensor, so the result comes from a fresh connection attempt.
    disconnectSensor(false);
    if (checkSensorConnection(true)) {
        channel.printf("responding...\n");
        mSensorParameters.mStatusText = uitr("(Responding)");
        return true;
    }
    channel.printf("failing...\n");
    mSensorParameters.mStatusText = uitr("(Failing)");
    return false;
}

bool QORCalibratorPrivate::disconnectSensor(bool forget)
{
    if (instrument::sEnabled && mCurrentSensor) {
        mLogs.printf("disconnectSensor...\n");
        if (mCurrentSensor->measuring()) {
            mtMeasure::sMEAS.setCancel(false);
            // At most 10 polls with a sleep of 100 ms each, so about one second plus the time of
            // the checks; after that the disconnection goes ahead even if the sensor still reports
            // measuring. The lock is taken anew for each poll and kept through its sleep.
            for (int i = 0; i < kDisconnectPolls && mCurrentSensor->measuring(); ++i) {
                qorMutexLocker hold(mMeasurementTaskMutex);
                mCurrentSensor->checkMeasurement();
                ApplicationServices::sleep(100);
            }
        }
        mLogs.printf("disconnectSensor...disconnect pi=%p\n", static_cast<void*>(mCurrentSensor));
        mCurrentSensor->disconnect();
        // Without forget the driver stays selected and can be connected again without a lookup.
        // With it, the copy in sMEAS has to be cleared as well.
        if (forget) {
            mCurrentSensor = nullptr;
            mtMeasure::sMEAS.mInstrument = nullptr;
        }
        return true;
    }
    // With no sensor selected there is nothing to close, which counts as success.
    if (!mSensorRef)
        return true;
    mLogs.printf("disconnectSensor...\n");
    if (pluginMeasuring(mSensorRef)) {
        mSensorRef->mSetAbortNow(false);
        // The same bounded wait as for a driver, with the state read afresh from the plug-in's
        // record before each poll.
        for (int i = 0; i < kDisconnectPolls && pluginMeasuring(mSensorRef); ++i) {
            qorMutexLocker hold(mMeasurementTaskMutex);
            mSensorRef->mCheckMeasurement();
            ApplicationServices::sleep(100);
        }
    }
    mLogs.printf("disconnectSensor...disconnect pi=%p\n", static_cast<void*>(mSensorRef));
    bool result = true;
    // A disconnection error makes the result false but does not stop the method: forget is still
    // carried out below.
    if (mSensorRef->mDisconnect() != 0) {
        mLogs.printf("disconnectSensor...disconnect error pi=%p\n", static_cast<void*>(mSensorRef));
        mSensorRef->mSetAbortNow(false);
        result = false;
    }
    if (forget) {
        mSensorRef = nullptr;
        mtMeasure::sMEAS.setSensor(nullptr);
    }
    mLogs.printf("disconnectSensor...done\n");
    return result;
}

bool QORCalibratorPrivate::checkSensorRequiresCalibration()
{
    // Either kind of calibration is enough for true. With no sensor at all the answer is false,
    // not an error.
    if (mCurrentSensor)
        return mCurrentSensor->blackCalibrationRequired() || mCurrentSensor->whiteCalibrationRequired();
    if (mSensorRef)
        return mSensorRef->mBlackCalibrationRequired() || mSensorRef->mWhiteCalibrationRequired();
    return false;
}

bool QORCalibratorPrivate::setSensorAperture()
{
    if (mCurrentSensor) {
        qorMutexLocker hold(mMeasurementTaskMutex);
        // A driver chooses the aperture itself, so no code is passed and mSensorAperture is not
        // updated on this path.
        if (!mCurrentSensor->setAperture()) {
            recordError(7, "");
            return false;
        }
        return true;
    }
    // No sensor counts as success here and in calibrateSensor, so callers that need one must check
    // for it themselves.
    if (!mSensorRef)
        return true;
    qorMutexLocker hold(mMeasurementTaskMutex);
    long result = 0;
    const UTInstrument_data* state = mSensorRef->mGetInstrumentRecord();
    // The aperture is set only when the record is absent or shows another one; a plug-in already
    // at 34 keeps result 0 and goes straight to the success path.
    if (!state || state->aperture != kDisplayAperture)
        result = mSensorRef->mSetAperture(kDisplayAperture);
    if (result != 0) {
        recordError(7, "");
        return false;
    }
    mSensorAperture = kDisplayAperture;
    return true;
}

// For callers that hold the mutex across several calls. Unlike the scoped qorMutexLocker, each
// lock needs its own unlock, also on early returns, or later measurement calls wait for ever.
void QORCalibratorPrivate::mutexMeasurementTaskLock() { mMeasurementTaskMutex.lock(); }

void QORCalibratorPrivate::mutexMeasurementTaskUnlock() { mMeasurementTaskMutex.unlock(); }

bool QORCalibratorPrivate::calibrateSensor(bool ambient, bool checkConnectionFirst)
{
    if (checkConnectionFirst && !checkSensorConnection(true))
        return false;
    // The order is aperture, measurement type, calibration, and each step runs only if the one
    // before succeeded. The recorded code tells which one failed: 7, 8 or 9.
    if (!setSensorAperture())
        return false;
    const long type = ambient ? kMeasureAmbient : kMeasureDisplay;
    if (mCurrentSensor) {
        bool ok;
        {
            // Each step has its own scope, so the mutex is free again before an error is recorded
            // and between the two steps.
            qorMutexLocker hold(mMeasurementTaskMutex);
            ok = mCurrentSensor->setMeasurementType(type);
        }
        if (!ok) {
            recordError(8, "");
            return false;
        }
        {
            qorMutexLocker hold(mMeasurementTaskMutex);
            ok = ambient ? mCurrentSensor->calibrateAmbient() : mCurrentSensor->calibrate();
        }
        if (!ok) {
            recordError(9, "");
            return false;
        }
        return true;
    }
    if (!mSensorRef)
        return true;
    long err;
    {
        qorMutexLocker hold(mMeasurementTaskMutex);
        err = mSensorRef->mSetMeasurementType(type);
    }
    if (err != 0) {
        recordError(8, "");
        return false;
    }
    {
        qorMutexLocker hold(mMeasurementTaskMutex);
        // A plug-in has one calibration call that takes a code, 97 for ambient and 98 for display,
        // where a driver has two separate methods.
        err = mSensorRef->mCalibrate(ambient ? kCalibrateAmbient : kCalibrateDisplay, false);
    }
    if (err != 0) {
        recordError(9, "");
        return false;
    }
    return true;
}

bool QORCalibratorPrivate::doSingleMeasurement(float* XYZ)
{
    // XYZ must have room for three floats. They are written only after a successful reading, so on
    // failure the caller's values are unchanged.
    if (!XYZ || !connectSensor())
        return false;
    calibrateSensor(false, false); // a failed self-calibration still lets the sensor measure
    XYZCol xyz{0, 0, 0};
    SPECTRUM spectrum{};
    if (mCurrentSensor) {
        if (!mCurrentSensor->startMeasurement()) {
            std::fprintf(stderr, "start measurement error\n");
            return false;
        }
        // The order matters: the reading is fetched only after checkMeasurement has succeeded.
        if (!mCurrentSensor->checkMeasurement() || !mCurrentSensor->getMeasurement(&xyz, &spectrum)) {
            std::fprintf(stderr, "measurement error\n");
            return false;
        }
    } else {
        if (!mSensorRef)
            return false;
        std::fprintf(stderr, "doSingleMeasurement\n");
        if (mSensorRef->mStartMeasurement() != 0) {
            std::fprintf(stderr, "start measurement error\n");
            return false;
        }
        if (mSensorRef->mCheckMeasurement() != 0) {
            std::fprintf(stderr, "measurement error\n");
            return false;
        }
        std::fprintf(stderr, "mGetMeasurement\n");
        if (mSensorRef->mGetMeasurement(&xyz, &spectrum) != 0) {
            std::fprintf(stderr, "Error while measuring. Check sensor connection.\n");
            return false;
        }
    }
    XYZ[0] = xyz.X;
    XYZ[1] = xyz.Y;
    XYZ[2] = xyz.Z;
    std::fprintf(stderr, "XYZ = %6.2f,%6.2f,%6.2f\n", static_cast<double>(xyz.X), static_cast<double>(xyz.Y),
                 static_cast<double>(xyz.Z));
    LABCol lab{0, 0, 0};
    XYZ2Lab(xyz, &lab);
    std::fprintf(stderr, "LAB = %6.2f,%6.2f,%6.2f\n", static_cast<double>(lab.L), static_cast<double>(lab.a),
                 static_cast<double>(lab.b));
    const double sum = static_cast<double>(xyz.X) + xyz.Y + xyz.Z;
    // A black reading sums to 0 and would divide by zero, so the chromaticity and temperature
    // lines are left out. Example: 95, 100, 109 sum to 304, giving x = 0.3125 and y = 0.3289.
    if (sum > 0)
        std::fprintf(stderr, "xyY = %6.4f,%6.4f,%6.4f\n", xyz.X / sum, xyz.Y / sum, static_cast<double>(xyz.Y));
    if (sum > 0)
        std::fprintf(stderr, "temperature = %s\n", xy2CCT(xyz.X / sum, xyz.Y / sum).c_str());
    return true;
}

std::vector<std::string> QORCalibratorPrivate::viewBoothLamps(std::string model) { return displayParamsLamps(model); }
