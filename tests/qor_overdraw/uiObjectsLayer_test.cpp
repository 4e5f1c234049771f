// The UI-objects layer: building groups and objects from descriptions, the type
// registries, painting by priority and mouse routing.
#include "foundation/Base64.h"
#include "panelFixture.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "uiGroupProbe.h"

#include <gtest/gtest.h>

namespace {

// One list for all recording groups, so the order of events across groups can be compared. Probe
// objects keep lists of their own, which is why tests clear the two separately.
std::vector<std::string> gEvents;

// A group that records its paints and mouse events instead of drawing.
struct RecordingGroup : qorUIGroup {
    using qorUIGroup::qorUIGroup;
    void onPaintOpenGLContext() override { gEvents.push_back("paint " + mId); }
    bool mousePressed(bool, const qorTransformVector&) override
    {
        gEvents.push_back("press " + mId);
        return take;
    }
    bool mouseRightPressed(bool, const qorTransformVector&) override
    {
        gEvents.push_back("right " + mId);
        return take;
    }
    bool mouseMoved(const qorTransformVector&) override
    {
        gEvents.push_back("move " + mId);
        return take;
    }
    // True when the id begins with "toolbar": rfind with start 0 can match at the front only. The
    // id given to a recording group thus decides whether limited paint mode still shows it.
    bool isToolbar() override { return mId.rfind("toolbar", 0) == 0; }
    // What the mouse handlers return. The event is recorded either way, so a group that declines
    // still shows that it was asked.
    bool take = true;
};

std::shared_ptr<qorUIGroup> recordingGroupFactory(std::shared_ptr<qorLayerMaster> master)
{
    return std::make_shared<RecordingGroup>(master);
}

std::shared_ptr<qorUIObject> probeFactory(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> parent)
{
    return std::make_shared<ProbeObject>(master, parent);
}

// Does the same as probeFactory, but is a separate function, so its address can show that
// registering a type name again replaced the earlier factory.
std::shared_ptr<qorUIObject> otherProbeFactory(std::shared_ptr<qorLayerMaster> master,
                                               std::shared_ptr<qorUIObject> parent)
{
    return std::make_shared<ProbeObject>(master, parent);
}

// One object64 element. The content is encoded by windowDocument, while extra is pasted into the
// tag as it stands and must be well-formed attributes.
struct Obj {
    std::string id, type, content, extra;
};

std::string groupBox(const std::string& id, const std::string& type, const std::string& definition)
{
    // The definition is XML itself; Base64 keeps its quotes and angle brackets from ending the
    // attribute that carries it.
    return "<groupBox id=\"" + id + "\" type=\"" + type + "\" content=\"" + Base64::encode(definition) + "\"/>";
}

// With no group boxes and no objects this gives an empty root. Group boxes are passed as ready
// text, so a test can put in none, one or several.
std::string windowDocument(const std::string& groupBoxes, const std::vector<Obj>& objects)
{
    std::string doc = "<root>" + groupBoxes;
    for (const auto& o : objects)
        doc += "<object64 id=\"" + o.id + "\" type=\"" + o.type + "\" content=\"" + Base64::encode(o.content) + "\" " +
               o.extra + "/>";
    return doc + "</root>";
}

// Adds two custom types to the base fixture: "probe" for objects that count and record their
// calls, and "rec" for groups that write to gEvents.
class UIObjectsLayer : public panel_test::ObjectsLayerTest {
protected:
    void SetUp() override
    {
        gEvents.clear();
        ObjectsLayerTest::SetUp();
        // Must come after the base SetUp call, since the factories are registered on the fixture's
        // layer.
        layer->addCreateCustomObjectElement("probe", &probeFactory);
        layer->addCreateCustomGroupElement("rec", &recordingGroupFactory);
    }
    // The mode is a global flag. Resetting it here, and not at the end of the test that sets it,
    // also covers a test that stops early on a failed assertion.
    void TearDown() override { gLimitedPaintMode = false; }

    std::shared_ptr<RecordingGroup> recording(const std::string& id, const std::string& box)
    {
        auto group = layer->createGroup(windowDocument(groupBox(id, "rec", "<root>" + box + "</root>"), {}), true,
                                        nullptr, nullptr);
        // The result is null both when no group was built and when it is of another class, so
        // callers that use the pointer check it first.
        return std::dynamic_pointer_cast<RecordingGroup>(group);
    }
};

TEST_F(UIObjectsLayer, BuildsAGroupWithItsObjects)
{
    // Object "b" carries content that is no XML document and is still built, so unreadable content
    // does not cost the object. Its two alignment attributes stand on the object64 tag, outside
    // that content.
    const std::string doc = windowDocument(
        groupBox("first", "strip", R"(<root><HBox priority="3"/></root>)") +
            groupBox("tools", "strip", R"(<root><HBox priority="9" spacing="2"/></root>)"),
        {{"a", "probe", "<root><HBox width='10'/></root>", ""},
         {"b", "probe", "not a document", R"(needsAlignment="false" needsAutomaticHorizontalAlignment="true")"},
         {"c", "noSuchType", "<root/>", ""}});
    auto group = layer->createGroup(doc, true, nullptr, nullptr);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->mId, "tools") << "a later groupBox replaces an earlier one";
    EXPECT_EQ(group->mType, "strip");
    EXPECT_EQ(group->mPriority, 9);
    EXPECT_EQ(layer->groups().size(), 1u);
    EXPECT_FALSE(layer->findUIGroup("first"));
    EXPECT_EQ(layer->findUIGroup("tools"), group);

    ASSERT_EQ(group->objects().size(), 2u) << "an object of an unknown type is skipped";
    auto a = group->findUIObject("a");
    auto b = group->findUIObject("b");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->mType, "probe");
    // Object "a" names neither alignment attribute, so these two lines pin the defaults: alignment
    // on, automatic horizontal alignment off. Object "b" states the opposite of both.
    EXPECT_TRUE(a->mNeedsAlignment);
    EXPECT_FALSE(a->mAutomaticHorizontalAlignment);
    EXPECT_FALSE(b->mNeedsAlignment);
    EXPECT_TRUE(b->mAutomaticHorizontalAlignment);
    EXPECT_EQ(a->findGroup(), group);
    EXPECT_EQ(a->mLayer.lock(), layer);
    EXPECT_EQ(a->mOpacity, 255);
    EXPECT_TRUE(layer->freeObjects().empty()) << "the group took its objects over";
    EXPECT_FALSE(layer->findUIObject("a"));
}

TEST_F(UIObjectsLayer, DocumentsThatBuildNothing)
{
    // In the last document the group type is an entity that stands for "strip", a type that can be
    // built. Nothing may come of it, so the entity must not be expanded into a usable type name.
    const std::vector<std::string> docs = {
        "",
        "<root><groupBox",
        windowDocument("", {{"a", "probe", "<root/>", ""}}),          // no groupBox: no type
        windowDocument(groupBox("g", "unregistered", "<root/>"), {}), // no class, no factory
        R"(<!DOCTYPE r [<!ENTITY e "strip">]><root><groupBox id="g" type="&e;"/></root>)",
    };
    for (const auto& doc : docs) {
        SCOPED_TRACE(doc);
        EXPECT_FALSE(layer->createGroup(doc, true, nullptr, nullptr));
    }
    EXPECT_TRUE(layer->groups().empty());
    // Without a layer master nothing is built at all.
    master.reset();
    // The same kind of document builds a group while the master lives, so here only the missing
    // master can be the cause. This relies on nothing else holding a strong pointer to the master.
    EXPECT_FALSE(
        layer->createGroup(windowDocument(groupBox("g", "strip", "<root><HBox/></root>"), {}), true, nullptr, nullptr));
}

TEST_F(UIObjectsLayer, ARecreatedGroupHoldsOneObjectPerId)
{
    const std::string doc = windowDocument(groupBox("tools", "strip", "<root><HBox/></root>"),
                                           {{"a", "probe", "<root/>", ""}, {"b", "probe", "<root/>", ""}});
    auto group = layer->createGroup(doc, true, nullptr, nullptr);
    ASSERT_TRUE(group);
    // Keeping the old object in a pointer of its own lets its flags be read after the group has
    // replaced it.
    auto oldA = std::dynamic_pointer_cast<ProbeObject>(group->findUIObject("a"));
    ASSERT_TRUE(oldA);

    auto again = layer->createGroup(doc, true, nullptr, nullptr);
    EXPECT_EQ(again, group) << "the group with that id is reused";
    ASSERT_EQ(group->objects().size(), 2u);
    EXPECT_NE(group->findUIObject("a"), oldA) << "the new object of an id is found";
    EXPECT_TRUE(oldA->terminated);
    // The replaced object must also lose its link to the group, or code still holding it could act
    // on a group it is no longer part of.
    EXPECT_FALSE(oldA->findGroup());
    EXPECT_EQ(layer->groups().size(), 1u);
}

TEST_F(UIObjectsLayer, PrioritiesOrderPaintingAndMouse)
{
    auto p0 = recording("p0", R"(<HBox priority="5"/>)");
    auto p1 = recording("p1", R"(<HBox priority="1"/>)");
    auto p2 = recording("p2", R"(<HBox priority="5"/>)");
    ASSERT_TRUE(p0 && p1 && p2);
    // The order is checked after a paint. With priorities 5, 1 and 5 the lowest, p1, comes first;
    // p0 and p2 are equal and keep the order in which they were created.
    layer->containerPaint();
    EXPECT_EQ(gEvents, (std::vector<std::string>{"paint p1", "paint p0", "paint p2"}));
    ASSERT_EQ(layer->groups().size(), 3u);
    EXPECT_EQ(layer->groups()[0], p1);
    EXPECT_EQ(layer->groups()[2], p2);

    gEvents.clear();
    EXPECT_TRUE(layer->mousePressed(true, viewAt(10, 10)));
    EXPECT_EQ(gEvents, std::vector<std::string>{"press p2"}) << "the last painted gets the mouse first";
    gEvents.clear();
    p2->take = false;
    // Now p2 declines and p0 has opacity 0, so the press passes from p2 straight to p1. No "press
    // p0" is recorded, which shows that p0 was not even asked.
    p0->setOpacity(0); // a hidden group is skipped
    EXPECT_TRUE(layer->mousePressed(true, viewAt(10, 10)));
    EXPECT_EQ(gEvents, (std::vector<std::string>{"press p2", "press p1"}));
}

TEST_F(UIObjectsLayer, LimitedPaintModeShowsToolBarsAndTooltips)
{
    recording("panel", "<HBox/>");
    recording("toolbar", "<HBox/>");
    // The last argument hands the object to the layer, which then paints it as a free object. With
    // false the caller holds it alone, as the test of free objects shows.
    auto free = std::dynamic_pointer_cast<ProbeObject>(layer->createUIObjectFromXml("probe", "f", "", nullptr, true));
    ASSERT_TRUE(free);

    layer->containerPaint();
    EXPECT_EQ(gEvents, (std::vector<std::string>{"paint panel", "paint toolbar"}));
    EXPECT_EQ(free->paints, 1);
    EXPECT_EQ(free->tooltipPaints, 1);

    gEvents.clear();
    gLimitedPaintMode = true;
    layer->containerPaint();
    EXPECT_EQ(gEvents, std::vector<std::string>{"paint toolbar"});
    // The counters run on from the first paint: paints stays at 1 because the object itself was
    // left out, while tooltipPaints goes from 1 to 2.
    EXPECT_EQ(free->paints, 1);
    EXPECT_EQ(free->tooltipPaints, 2);
}

TEST_F(UIObjectsLayer, TypeNamesAndFactories)
{
    // Registering a factory under a built-in name is accepted but has no effect on what gets
    // created. Names are case-sensitive, so "Button" is a different, custom type and does reach
    // the factory.
    layer->addCreateCustomObjectElement("button", &probeFactory);
    layer->addCreateCustomObjectElement("Button", &probeFactory);
    layer->addCreateCustomObjectElement("rect", &probeFactory);
    auto rect = layer->createEmptyUIObjectFromType("rect");
    ASSERT_TRUE(std::dynamic_pointer_cast<qorUIObjectRect>(rect)) << "built-in classes come first";
    EXPECT_FALSE(std::dynamic_pointer_cast<ProbeObject>(rect));
    EXPECT_EQ(rect->mType, "rect");
    EXPECT_FALSE(std::dynamic_pointer_cast<ProbeObject>(layer->createEmptyUIObjectFromType("button")))
        << "a built-in name never reaches a custom factory";
    auto custom = layer->createEmptyUIObjectFromType("Button");
    ASSERT_TRUE(std::dynamic_pointer_cast<ProbeObject>(custom));
    EXPECT_EQ(custom->mType, "Button");
    EXPECT_FALSE(layer->createEmptyUIObjectFromType("unknown"));

    const size_t records = layer->mCustomObjectFactories.size();
    layer->addCreateCustomObjectElement("probe", &otherProbeFactory);
    // The record count is unchanged and the lookup gives the new function, so registering a name
    // twice replaces its factory instead of adding a second entry.
    EXPECT_EQ(layer->mCustomObjectFactories.size(), records);
    EXPECT_EQ(layer->getCreateCustomObjectElementCallback("probe"), &otherProbeFactory);
    EXPECT_EQ(layer->getCreateCustomObjectElementCallback("Probe"), nullptr);
    layer->addCreateCustomGroupElement("rec", &recordingGroupFactory);
    EXPECT_EQ(layer->mCustomGroupFactories.size(), 1u);

    // A factory that makes nothing gives nothing.
    layer->addCreateCustomGroupElement(
        "empty", [](std::shared_ptr<qorLayerMaster>) -> std::shared_ptr<qorUIGroup> { return nullptr; });
    EXPECT_FALSE(layer->createUIGroup("empty", "e", "<root/>", true));
    EXPECT_TRUE(layer->groups().empty());
}

TEST_F(UIObjectsLayer, FreeObjects)
{
    auto first = std::dynamic_pointer_cast<ProbeObject>(layer->createUIObjectFromXml("probe", "x", "", nullptr, true));
    ASSERT_TRUE(first);
    // The capture surrounds just the second creation, so the exact comparison covers that one
    // message and nothing else.
    testing::internal::CaptureStderr();
    auto second = std::dynamic_pointer_cast<ProbeObject>(layer->createUIObjectFromXml("probe", "x", "", nullptr, true));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ALREADY: x\n");
    // A duplicate id replaces the earlier free object and terminates it; the new one is found
    // under the id and the count stays at one.
    EXPECT_TRUE(first->terminated);
    EXPECT_EQ(layer->findUIObject("x"), second);
    EXPECT_EQ(layer->freeObjects().size(), 1u);

    auto loose = layer->createUIObjectFromXml("probe", "loose", "", nullptr, false);
    ASSERT_TRUE(loose);
    EXPECT_FALSE(layer->findUIObject("loose"));

    // A child is linked both ways: its mParent leads to the parent, and the parent lists it in
    // mChildren.
    auto child = layer->createUIObjectFromXml("probe", "child", "", second, true);
    ASSERT_TRUE(child);
    EXPECT_EQ(child->mParent.lock(), second);
    EXPECT_EQ(second->mChildren.size(), 1u);

    layer->destroyUIObject(loose); // not a free object: left alone
    // An object the layer does not list is not terminated by destroyUIObject, so whoever created
    // it that way must end it. Closing the container does terminate the free objects and empties
    // their list.
    EXPECT_FALSE(std::static_pointer_cast<ProbeObject>(loose)->terminated);
    layer->containerClosed();
    EXPECT_TRUE(second->terminated);
    EXPECT_TRUE(layer->freeObjects().empty());
}

// Presses and moves take opposite routes: a press goes to the free objects before the groups, a
// move to the groups before the free objects.
TEST_F(UIObjectsLayer, MouseRouting)
{
    auto group = recording("g", "<HBox/>");
    auto a = std::dynamic_pointer_cast<ProbeObject>(layer->createUIObjectFromXml("probe", "a", "", nullptr, true));
    auto b = std::dynamic_pointer_cast<ProbeObject>(layer->createUIObjectFromXml("probe", "b", "", nullptr, true));
    auto hidden = std::dynamic_pointer_cast<ProbeObject>(layer->createUIObjectFromXml("probe", "h", "", nullptr, true));
    hidden->show(false);
    a->take = b->take = true;

    // Every free object gets the press; groups then get nothing.
    EXPECT_TRUE(layer->mousePressed(true, viewAt(5, 5)));
    EXPECT_EQ(a->events, std::vector<std::string>{"press"});
    EXPECT_EQ(b->events, std::vector<std::string>{"press"});
    EXPECT_TRUE(hidden->events.empty());
    EXPECT_TRUE(gEvents.empty());

    // Moves go to the groups first.
    EXPECT_TRUE(layer->mouseMoved(viewAt(5, 5)));
    EXPECT_EQ(gEvents, std::vector<std::string>{"move g"});
    // The count is still 1, from the press: the group took the move, so it never reached the free
    // objects. Once the group declines, the move does arrive there.
    EXPECT_EQ(a->events.size(), 1u);
    group->take = false;
    EXPECT_TRUE(layer->mouseMoved(viewAt(5, 5)));
    EXPECT_EQ(b->events.back(), "move");

    // Without a layer master presses are not taken.
    master.reset();
    EXPECT_FALSE(layer->mousePressed(true, viewAt(5, 5)));
}

// Either button's press: every shown free object sees it; when none takes it, the groups
// from the top down until one takes it, passing over a transparent one.
TEST_F(UIObjectsLayer, BothButtonsPressAlongTheSameRoute)
{
    struct Button {
        const char* name;
        // A pointer to the member function lets one body run for both buttons, so the two routes
        // cannot drift apart unnoticed.
        bool (qorUIObjectsLayer::*press)(bool, const qorTransformVector&);
        std::string objectEvent;
    };
    const Button buttons[] = {{"left", &qorUIObjectsLayer::mousePressed, "press"},
                              {"right", &qorUIObjectsLayer::mouseRightPressed, "right"}};
    auto low = recording("low", R"(<HBox priority="1"/>)");
    auto middle = recording("middle", R"(<HBox priority="2"/>)");
    auto top = recording("top", R"(<HBox priority="3"/>)");
    auto a = std::dynamic_pointer_cast<ProbeObject>(layer->createUIObjectFromXml("probe", "a", "", nullptr, true));
    auto hidden = std::dynamic_pointer_cast<ProbeObject>(layer->createUIObjectFromXml("probe", "h", "", nullptr, true));
    ASSERT_TRUE(low && middle && top && a && hidden);
    hidden->show(false);
    // Paints once before the presses, so that the groups stand in priority order and "top" is
    // asked first.
    layer->containerPaint();
    for (const Button& button : buttons) {
        SCOPED_TRACE(button.name);
        // The raw pointer is needed because shared_ptr has no ->* operator.
        auto press = [&] { return (layer.get()->*button.press)(true, viewAt(5, 5)); };
        // Groups record the same word as the objects, followed by a space and their id, for
        // example "right top".
        const std::string group = button.objectEvent + " ";

        gEvents.clear();
        a->events.clear();
        a->take = false;
        top->take = false;
        middle->setOpacity(0);
        EXPECT_TRUE(press());
        EXPECT_EQ(a->events, std::vector<std::string>{button.objectEvent});
        EXPECT_TRUE(hidden->events.empty());
        // Here top declines, middle is transparent and is passed over, and low takes the press.
        // When low declines as well, the same two are asked but the result is false.
        EXPECT_EQ(gEvents, (std::vector<std::string>{group + "top", group + "low"}));

        gEvents.clear();
        low->take = false;
        EXPECT_FALSE(press()) << "nobody took it";
        EXPECT_EQ(gEvents, (std::vector<std::string>{group + "top", group + "low"}));

        gEvents.clear();
        a->take = true;
        EXPECT_TRUE(press());
        EXPECT_TRUE(gEvents.empty()) << "a free object took it";
        // Restores what this pass changed. If low still declined, the first press with the right
        // button would find nobody to take it and fail.
        low->take = top->take = true;
        middle->setOpacity(255);
    }
}

TEST_F(UIObjectsLayer, AMoveThatStartsAFadeSkipsThatGroup)
{
    auto below = recording("below", R"(<HBox priority="1"/>)");
    // The bar is 40 high with the fade effect on, so a pointer at y 65 is 25 pixels below its
    // lower edge. It also has the higher priority, so it is considered before the group below.
    auto docked = recording("docked", R"(<HBox priority="2" height="40" fadeEffect="true"/>)");
    ASSERT_TRUE(below && docked);
    layer->containerPaint();
    ASSERT_EQ(docked->mOpacity, 255) << "a built group is shown";
    gEvents.clear();

    // 25 pixels below the docked bar: it fades out and the move goes to the group below.
    EXPECT_TRUE(layer->mouseMoved(viewAt(300, 65)));
    EXPECT_EQ(gEvents, std::vector<std::string>{"move below"});
    // The opacity is 0 right after the move, without waiting for an animation, so the same rule
    // that skips hidden groups already applies to the next move.
    EXPECT_EQ(docked->mOpacity, 0);
    // Hidden now: the next move is not offered to it either.
    gEvents.clear();
    EXPECT_TRUE(layer->mouseMoved(viewAt(300, 66)));
    EXPECT_EQ(gEvents, std::vector<std::string>{"move below"});
}

} // namespace
