// Display bounds, resolution and lookups by name over the XRandR screen list, and the
// selected viewing booth's lamp as the display database records it.
#include "Profiling/DisplayServices.h"

#include "foundation/logz.h"
#include "platform/x11screens/x11Screens.h"

#include <mutex>
#include <vector>

static logz gDisplayGeometryLog("DisplayServices", "", true, "cyan", 0);

void DisplayServices::getDisplayRectFromIndexTopDown(int32_t index, double rect[4])
{
    rect[0] = rect[1] = rect[2] = rect[3] = 0.0;
    const std::vector<x11screens::ScreenInfo> screens = x11screens::listScreens();
    if (index < 0 || static_cast<size_t>(index) >= screens.size()) {
        gDisplayGeometryLog.printf("**getDisplayRectFromIndexTopDown %d (not found)\n", index);
        return;
    }
    const x11screens::ScreenInfo& s = screens[static_cast<size_t>(index)];
    rect[0] = s.y;
    rect[1] = s.x;
    rect[2] = static_cast<double>(s.y) + s.height;
    rect[3] = static_cast<double>(s.x) + s.width;
}

long DisplayServices::getDisplayIDFromLocation(int x, int y, bool /*topDown*/)
{
    for (const auto& s : x11screens::listScreens())
        if (x >= s.x && x < s.x + s.width && y >= s.y && y < s.y + s.height)
            return static_cast<long>(s.outputId);
    return -1;
}

float DisplayServices::getDisplayDPI(uint32_t displayID)
{
    // Virtual screens (Xvfb, some projectors) report no size: the desktop default then.
    constexpr float kFallbackDPI = 96.0f;
    constexpr float kMillimetresPerInch = 25.4f;
    for (const auto& s : x11screens::listScreens())
        if (displayID != 0 && s.outputId == displayID)
            return s.mmWidth == 0 || s.width <= 0
                       ? kFallbackDPI
                       : static_cast<float>(s.width) / static_cast<float>(s.mmWidth) * kMillimetresPerInch;
    return kFallbackDPI;
}

uint32_t DisplayServices::getDisplayIDFromName(const std::string& name)
{
    for (const auto& s : x11screens::listScreens())
        if (s.outputId != 0 && s.name == name)
            return s.outputId;
    gDisplayGeometryLog.printf("**getDisplayIDFromName %s (not found)\n", name.c_str());
    return 0;
}

namespace {
std::mutex gBoothMutex;
std::string gSelectedBoothLamp;
} // namespace

std::string displayParamsSelectedViewBoothAndLampFilteredName()
{
    std::lock_guard<std::mutex> lock(gBoothMutex);
    return gSelectedBoothLamp;
}

void displayParamsSetSelectedViewBoothLamp(const std::string& lampName)
{
    std::lock_guard<std::mutex> lock(gBoothMutex);
    gSelectedBoothLamp = lampName;
}
