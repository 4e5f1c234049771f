// The engine's measuring loops on the simulated display: the white balance with and
// without a luminance target, the monitor-gain loop, the live read-outs, grey balance
// along a gamma, and where each loop stops (done, cancelled, at its limits).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "QOR_CalSDK/MonitorCalibration.h"
#include "calibrationBench.h"
#include "foundation/ApplicationServices.h"
#include "support/testSupport.h"

using calbench::Bench;
using calbench::QuietOutput;

namespace {

// Hooks are plain functions: their state lives here, reset by each test.
int gCancelAfter = -1; // cancel once the hook was asked this many times; -1 never
int gCancelAsked = 0;
bool cancelHook()
{
    ++gCancelAsked;
    return gCancelAfter >= 0 && gCancelAsked > gCancelAfter;
}
int16_t gFailedAnswer = 0;
int gFailedKind = -1;
float gFailedTarget = 0, gFailedAchieved = 0;
int16_t failedHook(int16_t kind, float target, float achieved)
{
    gFailedKind = kind;
    gFailedTarget = target;
    gFailedAchieved = achieved;
    return gFailedAnswer;
}
float toleranceHook(int16_t) { return 5.0f; }
int gBrightnessReports = 0;
void brightnessHook(void*, int16_t) { ++gBrightnessReports; }
int gWhiteSpectrumReports = 0;
void whiteSpectrumHook(void*, const SPECTRUM*) { ++gWhiteSpectrumReports; }
int gPatchReports = 0;
void patchHook(MonPatchRecord* record)
{
    ++gPatchReports;
    EXPECT_EQ(record->device[3], -1.0f);
}

void resetHooks()
{
    gCancelAfter = -1;
    gCancelAsked = 0;
    gFailedAnswer = 0;
    gFailedKind = -1;
    gBrightnessReports = 0;
    gWhiteSpectrumReports = 0;
    gPatchReports = 0;
}

XYZCol whiteAt(float x, float y, float Y)
{
    XYZCol xyz{};
    xyY2XYZ(x, y, Y, &xyz.X, &xyz.Y, &xyz.Z);
    return xyz;
}

// The chromaticity error of a reading against a target white, as the loops judge it.
float deltaAB(const XYZCol& reading, float x, float y)
{
    const XYZCol white = whiteAt(x, y, reading.Y);
    LABCol lab{};
    XYZ2Lab(reading, &lab, white);
    return std::sqrt(lab.a * lab.a + lab.b * lab.b);
}

// The engine on the bench's monitor, its curves loaded as the first table.
struct Engine {
    explicit Engine(Bench& bench) : engine("display", nullptr, nullptr, nullptr)
    {
        resetHooks();
        engine.fPlugin = &bench.mMonitor;
        engine.mCancelProc(cancelHook);
        EXPECT_EQ(engine.mSetCalibration(nullptr, 0), 0);
    }
    MonCalib engine;
};

} // namespace

TEST(MonCalibWhite, BalanceReachesTheTargetWhite)
{
    struct Case {
        const char* what;
        float x, y;      // target white
        float luminance; // cd/m2, 0 keeps it
        bool prompt;     // with the warm-up
    } const cases[] = {
        {"D50, luminance kept", 0.3457f, 0.3585f, 0.0f, false},
        {"D65 after the warm-up", 0.3127f, 0.3290f, 0.0f, true},
        {"D50 at 120 cd/m2 by gains", 0.3457f, 0.3585f, 120.0f, false},
    };
    for (const Case& c : cases) {
        Bench bench;
        Engine e(bench);
        QuietOutput quiet;
        e.engine.mSetWhitePoint(c.x, c.y);
        const XYZCol target = whiteAt(c.x, c.y, 100.0f);
        XYZCol white{};
        ASSERT_EQ(e.engine.mSetWhite(nullptr, &target, &white, c.luminance, c.prompt), 0) << c.what;
        const XYZCol now = bench.read(255, 255, 255);
        EXPECT_LT(deltaAB(now, c.x, c.y), 0.35f) << c.what;
        if (c.luminance > 0) {
            EXPECT_NEAR(now.Y, c.luminance, 1.5f) << c.what;
        }
        // The final hand-over: mode 1 after the warm-up, 2 without.
        EXPECT_EQ(bench.mMonitor.mLastMode, c.prompt ? 1 : 2) << c.what;
        float gains[3];
        e.engine.mGetCurveEndpoints(&gains[0], &gains[1], &gains[2]);
        EXPECT_LT(std::min({gains[0], gains[1], gains[2]}), 99.0f) << c.what;
        if (c.prompt) {
            EXPECT_GT(e.engine.fMaxWhite.Y, 170.0f) << c.what;
        }
    }
}

TEST(MonCalibWhite, StopsWhereItMust)
{
    // Already at the native white: done on the first pass, still handed over once more.
    {
        Bench bench;
        Engine e(bench);
        QuietOutput quiet;
        const auto& p = bench.mDisplay.params();
        e.engine.mSetWhitePoint(p.white[0], p.white[1]);
        const XYZCol target = whiteAt(p.white[0], p.white[1], 100.0f);
        const int before = bench.mMonitor.mHandOvers;
        XYZCol white{};
        EXPECT_EQ(e.engine.mSetWhite(nullptr, &target, &white, 0.0f, false), 0);
        EXPECT_EQ(bench.mMonitor.mHandOvers, before + 1);
        EXPECT_NEAR(white.Y, 180.2f, 0.1f);
        // The same with tables that cannot be loaded: the failure is the answer.
        bench.mMonitor.mFailTables = true;
        EXPECT_EQ(e.engine.mSetWhite(nullptr, &target, &white, 0.0f, false), int16_t(kMON_deviceError));
    }
    // Cancelled during the passes.
    {
        Bench bench;
        Engine e(bench);
        QuietOutput quiet;
        gCancelAfter = 3;
        e.engine.mSetWhitePoint(0.3457f, 0.3585f);
        const XYZCol target = whiteAt(0.3457f, 0.3585f, 100.0f);
        XYZCol white{};
        EXPECT_EQ(e.engine.mSetWhite(nullptr, &target, &white, 0.0f, false), kMonCalErrCancelled);
    }
    // A luminance the display cannot reach: the user is asked and may accept or cancel.
    for (int16_t answer : {int16_t(1), int16_t(2)}) {
        Bench bench;
        Engine e(bench);
        QuietOutput quiet;
        gFailedAnswer = answer;
        gLuminanceAlertResponse[0] = -1.0f;
        e.engine.mTargetProcs(toleranceHook, failedHook);
        e.engine.mSetWhitePoint(0.3457f, 0.3585f);
        const XYZCol target = whiteAt(0.3457f, 0.3585f, 100.0f);
        XYZCol white{};
        const int16_t result = e.engine.mSetWhite(nullptr, &target, &white, 400.0f, false);
        EXPECT_EQ(gFailedKind, 0);
        EXPECT_FLOAT_EQ(gFailedTarget, 400.0f);
        EXPECT_LT(white.Y, 200.0f);
        if (answer == 1) {
            EXPECT_EQ(result, 0);
            EXPECT_FLOAT_EQ(gLuminanceAlertResponse[0], white.Y);
        } else {
            EXPECT_EQ(result, kMonCalErrCancelled);
        }
    }
}

TEST(MonCalibWhite, RepeatedTablesEndTheBalance)
{
    // A tolerance no reading meets: the balance ends when the tables stop changing
    // (once the best white is within 0.5), well before its passes run out, on the best gains.
    Bench bench;
    Engine e(bench);
    QuietOutput quiet;
    CalibrationConstants constants;
    constants.deltaABTolerance = 0.0f;
    setCalibrationConstants(&constants);
    e.engine.mSetWhitePoint(0.3457f, 0.3585f);
    const XYZCol target = whiteAt(0.3457f, 0.3585f, 100.0f);
    XYZCol white{};
    bench.mReadings = 0;
    EXPECT_EQ(e.engine.mSetWhite(nullptr, &target, &white, 0.0f, false), 0);
    EXPECT_LT(bench.mReadings, constants.whiteIterations + 1);
    EXPECT_LT(deltaAB(bench.read(255, 255, 255), 0.3457f, 0.3585f), 0.5f);
    CalibrationConstants defaults;
    setCalibrationConstants(&defaults);
}

TEST(MonCalibWhite, GainFormulasStayInRange)
{
    MonCalib engine("display", nullptr, nullptr, nullptr);
    const XYZCol target = whiteAt(0.3127f, 0.3290f, 100.0f);
    struct Case {
        XYZCol measured;
        float gains[3];
        float luminance, factor;
    } const cases[] = {
        {{120.0f, 100.0f, 60.0f}, {1.0f, 1.0f, 1.0f}, 0.0f, 3.0f},
        {{80.0f, 100.0f, 140.0f}, {0.9f, 0.95f, 1.0f}, 0.0f, 1.0f},
        {{95.0f, 100.0f, 108.0f}, {1.0f, 1.0f, 1.0f}, 150.0f, 1.5f},
        {{95.0f, 100.0f, 108.0f}, {0.5f, 0.5f, 0.5f}, 150.0f, 0.2f},
    };
    for (const Case& c : cases) {
        XYZCol measured = c.measured;
        float gains[3] = {c.gains[0], c.gains[1], c.gains[2]};
        float factor = c.factor;
        ASSERT_EQ(engine.mComputeWhiteGains(&target, &measured, gains, c.luminance, &factor), 0);
        for (float g : gains) {
            EXPECT_LE(g, 1.0f);
            EXPECT_GT(g, 0.0f);
        }
        if (c.luminance == 0.0f) {
            EXPECT_EQ(factor, 1.0f);
        }
        // The measured argument comes back as ratios, the largest 100.
        EXPECT_FLOAT_EQ(std::max({measured.X, measured.Y, measured.Z}), 100.0f);
    }
    // Without a luminance target the largest corrected gain becomes 100.
    XYZCol blueish{90.0f, 100.0f, 130.0f};
    float gains[3];
    ASSERT_EQ(engine.mComputeWhite(&target, &blueish, gains), 0);
    EXPECT_FLOAT_EQ(std::max({gains[0], gains[1], gains[2]}), 100.0f);
    EXPECT_LT(gains[2], 100.0f);
}

TEST(MonCalibGains, MonitorGainLoopConvergesOrStopsAtItsLimit)
{
    struct Case {
        const char* what;
        float luminance;
        bool stuck;
        int cancelAfter;
        int16_t result;
    } const cases[] = {
        {"reaches the white", 0.0f, false, -1, 0},
        {"gains that never change", 0.0f, true, -1, kMonCalErrGainLimit},
        {"luminance beyond the monitor", 400.0f, false, -1, kMonCalErrGainLimit},
        {"cancelled", 0.0f, false, 2, kMonCalErrCancelled},
    };
    for (const Case& c : cases) {
        Bench bench(true);
        Engine e(bench);
        QuietOutput quiet;
        CalibrationConstants constants;
        constants.whiteIterations = 12;
        setCalibrationConstants(&constants);
        bench.mMonitor.mStuck = c.stuck;
        gCancelAfter = c.cancelAfter;
        e.engine.mSetWhitePoint(0.3127f, 0.3290f);
        const XYZCol measuredWhite = bench.read(255, 255, 255);
        e.engine.mSetWhiteForConv(&measuredWhite);
        e.engine.mSetWhitePointSpectralProc(whiteSpectrumHook, nullptr);
        XYZCol out{};
        EXPECT_EQ(e.engine.mMeasureRepeatRGB(&out, c.luminance, true), c.result) << c.what;
        EXPECT_EQ(gWhiteSpectrumReports, 1) << c.what;
        if (c.result == 0) {
            EXPECT_LT(deltaAB(bench.read(255, 255, 255), 0.3127f, 0.3290f), 1.0f) << c.what;
            EXPECT_FLOAT_EQ(e.engine.fDDCGains[2], bench.mMonitor.mGains.B) << c.what;
        }
        if (c.stuck) {
            EXPECT_EQ(bench.mMonitor.mIncRGBCalls, constants.whiteIterations + 1) << c.what;
        }
        if (c.luminance > 0.0f) {
            EXPECT_GT(e.engine.fDDCBrightness, 0.99f) << c.what;
            EXPECT_GT(std::max({e.engine.fDDCGains[0], e.engine.fDDCGains[1], e.engine.fDDCGains[2]}), 0.99f);
        }
        CalibrationConstants defaults;
        setCalibrationConstants(&defaults);
    }
}

TEST(MonCalibLive, ReadOutsAndRepeatedMeasurement)
{
    Bench bench;
    Engine e(bench);
    QuietOutput quiet;
    // Mode 3: one measurement, reported, then the loop ends.
    e.engine.mSetBrightnessProc(brightnessHook, nullptr);
    const XYZCol reference = bench.read(255, 255, 255);
    bench.mReadings = 0;
    EXPECT_EQ(e.engine.mIterateOnWhiteI(&reference, false), 0);
    EXPECT_EQ(bench.mReadings, 1);
    EXPECT_EQ(gBrightnessReports, 1);
    // Mode 5 goes on until cancelled, and then reports the white's spectrum.
    e.engine.mSetWhitePointSpectralProc(whiteSpectrumHook, nullptr);
    gCancelAfter = gCancelAsked + 6;
    XYZCol out{};
    EXPECT_EQ(e.engine.mMeasureRepeat(&out, nullptr, 5, false), kMonCalErrCancelled);
    EXPECT_EQ(gWhiteSpectrumReports, 1);
    EXPECT_NEAR(out.Y, 180.2f, 0.1f);
    // The current colour: nothing without a measured-patch hook, else 301 measurements.
    gCancelAfter = -1;
    EXPECT_EQ(e.engine.mMeasureLoopOnCurrent(), -1);
    e.engine.mSpectralProc(patchHook);
    bench.mReadings = 0;
    EXPECT_EQ(e.engine.mMeasureLoopOnCurrent(), 0);
    EXPECT_EQ(bench.mReadings, 301);
    EXPECT_EQ(gPatchReports, 300);
}

TEST(MonCalibGray, BlackAndContrastTargetsAskTheUser)
{
    struct Case {
        const char* what;
        float blackLuminance;
        int32_t contrast;
        int16_t answer;
        int16_t result;
        int kind; // asked, -1 not asked
        float blackAfter;
        int32_t contrastAfter;
    } const cases[] = {
        {"black reachable", 1.0f, 0, 1, 0, -1, 1.0f, 0},
        {"black too low, accepted", 0.2f, 0, 1, 0, 1, 0.5f, 0},
        {"black too low, cancelled", 0.2f, 0, 2, kMonCalErrCancelled, 1, 0.2f, 0},
        {"contrast too high, accepted", 0.0f, 1000, 1, 0, 2, 0.5f, 200},
        {"minimum black asks nothing", -1.0f, 0, 1, 0, -1, -1.0f, 0},
    };
    for (const Case& c : cases) {
        resetHooks();
        MonCalib engine("display", nullptr, nullptr, nullptr);
        QuietOutput quiet;
        engine.mSetLightnessCalibration(false);
        engine.mTargetProcs(nullptr, failedHook);
        gFailedAnswer = c.answer;
        // A plain grey table of gamma 2.2 between 0.5 and 100 cd/m2.
        engine.fGrayLUT.count = 11;
        for (int i = 0; i <= 10; ++i)
            engine.fGrayLUT.entry[i] = {float(i) * 10.0f, 0.5f + 99.5f * std::pow(float(i) / 10.0f, 2.2f)};
        engine.fBlackXYZ = {0.48f, 0.5f, 0.41f};
        engine.fLabWhite = engine.fWhiteForConv = whiteAt(0.3457f, 0.3585f, 100.0f);
        engine.mBlackSetup(true, c.blackLuminance, c.contrast);
        EXPECT_EQ(engine.mSetGammaAdjust(nullptr, 2.2f), c.result) << c.what;
        EXPECT_EQ(gFailedKind, c.kind) << c.what;
        EXPECT_NEAR(engine.fBlackLuminance, c.blackAfter, 1e-4) << c.what;
        EXPECT_EQ(engine.fContrastRatio, c.contrastAfter) << c.what;
        if (c.result == 0) {
            // The luminance curve maps each level to the one giving the target luminance.
            EXPECT_EQ(engine.fLumCurve->mNumPoints, 11) << c.what;
            EXPECT_FLOAT_EQ(engine.fLumCurve->mPointX[10], 100.0f) << c.what;
            EXPECT_NEAR(engine.fLumCurve->mPointY[10], 100.0f, 0.5f) << c.what;
        }
    }
}

TEST(MonCalibGray, GreyPointsBalanceAlongTheGamma)
{
    for (float gamma : {2.2f, 2.222f}) {
        Bench bench;
        Engine e(bench);
        QuietOutput quiet;
        MonCalib& engine = e.engine;
        engine.mSetLightnessCalibration(false);
        long count = 0;
        std::vector<RGB16Col> table(kMonPatchTableSize);
        ASSERT_EQ(engine.mSetup(nullptr, &count, table.data(), true, false), 0);
        // The grey scale through the table loaded now (the identity).
        const int greys = ApplicationServices::grayScalePatchesCount[0];
        for (int i = 0; i < greys; ++i) {
            const float v = table[size_t(i)].R / 257.0f;
            const XYZCol xyz = bench.read(v, v, v);
            LABCol lab{};
            ASSERT_EQ(engine.mMeasurement(&table[size_t(i)], &xyz, &lab, nullptr, i), 0);
        }
        const auto& p = bench.mDisplay.params();
        engine.mSetWhitePoint(p.white[0], p.white[1]);
        const XYZCol white = bench.read(255, 255, 255);
        engine.mSetWhiteForConv(&white);
        engine.mBlackSetup(true, -1.0f, 0);
        ASSERT_EQ(engine.mSetGammaAdjust(nullptr, gamma), 0);

        const int begin = ApplicationServices::grayScalePatchesCount[5];
        const int end = ApplicationServices::grayScalePatchesCount[6];
        for (int n = 0; n <= end - begin; ++n) {
            const int j = end - begin - n;
            const float level = engine.fMonCurves[0]->mPointX[j];
            bench.show(level * 2.55f, level * 2.55f, level * 2.55f);
            const int before = bench.mReadings;
            ASSERT_EQ(engine.mSetGray(nullptr, &engine.fWhiteForConv, int16_t(n)), 0) << j;
            if (level >= 100.0f) {
                // The full-level point has no tone to meet: its white is balanced at once
                // and stays where the white loop left it.
                EXPECT_LE(bench.mReadings - before, 2) << gamma;
                for (auto* curve : engine.fMonCurves)
                    EXPECT_FLOAT_EQ(curve->mPointY[j], 100.0f) << gamma;
            }
        }
        // Mid greys now follow the target tone curve above the black and keep the white's hue.
        const float B = engine.fBlackXYZ.Y, W = engine.fWhiteForConv.Y;
        for (int j = 4; j <= 10; j += 3) {
            const float level = engine.fMonCurves[0]->mPointX[j];
            const XYZCol grey = bench.read(level * 2.55f, level * 2.55f, level * 2.55f);
            const double c = level / 100.0;
            const double target =
                gamma == 2.2f ? std::pow(c, 2.2) : (c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
            EXPECT_NEAR((grey.Y - B) / (W - B), target, 0.03 * target + 0.002) << gamma << " point " << j;
            LABCol lab{};
            XYZ2Lab(grey, &lab, engine.fLabWhite);
            EXPECT_LT(std::hypot(lab.a, lab.b), 0.5f) << gamma << " point " << j;
        }
    }
}
