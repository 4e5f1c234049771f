// Feeds the SHRM file reader arbitrary bytes: the header's counts set the order and the bytes
// after it the grid, so a decoded map must always fit the file it came from.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "qor_3D/qorMap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    SHRMSubMap map;
    if (!map.parse(bytes))
        return 0;
    const size_t K = size_t(map.K());
    if (map.m_nOrder < 0 || map.m_nSize <= 0 || map.m_pMaxima.size() != 3 * K ||
        map.m_pCoeffs.size() != size_t(map.m_nSize) * size_t(map.m_nSize) * 3 * K || map.m_pCoeffs.size() * 2 > size)
        std::abort();
    // Every decoded value lies within its maximum.
    for (size_t s = 0; s < size_t(map.m_nSize) * size_t(map.m_nSize); ++s)
        for (size_t c = 0; c < 3; ++c)
            for (size_t k = 0; k < K; ++k) {
                const float value = map.m_pCoeffs[(s * 3 + c) * K + k], maximum = map.m_pMaxima[c * K + k];
                if (std::isfinite(maximum) && std::fabs(value) > std::fabs(maximum) * 1.000001f + 1e-30f)
                    std::abort();
            }
    return 0;
}
