// Elements of a box object painted into an offscreen EGL context and read back: the
// progress bar's fill and track, a rectangle and a scroll bar's thumb, and the borders of
// rectangles and separation lines.
#include "foundation/myXmlDoc.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qorUIScrollBar.h"
#include "panelFixture.h"
#include "support/glTestSupport.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <filesystem>

using namespace lumivane_test;

namespace {

class ElementPainting : public panel_test::OffscreenPanel {
protected:
    ElementPainting() : OffscreenPanel(200, 120, panel_test::kBuiltResources | panel_test::kClearedTransparent) {}
};

TEST_F(ElementPainting, ProgressRectangleScrollBarAndPicture)
{
    // Box 200 x 120, transparent; a progress bar at y 10..29 from x 0 to 108, a blue
    // rectangle at 150..169 x 60..79, a vertical bar at x 188..199 and a picture at 10,60.
    auto box = std::make_shared<qorUIObjectRect>(master, nullptr);
    box->setDefinition(
        "<root><HBox x='0' y='0' width='200' height='120' color='rgba(0,0,0,0)' borderColor='rgba(0,0,0,0)'/>"
        "<progressBar x='0' y='10' width='108' height='20' value='50' range='200' color='rgb(255,0,0)' "
        "background='rgb(0,255,0)'/>"
        "<rect x='150' y='60' width='20' height='20' color='rgb(0,0,255)'/>"
        "<scrollBar orientation='vertical' x='188' y='0' width='12' height='120' body='none'/>"
        "<image x='10' y='60' width='20' height='20' source='delete.tif'/></root>");
    auto bar = box->getVScrollbar();
    ASSERT_TRUE(bar);
    bar->setTravelRangeRatio(0.5f);
    box->onPaintOpenGLContext();
    glFinish();

    // The track runs from x 4 to 104; a quarter (to x 29) is filled in the bar colour and
    // the rest shows the track in a quarter of its brightness.
    EXPECT_TRUE(pixelNear(at(15, 20), {255, 0, 0, 255}, 2));
    EXPECT_TRUE(pixelNear(at(70, 20), {63, 0, 0, 255}, 2));
    EXPECT_TRUE(pixelNear(at(2, 20), {0, 255, 0, 255}, 2)); // background beside the track
    EXPECT_TRUE(pixelNear(at(160, 70), {0, 0, 255, 255}, 2));
    // The thumb: half of the 80-pixel track (y 20..99), starting at its top, in grey.
    EXPECT_TRUE(pixelNear(at(194, 40), {128, 128, 128, 255}, 3));
    EXPECT_TRUE(pixelNear(at(194, 80), {0, 0, 0, 0}, 0));
    // Nothing strays beside the picture's box.
    EXPECT_TRUE(pixelNear(at(50, 70), {0, 0, 0, 0}, 0));
    box->term();
}

// Rectangles and separation lines: the border (one pixel at the edge) is drawn only where
// the element has one, in the fill's colour unless it names its own.
TEST_F(ElementPainting, FlatBoxesDrawTheirBorderOnlyWhereTheyHaveOne)
{
    auto box = std::make_shared<qorUIObjectRect>(master, nullptr);
    box->setDefinition(
        "<root><HBox x='0' y='0' width='200' height='120' color='rgba(0,0,0,0)' borderColor='rgba(0,0,0,0)'/>"
        "<rect x='20' y='10' width='40' height='40' color='rgb(0,0,255)' borderColor='rgb(255,255,255)' "
        "hasBorder='true'/>"
        "<rect x='80' y='10' width='40' height='40' color='rgb(0,0,255)' borderColor='rgb(255,255,255)'/>"
        "<rect x='20' y='70' width='40' height='40' color='rgb(255,0,255)' hasBorder='true'/>"
        "<listItemSeparation x='140' y='10' width='40' height='40' color='rgb(255,0,0)' "
        "borderColor='rgb(0,255,0)' hasBorder='true'/>"
        "<listItemSeparation x='140' y='70' width='40' height='40' color='rgb(255,0,0)' "
        "borderColor='rgb(0,255,0)'/></root>");
    box->onPaintOpenGLContext();
    glFinish();
    struct Case {
        const char* what;
        int x, y;
        Rgba8 want;
    };
    const Case cases[] = {
        {"bordered rectangle, edge", 20, 30, {255, 255, 255, 255}},
        {"bordered rectangle, inside", 21, 30, {0, 0, 255, 255}},
        {"rectangle without border, edge", 80, 30, {0, 0, 255, 255}},
        {"border without a colour of its own, edge", 20, 90, {255, 0, 255, 255}},
        {"bordered line, edge", 140, 30, {0, 255, 0, 255}},
        {"bordered line, inside", 141, 30, {255, 0, 0, 255}},
        {"line without border, edge", 140, 90, {255, 0, 0, 255}},
        {"beside the elements", 19, 30, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(pixelNear(at(c.x, c.y), c.want, 2)) << c.what;
    box->term();
}

} // namespace
