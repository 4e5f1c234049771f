// The monitor plug-in for displays without a control channel: it calibrates through the
// graphics card's video look-up table only.
#pragma once

#include "QOR_Monitors/UUPluginMonitor.h"
#include "foundation/Plugins/UUPluginNamed.h"

class UUPluginMonitor_GenericLCD_Common : public UUPluginMonitor {
public:
    UUPluginMonitor_GenericLCD_Common();

    long mInit(short level) override;
    long mDispose(short level) override;
    long mInitFeatures() override;
    bool mIsConnected() override;
    long mMonitorTest2() override;
    long mMonitorTest3() override;
    long mConnect() override;
    long mGetConnectionErrorAlertMsg(std::string* text, int16_t* kind) override;
    long mGetInfo() override;
    long mGetLUTs(VideoLUT** lut) override;
    long mSetLUTs(VideoLUT* lut, VideoLUT* second) override;
    long mCalcSetLUTs(Curves** channels, Curves* tone, VideoLUT** lut, VideoLUT** second, short number) override;
    long mSetMonitorLUTs(Curves** channels, Curves* tone, VideoLUT** lut) override;
    long mSetMonitorLUT(Curves* tone, VideoLUT** lut) override;
    long mGetCurrentValues(MonCal* values) override;
    long mGetMonitorValues(MonCal* values) override;
    long mGetCurrentNormValues(RGBCol* gains, float* brightness, float* third) override;
    long mSetCurrentValues(MonCal* values, VideoLUT** lut) override;
    long mSetBrightness(float brightness) override;
    long mGetBrightness(float* brightness) override;
    long mSetBrightnessStart() override;
    long mSetContrastStart() override;
    long mSetRGBStart() override;
    long mIncRGB(RGBCol gains, float step) override;
    long mCurrentRGB(RGBCol* gains) override;
    long mEndRGB(RGBCol* gains, float* a, float* b) override;
    long mUseDDC(bool use) override;
    long mResetFactory() override;
    using UUPluginMonitor::mIncBrightness;
    using UUPluginMonitor::mIncContrast;
    virtual long mIncBrightness(short step);
    virtual long mIncContrast(short step);
    virtual long mMonitorError(int error);

protected:
    // For the plug-ins that control the brightness alone: the record kept and the monitor
    // set to its brightness (a 16-bit fraction of full); and the kept record handed out
    // with the monitor's brightness as it is now.
    long keepValuesAndSetBrightness(MonCal* values);
    long currentValuesWithBrightness(MonCal* values);

    MonCal mMonCal;    // the last record handed in
    uint8_t mFlags[2]; // the second: a connection is being made
};

class UUPluginMonitor_GenericLCD : public UUPlugin_Named<UUPluginMonitor_GenericLCD_Common> {
public:
    UUPluginMonitor_GenericLCD() : UUPlugin_Named("UUPluginMonitor_GenericLCD", true) {}

    long mConnect() override;
    long mGetInfo() override;
    long mSetCurrentValues(MonCal* values, VideoLUT** lut) override;
    long mGetCurrentValues(MonCal* values) override;
    long mSetBrightness(float brightness) override;
    long mGetBrightness(float* brightness) override;
    long mSetLUTs(VideoLUT* lut, VideoLUT* second) override;
    // Builds the video table from the channel curves and the tone curve and loads it.
    long mCalcSetLUTs(Curves** channels, Curves* tone, VideoLUT** lut, VideoLUT** second, short number) override;
    long mIncBrightness(short step) override;
    long mIncContrast(short step) override;
};
