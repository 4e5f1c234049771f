// A display as a 3x3 matrix between linear RGB and XYZ, built from the chromaticities
// of its primaries and white, and that matrix adapted to D50 with the Bradford transform.
#pragma once

#include <cstdint>

#include "Profiling/polyData.h"
#include "Profiling/xyz.h"

// The white every adapted matrix is relative to, on the scale where Y = 1.
inline constexpr double kMonD50[3] = {0.9642, 1.0, 0.8249};

// Bradford cone response matrix and its inverse, row by row, as the model stores them.
inline constexpr float kBradford[3][3] = {
    {0.8951f, 0.2664f, -0.1614f},
    {-0.7502f, 1.7135f, 0.0367f},
    {0.0389f, -0.0685f, 1.0296f},
};
inline constexpr float kBradfordInverse[3][3] = {
    {0.98699f, -0.14705f, 0.15996f},
    {0.43231f, 0.51836f, 0.04929f},
    {-0.00853f, 0.04004f, 0.96849f},
};

// The RGB-to-XYZ matrix of three primaries (red, green, blue) and a white, scaled so
// that the white has Y = 1: nine floats, the XYZ of red, then green, then blue.
// outWhite receives the white at Y = 100. Primaries on one line give non-finite values.
void CalcMonMatrix(const xyColor primaries[3], xyColor white, float matrix[9], XYZCol* outWhite);

class MonProfile {
public:
    MonProfile();
    ~MonProfile();
    MonProfile(const MonProfile&) = delete;
    MonProfile& operator=(const MonProfile&) = delete;

    // 0 or -108; the constructor keeps its answer, and mChromaticAdapt refuses with it.
    int16_t mInit();
    int16_t mInitError() const { return fInitError; }

    // Rescales the primaries per component so they add up to the white, builds their
    // matrix, adapts it from the white to D50 and, when it can be inverted, replaces the
    // primaries by its columns (D50-relative, Ys adding up to 1). The white is replaced
    // by its Y = 100 form. 0; -108; -1 for primaries or a white that give no matrix
    // (nothing changed); -32759 when the adapted matrix cannot be inverted (the rescaled
    // primaries are left in place).
    int16_t mChromaticAdapt(XYZCol* red, XYZCol* green, XYZCol* blue, XYZCol* white, XYZCol* unused);

    // XYZ relative to D50 to linear RGB, after a successful adaptation.
    MATRIX* fInverse = nullptr;
    // Linear RGB to XYZ relative to D50: rows X, Y, Z; columns R, G, B.
    MATRIX* fAdapted = nullptr;

private:
    int16_t fInitError = 0;
};
