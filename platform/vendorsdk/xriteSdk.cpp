// The X-Rite layers: binding by prefix and the calls with their missing-library answers.
#include "platform/vendorsdk/xriteSdk.h"

#include <cstring>
#include <utility>

i1ProSdk& i1ProSdk::i1Pro()
{
    static i1ProSdk sdk("i1Pro", "I1_");
    return sdk;
}

i1ProSdk& i1ProSdk::i1Pro3()
{
    static i1ProSdk sdk("i1Pro3", "I1PRO3_");
    return sdk;
}

i1ProSdk::i1ProSdk(std::string sdkName, std::string prefix) : vendorSdk(std::move(sdkName)), mPrefix(std::move(prefix))
{}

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

void i1ProSdk::clearRoutines()
{
    mGetDevices = nullptr;
    mOpenDevice = mCloseDevice = mCalibrate = mTriggerMeasurement = mGetButtonStatusD = nullptr;
    mSetOption = nullptr;
    mGetOption = nullptr;
    mSetGlobalOption = nullptr;
    mGetGlobalOption = nullptr;
    mGetGlobalOptionD = nullptr;
    mGetNumberOfAvailableSamples = nullptr;
    mGetTriStimulus = nullptr;
}

int32_t i1ProSdk::GetDevices(std::vector<I1_DeviceHandle>& devices)
{
    devices.clear();
    if (!load())
        return kVendorSdkMissing;
    I1_DeviceHandle* list = nullptr;
    int32_t count = 0;
    const int32_t result = mGetDevices(&list, &count);
    if (result == 0 && list)
        for (int32_t i = 0; i < count; ++i)
            devices.push_back(list[i]);
    return result;
}

int32_t i1ProSdk::OpenDevice(I1_DeviceHandle device) { return load() ? mOpenDevice(device) : kVendorSdkMissing; }
int32_t i1ProSdk::CloseDevice(I1_DeviceHandle device) { return load() ? mCloseDevice(device) : kVendorSdkMissing; }

int32_t i1ProSdk::SetOption(I1_DeviceHandle device, const char* key, const char* value)
{
    return load() ? mSetOption(device, key, value) : kVendorSdkMissing;
}

int32_t i1ProSdk::GetOption(I1_DeviceHandle device, const char* key, char* buffer, uint32_t size)
{
    if (!buffer || size == 0)
        return kVendorSdkMissing;
    buffer[0] = '\0';
    if (!load())
        return kVendorSdkMissing;
    uint32_t length = size;
    const int32_t result = mGetOption(device, key, buffer, &length);
    buffer[size - 1] = '\0';
    return result;
}

int32_t i1ProSdk::SetGlobalOption(const char* key, const char* value)
{
    return load() ? mSetGlobalOption(key, value) : kVendorSdkMissing;
}

int32_t i1ProSdk::GetGlobalOption(const char* key, char* buffer, uint32_t size)
{
    if (!buffer || size == 0)
        return kVendorSdkMissing;
    buffer[0] = '\0';
    if (!load())
        return kVendorSdkMissing;
    uint32_t length = size;
    const int32_t result = mGetGlobalOption(key, buffer, &length);
    buffer[size - 1] = '\0';
    return result;
}

std::string i1ProSdk::GetGlobalOptionD(const char* key)
{
    return load() ? vendorSdk_text(mGetGlobalOptionD(key)) : std::string();
}

int32_t i1ProSdk::Calibrate(I1_DeviceHandle device) { return load() ? mCalibrate(device) : kVendorSdkMissing; }

int32_t i1ProSdk::TriggerMeasurement(I1_DeviceHandle device)
{
    return load() ? mTriggerMeasurement(device) : kVendorSdkMissing;
}

int32_t i1ProSdk::GetNumberOfAvailableSamples(I1_DeviceHandle device)
{
    return load() ? mGetNumberOfAvailableSamples(device) : 0;
}

int32_t i1ProSdk::GetTriStimulus(I1_DeviceHandle device, float values[3], int32_t index)
{
    values[0] = values[1] = values[2] = 0.0f;
    return load() ? mGetTriStimulus(device, values, index) : kVendorSdkMissing;
}

int32_t i1ProSdk::GetButtonStatusD(I1_DeviceHandle device)
{
    return load() ? mGetButtonStatusD(device) : kVendorSdkMissing;
}

i1StudioSdk& i1StudioSdk::shared()
{
    static i1StudioSdk sdk;
    return sdk;
}

i1StudioSdk::i1StudioSdk() : vendorSdk("i1Studio") {}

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

void i1StudioSdk::clearRoutines()
{
    mAddErrorHandler = nullptr;
    mGetOption = nullptr;
    mSetOption = nullptr;
    mIsConnected = mCalibrate = mTriggerMeasurement = mButtonPressed = nullptr;
    mGetTriStimulus = nullptr;
}

int32_t i1StudioSdk::AddErrorHandler(ErrorHandler handler, void* object)
{
    return load() ? mAddErrorHandler(handler, object) : kVendorSdkMissing;
}

std::string i1StudioSdk::GetOption(const char* key) { return load() ? vendorSdk_text(mGetOption(key)) : std::string(); }

int32_t i1StudioSdk::SetOption(const char* key, const char* value)
{
    return load() ? mSetOption(key, value) : kVendorSdkMissing;
}

int32_t i1StudioSdk::IsConnected() { return load() ? mIsConnected() : kVendorSdkMissing; }
int32_t i1StudioSdk::Calibrate() { return load() ? mCalibrate() : kVendorSdkMissing; }
int32_t i1StudioSdk::TriggerMeasurement() { return load() ? mTriggerMeasurement() : kVendorSdkMissing; }

int32_t i1StudioSdk::GetTriStimulus(float values[3], int32_t index)
{
    values[0] = values[1] = values[2] = 0.0f;
    return load() ? mGetTriStimulus(values, index) : kVendorSdkMissing;
}

int32_t i1StudioSdk::ButtonPressed() { return load() ? mButtonPressed() : kVendorSdkMissing; }
