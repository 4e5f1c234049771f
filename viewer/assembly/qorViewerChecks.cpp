// The viewer's action dispatch: one table of the commands of its dialogs, bars and panels,
// each subsystem's rows in their fixed order of precedence, then the viewer's own remaining
// commands; and the subsystems' dispatchers, which run their own rows alone.
#include "viewer/core/qorViewer.h"

#include "qor_overdraw/uiActions.h"
#include "viewer/notes/qorNotesPanel.h"

#include <algorithm>
#include <cstdio>

// ---- rows ----

qorViewerCommand qorViewerCommand::call(std::string name, void (qorViewer::*operation)())
{
    return {std::move(name), 0, [operation](qorViewer& viewer, const Args&, void*, int64_t) { (viewer.*operation)(); }};
}

qorViewerCommand qorViewerCommand::withText(std::string name, void (qorViewer::*operation)(const std::string&))
{
    return {std::move(name), 1,
            [operation](qorViewer& viewer, const Args& args, void*, int64_t) { (viewer.*operation)(args.front()); }};
}

qorViewerCommand qorViewerCommand::withTextOrEmpty(std::string name, void (qorViewer::*operation)(const std::string&))
{
    return {std::move(name), 0, [operation](qorViewer& viewer, const Args& args, void*, int64_t) {
                (viewer.*operation)(args.empty() ? std::string() : args.front());
            }};
}

qorViewerCommand qorViewerCommand::simple(std::string name, size_t arguments, void (*work)(qorViewer&, const Args&))
{
    return {std::move(name), arguments,
            [work](qorViewer& viewer, const Args& args, void*, int64_t) { work(viewer, args); }};
}

// ---- the table ----

qorViewerCommandTable::qorViewerCommandTable(std::vector<qorViewerCommandSection> sections)
    : mSections(std::move(sections))
{
    // A name listed twice goes to its first row: an earlier subsystem keeps its commands.
    for (size_t s = 0; s < mSections.size(); ++s)
        for (size_t r = 0; r < mSections[s].rows.size(); ++r)
            mFirst.emplace(mSections[s].rows[r].name, std::make_pair(s, r));
}

const qorViewerCommand* qorViewerCommandTable::find(const std::string& command, std::string* section) const
{
    const auto found = mFirst.find(command);
    if (section)
        *section = found == mFirst.end() ? std::string() : mSections[found->second.first].name;
    return found == mFirst.end() ? nullptr : &mSections[found->second.first].rows[found->second.second];
}

qorViewerCommandTable::Outcome qorViewerCommandTable::run(const std::string& command,
                                                          const qorViewerCommand::Args& args, const RunRow& runRow,
                                                          const std::vector<std::string_view>& sections) const
{
    const qorViewerCommand* row = nullptr;
    const std::string* sectionName = nullptr;
    if (sections.empty()) {
        const auto found = mFirst.find(command);
        if (found != mFirst.end()) {
            sectionName = &mSections[found->second.first].name;
            row = &mSections[found->second.first].rows[found->second.second];
        }
    } else {
        for (const qorViewerCommandSection& section : mSections) {
            if (std::find(sections.begin(), sections.end(), section.name) == sections.end())
                continue;
            const auto match = std::find_if(section.rows.begin(), section.rows.end(),
                                            [&](const qorViewerCommand& r) { return r.name == command; });
            if (match != section.rows.end()) {
                sectionName = &section.name;
                row = &*match;
                break;
            }
        }
    }
    if (!row)
        return Outcome::unknown;
    if (args.size() < row->arguments) {
        fprintf(stderr, "missing arguments\n");
        return Outcome::refused;
    }
    runRow(*sectionName, *row);
    return Outcome::done;
}

namespace {

using Outcome = qorViewerCommandTable::Outcome;

Outcome runThroughTable(qorViewer& viewer, const std::string& command, const std::vector<std::string>& args, void* data,
                        int64_t number, const std::vector<std::string_view>& sections = {})
{
    return qorViewer::commandTable().run(
        command, args,
        [&](const std::string& section, const qorViewerCommand& row) {
            viewer.runCommand(section, row, args, data, number);
        },
        sections);
}

bool taken(Outcome outcome) { return outcome != Outcome::unknown; }

} // namespace

const qorViewerCommandTable& qorViewer::commandTable()
{
    // The order of precedence: the extra commands (context menu, desktop configuration,
    // calibration, alerts and window), print, e-mail, navigation, tool bar, notes panel,
    // note bar, sign-offs, info, measurement, effects and channels panels, then the panel
    // headers' and the thumbnail bar's commands.
    static const qorViewerCommandTable table({
        {"contextMenu", contextMenuCommands()},
        {"desktopConfig", desktopConfigCommands()},
        {"calibration", calibrationCommands()},
        {"extra", extraCommands()},
        {"print", printCommands()},
        {"email", emailCommands()},
        {"navigation", navigationCommands()},
        {"toolbar", toolbarCommands()},
        {"notesPanel", notesPanelCommands()},
        {"notebar", notebarCommands()},
        {"signoffsPanel", signoffsPanelCommands()},
        {"infoPanel", infoPanelCommands()},
        {"measPanel", measPanelCommands()},
        {"fxPanel", fxPanelCommands()},
        {"channelsPanel", channelsPanelCommands()},
        {"editColorArea", editColorAreaCommands()},
        {"panelHeader", panelHeaderCommands()},
    });
    return table;
}

void qorViewer::runCommand(const std::string& /*section*/, const qorViewerCommand& row,
                           const std::vector<std::string>& args, void* data, int64_t number)
{
    row.run(*this, args, data, number);
}

bool qorViewer::sharedListAction(const std::string& action)
{
    uiActions::mMaster = mLayerMaster;
    uiActions::mResourcePath = mConnectResourcesPath;
    return uiActions().dispatchAction(uiActions::getCommand(action), uiActions::getArgs(action));
}

bool qorViewer::viewerChecks(const std::string& command, const std::vector<std::string>& args, void* data,
                             int64_t number)
{
    return taken(runThroughTable(*this, command, args, data, number));
}

// ---- the subsystems' dispatchers: their own rows alone ----

bool qorViewer::extraCheck(const std::string& command, const std::vector<std::string>& args)
{
    // A command that came without its argument is not handled.
    return runThroughTable(*this, command, args, nullptr, 0,
                           {"contextMenu", "desktopConfig", "calibration", "extra"}) == Outcome::done;
}

bool qorViewer::contextMenuCheck(const std::string& command, const std::vector<std::string>& args)
{
    return taken(runThroughTable(*this, command, args, nullptr, 0, {"contextMenu"}));
}

bool qorViewer::desktopConfigCheck(const std::string& command, const std::vector<std::string>& args)
{
    return taken(runThroughTable(*this, command, args, nullptr, 0, {"desktopConfig"}));
}

bool qorViewer::calibrationCheck(const std::string& command, const std::vector<std::string>& args)
{
    return taken(runThroughTable(*this, command, args, nullptr, 0, {"calibration"}));
}

bool qorViewer::emailCheck(const std::string& command, const std::vector<std::string>& args)
{
    return runThroughTable(*this, command, args, nullptr, 0, {"email"}) == Outcome::done;
}

bool qorViewer::navigationCheck(const std::string& command, const std::vector<std::string>& args)
{
    return runThroughTable(*this, command, args, nullptr, 0, {"navigation"}) == Outcome::done;
}

bool qorViewer::toolbarCheck(const std::string& command, const std::vector<std::string>& args, void* data,
                             int64_t number)
{
    // The calibration dialogs' buttons the bar also answers have their rows with the
    // calibration, the white-point switch with the context menu. A command that came
    // without the arguments it reads is not handled.
    static const std::vector<std::string_view> kHandedOn = {"calibrate",
                                                            "calibrateSelectedMonitor",
                                                            "validateSelectedMonitor",
                                                            "checkSelfCalibrationResultInMonitor",
                                                            "toggleIgnoreSelfCalibration",
                                                            "cancelCalibrate",
                                                            "cancelValidate",
                                                            "cancelCalibrateSensor",
                                                            "cancelCalibrateStatus",
                                                            "queryDisplayDevicesList",
                                                            "querySensorDevicesList",
                                                            "closeReportPane",
                                                            "toggleSwitchProofWhitePointAndStartCalibration",
                                                            "launchCalibration",
                                                            "launchValidation",
                                                            "closeCalibration",
                                                            "continueCalibration",
                                                            "createSensorPositionPane",
                                                            "createReportPane",
                                                            "hideReportPane",
                                                            "initializeViewbooth",
                                                            "showValidationDetails"};
    if (std::find(kHandedOn.begin(), kHandedOn.end(), command) != kHandedOn.end())
        return runThroughTable(*this, command, args, data, number, {"calibration", "contextMenu"}) == Outcome::done;
    return runThroughTable(*this, command, args, data, number, {"toolbar"}) == Outcome::done;
}

bool qorViewer::notesPanelCheck(const std::string& command, const std::vector<std::string>& args)
{
    // A command refused for missing arguments is not handled: the next dispatcher may try.
    return runThroughTable(*this, command, args, nullptr, 0, {"notesPanel"}) == Outcome::done;
}

bool qorViewer::notebarCheck(const std::string& command, const std::vector<std::string>& args)
{
    // The note tool bar answers only while a note is being edited.
    auto panel = getNotesPanel();
    if (!panel || !panel->getEditedNote())
        return false;
    return taken(runThroughTable(*this, command, args, nullptr, 0, {"notebar"}));
}

bool qorViewer::signoffsPanelCheck(const std::string& command, const std::vector<std::string>& args)
{
    // A command refused for missing arguments is not handled: the next dispatcher may try.
    return runThroughTable(*this, command, args, nullptr, 0, {"signoffsPanel"}) == Outcome::done;
}

bool qorViewer::infoPanelCheck(const std::string& command, const std::vector<std::string>& args)
{
    // A command that came without its argument is not handled; the context menu's entries
    // close the menu before they notice.
    if (runThroughTable(*this, command, args, nullptr, 0, {"infoPanel"}) != Outcome::done)
        return false;
    return !(args.empty() && isInfoPanelMenuEntry(command));
}

bool qorViewer::measPanelCheck(const std::string& command, const std::vector<std::string>& args)
{
    // Only the report ends the dispatch; every other panel command is offered on.
    return runThroughTable(*this, command, args, nullptr, 0, {"measPanel"}) == Outcome::done &&
           command == "showCertificationDetails";
}

bool qorViewer::fxPanelCheck(const std::string& command, const std::vector<std::string>& args)
{
    // A command that came without its argument is not handled.
    return runThroughTable(*this, command, args, nullptr, 0, {"fxPanel"}) == Outcome::done;
}

bool qorViewer::channelsPanelCheck(const std::string& command, const std::vector<std::string>& args)
{
    // Only the colour edit area's APPLY ends the dispatch; every other command is offered on.
    return runThroughTable(*this, command, args, nullptr, 0, {"channelsPanel"}) == Outcome::done &&
           command == "applyChannelEditColor";
}
