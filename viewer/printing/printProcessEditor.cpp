// The curve editor's side of the viewer: opening it on the current image's process, its
// description, the channel commands, the point value window's start and end, and the
// change callback that writes a finished curve into every image using the process.
#include "viewer/printing/printProcessEditor.h"

#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/logz.h"
#include "foundation/utils.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectListItem.h"
#include "qor_overdraw/qorUIObjectListView.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_osspecific.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "qor_overdraw/uiBuilder.h"
#include "server/qorPrintProcess.h"
#include "server/qorProofImage.h"
#include "server/qorServerPrefs.h"
#include "server/qorViewerParams.h"
#include "viewer/core/qorViewer.h"
#include "viewer/core/qorImg.h"
#include "viewer/printing/FlexoValueEditWindow.h"
#include "viewer/printing/printProcessBlob.h"
#include "viewer/printing/qorSplineEditorDialog.h"

#include <algorithm>
#include <cctype>

namespace {

// Runs the print-process curve editor as a named interface group that the methods look up again on
// each call, so no pointer to it is kept here. The nodes of the shown channel are copied from the
// current image's process into the dialog's value and percent lists, edited there, and handed back
// through applyFlexoCurve. The host object leads changes to splineEditorChanged, which stores them
// as text per channel. An empty channel text means that the channel follows its reference, "Spots"
// or "All". Whatever replaces the dialog's lists must therefore apply pending edits first if they
// are to survive.
const char* const kEditor = "splineEditor";
// A switch's caption starts right of its 32-wide switch picture, as the other switches' do.
constexpr int32_t kSwitchCaptionX = 40;

std::string lowered(std::string text)
{
    // The cast keeps negative char values, as in non-ASCII names, out of tolower, where they would
    // be undefined behaviour.
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The two lists stay parallel: entry i of both belongs to node i, with the output as value and the
// input as percent. Code that adds or removes a node must change both.
void splitNodes(const std::vector<qorFlexoEntry>& nodes, std::vector<float>& values, std::vector<float>& percents)
{
    values.clear();
    percents.clear();
    for (const qorFlexoEntry& node : nodes) {
        values.push_back(node.output);
        percents.push_back(node.input);
    }
}

std::string curveText(const qorPrintProcess& process, const std::string& channel)
{
    // Looks up with find, since indexing the map would add an entry for a channel that has none. A
    // missing channel and one with empty text give the same answer.
    const auto found = process.mCurves.find(channel);
    return found == process.mCurves.end() ? std::string() : found->second;
}

std::string infoLine(const std::string& process, const std::string& channel)
{
    return "Process: `" + process + "`, Channel: `" + channel + "`";
}

// An index past the end reads the last entry.
float entryAt(const std::vector<float>& list, int index)
{
    if (list.empty())
        return 0;
    // A negative index reads the first entry: in a list of five, -1 reads entry 0 and 7 reads
    // entry 4.
    return list[size_t(std::clamp(index, 0, int(list.size()) - 1))];
}

// Can be called with no window open; the mask over the editor is hidden either way.
void closeValueWindow(qorSplineEditorDialog& dialog)
{
    if (dialog.mValueWindow) {
        dialog.mValueWindow->hide();
        // Freed here, on the main loop, never inside its own callback; its destructor
        // clears the input manager's reference.
        delete dialog.mValueWindow;
        dialog.mValueWindow = nullptr;
    }
    dialog.setObjectProperty("mask", "visible", "false");
}

} // namespace

// ---- opening, finding, closing ----

namespace {

// The viewer as the curve editor's host, held weakly (the viewer owns the editor).
class viewerCurveEditorHost : public qorCurveEditorHost {
public:
    explicit viewerCurveEditorHost(std::weak_ptr<qorViewer> viewer) : mViewer(std::move(viewer)) {}
    bool curveChanged(const std::string& channel, const std::vector<float>& percents,
                      const std::vector<float>& values) override
    {
        // The lock gives null once the viewer is gone, and splineEditorChanged answers false for
        // that.
        return splineEditorChanged(mViewer.lock(), channel, percents, values);
    }
    bool applyPrintProcessToCurrentImage() override
    {
        auto viewer = mViewer.lock();
        if (viewer)
            viewer->applyPrintProcessToCurrentImage();
        // Tells only that the viewer still existed, not whether applying the process changed
        // anything.
        return viewer != nullptr;
    }
    std::optional<std::string> currentProcessName() const override
    {
        // No value means no viewer or no current image, which differs from a process whose name is
        // empty.
        auto viewer = mViewer.lock();
        if (!viewer || !viewer->mCurrentProofImage)
            return std::nullopt;
        return viewer->mCurrentProofImage->printProcess.mName;
    }
    void refreshDockedStatus() override
    {
        if (auto viewer = mViewer.lock())
            viewer->refreshDockedStatus();
    }

private:
    std::weak_ptr<qorViewer> mViewer;
};

} // namespace

std::vector<qorFlexoEntry> curveOrFallback(qorPrintProcess& own, qorPrintProcess& process, const std::string& channel,
                                           const std::string& reference)
{
    std::vector<qorFlexoEntry> nodes = own.getCurve4Channel(channel);
    if (nodes.empty())
        nodes = own.getCurve4Channel(reference);
    // Only a spot channel needs this step, because with "All" as reference the lookup above has
    // already tried that curve. It reads from the second process, which may be another object than
    // the one holding the channel's own curve.
    if (nodes.empty() && reference == "Spots")
        nodes = process.getCurve4Channel("All");
    if (nodes.empty())
        nodes = qorServerPrefs::makeDummyProcessDataArray();
    return nodes;
}

std::shared_ptr<qorCurveEditorHost> curveEditorHostOf(const std::shared_ptr<qorViewer>& viewer)
{
    return std::make_shared<viewerCurveEditorHost>(viewer);
}

std::shared_ptr<qorSplineEditorDialog> qorViewer::findSplineEditor() const
{
    // The cast gives null both when no such group exists and when the group is of another type, so
    // one null test covers both for the callers.
    return std::dynamic_pointer_cast<qorSplineEditorDialog>(findGroup(kEditor));
}

void qorViewer::showEditPrintProcess(bool rename)
{
    // An editor that is already open is discarded and built anew, so its lists and its selected
    // channel do not carry over.
    auto dialog = createSplineEditor();
    if (!dialog)
        return;
    dialog->setHost(curveEditorHostOf(self()));
    dialog->setAutoApply(true);
    if (const std::shared_ptr<qorProofImage> image = mCurrentProofImage) {
        initProcessChannelDataFromServerObject(image->printProcess, "*");
        std::vector<qorFlexoEntry> nodes = image->printProcess.getCurve4Channel("All");
        if (nodes.empty())
            nodes = qorServerPrefs::makeDummyProcessDataArray();
        splitNodes(nodes, dialog->mValues, dialog->mPercents);
        // The reference curve starts as a copy of the "All" curve. Once it is filled, selecting
        // "All" again leaves it alone unless a reset is asked for.
        dialog->mRefValues = dialog->mValues;
        dialog->mRefPercents = dialog->mPercents;
        auto item = selectedImg();
        dialog->mRGBUnits = item && item->isRGB();
    }
    dialog->selectChannel("All");
    // Resetting a single channel makes no sense for "All"; flexoEditorChannelsSelectionChanged
    // keeps the same rule when the selection changes.
    dialog->setObjectProperty("linearizeCurrentCurve", "enabled", "false");
    if (rename)
        renameFlexoProcessStart();
    else
        dialog->showEditValueDialog(false);
}

std::shared_ptr<qorSplineEditorDialog> qorViewer::createSplineEditor()
{
    if (!layerMaster())
        return nullptr;
    // The old editor has to go first: createSplineEditorBar returns early when it finds one, and
    // the channel list of the earlier image would stay.
    if (findSplineEditor())
        freeSplineEditor();
    std::vector<std::string> channels{ApplicationServices::translate("All channels")};
    if (auto item = selectedImg()) {
        bool spotsListed = false;
        const int count = int(item->mChannelNames.size());
        for (int i = 0; i < count; ++i) {
            if (item->isDummyChannel(i))
                continue;
            const std::string& name = item->mChannelNames[size_t(i)];
            // The common spot entry is put in once, right before the first spot channel. Cyan,
            // magenta, yellow, black and Gold, with CMYK data and no profile channels, give "All
            // channels", the four inks, "Spot Colors", then Gold.
            if (!spotsListed && printProcessChannelIsSpot(i, name, int(item->mProfileChannelNames.size()),
                                                          item->mProfileChannelIndices)) {
                channels.push_back(ApplicationServices::translate("Spot Colors"));
                spotsListed = true;
            }
            const std::string low = lowered(name);
            // Without CMYK data the four ink names are left out, but only in the first four
            // positions; a red, green or blue channel there is still listed.
            if (i < 4 && !item->mHasCMYKData &&
                (low == "cyan" || low == "magenta" || low == "yellow" || low == "black"))
                continue;
            channels.push_back(name);
        }
    }
    createSplineEditorBar(channels, "no info", "0%+50", "100%-420", 650, 350, false);
    // The bar returns nothing, so its success is seen only by looking the group up again.
    auto dialog = findSplineEditor();
    if (!dialog)
        return nullptr;
    dialog->mMovesAsWhole = true;
    dialog->mPriority = 7;
    dialog->mAllowMouseEventsOutsideContainer = true;
    dialog->setObjectProperty("mask", "visible", "false");
    // The process combo stays disabled while the editor is open. freeSplineEditor sets it again,
    // so an editor closed by another route would leave it disabled.
    if (auto combo = getPrintProcessCombo())
        combo->setEnable(false);
    return dialog;
}

void qorViewer::freeSplineEditor()
{
    if (!findSplineEditor())
        return;
    // The point value window goes now, not whenever the last reference to the dialog does.
    editFlexoProcessValueCancel();
    removeGroup(kEditor);
    // Whether the combo comes back enabled depends on the right to edit the source profile, not on
    // its state before the editor opened.
    if (auto combo = getPrintProcessCombo())
        combo->setEnable(canEditSourceProfile());
}

void qorViewer::createSplineEditorBar(const std::vector<std::string>& channels, const std::string& title,
                                      const std::string& x, const std::string& y, int32_t width, int32_t height, bool)
{
    // Runs before the test for an existing editor, so a point value window is closed even when the
    // call then builds nothing.
    editFlexoProcessValueCancel();
    if (findSplineEditor())
        return;
    auto layer = ui();
    if (!layer)
        return;
    // Registered under the group's own name and before createGroup runs, so that the group can be
    // made as the dialog type that findSplineEditor casts to.
    layer->addCreateCustomGroupElement(kEditor, &createSplineEditorDialog);

    // The list's keys travel in the selection's action text; spot channel names come from
    // the server, so they go as Base64.
    std::vector<std::string> keys;
    // One key for each caption, in the same order, since the list view takes both as parallel
    // lists. The caption is turned into a channel key before encoding, and
    // linearizeCurrentFlexoCurve decodes it again.
    for (const std::string& text : channels)
        keys.push_back(Base64::encode(qorSplineEditorDialog::channelKeyOf(text)));

    const auto tr = [](const char* text) { return ApplicationServices::translate(text); };
    uiGroupParams group = solidStripGroup(kEditor, kEditor, x, y, std::to_string(width), std::to_string(height),
                                          "rgba(40%,40%,40%,100%)");
    group.stripBox.width = "100%";
    group.stripBox.priority = 7;
    group.stripBox.draggable = true;
    group.returnTrueIfContainsMouseOnMoveEvent = true;

    uiBuilder b;
    b.startGroup(group);
    b.addRect(true, "", "0", "100%-28", "100%", "28", "rgba(25%,25%,25%,100%)", "", false, 0);
    b.addTextField(true, "leftInfo", "100%-50", "100%-70", "40", "16", "100", 0, 14, "white", "rgba(0%,0%,0%,0%)",
                   "center", false);
    b.addTextField(true, "leftPercent", "100%-50", "100%-55", "40", "16", "100", 0, 11, "cyan", "rgba(0%,0%,0%,0%)",
                   "center", false);
    // linearizeCurrentFlexoCurve finds the list by the name "channelsSelection", so a new name has
    // to be changed there too.
    b.addListView("channelsSelection", kEditor, "10", "35", "200", "190", 20, "rgb(50%,50%,50%)", channels, keys, {},
                  false, false, false, "flexoEditorChannelsSelectionChanged", "rgb(35%,35%,35%)", "rgb(25%,25%,25%)",
                  12, "rgba(70%,70%,70%,100%)", true);
    b.addToggleButton(true, false, "curveLookLinear", "toggleFlexoCurveLookLinear()", tr("Curve Space"), "10",
                      "100%-60", 64, 28, true, false, true, "", tr("REAL CURVE"), kSwitchCaptionX, 0, 13, "white",
                      false);
    // The object name is also the one used to enable and disable this button, while the command
    // text names the viewer method; the two differ and serve different lookups.
    b.addBasicLabelButton(true, "linearizeCurrentCurve", "linearizeCurrentFlexoCurve()", tr("Linear"), false, true,
                          "10", "100%-115", 200, 23, tr("RESET CHANNEL"), 0, 0, 11, "white", false);
    b.addBasicLabelButton(true, "linearizeCurve", "linearizeFlexoCurve()", tr("Linear"), false, true, "10", "100%-85",
                          200, 23, tr("RESET PROCESS"), 0, 0, 11, "white", false);
    b.addToggleButton(true, true, "autoApplyFlexoCurve", "toggleAutoApplyFlexoCurve()", tr("Auto Apply"), "10",
                      "100%-28", 32, 28, true, false, true, "", tr("AUTO APPLY"), kSwitchCaptionX, 0, 13, "white",
                      false);
    b.addBasicLabelButton(false, "applyFlexoCurve", "applyFlexoCurve()", tr("Apply"), false, true, "140", "100%-25", 80,
                          23, tr("APPLY"), 0, 0, 13, "white", false);
    b.addBasicLabelButton(true, "", "renameFlexoProcessStart()", tr("Rename Process"), false, true, "100%-400",
                          "100%-25", 75, 23, tr("RENAME"), 0, 0, 13, "white", false);
    b.addBasicLabelButton(true, "", "deleteCurrentFlexoProcess()", tr("Delete Process"), false, true, "100%-320",
                          "100%-25", 75, 23, tr("DELETE"), 0, 0, 13, "white", false);
    b.addBasicLabelButton(false, "upload2Server", "uploadFlexoProcess2Server()", tr("Update Server"), false, true,
                          "100%-240", "100%-25", 75, 23, tr("SAVE"), 0, 0, 13, "white", false);
    b.addBasicLabelButton(true, "cancelFlexoCurve", "cancelFlexoProcessEdit()", tr("Cancel"), false, true, "100%-85",
                          "100%-25", 75, 23, tr("CANCEL"), 0, 0, 13, "white", false);
    b.addTitleBar(title, "0", "0", "100%", "28", "rgba(10%,10%,10%,80%)", "rgba(90%,90%,90%,100%)", false, false, "",
                  false, false);
    b.addRenameBoxObject("renameEditBox", "0", "0", "100%", std::to_string(height), "rgba(30%,30%,30%,80%)", 300, 100,
                         "rgba(10%,10%,10%,100%)", "renameEdit", 260, tr("Rename Process and Press OK"), "Process #999",
                         "white", 12, "OK", "renameFlexoProcessDone()", false);
    // Covers the whole editor while a point value window is up: editFlexoProcessPercentageStart
    // shows it and closeValueWindow hides it.
    b.addRect(false, "mask", "0", "0", "100%", "100%", "rgba(30%,30%,30%,40%)", "", false, 0);
    b.finishGroup();
    createGroup(b.mDocument, true);
}

// Without an editor, a selected image or a known channel position the answer is "All", so callers
// always get a usable curve name.
std::string qorViewer::getRefCurveName4Channel(const std::string& channel) const
{
    auto dialog = findSplineEditor();
    auto item = selectedImg();
    if (!dialog || !item)
        return "All";
    const int index = dialog->getChannelRealIndex(channel);
    if (index == -1)
        return "All";
    // The spot test compares full names such as "cyan", so it is given the ink name and not the
    // curve key, which may be just "C".
    return printProcessChannelIsSpot(index, qorSplineEditorDialog::processInkNameOf(channel),
                                     int(item->mProfileChannelNames.size()), item->mProfileChannelIndices)
               ? "Spots"
               : "All";
}

// ---- the change callback ----

bool splineEditorChanged4Image(const std::shared_ptr<qorViewer>& viewer, const std::string& channel,
                               const std::vector<float>& percents, const std::vector<float>& values,
                               const std::shared_ptr<qorProofImage>& image)
{
    // The edited lists are stored as they come, whatever their node count; lists that
    // cannot make a curve are refused rather than reported as taken.
    if (!viewer || !image || values.size() != percents.size() || values.size() < 2)
        return false;
    qorPrintProcess& process = image->printProcess;
    // The name is what links images to one process, so a process without one takes no edits.
    if (process.mName.empty())
        return false;
    std::vector<qorFlexoEntry> nodes(values.size());
    // Percents {0, 50, 100} with values {0, 60, 100} become the nodes (0, 0), (50, 60) and (100,
    // 100).
    for (size_t i = 0; i < nodes.size(); ++i)
        nodes[i] = {percents[i], values[i]};
    const std::string text = qorPrintProcess::makeProcessDataString(nodes);
    process.mCurves[channel] = text;
    // "All" must leave before the comparison below: where it is its own reference, it would match
    // the text just stored and be cleared.
    if (channel == "All")
        return true;
    // The comparison is between texts, so both must come from makeProcessDataString to match.
    // Clearing the text lets the channel follow later changes of its reference.
    if (text == curveText(process, viewer->getRefCurveName4Channel(channel)))
        process.mCurves[channel].clear();
    return true;
}

bool splineEditorChanged(std::shared_ptr<qorViewer> viewer, const std::string& channel,
                         const std::vector<float>& percents, const std::vector<float>& values)
{
    const std::shared_ptr<qorProofImage> current = viewer ? viewer->mCurrentProofImage : nullptr;
    if (!current)
        return false;
    // The current image goes first, and its refusal ends the call before another image is touched.
    // Success also means that its process has a name, so the loop below cannot match unnamed
    // processes.
    if (!splineEditorChanged4Image(viewer, channel, percents, values, current))
        return false;
    for (const auto& item : viewer->images()) {
        if (!item)
            continue;
        const auto proof = proofImages::getProofImageByID(viewer->mViewerParams.get(), item->proofImageId());
        // The current image is skipped as already written. Two items with one proof image just
        // store the same curve twice, and a refusal by one of these images does not alter the
        // answer.
        if (proof && proof != current && proof->printProcess.mName == current->printProcess.mName)
            splineEditorChanged4Image(viewer, channel, percents, values, proof);
    }
    return true;
}

// ---- channel commands ----

void qorViewer::flexoEditorChannelsSelectionChanged(const std::string& channel, bool reset)
{
    auto dialog = findSplineEditor();
    const std::shared_ptr<qorProofImage> image = mCurrentProofImage;
    if (!dialog || !image)
        return;
    qorPrintProcess& process = image->printProcess;
    // Pending edits are applied before the lists are overwritten, while mChannelName still names
    // the channel being left. A reset skips this, because it is meant to drop the edits.
    if (reset)
        initProcessChannelDataFromServerObject(process, channel);
    else if (dialog->mAutoApply)
        applyFlexoCurve(false);
    // The same process serves as both sources here, so the spot fallback reads "All" from the
    // image's own process.
    std::vector<qorFlexoEntry> nodes = curveOrFallback(process, process, channel, getRefCurveName4Channel(channel));
    splitNodes(nodes, dialog->mValues, dialog->mPercents);
    dialog->setInfo(infoLine(process.mName, channel));
    dialog->mChannelName = channel;
    // Only "All" sets the reference curve, the first time or after a reset; selecting another
    // channel leaves it as it was.
    if (channel == "All" && (dialog->mRefValues.empty() || reset)) {
        dialog->mRefValues = dialog->mValues;
        dialog->mRefPercents = dialog->mPercents;
    }
    updateAllLabel();
    dialog->setObjectProperty("linearizeCurrentCurve", "enabled", channel == "All" ? "false" : "true");
}

void qorViewer::selectFlexoChannel(const std::string& channel)
{
    auto dialog = findSplineEditor();
    if (!dialog)
        return;
    dialog->selectChannel(channel);
    // The list selection and the loaded curve are set in separate steps. No reset is asked for, so
    // edits of the previous channel are applied when auto apply is on.
    flexoEditorChannelsSelectionChanged(channel, false);
}

void qorViewer::resetFlexoCurve(const std::string& channel)
{
    auto dialog = findSplineEditor();
    const std::shared_ptr<qorProofImage> image = mCurrentProofImage;
    if (!dialog || !image)
        return;
    qorPrintProcess& process = image->printProcess;
    if (channel == "All") {
        // "All" has no reference to fall back on, so its curve is set up again from the server's
        // data and reloaded into the dialog.
        flexoEditorChannelsSelectionChanged("All", true);
    } else {
        // The own curve is emptied rather than set to the reference's text, so the channel goes on
        // following it.
        process.mCurves[channel].clear();
        const std::string reference = getRefCurveName4Channel(channel);
        std::vector<qorFlexoEntry> nodes = process.getCurve4Channel(reference);
        if (nodes.empty() && reference == "Spots")
            nodes = process.getCurve4Channel("All");
        // The dialog's lists hold one channel only. Resetting a channel that is not shown must
        // leave them alone, or the shown curve would be replaced by a foreign one.
        if (channel == dialog->mChannelName)
            splitNodes(nodes, dialog->mValues, dialog->mPercents);
    }
    updateAllLabel();
    if (dialog->mAutoApply)
        applyFlexoCurve(true);
    dialog->setModified();
}

void qorViewer::flexoResetChannelPressed(const std::string& channel)
{
    resetFlexoCurve(channel);
    // The label is set as unmodified directly, after the reset has refreshed the labels of the
    // channels the process names.
    if (auto dialog = findSplineEditor())
        dialog->flexoChannelModified(channel, false);
}

void qorViewer::linearizeCurrentFlexoCurve()
{
    auto dialog = findSplineEditor();
    auto list =
        dialog ? std::dynamic_pointer_cast<qorUIObjectListView>(dialog->findUIObject("channelsSelection")) : nullptr;
    // A missing editor, list or selection all end as a null item, so a single test covers them.
    auto item = list ? list->getSelectedItem() : nullptr;
    if (!item)
        return;
    flexoResetChannelPressed(Base64::decode(item->getData()));
}

void qorViewer::linearizeFlexoCurve()
{
    auto dialog = findSplineEditor();
    const std::shared_ptr<qorProofImage> image = mCurrentProofImage;
    if (!dialog || !image)
        return;
    qorPrintProcess& process = image->printProcess;
    const std::vector<qorFlexoEntry> identity = qorServerPrefs::makeProcessGravureArray();
    // Only the texts are emptied while the keys stay in the map, so the channel names remain and
    // each channel falls back to its reference.
    for (auto& [id, text] : process.mCurves)
        text.clear();
    // Has to follow the loop, which empties the "All" text as well.
    process.mCurves["All"] = qorPrintProcess::makeProcessDataString(identity);
    splitNodes(identity, dialog->mValues, dialog->mPercents);
    // The reference curve moves along with the edited one, or the dialog would go on comparing
    // with the curve from before the reset.
    dialog->mRefValues = dialog->mValues;
    dialog->mRefPercents = dialog->mPercents;
    dialog->setModified();
    updateAllLabel();
    if (dialog->mAutoApply)
        applyFlexoCurve(true);
}

void qorViewer::updateAllLabel()
{
    auto dialog = findSplineEditor();
    const std::shared_ptr<qorProofImage> image = mCurrentProofImage;
    if (!dialog || !image)
        return;
    const qorPrintProcess& process = image->printProcess;
    for (const std::string& id : process.getChannelNames()) {
        const std::string text = curveText(process, id);
        // A channel is marked only when it has a curve of its own that differs from its
        // reference's text. An empty text is never marked, and a channel that is its own reference
        // compares equal.
        const bool modified = !text.empty() && text != curveText(process, getRefCurveName4Channel(id));
        dialog->flexoChannelModified(id, modified);
    }
}

void qorViewer::applyFlexoCurve(bool refreshImage)
{
    auto dialog = findSplineEditor();
    if (!dialog)
        return;
    logz("DEBUG").log("applyFlexoCurve\n");
    // The dialog decides what to hand over; the flag is passed on unchanged. Changing channels
    // passes false, while resets and finished point edits pass true.
    dialog->applyChanges(refreshImage);
}

void qorViewer::toggleAutoApplyFlexoCurve()
{
    if (auto dialog = findSplineEditor())
        dialog->setAutoApply(!dialog->mAutoApply);
}

void qorViewer::toggleFlexoCurveLookLinear()
{
    // Flips a flag of the dialog only; the node lists and the stored curves stay as they are.
    if (auto dialog = findSplineEditor())
        dialog->mRealCurve = !dialog->mRealCurve;
}

// ---- the point value window ----

void qorViewer::editFlexoProcessPercentageStart(int32_t index)
{
    auto dialog = findSplineEditor();
    auto item = selectedImg();
    if (!dialog || !mCurrentProofImage || !item)
        return;
    dialog->mEditBoxUp = true;
    // An earlier window is closed first, so there is one at most. This also hides the mask, which
    // is why the mask is shown further down and not here.
    closeValueWindow(*dialog);
    int windowX = 0, windowY = 0;
    // Without a system window the position stays 0, 0 and the new window is placed relative to
    // that.
    if (auto master = layerMaster())
        if (master->mOSWindow)
            reinterpret_cast<qorOSWindow*>(master->mOSWindow)->getPos(windowX, windowY);
    const qorRect group = dialog->getRect();
    const float s = uiScaler::scaleValue(1.0f);

    const float value = entryAt(dialog->mValues, index);
    const float percent = entryAt(dialog->mPercents, index);
    // Values of an RGB image run to 255, those of others to 100; percents use the 100 scale in
    // both cases.
    const float valueRange[2] = {0, item->isRGB() ? 255.0f : 100.0f};
    // The last node keeps this range with equal ends, which holds it at 100 percent.
    float percentRange[2] = {100, 100};
    const int count = int(dialog->mPercents.size());
    if (index + 1 != count) {
        // A node must stay between its neighbours, 0.1 away from each. With percents 0, 40 and
        // 100, the middle one may go from 0.1 to 99.9, and the first from 0 to 39.9.
        percentRange[0] = index <= 0 ? 0.0f : uiUtils::float2float(entryAt(dialog->mPercents, index - 1) + 0.1f, 1);
        percentRange[1] = uiUtils::float2float(entryAt(dialog->mPercents, index + 1) - 0.1f, 1);
    }
    dialog->setObjectProperty("mask", "visible", "true");
    // Kept in the dialog because the command that finishes the edit carries no index.
    dialog->mEditedDot = index;

    // Centred over the editor; X11 counts window positions from the top.
    const int W = int(300 * s), H = int(200 * s);
    // At scale 1 an editor of 650 by 350 puts the 300 by 200 window 175 from its left edge and 75
    // from its top edge.
    const int x = int(windowX + group.left + ((group.right - group.left) - W) * 0.5);
    const int y = int(windowY + group.top + ((group.bottom - group.top) - H) * 0.5);
    auto* window = new FlexoValueEditWindow(x, y, W, H);
    // The dialog's pointer is the one through which closeValueWindow deletes the window; the
    // global set below refers to the same object and does not own it.
    dialog->mValueWindow = window;
    window->init(value, percent, valueRange, percentRange, "editFlexoProcessValueDone()",
                 "editFlexoProcessValueCancel()", dialog);
    gWINDOWFlexo = window;
}

void qorViewer::editFlexoProcessValueDone()
{
    auto dialog = findSplineEditor();
    if (!dialog)
        return;
    dialog->mEditBoxUp = false;
    if (!mCurrentProofImage || !selectedImg())
        return;
    const int i = dialog->mEditedDot;
    if (FlexoValueEditWindow* window = dialog->mValueWindow) {
        // Each list is checked against the index on its own, so an index outside a list changes
        // nothing there.
        if (i >= 0 && size_t(i) < dialog->mValues.size())
            dialog->mValues[size_t(i)] = window->getValue();
        if (i >= 0 && size_t(i) < dialog->mPercents.size())
            dialog->mPercents[size_t(i)] = window->getPercent();
    }
    // The numbers are read before this call, since it deletes the window. The curve is then
    // applied whether auto apply is on or off.
    closeValueWindow(*dialog);
    applyFlexoCurve(true);
}

// Drops the typed numbers without touching the node lists. Creating and freeing the editor call it
// too, so it must work with no dialog and with no window open.
void qorViewer::editFlexoProcessValueCancel()
{
    auto dialog = findSplineEditor();
    if (!dialog)
        return;
    dialog->mEditBoxUp = false;
    closeValueWindow(*dialog);
}
