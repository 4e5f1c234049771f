// The image item's set-up: the steps that bring a connected item to a drawable one, one
// step per frame, with the "Initializing..." overlay over the cell, and the retries of a
// set-up that failed.
#include "viewer/core/qorImg.h"
#include "viewer/core/qorImgCallbacks.h"

#include "app/qorViewerInstance.h"
#include "foundation/ApplicationServices.h"
#include "viewer/core/descriptionFields.h"
#include "foundation/HandyServices.h"
#include "foundation/qorGeometry.h"
#include "foundation/qorPathFormat.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/uiBuilder.h"
#include "qor_3D/fxDatabase.h"
#include "qor_tile/TileRenderer.h"
#include "qor_viewer/KXDesktopView.h"
#include "qor_viewer/QORImage.h"
#include "qor_viewer/QORImageProvider.h"
#include "qor_viewer/QORImageViewGL.h"
#include "viewer/core/qorImagesLayout.h"
#include "viewer/core/qorSetupObjects.h"
#include "viewer/core/qorViewer.h"
#include "viewer/core/qorViewerConfig.h"
#include "viewer/core/qorObjectView.h"
#include "viewer/core/tilesCaching.h"

#include <sys/stat.h>

#include <cstdlib>

namespace {

// Failed source tiles go back into the download queue (a few in flight at a time). Each
// arrival asks for the frame that draws it; with nothing in flight (the tiles wait for their
// next attempt) the canvas repaints to ask again.
void recoverFailedTiles(std::shared_ptr<fileDownloader> owner, const std::vector<std::string>& tiles, int limit)
{
    if (!owner)
        return;
    if (handleFailedTiles(owner, &tiles, limit) != 0)
        return;
    if (auto layout = owner->getParentLayout())
        layout->setNeedsDisplay();
}

} // namespace

// ---- driver ----

bool qorImg::checkSetupProviderAndImageDone()
{
    auto layout = getParentLayout();
    if (!layout)
        return false;
    if (mSetupState == 0)
        mSetupState = 1;
    if (mSetupState == kSetupReady)
        return false;
    if (mSetupState == kSetupFailed) {
        // Given up: the cell shows the failure until the item is connected or set up again.
        if (setupGaveUp())
            return false;
        // Waiting for the next attempt: frames go on, nothing is rebuilt.
        if (sClock() < mSetupRetryAt)
            return true;
        mSetupState = 1;
    }

    if (!setupProviderAndImage(layout)) {
        if (mSetupState == kSetupFailed) {
            setupFailed();
            return !setupGaveUp();
        }
        return true;
    }
    if (mSetupState != kSetupReady) {
        // A step that only waits for its downloads is taken up again by their arrival: frames
        // drawn meanwhile would only take the time the downloads need.
        if (setupWaitsForDownloads())
            return false;
        layout->setNeedsDisplay();
        return true;
    }

    // Ready now.
    ApplicationServices::appendLog("viewer2.log", "***setupProviderAndImage done\n");
    mSetupFailures = 0;
    mProfilesDirty = false;
    enableOverdraw();
    showSpotProblems();
    restoreUnstoredChannelNames();
    auto v = viewer();
    // A request still here was not sent: pressed while the image did not yet know its
    // channels again (a set-up between making its renderer and setting its profile). It
    // goes now that they are known, unless the image has no spot channels to name.
    const bool unsent = mApplyChannelNames || mRevertChannelNames;
    if (unsent && mHasExtraChannels && v) {
        mSpotNamesSent = false;
        setNeedsSetup();
        layout->setNeedsDisplay();
        return true;
    }
    mApplyChannelNames = false;
    mRevertChannelNames = false;
    if (mSpotNamesSent || unsent) {
        mSpotNamesSent = false;
    } else {
        if (isSelectedImage()) {
            const qorViewerConfig* config = layout->getConfig();
            enableNavigationObject(config ? config->navigationObjectEnabled : true);
            layout->selectedImageChanged();
        }
        if (v && v->mViewerParams)
            if (auto record = proofImages::getProofImageByID(v->mViewerParams.get(), mProofImageId))
                if (!record->substrateURL.empty())
                    setSubstrate(record->substrateName, record->substrateURL, true);
    }
    // The 3-D view the item a proof update replaced showed, now that the channels are known;
    // the open panel is built again for it (the effects box under the rows).
    const bool effectsViewBack = v && v->resumeEffectsView(*this);
    // The proof image's stored channel states, applied to the ready image.
    if (v) {
        v->updateChannelsVisibility();
        v->updateChannelsOpacity100();
        v->updateChannelsFx();
    }
    createProgress();
    // The channel colours are drawn through the spots: spots asked to be set up again (the
    // channels put in another order) first, as a paint does.
    checkNeedsToResetSpots();
    checkNeedsToGetColors();
    if (v && (effectsViewBack || (!mChannelColors.empty() && mPanelNeedsColors)))
        v->togglePanel(v->panelSelected(), true);
    // The frame just painted still showed the cell setting up: one more frame draws the
    // picture. Nothing else may ask for it: a set-up run again from its print-process step
    // keeps its colours and tiles and downloads nothing.
    return true;
}

bool qorImg::setupWaitsForDownloads()
{
    constexpr int32_t kProfilesStep = 2, kDescriptionStep = 6;
    return (mSetupState == kProfilesStep || mSetupState == kDescriptionStep) && countTilesDownloading() != 0;
}

void qorImg::reapplyPrintProcess()
{
    mSetupState = 12;
    // The set-up's steps run after frames: the change is seen at the next one.
    if (auto layout = getParentLayout())
        layout->setNeedsDisplay();
}

void qorImg::setupFailed()
{
    ++mSetupFailures;
    if (setupGaveUp()) {
        // Keep (or make) the overlay so that the cell says what happened.
        if (!mInitializeObject)
            createInitializeObject();
        setupUpdateProgressInfoThread(kSetupFailedText);
        reportSetupFailure();
        return;
    }
    destroyInitializeObject();
    // 0.5 s, 1 s, 2 s ... between the attempts.
    mSetupRetryAt = sClock() + (kFirstRetryDelayMs << (mSetupFailures - 1));
}

bool qorImg::setupProviderAndImage(const std::shared_ptr<qorImagesLayout>& layout)
{
    switch (mSetupState) {
    case 0:
    case 1:
        mParentLayout = layout;
        if (!layout || mWindowHandle == 0 || plainFileFolder.empty())
            return false;
        createInitializeObject();
        mSetupState = 2;
        return true;
    case 2:
        if (setupStepDownloadProfiles())
            mSetupState = 3;
        else
            setupUpdateProgressInfoThread("Loading Profiles...");
        return true;
    case 3:
        if (setupStepHoldsSpotNames())
            return true;
        if (setupProviderAndImage_updateSpotsOnServer()) {
            setupUpdateProgressInfoThread("Recalculating Spot Colors...");
            mSetupState = 4;
        } else {
            mSetupState = 5;
        }
        return true;
    case 4:
        if (setupProviderAndImage_setup_waitSpotUpdatedReturn())
            mSetupState = 5;
        return true;
    case 5:
        if (doesManifestExist()) {
            setupUpdateProgressInfoThread("Creating Image Provider...");
            mSetupState = 7;
        } else {
            setupUpdateProgressInfoThread("Downloading Properties...");
            downloadManifests();
            mSetupState = 6;
        }
        return true;
    case 6:
        // The provider reads the spot definitions' path when it is made and the renderer
        // sets its spots up from them: both files are awaited (a missing one ends the wait).
        if (doesManifestExist() && !mWaitingSpotDefinitions) {
            setupUpdateProgressInfoThread("Creating Image Provider...");
            mSetupState = 7;
        }
        return true;
    case 7:
        if (setupProviderAndImage_createProvider()) {
            mSetupState = 8;
            return true;
        }
        mSetupState = kSetupFailed;
        return false;
    case 8:
        setupUpdateProgressInfoThread("Creating Image View...");
        setupProviderAndImage_createImageView();
        mSetupState = 10;
        return true;
    case 9:
        setupUpdateProgressInfoThread("Creating Object View...");
        setupProviderAndImage_createObjectView();
        mSetupState = kSetupReady;
        return true;
    case 10:
        setupUpdateProgressInfoThread(mProfileChannelNames.empty() ? "Setting Source Profile..."
                                                                   : "Computing Spectral Map...Please Wait...");
        if (setupProviderAndImage_setupProviderAndRenderer()) {
            mSetupState = 11;
            return true;
        }
        setupUpdateProgressInfoThread(kSetupFailedText);
        mSetupFailureReason = "no renderer could be set up for its pixels and profile";
        mSetupState = kSetupFailed;
        return false;
    case 11:
        if (setupProviderAndImage_setProfile()) {
            setupUpdateProgressInfoThread("Setting Source Profile...Done");
            mSetupState = 12;
            return true;
        }
        mSetupFailureReason = "its source profile could not be set";
        mSetupState = kSetupFailed;
        return false;
    case 12:
        setupProviderAndImage_setPrintProcess();
        destroyInitializeObject();
        mSetupState = 13;
        return true;
    case 13:
        restorePosition();
        mSetupState = kSetupReady;
        return true;
    case kSetupReady: return true;
    default: return false;
    }
}

void qorImg::reportSetupFailure()
{
    if (mSetupFailureReported)
        return;
    auto layout = getParentLayout();
    if (!layout)
        return;
    mSetupFailureReported = true;
    std::string name;
    if (auto v = viewer(); v && v->mViewerParams)
        if (auto record = proofImages::getProofImageByID(v->mViewerParams.get(), mProofImageId))
            name = record->name;
    if (name.empty())
        name = qorFileInfo(tileBaseURL).fileName();
    const std::string reason = mSetupFailureReason.empty() ? "its set-up failed" : mSetupFailureReason;
    layout->createOKAlert("The image \"" + name + "\" could not be opened:\n" + reason + ".", "Lumivane", 320, 120, -1,
                          -1, "OK", "");
}

// ---- overlay ----

bool qorImg::createInitializeObject()
{
    const bool textures = uiBuilder::sDisableTextFieldTextures;
    uiBuilder::sDisableTextFieldTextures = true;
    destroyInitializeObject();
    uiBuilder builder;
    // A white box over the whole cell: a box's defaults already place it so.
    uiParams box;
    box.color = "rgba(100%,100%,100%,100%)";
    uiTextFieldParams text = placedTextField("infoText", "0%", "50%", "100%", "24", "center", "black", 22,
                                             ApplicationServices::translate("Initializing..."));
    const std::string definition = "<root>" + builder.buildBox(box, true) + builder.buildTextField(text) + "</root>";
    auto layout = getParentLayout();
    auto layoutMaster = layout ? layout->layerMaster() : nullptr;
    if (auto layer = layoutMaster ? layoutMaster->findUIObjects() : nullptr) {
        layer->addCreateCustomObjectElement("initializeObject", &createInitializeObjectType);
        mInitializeObject = std::dynamic_pointer_cast<initializeObject>(
            layer->createUIObjectFromXml("initializeObject", "initializeObject", definition, nullptr, false));
        if (mInitializeObject)
            mInitializeObject->mInfo = text.text;
    }
    mSetupInfoText = text.text;
    uiBuilder::sDisableTextFieldTextures = textures;
    return true;
}

void qorImg::destroyInitializeObject() { mInitializeObject.reset(); }

void qorImg::setupUpdateProgressInfoThread(const std::string& text)
{
    mSetupInfoText = text;
    if (mInitializeObject)
        mInitializeObject->setInfo(text);
}

// ---- steps ----

bool qorImg::setupStepHoldsSpotNames()
{
    // The page answers one request at a time: one pressed while it has not answered the one
    // before (or that one's time-out has not come) waits here, keeping the frames coming
    // until the answer or the time-out ends the earlier wait.
    auto v = viewer();
    if (!v || !mHasExtraChannels || !(mRevertChannelNames || mApplyChannelNames) || !v->spotsUpdatePending())
        return false;
    return !v->checkSpotsAnswerTimeout() && v->spotsUpdatePending();
}

bool qorImg::setupProviderAndImage_updateSpotsOnServer()
{
    // The revert request first (the other one stays for the next set-up); the step waits
    // only when the page was asked.
    auto v = viewer();
    if (!v || !mHasExtraChannels || !(mRevertChannelNames || mApplyChannelNames))
        return false;
    mSpotNamesSent = true;
    if (mRevertChannelNames) {
        mRevertChannelNames = false;
        v->revertChannelNameChanges();
    } else {
        mApplyChannelNames = false;
        v->applyChannelNameChanges();
    }
    return v->spotsUpdatePending();
}

bool qorImg::setupProviderAndImage_setup_waitSpotUpdatedReturn()
{
    auto v = viewer();
    return !v || v->spotsUpdateWaitOver();
}

void qorImg::restoreUnstoredChannelNames()
{
    if (mUnstoredChannelNames.empty() || mUnstoredChannelNames.size() != mChannelNames.size())
        return;
    mChannelNames = mUnstoredChannelNames;
    if (auto v = viewer())
        v->refreshChannelsNames();
}

bool qorImg::doesManifestExist() const { return fileExists(plainFileFolder + "/ImageProperties.xml"); }

bool qorImg::downloadManifests()
{
    const bool existed = doesManifestExist();
    qorPathFormat(tilesFolder + TIFFfolderName()).createPath();
    mPropertiesFetched = existed;
    if (existed) {
        mWaitingSpotDefinitions = false;
        mHasSpotDefinitions = fileExists(plainFileFolder + "/SpotDefinitions.CIE");
        return true;
    }
    auto layout = getParentLayout();
    setupStepRequestSpecialFile(tileBaseURL + "/ImageProperties.xml", plainFileFolder + "/ImageProperties.xml");
    if (layout)
        layout->setNeedsDisplay();
    mWaitingSpotDefinitions = true;
    setupStepRequestSpecialFile(tileBaseURL + "/SpotDefinitions.CIE", plainFileFolder + "/SpotDefinitions.CIE");
    if (layout)
        layout->setNeedsDisplay();
    return true;
}

bool qorImg::setupProviderAndImage_createProvider()
{
    deleteView();
    delete mProvider;
    mProvider = nullptr;
    clearAllPendingDownloads();
    // The new provider's tiles get their attempts afresh.
    mTileRetries.clear();
    mServerSilenceShown = false;
    mTilesNotKept.clear();
    mTilesNotKeptShown = false;
    mProvider = QORImageProvider::newBestProviderForFile(tilesFolder);
    mSetupFailureReason = "no reader takes its files";
    if (mProvider) {
        mProvider->setTIFFFolderName(mTIFFFolderName);
        if (mProvider->initWithContentsOfFile(plainFileFolder, 2048, 2048)) {
            mSetupFailureReason.clear();
            return true;
        }
        mSetupFailureReason = mProvider->reasonForInitFailure();
        if (mSetupFailureReason.empty())
            mSetupFailureReason = "its files could not be read";
    }
    deleteView();
    delete mProvider;
    mProvider = nullptr;
    return false;
}

bool qorImg::setupProviderAndImage_createImageView()
{
    auto layout = getParentLayout();
    deleteView();
    mView = setupStepMakeImageView();
    if (!mView)
        return false;
    mView->mResourcesPath = mResourcesPath;
    if (const qorViewerConfig* config = layout ? layout->getConfig() : nullptr)
        mView->mPaperWhiteBackground = config->imgBackgroundWhitePoint;
    setupProviderAndImage_createObjectView();
    mView->mSourceProfilePath = mDownloadedSourceProfilePath;
    mView->mPaperWhite = mPaperWhite;
    setupStepTransferHandle();
    mView->mDefaultProfileName = mDefaultProfileName;
    mView->mDefaultIntent = mDefaultProfileName.empty() ? 3 : mDefaultIntent;
    mView->setFailedTilesRecoveryFunction(std::static_pointer_cast<fileDownloader>(shared_from_this()),
                                          &recoverFailedTiles);
    if (mObjectView)
        mObjectView->setFailedTilesRecoveryFunction(std::static_pointer_cast<fileDownloader>(shared_from_this()),
                                                    &recoverFailedTiles);
    // The pressed-key state the hook keeps belongs to the desktop window's input.
    mView->setMouseEventCallback(this, [](void*, int, int, int, int, int, int) {});
    mView->mNotifyCallback = &handleNotifyJavascript;
    mView->mNotifyOwner = layout.get();
    if (mPaperWhiteBackground)
        mView->setBackground("paperwhite");
    return true;
}

bool qorImg::setupProviderAndImage_createObjectView()
{
    // The view it replaces (if any) leaves what the effects panel set on it in the item's
    // saved effects state, which the new view takes back below: a set-up that drops the
    // views first (the image view's step) goes through the same state.
    deleteObjectView();
    auto layout = getParentLayout();
    mObjectView = std::make_shared<qorObjectView>(layout ? layout->viewerInstance() : nullptr, mResourcesPath);
    mObjectView->setLayout(layout);
    mObjectView->mImageFolder = tilesFolder;
    // The 3-D object view keeps its label and background pictures here.
    qorPathFormat(tilesFolder + "/" + fxdb::kFrontLabel).createPath();
    qorPathFormat(tilesFolder + "/" + fxdb::kBackLabel).createPath();
    mObjectView->mLayerFolder = tilesFolder + "/" + fxdb::kFrontLabel;
    mObjectView->mLayersPending = 1;
    // The label's channel colours are the item's display colours of its channels.
    mObjectView->mChannelColorSource = [weak = std::weak_ptr<qorImg>(self())](int index, qorVector3& color) {
        auto item = weak.lock();
        return item && item->channelDisplayColor(index, color);
    };
    restoreFXData();
    return true;
}

bool qorImg::setupProviderAndImage_setupProviderAndRenderer()
{
    auto layout = getParentLayout();
    if (!mView || !mProvider || !layout)
        return false;
    if (TileRenderer::sForceCPU || mProvider->spp() > 12)
        TileRenderer::sForceNoShaders = true;
    // The source profile, when there is one, is set in the next step (setProfile), which
    // also finishes the default profile's set-up when none is set.
    if (!mView->setupWithImageProvider(mProvider, mProfileChannelNames.size() < 4, !mSourceProfilePath.empty())) {
        deleteView();
        delete mProvider;
        mProvider = nullptr;
        return false;
    }
    if (isSelectedImage())
        updateGPUStatus();
    checkEnableGLTilesCaching();
    layout->calculateImgsRect(layout->viewport().mViewport);
    if (mSynch.mValid) {
        synchTo(mSynch);
        mSynch.mValid = 0;
    } else {
        layout->loadImagePosition(self());
    }
    setupStepApplySimulateOtherWhitePoint();
    checkSourceProfileSuitsData();
    mSourceProfilePath = mView->duplicateProfileIfPaper(mSourceProfilePath);
    if (TileRenderer* renderer = getRenderer()) {
        const std::string host = qorFileInfo(mSourceProfileURL).hostName();
        renderer->mProfileCacheFolder = commonFolders::getUserTmpPath(host, false);
    }
    mView->updateChannelNamesFromProvider();
    setupStepCheckScan2CMYKStatus();
    mHasCMYKData = mProvider->hasCMYKData();
    mHasExtraChannels = false;
    mIsRGBSource = !mHasCMYKData;
    mNeedsColors = true;
    mRefreshNamesAndColors = false;
    mOriginalChannelNames = mView->mChannelNames;
    mChannelNames = mView->mChannelNames;
    if (mChannelOpacity.size() != mChannelNames.size())
        mChannelOpacity.assign(mChannelNames.size(), -1.0f);
    if (mChannelFx.size() != mChannelNames.size())
        mChannelFx.assign(mChannelNames.size(), false);
    return true;
}

bool qorImg::setupProviderAndImage_setProfile()
{
    QORImage* image = getImage();
    if (!image)
        return false;
    TileRenderer* renderer = image->renderer();
    setupStepAdjustChannelNames();
    mChannelVisible.assign(mChannelNames.size(), false);
    for (size_t i = 0; i < mChannelNames.size(); ++i)
        mChannelVisible[i] = renderer && renderer->isChannelOn(static_cast<int32_t>(i));
    if (mChannelNames.size() >= 5)
        mHasExtraChannels = true;
    image->getSimulatedSpotChannelNames(mSimulatedSpotNames);
    if (mProfileChannelNames.size() > 3) {
        image->mProcessChannelCount = static_cast<int32_t>(mProfileChannelNames.size());
        if (renderer)
            renderer->mProcessChannelCount = image->mProcessChannelCount;
        image->mChannelNames = mChannelNames;
    }
    if (renderer)
        renderer->mChannelOpacities = mChannelOpacity;
    const std::string drawn = drawingProfilePath();
    noteDrawingProfile(drawn);
    if (!drawn.empty()) {
        const char* simulation = mSimulationProfilePath.empty() ? nullptr : mSimulationProfilePath.c_str();
        mView->setProfileAndSimulationProfile(drawn, simulation, mRenderingIntent);
        // The 3-D view converts its decal with the printing condition's profile.
        if (mObjectView)
            mObjectView->setProfileAndSimulationProfile(drawn, simulation, mRenderingIntent);
    }
    // Without a source profile set (none, or one the image refused) the default profile
    // keeps serving: its spots are set up now.
    image->finishProfileSetUp();
    if (renderer) {
        renderer->mChannelLayout = mChannelOrder;
        renderer->mChannelLayoutCopy = mChannelOrder;
        renderer->mChannelIndices = mProfileChannelIndices;
        renderer->mChannelIndexCount = static_cast<int32_t>(mProfileInserts.size());
        renderer->mChannelNames = mChannelNames;
        renderer->mProfileChannelNames = mProfileChannelNames;
    }
    // The order the user moved the channels into earlier in the session comes back.
    restoreUserChannelOrder();
    return true;
}

bool qorImg::setupProviderAndImage_setPrintProcess()
{
    setupStepApplyPrintProcess();
    checkStartAutoGLTilesCaching();
    return true;
}

// ---- steps whose work lives with the profile, download and RGB-source operations ----

bool qorImg::setupStepDownloadProfiles() { return setupProviderAndImage_setupDownloadProfiles(); }

void qorImg::setupStepAdjustChannelNames() { adjustChannelNames(); }

// The scan-profile choice the status gives goes to the info panel's selector through the
// viewer; the conversion itself is set up here.
void qorImg::setupStepCheckScan2CMYKStatus()
{
    if (auto v = viewer()) {
        v->checkScan2CMYKStatus(self(), true);
        return;
    }
    bool scanChoice = false, scanProblem = false;
    checkScan2CMYKStatus(scanChoice, scanProblem, true);
}

void qorImg::setupStepRequestSpecialFile(const std::string& url, const std::string& localPath)
{
    checkSpecialFileDownload(std::static_pointer_cast<fileDownloader>(shared_from_this()), url, localPath, "", false);
}

// The image's print-process curves, from its proof image's process.
void qorImg::setupStepApplyPrintProcess()
{
    if (auto v = viewer())
        v->applyPrintProcessToImage(self());
}

// A new view shows the simulated white, or the proof's own without simulation.
void qorImg::setupStepApplySimulateOtherWhitePoint() { applySimulateOtherWhitePoint(); }

// The item's view draws in the layout window's context, inside the item's cell.
void qorImg::setupStepTransferHandle()
{
    if (!mView)
        return;
    if (mObjectView)
        mObjectView->transferHandleFromLayout(getParentLayout(), true);
    if (auto desktop = std::dynamic_pointer_cast<QORImageView_Desktop>(mView)) {
        desktop->transferHandleFromLayout(getParentLayout(), true);
        return;
    }
    mView->mWindowHandle = mWindowHandle;
    mView->mUsesInstanceContext = true;
}

std::shared_ptr<QORImageViewGL> qorImg::setupStepMakeImageView()
{
    auto layout = getParentLayout();
    return std::make_shared<QORImageView_Desktop>(layout ? layout->viewerInstance() : nullptr);
}
