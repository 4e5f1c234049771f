// The spectral spot process: per-band tint curves on paper, grey and black, background curves
// between them, and the spectra they predict, rescaled to the proof's paper.
#include "Profiling/SpSpotProcess.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr int16_t kOutOfMemory = -108;
constexpr int16_t kBadSpectrum = -1;
constexpr int16_t kNoData = -2;
// 100 / 31 as a 32-bit float: the tint of one step of the background layer.
constexpr float kLayerTintStep = 3.2258065f;
// Abscissas 0..100 map onto the 256-entry tables by this factor (a float, as the tables are).
constexpr float kTableScale = 2.55f;

// The row's control mark contains the text (the mark need not be terminated).
bool controlContains(const G_COLOR& row, const char* text)
{
    const size_t length = strnlen(row.control, kEntryControlLength);
    const size_t wanted = std::strlen(text);
    for (size_t i = 0; i + wanted <= length; ++i)
        if (std::memcmp(row.control + i, text, wanted) == 0)
            return true;
    return false;
}

// Entry round(x * 2.55) of a 256-entry table, rounded half away from zero, kept on the table.
int tableIndex(float x)
{
    const float scaled = x * kTableScale;
    if (!std::isfinite(scaled))
        return 0;
    const float rounded = std::round(scaled);
    return static_cast<int>(std::clamp(rounded, 0.0f, float(SpSpotProcess::kCurveEntries - 1)));
}

float tableValue(const Curves* curve, int index) { return curve && curve->mTable ? curve->mTable[index] : 0.0f; }

// Points of one series: the rows whose mark contains the text, at most a curve's worth.
std::vector<const G_COLOR*> seriesRows(const G_COLOR* rows, int32_t count, const char* text)
{
    std::vector<const G_COLOR*> result;
    for (int32_t i = 0; i < count && int(result.size()) < SpSpotProcess::kMaxSeriesRows; ++i)
        if (controlContains(rows[i], text))
            result.push_back(&rows[i]);
    return result;
}

void setPointsFromRows(Curves* curve, const std::vector<const G_COLOR*>& rows, int band)
{
    if (!curve)
        return;
    for (size_t i = 0; i < rows.size(); ++i) {
        curve->mPointX[i] = rows[i]->dE2000;
        curve->mPointY[i] = static_cast<float>(rows[i]->spectrum.values[band]);
    }
    curve->mNumPoints = static_cast<int16_t>(rows.size());
    curve->mCompute();
}

// One curve a band from the rows of a series; false, with nothing set, when there are none.
bool curvesFromSeries(const G_COLOR* rows, int32_t count, const char* text, Curves* const* curves, int bands)
{
    const auto series = seriesRows(rows, count, text);
    if (series.empty())
        return false;
    for (int k = 0; k < bands; ++k)
        setPointsFromRows(curves[k], series, k);
    return true;
}

// ratio[k] = proof paper / library paper x 200, with the proof paper on the reference grid. A
// band where the library paper reflects nothing keeps the proof's paper unscaled (200).
void paperRatio(SPECTRUM& paper, const SPECTRUM& reference, int bands, double* ratio)
{
    Spectral2Spectral(&paper, reference.start, reference.end, static_cast<int16_t>(reference.interval));
    for (int k = 0; k < bands; ++k)
        ratio[k] = reference.values[k] > 0.0 ? paper.values[k] * 200.0 / reference.values[k] : 200.0;
}

} // namespace

SpSpotProcess::SpSpotProcess() = default;

SpSpotProcess::~SpSpotProcess() { mDispose(); }

void SpSpotProcess::freeTintCurves()
{
    for (int k = 0; k < kMaxBands; ++k) {
        delete mPaperCurves[k];
        delete mBlackCurves[k];
        delete mGreyCurves[k];
        mPaperCurves[k] = mBlackCurves[k] = mGreyCurves[k] = nullptr;
    }
}

void SpSpotProcess::freeLayerCurves()
{
    for (auto& step : mLayerCurves)
        for (Curves*& curve : step) {
            delete curve;
            curve = nullptr;
        }
}

void SpSpotProcess::mDispose()
{
    delete[] mRows;
    mRows = nullptr;
    mRowCount = 0;
    freeTintCurves();
    freeLayerCurves();
    mComputed = false;
}

int16_t SpSpotProcess::mInit(const G_COLOR* rows, int32_t count)
{
    mDispose();
    mBandCount = 0;
    if (count < 0 || (count > 0 && !rows))
        count = 0;
    if (count > 0) {
        mRows = new (std::nothrow) G_COLOR[static_cast<size_t>(count)];
        if (!mRows)
            return kOutOfMemory;
        std::copy(rows, rows + count, mRows);
    }
    mRowCount = count;
    mComputed = false;

    // The grey background sits at the black tint nearest to 50 (the earlier row on a tie, and
    // the first one above 50 that is nearer ends the search).
    float d = 100.0f;
    for (int32_t i = 0; i < mRowCount; ++i) {
        if (!controlContains(mRows[i], "BLACK_"))
            continue;
        const float c = mRows[i].dE2000;
        if (d > std::fabs(50.0f - c))
            d = 50.0f - c;
    }
    mGreyLevel = 50.0f - d;

    if (mRowCount == 0)
        return 0;
    const SPECTRUM& first = mRows[0].spectrum;
    // A first row without a spectrum (no interval) cannot set the grid.
    if (first.interval <= 0)
        return kBadSpectrum;
    const int64_t steps = (int64_t(first.end) - first.start) / first.interval;
    if (steps < 0)
        return kBadSpectrum;
    if (steps > kMaxBands - 1)
        return kNoData;
    mBandCount = static_cast<int32_t>(steps + 1);
    return 0;
}

int16_t SpSpotProcess::mComputeParams()
{
    freeTintCurves();
    int16_t result = 0;
    for (int k = 0; k < mBandCount; ++k) {
        Curves** sets[3] = {&mPaperCurves[k], &mBlackCurves[k], &mGreyCurves[k]};
        for (Curves** slot : sets) {
            int16_t err = 0;
            *slot = new (std::nothrow) Curves(kCurveEntries, &err);
            if (!*slot)
                err = kOutOfMemory;
            if (err != 0) {
                delete *slot;
                *slot = nullptr;
                result = err;
            }
        }
    }
    if (mRowCount <= 0 || !mRows)
        return kNoData;
    mReference = mRows[0];

    const auto paper = seriesRows(mRows, mRowCount, "PAPER_");
    if (paper.empty())
        return kNoData;
    for (int k = 0; k < mBandCount; ++k)
        setPointsFromRows(mPaperCurves[k], paper, k);
    const int n = static_cast<int>(paper.size());

    if (!curvesFromSeries(mRows, mRowCount, "BLACK_", mBlackCurves, mBandCount)) {
        std::fprintf(stderr, "SpectralSpotProcess, no blacks, will be synthesized\n");
        for (int k = 0; k < mBandCount; ++k) {
            Curves* curve = mBlackCurves[k];
            if (!curve)
                continue;
            for (int p = 0; p < n; ++p) {
                curve->mPointX[p] = paper[size_t(p)]->dE2000;
                curve->mPointY[p] = p == 0 ? 2.0f : static_cast<float>(paper[size_t(p)]->spectrum.values[k]) / 20.0f;
            }
            curve->mNumPoints = static_cast<int16_t>(n);
            curve->mCompute();
        }
    }

    if (!curvesFromSeries(mRows, mRowCount, "GREY_", mGreyCurves, mBandCount)) {
        std::fprintf(stderr, "SpectralSpotProcess, no greys, will be synthesized\n");
        mGreyLevel = 50.0f;
        for (int k = 0; k < mBandCount; ++k) {
            Curves* curve = mGreyCurves[k];
            const Curves* blackCurve = mBlackCurves[k];
            if (!curve || !blackCurve)
                continue;
            // Paired by position; a black series shorter than the paper one repeats its last point.
            const int blackPoints = std::max<int>(blackCurve->mNumPoints, 1);
            for (int p = 0; p < n; ++p) {
                const float paperY = static_cast<float>(paper[size_t(p)]->spectrum.values[k]);
                const float blackY = blackCurve->mPointY[std::min(p, blackPoints - 1)];
                const float difference = paperY - blackY;
                curve->mPointX[p] = paper[size_t(p)]->dE2000;
                curve->mPointY[p] = static_cast<float>(double(difference) / 3.0 + double(blackY));
            }
            curve->mNumPoints = static_cast<int16_t>(n);
            curve->mCompute();
        }
    }
    return result;
}

int16_t SpSpotProcess::mCompute2DLayer()
{
    freeLayerCurves();
    // The grey point only stands between paper and black when its level does; otherwise the
    // curve runs straight from paper to black.
    const bool useGrey = mGreyLevel > 0.0f && mGreyLevel < 100.0f;
    for (int t = 0; t < kLayerSteps; ++t) {
        const int j = tableIndex(static_cast<float>(t) * kLayerTintStep);
        for (int k = 0; k < mBandCount; ++k) {
            int16_t err = 0;
            Curves* curve = new (std::nothrow) Curves(kCurveEntries, &err);
            if (!curve)
                return kOutOfMemory;
            mLayerCurves[t][k] = curve;
            if (err != 0)
                return err;
            const float paper = tableValue(mPaperCurves[k], j) / kTableScale;
            const float grey = tableValue(mGreyCurves[k], j) / kTableScale;
            const float black = tableValue(mBlackCurves[k], j) / kTableScale;
            int p = 0;
            curve->mPointX[p] = 0.0f;
            curve->mPointY[p++] = paper;
            if (useGrey) {
                curve->mPointX[p] = mGreyLevel;
                curve->mPointY[p++] = grey;
            }
            curve->mPointX[p] = 100.0f;
            curve->mPointY[p++] = black;
            curve->mNumPoints = static_cast<int16_t>(p);
            curve->mCompute();
        }
    }
    return 0;
}

int16_t SpSpotProcess::mGet2DLayer(std::vector<SPECTRUM>& out, int32_t n, SPECTRUM& paper, SPECTRUM& second)
{
    const int16_t code = layer(out, n, paper, false, 0.0f);
    if (code == 0)
        Spectral2Spectral(&second, mReference.spectrum.start, mReference.spectrum.end,
                          static_cast<int16_t>(mReference.spectrum.interval));
    return code;
}

int16_t SpSpotProcess::mGet2DLayer(std::vector<SPECTRUM>& out, int32_t n, SPECTRUM& paper, SPECTRUM& second,
                                   float minimumTint)
{
    const int16_t code = layer(out, n, paper, true, minimumTint);
    if (code == 0)
        Spectral2Spectral(&second, mReference.spectrum.start, mReference.spectrum.end,
                          static_cast<int16_t>(mReference.spectrum.interval));
    return code;
}

int16_t SpSpotProcess::layer(std::vector<SPECTRUM>& out, int32_t n, SPECTRUM& paper, bool floor, float minimumTint)
{
    if (n < 2 || n > kMaxStepsPerRamp)
        return kBadSpectrum;
    if (!mComputed) {
        int16_t code = mComputeParams();
        if (code == 0)
            code = mCompute2DLayer();
        if (code != 0)
            return code;
        mComputed = true;
    }

    double ratio[kMaxBands] = {};
    paperRatio(paper, mReference.spectrum, mBandCount, ratio);

    const float step = 100.0f / static_cast<float>(n - 1);
    int capIndex = -1;
    float cap = -1.0f;
    int firstLayer = 0;
    if (floor) {
        const float q = minimumTint / step;
        const float whole = std::trunc(q);
        cap = q - whole < 0.5f ? minimumTint : (whole + 1.0f) * step;
        capIndex = tableIndex(cap);
        const float layerFloor = std::trunc(cap / step);
        firstLayer =
            std::isfinite(layerFloor) ? static_cast<int>(std::clamp(layerFloor, 0.0f, float(kLayerSteps - 1))) : 0;
    }

    const auto emit = [&](Curves* const* curves, int index) {
        SPECTRUM spectrum = mReference.spectrum;
        for (int k = 0; k < mBandCount; ++k)
            spectrum.values[k] = double(tableValue(curves[k], index)) * ratio[k] / double(kTableScale);
        out.push_back(spectrum);
    };

    try {
        out.reserve(out.size() + size_t(kRampRows) * size_t(n));
        Curves* const* ramps[3] = {mPaperCurves, mGreyCurves, mBlackCurves};
        for (Curves* const* curves : ramps) {
            for (int i = 0; i < n; ++i) {
                const float x = static_cast<float>(i) * step;
                emit(curves, floor && x <= cap ? capIndex : tableIndex(x));
            }
        }
        for (int t = 0; t < kLayerSteps; ++t) {
            const int source = floor ? std::max(t, firstLayer) : t;
            for (int i = 0; i < n; ++i)
                emit(mLayerCurves[source], tableIndex(static_cast<float>(i) * step));
        }
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
    return 0;
}

int16_t SpSpotProcess::mGet1Spectrum(std::vector<SPECTRUM>& out, SPECTRUM& paper, SPECTRUM& second)
{
    if (mRowCount <= 0 || !mRows)
        return kNoData;
    // The solid on paper: the last "PAPER_100" row; without one the fullest tint on paper, and
    // without paper rows the library's paper itself.
    const G_COLOR* solid = nullptr;
    for (int32_t i = 0; i < mRowCount; ++i)
        if (controlContains(mRows[i], "PAPER_100"))
            solid = &mRows[i];
    if (!solid) {
        for (int32_t i = 0; i < mRowCount; ++i)
            if (controlContains(mRows[i], "PAPER_") && (!solid || mRows[i].dE2000 >= solid->dE2000))
                solid = &mRows[i];
    }
    if (!solid)
        solid = &mRows[0];

    const SPECTRUM& reference = mRows[0].spectrum;
    double ratio[kMaxBands] = {};
    paperRatio(paper, reference, mBandCount, ratio);
    Spectral2Spectral(&second, reference.start, reference.end, static_cast<int16_t>(reference.interval));
    SPECTRUM spectrum = solid->spectrum;
    for (int k = 0; k < mBandCount; ++k)
        spectrum.values[k] *= ratio[k];
    try {
        out.push_back(spectrum);
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
    return 0;
}
