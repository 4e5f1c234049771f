// What the generators of the shipped printer profiles share: the version-2 16-bit Lab of
// their tables, and a table sampled into one 16-bit colour look-up stage.
#pragma once

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace generators {

// Version-2 16-bit Lab: L 0..100 -> 0..0xFF00, a and b -128..127.996 -> 0..0xFFFF.
inline uint16_t encodeLabV2(double v, int channel)
{
    const double e = channel == 0 ? v * 652.8 : (v + 128.0) * 256.0;
    return uint16_t(std::lround(std::clamp(e, 0.0, 65535.0)));
}

inline double decodeLabV2(uint16_t v, int channel) { return channel == 0 ? v / 652.8 : v / 256.0 - 128.0; }

// A table point's Lab written as version-2 16-bit Lab.
inline void putLabV2(cmsUInt16Number out[], double L, double a, double b)
{
    out[0] = encodeLabV2(L, 0);
    out[1] = encodeLabV2(a, 1);
    out[2] = encodeLabV2(b, 2);
}

// A pipeline of one look-up stage of `grid` points a side from `inputs` to `outputs`
// channels, each point from `sampler`; null when Little CMS could not make it.
inline cmsPipeline* table(cmsContext context, int inputs, int outputs, int grid, cmsSAMPLER16 sampler, void* cargo)
{
    cmsPipeline* pipeline = cmsPipelineAlloc(context, cmsUInt32Number(inputs), cmsUInt32Number(outputs));
    cmsStage* clut = cmsStageAllocCLut16bit(context, cmsUInt32Number(grid), cmsUInt32Number(inputs),
                                            cmsUInt32Number(outputs), nullptr);
    if (!pipeline || !clut || !cmsStageSampleCLut16bit(clut, sampler, cargo, 0) ||
        !cmsPipelineInsertStage(pipeline, cmsAT_END, clut)) {
        if (clut)
            cmsStageFree(clut);
        if (pipeline)
            cmsPipelineFree(pipeline);
        return nullptr;
    }
    return pipeline;
}

} // namespace generators
