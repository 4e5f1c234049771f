// The markup layer's mouse handling, driven as the view drives it: presses, moves and
// releases in view pixels through the layer master, checked by the items kept, the
// markup events sent and the clipboard texts written.
#include "markupFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <string>
#include <vector>

namespace {

// The first three values go unchanged to manageMouseEvent as its event number, so they must keep
// matching what the layer master expects. EndRelease is the test's own: the runner turns it into a
// direct call on the layer, and the layer master never receives it.
enum Kind { Press = 0, Release = 1, Move = 2, EndRelease = 9 };

// One event in view pixels and the answer it must give: taken is compared with the return value of
// the call that delivers it.
struct Step {
    Kind kind;
    int x, y;
    bool taken;
};

// The view shows the image at zoom 2 from its origin: view pixel (x, y) is image pixel
// (x / 2, y / 2).
void zoom2(Markups& m) { m.master->setViewTransform(0, 0, 800, 600, 0, 0, 0, 0, 2, 72, kIdentityMatrix4); }

// A markup "n1" with a measure from image (50, 50) to (150, 100), view (100, 100) to
// (300, 200), nothing grabbed and no tool.
std::shared_ptr<qorAnnotationBase> placedMeasure(Markups& m, bool editing)
{
    // The node comes first because item() is given no markup id: the measure lands in the node
    // just made.
    m.node("", std::string("n1"));
    // The rectangle is written top, left, bottom, right, so {50, 50, 100, 150} spans x 50 to 150
    // and y 50 to 100.
    auto measure = m.item("measure", {50, 50, 100, 150});
    // With the selection dropped, a later press has to find the shape by its place, and a
    // selection seen in a check comes from the mouse steps.
    m.layer->selectAnnotation(nullptr);
    m.layer->setEnableMarkupEditing("n1", editing);
    return measure;
}

// Null when the markup is unknown, when it holds no item or more than one, or when its item is no
// shape. A non-null result therefore also proves the count, which the rows use to show that no
// second item was started.
std::shared_ptr<qorAnnotationShape> only(Markups& m, const std::string& id)
{
    auto node = m.layer->getMarkupByID(id);
    return node && node->mItems.size() == 1 ? std::dynamic_pointer_cast<qorAnnotationShape>(node->mItems[0]) : nullptr;
}

// An unknown markup and an empty one both give 0, so a count of 0 says that no item is left, not
// that the node is gone.
size_t itemsOf(Markups& m, const std::string& id)
{
    auto node = m.layer->getMarkupByID(id);
    return node ? node->mItems.size() : 0;
}

} // namespace

// Each row runs on its own Markups: setup brings the layer into its starting state, the steps are
// sent one by one with their answers compared, then the events, the clipboard texts and the row's
// own check follow.
TEST(AnnotationsMouse, EventSequences)
{
    // The events and copied lists are compared whole and in order, so an empty list demands that
    // nothing was sent or copied. What setup itself copies counts too, since the runner clears
    // just the events after it.
    struct Row {
        const char* name;
        std::function<void(Markups&)> setup;
        std::vector<Step> steps;
        std::vector<std::string> events;
        std::vector<std::string> copied;
        std::function<void(Markups&)> check;
    };
    // Builds a setup that starts the tool for a markup. The lambda keeps the bare pointers, which
    // is fine for string literals, as they live as long as the program.
    const auto draw = [](const char* id, const char* kind) {
        return [id, kind](Markups& m) { m.master->startDrawAnnotation(id, kind, {1, 0, 0}, 2); };
    };
    // The placed measure is 100 by 50 image pixels: its diagonal is 111.8, written as 111 because
    // the fraction is dropped, and its area is 100 * 50 = 5000. Dragging the shape keeps its size,
    // so the row that moves it expects the same text.
    const std::string measureText = "Length=       111 (px)\nArea=      5000 (px2)\n";
    const std::vector<Row> rows = {
        {"a rectangle pressed and released at one point is removed, its creation still reported",
         draw("n1", "rect"),
         {{Move, 100, 100, true}, {Press, 100, 100, true}, {Release, 100, 100, true}},
         {"n1:creationComplete"},
         {},
         [](Markups& m) {
             // The event alone does not show that an item was kept: creationComplete is sent here
             // although the shape without size has been taken out of the markup.
             EXPECT_EQ(itemsOf(m, "n1"), 0u);
             EXPECT_EQ(m.layer->selectedAnnotation(), nullptr);
         }},
        {"a 200 x 5 drag keeps the rectangle, white from the press to the first move off it",
         draw("n1", "rect"),
         {{Move, 100, 100, true}, {Press, 300, 105, true}, {Move, 100, 100, true}, {Release, 100, 100, true}},
         {"n1:creationComplete"},
         {},
         [](Markups& m) {
             auto rect = only(m, "n1");
             ASSERT_NE(rect, nullptr);
             // Drawn backwards, the corners come out ordered.
             EXPECT_FLOAT_EQ(rect->mStart.mUnrotated.x, 50);
             EXPECT_FLOAT_EQ(rect->mStart.mUnrotated.y, 50);
             EXPECT_FLOAT_EQ(rect->mEnd.mUnrotated.x, 150);
             // View y 105 is 52.5 in the image and the half is dropped, so the kept rectangle is 2
             // image pixels high. That is thin, but it still has an outline, unlike the drags
             // further down that end with a height or width of 0.
             EXPECT_FLOAT_EQ(rect->mEnd.mUnrotated.y, 52);
             EXPECT_FALSE(rect->mDrawing);
             EXPECT_TRUE(rect->mMouseOver) << "white from the press";
             // View (700, 500) is image (350, 250), far from the rectangle. The move is not taken,
             // yet it still has to update the hover state, which the release had left on.
             EXPECT_FALSE(m.master->manageMouseEvent(Move, 700, 500));
             EXPECT_FALSE(rect->mMouseOver) << "its own colour once the pointer left";
         }},
        {"an oval dragged along one axis, a view pixel off it, has no outline: removed, its creation still reported",
         draw("n1", "oval"),
         {{Move, 100, 100, true}, {Press, 100, 100, true}, {Move, 250, 101, true}, {Release, 400, 101, true}},
         {"n1:creationComplete"},
         {},
         [](Markups& m) {
             // View y 100 and 101 both become image y 50 once the half pixel is dropped, so the
             // oval is 150 image pixels wide and 0 high.
             EXPECT_EQ(itemsOf(m, "n1"), 0u);
             EXPECT_EQ(m.layer->selectedAnnotation(), nullptr);
         }},
        {"a rectangle dragged straight down has no outline either and is removed",
         draw("n1", "rect"),
         {{Press, 100, 100, true}, {Move, 100, 250, true}, {Release, 100, 400, true}},
         {"n1:creationComplete"},
         {},
         [](Markups& m) { EXPECT_EQ(itemsOf(m, "n1"), 0u); }},
        {"a pen stroke under 10 x 10 view pixels is removed without an event",
         draw("n1", "pen"),
         {{Press, 100, 100, true}, {Move, 105, 105, true}, {Move, 109, 102, true}, {Release, 109, 102, true}},
         {},
         {},
         [](Markups& m) {
             // The points run from (100, 100) to at most x 109 and y 105, an extent of 9 x 5 view
             // pixels, so the stroke falls under the limit in both directions.
             EXPECT_EQ(itemsOf(m, "n1"), 0u);
             // The layer's own pointer has to go together with the item, or a later press could go
             // on drawing in a pencil that no markup holds.
             EXPECT_EQ(m.layer->mPencilInProgress, nullptr);
         }},
        {"a press with the rectangle tool after the rectangle was completed does nothing",
         draw("n1", "rect"),
         {{Press, 100, 100, true},
          {Move, 300, 300, true},
          {Release, 300, 300, true},
          {Press, 400, 400, true},
          {Move, 500, 500, false},
          {Release, 500, 500, true}},
         {"n1:creationComplete"},
         {},
         [](Markups& m) {
             // The later press and release are taken but must leave no trace. A second rectangle
             // would make only() return null, and a dragged corner would move the end away from
             // 150, which is view x 300.
             auto rect = only(m, "n1");
             ASSERT_NE(rect, nullptr);
             EXPECT_FLOAT_EQ(rect->mEnd.mUnrotated.x, 150);
         }},
        {"the temporary measure: the second press removes the older measure",
         [](Markups& m) {
             // A whole measure is drawn first, from image (50, 50) to (200, 250), so that the
             // markup already holds a finished one when the tool is started again.
             m.master->startDrawAnnotation("tempExclusive", "measure", {1, 0, 0}, 2);
             // The first element names Step so that the type of the list can be deduced; the
             // others may then be plain braces. The answers are not compared here.
             for (const Step& s : {Step{Press, 100, 100, true}, {Move, 400, 500, true}, {Release, 400, 500, true}})
                 m.master->manageMouseEvent(s.kind, s.x, s.y);
             // Starting the tool again adds a new measure beside the finished one, hence the count
             // of 2 below. The older one goes at the press, not at the start.
             m.master->startDrawAnnotation("tempExclusive", "measure", {1, 0, 0}, 2);
             m.events.clear();
             // The runner does not clear the clipboard texts after setup, so the read-out of the
             // first measure must be dropped here or it would head the row's list.
             m.copied.clear();
             ASSERT_EQ(itemsOf(m, "tempExclusive"), 2u);
         },
         {{Press, 10, 10, true}, {Move, 210, 10, true}, {Release, 210, 10, true}},
         {"tempExclusive:creationComplete"},
         {"Length=       100 (px)\nArea=         0 (px2)\n"},
         [](Markups& m) {
             // A start of 5 is view x 10, the press of this row; the older measure started at 50.
             // One item with this start shows which of the two was kept.
             auto measure = only(m, "tempExclusive");
             ASSERT_NE(measure, nullptr);
             EXPECT_FLOAT_EQ(measure->mStart.mUnrotated.x, 5);
         }},
        {"no tool: a click on a shape selects it, copies its read-out and lets go",
         [](Markups& m) { placedMeasure(m, false); },
         {{Press, 110, 110, true}, {Release, 110, 110, true}},
         {"n1:selected"},
         {measureText},
         [](Markups& m) { EXPECT_EQ(m.layer->selectedAnnotation(), nullptr); }},
        {"editing off: the first move lets go, the shape stays, the release sends nothing",
         [](Markups& m) { placedMeasure(m, false); },
         {{Press, 110, 110, true}, {Move, 150, 170, false}, {Release, 150, 170, false}},
         {},
         {},
         [](Markups& m) {
             // Had the drag been followed, the start would be (70, 80), as in the next row, which
             // sends the same moves with editing on.
             auto measure = only(m, "n1");
             ASSERT_NE(measure, nullptr);
             EXPECT_FLOAT_EQ(measure->mStart.mUnrotated.x, 50);
             EXPECT_FLOAT_EQ(measure->mStart.mUnrotated.y, 50);
         }},
        {"editing on: the shape follows the drag and the release selects it",
         [](Markups& m) { placedMeasure(m, true); },
         {{Press, 110, 110, true}, {Move, 150, 170, true}, {Release, 150, 170, true}},
         {"n1:selected"},
         {measureText},
         [](Markups& m) {
             auto measure = only(m, "n1");
             ASSERT_NE(measure, nullptr);
             // The drag from view (110, 110) to (150, 170) is 40 by 60 view pixels, 20 by 30 in
             // the image, so the start goes from (50, 50) to (70, 80).
             EXPECT_FLOAT_EQ(measure->mStart.mUnrotated.x, 70);
             EXPECT_FLOAT_EQ(measure->mStart.mUnrotated.y, 80);
         }},
        {"two overlapping shapes: the first in order is grabbed",
         [](Markups& m) {
             // The press at view (100, 100) is image (50, 50), inside both "a" (0 to 60) and "b"
             // (30 to 90).
             m.node("", std::string("a"));
             m.item("rect", {0, 0, 60, 60});
             m.node("", std::string("b"));
             m.item("rect", {30, 30, 90, 90});
             m.layer->selectAnnotation(nullptr);
             // Making "b" leaves its own mark on the layer, so the current node is emptied as
             // well: the check then shows what the press chose.
             m.layer->mCurrentNode.reset();
         },
         {{Press, 100, 100, true}, {Release, 100, 100, true}},
         {"a:selected"},
         {},
         [](Markups& m) { EXPECT_EQ(m.layer->mCurrentNode.lock(), m.layer->getMarkupByID("a")); }},
        {"a delete icon of an item that cannot be edited is not a delete",
         [](Markups& m) {
             placedMeasure(m, false);
             auto measure = only(m, "n1");
             ASSERT_NE(measure->mDeleteIcon, nullptr);
             measure->mDeleteIcon->mHotSpot = {0, 0};
             // The order is top, left, bottom, right. The left edge 300 is doubled by the zoom
             // while the size of 25 stays in view pixels, so the press at (610, 10) is on the
             // icon. It is also well away from the measure itself, which covers view x 100 to 300
             // and y 100 to 200, so no other part can answer it.
             measure->mDeleteIcon->setRect({0, 300, 25, 325}, false, false); // view 600..625 x 0..25
         },
         {{Press, 610, 10, false}},
         {},
         {},
         [](Markups& m) { EXPECT_EQ(itemsOf(m, "n1"), 1u); }},
        {"the delete icon of an editable item deletes it",
         [](Markups& m) {
             placedMeasure(m, true);
             // The icon is put where the row before had it, so the two rows differ in the editing
             // flag alone, and that flag decides whether the press deletes.
             only(m, "n1")->mDeleteIcon->mHotSpot = {0, 0};
             only(m, "n1")->mDeleteIcon->setRect({0, 300, 25, 325}, false, false);
         },
         {{Press, 610, 10, true}},
         {"n1:deleted"},
         {},
         [](Markups& m) { EXPECT_EQ(itemsOf(m, "n1"), 0u); }},
        {"with the rectangle tool set for the markup in editing, a drawn item's delete icon deletes it and starts "
         "no rectangle there",
         [](Markups& m) {
             placedMeasure(m, true);
             only(m, "n1")->mDeleteIcon->mHotSpot = {0, 0};
             only(m, "n1")->mDeleteIcon->setRect({0, 300, 25, 325}, false, false);
             // The tool is started after the measure is in place, so the press finds both a drawn
             // item's icon and a rectangle waiting to be drawn. The icon has to win: with the
             // measure deleted and the rectangle left without size, the markup ends empty, though
             // creationComplete is still reported.
             m.master->startDrawAnnotation("n1", "rect", {1, 0, 0}, 2);
             m.layer->setEnableMarkupEditing("n1", true);
         },
         {{Move, 610, 10, true}, {Press, 610, 10, true}, {Release, 610, 10, true}},
         {"n1:deleted", "n1:creationComplete"},
         {},
         [](Markups& m) { EXPECT_EQ(itemsOf(m, "n1"), 0u); }},
        {"with a tool set for another markup, a press on the icon of a markup not in editing draws there",
         [](Markups& m) {
             // "n1" stays out of editing while "n2" gets the tool, so the icon under the pointer
             // has no say and the press starts a rectangle.
             placedMeasure(m, false);
             only(m, "n1")->mDeleteIcon->mHotSpot = {0, 0};
             only(m, "n1")->mDeleteIcon->setRect({0, 300, 25, 325}, false, false);
             m.master->startDrawAnnotation("n2", "rect", {1, 0, 0}, 2);
             m.layer->setEnableMarkupEditing("n2", true);
         },
         {{Press, 610, 10, true}, {Move, 700, 100, true}, {Release, 700, 100, true}},
         {"n2:creationComplete"},
         {},
         [](Markups& m) {
             // Both counts are needed: the first shows that the icon deleted nothing, the second
             // that the drag from (610, 10) to (700, 100) left its rectangle in the other markup.
             EXPECT_EQ(itemsOf(m, "n1"), 1u);
             EXPECT_EQ(itemsOf(m, "n2"), 1u);
         }},
        {"a lost release: the next press reports the move, then picks again",
         [](Markups& m) { placedMeasure(m, false); },
         {{Press, 110, 110, true}, {Press, 120, 120, true}},
         {"n1:moved"},
         {},
         [](Markups& m) {
             // The second press closes the old grab with "moved" and without a read-out. It then
             // picks at image (60, 60), still inside the measure, and with no release after it the
             // shape stays selected.
             ASSERT_NE(m.layer->selectedAnnotation(), nullptr);
             EXPECT_EQ(m.layer->selectedAnnotation(), m.layer->getMarkupByID("n1")->mItems[0]);
         }},
        {"a release whose press went elsewhere, with the measure tool set meanwhile, completes nothing",
         draw("tempExclusive", "measure"),
         {{Release, 300, 100, false}},
         {},
         {},
         [](Markups& m) {
             // A release without a press of its own must not use up the waiting measure: were the
             // item let go or the tool dropped, the user's next press would have nothing to draw.
             ASSERT_NE(m.layer->selectedAnnotation(), nullptr) << "the measure stays ready for its press";
             EXPECT_EQ(m.layer->mToolType, "measure");
         }},
        {"a measure ends where the button was let go, past the last move that came",
         draw("n1", "measure"),
         {{Press, 100, 100, true}, {Move, 150, 100, true}, {Release, 300, 100, true}},
         {"n1:creationComplete"},
         {"Length=       100 (px)\nArea=         0 (px2)\n"},
         [](Markups& m) {
             auto measure = only(m, "n1");
             ASSERT_NE(measure, nullptr);
             // The last move was at view x 150, image 75. An end of 150 is the release's view x
             // 300, so the release's own place was used.
             EXPECT_FLOAT_EQ(measure->mEnd.mUnrotated.x, 150);
         }},
        {"a rectangle released with no move at all spans from the press to the release",
         draw("n1", "rect"),
         {{Press, 100, 100, true}, {Release, 300, 200, true}},
         {"n1:creationComplete"},
         {},
         [](Markups& m) {
             auto rect = only(m, "n1");
             ASSERT_NE(rect, nullptr);
             EXPECT_FLOAT_EQ(rect->mEnd.mUnrotated.x, 150);
             EXPECT_FLOAT_EQ(rect->mEnd.mUnrotated.y, 100);
         }},
        {"the release at the end of drawing, which has no place, leaves a shape where the last move put it",
         draw("n1", "rect"),
         {{Press, 100, 100, true}, {Move, 300, 200, true}, {EndRelease, 0, 0, true}},
         {"n1:creationComplete"},
         {},
         [](Markups& m) {
             auto rect = only(m, "n1");
             ASSERT_NE(rect, nullptr);
             // EndRelease passes (0, 0), which is no pointer position. Taken as one, it would pull
             // a corner to the image origin and, with the corners ordered, give a start of 0 and
             // an end of 50.
             EXPECT_FLOAT_EQ(rect->mStart.mUnrotated.x, 50);
             EXPECT_FLOAT_EQ(rect->mEnd.mUnrotated.x, 150);
             EXPECT_FLOAT_EQ(rect->mEnd.mUnrotated.y, 100);
         }},
        {"the release at the end of drawing completes the grabbed item and selects it",
         [](Markups& m) { placedMeasure(m, true); },
         {{Press, 110, 110, true}, {EndRelease, 0, 0, true}},
         {"n1:selected"},
         {measureText},
         [](Markups& m) { EXPECT_EQ(m.layer->selectedAnnotation(), nullptr); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Markups m;
        // The zoom is set before setup runs, since a setup may already send mouse events in view
        // pixels.
        zoom2(m);
        row.setup(m);
        // Setup may send markup events of its own, such as those of a measure it draws; the row
        // lists those of its steps.
        m.events.clear();
        for (size_t i = 0; i < row.steps.size(); ++i) {
            const Step& s = row.steps[i];
            // The end of drawing lets go as the layer master does: a release of no press.
            if (s.kind == EndRelease)
                m.layer->mMouseDown = false;
            // EndRelease goes straight to the layer with the button already marked as up, which is
            // how the layer tells it from a release that has a place.
            const bool taken = s.kind == EndRelease ? m.layer->mousePressed(false, s.x, s.y)
                                                    : m.master->manageMouseEvent(s.kind, s.x, s.y);
            // A wrong answer is reported with its step but does not stop the row, so the events
            // below still show what the whole sequence led to.
            EXPECT_EQ(taken, s.taken) << "step " << i;
        }
        EXPECT_EQ(m.events, row.events);
        EXPECT_EQ(m.copied, row.copied);
        if (row.check)
            row.check(m);
    }
}

// The pen: strokes while the button is down; a press soon after a release goes on in the
// same pencil; a move long enough after the release ends it.
TEST(AnnotationsMouse, PenStrokesContinueUntilAPauseEndsThem)
{
    Markups m;
    zoom2(m);
    m.master->startDrawAnnotation("n1", "pen", {0, 0, 1}, 2);
    // The pointer is taken now because the layer resets its own when the drawing ends, and the
    // finished strokes are read after that.
    auto pencil = m.layer->mPencilInProgress;
    ASSERT_NE(pencil, nullptr);
    m.events.clear();
    for (const auto& [kind, x, y] : std::vector<std::tuple<int, int, int>>{
             {Press, 100, 100}, {Move, 200, 100}, {Move, 300, 140}, {Release, 300, 140}, {Press, 300, 140}})
        EXPECT_TRUE(m.master->manageMouseEvent(kind, x, y));
    // The press came within 30 ms of the release: a second stroke in the same pencil.
    ASSERT_EQ(pencil->mLines.size(), 2u);
    // One press, two moves and a release give two points: the press opens an empty stroke, each
    // move adds a point, and the release at the place of the last move adds none.
    EXPECT_EQ(pencil->mLines[0].size(), 2u);
    EXPECT_TRUE(pencil->mLines[1].empty());
    m.master->manageMouseEvent(Move, 300, 300);
    m.master->manageMouseEvent(Release, 300, 300);
    // The release alone does not end the pencil, as another press may follow; the pause is judged
    // when the next move comes.
    EXPECT_EQ(m.layer->mPencilInProgress, pencil);
    // A move 31 ms or more after the release ends the drawing.
    pencil->mReleaseTime -= 31;
    // The release time was set back rather than waited for, so at least 31 ms have passed however
    // fast the test runs.
    m.master->manageMouseEvent(Move, 310, 300);
    EXPECT_EQ(m.layer->mPencilInProgress, nullptr);
    EXPECT_FALSE(pencil->mShowPencil);
    // Two strokes make one pencil, so its creation is reported once.
    EXPECT_EQ(m.events, std::vector<std::string>{"n1:creationComplete"});
    ASSERT_EQ(m.layer->getMarkupByID("n1")->mItems.size(), 1u);
    // The one point is that of the move to (300, 300). The move to (310, 300) ended the drawing
    // and must not leave a point behind.
    EXPECT_EQ(pencil->mLines[1].size(), 1u);
}

// A stroke let go is the user's markup even when the drawing ends before the pointer next
// crosses the picture (DONE pressed straight after the stroke, the pointer going from the
// picture to the panel): ending it drops only a pencil that drew nothing.
TEST(AnnotationsMouse, AReleasedStrokeOutlivesTheEndOfTheDrawing)
{
    struct Row {
        const char* name;
        std::vector<std::tuple<int, int, int>> steps;
        // What counts is the release, not the points: the stroke still held has drawn two points
        // and is dropped all the same.
        size_t kept;
    };
    const Row rows[] = {
        {"a stroke released", {{Press, 100, 100}, {Move, 200, 100}, {Move, 300, 140}, {Release, 300, 140}}, 1},
        {"a stroke still held", {{Press, 100, 100}, {Move, 200, 100}, {Move, 300, 140}}, 0},
        {"the pencil only moved over the picture", {{Move, 200, 100}, {Move, 300, 140}}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Markups m;
        zoom2(m);
        m.master->startDrawAnnotation("n1", "pen", {0, 0, 1}, 2);
        for (const auto& [kind, x, y] : row.steps)
            m.master->manageMouseEvent(kind, x, y);
        // As the notes panel ends a note's editing: the unfinished markup dropped, then
        // the tool released.
        m.master->suspendDrawAnnotation(true);
        m.master->endDrawAnnotation();
        // This one has to stop the test on failure, because the first item is read right after it.
        ASSERT_EQ(itemsOf(m, "n1"), row.kept);
        if (row.kept) {
            auto pencil = std::dynamic_pointer_cast<qorAnnotationPencil>(m.layer->getMarkupByID("n1")->mItems[0]);
            ASSERT_NE(pencil, nullptr);
            ASSERT_EQ(pencil->mLines.size(), 1u);
            // The two moves gave the two points, so ending the drawing neither cut the stroke nor
            // added to it.
            EXPECT_EQ(pencil->mLines[0].size(), 2u);
        }
    }
}
