// The online displays as the colour-management layer needs them: index and identifier
// (the RandR output id), refreshed from the X server on every call.
#pragma once

#include <cstdint>
#include <string>

class DisplayServices {
public:
    // 0 (logged) when no online display has the index.
    static uint32_t getDisplayIDFromIndex(int32_t index);
    // 0 (logged) for an identifier that is not online.
    static int32_t getDisplayIndexFromID(uint32_t displayID);
    // "Unknown Display" (logged) for an identifier that is not online.
    static std::string getDisplayNameFromID(uint32_t displayID);

    // Bounds in top-down desktop pixels: rect[0] top, [1] left, [2] bottom, [3] right.
    // All zero (logged) for an index that is not online.
    static void getDisplayRectFromIndexTopDown(int32_t index, double rect[4]);
    // The first online display whose bounds hold the point (left <= x < right, top <= y <
    // bottom); -1 when none does. X has one desktop coordinate system, top-down, so the
    // flag that names the other convention changes nothing here.
    static long getDisplayIDFromLocation(int x, int y, bool topDown);
    // Dots per inch from the physical size; 96 when the display reports none.
    static float getDisplayDPI(uint32_t displayID);
    // The identifier of the display named exactly so; 0 (logged) when none is.
    static uint32_t getDisplayIDFromName(const std::string& name);
};

// The lamp of the viewing booth selected in the display database; empty when no booth
// is selected. The database records its selection with the setter.
std::string displayParamsSelectedViewBoothAndLampFilteredName();
void displayParamsSetSelectedViewBoothLamp(const std::string& lampName);
