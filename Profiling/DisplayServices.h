// The online displays: which there are, where they lie on the desktop and what they are
// called. The list is read from the X server (XRandR) at the first question and kept;
// `queryDisplays(true)` reads it again, and so does the next question once DISPLAY names
// another server. A display's identifier is its RandR output id.
//
// Coordinates: X has one desktop coordinate system, the root window's, with y growing
// downwards; windows are placed in it. The "TopDown" rectangles are therefore the same
// as the plain ones, and the flipped flag of the point query changes nothing.
#pragma once

#include "foundation/qorGeometry.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace x11screens {
struct ScreenInfo;
}

struct displayNameStruct {
    std::string name;                        // the display database's name for it, else the monitor's own
    std::string indexedName;                 // the same with the display number appended
    std::string osName;                      // the monitor's own name (EDID), else the output's
    std::string serial;                      // the serial number from the EDID, empty when none
    std::string maker;                       // the PNP maker id from the EDID, empty when none
    int32_t index = 0;                       // position in the list, from 0
    uint32_t displayID = 0;                  // the RandR output id
    qorRect rect;                            // bounds on the desktop
    qorRect rectTopDown;                     // the same (see above)
    unsigned long mmWidth = 0, mmHeight = 0; // physical size, 0 when not reported
};

class DisplayServices {
public:
    // At most this many displays are listed.
    static constexpr size_t kMaxDisplays = 20;

    // Reads the list when it is empty, or always with `force`. A call made while the list
    // is being read (from the namer) returns at once and sees the list as it was.
    static void queryDisplays(bool force);

    // 0 (logged) when no online display has the index.
    static uint32_t getDisplayIDFromIndex(int32_t index);
    // -1 (logged) for an identifier that is not online (a display unplugged since it was
    // chosen): no other display stands in for it.
    static int32_t getDisplayIndexFromID(uint32_t displayID);
    // The same without the log line, for callers to whom a display that is not online is
    // an ordinary answer.
    static int32_t findDisplayIndexFromID(uint32_t displayID);
    // "Unknown Display" (logged) for an identifier that is not online.
    static std::string getDisplayNameFromID(uint32_t displayID);
    // The identifier of the first display named exactly so; 0 (logged) when none is.
    static uint32_t getDisplayIDFromName(const std::string& name);

    // The zero rectangle (logged) for an index that is not online.
    static qorRect getDisplayRectFromIndex(int32_t index);
    static qorRect getDisplayRectFromIndexTopDown(int32_t index);
    // The same as rect[0] top, [1] left, [2] bottom, [3] right.
    static void getDisplayRectFromIndexTopDown(int32_t index, double rect[4]);
    // The first display whose bounds hold the point (left <= x < right, top <= y <
    // bottom); -1 when none does.
    static long getDisplayIDFromLocation(int x, int y, bool flipped);
    // The union of the bounds of all online displays; the zero rectangle without any.
    static qorRect getDisplayRectFromDesktop(bool flipped);

    // A copy of the list.
    static std::vector<displayNameStruct> getNamedDisplays();
    // The primary output, else the first listed; 0 without displays.
    static uint32_t getMainDisplayID();
    // Dots per inch from the physical size; 96 when the display reports none or is not
    // online.
    static float getDisplayDPI(uint32_t displayID);
    // The absolute path of the display's current profile; empty for a display that is
    // not online.
    static std::string locateCurrentProfileForDisplay(uint32_t displayID);
    // The name without a leading brand word followed by a blank ("NEC PA271" -> "PA271").
    static std::string stripDisplayNameFromBrand(const std::string& name);
    static int32_t getDeviceIndexFromMonitorIndex(int32_t index) { return index; }

    // The calibrator resources folder; the display database is read from it.
    static std::string resourcesPath;

    // Names a display: (index, monitor's own name, width, height, with number) -> the
    // name to show, or empty to keep the default. The display database installs one.
    using Namer = std::function<std::string(int32_t, const std::string&, int, int, bool)>;
    static void setNamer(Namer namer);

    // Where the screens come from: XRandR unless a test installs its own (null: XRandR
    // again). The list is read again at the next question.
    using Source = std::function<std::vector<x11screens::ScreenInfo>()>;
    static void setSource(Source source);

    // The default name with the number: the name, a blank and the digit of index + 1 (a
    // tenth display and later get 0).
    static std::string numberedName(const std::string& name, int32_t index);
};

// The selected viewing booth and lamp of the display database as a name fit for a file
// name; empty when no booth is selected or no database is in use. The database installs
// where the text comes from.
std::string displayParamsSelectedViewBoothAndLampFilteredName();
void displayParamsSetSelectedViewBoothAndLampSource(std::function<std::string()> source);
