// The i1Display Pro library layer.
#include "platform/vendorsdk/i1d3Sdk.h"

#include "platform/vendorsdk/colordInstrument.h"

#include <cstdio>
#include <string>

i1d3Sdk& i1d3Sdk::shared()
{
    static i1d3Sdk sdk;
    return sdk;
}

i1d3Sdk::i1d3Sdk()
    : vendorSdk("i1d3"), mColord(std::make_unique<colordInstrument>(
                             "i1Display Pro", std::vector<CdSensorKind>{CD_SENSOR_KIND_I1_DISPLAY3}))
{}

i1d3Sdk::~i1d3Sdk() = default;

bool i1d3Sdk::colordDeviceAttached() { return !load() && mColord->count() > 0; }

// An instrument is there only while colord has it; one opened before colord went away is
// not (its calls still go to colord, to be answered as no device).
bool i1d3Sdk::answersFromColord() { return mColord->count() > 0; }

bool i1d3Sdk::routesToColord() { return mColord->isOpen() || answersFromColord(); }

namespace {

// colord's answer stands for the library's: 0 for success, else an instrument error number.
constexpr uintptr_t kFirstColordHandle = 1;

unsigned colordIndex(i1d3Handle handle) { return unsigned(reinterpret_cast<uintptr_t>(handle) - kFirstColordHandle); }

} // namespace

bool i1d3Sdk::bindRoutines(const vendorLibrary& library)
{
    bool all = true;
    all &= bind(library, mInitialize, "i1d3Initialize");
    all &= bind(library, mDestroy, "i1d3Destroy");
    all &= bind(library, mGetNumberOfDevices, "i1d3GetNumberOfDevices");
    all &= bind(library, mGetDeviceHandle, "i1d3GetDeviceHandle");
    all &= bind(library, mDeviceOpen, "i1d3DeviceOpen");
    all &= bind(library, mDeviceClose, "i1d3DeviceClose");
    all &= bind(library, mSetTargetLCDTime, "i1d3SetTargetLCDTime");
    all &= bind(library, mSetLEDControl, "i1d3SetLEDControl");
    all &= bind(library, mGetDeviceInfo, "i1d3GetDeviceInfo");
    all &= bind(library, mGetSerialNumber, "i1d3GetSerialNumber");
    all &= bind(library, mGetCalibrationList, "i1d3GetCalibrationList");
    all &= bind(library, mGetCalibration, "i1d3GetCalibration");
    all &= bind(library, mSetCalibrationFromFile, "i1d3SetCalibrationFromFile");
    all &= bind(library, mSetMeasurementMode, "i1d3SetMeasurementMode");
    all &= bind(library, mReadDiffuserPosition, "i1d3ReadDiffuserPosition");
    all &= bind(library, mMeasureXYZ, "i1d3MeasureXYZ");
    all &= bind(library, mMeasureAmbient, "i1d3MeasureAmbient");
    return all;
}

void i1d3Sdk::clearRoutines()
{
    mInitialize = mDestroy = nullptr;
    mGetNumberOfDevices = nullptr;
    mGetDeviceHandle = nullptr;
    mDeviceOpen = mDeviceClose = nullptr;
    mSetTargetLCDTime = nullptr;
    mSetLEDControl = nullptr;
    mGetDeviceInfo = nullptr;
    mGetSerialNumber = nullptr;
    mGetCalibrationList = nullptr;
    mGetCalibration = nullptr;
    mSetCalibrationFromFile = nullptr;
    mSetMeasurementMode = nullptr;
    mReadDiffuserPosition = nullptr;
    mMeasureXYZ = mMeasureAmbient = nullptr;
}

// The library's routine when it is loaded; otherwise colord's answer, or the missing
// library's code while colord has none of these instruments either.
#define I1D3_CALL(routine, colordAnswer, ...)                                                                          \
    (load() ? routine(__VA_ARGS__) : routesToColord() ? (colordAnswer) : i1d3ErrNoLibrary)

i1d3Status i1d3Sdk::i1d3Initialize() { return I1D3_CALL(mInitialize, 0); }

i1d3Status i1d3Sdk::i1d3Destroy()
{
    if (load())
        return mDestroy();
    const bool wasOpen = mColord->isOpen();
    mColord->close();
    return wasOpen || answersFromColord() ? 0 : i1d3ErrNoLibrary;
}

uint16_t i1d3Sdk::i1d3GetNumberOfDevices() { return load() ? mGetNumberOfDevices() : uint16_t(mColord->count()); }

i1d3Status i1d3Sdk::i1d3GetDeviceHandle(uint32_t index, i1d3Handle* handle)
{
    if (load())
        return mGetDeviceHandle(index, handle);
    if (!routesToColord())
        return i1d3ErrNoLibrary;
    if (index >= mColord->count())
        return kColordInstrumentNotConnected;
    if (handle)
        *handle = reinterpret_cast<i1d3Handle>(uintptr_t(index) + kFirstColordHandle);
    return 0;
}

i1d3Status i1d3Sdk::i1d3DeviceOpen(i1d3Handle handle)
{
    return I1D3_CALL(mDeviceOpen, mColord->open(colordIndex(handle)), handle);
}

i1d3Status i1d3Sdk::i1d3DeviceClose(i1d3Handle handle)
{
    if (load())
        return mDeviceClose(handle);
    const bool wasOpen = mColord->isOpen();
    mColord->close();
    return wasOpen || answersFromColord() ? 0 : i1d3ErrNoLibrary;
}

i1d3Status i1d3Sdk::i1d3SetTargetLCDTime(i1d3Handle handle, double seconds)
{
    // colord's sensors choose their own integration time.
    return I1D3_CALL(mSetTargetLCDTime, 0, handle, seconds);
}

i1d3Status i1d3Sdk::i1d3SetLEDControl(i1d3Handle handle, int32_t mode, int32_t count, double onSeconds,
                                      double offSeconds)
{
    return I1D3_CALL(mSetLEDControl, 0, handle, mode, count, onSeconds, offSeconds);
}

namespace {

i1d3Status colordDeviceInfo(colordInstrument& colord, i1d3DeviceInfo* info)
{
    if (!colord.isOpen())
        return kColordInstrumentNotConnected;
    if (info) {
        *info = i1d3DeviceInfo{};
        const colordSensors::Sensor sensor = colord.openSensor();
        vendorSdk_copyText(info->name, sizeof info->name, sensor.model.c_str());
    }
    return 0;
}

i1d3Status colordSerialNumber(colordInstrument& colord, char* serialNumber)
{
    if (!colord.isOpen())
        return kColordInstrumentNotConnected;
    if (serialNumber)
        vendorSdk_copyText(serialNumber, kI1d3SerialNumberSize, colord.openSensor().serial.c_str());
    return 0;
}

// colord holds no display corrections of the instrument's own.
i1d3Status colordCalibrationList(colordInstrument& colord, int32_t* count)
{
    if (count)
        *count = 0;
    return colord.isOpen() ? 0 : kColordInstrumentNotConnected;
}

i1d3Status colordCalibration(colordInstrument& colord, i1d3Calibration* active)
{
    if (active)
        *active = i1d3Calibration{};
    return colord.isOpen() ? 0 : kColordInstrumentNotConnected;
}

// colord reads no correction files; the RGB-LED correction's nearest is colord's RGB-LED
// display mode.
i1d3Status colordCorrectionFile(colordInstrument& colord, const char* path)
{
    if (!colord.isOpen())
        return kColordInstrumentNotConnected;
    const std::string file = path ? path : "";
    const bool rgbLed = file.find("RGBLED") != std::string::npos && colord.openSensor().has(CD_SENSOR_CAP_LCD_RGB_LED);
    colord.setDisplayCap(rgbLed ? CD_SENSOR_CAP_LCD_RGB_LED : CD_SENSOR_CAP_LCD);
    fprintf(stderr, "i1d3 through colord: correction %s not loaded (colord takes none); reading in its %s mode\n",
            file.c_str(), rgbLed ? "RGB-LED" : "LCD");
    return 0;
}

i1d3Status colordMeasurementMode(colordInstrument& colord, int32_t mode)
{
    if (!colord.isOpen())
        return kColordInstrumentNotConnected;
    colord.setDisplayCap(mode == 0 ? CD_SENSOR_CAP_CRT : CD_SENSOR_CAP_LCD);
    return 0;
}

// colord does not tell where the diffuser is: it reads as off the sensor, as display
// readings need it.
i1d3Status colordDiffuser(colordInstrument& colord, uint8_t* position)
{
    if (position)
        *position = 0;
    return colord.isOpen() ? 0 : kColordInstrumentNotConnected;
}

i1d3Status colordAmbient(colordInstrument& colord, double reading[3])
{
    double lux = 0.0;
    const i1d3Status err = colord.measureAmbient(lux);
    // colord gives the illuminance only: the light is taken as daylight (D65).
    reading[0] = lux;
    reading[1] = err ? 0.0 : 0.3127;
    reading[2] = err ? 0.0 : 0.3290;
    return err;
}

} // namespace

i1d3Status i1d3Sdk::i1d3GetDeviceInfo(i1d3Handle handle, i1d3DeviceInfo* info)
{
    return I1D3_CALL(mGetDeviceInfo, colordDeviceInfo(*mColord, info), handle, info);
}

i1d3Status i1d3Sdk::i1d3GetSerialNumber(i1d3Handle handle, char* serialNumber)
{
    return I1D3_CALL(mGetSerialNumber, colordSerialNumber(*mColord, serialNumber), handle, serialNumber);
}

i1d3Status i1d3Sdk::i1d3GetCalibrationList(i1d3Handle handle, int32_t* count, i1d3Calibration* list)
{
    return I1D3_CALL(mGetCalibrationList, colordCalibrationList(*mColord, count), handle, count, list);
}

i1d3Status i1d3Sdk::i1d3GetCalibration(i1d3Handle handle, i1d3Calibration* active)
{
    return I1D3_CALL(mGetCalibration, colordCalibration(*mColord, active), handle, active);
}

i1d3Status i1d3Sdk::i1d3SetCalibrationFromFile(i1d3Handle handle, const char* path)
{
    return I1D3_CALL(mSetCalibrationFromFile, colordCorrectionFile(*mColord, path), handle, path);
}

i1d3Status i1d3Sdk::i1d3SetMeasurementMode(i1d3Handle handle, int32_t mode)
{
    return I1D3_CALL(mSetMeasurementMode, colordMeasurementMode(*mColord, mode), handle, mode);
}

i1d3Status i1d3Sdk::i1d3ReadDiffuserPosition(i1d3Handle handle, uint8_t* position)
{
    return I1D3_CALL(mReadDiffuserPosition, colordDiffuser(*mColord, position), handle, position);
}

i1d3Status i1d3Sdk::i1d3MeasureXYZ(i1d3Handle handle, double xyz[3])
{
    return I1D3_CALL(mMeasureXYZ, mColord->measure(xyz), handle, xyz);
}

i1d3Status i1d3Sdk::i1d3MeasureAmbient(i1d3Handle handle, double reading[3])
{
    return I1D3_CALL(mMeasureAmbient, colordAmbient(*mColord, reading), handle, reading);
}
