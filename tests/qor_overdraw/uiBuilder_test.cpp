// The description builder: exact texts of the core operations and templates, the geometry
// of the compound controls read back through the attribute readers, and escaping: any
// label or name comes back unchanged.
#include "app/kxToolkitWiring.h"
#include "foundation/Base64.h"
#include "foundation/HandyServices.h"
#include "foundation/myXmlDoc.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uihelpers.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "qor_overdraw/uiActions.h"
#include "qor_overdraw/uiBuilder.h"
#include "qor_overdraw/uiDescriptionTree.h"
#include "server/kxClientState.h"
#include "support/testSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace lumivane_test;

namespace {

// The saved colour sortings that list builders read live in a folder of their own.
class Folders : public ::testing::Environment {
public:
    void SetUp() override
    {
        root = new TempDir;
        root->pointFolders({"LUMIVANE_SHARED_DIR", "XDG_DATA_HOME", "HOME"});
    }
    void TearDown() override { delete root; }
    TempDir* root = nullptr;
};
const auto* gFolders = ::testing::AddGlobalTestEnvironment(new Folders);

// Every test starts with fresh id counters and the UI scale at 1.
class Builder : public ::testing::Test {
protected:
    void SetUp() override
    {
        uiBuilder::sGroupCount = uiBuilder::sStripCount = uiBuilder::sObjectCount = 0;
        uiBuilder::sDisableTextFieldTextures = false;
        uiScaler::mScale = 1;
        // The upload button asks the shell for the session's administrator right.
        kxInstallToolkitHooks();
        kxGetClientState().setCompanyAdministrator(false);
    }
    void TearDown() override { kxGetClientState().setCompanyAdministrator(false); }
};

const std::string kDefaultBoxTail = " clip='false' enabled='true' toggle='false' selected='false' opacity='255' "
                                    "shadow='false' shadowSize='0' spacing='2' isStripBox='true'";

TEST_F(Builder, GoldenTexts)
{
    struct Case {
        const char* what;
        std::function<std::string()> call;
        std::string want;
    };
    const std::vector<Case> cases = {
        {"a fresh group: one groupBox, nothing else",
         [] {
             uiBuilder b;
             uiGroupParams group;
             b.startGroup(group);
             b.finishGroup();
             return b.mDocument;
         },
         "<root><groupBox id='object1' type='strip' content='" +
             Base64::encode("<root><HBox x='0' y='0' width='100%' height='100%' color='black' "
                            "borderColor='rgba(0,0,0,0)' align='absolute'" +
                            kDefaultBoxTail +
                            " visible='false' priority='0' renderChildrenOnly='0' mouseEventsOnInvisible='1' "
                            "fadeEffect='0' detectionRectExpanded='1' maskOverPrevious='0' dynamic='0' "
                            "draggable='false' positionCentered='0' cornerSize='0' "
                            "returnTrueIfContainsMouseOnMoveEvent='false' "
                            "slightlyTransparentBackground='true'></HBox></root>") +
             "'/></root>"},
        {"the strip entry follows the group box",
         [] {
             uiBuilder b;
             uiGroupParams group;
             group.noStrip = false;
             group.stripType = "bar";
             b.startGroup(group);
             b.finishGroup();
             const size_t at = b.mDocument.find("<object64");
             return b.mDocument.substr(at, b.mDocument.find(" content=", at) - at);
         },
         "<object64 id='strip1' type = 'bar'"},
        {"the first record of a run is object1; empty box texts are left out",
         [] {
             uiBuilder b;
             uiObjectParams object;
             object.box.x = "";
             object.box.color = "";
             object.box.borderColor = "";
             object.box.align = "";
             return b.startObjectXml(object, true) + b.finishObjectXml();
         },
         "<objectXml type='rect' id='object1'><HBox y='0' width='100%' height='100%'" + kDefaultBoxTail +
             " visible='true' priority='0' renderChildrenOnly='0' mouseEventsOnInvisible='0' fadeEffect='0' "
             "detectionRectExpanded='1' maskOverPrevious='0' dynamic='0' draggable='false' positionCentered='0' "
             "cornerSize='0'></HBox></objectXml>"},
        {"numbers: 255, 0.4 and 1e+06",
         [] {
             std::string s;
             uiBuilder::addNumber(s, "a", 255);
             uiBuilder::addNumber(s, "b", 0.4f);
             uiBuilder::addNumber(s, "c", 1000000);
             uiBuilder::addNumber(s, "d", -200000);
             return s;
         },
         " a='255' b='0.4' c='1e+06' d='-200000'"},
        {"a default text field",
         [] {
             uiBuilder b;
             uiTextFieldParams field;
             return b.buildTextField(field);
         },
         "<textField x='0' y='0' width='30' height='100%' id='txt' align='left' color='black' text=' ' "
         "fontSize='12' weight='normal' number='false' numberMinValue='-200000' numberMaxValue='200000' "
         "maximumCount='255' multiline='false' native='true' topmost='false' editable='false' "
         "centerVertically='true' notexture='false'></textField>"},
        {"an editable text field with only an edit callback",
         [] {
             uiBuilder b;
             uiTextFieldParams field;
             field.editable = true;
             field.editCallback = "edited(?*)";
             return b.buildTextField(field);
         },
         "<textField x='0' y='0' width='30' height='100%' id='txt' align='left' color='black' text=' ' "
         "fontSize='12' weight='normal' number='false' numberMinValue='-200000' numberMaxValue='200000' "
         "maximumCount='255' multiline='false' native='true' topmost='false' editCallback='edited(?*)' "
         "changedCallback='edited(?*)' editable='true' centerVertically='true' notexture='true'></textField>"},
        {"a progress bar with a label",
         [] {
             uiBuilder b;
             uiProgressbarParams bar;
             bar.label = "Loading";
             return b.buildProgressbar(bar);
         },
         "<progressBar id='progress' x='0' y='0' width='100' height='16+14' range='100' "
         "color='rgba(100%,100%,100%,100%)' borderColor='rgba(0%,0%,0%,100%)' background='rgba(20%,20%,20%,100%)' "
         "textColor='rgba(100%,100%,100%,100%)' value='0' spacing='0' margin='0' barThickness='4' cornerSize='0' "
         "fontSize='12' showPercentage='true' visible='true' percentOutside='false' label='Loading' "
         "labelAlign='left' labelFontSize='10' labelHeight='14'></progressBar>"},
        {"a search field 24 high with a 16 by 16 icon",
         [] {
             uiBuilder b;
             return b.buildSearchField("find", "0", "0", "100", 24, false, "search(?*)", "white", "white", "black", 12,
                                       "toolbar/search.png", 16, 16);
         },
         "<objectXml type='rect' id='find'><HBox x='0' y='0' width='100' height='24' color='white' "
         "borderColor='white' align='absolute'" +
             kDefaultBoxTail +
             " visible='true' priority='0' renderChildrenOnly='0' mouseEventsOnInvisible='0' fadeEffect='0' "
             "detectionRectExpanded='1' maskOverPrevious='0' dynamic='0' draggable='false' positionCentered='0' "
             "cornerSize='0'></HBox><textField x='2' y='0' width='100%-16' height='100%' id='findText' "
             "align='left' color='black' fontSize='12' weight='normal' number='false' numberMinValue='-200000' "
             "numberMaxValue='200000' maximumCount='255' multiline='false' native='true' topmost='false' "
             "editCallback='search(?*)' changedCallback='search(?*)' editable='true' centerVertically='true' "
             "notexture='true'></textField><image align='absolute' x = '100%-16' y = '4' width ='16' "
             "height ='16' source ='toolbar/search.png' down ='toolbar/search.png' "
             "disabled ='toolbar/search.png'/></objectXml>"},
        {"an image button 32 by 32 in a 36 by 36 box",
         [] {
             return qorUIObjectsLayer::makeButtonObjectXML(true, "zoomIn", "a.png", "b.png", "c.png", "in()", "hold()",
                                                           "Zoom in", false, "10", "20", 32, 32, true, false, "", "", 0,
                                                           0, 12, "white", false, false);
         },
         "<root type='button'><HBox id='zoomIn' enabled='true' x='10' y='20' width='36' height='36' "
         "color='rgba(0%,0%,0%,0%)' toggle='false' visible='true' maskOverPrevious='false'/><image x='1' y='1' "
         "width='32' height='32' source='a.png' down='b.png' disabled='c.png' tooltip='Zoom in' margin='0' "
         "onClick='in()' onHold='hold()' transferAction='true'/></root>"},
        {"the simple button is 34 by 34",
         [] {
             const std::string s = qorUIObjectsLayer::makeSimpleButtonObjectXML(true, "b", "a.png", "", "", "go()", "",
                                                                                "", false, "0", "0", 32, 32, true);
             return Tree(s).attr("HBox", 0, "width") + "x" + Tree(s).attr("HBox", 0, "height");
         },
         "34x34"},
        {"the zoom scroller 200 wide: bar 152, percent field at 152, sign at 184",
         [] {
             return qorUIObjectsLayer::makeScrollerObjectXML("zoom", "c.png", "cd.png", "m.png", "p.png", "zoomTo(?*)",
                                                             "", "0", "0", 200, 20, true);
         },
         "<root type='scroller'><HBox id='zoom' x='0' y='0' width='200' height='20' color='rgba(0%,0%,0%,0%)'/>"
         "<scrollBar x='0' y='0' width='152' height='20' orientation='horizontal' change='zoomTo(?*)' "
         "range='1000' align='center' color='rgba(90%,90%,90%,100%)' body='line' barThickness='1' cursor='c.png' "
         "cursorDown='cd.png' minusButton='m.png' plusButton='p.png'/><textField id='percent' x='152' "
         "height='15' width='26' align='center' color='white' fontSize='11' text='100' emptyValue='0' "
         "editable='true' editCallback='magnificationFieldEdited(zoom?*)' number='true' maximumCount='3'/>"
         "<textField x='184' height='15' width='15' align='center' color='white' fontSize='11' text='%'/></root>"},
        {"a spacer of width 0 is vertical", [] { return qorUIObjectsLayer::makeSpacerObjectXML("0", "20", false); },
         "<root type='spacer'><VBox width='0' height='20'/></root>"},
        {"a spacer of width 10 is horizontal", [] { return qorUIObjectsLayer::makeSpacerObjectXML("10", "20", true); },
         "<root type='spacer'><HBox width='10' height='20' dynamic='true'/></root>"},
        {"an input field leaves empty texts out and writes every number and flag",
         [] {
             uiBuilder b;
             return b.buildInputFieldObject("", true, false, true, 1, 2, 300, 20, "", 10, 0, 99, "", 3, true, "", 12,
                                            "", "", "", "", "", false);
         },
         "<root x='1' y='2' width='300' height='20' topmost='true' number='true' numberMinValue='0' "
         "numberMaxValue='99' multiline='false' maxCharacters='10' cursorPosition='3' fontSize='12' "
         "native='true' secret='false'/>"},
        {"an input field's limits of a million and more keep all their digits",
         [] {
             uiBuilder b;
             return b.buildInputFieldObject("", true, false, false, 0, 0, 80, 20, "", 12, -2000000, 16777217, "", 0,
                                            false, "", 11, "", "", "", "", "", false);
         },
         "<root x='0' y='0' width='80' height='20' topmost='false' number='true' numberMinValue='-2000000' "
         "numberMaxValue='16777217' multiline='false' maxCharacters='12' cursorPosition='0' fontSize='11' "
         "native='false' secret='false'/>"},
    };
    for (const Case& c : cases) {
        SetUp();
        EXPECT_EQ(c.call(), c.want) << c.what;
    }
}

// Geometry of the compound controls, read back through the parser.
TEST_F(Builder, ControlGeometry)
{
    struct Check {
        const char* element;
        size_t index;
        const char* attribute;
        const char* want;
    };
    struct Case {
        const char* what;
        std::function<std::string()> call;
        std::vector<Check> checks;
    };
    const std::vector<Case> cases = {
        {"addScroller 250 by 16",
         [] {
             uiBuilder b;
             b.addScroller(true, "zoom", "c", "cd", "m", "p", "z(?*)", "", "0", "0", 250, 16, true, 0.5f);
             return b.mEntries;
         },
         {{"scrollBar", 0, "width", "202"},
          {"scrollBar", 0, "height", "16"},
          {"scrollBar", 0, "incrementPerStep", "0.5"},
          {"textField", 0, "x", "208"},
          {"textField", 0, "y", "0"},
          {"textField", 0, "editCallback", "magnificationFieldEdited(zoom?*)"},
          {"textField", 1, "x", "236"},
          {"textField", 1, "text", "%"},
          {"textField", 1, "changedCallback", "magnificationFieldEdited(zoom?*)"}}},
        {"addScroller 16 by 360",
         [] {
             uiBuilder b;
             b.addScroller(true, "zoom", "c", "cd", "m", "p", "z(?*)", "", "0", "0", 16, 360, true, 0);
             return b.mEntries;
         },
         {{"scrollBar", 0, "width", "16"},
          {"scrollBar", 0, "height", "340"},
          {"textField", 0, "x", "-14"},
          {"textField", 0, "y", "340"},
          {"textField", 1, "x", "13"}}},
        {"a vertical radio group",
         [] {
             uiBuilder b;
             return b.buildRadioGroup("r", false, true, "0", "0", "100", 80, 0, "black", "white", "pick(?*)", 1,
                                      {"A", "BB", ""}, {"a", "b", "c"});
         },
         {{"radioButton", 0, "y", "4"},
          {"radioButton", 1, "y", "28"},
          {"radioButton", 2, "y", "52"},
          {"radioButton", 0, "width", "28"},
          {"radioButton", 1, "width", "34"},
          {"radioButton", 2, "width", "22"},
          {"radioButton", 2, "height", "24"},
          {"radioButton", 0, "selected", "false"},
          {"radioButton", 1, "selected", "true"}}},
        {"a horizontal radio group, choice data missing for the last",
         [] {
             uiBuilder b;
             return b.buildRadioGroup("r", true, true, "0", "0", "100", 30, 0, "black", "white", "pick(?*)", 7,
                                      {"A", "BB", ""}, {"a", "b"});
         },
         {{"radioButton", 0, "x", "4"},
          {"radioButton", 1, "x", "32"},
          {"radioButton", 2, "x", "66"},
          {"radioButton", 2, "height", "30"},
          {"radioButton", 1, "selected", "false"},
          {"radioButton", 2, "data", "<absent>"}}},
        {"the default colour picker",
         [] {
             uiBuilder b;
             return b.buildColorPickerObjectDefault();
         },
         {{"HBox", 0, "width", "199"},
          {"HBox", 0, "height", "28"},
          {"HBox", 0, "visible", "false"},
          {"HBox", 0, "dismissOnClick", "0"},
          {"colorSwatch", 0, "x", "6"},
          {"colorSwatch", 0, "y", "6"},
          {"colorSwatch", 1, "x", "25"},
          {"colorSwatch", 9, "x", "177"},
          {"colorSwatch", 9, "color", "black"}}},
        {"a vertical picker 40 wide with 16-wide swatches: margin 12, gap 6",
         [] {
             uiBuilder b;
             return b.buildColorPickerObject("p", false, "0", "0", 40, 100, 0, "grey", "black", "pick(?*)", 16, 16,
                                             {"red", "green", "blue"}, true, true);
         },
         {{"HBox", 0, "height", "84"},
          {"colorSwatch", 0, "x", "12"},
          {"colorSwatch", 0, "y", "12"},
          {"colorSwatch", 1, "y", "34"},
          {"colorSwatch", 2, "y", "56"},
          {"HBox", 0, "dismissOnClick", "1"}}},
        {"an image strip of one image 100 by 20, an action missing",
         [] {
             uiBuilder b;
             return b.buildImageStripObject({"a/one.png"}, {}, "0", "0", 100, 20, 2, "left", "", "", "", "");
         },
         {{"image", 0, "x", "2"},
          {"image", 0, "width", "96"},
          {"image", 0, "height", "20"},
          {"image", 0, "onClick", "<absent>"},
          {"HBox", 0, "imageIds", "one"}}},
        {"an image strip 20 by 100 of four images",
         [] {
             uiBuilder b;
             return b.buildImageStripObject({"a.png", "b.png", "c.png", ""}, {"1", "2", "3", "4"}, "0", "0", 20, 100, 2,
                                            "left", "", "", "", "");
         },
         {{"image", 0, "y", "0"},
          {"image", 1, "y", "22"},
          {"image", 2, "y", "44"},
          {"image", 3, "y", "66"},
          {"image", 3, "height", "22"},
          {"image", 3, "width", "20"},
          {"HBox", 0, "imageIds", "a|b|c|invalid"}}},
        {"the colour-mark strip below a list, user not an administrator",
         [] {
             uiBuilder b;
             return b.buildImageStripObjectForColorPicker("0", "0", "200", 25, "below", "g", "l");
         },
         {{"HBox", 0, "x", "50%+0-100"},
          {"HBox", 0, "y", "0+12-9"},
          {"image", 0, "x", "2"},
          {"image", 1, "x", "20"},
          {"image", 10, "x", "182"},
          {"image", 10, "width", "16"},
          {"image", 11, "x", "-18"},
          {"image", 11, "width", "14"},
          {"image", 11, "onClick", "clearLocalSortedList(g,l)"},
          {"image", 12, "x", "<no image>"}}},
        {"context-menu rows at 0 and 26",
         [] {
             uiBuilder b;
             int32_t y = 0;
             b.addContextMenuItem(uiContextMenuItem("", "Copy", "copy()", true, false, "i.png", "", "", true, 16), y,
                                  true);
             b.addContextMenuItem(uiContextMenuItem("paste", "Paste", "paste()", false, false, "", "", "", false, 16),
                                  y, false);
             return "<root>" + b.mEntries + "<end y='" + std::to_string(y) + "'/></root>";
         },
         {{"HBox", 0, "y", "0"},
          {"HBox", 0, "height", "26"},
          {"textField", 0, "x", "17"},
          {"image", 0, "y", "5"},
          {"image", 0, "isDown", "true"},
          {"listItemSeparation", 0, "y", "24"},
          {"HBox", 1, "y", "26"},
          {"HBox", 1, "clickHighlight", "rgba(100%,100%,100%,100%)"},
          {"textField", 1, "x", "5"},
          {"textField", 1, "color", "grey"},
          {"object64", 1, "id", "paste"},
          {"end", 0, "y", "52"}}},
        {"list items: colour tag, swatch, none, separation",
         [] {
             uiBuilder b;
             return b.buildListItemsCollection({"a", "b", "c", "-"}, {"1", "2"},
                                               {"colorTag:Red", "swatchTag:rgb(1,0,0)", "none", "listItemSeparation"},
                                               "100", 20, "even", "odd", "white", 12);
         },
         {{"image", 0, "source64", "dG9vbGJhci9jb2xvck1hcmtSZWQucG5n"},
          {"textField", 0, "x", "20"},
          {"HBox", 0, "colorTag", "Red"},
          {"colorSwatch", 0, "width", "50"},
          {"textField", 1, "x", "58"},
          {"textField", 2, "x", "4"},
          {"HBox", 2, "data", "<absent>"},
          {"HBox", 3, "y", "60"},
          {"HBox", 3, "color", "odd"},
          {"listItem64", 3, "content", "<no listItem64>"}}},
    };
    for (const Case& c : cases) {
        SetUp();
        const Tree tree(c.call());
        ASSERT_TRUE(tree.parsed()) << c.what;
        for (const Check& check : c.checks)
            EXPECT_EQ(tree.attr(check.element, check.index, check.attribute), check.want)
                << c.what << ": " << check.element << "[" << check.index << "]." << check.attribute;
    }
}

TEST_F(Builder, UploadButtonOnlyForCompanyAdministrators)
{
    uiBuilder b;
    kxGetClientState().setCompanyAdministrator(true);
    const Tree tree(b.buildImageStripObjectForColorPicker("0", "0", "200", 25, "right", "g", "l"));
    EXPECT_EQ(tree.attr("image", 12, "x"), "204");
    EXPECT_EQ(tree.attr("image", 12, "onClick"), "uploadSortedList(g,l)");
    EXPECT_EQ(tree.attr("HBox", 0, "x"), "0+200+3");
}

TEST_F(Builder, ObjectEntriesCarryTheirIdsAndAlignment)
{
    uiBuilder b;
    uiGroupParams group;
    group.needsAutomaticHorizontalAlignment = true;
    b.startGroup(group);
    b.addRect(true, "", "0", "0", "10", "10", "red", "", false, 0);
    b.addToggleButton(true, true, "t", "flip()", "", "0", "0", 32, 32, true, false, true, "tl", "On", 40, 0, 12,
                      "white", true);
    b.addSpacer("", "8", true);
    b.finishGroup();
    const Tree tree(b.mDocument);
    ASSERT_TRUE(tree.parsed());
    // An empty id still gives an entry its own id.
    EXPECT_EQ(tree.attr("object64", 0, "id").rfind("object", 0), 0u);
    EXPECT_EQ(tree.attr("object64", 0, "needsAutomaticHorizontalAlignment"), "1");
    EXPECT_EQ(tree.attr("object64", 1, "needsAlignment"), "0");
    EXPECT_EQ(tree.attr("objectXml", 1, "id"), "t");
    EXPECT_EQ(tree.attr("HBox", 2, "width"), "36");
    EXPECT_EQ(tree.attr("HBox", 2, "selected"), "true");
    EXPECT_EQ(tree.attr("image", 0, "width"), "32");
    EXPECT_EQ(tree.attr("image", 0, "x"), "1");
    EXPECT_EQ(tree.attr("textField", 0, "width"), "200");
    EXPECT_EQ(tree.attr("object64", 2, "type"), "spacer");
    EXPECT_EQ(tree.attr("HBox", 3, "dynamic"), "1");
}

TEST_F(Builder, ButtonActionsGoToTheImageOrTheBox)
{
    for (const bool withImage : {true, false}) {
        uiBuilder b;
        b.addButton(true, "b", withImage ? "a.png" : "", "", "", "go()", "hold()", "", false, "0", "0", 20, 20, true,
                    false, "", "", 0, 0, 12, "white", false, false, 0.8f);
        const Tree tree(b.mEntries);
        EXPECT_EQ(tree.attr("HBox", 0, "onClick"), withImage ? "<absent>" : "go()");
        EXPECT_EQ(tree.attr("HBox", 0, "holdTriggerDelay"), withImage ? "<absent>" : "0.8");
        EXPECT_EQ(tree.attr("image", 0, "onHold"), "hold()");
        EXPECT_EQ(tree.attr("image", 0, "source64"), withImage ? Base64::encode("a.png") : "<absent>");
        EXPECT_EQ(tree.count("textField"), 0u);
    }
}

// Labels and names from the server keep every character and cannot change the structure
// of the description (a note's fields: tests/viewer/noteDescriptions_test.cpp).
TEST_F(Builder, EscapingRoundTrip)
{
    const std::vector<std::string> texts = {
        "O'Brien",       "say \"cheese\"",    "<b>bold</b>",       "Tom & Jerry", "a'/><textField text='x",
        "Müller — 東京", "' onClick='evil()", "&amp; stays &amp;",
    };
    for (const std::string& text : texts) {
        SetUp();
        uiBuilder b;
        uiGroupParams group;
        b.startGroup(group);
        b.addTextField(true, "f", "0", "0", "100", "20", text, 0, 12, "white", "black", "left", false);
        b.addListView("list", group.id, "0", "0", "100", "100", 20, "black", {text}, {text}, {}, false, false, false,
                      "", "a", "b", 12, "white", true);
        b.addRenameBoxObject("rn", "0", "0", "100%", "100%", "black", 300, 100, "grey", "field", 200, text, text, "",
                             12, "OK", "rename()", true);
        b.finishGroup();
        const Tree tree(b.mDocument);
        ASSERT_TRUE(tree.parsed()) << text;
        EXPECT_EQ(tree.attr("textField", 0, "text"), text);
        EXPECT_EQ(tree.attr("HBox", 3, "tooltip"), text) << "list item";
        EXPECT_EQ(tree.attr("HBox", 3, "data"), text);
        EXPECT_EQ(tree.attr("textField", 1, "text"), text);
        EXPECT_EQ(tree.attr("textField", 2, "text"), text) << "rename title";
        EXPECT_EQ(tree.attr("textField", 3, "text"), text) << "rename field";
        // Nothing was injected: the counts are those the calls write.
        EXPECT_EQ(tree.count("textField"), 5u) << text;
        EXPECT_EQ(tree.count("object64"), 3u) << text;

        // The attribute readers the objects use see the same text.
        xmlNodePtr field = tree.find("textField", 0);
        EXPECT_EQ(stringProp(field, "text", ""), text);

        // Templates escape as well.
        const Tree button(qorUIObjectsLayer::makeButtonObjectXML(true, "b", "a.png", "", "", "go()", "", text, false,
                                                                 "0", "0", 10, 10, true, true, "l", text, 0, 0, 12,
                                                                 "white", false, false));
        ASSERT_TRUE(button.parsed()) << text;
        EXPECT_EQ(button.attr("image", 0, "tooltip"), text);
        EXPECT_EQ(button.attr("textField", 0, "text"), text);
    }
}

TEST_F(Builder, ColourStripToleratesMissingRectangles)
{
    uiBuilder b;
    const Tree tree(b.buildColorStripObject({{1, 0, 0}, {0, 0.5f, 0}}, {{10, 20, 30, 60}}, "0", "0", "cur.png", "", 200,
                                            30, 2, true));
    ASSERT_TRUE(tree.parsed());
    EXPECT_EQ(tree.attr("colorSwatch", 0, "x"), "20");
    EXPECT_EQ(tree.attr("colorSwatch", 0, "width"), "40");
    EXPECT_EQ(tree.attr("colorSwatch", 0, "color"), "rgb(1,0,0)");
    EXPECT_EQ(tree.attr("colorSwatch", 1, "width"), "0");
    EXPECT_EQ(tree.attr("image", 0, "width"), "44");
    EXPECT_EQ(tree.attr("image", 0, "height"), "24");
    EXPECT_EQ(tree.count("image"), 1u);
    // Not even a first rectangle: the cursor frame is sized from an empty one.
    EXPECT_TRUE(
        Tree(b.buildColorStripObject({{1, 1, 1}}, {}, "0", "0", "cur.png", "cur2.png", 10, 10, 2, true)).parsed());
}

TEST_F(Builder, InjectProperty)
{
    std::string spacer = qorUIObjectsLayer::makeSpacerObjectXML("10", "20", false);
    injectProperty(spacer, "height", "a'b");
    EXPECT_EQ(spacer.rfind("<?xml", 0), std::string::npos);
    EXPECT_EQ(Tree(spacer).attr("HBox", 0, "height"), "a'b");
    EXPECT_EQ(Tree(spacer).attr("HBox", 0, "width"), "10");

    for (const std::string original : {"<root type='x'><image/></root>", "not xml at all <"}) {
        std::string text = original;
        injectProperty(text, "width", "5");
        EXPECT_EQ(text, original);
    }
}

TEST_F(Builder, ComboBoxLabelAndTags)
{
    uiBuilder b;
    const Tree empty(qorUIObjectsLayer::makeComboBox("combo", "g", "0", "0", 100, 20, 20, 20, "black", "grey", "white",
                                                     "white", {}, {}, {}, false, "a", "a", "white", true,
                                                     "changed(?*)"));
    ASSERT_TRUE(empty.parsed());
    EXPECT_EQ(empty.attr("textField", 0, "text"), "Select an item...");
    EXPECT_EQ(empty.attr("HBox", 0, "itemColor"), "<absent>");

    // Colour tags on and no tags given: every item gets the grey mark.
    const Tree tagged(qorUIObjectsLayer::makeComboBox("combo", "g", "0", "0", 100, 20, 20, 20, "black", "grey", "white",
                                                      "white", {"first", "second"}, {"1"}, {}, true, "a", "b", "white",
                                                      true, "changed(?*)"));
    ASSERT_TRUE(tagged.parsed());
    EXPECT_EQ(tagged.attr("textField", 0, "text"), "first");
    EXPECT_EQ(tagged.attr("HBox", 1, "colorTag"), "grey");
    EXPECT_EQ(tagged.attr("HBox", 2, "colorTag"), "grey");
    EXPECT_EQ(tagged.attr("HBox", 2, "data"), "<absent>");
    EXPECT_EQ(tagged.count("colorSwatch"), 10u);

    // A saved sorting of the list then marks its items; the single grey tag stays with the first
    // item, items after it that the sorting does not name get no mark.
    uiActions::saveColorSortingForList("combo", {"second", "third"}, {"Red"});
    const Tree sorted(qorUIObjectsLayer::makeComboBox("combo", "g", "0", "0", 100, 20, 20, 20, "black", "grey", "white",
                                                      "white", {"first", "second", "third", "fourth"}, {}, {}, true,
                                                      "a", "b", "white", true, "changed(?*)"));
    EXPECT_EQ(sorted.attr("HBox", 1, "colorTag"), "grey");
    EXPECT_EQ(sorted.attr("HBox", 2, "colorTag"), "Red");
    EXPECT_EQ(sorted.attr("HBox", 3, "colorTag"), "<absent>");
    EXPECT_EQ(sorted.attr("textField", 3, "x"), "4") << "the saved none: no mark";
    EXPECT_EQ(sorted.attr("HBox", 4, "colorTag"), "<absent>");
    // The list view reads the same store under its own id.
    const Tree list(b.buildListViewObject("combo", "g", "0", "0", "100", "100", 20, "black", {"third", "second"}, {},
                                          {}, true, false, true, "", "a", "a", 12, "white", true));
    EXPECT_EQ(list.attr("HBox", 2, "colorTag"), "<absent>");
    EXPECT_EQ(list.attr("HBox", 3, "colorTag"), "Red");
    EXPECT_EQ(list.attr("textField", 0, "editCallback"), "searchFilterList(defaultListSearch,g,combo)");
    uiActions::saveColorSortingForList("combo", {}, {});

    const Tree drop(qorUIObjectsLayer::makeDropdown("0", "0", 120, 20, "o.png", "od.png", "", "", 24, 18, "black",
                                                    "grey", "white", "white", {"a", "b", "c"}, {"1"}, "even", "odd", 12,
                                                    11, "white"));
    ASSERT_TRUE(drop.parsed());
    EXPECT_EQ(drop.attr("scrollBar", 0, "x"), "104");
    EXPECT_EQ(drop.attr("listItem", 1, "color"), "odd");
    EXPECT_EQ(drop.attr("listItem", 0, "data"), "1");
    EXPECT_EQ(drop.attr("listItem", 2, "data"), "<absent>");
}

} // namespace
