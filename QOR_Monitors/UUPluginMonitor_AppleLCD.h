// The monitor plug-in for displays whose backlight the system can set: on this platform a
// built-in panel (eDP, LVDS or DSI) with a kernel backlight device, read from sysfs and set
// through logind. Besides the generic plug-in's video look-up table it reads and sets the
// brightness as a fraction, when the display database lets the system control the
// display's brightness (ddc 3). Any other display connects as the generic plug-in, with the
// brightness operations answering 9001.
#pragma once

#include <string>

#include "QOR_Monitors/UUPluginMonitor_GenericLCD.h"

class UUPluginMonitor_AppleLCD_Common : public UUPluginMonitor_GenericLCD_Common {
public:
    UUPluginMonitor_AppleLCD_Common();

    long mInit(short level) override;
    bool mIsConnected() override;
    long mConnect() override;
    long mGetInfo() override;
    long mSetCurrentValues(MonCal* values, VideoLUT** lut) override;
    long mGetCurrentValues(MonCal* values) override;
    long mGetCurrentNormValues(RGBCol* gains, float* brightness, float* third) override;
    long mSetBrightness(float brightness) override;
    long mGetBrightness(float* brightness) override;
    long mSetLUTs(VideoLUT* lut, VideoLUT* second) override;
    long mCalcSetLUTs(Curves** channels, Curves* tone, VideoLUT** lut, VideoLUT** second, short number) override;
    using UUPluginMonitor_GenericLCD_Common::mIncBrightness;
    long mIncBrightness(float step) override;
    long mIncBrightness(short step) override;

    // Shows a text to the user; the last one is kept.
    void mMessage(const std::string& text);
    const std::string& lastMessage() const { return mLastMessage; }

    // The attempts mSetBrightness makes at most.
    static constexpr int kSetAttempts = 7;

private:
    std::string mLastMessage;
};

class UUPluginMonitor_AppleLCD : public UUPlugin_Named<UUPluginMonitor_AppleLCD_Common> {
public:
    UUPluginMonitor_AppleLCD() : UUPlugin_Named("UUPluginMonitor_AppleLCD", true) {}
};

long UUPluginImplementation_CreateObject_AppleLCD(UTPlugin_data* record);
