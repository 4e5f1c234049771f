// Byte order, s15Fixed16 rounding and the tag encoders' bytes and sizes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Profiling/iccByteOrder.h"
#include "Profiling/iccTagEncoders.h"

namespace {

// Reads a big-endian value at a byte offset, whatever the byte order of the host. The offset need
// not be aligned, but it is not checked, so the whole value must lie inside the buffer.
uint32_t be32(const std::vector<uint8_t>& b, size_t at) { return iccGet32(b.data() + at); }
uint16_t be16(const std::vector<uint8_t>& b, size_t at) { return iccGet16(b.data() + at); }
// The length is explicit so that zero bytes are kept. This lets the tests compare terminators and
// reserved bytes along with the letters.
std::string chars(const std::vector<uint8_t>& b, size_t at, size_t n)
{
    return std::string(reinterpret_cast<const char*>(b.data() + at), n);
}

// Output place for one tag: a zeroed buffer with a guard tail that must stay
// untouched, so an encoder that writes past its reported size is caught.
struct TagOut {
    // The encoders receive only a pointer and never learn the room, so the extra bytes behind it
    // catch an overrun without touching foreign memory.
    explicit TagOut(size_t room) : bytes(room + kGuard, 0) {}
    uint8_t* data() { return bytes.data(); }
    // Scans from the given size, not from the room, so a test may pass a buffer far larger than
    // the tag. A byte counts as touched once it is no longer zero.
    bool guardIntact(uint32_t size) const
    {
        for (size_t i = size; i < bytes.size(); ++i)
            if (bytes[i])
                return false;
        return true;
    }
    static constexpr size_t kGuard = 64;
    std::vector<uint8_t> bytes;
};

TEST(ByteOrder, FlipsValuesAndBuffers)
{
    EXPECT_EQ(FlipShort(0x1234), int16_t(0x3412));
    // The result is signed, so a swapped value with its top bit set comes out negative.
    EXPECT_EQ(FlipShort(0x00FF), int16_t(-256)); // 0xFF00 as a signed number
    EXPECT_EQ(FlipLong(0x11223344u), 0x44332211u);
    float f = 1.5f; // 0x3FC00000
    float flipped = FlipFloat(f);
    uint32_t bits;
    // The swapped pattern is compared as bits because, read as a float, it is only a tiny denormal
    // number. Swapping twice must restore 1.5.
    std::memcpy(&bits, &flipped, 4);
    EXPECT_EQ(bits, 0x0000C03Fu);
    EXPECT_EQ(FlipFloat(flipped), f);

    uint8_t buf[5] = {1, 2, 3, 4, 5};
    // The buffer is swapped in 16-bit pairs. With an odd length the last byte has no partner and
    // stays where it is.
    FlipBuffer(buf, 5);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 5), (std::vector<uint8_t>{2, 1, 4, 3, 5}));
}

// The value is scaled by 65536 and rounded. For example, 0.9642 gives 63189.8, so 63190 or 0xF6D6,
// and -0.05 gives -3276.8, so -3277, which is 0xFFFFF333 in two's complement.
TEST(ByteOrder, FixedPointRoundsHalfAwayFromZero)
{
    struct Case {
        double x;
        uint32_t fixed;
    } cases[] = {
        {1.0, 0x00010000},
        {0.9642, 0x0000F6D6},
        {0.8249, 0x0000D32D},
        {-1.0, 0xFFFF0000},
        {-0.05, 0xFFFFF333},
        {120.0, 0x00780000},
        {0.0, 0},
        // exactly half a step rounds away from zero on both sides
        {0.5 / 65536, 1},
        {-0.5 / 65536, 0xFFFFFFFF},
        // beyond the format's range the ends are kept rather than wrapping
        {40000.0, 0x7FFFFFFF},
        {-40000.0, 0x80000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(uint32_t(Float_to_Fixed(c.x)), c.fixed) << c.x;
}

// A text tag is 8 bytes of signature and reserved zeros, then the text with its terminator, padded
// to a multiple of four. So "abcd" needs 8 + 5 = 13 bytes and takes 16, while the empty text needs
// 9 and takes 12.
TEST(TagEncoders, TextAndXYZ)
{
    struct Case {
        const char* text;
        uint32_t size;
    } cases[] = {{"abc", 12}, {"", 12}, {"abcd", 16}};
    for (const Case& c : cases) {
        TagOut out(64);
        uint32_t size = 0;
        CreateASCII(c.text, out.data(), &size);
        EXPECT_EQ(size, c.size) << c.text;
        EXPECT_EQ(SizeASCII(c.text), c.size);
        EXPECT_EQ(chars(out.bytes, 0, 8), std::string("text\0\0\0\0", 8));
        EXPECT_EQ(chars(out.bytes, 8, std::strlen(c.text) + 1), std::string(c.text, std::strlen(c.text) + 1));
        EXPECT_TRUE(out.guardIntact(size));
    }

    std::vector<uint8_t> b(32, 0);
    uint32_t len = 0;
    // The text goes to offset 8 and its length to offset 2, as a 32-bit count that includes the
    // terminator: "hi" counts as 3.
    set_ASCII(b.data(), 8, "hi", 2, &len);
    EXPECT_EQ(len, 3u);
    EXPECT_EQ(be32(b, 2), 3u);
    EXPECT_EQ(chars(b, 8, 3), std::string("hi\0", 3));

    std::vector<uint8_t> xyz(40, 0);
    // The three values follow each other as 4-byte fixed-point numbers from the given offset, here
    // at 4, 8 and 12.
    set_XYZ(xyz.data(), 4, XYZCol{0.9642f, 1.0f, -0.05f});
    EXPECT_EQ(be32(xyz, 4), 0x0000F6D6u);
    EXPECT_EQ(be32(xyz, 8), 0x00010000u);
    EXPECT_EQ(be32(xyz, 12), 0xFFFFF333u);
}

// The fixed 90 bytes are 12 before the text, 8 for the Unicode language and count, 3 for the
// ScriptCode code and count, and a 67-byte ScriptCode field. The text has no padding of its own,
// so the 21 bytes from offset 12 put the next field at the unaligned offset 33.
TEST(TagEncoders, TextDescription)
{
    const std::string name20(20, 'n');
    TagOut out(256);
    uint32_t size = 0;
    CreateTextDesc(name20.c_str(), out.data(), &size);
    EXPECT_EQ(size, 112u); // 90 + 21, padded
    EXPECT_EQ(SizeTextDesc(name20.c_str()), 112u);
    EXPECT_EQ(chars(out.bytes, 0, 4), "desc");
    EXPECT_EQ(be32(out.bytes, 8), 21u);
    EXPECT_EQ(chars(out.bytes, 12, 21), name20 + '\0');
    EXPECT_EQ(be32(out.bytes, 33), 0u); // Unicode language
    EXPECT_EQ(be32(out.bytes, 37), 0u); // Unicode count
    EXPECT_EQ(be16(out.bytes, 41), 0u); // ScriptCode code
    EXPECT_EQ(out.bytes[43], 21);
    EXPECT_EQ(chars(out.bytes, 44, 21), name20 + '\0');
    EXPECT_TRUE(out.guardIntact(size));

    const std::string name100(100, 'x');
    TagOut longOut(256);
    CreateTextDesc(name100.c_str(), longOut.data(), &size);
    EXPECT_EQ(size, 192u); // 90 + 101 = 191, padded
    // The ScriptCode part starts after the 12-byte head, the 101 text bytes and the 8 Unicode
    // bytes, at 121. Its field holds 67 bytes, so a longer name is cut to 66 characters and a
    // terminator, while the main text keeps its full length.
    const size_t script = 12 + 101 + 8;
    EXPECT_EQ(longOut.bytes[script + 2], 67);
    EXPECT_EQ(chars(longOut.bytes, script + 3, 67), std::string(66, 'x') + '\0');
    EXPECT_TRUE(longOut.guardIntact(size));
}

// The head takes 28 bytes: 16 for the tag and 12 for its single language record. The text follows
// as 16-bit characters without a terminator. "abc" thus ends at 28 + 6 = 34 and is padded to 36,
// but the record still states 6 bytes, because padding is not part of the string.
TEST(TagEncoders, MultiLocalizedText)
{
    struct Case {
        const char* text;
        uint32_t size;
        uint32_t stringBytes;
    } cases[] = {{"", 28, 0}, {"abc", 36, 6}, {"ab", 32, 4}};
    for (const Case& c : cases) {
        TagOut out(64);
        uint32_t size = 0;
        CreateMlucKX(c.text, out.data(), &size);
        EXPECT_EQ(size, c.size) << c.text;
        EXPECT_EQ(SizeMlucKX(c.text), c.size);
        EXPECT_EQ(chars(out.bytes, 0, 4), "mluc");
        EXPECT_EQ(be32(out.bytes, 8), 1u);
        EXPECT_EQ(be32(out.bytes, 12), 12u);
        EXPECT_EQ(chars(out.bytes, 16, 4), "enUS");
        EXPECT_EQ(be32(out.bytes, 20), c.stringBytes);
        EXPECT_EQ(be32(out.bytes, 24), 28u);
        for (size_t i = 0; i < std::strlen(c.text); ++i)
            EXPECT_EQ(be16(out.bytes, 28 + 2 * i), uint16_t(c.text[i]));
        EXPECT_TRUE(out.guardIntact(size));
    }
}

// A single entry is a gamma in thousandths, stored in 1/256 steps and cut rather than rounded:
// 1800 gives 1.8 * 256 = 460.8, stored as 460 or 0x01CC. Longer curves are stored entry by entry
// as 16-bit values.
TEST(TagEncoders, ToneCurves)
{
    struct Gamma {
        uint16_t thousandths;
        uint16_t u8Fixed8;
    } gammas[] = {{2200, 0x0233}, {1800, 0x01CC}, {1000, 0x0100}};
    for (const Gamma& g : gammas) {
        TagOut out(16);
        uint32_t size = 0;
        CreateTRC(out.data(), 1, &g.thousandths, &size);
        EXPECT_EQ(size, 16u);
        EXPECT_EQ(chars(out.bytes, 0, 4), "curv");
        EXPECT_EQ(be32(out.bytes, 8), 1u);
        EXPECT_EQ(be16(out.bytes, 12), g.u8Fixed8) << g.thousandths;
        EXPECT_TRUE(out.guardIntact(size));
    }

    std::vector<uint16_t> curve(256);
    // Multiplying by 257 spreads 0..255 over the full 0..65535 range, since 255 * 257 = 65535.
    for (int i = 0; i < 256; ++i)
        curve[i] = uint16_t(i * 257);
    TagOut out(524);
    uint32_t size = 0;
    CreateTRC(out.data(), 256, curve.data(), &size);
    EXPECT_EQ(size, 524u);
    EXPECT_EQ(SizeTRC(256), 524u);
    EXPECT_EQ(be32(out.bytes, 8), 256u);
    EXPECT_EQ(be16(out.bytes, 12 + 2 * 255), 65535u);
    EXPECT_EQ(be16(out.bytes, 12 + 2 * 1), 257u);
    EXPECT_TRUE(out.guardIntact(size));

    // An odd count other than 1 writes exactly its entries and pads.
    TagOut odd(32);
    CreateTRC(odd.data(), 3, curve.data(), &size);
    EXPECT_EQ(size, 20u);
    // Three entries end at 12 + 6 = 18. Checking from there instead of from the reported 20 also
    // requires the two padding bytes to be zero.
    EXPECT_TRUE(odd.guardIntact(18));
}

// A 3-input table with its own buffers, curves and grid filled with a pattern.
struct TableFixture {
    // Builds the buffers first and then points the table at them. The type must be four letters
    // with a terminator, because the pointer is read as the five-character array that iccSig is
    // given.
    TableFixture(const char* type, int outputs)
    {
        const bool lut8 = std::string(type) == "mft1";
        // Curve sizes are in bytes: 256 one-byte entries for lut8, or 4096 two-byte entries for
        // lut16.
        const int curveBytes = lut8 ? 256 : 8192;
        t.type = iccSig(*reinterpret_cast<const char(*)[5]>(type));
        t.inputChannels = 3;
        t.outputChannels = int16_t(outputs);
        t.inputTableSize = t.outputTableSize = int16_t(curveBytes);
        t.gridPoints = 17;
        for (int c = 0; c < 3 + outputs; ++c) {
            curves.emplace_back(curveBytes);
            // Adding the channel number makes each curve differ from the others, so an encoder
            // that mixes up their order is noticed. Neighbouring bytes differ too, which exposes a
            // missing byte swap.
            for (int i = 0; i < curveBytes; ++i)
                curves.back()[i] = uint8_t(i * 7 + c);
        }
        for (int c = 0; c < 3; ++c)
            in.push_back(curves[c].data());
        for (int c = 0; c < outputs; ++c)
            out.push_back(curves[3 + c].data());
        // There are 17^3 = 4913 grid points, each with one value per output channel of one or two
        // bytes. Three 16-bit outputs need 29478 bytes.
        grid.resize(size_t(17 * 17 * 17) * outputs * (lut8 ? 1 : 2));
        for (size_t i = 0; i < grid.size(); ++i)
            grid[i] = uint8_t(i * 13);
        t.inputTables = in.data();
        t.outputTables = out.data();
        t.gridData = grid.data();
        t.gridDataSize = grid.size();
    }
    // The table only points into the vectors below, so it is valid just as long as this fixture. A
    // copied fixture would have a table that still points into the original.
    CLUT t;
    std::vector<std::vector<uint8_t>> curves;
    std::vector<uint8_t*> in, out;
    std::vector<uint8_t> grid;
};

TEST(TagEncoders, LookUpTablesSizesAndLayout)
{
    // Each size is head, input curves, grid and output curves, padded to four. For "mft2" with 3
    // outputs that is 52 + 24576 + 29478 + 24576 = 78682, padded to 78684. The lut8 head is 48
    // bytes, as it has no entry counts.
    struct Case {
        const char* type;
        int outputs;
        uint32_t size;
    } cases[] = {
        {"mft2", 3, 78684}, {"mft1", 3, 16324}, {"mft1", 1, 5988}, {"mft2", 4, 52 + 3 * 8192 + 39304 + 4 * 8192}};
    for (const Case& c : cases) {
        TableFixture f(c.type, c.outputs);
        TagOut out(100000);
        uint32_t size = 0;
        ASSERT_EQ(CreateCLUT(f.t, out.data(), &size), 0) << c.type << c.outputs;
        EXPECT_EQ(size, c.size) << c.type << c.outputs;
        EXPECT_EQ(SizeCLUT(f.t), c.size);
        EXPECT_EQ(chars(out.bytes, 0, 4), c.type);
        EXPECT_EQ(out.bytes[8], 3);
        EXPECT_EQ(out.bytes[9], c.outputs);
        EXPECT_EQ(out.bytes[10], 17);
        // Without a matrix argument the encoder writes the identity: in a 3 x 3 matrix the
        // diagonal entries are 0, 4 and 8, the multiples of four.
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(be32(out.bytes, 12 + 4 * i), i % 4 == 0 ? 0x00010000u : 0u);
        EXPECT_TRUE(out.guardIntact(size));
    }

    // lut16: entry counts, then curves and grid as big-endian 16-bit values.
    TableFixture f("mft2", 3);
    TagOut out(80000);
    uint32_t size = 0;
    // The first and last entries are set to unusual values, which are then read back at 12 and at
    // 12 + 4 * 8 = 44.
    const float matrix[9] = {0.5f, 0, 0, 0, 1, 0, 0, 0, -1};
    ASSERT_EQ(CreateCLUT(f.t, out.data(), &size, matrix), 0);
    EXPECT_EQ(be32(out.bytes, 12), 0x00008000u);
    EXPECT_EQ(be32(out.bytes, 44), 0xFFFF0000u);
    EXPECT_EQ(be16(out.bytes, 48), 4096u);
    EXPECT_EQ(be16(out.bytes, 50), 4096u);
    // Reads the source value in host order. If it equals the big-endian value in the tag, the
    // encoder converted the number and did not merely copy its bytes.
    auto host16 = [](const uint8_t* p) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    };
    EXPECT_EQ(be16(out.bytes, 52 + 2 * 10), host16(f.curves[0].data() + 20));
    const size_t gridAt = 52 + 3 * 8192;
    EXPECT_EQ(be16(out.bytes, gridAt + 2 * 500), host16(f.grid.data() + 1000));
    const size_t outAt = gridAt + f.grid.size();
    // Skips one output curve of 8192 bytes to reach the second. That is curves[4], because the
    // first three curves belong to the inputs; entry 7 starts at its byte 14.
    EXPECT_EQ(be16(out.bytes, outAt + 8192 + 2 * 7), host16(f.curves[4].data() + 14));

    // lut8: curves and grid copied unchanged.
    TableFixture g("mft1", 3);
    TagOut out8(20000);
    ASSERT_EQ(CreateCLUT(g.t, out8.data(), &size), 0);
    EXPECT_EQ(0, std::memcmp(out8.data() + 48 + 256, g.curves[1].data(), 256));
    EXPECT_EQ(0, std::memcmp(out8.data() + 48 + 768, g.grid.data(), g.grid.size()));
    // The third output curve lies behind the head, three input curves, the grid and two output
    // curves of 256 bytes each.
    EXPECT_EQ(0, std::memcmp(out8.data() + 48 + 768 + g.grid.size() + 512, g.curves[5].data(), 256));
}

// Each case damages one valid lut16 table in a single respect. The sizes given are in bytes, so
// 16384 stands for 8192 entries, twice the limit.
TEST(TagEncoders, LookUpTablesThatDoNotFitTheirBuffersAreRefused)
{
    struct Case {
        const char* what;
        void (*spoil)(CLUT&);
    } cases[] = {
        {"grid smaller than its points", [](CLUT& t) { t.gridDataSize -= 1; }},
        {"no grid", [](CLUT& t) { t.gridData = nullptr; }},
        {"lut8 curves shorter than 256",
         [](CLUT& t) {
             t.type = iccSig("mft1");
             t.inputTableSize = 128;
         }},
        {"lut16 curves beyond 4096 entries", [](CLUT& t) { t.inputTableSize = 16384; }},
        {"no input channels", [](CLUT& t) { t.inputChannels = 0; }},
        {"one grid point", [](CLUT& t) { t.gridPoints = 1; }},
        {"missing curve", [](CLUT& t) { t.outputTables[2] = nullptr; }},
    };
    for (const Case& c : cases) {
        TableFixture f("mft2", 3);
        c.spoil(f.t);
        TagOut out(100000);
        // A value no encoder would report here: after a refusal it must still be 77. The output
        // must be untouched from its first byte too, so a caller is never left with half a tag.
        uint32_t size = 77;
        EXPECT_EQ(CreateCLUT(f.t, out.data(), &size), kICCErrBadTable) << c.what;
        EXPECT_EQ(size, 77u) << c.what;
        EXPECT_EQ(SizeCLUT(f.t), 0u) << c.what;
        EXPECT_TRUE(out.guardIntact(0)) << c.what;
    }
}

// The tag is an 18-byte head followed by the channels one after another. Here that makes 18 + 3 *
// 256 * 2 = 1554 bytes, padded to 1556.
TEST(TagEncoders, VideoTables)
{
    std::vector<uint16_t> ramp(3 * 256);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = uint16_t((i % 256) * 257);
    VideoLUT lut;
    lut.channels = 3;
    lut.entries = 256;
    lut.bytesPerEntry = 2;
    lut.data = ramp.data();

    TagOut out(1600);
    uint32_t size = 0;
    ASSERT_EQ(CreateVideoLUT(lut, out.data(), &size), 0);
    EXPECT_EQ(size, 1556u);
    EXPECT_EQ(SizeVideoLUT(lut), 1556u);
    EXPECT_EQ(chars(out.bytes, 0, 4), "vcgt");
    EXPECT_EQ(be32(out.bytes, 4), 0u); // type word 0xFFFF: none
    EXPECT_EQ(be32(out.bytes, 8), 0u);
    EXPECT_EQ(be16(out.bytes, 12), 3u);
    EXPECT_EQ(be16(out.bytes, 14), 256u);
    EXPECT_EQ(be16(out.bytes, 16), 2u);
    EXPECT_EQ(be16(out.bytes, 18 + 2 * (256 + 2)), 514u); // green, entry 2
    EXPECT_TRUE(out.guardIntact(size));

    std::vector<uint8_t> bytes(2 * 5, 9);
    // Two channels of five one-byte entries, with a type word of 7 that must appear in the tag.
    // The last table byte is at 27, so no padding follows.
    VideoLUT small{2, 5, 1, 7, bytes.data()};
    TagOut out8(64);
    ASSERT_EQ(CreateVideoLUT(small, out8.data(), &size), 0);
    EXPECT_EQ(size, 28u); // 18 + 10, padded
    EXPECT_EQ(be32(out8.bytes, 4), 7u);
    EXPECT_EQ(out8.bytes[27], 9);
    EXPECT_TRUE(out8.guardIntact(size));

    // An unsupported entry size has its own error code, while a bad channel count or missing data
    // reports a bad table. Each field is put back before the next is spoiled, so every refusal has
    // one cause.
    lut.bytesPerEntry = 3;
    size = 5;
    EXPECT_EQ(CreateVideoLUT(lut, out.data(), &size), kICCErrLUTEntrySize);
    EXPECT_EQ(size, 5u);
    lut.bytesPerEntry = 2;
    lut.channels = -1;
    EXPECT_EQ(CreateVideoLUT(lut, out.data(), &size), kICCErrBadTable);
    lut.channels = 3;
    lut.data = nullptr;
    EXPECT_EQ(CreateVideoLUT(lut, out.data(), &size), kICCErrBadTable);
}

// The values sit at the ends of their arrays, so a field that is skipped or swapped with the wrong
// width shows up.
TEST(TagEncoders, CalibrationRecordIsStoredBigEndian)
{
    MonCal cal{};
    cal.lumCount = 51;
    cal.curveCount = 0x0102;
    cal.gamma[2] = 2.2f;
    cal.lumX[50] = 100.0f;
    cal.lumY[0] = 1.0f;
    cal.curveX[1][20] = -1.0f;
    cal.curveY[2][20] = 0.5f;
    cal.monitorValues[kMonCalBrightness] = 65535;
    cal.monitorValues[kMonCalExtraValue] = -2;
    for (int i = 0; i < 32; ++i)
        cal.monitorData[i] = uint8_t(i + 1);
    const MonCal original = cal;

    TagOut out(kPMCTagSize);
    uint32_t size = 0;
    CreatePMC(cal, out.data(), &size);
    EXPECT_EQ(size, 1000u);
    EXPECT_EQ(0, std::memcmp(&cal, &original, sizeof cal)) << "the caller's record is not changed";
    EXPECT_EQ(chars(out.bytes, 0, 8), std::string("pMC \0\0\0\0", 8));
    // The offsets below count from the record, which follows the 8-byte tag head. The 51 luminance
    // x values start at 16 and the y values at 16 + 204 = 220. The curves follow at 424 and 676,
    // each channel taking 21 floats or 84 bytes.
    const size_t r = 8;
    EXPECT_EQ(be16(out.bytes, r + 0), 51u);
    EXPECT_EQ(be16(out.bytes, r + 2), 0x0102u);
    EXPECT_EQ(be32(out.bytes, r + 12), 0x400CCCCDu);             // 2.2f
    EXPECT_EQ(be32(out.bytes, r + 16 + 4 * 50), 0x42C80000u);    // 100.0f
    EXPECT_EQ(be32(out.bytes, r + 220), 0x3F800000u);            // 1.0f
    EXPECT_EQ(be32(out.bytes, r + 424 + 84 + 80), 0xBF800000u);  // green x[20] = -1
    EXPECT_EQ(be32(out.bytes, r + 676 + 168 + 80), 0x3F000000u); // blue y[20] = 0.5
    EXPECT_EQ(be32(out.bytes, r + 928), 65535u);
    EXPECT_EQ(be32(out.bytes, r + 956), 0xFFFFFFFEu);
    // These are single bytes, so they must keep their order while the numbers around them are
    // swapped.
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(out.bytes[r + 960 + i], i + 1);
    EXPECT_TRUE(out.guardIntact(size));

    // Reading the tag back is the same conversion.
    MonCal back;
    std::memcpy(&back, out.data() + 8, sizeof back);
    // Works in place on the copied record, so the tag itself stays big-endian.
    FlipMonCal(back);
    EXPECT_EQ(0, std::memcmp(&back, &original, sizeof back));
}

} // namespace
