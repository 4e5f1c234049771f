// The X-Rite layers: binding by prefix and the calls with their missing-library answers.
#include "platform/vendorsdk/xriteSdk.h"

#include "platform/vendorsdk/colordInstrument.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

// colord's answers to the libraries' measuring: the options the caller set, and the sample
// its last trigger took.
class colordSpotReading {
public:
    // Takes the option where colord can follow it: 0, or a device error for a measurement
    // colord cannot take. Other options are the library's business and pass.
    int32_t setOption(const char* key, const char* value)
    {
        const std::string name = key ? key : "", text = value ? value : "";
        std::lock_guard<std::mutex> lock(mMutex);
        if (name == "MeasurementMode") {
            // A mode colord cannot follow stays refused until another is set: a trigger
            // in it takes no reading of another kind in its place.
            mReflectance = text.find("Reflectance") != std::string::npos;
            mAmbient = text.find("Ambient") != std::string::npos;
            if (mReflectance) {
                std::fprintf(stderr, "X-Rite through colord: colord measures no reflectance (%s)\n", text.c_str());
                return kColordInstrumentDeviceError;
            }
        } else if (name == "ColorSpaceDescription.Type") {
            if (text != "CIEXYZ" && text != "CIExyY") {
                std::fprintf(stderr, "X-Rite through colord: colord reads no %s\n", text.c_str());
                return kColordInstrumentDeviceError;
            }
            mXyY = text == "CIExyY";
        }
        return 0;
    }

    // One sample of the kind the measurement mode names, kept for the read-back.
    int32_t trigger(colordInstrument& colord)
    {
        bool ambient = false;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mTaken = false;
            ambient = mAmbient;
            if (mReflectance)
                return kColordInstrumentDeviceError;
        }
        double xyz[3] = {0.0, 0.0, 0.0};
        int32_t error = 0;
        if (ambient) {
            // colord gives the illuminance only: the light is taken as daylight (D65),
            // with the lux as Y.
            double lux = 0.0;
            error = colord.measureAmbient(lux);
            constexpr double x = 0.3127, y = 0.3290;
            xyz[0] = x / y * lux;
            xyz[1] = lux;
            xyz[2] = (1.0 - x - y) / y * lux;
        } else {
            error = colord.measure(xyz);
        }
        std::lock_guard<std::mutex> lock(mMutex);
        if (error)
            return error;
        std::copy(xyz, xyz + 3, mXYZ);
        mTaken = true;
        return 0;
    }

    int32_t samples()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mTaken ? 1 : 0;
    }

    // The sample in the colour space asked for (Y in cd/m², or lux).
    int32_t triStimulus(float values[3], int32_t index)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!mTaken || index != 0)
            return kColordInstrumentNotReady;
        const double sum = mXYZ[0] + mXYZ[1] + mXYZ[2];
        if (mXyY) {
            values[0] = float(sum > 0.0 ? mXYZ[0] / sum : 0.0);
            values[1] = float(sum > 0.0 ? mXYZ[1] / sum : 0.0);
            values[2] = float(mXYZ[1]);
        } else {
            for (int i = 0; i < 3; ++i)
                values[i] = float(mXYZ[i]);
        }
        return 0;
    }

    void forget()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mTaken = mAmbient = mReflectance = mXyY = false;
    }

private:
    std::mutex mMutex;
    bool mAmbient = false, mReflectance = false, mXyY = false, mTaken = false;
    double mXYZ[3] = {0.0, 0.0, 0.0};
};

namespace {

// An answer colord can give only while the sensor is open.
int32_t whileOpen(colordInstrument& colord, int32_t answer = 0)
{
    return colord.isOpen() ? answer : kColordInstrumentNotConnected;
}

// The options colord can tell: the sensor's serial number, and that colord reads it.
std::string colordOption(colordInstrument& colord, const char* key)
{
    const std::string name = key ? key : "";
    if (name == "SerialNumber")
        return colord.openSensor().serial;
    if (name == "SDKVersion")
        return "colord";
    return std::string();
}

} // namespace

i1ProSdk& i1ProSdk::i1Pro()
{
    static i1ProSdk sdk("i1Pro", "I1_",
                        std::make_unique<colordInstrument>("i1Pro", std::vector<CdSensorKind>{CD_SENSOR_KIND_I1_PRO}));
    return sdk;
}

i1ProSdk& i1ProSdk::i1Pro3()
{
    // colord has no kind of its own for the i1Pro 3: the nearest is the i1Pro's.
    static i1ProSdk sdk(
        "i1Pro3", "I1PRO3_",
        std::make_unique<colordInstrument>("i1Pro 3", std::vector<CdSensorKind>{CD_SENSOR_KIND_I1_PRO}));
    return sdk;
}

i1ProSdk::i1ProSdk(std::string sdkName, std::string prefix, std::unique_ptr<colordInstrument> colord)
    : colordVendorSdk(std::move(sdkName), std::move(colord)), mPrefix(std::move(prefix)),
      mSpot(std::make_unique<colordSpotReading>())
{}

i1ProSdk::~i1ProSdk() = default;
bool i1ProSdk::bindRoutines(const vendorLibrary& library)
{
    bool all = true;
    all &= bind(library, mGetOption, mPrefix + "GetOption");
    all &= bind(library, mGetGlobalOption, mPrefix + "GetGlobalOption");
    all &= bind(library, mSetGlobalOption, mPrefix + "SetGlobalOption");
    all &= bind(library, mSetOption, mPrefix + "SetOption");
    all &= bind(library, mCloseDevice, mPrefix + "CloseDevice");
    all &= bind(library, mGetGlobalOptionD, mPrefix + "GetGlobalOptionD");
    all &= bind(library, mGetDevices, mPrefix + "GetDevices");
    all &= bind(library, mOpenDevice, mPrefix + "OpenDevice");
    all &= bind(library, mCalibrate, mPrefix + "Calibrate");
    all &= bind(library, mTriggerMeasurement, mPrefix + "TriggerMeasurement");
    all &= bind(library, mGetNumberOfAvailableSamples, mPrefix + "GetNumberOfAvailableSamples");
    all &= bind(library, mGetTriStimulus, mPrefix + "GetTriStimulus");
    all &= bind(library, mGetButtonStatusD, mPrefix + "GetButtonStatusD");
    return all;
}


int32_t i1ProSdk::GetDevices(std::vector<I1_DeviceHandle>& devices)
{
    devices.clear();
    return route(
        kVendorSdkMissing,
        [&] {
            I1_DeviceHandle* list = nullptr;
            int32_t count = 0;
            const int32_t result = mGetDevices(&list, &count);
            if (result == 0 && list)
                for (int32_t i = 0; i < count; ++i)
                    devices.push_back(list[i]);
            return result;
        },
        [&] {
            devices = colordHandles();
            return 0;
        });
}

int32_t i1ProSdk::OpenDevice(I1_DeviceHandle device)
{
    return route(
        kVendorSdkMissing, [&] { return mOpenDevice(device); },
        [&] {
            mSpot->forget();
            return colord().open(colordIndex(device));
        });
}

int32_t i1ProSdk::CloseDevice(I1_DeviceHandle device)
{
    if (load())
        return mCloseDevice(device);
    mSpot->forget();
    return colordRelease(kVendorSdkMissing);
}

int32_t i1ProSdk::SetOption(I1_DeviceHandle device, const char* key, const char* value)
{
    return route(
        kVendorSdkMissing, [&] { return mSetOption(device, key, value); },
        [&] { return whileOpen(colord(), mSpot->setOption(key, value)); });
}

int32_t i1ProSdk::GetOption(I1_DeviceHandle device, const char* key, char* buffer, uint32_t size)
{
    if (!buffer || size == 0)
        return kVendorSdkMissing;
    buffer[0] = '\0';
    return route(
        kVendorSdkMissing,
        [&] {
            uint32_t length = size;
            const int32_t result = mGetOption(device, key, buffer, &length);
            buffer[size - 1] = '\0';
            return result;
        },
        [&] {
            vendorSdk_copyText(buffer, size, colordOption(colord(), key).c_str());
            return whileOpen(colord());
        });
}

int32_t i1ProSdk::SetGlobalOption(const char* key, const char* value)
{
    // The resets and the library's own settings mean nothing to colord.
    return route(
        kVendorSdkMissing, [&] { return mSetGlobalOption(key, value); }, [] { return 0; });
}

int32_t i1ProSdk::GetGlobalOption(const char* key, char* buffer, uint32_t size)
{
    if (!buffer || size == 0)
        return kVendorSdkMissing;
    buffer[0] = '\0';
    return route(
        kVendorSdkMissing,
        [&] {
            uint32_t length = size;
            const int32_t result = mGetGlobalOption(key, buffer, &length);
            buffer[size - 1] = '\0';
            return result;
        },
        // The last error's text and number are colord's, in the log.
        [&] {
            vendorSdk_copyText(buffer, size, colordOption(colord(), key).c_str());
            return 0;
        });
}

std::string i1ProSdk::GetGlobalOptionD(const char* key)
{
    if (load())
        return vendorSdk_text(mGetGlobalOptionD(key));
    return routesToColord() ? colordOption(colord(), key) : std::string();
}

int32_t i1ProSdk::Calibrate(I1_DeviceHandle device)
{
    // colord's sensors calibrate themselves, if at all: there is nothing to do.
    return route(
        kVendorSdkMissing, [&] { return mCalibrate(device); }, [&] { return whileOpen(colord()); });
}

int32_t i1ProSdk::TriggerMeasurement(I1_DeviceHandle device)
{
    return route(
        kVendorSdkMissing, [&] { return mTriggerMeasurement(device); }, [&] { return mSpot->trigger(colord()); });
}

int32_t i1ProSdk::GetNumberOfAvailableSamples(I1_DeviceHandle device)
{
    return route(
        0, [&] { return mGetNumberOfAvailableSamples(device); }, [&] { return mSpot->samples(); });
}

int32_t i1ProSdk::GetTriStimulus(I1_DeviceHandle device, float values[3], int32_t index)
{
    values[0] = values[1] = values[2] = 0.0f;
    return route(
        kVendorSdkMissing, [&] { return mGetTriStimulus(device, values, index); },
        [&] { return mSpot->triStimulus(values, index); });
}

int32_t i1ProSdk::GetButtonStatusD(I1_DeviceHandle device)
{
    return route(
        kVendorSdkMissing, [&] { return mGetButtonStatusD(device); }, [] { return 0; });
}

i1StudioSdk& i1StudioSdk::shared()
{
    static i1StudioSdk sdk;
    return sdk;
}

i1StudioSdk::i1StudioSdk()
    : colordVendorSdk("i1Studio", std::make_unique<colordInstrument>(
                                      "i1Studio", std::vector<CdSensorKind>{CD_SENSOR_KIND_COLOR_MUNKI_PHOTO,
                                                                            CD_SENSOR_KIND_COLOR_MUNKI_SMILE})),
      mSpot(std::make_unique<colordSpotReading>())
{}

i1StudioSdk::~i1StudioSdk() = default;

bool i1StudioSdk::bindRoutines(const vendorLibrary& library)
{
    bool all = true;
    all &= bind(library, mAddErrorHandler, "I1STUDIO_AddErrorHandler");
    all &= bind(library, mGetOption, "I1STUDIO_GetOption");
    all &= bind(library, mSetOption, "I1STUDIO_SetOption");
    all &= bind(library, mIsConnected, "I1STUDIO_IsConnected");
    all &= bind(library, mCalibrate, "I1STUDIO_Calibrate");
    all &= bind(library, mTriggerMeasurement, "I1STUDIO_TriggerMeasurement");
    all &= bind(library, mGetTriStimulus, "I1STUDIO_GetTriStimulus");
    all &= bind(library, mButtonPressed, "I1STUDIO_ButtonPressed");
    return all;
}


int32_t i1StudioSdk::AddErrorHandler(ErrorHandler handler, void* object)
{
    // colord's failures go to the log, never to the handler.
    return route(
        kVendorSdkMissing, [&] { return mAddErrorHandler(handler, object); }, [] { return 0; });
}

std::string i1StudioSdk::GetOption(const char* key)
{
    if (load())
        return vendorSdk_text(mGetOption(key));
    if (!routesToColord())
        return std::string();
    // colord does not tell where the dial is: it reads as the calibration needs it, then
    // as the measurement does.
    if (key && std::strcmp(key, "SensorPosition") == 0)
        return mColordCalibrated ? "Substrate" : "WhiteTile";
    return colordOption(colord(), key);
}

int32_t i1StudioSdk::SetOption(const char* key, const char* value)
{
    return route(
        kVendorSdkMissing, [&] { return mSetOption(key, value); },
        [&] { return whileOpen(colord(), mSpot->setOption(key, value)); });
}

int32_t i1StudioSdk::IsConnected()
{
    // The library holds the one attached instrument; through colord, being connected is
    // holding colord's sensor.
    return route(
        kVendorSdkMissing, [&] { return mIsConnected(); },
        [&] {
            if (!colord().isOpen()) {
                mSpot->forget();
                mColordCalibrated = false;
            }
            return colord().open(0);
        });
}

int32_t i1StudioSdk::Calibrate()
{
    return route(
        kVendorSdkMissing, [&] { return mCalibrate(); },
        [&] {
            const int32_t result = whileOpen(colord());
            mColordCalibrated = result == 0;
            return result;
        });
}

int32_t i1StudioSdk::TriggerMeasurement()
{
    return route(
        kVendorSdkMissing, [&] { return mTriggerMeasurement(); }, [&] { return mSpot->trigger(colord()); });
}

int32_t i1StudioSdk::GetTriStimulus(float values[3], int32_t index)
{
    values[0] = values[1] = values[2] = 0.0f;
    return route(
        kVendorSdkMissing, [&] { return mGetTriStimulus(values, index); },
        [&] { return mSpot->triStimulus(values, index); });
}

int32_t i1StudioSdk::ButtonPressed()
{
    return route(
        kVendorSdkMissing, [&] { return mButtonPressed(); }, [] { return 0; });
}

void i1StudioSdk::releaseColord()
{
    if (load())
        return;
    mSpot->forget();
    mColordCalibrated = false;
    colord().close();
}
