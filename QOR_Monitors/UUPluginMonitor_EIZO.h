// The monitor plug-in for EIZO monitors that carry their own look-up tables: the monitor
// showing the display is found over the EIZO control library, put into a calibration
// colour mode, and given brightness, gains, its tables and an identity 3-D table while the
// graphics card's table stays linear.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "QOR_Monitors/UUPluginMonitor.h"
#include "platform/vendorsdk/eizoSdk.h"

class logz;
struct ddcParams;

// One control's range and values, in the monitor's units.
struct DDC_RANGE {
    uint32_t current = 0, minimum = 0, maximum = 0, start = 0, end = 0;
};

// The plug-in's picture of the monitor's controls.
struct DDC_FEATURES {
    DDC_RANGE brightness; // end: the brightness limit of the calibration loop
    DDC_RANGE contrast;   // not filled by this plug-in
    DDC_RANGE red, green, blue;
    uint32_t delay = 0;
    uint32_t delayBetweenBlocks = 0;
};

class UUPluginMonitor_Eizo_LCD : public UUPluginMonitor {
public:
    UUPluginMonitor_Eizo_LCD();
    ~UUPluginMonitor_Eizo_LCD() override;

    long mInit(short level) override;
    long mDispose(short level) override;
    virtual void setupCallbacks(void* record);
    long mInitFeatures() override;
    bool mIsConnected() override;
    long mMonitorTest2() override { return 0; }
    long mMonitorTest3() override { return 0; }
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
    long mCalibrationStart(short number) override;
    long mSetBrightnessStart() override;
    long mIncBrightness(float step) override;
    long mSetContrastStart() override { return 0; }
    long mSetRGBStart() override;
    long mIncRGB(RGBCol gains, float step) override;
    long mCurrentRGB(RGBCol* gains) override;
    long mEndRGB(RGBCol* gains, float* a, float* b) override;
    long mUseDDC(bool use) override;
    long mFactoryReset(long) override { return kUUERR_notImplemented_value; }

    virtual long mSetLUT(VideoLUT* table, short channel);
    virtual long mReadDDC_Control(DDC_FEATURES* features);
    virtual long mInitDefaultDDC_Control(DDC_FEATURES* features, const ddcParams* params);
    virtual long mMonitorError(int error);

    void calculateEndPointFromGains();
    bool setLinearLUT();
    void clearVideoLut();
    void INIT_callback(long displayID, long displayIndex);
    void CALIBRATION_COMPLETED_callback(VideoLUT* videoLut);
    void APPLY_GAMMA_callback(float gamma);

    // Sets the colour mode for the calibration; false when no mode with RGB tables is set.
    bool chooseColorMode(int input, bool haveInput);
    // Loads the identity 3-D table for the monitor's grid levels.
    int32_t loadIdentity3DLUT();
    // How many grid levels precede the 0xFF that ends them in the first kEM_3DLUTLevels
    // bytes; -1 when none does.
    static int gridLevelCount(const uint8_t* levels);
    // The identity 3-D table of the given grid levels (at most kEM_3DLUTLevels are used).
    static std::vector<uint16_t> identity3DLUT(const uint8_t* levels, int count);

    static constexpr long kUUERR_notImplemented_value = 7001;
    static constexpr long kNoEizo = 7015;

    EM_MonitorHandle mHandle = nullptr;
    bool mConnected = false, mConnectionOnly = false, mHasSingleLUT = false, mHasRGBLUTs = false;
    bool mDontUseSingleLUT = false, mDontUseRGBLUTs = false, mGainsInMonitor = false, mUseDDCFlag = false;
    int mLUTMaximum = 65535;
    int mEntries = 256;
    DDC_FEATURES mDDC;
    MonCal mMonCal{};
    int32_t mValuesAtConnection[kMonCalMonitorValues] = {};
    UUPluginMonitor_Curves mCurves;
    uint16_t mRedEnd = 65535, mGreenEnd = 65535, mBlueEnd = 65535;
    std::vector<uint16_t> mKeptVideoLUT;
    int32_t mCalibrationMode = -1;
    std::string mDisplayName;
    int mDisplayIndex = 0;
    int32_t mLastResult = 0;
};

extern UUPluginMonitor_Eizo_LCD* gCurrentEizo;
// Whether the calibrator exists (see the BenQ plug-in's); the end-value callback and the
// completion callback do nothing without one.
extern bool (*eizoCalibratorExists)();

// Colour modes tried, in this order, when the monitor's preferred mode cannot be set or
// has no RGB look-up table.
constexpr int32_t kEizoFallbackColorModes[] = {7, 28, 29, 30, 11, 12, 13, 25, 26, 1010, 1009};

// The colour mode a calibration prefers among the first 50 the monitor lists: the first
// listed mode that meets a rule (modes 1009 and 7 on any input, the CGCAL modes on their
// inputs; without an input reading no input rule applies). `mode` comes in as the default
// and ends as the chosen mode, or as the last mode read when none meets a rule (a failed
// read leaves it as it was). Returns the met rule's log line; null when none was met.
const char* chooseEizoListedColorMode(EM_MonitorHandle monitor, int32_t input, bool haveInput, int32_t& mode);

// Sets the mode for a calibration, or else the first fallback mode that can be set with
// RGB tables, logging each refused and tried mode; false (logged as giving up) when none
// can. `result` is the last library result, 1 for a mode set without RGB tables.
bool setEizoCalibrationColorMode(EM_MonitorHandle monitor, int32_t mode, logz& log, int32_t& result);

long UUPluginImplementation_CreateObject_Eizo_LCD(UTPlugin_data* record);
// Copies at most 8 bytes of the monitor's serial into serial (which the caller zeroed).
long EIZO_GetDeviceName(EM_MonitorHandle monitor, void* unused, char* serial);
