// The viewer's side of the print-process curve blob: an image's blob built from its proof
// image's process, and applied to the image.
#include "viewer/core/qorViewer.h"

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
