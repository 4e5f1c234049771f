// The info, effects and channels panels' commands. The info and effects panels take none
// until they are built here; the channels panel's rows, header and read-outs send theirs.
#include "viewer/core/qorViewer.h"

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

} // namespace

qorViewerCommands qorViewer::infoPanelCommands() { return {}; }

qorViewerCommands qorViewer::fxPanelCommands() { return {}; }

qorViewerCommands qorViewer::channelsPanelCommands()
{
    using C = qorViewerCommand;
    return {
        C::call("fit", &qorViewer::fit),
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
        // A server call the page reports as failed (the operation and its subject in Base64).
        C::simple("webServiceFailed", 1,
                  [](qorViewer& viewer, const C::Args& args) {
                      viewer.webServiceFailed(args[0], args.size() > 1 ? args[1] : std::string());
                  }),
    };
}
