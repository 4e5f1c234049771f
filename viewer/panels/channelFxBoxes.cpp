// The effects box under a channel row of the channels panel: the choice of no effect, a
// named rendering effect or a custom one, and the custom effect's editor (type, opacity,
// gloss, emboss, pattern and name). Made once with the panel; placed under the chosen row.
#include "viewer/panels/qorChannelsPanel.h"

#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/myXmlDoc.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectControls.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/uiBuilder.h"
#include "viewer/core/qorViewer.h"

#include <cstdlib>
#include <iterator>

// Defined with the effects panel's controls (viewer/fx/fxPanelBuild.cpp).
std::string fxSliderDescription(const std::string& id, const std::string& x, int32_t y, int32_t width,
                                const std::string& action, const std::string& tooltip, bool visible);
// The buttons argument is ready-made markup: callers here join several fxRadioButton results into
// one string. The onChanged text carries a ?* placeholder for the chosen button's data.
std::string fxRadioDescription(const std::string& id, const std::string& x, int32_t y, int32_t width, int32_t height,
                               const std::string& onChanged, bool visible, const std::string& buttons);
std::string fxRadioButton(const std::string& text, int32_t x, int32_t y, int32_t width, int32_t height, bool selected);

namespace {

// Offsets below the row's bottom edge (+ 2): the choice, the effect list and the low bar.
constexpr int32_t channelFXInfoHeaderOffset = 30;
// The list sits beside the second button of the choice: the radio box starts at 30 and "Rendering
// Effect" is 28 lower, at 58, so 62 puts the list 4 pixels below that button's top. Moving the
// buttons means moving this offset too.
constexpr int32_t channelFXComboOffset = 62;
// The choice starts at 30 and is 90 high, so 120 is the first free pixel under it. The low bar
// goes there while the editor is closed, and the editor box takes the same place when it opens.
constexpr int32_t channelFXInfoOffset = 120;
// The editor box's height.
constexpr int32_t kEditBoxHeight = 186;

std::string n(int32_t value) { return std::to_string(value); }
std::string tr(const std::string& text) { return ApplicationServices::translate(text); }

// Only the label is translated and escaped. The id, x and action are pasted as they are between
// single quotes, so none of them may hold a single quote. x is a string because it can be an
// expression such as 100%-210.
std::string button(const std::string& id, const std::string& x, int32_t y, int32_t width, const std::string& action,
                   const std::string& text)
{
    return "<root type='rect'><VBox id='" + id + "' visible='false' x='" + x + "' y='" + n(y) + "' width='" + n(width) +
           "' height='20' shadow='on' shadowSize='4' color='rgba(15%,15%,15%,100%)' "
           "overHighlight='rgba(40%,40%,40%,100%)' clickHighlight='rgba(0%,0%,90%,100%)' onClick='" +
           action +
           "'/><textField id='text' y='2' height='15' width='100%' margin='0' align='center' color='white' "
           "fontSize='13' text='" +
           xmlEscape(tr(text)) + "'/></root>";
}

// listId names the list inside the combo; the object itself is registered under another name in
// the paneObject tables, such as channelFxCombo for fxCombo. The action is a bare handler name
// without brackets, unlike the button actions.
std::string combo(const std::string& listId, const std::string& x, int32_t y, int32_t width, int32_t listHeight,
                  const std::vector<std::string>& items, const std::string& action)
{
    uiBuilder builder;
    return builder.buildComboBoxObject(listId, "channels", x, n(y), n(width), n(listHeight), 20, 20, "grey", "grey",
                                       "black", "white", items, items, {}, false, false, false, action,
                                       "rgb(35%,35%,35%)", "rgb(25%,25%,25%)", 12, 12, "white", false);
}

// Reads the leading whole number of the stored y, which works because these objects are made and
// moved with plain pixel values; an expression such as 100%-40 would read as 100. The object must
// not be null, so callers test it first.
int32_t yOf(const std::shared_ptr<qorUIObject>& object) { return std::atoi(object->mBox.mY.c_str()); }

// Hiding leaves the old y alone. showFXEdit relies on this: it can still measure from the header
// after the header has been hidden. A missing object is skipped, so callers pass the result of
// findUIObject straight in.
void place(const std::shared_ptr<qorUIObject>& object, bool show, int32_t y)
{
    if (!object)
        return;
    object->setVisible(show);
    if (show) {
        object->mBox.mY = n(y);
        object->mNeedsAlignment = true;
    }
}

// Changes the position and leaves the visibility as it is. The low bar and its buttons need this,
// because they move when the editor opens or closes while showChannelFXInfo decides whether they
// show.
void moveTo(const std::shared_ptr<qorUIObject>& object, int32_t y)
{
    if (!object)
        return;
    object->mBox.mY = n(y);
    object->mNeedsAlignment = true;
}

// The choice the radio control shows, by its button's data (the untranslated label).
std::string choiceOf(const std::shared_ptr<qorUIObject>& object)
{
    // The cast also accepts a null pointer, so a missing control gives an empty string. That
    // matches no label, which leaves the effect list disabled and the editor closed.
    auto radio = std::dynamic_pointer_cast<qorUIObjectRadioControl>(object);
    return radio ? radio->getOnClickParameter() : std::string();
}

// The order is tied to the offsets array in showFXEdit, which is read by the same index. An id
// added, removed or moved here needs the same change there.
const char* const kEditorIds[] = {"channelFxEditBox",     "channelFxLabels",          "channelFxEditType",
                                  "channelFxEditOpacity", "channelFxEditGloss",       "channelFxEditEmboss",
                                  "channelFxEditName",    "channelFxEditEffectsCombo"};

} // namespace

// Builds every object hidden. The y values written here match a header at 300 and are provisional:
// showChannelFXInfo and showFXEdit replace them once a row is chosen. The x values count back from
// the right edge, so the box stays there at any panel width.
void qorChannelsPanel::createFXChannelInfoObjects()
{
    auto master = layerMaster();
    auto v = viewer();
    auto layer = master ? master->findUIObjects() : nullptr;
    if (!v || !layer)
        return;
    const std::string header = "<root type='rect'><VBox id='channelFxInfoHeader' visible='false' x='100%-450' "
                               "y='300' width='450' height='130' shadow='off' color='rgba(25%,25%,25%,100%)'/>"
                               "<textField x='0' y='5' width='100%' height='15' margin='0' align='center' "
                               "color='white' fontSize='13' text='" +
                               xmlEscape(tr("FX rendering")) + "'/></root>";
    // "None" starts selected. The handlers compare the untranslated label, so the strings given to
    // fxRadioButton must stay equal to the ones tested in showChannelFXInfo.
    const std::string choice = fxRadioDescription(
        "channelFxInfoBox", "100%-450", 330, 450, 90, "channelInfoFXSelected(?*)", false,
        fxRadioButton("None", 50, 0, 200, 28, true) + fxRadioButton("Rendering Effect", 50, 28, 200, 28, false) +
            fxRadioButton("Custom", 50, 56, 200, 28, false));
    const std::string list = combo("fxCombo", "100%-270", 362, 250, 100, {}, "sourceFxCombo.changedTo");
    const std::string low = "<root type='rect'><VBox id='channelFxInfoLow' visible='false' x='100%-450' y='420' "
                            "width='450' height='34' shadow='off' color='rgba(20%,20%,20%,100%)'/></root>";
    const paneObject objects[] = {
        {"channelFxInfoHeader", "rect", header},
        {"channelFxInfoBox", "radio", choice},
        {"channelFxCombo", "comboBox", list},
        {"channelFxInfoLow", "rect", low},
        {"channelFxInfoSave", "rect", button("channelFxInfoSave", "100%-100", 424, 90, "saveChannelFXInfo()", "SAVE")},
        {"channelFxInfoCancel", "rect",
         button("channelFxInfoCancel", "100%-210", 424, 100, "cancelChannelInfo()", "CANCEL")},
    };
    addPaneObjects(layer, objects);
    createFXEditChannelObjects();
    // -1 means that no row has the box open. cancelChannelInfo tests for it before closing
    // anything.
    mFxChannel = -1;
    // The effect list was made with no items, so its update is queued after the objects have been
    // handed to the layer.
    master->addDelayedAction("updateFxCombo()");
}

void qorChannelsPanel::createFXEditChannelObjects()
{
    auto master = layerMaster();
    auto v = viewer();
    auto layer = master ? master->findUIObjects() : nullptr;
    if (!v || !layer)
        return;
    const std::string box = "<root type='rect'><VBox id='channelFxEditBox' visible='false' x='100%-450' y='330' "
                            "width='450' height='" +
                            n(kEditBoxHeight) +
                            "' cornerSize='0' clip='true' shadow='on' shadowSize='8' "
                            "color='rgba(50%,50%,50%,60%)' fadeEffect='true'/></root>";
    // Label texts are 150 wide and right-aligned from 100%-450, so they end at 100%-300, 18 pixels
    // left of the controls, which start at 100%-282.
    std::string labels = "<root type='rect'><VBox id='channelFxLabels' visible='false' x='100%-450' y='350' "
                         "width='445' height='186' shadow='off' color='dark grey'/>";
    // These heights follow the control offsets in showFXEdit: 10, 46, 72, 98 and 124 are the same,
    // and the name label sits 3 lower than its field (153 against 150). The first entry spells out
    // its pair type because the type cannot be deduced from bare braces; the others convert to it.
    for (const auto& [text, y] : {std::pair<const char*, int32_t>{"Type:", 10},
                                  {"Opacity:", 46},
                                  {"Gloss:", 72},
                                  {"Emboss:", 98},
                                  {"Effect:", 124},
                                  {"Name:", 153}})
        labels += "<textField x='0' y='" + n(y) +
                  "' width='150' height='22' align='right' color='white' fontSize='11' text='" + xmlEscape(tr(text)) +
                  "'/>";
    labels += "</root>";
    const std::string type = fxRadioDescription(
        "channelFxEditType", "100%-282", 340, 262, 30, "channelInfoFXEditTypeSelected(?*)", false,
        fxRadioButton("Ink", 60, 0, 80, 28, true) + fxRadioButton("Substrate", 150, 0, 80, 28, false));
    const std::string name = "<root type='rect'><VBox id='channelFxEditName' visible='false' x='100%-282' y='480' "
                             "width='150' height='24' clip='false' color='rgba(20%,20%,20%,100%)' "
                             "borderColor='rgba(20%,20%,20%,100%)' fadeEffect='false'/><textField id='fxName' "
                             "editable='true' x='0' y='0' width='100%-32' height='22' align='left' color='white' "
                             "fontSize='13' text=''/></root>";
    const std::string patterns = combo("effectsCombo", "100%-282", 454, 272, 500, {"None", "Dots", "Tiny Dots", "Fans"},
                                       "fxEditEffectsCombo.changedTo");
    const paneObject objects[] = {
        {"channelFxEditBox", "rect", box},
        {"channelFxLabels", "rect", labels},
        {"channelFxEditType", "radio", type},
        {"channelFxEditOpacity", "scroller",
         fxSliderDescription("fxEditOpacitySlider", "100%-282", 376, 272, "fxEditOpacitySlider()",
                             "Drag To Change the Opacity", false)},
        {"channelFxEditGloss", "scroller",
         fxSliderDescription("fxEditGlossSlider", "100%-282", 402, 272, "fxEditGlossSlider()",
                             "Drag To Change the Gloss", false)},
        {"channelFxEditEmboss", "scroller",
         fxSliderDescription("fxEditEmbossSlider", "100%-282", 428, 272, "fxEditEmbossSlider()",
                             "Drag To Change the Emboss", false)},
        {"channelFxEditName", "rect", name},
        {"channelFxEditEffectsCombo", "comboBox", patterns},
    };
    addPaneObjects(layer, objects);
}

void qorChannelsPanel::showChannelFXInfo(int32_t index, bool show)
{
    if (index == -1 || !viewer())
        return;
    auto row = getChannelItemByIndex(index);
    if (!row)
        return;
    // Remembered so that the box can be closed later without the caller knowing its row.
    mFxChannel = show ? index : -1;
    row->mFxInfoShown = show;
    // Directly under the row.
    const int32_t Y = std::atoi(row->mBox.mY.c_str()) + std::atoi(row->mBox.mH.c_str()) + 2 + row->getOffsetY();
    // For a row at 100 that is 40 high with no offset, Y is 142: the header goes to 142, the
    // choice to 172, the list to 204, the low bar to 262 and its buttons to 266.
    place(findUIObject("channelFxInfoHeader"), show, Y);
    auto choice = findUIObject("channelFxInfoBox");
    place(choice, show, Y + channelFXInfoHeaderOffset);
    const std::string chosen = choiceOf(choice);
    if (auto list = findUIObject("channelFxCombo")) {
        place(list, show, Y + channelFXComboOffset);
        // The list stays visible for every choice and is enabled for a named effect alone.
        list->setEnable(chosen == "Rendering Effect");
    }
    // The low bar first under the choice; an open editor then puts it below itself.
    place(findUIObject("channelFxInfoLow"), show, Y + channelFXInfoOffset);
    place(findUIObject("channelFxInfoSave"), show, Y + channelFXInfoOffset + 4);
    place(findUIObject("channelFxInfoCancel"), show, Y + channelFXInfoOffset + 4);
    // Must come after the header and the low bar are placed, since it measures from the header and
    // moves the bar. Closing the box passes false here, so the editor goes with it whatever the
    // choice is.
    showFXEdit(show && chosen == "Custom");
    mNeedsAlignment = true;
    setNeedsDisplay();
}

void qorChannelsPanel::showFXEdit(bool show)
{
    auto header = findUIObject("channelFxInfoHeader");
    if (!header)
        return;
    const int32_t E = yOf(header) + channelFXInfoOffset;
    // Read by index alongside kEditorIds. The last two are not in screen order: the name field is
    // at 150 and the pattern list, above it, at 124.
    const int32_t offsets[] = {0, 0, 10, 46, 72, 98, 150, 124};
    for (size_t i = 0; i < std::size(kEditorIds); ++i)
        place(findUIObject(kEditorIds[i]), show, E + offsets[i]);
    int32_t low = E;
    // The height is read from the box itself. With the header at 142, E is 262 and the box is 186
    // high, so the low bar goes to 262 + 186 + 2 = 450 and the buttons to 454; with the editor
    // closed they return to 262 and 266.
    if (show)
        if (auto box = findUIObject("channelFxEditBox"))
            low = yOf(box) + std::atoi(box->mBox.mH.c_str()) + 2;
    moveTo(findUIObject("channelFxInfoLow"), low);
    moveTo(findUIObject("channelFxInfoSave"), low + 4);
    moveTo(findUIObject("channelFxInfoCancel"), low + 4);
    mNeedsAlignment = true;
}
