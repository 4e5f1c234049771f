// Descriptions written by the builder and read back by the layer's loader: text from the
// server comes back unchanged, Base64 fields byte for byte, and every kind of object the
// builder writes becomes an object of that type wherever the layer knows the type.
#include "foundation/Base64.h"
#include "panelFixture.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_overdraw/uiBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>

namespace {

class BuilderLoader : public panel_test::ObjectsLayerTest {
protected:
    // The round trip behind the tests: open a group, let the caller add objects, close it and give
    // the finished document to the layer. The tests assert the returned pointer before using it,
    // so a failed load ends the test instead of crashing it.
    std::shared_ptr<qorUIGroup> load(const std::function<void(uiBuilder&)>& fill, const std::string& groupId = "g")
    {
        uiGroupParams params;
        params.id = groupId;
        uiBuilder builder;
        builder.startGroup(params);
        fill(builder);
        builder.finishGroup();
        return layer->createGroup(builder.mDocument, true, nullptr, nullptr);
    }
};

// Texts that would end an attribute, open or close an element or start an entity, and
// multi-byte UTF-8, alone and mixed, and tabs and line ends (notes with several lines).
const std::string kAwkward[] = {
    "it's",           "say \"hi\"",       "<b>bold</b>",        "a & b &amp; c",
    "]]> --> <!--",   "Grüße – 東京 ✓ 🎨", "'\"<>&' \"'&<>\" ü", "tab\there",
    "two\nlines\r\n",
};

// Each text is used in an id, as a visible text and inside an action, so one pass covers several
// attributes of two builder calls. The lookups use the raw text, so they succeed only if any
// escaping has been undone completely on loading.
TEST_F(BuilderLoader, TextsAndIdsComeBackUnchanged)
{
    for (const auto& text : kAwkward) {
        SCOPED_TRACE(text);
        const std::string fieldId = "f" + text; // the builder names the text element id + "Text"
        auto group = load([&](uiBuilder& b) {
            b.addTextField(true, fieldId, "0", "0", "200", "20", text, 2, 12, "black", "white", "left", false);
            int32_t y = 0;
            b.addContextMenuItem(
                uiContextMenuItem("m" + text, text, "do(" + text + ")", true, false, "", "", "", false, 16), y, false);
        });
        ASSERT_TRUE(group);
        ASSERT_EQ(group->objects().size(), 2u); // nothing split off or lost

        auto field = group->findUIObjectRect(fieldId);
        ASSERT_TRUE(field);
        EXPECT_EQ(field->mId, fieldId);
        ASSERT_EQ(field->textFields().size(), 1u);
        EXPECT_EQ(field->getTextField(0)->text(), text);
        // Compares pointers: the name has to lead to the same element, not just to one with the
        // same text.
        EXPECT_EQ(field->findTextField(fieldId + "Text"), field->getTextField(0));

        auto row = group->findUIObjectRect("m" + text);
        ASSERT_TRUE(row);
        ASSERT_EQ(row->textFields().size(), 1u);
        EXPECT_EQ(row->getTextField(0)->text(), text);
        // For the first text the action reads do(it's), with the quote inside the parentheses
        // still in place.
        EXPECT_EQ(row->mOnClick, "do(" + text + ")");
    }
}

TEST_F(BuilderLoader, AwkwardGroupIdStillNamesTheGroup)
{
    for (const auto& text : kAwkward) {
        SCOPED_TRACE(text);
        auto group = load([](uiBuilder& b) { b.addSpacer("10", "10", false); }, "g" + text);
        ASSERT_TRUE(group);
        EXPECT_EQ(group->mId, "g" + text);
        // The layer has to find the group under the raw id as well, and to return the very object
        // that load() got.
        EXPECT_EQ(layer->findUIGroup("g" + text), group);
    }
}

TEST_F(BuilderLoader, Base64TextComesBackByteForByte)
{
    std::string bytes;
    // Adds the byte values from 1 to 255 in order; zero is left out. The counter is an int because
    // an 8-bit type could not reach 256 and the loop would not end.
    for (int c = 1; c < 256; ++c)
        bytes += static_cast<char>(c);
    const std::string cases[] = {"plain", "Grüße 東京", "'\"<>&", bytes};
    for (const auto& value : cases) {
        // The trace shows the encoded form, as the raw bytes would not be readable in a failure
        // message.
        SCOPED_TRACE(Base64::encode(value));
        auto group = load([&](uiBuilder& b) {
            uiObjectParams object;
            object.id = "holder";
            b.startObject64(object);
            uiTextFieldParams field;
            field.id = "t";
            field.text64 = Base64::encode(value);
            // The object's markup is put together by hand, around a text field that carries text64
            // instead of a plain text. It has to be in mContent before finishObject64() closes the
            // object.
            b.mContent = b.startObjectXml(object, true) + b.buildTextField(field) + b.finishObjectXml();
            b.finishObject64();
        });
        ASSERT_TRUE(group);
        auto holder = group->findUIObjectRect("holder");
        ASSERT_TRUE(holder);
        ASSERT_EQ(holder->textFields().size(), 1u);
        // The comparison covers the length and every byte, so a value cut short at a control byte
        // would fail too.
        EXPECT_EQ(holder->getTextField(0)->text(), value);
    }
}

// Each builder operation with the object type it writes.
struct Kind {
    const char* name;
    // The type name as written in the description. Several operations share one: addRect,
    // addTextField and addContextMenuItem all write a "rect".
    const char* type;
    std::function<void(uiBuilder&)> add;
};

std::vector<Kind> builderKinds()
{
    // The lambdas below that use these lists capture them by value, because they are called after
    // this function has returned and its locals are gone.
    const std::vector<std::string> texts = {"One", "Two"}, data = {"1", "2"}, none;
    return {
        {"addRect", "rect", [](uiBuilder& b) { b.addRect(true, "k", "0", "0", "10", "10", "red", "", false, 0); }},
        {"addTextField", "rect",
         [](uiBuilder& b) {
             b.addTextField(true, "k", "0", "0", "50", "20", "t", 0, 12, "black", "white", "left", 0);
         }},
        {"addContextMenuItem", "rect",
         [](uiBuilder& b) {
             int32_t y = 0;
             b.addContextMenuItem(uiContextMenuItem("k", "t", "a()", true, false, "", "", "", false, 16), y, false);
         }},
        {"addButton", "button",
         [](uiBuilder& b) {
             b.addButton(true, "k", "i.png", "", "", "go()", "", "tip", false, "0", "0", 32, 32, true, false, "", "", 0,
                         0, 12, "black", false, false, 0.4f);
         }},
        {"addBasicLabelButton", "button",
         [](uiBuilder& b) {
             b.addBasicLabelButton(true, "k", "go()", "", false, true, "0", "0", 80, 20, "Go", 4, 0, 12, "black", 0);
         }},
        {"addToggleButton", "button",
         [](uiBuilder& b) {
             b.addToggleButton(true, true, "k", "t()", "", "0", "0", 40, 20, true, true, false, "", "", 0, 0, 12,
                               "black", false);
         }},
        {"addSpacer", "spacer", [](uiBuilder& b) { b.addSpacer("10", "10", false); }},
        {"addScroller", "scroller",
         [](uiBuilder& b) { b.addScroller(true, "k", "c", "cd", "m", "p", "ch", "", "0", "0", 250, 16, true, 1); }},
        {"addTitleBar", "titleBar",
         [](uiBuilder& b) { b.addTitleBar("Title", "0", "0", "100%", "28", "grey", "white", 1, 0, "", 0, 1); }},
        {"addListView", "listView",
         [=](uiBuilder& b) {
             b.addListView("k", "g", "0", "0", "200", "100", 20, "white", texts, data, none, false, false, false,
                           "sel()", "white", "grey", 12, "black", true);
         }},
        {"addRadioGroup", "radio",
         [=](uiBuilder& b) {
             b.addRadioGroup("k", false, true, "0", "0", "100", 40, 0, "white", "black", "ch()", 0, texts, data);
         }},
        {"addColorPicker64", "colorPicker",
         [](uiBuilder& b) {
             b.addColorPicker64("k", true, "0", "0", 199, 30, 0, "white", "black", "pick()", 16, 16, {"red"}, 1, 1);
         }},
        {"addPlainSticker", "sticker",
         [](uiBuilder& b) { b.addPlainSticker("k", "0", "0", 50, 50, 4, "yellow", "", true); }},
        {"addHSLPicker", "hslPicker",
         [](uiBuilder& b) { b.addHSLPicker("k", "0", "0", 200, 100, "white", "c()", "a()", true); }},
        {"addComboBox", "comboBox",
         [=](uiBuilder& b) {
             b.addComboBox("k", "g", "0", "0", "120", "20", 20, 18, "white", "grey", "black", "black", texts, data,
                           none, false, false, false, "ch()", "white", "grey", 12, 12, "black", true);
         }},
    };
}

TEST_F(BuilderLoader, EveryKindTheLayerKnowsLoadsAsItsType)
{
    for (const auto& kind : builderKinds()) {
        SCOPED_TRACE(kind.name);
        // Null when the layer does not know the type. Otherwise it is the yardstick: whatever
        // class the layer makes for the name is the class the loaded object must have.
        auto sample = layer->createEmptyUIObjectFromType(kind.type);
        auto group = load(kind.add);
        ASSERT_TRUE(group);
        std::shared_ptr<qorUIObject> made;
        // Searched by type and not by id, since the spacer and the title bar are added without the
        // id "k". If several matched, the last would be kept.
        for (const auto& object : group->objects())
            if (object->mType == kind.type)
                made = object;
        if (!sample) {
            // Not a type of the layer yet: the loader leaves the entry out rather than
            // making something else of it.
            EXPECT_EQ(made, nullptr);
            // With an unknown type the group itself must still load, which the ASSERT above has
            // checked. There is no sample to end here.
            continue;
        }
        // Has to stop the test on null, because the next line dereferences the pointer.
        ASSERT_TRUE(made) << kind.type;
        // Taking typeid of the dereferenced pointers compares the classes of the objects
        // themselves; the types of the two pointers are equal in any case.
        EXPECT_EQ(typeid(*made), typeid(*sample));
        sample->term();
    }
}

} // namespace
