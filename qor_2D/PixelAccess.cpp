/*
 * Reads and writes the samples of a Bitmap as the lanes of a Pixel or FloatPixel. The constructor
 * turns the bitmap into tables of row pointers and column offsets, addressOf joins them into an
 * address or null, and readAt and writeAt convert between the bytes there and the lanes. Samples
 * of 8 and 16 bits share a lane scale of 0 to 65535, while 32-bit samples are floats. The nearest
 * and bilinear readers add the choice of pixels and, for the latter, their blending. The tables
 * point into the bitmap's buffer, which must stay in place while the accessor is used.
 */
#include "qor_2D/PixelAccess.h"

#include <cmath>
#include <cstring>

void FloatPixel::computeNormalizerFor(uint32_t bits)
{
    const uint32_t shift = bits % 32;
    const float full = float((uint64_t(1) << shift) - 1);
    for (int i = 0; i < 4; ++i) {
        fullScale[i] = full;
        normalizer[i] = 1.0f / full;
    }
}

// Rounds to the nearest integer; in the default rounding mode a half goes to the even neighbour,
// so 2.5 becomes 2 and 3.5 becomes 4.
FloatPixel::operator Pixel() const
{
    Pixel p(channelCount);
    for (int i = 0; i < 4; ++i)
        p.values[i] = int32_t(std::nearbyint(values[i]));
    return p;
}

// Moves each lane the fraction t of the way to other: from 100 to 200 with t = 0.25 gives 125. The
// result is rounded, so successive blends round each time.
void Pixel::blendWith(const Pixel& other, float t)
{
    for (int i = 0; i < 4; ++i) {
        const float v = float(values[i]);
        values[i] = int32_t(std::nearbyint(v + t * (float(other.values[i]) - v)));
    }
}

PixelAccess::PixelAccess(Bitmap& bitmap, int32_t firstSample) : mBitmap(bitmap)
{
    if (firstSample < 0)
        firstSample = 0;
    if (bitmap.data && bitmap.width > 0 && bitmap.height > 0) {
        mWidth = bitmap.width;
        mHeight = bitmap.height;
    }
    const size_t bpp = size_t(bitmap.bytesPerPixel > 0 ? bitmap.bytesPerPixel : 0);
    mRows = new uint8_t*[size_t(mHeight) + 1];
    mColumns = new int32_t[size_t(mWidth) + 1];
    // Rows are taken as packed without padding: with 10 pixels of 3 bytes, row 2 starts at byte
    // 60.
    for (int32_t y = 0; y < mHeight; ++y)
        mRows[y] = bitmap.data + size_t(y) * size_t(mWidth) * bpp;
    // Shifts each column so that lane 0 is firstSample: sample 2 of 16 bits starts 4 bytes into
    // its pixel.
    const int32_t firstOffset = int32_t(int64_t(firstSample) * bitmap.bitsPerSample / 8);
    for (int32_t x = 0; x < mWidth; ++x)
        mColumns[x] = int32_t(size_t(x) * bpp) + firstOffset;
    mSamplesAvailable = bitmap.samplesPerPixel - firstSample;
    if (mSamplesAvailable < 0)
        mSamplesAvailable = 0;
    mSamplesToUse = mSamplesAvailable;
    // At another depth all three flags are false, so readAt leaves the lanes as they were and
    // writeAt stores nothing.
    mIs8 = bitmap.bitsPerSample == 8;
    mIs16 = bitmap.bitsPerSample == 16;
    mIs32 = bitmap.bitsPerSample == 32;
    if (mWidth > 0 && mHeight > 0) {
        mFirst = mRows[0] + mColumns[0];
        mEnd = bitmap.data + size_t(mWidth) * size_t(mHeight) * bpp;
    }
    mCurrent = mFirst;
}

PixelAccess::~PixelAccess()
{
    delete[] mRows;
    delete[] mColumns;
}

// The smallest of n, the available samples and limit wins; a negative limit means none. With n =
// 4, 3 available and a limit of 2, two are used.
void PixelAccess::setNSamplesToUse(int32_t n, int32_t limit)
{
    int32_t use = n < mSamplesAvailable ? n : mSamplesAvailable;
    if (limit >= 0 && limit < use)
        use = limit;
    mSamplesToUse = use < 0 ? 0 : use;
}

uint8_t* PixelAccess::addressOf(int32_t x, int32_t y) const
{
    if (mWidth == 0 || mHeight == 0)
        return nullptr;
    // Without bounds checking the caller promises a pixel inside; the tables allow no more.
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
        return nullptr;
    return mRows[y] + mColumns[x];
}

PixelAccessNoninterpreted::PixelAccessNoninterpreted(Bitmap& bitmap, int32_t firstSample)
    : PixelAccess(bitmap, firstSample)
{}

void PixelAccessNoninterpreted::setNSamplesToUse(int32_t n, int32_t limit) { PixelAccess::setNSamplesToUse(n, limit); }

void PixelAccessNoninterpreted::readAt(const uint8_t* p, Pixel& pixel) const
{
    for (int32_t c = 0; c < lanes(); ++c) {
        if (mIs8) {
            // The factor 257 spreads a byte over the 16-bit scale exactly: 255 becomes 65535, and
            // the shift by 8 in writeAt brings the byte back.
            pixel.values[c] = int32_t(p[c]) * 257;
        } else if (mIs16) {
            uint16_t v;
            std::memcpy(&v, p + 2 * c, 2);
            pixel.values[c] = v;
        } else if (mIs32) {
            float v;
            std::memcpy(&v, p + 4 * c, 4);
            // Rounded half up in magnitude (v + 0.5 truncated toward zero); out-of-range values,
            // which no integer lane can hold, read as zero.
            const float r = v + 0.5f;
            pixel.values[c] = std::isfinite(r) && std::fabs(r) < 2.0e9f ? int32_t(r) : 0;
        }
    }
}

void PixelAccessNoninterpreted::readAt(const uint8_t* p, FloatPixel& pixel) const
{
    for (int32_t c = 0; c < lanes(); ++c) {
        if (mIs8) {
            pixel.values[c] = float(p[c]) * 257.0f;
        } else if (mIs16) {
            uint16_t v;
            std::memcpy(&v, p + 2 * c, 2);
            pixel.values[c] = float(v);
        } else if (mIs32) {
            std::memcpy(&pixel.values[c], p + 4 * c, 4);
        }
    }
}

// At 8 and 16 bits only the low 16 bits of a lane count: 65536 is stored as 0. The float overload
// limits the value instead.
void PixelAccessNoninterpreted::writeAt(uint8_t* p, const Pixel& pixel) const
{
    for (int32_t c = 0; c < lanes(); ++c) {
        const int32_t v = pixel.values[c];
        if (mIs8) {
            p[c] = uint8_t((uint32_t(v) >> 8) & 0xFF);
        } else if (mIs16) {
            const uint16_t s = uint16_t(uint32_t(v) & 0xFFFF);
            std::memcpy(p + 2 * c, &s, 2);
        } else if (mIs32) {
            const float f = float(v >> 8);
            std::memcpy(p + 4 * c, &f, 4);
        }
    }
}

void PixelAccessNoninterpreted::writeAt(uint8_t* p, const FloatPixel& pixel) const
{
    for (int32_t c = 0; c < lanes(); ++c) {
        const float v = pixel.values[c];
        if (mIs8 || mIs16) {
            // Truncation of v + 0.5, kept inside the sample's range.
            const float r = v + 0.5f;
            // Limited before the conversion, since a float outside the integer's range has no
            // defined result: 70000 gives 65535, stored as 255 at 8 bits.
            const uint32_t t = r <= 0.0f || std::isnan(r) ? 0u : (r >= 65535.0f ? 65535u : uint32_t(r));
            if (mIs8) {
                p[c] = uint8_t(t >> 8);
            } else {
                const uint16_t s = uint16_t(t);
                std::memcpy(p + 2 * c, &s, 2);
            }
        } else if (mIs32) {
            std::memcpy(p + 4 * c, &v, 4);
        }
    }
}

bool PixelAccessNoninterpreted::getPixelAt(int32_t x, int32_t y, Pixel& pixel)
{
    return readFound(addressOf(x, y), pixel);
}

bool PixelAccessNoninterpreted::setPixelAt(int32_t x, int32_t y, const Pixel& pixel)
{
    return writeFound(addressOf(x, y), pixel);
}

bool PixelAccessNoninterpreted::getPixelAt(int32_t x, int32_t y, FloatPixel& pixel)
{
    mBoundsCheck = true;
    return readFound(addressOf(x, y), pixel);
}

bool PixelAccessNoninterpreted::setPixelAt(int32_t x, int32_t y, const FloatPixel& pixel)
{
    return writeFound(addressOf(x, y), pixel);
}

bool PixelAccessNoninterpreted::getNextPixel(Pixel& pixel) { return readNext(pixel); }

// Sequential writes store a 32-bit sample as the lane's whole value, where writeAt shifts it right
// by 8 first: 512 becomes 512.0 here and 2.0 there.
void PixelAccessNoninterpreted::writeNextAt(uint8_t* p, const Pixel& pixel) const
{
    if (!mIs32) {
        writeAt(p, pixel);
        return;
    }
    for (int32_t c = 0; c < lanes(); ++c) {
        const float f = float(pixel.values[c]);
        std::memcpy(p + 4 * c, &f, 4);
    }
}

bool PixelAccessNoninterpreted::setNextPixel(const Pixel& pixel)
{
    return writeNext(pixel, [this](uint8_t* p, const Pixel& record) { writeNextAt(p, record); });
}

bool PixelAccessNoninterpreted::getNextPixel(FloatPixel& pixel) { return readNext(pixel); }

bool PixelAccessNoninterpreted::setNextPixel(const FloatPixel& pixel)
{
    return writeNext(pixel, [this](uint8_t* p, const FloatPixel& record) { writeAt(p, record); });
}

uint8_t* PixelAccessNearestNeighbor::nearest(float x, float y)
{
    // Pixel centres lie on whole coordinates here: 2.4 picks column 2 and 2.5 picks column 3. The
    // bilinear reader puts them half a pixel further, at 2.5 for column 2.
    const float px = x + 0.5f, py = y + 0.5f;
    // Decided before any conversion to an integer; truncation goes toward zero, so anything
    // above -1 still lands on the first pixel. Not-a-number fails every comparison.
    if (!(px > -1.0f && py > -1.0f && px < float(mWidth) && py < float(mHeight)))
        return nullptr;
    return addressOf(int32_t(px), int32_t(py));
}

bool PixelAccessNearestNeighbor::getPixelAt(float x, float y, Pixel& pixel) { return readFound(nearest(x, y), pixel); }

bool PixelAccessNearestNeighbor::getPixelAt(float x, float y, FloatPixel& pixel)
{
    return readFound(nearest(x, y), pixel);
}

namespace {

// The top-left neighbour of a bilinear read: the whole part of d rounded toward minus
// infinity for the range a bitmap can have.
int32_t floorIndex(float d) { return d >= 0.0f ? int32_t(d) : int32_t(d - 1.0f); }

} // namespace

bool PixelAccessBilinear::getPixelAt(float x, float y, Pixel& pixel)
{
    // Cleared first, so that a refused read or one past the edges leaves zeros in the pixel.
    for (int i = 0; i < 4; ++i)
        pixel.values[i] = 0;
    const float dx = x - 0.5f, dy = y - 0.5f;
    // Not-a-number fails the comparison and is refused.
    if (!(dx >= -1.0f && dy >= -1.0f))
        return false;
    // Past the right or bottom edge every neighbour is outside: the read is zero.
    if (dx > float(mWidth) || dy > float(mHeight))
        return true;
    // For x = 3.25, dx is 2.75: column 2 is the left neighbour and fx is 0.75, the weight of
    // column 3.
    const int32_t x0 = floorIndex(dx), y0 = floorIndex(dy);
    // Neighbours outside the bitmap stay zero; the tables allow nothing outside even when
    // bounds checking is off.
    auto read = [this](int32_t px, int32_t py, Pixel& out) {
        if (const uint8_t* p = addressOf(px, py)) {
            mCurrent = const_cast<uint8_t*>(p);
            readAt(p, out);
        }
    };
    read(x0, y0, pixel);
    const float fx = dx - float(x0), fy = dy - float(y0);
    if (fx == 0.0f && fy == 0.0f)
        return true;
    Pixel topRight(pixel.channelCount), bottomLeft(pixel.channelCount), bottomRight(pixel.channelCount);
    read(x0 + 1, y0, topRight);
    read(x0, y0 + 1, bottomLeft);
    read(x0 + 1, y0 + 1, bottomRight);
    // Blends along x in both rows, then along y between them; blendWith rounds at each step, which
    // the float overload does not do.
    pixel.blendWith(topRight, fx);
    bottomLeft.blendWith(bottomRight, fx);
    pixel.blendWith(bottomLeft, fy);
    return true;
}

bool PixelAccessBilinear::getPixelAt(float x, float y, FloatPixel& pixel)
{
    mBoundsCheck = true;
    const float dx = x - 0.5f, dy = y - 0.5f;
    // Here a position past the right or bottom edge is refused and pixel stays as it was, while
    // the integer overload answers true with zeros.
    if (!(dx >= -1.0f && dy >= -1.0f && dx <= float(mWidth) && dy <= float(mHeight)))
        return false;
    const int32_t x0 = floorIndex(dx), y0 = floorIndex(dy);
    FloatPixel corner[4];
    const int32_t xs[4] = {x0, x0 + 1, x0, x0 + 1}, ys[4] = {y0, y0, y0 + 1, y0 + 1};
    for (int k = 0; k < 4; ++k) {
        if (const uint8_t* p = addressOf(xs[k], ys[k])) {
            // Only the top-left corner moves mCurrent; the integer overload moves it to each
            // neighbour it finds.
            if (k == 0)
                mCurrent = const_cast<uint8_t*>(p);
            readAt(p, corner[k]);
        }
    }
    const float fx = dx - float(x0), fy = dy - float(y0);
    for (int32_t c = 0; c < lanes(); ++c) {
        const float top = corner[0].values[c] + fx * (corner[1].values[c] - corner[0].values[c]);
        const float bottom = corner[2].values[c] + fx * (corner[3].values[c] - corner[2].values[c]);
        pixel.values[c] = top + fy * (bottom - top);
    }
    return true;
}
