// The base of every monitor plug-in: the monitor record that host and plug-in share, the
// feature table, the monitor error codes, the record of calibration callbacks a plug-in
// hands to the calibrator, and the video look-up table loader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Profiling/Curves.h"
#include "Profiling/iccTagEncoders.h"
#include "Profiling/monCal.h"
#include "Profiling/xyz.h"
#include "foundation/Plugins/UUPluginFeatured.h"

// Monitor result codes.
enum : long {
    kMON_noErr = 9000,
    kMON_notSupported = 9001,
    kMON_deviceError = 9002,
    kMON_rLUTisNil = 9003,
    kMON_gLUTisNil = 9004,
    kMON_bLUTisNil = 9005,
    kMON_calLUTisNil = 9006,
    kMON_dontHaveEIZO = 9007,
    kMON_dontHaveQuato = 9008,
    kMON_nilVideoLUT = 9009,
    kMON_nilMonitorLUT = 9010,
};

// Feature numbers the calibrator tests.
enum : long {
    kMONFeature_LCD = 0,
    kMONFeature_CRT = 1,
    kMONFeature_hasDDC = 2,
    kMONFeature_Brightness = 3,
    kMONFeature_Contrast = 4,
    kMONFeature_Gains = 5,
    kMONFeature_3VideoLUTs = 9,
    kMONFeature_canSetBrightness = 11,
};

// A display rectangle: top, left, bottom, right.
struct UTRect {
    double top, left, bottom, right;
};

// The record host and plug-in share (11480 bytes). Plug-in executables copy it by size,
// so its positions are fixed; reserved bytes stay zero. The selector fields carry the
// arguments and results of the entry routine's selectors.
struct UTMonitor_data {
    uint8_t reserved0[264];
    uint8_t features[256]; // 1: feature n supported
    uint64_t displayId;    // the X output of the monitor
    UTRect rect;
    char name[48];
    char serialNumber[256]; // the information area, filled by mGetInfo
    char info2[256];
    char info3[256];
    char info4[256];
    char infoRest[512];
    uint8_t reserved1[8];
    Curves** channelCurves; // three channel curves
    Curves* toneCurve;
    VideoLUT* lut1; // input table
    VideoLUT* lut2; // result table
    uint8_t reserved2[12];
    float step; // brightness or contrast step
    RGBCol gains;
    float rgbStep;
    int16_t calibrationStart;
    uint8_t reserved3[6];
    MonCal* monCal;
    float brightness; // also the first float result
    float result2;
    RGBCol rgbResult;
    uint8_t useDDC;
    char ddcControlPath[1027];
    int64_t factoryReset;
    std::string* alertText; // receives the connection alert message
    int16_t* alertKind;
    uint8_t ddcPlugin;
    uint8_t reserved4[7];
    int64_t enumIndex; // the display's index in the vendor's or the system's list
    int16_t calcSetLUTsNumber;
    uint8_t reserved5[8158];
};

constexpr long kUTMonitorRecordSize = 11480;
static_assert(sizeof(UTMonitor_data) == kUTMonitorRecordSize);
static_assert(offsetof(UTMonitor_data, features) == 264);
static_assert(offsetof(UTMonitor_data, displayId) == 520);
static_assert(offsetof(UTMonitor_data, rect) == 528);
static_assert(offsetof(UTMonitor_data, name) == 560);
static_assert(offsetof(UTMonitor_data, serialNumber) == 608);
static_assert(offsetof(UTMonitor_data, info2) == 864);
static_assert(offsetof(UTMonitor_data, info3) == 1120);
static_assert(offsetof(UTMonitor_data, info4) == 1376);
static_assert(offsetof(UTMonitor_data, channelCurves) == 2152);
static_assert(offsetof(UTMonitor_data, toneCurve) == 2160);
static_assert(offsetof(UTMonitor_data, lut1) == 2168);
static_assert(offsetof(UTMonitor_data, lut2) == 2176);
static_assert(offsetof(UTMonitor_data, step) == 2196);
static_assert(offsetof(UTMonitor_data, gains) == 2200);
static_assert(offsetof(UTMonitor_data, rgbStep) == 2212);
static_assert(offsetof(UTMonitor_data, calibrationStart) == 2216);
static_assert(offsetof(UTMonitor_data, monCal) == 2224);
static_assert(offsetof(UTMonitor_data, brightness) == 2232);
static_assert(offsetof(UTMonitor_data, result2) == 2236);
static_assert(offsetof(UTMonitor_data, rgbResult) == 2240);
static_assert(offsetof(UTMonitor_data, useDDC) == 2252);
static_assert(offsetof(UTMonitor_data, ddcControlPath) == 2253);
static_assert(offsetof(UTMonitor_data, factoryReset) == 3280);
static_assert(offsetof(UTMonitor_data, alertText) == 3288);
static_assert(offsetof(UTMonitor_data, alertKind) == 3296);
static_assert(offsetof(UTMonitor_data, ddcPlugin) == 3304);
static_assert(offsetof(UTMonitor_data, enumIndex) == 3312);
static_assert(offsetof(UTMonitor_data, calcSetLUTsNumber) == 3320);

// The options and callbacks a monitor plug-in hands to the calibrator (252 bytes). The
// calibrator fills it with its defaults, the plug-in's setupCallbacks overwrites what it
// supports; null callbacks are never called.
struct __attribute__((packed, aligned(4))) displayPluginInterface {
    uint8_t hardwareFlag;           // set by the monitors calibrated in hardware
    uint8_t showLUTProgress;        // progress bar while tables are written
    uint8_t checkConnection;        // check the connection during set-up
    uint8_t updateAfterCalibration; // update the profile after a hardware calibration
    uint8_t reserved0[12];
    void* modeWord;                // kept
    void* lutProgressCallbackSlot; // the plug-in's variable for the progress callback
    void* lutProgressObjectSlot;   // and for its object
    void (*nativeMeasured)(void* values, float factor);
    void (*primariesMeasured)(void* values, bool flag);
    void (*gamutMeasured)(void* values, const char* text);
    void (*ddcParameters)(int value);
    void (*initMonitor)(long, long, long, float);
    void (*calibrationCompleted)(void* lut, void* secondLut);
    void (*gammaTweak)(float);
    void (*applyGamma)(bool, float);
    const char* (*displayName)();
    bool (*injectInICCProfile)(void* profile, float* values);
    void* getContrastRatio;
    void* usbCableCheck;
    void* waitCallbackSlot; // the plug-in's variable for the wait callback
    void* waitObjectSlot;
    void* endLUTValues;
    void* selectDisplay;
    void* cancelTask;
    uint8_t lcmsFlag;
    uint8_t reserved1[7];
    void* getBrightnessPercentage;
    void* setBrightnessPercentage;
    void* getDisplayManufacturer;
    void* directConnectTest;
    void* initDisplaySwapMap;
    void* getPresetModeName;
    void* setCalibrationMode;
    int64_t loadProfileTime;
    float simulationFactor;
};
static_assert(sizeof(displayPluginInterface) == 252);
static_assert(offsetof(displayPluginInterface, modeWord) == 16);
static_assert(offsetof(displayPluginInterface, nativeMeasured) == 40);
static_assert(offsetof(displayPluginInterface, initMonitor) == 72);
static_assert(offsetof(displayPluginInterface, displayName) == 104);
static_assert(offsetof(displayPluginInterface, cancelTask) == 168);
static_assert(offsetof(displayPluginInterface, lcmsFlag) == 176);
static_assert(offsetof(displayPluginInterface, getBrightnessPercentage) == 184);
static_assert(offsetof(displayPluginInterface, setCalibrationMode) == 232);
static_assert(offsetof(displayPluginInterface, loadProfileTime) == 240);
static_assert(offsetof(displayPluginInterface, simulationFactor) == 248);

// The calibrator's defaults, set before a plug-in's setupCallbacks: bytes 2 and 3 one,
// load-profile time 10, simulation factor 0.5, everything else zero.
void displayPluginInterface_setDefaults(displayPluginInterface& record);

class UUPluginMonitor : public UUPluginFeatured {
public:
    UUPluginMonitor();
    ~UUPluginMonitor() override;

    long mInit(short level) override;
    long mDispose(short level) override;
    // Own codes (9000 to 9010) are reported and returned; 0 and 7006 pass unchanged;
    // every other code comes back as 0.
    long mError(long code) override;
    short mErrorString(long code, char* text) override;
    long mInitFeatures() override;
    long mPrepareInterface() override;
    UUPluginMonitor* mNew() override;
    long mGetSelectorDescription(long selector, char* text) override;
    virtual std::string mTest();
    virtual bool mIsConnected();
    virtual long mMonitorTest2();
    virtual long mMonitorTest3();
    virtual long mSetMonitorInfo(unsigned long displayId, const UTRect* rect, const char* name);
    virtual unsigned long mGetMonitorID();
    virtual UTRect mGetMonitorRect();
    virtual std::string mGetMonitorSerialNumber();
    virtual long mSetMonitorSerialNumber(unsigned int number);
    virtual long mSetMonitorSerialNumber(const char* text);
    virtual long mConnect();
    virtual long mConnectEx(const char* name, int number);
    virtual long mGetConnectionErrorAlertMsg(std::string* text, int16_t* kind);
    virtual long mGetInfo();
    virtual long mGetLUTs(VideoLUT** lut);
    virtual long mSetLUTs(VideoLUT* lut, VideoLUT* second);
    virtual long mSetVideoLUT(VideoLUT* lut);
    // Loads the table into the X output's gamma ramp with its full 16-bit values.
    virtual long _mSetVideoLUT(VideoLUT* lut);
    virtual long mCalcSetLUTs(Curves** channels, Curves* tone, VideoLUT** lut, VideoLUT** second, short number);
    virtual long mSetMonitorLUTs(Curves** channels, Curves* tone, VideoLUT** lut);
    virtual long mSetMonitorLUT(Curves* tone, VideoLUT** lut);
    virtual long mGetCurrentValues(MonCal* values);
    virtual long mGetMonitorValues(MonCal* values);
    virtual bool mIsDDCPlugin();
    virtual long mGetCurrentNormValues(RGBCol* gains, float* brightness, float* third);
    virtual long mSetCurrentValues(MonCal* values, VideoLUT** lut);
    virtual long mSetBrightness(float brightness);
    virtual long mGetBrightness(float* brightness);
    virtual long mCalibrationStart(short number);
    virtual long mSetBrightnessStart();
    virtual long mIncBrightness(float step);
    virtual long mSetContrastStart();
    virtual long mIncContrast(float step);
    virtual long mSetRGBStart();
    virtual long mIncRGB(RGBCol gains, float step);
    virtual long mCurrentRGB(RGBCol* gains);
    virtual long mEndRGB(RGBCol* gains, float* a, float* b);
    virtual long mUseDDC(bool use);
    virtual long mResetFactory();
    virtual long mSetDDCControlPath(const char* path);
    virtual long mFactoryReset(long value);
    virtual long mGetMonitorNameFromSDK(std::string& name);
    virtual long mGetEnumIndex();

    UTMonitor_data* mGetMonitorRecord() const { return mMonitor; }

protected:
    uint8_t* mFeatureFlags() const override { return mMonitor ? mMonitor->features : nullptr; }
    const char* mFeatureName(long feature) const override;
    void mResetMonitorLevel();
    void mReleaseMonitorRecord();
    // mCalcSetLUTs of the monitors whose video table is the graphics card's: checks the
    // three channel curves (9003 to 9005) and the tone curve (9006), replaces *lut with a
    // new 256-entry table of each channel curve passed through the tone curve (a shorter
    // curve reads as its last entry, negative values as 0, results scaled by 257, clamped
    // to 16 bits and rounded) and loads it.
    long mCalcVideoTableLUTs(Curves** channels, Curves* tone, VideoLUT** lut);

    UTMonitor_data* mMonitor; // the kind record, seen as the monitor record
};

// The entry routine the host binds for monitor plug-ins: points the implementation object
// at its shared record and runs the selector with the arguments of the record's selector
// fields. Unknown selectors give 7001.
long PluginMainMonitor(UTPlugin_data* record, long selector);

// The curves a monitor plug-in that computes its own tables keeps: the tone curve and the
// three channel curves, none until made.
struct UUPluginMonitor_Curves {
    std::unique_ptr<Curves> tone;
    std::unique_ptr<Curves> channels[3];
    void reset();
};

// A video look-up table of 3 channels x 256 16-bit entries, maximum 65535; null when it
// cannot be allocated. Freed with UUPluginMonitor_DisposeVideoLUT.
VideoLUT* UUPluginMonitor_NewVideoLUT();
void UUPluginMonitor_DisposeVideoLUT(VideoLUT* lut);

const char* UUPluginMonitor_FeatureName(long feature);

// The code of the first of the three channel curves missing (9003 red, 9004 green, 9005
// blue), with channels itself counting as the red; 0 when all three are there.
long UUPluginMonitor_MissingChannel(Curves* const* channels);
// Keeps a tone curve's points in a calibration record, as many as the record holds.
void UUPluginMonitor_KeepTonePoints(MonCal& record, const Curves& tone);
// Keeps the three channel curves' points in a calibration record, as many as the record
// holds: gammas of -1 and heights scaled by each curve's output maximum over 100; the
// count is the blue curve's.
void UUPluginMonitor_KeepChannelPoints(MonCal& record, Curves* const* channels);
