// Pixel values and the nearest-neighbour pixel reader over a Bitmap, in the form the colour
// code needs them: up to four samples of one pixel read as floats.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "qor_2D/Bitmap.h"

// A pixel as 32-bit floats, channel 0 first: the sample values, then the scale (1 / maximum)
// and the maximum, each in all four places. At most four samples are held.
struct FloatPixel {
    explicit FloatPixel(int32_t /*channels*/ = 4) {}
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float scale[4] = {1.0f / 65535.0f, 1.0f / 65535.0f, 1.0f / 65535.0f, 1.0f / 65535.0f};
    float maximum[4] = {65535.0f, 65535.0f, 65535.0f, 65535.0f};
};

// Reads pixels of a bitmap without colour interpretation. The bitmap is not owned and must
// outlive the reader.
class PixelAccessNoninterpreted {
public:
    PixelAccessNoninterpreted(const Bitmap& bitmap, uint32_t /*options*/)
        : mBitmap(bitmap), mWidth(bitmap.width()), mHeight(bitmap.height()),
          mSamplesInUse(bitmap.samplesPerPixel() < 4 ? bitmap.samplesPerPixel() : 4)
    {
    }
    virtual ~PixelAccessNoninterpreted() = default;

    int32_t width() const { return mWidth; }
    int32_t height() const { return mHeight; }

    // The samples of the pixel at (x, y) as floats: 8-bit samples times 257, 16-bit and float
    // samples as they are. False, and the pixel untouched, outside the bitmap.
    virtual bool getPixelAt(int32_t x, int32_t y, FloatPixel& pixel) const
    {
        if (x < 0 || y < 0 || x >= mWidth || y >= mHeight || !mBitmap.data())
            return false;
        const uint8_t* p = mBitmap.data() + size_t(y) * mBitmap.bytesPerRow() + size_t(x) * mBitmap.bytesPerPixel();
        for (int32_t c = 0; c < mSamplesInUse; ++c) {
            switch (mBitmap.bitsPerSample()) {
            case 8:
                pixel.values[c] = float(p[c]) * 257.0f;
                break;
            case 16: {
                uint16_t v;
                std::memcpy(&v, p + 2 * c, sizeof v);
                pixel.values[c] = float(v);
                break;
            }
            default: {
                float v;
                std::memcpy(&v, p + 4 * c, sizeof v);
                pixel.values[c] = v;
                break;
            }
            }
        }
        return true;
    }
    virtual bool getPixelAt(float x, float y, FloatPixel& pixel) const = 0;

protected:
    const Bitmap& mBitmap;
    int32_t mWidth;
    int32_t mHeight;
    int32_t mSamplesInUse;
};

class PixelAccessNearestNeighbor : public PixelAccessNoninterpreted {
public:
    PixelAccessNearestNeighbor(const Bitmap& bitmap, uint32_t options) : PixelAccessNoninterpreted(bitmap, options) {}
    using PixelAccessNoninterpreted::getPixelAt;

    // The pixel nearest to (x, y): each coordinate plus 0.5, truncated.
    bool getPixelAt(float x, float y, FloatPixel& pixel) const override
    {
        const float px = x + 0.5f, py = y + 0.5f;
        // Outside the bitmap (or not a number) before any conversion to an integer; truncation
        // goes toward zero, so everything above -1 still lands on the first pixel.
        if (!(px > -1.0f && py > -1.0f && px < float(mWidth) && py < float(mHeight)))
            return false;
        return getPixelAt(int32_t(px), int32_t(py), pixel);
    }
};
