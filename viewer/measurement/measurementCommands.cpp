// The measurement panel's commands. Those that act on the panel do nothing while it is not
// open; the tolerance and the report need no panel. None of them ends the dispatch but the
// report's (see qorViewer::measPanelCheck).
#include "viewer/core/qorViewer.h"

#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/OSXServices.h"
#include "foundation/utils.h"
#include "viewer/measurement/qorMeasPanel.h"
#include "viewer/measurement/qorMeasurementState.h"

#include <filesystem>
#include <system_error>

namespace {

using Args = qorViewerCommand::Args;

// Arguments are compared with translated text, so a choice is recognised only if its sender used
// the same translation.
std::string tr(const std::string& text) { return ApplicationServices::translate(text); }

// A command on the open panel; nothing when the panel is not open.
qorViewerCommand onPanel(std::string name, size_t arguments, void (*work)(qorMeasPanel&, const Args&))
{
    // The lambda keeps just the function pointer, so a handler passed as work must capture
    // nothing. The shared pointer in panel keeps the panel alive until work returns. This wrapper
    // does not check the size of args, so the count given as arguments must cover the highest
    // index the handler reads.
    return {std::move(name), arguments, [work](qorViewer& viewer, const Args& args, void*, int64_t) {
                if (auto panel = viewer.getMeasPanel())
                    work(*panel, args);
            }};
}

} // namespace

// No entry holds a viewer or a panel: both are looked up when a command runs, so the table stays
// valid while panels open and close.
qorViewerCommands qorViewer::measPanelCommands()
{
    using C = qorViewerCommand;
    return {
        onPanel("measTypeOption", 1,
                [](qorMeasPanel& panel, const Args& args) { panel.updateMeasUI(args[0] == tr("Certification")); }),
        C::simple("labColorsCombo.changedTo", 1,
                  [](qorViewer& viewer, const Args& args) {
                      // This entry is given the viewer, not the panel, so it makes the open-panel
                      // test that onPanel makes for the others.
                      if (!viewer.getMeasPanel())
                          return;
                      qorVector3 lab{-1, -1, -1};
                      // The entry asks for one argument, so the size is tested before the second
                      // and third are read. "50", "10", "-20" give the Lab (50, 10, -20); "SHOW
                      // PROOF" or fewer than three parts leave all three at -1.
                      if (args[0] != tr("SHOW PROOF") && args.size() >= 3)
                          lab = {uiUtils::string2Float(args[0]), uiUtils::string2Float(args[1]),
                                 uiUtils::string2Float(args[2])};
                      viewer.setLAB_PatchRenderValue(lab, {-1, -1, -1, -1}, "");
                      viewer.setNeedsDisplay();
                  }),
        // The set's value travels Base64-encoded: a path may hold commas and parentheses.
        onPanel("mediaSetCombo.changedTo", 1,
                [](qorMeasPanel& panel, const Args& args) {
                    // The state is null when the panel has no viewer, hence the test before the
                    // flag is read. Outside certification a change of set is ignored.
                    if (const auto state = panel.measurement(); state && state->mCertificationSelected)
                        panel.mediaSetSelectionChanged(Base64::decode(args[0]));
                }),
        C::simple("mediaSetToleranceCombo.changedTo", 1,
                  [](qorViewer& viewer, const Args& args) {
                      // The method is static and works on the viewer's state alone, which is why
                      // the tolerance can change with the panel closed.
                      qorMeasPanel::mediaSetToleranceSelectionChanged(*viewer.mMeasurement, args[0]);
                  }),
        onPanel("sensorsCombo.changedTo", 1,
                [](qorMeasPanel& panel, const Args& args) { panel.sensorSelectionChanged(args[0], false); }),
        onPanel("measureColorMeasPanel", 1,
                [](qorMeasPanel& panel, const Args& args) { panel.measureColorMeasPanel(args[0] == "true"); }),
        onPanel("cancelMeasureColorMeasPanel", 0,
                [](qorMeasPanel& panel, const Args&) { panel.cancelMeasureColorMeasPanel(); }),
        onPanel("certifyMeasPanel", 3,
                [](qorMeasPanel& panel, const Args& args) {
                    // The first argument is not read but still holds its place: "x", "true",
                    // "false" means userClick and no finish. Text other than exactly "true" counts
                    // as false.
                    panel.certifyMeasPanel(false, args[1] == "true", args[2] == "true");
                }),
        onPanel("correlateMeasPanel", 2,
                [](qorMeasPanel& panel, const Args& args) {
                    panel.correlateMeasPanel(args[0] == "true", args[1] == "true");
                }),
        onPanel("cancelCertifyMeasPanel", 0,
                [](qorMeasPanel& panel, const Args&) {
                    // The flags are written after stopCertify returns, so whatever it leaves in
                    // them, the run ends as stopped and not running. mCorrelating is cleared as
                    // well, because the table has no separate command to cancel a correlation.
                    panel.stopCertify();
                    if (const auto state = panel.measurement()) {
                        state->mMediaSet.mStopped = true;
                        state->mMediaSet.mRunning = false;
                        state->mMediaSet.mCorrelating = false;
                    }
                }),
        C::simple("showCertificationDetails", 0,
                  [](qorViewer& viewer, const Args&) { viewer.mMeasurement->mMediaSet.showReport(); }),
        // Spot names come from the server: the spot list carries its values Base64-encoded.
        onPanel("spotColorsCombo.changedTo", 1,
                [](qorMeasPanel& panel, const Args& args) { panel.spotSelectionChanged(Base64::decode(args[0])); }),
        onPanel("adaptColorMeasPanel", 1,
                [](qorMeasPanel& panel, const Args& args) { panel.adaptColorMeasPanel(args[0] == "true"); }),
        onPanel("cancelAdaptColorMeasPanel", 0,
                [](qorMeasPanel& panel, const Args&) { panel.cancelAdaptColorMeasPanel(); }),
        onPanel("measureAdaptColorMeasPanel", 0,
                [](qorMeasPanel& panel, const Args&) { panel.measureAdaptColorMeasPanel(); }),
    };
}
