// Spectra (SPECTRUM), the built-in CIE illuminant and observer tables, resampling between
// 20, 10 and 5 nm, and the conversion of spectra to XYZ and Lab.
#pragma once

#include <cstdint>

#include "Profiling/xyz.h"

inline constexpr int kSpectrumValues = 120;

// value i belongs to start + i * interval; (end - start) / interval + 1 values, at most 120.
struct SPECTRUM {
    int32_t start;
    int32_t end;
    int32_t interval;
    double values[kSpectrumValues];
};

// An illuminant table: one value per wavelength from start to end.
struct ILLUM_COEFFS {
    const char* name;
    int32_t start;
    int32_t end;
    int32_t interval;
    const float* values;
};

// An observer table: one row (xbar, ybar, zbar) per wavelength from start to end.
struct XYZ_COEFFS {
    const char* name;
    int32_t start;
    int32_t end;
    int32_t interval;
    const float (*values)[3];
};

inline constexpr int kIlluminantSlots = 12;
inline constexpr int kObserverSlots = 2;

// Illuminant slots: 0 E, 1 A, 2 B, 3 C, 4 D50, 5 D55, 6 D65, 7 D75, 8 F2, 9 UV; 10 and 11 empty.
enum {
    kIlluminantE = 0,
    kIlluminantA = 1,
    kIlluminantB = 2,
    kIlluminantC = 3,
    kIlluminantD50 = 4,
    kIlluminantD55 = 5,
    kIlluminantD65 = 6,
    kIlluminantD75 = 7,
    kIlluminantF2 = 8,
    kIlluminantUV = 9,
};
// Observer slots: 0 the CIE 1931 2 degree observer, 1 the CIE 1964 10 degree observer.
enum { kObserver2 = 0, kObserver10 = 1 };

extern const ILLUM_COEFFS IlluminantE;
extern const ILLUM_COEFFS IlluminantA;
extern const ILLUM_COEFFS IlluminantB;
extern const ILLUM_COEFFS IlluminantC;
extern const ILLUM_COEFFS IlluminantD50;
extern const ILLUM_COEFFS IlluminantD55;
extern const ILLUM_COEFFS IlluminantD65;
extern const ILLUM_COEFFS IlluminantD75;
extern const ILLUM_COEFFS IlluminantF2;
extern const ILLUM_COEFFS IlluminantUV;
extern const ILLUM_COEFFS* const Illuminants[kIlluminantSlots];

extern const XYZ_COEFFS Observer2;
extern const XYZ_COEFFS Observer10;
extern const XYZ_COEFFS* const Observers[kObserverSlots];

// Number of values the header describes, or -1 when it describes no valid record
// (interval not positive, end before start, or more than 120 values).
int SpectrumCount(const SPECTRUM& spectrum);

// Record handling, in place on the caller's record.
void Illu2Spectral(const ILLUM_COEFFS& illuminant, SPECTRUM* spectrum);
void Spectral20toSpectral10(SPECTRUM* spectrum);
void Spectral10toSpectral5(SPECTRUM* spectrum);
// The smooth 20 -> 10 nm step through a tone curve; a curve error is returned, else 0.
int16_t Spectral20toSpectral10c(SPECTRUM* spectrum);
void SpectralExpand(SPECTRUM* spectrum, int32_t start, int32_t end, int32_t unused);
void Spectral2Spectral(SPECTRUM* spectrum, int32_t start, int32_t end, int16_t interval);

// Spectrum to XYZ; every tristimulus value is divided by the sum of its own colour-matching
// function over the wavelengths used.
void Spectral2XYZ(const SPECTRUM& spectrum, XYZCol* xyz, const XYZ_COEFFS* const observers[], int observer);
void Spectral2XYZ(const SPECTRUM& spectrum, XYZCol* xyz, const ILLUM_COEFFS* const illuminants[], int illuminant,
                  const XYZ_COEFFS* const observers[], int observer);
// Tabulated D50 and the 2 degree observer.
void Spectral2XYZ(const SPECTRUM& spectrum, XYZCol* xyz);
// Relative to the given illuminant spectrum (its white has Y = 100).
void Spectral2XYZ(const SPECTRUM& spectrum, XYZCol* xyz, const SPECTRUM& illuminant,
                  const XYZ_COEFFS* const observers[], int observer);
void Spectral2XYZLAB(const SPECTRUM& spectrum, XYZCol* xyz, LABCol* lab, const SPECTRUM& illuminant,
                     const XYZ_COEFFS* const observers[], int observer);
// D50 spectrum and the 2 degree observer.
void Spectral2XYZLAB(const SPECTRUM& spectrum, XYZCol* xyz, LABCol* lab);

// Brings both spectra to one grid, scales the second to the first's mean and returns the root
// of the summed squared differences. Changes both spectra.
float SpectralRMSError(SPECTRUM* first, SPECTRUM* second);
