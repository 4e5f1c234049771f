// The polynomial display model between device RGB and XYZ, general matrices of doubles
// with their inverse by singular value decomposition, and the gamut-mapped PCS-to-device table.
#pragma once

#include <cstdint>

#include "Profiling/iccTagEncoders.h"
#include "Profiling/xyz.h"

constexpr int16_t kPolyErrMemory = -108;          // memory could not be had
constexpr int16_t kPolyErrBadInput = -1;          // a shape the model cannot work with
constexpr int16_t kPolyErrNoConvergence = -32759; // 0x8009: the decomposition did not converge
constexpr int16_t kPolyErrColorSpace = -32765;    // 0x8003: a device space other than RGB

// Most QR iterations spent on one singular value before the inversion gives up.
constexpr int kSVDMaxIterations = 30;
// Degrees whose terms the evaluators know, and the term counts they give.
constexpr int16_t kPolyMaxDegree = 5;
constexpr int16_t kPolyMaxTerms = 55;

// Row-major matrix of doubles. One row and one column more than asked are allocated
// and never used; elements are addressed from 0.
struct MATRIX {
    uint16_t rows = 0;
    int16_t columns = 0;
    uint16_t allocatedRows = 0; // rows + 1
    double** data = nullptr;    // allocatedRows buffers of columns + 1 doubles
};

// err receives 0 or -108; nothing is returned when an allocation fails.
MATRIX* MatrixAllocate(uint16_t rows, int16_t columns, int16_t* err);
void MatrixDispose(MATRIX* matrix);

// C[i][j] = sum over k < n of A[i][k] * B[k][j], for i < rows and j < m.
void MulMatrix(const MATRIX* A, int n, const MATRIX* B, int m, MATRIX* C, int rows);
// destination[j][i] = source[i][j] over the source's rows and columns.
void TransposeMatrix(MATRIX* destination, const MATRIX* source);
void CopyMatrix(const MATRIX* source, MATRIX* destination);
// sqrt(a^2 + b^2) without destructive overflow or underflow.
double Pythag(double a, double b);
// (n + k - 1)! / ((n - 1)! k!): the number of k-term monomials in n variables.
double comb_with_repeats(int n, int k);

// One hue entry of a hue-sector correction; the trailing floats are not read.
struct ColorCorrEntry {
    float sourceHue;  // degrees
    float lightShift; // lightness added per unit of C / refChroma
    float chromaFactor;
    float targetHue; // degrees
    float exponent;
    float refChroma;
    float spare[8];
};

constexpr uint16_t kMaxHueEntries = 6;

// Hue-sector colour correction, entries ordered by increasing source hue.
struct ColorCorrStruct {
    uint16_t count = 0; // at most kMaxHueEntries; more are not read
    ColorCorrEntry entries[kMaxHueEntries] = {};
};

// Device values (0..1) to XYZ (white Y = 1): each channel raised to its exponent,
// then the coefficients' rows applied to the terms. Negative results become 0.
// terms is scratch of at least termCount doubles.
void ExecuteTransform(const RGBCol& rgb, XYZCol* xyz, double* const* coefficients, double* terms,
                      const float exponents[3], int termCount);
// XYZ (white Y = 1) to device values. outOfGamut receives 1 when a linear channel lies
// outside 0..1. A first exponent of 0 or below encodes every channel as lightness
// (clamped to 0..1 first); otherwise each channel c becomes sign(c) |c|^e.
void ExecuteTransform(const XYZCol& xyz, RGBCol* rgb, double* const* coefficients, double* terms,
                      const float exponents[3], int termCount, float* outOfGamut);

// Hue-sector correction of one Lab colour, in place.
void Lab2Lab(LABCol* colour, const ColorCorrStruct& correction);

// Polynomial model of degree 1..5 in three variables. The system uses degree 1 only:
// three terms, a 3x3 matrix applied after per-channel exponents.
class PolyData {
public:
    // err receives 0, -108, or -1 for a degree outside 1..5.
    PolyData(int16_t degree, int16_t* err);
    ~PolyData();
    PolyData(const PolyData&) = delete;
    PolyData& operator=(const PolyData&) = delete;

    int16_t mInit();
    void mDispose();

    double* mVectorAllocate(int size, int16_t* err);
    MATRIX* mMatrixAllocate(uint16_t rows, int16_t columns, int16_t* err);
    void mMatrixDispose(MATRIX* matrix);

    // Replaces a square matrix of at most term-count rows by its inverse (the
    // pseudo-inverse where a singular value is exactly 0). 0, -32759 when the
    // decomposition does not converge or the matrix holds a non-finite number
    // (the matrix is then unusable), -1 for a shape it cannot take (untouched).
    int16_t mGetInverseMatrix(MATRIX* matrix);

    // Takes a copy of the coefficients (3 rows, one column per term) and the eight
    // parameters, each 0 replaced by 1. 0, -1 for a matrix of another shape, -108.
    int16_t mSetTransform(const MATRIX* matrix, const float parameters[8]);

    // Fills the grid of a PCS-to-device table from the transform, compressing chroma
    // towards the gamut's cusps. Only an "RGB " device space is understood.
    // 0; -32765 for another device space; -1 for a table whose grid or buffer does
    // not fit a three-in, three-out table; -108. Nothing is written on error.
    int16_t mComputeGamutMap(CLUT* table, const XYZCol& white, uint32_t pcs, uint32_t colorSpace);

    int16_t fDegree = 0;
    int16_t fVariables = 3;
    int16_t fTermCount = 0;
    double* fTerms = nullptr; // one colour's terms; the singular values while inverting
    MATRIX* fV = nullptr;
    MATRIX* fUT = nullptr;
    MATRIX* fWInv = nullptr;
    MATRIX* fProduct = nullptr;
    MATRIX* fTransform = nullptr; // set by mSetTransform
    float fParams[8] = {1, 1, 1, 1, 1, 1, 1, 1};

private:
    int16_t mDecompose(MATRIX* a, int n);
};
