// Simple controls without drawing: button and check-box states and parameters, the
// scroller's value, radio selection, spacers sharing a row, and the animation and flat
// toggle objects. Pictures and scroll bars are stood in for by small doubles.
#include "foundation/Base64.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorLayerWidget.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectAnimation.h"
#include "qor_overdraw/qorUIObjectControls.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qorUIScrollBar.h"
#include "panelFixture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// A button whose first image gets its bitmap widget at the first paint, as loaded
// pictures do; painting the box itself is left out.
struct Pictures {
    std::shared_ptr<qorLayerWidget> widget;
};

template <class Base>
struct Imaged : Base, Pictures {
    using Base::Base;
    bool hasImage() override { return true; }
    std::shared_ptr<qorLayerWidget> imageWidget() override { return widget; }
    void loadImages() override
    {
        if (!widget) {
            widget = std::make_shared<qorLayerWidget>(this->layerMaster());
            widget->setBitmapState(1);
        }
    }
    void onPaintOpenGLContextBase() override { ++paints; }
    int paints = 0;
};

// A scroller over a bar that only holds a value and a maximum.
struct BarScroller : qorUIObjectScroller {
    using qorUIObjectScroller::qorUIObjectScroller;
    bool hasHorizontalBar() override { return bar; }
    float barValue() override { return value; }
    float barMaximum() override { return maximum; }
    void setBarValue(float v) override { value = v; }
    bool bar = true;
    float value = 0, maximum = 1;
};

struct QuietRadio : qorUIObjectRadioControl {
    using qorUIObjectRadioControl::qorUIObjectRadioControl;
    void onPaintOpenGLContextBase() override {}
};

std::string object64(const std::string& id, const std::string& type, const std::string& header)
{
    const std::string content = "<root><HBox " + header + "/></root>";
    return "<object64 id='" + id + "' type='" + type + "' content='" + Base64::encode(content) +
           "' needsAutomaticHorizontalAlignment='true'/>";
}

std::string rowDocument(const std::string& objects)
{
    const std::string group = "<root><HBox spacing='4' width='250' height='30'/></root>";
    return panel_test::stripGroup("row", group, objects);
}

// Three choices side by side, 60 px apart, 50 × 20 each; data "a", "b", "c".
std::string choices(const std::string& third = "")
{
    return "<radioButton id='A' text='A' data='a' x='0' y='0' width='50' height='20'/>"
           "<radioButton id='B' text='B' x='60' y='0' width='50' height='20'/>"
           "<radioButton id='C' text='C' data='c' x='120' y='0' width='50' height='20' " +
           third + "/>";
}

class Controls : public ::testing::Test {
protected:
    void SetUp() override
    {
        master = std::make_shared<qorLayerMaster>(nullptr, nullptr);
        master->mViewportRect = {0, 0, 400, 600};
        master->mOwnViewport.mViewport = master->mViewportRect;
        master->mOwnViewport.mContainer = master->mViewportRect;
        master->setPlainActionCallback([](const std::string&, void*) {}, nullptr);
        layer = master->createUIObjectsLayer(0);
    }
    qorTransformVector at(float x, float y) { return qorTransformVector(x, y, false, true, master); }

    std::shared_ptr<qorLayerMaster> master;
    std::shared_ptr<qorUIObjectsLayer> layer;
};

// One scripted case: the object made from a description, then steps. A step is an
// operation ("press 20 15", "paint", "set selected 1", "enable 0", "select -1",
// "selectLabel C", "selectData c", "max 4", "nobar", "layout") or a check
// ("? reading expected"). Readings: selected, state (of the picture), click, release,
// value, bar, selection, flags (one digit per choice), chosen (id of the selected
// choice), label, rect:<id> (left-right after a row layout).
struct ControlCase {
    const char* name;
    std::string type; // button, checkbox, scroller, radio, row
    std::string description;
    std::vector<std::string> steps;
    std::vector<std::string> queued;
};

TEST_F(Controls, BehaveAsDescribedAndAsDriven)
{
    const std::string press = "onClick='c(?*)' onRelease='r(?*)'";
    const std::vector<ControlCase> cases = {
        {"a toggle button described selected is selected at once and shows pressed from its first paint",
         "button",
         "toggle='true' selected='true'",
         {"? selected true", "paint", "? state 2", "? selected true"},
         {}},
        {"a plain button described selected shows the normal picture",
         "button",
         "selected='true'",
         {"paint", "? state 1", "? selected false"},
         {}},
        {"a toggle selected before the pictures load says so at once and shows it at the first paint",
         "button",
         "toggle='true'",
         {"setSelected 1", "? selected true", "paint", "? state 2", "? selected true"},
         {}},
        {"... and never for a plain button",
         "button",
         "",
         {"setSelected 1", "paint", "? selected false", "? state 1"},
         {}},
        {"a plain button pressed and released sends true, then false",
         "button",
         press,
         {"paint", "press 20 15", "? state 2", "release 20 15", "? state 1"},
         {"~setNeedsDisplay~c(true)", "~setNeedsDisplay~r(false)"}},
        {"a toggle button pressed twice sends its new state each time",
         "button",
         "toggle='true' onClick='c(?*)'",
         {"paint", "press 20 15", "release 20 15", "? selected true", "press 20 15", "release 20 15",
          "? selected false"},
         {"~setNeedsDisplay~c(true)", "~setNeedsDisplay~c(false)"}},
        {"a press outside the button changes nothing", "button", press, {"paint", "press 5 5", "? state 1"}, {}},
        {"a disabled selected toggle shows the disabled picture and comes back unselected",
         "button",
         "toggle='true' " + press,
         {"paint", "press 20 15", "? selected true", "enable 0", "? state 4", "press 20 15", "? state 4", "enable 1",
          "? state 1", "? selected false"},
         {"~setNeedsDisplay~c(true)"}},
        {"a selected toggle enabled again while it is enabled keeps showing selected",
         "button",
         "toggle='true' " + press,
         {"paint", "press 20 15", "? selected true", "enable 1", "? state 2", "? selected true"},
         {"~setNeedsDisplay~c(true)"}},
        {"disabling before the pictures load shows disabled at the first paint",
         "button",
         press,
         {"enable 0", "paint", "? state 4", "press 20 15"},
         {}},
        {"\"selected\" takes true and 1 only",
         "button",
         "toggle='true'",
         {"paint", "set selected 1", "? selected true", "set selected yes", "? selected false", "set selected true",
          "? selected true", "set selected TRUE", "? selected false"},
         {}},
        {"a button's release parameter is its click parameter",
         "button",
         "toggle='true'",
         {"paint", "? click false", "? release false", "set selected 1", "? click true", "? release true"},
         {}},
        {"a check box releases with 1 and 0",
         "checkbox",
         "toggle='true' " + press,
         {"paint", "? click false", "? release 0", "press 20 15", "? click true", "? release 1", "release 20 15"},
         {"~setNeedsDisplay~c(true)", "~setNeedsDisplay~r(true)"}},
        {"scroller values are fractions of the bar's maximum",
         "scroller",
         "",
         {"set value 0.25", "? bar 0.25", "set value 2", "? bar 2", "? value 1", "set value 0.5", "? value 0.5",
          "set value -1", "? value 0", "set value abc", "? bar 0", "max 4", "set value 0.75", "? bar 3",
          "? value 0.75"},
         {}},
        {"a scroller bar without length reads as the start",
         "scroller",
         "",
         {"max 0", "set value 0.5", "? value 0"},
         {}},
        {"a scroller without a bar ignores values",
         "scroller",
         "",
         {"nobar", "set value 0.5", "? bar 0", "? value "},
         {}},
        {"a choice described selected overrides the selection attribute",
         "radio",
         "selection='1'>" + choices("selected='true'"),
         {"? selection 2", "? flags 001", "? chosen C", "? label C", "? click c"},
         {}},
        {"the selection attribute alone selects its choice",
         "radio",
         "selection='1'>" + choices(),
         {"? selection 1", "? flags 010", "? chosen B", "? label B", "? click B"},
         {}},
        {"selecting out of range clears every choice",
         "radio",
         "selection='0'>" + choices(),
         {"select 2", "? flags 001", "select -1", "? flags 000", "? label ", "? chosen none", "? click ", "select 7",
          "? label "},
         {}},
        {"selecting by label and data matches whole texts",
         "radio",
         ">" + choices(),
         {"selectLabel C", "? flags 001", "selectLabel b", "? flags 001", "selectData B", "? flags 010",
          "selectData zz", "? flags 010"},
         {}},
        {"a press on a choice selects it and sends its data; the release runs the control's own action",
         "radio",
         "onChanged='changed(?*)' onRelease='r(?*)'>" + choices(),
         {"press 70 10", "? flags 010", "? selection 1", "release 70 10"},
         {"changed(B)", "~setNeedsDisplay~r(B)"}},
        {"a press between choices selects nothing",
         "radio",
         "selection='2' onChanged='changed(?*)'>" + choices(),
         {"press 55 10", "? selection 2"},
         {}},
        {"a disabled radio control takes no press",
         "radio",
         "enabled='false' onChanged='changed(?*)'>" + choices(),
         {"press 70 10", "? selection 0"},
         {}},
        {"two dynamic spacers share a row's free room",
         "row",
         rowDocument(object64("s1", "spacer", "width='7' height='30' dynamic='true'") +
                     object64("b", "button", "width='50' height='30'") +
                     object64("s2", "spacer", "width='7' height='30' dynamic='true'")),
         {"layout", "? rect:s1 0-100", "? rect:b 100-150", "? rect:s2 150-250"},
         {}},
        {"a spacer that is not dynamic keeps its size",
         "row",
         rowDocument(object64("s1", "spacer", "width='7' height='30'") +
                     object64("b", "button", "width='50' height='30'") +
                     object64("s2", "spacer", "width='7' height='30' dynamic='true'")),
         {"layout", "? rect:s1 0-7", "? rect:b 7-57", "? rect:s2 57-250"},
         {}},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        master->clearDelayedActions();
        std::shared_ptr<qorUIObjectButton> button;
        Pictures* pictures = nullptr;
        std::shared_ptr<BarScroller> scroller;
        std::shared_ptr<QuietRadio> radio;
        std::shared_ptr<qorUIGroup> row;
        std::shared_ptr<qorUIObjectRect> object;
        if (c.type == "button") {
            auto made = std::make_shared<Imaged<qorUIObjectButton>>(master, nullptr);
            pictures = made.get();
            object = button = made;
        } else if (c.type == "checkbox") {
            auto made = std::make_shared<Imaged<qorUIObjectCheckBox>>(master, nullptr);
            pictures = made.get();
            object = button = made;
        } else if (c.type == "scroller")
            object = scroller = std::make_shared<BarScroller>(master, nullptr);
        else if (c.type == "radio")
            object = radio = std::make_shared<QuietRadio>(master, nullptr);
        if (object) {
            const std::string box =
                c.type == "radio" ? "x='0' y='0' width='200' height='30' " : "x='10' y='10' width='50' height='20' ";
            // A radio description is "header attributes>choices".
            const auto close = c.type == "radio" ? c.description.find('>') : std::string::npos;
            const std::string definition = "<root><HBox " + box + c.description.substr(0, close) + "/>" +
                                           (close == std::string::npos ? "" : c.description.substr(close + 1)) +
                                           "</root>";
            object->setDefinition(definition);
        }

        auto read = [&](const std::string& what) -> std::string {
            if (what == "selected")
                return object->getPropertyValue("selected");
            if (what == "state")
                return pictures->widget ? std::to_string(pictures->widget->state()) : "none";
            if (what == "click")
                return object->getOnClickParameter();
            if (what == "release")
                return object->getOnReleaseParameter();
            if (what == "value")
                return object->getPropertyValue("value");
            if (what == "bar") {
                std::ostringstream out;
                out << scroller->value;
                return out.str();
            }
            if (what == "selection")
                return std::to_string(radio->mSelection);
            if (what == "flags") {
                std::string flags;
                for (auto& choice : radio->mRadioButtons)
                    flags += choice->mSelected ? '1' : '0';
                return flags;
            }
            if (what == "chosen")
                return radio->getSelectedButton() ? radio->getSelectedButton()->mId : "none";
            if (what == "label")
                return radio->selectedLabel();
            if (what.rfind("rect:", 0) == 0) {
                auto placed = row->findUIObject(what.substr(5));
                if (!placed)
                    return "missing";
                const qorRect r = placed->getRect(false);
                return std::to_string(int(r.left)) + "-" + std::to_string(int(r.right));
            }
            return "unknown reading " + what;
        };

        for (const auto& step : c.steps) {
            std::istringstream in(step);
            std::string op, a, b;
            in >> op >> a;
            std::getline(in >> std::ws, b);
            if (op == "?") {
                EXPECT_EQ(read(a), b) << "at check of " << a;
            } else if (op == "paint") {
                object->onPaintOpenGLContext();
            } else if (op == "press" || op == "release") {
                object->mousePressed(op == "press", at(std::stof(a), std::stof(b)));
            } else if (op == "set") {
                object->setPropertyValue(a, b);
            } else if (op == "setSelected") {
                button->setSelected(a == "1");
            } else if (op == "enable") {
                object->setEnable(a == "1");
            } else if (op == "select") {
                radio->setSelected(std::stoi(a));
            } else if (op == "selectLabel") {
                radio->setSelected(a);
            } else if (op == "selectData") {
                radio->setSelectedByData(a);
            } else if (op == "max") {
                scroller->maximum = std::stof(a);
            } else if (op == "nobar") {
                scroller->bar = false;
            } else if (op == "layout") {
                row = layer->createGroup(c.description, false, nullptr, nullptr);
                ASSERT_TRUE(row);
                row->onAlignObjects();
            } else {
                FAIL() << "unknown step " << step;
            }
        }
        EXPECT_EQ(master->queuedActions(), c.queued);
        if (object)
            object->term();
    }
}

TEST_F(Controls, DescriptionsNameEveryControlByType)
{
    const std::vector<std::pair<std::string, std::string>> types = {
        {"button", typeid(qorUIObjectButton).name()},
        {"checkbox", typeid(qorUIObjectCheckBox).name()},
        {"scroller", typeid(qorUIObjectScroller).name()},
        {"radio", typeid(qorUIObjectRadioControl).name()},
        {"spacer", typeid(qorUIObjectSpacer).name()},
        {"animation", typeid(qorUIObjectAnimation).name()},
        {"modernToggle", typeid(qorUIObjectModernToggle).name()},
    };
    std::string objects;
    for (const auto& [type, cls] : types)
        objects += object64("o" + type, type, "width='10' height='10'");
    auto group = layer->createGroup(rowDocument(objects), false, nullptr, nullptr);
    ASSERT_TRUE(group);
    for (const auto& [type, cls] : types) {
        auto object = group->findUIObject("o" + type);
        ASSERT_TRUE(object) << type;
        auto& made = *object;
        EXPECT_EQ(typeid(made).name(), cls) << type;
        EXPECT_EQ(object->mType, type);
    }
}

// The controls work on the box's own elements: the scroller on its horizontal scroll bar,
// the radio control on its choice elements, and a box on the buttons nested in it.
TEST_F(Controls, ControlsUseTheBoxElements)
{
    auto scroller = std::make_shared<qorUIObjectScroller>(master, nullptr);
    scroller->setDefinition("<root><HBox x='0' y='0' width='200' height='30'/>"
                            "<scrollBar orientation='horizontal' x='0' y='20' width='200' height='10'/></root>");
    auto bar = scroller->getHScrollbar();
    ASSERT_TRUE(bar);
    bar->mMaximum = 4;
    scroller->setPropertyValue("value", "0.25");
    EXPECT_FLOAT_EQ(bar->mValue, 1);
    bar->mValue = 3;
    EXPECT_EQ(scroller->getPropertyValue("value"), "0.75");
    // Past the end of the bar the value is stored as given but reads as the end.
    scroller->setPropertyValue("value", "2");
    EXPECT_FLOAT_EQ(bar->mValue, 8);
    EXPECT_EQ(scroller->getPropertyValue("value"), "1");
    scroller->term();

    // Without a picture element a button has no state to show.
    auto button = std::make_shared<qorUIObjectButton>(master, nullptr);
    button->setDefinition("<root><HBox x='0' y='0' width='50' height='20' toggle='true'/></root>");
    EXPECT_FALSE(button->hasImage());
    button->setSelected(true);
    EXPECT_EQ(button->getPropertyValue("selected"), "false");
    button->term();

    auto radio = std::make_shared<qorUIObjectRadioControl>(master, nullptr);
    radio->setDefinition("<root><HBox x='0' y='0' width='200' height='30' selection='2'/>" + choices() + "</root>");
    ASSERT_EQ(radio->mRadioButtons.size(), 3u);
    EXPECT_EQ(radio->mRadioButtons[1]->mData, "B");
    EXPECT_EQ(radio->selectedLabel(), "C");
    EXPECT_EQ(radio->getSelectedButton(), radio->mRadioButtons[2]) << "the control's selection";
    EXPECT_FALSE(radio->mRadioButtons[0]->mSelected);
    radio->setSelectedByData("c");
    EXPECT_EQ(radio->getSelectedButton(), radio->mRadioButtons[2]);
    radio->term();

    // A "button" description inside a box becomes a button of that box, made anew at
    // every reading so that a second reading does not double it.
    auto box = std::make_shared<qorUIObjectRect>(master, nullptr);
    const std::string nested = "<root><HBox x='0' y='0' width='200' height='60'/>"
                               "<objectXml id='inner' type='button'><HBox x='5' y='5' width='40' height='20' "
                               "toggle='true'/></objectXml>"
                               "<objectXml id='other' type='checkbox'/></root>";
    for (int reading = 0; reading < 2; ++reading) {
        box->setDefinition(nested);
        ASSERT_EQ(box->mButtons.size(), 1u);
        auto inner = std::dynamic_pointer_cast<qorUIObjectButton>(box->mButtons[0]);
        ASSERT_TRUE(inner);
        EXPECT_EQ(inner->mId, "inner");
        EXPECT_TRUE(inner->mToggle);
        EXPECT_EQ(inner->mParent.lock(), box);
    }
    box->term();
}

// ---- animation and flat toggle ---------------------------------------------------------

// A picture element that records where it was asked to draw.
struct PictureDouble : qorUIRender {
    PictureDouble() : qorUIRender(nullptr) {}
    void updateProperties(xmlNodePtr) override { ++reads; }
    bool updateBox(qorRect& parent, bool) override
    {
        placed = parent;
        return true;
    }
    void render() override { ++draws; }
    qorRect placed;
    int reads = 0, draws = 0;
};

struct AnimationDouble : qorUIObjectAnimation {
    using qorUIObjectAnimation::qorUIObjectAnimation;
    std::shared_ptr<qorUIRender> makeBaseImage() override
    {
        base = std::make_shared<PictureDouble>();
        return base;
    }
    bool addAnimatedImageElement(xmlNodePtr node) override
    {
        if (std::string(reinterpret_cast<const char*>(node->name)) != "animatedImage")
            return false;
        frames = std::make_shared<PictureDouble>();
        return true;
    }
    std::shared_ptr<qorUIRender> firstImageElement() override { return frames; }
    void onPaintOpenGLContextBase() override
    {
        // The box's elements, the animated image among them, come after the base.
        order += "box";
        if (frames)
            frames->render();
    }
    void drawBaseImage(qorRect rect) override
    {
        order += "base,";
        qorUIObjectAnimation::drawBaseImage(rect);
    }
    std::shared_ptr<PictureDouble> base, frames;
    std::string order;
};

TEST_F(Controls, AnimationDrawsItsFramesOverTheBasePicture)
{
    struct Case {
        const char* name;
        std::string header, children;
        std::string order;
        bool animated;
        qorRect base; // top, left, bottom, right
    };
    const Case cases[] = {
        {"a base picture alone draws the still picture and no animation",
         "x='100' y='50' width='40' height='20'",
         "<baseImage source='back.tif'/>",
         "base,box",
         false,
         {50, 100, 70, 140}},
        {"frames over a base picture",
         "x='100' y='50' width='40' height='20'",
         "<baseImage source='back.tif'/><animatedImage source='spinner'/>",
         "base,box",
         true,
         {50, 100, 70, 140}},
        {"a centred object centres the base picture on its corner",
         "x='100' y='50' width='40' height='20' positionCentered='true'",
         "<baseImage source='back.tif'/>",
         "base,box",
         false,
         {40, 80, 60, 120}},
        {"frames alone", "x='100' y='50' width='40' height='20'", "<animatedImage source='spinner'/>", "box", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto animation = std::make_shared<AnimationDouble>(master, nullptr);
        animation->setDefinition("<root><HBox " + c.header + "/>" + c.children + "</root>");
        animation->onPaintOpenGLContext();
        EXPECT_EQ(animation->order, c.order);
        EXPECT_EQ(animation->mHasAnimation, c.animated);
        EXPECT_EQ(bool(animation->mAnimatedImage), c.animated);
        if (animation->frames) {
            EXPECT_EQ(animation->frames->draws, 1);
        }
        if (animation->base) {
            EXPECT_EQ(animation->base->reads, 1) << "the base picture reads its own node";
            EXPECT_EQ(animation->base->draws, 1);
            const qorRect& r = animation->base->placed;
            EXPECT_EQ(r.top, c.base.top);
            EXPECT_EQ(r.left, c.base.left);
            EXPECT_EQ(r.bottom, c.base.bottom);
            EXPECT_EQ(r.right, c.base.right);
        }
        // Hidden base pictures are not drawn; a hidden object draws nothing.
        if (animation->base) {
            animation->base->setVisible(false);
            animation->order.clear();
            animation->onPaintOpenGLContext();
            EXPECT_EQ(animation->order, "box");
        }
        animation->setVisible(false);
        animation->order.clear();
        animation->onPaintOpenGLContext();
        EXPECT_EQ(animation->order, "");
        animation->term();
        EXPECT_FALSE(animation->mBaseImage);
        EXPECT_FALSE(animation->mAnimatedImage);
    }

    // Without a layer master no picture child is taken.
    auto orphan = std::make_shared<AnimationDouble>(nullptr, nullptr);
    orphan->setDefinition("<root><HBox/><baseImage/><animatedImage/></root>");
    EXPECT_FALSE(orphan->base);
    EXPECT_FALSE(orphan->mHasAnimation);
}

struct ToggleDouble : qorUIObjectModernToggle {
    using qorUIObjectModernToggle::qorUIObjectModernToggle;
    void onPaintOpenGLContextBase() override
    {
        filled = mColor;
        ++paints;
    }
    qorVector4 filled;
    int paints = 0;
};

TEST_F(Controls, FlatToggleIsFilledInItsOnColourWithAFixedBorder)
{
    auto toggle = std::make_shared<ToggleDouble>(master, nullptr);
    toggle->setDefinition(
        "<root><HBox x='0' y='0' width='40' height='20' color='rgb(0,255,0)' onColor='rgb(255,0,0)' "
        "offColor='rgb(0,0,255)' borderColor='rgb(255,255,0)' cornerSize='6' onClick='flip(?*)'/></root>");
    EXPECT_EQ(toggle->mBorderColor.x, 0.2f);
    EXPECT_EQ(toggle->mBorderColor.y, 0.2f);
    EXPECT_EQ(toggle->mBorderColor.z, 0.2f);
    EXPECT_EQ(toggle->mBorderColor.w, 1.0f);
    EXPECT_EQ(toggle->mBorderWidth, 1);
    EXPECT_EQ(toggle->mCornerSize, 6.0f);
    EXPECT_EQ(toggle->mOffColor.z, 1.0f);
    for (int i = 0; i < 2; ++i) {
        toggle->onPaintOpenGLContext();
        EXPECT_EQ(toggle->filled.x, 1.0f);
        EXPECT_EQ(toggle->filled.y, 0.0f);
        EXPECT_EQ(toggle->filled.z, 0.0f);
    }
    EXPECT_EQ(toggle->paints, 2);
    toggle->mousePressed(true, at(10, 10));
    EXPECT_EQ(master->queuedActions(), std::vector<std::string>{"~setNeedsDisplay~flip()"});
    toggle->term();
}

} // namespace
