// The layer over NEC's display-control library ("NECDTINTF_" routines): the monitors'
// control interfaces, their VCP controls, native primaries and one-dimensional target gamma
// tables. It holds exactly the routines the NEC monitor plug-in calls. Results are the
// library's own codes, 0 for success; kVendorSdkMissing while the library is not loaded,
// when no interface is listed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/vendorsdk/vendorSdk.h"

using NEC_MonitorHandle = void*;

// What the library tells about one display interface. The caller sets size to
// sizeof(NEC_InterfaceInfo) (528) before each query.
struct NEC_InterfaceInfo {
    uint32_t size;
    char modelName[36];
    char serialNumber[36];
    char interfaceName[37];
    uint8_t busy; // must be zero for the interface to be taken
    uint8_t reserved1[6];
    int64_t left, top, right, bottom; // the display's rectangle on the desktop
    uint8_t reserved2[360];
    int32_t usable; // non-zero for a usable monitor
    uint8_t reserved3[12];
};
static_assert(sizeof(NEC_InterfaceInfo) == 528, "the library's record is 528 bytes");
static_assert(offsetof(NEC_InterfaceInfo, busy) == 113, "flag position");
static_assert(offsetof(NEC_InterfaceInfo, usable) == 512, "usable-flag position");

// One entry of a control list: 2, 1, the control code, the value; the library fills the
// result bytes.
struct NEC_VCPListEntry {
    int32_t kind;
    int32_t operation;
    int32_t code;
    int32_t value;
    uint8_t result[8];
};
static_assert(sizeof(NEC_VCPListEntry) == 24, "control list entry");

// The monitor's native primaries: six values after a leading word, in the order the
// primary controls 4181 to 4186 take them.
struct NEC_NativePrimaries {
    int32_t header;
    int32_t values[6];
};

class necSdk : public vendorSdk {
public:
    using EnumerateProc = int32_t (*)(int32_t first, int32_t second);
    using CountProc = int32_t (*)();
    using InfoProc = int32_t (*)(int32_t index, NEC_InterfaceInfo* info);
    using CreateProc = int32_t (*)(int32_t index, NEC_MonitorHandle* monitor);
    using DestroyProc = int32_t (*)(NEC_MonitorHandle monitor);
    using DimensionsProc = int32_t (*)(NEC_MonitorHandle monitor, int32_t* maximum, int32_t* count);
    using GetVCPProc = int32_t (*)(NEC_MonitorHandle monitor, int32_t code, int32_t* current, int32_t* maximum);
    using SetVCPProc = int32_t (*)(NEC_MonitorHandle monitor, int32_t code, int32_t* value, int32_t* result);
    using ListProc = int32_t (*)(NEC_MonitorHandle monitor, NEC_VCPListEntry* list, int32_t count);
    using PrimariesProc = int32_t (*)(NEC_MonitorHandle monitor, NEC_NativePrimaries* primaries);
    using PortionProc = int32_t (*)(NEC_MonitorHandle monitor, const int32_t* values, int32_t count, int32_t channel,
                                    int32_t firstIndex, int32_t lastPortion);

    static necSdk& shared(); // the library "NECDTINTF"
    necSdk();

    int32_t EnumerateInterfaces(int32_t first, int32_t second);
    // 0 while not loaded.
    int32_t GetNumDisplayInterfaces();
    int32_t GetDisplayInterfaceInfo(int32_t index, NEC_InterfaceInfo* info);
    int32_t CreateMonitorInstance(int32_t index, NEC_MonitorHandle* monitor);
    int32_t DestroyMonitorInstance(NEC_MonitorHandle monitor);
    int32_t Get1DTargetLUTDimensions(NEC_MonitorHandle monitor, int32_t* maximum, int32_t* count);
    int32_t GetVCP(NEC_MonitorHandle monitor, int32_t code, int32_t* current, int32_t* maximum);
    int32_t SetVCP(NEC_MonitorHandle monitor, int32_t code, int32_t value);
    int32_t SetGetVCPList(NEC_MonitorHandle monitor, NEC_VCPListEntry* list, int32_t count);
    int32_t GetNativePrimaries(NEC_MonitorHandle monitor, NEC_NativePrimaries* primaries);
    // channel 1 to 3; lastPortion non-zero for the last portion of an upload.
    int32_t Set1DTargetGammaTablePortionByColor(NEC_MonitorHandle monitor, const int32_t* values, int32_t count,
                                                int32_t channel, int32_t firstIndex, int32_t lastPortion);

protected:
    bool bindRoutines(const vendorLibrary& library) override;

private:
    EnumerateProc mEnumerateInterfaces = nullptr;
    CountProc mGetNumDisplayInterfaces = nullptr;
    InfoProc mGetDisplayInterfaceInfo = nullptr;
    CreateProc mCreateMonitorInstance = nullptr;
    DestroyProc mDestroyMonitorInstance = nullptr;
    DimensionsProc mGet1DTargetLUTDimensions = nullptr;
    GetVCPProc mGetVCP = nullptr;
    SetVCPProc mSetVCP = nullptr;
    ListProc mSetGetVCPList = nullptr;
    PrimariesProc mGetNativePrimaries = nullptr;
    PortionProc mSet1DTargetGammaTablePortionByColor = nullptr;
};
