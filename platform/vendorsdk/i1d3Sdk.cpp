// The i1Display Pro library layer.
#include "platform/vendorsdk/i1d3Sdk.h"

#include <memory>

namespace {
std::unique_ptr<i1d3Sdk> gShared;
} // namespace

i1d3Sdk& i1d3Sdk::shared()
{
    if (!gShared)
        gShared.reset(new i1d3Sdk);
    return *gShared;
}

void i1d3Sdk::unload() { gShared.reset(); }

i1d3Sdk::i1d3Sdk() : vendorSdkLayer(vendorSdk::i1d3)
{
    bind(mInitialize, "i1d3Initialize");
    bind(mDestroy, "i1d3Destroy");
    bind(mGetNumberOfDevices, "i1d3GetNumberOfDevices");
    bind(mGetDeviceHandle, "i1d3GetDeviceHandle");
    bind(mDeviceOpen, "i1d3DeviceOpen");
    bind(mDeviceClose, "i1d3DeviceClose");
    bind(mSetTargetLCDTime, "i1d3SetTargetLCDTime");
    bind(mSetLEDControl, "i1d3SetLEDControl");
    bind(mGetDeviceInfo, "i1d3GetDeviceInfo");
    bind(mGetSerialNumber, "i1d3GetSerialNumber");
    bind(mGetCalibrationList, "i1d3GetCalibrationList");
    bind(mGetCalibration, "i1d3GetCalibration");
    bind(mSetCalibrationFromFile, "i1d3SetCalibrationFromFile");
    bind(mSetMeasurementMode, "i1d3SetMeasurementMode");
    bind(mReadDiffuserPosition, "i1d3ReadDiffuserPosition");
    bind(mMeasureXYZ, "i1d3MeasureXYZ");
    bind(mMeasureAmbient, "i1d3MeasureAmbient");
}

// A layer that is not ready calls nothing: a routine bound from a half-loaded library
// would meet a device the rest of the library cannot serve.
#define I1D3_CALL(routine, ...) (ready() ? routine(__VA_ARGS__) : i1d3ErrNoLibrary)

i1d3Status i1d3Sdk::i1d3Initialize() { return ready() ? mInitialize() : i1d3ErrNoLibrary; }
i1d3Status i1d3Sdk::i1d3Destroy() { return ready() ? mDestroy() : i1d3ErrNoLibrary; }
uint16_t i1d3Sdk::i1d3GetNumberOfDevices() { return ready() ? mGetNumberOfDevices() : 0; }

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
