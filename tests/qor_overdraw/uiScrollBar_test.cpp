// Scroll bars without drawing: the thumb and track layout, the visible ratio and its
// crossing of 1, button steps and page presses, drags with the group's active bar, and the
// bars of box objects with their content range.
#include "foundation/myXmlDoc.h"
#include "panelFixture.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qorUIScrollBar.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

struct GroupDouble : qorUIGroup {
    std::vector<std::string> active;
};

void recordActive(qorUIGroup& group, const std::string& id) { static_cast<GroupDouble&>(group).active.push_back(id); }

class ScrollBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        master = panel_test::quietMasterIn({0, 0, 300, 400});
        master->mResourcesPath = panel_test::builtResources();
        group = std::make_shared<GroupDouble>();
        qorUIScrollBar::sSetActiveScrollbar = &recordActive;
    }
    void TearDown() override
    {
        for (auto& bar : made)
            bar->term();
        qorUIScrollBar::sSetActiveScrollbar = nullptr;
    }
    std::shared_ptr<qorUIObjectRect> owner(const std::string& id)
    {
        auto object = std::make_shared<qorUIObjectRect>(master, nullptr);
        object->mId = id;
        object->mGroup = group;
        return object;
    }
    std::shared_ptr<qorUIScrollBar> bar(const std::string& attributes, qorRect parent,
                                        std::shared_ptr<qorUIObject> by = nullptr)
    {
        auto b = std::make_shared<qorUIScrollBarInRect>(master, by);
        b->mParentRectOverride = parent;
        myXmlDoc doc("<scrollBar change='scrolled()' " + attributes + "/>");
        b->updateProperties(xmlDocGetRootElement(doc.mDoc));
        made.push_back(b);
        return b;
    }

    std::shared_ptr<qorLayerMaster> master;
    std::shared_ptr<GroupDouble> group;
    std::vector<std::shared_ptr<qorUIScrollBar>> made;
};

TEST_F(ScrollBar, ThumbTrackAndOrientation)
{
    // A vertical bar 12 wide and 200 high: the track leaves 20 pixels at each end.
    auto v = bar("width='12' height='200'", {0, 0, 200, 300});
    EXPECT_TRUE(v->mVertical);
    EXPECT_EQ(v->mTrackRect.top, 20);
    EXPECT_EQ(v->mTrackRect.bottom, 180);
    struct Case {
        float ratio;
        double thumbLength;
    };
    for (const Case& c : {Case{0.5f, 80}, Case{0.25f, 40}, Case{0.01f, 10}, Case{0.0001f, 10}}) {
        v->setTravelRangeRatio(c.ratio);
        v->layoutParts();
        EXPECT_EQ(v->mThumbRect.bottom - v->mThumbRect.top, c.thumbLength) << c.ratio;
        EXPECT_EQ(v->mThumbRect.right - v->mThumbRect.left, 8) << c.ratio; // 12 - 4
    }
    EXPECT_TRUE(bar("width='30' height='30'", {0, 0, 200, 300})->mVertical);   // square
    EXPECT_FALSE(bar("width='200' height='12'", {0, 0, 200, 300})->mVertical); // wide
    EXPECT_EQ(bar("width='12' height='200' barThickness='40'", {0, 0, 200, 300})->mBarThickness, 12);

    // Visible ratio 1 hides the bar unless it is sticky.
    auto all = bar("width='12' height='200'", {0, 0, 200, 300});
    EXPECT_FALSE(all->isVisible());
    all->mSticky = true;
    EXPECT_TRUE(all->isVisible());
}

TEST_F(ScrollBar, RatioCrossingOne)
{
    struct Case {
        float from, to;
        bool crossed;
    };
    for (const Case& c : {Case{0.5f, 1, true}, Case{1, 0.5f, true}, Case{0.5f, 0.7f, false}, Case{0.5f, 0.5f, false},
                          Case{1, 1, false}}) {
        auto b = bar("width='12' height='200'", {0, 0, 200, 300});
        b->setTravelRangeRatio(c.from);
        b->setTravelRangeRatio(c.to);
        EXPECT_EQ(b->mRatioCrossed1, c.crossed) << c.from << " -> " << c.to;
    }
}

TEST_F(ScrollBar, ButtonStepsAndPagePresses)
{
    // Plus and minus buttons from the resources' pictures step by a twentieth of the maximum.
    auto stepped = bar("width='200' height='20' plusButton='delete.tif' minusButton='delete.tif'", {0, 0, 200, 300});
    ASSERT_TRUE(stepped->mPlus);
    stepped->setTravelRangeRatio(0.5f);
    stepped->layoutParts();
    const float px = stepped->mBox.mAbsolute.right - 1, py = 10;
    EXPECT_TRUE(stepped->mousePressed(true, {px, py}));
    EXPECT_FLOAT_EQ(stepped->mValue, 0.05f);
    EXPECT_EQ(master->queuedActions().back(), "scrolled()");
    stepped->mousePressed(false, {px, py});
    EXPECT_TRUE(stepped->mousePressed(true, {1, py}));
    EXPECT_FLOAT_EQ(stepped->mValue, 0);

    // Page presses beside the thumb go by a fifth of the maximum, at least 1.
    auto paged = bar("width='200' height='20'", {0, 0, 200, 300});
    paged->setTravelRangeRatio(0.5f);
    paged->layoutParts();
    EXPECT_TRUE(paged->mousePressed(true, {170, 10})); // after the thumb
    EXPECT_FLOAT_EQ(paged->mValue, 1);
    paged->mousePressed(false, {170, 10});
    paged->layoutParts();
    EXPECT_TRUE(paged->mousePressed(true, {25, 10})); // before it
    EXPECT_FLOAT_EQ(paged->mValue, 0);
}

TEST_F(ScrollBar, DragsNameUnnamedOwnersAndRegisterWithTheGroup)
{
    auto first = owner(""), second = owner("");
    for (auto& object : {first, second}) {
        auto b = bar("width='12' height='200'", {0, 0, 200, 300}, object);
        b->setTravelRangeRatio(0.5f);
        b->layoutParts();
        ASSERT_TRUE(b->mousePressed(true, {5, 30})); // on the thumb
        EXPECT_TRUE(b->isDragged());
        EXPECT_TRUE(b->contains({250, 250})); // a dragged bar takes moves anywhere
        EXPECT_TRUE(b->mouseMoved({5, 70}));  // 40 of 80 pixels of travel
        EXPECT_FLOAT_EQ(b->position(), 0.5f);
        b->mousePressed(false, {250, 250});
        EXPECT_FALSE(b->isDragged());
    }
    EXPECT_EQ(first->mId, "namedObject100");
    EXPECT_EQ(second->mId, "namedObject101");
    const std::vector<std::string> expected = {"namedObject100", "", "namedObject101", ""};
    EXPECT_EQ(group->active, expected);
}

TEST_F(ScrollBar, BoxObjectsKeepTheirBarsAndContentRange)
{
    auto box = owner("panel");
    box->setDefinition("<root><HBox x='0' y='0' width='200' height='200'/>"
                       "<scrollBar orientation='vertical' x='188' y='0' width='12' height='200'/>"
                       "<scrollBar x='0' y='188' width='188' height='12' sticky='true'/></root>");
    auto v = box->getVScrollbar();
    auto h = box->getHScrollbar();
    ASSERT_TRUE(v && h);
    EXPECT_TRUE(h->mSticky);
    EXPECT_EQ(box->findByID(""), h); // elements without ids are found by the empty id, bars first

    struct Case {
        float content, visible;
        int range;
        float ratio;
    };
    for (const Case& c : {Case{300, 200, 100, 200.0f / 300}, Case{300 + 100, 200, 200, 0.5f}, Case{150, 200, 0, 1}}) {
        EXPECT_EQ(v->setContentLength(c.content, c.visible), c.range) << c.content;
        EXPECT_FLOAT_EQ(v->mVisibleRatio, c.ratio) << c.content;
    }
    v->setContentLength(300, 200);
    // Content never runs under the visible bars.
    const qorRect all = box->getRect(true), content = box->getRect(false);
    EXPECT_EQ(all.right - content.right, 12);
    EXPECT_EQ(all.bottom - content.bottom, 12);
    box->term();
}

} // namespace
