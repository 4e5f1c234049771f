// The i1Display Pro library layer.
#include "platform/vendorsdk/i1d3Sdk.h"

i1d3Sdk& i1d3Sdk::shared()
{
    static i1d3Sdk sdk;
    return sdk;
}

i1d3Sdk::i1d3Sdk() : vendorSdk("i1d3") {}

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

#define I1D3_CALL(routine, ...) (load() ? routine(__VA_ARGS__) : i1d3ErrNoLibrary)

i1d3Status i1d3Sdk::i1d3Initialize() { return load() ? mInitialize() : i1d3ErrNoLibrary; }
i1d3Status i1d3Sdk::i1d3Destroy() { return load() ? mDestroy() : i1d3ErrNoLibrary; }
uint16_t i1d3Sdk::i1d3GetNumberOfDevices() { return load() ? mGetNumberOfDevices() : 0; }

i1d3Status i1d3Sdk::i1d3GetDeviceHandle(uint32_t index, i1d3Handle* handle)
{
    return I1D3_CALL(mGetDeviceHandle, index, handle);
}

i1d3Status i1d3Sdk::i1d3DeviceOpen(i1d3Handle handle) { return I1D3_CALL(mDeviceOpen, handle); }
i1d3Status i1d3Sdk::i1d3DeviceClose(i1d3Handle handle) { return I1D3_CALL(mDeviceClose, handle); }

i1d3Status i1d3Sdk::i1d3SetTargetLCDTime(i1d3Handle handle, double seconds)
{
    return I1D3_CALL(mSetTargetLCDTime, handle, seconds);
}

i1d3Status i1d3Sdk::i1d3SetLEDControl(i1d3Handle handle, int32_t mode, int32_t count, double onSeconds,
                                      double offSeconds)
{
    return I1D3_CALL(mSetLEDControl, handle, mode, count, onSeconds, offSeconds);
}

i1d3Status i1d3Sdk::i1d3GetDeviceInfo(i1d3Handle handle, i1d3DeviceInfo* info)
{
    return I1D3_CALL(mGetDeviceInfo, handle, info);
}

i1d3Status i1d3Sdk::i1d3GetSerialNumber(i1d3Handle handle, char* serialNumber)
{
    return I1D3_CALL(mGetSerialNumber, handle, serialNumber);
}

i1d3Status i1d3Sdk::i1d3GetCalibrationList(i1d3Handle handle, int32_t* count, i1d3Calibration* list)
{
    return I1D3_CALL(mGetCalibrationList, handle, count, list);
}

i1d3Status i1d3Sdk::i1d3GetCalibration(i1d3Handle handle, i1d3Calibration* active)
{
    return I1D3_CALL(mGetCalibration, handle, active);
}

i1d3Status i1d3Sdk::i1d3SetCalibrationFromFile(i1d3Handle handle, const char* path)
{
    return I1D3_CALL(mSetCalibrationFromFile, handle, path);
}

i1d3Status i1d3Sdk::i1d3SetMeasurementMode(i1d3Handle handle, int32_t mode)
{
    return I1D3_CALL(mSetMeasurementMode, handle, mode);
}

i1d3Status i1d3Sdk::i1d3ReadDiffuserPosition(i1d3Handle handle, uint8_t* position)
{
    return I1D3_CALL(mReadDiffuserPosition, handle, position);
}

i1d3Status i1d3Sdk::i1d3MeasureXYZ(i1d3Handle handle, double xyz[3]) { return I1D3_CALL(mMeasureXYZ, handle, xyz); }

i1d3Status i1d3Sdk::i1d3MeasureAmbient(i1d3Handle handle, double reading[3])
{
    return I1D3_CALL(mMeasureAmbient, handle, reading);
}
