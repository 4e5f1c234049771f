// The viewer's action dispatch: the dispatchers of its panels, bars and dialogs in their
// fixed order, then the viewer's own remaining commands.
#include "viewer/core/qorViewer.h"

#include "qor_overdraw/uiActions.h"

#include <cstdio>

namespace {
// A command that needs an argument and came without one.
bool missingArgument(const std::vector<std::string>& args)
{
    if (!args.empty())
        return false;
    fprintf(stderr, "missing arguments\n");
    return true;
}
} // namespace

bool qorViewer::sharedListAction(const std::string& action)
{
    uiActions::mMaster = mLayerMaster;
    uiActions::mResourcePath = mConnectResourcesPath;
    return uiActions().dispatchAction(uiActions::getCommand(action), uiActions::getArgs(action));
}

bool qorViewer::viewerChecks(const std::string& command, const std::vector<std::string>& args, void* data,
                             int64_t number)
{
    if (extraCheck(command, args) || printCheck(command, args) || emailCheck(command, args) ||
        navigationCheck(command, args) || toolbarCheck(command, args, data, number) || notesPanelCheck(command, args) ||
        notebarCheck(command, args) || signoffsPanelCheck(command, args) || infoPanelCheck(command, args) ||
        measPanelCheck(command, args) || fxPanelCheck(command, args) || channelsPanelCheck(command, args))
        return true;

    // The panel headers' and the thumbnail bar's commands.
    if (command == "showPannelFrame4") {
        if (!missingArgument(args))
            showPannelFrame4(args.front());
        return true;
    }
    if (command == "panelsLock") {
        panelsLock();
        return true;
    }
    if (command == "copyPasteImageName") {
        copyPasteImageName();
        return true;
    }
    if (command == "clearImageSearchField") {
        clearImageSearchField();
        return true;
    }
    if (command == "thumbImagesSearchFilterChanged") {
        if (!missingArgument(args))
            thumbImagesSearchFilterChanged(args.front());
        return true;
    }
    if (command == "thumbImagesSignoffFilterChanged") {
        if (!missingArgument(args))
            thumbImagesSignoffFilterChanged(args.front());
        return true;
    }
    return false;
}

// The print dialog, the notes panel and its markup strip, the
// sign-off panel, the info, measurement, effects and channels panels bring their own
// commands; until they are built here, none of their commands is taken.
bool qorViewer::printCheck(const std::string&, const std::vector<std::string>&) { return false; }
bool qorViewer::notesPanelCheck(const std::string&, const std::vector<std::string>&) { return false; }
bool qorViewer::notebarCheck(const std::string&, const std::vector<std::string>&) { return false; }
bool qorViewer::signoffsPanelCheck(const std::string&, const std::vector<std::string>&) { return false; }
bool qorViewer::infoPanelCheck(const std::string&, const std::vector<std::string>&) { return false; }
bool qorViewer::measPanelCheck(const std::string&, const std::vector<std::string>&) { return false; }
bool qorViewer::fxPanelCheck(const std::string&, const std::vector<std::string>&) { return false; }
bool qorViewer::channelsPanelCheck(const std::string&, const std::vector<std::string>&) { return false; }
