// The markup items' geometry and read-outs: the two-corner shapes' handles, resizing,
// hit tests and moves; the pencil's box, moves and cursor; the measure's snapping, ends
// and read-out. Paint checks draw into an off-screen GL frame.
#include "markupFixture.h"
#include "qor_overdraw/qorOSBitmapX11.h"
#include "qor_overdraw/qorTooltip.h"
#include "support/glTestSupport.h"
#include "support/testSupport.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

// View pixel = image pixel.
void zoom1(Markups& m) { m.master->setViewTransform(0, 0, 800, 600, 0, 0, 0, 0, 1, 72, kIdentityMatrix4); }

// A shape of the kind between two stored image corners (x0, y0) and (x1, y1).
template <class Kind>
std::shared_ptr<Kind> shape(Markups& m, const char* type, float x0, float y0, float x1, float y1)
{
    // Shapes made one after another in a test share a node: the current one is reused, and "n1" is
    // made just when there is none yet.
    auto node = m.layer->mCurrentNode.lock();
    if (!node)
        node = m.node("", std::string("n1"));
    // The item is built directly, so its type and layer are filled in by hand before init places
    // it.
    auto item = std::make_shared<Kind>(m.master, node);
    item->mType = type;
    item->mLayer = m.layer;
    // qorRect takes top, left, bottom, right, so y comes before x here. The check is an EXPECT
    // because an ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(item->init(qorRect{y0, x0, y1, x1}));
    // The node keeps a reference of its own, so the shape lives on in the markup after the caller
    // drops the returned pointer.
    node->mItems.push_back(item);
    return item;
}

// The callers set zoom 1 first, so the numbers given here read the same as view and as image
// pixels.
qorTransformVector at(Markups& m, float x, float y) { return qorTransformVector(x, y, true, true, m.master); }

} // namespace

// The tolerance depends on the size of the shape and the limit itself does not count. The pointer
// at (94, 92) is sqrt(36 + 64) = 10 from the corner (100, 100): too far at 99 wide, where the
// tolerance is 8, but near enough at 100 wide, where it is 20.
TEST(AnnotationShapes, HandlesAreHoveredStrictlyWithinTheTolerance)
{
    struct Case {
        float width, height;
        int x, y; // pointer
        bool hovered;
        // Degrees, with the top edge at 0, left at 90, bottom at 180 and right at -90, and the
        // corners halfway between. It is compared only for hovered rows, so the 0 in the other
        // rows has no meaning.
        float direction;
    };
    // The rectangles start at view (100, 100).
    const std::vector<Case> cases = {
        {99, 300, 94, 92, false, 0},  // 10 from the top-left corner, narrow: tolerance 8
        {100, 300, 94, 92, true, 45}, // the same at 100 wide: tolerance 20
        {50, 50, 92, 100, false, 0},  // exactly 8 away
        {50, 50, 93, 100, true, 45},      {200, 200, 80, 100, false, 0},  // exactly 20 away
        {200, 200, 81, 100, true, 45},    {200, 200, 300, 85, true, -45}, // top-right
        {200, 200, 305, 305, true, -135},                                 // bottom-right
        {200, 200, 95, 300, true, 135},                                   // bottom-left
        {200, 200, 200, 110, true, 0},                                    // top edge middle
        {200, 200, 310, 200, true, -90},                                  // right edge middle
        {200, 200, 200, 290, true, 180},                                  // bottom edge middle
        {200, 200, 88, 200, true, 90},                                    // left edge middle
        {200, 200, 200, 200, false, 0},                                   // the middle
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << " at " << c.x << "," << c.y);
        // Fresh markups for every row, so that no hover state carries over from the row before.
        Markups m;
        zoom1(m);
        auto rect = shape<qorAnnotationRectangle>(m, "rect", 100, 100, 100 + c.width, 100 + c.height);
        rect->manageResizingIndicators(c.x, c.y);
        EXPECT_EQ(rect->mShowResizeIndicators, c.hovered);
        if (c.hovered)
            EXPECT_FLOAT_EQ(rect->mHandleDirection, c.direction);
    }
}

// A handle dragged over the opposite side leaves a normal rectangle with a different handle in
// hand. The left edge grabbed at 100 and dragged to 400 passes the right edge at 300, so the
// rectangle now spans 300 to 400 and the pointer holds its right edge, direction 90 having become
// -90.
TEST(AnnotationShapes, HandlesDraggedPastTheOppositeSideTurnIntoItsHandles)
{
    struct Drag {
        int x, y;
        float direction;
        qorRect corners; // top, left, bottom, right
    };
    struct Case {
        const char* name;
        int grabX, grabY;
        // The drags of one case follow each other without letting go. The corner case first
        // crosses the right side (45 becomes -45), then from there the bottom (-45 becomes -135).
        std::vector<Drag> drags;
    };
    // The rectangle spans (100, 100) to (300, 200).
    const std::vector<Case> cases = {
        {"left edge past the right edge", 100, 150, {{400, 150, -90, {100, 300, 200, 400}}}},
        {"top-left corner past both sides",
         100,
         100,
         {{350, 150, -45, {150, 300, 200, 350}}, {350, 250, -135, {200, 300, 250, 350}}}},
        {"bottom edge up a little", 200, 200, {{200, 180, 180, {100, 100, 180, 300}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Markups m;
        zoom1(m);
        auto rect = shape<qorAnnotationRectangle>(m, "rect", 100, 100, 300, 200);
        // The hover test comes first because it picks the handle: setStartResizing is given just
        // the pointer position, not which side or corner to drag.
        rect->manageResizingIndicators(c.grabX, c.grabY);
        ASSERT_TRUE(rect->mShowResizeIndicators);
        rect->setStartResizing(c.grabX, c.grabY);
        for (const Drag& d : c.drags) {
            rect->setResizing(d.x, d.y);
            EXPECT_FLOAT_EQ(rect->mHandleDirection, d.direction);
            EXPECT_DOUBLE_EQ(rect->mBoundingRect.top, d.corners.top);
            EXPECT_DOUBLE_EQ(rect->mBoundingRect.left, d.corners.left);
            EXPECT_DOUBLE_EQ(rect->mBoundingRect.bottom, d.corners.bottom);
            EXPECT_DOUBLE_EQ(rect->mBoundingRect.right, d.corners.right);
            // Start stays the top-left corner, end the bottom-right one.
            EXPECT_LE(rect->mStart.mUnrotated.x, rect->mEnd.mUnrotated.x);
            EXPECT_LE(rect->mStart.mUnrotated.y, rect->mEnd.mUnrotated.y);
        }
    }
    // Flipping twice has to give the first handle back, or a drag that crosses a side and returns
    // would end up holding the wrong one.
    for (int direction : {0, 45, 90, 135, 180, -45, -90, -135}) {
        EXPECT_EQ(qorAnnotationShape::flipX(qorAnnotationShape::flipX(direction)), direction);
        EXPECT_EQ(qorAnnotationShape::flipY(qorAnnotationShape::flipY(direction)), direction);
    }
    // 30 is not the angle of any handle, and it comes back as 0, the same value as the top edge.
    EXPECT_EQ(qorAnnotationShape::flipX(30), 0);
}

// The hit area is a band around the edges of the box that reaches about 20 view pixels outwards.
// In a 500 x 400 shape a point 100 inside the nearest edges misses while one 50 inside hits, so
// what lies in the middle of a large shape can still be reached. In a 100 x 100 shape even the
// centre hits.
TEST(AnnotationShapes, HitTestsLeaveTheMiddleOfLargeShapesHollow)
{
    struct Case {
        const char* name;
        // This sets mType and also picks the class to build below; any text other than "measure"
        // or "oval" gives a rectangle.
        const char* type;
        float x0, y0, x1, y1;
        float px, py;
        bool hit;
    };
    // The oval row shows that the box counts and not the curve: (101, 101) lies well off the
    // ellipse but hits. The flat lines have a box of no height, so they are hit through the margin
    // alone, at 19 pixels off but not at 21.
    const std::vector<Case> cases = {
        {"500 x 400, 100 inside every edge", "rect", 100, 100, 600, 500, 200, 200, false},
        {"500 x 400, 50 inside the left edge", "rect", 100, 100, 600, 500, 150, 300, true},
        {"500 x 400, in the margin outside", "rect", 100, 100, 600, 500, 619, 300, true},
        {"500 x 400, past the margin", "rect", 100, 100, 600, 500, 621, 300, false},
        {"100 x 100 is not hollow", "rect", 100, 100, 200, 200, 150, 150, true},
        {"an oval at its box corner", "oval", 100, 100, 300, 200, 101, 101, true},
        {"a flat line within 20 view pixels across", "rect", 100, 100, 300, 100, 200, 119, true},
        {"a flat line farther off", "rect", 100, 100, 300, 100, 200, 121, false},
        {"a measure over 150 both ways, on its diagonal", "measure", 100, 100, 400, 400, 250, 250, false},
        {"a measure near its corner", "measure", 100, 100, 400, 400, 120, 120, true},
        {"a horizontal measure line", "measure", 100, 100, 300, 100, 200, 115, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Markups m;
        zoom1(m);
        std::shared_ptr<qorAnnotationShape> item;
        if (std::string(c.type) == "measure")
            item = shape<qorAnnotationMeasure>(m, c.type, c.x0, c.y0, c.x1, c.y1);
        else if (std::string(c.type) == "oval")
            item = shape<qorAnnotationOval>(m, c.type, c.x0, c.y0, c.x1, c.y1);
        else
            item = shape<qorAnnotationRectangle>(m, c.type, c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(item->contains(at(m, c.px, c.py), false), c.hit);
    }
}

// A move adds the whole part of the step from the last position, cut towards zero. From (10.7,
// 20.9) to (13.8, 18.0) the step is (3.1, -2.9), which shifts the corners by (3, -2): x from 10 to
// 13 and y from 20 to 18. Rounding would have given 17.
TEST(AnnotationShapes, MovesShiftCornersByWholeStoredPixels)
{
    Markups m;
    zoom1(m);
    auto rect = shape<qorAnnotationRectangle>(m, "rect", 10, 20, 30, 40);
    rect->setPos(at(m, 10.7f, 20.9f), false);
    EXPECT_FLOAT_EQ(rect->mPosition.mPoint.x, 10.7f) << "the position follows";
    // The step of 0.7 and 0.9 is less than a pixel both ways, so the corners stay although the
    // position has changed.
    EXPECT_FLOAT_EQ(rect->mStart.mUnrotated.x, 10);
    EXPECT_FLOAT_EQ(rect->mEnd.mUnrotated.y, 40);
    rect->setPos(at(m, 13.8f, 18.0f), false);
    EXPECT_FLOAT_EQ(rect->mStart.mUnrotated.x, 13);
    EXPECT_FLOAT_EQ(rect->mStart.mUnrotated.y, 18);
    // Both corners take the same shift, 30 + 3 here, so the size is kept.
    EXPECT_FLOAT_EQ(rect->mEnd.mUnrotated.x, 33);
    // Drawn backwards, the corners are ordered once complete.
    auto backwards = shape<qorAnnotationOval>(m, "oval", 0, 0, 0, 0);
    // While a shape is being drawn its start may lie to the right of or below its end;
    // creationComplete puts them in order, each axis by itself.
    backwards->setStartPoint(90, 80);
    backwards->setEndPoint(10, 5);
    backwards->creationComplete();
    EXPECT_FLOAT_EQ(backwards->mStart.mUnrotated.x, 10);
    EXPECT_FLOAT_EQ(backwards->mStart.mUnrotated.y, 5);
    EXPECT_FLOAT_EQ(backwards->mEnd.mUnrotated.x, 90);
    EXPECT_FLOAT_EQ(backwards->mEnd.mUnrotated.y, 80);
}

// ---- pencil ----

TEST(AnnotationPencil, BoxMovesAndCursor)
{
    Markups m;
    zoom1(m);
    // The pencil comes from the fixture and not from shape(), which would make a node by itself,
    // so the node is made first.
    m.node("", std::string("n1"));
    auto pencil = std::dynamic_pointer_cast<qorAnnotationPencil>(m.item("pen"));
    ASSERT_NE(pencil, nullptr);
    pencil->newLine();
    pencil->addPoint({10, 10});
    pencil->addPoint({50, 40});
    // A click without a move: an empty stroke that leaves the box as it was.
    pencil->newLine();
    // The box is built again after the empty stroke was added: a stroke without points must not
    // pull it towards the origin or make it empty.
    pencil->makeBoundingRect(false);
    // The empty stroke is kept in the list, so code that walks mLines must expect strokes without
    // points.
    EXPECT_EQ(pencil->mLines.size(), 2u);
    EXPECT_DOUBLE_EQ(pencil->mBoundingRect.left, 10);
    EXPECT_DOUBLE_EQ(pencil->mBoundingRect.bottom, 40);

    struct Probe {
        float x, y;
        bool inside;
    };
    // The left and top edges belong to the box and the right and bottom ones do not: x = 10 is
    // inside, x = 50 and y = 40 are outside. There is no margin around it as there is for the
    // two-corner shapes, since 9.9 already misses.
    for (const Probe& p :
         {Probe{10, 10, true}, {49.9f, 39.9f, true}, {50, 20, false}, {20, 40, false}, {9.9f, 20, false}})
        EXPECT_EQ(pencil->contains(at(m, p.x, p.y), false), p.inside) << p.x << "," << p.y;

    // Not moving: the strokes stay; moving: they follow by whole stored pixels.
    pencil->setPos(at(m, 100, 100), false);
    EXPECT_FLOAT_EQ(pencil->mLines[0][0].x, 10);
    // The position followed to (100, 100) although the strokes stood still. Without that, the
    // first step after this would be measured from the old position and throw the strokes far off.
    pencil->mMoving = true;
    pencil->setPos(at(m, 100.6f, 100.9f), false);
    EXPECT_FLOAT_EQ(pencil->mLines[0][0].x, 10);
    EXPECT_FLOAT_EQ(pencil->mLines[0][0].y, 10);
    // The step counts from the last position, (100.6, 100.9), and is (1.9, -2.4), cut to (1, -2).
    // The fraction dropped earlier is not carried over: measured from (100, 100), x would have
    // moved by 2 and not by 1.
    pencil->setPos(at(m, 102.5f, 98.5f), false);
    EXPECT_FLOAT_EQ(pencil->mLines[0][0].x, 11);
    EXPECT_FLOAT_EQ(pencil->mLines[0][0].y, 8);
    EXPECT_FLOAT_EQ(pencil->mLines[0][1].y, 38);

    // The sixth move to the right turns the cursor; one move back does not turn it again.
    for (int i = 0; i < 5; ++i)
        pencil->moveEffect(3);
    EXPECT_FALSE(pencil->mMirrored);
    // It is the number of moves that counts here, not their length: five moves of 3 leave the
    // cursor as it was, and a sixth of just 1 turns it.
    pencil->moveEffect(1);
    EXPECT_TRUE(pencil->mMirrored);
    pencil->moveEffect(-1);
    EXPECT_TRUE(pencil->mMirrored);
    // Together with the single move of -1 above these make six to the left, enough to turn the
    // cursor back.
    for (int i = 0; i < 5; ++i)
        pencil->moveEffect(-2);
    EXPECT_FALSE(pencil->mMirrored);

    // A pencil without points is hit nowhere, not even at its origin.
    auto empty = std::make_shared<qorAnnotationPencil>(m.master, m.layer->mCurrentNode.lock());
    EXPECT_FALSE(empty->contains(at(m, 0, 0), false));
}

// Strokes are stored in the coordinates of the unturned image. The pointer position therefore goes
// through the inverse of the view's turn before it is stored, and the stroke stays on the same
// content however the view is turned later.
TEST(AnnotationPencil, StrokesStayOnTheImageWhenTheViewTurns)
{
    // The matrix is written column by column with the shift in the last four numbers: x' = 0x - 1y
    // + 300 and y' = 1x + 0y.
    const qorMatrix4 quarterTurn = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 300, 0, 0, 1};
    Markups m;
    m.master->setViewTransform(0, 0, 800, 600, 0, 0, 0, 0, 1, 72, quarterTurn);
    m.master->startDrawAnnotation("n1", "pen", {1, 0, 0}, 2);
    auto pencil = m.layer->mPencilInProgress;
    ASSERT_NE(pencil, nullptr);
    // The first event opens the stroke without storing its own position; the second adds the
    // point. Hence one stroke with one point, which comes from (200, 80).
    m.master->manageMouseEvent(0, 100, 50);
    m.master->manageMouseEvent(2, 200, 80);
    ASSERT_EQ(pencil->mLines.size(), 1u);
    ASSERT_EQ(pencil->mLines[0].size(), 1u);
    // Shown at view (200, 80) turned; x' = -y + 300, y' = x: stored (80, 100).
    EXPECT_FLOAT_EQ(pencil->mLines[0][0].x, 80);
    // Solved backwards from the view position: 200 = 300 - y gives y = 100, and x is the view's
    // 80.
    EXPECT_FLOAT_EQ(pencil->mLines[0][0].y, 100);
    // Unturned, the same image content is at view (80, 100).
    m.master->setViewTransform(0, 0, 800, 600, 0, 0, 0, 0, 1, 72, kIdentityMatrix4);
    // The point is built from stored image coordinates and converted in place, with the result
    // read from mPoint. The view is reset before this so that the conversion runs through the
    // identity.
    qorTransformVector point(pencil->mLines[0][0], true, false, m.master);
    point.image2View();
    EXPECT_FLOAT_EQ(point.mPoint.x, 80);
    EXPECT_FLOAT_EQ(point.mPoint.y, 100);
}

// ---- measure ----

TEST(AnnotationMeasure, ReadOutsInEveryUnit)
{
    // The length is the diagonal and the area is width times height, so 300 x 400 reads 500 and
    // 120000. For other units the length is divided by the resolution and the area by its square:
    // at 72 dpi, 500 / 72 = 6.94 and 120000 / 5184 = 23.148, cut to 23.14.
    struct Case {
        const char* name;
        float w, h;
        const char* unit;
        const char* dpi; // nullptr: not set
        // Numbers are right-aligned in ten characters, so the runs of spaces matter. At most six
        // significant digits are shown here, which turns 1500000 into 1.5e+06.
        std::string clipboard;
        // Pieces that must occur somewhere in the tooltip's markup, not the whole text. With an
        // empty list the row checks the clipboard text and that there is one tooltip.
        std::vector<std::string> tooltip;
    };
    const std::vector<Case> cases = {
        {"pixels",
         300,
         400,
         "Pixels",
         nullptr,
         "Length=       500 (px)\nArea=    120000 (px2)\n",
         {"text='       500'", "text=' (px)'", "text='    120000'", "text=' (px2)'", "boxHeight='36'"}},
        {"centimetres at 300 dpi, cut not rounded",
         300,
         400,
         "Centimeters",
         "300.000000",
         "Length=      4.23 (cm)\nArea=       8.6 (cm2)\n",
         {"text='      4.23'", "text='       8.6'"}},
        {"large pixel areas whole in the tooltip only",
         1500,
         1000,
         "Pixels",
         nullptr,
         "Length=      1802 (px)\nArea=   1.5e+06 (px2)\n",
         {"text='   1500000'"}},
        {"an unknown unit reads pixels with no unit",
         300,
         400,
         "Furlongs",
         nullptr,
         "Length=       500 ()\nArea=    120000 (2)\n",
         {"text=' ()'"}},
        {"inches at 72 dpi", 300, 400, "Inches", "72.000000", "Length=      6.94 (in)\nArea=     23.14 (in2)\n", {}},
        {"a resolution that is not a number reads as 72 dpi",
         300,
         400,
         "Inches",
         "none",
         "Length=      6.94 (in)\nArea=     23.14 (in2)\n",
         {}},
        {"a zero resolution reads as 72 dpi",
         300,
         400,
         "Inches",
         "0",
         "Length=      6.94 (in)\nArea=     23.14 (in2)\n",
         {}},
        {"a negative resolution reads as 72 dpi",
         300,
         400,
         "Millimeters",
         "-300",
         "Length=    176.38 (mm)\nArea=   14934.3 (mm2)\n",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Markups m;
        zoom1(m);
        // The unit and the resolution are properties of the master, passed as text, and are set
        // before the measure reads them.
        m.master->setGlobalProperty("measurementsUnit", c.unit);
        if (c.dpi)
            m.master->setGlobalProperty("imageDPI", c.dpi);
        // The start is off the origin, so a read-out taken from the end point alone instead of the
        // difference would show.
        auto measure = shape<qorAnnotationMeasure>(m, "measure", 10, 20, 10 + c.w, 20 + c.h);
        EXPECT_EQ(measure->prepareClipboardData(), c.clipboard);
        measure->setMeasureStringToTooltip();
        ASSERT_EQ(measure->mTooltips.size(), 1u);
        for (const std::string& piece : c.tooltip)
            EXPECT_NE(measure->mTooltips[0]->text().find(piece), std::string::npos)
                << piece << " in " << measure->mTooltips[0]->text();
    }
}

TEST(AnnotationMeasure, TheUnitSettingRefreshesTheReadOutEveryTime)
{
    Markups m;
    zoom1(m);
    auto measure = shape<qorAnnotationMeasure>(m, "measure", 0, 0, 300, 400);
    measure->setJustSelected();
    ASSERT_EQ(measure->mTooltips.size(), 1u);
    EXPECT_NE(measure->mTooltips[0]->text().find("(px)"), std::string::npos);
    m.master->setGlobalProperty("measurementsUnit", "Inches");
    EXPECT_NE(measure->mTooltips[0]->text().find("(in)"), std::string::npos);
    // The same unit again still refreshes: a measure drawn since then reads it too.
    measure->mEnd = qorTransformVector(144, 0, true, false, m.master);
    // The end was changed directly in the field, which leaves the text as it was. Setting the unit
    // is what refreshes it, so this call must not be skipped just because the value is unchanged.
    m.master->setGlobalProperty("measurementsUnit", "Inches");
    // The line is now 144 pixels long and no resolution was set, so it reads at 72 dpi: 144 / 72 =
    // 2.
    EXPECT_NE(measure->mTooltips[0]->text().find("text='         2'"), std::string::npos)
        << measure->mTooltips[0]->text();
}

// The read-out box stands beside a short measure's end, away from the start, and stays
// whole inside the view (800 x 600 here) when that end lies near one of the view's edges.
TEST(AnnotationMeasure, TheReadOutStaysInsideTheView)
{
    struct Case {
        const char* name;
        float x0, y0, x1, y1;
        bool besideTheEnd; // where the box has room: just right of and below the end
    };
    // In the rows marked false the preferred place does not fit. An end at x = 780 would put the
    // box's left side at 782, and a box over 100 wide would then run past 800.
    const Case cases[] = {
        {"in the middle", 300, 300, 400, 330, true},
        {"ending near the right edge", 600, 300, 780, 320, false},
        {"ending near the bottom edge", 300, 570, 350, 595, false},
        {"ending near the right and bottom edges", 650, 560, 790, 590, false},
        {"drawn leftwards to the left edge", 100, 300, 5, 320, false},
        {"drawn upwards to the top edge", 300, 30, 320, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Markups m;
        zoom1(m);
        auto measure = shape<qorAnnotationMeasure>(m, "measure", c.x0, c.y0, c.x1, c.y1);
        measure->setMeasureStringToTooltip();
        ASSERT_EQ(measure->mTooltips.size(), 1u);
        // The box takes its size from the text, as the paint of the read-out does first.
        measure->mTooltips[0]->initTextBox();
        const std::optional<qorRect> box = measure->mTooltips[0]->viewBox();
        ASSERT_TRUE(box);
        // This has to hold before the edges are compared: a box that had not been measured yet
        // could have no size and would pass the four checks below without proving anything.
        ASSERT_GT(box->right - box->left, 100);
        EXPECT_GE(box->left, 0);
        EXPECT_GE(box->top, 0);
        EXPECT_LE(box->right, 800);
        EXPECT_LE(box->bottom, 600);
        if (c.besideTheEnd) {
            // With the end at (400, 330) the box starts at (402, 332).
            EXPECT_FLOAT_EQ(box->left, c.x1 + 2);
            EXPECT_FLOAT_EQ(box->top, c.y1 + 2);
        }
    }
}

TEST(AnnotationMeasure, LinesSnapAndShiftSwitchesTheSelectedMeasure)
{
    struct Case {
        int x, y;
        int direction;
        float endX, endY;
    };
    // The start is (100, 100) and the two extents are compared. For (200, 160) they are 100 and
    // 60, neither more than twice the other, so the end goes 60 both ways to (160, 160). For (40,
    // 20) they are -60 and -80: the shorter one, 60, is used and the signs are kept, giving (40,
    // 40).
    const std::vector<Case> cases = {
        {300, 150, 1, 300, 100},                          // more than twice as wide as high: horizontal
        {120, 300, 2, 100, 300},                          // less than half: vertical
        {200, 160, 0, 160, 160},                          // in between: 45 degrees over the shorter extent
        {40, 20, 0, 40, 40},     {300, 100, 1, 300, 100}, // no height at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        Markups m;
        zoom1(m);
        auto measure = shape<qorAnnotationMeasure>(m, "measure", 100, 100, 100, 100);
        // Line mode is set before the end point because the snapping shows in the very end that
        // setEndPoint stores.
        measure->setLineMode(0);
        measure->setEndPoint(c.x, c.y);
        EXPECT_EQ(measure->mDirection, c.direction);
        EXPECT_FLOAT_EQ(measure->mEnd.mUnrotated.x, c.endX);
        EXPECT_FLOAT_EQ(measure->mEnd.mUnrotated.y, c.endY);
    }

    // Shift held turns the selected measure into a line; a second after it is let go, the
    // measure returns to an area.
    Markups m;
    zoom1(m);
    auto measure = shape<qorAnnotationMeasure>(m, "measure", 100, 100, 300, 200);
    // The shift key reaches the measure through the master's property and acts on the selected
    // one, so it has to be selected first.
    m.layer->selectAnnotation(measure);
    m.master->setGlobalProperty("shiftKeyDown", "true");
    EXPECT_TRUE(measure->mLineMode);
    ASSERT_EQ(measure->mTooltips.size(), 1u);
    EXPECT_EQ(measure->mTooltips[0]->text().find("Area:"), std::string::npos);
    m.master->setGlobalProperty("shiftKeyDown", "false");
    // Letting go just notes the time; the measure stays a line until a second has passed.
    EXPECT_NE(measure->mShiftTime, 0);
    measure->checkReleasedConstraint();
    EXPECT_TRUE(measure->mLineMode) << "not yet a second";
    // The release time is moved 1001 ms into the past instead of waiting, which puts it just
    // beyond the second.
    measure->mShiftTime = getTimeInMilliseconds() - 1001;
    measure->setJustUnselected();
    EXPECT_FALSE(measure->mLineMode);
    // Zero means that no release is waiting, so the field has to be cleared once the measure is an
    // area again.
    EXPECT_EQ(measure->mShiftTime, 0);
}

// A measure is resized by its end. When the pointer is nearer the start, the two ends are swapped
// on hover, and the drag that follows can treat both cases alike.
TEST(AnnotationMeasure, AGrabNearTheStartSwapsTheEnds)
{
    Markups m;
    zoom1(m);
    auto measure = shape<qorAnnotationMeasure>(m, "measure", 100, 100, 300, 200);
    measure->manageResizingIndicators(105, 102);
    ASSERT_TRUE(measure->mShowResizeIndicators);
    EXPECT_FLOAT_EQ(measure->mStart.mUnrotated.x, 300);
    EXPECT_FLOAT_EQ(measure->mEnd.mUnrotated.x, 100);
    measure->setStartResizing(105, 102);
    // The end moves by the pointer's travel and does not jump to it. From the grab at (105, 102)
    // the pointer went (-50, -40), so the end goes from (100, 100) to (50, 60) and keeps its
    // distance from the pointer.
    measure->setResizing(55, 62);
    EXPECT_FLOAT_EQ(measure->mEnd.mUnrotated.x, 50);
    EXPECT_FLOAT_EQ(measure->mEnd.mUnrotated.y, 60);
    EXPECT_FLOAT_EQ(measure->mStart.mUnrotated.x, 300);
    // Away from both ends no handle shows.
    measure->setEndResizing();
    // The midpoint of the line, 100 across and 50 down from both ends, well beyond any tolerance.
    measure->manageResizingIndicators(200, 150);
    EXPECT_FALSE(measure->mShowResizeIndicators);
}

TEST(AnnotationMeasure, WithoutItsMasterItReadsNothingAndIsHitNowhere)
{
    Markups m;
    zoom1(m);
    auto measure = shape<qorAnnotationMeasure>(m, "measure", 100, 100, 300, 200);
    // Checked first, so that the empty text below is known to come from the lost master.
    ASSERT_FALSE(measure->prepareClipboardData().empty());
    // This drops the measure's own reference. The fixture still holds the master, so at() below
    // keeps working.
    measure->mMaster.reset();
    EXPECT_EQ(measure->prepareClipboardData(), "");
    // The point is the measure's own corner, which would be a hit if the master were there.
    EXPECT_FALSE(measure->contains(at(m, 100, 100), false));
    measure->setMeasureStringToTooltip();
    EXPECT_TRUE(measure->mTooltips.empty());
}

// ---- paint checks ----

namespace {

// A frame of w x h whose view is the image at zoom 1, the items drawing into it, and
// the tooltip and number hooks recorded.
struct Frame {
    Frame(int w, int h) : width(w), height(h), context(w, h)
    {
        // The hooks are static and shared by all layer items. The new ones capture this frame, so
        // the destructor must put the old ones back, or a later paint would call into a frame that
        // is gone.
        saved = qorLayerItem::sTooltipHooks;
        qorLayerItem::sTooltipHooks.paint = [this](qorTooltip&) { ++tooltips; };
        qorLayerItem::sTooltipHooks.makeNumberBox = [](qorLayerItem& item) {
            return std::make_shared<qorTooltip>(item.mMaster);
        };
        qorLayerItem::sTooltipHooks.paintNumberBox = [this](qorTooltip&, const std::string&,
                                                            const qorTransformVector&) { ++numbers; };
    }
    ~Frame() { qorLayerItem::sTooltipHooks = saved; }
    void place(Markups& m, const std::shared_ptr<qorLayerItem>& item) const
    {
        m.master->setViewTransform(0, 0, width, height, 0, 0, 0, 0, 1, 72, kIdentityMatrix4);
        // Container and viewport are the same rectangle, in the order top, left, bottom, right, so
        // height comes before width.
        item->mOwnViewport.mContainer = item->mOwnViewport.mViewport = {0, 0, double(height), double(width)};
    }
    void clear() const
    {
        glViewport(0, 0, width, height);
        glClearColor(0, 0, 0, 1);
        // The farthest depth: whatever is drawn later under a "less" test passes unless something
        // nearer was written in between.
        glClearDepth(1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // OpenGL counts rows from the bottom and the view from the top, so in a frame 150 high view
    // row 0 is read from row 149.
    lumivane_test::Rgba8 at(int x, int y) const { return lumivane_test::readPixel(x, height - 1 - y); }

    int width, height;
    lumivane_test::EglOffscreenContext context;
    qorTooltipHooks saved;
    int tooltips = 0, numbers = 0;
};

// The limits leave room for edge pixels that are blended with the black ground. White and grey
// fail because their green and blue are as high as their red.
bool red(const lumivane_test::Rgba8& p) { return p.r > 120 && p.g < 80 && p.b < 80; }

// A 200 x 150 frame to draw in and the markups drawn; a case without a context is skipped
// (failed under CI) before it starts.
class AnnotationShapesGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!frame.context.ok())
            LUMIVANE_SKIP_UNLESS_CI() << frame.context.error();
    }

    // Declared before the markups and so destroyed after them: the GL context is still there while
    // the items are released.
    Frame frame{200, 150};
    Markups m;
};

} // namespace

TEST_F(AnnotationShapesGL, ARedRectangleIsDrawnOnItsViewRectangle)
{
    auto rect = shape<qorAnnotationRectangle>(m, "rect", 20, 30, 120, 100);
    rect->mColor = {1, 0, 0, 1};
    rect->mLineThickness = 2;
    frame.place(m, rect);
    frame.clear();
    rect->onPaintOpenGLContext();
    glFinish();
    int outline = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            if (!red(frame.at(x, y)))
                continue;
            ++outline;
            // Three pixels either way allow for the line width of 2 and for rounding. A red pixel
            // in the interior is near no edge and fails, so this also shows that the rectangle is
            // not filled.
            const bool nearX = std::abs(x - 20) <= 3 || std::abs(x - 120) <= 3;
            const bool nearY = std::abs(y - 30) <= 3 || std::abs(y - 100) <= 3;
            const bool within = x >= 17 && x <= 123 && y >= 27 && y <= 103;
            EXPECT_TRUE(within && (nearX || nearY)) << "red at " << x << "," << y;
        }
    // One full round of the outline a pixel wide is 340 pixels; more than that means that no side
    // is missing and that the line is thicker than one.
    EXPECT_GT(outline, 2 * (100 + 70));
    for (const auto& [x, y] : {std::pair{70, 30}, std::pair{70, 100}, std::pair{20, 65}, std::pair{120, 65}})
        EXPECT_TRUE(red(frame.at(x, y))) << "edge at " << x << "," << y;
    EXPECT_EQ(frame.numbers, 0) << "the view shows no numbers";

    // Printed: the own colour, under the pointer or not, and the number.
    rect->mMouseOver = true;
    qorLayerWidget::sRendering4Print = true;
    m.master->mRenderingInTexture = true;
    frame.clear();
    rect->onPaintOpenGLContext();
    glFinish();
    // The print flag is static, so it is cleared right after the paint and before the checks; left
    // on, it would change what later tests draw.
    qorLayerWidget::sRendering4Print = false;
    m.master->mRenderingInTexture = false;
    EXPECT_TRUE(red(frame.at(70, 30)));
    EXPECT_EQ(frame.numbers, 1);
}

TEST_F(AnnotationShapesGL, TheVeilLeavesAHighlightedShapeClear)
{
    auto rect = shape<qorAnnotationRectangle>(m, "rect", 60, 50, 140, 100);
    frame.place(m, rect);
    // The highlight belongs to the node, not to the shape. shape() has put the rectangle into the
    // current node, so this marks it.
    m.layer->mCurrentNode.lock()->mHighlighted = true;
    frame.clear();
    // The shape must be painted before the veil. It leaves a nearer depth over its area, and the
    // veil's pixels then fail the depth test there and leave the black ground.
    rect->onPaintOpenGLContext();
    // The image view's veil: a white quad over everything at depth 0.5, depth test less.
    glViewport(0, 0, frame.width, frame.height);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    glVertex3f(-1, -1, 0.5f);
    glVertex3f(1, -1, 0.5f);
    glVertex3f(1, 1, 0.5f);
    glVertex3f(-1, 1, 0.5f);
    glEnd();
    glDisable(GL_DEPTH_TEST);
    glFinish();
    EXPECT_EQ(frame.at(100, 75).r, 0) << "inside the shape";
    // This point is 15 left of the shape and 10 above it. The one checked next is 30 to the left,
    // past the margin, and gets the veil's white.
    EXPECT_EQ(frame.at(45, 40).r, 0) << "within 20 pixels of it";
    EXPECT_EQ(frame.at(30, 75).r, 255) << "farther off";
    EXPECT_EQ(frame.at(100, 10).r, 255);
}

TEST_F(AnnotationShapesGL, AMeasureOfNoLengthShowsOnlyItsCrosshair)
{
    auto measure = shape<qorAnnotationMeasure>(m, "measure", 50, 50, 50, 50);
    frame.place(m, measure);
    measure->mColor = {1, 0, 0, 1};
    measure->mDrawing = true;
    measure->setPointerPos(100, 80);
    measure->setMeasureStringToTooltip();
    // Numbers are drawn in this mode, so the count of 0 below is due to the missing length; the
    // second paint, in the same mode, counts 1.
    m.master->mRenderingInTexture = true;
    frame.clear();
    measure->onPaintOpenGLContext();
    glFinish();
    EXPECT_EQ(frame.tooltips, 0);
    EXPECT_EQ(frame.numbers, 0);
    // The light halo around the dark crosshair, and nothing of the measure's colour.
    int halo = 0;
    // A window of 22 x 22 pixels around the pointer at (100, 80), away from the measure's point at
    // (50, 50).
    for (int y = 70; y < 92; ++y)
        for (int x = 90; x < 112; ++x) {
            const auto p = frame.at(x, y);
            halo = std::max(halo, int(p.r));
            EXPECT_FALSE(red(p)) << x << "," << y;
        }
    EXPECT_GT(halo, 60);
    EXPECT_EQ(frame.at(50, 50).r, 0) << "no outline at the point";

    // The end now gives a box from (50, 50) to (150, 120), so x = 100 below crosses the middle of
    // the top edge, clear of the sides.
    measure->setEndPoint(150, 120);
    measure->mDrawing = false;
    measure->mLineThickness = 5;
    frame.clear();
    measure->onPaintOpenGLContext();
    glFinish();
    EXPECT_EQ(frame.tooltips, 1);
    EXPECT_EQ(frame.numbers, 1);
    // The outline takes the shape's width (after the crosshair's 1): five pixels across
    // the top edge.
    int across = 0;
    for (int y = 44; y < 58; ++y)
        across += red(frame.at(100, y)) ? 1 : 0;
    // One pixel less than the width of 5 is accepted, since a pixel at the rim may be too faint to
    // count as red.
    EXPECT_GE(across, 4);

    // Without its master it draws nothing.
    measure->mMaster.reset();
    frame.clear();
    measure->onPaintOpenGLContext();
    glFinish();
    for (int y = 0; y < frame.height; y += 3)
        for (int x = 0; x < frame.width; x += 3)
            ASSERT_EQ(frame.at(x, y).r, 0) << x << "," << y;
    m.master->mRenderingInTexture = false;
}

TEST_F(AnnotationShapesGL, PencilStrokesAreDrawnWhereTheirImagePointsShow)
{
    m.node("", std::string("n1"));
    auto pencil = std::dynamic_pointer_cast<qorAnnotationPencil>(m.item("pen"));
    ASSERT_NE(pencil, nullptr);
    frame.place(m, pencil);
    // Turned a quarter (x' = 300 - y, y' = x) and shown at zoom 1 from (20, 10).
    const qorMatrix4 quarterTurn = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 300, 0, 0, 1};
    // This must follow place(), which sets an unturned view; the item's viewport from place()
    // stays in use.
    m.master->setViewTransform(0, 0, frame.width, frame.height, 0, 0, 20, 10, 1, 72, quarterTurn);
    pencil->mColor = {1, 0, 0, 1};
    pencil->mLineThickness = 3;
    pencil->newLine();
    pencil->addPoint({60, 250}); // shown at (50, 60), view (30, 50)
    pencil->addPoint({60, 150}); // shown at (150, 60), view (130, 50)
    frame.clear();
    pencil->onPaintOpenGLContext();
    glFinish();
    // Looks three pixels up and down but not sideways, so the checks at x = 20 and x = 140 still
    // tell where the stroke starts and ends.
    const auto redNear = [&](int x, int y) {
        for (int dy = -3; dy <= 3; ++dy)
            if (red(frame.at(x, y + dy)))
                return true;
        return false;
    };
    EXPECT_TRUE(redNear(40, 50));
    // Without the turn the stroke would run straight down at view x = 40 and never come near this
    // point.
    EXPECT_TRUE(redNear(80, 50));
    EXPECT_TRUE(redNear(120, 50));
    EXPECT_FALSE(redNear(80, 90));
    EXPECT_FALSE(redNear(20, 50)) << "before the first point";
    EXPECT_FALSE(redNear(140, 50)) << "after the last point";
}
