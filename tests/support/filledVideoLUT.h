// Video tables of the monitor plug-ins filled by a rule, for the tests that load or hand
// one on.
#pragma once

#include "QOR_Monitors/UUPluginMonitor.h"

#include <cstdint>

namespace lumivane_test {

// A new table (three channels of 256 16-bit entries, red first) whose entry i of channel c
// is entry(c, i); null when none could be made. The caller disposes of it.
template <class Entry>
VideoLUT* filledVideoLUT(Entry entry)
{
    VideoLUT* lut = UUPluginMonitor_NewVideoLUT();
    if (!lut)
        return nullptr;
    auto* entries = static_cast<uint16_t*>(lut->data);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            entries[c * 256 + i] = uint16_t(entry(c, i));
    return lut;
}

} // namespace lumivane_test
