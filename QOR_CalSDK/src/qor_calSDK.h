// The calibrator: the one implementation of QORCalibrator, its members and defaults, its
// life cycle (construction, initialize, terminate), its numbered error table, and the
// helpers its display, sensor, target and profile-name operations share.
#pragma once

#include "QOR_CalSDK/src/QORCalibrator.h"
#include "QOR_Monitors/UUPluginMonitor.h"
#include "foundation/logz.h"
#include "foundation/qorMutex.h"
#include "foundation/qorPathFormat.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class kxCalibrateThread;
class UUPluginMgr;
class UUPluginInstrument;
class instrument;
class qorDisplay;

// The calibrator's log channel, shared by every source file of the calibrator.
extern logz gCalLogs;

// The process-wide DDC abort flag: cleared when a run is set up and started.
extern bool gDDCAbortNow;
// The set-up's default progress callback (context: the calibrator): the measurement
// window is asked to go away.
void terminateViewerCalibrationThread(void* context, qorSetupMeasurementStatus* status);
// Tells the monitor plug-in of the record which display it should address instead of which.
void initDisplaysSwapMap(const displayPluginInterface& record, const std::string& currentName, int currentIndex,
                         const std::string& otherName, int otherIndex);

// The one calibrator of the process as its own type (null when there is none).
class QORCalibratorPrivate;
extern QORCalibratorPrivate* qorSDKPrivate;

// Settings that belong to the program embedding the calibrator and to the sensor drivers,
// which the calibrator passes on. Their owners install them; empty ones are skipped.
struct qorCalibratorHostHooks {
    // The viewer instance's "update calibration" offer.
    void (*setEnableUpdateCalibration)(qorViewerInstance* instance, bool on) = nullptr;
    // The process-wide profile-load time and simulation factor of the viewer.
    void (*setProfileLoadTiming)(int64_t loadProfileTime, float simulationFactor) = nullptr;
    // The i1Display Pro's RGB-LED measuring mode.
    void (*setI1DisplayProLEDRGB)(bool on) = nullptr;
    // The display types the SpyderX and the Spyder 3/4/5 are set to when they connect.
    void (*setSpyderMonitorTypes)(int32_t spyderXType, int32_t spyder5Type) = nullptr;
    // Bold text fields drawn in the normal face.
    void (*setBoldFontAsNormal)(bool on) = nullptr;
    // The measurement window's "mask over" choice of the user (true until it is made).
    bool (*calibrationMaskOverByUser)() = nullptr;
    // Whether the overlay runs inside the desktop client.
    bool (*isKXClient)() = nullptr;
};
qorCalibratorHostHooks& qorCalibratorHooks();

// What the calibrator's life cycle asks of a per-display object.
// Binds the display's monitor plug-in by its UI name; false when that fails.
bool qorDisplaySwitchMonitorPlugin(qorDisplay* display, const std::string& pluginName);
// The display's settings folder, also the folder path of its display-object base.
void qorDisplaySetSettingsFolder(qorDisplay* display, const qorDir& folder);
// At termination: forgets the plug-in name and writes the display's plug-in and DDC
// choices through the calibrator's preference hooks.
void qorDisplayForgetMonitorPlugin(qorDisplay* display, QORCalibratorPrivate& calibrator);
void qorDisplayDelete(qorDisplay* display);

class QORCalibratorPrivate : public QORCalibrator {
public:
    QORCalibratorPrivate(std::shared_ptr<qorViewerInstance> instance, const std::string& resourcesPath);
    // Virtual so that an embedding may replace the user-interface hooks in a subclass.
    virtual ~QORCalibratorPrivate();
    QORCalibratorPrivate(const QORCalibratorPrivate&) = delete;
    QORCalibratorPrivate& operator=(const QORCalibratorPrivate&) = delete;

    // ---- life cycle ----
    bool initialize();
    bool onChangedParameters(bool monitorPluginsChanged, bool sensorChanged, bool displayFoldersChanged);
    void terminate();
    void destroyMeasurementTask();
    void freeDisplays();
    // Holds (true) or releases (false) the no-display-sleep assertion; the answer says
    // whether it is held afterwards.
    static bool setPreventSleep(bool on);
    static bool isPreventingSleep();
    std::string getDefaultSensorPlugin();
    void setDefaultMonitorPlugin();
    std::string getDefaultMonitorPlugin();

    // ---- error table ----
    void recordError(int16_t code, const std::string& text);
    void uiShowError();
    // The table text of a code ("unknown error: <code>" for codes outside the table).
    static std::string errorTableText(int16_t code);
    int32_t lastErrorCode() const { return mLastErrorCode; }
    const std::string& errorText() const { return mErrorText; }

    // ---- QORCalibrator ----
    std::string getBuild() override;
    std::string getVersion() override;
    void setViewerInstance(std::shared_ptr<qorViewerInstance> instance) override;
    void enableIntegratedUI() override;
    std::vector<std::string> displays(bool useDisplayNames) override;
    std::vector<std::string> BenQDisplays(bool useDisplayNames, std::vector<int>* indexes) override;
    int getRealDisplayIndex(int n) override;
    std::vector<std::string> displayPlugins() override;
    std::vector<std::string> viewBoothPlugins() override;
    std::vector<std::string> viewBoothLamps(std::string model) override;
    std::vector<std::string>& sensorPlugins() override;
    std::vector<std::string> illuminants() override;
    qorDisplayParameters* displayParameters() override;
    qorSensorParameters* sensorParameters() override;
    qorCalibrationParameters* calibrationParameters() override;
    qorProcessParameters* processParameters() override;
    std::string lastErrorOrWarning() override;
    liveMeasurement* measurementStatus() override;
    liveMeasurement* measurementStatusCalibration() override;
    qorSetupMeasurementStatus* measurementSetupStatus() override;
    std::string loadedProfileStatus() override;
    bool setDisplayParameters(std::string monitorPlugin, bool useDDC) override;
    bool setCurrentDisplay(std::string name) override;
    bool setCurrentDisplay(int index, bool force) override;
    std::string currentDisplayName() override;
    int currentDisplayIndex() override;
    std::string customProfileName() override;
    bool setSensorParameters(std::string sensor, bool enableSounds) override;
    bool setCalibrationParameters(qorIlluminantParameter& illuminant, double luminance, double gamma,
                                  bool absoluteBlack, int profileType, bool v4, std::string primaries,
                                  double contrastRatio) override;
    bool setMeasurementProcess(int type, bool validateAfterCalibration, bool validateAfterPrimaries) override;
    void setProcessesSequence(bool on) override;
    bool isDisplayConnectionValid(bool async) override;
    void isSensorConnectionValid() override;
    bool isSensorCalibrationModeSelected() override;
    bool isSensorMeasurementModeSelected() override;
    qorSetupMeasurementStatus setupMeasurementProcess(qorSetupProgressCallback callback, void* context) override;
    bool nextMeasurementStep() override;
    bool previousMeasurementStep() override;
    void setSDKAlertsUIEnabled(bool enabled) override;
    void setSDKColorPatchUIEnabled(bool enabled, bool option2, bool showSensorImage) override;
    bool resetDisplayLUTs() override;
    bool reloadDisplayProfile(bool matching) override;
    bool reloadDisplayProfileThreaded(bool matching) override;
    bool reloadAllDisplayProfiles(bool matching) override;
    bool reloadAllDisplayProfilesThreaded(bool matching) override;
    void resetCalibrationConnections() override;
    bool isMatchingDisplayProfile() override;
    bool enableUIOnPatch() override;
    bool calibrateSensor(bool ambient, bool checkConnectionFirst) override;
    bool connectSensor() override;
    std::string detectDisplay() override;
    bool detectDisplayCountChange() override;
    qorLutsArray* videoLuts() override;
    qorLutsArray* monitorLuts() override;
    qorValidationReport* validationReport(bool refresh) override;
    qorCalibrationReport* calibrationReport() override;
    bool isIdenticalDisplays() override;
    bool hasTwoSimilarBenQDisplayModels() override;
    std::vector<std::string> getDisplaysName() override;
    std::vector<qorRect> getDisplaysRect() override;
    void setDefaultMonitorPluginName(std::string name) override;
    bool enumerateDevices() override;
    bool enumerateDisplays() override;
    bool enumerateMonitorPlugins() override;
    bool enumerateSensorPlugins() override;
    // The names of mListedSensors as things stand now: the instruments whose device is there
    // first, then those that may be there; those that cannot be are left out.
    std::vector<std::string> sensorsThere();
    bool doSingleMeasurement(float* XYZ) override;
    bool doesCalibrateAfterMeasureNative() override;
    bool refreshSensorPlugin() override;
    std::string measureAmbient() override;
    bool calibrateAmbient() override;
    bool onCheckCurrentMonitorConnection(bool disconnectFirst) override;
    bool onCheckSensorConnection() override;
    void setIgnoreSensorMessagesAndStart(bool on) override;
    void setRememberSensorPosition(bool on) override;
    void setQATool(bool on) override;
    bool setCustomProfileName(std::string name, bool systemWide) override;
    bool setCustomValidationProfileName(std::string name, bool systemWide) override;
    bool updateDisplayParams(std::string xml, bool alsoMain) override;
    void reloadDisplayParams() override;
    bool resetDisplayParamsEntry(std::string xml, bool flag) override;
    XYZCol xyzFromVirtualSensor() override;
    int colorPatchSize() override;
    int deltaEAcceptanceTolerance() override;
    int setDeltaEAcceptanceTolerance(int tolerance) override;
    void SetReloadSystemProfileOnError(bool on) override;
    bool isSDKColorPatchUIEnabled() override;
    std::string makeDisplayParametersString(qorDisplayParameters* display) override;
    qorDisplayParameters* getSelected() override;
    bool setSelected(int index) override;
    std::string getDisplaySystemProfileName(int displayIndex) override;
    bool isKXprofile(int displayIndex) override;
    bool isKXprofile(std::string profilePath) override;
    std::string getConnectedSensorName() override;
    bool runSetupMeasurementProcessLoop() override;
    void setInMeasurementProcess(bool on) override;
    // The measurement run ended (completed, failed or cancelled): the set-up steps start
    // over, but a go the caller has not yet taken for that run is still handed out.
    void endSetupWithRun();
    bool onNewCalibration() override;
    bool onValidateCalibration(bool flag) override;
    bool onMeasurePrimaries() override;
    void applyGamma(bool on, float gamma) override;
    int tweakGamma(float gamma) override;
    int runDisplayIdentificationCheck() override;
    void setAlertCallback(void* context, qorAlertCallback callback) override;
    void setAdditionalProgressCallback(void* context, qorAdditionalProgressCallback callback) override;
    void setMeasureNativeCompletedCallback(qorMeasureNativeCompletedCallback callback) override;
    void setMeasurePrimariesCompletedCallback(qorMeasurePrimariesCompletedCallback callback) override;
    void setMeasureGamutCompletedCallback(qorMeasureGamutCompletedCallback callback) override;
    void setDDCMonitorParametersCallback(qorDDCMonitorParametersCallback callback) override;
    void setGetSpecificDefaultMonitorNameCallback(qorSpecificDefaultMonitorNameCallback callback) override;
    void setInitMonitorCallback(qorInitMonitorCallback callback) override;
    void setCalibrationCompletedCallback(qorCalibrationCompletedCallback callback) override;
    void setApplyGammaCallback(qorApplyGammaCallback callback) override;
    void enableSetupMonitorConnectionCheck(bool on) override;
    std::vector<qorVector4> getMeasuredPrimaries() override;
    void setInjectInICCProfileCallback(qorInjectInICCProfileCallback callback) override;
    bool isFullscreenCalibrationWidget() override;
    bool isCalibrationWidget() override;
    void setTranslationSet(std::vector<std::string> entries) override;
    std::string translate(std::string text) override;
    void appendDateToProfileName(bool on) override;
    void setEnableWriteLUTProgressBar(bool on) override;
    bool enableWriteLUTProgressBar() override;
    void setEnableI1DisplayProLEDRGB(bool on) override;
    void setEnableSpyderXLEDRGB(bool on) override;
    bool enableI1DisplayProLEDRGB() override;
    bool enableSpyderXLEDRGB() override;
    void dontReloadProfileIfCancel() override;
    void setBoldFontAsNormal(bool on) override;
    void setHardwareCalibration(bool on) override;
    void setEnableUpdateCalibration(bool on) override;
    void setValidationTargets(std::vector<qorVector3> targets) override;
    std::shared_ptr<qorViewerInstance> viewerInstance() override;
    void setupCallbacksFromMonitor(displayPluginInterface& record) override;
    void showColorPatch(bool show, bool flag) override;
    void setEnableShowBlackBackground(bool on) override;
    void setPatchWindowHandle(void* handle) override;
    void updateColorPatch(bool flag) override;
    AppleMainDisplayCheck* mainDisplayCheck() override;
    std::string uitr(const char* text) override;
    void uiPrefWriteStr(const char* key, const char* value) override;
    void uiPrefWriteNum(const char* key, int value) override;
    void uiPrefWriteBool(const char* key, bool value) override;
    std::string uiPrefReadStr(const char* key, const char* defaultValue) override;
    int uiPrefReadNum(const char* key, int defaultValue) override;
    bool uiPrefReadBool(const char* key, bool defaultValue) override;
    void uiQuitting() override;
    int uiMessageBox(void* owner, int kind, const std::string& button1, bool flag, const std::string& message,
                     const std::string& button2, const std::string& button3, bool* check1,
                     const std::string& check1Text, const std::string& extraText, bool* check2,
                     const std::string& check2Text, bool flag2) override;
    std::string uiGetSaveFileName(const std::string& title, const std::string& text, void* owner,
                                  const std::string& folder, const std::string& name,
                                  const std::string& filter) override;
    void clearLastDateProfileString() override;

    // ---- displays (enumeration and selection) ----
    bool initializeCalibrators();
    static std::string displayNameWithoutIndex(const std::string& name);
    std::string onAutoMonitorDetect(bool flag);
    // The selected display's record while no measurement set-up or run holds the displays;
    // null otherwise, and null with error 13 recorded when no display is selected.
    qorDisplayParameters* selectedWhileIdle();

    // ---- sensors ----
    bool switchSensorPlugin(const std::string& sensor);
    bool checkSensorConnection(bool tryConnect);
    bool disconnectSensor(bool forget);
    bool checkSensorRequiresCalibration();
    bool setSensorAperture();
    void mutexMeasurementTaskLock();
    void mutexMeasurementTaskUnlock();

    // ---- calibration targets ----
    bool validateEditRange(std::string& value, float minimum, float maximum, const char* label);
    void getWhitePointTargetValues(int* code, float* x, float* y);
    bool setupCalibration(qorDisplay* display);

    // ---- profile names and paths ----
    std::string makeDefaultProfilePath();
    std::string makeCustomProfilePath(const std::string& name, bool systemWide);

    // ---- measurement window control, patch sequences, sensor helpers, live progress ----
    // updateColorPatch with its answer: false when a synchronous paint never came (after
    // asking once more) or was cancelled; the measuring step turns that into an error.
    bool updateColorPatchAndWait(bool synchronous);
    void readyColorPatch(bool fadeSensorImage);
    void destroyColorPatch();
    void freeColorPatchMemory();
    liveMeasurement::rgbColor getFirstMeasurementColor();
    std::vector<RGBCol> createPrimariesMeasurementColorSequence();
    std::vector<RGBCol> createGamutMeasurementColorSequence();
    std::vector<RGBCol> createNativeMeasurementColorSequence();
    // 0 when the manual reading was accepted, 3 when cancelled.
    int manualPauseMeasurementTask();
    bool getSensorImagePathAndHotSpot(std::string& path, float hotSpot[2]);
    void triggerMeasurementStatusCallback();

    // ---- measuring run: start, step and finish, the calibration thread, the set-up
    // process and the first step ----
    bool initMeasurements(bool continuing);
    bool createColorPatch(bool reuse);
    bool startMeasurements(bool startedBySetup);
    int16_t doMeasurementStep();
    bool finishMeasurements(int16_t status);
    qorDisplay* getCurrentDisplay();
    void createMeasurementTask(qorSetupProgressCallback callback, void* context);
    // Frees the calibration thread a run ended once its run has returned (never from
    // that thread itself).
    void reclaimCalibrationThread();
    int16_t firstStepMeasurementTask();
    int selectAndConnectDisplay();
    // The display the patch is measured on, after the log line that names its index; null
    // (error 13 recorded) when there is none.
    qorDisplay* patchDisplay();
    int selectOtherBenQDisplayInDNA(bool unused);
    // The patch size in points for a display of that many dots per inch: the default size
    // times the scale dpi / 96 raised to the next of 0.5, 0.75 and 1 below 1.
    static double colorPatchScale(double dpi);
    // The patch placement computed by the last createColorPatch.
    double mPatchScaledWidth = 0, mPatchScaledHeight = 0;
    // A run's thread after destroyMeasurementTask: freed once its run has returned.
    kxCalibrateThread* mRetiredCalibrationThread = nullptr;
    // Set while the background display-connection check runs; termination waits for it.
    std::atomic<bool> mConnectionCheckRunning{false};
    void waitForConnectionCheck();

    // ---- profile reloading and look-up table reset ----
    bool onReloadProfile(bool matching);
    bool onReloadProfileThreaded(bool matching);
    bool onResetLUTs();
    void setLoadedProfileStatus(const std::string& status);
    // Waits for the profile loader threads that are still running (termination).
    void joinProfileLoaders();

    // ---- members, in their order ----
    bool mIntegratedUI = true;
    std::shared_ptr<qorViewerInstance> mViewerInstance;
    kxCalibrateThread* mCalibrationThread = nullptr;
    displayPluginInterface mMonitorInterface{};
    std::vector<std::string> mMonitorPluginNames;
    std::vector<std::string> mSensorPluginNames;
    // Every instrument the folders describe, in the catalogues' order (direct drivers, then
    // plug-ins): mSensorPluginNames is made from them each time it is asked for.
    struct listedSensor {
        std::string name;
        instrument* driver = nullptr;
        UUPluginInstrument* plugin = nullptr;
    };
    std::vector<listedSensor> mListedSensors;
    std::vector<std::string> mViewBoothNames;
    std::vector<std::string> mIlluminants;
    std::vector<qorDisplayParameters> mDisplays;
    qorSensorParameters mSensorParameters;
    qorCalibrationParameters mCalibrationParameters;
    qorProcessParameters mProcessParameters;
    std::string mCustomProfilePath;
    std::string mCustomValidationProfilePath;
    bool mSDKColorPatchUIEnabled = true, mPatchOption2 = true, mShowSensorImage = false;
    // The first patch colour of the last colour sequence created, 0-255 per channel.
    float mFirstColor[3] = {0.0f, 0.0f, 0.0f};
    void* mPatchWindowHandle = nullptr;
    bool mReloadSystemProfileOnError = false;
    liveMeasurement mCalibrationMeasurement;
    qorSetupMeasurementStatus mSetupStatus;
    bool mCalibrationPending = false, mDontReloadProfileIfCancel = false;
    int32_t mLastErrorCode = 0;
    std::string mErrorText;
    bool mSDKAlertsUIEnabled = false;
    int32_t mPatchHeight = 400, mPatchWidth = 600;
    qorDir mSensorPluginFolder;
    qorDir mMonitorPluginFolder;
    qorDir mDisplayManagerFolder;
    qorDir mHistoryFolder;
    qorDir mProfilesFolder;
    qorDir mResourcesFolder;
    std::unique_ptr<UUPluginMgr> mSensorPluginManager;
    std::unique_ptr<UUPluginMgr> mMonitorPluginManager;
    UUPluginInstrument* mSensorRef = nullptr;
    instrument* mCurrentSensor = nullptr;
    int32_t mDeltaEAcceptanceTolerance = 3;
    void* mAdditionalProgressContext = nullptr;
    qorAdditionalProgressCallback mAdditionalProgressCallback = nullptr;
    qorMeasureNativeCompletedCallback mMeasureNativeCompletedCallback = nullptr;
    qorMeasurePrimariesCompletedCallback mMeasurePrimariesCompletedCallback = nullptr;
    qorMeasureGamutCompletedCallback mMeasureGamutCompletedCallback = nullptr;
    qorDDCMonitorParametersCallback mDDCMonitorParametersCallback = nullptr;
    qorSpecificDefaultMonitorNameCallback mSpecificDefaultMonitorNameCallback = nullptr;
    bool (*mUSBCableCheckCallback)() = nullptr;
    void (*mEndLUTValuesCallback)(float*, float*, float*, bool*) = nullptr;
    qorInitMonitorCallback mInitMonitorCallback = nullptr;
    qorCalibrationCompletedCallback mCalibrationCompletedCallback = nullptr;
    qorApplyGammaCallback mApplyGammaCallback = nullptr;
    qorTweakGammaCallback mTweakGammaCallback = nullptr;
    // A monitor plug-in's gamma tweak answers nothing; it is called through its own type.
    void (*mMonitorGammaTweak)(float) = nullptr;
    qorInjectInICCProfileCallback mInjectInICCProfileCallback = nullptr;
    float (*mContrastRatioCallback)() = nullptr;
    void* mLUTProgressCallback = nullptr;
    void* mLUTProgressContext = nullptr;
    void* mWaitDelayCallback = nullptr;
    void* mWaitDelayContext = nullptr;
    void (*mCancelTaskCallback)() = nullptr;
    std::unique_ptr<std::thread> mLoadProfileThread;
    std::unique_ptr<std::thread> mLoadAllProfilesThread;
    // Profile loaders: whether one of each kind runs, tested and set under one lock.
    qorMutex mProfileLoaderMutex{""};
    bool mLoadProfileRunning = false, mLoadAllProfilesRunning = false;
    void* mAlertContext = nullptr;
    qorAlertCallback mAlertCallback = nullptr;
    qorMutex mMeasurementTaskMutex{""};
    qorMutex mTaskDestroyMutex{""};
    bool mInMeasurement = false;
    // Written by the user interface while the calibration thread waits on them.
    std::atomic<bool> mManualPause{false}, mCancelRequested{false}, mAbortRequested{false};
    int32_t mAutoDetectAttempt = 0, mAutoDetectDisplay = 0;
    int64_t mSensorAperture = 0;
    int32_t mSetupStep = 0;
    // The set-up made its measurement task and the caller has not yet been told to go.
    std::atomic<bool> mSetupGoPending{false};
    qorLutsArray mLuts;
    qorValidationReport mValidationReport;
    qorCalibrationReport mCalibrationReport;
    bool mDetectingDisplays = false;
    bool mConnectionCheckAsync = false;
    std::string mLoadedProfileStatus;
    qorMutex mLoadedProfileStatusMutex{""};
    bool mSetupConnecting = false;
    bool mAutomaticSensor = false;
    std::string mSpecificDefaultMonitorName;
    bool mCustomProfileNameSet = false;
    std::string mCustomProfileName;
    std::map<std::string, std::string> mTranslations;
    bool mAppendDateToProfileName = false;
    std::string mLastDateProfileString;
    double mLastDateProfileTime = 0;
    bool mWriteLUTProgressBar = false, mI1DisplayProLEDRGB = true, mSpyderXLEDRGB = false;
    bool mIdenticalDisplays = false, mTwoSimilarBenQ = false;
    bool mSetupMonitorConnectionCheck = true, mHardwareCalibration = false, mEnableUpdateCalibration = true;
    std::vector<qorVector3> mValidationTargets;
    bool mIgnoreSensorMessagesAndStart = false, mRememberSensorPosition = false;
    qorRect mRememberedPatchClip, mRememberedPatchPos;
    bool mQATool = false;
    std::string mDefaultMonitorPluginName;
    bool mShowBlackBackground = true;
    bool mNewerOS = false;
    bool mNoBackgroundMarker = false;
    std::string mCurrentDisplayName;
    logz mLogs{"qorSDKCal"};
    AppleMainDisplayCheck mMainDisplayCheck;
};
