// The calibration and validation reports: the key:value item lists of the last
// calibration and validation of the selected display, their log texts, the HTML
// validation report with its quick report, and their export to the report folder.
#pragma once

#include <string>
#include <vector>

struct calibrationReportValues;

// ---- item lists ----
// The 8 calibration items ("key:value"); empty without calibrator or calibration report.
// Appends the calibration text to "Tintmere.log", "BenQ.log" and "QA.log".
std::vector<std::string> getCalibrationReport();
// 14 items per validated patch, floats with `precision` significant digits; empty
// without calibrator or validation report. Appends the validation text to "Tintmere.log".
std::vector<std::string> getValidationReport(int precision);
// The report's labels as shown: unchanged.
std::string translate(const char* text);

// ---- HTML report ----
// The HTML builders count into and read from `values`: the calibrator's own record
// (`QORCalibrator::reportValues()`) for the reports of its runs.
// A number with 2, 4 or 6 decimals, cut to the report's column width; "" for other counts.
std::string n2s(double value, int decimals);
// Correlated colour temperature text of a chromaticity ("6505K").
std::string xy2CCT2(double x, double y);
// Sets the target, target luminance and sensor name of `values`.
std::string makeKXValidationResultsHeader(calibrationReportValues& values);
std::string makeValidationTest(const calibrationReportValues& values);
// The patch table; sets the deltas, the counted patches and the achieved values.
std::string makeResultsTable(calibrationReportValues& values, bool unused, bool skipPrimaries,
                             bool primariesOutsideStatistics);
std::string makeKXValidationReport(calibrationReportValues& values);
// Average dE, maximum dE and achieved luminance, one a line.
std::string makeQuickKXValidationReport(const calibrationReportValues& values);
// Writes the HTML report and the quick report into the "KX Report" folder and returns
// the HTML file's path; "" when it could not be written (the error is recorded). Sets
// the profile name and whether the RGB rows are shown in `values`.
std::string exportReport(calibrationReportValues& values, bool unused, bool validation, const std::string& profileName);
