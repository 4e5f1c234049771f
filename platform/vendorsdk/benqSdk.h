// The layer over BenQ's VCP DNA library, which reaches an SW monitor's scaler by DDC/CI
// through the USB-to-I2C adapter in the monitor's hub. It holds exactly the routines the
// BenQ monitor plug-in calls. Results are the library's status codes, 0 for success;
// kVendorSdkMissing while the library is not loaded, when the adapter list is empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/vendorsdk/vendorSdk.h"

using BenQ_DNA_Status = int32_t;
using BenQ_Handle = uint64_t;

// Sizes of the areas the library fills.
constexpr size_t kBenQTextSize = 64;       // display name, serial, scaler ID, firmware, mode name
constexpr size_t kBenQVersionSize = 16;    // library version
constexpr size_t kBenQLUTInfoRawSize = 38; // look-up-table description
constexpr size_t kBenQMaxAdapters = 16;    // adapters one listing can return

class benqSdk : public vendorSdk {
public:
    using VoidProc = BenQ_DNA_Status (*)();
    using TextProc = BenQ_DNA_Status (*)(char* buffer);
    using SetVIDPIDProc = BenQ_DNA_Status (*)(uint32_t vendorID, uint32_t productID);
    using LoadFTDIInfoProc = BenQ_DNA_Status (*)(BenQ_Handle* handles, uint32_t capacity, uint32_t* count);
    using OpenFTDIProc = BenQ_DNA_Status (*)(BenQ_Handle handle);
    using IntProc = BenQ_DNA_Status (*)(int32_t value);
    using IntIntProc = BenQ_DNA_Status (*)(int32_t a, int32_t b);
    using IntOutProc = BenQ_DNA_Status (*)(int32_t a, int32_t* value);
    using OutProc = BenQ_DNA_Status (*)(int32_t* value);
    using LUTInfoProc = BenQ_DNA_Status (*)(uint8_t* raw);
    using PageProc = BenQ_DNA_Status (*)(int32_t page, int32_t table, const uint8_t* bytes, uint32_t length);
    using MatrixProc = BenQ_DNA_Status (*)(const uint8_t* bytes, uint32_t length);
    using ModeNameProc = BenQ_DNA_Status (*)(int32_t mode, char* buffer);

    static benqSdk& shared(); // the library "BenQDNA"

    benqSdk();

    // Library version into 16 bytes (always terminated).
    BenQ_DNA_Status GetDNAVersion(char* buffer);
    BenQ_DNA_Status BenQSetVIDPID(uint32_t vendorID, uint32_t productID);
    BenQ_DNA_Status BenQCloseFTDI();
    // The adapters' handles (empty on failure or while not loaded).
    BenQ_DNA_Status BenQLoadFTDIInfo(std::vector<BenQ_Handle>& handles);
    BenQ_DNA_Status BenQOpenFTDI(BenQ_Handle handle);
    // Text answers into kBenQTextSize bytes; the layer terminates the last byte.
    BenQ_DNA_Status GetDisplayName(char* buffer);
    BenQ_DNA_Status GetDisplaySerialNumber(char* buffer);
    BenQ_DNA_Status GetDisplayScalarID(char* buffer);
    BenQ_DNA_Status GetDisplayFWVersion(char* buffer);
    BenQ_DNA_Status SetPictureAdjustment(int32_t item, int32_t value);
    BenQ_DNA_Status GetPictureAdjustment(int32_t item, int32_t* value);
    BenQ_DNA_Status SetCalibModeIndex(int32_t mode);
    BenQ_DNA_Status SetCalibSettingInfo(int32_t mode, int32_t setting);
    BenQ_DNA_Status SetUniformitySetting(int32_t value);
    // kBenQLUTInfoRawSize bytes.
    BenQ_DNA_Status GetLUTInfo(uint8_t* raw);
    BenQ_DNA_Status GetInputSourceIndex(int32_t which, int32_t* index);
    BenQ_DNA_Status SetCalibModePreGammaLUT(int32_t page, int32_t table, const uint8_t* bytes, uint32_t length);
    BenQ_DNA_Status SetCalibModePostGammaLUT(int32_t page, int32_t channel, const uint8_t* bytes, uint32_t length);
    BenQ_DNA_Status SetCalibModeMatrix(const uint8_t* bytes, uint32_t length);
    BenQ_DNA_Status SetCalibModeToEEPROM();
    BenQ_DNA_Status SetLinearPreGammaLUT(int32_t mode);
    BenQ_DNA_Status SetLinearPostGammaLUT(int32_t mode);
    BenQ_DNA_Status SetLinearCalibModeMatrix(int32_t mode);
    BenQ_DNA_Status SetLinear3DGammaLUT(int32_t mode);
    BenQ_DNA_Status GetPresetMode(int32_t* mode);
    // The mode's name into kBenQTextSize bytes (always terminated).
    BenQ_DNA_Status GetPresetModeName(int32_t mode, char* buffer);

protected:
    bool bindRoutines(const vendorLibrary& library) override;

private:
    BenQ_DNA_Status text(TextProc proc, char* buffer, size_t size);

    TextProc mGetDNAVersion = nullptr;
    SetVIDPIDProc mSetVIDPID = nullptr;
    VoidProc mCloseFTDI = nullptr;
    LoadFTDIInfoProc mLoadFTDIInfo = nullptr;
    OpenFTDIProc mOpenFTDI = nullptr;
    TextProc mGetDisplayName = nullptr;
    TextProc mGetDisplaySerialNumber = nullptr;
    TextProc mGetDisplayScalarID = nullptr;
    TextProc mGetDisplayFWVersion = nullptr;
    IntIntProc mSetPictureAdjustment = nullptr;
    IntOutProc mGetPictureAdjustment = nullptr;
    IntProc mSetCalibModeIndex = nullptr;
    IntIntProc mSetCalibSettingInfo = nullptr;
    IntProc mSetUniformitySetting = nullptr;
    LUTInfoProc mGetLUTInfo = nullptr;
    IntOutProc mGetInputSourceIndex = nullptr;
    PageProc mSetCalibModePreGammaLUT = nullptr;
    PageProc mSetCalibModePostGammaLUT = nullptr;
    MatrixProc mSetCalibModeMatrix = nullptr;
    VoidProc mSetCalibModeToEEPROM = nullptr;
    IntProc mSetLinearPreGammaLUT = nullptr;
    IntProc mSetLinearPostGammaLUT = nullptr;
    IntProc mSetLinearCalibModeMatrix = nullptr;
    IntProc mSetLinear3DGammaLUT = nullptr;
    OutProc mGetPresetMode = nullptr;
    ModeNameProc mGetPresetModeName = nullptr;
};
