// A display simulated for calibration tests: what a colorimeter would read from a patch
// of the given RGB, through the gamma ramp that is loaded (read back from an X output, or
// held in memory).
//   XYZ = M · (ramp(RGB) / 65535)^γ + black, per channel,
// with M from the primaries and the native white at its luminance, a gamma per channel,
// the black at the white's chromaticity, and optional seeded noise.
#pragma once

#include <cstdint>
#include <optional>
#include <random>

#include "Profiling/xyz.h"
#include "QOR_Instruments/measurementsSet.h"
#include "platform/x11screens/x11Gamma.h"

struct VideoLUT;

namespace lumivane_test {

// The ramp of a video table as a monitor plug-in loads it (three channels of 16-bit
// entries, one after the other); none for a table of another form.
std::optional<x11screens::GammaRamp> rampOfVideoLUT(const VideoLUT* lut);

class SimulatedDisplay {
public:
    struct Params {
        float red[2] = {0.66f, 0.33f};
        float green[2] = {0.21f, 0.71f};
        float blue[2] = {0.15f, 0.06f};
        float white[2] = {0.3084f, 0.3229f}; // near 6800 K
        double whiteLuminance = 180.0;       // cd/m², black not included
        double gamma[3] = {2.35, 2.40, 2.45};
        double blackLuminance = 0.2; // cd/m²
        double noise = 0.0;          // relative standard deviation of each reading
        uint32_t seed = 1;
    };

    SimulatedDisplay();
    explicit SimulatedDisplay(const Params& params);

    // The ramp the readings go through: an in-memory one, the one read back from an X
    // output at each reading, or (neither) a linear one.
    void useRamp(const x11screens::GammaRamp& ramp);
    void useOutput(uint32_t outputId);

    // The reading of a patch, RGB on the scale 0 to 255.
    XYZCol measure(const float rgb[3]);
    // As a source behind the virtual instrument's measurement set.
    measurementsSet::Source source();

    const Params& params() const { return mParams; }
    // The matrix from linear RGB (0 to 1) to XYZ in cd/m², row by row.
    const double* matrix() const { return mMatrix; }

private:
    double rampValue(const x11screens::GammaRamp& ramp, int channel, double index) const;

    Params mParams;
    double mMatrix[9];
    std::optional<x11screens::GammaRamp> mRamp;
    uint32_t mOutput = 0;
    std::mt19937 mRandom;
};

// The displays the calibration tests and the calibration benchmark share, each as a change
// to the default (a wide-gamut display near 6800 K): sRGB primaries at 6500 K, gamma 2.2;
// the same with uneven gammas near 1.8; P3 primaries at 5500 K, gamma 2.6; a dim P3 at
// 9300 K (140 cd/m²) with a bright bluish black of 0.5 cd/m².
namespace displays {
void srgb(SimulatedDisplay::Params& p);
void srgbUneven(SimulatedDisplay::Params& p);
void p3At5500(SimulatedDisplay::Params& p);
void dimP3At9300(SimulatedDisplay::Params& p);
} // namespace displays

} // namespace lumivane_test
