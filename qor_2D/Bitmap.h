// The in-memory raster of the proof renderer, reduced to what the colour code reads of it:
// size, samples per pixel, bits per sample and an owned or borrowed pixel buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class Bitmap {
public:
    Bitmap() = default;
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;
    virtual ~Bitmap() { release(); }

    // Sets the geometry and attaches the buffer; without one, an owned zeroed buffer is made.
    // Rows lie one after another without gaps, top to bottom, samples interleaved. Only 8, 16
    // and 32 (float) bits per sample are kept; other values leave an empty bitmap.
    void setData(int32_t width, int32_t height, int32_t samplesPerPixel, int32_t bitsPerSample,
                 void* buffer = nullptr, bool takeOwnership = false)
    {
        release();
        if (width <= 0 || height <= 0 || samplesPerPixel <= 0 ||
            (bitsPerSample != 8 && bitsPerSample != 16 && bitsPerSample != 32))
            return;
        mWidth = width;
        mHeight = height;
        mSamplesPerPixel = samplesPerPixel;
        mBitsPerSample = bitsPerSample;
        mIsFloat = bitsPerSample == 32;
        if (buffer) {
            mData = static_cast<uint8_t*>(buffer);
            mOwned = takeOwnership;
        } else {
            mData = new uint8_t[byteSize()]();
            mOwned = true;
        }
    }

    int32_t width() const { return mWidth; }
    int32_t height() const { return mHeight; }
    int32_t samplesPerPixel() const { return mSamplesPerPixel; }
    int32_t bitsPerSample() const { return mBitsPerSample; }
    bool isFloat() const { return mIsFloat; }
    size_t bytesPerPixel() const { return size_t(mSamplesPerPixel) * size_t(mBitsPerSample) / 8; }
    size_t bytesPerRow() const { return bytesPerPixel() * size_t(mWidth); }
    size_t byteSize() const { return bytesPerRow() * size_t(mHeight); }
    uint8_t* data() { return mData; }
    const uint8_t* data() const { return mData; }

private:
    void release()
    {
        if (mOwned)
            delete[] mData;
        mData = nullptr;
        mOwned = false;
        mWidth = mHeight = mSamplesPerPixel = mBitsPerSample = 0;
        mIsFloat = false;
    }

    int32_t mWidth = 0;
    int32_t mHeight = 0;
    int32_t mSamplesPerPixel = 0;
    int32_t mBitsPerSample = 0;
    bool mIsFloat = false;
    uint8_t* mData = nullptr;
    bool mOwned = false;
};
