// Writers of the Lab and XYZ null profiles, byte for byte in their fixed layout.
#include "Profiling/nullProfiles.h"

#include <cstring>
#include <new>

#include <sys/stat.h>

#include "Profiling/iccByteOrder.h"
#include "Profiling/iccFile.h"
#include "Profiling/iccTagEncoders.h"
#include "Profiling/monitorProfileLayout.h"

namespace {

// Builds a whole null profile in one zeroed buffer at fixed offsets and hands it to the atomic
// file writer. The two public writers differ only in the kind they pass to writeNull, which takes
// the local time and calls ICC_BuildNullProfile; the kind selects the colour space signatures and
// the grid values. Both directions, "A2B0" and "B2A0", receive the same ramps and the same grid.
// Whatever no step writes stays zero, and the string terminators, reserved words and padding
// depend on that.
constexpr uint32_t kTagCount = 5;
constexpr uint32_t kWtptAt = 384, kWtptSize = 20;
constexpr uint32_t kCprtAt = 404, kCprtSize = 88;
constexpr uint32_t kDescAt = 492, kDescSize = 260;
// One table takes 52 bytes of head, six ramps of 8192 bytes and a grid of 48 bytes: 52 + 49152 +
// 48 = 49252. The static_assert ties the last offset to the file size, 760 + 2 * 49252 = 99264.
constexpr uint32_t kA2B0At = 760, kLutSize = 49252;
constexpr uint32_t kB2A0At = kA2B0At + kLutSize;
static_assert(kB2A0At + kLutSize == kNullProfileSize);

constexpr size_t kMaxName = 31;      // the 32 bytes of the description's ASCII part
constexpr size_t kMaxCopyright = 79; // the 80 bytes of "cprt" after its type and reserved word
constexpr int kRampEntries = 4096;
constexpr int kGridPoints = 2;
constexpr int kGridValues = kGridPoints * kGridPoints * kGridPoints * 3;

// One grid output on the 16-bit scale: v on the channel's nominal scale times f,
// both single precision as the stored profiles have them.
uint16_t gridValue(float v, float f)
{
    float p = v * f + 0.5f;
    // Saturates before the cast, since 256 * 256.0000916 is just above 65535 and does not fit 16
    // bits.
    return p >= 65535.0f ? 65535 : uint16_t(p);
}

void putTableEntry(uint8_t* table, int index, const char* sig, uint32_t offset, uint32_t size)
{
    uint8_t* e = table + 12 * index;
    std::memcpy(e, sig, 4);
    iccPut32(e + 4, offset);
    iccPut32(e + 8, size);
}

void putText(uint8_t* p, const char* text, size_t maxLength)
{
    // Copies no terminator: the limit is one below the field's size, so the zeroed buffer supplies
    // it. A null text leaves the field empty.
    size_t n = text ? strnlen(text, maxLength) : 0;
    if (n)
        std::memcpy(p, text, n);
}

void putDescription(uint8_t* d, const char* name)
{
    std::memcpy(d, "desc", 4);
    // The counts are the fixed field length of 32, terminator included, whatever the length of the
    // name.
    iccPut32(d + 8, 32);
    putText(d + 12, name, kMaxName);
    std::memcpy(d + 44, "Unic", 4);
    iccPut32(d + 48, 32);
    const size_t n = name ? strnlen(name, kMaxName) : 0;
    for (size_t i = 0; i < n; ++i)
        iccPut16(d + 52 + 2 * i, uint8_t(name[i]));
    // ScriptCode code 0 at 116, its count at 118 and 67 bytes of text from 119.
    d[118] = 32;
    putText(d + 119, name, kMaxName);
}

void putLut(uint8_t* t, const uint8_t* ramp, const uint8_t* grid)
{
    std::memcpy(t, "mft2", 4);
    t[8] = 3;
    t[9] = 3;
    t[10] = kGridPoints;
    // Sets the diagonal of the 3 x 3 matrix to 1.0 in 16.16 fixed point: i = 0, 4, 8 lands at
    // offsets 12, 28 and 44.
    for (int i = 0; i < 9; i += 4)
        iccPut32(t + 12 + 4 * i, 0x00010000);
    iccPut16(t + 48, kRampEntries);
    iccPut16(t + 50, kRampEntries);
    // Input curves, grid and output curves follow each other without gaps; p must advance by
    // exactly the bytes copied for the next block to land right.
    uint8_t* p = t + 52;
    for (int c = 0; c < 3; ++c, p += 2 * kRampEntries)
        std::memcpy(p, ramp, 2 * kRampEntries);
    std::memcpy(p, grid, 2 * kGridValues);
    p += 2 * kGridValues;
    for (int c = 0; c < 3; ++c, p += 2 * kRampEntries)
        std::memcpy(p, ramp, 2 * kRampEntries);
}

int16_t writeNull(NullProfileKind kind, const char* path, const char* name, const XYZCol& white, const char* copyright)
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::vector<uint8_t> bytes;
    int16_t err = ICC_BuildNullProfile(kind, name, white, copyright, local, bytes);
    if (err)
        return err;
    return ICC_WriteFileAtomically(path, bytes.data(), bytes.size());
}

} // namespace

int16_t ICC_BuildNullProfile(NullProfileKind kind, const char* name, const XYZCol& white, const char* copyright,
                             const std::tm& local, std::vector<uint8_t>& out)
{
    try {
        out.assign(kNullProfileSize, 0);
    } catch (const std::bad_alloc&) {
        return -108;
    }
    uint8_t* b = out.data();
    const char* space = kind == NullProfileKind::Lab ? "Lab " : "XYZ ";

    iccPut32(b, kNullProfileSize);
    std::memcpy(b + 4, "appl", 4);
    iccPut32(b + 8, 0x02000000);
    std::memcpy(b + 12, "spac", 4);
    std::memcpy(b + 16, space, 4);
    std::memcpy(b + 20, space, 4);
    ICC_SetDateTime(b + 24, local);
    std::memcpy(b + 36, "acsp", 4);
    std::memcpy(b + 40, "APPL", 4);
    std::memcpy(b + 48, "QORE", 4);
    for (int i = 0; i < 3; ++i)
        iccPut32(b + 68 + 4 * i, kICCD50Fixed[i]);

    iccPut32(b + 128, kTagCount);
    putTableEntry(b + 132, 0, "desc", kDescAt, kDescSize);
    putTableEntry(b + 132, 1, "A2B0", kA2B0At, kLutSize);
    putTableEntry(b + 132, 2, "B2A0", kB2A0At, kLutSize);
    putTableEntry(b + 132, 3, "wtpt", kWtptAt, kWtptSize);
    putTableEntry(b + 132, 4, "cprt", kCprtAt, kCprtSize);

    std::memcpy(b + kWtptAt, "XYZ ", 4);
    // The white comes in on the scale where Y is 100 and is stored with Y at 1.
    set_XYZ(b, kWtptAt + 8, XYZCol{white.X / 100.0f, white.Y / 100.0f, white.Z / 100.0f});
    std::memcpy(b + kCprtAt, "text", 4);
    putText(b + kCprtAt + 8, copyright, kMaxCopyright);
    putDescription(b + kDescAt, name);

    // The curves are one ramp ending at 65520, not 65535, as stored profiles have it.
    uint16_t ramp[kRampEntries];
    for (int e = 0; e < kRampEntries; ++e)
        ramp[e] = uint16_t(16 * e);
    // putLut copies bytes as they stand, so the byte order has to be settled here, before either
    // table is laid down.
    FlipBuffer(ramp, sizeof ramp);

    // Lab: L on 0..100 times 655.35, a and b shifted by 128 onto 0..256 times
    // 256.0000916: the identity on the 16-bit encoding. XYZ: X and Y on 0..100 times
    // 327.675, Z directly: the full input range onto 0..0x7FFF.
    uint16_t grid[kGridValues];
    // The first channel varies slowest and the third fastest, the order in which a "mft2" grid is
    // addressed.
    int at = 0;
    for (int i = 0; i < kGridPoints; ++i)
        for (int j = 0; j < kGridPoints; ++j)
            for (int k = 0; k < kGridPoints; ++k) {
                if (kind == NullProfileKind::Lab) {
                    grid[at++] = gridValue(i ? 100.0f : 0.0f, 655.35f);
                    grid[at++] = gridValue((j ? 128.0f : -128.0f) + 128.0f, 256.0000916f);
                    grid[at++] = gridValue((k ? 128.0f : -128.0f) + 128.0f, 256.0000916f);
                } else {
                    grid[at++] = gridValue(i ? 100.0f : 0.0f, 327.675f);
                    grid[at++] = gridValue(j ? 100.0f : 0.0f, 327.675f);
                    grid[at++] = k ? 0x7FFF : 0;
                }
            }
    FlipBuffer(grid, sizeof grid);

    putLut(b + kA2B0At, reinterpret_cast<const uint8_t*>(ramp), reinterpret_cast<const uint8_t*>(grid));
    putLut(b + kB2A0At, reinterpret_cast<const uint8_t*>(ramp), reinterpret_cast<const uint8_t*>(grid));
    return 0;
}

int16_t ICC_Write_NullProfile(const char* path, const char* name, const XYZCol& white, const char* copyright)
{
    return writeNull(NullProfileKind::Lab, path, name, white, copyright);
}

int16_t ICC_Write_NullXYZProfile(const char* path, const char* name, const XYZCol& white, const char* copyright)
{
    return writeNull(NullProfileKind::XYZ, path, name, white, copyright);
}

bool ICC_NullProfileIsComplete(const char* path)
{
    struct stat st {};
    // Type and size alone decide; the content is not read.
    return path && ::stat(path, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == off_t(kNullProfileSize);
}
