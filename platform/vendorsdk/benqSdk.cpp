// The BenQ DNA layer: binding by name and the calls with their missing-library answers.
#include "platform/vendorsdk/benqSdk.h"

#include <cstring>

benqSdk& benqSdk::shared()
{
    static benqSdk sdk;
    return sdk;
}

benqSdk::benqSdk() : vendorSdk("BenQDNA") {}

bool benqSdk::bindRoutines(const vendorLibrary& library)
{
    bool all = true;
    all &= bind(library, mGetDNAVersion, "GetDNAVersion");
    all &= bind(library, mSetVIDPID, "BenQSetVIDPID");
    all &= bind(library, mCloseFTDI, "BenQCloseFTDI");
    all &= bind(library, mLoadFTDIInfo, "BenQLoadFTDIInfo");
    all &= bind(library, mOpenFTDI, "BenQOpenFTDI");
    all &= bind(library, mGetDisplayName, "GetDisplayName");
    all &= bind(library, mGetDisplaySerialNumber, "GetDisplaySerialNumber");
    all &= bind(library, mGetDisplayScalarID, "GetDisplayScalarID");
    all &= bind(library, mGetDisplayFWVersion, "GetDisplayFWVersion");
    all &= bind(library, mSetPictureAdjustment, "SetPictureAdjustment");
    all &= bind(library, mGetPictureAdjustment, "GetPictureAdjustment");
    all &= bind(library, mSetCalibModeIndex, "SetCalibModeIndex");
    all &= bind(library, mSetCalibSettingInfo, "SetCalibSettingInfo");
    all &= bind(library, mSetUniformitySetting, "SetUniformitySetting");
    all &= bind(library, mGetLUTInfo, "GetLUTInfo");
    all &= bind(library, mGetInputSourceIndex, "GetInputSourceIndex");
    all &= bind(library, mSetCalibModePreGammaLUT, "SetCalibModePreGammaLUT");
    all &= bind(library, mSetCalibModePostGammaLUT, "SetCalibModePostGammaLUT");
    all &= bind(library, mSetCalibModeMatrix, "SetCalibModeMatrix");
    all &= bind(library, mSetCalibModeToEEPROM, "SetCalibModeToEEPROM");
    all &= bind(library, mSetLinearPreGammaLUT, "SetLinearPreGammaLUT");
    all &= bind(library, mSetLinearPostGammaLUT, "SetLinearPostGammaLUT");
    all &= bind(library, mSetLinearCalibModeMatrix, "SetLinearCalibModeMatrix");
    all &= bind(library, mSetLinear3DGammaLUT, "SetLinear3DGammaLUT");
    all &= bind(library, mGetPresetMode, "GetPresetMode");
    all &= bind(library, mGetPresetModeName, "GetPresetModeName");
    return all;
}


BenQ_DNA_Status benqSdk::text(TextProc proc, char* buffer, size_t size)
{
    if (!buffer)
        return kVendorSdkMissing;
    if (!load())
        return kVendorSdkMissing;
    const BenQ_DNA_Status status = proc(buffer);
    // The library writes into a fixed area; its last byte always ends the text.
    buffer[size - 1] = '\0';
    return status;
}

BenQ_DNA_Status benqSdk::GetDNAVersion(char* buffer)
{
    return load() ? text(mGetDNAVersion, buffer, kBenQVersionSize) : kVendorSdkMissing;
}

BenQ_DNA_Status benqSdk::BenQSetVIDPID(uint32_t vendorID, uint32_t productID)
{
    return load() ? mSetVIDPID(vendorID, productID) : kVendorSdkMissing;
}

BenQ_DNA_Status benqSdk::BenQCloseFTDI() { return load() ? mCloseFTDI() : kVendorSdkMissing; }

BenQ_DNA_Status benqSdk::BenQLoadFTDIInfo(std::vector<BenQ_Handle>& handles)
{
    handles.clear();
    if (!load())
        return kVendorSdkMissing;
    BenQ_Handle list[kBenQMaxAdapters] = {};
    uint32_t count = 0;
    const BenQ_DNA_Status status = mLoadFTDIInfo(list, kBenQMaxAdapters, &count);
    if (count > kBenQMaxAdapters)
        count = kBenQMaxAdapters;
    handles.assign(list, list + count);
    return status;
}

BenQ_DNA_Status benqSdk::BenQOpenFTDI(BenQ_Handle handle) { return load() ? mOpenFTDI(handle) : kVendorSdkMissing; }

BenQ_DNA_Status benqSdk::GetDisplayName(char* buffer)
{
    return load() ? text(mGetDisplayName, buffer, kBenQTextSize) : kVendorSdkMissing;
}

BenQ_DNA_Status benqSdk::GetDisplaySerialNumber(char* buffer)
{
    return load() ? text(mGetDisplaySerialNumber, buffer, kBenQTextSize) : kVendorSdkMissing;
}

BenQ_DNA_Status benqSdk::GetDisplayScalarID(char* buffer)
{
    return load() ? text(mGetDisplayScalarID, buffer, kBenQTextSize) : kVendorSdkMissing;
}

BenQ_DNA_Status benqSdk::GetDisplayFWVersion(char* buffer)
{
    return load() ? text(mGetDisplayFWVersion, buffer, kBenQTextSize) : kVendorSdkMissing;
}

BenQ_DNA_Status benqSdk::SetPictureAdjustment(int32_t item, int32_t value)
{
    return load() ? mSetPictureAdjustment(item, value) : kVendorSdkMissing;
}

BenQ_DNA_Status benqSdk::GetPictureAdjustment(int32_t item, int32_t* value)
{
    return load() && value ? mGetPictureAdjustment(item, value) : kVendorSdkMissing;
}

BenQ_DNA_Status benqSdk::SetCalibModeIndex(int32_t mode)
{
    return load() ? mSetCalibModeIndex(mode) : kVendorSdkMissing;
}

BenQ_DNA_Status benqSdk::SetCalibSettingInfo(int32_t mode, int32_t setting)
{
    return load() ? mSetCalibSettingInfo(mode, setting) : kVendorSdkMissing;
}

BenQ_DNA_Status benqSdk::SetUniformitySetting(int32_t value)
{
    return load() ? mSetUniformitySetting(value) : kVendorSdkMissing;
}

BenQ_DNA_Status benqSdk::GetLUTInfo(uint8_t* raw)
{
    if (!raw || !load())
        return kVendorSdkMissing;
    return mGetLUTInfo(raw);
}

BenQ_DNA_Status benqSdk::GetInputSourceIndex(int32_t which, int32_t* index)
{
    return load() && index ? mGetInputSourceIndex(which, index) : kVendorSdkMissing;
}

BenQ_DNA_Status benqSdk::SetCalibModePreGammaLUT(int32_t page, int32_t table, const uint8_t* bytes, uint32_t length)
{
    return load() ? mSetCalibModePreGammaLUT(page, table, bytes, length) : kVendorSdkMissing;
}

BenQ_DNA_Status benqSdk::SetCalibModePostGammaLUT(int32_t page, int32_t channel, const uint8_t* bytes, uint32_t length)
{
    return load() ? mSetCalibModePostGammaLUT(page, channel, bytes, length) : kVendorSdkMissing;
}

BenQ_DNA_Status benqSdk::SetCalibModeMatrix(const uint8_t* bytes, uint32_t length)
{
    return load() ? mSetCalibModeMatrix(bytes, length) : kVendorSdkMissing;
}

BenQ_DNA_Status benqSdk::SetCalibModeToEEPROM() { return load() ? mSetCalibModeToEEPROM() : kVendorSdkMissing; }

BenQ_DNA_Status benqSdk::SetLinearPreGammaLUT(int32_t mode)
{
    return load() ? mSetLinearPreGammaLUT(mode) : kVendorSdkMissing;
}

BenQ_DNA_Status benqSdk::SetLinearPostGammaLUT(int32_t mode)
{
    return load() ? mSetLinearPostGammaLUT(mode) : kVendorSdkMissing;
}

BenQ_DNA_Status benqSdk::SetLinearCalibModeMatrix(int32_t mode)
{
    return load() ? mSetLinearCalibModeMatrix(mode) : kVendorSdkMissing;
}

BenQ_DNA_Status benqSdk::SetLinear3DGammaLUT(int32_t mode)
{
    return load() ? mSetLinear3DGammaLUT(mode) : kVendorSdkMissing;
}

BenQ_DNA_Status benqSdk::GetPresetMode(int32_t* mode)
{
    return load() && mode ? mGetPresetMode(mode) : kVendorSdkMissing;
}

BenQ_DNA_Status benqSdk::GetPresetModeName(int32_t mode, char* buffer)
{
    if (!buffer || !load())
        return kVendorSdkMissing;
    const BenQ_DNA_Status status = mGetPresetModeName(mode, buffer);
    buffer[kBenQTextSize - 1] = '\0';
    return status;
}
