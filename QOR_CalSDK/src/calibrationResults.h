// The outcome of a display's last calibration and last validation, and the text files
// they are kept in: writers, readers and the conversion from the device layer's result.
#pragma once

#include "Profiling/xyz.h"
#include "QOR_Display/CalibTargetData.h"
#include "foundation/UniversalUtilities/UUTextParser.h"
#include "foundation/qorPathFormat.h"

#include <cstdint>
#include <string>
#include <vector>

struct QOR_ValidationResults;

// Patches and control entries one validation keeps; rows and counts beyond are dropped.
constexpr int64_t kQorValidationMaxPatches = 200;
constexpr int64_t kQorValidationMaxTargets = 200;
// 'RGB ', the colour space of every validation.
constexpr int64_t kQorValidationColorSpaceRGB = 0x52474220;

// One measured validation patch.
struct qorValidationPatch {
    uint16_t mColor[3];   // R, G, B of the patch, 65535 = full
    float mDeviceData[4]; // device values, filled by the device layer's target-set statistics only
    double mDeltaE;       // dE2000 between measured and target Lab
    float mRGB[3];        // device RGB, 0-255
    float mXYZ[3];
    float mLab[3];
    float mTargetLab[3];
};

// A control entry of the device layer's validation (32 bytes, copied, never read here).
struct qorValidationTarget {
    uint8_t mBytes[32];
};

struct qorCalibrationResults {
    qorCalibrationResults();

    XYZCol mRedXYZ, mGreenXYZ, mBlueXYZ;
    CalibTargetData mTargetData;
    std::string mDate;
    std::string mProfile;
    std::string mMonitor;
    bool mUCM;
    qorDir mFolder;

    // Back to the constructed, empty state.
    void clear();
    float luminanceBefore() const { return mTargetData.whiteBeforeCalibY; }
    float luminanceAfter() const { return mTargetData.whiteAfterCalibY; }
};

struct qorValidationResults {
    qorValidationResults();

    int64_t mCount;
    qorValidationPatch mPatches[kQorValidationMaxPatches];
    double mAverageDeltaE, mMaximumDeltaE;
    double mRunDate; // local date and time as YYYYMMDDhhmmss
    std::string mProfile;
    std::string mMonitor;
    double mProfileDate; // as YYYYMMDDhhmmss
    uint8_t mTargetFlag;
    int64_t mColorSpace;
    qorValidationTarget mTargets[kQorValidationMaxTargets];
    int64_t mTargetCount;
    float mAverageWhite[3];
    uint8_t mAverageWhiteFlag;
    float mBlackPoint[3];
    float mLuminance;
    qorFileInfo mFile; // the file last written

    // Takes the device layer's validation result; counts beyond the capacity (or below
    // 0) are cut to it so that no record past the arrays is written.
    void makeFromOld(const QOR_ValidationResults& old);
};

// Every character below 32 or above 126 becomes "?"; returns the length.
size_t makeString7F(char* text);
size_t makeString7F(std::string& text);

// A display name as one file-name component: no "/", never "." or "..", no control
// characters. Names that are already safe come back unchanged.
std::string qorSafeDisplayFileName(const std::string& name);

// ---- calibration results file
// The six header lines (CR LF) followed by the tag text of target (its date cleared, so
// the text is stamped now); without target or when its text cannot be made, the six
// lines alone.
std::string qorCalibrationResultsText(const qorCalibrationResults& results, CalibTargetData* target);
// Writes the text to path, replacing the file. 0, or the file system's error (never 0
// when the file was not written).
long qorWriteCalibrationResults(const std::string& path, const std::string& text, UUTextParser_Callback callback);
// Reads the six keys of a results text into results, which is cleared first. 0, or -1
// for no text.
long qorReadCalibrationResults(const char* text, qorCalibrationResults& results);

// ---- validation results file
// "validation", "_" and the profile text when there is one, ".txt".
std::string qorValidationResultsFileName(const std::string& profileText);
std::string qorValidationResultsText(const qorValidationResults& results, const std::string& profileText);
// Reads the lines of a validation file into results (not cleared first). Rows go to
// consecutive patches, never past the capacity nor past the count read from "NUM: ".
void qorReadValidationResults(const std::vector<std::string>& lines, qorValidationResults& results);
