// Writes "sensor.tif", the picture of an instrument that the measurement patch and the
// measurement panel show where the instrument is to be placed, into each description folder
// named on the command line: a colorimeter seen from below, 500 × 500 8-bit RGBA on a clear
// ground, its aperture at the middle (the hot spot 250,250 of the folders' manifests).
#include "qor_overdraw/generators/tiffWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

constexpr int kSize = 500;
constexpr double kMiddle = 249.5;

struct Rgba {
    uint8_t r, g, b, a;
};

// Coverage of a disc of the radius at a pixel, with one pixel of soft edge.
double cover(double distance, double radius) { return std::clamp(radius - distance + 0.5, 0.0, 1.0); }

Rgba over(Rgba under, Rgba top, double amount)
{
    const auto mix = [amount](uint8_t a, uint8_t b) { return uint8_t(std::lround(a + (b - a) * amount)); };
    return {mix(under.r, top.r), mix(under.g, top.g), mix(under.b, top.b),
            uint8_t(std::lround(under.a + (255 - under.a) * amount * top.a / 255.0))};
}

std::vector<uint8_t> drawSensor()
{
    std::vector<uint8_t> rgba(size_t(kSize) * kSize * 4, 0);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const double d = std::hypot(x - kMiddle, y - kMiddle);
            Rgba p{0, 0, 0, 0};
            p = over(p, {58, 60, 64, 255}, cover(d, 200));  // the body
            p = over(p, {96, 99, 104, 255}, cover(d, 150)); // the diffuser ring
            p = over(p, {40, 42, 46, 255}, cover(d, 118));  // the lens housing
            p = over(p, {8, 8, 10, 255}, cover(d, 44));     // the aperture
            // A light cross over the aperture marks the point that measures.
            const bool cross = (std::abs(x - kMiddle) < 1.5 || std::abs(y - kMiddle) < 1.5) && d < 30;
            if (cross)
                p = over(p, {235, 235, 235, 255}, 1.0);
            uint8_t* out = &rgba[(size_t(y) * kSize + size_t(x)) * 4];
            out[0] = p.r;
            out[1] = p.g;
            out[2] = p.b;
            out[3] = p.a;
        }
    return rgba;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: makeSensorPictures <description folder>...\n");
        return 2;
    }
    const std::vector<uint8_t> picture = drawSensor();
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path file = std::filesystem::path(argv[i]) / "sensor.tif";
        if (!generators::writeTIFF(file, kSize, kSize, picture)) {
            std::fprintf(stderr, "makeSensorPictures: cannot write %s\n", file.c_str());
            return 1;
        }
    }
    return 0;
}
