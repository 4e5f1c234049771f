// The viewer's side of the print-process curve blob: an image's blob built from its proof
// image's process, and applied to the image; and the info panel's print-process combo with
// the commit of a chosen process.
#include "viewer/core/qorViewer.h"

#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/uiActions.h"
#include "qor_overdraw/uiBuilder.h"
#include "viewer/panels/qorInfoPanel.h"

#include "server/qorPrintProcess.h"
#include "server/qorProofImage.h"
#include "server/qorServerPrefs.h"
#include "server/qorViewerParams.h"
#include "tools/hashling/hashling.h"
#include "viewer/images/qorImg.h"
#include "viewer/printing/printProcessBlob.h"

void qorViewer::createPrintProcessBlob4Image(const std::shared_ptr<qorImg>& image, std::string& blob)
{
    blob.clear();
    if (!image)
        return;
    const auto proofImage = proofImages::getProofImageByID(mViewerParams.get(), image->proofImageId());
    if (!proofImage)
        return;
    qorPrintProcess& process = proofImage->printProcess;
    const std::string name = process.getProcessName(false);

    std::vector<float> whole = process.getLutCurve4Channel("All");
    if (const qorServerPrefs* prefs = serverPrefs(); whole.empty() && prefs) {
        whole = prefs->getDefaultLutCurve4Channel(name, "All");
        if (whole.empty())
            whole = prefs->getDefaultLutCurve4Channel(prefs->defaultPrintProcess, "All");
    }
    appendLut2Blob(blob, 0, 0, 0, whole);

    const int profileChannels = int(image->mProfileChannelNames.size());
    for (size_t i = 0; i < image->mChannelNames.size(); ++i) {
        const std::string& channelName = image->mChannelNames[i];
        const int index = int(i);
        const bool spot = printProcessChannelIsSpot(index, channelName, profileChannels, image->mProfileChannelIndices);
        std::vector<float> curve = process.getLutCurve4Channel(printProcessChannelKey(index, channelName));
        if (curve.empty() && spot)
            curve = process.getLutCurve4Channel("Spots");
        if (curve.empty())
            curve = process.getLutCurve4Channel("All");
        appendLut2Blob(blob, index + 1, spot ? -1 : index + 1, spot ? index + 1 : -1, curve);
    }
}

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

void qorViewer::applyPrintProcessToImage(const std::shared_ptr<qorImg>& image)
{
    std::string blob;
    createPrintProcessBlob4Image(image, blob);
    applyPrintProcessBlobToImage(image, blob);
}

void qorViewer::applyPrintProcessToCurrentImage()
{
    const std::shared_ptr<qorImg> image = selectedImg();
    if (!image || image->needsSetup())
        return;
    image->mSetupState = 12;
}

// ---- the info panel's print-process combo ----

void qorViewer::populatePrintProcessCombo()
{
    auto panel = getInfoPanel();
    auto combo =
        panel ? std::dynamic_pointer_cast<qorUIObjectComboBox>(panel->findUIObject("printProcessesCombo")) : nullptr;
    const qorServerPrefs* prefs = serverPrefs();
    if (!combo || !prefs)
        return;
    // The names come from the server and travel back in the choice's action text, so the
    // item data is their Base64.
    std::vector<std::string> texts, data, tags;
    for (const auto& process : prefs->printProcesses) {
        std::string text = process.getProcessName(false);
        if (process.mName == prefs->defaultPrintProcess)
            text += " (" + ApplicationServices::translate("Default") + ")";
        texts.push_back(text);
        data.push_back(Base64::encode(process.mName));
        tags.push_back("colorTag:Grey");
    }
    uiActions::applySavedColorSortingToList(combo->mId, texts, tags);
    uiBuilder builder;
    combo->setData("<root>" +
                   builder.buildListItemsCollection(texts, data, tags, "100%", 20, "rgb(35%,35%,35%)",
                                                    "rgb(25%,25%,25%)", "white", 12) +
                   "</root>");
    // Only an item that is there: asked for a missing one, the list would take its first
    // item and report it as the user's choice.
    const std::string current = mCurrentProofImage ? Base64::encode(mCurrentProofImage->printProcess.mName) : "";
    if (mCurrentProofImage && combo->getItemIndexByData(current) >= 0)
        combo->selectItemByData(current, false);
}

void qorViewer::printProcessesCombochangedTo(const std::string& base64Name)
{
    const std::string name = Base64::decode(base64Name);
    // The editor's own entries open the process editor, which comes with the curve editor.
    if (name == "Edit Process..." || name == "New Process...")
        return;
    commitPrintProcess(name, true);
}

void qorViewer::commitPrintProcess(const std::string& name, bool send)
{
    const qorServerPrefs* prefs = serverPrefs();
    const std::shared_ptr<qorProofImage> image = mCurrentProofImage;
    if (!prefs || !image || !selectedImg())
        return;
    const qorPrintProcess* process = prefs->getAdminProcess(name);
    if (!process)
        return;
    image->printProcess = *process;
    if (send)
        image->wsUpdatePrintProcess();
    applyPrintProcessToCurrentImage();
}
