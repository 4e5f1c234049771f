// The calibration and validation reports over the process's calibrator: the item lists
// and their log texts, the HTML validation report, the quick report and their export.
// The HTML is built by plain concatenation; every text that comes from outside the
// report (display, sensor and profile names, targets) is escaped on the way in.
#include "QOR_CalSDK/reports/CalibrationReports.h"

#include "QOR_CalSDK/src/QORCalibrator.h"
#include "QOR_CalSDK/src/qor_calSDK.h"
#include "foundation/ApplicationServices.h"
#include "foundation/HandyServices.h"
#include "foundation/MiscServices.h"
#include "foundation/logz.h"
#include "foundation/myXmlDoc.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

logz gReportLogs("calibrationReports", "", true, "blue", 0);

// The logs the calibration text goes to, in this order.
const char* const kCalibrationLogs[] = {"Tintmere.log", "BenQ.log", "QA.log"};
const char* const kValidationLog = "Tintmere.log";
const char* const kReportFolder = "KX Report";
const char* const kQuickReportName = "KX_Quick_Report.txt";
// exportReport compares the profile name with the translation of this text, and a match leaves the
// pure red, green and blue rows out of the patch table.
const char* const kSelfCalibratedProfile = "Self Calibrated / Internal Profile";
// The calibrator's error for a result file that could not be written.
constexpr int16_t kErrorWritingResultFile = 23;

// The attribute sits on a declaration of its own because GCC does not accept it on a function
// definition. It makes the compiler check the arguments at each call against the format.
std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatted(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // vsnprintf uses up the list it is given, so the second pass needs its own copy, taken before
    // the first pass runs.
    va_list again;
    va_copy(again, args);
    // The first pass writes nothing and only returns the length needed. An encoding error gives a
    // negative length, which like an empty result leaves the text empty.
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (length > 0) {
        // One extra byte makes room for the terminator vsnprintf writes; the resize after the call
        // drops it again, so size() counts the characters alone.
        text.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<size_t>(length));
    }
    va_end(again);
    return text;
}

// A float in printf's general notation with `digits` significant digits.
std::string general(double value, int digits) { return formatted("%.*g", digits, value); }

// The key must hold no colon, since splitItem cuts at the first one; the value may hold any
// number.
std::string item(const char* key, const std::string& value) { return std::string(key) + ":" + value; }

// Key and value of an item, split at its first colon (values may hold colons).
bool splitItem(const std::string& text, std::string& key, std::string& value)
{
    // With "dateTimeUTC:10:20:30" the key is "dateTimeUTC" and the value "10:20:30". Text without
    // a colon returns false and leaves key and value as they were.
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
        return false;
    key = text.substr(0, colon);
    value = text.substr(colon + 1);
    return true;
}

// Reads back what general() wrote, exponent form such as "1.5e+06" included. Text that does not
// start with a number gives 0.
float toFloat(const std::string& text) { return std::strtof(text.c_str(), nullptr); }

int32_t toInt(const std::string& text)
{
    const long value = std::strtol(text.c_str(), nullptr, 10);
    // long is wider than 32 bits on many platforms, so the value is clamped before the cast:
    // "3000000000" becomes 2147483647 instead of wrapping to a negative number.
    return static_cast<int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

// Truncated toward zero; a value no integer can hold reads as 0.
int32_t truncated(float value)
{
    // 2147483648 is the first float above the int32_t range, while -2147483648 is still inside it,
    // hence >= on one side and < on the other. Casting a float outside the range, or a NaN, is
    // undefined behaviour, so these are caught first. 250.7 gives 250, -1 gives -1 and 1e10 gives
    // 0.
    if (!std::isfinite(value) || value >= 2147483648.0f || value < -2147483648.0f)
        return 0;
    return static_cast<int32_t>(value);
}

// The calibration items parsed back by key.
struct qorCalibrationReport2 {
    std::string dateTimeUTC;
    // The zeros are what a reader sees for an item that is missing or when the whole list is
    // empty.
    float targetLuminance = 0, achievedLuminance = 0;
    std::string targetTemperature;
    float targetTemperaturex = 0, targetTemperaturey = 0;
    float achievedTemperaturex = 0, achievedTemperaturey = 0;
};

qorCalibrationReport2 parseCalibrationItems(const std::vector<std::string>& items)
{
    qorCalibrationReport2 report;
    // Pairs each numeric key with the member it fills. The keys must stay spelled as
    // getCalibrationReport writes them, because an unknown key is passed over without a message.
    const struct {
        const char* key;
        float qorCalibrationReport2::*field;
    } floats[] = {
        {"targetLuminance", &qorCalibrationReport2::targetLuminance},
        {"achievedLuminance", &qorCalibrationReport2::achievedLuminance},
        {"targetTemperaturex", &qorCalibrationReport2::targetTemperaturex},
        {"targetTemperaturey", &qorCalibrationReport2::targetTemperaturey},
        {"achievedTemperaturex", &qorCalibrationReport2::achievedTemperaturex},
        {"achievedTemperaturey", &qorCalibrationReport2::achievedTemperaturey},
    };
    for (const std::string& text : items) {
        std::string key, value;
        if (!splitItem(text, key, value))
            continue;
        if (key == "dateTimeUTC")
            report.dateTimeUTC = value;
        else if (key == "targetTemperature")
            report.targetTemperature = value;
        // Whole keys are compared, so "targetTemperature" (text) and "targetTemperaturex" (number)
        // do not get mixed up although one begins with the other.
        for (const auto& f : floats)
            if (key == f.key)
                report.*f.field = toFloat(value);
    }
    return report;
}

// One of the report's style sheets: the test sheet, with the class name of its first
// piece and of the others, and the colours and sizes that differ between the sheets.
std::string styleSheet(const char* firstClass, const char* otherClass, const char* theadBackground, const char* divSize,
                       const char* tbodySize)
{
    // Only the first rule, with the table's width and border, uses firstClass; the rules for
    // cells, head and body use otherClass. The header sheet passes "test" and "rhead", so its
    // table rule applies to tables of class test and the rest to class rhead.
    const std::string first = firstClass, other = otherClass;
    std::string sheet = "<style type='text/css'>table." + first +
                        " { width: 750px; font-family: Arial; font-weight: normal; font-size: 10px; text-align: "
                        "left;\tborder: 1px solid;\tborder-collapse: collapse;\tborder-spacing: 0px; margin-top: 0px;}";
    sheet += " table." + other + " td { table-layout: fixed; border: 1px solid;}";
    sheet += " table." + other + " th { table-layout: fixed; border: 1px solid;}";
    sheet += " table." + other +
             " thead {table-layout: fixed; font-size: 12px; display:table-header-group; color: white; "
             "background-color: " +
             theadBackground + ";}";
    sheet += " table." + other + " div {\tfont-size: " + divSize + ";}";
    sheet += " table." + other + " tbody {font-size: " + tbodySize + "; display:table-row-group;}";
    sheet += " table." + other + " title {font-family: Arial;\tfont-weight: normal;font-size: 10pt; width: 100%}";
    sheet += " table." + other +
             " title th {font-size: 100%} div.pagebreakbefore { } div.pagebreakafter {font-size: 10pt;}</style>";
    return sheet;
}

std::string testStyleSheet() { return styleSheet("test", "test", "black", "12px", "12px"); }
std::string headerStyleSheet() { return styleSheet("test", "rhead", "black", "12px", "12px"); }
std::string reportStyleSheet() { return styleSheet("report", "report", "rgb(90,90,90)", "11px", "10px"); }

bool isPurePrimary(int32_t r, int32_t g, int32_t b)
{
    // Only full-strength single channels count: 255,0,0 does, while 254,0,0 and the mix 255,255,0
    // do not.
    return (r == 255 && g == 0 && b == 0) || (r == 0 && g == 255 && b == 0) || (r == 0 && g == 0 && b == 255);
}

// A test passes only on counted patches: a report without any proves nothing.
bool passes(const calibrationReportValues& values, float value, float tolerance)
{
    // The comparison is strict, so a dE of 2 against a tolerance of 2 fails. A NaN compares false
    // and fails as well.
    return values.mCountedPatches > 0 && value < tolerance;
}

// A failed report file: on the report channel and in the calibrator's error table.
void recordWriteFailure(const std::string& path)
{
    // errno is read here first, before a later call can overwrite the reason for the failed write.
    gReportLogs.printfRed("cannot write the report file %s: %s\n", path.c_str(), std::strerror(errno));
    // Without a calibrator there is no error table, and the message on the report channel is then
    // the only record.
    if (qorSDKPrivate)
        qorSDKPrivate->recordError(kErrorWritingResultFile, "");
}

} // namespace

// ---- item lists ----

std::vector<std::string> getCalibrationReport()
{
    if (!qorSDK)
        return {};
    // Leaving here also skips the logs, so "CALIBRATION COMPLETED!" is written only when there is
    // a calibration report.
    const qorCalibrationReport* report = qorSDK->calibrationReport();
    if (!report)
        return {};
    const qorCalibrationParameters* parameters = qorSDK->calibrationParameters();
    const std::string illuminant = parameters ? parameters->illuminant()->makeString() : std::string();
    const liveMeasurement* live = qorSDK->measurementStatusCalibration();
    // The achieved white point comes from the live measurement, not from the report, and reads 0,0
    // when there is none.
    const float whitex = live ? live->mWhitex : 0.0f, whitey = live ? live->mWhitey : 0.0f;

    // parseCalibrationItems looks these items up by key, so their order is free but their spelling
    // is not. The target luminance carries four significant digits: 250.74 is passed on as
    // "250.7".
    const std::vector<std::string> items = {
        item("dateTimeUTC", report->dateTimeUTC),
        item("targetLuminance", general(report->targetLuminance, 4)),
        item("achievedLuminance", general(report->achievedLuminance, 6)),
        item("targetTemperaturex", general(report->targetx, 6)),
        item("targetTemperaturey", general(report->targety, 6)),
        item("targetTemperature", illuminant),
        item("achievedTemperaturex", general(whitex, 6)),
        item("achievedTemperaturey", general(whitey, 6)),
    };

    std::string text = "\nCALIBRATION COMPLETED!\n\nCALIBRATION REPORT" + std::string(28, '-') + "\n";
    for (const std::string& line : items)
        text += line + "\n";
    text += std::string(48, '-') + "\n";
    // The text goes in as an argument and not as the format, so a percent sign in a value is
    // written as it stands. Each call of this function appends the block again, including the call
    // made while the HTML header is built.
    for (const char* log : kCalibrationLogs)
        ApplicationServices::appendLog(log, "%s", text.c_str());
    return items;
}

std::vector<std::string> getValidationReport(int precision)
{
    if (!qorSDK)
        return {};
    const qorValidationReport* report = qorSDK->validationReport(false);
    std::vector<std::string> items;
    std::string text;
    if (report) {
        text = "VALIDATION REPORT\n";
        int index = 0;
        // The index counts every entry from 0, black and primary patches included. The HTML table
        // shows this same number, so its index column has gaps where it leaves patches out.
        for (const qorValidationReport::colorEntry& e : report->mEntries) {
            const auto g = [precision](float v) { return general(v, precision); };
            // The order matters to makeResultsTable: Measuredx and Measuredy must come before
            // MeasuredY, and Delta must be last, because it marks the patch as complete.
            const std::vector<std::string> patch = {
                item("Index", std::to_string(index)),
                item("Red", std::to_string(e.r)),
                item("Green", std::to_string(e.g)),
                item("Blue", std::to_string(e.b)),
                item("TargetL", g(e.targetL)),
                item("Targeta", g(e.targeta)),
                item("Targetb", g(e.targetb)),
                item("MeasuredL", g(e.measuredL)),
                item("Measureda", g(e.measureda)),
                item("Measuredb", g(e.measuredb)),
                item("Measuredx", g(e.x)),
                item("Measuredy", g(e.y)),
                item("MeasuredY", g(e.Y)),
                item("Delta", g(e.deltaE)),
            };
            items.insert(items.end(), patch.begin(), patch.end());
            // The log text keeps four significant digits whatever precision the caller asked for;
            // precision affects the returned items only.
            const auto four = [](float a, float b, float c) {
                return general(a, 4) + " " + general(b, 4) + " " + general(c, 4);
            };
            text += "RGB    " + std::to_string(e.r) + " " + std::to_string(e.g) + " " + std::to_string(e.b) + "\t" +
                    "    Target Lab    " + four(e.targetL, e.targeta, e.targetb) + "\t" + "    Measured Lab    " +
                    four(e.measuredL, e.measureda, e.measuredb) + "\t" + "    Measured xyY    " + four(e.x, e.y, e.Y) +
                    "\t" + "    Delta    " + general(e.deltaE, 4) + "\n";
            ++index;
        }
        text += "\n";
    }
    ApplicationServices::appendLog(kValidationLog, "%s", text.c_str());
    return items;
}

// Constructing a std::string from a null pointer is undefined, so null becomes an empty label.
// ApplicationServices::translate, used in exportReport, is a separate function.
std::string translate(const char* text) { return text ? text : ""; }

// ---- HTML report ----

std::string n2s(double value, int decimals)
{
    const char* format = decimals == 2 ? "%.02f" : decimals == 4 ? "%.04f" : decimals == 6 ? "%.06f" : nullptr;
    if (!format)
        return {};
    std::string text = formatted(format, value);
    // The text is cut to this many characters, not rounded again: 1234.56 with 2 decimals prints
    // as "1234.56" and leaves as "1234.5". A minus sign gets a character of its own, so -12.34
    // keeps as many digits as 12.34.
    size_t keep = decimals == 6 ? 8 : 6;
    if (value < 0)
        ++keep;
    if (text.size() > keep)
        text.resize(keep);
    if (decimals == 6) {
        // Trailing zeros go, but four decimals always stay.
        const size_t point = text.find('.');
        // 0.3127 prints as "0.312700" and loses two zeros to become "0.3127"; 0.31271 ends as
        // "0.31271". The check for a point keeps the subtraction from working on npos.
        while (point != std::string::npos && text.size() - point - 1 > 4 && text.back() == '0')
            text.pop_back();
    }
    return text;
}

std::string xy2CCT2(double x, double y) { return xy2CCT(x, y); }

std::string makeResultsTable(calibrationReportValues& values, bool, bool skipPrimaries, bool primariesOutsideStatistics)
{
    const char* heading = "<td style='border:1px solid; color:white; background-color:rgb(90,90,90)' ";
    std::string html = reportStyleSheet();
    html += "<table class='report' style='font-size:100%; font-weight: bold;'><thead>";
    // This two-cell table is a caption for the columns below. Target spans about the first four
    // (58+68+108+148=382) and Measured the last three (148+163+45=356), so changing a column width
    // means adjusting these too.
    html += "<td style='border:0px solid; color:white; background-color:rgb(90,90,90)' width='388'>" +
            translate("Target") + "</td>";
    html += "<td style='border:0px solid; color:white; background-color:rgb(90,90,90)' width='360'>" +
            translate("Measured") + "</td>";
    html += "</thead><tbody></tbody></table>";

    html += "<table class='report' style='font-size:100%; font-weight: bold;'><thead>";
    html += std::string(heading) + "width=58>" + translate("Color") + "</td>";
    html += std::string(heading) + "width=68>" + translate("Index") + "</td>";
    html += std::string(heading) + "width=108>RGB</td>";
    html += std::string(heading) + "width=148>L*a*b*</td>";
    html += std::string(heading) + "width=148>L*a*b*</td>";
    html += std::string(heading) + "width=163>xyY</td>";
    html += std::string(heading) + "width=45>dE</td>";
    html += "</thead><tbody>";

    // Eight significant digits leave ample room for the two or four decimals shown. The call also
    // appends the validation text to the log, once for each table built.
    const std::vector<std::string> items = getValidationReport(8);
    // The caller's record may still hold the figures of an earlier table, so maximum and count
    // start again from zero.
    values.mMaximumDelta = 0;
    values.mCountedPatches = 0;
    double sum = 0;
    // These variables live across the loop and are overwritten item by item. Each patch brings all
    // the keys, so when its Delta arrives they hold that patch's values and none of the previous
    // one's.
    int32_t index = 0, r = 0, g = 0, b = 0;
    float targetL = 0, targeta = 0, targetb = 0, measuredL = 0, measureda = 0, measuredb = 0, x = 0, y = 0, Y = 0;
    const struct {
        const char* key;
        int32_t* field;
    } integers[] = {{"Index", &index}, {"Red", &r}, {"Green", &g}, {"Blue", &b}};
    const struct {
        const char* key;
        float* field;
    } floats[] = {{"TargetL", &targetL},     {"Targeta", &targeta},     {"Targetb", &targetb},
                  {"MeasuredL", &measuredL}, {"Measureda", &measureda}, {"Measuredb", &measuredb},
                  {"Measuredx", &x},         {"Measuredy", &y},         {"MeasuredY", &Y}};
    bool firstY = true;
    const char* sep = " &nbsp;&nbsp;";
    for (const std::string& text : items) {
        std::string key, value;
        if (!splitItem(text, key, value))
            continue;
        for (const auto& f : integers)
            if (key == f.key)
                *f.field = toInt(value);
        for (const auto& f : floats)
            if (key == f.key)
                *f.field = toFloat(value);
        // The achieved luminance and colour temperature are those of the first patch in the list,
        // even if that patch gets no row below. x and y were stored by the two items before, and Y
        // by the loop just above.
        if (key == "MeasuredY" && firstY) {
            firstY = false;
            values.mAchievedLuminance = Y;
            values.mAchievedTemperature = xy2CCT2(x, y);
        }
        if (key != "Delta")
            continue;
        // A patch is complete.
        if (r == 0 && g == 0 && b == 0)
            continue;
        // Black patches have already been dropped here, so they appear neither in the rows nor in
        // the statistics.
        const bool primary = isPurePrimary(r, g, b);
        if (skipPrimaries && primary)
            continue;
        const float deltaE = toFloat(value);
        // A primary may be shown without being counted. With primariesOutsideStatistics set,
        // patches of 255,0,0 with dE 5, 128,128,128 with dE 1 and 200,200,200 with dE 2 give three
        // rows, but a count of 2, a maximum of 2 and an average of 1.5.
        if (!(primariesOutsideStatistics && primary)) {
            values.mMaximumDelta = std::max(values.mMaximumDelta, deltaE);
            sum += deltaE;
            ++values.mCountedPatches;
        }
        const std::string rs = std::to_string(r), gs = std::to_string(g), bs = std::to_string(b);
        html += "<tr>";
        html += "<td style='border:1px solid; color: white; background-color: rgb(" + rs + "," + gs + "," + bs +
                ");' height='10' width='58'>     </td>";
        html += "<td width='68' style='font-size:12px; border:1px solid;'>" + std::to_string(index) + "</td>";
        html += "<td width='108' style='font-size:12px; border:1px solid;'>" + rs + sep + gs + sep + bs + "</td>";
        html += "<td width='148' style='font-size:12px; border:1px solid;'>" + n2s(targetL, 2) + sep + n2s(targeta, 2) +
                sep + n2s(targetb, 2) + "</td>";
        html += "<td width='148' style='font-size:12px; border:1px solid; background-color: rgb(240,240,240);'>" +
                n2s(measuredL, 2) + sep + n2s(measureda, 2) + sep + n2s(measuredb, 2) + "</td>";
        html += "<td width='163' style='font-size:12px; border:1px solid; background-color: rgb(240,240,240);'>" +
                n2s(x, 4) + sep + n2s(y, 4) + sep + n2s(Y, 2) + "</td>";
        html += "<td width='45' style='font-size:12px; border:1px solid; background-color: rgb(240,240,240);'>" +
                n2s(deltaE, 2) + "</tr>";
    }
    // Without a counted patch the average is 0 rather than a division by zero. That 0 does not
    // read as a good result, because passes() also asks for the count.
    values.mAverageDelta = values.mCountedPatches > 0 ? static_cast<float>(sum / values.mCountedPatches) : 0.0f;
    html += "</tbody></table>";
    return html;
}

std::string makeKXValidationResultsHeader(calibrationReportValues& values)
{
    // Only the two targets are taken from the calibration items. The achieved values come from the
    // validation patches through `values`, so makeResultsTable has to fill the record before this
    // function runs.
    const qorCalibrationReport2 targets = parseCalibrationItems(getCalibrationReport());
    values.mTarget = targets.targetTemperature;
    values.mTargetLuminance = truncated(targets.targetLuminance);
    // A target of -1 is shown as the word "Maximum". It survives the trip through the item text:
    // "-1" parses to -1 and truncates to -1.
    const std::string targetLuminance =
        values.mTargetLuminance == -1 ? translate("Maximum") : std::to_string(values.mTargetLuminance);
    const std::string achievedLuminance = general(values.mAchievedLuminance, 6);

    std::string html = headerStyleSheet();
    html += "<div><table width='750'><tr><td style='font-size:140%; font-weight: bold; color: black;'>Lumivane "
            "Client</td><td style='font-size:140%; font-weight: bold; color: black;' align='right'>" +
            translate("Validation Report") + "</td></tr></table></div>";
    html += "<div><table width='750'><tr><td style='font-size:100%; font-weight: bold; color: white; "
            "background-color: black;'>" +
            translate("General Results") + "</td></tr></table></div>";
    html += "<div><table width='750'><tr><td style='font-size:100%; font-weight: bold; color: black;' width='200'>" +
            translate("Report Summary") + "</td>";
    // The summary follows the average dE alone; the maximum is judged in its own row by
    // makeValidationTest.
    if (passes(values, values.mAverageDelta, values.mAverageDeltaTolerance))
        html += "<td style='font-size:100%; font-weight: bold; color: green;'>" + translate("Passed") + "</td>";
    else
        html += "<td style='font-size:100%; font-weight: bold; color: red;'>" + translate("Failed") + "</td>";
    html += "<td align='right'>" + xmlEscape(MiscServices::getCurrentDateTime()) + "</td></tr></table></div>";

    std::string displayName;
    if (qorSDK) {
        const std::vector<std::string> names = qorSDK->getDisplaysName();
        // The index is checked against the list before use, and one outside it leaves the display
        // name empty.
        const int index = qorSDK->currentDisplayIndex();
        if (index >= 0 && static_cast<size_t>(index) < names.size())
            displayName = names[static_cast<size_t>(index)];
        values.mSensorStr = qorSDK->getConnectedSensorName();
    }
    const std::pair<const char*, std::string> rows[] = {
        {"Target Temperature", values.mTarget},
        {"Achieved Temperature", values.mAchievedTemperature},
        {"Target Luminance", targetLuminance},
        {"Achieved Luminance", achievedLuminance},
        {"Display:", displayName},
        {"Measuring device:", values.mSensorStr},
        {"Profile Name:", values.mCustomProfileName},
    };
    // Values are escaped at this one place, so a row added above needs no escaping of its own;
    // doing it there too would show the entities as text.
    for (const auto& [label, value] : rows)
        html += "<div><table width='750'><tr><td style='font-size:100%; color: black;' width='200'>" +
                translate(label) + "</td><td style='font-size:100%; color: black;'>" + xmlEscape(value) +
                "</td></tr></table></div>";
    return html;
}

std::string makeValidationTest(const calibrationReportValues& values)
{
    std::string html = testStyleSheet();
    html += "<table class='test' style='font-size:100%; font-weight: bold;'><thead>";
    html +=
        "<td style='border:0px solid; color:white; background-color:black' width='448'>" + translate("Test") + "</td>";
    html += "<td style='border:0px solid; color:white; background-color:black' width='148'>" + translate("Measured") +
            "</td>";
    html += "<td style='border:0px solid; color:white; background-color:black' width='150'>" + translate("Status") +
            "</td>";
    html += "</thead><tbody>";
    const struct {
        const char* label;
        float value, tolerance;
        const char* width;
    } tests[] = {{"Average dE", values.mAverageDelta, values.mAverageDeltaTolerance, "148"},
                 {"Maximum dE", values.mMaximumDelta, values.mMaximumDeltaTolerance, "150"}};
    for (const auto& t : tests) {
        // The verdict uses the full value and the cell a rounded one: with a tolerance of 2, a dE
        // of 1.996 is shown as "2.00" and still passes.
        const bool passed = passes(values, t.value, t.tolerance);
        html +=
            "<tr><td style='border:0px;font-size:11px; font-weight: bold;' width='448'>" + translate(t.label) + "</td>";
        html += "<td style='border:0px;font-size:11px; font-weight: bold;' width='150'>" + n2s(t.value, 2) + "</td>";
        html += std::string("<td style='border:0px; font-size:11px; font-weight: bold; color: ") +
                (passed ? "green" : "red") + ";' width='" + t.width + "'>" + translate(passed ? "Passed" : "Failed") +
                "</td></tr>";
    }
    html += "</tbody></table>";
    return html;
}

std::string makeKXValidationReport(calibrationReportValues& values)
{
    // The table first: the header and the test show the figures it has just counted.
    const std::string table = makeResultsTable(values, false, !values.makeKXValidationReport_includeRGB, true);
    const std::string header = makeKXValidationResultsHeader(values);
    const std::string test = makeValidationTest(values);
    // The page order differs from the build order: the table, built first, is placed last.
    return "<div align='left'>" + header + test + table + "</div>";
}

std::string makeQuickKXValidationReport(const calibrationReportValues& values)
{
    // Bare numbers without labels and without a final line break, so a reader has to rely on their
    // order.
    return general(values.mAverageDelta, 6) + "\n" + general(values.mMaximumDelta, 6) + "\n" +
           general(values.mAchievedLuminance, 6);
}

std::string exportReport(calibrationReportValues& values, bool, bool validation, const std::string& profileName)
{
    const std::string folder = commonFolders::getSharedSupportPath4Sure(kReportFolder);
    std::string date = MiscServices::getCurrentDateTime();
    // The time's colons become dots, 10:20:30 turning into 10.20.30, since a colon is not an
    // ordinary file name character on every platform.
    std::replace(date.begin(), date.end(), ':', '.');
    // The validation flag chooses the file name only; the content is built the same way for both.
    const std::string path = folder + (validation ? "KX_Validation_Report_" : "KX_Calibration_Report_") + date + ".htm";

    // Both fields must be set before the report is built: the table reads the first and the header
    // prints the second. The comparison is with the translated text, so the caller has to pass the
    // name in the language in use.
    values.makeKXValidationReport_includeRGB = profileName != ApplicationServices::translate(kSelfCalibratedProfile);
    values.mCustomProfileName = profileName;

    bool written = ApplicationServices::writeTextFile(path.c_str(), makeKXValidationReport(values));
    if (!written)
        recordWriteFailure(path);
    // The name carries no date, so every export uses the same path for the quick report. Its text
    // has to be made after the HTML, whose building fills in the deltas and the luminance.
    const std::string quickPath = folder + kQuickReportName;
    // The quick report is attempted even when the HTML file failed, and each failure is recorded
    // under its own path.
    if (!ApplicationServices::writeTextFile(quickPath.c_str(), makeQuickKXValidationReport(values))) {
        recordWriteFailure(quickPath);
        written = false;
    }
    // A report that is not all on disk is no report: the caller gets no path to show.
    return written ? path : std::string();
}
