// The Spyder 4 and Spyder 5 instrument plug-in: emissive readings through the Datacolor
// Spyder kit, repeated until two consecutive readings agree; the Spyder 5 reads the
// ambient light level while it connects.
#pragma once

#include <cstdint>

#include "QOR_Instruments/UUPluginInstrument_SDK.h"

// The last ambient level a Spyder 5 read while connecting.
extern uint16_t gLastAmbient;
// The display calibration number passed to the kit at connection; the calibrator sets 5 or
// 7 as the user turns the RGB-LED option off or on.
extern int32_t gSpyder5MonitorType;

class UUPluginInstrument_Spyder3_Common : public UUPluginInstrument_SDK {
public:
    UUPluginInstrument_Spyder3_Common();

    long mConnect() override;
    long mDisconnect() override;
    bool mIsConnected() override;
    // Numbers choose nothing: the display calibration is chosen by name (mSetApertureText).
    long mSetAperture(long aperture) override;
    // Picks the kit's display calibration by the first name the text contains.
    long mSetApertureText(const char* text);
    long mCalibrate(long mode, bool flag) override;
    long mStartMeasurement() override;
    long mCheckMeasurement() override;
    long mGetMeasurement(XYZCol* xyz, SPECTRUM* spectrum) override;
    long mMeasure(XYZCol* xyz, SPECTRUM* spectrum, long number) override;
    long mGetInfo() override;
    long mInstrumentTest1() override;
    bool mDeviceAttached() override;
    bool mDeviceMissing() override;
    long measureAmbient(double& lux) override;
    virtual long mSpyderError(long result);

    // Which generation the last connection started (neither while none is started).
    bool mSpyder4 = false;
    bool mSpyder5 = false;

protected:
    // One reading into xyz; 0, or the kit's detailed error when it failed.
    long mReadOnce(XYZCol& xyz);
};

class UUPluginInstrument_Spyder3 : public UUPlugin_Named<UUPluginInstrument_Spyder3_Common> {
public:
    UUPluginInstrument_Spyder3() : UUPlugin_Named("UUPluginInstrument_Spyder", false) {}
};

UUPlugin* create_spyder();
