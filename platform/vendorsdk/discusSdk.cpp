// The DISCUS layer: binding of the "DISCUS" routines and their missing-library answers.
#include "platform/vendorsdk/discusSdk.h"

discusSdk& discusSdk::shared()
{
    // One layer for the process, built on the first call.
    static discusSdk sdk;
    return sdk;
}

discusSdk::discusSdk() : vendorSdk("DISCUS") {}

bool discusSdk::bindRoutines(const vendorLibrary& library)
{
    // Each bind is tried even after a failure, since &= does not short-circuit; one missing
    // routine makes the whole answer false.
    bool all = true;
    all &= bind(library, mOpen, "DISCUSopen");
    all &= bind(library, mClose, "DISCUSclose");
    all &= bind(library, mGetDeviceCalName, "DISCUSgetdevicecalname");
    all &= bind(library, mGetCurrentDeviceCal, "DISCUSgetcurrentdevicecal");
    all &= bind(library, mSelectDeviceCal, "DISCUSselectdevicecal");
    all &= bind(library, mSetPrecision, "DISCUSsetprecision");
    all &= bind(library, mAutoCal, "DISCUSautocal");
    all &= bind(library, mAutoMeas, "DISCUSautomeas");
    return all;
}


int32_t discusSdk::open(DISCUS_Handle* device, int32_t mode)
{
    // Tested before the write below, so a null device gets the missing code even when the library
    // is loaded.
    if (!device)
        return kVendorSdkMissing;
    *device = nullptr;
    if (!load())
        return kVendorSdkMissing;
    const int32_t result = mOpen(device, mode);
    // Whatever the library wrote on failure is dropped, so a non-null handle means an opened
    // instrument.
    if (result != 0)
        *device = nullptr;
    return result;
}

int32_t discusSdk::close(DISCUS_Handle device) { return load() ? mClose(device) : kVendorSdkMissing; }

int32_t discusSdk::getdevicecalname(DISCUS_Handle device, int32_t index, std::string& name)
{
    name.clear();
    if (!load())
        return kVendorSdkMissing;
    // Zero-filled and one byte longer than the name area, so a name filling all 32 bytes is still
    // followed by a terminator.
    char area[kDiscusCalNameSize + 1] = {};
    const int32_t result = mGetDeviceCalName(device, index, area);
    if (result == 0)
        name = vendorSdk_text(area, kDiscusCalNameSize);
    return result;
}

int32_t discusSdk::getcurrentdevicecal(DISCUS_Handle device, int32_t* index)
{
    return load() ? mGetCurrentDeviceCal(device, index) : kVendorSdkMissing;
}

int32_t discusSdk::selectdevicecal(DISCUS_Handle device, int32_t index)
{
    return load() ? mSelectDeviceCal(device, index) : kVendorSdkMissing;
}

int32_t discusSdk::setprecision(DISCUS_Handle device, int32_t precision)
{
    return load() ? mSetPrecision(device, precision) : kVendorSdkMissing;
}

int32_t discusSdk::autocal(DISCUS_Handle device) { return load() ? mAutoCal(device) : kVendorSdkMissing; }

int32_t discusSdk::automeas(DISCUS_Handle device, DISCUS_Result* result)
{
    // The reading is cleared before load() is asked. Without the library its status therefore
    // stays 0, which also stands for success, so callers must check the returned code and not the
    // status alone.
    if (!result)
        return kVendorSdkMissing;
    *result = DISCUS_Result{0.0f, 0.0f, 0.0f, 0};
    return load() ? mAutoMeas(device, result) : kVendorSdkMissing;
}
