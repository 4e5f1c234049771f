// Video look-up tables (CRTC gamma ramps) and the display profile property of the X
// display: the layer under the colour-management code's display operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace x11screens {

// A gamma ramp of one CRTC: three channels of equal length, 0..65535.
struct GammaRamp {
    std::vector<uint16_t> red, green, blue;
};

// Error codes of the ramp operations.
constexpr int kGammaOk = 0;
constexpr int kGammaNoDisplay = -1; // no X display could be opened
constexpr int kGammaNoOutput = -2;  // no online output with that identifier
constexpr int kGammaBadTable = -3;  // empty table or channels of different lengths
constexpr int kGammaNoRamp = -4;    // the CRTC has no gamma ramp

// Loads a table of n entries per channel (0..1, clamped) into the CRTC that shows the
// output. The table is resampled linearly when the CRTC's ramp is not n entries long.
int setOutputGamma(uint32_t outputId, const float* red, const float* green, const float* blue, size_t n);
// Reads the CRTC's ramp as the server holds it (its own length).
int getOutputGamma(uint32_t outputId, GammaRamp& ramp);

// Resamples a channel of any length to n entries by linear interpolation.
std::vector<uint16_t> resampleRamp(const std::vector<uint16_t>& in, size_t n);

// The display profile stored on the root window: "_ICC_PROFILE" for X screen 0,
// "_ICC_PROFILE_<n>" for the others. False when there is none or no display.
bool getScreenIccProfile(int screen, std::vector<uint8_t>& bytes);
// Stores (or, with no bytes, removes) the profile property. False without a display.
bool setScreenIccProfile(int screen, const std::vector<uint8_t>& bytes);
// The property's name for an X screen.
std::string iccProfileAtomName(int screen);

} // namespace x11screens
