// The i1Pro and i1Pro 3 direct drivers over the X-Rite layers.
#include "QOR_Instruments/i1ProDriver.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "QOR_Instruments/UUPluginInstrument.h"
#include "QOR_Instruments/UUPluginInstrument_SDK.h"
#include "QOR_Instruments/mtMeasure.h"
#include "platform/vendorsdk/xriteSdk.h"

namespace {

// Runs two instrument models through an SDK layer object that the constructor picks. check records
// an SDK result in mLast and, on failure, fetches its text; storeLast then turns that record into
// the instrument's stored error, so it has to follow the failed check before another one runs.
// Control goes from connect to setMeasurementType, calibrate and startMeasurement, which triggers
// the device, and then to checkMeasurement, which fetches x, y and Y and converts them to XYZ. The
// i1Pro3 class replaces the steps where its device differs and inherits the rest.
logz gLoadLog("i1Pro-load");

constexpr uint32_t kTextBuffer = 256;
constexpr uint32_t kTextBuffer3 = 512;

struct SdkText {
    int code;
    const char* text;
};

// Searched from the top by i1Pro::setError. A row's text replaces whatever text the caller passed;
// codes without a row go on to the base class.
const SdkText kSdkTexts[] = {
    {2, "size of the buffer is not large enough for the data"},
    {9, "I1_DeviceHandle is no longer valid, no device associated to this handle (device unplugged)"},
    {10, "a passed method argument is invalid (e.g. NULL)"},
    {11, "the device is not open. Open device first"},
    {12, "the device is not attached to the computer"},
    {13, "the device has not been calibrated or the calibration has expired"},
    {14, "measurement not triggered, index out of range (in scan mode)"},
    {15, "no measure mode has been set"},
    {17, "no reference chart line for correlation set"},
    {18, "no substrate white reference set"},
    {20, "the device has been opened already"},
    {51, "the device is already in use by another application"},
    {52, "a USB communication error occurred, try to disconnect and reconnect the device"},
    {53, "a USB power problem was detected. If you run the instrument on a self-powered USB hub, check the hub's "
         "power supply. If you run the instrument on a bus-powered USB hub, reduce the number of devices on the hub "
         "or switch to a self-powered USB hub"},
    {54, "calibration failed because the device might not be on its white tile or the protective white tile slider "
         "is closed"},
    {60, "recognition is enabled and failed. Scan again"},
    {61, "could not map scanned data to the reference chart. Scan again"},
    {62, "distance of movement too short on the i1Pro2 ruler during scan. The device didn't move. Scan again"},
    {64, "missed patches at the beginning of a scan. The user must wait at least 500 milliseconds between pressing "
         "the button and starting to move the device"},
    {65, "the user action took too long, try again quicker"},
    {66, "the user did not scan over all patches"},
    {67, "the user did not move during scan measurement (no Zebra Ruler data received). May be the user lifted the "
         "device"},
    {71, "an internal diagnostic detected a problem with the instruments data. Please check using i1Diagnostics to "
         "obtain more information"},
    {72, "an internal diagnostic of wavelength shift detected a problem with spectral sensor. Please check with "
         "i1Diagnostics to obtain more information"},
};

// A failed query gives an empty string, so code that is already handling an error need not handle
// a second one.
std::string globalText(i1ProSdk& sdk, const char* key, uint32_t size)
{
    std::vector<char> buffer(size, '\0');
    if (sdk.GetGlobalOption(key, buffer.data(), size) != 0)
        return std::string();
    return vendorSdk_text(buffer.data(), size);
}

} // namespace

i1Pro::i1Pro() : mSdk(i1ProSdk::i1Pro()) {}
// The way in for i1Pro3, which passes its own SDK layer; the methods below then work on that layer
// through mSdk.
i1Pro::i1Pro(i1ProSdk& sdk) : mSdk(sdk) {}

void i1Pro::init(const std::string& name, const std::string& uiname, qorVector2 hotspot, const std::string& iconPath)
{
    instrument::init(name, uiname, hotspot, iconPath);
    mBlackRequired = false;
    // The handle is dropped without being closed, so a device in use has to be released first.
    mHandle = nullptr;
    mType = 0;
    mCalibrating = mCalibrated = mInsideMeasure = false;
    mCheckLimit = kCheckLimit;
}

void i1Pro::setError(int code, const std::string& text)
{
    // Code 1 keeps the caller's text, which is how the message of an exception caught in
    // i1Pro3::calibrateBlack reaches the user.
    if (code == 1) {
        mErrorCode = code;
        mErrorText = text.empty() ? "internal exception" : text;
        return;
    }
    // For code 53, keepFailure passes "Exception: Insufficient USB Voltage", but the row found
    // here wins: the stored text is the advice about USB hubs, and the short one shows in the log.
    for (const SdkText& row : kSdkTexts)
        if (row.code == code) {
            mErrorCode = code;
            mErrorText = row.text;
            return;
        }
    instrument::setError(code, text);
}

bool i1Pro::check(int32_t result)
{
    // Starts from an empty record, so no text of an earlier failure survives into this one.
    mLast = ErrorChecker{};
    mLast.code = uint32_t(result);
    if (result == 0)
        return true;
    mLast.failed = true;
    keepFailure(result);
    return false;
}

void i1Pro::keepFailure(int32_t result)
{
    logz log("i1Pro");
    mLast.errorText = globalText(mSdk, "LastErrorText", kTextBuffer);
    // Replaces the SDK's text for this code and logs it at once, whatever the error number turns
    // out to be.
    if (result == 53) {
        mLast.errorText = "Exception: Insufficient USB Voltage";
        log.printfRed("%s\n", mLast.errorText.c_str());
    }
    mLast.errorNumber = globalText(mSdk, "LastErrorNumber", kTextBuffer);
    // The number arrives as text and is read as hexadecimal: "1F" gives 31 and is logged, while
    // "0", an empty string or text that is not a number gives 0 and is not.
    if (std::strtoul(mLast.errorNumber.c_str(), nullptr, 16) != 0)
        log.printfRed("%s\nErrorNumber: %s\n", mLast.errorText.c_str(), mLast.errorNumber.c_str());
}

// Returns false in each case, so a caller can store the error and leave in one statement.
bool i1Pro::storeLast()
{
    setError(int(mLast.code), mLast.errorText);
    return false;
}

// With the library loaded but no connection, the stored error stays as it was and the caller gets
// a plain false.
bool i1Pro::notConnected()
{
    // Without the library there is no device, and the caller is told so.
    if (!mSdk.loaded())
        setError(kINST_notConnected);
    return false;
}

void i1Pro::release()
{
    if (mSdk.loaded()) {
        gLoadLog.printf("FREING i1PRO DYLIB\n");
        if (mHandle) {
            gLoadLog.printf("EYEONE static to release\n");
            // Reset and close have to come before unload, because after it the library can no
            // longer be called.
            mSdk.SetGlobalOption("Reset", "All");
            mSdk.CloseDevice(mHandle);
            mHandle = nullptr;
        }
        mSdk.unload();
    } else if (mHandle) {
        // Through colord: the sensor is let go.
        mSdk.CloseDevice(mHandle);
        mHandle = nullptr;
    }
    mConnected = mMeasuring = mReady = false;
    instrument::release();
}

bool i1Pro::connect()
{
    if (cancelled())
        return false;
    // Cleared first, so that each early return below leaves the instrument unconnected.
    mConnected = false;
    // A new connection has to be calibrated again, even if mCalibrated is still set from an
    // earlier one.
    mBlackRequired = true;
    mNoDeviceNorLibrary = false;
    if (!mSdk.loaded()) {
        gLoadLog.printf("trying to load i1Pro at: %s\n",
                        mSdk.libraryNames().empty() ? "" : mSdk.libraryNames().front().c_str());
        // Without it, colord's instrument stands in where colord has one.
        if (!mSdk.usable()) {
            gLoadLog.printf("failed to load i1Pro frameworks\n");
            mNoDeviceNorLibrary = true;
            mLog.printf("no device: %s\n", mSdk.loadError().c_str());
            setError(kINST_notConnected);
            return false;
        }
    }
    mLog.printf("i1 Pro SDK version = %s\n", mSdk.GetGlobalOptionD("SDKVersion").c_str());
    if (!mHandle) {
        std::vector<I1_DeviceHandle> devices;
        // A search that throws is treated like one that finds nothing: the list is emptied and the
        // not-connected error below replaces any SDK code.
        try {
            check(mSdk.GetDevices(devices));
        } catch (const std::exception& e) {
            mLog.printf("GetDevices exception: %s\n", e.what());
            devices.clear();
        }
        if (devices.empty()) {
            setError(kINST_notConnected);
            return false;
        }
        // With several devices attached the first is taken. A handle kept from a failed open skips
        // this search on the next connect.
        mHandle = devices.front();
    }
    // The handle may still be open from an earlier connect, and opening an open device is an error
    // of its own (code 20). A failed close does not stop the connection; the next check overwrites
    // its record.
    check(mSdk.CloseDevice(mHandle));
    if (!check(mSdk.OpenDevice(mHandle)))
        return storeLast();
    // Must be set before the type, since setMeasurementType refuses to work unconnected. Its
    // result is not tested, so connect succeeds even when the options are refused.
    mConnected = true;
    setMeasurementType(kINSTFeature_measTypeEmissive);
    return true;
}

void i1Pro::disconnect()
{
    if (mConnected) {
        mSdk.SetGlobalOption("Reset", "All");
        if (mHandle) {
            // Sent while the device is still open. Unlike release, disconnect leaves the library
            // loaded.
            mSdk.SetOption(mHandle, "MeasurementMode", "Cleanup");
            mSdk.CloseDevice(mHandle);
            mHandle = nullptr;
        }
    }
    mConnected = mMeasuring = mReady = false;
}

bool i1Pro::connected() { return connectOnDemand(); }

bool i1Pro::setAperture() { return true; }

// Sends the options in order and stops at the first refusal, returning that code, or 0 when all
// were accepted. Reflective needs the mode alone; the other types also need the illumination and
// the xyY colour space.
int32_t i1Pro::setTypeOptions(long type)
{
    if (type == kINSTFeature_measTypeReflective)
        return mSdk.SetOption(mHandle, "MeasurementMode", "SingleReflectance");
    int32_t result = 0;
    if (type == kINSTFeature_measTypeAmbient) {
        // If the device refuses the ambient mode, the emission mode is tried in its place, and the
        // result of that second try counts.
        result = mSdk.SetOption(mHandle, "MeasurementMode", "AmbientLightSpot");
        if (result)
            result = mSdk.SetOption(mHandle, "MeasurementMode", "EmissionSpot");
    } else {
        result = mSdk.SetOption(mHandle, "MeasurementMode", "EmissionSpot");
    }
    if (!result)
        result = mSdk.SetOption(mHandle, "Colorimetric.Illumination", "Emission");
    // read and its callers take the three values as x, y and Y, which holds because of this
    // option.
    if (!result)
        result = mSdk.SetOption(mHandle, "ColorSpaceDescription.Type", "CIExyY");
    return result;
}

bool i1Pro::setMeasurementType(long type)
{
    if (cancelled())
        return false;
    if (!mConnected)
        return notConnected();
    if (type != kINSTFeature_measTypeReflective && type != kINSTFeature_measTypeEmissive &&
        type != kINSTFeature_measTypeAmbient) {
        setError(kINST_invalidMeasType);
        return false;
    }
    // On a refusal mType keeps the old type, and no new calibration is asked for.
    if (mHandle && !check(setTypeOptions(type)))
        return storeLast();
    // Choosing emissive again after calibrating in emissive keeps the calibration; changing to
    // ambient asks for a new one.
    if (type != mType)
        mBlackRequired = true;
    mType = type;
    return true;
}

bool i1Pro::calibrate()
{
    if (cancelled())
        return false;
    if (!mConnected)
        return notConnected();
    // A change of measurement type asks for a new calibration even after an earlier one.
    if (mCalibrated && !mBlackRequired)
        return true;
    mCalibrating = true;
    if (mBlackRequired) {
        // On failure mBlackRequired stays set, so the next call tries again; the cause is still in
        // mLast for storeLast.
        if (!calibrateBlack()) {
            mCalibrating = false;
            return storeLast();
        }
        mBlackRequired = false;
    }
    mCalibrating = false;
    mCalibrated = true;
    return true;
}

bool i1Pro::calibrateBlack() { return check(mSdk.Calibrate(mHandle)); }


bool i1Pro::startMeasurement()
{
    if (cancelled())
        return false;
    if (!mConnected)
        return notConnected();
    // A second start is a success without a second trigger.
    if (mMeasuring)
        return true;
    // While measure runs, the type is not tested here; otherwise it must be one of the three known
    // ones.
    if (mInsideMeasure || mType == kINSTFeature_measTypeEmissive || mType == kINSTFeature_measTypeAmbient ||
        mType == kINSTFeature_measTypeReflective) {
        if (!check(mSdk.TriggerMeasurement(mHandle)))
            return storeLast();
        // The base class is told of the start after the device has accepted the trigger, so a
        // refused trigger does not count as measuring.
        return instrument::startMeasurement();
    }
    setError(kINST_invalidMeasType);
    return false;
}

bool i1Pro::read(float values[3])
{
    // Fetches the sample at index 0, so a trigger must have come first.
    if (!check(mSdk.GetTriStimulus(mHandle, values, 0)))
        return storeLast();
    return true;
}

bool i1Pro::triggerAndRead(float values[3])
{
    if (!check(mSdk.TriggerMeasurement(mHandle)))
        return storeLast();
    return read(values);
}

bool i1Pro::checkMeasurement()
{
    if (cancelled())
        return false;
    if (!mConnected || !mMeasuring)
        return false;
    // No sample yet is stored as "not ready", and mMeasuring is left as it is, so the caller can
    // ask again.
    if (mSdk.GetNumberOfAvailableSamples(mHandle) <= 0) {
        setError(kINST_measurementNotReady);
        return false;
    }
    if (mType == kINSTFeature_measTypeReflective)
        return false;
    if (mType != kINSTFeature_measTypeEmissive && mType != kINSTFeature_measTypeAmbient) {
        setError(kINST_invalidMeasType);
        return false;
    }
    float first[3];
    if (!read(first))
        return false;
    float x = first[0], y = first[1], Y = first[2];
    // Dark readings are averaged. A first Y of 6 is used alone; 3 takes a second reading. With 2,
    // a second of 3.5 makes 5.5, above 5, and two are enough, while a second of 2 makes 4 and a
    // third is taken.
    if (Y <= 5.0f) {
        float second[3];
        if (!triggerAndRead(second))
            return false;
        if (Y > 2.5f || Y + second[2] > 5.0f) {
            // x, y and Y are averaged each on its own, before the conversion to XYZ.
            x = (x + second[0]) / 2.0f;
            y = (y + second[1]) / 2.0f;
            Y = (Y + second[2]) / 2.0f;
        } else {
            float third[3];
            if (!triggerAndRead(third))
                return false;
            x = (x + second[0] + third[0]) / 3.0f;
            y = (y + second[1] + third[1]) / 3.0f;
            Y = (Y + second[2] + third[2]) / 3.0f;
        }
    }
    XYZCol xyz{0.0f, 0.0f, 0.0f};
    xyY2XYZ(x, y, Y, &xyz.X, &xyz.Y, &xyz.Z);
    // Ambient values are divided by 3.14 twice, by about 9.86 in all: 98.6 becomes 10.0. The lux
    // of measureAmbient does not get this scaling.
    if (mType == kINSTFeature_measTypeAmbient)
        for (float* value : {&xyz.X, &xyz.Y, &xyz.Z})
            *value = float(float(*value / 3.14) / 3.14);
    return finishReading(xyz);
}

bool i1Pro::getMeasurement(XYZCol* xyz, SPECTRUM* spectrum) { return copyMeasurement(xyz, spectrum, true); }

bool i1Pro::measure(XYZCol* xyz, SPECTRUM* spectrum)
{
    // The type is put back after the loop, so whatever happens to mType inside it does not outlast
    // the call.
    const long type = mType;
    mInsideMeasure = true;
    const bool measured = measureLoop(xyz, spectrum);
    mInsideMeasure = false;
    mType = type;
    return measured;
}

bool i1Pro::measureAmbient(double& lux)
{
    lux = 0.0;
    // A cancelled measurement returns a plain false; a missing connection goes through
    // notConnected, which may store an error.
    if (mtMeasure::sMEAS.isCancelled() || !mConnected)
        return mConnected ? false : notConnected();
    // Set directly, not through setMeasurementType, so no new calibration is asked for. The type
    // stays ambient after the call.
    mType = kINSTFeature_measTypeAmbient;
    mSdk.SetOption(mHandle, "MeasurementMode", "AmbientLightSpot");
    mSdk.SetOption(mHandle, "Colorimetric.Illumination", "Emission");
    // The first two options may be refused without effect on the result; this one decides, because
    // lux is read from the third xyY value.
    if (!check(mSdk.SetOption(mHandle, "ColorSpaceDescription.Type", "CIExyY")))
        return storeLast();
    if (!check(mSdk.TriggerMeasurement(mHandle)))
        return storeLast();
    // Waits once and looks once: a sample that comes later ends in the "not ready" error.
    instrumentWait(1000);
    if (mSdk.GetNumberOfAvailableSamples(mHandle) <= 0) {
        setError(kINST_measurementNotReady);
        return false;
    }
    float values[3];
    if (!read(values))
        return false;
    // The third value is Y. A reading of exactly 0 returns false with no error stored.
    lux = values[2];
    return lux != 0.0;
}

bool i1Pro::calibrateAmbient()
{
    if (mtMeasure::sMEAS.isCancelled() || !mConnected)
        return mConnected ? false : notConnected();
    // Calibrates in the emissive setup and leaves mType alone; measureAmbient sends its own
    // options again before it reads. The calibration's result decides, not that of the options.
    setTypeOptions(kINSTFeature_measTypeEmissive);
    if (!check(mSdk.Calibrate(mHandle)))
        return storeLast();
    return true;
}

bool i1Pro::deviceAttached() { return mSdk.colordDeviceAttached(); }
bool i1Pro::deviceMissing() { return !mSdk.usable(); }
float i1Pro::suspectedTimeout() { return 4.0f; }
bool i1Pro::blackCalibrationRequired() { return mBlackRequired; }

i1Pro3::i1Pro3() : i1Pro(i1ProSdk::i1Pro3()) {}

// Works with a buffer twice the size, gives code 53 no text of its own, and prints each failure to
// stderr whatever its number.
void i1Pro3::keepFailure(int32_t)
{
    mLast.errorText = globalText(mSdk, "LastErrorText", kTextBuffer3);
    mLast.errorNumber = globalText(mSdk, "LastErrorNumber", kTextBuffer3);
    std::fprintf(stderr, "%s\nErrorNumber: %s\n", mLast.errorText.c_str(), mLast.errorNumber.c_str());
}

// The library stays loaded, unlike in i1Pro::release, so a later connect need not load it again.
void i1Pro3::release()
{
    if (mHandle) {
        mSdk.CloseDevice(mHandle);
        mSdk.SetGlobalOption("Reset", "All");
        mHandle = nullptr;
    }
    if (mSdk.loaded())
        mSdk.SetGlobalOption("Reset", "All");
    mConnected = mMeasuring = mReady = false;
    instrument::release();
}

bool i1Pro3::connect()
{
    // Comes first because the option below needs the open handle that the base class provides.
    if (!i1Pro::connect())
        return false;
    // Its result is kept but does not undo the connection.
    check(mSdk.SetOption(mHandle, "PrecisionCalibration", "1"));
    return true;
}

int32_t i1Pro3::setTypeOptions(long type)
{
    if (type == kINSTFeature_measTypeReflective)
        return mSdk.SetOption(mHandle, "MeasurementMode", "ReflectanceSpot");
    // A refused ambient mode is returned as a failure; there is no second try with the emission
    // mode as in i1Pro.
    int32_t result = mSdk.SetOption(mHandle, "MeasurementMode",
                                    type == kINSTFeature_measTypeAmbient ? "AmbientLightSpot" : "EmissionSpot");
    if (!result)
        result = mSdk.SetOption(mHandle, "Colorimetric.Illumination", "Emission");
    if (!result)
        result = mSdk.SetOption(mHandle, "ColorSpaceDescription.Type", "CIExyY");
    return result;
}

bool i1Pro3::calibrateBlack()
{
    // This device gets a trigger before the calibration; its result is not looked at.
    mSdk.TriggerMeasurement(mHandle);
    try {
        return check(mSdk.Calibrate(mHandle));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "calibrate exception: %s\n", e.what());
        mLast.failed = true;
        // When Calibrate throws, check has not run and mLast still holds an earlier result. A code
        // of 0 becomes 1, with which setError keeps the exception's text: calibrate then stores
        // code 1 and e.what().
        if (!mLast.code)
            mLast.code = 1;
        mLast.errorText = e.what();
    }
    return false;
}

instrument* instrument_new_i1Pro() { return new i1Pro; }
instrument* instrument_new_i1Pro3() { return new i1Pro3; }
