// The Datacolor Spyder libraries, loaded at run time: the Spyder 4 and 5 kit (routines
// "DC_"), the SpyderX library ("DCX_") and the Spyder driver kit ("DC24_"). One layer
// serves all three: the routines are namesakes, bound under the library's prefix. Every
// routine answers 1 for success unless said otherwise; while the library or a routine is
// missing nothing is called and the answer is a failure (0).
//
// Without the library the routines answer from colord's sensors of the layer's Spyder
// models (colordVendorSdk.h): starting the library locks the first of them, shutting it
// down unlocks it, GetXYZ is colord's display sample in thousandths and the ambient level
// colord's lux; a failure's instrument error number (8002, 8003, 8009) is what
// GetDetailedError answers. The display calibrations are the library's own: the RGB-LED
// one reads in colord's RGB-LED display mode where the sensor has it, every other in its
// LCD mode. A sensor colord gives no ambient reading for reads a level of 0 (no light
// measured), so that connecting, which reads it, still works.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/vendorsdk/colordVendorSdk.h"

enum : int32_t {
    kDatacolorSuccess = 1,
    kDatacolorFailure = 0,
    kDatacolorErrNoLibrary = 0x7FFF0001, // GetDetailedError while the library is missing
};

// The work buffer Startup is given.
constexpr int kDatacolorStartupBufferSize = 64;

class datacolorSdk : public colordVendorSdk {
public:
    // The process-wide layers (the libraries' device state is process-wide).
    static datacolorSdk& spyder();   // "DC_" routines of the library "Spyder"
    static datacolorSdk& spyderX();  // "DCX_" routines of the library "SpyderX"
    static datacolorSdk& spyder24(); // "DC24_" routines of the library "Spyder24"
    // colord: the models' instruments through colord; rgbLedCalibration: the library's
    // number of the RGB-LED display calibration (-1: none).
    datacolorSdk(const char* sdkName, const char* prefix, std::unique_ptr<colordInstrument> colord,
                 int32_t rgbLedCalibration);

    // The library's prefix: "DC_", "DCX_" or "DC24_".
    const char* prefix() const { return mPrefix; }

    // buffer: kDatacolorStartupBufferSize bytes of the caller's; value: the USB product
    // number (DC_) or the start-up value (DCX_, DC24_).
    int32_t Startup(uint8_t* buffer, int32_t value);
    int32_t Shutdown();
    // DC_ only.
    int32_t SetLED(int32_t mode, int32_t level);
    int32_t UseCalibration(int32_t calibration);
    // DC_ only: 3 switches the ambient sensor on, 0 off.
    int32_t WriteAmbientLightControlRegVal(int32_t value);
    int32_t ReadAmbientLightLevel(uint16_t* level);
    // X, Y, Z in thousandths. The DC_ kit takes a first argument (its callers pass 120);
    // the others take none and ignore it.
    int32_t GetXYZ(int32_t argument, int64_t* X, int64_t* Y, int64_t* Z);
    // Answers the code of the last failure and writes the system's error byte.
    int32_t GetDetailedError(uint8_t* systemError);

protected:
    bool bindRoutines(const vendorLibrary& library) override;

private:
    bool kit() const;
    // colord's answer as the library's: success for 0, else a failure whose number
    // GetDetailedError tells.
    int32_t colordResult(int32_t error);
    // Success while a sensor is open through colord, else the failure of no device.
    int32_t colordWhileOpen();

    const char* mPrefix;
    int32_t mRgbLedCalibration;
    std::atomic<int32_t> mColordError{0};
    int32_t (*mStartup)(uint8_t*, int32_t) = nullptr;
    int32_t (*mShutdown)() = nullptr;
    int32_t (*mSetLED)(int32_t, int32_t) = nullptr;
    int32_t (*mUseCalibration)(int32_t) = nullptr;
    int32_t (*mWriteAmbientLightControlRegVal)(int32_t) = nullptr;
    int32_t (*mReadAmbientLightLevel)(uint16_t*) = nullptr;
    int32_t (*mGetXYZWithArgument)(int32_t, int64_t*, int64_t*, int64_t*) = nullptr;
    int32_t (*mGetXYZ)(int64_t*, int64_t*, int64_t*) = nullptr;
    int32_t (*mGetDetailedError)(uint8_t*) = nullptr;
};
