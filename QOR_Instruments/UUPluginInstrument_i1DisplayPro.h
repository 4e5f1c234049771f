// The i1Display Pro instrument plug-in: emissive and ambient readings through the X-Rite
// i1Display Pro library, each repeated until two consecutive readings agree.
#pragma once

#include <string>

#include "QOR_Instruments/UUPluginInstrument_SDK.h"

// Set by the calibrator when the user picks the RGB-LED backlight for this instrument:
// connecting then loads the RGB-LED display correction file.
extern bool gEnableRGBLEDAperture;

class UUPluginInstrument_i1DisplayPro_Common : public UUPluginInstrument_SDK {
public:
    UUPluginInstrument_i1DisplayPro_Common();

    long mConnect() override;
    long mDisconnect() override;
    bool mIsConnected() override;
    // 33 and 34 choose the CRT and LCD modes; other numbers are no aperture (8004).
    long mSetAperture(long aperture) override;
    // A display correction file to load in place of a mode.
    long mSetApertureText(const char* path);
    // Checks the diffuser is off the sensor; 8003 without a device or with the diffuser on.
    long mCalibrate(long mode, bool flag) override;
    long mStartMeasurement() override;
    long mCheckMeasurement() override;
    long mGetInfo() override;
    long mInstrumentTest1() override;
    long measureAmbient(double& lux) override;
    float suspectedTimeout() override;
    bool mDeviceAttached() override;
    bool mDeviceMissing() override;
    virtual long mi1DisplayProError(long code);

    // The display correction file last loaded (empty when none).
    const std::string& calibrationFile() const { return mCalibrationFile; }

protected:
    // One reading of the current type into xyz; the SDK's result (ambient: already scaled).
    long mReadOnce(XYZCol& xyz, bool first, long& xyzResult);

    std::string mCalibrationFile;
};

class UUPluginInstrument_i1DisplayPro : public UUPlugin_Named<UUPluginInstrument_i1DisplayPro_Common> {
public:
    UUPluginInstrument_i1DisplayPro() : UUPlugin_Named("UUPluginInstrument_i1DisplayPro", false) {}
};

UUPlugin* create_i1DisplayPro();
