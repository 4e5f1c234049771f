// The X-Rite i1Display Pro library ("i1d3"), loaded at run time: the routines the
// i1Display Pro plug-in and driver call, with their arguments in the library's order.
// Every routine answers the library's result code, 0 for success, unless said otherwise.
#pragma once

#include <cstdint>

#include "platform/vendorsdk/colordVendorSdk.h"

using i1d3Handle = void*;
using i1d3Status = int32_t;

enum : i1d3Status {
    i1d3Success = 0,
    i1d3MeasureWarning = -1, // a reading taken with a warning; counts as a reading
    i1d3ErrMeasureTimeout = 131,
    // Answered while the library is not loaded. Not kVendorSdkMissing: -1 is the library's
    // own warning that a reading was taken.
    i1d3ErrNoLibrary = 0x7FFF0001,
};

// Sizes of the buffers the library fills: it may fill them to the end without a zero.
constexpr int kI1d3NameSize = 32;
constexpr int kI1d3SerialNumberSize = 32;
constexpr int kI1d3MaxCalibrations = 64;

struct i1d3DeviceInfo {
    char name[kI1d3NameSize];
    uint16_t type;
};

// One display correction the instrument holds; its description text starts at byte 528.
struct i1d3Calibration {
    uint8_t data[528];
    char name[232];
};
static_assert(sizeof(i1d3Calibration) == 760);
// The list i1d3GetCalibrationList fills has room for kI1d3MaxCalibrations records.
constexpr int kI1d3CalibrationListSize = kI1d3MaxCalibrations * int(sizeof(i1d3Calibration));
static_assert(kI1d3CalibrationListSize == 48640);

// Without the library the routines answer from colord's i1Display Pro sensors (see
// colordInstrument.h): a device handle is the sensor's place in colord's list, opening it
// locks it, and readings are colord's samples. What colord does not have is answered the
// closest way and said in the log: there are no stored corrections (the list is empty, a
// correction file selects the RGB-LED mode where the sensor has it), the diffuser reads as
// off the sensor, and an ambient reading has the lux colord gives with D65's chromaticity.
class i1d3Sdk : public colordVendorSdk {
public:
    // The process-wide layer (the library's device state is process-wide).
    static i1d3Sdk& shared();
    i1d3Sdk();
    ~i1d3Sdk() override;

    i1d3Status i1d3Initialize();
    i1d3Status i1d3Destroy();
    // The number of attached instruments (0 while the library is missing).
    uint16_t i1d3GetNumberOfDevices();
    i1d3Status i1d3GetDeviceHandle(uint32_t index, i1d3Handle* handle);
    i1d3Status i1d3DeviceOpen(i1d3Handle handle);
    i1d3Status i1d3DeviceClose(i1d3Handle handle);
    i1d3Status i1d3SetTargetLCDTime(i1d3Handle handle, double seconds);
    // The instrument's LED: mode, count, on and off times (seconds).
    i1d3Status i1d3SetLEDControl(i1d3Handle handle, int32_t mode, int32_t count, double onSeconds, double offSeconds);
    i1d3Status i1d3GetDeviceInfo(i1d3Handle handle, i1d3DeviceInfo* info);
    // serialNumber holds kI1d3SerialNumberSize bytes.
    i1d3Status i1d3GetSerialNumber(i1d3Handle handle, char* serialNumber);
    // list holds kI1d3MaxCalibrations records.
    i1d3Status i1d3GetCalibrationList(i1d3Handle handle, int32_t* count, i1d3Calibration* list);
    i1d3Status i1d3GetCalibration(i1d3Handle handle, i1d3Calibration* active);
    i1d3Status i1d3SetCalibrationFromFile(i1d3Handle handle, const char* path);
    // 0 CRT, 1 LCD.
    i1d3Status i1d3SetMeasurementMode(i1d3Handle handle, int32_t mode);
    // position: 1 when the diffuser is over the sensor.
    i1d3Status i1d3ReadDiffuserPosition(i1d3Handle handle, uint8_t* position);
    // xyz: X, Y, Z.
    i1d3Status i1d3MeasureXYZ(i1d3Handle handle, double xyz[3]);
    // reading: illuminance in lux, x, y.
    i1d3Status i1d3MeasureAmbient(i1d3Handle handle, double reading[3]);

protected:
    bool bindRoutines(const vendorLibrary& library) override;

private:
    i1d3Status (*mInitialize)() = nullptr;
    i1d3Status (*mDestroy)() = nullptr;
    uint16_t (*mGetNumberOfDevices)() = nullptr;
    i1d3Status (*mGetDeviceHandle)(uint32_t, i1d3Handle*) = nullptr;
    i1d3Status (*mDeviceOpen)(i1d3Handle) = nullptr;
    i1d3Status (*mDeviceClose)(i1d3Handle) = nullptr;
    i1d3Status (*mSetTargetLCDTime)(i1d3Handle, double) = nullptr;
    i1d3Status (*mSetLEDControl)(i1d3Handle, int32_t, int32_t, double, double) = nullptr;
    i1d3Status (*mGetDeviceInfo)(i1d3Handle, i1d3DeviceInfo*) = nullptr;
    i1d3Status (*mGetSerialNumber)(i1d3Handle, char*) = nullptr;
    i1d3Status (*mGetCalibrationList)(i1d3Handle, int32_t*, i1d3Calibration*) = nullptr;
    i1d3Status (*mGetCalibration)(i1d3Handle, i1d3Calibration*) = nullptr;
    i1d3Status (*mSetCalibrationFromFile)(i1d3Handle, const char*) = nullptr;
    i1d3Status (*mSetMeasurementMode)(i1d3Handle, int32_t) = nullptr;
    i1d3Status (*mReadDiffuserPosition)(i1d3Handle, uint8_t*) = nullptr;
    i1d3Status (*mMeasureXYZ)(i1d3Handle, double*) = nullptr;
    i1d3Status (*mMeasureAmbient)(i1d3Handle, double*) = nullptr;
};
