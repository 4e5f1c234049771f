// The calibration and validation reports over the process's calibrator.
#include "QOR_CalSDK/CalibrationReports.h"

// Keeps the report fields as process-wide variables with placeholder texts and zero readings, and
// defines the report functions beside them. The report and table builders return empty results,
// while translate hands its text back unchanged.
std::string mCustomProfileName = "[Profile Name here]";
std::string mTarget = "[Target]";
int32_t mTargetLuminance = 0;
float mAchievedLuminance = 0;
std::string mAchievedTemperature = "[Achieved Temperature]";
float mAverageDelta = 0;
float mMaximumDelta = 0;
// The tolerances start at 1 and 2 while both deltas start at 0, so untouched values lie within
// tolerance.
float mAverageDeltaTolerance = 1.0f;
float mMaximumDeltaTolerance = 2.0f;
bool makeKXValidationReport_includeRGB = true;
std::string mSensorStr;
int32_t mCountedPatches = 0;

std::vector<std::string> getCalibrationReport() { return {}; }
std::vector<std::string> getValidationReport(int) { return {}; }
// Null becomes an empty string, because constructing a std::string from a null pointer is
// undefined.
std::string translate(const char* text) { return text ? text : ""; }
std::string n2s(double, int) { return {}; }
std::string xy2CCT2(double, double) { return {}; }
std::string makeKXValidationResultsHeader() { return {}; }
std::string makeValidationTest() { return {}; }
std::string makeResultsTable(bool, bool, bool) { return {}; }
std::string makeKXValidationReport() { return {}; }
std::string makeQuickKXValidationReport() { return {}; }
std::string exportReport(bool, bool, const std::string&) { return {}; }
