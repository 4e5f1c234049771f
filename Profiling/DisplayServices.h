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
};
