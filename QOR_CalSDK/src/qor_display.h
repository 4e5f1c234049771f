// The calibrator's object for one online display: its monitor plug-in and the connection
// to it, its device-layer calibrator, its current profile and the assignment of new
// ones, its names and sensor positions from the display database, its result records
// and files.
#pragma once

#include "Profiling/monCal.h"
#include "Profiling/xyz.h"
#include "QOR_CalSDK/src/calibrationResults.h"
#include "foundation/UniversalUtilities/color/UUDisplay.h"
#include "foundation/logz.h"
#include "foundation/qorGeometry.h"
#include "foundation/qorPathFormat.h"

#include <cstdint>
#include <string>
#include <vector>

class Display_Calibrator;
struct QOR_ValidationResults;
class UUPluginMonitor;

// The display channel: lines of the per-display object that name no other channel.
extern logz gDisplayLogs;

// The profiles folder of the user (true) or of the whole machine (false), ending in "/";
// "/" when it cannot be found or made.
qorDir getSystemProfilePath(bool user);

class qorDisplay : public UUDisplay {
public:
    explicit qorDisplay(uint64_t index);
    ~qorDisplay() override;

    // ---- profiles
    // Assigns the profile to the display; with checkPlugin, first binds the monitor
    // plug-in the profile's private tag names.
    bool setSystemProfile(const std::string& path, bool checkPlugin);
    // Reads the display's current system profile into the device layer.
    bool loadCurrentSystemProfile();
    // mProfileFile becomes the profile the system assigns to the display.
    void locateCurrentProfile();
    // The file name in the machine's profiles folder (systemWide) or the user's.
    std::string makeCustomProfilePath(const std::string& name, bool systemWide);
    // Assigns the display's new profile at the end of the named process when the
    // colour-management settings ask for it.
    bool checkSetSystemProfile(const std::string& processName);

    // ---- monitor plug-in
    bool switchMonitorPlugin(const std::string& uiName);
    bool connectMonitor(bool checkOnly, bool force);
    void disconnectMonitor();
    bool isMonitorPluginConnected(const std::string& uiName);
    bool factoryReset(long kind);
    void setMonitorCallbacks();

    // ---- display database and sensor position
    void readDisplayParams();
    // Rectangles are top, left, bottom, right in top-down desktop coordinates.
    void determineSensorPatchPosition(qorRect& clip, qorRect& patch, double width, double height, bool& flipped);

    // ---- viewing booth
    static int16_t setViewboothToUncalibrated();
    void setProfileLuminanceToViewbooth(bool turnOn);

    // ---- results
    virtual long mSetHistoryPath(const char* path);
    virtual long mInitEvaluation(long argument);
    virtual long mDoEvaluation() { return 0; }
    virtual long mListCalibrationResults() { return 0; }
    virtual long mSaveCalibrationResultsHistory() { return 0; }
    virtual long mListValidationResults() { return 0; }
    virtual long mSaveValidationResultsHistory() { return 0; }
    // Writes the calibration results file: the given name (else the monitor's name and
    // ".txt") in the given folder (else the results folder). 0, or the writer's error.
    virtual long mSaveCalibrationResults(qorCalibrationResults* results, const char* fileName, const char* folder);
    virtual long mReadCalibrationResults(const char* text, qorCalibrationResults* results);
    virtual bool saveValidationResults(qorValidationResults* results);
    virtual bool readValidationResults(qorValidationResults* results);

    // ---- calibration, validation and characterisation steps of a measuring run
    // Step results: 0 measured and the sequence goes on, 1 sequence finished, 2 error.
    // Finish outcomes: 0 or 1 the run ended normally, 2 or 3 error or cancel.
    enum : int16_t { kStepMeasured = 0, kStepFinished = 1, kStepError = 2 };
    bool startCalibration(const std::string& profilePath, bool continueFromProfile);
    // False without the device layer's engine.
    bool startValidation(const std::string& profilePath);
    // The profile a validation checks: the file at profilePath when there is one, else the
    // display's current profile; empty when that is only the default profile standing in for
    // a display without one of its own, which nothing calibrated and nothing may rewrite.
    std::string profileToValidate(const std::string& profilePath);
    bool startMeasureNative();
    bool startMeasurePrimaries();
    bool startMeasureGamut();
    int16_t doCalibrationStep();
    int16_t doValidationStep() { return doCalibrationStep(); }
    int16_t doMeasureNativeStep();
    int16_t doMeasurePrimariesStep();
    int16_t doMeasureGamutStep();
    int16_t finishCalibration(int16_t outcome);
    int16_t finishCalibrationExtended();
    int16_t finishValidation(int16_t outcome);
    int16_t finishMeasureNative(int16_t outcome);
    // 1 after an error or a cancel, else 0.
    int16_t finishMeasurePrimaries(int16_t outcome);
    int16_t finishMeasureGamut(int16_t outcome);
    // The display's own validation statistics (for calibrations towards other primaries
    // than the panel's): fills results, gives the largest grey delta E in maximum.
    int16_t doCollectProofStats(QOR_ValidationResults* results, float* maximum);

    // The profile text of a monitor name and the calibrator's current targets (empty
    // without calibrator), and the validation results file it names.
    std::string validationProfileText(const std::string& monitor);
    std::string validationResultsPath(const std::string& profileText);
    const char* resultsFolderPath() const { return mResultsFolderPath; }
    const char* displayName() const { return mDisplayName; }
    uint32_t displayID() { return mGet_DisplayID(); }
    const std::string& serialText() const { return mSerialText; }
    void setSerialText(const std::string& serial) { mSerialText = serial; }
    void setDisplayName(const std::string& name) { mSetName(mDisplayName, name.c_str()); }
    // The display's settings folder, also the folder path of the display-object base.
    void setSettingsFolder(const qorDir& folder);

    std::string mUIName;
    std::string mBrand;
    Display_Calibrator* mCalibrator = nullptr; // owned by the device layer's table
    MonCal mMonitorValues{};
    UUPluginMonitor* mMonitorPlugin = nullptr; // owned by the plug-in manager
    bool mIsDDCPlugin = false;
    bool mHasSpecialFeatures = false;
    bool mUseDDC = true;
    qorFileInfo mProfileFile;
    std::string mSystemProfilePath;
    std::string mMonitorPluginName;
    std::string mMonitorPluginImage;
    qorDir mSettingsFolder;
    qorValidationResults mValidationResults;
    qorCalibrationResults mCalibrationResults;
    std::string mLandscapeSensorPosition, mPortraitSensorPosition;
    bool mConnected = false;
    bool mEvaluating = false;
    int16_t mEvaluationCount = 0;
    int64_t mEvaluationValue = 0;
    char mResultsFolderPath[512] = {};
    UUTextParser_Callback mCautionCallback = nullptr;
    uint32_t mDDCBlockDelay = 150;
    bool mUseLocalProofStats = false;
    std::vector<qorVector3> mValidationTargets;
    bool mGreysClosed = false;
    std::vector<RGBCol> mBackupPatches;
    // Set from the calibration targets when a process is set up.
    std::string mCalibrationResultsPath;
    int16_t mIlluminantType = 0;
    bool mNativeLuminance = false;
    double mLuminance = 0;

private:
    // Error 16, 17 or 18 recorded: printed on the display channel (unless quiet) and cleared.
    void reportPluginError(int16_t code, bool quiet = false);
};
