// Writes the small pictures of list rows and combo boxes into an "assets/toolbar" folder,
// each 16 x 16 8-bit RGBA:
// - "colorMark<Tag>.png" for every tag: a disc in the tag's colour with a darker rim;
//   "Alpha" (no colour) is a grey ring with a clear middle;
// - "arrow_down_small.png" and "arrow_down_small_lit.png": the open button of combo boxes,
//   a downward triangle in grey and, pressed, in white.
#include "pngWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 16;

struct Mark {
    const char* tag;
    uint8_t r, g, b;
    bool ring; // outline only
};

// The tag colours are those the colour names of UI descriptions give.
const Mark kMarks[] = {
    {"Alpha", 128, 128, 128, true},  {"Grey", 128, 128, 128, false}, {"Red", 255, 0, 0, false},
    {"Green", 0, 255, 0, false},     {"Blue", 0, 0, 255, false},     {"Cyan", 0, 255, 255, false},
    {"Magenta", 255, 0, 255, false}, {"Yellow", 255, 255, 0, false}, {"Orange", 255, 128, 0, false},
    {"White", 255, 255, 255, false}, {"Black", 0, 0, 0, false},
};

// Coverage of a pixel by the ring between two radii around the picture's centre,
// sampled 4 x 4 so that the edge is smooth.
float coverage(int x, int y, float inner, float outer)
{
    const float c = (kSize - 1) * 0.5f;
    int hits = 0;
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
            const float dx = x - 0.375f + sx * 0.25f - c, dy = y - 0.375f + sy * 0.25f - c;
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d >= inner && d < outer)
                ++hits;
        }
    return hits / 16.0f;
}

std::vector<uint8_t> draw(const Mark& mark)
{
    constexpr float kOuter = 7.0f, kRim = 1.2f;
    std::vector<uint8_t> rgba(size_t(kSize) * kSize * 4, 0);
    const auto darker = [](uint8_t v) { return static_cast<uint8_t>(v * 0.6f); };
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const float rim = coverage(x, y, kOuter - kRim, kOuter);
            const float fill = mark.ring ? 0.0f : coverage(x, y, 0, kOuter - kRim);
            const float a = std::min(1.0f, rim + fill);
            if (a <= 0)
                continue;
            uint8_t* p = &rgba[(size_t(y) * kSize + x) * 4];
            // Mixed by coverage: the rim darker (black gets a grey rim to stay visible).
            const bool black = mark.r == 0 && mark.g == 0 && mark.b == 0;
            const float rr = black ? 96 : darker(mark.r), rg = black ? 96 : darker(mark.g),
                        rb = black ? 96 : darker(mark.b);
            p[0] = static_cast<uint8_t>(std::lround((rr * rim + mark.r * fill) / a));
            p[1] = static_cast<uint8_t>(std::lround((rg * rim + mark.g * fill) / a));
            p[2] = static_cast<uint8_t>(std::lround((rb * rim + mark.b * fill) / a));
            p[3] = static_cast<uint8_t>(std::lround(a * 255));
        }
    return rgba;
}

// A triangle pointing down, 10 wide and 6 high in the middle of the picture, edges
// smoothed by 4 x 4 sampling.
std::vector<uint8_t> drawArrow(uint8_t grey)
{
    std::vector<uint8_t> rgba(size_t(kSize) * kSize * 4, 0);
    constexpr float kTop = 5.0f, kBottom = 11.0f, kLeft = 3.0f, kRight = 13.0f;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    const float px = x + 0.125f + sx * 0.25f, py = y + 0.125f + sy * 0.25f;
                    if (py < kTop || py >= kBottom)
                        continue;
                    // The half width shrinks from the top edge to the point at the bottom.
                    const float half = (kRight - kLeft) * 0.5f * (kBottom - py) / (kBottom - kTop);
                    if (std::fabs(px - (kLeft + kRight) * 0.5f) < half)
                        ++hits;
                }
            if (!hits)
                continue;
            uint8_t* p = &rgba[(size_t(y) * kSize + x) * 4];
            p[0] = p[1] = p[2] = grey;
            p[3] = static_cast<uint8_t>(std::lround(hits * 255 / 16.0f));
        }
    return rgba;
}

} // namespace

int main(int argc, char** argv)
{
    const auto toolbar = generators::outputFolder(argc, argv, "makeColorMarks <toolbar folder>");
    if (!toolbar)
        return 2;
    const std::filesystem::path& folder = *toolbar;
    for (const Mark& mark : kMarks) {
        const std::string path = (folder / (std::string("colorMark") + mark.tag + ".png")).string();
        if (!generators::writePNG(path, kSize, kSize, draw(mark))) {
            std::fprintf(stderr, "makeColorMarks: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    const struct {
        const char* name;
        uint8_t grey;
    } arrows[] = {{"arrow_down_small.png", 96}, {"arrow_down_small_lit.png", 255}};
    for (const auto& arrow : arrows) {
        const std::string path = (folder / arrow.name).string();
        if (!generators::writePNG(path, kSize, kSize, drawArrow(arrow.grey))) {
            std::fprintf(stderr, "makeColorMarks: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
