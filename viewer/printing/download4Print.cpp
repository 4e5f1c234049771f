// Download for print: the proof server's page prepares the current image converted to a
// chosen profile; native code asks it again every few seconds until the file's address
// comes, downloads it into the user's downloads folder and hands a picture or PDF to the
// desktop's opener.
#include "app/qorViewerInstance.h"
#include "app/runtime/qorTimer.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/answerTimeouts.h"
#include "foundation/HandyServices.h"
#include "foundation/OSXServices.h"
#include "foundation/kxJavaScript.h"
#include "foundation/myXmlDoc.h"
#include "foundation/utils.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/uiBuilder.h"
#include "server/downloadHandler.h"
#include "server/qorProofImage.h"
#include "server/qorViewerParams.h"
#include "viewer/core/qorViewer.h"
#include "viewer/core/qorImg.h"
#include "viewer/printing/printRules.h"
#include "viewer/printing/qorPrintingState.h"
#include "widgets/profilesListWidget.h"

#include <cstdio>

std::string printDialogBackground(const std::string& cancelButton);
std::string printDialogFrame(int x, int y, int width, int height, const std::string& title);
std::string printDialogButton(int x, int y, int width, const std::string& onClick, const std::string& text);

namespace {

const char* const kDownloadGroup = "download4PrintDialog";
const char* const kCombo = "download4PrintProfilesCombo";

std::string n(int value) { return std::to_string(value); }

// The page is asked again this long after an answer that the file is not ready yet.
constexpr int64_t kPollIntervalMs = 4000;

} // namespace

// The download gives up this long after the request when the page never has the file.
const int64_t qorPrintingState::kDownload4PrintGiveUpMs = 5 * 60 * 1000;
int64_t qorPrintingState::sDownload4PrintAnswerTimeoutMs =
    answerTimeoutMs("LUMIVANE_DOWNLOAD4PRINT_ANSWER_TIMEOUT_MS", 30000);

void qorViewer::download4Print()
{
    if (!registerPrintTypes("download4PrintDialog"))
        return;
    const auto [x, y] = printDialogOrigin(62);
    const std::string labels =
        "<root><VBox x='" + n(x + 5) + "' y='" + n(y + 28) +
        "' width='120' height='97' shadow='off' color='rgba(0%,0%,0%,0%)'></VBox><textField x='0' y='15' "
        "width='120' height='22' align='right' color='white' fontSize='11' text='ICC Profile:'></textField></root>";
    const std::string strip = "<root><HBox x='" + n(x) + "' y='" + n(y + 89) +
                              "' width='470' height='36' shadow='off' color='rgba(15%,15%,15%,100%)'></HBox></root>";
    uiBuilder builder;
    const std::string combo = builder.buildComboBoxObject(
        kCombo, kDownloadGroup, n(x + 128), n(y + 46), "250", "300", 20, 20, "rgb(50%,50%,50%)", "rgb(50%,50%,50%)",
        "black", "white", {}, {}, {}, false, false, false, "sourceProfiles4DownloadCombo.changedTo", "rgb(35%,35%,35%)",
        "rgb(25%,25%,25%)", 12, 12, "white", true);
    const std::pair<const char*, const char*> ids[] = {
        {"mainBox4Print", "titledObject"}, {"download4PrintLabelsBox", "rect"}, {"downloadLowButton", "rect"},
        {"downloadPrintButton", "rect"},   {"downloadCancelButton", "rect"},    {kCombo, "comboBox"}};
    const std::string pieces[] = {
        printDialogFrame(x, y, 470, 125, "Download Image For Print"),
        labels,
        strip,
        printDialogButton(x + 370, y + 94, 90, "download4PrintJob()", "DOWNLOAD"),
        printDialogButton(x + 260, y + 94, 100, "cancelDownload4Print()", ApplicationServices::translate("CANCEL")),
        combo};
    std::string doc = std::string("<root><groupBox id='") + kDownloadGroup + "' content='" +
                      Base64::encode(printDialogBackground("downloadCancelButton")) + "' type='download4PrintDialog'/>";
    for (size_t i = 0; i < 6; ++i)
        doc += std::string("<object64 id='") + ids[i].first + "' needsAlignment='false' visible='true' content='" +
               Base64::encode(pieces[i]) + "' type='" + ids[i].second + "'/>";
    doc += "</root>";
    if (auto group = createGroup(doc, true))
        group->setVisible(true);
    updateProfileCombos4Print();
}

void qorViewer::updateProfileCombos4Print()
{
    auto group = findGroup(kDownloadGroup);
    auto combo = group ? std::dynamic_pointer_cast<qorUIObjectComboBox>(group->findUIObject(kCombo)) : nullptr;
    if (combo) {
        // Only the items are filled in: a whole combo description would carry a box of its
        // own and move the combo out of its row. The lister gets no layer master, as it ends
        // its master when it goes, and this one goes with the call.
        auto lister = std::make_shared<profilesListWidget>(viewerInstance());
        if (mViewerParams)
            lister->setProfiles(mViewerParams->profiles);
        lister->updateCombo(combo, 0, 20, false);
    }
    setNeedsDisplay();
}

void qorViewer::sourceProfiles4DownloadComboChanged(const std::string& text)
{
    if (text == "[Choose Profile...]") {
        startProfilesUpload(kDownloadGroup, kCombo);
        return;
    }
    enableInfoPanelDone(true);
}

std::string qorViewer::download4PrintScript() const
{
    const auto& image = mCurrentProofImage;
    if (!image)
        return {};
    int32_t profile = 0;
    if (auto group = const_cast<qorViewer*>(this)->findGroup(kDownloadGroup))
        if (auto combo = std::dynamic_pointer_cast<qorUIObjectComboBox>(group->findUIObject(kCombo)))
            if (auto item = combo->getSelectedItem())
                profile = uiUtils::leadingInt(item->getData());
    auto img = selectedImg();
    const int32_t mask = img ? printRules::hiddenChannelMask(img->mChannelVisible) : 0;
    std::string blob;
    if (img)
        const_cast<qorViewer*>(this)->createPrintProcessBlob4Image(img, blob);
    auto i = [](int32_t v) { return std::to_string(v); };
    return "download4Print3(" + i(image->parentFileID) + "," + i(image->proofImageID) + "," + i(image->pageNumber) +
           "," + i(image->proofID) + "," + i(image->srcProfID) + "," + i(profile) + "," + i(image->renderingIntent) +
           "," + kxJSStringLiteral(image->name) + "," + kxJSStringLiteral(image->paperColorData) + "," + i(mask) +
           ",''," + kxJSStringLiteral(blob.empty() ? std::string() : Base64::encode(blob)) + ")";
}

void qorViewer::download4PrintJob()
{
    if (!mCurrentProofImage)
        return;
    const std::string script = download4PrintScript();
    auto img = selectedImg();
    const qorRect r = img ? img->getRect() : viewport().mViewport;
    startGlobalSpinner({float((r.left + r.right) / 2), float((r.top + r.bottom) / 2)});
    mPrinting->mDownload4PrintStartMs = qorPrintingState::sPrintClock();
    mPrinting->mDownload4PrintWaiting = true;
    awaitDownload4PrintAnswer();
    qorViewerInstance::callJavaScriptV6(script);
    addDelayedAction("removeGroup(download4PrintDialog)", 0);
    setNeedsDisplay();
}

void qorViewer::cancelDownload4Print() { addDelayedAction("removeGroup(download4PrintDialog)", 0); }

void qorViewer::stopDownload4PrintWait()
{
    mPrinting->mDownload4PrintWaiting = false;
    // The timers hold the viewer: they go as soon as they are not needed.
    mPrinting->mDownload4PrintTimer.reset();
    mPrinting->mDownload4PrintAnswerTimer.reset();
}

namespace {

void download4PrintTimerFired(std::shared_ptr<qorViewer> viewer)
{
    if (viewer)
        viewer->download4PrintPollDue();
}

void download4PrintAnswerTimerFired(std::shared_ptr<qorViewer> viewer)
{
    if (viewer)
        viewer->download4PrintAnswerOverdue();
}

} // namespace

void qorViewer::awaitDownload4PrintAnswer()
{
    mPrinting->mDownload4PrintAnswerTimer = std::make_unique<qorTimer>(
        0, qorPrintingState::sDownload4PrintAnswerTimeoutMs, &download4PrintAnswerTimerFired, self());
    mPrinting->mDownload4PrintAnswerTimer->start();
}

void qorViewer::download4PrintAnswerOverdue()
{
    mPrinting->mDownload4PrintAnswerTimer.reset();
    if (!mPrinting->mDownload4PrintWaiting)
        return;
    // The page failed the question (its alert, an error page) or never answered it: without
    // an end here the spinner would stay over the image for good.
    stopDownload4PrintWait();
    stopGlobalSpinner();
    createOKAlert("The proof server did not answer the request to prepare the image for print.\nPlease try "
                  "again later.",
                  "Download Image For Print", 400, 110, -1, -1, "OK", "");
    setNeedsDisplay();
}

void qorViewer::download4PrintPollDue()
{
    // One question per empty answer; the timer (which holds the viewer) is not kept.
    mPrinting->mDownload4PrintTimer.reset();
    if (!mPrinting->mDownload4PrintWaiting || !mCurrentProofImage)
        return;
    const auto& image = *mCurrentProofImage;
    addDelayedAction("checkDownloadForPrintCompleted(" + std::to_string(image.parentFileID) + "," +
                         std::to_string(image.proofImageID) + "," + std::to_string(image.pageNumber) + "," +
                         std::to_string(image.proofID) + ")",
                     0);
}

void qorViewer::download4PrintURLReady(const std::string& address)
{
    // The question is answered.
    mPrinting->mDownload4PrintAnswerTimer.reset();
    if (address.empty()) {
        if (!mCurrentProofImage) {
            // The proof closed while waiting: the wait ends.
            stopDownload4PrintWait();
            stopGlobalSpinner();
            return;
        }
        if (!mPrinting->mDownload4PrintWaiting)
            return; // an answer to a wait that already ended
        if (qorPrintingState::sPrintClock() - mPrinting->mDownload4PrintStartMs >
            qorPrintingState::kDownload4PrintGiveUpMs) {
            stopDownload4PrintWait();
            stopGlobalSpinner();
            createOKAlert("The proof server did not prepare the image for print in time.\nPlease try again later.",
                          "Download Image For Print", 400, 110, -1, -1, "OK", "");
            return;
        }
        // Asked again from a timer: the main loop goes on meanwhile.
        mPrinting->mDownload4PrintTimer =
            std::make_unique<qorTimer>(0, kPollIntervalMs, &download4PrintTimerFired, self());
        mPrinting->mDownload4PrintTimer->start();
        return;
    }
    stopDownload4PrintWait();
    auto img = selectedImg();
    if (!img)
        return;
    std::string folder = commonFolders::getDownloadFolder("Lumivane", false);
    if (folder.empty()) {
        folder = commonFolders::getUserTmpPath("Downloads", false);
    }
    // The file is named by the last part of its address alone: a name that could lead out
    // of the folder, or none at all, is refused.
    const std::optional<std::string> name = printRules::downloadName(address);
    if (!name) {
        stopGlobalSpinner();
        createOKAlert("The file prepared for print has no name that can be kept:\n" + address.substr(0, 200),
                      "Download Image For Print", 400, 130, -1, -1, "OK", "");
        return;
    }
    mPrinting->mDownload4PrintFile = folder + *name;
    checkSpecialFileDownload(std::static_pointer_cast<fileDownloader>(img), address, mPrinting->mDownload4PrintFile,
                             "printDownloadedFile()", true);
}

void qorViewer::checkDownloadForPrintCompleted(int32_t parentFileId, int32_t proofImageId, int32_t page,
                                               int32_t proofId)
{
    if (mPrinting->mDownload4PrintWaiting)
        awaitDownload4PrintAnswer();
    qorViewerInstance::callJavaScriptV6("checkDownload4PrintCompleted(" + std::to_string(parentFileId) + "," +
                                        std::to_string(proofImageId) + "," + std::to_string(page) + "," +
                                        std::to_string(proofId) + ")");
    setNeedsDisplay();
}

void qorViewer::printDownloadedFile()
{
    stopGlobalSpinner();
    const std::string& path = mPrinting->mDownload4PrintFile;
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    OSXServices::openFinder(folder);
    // Only a picture or a PDF that is what its name says goes to the desktop's opener.
    std::string why;
    if (printRules::isOpenableDownload(path, &why)) {
        OSXServices::openFinder(path);
        return;
    }
    createOKAlert("The downloaded file was not opened, " + why + ":\n" + path, "Download Image For Print", 400, 130, -1,
                  -1, "OK", "");
}
