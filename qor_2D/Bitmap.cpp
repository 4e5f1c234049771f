/*
 * Keeps an interleaved raster of 8-, 16- or 32-bit samples and moves, converts and rearranges its
 * pixels. Setting up runs from the full setData through init_Bitmap to the buffer setData, which
 * adopts the caller's memory or gets its own from allocateOrQuit. All operations share the
 * geometry fields: rows are stepped by rowBytes and pixels by bytesPerPixel, and ownsData decides
 * whether releaseData frees the buffer. The channel functions that fill another bitmap either
 * build a new 8-bit raster there or, when they do not apply, make it a view of this one's memory,
 * which must then outlive the view.
 */
#include "qor_2D/Bitmap.h"

#include "foundation/OSXServices.h"
#include "foundation/logz.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

logz gLog("Bitmap");

// Every pixel of `in` handed to `copy` with the same pixel of `out`, a bitmap of its size
// with 8-bit samples made from it.
template <class Copy>
void eachPixelInto(const Bitmap& in, Bitmap& out, Copy copy)
{
    // With 8-bit samples one sample is one byte, so samplesPerPixel serves as the pixel stride.
    // Each side steps rows by its own rowBytes, which lets a padded input feed a packed output.
    for (int32_t y = 0; y < in.height; ++y) {
        const uint8_t* s = in.data + size_t(y) * size_t(in.rowBytes);
        uint8_t* d = out.data + size_t(y) * size_t(out.rowBytes);
        for (int32_t x = 0; x < in.width; ++x)
            copy(s + size_t(x) * size_t(in.samplesPerPixel), d + size_t(x) * size_t(out.samplesPerPixel));
    }
}

// A sample of any depth in the 16-bit scale (floats as stored).
inline double readSample(const uint8_t* p, uint32_t bits)
{
    switch (bits) {
    // 257 repeats the byte in both halves of the word: 0x80 becomes 0x8080 and 255 becomes exactly
    // 65535.
    case 8: return double(*p) * 257.0;
    case 16: {
        uint16_t v;
        // Copied rather than read through a cast pointer, because a sample may lie at an address
        // not aligned for its type.
        std::memcpy(&v, p, 2);
        return v;
    }
    // Every depth other than 8 and 16 is taken as a four-byte float, so callers must not pass
    // other depths.
    default: {
        float v;
        std::memcpy(&v, p, 4);
        return v;
    }
    }
}

// Counterpart of readSample: integer depths take a value on the 16-bit scale, round and clamp it,
// while floats are stored without a limit.
inline void writeSample(uint8_t* p, uint32_t bits, double value)
{
    switch (bits) {
    case 8: {
        // Keeps the high byte, which undoes the widening by 257: 128 was read as 32896, and 32896
        // >> 8 is 128 again.
        const double r = std::clamp(std::nearbyint(value), 0.0, 65535.0);
        *p = uint8_t(uint32_t(r) >> 8);
        break;
    }
    case 16: {
        const uint16_t v = uint16_t(std::clamp(std::nearbyint(value), 0.0, 65535.0));
        std::memcpy(p, &v, 2);
        break;
    }
    default: {
        const float v = float(value);
        std::memcpy(p, &v, 4);
        break;
    }
    }
}

} // namespace

// Takes 64-bit values so that dimensions can be tested before they are narrowed to the int32_t
// fields. `bytes` may be null and is written only when the answer is true.
bool Bitmap::fitsLimits(int64_t w, int64_t h, int64_t spp, int64_t bits, uint64_t* bytes)
{
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide || spp < 1 || spp > kMaxSamplesPerPixel)
        return false;
    if (bits != 8 && bits != 16 && bits != 32)
        return false;
    // Every factor is bounded above, so the products below stay far inside 64 bits.
    const uint64_t row = uint64_t(w) * uint64_t(spp) * uint64_t(bits / 8);
    // rowBytes is an int32_t, so a longer row could not be represented.
    if (row > uint64_t(INT32_MAX))
        return false;
    // The spare rows count towards the limit: 1000 pixels of four 8-bit samples make rows of 4000
    // bytes, and a height of 10 needs 4000 * (10 + kSpareRows).
    const uint64_t total = row * (uint64_t(h) + uint64_t(kSpareRows));
    if (total > kMaxBufferBytes)
        return false;
    if (bytes)
        *bytes = total;
    return true;
}

// Puts the first failed check into words, in the order fitsLimits tests them; an empty string
// means that the bitmap fits.
std::string Bitmap::limitsProblem(int64_t w, int64_t h, int64_t spp, int64_t bits)
{
    const std::string size = std::to_string(w) + " x " + std::to_string(h) + " pixels";
    if (w < 1 || h < 1)
        return "its size of " + size + " is empty";
    if (w > kMaxSide || h > kMaxSide)
        return "its size of " + size + " is beyond " + std::to_string(kMaxSide) + " on a side";
    if (spp < 1 || spp > kMaxSamplesPerPixel)
        return "its " + std::to_string(spp) + " samples per pixel are beyond 1 to " +
               std::to_string(kMaxSamplesPerPixel);
    if (bits != 8 && bits != 16 && bits != 32)
        return "its " + std::to_string(bits) + " bits per sample are not 8, 16 or 32";
    // The single limits have passed by now, so a refusal here can only come from the row length or
    // the total size.
    if (!fitsLimits(w, h, spp, bits))
        return "its size of " + size + " with " + std::to_string(spp) + " samples of " + std::to_string(bits) +
               " bits is beyond " + std::to_string(kMaxBufferBytes >> 20) + " MB in memory";
    return {};
}

// Does not return on failure, so callers use the pointer without a null test. The memory is
// uninitialised; the last four arguments serve only the log line.
uint8_t* Bitmap::allocateOrQuit(uint64_t bytes, int32_t w, int32_t h, int32_t bpp, int32_t ppr)
{
    // A size beyond size_t would be cut short by the cast and yield too small a block, so it
    // counts as a failure. Asking for at least one byte avoids malloc(0), which may return null
    // without any shortage.
    void* p = bytes <= SIZE_MAX ? std::malloc(size_t(std::max<uint64_t>(bytes, 1))) : nullptr;
    if (p)
        return static_cast<uint8_t*>(p);
    SystemWidgets::messageBox_Ok("Memory Error", "Very Low on Memory.\nThe application will Quit");
    gLog.log("Out of Memory for alloc of %llx from w=%d h=%d bpp=%d pixelsPerRow=%d\n",
             static_cast<unsigned long long>(bytes), w, h, bpp, ppr);
    // The process cannot go on without its raster; it ends as a failure, never as a success.
    std::exit(SystemServices::kOutOfMemoryExitStatus);
}

// Starts as one pixel of four 8-bit samples with memory of its own, so a new bitmap already has a
// buffer; its contents are not initialised.
Bitmap::Bitmap() { setData(1, 1, 4, 8, nullptr, true); }

// Makes a deep copy with memory of its own, even when the other bitmap is only a view. A source
// without data passes on its description alone.
Bitmap::Bitmap(const Bitmap& other)
    : isFloat(other.isFloat), channelCount(other.channelCount), colorType(other.colorType)
{
    width = other.width;
    height = other.height;
    samplesPerPixel = other.samplesPerPixel;
    bitsPerSample = other.bitsPerSample;
    bytesPerPixel = other.bytesPerPixel;
    lookupCode = other.lookupCode;
    lookupCodeSaved = other.lookupCodeSaved;
    pixelsPerRow = width;
    // The copy is packed: 100 pixels of 3 bytes make rows of 300 bytes, even if the source's rows
    // are longer.
    rowBytes = width * bytesPerPixel;
    if (other.data) {
        byteCount = uint64_t(rowBytes) * uint64_t(height);
        data = allocateOrQuit(allocationSize(), width, height, bytesPerPixel, pixelsPerRow);
        ownsData = true;
        // Works only after the geometry and buffer are in place: copy compares the sizes, then
        // copies row by row if the source's rows are padded.
        copy(other);
    }
}

Bitmap::~Bitmap() { releaseData(); }

// Frees only owned memory and resets both fields, so a second call does nothing. The geometry
// stays, and the caller must set a new buffer or shape.
void Bitmap::releaseData()
{
    if (ownsData)
        std::free(data);
    data = nullptr;
    ownsData = false;
}

// Relies on bytesPerPixel being set already, as the full setData does. Negative sides become 0.
void Bitmap::init_Bitmap(int32_t w, int32_t h, int32_t spp, uint32_t bits, void* buffer, bool own)
{
    width = std::max(w, 0);
    height = std::max(h, 0);
    pixelsPerRow = width;
    // Assumes packed rows, so a buffer passed in must have no padding between its rows.
    rowBytes = width * bytesPerPixel;
    byteCount = uint64_t(rowBytes) * uint64_t(height);
    setData(buffer, own);
    isFloat = bits == 32;
    colorType = spp >= 5 ? kColorCMYKSpots : kColorUnspecified;
}

// Sets the sample layout first because init_Bitmap derives the row length from it. The old buffer
// is freed before the new one is adopted, so `buffer` must not be memory this bitmap owns.
void Bitmap::setData(int32_t w, int32_t h, int32_t spp, uint32_t bits, void* buffer, bool own)
{
    samplesPerPixel = spp;
    bitsPerSample = bits;
    // Multiplied in 64 bits before the division; four samples of 16 bits make 8 bytes.
    bytesPerPixel = int32_t(int64_t(spp) * int64_t(bits) / 8);
    channelCount = spp;
    lookupCode = 0;
    lookupCodeSaved = 0;
    releaseData();
    init_Bitmap(w, h, spp, bits, buffer, own);
}

// Replaces only the buffer and keeps the geometry, which must already describe it. With null the
// bitmap allocates and owns the memory whatever `own` says.
void Bitmap::setData(void* buffer, bool own)
{
    releaseData();
    if (!buffer) {
        data = allocateOrQuit(allocationSize(), width, height, bytesPerPixel, pixelsPerRow);
        ownsData = true;
    } else {
        data = static_cast<uint8_t*>(buffer);
        // Owned memory is later given to std::free, so a buffer handed over with own = true must
        // come from malloc.
        ownsData = own;
    }
}

// Picks one pixel without interpolation from coordinates in 0..1. False means only that the
// position is outside; for a bitmap without data or with an unsupported layout the answer is true
// and r, g, b, a keep the caller's values.
bool Bitmap::getNormalizedPixel(float x, float y, float& r, float& g, float& b, float& a) const
{
    // The negated test turns NaN away too, as each comparison with it is false.
    if (!(x >= 0.0f && x <= 1.0f && y >= 0.0f && y <= 1.0f))
        return false;
    if (!data || (bitsPerSample != 8 && bitsPerSample != 16 && bitsPerSample != 32))
        return true;
    if (samplesPerPixel < 1 || samplesPerPixel > 4)
        return true;
    // Scaling by width - 1 keeps x = 1 on the last column; with a width of 101, x = 0.5 gives
    // column 50. Fractions are cut off.
    const int32_t col = int32_t(float(width - 1) * x);
    const int32_t row = int32_t(float(height - 1) * y);
    const uint8_t* p = data + size_t(row) * size_t(rowBytes) + size_t(col) * size_t(bytesPerPixel);
    const size_t step = bitsPerSample / 8;
    float v[4];
    // Integer samples are scaled to 0..1, while float samples are passed on as stored and may lie
    // outside that range.
    for (int32_t i = 0; i < samplesPerPixel; ++i) {
        if (bitsPerSample == 8)
            v[i] = float(p[i]) / 255.0f;
        else if (bitsPerSample == 16)
            v[i] = float(readSample(p + i * step, 16)) / 65535.0f;
        else
            v[i] = float(readSample(p + i * step, 32));
    }
    // One or two samples are read as grey, the second being alpha; layouts without an alpha sample
    // report 1.
    switch (samplesPerPixel) {
    case 1:
        r = g = b = v[0];
        a = 1.0f;
        break;
    case 2:
        r = g = b = v[0];
        a = v[1];
        break;
    case 3: r = v[0], g = v[1], b = v[2], a = 1.0f; break;
    default: r = v[0], g = v[1], b = v[2], a = v[3]; break;
    }
    return true;
}

// Mirrors top to bottom in place by swapping row pairs through a one-row scratch bitmap. With a
// height of 5, rows 0 and 4 and rows 1 and 3 change places and row 2 stays.
void Bitmap::flip()
{
    if (!data || height < 2)
        return;
    // Only the pixels of a row are swapped, which is also all the scratch row has room for;
    // padding stays where it is.
    const size_t n = size_t(width) * size_t(bytesPerPixel);
    Bitmap scratch;
    scratch.setData(width, 1, samplesPerPixel, bitsPerSample, nullptr, true);
    for (int32_t i = 0; i < height / 2; ++i) {
        uint8_t* top = data + size_t(i) * size_t(rowBytes);
        uint8_t* bottom = data + size_t(height - 1 - i) * size_t(rowBytes);
        std::memcpy(scratch.data, top, n);
        std::memcpy(top, bottom, n);
        std::memcpy(bottom, scratch.data, n);
    }
}

// Mirrors left to right in place. Whole pixels are swapped, not bytes, so the order of the samples
// inside a pixel is kept.
void Bitmap::flop()
{
    if (!data || width < 2)
        return;
    const size_t bpp = size_t(bytesPerPixel);
    uint8_t tmp[1024];
    // The swap buffer lies on the stack; a pixel of more than 1024 bytes would overrun it, so such
    // a bitmap is left unchanged.
    if (bpp > sizeof tmp)
        return;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = data + size_t(y) * size_t(rowBytes);
        for (int32_t x = 0; x < width / 2; ++x) {
            uint8_t* a = row + size_t(x) * bpp;
            uint8_t* b = row + size_t(width - 1 - x) * bpp;
            std::memcpy(tmp, a, bpp);
            std::memcpy(a, b, bpp);
            std::memcpy(b, tmp, bpp);
        }
    }
}

// Turns clockwise by 90, 180 or 270 degrees; any other angle, 0 and 360 included, does nothing.
// Pixels go into a fresh buffer, since writing in place would overwrite pixels not yet read.
void Bitmap::rotate(int32_t angle)
{
    if (angle != 90 && angle != 180 && angle != 270)
        return;
    if (!data)
        return;
    const int32_t W = width, H = height;
    const size_t bpp = size_t(bytesPerPixel);
    uint8_t* fresh = allocateOrQuit(allocationSize(), width, height, bytesPerPixel, pixelsPerRow);
    const int32_t newWidth = angle == 180 ? W : H;
    const size_t newRowBytes = size_t(newWidth) * bpp;
    for (int32_t y = 0; y < H; ++y) {
        const uint8_t* src = data + size_t(y) * size_t(rowBytes);
        for (int32_t x = 0; x < W; ++x) {
            int32_t nx, ny;
            // In a 3 x 2 bitmap the top right pixel (2, 0) goes to (1, 2) for 90, to (0, 0) for
            // 270 and to (0, 1) for 180.
            if (angle == 90)
                nx = H - 1 - y, ny = x;
            else if (angle == 270)
                nx = y, ny = W - 1 - x;
            else
                nx = W - 1 - x, ny = H - 1 - y;
            std::memcpy(fresh + size_t(ny) * newRowBytes + size_t(nx) * bpp, src + size_t(x) * bpp, bpp);
        }
    }
    // Comes only after the loop has read the last pixel. A borrowed buffer is left to its owner,
    // and from here on the bitmap owns the result.
    releaseData();
    data = fresh;
    ownsData = true;
    if (angle != 180) {
        width = H;
        height = W;
        pixelsPerRow = width;
        rowBytes = int32_t(newRowBytes);
    }
}

// Copies the pixels of a bitmap of the same size and throws when the sizes differ. Differing
// sample counts or depths go through copyWithGammaAndScale, where the neutral 1.0 factors leave
// only the depth conversion.
void Bitmap::copy(const Bitmap& other)
{
    if (other.width != width || other.height != height)
        throw NotImplementedException();
    if (other.samplesPerPixel != samplesPerPixel || other.bitsPerSample != bitsPerSample) {
        copyWithGammaAndScale(other, 0, 1.0f, 1.0f);
        return;
    }
    if (data && other.data) {
        // One block copy is right only when both rasters are packed with equal row lengths;
        // otherwise the row strides differ or padding lies in between.
        if (pixelsPerRow == width && other.pixelsPerRow == other.width && rowBytes == other.rowBytes) {
            std::memcpy(data, other.data, size_t(byteCount));
        } else {
            const size_t n = size_t(width) * size_t(bytesPerPixel);
            for (int32_t y = 0; y < height; ++y)
                std::memcpy(data + size_t(y) * size_t(rowBytes), other.data + size_t(y) * size_t(other.rowBytes), n);
        }
    }
    isFloat = other.isFloat;
    colorType = other.colorType;
}

// Copies a rectangle, cut to what both bitmaps hold. Negative origins are refused rather than
// clipped.
void Bitmap::copy(int32_t dx, int32_t dy, const Bitmap& source, int32_t sx, int32_t sy, int32_t w, int32_t h)
{
    if (sx >= source.width || !data || !source.data || dx < 0 || dy < 0 || sx < 0 || sy < 0)
        return;
    const int32_t rows = std::min({source.height - sy, height - dy, h});
    // Clips at the right edge: from a source 100 wide, sx = 90 and w = 20 leave 10 columns,
    // provided the destination has room for them.
    const int32_t cols = std::min({source.width - sx, width - dx, w});
    if (rows <= 0 || cols <= 0)
        return;
    for (int32_t r = 0; r < rows; ++r) {
        uint8_t* d = data + size_t(dy + r) * size_t(rowBytes) + size_t(dx) * size_t(bytesPerPixel);
        const uint8_t* s =
            source.data + size_t(sy + r) * size_t(source.rowBytes) + size_t(sx) * size_t(source.bytesPerPixel);
        if (bytesPerPixel == source.bytesPerPixel) {
            std::memcpy(d, s, size_t(cols) * size_t(bytesPerPixel));
        } else {
            // Bytes are copied without converting the sample depth. From 3 to 4 bytes per pixel,
            // the fourth destination byte keeps its old value.
            const size_t n = size_t(std::min(bytesPerPixel, source.bytesPerPixel));
            for (int32_t c = 0; c < cols; ++c)
                std::memcpy(d + size_t(c) * size_t(bytesPerPixel), s + size_t(c) * size_t(source.bytesPerPixel), n);
        }
    }
}

// Copies channels from `first` on into this bitmap's channels from 0 on, converting the depth;
// destination channels beyond those available keep their values. Both factors are plain divisors,
// gamma included: no power curve is applied.
void Bitmap::copyWithGammaAndScale(const Bitmap& source, int32_t first, float gamma, float scale)
{
    if (!data || !source.data || source.width != width || source.height != height || first < 0)
        return;
    // Never read past the source pixel: the first channel shortens what is available.
    const int32_t n = std::min(samplesPerPixel, source.samplesPerPixel - first);
    if (n <= 0)
        return;
    const bool srcFloat = source.bitsPerSample == 32;
    const bool dstFloat = bitsPerSample == 32;
    // An exact comparison suffices, as callers wanting a plain copy pass the literal 1.0.
    const bool adjust = gamma != 1.0f || scale != 1.0f;
    const size_t sStep = source.bitsPerSample / 8, dStep = bitsPerSample / 8;
    // Integer samples copied as they are: the sample loop below in integers, with the same
    // results (8 bits widen by 257, 16 bits narrow to their high byte), at the speed a tile
    // upload of every page of a print needs.
    const uint32_t from = source.bitsPerSample, to = bitsPerSample;
    // Floats and adjusted copies need the general loop below; this branch is only for the four
    // pairings of 8 and 16 bits.
    if (!adjust && (from == 8 || from == 16) && (to == 8 || to == 16)) {
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* s = source.data + size_t(y) * size_t(source.rowBytes) + size_t(first) * sStep;
            uint8_t* d = data + size_t(y) * size_t(rowBytes);
            // The pointers advance by whole pixels while only n samples are handled, so skipped
            // channels are stepped over on both sides.
            for (int32_t x = 0; x < width; ++x, s += source.bytesPerPixel, d += bytesPerPixel) {
                if (from == to) {
                    std::memcpy(d, s, size_t(n) * sStep);
                } else if (from == 8) {
                    for (int32_t c = 0; c < n; ++c) {
                        const auto v = uint16_t(s[c] * 257u);
                        std::memcpy(d + 2 * c, &v, 2);
                    }
                } else {
                    for (int32_t c = 0; c < n; ++c) {
                        uint16_t v;
                        std::memcpy(&v, s + 2 * c, 2);
                        d[c] = uint8_t(v >> 8);
                    }
                }
            }
        }
        return;
    }
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = source.data + size_t(y) * size_t(source.rowBytes);
        uint8_t* d = data + size_t(y) * size_t(rowBytes);
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* sp = s + size_t(x) * size_t(source.bytesPerPixel) + size_t(first) * sStep;
            uint8_t* dp = d + size_t(x) * size_t(bytesPerPixel);
            for (int32_t c = 0; c < n; ++c) {
                double v = readSample(sp + size_t(c) * sStep, source.bitsPerSample);
                if (adjust) {
                    // Adjustments work on the 0..1 scale. An 8-bit 51 is read as 13107, which is
                    // 0.2; a scale of 0.5 makes it 0.4, then 26214, and it is stored as 102.
                    v = srcFloat ? v : v / 65535.0;
                    v = v / scale / gamma;
                    // Limits the top for float destinations as well; writeSample would clamp only
                    // integers.
                    v = std::min(v, 1.0);
                    if (!dstFloat)
                        v *= 65535.0;
                } else if (srcFloat != dstFloat) {
                    // Without an adjustment the scale changes only between float and integer: 1.0
                    // becomes 65535 and back. Float to float passes unchanged, values above 1
                    // included.
                    v = srcFloat ? v * 65535.0 : v / 65535.0;
                }
                writeSample(dp + size_t(c) * dStep, bitsPerSample, v);
            }
        }
    }
}

// Makes `out` a view: same description, same memory, no ownership. It stays valid only while this
// bitmap keeps its buffer, and writing through it changes this bitmap's pixels.
void Bitmap::describeInto(Bitmap& out) const
{
    // Releasing `out` would free the very buffer that is about to be shared.
    if (&out == this)
        return;
    out.releaseData();
    out.data = data;
    out.ownsData = false;
    out.byteCount = byteCount;
    out.width = width;
    out.height = height;
    out.samplesPerPixel = samplesPerPixel;
    out.bitsPerSample = bitsPerSample;
    out.bytesPerPixel = bytesPerPixel;
    out.pixelsPerRow = pixelsPerRow;
    out.rowBytes = rowBytes;
    out.isFloat = isFloat;
    out.channelCount = channelCount;
    out.colorType = colorType;
    out.lookupCode = lookupCode;
    out.lookupCodeSaved = lookupCodeSaved;
}

// Gives `out` this bitmap's size with packed 8-bit samples and a new, unfilled buffer. Callers
// must rule out `out` being this bitmap, as its data is released first, and then set the colour
// type and the pixels. Without source data only the shape is set.
void Bitmap::reshapeDerived(Bitmap& out, int32_t samples) const
{
    out.releaseData();
    out.samplesPerPixel = samples;
    out.bitsPerSample = 8;
    out.bytesPerPixel = samples;
    out.channelCount = samples;
    out.lookupCode = out.lookupCodeSaved = 0;
    out.width = width;
    out.height = height;
    out.pixelsPerRow = width;
    out.rowBytes = width * samples;
    out.byteCount = uint64_t(out.rowBytes) * uint64_t(height);
    out.isFloat = false;
    if (data) {
        out.data = allocateOrQuit(out.allocationSize(), out.width, out.height, out.bytesPerPixel, out.pixelsPerRow);
        out.ownsData = true;
    }
}

// Writes all channels but one into `out`. Unless forced it applies only to CMYK with spots; when
// it does not apply, `out` becomes a view with the channel still in it, so callers should look at
// its sample count.
void Bitmap::stripChannel(Bitmap& out, int32_t channel, bool force) const
{
    if (&out == this || channel < 0 || channel >= samplesPerPixel || !(force || colorType == kColorCMYKSpots) ||
        bitsPerSample != 8 || samplesPerPixel < 2) {
        describeInto(out);
        return;
    }
    reshapeDerived(out, samplesPerPixel - 1);
    out.channelCount = channelCount - 1;
    out.isFloat = isFloat;
    // Five samples less one leave the four of plain CMYK; from six on, at least one spot channel
    // remains.
    out.colorType = samplesPerPixel < 6 ? kColorCMYK : kColorCMYKSpots;
    if (!data)
        return;
    eachPixelInto(*this, out, [&](const uint8_t* s, uint8_t* d) {
        // The output pointer moves only for kept samples, which closes the gap: dropping channel 1
        // of five writes samples 0, 2, 3 and 4.
        for (int32_t c = 0; c < samplesPerPixel; ++c)
            if (c != channel)
                *d++ = s[c];
    });
}

// Keeps the first four samples of each pixel, the process colours, and drops the spots behind
// them. Any other bitmap is passed on as a view.
void Bitmap::stripSpotChannels(Bitmap& out) const
{
    if (&out == this || colorType != kColorCMYKSpots || bitsPerSample != 8 || samplesPerPixel < 4) {
        describeInto(out);
        return;
    }
    reshapeDerived(out, 4);
    out.colorType = kColorCMYK;
    if (!data)
        return;
    eachPixelInto(*this, out, [](const uint8_t* s, uint8_t* d) { std::memcpy(d, s, 4); });
}

// Writes one channel as a grey bitmap. For a channel out of range or samples that are not 8 bits,
// `out` becomes a view of the whole bitmap instead.
void Bitmap::extractChannel(Bitmap& out, int32_t channel) const
{
    if (&out == this || channel < 0 || channel >= samplesPerPixel || bitsPerSample != 8) {
        describeInto(out);
        return;
    }
    reshapeDerived(out, 1);
    out.colorType = kColorGray;
    if (!data)
        return;
    eachPixelInto(*this, out, [channel](const uint8_t* s, uint8_t* d) { *d = s[channel]; });
}

// Sets one byte position in every pixel: the index is checked against bytesPerPixel and equals the
// channel number for 8-bit samples. Only the low byte of `value` is used, so 256 writes 0.
void Bitmap::fillChannel(int32_t channel, int32_t value)
{
    if (!data || channel < 0 || channel >= bytesPerPixel)
        return;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = data + size_t(y) * size_t(rowBytes);
        for (int32_t x = 0; x < width; ++x)
            row[size_t(x) * size_t(bytesPerPixel) + size_t(channel)] = uint8_t(value);
    }
}

// Exchanges two byte positions in each pixel in place; an index out of range leaves the bitmap
// unchanged.
void Bitmap::swapChannels(int32_t a, int32_t b)
{
    if (!data || a < 0 || b < 0 || a >= samplesPerPixel || b >= samplesPerPixel || a >= bytesPerPixel ||
        b >= bytesPerPixel)
        return;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = data + size_t(y) * size_t(rowBytes);
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = row + size_t(x) * size_t(bytesPerPixel);
            std::swap(p[a], p[b]);
        }
    }
}

// Copies byte position sc of the source pixels to dc here, matching pixels from the top left
// corner. The other channels, and pixels outside the common area, keep their values.
void Bitmap::copyChannelFrom(const Bitmap& source, int32_t sc, int32_t dc)
{
    if (!data || !source.data || sc < 0 || dc < 0 || sc >= source.samplesPerPixel || dc >= samplesPerPixel ||
        sc >= source.bytesPerPixel || dc >= bytesPerPixel)
        return;
    // Only the area both bitmaps cover: a smaller source is never read past its end.
    const int32_t w = std::min(width, source.width), h = std::min(height, source.height);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* s = source.data + size_t(y) * size_t(source.rowBytes);
        uint8_t* d = data + size_t(y) * size_t(rowBytes);
        for (int32_t x = 0; x < w; ++x)
            d[size_t(x) * size_t(bytesPerPixel) + size_t(dc)] =
                s[size_t(x) * size_t(source.bytesPerPixel) + size_t(sc)];
    }
}

// Writes the low byte of `value` into every byte of the pixels, so 128 turns a 16-bit sample into
// 0x8080.
void Bitmap::fill(int32_t value)
{
    if (!data)
        return;
    // Packed rows can be set in one call; otherwise each row is set on its own, up to its last
    // pixel.
    if (pixelsPerRow == width) {
        std::memset(data, uint8_t(value), size_t(byteCount));
        return;
    }
    for (int32_t y = 0; y < height; ++y)
        std::memset(data + size_t(y) * size_t(rowBytes), uint8_t(value), size_t(width) * size_t(bytesPerPixel));
}
