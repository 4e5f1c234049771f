// How well a display profile describes a simulated display: the colorants a profile holds
// before their adaptation to D50, and the CIEDE2000 differences between what the profile
// predicts for a set of RGB patches and what the display shows for them.
#pragma once

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Profiling/xyz.h"
#include "support/colourOracle.h"
#include "support/simulatedDisplay.h"

namespace profile_accuracy {

using Rgb = std::array<float, 3>; // 0 to 255

inline xyColor chromaticity(double X, double Y, double Z)
{
    const double s = X + Y + Z;
    return s == 0 ? xyColor{0, 0} : xyColor{float(X / s), float(Y / s)};
}

// The colorant of a profile before its adaptation to D50 (through the inverse "chad").
inline xyColor nativeColorant(cmsHPROFILE profile, cmsTagSignature tag)
{
    const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, tag));
    const auto* m = static_cast<const cmsFloat64Number*>(cmsReadTag(profile, cmsSigChromaticAdaptationTag));
    if (!xyz)
        return {0, 0};
    if (!m)
        return chromaticity(xyz->X, xyz->Y, xyz->Z);
    const double det =
        m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) + m[2] * (m[3] * m[7] - m[4] * m[6]);
    const double inv[9] = {
        (m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det, (m[1] * m[5] - m[2] * m[4]) / det,
        (m[5] * m[6] - m[3] * m[8]) / det, (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
        (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det, (m[0] * m[4] - m[1] * m[3]) / det};
    const double v[3] = {xyz->X, xyz->Y, xyz->Z};
    double out[3];
    for (int r = 0; r < 3; ++r)
        out[r] = inv[3 * r] * v[0] + inv[3 * r + 1] * v[1] + inv[3 * r + 2] * v[2];
    return chromaticity(out[0], out[1], out[2]);
}

// Greys from black to white in equal steps of the 0-255 scale.
inline std::vector<Rgb> greyRamp(int steps)
{
    std::vector<Rgb> greys;
    for (int i = 0; i < steps; ++i) {
        const float v = 255.0f * float(i) / float(steps - 1);
        greys.push_back({v, v, v});
    }
    return greys;
}

// A test set no calibration measures as such: the greys of a 17-step ramp and a spread of
// colours (a 5-level cube without its greys, on levels the calibration patches avoid).
inline std::vector<Rgb> independentTestSet()
{
    std::vector<Rgb> set = greyRamp(17);
    const float levels[5] = {10.0f, 70.0f, 130.0f, 190.0f, 250.0f};
    for (float r : levels)
        for (float g : levels)
            for (float b : levels)
                if (!(r == g && g == b))
                    set.push_back({r, g, b});
    return set;
}

struct Accuracy {
    double average = 0, p95 = 0, maximum = 0;
    size_t count = 0;
};

inline Accuracy summarise(const std::vector<double>& deltas)
{
    const lumivane_test::DeltaESummary s = lumivane_test::summarise(deltas);
    return {s.mean, s.p95, s.maximum, deltas.size()};
}

// CIEDE2000 of each patch: the profile's relative colorimetric prediction against the
// display's reading relative to its own white (adapted to D50 like the profile's PCS).
// Empty when the profile cannot be used.
inline std::vector<double> deltaEs(cmsHPROFILE profile, lumivane_test::SimulatedDisplay& display,
                                   const std::vector<Rgb>& patches)
{
    std::vector<double> out;
    const lumivane_test::LabOracle toLab(profile, TYPE_RGB_FLT, INTENT_RELATIVE_COLORIMETRIC,
                                         cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
    if (!toLab)
        return out;
    const float full[3] = {255, 255, 255};
    const XYZCol white = display.measure(full);
    const cmsCIExyY whitexyY{white.X / (white.X + white.Y + white.Z), white.Y / (white.X + white.Y + white.Z), 1.0};
    cmsCIEXYZ whiteXYZ;
    cmsxyY2XYZ(&whiteXYZ, &whitexyY);
    for (const Rgb& p : patches) {
        const float in[3] = {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
        const cmsCIELab predicted = toLab.lab(in);
        const XYZCol reading = display.measure(p.data());
        const cmsCIEXYZ relative{reading.X / white.Y, reading.Y / white.Y, reading.Z / white.Y};
        cmsCIEXYZ adapted;
        cmsAdaptToIlluminant(&adapted, &whiteXYZ, cmsD50_XYZ(), &relative);
        cmsCIELab shown;
        cmsXYZ2Lab(cmsD50_XYZ(), &shown, &adapted);
        out.push_back(lumivane_test::deltaE2000(predicted, shown));
    }
    return out;
}

inline Accuracy accuracy(cmsHPROFILE profile, lumivane_test::SimulatedDisplay& display, const std::vector<Rgb>& patches)
{
    return summarise(deltaEs(profile, display, patches));
}

} // namespace profile_accuracy
