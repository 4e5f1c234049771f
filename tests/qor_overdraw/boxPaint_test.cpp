// Box painting read back from an offscreen EGL context: body colours, highlights of a
// disabled object, the shadow band, square and rounded corners, the border colour and
// objects that are not painted at all.
#include "foundation/myXmlDoc.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qor_uitext.h"
#include "panelFixture.h"
#include "support/glTestSupport.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <optional>

using namespace lumivane_test;

namespace {

// What a probed pixel must show.
enum class Expect { Colour, Painted, Clear };

// The colour and tolerance matter for Expect::Colour alone; Clear demands exact zeros and Painted
// looks at the alpha.
struct Probe {
    int x, y; // view pixels, y downwards
    Expect expect;
    Rgba8 colour{};
    int tolerance = 1;
};

// The defaults describe a plain box, so a case names the fields it changes. An empty opacity
// leaves the box's opacity alone, which is not the same as 0.
struct Case {
    const char* name;
    std::string header; // attributes of the HBox besides the geometry
    std::vector<Probe> probes;
    int borderWidth = 1;
    std::optional<int> opacity = std::nullopt;
    bool heldForTexture = false;
};

class BoxPainting : public panel_test::OffscreenPanel {
protected:
    // The context's size is relied on below: probes are flipped by its height, and the scissor
    // numbers are counted from the bottom of 120 rows.
    BoxPainting() : OffscreenPanel(200, 120) {}

    ::testing::AssertionResult check(const Probe& p)
    {
        // OpenGL counts rows from the bottom while probes count from the top: y 30 in the
        // 120-pixel view is row 89.
        const Rgba8 got = readPixel(p.x, ctx.height() - 1 - p.y);
        switch (p.expect) {
        case Expect::Colour: return pixelNear(got, p.colour, p.tolerance);
        case Expect::Painted:
            // A shadow has no fixed colour to compare with, so an alpha above 8 of 255 is enough
            // to count as painted.
            if (got.a > 8)
                return ::testing::AssertionSuccess();
            return ::testing::AssertionFailure() << "alpha " << int(got.a) << " at " << p.x << "," << p.y;
        case Expect::Clear: return pixelNear(got, {0, 0, 0, 0}, 0);
        }
        // The three values return above. A value added to Expect without a case of its own ends
        // here and fails instead of passing unnoticed.
        return ::testing::AssertionFailure();
    }
};

TEST_F(BoxPainting, BodyShadowCornersBorderAndUnpaintedObjects)
{
    // The box covers view pixels x 40..139 and y 30..79.
    const Rgba8 white{255, 255, 255, 255};
    // The shadow probes follow from the box: x 145 and y 85 lie 6 pixels past its last column 139
    // and last row 79, inside a band of 10, while x 170 is beyond it. A border of 0.01 is 2.55 of
    // 255, read as 3. Disabled bodies move towards the middle: 10% becomes 15%, read as 38, and
    // 50% becomes 35%, read as 89.
    const Case cases[] = {
        {"white default body", "", {{90, 55, Expect::Colour, white}, {150, 55, Expect::Clear}}},
        {"shadow only with on",
         "shadow='on' shadowSize='10'",
         {{145, 55, Expect::Painted}, {90, 85, Expect::Painted}, {170, 55, Expect::Clear}}},
        {"no shadow with On", "shadow='On' shadowSize='10'", {{145, 55, Expect::Clear}, {90, 85, Expect::Clear}}},
        {"no shadow by default", "shadowSize='10'", {{145, 55, Expect::Clear}}},
        {"no shadow while drawn into a texture",
         "shadow='on' shadowSize='10'",
         {{145, 55, Expect::Clear}},
         1,
         std::nullopt,
         true},
        {"square body with cornerSize 0",
         "cornerSize='0'",
         {{40, 30, Expect::Colour, white}, {139, 79, Expect::Colour, white}}},
        {"rounded body leaves the corners",
         "cornerSize='10'",
         {{40, 30, Expect::Clear}, {139, 79, Expect::Clear}, {90, 31, Expect::Colour, white}}},
        {"black border drawn as 0.01",
         "color='rgb(128,128,128)' borderColor='rgb(0,0,0)'",
         {{90, 30, Expect::Colour, {3, 3, 3, 255}}, {90, 55, Expect::Colour, {128, 128, 128, 255}}},
         3},
        {"disabled dark body gets lighter",
         "color='rgba(10%,10%,10%,100%)' enabled='false'",
         {{90, 55, Expect::Colour, {38, 38, 38, 255}}}},
        {"disabled light body gets darker",
         "color='rgba(50%,50%,50%,100%)' enabled='false'",
         {{90, 55, Expect::Colour, {89, 89, 89, 255}}}},
        {"opacity 0 is not painted", "", {{90, 55, Expect::Clear}}, 1, 0},
        {"invisible is not painted", "visible='false'", {{90, 55, Expect::Clear}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        glViewport(0, 0, ctx.width(), ctx.height());
        // Clearing to fully transparent black is what lets a Clear probe ask for zeros, and it
        // removes the box of the case before.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        // A new box for each case keeps a width or an opacity set for one from reaching the next.
        auto box = std::make_shared<qorUIObjectRect>(master, nullptr);
        box->setDefinition("<root><HBox x='40' y='30' width='100' height='50' " + c.header + "/></root>");
        // The width is set after the definition is read, so nothing that reading does to it can
        // replace the case's value.
        box->mBorderWidth = c.borderWidth;
        // This asks whether an opacity was given, not whether it is non-zero, so the case with 0
        // does get applied.
        if (c.opacity)
            box->setOpacity(*c.opacity);
        // The layer master is shared by the cases, so the hold is put back right after painting;
        // left on, it would suppress the shadow of later ones.
        master->mOwnViewport.mHold = c.heldForTexture;
        box->onPaintOpenGLContext();
        master->mOwnViewport.mHold = false;
        glFinish();
        for (const Probe& p : c.probes)
            EXPECT_TRUE(check(p)) << "at " << p.x << "," << p.y;
    }
}

TEST_F(BoxPainting, TextBackgroundIsARoundedBoxWithItsBorder)
{
    auto box = std::make_shared<qorUIObjectRect>(master, nullptr);
    // The box's own body is fully transparent, so the probed pixels come from the text background
    // and its border.
    box->setDefinition("<root><HBox x='0' y='0' width='200' height='120' color='rgba(0,0,0,0)'/>"
                       "<textField text='' centerVertically='false' background='true' backgroundColor='rgb(0,0,255)' "
                       "borderColor='rgb(255,0,0)' borderSize='3' cornerSize='8' backgroundMargin='0' "
                       "x='40' y='30' width='100' height='50'/></root>");
    // Stops the test if the field was not made, since it is fetched by its index below.
    ASSERT_EQ(box->textFields().size(), 1u);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    box->onPaintOpenGLContext();
    glFinish();
    const auto field = box->getTextField(0);
    // The probes are placed from the field's own rectangle, held here as a copy, so they stay
    // usable after the second definition, which gives the field the same geometry.
    const qorRect r = field->getRect();
    const int midX = int((r.left + r.right) / 2), midY = int((r.top + r.bottom) / 2);
    EXPECT_TRUE(check({midX, midY, Expect::Colour, {0, 0, 255, 255}}));
    EXPECT_TRUE(check({midX, int(r.top), Expect::Colour, {255, 0, 0, 255}}));
    EXPECT_TRUE(check({int(r.left), int(r.top), Expect::Clear})); // rounded corner

    // A border in the background colour is no border: the top edge shows the body.
    box->setDefinition("<root><HBox x='0' y='0' width='200' height='120' color='rgba(0,0,0,0)'/>"
                       "<textField text='' centerVertically='false' background='true' "
                       "backgroundColor='rgb(0,0,255)' borderSize='3' backgroundMargin='0' "
                       "x='40' y='30' width='100' height='50'/></root>");
    // Without this the red edge of the first picture could still be there where the second one
    // paints nothing.
    glClear(GL_COLOR_BUFFER_BIT);
    box->onPaintOpenGLContext();
    glFinish();
    EXPECT_TRUE(check({midX, int(r.top), Expect::Colour, {0, 0, 255, 255}}));
}

} // namespace

namespace {

// The clip is written top, left, bottom, right: x 20 to 170 and y 10 to 110.
struct ClippedGroup : qorUIGroup {
    qorRect clip{10, 20, 110, 170};
};
// Stands in for the group toolkit's function. The cast holds as long as the function is installed
// just while the box's group is a ClippedGroup.
bool groupClip(const qorUIGroup& group, qorRect& rect)
{
    rect = static_cast<const ClippedGroup&>(group).clip;
    return true;
}

// OpenGL gives the box as x, y, width and height, with y counted from the bottom of the window.
std::array<GLint, 4> scissorBox()
{
    std::array<GLint, 4> box{};
    glGetIntegerv(GL_SCISSOR_BOX, box.data());
    return box;
}

TEST_F(BoxPainting, ScissorsInWindowCoordinatesOfTheView)
{
    auto box = std::make_shared<qorUIObjectRect>(master, nullptr);
    box->setDefinition("<root><HBox x='40' y='30' width='100' height='50' spacing='5'/></root>");
    // The box less its spacing, counted from the bottom of the 120-pixel view.
    box->enableBoxScissor(true, box->calcRect());
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    // The spacing of 5 comes off every side: x 40 + 5 = 45, width 100 - 10 = 90, height 50 - 10 =
    // 40. The lower edge is at view y 75, which is 120 - 75 = 45 from the bottom.
    EXPECT_EQ(scissorBox(), (std::array<GLint, 4>{45, 45, 90, 40}));
    box->enableBoxScissor(false, {});
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));

    // The group's rectangle, once the group toolkit tells it.
    auto group = std::make_shared<ClippedGroup>();
    // The local variable keeps the group alive for the calls below, whatever kind of pointer the
    // box holds.
    box->mGroup = group;
    qorUIObject::sGroupClipRect = &groupClip;
    box->enableGroupBoxScissor(true);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    // The lower edge 110 is 10 above the bottom of the view, and the size is 150 x 100: the box's
    // spacing is not taken off the group's rectangle.
    EXPECT_EQ(scissorBox(), (std::array<GLint, 4>{20, 10, 150, 100}));
    box->enableGroupBoxScissor(false);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    // The hook is static and outlives this test; left set, it would cast the groups of later tests
    // to ClippedGroup.
    qorUIObject::sGroupClipRect = nullptr;
}

} // namespace
