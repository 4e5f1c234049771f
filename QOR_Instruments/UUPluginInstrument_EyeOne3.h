// The i1Pro 3 instrument plug-in: the shape of the i1Pro 2 plug-in over the i1Pro 3
// library ("I1PRO3_" routines), with the library's precision calibration, one reading per
// patch and a calibration that asks the user nothing.
#pragma once

#include <string>

#include "QOR_Instruments/UUPluginInstrument_SDK.h"

class UUPluginInstrument_EyeOne3 : public UUPluginInstrument_SDK {
public:
    UUPluginInstrument_EyeOne3();
    ~UUPluginInstrument_EyeOne3() override;

    long mInit(short level) override;
    long mDispose(short level) override;
    long mInitFeatures() override;
    long mGetInfo() override;
    long mConnect() override;
    long mDisconnect() override;
    bool mIsConnected() override;
    long mSetAperture(long aperture) override;
    long mSetMeasurementType(long type) override;
    long mCalibrate(long mode, bool flag) override;
    long mStartMeasurement() override;
    long mCheckMeasurement() override;
    long mGetMeasurement(XYZCol* xyz, SPECTRUM* spectrum) override;
    long mMeasure(XYZCol* xyz, SPECTRUM* spectrum, long number) override;
    bool mButtonWasPressed() override;
    bool mDeviceAttached() override;
    long measureAmbient(double& lux) override;
    bool calibrateAmbient() override;
    float suspectedTimeout() override;
    std::string lastError() override;

    long mEyeOneError(long sdkCode);
    // The last library result (raw), every result included.
    static long lastResult();

private:
    // Keeps the result; on failure reads and prints the library's error texts, and with
    // raise throws them.
    void mCheck(long result, bool raise = false);
    // Sets an option on the open instrument, checked; the result.
    long mSet(const char* key, const char* value);
};

UUPlugin* create_eyeOne3();
long UUPluginImplementation_CreateObject_EyeOne3(UTPlugin_data* record);
