// The raster's whole-image operations, the pixel writer, the half-size filter, the mipmap and
// the end of the process when a buffer cannot be had.
#include <gtest/gtest.h>


#include <cstring>
#include <iostream>
#include <memory>
#include <vector>

#include "foundation/OSXServices.h"
#include "qor_2D/Bitmap.h"
#include "qor_2D/BitmapFilter2x2.h"
#include "qor_2D/Mipmap.h"
#include "qor_2D/PixelAccess.h"
#include "support/testSupport.h"

namespace {

// An 8-bit bitmap whose byte i holds i (mod 256).
void numbered(Bitmap& b, int w, int h, int spp)
{
    // With 8-bit samples and no row padding, pixel (x, y) starts at byte (y * w + x) * spp. The
    // expected values in the tests below are worked out from this.
    b.setData(w, h, spp, 8, nullptr, true);
    for (uint64_t i = 0; i < b.getByteCount(); ++i)
        b.getData()[i] = uint8_t(i);
}

std::vector<uint8_t> pixelAt(const Bitmap& b, int x, int y)
{
    // No bounds check here: the caller keeps x and y inside the raster. The row step comes from
    // the bitmap itself, so a wrong stride after a rotation shows up as wrong pixels.
    const uint8_t* p = b.getData() + size_t(y) * b.getRowBytes() + size_t(x) * b.getBytesPerPixel();
    return std::vector<uint8_t>(p, p + b.getBytesPerPixel());
}

} // namespace

TEST(Bitmap, ShapesOwnershipAndColourTypes)
{
    Bitmap first;
    EXPECT_EQ(first.getWidth(), 1);
    EXPECT_EQ(first.getSamplesPerPixel(), 4);
    EXPECT_TRUE(first.getOwnsData());
    EXPECT_NE(first.getData(), nullptr);

    // Larger than the 2 * 2 * 4 = 16 bytes the bitmap is told about, so byte 16 shows whether fill
    // stops at the end of the raster. The inner scope destroys the bitmap before the bytes are
    // looked at.
    uint8_t mine[64] = {};
    {
        Bitmap borrowed;
        borrowed.setData(2, 2, 4, 8, mine, false);
        EXPECT_EQ(borrowed.getData(), mine);
        EXPECT_FALSE(borrowed.getOwnsData());
        borrowed.fill(7);
    }
    EXPECT_EQ(mine[15], 7); // still ours, and written through
    EXPECT_EQ(mine[16], 0);

    Bitmap owned;
    // With a null pointer the bitmap makes its own buffer and owns it, even though the ownership
    // flag is false.
    owned.setData(3, 2, 4, 8, nullptr, false);
    EXPECT_TRUE(owned.getOwnsData());
    EXPECT_EQ(owned.getColorType(), 0u);
    // Shaping the same object again replaces its layout: five samples turn the colour type from 0
    // to 6, and a row is 3 * 5 = 15 bytes, 30 for both rows.
    owned.setData(3, 2, 5, 8, nullptr, true);
    EXPECT_EQ(owned.getColorType(), 6u);
    EXPECT_EQ(owned.getRowBytes(), 15);
    EXPECT_EQ(owned.getByteCount(), 30u);

    Bitmap deep;
    // Three 16-bit samples make 6 bytes a pixel. The copy must take over the colour type set by
    // hand and hold its pixels in a buffer of its own.
    deep.setData(5, 3, 3, 16, nullptr, true);
    deep.setColorType(2);
    Bitmap copied(deep);
    EXPECT_EQ(copied.getRowBytes(), 5 * 6);
    EXPECT_EQ(copied.getColorType(), 2u);
    EXPECT_NE(copied.getData(), deep.getData());

    // Sizes whose byte count would not fit 32 bits, and shapes nobody can hold, are refused
    // before any allocation.
    uint64_t bytes = 0;
    // The reported count covers six rows more than the height: 4000 bytes a row times 606 is
    // 2,424,000.
    EXPECT_TRUE(Bitmap::fitsLimits(1000, 600, 4, 8, &bytes));
    EXPECT_EQ(bytes, 1000u * 4 * 606);
    // Each refused call breaks one rule: 70000 * 70000 * 4 is 19.6 billion bytes and over 32 bits,
    // then come a zero width, a depth of 12 bits and a side one above the maximum.
    EXPECT_FALSE(Bitmap::fitsLimits(70000, 70000, 4, 8));
    EXPECT_FALSE(Bitmap::fitsLimits(0, 10, 1, 8));
    EXPECT_FALSE(Bitmap::fitsLimits(10, 10, 1, 12));
    EXPECT_FALSE(Bitmap::fitsLimits(Bitmap::kMaxSide + 1, 1, 1, 8));
}

TEST(Bitmap, RotationsAndMirrors)
{
    struct Case {
        int angle;
        int width, height;
        int x, y;   // a pixel of the result
        int sx, sy; // the source pixel it must hold
    };
    // Source 3 x 2; the 90-degree result's top-left is the source's bottom-left.
    const Case cases[] = {
        {90, 2, 3, 0, 0, 0, 1},  {90, 2, 3, 1, 0, 0, 0},  {90, 2, 3, 0, 2, 2, 1},  {270, 2, 3, 0, 0, 2, 0},
        {270, 2, 3, 1, 2, 0, 1}, {180, 3, 2, 0, 0, 2, 1}, {180, 3, 2, 2, 1, 0, 0}, {45, 3, 2, 1, 1, 1, 1},
    };
    // For 90 degrees, result (x, y) comes from source (y, 1 - x), so (0, 2) holds source (2, 1).
    // For 270 degrees it comes from (2 - y, x), so (1, 2) holds (0, 1). An angle of 45 leaves
    // shape and pixels as they were.
    for (const Case& c : cases) {
        Bitmap source, image;
        numbered(source, 3, 2, 2);
        // rotate works in place, so a second raster with the same bytes serves as the unrotated
        // reference.
        numbered(image, 3, 2, 2);
        image.rotate(c.angle);
        ASSERT_EQ(image.getWidth(), c.width) << c.angle;
        ASSERT_EQ(image.getHeight(), c.height);
        EXPECT_EQ(image.getRowBytes(), c.width * 2);
        EXPECT_EQ(pixelAt(image, c.x, c.y), pixelAt(source, c.sx, c.sy)) << c.angle << " " << c.x << "," << c.y;
    }

    Bitmap image, source;
    numbered(image, 3, 3, 1);
    numbered(source, 3, 3, 1);
    // Flip swaps rows from top to bottom; with an odd height the middle row stays where it is.
    image.flip();
    EXPECT_EQ(pixelAt(image, 1, 0), pixelAt(source, 1, 2));
    EXPECT_EQ(pixelAt(image, 1, 1), pixelAt(source, 1, 1));
    // The second flip undoes the first, so the flop that follows is compared with the untouched
    // source: column 0 takes column 2 of the same row.
    image.flip();
    image.flop();
    EXPECT_EQ(pixelAt(image, 0, 2), pixelAt(source, 2, 2));

    // A single row has nothing to flip and a single column nothing to flop, so all 12 bytes must
    // stay as they are.
    Bitmap row, rowCopy;
    numbered(row, 4, 1, 3);
    numbered(rowCopy, 4, 1, 3);
    row.flip();
    Bitmap column, columnCopy;
    numbered(column, 1, 4, 3);
    numbered(columnCopy, 1, 4, 3);
    column.flop();
    EXPECT_EQ(std::memcmp(row.getData(), rowCopy.getData(), 12), 0);
    EXPECT_EQ(std::memcmp(column.getData(), columnCopy.getData(), 12), 0);
}

TEST(Bitmap, CopiesBetweenDepthsAndRectangles)
{
    struct Case {
        int fromBits, toBits;
        float in;       // source sample (16-bit scale for integers, 0..1 for floats)
        float expected; // destination sample read back the same way
        float gamma, scale;
    };
    // 8 bits widen by 257 (0x80 to 0x8080) and 16 bits keep the high byte, so 0x807F also gives
    // 0x80. A float of 0.5 becomes 32768, not 32767. Scale divides: 30000 with scale 2 gives
    // 15000, and full white with scale 0.5 stops at 1.0 instead of reaching 2.0. The float case
    // with gamma 2 also expects half its input.
    const Case cases[] = {
        {8, 16, 0x80, 0x8080, 1, 1},   {16, 8, 0x8080, 0x80, 1, 1},  {16, 8, 0x807F, 0x80, 1, 1},
        {16, 32, 65535, 1.0f, 1, 1},   {32, 16, 0.5f, 32768, 1, 1},  {32, 8, 1.0f, 255, 1, 1},
        {16, 16, 65535, 65535, 1, 1},  {16, 16, 30000, 15000, 1, 2}, {16, 32, 65535, 1.0f, 1, 0.5f},
        {32, 32, 0.25f, 0.125f, 2, 1},
    };
    // The raster is a plain byte buffer, so wider samples go in and out through memcpy; reading
    // them through a cast pointer would break the aliasing rules.
    auto put = [](Bitmap& b, float v) {
        if (b.getBitsPerSample() == 8)
            b.getData()[0] = uint8_t(v);
        else if (b.getBitsPerSample() == 16) {
            const uint16_t s = uint16_t(v);
            std::memcpy(b.getData(), &s, 2);
        } else
            std::memcpy(b.getData(), &v, 4);
    };
    auto get = [](const Bitmap& b) -> float {
        if (b.getBitsPerSample() == 8)
            return b.getData()[0];
        if (b.getBitsPerSample() == 16) {
            uint16_t s;
            std::memcpy(&s, b.getData(), 2);
            return s;
        }
        float f;
        std::memcpy(&f, b.getData(), 4);
        return f;
    };
    for (const Case& c : cases) {
        Bitmap from, to;
        from.setData(1, 1, 1, c.fromBits, nullptr, true);
        to.setData(1, 1, 1, c.toBits, nullptr, true);
        put(from, c.in);
        // Rows without gamma or scale go through the plain copy, the rest through the general one
        // from channel 0, so one table exercises both.
        if (c.gamma == 1 && c.scale == 1)
            to.copy(from);
        else
            to.copyWithGammaAndScale(from, 0, c.gamma, c.scale);
        EXPECT_FLOAT_EQ(get(to), c.expected) << c.fromBits << "->" << c.toBits << " in " << c.in;
    }

    // A whole-image copy between different sizes throws instead of copying the common part;
    // clipping belongs to the rectangle form below.
    Bitmap small, large;
    small.setData(2, 2, 1, 8, nullptr, true);
    large.setData(3, 3, 1, 8, nullptr, true);
    EXPECT_THROW(large.copy(small), NotImplementedException);

    // Rectangle copy clipped at the destination's edge.
    Bitmap source, target;
    numbered(source, 4, 4, 1);
    target.setData(3, 3, 1, 8, nullptr, true);
    target.fill(0xEE);
    // Placed at (1, 1), only 2 x 2 of the 4 x 4 source fit. Target (2, 2) receives source (1, 1),
    // byte 1 * 4 + 1 = 5, and (0, 0) keeps its 0xEE.
    target.copy(1, 1, source, 0, 0, 4, 4);
    EXPECT_EQ(pixelAt(target, 0, 0)[0], 0xEE);
    EXPECT_EQ(pixelAt(target, 1, 1)[0], 0);
    EXPECT_EQ(pixelAt(target, 2, 2)[0], 5);
}

// Whole tiles of integer samples between depths and sample counts, from a first channel on:
// every sample value lands as the sample rule says (8 bits widen by 257, 16 bits keep their
// high byte), the destination's own extra samples stay as they were.
TEST(Bitmap, IntegerTileCopiesKeepEverySampleValue)
{
    struct Case {
        uint32_t fromBits, toBits;
        int32_t fromSamples, toSamples, first;
    };
    // The last number is the first source sample taken. In {16, 8, 6, 2, 3}, source samples 3 and
    // 4 land in destination samples 0 and 1.
    const Case cases[] = {{8, 16, 4, 4, 0}, {16, 8, 4, 4, 0}, {8, 8, 3, 4, 0},  {16, 16, 4, 3, 0},
                          {8, 16, 5, 4, 1}, {16, 8, 6, 2, 3}, {8, 16, 3, 4, 0}, {16, 16, 5, 5, 2}};
    constexpr int32_t kWidth = 260, kHeight = 3; // 8-bit samples run through every value
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fromBits) + "->" + std::to_string(c.toBits) + " samples " +
                     std::to_string(c.fromSamples) + "->" + std::to_string(c.toSamples) + " from " +
                     std::to_string(c.first));
        Bitmap from, to;
        from.setData(kWidth, kHeight, c.fromSamples, c.fromBits, nullptr, true);
        to.setData(kWidth, kHeight, c.toSamples, c.toBits, nullptr, true);
        const auto sampleAt = [](const Bitmap& b, int32_t x, int32_t y, int32_t s) -> uint32_t {
            const uint8_t* p = b.getData() + size_t(y) * size_t(b.getRowBytes()) +
                               size_t(x) * size_t(b.getBytesPerPixel()) + size_t(s) * (b.getBitsPerSample() / 8);
            if (b.getBitsPerSample() == 8)
                return *p;
            uint16_t v;
            std::memcpy(&v, p, 2);
            return v;
        };
        const auto setAt = [](Bitmap& b, int32_t x, int32_t y, int32_t s, uint32_t value) {
            uint8_t* p = b.getData() + size_t(y) * size_t(b.getRowBytes()) + size_t(x) * size_t(b.getBytesPerPixel()) +
                         size_t(s) * (b.getBitsPerSample() / 8);
            if (b.getBitsPerSample() == 8) {
                *p = uint8_t(value);
            } else {
                const auto v = uint16_t(value);
                std::memcpy(p, &v, 2);
            }
        };
        const uint32_t top = c.fromBits == 8 ? 255 : 65535;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                // One step in x adds 257 * 7 = 1799, which is 7 modulo 256. As 7 is odd, 256
                // neighbouring pixels run through all 8-bit values, and a row of 260 covers them.
                for (int32_t s = 0; s < c.fromSamples; ++s)
                    setAt(from, x, y, s,
                          (uint32_t(x) * 257u * 7u + uint32_t(y) * 101u + uint32_t(s) * 13u) % (top + 1));
                // The destination starts out filled with 7, so a sample the copy should leave
                // alone can be recognised afterwards.
                for (int32_t s = 0; s < c.toSamples; ++s)
                    setAt(to, x, y, s, 7);
            }
        // The plain copy serves the cases where depth is the only difference; a channel offset,
        // unequal sample counts or equal depths take the general call with neutral gamma and
        // scale.
        if (c.first == 0 && c.fromSamples == c.toSamples && c.fromBits != c.toBits)
            to.copy(from);
        else
            to.copyWithGammaAndScale(from, c.first, 1.0f, 1.0f);
        // Limited by both sides: five samples from channel 2 on leave three to copy, so
        // destination samples 3 and 4 must still hold 7.
        const int32_t copied = std::min(c.toSamples, c.fromSamples - c.first);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                for (int32_t s = 0; s < c.toSamples; ++s) {
                    uint32_t expected = 7;
                    if (s < copied) {
                        const uint32_t in = sampleAt(from, x, y, c.first + s);
                        // Narrowing drops the low byte without rounding: 0x80FF becomes 0x80, not
                        // 0x81.
                        expected = c.fromBits == c.toBits ? in : c.fromBits == 8 ? in * 257u : in >> 8;
                    }
                    ASSERT_EQ(sampleAt(to, x, y, s), expected) << x << "," << y << " sample " << s;
                }
    }
}

TEST(Bitmap, ChannelStripExtractAndEdits)
{
    Bitmap spots;
    // Six samples in two columns make 12 bytes a row, and pixel (1, 0) holds 6 to 11. Taking out
    // channel 4 removes the 10 and closes the gap.
    numbered(spots, 2, 2, 6);
    spots.setColorType(6);
    Bitmap out;
    spots.stripChannel(out, 4, false);
    ASSERT_TRUE(out.getOwnsData());
    EXPECT_EQ(out.getSamplesPerPixel(), 5);
    EXPECT_EQ(out.getColorType(), 6u);
    EXPECT_EQ(pixelAt(out, 1, 0), (std::vector<uint8_t>{6, 7, 8, 9, 11}));

    Bitmap five;
    numbered(five, 2, 1, 5);
    // Forced, even a process channel can be removed. Five samples become four, so no spot is left
    // and the colour type drops to 5.
    five.stripChannel(out, 0, true);
    EXPECT_EQ(out.getColorType(), 5u);
    EXPECT_EQ(out.getChannelCount(), 4);
    // Without force and not CMYK + spots: a description of the same pixels.
    five.setColorType(0);
    five.stripChannel(out, 0, false);
    EXPECT_EQ(out.getData(), five.getData());
    EXPECT_FALSE(out.getOwnsData());
    Bitmap deep;
    deep.setData(2, 1, 6, 16, nullptr, true);
    deep.setColorType(6);
    // A 16-bit raster is not stripped, even with force: out merely describes deep's buffer, so
    // deep must stay alive while out is used.
    deep.stripChannel(out, 1, true);
    EXPECT_EQ(out.getData(), deep.getData());

    spots.stripSpotChannels(out);
    EXPECT_EQ(out.getColorType(), 5u);
    EXPECT_EQ(pixelAt(out, 0, 1), (std::vector<uint8_t>{12, 13, 14, 15}));
    // Pixel (1, 1) starts at byte 18, so its channel 5 is 23. Channel 6 is one past the last, and
    // that call yields a bitmap that does not own its data.
    spots.extractChannel(out, 5);
    EXPECT_EQ(out.getColorType(), 1u);
    EXPECT_EQ(pixelAt(out, 1, 1)[0], 23);
    spots.extractChannel(out, 6);
    EXPECT_FALSE(out.getOwnsData());

    Bitmap rgb;
    numbered(rgb, 2, 1, 3);
    rgb.swapChannels(0, 2);
    EXPECT_EQ(pixelAt(rgb, 1, 0), (std::vector<uint8_t>{5, 4, 3}));
    // Just the low byte of the value reaches an 8-bit sample, so 0x1FF is stored as 0xFF.
    rgb.fillChannel(1, 0x1FF);
    EXPECT_EQ(pixelAt(rgb, 0, 0)[1], 0xFF);
    Bitmap grey;
    numbered(grey, 1, 1, 1);
    rgb.copyChannelFrom(grey, 0, 0); // only the area both cover
    EXPECT_EQ(pixelAt(rgb, 0, 0)[0], 0);
    EXPECT_EQ(pixelAt(rgb, 1, 0)[0], 5);

    float r = -1, g = -1, b = -1, a = -1;
    Bitmap rgba;
    numbered(rgba, 2, 2, 4);
    // Coordinates run from 0 to 1 over the image, so (1, 1) is the last pixel, bytes 12 to 15, and
    // not one beyond it. A coordinate above 1 returns false and leaves the output variables
    // untouched.
    EXPECT_TRUE(rgba.getNormalizedPixel(1, 1, r, g, b, a));
    EXPECT_FLOAT_EQ(r, 12 / 255.0f);
    EXPECT_FLOAT_EQ(a, 15 / 255.0f);
    EXPECT_FALSE(rgba.getNormalizedPixel(1.01f, 0, r, g, b, a));
    EXPECT_FLOAT_EQ(r, 12 / 255.0f);
}

TEST(PixelAccess, WriterScalesRecordsIntoEveryDepth)
{
    struct Case {
        int bits;
        bool floatRecord;
        float value;
        float stored;
    };
    // Records use the 16-bit scale. For 8 bits, 0x8080 is stored as 0x80; for 16 bits, an integer
    // keeps its low 16 bits, so 0x18080 becomes 0x8080, and 1000.4 is stored as 1000. In a 32-bit
    // raster an integer record ends as the float 128.0, while a float record is stored unchanged.
    const Case cases[] = {
        {8, false, 0x8080, 0x80},  {8, true, 32768.0f, 0x80}, {16, false, 0x18080, 0x8080},
        {16, true, 1000.4f, 1000}, {32, false, 0x8080, 0x80}, {32, true, 0.75f, 0.75f},
    };
    for (const Case& c : cases) {
        Bitmap b;
        b.setData(2, 2, 3, c.bits, nullptr, true);
        std::memset(b.getData(), 0, b.getByteCount());
        // Record value 0 goes to sample 1 of the pixel. Sample 0 was zeroed before and has to stay
        // zero, which proves the offset is applied.
        PixelAccessNearestNeighbor access(b, 1); // from the second sample on
        bool ok;
        if (c.floatRecord) {
            FloatPixel p(4);
            p.values[0] = p.values[1] = c.value;
            ok = access.setPixelAt(1, 1, p);
        } else {
            Pixel p(4);
            p.values[0] = p.values[1] = int32_t(c.value);
            ok = access.setPixelAt(1, 1, p);
        }
        ASSERT_TRUE(ok);
        const uint8_t* px = b.getData() + b.getRowBytes() + b.getBytesPerPixel();
        const int step = c.bits / 8;
        float first, skipped;
        auto read = [&](const uint8_t* q) -> float {
            if (c.bits == 8)
                return *q;
            if (c.bits == 16) {
                uint16_t s;
                std::memcpy(&s, q, 2);
                return s;
            }
            float f;
            std::memcpy(&f, q, 4);
            return f;
        };
        skipped = read(px);
        first = read(px + step);
        EXPECT_FLOAT_EQ(first, c.stored) << c.bits << (c.floatRecord ? " float" : " int");
        EXPECT_FLOAT_EQ(skipped, 0.0f);
        // The raster is 2 x 2, so x = 2 is one past the edge. Both record types report an outside
        // position by returning false.
        EXPECT_FALSE(access.setPixelAt(2, 0, Pixel(4)));
        EXPECT_FALSE(access.setPixelAt(0, -1, FloatPixel(4)));
    }

    FloatPixel f(4);
    f.computeNormalizerFor(8);
    EXPECT_FLOAT_EQ(f.fullScale[2], 255.0f);
    f.computeNormalizerFor(32);
    EXPECT_FLOAT_EQ(f.fullScale[0], 0.0f);
    // Halves round to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    f.values[0] = 2.5f;
    f.values[1] = 3.5f;
    const Pixel rounded(f);
    EXPECT_EQ(rounded.values[0], 2);
    EXPECT_EQ(rounded.values[1], 4);

    Bitmap six;
    six.setData(1, 1, 6, 8, nullptr, true);
    PixelAccessNearestNeighbor wide(six, 0);
    // The request is limited to what the raster has from the given first sample on: five from
    // sample 3 of six leaves 3, and nine without an offset gives 6.
    wide.setNSamplesToUse(5, 3);
    EXPECT_EQ(wide.samplesToUse(), 3);
    wide.setNSamplesToUse(9);
    EXPECT_EQ(wide.samplesToUse(), 6);
}

TEST(Mipmap, LevelsAreBuiltOnDemandWithinThePyramid)
{
    struct Case {
        int w, h, levels;
    };
    // The longer side is halved until it is no more than 256. 1000 goes through 500 to 250, three
    // levels; 2048 needs four, even with a height of 1.
    for (const Case c : {Case{1000, 600, 3}, Case{256, 256, 1}, Case{512, 10, 2}, Case{2048, 1, 4}}) {
        auto* base = new Bitmap();
        base->setData(c.w, c.h, 1, 8, nullptr, true);
        Mipmap m(base, 256);
        EXPECT_EQ(m.levelCount, c.levels) << c.w << "x" << c.h;
    }

    auto* base = new Bitmap();
    base->setData(1000, 600, 4, 8, nullptr, true);
    base->fill(0);
    // Averaging over four pixels gives 200 / 4 = 50 on level 1, then 50 / 4 = 12.5, which is
    // stored as 12 on level 2.
    base->getData()[0] = 200; // one corner of the first 2 x 2 block
    base->setColorType(5);
    Mipmap m(base, 256);
    // Asking straight for level 2 must build level 1 on the way, since each level is made from the
    // one above; hence three entries.
    EXPECT_TRUE(m.setCurrentLevel(2));
    ASSERT_EQ(m.levels.size(), 3u);
    EXPECT_EQ(m.levels[1]->getWidth(), 500);
    EXPECT_EQ(m.levels[1]->getHeight(), 300);
    EXPECT_EQ(m.levels[2]->getWidth(), 250);
    EXPECT_EQ(m.levels[2]->getHeight(), 150);
    EXPECT_EQ(m.levels[2]->getColorType(), 5u);
    EXPECT_EQ(m.levels[1]->getData()[0], 50);
    EXPECT_EQ(m.levels[2]->getData()[0], 12);
    EXPECT_EQ(m.currentWidth, 250);
    // The pyramid ends at levelCount - 1.
    EXPECT_FALSE(m.setCurrentLevel(3));
    EXPECT_FALSE(m.setCurrentLevel(4));
    // A refused level changes nothing: the current level stays and no entry is added.
    EXPECT_EQ(m.currentLevel, 2);
    EXPECT_EQ(m.levels.size(), 3u);

    Bitmap floats;
    floats.setData(2, 2, 1, 32, nullptr, true);
    const float v[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    std::memcpy(floats.getData(), v, sizeof v);
    // The filter hands back a new bitmap that the caller has to delete. Float samples keep the
    // exact mean, 2.5 / 4 = 0.625, with no rounding to whole steps.
    std::unique_ptr<Bitmap> half(BitmapFilter2x2::newHalfSizeAveraged(floats));
    float out;
    std::memcpy(&out, half->getData(), 4);
    EXPECT_FLOAT_EQ(out, 0.625f);
}

namespace {

// In a child process: alerts go to standard error, the memory is capped, and a raster far
// beyond the cap is asked for.
void allocateBeyondTheLimit(const lumivane_test::ChildMemoryCap& cap)
{
    OSXServices::setAlertPresenter(
        [](const std::string& title, const std::string& message, const std::vector<std::string>&) {
            std::cerr << "alert: " << title << " / " << message << std::endl;
            return 0;
        });
    // The cap has to be in force before the large request, and it is set in the child alone, so
    // the test program itself keeps its memory.
    cap.applyInChild();
    Bitmap big;
    big.setData(60000, 60000, 4, 8, nullptr, true); // 14 GB
    // Reached only if setData returns. The line and the exit status 0 then make the death test
    // fail visibly.
    std::cerr << "survived" << std::endl;
    std::exit(0);
}

} // namespace

TEST(BitmapDeathTest, AFailedAllocationAlertsAndEndsAsAFailure)
{
    const lumivane_test::ChildMemoryCap cap(512);
    // In this style GoogleTest runs the test program anew for the child instead of going on from a
    // fork, so the child does not inherit the state of earlier tests or their threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Both must hold: the exit status and the alert text on standard error. Ending by a signal
    // would not count.
    EXPECT_EXIT(allocateBeyondTheLimit(cap), testing::ExitedWithCode(SystemServices::kOutOfMemoryExitStatus),
                "alert: Memory Error / Very Low on Memory");
}
