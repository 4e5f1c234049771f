// Calibrator string commands: parsing of "name(arg, arg, …)" and the command table.
#include "app/kxCalibratorCommands.h"

#include "app/coreFunctions.h"
#include "app/kxplugin.h"
#include "foundation/utils.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

using Args = std::vector<std::string>;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Only these two spellings are true; "TRUE", "yes" and an empty text are false.
bool asBool(const std::string& a) { return a == "1" || a == "true"; }

// Reads the leading digits and ignores the rest: "12px" gives 12, and a text without a number
// gives 0.
int asInt(const std::string& a) { return static_cast<int>(std::strtol(a.c_str(), nullptr, 10)); }

// The leading decimal number of the text, whatever the user's locale; 0 when none.
double asDecimal(const std::string& a)
{
    // from_chars accepts neither leading blanks nor a plus sign, so both are skipped by hand: "
    // +120.5" gives 120.5. A number too large for a double also ends as 0.
    const char* p = a.c_str();
    const char* end = p + a.size();
    while (p < end && isBlank(*p))
        ++p;
    if (p < end && *p == '+')
        ++p;
    double value = 0.0;
    if (std::from_chars(p, end, value).ec != std::errc())
        return 0.0;
    return value;
}

// Reads a[0] to a[5] unchecked; the 6 in the command table guarantees that they exist.
bool setCalibrationParametersCommand(const Args& a)
{
    std::string target = a[0];
    const double luminance = asDecimal(a[1]);
    const int displayIndex = asInt(a[2]);
    const std::string& displayParams = a[3];
    const std::string& sensorParams = a[4];
    const bool update = asBool(a[5]);

    viewerObj.setSDKColorPatchUIEnabled();
    viewerObj.setSDKAlertsUIEnabled(false);
    viewerObj.enableUIOnPatch();
    // The two parameter calls below name no display, so the display is chosen before them.
    viewerObj.setCurrentDisplayByIndex(displayIndex);
    viewerObj.setDisplayParameters(displayParams, true);
    viewerObj.setSensorParameters(sensorParams, true);
    viewerObj.cancelMeasurements(false);
    viewerObj.setMeasurementProcessGeneric(update ? "updateCalibration" : "calibrate", true);
    // "6500K" is a colour temperature: the flat function reads it as "K:6500".
    if (!target.empty() && target.back() == 'K')
        target = "K:" + target.substr(0, target.size() - 1);
    // Only this call decides the command's answer; the steps above report nothing back.
    return viewerObj.setCalibrationParameters(target, luminance, -1.0, true, 1, true, "");
}

// An error text goes to the page through the status callback, not through the result, so the
// command answers true even when the step failed.
bool checkMeasurementProcessStep()
{
    viewerObj.calibrationProcessStatusCallback(kxMeasurementStepStatus(viewerObj.setupMeasurementProcessEasy()));
    return true;
}

// The number of arguments is a minimum: run is called only with at least that many and may index
// them without a check, while extra ones are passed along and do no harm. A row that reads a[2]
// must therefore ask for 3.
struct Command {
    const char* name;
    size_t arguments;
    std::function<bool(const Args&)> run;
};

// A command whose action cannot fail: it answers true once run.
template <class Action>
std::function<bool(const Args&)> doneWhenRun(Action action)
{
    // The action is captured by value, because the returned function lives on in the table after
    // this call has ended.
    return [action](const Args& a) {
        action(a);
        return true;
    };
}

// Built at first use and then kept, so references to its rows stay valid. Names are matched
// exactly, including case. Most rows hand their result to a callback of the viewer and answer
// true.
const std::vector<Command>& commandTable()
{
    static const std::vector<Command> table = {
        {"getDisplayPlugins", 0,
         doneWhenRun([](const Args&) { viewerObj.setDisplayPlugins(viewerObj.displayPlugins()); })},
        {"getSensorPlugins", 0,
         doneWhenRun([](const Args&) { viewerObj.setSensorPlugins(viewerObj.sensorPlugins()); })},
        {"setCalibrationParameters", 6, setCalibrationParametersCommand},
        {"turnViewBoothOn", 0, doneWhenRun([](const Args&) { viewerObj.turnViewBoothOn(); })},
        {"selectViewBoothLED", 1, doneWhenRun([](const Args& a) {
             fprintf(stderr, "**********LED=%s\n", a[0].c_str());
             viewerObj.selectViewBoothLED(asBool(a[0]));
         })},
        {"turnViewBoothOff", 0, doneWhenRun([](const Args&) { viewerObj.turnViewBoothOff(); })},
        {"connectMonitorCheck", 0, [](const Args&) { return viewerObj.isDisplayConnectionValidAsync(); }},
        {"getSetupMeasurementStatus", 0, doneWhenRun([](const Args&) {
             viewerObj.calibrationProcessStatusCallback(viewerObj.getSetupMeasurementStatusText());
         })},
        {"checkMeasurementProcessStep", 0, [](const Args&) { return checkMeasurementProcessStep(); }},
        {"checkCalibrationProcessStep", 0, doneWhenRun([](const Args&) {
             viewerObj.calibrationProcessStatusCallback(viewerObj.getMeasurementStatusText());
         })},
        {"pauseCalibration", 0, doneWhenRun([](const Args&) { viewerObj.pauseMeasurements(); })},
        {"selectViewBoothModel", 2, doneWhenRun([](const Args& a) {
             // Whether the model was selected is told by the callback alone; the command answers
             // true in both cases.
             fprintf(stderr, "selectViewBoothModel\n");
             fprintf(stderr, "parsing selectViewBoothModel, arg0=%s, arg1=%s\n", a[0].c_str(), a[1].c_str());
             ::viewboothSelectedCallback(viewerObj.selectViewBoothModel(a[0], asBool(a[1])));
         })},
        {"setViewBoothEnvironmentalOffset", 1,
         doneWhenRun([](const Args& a) { viewerObj.setViewBoothEnvironmentalOffset(asInt(a[0])); })},
        {"setViewBoothCurrentCode", 1,
         doneWhenRun([](const Args& a) { viewerObj.setViewBoothCurrentCode(asInt(a[0])); })},
        {"selectViewBoothHardcopyMode", 1,
         doneWhenRun([](const Args& a) { viewerObj.selectViewBoothHardcopyMode(asBool(a[0])); })},
        {"enableViewBoothUVMode", 1, doneWhenRun([](const Args& a) { viewerObj.enableViewBoothUVMode(asBool(a[0])); })},
        {"selectViewBoothIlluminant", 1, doneWhenRun([](const Args& a) { viewerObj.selectViewBoothIlluminant(a[0]); })},
        {"getCalibratorVersion", 0,
         doneWhenRun([](const Args&) { viewerObj.calibrationPluginVersionCallback(viewerObj.version()); })},
        {"checkLoadedProfileStatus", 0, doneWhenRun([](const Args&) {
             viewerObj.calibrationProcessStatusCallback(viewerObj.getLoadedProfileStatusText());
         })},
        {"reloadDisplayProfile", 0, doneWhenRun([](const Args&) { viewerObj.reloadDisplayProfile(true); })},
        {"reloadAllDisplayProfiles", 0, doneWhenRun([](const Args&) { viewerObj.reloadAllDisplayProfiles(true); })},
        {"resetCalibrationConnections", 0, doneWhenRun([](const Args&) { viewerObj.resetCalibrationConnections(); })},
        {"exportReport", 3,
         doneWhenRun([](const Args& a) { viewerObj.exportReport(asBool(a[0]), asBool(a[1]), a[2]); })},
    };
    return table;
}

void reportInvalid(const std::string& command)
{
    fprintf(stderr, "calibrator function invalid:\n%s\n\n\n", command.c_str());
}

} // namespace

// Strips the blanks first, then one pair of single quotes, then one pair of double quotes: " 'abc'
// " gives "abc". Blanks inside the quotes are kept, so "' a '" gives " a ".
std::string kxCleanCalibratorArgument(const std::string& argument)
{
    std::string a = argument;
    size_t start = 0;
    while (start < a.size() && isBlank(a[start]))
        ++start;
    a.erase(0, start);
    // After the leading blanks are gone, the first character is not blank, so the loop can stop at
    // one character without leaving a blank behind.
    while (a.size() >= 2 && isBlank(a.back()))
        a.pop_back();
    if (a.size() >= 2 && !isBlank(a.back()) && a.front() == '\'')
        a = a.substr(1, a.size() - 2);
    // Tested after the single quotes, so a double pair inside a single pair goes too: '"abc"'
    // gives abc. A lone quote character is too short for either test and stays.
    if (a.size() >= 2 && a.front() == '"')
        a = a.substr(1, a.size() - 2);
    return a;
}

// "1, 'abc', true" gives "1", "abc" and "true": the text is cut first and each piece is cleaned
// afterwards, so blanks after a comma do no harm.
std::vector<std::string> kxCalibratorCommandArguments(const std::string& argumentText)
{
    // Every comma cuts, also one inside quotes: senders never quote commas.
    std::vector<std::string> args = uiUtils::split(argumentText, ',');
    for (auto& a : args)
        a = kxCleanCalibratorArgument(a);
    return args;
}

// Turns a step's answer into the text for the status callback: "message:0" gives "position
// sensor", "message:5" an empty text, "error:no sensor" gives "no sensor". Anything else, an empty
// text included, counts as "success". The 8 and the 6 are the lengths of the two prefixes.
std::string kxMeasurementStepStatus(const std::string& s)
{
    // Message 0 asks the user to put the sensor on the patch; other messages need no text.
    if (s.rfind("message:", 0) == 0)
        return s.substr(8) == "0" ? "position sensor" : "";
    if (s.rfind("error:", 0) == 0)
        return s.substr(6);
    return "success";
}

// The names come in the order of the table.
std::vector<std::string> kxCalibratorCommandNames()
{
    std::vector<std::string> names;
    for (const auto& c : commandTable())
        names.emplace_back(c.name);
    return names;
}

// False can mean a malformed text, an unknown name, too few arguments or a command that failed;
// only the malformed text is also written to stderr.
bool kxExecuteCalibratorFunctionRequest(const std::string& command)
{
    // The first "(" and the last ")" mark the arguments, so brackets inside them survive:
    // "exportReport(1,0,a (b).txt)" passes "a (b).txt" as its third argument. Text after the last
    // ")" is ignored.
    const size_t open = command.find('(');
    const size_t close = command.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) {
        reportInvalid(command);
        return false;
    }
    // The name is not trimmed, so a blank before it or before the bracket makes the command
    // unknown.
    const std::string name = command.substr(0, open);
    for (const auto& c : commandTable()) {
        if (name != c.name)
            continue;
        // For "f(a)" the brackets stand at 1 and 3, so one character is taken from position 2;
        // "f()" gives an empty text.
        const Args args = kxCalibratorCommandArguments(command.substr(open + 1, close - open - 1));
        // Must come before the run, since the commands index their arguments without checking.
        if (args.size() < c.arguments)
            return false;
        return c.run(args);
    }
    return false;
}
