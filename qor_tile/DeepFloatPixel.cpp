/*
 * Moves one pixel between a bitmap and the caller's float array. Both directions find the pixel
 * through the same bounds check, move no more samples than the smaller side has, and then choose
 * by sample depth: 32-bit samples are copied as raw floats, while 8-bit and 16-bit ones are
 * scaled. No state is kept between calls.
 */
#include "qor_tile/DeepFloatPixel.h"

#include <cstring>

#include "qor_2D/Bitmap.h"

namespace {

uint8_t* pixelAddress(const Bitmap& bitmap, int32_t x, int32_t y)
{
    if (!bitmap.data || x < 0 || y < 0 || x >= bitmap.width || y >= bitmap.height)
        return nullptr;
    // Widened before multiplying, so the offset into a large bitmap does not overflow 32 bits.
    return bitmap.data + size_t(y) * size_t(bitmap.rowBytes) + size_t(x) * size_t(bitmap.bytesPerPixel);
}

int32_t samplesToMove(int32_t count, const Bitmap& bitmap)
{
    return count < bitmap.samplesPerPixel ? count : bitmap.samplesPerPixel;
}

} // namespace

void DeepFloatPixel::getPixelAt(int32_t x, int32_t y, const Bitmap& bitmap) const
{
    const uint8_t* pixel = pixelAddress(bitmap, x, y);
    if (!pixel || !values)
        return;
    const int32_t n = samplesToMove(count, bitmap);
    switch (bitmap.bitsPerSample) {
    // A negative count must become 0 here, because cast to size_t it would be a huge length; the
    // loops below simply do not run.
    case 32: std::memcpy(values, pixel, size_t(n > 0 ? n : 0) * sizeof(float)); break;
    case 8:
        for (int32_t i = 0; i < n; ++i)
            values[i] = float(pixel[i]) * 0.003921569f;
        break;
    case 16:
        for (int32_t i = 0; i < n; ++i) {
            uint16_t v;
            std::memcpy(&v, pixel + 2 * i, sizeof v);
            values[i] = float(v) * (1.0f / 65535.0f);
        }
        break;
    default: break;
    }
}

void DeepFloatPixel::setPixelAt(int32_t x, int32_t y, Bitmap& bitmap) const
{
    uint8_t* pixel = pixelAddress(bitmap, x, y);
    if (!pixel || !values)
        return;
    const int32_t n = samplesToMove(count, bitmap);
    switch (bitmap.bitsPerSample) {
    case 32: std::memcpy(pixel, values, size_t(n > 0 ? n : 0) * sizeof(float)); break;
    case 8:
        // Adding 0.5 before the truncating cast rounds: 0.5 gives 127.5 + 0.5 = 128.
        for (int32_t i = 0; i < n; ++i)
            pixel[i] = uint8_t(int32_t(values[i] * 255.0f + 0.5f));
        break;
    case 16:
        for (int32_t i = 0; i < n; ++i) {
            const uint16_t v = uint16_t(int32_t(values[i] * 65535.0f + 0.5f));
            std::memcpy(pixel + 2 * i, &v, sizeof v);
        }
        break;
    default: break;
    }
}
