// Grey balance and tone curves of the calibration engine: the luminance curve for a gamma,
// the sRGB curve or CIE lightness with its black target, the black and contrast checks,
// and the grey-point loop that balances one curve point at a time.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "QOR_CalSDK/MonitorCalibration.h"
#include "QOR_Instruments/mtMeasure.h"
#include "foundation/ApplicationServices.h"

namespace {

bool isSrgbGamma(float gamma) { return gamma >= 2.2219f && gamma < 2.2221f; }

double decodeTone(double v, float gamma)
{
    if (isSrgbGamma(gamma))
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    return std::pow(std::max(0.0, v), double(gamma));
}

// r_c = m_c / t_c, k = 100 / max(r); the measured argument becomes k r; g_c = 100 / (k r_c).
void grayRatios(const XYZCol& target, XYZCol* measured, float g[3])
{
    const float t[3] = {target.X, target.Y, target.Z};
    const float m[3] = {measured->X, measured->Y, measured->Z};
    float r[3];
    for (int c = 0; c < 3; ++c)
        r[c] = t[c] > 0.0f && m[c] > 0.0f ? m[c] / t[c] : 1.0f;
    const float k = 100.0f / std::max({r[0], r[1], r[2]});
    measured->X = k * r[0];
    measured->Y = k * r[1];
    measured->Z = k * r[2];
    for (int c = 0; c < 3; ++c)
        g[c] = 100.0f / (k * r[c]);
}

// The grey factors of the corrected steps: each ratio over their mean, scaled by step and
// kept at 1.5 at the most.
void scaledGrayFactors(const float g[3], float step, RGBCol* factors)
{
    const float mean = (g[0] + g[1] + g[2]) / 3.0f;
    factors->R = std::min(1.5f, step * g[0] / mean);
    factors->G = std::min(1.5f, step * g[1] / mean);
    factors->B = std::min(1.5f, step * g[2] / mean);
}

// The lowest luminance the measured grey scale holds: the display's own black, below which
// the inverse look-up can only answer the lowest level.
float lowestMeasured(const FLOAT_LUT& table)
{
    const int count = std::min<int>(table.count, kMonMaxGrayLevels);
    float lowest = count > 0 ? table.entry[0].input : 0.0f;
    for (int i = 1; i < count; ++i)
        lowest = std::min(lowest, table.entry[i].input);
    return lowest;
}

// The luminance a level aims at, kept above the display's own black. A target black below
// the black the display shows (an absolute black, or a black luminance under the display's)
// cannot be met: taken as it is, every level whose target lies under the display's black is
// looked up as the lowest level, and the darkest few per cent of the ramp all show as the
// display's black. Instead the target starts at the display's black and fades into the
// target curve as it climbs: the black's excess over the target black shrinks as (1 - v)^n,
// v being the level's share of the way from the target black to the white. n is half the
// ratio of that range to the excess, so the excess is mostly gone a few blacks up, and the
// target still rises wherever the target curve rises (its slope keeps at least half the
// curve's). A target black the display reaches is left as it is.
float keptAboveBlack(float target, float targetBlack, float white, float displayBlack)
{
    const double B = targetBlack, W = white, excess = double(displayBlack) - B;
    if (!(excess > 0.0) || !(W - B > excess))
        return target;
    const double v = std::clamp((double(target) - B) / (W - B), 0.0, 1.0);
    const double n = std::max(1.0, (W - B) / (2.0 * excess));
    return float(double(target) + excess * std::pow(1.0 - v, n));
}

// Passes in a row that find no better setting before a loop ends on its best one: where
// the readings' own noise exceeds the tolerances, more passes only chase the noise.
constexpr int kPassesWithoutProgress = 4;

int32_t iterateBegin() { return ApplicationServices::grayScalePatchesCount[5]; }
int32_t iterateEnd() { return ApplicationServices::grayScalePatchesCount[6]; }

} // namespace

float Find_X(float y, const FLOAT_LUT* table, float offset)
{
    if (!table || table->count <= 0)
        return 0.0f;
    const int count = std::min<int>(table->count, kMonMaxGrayLevels);
    int c = count - 1;
    for (int i = 0; i < count; ++i)
        if (table->entry[i].input - offset >= y) {
            c = i;
            break;
        }
    const float out = table->entry[c].output;
    if (c == 0 || out == table->entry[c - 1].output)
        return out;
    const float in0 = table->entry[c - 1].input - offset, in1 = table->entry[c].input - offset;
    if (in1 == in0)
        return out;
    const float out0 = table->entry[c - 1].output;
    return out0 + (out - out0) * (y - in0) / (in1 - in0);
}

void MonCalib::mComputeBlackTarget()
{
    if (!fRelativeBlack) {
        fBlackTarget = {0.0f, 0.0f, 0.0f};
        return;
    }
    // A neutral grey of the white's chromaticity at the black's luminance.
    auto neutral = [&](float Y) {
        XYZCol xyz{fLabWhite.X * Y / fLabWhite.Y, Y, fLabWhite.Z * Y / fLabWhite.Y};
        LABCol lab{};
        XYZ2Lab(xyz, &lab, fLabWhite);
        lab.a = lab.b = 0.0f;
        XYZCol out{};
        Lab2XYZ(lab, &out, fLabWhite);
        return out;
    };
    fBlackTarget = neutral(fBlackXYZ.Y);
    if (fBlackLuminance >= 0.0f)
        fBlackTarget = neutral(fBlackLuminance);
}

void MonCalib::mFixLowestGray()
{
    const int count = std::min<int>(fGrayLUT.count, kMonMaxGrayLevels);
    int lowest = -1;
    for (int i = 0; i < count; ++i) {
        const float Y = fGrayLUT.entry[i].input;
        if (Y < 100.0f && (lowest < 0 || Y < fGrayLUT.entry[lowest].input))
            lowest = i;
    }
    if (lowest < 0)
        return;
    const float Y = fGrayLUT.entry[lowest].input;
    fGrayBlackXYZ.Y = Y;
    fBlackXYZ.Y = Y;
    XYZ2Lab(fBlackXYZ, &fBlackLab, fLabWhite);
    for (int i = 0; i < lowest; ++i)
        fGrayLUT.entry[i].input = Y;
}

void MonCalib::mFitCurveEndpoints()
{
    if (!fLumCurve || !fLumCurve->mTable)
        return;
    const int64_t last = std::min<int64_t>(fLumCurve->mCount, 256) - 1;
    for (auto* curve : fMonCurves) {
        if (!curve)
            continue;
        const float limit = curve->mOutScaleMax * 2.55f;
        for (int64_t j = last; j >= 0; --j)
            if (fLumCurve->mTable[j] <= limit) {
                curve->mOutScaleMax = float(j) / 2.55f;
                break;
            }
    }
}

void MonCalib::mComputeGammaAdjust()
{
    fBlackTarget = {0.0f, 0.0f, 0.0f};
    if (fContrastRatio > 0)
        fBlackLuminance = fLabWhite.Y / float(fContrastRatio);
    if (fLightnessCalibration) {
        mComputeLightnessAdjust();
        return;
    }
    if (!fLumCurve)
        return;
    if (fRelativeBlack)
        mComputeBlackTarget();
    mFixLowestGray();
    const int count = std::min<int>(fGrayLUT.count, Curves::kMaxPoints);
    const float W = fWhiteForConv.Y, B = fBlackTarget.Y;
    const float displayBlack = lowestMeasured(fGrayLUT);
    for (int i = 0; i < count; ++i) {
        const float g = fGrayLUT.entry[i].output;
        const float targetY = keptAboveBlack(B + (W - B) * float(decodeTone(g / 100.0, fGamma)), B, W, displayBlack);
        fLumCurve->mPointX[i] = g;
        fLumCurve->mPointY[i] = Find_X(targetY, &fGrayLUT, 0.0f);
    }
    fLumCurve->mNumPoints = int16_t(count);
    fLumCurve->mCompute();
    mFitCurveEndpoints();
}

void MonCalib::mComputeLightnessAdjust()
{
    if (!fLumCurve)
        return;
    mFixLowestGray();
    if (fRelativeBlack)
        mComputeBlackTarget();
    const int count = std::min<int>(fGrayLUT.count, Curves::kMaxPoints);
    const float displayBlack = lowestMeasured(fGrayLUT);
    for (int i = 0; i < count; ++i) {
        const float g = fGrayLUT.entry[i].output;
        float L = 0.0f;
        L2L(g, &L, fLabWhite.Y, fBlackTarget.Y);
        XYZCol xyz{};
        Lab2XYZ(LABCol{L, 0.0f, 0.0f}, &xyz, fLabWhite);
        fLumCurve->mPointX[i] = g;
        fLumCurve->mPointY[i] =
            Find_X(keptAboveBlack(xyz.Y, fBlackTarget.Y, fLabWhite.Y, displayBlack), &fGrayLUT, 0.0f);
    }
    fLumCurve->mNumPoints = int16_t(count);
    fLumCurve->mCompute();
    mFitCurveEndpoints();
}

int16_t MonCalib::mSetGammaAdjust(MonDevice*, float gamma)
{
    fGamma = gamma;
    mComputeGammaAdjust();
    if (fBlackLuminance >= 0.0f) {
        const float tolerance = fToleranceProc ? fToleranceProc(1) : 10.0f;
        const float blackY = fBlackXYZ.Y;
        if ((1.0f + tolerance / 100.0f) * blackY > fBlackLuminance && fTargetFailedProc) {
            if (fContrastRatio > 0) {
                const int32_t achieved = blackY > 0.0f ? int32_t(float(int32_t(fLabWhite.Y)) / blackY) : 0;
                const int16_t answer = fTargetFailedProc(2, float(fContrastRatio), float(achieved));
                if (answer == 2)
                    return kMonCalErrCancelled;
                if (answer == 1) {
                    fContrastRatio = achieved;
                    gLuminanceAlertResponse[2] = float(achieved);
                    mComputeGammaAdjust();
                }
            } else {
                const int16_t answer = fTargetFailedProc(1, fBlackLuminance, blackY);
                if (answer == 2)
                    return kMonCalErrCancelled;
                if (answer == 1) {
                    fBlackLuminance = blackY;
                    gLuminanceAlertResponse[1] = blackY;
                    mComputeGammaAdjust();
                }
            }
        }
    }
    return mSetCalibration(nullptr, 0);
}

int16_t MonCalib::computeBlack(const XYZCol* target, XYZCol* measured, int16_t, RGBCol* factors)
{
    if (!target || !measured || !factors)
        return kMonCalErrMissing;
    float g[3];
    grayRatios(*target, measured, g);
    factors->R = std::min(1.5f, g[0]);
    factors->G = std::min(1.5f, g[1]);
    factors->B = std::min(1.5f, g[2]);
    return 0;
}

int16_t MonCalib::mComputeLGray(XYZCol* measured, float targetL, RGBCol* factors)
{
    if (!measured || !factors)
        return kMonCalErrMissing;
    LABCol lab{};
    XYZ2Lab(*measured, &lab, fWhiteForConv);
    float g[3];
    grayRatios(fWhiteForConv, measured, g);
    const float x = lab.L != 0.0f ? targetL / lab.L : 0.0f;
    const float d = x == 0.0f ? 1.0f : std::clamp(x, 0.9f, 1.1f);
    scaledGrayFactors(g, d, factors);
    return 0;
}

int16_t MonCalib::mComputeGray(const XYZCol* target, XYZCol* measured, int16_t, RGBCol* factors, float measuredGamma)
{
    if (!target || !measured || !factors)
        return kMonCalErrMissing;
    float g[3];
    grayRatios(*target, measured, g);
    const float x = fGamma != 0.0f ? measuredGamma / fGamma : 1.0f;
    const float krY = measured->Y;
    const float x2 = krY != 0.0f ? 1.0f + 20.0f * (x - 1.0f) / krY : 0.0f;
    const float h = x2 == 0.0f ? 1.0f : std::clamp(x2, 0.99f, 1.01f);
    scaledGrayFactors(g, h, factors);
    return 0;
}

int16_t MonCalib::mSetGray(MonDevice*, const XYZCol* target, int16_t point)
{
    if (!target || !fMonCurves[0] || !fMonCurves[1] || !fMonCurves[2])
        return kMonCalErrMissing;
    if (fLightnessCalibration)
        std::fprintf(stderr, "\nSET GRAY\nx\ty\tX\tY\tZ\tL\ta\tb\tR\tG\tB\tdAB\tL\tdL\n");
    else
        std::fprintf(stderr, "\nSET GRAY\nx\ty\tX\tY\tZ\tL\ta\tb\tR\tG\tB\tdAB\tgamma\tdG\n");
    std::fprintf(stderr, "start=%d, end=%d\n", iterateBegin(), iterateEnd());

    const int j = iterateEnd() - iterateBegin() - point;
    const int points = std::min<int>(fMonCurves[0]->mNumPoints, kMonMaxCalPoints);
    if (j < 0 || j >= points)
        return kMonCalErrMissing;
    const float xj = fMonCurves[0]->mPointX[j];
    const float c = xj / 100.0f;
    float targetL = xj;
    const int64_t kind = fPatchKinds[j];
    float B = fBlackXYZ.Y;
    if (fRelativeBlack) {
        mComputeBlackTarget();
        if (fBlackLuminance >= 0.0f)
            B = fBlackLuminance;
        if (j > 0)
            fGrayAimBlackY = B;
        if (j == 1)
            fGrayAimFirstLevel = c;
        L2L(xj, &targetL, fLabWhite.Y, fBlackTarget.Y);
        if (fLightnessCalibration) {
            std::fprintf(stderr, "\tTarget L:\t%5.2f\n", targetL);
            std::fprintf(stderr, "\tBlack Y: \t%5.2f\n", fBlackTarget.Y);
        }
    }
    // A point whose target lies under the display's black is aimed where the luminance
    // curve aims it: from the display's black up. Aimed at the target itself, which the
    // display cannot show, its passes would push it down to the lowest they allow, under
    // the black point's own balance, and the darkest levels would fold into one.
    const float displayBlack = lowestMeasured(fGrayLUT);
    float aimedGamma = ApplicationServices::getCalculatedGammaAt(c, fGamma);
    if (j > 0 && c > 0.0f && c < 1.0f) {
        const float targetBlack = fRelativeBlack ? fBlackTarget.Y : 0.0f;
        if (fLightnessCalibration) {
            XYZCol aimed{};
            Lab2XYZ(LABCol{targetL, 0.0f, 0.0f}, &aimed, fLabWhite);
            const float kept = keptAboveBlack(aimed.Y, targetBlack, fLabWhite.Y, displayBlack);
            if (kept != aimed.Y) {
                aimed = {fLabWhite.X * kept / fLabWhite.Y, kept, fLabWhite.Z * kept / fLabWhite.Y};
                LABCol lab{};
                XYZ2Lab(aimed, &lab, fLabWhite);
                targetL = lab.L;
            }
        } else {
            const float W = fWhiteForConv.Y, u = fRelativeBlack ? B : 0.0f;
            const float aimed = targetBlack + (W - targetBlack) * float(decodeTone(c, fGamma));
            const float kept = keptAboveBlack(aimed, targetBlack, W, displayBlack);
            if (kept != aimed && kept > u && W > kept)
                aimedGamma = float(std::log((double(kept) - u) / (double(W) - u)) / std::log(double(c)));
        }
    }
    LABCol targetLab{};
    XYZ2Lab(*target, &targetLab, fLabWhite);
    float e1 = 1000000.0f, e2 = 1000000.0f;
    float bestY[3] = {100.0f, 100.0f, 100.0f};

    // Lower points follow point j in proportion to their level.
    auto followLowerPoints = [&]() {
        if (j <= 0 || xj == 0.0f)
            return;
        for (auto* curve : fMonCurves)
            for (int k = 0; k < j; ++k)
                curve->mPointY[k] = curve->mPointX[k] * curve->mPointY[j] / xj;
    };

    int16_t result = 0;
    bool done = false;
    bool stalled = false;
    int sinceBest = 0;
    int i = 0;
    Patch_def patch;
    LABCol reportedLab{0.0f, 0.0f, 0.0f};
    for (;; ++i) {
        ApplicationServices::appendLog("Gamma.log", "*******SET GREY loop\n");
        if (mWaitWhilePaused()) {
            result = kMonCalErrCancelled;
            break;
        }
        if (const short err = MT_StartMeasurement(false))
            return err;
        if (i > 0 && mReportMeasurement(patch, &reportedLab, true)) {
            result = kMonCalErrCancelled;
            break;
        }
        bool stopped = false;
        if (const int16_t err = mWaitForMeasurement(&patch, &stopped))
            return err;
        fLastXYZ = patch.xyz;
        fLastLab = reportedLab;
        LABCol lab{};
        XYZ2Lab(patch.xyz, &lab, fLabWhite);
        const float da = targetLab.a - lab.a, db = targetLab.b - lab.b;
        const float dABPlain = std::sqrt(da * da + db * db);

        float dAB = 0.0f, d = 0.0f, measuredGamma = 0.0f;
        if (j > 0) {
            dAB = kind == kMonPointLightness ? 0.0f : dABPlain;
            if (fLightnessCalibration) {
                d = std::fabs(lab.L - targetL);
                done = dAB < 0.4f && d < 0.4f;
            } else {
                const float W = fWhiteForConv.Y;
                const float u = fRelativeBlack ? B : 0.0f;
                const float Y = patch.xyz.Y;
                const float calc = aimedGamma;
                if (c >= 1.0f) {
                    // At full level every exponent gives the white: there is no tone to
                    // measure, only the grey's colour to balance. Judged on a gamma, the
                    // point could never be done and spent all its passes nudging the white.
                    measuredGamma = calc;
                } else {
                    measuredGamma = 5.0f;
                    for (int step = 0; step < 450; ++step) {
                        const float p = 0.5f + 0.01f * float(step);
                        if (Y - u >= std::pow(c, p) * (W - u)) {
                            measuredGamma = p;
                            break;
                        }
                    }
                }
                d = std::fabs(measuredGamma - calc);
                ApplicationServices::appendLog(
                    "Gamma.log", "METHOD1 GREY GAMMA for grey=%f initial=%f, calc=%f, deltaAB=%f deltaGamma=%f\n",
                    double(c), double(fGamma), double(calc), double(dAB), double(d));
                if (dAB < 0.4f && d < 0.1f) {
                    ApplicationServices::appendLog("Gamma.log", "--------------------SUCCESS, less than %f\n", 0.1);
                    done = true;
                }
            }
        } else {
            std::fprintf(stderr, "Black Point: X=%f,Y=%f,Z=%f\n", patch.xyz.X, patch.xyz.Y, patch.xyz.Z);
            if (kind == kMonPointLightness) {
                done = true;
            } else {
                dAB = dABPlain;
                done = dAB < 0.5f;
            }
        }

        float x = 0, y = 0, Yv = 0;
        if (patch.xyz.X + patch.xyz.Y + patch.xyz.Z > 0.0f)
            XYZ2xyY(patch.xyz.X, patch.xyz.Y, patch.xyz.Z, &x, &y, &Yv);
        auto level = [&](int ch) { return int(std::lround(fMonCurves[ch]->mPointY[j] * 2.55f)); };
        if (fLightnessCalibration)
            std::fprintf(stderr,
                         "%6.4f\t%6.4f\t%4.1f\t%4.1f\t%4.1f\t%4.1f\t%4.1f\t%4.1f\t%3d\t%3d\t%3d\t%4.1f\t%4.1f\t%4.1f\n",
                         x, y, patch.xyz.X, patch.xyz.Y, patch.xyz.Z, lab.L, lab.a, lab.b, level(0), level(1), level(2),
                         dAB, lab.L, d);
        else
            std::fprintf(stderr,
                         "%6.4f\t%6.4f\t%4.1f\t%4.1f\t%4.1f\t%4.1f\t%4.1f\t%4.1f\t%3d\t%3d\t%3d\t%4.1f\t%4.2f\t%4.1f\n",
                         x, y, patch.xyz.X, patch.xyz.Y, patch.xyz.Z, lab.L, lab.a, lab.b, level(0), level(1), level(2),
                         dAB, measuredGamma, d);

        if (!done) {
            RGBCol factors{1.0f, 1.0f, 1.0f};
            XYZCol measured = patch.xyz;
            if (j > 0) {
                if (fLightnessCalibration)
                    mComputeLGray(&measured, targetL, &factors);
                else
                    mComputeGray(target, &measured, 0, &factors, measuredGamma);
                if (kind == kMonPointLightness) {
                    const float mean = (factors.R + factors.G + factors.B) / 3.0f;
                    factors = {mean, mean, mean};
                }
                const float f[3] = {factors.R, factors.G, factors.B};
                const float low = xj / 6.0f, high = std::min(100.0f, 4.0f * xj);
                for (int ch = 0; ch < 3; ++ch) {
                    float& yj = fMonCurves[ch]->mPointY[j];
                    yj = std::clamp(yj * (1.0f + f[ch]) / 2.0f, low, std::max(low, high));
                }
            } else {
                if (const int16_t err = computeBlack(target, &measured, 0, &factors))
                    return err;
                float f[3] = {factors.R, factors.G, factors.B};
                if (fMonCurves[0]->mPointY[0] > 0.0f && fMonCurves[1]->mPointY[0] > 0.0f &&
                    fMonCurves[2]->mPointY[0] > 0.0f) {
                    const float mean = (f[0] + f[1] + f[2]) / 3.0f;
                    if (mean != 0.0f)
                        for (float& v : f)
                            v /= mean;
                }
                for (int ch = 0; ch < 3; ++ch)
                    fMonCurves[ch]->mPointY[0] += f[ch] - 1.0f;
            }
            followLowerPoints();
            if (const int16_t err = mSetCalibration(nullptr, 0))
                return err;
            const float now[3] = {fMonCurves[0]->mPointY[j], fMonCurves[1]->mPointY[j], fMonCurves[2]->mPointY[j]};
            ++sinceBest;
            if (kind == kMonPointLightness) {
                if (d < e1) {
                    e1 = d;
                    std::copy(now, now + 3, bestY);
                    sinceBest = 0;
                }
            } else if (dAB + std::sqrt(d) < e2) {
                e2 = dAB + std::sqrt(d);
                std::copy(now, now + 3, bestY);
                sinceBest = 0;
            }
            stalled = sinceBest >= kPassesWithoutProgress;
        }
        if (mCancelled()) {
            done = true;
            result = kMonCalErrCancelled;
        }
        if (done || stalled || i >= gCC.grayIterations)
            break;
    }
    // A point that stopped improving ends on its best setting, as one whose passes ran out.
    if (i < gCC.grayIterations && !stalled)
        return result;
    for (int ch = 0; ch < 3; ++ch)
        fMonCurves[ch]->mPointY[j] = bestY[ch];
    followLowerPoints();
    if (result != 0)
        return result;
    return mSetCalibration(nullptr, 0);
}
