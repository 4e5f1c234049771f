// The tool bar's commands, in their order: the bar's own controls, the calibration dialogs'
// buttons it forwards, the proof and notes updates the page sends back through it, window
// level, resolution and the effects switch. Most controls release the measure tool first,
// so that a click elsewhere on the bar ends a measurement in progress.
#include "app/qorViewerInstance.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "server/qorProofImage.h"
#include "viewer/core/qorViewer.h"
#include "viewer/toolbar/qorToolbarState.h"
#include "viewer/core/qorImg.h"

namespace {

using C = qorViewerCommand;
using Args = C::Args;

// An update the page sent: handed to the viewer's runtime instance, when it still has one.
// The notes update decodes its Base64 itself.
C update(const char* name, void (qorViewerInstance::*receive)(const std::string&))
{
    // The receiver is captured by value because the row outlives this call; a captured reference
    // to the parameter would dangle.
    return {name, 1, [receive](qorViewer& viewer, const Args& args, void*, int64_t) {
                // The instance is looked up when the update arrives, so a row built earlier never
                // holds on to one. args.front() needs at least one argument.
                if (auto instance = viewer.viewerInstance())
                    ((*instance).*receive)(args.front());
            }};
}

// Releases the measure tool, then runs the operation.
C released(const char* name, void (qorViewer::*operation)())
{
    // Only an operation that takes no arguments and returns nothing fits here; commands that read
    // arguments or flip a flag spell out the release themselves.
    return {name, 0, [operation](qorViewer& viewer, const Args&, void*, int64_t) {
                viewer.untoggleMeasureTool();
                (viewer.*operation)();
            }};
}

// Does nothing while the curve editor of print processes is open, yet counts as handled.
C unlessEditing(const char* name, void (*work)(qorViewer&))
{
    // The work is a plain function pointer, so the lambdas given to it must capture nothing and
    // reach their state through the viewer.
    return {name, 0, [work](qorViewer& viewer, const Args&, void*, int64_t) {
                // Asked at each press, not when the table is built: once the editor closes, the
                // same row works again.
                if (!viewer.isPrintProcessEditorUp())
                    work(viewer);
            }};
}

// The components are joined as the text they arrive in: "255", "0", "64" give "rgb(255,0,64)".
// Three arguments must be there, as both callers declare.
std::string rgbText(const Args& a) { return "rgb(" + a[0] + "," + a[1] + "," + a[2] + ")"; }

} // namespace

// The names are the page's and may differ from the operation behind them: compareDiff runs
// toggleCompareDiff, which follows the button's state, and not compareDiff, which always starts
// the effect. The rows keep no viewer; each handler is given one when it runs.
qorViewerCommands qorViewer::toolbarCommands()
{
    return {
        C::simple("refreshProof", 0,
                  [](qorViewer& v, const Args&) {
                      // The alert goes before the refresh: removed afterwards, it could be one the
                      // refresh itself had put up.
                      v.removeGroup("alertDialogLast");
                      v.untoggleMeasureTool();
                      v.refreshProof();
                  }),
        C::simple("refreshNotesCurrentImage", 0,
                  [](qorViewer& v, const Args&) {
                      v.removeGroup("alertDialogLast");
                      v.untoggleMeasureTool();
                      // With no current image there is no ID to refresh notes for; the alert is
                      // gone and the measure tool released all the same.
                      if (v.mCurrentProofImage)
                          v.refreshImageNotes(v.mCurrentProofImage->proofImageID);
                  }),
        C::simple("untoggleMeasureTool", 0,
                  [](qorViewer& v, const Args&) {
                      v.untoggleMeasureTool();
                      // No operation follows the release here, so the redraw is asked for
                      // explicitly.
                      v.setNeedsDisplay();
                  }),
        C::simple("magnificationFieldEdited", 2,
                  [](qorViewer& v, const Args& a) {
                      v.untoggleMeasureTool();
                      // The first argument, the slider's ID, is ignored; the second is the
                      // percentage in Base64. With a maximum of 200, a typed 250 gives zoom 2.0,
                      // and a typed 5 is raised to 0.1. While the image is still setting up, the
                      // zoom is stored and applied later.
                      v.magnificationFieldEdited(a[0], a[1]);
                  }),
        C::call("showMeasureUnits", &qorViewer::showMeasureUnits),
        C::call("toggleMeasureNote", &qorViewer::pressMeasureButton),
        C::withText("measureUnitsChanged", &qorViewer::measureUnitsChanged),
        C::simple("goToPage", 1,
                  [](qorViewer& v, const Args& a) {
                      v.untoggleMeasureTool();
                      // The Base64 page number is held between 1 and the page count: of 8 pages,
                      // 12 goes to 8 and 0 to 1. The current page only has its field rewritten.
                      v.goToPage(a[0]);
                  }),
        released("rotate", &qorViewer::rotate90),
        released("fit", &qorViewer::fit),
        C::simple("gamut", 0,
                  [](qorViewer& v, const Args&) {
                      v.untoggleMeasureTool();
                      // Flipped before the check, which hands the flag as it stands to every image
                      // that has a view.
                      v.mGamutWarning = !v.mGamutWarning;
                      v.checkGamutWarning();
                  }),
        C::simple("tic", 0,
                  [](qorViewer& v, const Args&) {
                      v.untoggleMeasureTool();
                      v.mToolbar->mTICWarning = !v.mToolbar->mTICWarning;
                      // Sends the new flag with the ink limit as a ratio: 300 percent becomes 3.0,
                      // and 400 is taken when there are no viewer parameters.
                      v.checkTICWarning();
                  }),
        released("lifeSize", &qorViewer::lifeSize),
        released("actualPixels", &qorViewer::actualPixels),
        released("zoomSlider", &qorViewer::zoomSlider),
        released("openPrintDialog", &qorViewer::openPrintDialog),
        released("download4Print", &qorViewer::download4Print),
        released("openEmailDialog", &qorViewer::openEmailDialog),
        // The calibration dialogs' buttons and the white-point switch are the calibration's
        // and the context menu's rows; toolbarCheck hands them on.
        released("startCompareMode", &qorViewer::startCompareMode),
        C::call("compareFlash", &qorViewer::toggleCompareFlash),
        C::call("compareDiff", &qorViewer::toggleCompareDiff),
        C::call("compareSimilar", &qorViewer::toggleCompareSimilar),
        C::call("goBack", &qorViewer::goBack),
        C::call("showCompareDiffColorPicker", &qorViewer::showCompareDiffColorPicker),
        C::call("showCompareSimilarColorPicker", &qorViewer::showCompareSimilarColorPicker),
        released("toggleLock", &qorViewer::toggleDock),
        C::simple("toggleContextMenu", 0,
                  [](qorViewer& v, const Args&) {
                      auto img = v.selectedImg();
                      if (!img)
                          return;
                      const qorRect& r = img->getRect();
                      // The menu opens 20 units left of and above the image's centre: a rectangle
                      // from 100 to 500 across and 50 to 350 down gives 280, 180.
                      v.createContextMenu(img, static_cast<int>((r.left + r.right) / 2 - 20),
                                          static_cast<int>((r.top + r.bottom) / 2 - 20));
                  }),
        released("toggleLinkImages", &qorViewer::toggleLinkImages),
        C::call("adjustDockedGroups", &qorViewer::adjustOverlappingGroups),
        C::simple("colorDiffPicked", 3,
                  [](qorViewer& v, const Args& a) {
                      // The colour is set first, so the comparison started next already has it.
                      v.colorDiffPicked(rgbText(a));
                      // Starts the effect directly instead of through its toggle: a picked colour
                      // turns the comparison on even if its button was off, and leaves the record
                      // of the last press alone.
                      v.compareDiff();
                  }),
        C::simple("colorSimilarPicked", 3,
                  [](qorViewer& v, const Args& a) {
                      v.colorSimilarPicked(rgbText(a));
                      // Also stops the flash timer and turns the flash and difference buttons off,
                      // since at most one effect is on.
                      v.compareSimilar();
                  }),
        released("boothBright", &qorViewer::boothBright),
        released("boothDim", &qorViewer::boothDim),
        released("boothProof", &qorViewer::boothProof),
        released("toggleUV", &qorViewer::toggleUV),
        C::call("setTopLevel", &qorViewer::setTopLevel),
        C::call("setNormalLevel", &qorViewer::setNormalLevel),
        C::call("mail", &qorViewer::untoggleMeasureTool),
        update("updateProofCallback", &qorViewerInstance::updateProofCallback),
        update("updateReadOnlyProofCallback", &qorViewerInstance::updateReadOnlyProofCallback),
        update("updateNotesCallback", &qorViewerInstance::updateNotesCallback),
        C::call("toggle4k", &qorViewer::toggle4k),
        unlessEditing("toggleFX", [](qorViewer& v) { v.toggleFX(!v.mFxMode, true); }),
        unlessEditing("startDragResize", [](qorViewer& v) { v.startDragResize(); }),
    };
}

void qorViewer::toggle4k()
{
    // The setting is static, shared by the whole process and not kept per viewer.
    uiScaler::enableDPI(!uiScaler::mHighDPI);
    // Refreshed only after the switch, so that the refresh runs under the new setting.
    refreshProof();
}
