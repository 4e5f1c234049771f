// The print bar with its page thumbnails, and the rendering of the print list's pages
// into JPEG pictures beside the report, one page per step of the main loop.
#include "app/runtime/qorRunFlags.h"
#include "foundation/Base64.h"
#include "foundation/HandyServices.h"
#include "foundation/MiscServices.h"
#include "foundation/myXmlDoc.h"
#include "qor_overdraw/qorLayerWidget.h"
#include "qor_overdraw/qorUIObjectNavigator.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qorUIProgressBar.h"
#include "qor_overdraw/qorUIScrollBar.h"
#include "qor_overdraw/uiBuilder.h"
#include "qor_viewer/QORImageViewGL.h"
#include "server/qorProofImage.h"
#include "server/qorViewerParams.h"
#include "viewer/core/qorViewer.h"
#include "viewer/core/qorImg.h"
#include "viewer/core/thumbDescriptions.h"
#include "viewer/printing/printGroups.h"
#include "viewer/printing/printRules.h"
#include "viewer/printing/qorPrintingState.h"

#include <chrono>

// ---- groups and objects ----

qorPrintDialog::~qorPrintDialog() = default;
qorDownload4PrintDialog::~qorDownload4PrintDialog() = default;
qorPrintBar::~qorPrintBar() = default;

// The number the next thumbnail gets. createPrintBar() sets it back to 0, so each bar counts its
// pages from 0.
int32_t qorUIObjectThumb4Print::sCounter = 0;

// The index is simply the order of construction, so it matches the page's place in the print list
// only while thumbnails are made in list order after the reset.
qorUIObjectThumb4Print::qorUIObjectThumb4Print(std::shared_ptr<qorLayerMaster> master,
                                               std::shared_ptr<qorUIObject> parent)
    : qorUIObjectThumb(std::move(master), std::move(parent)), mPrintIndex(sCounter++)
{}

qorUIObjectThumb4Print::~qorUIObjectThumb4Print() = default;

// Registered for the type "thumb4Print" in createPrintBar(), so that the group's document can name
// that type for its pages.
std::shared_ptr<qorUIObject> createThumb4PrintObject(std::shared_ptr<qorLayerMaster> master,
                                                     std::shared_ptr<qorUIObject> parent)
{
    return std::make_shared<qorUIObjectThumb4Print>(std::move(master), std::move(parent));
}

namespace {

// Keeps the order of the bar's objects and leaves out those of other types, so a position in the
// result serves as the page index. A null bar gives an empty list.
std::vector<std::shared_ptr<qorUIObject>> pageThumbs(const std::shared_ptr<qorUIGroup>& bar)
{
    std::vector<std::shared_ptr<qorUIObject>> thumbs;
    if (bar)
        for (const auto& object : bar->objects())
            if (std::dynamic_pointer_cast<qorUIObjectThumb4Print>(object))
                thumbs.push_back(object);
    return thumbs;
}

} // namespace

void qorPrintBar::centerScrollToThumb(const std::shared_ptr<qorUIObject>& thumb)
{
    // shared_from_this() needs the bar to be owned by a shared_ptr already, so this cannot be
    // called from its constructor.
    const auto thumbs = pageThumbs(std::static_pointer_cast<qorUIGroup>(shared_from_this()));
    if (!thumb || thumbs.empty() || !mHorizontalScrollBar)
        return;
    const qorRect t = thumb->getRect(false);
    // The scrolled content runs from the left edge of the first thumbnail to the right edge of the
    // last, which relies on the objects being in left to right order. The scroll bar is as wide as
    // the print bar, so half its width is the distance from the edge to the visible centre.
    const double start = thumbs.front()->getRect(false).left, end = thumbs.back()->getRect(false).right;
    const qorRect& barRect = mHorizontalScrollBar->mBox.mAbsolute;
    auto& bar = *mHorizontalScrollBar;
    bar.mValue = thumbCentredScrollValue(t.left, t.right, start, end, (barRect.right - barRect.left) * 0.5,
                                         bar.mMaximum, bar.mValue);
}

// ---- the bar ----

std::string qorViewer::makeThumb4PrintObjectXML(const std::string& picture, const std::string& name, int32_t x,
                                                int32_t y, int32_t width, int32_t height, int32_t fileId,
                                                int32_t pageNumber)
{
    const std::string shown = formatStringLength(11, name, "", "...", width);
    // The full name becomes the tooltip only when the shown one was shortened.
    const std::string tooltip = shown != name ? name : std::string();
    auto n = [](int32_t v) { return std::to_string(v); };
    // The bar keeps its default id "progress", at the left edge, empty.
    uiProgressbarParams progress;
    progress.y = "50%";
    progress.width = "100%";
    progress.height = "20";
    progress.textColor = "cyan";
    // A border in the background's colour does not stand out.
    progress.borderColor = progress.background;
    progress.fontSize = 9;
    progress.labelHeight = 10;
    progress.labelFontSize = 10;
    // Hidden until setThumbProgress() first shows it; setThumbPrintCompleted() hides it again.
    progress.visible = false;
    uiBuilder builder;
    // The picture leaves 30 pixels at the bottom for the name: a 130 by 170 thumbnail gets a 115
    // by 140 picture and its name at y 140. Name and address are escaped because a quote in them
    // would end the attribute.
    return "<root type='thumb4Print'><VBox x='" + n(x) + "' y='" + n(y) + "' width='" + n(width) + "' height='" +
           n(height) + "' cornerSize='0' shadow='off' color='rgba(10%,10%,10%,80%)' visible='true'></VBox>" +
           "<image width='" + n(width - 15) + "' height='" + n(height - 30) + "' source='" +
           xmlEscape(folderIconAddress(picture)) + "' align='center' preserveRatio='true' margin='2' fileID='" +
           n(fileId) + "' pageNumber='" + n(pageNumber) + "'></image>" + "<textField id='thumbName' x='0' y='" +
           n(height - 30) + "' width='100%' height='30' align='center' color='white' fontSize='11' text='" +
           xmlEscape(shown) + "' tooltip='" + xmlEscape(tooltip) + "'></textField>" +
           builder.buildProgressbar(progress) + "</root>";
}

std::shared_ptr<qorUIGroup> qorViewer::createPrintBar()
{
    auto layer = ui();
    if (!layer)
        return nullptr;
    // Both types are registered before createGroup() reads the document that uses them.
    layer->addCreateCustomObjectElement("thumb4Print", &createThumb4PrintObject);
    layer->addCreateCustomGroupElement("printBar", &createPrintingGroup<qorPrintBar>);
    qorUIObjectThumb4Print::sCounter = 0;
    const std::string bar =
        "<root><HBox x='10%' y='50%-50' width='80%' height='180' clip='true' visible='true' opacity='100' "
        "color='rgba(60%,60%,60%,75%)' align='left' spacing='4' fadeEffect='false'/><scrollBar x='0' y='180' "
        "width='100%' height='20' range='1000' sticky='true' orientation='horizontal' align='center' "
        "color='rgba(20%,20%,20%,80%)' cursorColor='rgba(40%,40%,40%,100%)' body='box' barThickness='10' "
        "minusButton='toolbar/arrow_left_small.png' minusButtonDown='toolbar/arrow_left_small_lit.png' "
        "plusButton='toolbar/arrow_right_small.png' plusButtonDown='toolbar/arrow_right_small_lit.png'/></root>";
    // The inner descriptions are XML themselves, so they are Base64 encoded to fit into an
    // attribute.
    std::string doc = "<root><groupBox id='printBar' content='" + Base64::encode(bar) + "' type='printBar'/>";
    int n = 0;
    for (const auto& image : mPrinting->mPrintList)
        doc += "<object64 id='thumb4Print" + std::to_string(++n) + "' content='" +
               Base64::encode(makeThumb4PrintObjectXML(getBaseURL() + image->imageLocation, image->name, 0, 0, 130, 170,
                                                       image->parentFileID, image->pageNumber)) +
               "' type='thumb4Print'/>";
    doc += "</root>";
    // A bar left from an earlier job has the same id, so it goes before the new one is made.
    removeGroup("printBar", true);
    auto group = createGroup(doc, true);
    for (const auto& thumb : pageThumbs(group))
        thumb->setOpacity(180);
    setNeedsDisplay();
    return group;
}

namespace {

// The bar has one thumbnail per entry of the print list, in the same order, so the list's index is
// used directly. A missing bar or an index out of range gives null, which the callers take as
// nothing to update.
std::shared_ptr<qorUIObject> pageThumb(qorViewer& viewer, int32_t index)
{
    const auto thumbs = pageThumbs(viewer.findGroup("printBar"));
    return index >= 0 && index < static_cast<int32_t>(thumbs.size()) ? thumbs[index] : nullptr;
}

std::shared_ptr<qorUIRender> progressOf(const std::shared_ptr<qorUIObject>& thumb)
{
    auto rect = std::dynamic_pointer_cast<qorUIObjectRect>(thumb);
    return rect ? rect->findByID("progress") : nullptr;
}

} // namespace

void qorViewer::setThumbProgress(int32_t index, int32_t value)
{
    if (auto progress = std::dynamic_pointer_cast<qorUIProgressBar>(progressOf(pageThumb(*this, index)))) {
        progress->setVisible(true);
        progress->mValue = value;
    }
}

int32_t qorViewer::thumbProgress(int32_t index)
{
    auto progress = std::dynamic_pointer_cast<qorUIProgressBar>(progressOf(pageThumb(*this, index)));
    // -1 means that there is no progress bar to read, as opposed to 0 for a page of which nothing
    // was rendered.
    return progress ? progress->mValue : -1;
}

void qorViewer::setThumbPrintCompleted(int32_t index)
{
    auto thumb = pageThumb(*this, index);
    // Without its thumbnail there is only nothing to show; printPageDone() still goes on to the
    // next page.
    if (!thumb)
        return;
    thumb->setOpacity(255);
    if (auto bar = std::dynamic_pointer_cast<qorPrintBar>(findGroup("printBar")))
        bar->centerScrollToThumb(thumb);
    if (auto progress = progressOf(thumb))
        progress->setVisible(false);
}

// ---- rendering the pages ----

std::string (*qorPrintingState::sPrintDigestFor)(const std::string&, bool) = &MiscServices::getMD5DigestFor;

// readyPrint() makes the item of each page through this function, so replacing it changes what the
// pages are rendered with.
std::function<std::shared_ptr<qorImg>(std::weak_ptr<qorImagesLayout>)> qorPrintingState::sMakePrintImg =
    [](std::weak_ptr<qorImagesLayout> layout) { return std::make_shared<qorImg>(std::move(layout)); };

// A steady clock, so that a change of the system time neither shortens nor stretches the waits.
// Only differences between two readings mean anything.
std::function<int64_t()> qorPrintingState::sPrintClock = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
};

namespace {

// A page whose image is not set up or not rendered this long after its item was made is
// skipped.
constexpr int64_t kPageGiveUpMs = 120 * 1000;

} // namespace

// One step of the job: it makes the page's item, waits for its setup or renders it, then queues
// the next step. mPrintImg and mPrintStartMs carry the state from step to step. With two pages the
// indexes run 0, 1 and then 2, which is past the end and closes the job.
void qorViewer::readyPrint(int32_t index)
{
    if (!mPrinting->mPrintOptions.mPrintImages)
        return;
    qorLayerWidget::sRendering4Print = true;
    qorRunFlags::setSpecialRenderFlags4Print();
    // Restores the render flags on every way out of the step, so that the viewer's own drawing
    // between two steps does not run with those for printing.
    struct LeavePrintRendering {
        ~LeavePrintRendering() { qorRunFlags::restoreSpecialRenderFlags(); }
    } leave;

    // An empty print list comes here at once with index 0. The report is opened by a queued
    // action, after the item and the bar are gone.
    if (index < 0 || index >= static_cast<int32_t>(mPrinting->mPrintList.size())) {
        releasePrintImg();
        removeGroup("printBar", true);
        dropPreviousPrintReport();
        addDelayedAction("openPrintFile()", 0);
        return;
    }
    const std::shared_ptr<qorProofImage> image = mPrinting->mPrintList[index];
    const int32_t listIndex = proofImages::getIndexInListFromProofImageID(mViewerParams.get(), image->proofImageID);
    // The name is derived from the image's location, not from its place in the list, so two
    // entries with the same location write to the same file.
    const std::string digest = qorPrintingState::sPrintDigestFor(image->imageLocation, false);
    if (digest.empty()) {
        // Without its digest the page has no name of its own: it is left out rather than
        // written over another page's picture.
        createOKAlert("The page \"" + image->name + "\" cannot be printed: its picture could not be named.",
                      "Print Images", 400, 110, -1, -1, "OK", "");
        printPageDone(index);
        return;
    }
    const std::string path = printFolder() + digest + ".jpg";
    // Queues the same page again instead of looping here, so the main loop runs between two tries.
    const auto again = [&] { addDelayedAction("readyPrint(" + std::to_string(index) + ")", 0); };
    // Setup and rendering share one limit, counted from when the item was made: at 120000 ms the
    // page is still tried, at 120001 it is not. Meaningful only once mPrintStartMs has been set
    // for this page.
    const auto withinLimit = [&] {
        return qorPrintingState::sPrintClock() - mPrinting->mPrintStartMs <= kPageGiveUpMs;
    };

    // No item means that this page has not been started, as printPageDone() releases the one
    // before.
    if (!mPrintImg) {
        auto img = qorPrintingState::sMakePrintImg(layoutSelf());
        img->mWindowHandle = mWindowHandle;
        img->setProofImageId(image->proofImageID);
        img->mPosition.mListIndex = listIndex;
        img->mSrc = image->imageLocation;
        img->mRect = {0, 0, 400, 400};
        img->connect2Source(resolveFullURL(image->imageLocation), mConnectResourcesPath, mConnectProfileName,
                            mConnectValue, false);
        {
            // The item is set up completely before it is published in mPrintImg, under the same
            // mutex that releasePrintImg() takes to withdraw it.
            qorMutexLocker hold(mImagesMutex, false, "readyPrint");
            mPrintImg = img;
        }
        mPrinting->mPrintStartMs = qorPrintingState::sPrintClock();
        setNeedsDisplay();
        again();
        return;
    }

    // OpenGL calls go to whichever context is current, and other drawing may have changed that
    // since the last step.
    makeCurrentContextGL();
    // Either call returning true means that the page cannot be rendered yet.
    if (mPrintImg->checkSetupProviderAndImageDone() || mPrintImg->needsSetup()) {
        // Waiting ends early when the setup itself has given up; the page is then passed over
        // without a picture.
        if (withinLimit() && !mPrintImg->setupGaveUp()) {
            setNeedsDisplay();
            again();
            return;
        }
        printPageDone(index);
        return;
    }
    if (mPrintImg->mView) {
        setThumbProgress(index, 1);
        if (mPrinting->mPrintOptions.mShowMarkups)
            applyMetadata(mPrintImg);
        else
            clearNoteMarkups(mPrintImg);
        // One bound serves for both width and height.
        const int32_t bound =
            printRules::pagePixelBound(mPrinting->mPrintOptions.mPaperWidth, mPrinting->mPrintOptions.mFasterPrinting);
        qorLayerWidget::sUseTexture = true;
        // Keeps the navigator out of the printed picture; it is switched on again right after the
        // render so that the screen still shows it.
        qorUIObjectNavigator::sDisableRender = true;
        // Stays at -1 unless the render reports a share that failed. A report of 30 shows 70 on
        // the thumbnail; with none, a rendered page shows 100 and a failed one 0.
        int failed = -1;
        const bool rendered = mPrintImg->mView->renderIntoFile(path, bound, bound, &failed);
        qorUIObjectNavigator::sDisableRender = false;
        // The thumbnail shows how much of the page was rendered.
        setThumbProgress(index, failed < 0 ? (rendered ? 100 : 0) : 100 - failed);
        // Asked only after a failed render, and before the item is released, since its view goes
        // with it. Zero means the failure was not one of writing, so the retry below applies.
        if (const int cause = rendered ? 0 : mPrintImg->mView->renderWriteError()) {
            // A picture the disk does not take is not taken on another try either: the job
            // ends here rather than open a report without it.
            releasePrintImg();
            removeGroup("printBar", true);
            printWriteFailed("the picture of page " + std::to_string(image->pageNumber) + " of \"" + image->name + "\"",
                             path, cause, true);
            return;
        }
        // The item is kept, so the next step comes straight back to rendering. Once the limit has
        // passed, the page counts as done even though its render failed.
        if (!rendered && withinLimit()) {
            again();
            return;
        }
    }
    // Reached after a successful render, when the time is used up, or when the item has no view to
    // render.
    printPageDone(index);
}

void qorViewer::releasePrintImg()
{
    // The item lets go of its view, renderer and provider before the next page's is made;
    // from then on no download is handed to it.
    std::shared_ptr<qorImg> done;
    {
        qorMutexLocker hold(mImagesMutex, false, "releasePrintImg");
        // Moving leaves mPrintImg empty, which tells readyPrint() to make a new item.
        done = std::move(mPrintImg);
    }
    // Runs after the mutex is released, so the teardown does not hold up others waiting for it.
    // With no item there is nothing to do, so a second call is harmless.
    if (done)
        done->term();
}

void qorViewer::printPageDone(int32_t index)
{
    // Must come before the next step is queued: with the old item still in place, readyPrint()
    // would render it into the next page's file.
    releasePrintImg();
    setThumbPrintCompleted(index);
    setNeedsDisplay();
    addDelayedAction("readyPrint(" + std::to_string(index + 1) + ")", 0);
}
