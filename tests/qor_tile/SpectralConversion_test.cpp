// Spectra to XYZ and to display RGB: the weights, the gamma table and the clamping of
// colours beyond the display's white.
#include "qor_tile/SpectralConversion.h"
#include "Profiling/spectral.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int32_t kSamples = 32;

std::vector<float> flatSpectra(int32_t pixels, float value)
{
    return std::vector<float>(size_t(pixels) * kSamples, value);
}

TEST(GammaTable, EntriesFollowTheInverseGamma)
{
    GammaTable table;
    table.createIfNecessary(2.2f, 0.5f);
    const uint8_t* first = table.table();
    ASSERT_NE(first, nullptr);
    for (int32_t i : {0, 1, 256, 4096, 32768, 65000, 65535})
        EXPECT_EQ(first[i], uint8_t(std::pow(i / 65536.0, 1 / 2.2) * 255 + 0.5)) << i;
    EXPECT_EQ(first[65535], 255);
    // Same values: the table is kept; another gamma rebuilds it.
    table.createIfNecessary(2.2f, 0.5f);
    EXPECT_EQ(table.table(), first);
    table.createIfNecessary(1.0f, 0.5f);
    EXPECT_EQ(table.table()[32768], 128);
    EXPECT_FLOAT_EQ(table.gamma(), 1.0f);
}

TEST(SpectralConversion, WeightsForTheStandardIlluminants)
{
    struct Case {
        int32_t illuminant;
        float whiteX, whiteZ;
    };
    for (const Case& c :
         {Case{kIlluminantD50, 1.03712928f, 1.21226823f}, Case{kIlluminantD65, 1.05207777f, 0.918189287f},
          Case{kIlluminantF2, 1.03712928f, 1.21226823f}}) {
        SCOPED_TRACE(c.illuminant);
        SpectralConversion conversion(nullptr, 0, kSamples, 2.2f, 0);
        ASSERT_TRUE(conversion.computeWeightsFor(Illuminants, c.illuminant, Observers, kObserver2));
        EXPECT_EQ(conversion.mWeightCount, 31);
        EXPECT_EQ(conversion.mFirstSample, 0);
        EXPECT_EQ(conversion.mSampleStep, 1);
        EXPECT_FLOAT_EQ(conversion.mWhiteFactors[0], c.whiteX);
        EXPECT_FLOAT_EQ(conversion.mWhiteFactors[1], 1.0f);
        EXPECT_FLOAT_EQ(conversion.mWhiteFactors[2], c.whiteZ);

        // Worked out here from the tables: weight = bar x power / 100, normaliser = 1 / sum of bar.
        SPECTRUM power{};
        Illu2Spectral(*Illuminants[c.illuminant], &power);
        const XYZ_COEFFS& observer = *Observers[kObserver2];
        double sums[3] = {0, 0, 0};
        for (int32_t i = 0; i < 31; ++i) {
            const int32_t nm = 400 + 10 * i;
            const float* bar = observer.values[(nm - observer.start) / observer.interval];
            const double e = power.values[(nm - power.start) / power.interval];
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(conversion.mWeights[4 * i + k], bar[k] * e / 100, 1e-5) << nm;
                sums[k] += bar[k];
            }
            EXPECT_EQ(conversion.mWeights[4 * i + 3], 0.0f);
        }
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(conversion.mNormalizer[k], 1 / sums[k], 1e-6);
    }
}

TEST(SpectralConversion, AnEmptyIlluminantSlotKeepsThePreviousWeights)
{
    SpectralConversion conversion(nullptr, 0, kSamples, 2.2f, 0);
    ASSERT_TRUE(conversion.computeWeightsFor(Illuminants, kIlluminantD65, Observers, kObserver2));
    const float* weights = conversion.mWeights.get();
    const float normalizer = conversion.mNormalizer[1];
    EXPECT_FALSE(conversion.computeWeightsFor(Illuminants, kIlluminantSlots - 1, Observers, kObserver2));
    EXPECT_FALSE(conversion.computeWeightsFor(Illuminants, kIlluminantSlots, Observers, kObserver2));
    EXPECT_EQ(conversion.mWeights.get(), weights);
    EXPECT_EQ(conversion.mNormalizer[1], normalizer);
    EXPECT_FLOAT_EQ(conversion.mWhiteFactors[2], 0.918189287f);
}

TEST(SpectralConversion, PerfectReflectorToXYZ)
{
    // Each of X, Y, Z is the illuminant-weighted sum of its matching function over the plain
    // sum, limited to 1; the 32nd sample lies outside the range and adds nothing.
    for (int32_t illuminant : {kIlluminantD50, kIlluminantD65, kIlluminantE}) {
        SCOPED_TRACE(illuminant);
        std::vector<float> spectra = flatSpectra(3, 1.0f);
        spectra[kSamples * 2 + 31] = 1000.0f;
        SpectralConversion conversion(spectra.data(), 3, kSamples, 2.2f, 0);
        ASSERT_TRUE(conversion.computeWeightsFor(Illuminants, illuminant, Observers, kObserver2));
        std::vector<uint16_t> out(3 * 4);
        conversion.transformInto(out.data(), nullptr);
        for (int c = 0; c < 3; ++c) {
            double weighted = 0;
            for (int32_t i = 0; i < 31; ++i)
                weighted += conversion.mWeights[4 * i + c];
            const double expected = std::min(1.0, weighted * conversion.mNormalizer[c]);
            if (illuminant == kIlluminantD50 && c == 1) { // a daylight of relative power ~100
                EXPECT_GT(expected, 0.8);
            }
            for (int p = 0; p < 3; ++p)
                EXPECT_NEAR(out[4 * p + c], int32_t(expected * 65535), 1.0) << c;
        }
        EXPECT_EQ(out[3], 65535);
    }
}

TEST(SpectralConversion, MatrixOutputClampsInsteadOfWrapping)
{
    // Reflectances 1, 0.5 and 0 under D50. The matrix doubles R, so the white pixel's R is
    // above the display's white and must stay at the top of the table, not wrap round to a
    // dark entry; G and B go through the table as they are.
    std::vector<float> spectra = flatSpectra(3, 1.0f);
    std::fill(spectra.begin() + kSamples, spectra.begin() + 2 * kSamples, 0.5f);
    std::fill(spectra.begin() + 2 * kSamples, spectra.end(), 0.0f);
    SpectralConversion conversion(spectra.data(), 3, kSamples, 2.2f, 0);
    ASSERT_TRUE(conversion.computeWeightsFor(Illuminants, kIlluminantD50, Observers, kObserver2));
    std::vector<uint16_t> xyz(3 * 4);
    conversion.transformInto(xyz.data(), nullptr);
    ASSERT_GT(xyz[0], 40000); // 2 X is well above 1

    const float matrix[9] = {2, 0, 0, 0, 1, 0, 0, 0, 0.5f};
    std::vector<uint8_t> out(3 * 4);
    conversion.transformInto(out.data(), matrix);
    const uint8_t* gamma = conversion.mGammaTable.table();
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        const int expectedR = gamma[std::min(65535, 2 * int32_t(xyz[4 * p]))];
        EXPECT_NEAR(out[4 * p], expectedR, 1);
        EXPECT_NEAR(out[4 * p + 1], gamma[xyz[4 * p + 1]], 1);
        EXPECT_NEAR(out[4 * p + 2], gamma[xyz[4 * p + 2] / 2], 1);
        EXPECT_EQ(out[4 * p + 3], 255);
    }
    EXPECT_EQ(out[0], 255);
}

TEST(SpectralConversion, NegativeMatrixResultsTakeTheFirstEntry)
{
    std::vector<float> spectra = flatSpectra(1, 0.5f);
    SpectralConversion conversion(spectra.data(), 1, kSamples, 2.2f, 0);
    ASSERT_TRUE(conversion.computeWeightsFor(Illuminants, kIlluminantE, Observers, kObserver2));
    const float matrix[9] = {-1, -1, -1, 0, 0, 0, 0, 0, 0};
    uint8_t out[4] = {9, 9, 9, 9};
    conversion.transformInto(out, matrix);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[3], 255);
}

} // namespace
