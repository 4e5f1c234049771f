// The print and download-for-print commands: the dialogs' actions and the print job's own
// chain of steps.
#include "foundation/utils.h"
#include "viewer/core/qorLayoutViewDesktop.h"
#include "viewer/core/qorViewer.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

using C = qorViewerCommand;
using Args = C::Args;

int32_t number(const std::string& text) { return uiUtils::leadingInt(text); }

// The dialogs' field commands are done with once handled; the others go on to the later
// dispatchers after being carried out.
constexpr std::array<const char*, 5> kFinalCommands = {
    "printTitleChanged", "printFromPageChanged", "printToPageChanged", "setEnablePagesRange", "setEnablePrintTitle"};

} // namespace

qorViewerCommands qorViewer::printCommands()
{
    return {
        C::withText("sourceProfiles4DownloadCombo.changedTo", &qorViewer::sourceProfiles4DownloadComboChanged),
        C::simple("checkDownloadForPrintCompleted", 4,
                  [](qorViewer& v, const Args& a) {
                      v.checkDownloadForPrintCompleted(number(a[0]), number(a[1]), number(a[2]), number(a[3]));
                  }),
        // The paper is read when printing starts.
        C::simple("printPaperCombo.changedTo", 1, [](qorViewer&, const Args&) {}),
        C::call("cancelPrint", &qorViewer::cancelPrint),
        C::call("cancelDownload4Print", &qorViewer::cancelDownload4Print),
        C::call("printJob", &qorViewer::printJob),
        C::call("download4PrintJob", &qorViewer::download4PrintJob),
        C::call("printDownloadedFile", &qorViewer::printDownloadedFile),
        C::simple("readyPrint", 1,
                  [](qorViewer& v, const Args& a) {
                      // The window's pending messages first, so the bar shows the last page.
                      if (v.mDesktopWindow)
                          v.mDesktopWindow->processMessages(30);
                      v.readyPrint(number(a[0]));
                  }),
        C::call("openPrintFile", &qorViewer::openPrintFile),
        C::call("exportPrintableHTML", &qorViewer::exportPrintableHTML),
        // An emptied title field sends no argument: the empty title.
        C::withTextOrEmpty("printTitleChanged", &qorViewer::printTitleChanged),
        C::withText("printFromPageChanged", &qorViewer::printFromPageChanged),
        C::withText("printToPageChanged", &qorViewer::printToPageChanged),
        C::simple("setEnablePagesRange", 1,
                  [](qorViewer& v, const Args& a) { v.setEnablePrintPagesFromTo(a[0] == "All Files and Pages"); }),
        C::simple("setEnablePrintTitle", 1,
                  [](qorViewer& v, const Args& a) { v.setEnablePrintTitleEditing(a[0] == "true"); }),
    };
}

bool qorViewer::printCheck(const std::string& command, const std::vector<std::string>& args)
{
    const auto outcome = commandTable().run(
        command, args,
        [&](const std::string& section, const qorViewerCommand& row) { runCommand(section, row, args, nullptr, 0); },
        {"print"});
    return outcome == qorViewerCommandTable::Outcome::done &&
           std::find(kFinalCommands.begin(), kFinalCommands.end(), command) != kFinalCommands.end();
}
