// Build-time generator of the tile renderer's default profiles, written into one folder:
// - "CGATS21_CRPC6.icc": the CMYK press profile proofs without a profile of their own are
//   shown through. Our own simple press model: a paper and four solid inks aimed at a
//   gloss-coated commercial press (paper 95/1/-4, C 56/-37/-50, M 48/75/-4, Y 89/-4/93,
//   K 16/0/0, CIELAB D50), each ink a transmittance in X, Y and Z over the paper, tone value
//   increase by a power law, and the inks combined by the Yule-Nielsen modified product.
//   Separations (Lab to CMYK) solve the model for C, M and Y with a medium grey-component
//   replacement for K.
// - "QOR RGB.icc": RGB images without a profile: a wide matrix/TRC space (the published
//   Adobe RGB (1998) primaries, D65 white, gamma 2.2 as a sampled curve).
// - "QOR Gray.icc": one-channel images and the single-channel view: gamma 2.2 grey, D50.
// - "QOR Lab.icc": CIELAB (D50) as a colour space, the middle of conversions that pass
//   through Lab (the measurement panel's patch colours).
// Curves are sampled 'curv' tables of 1024 points, which the display engine reads.
// Usage: makeDefaultProofProfiles <folder>, or makeDefaultProofProfiles --swop <press profile> <profile>
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Profiling/generators/clutTables.h"

namespace {

using generators::decodeLabV2;
using generators::putLabV2;
using generators::table;

constexpr int kCurvePoints = 1024;
constexpr double kYuleNielsen = 2.0;
constexpr double kToneGain = 1.4; // a = 1 - (1 - t)^g: 50 % prints as 62 %
constexpr int kA2BGrid = 11;
constexpr int kB2AGrid = 17;
constexpr int kGamutGrid = 17;

const cmsCIEXYZ kD50 = {0.9642, 1.0, 0.8249};

cmsCIEXYZ xyzOfLab(double L, double a, double b)
{
    const cmsCIELab lab = {L, a, b};
    cmsCIEXYZ xyz;
    cmsLab2XYZ(&kD50, &xyz, &lab);
    return xyz;
}

struct PressModel {
    std::array<double, 3> paper{};
    std::array<std::array<double, 3>, 4> ink{}; // transmittance in X, Y, Z of each solid, C M Y K

    PressModel()
    {
        const cmsCIEXYZ p = xyzOfLab(95, 1, -4);
        paper = {p.X, p.Y, p.Z};
        const double solids[4][3] = {{56, -37, -50}, {48, 75, -4}, {89, -4, 93}, {16, 0, 0}};
        for (int n = 0; n < 4; ++n) {
            const cmsCIEXYZ s = xyzOfLab(solids[n][0], solids[n][1], solids[n][2]);
            ink[n] = {std::clamp(s.X / p.X, 0.001, 1.0), std::clamp(s.Y / p.Y, 0.001, 1.0),
                      std::clamp(s.Z / p.Z, 0.001, 1.0)};
        }
    }

    // Absolute XYZ (Y of the perfect diffuser 1) of device values 0..1.
    std::array<double, 3> xyz(const double cmyk[4]) const
    {
        std::array<double, 3> out{};
        for (int c = 0; c < 3; ++c) {
            double product = 1.0;
            for (int n = 0; n < 4; ++n) {
                const double area = 1.0 - std::pow(1.0 - std::clamp(cmyk[n], 0.0, 1.0), kToneGain);
                product *= 1.0 - area + area * std::pow(ink[n][c], 1.0 / kYuleNielsen);
            }
            out[c] = paper[c] * std::pow(product, kYuleNielsen);
        }
        return out;
    }

    // Lab relative to the paper: the media-relative colorimetry of the profile's tables.
    cmsCIELab relativeLab(const double cmyk[4]) const
    {
        const auto v = xyz(cmyk);
        const cmsCIEXYZ scaled = {v[0] / paper[0] * kD50.X, v[1] / paper[1] * kD50.Y, v[2] / paper[2] * kD50.Z};
        cmsCIELab lab;
        cmsXYZ2Lab(&kD50, &lab, &scaled);
        return lab;
    }
};

double distance2(const cmsCIELab& a, const cmsCIELab& b)
{
    return (a.L - b.L) * (a.L - b.L) + (a.a - b.a) * (a.a - b.a) + (a.b - b.b) * (a.b - b.b);
}

// C, M and Y (0..1) for a target with K fixed: damped Gauss-Newton within the unit cube.
// Answers the remaining squared distance.
double solveCMY(const PressModel& model, const cmsCIELab& target, double cmyk[4])
{
    double lambda = 1e-3;
    double best = distance2(model.relativeLab(cmyk), target);
    for (int iteration = 0; iteration < 40 && best > 1e-6; ++iteration) {
        const cmsCIELab here = model.relativeLab(cmyk);
        const double r[3] = {here.L - target.L, here.a - target.a, here.b - target.b};
        double J[3][3];
        for (int j = 0; j < 3; ++j) {
            double probe[4] = {cmyk[0], cmyk[1], cmyk[2], cmyk[3]};
            const double step = probe[j] > 0.5 ? -1e-4 : 1e-4;
            probe[j] += step;
            const cmsCIELab moved = model.relativeLab(probe);
            J[0][j] = (moved.L - here.L) / step;
            J[1][j] = (moved.a - here.a) / step;
            J[2][j] = (moved.b - here.b) / step;
        }
        // (JᵀJ + λ diag) δ = -Jᵀ r, by Cramer's rule.
        double A[3][3], g[3];
        for (int i = 0; i < 3; ++i) {
            g[i] = 0;
            for (int k = 0; k < 3; ++k)
                g[i] -= J[k][i] * r[k];
            for (int j = 0; j < 3; ++j) {
                A[i][j] = 0;
                for (int k = 0; k < 3; ++k)
                    A[i][j] += J[k][i] * J[k][j];
            }
        }
        bool improved = false;
        for (int attempt = 0; attempt < 8 && !improved; ++attempt) {
            double M[3][3];
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    M[i][j] = A[i][j] + (i == j ? lambda * (A[i][i] + 1e-9) : 0.0);
            const double det = M[0][0] * (M[1][1] * M[2][2] - M[1][2] * M[2][1]) -
                               M[0][1] * (M[1][0] * M[2][2] - M[1][2] * M[2][0]) +
                               M[0][2] * (M[1][0] * M[2][1] - M[1][1] * M[2][0]);
            if (std::fabs(det) < 1e-30) {
                lambda *= 10;
                continue;
            }
            double delta[3];
            for (int c = 0; c < 3; ++c) {
                double N[3][3];
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j)
                        N[i][j] = j == c ? g[i] : M[i][j];
                delta[c] = (N[0][0] * (N[1][1] * N[2][2] - N[1][2] * N[2][1]) -
                            N[0][1] * (N[1][0] * N[2][2] - N[1][2] * N[2][0]) +
                            N[0][2] * (N[1][0] * N[2][1] - N[1][1] * N[2][0])) /
                           det;
            }
            double trial[4] = {cmyk[0], cmyk[1], cmyk[2], cmyk[3]};
            for (int c = 0; c < 3; ++c)
                trial[c] = std::clamp(trial[c] + delta[c], 0.0, 1.0);
            const double d = distance2(model.relativeLab(trial), target);
            if (d < best) {
                best = d;
                for (int c = 0; c < 3; ++c)
                    cmyk[c] = trial[c];
                lambda = std::max(lambda / 10, 1e-6);
                improved = true;
            } else {
                lambda *= 10;
            }
        }
        if (!improved)
            break;
    }
    return best;
}

// A separation: C, M, Y first without black; the grey they share beyond 30 % becomes K
// (medium grey-component replacement), then C, M and Y are solved again around it.
std::array<double, 4> separate(const PressModel& model, const cmsCIELab& target)
{
    double cmyk[4] = {0.5, 0.5, 0.5, 0.0};
    solveCMY(model, target, cmyk);
    const double grey = std::min({cmyk[0], cmyk[1], cmyk[2]});
    cmyk[3] = std::clamp((grey - 0.3) / 0.7, 0.0, 1.0) * 0.95;
    if (cmyk[3] > 0)
        solveCMY(model, target, cmyk);
    return {cmyk[0], cmyk[1], cmyk[2], cmyk[3]};
}

int sampleA2B(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo)
{
    const auto* model = static_cast<const PressModel*>(cargo);
    const double cmyk[4] = {in[0] / 65535.0, in[1] / 65535.0, in[2] / 65535.0, in[3] / 65535.0};
    const cmsCIELab lab = model->relativeLab(cmyk);
    putLabV2(out, lab.L, lab.a, lab.b);
    return 1;
}

int sampleB2A(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo)
{
    const auto* model = static_cast<const PressModel*>(cargo);
    const cmsCIELab target = {decodeLabV2(in[0], 0), decodeLabV2(in[1], 1), decodeLabV2(in[2], 2)};
    const auto cmyk = separate(*model, target);
    for (int n = 0; n < 4; ++n)
        out[n] = uint16_t(std::lround(cmyk[size_t(n)] * 65535.0));
    return 1;
}

// 0 where the press prints the colour (the separation comes back within delta E 3),
// otherwise 256 per delta E of the miss.
int sampleGamut(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo)
{
    const auto* model = static_cast<const PressModel*>(cargo);
    const cmsCIELab target = {decodeLabV2(in[0], 0), decodeLabV2(in[1], 1), decodeLabV2(in[2], 2)};
    const auto cmyk = separate(*model, target);
    const double missed = std::sqrt(distance2(model->relativeLab(cmyk.data()), target));
    out[0] = missed <= 3.0 ? 0 : uint16_t(std::lround(std::min(missed * 256.0, 65535.0)));
    return 1;
}

bool describe(cmsHPROFILE profile, const char* text)
{
    cmsMLU* description = cmsMLUalloc(nullptr, 1);
    cmsMLU* copyright = cmsMLUalloc(nullptr, 1);
    bool ok = description && copyright && cmsMLUsetASCII(description, "en", "US", text) &&
              cmsMLUsetASCII(copyright, "en", "US", "Generated by Lumivane Client; no copyright") &&
              cmsWriteTag(profile, cmsSigProfileDescriptionTag, description) &&
              cmsWriteTag(profile, cmsSigCopyrightTag, copyright);
    if (description)
        cmsMLUfree(description);
    if (copyright)
        cmsMLUfree(copyright);
    return ok;
}

cmsToneCurve* gammaCurve(double gamma)
{
    std::vector<cmsUInt16Number> samples(kCurvePoints);
    for (int i = 0; i < kCurvePoints; ++i)
        samples[size_t(i)] = cmsUInt16Number(std::lround(std::pow(double(i) / (kCurvePoints - 1), gamma) * 65535.0));
    return cmsBuildTabulatedToneCurve16(nullptr, kCurvePoints, samples.data());
}

bool save(cmsHPROFILE profile, const std::string& path)
{
    const bool saved = cmsSaveProfileToFile(profile, path.c_str());
    cmsCloseProfile(profile);
    if (!saved)
        std::fprintf(stderr, "makeDefaultProofProfiles: cannot write %s\n", path.c_str());
    return saved;
}

// A made profile given its description and saved; closed whatever happens, and false when it
// was not made or a step failed.
bool describeAndSave(cmsHPROFILE profile, const char* description, const std::string& path)
{
    if (!profile)
        return false;
    if (!describe(profile, description)) {
        cmsCloseProfile(profile);
        return false;
    }
    return save(profile, path);
}

// A version 2.1 profile made over the tone curve, which it copied: frees the curve, then
// describes and saves the profile; false for a profile that could not be made (null).
bool saveOverCurve(cmsHPROFILE profile, cmsToneCurve* curve, const char* description, const std::string& path)
{
    if (curve)
        cmsFreeToneCurve(curve);
    if (profile)
        cmsSetProfileVersion(profile, 2.1);
    return describeAndSave(profile, description, path);
}

bool writePress(const std::string& path, const char* description)
{
    PressModel model;
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    if (!profile)
        return false;
    cmsSetProfileVersion(profile, 2.4);
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    cmsSetColorSpace(profile, cmsSigCmykData);
    cmsSetPCS(profile, cmsSigLabData);
    cmsSetHeaderRenderingIntent(profile, INTENT_RELATIVE_COLORIMETRIC);
    bool ok = describe(profile, description);
    cmsCIEXYZ white = {model.paper[0], model.paper[1], model.paper[2]};
    ok = ok && cmsWriteTag(profile, cmsSigMediaWhitePointTag, &white);
    cmsPipeline* a2b = table(nullptr, 4, 3, kA2BGrid, sampleA2B, &model);
    cmsPipeline* b2a = table(nullptr, 3, 4, kB2AGrid, sampleB2A, &model);
    cmsPipeline* gamut = table(nullptr, 3, 1, kGamutGrid, sampleGamut, &model);
    ok = ok && a2b && b2a && gamut;
    ok = ok && cmsWriteTag(profile, cmsSigAToB0Tag, a2b) && cmsWriteTag(profile, cmsSigBToA0Tag, b2a) &&
         cmsWriteTag(profile, cmsSigGamutTag, gamut);
    ok = ok && cmsLinkTag(profile, cmsSigAToB1Tag, cmsSigAToB0Tag) &&
         cmsLinkTag(profile, cmsSigBToA1Tag, cmsSigBToA0Tag) && cmsLinkTag(profile, cmsSigAToB2Tag, cmsSigAToB0Tag) &&
         cmsLinkTag(profile, cmsSigBToA2Tag, cmsSigBToA0Tag);
    for (cmsPipeline* p : {a2b, b2a, gamut})
        if (p)
            cmsPipelineFree(p);
    if (!ok) {
        cmsCloseProfile(profile);
        return false;
    }
    return save(profile, path);
}

bool writeRGB(const std::string& path)
{
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* curve = gammaCurve(563.0 / 256.0);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = curve ? cmsCreateRGBProfile(&white, &primaries, curves) : nullptr;
    return saveOverCurve(profile, curve, "QOR RGB", path);
}

bool writeGray(const std::string& path)
{
    cmsToneCurve* curve = gammaCurve(2.2);
    cmsHPROFILE profile = curve ? cmsCreateGrayProfile(cmsD50_xyY(), curve) : nullptr;
    return saveOverCurve(profile, curve, "QOR Gray", path);
}

bool writeLab(const std::string& path)
{
    // Version 2 Lab encoding, as the version 2 profiles beside it.
    return describeAndSave(cmsCreateLab2Profile(cmsD50_xyY()), "QOR Lab", path);
}

// A copy of the press profile at `source` under another description.
bool renamePress(const std::string& source, const std::string& path, const char* description)
{
    cmsHPROFILE profile = cmsOpenProfileFromFile(source.c_str(), "r");
    if (!profile)
        std::fprintf(stderr, "makeDefaultProofProfiles: cannot read %s\n", source.c_str());
    return describeAndSave(profile, description, path);
}

} // namespace

int main(int argc, char** argv)
{
    // The 3-D preview's press profile "QOR SWOP 2004.icc" is the same press model under its own
    // name: the written press profile renamed, rather than its tables computed again.
    if (argc == 4 && std::string(argv[1]) == "--swop")
        return renamePress(argv[2], argv[3], "QOR SWOP 2004 press (Lumivane model)") ? 0 : 1;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder> | --swop <press profile> <profile>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    if (!writePress(folder + "/CGATS21_CRPC6.icc", "CGATS21 CRPC6 coated press (Lumivane model)") ||
        !writeRGB(folder + "/QOR RGB.icc") || !writeGray(folder + "/QOR Gray.icc") ||
        !writeLab(folder + "/QOR Lab.icc"))
        return 1;
    return 0;
}
