// The header strip every side panel carries: panel buttons, the current file's name, the
// lock of the docked panels, and the thumbnails' search field and sign-off status filter
// with the handlers of their actions.
#include "viewer/core/qorViewer.h"

#include "app/qorViewerInstance.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/myXmlDoc.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_overdraw/uiBuilder.h"
#include "server/qorPermissions.h"
#include "viewer/core/descriptionFields.h"
#include "viewer/core/qorPanel.h"

namespace {

std::string n(int32_t value) { return std::to_string(value); }

// A box placed `offset` units left of the view's right edge.
std::string fromRight(int32_t offset) { return "100%-" + n(offset); }

// Texts from outside (file names, search texts, translations) go into attribute values.
std::string attr(const std::string& text) { return xmlEscape(text); }

std::string object64(const std::string& id, const std::string& type, const std::string& description)
{
    return "<object64 id='" + attr(id) + "' content='" + Base64::encode(description) + "' type='" + type + "'/>";
}

// A transparent box of one line: the separators between the header's rows.
std::string separator(const std::string& id, int32_t width, int32_t y, const std::string& color, bool framed)
{
    std::string box = "<VBox x='" + fromRight(width) + "' y='" + n(y) + "' width='450' height='3'";
    if (framed)
        box += " visible='true' cornerSize='0' shadow='off'";
    box += " color='rgba(0,0,0,0)'/>";
    return object64(id, "rect",
                    "<root>" + box + "<listItemSeparation id='sep1' x='0' y='1' width='100%' height='1' color='" +
                        color + "'/></root>");
}

struct PanelButton {
    const char* panel;
    int32_t offset; // left of the right edge, less the header width
    const char* image;
    const char* imageDisabled;
    const char* tooltip;
};

// The frame drawn around the button of the panel that is open.
std::string panelFrame(const std::string& panel, const std::string& x, bool visible)
{
    return object64(panel + "Frame", "rect",
                    "<root><VBox x='" + x +
                        "' y='36' width='32' height='32' color='rgba(0,0,0,0)'/>"
                        "<image id='image' source='frame.png' down='frame.png' disabled='frame.png' align='absolute' "
                        "margin='0' x='-3' y='-2' width='32' height='32' visible='" +
                        (visible ? "true" : "false") + "'/></root>");
}

std::string panelButton(const std::string& panel, const std::string& x, const std::string& image,
                        const std::string& imageDown, const std::string& imageDisabled, const std::string& tooltip,
                        bool visible)
{
    return object64(panel, "button",
                    qorUIObjectsLayer::makeButtonObjectXML_EXT(
                        true, panel, image, imageDown, imageDisabled, "showPannelFrame4(" + panel + ")",
                        "togglePanel(" + panel + ")", "held()", tooltip, true, x, "36", 26, 26, visible, false, "", "",
                        0, 0, 0, "", false, false));
}

} // namespace

std::vector<std::pair<std::string, std::string>> qorViewer::signoffFilterEntries(const std::string& signoffModel)
{
    const bool model62 = signoffModel == "6.2";
    const auto t = [](const char* label) { return ApplicationServices::translate(label); };
    return {
        {t("Show All"), ""},
        {t("Show New Posting"), "Not Yet Reviewed"},
        {t("Show In Review"), "In Review"},
        {t("Show Accepted"), model62 ? "Approved" : "Signoffs Pending"},
        {t("Show Rejected"), model62 ? "Rejected" : "Signoffs Complete"},
        {t("Show Projects List"), "Projects List"},
    };
}

std::string qorViewer::makePanelHeaderBase(const std::string& headerType, int32_t width, int32_t height,
                                           const std::string& fileName, const std::string& panelName)
{
    removeGroup("panelHeader");
    const qorPermissions* rights = permissions();
    const bool measure = rights && rights->get(qorPermissions::kEditSourceProfile);
    // Without the measurement button the buttons after it move one place right.
    const int32_t s = measure ? 130 : 90;
    const int32_t w = width;

    std::string out;
    const PanelButton buttons[] = {
        {"infos", w - 10, "toolbar/showinfos.png", "toolbar/showinfos_grayed.png", "Show Information Panel"},
        {"channels", w - 50, "toolbar/showchannels.png", "toolbar/showchannels_grayed.png", "Show Channels Panel"},
        {"meas", w - 90, "toolbar/showmeasure.png", "toolbar/showmeasure_grayed.png", "Show Measurement Panel"},
        {"notes", w - s, "toolbar/shownotes.png", "toolbar/shownotes_grayed.png", "Show Annotations Panel"},
        {"signoffs", w - s - 40, "toolbar/showsignoffs.png", "toolbar/showsignoffs_grayed.png", "Show Status Panel"},
        {"fx", w - s - 80, "", "toolbar/but_fx_disabled.png", "Show FX Parameters Panel"},
    };
    for (const auto& b : buttons) {
        const std::string panel = b.panel;
        if (panel == "meas" && !measure)
            continue;
        const std::string x = fromRight(b.offset);
        out += panelFrame(panel, x, panelName == panel);
        if (panel == "fx") {
            const std::string lit = "toolbar/but_fx_lit.png";
            out += panelButton(panel, x, panelName == "fx" ? lit : "toolbar/but_fx.png", lit, b.imageDisabled,
                               b.tooltip, mFxMode);
        } else {
            out += panelButton(panel, x, b.image, b.image, b.imageDisabled, b.tooltip, true);
        }
        // The warning's box lies over the channels button's left part: only its picture,
        // shown while a channel is simulated, takes presses; the box itself lets them
        // through to the button.
        if (panel == "channels")
            out += object64("channelsWarning", "rect",
                            "<root><VBox x='" + x +
                                "' y='36' width='16' height='16' color='rgba(0,0,0,0)' ignoreMouseEvent='true'/>"
                                "<image id='simulatedChannel' enabled='false' visible='false' "
                                "onClick='showPannelFrame4(channels)' onRelease='togglePanel(channels)' "
                                "align='absolute' margin='0' x='-2' y='-2' width='16' height='16' "
                                "source='warning.tif' down='warning.tif' disabled='warning.tif'/></root>");
    }

    const std::string shownName = formatStringLength(13, fileName, nullptr, "...", w - s - 208);
    out += object64("title", "rect",
                    "<root><VBox priority='2' x='" + fromRight(w - s - 140) + "' y='35' width='" + n(w - s - 178) +
                        "' height='30' clip='false' color='rgba(20%,20%,20%,100%)' visible='true' "
                        "fadeEffect='false'/>"
                        "<textField x='8' y='4' width='100%' height='22' align='left' color='white' fontSize='13' "
                        "text='" +
                        attr(ApplicationServices::translate("File:") + " " + shownName) + "'/></root>");

    out += object64("panelsLockButton", "button",
                    qorUIObjectsLayer::makeButtonObjectXML(
                        true, "panelsLockButton", "toolbar/but_dock_unlocked.png", "toolbar/but_dock_locked.png",
                        "toolbar/but_dock_locked.png", "panelsLock()", "held()", "Lock/Unlock Toolbars", true,
                        "100%-40", "33", 34, 34, true, false, "", "", 0, 0, 0, "", false, false));
    out += separator("separation", w, 78, "rgba(90%,90%,90%,100%)", true);

    // The search part: the header group itself, then its search and filter objects.
    const std::string box = "<root><VBox priority='2' x='" + fromRight(w) + "' y='0' width='" + n(w) + "' height='" +
                            n(height) +
                            "' cornerSize='10' clip='false' visible='true' shadow='on' shadowSize='8' "
                            "color='rgba(10%,10%,10%,100%)' borderColor='rgba(100%,100%,100%,100%)' "
                            "fadeEffect='false'/></root>";
    out += "<groupBox priority='4' id='panelHeader' type='" + attr(headerType) + "' content='" + Base64::encode(box) +
           "'/>";

    out += object64("searchLabel", "rect",
                    "<root><VBox x='" + fromRight(w) +
                        "' y='4' width='20' height='17' color='rgba(20%,20%,20%,100%)'/>"
                        "<image source='toolbar/search.png' down='toolbar/search.png' disabled='toolbar/search.png' "
                        "x='0' y='0' width='15' height='17' tooltip='search'/></root>");

    uiTextFieldParams search =
        placedTextField("search", "2", "-1", "100%-4", "16", "left", "white", 10, mConfig.imageSearchText);
    search.editable = true;
    // The field's text reaches the handler Base64-encoded in place of "?*".
    search.editCallback = search.changedCallback = "thumbImagesSearchFilterChanged(?*)";
    uiBuilder builder;
    out += object64("searchImages", "rect",
                    "<root><VBox x='" + fromRight(w - 20) +
                        "' y='4' width='160' height='16' color='rgba(40%,40%,40%,100%)' "
                        "borderColor='rgba(40%,40%,40%,100%)'/>" +
                        builder.buildTextField(search) + "</root>");

    out +=
        object64("clearSearch", "button",
                 qorUIObjectsLayer::makeSimpleButtonObjectXML(
                     true, "clear", "toolbar/but_clear.png", "toolbar/but_clear_down.png", "toolbar/but_clear_down.png",
                     "clearImageSearchField()", "held()", "", false, fromRight(w - 182), "3", 16, 16, true));
    out += object64("copyPasteSearch", "button",
                    qorUIObjectsLayer::makeSimpleButtonObjectXML(
                        true, "copyPaste", "toolbar/but_copy.png", "toolbar/but_copy_down.png",
                        "toolbar/but_copy_down.png", "copyPasteImageName()", "held()", "Paste", false,
                        fromRight(w - 198), "3", 16, 16, true));

    const qorServerPrefs* prefs = serverPrefs();
    std::vector<std::string> labels, values;
    for (const auto& [label, value] : signoffFilterEntries(prefs ? prefs->signoffModel : std::string())) {
        labels.push_back(label);
        values.push_back(value);
    }
    std::string dropdown = qorUIObjectsLayer::makeDropdown(
        "100%-170", "3", 160, 200, "toolbar/icon_view_options.png", "toolbar/icon_view_options_down.png", "", "", 18,
        16, "grey", "grey", "black", "white", labels, values, "grey", "grey", 10, 12, "white");
    injectProperty(dropdown, "changedSelectionAction", "thumbImagesSignoffFilterChanged");
    injectProperty(dropdown, "capitalizeLabel", "true");
    out += object64("filterDropdown", "dropDown", dropdown);

    out += separator("separation1", w, 24, "rgba(50%,50%,50%,100%)", false);
    return out;
}

void qorViewer::initPanelHeaderBase(std::shared_ptr<qorUIGroup> group)
{
    if (!group)
        return;
    auto combo = std::dynamic_pointer_cast<qorUIObjectComboBox>(group->findUIObject("filterDropdown"));
    if (!combo)
        return;
    combo->buildFilteredList();
    combo->selectItemByData(mConfig.signoffStatusFilter, false);
}

std::shared_ptr<qorUIGroup> qorViewer::getCurrentPanelHeader() const
{
    auto panel = getCurrentPanel();
    if (!panel)
        return nullptr;
    // A built panel owns its header; the placeholder panels share the common one.
    if (auto own = std::dynamic_pointer_cast<qorPanel>(panel))
        return own->getToolbar();
    return findGroup("panelHeader");
}

// The panel headers' and the thumbnail bar's commands; they come after every other
// subsystem's. The headers' lock button is the info panel's first command.
qorViewerCommands qorViewer::panelHeaderCommands()
{
    using C = qorViewerCommand;
    return {
        C::withText("showPannelFrame4", &qorViewer::showPannelFrame4),
        C::call("copyPasteImageName", &qorViewer::copyPasteImageName),
        C::call("clearImageSearchField", &qorViewer::clearImageSearchField),
        // The search field sends its text and the dropdown the chosen entry's value between
        // the parentheses. An emptied field and "Show All" send nothing there: no argument,
        // the empty search and the empty filter.
        C::withTextOrEmpty("thumbImagesSearchFilterChanged", &qorViewer::thumbImagesSearchFilterChanged),
        C::withTextOrEmpty("thumbImagesSignoffFilterChanged", &qorViewer::thumbImagesSignoffFilterChanged),
    };
}

void qorViewer::thumbImagesSearchFilterChanged(const std::string& base64Text)
{
    mConfig.imageSearchText = Base64::decode(base64Text);
    applyFiltersToThumbs();
}

void qorViewer::thumbImagesSignoffFilterChanged(const std::string& value)
{
    if (value == "Projects List") {
        // The entry leads to the proof list; the filter in force stays selected.
        if (auto header = getCurrentPanelHeader())
            if (auto combo = std::dynamic_pointer_cast<qorUIObjectComboBox>(header->findUIObject("filterDropdown")))
                combo->selectItemByData(mConfig.signoffStatusFilter, false);
        minimizeViewer();
        qorViewerInstance::showProofList(true, mViewerParams ? mViewerParams->securityTicket : std::string());
        return;
    }
    mConfig.signoffStatusFilter = value;
    applyFiltersToThumbs();
}

void qorViewer::clearImageSearchField()
{
    updateSearchText("");
    mConfig.imageSearchText.clear();
    applyFiltersToThumbs();
}

void qorViewer::copyPasteImageName()
{
    if (!mCurrentProofImage)
        return;
    const std::string name = mCurrentProofImage->name;
    updateSearchText(name);
    mConfig.imageSearchText = name;
    applyFiltersToThumbs();
}

void qorViewer::updateSearchText(const std::string& text)
{
    if (!mLayerMaster)
        return;
    auto header = getCurrentPanelHeader();
    if (!header)
        return;
    auto box = std::dynamic_pointer_cast<qorUIObjectRect>(header->findUIObject("searchImages"));
    auto field = box ? box->findTextField("search") : nullptr;
    if (!field)
        return;
    field->setText(text);
    mConfig.imageSearchText = text;
}
