// The layers over the X-Rite spectrophotometer libraries: the i1Pro library (routines
// "I1_..."), the i1Pro 3 library ("I1PRO3_...", the same routines under another prefix)
// and the i1Studio library ("I1STUDIO_...", one attached instrument, no handles). Each
// holds exactly the routines the instruments call. Results are the libraries' own codes,
// 0 for success; kVendorSdkMissing while the library is not loaded.
//
// Without the library the routines answer from colord's sensors of the family's kinds
// (colordVendorSdk.h): opening a device (the i1Studio: asking whether it is connected)
// locks colord's sensor, a triggered measurement is one colord sample of the kind the
// measurement mode names (display for emission, ambient for ambient light), read back in
// the colour space the options name (CIEXYZ, or CIExyY), and closing unlocks; failures
// are the instrument error numbers (8002, 8003, 8009). What colord does not give is
// answered the closest way and said in the log: colord measures no reflectance (that mode
// is refused as a device error) and no spectra; its sensors need no calibration, so
// calibrating succeeds, and the i1Studio's dial reads as on the white tile until it has
// calibrated and on the substrate after; an ambient reading has the lux colord gives as Y
// with D65's chromaticity; the button is never pressed.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/vendorsdk/colordVendorSdk.h"

using I1_DeviceHandle = void*;

// The option-driven spot reading the X-Rite libraries take, as colord's samples.
class colordSpotReading;

// The i1Pro and i1Pro 3 libraries. Their GetDevices and Calibrate may throw (i1Pro 3);
// the layer lets that through to the caller.
class i1ProSdk : public colordVendorSdk {
public:
    using GetDevicesProc = int32_t (*)(I1_DeviceHandle** devices, int32_t* count);
    using HandleProc = int32_t (*)(I1_DeviceHandle device);
    using SetOptionProc = int32_t (*)(I1_DeviceHandle device, const char* key, const char* value);
    using GetOptionProc = int32_t (*)(I1_DeviceHandle device, const char* key, char* buffer, uint32_t* length);
    using SetGlobalOptionProc = int32_t (*)(const char* key, const char* value);
    using GetGlobalOptionProc = int32_t (*)(const char* key, char* buffer, uint32_t* length);
    using GetGlobalOptionDProc = const char* (*)(const char* key);
    using SamplesProc = int32_t (*)(I1_DeviceHandle device);
    using GetTriStimulusProc = int32_t (*)(I1_DeviceHandle device, float values[3], int32_t index);

    // The process-wide layers (device handles and library state are process-wide).
    static i1ProSdk& i1Pro();  // "I1_" routines of the library "i1Pro"
    static i1ProSdk& i1Pro3(); // "I1PRO3_" routines of the library "i1Pro3"

    // colord: the instrument's kind through colord.
    i1ProSdk(std::string sdkName, std::string prefix, std::unique_ptr<colordInstrument> colord);
    ~i1ProSdk() override;
    const std::string& prefix() const { return mPrefix; }

    // The attached instruments' handles (empty on failure).
    int32_t GetDevices(std::vector<I1_DeviceHandle>& devices);
    int32_t OpenDevice(I1_DeviceHandle device);
    int32_t CloseDevice(I1_DeviceHandle device);
    int32_t SetOption(I1_DeviceHandle device, const char* key, const char* value);
    // Reads into buffer (size bytes, always terminated); length receives the text's length.
    int32_t GetOption(I1_DeviceHandle device, const char* key, char* buffer, uint32_t size);
    int32_t SetGlobalOption(const char* key, const char* value);
    int32_t GetGlobalOption(const char* key, char* buffer, uint32_t size);
    // The global option's text ("" while not loaded or when the library answers null).
    std::string GetGlobalOptionD(const char* key);
    int32_t Calibrate(I1_DeviceHandle device);
    int32_t TriggerMeasurement(I1_DeviceHandle device);
    // Readings waiting; 0 while not loaded.
    int32_t GetNumberOfAvailableSamples(I1_DeviceHandle device);
    int32_t GetTriStimulus(I1_DeviceHandle device, float values[3], int32_t index);
    // 1000 while the instrument's button is pressed.
    int32_t GetButtonStatusD(I1_DeviceHandle device);

protected:
    bool bindRoutines(const vendorLibrary& library) override;

private:
    std::string mPrefix;
    std::unique_ptr<colordSpotReading> mSpot;
    GetDevicesProc mGetDevices = nullptr;
    HandleProc mOpenDevice = nullptr;
    HandleProc mCloseDevice = nullptr;
    SetOptionProc mSetOption = nullptr;
    GetOptionProc mGetOption = nullptr;
    SetGlobalOptionProc mSetGlobalOption = nullptr;
    GetGlobalOptionProc mGetGlobalOption = nullptr;
    GetGlobalOptionDProc mGetGlobalOptionD = nullptr;
    HandleProc mCalibrate = nullptr;
    HandleProc mTriggerMeasurement = nullptr;
    SamplesProc mGetNumberOfAvailableSamples = nullptr;
    GetTriStimulusProc mGetTriStimulus = nullptr;
    HandleProc mGetButtonStatusD = nullptr;
};

// The i1Studio library: it drives the one attached instrument.
class i1StudioSdk : public colordVendorSdk {
public:
    // Called by the library with an error's code, two texts and the object it was given.
    using ErrorHandler = void (*)(int32_t code, const char* text1, const char* text2, void* object);
    using AddErrorHandlerProc = int32_t (*)(ErrorHandler handler, void* object);
    using GetOptionProc = const char* (*)(const char* key);
    using SetOptionProc = int32_t (*)(const char* key, const char* value);
    using NoArgumentProc = int32_t (*)();
    using GetTriStimulusProc = int32_t (*)(float values[3], int32_t index);

    static i1StudioSdk& shared();
    i1StudioSdk();
    ~i1StudioSdk() override;

    int32_t AddErrorHandler(ErrorHandler handler, void* object);
    // The option's text ("" while not loaded or when the library answers null).
    std::string GetOption(const char* key);
    int32_t SetOption(const char* key, const char* value);
    // 0 when an instrument is attached.
    int32_t IsConnected();
    int32_t Calibrate();
    int32_t TriggerMeasurement();
    // X, Y, Z of the reading at index.
    int32_t GetTriStimulus(float values[3], int32_t index);
    // 1002 while the button is pressed.
    int32_t ButtonPressed();
    // Lets the instrument colord lent go (nothing with the library, which has no such call:
    // it holds the instrument only while it is attached).
    void releaseColord();

protected:
    bool bindRoutines(const vendorLibrary& library) override;

private:
    std::unique_ptr<colordSpotReading> mSpot;
    // Through colord: whether the instrument has calibrated since it was connected.
    std::atomic<bool> mColordCalibrated{false};
    AddErrorHandlerProc mAddErrorHandler = nullptr;
    GetOptionProc mGetOption = nullptr;
    SetOptionProc mSetOption = nullptr;
    NoArgumentProc mIsConnected = nullptr;
    NoArgumentProc mCalibrate = nullptr;
    NoArgumentProc mTriggerMeasurement = nullptr;
    GetTriStimulusProc mGetTriStimulus = nullptr;
    NoArgumentProc mButtonPressed = nullptr;
};
