// A combo box in a panel group, painted into a GL window on one X screen (Xvfb) and read
// back: closed it is only its label box, a click sent through the X server opens its list
// below the label box, and a click on a row chooses it and folds the list again.
#include <gtest/gtest.h>

#include "foundation/Base64.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_cocoaview.h"
#include "qor_overdraw/qor_osspecificX11.h"
#include "panelFixture.h"
#include "windowTestSupport.h"

#include <FL/gl.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

using namespace window_test;

namespace {

using panel_test::object64;

TEST(ComboWindow, ClickOpensTheListAndChoosesARow)
{
    const int width = 360, height = 260;
    PanelWindow shown(width, height);
    ASSERT_TRUE(isShown(shown));
    auto& window = shown.window;
    auto master = shown.master;
    auto layer = panelLayer(shown, panel_test::builtResources(), true);

    // Label box 20..220 x 20..44; the list below it from y 45, three rows of 24.
    const std::string combo =
        R"~(<root><HBox x="20" y="20" width="200" height="150" cornerSize="0" color="rgb(255,255,0)")~"
        R"~( borderColor="rgb(255,255,0)" labelBoxHeight="24" changedSelectionAction="chosen")~"
        R"~( openComboIcon="toolbar/colorMarkRed.png" openComboIconDown="toolbar/colorMarkBlue.png"/>)~"
        R"~(<textField x="4" y="0" height="20" color="black" fontSize="12" weight="normal" text="Choose a paper"/>)~"
        R"~(<listItem text="Alpha" data="a" textColor="white"/>)~"
        R"~(<listItem text="Beta" data="b" textColor="white"/>)~"
        R"~(<listItem text="Gamma" data="c" textColor="white"/></root>)~";
    auto group = layer->createGroup(
        panel_test::stripGroup("panel", panel_test::opaqueBox("blue"), object64("papers", "comboBox", combo)), true,
        nullptr, nullptr);
    ASSERT_TRUE(group);
    auto box = std::dynamic_pointer_cast<qorUIObjectComboBox>(group->findUIObject("papers"));
    ASSERT_TRUE(box);
    ASSERT_TRUE(box->mOpenButton);
    ASSERT_EQ(box->shownItemCount(), 3);

    shown.paintEachFrame([&] { layer->containerPaint(); }, true);

    auto pixel = [&](int x, int y) { return shown.pixel(x, y); };
    auto grab = [&] { return shown.grab(); };
    // Pixels of the open button (the label box's right end) that are more red than blue,
    // and the other way round: the closed state shows the red mark, the open one the blue.
    auto buttonInk = [&](bool red) {
        int count = 0;
        for (int y = 22; y < 43; ++y)
            for (int x = 196; x < 219; ++x) {
                const uint32_t p = pixel(x, y);
                const int r = int(p >> 16) & 0xff, g = int(p >> 8) & 0xff, b = int(p) & 0xff;
                count += red ? (r > 128 && g < 100 && b < 100) : (b > 128 && r < 100 && g < 100);
            }
        return count;
    };
    // The rows' area as painted (below the label's descenders): pixels that are neither the
    // panel's blue nor black.
    auto rowInk = [&] {
        int count = 0;
        for (int y = 52; y < 118; ++y)
            for (int x = 24; x < 190; ++x)
                count += pixel(x, y) != 0x0000ff && pixel(x, y) != 0;
        return count;
    };
    ASSERT_TRUE(pumpUntil([&] { return grab() && pixel(100, 30) == 0xffff00; }));
    EXPECT_EQ(pixel(100, 100), 0x0000ffu) << "closed, no list shows below the label box";
    EXPECT_EQ(rowInk(), 0);
    EXPECT_GT(buttonInk(true), 10);
    EXPECT_EQ(buttonInk(false), 0);
    // The label's dark ink on the yellow box.
    int ink = 0;
    for (int y = 22; y < 42; ++y)
        for (int x = 22; x < 120; ++x)
            ink += (pixel(x, y) & 0xff0000) < 0x800000;
    EXPECT_GT(ink, 10);


    // A click on the label box opens the list below it.
    shown.clickAt(100, 30);
    ASSERT_TRUE(pumpUntil([&] { return box->isOpen(); }));
    const int paintsOpened = shown.paints;
    window->makeDirty();
    ASSERT_TRUE(pumpUntil([&] { return shown.paints > paintsOpened && grab() && rowInk() > 1000; }));
    EXPECT_EQ(box->getRect(false).top, 45);
    EXPECT_EQ(pixel(100, 30), 0xffff00u) << "the label box stays";
    EXPECT_GT(buttonInk(false), 10) << "the open button shows its down picture";
    EXPECT_EQ(pixel(100, 150), 0x0000ffu) << "the list shrinks to its three rows";

    // A click on the third row chooses it and folds the list.
    shown.clickAt(100, 45 + 2 * 24 + 12);
    ASSERT_TRUE(pumpUntil([&] { return !box->isOpen(); }));
    EXPECT_EQ(box->getSelectedIndex(), 2);
    const auto actions = master->queuedActions();
    EXPECT_NE(std::find(actions.begin(), actions.end(), "chosen(c)"), actions.end());
    const int paintsClosed = shown.paints;
    window->makeDirty();
    ASSERT_TRUE(pumpUntil([&] { return shown.paints > paintsClosed && grab() && rowInk() == 0; }));
    EXPECT_EQ(box->getLabel(false), "Gamma");
    EXPECT_GT(buttonInk(true), 10);
}

} // namespace
