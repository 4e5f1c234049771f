// The list view made by the objects layer from descriptions: selection by position, data,
// filter and clicks (with Ctrl and Shift), branches, grouping by colour tag and sorting by
// name, the colour strip, its extent and scroll range, the clipped last rows and branch
// headers under the pointer. Painted into an offscreen EGL context.
#include "app/runtime/qorTimer.h"
#include "foundation/Base64.h"
#include "foundation/myXmlDoc.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorNewToolTip.h"
#include "qor_overdraw/qorUIElements.h"
#include "qor_overdraw/qorUIImage.h"
#include "qor_overdraw/qorUIObjectListView.h"
#include "qor_overdraw/qorUIObjectStrips.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qorUIScrollBar.h"
#include "qor_overdraw/qor_uihelpers.h"
#include "qor_overdraw/qor_uirender.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_overdraw/uiBuilder.h"
#include "panelFixture.h"
#include "support/glTestSupport.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace lumivane_test;

namespace {

// A row with a colour tag (empty: none), a text and data, 24 pixels high.
std::string row(const std::string& text, const std::string& tag = "", const std::string& data = "")
{
    // The text and data go into single-quoted attributes unescaped, so callers must pass strings
    // without apostrophes or markup. Empty data falls back to the text, so row("x") answers to the
    // data "x"; a row without data cannot be made here.
    return "<objectXml type='listItem'><HBox x='0' y='0' width='100%' height='24' color='grey' colorTag='" + tag +
           "' data='" + (data.empty() ? text : data) + "'/><textField x='20' y='0' width='100%' height='100%' text='" +
           text + "' color='white' fontSize='12'/></objectXml>";
}

// Each text becomes a row whose data equals it and which has no colour tag, so the cases can
// select "r4" by data and expect the same word in the action.
std::string rows(const std::vector<std::string>& texts)
{
    std::string s;
    for (const auto& t : texts)
        s += row(t);
    return s;
}

// Has neither text nor data, and is 24 high like the rows, so positions times 24 still give the
// tops in a list that mixes both.
std::string separator()
{
    return "<objectXml type='listItemSeparation'><HBox x='0' y='0' width='100%' height='24' color='black'/>"
           "</objectXml>";
}

// Starts 16 pixels from the right edge; the records list test below relies on that number when it
// compares row widths with and without the bar.
std::string verticalBar()
{
    uiScrollbarParams bar;
    bar.x = "100%-16";
    bar.height = "100%";
    return uiBuilder().buildScrollbar(bar);
}

// Made without its minus and plus buttons and laid along the bottom edge. It serves to show that a
// list with such a bar still has no horizontal scroll range.
std::string horizontalBar()
{
    uiScrollbarParams bar;
    bar.horizontal = true;
    bar.y = "100%-16";
    bar.width = "100%";
    bar.minusButton = bar.plusButton = "";
    return uiBuilder().buildScrollbar(bar);
}

// Shared by the tests of this suite. The panel is 240 square while the lists are 200 wide and at
// most 200 high by default, so there are points inside the panel but outside the list. The flags
// ask the base for queued actions, which the tests read back as strings such as "picked(r0)".
class ListView : public panel_test::OffscreenPanel {
protected:
    ListView()
        : OffscreenPanel(240, 240, panel_test::kQueueActions | panel_test::kBuiltResources | panel_test::kObjectsLayer)
    {}
    // The pressed key is static and outlives a test, so it is cleared here as well as in TearDown;
    // a key left over would turn a plain click into a Ctrl or Shift click.
    void prepare() override { qorUIRender::mPressedKey = 0; }
    void TearDown() override
    {
        // Cleared before the base tears down, so the next test starts with no key held whatever
        // this one did.
        qorUIRender::mPressedKey = 0;
        OffscreenPanel::TearDown();
    }

    // A list 200 x 200 at the origin, made by the objects layer as a "listView".
    std::shared_ptr<qorUIObjectListView> list(const std::string& header, const std::string& children, int height = 200)
    {
        // The header string lands among the attributes of the VBox, and the children become its
        // siblings under the root. That is why options such as multiSelectionAllowed are passed in
        // the first argument, and rows, bars, strips and pickers in the second.
        auto object = layer->createUIObjectFromXml(
            "listView", "lv",
            "<root><VBox x='0' y='0' width='200' height='" + std::to_string(height) +
                "' color='black' changedSelectionAction='picked' " + header + "/>" + children + "</root>",
            nullptr, false);
        // The cast gives null when the layer made nothing or an object of another type. The null
        // is returned and not kept in made, so callers assert the result before using it.
        auto view = std::dynamic_pointer_cast<qorUIObjectListView>(object);
        if (view)
            made.push_back(view);
        // Anything queued while the list was being made is dropped, so the queue a test reads
        // holds what its own steps caused.
        master->clearDelayedActions();
        return view;
    }
    // Press and release at one point in list coordinates, without a paint in between or after. A
    // test that expects a rebuild from the click has to paint itself.
    void click(const std::shared_ptr<qorUIObjectListView>& view, float x, float y)
    {
        view->mousePressed(true, point(x, y));
        view->mousePressed(false, point(x, y));
    }
    // The shown rows' texts in order, "-" for a separator.
    static std::vector<std::string> shown(const std::shared_ptr<qorUIObjectListView>& view)
    {
        // A missing item becomes "?" so that the comparison fails with a readable list instead of
        // a null dereference.
        std::vector<std::string> texts;
        for (int i = 0; i < view->shownItemCount(); ++i) {
            auto item = view->getItem(i);
            texts.push_back(!item ? "?" : item->isSeparation() ? "-" : item->getText());
        }
        return texts;
    }
    // Gives positions among the shown rows, not in parse order. A selected row hidden by a filter
    // or a collapsed branch is therefore not reported.
    static std::vector<int> selected(const std::shared_ptr<qorUIObjectListView>& view)
    {
        std::vector<int> positions;
        for (int i = 0; i < view->shownItemCount(); ++i)
            if (auto item = view->getItem(i); item && item->mSelected)
                positions.push_back(i);
        return positions;
    }
};

} // namespace

// ---- Selection ------------------------------------------------------------------------

class ListViewSelection : public ListView {
public:
    // Aims at the middle of a 24-pixel row: position 3 gives y = 3 * 24 + 12 = 84. This holds for
    // an unscrolled list, which six rows are, being 144 high in a box of 200. The cases pass 16
    // for Shift, 17 for Ctrl and 0 for no key.
    void clickRow(qorUIObjectListView& view, int position, int key)
    {
        // The key is in force for both the press and the release, and is cleared afterwards so
        // that the next step of the same case is a plain click unless it says otherwise.
        qorUIRender::mPressedKey = key;
        const float y = static_cast<float>(position * 24 + 12);
        view.mousePressed(true, point(60, y));
        view.mousePressed(false, point(60, y));
        qorUIRender::mPressedKey = 0;
    }
};

TEST_F(ListViewSelection, Cases)
{
    const std::string six = rows({"r0", "r1", "r2", "r3", "r4", "r5"});
    const std::string multi = "multiSelectionAllowed='true'";
    // One scenario: a list is made from header and children, the steps run on it, then the rows,
    // the marked positions, the selected index and the queued actions are compared. The index and
    // the marks have separate columns because they can disagree.
    struct Case {
        const char* name;
        std::string header, children;
        std::function<void(qorUIObjectListView&, ListViewSelection&)> steps;
        std::vector<std::string> shown; // empty: not checked
        std::vector<int> selected;
        int index;
        std::vector<std::string> actions;
    } cases[] = {
        {"minus one without notify selects the first row and tells",
         "",
         six,
         [](auto& v, auto&) {
             // The first selection is quiet and moves the index away from 0, so the second has
             // something to change. The action is expected although notify is false: -1 tells the
             // selection regardless of the flag.
             v.selectItem(3, false);
             v.selectItem(-1, false);
         },
         {},
         {0},
         0,
         {"picked(r0)"}},
        {"past the end selects the first row silently",
         "",
         six,
         [](auto& v, auto&) {
             // Six rows have the positions 0 to 5, so 6 is the first one past the end. Unlike -1,
             // it falls back to the first row without an action when notify is false.
             v.selectItem(3, false);
             v.selectItem(6, false);
         },
         {},
         {0},
         0,
         {}},
        {"past the end with notify tells",
         "",
         six,
         [](auto& v, auto&) { v.selectItem(99, true); },
         {},
         {0},
         0,
         {"picked(r0)"}},
        {"by data", "", six, [](auto& v, auto&) { v.selectItemByData("r4", true); }, {}, {4}, 4, {"picked(r4)"}},
        {"a filter keeps the selected row selected by its data",
         "",
         rows({"alpha", "beta", "alphabet"}),
         [](auto& v, auto&) {
             // "alphabet" is selected at position 2. The filter drops "beta", so the same row is
             // now at position 1, and the index has to follow the data rather than stay at 2.
             // Filters are handed over in Base64.
             v.selectItem(2, false);
             v.setFilter("YWxwaA=="); // alph
             v.buildFilteredList();
         },
         {"alpha", "alphabet"},
         {1},
         1,
         {}},
        {"a filter hiding the selected row selects the first shown row and tells",
         "",
         rows({"alpha", "beta", "gamma"}),
         [](auto& v, auto&) {
             // All three texts contain "a", so the first filter would hide nothing; the second
             // leaves "gamma" alone. No build runs between the two, so the last filter set counts.
             // The selected "beta" is gone, and the fallback to the first shown row is told
             // because the selection really changed.
             v.selectItem(1, false);
             v.setFilter("YQ=="); // a
             v.setFilter("bQ=="); // m
             v.buildFilteredList();
         },
         {"gamma"},
         {0},
         0,
         {"picked(gamma)"}},
        {"the filter ignores ASCII case",
         "",
         rows({"xAbc", "xyz", "ABBA"}) + separator(),
         [](auto& v, auto&) {
             // "xAbc" and "ABBA" match in spite of their capitals, while "xyz" and the separator
             // go. The expected selection also shows that the rebuild marks row 0, which a fresh
             // list has as its index but not yet as a marked row.
             v.setFilter("YWI="); // ab
             v.buildFilteredList();
         },
         {"xAbc", "ABBA"},
         {0},
         0,
         {}},
        {"separators show only without a filter",
         "",
         row("one") + separator() + row("two"),
         [](auto&, auto&) {},
         {"one", "-", "two"},
         {},
         0,
         {}},
        {"Ctrl-click on a second row keeps the first",
         multi,
         six,
         [](auto& v, auto& f) {
             // The plain click selects row 1 and the Ctrl-click adds row 3. Both are told, and the
             // index names the row clicked last.
             f.clickRow(v, 1, 0);
             f.clickRow(v, 3, 17);
         },
         {},
         {1, 3},
         3,
         {"picked(r1)", "picked(r3)"}},
        {"Ctrl-click on the selected index of several deselects it silently",
         multi,
         six,
         [](auto& v, auto& f) {
             f.clickRow(v, 1, 0);
             f.clickRow(v, 3, 17);
             f.clickRow(v, 4, 17);
             f.clickRow(v, 3, 17);
         },
         {},
         {1, 4},
         -1,
         {"picked(r1)", "picked(r3)"}},
        {"Ctrl without multiple selection replaces",
         "",
         six,
         [](auto& v, auto& f) {
             // The same two clicks as in the multiple selection case, but without the option in
             // the header: row 1 loses its mark and the Ctrl key makes no difference.
             f.clickRow(v, 1, 0);
             f.clickRow(v, 3, 17);
         },
         {},
         {3},
         3,
         {"picked(r1)", "picked(r3)"}},
        {"Shift-click with no selected index selects only that row",
         multi,
         six,
         [](auto& v, auto& f) {
             // Puts the list in a state without an anchor: the index is -1 and no row is marked. A
             // Shift-click then has no start for a range and acts as a plain click.
             v.mSelectedIndex = -1;
             v.unselectAll();
             f.clickRow(v, 4, 16);
         },
         {},
         {4},
         4,
         {"picked(r4)"}},
        {"Shift-click from row 2 to row 5 selects the range",
         multi,
         six,
         [](auto& v, auto& f) {
             // The selected index is the anchor of the range, and both ends are included: 2 to 5
             // marks four rows. One action is expected for the range, naming the clicked row.
             f.clickRow(v, 2, 0);
             f.clickRow(v, 5, 16);
         },
         {},
         {2, 3, 4, 5},
         5,
         {"picked(r2)", "picked(r5)"}},
        {"Shift-click upwards",
         multi,
         six,
         [](auto& v, auto& f) {
             // The clicked row is above the anchor, so the range runs from 1 to 4. The index moves
             // to the clicked end, 1, and not to the larger position.
             f.clickRow(v, 4, 0);
             f.clickRow(v, 1, 16);
         },
         {},
         {1, 2, 3, 4},
         1,
         {"picked(r4)", "picked(r1)"}},
        {"a row whose data is [] takes the press and selects nothing",
         "",
         row("x", "", "[]") + row("y"),
         [](auto& v, auto& f) {
             // Row 1 is selected first so that a wrongly accepted press on row 0 would show up in
             // the marks, in the index and as an action. The text of that row is "x"; it is the
             // data "[]" that makes it unselectable.
             v.selectItem(1, false);
             f.clickRow(v, 0, 0);
         },
         {},
         {1},
         1,
         {}},
        {"an empty setData empties the list silently", "", six, [](auto& v, auto&) { v.setData(""); }, {""}, {}, 0, {}},
        {"setData replaces the rows",
         "",
         six,
         [](auto& v, auto&) {
             // The new rows start as in a fresh list: index 0, no row marked and no action, even
             // though the old rows were replaced.
             v.setData("<root>" + rows({"n0", "n1"}) + "</root>");
         },
         {"n0", "n1"},
         {},
         0,
         {}},
    };
    // Every case gets a list of its own, so a selection, filter or sort order cannot leak into the
    // next one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = list(c.header, c.children);
        ASSERT_TRUE(view);
        c.steps(*view, *this);
        if (!c.shown.empty()) {
            // A first entry that is an empty string stands for "expect no rows at all", since an
            // empty vector already means that the rows are not compared. The case with an empty
            // setData uses it.
            EXPECT_EQ(shown(view), c.shown.front().empty() ? std::vector<std::string>{} : c.shown);
        }
        // The marks on the rows and the index are checked apart: a fresh list has index 0 with no
        // row marked, and a Ctrl deselection leaves index -1 while other rows stay marked.
        EXPECT_EQ(selected(view), c.selected);
        EXPECT_EQ(view->mSelectedIndex, c.index);
        EXPECT_EQ(master->queuedActions(), c.actions);
    }
}

TEST_F(ListView, CompactRowsTakeTheirMarkImageAndAlternateColours)
{
    // The first row is given both an image and a swatch, the second a swatch alone, the third
    // neither but a height and an id of its own. The order matters, since the background colour
    // alternates with the position.
    auto view = list("", "<listItem text='tagged' data='d0' image='x.png' colorSwatch='red'/>"
                         "<listItem text='swatch' data='d1' colorSwatch='red' textColor='yellow'/>"
                         "<listItem text='plain' data='d2' itemsHeight='30' id='third'/>");
    ASSERT_TRUE(view);
    ASSERT_EQ(shown(view), (std::vector<std::string>{"tagged", "swatch", "plain"}));
    auto tagged = view->getItem(0), swatch = view->getItem(1), plain = view->getItem(2);
    // The row with an image reports the tag "grey", and the image wins over the swatch that was
    // also described. The row with a swatch alone has an empty tag, so it counts as untagged.
    EXPECT_EQ(tagged->colorTag(), "grey");
    EXPECT_TRUE(tagged->mImage);
    EXPECT_FALSE(tagged->mColorSwatch);
    EXPECT_EQ(swatch->colorTag(), "");
    EXPECT_TRUE(swatch->mColorSwatch);
    EXPECT_FALSE(swatch->mImage);
    EXPECT_EQ(plain->mId, "third");
    EXPECT_EQ(plain->mItemHeight, 30);
    EXPECT_EQ(plain->getData(), "d2");
    // No row here names its background, so even positions are expected in grey and odd ones in
    // dark grey. One colour component is enough to tell the two apart.
    const qorVector4 grey = uiColor::parseColor4("grey"), dark = uiColor::parseColor4("dark grey");
    EXPECT_EQ(tagged->mColor.x, grey.x);
    EXPECT_EQ(swatch->mColor.x, dark.x);
    // Rows are laid out at their position: the third row starts below two of 24.
    EXPECT_EQ(plain->getRect(false).top, 60); // position 2 at its own 30-pixel pitch
    // The height given for the row is also its drawn height; 30 here, against the 24 of rows that
    // give none.
    EXPECT_EQ(plain->getRect(false).bottom - plain->getRect(false).top, 30);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(view->getItem(i)->mIndex, i);
        // The row refers back to its list through a weak pointer to the owner base. The list is
        // cast to that base before the comparison so that both sides are pointers of the same type
        // to the same subobject.
        EXPECT_EQ(view->getItem(i)->mListView.lock().get(), static_cast<qorUIListItemOwner*>(view.get()));
    }
}

TEST_F(ListView, RowsFromEveryKindOfChild)
{
    // The first three arguments are parallel lists. The third decides the kind of row:
    // "colorTag:Red" gives a tagged row, "listItemSeparation" turns the second entry into a
    // separator, and "none" leaves a plain row.
    const std::string collection = uiBuilder().buildListItemsCollection({"one", "", "two"}, {"d1", "", "d2"},
                                                                        {"colorTag:Red", "listItemSeparation", "none"},
                                                                        "200", 24, "white", "grey", "black", 12);
    struct Case {
        const char* name;
        std::string children;
        std::vector<std::string> shown;
        std::vector<std::string> data;
    } cases[] = {
        {"a collection as the builder writes it", collection, {"one", "-", "two"}, {"d1", "", "d2"}},
        {"a row in Base64",
         "<listItem64 content='" + Base64::encode(row("coded")) + "'/>" + row("plain"),
         {"coded", "plain"},
         {"coded", "plain"}},
        {"a Base64 row that is no document adds nothing",
         "<listItem64 content='bm90IHhtbA=='/>" + row("after"),
         {"after"},
         {"after"}},
        {"compact rows, rows and separators in one collection",
         "<listItemCollection><listItem text='c1' data='x'/>" + row("o1") + separator() + "</listItemCollection>",
         {"c1", "o1", "-"},
         {"x", "o1", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = list("", c.children);
        ASSERT_TRUE(view);
        EXPECT_EQ(shown(view), c.shown);
        std::vector<std::string> data;
        for (int i = 0; i < view->shownItemCount(); ++i)
            data.push_back(view->getItem(i)->getData());
        EXPECT_EQ(data, c.data);
        // Separators count as parsed items, but a Base64 row that yields no document does not:
        // that case expects 1 although two elements were given.
        EXPECT_EQ(view->mParsedItemCount, static_cast<int>(c.shown.size()));
    }
    // The collection is built once more to look at the tag itself: "Red" comes back from the row
    // without its "colorTag:" prefix, and the tag brings an image with it.
    auto built = list("", collection);
    EXPECT_EQ(built->getItem(0)->colorTag(), "Red");
    EXPECT_TRUE(built->getItem(0)->mImage); // the tag's mark
}

TEST_F(ListView, BranchesCollapseAndExpand)
{
    // A child names its header by text through parentBranch, so header texts have to be distinct.
    // The three branches have two, one and one child, seven rows in all when open.
    const std::string tree = "<listItem text='Fruit' branch='true'/>"
                             "<listItem text='apple' parentBranch='Fruit'/>"
                             "<listItem text='pear' parentBranch='Fruit'/>"
                             "<listItem text='Veg' branch='true'/>"
                             "<listItem text='leek' parentBranch='Veg'/>"
                             "<listItem text='Nut' branch='true'/>"
                             "<listItem text='pecan' parentBranch='Nut'/>";
    const qorVector4 lightGrey = uiColor::parseColor4("light grey"), cyan = uiColor::parseColor4("cyan");
    // Searches the parsed items and not the shown rows, and requires the branch flag so that a
    // plain row with the same text is not taken for a header. Returns null when there is none.
    const auto header = [](const std::shared_ptr<qorUIObjectListView>& v, const std::string& name) {
        for (auto& item : v->mItems)
            if (item->mBranch && item->getText() == name)
                return item;
        return std::shared_ptr<qorUIObjectListItem>();
    };
    // The collapsed column lists the headers expected closed; those not named must be open.
    // Headers themselves stay shown in either state.
    struct Case {
        const char* name;
        std::function<void(qorUIObjectListView&)> steps;
        std::vector<std::string> shown;
        std::vector<std::string> collapsed;
    } cases[] = {
        {"all open", [](auto&) {}, {"Fruit", "apple", "pear", "Veg", "leek", "Nut", "pecan"}, {}},
        {"collapse one",
         [](auto& v) { v.setCollapseBranch("Fruit", true); },
         {"Fruit", "Veg", "leek", "Nut", "pecan"},
         {"Fruit"}},
        {"collapse and expand again",
         [](auto& v) {
             // Both calls come before the one paint, so the list has to end with the last state
             // asked for and rebuild from that.
             v.setCollapseBranch("Veg", true);
             v.setCollapseBranch("Veg", false);
         },
         {"Fruit", "apple", "pear", "Veg", "leek", "Nut", "pecan"},
         {}},
        {"all but the selected row's branch",
         [](auto& v) {
             v.unselectAll();
             // Position 4 is "leek" while all branches are open: Fruit, apple, pear, Veg, leek.
             // The mark is set on the row itself, so the collapse has to find it through the row's
             // flag.
             v.getItem(4)->setSelected(true); // leek
             v.collapseAllBranchesExceptSelectedOne();
         },
         {"Fruit", "Veg", "leek", "Nut"},
         {"Fruit", "Nut"}},
        {"all but the last branch when no plain row is selected",
         [](auto& v) {
             // With no mark on any row there is no branch to spare by selection, and the last one,
             // "Nut", stays open instead.
             v.unselectAll();
             v.collapseAllBranchesExceptSelectedOne();
         },
         {"Fruit", "Veg", "Nut", "pecan"},
         {"Fruit", "Veg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = list("", tree);
        ASSERT_TRUE(view);
        c.steps(*view);
        paint(view); // the rebuild waits for the paint
        EXPECT_EQ(shown(view), c.shown);
        for (const char* name : {"Fruit", "Veg", "Nut"}) {
            SCOPED_TRACE(name);
            auto h = header(view, name);
            ASSERT_TRUE(h);
            // Compared as strings, since the vector holds std::string; each of the three headers
            // is checked, so a branch collapsed by mistake fails too.
            const bool collapsed = std::find(c.collapsed.begin(), c.collapsed.end(), name) != c.collapsed.end();
            EXPECT_EQ(h->mBranchCollapsed, collapsed);
            if (collapsed) {
                EXPECT_EQ(h->mTextField->mColor.y, lightGrey.y);
            }
        }
    }

    // A press on a header toggles its branch: its text turns light grey and its rows go;
    // pressed again it turns cyan and they come back.
    auto view = list("", tree);
    // The first paint lays the rows out before the press. The header is at position 0, so y = 12
    // hits it both times: collapsing removes rows below it and does not move it.
    paint(view);
    click(view, 60, 12);
    paint(view);
    EXPECT_EQ(shown(view), (std::vector<std::string>{"Fruit", "Veg", "leek", "Nut", "pecan"}));
    EXPECT_EQ(header(view, "Fruit")->mTextField->mColor.y, lightGrey.y);
    click(view, 60, 12);
    // The click only flags the change; without this paint the list would still show five rows.
    paint(view);
    EXPECT_EQ(shown(view).size(), 7u);
    EXPECT_EQ(header(view, "Fruit")->mTextField->mColor.y, cyan.y);
    EXPECT_EQ(header(view, "Fruit")->mTextField->mColor.z, cyan.z);
}

// ---- Sorting --------------------------------------------------------------------------

TEST_F(ListView, SortingCases)
{
    struct Row {
        const char* text;
        const char* tag;
    };
    // In the first case no mode is chosen, and the lower-case "grey" group leads. "Red" follows
    // with two rows, then "Blue" with one, and "Grey" ends the list although it is as large as
    // "Blue". Tags are therefore compared with their case: "grey" and "Grey" are two groups.
    struct Case {
        const char* name;
        std::vector<Row> rows;
        // Passed to setSortByColor one after another before a single paint. The sequence matters
        // for "Alpha": choosing it a second time reverses the direction, and a colour chosen in
        // between does not reset that.
        std::vector<std::string> modes;
        // Here "-" is a separator the sort itself puts between two groups; sorting by name makes
        // none. In the case with untagged rows the run is a, b, c: it becomes a, c, "-", b, while
        // "d" ends it and the later "e" stays behind untouched.
        std::vector<std::string> order;
    } cases[] = {
        {"the mode's group first, then by size, Grey last",
         {{"a", "Grey"}, {"b", "Red"}, {"c", "grey"}, {"d", "Blue"}, {"e", "Red"}},
         {},
         {"c", "-", "b", "e", "-", "d", "-", "a"}},
        {"equal groups: the later tag first", {{"a", "Blue"}, {"b", "Red"}}, {"Green"}, {"b", "-", "a"}},
        {"mode Grey puts Grey first", {{"a", "Red"}, {"b", "Grey"}, {"c", "Red"}}, {"Grey"}, {"b", "-", "a", "c"}},
        {"untagged leading rows stay; the run ends at the first untagged row",
         {{"None", ""}, {"a", "Red"}, {"b", "Blue"}, {"c", "Red"}, {"d", ""}, {"e", "Red"}},
         {},
         {"None", "a", "c", "-", "b", "d", "e"}},
        {"a single tagged row stays put", {{"x", ""}, {"a", "Red"}, {"y", ""}}, {}, {"x", "a", "y"}},
        {"one group makes no separator", {{"b", "Red"}, {"a", "Red"}}, {}, {"b", "a"}},
        {"Alpha ascending, case ignored",
         {{"cherry", "Red"}, {"apple", "Blue"}, {"Banana", "Red"}},
         {"Alpha"},
         {"apple", "Banana", "cherry"}},
        {"Alpha chosen twice sorts descending",
         {{"cherry", "Red"}, {"apple", "Blue"}, {"Banana", "Red"}},
         {"Alpha", "Alpha"},
         {"cherry", "Banana", "apple"}},
        {"Alpha, a colour and Alpha again flips twice",
         {{"cherry", "Red"}, {"apple", "Blue"}, {"Banana", "Red"}},
         {"Alpha", "Red", "Alpha"},
         {"cherry", "Banana", "apple"}},
        {"Alpha without tags: leading None stays, the run ends at an empty text",
         {{"None", ""}, {"None", ""}, {"cherry", ""}, {"apple", ""}, {"Banana", ""}, {"", ""}, {"aaa", ""}},
         {"Alpha"},
         {"None", "None", "apple", "Banana", "cherry", "", "aaa"}},
        {"a shorter text first", {{"abc", "Red"}, {"ab", "Red"}, {"ABD", "Red"}}, {"Alpha"}, {"ab", "abc", "ABD"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string children;
        for (const Row& r : c.rows)
            children += row(r.text, r.tag, std::string("d") + r.text);
        // The data differ from the texts by a leading "d", so a row that mixed the two up while
        // being moved would not go unnoticed in the texts.
        auto view = list("", children);
        ASSERT_TRUE(view);
        for (const std::string& mode : c.modes)
            view->setSortByColor(mode);
        paint(view);
        EXPECT_EQ(shown(view), c.order);
        // Every shown row sits at its position.
        for (int i = 0; i < view->shownItemCount(); ++i) {
            // The separators made by the sort are in this count as well. They take a position and
            // 24 pixels like a row, so the tops run on without gaps.
            EXPECT_EQ(view->getItem(i)->mIndex, i);
            EXPECT_EQ(view->getItem(i)->getRect(false).top, 24 * i);
        }
        // Sorting the sorted rows again, without a rebuild, keeps the order and replaces
        // the separators.
        view->sortByColorAndUpdateRect(true);
        EXPECT_EQ(shown(view), c.order);
        // Sorting again from the unsorted rows gives the same order and no stale separators.
        view->mNeedsFilter = view->mNeedsSort = true;
        paint(view);
        EXPECT_EQ(shown(view), c.order);
        // None of the rows in the table is a separator of its own, so each "-" in the expected
        // order must have come from the sort. If old separators were kept over the repeated sorts,
        // the list of made ones would be longer than this count.
        int separators = 0;
        for (const auto& t : c.order)
            separators += t == "-";
        EXPECT_EQ(view->mDynamicSeparations.size(), static_cast<size_t>(separators));
    }
}

TEST_F(ListView, NameComparatorsPutEmptyRowsLast)
{
    // Four rows that cover the ways of being empty: "b" and "c" have text and tag, the second has
    // a tag but no text, and "a" has a text but no tag.
    auto view = list("", row("b", "Red") + row("", "Red") + row("a", "") + row("c", "Blue"));
    ASSERT_TRUE(view);
    // Taken in parse order before any paint, so the positions in mItems are those of the
    // description.
    auto b = view->mItems[0], emptyText = view->mItems[1], untagged = view->mItems[2], c = view->mItems[3];
    // noColors false means that a row is empty when its text is; true means that a missing tag
    // makes it empty too. An empty row on the left gives false in both directions and one on the
    // right true, unless both are empty. So empty rows end up last ascending and descending, and
    // two empty rows do not precede each other, as a sort needs.
    struct Case {
        bool noColors;
        std::shared_ptr<qorUIObjectListItem> x, y;
        bool ascending, descending;
    } cases[] = {
        {false, b, c, true, false},          {false, c, b, false, true},
        {false, emptyText, b, false, false}, {false, b, emptyText, true, true},
        {false, untagged, b, true, false},   {true, untagged, b, false, false},
        {true, b, untagged, true, true},     {true, emptyText, untagged, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.x->getText() + " vs " + k.y->getText() + (k.noColors ? " tags count" : ""));
        // The switch is static and read by both comparators, so it has to be set for each pair
        // before either is called.
        qorUIObjectListView::compareNoColors = k.noColors;
        EXPECT_EQ(qorUIObjectListView::compareItemsNamesAscending(k.x, k.y), k.ascending);
        EXPECT_EQ(qorUIObjectListView::compareItemsNamesDescending(k.x, k.y), k.descending);
    }
}

TEST_F(ListView, SortingMovesTheSelectionWithItsDataSilently)
{
    auto view = list("", row("a", "Blue", "da") + row("b", "Red", "db") + row("c", "Red", "dc"));
    ASSERT_TRUE(view);
    // Selected quietly at position 0 before the sort. The row is the only "Blue" one, and the
    // larger "Red" group will go ahead of it.
    view->selectItem(0, false);
    master->clearDelayedActions();
    paint(view);
    ASSERT_EQ(shown(view), (std::vector<std::string>{"b", "c", "-", "a"}));
    // The order is b, c, separator, a: the separator takes position 2, so the selected row lands
    // on 3 and not 2.
    EXPECT_EQ(view->mSelectedIndex, 3);
    EXPECT_EQ(selected(view), std::vector<int>{3});
    EXPECT_TRUE(master->queuedActions().empty());

    std::string id;
    // The vectors start with an entry of their own to show that the call appends and does not
    // clear them. The separator made by the sort must not appear among the names.
    std::vector<std::string> names{"kept"}, tags{"x"};
    view->getSortedListData(id, names, tags);
    EXPECT_EQ(names, (std::vector<std::string>{"kept", "a", "b", "c"})); // parse order, appended
    EXPECT_EQ(tags, (std::vector<std::string>{"x", "Blue", "Red", "Red"}));
}

TEST_F(ListView, ColourSortSparesFreeObjectsWithoutId)
{
    // The layer replaces a free object of the same id when it makes one; the separators
    // have no id and must not take the place of an unnamed object.
    auto bystander = layer->createUIObjectFromXml(
        "rect", "", "<root><HBox x='0' y='0' width='10' height='10' color='red'/></root>", nullptr, true);
    ASSERT_TRUE(bystander);
    auto view = list("", row("a", "Blue") + row("b", "Red") + row("c", "Green"));
    paint(view);
    // Three rows with three different tags make three groups, hence two separators. They have to
    // exist for the next check to mean anything.
    EXPECT_EQ(shown(view).size(), 5u);
    EXPECT_EQ(layer->findUIObject(""), bystander);
    // Taken out of the layer by hand, since it is not in the fixture's made list as the views are.
    layer->destroyUIObject(bystander);
}

TEST_F(ListView, ColourStripOffersAlphaAndThePresentTags)
{
    const std::string strip = uiBuilder().buildImageStripObjectForColorPicker("0", "0", "200", 29, "below", "g", "l");
    // The strip is described beside the rows and picked up by the list as mImageStrip. "Red"
    // occurs twice and "d" has no tag, so duplicates and untagged rows are covered too.
    auto view = list("", row("a", "Red") + row("b", "Blue") + row("c", "Red") + row("d", "") + strip);
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->mImageStrip);
    auto& ids = view->mImageStrip->mImageIds;
    // The images are indexed by the ids' positions below. There may be more images than ids but
    // not fewer, or the loops would read past the end.
    ASSERT_LE(ids.size(), view->mImageStrip->mImages.size()); // the strip's buttons come after the marks
    std::vector<std::string> enabled;
    for (size_t i = 0; i < ids.size(); ++i)
        if (view->mImageStrip->mImages[i]->isVisible())
            enabled.push_back(ids[i]);
    EXPECT_EQ(enabled, (std::vector<std::string>{"colorMarkAlpha", "colorMarkRed", "colorMarkBlue"})); // strip order
    // Filtering the Blue row away drops its mark.
    view->setFilter("YQ=="); // a
    // The filter takes effect in this paint. Row "c" goes too, but "Red" keeps its mark because
    // row "a" still has that tag.
    paint(view);
    enabled.clear();
    for (size_t i = 0; i < ids.size(); ++i)
        if (view->mImageStrip->mImages[i]->isVisible())
            enabled.push_back(ids[i]);
    // The mark for sorting by name stays, as it does not depend on which tags are present.
    EXPECT_EQ(enabled, (std::vector<std::string>{"colorMarkAlpha", "colorMarkRed"}));
}

TEST_F(ListView, ColourPickerOpensBesideItsRowAndGatesClicks)
{
    auto view = list("", rows({"r0", "r1", "r2"}) + uiBuilder().buildColorPickerObjectDefault());
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->mColorPicker);
    // Toggling the row whose picker is open closes it and gives -1. Toggling another row while one
    // is open moves the picker there at once, as the step from row 2 to row 0 shows.
    view->toggleColorPicker(1);
    EXPECT_EQ(view->mColorPickerIndex, 1);
    view->toggleColorPicker(1);
    EXPECT_EQ(view->mColorPickerIndex, -1);
    view->toggleColorPicker(2);
    view->toggleColorPicker(0);
    EXPECT_EQ(view->mColorPickerIndex, 0);
    paint(view);
    EXPECT_TRUE(view->mColorPicker->isVisible());
    // The rectangle the picker is placed against, not its own; its size comes from getRect.
    const qorRect r = view->mColorPicker->mBox.mParentRect;
    const qorRect own = view->mColorPicker->getRect(false);
    EXPECT_EQ(r.left, 4 + 20);
    // Row 0 has its top at 0, and the picker is centred 8 pixels below that. A picker 100 high
    // would start at 0 - (50 - 8) = -42, so it may reach above the list.
    EXPECT_EQ(r.top, 0 - (static_cast<int>(own.bottom - own.top) / 2 - 8));
    view->closeColorPicker();
    // Closing changes the index at once, but the picker's visibility follows when the list is
    // painted.
    paint(view);
    EXPECT_FALSE(view->mColorPicker->isVisible());

    // Without a picker a later toggle does nothing.
    auto plain = list("", rows({"r0", "r1"}));
    plain->toggleColorPicker(1);
    EXPECT_EQ(plain->mColorPickerIndex, -1);
    EXPECT_FALSE(plain->renderColorPicker());
}

namespace {
// The callback is a plain function without a context, so its calls are recorded in a variable of
// the namespace. It keeps its entries between tests, and a test has to clear it before it starts.
std::vector<std::tuple<bool, int, int>> gMenuCalls;
bool recordMenu(std::shared_ptr<qorUIObjectListView>, bool open, int x, int y)
{
    gMenuCalls.emplace_back(open, x, y);
    return true;
}
} // namespace

TEST_F(ListView, RightPressOnARowAsksForTheMenuAndAPressClosesIt)
{
    // The list is 72 high, exactly its three rows, so a point at y = 100 is outside the list but
    // still inside the panel.
    auto view = list("", rows({"r0", "r1", "r2"}), 72);
    ASSERT_TRUE(view);
    gMenuCalls.clear();
    view->setManageContextMenuCallback(&recordMenu);
    // Row 1 spans 24 to 48. The fractions are cut off on the way to the callback: 50.7 and 30.2
    // arrive as 50 and 30.
    EXPECT_TRUE(view->mouseRightPressed(true, point(50.7f, 30.2f)));
    EXPECT_EQ(view->mSelectedIndex, 1); // the row selects itself
    // The release is taken by the list but adds no call, and the press outside is refused and adds
    // none either.
    EXPECT_TRUE(view->mouseRightPressed(false, point(50, 30)));
    EXPECT_FALSE(view->mouseRightPressed(true, point(50, 100))); // outside
    // An ordinary press asks for the menu to be closed, with false and the position 0, 0. Together
    // with the right press this makes exactly two calls.
    view->mousePressed(true, point(50, 60));
    EXPECT_EQ(gMenuCalls, (std::vector<std::tuple<bool, int, int>>{{true, 50, 30}, {false, 0, 0}}));
}

// ---- Display --------------------------------------------------------------------------

TEST_F(ListView, ExtentAndScrollRange)
{
    // With rows of 24 pixels, 20 rows need 480. In a box of 200 that leaves a range of 480 - 200 =
    // 280 and a visible share of 200 / 480. Eight rows need 192 and fit, so the box shrinks to
    // them and the range is 0.
    struct Case {
        const char* name;
        int rows;
        std::string bars;
        double height;
        int vRange;
        float ratio;
    } cases[] = {
        {"three rows shrink the box", 3, verticalBar(), 72, 0, 1},
        {"twenty rows scroll", 20, verticalBar(), 200, 280, 200.0f / 480.0f},
        {"eight rows fit a box of 200", 8, verticalBar(), 192, 0, 1},
        {"a horizontal bar never scrolls the rows", 20, verticalBar() + horizontalBar(), 200, 280, 200.0f / 480.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> texts;
        for (int i = 0; i < c.rows; ++i)
            texts.push_back("row" + std::to_string(i));
        auto view = list("", rows(texts) + c.bars);
        ASSERT_TRUE(view);
        ASSERT_TRUE(view->mVScrollBar);
        // The horizontal bar is pushed to the middle on purpose: the offset and the rows' left
        // edge must stay as they are without it.
        if (view->mHScrollBar)
            view->mHScrollBar->mValue = view->mHScrollBar->mMaximum / 2;
        paint(view);
        EXPECT_EQ(view->getRect(true).bottom - view->getRect(true).top, c.height);
        EXPECT_EQ(view->mVScrollRange, c.vRange);
        EXPECT_FLOAT_EQ(view->mVScrollBar->mVisibleRatio, c.ratio);
        EXPECT_EQ(view->mHScrollRange, 0);
        EXPECT_EQ(view->mHScrollOffset, 0);
        // Rows start 4 pixels in from the list's left edge.
        EXPECT_EQ(view->getItem(0)->getRect(false).left, 4);
    }
}

TEST_F(ListView, ScrollingPaintsOnlyTheWindowAndClipsTheLastRows)
{
    std::vector<std::string> texts;
    for (int i = 0; i < 40; ++i)
        texts.push_back("row" + std::to_string(i));
    auto view = list("", rows(texts) + verticalBar());
    ASSERT_TRUE(view);
    paint(view);
    // The visibility is asked of the base class by name, which skips the row's own override. That
    // gives the flag the list sets for the rows in its window.
    const auto visibleRows = [&] {
        std::vector<int> v;
        for (int i = 0; i < view->shownItemCount(); ++i)
            if (view->getItem(i)->qorUIObject::isVisible())
                v.push_back(i);
        return v;
    };
    EXPECT_EQ(visibleRows(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // Row 8 shows 8 of its 24 pixels, row 9 none: both are clipped; row 7 is whole.
    EXPECT_TRUE(view->getItem(8)->mListMark);
    EXPECT_TRUE(view->getItem(9)->mListMark);
    EXPECT_FALSE(view->getItem(7)->mListMark);

    // Half way down: the offset is half the range (760 / 2) and the window follows.
    view->mVScrollBar->mValue = view->mVScrollBar->mMaximum / 2;
    paint(view);
    // 40 rows need 960 pixels, which leaves a range of 960 - 200 = 760.
    EXPECT_EQ(view->mVScrollOffset, 380);
    const std::vector<int> window = visibleRows();
    ASSERT_FALSE(window.empty());
    // 380 / 24 is 15.8, so row 15 is the first that still reaches into the box; its top is at 360
    // - 380 = -20. The window has ten rows wherever it stands, here 15 to 24.
    EXPECT_EQ(window.front(), 15);
    EXPECT_EQ(window.size(), 10u);
    EXPECT_EQ(view->getItem(15)->getRect(false).top, 15 * 24 - 380);
    // A click picks the row under the pointer, scroll offset included.
    click(view, 60, 30); // 380 + 30 = 410: row 17
    EXPECT_EQ(view->mSelectedIndex, 17);
}

namespace {
// Filled by a plain callback function, like the menu calls above, and cleared before each press so
// that a case sees its own drag alone.
std::vector<std::string> gDragged;
void recordDrag(std::shared_ptr<qorUIGroup>, std::shared_ptr<qorUIObjectListItem> item, qorTransformVector)
{
    gDragged.push_back(item ? item->getText() : "?");
}
} // namespace

TEST_F(ListView, ClippedRowsIgnoreDragsWholeRowsDrag)
{
    std::vector<std::string> texts;
    for (int i = 0; i < 20; ++i)
        texts.push_back("row" + std::to_string(i));
    auto view = list("", rows(texts) + verticalBar());
    ASSERT_TRUE(view);
    view->mDragCallback = &recordDrag;
    view->enableHoldTimer(true, 0); // a hold of no time starts the drag at the press
    paint(view);
    gDragged.clear();
    // A press at 12 is on row 0, and 180 / 24 = 7.5 is on row 7, the last whole one. Row 8 runs
    // from 192 to 216 and is cut at 200, so a press at 196 hits its visible part and must not
    // start a drag.
    struct Case {
        float y;
        std::vector<std::string> dragged;
    } cases[] = {{12, {"row0"}}, {180, {"row7"}}, {196, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        gDragged.clear();
        view->mousePressed(true, point(60, c.y));
        // The release ends the hold, so the next press starts from a clean state.
        view->mousePressed(false, point(60, c.y));
        EXPECT_EQ(gDragged, c.dragged);
    }
}

namespace {
// Time stands still unless a step moves it, which makes the tooltip's delay independent of how
// fast the test runs.
int64_t gNow = 0;
int64_t fakeClock() { return gNow; }
} // namespace

TEST_F(ListView, RestingOnACutRowShowsItsTooltip)
{
    // Too long for a row of the 200-pixel list, while "first" fits. The tooltip depends on that
    // difference.
    const std::string longText = "a rather long second row text that this row cannot show whole";
    auto view = list("", row("first") + row(longText));
    ASSERT_TRUE(view);
    paint(view);
    // The clock is a static function pointer shared by everything that renders, so the former one
    // is kept to be put back after the steps.
    const auto savedClock = qorUIRender::sClock;
    qorUIRender::sClock = &fakeClock;
    // The pointer enters row 1 at 1000. At 1100 too little time has passed, at 1400 it is enough
    // even though the pointer moved by a pixel within the row. The last step changes to row 0 and
    // hides what was shown.
    struct Step {
        int64_t at;
        float x, y;
        bool visible;
    } steps[] = {
        {1000, 60, 30, false}, // enters row 1: the tooltip waits
        {1100, 62, 31, false}, // still too soon
        {1400, 63, 31, true},  // rested: shown
        {1500, 60, 10, false}, // row 0 fits its text: its tooltip stays hidden
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.at);
        gNow = s.at;
        EXPECT_TRUE(view->mouseMoved(point(s.x, s.y)));
        // The tooltip object already exists while it is still waiting, so its visibility and not
        // its presence tells whether it is shown.
        ASSERT_TRUE(view->mToolTip);
        EXPECT_EQ(view->mToolTip->isVisible(), s.visible);
    }
    qorUIRender::sClock = savedClock;
    EXPECT_TRUE(view->getItem(0)->mMouseOver);
    // The list refuses a move outside itself, yet still uses it to clear the hover of the row the
    // pointer left.
    EXPECT_FALSE(view->mouseMoved(point(60, 300))); // outside: hover cleared
    EXPECT_FALSE(view->getItem(0)->mMouseOver);
}

// A row of a fixed width is made as wide as the list less its margins, the width written as a
// stream writes the number, whole, fractional or large.
TEST_F(ListView, FixedWidthRowsTakeTheListsWidthAsAStreamWritesIt)
{
    for (const char* width : {"200", "200.25", "123456789", "9"}) {
        auto object = layer->createUIObjectFromXml(
            "listView", "lv",
            std::string("<root><VBox x='0' y='0' width='") + width + "' height='100' color='black'/>" +
                "<listItemCollection><listItem text='one' data='1' width='50'/><listItem text='two' data='2' "
                "width='50'/></listItemCollection></root>",
            nullptr, false);
        auto view = std::dynamic_pointer_cast<qorUIObjectListView>(object);
        ASSERT_TRUE(view) << width;
        made.push_back(view);
        // Called directly, without a paint: the widths have to be settled by the rebuild itself.
        view->buildFilteredList();
        const qorRect r = view->getRect(false);
        std::ostringstream want;
        // The 8 pixels are the margins of 4 on both sides, so at a scale of 1 a list of 200 gives
        // "192". The box keeps its width as text, hence the comparison of strings: a stream and
        // std::to_string write a fractional number differently, and the row must match the stream.
        want << (r.right / uiScaler::mScale - r.left / uiScaler::mScale - 8);
        ASSERT_EQ(view->shownItemCount(), 2) << width;
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(view->getItem(i)->mBox.mW, want.str()) << width;
    }
}

// ---- Long lists build their rows as they are shown ----------------------------------------

namespace {

// Everything a reader can see of a list and its rows, read through the list's own
// accessors (so reading builds what was left pending).
struct ListState {
    // The shown texts are in display order, while the row descriptions follow the parse order and
    // include hidden rows. Both are needed: the first catches a wrong order, the second a wrong
    // row.
    std::vector<std::string> shown, rows;
    std::vector<int> selected;
    int selectedIndex = 0;
    int vRange = 0;
    double height = 0;
    std::vector<std::string> actions;
    bool operator==(const ListState&) const = default;
};

// Puts what a row answers into one string, so that two lists can be compared row by row and a
// failure prints both sides. The visibility is written twice, from the base class and from the
// row's own override.
std::string describeRow(const std::shared_ptr<qorUIObjectListItem>& r)
{
    if (!r)
        return "?";
    std::ostringstream s;
    s << r->getText() << '|' << r->getData() << '|' << r->colorTag() << '|' << r->mSelected << '|' << r->mIndex << '|'
      << r->qorUIObject::isVisible() << '|' << r->isVisible() << '|';
    // Where a row is drawn and hit matters while it is shown; a hidden row is placed again
    // when it shows.
    if (r->qorUIObject::isVisible()) {
        const qorRect box = r->getRect(false);
        s << r->mListMark << '|' << box.left << ',' << box.top << ',' << box.right << ',' << box.bottom << '|';
    }
    // A row without a hold trigger writes -1, which keeps it apart from one whose hold time is 0.
    s << r->mBox.mW << '|' << r->mBranchCollapsed << r->mBranchHidden << '|' << r->mColor.x << ',' << r->mColor.y << '|'
      << (r->mImage != nullptr) << '|' << (r->holdTrigger() ? r->holdTrigger()->mInterval : -1.0f);
    if (r->mColorSwatch)
        s << "|swatch " << r->mColorSwatch->mColor.x << ',' << r->mColorSwatch->mColor.y << ','
          << r->mColorSwatch->mColor.z;
    if (r->mTextField)
        s << "|text " << r->mTextField->text() << ' ' << r->mTextField->mColor.y << ',' << r->mTextField->mColor.z;
    return s.str();
}

} // namespace

class ListViewPendingRows : public ListView {
protected:
    void TearDown() override
    {
        // The threshold is static, and the tests set it to 0 or to a million; other tests must
        // find the value they would have had without them.
        qorUIObjectListView::sPendingRowsFrom = kDefaultPendingFrom;
        ListView::TearDown();
    }

    // The actions are copied before the rows are described, since describing them builds pending
    // rows. Once this returns, the list can no longer be used to count what was pending.
    ListState state(const std::shared_ptr<qorUIObjectListView>& view)
    {
        ListState s;
        s.shown = shown(view);
        s.selected = selected(view);
        s.selectedIndex = view->mSelectedIndex;
        s.vRange = view->mVScrollRange;
        s.height = view->getRect(true).bottom - view->getRect(true).top;
        s.actions = master->queuedActions();
        for (const auto& r : view->mItems)
            s.rows.push_back(describeRow(r));
        return s;
    }

    // Read during static initialisation, so it holds the value from before any test changed it.
    static inline const size_t kDefaultPendingFrom = qorUIObjectListView::sPendingRowsFrom;
};

TEST_F(ListViewPendingRows, ALongListAnswersAsOneBuiltWhole)
{
    // 120 rows of every kind the long lists get: plain rows with swatches, rows given by
    // their descriptions' arguments (tags, swatches, separators), branches.
    std::string plainRows;
    // Every seventh text carries an escaped ampersand, which must come out as "&" from a row that
    // is built and from one that is not. The remainder by 100 keeps the percentages between 0 and
    // 99.
    for (int i = 0; i < 120; ++i)
        plainRows += "<listItem color='grey' height='22' text='Colour " + std::to_string(i) +
                     (i % 7 == 0 ? " &amp; co" : "") + "' textColor='white' colorSwatch='rgb(" +
                     std::to_string(i % 100) + "%,20%,30%)' data='d" + std::to_string(i) + "'/>";
    const std::string plain = "<root>" + plainRows + "</root>";
    std::vector<std::string> texts, values, extras;
    for (int i = 0; i < 120; ++i) {
        texts.push_back(i == 60 ? "" : "Name " + std::to_string(i));
        values.push_back("v" + std::to_string(i));
        // Row 60 is the separator and has an empty text to go with it. Of the others, multiples of
        // three alternate between tags, 0 "Blue" and 3 "Red"; 1, 4, 7 get a swatch, and 2, 5, 8
        // get nothing.
        extras.push_back(i == 60      ? "listItemSeparation"
                         : i % 3 == 0 ? "colorTag:" + std::string(i % 2 ? "Red" : "Blue")
                         : i % 3 == 1 ? "swatchTag:rgb(10%,50%,90%)"
                                      : "none");
    }
    const auto tagged = [&] {
        return uiBuilder().listRowRecipes(texts, values, extras, "100%", 20, "dark grey", "grey", "white", 12);
    };
    std::string tree = "<root>";
    // Six branches of a header and 20 rows, 126 rows in all. The data number runs on through the
    // branches: "p75" is row 15 of branch 3, since 3 * 20 + 15 = 75.
    for (int b = 0; b < 6; ++b) {
        tree += "<listItem color='white' height='22' branch='true' text='[Lib " + std::to_string(b) +
                "]' textColor='cyan' data='b" + std::to_string(b) + "'/>";
        for (int i = 0; i < 20; ++i)
            tree += "<listItem color='dark grey' height='22' parentBranch='[Lib " + std::to_string(b) +
                    "]' text='    P" + std::to_string(b) + "-" + std::to_string(i) + "' data='p" +
                    std::to_string(b * 20 + i) + "'/>";
    }
    tree += "</root>";

    // The description is copied into the returned function, because some callers pass a temporary
    // string and the fill runs much later.
    const auto data = [](const std::string& description) {
        return [description](qorUIObjectListView& v) { v.setData(description); };
    };
    const auto recipes = [&](qorUIObjectListView& v) { v.setRows(tagged()); };
    // The rows in the list's own description, as a dropdown gets its entries.
    const auto own = [&](qorUIObjectListView& v) {
        v.setDefinition("<root><VBox x='0' y='0' width='200' height='200' color='black' "
                        "changedSelectionAction='picked'/>" +
                        verticalBar() + plainRows + "</root>");
    };
    // The same rows as whole descriptions, as the colour list was given them before.
    const auto described =
        data("<root>" +
             uiBuilder().buildListItemsCollection(texts, values, extras, "100%", 20, "dark grey", "grey", "white", 12) +
             "</root>");
    struct Case {
        const char* name;
        std::function<void(qorUIObjectListView&)> fill;
        // The steps run twice, on the list with pending rows and on the one built at once, so they
        // must not depend on which of the two they are given.
        std::function<void(const std::shared_ptr<qorUIObjectListView>&)> steps;
        // What the rows built at once are given instead (none: the same).
        std::function<void(qorUIObjectListView&)> reference;
    } cases[] = {
        {"shown and scrolled to the end", data(plain),
         [this](const auto& v) {
             paint(v);
             v->mVScrollBar->mValue = v->mVScrollBar->mMaximum;
             paint(v);
         }},
        {"a row read before it is shown", data(plain),
         [this](const auto& v) {
             paint(v);
             // The row is far below the window. Reading its text and its swatch through mItems has
             // to build it on the spot, and so does getItem for row 100.
             EXPECT_EQ(v->mItems[90]->getText(), "Colour 90");
             EXPECT_TRUE(v->mItems[90]->mColorSwatch);
             EXPECT_EQ(v->getItem(100)->getData(), "d100");
             paint(v);
         }},
        {"selected by data far down, with notice, then clicked after scrolling", data(plain),
         [this](const auto& v) {
             v->selectItemByData("d97", true);
             paint(v);
             v->mVScrollBar->mValue = v->mVScrollBar->mMaximum / 2;
             paint(v);
             click(v, 60, 30);
             paint(v);
         }},
        {"in its own description, selected by data far down, read, then clicked after scrolling", own,
         [this](const auto& v) {
             v->selectItemByData("d97", false);
             EXPECT_EQ(v->getItem(110)->getData(), "d110");
             paint(v);
             v->mVScrollBar->mValue = v->mVScrollBar->mMaximum;
             paint(v);
             click(v, 60, 30);
             paint(v);
         }},
        {"searched, the search cleared, scrolled", data(plain),
         [this](const auto& v) {
             paint(v);
             // The capitals still match "Colour" in every row, so the search rebuilds the list
             // without hiding anything before it is cleared again.
             v->setFilter(Base64::encode("CO"));
             paint(v);
             v->setFilter("");
             paint(v);
             v->mVScrollBar->mValue = v->mVScrollBar->mMaximum / 3;
             paint(v);
         }},
        {"rows given by their arguments, grouped by tag", recipes,
         [this](const auto& v) {
             v->setSortByColor("Red");
             paint(v);
             v->mVScrollBar->mValue = v->mVScrollBar->mMaximum;
             paint(v);
         },
         described},
        {"rows given by their arguments, sorted by name, held for dragging", recipes,
         [this](const auto& v) {
             // The hold time is set while most rows are still pending. A row built later has to
             // receive it too, which shows in the interval that describeRow writes.
             v->enableHoldTimer(true, 0.25f);
             v->setSortByColor("Alpha");
             paint(v);
             v->selectItem(40, true);
         },
         described},
        {"branches collapsed but the selected row's", data(tree),
         [this](const auto& v) {
             // "p75" belongs to "[Lib 3]", so that branch stays open. "[Lib 5]" is opened again
             // afterwards, which gives two open branches with closed ones around them.
             v->selectItemByData("p75", false);
             v->collapseAllBranchesExceptSelectedOne();
             paint(v);
             v->setCollapseBranch("[Lib 5]", false);
             paint(v);
             v->mVScrollBar->mValue = v->mVScrollBar->mMaximum;
             paint(v);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListState states[2];
        for (int pending = 0; pending < 2; ++pending) {
            SCOPED_TRACE(pending ? "rows built when shown" : "rows built at once");
            // With 0 the rows of any list may wait; a million is more than any list here has, so
            // all rows are built at once.
            qorUIObjectListView::sPendingRowsFrom = pending ? 0 : 1000000;
            // Made with nothing but its bar and filled afterwards, since the way of filling is
            // what the case varies.
            auto view = list("", verticalBar());
            ASSERT_TRUE(view);
            (pending || !c.reference ? c.fill : c.reference)(*view);
            size_t waiting = 0, separators = 0;
            // Goes through mRows, because reading a row through mItems or getItem would build it
            // and spoil the count.
            for (const auto& r : view->mRows) {
                waiting += r && r->isPending();
                separators += r && r->isSeparation();
            }
            // Only the first row (it gives the rows' height) and the few separators are
            // built before any paint.
            EXPECT_EQ(waiting, pending ? view->mRows.size() - 1 - separators : 0u);
            // A row waiting to be built answers for its text as the built row does.
            std::vector<std::string> before;
            // The same texts are read again after the steps and the state. They must agree in
            // order as well, so sorting and filtering leave mRows in parse order.
            for (const auto& r : view->mRows)
                before.push_back(r ? r->getText() : "?");
            c.steps(view);
            if (pending) {
                waiting = 0;
                for (const auto& r : view->mRows)
                    waiting += r && r->isPending();
                // Counted before state is called, which reads every row. More than half of the 120
                // rows must still wait, or the deferred building would have gained little.
                EXPECT_GT(waiting, 60u) << "rows never shown nor read stay pending";
            }
            states[pending] = state(view);
            std::vector<std::string> after;
            for (const auto& r : view->mRows)
                after.push_back(r ? r->getText() : "?");
            EXPECT_EQ(after, before);
            master->clearDelayedActions();
        }
        // Compared part by part rather than as a whole, so that a failure names the part that
        // differs.
        EXPECT_EQ(states[1].shown, states[0].shown);
        EXPECT_EQ(states[1].selected, states[0].selected);
        EXPECT_EQ(states[1].selectedIndex, states[0].selectedIndex);
        EXPECT_EQ(states[1].vRange, states[0].vRange);
        EXPECT_EQ(states[1].height, states[0].height);
        EXPECT_EQ(states[1].actions, states[0].actions);
        // The sizes have to agree before the rows are compared by index.
        ASSERT_EQ(states[1].rows.size(), states[0].rows.size());
        for (size_t i = 0; i < states[0].rows.size(); ++i)
            EXPECT_EQ(states[1].rows[i], states[0].rows[i]) << "row " << i;
    }
}

TEST_F(ListViewPendingRows, RowsKeptAsRecordsAnswerAsRowsBuiltWhole)
{
    // The same 120 rows as records (a row object only for the rows shown or read) and as
    // row objects built at once: plain entries with swatches, rows of one recipe shape, and
    // branches of entries.
    qorListRecords plainRecords, recipeRecords, treeRecords;
    std::string plainRows;
    std::vector<std::string> texts, values, extras;
    for (int i = 0; i < 120; ++i) {
        // The record gets the text as it is, with a bare "&", while the description needs it
        // escaped. Both lists have to show the same text in the end.
        const std::string text = "Colour " + std::to_string(i) + (i % 7 == 0 ? " & co" : "");
        const std::string swatch = "rgb(" + std::to_string(i % 100) + "%,20%,30%)";
        plainRows += "<listItem color='grey' height='22' text='" + xmlEscape(text) +
                     "' textColor='white' colorSwatch='" + swatch + "' data='d" + std::to_string(i) + "'/>";
        plainRecords.add(text, "d" + std::to_string(i), "swatchTag:" + swatch);
        // 37 and 120 have no common factor, so i * 37 % 120 gives each number from 0 to 119 once,
        // out of order: 0, 37, 74, 111, 28. The names are unsorted and without duplicates, so
        // sorting by name has one right result.
        texts.push_back("Name " + std::to_string((i * 37) % 120));
        values.push_back("v" + std::to_string(i));
        extras.push_back(i % 2 ? "swatchTag:rgb(10%,50%,90%)" : "");
        recipeRecords.add(texts.back(), values.back(), extras.back());
    }
    std::string tree = "<root>";
    for (int b = 0; b < 6; ++b) {
        const std::string header = "[Lib " + std::to_string(b) + "]";
        tree += "<listItem color='white' height='22' branch='true' text='" + header + "' textColor='cyan' data='b" +
                std::to_string(b) + "'/>";
        // Taken before the header is added, so it is the index the header is about to get: 0 for
        // the first branch, 21 for the second. The records point to their parent by this index,
        // where the descriptions name the header's text.
        const auto parent = static_cast<int32_t>(treeRecords.size());
        // The add call returns the new record, and the branch flag is set on it directly.
        treeRecords.add(header, "b" + std::to_string(b), {}, "cyan").branch = true;
        for (int i = 0; i < 20; ++i) {
            const std::string text = "    P" + std::to_string(b) + "-" + std::to_string(i);
            const std::string data = "p" + std::to_string(b * 20 + i);
            tree += "<listItem color='dark grey' height='22' parentBranch='" + header + "' text='" + text + "' data='" +
                    data + "'/>";
            treeRecords.add(text, data).parent = parent;
        }
    }
    tree += "</root>";
    const qorListRowRecipe entryShape = qorUIObjectListView::entryRowShape(qorListItemEntry{});
    // One recipe is made with placeholder strings and the same arguments as the full list, and its
    // first entry taken as the common shape of all rows.
    qorListRowRecipe recipeShape =
        uiBuilder().listRowRecipes({"x"}, {"x"}, {""}, "100%", 20, "dark grey", "grey", "white", 12).front();
    // The text, data and id differ from row to row and come from the records, so the shape must
    // not carry the placeholders.
    recipeShape.text = recipeShape.data = recipeShape.id = "";

    using Fill = std::function<void(qorUIObjectListView&)>;
    // The records are captured by reference and have to outlive the fill; they are locals of the
    // test, as the table is. The shape is copied. The last argument is the background of the odd
    // rows, which the descriptions spell out or the recipes are given.
    const auto records = [](const qorListRecords& rows, const qorListRowRecipe& shape, const char* odd) -> Fill {
        return [&rows, shape, odd](qorUIObjectListView& v) { v.setRecords(rows, shape, odd); };
    };
    const Fill plain = [&](qorUIObjectListView& v) { v.setData("<root>" + plainRows + "</root>"); };
    const Fill recipes = [&](qorUIObjectListView& v) {
        v.setRows(uiBuilder().listRowRecipes(texts, values, extras, "100%", 20, "dark grey", "grey", "white", 12));
    };
    const Fill branches = [&](qorUIObjectListView& v) { v.setData(tree); };
    using Steps = std::function<void(const std::shared_ptr<qorUIObjectListView>&)>;
    // The click comes after the bar has moved and the list was painted, so it lands on a row whose
    // object was made for the new window and which was not there at the start.
    const Steps scrolledToTheEndAndClicked = [this](const auto& v) {
        paint(v);
        v->mVScrollBar->mValue = v->mVScrollBar->mMaximum;
        paint(v);
        click(v, 60, 150);
        paint(v);
    };
    const struct {
        const char* name;
        Fill asRecords, built;
        Steps steps;
    } cases[] = {
        {"entries scrolled to the end, a row there clicked", records(plainRecords, entryShape, "dark grey"), plain,
         scrolledToTheEndAndClicked},
        {"entries read before they are shown, selected by data far down with notice, scrolled half way, clicked",
         records(plainRecords, entryShape, "dark grey"), plain,
         [this](const auto& v) {
             paint(v);
             EXPECT_EQ(v->mItems[90]->getText(), "Colour 90");
             EXPECT_TRUE(v->mItems[90]->mColorSwatch);
             EXPECT_EQ(v->getItem(100)->getData(), "d100");
             v->selectItemByData("d97", true);
             paint(v);
             v->mVScrollBar->mValue = v->mVScrollBar->mMaximum / 2;
             paint(v);
             click(v, 60, 30);
             paint(v);
         }},
        {"entries searched, the search cleared, scrolled, hovered", records(plainRecords, entryShape, "dark grey"),
         plain,
         [this](const auto& v) {
             paint(v);
             v->setFilter(Base64::encode("CO"));
             paint(v);
             EXPECT_EQ(v->shownItemCount(), 120);
             v->setFilter(Base64::encode("& co"));
             paint(v);
             // Rows 0, 7, 14 and so on up to 119 contain "& co": 119 / 7 + 1 = 18. The search
             // works on the unescaped text.
             EXPECT_EQ(v->shownItemCount(), 18);
             // Selects a row while the list is filtered. Clearing the search gives that row
             // another position, and both kinds of list must carry the selection over alike.
             click(v, 60, 50);
             v->setFilter("");
             paint(v);
             v->mVScrollBar->mValue = v->mVScrollBar->mMaximum / 3;
             paint(v);
             v->mouseMoved(point(60, 70));
             paint(v);
         }},
        {"rows of one recipe sorted by name both ways, held for dragging, selected",
         records(recipeRecords, recipeShape, "grey"), recipes,
         [this](const auto& v) {
             v->enableHoldTimer(true, 0.25f);
             v->setSortByColor("Alpha");
             paint(v);
             v->selectItem(40, true);
             // The second choice of "Alpha" reverses the order while a row is selected, so the
             // selection has to move with its data in a list whose row objects come and go.
             v->setSortByColor("Alpha");
             paint(v);
             v->mVScrollBar->mValue = v->mVScrollBar->mMaximum;
             paint(v);
         }},
        {"rows of one recipe scrolled to the end, a row there clicked", records(recipeRecords, recipeShape, "grey"),
         recipes, scrolledToTheEndAndClicked},
        {"branches collapsed but the selected row's, one opened, scrolled, a header clicked",
         records(treeRecords, entryShape, "dark grey"), branches,
         [this](const auto& v) {
             v->selectItemByData("p75", false);
             v->collapseAllBranchesExceptSelectedOne();
             paint(v);
             v->setCollapseBranch("[Lib 5]", false);
             paint(v);
             v->mVScrollBar->mValue = v->mVScrollBar->mMaximum;
             paint(v);
             click(v, 60, 10);
             paint(v);
         }},
    };
    // Keeps the reference lists from deferring any rows, so each record list is compared with rows
    // that are fully built.
    qorUIObjectListView::sPendingRowsFrom = 1000000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListState states[2];
        size_t objects = 0;
        for (int kept = 0; kept < 2; ++kept) {
            SCOPED_TRACE(kept ? "rows kept as records" : "rows built at once");
            auto view = list("", verticalBar());
            ASSERT_TRUE(view);
            (kept ? c.asRecords : c.built)(*view);
            // Laid out again once its bar shows: built rows keep the width the list had when
            // they were laid out, a records list lays its rows out again when its width
            // changes; after a filter both have the width the bar leaves.
            paint(view);
            view->buildFilteredList();
            c.steps(view);
            states[kept] = state(view);
            // A row that is not shown is neither drawn nor hit: what it answers for counts,
            // not where it was last laid out.
            for (size_t i = 0; i < view->mItems.size(); ++i) {
                const auto row = view->mItems[i];
                // A row counts as shown when the list gives the same object back at the row's own
                // index. The index alone is not enough, as a hidden row may still hold an old one.
                if (row->mIndex >= 0 && view->getItem(row->mIndex) == row)
                    continue;
                std::ostringstream s;
                s << row->getText() << '|' << row->getData() << '|' << row->colorTag() << '|' << row->mSelected << '|'
                  << row->mBranchCollapsed << row->mBranchHidden;
                // Replaces the full description by the short one in both variants, so hidden rows
                // are compared on text, data, tag, selection and branch state but not on their
                // place.
                states[kept].rows[i] = s.str();
            }
            // Written in both rounds; the value left after the loop is that of the records list,
            // which comes second.
            objects = view->rowObjectCount();
            master->clearDelayedActions();
        }
        EXPECT_EQ(states[1].shown, states[0].shown);
        EXPECT_EQ(states[1].selected, states[0].selected);
        EXPECT_EQ(states[1].selectedIndex, states[0].selectedIndex);
        EXPECT_EQ(states[1].vRange, states[0].vRange);
        EXPECT_EQ(states[1].height, states[0].height);
        EXPECT_EQ(states[1].actions, states[0].actions);
        ASSERT_EQ(states[1].rows.size(), states[0].rows.size());
        for (size_t i = 0; i < states[0].rows.size(); ++i)
            EXPECT_EQ(states[1].rows[i], states[0].rows[i]) << "row " << i;
        // Every row was read (the state reads them all), yet the list holds few row objects.
        EXPECT_LE(objects, 60u);
    }
}

TEST_F(ListView, ItsBarsOwnMovesScrollTheWholeList)
{
    // The bar moves its value between 0 and its maximum whatever range it was described with:
    // a press on its track below the thumb takes the list to its last rows, as a drag of the
    // thumb to the bottom does, and a press above it back to the first.
    std::vector<std::string> texts;
    // 400 rows of 24 pixels make 9600, a range of 9400 in a box of 200. That is long enough that a
    // small step of the bar would not reach the end.
    for (int i = 0; i < 400; ++i)
        texts.push_back("row" + std::to_string(i));
    auto view = list("", rows(texts) + verticalBar());
    ASSERT_TRUE(view);
    paint(view);
    ASSERT_TRUE(view->mVScrollBar);
    // The track leaves out the bar's buttons, so points inside it are not taken for a press on one
    // of them.
    const qorRect bar = view->mVScrollBar->mTrackRect;
    // Aims at the middle of the track's width and paints afterwards, because the list takes the
    // offset from the bar when it is painted.
    const auto press = [&](float y) {
        const float x = static_cast<float>(bar.left + bar.right) / 2;
        view->mousePressed(true, point(x, y));
        view->mousePressed(false, point(x, y));
        paint(view);
    };
    // The presses land 10 pixels from either end of the track. It has to be long enough for these
    // to be distinct points with the thumb able to lie beyond each.
    ASSERT_GT(bar.bottom - bar.top, 40);
    press(static_cast<float>(bar.bottom - 10));
    // Compared with the whole range and not just with a larger offset: one press must reach the
    // very end, and the press near the top the very start.
    EXPECT_EQ(view->mVScrollOffset, view->mVScrollRange);
    EXPECT_TRUE(view->getItem(399)->qorUIObject::isVisible()) << "the last row is shown";
    press(static_cast<float>(bar.top + 10));
    EXPECT_EQ(view->mVScrollOffset, 0);
    EXPECT_TRUE(view->getItem(0)->qorUIObject::isVisible());
}

TEST_F(ListView, ARecordsListLaysItsRowsOutToTheWidthItsBarLeaves)
{
    // A long list shows its bar and its rows stop at it; filtered to a few rows the bar goes
    // and the rows take the whole width again.
    qorListRecords records;
    // Two of the 120 texts contain "kept", so the filter below leaves two rows, which fit without
    // a bar.
    for (int i = 0; i < 120; ++i)
        records.add("Colour " + std::to_string(i) + (i < 2 ? " kept" : ""), "d" + std::to_string(i));
    auto view = list("", verticalBar());
    ASSERT_TRUE(view);
    view->setRecords(records, qorUIObjectListView::entryRowShape(qorListItemEntry{}), "dark grey");
    // Paints before it measures, since the row is laid out for the current width during the paint.
    // Row 0 is in view before, during and after the filter.
    const auto rowWidth = [&] {
        paint(view);
        const qorRect r = view->getItem(0)->getRect(false);
        return r.right - r.left;
    };
    const double withBar = rowWidth();
    ASSERT_TRUE(view->mVScrollBar && view->mVScrollBar->isVisible());
    view->setFilter(Base64::encode("kept"));
    paint(view);
    const double alone = rowWidth();
    EXPECT_FALSE(view->mVScrollBar->isVisible());
    // The bar starts at 100% - 16, so hiding it gives the rows exactly these 16 pixels back.
    EXPECT_EQ(alone - withBar, 16) << "the bar's width";
    view->setFilter("");
    // Clearing the filter brings the bar back, and the rows must shrink again rather than keep the
    // wide layout underneath it.
    EXPECT_EQ(rowWidth(), withBar);
}
