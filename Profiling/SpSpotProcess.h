// The spectral model of one spot ink: tone curves per wavelength band over the ink's tints on
// paper, grey and black, and over background darkness, turned into spectra for any tint and
// background and rescaled from the library's paper to the proof's paper.
#pragma once

#include <cstdint>
#include <vector>

#include "Profiling/CollectData.h"
#include "Profiling/Curves.h"
#include "Profiling/spectral.h"

class SpSpotProcess {
public:
    static constexpr int kMaxBands = kSpectrumValues; // wavelength bands of one spectrum
    static constexpr int kLayerSteps = 32;            // tint steps of the background layer
    static constexpr int kRampRows = 3 + kLayerSteps; // spectra rows handed out per step count
    static constexpr int kCurveEntries = 256;
    static constexpr int kMaxSeriesRows = Curves::kMaxPoints;
    static constexpr int kMaxStepsPerRamp = 4096;

    SpSpotProcess();
    ~SpSpotProcess();
    SpSpotProcess(const SpSpotProcess&) = delete;
    SpSpotProcess& operator=(const SpSpotProcess&) = delete;

    // Copies the rows (the first is the library's bare paper) and sets the grey level and the
    // band count from the first row's spectrum. 0, -108 (memory), -1 (spectrum end before its
    // start, or no usable interval), -2 (more than 120 bands).
    int16_t mInit(const G_COLOR* rows, int32_t count);
    // Appends 35 x n spectra: the paper, grey and black ramps over tint, then 32 rows over
    // background darkness; paper and second are resampled in place to the reference grid.
    int16_t mGet2DLayer(std::vector<SPECTRUM>& out, int32_t n, SPECTRUM& paper, SPECTRUM& second);
    // The same, reading no tint below minimumTint.
    int16_t mGet2DLayer(std::vector<SPECTRUM>& out, int32_t n, SPECTRUM& paper, SPECTRUM& second, float minimumTint);
    // Appends the solid on paper rescaled to the proof's paper.
    int16_t mGet1Spectrum(std::vector<SPECTRUM>& out, SPECTRUM& paper, SPECTRUM& second);
    int16_t mComputeParams();
    int16_t mCompute2DLayer();
    void mDispose();

    int32_t mBandCount = 0;
    int32_t mRowCount = 0;
    float mGreyLevel = 0.0f;
    G_COLOR* mRows = nullptr;
    G_COLOR mReference{};
    Curves* mPaperCurves[kMaxBands] = {};
    Curves* mBlackCurves[kMaxBands] = {};
    Curves* mGreyCurves[kMaxBands] = {};
    Curves* mLayerCurves[kLayerSteps][kMaxBands] = {};
    bool mComputed = false;

private:
    int16_t layer(std::vector<SPECTRUM>& out, int32_t n, SPECTRUM& paper, bool floor, float minimumTint);
    void freeTintCurves();
    void freeLayerCurves();
};
