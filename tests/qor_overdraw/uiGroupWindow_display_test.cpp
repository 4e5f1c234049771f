// A tool-bar group and a dialog group built from window-level descriptions and painted
// by the UI-objects layer into a GL window on one X screen (Xvfb), read back.
#include <gtest/gtest.h>

#include "app/qorViewerInstance.h"
#include "foundation/Base64.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_cocoaview.h"
#include "qor_overdraw/qor_osspecificX11.h"
#include "qor_overdraw/qor_uitext.h"
#include "panelFixture.h"
#include "windowTestSupport.h"

#include <FL/gl.h>

#include <memory>
#include <vector>

using namespace window_test;

namespace {

std::string object64(const std::string& id, const std::string& description)
{
    return "<object64 id=\"" + id + "\" type=\"rect\" content=\"" + Base64::encode(description) + "\"/>";
}

TEST(GroupWindow, ToolBarAndDialogFromDescriptions)
{
    const int width = 480, height = 320;
    PanelWindow shown(width, height);
    ASSERT_TRUE(isShown(shown));
    auto layer = panelLayer(shown, "", false);

    // A blue bar along the top with two red buttons in a row, 10 pixels apart.
    const std::string button = R"(<root><HBox y="5" width="60" height="30" color="red" cornerSize="0"/></root>)";
    auto toolbar = layer->createGroup(
        panel_test::stripGroup("toolbar",
                               R"(<root><HBox x="0" y="0" width="100%" height="40" align="left" spacing="10")"
                               R"( color="blue" slightlyTransparentBackground="false"/></root>)",
                               object64("open", button) + object64("save", button)),
        true, nullptr, nullptr);
    // A green dialog centred across, with a white title box holding black text.
    auto dialog = layer->createGroup(
        panel_test::stripGroup("dialog",
                               R"(<root><VBox x="50%-100" y="100" width="200" height="120" priority="5")"
                               R"( color="green" slightlyTransparentBackground="false"/></root>)",
                               object64("title",
                                        R"(<root><HBox x="10" y="10" width="180" height="30" color="white")"
                                        R"( cornerSize="0"/><textField text="OPTIONS" x="0" y="0" width="180")"
                                        R"( height="30" align="center" color="black" backgroundMargin="0"/></root>)")),
        true, nullptr, nullptr);
    ASSERT_TRUE(toolbar && dialog);
    ASSERT_EQ(toolbar->objects().size(), 2u);
    ASSERT_EQ(dialog->objects().size(), 1u);

    shown.paintEachFrame([&] { layer->containerPaint(); }, false);

    auto pixel = [&](int x, int y) { return shown.pixel(x, y); };
    auto grab = [&] { return shown.grab() && pixel(width - 5, 20) == 0x0000ff && pixel(width / 2, 200) == 0x00ff00; };
    ASSERT_TRUE(pumpUntil(grab));

    // The buttons were laid out in a row from the left edge: 0–60 and 70–130, 5–35 high.
    const auto open = toolbar->findUIObject("open")->getRect(false);
    const auto save = toolbar->findUIObject("save")->getRect(false);
    EXPECT_EQ(open.left, 0);
    EXPECT_EQ(open.right, 60);
    EXPECT_EQ(save.left, 70);
    EXPECT_EQ(save.right, 130);
    EXPECT_EQ(save.top, 5);
    const std::vector<ColourProbe> probes = {
        {30, 20, 0xff0000, "first button"},
        {100, 20, 0xff0000, "second button"},
        {65, 20, 0x0000ff, "gap in the row"},
        {30, 2, 0x0000ff, "bar above the buttons"},
        {300, 20, 0x0000ff, "bar"},
        {300, 60, 0x000000, "below the bar"},
        {145, 200, 0x00ff00, "dialog"},
        {137, 200, 0x000000, "left of the dialog"},
        {335, 215, 0x00ff00, "dialog corner"},
        {343, 215, 0x000000, "right of the dialog"},
        {155, 115, 0xffffff, "title box"},
        {145, 115, 0x00ff00, "dialog around the title"},
    };
    expectColours(shown, probes);

    // The title's text lies inside the title box (150–330, 110–140), centred: within the
    // dialog every pixel that is neither its green nor the box's white is ink.
    int first = width, last = -1, ink = 0;
    for (int y = 100; y < 220; ++y)
        for (int x = 140; x < 340; ++x) {
            const uint32_t c = pixel(x, y);
            if (c == 0xffffff || c == 0x00ff00)
                continue;
            ++ink;
            EXPECT_TRUE(x >= 150 && x < 330 && y >= 110 && y < 140) << "ink at " << x << "," << y;
            first = std::min(first, x), last = std::max(last, x);
        }
    EXPECT_GT(ink, 30);
    EXPECT_NEAR((first + last) / 2.0, 240.0, 8.0);
}

} // namespace
