// The image context menu: its entries under the viewer's conditions, the handlers of its
// view switches, the optimised-caching progress on its entry, and the dispatch of the
// menu's and the white-point actions.
#include "viewer/core/qorViewer.h"

#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorLayerWidget.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIImage.h"
#include "qor_overdraw/qorUIObjectControls.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_overdraw/uiBuilder.h"
#include "qor_tile/liveLABs.h"
#include "server/DODizIdivaviv.h"
#include "server/qorProofImage.h"
#include "server/qorViewerParams.h"
#include "viewer/core/qorUIObjectThumb.h"
#include "viewer/core/thumbDescriptions.h"

#include <algorithm>

namespace {

// The menu group is created under this id, and the row switches and the caching progress find it
// again by the same id. While no such group exists, those lookups give null and the updates do
// nothing.
constexpr const char* kMenuId = "imageContextMenu";
constexpr int32_t kEntryImageSize = 32;

// One entry before it becomes a menu row.
struct MenuEntry {
    // Empty for rows that are not addressed once the menu is up. A row whose switch or label is
    // updated later needs an id matching the one its handler passes, such as "menuNavigation" or
    // "menuGLCaching".
    std::string id;
    std::string label; // not yet translated
    // Command text run for the entry: a command name with its arguments in parentheses. For the
    // commands in contextMenuCommands(), the name here must match the name there exactly.
    std::string action;
    bool enabled = true;
    // Gives the row the on/off pictures; checked then sets which state it opens in.
    bool toggle = false;
    bool checked = false;
};

} // namespace

// ---- building ----

void qorViewer::createContextMenu(std::shared_ptr<qorImg> img, int x, int y)
{
    if (!img)
        return;
    // Null slots and empty cells do not count. With one real image, one empty cell and one null
    // slot, shown is 1, so neither the move nor the close entry is added.
    const auto shown = std::count_if(mImages.begin(), mImages.end(),
                                     [](const std::shared_ptr<qorImg>& item) { return item && !item->mIsEmpty; });
    const bool cloned = imageAlreadyCloned(img);
    const bool floating = isFloating();
    // While the print-process editor is open, the entries that take this flag stay in the menu but
    // are disabled. The view switches, the cache entries and the LAB copy keep working.
    const bool editable = !isPrintProcessEditorUp();
    // An exact text match. Any other standard, and absent viewer parameters too, count as not D50,
    // so both white-point entries then offer D50.
    const bool d50 = mViewerParams && mViewerParams->getIlluminantStandard() == "dStandard: D50";
    const std::string& id = img->mProofImageIdText;
    // The location is server text: the actions carry it Base64-encoded.
    const std::string location = Base64::encode(mCurrentProofImage ? mCurrentProofImage->imageLocation : std::string());
    // The copy entry appears only when there is something to copy: the channels panel is selected
    // and the first read-out has text. The pointer test has to stay ahead of the labInfo call.
    const bool labReadOut = panelSelected() == "channels" && mLiveLABs[0] && !mLiveLABs[0]->labInfo(0).empty();

    std::vector<MenuEntry> entries;
    entries.push_back({"", "Refresh Project", "refreshProjectFromMenu()", editable});
    if (labReadOut)
        entries.push_back({"menuSaveLAB2CB", "Copy LAB info to Clipboard", "saveLABToClipboard()"});
    entries.push_back({"menuNavigation", "Enable Navigation Window", "toggleNavigationFromMenu()", true, true,
                       mConfig.navigationObjectEnabled});
    entries.push_back({"menuThumbnails", "Enable Thumbnails Bar", "toggleThumbnailsBarFromMenu()", true, true,
                       mConfig.thumbnailsBarEnabled});
    entries.push_back({"menuTilesProgress", "Enable Tiles Download Progress", "toggleTilesProgressFromMenu()", true,
                       true, mConfig.tilesDownloadProgressEnabled});
    // Moving or closing needs at least two images shown, so the last one cannot be closed from
    // here.
    if (shown >= 2) {
        entries.push_back({"", "Move File Position", "moveImgById(" + id + ")", editable});
        entries.push_back({"", "Close File", "removeImgById(" + id + ")", editable});
    }
    if (!cloned)
        entries.push_back({"", "Clone Current Image", "cloneImgById(" + id + ")", editable});
    entries.push_back({"menuImgBackgroundWhitePoint", "Use White Point For Background Color", "toggleImgBackground()",
                       true, true, mConfig.imgBackgroundWhitePoint});
    entries.push_back({"menuImgHighlight", "Enable Current Image Highlight", "toggleImgHighlight()", true, true,
                       mConfig.imgHighlightEnabled});
    // The split entry needs effects mode and exactly one image shown, which also keeps it out of
    // the menu once a second view is there.
    if (mFxMode && shown == 1)
        entries.push_back({"menuFx", "Toggle 2D/FX Split View", "splitImgFxById(" + id + ")", editable});
    entries.push_back({"", "Clear Current Image Cache", "clearImageCache(" + location + ")"});
    entries.push_back({"menuGLCaching", "Optimized Caching", "toggleGLTilesCaching(" + location + ")", true, true,
                       img->GLTilesCachingEnabled()});
    entries.push_back({"menuGLAutoTile", "Preemptive Optimized Caching", "toggleAutoGLTilesCaching(" + location + ")",
                       true, true, img->autoGLTilesCachingEnabled()});
    // The label names the other white point: with a D50 proof it reads "Simulate D65" and the
    // switch shows whether this image is simulating it now.
    entries.push_back({"menuD65", d50 ? "Simulate D65" : "Simulate D50", "toggleSimulateOtherWhitePoint()", editable,
                       true, img->simulateOtherWhitePoint()});
    entries.push_back({"menuSwitchWP", d50 ? "Set Proof Target to D65" : "Set Proof Target to D50",
                       "toggleSwitchProofWhitePoint()", editable});
    entries.push_back({"", floating ? "Go Fullscreen Mode" : "Exit Fullscreen Mode",
                       floating ? "fullscreenViewer()" : "restoreFloatingViewer()"});

    uiContextMenuGroupParams params;
    params.id = kMenuId;
    params.groupBox.x = std::to_string(uiScaler::reverseScaleValue(x));
    params.groupBox.y = std::to_string(uiScaler::reverseScaleValue(y));
    params.groupBox.width = "270";
    // Rows keep the order in which the entries were pushed. Only the label is translated; ids and
    // actions must stay as written because code matches on them.
    for (const MenuEntry& entry : entries) {
        const char* off = entry.toggle ? "toolbar/toggleOff.png" : "";
        const char* on = entry.toggle ? "toolbar/toggleOn.png" : "";
        const char* none = entry.toggle ? "toolbar/toggleNone.png" : "";
        params.items.emplace_back(entry.id, ApplicationServices::translate(entry.label), entry.action, entry.enabled,
                                  false, off, on, none, entry.checked, kEntryImageSize);
    }
    auto layer = ui();
    if (!layer)
        return;
    // The group has to exist before its opacity is set, as the property is addressed by the menu's
    // id.
    layer->createContextMenu(params);
    // Shown at once: the menu does not fade in.
    setGroupProperty(kMenuId, "opacity", "255");
    setNeedsDisplay();
}

void qorViewer::closeContextMenu()
{
    if (auto layer = ui())
        layer->destroyContextMenu();
}

// Sets only the picture of a switch, not the setting behind it, so callers change the
// configuration themselves. With the menu closed or the id unknown, object is null, both casts
// give null and nothing happens.
void qorViewer::setContextMenuToggle(const std::string& id, bool on)
{
    auto menu = findGroup(kMenuId);
    auto object = menu ? menu->findUIObject(id) : nullptr;
    if (auto button = std::dynamic_pointer_cast<qorUIObjectButton>(object)) {
        button->setSelected(on);
        return;
    }
    // A menu row shows its state by its picture: the "on" picture is its pressed state.
    auto row = std::dynamic_pointer_cast<qorUIObjectRect>(object);
    // A row without a picture has no state to show and is left alone.
    if (!row || row->mImages.empty() || !row->mImages.front())
        return;
    const auto& picture = row->mImages.front();
    // The flag and the widget's bitmap are kept in step: state 2 is on, state 1 is off. The flag
    // is set even when the picture has no widget yet.
    picture->mIsDown = on;
    if (const auto& widget = picture->widget())
        widget->setBitmapState(on ? 2 : 1);
    menu->setNeedsDisplay();
}

// ---- progress on the optimised-caching entry ----

void qorViewer::updateGLTilesCachingProgressInMenu(int percent, int level)
{
    // Each step tolerates a missing object, so progress may be reported while the menu is closed.
    auto menu = findGroup(kMenuId);
    auto row = menu ? menu->findUIObjectRect("menuGLCaching") : nullptr;
    auto label = row ? row->findTextField("label") : nullptr;
    if (!label)
        return;
    std::string text = label->text();
    // The previous progress is cut off first; otherwise each call would append another suffix.
    // "Optimized Caching (40 % L=3)" goes back to "Optimized Caching" before the new text is
    // added.
    const size_t suffix = text.find(" (");
    if (suffix != std::string::npos)
        text.erase(suffix);
    // -1 ends the display and leaves the bare label. Other values below 1 show loading: percent 0
    // at level 3 gives " (loading...L=3)", percent 40 gives " (40 % L=3)".
    if (percent == -1)
        label->setText(text);
    else if (percent < 1)
        label->setText(text + " (loading...L=" + std::to_string(level) + ")");
    else
        label->setText(text + " (" + std::to_string(percent) + " % L=" + std::to_string(level) + ")");
}

// ---- the menu's own handlers ----

void qorViewer::refreshProjectFromMenu()
{
    // The menu is closed even when refreshProof() then declines to act.
    closeContextMenu();
    refreshProof();
}

void qorViewer::toggleNavigationFromMenu()
{
    // The old state is kept in a local because the setting itself is written last. It is flipped
    // even when no image is selected or its layer is missing; only the window is then neither made
    // nor destroyed.
    const bool wasOn = mConfig.navigationObjectEnabled;
    setContextMenuToggle("menuNavigation", !wasOn);
    auto img = selectedImg();
    auto master = img ? img->mLayerMaster.lock() : nullptr;
    if (auto layer = master ? master->findUIObjects() : nullptr) {
        if (wasOn)
            layer->destroyNavigationObject();
        else
            // The miniature is the image folder's picture, as the image makes its window:
            // fetched when it is not kept yet (a local copy may never have been downloaded).
            layer->createNavigationObject(folderIconAddress(img->remoteFolder()));
    }
    mConfig.navigationObjectEnabled = !wasOn;
}

void qorViewer::toggleThumbnailsBarFromMenu()
{
    // Flipped before the calls below, so the row's picture is set from the new value.
    mConfig.thumbnailsBarEnabled = !mConfig.thumbnailsBarEnabled;
    setContextMenuToggle("menuThumbnails", mConfig.thumbnailsBarEnabled);
    refreshDockedStatus();
    resizeFxObjectGL();
}

// Changes the setting and the row's picture only; no progress display is touched here.
void qorViewer::toggleTilesProgressFromMenu()
{
    mConfig.tilesDownloadProgressEnabled = !mConfig.tilesDownloadProgressEnabled;
    setContextMenuToggle("menuTilesProgress", mConfig.tilesDownloadProgressEnabled);
}

// Table that ties command names to methods. A new menu handler needs a row here under the name
// used in its entry's action. The call rows take methods as they are, while the simple rows state
// an argument count that must cover the arguments their lambda reads, here a[0].
qorViewerCommands qorViewer::contextMenuCommands()
{
    using C = qorViewerCommand;
    return {
        C::call("closeContextMenu", &qorViewer::closeContextMenu),
        C::call("refreshProjectFromMenu", &qorViewer::refreshProjectFromMenu),
        C::call("toggleNavigationFromMenu", &qorViewer::toggleNavigationFromMenu),
        C::call("toggleThumbnailsBarFromMenu", &qorViewer::toggleThumbnailsBarFromMenu),
        C::call("toggleTilesProgressFromMenu", &qorViewer::toggleTilesProgressFromMenu),
        C::call("toggleSimulateOtherWhitePoint", &qorViewer::toggleSimulateOtherWhitePoint),
        C::call("toggleSwitchProofWhitePoint", &qorViewer::toggleSwitchProofWhitePoint),
        C::call("toggleSwitchProofWhitePointAndStartCalibration",
                &qorViewer::toggleSwitchProofWhitePointAndStartCalibration),
        C::call("saveLABToClipboard", &qorViewer::saveLABToClipboard),
        // The optimised-caching toggles carry the image's folder name, Base64-encoded.
        C::simple("toggleGLTilesCaching", 1,
                  [](qorViewer& v, const C::Args& a) { v.toggleGLTilesCaching(thumbImageKeyFromArgument(a[0])); }),
        C::simple("toggleAutoGLTilesCaching", 1,
                  [](qorViewer& v, const C::Args& a) { v.toggleAutoGLTilesCaching(thumbImageKeyFromArgument(a[0])); }),
    };
}

// ---- the tool bar's and the print processes' services the menu asks ----

bool qorViewer::isPrintProcessEditorUp() const { return findGroup("splineEditor") != nullptr; }

// The complete proof asked of the server again, its answer stopping the work in progress
// and updating the proof; the cached spot and substrate files are fetched anew with it.
void qorViewer::refreshProof()
{
    // Checked here as well as through the entry's disabled state, so other callers are held to it
    // too. The parameters must exist because their proofID is used below.
    if (isPrintProcessEditorUp() || !mViewerParams)
        return;
    // The cached files go before the request is sent, so the update that follows the answer does
    // not find the old ones.
    deleteSomeCachedFilesAtStartup();
    DODizIdivaviv::wsGetProofData(mViewerParams->proofID, "~stopEverything()~updateProofCallback()");
}
