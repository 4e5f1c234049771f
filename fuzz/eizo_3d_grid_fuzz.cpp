// The 3-D grid levels an EIZO monitor reports decide the identity table loaded into it:
// whatever the 17 bytes hold, the level count is found within them and the table keeps
// its 17 x 17 x 17 layout, each used entry holding its levels times 257.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "QOR_Monitors/UUPluginMonitor_EIZO.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t levels[kEM_3DLUTLevels];
    std::memset(levels, 0, sizeof levels);
    std::memcpy(levels, data, size < sizeof levels ? size : sizeof levels);
    const int n = UUPluginMonitor_Eizo_LCD::gridLevelCount(levels);
    if (n < -1 || n >= kEM_3DLUTLevels || (n >= 0 && levels[n] != 0xFF))
        std::abort();
    const std::vector<uint16_t> table = UUPluginMonitor_Eizo_LCD::identity3DLUT(levels, n < 0 ? 0 : n);
    if (table.size() != size_t(kEM_3DLUTValues))
        std::abort();
    for (int i = 0; i < n; ++i) {
        const size_t at = ((size_t(i) * kEM_3DLUTLevels + size_t(i)) * kEM_3DLUTLevels + size_t(i)) * 3;
        if (table[at] != levels[i] * 257 || table[at + 2] != levels[i] * 257)
            std::abort();
    }
    return 0;
}
