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
