// RGB-to-XYZ matrices: the sRGB matrix with D65, a space against itself, singular
// primaries.
#include <gtest/gtest.h>

#include "QOR_Monitors/colorSpaceMatrices.h"

namespace {
constexpr tVec2 kRed{0.64f, 0.33f}, kGreen{0.30f, 0.60f}, kBlue{0.15f, 0.06f}, kD65{0.3127f, 0.3290f};
}

TEST(ColorSpaceMatrices, SRGBWithD65)
{
    const tMat3x3 m = makeTransform(kRed, kGreen, kBlue, kD65);
    const float expected[9] = {0.4124f, 0.3576f, 0.1805f, 0.2126f, 0.7152f, 0.0722f, 0.0193f, 0.1192f, 0.9505f};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(m.m[i], expected[i], 2e-4) << i;
    // White (1, 1, 1) goes to D65 at Y = 1.
    EXPECT_NEAR(m.m[0] + m.m[1] + m.m[2], 0.9505f, 2e-4);
    EXPECT_NEAR(m.m[3] + m.m[4] + m.m[5], 1.0f, 1e-5);
    EXPECT_NEAR(m.m[6] + m.m[7] + m.m[8], 1.089f, 1e-3);
}

TEST(ColorSpaceMatrices, TransformsBetweenSpaces)
{
    const tMat3x3 srgb = makeTransform(kRed, kGreen, kBlue, kD65);
    const tMat3x3 p3 = makeTransform({0.680f, 0.320f}, {0.265f, 0.690f}, {0.150f, 0.060f}, kD65);
    for (const tMat3x3* space : {&srgb, &p3}) {
        const tMat3x3 same = calculateTransform(*space, *space);
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(same.m[i], i % 4 == 0 ? 1.0f : 0.0f, 1e-5) << i;
    }
    // sRGB red in P3 RGB: the familiar (0.8225, 0.0332, 0.0171); white stays white.
    const tMat3x3 toP3 = calculateTransform(p3, srgb);
    EXPECT_NEAR(toP3.m[0], 0.8225f, 1e-3);
    EXPECT_NEAR(toP3.m[3], 0.0332f, 1e-3);
    EXPECT_NEAR(toP3.m[6], 0.0171f, 1e-3);
    for (int row = 0; row < 3; ++row)
        EXPECT_NEAR(toP3.m[row * 3] + toP3.m[row * 3 + 1] + toP3.m[row * 3 + 2], 1.0f, 1e-4);
}

TEST(ColorSpaceMatrices, SingularPrimaries)
{
    tMat3x3 out{};
    const tMat3x3 singular = {{1, 2, 3, 2, 4, 6, 0, 1, 1}};
    tMat3x3 untouched = {{9, 9, 9, 9, 9, 9, 9, 9, 9}};
    EXPECT_FALSE(Mat_Invert(untouched, singular));
    EXPECT_EQ(untouched.m[4], 9.0f);
    // Collinear primaries: the inverse stays the identity, so the columns scale by W.
    const tVec2 a{0.2f, 0.2f}, b{0.3f, 0.3f}, c{0.4f, 0.4f};
    EXPECT_FALSE(CalcColorSpaceConversion_RGB_to_XYZ(out, a, b, c, kD65));
    EXPECT_NEAR(out.m[0], 0.2f * (0.3127f / 0.3290f), 1e-5);
    EXPECT_NEAR(out.m[4], 0.3f * 1.0f, 1e-5);
}
