// Matrix/TRC RGB profiles the suites make for displays and printers: one tone curve for the
// three channels, as a power or sampled in a table.
#pragma once

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <string>
#include <vector>

namespace lumivane_test {

// The white point of the profiles of displays set to D65.
inline constexpr cmsCIExyY kD65White = {0.3127, 0.3290, 1.0};

// An RGB profile of the white, the primaries and a power curve of `gamma` on every channel;
// the caller closes it.
inline cmsHPROFILE gammaRGBProfile(const cmsCIExyY& white, const cmsCIExyYTRIPLE& primaries, double gamma)
{
    cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    return profile;
}

// Writes the profile as ICC version 2.1 to `path` and closes it; whether it was written.
inline bool saveVersion2Profile(cmsHPROFILE profile, const std::string& path)
{
    cmsSetProfileVersion(profile, 2.1);
    const bool saved = cmsSaveProfileToFile(profile, path.c_str());
    cmsCloseProfile(profile);
    return saved;
}

// A D65 display profile at `path` with the primaries given and a 2.2 gamma sampled in a table
// of 1024 entries, as calibration software writes it: a colour engine has to interpolate the
// table instead of taking a power.
inline std::string writeSampledGammaDisplayProfile(const std::string& path, const cmsCIExyYTRIPLE& primaries)
{
    std::vector<cmsUInt16Number> table(1024);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = cmsUInt16Number(std::lround(std::pow(double(i) / 1023, 2.2) * 65535));
    cmsToneCurve* curve = cmsBuildTabulatedToneCurve16(nullptr, 1024, table.data());
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&kD65White, &primaries, curves);
    cmsFreeToneCurve(curve);
    EXPECT_TRUE(saveVersion2Profile(profile, path));
    return path;
}

} // namespace lumivane_test
