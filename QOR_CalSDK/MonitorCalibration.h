// The monitor calibration engine of one display: the patch sets shown and measured, the
// measured grey scale, white, black and primaries, the channel and luminance curves the
// video tables are made from, the adjustment loops, grey balance and the display profile.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Profiling/CollectData.h"
#include "Profiling/Curves.h"
#include "Profiling/iccTagEncoders.h"
#include "Profiling/monCal.h"
#include "Profiling/spectral.h"
#include "Profiling/xyz.h"
#include "QOR_Display/CalibTargetData.h"
#include "foundation/logz.h"

class UUPluginMonitor;
struct Patch_def;

// Result codes of the engine (besides the codes of the measuring object, the colour
// layer and the monitor plug-in, which pass unchanged).
enum : int16_t {
    kMonCalErrMissing = -1,       // missing object, tag or wrong state
    kMonCalErrMemory = -108,      // out of memory
    kMonCalErrCancelled = -32746, // the user cancelled
    kMonCalErrGainLimit = -32747, // a monitor gain reached its limit before the target
};

// Limits and tolerances of the adjustment loops, process-wide.
struct CalibrationConstants {
    int32_t whiteIterations = 50;    // passes of the white warm-up, white, gain and brightness loops
    int32_t grayIterations = 30;     // passes of one grey point
    int32_t spareCount1 = 30;        // not used by the engine
    int32_t spareCount2 = 30;        // not used by the engine
    float luminanceTolerance = 1.0f; // cd/m2 between measured and target white luminance
    float deltaABTolerance = 0.2f;   // chromaticity error of the white, sqrt(da*^2 + db*^2)
};

extern CalibrationConstants gCC;
CalibrationConstants* getCalibrationConstants();
void setCalibrationConstants(const CalibrationConstants* constants);

// When non-zero, replaces MonCalib::fProfileGridRes at every set-up.
extern int32_t gfProfileGridRes;
// What the user accepted in the target alerts: white luminance, black luminance, contrast ratio.
extern float gLuminanceAlertResponse[3];

// Patch table capacity of the device layer; the engine never writes past it.
constexpr int32_t kMonPatchTableSize = 10000;
// Curve points the calibration-points file may give (the record's channel curves hold 21).
constexpr int32_t kMonMaxCalPoints = 21;
// Grey levels the grey table holds.
constexpr int32_t kMonMaxGrayLevels = 100;

// The engine's device record for a display: its identifier and a length-prefixed name.
struct MonDevice {
    uint64_t displayID = 0;
    unsigned char name[256] = {};
};

// Grey levels with their measured luminance, ascending.
struct FLOAT_LUT_ENTRY {
    float output; // grey level in percent
    float input;  // its measured Y
};
struct FLOAT_LUT {
    int16_t count = 0;
    FLOAT_LUT_ENTRY entry[kMonMaxGrayLevels] = {};
};

// What the measured-patch hook receives: the reading with its Lab and the device colour
// that was shown (0-255, the fourth value -1).
struct MonPatchRecord {
    XYZCol xyz{0.0f, 0.0f, 0.0f};
    LABCol lab{0.0f, 0.0f, 0.0f};
    float device[4] = {0.0f, 0.0f, 0.0f, -1.0f};
    SPECTRUM spectrum{};
};

// Procedure hooks through which the engine reports and asks the user interface.
using MonWhiteValuesProc = int16_t (*)(void* data, const XYZCol* xyz, const float xyY[3], const LABCol* lab);
using MonRGB1Proc = void (*)(uint16_t r, uint16_t g, uint16_t b, float targetx, float targety, float x, float y,
                             float Y, float deviation);
using MonValueProc = void (*)(void* data, int16_t value);
using MonWhitePointMeasureProc = void (*)(void* data, int16_t temperature, float x, float y);
using MonSpectralScaleProc = void (*)(float* scale);
using MonSpectralProc = void (*)(MonPatchRecord* patch);
using MonWhiteSpectrumProc = void (*)(void* data, const SPECTRUM* spectrum);
using MonCancelProc = bool (*)();
using MonPauseProc = int (*)();
// kind 0 white luminance, 1 black luminance, 2 contrast ratio.
using MonToleranceProc = float (*)(int16_t kind);
// 0 nothing, 1 accept the achieved value, 2 cancel.
using MonTargetFailedProc = int16_t (*)(int16_t kind, float target, float achieved);

// Profile option word of mCreateProfile.
enum : uint16_t {
    kProfOptGamutAlarm = 0x1,
    kProfOptLabPCS = 0x2,
    kProfOptChromaticAdapt = 0x200,
    kProfOptAdjustLightness = 0x400,
    kProfOptMatrixOnly = 0x800,
    kProfOpt8BitTables = 0x1000,
    kProfOptVersion4 = 0x2000,
};

// Curve-point kinds read from the first letter of a calibration point's name.
enum : int64_t { kMonPointPlain = 0, kMonPointLightness = 1, kMonPointGray = 2 };

class ICC_MntProf_DATA;

class MonCalib {
public:
    MonCalib(const char* name, void* ownerData, const char* calPointsPath, float* unused);
    // Virtual: owners hold a logging subclass through this type and delete it so.
    virtual ~MonCalib();
    MonCalib(const MonCalib&) = delete;
    MonCalib& operator=(const MonCalib&) = delete;

    int16_t mInit(const char* name, void* ownerData, const char* calPointsPath, float* unused);
    void mDispose();

    // ---- set-up and patches ----
    // Builds both patch sets and the patch table (at most kMonPatchTableSize entries);
    // count receives the table length.
    int16_t mSetup(MonDevice* device, long* count, RGB16Col* patchTable, bool setCalibration, bool keepCurves);
    // Range of the patch table a process measures, end exclusive.
    void mSetPatches(int16_t kind, long* first, long* end) const;
    void mSetCalPointsFile(const char* pointsPath, const char* ddcPath, const char* auxPath,
                           const char* profDetailsPath);
    // Records one measured patch; -1 for an index beyond the calibration and profile patches.
    int16_t mMeasurement(const RGB16Col* patchRGB, const XYZCol* xyz, LABCol* labOut, const SPECTRUM* spectrum,
                         long index);
    int16_t mCreateGrayScale();
    int16_t mCreateProfilePoints(int32_t gridResolution);

    // ---- white point ----
    int16_t mSetWhitePoint(float x, float y);
    int16_t mGetWhitePoint(XYZCol* white) const;
    int16_t mSetWhiteForConv(const XYZCol* measuredWhite);

    // ---- curves ----
    void mGetAllCurves(Curves* red, Curves* green, Curves* blue);
    void mRecalcAllCurves(Curves* red, Curves* green, Curves* blue, float redDelta, float greenDelta, float blueDelta);
    int16_t mGetCurveEndpoints(float* red, float* green, float* blue) const;
    int16_t mSetCurveEndpoints(MonDevice* device, float red, float green, float blue);
    int16_t mGetLumCurve(Curves** curve);
    int16_t mResetLumCurve();
    int16_t mResetAllCurves(MonDevice* device);

    // ---- monitor plug-in ----
    int16_t mSetCalibration(MonDevice* device, int16_t mode);
    int16_t mSetPluginCalibration(int16_t mode);
    void mCheckPluginFeatures();
    int16_t mCalibrationStart(int16_t value);
    int16_t mBrightnessStart();
    int16_t mContrastStart();
    int16_t mRGBStart();
    int16_t mSetPluginIncBrightness(float step);

    // ---- hooks ----
    void mSetWhiteValuesProc(MonWhiteValuesProc proc, void* data);
    void mSetRGB1Proc(MonRGB1Proc proc);
    void mSetBrightnessProc(MonValueProc proc, void* data);
    void mSetContrastProc(MonValueProc proc, void* data);
    void mSetWhitePointMeasureProc(MonWhitePointMeasureProc proc, void* data);
    void mSpectralScaleProc(MonSpectralScaleProc proc);
    void mSpectralProc(MonSpectralProc proc);
    void mSetWhitePointSpectralProc(MonWhiteSpectrumProc proc, void* data);
    void mCancelProc(MonCancelProc proc);
    void mPauseProc(MonPauseProc proc);
    void mTargetProcs(MonToleranceProc tolerance, MonTargetFailedProc failed);
    void mSetLightnessCalibration(bool flag);

    // ---- profile builder ----
    void mGetPrefs(MonCal* record, CalibTargetData* target);
    int16_t mSetPrefs(MonDevice* device, const MonCal* record, const CalibTargetData* target, void* unused);
    // 0 read; 1 missing, empty, too large, or its last data block not closed; -108.
    int16_t mReadProfDetails(char* copyright, uint32_t* creator);
    int16_t mCreateProfile(const char* path, uint32_t creator, const char* copyright, const MonCal* record,
                           CalibTargetData* target, uint16_t options, const char* description);

    // ---- white, luminance and gain loops ----
    int16_t mSetWhite(MonDevice* device, const XYZCol* target, XYZCol* whiteOut, float luminanceTarget, bool prompt);
    int16_t mUpdateWhite(const XYZCol* xyz);
    int16_t mComputeWhite(const XYZCol* target, XYZCol* measured, float gains[3]);
    int16_t mComputeWhite(const XYZCol* target, XYZCol* measured, float gains[3], float luminanceTarget,
                          float* luminanceFactor, float* brightness, bool* brightnessOn, int32_t iteration);
    int16_t mComputeWhiteGains(const XYZCol* target, XYZCol* measured, float gains[3], float luminanceTarget,
                               float* factor);
    int16_t mMeasureRepeat(XYZCol* xyzOut, const XYZCol* reference, int16_t mode, bool adjust);
    int16_t mIterateOnWhite(bool adjust);
    int16_t mIterateOnBlackB(const XYZCol* reference, bool adjust);
    int16_t mIterateOnWhiteI(const XYZCol* reference, bool adjust);
    int16_t mIterateOnWhiteC(const XYZCol* reference, bool adjust);
    int16_t mMeasureRepeatRGB(XYZCol* xyzOut, float luminanceTarget, bool adjust);
    int16_t mMeasureLoopOnCurrent();

    // ---- grey balance and tone curves (virtual in this slot order) ----
    virtual void mBlackSetup(bool relativeBlack, float blackLuminance, int32_t contrastRatio);
    virtual int16_t mSetGammaAdjust(MonDevice* device, float gamma);
    virtual void mComputeGammaAdjust();
    virtual void mComputeLightnessAdjust();
    virtual int16_t computeBlack(const XYZCol* target, XYZCol* measured, int16_t unused, RGBCol* factors);
    virtual int16_t mSetGray(MonDevice* device, const XYZCol* target, int16_t point);

    int16_t mComputeLGray(XYZCol* measured, float targetL, RGBCol* factors);
    int16_t mComputeGray(const XYZCol* target, XYZCol* measured, int16_t unused, RGBCol* factors, float measuredGamma);

    // ---- members ----
    static int32_t fProfileGridRes;

    CollectData* fCalData = nullptr;
    CollectData* fProfData = nullptr;
    int16_t fNumCalPatches = 0;
    int16_t fNumProfPatches = 0;
    int16_t fFirstProfPatch = 0;
    int16_t fVal_Patches = 0;
    Curves* fMonCurves[3] = {nullptr, nullptr, nullptr};
    Curves* fLumCurve = nullptr;
    MonCal fMonCal{};
    float fDDCGains[3] = {-1.0f, -1.0f, -1.0f};
    float fDDCBrightness = -1.0f;
    float fDDCAux = -1.0f;
    float fGamma = 1.0f;
    XYZCol fWhiteForConv{96.42f, 100.0f, 82.49f};
    xyColor fProfileWhitexy{0.3457f, 0.3585f};
    xyColor fTargetWhitexy{0.3457f, 0.3585f};
    XYZCol fMaxWhite{-1.0f, -1.0f, -1.0f};
    SPECTRUM fWhiteSpectrum{};
    XYZCol fLabWhite{96.42f, 100.0f, 82.49f};
    bool fRelativeBlack = true;
    float fBlackLuminance = 0.0f;
    int32_t fContrastRatio = 0;
    XYZCol fGrayBlackXYZ{0.0f, 0.0f, 0.0f};
    XYZCol fBlackXYZ{0.0f, 0.0f, 0.0f};
    XYZCol fBlackTarget{0.0f, 0.0f, 0.0f};
    // The black luminance the grey points above black were aimed from (relative black),
    // -1 until a grey point has been set, and the lowest such point's level (0 to 1).
    float fGrayAimBlackY = -1.0f;
    float fGrayAimFirstLevel = 0.0f;
    // The black as the calibration left it: the profile patches' black, read after the
    // grey points (Y 0 until read).
    XYZCol fCalibratedBlackXYZ{0.0f, 0.0f, 0.0f};
    SPECTRUM fBlackSpectrum{};
    XYZCol fRedXYZ{0.0f, 0.0f, 0.0f};
    SPECTRUM fRedSpectrum{};
    XYZCol fGreenXYZ{0.0f, 0.0f, 0.0f};
    SPECTRUM fGreenSpectrum{};
    XYZCol fBlueXYZ{0.0f, 0.0f, 0.0f};
    SPECTRUM fBlueSpectrum{};
    XYZCol fLastXYZ{0.0f, 0.0f, 0.0f};
    float fCurRGB[3] = {0.0f, 0.0f, 0.0f}; // 0-255, written by the owner before each measurement
    FLOAT_LUT fGrayLUT{};
    LABCol fGrayLab[kMonMaxGrayLevels] = {};
    xyColor fPrimariesxy[3] = {{0.625f, 0.34f}, {0.28f, 0.595f}, {0.155f, 0.07f}};
    // The primaries as read (black included), red, green, blue; Y 0 until read.
    XYZCol fPrimaryReadings[3] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    LABCol fBlackLab{0.0f, 0.0f, 0.0f};
    float fBrightnessScale = 3.5f;
    float fContrastScale = 20.0f;
    float fSpectralScale = 1.0f;
    bool fProfileReady = false;

    MonWhiteValuesProc fWhiteValuesProc = nullptr;
    MonRGB1Proc fRGB1Proc = nullptr;
    MonValueProc fBrightnessProc = nullptr;
    MonValueProc fContrastProc = nullptr;
    MonWhitePointMeasureProc fWhitePointMeasureProc = nullptr;
    MonSpectralScaleProc fSpectralScaleProc = nullptr;
    MonSpectralProc fSpectralProc = nullptr;
    MonWhiteSpectrumProc fWhitePointSpectralProc = nullptr;
    MonCancelProc fCancelProc = nullptr;
    MonPauseProc fPauseProc = nullptr;
    MonToleranceProc fToleranceProc = nullptr;
    MonTargetFailedProc fTargetFailedProc = nullptr;
    void* fProcData = nullptr;

    bool fLightnessCalibration = true;
    int64_t fPatchKinds[kMonMaxCalPoints] = {};
    bool fNoVideoLUTs = false;
    char fCalPointsPath[256] = {};
    char fDDCPath[256] = {};
    char fAuxPath[256] = {};
    char fProfDetailsPath[256] = {};
    LABCol fLastLab{-1.0f, 0.0f, 0.0f};
    int64_t fNumDisplayControlCIEPoints = 0;
    int32_t fNumSkippedPoints = 0;
    VideoLUT* fVideoLUT = nullptr; // computed by the plug-in, owned (UUPluginMonitor_NewVideoLUT)
    VideoLUT* fMonitorLUT = nullptr;
    UUPluginMonitor* fPlugin = nullptr;
    // The host's hook into each profile this engine writes (a monitor may add its tags).
    bool (*fInjectCallback)(ICC_MntProf_DATA* writer, float* data) = nullptr;

    // Stored for the owner only.
    char fName[256] = {};
    void* fOwnerData = nullptr;

protected:
    // Waits while the pause hook answers non-zero; true when the user cancelled meanwhile.
    bool mWaitWhilePaused();
    bool mCancelled();
    // Where a device message of the white loops leaves the reading: on with the next
    // message, done (state 4), stopped at the device (state 5), or cancelled by the user.
    enum class MessageEnd { next, done, stopped, cancelled };
    MessageEnd mMessageEnd(short state);
    // Polls the measuring object until the measurement completes; 0, an error, or
    // stopped = true for state 5.
    int16_t mWaitForMeasurement(Patch_def* patch, bool* stopped);
    // Hands one reading to the white-values, measured-patch and cancel hooks; true on cancel.
    bool mReportMeasurement(const Patch_def& patch, LABCol* lab, bool whiteValues);
    // Black target and lowest grey of the tone curves.
    void mComputeBlackTarget();
    void mFixLowestGray();
    void mFitCurveEndpoints();
};

// Reads the calibration-points file into the three curves: 13 default points when it
// cannot be read; kinds, point count and grid resolution when asked for.
void DefaultCurves(Curves* curves[3], const char* path, int64_t* kinds, int64_t* pointCount, bool* black,
                   int32_t* gridResolution);
// Inverse look-up in a grey table: the grey level whose luminance is y.
float Find_X(float y, const FLOAT_LUT* table, float offset);
// Spectral scale: 150 / the largest value of a spectrum; unchanged for an empty range.
void NormalizeSpectrum(const Patch_def* patch, float* scale);

// Look-up tables of the display profile.
// blackShare: a relative black (its luminance over the white's) the table adds to every colour.
// curveBlack, toneBlack, firstLevel: the display's black and, below it, the black the grey
// points from firstLevel up were aimed from (all relative to the white); each channel's
// light is then its share above curveBlack of the tone the calibration gave it (see
// lightAboveBlack). Without them, v^gamma.
// tones: each channel's light as the display shows it (see MeasuredChannelTones), which
// then replaces the tone worked out from gamma and the blacks.
struct ChannelTones;
void ComputeA2Bx(CLUT* table, float gamma, const float matrix[9], const XYZCol* white, bool adapt, bool lightness,
                 uint32_t pcs, double blackShare = 0.0, double curveBlack = 0.0, double toneBlack = 0.0,
                 double firstLevel = 0.0, const ChannelTones* tones = nullptr);
// A channel's share (0 to 1) of its light above the display's black curveBlack for device
// value v (0 to 1). The grey points from firstLevel up were aimed at the tone lifted by
// toneBlack; when the black was raised after them (the black point, balanced last, lifts it
// to neutralise its colour), the levels below firstLevel run between the raised black and
// the first point, the video table's drive interpolated between the two, and nothing shows
// less than the black. With both blacks equal (or curveBlack 0) this is v^gamma.
double lightAboveBlack(double v, double gamma, double curveBlack, double toneBlack, double firstLevel);
// Each channel's light above the black (0 at device 0, 1 at device 1) as the calibrated
// display shows it, sampled at evenly spaced device values.
struct ChannelTones {
    static constexpr int kSamples = 1024;
    std::vector<double> light[3];
    // The calibrated black, and each primary's light above it (its reading less that black).
    XYZCol black{0.0f, 0.0f, 0.0f};
    XYZCol primaryLight[3] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    // The light at device value v (0 to 1), interpolated between the samples.
    double at(int channel, double v) const;
};
// A grey of the native grey scale: its level (0 to 100) and its reading.
struct GreyReading {
    float level;
    XYZCol xyz;
};
// The channels' tones of the calibrated display, from what the calibration measured: the
// native grey scale (one reading per level, the level 0 among them), split into the three
// channels' light by the primaries' light, a smooth curve per channel through those shares
// so that the noise of single readings averages out, then each channel's drive through the
// video table the calibration loaded (16-bit entries, channel after channel). Each channel
// keeps its own shadows, as the table leaves them apart to neutralise the black; the
// calibrated black is the native black with the light of the table's lowest entries, and
// the primaries (read through the table) are taken less that black. False when the readings
// cannot carry it (too few greys, a grey darker than the black, primaries that do not span
// the greys, a tone that does not rise).
// calibratedBlack: the black read at the calibration's end, used as it is when given.
bool MeasuredChannelTones(const std::vector<GreyReading>& greys, const XYZCol primaryReadings[3], const VideoLUT& table,
                          ChannelTones* tones, const XYZCol* calibratedBlack = nullptr);
void ComputeB2Ax(CLUT* table, float gamma, const float inverse[9], bool gamutAlarm, const XYZCol* white, bool adapt,
                 bool lightness, uint32_t pcs);
void ComputeGamut(CLUT* table, float gamma, const float matrix[9], const float inverse[9], const XYZCol* white,
                  bool adapt, bool lightness);

// The engine's log channel.
extern logz gMonCalibLogs;

// The path of one of the calibrator's working files ("MonData.CIE", the validation
// files, ...) in the per-user temporary folder, where the profile writer reads
// "MonData.CIE"; the folder is created when missing.
std::string MonCalibWorkingFile(const char* name);
