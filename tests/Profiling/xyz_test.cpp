// Colour record conversions: Lab limits and whites, the black-lifted form, xyY, LCh hue
// scales, the working RGB space and integer HLS.
#include <gtest/gtest.h>

#include <cmath>

#include "Profiling/xyz.h"

namespace {

struct LabCase {
    const char* what;
    XYZCol xyz;
    LABCol expected;
};

// Colours far outside the white's range show which of L, a and b each form limits.
const XYZCol kBrightRed = {200.0f, 100.0f, 82.49f}; // unlimited a ~ 137.7
const XYZCol kVeryBlue = {96.42f, 100.0f, 400.0f};  // unlimited b ~ -138.6

TEST(XYZ2Lab, WhiteAndBlackAgainstD50)
{
    // The grey has Y = 18.42, and 116 × cbrt(0.1842) - 16 gives 50. The third row is the white
    // times 1.2: its ratios are equal, so a and b stay 0, and L is cut at 100.
    const LabCase cases[] = {
        {"D50 white", {96.42f, 100.0f, 82.49f}, {100.0f, 0.0f, 0.0f}},
        {"black", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {"brighter than white", {115.704f, 120.0f, 98.988f}, {100.0f, 0.0f, 0.0f}},
        {"mid grey", {18.42f * 0.9642f, 18.42f, 18.42f * 0.8249f}, {50.0f, 0.0f, 0.0f}},
    };
    for (const auto& c : cases) {
        LABCol lab;
        XYZ2Lab(c.xyz, &lab);
        EXPECT_NEAR(lab.L, c.expected.L, 0.01f) << c.what;
        EXPECT_NEAR(lab.a, c.expected.a, 1e-4f) << c.what;
        EXPECT_NEAR(lab.b, c.expected.b, 1e-4f) << c.what;
    }
}

// Three forms limit different things: the default one L, a and b, the NoLimit one only L, and the
// one with separate floats nothing. Code that switches between them can meet values outside the
// range it was written for.
TEST(XYZ2Lab, LimitsDependOnTheForm)
{
    LABCol lab;
    XYZ2Lab(kBrightRed, &lab);
    EXPECT_FLOAT_EQ(lab.a, 127.996f);
    XYZ2Lab(kVeryBlue, &lab);
    EXPECT_FLOAT_EQ(lab.b, -128.0f);

    XYZ2LabNoLimit(kBrightRed, &lab, kD50White);
    EXPECT_GT(lab.a, 130.0f);
    XYZ2LabNoLimit({150.0f, 150.0f, 150.0f}, &lab, kD50White);
    EXPECT_FLOAT_EQ(lab.L, 100.0f) << "L is limited even without a/b limits";

    float L, a, b;
    // Unlimited, L is 116 × cbrt(1.5) - 16, about 116.8, and b falls to about -230.
    XYZ2Lab(150.0f, 150.0f, 1000.0f, &L, &a, &b);
    EXPECT_GT(L, 100.0f) << "the float form limits nothing";
    EXPECT_LT(b, -128.0f);
}

// A black luminance of 10 under a white of 100 turns the ratio 0 of pure black into 0.1, so L
// becomes about 37.8. All three ratios rise alike, which is why a stays 0, and the white itself
// still gives 100.
TEST(XYZ2Lab, BlackLuminanceLiftsEveryRatio)
{
    const XYZCol white = kD50White;
    LABCol lab;
    XYZ2Lab({0.0f, 0.0f, 0.0f}, &lab, white, 10.0f);
    EXPECT_NEAR(lab.L, 116.0 * std::cbrt(0.1) - 16.0, 1e-3);
    EXPECT_NEAR(lab.a, 0.0f, 1e-4f);
    XYZ2Lab(white, &lab, white, 10.0f);
    EXPECT_NEAR(lab.L, 100.0f, 1e-4f);
}

TEST(Lab2XYZ, InverseWithLimits)
{
    XYZCol xyz;
    Lab2XYZ({100.0f, 0.0f, 0.0f}, &xyz);
    EXPECT_NEAR(xyz.X, 96.42f, 1e-3f);
    EXPECT_NEAR(xyz.Y, 100.0f, 1e-3f);
    EXPECT_NEAR(xyz.Z, 82.49f, 1e-3f);

    Lab2XYZ({100.0f, 150.0f, 0.0f}, &xyz);
    // The X ratio is (1 + 150 / 500)³ = 2.197, so X would be about 211.8 and is cut to 200.
    EXPECT_FLOAT_EQ(xyz.X, 200.0f);
    Lab2XYZ({0.0f, 0.0f, 100.0f}, &xyz);
    EXPECT_FLOAT_EQ(xyz.Z, 0.0f) << "negative results are limited to 0";

    // Round trip through the other white.
    const XYZCol d65 = {95.05f, 100.0f, 108.9f};
    // The colour lies well inside all limits, since a limited value could not make the way back.
    const XYZCol colour = {30.0f, 25.0f, 40.0f};
    LABCol lab;
    XYZ2Lab(colour, &lab, d65);
    Lab2XYZ(lab, &xyz, d65);
    EXPECT_NEAR(xyz.X, colour.X, 1e-3f);
    EXPECT_NEAR(xyz.Y, colour.Y, 1e-3f);
    EXPECT_NEAR(xyz.Z, colour.Z, 1e-3f);
}

// The arguments are lightness, result, white and black luminance. A black of 0 leaves L 0 at 0,
// while a black of 1 lifts it to about 9.
TEST(L2L, ReexpressesLightnessAgainstTheWhite)
{
    float out;
    L2L(100.0f, &out, 100.0f, 1.0f);
    EXPECT_NEAR(out, 100.0f, 1e-3f);
    L2L(0.0f, &out, 100.0f, 0.0f);
    EXPECT_NEAR(out, 0.0f, 1e-3f);
    // L 0 over a black of 1 % of the white is the lightness of Y = 1.
    L2L(0.0f, &out, 100.0f, 1.0f);
    EXPECT_NEAR(out, 116.0 * std::cbrt(0.01) - 16.0, 1e-3);
}

TEST(XYZ2xyY, RoundTrip)
{
    float x, y, Y;
    XYZ2xyY(96.42f, 100.0f, 82.49f, &x, &y, &Y);
    EXPECT_NEAR(x, 0.3457f, 1e-4f);
    EXPECT_NEAR(y, 0.3585f, 1e-4f);
    EXPECT_FLOAT_EQ(Y, 100.0f);
    float X, Y2, Z;
    xyY2XYZ(x, y, Y, &X, &Y2, &Z);
    EXPECT_NEAR(X, 96.42f, 1e-3f);
    EXPECT_NEAR(Z, 82.49f, 1e-3f);
    // Chromaticities outside the triangle give no negative tristimulus values.
    xyY2XYZ(0.1f, 0.9f, 50.0f, &X, &Y2, &Z);
    // With x + y = 1 the exact Z is 0, and float rounding may put it just below, so the test asks
    // only that it is not negative.
    EXPECT_GE(Z, 0.0f);
    xyY2XYZ(-0.1f, 0.5f, 50.0f, &X, &Y2, &Z);
    EXPECT_FLOAT_EQ(X, 0.0f);
}

// A full circle is 100, so the hue is the angle divided by 3.6: 90 degrees becomes 25. A colour
// without chroma has no angle and gets hue 0.
TEST(ab2ch, HueOnTheHundredScale)
{
    struct Case {
        float a, b, C, hue;
    } const cases[] = {
        {0.0f, 5.0f, 5.0f, 25.0f},       // 90 degrees
        {0.0f, -5.0f, 5.0f, 75.0f},      // 270 degrees
        {-1.0f, 0.0f, 1.0f, 49.999998f}, // 180 degrees times 0.27777777, just under 50
        {0.0f, 0.0f, 0.0f, 0.0f},
        {1.0f, 1.0f, std::sqrt(2.0f), 12.5f},   // 45 degrees
        {-1.0f, -1.0f, std::sqrt(2.0f), 62.5f}, // 225 degrees
        {1.0f, -1.0f, std::sqrt(2.0f), 87.5f},  // 315 degrees
    };
    for (const auto& c : cases) {
        float C, h;
        ab2ch(c.a, c.b, &C, &h);
        EXPECT_NEAR(C, c.C, 1e-5f) << c.a << "," << c.b;
        EXPECT_NEAR(h, c.hue, 1e-4f) << c.a << "," << c.b;
    }
    float C, h;
    ab2ch(-1.0f, 0.0f, &C, &h);
    // The table's tolerance cannot tell 49.999998 from 50, so the side of 50 on which the value
    // falls is checked separately.
    EXPECT_LT(h, 50.0f);
}

// This function takes degrees while ab2ch returns the scale of 100, so the two are inverses only
// after a factor of 3.6: passing on the 25 for a yellow would mean 25 degrees, not 90.
TEST(ch2ab, HueInDegrees)
{
    float a, b;
    ch2ab(10.0f, 90.0f, &a, &b);
    EXPECT_NEAR(a, 0.0f, 1e-4f);
    EXPECT_NEAR(b, 10.0f, 1e-4f);
    ch2ab(10.0f, 180.0f, &a, &b);
    EXPECT_NEAR(a, -10.0f, 1e-4f);
}

// Both directions use channels of 0..100. The matrix gives the white a Z of 82.491 rather than
// 82.49, so the way back is allowed a slightly wider tolerance.
TEST(WorkingRGB, WhiteMapsToD50)
{
    float X, Y, Z;
    RGB2XYZ(100.0f, 100.0f, 100.0f, &X, &Y, &Z);
    EXPECT_NEAR(X, 96.42f, 1e-3f);
    EXPECT_NEAR(Y, 100.0f, 1e-3f);
    EXPECT_NEAR(Z, 82.491f, 1e-3f);
    float R, G, B;
    XYZ2RGB(96.42f, 100.0f, 82.49f, &R, &G, &B);
    EXPECT_NEAR(R, 100.0f, 0.002f);
    EXPECT_NEAR(G, 100.0f, 0.002f);
    EXPECT_NEAR(B, 100.0f, 0.002f);
}

// The hue circle has 255 steps, with green at 85 and blue at 170. Division truncates toward 0, and
// a negative hue then has 255 added: -21 becomes 234. Lightness is half the sum of the largest and
// smallest channel, so 255 + 0 gives 127.
TEST(rgb_to_hls, IntegerHueCircle)
{
    struct Case {
        uint8_t r, g, b, h, l, s;
    } const cases[] = {
        {255, 0, 0, 0, 127, 255},      {0, 0, 255, 170, 127, 255},
        {0, 255, 0, 85, 127, 255},     {255, 0, 1, 0, 127, 255}, // raw hue -84/510 truncates to 0
        {255, 0, 128, 234, 127, 255},                            // raw hue -10879/510 truncates to -21
        {128, 128, 128, 0, 128, 0},                              // grey: no hue, no saturation
        {255, 255, 254, 43, 254, 255},                           // sum >= 256: s over 510 - sum
    };
    for (const auto& c : cases) {
        uint8_t h, l, s;
        rgb_to_hls(c.r, c.g, c.b, &h, &l, &s);
        EXPECT_EQ(h, c.h) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(l, c.l) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(s, c.s) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
}

// Channels are divided by 257, converted with 8-bit precision and multiplied by 257 again, so the
// results move in steps of 257: red gives L = 127 × 257 = 32639. Finer 16-bit differences are
// lost.
TEST(RGB2HSLa, SixteenBitChannels)
{
    HLS16Col hls;
    RGB2HSLa({65535, 0, 0}, &hls);
    EXPECT_EQ(hls.H, 0);
    EXPECT_EQ(hls.L, 127 * 257);
    EXPECT_EQ(hls.S, 255 * 257);
    RGB2HSLa({0, 0, 65535}, &hls);
    EXPECT_EQ(hls.H, 170 * 257);
    // 256 / 257 truncates to 0: just below one 8-bit step counts as nothing.
    RGB2HSLa({256, 256, 256}, &hls);
    EXPECT_EQ(hls.L, 0);
}

} // namespace
