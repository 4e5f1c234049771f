// The colour strip's cursor over the swatch to measure next, and the image strip showing a
// centred subset of its pictures and handing clicks to the shown ones; painted into an
// offscreen EGL context.
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIElements.h"
#include "qor_overdraw/qorUIImage.h"
#include "qor_overdraw/qorUIObjectStrips.h"
#include "panelFixture.h"
#include "support/glTestSupport.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace lumivane_test;

namespace {

class Strips : public panel_test::OffscreenPanel {
protected:
    Strips() : OffscreenPanel(200, 60, panel_test::kQueueActions | panel_test::kBuiltResources) {}
};

// A strip at (10, 10) with three 20 x 20 swatches 30 pixels apart and the cursor pictures
// given.
std::string colourStrip(const std::string& header, const std::string& cursors)
{
    return "<root><HBox x='10' y='10' width='100' height='30' color='rgba(0,0,0,0)' "
           "borderColor='rgba(0,0,0,0)' " +
           header +
           "/><swatchCollection count='3'>"
           "<colorSwatch x='5' y='5' width='20' height='20' color='rgb(255,0,0)' borderColor='rgb(255,0,0)'/>"
           "<colorSwatch x='35' y='5' width='20' height='20' color='rgb(0,255,0)' borderColor='rgb(0,255,0)'/>"
           "<colorSwatch x='65' y='5' width='20' height='20' color='rgb(0,0,255)' borderColor='rgb(0,0,255)'/>"
           "</swatchCollection>" +
           cursors + "</root>";
}

// The first cursor is the red disc with a white cross of the overlay's pictures.
const std::string kCursor = "<image id='cursor_image' x='0' y='0' width='20' height='20' source='delete.tif'/>";
const std::string kCursor2 = "<image id='cursor_image2' x='0' y='0' width='20' height='20' source='watermark.tif'/>";

TEST_F(Strips, ColourStripFramesTheSwatchToMeasureNext)
{
    struct Case {
        const char* what;
        std::string header, cursors;
        unsigned index;
        bool useSecond;
        int framed; // 0 none, 1 first cursor, 2 second cursor
        int margin;
    } cases[] = {
        {"no spacing: exactly over the swatch", "", kCursor, 1, false, 1, 0},
        {"spacing 3 reaches beyond on every side", "spacing='3'", kCursor, 1, false, 1, 3},
        {"the first swatch", "spacing='2'", kCursor + kCursor2, 0, false, 1, 2},
        {"the second cursor when asked for", "", kCursor + kCursor2, 2, true, 2, 0},
        {"a missing second cursor uses the first", "", kCursor, 2, true, 1, 0},
        {"an index past the swatches draws no cursor", "", kCursor + kCursor2, 3, false, 0, 0},
        {"no cursor picture at all", "", "", 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto strip = make<qorUIObjectColorStrip>(colourStrip(c.header, c.cursors));
        ASSERT_EQ(strip->mSwatches.size(), 3u);
        EXPECT_TRUE(strip->mImages.empty()) << "cursor pictures are no ordinary images";
        strip->mCursorIndex = c.index;
        strip->mUseSecondCursor = c.useSecond;
        paint(strip);
        // The swatches are drawn where their boxes say (their corners stay nearly clear of
        // the round cursor); the first cursor covers the middle of the swatch it frames.
        const Rgba8 colours[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(pixelNear(at(16 + 30 * i, 16), colours[i], 8)) << "swatch " << i;
            const bool covered = c.framed == 1 && unsigned(i) == c.index;
            EXPECT_EQ(bool(pixelNear(at(25 + 30 * i, 25), colours[i], 40)), !covered) << "swatch " << i;
        }
        const qorRect none{};
        auto frameOf = [&](const std::shared_ptr<qorUIImage>& cursor) {
            return cursor ? cursor->mBox.mOverloaded : none;
        };
        const qorRect first = frameOf(strip->mCursorImage), second = frameOf(strip->mSecondCursorImage);
        const qorRect& framed = c.framed == 1 ? first : second;
        const qorRect& other = c.framed == 1 ? second : first;
        EXPECT_EQ(other.right - other.left, 0) << "the other cursor is drawn too";
        if (c.framed == 0) {
            EXPECT_EQ(framed.right - framed.left, 0);
            continue;
        }
        const qorRect swatch = strip->mSwatches[c.index]->box()->mAbsolute;
        EXPECT_EQ(swatch.left, 10 + 5 + 30 * int(c.index));
        EXPECT_EQ(framed.left, swatch.left - c.margin);
        EXPECT_EQ(framed.top, swatch.top - c.margin);
        EXPECT_EQ(framed.right, swatch.right + c.margin);
        EXPECT_EQ(framed.bottom, swatch.bottom + c.margin);
    }
}

TEST_F(Strips, ColourStripReadAgainShowsOnlyTheNewSwatchesAndCursors)
{
    auto strip = make<qorUIObjectColorStrip>(colourStrip("", kCursor + kCursor2));
    ASSERT_TRUE(strip->mCursorImage && strip->mSecondCursorImage);
    strip->setDefinition(
        "<root><HBox x='10' y='10' width='100' height='30' color='rgba(0,0,0,0)' borderColor='rgba(0,0,0,0)'/>"
        "<swatchCollection><colorSwatch x='5' y='5' width='20' height='20' color='rgb(255,255,255)'/>"
        "</swatchCollection>" +
        kCursor + "</root>");
    EXPECT_EQ(strip->mSwatches.size(), 1u);
    EXPECT_TRUE(strip->mCursorImage);
    EXPECT_FALSE(strip->mSecondCursorImage);
    EXPECT_TRUE(strip->mImages.empty());
    paint(strip);
    EXPECT_TRUE(pixelNear(at(25, 25), {255, 255, 255, 255}, 1));
    EXPECT_TRUE(pixelNear(at(55, 25), {0, 0, 0, 0}, 0)) << "a swatch of the earlier reading is still drawn";
}

// An image strip at x 10, 100 pixels wide, spacing 4, with three 16-pixel pictures "A",
// "B" and "C" laid out by their description at 4, 24 and 44, and a button after them.
std::string imageStrip(const std::string& ids = "A|B|C")
{
    std::string s = "<root><HBox x='10' y='10' width='100' height='20' spacing='4' imageIds='" + ids +
                    "' color='rgba(0,0,0,0)' onClick='strip'/><imageCollection count='3'>";
    const char* names[] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i)
        s += "<image x='" + std::to_string(4 + 20 * i) + "' y='2' width='16' height='16' align='absolute' " +
             "transferAction='true' onClick='mark(" + names[i] + ")'/>";
    return s + "</imageCollection><image x='90' y='2' width='8' height='8' align='absolute' onClick='button'/></root>";
}

TEST_F(Strips, ImageStripShowsTheListedPicturesCentred)
{
    struct Case {
        const char* what;
        std::string ids;
        std::vector<std::string> enable;
        std::vector<int> lefts; // relative to the strip; -1 hidden
    } cases[] = {
        {"first and third", "A|B|C", {"A", "C"}, {32, -1, 52}},
        {"any letter case", "A|B|C", {"c", "a"}, {32, -1, 52}},
        {"an unknown id still takes room", "A|B|C", {"A", "Z", "C"}, {22, -1, 42}},
        {"only the second", "A|B|C", {"B"}, {-1, 42, -1}},
        {"the strip's own list changes nothing", "A|B|C", {"A", "B", "C"}, {4, 24, 44}},
        {"a different case is not the same list", "A|B|C", {"a", "b", "c"}, {22, 42, 62}},
        {"more ids than pictures change nothing", "A|B|C|D|E", {"A"}, {4, 24, 44}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto strip = make<qorUIObjectImageStrip>(imageStrip(c.ids));
        ASSERT_EQ(strip->mImages.size(), 4u);
        strip->enableImages(c.enable);
        for (size_t i = 0; i < 3; ++i) {
            const auto& image = strip->mImages[i];
            EXPECT_EQ(image->isVisible(), c.lefts[i] >= 0) << "picture " << i;
            if (c.lefts[i] < 0)
                continue;
            image->calculateRect();
            EXPECT_EQ(image->getRect().left, 10 + c.lefts[i]) << "picture " << i;
            EXPECT_EQ(image->getRect().right - image->getRect().left, 16) << "picture " << i;
        }
        // The button after the collection keeps its place and stays shown.
        strip->mImages[3]->calculateRect();
        EXPECT_TRUE(strip->mImages[3]->isVisible());
        EXPECT_EQ(strip->mImages[3]->getRect().left, 100);
    }
}

TEST_F(Strips, ImageStripClicksReachOnlyShownPictures)
{
    auto strip = make<qorUIObjectImageStrip>(imageStrip());
    // Only C is shown, placed as the first of two (Z has no picture) at 42..58; hidden A
    // stays at 14..30 and hidden B at 34..50.
    strip->enableImages({"C", "Z"});
    struct Case {
        const char* what;
        float x;
        const char* action;
    } cases[] = {
        {"a shown picture runs its own action", 55, "~setNeedsDisplay~mark(C)"},
        {"where hidden B lies over C, C", 45, "~setNeedsDisplay~mark(C)"},
        {"on hidden B alone the strip's own click", 38, "~setNeedsDisplay~strip"},
        {"on hidden A the strip's own click", 20, "~setNeedsDisplay~strip"},
        {"on the button", 102, "~setNeedsDisplay~button"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        master->clearDelayedActions();
        EXPECT_TRUE(strip->onClick(point(c.x, 15), true));
        EXPECT_EQ(master->queuedActions().size(), 1u);
        EXPECT_TRUE(queued(c.action));
        strip->onClick(point(c.x, 15), false);
    }
    // A disabled strip takes nothing.
    strip->setEnable(false);
    master->clearDelayedActions();
    EXPECT_FALSE(strip->onClick(point(55, 15), true));
    EXPECT_TRUE(master->queuedActions().empty());
}

} // namespace
