// The backlight of a built-in panel (eDP, LVDS or DSI output): its level is read from the
// kernel's backlight class in sysfs and set through logind's session method SetBrightness,
// which lets the user of the active session set it without root. A display that is not a
// built-in panel, or a machine without a backlight device, has no backlight here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace backlight {

// Results: 0 for success.
constexpr int32_t kNoBacklight = -1; // no backlight device for this display
constexpr int32_t kReadFailed = -2;  // the level could not be read
constexpr int32_t kSetFailed = -3;   // logind refused or could not be reached

struct Device {
    std::string name; // the folder's name under the backlight class ("intel_backlight")
    std::string path; // the folder
    uint32_t maximum = 0;
};

// Where the backlight class lives ("/sys/class/backlight"); tests point it at a tree of
// their own.
void setSysfsRoot(const std::string& root);
// How a built-in panel is told from other displays: by default the RandR output whose id is
// the display identifier has a connector name beginning with "eDP", "LVDS" or "DSI".
void setBuiltInTest(std::function<bool(uint32_t displayID)> test);
// The D-Bus address logind is reached at: empty for the system bus (the default); another
// address is taken as a direct connection to a peer serving the session object (tests).
void setLogindAddress(const std::string& address);
// The defaults back.
void reset();

// True for a connector name of a built-in panel.
bool isBuiltInConnector(const std::string& connector);
// The backlight device of the display: the one device of the class, or the first by kind
// (firmware, then platform, then raw) and name. False when there is none for the display.
bool deviceFor(uint32_t displayID, Device& device);

bool canChangeBrightness(uint32_t displayID);
// The level as a fraction 0 to 1 (the current level over the device's maximum).
int32_t getBrightness(uint32_t displayID, float* value);
// Sets the level nearest the fraction (clamped to 0 to 1) through logind.
int32_t setBrightness(uint32_t displayID, float value);

} // namespace backlight
