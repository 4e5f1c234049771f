// Big-endian encoders of the ICC tag types written by the profile writers.
#include "Profiling/iccTagEncoders.h"

#include <cstring>

#include "Profiling/iccByteOrder.h"

namespace {

// Each encoder puts its signature in bytes 0..3 of the tag. Most of them leave bytes 4..7 and the
// final padding unwritten and rely on the caller's zero fill for both.
constexpr uint32_t kSigText = iccSig("text");
constexpr uint32_t kSigDesc = iccSig("desc");
constexpr uint32_t kSigMluc = iccSig("mluc");
constexpr uint32_t kSigCurv = iccSig("curv");
constexpr uint32_t kSigVcgt = iccSig("vcgt");
constexpr uint32_t kSigPMC = iccSig("pMC ");

constexpr uint32_t kTextDescFixed = 90; // everything of a text description but the ASCII text
constexpr int kScriptCodeBytes = 67;
constexpr int kMaxLutChannels = 15; // the ICC limit for lut8/lut16 tables
constexpr uint32_t kMaxLut16Entries = 4096;
// Capping the grid at 1 GiB keeps the whole tag size, curves included, within the 32-bit
// LutShape::size.
constexpr uint64_t kMaxGridBytes = 1u << 30;

uint32_t textLength(const char* text) { return text ? uint32_t(std::strlen(text)) : 0; }

// The shape of a lut8/lut16 table as the encoder will write it, checked against
// its buffers so that no curve or grid is read past its end.
struct LutShape {
    bool lut8 = false;
    uint32_t inEntries = 0;  // per input curve
    uint32_t outEntries = 0; // per output curve
    uint64_t gridBytes = 0;
    uint32_t size = 0; // unpadded bytes of the tag
};

// Both SizeCLUT and encodeCLUT go through this check, so the announced size and the written bytes
// follow from the same figures. On false, s may be partly filled and must not be used.
bool lutShape(const CLUT& t, LutShape& s)
{
    if (t.inputChannels < 1 || t.inputChannels > kMaxLutChannels || t.outputChannels < 1 ||
        t.outputChannels > kMaxLutChannels || t.gridPoints < 2 || t.gridPoints > 255)
        return false;
    s.lut8 = t.type == kSigMft1;
    if (s.lut8) {
        // A lut8 curve has exactly 256 one-byte entries; a larger buffer is accepted, but only its
        // first 256 bytes are written.
        if (t.inputTableSize < 256 || t.outputTableSize < 256)
            return false;
        s.inEntries = s.outEntries = 256;
    } else {
        // Table sizes are in bytes and entries are 16-bit, so 8192 bytes give 4096 entries, the
        // upper limit, and 4 bytes give 2, the lower one.
        s.inEntries = uint32_t(t.inputTableSize) / 2;
        s.outEntries = uint32_t(t.outputTableSize) / 2;
        if (t.inputTableSize < 4 || t.outputTableSize < 4 || s.inEntries > kMaxLut16Entries ||
            s.outEntries > kMaxLut16Entries)
            return false;
    }
    // Grid bytes are outputs x bytes per value x gridPoints to the power of inputs. For 4 inputs,
    // 3 outputs and 17 points in lut16 that is 3 x 2 x 83521 = 501126. Testing the limit after
    // each factor keeps the product from wrapping around 64 bits.
    uint64_t values = uint64_t(t.outputChannels) * (s.lut8 ? 1 : 2);
    for (int i = 0; i < t.inputChannels; ++i) {
        values *= uint64_t(t.gridPoints);
        if (values > kMaxGridBytes)
            return false;
    }
    s.gridBytes = values;
    if (!t.gridData || t.gridDataSize < s.gridBytes || !t.inputTables || !t.outputTables)
        return false;
    for (int i = 0; i < t.inputChannels; ++i)
        if (!t.inputTables[i])
            return false;
    for (int i = 0; i < t.outputChannels; ++i)
        if (!t.outputTables[i])
            return false;
    const uint32_t unit = s.lut8 ? 1 : 2;
    // The fixed part is 48 bytes for lut8 and 52 for lut16, which also stores its two entry
    // counts. With 4096-entry curves the example above gives 52 + 32768 + 501126 + 24576 = 558522,
    // which iccPad4 raises to 558524.
    s.size = (s.lut8 ? 48 : 52) + uint32_t(t.inputChannels) * s.inEntries * unit + uint32_t(s.gridBytes) +
             uint32_t(t.outputChannels) * s.outEntries * unit;
    return true;
}

// Copies count host-order 16-bit values from src to big-endian at dst.
uint8_t* put16Array(uint8_t* dst, const uint8_t* src, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i) {
        uint16_t v;
        // The source is a plain byte buffer that need not be aligned for 16-bit loads, hence the
        // memcpy.
        std::memcpy(&v, src + 2 * i, 2);
        iccPut16(dst, v);
        dst += 2;
    }
    return dst;
}

// Shared body of both CreateCLUT overloads. The shape is checked before the first store, so a
// refused table leaves out and outSize untouched. The caller provides at least SizeCLUT bytes at
// out.
int16_t encodeCLUT(const CLUT& t, uint8_t* out, uint32_t* outSize, const float* matrix)
{
    LutShape s;
    if (!lutShape(t, s))
        return kICCErrBadTable;
    iccPut32(out, t.type);
    out[8] = uint8_t(t.inputChannels);
    out[9] = uint8_t(t.outputChannels);
    out[10] = uint8_t(t.gridPoints);
    for (int i = 0; i < 9; ++i) {
        // Without a matrix the identity is written: indices 0, 4 and 8 are the diagonal, and
        // 0x00010000 is 1.0 in s15Fixed16. The table's own matrix field is not consulted.
        int32_t v = matrix ? Float_to_Fixed(matrix[i]) : (i % 4 == 0 ? 0x00010000 : 0);
        iccPut32(out + 12 + 4 * i, uint32_t(v));
    }
    // The order from here on is fixed by the format: input curves, grid, output curves, with no
    // gaps between them.
    uint8_t* p = out + 48;
    if (s.lut8) {
        for (int i = 0; i < t.inputChannels; ++i, p += 256)
            std::memcpy(p, t.inputTables[i], 256);
        std::memcpy(p, t.gridData, s.gridBytes);
        p += s.gridBytes;
        for (int i = 0; i < t.outputChannels; ++i, p += 256)
            std::memcpy(p, t.outputTables[i], 256);
    } else {
        iccPut16(p, uint16_t(s.inEntries));
        iccPut16(p + 2, uint16_t(s.outEntries));
        p += 4;
        for (int i = 0; i < t.inputChannels; ++i)
            p = put16Array(p, t.inputTables[i], s.inEntries);
        p = put16Array(p, t.gridData, s.gridBytes / 2);
        for (int i = 0; i < t.outputChannels; ++i)
            p = put16Array(p, t.outputTables[i], s.outEntries);
    }
    *outSize = iccPad4(s.size);
    return 0;
}

bool videoShape(const VideoLUT& t, uint32_t& dataBytes)
{
    // Both counts are stored in 16-bit fields of the tag, which sets their upper limit.
    if (t.channels < 0 || t.channels > 0xFFFF || t.entries < 0 || t.entries > 0xFFFF)
        return false;
    dataBytes = uint32_t(t.channels) * uint32_t(t.entries) * uint32_t(t.bytesPerEntry);
    // An empty table needs no buffer; one with entries must have data.
    return dataBytes == 0 || t.data;
}

} // namespace

void set_XYZ(uint8_t* buffer, size_t position, const XYZCol& colour)
{
    iccPut32(buffer + position, uint32_t(Float_to_Fixed(colour.X)));
    iccPut32(buffer + position + 4, uint32_t(Float_to_Fixed(colour.Y)));
    iccPut32(buffer + position + 8, uint32_t(Float_to_Fixed(colour.Z)));
}

void set_ASCII(uint8_t* buffer, size_t position, const char* text, size_t countPosition, uint32_t* length)
{
    uint32_t n = textLength(text);
    if (n)
        std::memcpy(buffer + position, text, n);
    // The NUL is written even for null or empty text, so the reported length is at least 1.
    buffer[position + n] = 0;
    *length = n + 1;
    // Position 0 can mean "no count" because the tag's signature stands there.
    if (countPosition != 0)
        iccPut32(buffer + countPosition, n + 1);
}

uint32_t SizeASCII(const char* text) { return iccPad4(8 + textLength(text) + 1); }

void CreateASCII(const char* text, uint8_t* out, uint32_t* outSize)
{
    iccPut32(out, kSigText);
    uint32_t len;
    set_ASCII(out, 8, text, 0, &len);
    *outSize = iccPad4(8 + len);
}

// The 90 fixed bytes are 12 before the text, 8 for the Unicode code and count, 3 for the
// ScriptCode code and count, and the 67-byte ScriptCode field.
uint32_t SizeTextDesc(const char* text) { return iccPad4(kTextDescFixed + textLength(text) + 1); }

void CreateTextDesc(const char* text, uint8_t* out, uint32_t* outSize)
{
    iccPut32(out, kSigDesc);
    uint32_t len;
    set_ASCII(out, 12, text, 8, &len);
    // Unicode language code and count stay 0; then the ScriptCode part, which
    // repeats the text as far as its 67 bytes allow.
    uint8_t* script = out + 12 + len + 8;
    const uint32_t n = len - 1;
    // At most 66 characters are repeated, leaving the last of the 67 bytes for the NUL. A text of
    // 80 characters gives shown = 66 and a stored count of 67; one of 10 gives 10 and 11.
    const uint32_t shown = n < kScriptCodeBytes - 1 ? n : kScriptCodeBytes - 1;
    script[2] = uint8_t(n + 1 < kScriptCodeBytes ? n + 1 : kScriptCodeBytes);
    if (shown)
        std::memcpy(script + 3, text, shown);
    script[3 + shown] = 0;
    *outSize = iccPad4(kTextDescFixed + len);
}

uint32_t SizeMlucKX(const char* text)
{
    uint32_t n = textLength(text);
    // The text takes two bytes per character after 28 bytes of header and single record. An odd
    // length adds one more unit to reach a multiple of 4: 3 characters give 28 + 8 = 36.
    return 28 + 2 * (n + (n & 1));
}

void CreateMlucKX(const char* text, uint8_t* out, uint32_t* outSize)
{
    const uint32_t n = textLength(text);
    myPrintf(stderr, "CREATE MLUC for %s\n", text ? text : "");
    iccPut32(out, kSigMluc);
    iccPut32(out + 8, 1);
    iccPut32(out + 12, 12);
    std::memcpy(out + 16, "enUS", 4);
    // The record holds the text length in bytes without padding, then the text's offset from the
    // start of the tag. No NUL is stored.
    iccPut32(out + 20, 2 * n);
    iccPut32(out + 24, 28);
    // Each byte becomes one 16-bit unit. The cast to uint8_t keeps bytes above 127 from being
    // sign-extended where char is signed.
    for (uint32_t i = 0; i < n; ++i)
        iccPut16(out + 28 + 2 * i, uint8_t(text[i]));
    *outSize = SizeMlucKX(text);
}

uint32_t SizeTRC(uint32_t count) { return 12 + 2 * count + ((count & 1) ? 2 : 0); }

void CreateTRC(uint8_t* out, uint32_t count, const uint16_t* values, uint32_t* outSize)
{
    iccPut32(out, kSigCurv);
    iccPut32(out + 8, count);
    if (count == 1) {
        // u8Fixed8 gamma; the fraction is scaled by 255 as stored profiles have it.
        const float g = values ? float(values[0]) / 1000.0f : 1.0f;
        // The whole part goes in the first byte and the fraction in the second: 2200 is gamma 2.2,
        // stored as 2 and int(0.2 x 255 + 0.5) = 51.
        const int whole = int(g);
        out[12] = uint8_t(whole);
        out[13] = uint8_t(int((g - float(whole)) * 255.0f + 0.5f));
    } else if (values) {
        for (uint32_t i = 0; i < count; ++i)
            iccPut16(out + 12 + 2 * i, values[i]);
    }
    *outSize = SizeTRC(count);
}

uint32_t SizeCLUT(const CLUT& table)
{
    LutShape s;
    return lutShape(table, s) ? iccPad4(s.size) : 0;
}

int16_t CreateCLUT(const CLUT& table, uint8_t* out, uint32_t* outSize)
{
    return encodeCLUT(table, out, outSize, nullptr);
}

int16_t CreateCLUT(const CLUT& table, uint8_t* out, uint32_t* outSize, const float matrix[9])
{
    return encodeCLUT(table, out, outSize, matrix);
}

uint32_t SizeVideoLUT(const VideoLUT& table)
{
    uint32_t data;
    if (table.bytesPerEntry != 1 && table.bytesPerEntry != 2)
        return 0;
    return videoShape(table, data) ? iccPad4(18 + data) : 0;
}

int16_t CreateVideoLUT(const VideoLUT& table, uint8_t* out, uint32_t* outSize)
{
    // The entry size is tested ahead of the shape so that it gets its own error code.
    if (table.bytesPerEntry != 1 && table.bytesPerEntry != 2)
        return kICCErrLUTEntrySize;
    uint32_t dataBytes;
    if (!videoShape(table, dataBytes))
        return kICCErrBadTable;
    iccPut32(out, kSigVcgt);
    // The in-memory marker 0xFFFF for "none" is written as 0.
    iccPut32(out + 4, table.type == 0xFFFF ? 0u : uint32_t(table.type));
    iccPut32(out + 8, 0); // table form
    iccPut16(out + 12, uint16_t(table.channels));
    iccPut16(out + 14, uint16_t(table.entries));
    iccPut16(out + 16, uint16_t(table.bytesPerEntry));
    // Only 16-bit entries need their bytes swapped. For 3 channels of 256 such entries, dataBytes
    // is 1536 and the reported size is 1554 padded to 1556.
    if (table.bytesPerEntry == 2)
        put16Array(out + 18, static_cast<const uint8_t*>(table.data), dataBytes / 2);
    else if (dataBytes)
        std::memcpy(out + 18, table.data, dataBytes);
    *outSize = iccPad4(18 + dataBytes);
    return 0;
}

// Converts the record in place between host and big-endian order; a second call restores it. After
// a flip to big-endian the counts and numbers must not be used for arithmetic.
void FlipMonCal(MonCal& r)
{
    r.lumCount = FlipShort(uint16_t(r.lumCount));
    r.curveCount = FlipShort(uint16_t(r.curveCount));
    // Reversed floats are swapped as bit patterns, never loaded as floats,
    // so that no pattern that happens to be a NaN can be altered on the way.
    auto flipFloats = [](float* f, int n) {
        for (int i = 0; i < n; ++i) {
            uint32_t bits;
            std::memcpy(&bits, &f[i], 4);
            bits = FlipLong(bits);
            std::memcpy(&f[i], &bits, 4);
        }
    };
    flipFloats(r.gamma, 3);
    flipFloats(r.lumX, kMonCalLumPoints);
    flipFloats(r.lumY, kMonCalLumPoints);
    // The curves of all three channels lie contiguously, so they are flipped as one run.
    flipFloats(&r.curveX[0][0], 3 * kMonCalCurvePoints);
    flipFloats(&r.curveY[0][0], 3 * kMonCalCurvePoints);
    for (int32_t& v : r.monitorValues)
        v = int32_t(FlipLong(uint32_t(v)));
}

void CreatePMC(const MonCal& record, uint8_t* out, uint32_t* outSize)
{
    // The flip works on a copy, so the caller's record stays in host order. The struct is then
    // written as it lies in memory, which makes the layout of MonCal the layout of the tag:
    // changing its fields changes the stored format.
    MonCal copy = record;
    FlipMonCal(copy);
    iccPut32(out, kSigPMC);
    std::memcpy(out + 8, &copy, sizeof copy);
    *outSize = kPMCTagSize;
}
