// The Datacolor Spyder library layers.
#include "platform/vendorsdk/datacolorSdk.h"

#include <cstring>
#include <memory>
#include <string>

namespace {
std::unique_ptr<datacolorSdk> gSpyder, gSpyderX, gSpyder24;
} // namespace

datacolorSdk& datacolorSdk::spyder()
{
    if (!gSpyder)
        gSpyder.reset(new datacolorSdk(vendorSdk::spyder, "DC_"));
    return *gSpyder;
}

datacolorSdk& datacolorSdk::spyderX()
{
    if (!gSpyderX)
        gSpyderX.reset(new datacolorSdk(vendorSdk::spyderX, "DCX_"));
    return *gSpyderX;
}

datacolorSdk& datacolorSdk::spyder24()
{
    if (!gSpyder24)
        gSpyder24.reset(new datacolorSdk(vendorSdk::spyder24, "DC24_"));
    return *gSpyder24;
}

void datacolorSdk::unloadAll()
{
    gSpyder.reset();
    gSpyderX.reset();
    gSpyder24.reset();
}

template <typename T>
void datacolorSdk::bindPrefixed(T& slot, const char* name)
{
    const std::string full = std::string(mPrefix) + name;
    bind(slot, full.c_str());
}

datacolorSdk::datacolorSdk(vendorSdk sdk, const char* prefix) : vendorSdkLayer(sdk), mPrefix(prefix)
{
    const bool kit = std::strcmp(prefix, "DC_") == 0;
    bindPrefixed(mStartup, "Startup");
    bindPrefixed(mShutdown, "Shutdown");
    bindPrefixed(mUseCalibration, "UseCalibration");
    bindPrefixed(mReadAmbientLightLevel, "ReadAmbientLightLevel");
    bindPrefixed(mGetDetailedError, "GetDetailedError");
    if (kit) {
        bindPrefixed(mSetLED, "SetLED");
        bindPrefixed(mWriteAmbientLightControlRegVal, "WriteAmbientLightControlRegVal");
        bindPrefixed(mGetXYZWithArgument, "GetXYZ");
    } else {
        bindPrefixed(mGetXYZ, "GetXYZ");
    }
}

int32_t datacolorSdk::Startup(uint8_t* buffer, int32_t value)
{
    return ready() ? mStartup(buffer, value) : kDatacolorFailure;
}

int32_t datacolorSdk::Shutdown() { return ready() ? mShutdown() : kDatacolorFailure; }

int32_t datacolorSdk::SetLED(int32_t mode, int32_t level)
{
    return ready() && mSetLED ? mSetLED(mode, level) : kDatacolorFailure;
}

int32_t datacolorSdk::UseCalibration(int32_t calibration)
{
    return ready() ? mUseCalibration(calibration) : kDatacolorFailure;
}

int32_t datacolorSdk::WriteAmbientLightControlRegVal(int32_t value)
{
    return ready() && mWriteAmbientLightControlRegVal ? mWriteAmbientLightControlRegVal(value) : kDatacolorFailure;
}

int32_t datacolorSdk::ReadAmbientLightLevel(uint16_t* level)
{
    return ready() ? mReadAmbientLightLevel(level) : kDatacolorFailure;
}

int32_t datacolorSdk::GetXYZ(int32_t argument, int64_t* X, int64_t* Y, int64_t* Z)
{
    if (!ready())
        return kDatacolorFailure;
    return mGetXYZWithArgument ? mGetXYZWithArgument(argument, X, Y, Z) : mGetXYZ(X, Y, Z);
}

int32_t datacolorSdk::GetDetailedError(uint8_t* systemError)
{
    if (!ready()) {
        if (systemError)
            *systemError = 0;
        return kDatacolorErrNoLibrary;
    }
    return mGetDetailedError(systemError);
}
