// List rows outside a list view: rows that cannot be selected, the elements a row takes
// from its description, clicks with and without dragging, right presses at the edges,
// colour tags and their marks, dimmed text of disabled rows, and separator rows.
#include "app/runtime/qorTimer.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorLayerWidget.h"
#include "qor_overdraw/qorUIElements.h"
#include "qor_overdraw/qorUIImage.h"
#include "qor_overdraw/qorUIObjectListItem.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uitext.h"
#include "panelFixture.h"
#include "support/glTestSupport.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <filesystem>

using namespace lumivane_test;

namespace {

// The list a row belongs to: it records the selections the row asks for.
struct ListDouble : qorUIListItemOwner {
    // Each request is appended as a position and notify pair, never merged, so a row that asks
    // twice for one click shows up as an extra entry when a test compares the whole vector.
    void selectItem(int position, bool notify) override { selections.push_back({position, notify}); }
    std::vector<std::pair<int, bool>> selections;
};

// One call of the drag callback. The shared pointers are kept as received, so an entry keeps its
// group and row alive until gDrags is cleared.
struct Drag {
    std::shared_ptr<qorUIGroup> group;
    std::shared_ptr<qorUIObjectListItem> item;
    float x = 0, y = 0;
};
// File-wide because recordDrag is a free function without a context argument and has nowhere else
// to put its calls. It outlives each fixture, so both SetUp and TearDown empty it.
std::vector<Drag> gDrags;
void recordDrag(std::shared_ptr<qorUIGroup> group, std::shared_ptr<qorUIObjectListItem> item, qorTransformVector p)
{
    gDrags.push_back({std::move(group), std::move(item), p.mPoint.x, p.mPoint.y});
}

// Exact float comparison. It suits the colours used here, whose parts are either passed through
// unchanged or, like 0, 0.5 and 1, exact in binary; a computed colour needs a tolerance instead.
bool same(const qorVector4& a, const qorVector4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

class ListItem : public ::testing::Test {
protected:
    void SetUp() override
    {
        master = panel_test::masterOver(200, 120);
        master->mResourcesPath = resources();
        // The callback does nothing: the tests look at what was queued through queuedActions()
        // rather than at actions being carried out.
        master->setPlainActionCallback([](const std::string&, void*) {}, nullptr);
        list = std::make_shared<ListDouble>();
        gDrags.clear();
    }
    void TearDown() override
    {
        // Covers just the rows that row() registered in made. A test that creates a row by another
        // route has to call term() on it itself.
        for (auto& item : made)
            item->term(); // an armed hold trigger holds its row
        gDrags.clear();
    }
    static std::string resources() { return panel_test::builtResources(); }

    // A row 200 x 24 at y 40, white unless told, green under the mouse.
    template <class Item = qorUIObjectListItem>
    std::shared_ptr<Item> row(const std::string& header, const std::string& children = "",
                              const std::string& colour = "white")
    {
        auto item = std::make_shared<Item>(master, nullptr);
        // The header text lands inside the HBox tag after the default attributes, while the
        // children become siblings of the box under the root. A header should therefore not name
        // x, y, width, height, color, borderColor or overHighlight again, since XML forbids a
        // repeated attribute. Body and border share one colour, so a highlight that touches just
        // one of them can be told apart.
        item->setDefinition("<root><HBox x='0' y='40' width='200' height='24' color='" + colour + "' borderColor='" +
                            colour +
                            "' "
                            "overHighlight='rgb(0,255,0)' " +
                            header + "/>" + children + "</root>");
        made.push_back(item);
        return item;
    }
    qorTransformVector at(float x, float y) { return qorTransformVector(x, y, false, true, master); }

    std::shared_ptr<qorLayerMaster> master;
    std::shared_ptr<ListDouble> list;
    std::vector<std::shared_ptr<qorUIObjectListItem>> made;
};

// Goes through the selected and the hovered state for each data string. Just the exact string "[]"
// blocks selection: a space between the brackets, a trailing character or a lone bracket leaves
// the row selectable.
TEST_F(ListItem, OnlyTheTwoBracketsMakeARowUnselectable)
{
    const qorVector4 white{1, 1, 1, 1}, green{0, 1, 0, 1}, darkBlue{0, 0, 0.5f, 1};
    struct Case {
        const char* data;
        bool selectable;
    } cases[] = {{"[]", false}, {"[ ]", true}, {"[]x", true}, {"", true}, {"[", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        auto item = row("");
        item->setData(c.data);
        EXPECT_EQ(item->isSelectable(), c.selectable);
        qorVector4 body, border;
        // Set on the unselectable row too. Its body must still come out white, which shows that
        // the background choice looks at selectability as well as at the selected state.
        item->setSelected(true);
        item->selectBackgroundColor(body, border);
        EXPECT_TRUE(same(body, c.selectable ? darkBlue : white));
        // Deselected first, so that the colour checked next can come from the hover alone.
        item->setSelected(false);
        qorLayerMaster::sLastMousePosition = at(20, 50);
        item->mouseMoved(at(20, 50));
        // Expected for the "[]" row as well: it does notice the mouse, so its white body below is
        // the work of selectBackgroundColor and not of a missed move.
        EXPECT_TRUE(item->mMouseOver);
        item->selectBackgroundColor(body, border);
        EXPECT_TRUE(same(body, c.selectable ? green : white));
        EXPECT_TRUE(same(border, white));
    }
}

TEST_F(ListItem, DescriptionGivesElementsDataAndTag)
{
    auto three = row("colorTag='Red' data='row7'", "<textField text='a'/><textField text='b'/><textField text='c'/>"
                                                   "<colorSwatch x='2' y='2' width='16' height='16' color='blue'/>");
    EXPECT_EQ(three->getText(), "c"); // the third re-read the main text
    EXPECT_EQ(three->getInfo(), "b");
    // Three fields leave no extra ones behind: the second became the info text and the third
    // replaced the main text instead of being stored as an additional field.
    EXPECT_TRUE(three->textFields().empty());
    EXPECT_TRUE(three->mColorSwatch);
    EXPECT_EQ(three->colorTag(), "Red");
    EXPECT_EQ(three->getData(), "row7");
    EXPECT_FALSE(three->hasEmptyColorTagOrText());

    // Data the list gave stays when the description names none; the tag is read anew.
    three->setData("kept");
    // Defines the same object a second time, with neither data nor colorTag in the header. The two
    // are treated differently: the data survives, the old "Red" tag does not.
    three->setDefinition("<root><HBox x='0' y='40' width='200' height='24'/><textField text=''/></root>");
    EXPECT_EQ(three->getData(), "kept");
    EXPECT_EQ(three->colorTag(), "");
    EXPECT_TRUE(three->hasEmptyColorTagOrText());

    // Both a tag and a swatch are offered, so the checks below show that a separator drops them
    // rather than that they were absent.
    auto separator = row<qorUIObjectListItemSeparation>(
        "colorTag='Red'", "<colorSwatch x='2' y='2' width='16' height='16' color='blue'/>");
    EXPECT_FALSE(separator->mColorSwatch);
    EXPECT_EQ(separator->colorTag(), "");
    EXPECT_TRUE(separator->isSeparation());
    EXPECT_FALSE(separator->isDynamicSeparation());

    // The objects layer makes both kinds by their type names.
    auto layer = master->createUIObjectsLayer(0);
    EXPECT_TRUE(std::dynamic_pointer_cast<qorUIObjectListItem>(layer->createEmptyUIObjectFromType("listItem")));
    // This local hides the fixture's vector of the same name, so TearDown does not reach the
    // separator and the test terminates it by hand.
    auto made = layer->createEmptyUIObjectFromType("listItemSeparation");
    ASSERT_TRUE(std::dynamic_pointer_cast<qorUIObjectListItemSeparation>(made));
    made->term();
}

TEST_F(ListItem, ClicksOnImageSwatchAndRowWithAndWithoutDragging)
{
    // The expected queue shows how the placeholders are filled: with index 3 the action becomes
    // listItemImageClicked(,3), so ?* gives the index and ?# gives nothing here. In the swatch's
    // action below, ?* gives the picked colour instead, as in picked(0%,0%,100%).
    const std::string image = "<image x='2' y='4' width='16' height='16' source='toolbar/colorMarkGrey.png' "
                              "onClick='listItemImageClicked(?#,?*)'/>";
    const std::string swatch =
        "<colorSwatch x='30' y='4' width='16' height='16' color='blue' onSelected='picked(?*)'/>";
    enum Where { Image, Swatch, Row };
    // The first four flags set up the row and its list; result, selections, queued and holdArmed
    // are what a single press must leave behind. The order of the queued strings counts: on a
    // clipped row the image's action comes before the row's own.
    struct Case {
        const char* name;
        bool dragList, selected, clipped, enabled;
        Where where;
        bool result;
        std::vector<std::pair<int, bool>> selections;
        std::vector<std::string> queued;
        bool holdArmed;
    } cases[] = {
        {"image: index as parameter, selects, reports false",
         false,
         false,
         false,
         true,
         Image,
         false,
         {{3, false}},
         {"~setNeedsDisplay~listItemImageClicked(,3)"},
         false},
        {"image of a selected row: no second selection",
         false,
         true,
         false,
         true,
         Image,
         false,
         {},
         {"~setNeedsDisplay~listItemImageClicked(,3)"},
         false},
        {"image of a clipped row: the row's own click",
         false,
         false,
         true,
         true,
         Image,
         true,
         {},
         {"~setNeedsDisplay~listItemImageClicked(,3)", "~setNeedsDisplay~row"},
         true},
        {"swatch: selected, its action queued",
         false,
         false,
         false,
         true,
         Swatch,
         true,
         {},
         {"picked(0%,0%,100%)"},
         false},
        {"row: the box's own click", false, false, false, true, Row, true, {}, {"~setNeedsDisplay~row"}, true},
        {"drag list: only the hold starts", true, false, false, true, Image, true, {}, {}, true},
        {"drag list, clipped row: the image's click",
         true,
         false,
         true,
         true,
         Image,
         true,
         {},
         {"~setNeedsDisplay~listItemImageClicked(,3)", "~setNeedsDisplay~row"},
         true},
        {"disabled: nothing", false, false, false, false, Row, false, {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The master and the list are shared by all cases while the row is built anew, so their
        // records must be emptied or one case would see the previous one's actions and selections.
        master->clearDelayedActions();
        list->selections.clear();
        // The presence of a callback is what makes this a drag list; with nullptr the row handles
        // the press as an ordinary click.
        list->mDragCallback = c.dragList ? &recordDrag : nullptr;
        auto item = row(std::string("onClick='row'") + (c.enabled ? "" : " enabled='false'"),
                        image + swatch + "<textField text='Row'/>");
        item->mListView = list;
        item->setIndex(3);
        item->mSelected = c.selected;
        item->mListMark = c.clipped;
        // Picks a point inside the chosen element: the image covers x 2 to 18, the swatch 30 to
        // 46, and 120 is bare row. The press at y 50 is 10 below the row's top at 40, within the 4
        // to 20 that both elements cover.
        const float x = c.where == Image ? 10.0f : c.where == Swatch ? 38.0f : 120.0f;
        EXPECT_EQ(item->onClick(at(x, 50), true), c.result);
        EXPECT_EQ(list->selections, c.selections);
        EXPECT_EQ(master->queuedActions(), c.queued);
        EXPECT_EQ(item->holdTrigger()->isArmed(), c.holdArmed);
        EXPECT_EQ(item->mColorSwatch->isSelected(), c.where == Swatch && c.enabled);
        // The release must disarm the hold in each case. No drag may be recorded even for a drag
        // list, because the timer has not fired between press and release.
        item->onClick(at(x, 50), false);
        EXPECT_FALSE(item->holdTrigger()->isArmed());
        EXPECT_TRUE(gDrags.empty());
    }
}

TEST_F(ListItem, HoldingInADragListCallsTheCallbackOnceAtTheRowCentre)
{
    auto group = std::make_shared<qorUIGroup>();
    list->mDragCallback = &recordDrag;
    list->mDragGroup = group;
    // The row has both a click and a hold action, so the empty queues checked below mean that the
    // drag list suppressed them, not that there was nothing to queue.
    auto item = row("onClick='row' onHold='held'", "<textField text='Row'/>");
    item->mListView = list;
    // Through the box's routing, as the list view hands presses on.
    EXPECT_TRUE(item->mousePressed(true, at(57, 45)));
    const auto& trigger = item->holdTrigger();
    ASSERT_TRUE(trigger->isArmed());
    EXPECT_TRUE(list->selections.empty());
    EXPECT_TRUE(master->queuedActions().empty());
    // Fires the hold by calling the timer procedure directly, so the test does not wait for the
    // real delay. It needs the armed trigger asserted above.
    qorTimer::layerTimerProc(trigger->timer()->mTimerRef, 0);
    ASSERT_EQ(gDrags.size(), 1u);
    EXPECT_EQ(gDrags[0].group, group);
    EXPECT_EQ(gDrags[0].item, item);
    // The callback gets the pointer's own x but not its y: pressed at 45, it reports the row's
    // vertical middle.
    EXPECT_EQ(gDrags[0].x, 57.0f);
    EXPECT_EQ(gDrags[0].y, 52.0f);                // 40 + 24 / 2
    EXPECT_TRUE(master->queuedActions().empty()); // no hold action for rows
    item->mousePressed(false, at(57, 45));
    EXPECT_EQ(gDrags.size(), 1u);

    // Released before the delay: no drag; a gone list: no drag either.
    ASSERT_TRUE(item->onClick(at(57, 45), true));
    item->onClick(at(57, 45), false);
    EXPECT_FALSE(trigger->isArmed());
    // The fixture gives up its reference to the list. The row does not keep its list alive, so
    // onDrag finds none and returns false.
    list.reset();
    EXPECT_FALSE(item->onDrag(at(57, 45)));
    EXPECT_EQ(gDrags.size(), 1u);
}

// The row covers x 0 to 200 and y 40 to 64, with left and top included and right and bottom
// excluded: (0, 40) and (199, 63) hit, while x 200 and y 64 miss. A press on an already selected
// row is still handled and returns true, but asks the list for nothing.
TEST_F(ListItem, RightPressesSelectInsideTheRowOnly)
{
    struct Case {
        float x, y;
        bool selected;
        bool result;
        bool selects;
    } cases[] = {
        {0, 40, false, true, true},     {199, 63, false, true, true},   {100, 50, true, true, false},
        {200, 50, false, false, false}, {100, 64, false, false, false}, {-1, 50, false, false, false},
        {100, 39, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << (c.selected ? " selected" : ""));
        list->selections.clear();
        auto item = row("");
        item->mListView = list;
        item->setIndex(5);
        item->setSelected(c.selected);
        EXPECT_EQ(item->mouseRightPressed(false, at(c.x, c.y)), c.result);
        using Selections = std::vector<std::pair<int, bool>>;
        const Selections selects = c.selects ? Selections{{5, false}} : Selections{};
        EXPECT_EQ(list->selections, selects);
    }
}

TEST_F(ListItem, ColourTagsAndTheirMarks)
{
    // Colours are matched by value and without regard to case: "RED", "red" and rgb(255,0,0) all
    // give Red, and 50 % of each part gives Grey. The match is exact, so rgb(254,0,0), one step
    // off, falls back to Alpha.
    struct Case {
        const char* colour;
        const char* tag;
    } cases[] = {
        {"RED", "Red"},
        {"red", "Red"},
        {"rgb(255,0,0)", "Red"},
        {"Orange", "Orange"},
        {"rgb(50%,50%,50%)", "Grey"},
        {"BLACK", "Black"},
        {"rgb(254,0,0)", "Alpha"},
        {"chartreuse", "Alpha"},
        {"", "Alpha"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        auto item = row("", "<image x='2' y='4' width='16' height='16' source='toolbar/colorMarkGrey.png'/>");
        item->setColorTo(resources(), c.colour);
        EXPECT_EQ(item->colorTag(), c.tag);
        ASSERT_TRUE(item->mImage->widget());
        // The tag also names the picture, so the mark and the tag must change together: Red loads
        // colorMarkRed.png from the resources folder.
        EXPECT_EQ(item->mImage->widget()->mPath, resources() + "/assets/toolbar/colorMark" + c.tag + ".png");
        EXPECT_TRUE(item->mImage->isDirty());
    }
    // A row without an image keeps its tag.
    auto plain = row("colorTag='Blue'");
    plain->setColorTo(resources(), "red");
    EXPECT_EQ(plain->colorTag(), "Blue");
}

TEST_F(ListItem, OffsetsFollowTheListAndAnUnchangedOffsetIsNotLaidOutAgain)
{
    auto item = row("");
    item->setOffsetX(5);
    const qorRect marker{1, 2, 3, 4};
    // Written by hand as a tracer: it survives setting the offset to 5 again, and its right edge
    // drops to 0 once the offset becomes 6 and the box is laid out.
    item->mBox.mOverloaded = marker; // a layout would drop it
    item->setOffsetX(5);
    EXPECT_EQ(item->mBox.mOverloaded.right, marker.right);
    item->setOffsetX(6);
    EXPECT_EQ(item->mBox.mOverloaded.right, 0);
    EXPECT_EQ(item->getOffsetX(), 6);
    // From here the list's scroll position decides, negated, and the row's own offset of 6 no
    // longer counts. The row's top at 40 moves to -8.
    item->mListView = list;
    list->mHScrollOffset = 30;
    list->mVScrollOffset = 48;
    EXPECT_EQ(item->getOffsetX(), -30);
    EXPECT_EQ(item->getOffsetY(), -48);
    EXPECT_EQ(item->getRect(false).top, 40 - 48);
}

// The main text's colour as it is drawn.
struct TextProbe : qorUITextField {
    using qorUITextField::qorUITextField;
    // Notes the colour in force at the moment of drawing and draws nothing. Reading mColor after
    // the paint would not do, since the dimming is undone by then.
    void renderBase() override { drawn = mColor; }
    // Starts outside the range of colours, so a probe that was never rendered fails even the case
    // that expects 0.
    qorVector4 drawn{-1, -1, -1, -1};
};

class ListItemPainting : public ListItem {
protected:
    void SetUp() override
    {
        // The context is a member and so already exists here. If it failed, the assertion leaves
        // before the base set-up, and TearDown then finds no rows to terminate.
        ASSERT_TRUE(ctx.ok()) << ctx.error();
        ListItem::SetUp();
    }
    EglOffscreenContext ctx{200, 120};
};

TEST_F(ListItemPainting, DisabledRowsDimTheirTextForThePaintOnly)
{
    // Disabled text is drawn at 70 %: 0.5 becomes 0.35 and 1 becomes 0.7. Dark greys do not follow
    // the factor: 0.1 would give 0.07 but is drawn at 0.15, while pure black stays 0. Enabled text
    // is unchanged.
    struct Case {
        float grey;
        bool enabled;
        float drawn;
    } cases[] = {{0, false, 0}, {0.5f, false, 0.35f}, {0.1f, false, 0.15f}, {0.5f, true, 0.5f}, {1, false, 0.7f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.grey << (c.enabled ? " enabled" : " disabled"));
        auto item = row(c.enabled ? "" : "enabled='false'", "<textField text='Row'/>");
        // Takes the place of the text field built from the description, so the row's paint goes
        // through the probe.
        auto probe = std::make_shared<TextProbe>(master, item);
        probe->mColor = {c.grey, c.grey, c.grey, 0.8f};
        item->mTextField = probe;
        item->onPaintOpenGLContextBase();
        EXPECT_NEAR(probe->drawn.x, c.drawn, 1e-6);
        EXPECT_NEAR(probe->drawn.z, c.drawn, 1e-6);
        // Dimming applies to the colour parts and leaves the alpha as it was.
        EXPECT_EQ(probe->drawn.w, 0.8f);
        EXPECT_TRUE(same(probe->mColor, {c.grey, c.grey, c.grey, 0.8f}));
    }
}

TEST_F(ListItemPainting, SeparatorsIgnoreClicksAndKeepTheirColours)
{
    auto separator = row<qorUIObjectListItemSeparation>("", "", "rgb(0,0,255)");
    EXPECT_FALSE(separator->onClick(at(50, 50), true));
    EXPECT_FALSE(separator->mousePressed(true, at(50, 50)));
    EXPECT_FALSE(separator->mousePressed(false, at(50, 50)));
    // The move is reported as inside the row, yet mMouseOver stays false, so a separator never
    // takes on the hover look.
    EXPECT_TRUE(separator->mouseMoved(at(50, 50)));
    EXPECT_FALSE(separator->mMouseOver);
    EXPECT_FALSE(separator->mouseMoved(at(50, 10)));
    const qorVector4 blue{0, 0, 1, 1};
    // The stored colours are checked after each paint, so an opacity that leaked into them would
    // show at 128 or 0. The final 255 matters as well: the pixels read below come from that opaque
    // paint.
    for (int opacity : {255, 128, 0, 255}) {
        separator->setOpacity(opacity);
        separator->onPaintOpenGLContextBase();
        EXPECT_TRUE(same(separator->mColor, blue));
        EXPECT_TRUE(same(separator->mBorderColor, blue));
    }
    glFinish();
    // The last paint, opaque: the row blue, the line across its middle in 70 % white.
    const auto pixel = [&](int x, int y) { return readPixel(x, ctx.height() - 1 - y); };
    // Positions count from the top while OpenGL counts from the bottom, so y 45 in the 120 high
    // context is read from row 74.
    EXPECT_TRUE(pixelNear(pixel(100, 45), {0, 0, 255, 255}, 1));
    // The line's upper and lower edges fall on one pixel row next to the middle (where
    // exactly depends on the rasteriser): at least 70 % white there, blue on the others.
    int lineRows = 0;
    for (int y = 48; y <= 54; ++y) {
        // Red tells line from background: the blue row has none, and the white line adds it.
        const Rgba8 p = pixel(100, y);
        if (p.r == 0)
            continue;
        ++lineRows;
        // 70 % of 255 is about 178, so 176 leaves a little room for rounding.
        EXPECT_GE(p.r, 176) << y;
        EXPECT_EQ(p.r, p.g) << y;
        EXPECT_TRUE(y >= 50 && y <= 52) << y;
    }
    EXPECT_EQ(lineRows, 1);
    EXPECT_TRUE(pixelNear(pixel(5, 51), {0, 0, 255, 255}, 1)); // the line keeps 10 px from the ends
}

} // namespace
