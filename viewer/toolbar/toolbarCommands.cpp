// The tool bar's commands: the proof and notes updates the page sends back through it, and
// the e-mail, print and download-for-print dialogs it opens.
#include "app/qorViewerInstance.h"
#include "viewer/core/qorViewer.h"

namespace {

using Args = qorViewerCommand::Args;

// An update the page sent: handed to the viewer's runtime instance, when it still has one.
qorViewerCommand update(const char* name, void (qorViewerInstance::*receive)(const std::string&))
{
    return {name, 1, [receive](qorViewer& viewer, const Args& args, void*, int64_t) {
                if (auto instance = viewer.viewerInstance())
                    ((*instance).*receive)(args.front());
            }};
}

} // namespace

qorViewerCommands qorViewer::toolbarCommands()
{
    return {
        update("updateProofCallback", &qorViewerInstance::updateProofCallback),
        update("updateReadOnlyProofCallback", &qorViewerInstance::updateReadOnlyProofCallback),
        update("updateNotesCallback", &qorViewerInstance::updateNotesCallback),
        qorViewerCommand::call("openEmailDialog", &qorViewer::openEmailDialog),
        qorViewerCommand::call("openPrintDialog", &qorViewer::openPrintDialog),
        qorViewerCommand::call("download4Print", &qorViewer::download4Print),
    };
}
