// Tag tables of profiles from outside: the bounded reader must accept or refuse
// any bytes without reading past them, and every tag it accepts lies inside them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Profiling/monitorProfileLayout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> copy(data, data + size); // exact-size block, so ASan sees any overrun
    std::vector<ICCTagEntry> tags;
    if (ICC_ReadTagTable(copy.data(), copy.size(), tags) == 0) {
        if (tags.size() > kICCMaxTags)
            std::abort();
        for (const ICCTagEntry& t : tags) {
            if (uint64_t(t.offset) + t.size > size)
                std::abort();
            volatile uint8_t sink = 0;
            for (uint32_t i = 0; i < t.size; ++i)
                sink = sink ^ copy[t.offset + i];
        }
    }
    return 0;
}
