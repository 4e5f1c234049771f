// The i1Pro 3 instrument plug-in: the shape of the i1Pro 2 plug-in over the i1Pro 3
// library ("I1PRO3_" routines), with the library's precision calibration, one reading per
// patch and a calibration that asks the user nothing.
#pragma once

#include <string>

#include "QOR_Instruments/UUPluginInstrument_i1ProFamily.h"

class UUPluginInstrument_EyeOne3 : public UUPluginInstrument_i1ProFamily {
public:
    UUPluginInstrument_EyeOne3();
    ~UUPluginInstrument_EyeOne3() override;

    long mDispose(short level) override;
    long mConnect() override;
    long mDisconnect() override;
    long mSetAperture(long aperture) override;
    long mSetMeasurementType(long type) override;
    long mCalibrate(long mode, bool flag) override;
    long mCheckMeasurement() override;
    long mGetMeasurement(XYZCol* xyz, SPECTRUM* spectrum) override;
    long measureAmbient(double& lux) override;
    bool calibrateAmbient() override;
    float suspectedTimeout() override;

    long mEyeOneError(long sdkCode);
    // The last library result (raw), every result included.
    static long lastResult();

private:
    // Keeps the result; on failure reads and prints the library's error texts.
    void mCheck(long result) override;
    // mCheck, then on failure throws the library's error texts.
    void mCheckOrThrow(long result);
    // Sets an option on the open instrument, checked; the result.
    long mSet(const char* key, const char* value);
};

UUPlugin* create_eyeOne3();
long UUPluginImplementation_CreateObject_EyeOne3(UTPlugin_data* record);
