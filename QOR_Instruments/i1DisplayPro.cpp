// The i1Display Pro driver.
#include "QOR_Instruments/i1DisplayPro.h"

#include <cmath>
#include <memory>
#include <new>

#include "QOR_Instruments/UUPluginInstrument.h"
#include "QOR_Instruments/UUPluginInstrument_SDK.h"
#include "QOR_Instruments/colorimeterReadings.h"
#include "QOR_Instruments/mtMeasure.h"

namespace {

// Runs the colorimeter through one shared SDK object. Three free functions open a session, take
// one reading and close it; they get the SDK and the log as arguments and keep no state, while the
// class methods wrap them, hold the device handle and store SDK codes as instrument errors. A
// session starts in connect, which also chooses the display correction or the measurement mode.
// Readings then run from checkMeasurement through the base class's settling loop to readOnce. The
// handle and mConnected are separate facts: a device can be held although connect failed, and
// checkMeasurement needs both.
constexpr const char* kRGBLEDCorrection = "RGBLEDFamily_07Feb11.edr";

i1d3Sdk& sdk() { return i1d3Sdk::shared(); }

// The folder of a file path, with its final "/" ("" when the path has none).
std::string folderOf(const std::string& path)
{
    // Cuts just after the last slash, so "a/b/icon.png" gives "a/b/" and a file name can be
    // appended as it is.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

// Hands out a bare pointer from new; nothing here keeps or deletes it.
instrument* instrument_new_i1DisplayPro() { return new i1DisplayPro; }

i1d3Opening i1d3_openSession(i1d3Sdk& sdk, i1d3Handle& handle, int openAttempts, logz& log,
                             void (logz::*info)(const char*, ...))
{
    i1d3Opening result;
    // A reference into the result, so each early return below carries the code of the step that
    // failed.
    i1d3Status& err = result.err;
    // A handle kept from an earlier call skips the library start and the device search, but still
    // goes through the open loop.
    if (handle) {
        (log.*info)("Already connected\n");
    } else {
        // Ends any session an earlier call left up, so that the start begins from a closed
        // library.
        sdk.i1d3Destroy();
        err = sdk.i1d3Initialize();
        if (err) {
            log.printfOrange("i1d3Initialize error %d, trying again...\n", err);
            sdk.i1d3Destroy();
            err = sdk.i1d3Initialize();
            if (err) {
                log.printfRed("i1d3Initialize error %d\n", err);
                return result;
            }
        }
        const unsigned devices = sdk.i1d3GetNumberOfDevices();
        if (devices == 0) {
            log.printfRed("i1d3: no instrument found\n");
            // The library did start, so err is 0 here: a caller that tests err alone would take
            // this for success.
            result.noInstrument = true;
            return result;
        }
        (log.*info)("i1d3: %u instrument(s) found\n", devices);
        // The search fills a local, so the caller's handle stays null when it fails. With several
        // instruments attached, index 0 is taken.
        i1d3Handle found = nullptr;
        err = sdk.i1d3GetDeviceHandle(0, &found);
        if (err) {
            log.printfRed("i1d3GetDeviceHandle error %d\n", err);
            return result;
        }
        handle = found;
    }

    // Stops at the first success; otherwise err keeps the code of the last try. openAttempts must
    // be at least 1: with 0, err is still 0 and the steps below would run on a device that was not
    // opened.
    for (int attempt = 0; attempt < openAttempts; ++attempt) {
        err = sdk.i1d3DeviceOpen(handle);
        if (!err)
            break;
        log.printfRed("i1d3DeviceOpen error %d\n", err);
    }
    if (err) {
        sdk.i1d3DeviceClose(handle);
        sdk.i1d3Destroy();
        // Clearing the handle makes the next call start the library and search again instead of
        // taking the "Already connected" path.
        handle = nullptr;
        return result;
    }

    // The result is not kept in err, so a refusal here does not end the opening.
    sdk.i1d3SetTargetLCDTime(handle, 0.2);
    (log.*info)("i1d3: setting integration time to: %f seconds\n", 0.2);
    // From here on, a failure returns with the handle set and the device open; a later call with
    // that handle goes straight to the open loop, and release closes it.
    err = sdk.i1d3SetLEDControl(handle, 1, 10, 0.3, 0.6);
    if (err) {
        log.printfRed("i1d3SetLEDControl error %d\n", err);
        return result;
    }
    i1d3DeviceInfo deviceInfo{};
    err = sdk.i1d3GetDeviceInfo(handle, &deviceInfo);
    if (err) {
        log.printfRed("i1d3GetDeviceInfo error %d\n", err);
        return result;
    }
    (log.*info)("Device name=%s, type=%d\n", vendorSdk_text(deviceInfo.name, sizeof deviceInfo.name).c_str(),
                int(deviceInfo.type));
    char serialNumber[kI1d3SerialNumberSize] = {};
    err = sdk.i1d3GetSerialNumber(handle, serialNumber);
    if (err) {
        log.printfRed("i1d3GetSerialNumber error %d\n", err);
        return result;
    }
    // The nothrow form turns a failed allocation into noMemory instead of an exception, and the
    // unique_ptr frees both blocks on each return below.
    std::unique_ptr<i1d3Calibration[]> list(new (std::nothrow) i1d3Calibration[kI1d3MaxCalibrations]());
    std::unique_ptr<i1d3Calibration> active(new (std::nothrow) i1d3Calibration());
    if (!list || !active) {
        result.noMemory = true;
        return result;
    }
    int32_t count = 0;
    err = sdk.i1d3GetCalibrationList(handle, &count, list.get());
    if (err) {
        log.printfRed("i1d3GetCalibrationList error %d\n", err);
        return result;
    }
    // Serves the log line alone, so its result does not decide how the opening ended.
    sdk.i1d3GetCalibration(handle, active.get());
    (log.*info)("i1d3: active calibration: %s\n", vendorSdk_text(active->name, sizeof active->name).c_str());
    // The count comes from the library: never read past the list it could fill.
    const int listed = count < 0 ? 0 : count > kI1d3MaxCalibrations ? kI1d3MaxCalibrations : count;
    for (int i = 0; i < listed; ++i)
        (log.*info)("i1d3: calibration name: %s at index %d\n",
                    vendorSdk_text(list[i].name, sizeof list[i].name).c_str(), i);
    return result;
}

bool i1d3_readOnce(i1d3Sdk& sdk, i1d3Handle handle, bool ambient, bool first, logz& log, XYZCol& xyz, i1d3Status& err)
{
    double values[3] = {0.0, 0.0, 0.0};
    // Ambient readings have no retry, and any nonzero code fails, even the measuring warning that
    // a display reading accepts.
    if (ambient) {
        err = sdk.i1d3MeasureAmbient(handle, values);
        if (err) {
            log.printfRed("i1d3MeasureAmbient error %d\n", err);
            return false;
        }
        // Every ambient reading, the first as well, is scaled the same way.
        xyz = ambientXYZ(values[0], values[1], values[2]);
        return true;
    }
    err = sdk.i1d3MeasureXYZ(handle, values);
    // A timeout is forgiven on the first reading alone, and the retry must then return 0. On a
    // later reading a timeout falls into the branch below and fails at once.
    if (first && err == i1d3ErrMeasureTimeout) {
        log.printfOrange("i1d3MeasureXYZ timed out. Retrying...\n");
        err = sdk.i1d3MeasureXYZ(handle, values);
        if (err) {
            log.printfRed("i1d3MeasureXYZ error %d\n", err);
            return false;
        }
    } else if (err != i1d3Success && err != i1d3MeasureWarning) {
        log.printfRed(first ? "i1d3MeasureXYZ error %d\n" : "i1d3MeasureXYZ error(2) %d\n", err);
        return false;
    }
    // Reached with success or with the measuring warning. On failure xyz keeps what the caller had
    // in it.
    xyz = XYZCol{float(values[0]), float(values[1]), float(values[2])};
    return true;
}

void i1d3_closeSession(i1d3Sdk& sdk, i1d3Handle handle, logz& log, void (logz::*info)(const char*, ...))
{
    (log.*info)("Closing device=%p\n", static_cast<void*>(handle));
    // The device is closed while the library is still up. The handle came by value, so the caller
    // must clear its own copy.
    sdk.i1d3DeviceClose(handle);
    (log.*info)("ci1d3Destroy...\n");
    sdk.i1d3Destroy();
}

void i1DisplayPro::init(const std::string& name, const std::string& uiname, qorVector2 hotspot,
                        const std::string& iconPath)
{
    instrument::init(name, uiname, hotspot, iconPath);
    // Forgets the handle without closing it, so a device in use has to be released before init
    // runs again.
    mHandle = nullptr;
    mBlackCalibrationRequired = mWhiteCalibrationRequired = false;
    mCalibrating = mCalibrated = false;
    mMeasurementType = 0;
    mCheckLimit = 8;
}

void i1DisplayPro::release()
{
    // Tests the handle and not mConnected, so a device left open by a failed connect is closed as
    // well.
    if (mHandle) {
        sdk().i1d3DeviceClose(mHandle);
        sdk().i1d3Destroy();
        mHandle = nullptr;
    }
    instrument::release();
}

bool i1DisplayPro::connect()
{
    if (cancelled())
        return false;
    mConnected = false;
    mBlackCalibrationRequired = true;
    // Without the library (or one of its routines), and without colord's instrument in
    // its place, there is no device.
    mNoDeviceNorLibrary = !sdk().usable();
    if (mNoDeviceNorLibrary) {
        setError(kINST_notConnected);
        mLog.printfRed("no device: %s\n", sdk().loadError().c_str());
        return false;
    }
    // One open attempt; the cast spells out the member pointer type that the shared function
    // takes.
    const i1d3Opening opening =
        i1d3_openSession(sdk(), mHandle, 1, mLog, static_cast<void (logz::*)(const char*, ...)>(&logz::printf));
    if (opening.noInstrument)
        return false;
    if (opening.noMemory || opening.err) {
        // Lack of memory becomes the general device error; otherwise the SDK's own code is stored
        // unchanged.
        setError(opening.noMemory ? int(kINST_deviceError) : int(opening.err));
        return false;
    }
    // The correction file is expected beside the instrument's icon: an icon in "x/" makes the
    // driver load it from "x/".
    if (mEnableRGBLEDAperture)
        mCorrectionFile = folderOf(mIconPath) + kRGBLEDCorrection;
    // One call or the other is made, never both. If it fails, mConnected stays false but the
    // handle remains, so the next connect reopens the same device.
    const i1d3Status err = mEnableRGBLEDAperture ? sdk().i1d3SetCalibrationFromFile(mHandle, mCorrectionFile.c_str())
                                                 : sdk().i1d3SetMeasurementMode(mHandle, 1);
    if (err) {
        mLog.printfRed("%s error %d\n", mEnableRGBLEDAperture ? "i1d3SetCalibrationFromFile" : "i1d3SetMeasurementMode",
                       err);
        setError(err);
        return false;
    }
    mConnected = true;
    // Each new connection starts with display readings, whatever type was chosen before.
    setMeasurementType(kINSTFeature_measTypeEmissive);
    return true;
}

void i1DisplayPro::disconnect()
{
    if (mConnected)
        i1d3_closeSession(sdk(), mHandle, mLog, static_cast<void (logz::*)(const char*, ...)>(&logz::printf));
    mHandle = nullptr;
    mConnected = mMeasuring = mReady = false;
}

bool i1DisplayPro::connected() { return connectOnDemand(); }

bool i1DisplayPro::setAperture()
{
    if (mHandle)
        sdk().i1d3SetMeasurementMode(mHandle, 1);
    // Tells whether a device is held, not whether the SDK accepted the mode.
    return mHandle != nullptr;
}

bool i1DisplayPro::setMeasurementType(long type)
{
    // Nothing is sent to the device; readOnce looks at the type at the next reading, and any value
    // but ambient reads the display.
    mMeasurementType = type;
    return true;
}

bool i1DisplayPro::calibrate()
{
    if (cancelled())
        return false;
    // Without a device there is nothing to calibrate: not a success.
    if (!mConnected || !mHandle) {
        setError(kINST_notConnected);
        return false;
    }
    if (mCalibrated)
        return true;
    mCalibrating = true;
    mLog.printf("Detecting cover open or not\n");
    uint8_t position = 0;
    const i1d3Status err = sdk().i1d3ReadDiffuserPosition(mHandle, &position);
    if (err) {
        mLog.printfRed("i1d3ReadDiffuserPosition error %d\n", err);
        mCalibrating = false;
        setError(err);
        return false;
    }
    // Position 1 counts as covered and gives the same error as a missing device; any other value
    // passes.
    if (position == 1) {
        mLog.printfOrange("NO\n");
        mCalibrating = false;
        setError(kINST_notConnected);
        return false;
    }
    mLog.printf("YES\n");
    mBlackCalibrationRequired = false;
    mCalibrating = false;
    // The diffuser check is the whole calibration: nothing is measured or sent to the device. The
    // flag lets later calls return at once.
    mCalibrated = true;
    return true;
}


bool i1DisplayPro::startMeasurement()
{
    if (!connectedNow())
        return false;
    if (mMeasuring)
        return true;
    // No SDK call is made at the start; the device measures when checkMeasurement asks for
    // readings.
    return instrument::startMeasurement();
}

bool i1DisplayPro::readOnce(XYZCol& xyz, bool first)
{
    i1d3Status err = 0;
    if (i1d3_readOnce(sdk(), mHandle, mMeasurementType == kINSTFeature_measTypeAmbient, first, mLog, xyz, err))
        return true;
    setError(err);
    return false;
}

bool i1DisplayPro::checkMeasurement()
{
    // Checked here because readOnce passes the handle on without a test.
    if (!mConnected || !mHandle) {
        setError(kINST_notConnected);
        return false;
    }
    // At most ten new readings; the last is kept when they never settle.
    return readSettled(kSettleMaxRepeats, true, [this](XYZCol& xyz, bool first) { return readOnce(xyz, first); });
}

bool i1DisplayPro::getMeasurement(XYZCol* xyz, SPECTRUM* spectrum) { return copyMeasurement(xyz, spectrum, false); }

bool i1DisplayPro::measure(XYZCol* xyz, SPECTRUM* spectrum) { return measureLoop(xyz, spectrum); }

bool i1DisplayPro::measureAmbient(double& lux)
{
    lux = 0.0;
    if (mtMeasure::sMEAS.isCancelled() || !mConnected)
        return false;
    // The type stays ambient afterwards, so later readings are ambient too until
    // setMeasurementType is called.
    mMeasurementType = kINSTFeature_measTypeAmbient;
    double values[3] = {0.0, 0.0, 0.0};
    const i1d3Status err = sdk().i1d3MeasureAmbient(mHandle, values);
    if (err) {
        mLog.printfRed("i1d3MeasureAmbient error %d\n", err);
        setError(err);
        return false;
    }
    // Takes the first value as the SDK gave it, without the scaling of readOnce. A reading of
    // exactly 0 returns false with no error stored.
    lux = values[0];
    return lux != 0.0;
}

bool i1DisplayPro::calibrateAmbient()
{
    if (mtMeasure::sMEAS.isCancelled() || !mConnected)
        return false;
    mWhiteCalibrationRequired = false;
    return true;
}

float i1DisplayPro::suspectedTimeout() { return 4.0f; }
bool i1DisplayPro::whiteCalibrationRequired() { return mWhiteCalibrationRequired; }
bool i1DisplayPro::blackCalibrationRequired() { return mBlackCalibrationRequired; }
bool i1DisplayPro::deviceAttached() { return sdk().colordDeviceAttached(); }
// The same test on which connect gives up before it looks for a device.
bool i1DisplayPro::deviceMissing() { return !sdk().usable(); }
