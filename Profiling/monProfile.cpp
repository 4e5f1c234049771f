// The display's RGB-to-XYZ matrix from chromaticities, and its Bradford adaptation to D50.
#include "Profiling/monProfile.h"

#include <cmath>
#include <memory>
#include <utility>

namespace {

struct MatrixDeleter {
    void operator()(MATRIX* m) const { MatrixDispose(m); }
};
using MatrixPtr = std::unique_ptr<MATRIX, MatrixDeleter>;

// How far inverse x matrix may stray from the identity before the inverse is refused:
// a singular matrix gets a pseudo-inverse from the decomposition, not an inverse.
constexpr double kInverseTolerance = 1e-6;

bool usable(double v) { return std::isfinite(v) && v > 0.0; }

} // namespace

void CalcMonMatrix(const xyColor primaries[3], xyColor white, float matrix[9], XYZCol* outWhite)
{
    // Each colour as (x/y, 1, z/y): its XYZ at Y = 1.
    const float wx = white.x / white.y;
    const float wz = (1.0f - white.x - white.y) / white.y;
    float a[3], c[3];
    for (int i = 0; i < 3; ++i) {
        a[i] = primaries[i].x / primaries[i].y;
        c[i] = (1.0f - primaries[i].x - primaries[i].y) / primaries[i].y;
    }
    // Yr dir(r) + Yg dir(g) + Yb dir(b) = W with Yb = 1 - Yr - Yg: two equations left.
    const float a0 = a[0] - a[2], a1 = a[1] - a[2], aw = wx - a[2];
    const float c0 = c[0] - c[2], c1 = c[1] - c[2], cw = wz - c[2];
    const float det = a0 * c1 - a1 * c0;
    const float Yr = (aw * c1 - a1 * cw) / det;
    const float Yg = (a0 * cw - aw * c0) / det;
    const float Y[3] = {Yr, Yg, 1.0f - Yr - Yg};
    for (int i = 0; i < 3; ++i) {
        matrix[3 * i + 0] = Y[i] * a[i];
        matrix[3 * i + 1] = Y[i];
        matrix[3 * i + 2] = Y[i] * c[i];
    }
    outWhite->X = 100.0f * wx;
    outWhite->Y = 100.0f;
    outWhite->Z = 100.0f * wz;
}

MonProfile::MonProfile()
{
    fInverse = nullptr;
    fAdapted = nullptr;
    fInitError = mInit();
}

MonProfile::~MonProfile()
{
    MatrixDispose(fInverse);
    MatrixDispose(fAdapted);
}

int16_t MonProfile::mInit()
{
    int16_t err = 0;
    if (!fInverse)
        fInverse = MatrixAllocate(3, 3, &err);
    if (!err && !fAdapted)
        fAdapted = MatrixAllocate(3, 3, &err);
    fInitError = err;
    return err;
}

int16_t MonProfile::mChromaticAdapt(XYZCol* red, XYZCol* green, XYZCol* blue, XYZCol* white, XYZCol* /*unused*/)
{
    if (fInitError)
        return fInitError;
    if (!fInverse || !fAdapted)
        return kPolyErrMemory;

    // 1. The white's chromaticity; a white without one gives no matrix.
    if (!usable(white->X + white->Y + white->Z) || !usable(white->Y))
        return kPolyErrBadInput;
    float xw, yw, Yw;
    XYZ2xyY(white->X, white->Y, white->Z, &xw, &yw, &Yw);

    // 2. The inversion's tools.
    int16_t err = 0;
    PolyData poly(1, &err);
    if (err)
        return err;

    // 3. Primaries rescaled per component so that they add up to the white. Checked
    // before anything is stored, so a refused call leaves the caller's values alone.
    XYZCol* primary[3] = {red, green, blue};
    const double sumX = double(red->X) + green->X + blue->X;
    const double sumY = double(red->Y) + green->Y + blue->Y;
    const double sumZ = double(red->Z) + green->Z + blue->Z;
    if (!usable(sumX) || !usable(sumY) || !usable(sumZ))
        return kPolyErrBadInput;
    XYZCol scaled[3];
    for (int i = 0; i < 3; ++i) {
        scaled[i].X = float(primary[i]->X * (white->X / sumX));
        scaled[i].Y = float(primary[i]->Y * (white->Y / sumY));
        scaled[i].Z = float(primary[i]->Z * (white->Z / sumZ));
        if (!usable(scaled[i].Y) || !usable(double(scaled[i].X) + scaled[i].Y + scaled[i].Z))
            return kPolyErrBadInput;
    }
    for (int i = 0; i < 3; ++i)
        *primary[i] = scaled[i];

    // 4. Their chromaticities.
    xyColor xy[3];
    for (int i = 0; i < 3; ++i) {
        float Y;
        XYZ2xyY(scaled[i].X, scaled[i].Y, scaled[i].Z, &xy[i].x, &xy[i].y, &Y);
    }

    // 5. Working matrices, made in turn until one cannot be.
    MatrixPtr A, bradford, bradfordInverse, scale, work1, work2, whites, rhoD, rhoS;
    const std::pair<MatrixPtr*, int16_t> shapes[] = {{&A, 3},      {&bradford, 3}, {&bradfordInverse, 3},
                                                     {&scale, 3},  {&work1, 3},    {&work2, 3},
                                                     {&whites, 1}, {&rhoD, 1},     {&rhoS, 1}};
    for (const auto& [matrix, columns] : shapes) {
        matrix->reset(MatrixAllocate(3, columns, &err));
        if (err)
            return err;
    }

    // 6. The matrix of the primaries, columns R, G, B; the white becomes its Y = 100 form.
    float m9[9];
    CalcMonMatrix(xy, xyColor{xw, yw}, m9, white);
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            A->data[row][column] = m9[3 * column + row];

    // 7. Bradford: cone responses of D50 and of the white, their ratios on a diagonal,
    // and A' = inverse x D x Bradford x A.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            bradford->data[i][j] = kBradford[i][j];
            bradfordInverse->data[i][j] = kBradfordInverse[i][j];
            scale->data[i][j] = 0.0;
        }
    }
    for (int i = 0; i < 3; ++i)
        whites->data[i][0] = kMonD50[i];
    MulMatrix(bradford.get(), 3, whites.get(), 1, rhoD.get(), 3);
    whites->data[0][0] = white->X / 100.0;
    whites->data[1][0] = white->Y / 100.0;
    whites->data[2][0] = white->Z / 100.0;
    MulMatrix(bradford.get(), 3, whites.get(), 1, rhoS.get(), 3);
    for (int i = 0; i < 3; ++i)
        scale->data[i][i] = rhoD->data[i][0] / rhoS->data[i][0];

    MulMatrix(bradford.get(), 3, A.get(), 3, work1.get(), 3);
    MulMatrix(scale.get(), 3, work1.get(), 3, work2.get(), 3);
    MulMatrix(bradfordInverse.get(), 3, work2.get(), 3, work1.get(), 3);

    // 8. Both of the object's matrices receive A'; the first is inverted.
    CopyMatrix(work1.get(), fAdapted);
    CopyMatrix(work1.get(), fInverse);
    err = poly.mGetInverseMatrix(fInverse);
    if (err)
        return err;
    MulMatrix(fAdapted, 3, fInverse, 3, work2.get(), 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (!(std::fabs(work2->data[i][j] - (i == j ? 1.0 : 0.0)) <= kInverseTolerance))
                return kPolyErrNoConvergence;

    // 9. The primaries become the columns of A'.
    for (int i = 0; i < 3; ++i) {
        primary[i]->X = float(fAdapted->data[0][i]);
        primary[i]->Y = float(fAdapted->data[1][i]);
        primary[i]->Z = float(fAdapted->data[2][i]);
    }
    return 0;
}
