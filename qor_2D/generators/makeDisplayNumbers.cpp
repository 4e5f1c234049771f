// Writes the display-number pictures "1.tif" to "6.tif": a white seven-segment digit on
// a dark, slightly transparent rounded plate, 8-bit RGBA.
#include "qor_2D/Bitmap.h"
#include "qor_2D/TIFFOutput.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kWidth = 120, kHeight = 160, kRadius = 18;

void put(Bitmap& b, int x, int y, uint8_t r, uint8_t g, uint8_t bl, uint8_t a)
{
    uint8_t* p = b.data + size_t(y) * size_t(b.rowBytes) + size_t(x) * 4;
    p[0] = r;
    p[1] = g;
    p[2] = bl;
    p[3] = a;
}

bool insidePlate(int x, int y)
{
    const int cx = x < kRadius ? kRadius : (x >= kWidth - kRadius ? kWidth - kRadius - 1 : x);
    const int cy = y < kRadius ? kRadius : (y >= kHeight - kRadius ? kHeight - kRadius - 1 : y);
    const int dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy <= kRadius * kRadius;
}

// Segments a (top), b (top right), c (bottom right), d (bottom), e (bottom left),
// f (top left), g (middle) as rectangles left, top, right, bottom.
const int kSegments[7][4] = {
    {34, 24, 86, 36},  {78, 28, 90, 78}, {78, 82, 90, 132}, {34, 124, 86, 136},
    {30, 82, 42, 132}, {30, 28, 42, 78}, {34, 74, 86, 86},
};
const char* const kDigits[7] = {"", "bc", "abged", "abgcd", "fgbc", "afgcd", "afgedc"};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: makeDisplayNumbers <folder>\n");
        return 2;
    }
    for (int n = 1; n <= 6; ++n) {
        Bitmap picture;
        picture.setData(kWidth, kHeight, 4, 8, nullptr, true);
        picture.colorType = Bitmap::kColorRGB;
        std::memset(picture.data, 0, size_t(picture.byteCount));
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (insidePlate(x, y))
                    put(picture, x, y, 40, 40, 48, 220);
        for (const char* s = kDigits[n]; *s; ++s) {
            const int* r = kSegments[*s - 'a'];
            for (int y = r[1]; y < r[3]; ++y)
                for (int x = r[0]; x < r[2]; ++x)
                    put(picture, x, y, 255, 255, 255, 255);
        }
        const std::string path = std::string(argv[1]) + "/" + std::to_string(n) + ".tif";
        TIFFOutput out(path);
        if (!out.writeBitmapToFile(picture, 1, 72.0f, false)) {
            std::fprintf(stderr, "makeDisplayNumbers: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
