// The layer over the DISCUS colorimeter library ("DISCUS" routines): opening the
// instrument, its device calibrations, the automatic black calibration and readings. It
// holds exactly the routines the DISCUS plug-in calls. Results are the library's own
// codes, 0 for success; kVendorSdkMissing while the library is not loaded.
#pragma once

#include <cstdint>
#include <string>

#include "platform/vendorsdk/vendorSdk.h"

using DISCUS_Handle = void*;

// The device calibrations are listed at these indexes.
constexpr int32_t kDiscusCalibrationCount = 38;
// The size of a device calibration's name area.
constexpr uint32_t kDiscusCalNameSize = 32;

// One reading: X, Y, Z and the reading's status (0 for success, -1 to -6 the known errors).
struct DISCUS_Result {
    float X;
    float Y;
    float Z;
    int32_t status;
};

class discusSdk : public vendorSdk {
public:
    using OpenProc = int32_t (*)(DISCUS_Handle* device, int32_t mode);
    using HandleProc = int32_t (*)(DISCUS_Handle device);
    using CalNameProc = int32_t (*)(DISCUS_Handle device, int32_t index, char* name);
    using OutIndexProc = int32_t (*)(DISCUS_Handle device, int32_t* index);
    using IntProc = int32_t (*)(DISCUS_Handle device, int32_t value);
    using MeasureProc = int32_t (*)(DISCUS_Handle device, DISCUS_Result* result);

    static discusSdk& shared(); // the library "DISCUS"
    discusSdk();

    // 0 when opened; device receives the handle (null otherwise).
    int32_t open(DISCUS_Handle* device, int32_t mode);
    int32_t close(DISCUS_Handle device);
    // The name of the device calibration at index (0 to 37), "" when the call fails.
    int32_t getdevicecalname(DISCUS_Handle device, int32_t index, std::string& name);
    int32_t getcurrentdevicecal(DISCUS_Handle device, int32_t* index);
    int32_t selectdevicecal(DISCUS_Handle device, int32_t index);
    int32_t setprecision(DISCUS_Handle device, int32_t precision);
    int32_t autocal(DISCUS_Handle device);
    // result is zeroed first.
    int32_t automeas(DISCUS_Handle device, DISCUS_Result* result);

protected:
    bool bindRoutines(const vendorLibrary& library) override;

private:
    OpenProc mOpen = nullptr;
    HandleProc mClose = nullptr;
    CalNameProc mGetDeviceCalName = nullptr;
    OutIndexProc mGetCurrentDeviceCal = nullptr;
    IntProc mSelectDeviceCal = nullptr;
    IntProc mSetPrecision = nullptr;
    HandleProc mAutoCal = nullptr;
    MeasureProc mAutoMeas = nullptr;
};
