// Colour differences against the published CIEDE2000 test data, the CIE 1976 difference and
// its parts, and correlated colour temperature from the white-point table and McCamy's formula.
#include <gtest/gtest.h>

#include <cmath>

#include "Profiling/deltaE.h"

namespace {

// One row of the table below: two Lab colours and their published difference. The expected value
// is given to four decimals, which is why the checks allow half a unit of the last digit, 0.00005.
struct Pair {
    LABCol first;
    LABCol second;
    double expected;
};

// The CIEDE2000 test data of Sharma, Wu and Dalal (2005), all 34 pairs.
const Pair kSharma[] = {
    {{50.0000f, 2.6772f, -79.7751f}, {50.0000f, 0.0000f, -82.7485f}, 2.0425},
    {{50.0000f, 3.1571f, -77.2803f}, {50.0000f, 0.0000f, -82.7485f}, 2.8615},
    {{50.0000f, 2.8361f, -74.0200f}, {50.0000f, 0.0000f, -82.7485f}, 3.4412},
    {{50.0000f, -1.3802f, -84.2814f}, {50.0000f, 0.0000f, -82.7485f}, 1.0000},
    {{50.0000f, -1.1848f, -84.8006f}, {50.0000f, 0.0000f, -82.7485f}, 1.0000},
    {{50.0000f, -0.9009f, -85.5211f}, {50.0000f, 0.0000f, -82.7485f}, 1.0000},
    {{50.0000f, 0.0000f, 0.0000f}, {50.0000f, -1.0000f, 2.0000f}, 2.3669},
    {{50.0000f, -1.0000f, 2.0000f}, {50.0000f, 0.0000f, 0.0000f}, 2.3669},
    {{50.0000f, 2.4900f, -0.0010f}, {50.0000f, -2.4900f, 0.0009f}, 7.1792},
    {{50.0000f, 2.4900f, -0.0010f}, {50.0000f, -2.4900f, 0.0010f}, 7.1792},
    {{50.0000f, 2.4900f, -0.0010f}, {50.0000f, -2.4900f, 0.0011f}, 7.2195},
    {{50.0000f, 2.4900f, -0.0010f}, {50.0000f, -2.4900f, 0.0012f}, 7.2195},
    {{50.0000f, -0.0010f, 2.4900f}, {50.0000f, 0.0009f, -2.4900f}, 4.8045},
    {{50.0000f, -0.0010f, 2.4900f}, {50.0000f, 0.0010f, -2.4900f}, 4.8045},
    {{50.0000f, -0.0010f, 2.4900f}, {50.0000f, 0.0011f, -2.4900f}, 4.7461},
    {{50.0000f, 2.5000f, 0.0000f}, {50.0000f, 0.0000f, -2.5000f}, 4.3065},
    {{50.0000f, 2.5000f, 0.0000f}, {73.0000f, 25.0000f, -18.0000f}, 27.1492},
    {{50.0000f, 2.5000f, 0.0000f}, {61.0000f, -5.0000f, 29.0000f}, 22.8977},
    {{50.0000f, 2.5000f, 0.0000f}, {56.0000f, -27.0000f, -3.0000f}, 31.9030},
    {{50.0000f, 2.5000f, 0.0000f}, {58.0000f, 24.0000f, 15.0000f}, 19.4535},
    {{50.0000f, 2.5000f, 0.0000f}, {50.0000f, 3.1736f, 0.5854f}, 1.0000},
    {{50.0000f, 2.5000f, 0.0000f}, {50.0000f, 3.2972f, 0.0000f}, 1.0000},
    {{50.0000f, 2.5000f, 0.0000f}, {50.0000f, 1.8634f, 0.5757f}, 1.0000},
    {{50.0000f, 2.5000f, 0.0000f}, {50.0000f, 3.2592f, 0.3350f}, 1.0000},
    {{60.2574f, -34.0099f, 36.2677f}, {60.4626f, -34.1751f, 39.4387f}, 1.2644},
    {{63.0109f, -31.0961f, -5.8663f}, {62.8187f, -29.7946f, -4.0864f}, 1.2630},
    {{61.2901f, 3.7196f, -5.3901f}, {61.4292f, 2.2480f, -4.9620f}, 1.8731},
    {{35.0831f, -44.1164f, 3.7933f}, {35.0232f, -40.0716f, 1.5901f}, 1.8645},
    {{22.7233f, 20.0904f, -46.6940f}, {23.0331f, 14.9730f, -42.5619f}, 2.0373},
    {{36.4612f, 47.8580f, 18.3852f}, {36.2715f, 50.5065f, 21.2231f}, 1.4146},
    {{90.8027f, -2.0831f, 1.4410f}, {91.1528f, -1.6435f, 0.0447f}, 1.4441},
    {{90.9257f, -0.5406f, -0.9208f}, {88.6381f, -0.8985f, -0.7239f}, 1.5381},
    {{6.7747f, -0.2908f, -2.4247f}, {5.8714f, -0.0985f, -2.2286f}, 0.6377},
    {{2.0776f, 0.0795f, -1.1350f}, {0.9033f, -0.0636f, -0.5514f}, 0.9082},
};

// Each pair is measured in both directions, because the formula is symmetric. Passing nullptr asks
// for the total alone, without the lightness, chroma and hue parts.
TEST(DeltaE2000, PublishedTestDataToFourDecimals)
{
    // Counted from one in table order, so a failure message leads straight to the row.
    int row = 1;
    for (const auto& p : kSharma) {
        const float forward = DeltaE2000(p.first, p.second, nullptr);
        const float backward = DeltaE2000(p.second, p.first, nullptr);
        EXPECT_NEAR(forward, p.expected, 0.00005) << "pair " << row;
        EXPECT_NEAR(backward, p.expected, 0.00005) << "pair " << row << " swapped";
        ++row;
    }
}

// The parts are signed as first minus second. Swapping the colours must therefore negate each part
// while the total stays the same.
TEST(DeltaE2000, PartsChangeSignWhenSwapped)
{
    for (const auto& p : kSharma) {
        LCHCol ab, ba;
        const float d = DeltaE2000(p.first, p.second, &ab);
        // The totals are compared exactly, with no tolerance: the order of the arguments may not
        // change even the last bit. The hue part below gets a small allowance instead.
        EXPECT_EQ(d, DeltaE2000(p.second, p.first, &ba));
        EXPECT_FLOAT_EQ(ab.L, -ba.L);
        EXPECT_FLOAT_EQ(ab.C, -ba.C);
        EXPECT_NEAR(ab.H, -ba.H, 1e-6f);
    }
    // The nines show that the call really writes the parts: for equal colours all three must come
    // back as zero rather than keep their old value.
    LCHCol parts = {9, 9, 9};
    const LABCol colour = {41.0f, 12.0f, -33.0f};
    EXPECT_EQ(DeltaE2000(colour, colour, &parts), 0.0f);
    EXPECT_EQ(parts.L, 0.0f);
    EXPECT_EQ(parts.C, 0.0f);
    EXPECT_EQ(parts.H, 0.0f);
}

TEST(DeltaE, Cie1976AndItsParts)
{
    LCHCol parts;
    // Worked through: L gives 50 - 53 = -3, chroma gives 0 - 4 = -4, and both hue angles are 0, so
    // the total is sqrt(9 + 16) = 5.
    EXPECT_FLOAT_EQ(DeltaE({50, 0, 0}, {53, 4, 0}, &parts), 5.0f);
    EXPECT_FLOAT_EQ(parts.L, -3.0f);
    EXPECT_FLOAT_EQ(parts.C, -4.0f);
    EXPECT_FLOAT_EQ(parts.H, 0.0f);
    EXPECT_FLOAT_EQ(DeltaE({50, 0, 0}, {53, 4, 0}, nullptr), 5.0f);

    // The hue part is the plain difference of the hue angles in degrees.
    const LCHCol d = DeltaLCH({50, 10, -1}, {50, 10, 1});
    // The hue angles are 354.2894 and 5.7106 degrees, so first minus second is about 348.58. The
    // difference is not wrapped to the short way round, which would be about -11.42.
    EXPECT_NEAR(d.H, 360.0f - 2.0f * 5.7106f, 0.01f);
}

TEST(ColourTemperature, TableLookups)
{
    struct KCase {
        double kelvin, x, y;
    } const toXy[] = {
        {6500, 0.3128, 0.3292}, {5250, 0.3391, 0.35315}, {2000, 0.4413, 0.4002},
        {3000, 0.4413, 0.4002}, {15000, 0.2697, 0.2808}, {9400, 0.2833, 0.2944},
    };
    for (const auto& c : toXy) {
        float x, y;
        K2xy(static_cast<float>(c.kelvin), &x, &y);
        EXPECT_NEAR(x, c.x, 1e-5) << c.kelvin;
        EXPECT_NEAR(y, c.y, 1e-5) << c.kelvin;
        double xd, yd;
        // The double overload must give the same chromaticity, and is held to a tolerance ten
        // times tighter than the float one.
        K2xy(c.kelvin, &xd, &yd);
        EXPECT_NEAR(xd, c.x, 1e-6) << c.kelvin;
        EXPECT_NEAR(yd, c.y, 1e-6) << c.kelvin;
    }

    struct XCase {
        float x;
        float kelvin;
    } const toK[] = {
        {0.3457f, 5000.0f}, {0.3391f, 5250.0f}, {0.45f, 3000.0f},
        {0.4413f, 3000.0f}, {0.26f, 14425.0f},  {0.3128f, 6500.0f},
    };
    for (const auto& c : toK) {
        float k;
        // The y passed here is 0 for every case, yet the expected temperatures hold: this lookup
        // goes by x alone.
        xy2K(c.x, 0.0f, &k);
        EXPECT_NEAR(k, c.kelvin, 0.5f) << c.x;
    }
}

// Here y matters as well. With n = (x - 0.3320) / (0.1858 - y), the formula is 449n^3 + 3525n^2 +
// 6823.3n + 5520.33. For the first point n is about -0.0793, which gives about 5001 K.
TEST(ColourTemperature, McCamy)
{
    float k;
    xy2Kbb(0.3457f, 0.3585f, &k);
    EXPECT_NEAR(k, 5001.0f, 2.0f);
    xy2Kbb(0.3127f, 0.3290f, &k);
    EXPECT_NEAR(k, 6505.0f, 2.0f);
    xy2Kbb(0.4476f, 0.4074f, &k); // illuminant A
    EXPECT_NEAR(k, 2857.0f, 5.0f);
}

} // namespace
