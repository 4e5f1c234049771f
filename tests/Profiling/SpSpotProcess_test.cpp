// The spectral spot process: grey level, synthesised series, the 35-row layer with and without
// a tint floor, rescaling to the proof's paper and the solid spectrum.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Profiling/SpSpotProcess.h"

using testing::HasSubstr;

namespace {

constexpr int kStart = 380, kEnd = 730, kInterval = 10, kBands = 36;

double paperValue(int k) { return 88.0 + 0.1 * k; }
// Reflectance of the ink at a tint over a background that reflects `background` times the paper.
double inkValue(int k, double tint, double background)
{
    const double solid = 8.0 + 60.0 * (k > 25 ? 1.0 : 0.0);
    return background * (paperValue(k) + (solid - paperValue(k)) * tint / 100.0);
}

G_COLOR row(const std::string& control, float tint, double background = 1.0)
{
    G_COLOR r{};
    std::memcpy(r.control, control.c_str(), std::min(control.size(), sizeof r.control - 1));
    r.dE2000 = tint;
    r.spectrum.start = kStart;
    r.spectrum.end = kEnd;
    r.spectrum.interval = kInterval;
    for (int k = 0; k < kBands; ++k)
        r.spectrum.values[k] = inkValue(k, tint, background);
    return r;
}

// A spot as a library lists it: bare paper first, then tints 0..100 by 10 on paper, over
// grey and over black.
std::vector<G_COLOR> fullSpot()
{
    std::vector<G_COLOR> rows{row("PAPER_0", 0)};
    for (int t = 0; t <= 100; t += 10) {
        rows.push_back(row("PAPER_" + std::to_string(t), float(t)));
        rows.push_back(row("GREY_" + std::to_string(t), float(t), 0.4));
        rows.push_back(row("BLACK_" + std::to_string(t), float(t), 0.05));
    }
    return rows;
}

SPECTRUM paperSpectrum(double scale)
{
    SPECTRUM s{kStart, kEnd, kInterval, {}};
    for (int k = 0; k < kBands; ++k)
        s.values[k] = paperValue(k) * scale;
    return s;
}

} // namespace

TEST(SpSpotProcess, GreyLevelIsTheBlackTintNearestFifty)
{
    struct Case {
        std::vector<float> blacks;
        float expected;
    } const cases[] = {
        {{0, 25, 50, 75, 100}, 50},
        {{0, 45, 55}, 45},
        {{70, 55}, 70},
        {{}, -50},
    };
    for (const Case& c : cases) {
        std::vector<G_COLOR> rows{row("PAPER_0", 0), row("GREY_50", 50, 0.4)};
        for (float b : c.blacks)
            rows.push_back(row("BLACK_" + std::to_string(int(b)), b, 0.05));
        SpSpotProcess process;
        ASSERT_EQ(process.mInit(rows.data(), int32_t(rows.size())), 0);
        EXPECT_FLOAT_EQ(process.mGreyLevel, c.expected) << testing::PrintToString(c.blacks);
        EXPECT_EQ(process.mRowCount, int32_t(rows.size()));
        EXPECT_EQ(process.mBandCount, kBands);
    }
}

TEST(SpSpotProcess, InitRejectsGridsItCannotHold)
{
    struct Case {
        int start, end, interval;
        int16_t code;
        int32_t bands;
    } const cases[] = {
        {380, 730, 10, 0, 36}, {380, 1570, 10, 0, 120}, {380, 1580, 10, -2, 0},
        {730, 380, 10, -1, 0}, {380, 730, 0, -1, 0},
    };
    for (const Case& c : cases) {
        G_COLOR first = row("PAPER_0", 0);
        first.spectrum.start = c.start;
        first.spectrum.end = c.end;
        first.spectrum.interval = c.interval;
        SpSpotProcess process;
        EXPECT_EQ(process.mInit(&first, 1), c.code) << c.start << ".." << c.end << "/" << c.interval;
        EXPECT_EQ(process.mBandCount, c.bands);
    }
}

TEST(SpSpotProcess, PaperOnlySpotSynthesisesBlackAndGrey)
{
    std::vector<G_COLOR> rows{row("PAPER_0", 0), row("PAPER_0", 0), row("PAPER_50", 50), row("PAPER_100", 100)};
    SpSpotProcess process;
    ASSERT_EQ(process.mInit(rows.data(), int32_t(rows.size())), 0);
    testing::internal::CaptureStderr();
    ASSERT_EQ(process.mComputeParams(), 0);
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_THAT(messages, HasSubstr("SpectralSpotProcess, no blacks, will be synthesized\n"));
    EXPECT_THAT(messages, HasSubstr("SpectralSpotProcess, no greys, will be synthesized\n"));
    EXPECT_FLOAT_EQ(process.mGreyLevel, 50.0f);

    for (int k : {0, 17, 35}) {
        const Curves& paper = *process.mPaperCurves[k];
        const Curves& black = *process.mBlackCurves[k];
        const Curves& grey = *process.mGreyCurves[k];
        ASSERT_EQ(paper.mNumPoints, 4);
        ASSERT_EQ(black.mNumPoints, 4);
        ASSERT_EQ(grey.mNumPoints, 4);
        EXPECT_FLOAT_EQ(black.mPointX[0], 0.0f);
        EXPECT_FLOAT_EQ(black.mPointY[0], 2.0f);
        for (int p = 1; p < 4; ++p) {
            EXPECT_FLOAT_EQ(black.mPointX[p], paper.mPointX[p]);
            EXPECT_FLOAT_EQ(black.mPointY[p], paper.mPointY[p] / 20.0f);
        }
        for (int p = 0; p < 4; ++p) {
            EXPECT_FLOAT_EQ(grey.mPointX[p], paper.mPointX[p]);
            EXPECT_NEAR(grey.mPointY[p], black.mPointY[p] + (paper.mPointY[p] - black.mPointY[p]) / 3.0, 1e-4);
        }
    }
}

TEST(SpSpotProcess, SpotWithoutPaperRowsAppendsNothing)
{
    std::vector<G_COLOR> rows{row("GREY_0", 0, 0.4), row("BLACK_0", 0, 0.05)};
    SpSpotProcess process;
    ASSERT_EQ(process.mInit(rows.data(), int32_t(rows.size())), 0);
    std::vector<SPECTRUM> out;
    SPECTRUM paper = paperSpectrum(1.0), second = paperSpectrum(1.0);
    EXPECT_EQ(process.mGet2DLayer(out, 32, paper, second), -2);
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(process.mComputed);
    // Too few steps per ramp is refused before anything is computed.
    EXPECT_EQ(process.mGet2DLayer(out, 1, paper, second), -1);
    EXPECT_TRUE(out.empty());
}

// With the proof's paper equal to the library's, every value is 200 times the reflectance the
// curves predict: the measured rows where the ramps meet them, paper to black across a layer.
TEST(SpSpotProcess, LayerHoldsThirtyFiveRampsOnTheReferenceGrid)
{
    const auto rows = fullSpot();
    SpSpotProcess process;
    ASSERT_EQ(process.mInit(rows.data(), int32_t(rows.size())), 0);
    std::vector<SPECTRUM> out(1);
    SPECTRUM paper = paperSpectrum(1.0), second = paperSpectrum(0.5);
    ASSERT_EQ(process.mGet2DLayer(out, 32, paper, second), 0);
    EXPECT_TRUE(process.mComputed);
    ASSERT_EQ(out.size(), 1u + 1120u);
    for (size_t i = 1; i < out.size(); ++i) {
        ASSERT_EQ(out[i].start, kStart);
        ASSERT_EQ(out[i].end, kEnd);
        ASSERT_EQ(out[i].interval, kInterval);
    }
    const auto at = [&](int rampRow, int i) -> const SPECTRUM& { return out[1 + size_t(rampRow) * 32 + size_t(i)]; };
    // Values pass whole-percent table steps, so a prediction lies within about one percent.
    const double tolerance = 200.0 * 1.0;
    for (int k : {0, 20, 30}) {
        EXPECT_NEAR(at(0, 0).values[k], 200.0 * inkValue(k, 0, 1.0), tolerance);
        EXPECT_NEAR(at(0, 31).values[k], 200.0 * inkValue(k, 100, 1.0), tolerance);
        EXPECT_NEAR(at(1, 31).values[k], 200.0 * inkValue(k, 100, 0.4), tolerance);
        EXPECT_NEAR(at(2, 0).values[k], 200.0 * inkValue(k, 0, 0.05), tolerance);
        // Layer of tint step 0: paper at darkness 0, the black background at darkness 100.
        EXPECT_NEAR(at(3, 0).values[k], 200.0 * inkValue(k, 0, 1.0), tolerance);
        EXPECT_NEAR(at(3, 31).values[k], 200.0 * inkValue(k, 0, 0.05), tolerance);
        // Layer of the last tint step, over the paper: the solid.
        EXPECT_NEAR(at(34, 0).values[k], 200.0 * inkValue(k, 100, 1.0), tolerance);
    }
    // Both spectra end on the reference grid.
    EXPECT_EQ(second.interval, kInterval);

    // A later call reuses the curves; a proof paper at half the library's halves every value.
    std::vector<SPECTRUM> half;
    SPECTRUM halfPaper = paperSpectrum(0.5);
    ASSERT_EQ(process.mGet2DLayer(half, 32, halfPaper, second), 0);
    ASSERT_EQ(half.size(), 1120u);
    for (int k : {0, 35})
        EXPECT_NEAR(half[500].values[k], out[501].values[k] / 2.0, 1e-9);
}

TEST(SpSpotProcess, TintFloorHoldsTheLowRampsAndLayers)
{
    const auto rows = fullSpot();
    SpSpotProcess process;
    ASSERT_EQ(process.mInit(rows.data(), int32_t(rows.size())), 0);
    SPECTRUM paper = paperSpectrum(1.0), second = paperSpectrum(1.0);
    std::vector<SPECTRUM> plain, floored;
    ASSERT_EQ(process.mGet2DLayer(plain, 32, paper, second), 0);
    ASSERT_EQ(process.mGet2DLayer(floored, 32, paper, second, 10.0f), 0);
    ASSERT_EQ(floored.size(), 1120u);

    const auto same = [](const SPECTRUM& a, const SPECTRUM& b) {
        return std::memcmp(a.values, b.values, sizeof a.values) == 0;
    };
    for (int ramp = 0; ramp < 3; ++ramp) {
        const Curves* const* curves =
            ramp == 0 ? process.mPaperCurves : (ramp == 1 ? process.mGreyCurves : process.mBlackCurves);
        // Tints 0, 3.2, 6.5 and 9.7 all read entry 26, the value at tint 10.
        for (int i = 0; i < 4; ++i) {
            const SPECTRUM& s = floored[size_t(ramp) * 32 + size_t(i)];
            EXPECT_NEAR(s.values[5], curves[5]->mTable[26] * 200.0 / 2.55, 1e-3) << ramp << "/" << i;
        }
        for (int i = 4; i < 32; ++i)
            EXPECT_TRUE(same(floored[size_t(ramp) * 32 + size_t(i)], plain[size_t(ramp) * 32 + size_t(i)]));
    }
    // Layer steps 0..3 repeat step 3; later steps are unchanged.
    for (int t = 0; t < 32; ++t) {
        const int source = std::max(t, 3);
        for (int i = 0; i < 32; i += 7)
            EXPECT_TRUE(same(floored[size_t(3 + t) * 32 + size_t(i)], plain[size_t(3 + source) * 32 + size_t(i)]))
                << "t=" << t << " i=" << i;
    }
}

TEST(SpSpotProcess, SolidIsRescaledToTheProofPaper)
{
    auto rows = fullSpot();
    SpSpotProcess process;
    ASSERT_EQ(process.mInit(rows.data(), int32_t(rows.size())), 0);

    // The proof's paper at 5 nm is brought to the reference's 10 nm grid first.
    SPECTRUM paper{kStart, kEnd, 5, {}};
    for (int i = 0; i <= (kEnd - kStart) / 5; ++i)
        paper.values[i] = paperValue(i / 2) * 0.5;
    SPECTRUM second = paperSpectrum(1.0);
    std::vector<SPECTRUM> out;
    ASSERT_EQ(process.mGet1Spectrum(out, paper, second), 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(paper.interval, kInterval);
    for (int k = 0; k < kBands; ++k)
        EXPECT_NEAR(out[0].values[k], inkValue(k, 100, 1.0) * 100.0, 1e-9) << k;

    // Without a solid row, the fullest tint on paper stands in for it.
    std::vector<G_COLOR> partial{row("PAPER_0", 0), row("PAPER_80", 80), row("PAPER_40", 40)};
    SpSpotProcess other;
    ASSERT_EQ(other.mInit(partial.data(), int32_t(partial.size())), 0);
    SPECTRUM samePaper = paperSpectrum(1.0);
    ASSERT_EQ(other.mGet1Spectrum(out, samePaper, second), 0);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_NEAR(out[1].values[3], inkValue(3, 80, 1.0) * 200.0, 1e-9);
}

// Series longer than a curve holds are cut at its point limit, and a library paper that
// reflects nothing in a band never divides by zero.
TEST(SpSpotProcess, LongSeriesAndDarkPaperStayBounded)
{
    std::vector<G_COLOR> rows{row("PAPER_0", 0)};
    rows[0].spectrum.values[4] = 0.0;
    for (int i = 0; i < 150; ++i)
        rows.push_back(row("PAPER_" + std::to_string(i % 101), float(i) * 100.0f / 149.0f));
    SpSpotProcess process;
    ASSERT_EQ(process.mInit(rows.data(), int32_t(rows.size())), 0);
    std::vector<SPECTRUM> out;
    SPECTRUM paper = paperSpectrum(1.0), second = paperSpectrum(1.0);
    testing::internal::CaptureStderr();
    ASSERT_EQ(process.mGet2DLayer(out, 32, paper, second), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(process.mPaperCurves[0]->mNumPoints, Curves::kMaxPoints);
    for (const SPECTRUM& s : out)
        for (int k = 0; k < kBands; ++k)
            ASSERT_TRUE(std::isfinite(s.values[k]));
}

// Measured greys without blacks leave the grey level at -50, off the background axis: the
// background curves then run from the paper straight to the synthesised black.
TEST(SpSpotProcess, GreyLevelOffTheAxisIsLeftOutOfTheBackgroundCurves)
{
    std::vector<G_COLOR> rows{row("PAPER_0", 0)};
    for (int t = 0; t <= 100; t += 25) {
        rows.push_back(row("PAPER_" + std::to_string(t), float(t)));
        rows.push_back(row("GREY_" + std::to_string(t), float(t), 0.4));
    }
    SpSpotProcess process;
    ASSERT_EQ(process.mInit(rows.data(), int32_t(rows.size())), 0);
    EXPECT_FLOAT_EQ(process.mGreyLevel, -50.0f);
    std::vector<SPECTRUM> out;
    SPECTRUM paper = paperSpectrum(1.0), second = paperSpectrum(1.0);
    testing::internal::CaptureStderr();
    ASSERT_EQ(process.mGet2DLayer(out, 32, paper, second), 0);
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("no blacks"));
    EXPECT_FLOAT_EQ(process.mGreyLevel, -50.0f);
    const Curves& layer = *process.mLayerCurves[10][7];
    ASSERT_EQ(layer.mNumPoints, 2);
    EXPECT_FLOAT_EQ(layer.mPointX[0], 0.0f);
    EXPECT_FLOAT_EQ(layer.mPointX[1], 100.0f);
    // Darkness rises from paper to black: the layer never brightens on the way.
    for (size_t i = 3 * 32 + 1; i < out.size(); ++i) {
        if (i % 32 == 0)
            continue;
        EXPECT_LE(out[i].values[7], out[i - 1].values[7] + 1e-6) << i;
    }
}
