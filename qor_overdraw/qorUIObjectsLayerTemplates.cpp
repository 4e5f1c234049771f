// Object descriptions written from fixed templates (image buttons, the zoom scroller, check
// boxes, the colour list view, combo boxes, dropdowns and spacers), the change of one box
// attribute of a description, and the fitting of labels to a width.
#include "foundation/ApplicationServices.h"
#include "foundation/myXmlDoc.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uihelpers.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_overdraw/uiActions.h"
#include "qor_overdraw/uiBuilder.h"

#include <libxml/tree.h>

namespace {

using B = uiBuilder;

// Numbers in the hand-written templates are plain integers turned to text here; positions that may
// hold expressions or percentages, such as x and y, arrive as strings and are not converted.
std::string num(int value) { return uiBuilder::int2String(value); }

// Buttons of the three forms: `release` is written only for the extended one, the label
// never for the simple one.
std::string imageButton(bool simple, bool extended, bool enabled, const std::string& id, const std::string& image,
                        const std::string& imageDown, const std::string& imageDisabled, const std::string& onClick,
                        const std::string& onRelease, const std::string& onHold, const std::string& tooltip,
                        bool toggle, const std::string& x, const std::string& y, int width, int height, bool visible,
                        bool hasLabel, const std::string& labelId, const std::string& labelText, int labelX, int labelY,
                        int fontSize, const std::string& labelColor, bool bold, bool mask)
{
    // The image starts at pixel 1 of its box, so the box must be larger than the image. A 32-pixel
    // image gives a 34-pixel simple box, one pixel free on both sides, and a 36-pixel box in the
    // other forms, one pixel free before the image and three after it.
    const int frame = simple ? 2 : 4;
    // The HBox tag is left open here and collects attributes until the "/>" written just before
    // the image. A new box attribute has to be added before that point, or it lands on the image.
    std::string s = "<root type='button'><HBox";
    B::addString(s, "id", id);
    // The enabled state goes on the box, while the picture for the disabled state goes on the
    // image below it.
    B::addBoolean(s, "enabled", enabled);
    B::addStrings(s, {{"x", x},
                      {"y", y},
                      {"width", num(width + frame)},
                      {"height", num(height + frame)},
                      {"color", "rgba(0%,0%,0%,0%)"}});
    B::addBoolean(s, "toggle", toggle);
    B::addBoolean(s, "visible", visible);
    // The simple form writes false whatever mask holds; the other two forms pass the caller's
    // choice through.
    B::addBoolean(s, "maskOverPrevious", simple ? false : mask);
    // This closes the box and opens the image as its sibling under the root. The image takes the
    // caller's width and height unchanged, without the frame.
    s += "/><image x='1' y='1'";
    B::addStrings(s, {{"width", num(width)},
                      {"height", num(height)},
                      {"source", image},
                      {"down", imageDown},
                      {"disabled", imageDisabled},
                      {"tooltip", tooltip}});
    // Tooltip and actions belong to the image and not to the box, so these attributes must come
    // before the "/>" that ends the image.
    s += " margin='0'";
    if (extended)
        B::addString(s, "onRelease", onRelease);
    B::addString(s, "onClick", onClick);
    B::addString(s, "onHold", onHold);
    s += " transferAction='true'/>";
    // The label is a third child of the root, placed by labelX and labelY. Without it the object
    // has no textField at all, rather than an empty one.
    if (hasLabel && !simple) {
        s += "<textField";
        // The field is four pixels higher than its font size, so a 12-point label gets a height of
        // 16. Its width is fixed at 200 on the next line and does not follow the button's width.
        B::addStrings(s, {{"id", labelId}, {"x", num(labelX)}, {"y", num(labelY)}, {"height", num(fontSize + 4)}});
        s += " width='200' align='left'";
        B::addStrings(s, {{"color", labelColor},
                          {"fontSize", num(fontSize)},
                          {"weight", bold ? "bold" : "normal"},
                          {"text", labelText}});
        s += "/>";
    }
    return s + "</root>";
}

// Picks the text shown while a list is closed. Only an empty list leads to the translated prompt;
// a list whose first text is blank shows that blank text.
std::string labelOrPrompt(const std::vector<std::string>& texts)
{
    return texts.empty() ? ApplicationServices::translate("Select an item...") : texts.front();
}

} // namespace

// The standard button: it may have a label and a mask, but no release action.
std::string qorUIObjectsLayer::makeButtonObjectXML(bool enabled, const std::string& id, const std::string& image,
                                                   const std::string& imageDown, const std::string& imageDisabled,
                                                   const std::string& onClick, const std::string& onHold,
                                                   const std::string& tooltip, bool toggle, const std::string& x,
                                                   const std::string& y, int width, int height, bool visible,
                                                   bool hasLabel, const std::string& labelId,
                                                   const std::string& labelText, int labelX, int labelY, int fontSize,
                                                   const std::string& labelColor, bool bold, bool mask)
{
    // The second flag is false, so the empty release string passed here only fills the parameter
    // and no onRelease attribute is written.
    return imageButton(false, false, enabled, id, image, imageDown, imageDisabled, onClick, "", onHold, tooltip, toggle,
                       x, y, width, height, visible, hasLabel, labelId, labelText, labelX, labelY, fontSize, labelColor,
                       bold, mask);
}

// The same button as makeButtonObjectXML with one more attribute, onRelease. The release action
// stands between onClick and onHold in the parameter list; all three are strings, so the compiler
// does not notice when they are swapped.
std::string qorUIObjectsLayer::makeButtonObjectXML_EXT(
    bool enabled, const std::string& id, const std::string& image, const std::string& imageDown,
    const std::string& imageDisabled, const std::string& onClick, const std::string& onRelease,
    const std::string& onHold, const std::string& tooltip, bool toggle, const std::string& x, const std::string& y,
    int width, int height, bool visible, bool hasLabel, const std::string& labelId, const std::string& labelText,
    int labelX, int labelY, int fontSize, const std::string& labelColor, bool bold, bool mask)
{
    return imageButton(false, true, enabled, id, image, imageDown, imageDisabled, onClick, onRelease, onHold, tooltip,
                       toggle, x, y, width, height, visible, hasLabel, labelId, labelText, labelX, labelY, fontSize,
                       labelColor, bold, mask);
}

// The button without label or mask, in the tighter two-pixel frame. It has no parameters for the
// label or the mask, so a caller who needs either has to use one of the other forms.
std::string qorUIObjectsLayer::makeSimpleButtonObjectXML(bool enabled, const std::string& id, const std::string& image,
                                                         const std::string& imageDown, const std::string& imageDisabled,
                                                         const std::string& onClick, const std::string& onHold,
                                                         const std::string& tooltip, bool toggle, const std::string& x,
                                                         const std::string& y, int width, int height, bool visible)
{
    // The values from the first false after visible onwards stand for the label and the mask; with
    // the simple flag set, imageButton reads none of them into the description.
    return imageButton(true, false, enabled, id, image, imageDown, imageDisabled, onClick, "", onHold, tooltip, toggle,
                       x, y, width, height, visible, false, "", "", 0, 0, 0, "", false, false);
}

// Writes a transparent box with a horizontal scroll bar and, if numberField is set, an editable
// percentage field to the right of the bar. The seventh parameter is accepted but not used.
std::string qorUIObjectsLayer::makeScrollerObjectXML(const std::string& id, const std::string& cursor,
                                                     const std::string& cursorDown, const std::string& minusButton,
                                                     const std::string& plusButton, const std::string& change,
                                                     const std::string&, const std::string& x, const std::string& y,
                                                     int width, int height, bool numberField)
{
    std::string s = "<root type='scroller'><HBox";
    B::addStrings(s, {{"id", id}, {"x", x}, {"y", y}, {"width", num(width)}, {"height", num(height)}});
    s += " color='rgba(0%,0%,0%,0%)'/><scrollBar x='0' y='0'";
    // The last 48 pixels are kept for the number field and its percent sign, and they stay free
    // when numberField is false. With a width of 200 the bar is 152 wide. The width has to be
    // above 48, or the bar's width is written as zero or less.
    B::addString(s, "width", num(width - 48));
    B::addString(s, "height", num(height));
    s += " orientation='horizontal'";
    B::addString(s, "change", change);
    s += " range='1000' align='center' color='rgba(90%,90%,90%,100%)' body='line' barThickness='1'";
    B::addStrings(
        s, {{"cursor", cursor}, {"cursorDown", cursorDown}, {"minusButton", minusButton}, {"plusButton", plusButton}});
    s += "/>";
    if (numberField) {
        // The field's id is a constant and not derived from the scroller's id, so two scrollers
        // with number fields both contain a field called percent. The scroller itself is told
        // apart by the id inside the edit callback.
        s += "<textField id='percent'";
        // The field begins where the bar ends. For a width of 200 it covers 152 to 178, and the
        // percent sign below covers 184 to 199, so both fit in the reserved 48 pixels.
        B::addString(s, "x", num(width - 48));
        s += " height='15' width='26' align='center' color='white' fontSize='11' text='100' emptyValue='0'"
             " editable='true'";
        // The scroller's id is pasted into the action text as it stands: an id of zoom gives
        // magnificationFieldEdited(zoom?*). Renaming the handler or changing the id's form means
        // changing this string too.
        B::addString(s, "editCallback", "magnificationFieldEdited(" + id + "?*)");
        s += " number='true' maximumCount='3'/>";
        s += "<textField";
        B::addString(s, "x", num(width - 16));
        s += " height='15' width='15' align='center' color='white' fontSize='11' text='%'/>";
    }
    return s + "</root>";
}

// Builds a check box, or a switch if toggleStyle is set, from three parts in a fixed order: the
// clickable box, the image with its off and on pictures, and the label. Position and width are
// strings, so they can be expressions; only the height is a number.
std::string uiBuilder::buildCheckBoxObject(const std::string& id, const std::string& x, const std::string& y,
                                           const std::string& width, int32_t height, const std::string& onClick,
                                           const std::string& label, const std::string& labelColor, int32_t fontSize,
                                           bool toggleStyle, bool banner)
{
    uiObjectParams object = placedObject("checkbox", x, y, width, int2String(height), "rgba(0%,0%,0%,0%)");
    object.id = id;
    // The border takes the box's own fully transparent colour, so no frame is drawn round the
    // check box.
    object.box.borderColor = object.box.color;
    object.box.toggle = true;
    std::string s = startObjectXml(object, false);
    // The click action is added between startObjectXml and finishBox, which makes it an attribute
    // of the box, so it belongs to the whole object and not to the small image alone.
    addString(s, "onClick", onClick);
    s += finishBox();

    // The switch picture is 32 pixels and the plain box 16. The y offsets of -6 and 4 go with
    // these sizes and put their middles at 10 and 12, so a change of size needs a new offset.
    const std::string size = toggleStyle ? "32" : "16";
    uiClickImageParams box = clickImageAt(
        "1", toggleStyle ? "-6" : "4", size, size, toggleStyle ? "toolbar/toggleOff.png" : "toolbar/checkbox_off.png",
        toggleStyle ? "toolbar/toggleOn.png" : "toolbar/checkbox_on.png", toggleStyle ? "toolbar/toggleNone.png" : "");
    s += buildClickImage(box);

    // The label starts after the picture: a switch covers 1 to 33 and its text begins at 33, a
    // plain box covers 1 to 17 and its text begins at 20.
    const std::string textX = toggleStyle ? "33" : "20";
    // The label's width is written as an expression and not worked out here. A width of 200 gives
    // "200-20" and a width of 100% gives "100%-20", so both pixel and percentage widths work.
    uiTextFieldParams text = lineOfText(textX, width + "-" + textX, "left", labelColor, fontSize, label, false);
    s += buildTextField(text);
    // The banner is 32 pixels wide at x -32, so it lies directly left of the object's box and
    // takes no room from the label.
    if (banner)
        s += "<image align='absolute' x='-32' y='0' width='32' height='32' source='toolbar/new_banner.png'/>";
    return s + finishObjectXml();
}

// Fixes the label to white at size 12 and turns the pixel width into text for the builder. The
// fourth parameter is ignored.
std::string qorUIObjectsLayer::makeCheckBoxObjectXML(const std::string& id, const std::string& label,
                                                     const std::string& onClick, const std::string&,
                                                     const std::string& x, const std::string& y, int width, int height,
                                                     bool toggleStyle, int banner)
{
    uiBuilder builder;
    // Any banner value other than zero, negative ones included, shows the banner.
    return builder.buildCheckBoxObject(id, x, y, num(width), height, onClick, label, "white", 12, toggleStyle,
                                       banner != 0);
}

// Builds a list view whose rows carry a colour swatch. The parts are a box with the two row
// colours, a scroll bar and then the rows.
std::string uiBuilder::buildColorListViewObject(const std::string& id, const std::string& x, const std::string& y,
                                                const std::string& width, const std::string& height, int32_t itemHeight,
                                                const std::string& background, const std::vector<std::string>& names,
                                                const std::vector<std::string>& swatchColors,
                                                const std::string& itemColor, const std::string& itemColorAlt,
                                                int32_t fontSize, const std::string& textColor, bool visible)
{
    // The background is passed twice, as the fill and as the border colour, so the border does not
    // stand out.
    uiObjectParams object = listBoxObject("listView", id, x, y, width, height, background, background, visible);
    std::string s = startObjectXml(object, false);
    addItemColors(s, itemColor, itemColorAlt);
    s += finishBox();
    s += listScrollBar();
    // Swatches reach the rows as tagged text: a colour of red becomes swatchTag:red. The n-th
    // swatch is meant for the n-th name; the two lists are not checked for equal length here.
    std::vector<std::string> extras;
    for (const std::string& colour : swatchColors)
        extras.push_back("swatchTag:" + colour);
    // The names serve as both the texts and the data of the rows, so the data of a chosen row is
    // the name that is shown. The rows get the list's own width, unlike those of a combo box,
    // which get 100%.
    s +=
        buildListItemsCollection(names, names, extras, width, itemHeight, itemColor, itemColorAlt, textColor, fontSize);
    return s + finishObjectXml();
}

// Makes a visible list with text size 12. The caller cannot set an id, and the last two integers
// are ignored.
std::string qorUIObjectsLayer::makeColorListView(const std::string& x, const std::string& y, int width, int height,
                                                 int itemHeight, const std::string& background,
                                                 const std::vector<std::string>& names,
                                                 const std::vector<std::string>& swatchColors,
                                                 const std::string& itemColor, const std::string& itemColorAlt,
                                                 const std::string& textColor, int, int)
{
    uiBuilder builder;
    return builder.buildColorListViewObject("", x, y, num(width), num(height), itemHeight, background, names,
                                            swatchColors, itemColor, itemColorAlt, 12, textColor, true);
}

// Returns a copy with the same strings in the same order, so a caller may change the result
// without touching the source list.
std::vector<std::string> uiBuilder::convertArray(const std::vector<std::string>& list) { return list; }

// Builds the whole combo box: box attributes, label, optional search field, scroll bar, rows, then
// the optional progress bar and colour pickers. The tags are taken by value because they may be
// filled in below; the caller's list stays as it was. groupId is used only by the search field and
// the pickers, so it has no effect when both are off.
std::string uiBuilder::buildComboBoxObject(const std::string& id, const std::string& groupId, const std::string& x,
                                           const std::string& y, const std::string& width, const std::string& height,
                                           int32_t labelBoxHeight, int32_t itemHeight, const std::string& color,
                                           const std::string& comboColor, const std::string& borderColor,
                                           const std::string& labelColor, const std::vector<std::string>& texts,
                                           const std::vector<std::string>& data, std::vector<std::string> tags,
                                           bool colorTags, bool progress, bool search, const std::string& onChanged,
                                           const std::string& itemColor, const std::string& itemColorAlt,
                                           int32_t labelFontSize, int32_t itemFontSize,
                                           const std::string& itemTextColor, bool visible)
{
    uiObjectParams object = listBoxObject("comboBox", id, x, y, width, height, color, borderColor, visible);
    std::string s = startObjectXml(object, false);
    // All attributes from here to finishBox belong to the box element, so a new one has to be
    // added before that call.
    addString(s, "changedSelectionAction", onChanged);
    addNumber(s, "labelBoxHeight", static_cast<float>(labelBoxHeight));
    addString(s, "comboColor", comboColor);
    addString(s, "openComboIcon", "toolbar/arrow_down_small.png");
    addString(s, "openComboIconDown", "toolbar/arrow_down_small_lit.png");
    addBoolean(s, "enableSearchField", search);
    // The search field's id is written even when search is off; enableSearchField is what tells
    // the two cases apart.
    addString(s, "searchFieldId", "defaultListSearch");
    addItemColors(s, itemColor, itemColorAlt);
    s += finishBox();

    // The closed box shows the first text, or the prompt when there are no texts. No selected
    // index is taken, so a different start choice has to be set on the object afterwards.
    uiTextFieldParams label = lineOfText("0", "0", "center", labelColor, labelFontSize, labelOrPrompt(texts), true);
    s += buildTextField(label);
    if (search)
        s += listSearchField("5", "2", "100%-10", groupId, object.id);
    s += listScrollBar();

    // With colour tags on, an empty tag list gets a single grey entry, whatever the number of
    // rows. Tags given by the caller are left alone, and with colour tags off an empty list stays
    // empty.
    if (colorTags && tags.empty())
        tags.push_back("colorTag:grey");
    // The saved sorting is looked up by the object's id. It has to run after the grey default is
    // in place and before the rows are written from the tags.
    uiActions::applySavedColorSortingToList(object.id, texts, tags);
    s += buildListItemsCollection(texts, data, tags, "100%", itemHeight, itemColor, itemColorAlt, itemTextColor,
                                  itemFontSize);
    if (progress)
        s += listProgressBar("0");
    // The pickers get the same row height as the list items, so both have to change together.
    if (colorTags)
        s += colorTagPickers(width, itemHeight, groupId, object.id);
    return s + finishObjectXml();
}

// Adds the combo box to the builder's document through appendBuiltEntry, which supplies the id
// that is finally used.
void uiBuilder::addComboBox(const std::string& id, const std::string& groupId, const std::string& x,
                            const std::string& y, const std::string& width, const std::string& height,
                            int32_t labelBoxHeight, int32_t itemHeight, const std::string& color,
                            const std::string& comboColor, const std::string& borderColor,
                            const std::string& labelColor, const std::vector<std::string>& texts,
                            const std::vector<std::string>& data, const std::vector<std::string>& tags, bool colorTags,
                            bool progress, bool search, const std::string& onChanged, const std::string& itemColor,
                            const std::string& itemColorAlt, int32_t labelFontSize, int32_t itemFontSize,
                            const std::string& itemTextColor, bool visible)
{
    // The lambda must build with entryId and not with id. It captures the arguments by reference,
    // so it may run only while this call is active and must not be stored.
    appendBuiltEntry("comboBox", id, [&](const std::string& entryId) {
        return buildComboBoxObject(entryId, groupId, x, y, width, height, labelBoxHeight, itemHeight, color, comboColor,
                                   borderColor, labelColor, texts, data, tags, colorTags, progress, search, onChanged,
                                   itemColor, itemColorAlt, labelFontSize, itemFontSize, itemTextColor, visible);
    });
}

// The stand-alone form of buildComboBoxObject, with pixel sizes, both font sizes at 12, and
// neither progress bar nor search field. groupId therefore matters only when colorTags is set.
std::string qorUIObjectsLayer::makeComboBox(const std::string& id, const std::string& groupId, const std::string& x,
                                            const std::string& y, int width, int height, int labelBoxHeight,
                                            int itemHeight, const std::string& color, const std::string& comboColor,
                                            const std::string& borderColor, const std::string& labelColor,
                                            const std::vector<std::string>& texts, const std::vector<std::string>& data,
                                            const std::vector<std::string>& tags, bool colorTags,
                                            const std::string& itemColor, const std::string& itemColorAlt,
                                            const std::string& itemTextColor, bool visible,
                                            const std::string& onChanged)
{
    uiBuilder builder;
    return builder.buildComboBoxObject(id, groupId, x, y, num(width), num(height), labelBoxHeight, itemHeight, color,
                                       comboColor, borderColor, labelColor, texts, data, tags, colorTags, false, false,
                                       onChanged, itemColor, itemColorAlt, 12, 12, itemTextColor, visible);
}

// Writes the description directly as text, without the builder and without an id, search or tags.
// The third and fourth icon strings are ignored.
std::string qorUIObjectsLayer::makeDropdown(const std::string& x, const std::string& y, int width, int height,
                                            const std::string& openIcon, const std::string& openIconDown,
                                            const std::string&, const std::string&, int labelBoxHeight, int itemHeight,
                                            const std::string& color, const std::string& comboColor,
                                            const std::string& borderColor, const std::string& labelColor,
                                            const std::vector<std::string>& texts, const std::vector<std::string>& data,
                                            const std::string& evenColor, const std::string& oddColor,
                                            int labelFontSize, int itemFontSize, const std::string& itemTextColor,
                                            bool writeItems)
{
    std::string s = "<root type='dropDown'><HBox";
    B::addStrings(s, {{"x", x},
                      {"y", y},
                      {"width", num(width)},
                      {"height", num(height)},
                      {"labelBoxHeight", num(labelBoxHeight)},
                      {"color", color},
                      {"comboColor", comboColor},
                      {"borderColor", borderColor},
                      {"openComboIcon", openIcon},
                      {"openComboIconDown", openIconDown}});
    s += " cornerSize='0' shadow='on' shadowSize='1'/>";
    s += "<textField x='0' y='0'";
    // The label is four pixels lower than its box: a labelBoxHeight of 24 gives a field height of
    // 20.
    B::addString(s, "height", num(labelBoxHeight - 4));
    s += " margin='0' align='center'";
    // The label needs the texts even when writeItems is false; an empty list would then show the
    // prompt although rows are added later.
    B::addStrings(s, {{"color", labelColor}, {"fontSize", num(labelFontSize)}, {"text", labelOrPrompt(texts)}});
    s += "/><scrollBar";
    // The bar is 16 pixels wide and ends at the right edge: with a width of 200 it covers 184 to
    // 200. A change of the bar's width must also be made in this subtraction.
    B::addString(s, "x", num(width - 16));
    s += " y='0' width='16' height='100%' orientation='vertical' range='10000' align='center'"
         " color='rgba(20%,20%,20%,80%)' cursorColor='rgba(40%,40%,40%,100%)' body='box' barThickness='16'"
         " minusButton='toolbar/arrow_up_small.png' minusButtonDown='toolbar/arrow_up_small_lit.png'"
         " plusButton='toolbar/arrow_down_small.png' plusButtonDown='toolbar/arrow_down_small_lit.png'/>";
    // With writeItems false the loop ends before its first row, whatever the number of texts.
    for (size_t i = 0; writeItems && i < texts.size(); ++i) {
        s += "<listItem";
        // Rows alternate by index from zero, so the first, third and fifth rows take evenColor and
        // the second and fourth oddColor.
        B::addStrings(s, {{"color", i % 2 == 0 ? evenColor : oddColor},
                          {"height", num(itemHeight)},
                          {"text", texts[i]},
                          {"textColor", itemTextColor},
                          {"fontSize", num(itemFontSize)}});
        // The data list may be shorter than the texts. With three texts and two data strings the
        // third row is written without a data attribute; surplus data is ignored.
        if (i < data.size())
            B::addString(s, "data", data[i]);
        s += "></listItem>";
    }
    return s + "</root>";
}

// Writes an empty box that only takes up room; dynamic is written only when true, never as false.
std::string qorUIObjectsLayer::makeSpacerObjectXML(const std::string& width, const std::string& height, bool dynamic)
{
    // The width alone decides the box type: an empty width or exactly "0" gives a VBox, anything
    // else an HBox. Width "0" with height "10" is thus a VBox, and width "20" an HBox whatever its
    // height. The comparison is on text, so "0%" counts as a width.
    const char* box = (width.empty() || width == "0") ? "VBox" : "HBox";
    std::string s = std::string("<root type='spacer'><") + box;
    B::addString(s, "width", width);
    B::addString(s, "height", height);
    if (dynamic)
        s += " dynamic='true'";
    return s + "/></root>";
}

// Sets one attribute on the box of a finished description by parsing it, changing the tree and
// writing it back. The string is replaced only at the very end, so an early return leaves it
// untouched.
void injectProperty(std::string& description, const std::string& name, const std::string& value)
{
    myXmlDoc doc(description);
    // A description that could not be parsed has a null document, and xmlDocGetRootElement must
    // not be relied on then; a document without a root ends here as well.
    xmlNodePtr root = doc.mDoc ? xmlDocGetRootElement(doc.mDoc) : nullptr;
    if (!root)
        return;
    // Only direct children of the root are searched, and the first HBox or VBox wins. Text nodes
    // such as line breaks are skipped by the element test, and boxes nested deeper are not found.
    xmlNodePtr box = nullptr;
    for (xmlNodePtr child = root->children; child && !box; child = child->next)
        if (child->type == XML_ELEMENT_NODE &&
            (xmlStrEqual(child->name, BAD_CAST "HBox") || xmlStrEqual(child->name, BAD_CAST "VBox")))
            box = child;
    if (!box)
        return;
    // An existing attribute of this name is overwritten, otherwise a new one is added. The value
    // is plain text in UTF-8: libxml escapes characters such as & when it writes the tree, so an
    // already escaped value would be escaped twice.
    xmlSetProp(box, BAD_CAST name.c_str(), BAD_CAST value.c_str());
    // libxml allocates this buffer and the caller owns it. It stays null when the dump fails, and
    // the description then keeps its old content.
    xmlChar* bytes = nullptr;
    int length = 0;
    xmlDocDumpMemoryEnc(doc.mDoc, &bytes, &length, "UTF-8");
    if (!bytes)
        return;
    // The bytes are copied with their length before xmlFree releases them; the text must not refer
    // to the buffer after that.
    std::string text(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    xmlFree(bytes);
    // The dump begins with an XML declaration, which the templates here do not have. Removing it
    // up to and including "?>" leaves the line break that follows, so the result starts with a
    // newline before the root.
    if (text.rfind("<?xml", 0) == 0) {
        const size_t end = text.find("?>");
        if (end != std::string::npos)
            text.erase(0, end + 2);
    }
    description = text;
}

// Hands the text back unchanged; the flag has no effect.
std::string fixString4AdvanceTest(const std::string& text, bool) { return text; }

// Shortens a text to about maxWidth pixels and ends it with the suffix. The prefix only takes up
// room in the sum and is not part of the result, so the caller has to write it. Null for either
// means none.
std::string formatStringLength(int fontSize, const std::string& text, const char* prefix, const char* suffix,
                               int maxWidth)
{
    // The width depends on the font, so without one nothing can be measured and the text is
    // returned whole.
    FTPixmapFont* font = qorFont::selectFont(fontSize, false, false);
    if (!font)
        return text;
    // A text's width: its advance plus one pixel per byte.
    auto widthOf = [font](const std::string& s) {
        // The extra pixel is per byte and not per letter, so a two-byte UTF-8 letter adds two
        // pixels to its advance. The fraction is dropped by the cast.
        return static_cast<int>(getStringLength(font, s, false) + static_cast<float>(s.size()));
    };
    const std::string before = prefix ? prefix : "";
    const std::string after = suffix ? suffix : "";
    // Only the text itself is measured against the limit. If it fits it comes back without the
    // suffix, and the prefix is not counted.
    const int width = widthOf(text);
    if (width <= maxWidth)
        return text;
    const int room = maxWidth - widthOf(before) - widthOf(after);
    // The cut is estimated from the average width per byte and not measured again. With 20 bytes,
    // a width of 200, a limit of 120 and a suffix of 10, room is 110 and share is 11, so 11 bytes
    // are kept.
    const float share = static_cast<float>(text.size()) * static_cast<float>(room) / static_cast<float>(width);
    // When prefix and suffix use up the limit, share is zero or negative and nothing of the text
    // is kept. The test also comes before the cast because a negative float must not be converted
    // to size_t; it is false for the NaN of a zero width too.
    size_t keep = share > 0 ? static_cast<size_t>(share) : 0;
    if (keep > text.size())
        keep = text.size();
    // Never inside a character: continuation bytes of a UTF-8 sequence go with it.
    while (keep > 0 && keep < text.size() && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80)
        --keep;
    // At this point text[keep] is no continuation byte, so the cut lies between characters. With
    // the bytes 61 C3 A9 and keep at 2, the step back gives 1 and only the first letter remains.
    // If keep is 0 the result is the suffix alone.
    return text.substr(0, keep) + after;
}
