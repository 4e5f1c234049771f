// Display index and identifier lookups over the XRandR screen list.
#include "Profiling/DisplayServices.h"

#include "foundation/logz.h"
#include "platform/x11screens/x11Screens.h"

#include <vector>

static logz gDisplayLog("DisplayServices", "", true, "cyan", 0);

uint32_t DisplayServices::getDisplayIDFromIndex(int32_t index)
{
    const std::vector<x11screens::ScreenInfo> screens = x11screens::listScreens();
    if (index >= 0 && static_cast<size_t>(index) < screens.size() && screens[index].outputId != 0)
        return screens[index].outputId;
    gDisplayLog.printf("**getDisplayIDFromIndex %d (not found)\n", index);
    return 0;
}

int32_t DisplayServices::getDisplayIndexFromID(uint32_t displayID)
{
    const std::vector<x11screens::ScreenInfo> screens = x11screens::listScreens();
    for (size_t i = 0; i < screens.size(); ++i)
        if (displayID != 0 && screens[i].outputId == displayID)
            return static_cast<int32_t>(i);
    gDisplayLog.printf("**getDisplayIndexFromID %d (not found)\n", static_cast<int>(displayID));
    return 0;
}

std::string DisplayServices::getDisplayNameFromID(uint32_t displayID)
{
    const std::vector<x11screens::ScreenInfo> screens = x11screens::listScreens();
    for (const auto& s : screens)
        if (displayID != 0 && s.outputId == displayID)
            return s.name;
    gDisplayLog.printf("**getDisplayNameFromID %d (not found)\n", static_cast<int>(displayID));
    return "Unknown Display";
}
