// The writer of UI descriptions. A panel fills a group record, opens the group, appends one
// object entry per control ("add" operations) and finishes the group; the loader builds the
// group and its objects from the text. "build" operations return the text of one object or
// element and append nothing. Every text value written into an attribute is escaped, so
// names and notes from the server cannot change a description's structure; texts that must
// travel byte for byte go in Base64 attributes.
#pragma once

#include "qor_overdraw/qorListRowRecipe.h"

#include "foundation/qorGeometry.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

// The box of an object or group: every field is written as the attribute of its name.
struct uiParams {
    // Positions and sizes are text because one field has to hold either a plain number such as
    // "24" or a share such as "100%". A caller with an int32_t turns it into text first, which is
    // what uiBuilder::int2String is for.
    std::string x = "0", y = "0";
    std::string width = "100%", height = "100%";
    std::string color = "black";
    // The alpha of 0 keeps the border from showing, so a box that wants a visible border has to
    // set this to a colour with some opacity.
    std::string borderColor = "rgba(0,0,0,0)";
    // C++ cannot list the fields of a struct, so a field added to this record reaches the
    // description only when the code that writes the box is extended with it as well.
    bool enabled = true;
    bool toggle = false;
    bool selected = false;
    bool shadow = false;
    bool clip = false;
    int32_t shadowSize = 0;
    int32_t cornerSize = 0;
    bool visible = true;
    bool renderChildrenOnly = false;
    bool mouseEventsOnInvisible = false;
    bool fadeEffect = false;
    bool detectionRectExpanded = true;
    // Starts at 2 and not at 0, so a box whose children must touch each other has to set 0 itself.
    int32_t spacing = 2;
    int32_t priority = 0;
    int32_t opacity = 255;
    // The records for images and text fields start with "left" and the scrollbar with "center", so
    // code that copies a placement from one of those into a box has to carry the alignment along.
    std::string align = "absolute";
    bool maskOverPrevious = false;
    bool dynamic = false;
    bool draggable = false;
    bool positionCentered = false;
    // The initializer holds for every uiParams, so an object's box and a group's groupBox start
    // with true as well, not just the stripBox of a group.
    bool isStripBox = true;
};

// One object entry of a group.
struct uiObjectParams {
    // A declared constructor means the record is no aggregate: designated initializers do not
    // compile for it, and its fields are set one by one after it has been made.
    uiObjectParams();

    // "object" followed by the next number of the object counter.
    static std::string generateRandomId();

    uiParams box;
    // A made-up id depends on how many were drawn before it, so the same control gets another one
    // when its panel is written again. A control that must be found later by its id needs a fixed
    // id set here.
    std::string id;
    std::string type = "rect";
    bool needsAlignment = true;
};

// One group (a panel, a bar, a dialog).
struct uiGroupParams {
    // As with uiObjectParams, the constructor rules out designated initializers. The usual order
    // is to make a named record, set its fields and then pass it to uiBuilder::startGroup, whose
    // non-const reference does not accept a temporary.
    uiGroupParams();

    // Static, so a writer can draw an id before it has a record, for instance to name the group in
    // the action of a button that is written into it.
    static std::string generateRandomId();
    static std::string generateRandomStripId();

    // A full box of its own beside groupBox. The two share nothing, so moving or resizing a group
    // that has a strip means setting the position or size in both.
    uiParams stripBox;
    std::string id;
    std::string type = "strip";
    std::string stripType = "rect";
    uiParams groupBox;
    bool noStrip = true;
    bool slightlyTransparentBackground = true;
    // uiBuilder has a member of the same name, and the two are separate variables: a change to the
    // record does not show in the builder by itself.
    bool needsAutomaticHorizontalAlignment = false;
    bool returnTrueIfContainsMouseOnMoveEvent = false;
};

// One row of a context menu.
struct uiContextMenuItem : uiObjectParams {
    // The only constructor besides the copying ones, so there is no default item: a vector of
    // items grows with push_back or emplace_back, not with resize(n). The order differs from that
    // of the fields, with separatorAfter ahead of the images. Neighbouring arguments such as text
    // and action are both strings, so a swapped pair still compiles.
    uiContextMenuItem(const std::string& objectId, const std::string& text, const std::string& action, bool enabled,
                      bool separatorAfter, const std::string& image, const std::string& imageDown,
                      const std::string& imageDisabled, bool checked, int32_t imageSize);

    // Separate from the id inherited from uiObjectParams, so an item carries two names; code that
    // looks an item up has to know which of the two it compares.
    std::string objectId;
    std::string text;
    std::string action;
    std::string image, imageDown, imageDisabled;
    bool checked = false;
    int32_t imageSize = 0;
    // uiBuilder::addContextMenuItem also takes a separatorAfter argument of its own; passing this
    // field there keeps the two in agreement.
    bool separatorAfter = false;
};

// A context menu: its group, the strip box behind the rows and one row per item.
struct uiContextMenuGroupParams : uiGroupParams {
    // Held by value and as the full item type, so the menu owns its rows and their texts, and
    // changing an item after it was added means changing the one in the vector.
    std::vector<uiContextMenuItem> items;
};

// The element records give every field an initializer, so that a writer can make one naming
// only the fields it sets (designated initializers) without a compiler warning.
struct uiClickImageParams {
    // Without a declared constructor this is an aggregate, so a writer can name just what it sets,
    // such as .id, .source and .onClick, in the order of the fields, as C++ demands of designated
    // initializers. Moving a field therefore can break the writers that name it.
    std::string id{};
    std::string x = "0", y = "0";
    std::string width = "16", height = "16";
    std::string align = "left";
    std::string source{}; // written as "source64"
    // Both start empty, so a picture for the pressed or the disabled state is there only when the
    // writer names one.
    std::string down{}, disabled{};
    std::string tooltip{};
    int32_t margin = 0;
    std::string onClick{}, onHold{}, onRelease{};
    // Starts above zero, so a writer that sets onHold without a delay still gets one; addButton
    // and addButtonW take the delay as their last argument, holdDelay.
    float holdTriggerDelay = 0.4f;
    bool isDown = false;
    bool transferAction = true;
    bool preserveRatio = true;
    // Complete attributes (each with its leading blank), written as they are.
    std::string extraAttributes{};
};

// Places a picture with the same defaults as uiClickImageParams but has no fields for actions,
// other states or extra attributes, so a picture that must react to the mouse needs the other
// record.
struct uiImageParams {
    std::string id{};
    std::string x = "0", y = "0";
    std::string width = "16", height = "16";
    std::string align = "left";
    std::string source{};
    std::string tooltip{};
    int32_t margin = 0;
    bool preserveRatio = true;
};

// With its defaults this is a line of text to read, not to type in: an input field has to set
// editable itself. The record serves both uses, which is why the limits and callbacks sit beside
// plain text settings.
struct uiTextFieldParams {
    // A fixed id and not an empty one, so two fields in the same object both answer to "txt"
    // unless the writer names at least one of them.
    std::string id = "txt";
    std::string x = "0", y = "0";
    std::string width = "30", height = "100%";
    std::string align = "left";
    std::string color = "black";
    int32_t fontSize = 12;
    std::string weight = "normal";
    // One blank, not an empty string. A writer that wants the field to hold no characters at all
    // has to set "" explicitly.
    std::string text = " ";
    // The second way to give the text, for content that has to arrive byte for byte; it is a field
    // of its own, so setting it leaves the blank in text as it is.
    std::string text64{};
    bool number = false;
    int32_t maximumCount = 255;
    // The two limits belong together. A field for larger numbers has to widen them: with the
    // defaults 150000 lies inside and 250000 lies outside.
    int32_t numberMinValue = -200000, numberMaxValue = 200000;
    // Two separate callbacks, one for editing and one for the finished change; addTextEditField
    // takes them in this same order as editAction and changedAction. Both are strings, so swapping
    // them compiles.
    std::string editCallback{};
    std::string changedCallback{};
    bool editable = false;
    bool multiline = false;
    bool native = true;
    bool topmost = false;
    std::string emptyValue{};
    bool notexture = false;
    bool centerVertically = true;
    std::string backgroundColor{};
    std::string tooltip{};
};

// An aggregate like the image records. Its defaults describe an upright bar whose thickness of 16
// equals the default width of 16, so a wider or narrower bar changes barThickness together with
// width.
struct uiScrollbarParams {
    std::string id{};
    std::string x = "0", y = "0";
    std::string width = "16", height = "16";
    // Turning this on does not change the button pictures, which start as an up and a down arrow;
    // a horizontal bar has to name its own minusButton and plusButton.
    bool horizontal = false;
    std::string change{};
    int32_t range = 10000;
    float incrementPerStep = 0;
    std::string align = "center";
    std::string color = "rgba(20%,20%,20%,80%)";
    std::string body = "box";
    int32_t barThickness = 16;
    std::string cursor = "light grey";
    std::string cursorDown = "rgba(40%,40%,40%,100%)";
    std::string minusButton = "toolbar/arrow_up_small.png";
    std::string plusButton = "toolbar/arrow_down_small.png";
};

struct uiProgressbarParams {
    // Needed because fontSize and labelFontSize have no initializers: this constructor is what has
    // to give them a value, and a further number field without an initializer has to be set there
    // too. It also rules out designated initializers, unlike in the other element records.
    uiProgressbarParams();

    std::string id = "progress";
    std::string x = "0", y = "0";
    std::string width = "100", height = "16";
    int32_t range = 100;
    int32_t value = 0;
    int32_t spacing = 0;
    int32_t margin = 0;
    std::string color = "rgba(100%,100%,100%,100%)";
    std::string borderColor = "rgba(0%,0%,0%,100%)";
    std::string background = "rgba(20%,20%,20%,100%)";
    std::string textColor = "rgba(100%,100%,100%,100%)";
    int32_t barThickness = 4;
    bool showPercentage = true;
    int32_t cornerSize = 0;
    // No initializer here, so the value comes from the constructor; labelFontSize below works in
    // the same way.
    int32_t fontSize;
    bool visible = true;
    std::string label;
    int32_t labelHeight = 14;
    int32_t labelFontSize;
    std::string labelAlign = "left";
};

// Each builder gathers its own text in the string members, while the counters and the texture
// switch are static and thus common to all builders. Results come in two forms: a "build" method
// hands its text to the caller, who must put it into an object or it is lost, and an "add" method
// leaves its entry in the builder and returns nothing.
class uiBuilder {
public:
    uiBuilder() = default;
    // Virtual so that an object of a derived class can be deleted through a uiBuilder pointer.
    // Declaring it also means that C++ generates no move operations, so moving a builder copies
    // its strings.
    virtual ~uiBuilder() = default;

    // ---- groups, entries, descriptions, boxes ----
    void startGroup(uiGroupParams& group);
    // Takes no record, so what it needs to know of the group has to be in the builder since
    // startGroup. A builder therefore works on one group at a time, and every entry has to be
    // added between the two calls.
    void finishGroup();
    // The record comes by non-const reference, so it must be a named variable, and a caller that
    // uses it again should not count on its fields being unchanged. finishObject64 has to follow
    // before the next entry starts.
    void startObject64(uiObjectParams& object);
    void finishObject64();
    // Returns the opening text instead of storing it, so the caller joins it, the content and
    // finishObjectXml in this order. With closeBox the box is already ended there; without it the
    // box stays open for children and finishBox has to end it.
    std::string startObjectXml(uiObjectParams& object, bool closeBox);
    std::string finishObjectXml();
    std::string startObject(uiObjectParams& object, bool close);
    // Unlike finishObjectXml this is told a name, so the caller has to hand back the one that
    // belongs to the matching startObject.
    std::string finishObject(const std::string& name);
    // The close argument decides who ends the box: true for a box without children, false when
    // children follow, and then finishBox has to come after the last child. One finishBox too many
    // or too few upsets the nesting of everything behind it.
    std::string buildBox(uiParams& box, bool close);
    std::string finishBox();
    std::string buildParams(uiParams& box);

    // ---- attribute writers ----
    static void addString(std::string& stream, const std::string& name, const std::string& value);
    // A table of text attributes, each written as addString writes it, in the table's order.
    struct TextAttribute {
        // A plain pointer and a reference, no copies, which keeps a table cheap. A row is meant to
        // live as long as the call it is written in: its string may be a temporary, such as one
        // made from a literal, and copying the row into a container would outlive it.
        const char* name;
        const std::string& value;
    };
    // A call such as addStrings(stream, {{"x", box.x}, {"y", box.y}}) writes x first and y second;
    // an empty table leaves the stream as it was.
    static void addStrings(std::string& stream, std::initializer_list<TextAttribute> attributes);
    // C++ turns a string literal into true without complaint, so a text value such as "false"
    // passed here would count as true; texts go through addString.
    static void addBoolean(std::string& stream, const std::string& name, bool value);
    // Meant for fractions such as a delay of 0.4. A float holds whole numbers exactly only up to
    // 16777216, so 16777217 would already arrive as 16777216; counts and sizes go through
    // addInteger.
    static void addNumber(std::string& stream, const std::string& name, float value);
    // Whole numbers in full digits: a float would write 1000000 as "1e+06".
    static void addInteger(std::string& stream, const std::string& name, int32_t value);
    // Links the int32_t sizes that many methods take with the text sizes of the records: 24
    // becomes "24". A share such as "100%" cannot come from here and has to be written as text.
    static std::string int2String(int32_t value);

    // ---- basic elements ----
    std::string buildClickImage(uiClickImageParams& params);
    // Like the other element writers it takes the record by non-const reference, so a record made
    // with designated initializers needs a name before it can be passed.
    std::string buildImage(uiImageParams& params);
    std::string buildTextField(uiTextFieldParams& params);
    std::string buildScrollbar(uiScrollbarParams& params);
    std::string buildProgressbar(uiProgressbarParams& params);
    // Takes the arguments of addBasicLabelButton in the same order and three colours after them:
    // the button's own and those for hovering and clicking. unusedText and unusedInt still hold
    // their places, since the arguments go by position.
    std::string buildBasicLabelButton(bool enabled, const std::string& id, const std::string& onClick,
                                      const std::string& unusedText, bool toggle, bool visible, const std::string& x,
                                      const std::string& y, int32_t width, int32_t height, const std::string& label,
                                      int32_t labelX, int32_t unusedInt, int32_t fontSize, const std::string& textColor,
                                      bool bold, const std::string& color, const std::string& overHighlight,
                                      const std::string& clickHighlight);
    std::string buildRect(bool enabled, const std::string& id, const std::string& x, const std::string& y,
                          const std::string& width, const std::string& height, const std::string& color,
                          const std::string& onClick, bool unused = false);
    // Returns the field as text to be placed inside an object of the caller; addSearchFieldObject
    // takes the same arguments in the same order and appends an entry of its own.
    std::string buildSearchField(const std::string& id, const std::string& x, const std::string& y,
                                 const std::string& width, int32_t height, bool topmost,
                                 const std::string& editCallback, const std::string& color,
                                 const std::string& borderColor, const std::string& textColor, int32_t fontSize,
                                 const std::string& icon, int32_t iconWidth, int32_t iconHeight);

    // ---- buttons, spacers, text fields and bars ----
    void addRect(bool enabled, const std::string& id, const std::string& x, const std::string& y,
                 const std::string& width, const std::string& height, const std::string& color,
                 const std::string& onClick, bool shadow, int32_t priority);
    // The long list goes by position, and its strings and numbers stand in runs of one type: the
    // three pictures, the two actions and the tooltip follow each other as strings, so a shifted
    // pair compiles and shows up only on the screen.
    void addButton(bool enabled, const std::string& id, const std::string& image, const std::string& imageDown,
                   const std::string& imageDisabled, const std::string& onClick, const std::string& onHold,
                   const std::string& tooltip, bool toggle, const std::string& x, const std::string& y, int32_t width,
                   int32_t height, bool visible, bool hasLabel, const std::string& labelId,
                   const std::string& labelText, int32_t labelX, int32_t labelY, int32_t fontSize,
                   const std::string& labelColor, bool bold, bool mask, float holdDelay);
    // The argument list is exactly that of addButton, so a call changes between the two by its
    // name alone, and an argument added to one should be added to the other.
    void addButtonW(bool enabled, const std::string& id, const std::string& image, const std::string& imageDown,
                    const std::string& imageDisabled, const std::string& onClick, const std::string& onHold,
                    const std::string& tooltip, bool toggle, const std::string& x, const std::string& y, int32_t width,
                    int32_t height, bool visible, bool hasLabel, const std::string& labelId,
                    const std::string& labelText, int32_t labelX, int32_t labelY, int32_t fontSize,
                    const std::string& labelColor, bool bold, bool mask, float holdDelay);
    // The seventh argument is onRelease where addButton has onHold. Changing a call from one
    // method to the other therefore still puts a string in that place but ties the action to
    // another event.
    void addBasicIconButton(bool enabled, const std::string& id, const std::string& image, const std::string& imageDown,
                            const std::string& imageDisabled, const std::string& onClick, const std::string& onRelease,
                            const std::string& tooltip, bool toggle, const std::string& x, const std::string& y,
                            int32_t width, int32_t height, bool visible);
    // Here visible stands beside toggle, ahead of the position, while addButton takes it after the
    // height; both are bool, so check the order when copying a call.
    void addBasicLabelButton(bool enabled, const std::string& id, const std::string& onClick,
                             const std::string& unusedText, bool toggle, bool visible, const std::string& x,
                             const std::string& y, int32_t width, int32_t height, const std::string& label,
                             int32_t labelX, int32_t unusedInt, int32_t fontSize, const std::string& textColor,
                             bool bold);
    // Two bools lead the list: whether the button can be used, then whether it is shown as on. The
    // caller passes the current state in with every description, so a panel written again has to
    // pass the new one.
    void addToggleButton(bool enabled, bool on, const std::string& id, const std::string& onClick,
                         const std::string& unusedText, const std::string& x, const std::string& y, int32_t width,
                         int32_t height, bool visible, bool needsAlignment, bool hasLabel, const std::string& labelId,
                         const std::string& labelText, int32_t labelX, int32_t labelY, int32_t fontSize,
                         const std::string& labelColor, bool bold);
    // The same arguments as addToggleButton. Both describe the same kind of button, and the shared
    // work takes a leading flag to tell them apart.
    void addToggleButtonV(bool enabled, bool on, const std::string& id, const std::string& onClick,
                          const std::string& unusedText, const std::string& x, const std::string& y, int32_t width,
                          int32_t height, bool visible, bool needsAlignment, bool hasLabel, const std::string& labelId,
                          const std::string& labelText, int32_t labelX, int32_t labelY, int32_t fontSize,
                          const std::string& labelColor, bool bold);
    void addSpacer(const std::string& width, const std::string& height, bool dynamic);
    void addSpacerW(const std::string& width, const std::string& height, bool dynamic);
    // Width and height are text here and can be shares such as "100%", while addTextEditField
    // takes them as int32_t and so accepts whole numbers only.
    void addTextField(bool enabled, const std::string& id, const std::string& x, const std::string& y,
                      const std::string& width, const std::string& height, const std::string& text, int32_t textX,
                      int32_t fontSize, const std::string& textColor, const std::string& color,
                      const std::string& align, bool notexture);
    void addTextEditField(bool enabled, const std::string& id, bool number, int32_t maximumLength, const std::string& x,
                          const std::string& y, int32_t width, int32_t height, bool topmost, const std::string& text,
                          const std::string& emptyValue, const std::string& editAction,
                          const std::string& changedAction, int32_t textX, int32_t fontSize,
                          const std::string& textColor, const std::string& color, const std::string& align);
    void addScroller(bool enabled, const std::string& id, const std::string& cursor, const std::string& cursorDown,
                     const std::string& minusButton, const std::string& plusButton, const std::string& change,
                     const std::string& unusedText, const std::string& x, const std::string& y, int32_t width,
                     int32_t height, bool numberField, float incrementPerStep);
    // Only maximizing gets its action from the caller; minimizing is a plain switch. The action
    // stands between the two switches, which keeps the bools on either side from being run
    // together.
    void addTitleBar(const std::string& title, const std::string& x, const std::string& y, const std::string& width,
                     const std::string& height, const std::string& background, const std::string& textColor,
                     bool button, bool maximize, const std::string& maximizeAction, bool minimize, bool draggable);
    // Returns nothing, since it appends the entry itself; inside a box that the caller is still
    // writing, buildSearchField is the one to use.
    void addSearchFieldObject(const std::string& id, const std::string& x, const std::string& y,
                              const std::string& width, int32_t height, bool topmost, const std::string& editCallback,
                              const std::string& color, const std::string& borderColor, const std::string& textColor,
                              int32_t fontSize, const std::string& icon, int32_t iconWidth, int32_t iconHeight);
    // Describes two nested areas: width and height are text for the outer box, panelWidth and
    // panelHeight are whole numbers for the panel in it. The edit field has its own fieldId, which
    // must differ from id if buttonAction is to address the field alone.
    void addRenameBoxObject(const std::string& id, const std::string& x, const std::string& y, const std::string& width,
                            const std::string& height, const std::string& color, int32_t panelWidth,
                            int32_t panelHeight, const std::string& panelColor, const std::string& fieldId,
                            int32_t fieldWidth, const std::string& title, const std::string& text,
                            const std::string& unusedText, int32_t fontSize, const std::string& buttonText,
                            const std::string& buttonAction, bool visible);
    // There is no argument for an id, so a caller cannot choose one here. Position and size are
    // whole numbers, and the number limits follow maxCharacters directly, three int32_t in a row
    // that are easily shifted.
    std::string buildInputFieldObject(const std::string& unusedText, bool number, bool multiline, bool topmost,
                                      int32_t x, int32_t y, int32_t width, int32_t height, const std::string& text,
                                      int32_t maxCharacters, int32_t minNumber, int32_t maxNumber,
                                      const std::string& emptyValue, int32_t cursorPosition, bool native,
                                      const std::string& font, int32_t fontSize, const std::string& backgroundColor,
                                      const std::string& textColor, const std::string& selectionColor,
                                      const std::string& onReturn, const std::string& onChanged, bool secret);

    // ---- lists and items ----
    std::string buildListItemSeparationObject(const std::string& x, const std::string& y, const std::string& width,
                                              int32_t height, const std::string& color);
    // An empty id is made up as for any object.
    std::string buildListItemObject(const std::string& x, const std::string& y, const std::string& width,
                                    int32_t height, const std::string& text, const std::string& data,
                                    const std::string& extra, const std::string& color, const std::string& textColor,
                                    int32_t fontSize, const std::string& id = {});
    // texts, data and extras are parallel: place i in each describes row i, so for three rows each
    // list should hold three values. Two colours are passed so that neighbouring rows can differ.
    std::string buildListItemsCollectionA(const std::vector<std::string>& texts, const std::vector<std::string>& data,
                                          const std::vector<std::string>& extras, const std::string& width,
                                          int32_t itemHeight, const std::string& evenColor, const std::string& oddColor,
                                          const std::string& textColor, int32_t fontSize);
    // listRowRecipes has to describe the same rows, so a change to the text, height or colour of a
    // row here has to be made there too, or a list looks different depending on how it was filled.
    std::string buildListItemsCollection(const std::vector<std::string>& texts, const std::vector<std::string>& data,
                                         const std::vector<std::string>& extras, const std::string& width,
                                         int32_t itemHeight, const std::string& evenColor, const std::string& oddColor,
                                         const std::string& textColor, int32_t fontSize);
    // The same rows as buildListItemsCollection, each as the arguments of its description,
    // for qorUIObjectListView::setRows: no description is written or parsed per row, and
    // the list builds each row when it is first shown or read.
    std::vector<qorListRowRecipe> listRowRecipes(const std::vector<std::string>& texts,
                                                 const std::vector<std::string>& data,
                                                 const std::vector<std::string>& extras, const std::string& width,
                                                 int32_t itemHeight, const std::string& evenColor,
                                                 const std::string& oddColor, const std::string& textColor,
                                                 int32_t fontSize);
    // listId comes before groupId here, while the helpers for the search field, the colour tags
    // and the image strip take groupId first. extras comes by value, so the method may reshape its
    // copy without touching the caller's list.
    std::string buildListViewObject(const std::string& listId, const std::string& groupId, const std::string& x,
                                    const std::string& y, const std::string& width, const std::string& height,
                                    int32_t itemHeight, const std::string& color, const std::vector<std::string>& texts,
                                    const std::vector<std::string>& data, std::vector<std::string> extras,
                                    bool colorTags, bool progress, bool search, const std::string& selectionAction,
                                    const std::string& itemColor, const std::string& itemColorAlt, int32_t fontSize,
                                    const std::string& textColor, bool visible);
    // The arguments of buildListViewObject in the same order, so calls can be changed from one to
    // the other; extras is a const reference here, and the copy is made on the inner call's side.
    void addListView(const std::string& listId, const std::string& groupId, const std::string& x, const std::string& y,
                     const std::string& width, const std::string& height, int32_t itemHeight, const std::string& color,
                     const std::vector<std::string>& texts, const std::vector<std::string>& data,
                     const std::vector<std::string>& extras, bool colorTags, bool progress, bool search,
                     const std::string& selectionAction, const std::string& itemColor, const std::string& itemColorAlt,
                     int32_t fontSize, const std::string& textColor, bool visible);
    std::string buildContextMenuItem(uiContextMenuItem item);
    // y is both read and written: the menu passes the same variable for every row, and it carries
    // the position from one row to the next. Rows therefore have to be added from top to bottom.
    // The item comes by value, so changes to it stay inside.
    void addContextMenuItem(uiContextMenuItem item, int32_t& y, bool separatorAfter);

    // ---- choices, colours and strips ----
    std::string buildRadioGroup(const std::string& id, bool horizontal, bool visible, const std::string& x,
                                const std::string& y, const std::string& width, int32_t height, int32_t cornerSize,
                                const std::string& color, const std::string& textColor, const std::string& onChanged,
                                int32_t selected, const std::vector<std::string>& texts,
                                const std::vector<std::string>& data);
    // texts and data are parallel lists, one place per choice, and selected refers to a place in
    // them; adding a choice ahead of the selected one means moving selected as well.
    void addRadioGroup(const std::string& id, bool horizontal, bool visible, const std::string& x, const std::string& y,
                       const std::string& width, int32_t height, int32_t cornerSize, const std::string& color,
                       const std::string& textColor, const std::string& onChanged, int32_t selected,
                       const std::vector<std::string>& texts, const std::vector<std::string>& data);
    // Ends with two bools, visible and dismiss, whose order the compiler cannot check;
    // addColorPicker64 takes the same list.
    std::string buildColorPickerObject(const std::string& id, bool horizontal, const std::string& x,
                                       const std::string& y, int32_t width, int32_t height, int32_t cornerSize,
                                       const std::string& color, const std::string& swatchBorderColor,
                                       const std::string& onPick, int32_t swatchWidth, int32_t swatchHeight,
                                       const std::vector<std::string>& colors, bool visible, bool dismiss);
    void addColorPicker64(const std::string& id, bool horizontal, const std::string& x, const std::string& y,
                          int32_t width, int32_t height, int32_t cornerSize, const std::string& color,
                          const std::string& swatchBorderColor, const std::string& onPick, int32_t swatchWidth,
                          int32_t swatchHeight, const std::vector<std::string>& colors, bool visible, bool dismiss);
    // Takes no arguments, so neither id, place nor colours can be chosen; a panel that needs any
    // of these uses buildColorPickerObject.
    std::string buildColorPickerObjectDefault();
    void addPlainSticker(const std::string& id, const std::string& x, const std::string& y, int32_t width,
                         int32_t height, int32_t cornerSize, const std::string& color, const std::string& unusedText,
                         bool draggable);
    // applyChange is a string like onColorChanged before it, not a switch as its name might
    // suggest.
    void addHSLPicker(const std::string& id, const std::string& x, const std::string& y, int32_t width, int32_t height,
                      const std::string& color, const std::string& onColorChanged, const std::string& applyChange,
                      bool visible);
    // Colours come as vectors of three numbers here, while the other methods of this class take
    // theirs as text.
    std::string buildColorStripObject(const std::vector<qorVector3>& colors, const std::vector<qorRect>& rects,
                                      const std::string& x, const std::string& y, const std::string& cursor,
                                      const std::string& cursor2, int32_t width, int32_t height, int32_t spacing,
                                      bool visible);
    // images and actions have the same type and belong together by place, so an image inserted in
    // one list needs its action at the same place in the other.
    std::string buildImageStripObject(const std::vector<std::string>& images, const std::vector<std::string>& actions,
                                      const std::string& x, const std::string& y, int32_t width, int32_t height,
                                      int32_t spacing, const std::string& align, const std::string& restoreButton,
                                      const std::string& restoreAction, const std::string& uploadButton,
                                      const std::string& uploadAction);
    // Tied to one list through the two ids at the end, which must be those the list was built
    // with; groupId comes first here, the reverse of buildListViewObject.
    std::string buildImageStripObjectForColorPicker(const std::string& x, const std::string& y,
                                                    const std::string& width, int32_t height,
                                                    const std::string& position, const std::string& groupId,
                                                    const std::string& listId);

    // ---- templates shared with the layer's static ones ----
    std::string buildCheckBoxObject(const std::string& id, const std::string& x, const std::string& y,
                                    const std::string& width, int32_t height, const std::string& onClick,
                                    const std::string& label, const std::string& labelColor, int32_t fontSize,
                                    bool toggleStyle, bool banner);
    // names and swatchColors are parallel, one swatch for each name. There is no argument for data
    // or for an action on selection, so a list that needs them goes through buildListViewObject.
    std::string buildColorListViewObject(const std::string& id, const std::string& x, const std::string& y,
                                         const std::string& width, const std::string& height, int32_t itemHeight,
                                         const std::string& background, const std::vector<std::string>& names,
                                         const std::vector<std::string>& swatchColors, const std::string& itemColor,
                                         const std::string& itemColorAlt, int32_t fontSize,
                                         const std::string& textColor, bool visible);
    // Hands back a new list and leaves its argument as it was, so the result has to be used; being
    // static, it touches no builder's text.
    static std::vector<std::string> convertArray(const std::vector<std::string>& list);
    // Two heights and two font sizes keep the closed box apart from its rows: labelBoxHeight and
    // labelFontSize for the box, itemHeight and itemFontSize for the rows. tags comes by value, so
    // it can be changed inside without effect on the caller.
    std::string buildComboBoxObject(const std::string& id, const std::string& groupId, const std::string& x,
                                    const std::string& y, const std::string& width, const std::string& height,
                                    int32_t labelBoxHeight, int32_t itemHeight, const std::string& color,
                                    const std::string& comboColor, const std::string& borderColor,
                                    const std::string& labelColor, const std::vector<std::string>& texts,
                                    const std::vector<std::string>& data, std::vector<std::string> tags, bool colorTags,
                                    bool progress, bool search, const std::string& onChanged,
                                    const std::string& itemColor, const std::string& itemColorAlt,
                                    int32_t labelFontSize, int32_t itemFontSize, const std::string& itemTextColor,
                                    bool visible);
    // Keeps the argument order of buildComboBoxObject throughout, so an argument added to one
    // belongs at the same place in the other.
    void addComboBox(const std::string& id, const std::string& groupId, const std::string& x, const std::string& y,
                     const std::string& width, const std::string& height, int32_t labelBoxHeight, int32_t itemHeight,
                     const std::string& color, const std::string& comboColor, const std::string& borderColor,
                     const std::string& labelColor, const std::vector<std::string>& texts,
                     const std::vector<std::string>& data, const std::vector<std::string>& tags, bool colorTags,
                     bool progress, bool search, const std::string& onChanged, const std::string& itemColor,
                     const std::string& itemColorAlt, int32_t labelFontSize, int32_t itemFontSize,
                     const std::string& itemTextColor, bool visible);

    // These strings are public and start empty in each builder. Code that appends to them directly
    // goes past addString, so it has to escape its values itself and keep the elements properly
    // nested.
    std::string mDocument;
    std::string mEntries;
    std::string mObject;
    std::string mContent;
    // Starts false, as the field of the same name in uiGroupParams does, but belongs to the
    // builder and so outlives the group record.
    bool mNeedsAutomaticHorizontalAlignment = false;

    // Static, so the numbers run on from one builder to the next and two panels written one after
    // the other do not draw the same id; inline lets the header define them once for the whole
    // program. They are plain integers, so all builders have to run on one thread or take turns.
    static inline int32_t sGroupCount = 0;
    static inline int32_t sStripCount = 0;
    static inline int32_t sObjectCount = 0;
    // One switch for all builders: turning it on for one panel holds for every panel written
    // afterwards until it is turned off again.
    static inline bool sDisableTextFieldTextures = false;

private:
    // Appends one object entry of the type and id whose content is what `build` writes for the
    // entry's id (made up first where `id` is empty).
    void appendBuiltEntry(const std::string& type, const std::string& id,
                          const std::function<std::string(const std::string& entryId)>& build);
    // Opens an entry of the record with the record's box; closeEntry ends both.
    void openEntry(uiObjectParams& object, bool closeBox);
    // Takes no record, so it ends whatever openEntry opened last; each openEntry needs exactly one
    // of these before the next entry or the end of the group.
    void closeEntry();
    // A rect entry of the id whose box holds only the text field.
    void appendFieldInBox(bool enabled, const std::string& id, const std::string& x, const std::string& y,
                          const std::string& width, const std::string& height, const std::string& color,
                          uiTextFieldParams& field);
    // Holds the work of both toggle buttons, with their arguments less unusedText. Three bools now
    // lead the list, with ultraviolet ahead of enabled and on, so a call copied from a public
    // method needs the new first argument.
    void appendToggleButton(bool ultraviolet, bool enabled, bool on, const std::string& id, const std::string& onClick,
                            const std::string& x, const std::string& y, int32_t width, int32_t height, bool visible,
                            bool needsAlignment, bool hasLabel, const std::string& labelId,
                            const std::string& labelText, int32_t labelX, int32_t labelY, int32_t fontSize,
                            const std::string& labelColor, bool bold);

    // A record of the type placed and filled so; the rest of its box keeps the defaults
    // (enabled, visible, aligned absolutely, no corners).
    static uiObjectParams placedObject(const std::string& type, const std::string& x, const std::string& y,
                                       const std::string& width, const std::string& height, const std::string& color);
    // A button's record: an empty id leaves the one made up for the record.
    static uiObjectParams buttonObject(const std::string& id, bool enabled, bool toggle, bool visible,
                                       const std::string& x, const std::string& y, int32_t width, int32_t height,
                                       const std::string& color);
    // A line of text as high as its box, from its top.
    static uiTextFieldParams lineOfText(const std::string& x, const std::string& width, const std::string& align,
                                        const std::string& color, int32_t fontSize, const std::string& text, bool bold);
    // Fills in only the place and the three pictures; the caller sets the id, the actions and the
    // rest on the returned record before passing it to buildClickImage.
    static uiClickImageParams clickImageAt(const std::string& x, const std::string& y, const std::string& width,
                                           const std::string& height, const std::string& source,
                                           const std::string& down, const std::string& disabled);

    // What list views and combo boxes share: the colours of their rows, the bar at the right,
    // the search field, the progress bar below the rows and the pickers of colour tags.
    static uiObjectParams listBoxObject(const std::string& type, const std::string& id, const std::string& x,
                                        const std::string& y, const std::string& width, const std::string& height,
                                        const std::string& color, const std::string& borderColor, bool visible);
    // Appends to the stream it is given instead of returning text, so it has to be called while
    // the element's opening tag is still being written.
    static void addItemColors(std::string& stream, const std::string& itemColor, const std::string& itemColorAlt);
    std::string listScrollBar();
    // groupId comes before listId, as in colorTagPickers and unlike in buildListViewObject; both
    // are strings, so passing them in the other order compiles and links the field to the wrong
    // names.
    std::string listSearchField(const std::string& x, const std::string& y, const std::string& width,
                                const std::string& groupId, const std::string& listId);
    // The height at which it stands is all that a caller can choose, so list views and combo boxes
    // get the same bar.
    std::string listProgressBar(const std::string& y);
    std::string colorTagPickers(const std::string& width, int32_t itemHeight, const std::string& groupId,
                                const std::string& listId);
};

// Changes one attribute of the box of a template description (its first "HBox" or "VBox"
// child); the text stays as it was when it cannot be parsed or has no box.
void injectProperty(std::string& description, const std::string& name, const std::string& value);

// Shortens the text so that it fits `maxWidth` pixels in the regular font of the size and
// appends the suffix; a text that fits comes back unchanged. Never cuts inside a UTF-8
// character.
std::string formatStringLength(int fontSize, const std::string& text, const char* prefix, const char* suffix,
                               int maxWidth);
// The argument is a const reference and stays as it was, so a caller has to go on with the
// returned text.
std::string fixString4AdvanceTest(const std::string& text, bool flag);

// A shown group of the id and type in the box (x, y, width, height) that draws its own opaque
// background: a strip of the group's size in the colour, with a shadow. The writer sets what
// else the group needs (how it takes the mouse, a strip of another size).
uiGroupParams solidStripGroup(const std::string& id, const std::string& type, const std::string& x,
                              const std::string& y, const std::string& width, const std::string& height,
                              const std::string& colour);
