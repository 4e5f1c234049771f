// The suites' colour oracle: Little CMS says what a colour is in Lab (through a given
// profile) and how far apart two colours are (ΔE2000, ΔE*ab), and sums up the differences
// over a set of patches. Tests hold the code's colours to it with their own tolerances.
#pragma once

#include <lcms2.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace lumivane_test {

// The profile's bytes as an ICC file holds them, empty when Little CMS cannot write it; the
// profile is closed.
inline std::vector<uint8_t> profileBytes(cmsHPROFILE profile)
{
    std::vector<uint8_t> bytes;
    if (!profile)
        return bytes;
    cmsUInt32Number size = 0;
    if (cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
        bytes.resize(size);
        if (!cmsSaveProfileToMem(profile, bytes.data(), &size))
            bytes.clear();
    }
    cmsCloseProfile(profile);
    return bytes;
}

// Writes the profile's description (its name in a profile list), in US English.
inline void describeProfile(cmsHPROFILE profile, const char* description)
{
    cmsMLU* text = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(text, "en", "US", description);
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, text);
    cmsMLUfree(text);
}

// A CMYK output profile (ICC version 4, Lab connection space) for tests that need a press
// far from the shipped ones: on a 2-point grid each ink scales the paper's L* by its first
// value (in per cent) and adds its a* and b*; the same device-to-Lab table goes under each
// of the given tags, and the paper is the media white. The caller closes it.
inline cmsHPROFILE twoPointCMYKProfile(const std::string& description, const cmsCIELab& paper,
                                       const double (&inks)[4][3], std::initializer_list<cmsTagSignature> tags)
{
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 4.3);
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    cmsSetColorSpace(profile, cmsSigCmykData);
    cmsSetPCS(profile, cmsSigLabData);
    describeProfile(profile, description.c_str());
    std::vector<cmsUInt16Number> grid(16 * 3);
    for (int node = 0; node < 16; ++node) {
        double L = paper.L, a = paper.a, b = paper.b;
        for (int c = 0; c < 4; ++c)
            if (node & (8 >> c)) {
                L *= inks[c][0] / 100.0;
                a += inks[c][1];
                b += inks[c][2];
            }
        cmsCIELab lab = {L, std::clamp(a, -127.0, 127.0), std::clamp(b, -127.0, 127.0)};
        cmsFloat2LabEncoded(&grid[size_t(node) * 3], &lab);
    }
    cmsPipeline* toLab = cmsPipelineAlloc(nullptr, 4, 3);
    cmsPipelineInsertStage(toLab, cmsAT_END, cmsStageAllocToneCurves(nullptr, 4, nullptr));
    cmsPipelineInsertStage(toLab, cmsAT_END, cmsStageAllocCLut16bit(nullptr, 2, 4, 3, grid.data()));
    cmsPipelineInsertStage(toLab, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    for (cmsTagSignature tag : tags)
        cmsWriteTag(profile, tag, toLab);
    cmsPipelineFree(toLab);
    cmsCIEXYZ white;
    cmsLab2XYZ(cmsD50_XYZ(), &white, &paper);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, &white);
    return profile;
}

// CIEDE2000 with kL = kC = kH = 1.
inline double deltaE2000(const cmsCIELab& a, const cmsCIELab& b) { return cmsCIE2000DeltaE(&a, &b, 1, 1, 1); }

// CIE 1976 ΔE*ab.
inline double deltaE76(const cmsCIELab& a, const cmsCIELab& b) { return cmsDeltaE(&a, &b); }

// ΔE2000 of each pair of two equally long lists.
inline std::vector<double> deltaE2000s(const std::vector<cmsCIELab>& a, const std::vector<cmsCIELab>& b)
{
    std::vector<double> out(std::min(a.size(), b.size()));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = deltaE2000(a[i], b[i]);
    return out;
}

// Lab (D50) of colours of one pixel format in a profile, through Little CMS with the given
// intent and flags. The profile stays the caller's.
class LabOracle {
public:
    LabOracle(cmsHPROFILE profile, cmsUInt32Number format, cmsUInt32Number intent = INTENT_RELATIVE_COLORIMETRIC,
              cmsUInt32Number flags = 0)
    {
        cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
        if (profile && lab)
            mToLab = cmsCreateTransform(profile, format, lab, TYPE_Lab_DBL, intent, flags);
        if (lab)
            cmsCloseProfile(lab);
    }
    ~LabOracle()
    {
        if (mToLab)
            cmsDeleteTransform(mToLab);
    }
    LabOracle(const LabOracle&) = delete;
    LabOracle& operator=(const LabOracle&) = delete;

    // False when Little CMS could not make the transform.
    explicit operator bool() const { return mToLab != nullptr; }

    cmsCIELab lab(const void* pixel) const
    {
        cmsCIELab out{};
        cmsDoTransform(mToLab, pixel, &out, 1);
        return out;
    }
    std::vector<cmsCIELab> labs(const void* pixels, size_t count) const
    {
        std::vector<cmsCIELab> out(count);
        cmsDoTransform(mToLab, pixels, out.data(), cmsUInt32Number(count));
        return out;
    }
    // ΔE2000 between two colours of the format.
    double deltaE2000(const void* a, const void* b) const { return lumivane_test::deltaE2000(lab(a), lab(b)); }

private:
    cmsHTRANSFORM mToLab = nullptr;
};

// ΔE2000 per pixel between what a renderer showed and Little CMS's conversion of the same
// source pixels into the display profile (`expectedFormat`, with the given intent), both read
// in Lab through the display (relative colorimetric).
inline std::vector<double> proofDeltaE2000s(cmsHPROFILE source, cmsUInt32Number sourceFormat, const void* sourcePixels,
                                            cmsHPROFILE display, cmsUInt32Number expectedFormat,
                                            cmsUInt32Number shownFormat, const void* shownPixels, size_t count,
                                            cmsUInt32Number intent = INTENT_RELATIVE_COLORIMETRIC)
{
    cmsHTRANSFORM toDisplay = cmsCreateTransform(source, sourceFormat, display, expectedFormat, intent, 0);
    if (!toDisplay)
        return {};
    const size_t sampleBytes = T_BYTES(expectedFormat) ? T_BYTES(expectedFormat) : sizeof(double);
    std::vector<unsigned char> expected(count * (T_CHANNELS(expectedFormat) + T_EXTRA(expectedFormat)) * sampleBytes);
    cmsDoTransform(toDisplay, sourcePixels, expected.data(), cmsUInt32Number(count));
    cmsDeleteTransform(toDisplay);
    const LabOracle expectedLab(display, expectedFormat), shownLab(display, shownFormat);
    return deltaE2000s(expectedLab.labs(expected.data(), count), shownLab.labs(shownPixels, count));
}

// The mean, 95th percentile (the value at 95 % of the sorted list) and largest of a set of
// differences.
struct DeltaESummary {
    double mean = 0, p95 = 0, maximum = 0;
};

inline DeltaESummary summarise(std::vector<double> deltas)
{
    DeltaESummary s;
    if (deltas.empty())
        return s;
    for (double d : deltas)
        s.mean += d;
    s.mean /= double(deltas.size());
    std::sort(deltas.begin(), deltas.end());
    s.p95 = deltas[std::min(size_t(double(deltas.size()) * 0.95), deltas.size() - 1)];
    s.maximum = deltas.back();
    return s;
}

// proofDeltaE2000s with the source and display profiles read from their files.
inline std::vector<double> proofDeltaE2000sOfFiles(const std::string& sourcePath, cmsUInt32Number sourceFormat,
                                                   const void* sourcePixels, const std::string& displayPath,
                                                   cmsUInt32Number expectedFormat, cmsUInt32Number shownFormat,
                                                   const void* shownPixels, size_t count)
{
    cmsHPROFILE source = cmsOpenProfileFromFile(sourcePath.c_str(), "r");
    cmsHPROFILE display = cmsOpenProfileFromFile(displayPath.c_str(), "r");
    const std::vector<double> result =
        proofDeltaE2000s(source, sourceFormat, sourcePixels, display, expectedFormat, shownFormat, shownPixels, count);
    cmsCloseProfile(display);
    cmsCloseProfile(source);
    return result;
}

// Every node of a CMYK grid of `points` a side, 16-bit, C slowest and K fastest: four
// samples a pixel, points^4 pixels.
inline std::vector<uint16_t> cmykGridNodes(int points)
{
    std::vector<uint16_t> cmyk;
    for (int c = 0; c < points; ++c)
        for (int m = 0; m < points; ++m)
            for (int y = 0; y < points; ++y)
                for (int k = 0; k < points; ++k)
                    for (int v : {c, m, y, k})
                        cmyk.push_back(uint16_t(v * 65535 / (points - 1)));
    return cmyk;
}

} // namespace lumivane_test
