// Byte-order conversion and s15Fixed16 numbers for profile tags.
#include "Profiling/iccByteOrder.h"

#include <bit>
#include <cmath>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "profile encoders assume a little-endian host");

int16_t FlipShort(uint16_t value) { return int16_t(uint16_t((value << 8) | (value >> 8))); }

uint32_t FlipLong(uint32_t value)
{
    return (value >> 24) | ((value >> 8) & 0x0000FF00u) | ((value << 8) & 0x00FF0000u) | (value << 24);
}

float FlipFloat(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    bits = FlipLong(bits);
    float out;
    std::memcpy(&out, &bits, 4);
    return out;
}

void FlipBuffer(void* buffer, size_t length, int wordSize)
{
    if (!buffer || wordSize != 2)
        return;
    auto* p = static_cast<uint8_t*>(buffer);
    for (size_t i = 0; i + 1 < length; i += 2) {
        uint8_t t = p[i];
        p[i] = p[i + 1];
        p[i + 1] = t;
    }
}

int32_t Float_to_Fixed(double x)
{
    if (std::isnan(x))
        return 0;
    // Truncation after adding one half, mirrored for negative numbers, rounds
    // halves away from zero. Converting a double beyond the int32 range is
    // undefined, so the ends of the format hold such values.
    double scaled = std::trunc(std::fabs(x) * 65536.0 + 0.5);
    if (x >= 0)
        return scaled >= 2147483647.0 ? INT32_MAX : int32_t(scaled);
    return scaled >= 2147483648.0 ? INT32_MIN : -int32_t(scaled);
}
