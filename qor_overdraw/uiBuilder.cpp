// The description builder: records, nesting, attribute writers and the basic elements.
#include "qor_overdraw/uiBuilder.h"

#include "app/runtime/qorHostHooks.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/myXmlDoc.h"
#include "foundation/qorPathFormat.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "qor_overdraw/uiActions.h"

#include <charconv>
#include <sstream>

namespace {

// Flags that the loader reads as "1" or "0".
void addFlag(std::string& stream, const char* name, bool value)
{
    stream += ' ';
    stream += name;
    stream += value ? "='1'" : "='0'";
}

} // namespace

// ---- records ------------------------------------------------------------------------------

uiObjectParams::uiObjectParams() : id(generateRandomId()) {}

// Nothing random here: the id is a running count, such as "object7". Making a record draws a
// number even if the caller then sets an id of its own, so adding or removing a record shifts the
// ids generated after it.
std::string uiObjectParams::generateRandomId() { return "object" + uiBuilder::int2String(++uiBuilder::sObjectCount); }

// The group box starts hidden yet still takes the mouse. Code that assigns a whole new uiParams to
// groupBox loses both settings and has to state them again, as solidStripGroup does.
uiGroupParams::uiGroupParams() : id(generateRandomId())
{
    groupBox.visible = false;
    groupBox.mouseEventsOnInvisible = true;
}

// Counts separately from the objects while sharing their prefix, so a group and an object can both
// be called "object3". Such an id tells things apart only within its own kind.
std::string uiGroupParams::generateRandomId() { return "object" + uiBuilder::int2String(++uiBuilder::sGroupCount); }

std::string uiGroupParams::generateRandomStripId() { return "strip" + uiBuilder::int2String(++uiBuilder::sStripCount); }

uiContextMenuItem::uiContextMenuItem(const std::string& objectId_, const std::string& text_, const std::string& action_,
                                     bool enabled, bool separatorAfter_, const std::string& image_,
                                     const std::string& imageDown_, const std::string& imageDisabled_, bool checked_,
                                     int32_t imageSize_)
    : objectId(objectId_), text(text_), action(action_), image(image_), imageDown(imageDown_),
      imageDisabled(imageDisabled_), checked(checked_), imageSize(imageSize_), separatorAfter(separatorAfter_)
{
    // The flag sits in the box inherited from uiObjectParams, which a derived constructor can't
    // set from its initializer list.
    box.enabled = enabled;
}

// The scaler is asked when the record is made, so a record built earlier keeps its sizes if the
// scale changes afterwards.
uiProgressbarParams::uiProgressbarParams()
    : fontSize(uiScaler::reverseScaleValue(12)), labelFontSize(uiScaler::reverseScaleValue(10))
{}

// ---- attribute writers --------------------------------------------------------------------

void uiBuilder::addString(std::string& stream, const std::string& name, const std::string& value)
{
    // An empty value writes no attribute at all, so builders can pass unset fields without testing
    // them. The reader then finds the attribute absent, not present and empty.
    if (value.empty())
        return;
    stream += ' ';
    stream += name;
    stream += "='";
    // The value stands between single quotes, so an apostrophe or an angle bracket in a label
    // would break the markup if it were not escaped. The name is written as it comes and must be a
    // plain attribute name.
    stream += xmlEscape(value);
    stream += '\'';
}

// Writes the attributes in the order given, with addString's rules for each: empty ones are left
// out and the rest are escaped.
void uiBuilder::addStrings(std::string& stream, std::initializer_list<TextAttribute> attributes)
{
    for (const TextAttribute& attribute : attributes)
        addString(stream, attribute.name, attribute.value);
}

// Writes the words true and false, unlike addFlag with its 1 and 0. The two forms are not
// interchangeable for a reader that compares the text, so an attribute should keep the writer it
// has now.
void uiBuilder::addBoolean(std::string& stream, const std::string& name, bool value)
{
    stream += ' ';
    stream += name;
    stream += value ? "='true'" : "='false'";
}

namespace {
// Puts the text in unescaped, which suits its two callers because they pass nothing but formatted
// numbers. Text from elsewhere belongs in addString.
void appendAttribute(std::string& stream, const std::string& name, const std::string& text)
{
    stream += ' ';
    stream += name;
    stream += "='";
    stream += text;
    stream += '\'';
}
} // namespace

void uiBuilder::addNumber(std::string& stream, const std::string& name, float value)
{
    // The stream's default form ("%g", six digits) without a stream per number: long
    // descriptions (a panel of hundreds of note rows) write thousands of them.
    char number[32];
    // Six significant digits are kept: 0.5 gives "0.5", but 1234567 gives "1.23457e+06". to_chars
    // ignores the locale, so the decimal mark stays a point, and it adds no terminating zero,
    // which is why the end is taken from written.ptr. The longest such text, like "-1.23457e+38",
    // fits the buffer easily.
    const auto written = std::to_chars(number, number + sizeof number, value, std::chars_format::general, 6);
    appendAttribute(stream, name, std::string(number, written.ptr));
}

// Keeps all digits of a whole number, where addNumber would round beyond six. Use this one for
// values that can grow large, such as number limits.
void uiBuilder::addInteger(std::string& stream, const std::string& name, int32_t value)
{
    appendAttribute(stream, name, std::to_string(value));
}

std::string uiBuilder::int2String(int32_t value) { return std::to_string(value); }

// ---- groups, entries, descriptions, boxes -------------------------------------------------

std::string uiBuilder::buildParams(uiParams& box)
{
    // Yields bare attributes with a leading space and neither an element name nor a closing
    // bracket. That lets buildBox put them on an HBox and startObject put them on the object's own
    // element.
    std::string s;
    // These seven drop out when empty, while the flags and numbers below are written whatever
    // their value. A box with no position or colour therefore still describes its behaviour in
    // full.
    addStrings(s, {{"x", box.x},
                   {"y", box.y},
                   {"width", box.width},
                   {"height", box.height},
                   {"color", box.color},
                   {"borderColor", box.borderColor},
                   {"align", box.align}});
    addBoolean(s, "clip", box.clip);
    addBoolean(s, "enabled", box.enabled);
    addBoolean(s, "toggle", box.toggle);
    addBoolean(s, "selected", box.selected);
    addNumber(s, "opacity", static_cast<float>(box.opacity));
    addBoolean(s, "shadow", box.shadow);
    addNumber(s, "shadowSize", static_cast<float>(box.shadowSize));
    addNumber(s, "spacing", static_cast<float>(box.spacing));
    addBoolean(s, "isStripBox", box.isStripBox);
    addBoolean(s, "visible", box.visible);
    addNumber(s, "priority", static_cast<float>(box.priority));
    // From here most switches take the 1 and 0 form, with draggable as the exception that uses the
    // words.
    addFlag(s, "renderChildrenOnly", box.renderChildrenOnly);
    addFlag(s, "mouseEventsOnInvisible", box.mouseEventsOnInvisible);
    addFlag(s, "fadeEffect", box.fadeEffect);
    addFlag(s, "detectionRectExpanded", box.detectionRectExpanded);
    addFlag(s, "maskOverPrevious", box.maskOverPrevious);
    addFlag(s, "dynamic", box.dynamic);
    addBoolean(s, "draggable", box.draggable);
    addFlag(s, "positionCentered", box.positionCentered);
    s += " cornerSize='" + int2String(box.cornerSize) + "'";
    return s;
}

// With close false the start tag is left open, as "<HBox x='4' ...", so the caller can add
// attributes of its own and must then append finishBox(). With close true nothing more can be
// added to the box.
std::string uiBuilder::buildBox(uiParams& box, bool close)
{
    std::string s = "<HBox" + buildParams(box);
    if (close)
        s += finishBox();
    return s;
}

// Begins with the bracket that ends the start tag left open by buildBox. The HBox thus has no
// children: an object's contents follow it as siblings inside objectXml.
std::string uiBuilder::finishBox() { return "></HBox>"; }

// Begins a description: the group box and the optional strip go into mEntries, the objects added
// afterwards join them there, and finishGroup moves the lot into mDocument. mEntries is extended
// here and not cleared, so one group has to be finished before the next is started.
void uiBuilder::startGroup(uiGroupParams& group)
{
    if (group.id.empty())
        group.id = uiGroupParams::generateRandomId();
    mDocument = "<root>";

    // The box is a small document with its own root, stored in Base64. Its quotes and brackets
    // therefore can't clash with those of the content attribute that carries it.
    std::string box = "<root>" + buildBox(group.groupBox, false);
    addBoolean(box, "returnTrueIfContainsMouseOnMoveEvent", group.returnTrueIfContainsMouseOnMoveEvent);
    addBoolean(box, "slightlyTransparentBackground", group.slightlyTransparentBackground);
    box += finishBox() + "</root>";
    mEntries += "<groupBox";
    addString(mEntries, "id", group.id);
    addString(mEntries, "type", group.type);
    mEntries += " content='" + Base64::encode(box) + "'/>";

    // The strip is an ordinary object64 entry placed directly after the group box, ahead of the
    // objects added later. Its id comes from a third counter, with the prefix "strip".
    if (!group.noStrip) {
        std::string strip = "<root>" + buildBox(group.stripBox, false) + finishBox() + "</root>";
        mEntries += "<object64";
        addString(mEntries, "id", uiGroupParams::generateRandomStripId());
        mEntries += " type = '" + xmlEscape(group.stripType) + "'";
        mEntries += " content='" + Base64::encode(strip) + "'/>";
    }
    // Remembered for the objects that follow: startObject64 copies it into each entry until
    // another startGroup replaces it.
    mNeedsAutomaticHorizontalAlignment = group.needsAutomaticHorizontalAlignment;
}

// Joins the collected entries to the root opened by startGroup and closes it, so mDocument is
// complete only after this call. Emptying mEntries keeps this group's objects out of the next
// description.
void uiBuilder::finishGroup()
{
    mDocument += mEntries;
    mDocument += "</root>";
    mEntries.clear();
}

// Opens one entry and leaves its start tag unfinished for the content attribute that
// finishObject64 adds. mObject and mContent hold a single entry, so entries can't be nested: a
// second start before the finish would discard the first.
void uiBuilder::startObject64(uiObjectParams& object)
{
    // The generated id is written back into the caller's record, so code that runs after this call
    // can use object.id for child ids and for the commands it embeds.
    if (object.id.empty())
        object.id = uiObjectParams::generateRandomId();
    mObject = "<object64";
    addString(mObject, "id", object.id);
    addString(mObject, "type", object.type);
    addFlag(mObject, "needsAlignment", object.needsAlignment);
    addFlag(mObject, "needsAutomaticHorizontalAlignment", mNeedsAutomaticHorizontalAlignment);
    mContent.clear();
}

void uiBuilder::finishObject64()
{
    // The contents are encoded only now, once they are complete. Anything added to mContent after
    // this call is lost, because the next startObject64 clears it.
    mObject += " content='" + Base64::encode(mContent) + "'></object64>";
    mEntries += mObject;
}

// Wraps text made by one of the build functions into an entry. The id is settled before build
// runs, so with an empty id the callback still receives the generated one and can use it for the
// inner object. The callback must return its text and leave mContent alone, since the assignment
// replaces whatever is there, and it must not open an entry itself.
void uiBuilder::appendBuiltEntry(const std::string& type, const std::string& id,
                                 const std::function<std::string(const std::string& entryId)>& build)
{
    uiObjectParams entry;
    entry.type = type;
    entry.id = id;
    startObject64(entry);
    mContent = build(entry.id);
    finishObject64();
}

// Starts the entry and, inside its contents, the objectXml that describes it, both with the same
// id and type. With closeBox false the caller adds attributes to mContent and then finishBox()
// before any child element. closeEntry has to follow in either case.
void uiBuilder::openEntry(uiObjectParams& object, bool closeBox)
{
    startObject64(object);
    mContent += startObjectXml(object, closeBox);
}

// The inner objectXml must be closed before the entry is finished, because finishing encodes the
// contents.
void uiBuilder::closeEntry()
{
    mContent += finishObjectXml();
    finishObject64();
}

// Puts one text field into a rectangle of its own. The field keeps its own id, position and width,
// so the caller decides how the two ids relate. An empty id here replaces the one the record was
// made with, and startObject64 then generates another.
void uiBuilder::appendFieldInBox(bool enabled, const std::string& id, const std::string& x, const std::string& y,
                                 const std::string& width, const std::string& height, const std::string& color,
                                 uiTextFieldParams& field)
{
    uiObjectParams object = placedObject("rect", x, y, width, height, color);
    object.id = id;
    object.box.enabled = enabled;
    openEntry(object, true);
    mContent += buildTextField(field);
    closeEntry();
}

uiObjectParams uiBuilder::placedObject(const std::string& type, const std::string& x, const std::string& y,
                                       const std::string& width, const std::string& height, const std::string& color)
{
    uiObjectParams object;
    object.type = type;
    // The whole box is replaced, so the fields not named here take the defaults of uiParams.
    // Callers set shadow, visibility and the like afterwards; set before, they would be lost.
    object.box = uiParams{.x = x, .y = y, .width = width, .height = height, .color = color};
    return object;
}

// Differs from a plain placedObject in that an empty id leaves the generated one in place. The
// caller can therefore read object.id at once, without waiting for a start function to fill it.
uiObjectParams uiBuilder::buttonObject(const std::string& id, bool enabled, bool toggle, bool visible,
                                       const std::string& x, const std::string& y, int32_t width, int32_t height,
                                       const std::string& color)
{
    uiObjectParams object = placedObject("button", x, y, int2String(width), int2String(height), color);
    if (!id.empty())
        object.id = id;
    object.box.enabled = enabled;
    object.box.toggle = toggle;
    object.box.visible = visible;
    return object;
}

// The vertical position and the height stay at their defaults, and callers that need them set them
// on the returned record. The initializers must keep the order in which the record declares its
// fields, or the code won't compile.
uiTextFieldParams uiBuilder::lineOfText(const std::string& x, const std::string& width, const std::string& align,
                                        const std::string& color, int32_t fontSize, const std::string& text, bool bold)
{
    return uiTextFieldParams{.x = x,
                             .width = width,
                             .align = align,
                             .color = color,
                             .fontSize = fontSize,
                             .weight = bold ? "bold" : "normal",
                             .text = text};
}

uiClickImageParams uiBuilder::clickImageAt(const std::string& x, const std::string& y, const std::string& width,
                                           const std::string& height, const std::string& source,
                                           const std::string& down, const std::string& disabled)
{
    return uiClickImageParams{
        .x = x, .y = y, .width = width, .height = height, .source = source, .down = down, .disabled = disabled};
}

// Opens the objectXml element with the box as its first child. Child elements may follow once the
// box is closed, and finishObjectXml has to end it. Like the other start functions it writes a
// generated id back into the record.
std::string uiBuilder::startObjectXml(uiObjectParams& object, bool closeBox)
{
    if (object.id.empty())
        object.id = uiObjectParams::generateRandomId();
    return "<objectXml type='" + xmlEscape(object.type) + "' id='" + xmlEscape(object.id) + "'>" +
           buildBox(object.box, closeBox);
}

std::string uiBuilder::finishObjectXml() { return "</objectXml>"; }

// Here the object's type is the element name and the box attributes sit on that element, as in
// "<rect id='object5' x=...", with no objectXml or HBox around it. The type is not escaped, so it
// has to be a valid element name. With close false, further attributes can follow before
// finishObject.
std::string uiBuilder::startObject(uiObjectParams& object, bool close)
{
    if (object.id.empty())
        object.id = uiObjectParams::generateRandomId();
    std::string s = "<" + object.type;
    addString(s, "id", object.id);
    s += buildParams(object.box);
    if (close)
        s += finishObject(object.type);
    return s;
}

// Ends the open start tag as well as the element, so objects written through startObject have no
// children. The name must equal the type given to startObject.
std::string uiBuilder::finishObject(const std::string& name) { return "></" + name + ">"; }

// ---- basic elements -----------------------------------------------------------------------

std::string uiBuilder::buildClickImage(uiClickImageParams& p)
{
    std::string s = "<image";
    addStrings(s, {{"id", p.id}, {"x", p.x}, {"y", p.y}, {"width", p.width}, {"height", p.height}});
    addNumber(s, "margin", static_cast<float>(p.margin));
    addBoolean(s, "transferAction", p.transferAction);
    addString(s, "align", p.align);
    // The normal picture travels in Base64 under the name source64, while the pressed and disabled
    // pictures stay plain text. buildImage differs: it writes its picture plainly as source.
    // Without a picture no source attribute appears at all.
    if (!p.source.empty())
        addString(s, "source64", Base64::encode(p.source));
    addStrings(s, {{"down", p.down},
                   {"disabled", p.disabled},
                   {"tooltip", p.tooltip},
                   {"onClick", p.onClick},
                   {"onHold", p.onHold},
                   {"onRelease", p.onRelease}});
    addBoolean(s, "isDown", p.isDown);
    addNumber(s, "holdTriggerDelay", p.holdTriggerDelay);
    addBoolean(s, "preserveRatio", p.preserveRatio);
    // Goes in as it stands, so it has to be escaped already and start with a space to stand apart
    // from the attribute before it.
    s += p.extraAttributes;
    return s + "></image>";
}

// The passive counterpart of buildClickImage: one picture, no pressed or disabled state and no
// actions.
std::string uiBuilder::buildImage(uiImageParams& p)
{
    std::string s = "<image";
    addStrings(s, {{"id", p.id}, {"x", p.x}, {"y", p.y}, {"width", p.width}, {"height", p.height}});
    addNumber(s, "margin", static_cast<float>(p.margin));
    addStrings(s, {{"align", p.align}, {"source", p.source}, {"tooltip", p.tooltip}});
    addBoolean(s, "preserveRatio", p.preserveRatio);
    return s + "></image>";
}

// Also changes the record it is given: the notexture decision further down is stored in p. Callers
// that reuse one record for several fields should expect that value to carry over.
std::string uiBuilder::buildTextField(uiTextFieldParams& p)
{
    std::string s = "<textField";
    addStrings(s, {{"x", p.x},
                   {"y", p.y},
                   {"width", p.width},
                   {"height", p.height},
                   {"id", p.id},
                   {"align", p.align},
                   {"color", p.color},
                   {"text64", p.text64},
                   {"text", p.text},
                   {"tooltip", p.tooltip},
                   {"emptyValue", p.emptyValue}});
    addNumber(s, "fontSize", static_cast<float>(p.fontSize));
    addString(s, "weight", p.weight);
    addBoolean(s, "number", p.number);
    addNumber(s, "numberMinValue", static_cast<float>(p.numberMinValue));
    addNumber(s, "numberMaxValue", static_cast<float>(p.numberMaxValue));
    addNumber(s, "maximumCount", static_cast<float>(p.maximumCount));
    addBoolean(s, "multiline", p.multiline);
    addBoolean(s, "native", p.native);
    addBoolean(s, "topmost", p.topmost);
    // A field with no changed callback reports changes through its edit callback. With
    // editCallback "f" alone, an editable field gets both attributes set to "f", while a read-only
    // single-line field gets changedCallback='f' and no editCallback.
    const std::string& changed = p.changedCallback.empty() ? p.editCallback : p.changedCallback;
    if (p.editable || p.multiline)
        addString(s, "editCallback", p.editCallback);
    addString(s, "changedCallback", changed);
    addBoolean(s, "editable", p.editable);
    addBoolean(s, "centerVertically", p.centerVertically);
    addString(s, "backgroundColor", p.backgroundColor);
    // The background switch follows from the colour, so a field with no background colour gets
    // neither attribute.
    if (!p.backgroundColor.empty())
        addBoolean(s, "background", true);
    // Fields that can change, being multiline, editable or numeric, go without a texture; a
    // request made by the caller is kept. Because the result stays in p, a record first written as
    // an editable field keeps notexture when it is written again as read-only. The percent sign in
    // addScroller gets its value that way.
    if (!p.notexture)
        p.notexture = (p.multiline || p.editable) ? true : p.number;
    // The shared switch comes last and overrules the choice made for the single field.
    if (sDisableTextFieldTextures)
        p.notexture = true;
    addBoolean(s, "notexture", p.notexture);
    return s + "></textField>";
}

std::string uiBuilder::buildScrollbar(uiScrollbarParams& p)
{
    std::string s = "<scrollBar";
    addStrings(s, {{"id", p.id}, {"x", p.x}, {"y", p.y}, {"width", p.width}, {"height", p.height}});
    addBoolean(s, "horizontal", p.horizontal);
    // The direction is written twice, as a switch and as a word, both taken from the same flag so
    // that they can't disagree.
    addString(s, "orientation", p.horizontal ? "horizontal" : "vertical");
    addString(s, "change", p.change);
    addNumber(s, "range", static_cast<float>(p.range));
    addNumber(s, "incrementPerStep", p.incrementPerStep);
    addStrings(s, {{"align", p.align},
                   {"color", p.color},
                   {"body", p.body},
                   {"cursor", p.cursor},
                   {"cursorDown", p.cursorDown},
                   {"minusButton", p.minusButton},
                   {"plusButton", p.plusButton}});
    addNumber(s, "barThickness", static_cast<float>(p.barThickness));
    return s + "></scrollBar>";
}

std::string uiBuilder::buildProgressbar(uiProgressbarParams& p)
{
    std::string s = "<progressBar";
    // A label adds its height to the bar's. The sum is left as text because the height may itself
    // be an expression: "22" with a label height of 10 becomes "22+10".
    addStrings(s, {{"id", p.id},
                   {"x", p.x},
                   {"y", p.y},
                   {"width", p.width},
                   {"height", p.label.empty() ? p.height : p.height + "+" + int2String(p.labelHeight)}});
    addNumber(s, "range", static_cast<float>(p.range));
    addStrings(
        s,
        {{"color", p.color}, {"borderColor", p.borderColor}, {"background", p.background}, {"textColor", p.textColor}});
    addNumber(s, "value", static_cast<float>(p.value));
    addNumber(s, "spacing", static_cast<float>(p.spacing));
    addNumber(s, "margin", static_cast<float>(p.margin));
    addNumber(s, "barThickness", static_cast<float>(p.barThickness));
    addNumber(s, "cornerSize", static_cast<float>(p.cornerSize));
    addNumber(s, "fontSize", static_cast<float>(p.fontSize));
    addBoolean(s, "showPercentage", p.showPercentage);
    addBoolean(s, "visible", p.visible);
    addBoolean(s, "percentOutside", false);
    // The label's attributes appear only together with a label, under the same condition that
    // enlarged the height above.
    if (!p.label.empty()) {
        addString(s, "label", p.label);
        addString(s, "labelAlign", p.labelAlign);
        addNumber(s, "labelFontSize", static_cast<float>(p.labelFontSize));
        addNumber(s, "labelHeight", static_cast<float>(p.labelHeight));
    }
    return s + "></progressBar>";
}

// Returns the finished objectXml and opens no entry, so the button can stand alone through
// addBasicLabelButton or sit inside another object, as in addRenameBoxObject. The two unnamed
// parameters are accepted and ignored.
std::string uiBuilder::buildBasicLabelButton(bool enabled, const std::string& id, const std::string& onClick,
                                             const std::string&, bool toggle, bool visible, const std::string& x,
                                             const std::string& y, int32_t width, int32_t height,
                                             const std::string& label, int32_t labelX, int32_t, int32_t fontSize,
                                             const std::string& textColor, bool bold, const std::string& color,
                                             const std::string& overHighlight, const std::string& clickHighlight)
{
    uiObjectParams object = buttonObject(id, enabled, toggle, visible, x, y, width, height, color);
    object.box.shadow = true;
    object.box.shadowSize = 4;
    std::string s = startObjectXml(object, false);
    // These belong on the box, so they have to be added before finishBox ends its start tag.
    addStrings(s, {{"overHighlight", overHighlight}, {"clickHighlight", clickHighlight}, {"onClick", onClick}});
    // The label is a separate child element after the box. It is as wide as the button and
    // centred, so a labelX other than 0 shifts the centre by that amount.
    s += finishBox();
    uiTextFieldParams text =
        lineOfText(int2String(labelX), int2String(width), "center", textColor, fontSize, label, bold);
    s += buildTextField(text);
    return s + finishObjectXml();
}

// Makes a bare rect element for use inside another object's contents; addRect is the one that adds
// an entry to the group. The last parameter is ignored. An empty id is replaced by a generated one
// in startObject.
std::string uiBuilder::buildRect(bool enabled, const std::string& id, const std::string& x, const std::string& y,
                                 const std::string& width, const std::string& height, const std::string& color,
                                 const std::string& onClick, bool)
{
    uiObjectParams object = placedObject("rect", x, y, width, height, color);
    object.id = id;
    object.box.enabled = enabled;
    std::string s = startObject(object, false);
    addString(s, "onClick", onClick);
    return s + finishObject("rect");
}

// Makes a box with an editable line in it and, if an icon is given, a picture at the right edge.
// The line has no text at first, so the text attribute is left out.
std::string uiBuilder::buildSearchField(const std::string& id, const std::string& x, const std::string& y,
                                        const std::string& width, int32_t height, bool topmost,
                                        const std::string& editCallback, const std::string& color,
                                        const std::string& borderColor, const std::string& textColor, int32_t fontSize,
                                        const std::string& icon, int32_t iconWidth, int32_t iconHeight)
{
    uiObjectParams object = placedObject("rect", x, y, width, int2String(height), color);
    object.id = id;
    object.box.borderColor = borderColor;
    std::string s = startObjectXml(object, true);

    // The line stops short of the right edge by the icon's width: with an icon 15 wide it is
    // "100%-15". The room is kept even when there is no icon.
    uiTextFieldParams text = lineOfText("2", "100%-" + int2String(iconWidth), "left", textColor, fontSize, "", false);
    // Built from object.id and not from the id parameter, because startObjectXml has by now
    // replaced an empty one. For "defaultListSearch" this gives "defaultListSearchText", the id
    // under which uiActions::searchFilterList finds the typed text.
    text.id = object.id + "Text";
    text.editCallback = editCallback;
    text.editable = true;
    text.topmost = topmost;
    s += buildTextField(text);

    // The icon is centred vertically, with halves rounded down: a field 20 high and an icon 17
    // high give y 1. One path serves the three states, so the picture looks the same in each of
    // them, and it carries no action.
    if (!icon.empty()) {
        const std::string path = xmlEscape(icon);
        s += "<image align='absolute' x = '100%-" + int2String(iconWidth) + "' y = '" +
             int2String((height - iconHeight) / 2) + "' width ='" + int2String(iconWidth) + "' height ='" +
             int2String(iconHeight) + "' source ='" + path + "' down ='" + path + "' disabled ='" + path + "'/>";
    }
    return s + finishObjectXml();
}

// ---- buttons, spacers, text fields and bars -----------------------------------------------

void uiBuilder::addRect(bool enabled, const std::string& id, const std::string& x, const std::string& y,
                        const std::string& width, const std::string& height, const std::string& color,
                        const std::string& onClick, bool shadow, int32_t priority)
{
    uiObjectParams object = placedObject("rect", x, y, width, height, color);
    object.id = id;
    object.box.enabled = enabled;
    object.box.shadow = shadow;
    object.box.priority = priority;
    // The box is opened unfinished because the click action belongs among its attributes. An empty
    // action writes nothing.
    openEntry(object, false);
    addString(mContent, "onClick", onClick);
    mContent += finishBox();
    closeEntry();
}

// Composes a transparent box, the picture inside it and an optional label into one entry. The box
// carries the states (enabled, toggle, visible, mask), and the picture carries the actions, the
// tooltip and the hold delay.
void uiBuilder::addButton(bool enabled, const std::string& id, const std::string& image, const std::string& imageDown,
                          const std::string& imageDisabled, const std::string& onClick, const std::string& onHold,
                          const std::string& tooltip, bool toggle, const std::string& x, const std::string& y,
                          int32_t width, int32_t height, bool visible, bool hasLabel, const std::string& labelId,
                          const std::string& labelText, int32_t labelX, int32_t labelY, int32_t fontSize,
                          const std::string& labelColor, bool bold, bool mask, float holdDelay)
{
    // The box is two units larger each way and the picture starts at 1,1, which leaves a rim of
    // one unit around it: a 32 by 32 picture sits in a 34 by 34 box.
    uiObjectParams object =
        buttonObject(id, enabled, toggle, visible, x, y, width + 2, height + 2, "rgba(0%,0%,0%,0%)");
    object.box.maskOverPrevious = mask;
    openEntry(object, false);
    if (image.empty()) {
        // Without an image the box itself answers the clicks.
        addString(mContent, "onClick", onClick);
        addString(mContent, "onHold", onHold);
        addNumber(mContent, "holdTriggerDelay", holdDelay);
    }
    mContent += finishBox();

    uiClickImageParams picture =
        clickImageAt("1", "1", int2String(width), int2String(height), image, imageDown, imageDisabled);
    picture.onClick = onClick;
    picture.onHold = onHold;
    picture.tooltip = tooltip;
    picture.holdTriggerDelay = holdDelay;
    mContent += buildClickImage(picture);

    // The label has a fixed width of 200 and is placed by labelX and labelY inside the box, so it
    // may reach past the button, for instance to stand to its right.
    if (hasLabel) {
        uiTextFieldParams label = lineOfText(int2String(labelX), "200", "left", labelColor, fontSize, labelText, bold);
        label.id = labelId;
        label.y = int2String(labelY);
        mContent += buildTextField(label);
    }
    closeEntry();
}

// Passes its arguments on unchanged, so whatever changes in addButton holds for both.
void uiBuilder::addButtonW(bool enabled, const std::string& id, const std::string& image, const std::string& imageDown,
                           const std::string& imageDisabled, const std::string& onClick, const std::string& onHold,
                           const std::string& tooltip, bool toggle, const std::string& x, const std::string& y,
                           int32_t width, int32_t height, bool visible, bool hasLabel, const std::string& labelId,
                           const std::string& labelText, int32_t labelX, int32_t labelY, int32_t fontSize,
                           const std::string& labelColor, bool bold, bool mask, float holdDelay)
{
    addButton(enabled, id, image, imageDown, imageDisabled, onClick, onHold, tooltip, toggle, x, y, width, height,
              visible, hasLabel, labelId, labelText, labelX, labelY, fontSize, labelColor, bold, mask, holdDelay);
}

// Simpler than addButton: no label, no mask and no hold action, but an action on release. The box
// takes no attributes beyond the usual ones, so it is closed at once.
void uiBuilder::addBasicIconButton(bool enabled, const std::string& id, const std::string& image,
                                   const std::string& imageDown, const std::string& imageDisabled,
                                   const std::string& onClick, const std::string& onRelease, const std::string& tooltip,
                                   bool toggle, const std::string& x, const std::string& y, int32_t width,
                                   int32_t height, bool visible)
{
    uiObjectParams object = buttonObject(id, enabled, toggle, visible, x, y, width, height, "rgba(0%,0%,0%,0%)");
    openEntry(object, true);
    uiClickImageParams picture =
        clickImageAt("1", "1", int2String(width), int2String(height), image, imageDown, imageDisabled);
    picture.tooltip = tooltip;
    picture.onClick = onClick;
    picture.onRelease = onRelease;
    // Set explicitly to false, where addButton leaves the record's default standing.
    picture.transferAction = false;
    mContent += buildClickImage(picture);
    closeEntry();
}

// Settles the id first: an empty one keeps the id the record was made with. The same id is then
// passed to the builder, so the entry and the button inside it agree. The colours for the button,
// for hovering and for clicking are fixed here.
void uiBuilder::addBasicLabelButton(bool enabled, const std::string& id, const std::string& onClick,
                                    const std::string& unusedText, bool toggle, bool visible, const std::string& x,
                                    const std::string& y, int32_t width, int32_t height, const std::string& label,
                                    int32_t labelX, int32_t unusedInt, int32_t fontSize, const std::string& textColor,
                                    bool bold)
{
    uiObjectParams entry;
    entry.type = "button";
    if (!id.empty())
        entry.id = id;
    startObject64(entry);
    mContent = buildBasicLabelButton(enabled, entry.id, onClick, unusedText, toggle, visible, x, y, width, height,
                                     label, labelX, unusedInt, fontSize, textColor, bold, "rgba(15%,15%,15%,100%)",
                                     "rgba(40%,40%,40%,100%)", "rgba(0%,0%,90%,100%)");
    finishObject64();
}

// Shared by both kinds of toggle button; uv selects the pictures and the layout. With uv the
// picture fills width by height and the label is centred at labelY. Without it the picture is 32
// by 32 at x 1, and the label runs left-aligned over the full height, with labelY ignored.
void uiBuilder::appendToggleButton(bool uv, bool enabled, bool on, const std::string& id, const std::string& onClick,
                                   const std::string& x, const std::string& y, int32_t width, int32_t height,
                                   bool visible, bool needsAlignment, bool hasLabel, const std::string& labelId,
                                   const std::string& labelText, int32_t labelX, int32_t labelY, int32_t fontSize,
                                   const std::string& labelColor, bool bold)
{
    // The toggle switch is set for both kinds, and the box is four units wider than asked. The
    // colour has zero opacity, so only the picture and the label show.
    uiObjectParams object = buttonObject(id, enabled, true, visible, x, y, width + 4, height, "rgba(15%,15%,15%,0%)");
    object.needsAlignment = needsAlignment;
    object.box.selected = on;
    object.box.borderColor = "rgba(15%,15%,15%,0%)";
    openEntry(object, true);

    const char* images = uv ? "toolbar/uv" : "toolbar/toggle";
    // The three pictures differ by suffix: Off is the normal state, On the pressed one and None
    // the disabled one. For uv false that gives "toolbar/toggleOff.png", "toolbar/toggleOn.png"
    // and "toolbar/toggleNone.png", so a new picture set needs the three names.
    uiClickImageParams picture =
        clickImageAt(uv ? "0" : "1", "0", uv ? int2String(width) : "32", uv ? int2String(height) : "32",
                     std::string(images) + "Off.png", std::string(images) + "On.png", std::string(images) + "None.png");
    picture.onClick = onClick;
    mContent += buildClickImage(picture);

    if (hasLabel) {
        uiTextFieldParams label = lineOfText(int2String(labelX), uv ? int2String(width) : "200", uv ? "center" : "left",
                                             labelColor, fontSize, labelText, bold);
        label.id = labelId;
        label.y = uv ? int2String(labelY) : "0";
        label.height = uv ? "10" : "100%";
        mContent += buildTextField(label);
    }
    closeEntry();
}

// Fixes uv to false. The unnamed string is accepted for the callers' sake and has no effect.
void uiBuilder::addToggleButton(bool enabled, bool on, const std::string& id, const std::string& onClick,
                                const std::string&, const std::string& x, const std::string& y, int32_t width,
                                int32_t height, bool visible, bool needsAlignment, bool hasLabel,
                                const std::string& labelId, const std::string& labelText, int32_t labelX,
                                int32_t labelY, int32_t fontSize, const std::string& labelColor, bool bold)
{
    appendToggleButton(false, enabled, on, id, onClick, x, y, width, height, visible, needsAlignment, hasLabel, labelId,
                       labelText, labelX, labelY, fontSize, labelColor, bold);
}

// Same parameters as addToggleButton, but with uv set, which changes the pictures and makes labelY
// count.
void uiBuilder::addToggleButtonV(bool enabled, bool on, const std::string& id, const std::string& onClick,
                                 const std::string&, const std::string& x, const std::string& y, int32_t width,
                                 int32_t height, bool visible, bool needsAlignment, bool hasLabel,
                                 const std::string& labelId, const std::string& labelText, int32_t labelX,
                                 int32_t labelY, int32_t fontSize, const std::string& labelColor, bool bold)
{
    appendToggleButton(true, enabled, on, id, onClick, x, y, width, height, visible, needsAlignment, hasLabel, labelId,
                       labelText, labelX, labelY, fontSize, labelColor, bold);
}

// An entry with a size and no contents beyond its box. No id can be given, so it carries a
// generated one and draws a number from the shared counter.
void uiBuilder::addSpacer(const std::string& width, const std::string& height, bool dynamic)
{
    uiObjectParams object;
    object.type = "spacer";
    object.box.width = width;
    object.box.height = height;
    object.box.dynamic = dynamic;
    openEntry(object, true);
    closeEntry();
}

void uiBuilder::addSpacerW(const std::string& width, const std::string& height, bool dynamic)
{
    addSpacer(width, height, dynamic);
}

// A read-only line in a coloured box. The box takes the id and the text takes the id with "Text"
// added, so code that rewrites the text has to ask for the longer name. addTextEditField does it
// the other way round.
void uiBuilder::addTextField(bool enabled, const std::string& id, const std::string& x, const std::string& y,
                             const std::string& width, const std::string& height, const std::string& text,
                             int32_t textX, int32_t fontSize, const std::string& textColor, const std::string& color,
                             const std::string& align, bool notexture)
{
    uiTextFieldParams field = lineOfText(int2String(textX), width, align, textColor, fontSize, text, false);
    field.id = id + "Text";
    field.notexture = notexture;
    field.maximumCount = 1000;
    appendFieldInBox(enabled, id, x, y, width, height, color, field);
}

// The field itself takes the id and the box around it gets "Box" added, so an editor named "name"
// sits in "nameBox". Its width is what remains right of the indent: width 100 with textX 4 gives
// 96.
void uiBuilder::addTextEditField(bool enabled, const std::string& id, bool number, int32_t maximumLength,
                                 const std::string& x, const std::string& y, int32_t width, int32_t height,
                                 bool topmost, const std::string& text, const std::string& emptyValue,
                                 const std::string& editAction, const std::string& changedAction, int32_t textX,
                                 int32_t fontSize, const std::string& textColor, const std::string& color,
                                 const std::string& align)
{
    uiTextFieldParams field{.id = id,
                            .x = int2String(textX),
                            .width = int2String(width - textX),
                            .align = align,
                            .color = textColor,
                            .fontSize = fontSize,
                            .text = text,
                            .number = number,
                            .maximumCount = maximumLength,
                            .editCallback = editAction,
                            .changedCallback = changedAction,
                            .editable = true,
                            .topmost = topmost,
                            .emptyValue = emptyValue};
    appendFieldInBox(enabled, id + "Box", x, y, int2String(width), int2String(height), color, field);
}

// Lays out a scroll bar and, if wanted, an editable number with a percent sign. A scroller wider
// than high puts the number to the right of the bar; otherwise it goes underneath. Equal sides
// count as not wide.
void uiBuilder::addScroller(bool enabled, const std::string& id, const std::string& cursor,
                            const std::string& cursorDown, const std::string& minusButton,
                            const std::string& plusButton, const std::string& change, const std::string&,
                            const std::string& x, const std::string& y, int32_t width, int32_t height, bool numberField,
                            float incrementPerStep)
{
    uiObjectParams object = placedObject("scroller", x, y, int2String(width), int2String(height), "rgba(0%,0%,0%,0%)");
    object.id = id;
    object.box.enabled = enabled;
    openEntry(object, true);

    const bool wide = width > height;
    uiScrollbarParams bar;
    // Room for the number is taken off the bar whether or not the number is shown: 48 units at the
    // right when wide, 20 at the bottom otherwise. A wide scroller of 200 thus has a bar of 152.
    bar.width = int2String(wide ? width - 48 : width);
    bar.height = int2String(wide ? height : height - 20);
    bar.horizontal = true;
    bar.change = change;
    bar.color = "rgba(90%,90%,90%,100%)";
    bar.body = "line";
    bar.barThickness = 1;
    bar.cursor = cursor;
    bar.cursorDown = cursorDown;
    bar.minusButton = minusButton;
    bar.plusButton = plusButton;
    bar.incrementPerStep = incrementPerStep;
    mContent += buildScrollbar(bar);

    if (numberField) {
        uiTextFieldParams field;
        // For a wide scroller of 200 the number starts at 158 and the percent sign at 186. A tall
        // one 65 wide and 100 high puts them at 10 and 37, both at y 80. The 45 stands for the
        // pair's rough total width, which centres them.
        field.x = int2String(wide ? width - 42 : (width - 45) / 2);
        field.y = wide ? "0" : int2String(height - 20);
        field.width = "26";
        field.height = "11";
        field.color = "white";
        field.fontSize = 11;
        field.text = "100";
        field.emptyValue = "0";
        field.editable = true;
        field.number = true;
        field.maximumCount = 3;
        field.numberMinValue = 0;
        field.numberMaxValue = 999;
        // Uses object.id, which openEntry has filled in if the caller gave none, so the command
        // names the scroller that exists.
        field.editCallback = "magnificationFieldEdited(" + object.id + "?*)";
        mContent += buildTextField(field);

        // The percent sign keeps every other value of the number field.
        field.x = int2String(wide ? width - 14 : (width - 45) / 2 + 27);
        field.width = "15";
        field.height = "11";
        field.text = "%";
        field.editable = false;
        field.number = false;
        mContent += buildTextField(field);
    }
    closeEntry();
}

// Writes two layers: the entry with its box, and inside it a titleBar element with the text and
// the buttons. The id is the fixed "titleBar", so a second bar in the same group would share it.
void uiBuilder::addTitleBar(const std::string& title, const std::string& x, const std::string& y,
                            const std::string& width, const std::string& height, const std::string& background,
                            const std::string& textColor, bool button, bool maximize, const std::string& maximizeAction,
                            bool minimize, bool draggable)
{
    uiObjectParams object = placedObject("titleBar", x, y, width, height, background);
    object.id = "titleBar";
    object.box.draggable = draggable;
    openEntry(object, false);
    // Goes on the box, so it must be written before finishBox. It follows the minimize choice,
    // which also decides the button's name below.
    addBoolean(mContent, "ignoreMouseEvents", minimize);
    mContent += finishBox();

    std::string bar = "<titleBar";
    // One switch under one of two names: minimize picks the attribute, and button says whether
    // that button is shown.
    addBoolean(bar, minimize ? "minimizeButton" : "hideButton", button);
    addString(bar, "text", title);
    addBoolean(bar, "maximizeButton", maximize);
    addString(bar, "maximizeActionCallback", maximizeAction);
    addBoolean(bar, "draggable", draggable);
    // This element doesn't pass through buildTextField, so the shared texture switch has to be
    // applied here by hand.
    addBoolean(bar, "notexture", sDisableTextFieldTextures);
    // The bar fills its box from the corner. Written out by hand, width and height appear even
    // when empty, which addString would not do.
    bar += " x='0' y='0' width='" + xmlEscape(width) + "' height='" + xmlEscape(height) + "'";
    addString(bar, "background", background);
    addString(bar, "color", textColor);
    addNumber(bar, "spacing", 4);
    mContent += bar + "></titleBar>";
    closeEntry();
}

void uiBuilder::addSearchFieldObject(const std::string& id, const std::string& x, const std::string& y,
                                     const std::string& width, int32_t height, bool topmost,
                                     const std::string& editCallback, const std::string& color,
                                     const std::string& borderColor, const std::string& textColor, int32_t fontSize,
                                     const std::string& icon, int32_t iconWidth, int32_t iconHeight)
{
    // The lambda captures its arguments by reference, which holds because appendBuiltEntry calls
    // it before returning. It must not be stored for later. The same goes for the other add
    // functions built this way.
    appendBuiltEntry("rect", id, [&](const std::string& entryId) {
        return buildSearchField(entryId, x, y, width, height, topmost, editCallback, color, borderColor, textColor,
                                fontSize, icon, iconWidth, iconHeight);
    });
}

// Composes a covering rectangle, a centred panel, a title, an input field and a button into one
// entry. Positions are text expressions around the middle, so the dialog stays centred whatever
// size the cover takes.
void uiBuilder::addRenameBoxObject(const std::string& id, const std::string& x, const std::string& y,
                                   const std::string& width, const std::string& height, const std::string& color,
                                   int32_t panelWidth, int32_t panelHeight, const std::string& panelColor,
                                   const std::string& fieldId, int32_t fieldWidth, const std::string& title,
                                   const std::string& text, const std::string&, int32_t fontSize,
                                   const std::string& buttonText, const std::string& buttonAction, bool visible)
{
    uiObjectParams object = placedObject("rect", x, y, width, height, color);
    object.id = id;
    object.box.visible = visible;
    openEntry(object, true);
    // Half the panel's size is subtracted from the middle: a panel of 300 by 120 starts at
    // "50%-150" and "50%-60". It is written first so that the title, the field and the button come
    // after it.
    mContent += buildRect(true, "renameBox2", "50%-" + int2String(panelWidth / 2), "50%-" + int2String(panelHeight / 2),
                          int2String(panelWidth), int2String(panelHeight), panelColor, "");

    // The title sits ten units below the panel's upper edge, at "50%-50" for a panel 120 high, and
    // starts three units right of the input field. The fully transparent background still counts
    // as a colour, so background='true' is written as well.
    uiTextFieldParams field;
    field.x = "50%-" + int2String(fieldWidth / 2 - 3);
    field.y = "50%-" + int2String(panelHeight / 2 - 10);
    field.width = int2String(fieldWidth);
    field.height = "30";
    field.align = "center";
    field.color = "grey";
    field.fontSize = fontSize;
    field.text = title;
    field.backgroundColor = "rgba(0, 0, 0, 0)";
    mContent += buildTextField(field);

    // The title's record is reused, so whatever is not set again, the font size among it, carries
    // over from the title. A new setting on the title needs resetting here if the input field
    // should not have it.
    field.id = fieldId;
    field.x = "50%-" + int2String(fieldWidth / 2);
    field.y = "50%-10";
    field.width = int2String(fieldWidth);
    field.height = "20";
    field.align = "left";
    field.color = "black";
    field.backgroundColor = "white";
    field.text = text;
    field.editable = true;
    field.maximumCount = 200;
    mContent += buildTextField(field);

    // The button is 80 wide, so "50%-40" centres it. With a panel 120 high it starts at "50%+35"
    // and ends at 57 below the middle, three units above the panel's lower edge. Its empty id
    // becomes a generated one.
    mContent +=
        buildBasicLabelButton(true, "", buttonAction, "", false, true, "50%-40",
                              "50%+" + int2String(panelHeight / 2 - 25), 80, 22, buttonText, 0, 0, fontSize, "white",
                              false, "rgba(15%,15%,15%,100%)", "rgba(40%,40%,40%,100%)", "rgba(0%,0%,90%,100%)");
    closeEntry();
}

// Stands apart from the groups: it returns a complete document made of one root element with
// attributes, and touches neither mEntries nor mContent. The first parameter is ignored, so no id
// is written.
std::string uiBuilder::buildInputFieldObject(const std::string&, bool number, bool multiline, bool topmost, int32_t x,
                                             int32_t y, int32_t width, int32_t height, const std::string& text,
                                             int32_t maxCharacters, int32_t minNumber, int32_t maxNumber,
                                             const std::string& emptyValue, int32_t cursorPosition, bool native,
                                             const std::string& font, int32_t fontSize,
                                             const std::string& backgroundColor, const std::string& textColor,
                                             const std::string& selectionColor, const std::string& onReturn,
                                             const std::string& onChanged, bool secret)
{
    std::string s = "<root";
    addInteger(s, "x", x);
    addInteger(s, "y", y);
    addInteger(s, "width", width);
    addInteger(s, "height", height);
    addBoolean(s, "topmost", topmost);
    addString(s, "text", text);
    addString(s, "emptyValue", emptyValue);
    addBoolean(s, "number", number);
    // The limits go through addInteger so that they arrive exactly. A maximum of 2147483647
    // written by addNumber would become "2.14748e+09".
    addInteger(s, "numberMinValue", minNumber);
    addInteger(s, "numberMaxValue", maxNumber);
    addBoolean(s, "multiline", multiline);
    addInteger(s, "maxCharacters", maxCharacters);
    addInteger(s, "cursorPosition", cursorPosition);
    addString(s, "font", font);
    addInteger(s, "fontSize", fontSize);
    addStrings(s, {{"backgroundColor", backgroundColor},
                   {"textColor", textColor},
                   {"selectionColor", selectionColor},
                   {"onReturn", onReturn},
                   {"onChanged", onChanged}});
    addBoolean(s, "native", native);
    addBoolean(s, "secret", secret);
    return s + "/>";
}

// ---- lists, items and notes ---------------------------------------------------------------

namespace {

// Entries of the parallel lists come from server data: one that is missing counts as empty.
const std::string& entryOrEmpty(const std::vector<std::string>& list, size_t i)
{
    static const std::string empty;
    return i < list.size() ? list[i] : empty;
}

} // namespace

std::string uiBuilder::buildListItemSeparationObject(const std::string& x, const std::string& y,
                                                     const std::string& width, int32_t height, const std::string& color)
{
    uiObjectParams object = placedObject("listItemSeparation", x, y, width, int2String(height), color);
    std::string s = startObjectXml(object, false);
    // Both highlights repeat the row's own colour, so hovering over or clicking a separation does
    // not change how it looks.
    addString(s, "overHighlight", color);
    addString(s, "clickHighlight", color);
    return s + finishBox() + finishObjectXml();
}

// Builds one row. The extra text decides what stands before the label: a colour mark for
// "colorTag:", a swatch for "swatchTag:", or nothing. The numbers 9 and 10 further down are the
// lengths of those two prefixes and have to change with them.
std::string uiBuilder::buildListItemObject(const std::string& x, const std::string& y, const std::string& width,
                                           int32_t height, const std::string& text, const std::string& data,
                                           const std::string& extra, const std::string& color,
                                           const std::string& textColor, int32_t fontSize, const std::string& id)
{
    static const char* kColorTag = "colorTag:";
    static const char* kSwatchTag = "swatchTag:";
    uiObjectParams object = placedObject("listItem", x, y, width, int2String(height), color);
    object.id = id;
    std::string s = startObjectXml(object, false);
    addString(s, "tooltip", text);
    s += " overHighlight='black'";
    addString(s, "clickHighlight", color);
    addString(s, "data", data);
    // The tag is stored on the box beside the picture. A bare "colorTag:" writes no attribute,
    // though the row still shows the grey mark chosen below.
    if (extra.starts_with(kColorTag))
        addString(s, "colorTag", extra.substr(9));
    s += finishBox();

    // The text starts to the right of whatever precedes it: 20 clears the mark, which spans 2 to
    // 18, and 58 clears the swatch of 50. A plain row is indented by 4, and an extra of an unknown
    // kind leaves the text at 0.
    std::string textX = "0";
    if (extra.empty() || extra == "none") {
        textX = "4";
    } else if (extra.starts_with(kColorTag)) {
        std::string name = extra.substr(9);
        if (name.empty())
            name = "Grey";
        const std::string picture = "toolbar/colorMark" + name + ".png";
        // The mark's y is half the row height less 6, which gives 6 for a row of 24. The same
        // picture serves the three states.
        uiClickImageParams mark = clickImageAt("2", int2String(height / 2 - 6), "16", "16", picture, picture, picture);
        // A click comes back to uiActions::dispatchAction under this name and toggles the picker
        // for the row. Renaming the command means changing both places.
        mark.onClick = "listItemImageClicked(?#,?*)";
        s += buildClickImage(mark);
        textX = "20";
    } else if (extra.starts_with(kSwatchTag)) {
        std::string swatch = extra.substr(10);
        if (swatch.empty())
            swatch = "grey";
        // The swatch starts one unit down and is as high as the row. Its colour comes from the
        // data, hence the escaping.
        s += "<colorSwatch x='0' y='1' width='50' height='" + int2String(height) + "' color='" + xmlEscape(swatch) +
             "'/>";
        textX = "58";
    }

    uiTextFieldParams field = lineOfText(textX, width, "left", textColor, fontSize, text, true);
    s += buildTextField(field);
    return s + finishObjectXml();
}

// Writes the rows in order under a count that includes the separations. A separation goes in as
// plain objectXml, while a normal row is encoded inside a listItem64. The layout rules are
// repeated in listRowRecipes and the two have to stay in step.
std::string uiBuilder::buildListItemsCollectionA(const std::vector<std::string>& texts,
                                                 const std::vector<std::string>& data,
                                                 const std::vector<std::string>& extras, const std::string& width,
                                                 int32_t itemHeight, const std::string& evenColor,
                                                 const std::string& oddColor, const std::string& textColor,
                                                 int32_t fontSize)
{
    std::string s = "<listItemCollection count='" + int2String(static_cast<int32_t>(texts.size())) + "'>";
    for (size_t i = 0; i < texts.size(); ++i) {
        // Colour and position follow the index, separations included: with a height of 20 the
        // third row, index 2, lies at y 40 in the even colour. A separation therefore takes up a
        // full row and a step of the striping.
        const std::string& rowColor = (i % 2 == 0) ? evenColor : oddColor;
        const std::string rowY = int2String(itemHeight * static_cast<int32_t>(i));
        // A single extra applies to the whole list, which is how buildListViewObject gives every
        // row the same mark. With several, a row past their end counts as having none.
        const std::string& extra = extras.size() == 1 ? extras[0] : entryOrEmpty(extras, i);
        if (extra == "listItemSeparation") {
            s += buildListItemSeparationObject("0", rowY, width, itemHeight, rowColor);
            continue;
        }
        const std::string item = buildListItemObject("0", rowY, width, itemHeight, texts[i], entryOrEmpty(data, i),
                                                     extra, rowColor, textColor, fontSize);
        // The 64 added per row covers the 36 characters of the listItem64 wrapper, and the 32
        // covers the closing tag. The room is only an estimate: if later rows are longer, or the
        // first is a separation and none is reserved, the text grows as usual.
        const std::string content = Base64::encode(item);
        // Rows are much alike: room for all of them at the size of the first saves copying
        // a long list's text over and over as it grows.
        if (i == 0)
            s.reserve(s.size() + (content.size() + 64) * texts.size() + 32);
        s += "<listItem64 content='";
        s += content;
        s += "'></listItem64>";
    }
    return s + "</listItemCollection>";
}

// The same rows as buildListItemsCollectionA, delivered as records instead of markup. Positions,
// striping, the single shared extra and separations must follow the same rules, or a list would
// look different depending on the route taken.
std::vector<qorListRowRecipe> uiBuilder::listRowRecipes(const std::vector<std::string>& texts,
                                                        const std::vector<std::string>& data,
                                                        const std::vector<std::string>& extras,
                                                        const std::string& width, int32_t itemHeight,
                                                        const std::string& evenColor, const std::string& oddColor,
                                                        const std::string& textColor, int32_t fontSize)
{
    std::vector<qorListRowRecipe> rows(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        qorListRowRecipe& row = rows[i];
        row.x = "0";
        row.y = int2String(itemHeight * static_cast<int32_t>(i));
        row.width = width;
        row.height = itemHeight;
        row.color = (i % 2 == 0) ? evenColor : oddColor;
        const std::string& extra = extras.size() == 1 ? extras[0] : entryOrEmpty(extras, i);
        // A separation needs its place, size and colour alone; the remaining fields keep their
        // defaults and no id is drawn for it.
        if (extra == "listItemSeparation") {
            row.separation = true;
            continue;
        }
        // The id the row's description would have been given here.
        row.id = uiObjectParams::generateRandomId();
        row.text = texts[i];
        row.data = entryOrEmpty(data, i);
        row.extra = extra;
        row.textColor = textColor;
        row.fontSize = fontSize;
        // The switch is copied into the row, so the record keeps the value that held when it was
        // made, whatever the switch says when it is used.
        row.noTextures = sDisableTextFieldTextures;
    }
    return rows;
}

std::string uiBuilder::buildListItemsCollection(const std::vector<std::string>& texts,
                                                const std::vector<std::string>& data,
                                                const std::vector<std::string>& extras, const std::string& width,
                                                int32_t itemHeight, const std::string& evenColor,
                                                const std::string& oddColor, const std::string& textColor,
                                                int32_t fontSize)
{
    // Forwards unchanged to the variant that does the work.
    return buildListItemsCollectionA(texts, data, extras, width, itemHeight, evenColor, oddColor, textColor, fontSize);
}

// Assembles a list from its parts: box, scroll bar, optional search field, rows, optional colour
// pickers and optional progress bar. extras comes by value because it is altered below, which
// leaves the caller's vector as it was.
std::string uiBuilder::buildListViewObject(const std::string& listId, const std::string& groupId, const std::string& x,
                                           const std::string& y, const std::string& width, const std::string& height,
                                           int32_t itemHeight, const std::string& color,
                                           const std::vector<std::string>& texts, const std::vector<std::string>& data,
                                           std::vector<std::string> extras, bool colorTags, bool progress, bool search,
                                           const std::string& selectionAction, const std::string& itemColor,
                                           const std::string& itemColorAlt, int32_t fontSize,
                                           const std::string& textColor, bool visible)
{
    uiObjectParams object = listBoxObject("listView", listId, x, y, width, height, color, color, visible);
    std::string s = startObjectXml(object, false);
    // The selection action and the row colours are attributes of the box and have to precede
    // finishBox.
    addString(s, "changedSelectionAction", selectionAction);
    addItemColors(s, itemColor, itemColorAlt);
    s += finishBox();
    s += listScrollBar();
    // From here on object.id is used and not listId, since startObjectXml has filled in an empty
    // one and the embedded commands must name the real list. The width "100%-20" leaves the scroll
    // bar at the right edge uncovered.
    if (search)
        s += listSearchField("0", "0", "100%-20", groupId, object.id);
    // One entry is enough, because a single extra is applied to all rows. A caller who brings
    // extras of its own keeps them.
    if (colorTags && extras.empty())
        extras.push_back("colorTag:grey");
    // Has to run before the rows are built, because they take their marks from extras.
    uiActions::applySavedColorSortingToList(object.id, texts, extras);
    s += buildListItemsCollection(texts, data, extras, width, itemHeight, itemColor, itemColorAlt, textColor, fontSize);
    if (colorTags)
        s += colorTagPickers(width, itemHeight, groupId, object.id);
    // Placed eight units below the list's own height, so it lies outside the box and covers no
    // rows.
    if (progress)
        s += listProgressBar("100%+8");
    return s + finishObjectXml();
}

// The shared frame of list boxes. An empty id overwrites the generated one and is replaced again
// when the object is started, so callers should read the id after that.
uiObjectParams uiBuilder::listBoxObject(const std::string& type, const std::string& id, const std::string& x,
                                        const std::string& y, const std::string& width, const std::string& height,
                                        const std::string& color, const std::string& borderColor, bool visible)
{
    uiObjectParams object = placedObject(type, x, y, width, height, color);
    object.id = id;
    object.box.visible = visible;
    object.box.borderColor = borderColor;
    object.box.shadow = true;
    object.box.shadowSize = 1;
    return object;
}

void uiBuilder::addItemColors(std::string& s, const std::string& itemColor, const std::string& itemColorAlt)
{
    // Rows of one colour take the list's own.
    if (itemColor == itemColorAlt)
        return;
    addString(s, "itemColor", itemColor);
    addString(s, "itemColorAlt", itemColorAlt);
}

// Starts 16 units from the right edge and runs over the full height; the remaining settings are
// the record's defaults.
std::string uiBuilder::listScrollBar()
{
    uiScrollbarParams bar;
    bar.x = "100%-16";
    bar.height = "100%";
    return buildScrollbar(bar);
}

// The command's arguments are in the order dispatchAction expects for searchFilterList: field,
// group, list. The field's id is the same in each list, which works because the handler looks for
// it inside the search field of the list named.
std::string uiBuilder::listSearchField(const std::string& x, const std::string& y, const std::string& width,
                                       const std::string& groupId, const std::string& listId)
{
    return buildSearchField("defaultListSearch", x, y, width, 20, false,
                            "searchFilterList(defaultListSearch," + groupId + "," + listId + ")", "white", "white",
                            "black", 12, "toolbar/search.png", 15, 17);
}

// Starts out hidden. The border takes the background's colour and so doesn't stand out. The label
// must not be empty: it brings in the label attributes and makes the height "22+10".
std::string uiBuilder::listProgressBar(const std::string& y)
{
    uiProgressbarParams bar;
    bar.x = "0";
    bar.y = y;
    bar.width = "100%";
    bar.height = "22";
    bar.textColor = "cyan";
    bar.borderColor = bar.background;
    bar.visible = false;
    bar.label = "...";
    bar.labelHeight = 10;
    return buildProgressbar(bar);
}

std::string uiBuilder::colorTagPickers(const std::string& width, int32_t itemHeight, const std::string& groupId,
                                       const std::string& listId)
{
    // The picker first: both take the next ids in this order.
    std::string s = buildColorPickerObjectDefault();
    // The strip gets five units more than the row height, which moves it down a little, since the
    // height is used for placing it.
    s += buildImageStripObjectForColorPicker("0", "0", width, itemHeight + 5, "below", groupId, listId);
    return s;
}

void uiBuilder::addListView(const std::string& listId, const std::string& groupId, const std::string& x,
                            const std::string& y, const std::string& width, const std::string& height,
                            int32_t itemHeight, const std::string& color, const std::vector<std::string>& texts,
                            const std::vector<std::string>& data, const std::vector<std::string>& extras,
                            bool colorTags, bool progress, bool search, const std::string& selectionAction,
                            const std::string& itemColor, const std::string& itemColorAlt, int32_t fontSize,
                            const std::string& textColor, bool visible)
{
    // The settled id is passed on as the list id, so the commands inside the list name the right
    // object even when listId is empty.
    appendBuiltEntry("listView", listId, [&](const std::string& entryId) {
        return buildListViewObject(entryId, groupId, x, y, width, height, itemHeight, color, texts, data, extras,
                                   colorTags, progress, search, selectionAction, itemColor, itemColorAlt, fontSize,
                                   textColor, visible);
    });
}

// Takes the item by value, so setting the height and colour here leaves the caller's record alone.
// The box carries the id the record was made with; objectId names the entry around it and is not
// used here.
std::string uiBuilder::buildContextMenuItem(uiContextMenuItem item)
{
    item.box.height = "26";
    item.box.color = "white";
    const bool enabled = item.box.enabled;
    std::string s = startObjectXml(item, false);
    // A disabled entry is highlighted in the same white as its box, so hovering over it or
    // clicking it shows no reaction.
    addStrings(s, {{"overHighlight", enabled ? "rgba(80%,80%,80%,100%)" : "rgba(100%,100%,100%,100%)"},
                   {"clickHighlight", enabled ? "rgba(0%,90%,90%,100%)" : "rgba(100%,100%,100%,100%)"},
                   {"onClick", item.action}});
    s += finishBox();

    // The label starts one unit past the icon, at 17 for an icon of 16, or at 5 when there is
    // none. Labels of entries with and without icons therefore don't line up.
    uiTextFieldParams field = lineOfText(item.image.empty() ? "5" : int2String(item.imageSize + 1), "100%", "left",
                                         enabled ? "black" : "grey", 12, item.text, true);
    // The viewer finds an entry's label by this id to rewrite it (progress, illuminant).
    field.id = "label";
    s += buildTextField(field);

    if (!item.image.empty()) {
        // The icon is square and centred in the entry's height of 26: a size of 16 gives y 5. A
        // checked entry is marked by starting the icon in its pressed state.
        const std::string size = int2String(item.imageSize);
        uiClickImageParams icon = clickImageAt("0", int2String((26 - item.imageSize) / 2), size, size, item.image,
                                               item.imageDown, item.imageDisabled);
        icon.isDown = item.checked;
        s += buildClickImage(icon);
    }
    // The line is drawn at y 24, inside the entry's own 26 units, so a separator doesn't move the
    // entries below it.
    if (item.separatorAfter)
        s += "<listItemSeparation x = '0' y = '24' width = '100%' height = '1' color = 'rgba(90%,90%,90%,100%)' />";
    return s + finishObjectXml();
}

// y is read for this entry's place and then moved on, so calling this repeatedly with one variable
// stacks a menu: starting at 5, the next entry comes at 31. The step has to match the height of 26
// set in buildContextMenuItem.
void uiBuilder::addContextMenuItem(uiContextMenuItem item, int32_t& y, bool separatorAfter)
{
    item.box.x = "5";
    item.box.width = "100%-10";
    item.box.y = int2String(y);
    item.separatorAfter = separatorAfter;
    // The callback ignores the entry's id, since the item already carries one for its box.
    appendBuiltEntry("rect", item.objectId, [&](const std::string&) { return buildContextMenuItem(item); });
    y += 26;
}

// ---- choices, colours and strips ----------------------------------------------------------

std::string uiBuilder::buildRadioGroup(const std::string& id, bool horizontal, bool visible, const std::string& x,
                                       const std::string& y, const std::string& width, int32_t height,
                                       int32_t cornerSize, const std::string& color, const std::string& textColor,
                                       const std::string& onChanged, int32_t selected,
                                       const std::vector<std::string>& texts, const std::vector<std::string>& data)
{
    uiObjectParams object = placedObject("radio", x, y, width, int2String(height), color);
    object.id = id;
    object.box.visible = visible;
    object.box.cornerSize = cornerSize;
    std::string s = startObjectXml(object, false);
    addString(s, "onChanged", onChanged);
    // The choice is written here as an index and again on the chosen button below. An index
    // outside the texts marks no button.
    addNumber(s, "selection", static_cast<float>(selected));
    s += finishBox();

    // The running position, which starts with an indent of 4. A row of buttons moves on by each
    // button's width, a column by 24 per button, and the other coordinate stays 0.
    int32_t at = 4;
    for (size_t i = 0; i < texts.size(); ++i) {
        // The width is estimated at six units per byte plus 22 for the icon and spacing, so "Lab"
        // takes 40 and the next button starts at 44. Letters that need several bytes make the
        // button wider than its text.
        const int32_t buttonWidth = 6 * static_cast<int32_t>(texts[i].size()) + 22;
        s += "<radioButton";
        addNumber(s, "x", static_cast<float>(horizontal ? at : 0));
        addNumber(s, "y", static_cast<float>(horizontal ? 0 : at));
        addNumber(s, "width", static_cast<float>(buttonWidth));
        addNumber(s, "height", static_cast<float>(horizontal ? height : 24));
        // A button without data of its own gets no data attribute.
        addStrings(s, {{"color", textColor}, {"text", texts[i]}, {"data", entryOrEmpty(data, i)}});
        addBoolean(s, "centerVertically", true);
        addString(s, "onIcon", "toolbar/radio_on.png");
        addString(s, "offIcon", "toolbar/radio_off.png");
        addBoolean(s, "selected", static_cast<int32_t>(i) == selected);
        s += "></radioButton>";
        at += horizontal ? buttonWidth : 24;
    }
    return s + finishObjectXml();
}

void uiBuilder::addRadioGroup(const std::string& id, bool horizontal, bool visible, const std::string& x,
                              const std::string& y, const std::string& width, int32_t height, int32_t cornerSize,
                              const std::string& color, const std::string& textColor, const std::string& onChanged,
                              int32_t selected, const std::vector<std::string>& texts,
                              const std::vector<std::string>& data)
{
    // The group's id is settled by the entry, so an empty one still matches inside and outside.
    appendBuiltEntry("radio", id, [&](const std::string& entryId) {
        return buildRadioGroup(entryId, horizontal, visible, x, y, width, height, cornerSize, color, textColor,
                               onChanged, selected, texts, data);
    });
}

// Lays the swatches out in a row or a column and fits the box around them. In a row the width
// parameter is ignored and the box width computed; in a column the same holds for the height.
std::string uiBuilder::buildColorPickerObject(const std::string& id, bool horizontal, const std::string& x,
                                              const std::string& y, int32_t width, int32_t height, int32_t cornerSize,
                                              const std::string& color, const std::string& swatchBorderColor,
                                              const std::string& onPick, int32_t swatchWidth, int32_t swatchHeight,
                                              const std::vector<std::string>& colors, bool visible, bool dismiss)
{
    const int32_t n = static_cast<int32_t>(colors.size());
    // The free space across the row sets the spacing: half of it is the margin and a quarter the
    // gap. A height of 28 with swatches of 16 leaves 12, so the margin is 6 and the gap 3.
    const int32_t d = horizontal ? height - swatchHeight : width - swatchWidth;
    const int32_t margin = d / 2;
    const int32_t gap = d / 4;
    // With ten such swatches the width is 6 + 3 + 19 * 10 = 199. The last swatch ends at 193,
    // which leaves about the same margin on the right, since two gaps make up one margin.
    uiObjectParams object =
        placedObject("colorPicker", x, y, int2String(horizontal ? margin + gap + (swatchWidth + gap) * n : width),
                     int2String(horizontal ? height : margin + gap + (swatchHeight + gap) * n), color);
    object.id = id;
    object.box.visible = visible;
    object.box.cornerSize = cornerSize;
    std::string s = startObjectXml(object, false);
    // Appended to the box's start tag, which startObjectXml left open for it.
    s += std::string(" dismissOnClick='") + (dismiss ? "1" : "0") + "'";
    s += finishBox();
    int32_t sx = margin, sy = margin;
    for (const std::string& swatch : colors) {
        s += "<colorSwatch";
        addNumber(s, "x", static_cast<float>(sx));
        addNumber(s, "y", static_cast<float>(sy));
        addNumber(s, "width", static_cast<float>(swatchWidth));
        addNumber(s, "height", static_cast<float>(swatchHeight));
        addStrings(s, {{"color", swatch}, {"borderColor", swatchBorderColor}, {"onSelected", onPick}});
        s += "></colorSwatch>";
        // Moves on along one direction only; the other coordinate stays at the margin. Swatches of
        // 16 with a gap of 3 start at 6, 25, 44 and so on.
        if (horizontal)
            sx += swatchWidth + gap;
        else
            sy += swatchHeight + gap;
    }
    return s + finishObjectXml();
}

void uiBuilder::addColorPicker64(const std::string& id, bool horizontal, const std::string& x, const std::string& y,
                                 int32_t width, int32_t height, int32_t cornerSize, const std::string& color,
                                 const std::string& swatchBorderColor, const std::string& onPick, int32_t swatchWidth,
                                 int32_t swatchHeight, const std::vector<std::string>& colors, bool visible,
                                 bool dismiss)
{
    appendBuiltEntry("colorPicker", id, [&](const std::string& entryId) {
        return buildColorPickerObject(entryId, horizontal, x, y, width, height, cornerSize, color, swatchBorderColor,
                                      onPick, swatchWidth, swatchHeight, colors, visible, dismiss);
    });
}

// The picker for a list's rows. It starts hidden and is not dismissed by a click through its own
// switch: listItemColorPicked closes it after the colour is stored. Being horizontal, it ignores
// the 208 given as width and comes out 199 wide.
std::string uiBuilder::buildColorPickerObjectDefault()
{
    static const std::vector<std::string> kColors = {"grey",    "red",    "green",  "blue",  "cyan",
                                                     "magenta", "yellow", "orange", "white", "black"};
    return buildColorPickerObject(uiObjectParams::generateRandomId(), true, "0", "4", 208, 28, 6,
                                  "rgba(40%,40%,40%,100%)", "black", "listItemColorPicked(?#,?*)", 16, 16, kColors,
                                  false, false);
}

// An entry with nothing but its box, which already holds the colour, the corners and the drag
// setting. The unnamed string has no effect.
void uiBuilder::addPlainSticker(const std::string& id, const std::string& x, const std::string& y, int32_t width,
                                int32_t height, int32_t cornerSize, const std::string& color, const std::string&,
                                bool draggable)
{
    uiObjectParams object = placedObject("sticker", x, y, int2String(width), int2String(height), color);
    object.id = id;
    object.box.positionCentered = true;
    object.box.mouseEventsOnInvisible = true;
    object.box.cornerSize = cornerSize;
    object.box.draggable = draggable;
    openEntry(object, true);
    closeEntry();
}

void uiBuilder::addHSLPicker(const std::string& id, const std::string& x, const std::string& y, int32_t width,
                             int32_t height, const std::string& color, const std::string& onColorChanged,
                             const std::string& applyChange, bool visible)
{
    uiObjectParams object = placedObject("hslPicker", x, y, int2String(width), int2String(height), color);
    object.id = id;
    object.box.visible = visible;
    // The box stays open so that the two callbacks land among its attributes.
    openEntry(object, false);
    addString(mContent, "applyChange", applyChange);
    addString(mContent, "colorChanged", onColorChanged);
    mContent += finishBox();
    closeEntry();
}

// Writes the colours as a counted collection of swatches, followed by up to two cursor pictures.
// The strip has no id parameter and carries a generated one.
std::string uiBuilder::buildColorStripObject(const std::vector<qorVector3>& colors, const std::vector<qorRect>& rects,
                                             const std::string& x, const std::string& y, const std::string& cursor,
                                             const std::string& cursor2, int32_t width, int32_t height, int32_t spacing,
                                             bool visible)
{
    uiObjectParams object =
        placedObject("colorStrip", x, y, int2String(width), int2String(height), "rgba(20%,20%,20%,0%)");
    object.box.visible = visible;
    object.box.spacing = spacing;
    std::string s = startObjectXml(object, true);

    // A colour without its rectangle (server data) gets an empty one.
    auto rectAt = [&rects](size_t i) { return i < rects.size() ? rects[i] : qorRect{}; };
    std::ostringstream swatches;
    swatches << "<swatchCollection count='" << colors.size() << "'>";
    for (size_t i = 0; i < colors.size(); ++i) {
        // The rectangle gives edges and the swatch wants a size, so edges of 10 and 30 make a
        // width of 20. An empty rectangle gives a swatch of no size at 0,0, and the count still
        // matches the colours.
        const qorRect r = rectAt(i);
        swatches << "<colorSwatch x='" << r.left << "' y='" << r.top << "'"
                 << " color='rgb(" << colors[i].x << "," << colors[i].y << "," << colors[i].z << ")'"
                 << " cornerSize='0' borderColor='black' width='" << (r.right - r.left) << "' height='"
                 << (r.bottom - r.top) << "'/>\n";
    }
    swatches << "</swatchCollection>";
    s += swatches.str();

    // Both cursor frames take the size of the first swatch plus the spacing on either side: 20
    // wide with a spacing of 2 gives 24. If the swatches differ in size, the frames fit the first.
    // With no rectangles, just the spacing remains.
    const qorRect first = rectAt(0);
    const std::string frameWidth = int2String(static_cast<int32_t>(first.right - first.left + 2 * spacing));
    const std::string frameHeight = int2String(static_cast<int32_t>(first.bottom - first.top + 2 * spacing));
    const std::string* images[] = {&cursor, &cursor2};
    const char* ids[] = {"cursor_image", "cursor_image2"};
    for (int k = 0; k < 2; ++k) {
        // A cursor without a picture is left out, while the other keeps its own id.
        if (images[k]->empty())
            continue;
        uiImageParams frame;
        frame.id = ids[k];
        frame.width = frameWidth;
        frame.height = frameHeight;
        frame.source = *images[k];
        s += buildImage(frame);
    }
    return s + finishObjectXml();
}

std::string uiBuilder::buildImageStripObject(const std::vector<std::string>& images,
                                             const std::vector<std::string>& actions, const std::string& x,
                                             const std::string& y, int32_t width, int32_t height, int32_t spacing,
                                             const std::string& align, const std::string& restoreButton,
                                             const std::string& restoreAction, const std::string& uploadButton,
                                             const std::string& uploadAction)
{
    // At least 1, since it divides the space below and an empty image list would otherwise divide
    // by zero.
    const int32_t n = images.empty() ? 1 : static_cast<int32_t>(images.size());
    const bool wide = height < width;
    // Space is shared out in whole units: a width of 200 with spacing 2 and 11 images gives (200 -
    // 2) / 11 - 2 = 16. The cells start at 2, 20, 38 and the last ends at 198. A remainder of the
    // division stays unused at the end.
    const int32_t cellWidth = wide ? (width - spacing) / n - spacing : width;
    const int32_t cellHeight = wide ? height : (height - spacing) / n - spacing;

    uiObjectParams object =
        placedObject("imageStrip", x, y, int2String(width), int2String(height), "rgba(20%,20%,20%,80%)");
    object.box.spacing = spacing;
    object.box.align = align;
    object.box.cornerSize = 6;
    std::string s = startObjectXml(object, false);
    // The file names without folder and extension, joined by bars, so "toolbar/colorMarkRed.png"
    // is listed as "colorMarkRed". An image without a name is listed as "invalid" to keep the
    // later names at their positions.
    std::string ids;
    for (size_t i = 0; i < images.size(); ++i) {
        const std::string base = qorFileInfo(images[i]).baseName();
        if (i)
            ids += "|";
        ids += base.empty() ? "invalid" : base;
    }
    addString(s, "imageIds", ids);
    s += finishBox();

    s += "<imageCollection count='" + int2String(n) + "'>";
    for (size_t i = 0; i < images.size(); ++i) {
        const int32_t k = static_cast<int32_t>(i);
        uiClickImageParams cell = clickImageAt(int2String(wide ? spacing + k * (cellWidth + spacing) : 0),
                                               int2String(wide ? 0 : k * cellHeight), int2String(cellWidth),
                                               int2String(cellHeight), images[i], images[i], images[i]);
        cell.align = "absolute";
        // An image with no matching action is shown without a click command.
        cell.onClick = entryOrEmpty(actions, i);
        s += buildClickImage(cell);
    }
    s += "</imageCollection>";

    // Both extra buttons are squares two units smaller than the cell height, 14 for cells of 16.
    // They have a pressed picture but no disabled one.
    auto sortingButton = [&](const std::string& name, const std::string& buttonX, const std::string& action,
                             const char* tooltip) {
        const std::string size = int2String(cellHeight - 2);
        uiClickImageParams button =
            clickImageAt(buttonX, "1", size, size, "toolbar/" + name + ".png", "toolbar/" + name + "Down.png", "");
        button.align = "absolute";
        button.onClick = action;
        button.tooltip = tooltip;
        button.transferAction = false;
        return buildClickImage(button);
    };
    // The negative position puts the button left of the strip, at -18 for cells of 16. The upload
    // button lies beyond the other end, four units past the width.
    if (!restoreButton.empty())
        s += sortingButton(restoreButton, int2String(-(cellHeight + 2)), restoreAction, "restore sorting");
    // The hook may be unset, so it is tested before it is called. Without it, or when it answers
    // no, the upload button is left out and the rest of the strip is unchanged.
    auto isCompanyAdministrator = qorRuntimeHooks().isCompanyAdministrator;
    if (isCompanyAdministrator && isCompanyAdministrator() && !uploadButton.empty())
        s += sortingButton(uploadButton, int2String(width + 4), uploadAction, "upload sorting");
    return s + finishObjectXml();
}

// Builds the strip of colour marks by which a list can be sorted, with buttons to restore and
// upload the sorting. An unknown position leaves x and y as given, and position is also passed on
// as the strip's alignment.
std::string uiBuilder::buildImageStripObjectForColorPicker(const std::string& x, const std::string& y,
                                                           const std::string& width, int32_t height,
                                                           const std::string& position, const std::string& groupId,
                                                           const std::string& listId)
{
    static const char* kMarks[] = {"Alpha",   "Grey",   "Red",    "Green", "Blue", "Cyan",
                                   "Magenta", "Yellow", "Orange", "White", "Black"};
    std::vector<std::string> images, actions;
    for (const char* mark : kMarks) {
        images.push_back(std::string("toolbar/colorMark") + mark + ".png");
        // The mark's name goes into the command as its last argument and reaches setSortByColor
        // through imageClickedFromImageStrip.
        actions.push_back(std::string("imageClickedFromImageStrip(?#,") + mark + ")");
    }
    // Each of the 11 marks takes 16 plus a spacing of 2, with one more spacing at the start, which
    // makes 200. The 11 has to follow the number of entries in kMarks, or the cells no longer come
    // out at 16.
    constexpr int32_t kStripWidth = 18 * 11 + 2;
    std::string stripX = x, stripY = y;
    // To the right, the strip starts three units past the given width. Below, it is centred: x "0"
    // gives "50%+0-100", and y "0" with a height of 25 gives "0+12-9", three units down.
    if (position == "right") {
        stripX = x + "+" + width + "+3";
    } else if (position == "below") {
        stripX = "50%+" + x + "-" + int2String(kStripWidth / 2);
        stripY = y + "+" + int2String(height / 2) + "-9";
    }
    // The common tail of both commands, closing bracket included: group first, then list, the
    // order in which dispatchAction reads them.
    const std::string ids = groupId + "," + listId + ")";
    return buildImageStripObject(images, actions, stripX, stripY, kStripWidth, 16, 2, position, "download",
                                 "clearLocalSortedList(" + ids, "upload", "uploadSortedList(" + ids);
}

// Fills in a group whose strip is a plain coloured, shadowed area of the group's own size. The
// record is only prepared here; startGroup turns it into markup.
uiGroupParams solidStripGroup(const std::string& id, const std::string& type, const std::string& x,
                              const std::string& y, const std::string& width, const std::string& height,
                              const std::string& colour)
{
    uiGroupParams group;
    group.id = id;
    group.type = type;
    // The group's box keeps the group's own default of taking the mouse while hidden.
    group.groupBox =
        uiParams{.x = x, .y = y, .width = width, .height = height, .visible = true, .mouseEventsOnInvisible = true};
    // Must stay false, because startGroup skips the strip otherwise and the coloured area would
    // not be written.
    group.noStrip = false;
    group.stripBox = uiParams{.width = width, .height = height, .color = colour, .shadow = true};
    group.slightlyTransparentBackground = false;
    return group;
}
