// Reshaping of spectral bitmaps (32 float samples per pixel, one per wavelength from
// 400 nm in 10 nm steps) for the renderers, which read four wavelengths at a time.
#pragma once

class Bitmap;

namespace SpectralHelperFuncs {

// The bitmap itself when it has 32 samples per pixel; otherwise a new float bitmap of the
// same size and colour type with 32 samples, each pixel's samples copied as floats (8-bit
// and 16-bit ones as they are) and the rest 0, and the input is deleted. Null input: null.
Bitmap* convertBitmapTo32SppIfNecessary(Bitmap* bitmap);

// Four-band planar form: a new bitmap eight times as wide with 4 float samples, where
// samples 4k..4k+3 of input pixel (x, y) go to output pixel (x + k * width, y); the input
// is deleted. Anything but 32 float samples gives null and keeps the input.
Bitmap* convert32SppBitmapTo4BandPlanar(Bitmap* bitmap);

} // namespace SpectralHelperFuncs
