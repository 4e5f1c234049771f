// UI groups: row layout, definition reading, properties, mouse routing to the group's
// objects, docking and fading.
#include "viewer/core/qorViewer.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIGroup.h"
#include "uiGroupProbe.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Wraps one box element in the root element that setDefinition reads and returns the ready group.
// Tests that dock or paint have to pass a layer master, because a group without one does neither;
// the layout and input tests can do without.
std::shared_ptr<qorUIGroup> makeGroup(const std::string& box, qorRect view,
                                      const std::shared_ptr<qorLayerMaster>& master = nullptr)
{
    auto group = std::make_shared<qorUIGroup>(master);
    // The sizes expected in the tests rest on this view: a box with no width in an 800 wide view
    // is 800 wide, and a width of 50% in a 400 wide view is 200.
    group->mOwnViewport.mViewport = view;
    // A fatal ASSERT cannot be used in a function that returns a value, so a definition that fails
    // to parse is reported here and the group is still returned.
    EXPECT_TRUE(group->setDefinition("<root>" + box + "</root>"));
    return group;
}

// ---- layout --------------------------------------------------------------------------

struct ObjectPlan {
    std::string id;
    // Relative to the group and handed to makeProbe in this order. In a row x is replaced by the
    // computed position and y is kept; in a column both are kept.
    int x, y, w, h;
    std::string type = "probe";
    // The three flags are filled by position in the case table, so the order dynamic, mask,
    // automatic must stay as it is. A dynamic object's own width is replaced by its share of the
    // free room.
    bool dynamic = false;
    bool mask = false;
    bool automatic = false;
};

// The rectangle is in view coordinates, with the group's own position already added, and follows
// qorRect's order, which puts top before left.
struct Placed {
    std::string id;
    qorRect rect; // top, left, bottom, right
};

struct LayoutCase {
    const char* name;
    std::string box;
    qorRect view;
    std::vector<ObjectPlan> objects;
    std::vector<Placed> expected;
};

TEST(UIGroupLayout, PlacesRowsAndLeavesColumnsAlone)
{
    // Right: C ends at 200 and starts at 170, B starts at 170 - 4 - 20 = 146, A at 146 - 4 - 10 =
    // 132. Centre: the widths give 60 and three spacings 12, so the row starts at (200 - 72) / 2 =
    // 64. Spacers: 250 - 50 leaves 200, so each gets 100, and neither their width of 7 nor the
    // spacing shows. Mask: (40 - 20) / 2 = 10 on both axes, and the next object starts at 40 + 4.
    const std::vector<LayoutCase> cases = {
        {"right alignment builds the row from the right edge leftwards",
         R"(<HBox align="right" spacing="4"/>)",
         {0, 0, 100, 200},
         {{"A", 0, 0, 10, 10}, {"B", 0, 0, 20, 10}, {"C", 0, 0, 30, 10}},
         {{"A", {0, 132, 10, 142}}, {"B", {0, 146, 10, 166}}, {"C", {0, 170, 10, 200}}}},
        {"centre alignment counts one spacing per object",
         R"(<HBox align="center" spacing="4"/>)",
         {0, 0, 100, 200},
         {{"A", 0, 0, 10, 10}, {"B", 0, 0, 20, 10}, {"C", 0, 0, 30, 10}},
         {{"A", {0, 64, 10, 74}}, {"B", {0, 78, 10, 98}}, {"C", {0, 102, 10, 132}}}},
        {"two dynamic spacers share the room around a button",
         R"(<HBox spacing="4"/>)",
         {0, 0, 30, 250},
         {{"s1", 0, 0, 7, 30, "spacer", true, false, true},
          {"button", 0, 0, 50, 30, "probe", false, false, true},
          {"s2", 0, 0, 7, 30, "spacer", true, false, true}},
         {{"s1", {0, 0, 30, 100}}, {"button", {0, 100, 30, 150}}, {"s2", {0, 150, 30, 250}}}},
        {"a mask centres over the previous object and takes no room",
         R"(<HBox spacing="4"/>)",
         {0, 0, 100, 200},
         {{"button", 0, 0, 40, 40}, {"mask", 0, 0, 20, 20, "probe", false, true}, {"next", 0, 0, 10, 10}},
         {{"button", {0, 0, 40, 40}}, {"mask", {10, 10, 30, 30}}, {"next", {0, 44, 10, 54}}}},
        {"a row follows the group's position and the objects' own y",
         R"(<HBox x="20" y="30" width="100" height="50" spacing="2"/>)",
         {0, 0, 300, 400},
         {{"A", 0, 5, 10, 10}, {"B", 0, 0, 20, 10}},
         {{"A", {35, 20, 45, 30}}, {"B", {30, 32, 40, 52}}}},
        {"a column never moves its objects",
         R"(<VBox align="right" spacing="4" x="100" y="50" width="300" height="200"/>)",
         {0, 0, 600, 800},
         {{"A", 30, 20, 10, 10}, {"B", 5, 60, 40, 20}},
         {{"A", {70, 130, 80, 140}}, {"B", {110, 105, 130, 145}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto group = makeGroup(c.box, c.view);
        std::vector<std::shared_ptr<ProbeObject>> probes;
        for (const auto& plan : c.objects) {
            auto probe = makeProbe(plan.id, plan.x, plan.y, plan.w, plan.h, plan.type);
            probe->dynamic = plan.dynamic;
            probe->mMaskOverPrevious = plan.mask;
            probe->mAutomaticHorizontalAlignment = plan.automatic;
            // An index of -1 appends, so the order of the plan is the order in the row from left
            // to right, also for right alignment.
            group->addObjectRef(probe, nullptr, -1);
            probes.push_back(probe);
        }
        group->onAlignObjects();
        for (const auto& want : c.expected) {
            auto object = group->findUIObject(want.id);
            // The rectangle is read through this pointer next, so a missing object has to end the
            // test here.
            ASSERT_TRUE(object) << want.id;
            const qorRect got = object->getRect(false);
            EXPECT_EQ(got.top, want.rect.top) << want.id;
            EXPECT_EQ(got.left, want.rect.left) << want.id;
            EXPECT_EQ(got.bottom, want.rect.bottom) << want.id;
            EXPECT_EQ(got.right, want.rect.right) << want.id;
        }
    }
}

TEST(UIGroupLayout, ObjectsOutsideTheLayoutKeepTheirPlace)
{
    // An object without the alignment flag is neither placed nor counted.
    auto group = makeGroup(R"(<HBox align="right" spacing="4"/>)", {0, 0, 100, 200});
    auto free = makeProbe("free", 3, 4, 10, 10);
    free->mNeedsAlignment = false;
    auto placed = makeProbe("placed", 0, 0, 10, 10);
    group->addObjectRef(placed, nullptr, -1);
    group->addObjectRef(free, nullptr, -1);
    qorRect view{0, 0, 100, 200};
    // The box is worked out from the object's own x and y before the layout runs, so the checks
    // below can tell that the row did not move it.
    free->updateBox(view, true);
    group->onAlignObjects();
    // 200 - 10 = 190. Had the free object been counted, it would have taken the right edge and
    // pushed this one to 190 - 4 - 10 = 176.
    EXPECT_EQ(placed->getRect(false).left, 190);
    EXPECT_EQ(free->getRect(false).left, 3);
    EXPECT_EQ(free->getRect(false).top, 4);
}

// ---- definition and properties ---------------------------------------------------------

TEST(UIGroupDefinition, ReadsTheBoxAndKeepsSettingsOnAFailedParse)
{
    auto group = makeGroup(R"(<VBox visible="false" color="red" priority="7" align="bottom"/>)", {0, 0, 100, 200});
    EXPECT_FALSE(group->mHorizontal);
    EXPECT_FALSE(group->mVisible);
    EXPECT_FALSE(group->mBackgroundVisible) << "backgroundVisible follows visible when absent";
    EXPECT_EQ(group->mPriority, 7);
    // The bottom of a column and the right of a row are stored as the same value, the far end of
    // the box.
    EXPECT_EQ(group->mAlign, kGroupAlignRight);
    EXPECT_EQ(group->mBorderColor.x, 1.0f) << "the border colour defaults to the colour";
    EXPECT_EQ(group->mSpacing, 0);
    EXPECT_EQ(group->mShadowSize, 0);
    EXPECT_EQ(group->mOpacity, 255);

    // Not a document: the group keeps what it had.
    EXPECT_FALSE(group->setDefinition("plain words, no markup"));
    EXPECT_FALSE(group->mVisible);
    EXPECT_EQ(group->mPriority, 7);
    // A document that declares entities is refused.
    EXPECT_FALSE(group->setDefinition(R"(<!DOCTYPE r [<!ENTITY a "1">]><root><HBox priority="&a;"/></root>)"));
    // Had the entity been expanded, the priority would now be 1.
    EXPECT_EQ(group->mPriority, 7);
    // An unknown alignment leaves the alignment as it was.
    EXPECT_TRUE(group->setDefinition(R"(<root><HBox align="diagonal" fadeEffect="true"/></root>)"));
    // The value still comes from the first definition, although the box has changed from a column
    // to a row since then.
    EXPECT_EQ(group->mAlign, kGroupAlignRight);
    EXPECT_TRUE(group->mHorizontal);
    EXPECT_EQ(group->mOpacity, 0) << "a fading group starts hidden";
}

TEST(UIGroupProperties, ReadAndWrite)
{
    auto group = makeGroup(R"(<HBox x="10" y="20" width="120" height="30"/>)", {0, 0, 300, 400});
    EXPECT_EQ(group->getPropertyValue("x"), "10");
    EXPECT_EQ(group->getPropertyValue("y"), "20");
    EXPECT_EQ(group->getPropertyValue("width"), "120");
    EXPECT_EQ(group->getPropertyValue("height"), "30");
    EXPECT_EQ(group->getPropertyValue("opacity"), "255");
    EXPECT_EQ(group->getPropertyValue("colour"), "");

    // Cleared by hand so that the check after the write shows that changing the width asks for a
    // new layout.
    group->mLayoutPending = false;
    group->setPropertyValue("width", "50%");
    EXPECT_EQ(group->getPropertyValue("width"), "200");
    EXPECT_TRUE(group->mLayoutPending);
    group->setPropertyValue("priority", "-7 apples");
    // The leading number is used and the text after it is ignored; text with no leading number
    // gives 0, as the next write shows.
    EXPECT_EQ(group->mPriority, -7);
    group->setPropertyValue("priority", "none");
    EXPECT_EQ(group->mPriority, 0);
    group->setPropertyValue("opacity", "128");
    EXPECT_EQ(group->getPropertyValue("opacity"), "128");
}

TEST(UIGroupProperties, StoppingTheFadeShowsAHiddenGroupAtOnce)
{
    auto group = makeGroup(R"(<HBox fadeEffect="true"/>)", {0, 0, 100, 200});
    auto probe = makeProbe("p", 0, 0, 10, 10);
    group->addObjectRef(probe, nullptr, -1);
    ASSERT_EQ(group->mOpacity, 0);
    // An object takes over the group's opacity when it is added, so it starts hidden along with
    // the group.
    ASSERT_EQ(probe->mOpacity, 0);
    // Switching the effect off must not leave the group stuck at opacity 0. It jumps to 255
    // together with its objects, and no fade is started for it.
    group->setPropertyValue("fadeEffect", "false");
    EXPECT_FALSE(group->mFadeEffect);
    EXPECT_EQ(group->mOpacity, 255);
    EXPECT_EQ(probe->mOpacity, 255);
    EXPECT_TRUE(group->mFadedIn);
    EXPECT_FALSE(group->mFadeRunning);
}

// The content is last - first + extra long. The range is what exceeds the visible part, never
// below 0, and the ratio is visible / content, at most 1. With 0, 300, 100 and 200 the content is
// 400, so the range is 200 and the ratio 0.5. The case from 10 to 210 shows that the length counts
// from the first position: it is exactly 200, so nothing scrolls.
TEST(UIGroupScroll, RangeAndShownPart)
{
    struct Case {
        double first, last;
        int extra;
        double visible;
        int range;
        float ratio;
    } cases[] = {
        {0, 300, 0, 200, 100, 200.0f / 300.0f},
        {0, 300, 100, 200, 200, 0.5f},
        {50, 150, 0, 200, 0, 1.0f},
        {10, 210, 0, 200, 0, 1.0f},
    };
    for (const auto& c : cases) {
        const qorScrollRange r = computeScrollRange(c.first, c.last, c.extra, c.visible);
        EXPECT_EQ(r.range, c.range);
        EXPECT_FLOAT_EQ(r.ratio, c.ratio);
    }
}

TEST(UIGroupObjects, AddFindAndRemove)
{
    auto group = makeGroup(R"(<HBox/>)", {0, 0, 100, 200});
    // The third probe shares the id "a" with the first on purpose: ids need not be unique, and a
    // lookup goes by order.
    auto a = makeProbe("a", 0, 0, 1, 1), b = makeProbe("b", 0, 0, 1, 1), c = makeProbe("a", 0, 0, 1, 1);
    // Set before the objects are added, so that the check on a's opacity shows that adding hands
    // the value on.
    group->setOpacity(100);
    group->addObjectRef(a, nullptr, -1);
    group->addObjectRef(b, nullptr, 0);
    // An index past the end appends, so the list becomes b, a, c. Adding a second time changes
    // nothing, which keeps the size at 3.
    group->addObjectRef(c, nullptr, 99);
    group->addObjectRef(a, nullptr, -1); // already there
    ASSERT_EQ(group->objects().size(), 3u);
    EXPECT_EQ(group->objects()[0], b);
    EXPECT_EQ(group->findUIObject("a"), a) << "the first of an id is found";
    EXPECT_EQ(a->mOpacity, 100);
    EXPECT_EQ(a->findGroup(), group);
    group->removeObjectRef(a);
    EXPECT_EQ(group->findUIObject("a"), c);
    // Removing an object just takes it out of the list; its owner may go on using it. term() is
    // what terminates the objects the group still holds, and it then empties the list.
    EXPECT_FALSE(a->terminated);
    group->term();
    EXPECT_TRUE(b->terminated);
    EXPECT_TRUE(group->objects().empty());
}

// ---- input -----------------------------------------------------------------------------

TEST(UIGroupInput, TheGate)
{
    struct Case {
        const char* box;
        bool pressTaken;
        bool moveTaken;
    } cases[] = {
        {R"(<HBox/>)", true, true},
        {R"(<HBox visible="true" backgroundVisible="false"/>)", false, false},
        {R"(<HBox visible="false" backgroundVisible="true"/>)", false, false},
        {R"(<HBox visible="true" backgroundVisible="false" mouseEventsOnInvisible="true"/>)", true, true},
        // A collapsed group refuses presses but still gets moves.
        {R"(<HBox width="0" allowMouseEventsOutsideContainer="true"/>)", false, true},
    };
    // The box and background must both be visible for input to pass, unless mouseEventsOnInvisible
    // is set. The probe takes whatever it is given, so a false result means that the group held
    // the event back.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        auto group = makeGroup(c.box, {0, 0, 100, 200});
        auto probe = makeProbe("p", 0, 0, 50, 50);
        // Kept out of the row so that the probe stays at 0, 0 in each case, the collapsed group
        // included; its box is therefore set by hand below.
        probe->mNeedsAlignment = false;
        probe->take = true;
        group->addObjectRef(probe, nullptr, -1);
        qorRect view{0, 0, 100, 200};
        probe->updateBox(view, true);
        EXPECT_EQ(group->mousePressed(true, viewAt(10, 10)), c.pressTaken);
        EXPECT_EQ(group->mouseRightPressed(true, viewAt(10, 10)), c.pressTaken);
        EXPECT_EQ(group->mouseMoved(viewAt(10, 10)), c.moveTaken);
    }
}

// A column group 100 × 50 at the view's top-left, with objects where their geometry puts them.
std::shared_ptr<qorUIGroup> columnGroup(const std::string& extra = "")
{
    // The extra text lands inside the element, so it has to be made of attributes. The view is 400
    // wide and 300 high, which lets a point such as 155, 65 be outside the group and still inside
    // the view.
    return makeGroup(R"(<VBox x="0" y="0" width="100" height="50" )" + extra + "/>", {0, 0, 300, 400});
}

// Objects are appended, so one added later lies above the earlier ones and is asked first. The
// group shares ownership, so a caller may drop the returned pointer.
std::shared_ptr<ProbeObject> addProbe(const std::shared_ptr<qorUIGroup>& group, const std::string& id, int x, int y,
                                      int w, int h, const std::string& type = "probe")
{
    auto probe = makeProbe(id, x, y, w, h, type);
    group->addObjectRef(probe, nullptr, -1);
    return probe;
}

TEST(UIGroupInput, StickersAreServedFirstEvenOutsideTheGroup)
{
    auto group = columnGroup();
    auto sticker = addProbe(group, "sticker", 150, 60, 20, 20, "sticker");
    auto plain = addProbe(group, "plain", 150, 60, 20, 20);
    // Both would accept the event, so an empty list on the plain probe proves that it was never
    // asked, not that it declined.
    sticker->take = plain->take = true;
    // The boxes used for hit testing are worked out here; the objects lie at x 150 to 170 and y 60
    // to 80, while the group ends at 100, 50.
    group->onAlignObjects();

    EXPECT_TRUE(group->mousePressed(true, viewAt(155, 65)));
    EXPECT_EQ(sticker->events, std::vector<std::string>{"press"});
    EXPECT_TRUE(plain->events.empty()) << "outside the group only stickers are asked";
    EXPECT_TRUE(group->mouseMoved(viewAt(156, 66)));
    EXPECT_TRUE(group->mouseRightPressed(true, viewAt(157, 67)));
    EXPECT_EQ(sticker->events, (std::vector<std::string>{"press", "move", "right"}));
    EXPECT_TRUE(plain->events.empty());

    // A sticker away from the point is not asked; inside the group the others are.
    auto inner = addProbe(group, "inner", 10, 10, 20, 20);
    inner->take = true;
    group->onAlignObjects();
    EXPECT_TRUE(group->mousePressed(true, viewAt(15, 15)));
    // The count stays at the three events from before: being served first does not spare a sticker
    // the hit test.
    EXPECT_EQ(sticker->events.size(), 3u);
    EXPECT_EQ(inner->events, std::vector<std::string>{"press"});
}

TEST(UIGroupInput, OutsideTheContainer)
{
    auto group = columnGroup(R"(allowMouseEventsOutsideContainer="true")");
    auto probe = addProbe(group, "p", 150, 60, 20, 20);
    probe->take = true;
    group->onAlignObjects();
    EXPECT_TRUE(group->mousePressed(true, viewAt(155, 65)));
    EXPECT_FALSE(group->mouseRightPressed(true, viewAt(155, 65))) << "a right press outside is always refused";
    EXPECT_EQ(probe->events, std::vector<std::string>{"press"});

    // The same geometry without the attribute, so the refusal below can come from the group's
    // bounds alone.
    auto closed = columnGroup();
    auto other = addProbe(closed, "p", 150, 60, 20, 20);
    other->take = true;
    closed->onAlignObjects();
    EXPECT_FALSE(closed->mousePressed(true, viewAt(155, 65)));
    EXPECT_TRUE(other->events.empty());
}

TEST(UIGroupInput, OverlappingObjectsAndTheLowerOneSeesThePointerLeave)
{
    auto group = columnGroup();
    auto lower = addProbe(group, "lower", 0, 0, 20, 20);
    // It has the same place and size as the lower one and lies above it because it was added
    // later.
    auto upper = addProbe(group, "upper", 0, 0, 20, 20);
    group->onAlignObjects();

    // Neither takes it: both see the pointer.
    EXPECT_FALSE(group->mouseMoved(viewAt(5, 6)));
    // The vectors are indexed below, so an empty one must end the test first.
    ASSERT_EQ(upper->points.size(), 1u);
    ASSERT_EQ(lower->points.size(), 1u);
    EXPECT_EQ(lower->points[0].x, 5);
    EXPECT_EQ(upper->events, lower->events);

    // The upper one takes it: the lower one sees the pointer far away.
    upper->take = true;
    EXPECT_TRUE(group->mouseMoved(viewAt(5, 6)));
    EXPECT_EQ(upper->points.back().x, 5);
    // A move goes on to the lower object even after it was taken, with a point that can hit
    // nothing, so that the object can drop its hover state. A press is not passed on: the lower
    // object's last event is still the move.
    EXPECT_EQ(lower->points.back().x, -100000);
    EXPECT_EQ(lower->points.back().y, -100000);

    // A press ends at the first object that takes it.
    EXPECT_TRUE(group->mousePressed(true, viewAt(5, 6)));
    EXPECT_EQ(upper->events.back(), "press");
    EXPECT_EQ(lower->events.back(), "move");
}

TEST(UIGroupInput, AGroupCanTakeEveryMoveInsideIt)
{
    auto group = columnGroup(R"(returnTrueIfContainsMouseOnMoveEvent="true")");
    addProbe(group, "p", 0, 0, 10, 10);
    group->onAlignObjects();
    // The point is inside the 100 by 50 group but off the 10 by 10 probe, so the true comes from
    // the group itself.
    EXPECT_TRUE(group->mouseMoved(viewAt(50, 30)));
    EXPECT_FALSE(group->mouseMoved(viewAt(150, 30)));
}

// ---- docking and fading --------------------------------------------------------------

struct FadeRecorder {
    // The callback is a static function with no object behind it, so what it records is static too
    // and outlives a test. A test has to reset the count before it starts.
    static int calls;
    // This is an owning pointer: unless it is reset at the end of the test, it keeps the group
    // alive until the program ends.
    static std::shared_ptr<qorUIGroup> lastGroup;
    static void callback(std::shared_ptr<qorViewer>, std::shared_ptr<qorUIGroup> group)
    {
        ++calls;
        lastGroup = group;
    }
};
int FadeRecorder::calls = 0;
std::shared_ptr<qorUIGroup> FadeRecorder::lastGroup;

std::shared_ptr<qorLayerMaster> masterWithActions()
{
    auto master = std::make_shared<qorLayerMaster>(nullptr, nullptr);
    // The action does nothing when run; the tests look at what was queued instead.
    master->setPlainActionCallback([](const std::string&, void*) {}, nullptr);
    return master;
}

TEST(UIGroupDocking, AWideGroupAtTheTop)
{
    auto master = masterWithActions();
    // 800 wide, 40 high, at the top of a 600 × 800 view.
    auto group = makeGroup(R"(<HBox height="40" fadeEffect="true"/>)", {0, 0, 600, 800}, master);
    // A group with the fade effect starts at opacity 0, so it has to be faded in before the steps
    // can test hiding it.
    ASSERT_TRUE(group->doFade(true));
    ASSERT_EQ(group->mOpacity, 255);

    // The steps depend on their order, since each starts from the opacity the one before left.
    // While the group is shown, its rectangle is widened by 20 pixels, so it reaches down to 40 +
    // 20 = 60: y 59 keeps it and y 65 hides it. While it is hidden, the top strip of 20 pixels
    // counts: y 25 misses and y 10 hits.
    struct Step {
        float x, y;
        bool fades;
        float opacityAfter;
    } steps[] = {
        {300, 55, false, 255},                      // 15 pixels below: still shown
        {799, 59, false, 255}, {300, 65, true, 0},  // 25 pixels below: fades out
        {300, 65, false, 0},   {700, 25, false, 0}, // below the handle strip
        {700, 10, true, 255},                       // any x within the top 20 pixels fades it in
    };
    int queued = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(std::to_string(s.x) + "," + std::to_string(s.y));
        EXPECT_EQ(group->checkDocking(viewAt(s.x, s.y)), s.fades);
        EXPECT_EQ(group->mOpacity, s.opacityAfter);
        if (s.fades) {
            ++queued;
            const auto actions = master->queuedActions();
            // Calling back() on an empty list is undefined, so the test must stop here if nothing
            // was queued.
            ASSERT_FALSE(actions.empty());
            EXPECT_EQ(actions.back(), "adjustDockedGroups()");
            // Emptied so that the next fade is checked against its own action and not against one
            // left over from this step.
            master->clearDelayedActions();
        }
    }
    EXPECT_EQ(queued, 2);
}

TEST(UIGroupDocking, ExactDetectionAndGroupsThatDoNotFade)
{
    auto master = masterWithActions();
    auto exact =
        makeGroup(R"(<HBox height="40" fadeEffect="true" detectionRectExpanded="false"/>)", {0, 0, 600, 800}, master);
    // Faded out: only the handle strip itself brings it back.
    EXPECT_FALSE(exact->checkDocking(viewAt(900, 10)));
    EXPECT_TRUE(exact->checkDocking(viewAt(500, 10)));
    // Shown: leaving the rectangle by one pixel hides it.
    EXPECT_FALSE(exact->checkDocking(viewAt(500, 39)));
    // The group covers y 0 to 39: the bottom edge at 40 is already outside, and no margin is
    // added.
    EXPECT_TRUE(exact->checkDocking(viewAt(500, 40)));

    auto still = makeGroup(R"(<HBox height="40"/>)", {0, 0, 600, 800}, master);
    EXPECT_FALSE(still->checkDocking(viewAt(300, 300)));
    EXPECT_EQ(still->mOpacity, 255);
    // Without a layer master nothing docks.
    auto orphan = makeGroup(R"(<HBox height="40" fadeEffect="true"/>)", {0, 0, 600, 800});
    // The point is in the strip that would bring a hidden group back, so the missing layer master
    // is what stops it.
    EXPECT_FALSE(orphan->checkDocking(viewAt(300, 10)));
}

TEST(UIGroupDocking, ATallGroupOnTheRight)
{
    auto master = masterWithActions();
    // The box ends at 700 + 100 = 800, the right edge of the view, and is as high as the view, so
    // it docks to the right.
    auto group = makeGroup(R"(<HBox x="700" width="100" fadeEffect="true"/>)", {0, 0, 600, 800}, master);
    // Faded out: the strip is the right edge, any y.
    EXPECT_FALSE(group->checkDocking(viewAt(770, 300)));
    // The strip covers the last 20 pixels, from x 780 on, so 770 misses it and 785 hits. This also
    // leaves the group shown for the checks that follow.
    EXPECT_TRUE(group->checkDocking(viewAt(785, 590)));
    // Shown: up to 20 pixels left of the group keeps it.
    EXPECT_FALSE(group->checkDocking(viewAt(681, 10)));
    // The margin reaches from 700 down to 680, so 681 still keeps the group and 679 hides it.
    EXPECT_TRUE(group->checkDocking(viewAt(679, 10)));
}

TEST(UIGroupFading, FadesOnlyWhenSomethingChanges)
{
    FadeRecorder::calls = 0;
    auto viewer = std::make_shared<qorViewer>(nullptr);
    auto group = makeGroup(R"(<HBox/>)", {0, 0, 100, 200});
    auto probe = makeProbe("p", 0, 0, 10, 10);
    group->addObjectRef(probe, nullptr, -1);
    group->mViewer = viewer;
    group->mGroupCallback = &FadeRecorder::callback;

    EXPECT_FALSE(group->doFade(true)) << "already shown";
    EXPECT_EQ(FadeRecorder::calls, 0);
    // The box has no fade effect: doFade works without it, while checkDocking leaves such a group
    // alone.
    EXPECT_TRUE(group->doFade(false));
    EXPECT_EQ(group->mOpacity, 0);
    EXPECT_EQ(probe->mOpacity, 0);
    EXPECT_EQ(FadeRecorder::calls, 1);
    EXPECT_EQ(FadeRecorder::lastGroup, group);
    EXPECT_FALSE(group->doFade(false)) << "already hidden";
    EXPECT_EQ(FadeRecorder::calls, 1);
    EXPECT_TRUE(group->doFade(true));
    EXPECT_EQ(FadeRecorder::calls, 2);

    // A fade while one runs is refused; a gone viewer gets no call.
    group->mFadeRunning = true;
    EXPECT_FALSE(group->doFade(false));
    group->mFadeRunning = false;
    viewer.reset();
    // The group does not keep the viewer alive. The fade itself still happens and returns true;
    // just the callback is left out, so the count stays at 2.
    EXPECT_TRUE(group->doFade(false));
    EXPECT_EQ(FadeRecorder::calls, 2);
    FadeRecorder::lastGroup.reset();
}

TEST(UIGroupPainting, LaysOutLazilyAndPaintsVisibleObjectsWhileShown)
{
    struct Case {
        const char* box;
        bool withMaster;
        int opacity;
        int paintsOfVisible;
    } cases[] = {
        {R"(<HBox backgroundVisible="false"/>)", true, 255, 1},
        {R"(<HBox backgroundVisible="false"/>)", false, 255, 0}, // no layer master: nothing
        {R"(<HBox visible="false"/>)", true, 255, 0},
        {R"(<HBox backgroundVisible="false"/>)", true, 0, 0},
        {R"(<HBox backgroundVisible="false" renderChildrenOnly="true"/>)", true, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.box) + (c.withMaster ? "" : " without master") + " opacity " +
                     std::to_string(c.opacity));
        auto master = std::make_shared<qorLayerMaster>(nullptr, nullptr);
        auto group = makeGroup(c.box, {0, 0, 100, 200}, c.withMaster ? master : nullptr);
        auto shown = addProbe(group, "shown", 0, 0, 10, 10);
        auto hidden = addProbe(group, "hidden", 0, 0, 10, 10);
        // A hidden object is not painted and takes no room in the row either, which is why the
        // last object is expected at 10 and not at 20.
        hidden->mVisible = false;
        addProbe(group, "last", 0, 0, 10, 10);
        // Set after the objects were added, because the cases differ in the group's opacity. At 0
        // nothing is painted unless renderChildrenOnly is set.
        group->setOpacity(c.opacity);
        ASSERT_TRUE(group->mLayoutPending);
        group->onPaintOpenGLContext();
        EXPECT_EQ(shown->paints, c.paintsOfVisible);
        EXPECT_EQ(hidden->paints, 0);
        // The search is case sensitive, so it does not match backgroundVisible="false", which has
        // a capital V. It leaves out just the case with visible="false". The case at opacity 0
        // stays in: the layout is done there although nothing is painted.
        if (c.withMaster && std::string(c.box).find("visible=\"false\"") == std::string::npos) {
            EXPECT_FALSE(group->mLayoutPending);
            EXPECT_EQ(group->findUIObject("last")->getRect(false).left, 10) << "laid out before painting";
        }
    }
}

TEST(UIGroupMoving, DragKeepsThePointerOffset)
{
    auto group = makeGroup(R"(<HBox x="10" y="20" width="100" height="30"/>)", {0, 0, 300, 400});
    // The drag starts 5 pixels right of and below the group's corner at 10, 20. With the pointer
    // at 45, 65 the corner is therefore at 40, 60, and the size of 100 by 30 puts the other edges
    // at 140 and 90.
    group->setStartMoving(15, 25);
    group->setMoving(45, 65);
    const qorRect r = group->getRect();
    EXPECT_EQ(r.left, 40);
    EXPECT_EQ(r.top, 60);
    EXPECT_EQ(r.right, 140);
    EXPECT_EQ(r.bottom, 90);
    group->setEndMoving();
    EXPECT_FALSE(group->isMoving());
}

} // namespace
