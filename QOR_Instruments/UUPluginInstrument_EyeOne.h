// The i1Pro 2 and i1Photo instrument plug-in: emissive and ambient readings through the
// i1Pro library ("I1_" routines), the black calibration on the instrument's tile with its
// prompts, and the averaging of dark readings.
#pragma once

#include <string>

#include "QOR_Instruments/UUPluginInstrument_i1ProFamily.h"

class UUPluginInstrument_EyeOne : public UUPluginInstrument_i1ProFamily {
public:
    UUPluginInstrument_EyeOne();
    ~UUPluginInstrument_EyeOne() override;

    long mDispose(short level) override;
    long mInstrumentTest1() override;
    long mInstrumentTest3() override;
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

    // A library result translated to an instrument code (reported through mError).
    long mEyeOneError(long sdkCode);

    // Loads the i1Pro library once per process; true when it is (now) loaded.
    static bool loadi1ProLibrary();
    // Resets the library, closes the open instrument and unloads the library.
    static void unloadi1ProLibrary();

    // Process-wide state, read by tests and the measuring code.
    static long lastResult();                // the last checked library result (raw)
    static xyColor chromaticityCorrection(); // dx, dy added to first readings

    // Calibration attempts on the tile before the plug-in gives up, even when the user
    // keeps asking to try again.
    static constexpr int kBlackCalibrationAttempts = 10;

private:
    void mCheck(long result) override;
    // Reads "corrxyfile.txt" of the plug-in's folder into the chromaticity correction.
    void mReadxyCorr();
    // Sets the device options of one measurement type; the first failing result or 0.
    long mSetTypeOptions(long type);
    // One further reading (trigger, then x, y, Y); 0 or the translated code.
    long mFurtherReading(float& x, float& y, float& Y);
};

UUPlugin* create_eyeOne();
long UUPluginImplementation_CreateObject_EyeOne(UTPlugin_data* record);
