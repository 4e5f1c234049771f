// The calibration device layer: one Display_Calibrator per display carries it through a
// calibration or validation run over the calibration engine, the shared measuring object
// and the display's profile; the process-wide table of calibrators and its C entry points.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Profiling/commonCMS.h"
#include "Profiling/monCal.h"
#include "Profiling/spectral.h"
#include "Profiling/xyz.h"
#include "QOR_CalSDK/Config_Default.h"
#include "QOR_CalSDK/MonitorCalibration.h"
#include "QOR_Display/CalibTargetData.h"

// Error codes shared by the device layer and the engine.
constexpr int16_t kCalErrMissing = -1;            // missing object, tag or wrong state
constexpr int16_t kCalErrMemory = -108;           // out of memory
constexpr int16_t kCalErrCancelled = -32746;      // cancelled by the user
constexpr int16_t kCalErrGainAtLimit = -32747;    // a monitor gain reached its limit first
constexpr int16_t kCalErrBadTag = -32750;         // a profile tag shorter or larger than its contents say
constexpr int16_t kCalErrTooManyTargets = -32751; // a target set larger than the validation record

constexpr int kMaxCalPatches = 10000; // patch table, target RGB and validation record entries
constexpr int kMaxProofVals = 32;     // measurements kept by a profile validation

// One measurement of a validation; also the patch entry of QOR_ValidationResults.
struct QOR_ProofValue {
    uint16_t R, G, B; // patch, 16-bit
    float device[4];  // measured device values (target sets only)
    double deltaE;    // ΔE2000
    float rgb[3];     // the engine's device colour, 0-255
    XYZCol xyz;       // measured
    LABCol lab;       // measured
    LABCol targetLab; // what the profile or the target set promises
};

// A white or black control patch of a target set.
struct QOR_ValidationControl {
    uint8_t white;
    uint8_t black;
    uint16_t zero;
    int32_t index;
    XYZCol xyz;
    LABCol lab;
};

// The results of a target-set or profile validation; a plain record zeroed before use
// (about 1.6 MB: keep it off the stack).
struct QOR_ValidationResults {
    int64_t count;
    QOR_ProofValue patches[kMaxCalPatches];
    double averageDeltaE;
    double maximumDeltaE;
    int64_t runDate;
    char profileName[256];
    char profileDate[256];
    int64_t reserved;
    bool reservedFlag;
    int64_t colorSpace; // "RGB ", "CMYK" or "Lab " in the low half
    QOR_ValidationControl controls[kMaxCalPatches];
    int64_t controlCount;
    XYZCol averageWhite;
    bool reservedFlag2;
    XYZCol blackXYZ;
    // Patches that entered the average and maximum; 0 means both are 0 and meaningless.
    int64_t countedPatches;
};

// What QOR_OpenWithDisplay takes and gives back.
struct QOR_DisplayParams {
    long displayIndex = 0;
    long reservedA = 0, reservedB = 0;
    std::string copyright;
    std::string displayName;     // in: the display's name; out: the calibrator's profile path
    std::string profileName;     // out: the current profile's internal name
    std::string profDetailsPath; // out: the current profile's date text
    std::string profileLocation; // out: the current profile's path
    std::string calPointsPath;
    std::string ddcControlPath, ddcParamsPath;
    bool reserved1 = false;
    bool isOwnProfile = false;
    bool reserved2 = false;
    long displayID = 0;
    float lastLuminance = 0;
    long whiteGammaCode = 0;
    float whiteGammaValue = 0;
    long whiteColTempCode = 0;
    float whiteBeforex = 0, whiteBeforey = 0;
    bool unusedFlag = false;
    float luminanceHint = 0;
    bool opened = false;
    bool isOwnProfile2 = false;
};

// The places where the device layer reaches the measurement window and the calibration
// thread. The defaults show nothing and block for the given time; tests put their own
// forms here (the patch colour goes to the simulated display, the waits return at once).
struct DeviceLayerHooks {
    // The patch colour about to be measured, 0-255 per channel.
    void (*showPatch)(const float rgb[3]) = nullptr;
    // A blocking wait of the calibration thread.
    void (*wait)(long milliseconds) = nullptr;
};
extern DeviceLayerHooks gDeviceLayerHooks;
// Blocks through the hook (or sleeps) for the given time.
void deviceLayerWait(long milliseconds);

// The request record handed to the host procedure: the call's arguments, and the answers
// the host writes (zero when it writes none).
struct QOR_BridgeRequest {
    long argument = 0;
    const void* data = nullptr;
    long answer = 0;
    float number = 0; // the tolerance asked for
};

// Host procedure of the callback bridge: selector, request record (a QOR_BridgeRequest).
using QOR_CallbackProc = long (*)(long selector, void* request);

class Display_Calibrator {
public:
    Display_Calibrator();
    virtual ~Display_Calibrator();
    Display_Calibrator(const Display_Calibrator&) = delete;
    Display_Calibrator& operator=(const Display_Calibrator&) = delete;

    // Opening and set-up.
    virtual int16_t StartOnOpen(long, long, const std::string& copyright, const std::string& calPointsPath,
                                bool* unused, bool* ok);
    virtual int16_t LoadDisplaySettings(bool* unused);
    virtual int16_t SaveDisplaySettings() { return 0; }
    virtual int16_t GetProfInfo();
    virtual void SetValues() {}
    virtual int16_t DoCalInitialize(const std::string& profileFileName, const std::string& description,
                                    const std::string& serialNumber, double targetx, double targety,
                                    int16_t whitePointCode, int16_t toneResponseCode, float gamma, bool lightness,
                                    double targetLuminance, bool relativeBlack, float blackLuminance, int contrastRatio,
                                    bool option1, bool option2, bool option3, bool option4, bool useDDC,
                                    bool measureOnly, bool keepCurves);
    virtual int16_t DoGetProfileRefWhite(XYZCol* xyz, float xyY[3]);
    virtual int16_t DoGetMeasuredColor(float rgb[3], long* index);
    virtual int16_t DoGetCurColor(float rgb[3], XYZCol* xyz, LABCol* lab, long* index, long* count, bool* special);
    virtual int16_t DoGetMeasuredColorNative(float rgb[3], long* index);
    virtual int16_t DoGetCurColorNative(float rgb[3], XYZCol* xyz, LABCol* lab, long* index, long* count);
    virtual int16_t DoGetMeasuredColorPrimaries(float rgb[3], long* index);
    virtual int16_t DoGetCurColorPrimaries(float rgb[3], XYZCol* xyz, LABCol* lab, long* index, long* count);
    virtual int16_t DoSetWhitePoint(double x, double y, int16_t whitePointCode);

    // White measurement and monitor adjustment.
    virtual int16_t DoMeasureWhite(float* luminance, bool* failed);
    virtual int16_t DoMeasureMaxWhite_BC(XYZCol* xyz);
    virtual int16_t DoLockDDC(bool) { return 0; }
    virtual int16_t DoBrightnessDDC(bool* failed);
    virtual int16_t DoLuminanceDDC(bool* failed);
    virtual int16_t DoContrastDDC(bool* failed);
    virtual int16_t DoRGBDDC(bool* failed);
    virtual int16_t DoMeasureCustomWhite(float* luminance, bool* failed);
    virtual int16_t DoMeasureCurrent(bool* failed);
    virtual int16_t DoMeasureIterateOnWhite(bool* failed);
    virtual int16_t DoMeasureRepeatRGB(float luminance, bool* failed);
    virtual int16_t DoSetTempVideoLuts(bool on);

    // Colour sequences and stepping.
    virtual int16_t DoStartMeasurementNative();
    virtual int16_t DoStartMeasurementPrimaries();
    virtual int16_t DoStartMeasurementGamut();
    virtual int16_t DoStartMeasurement(bool validate);
    virtual int16_t doMeasureValidate();
    virtual int16_t doFirstWhite();
    virtual int16_t doSecondWhite();
    virtual int16_t doGrays();
    virtual int16_t ResetColorSequence();
    virtual int16_t SetNextColor(bool* finished);
    virtual int16_t SetNextColorNative(bool* finished);
    virtual int16_t SetNextColorPrimaries(bool* finished);
    virtual int16_t SetNextColorGamut(bool* finished);
    virtual void BackupCalibrationPatches(std::vector<RGBCol>* list);
    virtual void RestoreCalibrationPatches(const std::vector<RGBCol>& list);
    virtual long InitializeNativePatches(const std::vector<RGBCol>& list);
    virtual long InitializePrimariesPatches(const std::vector<RGBCol>& list);
    virtual long InitializeGamutPatches(const std::vector<RGBCol>& list);
    virtual void SetMeasuringNative(bool on);
    virtual void SetMeasuringPrimaries(bool on);
    virtual void SetMeasuringGamut(bool on);
    virtual int16_t DoCheckMeasurement(SPECTRUM* spectrum, XYZCol* xyz, LABCol* lab, bool* done, bool* finished);
    virtual int16_t DoCheckMeasurementNative(SPECTRUM* spectrum, XYZCol* xyz, LABCol* lab, bool* done, bool* finished);
    virtual int16_t DoCheckMeasurementPrimaries(SPECTRUM* spectrum, XYZCol* xyz, LABCol* lab, bool* done,
                                                bool* finished);
    virtual int16_t DoCheckMeasurementGamut(SPECTRUM* spectrum, XYZCol* xyz, LABCol* lab, bool* done, bool* finished);
    virtual int16_t CancelMeasuring();

    // Profile build, load and private-tag update.
    virtual int16_t DoBuildProfile(bool unused, bool gamutCheck, const std::string& folder, bool assign);
    virtual void BlackPointCheck(const XYZCol&) {}
    virtual int16_t RestoreOriginalProfile() { return 0; }

    // Validations and statistics.
    virtual int16_t DoSetProfile_Evaluate(const std::string& targetFile, const std::string& sourceProfile, double x,
                                          double y);
    virtual int16_t DoSetProof_Validate();
    virtual int16_t DoSetProof_MeasureNative();
    virtual int16_t DoSetProof_MeasurePrimaries();
    virtual int16_t DoSetProof_MeasureGamut();
    virtual int16_t DoGetNumProofVals(long* count);
    virtual int16_t DoCollectTargetStats(QOR_ValidationResults* results);
    virtual int16_t DoUpdateProfileWithValidation();
    virtual int16_t DoCollectProofStats(std::vector<uint8_t>* compact, float* average, float* maximum);
    virtual int16_t DoCollectProofStats(QOR_ValidationResults* results);
    virtual int16_t DoCollectProfStats(XYZCol* white, xyColor* xy, XYZCol* red, XYZCol* green, XYZCol* blue,
                                       float* matrix, CalibTargetData* record, bool* found, bool* hasB2A0);
    virtual int16_t DoRecalcAllCurves();
    virtual int16_t DoGetCurveEndpoints(float* red, float* green, float* blue);
    virtual int16_t DoGetWPAdjustInfo(float* originR, float* originG, float* originB, float* adjustR, float* adjustG,
                                      float* adjustB);
    virtual int16_t DoSetCurveEndpoints(float red, float green, float blue);
    virtual int16_t DoSetCalPointsFile(const char* points, const char* ddc, const char* aux, const char* profDetails);
    virtual int16_t SetSystemProfile(const std::string& path);
    virtual int16_t LoadCurrentProfileSettings();
    virtual int16_t ComputexyCorrection(int16_t whitePointCode);

    // Profile readers, bounded by the tag's length.
    static int16_t LoadVCGT(CMProfileRef profile, bool video, VideoLUT** lut);
    static int16_t LoadCalibData(CMProfileRef profile, CalibTargetData* record);
    static int16_t LoadMonCal(CMProfileRef profile, MonCal* record);
    static int16_t Special_CMGetProfileByAVID(uint32_t displayID, CMProfileRef* profile, const std::string& path);

    // The per-user working folder of the calibrator's files, with name appended.
    static std::string workingPath(const char* name);

    // What the validation statistics share: the first proof patch's white scaled to
    // Y = 100 (D50 without a reading), the black target a relative-black record asks for
    // (none otherwise), a primary's XYZ (0 to 1) as Lab under a white (a* and b* unlimited:
    // a wide green lies beyond -128), and three measured primaries scaled so that they add
    // up to a white.
    static XYZCol proofWhite(const QOR_ProofValue* values, long count);
    static XYZCol relativeBlackTarget(const CalibTargetData& record);
    static LABCol primaryLab(const XYZCol& primary, const XYZCol& white);
    static void scalePrimariesToWhite(XYZCol primaries[3], const XYZCol& white);

    char fDisplayName[256] = {};
    std::string fProfilePath;
    std::string fProfileInternalName;
    std::string fProfileDescription;
    std::string fDisplaySerialNumber;
    std::string fProfileLocation;
    std::string fProfileDate;
    int fDisplayIndex = 0;
    uint32_t fDisplayID = 0;
    MonCalib* fEngine = nullptr;
    MonDevice fDevice;
    MonCal fMonCal{};
    CalibTargetData fTarget{};
    int16_t fMaxLuminance = 0;
    double fTargetLuminance = 0;
    Curves* fLumCurve = nullptr;
    RGB16Col fPatches[kMaxCalPatches] = {};
    long fStartColor = 0;
    long fColorCount = 0;
    int16_t fCurColor = 0;
    int16_t fLastColor = 0;
    int16_t fMeasuring = 0;
    std::string fProfileFileName;
    int16_t fProfileOptions[4] = {};
    CMProfileRef fProfileRef = nullptr;
    uint32_t fProfileCreator = 0;
    std::string fCopyright;
    uint64_t fSpecialFlags = 0;
    float fRepeatLuminance = 0;
    bool fUseDDC = false;
    bool fIsOwnProfile = false;
    float fWhiteTargetxy[2] = {};
    XYZCol fWhiteTargetXYZ{0, 0, 0};
    bool fTempVideoLuts = false;
    CollectData* fTargetSet = nullptr;
    CollectData* fMeasuredSet = nullptr;
    uint16_t fTargetRGB[kMaxCalPatches][3] = {};
    long fProofValCount = 0;
    QOR_ProofValue fProofVals[kMaxProofVals] = {};
    float fProfileDeltaE[2] = {};
    bool fResumeCalibration = false;
    bool fTargetMode = false;
    bool fProofMode = false;
    float fWPAdjust[6] = {};
    bool fCurvesValid = false;
    Curves* fCurves[3] = {};
    std::vector<RGBCol> fNativePatches, fPrimariesPatches, fGamutPatches;
    bool fMeasuringNative = false, fMeasuringPrimaries = false, fMeasuringGamut = false;
    float fLastLuminance = 0;
    bool fNoAdjust = false;
    std::string fCustomProfilePath;
    std::string fErrorText;

    // The engine's colour for the patch at index (or given, 0-255), shown through the hook.
    void setEngineColor(long index);
    void setEngineColor(const float rgb[3]);
    // Starts a measurement; on failure keeps the measuring object's message in fErrorText.
    int16_t startMeasurement();
    // Reads until done, waiting between reads; 0 or the read's error.
    int16_t readUntilDone(XYZCol* xyz, SPECTRUM* spectrum, long waitMilliseconds);

protected:
    void referenceWhiteCheck(const SPECTRUM& spectrum);
    // Writes the file at from to to through a temporary file in to's folder.
    static int16_t replaceFile(const std::string& from, const std::string& to);
};

// Process-wide state.
extern Display_Calibrator* gDisplayCalibrator[8];
extern bool gDontGetInfo;
extern QOR_CallbackProc fCallbackProc;
extern int gWhiteMeasureRepeatEvaluation;
extern bool gUseAverageWhiteEvaluation;
// gLuminanceAlertResponse (the answers of the engine's alerts) lives with the engine.

// C entry points, by display index.
int16_t QOR_OpenWithDisplay(QOR_DisplayParams* params);
void QOR_Cleanup();
int16_t QOR_SetProof_Validate(long index);
int16_t QOR_GetCurveEndpoints(long index, float* red, float* green, float* blue);
int16_t QOR_K2xy(float* x, float* y, float kelvin);
void QOR_SetWhiteMeasureRepeatEvaluation(int count);
void QOR_UseAverageWhiteEvaluation(bool on);

// The callback bridge handed to the engine; without a host procedure each gives its
// neutral answer.
// Selectors of the host procedure.
enum : long {
    kBridgeBrightness = 1,
    kBridgeWhiteValues = 2,
    kBridgeSpectral = 2,
    kBridgeRGB = 3,
    kBridgePatchPrompt = 4,
    kBridgeCancel = 5,
    kBridgePause = 6,
    kBridgeTolerance = 7,
    kBridgeFailedTarget = 8,
    kBridgeCorrectionMap = 9,
};
void QOR_BrightnessCallback(void* data, int16_t level);
int16_t QOR_WhiteValuesCallback(void* data, const XYZCol* xyz, const float xyY[3], const LABCol* lab);
long Callback_updateValues(const XYZCol* xyz, const XYZCol* a, const XYZCol* b, const XYZCol* c);
void QOR_SpectralCallback(MonPatchRecord* patch);
void QOR_RGBCallback(uint16_t r, uint16_t g, uint16_t b, float targetx, float targety, float x, float y, float Y,
                     float deviation);
bool QOR_CancelCallback();
int QOR_PauseCallback();
// The engine's hooks take a number: 0 stands for "no tolerance given" and "no answer".
float QOR_GetTargetToleranceCallback(int16_t kind);
int16_t QOR_FailedToAchieveTargetCallback(int16_t kind, float target, float achieved);
long Callback_enableCorrectionMap(bool on);
// The patch prompt of the monitor steps: 0 lets the step continue.
long QOR_PatchPromptCallback();
