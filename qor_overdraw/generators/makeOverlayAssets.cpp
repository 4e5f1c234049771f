// Writes the overlay's own pictures into an "assets" folder: "watermark.tif", the tile
// laid over views whose displays are not calibrated, "delete.tif", the delete icon of
// markups, the markup pictures "pin_*.tif" and "densitometer_*.tif" (up, down and over
// states, drawn light grey so that the markup colour tints them) and the pencil cursor
// "pencil.tif". All are 8-bit RGBA with unassociated alpha.
#include "qor_overdraw/generators/tiffWriter.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Picture {
    int width, height;
    std::vector<uint8_t> rgba;
    Picture(int w, int h) : width(w), height(h), rgba(size_t(w) * h * 4, 0) {}
    void set(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
    {
        uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = a;
    }
};

// Paints the picture pixel by pixel through `paint(x, y, dx, dy, r)`: the pixel, its offset
// from the centre (cx, cy) and its distance from it.
template <class Paint>
void paintAround(Picture& p, double cx, double cy, Paint paint)
{
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const double dx = x - cx, dy = y - cy;
            paint(x, y, dx, dy, std::sqrt(dx * dx + dy * dy));
        }
}

bool writeTiff(const Picture& picture, const std::string& path)
{
    return generators::writeTIFF(path, picture.width, picture.height, picture.rgba);
}

// Faint grey diagonal bands: seamless when tiled, since the band period divides the size.
Picture watermark()
{
    Picture p(512, 512);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const int d = (x + y) % 128;
            const bool band = d < 24;
            p.set(x, y, 128, 128, 128, band ? 70 : 0);
        }
    return p;
}

// A red disc with a white cross, transparent around it.
Picture deleteIcon()
{
    Picture p(50, 50);
    paintAround(p, 24.5, 24.5, [&p](int x, int y, double dx, double dy, double r) {
        if (r > 22)
            return;
        const bool cross = r < 15 && (std::abs(dx - dy) < 3.5 || std::abs(dx + dy) < 3.5);
        if (cross)
            p.set(x, y, 255, 255, 255, 255);
        else
            p.set(x, y, 200, 30, 30, 230);
    });
    return p;
}

// A map pin 26 x 30: a round head over a point; its tip at (13, 28) is the pin's anchor.
Picture pin(uint8_t level)
{
    Picture p(26, 30);
    const double cy = 10.5;
    paintAround(p, 12.5, cy, [&p, cy, level](int x, int y, double dx, double, double r) {
        const bool head = r <= 10;
        // The point narrows from the head down to the tip.
        const bool point = y > cy && y <= 28 && std::abs(dx) <= (28 - y) * 0.45;
        if (!head && !point)
            return;
        const bool rim = head && r > 8.5;
        const bool eye = r < 3.5;
        const uint8_t v = eye ? 255 : rim ? uint8_t(level * 0.6) : level;
        p.set(x, y, v, v, v, 255);
    });
    return p;
}

// A densitometer aperture 32 x 32: a ring with cross hairs around its centre (16, 16).
Picture densitometer(uint8_t level)
{
    Picture p(32, 32);
    paintAround(p, 15.5, 15.5, [&p, level](int x, int y, double dx, double dy, double r) {
        const bool ring = r >= 9 && r <= 13;
        const bool hair = (std::abs(dx) < 1 || std::abs(dy) < 1) && r > 3 && r < 15.5;
        if (ring)
            p.set(x, y, level, level, level, 255);
        else if (hair)
            p.set(x, y, 40, 40, 40, 220);
    });
    return p;
}

// A pencil 46 x 46 pointing down-left, its tip at (8, 40).
Picture pencil()
{
    Picture p(46, 46);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            // Distance along the pencil from the tip and across it.
            const double u = ((x - 8) - (y - 40)) / std::sqrt(2.0);
            const double w = ((x - 8) + (y - 40)) / std::sqrt(2.0);
            if (u < 0 || u > 44)
                continue;
            const double half = u < 10 ? u * 0.45 : 4.5;
            if (std::abs(w) > half)
                continue;
            if (u < 4)
                p.set(x, y, 30, 30, 30, 255); // lead
            else if (u < 10)
                p.set(x, y, 225, 190, 140, 255); // wood
            else if (u > 38)
                p.set(x, y, 230, 120, 140, 255); // eraser
            else
                p.set(x, y, 240, 200, 40, 255);
        }
    return p;
}

} // namespace

int main(int argc, char** argv)
{
    const auto assets = generators::outputFolder(argc, argv, "makeOverlayAssets <assets folder>");
    if (!assets)
        return 2;
    const std::string folder = assets->string();
    bool ok = writeTiff(watermark(), folder + "/watermark.tif") && writeTiff(deleteIcon(), folder + "/delete.tif") &&
              writeTiff(pencil(), folder + "/pencil.tif");
    // Released, clicked and mouse-over pictures differ in brightness only.
    const struct {
        const char* suffix;
        uint8_t level;
    } states[] = {{"_down", 215}, {"_up", 170}, {"_over", 250}};
    for (const auto& state : states)
        ok = ok && writeTiff(pin(state.level), folder + "/pin" + state.suffix + ".tif") &&
             writeTiff(densitometer(state.level), folder + "/densitometer" + state.suffix + ".tif");
    if (!ok) {
        std::fprintf(stderr, "makeOverlayAssets: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
