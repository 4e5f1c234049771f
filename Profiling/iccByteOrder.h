// Byte order of ICC data: big-endian on disk, native (little-endian) in memory,
// and the s15Fixed16 numbers of profile tags.
#pragma once

#include <cstddef>
#include <cstdint>

int16_t FlipShort(uint16_t value);
uint32_t FlipLong(uint32_t value);
float FlipFloat(float value);
// Exchanges the two bytes of each of the length / 2 16-bit words in place; a
// trailing odd byte is left alone. Only word size 2 is understood.
void FlipBuffer(void* buffer, size_t length, int wordSize = 2);

// s15Fixed16 with rounding half away from zero, computed in double precision.
// Values beyond the range of the format are held at its ends.
int32_t Float_to_Fixed(double x);

// Big-endian stores and loads for encoders and readers of profile bytes.
inline void iccPut16(uint8_t* at, uint16_t v)
{
    at[0] = uint8_t(v >> 8);
    at[1] = uint8_t(v);
}
inline void iccPut32(uint8_t* at, uint32_t v)
{
    at[0] = uint8_t(v >> 24);
    at[1] = uint8_t(v >> 16);
    at[2] = uint8_t(v >> 8);
    at[3] = uint8_t(v);
}
inline uint16_t iccGet16(const uint8_t* at) { return uint16_t((at[0] << 8) | at[1]); }
inline uint32_t iccGet32(const uint8_t* at)
{
    return (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | at[3];
}

// A four-character signature such as "desc" as its 32-bit value.
constexpr uint32_t iccSig(const char (&s)[5])
{
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint32_t(uint8_t(s[3]));
}

// Colour-space signatures, as profiles and measurement data sets name their spaces.
inline constexpr uint32_t kSigRGB = iccSig("RGB ");
inline constexpr uint32_t kSigCMYK = iccSig("CMYK");
inline constexpr uint32_t kSigCMY = iccSig("CMY ");
inline constexpr uint32_t kSigXYZ = iccSig("XYZ ");
inline constexpr uint32_t kSigLab = iccSig("Lab ");
inline constexpr uint32_t kSigLCh = iccSig("Lch ");
inline constexpr uint32_t kSigBlank = iccSig("    ");
// The look-up-table tag types: lut8 and lut16.
inline constexpr uint32_t kSigMft1 = iccSig("mft1");
inline constexpr uint32_t kSigMft2 = iccSig("mft2");

// Size rounded up to the 4-byte alignment of every tag.
constexpr uint32_t iccPad4(uint32_t size) { return (size + 3u) & ~3u; }
