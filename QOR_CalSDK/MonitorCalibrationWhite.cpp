// The engine's measuring loops around the display's white: the white balance with its
// luminance target, the live read-outs while the monitor is adjusted, the monitor-gain
// loop and the repeated measurement of the current colour, with their gain formulas.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "Profiling/deltaE.h"
#include "QOR_CalSDK/MonitorCalibration.h"
#include "QOR_Instruments/mtMeasure.h"
#include "QOR_Monitors/UUPluginMonitor.h"

namespace {

// Measures the display's white again and again and turns the readings into new channel gains or
// brightness steps until colour and luminance are close enough. A pass starts a measurement, waits
// for its result and hands that result to mReportMeasurement on the following pass; pause and
// cancel are polled along the way. mSetWhite writes its gains to the curves, in percent, while the
// monitor loops send theirs to the plugin, on a scale of 0 to 1. fWhiteForConv links them: the
// white balance sets it and the monitor loops compare against it, so it must hold the wanted white
// before they run. fPlugin and the callbacks may be null and are tested before use.
constexpr long kFeature3GammaTables = 8;
// An upper bound for mMeasureLoopOnCurrent, which ends sooner on an error or a cancel.
constexpr int kLoopOnCurrentPasses = 301;
// Passes in a row that bring the white no closer (neither in colour nor in luminance)
// before the balance ends on its best gains: where the readings' own noise exceeds the
// tolerances, more passes only chase the noise.
constexpr int kWhitePassesWithoutProgress = 4;

// Chromaticity of an XYZ; zeros for black.
void xyOf(const XYZCol& xyz, float* x, float* y)
{
    float Y = 0.0f;
    *x = *y = 0.0f;
    if (xyz.X + xyz.Y + xyz.Z > 0.0f)
        XYZ2xyY(xyz.X, xyz.Y, xyz.Z, x, y, &Y);
}

// The shared part of the gain formulas: r_c = m_c / t_c, the measured argument becomes
// the ratios scaled so the largest is 100, f_c = (1 / r_c) / max(1 / r) and
// factor_c = f_c^0.4 (X pairs with red, Y with green, Z with blue).
void gainRatios(const XYZCol& target, XYZCol* measured, float f[3], float factor[3])
{
    const float t[3] = {target.X, target.Y, target.Z};
    const float m[3] = {measured->X, measured->Y, measured->Z};
    float r[3];
    for (int c = 0; c < 3; ++c) {
        // A channel that reads nothing, or a target without it, cannot be corrected: it
        // counts as right rather than dividing by zero.
        r[c] = t[c] > 0.0f && m[c] > 0.0f ? m[c] / t[c] : 1.0f;
    }
    // Every r is above zero here, because unusable channels were set to 1, so neither this
    // division nor the reciprocals below can divide by zero.
    const float rMax = std::max({r[0], r[1], r[2]});
    const float k = 100.0f / rMax;
    measured->X = k * r[0];
    measured->Y = k * r[1];
    measured->Z = k * r[2];
    const float invMax = std::max({1.0f / r[0], 1.0f / r[1], 1.0f / r[2]});
    for (int c = 0; c < 3; ++c) {
        f[c] = (1.0f / r[c]) / invMax;
        factor[c] = std::pow(f[c], 0.4f);
    }
}

// Takes the larger of the low one of a and b and the high one of them capped by c. For (3, 1, 2)
// that is max(1, min(3, 2)) = 2.
float median3(float a, float b, float c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

} // namespace

// The device states are tested before the cancel request, so a reading that has just finished is
// still delivered; the loops poll mCancelled themselves afterwards. Any other state means the
// caller should fetch the next message.
MonCalib::MessageEnd MonCalib::mMessageEnd(short state)
{
    if (state == 4)
        return MessageEnd::done;
    if (state == 5)
        return MessageEnd::stopped;
    return mCancelled() ? MessageEnd::cancelled : MessageEnd::next;
}

// Finds the factor that brings the largest spectral value to 150; a peak of 0.5 gives 300. With
// missing arguments, an unusable range or no positive value the scale is left alone, so a caller
// keeps the one from the previous reading.
void NormalizeSpectrum(const Patch_def* patch, float* scale)
{
    if (!patch || !scale)
        return;
    const SPECTRUM& s = patch->spectrum;
    if (s.end <= 0 || s.interval <= 0 || s.end < s.start)
        return;
    // Both ends of the range count, hence the + 1: 380 to 730 in steps of 10 is 36 values. The cap
    // keeps the loop inside the fixed array, whatever range the device reports.
    const int count = std::min((s.end - s.start) / s.interval + 1, kSpectrumValues);
    double largest = 0.0;
    for (int i = 0; i < count; ++i)
        largest = std::max(largest, std::max(0.0, s.values[i]));
    if (largest > 0.0)
        *scale = float(150.0 / largest);
}

void MonCalib::mBlackSetup(bool relativeBlack, float blackLuminance, int32_t contrastRatio)
{
    fRelativeBlack = relativeBlack;
    fBlackLuminance = blackLuminance;
    fContrastRatio = contrastRatio;
    // The order shows which setting is named when several are given: a non-zero luminance comes
    // before the contrast ratio. With a luminance of 0 and no positive ratio nothing is logged.
    if (!relativeBlack)
        std::fprintf(stderr, "Black Absolute\n");
    else if (blackLuminance < 0.0f)
        std::fprintf(stderr, "Black Relative, Min Luminance\n");
    else if (blackLuminance > 0.0f)
        std::fprintf(stderr, "Black Relative, Luminance = %f\n", blackLuminance);
    else if (contrastRatio > 0)
        std::fprintf(stderr, "Black Relative, Contrast Ratio = 1:%d\n", contrastRatio);
}

// Colour only: multiplies the present curve end points by the softened factors, then rescales so
// that the strongest channel is at 100. End points of 100 each with factors (1, 1, 0.76) give
// gains (100, 100, 76). The measured argument is overwritten with scaled ratios.
int16_t MonCalib::mComputeWhite(const XYZCol* target, XYZCol* measured, float gains[3])
{
    if (!target || !measured || !gains)
        return kMonCalErrMissing;
    float f[3], factor[3], cur[3];
    gainRatios(*target, measured, f, factor);
    mGetCurveEndpoints(&cur[0], &cur[1], &cur[2]);
    float largest = 0.0f;
    for (int c = 0; c < 3; ++c)
        largest = std::max(largest, cur[c] * factor[c]);
    // If all the products are zero the scale stays 1 and the gains come out as zero, without a
    // division by zero.
    const float w = largest > 0.0f ? 100.0f / largest : 1.0f;
    for (int c = 0; c < 3; ++c)
        gains[c] = std::min(100.0f, w * cur[c] * factor[c]);
    return 0;
}

// Colour and luminance together, in three stages: a large colour error is corrected alone, then
// the monitor's brightness control is tried, and failing that the luminance is reached through the
// gains. The brightness values are both input and output, so the caller must keep them between
// passes.
int16_t MonCalib::mComputeWhite(const XYZCol* target, XYZCol* measured, float gains[3], float luminanceTarget,
                                float* luminanceFactor, float* brightness, bool* brightnessOn, int32_t iteration)
{
    if (!target || !measured || !gains || !luminanceFactor || !brightness || !brightnessOn)
        return kMonCalErrMissing;
    // Saved now because gainRatios replaces the measured values with ratios, and the luminance is
    // needed further down.
    const float Y = measured->Y;
    float cur[3], f[3], factor[3];
    mGetCurveEndpoints(&cur[0], &cur[1], &cur[2]);
    // Presets the result to the present end points, so the branch that merely steps the brightness
    // can return without changing the gains.
    std::copy(cur, cur + 3, gains);
    gainRatios(*target, measured, f, factor);

    // Far from the target chromaticity: correct it first, without normalising.
    for (int c = 0; c < 3; ++c)
        if (factor[c] <= 0.95f || factor[c] >= 1.15f) {
            // Applies the factors to all three channels as soon as one is out of range. The
            // brightness state stays as it was, so luminance waits until the colour is near.
            for (int k = 0; k < 3; ++k)
                gains[k] = std::min(100.0f, cur[k] * factor[k]);
            return 0;
        }

    // Reads cur by reference, so it must run before cur is overwritten below. It scales the
    // corrected gains to a maximum of 100, and keeps the present ones if all are zero.
    auto normalise = [&]() {
        float g[3];
        for (int c = 0; c < 3; ++c)
            g[c] = cur[c] * factor[c];
        const float largest = std::max({g[0], g[1], g[2]});
        for (int c = 0; c < 3; ++c)
            gains[c] = largest > 0.0f ? std::min(100.0f, g[c] * 100.0f / largest) : cur[c];
    };
    // Converts the plugin's brightness from a fraction to the percent scale that mSetWhite
    // compares with 100. It uses fPlugin without a test, so it may run only inside the branch that
    // has checked it.
    auto endRGB = [&]() {
        RGBCol g{};
        float b = 0.0f, third = 0.0f;
        fPlugin->mEndRGB(&g, &b, &third);
        *brightness = b * 100.0f;
    };

    // The null test comes first so that the feature queries are not made without a plugin.
    const bool brightnessControl =
        fPlugin && *brightnessOn &&
        (fPlugin->mHasFeature(kMONFeature_Brightness) || fPlugin->mHasFeature(kMONFeature_canSetBrightness));
    if (brightnessControl && Y > 0.0f) {
        // The square root softens the correction. For a target of 121 and a reading of 100 it is
        // 1.1, which makes d = 10 percent.
        const float lf = std::sqrt(luminanceTarget / Y);
        *luminanceFactor = lf;
        const float d = 100.0f * lf - 100.0f;
        // At least 1, so that p can be computed even when the settings allow no iterations.
        const float iterations = float(std::max(1, gCC.whiteIterations));
        const float p = 1.0f - float(iteration) / iterations;
        // The step shrinks as passes go by. With d = 10 the first pass (p = 1) steps by 10, and
        // halfway (p = 0.5) by 0.25 * sqrt(10), about 0.8. Errors within 1 percent are used
        // unchanged. The negative branch takes the power of -d, since a fractional power of a
        // negative number is not a number.
        float step = d;
        if (d > 1.0f)
            step = p * p * std::pow(d, p);
        else if (d < -1.0f)
            step = -p * p * std::pow(-d, p);
        const bool gainsFeature = fPlugin->mHasFeature(kMONFeature_Gains);
        bool stepped = false;
        // Too bright: lower the monitor's brightness and leave the gains alone. If the plugin
        // refuses, stepped stays false and the code falls through to correcting by gains.
        if (gainsFeature && step <= 0.0f) {
            const long rc = fPlugin->mIncBrightness(step);
            *luminanceFactor = 1.0f;
            endRGB();
            if (rc == 0)
                return 0;
        } else if (gainsFeature && step > 0.0f && cur[0] < 100.0f && cur[1] < 100.0f && cur[2] < 100.0f) {
            // All channels still have headroom below 100, so the light is gained by normalising
            // them upwards and no brightness step is sent.
            stepped = true;
        } else {
            const long rc = fPlugin->mIncBrightness(step);
            *luminanceFactor = 1.0f;
            endRGB();
            stepped = rc == 0;
        }
        if (stepped) {
            normalise();
            // A brightness above zero means the control can still be used. At zero it is switched
            // off for the following passes too, because the flag belongs to the caller, and the
            // gains take over from the normalised values.
            if (*brightness > 0.0f)
                return 0;
            *brightnessOn = false;
            std::copy(gains, gains + 3, cur);
        }
    }

    // Gains alone.
    const float maxCur = std::max({cur[0], cur[1], cur[2]});
    // When the reading is not above the target, s is capped so that the largest end point does not
    // pass 100. For target 100, reading 81 and a largest end point of 95, s = 1.11 is cut to 1.05.
    float s = Y > 0.0f ? std::sqrt(luminanceTarget / Y) : 1.0f;
    if (!(Y > luminanceTarget) && maxCur > 0.0f)
        s = std::min(s, 100.0f / maxCur);
    float largest = 0.0f;
    for (int c = 0; c < 3; ++c) {
        const float g = cur[c] * factor[c] * s;
        // Takes the largest gain before clamping and passes it back as the brightness. A value of
        // 100 or more tells mSetWhite that the gains have no room left, which lets it accept a
        // white below the luminance target.
        largest = std::max(largest, g);
        gains[c] = std::min(100.0f, g);
    }
    *brightness = largest;
    return 0;
}

// Works on monitor gains from 0 to 1. With a luminance target the caller's factor scales all
// channels; with a target of 0 the factor is reset to 1 and the gains are scaled by their own
// largest product instead. Gains of 1 with f = (1, 1, 0.5) and no target become (1, 1, 0.76).
int16_t MonCalib::mComputeWhiteGains(const XYZCol* target, XYZCol* measured, float gains[3], float luminanceTarget,
                                     float* factor)
{
    if (!target || !measured || !gains || !factor)
        return kMonCalErrMissing;
    float f[3], unusedFactor[3];
    gainRatios(*target, measured, f, unusedFactor);
    float a = 1.0f, b = 1.0f;
    if (luminanceTarget != 0.0f) {
        a = *factor;
    } else {
        *factor = 1.0f;
        float M = 0.0f;
        for (int c = 0; c < 3; ++c)
            M = std::max(M, gains[c] * 100.0f * f[c]);
        b = M > 0.0f ? 100.0f / M : 1.0f;
    }
    // Limits the luminance part to 10 percent either way per pass, so one odd reading cannot throw
    // the gains far off. A factor of 1.26 counts as 1.1.
    const float s = b * std::min(1.1f, std::max(0.9f, a));
    float next[3];
    for (int c = 0; c < 3; ++c)
        next[c] = gains[c] * std::pow(std::max(0.0f, f[c] * s), 0.4f);
    // Dividing all channels by the largest keeps their proportions, which clamping each one alone
    // would not: (1.04, 1.04, 0.78) becomes (1, 1, 0.75). Gains that all stay at or below 1 are
    // not raised.
    const float largest = std::max({next[0], next[1], next[2]});
    for (int c = 0; c < 3; ++c) {
        if (largest > 1.0f)
            next[c] /= largest;
        gains[c] = std::min(1.0f, next[c]);
    }
    return 0;
}

// Balances the white through the curves' output maxima. Each pass measures, ends if colour and
// luminance fit, and otherwise sets new gains and remembers the best reading. Afterwards the best
// gains are restored if needed, the curves recomputed and handed over. A luminanceTarget of 0
// means colour only. Measurement and hand-over errors return at once, without writing whiteOut.
int16_t MonCalib::mSetWhite(MonDevice*, const XYZCol* target, XYZCol* whiteOut, float luminanceTarget, bool prompt)
{
    // The brightness state outlives one call and is shared by every engine; a call with
    // the prompt flag starts it afresh.
    static bool brightnessOn = true;
    static float lumFactor = 0.0f;
    static float brightness = 0.0f;

    if (!target)
        return kMonCalErrMissing;
    logz setWhiteLog("SetWhite");
    setWhiteLog.printf("\nSET WHITE\nx\ty\tX\tY\tZ\tL\ta\tb\tR\tG\tB\tdAB\n");
    mSetWhiteForConv(target);
    LABCol targetLab{};
    XYZ2Lab(*target, &targetLab, fLabWhite);

    // The fallback answer, returned through whiteOut if the loop is cancelled before any pass has
    // improved on it.
    XYZCol white = fWhiteForConv;
    Patch_def previous;
    int16_t result = 0;
    bool cancelled = false;

    if (prompt) {
        lumFactor = 1.0f;
        brightness = 100.0f;
        brightnessOn = true;
        if (fPlugin) {
            // Replaces the assumed 100 percent with the monitor's own setting if the plugin can
            // report it.
            RGBCol g{};
            float b = 0.0f, third = 0.0f;
            if (fPlugin->mGetCurrentNormValues(&g, &b, &third) == 0)
                brightness = 100.0f * b;
        }
        float lastY = 0.0f;
        // Warm-up: reads until the white no longer brightens. Luminances of 98, 100 and 99.9 end
        // it after the third reading. The limit allows whiteIterations + 1 readings at most.
        for (int repetitions = 0;; ++repetitions) {
            if (mWaitWhilePaused())
                return kMonCalErrCancelled;
            if (const short err = MT_StartMeasurement(false))
                return err;
            bool measured = false;
            while (!measured) {
                if (const short err = MT_GetMeasurement(&previous.xyz, &measured, &previous.spectrum))
                    return err;
                if (!measured && mCancelled())
                    return kMonCalErrCancelled;
            }
            mUpdateWhite(&previous.xyz);
            std::fprintf(stderr, "\nWhite before calibration (again): \t%4.1f\t%4.1f\t%4.1f\n", previous.xyz.X,
                         previous.xyz.Y, previous.xyz.Z);
            const bool rising = previous.xyz.Y > lastY;
            lastY = previous.xyz.Y;
            if (!rising || repetitions + 1 > gCC.whiteIterations)
                break;
        }
        if (previous.xyz.Y > fMaxWhite.Y)
            fMaxWhite = previous.xyz;
    }

    float bestDAB = 1000000.0f;
    float bestLuminanceError = 1000000.0f;
    int sinceProgress = 0;
    bool stalled = false;
    // Negative means no gains recorded yet; the restoring step after the loop tests for this.
    float bestGains[3] = {-1.0f, -1.0f, -1.0f};
    float curGains[3] = {-1.0f, -1.0f, -1.0f};
    int32_t lumIterations = 0;
    int32_t i = 0;
    bool repeat = false;
    bool done = false;
    Patch_def patch;
    std::vector<std::array<int, 3>> history;
    LABCol reportedLab{0.0f, 0.0f, 0.0f};

    for (;; ++i) {
        if (mWaitWhilePaused()) {
            cancelled = true;
            break;
        }
        if (const short err = MT_StartMeasurement(false))
            return err;
        // On the first pass without the prompt there is no earlier reading, so nothing is
        // reported. The new measurement has already been started, so it can run during the report.
        if (i > 0 || prompt) {
            if (mReportMeasurement(previous, &reportedLab, true)) {
                cancelled = true;
                break;
            }
        }
        bool stopped = false;
        // A cancel leaves by way of the loop's end, so that whiteOut is still filled in. Other
        // errors return directly.
        if (const int16_t err = mWaitForMeasurement(&patch, &stopped)) {
            if (err == kMonCalErrCancelled) {
                cancelled = true;
                break;
            }
            return err;
        }
        fLastXYZ = patch.xyz;
        fLastLab = reportedLab;
        previous = patch;

        LABCol lab{};
        XYZ2Lab(patch.xyz, &lab, fLabWhite);
        const float da = lab.a - targetLab.a, db = lab.b - targetLab.b;
        const float dAB = std::sqrt(da * da + db * db);
        float levels[3] = {0.0f, 0.0f, 0.0f};
        // Turns percent into the 0 to 255 range, for the log line alone. The initial -1 is clamped
        // to 0.
        for (int c = 0; c < 3; ++c)
            levels[c] = fLumCurve ? fLumCurve->mInterpolate(std::max(0.0f, curGains[c] * 2.55f)) : 0.0f;
        float x = 0, y = 0;
        xyOf(patch.xyz, &x, &y);
        std::fprintf(stderr, "%6.4f\t%6.4f\t%4.1f\t%4.1f\t%4.1f\t%4.1f\t%4.1f\t%4.1f\t%5.2f\t%5.2f\t%5.2f\t%4.1f\n", x,
                     y, patch.xyz.X, patch.xyz.Y, patch.xyz.Z, lab.L, lab.a, lab.b, levels[0], levels[1], levels[2],
                     dAB);

        float gains[3] = {0.0f, 0.0f, 0.0f};
        // A copy, because mComputeWhite overwrites it and the true reading is still needed below
        // for the best white.
        XYZCol measured = patch.xyz;
        if (luminanceTarget != 0.0f) {
            const float Y = patch.xyz.Y;
            // The second alternative accepts a white that is too dark when brightness is already
            // at its maximum, since more passes could not lift it. Leaving here, before new gains
            // are computed, keeps the ones that produced this reading.
            if (dAB < gCC.deltaABTolerance && (std::fabs(Y - luminanceTarget) <= gCC.luminanceTolerance ||
                                               (luminanceTarget > Y && brightness >= 100.0f))) {
                done = true;
                break;
            }
            mComputeWhite(target, &measured, gains, luminanceTarget, &lumFactor, &brightness, &brightnessOn,
                          lumIterations++);
        } else {
            if (dAB < gCC.deltaABTolerance) {
                done = true;
                break;
            }
            mComputeWhite(target, &measured, gains);
        }

        for (int c = 0; c < 3; ++c) {
            if (fMonCurves[c])
                fMonCurves[c]->mOutScaleMax = gains[c];
            curGains[c] = gains[c];
        }
        // The new gains must reach the display before the next pass starts its measurement, or
        // that pass would judge the old ones.
        if (const int16_t err = mSetCalibration(nullptr, 0))
            return err;

        // Without a luminance target the error is 0 from the first pass on and can never improve
        // again, so progress then depends on colour alone.
        const float luminanceError = luminanceTarget != 0.0f ? std::fabs(patch.xyz.Y - luminanceTarget) : 0.0f;
        ++sinceProgress;
        // Progress in either quantity restarts the count. The comparison has to come before both
        // best values are updated, otherwise no pass could be seen to beat them.
        if (dAB < bestDAB || luminanceError < bestLuminanceError)
            sinceProgress = 0;
        bestLuminanceError = std::min(bestLuminanceError, luminanceError);
        stalled = sinceProgress >= kWhitePassesWithoutProgress;
        // Keeps the white closest in colour, whatever its luminance. The gains saved with it are
        // the ones just computed from this reading. The reference white is set before its
        // chromaticity is taken from fWhiteForConv.
        if (dAB < bestDAB) {
            white = patch.xyz;
            std::fprintf(stderr, "before wfc measured=%f %f %f, rgb=%f %f %f\n", patch.xyz.X, patch.xyz.Y, patch.xyz.Z,
                         gains[0], gains[1], gains[2]);
            mSetWhiteForConv(&patch.xyz);
            fWhiteSpectrum = patch.spectrum;
            xyOf(fWhiteForConv, &fProfileWhitexy.x, &fProfileWhitexy.y);
            std::copy(gains, gains + 3, bestGains);
            bestDAB = dAB;
        }

        if (mCancelled()) {
            cancelled = true;
            break;
        }
        // Whole numbers, so that two passes with the same curve ends compare as equal.
        std::array<int, 3> levelsNow{};
        for (int c = 0; c < 3; ++c) {
            const Curves* curve = fMonCurves[c];
            const float last = curve && curve->mTable && curve->mCount > 0 ? curve->mTable[curve->mCount - 1] : 0.0f;
            levelsNow[size_t(c)] = fLumCurve ? int(257.0f * fLumCurve->mInterpolate(std::max(0.0f, last))) : 0;
        }
        repeat = false;
        // The search runs before the push below; the other way round every pass would find itself.
        // A plugin with this feature skips the test, so repeat stays false.
        if (!fPlugin || !fPlugin->mHasFeature(kFeature3GammaTables))
            repeat = std::find(history.begin(), history.end(), levelsNow) != history.end();
        history.push_back(levelsNow);
        // A repeated state ends the loop only once the best colour error is 0.5 or less; with a
        // best of 0.8 it carries on up to the iteration limit or until it stalls.
        if (!(i < gCC.whiteIterations && (bestDAB > 0.5f || !repeat)) || stalled)
            break;
    }

    // The accepted reading replaces the best one, as an earlier pass may have been closer in
    // colour but wrong in luminance.
    if (done) {
        white = patch.xyz;
        mSetWhiteForConv(&patch.xyz);
        fWhiteSpectrum = patch.spectrum;
        xyOf(fWhiteForConv, &fProfileWhitexy.x, &fProfileWhitexy.y);
    }
    if (whiteOut)
        *whiteOut = white;
    if (cancelled) {
        std::fprintf(stderr, "Error %d happened in mSetWhite!", int(kMonCalErrCancelled));
        return kMonCalErrCancelled;
    }
    // Reached when the loop ended without meeting its tolerances: the last gains may be worse than
    // an earlier pass, so the recorded ones go back into the curves. This must precede the
    // recomputing below.
    if (!done && (repeat || stalled || i >= gCC.whiteIterations) && bestGains[0] >= 0.0f && bestGains[1] >= 0.0f &&
        bestGains[2] >= 0.0f) {
        for (int c = 0; c < 3; ++c)
            if (fMonCurves[c])
                fMonCurves[c]->mOutScaleMax = bestGains[c];
        mUpdateWhite(&fWhiteForConv);
    }
    for (auto* curve : fMonCurves)
        if (curve)
            curve->mCompute();
    // A failed hand-over of the final curves is the caller's to know: the monitor does
    // not show the balanced white.
    if (const int16_t err = mSetCalibration(nullptr, prompt ? 1 : 2))
        return err;

    // The tolerance is in percent. Target 120 and white 117 give a ratio of 1.026, which lies
    // outside 0.98 to 1.02 for a tolerance of 2, so the user callback is asked. Answer 1 records
    // the luminance reached, 2 turns the result into a cancel, and other answers accept it.
    if (luminanceTarget > 0.0f && !prompt && white.Y > 0.0f) {
        const float tolerance = fToleranceProc ? fToleranceProc(0) : 0.0f;
        const float ratio = luminanceTarget / white.Y;
        if ((ratio < 1.0f - tolerance / 100.0f || ratio > 1.0f + tolerance / 100.0f) && fTargetFailedProc) {
            const int16_t answer = fTargetFailedProc(0, luminanceTarget, white.Y);
            if (answer == 1)
                gLuminanceAlertResponse[0] = white.Y;
            else if (answer == 2)
                result = kMonCalErrCancelled;
        }
    }

    uint8_t h = 0, l = 0, s = 0;
    rgb_to_hls(uint8_t(int(bestGains[0] * 2.55f) & 0xFF), uint8_t(int(bestGains[1] * 2.55f) & 0xFF),
               uint8_t(int(bestGains[2] * 2.55f) & 0xFF), &h, &l, &s);
    std::fprintf(stderr, "\nWhite RGBh: %3.2f %3.2f %3.2f %d\n\n", bestGains[0] / 100.0f, bestGains[1] / 100.0f,
                 bestGains[2] / 100.0f, int(h) * 360 / 255);
    return result;
}

// One loop for five live read-outs, chosen by mode. The first pass only measures; later ones
// evaluate the previous reading, perhaps adjust the monitor, and measure again. Modes without an
// end condition run until the device stops, an error occurs or a cancel arrives. A device stop
// returns 0.
int16_t MonCalib::mMeasureRepeat(XYZCol* xyzOut, const XYZCol* reference, int16_t mode, bool adjust)
{
    LABCol whiteLab{};
    XYZ2Lab(fWhiteForConv, &whiteLab, fLabWhite);
    LABCol referenceLab{0.0f, 0.0f, 0.0f};
    if (reference)
        XYZ2Lab(*reference, &referenceLab, fLabWhite);
    RGBCol monitorGains{1.0f, 1.0f, 1.0f};
    const bool gainsFeature = fPlugin && fPlugin->mHasFeature(kMONFeature_Gains);
    // Starts from the monitor's real gains where they can be read; otherwise the calculation
    // begins at full gain on all channels.
    if (mode == 1 && gainsFeature)
        fPlugin->mCurrentRGB(&monitorGains);

    int16_t result = 0;
    Patch_def patch;
    bool havePrevious = false;
    int32_t brightnessSteps = 0;
    LABCol reportedLab{0.0f, 0.0f, 0.0f};
    for (;;) {
        if (mWaitWhilePaused()) {
            result = kMonCalErrCancelled;
            break;
        }
        if (havePrevious) {
            if (mReportMeasurement(patch, &reportedLab, true)) {
                result = kMonCalErrCancelled;
                break;
            }
            // Must follow mReportMeasurement, which is given reportedLab to fill.
            const float L = reportedLab.L;
            float x = 0, y = 0;
            xyOf(patch.xyz, &x, &y);
            bool end = false;
            switch (mode) {
            case 1: {
                float gains[3] = {monitorGains.R, monitorGains.G, monitorGains.B};
                XYZCol measured = patch.xyz;
                float factor = 1.0f;
                // A luminance target of 0 selects the colour-only path. The result goes back into
                // monitorGains, so corrections build up from pass to pass.
                mComputeWhiteGains(&fWhiteForConv, &measured, gains, 0.0f, &factor);
                monitorGains = {gains[0], gains[1], gains[2]};
                const float da = whiteLab.a - reportedLab.a, db = whiteLab.b - reportedLab.b;
                const float dAB = std::sqrt(da * da + db * db);
                if (fRGB1Proc)
                    fRGB1Proc(uint16_t(int(gains[0] + 50.0f)), uint16_t(int(gains[1] + 50.0f)),
                              uint16_t(int(gains[2] + 50.0f)), fProfileWhitexy.x, fProfileWhitexy.y, x, y, patch.xyz.Y,
                              dAB);
                // Without adjust the loop only displays values and does not end by itself. With
                // it, the loop ends once the colour is within tolerance.
                if (adjust) {
                    if (dAB < gCC.deltaABTolerance) {
                        if (gainsFeature)
                            fPlugin->mEndRGB(reinterpret_cast<RGBCol*>(fDDCGains), &fDDCBrightness, &fDDCAux);
                        end = true;
                    } else if (gainsFeature) {
                        fPlugin->mIncRGB(monitorGains, 0.0f);
                    }
                }
                break;
            }
            case 2: {
                const float v = (L - referenceLab.L) * fBrightnessScale;
                if (adjust && fPlugin) {
                    if (!fPlugin->mHasFeature(kMONFeature_Brightness))
                        end = true;
                    else if (v < 50.0f && brightnessSteps < gCC.whiteIterations) {
                        ++brightnessSteps;
                        // The step shrinks towards the goal of 50 but is never below 3: v = 10
                        // gives 8, v = 45 would give 1 and becomes 3. The step counter ends the
                        // loop if the monitor never gets there.
                        mSetPluginIncBrightness(std::max(3.0f, (50.0f - v) / 5.0f));
                    } else
                        end = true;
                }
                if (!end && fRGB1Proc)
                    fRGB1Proc(0, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, v * 0.01f);
                break;
            }
            case 3:
                // Ends after one evaluated reading, whether or not a callback is set.
                if (fBrightnessProc)
                    fBrightnessProc(fProcData, int16_t((L - referenceLab.L) * fBrightnessScale));
                end = true;
                break;
            case 4: {
                // Difference from the reference as a percentage of the reading: L = 50 against 45
                // gives 10 before scaling. A lightness of 0 would divide by zero and takes the
                // value 50, which is also the cap.
                const float v = L != 0.0f ? (L - referenceLab.L) / L * 100.0f * fContrastScale : 50.0f;
                if (fContrastProc)
                    fContrastProc(fProcData, int16_t(std::min(50.0f, v)));
                // With a plugin one reading is enough; without one the loop keeps reporting while
                // the user turns the control.
                end = fPlugin != nullptr;
                break;
            }
            case 5: {
                float kelvin = 0.0f;
                xy2K(x, y, &kelvin);
                if (fWhitePointMeasureProc)
                    fWhitePointMeasureProc(fProcData, int16_t(kelvin), x, y);
                break;
            }
            default: break;
            }
            if (end)
                break;
        }
        // Started after the evaluation above, so the reading already reflects any gain or
        // brightness step just sent.
        if (const short err = MT_StartMeasurement(false)) {
            result = err;
            break;
        }
        bool stopped = false;
        short state = 0;
        for (;;) {
            if (const short err = MT_GetDeviceMessage(&patch, &state)) {
                result = err;
                break;
            }
            if (mode == 5) {
                NormalizeSpectrum(&patch, &fSpectralScale);
                if (fSpectralScaleProc)
                    fSpectralScaleProc(&fSpectralScale);
            }
            // Written for every message, so the caller's variable follows intermediate readings as
            // well as the final one.
            if (xyzOut)
                *xyzOut = patch.xyz;
            fLastXYZ = patch.xyz;
            fLastLab = reportedLab;
            const MessageEnd end = mMessageEnd(state);
            if (end == MessageEnd::next)
                continue;
            stopped = end == MessageEnd::stopped;
            if (end == MessageEnd::cancelled)
                result = kMonCalErrCancelled;
            break;
        }
        if (result != 0 || stopped)
            break;
        havePrevious = true;
        if (mCancelled()) {
            result = kMonCalErrCancelled;
            break;
        }
    }
    // Runs after errors and cancels too, with whatever spectrum the patch last held.
    if (mode == 5 && fWhitePointSpectralProc)
        fWhitePointSpectralProc(fProcData, &patch.spectrum);
    return result;
}

// Runs mode 1 against fWhiteForConv, so no reference is needed. The local reading is dropped; the
// last one remains in fLastXYZ.
int16_t MonCalib::mIterateOnWhite(bool adjust)
{
    XYZCol xyz{};
    return mMeasureRepeat(&xyz, nullptr, 1, adjust);
}

// Mode 2: the lightness of the reference is the zero point for the brightness read-out. A null
// reference counts as lightness 0.
int16_t MonCalib::mIterateOnBlackB(const XYZCol* reference, bool adjust)
{
    XYZCol xyz{};
    return mMeasureRepeat(&xyz, reference, 2, adjust);
}

// Mode 3, which reports a single lightness difference from the reference through the brightness
// callback.
int16_t MonCalib::mIterateOnWhiteI(const XYZCol* reference, bool adjust)
{
    XYZCol xyz{};
    return mMeasureRepeat(&xyz, reference, 3, adjust);
}

// Mode 4, which reports the relative lightness difference through the contrast callback.
int16_t MonCalib::mIterateOnWhiteC(const XYZCol* reference, bool adjust)
{
    XYZCol xyz{};
    return mMeasureRepeat(&xyz, reference, 4, adjust);
}

// Drives the monitor's own gains towards fWhiteForConv and the luminance target. Pass 0 measures
// and warms up; later passes judge the last reading, send new gains and measure again. Without
// adjust nothing is sent to the monitor. Measurement errors return at once, skipping the closing
// steps.
int16_t MonCalib::mMeasureRepeatRGB(XYZCol* xyzOut, float luminanceTarget, bool adjust)
{
    if (adjust)
        std::fprintf(stderr, "\nSET GAINS\nx\ty\tX\tY\tZ\tL\ta\tb\tdAB\n");
    LABCol whiteLab{};
    XYZ2Lab(fWhiteForConv, &whiteLab, fLabWhite);
    const bool gainsFeature = fPlugin && fPlugin->mHasFeature(kMONFeature_Gains);
    RGBCol gains{1.0f, 1.0f, 1.0f};
    if (gainsFeature)
        fPlugin->mCurrentRGB(&gains);
    float bestDistance = 1000000.0f;
    RGBCol bestGains{1.0f, 1.0f, 1.0f}, lastSent{1.0f, 1.0f, 1.0f};
    float bestFactor = 1.0f;
    int16_t result = 0;
    bool repeat = false;
    bool reached = false;
    bool cancelled = false;
    std::vector<std::array<int32_t, 4>> history;
    Patch_def patch;
    XYZCol last{0.0f, 0.0f, 0.0f};
    LABCol reportedLab{0.0f, 0.0f, 0.0f};
    int32_t i = 0;

    for (;; ++i) {
        if (mWaitWhilePaused()) {
            cancelled = true;
            break;
        }
        if (i > 0) {
            if (mReportMeasurement(patch, &reportedLab, true)) {
                cancelled = true;
                break;
            }
            const float Y = patch.xyz.Y;
            // Aims 1 percent above the target, which is the middle of the accepted band of 0.99 to
            // 1.03. mComputeWhiteGains then limits the factor to 0.9 to 1.1.
            float factor = Y > 0.0f ? 1.01f * luminanceTarget / Y : 1.0f;
            XYZCol measured = patch.xyz;
            float g[3] = {gains.R, gains.G, gains.B};
            mComputeWhiteGains(&fWhiteForConv, &measured, g, luminanceTarget, &factor);
            gains = {g[0], g[1], g[2]};
            float x = 0, y = 0;
            xyOf(patch.xyz, &x, &y);
            if (fRGB1Proc) {
                const float rho[3] = {fWhiteForConv.X > 0 ? patch.xyz.X / fWhiteForConv.X : 0.0f,
                                      fWhiteForConv.Y > 0 ? patch.xyz.Y / fWhiteForConv.Y : 0.0f,
                                      fWhiteForConv.Z > 0 ? patch.xyz.Z / fWhiteForConv.Z : 0.0f};
                const float mid = median3(rho[0], rho[1], rho[2]);
                const float w = luminanceTarget != 0.0f ? Y / luminanceTarget : 1.0f;
                factor = w;
                // Scales each channel so that the median one shows 50: ratios of 0.5, 1 and 1.5
                // become 25, 50 and 75. A median of zero shows 0 instead of dividing.
                auto share = [&](float v) { return uint16_t(mid > 0.0f ? int(v / mid * 50.0f) : 0); };
                fRGB1Proc(share(rho[0]), share(rho[1]), share(rho[2]), fProfileWhitexy.x, fProfileWhitexy.y, x, y, Y,
                          0.5f * w - 0.5f);
            }
            if (adjust) {
                const float da = whiteLab.a - reportedLab.a, db = whiteLab.b - reportedLab.b;
                const float dAB = std::sqrt(da * da + db * db);
                // Joins colour and luminance in one figure for ranking passes. With da = 3, db = 4
                // and a luminance 11 off it is sqrt(9 + 16 + 11) = 6.
                const float distance =
                    luminanceTarget != 0.0f ? std::sqrt(da * da + db * db + std::fabs(luminanceTarget - Y)) : dAB;
                if (dAB < 1.0f) {
                    if (gainsFeature)
                        fPlugin->mEndRGB(reinterpret_cast<RGBCol*>(fDDCGains), &fDDCBrightness, &fDDCAux);
                    const float ratio = luminanceTarget != 0.0f && Y > 0.0f ? Y / luminanceTarget : 0.0f;
                    if (luminanceTarget == 0.0f || (ratio >= 0.99f && ratio <= 1.03f)) {
                        reached = true;
                        break;
                    }
                    // Colour fits but luminance does not, and brightness as well as at least one
                    // channel is at its top, so more passes could not help. Setting reached keeps
                    // the closing step from sending the best gains over these.
                    if (fDDCBrightness > 0.99f &&
                        (fDDCGains[0] > 0.99f || fDDCGains[1] > 0.99f || fDDCGains[2] > 0.99f)) {
                        result = kMonCalErrGainLimit;
                        reached = true;
                        break;
                    }
                }
                // lastSent holds the gains from the previous pass, while gains already contains
                // the proposal for the next one; the reading being ranked cannot belong to the
                // latter.
                if (distance < bestDistance) {
                    bestFactor = factor;
                    bestGains = lastSent;
                    bestDistance = distance;
                }
                if (gainsFeature) {
                    if (luminanceTarget != 0.0f && Y > 0.0f) {
                        factor = luminanceTarget / Y;
                        fPlugin->mIncRGB(gains, factor);
                    } else {
                        // Zero is passed as the factor when there is no luminance to correct, as
                        // in the colour-only mode above.
                        fPlugin->mIncRGB(gains, 0.0f);
                    }
                }
                lastSent = gains;
                std::fprintf(stderr, "%6.4f\t%6.4f\t%4.1f\t%4.1f\t%4.1f\t%4.1f\t%4.1f\t%4.1f\t%4.1f\n", x, y,
                             patch.xyz.X, patch.xyz.Y, patch.xyz.Z, reportedLab.L, reportedLab.a, reportedLab.b,
                             distance);
            }
        }
        if (const short err = MT_StartMeasurement(false))
            return err;
        bool stopped = false;
        for (;;) {
            short state = 0;
            if (const short err = MT_GetDeviceMessage(&patch, &state))
                return err;
            NormalizeSpectrum(&patch, &fSpectralScale);
            if (fSpectralScaleProc)
                fSpectralScaleProc(&fSpectralScale);
            if (xyzOut)
                *xyzOut = patch.xyz;
            const MessageEnd end = mMessageEnd(state);
            if (end == MessageEnd::next)
                continue;
            stopped = end == MessageEnd::stopped;
            cancelled = end == MessageEnd::cancelled;
            break;
        }
        if (cancelled)
            break;
        // A stop from the device counts as a normal end: result 0, and no return to the best gains
        // afterwards.
        if (stopped) {
            result = 0;
            reached = true;
            break;
        }
        fLastXYZ = patch.xyz;
        fLastLab = reportedLab;
        last = patch.xyz;

        if (i == 0) {
            // The warm-up: measure again while the white still brightens.
            float lastY = 0.0f;
            for (int repetitions = 0;; ++repetitions) {
                if (const short err = MT_StartMeasurement(false))
                    return err;
                XYZCol reading{};
                bool measured = false;
                while (!measured) {
                    if (const short err = MT_GetMeasurement(&reading, &measured))
                        return err;
                    if (!measured && mCancelled())
                        return kMonCalErrCancelled;
                }
                mUpdateWhite(&reading);
                last = reading;
                if (xyzOut)
                    *xyzOut = reading;
                const bool rising = reading.Y > lastY;
                lastY = reading.Y;
                if (!rising || repetitions + 1 > gCC.whiteIterations)
                    break;
            }
            // A negative X marks a maximum white that has not been set; an existing one is kept.
            if (fMaxWhite.X < 0.0f)
                fMaxWhite = last;
        }

        if (mCancelled()) {
            cancelled = true;
            break;
        }
        if (fPlugin) {
            MonCal values{};
            fPlugin->mGetCurrentValues(&values);
            // A snapshot of the monitor's own settings. Seeing the same four values again means
            // the loop has begun to go round in circles.
            const std::array<int32_t, 4> entry{
                values.monitorValues[kMonCalRedGain] & 0xFFFF, values.monitorValues[kMonCalGreenGain] & 0xFFFF,
                values.monitorValues[kMonCalBlueGain] & 0xFFFF, values.monitorValues[kMonCalBrightness]};
            // Searched before the push, so that a pass does not match its own entry.
            if (adjust)
                repeat = std::find(history.begin(), history.end(), entry) != history.end();
            history.push_back(entry);
        }
        if (i >= gCC.whiteIterations)
            break;
        // A repeat ends the loop only when the best distance is 2.5 or less. Without adjust no
        // distance is recorded, so the loop runs to the iteration limit unless it is stopped or
        // cancelled.
        if (!(bestDistance > 2.5f || !repeat))
            break;
    }

    // A cancel overrides any earlier result and skips the closing exchange with the monitor.
    if (cancelled) {
        result = kMonCalErrCancelled;
    } else if (adjust) {
        // A loop that met its target is not reported as having hit the gain limit.
        if (!reached && (repeat || i >= gCC.whiteIterations)) {
            result = kMonCalErrGainLimit;
            if (gainsFeature)
                fPlugin->mIncRGB(bestGains, luminanceTarget != 0.0f ? bestFactor : 0.0f);
        }
        // Comes after the best gains have been sent, so the values logged below are fetched for
        // the final state.
        if (gainsFeature)
            fPlugin->mEndRGB(reinterpret_cast<RGBCol*>(fDDCGains), &fDDCBrightness, &fDDCAux);
        std::fprintf(stderr, "DDC Gains, Brightness (percent): %5.2f\t%5.2f\t%5.2f\t%5.2f\n", fDDCGains[0],
                     fDDCGains[1], fDDCGains[2], fDDCBrightness);
    }
    if (fWhitePointSpectralProc)
        fWhitePointSpectralProc(fProcData, &patch.spectrum);
    return result;
}

// Measures the colour now on screen up to the pass limit. It refuses to start without a spectral
// callback. The first pass has no earlier reading to report.
int16_t MonCalib::mMeasureLoopOnCurrent()
{
    if (!fSpectralProc)
        return kMonCalErrMissing;
    Patch_def patch;
    bool havePrevious = false;
    LABCol reportedLab{-1.0f, -1.0f, -1.0f};
    for (int pass = 0; pass < kLoopOnCurrentPasses; ++pass) {
        if (mWaitWhilePaused())
            return kMonCalErrCancelled;
        if (const short err = MT_StartMeasurement(false))
            return err;
        if (havePrevious && mReportMeasurement(patch, &reportedLab, false))
            return kMonCalErrCancelled;
        bool stopped = false;
        if (const int16_t err = mWaitForMeasurement(&patch, &stopped))
            return err;
        fLastXYZ = patch.xyz;
        fLastLab = reportedLab;
        havePrevious = true;
        if (mCancelled())
            return kMonCalErrCancelled;
    }
    return 0;
}
