// Scroll bars of UI groups: scroll ranges from the content extent, the group's extent with
// visible bars, drags on an object's own bar fed by the group until the release, and the
// objects moved by the scroll offset when the group paints.
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qorUIScrollBar.h"
#include "support/glTestSupport.h"
#include "panelFixture.h"
#include "uiGroupProbe.h"

#include <gtest/gtest.h>

namespace {

// Groups are built from XML and filled with objects of known size, so that scroll ranges can be
// worked out by hand. A layout pass has to come before the range check, since the ranges are
// computed once per layout; the painting test leaves both steps to the group. Bars feed back into
// the group: a visible one can widen it, a dragged one registers its object's id there, and its
// value moves the objects at the next paint.
class GroupScroll : public ::testing::Test {
protected:
    void SetUp() override { master = panel_test::quietMasterIn({0, 0, 600, 800}); }
    void TearDown() override
    {
        // The list keeps the groups alive after the test body ends, so that they can be terminated
        // here even when an assertion left the test early.
        for (auto& group : made)
            group->term();
    }
    std::shared_ptr<qorUIGroup> group(const std::string& elements)
    {
        auto g = std::make_shared<qorUIGroup>(master);
        g->mOwnViewport.mViewport = {0, 0, 600, 800};
        // A fatal ASSERT cannot be used in a function that returns a value, so a failed parse is
        // recorded and the test goes on.
        EXPECT_TRUE(g->setDefinition("<root>" + elements + "</root>"));
        made.push_back(g);
        return g;
    }
    std::shared_ptr<ProbeObject> probe(const std::shared_ptr<qorUIGroup>& g, const std::string& id, int x, int y, int w,
                                       int h)
    {
        auto p = makeProbe(id, x, y, w, h);
        g->addObjectRef(p, nullptr, -1);
        return p;
    }

    std::shared_ptr<qorLayerMaster> master;
    std::vector<std::shared_ptr<qorUIGroup>> made;
};

TEST_F(GroupScroll, RangesFollowTheContentExtent)
{
    // The range is contentEnd + extra - 200 and not below 0; the ratio is 200 / (contentEnd +
    // extra) and not above 1. With 300 and an extra 100 the length is 400, which gives range 200
    // and ratio 0.5. The 200 is the group's size, not the 188 pixels of the bar.
    struct Case {
        const char* name;
        bool vertical;
        int contentEnd; // the far edge of the last object
        int extra;
        int range;
        float ratio;
        bool crossed;
    } cases[] = {
        {"content 300 in 200", false, 300, 0, 100, 200.0f / 300, true},
        {"extra length scrolls further", false, 300, 100, 200, 0.5f, true},
        {"content that fits shows no bar", false, 150, 0, 0, 1, false},
        {"vertical content 300 in 200", true, 300, 0, 100, 200.0f / 300, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto g = group(R"(<VBox x="0" y="0" width="200" height="200"/>)"
                       R"(<scrollBar orientation="horizontal" x="0" y="188" width="188" height="12"/>)"
                       R"(<scrollBar orientation="vertical" x="188" y="0" width="12" height="188"/>)");
        ASSERT_TRUE(g->mHorizontalScrollBar && g->mVerticalScrollBar);
        g->mExtraScrollLength = c.extra;
        probe(g, "first", 0, 0, 50, 50);
        // The probe is 50 pixels long, so it starts 50 before the wanted end: 250 + 50 = 300.
        if (c.vertical)
            probe(g, "last", 0, c.contentEnd - 50, 50, 50);
        else
            probe(g, "last", c.contentEnd - 50, 0, 50, 50);
        // The layout supplies the content extent that the next call turns into ranges. A second
        // call without a new layout returns false, as the end of the loop checks.
        g->onAlignObjects();
        EXPECT_EQ(g->checkEnableScrollbar(), c.crossed);
        EXPECT_EQ(g->mLayoutPending, c.crossed) << "a bar that appears asks for a new layout";
        const auto& bar = c.vertical ? g->mVerticalScrollBar : g->mHorizontalScrollBar;
        EXPECT_EQ(c.vertical ? g->mVerticalScrollRange : g->mHorizontalScrollRange, c.range);
        EXPECT_FLOAT_EQ(bar->mVisibleRatio, c.ratio);
        EXPECT_FALSE(g->checkEnableScrollbar()) << "ranges are computed once per layout";
    }
}

TEST_F(GroupScroll, VisibleBarsThatTakeRoomCountIntoTheGroupExtent)
{
    // A bar 12 pixels wide that takes room adds its width to both values: 200 + 12 = 212 for the
    // width and 10 + 12 = 22 for x.
    struct Case {
        const char* sticky;
        int contentHeight;
        const char* width;
        const char* x;
    } cases[] = {
        {"false", 300, "212", "22"}, // shown, takes room
        {"false", 150, "200", "10"}, // content fits: hidden
        {"true", 300, "200", "10"},  // sticky bars lie over the group
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("sticky ") + c.sticky + " content " + std::to_string(c.contentHeight));
        auto g = group(std::string(R"(<VBox x="10" y="0" width="200" height="200"/>)") +
                       R"(<scrollBar orientation="vertical" x="188" y="0" width="12" height="200" sticky=")" +
                       c.sticky + R"("/>)");
        probe(g, "first", 0, 0, 50, 50);
        probe(g, "last", 0, c.contentHeight - 50, 50, 50);
        g->onAlignObjects();
        g->checkEnableScrollbar();
        EXPECT_EQ(g->getPropertyValue("width"), c.width);
        EXPECT_EQ(g->getPropertyValue("x"), c.x);
        EXPECT_EQ(g->getPropertyValue("height"), "200") << "no horizontal bar";
    }
}

TEST_F(GroupScroll, ReleaseOutsideTheGroupEndsADragOnAnObjectBar)
{
    auto g = group(R"(<VBox x="0" y="0" width="300" height="300"/>)");
    auto box = std::make_shared<qorUIObjectRect>(master, nullptr);
    box->mId = "panel";
    g->addObjectRef(box, nullptr, -1);
    box->setDefinition("<root><HBox x='0' y='0' width='200' height='200'/>"
                       "<scrollBar orientation='vertical' x='188' y='0' width='12' height='200'/></root>");
    auto bar = box->getVScrollbar();
    ASSERT_TRUE(bar);
    // Content of 400 in a view of 200 leaves the bar room to travel. The parts are laid out before
    // the thumb's rectangle is read, because the press below is aimed at it.
    bar->setContentLength(400, 200);
    bar->layoutParts();
    const qorRect thumb = bar->mThumbRect;
    // Halfway across the thumb and 2 pixels below its top, so that the press grabs the thumb and
    // not the track.
    const float x = static_cast<float>((thumb.left + thumb.right) / 2), y = static_cast<float>(thumb.top + 2);
    ASSERT_TRUE(bar->mousePressed(true, {x, y}));
    ASSERT_TRUE(bar->isDragged());
    EXPECT_EQ(g->mActiveScrollbarObject, "panel") << "the drag registers with the group";

    // Moves far outside the group still reach the dragged bar.
    EXPECT_TRUE(g->mouseMovedActiveScrollbar(viewAt(x, y + 1000)));
    // The move goes far past the end of the track, and the position stops at 1.
    EXPECT_FLOAT_EQ(bar->position(), 1.0f);

    // The release goes to the group, not to the bar, at a point outside the group's 300 x 300
    // pixels. The group has to pass it on by the registered id, as hit testing would not find the
    // bar there.
    g->mousePressed(false, viewAt(900, 900));
    EXPECT_FALSE(bar->isDragged());
    EXPECT_EQ(g->mActiveScrollbarObject, "");

    // An id whose object is gone is dropped at the next move.
    g->setActiveScrollbar("gone");
    EXPECT_FALSE(g->mouseMovedActiveScrollbar(viewAt(10, 10)));
    EXPECT_EQ(g->mActiveScrollbarObject, "");
}

TEST_F(GroupScroll, PaintingMovesTheObjectsByTheScrollOffset)
{
    lumivane_test::EglOffscreenContext gl{400, 400};
    ASSERT_TRUE(gl.ok()) << gl.error();
    auto g = group(R"(<VBox x="0" y="0" width="200" height="200" shadowSize="0"/>)"
                   R"(<scrollBar orientation="horizontal" x="0" y="188" width="200" height="12"/>)");
    auto first = std::make_shared<qorUIObjectRect>(master, nullptr);
    auto last = std::make_shared<qorUIObjectRect>(master, nullptr);
    // The braced list copies the shared pointers, not the boxes, so the sizes set here reach first
    // and last. The content ends at 250 + 50 = 300, which is 100 more than the group's width.
    for (auto& [object, x] : {std::pair{first, 0}, std::pair{last, 250}}) {
        object->mBox.mX = std::to_string(x);
        object->mBox.mY = "0";
        object->mBox.mW = "50";
        object->mBox.mH = "50";
        g->addObjectRef(object, nullptr, -1);
    }
    // The first paint also does the layout and works out the range, which is why neither is called
    // here.
    g->onPaintOpenGLContext();
    ASSERT_EQ(g->mHorizontalScrollRange, 100);
    EXPECT_EQ(first->getRect(false).left, 0);
    EXPECT_EQ(last->getRect(false).left, 250);

    auto& bar = g->mHorizontalScrollBar;
    // Half of the maximum stands for half of the range of 100, so the next paint shifts the
    // objects by 50: 0 becomes -50 and 250 becomes 200.
    bar->mValue = bar->mMaximum * 0.5f;
    g->onPaintOpenGLContext();
    EXPECT_EQ(g->mHorizontalScrollPosition, 50);
    EXPECT_EQ(first->getRect(false).left, -50);
    EXPECT_EQ(last->getRect(false).left, 200);

    // Back at zero the object returns to 0, which shows that the offset is applied to its laid-out
    // position and does not add up from paint to paint.
    bar->mValue = 0;
    g->onPaintOpenGLContext();
    EXPECT_EQ(g->mHorizontalScrollPosition, 0);
    EXPECT_EQ(first->getRect(false).left, 0);
}

} // namespace
