// Build-time generator of the default spectral printer profile "KXS.icc": a CMYK profile over
// a spectral press model of our own, with its spectral characterisation target embedded ("targ").
//
// The model: paper and four process inks as smooth reflectance and transmittance curves of our
// own; tone value increase by a power law; inks combined by the Yule-Nielsen modified product
// of their transmittances, with ink trapping: an ink printed onto wet ink (press order K, C, M,
// Y) takes less well, so its density falls with the area already covered. Colorimetry is the
// system's own: CIE D50 and the 2 degree observer (Profiling/spectral.h).
//
// The curves are fitted so that solids and two-colour overprints land on the process-colour
// aims of ISO 12647-2:2004/Amd 1:2007 for paper type 1 (gloss coated), CIELAB D50/2 degrees
// over a black backing: paper 95/0/-2, K 16/0/0, C 55/-37/-50, M 48/74/-3, Y 89/-5/93,
// M+Y 47/68/48, C+Y 50/-65/27, C+M 24/22/-46 (the 2004 text: 24/17/-46), all within delta E
// 1976 of 5 through the profile at absolute colorimetric intent, and so is C+M+Y at 23/0/0
// (tests/Profiling/kxsProfile_test.cpp).
// Usage: makeKXSProfile <output.icc>
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Profiling/CollectData.h"
#include "Profiling/iccTagEncoders.h"
#include "Profiling/spectral.h"
#include "Profiling/xyz.h"
#include "Profiling/generators/clutTables.h"
#include "foundation/atomicFile.h"

namespace {

using generators::decodeLabV2;
using generators::putLabV2;
using generators::table;

constexpr int kStart = 380, kEnd = 730, kInterval = 10;
constexpr int kBands = (kEnd - kStart) / kInterval + 1;
constexpr double kYuleNielsen = 2.5;
constexpr double kToneGain = 1.35;           // a = 1 - (1 - t)^g: 50 % prints as 61 %
constexpr double kTrapLoss = 0.25;           // share of an ink's density lost where earlier inks cover all
constexpr int kPressOrder[4] = {3, 0, 1, 2}; // K, C, M, Y
constexpr auto kSigTarg = static_cast<cmsTagSignature>(0x74617267); // "targ"

// Target chart: one full CMY grid per K level, every level pair present.
constexpr double kCMYLevels[] = {0, 10, 20, 40, 70, 100};
constexpr double kKLevels[] = {0, 20, 40, 60, 80, 100};
constexpr int kA2BGrid = 9;
constexpr int kB2AGrid = 17;
constexpr int kGamutGrid = 33;

double logistic(double x) { return 1.0 / (1.0 + std::exp(-x)); }
double bump(double l, double centre, double width) { return std::exp(-std::pow((l - centre) / width, 2.0)); }

struct PressModel {
    std::array<double, kBands> paper{};
    std::array<std::array<double, kBands>, 4> ink{}; // transmittance of each solid ink, C M Y K
    std::array<std::array<double, kBands>, 4> logInk{};
    std::array<std::array<double, 3>, kBands> weight{}; // X, Y, Z per band under D50, Y of white = 100
    XYZCol paperXYZ{};

    PressModel()
    {
        for (int i = 0; i < kBands; ++i) {
            const double l = kStart + i * kInterval;
            paper[i] = 0.885 + 0.025 * bump(l, 440, 35) - 0.10 * bump(l, 380, 22);
            ink[0][i] = 0.074 + 0.654 * logistic((539.6 - l) / 8) + 0.046 * bump(l, 405, 35);
            ink[1][i] =
                0.892 - 0.900 * logistic((l - 494.2) / 14.5) * logistic((599.2 - l) / 8) - 0.693 * bump(l, 442.3, 50.7);
            ink[2][i] = 0.005 + 0.937 * logistic((l - 502.1) / 13.5);
            ink[3][i] = 0.023 + 0.003 * (l - kStart) / (kEnd - kStart);
            for (int n = 0; n < 4; ++n) {
                ink[n][i] = std::clamp(ink[n][i], 0.002, 1.0);
                logInk[n][i] = std::log(ink[n][i]);
            }
        }
        // The system's D50 colorimetry is linear in the spectrum: its weights are its answers to
        // one band at a time.
        for (int i = 0; i < kBands; ++i) {
            SPECTRUM unit{kStart, kEnd, kInterval, {}};
            unit.values[i] = 100.0;
            XYZCol xyz{};
            Spectral2XYZ(unit, &xyz);
            weight[i] = {xyz.X / 100.0, xyz.Y / 100.0, xyz.Z / 100.0};
        }
        paperXYZ = xyzOf(reflectance(0, 0, 0, 0));
    }

    // Reflectance (0..1) of device values in percent.
    std::array<double, kBands> reflectance(double c, double m, double y, double k) const
    {
        const double tint[4] = {c, m, y, k};
        std::array<double, kBands> r{};
        double area[4];
        for (int n = 0; n < 4; ++n)
            area[n] = 1.0 - std::pow(1.0 - std::clamp(tint[n] / 100.0, 0.0, 1.0), kToneGain);
        for (int i = 0; i < kBands; ++i) {
            double product = 1.0;
            double covered = 0.0; // area already inked, in press order
            for (const int n : kPressOrder) {
                // The ink's transmittance, thinned by trapping, to the power 1/n in one step.
                const double thinned = std::exp(logInk[n][i] * (1.0 - kTrapLoss * covered) / kYuleNielsen);
                product *= 1.0 - area[n] + area[n] * thinned;
                covered = 1.0 - (1.0 - covered) * (1.0 - area[n]);
            }
            r[i] = paper[i] * std::pow(product, kYuleNielsen);
        }
        return r;
    }

    XYZCol xyzOf(const std::array<double, kBands>& r) const
    {
        double x = 0, yy = 0, z = 0;
        for (int i = 0; i < kBands; ++i) {
            x += r[i] * 100.0 * weight[i][0];
            yy += r[i] * 100.0 * weight[i][1];
            z += r[i] * 100.0 * weight[i][2];
        }
        return {float(x), float(yy), float(z)};
    }

    // Lab relative to the paper (the media-relative colorimetry of the profile's tables).
    LABCol relativeLab(double c, double m, double y, double k) const
    {
        const XYZCol xyz = xyzOf(reflectance(c, m, y, k));
        const XYZCol d50{96.42f, 100.0f, 82.49f};
        const XYZCol scaled{xyz.X * d50.X / paperXYZ.X, xyz.Y * d50.Y / paperXYZ.Y, xyz.Z * d50.Z / paperXYZ.Z};
        LABCol lab{};
        XYZ2LabNoLimit(scaled, &lab, d50);
        return lab;
    }
};

double distance2(const LABCol& a, const LABCol& b)
{
    const double dL = a.L - b.L, da = a.a - b.a, db = a.b - b.b;
    return dL * dL + da * da + db * db;
}

// CMY (percent) for a Lab with K held, by damped Gauss-Newton kept inside 0..100; returns the
// squared difference left.
double solveCMY(const PressModel& model, const LABCol& target, double k, double cmy[3])
{
    double best = distance2(model.relativeLab(cmy[0], cmy[1], cmy[2], k), target);
    for (int iteration = 0; iteration < 30 && best > 1e-4; ++iteration) {
        const LABCol at = model.relativeLab(cmy[0], cmy[1], cmy[2], k);
        double J[3][3];
        for (int j = 0; j < 3; ++j) {
            double probe[3] = {cmy[0], cmy[1], cmy[2]};
            const double h = probe[j] > 99.0 ? -0.5 : 0.5;
            probe[j] += h;
            const LABCol moved = model.relativeLab(probe[0], probe[1], probe[2], k);
            J[0][j] = (moved.L - at.L) / h;
            J[1][j] = (moved.a - at.a) / h;
            J[2][j] = (moved.b - at.b) / h;
        }
        const double r[3] = {target.L - at.L, target.a - at.a, target.b - at.b};
        // Normal equations with a little damping, so flat directions at the gamut edge stay put.
        double A[3][3], g[3];
        for (int i = 0; i < 3; ++i) {
            g[i] = 0;
            for (int j = 0; j < 3; ++j) {
                A[i][j] = 0;
                for (int n = 0; n < 3; ++n)
                    A[i][j] += J[n][i] * J[n][j];
            }
            for (int n = 0; n < 3; ++n)
                g[i] += J[n][i] * r[n];
            A[i][i] += 1e-3 + 0.01 * A[i][i];
        }
        const double det = A[0][0] * (A[1][1] * A[2][2] - A[1][2] * A[2][1]) -
                           A[0][1] * (A[1][0] * A[2][2] - A[1][2] * A[2][0]) +
                           A[0][2] * (A[1][0] * A[2][1] - A[1][1] * A[2][0]);
        if (std::fabs(det) < 1e-12)
            break;
        double step[3];
        for (int c = 0; c < 3; ++c) {
            double M[3][3];
            std::memcpy(M, A, sizeof M);
            for (int i = 0; i < 3; ++i)
                M[i][c] = g[i];
            step[c] =
                (M[0][0] * (M[1][1] * M[2][2] - M[1][2] * M[2][1]) - M[0][1] * (M[1][0] * M[2][2] - M[1][2] * M[2][0]) +
                 M[0][2] * (M[1][0] * M[2][1] - M[1][1] * M[2][0])) /
                det;
        }
        bool improved = false;
        for (double scale = 1.0; scale > 0.01 && !improved; scale *= 0.5) {
            double trial[3];
            for (int c = 0; c < 3; ++c)
                trial[c] = std::clamp(cmy[c] + scale * step[c], 0.0, 100.0);
            const double d = distance2(model.relativeLab(trial[0], trial[1], trial[2], k), target);
            if (d < best) {
                best = d;
                std::copy(trial, trial + 3, cmy);
                improved = true;
            }
        }
        if (!improved)
            break;
    }
    return best;
}

// Device values for a Lab: CMY first, then black replaces part of the grey component; where
// that leaves the colour far off (dark colours), the black that comes nearest is taken.
std::array<double, 4> separate(const PressModel& model, const LABCol& target)
{
    double cmy[3] = {30, 30, 30};
    const double plain = solveCMY(model, target, 0.0, cmy);
    const double grey = std::min({cmy[0], cmy[1], cmy[2]});
    double k = grey > 35.0 ? (grey - 35.0) / 65.0 * 100.0 : 0.0;
    double best[3] = {cmy[0] - k * 0.5, cmy[1] - k * 0.5, cmy[2] - k * 0.5};
    for (double& v : best)
        v = std::clamp(v, 0.0, 100.0);
    double left = solveCMY(model, target, k, best);
    if (left > plain + 1.0 || left > 4.0) {
        for (int step = 0; step <= 10; ++step) {
            double trial[3] = {cmy[0], cmy[1], cmy[2]};
            const double d = solveCMY(model, target, step * 10.0, trial);
            if (d + 1.0 < left) {
                left = d;
                k = step * 10.0;
                std::copy(trial, trial + 3, best);
            }
        }
    }
    return {best[0], best[1], best[2], k};
}

int sampleA2B(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo)
{
    const auto* model = static_cast<const PressModel*>(cargo);
    const LABCol lab =
        model->relativeLab(in[0] * 100.0 / 65535, in[1] * 100.0 / 65535, in[2] * 100.0 / 65535, in[3] * 100.0 / 65535);
    putLabV2(out, lab.L, lab.a, lab.b);
    return 1;
}

int sampleB2A(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo)
{
    const auto* model = static_cast<const PressModel*>(cargo);
    const LABCol target{float(std::min(decodeLabV2(in[0], 0), 100.0)), float(decodeLabV2(in[1], 1)),
                        float(decodeLabV2(in[2], 2))};
    const std::array<double, 4> device = separate(*model, target);
    for (int c = 0; c < 4; ++c)
        out[c] = uint16_t(std::lround(std::clamp(device[c], 0.0, 100.0) * 655.35));
    return 1;
}

// The press's gamut as the colours it prints over a fine device grid (every 5 % of each ink),
// in the media-relative Lab of the tables, ordered by L for the nearest-colour search.
constexpr double kGamutStep = 5.0;
constexpr double kGamutTolerance = 3.0; // delta E 1976: about half the spacing of that grid

struct PrintedColours {
    std::vector<LABCol> byL;

    explicit PrintedColours(const PressModel& model)
    {
        const int steps = int(100.0 / kGamutStep) + 1;
        byL.reserve(size_t(steps) * steps * steps * steps);
        for (int c = 0; c < steps; ++c)
            for (int m = 0; m < steps; ++m)
                for (int y = 0; y < steps; ++y)
                    for (int k = 0; k < steps; ++k)
                        byL.push_back(
                            model.relativeLab(c * kGamutStep, m * kGamutStep, y * kGamutStep, k * kGamutStep));
        std::sort(byL.begin(), byL.end(), [](const LABCol& a, const LABCol& b) { return a.L < b.L; });
    }

    // Delta E 1976 from a colour to the nearest printed one, up to kFar: beyond it the answer
    // is only "kFar or more", which keeps the search for far-off colours short.
    static constexpr double kFar = 16.0;
    double distanceTo(const LABCol& lab) const
    {
        double best = kFar * kFar;
        const auto start =
            std::lower_bound(byL.begin(), byL.end(), lab.L, [](const LABCol& c, double L) { return c.L < L; });
        for (auto up = start; up != byL.end() && (up->L - lab.L) * (up->L - lab.L) < best; ++up)
            best = std::min(best, distance2(*up, lab));
        for (auto down = start; down != byL.begin();) {
            --down;
            if ((lab.L - down->L) * (lab.L - down->L) >= best)
                break;
            best = std::min(best, distance2(*down, lab));
        }
        return std::sqrt(best);
    }
};

// The gamut tag: 0 where the press prints the colour, otherwise a value growing with the
// distance to the nearest colour it prints (256 per delta E), as Little CMS's own gamut
// check grades it.
int sampleGamut(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo)
{
    const auto* printed = static_cast<const PrintedColours*>(cargo);
    const LABCol asked{float(decodeLabV2(in[0], 0)), float(decodeLabV2(in[1], 1)), float(decodeLabV2(in[2], 2))};
    const double missed = printed->distanceTo(asked);
    out[0] = missed <= kGamutTolerance ? 0 : uint16_t(std::lround(std::min(missed * 256.0, 65535.0)));
    return 1;
}

// The characterisation target as a measurement text: device values, spectra in percent and
// their D50 colorimetry.
std::string targetText(const PressModel& model, const std::string& scratch)
{
    CollectData data;
    const int count = int(std::size(kKLevels) * std::size(kCMYLevels) * std::size(kCMYLevels) * std::size(kCMYLevels));
    if (data.mAllocate(count) != 0)
        return {};
    int i = 0;
    for (double k : kKLevels)
        for (double c : kCMYLevels)
            for (double m : kCMYLevels)
                for (double y : kCMYLevels) {
                    G_COLOR& e = data.mEntries[i];
                    e.sampleNumber = i + 1;
                    std::snprintf(e.name, sizeof e.name, "%d", i + 1);
                    const double device[4] = {c, m, y, k};
                    for (int n = 0; n < 4; ++n)
                        e.device[n] = float(device[n]);
                    const auto r = model.reflectance(c, m, y, k);
                    e.spectrum = SPECTRUM{kStart, kEnd, kInterval, {}};
                    for (int b = 0; b < kBands; ++b)
                        e.spectrum.values[b] = std::round(r[b] * 100.0 * 100.0) / 100.0;
                    Spectral2XYZLAB(e.spectrum, &e.XYZ, &e.Lab);
                    ++i;
                }
    data.mDeviceSpace = kSigCMYK;
    data.mDeviceChannels = 4;
    data.mMeasSpace = kSigLab;
    data.mMeasChannels = 3;
    data.mHasSpectra = true;
    if (data.mSave(scratch.c_str(), kSaveSampleID | kSaveCMYK | kSaveSpectra | kSaveXYZ | kSaveLab, 0, nullptr) != 0)
        return {};
    std::ifstream in(scratch, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    in.close();
    std::remove(scratch.c_str());
    return text.str();
}

int fail(const char* what)
{
    std::fprintf(stderr, "makeKXSProfile: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return fail("usage: makeKXSProfile <output.icc>");
    const std::string output = argv[1];
    PressModel model;

    const std::string target = targetText(model, output + ".targ.tmp");
    if (target.empty())
        return fail("the characterisation target could not be written");
    std::vector<uint8_t> targ(SizeASCII(target.c_str()), 0);
    uint32_t targSize = 0;
    CreateASCII(target.c_str(), targ.data(), &targSize);

    cmsContext context = cmsCreateContext(nullptr, nullptr);
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(context);
    if (!profile)
        return fail("no profile");
    cmsSetProfileVersion(profile, 2.4);
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    cmsSetColorSpace(profile, cmsSigCmykData);
    cmsSetPCS(profile, cmsSigLabData);
    cmsSetHeaderRenderingIntent(profile, INTENT_RELATIVE_COLORIMETRIC);

    bool ok = true;
    cmsMLU* description = cmsMLUalloc(context, 1);
    cmsMLU* copyright = cmsMLUalloc(context, 1);
    ok = ok && cmsMLUsetASCII(description, "en", "US", "KXS spectral press (Lumivane)");
    ok = ok &&
         cmsMLUsetASCII(copyright, "en", "US", "Generated by Lumivane Client from its own press model; no copyright");
    ok = ok && cmsWriteTag(profile, cmsSigProfileDescriptionTag, description);
    ok = ok && cmsWriteTag(profile, cmsSigCopyrightTag, copyright);
    cmsMLUfree(description);
    cmsMLUfree(copyright);

    cmsCIEXYZ white{model.paperXYZ.X / 100.0, model.paperXYZ.Y / 100.0, model.paperXYZ.Z / 100.0};
    ok = ok && cmsWriteTag(profile, cmsSigMediaWhitePointTag, &white);

    cmsPipeline* a2b = table(context, 4, 3, kA2BGrid, sampleA2B, &model);
    cmsPipeline* b2a = table(context, 3, 4, kB2AGrid, sampleB2A, &model);
    // An output profile carries its gamut.
    const PrintedColours printed(model);
    cmsPipeline* gamut = table(context, 3, 1, kGamutGrid, sampleGamut, const_cast<PrintedColours*>(&printed));
    ok = ok && a2b && b2a && gamut;
    ok = ok && cmsWriteTag(profile, cmsSigAToB0Tag, a2b) && cmsWriteTag(profile, cmsSigBToA0Tag, b2a);
    ok = ok && cmsWriteTag(profile, cmsSigGamutTag, gamut);
    ok = ok && cmsLinkTag(profile, cmsSigAToB1Tag, cmsSigAToB0Tag) &&
         cmsLinkTag(profile, cmsSigBToA1Tag, cmsSigBToA0Tag);
    ok = ok && cmsLinkTag(profile, cmsSigAToB2Tag, cmsSigAToB0Tag) &&
         cmsLinkTag(profile, cmsSigBToA2Tag, cmsSigBToA0Tag);
    if (a2b)
        cmsPipelineFree(a2b);
    if (b2a)
        cmsPipelineFree(b2a);
    if (gamut)
        cmsPipelineFree(gamut);
    ok = ok && cmsWriteRawTag(profile, kSigTarg, targ.data(), targSize);

    cmsUInt32Number size = 0;
    ok = ok && cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<uint8_t> bytes(ok ? size : 0);
    ok = ok && cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    cmsDeleteContext(context);
    if (!ok)
        return fail("the profile could not be built");
    if (!writeFileAtomically(output, bytes.data(), bytes.size()))
        return fail("the profile could not be written");
    return 0;
}
