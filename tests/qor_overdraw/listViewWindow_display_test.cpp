// A list view in a group, painted into a GL window on one X screen (Xvfb) and read back:
// rows grouped by colour tag with separators between the groups, its scroll bar, rows
// selected by clicks sent through XTest, the tooltip of a row too narrow for its text,
// and the rows further down once it is scrolled.
#include <gtest/gtest.h>

#include "foundation/Base64.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorNewToolTip.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectListView.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qorUIScrollBar.h"
#include "qor_overdraw/qor_cocoaview.h"
#include "qor_overdraw/qor_osspecificX11.h"
#include "qor_overdraw/qor_uirender.h"
#include "qor_overdraw/uiBuilder.h"
#include "panelFixture.h"
#include "windowTestSupport.h"

#include <FL/gl.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

using namespace window_test;

namespace {

int64_t gNow = 0;
int64_t fakeClock() { return gNow; }

using panel_test::object64;

// A row painted in the colour of its tag (also under the pointer), with black text.
std::string row(const std::string& text, const std::string& tag, const std::string& data, const std::string& colour)
{
    return "<objectXml type='listItem'><HBox x='0' y='0' width='100%' height='24' cornerSize='0' color='" + colour +
           "' borderColor='" + colour + "' overHighlight='" + colour + "' colorTag='" + tag + "' data='" + data +
           "'/><textField x='20' y='0' width='100%' height='100%' text='" + text +
           "' color='black' fontSize='12'/></objectXml>";
}

TEST(ListViewWindow, ColourGroupsSeparatorsScrollBarTooltipAndClicks)
{
    const int width = 360, height = 260;
    PanelWindow shown(width, height);
    ASSERT_TRUE(isShown(shown));
    auto& window = shown.window;
    auto layer = panelLayer(shown, panel_test::builtResources(), true);
    qorUIRender::mPressedKey = 0;

    // Six Red, four Blue and three Grey rows, mixed; the first Blue row's text is too long
    // for the row.
    const char* red = "rgb(255,0,0)";
    const char* blue = "rgb(0,0,255)";
    const char* grey = "rgb(128,128,128)";
    std::string rows;
    int r = 0, b = 0, g = 0;
    for (const char tag : std::string("GRBRRBGRBRBRG")) {
        if (tag == 'R') {
            rows += row("Red " + std::to_string(r), "Red", "r" + std::to_string(r), red);
            ++r;
        } else if (tag == 'B') {
            rows += row(b == 0 ? "Blue 0 has a name far too long for the row it sits in" : "Blue " + std::to_string(b),
                        "Blue", "b" + std::to_string(b), blue);
            ++b;
        } else {
            rows += row("Grey " + std::to_string(g), "Grey", "g" + std::to_string(g), grey);
            ++g;
        }
    }
    uiScrollbarParams bar;
    bar.x = "100%-16";
    bar.height = "100%";
    bar.color = "rgb(0,255,0)";
    const std::string list = "<root><VBox x='20' y='20' width='220' height='200' color='rgb(0,64,0)' cornerSize='0'"
                             " changedSelectionAction='picked' multiSelectionAllowed='true'/>" +
                             rows + uiBuilder().buildScrollbar(bar) + "</root>";
    auto group = layer->createGroup(
        panel_test::stripGroup("panel", panel_test::opaqueBox("rgb(64,64,64)"), object64("list", "listView", list)),
        true, nullptr, nullptr);
    ASSERT_TRUE(group);
    auto listView = std::dynamic_pointer_cast<qorUIObjectListView>(group->findUIObject("list"));
    ASSERT_TRUE(listView);
    ASSERT_TRUE(listView->mVScrollBar);

    shown.paintEachFrame([&] { layer->containerPaint(); }, true);

    auto pixel = [&](int x, int y) { return shown.pixel(x, y); };
    auto grab = [&] { return shown.grab(); };
    auto shows = [&](int x, int y, uint32_t colour) {
        return pumpUntil([&] {
            window->makeDirty();
            return grab() && pixel(x, y) == colour;
        });
    };
    // Row i of the list (before scrolling) spans y 20 + 24 i to 44 + 24 i.
    const auto rowY = [](int i) { return 20 + 24 * i + 12; };
    ASSERT_TRUE(shows(200, rowY(0), 0xff0000));

    const std::vector<ColourProbe> probes = {
        {200, rowY(0), 0xff0000, "the largest group first"},
        {200, rowY(5), 0xff0000, "its sixth row"},
        {200, 20 + 24 * 6 + 4, 0x000000, "a separator after it"},
        {200, 20 + 24 * 7 + 2, 0x0000ff, "then the Blue group"},
        {100, 230, 0x404040, "the list ends at its box"},
        {10, 100, 0x404040, "the group beside the list"},
    };
    expectColours(shown, probes);
    // The separator's line runs across the middle of its row.
    int light = 0;
    for (int y = 20 + 24 * 6; y < 20 + 24 * 7; ++y)
        light += (pixel(200, y) & 0xff) >= 176 ? 1 : 0;
    EXPECT_EQ(light, 1);
    // The scroll bar at the right edge: 15 rows of 24 in 200 pixels scroll by 160.
    EXPECT_EQ(listView->mVScrollRange, 160);
    int barPixels = 0;
    for (int y = 25; y < 215; ++y)
        barPixels += pixel(232, y) != 0xff0000 && pixel(232, y) != 0x0000ff && pixel(232, y) != 0x000000 ? 1 : 0;
    EXPECT_GT(barPixels, 150);
    // Text is drawn on the rows.
    int ink = 0;
    for (int y = 20; y < 44; ++y)
        for (int x = 42; x < 80; ++x)
            ink += pixel(x, y) != 0xff0000 ? 1 : 0;
    EXPECT_GT(ink, 10);

    // Clicks through the X server select rows; Shift (as the window layer reports it)
    // extends the selection.
    int rootX = 0, rootY = 0;
    shown.rootOrigin(rootX, rootY);
    shown.clickAt(100, rowY(2));
    EXPECT_TRUE(pumpUntil([&] { return shown.queued("picked(r2)"); }));
    EXPECT_TRUE(shows(200, rowY(2), 0x000080));
    EXPECT_EQ(pixel(200, rowY(1)), 0xff0000u);
    qorUIRender::mPressedKey = 16;
    shown.clickAt(100, rowY(4));
    EXPECT_TRUE(pumpUntil([&] { return listView->mSelectedIndex == 4; }));
    qorUIRender::mPressedKey = 0;
    EXPECT_TRUE(shows(200, rowY(3), 0x000080));
    for (int i : {2, 3, 4})
        EXPECT_EQ(pixel(200, rowY(i)), 0x000080u) << "row " << i;
    EXPECT_EQ(pixel(200, rowY(5)), 0xff0000u);

    // The pointer resting on the cut Blue row shows its tooltip above the row.
    const auto savedClock = qorUIRender::sClock;
    qorUIRender::sClock = &fakeClock;
    gNow = 1000;
    fakeMotion(rootX + 100, rootY + rowY(7));
    EXPECT_TRUE(pumpUntil([&] { return listView->mToolTip && listView->mToolTip->mOwnerRect.top == 20 + 24 * 7; }));
    gNow = 1400;
    fakeMotion(rootX + 101, rootY + rowY(7));
    EXPECT_TRUE(pumpUntil([&] { return listView->mToolTip && listView->mToolTip->isVisible(); }));
    qorUIRender::sClock = savedClock;
    ASSERT_TRUE(listView->mToolTip);
    const qorRect tip = listView->mToolTip->tooltipRect();
    EXPECT_EQ(tip.bottom, 20 + 24 * 7);
    EXPECT_TRUE(shows(int(tip.left + tip.right) / 2, int(tip.top) + 3, 0xffff99));

    // Scrolled to the end, the Grey group shows below the second separator.
    listView->mVScrollBar->mValue = listView->mVScrollBar->mMaximum;
    EXPECT_TRUE(shows(200, 20 + 24 * 14 - 160 + 12, 0x808080));
    EXPECT_EQ(listView->mVScrollOffset, 160);
    EXPECT_EQ(pixel(200, 20 + 24 * 11 - 160 + 4), 0x000000u);
    EXPECT_EQ(pixel(200, 20 + 24 * 10 - 160 + 12), 0x0000ffu);
}

} // namespace
