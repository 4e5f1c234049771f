// The weights that turn a reflectance spectrum into XYZ under one illuminant and the 2°
// observer, kept in a small float bitmap that the renderers read (and the GPU renderer
// uploads as a texture).
#pragma once

#include <cstdint>

class Bitmap;

class SpectralWeightsLUT {
public:
    SpectralWeightsLUT() = default;
    ~SpectralWeightsLUT();
    SpectralWeightsLUT(const SpectralWeightsLUT&) = delete;
    SpectralWeightsLUT& operator=(const SpectralWeightsLUT&) = delete;

    // Builds the weights for spectra laid out like the bitmap (32 samples from 400 nm in
    // 10 nm steps) under the illuminant of that index (4 is D50). An illuminant slot
    // without data leaves the table as it was.
    void doSetupFor(const Bitmap& layout, int32_t illuminantIndex);

    // Pixel i of row 0: the X, Y and Z weight of wavelength i and 0; width = count + 1,
    // height 40, 4 float samples; null before the first set-up.
    Bitmap* mWeights = nullptr;
    float mNormalizer[3] = {0, 0, 0};   // 1 / sum of each colour-matching function
    float mWhiteFactors[3] = {0, 0, 0}; // 1/Xn, 1, 1/Zn of the illuminant's white
    int32_t mSetupWidth = 0;            // width of the bitmap it was set up for
    int32_t mWeightCount = 0;           // wavelengths in the table
};
