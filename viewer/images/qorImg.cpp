// The image item: construction, connection to a source, its small state operations
// (channel visibility, positions and linking, paper white, substrate, profiles, GPU
// indicator, FX snapshot) and its teardown.
#include "viewer/core/qorImg.h"
#include "viewer/core/qorImgCallbacks.h"

#include "app/qorViewerInstance.h"
#include "foundation/ApplicationServices.h"
#include "foundation/HandyServices.h"
#include "foundation/qorPathFormat.h"
#include "qor_overdraw/qorAnnotationsLayer.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qorUITerm.h"
#include "qor_tile/TileRenderer.h"
#include "qor_viewer/QORImage.h"
#include "qor_viewer/QORImageProvider.h"
#include "qor_viewer/QORImageViewGL.h"
#include "foundation/urlSegments.h"
#include "server/qorViewerParams.h"
#include "viewer/core/qorImagesLayout.h"
#include "viewer/core/qorSetupObjects.h"
#include "viewer/core/qorViewer.h"
#include "viewer/core/qorObjectView.h"

#include <algorithm>
#include <chrono>

// Ties an image address to local folders, profile URLs and a view, and takes them apart again.
// connect2Source derives the folders, has resetProfiles read the proof record and puts the setup
// back to state 0. The view may be absent, so channel flags, paper white and FX values are kept in
// the item and handed on when a view is there. Position and FX values also outlive a view: they
// are copied out before it goes and put back into its successor. term drops the callbacks first,
// then the views, then the provider.
bool qorImg::mLoadImageLayoutPositionAtSetup = false;

// Milliseconds of a steady clock, so setting the system time doesn't move it. The values have no
// calendar meaning and serve only for differences. Being a std::function, the clock can be
// replaced.
std::function<int64_t()> qorImg::sClock = [] {
    return static_cast<int64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
};

qorImg::qorImg() = default;

qorImg::qorImg(std::weak_ptr<qorImagesLayout> layout) : mParentLayout(std::move(layout)) {}

// term sets mTerminated, so an item that was already torn down explicitly isn't torn down a second
// time here.
qorImg::~qorImg()
{
    if (!mTerminated)
        term();
}

std::shared_ptr<qorLayerMasterCore> qorImg::master() const { return mLayerMaster.lock(); }

// Null when the layout is gone or isn't a qorViewer; the callers here test the result before using
// it.
std::shared_ptr<qorViewer> qorImg::viewer() const { return std::dynamic_pointer_cast<qorViewer>(getParentLayout()); }

bool qorImg::isSelectedImage() const
{
    auto layout = getParentLayout();
    return layout && layout->selectedImg().get() == this;
}

// ---- connection ----

bool qorImg::isSafeRemoteFolderText(const std::string& address)
{
    std::string remote = address;
    if (!remote.empty())
        remote.pop_back();
    const size_t slash = remote.find_first_of("/\\");
    if (slash == std::string::npos || slash + 2 > remote.size())
        return false;
    return isPlainRelativePath(remote.substr(slash + 2));
}

bool qorImg::connect2Source(const std::string& address, const std::string& resourcesPath,
                            const std::string& defaultProfileName, int32_t defaultIntent, bool clone)
{
    // These values are taken over, and an earlier failure's text and reported flag cleared, before
    // the address is checked, so this also happens for an address that is then refused.
    mResourcesPath = resourcesPath;
    mDefaultProfileName = defaultProfileName;
    mDefaultIntent = defaultIntent;
    mProfilesDirty = false;
    mSetupFailureReason.clear();
    mSetupFailureReported = false;
    if (address.empty())
        return false;
    // An address with control characters can be neither requested nor kept: the image is
    // refused at once, and the user told, instead of waiting for a download that never comes.
    if (std::any_of(address.begin(), address.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; })) {
        mSetupFailureReason = "its location holds control characters";
        // Counts the attempts as used up. Reason, count and state are all set before the failure
        // is reported.
        mSetupFailures = kMaxSetupAttempts;
        mSetupState = kSetupFailed;
        reportSetupFailure();
        return false;
    }
    // A remote image is kept below the user's temporary folder in folders named after the
    // host and path of its address: server text that could lead elsewhere is refused.
    if (address.compare(0, 4, "http") == 0 && !isSafeRemoteFolderText(address))
        return false;

    // The downloader base keeps the remote address (base URL), the remote folder (the
    // prefix of tile URLs), the local folder (where plain files go) and the local base
    // folder (under which the tile folder lies).
    baseURL = address;
    tileBaseURL = clone ? address + "/clone/" : address;
    mProfileChannelNames.clear();
    mSourceProfilePath.clear();
    mSimulationProfilePath.clear();

    if (tileBaseURL.compare(0, 4, "http") != 0) {
        if (tileBaseURL.compare(0, 7, "file://") == 0) {
            tilesFolder = baseURL.substr(7);
            plainFileFolder = tileBaseURL.substr(7);
        } else {
            tilesFolder = baseURL;
            plainFileFolder = tileBaseURL;
        }
    } else {
        ApplicationServices::appendLog("viewer2.log", "***************remote URL=%s\n", baseURL.c_str());
        std::string remote = baseURL;
        // The address starts with "http" here, so there is a character to remove. Without the
        // trailing slash fileName() yields the last folder's name instead of an empty one.
        remote.pop_back();
        const size_t slash = remote.find_first_of("/\\");
        const std::string hostAndPath = slash == std::string::npos ? std::string() : remote.substr(slash + 2);
        // Downloaded images are a cache: below the per-user cache root.
        tilesFolder = commonFolders::getUserCacheTmpPath(hostAndPath, false) + "/" + qorFileInfo(remote).fileName();
        plainFileFolder = clone ? tilesFolder + "/clone/" : tilesFolder;
    }
    if (clone)
        qorPathFormat(plainFileFolder).createPath();

    // Runs after the profile paths and channel names of the previous source were cleared; it sets
    // the URLs of the new ones.
    resetProfiles();
    mSetupState = 0;
    mSetupFailures = 0;
    mSetupRetryAt = 0;
    // On a reconnect the old view still holds the user's position; it is kept so that
    // restorePosition can apply it later.
    if (mView) {
        mStoredPosition[0] = static_cast<float>(mView->mScrollX);
        mStoredPosition[1] = static_cast<float>(mView->mScrollY);
        mStoredPosition[2] = mView->mRequestedZoom;
        mStoredPosition[3] = mView->mRotation;
        mRestorePosition = true;
    }
    return true;
}

// ---- small state operations ----

void qorImg::setProofImageId(int32_t id)
{
    mProofImageId = id;
    mProofImageIdText = std::to_string(id);
}

// An index outside the list counts as hidden, so callers needn't check the range.
bool qorImg::isChannelVisible(int index) const
{
    return index >= 0 && index < static_cast<int>(mChannelVisible.size()) && mChannelVisible[index];
}

void qorImg::setChannelVisible(int index, bool visible)
{
    if (index < 0 || index >= static_cast<int>(mChannelVisible.size()))
        return;
    // Kept even without a view; sendViewChannels can pass the flags on once there is one.
    mChannelVisible[index] = visible;
    if (!mView)
        return;
    sendViewChannels();
    // Other channels shown: other rendered tiles to cache.
    checkStartAutoGLTilesCaching();
}

void qorImg::sendViewChannels()
{
    if (!mView)
        return;
    // The view takes the indexes of the shown channels, not flags: {true, false, true} becomes {0,
    // 2}.
    std::vector<int> shown;
    for (size_t i = 0; i < mChannelVisible.size(); ++i)
        if (mChannelVisible[i])
            shown.push_back(static_cast<int>(i));
    mView->setViewChannels(shown);
}

void qorImg::storePosition()
{
    if (!mView)
        return;
    mStoredPosition[0] = static_cast<float>(mView->mScrollX);
    mStoredPosition[1] = static_cast<float>(mView->mScrollY);
    mStoredPosition[2] = mView->mRequestedZoom;
    mStoredPosition[3] = mView->mRotation;
    mRestorePosition = true;
}

void qorImg::restorePosition()
{
    // A stored position is applied once. Without a view the flag stays set, so the position waits
    // for the next call.
    if (!mView || !mRestorePosition)
        return;
    mRestorePosition = false;
    mView->setZoomFactor(mStoredPosition[2]);
    mView->setScrollPosition(mStoredPosition[0], mStoredPosition[1]);
    mView->setRotation(mStoredPosition[3]);
}

// Starts the setup over with a fresh failure count and no retry delay, and keeps the position for
// restorePosition.
void qorImg::setNeedsSetup()
{
    mSetupState = 0;
    mSetupFailures = 0;
    mSetupRetryAt = 0;
    storePosition();
}

void qorImg::synchTo(const qorImageSynch& synch)
{
    if (!mView || !synch.mValid)
        return;
    QORImage* image = mView->getImage();
    double ratio = 1;
    // Scales between images of different resolution showing the same content. With a width of 2000
    // here and 1000 there the ratio is 2: zoom 1 becomes 0.5 and scroll 100 becomes 200. If a size
    // is unknown the ratio stays 1 and the values are taken as they are.
    if (synch.mWidth != 0 && synch.mHeight != 0 && image)
        ratio = static_cast<double>(image->mWidth) / synch.mWidth;
    if (synch.mFit) {
        // -1 asks for fitting; the other item's zoom and scroll numbers are not used then.
        mView->setZoomFactor(-1);
    } else {
        mView->setZoomFactor(static_cast<float>(synch.mZoom / ratio));
        mView->setScrollPosition(synch.mScrollX * ratio, synch.mScrollY * ratio);
    }
    mView->setRotation(synch.mRotation);
    checkStartAutoGLTilesCaching();
}

void qorImg::setPaperWhite(const customPaperWhite& paperWhite, bool force)
{
    mPaperWhite = paperWhite;
    if (mView)
        mView->setPaperWhite(paperWhite, force);
}

void qorImg::setSubstrate(const std::string& /*name*/, const std::string& address, bool apply)
{
    // The address is remembered even when it isn't applied or there is no image yet.
    mSubstrateURL = address;
    QORImage* image = getImage();
    auto v = viewer();
    if (!apply || !image || !getParentLayout())
        return;
    // An empty address stays empty and takes the substrate away; "foil.png" becomes the server's
    // "/substrates/foil.png".
    std::string url = address;
    if (!url.empty()) {
        const std::string server = v && v->mViewerParams ? v->mViewerParams->server : std::string();
        url = server + "/substrates/" + address;
    }
    image->setSubstrateURL(url);
    // Substrate cache, provider and the renderer's LRU caches are all dropped, since each could
    // otherwise go on serving results of the previous substrate.
    if (TileRenderer* renderer = image->renderer())
        renderer->clearSubstrateCache();
    image->deleteSubstrateProvider();
    if (TileRenderer* renderer = image->renderer())
        renderer->deleteLRUCaches();
}

// Takes profiles, paper white and intent from the proof record chosen by mProofImageId. Without
// viewer parameters or a record it returns before changing anything, so the previous values stay
// in force.
void qorImg::resetProfiles()
{
    auto v = viewer();
    if (!v || !v->mViewerParams)
        return;
    auto record = proofImages::getProofImageByID(v->mViewerParams.get(), mProofImageId);
    if (!record)
        return;
    const std::string& server = v->mViewerParams->server;
    // Ids start at 1: 12 gives "/Profiles/12.icc" on the server, while 0 or less gives an empty
    // URL, meaning no profile.
    const std::string source =
        record->srcProfID > 0 ? server + "/Profiles/" + std::to_string(record->srcProfID) + ".icc" : std::string();
    const std::string simulation =
        record->simProfID > 0 ? server + "/Profiles/" + std::to_string(record->simProfID) + ".icc" : std::string();
    customPaperWhite paper;
    paper.mName = record->paperColorName;
    paper.setColor(record->paperColorData);
    setPaperWhite(paper, false);
    mSourceProfileURL = source;
    mSimulationProfileURL = simulation;
    mRenderingIntent = record->renderingIntent;
    mProfilesDirty = false;
    mRestartSetup = false;
    mProfileChanged = true;
}

QORImage* qorImg::getImage() const { return mView ? mView->getImage() : nullptr; }

TileRenderer* qorImg::getRenderer() const
{
    QORImage* image = getImage();
    return image ? image->renderer() : nullptr;
}

// Does nothing before the renderer exists, so it has to be called again once there is one.
void qorImg::applyChannelsOpacity()
{
    if (TileRenderer* renderer = getRenderer())
        renderer->mChannelOpacities = mChannelOpacity;
}

void qorImg::updateGPUStatus()
{
    auto v = viewer();
    if (!getParentLayout())
        return;
    TileRenderer* renderer = getRenderer();
    mGPUMode = renderer && renderer->isGPU();
    // The tool bar's indicator shows CPU when the renderer has no GPU.
    if (v)
        v->showGPUMode(mGPUMode);
}

// Falls back to the item's own viewport when the master or its instance is gone, so the reference
// is valid even during teardown.
qorViewport& qorImg::viewport()
{
    auto masterNow = mLayerMaster.lock();
    if (masterNow && masterNow->instance())
        return masterNow->viewport();
    return mViewport;
}

// Image and renderer are reached through mView, so this has to run before the view is deleted, as
// deleteAll does.
void qorImg::clearAllPendingDownloads()
{
    if (QORImage* image = getImage())
        image->mPendingTileIDs.clear();
    if (TileRenderer* renderer = getRenderer()) {
        renderer->deleteAllCaches();
        renderer->clearFailedTiles();
    }
    clearFilesToDownload();
}

void qorImg::saveFXData()
{
    // Starts from an empty record, so values of an earlier save don't mix in. A call without an
    // object view therefore wipes the record; deleteObjectView returns before saving in that case.
    mFxData = qorImgFxData{};
    if (!mObjectView)
        return;
    qorObjectView& view = *mObjectView;
    // Rotations are stored as four floats in x, y, z, w order, which restoreFXData reads back with
    // rotationFromXYZW.
    const auto copy = [](float* to, const Imath::Quatf& q) {
        const auto xyzw = qorObjectView::rotationToXYZW(q);
        std::copy(xyzw.begin(), xyzw.end(), to);
    };
    mFxData.mSaved = true;
    mFxData.mShapeName = view.mObjectName;
    mFxData.mObjectScale = view.mShapeParams[0];
    mFxData.mCurvature = view.mCurvature;
    copy(mFxData.mObjectRotation, view.getObjectRotation());
    copy(mFxData.mCameraRotation, view.getCameraRotation());
    mFxData.mEnvironment = view.mEnvironmentToShow;
    mFxData.mCurvatureSlider = view.mCurvatureSlider;
    mFxData.mRequestedCurvature = view.mRequestedCurvature;
    mFxData.mEffectTarget = view.mEffectTarget;
    mFxData.mSpotGloss = view.mSpotGloss;
    mFxData.mSpotAlpha = view.mSpotAlpha;
    mFxData.mSelectedChannel = view.mSelectedChannel;
}

void qorImg::restoreFXData()
{
    // There are two degrees of restoring. Values set only through the setFx methods bring back
    // target, gloss, alpha and channel; a record saved from a view also brings back environment,
    // curvature, rotations and the label.
    if (!mObjectView || (!mFxData.mSaved && !mFxData.mPanelSet))
        return;
    qorObjectView& view = *mObjectView;
    // An empty target means none was chosen, so the new view keeps its own.
    if (!mFxData.mEffectTarget.empty())
        view.setFxEffectTarget(mFxData.mEffectTarget);
    view.mSpotGloss = mFxData.mSpotGloss;
    view.mSpotAlpha = mFxData.mSpotAlpha;
    view.mSelectedChannel = mFxData.mSelectedChannel;
    if (!mFxData.mSaved)
        return;
    const auto quaternion = [](const float* q) { return qorObjectView::rotationFromXYZW(q); };
    view.mEnvironmentToShow = mFxData.mEnvironment;
    view.mPending[2] = 1;
    view.mCurvatureSlider = mFxData.mCurvatureSlider;
    view.mRequestedCurvature = mFxData.mRequestedCurvature;
    view.mSavedObjectRotation = quaternion(mFxData.mObjectRotation);
    view.mSavedObjectRotationFlag = 0;
    view.mSavedCameraRotation = quaternion(mFxData.mCameraRotation);
    view.mSavedCameraRotationFlag = 0;
    view.mObjectName = "Label";
    view.mSubstrateToShow = "Foil";
    view.mPending[4] = 1;
    // The label is built at the new view's first frame, as it is when the view is first shown:
    // the projection is fitted to the cell's shape as the label is built, and a view just made
    // has no cell yet (built now, the label would keep the view's starting shape and be drawn
    // stretched across the cell). It is built to the scale the replaced view's label had.
    view.mShapeParams[0] = mFxData.mObjectScale;
    view.resetObjectIndirect(mFxData.mRequestedCurvature);
}

// Like the other setFx methods, writes to the record first and then to the view if there is one.
// mPanelSet makes restoreFXData apply the value to a view created later, even if no view was ever
// saved.
void qorImg::setFxEffectTarget(const std::string& target)
{
    mFxData.mEffectTarget = target;
    mFxData.mPanelSet = true;
    if (mObjectView)
        mObjectView->setFxEffectTarget(target);
}

void qorImg::setFxSpotGloss(float value)
{
    mFxData.mSpotGloss = value;
    mFxData.mPanelSet = true;
    if (mObjectView)
        mObjectView->mSpotGloss = value;
}

void qorImg::setFxSpotAlpha(float value)
{
    mFxData.mSpotAlpha = value;
    mFxData.mPanelSet = true;
    if (mObjectView)
        mObjectView->mSpotAlpha = value;
}

void qorImg::setFxSelectedChannel(int index)
{
    mFxData.mSelectedChannel = index;
    mFxData.mPanelSet = true;
    if (mObjectView)
        mObjectView->mSelectedChannel = index;
}

// ---- teardown ----

void qorImg::deleteView()
{
    auto masterNow = mLayerMaster.lock();
    // The overdraw instance is given a raw pointer to the view, so the view is taken out of it
    // while the object still exists. With the instance gone there is nothing to take it out of,
    // but the parts below are still released.
    if (masterNow && masterNow->instance()) {
        masterNow->clearRender2Textures();
        if (auto layer = masterNow->findUIObjects())
            layer->destroyNavigationObject();
        if (mView) {
            masterNow->clearDelayedActions();
            masterNow->instance()->QORDestroyOverdrawObject(mView.get(), false);
        }
    }
    termParts(mView);
    deleteObjectView();
}

void qorImg::deleteObjectView()
{
    if (!mObjectView)
        return;
    // The values are read from the live view, so they are saved before term() and reset().
    saveFXData();
    if (auto masterNow = mLayerMaster.lock(); masterNow && masterNow->instance()) {
        masterNow->clearDelayedActions();
        masterNow->instance()->QORDestroyOverdrawObject(mObjectView.get(), false);
    }
    mObjectView->term();
    mObjectView.reset();
}

void qorImg::deleteAll()
{
    clearAllPendingDownloads();
    // Lets the missing profile alert appear again for whatever is loaded next.
    mMissingProfileAlertShown = false;
    deleteView();
    delete mProvider;
    // The item owns the provider through a raw pointer; null makes a second deleteAll harmless, as
    // deleting null does nothing.
    mProvider = nullptr;
}

void qorImg::disableOverdraw()
{
    enableNavigationObject(false);
    auto masterNow = mLayerMaster.lock();
    if (!masterNow)
        return;
    // Callbacks are removed by the owner name "qorImg", so they have to be registered under the
    // same name to be found here.
    qorImagesLayout::dropViewerCallbacks(*masterNow, "qorImg");
    removeImageItemCallbacks(masterNow);
}

void qorImg::term()
{
    // Set first, so that the destructor doesn't start the teardown again.
    mTerminated = true;
    mInfoThread.reset();
    destroyInitializeObject();
    endProgress();
    endSpotProgress();
    // Callbacks go before the views, so that the master can't call into an item whose view is
    // already deleted.
    disableOverdraw();
    deleteAll();
    releaseRGB2CMYKTransform();
}
