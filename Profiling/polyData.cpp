// The polynomial display model: terms, evaluators in both directions, matrix tools,
// inversion by singular value decomposition, hue-sector correction and the gamut map.
#include "Profiling/polyData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "Profiling/iccByteOrder.h"

// ---------------------------------------------------------------------------------------
// Matrices

MATRIX* MatrixAllocate(uint16_t rows, int16_t columns, int16_t* err)
{
    *err = kPolyErrMemory;
    // The row count goes up by one below, so UINT16_MAX would wrap allocatedRows to 0.
    if (columns < 0 || rows == UINT16_MAX) {
        *err = kPolyErrBadInput;
        return nullptr;
    }
    auto* matrix = new (std::nothrow) MATRIX;
    if (!matrix)
        return nullptr;
    matrix->rows = rows;
    matrix->columns = columns;
    matrix->allocatedRows = uint16_t(rows + 1);
    // The row pointers start as null, so MatrixDispose can release a matrix whose rows were only
    // partly allocated.
    matrix->data = new (std::nothrow) double*[matrix->allocatedRows]();
    if (!matrix->data) {
        delete matrix;
        return nullptr;
    }
    for (uint16_t i = 0; i < matrix->allocatedRows; ++i) {
        // Each row has one spare element and the matrix one spare row, all zero; rows and columns
        // hold the sizes asked for.
        matrix->data[i] = new (std::nothrow) double[size_t(columns) + 1]();
        if (!matrix->data[i]) {
            MatrixDispose(matrix);
            return nullptr;
        }
    }
    *err = 0;
    return matrix;
}

void MatrixDispose(MATRIX* matrix)
{
    if (!matrix)
        return;
    if (matrix->data) {
        for (uint16_t i = 0; i < matrix->allocatedRows; ++i)
            delete[] matrix->data[i];
        delete[] matrix->data;
    }
    delete matrix;
}

// Multiplies A (rows x n) by B (n x m). C must be neither A nor B, because its elements are
// written while both are still being read.
void MulMatrix(const MATRIX* A, int n, const MATRIX* B, int m, MATRIX* C, int rows)
{
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < m; ++j) {
            double sum = 0.0;
            for (int k = 0; k < n; ++k)
                sum += A->data[i][k] * B->data[k][j];
            C->data[i][j] = sum;
        }
    }
}

// The destination must be a different matrix with at least as many rows as the source has columns;
// its own size is not checked.
void TransposeMatrix(MATRIX* destination, const MATRIX* source)
{
    for (int i = 0; i < source->rows; ++i)
        for (int j = 0; j < source->columns; ++j)
            destination->data[j][i] = source->data[i][j];
}

// Copies the source's extent and leaves the rest of a larger destination as it was.
void CopyMatrix(const MATRIX* source, MATRIX* destination)
{
    for (int i = 0; i < source->rows; ++i)
        for (int j = 0; j < source->columns; ++j)
            destination->data[i][j] = source->data[i][j];
}

// Length of the vector (a, b) without squaring the larger part, so that large values do not
// overflow midway. For 3 and 4 the ratio is 0.75 and the result 4 * sqrt(1.5625) = 5.
double Pythag(double a, double b)
{
    const double absA = std::fabs(a);
    const double absB = std::fabs(b);
    if (absA > absB) {
        const double r = absB / absA;
        return absA * std::sqrt(1.0 + r * r);
    }
    if (absB == 0.0)
        return 0.0;
    const double r = absA / absB;
    return absB * std::sqrt(1.0 + r * r);
}

namespace {

double factorial(int n)
{
    double product = 1.0;
    for (int i = 2; i <= n; ++i)
        product *= double(i);
    return product;
}

// Term count of a degree in three variables, no constant term.
int termCountOf(int degree)
{
    double count = 0.0;
    // Adds the number of monomials of each degree: degree 2 gives 3 + 6 = 9, degree 5 gives 3 + 6
    // + 10 + 15 + 21 = 55.
    for (int i = 1; i <= degree; ++i)
        count += comb_with_repeats(3, i);
    return int(count);
}

// These are the sums termCountOf yields for degrees 1 to 5. A higher degree needs a new count here
// and a longer loop in buildTerms.
bool isTermCount(int count) { return count == 3 || count == 9 || count == 19 || count == 34 || count == 55; }

// The terms of one colour in the order both evaluators share. Degrees 1 to 3 in the
// model's historical order; degrees 4 and 5 as p^a q^b r^c with a, then b, descending.
bool buildTerms(double p, double q, double r, double* t, int count)
{
    // On a count that belongs to no degree the term buffer stays untouched, and each evaluator
    // supplies its own fallback.
    if (!isTermCount(count))
        return false;
    t[0] = p;
    t[1] = q;
    t[2] = r;
    if (count == 3)
        return true;
    t[3] = p * p;
    t[4] = q * q;
    t[5] = r * r;
    t[6] = p * q;
    t[7] = p * r;
    t[8] = q * r;
    if (count == 9)
        return true;
    t[9] = p * p * p;
    t[10] = q * q * q;
    t[11] = r * r * r;
    t[12] = p * p * q;
    t[13] = p * q * q;
    t[14] = q * q * r;
    t[15] = q * r * r;
    t[16] = p * p * r;
    t[17] = p * r * r;
    t[18] = p * q * r;
    int at = 19;
    // Degree 4 fills entries 19 to 33 and degree 5 entries 34 to 54. The order is tied to the
    // coefficient columns, so changing it would invalidate stored matrices. It starts p^4, p^3 q,
    // p^3 r, p^2 q^2.
    for (int degree = 4; degree <= 5 && at < count; ++degree) {
        for (int a = degree; a >= 0; --a) {
            for (int b = degree - a; b >= 0; --b) {
                const int c = degree - a - b;
                // An exponent of 0 gives 1 even for a zero base, so an absent variable does not
                // wipe out the term.
                t[at++] = std::pow(p, a) * std::pow(q, b) * std::pow(r, c);
            }
        }
    }
    return true;
}

bool allFinite(const MATRIX* matrix, int n)
{
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (!std::isfinite(matrix->data[i][j]))
                return false;
    return true;
}

} // namespace

// The number of monomials of degree k in n variables; for n = 3 and k = 2 that is 4! / (2! * 2!) =
// 6.
double comb_with_repeats(int n, int k) { return factorial(n + k - 1) / (factorial(n - 1) * factorial(k)); }

// ---------------------------------------------------------------------------------------
// Evaluators

void ExecuteTransform(const RGBCol& rgb, XYZCol* xyz, double* const* coefficients, double* terms,
                      const float exponents[3], int termCount)
{
    // The exponents shape the channels before the polynomial sees them. Channels must not be
    // negative, as pow with a fractional exponent would give NaN.
    const float p = std::pow(rgb.R, exponents[0]);
    const float q = std::pow(rgb.G, exponents[1]);
    const float r = std::pow(rgb.B, exponents[2]);
    float out[3] = {0.0f, 0.0f, 0.0f};
    // An unknown term count yields XYZ 0, 0, 0 and no other signal.
    if (buildTerms(p, q, r, terms, termCount)) {
        for (int row = 0; row < 3; ++row) {
            float sum = 0.0f;
            for (int i = 0; i < termCount; ++i)
                sum += float(coefficients[row][i] * terms[i]);
            // Negative sums are cut to 0, while the upper end is left open.
            out[row] = sum < 0.0f ? 0.0f : sum;
        }
    }
    xyz->X = out[0];
    xyz->Y = out[1];
    xyz->Z = out[2];
}

void ExecuteTransform(const XYZCol& xyz, RGBCol* rgb, double* const* coefficients, double* terms,
                      const float exponents[3], int termCount, float* outOfGamut)
{
    float c[3] = {0.0f, 0.0f, 0.0f};
    // An unknown term count answers black and marks the colour as out of gamut, so it cannot pass
    // for a valid result.
    if (!buildTerms(xyz.X, xyz.Y, xyz.Z, terms, termCount)) {
        rgb->R = rgb->G = rgb->B = 0.0f;
        *outOfGamut = 1.0f;
        return;
    }
    for (int row = 0; row < 3; ++row) {
        double sum = 0.0;
        for (int i = 0; i < termCount; ++i)
            sum += coefficients[row][i] * terms[i];
        c[row] = float(sum);
    }
    *outOfGamut = 0.0f;
    // The range test runs on the linear channels, before encoding. The flag is 0 or 1, and a
    // channel of -0.001 is enough to raise it.
    for (float v : c)
        if (v < 0.0f || v > 1.0f)
            *outOfGamut = 1.0f;

    // The first exponent alone picks the encoding for all three channels. mSetTransform turns a 0
    // into 1, so with its parameters only a negative value leads here.
    if (exponents[0] <= 0.0f) {
        // Lightness encoding: L*/100 of the linear channel.
        for (float& v : c) {
            const double t = std::clamp(v, 0.0f, 1.0f);
            // The CIE lightness formula with its straight part near black: a channel of 0.18 has f
            // = 0.5646 and becomes 0.495, and 0 stays 0.
            const double f = t <= 0.008856 ? 7.787 * t + 16.0 / 116.0 : std::pow(t, 1.0 / 3.0);
            v = float((116.0 * f - 16.0) / 100.0);
        }
    } else {
        for (int i = 0; i < 3; ++i) {
            // Takes the power of the magnitude and puts the sign back, so that a negative channel
            // gives no NaN: -0.04 with exponent 0.5 becomes -0.2. Channels are not clamped on this
            // path. The exponent is applied as given, so undoing a forward exponent of 2 takes 0.5
            // here.
            const float magnitude = std::pow(std::fabs(c[i]), exponents[i]);
            c[i] = c[i] < 0.0f ? -magnitude : magnitude;
        }
    }
    rgb->R = c[0];
    rgb->G = c[1];
    rgb->B = c[2];
}

// ---------------------------------------------------------------------------------------
// Hue-sector correction

void Lab2Lab(LABCol* colour, const ColorCorrStruct& correction)
{
    // The clamped lightness also serves as the result when the correction has no entries; then
    // only the range limits of this function act on the colour.
    const float L = std::clamp(colour->L, 0.0f, 100.0f);
    const double a = colour->a;
    const double b = colour->b;
    const double C = std::sqrt(a * a + b * b);

    const double h = abHueDegrees(a, b);

    double newL = L;
    double newC = C;
    double newH = h;
    const int n = std::min<int>(correction.count, kMaxHueEntries);
    // The entries must be in ascending order of source hue. Neighbours must differ in source and
    // in target hue, and reference chromas must not be 0, because all of these end up as divisors.
    if (n >= 1) {
        const ColorCorrEntry* e = correction.entries;
        // The sector [sLow, sHigh) holding h, its entries and their targets, with the
        // sectors before the first and after the last entry wrapped around 360 degrees.
        int left, right;
        double sLow, sHigh, tLow, tHigh;
        // With entries from 30 to 340 degrees, a hue of 10 falls into the sector -20 to 30 and a
        // hue of 350 into 340 to 390. Source and target are shifted by the same 360 degrees, so
        // their difference is kept. With a single entry both ends are that entry and the sector
        // spans the full circle.
        if (h < e[0].sourceHue) {
            left = n - 1;
            right = 0;
            sLow = e[n - 1].sourceHue - 360.0;
            tLow = e[n - 1].targetHue - 360.0;
            sHigh = e[0].sourceHue;
            tHigh = e[0].targetHue;
        } else if (h >= e[n - 1].sourceHue) {
            left = n - 1;
            right = 0;
            sLow = e[n - 1].sourceHue;
            tLow = e[n - 1].targetHue;
            sHigh = e[0].sourceHue + 360.0;
            tHigh = e[0].targetHue + 360.0;
        } else {
            left = 0;
            // Stops at n - 2 at the latest, so the right neighbour is still a valid entry.
            while (left + 1 < n - 1 && h >= e[left + 1].sourceHue)
                ++left;
            right = left + 1;
            sLow = e[left].sourceHue;
            tLow = e[left].targetHue;
            sHigh = e[right].sourceHue;
            tHigh = e[right].targetHue;
        }
        const double w = sHigh - sLow;
        // The hue moves in two steps, first by the low end's shift and then by the high end's,
        // each weighted by closeness to that end. For a sector 30 to 90 with targets 36 and 90,
        // hue 60 becomes 60 + 0.5 * 6 = 63, and the second step adds nothing.
        const double h1 = float(h + ((w - (h - sLow)) / w) * (tLow - sLow));
        const double h2 = h1 + ((w - (sHigh - h1)) / w) * (tHigh - sHigh);
        // The other settings are interpolated by the position of the new hue between the targets:
        // (63 - 36) / (90 - 36) = 0.5 in that example.
        const double ratio = (h2 - tLow) / (tHigh - tLow);
        const auto lerp = [ratio](double from, double to) { return from + (to - from) * ratio; };
        const double f = lerp(e[left].chromaFactor, e[right].chromaFactor);
        const double d = lerp(e[left].lightShift, e[right].lightShift);
        const double m = lerp(e[left].refChroma, e[right].refChroma);
        // The exponent is not interpolated; the right-hand entry sets it for the whole sector.
        const double exponent = e[right].exponent;

        // The lightness shift grows with chroma: none for a neutral colour, the full shift at the
        // reference chroma.
        newL = L + d * C / m;
        if (exponent != 1.0)
            newC = (f * C - C) * std::pow(std::min(C / m, 1.0), exponent) + C;
        else
            newC = f * C;
        newH = h2;
    }

    // 181 is about the length of the vector (128, 128), the furthest corner of the a*, b* range.
    newC = std::clamp(newC, 0.0, 181.0);
    const double radians = newH * kRadiansPerDegree;
    colour->L = float(newL);
    colour->a = float(std::clamp(newC * std::cos(radians), -128.0, 128.0));
    colour->b = float(std::clamp(newC * std::sin(radians), -128.0, 128.0));
}

// ---------------------------------------------------------------------------------------
// PolyData

PolyData::PolyData(int16_t degree, int16_t* err)
{
    fDegree = degree;
    fVariables = 3;
    // A degree out of range leaves the object without buffers and with a term count of 0, which
    // mGetInverseMatrix answers with an error.
    if (degree < 1 || degree > kPolyMaxDegree) {
        fTermCount = 0;
        *err = kPolyErrBadInput;
        return;
    }
    fTermCount = int16_t(termCountOf(degree));
    *err = mInit();
}

PolyData::~PolyData() { mDispose(); }

int16_t PolyData::mInit()
{
    int16_t err = 0;
    std::fill(std::begin(fParams), std::end(fParams), 1.0f);
    // This buffer has two uses: the evaluators called by mComputeGamutMap build their terms in it,
    // and mDecompose leaves the singular values there. One object must therefore not run two of
    // these calls at the same time.
    fTerms = mVectorAllocate(fTermCount, &err);
    if (err)
        return err;
    // Sized for the largest matrix to invert, one row and column per term. fTransform is not
    // allocated here; mSetTransform does that on first use.
    const auto n = uint16_t(fTermCount);
    fV = mMatrixAllocate(n, fTermCount, &err);
    if (err)
        return err;
    fUT = mMatrixAllocate(n, fTermCount, &err);
    if (err)
        return err;
    fWInv = mMatrixAllocate(n, fTermCount, &err);
    if (err)
        return err;
    fProduct = mMatrixAllocate(n, fTermCount, &err);
    return err;
}

void PolyData::mDispose()
{
    delete[] fTerms;
    fTerms = nullptr;
    // Pointers are cleared after release, so a second call, or the destructor after an explicit
    // one, finds nothing left to free.
    for (MATRIX** m : {&fV, &fUT, &fWInv, &fProduct, &fTransform}) {
        mMatrixDispose(*m);
        *m = nullptr;
    }
}

double* PolyData::mVectorAllocate(int size, int16_t* err)
{
    // A size of 0 gives no buffer and is reported as a memory error.
    double* vector = size > 0 ? new (std::nothrow) double[size_t(size) + 1]() : nullptr;
    *err = vector ? 0 : kPolyErrMemory;
    return vector;
}

MATRIX* PolyData::mMatrixAllocate(uint16_t rows, int16_t columns, int16_t* err)
{
    return MatrixAllocate(rows, columns, err);
}

void PolyData::mMatrixDispose(MATRIX* matrix) { MatrixDispose(matrix); }

// Golub-Reinsch: Householder reduction to bidiagonal form, then implicit-shift QR.
namespace {

// The start of one Householder reflection on the vector x(from) .. x(to - 1), a column or a
// row of the matrix: divides it by the sum of its magnitudes and makes it the reflection's
// vector, x(from) becoming f - g. Answers that sum, 0 for a zero vector, which stays as it is
// and sets g to 0; h is then left alone.
template <class Element>
double householderStart(int from, int to, Element x, double& g, double& h)
{
    double scale = 0.0;
    g = 0.0;
    for (int k = from; k < to; ++k)
        scale += std::fabs(x(k));
    if (scale == 0.0)
        return 0.0;
    double s = 0.0;
    for (int k = from; k < to; ++k) {
        // Dividing by the sum of magnitudes keeps the squares from overflowing or vanishing; the
        // caller multiplies the factor back in.
        x(k) /= scale;
        s += x(k) * x(k);
    }
    const double f = x(from);
    // g takes the sign opposite to f, so f - g adds two magnitudes and loses no digits. For the
    // vector (3, 4) the sum is 7, g is -5/7 and h is -40/49; scale * g then gives -5, the vector's
    // length with its sign.
    g = -std::copysign(std::sqrt(s), f);
    h = f * g - s;
    x(from) = f - g;
    return scale;
}

} // namespace

// On return a holds U, fTerms the singular values W and fV the matrix V (not transposed).
int16_t PolyData::mDecompose(MATRIX* matrix, int n)
{
    std::unique_ptr<double[]> rv1(new (std::nothrow) double[size_t(n)]());
    if (!rv1)
        return kPolyErrMemory;
    double** a = matrix->data;
    double** v = fV->data;
    double* w = fTerms;
    const int m = n;

    double g = 0.0, scale = 0.0, anorm = 0.0;
    double f, h, s;
    int l = 0;
    for (int i = 0; i < n; ++i) {
        l = i + 1;
        // rv1 collects the superdiagonal. This entry comes from the row reflection of the previous
        // pass; scale and g start at 0, which makes rv1[0] 0.
        rv1[i] = scale * g;
        scale = householderStart(
            i, m, [&](int k) -> double& { return a[k][i]; }, g, h);
        if (scale != 0.0) {
            // Applies the column's reflection to the columns on its right. h is negative, so
            // adding f times the vector is the reflection itself.
            for (int j = l; j < n; ++j) {
                s = 0.0;
                for (int k = i; k < m; ++k)
                    s += a[k][i] * a[k][j];
                f = s / h;
                for (int k = i; k < m; ++k)
                    a[k][j] += f * a[k][i];
            }
            // Takes the scaling back; the reflection vector stays in the column, where the pass
            // that builds U picks it up.
            for (int k = i; k < m; ++k)
                a[k][i] *= scale;
        }
        w[i] = scale * g;
        g = scale = 0.0;
        if (i != n - 1) {
            scale = householderStart(
                l, n, [&](int k) -> double& { return a[i][k]; }, g, h);
            if (scale != 0.0) {
                // The part of rv1 from l on is scratch space here. Each element gets its final
                // value at the start of its own pass.
                for (int k = l; k < n; ++k)
                    rv1[k] = a[i][k] / h;
                for (int j = l; j < m; ++j) {
                    s = 0.0;
                    for (int k = l; k < n; ++k)
                        s += a[j][k] * a[i][k];
                    for (int k = l; k < n; ++k)
                        a[j][k] += s * rv1[k];
                }
                for (int k = l; k < n; ++k)
                    a[i][k] *= scale;
            }
        }
        // anorm, the largest sum of a diagonal element and its neighbour, is the yardstick for
        // what the iteration below treats as zero.
        const double size = std::fabs(w[i]) + std::fabs(rv1[i]);
        if (size > anorm)
            anorm = size;
    }

    // Right-hand transformations into V.
    for (int i = n - 1; i >= 0; --i) {
        // Runs backwards, with l and g still holding the index and superdiagonal element of the
        // row below. This must come before U is built, because that step clears the row vectors
        // read here.
        if (i < n - 1) {
            if (g != 0.0) {
                for (int j = l; j < n; ++j)
                    v[j][i] = (a[i][j] / a[i][l]) / g;
                for (int j = l; j < n; ++j) {
                    s = 0.0;
                    for (int k = l; k < n; ++k)
                        s += a[i][k] * v[k][j];
                    for (int k = l; k < n; ++k)
                        v[k][j] += s * v[k][i];
                }
            }
            for (int j = l; j < n; ++j)
                v[i][j] = v[j][i] = 0.0;
        }
        v[i][i] = 1.0;
        g = rv1[i];
        l = i;
    }

    // Left-hand transformations into U, in place of the matrix.
    for (int i = n - 1; i >= 0; --i) {
        l = i + 1;
        g = w[i];
        // Wipes the row reflection vectors, which V no longer needs.
        for (int j = l; j < n; ++j)
            a[i][j] = 0.0;
        if (g != 0.0) {
            g = 1.0 / g;
            for (int j = l; j < n; ++j) {
                s = 0.0;
                for (int k = l; k < m; ++k)
                    s += a[k][i] * a[k][j];
                f = (s / a[i][i]) * g;
                for (int k = i; k < m; ++k)
                    a[k][j] += f * a[k][i];
            }
            for (int j = i; j < m; ++j)
                a[j][i] *= g;
        } else {
            // A zero singular value has no reflection to undo; the column becomes a unit vector
            // once 1 is added to its diagonal.
            for (int j = i; j < m; ++j)
                a[j][i] = 0.0;
        }
        a[i][i] += 1.0;
    }

    // Diagonalisation of the bidiagonal form.
    for (int k = n - 1; k >= 0; --k) {
        for (int iteration = 1;; ++iteration) {
            bool cancel = true;
            int nm = 0;
            // rv1[0] is always 0, so this stops at l = 0 at the latest.
            for (l = k; l >= 0; --l) {
                nm = l - 1;
                // Adding to anorm asks whether the element is below rounding precision: with anorm
                // 1, 1e-17 counts as zero and 1e-15 does not. The test relies on strict double
                // arithmetic, so compiler options that simplify floating-point sums would break
                // it.
                if (std::fabs(rv1[l]) + anorm == anorm) {
                    cancel = false;
                    break;
                }
                if (std::fabs(w[nm]) + anorm == anorm)
                    break;
            }
            // Reached with cancel still true when the diagonal element before l is negligible.
            // Rotations between column l - 1 and the columns from l on then remove rv1[l], which
            // splits the problem at l.
            if (cancel) {
                double c = 0.0;
                s = 1.0;
                for (int i = l; i <= k; ++i) {
                    f = s * rv1[i];
                    rv1[i] = c * rv1[i];
                    if (std::fabs(f) + anorm == anorm)
                        break;
                    g = w[i];
                    h = Pythag(f, g);
                    w[i] = h;
                    h = 1.0 / h;
                    c = g * h;
                    s = -f * h;
                    for (int j = 0; j < m; ++j) {
                        const double y = a[j][nm];
                        const double z = a[j][i];
                        a[j][nm] = y * c + z * s;
                        a[j][i] = z * c - y * s;
                    }
                }
            }
            double z = w[k];
            // The block has shrunk to one element, so this value is final. A negative one is
            // turned positive together with its column of V, which leaves the product U * W * V^T
            // unchanged.
            if (l == k) {
                if (z < 0.0) {
                    w[k] = -z;
                    for (int j = 0; j < n; ++j)
                        v[j][k] = -v[j][k];
                }
                break;
            }
            // Checked after the convergence test, so the last permitted pass can still succeed but
            // starts no further sweep. On this return the matrix is already overwritten.
            if (iteration >= kSVDMaxIterations)
                return kPolyErrNoConvergence;

            double x = w[l];
            nm = k - 1;
            double y = w[nm];
            g = rv1[nm];
            h = rv1[k];
            // Derives the shift from the trailing 2 x 2 part of the block; it speeds up the decay
            // of rv1[k].
            f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
            g = Pythag(f, 1.0);
            f = ((x - z) * (x + z) + h * ((y / (f + std::copysign(g, f))) - h)) / x;
            double c = 1.0;
            s = 1.0;
            // One QR sweep from l to k. Each pass rotates two columns of V, then two columns of U,
            // pushing the unwanted off-diagonal element one place further until it drops out at
            // the end.
            for (int j = l; j <= nm; ++j) {
                const int i = j + 1;
                g = rv1[i];
                y = w[i];
                h = s * g;
                g = c * g;
                z = Pythag(f, h);
                rv1[j] = z;
                c = f / z;
                s = h / z;
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y *= c;
                for (int jj = 0; jj < n; ++jj) {
                    x = v[jj][j];
                    z = v[jj][i];
                    v[jj][j] = x * c + z * s;
                    v[jj][i] = z * c - x * s;
                }
                z = Pythag(f, h);
                w[j] = z;
                // With a length of 0 any rotation will do, so c and s keep their previous values
                // and the division is skipped.
                if (z != 0.0) {
                    z = 1.0 / z;
                    c = f * z;
                    s = h * z;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                for (int jj = 0; jj < m; ++jj) {
                    y = a[jj][j];
                    z = a[jj][i];
                    a[jj][j] = y * c + z * s;
                    a[jj][i] = z * c - y * s;
                }
            }
            // The block's first superdiagonal element is done; the remainder f and the new
            // diagonal x go into the next iteration for the same k.
            rv1[l] = 0.0;
            rv1[k] = f;
            w[k] = x;
        }
    }
    return 0;
}

int16_t PolyData::mGetInverseMatrix(MATRIX* matrix)
{
    if (!fTerms || !fV || !matrix || !matrix->data)
        return kPolyErrBadInput;
    const int n = matrix->rows;
    // The work matrices are sized for fTermCount, so a smaller square matrix is accepted and a
    // larger one is not.
    if (n < 1 || n != matrix->columns || n > fTermCount)
        return kPolyErrBadInput;
    // A non-finite element would keep the decomposition's convergence tests from ever
    // holding; it cannot have an inverse anyway.
    if (!allFinite(matrix, n))
        return kPolyErrNoConvergence;

    // The decomposition works in place: from here on the caller's matrix is overwritten, and after
    // an error it holds neither the input nor an inverse.
    const int16_t err = mDecompose(matrix, n);
    if (err)
        return err;

    // matrix now holds U: inverse = V * W^-1 * U^T.
    TransposeMatrix(fUT, matrix);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j)
            fWInv->data[i][j] = 0.0;
        // A singular value of exactly 0 contributes nothing, which gives the pseudo-inverse of a
        // singular matrix: values 4, 0.5 and 0 become 0.25, 2 and 0. Small non-zero values are not
        // cut off.
        fWInv->data[i][i] = fTerms[i] != 0.0 ? 1.0 / fTerms[i] : 0.0;
    }
    // The product needs its own buffer, since MulMatrix cannot write into an operand. The caller's
    // matrix can take the final result because U is already saved, transposed, in fUT.
    MulMatrix(fV, n, fWInv, n, fProduct, n);
    MulMatrix(fProduct, n, fUT, n, matrix, n);
    // Catches reciprocals of tiny singular values that overflowed.
    return allFinite(matrix, n) ? 0 : kPolyErrNoConvergence;
}

int16_t PolyData::mSetTransform(const MATRIX* matrix, const float parameters[8])
{
    if (!matrix || !matrix->data || matrix->rows != 3 || !isTermCount(matrix->columns))
        return kPolyErrBadInput;
    // The new matrix is allocated before the old one is released, so running out of memory leaves
    // the former transform and parameters in force.
    if (!fTransform || fTransform->columns != matrix->columns) {
        int16_t err = 0;
        MATRIX* transform = mMatrixAllocate(3, matrix->columns, &err);
        if (err)
            return err;
        mMatrixDispose(fTransform);
        fTransform = transform;
    }
    CopyMatrix(matrix, fTransform);
    for (int i = 0; i < 8; ++i)
        fParams[i] = parameters[i] == 0.0f ? 1.0f : parameters[i];
    return 0;
}

namespace {

constexpr int kCuspCount = 6;
// Must be ascending for the sector search in Lab2Lab and multiples of 10, because the search below
// visits only those hues.
constexpr int kCuspHues[kCuspCount] = {30, 90, 140, 200, 290, 340};
constexpr int kMaxSearchChroma = 128;

} // namespace

int16_t PolyData::mComputeGamutMap(CLUT* table, const XYZCol& white, uint32_t pcs, uint32_t colorSpace)
{
    (void)pcs; // the grid is always addressed in Lab
    if (colorSpace != iccSig("RGB "))
        return kPolyErrColorSpace;
    if (!table || !fTransform || !fTerms)
        return kPolyErrBadInput;

    const int g = table->gridPoints;
    const bool bytes = table->type == iccSig("mft1");
    const uint64_t valueSize = bytes ? 1 : 2;
    // gridDataSize is in bytes: 33 points with 16-bit values need 33 * 33 * 33 * 3 * 2 = 215622.
    // At least two points are needed because the node spacing divides by g - 1.
    if (g < 2 || table->inputChannels != 3 || table->outputChannels != 3 || !table->gridData ||
        table->gridDataSize < uint64_t(g) * g * g * 3 * valueSize)
        return kPolyErrBadInput;

    double* const* coefficients = fTransform->data;
    const int termCount = fTransform->columns;
    const float* exponents = fParams;
    // The model's RGB for a Lab against the white; outOfGamut tells how far outside it lies.
    auto modelRGB = [&](const LABCol& lab, float* outOfGamut) {
        XYZCol xyz;
        Lab2XYZ(lab, &xyz, white);
        // Lab2XYZ is given the white as the caller has it; the model works on a hundredth of that
        // scale.
        xyz.X /= 100.0f;
        xyz.Y /= 100.0f;
        xyz.Z /= 100.0f;
        RGBCol rgb;
        ExecuteTransform(xyz, &rgb, coefficients, fTerms, exponents, termCount, outOfGamut);
        return rgb;
    };

    // Cusps: for each cusp hue the furthest chroma the gamut reaches at any lightness
    // (the lightness it is reached at is not needed: the map keeps lightness).
    float cuspC[kCuspCount] = {};
    for (int L = 0; L <= 100; L += 5) {
        for (int h = 0; h <= 360; h += 10) {
            const double radians = h * kRadiansPerDegree;
            int boundary = kMaxSearchChroma; // in gamut all the way out
            // Walks outwards from neutral and stops at the first chroma the model cannot reach. If
            // even the neutral of this lightness is out of gamut, the boundary is 0.
            for (int C = 0; C <= kMaxSearchChroma; ++C) {
                const LABCol lab = {float(L), float(C * std::cos(radians)), float(C * std::sin(radians))};
                float outOfGamut = 0.0f;
                modelRGB(lab, &outOfGamut);
                if (outOfGamut != 0.0f) {
                    boundary = C;
                    break;
                }
            }
            for (int c = 0; c < kCuspCount; ++c) {
                // Keeps the largest boundary over all lightness steps, so a dark level with little
                // chroma does not lower the cusp.
                if (h == kCuspHues[c] && float(boundary) > cuspC[c]) {
                    cuspC[c] = float(boundary);
                }
            }
        }
    }

    ColorCorrStruct correction;
    correction.count = kCuspCount;
    for (int c = 0; c < kCuspCount; ++c) {
        ColorCorrEntry& e = correction.entries[c];
        // Equal source and target hues together with a shift of 0 make Lab2Lab leave hue and
        // lightness alone and change chroma only.
        e.sourceHue = e.targetHue = float(kCuspHues[c]);
        e.lightShift = 0.0f;
        // A cusp at 96 gives the factor 0.75: chroma 128 is pulled in to 96, while 64 only drops
        // to (48 - 64) * 0.25 + 64 = 60. Colours near neutral hardly move.
        e.chromaFactor = cuspC[c] / float(kMaxSearchChroma);
        e.refChroma = float(kMaxSearchChroma);
        e.exponent = 2.0f;
    }

    // Exactly g nodes per axis, each at the Lab its input encodes: the node's share of the
    // input scale, read as 8-bit Lab (lightness 100 at 255, a* and b* 0 at 128) or as the
    // legacy 16-bit Lab of 16-bit tables (lightness 100 at 0xFF00, a* and b* 0 at 0x8000).
    // Placed on the 8-bit grid in a 16-bit table, every node would stand 0.4 % lighter
    // than the colour it answers, and a proof shown through it that much too dark.
    const double top = bytes ? 255.0 : 65535.0;
    auto nodeLab = [&](int ii, int jj, int kk) {
        const double scale = top / double(g - 1);
        const double l = ii * scale, a = jj * scale, b = kk * scale;
        if (bytes)
            return LABCol{float(l / 2.55), float(a - 128.0), float(b - 128.0)};
        // The last of 33 lightness nodes encodes 65535 / 652.8 = 100.39, which Lab2Lab clamps to
        // 100 before the model is asked.
        return LABCol{float(l / 652.8), float(a / 256.0 - 128.0), float(b / 256.0 - 128.0)};
    };
    uint8_t* bytesOut = table->gridData;
    // Counts values, not bytes, hence the factor 2 for 16-bit tables. Lightness varies slowest and
    // b* fastest.
    size_t at = 0;
    for (int ii = 0; ii < g; ++ii) {
        for (int jj = 0; jj < g; ++jj) {
            for (int kk = 0; kk < g; ++kk) {
                LABCol lab = nodeLab(ii, jj, kk);
                Lab2Lab(&lab, correction);
                float outOfGamut = 0.0f;
                const RGBCol rgb = modelRGB(lab, &outOfGamut);
                for (float channel : {rgb.R, rgb.G, rgb.B}) {
                    // Compression does not bring every node into gamut; what is still outside is
                    // clipped channel by channel here.
                    const float v = std::clamp(channel * 100.0f, 0.0f, 100.0f);
                    if (bytes)
                        bytesOut[at++] = uint8_t(v * 255.0f / 100.0f);
                    else {
                        const auto word = uint16_t(v * 65535.0f / 100.0f);
                        // Copied bytewise because the buffer is a byte array with no promise of
                        // 16-bit alignment. The words are stored in the host's byte order.
                        std::memcpy(bytesOut + 2 * at++, &word, sizeof word);
                    }
                }
            }
        }
    }
    return 0;
}
