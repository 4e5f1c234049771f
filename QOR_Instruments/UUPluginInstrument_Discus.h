// The DISCUS colorimeter plug-in: emissive readings through the DISCUS library, one
// reading per poll; the black calibration asks the user to switch the instrument's
// measurement mode by hand around the library's automatic calibration.
#pragma once

#include <string>

#include "QOR_Instruments/UUPluginInstrument_SDK.h"

class UUPluginInstrument_Discus_Common : public UUPluginInstrument_SDK {
public:
    UUPluginInstrument_Discus_Common();
    ~UUPluginInstrument_Discus_Common() override;

    long mInstrumentTest1() override;
    long mGetInfo() override;
    long mConnect() override;
    bool mDeviceMissing() override;
    long mDisconnect() override;
    bool mIsConnected() override;
    // 33 and 34 (the CRT and LCD apertures) and every other number keep the current
    // device calibration.
    long mSetAperture(long aperture) override;
    // Selects the first device calibration whose name agrees with name over the shorter
    // of the two (an empty name agrees with any text); an empty text selects nothing.
    long mSetCalibrationName(const std::string& name);
    long mCalibrate(long mode, bool flag) override;
    long mStartMeasurement() override;
    long mCheckMeasurement() override;
    long mMeasure(XYZCol* xyz, SPECTRUM* spectrum, long number) override;
    float suspectedTimeout() override;

    // A reading's status to a plug-in code: 0 for success; the known failures are printed
    // and give 8003 (no instrument) or 8002, as does any other status.
    long mDiscusError(long status);
};

class UUPluginInstrument_Discus : public UUPlugin_Named<UUPluginInstrument_Discus_Common> {
public:
    UUPluginInstrument_Discus() : UUPlugin_Named("UUPluginInstrument_Discus", true) {}
};

UUPlugin* create_discus();
long UUPluginImplementation_CreateObject_Discus(UTPlugin_data* record);
