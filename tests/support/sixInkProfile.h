// A six-ink printer profile the renderer suites and the renderer's bench write for a run.
#pragma once

#include <lcms2.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace lumivane_test {

// A version 2 printer profile of six inks whose device-to-Lab table, of `grid` points a side
// and sampled from `sampler`, stands under `tag`; written to "six<grid>.icc" in the folder;
// empty when it could not be saved.
inline std::string writeSixInkProfile(const std::filesystem::path& folder, int32_t grid, cmsSAMPLER16 sampler,
                                      cmsTagSignature tag)
{
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 2.1);
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    cmsSetColorSpace(profile, cmsSigMCH6Data);
    cmsSetPCS(profile, cmsSigLabData);
    cmsPipeline* a2b = cmsPipelineAlloc(nullptr, 6, 3);
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, cmsUInt32Number(grid), 6, 3, nullptr);
    cmsStageSampleCLut16bit(clut, sampler, nullptr, 0);
    cmsPipelineInsertStage(a2b, cmsAT_END, clut);
    cmsWriteTag(profile, tag, a2b);
    cmsPipelineFree(a2b);
    cmsCIEXYZ d50 = *cmsD50_XYZ();
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, &d50);
    const std::string path = (folder / ("six" + std::to_string(grid) + ".icc")).string();
    const bool saved = cmsSaveProfileToFile(profile, path.c_str());
    cmsCloseProfile(profile);
    return saved ? path : std::string();
}

} // namespace lumivane_test

namespace lumivane_test {

// The body of a six-ink sampler: paper at L 95, each ink's amount taking its row of `pulls`
// off L and adding it to a and b; L stops at 0.
inline int32_t sixInkLab(const cmsUInt16Number in[], cmsUInt16Number out[], const double (&pulls)[6][3])
{
    double L = 95, a = 0, b = 0;
    for (int c = 0; c < 6; ++c) {
        const double ink = in[c] / 65535.0;
        L -= ink * pulls[c][0];
        a += ink * pulls[c][1];
        b += ink * pulls[c][2];
    }
    cmsCIELab lab = {L < 0.0 ? 0.0 : L, a, b};
    cmsFloat2LabEncodedV2(out, &lab);
    return 1;
}

} // namespace lumivane_test
