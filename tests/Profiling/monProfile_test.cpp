// The display matrix from chromaticities and its Bradford adaptation to D50, checked
// against published matrices.
#include "Profiling/monProfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

struct MatrixDeleter {
    void operator()(MATRIX* m) const { MatrixDispose(m); }
};
using MatrixPtr = std::unique_ptr<MATRIX, MatrixDeleter>;

constexpr xyColor kD65xy = {0.3127f, 0.3290f};

// RGB-to-XYZ row by row (rows X, Y, Z).
struct PublishedMatrix {
    const char* name;
    xyColor primaries[3];
    xyColor white;
    double matrix[9];
    XYZCol white100;
};

// sRGB from IEC 61966-2-1 and Adobe RGB (1998) from Adobe's published encoding, as tabulated by
// Lindbloom; Display P3 as tabulated by CSS Color 4. The elimination runs in single
// precision, which is ample for display primaries (not for a primary with y near 0).
const PublishedMatrix kPublished[] = {
    {"sRGB",
     {{0.64f, 0.33f}, {0.30f, 0.60f}, {0.15f, 0.06f}},
     kD65xy,
     {0.4124564, 0.3575761, 0.1804375, 0.2126729, 0.7151522, 0.0721750, 0.0193339, 0.1191920, 0.9503041},
     {95.05f, 100.0f, 108.9f}},
    {"Adobe RGB (1998)",
     {{0.64f, 0.33f}, {0.21f, 0.71f}, {0.15f, 0.06f}},
     kD65xy,
     {0.5767309, 0.1855540, 0.1881852, 0.2973769, 0.6273491, 0.0752741, 0.0270343, 0.0706872, 0.9911085},
     {95.05f, 100.0f, 108.9f}},
    {"Display P3",
     {{0.680f, 0.320f}, {0.265f, 0.690f}, {0.150f, 0.060f}},
     kD65xy,
     {0.4865709, 0.2656677, 0.1982173, 0.2289746, 0.6917385, 0.0792869, 0.0, 0.0451134, 1.0439444},
     {95.05f, 100.0f, 108.9f}},
};

} // namespace

TEST(CalcMonMatrix, MatchesPublishedMatrices)
{
    for (const auto& p : kPublished) {
        float m[9];
        XYZCol white;
        CalcMonMatrix(p.primaries, p.white, m, &white);
        // m holds red, green, blue in turn: m[3 * column + row].
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                EXPECT_NEAR(m[3 * column + row], p.matrix[3 * row + column], 3e-4)
                    << p.name << " row " << row << " column " << column;
        EXPECT_NEAR(m[1] + m[4] + m[7], 1.0, 1e-6) << p.name;
        EXPECT_NEAR(white.X, p.white100.X, 0.02) << p.name;
        EXPECT_EQ(white.Y, 100.0f) << p.name;
        EXPECT_NEAR(white.Z, p.white100.Z, 0.02) << p.name;
    }
}

TEST(CalcMonMatrix, SRGBLuminances)
{
    float m[9];
    XYZCol white;
    CalcMonMatrix(kPublished[0].primaries, kD65xy, m, &white);
    EXPECT_NEAR(m[1], 0.2126, 1e-4);
    EXPECT_NEAR(m[4], 0.7152, 1e-4);
    EXPECT_NEAR(m[7], 0.0722, 1e-4);
}

namespace {

// The sRGB primaries' XYZ (Ys adding up to 1) and the D65 white, as a caller passes them.
struct SRGBPrimaries {
    XYZCol red = {0.4124564f, 0.2126729f, 0.0193339f};
    XYZCol green = {0.3575761f, 0.7151522f, 0.1191920f};
    XYZCol blue = {0.1804375f, 0.0721750f, 0.9503041f};
    XYZCol white = {0.95047f, 1.0f, 1.08883f};
    XYZCol unused = {};
};

void expectD50Sums(const SRGBPrimaries& s, const char* what)
{
    EXPECT_NEAR(s.red.X + s.green.X + s.blue.X, 0.9642, 1e-4) << what;
    EXPECT_NEAR(s.red.Y + s.green.Y + s.blue.Y, 1.0, 1e-5) << what;
    EXPECT_NEAR(s.red.Z + s.green.Z + s.blue.Z, 0.8249, 1e-4) << what;
}

} // namespace

TEST(MonProfile, AdaptsSRGBToTheICCColorants)
{
    MonProfile profile;
    ASSERT_EQ(profile.mInitError(), 0);
    SRGBPrimaries s;
    ASSERT_EQ(profile.mChromaticAdapt(&s.red, &s.green, &s.blue, &s.white, &s.unused), 0);

    // The colorant tags of the ICC's sRGB profile (D50, Bradford).
    const XYZCol expected[3] = {{0.4361f, 0.2225f, 0.0139f}, {0.3851f, 0.7169f, 0.0971f}, {0.1431f, 0.0606f, 0.7141f}};
    const XYZCol* got[3] = {&s.red, &s.green, &s.blue};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(got[i]->X, expected[i].X, 1e-3) << i;
        EXPECT_NEAR(got[i]->Y, expected[i].Y, 1e-3) << i;
        EXPECT_NEAR(got[i]->Z, expected[i].Z, 1e-3) << i;
    }
    expectD50Sums(s, "sRGB");

    // The white passed in is replaced by its Y = 100 form.
    EXPECT_NEAR(s.white.X, 95.05, 0.02);
    EXPECT_EQ(s.white.Y, 100.0f);
    EXPECT_NEAR(s.white.Z, 108.9, 0.02);
}

TEST(MonProfile, AdaptationMatrixIsTheBradfordD65ToD50)
{
    MonProfile profile;
    SRGBPrimaries s;
    ASSERT_EQ(profile.mChromaticAdapt(&s.red, &s.green, &s.blue, &s.white, &s.unused), 0);

    // Adapted x inverse(unadapted) is the adaptation itself.
    int16_t err = 1;
    MatrixPtr original(MatrixAllocate(3, 3, &err));
    const SRGBPrimaries fresh;
    const XYZCol columns[3] = {fresh.red, fresh.green, fresh.blue};
    for (int c = 0; c < 3; ++c) {
        original->data[0][c] = columns[c].X;
        original->data[1][c] = columns[c].Y;
        original->data[2][c] = columns[c].Z;
    }
    PolyData poly(1, &err);
    ASSERT_EQ(poly.mGetInverseMatrix(original.get()), 0);
    MatrixPtr adaptation(MatrixAllocate(3, 3, &err));
    MulMatrix(profile.fAdapted, 3, original.get(), 3, adaptation.get(), 3);

    // Published Bradford D65 to D50 (Lindbloom, with D50 0.96422, 1, 0.82521).
    const double published[9] = {1.0478112,  0.0228866,  -0.0501270, 0.0295424, 0.9904844,
                                 -0.0170491, -0.0092345, 0.0150436,  0.7521316};
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(adaptation->data[k / 3][k % 3], published[k], 1e-3) << k;

    MatrixPtr identity(MatrixAllocate(3, 3, &err));
    MulMatrix(profile.fAdapted, 3, profile.fInverse, 3, identity.get(), 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(identity->data[i][j], i == j ? 1.0 : 0.0, 1e-9);
}

TEST(MonProfile, PrimariesAreFirstRescaledToTheWhite)
{
    // Measured primaries whose sums miss the white (scaled unevenly per component)
    // give the same result.
    SRGBPrimaries reference;
    MonProfile a;
    ASSERT_EQ(a.mChromaticAdapt(&reference.red, &reference.green, &reference.blue, &reference.white, &reference.unused),
              0);
    SRGBPrimaries measured;
    for (XYZCol* c : {&measured.red, &measured.green, &measured.blue}) {
        c->X *= 80.0f;
        c->Y *= 85.0f;
        c->Z *= 90.0f;
    }
    measured.white = {95.047f, 100.0f, 108.883f};
    MonProfile b;
    ASSERT_EQ(b.mChromaticAdapt(&measured.red, &measured.green, &measured.blue, &measured.white, &measured.unused), 0);
    EXPECT_NEAR(measured.red.X, reference.red.X, 1e-5);
    EXPECT_NEAR(measured.green.Y, reference.green.Y, 1e-5);
    EXPECT_NEAR(measured.blue.Z, reference.blue.Z, 1e-5);
    expectD50Sums(measured, "measured");
}

TEST(MonProfile, AD50WhiteLeavesTheMatrixAlone)
{
    SRGBPrimaries s;
    // Primaries rescaled to D50 by the call itself; the adaptation is then the identity
    // within the rounding of the stored Bradford inverse.
    s.white = {0.9642f, 1.0f, 0.8249f};
    XYZCol red = s.red, green = s.green, blue = s.blue;
    MonProfile profile;
    ASSERT_EQ(profile.mChromaticAdapt(&s.red, &s.green, &s.blue, &s.white, &s.unused), 0);
    // Compare with the rescaled but unadapted primaries.
    float m[9];
    XYZCol white;
    xyColor xy[3];
    const double sums[3] = {double(red.X) + green.X + blue.X, double(red.Y) + green.Y + blue.Y,
                            double(red.Z) + green.Z + blue.Z};
    XYZCol* in[3] = {&red, &green, &blue};
    for (int i = 0; i < 3; ++i) {
        const XYZCol c = {float(in[i]->X * 0.9642 / sums[0]), float(in[i]->Y / sums[1]),
                          float(in[i]->Z * 0.8249 / sums[2])};
        float Y;
        XYZ2xyY(c.X, c.Y, c.Z, &xy[i].x, &xy[i].y, &Y);
    }
    float wx, wy, wY;
    XYZ2xyY(0.9642f, 1.0f, 0.8249f, &wx, &wy, &wY);
    CalcMonMatrix(xy, {wx, wy}, m, &white);
    const XYZCol* out[3] = {&s.red, &s.green, &s.blue};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(out[i]->X, m[3 * i + 0], 2e-4) << i;
        EXPECT_NEAR(out[i]->Y, m[3 * i + 1], 2e-4) << i;
        EXPECT_NEAR(out[i]->Z, m[3 * i + 2], 2e-4) << i;
    }
    expectD50Sums(s, "D50");
}

TEST(MonProfile, RefusesPrimariesThatGiveNoMatrix)
{
    // Nothing to scale: refused before anything changes.
    {
        MonProfile profile;
        XYZCol red = {}, green = {}, blue = {}, white = {0.95f, 1.0f, 1.09f}, unused = {};
        EXPECT_EQ(profile.mChromaticAdapt(&red, &green, &blue, &white, &unused), kPolyErrBadInput);
        EXPECT_EQ(white.Y, 1.0f);
    }
    // A black white.
    {
        MonProfile profile;
        SRGBPrimaries s;
        s.white = {0, 0, 0};
        EXPECT_EQ(profile.mChromaticAdapt(&s.red, &s.green, &s.blue, &s.white, &s.unused), kPolyErrBadInput);
        EXPECT_EQ(s.red.X, SRGBPrimaries().red.X);
    }
    // Green on the line from red to blue: the matrix is singular. The call fails and
    // the caller keeps its own values (the rescaled primaries are left in place).
    {
        MonProfile profile;
        XYZCol red = {0.64f, 0.33f, 0.03f};
        XYZCol blue = {0.15f, 0.06f, 0.79f};
        XYZCol green = {(red.X + blue.X) / 2, (red.Y + blue.Y) / 2, (red.Z + blue.Z) / 2};
        XYZCol white = {0.95047f, 1.0f, 1.08883f}, unused = {};
        const int16_t err = profile.mChromaticAdapt(&red, &green, &blue, &white, &unused);
        EXPECT_EQ(err, kPolyErrNoConvergence);
        EXPECT_TRUE(std::isfinite(red.X) && std::isfinite(green.Y) && std::isfinite(blue.Z));
    }
}
