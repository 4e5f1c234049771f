// The display calibrator as the rest of the program sees it: one abstract interface of
// 148 operations and the figures of its last report, reached through the process-wide
// pointer `qorSDK`, with its creation and destruction functions. The one implementation
// is QORCalibratorPrivate.
#pragma once

#include "QOR_CalSDK/src/calibratorLiveState.h"
#include "QOR_CalSDK/src/calibratorRecords.h"
#include "Profiling/xyz.h"
#include "foundation/qorGeometry.h"

#include <memory>
#include <string>
#include <vector>

// Puts the calibrator behind a table of pure virtual functions, so that callers need neither the
// implementing class nor the full types of the viewer, profile and plug-in records. A caller
// creates the object with QORCreateCalibrator and then works through qorSDK, which has to be
// tested for null. Settings go in through the setters, and progress and results come back as
// return values, as pointers to records and through installed callbacks. The figures of the last
// report are the one piece of data the interface itself holds. Deleting through a QORCalibrator
// pointer does not compile outside the class family, because the destructor is protected.
class qorViewerInstance;
// A forward declaration is enough because this header uses the type only as a pointer, in
// qorInjectInICCProfileCallback. Code that installs such a callback and touches the profile's
// fields has to include the full definition.
class ICC_MntProf_DATA;
// Used here only by reference, in setupCallbacksFromMonitor. Keep the keyword the same as in the
// definition: Microsoft's compiler encodes struct and class differently in function names, so a
// mismatch can end in a link error.
struct displayPluginInterface;

// Callbacks the embedding user interface and the monitor plug-ins install.
using qorSetupProgressCallback = void (*)(void* context, qorSetupMeasurementStatus* status);
using qorAlertCallback = void (*)(void* context, const std::string& text);
using qorAdditionalProgressCallback = void (*)(void* context, const std::string& info, const std::string& details,
                                               const std::string& error, int index, int count);
using qorMeasureNativeCompletedCallback = void (*)(std::vector<qorVector4*>& greys, float factor);
using qorMeasurePrimariesCompletedCallback = void (*)(qorVector4* red, qorVector4* green, qorVector4* blue,
                                                      qorVector4* white, bool flag);
using qorMeasureGamutCompletedCallback = void (*)(qorVector4* red, qorVector4* green, qorVector4* blue,
                                                  qorVector4* white, const char* text);
using qorDDCMonitorParametersCallback = void (*)(int blockDelay);
using qorSpecificDefaultMonitorNameCallback = std::string (*)();
using qorInitMonitorCallback = void (*)(long displayID, long index, long luminance, float contrast);
using qorCalibrationCompletedCallback = void (*)(void* videoLuts, void* monitorLuts);
using qorApplyGammaCallback = void (*)(bool on, float gamma);
using qorTweakGammaCallback = int (*)(float gamma);
using qorInjectInICCProfileCallback = bool (*)(ICC_MntProf_DATA* profile, float* values);

// The numbers at the line ends count the virtual functions in declaration order, from 0 to 147. A
// call is bound to a place in the table, so a function added, removed or moved in the middle
// shifts the ones after it: every module that uses this header must then be rebuilt together, and
// the numbers renewed. Each function is pure, so a class that leaves one out stays abstract and
// cannot be created.
class QORCalibrator {
public:
    // ---- identity, instance, lists and records ----
    virtual std::string getBuild() = 0;                                                                 // 0
    virtual std::string getVersion() = 0;                                                               // 1
    // The shared pointer is passed by value, so the caller keeps its own share whatever becomes of
    // the argument. The forward-declared type is enough to pass such a pointer along; the full
    // type is needed where the first shared pointer is made from a raw one.
    virtual void setViewerInstance(std::shared_ptr<qorViewerInstance> instance) = 0;                    // 2
    virtual void enableIntegratedUI() = 0;                                                              // 3
    // The names come back by value: the vector is the caller's own snapshot and does not follow a
    // later enumerateDisplays. Fetch the list again after displays have been enumerated anew.
    virtual std::vector<std::string> displays(bool useDisplayNames) = 0;                                // 4
    // Has two results: the names as the return value and a list of numbers through indexes, which
    // must be a vector the caller owns.
    virtual std::vector<std::string> BenQDisplays(bool useDisplayNames, std::vector<int>* indexes) = 0; // 5
    virtual int getRealDisplayIndex(int n) = 0;                                                         // 6
    virtual std::vector<std::string> displayPlugins() = 0;                                              // 7
    virtual std::vector<std::string> viewBoothPlugins() = 0;                                            // 8
    virtual std::vector<std::string> viewBoothLamps(std::string model) = 0;                             // 9
    // Returns a reference, where displayPlugins and viewBoothPlugins return copies. Writing "auto
    // list = sensorPlugins()" still copies, but with "auto&" the caller's changes reach the
    // referenced vector itself, and iterators into it become invalid once it grows or is refilled.
    virtual std::vector<std::string>& sensorPlugins() = 0;                                              // 10
    virtual std::vector<std::string> illuminants() = 0;                                                 // 11
    // This accessor and the three after it give writable records instead of copies. A field
    // changed through the pointer takes effect without passing through setDisplayParameters,
    // setSensorParameters, setCalibrationParameters or setMeasurementProcess, so the bool by which
    // those setters report refusal is never seen.
    virtual qorDisplayParameters* displayParameters() = 0;                                              // 12
    virtual qorSensorParameters* sensorParameters() = 0;                                                // 13
    virtual qorCalibrationParameters* calibrationParameters() = 0;                                      // 14
    virtual qorProcessParameters* processParameters() = 0;                                              // 15
    virtual std::string lastErrorOrWarning() = 0;                                                       // 16
    virtual liveMeasurement* measurementStatus() = 0;                                                   // 17
    virtual liveMeasurement* measurementStatusCalibration() = 0;                                        // 18
    // Hands out a pointer to the setup status, while setupMeasurementProcess returns the same type
    // by value. Copy the record if the figures must stay fixed while a measurement goes on.
    virtual qorSetupMeasurementStatus* measurementSetupStatus() = 0;                                    // 19
    virtual std::string loadedProfileStatus() = 0;                                                      // 20
    virtual bool setDisplayParameters(std::string monitorPlugin, bool useDDC) = 0;                      // 21
    virtual bool setCurrentDisplay(std::string name) = 0;                                               // 22
    // The index form has no default for force, so both arguments must be written. With one
    // argument the compiler considers the name form alone, and a lone literal 0 would be taken as
    // a null character pointer instead of display 0.
    virtual bool setCurrentDisplay(int index, bool force) = 0;                                          // 23
    virtual std::string currentDisplayName() = 0;                                                       // 24
    virtual int currentDisplayIndex() = 0;                                                              // 25
    virtual std::string customProfileName() = 0;                                                        // 26
    virtual bool setSensorParameters(std::string sensor, bool enableSounds) = 0;                        // 27
    // The illuminant is a non-const reference, so it must be a named variable; a temporary does
    // not bind. The numbers and flags convert to one another silently: luminance 120 and gamma 2.2
    // passed in the wrong order still compile, and so does a flag given in place of profileType. A
    // false result means the targets were not taken, so test it before starting a calibration.
    virtual bool setCalibrationParameters(qorIlluminantParameter& illuminant, double luminance, double gamma,
                                          bool absoluteBlack, int profileType, bool v4, std::string primaries,
                                          double contrastRatio) = 0;                                              // 28
    // The two flags are adjacent and of the same type, so the compiler cannot notice when they are
    // exchanged: the first concerns validation after calibration, the second validation after
    // primaries.
    virtual bool setMeasurementProcess(int type, bool validateAfterCalibration, bool validateAfterPrimaries) = 0; // 29
    virtual void setProcessesSequence(bool on) = 0;                                                               // 30
    virtual bool isDisplayConnectionValid(bool async) = 0;                                                        // 31
    // Returns nothing in spite of the question in its name, unlike isDisplayConnectionValid just
    // above, so it cannot stand in a condition. Callers that need a yes or no have
    // onCheckSensorConnection, which returns a bool.
    virtual void isSensorConnectionValid() = 0;                                                                   // 32
    virtual bool isSensorCalibrationModeSelected() = 0;                                                           // 33
    virtual bool isSensorMeasurementModeSelected() = 0;                                                           // 34
    // The callback is a plain function pointer and cannot capture anything, so context is the way
    // to hand it an object; that object must live as long as the callback can still be called. The
    // returned status is a copy that belongs to the caller, whereas the callback is given a
    // pointer.
    virtual qorSetupMeasurementStatus setupMeasurementProcess(qorSetupProgressCallback callback,
                                                              void* context) = 0;                 // 35
    virtual bool nextMeasurementStep() = 0;                                                       // 36
    virtual bool previousMeasurementStep() = 0;                                                   // 37
    virtual void setSDKAlertsUIEnabled(bool enabled) = 0;                                         // 38
    // Three flags of one type in a row: enabled, option2, showSensorImage. Name them at the call
    // or in variables, for an exchange of two compiles without a word.
    virtual void setSDKColorPatchUIEnabled(bool enabled, bool option2, bool showSensorImage) = 0; // 39

    // ---- profiles and look-up tables ----
    virtual bool resetDisplayLUTs() = 0;                                                // 40
    virtual bool reloadDisplayProfile(bool matching) = 0;                               // 41
    virtual bool reloadDisplayProfileThreaded(bool matching) = 0;                       // 42
    virtual bool reloadAllDisplayProfiles(bool matching) = 0;                           // 43
    virtual bool reloadAllDisplayProfilesThreaded(bool matching) = 0;                   // 44
    virtual void resetCalibrationConnections() = 0;                                     // 45
    virtual bool isMatchingDisplayProfile() = 0;                                        // 46
    virtual bool enableUIOnPatch() = 0;                                                 // 47
    // The first flag selects the ambient case and the second asks for a connection check
    // beforehand. A call with a single argument does not compile, so old habits from
    // calibrateAmbient, which takes none, do not carry over.
    virtual bool calibrateSensor(bool ambient, bool checkConnectionFirst) = 0;          // 48
    virtual bool connectSensor() = 0;                                                   // 49
    virtual std::string detectDisplay() = 0;                                            // 50
    virtual bool detectDisplayCountChange() = 0;                                        // 51
    virtual qorLutsArray* videoLuts() = 0;                                              // 52
    virtual qorLutsArray* monitorLuts() = 0;                                            // 53
    virtual qorValidationReport* validationReport(bool refresh) = 0;                    // 54
    virtual qorCalibrationReport* calibrationReport() = 0;                              // 55
    virtual bool isIdenticalDisplays() = 0;                                             // 56
    virtual bool hasTwoSimilarBenQDisplayModels() = 0;                                  // 57
    virtual std::vector<std::string> getDisplaysName() = 0;                             // 58
    virtual std::vector<qorRect> getDisplaysRect() = 0;                                 // 59
    virtual void setDefaultMonitorPluginName(std::string name) = 0;                     // 60
    virtual bool enumerateDevices() = 0;                                                // 61
    virtual bool enumerateDisplays() = 0;                                               // 62
    virtual bool enumerateMonitorPlugins() = 0;                                         // 63
    virtual bool enumerateSensorPlugins() = 0;                                          // 64
    // The bool tells whether the measurement succeeded and the values come through XYZ. That is a
    // bare pointer without a length, so the array must have room for all three components, and its
    // content should be used only after true.
    virtual bool doSingleMeasurement(float* XYZ) = 0;                                   // 65
    virtual bool doesCalibrateAfterMeasureNative() = 0;                                 // 66
    virtual bool refreshSensorPlugin() = 0;                                             // 67
    virtual std::string measureAmbient() = 0;                                           // 68
    virtual bool calibrateAmbient() = 0;                                                // 69
    virtual bool onCheckCurrentMonitorConnection(bool disconnectFirst) = 0;             // 70
    virtual bool onCheckSensorConnection() = 0;                                         // 71
    virtual void setIgnoreSensorMessagesAndStart(bool on) = 0;                          // 72
    virtual void setRememberSensorPosition(bool on) = 0;                                // 73
    virtual void setQATool(bool on) = 0;                                                // 74
    virtual bool setCustomProfileName(std::string name, bool systemWide) = 0;           // 75
    virtual bool setCustomValidationProfileName(std::string name, bool systemWide) = 0; // 76
    virtual bool updateDisplayParams(std::string xml, bool alsoMain) = 0;               // 77
    virtual void reloadDisplayParams() = 0;                                             // 78
    virtual bool resetDisplayParamsEntry(std::string xml, bool flag) = 0;               // 79
    virtual XYZCol xyzFromVirtualSensor() = 0;                                          // 80
    virtual int colorPatchSize() = 0;                                                   // 81
    virtual int deltaEAcceptanceTolerance() = 0;                                        // 82
    // The tolerance is a whole number: a limit of 2.5 is cut to 2 on its way in, without an error.
    // This setter returns an int where most of its neighbours return void or bool, so do not read
    // the result as success or failure.
    virtual int setDeltaEAcceptanceTolerance(int tolerance) = 0;                        // 83
    virtual void SetReloadSystemProfileOnError(bool on) = 0;                            // 84
    virtual bool isSDKColorPatchUIEnabled() = 0;                                        // 85
    virtual std::string makeDisplayParametersString(qorDisplayParameters* display) = 0; // 86
    virtual qorDisplayParameters* getSelected() = 0;                                    // 87
    virtual bool setSelected(int index) = 0;                                            // 88
    virtual std::string getDisplaySystemProfileName(int displayIndex) = 0;              // 89
    virtual bool isKXprofile(int displayIndex) = 0;                                     // 90
    // A string literal selects this overload, as a character pointer does not convert to int. A
    // plain number, 0 included, is an exact match for the display index form above.
    virtual bool isKXprofile(std::string profilePath) = 0;                              // 91
    virtual std::string getConnectedSensorName() = 0;                                   // 92
    virtual bool runSetupMeasurementProcessLoop() = 0;                                  // 93
    virtual void setInMeasurementProcess(bool on) = 0;                                  // 94
    virtual bool onNewCalibration() = 0;                                                // 95
    virtual bool onValidateCalibration(bool flag) = 0;                                  // 96
    virtual bool onMeasurePrimaries() = 0;                                              // 97
    virtual void applyGamma(bool on, float gamma) = 0;                                  // 98
    virtual int tweakGamma(float gamma) = 0;                                            // 99
    virtual int runDisplayIdentificationCheck() = 0;                                    // 100

    // ---- callbacks ----
    virtual void setAlertCallback(void* context, qorAlertCallback callback) = 0;                               // 101
    // Together with the alert setter above, this takes a context for its callback. The remaining
    // callback setters below take none, so their functions have to find their state through
    // globals such as qorSDK.
    virtual void setAdditionalProgressCallback(void* context, qorAdditionalProgressCallback callback) = 0;     // 102
    // The callback receives a vector of pointers by reference. Copying the vector copies the
    // pointers and not the grey values behind them, so a receiver that keeps the measurements must
    // copy each qorVector4.
    virtual void setMeasureNativeCompletedCallback(qorMeasureNativeCompletedCallback callback) = 0;            // 103
    // The four colours arrive as separate pointers of one type, in the order red, green, blue,
    // white. A callback that declares them in another order still has the same type and is
    // accepted, with its colours mixed up.
    virtual void setMeasurePrimariesCompletedCallback(qorMeasurePrimariesCompletedCallback callback) = 0;      // 104
    virtual void setMeasureGamutCompletedCallback(qorMeasureGamutCompletedCallback callback) = 0;              // 105
    virtual void setDDCMonitorParametersCallback(qorDDCMonitorParametersCallback callback) = 0;                // 106
    virtual void setGetSpecificDefaultMonitorNameCallback(qorSpecificDefaultMonitorNameCallback callback) = 0; // 107
    virtual void setInitMonitorCallback(qorInitMonitorCallback callback) = 0;                                  // 108
    // The callback gets its two tables as untyped pointers, video first and monitor second. The
    // receiver has to cast them, and the compiler checks neither the cast nor the order.
    virtual void setCalibrationCompletedCallback(qorCalibrationCompletedCallback callback) = 0;                // 109
    virtual void setApplyGammaCallback(qorApplyGammaCallback callback) = 0;                                    // 110
    virtual void enableSetupMonitorConnectionCheck(bool on) = 0;                                               // 111
    virtual std::vector<qorVector4> getMeasuredPrimaries() = 0;                                                // 112
    virtual void setInjectInICCProfileCallback(qorInjectInICCProfileCallback callback) = 0;                    // 113
    virtual bool isFullscreenCalibrationWidget() = 0;                                                          // 114
    virtual bool isCalibrationWidget() = 0;                                                                    // 115
    // Taken by value: a caller that no longer needs its list can move it in and save the copy of
    // every string. The same holds for setValidationTargets.
    virtual void setTranslationSet(std::vector<std::string> entries) = 0;                                      // 116
    virtual std::string translate(std::string text) = 0;                                                       // 117
    virtual void appendDateToProfileName(bool on) = 0;                                                         // 118
    virtual void setEnableWriteLUTProgressBar(bool on) = 0;                                                    // 119
    virtual bool enableWriteLUTProgressBar() = 0;                                                              // 120
    virtual void setEnableI1DisplayProLEDRGB(bool on) = 0;                                                     // 121
    virtual void setEnableSpyderXLEDRGB(bool on) = 0;                                                          // 122
    virtual bool enableI1DisplayProLEDRGB() = 0;                                                               // 123
    virtual bool enableSpyderXLEDRGB() = 0;                                                                    // 124
    virtual void dontReloadProfileIfCancel() = 0;                                                              // 125
    virtual void setBoldFontAsNormal(bool on) = 0;                                                             // 126
    virtual void setHardwareCalibration(bool on) = 0;                                                          // 127
    virtual void setEnableUpdateCalibration(bool on) = 0;                                                      // 128
    virtual void setValidationTargets(std::vector<qorVector3> targets) = 0;                                    // 129
    // Returns a share of the instance. As long as the caller keeps the result, the viewer instance
    // stays alive, even if the calibrator lets go of its own share; hold it briefly where the
    // moment of destruction matters.
    virtual std::shared_ptr<qorViewerInstance> viewerInstance() = 0;                                           // 130
    virtual void setupCallbacksFromMonitor(displayPluginInterface& record) = 0;                                // 131
    virtual void showColorPatch(bool show, bool flag) = 0;                                                     // 132
    virtual void setEnableShowBlackBackground(bool on) = 0;                                                    // 133
    // The handle is untyped, so any pointer is accepted. Pass the window handle itself and not the
    // address of the variable that holds it, a slip the compiler cannot see.
    virtual void setPatchWindowHandle(void* handle) = 0;                                                       // 134
    virtual void updateColorPatch(bool flag) = 0;                                                              // 135
    virtual AppleMainDisplayCheck* mainDisplayCheck() = 0;                                                     // 136

    // ---- user-interface hooks; the built-in answers ask nothing of a user ----
    virtual std::string uitr(const char* text) = 0;                                   // 137
    virtual void uiPrefWriteStr(const char* key, const char* value) = 0;              // 138
    virtual void uiPrefWriteNum(const char* key, int value) = 0;                      // 139
    virtual void uiPrefWriteBool(const char* key, bool value) = 0;                    // 140
    // The read functions are told apart by name and not by the type of the default. The caller
    // passes the default at every call, so two places that read one key should agree on it, or
    // they can differ for a key that was never written.
    virtual std::string uiPrefReadStr(const char* key, const char* defaultValue) = 0; // 141
    virtual int uiPrefReadNum(const char* key, int defaultValue) = 0;                 // 142
    virtual bool uiPrefReadBool(const char* key, bool defaultValue) = 0;              // 143
    virtual void uiQuitting() = 0;                                                    // 144
    // owner, kind, first button text, flag, message, second button text, third text,
    // first check box, its text, another text, second check box, its text, flag.
    virtual int uiMessageBox(void* owner, int kind, const std::string& button1, bool flag, const std::string& message,
                             const std::string& button2, const std::string& button3, bool* check1,
                             const std::string& check1Text, const std::string& extraText, bool* check2,
                             const std::string& check2Text, bool flag2) = 0; // 145
    // Owner separates the two leading strings from the three trailing ones. Within each group an
    // exchange compiles silently, for instance folder and name, so keep to the order title, text,
    // owner, folder, name, filter.
    virtual std::string uiGetSaveFileName(const std::string& title, const std::string& text, void* owner,
                                          const std::string& folder, const std::string& name,
                                          const std::string& filter) = 0; // 146
    virtual void clearLastDateProfileString() = 0;                        // 147

    // ---- the last report's figures, kept with the calibrator whose run they describe ----
    calibrationReportValues& reportValues() { return mReportValues; }

protected:
    // The calibrator is destroyed by QORDestroyCalibrator, never through this interface.
    ~QORCalibrator() = default;

private:
    // Reached through reportValues, which gives out this very object: writers and readers share it
    // without a copy and without a lock. It lives exactly as long as the calibrator, so a
    // reference kept across QORDestroyCalibrator dangles; fetch it again from a qorSDK that is not
    // null.
    calibrationReportValues mReportValues;
};

// The one calibrator of the process, or null.
extern QORCalibrator* qorSDK;

// Creates and initialises the calibrator unless one exists (then true at once).
bool QORCreateCalibrator(std::shared_ptr<qorViewerInstance> instance, const std::string& resourcesPath,
                         const std::string& defaultMonitorPlugin);
// Terminates and deletes the calibrator; nothing without one.
void QORDestroyCalibrator();
