// The info and channels panels' commands: their controls, headers and read-outs send them.
// The effects panel's rows and those of the channels' effects boxes live in viewer/fx/.
#include "viewer/core/qorViewer.h"

#include "foundation/Base64.h"
#include "server/qorPrintProcess.h"
#include "server/qorProofImage.h"
#include "viewer/core/qorImg.h"
#include "viewer/panels/qorChannelsPanel.h"

#include <cstdio>
#include <cstdlib>

namespace {

// A command of one row index, read with the C library's integer conversion (text that is
// no number gives 0).
qorViewerCommand indexed(std::string name, void (qorViewer::*operation)(int32_t))
{
    qorViewerCommand command;
    command.name = std::move(name);
    command.arguments = 1;
    command.run = [operation](qorViewer& viewer, const qorViewerCommand::Args& args, void*, int64_t) {
        (viewer.*operation)(std::atoi(args[0].c_str()));
    };
    return command;
}

// The print-process context menu's entries: the menu closes first, even when the process
// name (Base64) is missing; then "missing arguments" and nothing more.
qorViewerCommand menuEntry(std::string name, void (*work)(qorViewer&, const std::string&))
{
    qorViewerCommand command;
    command.name = std::move(name);
    command.arguments = 0;
    command.run = [work](qorViewer& viewer, const qorViewerCommand::Args& args, void*, int64_t) {
        viewer.closeContextMenu();
        if (args.empty()) {
            fprintf(stderr, "missing arguments\n");
            return;
        }
        work(viewer, Base64::decode(args[0]));
    };
    return command;
}

// An argument as the action text carries it, without the blanks around it.
std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Marks the request on the current image, which sends it at its next set-up.
void requestSpotNames(qorViewer& viewer, bool revert)
{
    auto img = viewer.selectedImg();
    std::fprintf(stderr, "spot names: %s asked%s\n", revert ? "revert" : "apply", img ? "" : " without an image");
    if (!img) {
        viewer.enableChannelsPanelDone(false);
        return;
    }
    if (revert)
        img->mRevertChannelNames = true;
    else
        img->mApplyChannelNames = true;
    img->setNeedsSetup();
    viewer.setNeedsDisplay();
}

} // namespace

bool qorViewer::isInfoPanelMenuEntry(const std::string& command)
{
    return command == "deleteFlexoProcess" || command == "duplicateFlexoProcess" || command == "editFlexoProcess";
}

// The order counts: the first row of a name takes it, so the panel lock comes first.
qorViewerCommands qorViewer::infoPanelCommands()
{
    using C = qorViewerCommand;
    qorViewerCommands rows = {
        C::call("panelsLock", &qorViewer::panelsLock),
        C::withText("sourceProfilesCombo.changedTo", &qorViewer::sourceProfilesComboChanged),
        C::withText("scanProfilesCombo.changedTo", &qorViewer::scanProfilesComboChanged),
        C::withText("simProfilesCombo.changedTo", &qorViewer::simProfilesComboChanged),
        C::withText("printProcessesCombo.changedTo", &qorViewer::printProcessesCombochangedTo),
        C::simple("renderingIntentCombo.changedTo", 1,
                  [](qorViewer& viewer, const C::Args& args) { viewer.commitRenderingIntent(args[0], true); }),
        C::call("commitFileInfo", &qorViewer::freeSplineEditor),
        C::call("toggleFlexoCurveLookLinear", &qorViewer::toggleFlexoCurveLookLinear),
        C::call("toggleAutoApplyFlexoCurve", &qorViewer::toggleAutoApplyFlexoCurve),
        C::simple("applyFlexoCurve", 0, [](qorViewer& viewer, const C::Args&) { viewer.applyFlexoCurve(true); }),
        C::call("renameFlexoProcessStart", &qorViewer::renameFlexoProcessStart),
        C::call("renameFlexoProcessDone", &qorViewer::renameFlexoProcessDone),
        C::call("editFlexoProcessValueDone", &qorViewer::editFlexoProcessValueDone),
        C::simple("editFlexoProcessPercentageStart", 1,
                  [](qorViewer& viewer, const C::Args& args) {
                      viewer.editFlexoProcessPercentageStart(std::atoi(args[0].c_str()));
                  }),
        C::call("editFlexoProcessValueCancel", &qorViewer::editFlexoProcessValueCancel),
        C::call("deleteCurrentFlexoProcess", &qorViewer::deleteCurrentFlexoProcess),
        menuEntry("deleteFlexoProcess",
                  [](qorViewer& viewer, const std::string& name) { viewer.deleteFlexoProcess(name); }),
        menuEntry("duplicateFlexoProcess",
                  [](qorViewer& viewer, const std::string& name) {
                      // A cancelled duplicate gives the image back the process it had
                      // before this menu entry.
                      if (auto image = viewer.mCurrentProofImage)
                          viewer.setFlexoProcessToRestore(image->printProcess.mIsDefault
                                                              ? qorPrintProcess::projectDefaultPrintProcess
                                                              : image->printProcess.mName);
                      viewer.commitPrintProcess(name, true);
                      if (auto image = viewer.mCurrentProofImage)
                          viewer.duplicateFlexoProcess(image->printProcess);
                  }),
        menuEntry("editFlexoProcess",
                  [](qorViewer& viewer, const std::string& name) {
                      viewer.commitPrintProcess(name, true);
                      viewer.editFlexoProcess(name);
                  }),
        C::call("cancelFlexoProcessEdit", &qorViewer::cancelFlexoProcessEdit),
        C::call("linearizeFlexoCurve", &qorViewer::linearizeFlexoCurve),
        C::call("linearizeCurrentFlexoCurve", &qorViewer::linearizeCurrentFlexoCurve),
        C::call("uploadFlexoProcess2Server", &qorViewer::uploadFlexoProcess2Server),
        C::simple("flexoEditorChannelsSelectionChanged", 1,
                  [](qorViewer& viewer, const C::Args& args) {
                      viewer.flexoEditorChannelsSelectionChanged(Base64::decode(args[0]), false);
                  }),
        // Channel keys come in Base64: spot channels are named by the server.
        C::simple("flexoResetChannelPressed", 1,
                  [](qorViewer& viewer, const C::Args& args) {
                      const std::string channel = Base64::decode(args[0]);
                      viewer.flexoResetChannelPressed(channel);
                      viewer.selectFlexoChannel(channel);
                  }),
    };
    // The papers, substrates and profile uploads (infoPanelPapers.cpp).
    for (auto& row : papersCommands())
        rows.push_back(std::move(row));
    return rows;
}

qorViewerCommands qorViewer::channelsPanelCommands()
{
    using C = qorViewerCommand;
    qorViewerCommands rows = {
        // "fit" is the tool bar's row.
        indexed("toggleChannel", &qorViewer::toggleChannel),
        // Sent when a row's control is released: nothing further to do.
        C::simple("setChannelDirty", 1, [](qorViewer&, const C::Args&) {}),
        indexed("updateSpotColor", &qorViewer::updateSpotColor),
        indexed("toggleOpacityChannel", &qorViewer::toggleOpacityChannel),
        indexed("toggleEditChannelOpacity100", &qorViewer::toggleEditChannelOpacity100),
        indexed("toggleSelectChannelMetallic", &qorViewer::toggleSelectChannelMetallic),
        indexed("moveChannelUp", &qorViewer::moveChannelUp),
        indexed("moveChannelDown", &qorViewer::moveChannelDown),
        C::simple("checkRefreshChannelsPanel", 0,
                  [](qorViewer& viewer, const C::Args&) {
                      if (viewer.panelSelected() == "channels")
                          viewer.togglePanel("channels", false);
                  }),
        // The spot-library picker. Library values and colour names arrive in Base64.
        C::simple("pantoneLibsCombo.changedTo", 1,
                  [](qorViewer& viewer, const C::Args& args) {
                      const bool clearFirst = args.size() < 2 || trimmed(args[1]) == "true";
                      viewer.pantoneLibraryChosen(Base64::decode(trimmed(args[0])), clearFirst);
                  }),
        C::simple("channelsPanelSetPantonesList", 1,
                  [](qorViewer& viewer, const C::Args& args) {
                      viewer.channelsPanelSetPantonesList(Base64::decode(trimmed(args[0])));
                  }),
        // The search field sends its text on every change; erased to nothing, its action
        // carries no argument, which is an empty search showing every colour again.
        C::withTextOrEmpty("pantoneSearch", &qorViewer::pantoneSearch),
        indexed("resizePantoneCombo", &qorViewer::resizePantoneCombo),
        C::simple("createPantoneLibObjects", 0,
                  [](qorViewer& viewer, const C::Args&) {
                      if (auto panel = viewer.getChannelsPanel())
                          panel->createPantoneLibObjects(0);
                      viewer.enableChannelsPanelDone(false);
                  }),
        C::simple("validateFloatingColor", 5,
                  [](qorViewer& viewer, const C::Args& args) {
                      viewer.validateFloatingColor(std::atoi(args[0].c_str()), Base64::decode(trimmed(args[1])),
                                                   static_cast<float>(std::atof(args[2].c_str())),
                                                   static_cast<float>(std::atof(args[3].c_str())),
                                                   static_cast<float>(std::atof(args[4].c_str())));
                  }),
        // The two buttons ask the image's set-up to send the names or restore them.
        C::simple("applyChannelNameChanges", 0,
                  [](qorViewer& viewer, const C::Args&) { requestSpotNames(viewer, false); }),
        C::simple("revertChannelNameChanges", 0,
                  [](qorViewer& viewer, const C::Args&) { requestSpotNames(viewer, true); }),
        // The library manifest chains' steps.
        C::call("downloadObsoleteSpotsManifest", &qorViewer::downloadObsoleteSpotsManifest),
        C::call("downloadDefaultSpotsManifest", &qorViewer::downloadDefaultSpotsManifest),
        C::call("downloadCompanySpotsManifest", &qorViewer::downloadCompanySpotsManifest),
        C::call("downloadObsoletePapersManifest", &qorViewer::downloadObsoletePapersManifest),
        C::call("downloadDefaultPapersManifest", &qorViewer::downloadDefaultPapersManifest),
        C::call("downloadCompanyPapersManifest", &qorViewer::downloadCompanyPapersManifest),
        C::call("downloadDefaultSubstratesManifest", &qorViewer::downloadDefaultSubstratesManifest),
        C::call("downloadCompanySubstratesManifest", &qorViewer::downloadCompanySubstratesManifest),
        // The panes under a row: ink characteristics, edit colour and measure.
        indexed("showEditColor", &qorViewer::showEditColor),
        indexed("showChannelMeasure", &qorViewer::showChannelMeasure),
        indexed("showChannelInfo", &qorViewer::showChannelInfo),
        C::simple("applyChannelMeasure", 0, [](qorViewer&, const C::Args&) {}),
        C::call("measureChannelMeasure", &qorViewer::measureChannelMeasure),
        C::call("browseMeasFolder", &qorViewer::browseMeasFolder),
        C::simple("measOriginSelected", 1, [](qorViewer&, const C::Args&) {}),
        // The instrument combo's item data is the plug-in name in Base64.
        C::simple("sourceMeasurePluginCombo.changedTo", 1,
                  [](qorViewer& viewer, const C::Args& args) {
                      viewer.sourceMeasurePluginCombochangedTo(Base64::decode(trimmed(args[0])));
                  }),
        C::call("cancelChannelMeasure", &qorViewer::cancelChannelMeasure),
        C::call("cancelChannelInfo", &qorViewer::cancelChannelInfo),
        C::call("saveChannelInfo", &qorViewer::saveChannelInfo),
        C::withText("channelInfoProcessSelected", &qorViewer::channelInfoProcessSelected),
        C::simple("flexoCurveCellEdited", 2,
                  [](qorViewer& viewer, const C::Args& args) {
                      viewer.flexoCurveCellEdited(std::atoi(args[0].c_str()), trimmed(args[1]));
                  }),
        C::simple("selectedColorInAreaGroup", 3,
                  [](qorViewer& viewer, const C::Args& args) {
                      viewer.selectedColorInAreaGroup("rgb(" + args[0] + "," + args[1] + "," + args[2] + ")");
                  }),
        C::call("cancelChannelEditColor", &qorViewer::cancelChannelEditColor),
        C::call("saveChannelEditColor", &qorViewer::saveChannelEditColor),
        C::call("applyChannelEditColor", &qorViewer::applyChannelEditColor),
        // A server call the page reports as failed (the operation and its subject in Base64).
        C::simple("webServiceFailed", 1,
                  [](qorViewer& viewer, const C::Args& args) {
                      viewer.webServiceFailed(args[0], args.size() > 1 ? args[1] : std::string());
                  }),
    };
    // The channels' effects boxes, after the panel's own rows.
    for (auto& row : channelFxCommands())
        rows.push_back(std::move(row));
    return rows;
}
