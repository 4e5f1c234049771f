// The NEC monitor plug-in: finds the NEC monitor that shows the display, reads and sets its
// brightness and white point over its control channel, puts it into calibration mode and
// writes the calibrated tone curves into its one-dimensional target gamma tables, in the
// 8-entry blocks that changed since the last upload, leaving the graphics card's table
// linear. One object per process.
#pragma once

#include <cstdint>
#include <vector>

#include "QOR_Monitors/UUPluginMonitor.h"
#include "platform/vendorsdk/necSdk.h"

// A part of a monitor table written on its own by mSetLUTEx.
struct NEC_TablePortion {
    const int32_t* values; // the whole channel's values; the portion starts at first
    int32_t channel;       // 0 to 2
    int32_t first;
    int32_t length;
};

// The table-progress callback the calibrator installs: its object, the entries written so
// far and the total.
using NEC_ProgressCallback = void (*)(void* object, long done, long total);
extern NEC_ProgressCallback gNecProgressCallback;
extern void* gNecProgressObject;

class UUPluginMonitor_NEC_LCD : public UUPluginMonitor {
public:
    // Control codes of the monitor.
    enum : int32_t {
        kVCP_Brightness = 691,
        kVCP_BrightnessRead = 692,
        kVCP_RedGain = 638,
        kVCP_WhiteX = 4178,
        kVCP_WhiteY = 4179,
        kVCP_BrightnessMax = 4204,
        kVCP_BrightnessMin = 4205,
        kVCP_TableMode = 4199,
        kVCP_TableTarget = 616,
        kVCP_Init = 760,
    };
    static constexpr int kBlock = 8; // entries per table block

    struct Range {
        uint32_t current = 0, minimum = 0, maximum = 0, nominalMinimum = 0, nominalMaximum = 0;
    };
    struct Gain {
        uint32_t current = 0, minimum = 0, maximum = 0, start = 0, scale = 0;
    };

    UUPluginMonitor_NEC_LCD();
    ~UUPluginMonitor_NEC_LCD() override;

    long mInit(short level) override;
    long mDispose(short level) override;
    long mInitFeatures() override;
    bool mIsConnected() override;
    long mConnect() override;
    long mGetConnectionErrorAlertMsg(std::string* text, int16_t* kind) override;
    long mGetInfo() override;
    long mGetLUTs(VideoLUT** lut) override;
    long mSetLUTs(VideoLUT* lut, VideoLUT* monitorLut) override;
    long mCalcSetLUTs(Curves** channels, Curves* tone, VideoLUT** lut, VideoLUT** second, short number) override;
    long mSetMonitorLUTs(Curves** channels, Curves* tone, VideoLUT** lut) override;
    long mSetMonitorLUT(Curves* tone, VideoLUT** lut) override;
    long mGetCurrentValues(MonCal* values) override;
    long mGetMonitorValues(MonCal* values) override;
    long mGetCurrentNormValues(RGBCol* gains, float* brightness, float* third) override;
    long mSetCurrentValues(MonCal* values, VideoLUT** lut) override;
    long mSetBrightness(float brightness) override;
    long mGetBrightness(float* brightness) override;
    long mCalibrationStart(short number) override;
    long mSetBrightnessStart() override;
    long mIncBrightness(float step) override;
    long mSetContrastStart() override;
    long mSetRGBStart() override;
    long mIncRGB(RGBCol gains, float base) override;
    long mCurrentRGB(RGBCol* gains) override;
    long mEndRGB(RGBCol* gains, float* brightness, float* contrast) override;
    long mUseDDC(bool use) override;
    long mResetFactory() override;
    using UUPluginMonitor::mIncContrast;
    virtual long mIncContrast(short step);
    virtual long mSetLUT(VideoLUT* lut, short channel);
    virtual long mSetLUTEx(const NEC_TablePortion* portions, int count);
    virtual long mMonitorError(int error);

    void setupCallbacks(void* record);

    // Monitor access.
    uint32_t getBrightness();
    void setBrightness(uint32_t value);
    void setGains(uint32_t red, uint32_t green, uint32_t blue);
    void setWhite(int32_t x, int32_t y);
    bool getWhite(int32_t& x, int32_t& y);
    void clearVideoLut();
    bool setupCalibration();
    bool setLinearLUT();

    // The calibration engine's callbacks.
    void INIT_callback(long displayId, long index);
    void CALIBRATION_COMPLETED_callback(const VideoLUT* lut);
    void APPLY_GAMMA_callback(float gamma);

    bool connected() const { return mConnected; }
    const Range& brightness() const { return mBrightness; }
    const Gain& gain(int channel) const { return mGains[channel]; }
    bool gainsAdjustable() const { return mGainsAdjustable; }
    void setBrightnessCurrent(uint32_t value) { mBrightness.current = value; }
    int32_t lutCount() const { return mLutCount; }
    int32_t lutMaximum() const { return mLutMax; }
    const MonCal& monCal() const { return mMonCal; }
    const VideoLUT* keptVideoLUT() const { return mKeptVideoLUT; }
    int32_t enumIndex() const { return mIndex; }

    static UUPluginMonitor_NEC_LCD* current();

private:
    // Sends one control list of (code, value) pairs.
    int32_t sendList(const std::vector<std::pair<int32_t, int32_t>>& controls);
    void freeCurves();
    // The table of a channel (1 to 3) last written, empty when none or after a failure.
    std::vector<int32_t>& cache(int channel) { return mWritten[channel - 1]; }

    NEC_MonitorHandle mHandle = nullptr;
    NEC_InterfaceInfo mInfo{};
    char mModelName[36] = {};
    char mName1[256] = {};
    char mName2[256] = {};
    int32_t mIndex = -1;
    int32_t mLutCount = 0;
    int32_t mLutMax = 0;
    bool mConnected = false;
    bool mConnectionOnly = false;
    bool mBrightnessAdjustable = false;
    bool mGainsAdjustable = false;
    bool mChannelTables = false;
    bool mWhiteFlags = false;
    bool mUseDDCFlag = true;
    Range mBrightness;
    Gain mGains[3];
    uint32_t mContrastCurrent = 0, mContrastMaximum = 0;
    MonCal mMonCal{};
    int32_t mSaved[kMonCalMonitorValues] = {};
    Curves* mTone = nullptr;
    Curves* mChannels[3] = {nullptr, nullptr, nullptr};
    bool mOwnsTone = true;
    std::vector<int32_t> mWritten[3];
    VideoLUT* mKeptVideoLUT = nullptr;
};

long UUPluginImplementation_CreateObject_NEC_LCD(UTPlugin_data* record);
