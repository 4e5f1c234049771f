// Colour pickers, colour-swatch objects and stickers: picking and reporting colours, the
// palette's visibility, a palette read again with fewer colours (read back from an
// offscreen EGL context) and dragging stickers.
#include "foundation/Base64.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIElements.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectColorPicker.h"
#include "qor_overdraw/qorUIObjectHSLPicker.h"
#include "qor_overdraw/qorUIObjectSticker.h"
#include "qor_overdraw/qorUIObjectStrips.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "panelFixture.h"
#include "support/glTestSupport.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace lumivane_test;

namespace {

// A palette at (10, 10) with one 16 x 16 swatch every 20 pixels.
std::string palette(const std::vector<std::string>& colours, const std::string& header = "")
{
    // The box is fully transparent, so any colour read back comes from a swatch. The header goes
    // in as extra HBox attributes, which is how the cases below set visible, enabled,
    // dismissOnClick and onVisible.
    std::string s = "<root><HBox x='10' y='10' width='200' height='30' color='rgba(0,0,0,0)' "
                    "borderColor='rgba(0,0,0,0)' " +
                    header + "/>";
    // Positions are relative to the box at x 10, so swatches start at view x 14, 34 and 54, with 4
    // empty pixels between neighbours.
    int x = 4;
    for (const auto& colour : colours) {
        // The border takes the swatch's own colour, so the whole 16-pixel square reads back as one
        // colour.
        s += "<colorSwatch x='" + std::to_string(x) + "' y='4' width='16' height='16' color='" + colour +
             "' borderColor='" + colour + "' onSelected='picked(?*)'/>";
        x += 20;
    }
    return s + "</root>";
}

using panel_test::object64;

// The view is 240 by 80 pixels, and every point and probe in these tests is given in its
// coordinates.
class Pickers : public panel_test::OffscreenPanel {
protected:
    Pickers() : OffscreenPanel(240, 80, panel_test::kQueueActions | panel_test::kObjectsLayer) {}
    std::shared_ptr<qorUIObjectColorPicker> makePicker(const std::string& description)
    {
        return make<qorUIObjectColorPicker>(description);
    }
    // The middle of a swatch as last laid out.
    qorTransformVector middleOf(const std::shared_ptr<qorUIColorSwatch>& swatch)
    {
        // mAbsolute holds the rectangle from the last layout, so the object has to be painted
        // before this is called, or the point would not fall on the swatch.
        const qorRect& r = swatch->box()->mAbsolute;
        return point(float(r.left + r.right) / 2, float(r.top + r.bottom) / 2);
    }
};

TEST_F(Pickers, EveryTypeNameMakesItsObject)
{
    // Each lambda captures nothing and so converts to the plain function pointer in the table. A
    // cast that fails gives null, which turns into false.
    struct Case {
        const char* type;
        bool (*is)(const std::shared_ptr<qorUIObject>&);
    } cases[] = {
        {"colorPicker", [](const auto& o) { return bool(std::dynamic_pointer_cast<qorUIObjectColorPicker>(o)); }},
        {"colorSwatch", [](const auto& o) { return bool(std::dynamic_pointer_cast<qorUIObjectColorSwatch>(o)); }},
        {"hslPicker", [](const auto& o) { return bool(std::dynamic_pointer_cast<qorUIObjectHSLPicker>(o)); }},
        {"sticker", [](const auto& o) { return bool(std::dynamic_pointer_cast<qorUIObjectSticker>(o)); }},
        {"colorStrip", [](const auto& o) { return bool(std::dynamic_pointer_cast<qorUIObjectColorStrip>(o)); }},
        {"imageStrip", [](const auto& o) { return bool(std::dynamic_pointer_cast<qorUIObjectImageStrip>(o)); }},
    };
    for (const Case& c : cases) {
        auto object = layer->createEmptyUIObjectFromType(c.type);
        ASSERT_TRUE(object) << c.type;
        EXPECT_TRUE(c.is(object)) << c.type;
        EXPECT_EQ(object->mType, c.type);
    }
}

TEST_F(Pickers, PaletteReportsTheChosenColour)
{
    auto picker = makePicker(palette({"rgb(255,0,0)", "rgb(0,255,0)", "rgb(0,0,255)"}));
    ASSERT_EQ(picker->mSwatches.size(), 3u);
    struct Case {
        int chosen;
        const char* colour;
    } cases[] = {
        {0, "rgb(100%,0%,0%)"},                           // an untouched palette reports its first colour
        {2, "rgb(0%,0%,100%)"},  {3, "rgb(100%,100%,0)"}, // no such swatch: yellow
        {5, "rgb(100%,100%,0)"}, {-1, "rgb(100%,100%,0)"},
    };
    // The index is set directly, without a click, to reach values no pick could give: 3 is one
    // past the end, 5 is further out and -1 is below it. The fallback ends in "0" without a
    // percent sign, so it can't be mistaken for a real yellow swatch's colour.
    for (const Case& c : cases) {
        picker->mChosenSwatch = c.chosen;
        EXPECT_EQ(picker->getPropertyValue("color"), c.colour) << c.chosen;
    }
    EXPECT_EQ(picker->getPropertyValue("visible"), "true");
    picker->setPropertyValue("color", "rgb(0,0,0)"); // ignored
    picker->mChosenSwatch = 1;
    EXPECT_EQ(picker->getPropertyValue("color"), "rgb(0%,100%,0%)");
}

TEST_F(Pickers, APickSelectsOneSwatchQueuesItsColourAndDismissesThePalette)
{
    // Without the attribute a pick hides the palette; "false" and "0" both keep it open.
    struct Case {
        const char* header;
        bool visibleAfterPick;
    } cases[] = {
        {"", false},
        {"dismissOnClick='true'", false},
        {"dismissOnClick='false'", true},
        {"dismissOnClick='0'", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        // A new palette for each case keeps the selection and visibility of one case out of the
        // next.
        auto picker = makePicker(palette({"rgb(255,0,0)", "rgb(0,255,0)", "rgb(0,0,255)"}, c.header));
        // Painting lays the swatches out, which middleOf depends on.
        paint(picker);
        master->clearDelayedActions();
        // The first pick is there to be undone: the second must clear the selection of swatch 0 as
        // well as set its own. By default the first pick also hides the palette, so it is shown
        // again in between.
        ASSERT_TRUE(picker->onClick(middleOf(picker->mSwatches[0]), true));
        picker->setVisible(true);
        ASSERT_TRUE(picker->onClick(middleOf(picker->mSwatches[2]), true));
        EXPECT_EQ(picker->mChosenSwatch, 2);
        EXPECT_FALSE(picker->mSwatches[0]->isSelected());
        EXPECT_TRUE(picker->mSwatches[2]->isSelected());
        EXPECT_TRUE(queued("picked(0%,0%,100%)"));
        EXPECT_EQ(picker->isVisible(), c.visibleAfterPick);
        // A release, or a press between the swatches, picks nothing.
        picker->setVisible(true);
        EXPECT_FALSE(picker->onClick(middleOf(picker->mSwatches[1]), false));
        // This point is 22 pixels into the box. Swatch 0 ends at 4 + 16 = 20 and swatch 1 starts
        // at 24, so it falls in the gap.
        EXPECT_FALSE(picker->onClick(point(10 + 22, 10 + 12), true));
        EXPECT_EQ(picker->mChosenSwatch, 2);
        EXPECT_TRUE(picker->isVisible());
    }
    // A disabled palette takes no pick.
    auto off = makePicker(palette({"rgb(255,0,0)"}, "enabled='false'"));
    paint(off);
    EXPECT_FALSE(off->onClick(middleOf(off->mSwatches[0]), true));
    EXPECT_FALSE(off->mSwatches[0]->isSelected());
}

TEST_F(Pickers, VisibleQueuesTheOnVisibleActionWhateverItsValue)
{
    // The fourth case starts hidden and is told to hide, yet still queues the action: writing the
    // property is what counts, not a change of visibility. The last case shows that nothing is
    // queued when no action is given.
    struct Case {
        const char* header;
        const char* value;
        bool queues, visible;
    } cases[] = {
        {"onVisible='prepare'", "true", true, true},
        {"onVisible='prepare'", "1", true, true},
        {"onVisible='prepare'", "false", true, false},
        {"onVisible='prepare' visible='false'", "0", true, false},
        {"", "true", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.header) + " " + c.value);
        auto picker = makePicker(palette({"red"}, c.header));
        // Cleared after the palette is made, so that whatever is queued below comes from setting
        // the property.
        master->clearDelayedActions();
        picker->setPropertyValue("visible", c.value);
        EXPECT_EQ(!master->queuedActions().empty(), c.queues);
        if (c.queues)
            EXPECT_TRUE(queued("prepare"));
        EXPECT_EQ(picker->isVisible(), c.visible);
    }
}

TEST_F(Pickers, PaletteReadAgainWithFewerColoursDrawsOnlyThose)
{
    auto picker = makePicker(palette({"rgb(255,0,0)", "rgb(0,255,0)", "rgb(0,0,255)"}));
    paint(picker);
    // Swatches at x 14, 34 and 54 of the view, y 14, 16 pixels square.
    EXPECT_TRUE(pixelNear(at(22, 22), {255, 0, 0, 255}, 1));
    // The middles lie 20 pixels apart: 14 + 8 = 22, then 42 and 62.
    EXPECT_TRUE(pixelNear(at(42, 22), {0, 255, 0, 255}, 1));
    EXPECT_TRUE(pixelNear(at(62, 22), {0, 0, 255, 255}, 1));

    // The choice is put on the swatch that the next description no longer has, so that a stale
    // index is met below.
    picker->mChosenSwatch = 2;
    // The same object is read again, so its swatches must be replaced and not added to: two are
    // left, not five.
    picker->setDefinition(palette({"rgb(255,255,255)", "rgb(255,0,255)"}));
    ASSERT_EQ(picker->mSwatches.size(), 2u);
    paint(picker);
    EXPECT_TRUE(pixelNear(at(22, 22), {255, 255, 255, 255}, 1));
    EXPECT_TRUE(pixelNear(at(42, 22), {255, 0, 255, 255}, 1));
    // Both the box and the cleared view are transparent, so a place without a swatch reads back as
    // zero in all four channels.
    EXPECT_TRUE(pixelNear(at(62, 22), {0, 0, 0, 0}, 0)) << "the dropped third swatch is still drawn";
    // The chosen swatch went with it.
    EXPECT_EQ(picker->getPropertyValue("color"), "rgb(100%,100%,0)");
    // And it takes no clicks any more.
    EXPECT_FALSE(picker->onClick(point(62, 22), true));

    // Read again with more colours, the palette grows again.
    picker->setDefinition(palette({"red", "green", "blue", "yellow"}));
    // Four swatches, not six: the list is replaced when it grows too.
    EXPECT_EQ(picker->mSwatches.size(), 4u);
}

TEST_F(Pickers, SwatchObjectOpensThePickerOfItsGroup)
{
    // The colorPicker attribute names another object by its id within the same group. The %s is
    // filled in by describe, so both swatch objects differ in nothing but that id.
    const std::string swatchObject = "<root><HBox x='0' y='0' width='20' height='20' colorPicker='%s'/>"
                                     "<colorSwatch x='2' y='2' width='16' height='16' color='rgb(0,0,255)' "
                                     "onSelected='swatch(?*)'/></root>";
    auto describe = [&](const std::string& pickerId) {
        std::string d = swatchObject;
        // The 2 is the length of "%s". If the mark were gone, find would return npos and replace
        // would throw, so a broken template can't pass unnoticed.
        d.replace(d.find("%s"), 2, pickerId);
        return d;
    };
    // The inner description is Base64 text because it is carried in an attribute, where its own
    // angle brackets and quotes would break the outer XML.
    const std::string groupBox =
        Base64::encode("<root><HBox x='0' y='0' width='240' height='80' color='rgba(0,0,0,0)'/></root>");
    // The palette starts hidden with an onVisible action, so opening it shows up twice, in its
    // visibility and in the queued "prepare". The id "nothing" belongs to no object of the group.
    auto group = layer->createGroup(
        "<root><groupBox id='tools' type='strip' content='" + groupBox + "'/>" +
            object64("palette", "colorPicker", palette({"red", "green"}, "visible='false' onVisible='prepare'")) +
            object64("opener", "colorSwatch", describe("palette")) +
            object64("lonely", "colorSwatch", describe("nothing")) + "</root>",
        true, nullptr, nullptr);
    ASSERT_TRUE(group);
    auto picker = std::dynamic_pointer_cast<qorUIObjectColorPicker>(group->findUIObject("palette"));
    auto opener = std::dynamic_pointer_cast<qorUIObjectColorSwatch>(group->findUIObject("opener"));
    auto lonely = std::dynamic_pointer_cast<qorUIObjectColorSwatch>(group->findUIObject("lonely"));
    ASSERT_TRUE(picker && opener && lonely);
    ASSERT_TRUE(opener->mSwatch && lonely->mSwatch);
    ASSERT_FALSE(picker->isVisible());

    struct Case {
        std::shared_ptr<qorUIObjectColorSwatch> object;
        bool opens;
    } cases[] = {{lonely, false}, {opener, true}};
    // The order matters: lonely goes first, while the palette is still hidden. After opener it
    // would already be visible, and the check that lonely opens nothing would fail.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object->mId);
        paint(c.object);
        master->clearDelayedActions();
        // A release does nothing; the press alone selects, queues and opens.
        EXPECT_FALSE(c.object->onClick(middleOf(c.object->mSwatch), false));
        EXPECT_TRUE(c.object->onClick(middleOf(c.object->mSwatch), true));
        EXPECT_TRUE(c.object->mSwatch->isSelected());
        // The swatch queues its own action in both cases, so a picker id that can't be found stops
        // the opening but not the click.
        EXPECT_TRUE(queued("swatch(0%,0%,100%)"));
        EXPECT_EQ(queued("prepare"), c.opens);
        EXPECT_EQ(picker->isVisible(), c.opens);
    }
    // "color" recolours the swatch.
    opener->setPropertyValue("color", "rgb(255,0,0)");
    paint(opener);
    // The rectangle is read after the repaint, and 8 pixels in from its corner is the middle of
    // the 16-pixel swatch.
    const qorRect r = opener->mSwatch->box()->mAbsolute;
    EXPECT_TRUE(pixelNear(at(int(r.left + 8), int(r.top + 8)), {255, 0, 0, 255}, 1));
}

TEST_F(Pickers, OnlyADraggableStickerMoves)
{
    // The drag goes from (20, 20) to (50, 40), so a sticker that follows it moves by 30 and 20. A
    // dx of 0 also stands for a drag that never starts, which the checks below rely on.
    struct Case {
        const char* header;
        int dx, dy; // how far the drag moves the sticker
    } cases[] = {
        {"", 0, 0},
        {"draggable='false'", 0, 0},
        {"draggable='true'", 30, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        auto sticker = std::make_shared<qorUIObjectSticker>(master, nullptr);
        made.push_back(sticker);
        sticker->setDefinition("<root><HBox x='10' y='10' width='40' height='30' color='rgb(255,255,0)' " +
                               std::string(c.header) + "/></root>");
        paint(sticker);
        const qorRect before = sticker->getRect(false);
        sticker->mousePressed(true, point(20, 20));
        EXPECT_EQ(sticker->isMoving(), c.dx != 0);
        EXPECT_EQ(sticker->mouseMoved(point(50, 40)), c.dx != 0);
        sticker->mousePressed(false, point(50, 40));
        EXPECT_FALSE(sticker->isMoving());
        // This move comes after the release and must change nothing. If the drag were still on,
        // the sticker would end up 20 further right and 30 further down than expected.
        sticker->mouseMoved(point(70, 70));
        const qorRect after = sticker->getRect(false);
        EXPECT_EQ(after.left - before.left, c.dx);
        EXPECT_EQ(after.top - before.top, c.dy);
        // The width stays 40, so a drag shifts the whole rectangle and doesn't stretch one edge.
        EXPECT_EQ(after.right - after.left, 40);
        paint(sticker);
        // The middle of the 40 by 30 sticker must be yellow at its new place, so the drawing has
        // followed the rectangle.
        EXPECT_TRUE(pixelNear(at(int(after.left) + 20, int(after.top) + 15), {255, 255, 0, 255}, 1));
    }
    // Hovering marks a sticker that is not moving; leaving it clears the mark.
    auto sticker = std::make_shared<qorUIObjectSticker>(master, nullptr);
    made.push_back(sticker);
    sticker->setDefinition("<root><HBox x='10' y='10' width='40' height='30'/></root>");
    // The return value is false although the hover mark changes: here, as in the cases above, true
    // goes with a drag. The point (100, 70) further down is outside the sticker, which covers 10
    // to 50 across and 10 to 40 down.
    EXPECT_FALSE(sticker->mouseMoved(point(20, 20)));
    EXPECT_TRUE(sticker->mMouseOver);
    EXPECT_EQ(sticker->mState, 3);
    EXPECT_FALSE(sticker->mouseMoved(point(100, 70)));
    EXPECT_FALSE(sticker->mMouseOver);
    EXPECT_NE(sticker->mState, 3);
}

} // namespace
