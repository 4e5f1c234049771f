// The profile data record that the calibration engine fills and the profile
// writers read: name, signatures, colorimetry, tone curves and look-up tables.
#pragma once

#include <cstdint>

#include "Profiling/iccTagEncoders.h"
#include "Profiling/xyz.h"

constexpr int kProfTRCEntries = 256;

struct PROF_STRUCTURE {
    char name[256] = {};      // NUL-terminated; the "desc" text
    uint32_t deviceClass = 0; // "mntr" for displays
    uint32_t colourSpace = 0; // "RGB " for displays; "CMY " and "CMYK" size tables too
    uint32_t pcs = 0;         // "Lab " or "XYZ "; 0 or four blanks mean "Lab "
    int32_t trcCount[3] = {}; // red, green, blue: 256, or 1 for a pure gamma
    uint16_t* trc[3] = {};    // 256 entries each, or gamma x 1000 in entry 0
    XYZCol white = {};        // the display white; Y is its luminance in cd/m2
    XYZCol black = {};        // on the scale where the white's Y is 1
    XYZCol red = {};
    XYZCol green = {};
    XYZCol blue = {};
    float pcsToDevice[9] = {}; // row by row; the PCS-to-device tables' matrix when the PCS is XYZ
    float adaptation[9] = {};  // row by row; the "chad" matrix
    CLUT A2B0;
    CLUT B2A0;
    CLUT A2B1;
    CLUT B2A1;
    CLUT A2B2;
    CLUT B2A2;
    CLUT gamut;
    VideoLUT videoLUT;               // the video card table ("vcgt"); channels 0 = none
    VideoLUT monitorLUT;             // the monitor's own table ("mogt"); channels 0 = none
    char* targetText = nullptr;      // the measurement target ("targ")
    char* calibTargetText = nullptr; // the key/value text of "pQOR"
    int32_t calibTargetLength = 0;   // its length + 1
    double gamma = 0.0;              // the calibrator's own; the writers never read it
};
