// The reshaping of spectral bitmaps and the weights table the renderer base builds with
// every profile chain.
#include "qor_tile/SpectralHelperFuncs.h"
#include "qor_tile/SpectralWeightsLUT.h"
#include "Profiling/spectral.h"
#include "qor_2D/Bitmap.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Every float holds its own running index, so a value seen after a conversion tells which sample
// it came from. The flat fill counts on rows without padding. The caller owns the returned bitmap.
Bitmap* newFloatBitmap(int32_t width, int32_t height, int32_t samples)
{
    auto* bitmap = new Bitmap();
    bitmap->setData(width, height, samples, 32, nullptr, true);
    auto* values = reinterpret_cast<float*>(bitmap->data);
    for (int32_t i = 0; i < width * height * samples; ++i)
        values[i] = float(i);
    return bitmap;
}

// Steps by rowBytes and bytesPerPixel, so it also holds for padded rows. x and y are not checked,
// and the pointer is good only while the bitmap lives.
const float* pixelAt(const Bitmap& bitmap, int32_t x, int32_t y)
{
    return reinterpret_cast<const float*>(bitmap.data + size_t(y) * bitmap.rowBytes + size_t(x) * bitmap.bytesPerPixel);
}

TEST(SpectralHelpers, FourBandPlanar)
{
    Bitmap* spectra = newFloatBitmap(2, 1, 32);
    Bitmap* planar = SpectralHelperFuncs::convert32SppBitmapTo4BandPlanar(spectra);
    ASSERT_NE(planar, nullptr);
    EXPECT_EQ(planar->width, 16);
    EXPECT_EQ(planar->height, 1);
    EXPECT_EQ(planar->samplesPerPixel, 4);
    // The eight groups of four bands lie side by side, each two pixels wide. For x = 1, k = 3, b =
    // 2 the column is 1 + 2 * 3 = 7 and the value 32 + 12 + 2 = 46.
    for (int32_t x = 0; x < 2; ++x)
        for (int32_t k = 0; k < 8; ++k)
            for (int b = 0; b < 4; ++b)
                EXPECT_EQ(pixelAt(*planar, x + 2 * k, 0)[b], float(32 * x + 4 * k + b));
    delete planar;

    // Only 32 float samples are taken; the caller keeps anything else.
    Bitmap wide16;
    // The sample count fits here but the depth does not, so a check on 32 samples alone would fail
    // this case.
    wide16.setData(2, 1, 32, 16, nullptr, true);
    EXPECT_EQ(SpectralHelperFuncs::convert32SppBitmapTo4BandPlanar(&wide16), nullptr);
    EXPECT_EQ(wide16.width, 2);
}

TEST(SpectralHelpers, WideningTo32Samples)
{
    Bitmap* same = newFloatBitmap(3, 2, 32);
    EXPECT_EQ(SpectralHelperFuncs::convertBitmapTo32SppIfNecessary(same), same);
    delete same;

    Bitmap* narrow = newFloatBitmap(3, 2, 5);
    Bitmap* wide = SpectralHelperFuncs::convertBitmapTo32SppIfNecessary(narrow);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->samplesPerPixel, 32);
    EXPECT_EQ(wide->bitsPerSample, 32u);
    // The last of six pixels has index 1 * 3 + 2 = 5, so its five samples start at 5 * 5 = 25; the
    // 27 added ones must be 0.
    const float* last = pixelAt(*wide, 2, 1);
    EXPECT_EQ(last[0], 25.0f);
    EXPECT_EQ(last[4], 29.0f);
    EXPECT_EQ(last[5], 0.0f);
    EXPECT_EQ(last[31], 0.0f);
    delete wide;
}

TEST(SpectralWeights, D50AndD65)
{
    struct Case {
        int32_t illuminant;
        float whiteX;
        float whiteZ;
    };
    // Illuminant A is expected to give the same white factors as D50; D65 alone has its own here.
    for (const Case& c :
         {Case{kIlluminantD50, 1.03712928f, 1.21226823f}, Case{kIlluminantD65, 1.05207777f, 0.918189287f},
          Case{kIlluminantA, 1.03712928f, 1.21226823f}}) {
        SCOPED_TRACE(c.illuminant);
        Bitmap layout;
        layout.setData(1, 1, 32, 32, nullptr, true);
        SpectralWeightsLUT lut;
        lut.doSetupFor(layout, c.illuminant);
        ASSERT_NE(lut.mWeights, nullptr);
        // Column i stands for 400 + 10 * i nm, so the 31 weights end at 700 nm in column 30.
        EXPECT_EQ(lut.mWeightCount, 31);
        EXPECT_EQ(lut.mWeights->width, 32);
        EXPECT_EQ(lut.mWeights->height, 40);
        EXPECT_FLOAT_EQ(lut.mWhiteFactors[0], c.whiteX);
        EXPECT_FLOAT_EQ(lut.mWhiteFactors[2], c.whiteZ);
        // The spare pixel stays 0, so a 32nd wavelength adds nothing.
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(pixelAt(*lut.mWeights, 31, 0)[s], 0.0f);
        // 560 nm: the eye's y-bar near its top, weighted by the illuminant's power there.
        EXPECT_GT(pixelAt(*lut.mWeights, 16, 0)[1], 0.9f * pixelAt(*lut.mWeights, 15, 0)[1]);
        EXPECT_GT(lut.mNormalizer[1], 0.0f);
    }
}

} // namespace
