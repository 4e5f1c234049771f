// The SpyderX instrument plug-in: the Spyder plug-in's behaviour on Datacolor's SpyderX
// library, reading the ambient light level while it connects.
#pragma once

#include <cstdint>

#include "QOR_Instruments/UUPluginInstrument_SDK.h"

// The display calibration number passed at connection; the calibrator sets 2 or 3 as the
// user turns the RGB-LED option off or on.
extern int32_t gSpyderXMonitorType;

class UUPluginInstrument_SpyderX : public UUPluginInstrument_SDK {
public:
    UUPluginInstrument_SpyderX();

    long mConnect() override;
    long mDisconnect() override;
    bool mIsConnected() override;
    long mSetAperture(long aperture) override;
    long mCalibrate(long mode, bool flag) override;
    long mStartMeasurement() override;
    long mCheckMeasurement() override;
    long mGetMeasurement(XYZCol* xyz, SPECTRUM* spectrum) override;
    long mMeasure(XYZCol* xyz, SPECTRUM* spectrum, long number) override;
    long mGetInfo() override;
    bool mDeviceAttached() override;
    bool mDeviceMissing() override;
    long measureAmbient(double& lux) override;
    float suspectedTimeout() override;
    virtual long mSpyderError(long result);

    // The last ambient level read while connecting.
    static uint16_t lastAmbient();

protected:
    // One reading into xyz, retried once when it fails; 0, or the last detailed error.
    long mReadOnce(XYZCol& xyz, bool first);
};

UUPlugin* create_spyderx();
