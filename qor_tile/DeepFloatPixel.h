// One pixel's samples as floats in a caller's array, read from or written to a bitmap of
// 8-bit, 16-bit or float samples. 8-bit and 16-bit samples map to 0..1.
#pragma once

#include <cstdint>

class Bitmap;

struct DeepFloatPixel {
    float* values = nullptr; // the caller's array
    int32_t count = 0;       // entries of the array

    // Copies min(count, samples per pixel) samples of pixel (x, y). A pixel outside the
    // bitmap, or a depth other than 8, 16 or 32 bits, leaves the array unchanged.
    void getPixelAt(int32_t x, int32_t y, const Bitmap& bitmap) const;
    // Writes min(count, samples per pixel) values into pixel (x, y), rounded to the
    // nearest step for 8-bit and 16-bit samples. Outside the bitmap, or at another depth,
    // nothing is written.
    void setPixelAt(int32_t x, int32_t y, Bitmap& bitmap) const;
};
