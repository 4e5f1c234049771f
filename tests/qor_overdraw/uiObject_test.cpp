// The box object without drawing: actions queued by presses and holds, the flags that
// change how presses are taken, elements kept in place when a description is parsed
// again, and the position and hover rules of UI objects.
#include "app/runtime/qorTimer.h"
#include "panelFixture.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorLayerWidget.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qor_uitext.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The group as the objects see it: an id and a layout mark.
struct GroupDouble : qorUIGroup {};

// Shared setup: a master over a 400 by 300 view, a group "tools" and a root object "panel" that
// belongs to it. The two ids matter because they replace ?# in click and release actions: go(?#)
// on a child of the panel is queued as go(tools,panel).
class BoxObject : public ::testing::Test {
protected:
    void SetUp() override
    {
        master = panel_test::masterOver(400, 300);
        // A receiver must be set before a press, since a box without one queues nothing. The tests
        // read the queue instead of waiting for the actions to run, so an empty receiver is
        // enough.
        master->setPlainActionCallback([](const std::string&, void*) {}, nullptr);
        group = std::make_shared<GroupDouble>();
        group->mId = "tools";
        panel = std::make_shared<qorUIObjectRect>(master, nullptr);
        panel->mId = "panel";
        panel->mGroup = group;
    }
    void TearDown() override
    {
        for (auto& object : made)
            object->term(); // an armed hold trigger holds its object
    }

    // A child of the panel whose box covers x 10..59, y 10..29.
    std::shared_ptr<qorUIObjectRect> child(const std::string& header, const std::string& children = "")
    {
        auto object = std::make_shared<qorUIObjectRect>(master, panel);
        // The header text lands inside the HBox tag, so it must consist of attributes, while
        // children must be whole elements, which follow the HBox as its siblings.
        object->setDefinition("<root><HBox x='10' y='10' width='50' height='20' " + header + "/>" + children +
                              "</root>");
        made.push_back(object);
        return object;
    }
    qorTransformVector at(float x, float y) { return qorTransformVector(x, y, false, true, master); }

    std::shared_ptr<qorLayerMaster> master;
    std::shared_ptr<GroupDouble> group;
    std::shared_ptr<qorUIObjectRect> panel;
    std::vector<std::shared_ptr<qorUIObjectRect>> made;
};

// Each row gets a fresh box, plays its steps in order, checks what each step returns and then
// compares the whole queue. An action that is queued twice, or one that should not be there at
// all, therefore fails the row.
TEST_F(BoxObject, PressesQueueActionsAndFlagsDecideWhoTakesThem)
{
    struct Step {
        bool press;
        float x, y;
        bool taken;
    };
    struct Case {
        const char* name;
        std::string header;
        std::vector<Step> steps;
        std::vector<std::string> queued;
        bool enabledAfter;
        // Stands last with a default, so rows can leave it out unless they take the receiver away.
        bool receiver = true;
    };
    // Click and release actions are queued behind a ~setNeedsDisplay~ prefix and with ?# already
    // replaced. The hold action gets neither, as the hold test shows.
    const std::string go = "~setNeedsDisplay~go(tools,panel)";
    // In the disableAfterClick row the first press queues the action and disables the box at once,
    // so even the release that belongs to that press is no longer taken. In the last row the press
    // is still taken, but as nothing was queued the box does not disable itself.
    const Case cases[] = {
        {"click action queued once, at the press",
         "onClick='go(?#)'",
         {{true, 20, 15, true}, {false, 20, 15, true}},
         {go},
         true},
        {"release action at the release",
         "onRelease='up(?#)'",
         {{true, 20, 15, true}, {false, 20, 15, true}},
         {"~setNeedsDisplay~up(tools,panel)"},
         true},
        {"press outside takes nothing", "onClick='go(?#)'", {{true, 60, 15, false}}, {}, true},
        {"disableAfterClick: the second press does nothing",
         "onClick='go(?#)' disableAfterClick='true'",
         {{true, 20, 15, true}, {false, 20, 15, false}, {true, 20, 15, false}},
         {go},
         false},
        {"ignoreMouseEvent: never taken, nothing run",
         "onClick='go(?#)' ignoreMouseEvent='true'",
         {{true, 20, 15, false}, {false, 20, 15, false}},
         {},
         true},
        {"a box swallows presses inside it", "", {{true, 20, 15, true}}, {}, true},
        {"a strip box lets presses without action through", "isStripBox='true'", {{true, 20, 15, false}}, {}, true},
        {"a strip box still runs its action", "isStripBox='true' onClick='go(?#)'", {{true, 20, 15, true}}, {go}, true},
        {"no receiver: nothing queued, still enabled",
         "onClick='go(?#)' disableAfterClick='true'",
         {{true, 20, 15, true}},
         {},
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The queue belongs to the master, which all rows share; without this a row would also see
        // the actions of the rows before it.
        master->clearDelayedActions();
        if (!c.receiver)
            master->setPlainActionCallback(nullptr, nullptr);
        auto object = child(c.header);
        for (const Step& s : c.steps)
            EXPECT_EQ(object->mousePressed(s.press, at(s.x, s.y)), s.taken) << s.press << " " << s.x;
        EXPECT_EQ(master->queuedActions(), c.queued);
        EXPECT_EQ(object->isEnabled(), c.enabledAfter);
        // The receiver is put back for whatever row follows, so rows can be added or reordered
        // freely.
        if (!c.receiver)
            master->setPlainActionCallback([](const std::string&, void*) {}, nullptr);
    }
}

// Whether a move is taken and whether the box notes the pointer are two separate results. The
// plain box does both, the ignoring box does neither, and the strip box changes its state yet
// returns false, so the move can go on to something else.
TEST_F(BoxObject, IgnoredAndStripBoxesOnPointerMoves)
{
    auto plain = child("");
    auto ignoring = child("ignoreMouseEvent='true'");
    auto strip = child("isStripBox='true'");
    EXPECT_TRUE(plain->mouseMoved(at(20, 15)));
    EXPECT_EQ(plain->mState, 3);
    EXPECT_FALSE(plain->mouseMoved(at(200, 15)));
    EXPECT_EQ(plain->mState, 0); // back to before the pointer came
    EXPECT_FALSE(ignoring->mouseMoved(at(20, 15)));
    EXPECT_EQ(ignoring->mState, 0);
    EXPECT_FALSE(strip->mouseMoved(at(20, 15)));
    EXPECT_EQ(strip->mState, 3);
}

// Drives the hold trigger through its three outcomes: fired by the timer, cancelled by an early
// release, and fired at once with a delay of 0.
TEST_F(BoxObject, HoldQueuesTheHoldActionAsWritten)
{
    auto object = child("onClick='go(?#)' onHold='hold(?#)'");
    ASSERT_TRUE(object->mousePressed(true, at(20, 15)));
    const auto& trigger = object->holdTrigger();
    ASSERT_TRUE(trigger->isArmed());
    // The header names no holdTriggerDelay, so this is the default delay.
    EXPECT_EQ(trigger->timer()->mIntervalMs, 400);
    // The run loop would fire the timer after 0.4 s; fire it here.
    qorTimer::layerTimerProc(trigger->timer()->mTimerRef, 0);
    EXPECT_FALSE(trigger->isArmed());
    // The click action was queued by the press and the hold action only when the timer fired,
    // which fixes their order. The hold text still contains ?# because it is not filled in on this
    // path.
    EXPECT_EQ(master->queuedActions(), (std::vector<std::string>{"~setNeedsDisplay~go(tools,panel)", "hold(?#)"}));
    // Ends the first press, so that the next one starts from a released button.
    object->mousePressed(false, at(20, 15));

    // Released before the delay: no hold.
    master->clearDelayedActions();
    ASSERT_TRUE(object->mousePressed(true, at(20, 15)));
    ASSERT_TRUE(trigger->isArmed());
    object->mousePressed(false, at(20, 15));
    EXPECT_FALSE(trigger->isArmed());
    EXPECT_EQ(master->queuedActions(), (std::vector<std::string>{"~setNeedsDisplay~go(tools,panel)"}));

    // A delay of 0 holds during the press, before the click action.
    master->clearDelayedActions();
    // A new box is needed because the delay is part of the description. Compared with the timed
    // hold above, the order in the queue is reversed.
    auto at0 = child("onClick='go(?#)' onHold='hold' holdTriggerDelay='0'");
    at0->mousePressed(true, at(20, 15));
    EXPECT_EQ(master->queuedActions(), (std::vector<std::string>{"hold", "~setNeedsDisplay~go(tools,panel)"}));
}

// An image that hands its actions on gives the box each action it names; the box keeps its
// own for the rest, and keeps all of them when the image keeps its actions.
TEST_F(BoxObject, ImagesHandTheActionsTheyNameToTheBox)
{
    struct Case {
        const char* name;
        std::string image;
        std::string onClick, onRightClick, onHold, onRelease;
        float holdDelay;
    };
    // Every action and the delay differ from those of the images, so each expected value shows
    // whether it came from the box or from the image.
    const std::string header = "onClick='box()' onRightClick='boxMenu()' onHold='boxHold()' onRelease='boxUp()' "
                               "holdTriggerDelay='0.6'";
    // The delay follows the hold action and not the other actions. The image with only a release
    // also states 0.8, but names no onHold, so the box keeps 0.6; the image with only a hold
    // brings its 0.8 along.
    const Case cases[] = {
        {"an image with every action",
         "<image transferAction='true' onClick='c()' onRightClick='m()' onHold='h()' onRelease='u()' "
         "holdTriggerDelay='0.8'/>",
         "c()", "m()", "h()", "u()", 0.8f},
        {"an image with its release only", "<image transferAction='true' onRelease='u()' holdTriggerDelay='0.8'/>",
         "box()", "boxMenu()", "boxHold()", "u()", 0.6f},
        {"an image with its hold only: the hold's delay comes with it",
         "<image transferAction='true' onHold='h()' holdTriggerDelay='0.8'/>", "box()", "boxMenu()", "h()", "boxUp()",
         0.8f},
        {"an image that keeps its actions", "<image onClick='c()' onRelease='u()' onHold='h()'/>", "box()", "boxMenu()",
         "boxHold()", "boxUp()", 0.6f},
        {"an animated image with its click and right click",
         "<animatedImage transferAction='true' onClick='c()' onRightClick='m()'/>", "c()", "m()", "boxHold()",
         "boxUp()", 0.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto object = child(header, c.image);
        EXPECT_EQ(object->mOnClick, c.onClick);
        EXPECT_EQ(object->mOnRightClick, c.onRightClick);
        EXPECT_EQ(object->mOnHold, c.onHold);
        EXPECT_EQ(object->mOnRelease, c.onRelease);
        EXPECT_FLOAT_EQ(object->mHoldDelay, c.holdDelay);
    }
}

// Elements are matched by their place in the description and not by id. Code that holds a pointer
// to an element keeps a valid one after a new parse, though that element may now carry another id
// and text.
TEST_F(BoxObject, ParsedAgainElementsStayInPlaceAndSurplusGoes)
{
    const std::string three = "<textField id='a' text='1'/><textField id='b' text='2'/><textField id='c' text='3'/>";
    auto object = child("", three);
    ASSERT_EQ(object->textFields().size(), 3u);
    // A copy of the list, not a reference: it keeps all three elements alive, so the dropped one
    // can still be examined after the second description.
    const auto before = object->textFields();
    for (const auto& field : before)
        EXPECT_EQ(field->owner(), object);

    object->setUpdateProperties();
    object->onUpdateProperties();
    // Compares pointers, so it passes only if the very same elements are still there after the
    // same description was parsed again.
    EXPECT_EQ(object->textFields(), before);

    // Two fields replace three. The first element, formerly "a", turns into "x" with text 9, the
    // second stays "b" with a new text, and the third has no counterpart and goes.
    object->setDefinition("<root><HBox/><textField id='x' text='9'/><textField id='b' text='8'/></root>");
    ASSERT_EQ(object->textFields().size(), 2u);
    EXPECT_EQ(object->getTextField(0), before[0]);
    EXPECT_EQ(object->getTextField(1), before[1]);
    EXPECT_EQ(object->getTextField(0)->text(), "9");
    EXPECT_EQ(object->findTextField("x"), before[0]);
    EXPECT_EQ(object->findTextField("c"), nullptr);
    // The dropped element is terminated: it no longer draws for anyone.
    EXPECT_EQ(before[2]->layerMaster(), nullptr);

    object->setObjectProperty("b", "visible", "false");
    EXPECT_EQ(object->getObjectProperty("b", "visible"), "false");
    // An unknown id reads as an empty string, so a caller cannot tell it from a property that is
    // empty.
    EXPECT_EQ(object->getObjectProperty("missing", "visible"), "");
}

TEST_F(BoxObject, PositionsFollowDraggingAndHoverNeedsThePointer)
{
    struct Case {
        const char* name;
        std::string header;
        float x, y;
        qorRect expected; // top, left, bottom, right
    };
    // The box is 50 wide and 20 high. At x 380 its right edge would be 430 in a view 400 wide, so
    // the left edge is pulled back to 350; at -20,-5 both coordinates are raised to 0.
    const Case cases[] = {
        {"fixed objects keep their box", "", 100, 100, {10, 10, 30, 60}},
        {"draggable objects move with their position", "draggable='true'", 100, 120, {120, 100, 140, 150}},
        {"kept inside the view on the right", "draggable='true' keepInsideImage='true'", 380, 10, {10, 350, 30, 400}},
        {"kept inside the view at the top left", "draggable='true' keepInsideImage='true'", -20, -5, {0, 0, 20, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto object = child(c.header);
        object->setPos(qorTransformVector(c.x, c.y, true, true, master), false);
        const qorRect r = object->getRect(false);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.bottom, c.expected.bottom);
        EXPECT_EQ(r.right, c.expected.right);
    }

    struct Hover {
        bool overFlag;
        float x, y;
        bool over;
    };
    // Hover needs the flag and a pointer inside the box, and the far edges are exclusive:
    // 59.5,29.5 is inside, while x 60 or y 30 is already outside.
    const Hover hovers[] = {{false, 20, 15, false},
                            {true, 20, 15, true},
                            {true, 60, 15, false},
                            {true, 59.5f, 29.5f, true},
                            {true, 20, 30, false}};
    auto object = child("");
    for (const Hover& h : hovers) {
        object->setMouseOver(h.overFlag);
        // The pointer position is a static member shared by all box objects, so it has to be set
        // for every row; the flag belongs to the one object.
        qorUIObjectRect::mMousePosition = at(h.x, h.y);
        EXPECT_EQ(object->isMouseOver(), h.over) << h.overFlag << " " << h.x << "," << h.y;
    }
}

} // namespace

namespace {

// A render element given its master (the element kinds do that in their constructors).
struct PlainElement : qorUIRender {
    explicit PlainElement(std::shared_ptr<qorLayerMaster> master) : qorUIRender(nullptr) { mLayerMaster = master; }
};

TEST_F(BoxObject, BitmapButtonsFromTheResourcesPictures)
{
    // The overlay's own pictures are generated into the build tree's resources.
    master->mResourcesPath = panel_test::builtResources();
    auto object = child("");
    std::shared_ptr<qorLayerWidget> widget;
    EXPECT_FALSE(object->setupButtonDown("delete.tif", widget)); // no widget yet
    // A picture that cannot be found leaves the widget pointer null, so a failed call does not
    // hand out a half-made widget.
    EXPECT_FALSE(object->setupButton("missing.tif", widget));
    EXPECT_EQ(widget, nullptr);
    ASSERT_TRUE(object->setupButton("delete.tif", widget));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->mOwnViewport.mViewport.right, 400);
    const auto first = widget;
    // Succeeds although the picture is missing, because a widget that exists is kept as it is. The
    // pressed picture has no such shortcut: below, a missing one fails even with a widget in
    // place.
    EXPECT_TRUE(object->setupButton("missing.tif", widget)); // an existing widget stays
    EXPECT_EQ(widget, first);
    EXPECT_TRUE(object->setupButtonDown("delete.tif", widget));
    EXPECT_FALSE(object->setupButtonDown("missing.tif", widget));

    // An element's buttons are shown by the UI-objects layer.
    const auto layer = master->createUIObjectsLayer(0);
    PlainElement element(master);
    std::shared_ptr<qorLayerWidget> arrow;
    ASSERT_TRUE(element.setupButton("delete.tif", &arrow));
    EXPECT_EQ(arrow->mLayer.lock(), std::static_pointer_cast<qorLayer>(layer));

    // Without a master there is no place to create the widget, so the call reports failure. A
    // terminated object behaves the same way, even with a picture that loaded before.
    PlainElement orphan(nullptr);
    std::shared_ptr<qorLayerWidget> none;
    EXPECT_FALSE(orphan.setupButton("delete.tif", &none));
    object->term();
    EXPECT_FALSE(object->setupButton("delete.tif", none));
}

} // namespace
