// The screens the suites hand the display services in place of the X server's list.
#pragma once

#include "platform/x11screens/x11Screens.h"

#include <cstdint>
#include <string>

namespace lumivane_test {

// A screen as the X server lists it: the RandR output id, the monitor's name, its bounds on
// the desktop, and whether it is the primary one; no EDID, serial or physical size.
inline x11screens::ScreenInfo screenInfo(uint32_t outputId, const std::string& name, int x, int y, int width,
                                         int height, bool primary = false)
{
    x11screens::ScreenInfo s;
    s.outputId = outputId;
    s.name = name;
    s.x = x;
    s.y = y;
    s.width = width;
    s.height = height;
    s.primary = primary;
    return s;
}

} // namespace lumivane_test
