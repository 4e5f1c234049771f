// Writes the viewer's own pictures into an "assets" folder: the buttons of the side-panel
// header, the file buttons and sign-off badges of thumbnail tiles, the thumbnail bar's
// scroll arrows, the context menu's toggles, the caching badge's background and download
// icon, the calibrate button's states (all 8-bit RGBA PNG below "toolbar", on a clear
// background, at the size the viewer draws them), the frame around the open panel's button
// ("frame.png"), the channels panel's row pictures (move arrows, show/hide box, metallic and
// full-opacity switches, the scroll bar's up arrow) and its simulated-channel warning
// ("warning.tif"), the radio buttons' marks and the lightness slider's thumb of the panes
// under a row, and "toolbar/missing_icon.jpg", the grey picture that stands in for a
// thumbnail the server did not deliver; also the notes and sign-offs panels' "+", the
// floating bar's and title bar's window buttons, the validation's report button, the
// measurement strip's cursor frames, the window icon, a new row's banner, and the measuring
// window's lights and its USB warning.
#include "qor_overdraw/generators/pngWriter.h"
#include "qor_overdraw/generators/tiffWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio> // before jpeglib.h, which uses FILE and size_t unprepared
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <jpeglib.h>

namespace {

struct Colour {
    float r, g, b, a = 255;
};

Colour grey(float v, float a = 255) { return {v, v, v, a}; }

// A shape answers whether a point, in pixels from the picture's top left, is inside it.
using Shape = std::function<bool(float, float)>;

struct Point {
    float x, y;
};

Shape disc(float cx, float cy, float r)
{
    return [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

Shape ring(float cx, float cy, float r, float width)
{
    return [=](float x, float y) { return std::fabs(std::hypot(x - cx, y - cy) - r) <= width * 0.5f; };
}

// The stretch of a ring from angle `from` counter-clockwise to `to`, in degrees with 0 to the
// right and 90 up.
Shape arc(float cx, float cy, float r, float width, float from, float to)
{
    return [=](float x, float y) {
        if (std::fabs(std::hypot(x - cx, y - cy) - r) > width * 0.5f)
            return false;
        float angle = std::atan2(cy - y, x - cx) * 180.0f / 3.14159265f;
        if (angle < from)
            angle += 360;
        return angle <= to;
    };
}

// A stroke with round ends.
Shape segment(Point a, Point b, float width)
{
    return [=](float x, float y) {
        const float dx = b.x - a.x, dy = b.y - a.y;
        const float t = std::clamp(((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
        return std::hypot(x - a.x - t * dx, y - a.y - t * dy) <= width * 0.5f;
    };
}

Shape polyline(std::vector<Point> points, float width)
{
    std::vector<Shape> strokes;
    for (size_t i = 1; i < points.size(); ++i)
        strokes.push_back(segment(points[i - 1], points[i], width));
    return [=](float x, float y) {
        return std::any_of(strokes.begin(), strokes.end(), [&](const Shape& s) { return s(x, y); });
    };
}

// Even-odd fill of a closed outline.
Shape polygon(std::vector<Point> points)
{
    return [=](float x, float y) {
        bool inside = false;
        for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            const Point& p = points[i];
            const Point& q = points[j];
            if ((p.y > y) != (q.y > y) && x < (q.x - p.x) * (y - p.y) / (q.y - p.y) + p.x)
                inside = !inside;
        }
        return inside;
    };
}

Shape roundRect(float left, float top, float right, float bottom, float radius)
{
    return [=](float x, float y) {
        if (x < left || x > right || y < top || y > bottom)
            return false;
        const float dx = std::max({left + radius - x, 0.0f, x - (right - radius)});
        const float dy = std::max({top + radius - y, 0.0f, y - (bottom - radius)});
        return dx * dx + dy * dy <= radius * radius;
    };
}

Shape roundRectOutline(float left, float top, float right, float bottom, float radius, float width)
{
    const Shape outer = roundRect(left, top, right, bottom, radius);
    const Shape inner =
        roundRect(left + width, top + width, right - width, bottom - width, std::max(radius - width, 0.0f));
    return [=](float x, float y) { return outer(x, y) && !inner(x, y); };
}

Shape unite(std::vector<Shape> shapes)
{
    return [=](float x, float y) {
        return std::any_of(shapes.begin(), shapes.end(), [&](const Shape& s) { return s(x, y); });
    };
}

Shape subtract(Shape from, Shape hole)
{
    return [=](float x, float y) { return from(x, y) && !hole(x, y); };
}

// A picture in straight (not premultiplied) RGBA; shapes are laid over what is there with
// their coverage, sampled 4 x 4 per pixel so that edges are smooth.
class Canvas {
public:
    Canvas(int width, int height) : mWidth(width), mHeight(height), mPixels(size_t(width) * height * 4, 0.0f) {}

    int width() const { return mWidth; }
    int height() const { return mHeight; }

    void fill(const Shape& shape, Colour c)
    {
        for (int y = 0; y < mHeight; ++y)
            for (int x = 0; x < mWidth; ++x) {
                int hits = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx)
                        if (shape(x + 0.125f + sx * 0.25f, y + 0.125f + sy * 0.25f))
                            ++hits;
                if (hits)
                    over(x, y, c, hits / 16.0f * c.a / 255.0f);
            }
    }

    std::vector<uint8_t> rgba8() const
    {
        std::vector<uint8_t> out(mPixels.size());
        for (size_t i = 0; i < mPixels.size(); ++i)
            out[i] = static_cast<uint8_t>(std::lround(std::clamp(mPixels[i], 0.0f, 255.0f)));
        return out;
    }

private:
    void over(int x, int y, Colour c, float alpha)
    {
        float* p = &mPixels[(size_t(y) * mWidth + x) * 4];
        const float below = p[3] / 255.0f;
        const float out = alpha + below * (1 - alpha);
        if (out <= 0)
            return;
        const float mix[3] = {c.r, c.g, c.b};
        for (int i = 0; i < 3; ++i)
            p[i] = (mix[i] * alpha + p[i] * below * (1 - alpha)) / out;
        p[3] = out * 255.0f;
    }

    int mWidth, mHeight;
    std::vector<float> mPixels;
};

// ---- the side-panel header (buttons 26 x 26, on the header's dark grey) ----

const Colour kButton = grey(215);
const Colour kButtonGrayed = grey(215, 90);
const Colour kLit = {255, 190, 60};

void drawInfos(Canvas& c, Colour ink)
{
    c.fill(ring(13, 13, 10, 2), ink);
    c.fill(disc(13, 8, 1.7f), ink);
    c.fill(segment({13, 11.5f}, {13, 18.5f}, 2.6f), ink);
}

void drawChannels(Canvas& c, Colour ink)
{
    c.fill(unite({ring(13, 9, 5.5f, 1.8f), ring(9.3f, 15.5f, 5.5f, 1.8f), ring(16.7f, 15.5f, 5.5f, 1.8f)}), ink);
}

// A ruler with ticks of two lengths.
void drawMeasure(Canvas& c, Colour ink)
{
    std::vector<Shape> parts{roundRectOutline(2.5f, 8.5f, 23.5f, 17.5f, 1.5f, 1.8f)};
    for (int i = 0; i < 5; ++i) {
        const float x = 6 + i * 3.5f;
        parts.push_back(segment({x, 9}, {x, i % 2 ? 12.0f : 14.0f}, 1.4f));
    }
    c.fill(unite(parts), ink);
}

// A speech bubble with two lines of text.
void drawNotes(Canvas& c, Colour ink)
{
    c.fill(unite({roundRectOutline(3, 4, 23, 18, 4, 1.8f), polygon({{7.5f, 17}, {7.5f, 23}, {13, 17}}),
                  segment({7.5f, 9}, {18.5f, 9}, 1.6f), segment({7.5f, 13}, {15, 13}, 1.6f)}),
           ink);
}

// A clipboard with a check mark.
void drawSignoffs(Canvas& c, Colour ink)
{
    c.fill(unite({roundRectOutline(5, 4, 21, 23.5f, 2, 1.8f), roundRect(9, 2.5f, 17, 6.5f, 1.5f),
                  polyline({{8.5f, 14.5f}, {11.8f, 17.8f}, {17.5f, 10.5f}}, 2.2f)}),
           ink);
}

// The letters "fx".
void drawFx(Canvas& c, Colour ink)
{
    c.fill(unite({arc(11.5f, 8.5f, 3.5f, 2.2f, 20, 180), segment({8, 8.5f}, {8, 21}, 2.2f),
                  segment({5, 12.5f}, {11.5f, 12.5f}, 2), segment({13.5f, 13}, {20.5f, 21}, 2.2f),
                  segment({20.5f, 13}, {13.5f, 21}, 2.2f)}),
           ink);
}

// A padlock, 34 x 34; the open one has its shackle raised and free on the left.
void drawLock(Canvas& c, Colour ink, bool locked)
{
    const Shape keyhole = unite({disc(17, 20.5f, 2), segment({17, 21}, {17, 25}, 1.6f)});
    c.fill(subtract(roundRect(8, 15, 26, 29, 2.5f), keyhole), ink);
    const float top = locked ? 11.5f : 7.5f;
    std::vector<Shape> shackle{arc(17, top, 5.5f, 2.6f, 0, 180), segment({22.5f, top}, {22.5f, 15.5f}, 2.6f)};
    shackle.push_back(segment({11.5f, top}, {11.5f, locked ? 15.5f : 10}, 2.6f));
    c.fill(unite(shackle), ink);
}

// A magnifying glass, 15 x 17.
void drawSearch(Canvas& c)
{
    c.fill(unite({ring(6, 6.5f, 4.3f, 1.8f), segment({9.3f, 10}, {13.2f, 14.8f}, 2.6f)}), grey(200));
}

// ---- the search field's buttons and the status filter (16 x 16) ----

void drawClear(Canvas& c, Colour ink)
{
    const Shape cross =
        unite({segment({5.3f, 5.3f}, {10.7f, 10.7f}, 1.7f), segment({10.7f, 5.3f}, {5.3f, 10.7f}, 1.7f)});
    c.fill(subtract(disc(8, 8, 6.8f), cross), ink);
}

// A note row's delete button: a waste bin, its lid and handle above the body, three
// slots down the body cut out.
void drawDelete(Canvas& c, Colour ink)
{
    const Shape body = polygon({{3.5f, 5}, {12.5f, 5}, {11.5f, 15}, {4.5f, 15}});
    const Shape slots =
        unite({segment({6.2f, 7}, {6.5f, 13}, 1), segment({8, 7}, {8, 13}, 1), segment({9.8f, 7}, {9.5f, 13}, 1)});
    c.fill(unite({subtract(body, slots), roundRect(2, 2.5f, 14, 4, 0.5f), roundRect(6, 1, 10, 2.5f, 0.5f)}), ink);
}

// The white-point wheel's L* step buttons: a disc with a minus or a plus cut out.
void drawStep(Canvas& c, bool plus)
{
    Shape sign = segment({4.5f, 8}, {11.5f, 8}, 2);
    if (plus)
        sign = unite({sign, segment({8, 4.5f}, {8, 11.5f}, 2)});
    c.fill(subtract(disc(8, 8, 7), sign), grey(200));
}

// Two sheets, one over the other.
void drawCopy(Canvas& c, Colour ink)
{
    c.fill(subtract(roundRectOutline(1.5f, 1.5f, 10, 11, 1.5f, 1.4f), roundRect(5, 4.5f, 15.5f, 15.5f, 1.5f)), ink);
    c.fill(roundRectOutline(6, 5, 14.5f, 14.5f, 1.5f, 1.4f), ink);
}

// A funnel.
void drawFilter(Canvas& c, Colour ink)
{
    c.fill(polygon({{2, 3}, {14, 3}, {9.5f, 8.5f}, {9.5f, 13.5f}, {6.5f, 12}, {6.5f, 8.5f}}), ink);
}

// ---- the thumbnail bar ----

// A triangle 6 wide and 10 high, pointing left or right.
void drawSideArrow(Canvas& c, Colour ink, bool right)
{
    c.fill(right ? polygon({{11, 8}, {5, 3}, {5, 13}}) : polygon({{5, 8}, {11, 3}, {11, 13}}), ink);
}

// The button of a multi-page file at the right edge of its first page's tile, 16 x 32: a
// tab pointing right while the pages are hidden, a green one pointing back once they show.
void drawFileButton(Canvas& c, bool open)
{
    c.fill(roundRect(1, 1, 15, 31, 3), open ? Colour{40, 140, 60, 235} : grey(70, 235));
    c.fill(roundRectOutline(1, 1, 15, 31, 3, 1), grey(170));
    const std::vector<Point> chevron =
        open ? std::vector<Point>{{10, 11}, {5.5f, 16}, {10, 21}} : std::vector<Point>{{6, 11}, {10.5f, 16}, {6, 21}};
    c.fill(polyline(chevron, 2), grey(255));
}

// The folder tiles of the thumbnail strip, 64 x 64: a folder with its tab, lighter while
// pressed; the way back to the root carries a house.
void drawFolder(Canvas& c, Colour body, bool home)
{
    c.fill(roundRect(6, 12, 30, 22, 3), body);
    c.fill(roundRect(6, 18, 58, 54, 4), body);
    c.fill(roundRectOutline(6, 18, 58, 54, 4, 2), grey(235));
    if (home) {
        c.fill(polygon({{32, 24}, {20, 35}, {44, 35}}), grey(60));
        c.fill(roundRect(23, 35, 41, 48, 1), grey(60));
    }
}

// ---- sign-off badges (16 x 16): a disc in the sign-off model "6.2", a rounded square in
// the older ones, each with a darker rim and a white mark ----

enum class Mark { Check, Cross, Clock, Star, Dots };

void drawBadge(Canvas& c, bool model62, Colour fill, Mark mark)
{
    const Colour rim{fill.r * 0.6f, fill.g * 0.6f, fill.b * 0.6f};
    if (model62) {
        c.fill(disc(8, 8, 7.5f), rim);
        c.fill(disc(8, 8, 6.5f), fill);
    } else {
        c.fill(roundRect(0.5f, 0.5f, 15.5f, 15.5f, 3), rim);
        c.fill(roundRect(1.5f, 1.5f, 14.5f, 14.5f, 2), fill);
    }
    const Colour white = grey(255);
    switch (mark) {
    case Mark::Check: c.fill(polyline({{4.5f, 8.3f}, {7, 10.8f}, {11.5f, 5.5f}}, 2), white); break;
    case Mark::Cross:
        c.fill(unite({segment({5.2f, 5.2f}, {10.8f, 10.8f}, 2), segment({10.8f, 5.2f}, {5.2f, 10.8f}, 2)}), white);
        break;
    case Mark::Clock:
        c.fill(unite({segment({8, 8}, {8, 4.3f}, 1.6f), segment({8, 8}, {11, 9.7f}, 1.6f)}), white);
        break;
    case Mark::Star: {
        std::vector<Point> star;
        for (int i = 0; i < 10; ++i) {
            const float r = i % 2 ? 2.2f : 5.2f, angle = (90 + i * 36) * 3.14159265f / 180;
            star.push_back({8 + r * std::cos(angle), 8.4f - r * std::sin(angle)});
        }
        c.fill(polygon(star), white);
        break;
    }
    case Mark::Dots: c.fill(unite({disc(4.8f, 8, 1.3f), disc(8, 8, 1.3f), disc(11.2f, 8, 1.3f)}), white); break;
    }
}

const Colour kAccepted{46, 160, 67}, kRejected{210, 50, 45}, kInReview{235, 150, 30}, kNew{50, 120, 220},
    kPending{130, 130, 130}, kComplete{40, 100, 190};

// ---- the context menu's toggles (32 x 32): a switch off, on, and neither ----

void drawToggle(Canvas& c, int state)
{
    if (state == 0) {
        c.fill(roundRect(3, 10, 29, 22, 6), grey(110));
        c.fill(disc(9, 16, 5), grey(235));
    } else if (state == 1) {
        c.fill(roundRect(3, 10, 29, 22, 6), Colour{60, 170, 90});
        c.fill(disc(23, 16, 5), grey(255));
    } else {
        c.fill(roundRectOutline(3, 10, 29, 22, 6, 1.5f), grey(110));
        c.fill(disc(16, 16, 4), grey(140));
    }
}

// ---- the caching badge: a dark rounded square (256 x 256) and a download arrow (16 x 16) ----

void drawProgressBackground(Canvas& c)
{
    c.fill(roundRect(8, 8, 248, 248, 40), Colour{30, 30, 40, 200});
    c.fill(roundRectOutline(8, 8, 248, 248, 40, 4), grey(255, 120));
}

void drawDownload(Canvas& c)
{
    c.fill(segment({8, 2}, {8, 11}, 2.5f), grey(255));
    c.fill(polyline({{3.5f, 7}, {8, 11.5f}, {12.5f, 7}}, 2.5f), grey(255));
    c.fill(segment({3, 14}, {13, 14}, 2), grey(255));
}

// The frame around the button of the open panel, 32 x 32: the button sits 3 in from the
// left and 2 from the top.
void drawPanelFrame(Canvas& c)
{
    c.fill(roundRect(1, 0.5f, 31, 30, 4), grey(255, 40));
    c.fill(roundRectOutline(1, 0.5f, 31, 30, 4, 1.5f), grey(255, 210));
}

// The tool bar's calibrate button, 34 x 34: a display whose screen shows the calibration
// state in its colour; the pressed form has a lit frame. The count-down form leaves the
// middle of the screen dark for the hours the button writes over it.
void drawCalibrate(Canvas& c, Colour screen, bool lit, bool countDown)
{
    const Colour frame = lit ? kLit : grey(200);
    c.fill(roundRectOutline(4, 6, 30, 25, 3, 2.5f), frame);
    c.fill(roundRect(7, 9, 27, 22, 1), screen);
    if (countDown)
        c.fill(roundRect(11, 11, 23, 20, 1), grey(30));
    c.fill(roundRect(15, 25, 19, 28, 0), frame);
    c.fill(roundRect(10, 28, 24, 30.5f, 1), frame);
}

// The monitor status dialog's identify icon: an "i" on a disc, white on grey, and on the
// lit colour while pressed.
void drawSmallInfo(Canvas& c, Colour background)
{
    c.fill(disc(11, 11, 10), background);
    c.fill(disc(11, 6.5f, 1.6f), grey(255));
    c.fill(segment({11, 9.5f}, {11, 16.5f}, 2.4f), grey(255));
}

// The desktop configuration button: two screens side by side on their stands.
void drawDesktop(Canvas& c, Colour ink)
{
    c.fill(roundRectOutline(2, 8, 16, 19, 1.5f, 1.8f), ink);
    c.fill(roundRectOutline(16, 6, 30, 19, 1.5f, 1.8f), ink);
    c.fill(roundRect(7, 19, 11, 22, 0), ink);
    c.fill(roundRect(21, 19, 25, 22, 0), ink);
    c.fill(roundRect(5, 22, 27, 24, 0.8f), ink);
}

// The sensor prompt's picture of an instrument with a calibration dial: the body seen from
// above, the dial turned to the calibration mark, and an arrow showing which way to turn it.
void drawSensorDial(Canvas& c)
{
    c.fill(roundRect(24, 14, 104, 114, 22), grey(70));
    c.fill(roundRectOutline(24, 14, 104, 114, 22, 3), grey(190));
    c.fill(disc(64, 64, 30), grey(40));
    c.fill(ring(64, 64, 30, 4), grey(210));
    // The dial's pointer at the calibration mark.
    c.fill(segment({64, 64}, {64, 40}, 6), grey(235));
    c.fill(disc(64, 26, 5), kLit);
    // The turn to make.
    c.fill(arc(64, 64, 44, 4, 25, 75), kLit);
    c.fill(polygon({{79, 13}, {79, 30}, {68, 21}}), kLit);
}

// ---- the channels panel's rows ----

// The row's move arrows and the scroll bar's up arrow, 16 x 16: a triangle pointing up or
// down.
void drawUpDown(Canvas& c, Colour ink, bool up)
{
    c.fill(up ? polygon({{8, 4}, {13, 11}, {3, 11}}) : polygon({{8, 12}, {13, 5}, {3, 5}}), ink);
}

// The show/hide box, 16 x 16: an empty box, and a lit box with a check mark.
void drawCheckbox(Canvas& c, bool on)
{
    if (on) {
        c.fill(roundRect(1.5f, 1.5f, 14.5f, 14.5f, 2.5f), kLit);
        c.fill(polyline({{4, 8.5f}, {7, 11.5f}, {12, 4.5f}}, 2.2f), grey(30));
    } else {
        c.fill(roundRect(1.5f, 1.5f, 14.5f, 14.5f, 2.5f), grey(40, 160));
        c.fill(roundRectOutline(1.5f, 1.5f, 14.5f, 14.5f, 2.5f, 1.5f), grey(200));
    }
}

// ---- the panes under a channel row ----

// The radio buttons' marks, 16 x 16: a ring, and a lit ring with a dot when chosen.
void drawRadio(Canvas& c, bool on)
{
    c.fill(disc(8, 8, 6.5f), grey(40, 160));
    c.fill(ring(8, 8, 6, 1.5f), on ? kLit : grey(200));
    if (on)
        c.fill(disc(8, 8, 3.2f), kLit);
}

// The lightness slider's thumb, 16 x 16: a rounded bar across, lit while held.
void drawSliderThumb(Canvas& c, bool down)
{
    c.fill(roundRect(1, 5, 15, 11, 2.5f), down ? kLit : grey(210));
    c.fill(roundRectOutline(1, 5, 15, 11, 2.5f, 1), grey(60));
}

// The metallic ink switch, 25 x 25: a disc with a highlight, grey when off, lit when on.
void drawMetallic(Canvas& c, Colour ink)
{
    c.fill(disc(12.5f, 12.5f, 9), ink);
    c.fill(ring(12.5f, 12.5f, 9, 1.2f), grey(40, 200));
    c.fill(arc(12.5f, 12.5f, 5.5f, 1.8f, 100, 170), grey(255, 220));
}

// The full-opacity switch, 25 x 25: a square half filled with ink, the other half outlined.
void drawOpacity(Canvas& c, Colour ink)
{
    c.fill(roundRectOutline(4, 4, 21, 21, 2, 1.6f), ink);
    c.fill(polygon({{4, 4}, {21, 4}, {4, 21}}), ink);
}

// The effects panel's reset buttons, 17 x 17: a circular arrow.
void drawReset(Canvas& c, Colour ink)
{
    c.fill(arc(8.5f, 8.5f, 5.5f, 1.8f, 60, 350), ink);
    c.fill(polygon({{11.5f, 1.5f}, {15.5f, 5.5f}, {10, 7}}), ink);
}

// The simulated-channel warning, 16 x 16: an exclamation mark on an amber triangle.
void drawWarning(Canvas& c)
{
    c.fill(polygon({{8, 1}, {15.5f, 14.5f}, {0.5f, 14.5f}}), Colour{245, 175, 30});
    c.fill(segment({8, 5.5f}, {8, 9.5f}, 2), grey(20));
    c.fill(disc(8, 12, 1.2f), grey(20));
}

// ---- the note tool bar's markup tools (32 x 32, on the strip's near black) ----

void drawPinTool(Canvas& c, Colour ink)
{
    c.fill(unite({disc(16, 11, 6), segment({16, 15}, {16, 28}, 2.2f)}), ink);
    c.fill(disc(14, 9, 1.8f), grey(30, 200));
}

void drawEyedropperTool(Canvas& c, Colour ink)
{
    c.fill(unite({segment({8, 24}, {20, 12}, 3.2f), roundRect(19, 6, 26, 13, 2.5f), segment({6, 26}, {8, 24}, 1.6f)}),
           ink);
}

void drawRectangleTool(Canvas& c, Colour ink) { c.fill(roundRectOutline(6, 9, 26, 23, 0.5f, 2.2f), ink); }

void drawOvalTool(Canvas& c, Colour ink)
{
    c.fill(subtract(
               [](float x, float y) {
                   const float dx = (x - 16) / 10.5f, dy = (y - 16) / 7.5f;
                   return dx * dx + dy * dy <= 1;
               },
               [](float x, float y) {
                   const float dx = (x - 16) / 8.3f, dy = (y - 16) / 5.3f;
                   return dx * dx + dy * dy <= 1;
               }),
           ink);
}

void drawPencilTool(Canvas& c, Colour ink)
{
    c.fill(unite({segment({10, 22}, {23, 9}, 4), polygon({{6.5f, 25.5f}, {8.2f, 19.8f}, {12.2f, 23.8f}})}), ink);
}

void drawMeasureTool(Canvas& c, Colour ink)
{
    c.fill(unite({segment({6, 16}, {26, 16}, 2), segment({6, 11}, {6, 21}, 2), segment({26, 11}, {26, 21}, 2),
                  polygon({{9, 16}, {13, 13}, {13, 19}}), polygon({{23, 16}, {19, 13}, {19, 19}})}),
           ink);
}

// The dragged colour's no-drop mark, 30 x 30: a red ring crossed by a bar.
void drawForbid(Canvas& c)
{
    c.fill(ring(15, 15, 11, 3), Colour{210, 40, 40});
    c.fill(segment({7.5f, 7.5f}, {22.5f, 22.5f}, 3), Colour{210, 40, 40});
}

// ---- the print dialog ----

// The orientation choices, 38 x 38: a sheet upright or on its side, its corner folded, with
// lines of text across it; lit when chosen.
void drawPageOrientation(Canvas& c, Colour ink, bool landscape)
{
    const float left = landscape ? 4 : 10, top = landscape ? 10 : 4;
    const float right = landscape ? 34 : 28, bottom = landscape ? 28 : 34;
    const float fold = 7;
    c.fill(polyline({{right - fold, top},
                     {left, top},
                     {left, bottom},
                     {right, bottom},
                     {right, top + fold},
                     {right - fold, top},
                     {right - fold, top + fold},
                     {right, top + fold}},
                    2),
           ink);
    for (float y = top + fold + 4; y < bottom - 3; y += 4)
        c.fill(segment({left + 4, y}, {right - 4, y}, 1.5f), ink);
}

// ---- buttons and marks of the panels, bars and dialogs ----

// The notes and sign-offs panels' "+", 32 x 32: a ring with a plus across it.
void drawAdd(Canvas& c, Colour ink)
{
    c.fill(unite({ring(16, 16, 12, 2.5f), segment({16, 9}, {16, 23}, 3), segment({9, 16}, {23, 16}, 3)}), ink);
}

// The floating bar's window buttons and the title bar's minimise button, 16 x 16.
void drawClose(Canvas& c, Colour ink)
{
    c.fill(unite({segment({4, 4}, {12, 12}, 2), segment({12, 4}, {4, 12}, 2)}), ink);
}

void drawMinimize(Canvas& c, Colour ink) { c.fill(segment({4, 11}, {12, 11}, 2), ink); }

void drawFullscreen(Canvas& c, Colour ink) { c.fill(roundRectOutline(3, 3, 13, 13, 1, 1.8f), ink); }

// The validation's report button, 34 x 34: a sheet with lines of text.
void drawReport(Canvas& c, Colour ink)
{
    c.fill(roundRectOutline(9, 5, 25, 29, 1.5f, 2), ink);
    for (float y = 11; y < 26; y += 4)
        c.fill(segment({12.5f, y}, {21.5f, y}, 1.5f), ink);
}

// The measurement strip's cursor frames, stretched over the chosen swatch: an outline only.
void drawSwatchFrame(Canvas& c, Colour ink) { c.fill(roundRectOutline(0, 0, 32, 32, 0, 3), ink); }

// The window's icon, 64 x 64: a proof sheet with a colour wedge across it.
void drawWindowIcon(Canvas& c)
{
    c.fill(roundRect(6, 4, 58, 60, 6), grey(235));
    const Colour wedge[] = {{0, 170, 230}, {230, 0, 130}, {250, 220, 0}, {30, 30, 30}};
    for (int i = 0; i < 4; ++i)
        c.fill(roundRect(12 + 10.5f * i, 36, 21 + 10.5f * i, 52, 1), wedge[i]);
    c.fill(disc(32, 20, 9), Colour{255, 190, 60});
}

// The corner banner of a new row, 32 x 32: a red triangle in the top right corner.
void drawNewBanner(Canvas& c)
{
    c.fill(polygon({{8, 0}, {32, 0}, {32, 24}}), Colour{220, 50, 40});
    c.fill(disc(25, 7, 2.5f), grey(255));
}

// The measuring window's state lights, 16 x 16.
void drawLed(Canvas& c, Colour light)
{
    c.fill(disc(8, 8, 6.5f), grey(40));
    c.fill(disc(8, 8, 5), light);
    c.fill(disc(6.5f, 6.5f, 1.5f), grey(255, 140));
}

// The measuring window's warning that the instrument's USB link is gone, 700 x 200: a plug
// with its cable cut, under a warning sign; the window writes the words below it.
void drawUsbWarning(Canvas& c)
{
    const Colour ink = grey(90);
    c.fill(roundRect(250, 85, 330, 125, 6), ink);
    c.fill(roundRect(330, 95, 360, 100, 0), ink);
    c.fill(roundRect(330, 110, 360, 115, 0), ink);
    c.fill(segment({120, 105}, {235, 105}, 8), ink);
    c.fill(segment({460, 105}, {580, 105}, 8), ink);
    c.fill(roundRect(440, 80, 460, 130, 3), ink);
    c.fill(polygon({{405, 55}, {440, 150}, {370, 150}}), Colour{245, 175, 30});
    c.fill(segment({405, 85}, {405, 120}, 8), grey(20));
    c.fill(disc(405, 136, 5), grey(20));
}

// The title bar's hide button, 16 x 16: a chevron pointing up.
void drawHide(Canvas& c, Colour ink) { c.fill(polyline({{4, 10}, {8, 6}, {12, 10}}, 2), ink); }

struct Picture {
    std::string name; // below the assets folder
    int width, height;
    std::function<void(Canvas&)> draw;
};

// ---- the tool bar's buttons: one glyph each, drawn on 34 x 34 ----

Shape triangle(float tipX, float baseX, float cy, float half)
{
    return polygon({{tipX, cy}, {baseX, cy - half}, {baseX, cy + half}});
}

Shape toolbarGlyph(const std::string& stem)
{
    if (stem == "but_refresh")
        return unite({arc(17, 17, 9, 3, 40, 320), polygon({{22, 4}, {30, 11}, {20, 14}})});
    if (stem == "link")
        return unite({ring(12, 17, 6, 3), ring(22, 17, 6, 3)});
    if (stem == "but_first_page")
        return unite({roundRect(8, 9, 11, 25, 0), triangle(12, 26, 17, 8)});
    if (stem == "but_last_page")
        return unite({roundRect(23, 9, 26, 25, 0), triangle(22, 8, 17, 8)});
    if (stem == "but_nav_farleft")
        return unite({triangle(5, 17, 17, 8), triangle(17, 29, 17, 8)});
    if (stem == "but_nav_farright")
        return unite({triangle(29, 17, 17, 8), triangle(17, 5, 17, 8)});
    if (stem == "but_nav_left")
        return triangle(9, 25, 17, 9);
    if (stem == "but_nav_right")
        return triangle(25, 9, 17, 9);
    if (stem == "but_nav_center")
        return unite({ring(17, 17, 10, 3), triangle(10, 22, 17, 5)});
    if (stem == "but_rotate")
        return unite({arc(17, 18, 9, 3, 100, 360), polygon({{10, 4}, {19, 9}, {10, 14}})});
    if (stem == "but_fit")
        return unite({polyline({{6, 13}, {6, 6}, {13, 6}}, 3), polyline({{21, 6}, {28, 6}, {28, 13}}, 3),
                      polyline({{6, 21}, {6, 28}, {13, 28}}, 3), polyline({{21, 28}, {28, 28}, {28, 21}}, 3)});
    if (stem == "but_actualsize")
        return unite({roundRectOutline(6, 6, 28, 28, 1, 2.5f), roundRect(12, 12, 22, 22, 0)});
    if (stem == "but_tic")
        return unite({disc(17, 21, 7), polygon({{17, 5}, {11, 18}, {23, 18}})});
    if (stem == "but_gamut")
        return subtract(polygon({{17, 5}, {29, 28}, {5, 28}}), polygon({{17, 11}, {24, 25}, {10, 25}}));
    if (stem == "but_measure_lg")
        return unite({segment({5, 17}, {29, 17}, 2), segment({5, 11}, {5, 23}, 2), segment({29, 11}, {29, 23}, 2),
                      triangle(8, 13, 17, 3.5f), triangle(26, 21, 17, 3.5f)});
    if (stem == "but_compare_mode")
        return unite({roundRectOutline(4, 9, 16, 25, 1, 2.5f), roundRectOutline(18, 9, 30, 25, 1, 2.5f)});
    if (stem == "but_print")
        return unite(
            {roundRect(5, 13, 29, 24, 2), roundRect(10, 6, 24, 12, 0), roundRectOutline(10, 21, 24, 29, 0, 2)});
    if (stem == "but_download_arrow")
        return unite(
            {roundRect(15, 5, 19, 17, 0), polygon({{9, 16}, {25, 16}, {17, 24}}), roundRect(7, 26, 27, 29, 0)});
    if (stem == "but_mail")
        return unite({roundRectOutline(5, 9, 29, 25, 1, 2.5f), polyline({{6, 10}, {17, 19}, {28, 10}}, 2.5f)});
    if (stem == "but_flash_comparison")
        return polygon({{20, 3}, {8, 19}, {16, 19}, {13, 31}, {26, 14}, {18, 14}});
    if (stem == "but_mask_differences")
        return subtract(unite({disc(13, 17, 8), disc(21, 17, 8)}),
                        [](float x, float y) { return disc(13, 17, 8)(x, y) && disc(21, 17, 8)(x, y); });
    if (stem == "but_mask_similar")
        return unite({ring(13, 17, 8, 2), ring(21, 17, 8, 2),
                      [](float x, float y) { return disc(13, 17, 8)(x, y) && disc(21, 17, 8)(x, y); }});
    if (stem == "but_booth_bright")
        return unite({disc(17, 17, 6), ring(17, 17, 11, 2)});
    if (stem == "but_booth_dim")
        return subtract(disc(17, 17, 10), disc(22, 13, 9));
    if (stem == "proofLight")
        return unite(
            {roundRectOutline(5, 6, 29, 23, 1, 2.5f), roundRect(14, 24, 20, 28, 0), roundRect(10, 28, 24, 30, 0)});
    return roundRectOutline(7, 7, 27, 27, 3, 2.5f);
}

// The three states of a bar button: normal, selected (lit) and disabled.
void addToolbarButtons(std::vector<Picture>& out)
{
    struct Stem {
        const char* stem;
        const char* selected; // the selected picture's suffix
        const char* disabled; // the disabled picture's suffix
    };
    static const Stem kStems[] = {
        {"but_refresh", "_down", nullptr},
        {"link", "_lit", "_lit_disabled"},
        {"but_first_page", "_selected", "_disabled"},
        {"but_last_page", "_selected", "_disabled"},
        {"but_nav_farleft", nullptr, "_disabled"},
        {"but_nav_farright", nullptr, "_disabled"},
        {"but_nav_left", nullptr, "_disabled"},
        {"but_nav_right", nullptr, "_disabled"},
        {"but_nav_center", "_selected", "_disabled"},
        {"but_rotate", "_lit", "_disabled"},
        {"but_fit", "_lit", "_disabled"},
        {"but_actualsize", "_lit", "_disabled"},
        {"but_tic", "_lit", "_disabled"},
        {"but_gamut", "_lit", "_disabled"},
        {"but_measure_lg", "_selected", "_disabled"},
        {"but_compare_mode", nullptr, nullptr},
        {"but_print", "_selected", "_disabled"},
        {"but_download_arrow", "_selected", "_disabled"},
        {"but_mail", "_down", "_disabled"},
        {"but_flash_comparison", "_down", "_disabled"},
        {"but_mask_differences", "_down", "_disabled"},
        {"but_mask_similar", "_down", "_disabled"},
        {"but_booth_bright", nullptr, "_disabled"},
        {"but_booth_dim", nullptr, "_disabled"},
        {"proofLight", nullptr, nullptr},
    };
    const auto add = [&](const std::string& name, Shape shape, Colour ink) {
        out.push_back({"toolbar/" + name + ".png", 34, 34, [=](Canvas& c) { c.fill(shape, ink); }});
    };
    for (const Stem& s : kStems) {
        const Shape shape = toolbarGlyph(s.stem);
        add(s.stem, shape, kButton);
        if (s.selected)
            add(std::string(s.stem) + s.selected, shape, kLit);
        if (s.disabled)
            add(std::string(s.stem) + s.disabled, shape, kButtonGrayed);
    }
    // The compare button's lit picture has a name of its own.
    add("but_compare_lit", toolbarGlyph("but_compare_mode"), kLit);
    add("but_compare_disabled", toolbarGlyph("but_compare_mode"), kButtonGrayed);
    // The GPU and CPU indicators: a chip, green or amber.
    const Shape chip = unite({roundRect(10, 10, 24, 24, 2), roundRect(6, 13, 28, 15, 0), roundRect(6, 19, 28, 21, 0),
                              roundRect(13, 6, 15, 28, 0), roundRect(19, 6, 21, 28, 0)});
    add("GPU", chip, Colour{60, 200, 90});
    add("CPU", chip, Colour{240, 160, 40});
}

// ---- the profiles list's row marks (16 high): read-only, and the default profiles' inks ----

// A small padlock, 16 x 16.
void drawReadOnly(Canvas& c)
{
    const Colour ink = grey(200);
    c.fill(unite({arc(8, 6.5f, 3.5f, 1.8f, 0, 180), segment({4.5f, 6.5f}, {4.5f, 8}, 1.8f),
                  segment({11.5f, 6.5f}, {11.5f, 8}, 1.8f)}),
           ink);
    c.fill(subtract(roundRect(2.5f, 7.5f, 13.5f, 15, 1.5f), disc(8, 11, 1.4f)), ink);
}

// One ink swatch a 16-pixel step, starting at the step's left; black gets a light rim so
// that it shows on the list's dark rows.
void drawInkSwatches(Canvas& c, float left, const std::vector<Colour>& inks)
{
    for (size_t i = 0; i < inks.size(); ++i) {
        const float x = left + 16.0f * static_cast<float>(i);
        c.fill(roundRect(x + 1, 2, x + 15, 14, 2), inks[i]);
        if (inks[i].r + inks[i].g + inks[i].b < 150)
            c.fill(roundRectOutline(x + 1, 2, x + 15, 14, 2, 1), grey(200));
    }
}

const std::vector<Colour> kCMYKInks = {{0, 170, 230}, {230, 0, 130}, {250, 220, 0}, {30, 30, 30}};
const std::vector<Colour> kRGBInks = {{230, 40, 40}, {40, 200, 70}, {50, 90, 240}};

std::vector<Picture> pictures()
{
    const auto panel = [](const char* name, void (*draw)(Canvas&, Colour), Colour ink) {
        return Picture{name, 26, 26, [=](Canvas& c) { draw(c, ink); }};
    };
    const auto calibrate = [](const char* name, Colour screen, bool lit, bool countDown) {
        return Picture{name, 34, 34, [=](Canvas& c) { drawCalibrate(c, screen, lit, countDown); }};
    };
    const auto small = [](const char* name, void (*draw)(Canvas&, Colour), Colour ink) {
        return Picture{name, 16, 16, [=](Canvas& c) { draw(c, ink); }};
    };
    const auto tool = [](const char* name, void (*draw)(Canvas&, Colour), Colour ink) {
        return Picture{name, 32, 32, [=](Canvas& c) { draw(c, ink); }};
    };
    const auto badge = [](const char* name, bool model62, Colour fill, Mark mark) {
        return Picture{name, 16, 16, [=](Canvas& c) { drawBadge(c, model62, fill, mark); }};
    };
    std::vector<Picture> all = {
        panel("toolbar/showinfos.png", drawInfos, kButton),
        panel("toolbar/showinfos_grayed.png", drawInfos, kButtonGrayed),
        panel("toolbar/showchannels.png", drawChannels, kButton),
        panel("toolbar/showchannels_grayed.png", drawChannels, kButtonGrayed),
        panel("toolbar/showmeasure.png", drawMeasure, kButton),
        panel("toolbar/showmeasure_grayed.png", drawMeasure, kButtonGrayed),
        panel("toolbar/shownotes.png", drawNotes, kButton),
        panel("toolbar/shownotes_grayed.png", drawNotes, kButtonGrayed),
        panel("toolbar/showsignoffs.png", drawSignoffs, kButton),
        panel("toolbar/showsignoffs_grayed.png", drawSignoffs, kButtonGrayed),
        panel("toolbar/but_fx.png", drawFx, kButton),
        panel("toolbar/but_fx_lit.png", drawFx, kLit),
        panel("toolbar/but_fx_disabled.png", drawFx, kButtonGrayed),
        {"toolbar/but_dock_unlocked.png", 34, 34, [](Canvas& c) { drawLock(c, grey(200), false); }},
        {"toolbar/but_dock_locked.png", 34, 34, [](Canvas& c) { drawLock(c, kLit, true); }},
        {"toolbar/search.png", 15, 17, drawSearch},
        small("toolbar/but_clear.png", drawClear, grey(150)),
        small("toolbar/but_clear_down.png", drawClear, grey(245)),
        {"toolbar/but_zoomout.png", 16, 16, [](Canvas& c) { drawStep(c, false); }},
        {"toolbar/but_zoomin.png", 16, 16, [](Canvas& c) { drawStep(c, true); }},
        small("toolbar/but_copy.png", drawCopy, grey(170)),
        small("toolbar/but_copy_down.png", drawCopy, grey(245)),
        small("toolbar/icon_view_options.png", drawFilter, grey(170)),
        small("toolbar/icon_view_options_down.png", drawFilter, grey(245)),
        {"frame.png", 32, 32, drawPanelFrame},
        {"toolbar/arrow_left_small.png", 16, 16, [](Canvas& c) { drawSideArrow(c, grey(170), false); }},
        {"toolbar/arrow_left_small_lit.png", 16, 16, [](Canvas& c) { drawSideArrow(c, grey(255), false); }},
        {"toolbar/arrow_right_small.png", 16, 16, [](Canvas& c) { drawSideArrow(c, grey(170), true); }},
        {"toolbar/arrow_right_small_lit.png", 16, 16, [](Canvas& c) { drawSideArrow(c, grey(255), true); }},
        {"toolbar/but_file_expand_up.png", 16, 32, [](Canvas& c) { drawFileButton(c, false); }},
        {"toolbar/but_file_expand_selected.png", 16, 32, [](Canvas& c) { drawFileButton(c, true); }},
        badge("toolbar/inReview_new.png", true, kInReview, Mark::Clock),
        badge("toolbar/inReview.png", false, kInReview, Mark::Clock),
        badge("toolbar/notYetReviewed_new.png", true, kNew, Mark::Star),
        badge("toolbar/notYetReviewed.png", false, kNew, Mark::Star),
        badge("toolbar/signoffsAccepted.png", true, kAccepted, Mark::Check),
        badge("toolbar/signoffsRejected.png", true, kRejected, Mark::Cross),
        badge("toolbar/Approved.png", false, kAccepted, Mark::Check),
        badge("toolbar/Rejected.png", false, kRejected, Mark::Cross),
        badge("toolbar/signoffsPending.png", false, kPending, Mark::Dots),
        badge("toolbar/signoffsComplete.png", false, kComplete, Mark::Check),
        {"toolbar/folderUp.png", 64, 64, [](Canvas& c) { drawFolder(c, grey(175), false); }},
        {"toolbar/folderDown.png", 64, 64, [](Canvas& c) { drawFolder(c, grey(215), false); }},
        {"toolbar/folderHome.png", 64, 64, [](Canvas& c) { drawFolder(c, grey(175), true); }},
        calibrate("toolbar/but_calib_gray.png", grey(128), false, false),
        calibrate("toolbar/but_calib_gray_lit.png", grey(128), true, false),
        calibrate("toolbar/but_calib_grey.png", grey(128), false, false),
        calibrate("toolbar/but_calib_grey_lit.png", grey(128), true, false),
        calibrate("toolbar/but_calib_info.png", Colour{70, 130, 220}, false, false),
        calibrate("toolbar/but_calib_info_lit.png", Colour{70, 130, 220}, true, false),
        calibrate("toolbar/but_calib_green.png", Colour{40, 190, 70}, false, false),
        calibrate("toolbar/but_calib_green_lit.png", Colour{40, 190, 70}, true, false),
        calibrate("toolbar/but_calib_green_count.png", Colour{40, 190, 70}, false, true),
        calibrate("toolbar/but_calib_green_count_lit.png", Colour{40, 190, 70}, true, true),
        calibrate("toolbar/but_calib_red.png", Colour{220, 50, 40}, false, false),
        calibrate("toolbar/but_calib_red_lit.png", Colour{220, 50, 40}, true, false),
        calibrate("toolbar/but_calib_disabled.png", grey(128, 90), false, false),
        calibrate("toolbar/but_calib_orange.png", Colour{245, 150, 30}, false, false),
        calibrate("toolbar/but_calib_orange_lit.png", Colour{245, 150, 30}, true, false),
        {"toolbar/toggleOff.png", 32, 32, [](Canvas& c) { drawToggle(c, 0); }},
        {"toolbar/toggleOn.png", 32, 32, [](Canvas& c) { drawToggle(c, 1); }},
        {"toolbar/toggleNone.png", 32, 32, [](Canvas& c) { drawToggle(c, 2); }},
        {"toolbar/small_but_info.png", 22, 22, [](Canvas& c) { drawSmallInfo(c, grey(110)); }},
        {"toolbar/small_but_info_down.png", 22, 22, [](Canvas& c) { drawSmallInfo(c, kLit); }},
        {"toolbar/desktop.png", 32, 32, [](Canvas& c) { drawDesktop(c, kButtonGrayed); }},
        {"toolbar/desktop_lit.png", 32, 32, [](Canvas& c) { drawDesktop(c, kButton); }},
        {"toolbar/desktop_down.png", 32, 32, [](Canvas& c) { drawDesktop(c, kLit); }},
        {"toolbar/progress.png", 256, 256, drawProgressBackground},
        {"toolbar/download.png", 16, 16, drawDownload},
        {"calibrate_i1Studio.png", 128, 128, drawSensorDial},
        {"toolbar/up1.png", 16, 16, [](Canvas& c) { drawUpDown(c, grey(200), true); }},
        {"toolbar/up1_selected.png", 16, 16, [](Canvas& c) { drawUpDown(c, kLit, true); }},
        {"toolbar/down1.png", 16, 16, [](Canvas& c) { drawUpDown(c, grey(200), false); }},
        {"toolbar/down1_selected.png", 16, 16, [](Canvas& c) { drawUpDown(c, kLit, false); }},
        {"toolbar/arrow_up_small.png", 16, 16, [](Canvas& c) { drawUpDown(c, grey(170), true); }},
        {"toolbar/arrow_up_small_lit.png", 16, 16, [](Canvas& c) { drawUpDown(c, grey(255), true); }},
        {"toolbar/checkbox_off.png", 16, 16, [](Canvas& c) { drawCheckbox(c, false); }},
        {"toolbar/checkbox_on.png", 16, 16, [](Canvas& c) { drawCheckbox(c, true); }},
        {"toolbar/radio_off.png", 16, 16, [](Canvas& c) { drawRadio(c, false); }},
        {"toolbar/radio_on.png", 16, 16, [](Canvas& c) { drawRadio(c, true); }},
        {"toolbar/but_zoomthumb.png", 16, 16, [](Canvas& c) { drawSliderThumb(c, false); }},
        {"toolbar/but_zoomthumb_down.png", 16, 16, [](Canvas& c) { drawSliderThumb(c, true); }},
        {"toolbar/metallic_off.png", 25, 25, [](Canvas& c) { drawMetallic(c, grey(150)); }},
        {"toolbar/metallic_on.png", 25, 25, [](Canvas& c) { drawMetallic(c, kLit); }},
        {"toolbar/OIP.png", 25, 25, [](Canvas& c) { drawOpacity(c, grey(200)); }},
        {"toolbar/OIP_down.png", 25, 25, [](Canvas& c) { drawOpacity(c, kLit); }},
        {"toolbar/OIP_disabled.png", 25, 25, [](Canvas& c) { drawOpacity(c, grey(200, 80)); }},
        {"toolbar/reset.png", 17, 17, [](Canvas& c) { drawReset(c, grey(200)); }},
        {"toolbar/reset_selected.png", 17, 17, [](Canvas& c) { drawReset(c, kLit); }},
        {"toolbar/reset_disabled.png", 17, 17, [](Canvas& c) { drawReset(c, grey(200, 80)); }},
        tool("toolbar/but_pin.png", drawPinTool, kButton),
        tool("toolbar/but_pin_down.png", drawPinTool, kLit),
        tool("toolbar/but_eyedropper.png", drawEyedropperTool, kButton),
        tool("toolbar/but_eyedropper_down.png", drawEyedropperTool, kLit),
        tool("toolbar/but_rectangle.png", drawRectangleTool, kButton),
        tool("toolbar/but_rectangle_down.png", drawRectangleTool, kLit),
        tool("toolbar/but_oval.png", drawOvalTool, kButton),
        tool("toolbar/but_oval_down.png", drawOvalTool, kLit),
        tool("toolbar/but_note_pencil.png", drawPencilTool, kButton),
        tool("toolbar/but_note_pencil_down.png", drawPencilTool, kLit),
        tool("toolbar/but_measure.png", drawMeasureTool, kButton),
        tool("toolbar/but_measure_down.png", drawMeasureTool, kLit),
        {"toolbar/forbid.png", 30, 30, [](Canvas& c) { drawForbid(c); }},
        small("toolbar/but_delete.png", drawDelete, grey(110)),
        {"toolbar/but_portrait.png", 38, 38, [](Canvas& c) { drawPageOrientation(c, kButton, false); }},
        {"toolbar/but_portrait_selected.png", 38, 38, [](Canvas& c) { drawPageOrientation(c, kLit, false); }},
        {"toolbar/but_landscape.png", 38, 38, [](Canvas& c) { drawPageOrientation(c, kButton, true); }},
        {"toolbar/but_landscape_selected.png", 38, 38, [](Canvas& c) { drawPageOrientation(c, kLit, true); }},
        {"toolbar/but_zoomthumb.png", 16, 16, [](Canvas& c) { c.fill(disc(8, 8, 6), grey(215)); }},
        {"toolbar/but_zoomthumb_down.png", 16, 16, [](Canvas& c) { c.fill(disc(8, 8, 6), kLit); }},
        {"toolbar/uvOff.png", 25, 25, [](Canvas& c) { c.fill(ring(12.5f, 12.5f, 8, 3), grey(150)); }},
        {"toolbar/uvOn.png", 25, 25, [](Canvas& c) { c.fill(disc(12.5f, 12.5f, 9), Colour{150, 90, 255}); }},
        {"toolbar/uvNone.png", 25, 25, [](Canvas& c) { c.fill(ring(12.5f, 12.5f, 8, 3), grey(150, 80)); }},
        {"toolbar/readonly.png", 16, 16, [](Canvas& c) { drawReadOnly(c); }},
        {"toolbar/colors_cmyk.png", 64, 16, [](Canvas& c) { drawInkSwatches(c, 0, kCMYKInks); }},
        {"toolbar/colors_rgb.png", 48, 16, [](Canvas& c) { drawInkSwatches(c, 0, kRGBInks); }},
        {"toolbar/colors_cmyk_rgb.png", 126, 16,
         [](Canvas& c) {
             drawInkSwatches(c, 0, kCMYKInks);
             drawInkSwatches(c, 78, kRGBInks);
         }},
        {"toolbar/OMI.png", 16, 16, [](Canvas& c) { c.fill(ring(8, 8, 5.5f, 2.5f), Colour{60, 200, 90}); }},
        {"toolbar/forbid.png", 16, 16,
         [](Canvas& c) { c.fill(unite({ring(8, 8, 6, 2), segment({4, 12}, {12, 4}, 2)}), Colour{220, 50, 40}); }},
        tool("toolbar/but_add.png", drawAdd, kButton),
        tool("toolbar/but_add_down.png", drawAdd, kLit),
        small("toolbar/close_over.png", drawClose, grey(200)),
        small("toolbar/close_down.png", drawClose, kLit),
        small("toolbar/minimize_over.png", drawMinimize, grey(200)),
        small("toolbar/minimize_down.png", drawMinimize, kLit),
        small("toolbar/fullscreen.png", drawFullscreen, grey(200)),
        small("toolbar/fullscreen_down.png", drawFullscreen, kLit),
        small("toolbar/disabled.png", drawFullscreen, grey(200, 70)),
        small("toolbar/but_remove.png", drawMinimize, grey(200)),
        {"toolbar/but_report.png", 34, 34, [](Canvas& c) { drawReport(c, kButton); }},
        {"toolbar/but_report_selected.png", 34, 34, [](Canvas& c) { drawReport(c, kLit); }},
        {"toolbar/but_report_disabled.png", 34, 34, [](Canvas& c) { drawReport(c, kButtonGrayed); }},
        {"toolbar/icon-frame.png", 32, 32, [](Canvas& c) { drawSwatchFrame(c, grey(245)); }},
        {"toolbar/icon-frame2.png", 32, 32, [](Canvas& c) { drawSwatchFrame(c, kLit); }},
        {"toolbar/icon.png", 64, 64, drawWindowIcon},
        {"toolbar/new_banner.png", 32, 32, drawNewBanner},
        {"led_off.png", 16, 16, [](Canvas& c) { drawLed(c, grey(110)); }},
        {"led_on.png", 16, 16, [](Canvas& c) { drawLed(c, Colour{60, 210, 80}); }},
        {"led_white.png", 16, 16, [](Canvas& c) { drawLed(c, grey(250)); }},
        {"led_red.png", 16, 16, [](Canvas& c) { drawLed(c, Colour{230, 50, 40}); }},
        {"pic_popup_warning_usb.png", 700, 200, drawUsbWarning},
    };
    addToolbarButtons(all);
    return all;
}

// ---- the missing thumbnail: a grey picture with a broken-picture mark, 128 x 128 ----

constexpr int kMissingSize = 128;
constexpr float kMissingGrey = 150;

Canvas missingPicture()
{
    Canvas c(kMissingSize, kMissingSize);
    c.fill(roundRect(0, 0, kMissingSize, kMissingSize, 0), grey(kMissingGrey));
    c.fill(roundRect(24, 28, 104, 100, 6), grey(190));
    c.fill(roundRectOutline(24, 28, 104, 100, 6, 4), grey(235));
    c.fill(disc(86, 48, 8), grey(235));
    c.fill(polygon({{28, 96}, {52, 60}, {68, 80}, {82, 66}, {100, 96}}), grey(105));
    // The tear across the picture, in the background's grey.
    c.fill(polyline({{62, 20}, {70, 44}, {56, 62}, {72, 82}, {60, 108}}, 6), grey(kMissingGrey));
    return c;
}

// ---- files ----

// libjpeg's default error handler ends the program on failure, which fails the build step.
bool encodeJPEG(FILE* file, const Canvas& canvas)
{
    const std::vector<uint8_t> rgba = canvas.rgba8();
    std::vector<uint8_t> rgb;
    rgb.reserve(rgba.size() / 4 * 3);
    for (size_t i = 0; i < rgba.size(); i += 4)
        rgb.insert(rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(canvas.width());
    info.image_height = static_cast<JDIMENSION>(canvas.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = &rgb[size_t(info.next_scanline) * canvas.width() * 3];
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: makeViewerPictures <assets folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    for (const Picture& picture : pictures()) {
        Canvas canvas(picture.width, picture.height);
        picture.draw(canvas);
        if (!generators::writePNG(folder / picture.name, canvas.width(), canvas.height(), canvas.rgba8())) {
            std::fprintf(stderr, "makeViewerPictures: cannot write %s\n", (folder / picture.name).c_str());
            return 1;
        }
    }
    // The warning is read as a TIFF picture, like the overlay's own.
    Canvas warning(16, 16);
    drawWarning(warning);
    if (!generators::writeTIFF(folder / "warning.tif", warning.width(), warning.height(), warning.rgba8())) {
        std::fprintf(stderr, "makeViewerPictures: cannot write %s\n", (folder / "warning.tif").c_str());
        return 1;
    }
    // The title bar's hide button, read with its state pictures as the overlay's TIFFs.
    const std::pair<const char*, Colour> hideStates[] = {
        {"hide_up.tif", grey(200)}, {"hide_over.tif", grey(250)}, {"hide_down.tif", kLit}};
    for (const auto& [name, ink] : hideStates) {
        Canvas hide(16, 16);
        drawHide(hide, ink);
        if (!generators::writeTIFF(folder / name, hide.width(), hide.height(), hide.rgba8())) {
            std::fprintf(stderr, "makeViewerPictures: cannot write %s\n", (folder / name).c_str());
            return 1;
        }
    }
    const std::filesystem::path missing = folder / "toolbar/missing_icon.jpg";
    const Canvas canvas = missingPicture();
    if (!generators::writeAtomically(missing, [&](FILE* file) { return encodeJPEG(file, canvas); })) {
        std::fprintf(stderr, "makeViewerPictures: cannot write %s\n", missing.c_str());
        return 1;
    }
    return 0;
}
