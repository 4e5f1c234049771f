/*
 * Reshapes spectral bitmaps, first to 32 samples per pixel and then to a planar layout of four
 * samples. Both functions expect a bitmap made with new: whenever they build a replacement they
 * delete the input, so the caller must go on with the returned pointer. The first passes a
 * 32-sample bitmap through whatever its depth, while the second accepts only 32-bit samples.
 */
#include "qor_tile/SpectralHelperFuncs.h"

#include <cstring>

#include "qor_2D/Bitmap.h"

namespace {

float sampleAsFloat(const Bitmap& bitmap, const uint8_t* pixel, int32_t sample)
{
    // Values are not scaled: an 8-bit 200 becomes 200.0, where DeepFloatPixel would give about
    // 0.784. Another depth reads as 0.
    switch (bitmap.bitsPerSample) {
    case 8: return float(pixel[sample]);
    case 16: {
        uint16_t v;
        std::memcpy(&v, pixel + 2 * sample, sizeof v);
        return float(v);
    }
    case 32: {
        float v;
        std::memcpy(&v, pixel + 4 * sample, sizeof v);
        return v;
    }
    default: return 0.0f;
    }
}

} // namespace

Bitmap* SpectralHelperFuncs::convertBitmapTo32SppIfNecessary(Bitmap* bitmap)
{
    if (!bitmap || bitmap->samplesPerPixel == 32)
        return bitmap;
    auto* out = new Bitmap();
    out->setData(bitmap->width, bitmap->height, 32, 32, nullptr, true);
    // This supplies the zeros for samples the input lacks: with 31 samples per pixel, the last one
    // stays 0.
    std::memset(out->data, 0, size_t(out->byteCount));
    out->isFloat = true;
    out->colorType = bitmap->colorType;
    out->channelCount = 32;
    out->lookupCode = bitmap->lookupCode;
    out->lookupCodeSaved = bitmap->lookupCodeSaved;
    const int32_t copied = bitmap->samplesPerPixel < 32 ? bitmap->samplesPerPixel : 32;
    for (int32_t y = 0; y < bitmap->height; ++y)
        for (int32_t x = 0; x < bitmap->width; ++x) {
            const uint8_t* in = bitmap->data + size_t(y) * bitmap->rowBytes + size_t(x) * bitmap->bytesPerPixel;
            float* to =
                reinterpret_cast<float*>(out->data + size_t(y) * out->rowBytes + size_t(x) * out->bytesPerPixel);
            for (int32_t s = 0; s < copied; ++s)
                to[s] = sampleAsFloat(*bitmap, in, s);
        }
    delete bitmap;
    return out;
}

Bitmap* SpectralHelperFuncs::convert32SppBitmapTo4BandPlanar(Bitmap* bitmap)
{
    // The width is widened to 64 bits so that the limit test itself cannot overflow.
    if (!bitmap || bitmap->samplesPerPixel != 32 || bitmap->bitsPerSample != 32 || bitmap->width < 1 ||
        int64_t(bitmap->width) * 8 > Bitmap::kMaxSide)
        return nullptr;
    const int32_t width = bitmap->width;
    auto* out = new Bitmap();
    out->setData(width * 8, bitmap->height, 4, 32, nullptr, true);
    out->isFloat = true;
    out->colorType = bitmap->colorType;
    out->channelCount = 4;
    out->lookupCode = bitmap->lookupCode;
    out->lookupCodeSaved = bitmap->lookupCodeSaved;
    for (int32_t y = 0; y < bitmap->height; ++y) {
        const uint8_t* inRow = bitmap->data + size_t(y) * bitmap->rowBytes;
        uint8_t* outRow = out->data + size_t(y) * out->rowBytes;
        // 16 bytes are four floats and 128 bytes a whole input pixel. At width 100, samples 8 to
        // 11 of pixel 5 (k = 2) land in output pixel 205.
        for (int32_t x = 0; x < width; ++x)
            for (int32_t k = 0; k < 8; ++k)
                std::memcpy(outRow + size_t(x + k * width) * 16, inRow + size_t(x) * 128 + size_t(k) * 16, 16);
    }
    delete bitmap;
    return out;
}
