/*
 * Turns reflectance spectra into XYZ or display RGB in two stages. computeWeightsFor combines an
 * observer's curves with an illuminant's power over the wavelengths they share, and leaves
 * weights, normalisers and sample layout in the object. transformInto then sums each pixel's
 * samples against those weights. Until the first stage has succeeded once, the second returns
 * without writing. The gamma table is filled by the constructor and read only when a matrix is
 * given.
 */
#include "qor_tile/SpectralConversion.h"

#include <algorithm>
#include <cmath>

#include "Profiling/spectral.h"

void GammaTable::createIfNecessary(float gamma, float parameter)
{
    // A changed pair refills the same allocation, so a pointer from table() stays valid while the
    // bytes behind it change.
    if (mTable && gamma == mGamma && parameter == mParameter)
        return;
    if (!mTable)
        mTable = std::make_unique<uint8_t[]>(65536);
    mGamma = gamma;
    mParameter = parameter;
    // Gamma 0 falls back to a linear table. With gamma 2.2, entry 32768 is 0.5 to the power
    // 0.4545, about 0.730, times 255 plus 0.5, stored as 186.
    const double exponent = gamma != 0 ? 1.0 / gamma : 1.0;
    for (int32_t i = 0; i < 65536; ++i) {
        const double value = std::pow(i / 65536.0, exponent) * 255.0 + 0.5;
        mTable[i] = value > 255.0 ? 255 : uint8_t(value);
    }
}

SpectralConversion::SpectralConversion(const float* image, int32_t pixelCount, int32_t samplesPerPixel, float gamma,
                                       float parameter)
    : mSamplesPerPixel(samplesPerPixel), mPixelCount(pixelCount), mImage(image)
{
    mGammaTable.createIfNecessary(gamma, parameter);
}

SpectralConversion::~SpectralConversion() = default;

bool SpectralConversion::computeWeightsFor(const ILLUM_COEFFS* const* illuminants, int32_t illuminantIndex,
                                           const XYZ_COEFFS* const* observers, int32_t observerIndex)
{
    if (!illuminants || !observers || illuminantIndex < 0 || illuminantIndex >= kIlluminantSlots || observerIndex < 0 ||
        observerIndex >= kObserverSlots)
        return false;
    const ILLUM_COEFFS* illuminant = illuminants[illuminantIndex];
    const XYZ_COEFFS* observer = observers[observerIndex];
    if (!illuminant || !illuminant->values || illuminant->interval <= 0 || !observer || !observer->values ||
        observer->interval <= 0)
        return false;

    // Only wavelengths covered by the requested range and both tables are used, which keeps the
    // observer index below from going negative.
    const int32_t start = std::max({mStart, observer->start, illuminant->start});
    const int32_t end = std::min({mEnd, observer->end, illuminant->end});
    // The last way to fail; no member has been written yet, so a refused call leaves earlier
    // weights usable.
    if (end < start)
        return false;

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

    SPECTRUM power{};
    Illu2Spectral(*illuminant, &power);
    // Both ends count: 400 to 700 in steps of 10 makes 31 weights.
    const int32_t count = (end - start) / mInterval + 1;
    auto weights = std::make_unique<float[]>(size_t(count) * 4);
    double sums[3] = {0, 0, 0};
    for (int32_t i = 0; i < count; ++i) {
        const int32_t nm = start + i * mInterval;
        // Integer division takes the entry at or just below the wavelength, without interpolation:
        // a table from 380 in steps of 5 gives entry 4 for 400 nm.
        const int32_t o = (nm - observer->start) / observer->interval;
        const int32_t e = (nm - power.start) / std::max(power.interval, 1);
        const double energy = e >= 0 && e < kSpectrumValues ? power.values[e] : 0.0;
        for (int c = 0; c < 3; ++c) {
            // The energy goes into the weight but not into the sum, so with a power of 100 at each
            // wavelength a reflectance of 1 comes out as 1 after normalising.
            const double bar = observer->values[o][c];
            weights[4 * i + c] = float(bar * energy / 100.0);
            sums[c] += bar;
        }
        weights[4 * i + 3] = 0.0f;
    }
    mWeights = std::move(weights);
    // A curve that sums to 0 gets normaliser 0 instead of a division by zero.
    for (int c = 0; c < 3; ++c)
        mNormalizer[c] = sums[c] > 0 ? float(1.0 / sums[c]) : 0.0f;
    mWeightCount = count;
    // Index of the first weighted sample within a pixel: a start of 420 nm skips two samples.
    mFirstSample = (start - 400) / 10;
    mSampleStep = 1;
    return true;
}

void SpectralConversion::transformInto(void* output, const float* matrix) { convolveSpectralImage(output, matrix); }

void SpectralConversion::convolveSpectralImage(void* output, const float* matrix)
{
    if (!output || !mImage || !mWeights)
        return;
    // A step or first sample that would leave the pixel is not read.
    const int32_t usable = mSamplesPerPixel - mFirstSample;
    // With 31 weights but 16 samples per pixel, first sample 0 and step 1, only 16 terms are
    // summed.
    const int32_t count = usable <= 0 ? 0 : std::min(mWeightCount, (usable - 1) / mSampleStep + 1);
    const uint8_t* gamma = mGammaTable.table();
    // One buffer seen two ways: the caller provides 8 bytes per pixel without a matrix, 4 with
    // one.
    auto* out16 = static_cast<uint16_t*>(output);
    auto* out8 = static_cast<uint8_t*>(output);
    for (int32_t p = 0; p < mPixelCount; ++p) {
        const float* spectrum = mImage + size_t(p) * size_t(mSamplesPerPixel) + mFirstSample;
        float xyz[3] = {0, 0, 0};
        for (int32_t i = 0; i < count; ++i) {
            const float s = spectrum[i * mSampleStep];
            xyz[0] += s * mWeights[4 * i];
            xyz[1] += s * mWeights[4 * i + 1];
            xyz[2] += s * mWeights[4 * i + 2];
        }
        // Only the top is capped here. Negative values reach the matrix as they are, and the XYZ
        // branch cuts them to 0 itself.
        for (int c = 0; c < 3; ++c)
            xyz[c] = std::min(xyz[c] * mNormalizer[c], 1.0f);
        if (!matrix) {
            for (int c = 0; c < 3; ++c)
                out16[4 * size_t(p) + c] = uint16_t(int32_t(std::max(xyz[c], 0.0f) * 65535.0f));
            out16[4 * size_t(p) + 3] = 65535;
            continue;
        }
        const float rgb[3] = {matrix[0] * xyz[0] + matrix[3] * xyz[1] + matrix[6] * xyz[2],
                              matrix[1] * xyz[0] + matrix[4] * xyz[1] + matrix[7] * xyz[2],
                              matrix[2] * xyz[0] + matrix[5] * xyz[1] + matrix[8] * xyz[2]};
        for (int c = 0; c < 3; ++c) {
            // Clamped, not wrapped: a colour just above the display's white stays white.
            const float scaled = rgb[c] * 65535.0f;
            // The limits are tested on the float, because converting an out-of-range float to an
            // integer is undefined.
            const int32_t index = scaled <= 0.0f ? 0 : scaled >= 65535.0f ? 65535 : int32_t(scaled);
            out8[4 * size_t(p) + c] = gamma[index];
        }
        out8[4 * size_t(p) + 3] = 255;
    }
}
