// Reflectance spectra to XYZ under one illuminant and one standard observer: the
// per-wavelength weights with their normalisers, and the conversion of a whole image of
// spectra to 16-bit XYZ or, through a matrix and a gamma table, to 8-bit RGB.
#pragma once

#include <cstdint>
#include <memory>

struct ILLUM_COEFFS;
struct XYZ_COEFFS;

// A 65536-entry byte table that applies 1 / gamma to a 16-bit value; made on first use.
class GammaTable {
public:
    // Rebuilds the table unless it already exists for the same two values. The second
    // value is kept with the table but does not change it.
    void createIfNecessary(float gamma, float parameter);
    const uint8_t* table() const { return mTable.get(); }
    float gamma() const { return mGamma; }
    float parameter() const { return mParameter; }

private:
    std::unique_ptr<uint8_t[]> mTable;
    float mGamma = 0;
    float mParameter = 0;
};

class SpectralConversion {
public:
    // The image (not owned) holds `pixelCount` spectra of `samplesPerPixel` floats, the
    // first one at 400 nm in 10 nm steps. Sets the range 400 to 700 nm in 10 nm steps.
    SpectralConversion(const float* image, int32_t pixelCount, int32_t samplesPerPixel, float gamma, float parameter);
    virtual ~SpectralConversion();
    SpectralConversion(const SpectralConversion&) = delete;
    SpectralConversion& operator=(const SpectralConversion&) = delete;

    // Fills the weights, normalisers, white factors and the sample layout from the tables
    // (Illuminants / Observers). An empty or unknown slot leaves everything as it was;
    // returns whether the weights were made.
    bool computeWeightsFor(const ILLUM_COEFFS* const* illuminants, int32_t illuminantIndex,
                           const XYZ_COEFFS* const* observers, int32_t observerIndex);

    // Converts the whole image. Without a matrix: four 16-bit values per pixel (X, Y, Z,
    // 65535). With nine floats (R = m0 X + m3 Y + m6 Z, G = m1 X + m4 Y + m7 Z,
    // B = m2 X + m5 Y + m8 Z): four bytes per pixel through the gamma table (R, G, B, 255).
    virtual void transformInto(void* output, const float* matrix);

    int32_t mStart = 400;
    int32_t mEnd = 700;
    int32_t mInterval = 10;
    int32_t mSamplesPerPixel = 0;
    int32_t mPixelCount = 0;
    const float* mImage = nullptr;
    GammaTable mGammaTable;
    float mWhiteFactors[3] = {0, 0, 0}; // 1/Xn, 1, 1/Zn
    std::unique_ptr<float[]> mWeights;  // X, Y, Z weight and 0 per wavelength
    float mNormalizer[3] = {0, 0, 0};   // 1 / sum of each colour-matching function
    int32_t mWeightCount = 0;
    int32_t mFirstSample = 0;
    int32_t mSampleStep = 1;

private:
    void convolveSpectralImage(void* output, const float* matrix);
};
