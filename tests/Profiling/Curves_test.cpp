// Tone curves: identity ramps, gamma and sRGB tables, head and tail handling, interpolation,
// copying and inversion.
#include <gtest/gtest.h>

#include <limits>

#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "Profiling/Curves.h"

namespace {

// The curve made afresh through these control points (in per cent, x then y), its tables
// computed.
void throughPoints(Curves& curve, std::initializer_list<std::pair<float, float>> points)
{
    curve.mInit(false);
    int i = 0;
    for (const auto& point : points) {
        curve.mPointX[i] = point.first;
        curve.mPointY[i] = point.second;
        ++i;
    }
    curve.mNumPoints = static_cast<int16_t>(i);
    curve.mCompute();
}

TEST(Curves, CountConstructorGivesIdentityRamp)
{
    int16_t err = -1;
    Curves curve(256, &err);
    ASSERT_EQ(err, 0);
    EXPECT_FLOAT_EQ(curve.mTableMax, 255.0f);
    EXPECT_FLOAT_EQ(curve.mGamma, -1.0f);
    for (int e = 0; e < 256; ++e)
        ASSERT_EQ(curve.mTable16[e], e) << "entry " << e;
}

// Each segment is sampled a little past its end point (t up to 1.01), so the entry where the
// next segment starts averages the samples it gets again: a dip of under 0.1 % of the range
// at each inner control point, and exact elsewhere within a step.
TEST(Curves, IdentityRampForEveryTableSizeClass)
{
    // One size from each sampling-step class.
    for (int64_t count : {256, 4096, 65536}) {
        int16_t err = -1;
        Curves curve(0, 1.0f, count, 65535, &err);
        ASSERT_EQ(err, 0);
        double worst = 0.0;
        for (int64_t e = 0; e < count; ++e) {
            const double expected = 65535.0 * e / (count - 1);
            worst = std::max(worst, std::fabs(curve.mTable16[e] - expected));
        }
        EXPECT_LE(worst, 0.001 * 65535.0) << count << " entries";
    }
}

TEST(Curves, GammaAndSrgb)
{
    int16_t err;
    Curves linear(2, 1.0f, 256, 255, &err);
    ASSERT_EQ(err, 0);
    for (int e = 0; e < 256; ++e)
        ASSERT_EQ(linear.mTable16[e], e);

    Curves srgb(2, 2.222f, 4096, 65535, &err);
    ASSERT_EQ(err, 0);
    struct Probe {
        int entry;
    } const probes[] = {{0}, {100}, {165}, {1000}, {2048}, {4095}};
    for (const auto& p : probes) {
        const double r = srgb.mTable[p.entry] / 65535.0;
        const double expected = r <= 0.04045 ? r / 12.92 : std::pow((r + 0.055) / 1.055, 2.4);
        EXPECT_NEAR(srgb.mTable16[p.entry], expected * 65535.0, 1.0) << "entry " << p.entry;
    }
    // Not the power 2.222: in the linear segment the two differ by far more than a step.
    const double r = srgb.mTable[100] / 65535.0;
    EXPECT_GT(std::fabs(srgb.mTable16[100] - std::pow(r, 2.222) * 65535.0), 10.0);

    Curves kindZero(0, 2.2f, 256, 255, &err);
    ASSERT_EQ(err, 0);
    EXPECT_FLOAT_EQ(kindZero.mGamma, -1.0f);
    EXPECT_EQ(kindZero.mTable16[128], 128) << "kind 0 applies no gamma";
}

TEST(Curves, SinglePointFillsHeadOnly)
{
    int16_t err;
    Curves curve(256, &err);
    ASSERT_EQ(err, 0);
    curve.mInit(false);
    curve.mPointX[0] = 50.0f; // table x 127.5
    curve.mPointY[0] = 40.7f; // truncated to 40 on the point scale
    curve.mNumPoints = 1;
    curve.mCompute();
    for (int e = 0; e <= 127; ++e)
        ASSERT_FLOAT_EQ(curve.mTable[e], 40.0f * 255.0f / 100.0f) << e;
    for (int e = 128; e < 256; ++e) {
        ASSERT_FLOAT_EQ(curve.mTable[e], -999999.0f) << e;
        ASSERT_EQ(curve.mTable16[e], 0) << e;
    }
}

TEST(Curves, HeadTailAndClamping)
{
    int16_t err;
    Curves curve(0, 1.0f, 256, 255, &err);
    ASSERT_EQ(err, 0);
    // Points from x 20 to 80 whose middle overshoots the output range.
    const float xs[] = {20.0f, 40.0f, 60.0f, 80.0f};
    const float ys[] = {10.5f, 100.0f, 100.0f, 30.0f};
    for (int i = 0; i < 4; ++i) {
        curve.mPointX[i] = xs[i];
        curve.mPointY[i] = ys[i];
    }
    curve.mNumPoints = 4;
    curve.mCompute();
    const float head = 10.0f * 255.0f / 100.0f; // 10.5 truncated to 10
    for (int e = 0; e < 50; ++e)
        EXPECT_FLOAT_EQ(curve.mTable[e], head) << e;
    const float tail = 30.0f * 255.0f / 100.0f;
    for (int e = 204; e < 256; ++e)
        EXPECT_FLOAT_EQ(curve.mTable[e], tail) << e;
    bool overshoot = false;
    for (int e = 0; e < 256; ++e) {
        overshoot = overshoot || curve.mTable[e] > 255.0f;
        EXPECT_LE(curve.mTable16[e], 255) << e;
    }
    EXPECT_TRUE(overshoot) << "the float table keeps values beyond the table range";
}

TEST(Curves, OutputRescale)
{
    int16_t err;
    Curves curve(256, &err);
    ASSERT_EQ(err, 0);
    curve.mOutScaleMin = 20.0f;
    curve.mOutScaleMax = 60.0f;
    curve.mCompute();
    EXPECT_NEAR(curve.mTable16[0], 51, 1);    // 20 % of 255
    EXPECT_NEAR(curve.mTable16[255], 153, 1); // 60 % of 255
    EXPECT_FLOAT_EQ(curve.mOutScaleMin, 20.0f) << "the rescale range stays as set";
}

TEST(Curves, Interpolate)
{
    int16_t err;
    Curves curve(10, &err);
    ASSERT_EQ(err, 0);
    for (int e = 0; e < 10; ++e)
        curve.mTable[e] = static_cast<float>(e * e);
    EXPECT_FLOAT_EQ(curve.mInterpolate(2.25f), 0.75f * 4.0f + 0.25f * 9.0f);
    EXPECT_FLOAT_EQ(curve.mInterpolate(9.7f), 81.0f);
    EXPECT_FLOAT_EQ(curve.mInterpolate(500.0f), 81.0f);
    EXPECT_FLOAT_EQ(curve.mInterpolate(std::numeric_limits<float>::infinity()), 81.0f);
    EXPECT_FLOAT_EQ(curve.mInterpolate(-3.0f), 0.0f) << "never reads before the table";
}

TEST(Curves, CopyIntoSmallerCurveDoesNotOverrun)
{
    int16_t err;
    Curves big(4096, &err);
    ASSERT_EQ(err, 0);
    Curves small(16, &err);
    ASSERT_EQ(err, 0);
    big.mCopy(small);
    EXPECT_EQ(small.mCount, 4096);
    EXPECT_EQ(small.mTable16[4095], big.mTable16[4095]);
    EXPECT_FLOAT_EQ(small.mTableMax, 15.0f) << "the destination keeps its own maximum";
}

TEST(InvertCurves, ExchangesPointsAndMirrorsTable)
{
    int16_t err;
    std::vector<Curves> src, dst;
    src.emplace_back(256, &err);
    ASSERT_EQ(err, 0);
    dst.emplace_back(256, &err);
    ASSERT_EQ(err, 0);
    Curves& forward = src[0];
    throughPoints(forward, {{0.0f, 0.0f}, {50.0f, 25.0f}, {100.0f, 100.0f}});

    InvertCurves(src.data(), dst.data(), 1);
    Curves& inverse = dst[0];
    for (int e = 0; e < 256; ++e)
        ASSERT_EQ(inverse.mTable16[e], 255 - forward.mTable16[e]) << e;
    EXPECT_FLOAT_EQ(inverse.mPointX[1], 25.0f);
    EXPECT_FLOAT_EQ(inverse.mPointY[1], 50.0f);

    inverse.mCompute();
    Curves expected(256, &err);
    ASSERT_EQ(err, 0);
    throughPoints(expected, {{0.0f, 0.0f}, {25.0f, 50.0f}, {100.0f, 100.0f}});
    for (int e = 0; e < 256; ++e)
        ASSERT_EQ(inverse.mTable16[e], expected.mTable16[e]) << e;
}

TEST(Curves, DegenerateSettingsFinishWithoutGarbage)
{
    int16_t err;
    Curves curve(256, &err);
    ASSERT_EQ(err, 0);
    curve.mStepFactor = 0; // would never advance the sampling
    curve.mInMax = 0.0f;   // empty input range: every x is infinite or undefined
    curve.mCompute();
    for (int e = 0; e < 256; ++e)
        ASSERT_LE(curve.mTable16[e], 255) << e;

    Curves gamma(2, 2.2f, 16, 0, &err); // a table maximum of 0
    ASSERT_EQ(err, 0);
    for (int e = 0; e < 16; ++e)
        ASSERT_EQ(gamma.mTable16[e], 0) << e;
}

TEST(Curves, ReinitialisingKeepsWorking)
{
    int16_t err;
    Curves curve(256, &err);
    ASSERT_EQ(err, 0);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(curve.mInit(true), 0);
    EXPECT_EQ(curve.mTable16[200], 200);
}

} // namespace
