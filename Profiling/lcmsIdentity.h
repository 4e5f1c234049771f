// Identity display profiles: the colorants of the named primaries sets and the whites
// of the start-up profile (the profile operations themselves are members of lcms).
#pragma once

#include <cstdint>
#include <string>

#include <lcms2.h>

// The panel's own colorants (relative XYZ adapted to D50); today the Adobe RGB ones,
// whatever the name.
void getNativeGamut(const char* primaries, cmsCIEXYZ& red, cmsCIEXYZ& green, cmsCIEXYZ& blue);

// A named white of the start-up profile with the codes that go into the calibration
// targets text and into the profile name.
struct lcmsStartupWhite {
    const char* name;
    float x;
    float y;
    int colourTemperatureCode;
    int whitePointKind;
};

// "D50", "D65" or "P3" (exact spelling); every other name gives the D50 row.
const lcmsStartupWhite& lcms_startupWhite(const char* name);

// The file name (without extension) of the linear start-up profile of a display.
std::string lcms_linearProfileName(const char* displayName, int32_t index, int whitePointKind, int32_t luminance);
