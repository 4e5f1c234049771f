// The desktop's screens as XRandR reports them: one entry per connected output that
// shows a picture, in the server's output order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace x11screens {

struct ScreenInfo {
    uint32_t outputId = 0; // the RandR output id (the display's identifier)
    std::string name;      // the monitor's own name from its EDID, else the output name
    std::string serial;    // the serial number text from its EDID, empty when none
    std::string maker;     // the three-letter PNP maker id from its EDID, empty when none
    std::string connector; // the RandR output's own name ("eDP-1", "HDMI-1")
    int x = 0, y = 0;      // bounds on the desktop, in pixels
    int width = 0, height = 0;
    unsigned long mmWidth = 0; // physical size; 0 when the screen does not report it
    unsigned long mmHeight = 0;
    bool primary = false;
    std::vector<uint8_t> edidBytes; // the output's EDID block as the server holds it; empty when none
};

// Empty when no X display can be opened. A server without RandR outputs gives its
// one X screen.
std::vector<ScreenInfo> listScreens();

// The screen at `index`; past the end the last one; with none at all the main
// (primary) screen. False when the display has no screen to offer.
bool screenAt(size_t index, ScreenInfo& screen);

// What an EDID block tells about the monitor. Texts keep printable ASCII only.
struct EdidInfo {
    std::string name;   // descriptor 0xFC
    std::string serial; // descriptor 0xFF
    std::string maker;  // the PNP id of bytes 8 and 9 ("DEL", "EIZ"); empty when invalid
};
EdidInfo parseEdid(const unsigned char* edid, size_t length);

// The monitor name stored in an EDID block (descriptor 0xFC), empty when there is none.
std::string edidMonitorName(const unsigned char* edid, size_t length);

} // namespace x11screens
