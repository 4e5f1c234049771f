// The spot-colour library picker below the channels panel's rows: a combo of the server's
// libraries, a search field, the chosen library's colours, the bar that sets where the
// picker begins and the "REVERT TO ORIGINAL" and "APPLY" buttons. Library values travel
// in Base64 through the combo's item data and the follow-up actions, so that a "," or a
// "~" in a server's library name never cuts or chains an action.
#include "viewer/core/qorViewer.h"
#include "viewer/panels/qorPanelsState.h"

#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/OSXServices.h"
#include "foundation/myXmlDoc.h"
#include "qor_overdraw/qorUIElements.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectListView.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_overdraw/uiBuilder.h"
#include "server/downloadHandler.h"
#include "server/libraryPaths.h"
#include "server/qorPermissions.h"
#include "server/qorViewerParams.h"
#include "viewer/core/qorImg.h"
#include "viewer/panels/qorChannelsPanel.h"
#include "viewer/panels/spotLibraries.h"

#include <algorithm>
#include <cstdio>

namespace {

// createPantoneLibObjects builds its objects under exactly these ids, and removePantoneCombo finds
// what to take down through this same list. A new picker object needs its id here as well, or it
// stays in the panel when the picker is removed or rebuilt.
const char* const kPickerIds[] = {"resizePantone",   "search",       "pantoneButtonsLow",
                                  "pantoneRevert",   "pantoneApply", "pantoneColorsList",
                                  "pantoneLibsCombo"};

// Gives the inner elements without a root; the caller wraps them. The label is translated and
// escaped here, but id, x and action go into single-quoted attributes as they are, so an action
// holding a "'" would end its onClick early.
std::string button(const std::string& id, const std::string& x, int32_t width, const std::string& action,
                   const std::string& label)
{
    return "<VBox id='" + id + "' visible='true' x='" + x + "' y='100%-31' width='" + std::to_string(width) +
           "' height='20' shadow='on' shadowSize='4' color='rgba(15%,15%,15%,100%)' "
           "overHighlight='rgba(40%,40%,40%,100%)' clickHighlight='rgba(0%,0%,90%,100%)' onClick='" +
           action +
           "'/><textField id='text' y='2' height='15' width='100%' margin='0' align='center' color='white' "
           "fontSize='13' text='" +
           xmlEscape(ApplicationServices::translate(label)) + "'/>";
}

// Empty when there are no viewer parameters. pantoneLibraryChosen and channelsPanelSetPantonesList
// take an empty folder as a reason to stop, since a path built on it would begin at "Spots/" in
// the working directory.
std::string serverFolder(const qorViewer& viewer)
{
    return viewer.mViewerParams ? viewer.mViewerParams->serverCacheFolder : std::string();
}

// Null both when the panel has no object of that id and when the object is not a rect, so callers
// test one result for both cases. The panel itself must not be null.
std::shared_ptr<qorUIObjectRect> rectIn(const std::shared_ptr<qorUIGroup>& panel, const char* id)
{
    return std::dynamic_pointer_cast<qorUIObjectRect>(panel->findUIObject(id));
}

} // namespace

bool qorChannelsPanel::isPickerObject(const std::string& id)
{
    for (const char* known : kPickerIds)
        if (id == known)
            return true;
    return false;
}

// Builds the whole picker anew. The old objects go first, before the conditions are tested, so a
// call for an image that may not have a picker also serves to take the previous one down.
void qorChannelsPanel::createPantoneLibObjects(int32_t /*unused*/)
{
    auto v = viewer();
    if (!v)
        return;
    v->removePantoneCombo();
    auto img = v->selectedImg();
    const qorPermissions* rights = v->permissions();
    // More than four channel names are required: an image with four gets no picker, one with five
    // does, provided the user may edit the source profile.
    if (!img || img->mChannelNames.size() <= 4 || !rights || !rights->get(qorPermissions::kEditSourceProfile))
        return;
    auto layer = v->ui();
    if (!layer)
        return;
    const auto params = v->mViewerParams;
    const spotLibraryEntries entries = assembleSpotLibraryEntries(serverFolder(*v), params && params->supportsCompanies,
                                                                  params ? params->companyId : std::string());
    // Runs parallel to the labels, one Base64 value for each. Selecting an entry by data therefore
    // has to encode the library in the same way, as the selectItemByData call below does.
    std::vector<std::string> data;
    for (const std::string& value : entries.values)
        data.push_back(Base64::encode(value));

    // The separation must keep the name "resize": placePantoneCombo looks it up by that name to
    // read its two limits. Dragging it calls resizePantoneCombo with the pointer's y.
    const std::string divider =
        "<root><VBox id='resizePantone' visible='true' x='100%-450' y='100%-400' width='450' height='6' "
        "clip='false' color='rgba(20%,20%,20%,100%)' fadeEffect='false'/><listItemSeparation id='resize' "
        "grabbable='true' limitOffsetHigh='140' limitOffsetLow='95' x='0' y='0' width='100%' height='3' "
        "color='white' borderColor='black' onMoved='resizePantoneCombo(mousey)'/></root>";
    const std::string search =
        "<root><VBox id='search' visible='true' x='100%-162' y='100%-400' width='150' height='24' clip='false' "
        "color='rgba(100%,100%,100%,100%)' borderColor='white' fadeEffect='false'/><textField id='search' "
        "editable='true' x='7' y='0' width='100%-32' height='100%' align='left' fontWeight='normal' "
        "color='black' fontSize='12' text='' editCallback='pantoneSearch(?*)' changedCallback='pantoneSearch(?*)'/>"
        "<image x='100%-20' y='2' width='15' height='17' align='absolute' margin='0' source='toolbar/search.png' "
        "down='toolbar/search.png' disabled='toolbar/search.png' tooltip='search'/></root>";
    const std::string low = "<root type='rect'><VBox id='pantoneButtonsLow' visible='true' x='100%-442' "
                            "y='100%-40' width='424' height='34' shadow='off' "
                            "color='rgba(20%,20%,20%,100%)'/></root>";
    const std::string revert =
        "<root type='rect'>" +
        button("pantoneRevert", "100%-340", 190, "revertChannelNameChanges()", "REVERT TO ORIGINAL") + "</root>";
    const std::string apply = "<root type='rect'>" +
                              button("pantoneApply", "100%-140", 100, "applyChannelNameChanges()", "APPLY") + "</root>";
    // The list starts without rows; channelsPanelSetPantonesList fills it once the library file is
    // there.
    std::string list = qorUIObjectsLayer::makeColorListView("100%-442", "100%-366", 424, 326, 24, "dark grey", {}, {},
                                                            "rgb(25%,25%,25%)", "rgb(35%,35%,35%)", "white", 0, 0);
    injectProperty(list, "visible", "true");
    const std::string combo = qorUIObjectsLayer::makeComboBox(
        "pantoneLibsCombo", "channels", "100%-442", "100%-400", 284, 300, 24, 24, "rgb(25%,25%,25%)",
        "rgb(25%,25%,25%)", "black", "white", entries.labels, data, {}, false, "dark grey", "dark grey", "white", true,
        "pantoneLibsCombo.changedTo");

    auto me = std::static_pointer_cast<qorUIGroup>(shared_from_this());
    const paneObject objects[] = {
        {"resizePantone", "rect", divider},      {"search", "rect", search},
        {"pantoneButtonsLow", "rect", low},      {"pantoneRevert", "rect", revert},
        {"pantoneApply", "rect", apply},         {"pantoneColorsList", "listView", list},
        {"pantoneLibsCombo", "comboBox", combo},
    };
    addPaneObjects(layer, objects, false);

    // -1 means that no split is stored. The bar then starts 400 above the bottom of the panel's
    // content: with a content height of 900 the split becomes 500. A panel lower than 400 gives a
    // negative split, which placePantoneCombo raises to the low limit.
    if (v->mPanels->mPantoneSplit == -1)
        v->mPanels->mPantoneSplit = static_cast<int32_t>(getRect().bottom - getRect().top - 400);
    // A negative y places the new objects from the stored split, so a rebuilt picker comes back
    // where the user left it.
    v->resizePantoneCombo(-1);
    // Built again while a pane under a row is open (the image's set-ups finish late): the
    // picker keeps below that pane instead of landing over it.
    if (openPaneLow())
        checkResizePantone(0, true);
    // A remembered library is selected again in the new combo; without one the first entry offered
    // becomes the remembered library. Either way the delayed action below then asks for that
    // library's colours.
    if (!v->mPanels->mSelectedPantoneLibrary.empty()) {
        if (auto box = std::dynamic_pointer_cast<qorUIObjectComboBox>(findUIObject("pantoneLibsCombo")))
            box->selectItemByData(Base64::encode(v->mPanels->mSelectedPantoneLibrary), false);
    } else if (!entries.values.empty()) {
        v->mPanels->mSelectedPantoneLibrary = entries.values.front();
    }
    v->addDelayedAction("pantoneLibsCombo.changedTo(" + Base64::encode(v->mPanels->mSelectedPantoneLibrary) +
                        ",false)");
    setNeedsDisplay();
}

// The lowest box of the pane open under a row, or null when neither is visible. The measure pane
// is asked first, so its box is the one returned if both show. Callers also use the result as a
// plain "is a pane open" test.
std::shared_ptr<qorUIObjectRect> qorChannelsPanel::openPaneLow()
{
    auto me = std::static_pointer_cast<qorUIGroup>(shared_from_this());
    for (const char* id : {"channelMeasureLow", "channelInfoLow"})
        if (auto low = rectIn(me, id); low && low->isVisible())
            return low;
    return nullptr;
}

// Keeps the picker below whatever is open under the rows. When a split is stored and the call is
// not forced, it merely places the picker again from that split.
void qorChannelsPanel::checkResizePantone(int32_t /*unused*/, bool force)
{
    auto v = viewer();
    auto bar = rectIn(std::static_pointer_cast<qorUIGroup>(shared_from_this()), "resizePantone");
    if (!v || !bar)
        return;
    if (force || v->mPanels->mPantoneSplit == -1) {
        // The lowest box of the pane that is open: the measure pane's bar or the colour edit
        // area when one of them shows, else the ink pane's bar.
        auto pane = openPaneLow();
        // Taken even when it is hidden, because rectIn does not look at visibility: its rectangle
        // still marks where the rows' part ends.
        if (!pane)
            pane = rectIn(std::static_pointer_cast<qorUIGroup>(shared_from_this()), "channelInfoLow");
        // Past this point pane may be null only while the colour edit area shows, and the limit
        // below then reads the edit area instead of the pane.
        if (!pane && !editColorAreaShows())
            return;
        const qorRect r = bar->getRect(false);
        // With a bar from 397 to 403 the centre is 400. A pane ending at 390 gives the limit 406,
        // so the bar is pushed down to 406. A pane ending at 380 gives 396, the bar stays, and the
        // split returns to -1 so that the next check measures again.
        const double centre = (r.top + r.bottom) / 2;
        const double limit =
            (editColorAreaShows() ? mEditColorArea->getRect().bottom : pane->getRect(false).bottom) + 16;
        if (centre < limit)
            v->placePantoneCombo(static_cast<int32_t>(limit), true);
        else
            v->mPanels->mPantoneSplit = -1;
        return;
    }
    v->resizePantoneCombo(-1);
}

void qorViewer::removePantoneCombo()
{
    auto panel = getChannelsPanel();
    if (!panel)
        return;
    // The local pointer keeps the object alive after the panel has let go of it, so term() still
    // has an object to work on. Ids that are not in the panel are skipped, which makes a call
    // without a picker harmless.
    for (const char* id : kPickerIds)
        if (auto object = panel->findUIObject(id)) {
            panel->removeObject(object);
            object->term();
        }
}

// Starts the download of a library's file; the list is filled later by the follow-up action. With
// clearFirst the rows, the label and the remembered library are emptied at once, so they stay
// empty if the file never arrives. Without it the old rows remain until the new ones are read.
void qorViewer::pantoneLibraryChosen(const std::string& value, bool clearFirst)
{
    if (clearFirst)
        channelsPanelClearPantonesList();
    auto img = selectedImg();
    const std::string folder = serverFolder(*this);
    if (!img || folder.empty() || !isPlainLibraryValue(value))
        return;
    // The value becomes part of both the address and the cache path: "12/house" with the folder
    // "/cache/" is kept as "/cache/Spots/12/house.xml". The follow-up action carries it in Base64,
    // while channelsPanelSetPantonesList works on the plain value.
    checkSpecialFileDownload(std::static_pointer_cast<fileDownloader>(img), getBaseURL() + "/Spots/" + value + ".xml",
                             folder + "Spots/" + value + ".xml",
                             "channelsPanelSetPantonesList(" + Base64::encode(value) + ")", false);
}

// Runs as an action after the download, so it tests folder and value again instead of relying on
// pantoneLibraryChosen. A file that does not parse returns before anything is changed: rows, label
// and remembered library stay as they were.
void qorViewer::channelsPanelSetPantonesList(const std::string& value)
{
    const std::string folder = serverFolder(*this);
    if (folder.empty() || !isPlainLibraryValue(value))
        return;
    const std::string path = folder + "Spots/" + value + ".xml";
    std::fprintf(stderr, "reading list:%s\n", path.c_str());
    const std::optional<std::string> rows = spotLibraryRows(path);
    if (!rows)
        return;
    SystemServices::checkOutOfMemory();
    auto panel = getChannelsPanel();
    if (!panel)
        return;
    mPanels->mSelectedPantoneLibrary = value;
    // The panel goes along as the drag group because onDragPantoneItemCallback is handed a group,
    // the pressed row and the point.
    if (auto list = std::dynamic_pointer_cast<qorUIObjectListView>(panel->findUIObject("pantoneColorsList"))) {
        list->setData(*rows);
        list->mDragGroup = panel;
        list->mDragCallback = &onDragPantoneItemCallback;
        list->enableHoldTimer(true, 0);
    }
    if (auto combo = std::dynamic_pointer_cast<qorUIObjectComboBox>(panel->findUIObject("pantoneLibsCombo")))
        combo->setLabel(value);
    setNeedsDisplay();
}

// Forgets the remembered library too, so a picker built after this falls back to the first library
// offered.
void qorViewer::channelsPanelClearPantonesList()
{
    auto panel = getChannelsPanel();
    if (!panel)
        return;
    mPanels->mSelectedPantoneLibrary.clear();
    if (auto list = std::dynamic_pointer_cast<qorUIObjectListView>(panel->findUIObject("pantoneColorsList")))
        list->setData("");
    if (auto combo = std::dynamic_pointer_cast<qorUIObjectComboBox>(panel->findUIObject("pantoneLibsCombo")))
        combo->setLabel("");
    setNeedsDisplay();
}

// The text arrives in Base64. The search field needs it decoded, whereas the list's filter takes
// it encoded.
void qorViewer::pantoneSearch(const std::string& text64)
{
    auto panel = getChannelsPanel();
    if (!panel)
        return;
    if (auto box = rectIn(panel, "search"))
        if (auto field = box->findTextField("search"))
            field->setText(Base64::decode(text64));
    if (auto list = std::dynamic_pointer_cast<qorUIObjectListView>(panel->findUIObject("pantoneColorsList")))
        list->setFilter(text64);
}

void qorViewer::resizePantoneCombo(int32_t y)
{
    // Put back where it was, the bar stays where an open pane pushed it.
    auto panel = getChannelsPanel();
    placePantoneCombo(y, y < 0 && panel && panel->openPaneLow());
}

// y is in the coordinates of the panel's rectangle, and a negative y stands for the stored split.
// The offset is kept within the limits, becomes the new split, and the combo, search field and
// list are laid out from it.
void qorViewer::placePantoneCombo(int32_t y, bool pastDragLimit)
{
    auto panel = getChannelsPanel();
    if (!panel)
        return;
    const qorRect R = panel->getRect();
    if (y < 0)
        y = static_cast<int32_t>(R.top) + mPanels->mPantoneSplit;
    auto bar = rectIn(panel, "resizePantone");
    if (!bar)
        return;
    // Without the separation both stay 0, and a drag is then limited by the panel's height alone.
    int32_t low = 0, high = 0;
    if (auto line = bar->findSeparation("resize")) {
        low = line->mLimitLow;
        high = line->mLimitHigh;
    }
    const double height = R.bottom - R.top;
    int32_t offset = static_cast<int32_t>(y - R.top);
    if (offset < low)
        offset = low;
    // Past the drag limit the bar still leaves room for the library box and the buttons.
    const int32_t lowest = static_cast<int32_t>(height) - (pastDragLimit ? uiScaler::scaleValue(40 + 50) : high);
    // Applied after the low limit, so it wins when the panel is too small for both. With limits 95
    // and 140 and a height of 200, an offset of 95 ends at 60. At a height of 900 a drag stops at
    // 760, while a pushed bar may go to 810 at scale 1.
    if (offset > lowest)
        offset = lowest;
    // The split counts from the top of the panel's content, below its header; the objects
    // are placed from the group's top, which the header's height lies above. Placed from
    // the split alone, the picker would stand a header's height above where it was put
    // (over the last rows, and above the pointer that drags its bar).
    const int32_t headerShift = static_cast<int32_t>(R.top - panel->qorUIGroup::getRect().top);
    // Laid out at once: a paint lays out again only when the panel's box has changed.
    const auto place = [&panel, headerShift](const std::shared_ptr<qorUIObject>& object, int32_t top) {
        if (!object)
            return;
        // With an offset of 500 and a header 30 high the object is placed at 530 from the group's
        // top.
        object->mBox.mY = std::to_string(top + headerShift);
        object->mNeedsAlignment = true;
        qorRect box = panel->qorUIGroup::getRect();
        object->updateBox(box, true);
    };
    place(bar, offset);
    // The limited offset is stored, not the y asked for, so placing from the split later gives the
    // same position.
    mPanels->mPantoneSplit = offset;
    place(panel->findUIObject("pantoneLibsCombo"), offset + uiScaler::scaleValue(16));
    place(panel->findUIObject("search"), offset + uiScaler::scaleValue(16));
    auto list = panel->findUIObject("pantoneColorsList");
    place(list, offset + uiScaler::scaleValue(50));
    // At scale 1, with a height of 900 and an offset of 500, this gives 860 - 550 = 310, and 275
    // when the toolbar is not locked. The 40 matches the button strip, which begins 40 above the
    // bottom.
    int32_t listHeight = static_cast<int32_t>(height - uiScaler::scaleValue(40)) - (offset + uiScaler::scaleValue(50));
    if (!mConfig.toolbarLocked)
        listHeight -= uiScaler::scaleValue(35);
    // A bar pushed past the drag limit still leaves the list one row.
    listHeight = std::max(listHeight, uiScaler::scaleValue(24));
    // The library combo is given the list's height as well, so both need a second updateBox after
    // the placing above.
    for (auto object : {list, panel->findUIObject("pantoneLibsCombo")})
        if (object) {
            object->mBox.mH = std::to_string(listHeight);
            qorRect box = panel->qorUIGroup::getRect();
            object->updateBox(box, true);
        }
    panel->mNeedsScrollCheck = true;
    panel->mNeedsAlignment = true;
    setNeedsDisplay();
}
