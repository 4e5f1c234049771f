// The layer's context menu: one group written with the description builder, replaced as a
// whole when a new menu opens.
#include "panelFixture.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_overdraw/uiBuilder.h"

#include <gtest/gtest.h>

namespace {

// Menus are described as parameters, opened through the layer's createContextMenu, and read back
// from mContextMenuGroup and the layer's group list. The checks compare the built group's box, its
// row objects and their click actions with the description. One test skips the menu call and
// drives uiBuilder directly, handing its document to createGroup. Box values are compared as
// strings, since the boxes keep them in that form.
class ContextMenu : public panel_test::ObjectsLayerTest {
protected:
    static uiContextMenuGroupParams menu(const std::string& id, const std::vector<std::string>& labels)
    {
        uiContextMenuGroupParams params;
        params.id = id;
        params.groupBox.x = "40";
        params.groupBox.y = "30";
        params.groupBox.width = "200";
        // The label doubles as the action: "Copy" gives "Copy()", which the tests later expect in
        // mOnClick. The ids stay empty, so rows are told apart by order and text.
        for (const auto& label : labels)
            params.items.emplace_back("", label, label + "()", true, false, "", "", "", false, 32);
        return params;
    }

    // The row objects of a menu group, in order (the strip behind them left out).
    static std::vector<std::shared_ptr<qorUIObjectRect>> rows(const std::shared_ptr<qorUIGroup>& group)
    {
        std::vector<std::shared_ptr<qorUIObjectRect>> out;
        for (const auto& object : group->objects()) {
            auto rect = std::dynamic_pointer_cast<qorUIObjectRect>(object);
            // The strip is a qorUIObjectRect too, so the cast alone would let it through; having
            // no text field is what sets it apart.
            if (rect && !rect->textFields().empty())
                out.push_back(rect);
        }
        return out;
    }
};

TEST_F(ContextMenu, ThreeItemsMakeOneGroupOfHeight81WithRowsEvery26Pixels)
{
    ASSERT_TRUE(layer->createContextMenu(menu("menu", {"Copy", "Paste", "Delete"})));
    auto group = layer->mContextMenuGroup;
    ASSERT_TRUE(group);
    EXPECT_EQ(layer->findUIGroup("menu"), group);
    // The description gives no height; it follows from the items: 3 rows of 26 plus 3 make 81.
    EXPECT_EQ(group->mBox.mH, "81");
    EXPECT_EQ(group->mBox.mW, "200");
    EXPECT_EQ(group->mBox.mX, "40");
    EXPECT_EQ(group->mBox.mY, "30");

    // A strip box behind the rows, then one row per item in order.
    ASSERT_EQ(group->objects().size(), 4u);
    auto strip = std::dynamic_pointer_cast<qorUIObjectRect>(group->objects()[0]);
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->mBox.mW, "100%");
    EXPECT_EQ(strip->mBox.mH, "100%");
    EXPECT_EQ(strip->mShadowSize, 12);
    EXPECT_EQ(strip->mBorderColor.w, 1.0f); // black, opaque

    const auto menuRows = rows(group);
    ASSERT_EQ(menuRows.size(), 3u);
    const char* labels[] = {"Copy", "Paste", "Delete"};
    // Row i starts at 1 + 26 * i, so the last one ends at 79, inside the height of 81.
    const char* tops[] = {"1", "27", "53"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(menuRows[i]->mBox.mY, tops[i]);
        EXPECT_EQ(menuRows[i]->mBox.mH, "26");
        EXPECT_EQ(menuRows[i]->mOnClick, std::string(labels[i]) + "()");
        EXPECT_EQ(menuRows[i]->getTextField(0)->text(), labels[i]);
    }
}

TEST_F(ContextMenu, BuilderRowsStartWhereAskedAndAdvanceTheCounter)
{
    uiGroupParams params;
    params.id = "rows";
    uiBuilder builder;
    builder.startGroup(params);
    // Both calls share this counter: a row takes the current value as its top, then adds its
    // height of 26, so y goes 0, 26, 52.
    int32_t y = 0;
    builder.addContextMenuItem(uiContextMenuItem("a", "One", "one()", true, false, "", "", "", false, 16), y, true);
    builder.addContextMenuItem(uiContextMenuItem("b", "Two", "two()", true, false, "", "", "", false, 16), y, false);
    builder.finishGroup();
    EXPECT_EQ(y, 52);

    auto group = layer->createGroup(builder.mDocument, true, nullptr, nullptr);
    ASSERT_TRUE(group);
    auto a = group->findUIObjectRect("a");
    auto b = group->findUIObjectRect("b");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->mBox.mY, "0");
    EXPECT_EQ(b->mBox.mY, "26");
}

TEST_F(ContextMenu, ANewMenuReplacesTheOpenOne)
{
    ASSERT_TRUE(layer->createContextMenu(menu("first", {"Copy", "Paste", "Delete"})));
    auto first = layer->mContextMenuGroup;
    // Holding the old group and its rows keeps them alive past the replacement, so their state can
    // still be read and the new group cannot reuse the old address.
    auto firstRows = rows(first);
    ASSERT_EQ(firstRows.size(), 3u);

    ASSERT_TRUE(layer->createContextMenu(menu("second", {"Open"})));
    auto second = layer->mContextMenuGroup;
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    // One row of 26 plus the same 3.
    EXPECT_EQ(second->mBox.mH, "29");
    EXPECT_EQ(layer->findUIGroup("first"), nullptr);
    EXPECT_EQ(layer->findUIGroup("second"), second);
    EXPECT_EQ(layer->groups().size(), 1u);
    // The rows of the closed menu are terminated: they no longer draw.
    for (const auto& row : firstRows)
        EXPECT_EQ(row->layerMaster(), nullptr);

    // A menu under the same id as the open one also leaves one set of rows.
    ASSERT_TRUE(layer->createContextMenu(menu("second", {"Open", "Close"})));
    // With equal ids a lookup by name cannot tell old from new, so the counts decide: one group
    // with two rows, not three.
    EXPECT_EQ(layer->groups().size(), 1u);
    EXPECT_EQ(rows(layer->mContextMenuGroup).size(), 2u);

    // Closing must clear both the layer's menu pointer and its entry in the group list.
    layer->destroyContextMenu();
    EXPECT_EQ(layer->mContextMenuGroup, nullptr);
    EXPECT_TRUE(layer->groups().empty());
}

} // namespace
