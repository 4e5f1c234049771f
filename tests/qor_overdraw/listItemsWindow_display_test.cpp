// Rows of list items in a plain group, painted into a GL window on one X screen (Xvfb)
// and read back: a colour-tag mark, a swatch, an icon, a selected row, a row that cannot
// be selected and a separator.
#include <gtest/gtest.h>

#include "foundation/Base64.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorLayerWidget.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIImage.h"
#include "qor_overdraw/qorUIObjectListItem.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_cocoaview.h"
#include "qor_overdraw/qor_osspecificX11.h"
#include "panelFixture.h"
#include "windowTestSupport.h"

#include <FL/gl.h>

#include <filesystem>
#include <memory>
#include <vector>

using namespace window_test;

namespace {

using panel_test::object64;

// A row 300 x 24 at x 20 and the given y.
std::string rowXml(int y, const std::string& header, const std::string& children)
{
    return "<root><HBox x=\"20\" y=\"" + std::to_string(y) + "\" width=\"300\" height=\"24\" cornerSize=\"0\" " +
           header + "/>" + children + "</root>";
}

TEST(ListItemsWindow, RowsWithMarksSwatchesAndIconsPaint)
{
    const int width = 360, height = 200;
    PanelWindow shown(width, height);
    ASSERT_TRUE(isShown(shown));
    auto master = shown.master;
    auto layer = panelLayer(shown, panel_test::builtResources(), true);

    const std::string text = R"~(<textField x="40" y="0" width="150" height="24" color="black" text="Row"/>)~";
    const std::string objects =
        object64("mark", "listItem",
                 rowXml(20, R"~(color="white")~",
                        R"~(<image x="0" y="4" width="16" height="16" source="toolbar/colorMarkGrey.png"/>)~" + text)) +
        object64("swatch", "listItem",
                 rowXml(44, R"~(color="white")~",
                        R"~(<colorSwatch x="4" y="4" width="16" height="16" color="rgb(0,255,0)"/>)~" + text)) +
        object64("icon", "listItem", rowXml(68, R"~(color="white")~", text)) +
        object64("chosen", "listItem", rowXml(92, R"~(color="white")~", text)) +
        object64("fixed", "listItem", rowXml(116, R"~(color="rgb(255,255,0)" data="[]")~", text)) +
        object64("line", "listItemSeparation", rowXml(140, R"~(color="black")~", ""));
    auto group = layer->createGroup(panel_test::stripGroup("rows", panel_test::opaqueBox("rgb(64,64,64)"), objects),
                                    true, nullptr, nullptr);
    ASSERT_TRUE(group);
    ASSERT_EQ(group->objects().size(), 6u);
    auto item = [&](const char* id) { return std::dynamic_pointer_cast<qorUIObjectListItem>(group->findUIObject(id)); };
    ASSERT_TRUE(item("mark") && item("swatch") && item("icon") && item("chosen") && item("fixed") && item("line"));
    ASSERT_TRUE(std::dynamic_pointer_cast<qorUIObjectListItemSeparation>(group->findUIObject("line")));
    item("mark")->setColorTo(master->mResourcesPath, "RED");
    EXPECT_EQ(item("mark")->colorTag(), "Red");
    item("icon")->addIcon("toolbar/colorMarkBlue.png", 16, 16, "100%-20", "4");
    item("chosen")->setSelected(true);
    item("fixed")->setSelected(true);
    EXPECT_EQ(item("fixed")->getData(), "[]");

    shown.paintEachFrame([&] { layer->containerPaint(); }, false);

    auto pixel = [&](int x, int y) { return shown.pixel(x, y); };
    auto grab = [&] { return shown.grab() && pixel(32, 56) == 0x00ff00 && pixel(250, 100) == 0x000080; };
    ASSERT_TRUE(pumpUntil(grab));

    const std::vector<ColourProbe> probes = {
        {250, 25, 0xffffff, "marked row"},
        {32, 56, 0x00ff00, "swatch"},
        {290, 80, 0xffffff, "icon row"},
        {250, 100, 0x000080, "selected row"},
        {250, 124, 0xffff00, "a row that cannot be selected keeps its colour"},
        {250, 144, 0x000000, "separator row"},
        {25, 151, 0x000000, "the line keeps off the row's ends"},
        {10, 100, 0x404040, "group beside the rows"},
    };
    expectColours(shown, probes);
    // The separator's line: one light row next to the middle of its row.
    int light = 0;
    for (int y = 146; y <= 158; ++y)
        if ((pixel(250, y) & 0xff) >= 176)
            ++light;
    EXPECT_EQ(light, 1);
    // The main texts are drawn (dark ink on the white rows), the info texts are not shown.
    int ink = 0;
    for (int y = 20; y < 44; ++y)
        for (int x = 60; x < 90; ++x)
            ink += (pixel(x, y) & 0xff) < 0x80 ? 1 : 0;
    EXPECT_GT(ink, 10);
    // The mark and the icon show the pictures of their tags.
    const std::string toolbar = master->mResourcesPath + "/assets/toolbar/";
    ASSERT_TRUE(item("mark")->mImage->widget());
    EXPECT_EQ(item("mark")->mImage->widget()->mPath, toolbar + "colorMarkRed.png");
    ASSERT_TRUE(item("icon")->hasIcon());
    EXPECT_EQ(item("icon")->mIcon->mResolvedSource, "toolbar/colorMarkBlue.png");
}

} // namespace
