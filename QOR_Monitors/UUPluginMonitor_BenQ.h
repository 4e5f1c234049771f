// The monitor plug-in for BenQ SW monitors calibrated in hardware: connection through the
// DNA library, brightness, the video look-up table, and the calibration callbacks that
// turn the calibrator's measurements into the scaler's tables.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "QOR_Monitors/UUPluginMonitor.h"
#include "QOR_Monitors/benqIdentification.h"
#include "QOR_Monitors/benqScalerTables.h"

// Declares the plug-in object for hardware-calibrated BenQ monitors together with the free
// functions through which the calibrator reaches it. The object owns the connection (dna), the
// curves and the calibration state, and the calibration steps are methods on it. Most accessors
// depend on a full mConnect, which creates the scaler and fills the serial number, scaler ID,
// firmware and table descriptions. Selection comes before connection: the name and index stored by
// selectDisplayFromUI are what mConnect opens.
class ICC_MntProf_DATA;

// Parts of the general monitor interface that do not apply here are answered inline, either with 0
// or with kUUERR_notImplemented, so a caller has to look at the result before it uses an output
// argument.
class UUPluginMonitor_BENQ_LCD : public UUPluginMonitor {
public:
    UUPluginMonitor_BENQ_LCD();
    ~UUPluginMonitor_BENQ_LCD() override;

    long mInit(short level) override;
    long mDispose(short level) override;
    virtual void setupCallbacks(void* record);
    std::string mTest() override;
    bool mIsConnected() override;
    long mConnect() override;
    long mConnectEx(const char* name, int number) override;
    long mGetConnectionErrorAlertMsg(std::string* text, int16_t* kind) override;
    long mInitFeatures() override;
    long mSetLUTs(VideoLUT* lut, VideoLUT* second) override;
    long mCalcSetLUTs(Curves** channels, Curves* tone, VideoLUT** lut, VideoLUT** second, short number) override;
    // This and the next stubs report success without doing anything; the tables, curves and gains
    // behind their pointers stay as the caller left them.
    long mGetLUTs(VideoLUT**) override { return 0; }
    long mSetMonitorLUTs(Curves**, Curves*, VideoLUT**) override { return 0; }
    long mSetMonitorLUT(Curves*, VideoLUT**) override { return 0; }
    long mSetRGBStart() override { return 0; }
    long mIncRGB(RGBCol, float) override { return 0; }
    long mCurrentRGB(RGBCol*) override { return 0; }
    long mEndRGB(RGBCol*, float*, float*) override { return 0; }
    // These operations go through mError with kUUERR_notImplemented. Brightness is changed with
    // mIncBrightness and mSetCurrentValues instead, and its normalised value comes from
    // mGetCurrentNormValues.
    long mGetInfo() override { return mError(kUUERR_notImplemented); }
    long mGetMonitorValues(MonCal*) override { return mError(kUUERR_notImplemented); }
    long mSetBrightness(float) override { return mError(kUUERR_notImplemented); }
    long mGetBrightness(float*) override { return mError(kUUERR_notImplemented); }
    long mSetContrastStart() override { return mError(kUUERR_notImplemented); }
    long mResetFactory() override { return mError(kUUERR_notImplemented); }
    long mGetCurrentValues(MonCal* values) override;
    long mSetCurrentValues(MonCal* values, VideoLUT** lut) override;
    long mGetCurrentNormValues(RGBCol* gains, float* brightness, float* third) override;
    long mCalibrationStart(short number) override;
    long mSetBrightnessStart() override;
    long mIncBrightness(float step) override;
    long mUseDDC(bool use) override;

    std::string getDisplayName();
    std::string getFirmwareVersion();
    void getLUTInfo();
    int getBrightness();
    // Returns a brightness from 0 to 100 and sends nothing to the monitor.
    int evaluateInitialBrightness(float luminance);
    void selectDisplayFromUI(const std::string& name, int index);
    void initDisplaysSwapMap(const std::string& nameA, int indexA, const std::string& nameB, int indexB);
    void clearVideoLut();

    BenQIdentity identity();
    // The inline tests build a fresh identity from the display name at each call, so they follow
    // the name dna holds at that moment.
    bool isSW271() { return identity().isSW271(); }
    bool isSW240() { return identity().isSW240(); }
    bool isSW320() { return identity().isSW320(); }
    bool isSW2700() { return identity().isSW2700(); }
    bool is3200_MStar() { return identity().is3200_MStar(); }
    bool isSW270C_MStar() { return identity().isSW270C_MStar(); }
    bool isSW271C_MStar() { return identity().isSW271C_MStar(); }
    bool isSW321C_MStar() { return identity().isSW321C_MStar(); }
    // Unlike the inline tests, these two also need the scaler ID or the firmware text, which are
    // empty before the first full mConnect.
    bool isSWCSerie_MStar();
    bool isSWOld();

    // The calibration steps the callbacks forward to.
    void INIT_callback(long displayID, long displayIndex, long luminance, float contrast);
    void NATIVE_COMPLETED_callback(const float* greys, float count);
    void PRIMARIES_COMPLETED_callback(const float* red, const float* green, const float* blue, const float* white);
    void GAMUT_COMPLETED_callback();
    void CALIBRATION_COMPLETED_callback(VideoLUT* videoLut);
    void APPLY_GAMMA_callback(bool useVideoLUT, float gamma);
    float GETCONTRAST_RATIO_callback();
    std::string DISPLAYNAME_callback();
    bool injectInICCProfile(ICC_MntProf_DATA* profile, float* values);
    void setMatrix();
    tMat3x3 computeGamutMatrix();
    static void xyz2RGB(float X, float Y, float Z, float& R, float& G, float& B);

    // Its scaler is null before a full mConnect and again after mDispose.
    BenQDNA dna;
    // Set together with mDisplayIndex by selectDisplayFromUI. mInit puts the index back to 0 but
    // leaves the name.
    std::string mSelectedName;
    int mDisplayIndex = 0;
    std::string mSerialNumber, mScalerID, mFirmware;
    // Handed to the scaler during mConnect and taken over from the previous object in mInit.
    int mCalibrationMode = 1;
    // mConnectionOnly is true just while mIsConnected runs and makes mConnect stop early.
    // mBrightnessAdjustable guards each brightness change sent to the monitor by the brightness
    // methods.
    bool mConnected = false, mConnectionOnly = false, mBrightnessAdjustable = true, mFTDIError = false;
    bool mUseDDCFlag = false;
    // mStartBrightness is both the level a calibration starts from and the ceiling for
    // proportional steps in mIncBrightness. mHighBrightness is the divisor for the normalised
    // brightness.
    int mBrightness = 100, mLowBrightness = 0, mHighBrightness = 100, mStartBrightness = 100;
    int mDelay = 150;
    // Rebuilt by each full mConnect; mSetCurrentValues replaces the tone curve alone.
    UUPluginMonitor_Curves mCurves;
    MonCal mMonCal{};
    // Both arrays share one slot order, filled by getLUTInfo: byte count, largest value, page
    // size, bytes per entry, entries, entries used, compressed.
    int mPreInfo[7] = {}, mPostInfo[7] = {};
    std::vector<uint16_t> mCalibrationLUT; // the kept calibration video table, 3 x 256
    // Ends of the three channels on the 16-bit scale, where 0xFFFF is full output.
    int mRedEnd = 0xFFFF, mGreenEnd = 0xFFFF, mBlueEnd = 0xFFFF;
    float mContrastRatio = -1.0f;
    float mTargetGamma = 0.0f; // the tone curve of the last APPLY_GAMMA
    std::vector<BenQGrey> mNativeGreys;
    std::vector<xyColor> fPrimariesRGB, fTargetRGB;
    xyColor mTargetWhite{0, 0};
    // Holds either nothing or both directions of one exchange; mSwapIndexes uses the same keys and
    // gives the partner's index.
    std::map<std::string, std::string> mSwapNames;
    std::map<std::string, int> mSwapIndexes;

    // Static, so one setting applies to each object of the class.
    static bool mKXClientUse;
};

// The live plug-in object (null before the first mInit).
extern UUPluginMonitor_BENQ_LCD* gCurrentBENQ;
// Whether the calibrator exists; the callbacks do nothing without one. The calibrator
// installs its own test; until then the engine calling a callback is the calibrator.
extern bool (*benqCalibratorExists)();

// Answers kUUERR_nilPtr for a null record; otherwise it attaches the record to the one live
// object, creating that object on the first call.
long UUPluginImplementation_CreateObject_BENQ_LCD(UTPlugin_data* record);

// The callbacks setupCallbacks hands to the calibrator.
void nativeCompleted_callback(void* values, float factor);
void primariesCompleted_callback(void* values, bool flag);
void gamutCompleted_callback(void* values, const char* path);
void params_callback(int delay);
void initMonitor_callback(long displayID, long displayIndex, long luminance, float contrast);
void calibrationCompleted_callback(void* lut, void* second);
void tweakGamma_callback(float value);
void applyGamma_callback(bool useVideoLUT, float gamma);
const char* displayName_callback();
bool injectInICCProfile_callback(void* profile, float* values);
float getContrastRatio_callback();
bool usbCableCheck_callback();
void getEndLUTValues_callback(float* red, float* green, float* blue, bool* ok);
void selectDisplayFromUI_callback(const char* name, int index);
void cancelTask_callback();
int getBrightnessPercentage_callback();
void setBrightnessPercentage_callback(int value);
const char* getDisplayManufacturer_callback();
bool directConnectTest_callback(const char* name, int index);
void initDisplaysSwapMap_callback(const char* nameA, int indexA, const char* nameB, int indexB);
const char* getCurrentPresetModeName_callback();
bool setCalibrationMode_callback(int mode);
