// Rounded box drawing: every corner point is a view point projected into normalised device
// coordinates of the viewport rectangle, so the boxes follow the view's layout exactly.
#include "qor_overdraw/qorBoxPainting.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace qorBoxPainting {
namespace {

constexpr double kDegrees = 3.14159265358979323846 / 180.0;

// Maps view pixels, y downwards, to normalised device coordinates, y upwards. With a viewport 200
// wide starting at x = 100, x = 150 gives 2 * 50 / 200 - 1 = -0.5; with a height of 100 and top 0,
// y = 25 gives 2 * 75 / 100 - 1 = 0.5.
struct Projection {
    qorRect v;
    double w, h;
    explicit Projection(const qorRect& viewport)
        : v(viewport), w(viewport.right - viewport.left), h(viewport.bottom - viewport.top)
    {}
    void vertex(double x, double y) const
    {
        // A viewport without width or height would divide by zero; its points collapse to the
        // centre on that axis instead.
        const double nx = w != 0 ? 2.0 * (x - v.left) / w - 1.0 : 0.0;
        const double ny = h != 0 ? 2.0 * (h - (y - v.top)) / h - 1.0 : 0.0;
        glVertex2f(static_cast<float>(nx), static_cast<float>(ny));
    }
    // A point at the angle (degrees, counter-clockwise with y up) around a centre.
    void arc(double cx, double cy, double rx, double ry, double degrees) const
    {
        // The sine is subtracted because view y grows downwards: 90 degrees lands above the
        // centre, at cy - ry.
        vertex(cx + rx * std::cos(degrees * kDegrees), cy - ry * std::sin(degrees * kDegrees));
    }
    // The edges come in the order top, left, bottom, right, unlike the x, y order that vertex
    // takes.
    void quad(double top, double left, double bottom, double right) const
    {
        glBegin(GL_QUADS);
        vertex(left, top);
        vertex(right, top);
        vertex(right, bottom);
        vertex(left, bottom);
        glEnd();
    }
};

// Sets all the GL state the drawing functions rely on and hands back the projection they share.
// setViewport does nothing while the viewport is held, but the points are still computed against
// mViewport.
Projection begin(qorViewport& viewport)
{
    viewport.setViewport(viewport.mViewport);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (viewport.mFlipsY)
        glScalef(1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // qorLayerItem::drawLine switches to line mode and leaves it on during a line batch; without
    // this reset the filled boxes would come out as outlines.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    return Projection(viewport.mViewport);
}

// Undoes only the blending; the identity matrices, the disabled depth test and the fill mode stay
// as begin left them.
void end() { glDisable(GL_BLEND); }

// Corner centres and arc start angles: top-left, top-right, bottom-right, bottom-left.
struct Corner {
    double cx, cy, start;
};
// From its start angle each arc runs 90 degrees clockwise, so the corners follow one another
// around the box: the top-left one goes from 180 (left side) to 90 (top), the bottom-right one
// from 360 (right side) to 270 (bottom).
void corners(const qorRect& r, double c, Corner out[4])
{
    out[0] = {r.left + c, r.top + c, 180};
    out[1] = {r.right - c, r.top + c, 90};
    out[2] = {r.right - c, r.bottom - c, 360};
    out[3] = {r.left + c, r.bottom - c, 270};
}

void setColour(const qorVector4& c) { glColor4f(c.x, c.y, c.z, c.w); }

} // namespace

void body(qorViewport& viewport, const qorRect& r, const qorVector4& colour, float corner)
{
    const Projection p = begin(viewport);
    glLineWidth(1);
    setColour(colour);
    if (corner == 0) {
        p.quad(r.top, r.left, r.bottom, r.right);
        end();
        return;
    }
    const double c = corner;
    // One segment per pixel of radius: a radius of 8 gives 8 steps of 11.25 degrees, and step 8
    // ends exactly 90 degrees from the start.
    const int n = static_cast<int>(corner);
    Corner k[4];
    corners(r, c, k);
    for (const Corner& corner4 : k) {
        glBegin(GL_TRIANGLE_FAN);
        p.vertex(corner4.cx, corner4.cy);
        for (int i = 0; i <= n; ++i)
            p.arc(corner4.cx, corner4.cy, c, c, corner4.start - 90.0 * i / c);
        glEnd();
    }
    // The strips and the centre meet without overlapping, since a translucent colour would blend
    // twice where they did. For a box of 100 by 40 at the origin with radius 8, the top strip
    // covers x 8 to 92 and y 0 to 8, the centre x 8 to 92 and y 8 to 32.
    p.quad(r.top, k[0].cx, k[0].cy, k[1].cx);    // top strip
    p.quad(k[1].cy, k[1].cx, k[2].cy, r.right);  // right strip
    p.quad(k[3].cy, k[3].cx, r.bottom, k[2].cx); // bottom strip
    p.quad(k[0].cy, r.left, k[3].cy, k[0].cx);   // left strip
    p.quad(k[0].cy, k[0].cx, k[2].cy, k[2].cx);  // centre
    end();
}

void shadow(qorViewport& viewport, const qorRect& r, const qorVector4& colour, float corner, float size)
{
    const Projection p = begin(viewport);
    // A square box still gets a radius of 2 for its shadow, as the angle step below divides by
    // this value.
    const double b = corner != 0 ? corner : 2.0;
    const double s = size;
    const int n = static_cast<int>(b);
    // Same colour with zero alpha, so that only the opacity changes across the band, not the hue.
    const qorVector4 outer{colour.x, colour.y, colour.z, 0};
    Corner k[4];
    corners(r, b, k);
    // Outer radius per corner: the band reaches half as far on the left and top.
    const double rx[4] = {b + s / 2, b + s, b + s, b + s / 2};
    // These radii match the depth of the edge bands, so corners and edges join without a step.
    // With b = 8 and size = 6 the top-left corner reaches 11 by 11, the top-right 14 by 11, the
    // bottom-right 14 by 14 and the bottom-left 11 by 14.
    const double ry[4] = {b + s / 2, b + s / 2, b + s, b + s};
    for (int j = 0; j < 4; ++j) {
        glBegin(GL_TRIANGLE_STRIP);
        for (int i = 0; i <= n; ++i) {
            // Each angle gives an outer and an inner point in turn, which is the vertex order a
            // triangle strip needs to fill the ring.
            const double a = k[j].start - 90.0 * i / b;
            setColour(outer);
            p.arc(k[j].cx, k[j].cy, rx[j], ry[j], a);
            setColour(colour);
            p.arc(k[j].cx, k[j].cy, b, b, a);
        }
        glEnd();
        glBegin(GL_QUADS);
        // Each band runs along the box outline first and comes back along the outer edge in the
        // opposite direction; with both in the same direction the quad would cross itself.
        switch (j) {
        case 0: // top edge
            setColour(colour);
            p.vertex(k[0].cx, r.top);
            p.vertex(k[1].cx, r.top);
            setColour(outer);
            p.vertex(k[1].cx, r.top - s / 2);
            p.vertex(k[0].cx, r.top - s / 2);
            break;
        case 1: // right edge
            setColour(colour);
            p.vertex(r.right, k[1].cy);
            p.vertex(r.right, k[2].cy);
            setColour(outer);
            p.vertex(r.right + s, k[2].cy);
            p.vertex(r.right + s, k[1].cy);
            break;
        case 2: // bottom edge
            setColour(colour);
            p.vertex(k[2].cx, r.bottom);
            p.vertex(k[3].cx, r.bottom);
            setColour(outer);
            p.vertex(k[3].cx, r.bottom + s);
            p.vertex(k[2].cx, r.bottom + s);
            break;
        default: // left edge
            setColour(colour);
            p.vertex(r.left, k[3].cy);
            p.vertex(r.left, k[0].cy);
            setColour(outer);
            p.vertex(r.left - s / 2, k[0].cy);
            p.vertex(r.left - s / 2, k[3].cy);
            break;
        }
        glEnd();
    }
    end();
}

void border(qorViewport& viewport, const qorRect& r, const qorVector4& colour, float corner, int width)
{
    if (width < 1)
        return;
    const Projection p = begin(viewport);
    qorVector4 c = colour;
    // A pure black border is drawn as a very dark grey.
    if (c.x == 0 && c.y == 0 && c.z == 0)
        c = {0.01f, 0.01f, 0.01f, colour.w};
    setColour(c);
    glLineWidth(static_cast<float>(width));
    const double cr = corner;
    Corner k[4];
    corners(r, cr, k);
    // Twice as many steps as in the filled body: a radius of 8 gives 16 segments of 5.625 degrees.
    const int n = 2 * static_cast<int>(corner);
    // The edge that follows each corner, clockwise from the top.
    const double edges[4][4] = {{r.left + cr, r.top, r.right - cr, r.top},
                                {r.right, r.top + cr, r.right, r.bottom - cr},
                                {r.right - cr, r.bottom, r.left + cr, r.bottom},
                                {r.left, r.bottom - cr, r.left, r.top + cr}};
    for (int j = 0; j < 4; ++j) {
        // Without a radius the edges already meet in the corners, and the arc's angle step would
        // divide by zero.
        if (corner != 0) {
            glBegin(GL_LINE_STRIP);
            for (int i = 0; i <= n; ++i)
                p.arc(k[j].cx, k[j].cy, cr, cr, k[j].start - 90.0 * i / (2 * cr));
            glEnd();
        }
        glBegin(GL_LINES);
        p.vertex(edges[j][0], edges[j][1]);
        p.vertex(edges[j][2], edges[j][3]);
        glEnd();
    }
    end();
}

qorVector4 disabledColour(const qorVector4& colour)
{
    qorVector4 out = colour;
    // All three components must be below 0.2 to count as dark: 0.1, 0.1, 0.1 becomes 0.15 each,
    // while 0.8, 0.1, 0.1 takes the other branch and becomes 0.56, 0.07, 0.07.
    if (colour.x < 0.2f && colour.y < 0.2f && colour.z < 0.2f) {
        out.x = std::min(1.0f, colour.x * 1.5f);
        out.y = std::min(1.0f, colour.y * 1.5f);
        out.z = std::min(1.0f, colour.z * 1.5f);
    } else {
        out.x = colour.x * 0.7f;
        out.y = colour.y * 0.7f;
        out.z = colour.z * 0.7f;
    }
    return out;
}

} // namespace qorBoxPainting
