// The calibration and validation reports: their item lists and log texts, the numbers of
// the HTML report, its verdicts, rows and escaped names, and the files the export writes.
#include "QOR_CalSDK/reports/CalibrationReports.h"
#include "QOR_CalSDK/src/reportRecordsSupport.h"
#include "foundation/MiscServices.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

using calibrator_test::ReportPatch;
using CalibrationReports = calibrator_test::ReportTest;

namespace {

// Counts matches that do not overlap, since the search goes on behind each hit. The part must not
// be empty, or the search would stay at the same place for ever.
size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// White, the three primaries and black, as one validation measures them.
const std::vector<ReportPatch> kFivePatches = {
    {{255, 255, 255}, {95.05f, 123.45678f, 108.9f}, {100, 0.25f, -0.5f}, {100, 0, 0}, 0.75},
    {{255, 0, 0}, {41, 21, 2}, {53.24f, 80.09f, 67.2f}, {54, 81, 70}, 3.5},
    {{0, 255, 0}, {36, 72, 12}, {87.73f, -86.18f, 83.18f}, {87, -86, 83}, 2.5},
    {{0, 0, 255}, {18, 7, 95}, {32.3f, 79.19f, -107.86f}, {32, 79, -107}, 4.5},
    {{0, 0, 0}, {0.1f, 0.1f, 0.1f}, {0.9f, 0, 0}, {0, 0, 0}, 9.0},
};

// The expected texts carry "<date>" themselves, so the clock does not enter a comparison. The
// pattern wants a space between date and time, which leaves the items' own UTC times, written with
// a T, in place.
std::string logEntries(const std::string& log)
{
    // Each entry starts with the local date-time and ": "; the texts here follow it.
    return std::regex_replace(log, std::regex("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d: "), "<date>");
}

} // namespace

// Texts are cut to a length, with the minus sign not counted. With 2 decimals six characters
// remain: 1234.567 gives 1234.5 and its negative -1234.5. With 6 decimals it is eight, so
// 12345.678 gives 12345.67, and trailing zeros are dropped down to four decimals. The unsupported
// counts 3 and 0 give an empty text.
TEST(ReportNumbers, NumberTextsAndColourTemperatures)
{
    const struct {
        double value;
        int decimals;
        const char* text;
    } numbers[] = {
        {95.254, 2, "95.25"},
        {1234.567, 2, "1234.5"},
        {-95.254, 2, "-95.25"},
        {-1234.567, 2, "-1234.5"},
        {3, 2, "3.00"},
        {0.31274, 4, "0.3127"},
        {-0.31274, 4, "-0.3127"},
        {0.3, 6, "0.3000"},
        {0.3127, 6, "0.3127"},
        {0.123456, 6, "0.123456"},
        {0.1200004, 6, "0.1200"},
        {123.456789, 6, "123.4567"},
        {12345.678, 6, "12345.67"},
        {1.5, 3, ""},
        {1.5, 0, ""},
    };
    for (const auto& n : numbers)
        EXPECT_EQ(n2s(n.value, n.decimals), n.text) << n.value << " with " << n.decimals;

    // The last point is the centre of McCamy's approximation, where the divisor 0.1858 - y is 0;
    // the expected result is 0K instead of a division by zero.
    const struct {
        double x, y;
        const char* text;
    } temperatures[] = {{0.3127, 0.329, "6505K"}, {0.3457, 0.3585, "5001K"}, {0.332, 0.1858, "0K"}};
    for (const auto& t : temperatures)
        EXPECT_EQ(xy2CCT2(t.x, t.y), t.text) << t.x << ", " << t.y;
}

// Checks the item list and, for each call, the same items as a block in three log files. The order
// is part of what is tested, as the vectors are compared whole.
TEST_F(CalibrationReports, CalibrationItemsInOrderWithTheirLogText)
{
    QORCalibratorPrivate& calibrator = withDisplay();
    // The digits differ from the target's 0.3457, so an item that mixed up target and measurement
    // would show.
    calibrator.mCalibrationMeasurement.mWhitex = 0.345712f;
    calibrator.mCalibrationMeasurement.mWhitey = 0.3585f;
    const struct {
        const char* what;
        float targetY;
        // This is a plain function pointer, so the lambdas in the rows may not capture anything.
        void (*illuminant)(qorIlluminantParameter&);
        std::vector<std::string> items;
    } cases[] = {
        {"D50 at 123.456",
         123.456f,
         [](qorIlluminantParameter& i) { i.setD50(); },
         {"dateTimeUTC:2026-03-01T14:05:09Z", "targetLuminance:123.5", "achievedLuminance:118.25",
          "targetTemperaturex:0.3457", "targetTemperaturey:0.3585", "targetTemperature:5001K",
          "achievedTemperaturex:0.345712", "achievedTemperaturey:0.3585"}},
        {"custom white at 120",
         120,
         [](qorIlluminantParameter& i) { i.setWhitePoint(0.3127, 0.329); },
         {"dateTimeUTC:2026-03-01T14:05:09Z", "targetLuminance:120", "achievedLuminance:118.25",
          "targetTemperaturex:0.3457", "targetTemperaturey:0.3585", "targetTemperature:0.3127,0.329",
          "achievedTemperaturex:0.345712", "achievedTemperaturey:0.3585"}},
    };
    // What each log held before this test: only the entries appended here are compared.
    std::map<std::string, std::string> before;
    // The logs are only appended to and may already hold entries from other tests, so their
    // content is taken as a baseline and not assumed to be empty.
    for (const char* log : {"Tintmere.log", "BenQ.log", "QA.log"})
        before[log] = logEntries(logText(log));
    std::string expectedLog;
    // expectedLog grows from case to case, so the second pass compares both entries and also
    // proves that the first was not overwritten.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The Y of the XYZ, 118.25, comes back as achievedLuminance; X and Z do not appear in the
        // items. The target x and y come from this call too, which is why both cases list 0.3457
        // and 0.3585 although the second sets another illuminant.
        setCalibration("2026-03-01T14:05:09Z", 0.3457f, 0.3585f, c.targetY, XYZCol{112, 118.25f, 97});
        // The illuminant decides the form of targetTemperature alone: D50 is given as 5001K, a
        // custom white as its own x,y pair.
        c.illuminant(*calibrator.mCalibrationParameters.illuminant());
        const std::vector<std::string> items = getCalibrationReport();
        EXPECT_EQ(items, c.items);
        expectedLog += "<date>\nCALIBRATION COMPLETED!\n\nCALIBRATION REPORT----------------------------\n";
        for (const std::string& line : c.items)
            expectedLog += line + "\n";
        expectedLog += "------------------------------------------------\n";
        // Every call appends one more entry to each of the three logs.
        for (const char* log : {"Tintmere.log", "BenQ.log", "QA.log"})
            EXPECT_EQ(logEntries(logText(log)), before[log] + expectedLog) << log;
    }

    // An index of -1 deselects the display. The list is then empty, and the log must still equal
    // the text after the second case.
    calibrator.setSelected(-1);
    EXPECT_TRUE(getCalibrationReport().empty()) << "no calibration report without a selected display";
    EXPECT_EQ(logEntries(logText("QA.log")), before["QA.log"] + expectedLog) << "and nothing logged";
}

// Each patch gives 14 items in a fixed order, so a reader can step through the list by 14. The
// argument is the number of significant digits: 123.45678 appears in full with 8 and as 123 with
// 3. With 8 digits the float nature of the data shows, as 53.24 becomes 53.240002.
TEST_F(CalibrationReports, ValidationItemsFourteenPerPatchWithTheirLogText)
{
    QORCalibratorPrivate& calibrator = withDisplay();
    setPatches({kFivePatches[0], kFivePatches[1]});
    // The length of this text marks where the new entries begin; that works because the log is
    // only appended to.
    const std::string earlier = logEntries(logText("Tintmere.log"));
    const std::vector<std::string> items = getValidationReport(8);
    // The xyY values are derived from the patch's XYZ: for red, 41 / (41 + 21 + 2) = 0.640625 and
    // 21 / 64 = 0.328125, with Y taken over as 21. The target and the delta are repeated as
    // measured, not computed again.
    const std::vector<std::string> expected = {
        "Index:0",
        "Red:255",
        "Green:255",
        "Blue:255",
        "TargetL:100",
        "Targeta:0",
        "Targetb:0",
        "MeasuredL:100",
        "Measureda:0.25",
        "Measuredb:-0.5",
        "Measuredx:0.29031166",
        "Measuredy:0.3770746",
        "MeasuredY:123.45678",
        "Delta:0.75",
        "Index:1",
        "Red:255",
        "Green:0",
        "Blue:0",
        "TargetL:54",
        "Targeta:81",
        "Targetb:70",
        "MeasuredL:53.240002",
        "Measureda:80.089996",
        "Measuredb:67.199997",
        "Measuredx:0.640625",
        "Measuredy:0.328125",
        "MeasuredY:21",
        "Delta:3.5",
    };
    EXPECT_EQ(items, expected);
    // Index 8 is Measureda and index 12 MeasuredY of the first patch. Both of these calls write a
    // log entry too, which makes the three counted below.
    EXPECT_EQ(getValidationReport(3)[8], "Measureda:0.25");
    EXPECT_EQ(getValidationReport(3)[12], "MeasuredY:123");

    // The log has its own precision of four significant digits, whatever the caller asks for: this
    // entry comes from the call with 8 digits, yet shows 123.5.
    const std::string firstEntry = "<date>VALIDATION REPORT\n"
                                   "RGB    255 255 255\t    Target Lab    100 0 0\t    Measured Lab    100 0.25 -0.5\t"
                                   "    Measured xyY    0.2903 0.3771 123.5\t    Delta    0.75\n"
                                   "RGB    255 0 0\t    Target Lab    54 81 70\t    Measured Lab    53.24 80.09 67.2\t"
                                   "    Measured xyY    0.6406 0.3281 21\t    Delta    3.5\n"
                                   "\n";
    const std::string appended = logEntries(logText("Tintmere.log")).substr(earlier.size());
    EXPECT_EQ(appended.substr(0, firstEntry.size()), firstEntry);
    EXPECT_EQ(occurrences(appended, "VALIDATION REPORT"), 3u) << "one entry a call";

    // No patches: no items, the heading and an empty line. No display: an empty text.
    setPatches({});
    // A fresh baseline is needed because the calls above have added to the log.
    const std::string before = logEntries(logText("Tintmere.log"));
    EXPECT_TRUE(getValidationReport(8).empty());
    calibrator.setSelected(-1);
    EXPECT_TRUE(getValidationReport(8).empty());
    // Two calls, two entries: without patches the heading and an empty line, without a display
    // only the date. getCalibrationReport differs in that it logs nothing at all without a
    // display.
    EXPECT_EQ(logEntries(logText("Tintmere.log")), before + "<date>VALIDATION REPORT\n\n<date>");
}

// A plain TEST without the fixture, so no display is set up for it. A log that does not exist
// reads as an empty text before and after, so the comparison works whether or not other tests have
// written it.
TEST(ReportWithoutCalibrator, ItemListsAreEmptyAndNothingIsLogged)
{
    const std::string log = ApplicationServices::sharedLogsFolder() + "Tintmere.log";
    const std::string before = std::filesystem::exists(log) ? lumivane_test::readFile(log) : "";
    EXPECT_TRUE(getCalibrationReport().empty());
    EXPECT_TRUE(getValidationReport(8).empty());
    EXPECT_EQ(std::filesystem::exists(log) ? lumivane_test::readFile(log) : "", before);
}

// makeResultsTable returns the HTML and also fills the statistics in values. Its two flags are
// separate: one removes the primaries from the rows, the other from the average and maximum. With
// them counted, (0.75 + 3.5 + 2.5 + 4.5) / 4 = 2.8125. Black carries a delta of 9.0, so it would
// change each maximum if it were counted.
TEST_F(CalibrationReports, TableRowsAndStatisticsLeavePrimariesAndBlackOut)
{
    calibrationReportValues& values = withDisplay().reportValues();
    setPatches(kFivePatches);
    const struct {
        const char* what;
        bool skipPrimaries, primariesOutsideStatistics;
        size_t rows;
        float average, maximum;
        int32_t counted;
    } cases[] = {
        {"self-calibrated export: white alone", true, true, 1, 0.75f, 0.75f, 1},
        {"profile export: primaries shown, not counted", false, true, 4, 0.75f, 0.75f, 1},
        {"report pane: primaries counted", false, false, 4, 2.8125f, 4.5f, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared before each call, so the luminance checked below must have been set by this
        // table and not by the one before.
        values.mAchievedLuminance = 0;
        const std::string table = makeResultsTable(values, false, c.skipPrimaries, c.primariesOutsideStatistics);
        EXPECT_EQ(occurrences(table, "<tr>"), c.rows);
        EXPECT_EQ(occurrences(table, "rgb(0,0,0)"), 0u) << "black is never in the table";
        EXPECT_FLOAT_EQ(values.mAverageDelta, c.average);
        EXPECT_FLOAT_EQ(values.mMaximumDelta, c.maximum);
        EXPECT_EQ(values.mCountedPatches, c.counted);
        EXPECT_FLOAT_EQ(values.mAchievedLuminance, 123.45678f) << "the first patch's luminance";
        // The temperature follows from the measured x and y of the first patch, 0.2903 and 0.3771,
        // and not from a target.
        EXPECT_EQ(values.mAchievedTemperature, "7180K");
    }

    // The white row in full.
    const std::string table = makeResultsTable(values, false, true, true);
    // The swatch takes the patch's RGB as its background. Lab and luminance have two decimals and
    // the chromaticities four, so 123.45678 is shown as 123.46.
    EXPECT_NE(table.find("<tr><td style='border:1px solid; color: white; background-color: rgb(255,255,255);' "
                         "height='10' width='58'>     </td><td width='68' style='font-size:12px; border:1px "
                         "solid;'>0</td><td width='108' style='font-size:12px; border:1px solid;'>255 "
                         "&nbsp;&nbsp;255 &nbsp;&nbsp;255</td><td width='148' style='font-size:12px; border:1px "
                         "solid;'>100.00 &nbsp;&nbsp;0.00 &nbsp;&nbsp;0.00</td><td width='148' "
                         "style='font-size:12px; border:1px solid; background-color: rgb(240,240,240);'>100.00 "
                         "&nbsp;&nbsp;0.25 &nbsp;&nbsp;-0.50</td><td width='163' style='font-size:12px; border:1px "
                         "solid; background-color: rgb(240,240,240);'>0.2903 &nbsp;&nbsp;0.3771 "
                         "&nbsp;&nbsp;123.46</td><td width='45' style='font-size:12px; border:1px solid; "
                         "background-color: rgb(240,240,240);'>0.75</tr>"),
              std::string::npos)
        << table;
    // 16 is the length of the closing tags, so nothing may follow them; the export adds its own
    // closing div behind the table.
    EXPECT_EQ(table.rfind("</tbody></table>"), table.size() - 16);
}

// The average has to be below its tolerance, and an average of exactly 1.0 fails. The third case
// has (0.1 + 0.1 + 2.5) / 3 = 0.9, so the report passes although its maximum test fails. With no
// counted patch everything fails, even though an average of 0 would lie below the tolerance.
TEST_F(CalibrationReports, VerdictAndTestsPassOnlyOnCountedPatchesBelowTheTolerances)
{
    calibrationReportValues& values = withDisplay().reportValues();
    const struct {
        const char* what;
        std::vector<ReportPatch> patches;
        const char* verdict;
        const char* averageTest;
        const char* maximumTest;
    } cases[] = {
        {"below both",
         {{{255, 255, 255}, {95, 100, 109}, {100, 0, 0}, {100, 0, 0}, 0.5}},
         "Passed",
         "Passed",
         "Passed"},
        {"average equal to its tolerance",
         {{{255, 255, 255}, {95, 100, 109}, {100, 0, 0}, {100, 0, 0}, 1.0}},
         "Failed",
         "Failed",
         "Passed"},
        {"one patch above the maximum: only the average decides the verdict",
         {{{255, 255, 255}, {95, 100, 109}, {100, 0, 0}, {100, 0, 0}, 0.1},
          {{128, 128, 128}, {20, 21, 23}, {53, 0, 0}, {53, 0, 0}, 0.1},
          {{64, 64, 64}, {5, 5, 6}, {27, 0, 0}, {27, 0, 0}, 2.5}},
         "Passed",
         "Passed",
         "Failed"},
        {"no validation data", {}, "Failed", "Failed", "Failed"},
        {"black alone counts for nothing",
         {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0}},
         "Failed",
         "Failed",
         "Failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setPatches(c.patches);
        // This call has to come first: the header and the test table read the average, maximum and
        // count it leaves in values. Its HTML is not needed.
        makeResultsTable(values, false, false, true);
        const std::string header = makeKXValidationResultsHeader(values);
        const std::string test = makeValidationTest(values);
        const std::string verdictColour = std::string(c.verdict) == "Passed" ? "green" : "red";
        EXPECT_NE(header.find("Report Summary</td><td style='font-size:100%; font-weight: bold; color: " +
                              verdictColour + ";'>" + c.verdict + "</td><td align='right'>"),
                  std::string::npos)
            << header;
        // Builds the end of a result row, where the colour follows from the word. The width is a
        // parameter because the two rows differ, 148 for the average and 150 for the maximum.
        const auto status = [](const char* result, const char* width) {
            return std::string("<td style='border:0px; font-size:11px; font-weight: bold; color: ") +
                   (std::string(result) == "Passed" ? "green" : "red") + ";' width='" + width + "'>" + result +
                   "</td></tr>";
        };
        EXPECT_NE(test.find("Average dE</td><td style='border:0px;font-size:11px; font-weight: bold;' "
                            "width='150'>" +
                            n2s(values.mAverageDelta, 2) + "</td>" + status(c.averageTest, "148")),
                  std::string::npos)
            << test;
        EXPECT_NE(test.find("Maximum dE</td><td style='border:0px;font-size:11px; font-weight: bold;' "
                            "width='150'>" +
                            n2s(values.mMaximumDelta, 2) + "</td>" + status(c.maximumTest, "150")),
                  std::string::npos)
            << test;
    }
}

// Display, sensor and profile names come from outside the report, so they carry markup characters
// in this test and must arrive as entities, while the report's own tags stay as they are.
TEST_F(CalibrationReports, HeaderRowsShowTargetsAndEscapedNames)
{
    QORCalibratorPrivate& calibrator = withDisplay("<b>Acme</b>", "View's \"27\" & more");
    calibrator.mSensorParameters.mPluginName = "i1<script>alert(1)</script>";
    calibrationReportValues& values = calibrator.reportValues();
    values.mCustomProfileName = "</td><td>x.icc";
    // A target of -1 stands for the maximum and is shown as a word. Other targets lose their
    // fraction without rounding, so 119.9 gives 119, while the achieved 118.456 keeps its
    // decimals.
    const struct {
        const char* what;
        float targetY;
        const char* luminanceText;
    } cases[] = {{"maximum", -1, "Maximum"}, {"a fraction is cut", 119.9f, "119"}, {"whole", 120, "120"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setCalibration("2026-03-01T14:05:09Z", 0.3127f, 0.329f, c.targetY, XYZCol{95, 100, 109});
        calibrator.mCalibrationParameters.illuminant()->setD65();
        values.mAchievedLuminance = 118.456f;
        const std::string header = makeKXValidationResultsHeader(values);
        // The target text is read only after the header has been made; with D65 set it is the
        // temperature computed from x and y, 6505K and not 6500K.
        EXPECT_EQ(values.mTarget, "6505K");
        const auto row = [](const std::string& label, const std::string& value) {
            return "<div><table width='750'><tr><td style='font-size:100%; color: black;' width='200'>" + label +
                   "</td><td style='font-size:100%; color: black;'>" + value + "</td></tr></table></div>";
        };
        // The rows are joined into one text, so their order and the absence of anything between
        // them are tested too. No results table is made in this test, so the achieved temperature
        // is taken from values as it stands.
        const std::string rows = row("Target Temperature", "6505K") +
                                 row("Achieved Temperature", values.mAchievedTemperature) +
                                 row("Target Luminance", c.luminanceText) + row("Achieved Luminance", "118.456") +
                                 row("Display:", "&lt;b&gt;Acme&lt;/b&gt; View&apos;s &quot;27&quot; &amp; more") +
                                 row("Measuring device:", "i1&lt;script&gt;alert(1)&lt;/script&gt;") +
                                 row("Profile Name:", "&lt;/td&gt;&lt;td&gt;x.icc");
        // Stops before the subtraction below, which would wrap round for a header shorter than the
        // rows.
        ASSERT_GE(header.size(), rows.size());
        EXPECT_EQ(header.substr(header.size() - rows.size()), rows);
        // The comparison above covers only the end of the header; these two searches go through
        // all of it.
        EXPECT_EQ(header.find("<script>"), std::string::npos);
        EXPECT_EQ(header.find("<b>"), std::string::npos);
    }
}

// Each export writes the HTML report under a name with the time and a short text file under a
// fixed name. A validation and a calibration differ in the prefix, and the profile name for a
// self-calibrated display reduces the table to the white row.
TEST_F(CalibrationReports, ExportWritesTheReportAndTheQuickReport)
{
    calibrationReportValues& values = withDisplay().reportValues();
    // LUMIVANE_SHARED_DIR has to be set before the tests run, as a string cannot be built from a
    // null pointer.
    const std::string folder = std::string(std::getenv("LUMIVANE_SHARED_DIR")) + "/KX Report/";
    const struct {
        const char* what;
        std::vector<ReportPatch> patches;
        bool validation;
        const char* profile;
        const char* prefix;
        size_t rows;
        // The three lines are average, maximum and luminance. In the last case black is neither
        // shown nor counted, so the first two are 0, but it is still the first patch and supplies
        // the 0.1.
        const char* quick;
    } cases[] = {
        {"validation of a profile", kFivePatches, true, "View 27_D50.icc", "KX_Validation_Report_", 4,
         "0.75\n0.75\n123.457"},
        {"self-calibrated display", kFivePatches, true, "Self Calibrated / Internal Profile", "KX_Validation_Report_",
         1, "0.75\n0.75\n123.457"},
        {"calibration, nothing counted", {kFivePatches[4]}, false, "p.icc", "KX_Calibration_Report_", 0, "0\n0\n0.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setPatches(c.patches);
        const std::string path = exportReport(values, false, c.validation, c.profile);
        ASSERT_FALSE(path.empty());
        const std::filesystem::path written(path);
        // Both paths are resolved before the comparison, so a link or a different spelling of the
        // same folder does not matter.
        EXPECT_EQ(std::filesystem::weakly_canonical(written.parent_path()), std::filesystem::weakly_canonical(folder));
        // The whole name has to match. The time is written with dots, as colons are not allowed in
        // Windows file names.
        EXPECT_TRUE(std::regex_match(
            written.filename().string(),
            std::regex(std::string(c.prefix) + "\\d{4}-\\d\\d-\\d\\dT\\d\\d\\.\\d\\d\\.\\d\\dZ\\.htm")))
            << written.filename();
        const std::string html = lumivane_test::readFile(written);
        // A search from the back limited to position 0 can match only at the very start, so this
        // asks how the file begins. The next check takes the last 22 characters, the length of the
        // three closing tags.
        EXPECT_EQ(html.rfind("<div align='left'><style type='text/css'>table.test {", 0), 0u);
        EXPECT_EQ(html.substr(html.size() - 22), "</tbody></table></div>");
        EXPECT_EQ(occurrences(html, "height='10' width='58'"), c.rows) << "one swatch a row";
        EXPECT_EQ(occurrences(html, "<style type='text/css'>"), 3u);
        EXPECT_NE(html.find(std::string("Profile Name:</td><td style='font-size:100%; color: black;'>") + c.profile),
                  std::string::npos);
        // The quick report has the same name for each export and is replaced, not appended to,
        // since each pass finds only its own three lines. It must be read before the next export.
        EXPECT_EQ(lumivane_test::readFile(folder + "KX_Quick_Report.txt"), c.quick);
    }
}

// A failed write is reported in two ways, by an empty path to the caller and by an error kept in
// the calibrator, and both are checked.
TEST_F(CalibrationReports, AFailedExportGivesNoPathAndRecordsTheError)
{
    QORCalibratorPrivate& calibrator = withDisplay();
    setPatches(kFivePatches);
    // A file where the report folder should be: nothing can be written below it.
    const std::filesystem::path folder = std::filesystem::path(std::getenv("LUMIVANE_SHARED_DIR")) / "KX Report";
    // The folder may be left from an earlier export; the file can take its name only once the
    // folder is gone.
    std::filesystem::remove_all(folder);
    lumivane_test::TempDir scratch;
    std::filesystem::copy_file(scratch.write("x", "not a folder"), folder);
    calibrator.lastErrorOrWarning();

    EXPECT_EQ(exportReport(calibrator.reportValues(), false, true, "p.icc"), "");
    EXPECT_EQ(calibrator.lastErrorCode(), 23);
    // The message is matched exactly as the program spells it, so a change to its wording has to
    // be made in both places.
    EXPECT_NE(calibrator.lastErrorOrWarning().find("Error writting result file"), std::string::npos);
}
