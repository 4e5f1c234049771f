// The top-level group, and the window, menu and image commands of a proof window: window
// states (restart on a display, full screen, floating, minimise, maximise), the image-by-id
// operations of the image context menu (select, move, close, clone, 2D/FX split), the
// background and highlight toggles, and the clone's answer watch.
#include "viewer/core/qorTopLevelPanel.h"

#include "Profiling/DisplayServices.h"
#include "app/kxBridgeNative.h"
#include "app/qorViewerInstance.h"
#include "app/runtime/qorTimer.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectControls.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "qor_overdraw/uiBuilder.h"
#include "qor_viewer/QORImageViewGL.h"
#include "server/DODizIdivaviv.h"
#include "server/qorProofImage.h"
#include "server/qorViewerParams.h"
#include "foundation/answerTimeouts.h"
#include "viewer/core/qorLayoutViewDesktop.h"
#include "viewer/core/qorViewer.h"
#include "viewer/core/qorObjectView.h"
#include "viewer/core/qorUIObjectThumb.h"
#include "viewer/core/thumbDescriptions.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// ---- the group ----

qorTopLevelPanel::qorTopLevelPanel(const std::shared_ptr<qorLayerMaster>& master) : qorUIGroup(master) {}

qorTopLevelPanel::~qorTopLevelPanel() = default;

// Its address is handed to the layer in createTopLevelGroup, so the signature has to stay the one
// addCreateCustomGroupElement takes.
std::shared_ptr<qorUIGroup> createTopLevelGroupConstruct(std::shared_ptr<qorLayerMaster> master)
{
    return std::make_shared<qorTopLevelPanel>(master);
}

namespace {

// One box fills the whole group. It has no background of its own and is set to render just its
// children, so what shows is whatever is added to the group later, such as the floating copy made
// by moveImgById.
constexpr const char* kTopLevelContent =
    "<root><HBox x='0' y='0' width='100%' height='100%' clip='false' mouseEventsOnInvisible='true' "
    "visible='true' backgroundVisible='false' renderChildrenOnly='true' fadeEffect='false' "
    "color='rgba(0%,0%,0%,100%)'/></root>";

// The leading space belongs to the mark. The same text builds clone names and recognises them, so
// changing it would leave the clones already stored in a proof unrecognised.
constexpr const char* kCloneMark = " (Clone)";

// The list must hold at least one argument, since front() on an empty one is undefined. Text
// without a leading number gives 0, which restartViewer would take as display 0.
int32_t argumentNumber(const qorViewerCommand::Args& args) { return std::atoi(args.front().c_str()); }

// The views that show an image.
std::vector<std::shared_ptr<qorImg>> shownViews(const std::vector<std::shared_ptr<qorImg>>& images)
{
    // Null slots and empty views are left out and the order of the input is kept, so callers can
    // test size() for the number of images on screen.
    std::vector<std::shared_ptr<qorImg>> shown;
    for (const auto& img : images)
        if (img && !img->mIsEmpty)
            shown.push_back(img);
    return shown;
}

// A plain function because the timer takes a function pointer with the viewer as its argument.
void cloneAnswerTimerFired(std::shared_ptr<qorViewer> viewer)
{
    if (viewer)
        viewer->cloneAnswerTimedOut();
}

} // namespace

// Set once at static initialisation and shared by all viewers. cloneImgById reads it when it
// starts a watch, so a later change reaches the next request and not one already running.
int64_t qorViewer::sCloneAnswerTimeoutMs = answerTimeoutMs("LUMIVANE_CLONE_ANSWER_TIMEOUT_MS", 30000);

// ---- names ----

qorImageNameParts splitImageName(const std::string& name)
{
    // The last dot decides: "a.b.tif" splits into "a.b" and ".tif", and ".tif" into an empty base
    // and ".tif". Base plus extension gives the full name back in every case, which the two clone
    // functions below rely on.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return {name, ""};
    return {name.substr(0, dot), name.substr(dot)};
}

// The mark goes before the extension, so "page.tif" becomes "page (Clone).tif" and keeps its file
// type. A name that has the mark already gets a second one; imageAlreadyCloned is the test for
// that case.
std::string cloneImageName(const std::string& name)
{
    const qorImageNameParts parts = splitImageName(name);
    return parts.base + kCloneMark + parts.extension;
}

std::string cloneOriginalName(const std::string& name)
{
    const qorImageNameParts parts = splitImageName(name);
    // The first mark counts and the rest of the base after it is dropped: "page (Clone).tif" and
    // "page (Clone) (Clone).tif" both give "page.tif".
    const size_t mark = parts.base.find(kCloneMark);
    if (mark == std::string::npos)
        return "";
    return parts.base.substr(0, mark) + parts.extension;
}

// ---- the group of the proof window ----

void qorViewer::createTopLevelGroup()
{
    // The content is markup with quotes and angle brackets of its own. Base64 keeps these from
    // ending the content attribute early.
    const std::string description = std::string("<root>") + "<groupBox id='" + "topLevel" + "' content='" +
                                    Base64::encode(kTopLevelContent) + "' type='" + "topLevel" + "'/>" + "</root>";
    // The factory has to be registered before createGroup meets the type "topLevel" in the
    // description.
    auto layer = ui();
    if (layer)
        layer->addCreateCustomGroupElement("topLevel", &createTopLevelGroupConstruct);
    // Removing an earlier group first lets this run again without leaving two groups under one id.
    // If the creation then fails, the window has no top-level group and moveImgById finds none to
    // add its copy to.
    removeGroup("topLevel");
    if (!createGroup(description, true))
        return;
    setGroupProperty("topLevel", "opacity", "255");
    setGroupProperty("topLevel", "priority", "6");
}

// ---- image items by id ----

std::shared_ptr<qorImg> qorViewer::getImgById(const std::string& id) const
{
    // Ids are compared as text, and when two views carry the same id the first one in the list is
    // returned.
    for (const auto& img : mImages)
        if (img && img->mProofImageIdText == id)
            return img;
    return nullptr;
}

void qorViewer::selectImgById(const std::string& id)
{
    if (!isPrintProcessEditorUp())
        if (auto img = getImgById(id))
            selectImg(img);
    // This runs in every case, also when the editor blocked the selection or no view has the id.
    setGroupProperty("imagebar", "opacity", "0");
}

// Turns a view of the layout into a floating copy of half its size at the same centre, then takes
// the view out, so that the image can be dropped elsewhere.
void qorViewer::moveImgById(const std::string& id)
{
    closeContextMenu();
    auto img = getImgById(id);
    if (!img)
        return;
    // Joined as the strip's tiles join it: the server's image locations end with their "/".
    const std::string picture = folderIconAddress(img->remoteAddress());
    const qorRect& r = img->mRect;
    // Half the view's size around its centre: a view from 100 to 500 across and 200 to 400 down
    // gives w 200, h 100 and centre (300, 300), so the copy's corner is at (200, 250) before
    // scaling.
    const int32_t w = static_cast<int32_t>((r.right - r.left) / 2);
    const int32_t h = static_cast<int32_t>((r.bottom - r.top) / 2);
    const int32_t cx = static_cast<int32_t>((r.left + r.right) / 2);
    const int32_t cy = static_cast<int32_t>((r.top + r.bottom) / 2);
    // The description takes logical units, so the scaling is undone for it. setStartMoving below
    // gets the centre as it is, in the units of the view's rectangle.
    const auto logical = [](int32_t v) { return static_cast<int32_t>(uiScaler::reverseScaleValue(v)); };
    uiBuilder builder;
    const std::string xml =
        buildFloatingThumbObjectW(builder, picture, logical(cx - w / 2), logical(cy - h / 2), logical(w), logical(h));
    auto layer = ui();
    auto topLevel = layer ? layer->findUIGroup("topLevel") : nullptr;
    auto object = layer ? layer->createUIObjectFromXml("floatingThumb", "floatingTest", xml, nullptr, true) : nullptr;
    if (object && topLevel)
        topLevel->addObjectRef(object, layer, -1);
    if (auto floating = std::dynamic_pointer_cast<qorUIObjectFloatingThumb>(object)) {
        floating->updateBox(viewport().mViewport, false);
        // The list index ties the copy to its image once the view is gone.
        floating->mSourceIndex = img->mPosition.mListIndex;
        floating->setStartMoving(cx, cy);
        mFloatingThumbActive = true;
    }
    // Comes last because the address, rectangle and list index above are read from the view.
    deleteImg(img, false);
    layoutChanged();
}

void qorViewer::removeImgById(const std::string& id)
{
    closeContextMenu();
    bool wasSelected = false;
    if (auto img = getImgById(id)) {
        // Noted before the deletion, after which the selection can no longer be compared with this
        // view.
        wasSelected = mSelectedImg.lock() == img;
        deleteImg(img, false);
    }
    layoutChanged();
    if (wasSelected) {
        // The selection passes to the first place of the layout, or to the second when the first
        // has no view. With neither, nothing is selected.
        auto next = getImgInLayout(0);
        if (!next || !next->mView)
            next = getImgInLayout(1);
        if (next && next->mView)
            selectImg(next);
    }
    layoutChanged();
    // FX mode ends with the last view that shows FX. none_of is true for an empty list, so
    // removing the final view ends it as well.
    if (mFxMode && std::none_of(mImages.begin(), mImages.end(),
                                [](const std::shared_ptr<qorImg>& img) { return img && img->mShowFx; })) {
        toggleFX(false, true);
        setObjectProperty("fxtoggle", "selected", "false");
    }
}

// True for an image that is a clone itself and for one whose clone is in the proof. The file
// version must match too, so a clone of the same name under another version does not count.
bool qorViewer::imageAlreadyCloned(const std::shared_ptr<qorImg>& img) const
{
    if (!img || !mViewerParams)
        return false;
    auto image = proofImages::getProofImageByID(mViewerParams.get(), img->proofImageId());
    if (!image)
        return false;
    if (splitImageName(image->name).base.find(kCloneMark) != std::string::npos)
        return true;
    const std::string clone = cloneImageName(image->name);
    return std::any_of(mViewerParams->images.begin(), mViewerParams->images.end(),
                       [&](const std::shared_ptr<qorProofImage>& other) {
                           return other && other->name == clone && other->parentFileVersion == image->parentFileVersion;
                       });
}

void qorViewer::cloneImgById(const std::string& id)
{
    closeContextMenu();
    auto img = getImgById(id);
    auto image =
        img && mViewerParams ? proofImages::getProofImageByID(mViewerParams.get(), img->proofImageId()) : nullptr;
    if (!image)
        return;
    const std::string newName = cloneImageName(image->name);
    // The page's answer reloads the proof, which then holds the clone; a failure, or no
    // answer in time, is told to the user.
    DODizIdivaviv::mGetProofData.proofID = mViewerParams->proofID;
    DODizIdivaviv::mGetProofData.actionName = "~stopEverything()~updateProofCallback()";
    // The reload is not executed here: its program text is handed to the clone call below. Its
    // arguments must therefore be complete before program() is read.
    webServiceCall reload(DODizIdivaviv::vi, "S_APIGetCompleteProofXMLString",
                          "window.viewer_getProofDataReturned(res)", "window.viewer_getProofDataReturned(0)", true);
    reload.addIntArgument("inProofID", mViewerParams->proofID, true);
    reload.addTicketArgument();
    webServiceCall call(DODizIdivaviv::vi, "S_cloneProofImage", reload.program(),
                        webServiceCall::viewerFailureReport("S_cloneProofImage", newName), true);
    call.addIntArgument("inProofID", mViewerParams->proofID, false);
    call.addIntArgument("inProofImageID", img->proofImageId(), false);
    call.addArgument("newImageName", newName, true);
    call.addTicketArgument();
    // The record and the timer are in place before the request goes out, so a quick answer already
    // finds them. A further clone request replaces both, and the watch then follows the newest
    // name.
    mPendingClone = {newName, image->parentFileVersion};
    mCloneAnswerTimer = std::make_unique<qorTimer>(0, sCloneAnswerTimeoutMs, &cloneAnswerTimerFired, self());
    mCloneAnswerTimer->start();
    call.executeWebService();
}

void qorViewer::cloneAnswerTimedOut()
{
    mCloneAnswerTimer.reset();
    // An empty name means that no clone is awaited, so a timer that fires after the clone arrived
    // or the request failed tells the user nothing.
    if (mPendingClone.name.empty())
        return;
    // Copied out because the record is cleared before the message is built.
    const std::string name = mPendingClone.name;
    mPendingClone = {};
    showErrorToast(ApplicationServices::translate("The server did not answer the clone request for") + " " + name);
}

void qorViewer::cloneRequestFailed()
{
    // The page has told the user already (webServiceFailed); the watch ends here.
    mPendingClone = {};
    mCloneAnswerTimer.reset();
}

// Ends the watch once the proof's image list holds the awaited name under the same file version.
// Otherwise the record and timer stay as they are, so it can be called after any change of the
// list.
void qorViewer::checkCloneArrived()
{
    if (mPendingClone.name.empty() || !mViewerParams)
        return;
    const bool arrived = std::any_of(
        mViewerParams->images.begin(), mViewerParams->images.end(), [&](const std::shared_ptr<qorProofImage>& image) {
            return image && image->name == mPendingClone.name && image->parentFileVersion == mPendingClone.fileVersion;
        });
    if (!arrived)
        return;
    mPendingClone = {};
    mCloneAnswerTimer.reset();
}

// ---- the 2D/FX split and the clone beside its original ----

namespace {

// Row 0, column 1 beside a wide area, else row 1, column 0 below it.
void placeSecondView(const std::shared_ptr<qorImg>& img, const qorRect& area)
{
    if (!img)
        return;
    // The comparison is strict: an area of 1600 by 900 puts the second view beside the first,
    // while a square one of 900 by 900 puts it below.
    if (area.right - area.left > area.bottom - area.top)
        img->mPosition.setCoords(0, 1);
    else
        img->mPosition.setCoords(1, 0);
}

} // namespace

// Opens a second view of the one image shown. With no view or several on screen it changes nothing
// but the context menu, which is closed first.
void qorViewer::splitImgFxById()
{
    closeContextMenu();
    const auto shown = shownViews(mImages);
    if (shown.size() != 1 || !mViewerParams)
        return;
    auto existing = shown.front();
    auto image = proofImages::getProofImageByID(mViewerParams.get(), existing->proofImageId());
    if (!image)
        return;
    // Switched off before setSrc makes the second view, since both positions are chosen by hand
    // below.
    qorImg::mLoadImageLayoutPositionAtSetup = false;
    // The list index is the first view's own, so both views stand for the same image of the proof.
    auto second = setSrc(1, existing->mPosition.mListIndex, mViewerParams->server + image->imageLocation);
    placeSecondView(second, mImagesRect);
    existing->mPosition.setCoords(0, 0);
    selectImg(existing);
    if (existing->mObjectView)
        existing->mObjectView->resetObjectIndirect(existing->mObjectView->mCurvature);
    // The rectangles follow from the positions, so both views need theirs before this call.
    calculateImgsRect(mImagesRect);
    layoutChanged();
}

void qorViewer::splitViewCloneOriginal()
{
    const auto shown = shownViews(mImages);
    if (shown.size() != 1 || !mViewerParams)
        return;
    auto image = proofImages::getProofImageByID(mViewerParams.get(), shown.front()->proofImageId());
    if (!image)
        return;
    // Empty when the shown image is no clone; there is then nothing to put beside it.
    const std::string original = cloneOriginalName(image->name);
    if (original.empty())
        return;
    const auto& images = mViewerParams->images;
    // Counted by index because setSrc needs the image's place in the list. The first match ends
    // the search, and without one the layout stays as it was.
    for (size_t j = 0; j < images.size(); ++j) {
        if (!images[j] || images[j]->name != original || images[j]->parentFileVersion != image->parentFileVersion)
            continue;
        auto second = setSrc(1, static_cast<int32_t>(j), mViewerParams->server + images[j]->imageLocation);
        placeSecondView(second, mImagesRect);
        calculateImgsRect(mImagesRect);
        layoutChanged();
        return;
    }
}

// Acts on exactly two views that share one local folder, which is how two views of the same image
// are recognised.
void qorViewer::unSplitAnyFx()
{
    const auto shown = shownViews(mImages);
    if (shown.size() != 2 || shown[0]->localFolder() != shown[1]->localFolder())
        return;
    const auto selected = mSelectedImg.lock();
    // The selected view stays. When the second is selected, or neither is, the first one goes.
    removeImgById(selected == shown[0] ? shown[1]->mProofImageIdText : shown[0]->mProofImageIdText);
}

// ---- the menu's view toggles ----

void qorViewer::toggleImgBackground()
{
    // The setting flips first, and the menu mark and the views' backgrounds are then both set from
    // it, so they agree.
    mConfig.imgBackgroundWhitePoint = !mConfig.imgBackgroundWhitePoint;
    if (!findGroup("imageContextMenu"))
        return;
    setContextMenuToggle("menuImgBackgroundWhitePoint", mConfig.imgBackgroundWhitePoint);
    for (const auto& img : mImages) {
        if (!img || !img->mView)
            continue;
        img->mView->setBackground(mConfig.imgBackgroundWhitePoint ? "paperwhite" : "neutral");
    }
    setNeedsDisplay();
}

void qorViewer::toggleImgHighlight()
{
    // Unlike the background, nothing is set on the views here; the change is followed by a
    // repaint.
    mConfig.imgHighlightEnabled = !mConfig.imgHighlightEnabled;
    if (findGroup("imageContextMenu"))
        setContextMenuToggle("menuImgHighlight", mConfig.imgHighlightEnabled);
    setNeedsDisplay();
}

// ---- window states ----

void qorViewer::restartViewer(int32_t display)
{
    if (!mDesktopWindow)
        return;
    // Hidden while it moves and its panels are rebuilt, and shown again further down once the
    // content fits the new display.
    mDesktopWindow->setShow(false);
    if (isFloating())
        mDesktopWindow->setViewFloatingCenter(display);
    else
        mDesktopWindow->setOnDisplay(display);
    // Items are matched by their data, the display number as text: display 1 selects the item "1".
    // Without the group or the combo box this step is skipped.
    if (auto status = findGroup("calibrateStatus"))
        if (auto combo = std::dynamic_pointer_cast<qorUIObjectComboBox>(status->findUIObject("displaysCombo")))
            combo->selectItemByData(std::to_string(display), true);
    // Both records are set before the calibration icon is updated and before the configuration is
    // saved below, so neither works with the previous display.
    mConfig.lastSelectedDisplayIndex = display;
    mDisplayIndex = display;
    updateCalibrateIconStatus();
    if (KXClient_checkHideProoflistOption())
        setNormalLevel();
    togglePanel(panelSelected(), true);
    refreshCurrentPanel();
    setNeedsDisplay();
    mDesktopWindow->setShow(true);
    mConfig.save(true, true);
    cancelCalibrateStatus();
    cancelLayoutSelection();
    loadProofProfiles(false, true);
}

void qorViewer::maximizeViewer()
{
    if (!mDesktopWindow)
        return;
    // The choice rests on mMaximized, the viewer's own record, and not on the window's state. Code
    // that restores or maximises the window by another way has to keep that flag right, as
    // restoreViewer does.
    if (mMaximized) {
        mDesktopWindow->restore();
        mMaximized = false;
    } else {
        mDesktopWindow->maximize();
        mMaximized = true;
    }
    mMinimized = false;
}

void qorViewer::restoreViewer()
{
    if (!mDesktopWindow)
        return;
    mDesktopWindow->restore();
    mMinimized = false;
    mMaximized = false;
}

// Worked out for the display the window is on at the time of the call, so it has to be called
// again after the window moves to another one.
void qorViewer::determineIfMainDisplay()
{
    if (mDesktopWindow)
        mDesktopWindow->setHideWhenDeactivated(mDesktopWindow->displayID() == DisplayServices::getMainDisplayID());
}

void qorViewer::setMiscDebugText(const std::string& text) { mMiscDebugText = text; }

// ---- the commands ----

// The alerts', the window's and the image context menu's commands (the menu's own view
// switches, the desktop configuration's and the calibration's come before them).
qorViewerCommands qorViewer::extraCommands()
{
    using C = qorViewerCommand;
    using A = C::Args;
    // The number after a name is how many arguments the command requires. The functions that read
    // a[0] are registered with 1; one that reads further arguments needs a higher number.
    return {
        C::simple("removeGroup", 1, [](qorViewer& v, const A& a) { v.removeGroup(a[0]); }),
        C::withText("cancelAlert", &qorViewer::cancelAlert),
        C::simple("restartViewer", 1, [](qorViewer& v, const A& a) { v.restartViewer(argumentNumber(a)); }),
        C::simple("exitViewer", 0,
                  [](qorViewer& v, const A&) {
                      // The instance is asked to schedule the destruction, because this command is
                      // still running on the viewer that is to go.
                      if (auto instance = v.viewerInstance())
                          instance->ScheduleKXViewerDestroyOnMainThread();
                  }),
        C::call("maximizeViewer", &qorViewer::maximizeViewer),
        C::call("minimizeViewer", &qorViewer::minimizeViewer),
        // The menu's and the floating bar's switch toggles; Escape only comes back.
        C::simple("fullscreenViewer", 0,
                  [](qorViewer& v, const A&) {
                      // Set before the window changes, so that it already holds while the switch
                      // runs.
                      v.mWindowModeSwitch = true;
                      if (v.isFloating())
                          v.fullscreenViewer();
                      else
                          v.restoreFloatingViewer();
                  }),
        C::simple("restoreFloatingViewer", 0,
                  [](qorViewer& v, const A&) {
                      v.mWindowModeSwitch = true;
                      v.restoreFloatingViewer();
                  }),
        // Taken and ignored while the curve editor is open.
        C::withText("selectImgById", &qorViewer::selectImgById),
        C::withText("moveImgById", &qorViewer::moveImgById),
        C::withText("removeImgById", &qorViewer::removeImgById),
        C::withText("cloneImgById", &qorViewer::cloneImgById),
        C::call("toggleImgHighlight", &qorViewer::toggleImgHighlight),
        C::call("toggleImgBackground", &qorViewer::toggleImgBackground),
        // The id is required but the split works on the one shown view.
        C::simple("splitImgFxById", 1, [](qorViewer& v, const A&) { v.splitImgFxById(); }),
        // The location is server text: the menu sends it Base64-encoded.
        C::simple("clearImageCache", 1,
                  [](qorViewer& v, const A& a) { v.clearImageCache(thumbImageKeyFromArgument(a[0]), false); }),
    };
}
