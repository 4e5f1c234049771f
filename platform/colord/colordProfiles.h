// Which profile belongs to which display, as colord keeps it: the display's colord device
// (found by the XRandR output colord names it by, or made as the desktop makes it), a
// profile added to it and made its default, and the default read back. Every call waits at
// most the bound it is given; colord missing or silent is an answer, never a wait.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace colordProfiles {

// A display as colord's device for it is named: its XRandR output and, where the monitor
// gives one, its EDID block.
struct Output {
    std::string xrandrName;    // "HDMI-1", "screen"
    std::vector<uint8_t> edid; // empty when the output has none
    bool primary = false;
};

// The id the desktop gives an output's colord device: "xrandr" followed by the EDID's
// vendor name, monitor name and serial number, those it has, each after a '-'; with no
// usable EDID, "xrandr-" and the output's name.
std::string deviceId(const Output& output);

struct Answer {
    bool ok = false;
    std::string cause; // for the log when not ok
};

// Adds the profile file to the output's device (made when colord has none for the output)
// and makes it the device's default.
Answer makeDefault(const Output& output, const std::string& profilePath, std::chrono::milliseconds bound);

// Takes the profile file off the output's device (back to the display's own profile: the
// device's next profile, if any, is its default then). A profile colord does not know is
// nothing to take off (ok); a display colord has no device for answers not ok.
Answer removeProfile(const Output& output, const std::string& profilePath, std::chrono::milliseconds bound);

// The file of the profile colord holds as the output's default; empty with the cause when
// there is none (no device, no default, or colord not there).
std::string defaultProfile(const std::string& xrandrName, std::chrono::milliseconds bound,
                           std::string* cause = nullptr);

} // namespace colordProfiles
