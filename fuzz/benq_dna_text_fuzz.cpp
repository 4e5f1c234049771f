// Text answers of the BenQ DNA library (display name, serial, scaler ID, firmware) are
// cleaned before use: whatever bytes the 64-byte area holds, with or without a
// terminator, the cleaning reads no further than the area, keeps no more than the cut,
// and ends on a letter or digit unless one character or none is left.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "QOR_Monitors/benqIdentification.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t cut = data[0] % 70;
    const size_t areaSize = size - 1;
    std::unique_ptr<char[]> area(new char[areaSize ? areaSize : 1]);
    if (areaSize)
        std::memcpy(area.get(), data + 1, areaSize);
    const std::string cleaned = BenQDNA::cleanDNAText(areaSize ? area.get() : nullptr, areaSize, cut);
    if (cleaned.size() > cut || cleaned.size() > areaSize || cleaned.find('\0') != std::string::npos)
        std::abort();
    if (cleaned.size() > 1) {
        const unsigned char last = static_cast<unsigned char>(cleaned.back());
        if (!(last < 128 && std::isalnum(last)))
            std::abort();
    }
    return 0;
}
