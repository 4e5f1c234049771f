// What the i1Pro 2 and i1Pro 3 plug-ins share over their two X-Rite libraries: one
// instrument open per process, the features, the device's information, the triggered
// reading (ambient as well) and the last library error text.
#pragma once

#include <cstddef>
#include <string>

#include "QOR_Instruments/UUPluginInstrument_SDK.h"
#include "platform/vendorsdk/xriteSdk.h"

// The state a plug-in keeps process-wide: every object of the plug-in shares its
// library's one open instrument.
struct UUPluginInstrument_i1ProState {
    I1_DeviceHandle device = nullptr;
    long iErr = 0; // the last checked library result (raw)
    int fMeasureAmbient = 0;
    std::string lastInstrumentError;
};

class UUPluginInstrument_i1ProFamily : public UUPluginInstrument_SDK {
public:
    long mGetInfo() override;
    bool mIsConnected() override;
    long mStartMeasurement() override;
    long mMeasure(XYZCol* xyz, SPECTRUM* spectrum, long number) override;
    bool mButtonWasPressed() override;
    bool mDeviceAttached() override;
    bool mDeviceMissing() override;
    std::string lastError() override;

protected:
    UUPluginInstrument_i1ProFamily(const char* className, i1ProSdk& sdk, UUPluginInstrument_i1ProState& state)
        : UUPluginInstrument_SDK(className, {kINSTFeature_connectUSB, kINSTFeature_measTypeReflective,
                                             kINSTFeature_measTypeEmissive, kINSTFeature_measTypeAmbient,
                                             kINSTFeature_measureSingle, kINSTFeature_calibrateWhite,
                                             kINSTFeature_calibrateBlack, kINSTFeature_XYZ, 146L, 147L}),
          mSdk(sdk), mState(state)
    {}

    // Checks one library result: keeps it, and on failure the library's error texts.
    virtual void mCheck(long result) = 0;
    // An option of the open device as text; "" without a device or when the library
    // fails, whose result goes to result when given.
    std::string mDeviceOption(const char* key, long* result = nullptr);
    // A global option of the library as text ("" when the library fails).
    std::string mGlobalOption(const char* key);
    // A library result other than its own failure (1, which each model tells from its own
    // option) as an instrument error: 0 stays 0, the codes both libraries share are told by
    // name, 54 too where `whiteTile` (only the i1Pro 2's library checks the white tile).
    long mLibraryError(long sdkCode, bool whiteTile);
    // The reading of measureAmbient once the ambient options are set (see
    // mTriggeredAmbientReading), each result checked.
    long mAmbientReading(double& lux);

    i1ProSdk& mSdk;
    UUPluginInstrument_i1ProState& mState;

private:
    static constexpr size_t kBufferSize = 256;
    char mBuffer[kBufferSize] = {};
};
