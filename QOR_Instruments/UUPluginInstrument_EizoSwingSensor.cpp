// The EIZO sensor plug-in over the EIZO monitor control library.
#include "QOR_Instruments/UUPluginInstrument_EizoSwingSensor.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "QOR_Instruments/eizoSensor.h"
#include "foundation/ApplicationServices.h"
#include "foundation/UniversalUtilities/UUError.h"

namespace {

// Measures through whichever EIZO sensor the selected monitor has, with the handles and the sensor
// kind held in process-wide variables that the plug-in's objects share. mConnect looks up the
// monitor by the record's display index and lets eizoSensor_find fill in the sensor and its kind;
// that kind then picks the library calls in mStartMeasurement and mCheckMeasurement. Starting
// prepares the sensor and brings its status from 1 to 0, and disconnecting or destroying the
// object sets it back to 1. The reading itself is taken in mCheckMeasurement, which hands the XYZ
// values to mFinish.
eizoSdk& sdk() { return eizoSdk::shared(); }

// The connected monitor and its sensor; process-wide, as the library's device list is.
EM_MonitorHandle hMon = nullptr;
// Null means no sensor is held; mIsConnected and the destructor both decide by this handle, so it
// must be cleared whenever the sensor is given back.
EM_SensorHandle hSensor = nullptr;
// Selects the family of library calls for hSensor, so the two must change together. The swing
// value is just the start value until mConnect has found a sensor.
int32_t gSensorType = kEizoSwingSensor;

constexpr long kSwingSettle = 500;  // milliseconds before a swing sensor's status is read
constexpr long kBuiltInPause = 100; // milliseconds after each built-in status read
constexpr int kBuiltInStatusReads = 3;

} // namespace

int32_t UUPluginInstrument_EizoSwingSensor_kind() { return gSensorType; }

UUPluginInstrument_EizoSwingSensor_Common::UUPluginInstrument_EizoSwingSensor_Common()
    : UUPluginInstrument_SDK(
          "UUPluginInstrument_EizoSwingSensor_Common",
          {kINSTFeature_connectUSB, kINSTFeature_measTypeEmissive, kINSTFeature_measureSingle, kINSTFeature_XYZ}, false)
{
    mInitFeatures();
}

// The sensor is given back from the object's own handles: the instrument record may already
// be gone when the plug-in is shut down (it belongs to the plug-in's record, which the host
// releases).
UUPluginInstrument_EizoSwingSensor_Common::~UUPluginInstrument_EizoSwingSensor_Common()
{
    // After mDisconnect the handle is already null, so the status is not written a second time
    // here.
    if (hSensor)
        eizoSensor_setStatus(gSensorType, hSensor, 1);
    hMon = hSensor = nullptr;
}

long UUPluginInstrument_EizoSwingSensor_Common::mDispose(short level)
{
    if (level == 0) {
        // Disconnecting reads and writes mInstrument, so it comes before the base class's own
        // disposal.
        mDisconnect();
        return UUPluginInstrument::mDispose(0);
    }
    return 0;
}

long UUPluginInstrument_EizoSwingSensor_Common::mEizoSwingSensorError(long result)
{
    return result == 0 ? 0 : mError(kINST_deviceError);
}

bool UUPluginInstrument_EizoSwingSensor_Common::mDeviceMissing() { return !sdk().usable(); }

long UUPluginInstrument_EizoSwingSensor_Common::mConnect()
{
    std::fputs("EizoSwingSensor: connect\n", stderr);
    if (mAborted())
        return kINST_aborted;
    if (!mInstrument)
        return mError(kUUERR_nilPtr);
    const int32_t version = sdk().GetSDKVersion();
    std::fprintf(stderr, "EIZO SDK version:%f\n", double(version));
    ApplicationServices::appendLog("eizo.log", "EIZO SDK version:%d\n", int(version));
    // Cleared before the search, so each early return below leaves the record disconnected.
    mInstrument->connected = 0;
    const bool devices = initEizoDevices();
    std::fputs("EizoSwingSensor: created eizo device\n", stderr);
    // Finding no device is not reported as an error: the answer is 0 and the caller has to look at
    // the connected flag.
    if (!devices)
        return 0;
    const int index = int(mInstrument->displayIndex);
    hMon = sdk().EnumMonitors(index);
    std::fprintf(stderr, "EizoSwingSensor: enumed monitors, index =%d\n", index);
    ApplicationServices::appendLog("eizo.log", "EizoSwingSensor: looking for monitors index=%d\n", index);
    int32_t black = 0;
    // A null monitor skips the search. A successful search leaves the sensor in hSensor and its
    // kind in gSensorType; after a failure hSensor is nulled so that no old handle passes for a
    // connection.
    if (hMon && eizoSensor_find(
                    hMon, hSensor, gSensorType, [](const char* line) { std::fputs(line, stderr); }, &black))
        mInstrument->connected = 1;
    else
        hSensor = nullptr;
    ApplicationServices::appendLog("eizo.log", "EizoSwingSensor: valid=%s\n", mInstrument->connected ? "yes" : "no");
    // For the built-in sensor the return value carries what the search stored in black, so a
    // nonzero answer can come together with connected = 1. The other kinds answer 0.
    return mInstrument->connected && gSensorType == kEizoBuiltInSensor ? black : 0;
}

long UUPluginInstrument_EizoSwingSensor_Common::mDisconnect()
{
    std::fputs("EizoSwingSensor: disconnect\n", stderr);
    // Makes a repeated disconnect harmless: the first one clears the flag, and the next returns
    // here before using the null handle.
    if (!mInstrument || !mInstrument->connected)
        return 0;
    // The status has to be written while hSensor still holds the handle, and so before the line
    // that clears it.
    eizoSensor_setStatus(gSensorType, hSensor, 1);
    std::fputs("EizoSwingSensor: released devices\n", stderr);
    hMon = hSensor = nullptr;
    mInstrument->connected = mInstrument->measuring = mInstrument->ready = 0;
    return 0;
}

bool UUPluginInstrument_EizoSwingSensor_Common::mIsConnected() { return mKeepConnected(hSensor != nullptr); }

long UUPluginInstrument_EizoSwingSensor_Common::mSetAperture(long)
{
    // There is no aperture to set on these sensors; the call just reports whether an instrument is
    // connected.
    if (mAborted())
        return kINST_aborted;
    if (mInstrument && mInstrument->connected) {
        mShowError(0);
        return 0;
    }
    return mShowError(mError(kINST_notConnected));
}


long UUPluginInstrument_EizoSwingSensor_Common::mCalibrate(long, bool)
{
    if (const long guard = mCheckConnected())
        return guard;
    // No library calibration is run from here. The call succeeds for a connected instrument and
    // leaves it marked as not calibrating.
    mInstrument->calibrating = 0;
    return 0;
}

long UUPluginInstrument_EizoSwingSensor_Common::mStartMeasurement()
{
    long result = 0;
    // When the start is refused, result already holds the code to hand back.
    if (!mOpenStart(result))
        return result;
    int32_t status = 0;
    switch (gSensorType) {
    case kEizoSwingSensor: {
        instrumentWait(kSwingSettle);
        // A swing sensor is initialised just when its status reads 1. With another status, or a
        // failed status read, the code goes straight to setting the status to 0, and that call's
        // result is the one reported.
        if (sdk().GetSwingSensorStatus(hSensor, &status) == 0 && status == 1) {
            sdk().CancelCorrelation(hSensor);
            int32_t initialised = sdk().InitializeSwingSensor(hSensor);
            sdk().CancelCorrelation(hSensor);
            // This one failure gets a second try, after the factory correlation data is restored.
            // Any other failure, or a second one, ends the start below before measuring is set.
            if (initialised == kEM_ErrFailedCalculate) {
                std::fputs("Eizo Swing Sensor error: EMERR_FAILED_CALCULATE, lets reset the correlation data!\n",
                           stderr);
                sdk().RestoreFactoryCorrelationData(hSensor);
                initialised = sdk().InitializeSwingSensor(hSensor);
            }
            if (initialised != 0)
                return mEizoSwingSensorError(initialised);
        }
        result = sdk().SetSwingSensorStatus(hSensor, 0);
        break;
    }
    case kEizoFrontSensor:
        result = sdk().GetIntegratedFrontSensorStatus(hSensor, &status);
        // The preparation is tied to status 1. The result passed on is that of the status read,
        // not of the three calls in this block.
        if (result == 0 && status == 1) {
            sdk().RestoreFactoryCorrelationData(hSensor);
            sdk().CalcIntegratedFrontSensorTemperatureParameter(hSensor);
            sdk().SetIntegratedFrontSensorStatus(hSensor, 0);
        }
        break;
    case kEizoBuiltInSensor:
        // Polls until the status reads 1, pausing after each read, the successful one included: at
        // most 3 x 100 = 300 milliseconds. If status 1 never comes, the result of the last read is
        // what remains.
        for (int attempt = 0; attempt < kBuiltInStatusReads; ++attempt) {
            result = sdk().GetBuiltInCalibrationSensorStatus(hSensor, &status);
            instrumentWait(kBuiltInPause);
            if (result == 0 && status == 1) {
                sdk().SetBuiltInCalibrationSensorStatus(hSensor, 0);
                result = 0;
                break;
            }
        }
        break;
    default: break;
    }
    mInstrument->measuring = 1;
    return mEizoSwingSensorError(result);
}

long UUPluginInstrument_EizoSwingSensor_Common::mCheckMeasurement()
{
    if (const long result = mCheckConnected())
        return result;
    double xyz[3] = {0.0, 0.0, 0.0};
    int32_t result = 0;
    // The patch colour packs three 16-bit channels, red lowest, then green, then blue. For example
    // 0x8000FF gives r = 0xFF = 255, g = 0x80 = 128 and b = 0. The built-in and front sensors get
    // it with the measuring call, the swing sensor does not.
    const uint64_t patch = eizoSensor_patchColor();
    switch (gSensorType) {
    case kEizoBuiltInSensor:
        std::fprintf(stderr, "---Eizo Built-in, r=%d g=%d b=%d\n", int(patch & 0xFFFF), int((patch >> 16) & 0xFFFF),
                     int((patch >> 32) & 0xFFFF));
        result = sdk().MeasureXYZWithPatchEx(hSensor, 8, patch, xyz);
        break;
    case kEizoFrontSensor: result = sdk().IntegratedFrontSensorMeasure(hSensor, patch, xyz); break;
    case kEizoSwingSensor: result = sdk().MeasureXYZ(hSensor, xyz); break;
    default: break;
    }
    // A failed reading is no reading: nothing is stored and the ready flag stays clear.
    if (result != 0)
        return mEizoSwingSensorError(result);
    mPlaySound("measureEndSound", false, 0.0, 0.0);
    // The library delivers doubles while XYZCol holds floats, hence the explicit narrowing.
    mFinish(XYZCol{float(xyz[0]), float(xyz[1]), float(xyz[2])});
    return 0;
}

long UUPluginInstrument_EizoSwingSensor_Common::mGetInfo() { return mGetColorimeterInfo(true); }

float UUPluginInstrument_EizoSwingSensor_Common::suspectedTimeout() { return 3.0f; }

// Nothing here keeps the pointer, so the object belongs to the caller.
UUPlugin* create_eizoSwingSensor() { return new UUPluginInstrument_EizoSwingSensor; }

long UUPluginImplementation_CreateObject_EizoSwingSensor(UTPlugin_data* record)
{
    return UUPluginInstrument_CreateObject<UUPluginInstrument_EizoSwingSensor>(record);
}
