// The Datacolor Spyder library layers.
#include "platform/vendorsdk/datacolorSdk.h"

#include <cstring>
#include <string>

datacolorSdk& datacolorSdk::spyder()
{
    static datacolorSdk sdk("Spyder", "DC_");
    return sdk;
}

datacolorSdk& datacolorSdk::spyderX()
{
    static datacolorSdk sdk("SpyderX", "DCX_");
    return sdk;
}

datacolorSdk& datacolorSdk::spyder24()
{
    static datacolorSdk sdk("Spyder24", "DC24_");
    return sdk;
}

datacolorSdk::datacolorSdk(const char* sdkName, const char* prefix) : vendorSdk(sdkName), mPrefix(prefix) {}

// The Spyder 4 and 5 kit has the LED and ambient-sensor routines and a GetXYZ with a
// first argument; the other two have neither.
bool datacolorSdk::kit() const { return std::strcmp(mPrefix, "DC_") == 0; }

bool datacolorSdk::bindRoutines(const vendorLibrary& library)
{
    const std::string p = mPrefix;
    bool all = true;
    all &= bind(library, mStartup, p + "Startup");
    all &= bind(library, mShutdown, p + "Shutdown");
    all &= bind(library, mUseCalibration, p + "UseCalibration");
    all &= bind(library, mReadAmbientLightLevel, p + "ReadAmbientLightLevel");
    all &= bind(library, mGetDetailedError, p + "GetDetailedError");
    if (kit()) {
        all &= bind(library, mSetLED, p + "SetLED");
        all &= bind(library, mWriteAmbientLightControlRegVal, p + "WriteAmbientLightControlRegVal");
        all &= bind(library, mGetXYZWithArgument, p + "GetXYZ");
    } else {
        all &= bind(library, mGetXYZ, p + "GetXYZ");
    }
    return all;
}

void datacolorSdk::clearRoutines()
{
    mStartup = nullptr;
    mShutdown = nullptr;
    mSetLED = nullptr;
    mUseCalibration = mWriteAmbientLightControlRegVal = nullptr;
    mReadAmbientLightLevel = nullptr;
    mGetXYZWithArgument = nullptr;
    mGetXYZ = nullptr;
    mGetDetailedError = nullptr;
}

int32_t datacolorSdk::Startup(uint8_t* buffer, int32_t value)
{
    return load() ? mStartup(buffer, value) : kDatacolorFailure;
}

int32_t datacolorSdk::Shutdown() { return load() ? mShutdown() : kDatacolorFailure; }

int32_t datacolorSdk::SetLED(int32_t mode, int32_t level)
{
    return load() && mSetLED ? mSetLED(mode, level) : kDatacolorFailure;
}

int32_t datacolorSdk::UseCalibration(int32_t calibration)
{
    return load() ? mUseCalibration(calibration) : kDatacolorFailure;
}

int32_t datacolorSdk::WriteAmbientLightControlRegVal(int32_t value)
{
    return load() && mWriteAmbientLightControlRegVal ? mWriteAmbientLightControlRegVal(value) : kDatacolorFailure;
}

int32_t datacolorSdk::ReadAmbientLightLevel(uint16_t* level)
{
    return load() ? mReadAmbientLightLevel(level) : kDatacolorFailure;
}

int32_t datacolorSdk::GetXYZ(int32_t argument, int64_t* X, int64_t* Y, int64_t* Z)
{
    if (!load())
        return kDatacolorFailure;
    return mGetXYZWithArgument ? mGetXYZWithArgument(argument, X, Y, Z) : mGetXYZ(X, Y, Z);
}

int32_t datacolorSdk::GetDetailedError(uint8_t* systemError)
{
    if (!load()) {
        if (systemError)
            *systemError = 0;
        return kDatacolorErrNoLibrary;
    }
    return mGetDetailedError(systemError);
}
