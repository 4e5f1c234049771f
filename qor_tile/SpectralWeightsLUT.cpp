#include "qor_tile/SpectralWeightsLUT.h"

#include <algorithm>
#include <cstring>

#include "Profiling/spectral.h"
#include "qor_2D/Bitmap.h"

namespace {

constexpr int32_t kRangeStart = 400;
constexpr int32_t kRangeEnd = 700;
constexpr int32_t kRangeStep = 10;
constexpr int32_t kTableRows = 40;

} // namespace

SpectralWeightsLUT::~SpectralWeightsLUT() { delete mWeights; }

void SpectralWeightsLUT::doSetupFor(const Bitmap& layout, int32_t illuminantIndex)
{
    if (illuminantIndex < 0 || illuminantIndex >= kIlluminantSlots)
        return;
    const ILLUM_COEFFS* illuminant = Illuminants[illuminantIndex];
    const XYZ_COEFFS* observer = Observers[kObserver2];
    if (!illuminant || !illuminant->values || illuminant->interval <= 0 || !observer || observer->interval <= 0)
        return;

    SPECTRUM power{};
    Illu2Spectral(*illuminant, &power);
    const int32_t start = std::max({kRangeStart, observer->start, illuminant->start});
    const int32_t end = std::min({kRangeEnd, observer->end, illuminant->end});
    if (end < start)
        return;
    const int32_t count = (end - start) / kRangeStep + 1;

    // D65 has its own white; every other illuminant is treated as D50.
    if (illuminantIndex == kIlluminantD65) {
        mWhiteFactors[0] = 1.05207777f;
        mWhiteFactors[1] = 1.0f;
        mWhiteFactors[2] = 0.918189287f;
    } else {
        mWhiteFactors[0] = 1.03712928f;
        mWhiteFactors[1] = 1.0f;
        mWhiteFactors[2] = 1.21226823f;
    }

    delete mWeights;
    mWeights = new Bitmap();
    mWeights->setData(count + 1, kTableRows, 4, 32, nullptr, true);
    std::memset(mWeights->data, 0, size_t(mWeights->byteCount));
    mWeights->isFloat = true;
    mWeights->channelCount = 4;

    double sums[3] = {0, 0, 0};
    auto* row = reinterpret_cast<float*>(mWeights->data);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t nm = start + i * kRangeStep;
        const int32_t o = (nm - observer->start) / observer->interval;
        const int32_t e = (nm - illuminant->start) / illuminant->interval;
        const double energy = e < kSpectrumValues ? power.values[e] : 0.0;
        for (int c = 0; c < 3; ++c) {
            const double bar = observer->values[o][c];
            row[4 * i + c] = float(bar * energy / 100.0);
            sums[c] += bar;
        }
    }
    for (int c = 0; c < 3; ++c)
        mNormalizer[c] = sums[c] > 0 ? float(1.0 / sums[c]) : 0.0f;
    mSetupWidth = layout.width;
    mWeightCount = count;
}
