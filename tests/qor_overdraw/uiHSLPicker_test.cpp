// The HSL picker: its colour conversion, the hue-saturation field it builds for a
// lightness (read back from an offscreen EGL context as well as from its bitmap), dragging
// the cursor over the field and the colour it reports.
#include "qor_2D/Bitmap.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectHSLPicker.h"
#include "panelFixture.h"
#include "support/glTestSupport.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace lumivane_test;

namespace {

TEST(HSLConversion, HueSaturationAndLightnessOfBytes)
{
    struct Case {
        int r, g, b;
        int hue, saturation;
        float lightness;
    } cases[] = {
        {255, 0, 0, 0, 360, 0.5f},       // saturation counts in 360ths, up to 360 itself
        {0, 0, 255, 240, 360, 0.5f},     //
        {0, 255, 0, 120, 360, 0.5f},     //
        {128, 128, 128, 0, 0, 0.50196f}, // grey has no hue and no saturation
        {255, 255, 0, 60, 360, 0.5f},    // a tie between red and green
        {255, 0, 1, 359, 360, 0.5f},     // just short of a full turn wraps below 360
        {255, 255, 255, 0, 0, 1.0f},     //
        {0, 0, 0, 0, 0, 0.0f},           //
        {191, 64, 64, 0, 179, 0.5f},     // half saturated red: d / (2 - max - min)
    };
    for (const Case& c : cases) {
        int hue = -1, saturation = -1;
        float lightness = -1;
        RGBtoHSL(c.r, c.g, c.b, hue, saturation, lightness);
        EXPECT_EQ(hue, c.hue) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(saturation, c.saturation) << c.r << "," << c.g << "," << c.b;
        EXPECT_NEAR(lightness, c.lightness, 1e-4) << c.r << "," << c.g << "," << c.b;
    }
}

class HSLPicker : public panel_test::OffscreenPanel {
protected:
    static constexpr int kLeft = 20, kTop = 10;

    HSLPicker() : OffscreenPanel(400, 380) {}
    void prepare() override
    {
        master->setPlainActionCallback([](const std::string&, void*) {}, nullptr);
        picker = std::make_shared<qorUIObjectHSLPicker>(master, nullptr);
        picker->setDefinition("<root><HBox x='" + std::to_string(kLeft) + "' y='" + std::to_string(kTop) +
                              "' width='360' height='360' color='rgba(0,0,0,0)' borderColor='rgba(0,0,0,0)'"
                              " colorChanged='hsl(?*)' applyChange='unused'/></root>");
    }
    void TearDown() override
    {
        if (picker)
            picker->term();
    }

    void paint() { OffscreenPanel::paint(picker); }
    // The field as drawn, top-down, 360 x 360.
    std::vector<Rgba8> drawnField() { return readPixelsTopDown(kLeft, ctx.height() - kTop - 360, 360, 360); }
    // A field pixel of the picker's own bitmap.
    Rgba8 fieldPixel(int column, int row)
    {
        const Bitmap& b = *picker->fieldBitmap();
        const uint8_t* p = b.data + size_t(row) * b.rowBytes + size_t(column) * b.bytesPerPixel;
        return {p[0], p[1], p[2], 255};
    }
    qorTransformVector at(float x, float y) { return qorTransformVector(x, y, false, true, master); }
    std::string colourAt(int column, int row)
    {
        const Rgba8 p = fieldPixel(column, row);
        return std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b);
    }

    std::shared_ptr<qorUIObjectHSLPicker> picker;
};

TEST_F(HSLPicker, FieldShowsHueDownAndSaturationAcrossForTheLightness)
{
    struct Probe {
        int column, row;
        Rgba8 colour;
        int tolerance;
    };
    struct Case {
        float lightness;
        // Every pixel of the field has this colour (when set).
        bool uniform;
        Rgba8 all;
        std::vector<Probe> probes;
    } cases[] = {
        // White within one step: single-precision rounding leaves some pixels at 254.
        {1.5f, true, {255, 255, 255, 255}, {}}, // clamped: the same as lightness 1
        {1.0f, true, {255, 255, 255, 255}, {}},
        {0.0f, true, {0, 0, 0, 255}, {}},
        {0.5f,
         false,
         {},
         {
             {359, 0, {255, 0, 0, 255}, 2},     // hue 0, nearly full saturation
             {359, 120, {0, 255, 0, 255}, 2},   // hue 120
             {359, 240, {0, 0, 255, 255}, 2},   // hue 240
             {0, 200, {127, 127, 127, 255}, 1}, // no saturation: grey of the lightness
             {180, 0, {191, 63, 63, 255}, 2},   // half saturation
         }},
    };
    // The cursor sits in the middle; its strokes are left out of the comparison.
    picker->mCursorX = picker->mCursorY = 300;
    auto nearCursor = [](int x, int y) { return std::abs(x - 300) <= 7 && std::abs(y - 300) <= 7; };
    for (const Case& c : cases) {
        SCOPED_TRACE("lightness " + std::to_string(c.lightness));
        picker->buildBitmap(c.lightness);
        ASSERT_TRUE(picker->fieldBitmap());
        ASSERT_TRUE(picker->mFieldWidget);
        paint();
        const std::vector<Rgba8> drawn = drawnField();
        if (c.uniform) {
            int mismatches = 0;
            for (int y = 0; y < 360; ++y)
                for (int x = 0; x < 360; ++x) {
                    if (!pixelNear(fieldPixel(x, y), c.all, 1))
                        ++mismatches;
                    if (!nearCursor(x, y) && !pixelNear(drawn[size_t(y) * 360 + x], c.all, 1))
                        ++mismatches;
                }
            EXPECT_EQ(mismatches, 0);
        }
        for (const Probe& p : c.probes) {
            EXPECT_TRUE(pixelNear(fieldPixel(p.column, p.row), p.colour, p.tolerance))
                << "bitmap at " << p.column << "," << p.row;
            EXPECT_TRUE(pixelNear(drawn[size_t(p.row) * 360 + p.column], p.colour, p.tolerance + 1))
                << "drawn at " << p.column << "," << p.row;
        }
        // Nothing is drawn right of the field.
        EXPECT_TRUE(pixelNear(readPixel(kLeft + 365, ctx.height() - 1 - (kTop + 100)), {0, 0, 0, 0}, 0));
    }
    // The cursor's strokes: lines over a shadow one pixel lower that darkens outwards.
    const std::vector<Rgba8> drawn = drawnField();
    EXPECT_TRUE(pixelNear(drawn[size_t(300) * 360 + 304], {255, 255, 255, 255}, 1));
    EXPECT_LT(drawn[size_t(301) * 360 + 304].r, 160);
    EXPECT_TRUE(pixelNear(drawn[size_t(301) * 360 + 310], fieldPixel(310, 301), 1)) << "beyond the stroke";
}

TEST_F(HSLPicker, DraggingMovesTheCursorInsideTheFieldOnly)
{
    // Without a field a press starts no drag.
    picker->mousePressed(true, at(kLeft + 100, kTop + 50));
    EXPECT_FALSE(picker->mDragging);
    picker->mousePressed(false, at(kLeft + 100, kTop + 50));

    picker->buildBitmap(0.5f);
    struct Step {
        const char* what;
        char kind; // p press, r release, m move
        int x, y;  // relative to the field's top left
        bool dragging;
        int cursorX, cursorY;
        bool reports; // the colour under the cursor is queued
    } steps[] = {
        {"a press just right of the field starts nothing", 'p', 360, 50, false, 0, 0, false},
        {"its release", 'r', 360, 50, false, 0, 0, false},
        {"a press inside starts the drag", 'p', 100, 50, true, 100, 50, true},
        {"to the last column", 'm', 359, 80, true, 359, 80, true},
        {"one further is outside", 'm', 360, 90, true, 359, 80, false},
        {"a release outside keeps dragging", 'r', 400, 90, true, 359, 80, false},
        {"back inside", 'm', 10, 300, true, 10, 300, true},
        {"the bottom row", 'm', 10, 359, true, 10, 359, true},
        {"below the field", 'm', 10, 360, true, 10, 359, false},
        {"a release inside ends the drag where it was", 'r', 20, 20, false, 10, 359, false},
        {"moves no longer drag", 'm', 30, 30, false, 10, 359, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        master->clearDelayedActions();
        const qorTransformVector point = at(float(kLeft + s.x), float(kTop + s.y));
        if (s.kind == 'm')
            picker->mouseMoved(point);
        else
            picker->mousePressed(s.kind == 'p', point);
        EXPECT_EQ(picker->mDragging, s.dragging);
        EXPECT_EQ(int(picker->mCursorX), s.cursorX);
        EXPECT_EQ(int(picker->mCursorY), s.cursorY);
        EXPECT_EQ(picker->getOnClickParameter(), colourAt(s.cursorX, s.cursorY));
        const auto actions = master->queuedActions();
        const bool reported =
            std::any_of(actions.begin(), actions.end(), [](const std::string& a) { return a.rfind("hsl(", 0) == 0; });
        EXPECT_EQ(reported, s.reports);
        if (s.reports)
            EXPECT_TRUE(queued("hsl(" + colourAt(s.cursorX, s.cursorY) + ")"));
    }
    // The last column reports the field's last column: nearly pure red in row 0.
    picker->mCursorX = 359;
    picker->mCursorY = 0;
    EXPECT_EQ(picker->getOnClickParameter(), "254,0,0");

    // Hiding ends a drag and lets go of the field, which then reports black.
    picker->mousePressed(true, at(kLeft + 5, kTop + 5));
    ASSERT_TRUE(picker->mDragging);
    picker->setVisible(false);
    EXPECT_FALSE(picker->mDragging);
    EXPECT_FALSE(picker->fieldBitmap());
    EXPECT_FALSE(picker->mFieldWidget);
    picker->setVisible(true);
    EXPECT_EQ(picker->getOnClickParameter(), "0,0,0");
    // "color" is not a property of the picker; the generic ones are.
    picker->setPropertyValue("color", "red");
    picker->setPropertyValue("enabled", "false");
    EXPECT_FALSE(picker->isEnabled());
}

TEST_F(HSLPicker, InitialColourPlacesTheCursorInsideTheField)
{
    struct Case {
        qorVector4 colour;
        int cursorX, cursorY;
        float lightness;
        const char* reported; // empty: whatever the field holds under the cursor
    } cases[] = {
        // Fully saturated colours sit in the last column, not one past it.
        {{1, 0, 0, 1}, 359, 0, 0.5f, "254,0,0"},
        {{0, 0, 1, 1}, 359, 240, 0.5f, "0,0,254"},
        {{0.5f, 0.5f, 0.5f, 1}, 0, 0, 0.49804f, ""},
        {{0.75f, 0.25f, 0.25f, 1}, 181, 0, 0.49804f, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cursorX);
        const float lightness = picker->setInitialColor(c.colour);
        EXPECT_NEAR(lightness, c.lightness, 1e-4);
        EXPECT_EQ(int(picker->mCursorX), c.cursorX);
        EXPECT_EQ(int(picker->mCursorY), c.cursorY);
        picker->buildBitmap(lightness);
        const std::string reported = *c.reported ? c.reported : colourAt(c.cursorX, c.cursorY);
        master->clearDelayedActions();
        picker->triggerOnSelectedAction();
        EXPECT_TRUE(queued("hsl(" + reported + ")")) << picker->getOnClickParameter();
    }
}

} // namespace
