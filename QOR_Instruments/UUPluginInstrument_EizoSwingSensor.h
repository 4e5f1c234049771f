// The instrument plug-in that measures with the sensor built into an EIZO monitor: the
// swing sensor, the integrated front sensor or the built-in calibration sensor, whichever
// the monitor of the record's display index has, through the EIZO monitor control
// library. Each reading is one library call made while polling.
#pragma once

#include "QOR_Instruments/UUPluginInstrument_SDK.h"

class UUPluginInstrument_EizoSwingSensor_Common : public UUPluginInstrument_SDK {
public:
    UUPluginInstrument_EizoSwingSensor_Common();
    ~UUPluginInstrument_EizoSwingSensor_Common() override;

    long mDispose(short level) override;
    long mGetInfo() override;
    long mConnect() override;
    bool mDeviceMissing() override;
    long mDisconnect() override;
    bool mIsConnected() override;
    long mSetAperture(long aperture) override;
    long mCalibrate(long mode, bool flag) override;
    long mStartMeasurement() override;
    long mCheckMeasurement() override;
    float suspectedTimeout() override;

    // A library result to a plug-in code: 0 gives 0, any other 8002.
    long mEizoSwingSensorError(long result);
};

class UUPluginInstrument_EizoSwingSensor : public UUPlugin_Named<UUPluginInstrument_EizoSwingSensor_Common> {
public:
    UUPluginInstrument_EizoSwingSensor() : UUPlugin_Named("UUPluginInstrument_EizoSwingSensor", true) {}
};

// The sensor kind of the connected monitor (see eizoSensorKind).
int32_t UUPluginInstrument_EizoSwingSensor_kind();

UUPlugin* create_eizoSwingSensor();
long UUPluginImplementation_CreateObject_EizoSwingSensor(UTPlugin_data* record);
