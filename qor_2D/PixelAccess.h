// Pixel records and the pixel readers and writers over a Bitmap. Values of 8-bit and 16-bit
// bitmaps travel in the 16-bit scale (an 8-bit sample b reads as b x 257); float samples
// travel as they are stored.
#pragma once

#include <cstdint>

#include "qor_2D/Bitmap.h"

// Four 32-bit integer lanes, one per channel.
struct Pixel {
    explicit Pixel(int32_t channels = 4) : channelCount(channels) {}
    // Each value moves the fraction t toward the other's, in floats, rounded to nearest (ties
    // to even); the blend of equal values is exact.
    void blendWith(const Pixel& other, float t);

    int32_t channelCount;
    int32_t values[4] = {0, 0, 0, 0};
};

// Four float lanes with, per lane, a normaliser (1 / full scale) and the full-scale value.
// A new record is in the 16-bit scale.
struct FloatPixel {
    explicit FloatPixel(int32_t channels = 4) : channelCount(channels) {}
    // Full scale 2^bits - 1 in all four lanes (bits taken modulo 32, so 32 gives 0).
    void computeNormalizerFor(uint32_t bits);
    // Each value rounded to nearest, ties to even.
    explicit operator Pixel() const;

    int32_t channelCount;
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float normalizer[4] = {1.0f / 65535.0f, 1.0f / 65535.0f, 1.0f / 65535.0f, 1.0f / 65535.0f};
    float fullScale[4] = {65535.0f, 65535.0f, 65535.0f, 65535.0f};
};

// The common state of the pixel readers: the bitmap's size, a table of row start addresses,
// a table of column offsets (starting at the first used sample), the samples in use and the
// current pixel. The bitmap is not owned and must outlive the reader; it must not be
// reshaped while the reader lives.
class PixelAccess {
public:
    PixelAccess(Bitmap& bitmap, int32_t firstSample);
    PixelAccess(const PixelAccess&) = delete;
    PixelAccess& operator=(const PixelAccess&) = delete;
    virtual ~PixelAccess();

    // Samples to use = the smallest of n, the limit (-1 for none) and the samples available.
    virtual void setNSamplesToUse(int32_t n, int32_t limit = -1);

    int32_t width() const { return mWidth; }
    int32_t height() const { return mHeight; }
    int32_t samplesToUse() const { return mSamplesToUse; }
    void setBoundsChecking(bool on) { mBoundsCheck = on; }

protected:
    // The address of pixel (x, y) at the first used sample, or null outside the bitmap when
    // bounds checking is on.
    uint8_t* addressOf(int32_t x, int32_t y) const;
    // Lanes a record can carry of the samples in use.
    int32_t lanes() const { return mSamplesToUse < 4 ? (mSamplesToUse > 0 ? mSamplesToUse : 0) : 4; }

    Bitmap& mBitmap;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    uint8_t** mRows = nullptr;
    int32_t* mColumns = nullptr;
    int32_t mSamplesAvailable = 0;
    int32_t mSamplesToUse = 0;
    bool mIs8 = false;
    bool mIs16 = false;
    bool mIs32 = false;
    bool mBoundsCheck = true;
    uint8_t* mCurrent = nullptr;
    uint8_t* mFirst = nullptr;
    uint8_t* mEnd = nullptr;
};

// Reads and writes single pixels without colour interpretation.
class PixelAccessNoninterpreted : public PixelAccess {
public:
    PixelAccessNoninterpreted(Bitmap& bitmap, int32_t firstSample);

    void setNSamplesToUse(int32_t n, int32_t limit = -1) override;
    virtual bool getPixelAt(int32_t x, int32_t y, Pixel& pixel);
    virtual bool setPixelAt(int32_t x, int32_t y, const Pixel& pixel);
    virtual bool getPixelAt(int32_t x, int32_t y, FloatPixel& pixel);
    virtual bool setPixelAt(int32_t x, int32_t y, const FloatPixel& pixel);
    // Walk the bitmap pixel by pixel from the current pixel; false past the last one.
    virtual bool getNextPixel(Pixel& pixel);
    virtual bool setNextPixel(const Pixel& pixel);
    virtual bool getNextPixel(FloatPixel& pixel);
    virtual bool setNextPixel(const FloatPixel& pixel);
    virtual bool getPixelAt(float x, float y, Pixel& pixel) = 0;
    virtual bool getPixelAt(float x, float y, FloatPixel& pixel) = 0;

protected:
    // Reads convert as the records' scale says; the sequential writes store an integer record's
    // value as it is in float bitmaps, which the positional writes shift down by 8 bits.
    void writeNextAt(uint8_t* p, const Pixel& pixel) const;
    void readAt(const uint8_t* p, Pixel& pixel) const;
    void readAt(const uint8_t* p, FloatPixel& pixel) const;
    void writeAt(uint8_t* p, const Pixel& pixel) const;
    void writeAt(uint8_t* p, const FloatPixel& pixel) const;
    // The pixel at p (none: false) becomes the current one and is read into the record, or
    // written from it.
    template <class Record>
    bool readFound(uint8_t* p, Record& pixel)
    {
        if (!p)
            return false;
        mCurrent = p;
        readAt(p, pixel);
        return true;
    }
    template <class Record>
    bool writeFound(uint8_t* p, const Record& pixel)
    {
        if (!p)
            return false;
        mCurrent = p;
        writeAt(p, pixel);
        return true;
    }
    // The current pixel read, or written by `write`, then the next one current; false past
    // the last one.
    template <class Record>
    bool readNext(Record& pixel)
    {
        if (!mCurrent || mCurrent >= mEnd)
            return false;
        readAt(mCurrent, pixel);
        mCurrent += mBitmap.bytesPerPixel;
        return true;
    }
    template <class Record, class Write>
    bool writeNext(const Record& pixel, Write write)
    {
        if (!mCurrent || mCurrent >= mEnd)
            return false;
        write(mCurrent, pixel);
        mCurrent += mBitmap.bytesPerPixel;
        return true;
    }
};

// The nearest-neighbour reader: a point reads the pixel whose cell holds it.
class PixelAccessNearestNeighbor : public PixelAccessNoninterpreted {
public:
    PixelAccessNearestNeighbor(Bitmap& bitmap, int32_t firstSample) : PixelAccessNoninterpreted(bitmap, firstSample) {}
    using PixelAccessNoninterpreted::getPixelAt;

    // Column x + 0.5 and row y + 0.5, truncated toward zero; false outside the bitmap.
    bool getPixelAt(float x, float y, Pixel& pixel) override;
    bool getPixelAt(float x, float y, FloatPixel& pixel) override;

private:
    uint8_t* nearest(float x, float y);
};

// The bilinear reader: pixel centres lie at whole coordinates plus one half, so (i + 0.5,
// j + 0.5) reads pixel (i, j) exactly; neighbours outside the bitmap count as zero. A point
// more than one pixel left of or above the bitmap is refused (float reads refuse one past
// the right or bottom edge too). Integer reads clear the record first; float reads leave a
// refused record untouched.
class PixelAccessBilinear : public PixelAccessNoninterpreted {
public:
    PixelAccessBilinear(Bitmap& bitmap, int32_t firstSample) : PixelAccessNoninterpreted(bitmap, firstSample) {}
    using PixelAccessNoninterpreted::getPixelAt;

    bool getPixelAt(float x, float y, Pixel& pixel) override;
    bool getPixelAt(float x, float y, FloatPixel& pixel) override;
};
