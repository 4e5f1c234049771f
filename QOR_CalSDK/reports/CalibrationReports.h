// The calibration and validation reports: the key:value item lists of the last
// calibration and validation of the selected display, their log texts, the HTML
// validation report with its quick report, and their export to the report folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ---- item lists ----
// The 8 calibration items ("key:value"); empty without calibrator or calibration report.
// Appends the calibration text to "Tintmere.log", "BenQ.log" and "QA.log".
std::vector<std::string> getCalibrationReport();
// 14 items per validated patch, floats with `precision` significant digits; empty
// without calibrator or validation report. Appends the validation text to "Tintmere.log".
std::vector<std::string> getValidationReport(int precision);
// The report's labels as shown: unchanged.
std::string translate(const char* text);

// ---- report values, shared by the export, the report pane and the self-calibration widget ----
extern std::string mCustomProfileName;
extern std::string mTarget;
extern int32_t mTargetLuminance; // -1: the display's maximum
extern float mAchievedLuminance;
extern std::string mAchievedTemperature;
extern float mAverageDelta;
extern float mMaximumDelta;
extern float mAverageDeltaTolerance;
extern float mMaximumDeltaTolerance;
extern bool makeKXValidationReport_includeRGB;
extern std::string mSensorStr;
// Patches the last results table counted in its statistics: without any, nothing passed.
extern int32_t mCountedPatches;

// ---- HTML report ----
// A number with 2, 4 or 6 decimals, cut to the report's column width; "" for other counts.
std::string n2s(double value, int decimals);
// Correlated colour temperature text of a chromaticity ("6505K").
std::string xy2CCT2(double x, double y);
std::string makeKXValidationResultsHeader();
std::string makeValidationTest();
// The patch table; sets the deltas, the counted patches and the achieved values.
std::string makeResultsTable(bool unused, bool skipPrimaries, bool primariesOutsideStatistics);
std::string makeKXValidationReport();
// Average dE, maximum dE and achieved luminance, one a line.
std::string makeQuickKXValidationReport();
// Writes the HTML report and the quick report into the "KX Report" folder and returns
// the HTML file's path; "" when it could not be written (the error is recorded).
std::string exportReport(bool unused, bool validation, const std::string& profileName);
