// Calibrator string commands: the whole command table, argument cleaning, malformed
// texts, unknown names and too few arguments.
#include "app/coreFunctions.h"
#include "app/kxCalibratorCommands.h"
#include "app/kxplugin.h"
#include "dispatchFakes.h"

#include <gtest/gtest.h>

#include <set>

using namespace dispatch_test;

// Feeds command texts to kxExecuteCalibratorFunctionRequest and checks its boolean answer against
// the journal, where the fakes note the operations that reach them. The fakes also steer the
// outcome: a test sets fields such as calibrator.calibrationAnswer or booth.present before it
// sends a command. Journal entries pile up, so a test that sends several commands clears the
// journal between exact comparisons or looks for single entries. The helpers that split and clean
// arguments, and the one that words a step's status, are called directly with tables of inputs and
// outputs.
class CalibratorCommands : public LinkedShell {};

TEST_F(CalibratorCommands, EveryCommandOfTheTableRunsItsOperations)
{
    struct Row {
        std::string command;
        bool result;
        Journal expected;
    };
    // Some rows pin a conversion as well as a call. The code 70000 reaches the booth as 4464,
    // which is 70000 - 65536, so only its low 16 bits are kept. The white point 6500K is handed on
    // as K6500, and the closing 1 of setCalibrationParameters selects measurement process 4, where
    // a 0 selects 1.
    const Row rows[] = {
        {"getDisplayPlugins()", true, {"cal.displayPlugins", "displayPlugins:d1;d2"}},
        {"getSensorPlugins(ignored)", true, {"cal.sensorPlugins", "sensorPlugins:s1;s2"}},
        {"setCalibrationParameters(6500K, 120.5, 1, dp, sp, 1)",
         true,
         {"cal.colorPatchUI:1|0|1", "cal.alertsUI:0", "cal.enableUIOnPatch", "cal.setCurrentDisplay:1|0",
          "cal.setDisplayParameters:dp|1", "cal.setSensorParameters:sp|1", "cal.setMeasurementProcess:4|1|0",
          "cal.setCalibrationParameters:K6500|120.5|-1|1|1|1||-1"}},
        {"turnViewBoothOn()", true, {"booth.forceUpdate:100"}},
        {"selectViewBoothLED(true)", true, {}},
        {"turnViewBoothOff()", true, {"booth.setLightLum:0|0"}},
        {"connectMonitorCheck()", true, {"cal.isDisplayConnectionValid:1"}},
        {"getSetupMeasurementStatus()", true, {"cal.measurementSetupStatus"}},
        {"checkMeasurementProcessStep()", true, {"cal.setupMeasurementProcess"}},
        {"checkCalibrationProcessStep()", true, {"cal.measurementError"}},
        {"pauseCalibration()", true, {}},
        {"selectViewBoothModel('GTI', true)", true, {"booth.selectModel:GTI|1", "boothSelected:1"}},
        {"setViewBoothEnvironmentalOffset(-12)", true, {"booth.envOffset:-12|1", "booth.setLightLum:100|1"}},
        {"setViewBoothCurrentCode(70000)", true, {"booth.setLight:4464"}},
        {"selectViewBoothHardcopyMode(false)",
         true,
         {"booth.hardcopyFlag:0", "booth.setUV:0", "booth.forceUpdate:100"}},
        {"enableViewBoothUVMode(1)",
         true,
         {"booth.uvFlag:1", "booth.setUV:1", "booth.setUV:1", "booth.forceUpdate:100"}},
        {"selectViewBoothIlluminant(D65)", true, {"booth.selectIlluminant:D65"}},
        {"getCalibratorVersion()", true, {"pluginVersion:1.6.0 (1G255)"}},
        {"checkLoadedProfileStatus()", true, {"cal.loadedProfileStatus"}},
        {"reloadDisplayProfile()", true, {"cal.reloadDisplayProfile:1"}},
        {"reloadAllDisplayProfiles()", true, {"cal.reloadAllDisplayProfiles:1"}},
        {"resetCalibrationConnections()", true, {"cal.resetConnections"}},
        {"exportReport(false, true, '/tmp/report.html')", true, {"cal.exportReport:0|1|/tmp/report.html"}},
    };
    std::set<std::string> covered;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        journal.clear();
        // Set again for each row, so that whatever an earlier row such as
        // selectViewBoothModel('GTI', true) leaves in the booth cannot alter the calls of a later
        // one.
        booth.model = "JUST";
        EXPECT_EQ(kxExecuteCalibratorFunctionRequest(row.command), row.result);
        // The whole journal is compared in order, so an extra, absent or swapped operation fails
        // the row.
        EXPECT_EQ(journal, row.expected);
        covered.insert(row.command.substr(0, row.command.find('(')));
    }
    const auto names = kxCalibratorCommandNames();
    // The count catches a name listed twice, which the set comparison would hide. The sets then
    // differ both when a command has no row and when a row names a command outside the table.
    EXPECT_EQ(names.size(), 23u);
    EXPECT_EQ(covered, std::set<std::string>(names.begin(), names.end()));
}

TEST_F(CalibratorCommands, OperationResultsBecomeTheCommandsResult)
{
    calibrator.connectionCheckStarts = false;
    EXPECT_FALSE(kxExecuteCalibratorFunctionRequest("connectMonitorCheck()"));
    calibrator.calibrationAnswer = 0;
    // The two blank pieces still count, which gives the command its six arguments. The refusal
    // therefore comes from calibrationAnswer, and the journal's last entry proves that the call
    // was made.
    EXPECT_FALSE(kxExecuteCalibratorFunctionRequest("setCalibrationParameters(D65, 100, 0, , , 0)"));
    EXPECT_EQ(journal.back(), "cal.setCalibrationParameters:D65|100|-1|1|1|1||-1");
    EXPECT_NE(std::find(journal.begin(), journal.end(), "cal.setMeasurementProcess:1|1|0"), journal.end());
    // Without a calibrator the parameters cannot be set.
    kxLinks().calibrator = nullptr;
    EXPECT_FALSE(kxExecuteCalibratorFunctionRequest("setCalibrationParameters(D65, 100, 0, , , 0)"));
}

TEST_F(CalibratorCommands, LedChoiceIsKeptByTheFacade)
{
    // The flag is switched on first, so the later false must come from the command "no" and not
    // from a starting value.
    EXPECT_TRUE(kxExecuteCalibratorFunctionRequest("selectViewBoothLED( 1 )"));
    EXPECT_TRUE(viewerObj.mViewBoothLED);
    EXPECT_TRUE(kxExecuteCalibratorFunctionRequest("selectViewBoothLED(no)"));
    EXPECT_FALSE(viewerObj.mViewBoothLED);
}

TEST_F(CalibratorCommands, QuotedAndPaddedArgumentsCleanToTheSameValues)
{
    for (const char* command : {"selectViewBoothModel('JUST', true)", "selectViewBoothModel( \"JUST\" ,  1 )",
                                "selectViewBoothModel(JUST,true)"}) {
        SCOPED_TRACE(command);
        journal.clear();
        booth.present = false;
        EXPECT_TRUE(kxExecuteCalibratorFunctionRequest(command));
        EXPECT_EQ(journal, (Journal{"booth.selectModel:JUST|1", "boothSelected:1"}));
    }
}

TEST_F(CalibratorCommands, ArgumentCleaning)
{
    struct Case {
        std::string in;
        std::string out;
    };
    // Outer blanks go first, then the quotes, so " 'x' " becomes "x" while the blank inside "' '"
    // stays. Nested quotes of both kinds are removed together. A lone quote character is kept, but
    // a longer piece that opens with a quote loses its first and last characters even if the last
    // is no quote: "'a" becomes empty.
    const Case cases[] = {
        {"plain", "plain"}, {"  lead", "lead"}, {"trail  ", "trail"}, {"'q'", "q"},
        {"\"dq\"", "dq"},   {"''", ""},         {" 'x' ", "x"},       {"'\"both\"'", "both"},
        {"'", "'"},         {"\"", "\""},       {"'a", ""},           {"' '", " "},
        {"", ""},           {" ", ""},          {"a b", "a b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kxCleanCalibratorArgument(c.in), c.out) << "[" << c.in << "]";

    struct Split {
        std::string text;
        std::vector<std::string> args;
    };
    // Empty text yields no arguments, not one empty argument, and a trailing comma adds none,
    // while an empty piece between commas is kept. Cutting comes before cleaning: "'x,y', z" is
    // cut into "'x", "y'" and " z", which clean to "", "y'" and "z".
    const Split splits[] = {
        {"", {}},
        {"a", {"a"}},
        {"a,", {"a"}},
        {"a,,b", {"a", "", "b"}},
        {"'x,y', z", {"", "y'", "z"}}, // a comma inside quotes cuts too
    };
    for (const auto& s : splits)
        EXPECT_EQ(kxCalibratorCommandArguments(s.text), s.args) << s.text;
}

TEST_F(CalibratorCommands, ReportPathIsCutAtItsFirstComma)
{
    // The extra comma makes four pieces. The command takes the third as its path and is not
    // refused for the fourth.
    EXPECT_TRUE(kxExecuteCalibratorFunctionRequest("exportReport(true, false, '/tmp/a,b/report.html')"));
    // The piece "'/tmp/a" loses its quote and its last character.
    EXPECT_EQ(journal, Journal{"cal.exportReport:1|0|/tmp/"});
}

TEST_F(CalibratorCommands, MalformedTextsAreReportedAndRefused)
{
    // A text needs an opening bracket with a closing one after it; the fourth entry has both, but
    // in the wrong order.
    for (const char* command : {"turnViewBoothOn", "turnViewBoothOn(", "turnViewBoothOn)", ")turnViewBoothOn(", ""}) {
        SCOPED_TRACE(command);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(kxExecuteCalibratorFunctionRequest(command));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("calibrator function invalid:\n") + command + "\n\n\n");
    }
    EXPECT_TRUE(journal.empty());
}

TEST_F(CalibratorCommands, UnknownNamesAndTooFewArgumentsAreRefusedSilently)
{
    // Names must match exactly up to the bracket, so other capitals or a blank before it make the
    // name unknown. Empty brackets give zero arguments, and the setCalibrationParameters text has
    // five of its six. Unlike malformed texts, these leave stderr empty.
    const char* commands[] = {
        "TurnViewBoothOn()",         "turnviewboothon()",
        "turnViewBoothOn ()",        "unknown(1)",
        "selectViewBoothLED()",      "selectViewBoothModel('JUST')",
        "exportReport(true, true)",  "setCalibrationParameters(6500K, 100, 0, a, b)",
        "setViewBoothCurrentCode()", "selectViewBoothIlluminant()",
        "enableViewBoothUVMode()",
    };
    for (const char* command : commands) {
        SCOPED_TRACE(command);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(kxExecuteCalibratorFunctionRequest(command));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    EXPECT_TRUE(journal.empty());
}

TEST_F(CalibratorCommands, NumbersAreReadFromTheirLeadingDigits)
{
    // Quotes are removed before the number is read, and reading stops at the first character that
    // does not fit: " 80.25cd" gives 80.25 and 2x gives display 2.
    EXPECT_TRUE(kxExecuteCalibratorFunctionRequest("setCalibrationParameters('5000K', ' 80.25cd', 2x, , , true)"));
    EXPECT_EQ(journal.back(), "cal.setCalibrationParameters:K5000|80.25|-1|1|1|1||-1");
    EXPECT_NE(std::find(journal.begin(), journal.end(), "cal.setCurrentDisplay:2|0"), journal.end());
    journal.clear();
    // Text without leading digits counts as 0 and is still sent to the booth, not refused.
    EXPECT_TRUE(kxExecuteCalibratorFunctionRequest("setViewBoothCurrentCode(abc)"));
    EXPECT_EQ(journal, Journal{"booth.setLight:0"});
}

TEST_F(CalibratorCommands, MeasurementStepStatusTexts)
{
    struct Case {
        std::string answer;
        std::string status;
    };
    // The code after "message:" is matched as text, not as a number, so "0" has a wording and "00"
    // has none. An "error:" answer yields whatever follows the colon, and an empty answer counts
    // as success.
    const Case cases[] = {
        {"message:0", "position sensor"}, {"message:3", ""}, {"message:", ""},       {"message:00", ""},
        {"error:no sensor", "no sensor"}, {"error:", ""},    {"success", "success"}, {"", "success"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kxMeasurementStepStatus(c.answer), c.status) << c.answer;
}
