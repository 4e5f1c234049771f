// The viewer's side of the print-process curve blob: an image's blob built from its proof
// image's process, and applied to the image; and the info panel's print-process combo with
// the commit of a chosen process.
#include "viewer/core/qorViewer.h"

#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectListItem.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "qor_overdraw/uiActions.h"
#include "qor_overdraw/uiBuilder.h"

#include "server/qorPrintProcess.h"
#include "server/qorProofImage.h"
#include "server/qorServerPrefs.h"
#include "server/qorViewerParams.h"
#include "tools/hashling/hashling.h"
#include "viewer/core/qorImg.h"
#include "viewer/printing/printProcessBlob.h"
#include "viewer/printing/printProcessEditor.h"
#include "viewer/printing/qorPrintingState.h"

// Turns a proof image's print process into transfer curves on the drawn image, and lets the info
// panel's combo change that process. A blob is built from the process, with one record for the
// whole image and one per channel, then unpacked into curves on the image. A combo choice arrives
// as Base64 text and either opens an editing command or is committed. The commit copies the stored
// process's curves into the proof image's own process before asking the image to reapply it. The
// combo is then refilled from that same process, so it has to run after the commit.
void qorViewer::createPrintProcessBlob4Image(const std::shared_ptr<qorImg>& image, std::string& blob)
{
    // Cleared before the checks, so a missing image or proof image gives an empty blob and not the
    // caller's old content.
    blob.clear();
    if (!image)
        return;
    const auto proofImage = proofImages::getProofImageByID(mViewerParams.get(), image->proofImageId());
    if (!proofImage)
        return;
    qorPrintProcess& process = proofImage->printProcess;
    const std::string name = process.getProcessName(false);

    std::vector<float> whole = process.getLutCurve4Channel("All");
    // The whole-image curve is looked for in three places: the image's process, the server default
    // under this process's name, then the server default under the default process's name. Without
    // server preferences the first answer stands, even when empty.
    if (const qorServerPrefs* prefs = serverPrefs(); whole.empty() && prefs) {
        whole = prefs->getDefaultLutCurve4Channel(name, "All");
        if (whole.empty())
            whole = prefs->getDefaultLutCurve4Channel(prefs->defaultPrintProcess, "All");
    }
    // Record 0 is written even for an empty curve and belongs to the whole image, which is why the
    // channel records below start at index + 1.
    appendLut2Blob(blob, 0, 0, 0, whole);

    const int profileChannels = int(image->mProfileChannelNames.size());
    for (size_t i = 0; i < image->mChannelNames.size(); ++i) {
        const std::string& channelName = image->mChannelNames[i];
        const int index = int(i);
        const bool spot = printProcessChannelIsSpot(index, channelName, profileChannels, image->mProfileChannelIndices);
        std::vector<float> curve = process.getLutCurve4Channel(printProcessChannelKey(index, channelName));
        // A spot channel without a curve of its own tries "Spots" before "All"; a process channel
        // goes straight to "All".
        if (curve.empty() && spot)
            curve = process.getLutCurve4Channel("Spots");
        if (curve.empty())
            curve = process.getLutCurve4Channel("All");
        // The channel number goes into one of two slots and -1 into the other. Channel 0 as a
        // process ink is written as (1, 1, -1), channel 4 as a spot as (5, -1, 5).
        appendLut2Blob(blob, index + 1, spot ? -1 : index + 1, spot ? index + 1 : -1, curve);
    }
}

// Replaces the image's curves with those read from the blob and stores the blob's digest beside
// them. Nothing is drawn here; the two flags set at the end tell the image that its colors and
// names are due.
void qorViewer::applyPrintProcessBlobToImage(const std::shared_ptr<qorImg>& image, const std::string& blob)
{
    if (!image)
        return;
    // The digest is made here rather than by the digest tool: a large image's blob is
    // longer than one program argument may be.
    image->storePrintProcessMD5(hashling::MD5FromString(blob));
    std::vector<processLUT> curves;
    extractLUTsFromBlob(blob, curves);
    image->setTransferCurves(curves);
    image->mNeedsColors = true;
    image->mRefreshNamesAndColors = true;
}

// Needs no check of its own: with a null image the first call leaves the blob empty and the second
// returns at once.
void qorViewer::applyPrintProcessToImage(const std::shared_ptr<qorImg>& image)
{
    std::string blob;
    createPrintProcessBlob4Image(image, blob);
    applyPrintProcessBlobToImage(image, blob);
}

void qorViewer::applyPrintProcessToCurrentImage()
{
    const std::shared_ptr<qorImg> image = selectedImg();
    // An image still waiting for its setup is skipped, as in commitPrintProcess.
    if (!image || image->needsSetup())
        return;
    image->reapplyPrintProcess();
}

// ---- the info panel's print-process combo ----

void qorViewer::buildPrintProcessComboArray(std::vector<std::string>& labels, std::vector<std::string>& data,
                                            std::vector<std::string>& styles, bool allowNew, bool allowEdit)
{
    // Rows are appended to the caller's lists, which are not cleared here, so they must come in
    // empty for a fresh combo.
    const std::string proofDefault = mViewerParams ? mViewerParams->defaultPrintProcess : std::string();
    // Every item's data travels in the choice's action text: Base64, like the names from
    // the server.
    labels.push_back(proofDefault + " " + ApplicationServices::translate("(Default)"));
    // The default row carries the project default marker and not the process name shown in its
    // label. commitPrintProcess recognises the marker and resolves it to the name.
    data.push_back(Base64::encode(qorPrintProcess::projectDefaultPrintProcess));
    styles.emplace_back();
    labels.push_back(ApplicationServices::translate(""));
    data.emplace_back();
    styles.emplace_back("listItemSeparation");
    if (const qorServerPrefs* prefs = serverPrefs())
        for (const auto& process : prefs->printProcesses) {
            labels.push_back(process.mName);
            data.push_back(Base64::encode(process.mName));
            styles.emplace_back("colorTag:Grey");
        }
    // Users who may not edit get the process rows alone, without the closing separator and the two
    // commands.
    if (!canEditSourceProfile())
        return;
    labels.push_back(ApplicationServices::translate(""));
    data.emplace_back();
    styles.emplace_back("listItemSeparation");
    if (allowEdit) {
        labels.push_back(ApplicationServices::translate("Edit Process..."));
        // The data stays in English while the label is translated, because
        // printProcessesCombochangedTo compares the decoded text with this exact string.
        data.push_back(Base64::encode("Edit Process..."));
    }
    if (allowNew) {
        labels.push_back(ApplicationServices::translate("New Process..."));
        data.push_back(Base64::encode("New Process..."));
    }
}

void qorViewer::populatePrintProcessCombo()
{
    auto combo = getPrintProcessCombo();
    const std::shared_ptr<qorProofImage> image = mCurrentProofImage;
    if (!combo || !image)
        return;
    const qorPrintProcess& process = image->printProcess;
    std::string name = process.mName;
    // A default process is shown under the proof's default name. This must be settled before the
    // read-only test below, which decides by name whether "Edit Process..." is offered.
    if (process.mIsDefault) {
        name = mViewerParams ? mViewerParams->defaultPrintProcess : std::string();
        if (name.empty())
            name = " " + ApplicationServices::translate("(Default)");
    }
    if (auto master = layerMaster()) {
        uiActions::mMaster = master;
        uiActions::mResourcePath = mConnectResourcesPath;
    }
    std::vector<std::string> labels, data, styles;
    const bool editable = !qorServerPrefs::isProcessReadOnly(name);
    buildPrintProcessComboArray(labels, data, styles, true, editable);
    std::vector<std::string> sortedLabels = labels;
    uiActions::applySavedColorSortingToList(combo->mId, sortedLabels, styles);
    const qorRect rect = combo->getRect(false);
    const qorRect labelBox = combo->getLabelBoxRect();
    uiBuilder builder;
    combo->setData(
        "<root>" +
        builder.buildListItemsCollection(labels, data, styles, std::to_string(int(rect.right - rect.left)),
                                         int32_t(uiScaler::reverseScaleValue(int32_t(labelBox.bottom - labelBox.top))),
                                         "dark grey", "dark grey", "white", 12) +
        "</root>");
    // Only an item that is there: asked for a missing one, the list would take its first
    // item and report it as the user's choice.
    const std::string wanted = Base64::encode(name);
    if (combo->getItemIndexByData(wanted) >= 0)
        combo->selectItemByData(wanted, false);
    // The combo is also locked while the curve editor is open, so the process cannot be switched
    // from here under an edit in progress.
    const bool enabled = canEditSourceProfile() && !findGroup("splineEditor");
    combo->setEnable(enabled);
    if (!enabled)
        combo->setSelectionTextOnDisabled(name);
}

bool manageProcessContextMenu(std::shared_ptr<qorUIObjectListView> list, bool open, int x, int y)
{
    auto master = list ? list->layerMaster() : nullptr;
    auto layer = master ? master->findUIObjects() : nullptr;
    // Any earlier menu goes first, on opening and closing alike; a close request then has nothing
    // left to do and succeeds.
    if (layer)
        layer->destroyContextMenu();
    if (!open)
        return true;
    auto item = list ? list->getSelectedItem() : nullptr;
    if (!item || !layer)
        return false;
    // The item data is already the name's Base64.
    const std::string argument = item->getData();
    const std::string name = Base64::decode(argument);
    uiContextMenuGroupParams params;
    params.id = "processesContextMenu";
    params.groupBox.x = std::to_string(x);
    params.groupBox.y = std::to_string(y);
    params.groupBox.width = "200";
    // Each command is built as text around the Base64 name. For a process called "A" the entry
    // reads duplicateFlexoProcess(QQ==). Base64 contains no parentheses, so a name such as "Coated
    // (new)" cannot end the argument early.
    const auto entry = [&](const char* label, const std::string& command) {
        params.items.emplace_back("", ApplicationServices::translate(label), command + "(" + argument + ")", true, true,
                                  "", "", "", false, 32);
    };
    entry("Duplicate Process", "duplicateFlexoProcess");
    // A read-only process can be duplicated but neither edited nor deleted.
    if (!qorServerPrefs::isProcessReadOnly(name)) {
        entry("Edit Process", "editFlexoProcess");
        entry("Delete Process", "deleteFlexoProcess");
    }
    layer->createContextMenu(params);
    return true;
}

void qorViewer::addPrintProcessContextMenu(qorUIObjectComboBox& combo)
{
    // A free function is enough: it reaches the layer through the list it is handed and needs no
    // viewer.
    combo.setManageContextMenuCallback(&manageProcessContextMenu);
}

void qorViewer::printProcessesCombochangedTo(const std::string& base64Name)
{
    const std::string choice = Base64::decode(base64Name);
    std::string shown;
    if (mCurrentProofImage) {
        const qorPrintProcess& process = mCurrentProofImage->printProcess;
        shown = process.mName;
        if (process.mIsDefault) {
            shown = mViewerParams ? mViewerParams->defaultPrintProcess : std::string();
            if (shown.empty())
                shown = ApplicationServices::translate("Default");
        }
        // What a cancelled new process gives back: the image's process as it was.
        mPrinting->mFlexoProcessToRestore =
            process.mIsDefault ? qorPrintProcess::projectDefaultPrintProcess : process.mName;
    }
    mPrinting->mFlexoProcessNameBeforeEdit = shown;
    // Both commands leave before the commit, so the image keeps its process. Editing opens the
    // process the image had, since the chosen row names a command and not a process.
    if (choice == "Edit Process...") {
        enableInfoPanelDone(false);
        editFlexoProcess(mPrinting->mFlexoProcessNameBeforeEdit);
        return;
    }
    if (choice == "New Process...") {
        enableInfoPanelDone(false);
        duplicateCurrentFlexoProcess();
        return;
    }
    commitPrintProcess(choice, true);
    populatePrintProcessCombo();
    if (auto item = selectedImg())
        item->storePosition();
}

void qorViewer::commitPrintProcess(const std::string& requested, bool refresh)
{
    const std::shared_ptr<qorProofImage> image = mCurrentProofImage;
    const std::shared_ptr<qorImg> item = selectedImg();
    if (!image || !item)
        return;
    std::string name = requested;
    const bool isDefault = name == qorPrintProcess::projectDefaultPrintProcess;
    if (isDefault)
        name = mViewerParams ? mViewerParams->defaultPrintProcess : std::string();
    qorPrintProcess& process = image->printProcess;
    // Compared before changeTo gives the process its new name. Choosing the same process again
    // therefore refreshes its curves but leaves its opacities alone.
    const bool another = process.mName != name;
    process.changeTo(name, isDefault, qorServerPrefs::isProcessReadOnly(name));
    // Has to follow changeTo, because the stored process is looked up by the name the process now
    // carries.
    initProcessChannelDataFromServerObject(process, "*");
    // Another name drops the opacities with the curves; the stored process's come back
    // with its curves, or every channel would print at full opacity.
    if (another)
        if (const qorServerPrefs* prefs = serverPrefs())
            if (const qorPrintProcess* stored = prefs->getAdminProcess(name))
                process.mOpacities = stored->mOpacities;
    image->wsUpdatePrintProcess();
    item->resetProfiles();
    item->storePosition();
    // The curves reach the drawn image only here; with refresh off, or before the image's setup,
    // the process is changed without being reapplied.
    if (refresh && !item->needsSetup())
        item->reapplyPrintProcess();
}

void qorViewer::initProcessChannelDataFromServerObject(qorPrintProcess& process, const std::string& channel)
{
    const qorServerPrefs* prefs = serverPrefs();
    const qorPrintProcess* found = prefs ? prefs->getAdminProcess(process.mName) : nullptr;
    if (!found)
        return;
    // A copy: the stored list may move while the process is written.
    qorPrintProcess stored = *found;
    // "*" calls this method once per stored channel, then makes a second pass over the result.
    // Comparing while copying would not do: a reference curve copied later would still hold its
    // old text.
    if (channel == "*") {
        for (const std::string& id : stored.getChannelNames())
            initProcessChannelDataFromServerObject(process, id);
        for (const std::string& id : process.getChannelNames()) {
            if (id == "All")
                continue;
            const std::string reference = getRefCurveName4Channel(id);
            const auto own = process.mCurves.find(id);
            const auto ref = process.mCurves.find(reference);
            const std::string refText = ref == process.mCurves.end() ? std::string() : ref->second;
            // A curve equal to its reference is emptied, so the channel no longer holds a
            // duplicate of it. If "C" and its reference have the same text, "C" becomes empty. The
            // key stays in the map, and a missing reference counts as empty text, so a real curve
            // survives it.
            if (own != process.mCurves.end() && own->second == refText)
                own->second.clear();
        }
        return;
    }
    const std::vector<qorFlexoEntry> nodes =
        curveOrFallback(stored, process, channel, getRefCurveName4Channel(channel));
    // Creates the entry if the process lacks the channel. Curves copied here are written by the
    // same function, which lets the "*" pass compare them as plain text.
    process.mCurves[channel] = qorPrintProcess::makeProcessDataString(nodes);
}
