// The viewer's opening, updating and closing steps and its images layout.
#include "app/qorViewer.h"

#include "app/qorViewerInstance.h"
#include "app/qorViewerRun.h"
#include "foundation/ApplicationServices.h"
#include "foundation/logz.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {
// Takes a proof from its parameters to a selected image on a desktop view, and handles updates and
// closing afterwards. initFromParams() creates the view, then its overlay manager, then connects
// the action callback and opens the proof, and these steps depend on that order. Navigation places
// an image in a layout slot and makes it the selected one. Update commands are passed on to the
// runtime instance, which is held weakly, so they have no effect once it has gone.
logz gRunLog("qorViewerRun");
logz gCacheLog("deleteSomeCachedFilesAtStartup", "", true, "red");
} // namespace

// ---- qorImagesLayout ----

void qorImagesLayout::enableOverdraw()
{
    auto instance = mInstance.lock();
    // An existing overlay manager is kept, so repeated openings do not create a second one.
    // shared_from_this() below requires the layout to be owned by a shared pointer, as the
    // viewer's constructor arranges.
    if (!instance || overdraw())
        return;
    mOverdraw = instance->QORCreateOverdrawObject(shared_from_this(), "layout", 0);
}

void qorImagesLayout::addDelayedAction(const std::string& action, int /*flag*/)
{
    if (auto master = overdraw())
        master->addDelayedAction(action);
}

void qorImagesLayout::initDesktopView(int display, bool /*fullScreen*/)
{
    mDesktopView = true;
    mDisplay = display;
}

bool qorImagesLayout::showDesktopView()
{
    // Only a view set up by initDesktopView() can be shown; the result tells whether there is one,
    // not whether it was visible before.
    if (mDesktopView)
        mShown = true;
    return mDesktopView;
}

void qorImagesLayout::destroyDesktopView()
{
    mDesktopView = false;
    mShown = false;
    mImages.clear();
    // The layout's address is passed as the key to its overlay manager, so this has to happen
    // while the layout still exists.
    if (auto instance = mInstance.lock())
        instance->QORDestroyOverdrawObject(this);
}

std::shared_ptr<qorImg> qorImagesLayout::setSrc(int32_t layoutIndex, int32_t listIndex, const std::string& url,
                                                std::shared_ptr<qorProofImage> proofImage)
{
    auto img = std::make_shared<qorImg>();
    img->mId = mNextImgId++;
    img->mLayoutIndex = layoutIndex;
    img->mListIndex = listIndex;
    img->mSrc = url;
    img->mProofImage = std::move(proofImage);
    // A layout index holds at most one image. Setting index 0 twice replaces the first image at
    // the same place in the list, but under a new id, so removeImgById() with the old id then
    // finds nothing.
    auto same = std::find_if(mImages.begin(), mImages.end(),
                             [layoutIndex](const auto& i) { return i->mLayoutIndex == layoutIndex; });
    if (same != mImages.end())
        *same = img;
    else
        mImages.push_back(img);
    return img;
}

void qorImagesLayout::removeImgById(int32_t id)
{
    std::erase_if(mImages, [id](const auto& i) { return i->mId == id; });
}

void qorImagesLayout::setNeedsDisplayOS()
{
    // The pause flag is static and so holds for all layouts. A repaint asked for meanwhile is not
    // remembered and must be requested again afterwards.
    if (qorViewerInstance::sPauseRendering)
        return;
    ++mRepaints;
}

// ---- qorViewer ----

qorViewer::qorViewer(std::shared_ptr<qorViewerInstance> instance)
    : mInstance(instance), mLayout(std::make_shared<qorImagesLayout>(instance))
{}

qorViewer::~qorViewer() = default;

void qorViewer::initFromParams(std::shared_ptr<qorViewerParams> params)
{
    note("initFromParams");
    // Asked before initView() can create the view: false on a first opening, true when the view
    // from an earlier proof is still there.
    const bool wasShown = mLayout->showDesktopView();
    mParams = std::move(params);
    mBaseURL = mParams ? mParams->server : std::string();
    loadProofConfig();
    initView(true);
    mLayout->enableOverdraw();
    // Must follow enableOverdraw(): without an overlay manager the callback is silently not set,
    // and the viewer's delayed actions would have nowhere to go.
    setUIAction4ViewerCallback(&uiObjectAction4Viewer_Callback);
    qorViewerInstance::enableEverything();
    createFloatingBar();
    openProof();
    if (!wasShown)
        mLayout->setShow(true);
}

void qorViewer::loadProofConfig() { gRunLog.printf("loadProofConfig\n"); }

void qorViewer::initView(bool show)
{
    if (mLayout->hasDesktopView())
        return;
    // No display gives 0, a single one gives its own number, and several give -1: {} becomes 0,
    // {3} becomes 3 and {0, 1} becomes -1.
    const int display = mDisplays.size() <= 1 ? (mDisplays.empty() ? 0 : mDisplays.front()) : -1;
    mLayout->initDesktopView(display, true);
    mLayout->setShow(show);
}

bool qorViewer::openProof()
{
    gRunLog.printf("opening proof\n");
    // Null parameters end the opening before any bar is created, while the view made by
    // initFromParams() stays.
    if (!mParams)
        return false;
    note("openProof");
    createThumbnailsBar();
    createToolBar();
    createTopLevelGroup();
    mNavigation = true;
    int32_t index = 0;
    // A negative id means no start image was chosen, and list index 0 is used.
    if (mParams->startProofImageID >= 0) {
        index = proofImages::getIndexInListFromProofImageID(mParams.get(), mParams->startProofImageID);
        gRunLog.printf("jump to the selected proofImageID: %d at index: %d\n", mParams->startProofImageID, index);
    } else {
        gRunLog.printf("default to first image\n");
    }
    navigateToImage(0, index);
    ApplicationServices::dbLog("proof opened\n");
    // Lifts the suspension that closeProof() set, so a viewer used for another proof takes updates
    // again.
    mLayout->mUpdateSuspended = false;
    return true;
}

void qorViewer::navigateToImage(int32_t layoutIndex, int32_t listIndex)
{
    auto image = proofImages::getProofImageByIndex(mParams.get(), listIndex);
    if (!image)
        return;
    // The two parts of the address are joined without a separator, so one of them must supply it.
    selectImg(mLayout->setSrc(layoutIndex, listIndex, mParams->server + image->imageLocation, image));
}

void qorViewer::deleteSomeCachedFilesAtStartup()
{
    gCacheLog.printfRed("delete cache start\n");
    // Without a cache folder of its own (the description did not parse, or the server
    // address names no safe folder) nothing may be deleted.
    const std::string folder = mParams ? mParams->serverCacheFolder : std::string();
    if (!folder.empty()) {
        namespace fs = std::filesystem;
        // With an error code the file calls report failures instead of throwing; they are ignored,
        // so a locked or missing file does not stop the opening.
        std::error_code ec;
        fs::remove_all(fs::path(folder) / "Spots", ec);
        for (int n = 0; n <= 9; ++n) {
            // The spots folder goes completely, but from the numbered folders 0 to 9 only the
            // manifest is removed, for example substrates/3/manifest.xml; their other files stay.
            const fs::path manifest = fs::path(folder) / "substrates" / std::to_string(n) / "manifest.xml";
            if (fs::is_regular_file(manifest, ec))
                fs::remove(manifest, ec);
        }
    }
    gCacheLog.printfRed("delete cache end\n");
}

void qorViewer::closeProof()
{
    note("closeProof");
    qorViewerInstance::setSpecialRenderFlags4Termination();
    // Closing only suspends updates: parameters, images and view remain until destroyDesktopView()
    // or a new opening changes them.
    mLayout->mUpdateSuspended = true;
}

void qorViewer::terminateSession() { note("terminateSession"); }

void qorViewer::restoreViewer()
{
    note("restoreViewer");
    mMinimised = false;
}

void qorViewer::keyEvent(int key)
{
    if (key == 27)
        ++mEscapeKeys;
}

void qorViewer::closeAllEditing()
{
    note("closeAllEditing");
    mTextEditing = false;
}

void qorViewer::setNeedsDisplay()
{
    if (auto master = mLayout->overdraw())
        master->setNeedsDisplay();
}

void qorViewer::afterResetColorSpace()
{
    note("afterResetColorSpace");
    auto instance = mInstance.lock();
    // The last proof update is applied once more after the colour space was reset; an empty text
    // means none has come yet. Everything is enabled again in either case.
    const std::string last = qorViewerInstance::mProofOpenSynch.lastUpdate();
    if (instance && !last.empty())
        instance->updateProofCallback(last);
    qorViewerInstance::enableEverything();
}

void qorViewer::setUIAction4ViewerCallback(qorLayerMasterCore::ViewerActionCallback callback)
{
    // The viewer is passed weakly, so the overlay manager does not keep it alive. This needs a
    // viewer owned by a shared pointer and cannot work from its constructor.
    if (auto master = mLayout->overdraw())
        master->setUIObjectAction4ViewerCallback(weak_from_this(), std::move(callback));
}

bool qorViewer::toolbarCheck(const std::string& command, const std::vector<std::string>& args, void* /*data*/,
                             int64_t /*number*/)
{
    auto instance = mInstance.lock();
    const std::string text = args.empty() ? std::string() : args.front();
    if (command == "updateProofCallback") {
        if (instance)
            instance->updateProofCallback(text);
        // True means the command was recognised, even if the instance has gone and nothing was
        // done, so the caller does not offer it elsewhere.
        return true;
    }
    if (command == "updateReadOnlyProofCallback") {
        if (instance)
            instance->updateReadOnlyProofCallback(text);
        return true;
    }
    if (command == "updateNotesCallback") {
        if (instance)
            instance->updateNotesCallback(text);
        return true;
    }
    return false;
}

void qorViewer::checkEnableOMI(int display, bool flag)
{
    note("checkEnableOMI " + std::to_string(display) + (flag ? " 1" : " 0"));
}

void qorViewer::togglePanel(const std::string& panel, bool force)
{
    note("togglePanel " + panel + (force ? " 1" : " 0"));
    mCurrentPanel = panel;
}

void qorViewer::selectImg(const std::shared_ptr<qorImg>& img)
{
    mSelectedImg = img;
    // Taken from the same image as the selection so that the two agree; a null image clears both.
    mCurrentProofImage = img ? img->mProofImage : nullptr;
}
