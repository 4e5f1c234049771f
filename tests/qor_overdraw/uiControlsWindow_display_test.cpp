// A panel of controls built from a window-level description, painted into a GL window on
// one X screen (Xvfb) and read back; clicks sent through XTest reach the controls' actions.
#include <gtest/gtest.h>

#include "app/qorViewerInstance.h"
#include "foundation/Base64.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectControls.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_cocoaview.h"
#include "qor_overdraw/qor_osspecificX11.h"
#include "qor_overdraw/qor_uitext.h"
#include "panelFixture.h"
#include "windowTestSupport.h"

#include <FL/gl.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace window_test;

namespace {

std::string object64(const std::string& id, const std::string& type, const std::string& description, bool inRow = true)
{
    return "<object64 id=\"" + id + "\" type=\"" + type + "\" content=\"" + Base64::encode(description) + "\" " +
           (inRow ? "needsAutomaticHorizontalAlignment=\"true\"" : "needsAlignment=\"false\"") + "/>";
}

TEST(ControlsWindow, PanelOfControlsPaintsAndTakesClicks)
{
    const int width = 480, height = 320;
    PanelWindow shown(width, height);
    ASSERT_TRUE(isShown(shown));
    auto layer = panelLayer(shown, "", true);

    // A blue panel. Its row: a red button, a flexible spacer, the flat toggle and a white
    // check box. Below, placed by their own boxes: a yellow radio control with three
    // choices, a magenta scroller and a cyan animation.
    const std::string objects =
        object64("go", "button",
                 R"~(<root><HBox y="10" width="60" height="40" color="red" cornerSize="0")~"
                 R"~( onClick="go"/></root>)~") +
        object64("gap", "spacer", R"~(<root><HBox y="10" width="10" height="40" dynamic="true"/></root>)~") +
        object64("flip", "modernToggle",
                 R"~(<root><HBox y="10" width="60" height="40" onColor="rgb(0,255,0)" offColor="rgb(255,0,0)")~"
                 R"~( onClick="flip(?*)"/></root>)~") +
        object64("tick", "checkbox",
                 R"~(<root><HBox y="10" width="40" height="40" color="white" cornerSize="0")~"
                 R"~( toggle="true"/></root>)~") +
        object64("choice", "radio",
                 R"~(<root><HBox x="20" y="100" width="200" height="30" color="rgb(255,255,0)" cornerSize="0")~"
                 R"~( onChanged="changed(?*)"/>)~"
                 R"~(<radioButton text="A" data="a" x="0" y="0" width="50" height="20"/>)~"
                 R"~(<radioButton text="B" data="b" x="60" y="0" width="50" height="20"/>)~"
                 R"~(<radioButton text="C" data="c" x="120" y="0" width="50" height="20"/></root>)~",
                 false) +
        object64("zoom", "scroller",
                 R"~(<root><HBox x="250" y="100" width="100" height="30" color="rgb(255,0,255)")~"
                 R"~( cornerSize="0"/></root>)~",
                 false) +
        object64("pulse", "animation",
                 R"~(<root><HBox x="380" y="100" width="40" height="30" color="rgb(0,255,255)")~"
                 R"~( cornerSize="0"/></root>)~",
                 false);
    auto panel = layer->createGroup(
        panel_test::stripGroup("panel",
                               R"~(<root><HBox x="0" y="0" width="100%" height="160" align="left" spacing="10")~"
                               R"~( color="blue" slightlyTransparentBackground="false"/></root>)~",
                               objects),
        true, nullptr, nullptr);
    ASSERT_TRUE(panel);
    ASSERT_EQ(panel->objects().size(), 7u);
    auto radio = std::dynamic_pointer_cast<qorUIObjectRadioControl>(panel->findUIObject("choice"));
    ASSERT_TRUE(radio);
    ASSERT_EQ(radio->mRadioButtons.size(), 3u);

    shown.paintEachFrame([&] { layer->containerPaint(); }, true);

    auto pixel = [&](int x, int y) { return shown.pixel(x, y); };
    auto grab = [&] { return shown.grab() && pixel(200, 5) == 0x0000ff && pixel(400, 115) == 0x00ffff; };
    ASSERT_TRUE(pumpUntil(grab));

    // The spacer took the row's free room: 480 − 60 − 60 − 40.
    auto left = [&](const char* id) { return int(panel->findUIObject(id)->getRect(false).left); };
    EXPECT_EQ(left("go"), 0);
    EXPECT_EQ(left("gap"), 60);
    EXPECT_EQ(left("flip"), 380);
    EXPECT_EQ(left("tick"), 440);
    const std::vector<ColourProbe> probes = {
        {30, 30, 0xff0000, "button"},
        {200, 30, 0x0000ff, "spacer draws nothing"},
        {410, 30, 0x00ff00, "flat toggle"},
        {460, 30, 0xffffff, "check box"},
        {100, 115, 0xffff00, "radio"},
        {300, 115, 0xff00ff, "scroller"},
        {400, 115, 0x00ffff, "animation"},
        {100, 150, 0x0000ff, "panel below"},
        {100, 200, 0x000000, "below the panel"},
    };
    expectColours(shown, probes);
    // The toggle's one-pixel border is dark grey whatever its description says.
    bool border = false;
    for (int x = 378; x <= 383; ++x)
        border = border || pixel(x, 30) == 0x333333;
    EXPECT_TRUE(border);

    // Clicks through the X server: the window's root position, then press and release.
    shown.clickAt(410, 30);
    EXPECT_TRUE(pumpUntil([&] { return shown.queued("~setNeedsDisplay~flip()"); }));
    shown.clickAt(30, 30);
    EXPECT_TRUE(pumpUntil([&] { return shown.queued("~setNeedsDisplay~go"); }));
    shown.clickAt(100, 110);
    EXPECT_TRUE(pumpUntil([&] { return shown.queued("changed(b)"); }));
    EXPECT_EQ(radio->mSelection, 1);
    EXPECT_EQ(radio->selectedLabel(), "B");
}

// A row that has no room for a chooser opened in it (a tool bar's units at the window's
// narrowest width) keeps its buttons where they were, all on the group: the chooser is
// drawn over the objects before the button it follows, and a click on it reaches it, not
// the button beneath.
TEST(ControlsWindow, AChooserOpenedInAFullRowLiesOverTheObjectsBeforeItsOpener)
{
    const int width = 480, height = 120;
    PanelWindow shown(width, height);
    ASSERT_TRUE(isShown(shown));
    auto layer = panelLayer(shown, "", true);

    // A red button, a flexible spacer, the green opener, a yellow chooser 300 wide and a
    // white button: 560 in all on a row of 480.
    const auto button = [](const char* colour, int w, const char* action) {
        return std::string(R"~(<root><HBox y="5" width=")~") + std::to_string(w) +
               R"~(" height="30" cornerSize="0" color=")~" + colour + R"~(" onClick=")~" + action + R"~("/></root>)~";
    };
    const std::string objects =
        object64("first", "button", button("red", 100, "first")) +
        object64("gap", "spacer", R"~(<root><HBox y="5" width="10" height="30" dynamic="true"/></root>)~") +
        object64("opener", "button", button("rgb(0,255,0)", 60, "opener")) +
        object64("units", "radio",
                 R"~(<root><HBox y="5" width="300" height="30" color="rgb(255,255,0)" cornerSize="0")~"
                 R"~( onChanged="unit(?*)"/>)~"
                 R"~(<radioButton text="A" data="a" x="0" y="0" width="90" height="30"/>)~"
                 R"~(<radioButton text="B" data="b" x="100" y="0" width="90" height="30"/></root>)~") +
        object64("last", "button", button("white", 100, "last"));
    auto row = layer->createGroup(
        panel_test::stripGroup("bar",
                               R"~(<root><HBox x="0" y="0" width="100%" height="40" align="left" spacing="0")~"
                               R"~( color="blue" slightlyTransparentBackground="false"/></root>)~",
                               objects),
        true, nullptr, nullptr);
    ASSERT_TRUE(row);
    ASSERT_EQ(row->objects().size(), 5u);

    shown.paintEachFrame([&] { layer->containerPaint(); }, true);
    auto pixel = [&](int x, int y) { return shown.pixel(x, y); };
    ASSERT_TRUE(pumpUntil([&] { return shown.grab() && pixel(200, 80) == 0x000000 && pixel(5, 2) == 0x0000ff; }));

    // Laid out as without the chooser: 0-100, the spacer, 320-380 and 380-480; the chooser
    // ends where its opener starts.
    auto rect = [&](const char* id) { return row->findUIObject(id)->getRect(false); };
    EXPECT_EQ(rect("first").left, 0);
    EXPECT_EQ(rect("opener").left, 320);
    EXPECT_EQ(rect("last").left, 380);
    EXPECT_EQ(rect("last").right, 480);
    EXPECT_EQ(rect("units").left, 20);
    EXPECT_EQ(rect("units").right, 320);
    const std::vector<ColourProbe> probes = {
        {10, 20, 0xff0000, "first button, left of the chooser"}, {60, 20, 0xffff00, "chooser over the first button"},
        {250, 20, 0xffff00, "chooser over the spacer"},          {350, 20, 0x00ff00, "opener"},
        {470, 20, 0xffffff, "last button, on the row"},
    };
    expectColours(shown, probes);

    shown.clickAt(150, 20);
    EXPECT_TRUE(pumpUntil([&] { return shown.queued("unit(b)"); }));
    // A click on the chooser between its items does not reach the button beneath; the
    // click after it, on the last button, shows that it was handled.
    shown.clickAt(95, 20);
    shown.clickAt(470, 20);
    EXPECT_TRUE(pumpUntil([&] { return shown.queued("~setNeedsDisplay~last"); }));
    EXPECT_FALSE(shown.queued("~setNeedsDisplay~first"));
}

} // namespace
