// The viewer of one proof window: UI groups and properties, side panels, selection, input,
// the opening the runtime host drives, proof updates and the session's end.
#include "viewer/core/qorViewer.h"


#include "app/runtime/qorTimer.h"
#include "app/kxBridgeNative.h"
#include "app/qorViewerInstance.h"
#include "app/qorViewerRun.h"
#include "foundation/ApplicationServices.h"
#include "foundation/logz.h"
#include "qor_overdraw/kxInputManager.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIImage.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_overdraw/uiActions.h"
#include "server/DODizIdivaviv.h"
#include "server/downloadHandler.h"
#include "server/qorProofImage.h"
#include "foundation/Base64.h"
#include "viewer/core/kxSplashLogo.h"
#include "viewer/core/qorLayoutViewDesktop.h"
#include "viewer/core/qorThumbnailBar.h"
#include "viewer/core/qorUIObjectThumb.h"


#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

namespace {
logz gRunLog("qorViewerRun");
logz gCacheLog("deleteSomeCachedFilesAtStartup", "", true, "red");

// The proof-server address without its scheme, as the layout file names use it.
std::string withoutScheme(const std::string& server)
{
    const size_t colon = server.find("://");
    return colon == std::string::npos ? server : server.substr(colon + 3);
}

// Every group the viewer makes re-lays out the docked groups when it changes size.
void groupResized(std::shared_ptr<qorViewer> viewer, std::shared_ptr<qorUIGroup> /*group*/)
{
    if (viewer)
        viewer->adjustOverlappingGroups();
}
} // namespace

const std::vector<std::string> qorViewer::kPanelIds = {"infos", "channels", "notes", "signoffs", "meas", "fx"};

std::shared_ptr<qorViewer> qorViewer::self() { return std::dynamic_pointer_cast<qorViewer>(weak_from_this().lock()); }

// ---- the configuration ----

std::string qorViewer::panelSelected() const { return mConfig.panelSelected; }

void qorViewer::setPanelSelected(const std::string& name) { mConfig.panelSelected = name; }

bool qorViewer::panelLocked() const { return mConfig.panelLocked; }

bool qorViewer::isFloating() const { return mConfig.floating(); }

std::vector<int32_t> qorViewer::configDisplays() const { return mConfig.displays; }

// ---- UI groups and objects ----

bool qorViewer::isSignedInUser(const std::string& username) const
{
    return mViewerParams && username == mViewerParams->username;
}

std::shared_ptr<qorUIObjectsLayer> qorViewer::ui() const
{
    return mLayerMaster ? mLayerMaster->findUIObjects() : nullptr;
}

std::shared_ptr<qorUIGroup> qorViewer::findGroup(const std::string& id) const
{
    auto layer = ui();
    return layer ? layer->findUIGroup(id) : nullptr;
}

std::shared_ptr<qorUIGroup> qorViewer::createGroup(const std::string& xml, bool addToLayer)
{
    auto layer = ui();
    if (!layer)
        return nullptr;
    return layer->createGroup(xml, addToLayer, self(), &groupResized);
}

void qorViewer::removeGroup(const std::string& id, bool /*flag*/)
{
    auto layer = ui();
    if (!layer)
        return;
    if (auto group = layer->findUIGroup(id))
        layer->destroyUIGroup(group);
}

void qorViewer::hideGroup(const std::string& id)
{
    if (auto group = findGroup(id))
        group->mVisible = false;
}

void qorViewer::setGroupProperty(const std::string& group, const std::string& key, const std::string& value)
{
    if (auto found = findGroup(group))
        found->setPropertyValue(key, value);
}

std::string qorViewer::getGroupProperty(const std::string& group, const std::string& key) const
{
    auto found = findGroup(group);
    return found ? found->getPropertyValue(key) : std::string();
}

namespace {
std::shared_ptr<qorUIObject> findObject(const std::shared_ptr<qorUIObjectsLayer>& layer,
                                        const std::shared_ptr<qorUIGroup>& toolbar, const std::string& id)
{
    if (!layer)
        return nullptr;
    if (auto object = layer->findUIObject(id))
        return object;
    return toolbar ? toolbar->findUIObject(id) : nullptr;
}
} // namespace

void qorViewer::setObjectProperty(const std::string& object, const std::string& key, const std::string& value)
{
    if (auto found = findObject(ui(), findGroup("toolbar"), object))
        found->setPropertyValue(key, value);
}

std::string qorViewer::getObjectProperty(const std::string& object, const std::string& key) const
{
    auto found = findObject(ui(), findGroup("toolbar"), object);
    return found ? found->getPropertyValue(key) : std::string();
}

void qorViewer::setUIAction4ViewerCallback(qorLayerMasterCore::ViewerActionCallback callback)
{
    if (!mLayerMaster)
        return;
    qorMutexLocker hold(mLayerMaster->mViewerLock, false, "setUIAction4ViewerCallback");
    mLayerMaster->setUIObjectAction4ViewerCallback(self(), std::move(callback));
}

std::shared_ptr<qorLayerMasterCore> qorViewer::layoutMaster() const { return mLayerMaster; }

// ---- side panels ----

namespace {
// A panel until its subsystem builds it: an empty group with the panel's id.
std::string emptyPanelDescription(const std::string& id)
{
    return "<root><groupBox id=\"" + id + "\" type=\"strip\" content=\"" +
           Base64::encode("<root><VBox x=\"0\" y=\"0\" width=\"0\" height=\"0\"/></root>") + "\"/></root>";
}
} // namespace

// The placeholder carries the common header, whose buttons switch between the panels.
void qorViewer::createPlaceholderPanel(const std::string& id)
{
    if (!createGroup(emptyPanelDescription(id), true))
        return;
    const std::string file = mCurrentProofImage ? mCurrentProofImage->name : std::string();
    initPanelHeaderBase(createGroup("<root>" + makePanelHeaderBase("strip", 450, 78, file, id) + "</root>", true));
}


void qorViewer::togglePanel(const std::string& requested, bool force)
{
    dismissCurrentEditing();
    if (kxInputManager::mFLTKManager)
        kxInputManager::mFLTKManager->mFocusWaitSuspended = false;
    std::string name = requested;
    if (name == "meas") {
        const qorPermissions* rights = permissions();
        if (!rights || !rights->get(qorPermissions::kEditSourceProfile))
            name = "infos";
    }
    if (name == "fx" && !mFxMode)
        name = "infos";
    const std::string current = panelSelected();
    if (name == current) {
        if (!force) {
            if (name == "channels")
                refreshChannelNamesAndColors();
            return;
        }
    } else {
        unselectPatchRender();
    }
    // The same panel built again (a proof update) keeps what the user is entering in it.
    if (name == current && name == "signoffs")
        holdSignoffForm();
    if (name == current && name == "notes")
        holdNoteEditing();
    if (name == current && name == "channels")
        holdChannelEditing();
    else if (name != "channels")
        dropHeldChannelEditing();
    removePanels();
    if (!current.empty())
        removeGroup(current);
    if (name == "meas")
        createMeasPanel();
    else if (name == "channels")
        createChannelsPanel();
    else if (name == "notes")
        createNotesListPanel();
    else if (name == "signoffs")
        createSignoffsListPanel();
    else if (name == "fx")
        createFXPanel();
    else {
        name = "infos";
        createInfoPanel();
    }
    setPanelSelected(name);
    refreshSimulationWarning();
    refreshDockedStatus();
}

std::shared_ptr<qorUIGroup> qorViewer::getCurrentPanel() const
{
    const std::string name = panelSelected();
    if (std::find(kPanelIds.begin(), kPanelIds.end(), name) == kPanelIds.end())
        return nullptr;
    return findGroup(name);
}

void qorViewer::refreshCurrentPanel()
{
    if (panelLocked())
        return;
    auto group = findGroup(panelSelected());
    if (group && group->mFadeEffect) {
        group->setOpacity(0);
        adjustOverlappingGroups();
    }
}

void qorViewer::removePanels()
{
    for (const auto& id : kPanelIds)
        removeGroup(id);
}

// The frame around a panel button follows the button pressed: the open panel's frame goes,
// the pressed panel's shows.
void qorViewer::showPannelFrame4(const std::string& name)
{
    auto header = getCurrentPanelHeader();
    if (!header)
        return;
    const auto showFrame = [&](const std::string& panel, bool show) {
        auto frame = std::dynamic_pointer_cast<qorUIObjectRect>(header->findUIObject(panel + "Frame"));
        if (auto image = frame ? frame->findImage("image") : nullptr)
            image->setVisible(show);
    };
    showFrame(panelSelected(), false);
    showFrame(name, true);
    setNeedsDisplay();
}

// ---- accessors ----

const qorPermissions* qorViewer::permissions() const { return mViewerParams ? &mViewerParams->permissions : nullptr; }

const qorServerPrefs* qorViewer::serverPrefs() const { return mViewerParams ? &mViewerParams->serverPrefs : nullptr; }

// ---- selection ----

void qorViewer::selectImg(std::shared_ptr<qorImg> img)
{
    mCurrentProofImage.reset();
    if (img && img->mPosition.mListIndex < proofImages::getProofImagesCount(mViewerParams.get())) {
        mCurrentProofImage = proofImages::getProofImageByID(mViewerParams.get(), img->proofImageId());
        if (!mCurrentProofImage)
            return;
        // The strip shows the selected image's folder: a strip built anew (a proof update)
        // starts at the root, and the user would have to open the folder again.
        if (auto bar = thumbnailsBar(); bar && bar->mCurrentFolder != mCurrentProofImage->folderID)
            bar->selectFolder(mCurrentProofImage->folderID);
    }
    qorImagesLayoutPositions::selectImg(img);
    checkEnableNavigationButtons(-1, -1);
}

void qorViewer::selectedImageChanged()
{
    if (!isSelectedImageReady())
        return;
    applyZoomTypedDuringSetUp();
    updateZoomSlider();
    synchAllImagesWith(mSelectedImg.lock());
    refreshThumbsIndicators();
    checkTICWarning();
    checkGamutWarning();
    setEnableGoToPage(mCurrentProofImage && (mCurrentProofImage->pageNumber > 1 || mCurrentProofImage->totalPages > 1));
    updateImagesListDropdownSelection();
}

void qorViewer::fittedImageRescaled(const std::shared_ptr<qorImg>& img)
{
    // A window resized, a panel opened or the strip hidden re-fits the selected picture:
    // the bar's magnification follows it instead of showing the scale it had before. The
    // effects view keeps its own zoom.
    if (img && img == mSelectedImg.lock() && !mFxMode)
        updateZoomSlider();
}

// ---- input ----

void qorViewer::paintGL()
{
    qorImagesLayout::paintGL();
    // The spot names' answer is waited for even when the image's set-up that asked has
    // been started over (a proof update reloads the image).
    checkSpotsAnswerTimeout();
    updateCalibrateIconIfDirty();
}

void qorViewer::keyEvent(int key)
{
    if (key == 27) {
        if (!isFloating())
            addDelayedAction("restoreFloatingViewer()", 0);
        return;
    }
    qorImagesLayout::keyEvent(key);
}

bool qorViewer::escapePressed()
{
    // An edit under way lies on top: Escape ends it as a press elsewhere would. Its input
    // window hides itself on the key, but the field stays active until its edit is ended.
    if (kxInputManager* manager = kxInputManager::mFLTKManager; manager && manager->hasActives()) {
        closeAllEditing();
        return true;
    }
    auto layer = ui();
    if (!layer || !layer->takeEscape())
        return false;
    setNeedsDisplay();
    return true;
}

void qorViewer::mouseEvent(int event, int x, int y, int a, int b)
{
    mLastMousePosition = {static_cast<float>(a), static_cast<float>(b)};
    if (event == 1) {
        // The desktop window ends its moving and resizing here once it exists.
        qorImagesLayout::mouseEvent(event, x, y, a, b);
        return;
    }
    qorImagesLayout::mouseEvent(event, x, y, a, b);
    if (event == 0)
        checkCloseContextMenu(x, y);
}

void qorViewer::checkCloseContextMenu(int x, int y)
{
    auto menu = findGroup("imageContextMenu");
    if (!menu)
        return;
    const qorRect rect = menu->getRect();
    const bool inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
    if (!inside)
        closeContextMenu();
}

void qorViewer::unselectPatchRender() { setLAB_PatchRenderValue({-1, -1, -1}, {-1, -1, -1, -1}, ""); }

void qorViewer::closeAllEditing()
{
    kxInputManager* manager = kxInputManager::mFLTKManager;
    if (!manager || !manager->hasActives())
        return;
    if (panelSelected() == "notes")
        uneditAllNotes();
    // The e-mail message is a multi-line field, whose input hands its text over only when
    // its edit ends: it is ended with its text taken, else closing the inputs below would
    // drop what was typed and SEND (whose press lands here first) would send no message.
    if (auto dialog = findGroup("eMailDialog"))
        if (auto box = std::dynamic_pointer_cast<qorUIObjectRect>(dialog->findUIObject("emailLabelsBox")))
            if (auto content = box->findTextField("contentInput"))
                content->endEditing(false);
    manager->mCloseRequested = true;
    manager->checkCloseActives();
}

// ---- opening, as the runtime host drives it ----

void qorViewer::initFromParams(std::shared_ptr<qorViewerParams> params)
{
    const bool wasShown = showDesktopView();
    mViewerParams = std::move(params);
    mBaseURL = mViewerParams ? mViewerParams->server : std::string();
    loadProofConfig();
    initView(true);
    enableOverdraw();
    registerThumbnailTypes(ui());
    setUIAction4ViewerCallback(&uiObjectAction4Viewer_Callback);
    qorViewerInstance::enableEverything();
    createFloatingBar();
    openProof();
    applyStartWindowLevel();
    if (!wasShown)
        mDesktopViewShown = true;
}

// A full-screen viewer starts above the other windows; a floating one goes back to the
// normal level when the proof list is hidden, so that it does not cover the page.
void qorViewer::applyStartWindowLevel()
{
    if (!isFloating())
        setTopLevel();
    else if (KXClient_checkHideProoflistOption())
        setNormalLevel();
}

void qorViewer::setTopLevel()
{
    if (mDesktopWindow)
        mDesktopWindow->setTopLevel();
}

void qorViewer::setNormalLevel()
{
    if (!mDesktopWindow)
        return;
    setNeedsDisplay();
    mDesktopWindow->setNormalLevel();
}

void qorViewer::loadProofConfig()
{
    gRunLog.printf("loadProofConfig\n");
    if (mViewerParams) {
        mConfig.layoutServer = withoutScheme(mViewerParams->server);
        mConfig.layoutProofID = mViewerParams->proofID;
    }
    mConfig.load(false, true);
    checkSavedImagePositions();
}

void qorViewer::initView(bool show)
{
    if (mDesktopViewCreated)
        return;
    const auto displays = configDisplays();
    const int display = displays.size() <= 1 ? (displays.empty() ? 0 : displays.front()) : -1;
    initDesktopView(display, !isFloating());
    mDesktopViewShown = show;
}

bool qorViewer::openProof()
{
    gRunLog.printf("opening proof\n");
    if (!mViewerParams)
        return false;
    mPaintLock = false;
    // A proof closed before this one stopped the downloads.
    downloader().suspended = false;
    // The managed displays get the profiles made for this proof's target.
    loadProofProfiles(false, true);
    // Image items of this proof take their saved place in the layout when they set up.
    qorImg::mLoadImageLayoutPositionAtSetup = true;
    mCenterSelectedThumb = true;
    createThumbnailsBar();
    createToolBar();
    createTopLevelGroup();
    int32_t index = 0;
    if (mViewerParams->startProofImageID >= 0) {
        dropSavedImagePositions();
        index = proofImages::getIndexInListFromProofImageID(mViewerParams.get(), mViewerParams->startProofImageID);
        gRunLog.printf("jump to the selected proofImageID: %d at index: %d\n", mViewerParams->startProofImageID, index);
    } else {
        gRunLog.printf("open last selected images\n");
        if (restoreSavedImagePositions()) {
            ApplicationServices::dbLog("proof opened\n");
            return true;
        }
        gRunLog.printf("default to first image\n");
    }
    navigateToImage(0, index, 1, 1);
    ApplicationServices::dbLog("proof opened\n");
    return true;
}

void qorViewer::deleteSomeCachedFilesAtStartup()
{
    gCacheLog.printfRed("delete cache start\n");
    // Without a cache folder of its own (the description did not parse, or the server
    // address names no safe folder) nothing may be deleted.
    const std::string folder = mViewerParams ? mViewerParams->serverCacheFolder : std::string();
    if (!folder.empty()) {
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::remove_all(fs::path(folder) / "Spots", ec);
        // Every company's substrate manifest (and the one of a server without companies);
        // the substrates themselves stay.
        const fs::path substrates = fs::path(folder) / "Substrates";
        if (fs::is_regular_file(substrates / "manifest.xml", ec))
            fs::remove(substrates / "manifest.xml", ec);
        for (fs::directory_iterator it(substrates, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path manifest = it->path() / "manifest.xml";
            if (!fs::is_symlink(it->path(), ec) && fs::is_regular_file(manifest, ec))
                fs::remove(manifest, ec);
        }
    }
    gCacheLog.printfRed("delete cache end\n");
}

void qorViewer::fullscreenViewer()
{
    closeContextMenu();
    if (!mDesktopWindow)
        return;
    mShowESCMessage = true;
    mConfig.setFloating(false);
    const auto displays = configDisplays();
    mDesktopWindow->setOnDisplay(displays.size() > 1 ? -1 : (displays.empty() ? 0 : displays.front()));
    mDesktopWindow->resizeDone();
    updateImagesListDropdownSelection();
}

void qorViewer::restoreFloatingViewer()
{
    mConfig.setFloating(true);
    if (!mDesktopWindow || !mDesktopWindow->getWindow())
        return;
    mDesktopWindow->setViewFloatingDefault(0);
    mDesktopWindow->resizeDone();
    updateImagesListDropdownSelection();
}

void qorViewer::applyProofUpdate(qorViewerParams& fresh)
{
    // The tool bar and panels are built again below: the sign-off form the user is filling
    // in, the note being written, the channels panel's open input window and the input open
    // over the search or magnification field are kept for the panel built anew.
    holdSignoffForm();
    holdNoteEditing();
    holdChannelEditing();
    holdFieldInput();
    // The curve editor works on the image's process: its edits reach the server only with
    // SAVE, while the fresh description carries the process as last sent (a rename sends
    // it with the stored curves). The image set up again keeps the edits.
    if (isPrintProcessEditorUp() && mCurrentProofImage)
        if (auto image = proofImages::getProofImageByID(&fresh, mCurrentProofImage->proofImageID))
            image->printProcess = mCurrentProofImage->printProcess;
    const qorViewerParamsChanged changes = mViewerParams->updateFrom(fresh);
    checkCloneArrived();
    if (!changes.removedProofImageIDs.empty()) {
        const std::set<int32_t> removed(changes.removedProofImageIDs.begin(), changes.removedProofImageIDs.end());
        std::vector<std::shared_ptr<qorImg>> gone;
        for (const auto& img : mImages)
            if (img && !img->mIsEmpty && removed.count(img->proofImageId()))
                gone.push_back(img);
        for (const auto& img : gone)
            deleteImg(img, false);
    }
    if (mLayerMaster)
        mLayerMaster->destroyWatermarkPatch();
    mCurrentProofImage.reset();

    createThumbnailsBar();
    createToolBar();
    const auto displays = configDisplays();
    checkEnableOMI(displays.empty() ? 0 : displays.front(), false);
    applyFiltersToThumbs();
    // The images set up again below take their saved place in the layout.
    qorImg::mLoadImageLayoutPositionAtSetup = true;

    // The selection stays on the image the user had selected; without it (it left the
    // proof) the last image set up again takes it.
    const auto items = mImages;
    const auto selectedBefore = mSelectedImg.lock();
    std::shared_ptr<qorImg> keptSelection, lastFresh;
    for (const auto& img : items) {
        if (!img || img->mIsEmpty)
            continue;
        auto image = proofImages::getProofImageByID(mViewerParams.get(), img->proofImageId());
        if (!image)
            continue;
        const int32_t index = proofImages::getIndexInListFromProofImageID(mViewerParams.get(), image->proofImageID);
        if (auto fresh = setSrc(img->mPosition.mLayoutIndex, index, mViewerParams->server + image->imageLocation)) {
            keepEffectsView(*img, *fresh);
            if (img == selectedBefore)
                keptSelection = fresh;
            lastFresh = fresh;
        }
    }
    if (keptSelection || lastFresh)
        selectImg(keptSelection ? keptSelection : lastFresh);
    // A tool of the note tool bar drew on the image items just replaced: the note reopened
    // in the panel built anew switches it on again over the new item.
    setDrawingAnnotation(false);

    togglePanel(panelSelected(), true);
    refreshCurrentPanel();
    enableDock();
    resumeHeldFieldInput();
}

// A notes update rebuilds the panel: while a field takes typing (a note being written)
// or a markup is being drawn it would throw the user's work away, so it is dropped.
bool qorViewer::acceptsNotesUpdate() const
{
    kxInputManager* inputs = kxInputManager::mFLTKManager;
    return mViewerParams && !(inputs && inputs->hasActives()) && !drawingAnnotation();
}

void qorViewer::notesUpdated()
{
    unselectNotesCurrentImg();
    // Only the notes panel on screen is rebuilt: built while another side panel is selected
    // it took that panel's place (a save's answer put it over the effects panel, and a click
    // meant for the effects panel opened a note). The notes panel is built from the notes as
    // they are when it is opened.
    if (panelSelected() == "notes") {
        // The note being written stays open, with what is typed, in the panel built anew.
        holdNoteEditing();
        createNotesListPanel();
    }
    // The selected image shows the markups of the notes as they are now.
    if (auto selected = mSelectedImg.lock())
        applyMetadata(selected);
    enableDock();
}

// ---- close sequence ----

void qorViewer::terminateSession()
{
    downloader().clear();
    if (mViewerParams)
        proofImages::clearProofImages(mViewerParams.get());
    dismissCurrentEditing();
    for (const char* id : {"imageContextMenu", "floatingBar", "thumbnails", "readOnlyThumbnails", "toolbar", "extrabar",
                           "topLevel", "infos", "channels", "notes", "signoffs", "fx"})
        removeGroup(id);
    if (auto layer = ui())
        layer->destroyNavigationObject();
    qorImagesLayout::term();
    mViewerParams.reset();
}

void qorViewer::resetCalibrationConnections()
{
    qorViewerInstance::callCalibratorFunction("resetCalibrationConnections()");
}
