// The i1Studio (ColorMunki) instrument plug-in: emissive readings through the i1Studio
// library, which drives the one attached instrument; the sensor dial must be on the white
// tile to calibrate and on the substrate position to measure, and each reading is
// repeated until it settles.
#pragma once

#include <string>

#include "QOR_Instruments/UUPluginInstrument_SDK.h"

class UUPluginInstrument_i1Studio : public UUPluginInstrument_SDK {
public:
    UUPluginInstrument_i1Studio();
    ~UUPluginInstrument_i1Studio() override;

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
    bool mButtonWasPressed() override;
    bool mDeviceAttached() override;
    bool mDeviceMissing() override;
    bool mIsCalibrationModeSelected() override;
    bool mIsMeasurementModeSelected() override;
    float suspectedTimeout() override;

    // A library code to a plug-in code; the known codes are printed and give 0.
    long mi1StudioError(long sdkCode);
    bool mCalibrated() const { return mIsCalibrated; }

private:
    // The library's last error as one text, printed on standard error.
    void mPrintSdkError();
    // Whether the sensor dial is at the library's position, logged with one of the texts.
    bool mDialAt(const char* position, const char* atText, const char* elsewhereText);
    // One reading: trigger, pause, read X, Y, Z. 0, or the failing library code.
    long mRead(XYZCol& xyz, bool printTrigger);

    bool mIsCalibrated = false;
    std::string mCalibrationFile;
};

UUPlugin* create_i1Studio();
long UUPluginImplementation_CreateObject_i1Studio(UTPlugin_data* record);
