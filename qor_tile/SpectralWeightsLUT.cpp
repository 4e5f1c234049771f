/*
 * Runs the weight stage of SpectralConversion and keeps its result as row 0 of an owned bitmap.
 * Each successful set-up deletes the previous bitmap, so a copy of the mWeights pointer must not
 * be held across calls.
 */
#include "qor_tile/SpectralWeightsLUT.h"

#include <cstring>

#include "Profiling/spectral.h"
#include "qor_tile/SpectralConversion.h"
#include "qor_2D/Bitmap.h"

namespace {

constexpr int32_t kTableRows = 40;
constexpr float kDisplayGamma = 2.2f;

} // namespace

SpectralWeightsLUT::~SpectralWeightsLUT() { delete mWeights; }

void SpectralWeightsLUT::doSetupFor(const Bitmap& layout, int32_t illuminantIndex)
{
    // No image is needed, since only the weights are computed; the gamma does not affect them.
    SpectralConversion conversion(nullptr, layout.width * layout.height, layout.samplesPerPixel, kDisplayGamma, 0.0f);
    if (!conversion.computeWeightsFor(Illuminants, illuminantIndex, Observers, kObserver2))
        return;

    const int32_t count = conversion.mWeightCount;
    delete mWeights;
    mWeights = new Bitmap();
    mWeights->setData(count + 1, kTableRows, 4, 32, nullptr, true);
    std::memset(mWeights->data, 0, size_t(mWeights->byteCount));
    mWeights->isFloat = true;
    mWeights->channelCount = 4;
    // The weights are already packed as four floats per wavelength, like the bitmap's pixels. For
    // 31 weights the row is 32 wide and its last pixel stays 0.
    std::memcpy(mWeights->data, conversion.mWeights.get(), size_t(count) * 4 * sizeof(float));
    for (int c = 0; c < 3; ++c) {
        mNormalizer[c] = conversion.mNormalizer[c];
        mWhiteFactors[c] = conversion.mWhiteFactors[c];
    }
    mSetupWidth = layout.width;
    mWeightCount = count;
}
