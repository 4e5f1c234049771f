// The paper white record: RGB numbers and Lab texts to XYZ, and its defaults.
#include "Profiling/customPaperWhite.h"

#include "Profiling/xyz.h"

#include <gtest/gtest.h>

namespace {

void expectXYZ(const customPaperWhite& p, float X, float Y, float Z)
{
    EXPECT_NEAR(p.mX, X, 1e-5f);
    EXPECT_NEAR(p.mY, Y, 1e-5f);
    EXPECT_NEAR(p.mZ, Z, 1e-5f);
}

} // namespace

TEST(customPaperWhite, DefaultsToWhite)
{
    const customPaperWhite p;
    EXPECT_TRUE(p.mName.empty());
    EXPECT_TRUE(p.mColorText.empty());
    expectXYZ(p, 0.9642f, 1.0f, 0.82491f);
    EXPECT_EQ(p.mL, 0.0f);
    EXPECT_EQ(p.mWhiteX, 0.0f);
    EXPECT_EQ(p.mSpectrum.start, 400);
    EXPECT_EQ(p.mSpectrum.end, 700);
    EXPECT_EQ(p.mSpectrum.interval, 10);
    for (double v : p.mSpectrum.values)
        EXPECT_EQ(v, 0.0);
}

TEST(customPaperWhite, RgbNumbers)
{
    customPaperWhite p;
    p.mL = 50;
    p.setColor(std::to_string(0xFF0000));
    float X, Y, Z;
    RGB2XYZ(100, 0, 0, &X, &Y, &Z);
    expectXYZ(p, X / 100, Y / 100, Z / 100);
    EXPECT_EQ(p.mL, 50.0f) << "Lab stays as it was";

    p.setColor("8421504xyz"); // 0x808080, read as far as it holds digits
    RGB2XYZ(128 / 2.55f, 128 / 2.55f, 128 / 2.55f, &X, &Y, &Z);
    expectXYZ(p, X / 100, Y / 100, Z / 100);

    p.setColor("");
    expectXYZ(p, X / 100, Y / 100, Z / 100);
}

TEST(customPaperWhite, LabTexts)
{
    customPaperWhite p;
    p.setColor("Uncoated_95.5|0.5|-3");
    EXPECT_FLOAT_EQ(p.mL, 95.5f);
    EXPECT_FLOAT_EQ(p.mA, 0.5f);
    EXPECT_FLOAT_EQ(p.mB, -3.0f);
    XYZCol xyz{};
    Lab2XYZ(LABCol{95.5f, 0.5f, -3.0f}, &xyz);
    expectXYZ(p, xyz.X / 100, xyz.Y / 100, xyz.Z / 100);

    // Two numbers, or four, change nothing; unreadable numbers count as zero.
    p.setColor("Paper_90|1");
    p.setColor("Paper_90|1|2|3");
    EXPECT_FLOAT_EQ(p.mL, 95.5f);
    expectXYZ(p, xyz.X / 100, xyz.Y / 100, xyz.Z / 100);
    p.setColor("_x|1|2");
    EXPECT_EQ(p.mL, 0.0f);

    // Against the record's own reference white when it has one.
    p.mWhiteX = 95.047f;
    p.mWhiteY = 100.0f;
    p.mWhiteZ = 108.883f;
    p.setColor("A_B_100|0|0"); // only the first "_" separates
    EXPECT_EQ(p.mL, 0.0f) << "\"B_100\" is no number";
    p.setColor("A_100|0|0");
    expectXYZ(p, 0.95047f, 1.0f, 1.08883f);
}

TEST(customPaperWhite, Splitit)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(customPaperWhite::splitit("1||2|", '|'), (V{"1", "", "2"}));
    EXPECT_EQ(customPaperWhite::splitit("", '|'), V{});
    EXPECT_EQ(customPaperWhite::splitit("abc", '|'), V{"abc"});
}
