// Build-time generator of "DefaultDisplayProfile.icc", the display profile used when a
// display has none the program can use: an sRGB matrix/TRC profile from the published sRGB
// colorimetry (IEC 61966-2-1: primaries, D65 white adapted to D50 by Little CMS, the
// piecewise tone curve). The tone curves are written as sampled 'curv' tables of 1024
// points, because the display engine refuses curve tags of 5001 bytes or more and reads
// tables rather than parametric curves.
// Usage: makeDefaultDisplayProfile <output.icc>
#include <lcms2.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kCurvePoints = 1024;

double srgbToLinear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.icc>\n", argv[0]);
        return 2;
    }
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    std::vector<cmsUInt16Number> table(kCurvePoints);
    for (int i = 0; i < kCurvePoints; ++i)
        table[i] = cmsUInt16Number(std::lround(srgbToLinear(double(i) / (kCurvePoints - 1)) * 65535.0));
    cmsToneCurve* curve = cmsBuildTabulatedToneCurve16(nullptr, kCurvePoints, table.data());
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    if (!profile)
        return 1;
    cmsSetProfileVersion(profile, 2.1);
    cmsMLU* description = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(description, "en", "US", "Default Display Profile (sRGB)");
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, description);
    cmsMLUfree(description);
    const bool saved = cmsSaveProfileToFile(profile, argv[1]);
    cmsCloseProfile(profile);
    if (!saved) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
