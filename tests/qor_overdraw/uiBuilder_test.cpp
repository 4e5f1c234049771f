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

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <vector>

using namespace lumivane_test;

namespace {

// The saved colour sortings that list builders read live in a folder of their own.
class Folders : public ::testing::Environment {
public:
    // GoogleTest calls this once before the first test of the program and TearDown once after the
    // last, so files written under these folders outlast a single test. A test that saves a list
    // sorting has to clear it itself, as ComboBoxLabelAndTags does at its end.
    void SetUp() override
    {
        // The directory has to exist before any test builds a list, since that is when the store
        // is read. It is held by raw pointer because its lifetime is bounded by SetUp and
        // TearDown, not by the life of this object.
        root = new TempDir;
        root->pointFolders({"LUMIVANE_SHARED_DIR", "XDG_DATA_HOME", "HOME"});
    }
    // If SetUp never ran, root is still null and the delete does nothing.
    void TearDown() override { delete root; }
    TempDir* root = nullptr;
};
// The registration is a side effect of this initializer, which runs before main, so the
// environment is known by the time the tests are started. GoogleTest takes ownership of the
// object; deleting it through the pointer would free it twice. The variable itself is never read.
const auto* gFolders = ::testing::AddGlobalTestEnvironment(new Folders);

// Every test starts with fresh id counters and the UI scale at 1.
class Builder : public ::testing::Test {
protected:
    // This also serves as a reset between cases: the table-driven tests call it again inside their
    // loops. Whatever is added here must therefore be repeatable within one test, without TearDown
    // in between.
    void SetUp() override
    {
        // The counters are static and are shared by every uiBuilder, so constructing a new builder
        // does not restart them. The expected texts contain ids such as object1 and strip1, which
        // come out only when counting starts from zero.
        uiBuilder::sGroupCount = uiBuilder::sStripCount = uiBuilder::sObjectCount = 0;
        // One case of EveryWriterKeepsItsText switches this flag on and leaves it on; without the
        // reset here the text fields of the following cases would be written differently.
        uiBuilder::sDisableTextFieldTextures = false;
        uiScaler::mScale = 1;
        // The upload button asks the shell for the session's administrator right.
        kxInstallToolkitHooks();
        // The flag lives in a client state that outlasts the test. With true left over, the
        // colour-mark strip would gain an upload image and the expectation of "<no image>" in
        // ControlGeometry would fail.
        kxGetClientState().setCompanyAdministrator(false);
    }
    // Clears the flag after the last use in a test as well, for tests of other fixtures in the
    // same program, which do not run this SetUp.
    void TearDown() override { kxGetClientState().setCompanyAdministrator(false); }
};

// The run of box attributes that the expected texts share, between the position and colour part
// and " visible=". It starts with a space and ends without one, so it can be joined directly after
// a closing quote and before the next attribute.
const std::string kDefaultBoxTail = " clip='false' enabled='true' toggle='false' selected='false' opacity='255' "
                                    "shadow='false' shadowSize='0' spacing='2' isStripBox='true'";

// Compares whole strings, so attribute order, quoting and spacing are part of the expectation,
// down to the blanks in "type = 'bar'". Parsing would hide such differences; where only some
// values matter, ControlGeometry reads them through the parser instead.
TEST_F(Builder, GoldenTexts)
{
    // A case is a label for the failure message, a call that builds the text and the text wanted.
    // The call is stored and not run while the table is built, because the id counters have to be
    // reset right before it.
    struct Case {
        const char* what;
        std::function<std::string()> call;
        std::string want;
    };
    // The table is built completely before the first call runs. The callables capture nothing, so
    // their results depend only on the static builder state that SetUp resets.
    const std::vector<Case> cases = {
        {"a fresh group: one groupBox, nothing else",
         [] {
             // The group's own description travels Base64-encoded inside the content attribute and
             // has a root element of its own. The expected value encodes the readable text with
             // the same helper, so the case pins the text and not the encoding.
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
             // Turning noStrip off is what adds the second entry. Only its opening is compared, up
             // to the content attribute, so that the case does not depend on what the strip
             // contains.
             uiBuilder b;
             uiGroupParams group;
             group.noStrip = false;
             group.stripType = "bar";
             b.startGroup(group);
             b.finishGroup();
             // The second search starts at the strip entry because the group box before it has a
             // content attribute too; searching from the beginning would find that one. If there
             // is no strip entry, the position is npos and substr throws, which GoogleTest reports
             // as a failure of the test.
             const size_t at = b.mDocument.find("<object64");
             return b.mDocument.substr(at, b.mDocument.find(" content=", at) - at);
         },
         "<object64 id='strip1' type = 'bar'"},
        {"the first record of a run is object1; empty box texts are left out",
         [] {
             // Emptying x, color, borderColor and align removes exactly those attributes from the
             // box, while y, width and height keep their defaults. An empty text therefore means
             // "do not write", not "write an empty value".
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
             // These values mark the edge of six significant digits: -200000 has six and stays
             // plain, 1000000 needs seven and turns to exponent form. The float 0.4f comes out as
             // 0.4 without its binary rounding tail.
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
             // Pins the defaults of uiTextFieldParams: changing one there changes this text.
             // Neither callback attribute is written, since both are empty, and notexture stays
             // false while the field is not editable.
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
             // Two values follow from others here. The missing changedCallback takes over the text
             // of editCallback, and notexture becomes true, although the case sets only editable
             // and editCallback.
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
             // The label makes the height an expression, 16+14, where 14 is the labelHeight
             // written further on. The sum is left in the text and not worked out by the builder.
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
             // The icon is centred vertically: (24 - 16) / 2 = 4 gives its y. Its width of 16 is
             // taken from the right, which gives both the image x and the text field width of
             // 100%-16. The field's id is the object's id with "Text" added, and one callback
             // serves as edit and changed callback.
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
             // The box is 4 larger than the image in both directions, 32 + 4 = 36, and the image
             // sits at 1,1. The actions are on the image element here and the box has none.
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
             // This template adds 2 where the full button adds 4: 32 + 2 = 34. Code that places
             // the two kinds side by side cannot use one common size.
             const std::string s = qorUIObjectsLayer::makeSimpleButtonObjectXML(true, "b", "a.png", "", "", "go()", "",
                                                                                "", false, "0", "0", 32, 32, true);
             return Tree(s).attr("HBox", 0, "width") + "x" + Tree(s).attr("HBox", 0, "height");
         },
         "34x34"},
        {"the zoom scroller 200 wide: bar 152, percent field at 152, sign at 184",
         [] {
             // The number field and its sign take 48 from the width: 200 - 48 = 152 for the bar,
             // and the field begins right there. It is 26 wide and ends at 178; the sign at 184 is
             // 15 wide and ends at 199, just inside 200.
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
             // Empty texts drop out of the result, yet 0 and false are written out. A reader can
             // thus tell an unset text from a number that is really zero. The arguments go by
             // position, so the varied values also show an exchanged pair.
             uiBuilder b;
             return b.buildInputFieldObject("", true, false, true, 1, 2, 300, 20, "", 10, 0, 99, "", 3, true, "", 12,
                                            "", "", "", "", "", false);
         },
         "<root x='1' y='2' width='300' height='20' topmost='true' number='true' numberMinValue='0' "
         "numberMaxValue='99' multiline='false' maxCharacters='10' cursorPosition='3' fontSize='12' "
         "native='true' secret='false'/>"},
        {"an input field's limits of a million and more keep all their digits",
         [] {
             // Limits of this control are not formatted like those of addNumber, which would give
             // 1e+06 style text. 16777217 is 2 to the power of 24 plus 1, the first whole number a
             // 32-bit float cannot hold; a detour through float would make it 16777216.
             uiBuilder b;
             return b.buildInputFieldObject("", true, false, false, 0, 0, 80, 20, "", 12, -2000000, 16777217, "", 0,
                                            false, "", 11, "", "", "", "", "", false);
         },
         "<root x='0' y='0' width='80' height='20' topmost='false' number='true' numberMinValue='-2000000' "
         "numberMaxValue='16777217' multiline='false' maxCharacters='12' cursorPosition='0' fontSize='11' "
         "native='false' secret='false'/>"},
    };
    // SetUp runs before each call so that ids start at 1 again. EXPECT and not ASSERT is used, so
    // one changed text does not hide the results of the cases after it.
    for (const Case& c : cases) {
        SetUp();
        EXPECT_EQ(c.call(), c.want) << c.what;
    }
}

// Geometry of the compound controls, read back through the parser.
TEST_F(Builder, ControlGeometry)
{
    // An expectation names an element, its position among the elements of that name counted from
    // 0, an attribute and the value. "<absent>" stands for an element that lacks the attribute,
    // "<no image>" and the like for an element that does not exist, so the two outcomes cannot be
    // confused.
    const std::vector<DescriptionCase> cases = {
        {"addScroller 250 by 16",
         [] {
             // The bar gets 250 - 48 = 202. The number field follows after a gap of 6, at 208, and
             // the sign 28 further on, at 236. The makeScrollerObjectXML template leaves no such
             // gap: there the field starts where the bar ends.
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
             // With the height larger than the width the layout turns: the bar keeps the full
             // width of 16 and gives up 20 of the height, 360 - 20 = 340. The number field goes
             // below it at y 340 and starts at -14, left of the scroller, because it does not fit
             // into 16.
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
             // The height is shared after taking 4 off at both ends: (80 - 8) / 3 = 24, giving y
             // 4, 28 and 52. The width follows the label, 22 plus 6 for each character: 22 for the
             // empty one, 28 for "A", 34 for "BB".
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
             // Horizontally the buttons follow one another by their own widths: 4, then 4 + 28 =
             // 32, then 32 + 34 = 66, each with the full height of 30. The selected index 7 is
             // outside the three choices and is accepted; the second button, for one, stays
             // unselected.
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
             // The numbers fit ten swatches of 16 with gaps of 3 and a margin of 6: the step is
             // 19, the last starts at 6 + 9 * 19 = 177, and the width is 177 + 16 + 6 = 199.
             // Adding a default colour changes the width as well.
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
             // The margin comes from the width, (40 - 16) / 2 = 12, and the step is 16 + 6 = 22,
             // hence y 12, 34 and 56. The height passed in, 100, is not kept: the box shrinks to
             // its content, 56 + 16 + 12 = 84.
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
             // A single image is inset by the spacing on both sides, 100 - 2 * 2 = 96. Its id is
             // the file name without folder and extension. With no action given for it the onClick
             // attribute is left out, and the shorter list is no error.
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
             // Taller than wide, so the images are stacked, at multiples of their height of 22;
             // the last ends at 88 of 100. An empty source still takes its place and appears as
             // "invalid" in imageIds, which keeps the ids in step with the images.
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
             // "below" centres the strip on the list: the x expression takes off 100, half of the
             // width of 200. The marks are 18 apart, so the eleventh starts at 2 + 10 * 18 = 182
             // and ends at 198. The clear button lies outside the strip, at -18.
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
             // The caller owns the running y: addContextMenuItem takes it by reference and moves
             // it on by the height of the row, here 26. The rows therefore start at 0 and 26, and
             // y ends at 52. The variable has to start at the wanted top of the menu.
             uiBuilder b;
             int32_t y = 0;
             b.addContextMenuItem(uiContextMenuItem("", "Copy", "copy()", true, false, "i.png", "", "", true, 16), y,
                                  true);
             // The row without an image starts its text at 5 instead of 17, and its last argument,
             // false, leaves out the separation line that the first row has at 24, inside its own
             // 26.
             b.addContextMenuItem(uiContextMenuItem("paste", "Paste", "paste()", false, false, "", "", "", false, 16),
                                  y, false);
             // Two entries side by side would be two top-level elements, which XML does not allow,
             // hence the enclosing root. The extra end element carries the final y, so that it can
             // be checked with the same kind of expectation as the rest.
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
             // The text starts where the mark leaves off: 20 after a colour tag, 58 after a swatch
             // 50 wide, 4 with no mark. Only two data values are given for four items, so the
             // third has no data attribute. A separation takes a full row, y 3 * 20 = 60, and its
             // turn in the even and odd colours, but has no listItem64.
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
    // SetUp is a protected member of the fixture, so it is handed over as a callable that captures
    // this; the counters can then be reset for a case from outside the fixture.
    expectDescriptions(cases, [this] { SetUp(); });
}

// The counterpart of the strip case in ControlGeometry, where the flag is off and image 12 does
// not exist.
TEST_F(Builder, UploadButtonOnlyForCompanyAdministrators)
{
    uiBuilder b;
    // This has to come after SetUp, which clears the flag, and before the strip is built, because
    // the decision is made while the text is written.
    kxGetClientState().setCompanyAdministrator(true);
    const Tree tree(b.buildImageStripObjectForColorPicker("0", "0", "200", 25, "right", "g", "l"));
    // The thirteenth image lies just outside the strip, 200 + 4, opposite the clear button on the
    // left. It is appended after the others, so the indexes of the marks are the same with and
    // without the right.
    EXPECT_EQ(tree.attr("image", 12, "x"), "204");
    EXPECT_EQ(tree.attr("image", 12, "onClick"), "uploadSortedList(g,l)");
    // On the right side the offset is the list's x plus its width plus 3, left as an expression.
    // The width of the list arrives as text and may itself be a percentage.
    EXPECT_EQ(tree.attr("HBox", 0, "x"), "0+200+3");
}

// Reads positions across a complete group. The indexes count through the encoded contents too:
// HBox 0 is the group's own box, then come the rectangle, the toggle button and the spacer. Adding
// a box to any of these writers shifts the numbers after it.
TEST_F(Builder, ObjectEntriesCarryTheirIdsAndAlignment)
{
    uiBuilder b;
    uiGroupParams group;
    // The setting is made on the group, but is checked below on the object64 entry of the first
    // object: it is passed on to the entries and has to be set before startGroup.
    group.needsAutomaticHorizontalAlignment = true;
    b.startGroup(group);
    b.addRect(true, "", "0", "0", "10", "10", "red", "", false, 0);
    b.addToggleButton(true, true, "t", "flip()", "", "0", "0", 32, 32, true, false, true, "tl", "On", 40, 0, 12,
                      "white", true);
    b.addSpacer("", "8", true);
    b.finishGroup();
    const Tree tree(b.mDocument);
    // A document that does not parse would make every check below fail with no useful message, so
    // the test stops here.
    ASSERT_TRUE(tree.parsed());
    // An empty id still gives an entry its own id.
    EXPECT_EQ(tree.attr("object64", 0, "id").rfind("object", 0), 0u);
    EXPECT_EQ(tree.attr("object64", 0, "needsAutomaticHorizontalAlignment"), "1");
    EXPECT_EQ(tree.attr("object64", 1, "needsAlignment"), "0");
    EXPECT_EQ(tree.attr("objectXml", 1, "id"), "t");
    // The toggle button follows the same sizes as the image button: a box of 32 + 4 = 36 around an
    // image of 32 at 1.
    EXPECT_EQ(tree.attr("HBox", 2, "width"), "36");
    EXPECT_EQ(tree.attr("HBox", 2, "selected"), "true");
    EXPECT_EQ(tree.attr("image", 0, "width"), "32");
    EXPECT_EQ(tree.attr("image", 0, "x"), "1");
    EXPECT_EQ(tree.attr("textField", 0, "width"), "200");
    // A spacer with an empty width is written as an HBox, unlike one of width "0", which
    // GoldenTexts shows as a VBox. The empty text means no width was given, not a width of zero.
    EXPECT_EQ(tree.attr("object64", 2, "type"), "spacer");
    EXPECT_EQ(tree.attr("HBox", 3, "dynamic"), "1");
}

// The click target depends on whether a picture is given. With one, the image takes the click and
// the box carries neither onClick nor a hold delay; without one, the box has to take the click
// itself.
TEST_F(Builder, ButtonActionsGoToTheImageOrTheBox)
{
    for (const bool withImage : {true, false}) {
        uiBuilder b;
        b.addButton(true, "b", withImage ? "a.png" : "", "", "", "go()", "hold()", "", false, "0", "0", 20, 20, true,
                    false, "", "", 0, 0, 12, "white", false, false, 0.8f);
        const Tree tree(b.mEntries);
        EXPECT_EQ(tree.attr("HBox", 0, "onClick"), withImage ? "<absent>" : "go()");
        EXPECT_EQ(tree.attr("HBox", 0, "holdTriggerDelay"), withImage ? "<absent>" : "0.8");
        // Holds in both rounds: the image element is written even with an empty picture name. The
        // next check shows the same, because it expects "<absent>", a missing attribute, and not a
        // missing element.
        EXPECT_EQ(tree.attr("image", 0, "onHold"), "hold()");
        EXPECT_EQ(tree.attr("image", 0, "source64"), withImage ? Base64::encode("a.png") : "<absent>");
        // An empty label writes no text field at all, so a button without text does not show up in
        // the counts.
        EXPECT_EQ(tree.count("textField"), 0u);
    }
}

// Labels and names from the server keep every character and cannot change the structure
// of the description (a note's fields: tests/viewer/noteDescriptions_test.cpp).
TEST_F(Builder, EscapingRoundTrip)
{
    // The texts cover what could break an attribute in single quotes: the quote itself, angle
    // brackets, ampersands, characters outside ASCII, a quote followed by an extra attribute, and
    // one followed by a whole element. The last is already escaped and must come back with its
    // entities as text, not decoded a second time.
    const std::vector<std::string> texts = {
        "O'Brien",       "say \"cheese\"",    "<b>bold</b>",       "Tom & Jerry", "a'/><textField text='x",
        "Müller — 東京", "' onClick='evil()", "&amp; stays &amp;",
    };
    for (const std::string& text : texts) {
        SetUp();
        uiBuilder b;
        uiGroupParams group;
        b.startGroup(group);
        // The same text goes through the different routes by which it can enter a description: a
        // plain field here, list labels and data next, then the title and the preset value of a
        // rename box.
        b.addTextField(true, "f", "0", "0", "100", "20", text, 0, 12, "white", "black", "left", false);
        // The text is used for both the label and the data of the one item. These are separate
        // attributes on the way out, tooltip and data, and are checked separately below.
        b.addListView("list", group.id, "0", "0", "100", "100", 20, "black", {text}, {text}, {}, false, false, false,
                      "", "a", "b", 12, "white", true);
        b.addRenameBoxObject("rn", "0", "0", "100%", "100%", "black", 300, 100, "grey", "field", 200, text, text, "",
                             12, "OK", "rename()", true);
        b.finishGroup();
        // Reading back happens after finishGroup, when the entries have been encoded into the
        // document. The text has then been escaped at its own level and wrapped in Base64, and
        // both steps must undo exactly.
        const Tree tree(b.mDocument);
        ASSERT_TRUE(tree.parsed()) << text;
        // The field numbers follow the order of the add calls: 0 is the plain field, 1 the list
        // item, 2 and 3 belong to the rename box. Reordering the calls above means renumbering
        // these checks.
        EXPECT_EQ(tree.attr("textField", 0, "text"), text);
        EXPECT_EQ(tree.attr("HBox", 3, "tooltip"), text) << "list item";
        EXPECT_EQ(tree.attr("HBox", 3, "data"), text);
        EXPECT_EQ(tree.attr("textField", 1, "text"), text);
        EXPECT_EQ(tree.attr("textField", 2, "text"), text) << "rename title";
        EXPECT_EQ(tree.attr("textField", 3, "text"), text) << "rename field";
        // Nothing was injected: the counts are those the calls write.
        EXPECT_EQ(tree.count("textField"), 5u) << text;
        // One entry for each of the three add calls. A text that managed to close its attribute
        // could leave the values above intact and still add elements, which only a count reveals.
        EXPECT_EQ(tree.count("object64"), 3u) << text;

        // The attribute readers the objects use see the same text.
        xmlNodePtr field = tree.find("textField", 0);
        // The third argument is the value for a missing attribute. None of the texts is empty, so
        // the fallback cannot be mistaken for a correct result.
        EXPECT_EQ(stringProp(field, "text", ""), text);

        // Templates escape as well.
        const Tree button(qorUIObjectsLayer::makeButtonObjectXML(true, "b", "a.png", "", "", "go()", "", text, false,
                                                                 "0", "0", 10, 10, true, true, "l", text, 0, 0, 12,
                                                                 "white", false, false));
        // An ASSERT ends the whole test and not just this round, so the text is printed to show
        // which of them broke the template.
        ASSERT_TRUE(button.parsed()) << text;
        EXPECT_EQ(button.attr("image", 0, "tooltip"), text);
        EXPECT_EQ(button.attr("textField", 0, "text"), text);
    }
}

// Two colours with one rectangle: the second swatch is still written, with width 0, and the strip
// keeps one swatch for each colour.
TEST_F(Builder, ColourStripToleratesMissingRectangles)
{
    uiBuilder b;
    const Tree tree(b.buildColorStripObject({{1, 0, 0}, {0, 0.5f, 0}}, {{10, 20, 30, 60}}, "0", "0", "cur.png", "", 200,
                                            30, 2, true));
    ASSERT_TRUE(tree.parsed());
    // The rectangle {10, 20, 30, 60} is read as top, left, bottom, right: x is the second number,
    // 20, and the width the fourth minus the second, 60 - 20 = 40.
    EXPECT_EQ(tree.attr("colorSwatch", 0, "x"), "20");
    EXPECT_EQ(tree.attr("colorSwatch", 0, "width"), "40");
    EXPECT_EQ(tree.attr("colorSwatch", 0, "color"), "rgb(1,0,0)");
    EXPECT_EQ(tree.attr("colorSwatch", 1, "width"), "0");
    // The cursor frame goes around the first rectangle with the margin of 2 on each side: 40 + 2 *
    // 2 = 44 wide and (30 - 10) + 2 * 2 = 24 high.
    EXPECT_EQ(tree.attr("image", 0, "width"), "44");
    EXPECT_EQ(tree.attr("image", 0, "height"), "24");
    // The second cursor name is empty in this call, and no image element is written for it.
    EXPECT_EQ(tree.count("image"), 1u);
    // Not even a first rectangle: the cursor frame is sized from an empty one.
    EXPECT_TRUE(
        Tree(b.buildColorStripObject({{1, 1, 1}}, {}, "0", "0", "cur.png", "cur2.png", 10, 10, 2, true)).parsed());
}

// injectProperty changes the text in place, so the checks read the same variable afterwards.
TEST_F(Builder, InjectProperty)
{
    std::string spacer = qorUIObjectsLayer::makeSpacerObjectXML("10", "20", false);
    // The value contains an apostrophe, which would end the attribute if it were pasted in as it
    // is. It replaces the height of 20 already there and does not add a second attribute, which
    // would make the XML invalid.
    injectProperty(spacer, "height", "a'b");
    // Writing out a whole XML document normally puts a declaration in front. Descriptions are
    // embedded in other descriptions, where a declaration in the middle is not allowed, so the
    // result must start without one.
    EXPECT_EQ(spacer.rfind("<?xml", 0), std::string::npos);
    EXPECT_EQ(Tree(spacer).attr("HBox", 0, "height"), "a'b");
    EXPECT_EQ(Tree(spacer).attr("HBox", 0, "width"), "10");

    // Two inputs with nothing to change: a document whose root has an image but no box, and text
    // that does not parse. Both must come back byte for byte, not reformatted and not emptied.
    for (const std::string original : {"<root type='x'><image/></root>", "not xml at all <"}) {
        // A working copy, since the call edits its argument and the comparison needs the untouched
        // text.
        std::string text = original;
        injectProperty(text, "width", "5");
        EXPECT_EQ(text, original);
    }
}

// The first half checks the text shown in the closed box and the default marks, the second half
// the effect of a sorting saved on disk. The order counts: the grey marks are checked before
// anything is saved under the id "combo".
TEST_F(Builder, ComboBoxLabelAndTags)
{
    uiBuilder b;
    const Tree empty(qorUIObjectsLayer::makeComboBox("combo", "g", "0", "0", 100, 20, 20, 20, "black", "grey", "white",
                                                     "white", {}, {}, {}, false, "a", "a", "white", true,
                                                     "changed(?*)"));
    ASSERT_TRUE(empty.parsed());
    // With no items there is no first label to show, so a fixed prompt takes its place; below,
    // with items, the first label is shown.
    EXPECT_EQ(empty.attr("textField", 0, "text"), "Select an item...");
    EXPECT_EQ(empty.attr("HBox", 0, "itemColor"), "<absent>");

    // Colour tags on and no tags given: every item gets the grey mark.
    const Tree tagged(qorUIObjectsLayer::makeComboBox("combo", "g", "0", "0", 100, 20, 20, 20, "black", "grey", "white",
                                                      "white", {"first", "second"}, {"1"}, {}, true, "a", "b", "white",
                                                      true, "changed(?*)"));
    ASSERT_TRUE(tagged.parsed());
    EXPECT_EQ(tagged.attr("textField", 0, "text"), "first");
    // HBox 0 is the combo box itself, so items are counted from 1 here. In the list view with a
    // search field further down they start at 2.
    EXPECT_EQ(tagged.attr("HBox", 1, "colorTag"), "grey");
    EXPECT_EQ(tagged.attr("HBox", 2, "colorTag"), "grey");
    // One data value for two items: the second goes without the attribute and does not reuse the
    // first value.
    EXPECT_EQ(tagged.attr("HBox", 2, "data"), "<absent>");
    EXPECT_EQ(tagged.count("colorSwatch"), 10u);

    // A saved sorting of the list then marks its items; the single grey tag stays with the first
    // item, items after it that the sorting does not name get no mark.
    uiActions::saveColorSortingForList("combo", {"second", "third"}, {"Red"});
    const Tree sorted(qorUIObjectsLayer::makeComboBox("combo", "g", "0", "0", 100, 20, 20, 20, "black", "grey", "white",
                                                      "white", {"first", "second", "third", "fourth"}, {}, {}, true,
                                                      "a", "b", "white", true, "changed(?*)"));
    // Items are matched to the sorting by label: "second" is Red wherever it stands. "third" is in
    // the sorting but has no colour of its own there, as only one was given for two names, and
    // "fourth" is not in it at all.
    EXPECT_EQ(sorted.attr("HBox", 1, "colorTag"), "grey");
    EXPECT_EQ(sorted.attr("HBox", 2, "colorTag"), "Red");
    EXPECT_EQ(sorted.attr("HBox", 3, "colorTag"), "<absent>");
    // 4 is where the text starts when there is no mark; a tagged item starts at 20, as the list
    // item case in ControlGeometry shows.
    EXPECT_EQ(sorted.attr("textField", 3, "x"), "4") << "the saved none: no mark";
    EXPECT_EQ(sorted.attr("HBox", 4, "colorTag"), "<absent>");
    // The list view reads the same store under its own id.
    const Tree list(b.buildListViewObject("combo", "g", "0", "0", "100", "100", 20, "black", {"third", "second"}, {},
                                          {}, true, false, true, "", "a", "a", 12, "white", true));
    // The list has the two items in the opposite order to the sorting, and the colour follows the
    // label: "third", now first, has none and "second" has Red. A lookup by position would give
    // the reverse.
    EXPECT_EQ(list.attr("HBox", 2, "colorTag"), "<absent>");
    EXPECT_EQ(list.attr("HBox", 3, "colorTag"), "Red");
    // The search callback carries the group and the list id, by which the filter finds its list.
    // As field 0 it comes before the items, so labels in a searchable list start at index 1.
    EXPECT_EQ(list.attr("textField", 0, "editCallback"), "searchFilterList(defaultListSearch,g,combo)");
    // Overwrites the saved sorting with an empty one. The folder is shared by the whole run, and
    // EveryWriterKeepsItsText builds lists and combo boxes with tags; a sorting left under "combo"
    // would change their texts, depending on the order of the tests.
    uiActions::saveColorSortingForList("combo", {}, {});

    // The scroll bar takes the last 16 of the width, 120 - 16 = 104. Item colours alternate from
    // even at index 0, and data runs out after the first item, as in the other lists.
    const Tree drop(qorUIObjectsLayer::makeDropdown("0", "0", 120, 20, "o.png", "od.png", "", "", 24, 18, "black",
                                                    "grey", "white", "white", {"a", "b", "c"}, {"1"}, "even", "odd", 12,
                                                    11, "white"));
    ASSERT_TRUE(drop.parsed());
    EXPECT_EQ(drop.attr("scrollBar", 0, "x"), "104");
    EXPECT_EQ(drop.attr("listItem", 1, "color"), "odd");
    EXPECT_EQ(drop.attr("listItem", 0, "data"), "1");
    EXPECT_EQ(drop.attr("listItem", 2, "data"), "<absent>");
}

// Every writer's whole text for representative inputs, against the texts recorded in
// tests/data/descriptions/uiBuilderWriters.txt: a description that changes by one byte
// changes what the loader builds. Base64 contents are shown decoded (content={...}) so a
// difference can be read. With LUMIVANE_RECORD_DESCRIPTIONS set to a file name the texts
// written now go there, to be read and taken over when a description is changed on purpose.
std::string readable(const std::string& text)
{
    // The closing part of the search has to fit this opening quote. Contents written with double
    // quotes would not be recognised and would stay encoded.
    static const std::string kOpen = "content='";
    std::string out;
    size_t at = 0;
    // The search and the test for its end share the condition, so the body only runs with a valid
    // position. Each round continues behind the previous attribute, at the position in at.
    for (size_t found; (found = text.find(kOpen, at)) != std::string::npos;) {
        // Base64 uses no apostrophe, so the next one is certain to end the value. With the opening
        // at 3 and 8 characters of content, the content starts at 3 + 9 = 12, end is 20, the
        // length is 20 - 3 - 9 = 8 and the search goes on at 21.
        const size_t end = text.find('\'', found + kOpen.size());
        // Without a closing quote there is no complete value to decode; leaving the loop hands the
        // rest to the final line, which copies it as it is.
        if (end == std::string::npos)
            break;
        // Decoded content can hold encoded content again, a group its objects and an object its
        // list items, so the result goes through the same function. The recursion ends because
        // decoding shortens the text at every level.
        out += text.substr(at, found - at) + "content={" +
               readable(Base64::decode(text.substr(found + kOpen.size(), end - found - kOpen.size()))) + "}";
        at = end + 1;
    }
    // Adds what follows the last attribute. For a text without any content attribute, at is still
    // 0 and the input is returned unchanged, which is where the recursion stops.
    return out + text.substr(at);
}

// Reads a plain text format: a line "== name" opens a record and the lines up to the next such
// line are its text. EveryWriterKeepsItsText writes the same format, so a recorded file can be
// read back here without conversion.
std::map<std::string, std::string> recordedDescriptions()
{
    std::map<std::string, std::string> texts;
    std::istringstream in(readFile(testDataDir() / "descriptions" / "uiBuilderWriters.txt"));
    std::string line, name;
    // The flag first tells whether the current record has no line yet. It is declared in the loop
    // head but set again at each heading.
    for (bool first = true; std::getline(in, line);) {
        // Asking rfind to look at position 0 only makes this a test for a prefix. A description
        // line that itself began with "== " would be taken for a heading and split its record.
        if (line.rfind("== ", 0) == 0) {
            name = line.substr(3);
            // The bare lookup creates an empty record on purpose: a writer whose recorded text has
            // no lines must still be found and counted.
            texts[name];
            first = true;
        } else if (!name.empty()) {
            // The line break is put in front of every line but the first, so "a" and "b" become
            // "a\nb" with no break at the end. This matches the text before the recorder added its
            // own final break. Lines before the first heading have no name and are skipped.
            texts[name] += (first ? "" : "\n") + line;
            first = false;
        }
    }
    return texts;
}

// A case is looked up by its name, which therefore has to be unique and to agree with the heading
// in the recorded file. Renaming a case means renaming its record too.
TEST_F(Builder, EveryWriterKeepsItsText)
{
    // Unlike the case type in GoldenTexts, the call receives its builder. The loop can then create
    // it after the reset, and the wrapper below can read the entries from the same object.
    struct Case {
        const char* name;
        std::function<std::string(uiBuilder&)> call;
    };
    // The "add" writers append entries; the group's own text comes with them where asked.
    auto entries = [](std::function<void(uiBuilder&)> add) {
        // The inner callable copies add, because it is stored in the table and runs long after
        // this call has returned; a reference to the parameter would be dangling by then. It
        // returns the builder's entries directly, without startGroup and finishGroup around them.
        return [add](uiBuilder& b) {
            add(b);
            return b.mEntries;
        };
    };
    const std::vector<Case> cases = {
        {"group with strip",
         [](uiBuilder& b) {
             // The order is startGroup, entries, finishGroup, and only then is mDocument read: the
             // entries collected in between reach the document when the group is finished.
             uiGroupParams group;
             group.noStrip = false;
             group.needsAutomaticHorizontalAlignment = true;
             group.returnTrueIfContainsMouseOnMoveEvent = true;
             b.startGroup(group);
             b.addSpacer("10", "20", false);
             b.finishGroup();
             return b.mDocument;
         }},
        {"object closed",
         [](uiBuilder& b) {
             uiObjectParams object;
             object.type = "sticker";
             return b.startObject(object, true);
         }},
        {"object open",
         [](uiBuilder& b) {
             uiObjectParams object;
             object.id = "";
             object.box.shadow = true;
             return b.startObject(object, false) + b.finishObject("rect");
         }},
        {"click image",
         [](uiBuilder& b) {
             // Designated initializers must follow the order in which the struct declares its
             // members, so reordering the struct stops this from compiling. The extra attributes
             // are given as ready text with their own leading space.
             uiClickImageParams p{.id = "i",
                                  .source = "a.png",
                                  .down = "b.png",
                                  .disabled = "c.png",
                                  .tooltip = "tip",
                                  .margin = 3,
                                  .onClick = "c()",
                                  .onHold = "h()",
                                  .onRelease = "r()",
                                  .isDown = true,
                                  .extraAttributes = " extra='1'"};
             return b.buildClickImage(p);
         }},
        {"image",
         [](uiBuilder& b) {
             uiImageParams p{.id = "i", .source = "a.png", .tooltip = "tip", .preserveRatio = false};
             return b.buildImage(p);
         }},
        {"text field multiline with background",
         [](uiBuilder& b) {
             uiTextFieldParams p{.text64 = "dGV4dA==",
                                 .editCallback = "edited()",
                                 .changedCallback = "changed()",
                                 .multiline = true,
                                 .emptyValue = "none",
                                 .backgroundColor = "white",
                                 .tooltip = "tip"};
             return b.buildTextField(p);
         }},
        {"text field number without textures",
         [](uiBuilder& b) {
             // The flag is static and stays set after this case. The loop's SetUp clears it before
             // the next one.
             uiBuilder::sDisableTextFieldTextures = true;
             uiTextFieldParams p;
             p.number = true;
             return b.buildTextField(p);
         }},
        {"scroll bar horizontal",
         [](uiBuilder& b) {
             uiScrollbarParams p{.id = "s", .horizontal = true, .change = "moved(?*)", .incrementPerStep = 2.5f};
             return b.buildScrollbar(p);
         }},
        {"progress bar",
         [](uiBuilder& b) {
             uiProgressbarParams p;
             return b.buildProgressbar(p);
         }},
        {"basic label button",
         [](uiBuilder& b) {
             return b.buildBasicLabelButton(false, "", "go()", "", true, false, "1", "2", 80, 22, "OK", 3, 0, 11,
                                            "white", true, "grey", "over", "click");
         }},
        {"rect", [](uiBuilder& b) { return b.buildRect(false, "r", "1", "2", "3", "4", "red", "click()"); }},
        {"search field without icon",
         [](uiBuilder& b) {
             return b.buildSearchField("", "1", "2", "100", 20, true, "find(?*)", "white", "grey", "black", 11, "", 0,
                                       0);
         }},
        {"add rect", entries([](uiBuilder& b) { b.addRect(false, "r", "1", "2", "3", "4", "red", "go()", true, 5); })},
        {"add button with image and label", entries([](uiBuilder& b) {
             b.addButton(true, "", "a.png", "b.png", "c.png", "go()", "hold()", "tip", true, "1", "2", 20, 24, true,
                         true, "lab", "Label", 3, 4, 11, "white", true, true, 0.6f);
         })},
        {"add button without image", entries([](uiBuilder& b) {
             b.addButtonW(false, "b", "", "", "", "go()", "", "", false, "1", "2", 20, 24, false, false, "", "", 0, 0,
                          12, "white", false, false, 0.4f);
         })},
        {"add basic icon button", entries([](uiBuilder& b) {
             b.addBasicIconButton(true, "", "a.png", "b.png", "c.png", "go()", "up()", "tip", true, "1", "2", 20, 24,
                                  false);
         })},
        {"add basic label button", entries([](uiBuilder& b) {
             b.addBasicLabelButton(true, "", "go()", "", false, true, "1", "2", 80, 22, "OK", 3, 0, 11, "white", false);
         })},
        {"add toggle button", entries([](uiBuilder& b) {
             b.addToggleButton(true, true, "", "flip()", "", "1", "2", 32, 16, true, false, true, "tl", "On", 40, 5, 12,
                               "white", true);
         })},
        {"add toggle button for the ultraviolet choice", entries([](uiBuilder& b) {
             // Two calls in one case: their entries are appended to the same builder, so the
             // recorded text also shows that the second does not disturb the first.
             b.addToggleButtonV(false, false, "uv", "flip()", "", "1", "2", 32, 16, false, true, true, "tl", "UV", 40,
                                5, 12, "white", false);
             b.addToggleButtonV(true, true, "uv2", "flip()", "", "1", "2", 32, 16, true, true, false, "", "", 0, 0, 12,
                                "white", false);
         })},
        {"add spacers", entries([](uiBuilder& b) {
             b.addSpacer("", "8", true);
             b.addSpacerW("8", "", false);
         })},
        {"add text field", entries([](uiBuilder& b) {
             b.addTextField(false, "t", "1", "2", "100", "20", "Text", 4, 11, "white", "black", "right", true);
         })},
        {"add text edit field", entries([](uiBuilder& b) {
             b.addTextEditField(true, "e", true, 5, "1", "2", 100, 20, true, "12", "0", "edited()", "changed()", 4, 11,
                                "white", "black", "center");
         })},
        {"add scroller without number field", entries([](uiBuilder& b) {
             // This and the next two cases cover the layouts of the scroller: without the number
             // field, wide with it and tall with it. Which of the last two applies follows from
             // width and height alone, 200 by 16 against 16 by 200.
             b.addScroller(false, "s", "c", "cd", "m", "p", "z(?*)", "", "1", "2", 200, 16, false, 1);
         })},
        {"add scroller wide with number field", entries([](uiBuilder& b) {
             b.addScroller(true, "s", "c", "cd", "m", "p", "z(?*)", "", "1", "2", 200, 16, true, 0);
         })},
        {"add scroller tall with number field", entries([](uiBuilder& b) {
             b.addScroller(true, "s", "c", "cd", "m", "p", "z(?*)", "", "1", "2", 16, 200, true, 0);
         })},
        {"add title bar that hides", entries([](uiBuilder& b) {
             b.addTitleBar("Title", "1", "2", "100%", "20", "grey", "white", true, true, "max()", false, true);
         })},
        {"add title bar that minimizes", entries([](uiBuilder& b) {
             b.addTitleBar("Title", "1", "2", "100%", "20", "grey", "white", false, false, "", true, false);
         })},
        {"add search field", entries([](uiBuilder& b) {
             b.addSearchFieldObject("find", "1", "2", "100", 21, false, "find(?*)", "white", "grey", "black", 12,
                                    "toolbar/search.png", 15, 17);
         })},
        {"add rename box", entries([](uiBuilder& b) {
             // The sizes are odd, so halving any of them leaves a remainder and the recorded text
             // also fixes how it is rounded.
             b.addRenameBoxObject("rn", "0", "0", "100%", "100%", "black", 301, 101, "grey", "field", 201, "Rename",
                                  "old", "", 12, "OK", "rename()", false);
         })},
        {"input field with every text",
         [](uiBuilder& b) {
             // The numbers run from 1 to 9 and the texts differ from one another, so two arguments
             // exchanged on the way show up in the result.
             return b.buildInputFieldObject("", false, true, false, 1, 2, 3, 4, "t", 5, 6, 7, "e", 8, false, "f", 9,
                                            "bg", "fg", "sel", "ret()", "chg()", true);
         }},
        {"list item separation",
         [](uiBuilder& b) { return b.buildListItemSeparationObject("1", "2", "100", 3, "grey"); }},
        {"list items of every mark",
         [](uiBuilder& b) {
             // Goes through the marks one by one, including a prefix with nothing after it,
             // "colorTag:" and "swatchTag:", and the empty mark. Data ends after the third item,
             // so the later ones also show the missing case.
             return b.buildListItemsCollectionA(
                 {"a", "b", "c", "d", "e", "f", "-"}, {"1", "2", "3"},
                 {"", "none", "colorTag:", "colorTag:Red", "swatchTag:", "swatchTag:blue", "listItemSeparation"}, "100",
                 20, "even", "odd", "white", 12);
         }},
        {"list item with its id and an unknown mark",
         [](uiBuilder& b) {
             // "other" has none of the known prefixes and is not one of the fixed words, so the
             // case records what a mark nobody has defined turns into.
             return b.buildListItemObject("1", "2", "100", 20, "t", "d", "other", "c", "w", 10, "li");
         }},
        {"list items with one mark for all",
         [](uiBuilder& b) {
             return b.buildListItemsCollection({"a", "b"}, {}, {"colorTag:Blue"}, "50", 10, "e", "o", "w", 9);
         }},
        {"list view with search, tags and progress",
         [](uiBuilder& b) {
             return b.buildListViewObject("list", "g", "1", "2", "100", "200", 20, "black", {"a", "b"}, {"1", "2"}, {},
                                          true, true, true, "sel()", "a", "b", 12, "white", false);
         }},
        {"add list view", entries([](uiBuilder& b) {
             b.addListView("list", "g", "1", "2", "100", "200", 20, "black", {"a"}, {"1"}, {"none"}, false, false,
                           false, "", "a", "a", 12, "white", true);
         })},
        {"context menu rows", entries([](uiBuilder& b) {
             // Starting at 3 and not at 0 shows that the rows build on the value handed in. With
             // rows of 26, the second starts at 3 + 26 = 29.
             int32_t y = 3;
             b.addContextMenuItem(
                 uiContextMenuItem("", "Copy", "copy()", true, false, "i.png", "d.png", "x.png", true, 16), y, true);
             b.addContextMenuItem(uiContextMenuItem("paste", "Paste", "paste()", false, false, "", "", "", false, 16),
                                  y, false);
         })},
        {"add radio group", entries([](uiBuilder& b) {
             b.addRadioGroup("r", true, false, "1", "2", "100", 30, 4, "black", "white", "pick(?*)", 1, {"A", "BB"},
                             {"a"});
         })},
        {"vertical radio group",
         [](uiBuilder& b) {
             return b.buildRadioGroup("r", false, true, "1", "2", "100", 80, 0, "black", "white", "", 0, {"A"}, {});
         }},
        {"add colour picker", entries([](uiBuilder& b) {
             b.addColorPicker64("p", false, "1", "2", 40, 100, 3, "grey", "black", "pick(?*)", 16, 16, {"red", "green"},
                                true, true);
         })},
        {"default colour picker", [](uiBuilder& b) { return b.buildColorPickerObjectDefault(); }},
        {"add sticker",
         entries([](uiBuilder& b) { b.addPlainSticker("st", "1", "2", 30, 40, 5, "yellow", "", true); })},
        {"add HSL picker",
         entries([](uiBuilder& b) { b.addHSLPicker("hsl", "1", "2", 30, 40, "red", "changed()", "apply()", false); })},
        {"colour strip",
         [](uiBuilder& b) {
             return b.buildColorStripObject({{1, 0, 0}, {0, 0.5f, 0}}, {{10, 20, 30, 60}, {1, 2, 3, 4}}, "1", "2",
                                            "cur.png", "cur2.png", 200, 30, 2, false);
         }},
        {"image strip with restore",
         [](uiBuilder& b) {
             return b.buildImageStripObject({"a/one.png", "two.png"}, {"1()"}, "1", "2", 100, 20, 2, "left", "download",
                                            "restore()", "upload", "upload()");
         }},
        {"colour-mark strip right of an administrator's list",
         [](uiBuilder& b) {
             // Set inside the case because the loop resets the flag before each call. The next
             // case builds the same strip and relies on that reset to get the version without the
             // upload image.
             kxGetClientState().setCompanyAdministrator(true);
             return b.buildImageStripObjectForColorPicker("1", "2", "200", 25, "right", "g", "l");
         }},
        {"colour-mark strip elsewhere",
         [](uiBuilder& b) { return b.buildImageStripObjectForColorPicker("1", "2", "200", 25, "above", "g", "l"); }},
        {"image button template with label",
         [](uiBuilder&) {
             // The template functions are static and need no builder; the unnamed parameter is
             // there to fit the type of the table.
             return qorUIObjectsLayer::makeButtonObjectXML(false, "b", "a.png", "b.png", "c.png", "in()", "hold()",
                                                           "tip", true, "1", "2", 32, 30, false, true, "l", "Label", 3,
                                                           4, 11, "white", true, true);
         }},
        {"image button template with release",
         [](uiBuilder&) {
             return qorUIObjectsLayer::makeButtonObjectXML_EXT(true, "b", "a.png", "", "", "in()", "up()", "", "",
                                                               false, "1", "2", 32, 30, true, true, "l", "Label", 3, 4,
                                                               11, "white", false, false);
         }},
        {"simple button template",
         [](uiBuilder&) {
             return qorUIObjectsLayer::makeSimpleButtonObjectXML(true, "b", "a.png", "b.png", "", "go()", "h()", "tip",
                                                                 true, "1", "2", 32, 30, false);
         }},
        {"scroller template without number field",
         [](uiBuilder&) {
             return qorUIObjectsLayer::makeScrollerObjectXML("zoom", "c.png", "cd.png", "m.png", "p.png", "zoomTo(?*)",
                                                             "", "1", "2", 200, 20, false);
         }},
        {"check box",
         [](uiBuilder& b) {
             return b.buildCheckBoxObject("cb", "1", "2", "100", 20, "tick()", "Check", "white", 11, false, false);
         }},
        {"check box template toggle style with banner",
         [](uiBuilder&) {
             return qorUIObjectsLayer::makeCheckBoxObjectXML("cb", "Check", "tick()", "", "1", "2", 100, 20, true, 1);
         }},
        {"colour list view",
         [](uiBuilder& b) {
             return b.buildColorListViewObject("cl", "1", "2", "100", "200", 20, "black", {"Red", "Blue"},
                                               {"rgb(1,0,0)", "rgb(0,0,1)"}, "a", "b", 11, "white", false);
         }},
        {"colour list view template",
         [](uiBuilder&) {
             return qorUIObjectsLayer::makeColorListView("1", "2", 100, 200, 20, "black", {"Red"}, {"rgb(1,0,0)"}, "a",
                                                         "a", "white", 0, 0);
         }},
        {"combo box with search, tags and progress",
         [](uiBuilder& b) {
             // With tags switched on and none given, the marks may come from a saved sorting for
             // "combo". The recorded text holds only if no test has left one in the shared folder.
             return b.buildComboBoxObject("combo", "g", "1", "2", "100", "20", 20, 18, "black", "grey", "white",
                                          "white", {"a", "b"}, {"1", "2"}, {}, true, true, true, "changed(?*)", "a",
                                          "b", 11, 10, "white", false);
         }},
        {"add combo box", entries([](uiBuilder& b) {
             b.addComboBox("combo", "g", "1", "2", "100", "20", 20, 18, "black", "grey", "white", "white", {"a"}, {},
                           {"none"}, false, false, false, "changed(?*)", "a", "a", 12, 12, "white", true);
         })},
        {"combo box template",
         [](uiBuilder&) {
             return qorUIObjectsLayer::makeComboBox("combo", "g", "1", "2", 100, 20, 20, 18, "black", "grey", "white",
                                                    "white", {}, {}, {}, false, "a", "b", "white", false, "c(?*)");
         }},
        {"dropdown without items",
         [](uiBuilder&) {
             return qorUIObjectsLayer::makeDropdown("1", "2", 120, 20, "o.png", "od.png", "", "", 24, 18, "black",
                                                    "grey", "white", "white", {"a", "b"}, {"1"}, "even", "odd", 12, 11,
                                                    "white", false);
         }},
    };
    // Read once, before the loop. The cases do not touch the file, and the new texts go to a
    // separate one, so comparing and recording cannot interfere.
    const std::map<std::string, std::string> recorded = recordedDescriptions();
    std::string record;
    for (const Case& c : cases) {
        // The reset comes before the builder is created and called, so that the ids in a text do
        // not depend on the place of its case in the table. Cases can be added or moved without
        // changing other records.
        SetUp();
        uiBuilder b;
        const std::string text = readable(c.call(b));
        // Collected for every case, matching or not, so the file written at the end is complete
        // and can replace the old one as a whole.
        record += std::string("== ") + c.name + "\n" + text + "\n";
        const auto found = recorded.find(c.name);
        // A missing record is a failure but does not stop the loop, so a single run names all
        // cases that still need one and records their texts as well.
        if (found == recorded.end())
            ADD_FAILURE() << "no text recorded for: " << c.name;
        else
            EXPECT_EQ(text, found->second) << c.name;
    }
    // The lookup in the loop finds cases without a record; this count finds records without a
    // case. It also fails when two cases share a name, since the map then holds one record for
    // both.
    EXPECT_EQ(recorded.size(), cases.size()) << "texts recorded for writers no case calls";
    // Runs after failures too, which is when new texts are wanted; the comparison above still
    // fails in that run. Binary mode keeps the line breaks as single characters on every platform,
    // and the temporary stream closes the file at the end of the statement.
    if (const char* path = std::getenv("LUMIVANE_RECORD_DESCRIPTIONS"))
        std::ofstream(path, std::ios::binary) << record;
}

} // namespace
