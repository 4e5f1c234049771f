// The NEC layer: binding of the "NECDTINTF_" routines and their missing-library answers.
#include "platform/vendorsdk/necSdk.h"

necSdk& necSdk::shared()
{
    static necSdk sdk;
    return sdk;
}

necSdk::necSdk() : vendorSdk("NECDTINTF") {}

bool necSdk::bindRoutines(const vendorLibrary& library)
{
    bool all = true;
    all &= bind(library, mEnumerateInterfaces, "NECDTINTF_EnumerateInterfaces");
    all &= bind(library, mGetNumDisplayInterfaces, "NECDTINTF_GetNumDisplayInterfaces");
    all &= bind(library, mGetDisplayInterfaceInfo, "NECDTINTF_GetDisplayInterfaceInfo");
    all &= bind(library, mCreateMonitorInstance, "NECDTINTF_CreateMonitorInstance");
    all &= bind(library, mDestroyMonitorInstance, "NECDTINTF_DestroyMonitorInstance");
    all &= bind(library, mGet1DTargetLUTDimensions, "NECDTINTF_Get1DTargetLUTDimensions");
    all &= bind(library, mGetVCP, "NECDTINTF_GetVCP");
    all &= bind(library, mSetVCP, "NECDTINTF_SetVCP");
    all &= bind(library, mSetGetVCPList, "NECDTINTF_SetGetVCPList");
    all &= bind(library, mGetNativePrimaries, "NECDTINTF_GetNativePrimaries");
    all &= bind(library, mSet1DTargetGammaTablePortionByColor, "NECDTINTF_Set1DTargetGammaTablePortionByColor");
    return all;
}


int32_t necSdk::EnumerateInterfaces(int32_t first, int32_t second)
{
    return load() ? mEnumerateInterfaces(first, second) : kVendorSdkMissing;
}

int32_t necSdk::GetNumDisplayInterfaces()
{
    if (!load())
        return 0;
    const int32_t count = mGetNumDisplayInterfaces();
    return count > 0 ? count : 0;
}

int32_t necSdk::GetDisplayInterfaceInfo(int32_t index, NEC_InterfaceInfo* info)
{
    if (!info)
        return kVendorSdkMissing;
    if (!load())
        return kVendorSdkMissing;
    const int32_t result = mGetDisplayInterfaceInfo(index, info);
    // The texts are the library's: keep them terminated whatever it wrote.
    info->modelName[sizeof info->modelName - 1] = '\0';
    info->serialNumber[sizeof info->serialNumber - 1] = '\0';
    info->interfaceName[sizeof info->interfaceName - 1] = '\0';
    return result;
}

int32_t necSdk::CreateMonitorInstance(int32_t index, NEC_MonitorHandle* monitor)
{
    if (monitor)
        *monitor = nullptr;
    return load() ? mCreateMonitorInstance(index, monitor) : kVendorSdkMissing;
}

int32_t necSdk::DestroyMonitorInstance(NEC_MonitorHandle monitor)
{
    return load() ? mDestroyMonitorInstance(monitor) : kVendorSdkMissing;
}

int32_t necSdk::Get1DTargetLUTDimensions(NEC_MonitorHandle monitor, int32_t* maximum, int32_t* count)
{
    return load() ? mGet1DTargetLUTDimensions(monitor, maximum, count) : kVendorSdkMissing;
}

int32_t necSdk::GetVCP(NEC_MonitorHandle monitor, int32_t code, int32_t* current, int32_t* maximum)
{
    return load() ? mGetVCP(monitor, code, current, maximum) : kVendorSdkMissing;
}

int32_t necSdk::SetVCP(NEC_MonitorHandle monitor, int32_t code, int32_t value)
{
    int32_t result = 0;
    return load() ? mSetVCP(monitor, code, &value, &result) : kVendorSdkMissing;
}

int32_t necSdk::SetGetVCPList(NEC_MonitorHandle monitor, NEC_VCPListEntry* list, int32_t count)
{
    return load() ? mSetGetVCPList(monitor, list, count) : kVendorSdkMissing;
}

int32_t necSdk::GetNativePrimaries(NEC_MonitorHandle monitor, NEC_NativePrimaries* primaries)
{
    return load() ? mGetNativePrimaries(monitor, primaries) : kVendorSdkMissing;
}

int32_t necSdk::Set1DTargetGammaTablePortionByColor(NEC_MonitorHandle monitor, const int32_t* values, int32_t count,
                                                    int32_t channel, int32_t firstIndex, int32_t lastPortion)
{
    return load() ? mSet1DTargetGammaTablePortionByColor(monitor, values, count, channel, firstIndex, lastPortion)
                  : kVendorSdkMissing;
}
