// The raw "vcgt" reader of the white-point correction: whatever the tag's bytes, a table
// is read only from a complete table form (never past the given size), and scaling it by
// factors of at most 1 never raises an entry.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "viewer/calibration/whitePointTables.h"

using namespace whitePointTables;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the input's size, so that any read past it is seen.
    std::vector<uint8_t> tag(data, data + size);
    VideoTable table;
    table.fill(0xA5A5);
    const bool read = readVideoCardGammaTable(tag.data(), tag.size(), table);
    if (read != (size >= kVcgtTableBytes && std::memcmp(data, "vcgt", 4) == 0 && data[8] == 0 && data[9] == 0 &&
                 data[10] == 0 && data[11] == 0 && data[12] == 0 && data[13] == 3 && data[14] == 1 && data[15] == 0 &&
                 data[16] == 0 && data[17] == 2))
        std::abort();
    if (!read) {
        for (uint16_t entry : table)
            if (entry != 0xA5A5)
                std::abort();
        return 0;
    }
    const VideoTable before = table;
    // Factors from the bytes after the table, when there are any: 0..1.
    float factors[3] = {1.0f, 200.0f / 255.0f, 0.5f};
    for (size_t c = 0; c < 3 && kVcgtTableBytes + c < size; ++c)
        factors[c] = data[kVcgtTableBytes + c] / 255.0f;
    scaleVideoCardGammaTable(table, factors[0], factors[1], factors[2]);
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i] > before[i])
            std::abort();
    return 0;
}
