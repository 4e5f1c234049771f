// The polynomial model: term counts, matrix tools, inversion, evaluators, hue-sector
// correction and the gamut-mapped table.
#include "Profiling/polyData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "Profiling/iccByteOrder.h"

namespace {

// Lets MatrixPtr release a matrix through MatrixDispose, also when an ASSERT leaves a test early.
struct MatrixDeleter {
    void operator()(MATRIX* m) const { MatrixDispose(m); }
};
using MatrixPtr = std::unique_ptr<MATRIX, MatrixDeleter>;

// Fills row by row: with three columns, values[5] goes to row 1, column 2. err starts at 1, so the
// check proves that the allocator set it to 0. With no values, the cells stay as MatrixAllocate
// hands them out.
MatrixPtr makeMatrix(int rows, int columns, const std::vector<double>& values = {})
{
    int16_t err = 1;
    MatrixPtr m(MatrixAllocate(uint16_t(rows), int16_t(columns), &err));
    EXPECT_EQ(err, 0);
    for (size_t k = 0; k < values.size(); ++k)
        m->data[k / columns][k % columns] = values[k];
    return m;
}

// The sRGB primaries with the D65 white: linear RGB to XYZ (IEC 61966-2-1) and its
// published inverse (Lindbloom), both with white Y = 1.
const std::vector<double> kSRGBToXYZ = {0.4124564, 0.3575761, 0.1804375, 0.2126729, 0.7151522,
                                        0.0721750, 0.0193339, 0.1191920, 0.9503041};
const std::vector<double> kXYZToSRGB = {3.2404542, -1.5371385, -0.4985314, -0.9692660, 1.8760108,
                                        0.0415560, 0.0556434,  -0.2040259, 1.0572252};

} // namespace

// A model of degree k holds the products of one to k factors taken from three variables, without a
// constant term. Its term count is therefore the running sum of the combinations: 3 + 6 + 10 = 19
// for degree 3.
TEST(PolyDataTerms, CombinationsAndTermCounts)
{
    const struct {
        int k;
        double combinations;
        int16_t terms;
    } cases[] = {
        {1, 3, 3}, {2, 6, 9}, {3, 10, 19}, {4, 15, 34}, {5, 21, 55},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(comb_with_repeats(3, c.k), c.combinations) << c.k;
        int16_t err = 1;
        PolyData poly(int16_t(c.k), &err);
        EXPECT_EQ(err, 0);
        EXPECT_EQ(poly.fTermCount, c.terms) << "degree " << c.k;
        EXPECT_EQ(poly.fVariables, 3);
        for (float p : poly.fParams)
            EXPECT_EQ(p, 1.0f);
    }
    // err starts at 0 here, so the constructor has to write the error itself. The object still
    // exists after the refusal, and an inversion on it must be refused too, even for the identity.
    for (int16_t degree : {0, -1, 6}) {
        int16_t err = 0;
        PolyData poly(degree, &err);
        EXPECT_EQ(err, kPolyErrBadInput) << degree;
        MatrixPtr m = makeMatrix(3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1});
        EXPECT_EQ(poly.mGetInverseMatrix(m.get()), kPolyErrBadInput);
    }
}

TEST(PolyDataMatrix, PythagAvoidsOverflowAndUnderflow)
{
    EXPECT_DOUBLE_EQ(Pythag(3, 4), 5);
    EXPECT_DOUBLE_EQ(Pythag(-4, 3), 5);
    EXPECT_EQ(Pythag(0, 0), 0);
    EXPECT_DOUBLE_EQ(Pythag(0, -2), 2);
    // 1e200 squared is beyond the range of double and 1e-200 squared becomes 0, so the sides have
    // to be scaled before they are squared.
    const double big = Pythag(1e200, 1e200);
    EXPECT_TRUE(std::isfinite(big));
    EXPECT_NEAR(big / 1e200, std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(Pythag(1e-200, 1e-200) / 1e-200, std::sqrt(2.0), 1e-12);
}

TEST(PolyDataMatrix, MultiplyTransposeCopy)
{
    MatrixPtr a = makeMatrix(2, 3, {1, 2, 3, 4, 5, 6});
    MatrixPtr b = makeMatrix(3, 2, {7, 8, 9, 10, 11, 12});
    MatrixPtr c = makeMatrix(2, 2);
    // Each matrix is passed with its column count. The first cell is 1 * 7 + 2 * 9 + 3 * 11 = 58.
    MulMatrix(a.get(), 3, b.get(), 2, c.get(), 2);
    EXPECT_EQ(c->data[0][0], 58);
    EXPECT_EQ(c->data[0][1], 64);
    EXPECT_EQ(c->data[1][0], 139);
    EXPECT_EQ(c->data[1][1], 154);

    MatrixPtr t = makeMatrix(3, 2);
    // The destination comes first here, whereas CopyMatrix below takes the source first.
    TransposeMatrix(t.get(), a.get());
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(t->data[j][i], a->data[i][j]);

    MatrixPtr copy = makeMatrix(2, 3);
    CopyMatrix(a.get(), copy.get());
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(copy->data[i][j], a->data[i][j]);
    // The allocator counts one row more than the 2 asked for.
    EXPECT_EQ(a->allocatedRows, 3);
    MatrixDispose(nullptr);
}

// mGetInverseMatrix overwrites the matrix with its inverse. A singular diagonal is no error: it
// gives the pseudo-inverse, in which 2 and 4 become 0.5 and 0.25 and the 0 stays 0. The sRGB case
// needs a wider tolerance because both of its matrices are rounded to seven decimals.
TEST(PolyDataInverse, KnownInverses)
{
    const struct {
        const char* name;
        std::vector<double> matrix;
        std::vector<double> inverse;
        double tolerance;
    } cases[] = {
        {"identity", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 1e-12},
        {"singular diagonal", {2, 0, 0, 0, 4, 0, 0, 0, 0}, {0.5, 0, 0, 0, 0.25, 0, 0, 0, 0}, 1e-12},
        {"permutation", {0, 1, 0, 0, 0, 1, 1, 0, 0}, {0, 0, 1, 1, 0, 0, 0, 1, 0}, 1e-12},
        {"sRGB to XYZ", kSRGBToXYZ, kXYZToSRGB, 2e-6},
        {"general", {2, -1, 0, -1, 2, -1, 0, -1, 2}, {0.75, 0.5, 0.25, 0.5, 1, 0.5, 0.25, 0.5, 0.75}, 1e-12},
    };
    for (const auto& c : cases) {
        int16_t err = 1;
        PolyData poly(1, &err);
        ASSERT_EQ(err, 0);
        MatrixPtr m = makeMatrix(3, 3, c.matrix);
        EXPECT_EQ(poly.mGetInverseMatrix(m.get()), 0) << c.name;
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(m->data[k / 3][k % 3], c.inverse[k], c.tolerance) << c.name << " element " << k;
    }
}

TEST(PolyDataInverse, LargerMatricesGiveTheIdentityBack)
{
    // Up to the term count of the model's degree: 9 x 9 for degree 2.
    int16_t err = 1;
    PolyData poly(2, &err);
    ASSERT_EQ(err, 0);
    for (int n : {2, 5, 9}) {
        std::vector<double> values(size_t(n * n));
        unsigned seed = 12345;
        for (double& v : values) {
            // The fixed seed gives the same matrices on every run, and unsigned arithmetic wraps
            // without undefined behaviour. The values lie between -1 and 1 in steps of 0.001.
            seed = seed * 1103515245u + 12345u;
            v = double((seed >> 8) % 2001) / 1000.0 - 1.0;
        }
        // Puts the diagonal between n - 1 and n + 1, while the other entries stay within -1 and 1.
        for (int i = 0; i < n; ++i)
            values[size_t(i * n + i)] += n; // well conditioned
        MatrixPtr original = makeMatrix(n, n, values);
        // A second copy, because the inversion overwrites its argument and the product below needs
        // the original.
        MatrixPtr inverse = makeMatrix(n, n, values);
        ASSERT_EQ(poly.mGetInverseMatrix(inverse.get()), 0) << n;
        MatrixPtr product = makeMatrix(n, n);
        MulMatrix(original.get(), n, inverse.get(), n, product.get(), n);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                EXPECT_NEAR(product->data[i][j], i == j ? 1.0 : 0.0, 1e-12) << n << ": " << i << "," << j;
    }
}

TEST(PolyDataInverse, RefusesShapesAndNumbersItCannotInvert)
{
    int16_t err = 1;
    PolyData poly(1, &err);
    ASSERT_EQ(err, 0);

    MatrixPtr wide = makeMatrix(3, 2, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(poly.mGetInverseMatrix(wide.get()), kPolyErrBadInput);
    EXPECT_EQ(wide->data[2][1], 6); // untouched

    // The side may not exceed the term count, which is 3 for degree 1, so even a 4 x 4 identity is
    // refused.
    MatrixPtr tooBig = makeMatrix(4, 4, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    EXPECT_EQ(poly.mGetInverseMatrix(tooBig.get()), kPolyErrBadInput);
    EXPECT_EQ(poly.mGetInverseMatrix(nullptr), kPolyErrBadInput);

    // A non-finite element in an otherwise plain identity is reported as a failure to converge,
    // not as bad input.
    for (double bad : {NAN, INFINITY, -INFINITY}) {
        MatrixPtr m = makeMatrix(3, 3, {1, 0, 0, 0, bad, 0, 0, 0, 1});
        EXPECT_EQ(poly.mGetInverseMatrix(m.get()), kPolyErrNoConvergence) << bad;
    }
}

// With a single coefficient set, the output equals one term, so the loop reads the term order out
// of both evaluators: 12, 18, 45 and 75 are ppq, pqq, qqr and qrr. The largest term, 5^5 = 3125,
// is exact in a float, which allows comparing with EXPECT_EQ. A repeated monomial would make the
// set smaller than the term count.
TEST(PolyDataEvaluators, TermOrderIsSharedByBothDirections)
{
    // p, q, r = 2, 3, 5: every monomial is a distinct product of prime powers.
    const std::vector<double> expected19 = {2, 3, 5, 4, 9, 25, 6, 10, 15, 8, 27, 125, 12, 18, 45, 75, 20, 50, 30};
    const float ones[3] = {1, 1, 1};
    for (int termCount : {3, 9, 19, 34, 55}) {
        std::set<double> seen;
        std::vector<double> terms(static_cast<size_t>(termCount));
        for (int t = 0; t < termCount; ++t) {
            MatrixPtr coefficients = makeMatrix(3, termCount);
            // The output is the bare term only if the rest of row 0 is zero, so this relies on
            // MatrixAllocate returning cleared cells.
            coefficients->data[0][t] = 1.0; // X = term t
            XYZCol xyz;
            ExecuteTransform(RGBCol{2, 3, 5}, &xyz, coefficients->data, terms.data(), ones, termCount);
            RGBCol rgb;
            float outOfGamut = 0;
            ExecuteTransform(XYZCol{2, 3, 5}, &rgb, coefficients->data, terms.data(), ones, termCount, &outOfGamut);
            EXPECT_EQ(xyz.X, rgb.R) << termCount << " term " << t;
            if (t < 19) {
                EXPECT_EQ(xyz.X, expected19[size_t(t)]) << "term " << t;
            }
            seen.insert(xyz.X);
        }
        EXPECT_EQ(seen.size(), size_t(termCount)) << "a monomial repeats among " << termCount;
    }
}

TEST(PolyDataEvaluators, DeviceToXYZ)
{
    MatrixPtr m = makeMatrix(3, 3, kSRGBToXYZ);
    double terms[3];
    const float linear[3] = {1, 1, 1};
    XYZCol xyz;
    // For white each result is the sum of a matrix row: X = 0.4124564 + 0.3575761 + 0.1804375 =
    // 0.95047.
    ExecuteTransform(RGBCol{1, 1, 1}, &xyz, m->data, terms, linear, 3);
    EXPECT_NEAR(xyz.X, 0.95047, 1e-5);
    EXPECT_NEAR(xyz.Y, 1.0, 1e-5);
    EXPECT_NEAR(xyz.Z, 1.08883, 1e-5);

    const float gamma[3] = {2.2f, 2.2f, 2.2f};
    // The power is applied to the device value before the matrix: 0.5 becomes 0.5^2.2 = 0.2176,
    // and Y is 0.2126729 times that.
    ExecuteTransform(RGBCol{0.5f, 0, 0}, &xyz, m->data, terms, gamma, 3);
    EXPECT_NEAR(xyz.Y, 0.2126729 * std::pow(0.5, 2.2), 1e-6);

    // Negative results are held at 0.
    MatrixPtr negative = makeMatrix(3, 3, {-1, 0, 0, 0, 1, 0, 0, 0, 1});
    ExecuteTransform(RGBCol{0.5f, 0.25f, 0}, &xyz, negative->data, terms, linear, 3);
    EXPECT_EQ(xyz.X, 0.0f);
    EXPECT_EQ(xyz.Y, 0.25f);
}

// A negative first exponent selects the lightness encoding, L* / 100: 0.5 gives 1.16 * cbrt(0.5) -
// 0.16 = 0.7607, and 0.005 gives 9.033 * 0.005 = 0.04517 on the straight segment. In this mode
// results outside 0 to 1 are clamped and flagged.
TEST(PolyDataEvaluators, XYZToDeviceLightnessAndPowerEncodings)
{
    MatrixPtr identity = makeMatrix(3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1});
    double terms[3];
    const float lightness[3] = {-1, -1, -1};
    const struct {
        float linear;
        float encoded;
        float outOfGamut;
    } cases[] = {
        {1.0f, 1.0f, 0}, {0.5f, 0.7607f, 0}, {0.0f, 0.0f, 0}, {0.005f, 0.04517f, 0}, // the straight segment near black
        {1.2f, 1.0f, 1}, {-0.1f, 0.0f, 1},
    };
    for (const auto& c : cases) {
        RGBCol rgb;
        // Starts at -1, so a 0 proves that the evaluator wrote it. The other two channels stay at
        // 0.5, so only red can raise the flag.
        float outOfGamut = -1;
        ExecuteTransform(XYZCol{c.linear, 0.5f, 0.5f}, &rgb, identity->data, terms, lightness, 3, &outOfGamut);
        EXPECT_NEAR(rgb.R, c.encoded, 1e-4) << c.linear;
        EXPECT_EQ(outOfGamut, c.outOfGamut) << c.linear;
    }

    // A positive first exponent: each channel its own power, sign kept, nothing clamped.
    const float powers[3] = {0.5f, 2.0f, 1.0f};
    RGBCol rgb;
    float outOfGamut = 0;
    // Red is -sqrt(0.25) = -0.5 and blue keeps its 1.5. The flag is raised although no value is
    // changed to fit the range.
    ExecuteTransform(XYZCol{-0.25f, 0.5f, 1.5f}, &rgb, identity->data, terms, powers, 3, &outOfGamut);
    EXPECT_FLOAT_EQ(rgb.R, -0.5f);
    EXPECT_FLOAT_EQ(rgb.G, 0.25f);
    EXPECT_FLOAT_EQ(rgb.B, 1.5f);
    EXPECT_EQ(outOfGamut, 1.0f);
}

TEST(PolyDataTransform, SetTransformCopiesAndReplacesZeroParameters)
{
    int16_t err = 1;
    PolyData poly(1, &err);
    MatrixPtr m = makeMatrix(3, 3, kXYZToSRGB);
    // Zeros turn into 1, which as an exponent leaves a value unchanged; the other entries, the
    // negative one included, are kept.
    const float params[8] = {-1, 0, 2, 0, 0, 0, 0, 5};
    ASSERT_EQ(poly.mSetTransform(m.get(), params), 0);
    EXPECT_EQ(poly.fTransform->data[1][2], kXYZToSRGB[5]);
    const float expected[8] = {-1, 1, 2, 1, 1, 1, 1, 5};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(poly.fParams[i], expected[i]) << i;

    // The matrix needs three rows and one column per term, 3 for degree 1. This one lacks a row
    // and the next has a column too many.
    MatrixPtr wrong = makeMatrix(2, 3);
    EXPECT_EQ(poly.mSetTransform(wrong.get(), params), kPolyErrBadInput);
    MatrixPtr oddTerms = makeMatrix(3, 4);
    EXPECT_EQ(poly.mSetTransform(oddTerms.get(), params), kPolyErrBadInput);
}

namespace {

// Source and target hues are equal and lightShift is 0, so these entries change nothing but
// chroma. The factor f is interpolated by hue between two cusps, and chroma C becomes C + (f - 1)
// C (C / 128)^2.
ColorCorrStruct sixCusps(const float factors[6])
{
    const float hues[6] = {30, 90, 140, 200, 290, 340};
    ColorCorrStruct correction;
    correction.count = 6;
    for (int i = 0; i < 6; ++i) {
        ColorCorrEntry& e = correction.entries[i];
        e.sourceHue = e.targetHue = hues[i];
        e.lightShift = 0;
        e.chromaFactor = factors[i];
        e.refChroma = 128;
        e.exponent = 2;
    }
    return correction;
}

} // namespace

TEST(PolyDataLab2Lab, SixCuspCompressionKeepsNeutralsLightnessAndHue)
{
    const float factors[6] = {0.6f, 0.8f, 0.7f, 0.5f, 0.4f, 0.9f};
    const ColorCorrStruct correction = sixCusps(factors);

    // Neutrals have chroma 0, which makes the compression term 0 whatever the factor is, so a and
    // b have to stay exactly 0.
    for (float L : {0.0f, 37.5f, 100.0f}) {
        LABCol lab = {L, 0, 0};
        Lab2Lab(&lab, correction);
        EXPECT_EQ(lab.L, L);
        EXPECT_EQ(lab.a, 0.0f);
        EXPECT_EQ(lab.b, 0.0f);
    }
    LABCol bright = {130, 0, 0};
    Lab2Lab(&bright, correction);
    EXPECT_EQ(bright.L, 100.0f);

    // Chroma 128 at a cusp hue lands on that cusp's chroma.
    const float hues[6] = {30, 90, 140, 200, 290, 340};
    // At C = 128 the formula reduces to 128 f: the cusp at 30 degrees gives 128 * 0.6 = 76.8.
    for (int i = 0; i < 6; ++i) {
        const double h = hues[i] * kRadiansPerDegree;
        LABCol lab = {50, float(128 * std::cos(h)), float(128 * std::sin(h))};
        Lab2Lab(&lab, correction);
        EXPECT_EQ(lab.L, 50.0f);
        EXPECT_NEAR(std::hypot(lab.a, lab.b), 128 * factors[i], 0.05) << hues[i];
        // The expected hue goes through atan2 as well, so both sides lie between -180 and 180
        // degrees; 290 is compared as -70.
        EXPECT_NEAR(std::atan2(lab.b, lab.a), std::atan2(std::sin(h), std::cos(h)), 1e-4) << hues[i];
    }

    // Halfway between the cusps at 30 and 90: factor 0.7; chroma 64 is compressed by
    // (f - 1) C (C / 128)^2.
    const double h = 60 * kRadiansPerDegree;
    LABCol lab = {50, float(64 * std::cos(h)), float(64 * std::sin(h))};
    Lab2Lab(&lab, correction);
    // That is 64 - 0.3 * 64 * 0.25 = 59.2.
    EXPECT_NEAR(std::hypot(lab.a, lab.b), 64 + (0.7 - 1) * 64 * 0.25, 1e-3);

    // Across 360: halfway between 340 and 30 (at 5 degrees), factor 0.75.
    const double wrapped = 5 * kRadiansPerDegree;
    LABCol across = {50, float(128 * std::cos(wrapped)), float(128 * std::sin(wrapped))};
    // In the sector from 340 to 390 the hue 5 counts as 365, so the factor is (0.9 + 0.6) / 2 and
    // the chroma ends at 96.
    Lab2Lab(&across, correction);
    EXPECT_NEAR(std::hypot(across.a, across.b), 128 * 0.75, 0.05);
}

TEST(PolyDataLab2Lab, HueShiftLightnessShiftAndClamping)
{
    // Two entries: hue 0 moves to 20, hue 180 stays; every lightness shift is 10 at
    // reference chroma 100, with a plain chroma factor (exponent 1).
    ColorCorrStruct correction;
    correction.count = 2;
    // The initialisers are positional: source hue, lightness shift, chroma factor, target hue,
    // exponent, reference chroma. Reordering the fields of ColorCorrEntry would silently change
    // what this test feeds in.
    correction.entries[0] = {0, 10, 1.0f, 20, 1, 100, {}};
    correction.entries[1] = {180, 10, 1.0f, 180, 1, 100, {}};
    // Hue 90 in the sector [0, 180): h1 = 90 + (90 / 180) * 20 = 100, h2 = 100.
    LABCol lab = {40, 0, 50};
    Lab2Lab(&lab, correction);
    // The lightness shift grows with chroma: at 50 of 100 half of the 10 applies, so L ends at 45.
    EXPECT_NEAR(lab.L, 40 + 10 * 50 / 100.0, 1e-4);
    EXPECT_NEAR(lab.a, 50 * std::cos(100 * kRadiansPerDegree), 1e-3);
    EXPECT_NEAR(lab.b, 50 * std::sin(100 * kRadiansPerDegree), 1e-3);

    // Without entries only the limits apply.
    ColorCorrStruct none;
    LABCol wild = {-5, 200, -10};
    Lab2Lab(&wild, none);
    EXPECT_EQ(wild.L, 0.0f);
    EXPECT_EQ(wild.a, 128.0f);
    // The chroma of 200.25 is first held at 181 along its hue, and a is then limited to 128. That
    // is why b shrinks from -10 to about -9.04 although it was within range.
    EXPECT_NEAR(wild.b, 181 * std::sin(-std::atan(10.0 / 200.0)), 1e-2);
}

namespace {

// A 17-point 16-bit (or 8-bit) three-in three-out table with a guard area after its grid.
struct TableFixture {
    // gridDataSize covers the nodes alone, 17 * 17 * 17 * 3 * 2 = 29478 bytes for 17 points in 16
    // bits. The guard lies behind it with the fill 0xA5, so an overrun shows up as long as it
    // falls within those bytes.
    explicit TableFixture(int grid, bool bytes, size_t guard = 64)
    {
        table.type = iccSig(bytes ? "mft1" : "mft2");
        table.inputChannels = table.outputChannels = 3;
        table.gridPoints = int16_t(grid);
        table.gridDataSize = uint64_t(grid) * grid * grid * 3 * (bytes ? 1 : 2);
        storage.assign(size_t(table.gridDataSize) + guard, 0xA5);
        // Points into storage, so it has to be set after the vector has its final size. A copied
        // fixture would still refer to the bytes of the first one.
        table.gridData = storage.data();
    }
    // The channel varies fastest, then k, j and i. Node (8, 16, 0) is number (8 * 17 + 16) * 17 =
    // 2584, so its words start at byte 2584 * 6 = 15504. The word is read in the byte order of the
    // host.
    uint16_t word(int i, int j, int k, int channel) const
    {
        const int g = table.gridPoints;
        uint16_t v;
        std::memcpy(&v, storage.data() + 2 * (size_t((i * g + j) * g + k) * 3 + channel), 2);
        return v;
    }
    uint8_t byte(int i, int j, int k, int channel) const
    {
        const int g = table.gridPoints;
        return storage[size_t((i * g + j) * g + k) * 3 + channel];
    }
    CLUT table;
    std::vector<uint8_t> storage;
};

const XYZCol kD65White = {95.05f, 100.0f, 108.9f};

// The matrix is disposed of when this function returns, so later calls on poly depend on
// mSetTransform having made its own copy.
void setSRGBTransform(PolyData& poly, float exponent)
{
    MatrixPtr m = makeMatrix(3, 3, kXYZToSRGB);
    const float params[8] = {exponent, exponent, exponent, exponent, exponent, exponent, exponent, exponent};
    ASSERT_EQ(poly.mSetTransform(m.get(), params), 0);
}

} // namespace

TEST(PolyDataGamutMap, RefusesOtherDeviceSpacesAndTablesThatDoNotFit)
{
    int16_t err = 1;
    PolyData poly(1, &err);
    setSRGBTransform(poly, -1);

    TableFixture cmyk(17, false);
    // Serves both checks below, since the two fixtures start with the same size and fill.
    const std::vector<uint8_t> before = cmyk.storage;
    EXPECT_EQ(poly.mComputeGamutMap(&cmyk.table, kD65White, iccSig("Lab "), iccSig("CMYK")), kPolyErrColorSpace);
    EXPECT_EQ(cmyk.storage, before);

    TableFixture small(17, false);
    // Declares one word less than 17 points need. The buffer behind it is still large enough, so
    // the refusal has to come from the declared size.
    small.table.gridDataSize -= 2;
    EXPECT_EQ(poly.mComputeGamutMap(&small.table, kD65White, iccSig("Lab "), iccSig("RGB ")), kPolyErrBadInput);
    EXPECT_EQ(small.storage, before);

    // A single point per axis leaves no interval between nodes.
    TableFixture single(1, false);
    EXPECT_EQ(poly.mComputeGamutMap(&single.table, kD65White, iccSig("Lab "), iccSig("RGB ")), kPolyErrBadInput);

    PolyData noTransform(1, &err);
    TableFixture fine(17, false);
    EXPECT_EQ(noTransform.mComputeGamutMap(&fine.table, kD65White, iccSig("Lab "), iccSig("RGB ")), kPolyErrBadInput);
}

TEST(PolyDataGamutMap, SRGBTableHoldsGreysAndStaysInsideItsGrid)
{
    int16_t err = 1;
    PolyData poly(1, &err);
    setSRGBTransform(poly, -1); // lightness-encoded device values

    TableFixture words(17, false);
    ASSERT_EQ(poly.mComputeGamutMap(&words.table, kD65White, iccSig("Lab "), iccSig("RGB ")), 0);
    // Greys: node (i, 8, 8) of a 16-bit table is the legacy 16-bit Lab of its input, L =
    // (65535 i / 16) / 652.8 (the top node just above 100), a = b = 0; in lightness
    // encoding each channel is L / 100.
    for (int i = 0; i <= 16; ++i) {
        // The top node gives L = 65535 / 652.8 = 100.39, which is why the expected value is cut at
        // 65535.
        const double L = 65535.0 * i / 16 / 652.8;
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(words.word(i, 8, 8, channel), std::min(65535.0, 655.35 * L), 80) << i << "/" << channel;
    }
    // Lab (50, 128, -128) lies far outside sRGB towards magenta: compressed towards the
    // cusps it keeps its direction, red and blue high and green low.
    EXPECT_LT(words.word(8, 16, 0, 1), 10000);
    EXPECT_GT(words.word(8, 16, 0, 0), 40000);
    EXPECT_GT(words.word(8, 16, 0, 2), 40000);
    for (size_t k = size_t(words.table.gridDataSize); k < words.storage.size(); ++k)
        ASSERT_EQ(words.storage[k], 0xA5) << "written past the grid at " << k;

    // The 8-bit table addresses 8-bit Lab: its grey nodes stand at L = 100 i / 16 (a and b
    // of -0.5 at the middle node, 127.5 of 255), so each channel is about 255 i / 16 (less
    // the slight tint and the truncation to 8 bits).
    TableFixture bytes(17, true);
    ASSERT_EQ(poly.mComputeGamutMap(&bytes.table, kD65White, iccSig("Lab "), iccSig("RGB ")), 0);
    for (int i = 0; i <= 16; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(bytes.byte(i, 8, 8, c), 255.0 * i / 16, 2.5) << i << "/" << c;
}

// A grid of g points spans g - 1 intervals, so 10 points give a step of 256 / 9, which is not a
// whole number. A loop counting in rounded steps could visit a node too many; its 6 bytes would
// land in the guard area.
TEST(PolyDataGamutMap, GridsWhoseStepDoesNotDivide256FillExactlyTheirNodes)
{
    int16_t err = 1;
    PolyData poly(1, &err);
    setSRGBTransform(poly, 1);
    for (int g : {2, 10, 33, 100}) {
        TableFixture table(g, false);
        ASSERT_EQ(poly.mComputeGamutMap(&table.table, kD65White, iccSig("Lab "), iccSig("RGB ")), 0) << g;
        for (size_t k = size_t(table.table.gridDataSize); k < table.storage.size(); ++k)
            ASSERT_EQ(table.storage[k], 0xA5) << g << ": written past the grid at " << k;
        EXPECT_EQ(table.word(0, 0, 0, 0), 0) << g; // black
    }
}

TEST(PolyDataGamutMap, LowChromaNodesMatchTheDirectConversion)
{
    // Near the neutral axis the chroma compression is negligible: a node equals Lab ->
    // XYZ (against the D65 white) -> published XYZ-to-sRGB matrix -> L*/100, computed
    // here independently.
    int16_t err = 1;
    PolyData poly(1, &err);
    setSRGBTransform(poly, -1);
    TableFixture words(17, false);
    ASSERT_EQ(poly.mComputeGamutMap(&words.table, kD65White, iccSig("Lab "), iccSig("RGB ")), 0);

    // Inverse of the Lab function: a cube above 6/29 and a straight line below it. Both branches
    // give about 0.008856 at the joint.
    const auto finv = [](double t) { return t > 6.0 / 29 ? t * t * t : 3 * (6.0 / 29) * (6.0 / 29) * (t - 4.0 / 29); };
    // L* / 100 of a linear value; the two branches meet at about 0.08.
    const auto lstar = [](double t) { return t <= 0.008856 ? 9.033 * t : 1.16 * std::cbrt(t) - 0.16; };
    // One step in j or k is about 16 units of a or b, and 8 is the neutral position. These nodes
    // therefore have a chroma of about 16 or 22.6.
    const struct {
        int i, j, k;
    } nodes[] = {{8, 9, 8}, {12, 8, 7}, {4, 7, 9}, {10, 9, 9}};
    for (const auto& n : nodes) {
        const double L = n.i * 65535.0 / 16 / 652.8, a = n.j * 65535.0 / 16 / 256 - 128.0,
                     b = n.k * 65535.0 / 16 / 256 - 128.0;
        // Rebuilds XYZ from Lab. The factors 0.9505 and 1.089 in the next statement are the white
        // of kD65White divided by 100, so Y of white is 1 as the matrix requires.
        const double fy = (L + 16) / 116, fx = fy + a / 500, fz = fy - b / 200;
        const double xyz[3] = {0.9505 * finv(fx), finv(fy), 1.089 * finv(fz)};
        for (int c = 0; c < 3; ++c) {
            const double linear = kXYZToSRGB[size_t(3 * c)] * xyz[0] + kXYZToSRGB[size_t(3 * c + 1)] * xyz[1] +
                                  kXYZToSRGB[size_t(3 * c + 2)] * xyz[2];
            // Clamped before the encoding as well as after it, to match the lightness mode, which
            // holds values outside 0 to 1 at the limits.
            const double expected = 65535 * std::clamp(lstar(std::clamp(linear, 0.0, 1.0)), 0.0, 1.0);
            // Allows 120 of 65535, about 0.18 %, for the little compression that remains and for
            // rounding.
            EXPECT_NEAR(words.word(n.i, n.j, n.k, c), expected, 120)
                << "node " << n.i << "," << n.j << "," << n.k << " channel " << c;
        }
    }
}
