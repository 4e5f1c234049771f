// The display the benchmarks of the tile renderers and of the views convert for: its profile
// and its colour engine.
#pragma once

#include "qor_tile/SpotColor.h"
#include "qor_tile/TileRenderer.h"

#include <lcms2.h>

#include <cstdint>
#include <string>

namespace bench {

// A display with wide primaries, and one with the primaries of sRGB.
inline constexpr cmsCIExyYTRIPLE kWidePrimaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
inline constexpr cmsCIExyYTRIPLE kSrgbPrimaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};

// A matrix display profile at `path`: D65 white, the given primaries, gamma 2.2, of the given
// profile version (0 keeps Little CMS's own). Returns `path`.
inline std::string writeDisplayProfile(const std::string& path, const cmsCIExyYTRIPLE& primaries, double version = 0)
{
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    if (version > 0)
        cmsSetProfileVersion(profile, version);
    cmsSaveProfileToFile(profile, path.c_str());
    cmsCloseProfile(profile);
    return path;
}

// The colour engine of the display `display` made from its profile, where the renderers of
// that display find it.
inline bool installDisplayEngine(const std::string& displayProfile, uint32_t display)
{
    auto* engine = new SpotColor();
    return engine->checkNeedsComputeLUTs(displayProfile.c_str()) && TileRenderer::SpotColorPool.store(engine, display);
}

} // namespace bench
