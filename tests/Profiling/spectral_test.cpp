// Spectra: the flat-spectrum sums that check the CIE tables, the XYZ and Lab forms, and the
// resampling and comparison helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "Profiling/spectral.h"

namespace {

// Fills (end - start) / interval + 1 values, so 360..780 at 5 nm gives 85; the rest of the array
// stays 0 from the initialiser. The interval must not be 0 and the count must fit the record,
// which is why the tests of broken headers build a good spectrum first and change its header
// afterwards.
SPECTRUM flat(int32_t start, int32_t end, int32_t interval, double value)
{
    SPECTRUM s{start, end, interval, {}};
    for (int i = 0; i <= (end - start) / interval; ++i)
        s.values[i] = value;
    return s;
}

// A smooth reflectance, the same function of wavelength at any interval.
SPECTRUM smooth(int32_t start, int32_t end, int32_t interval)
{
    SPECTRUM s{start, end, interval, {}};
    for (int i = 0; i <= (end - start) / interval; ++i) {
        const double wl = start + i * interval;
        // The curve starts at 50 for 380 nm, peaks at 80 near 568 nm and cannot leave 20..80.
        // Since only the wavelength enters it, spectra made at 5, 10 and 20 nm agree exactly
        // wherever they share a wavelength.
        s.values[i] = 50.0 + 30.0 * std::sin((wl - 380.0) / 120.0);
    }
    return s;
}

// The white of every illuminant under both observers, from a flat 100 % reflector through
// the illuminant as spectrum (Y scaled to 100), against the CIE's published white points.
// The tables are summed at 5 nm over 360..780 nm, the published whites at 1 nm over
// 360..830 nm: they agree to a few hundredths.
TEST(CieTables, FlatSpectrumWhitesMatchPublishedWhitePoints)
{
    // Y has no column because the sums are scaled by 100 / Y before they are compared.
    struct Case {
        int illuminant;
        int observer;
        double X, Z;
    } const cases[] = {
        {kIlluminantA, kObserver2, 109.850, 35.585},    {kIlluminantB, kObserver2, 99.093, 85.313},
        {kIlluminantC, kObserver2, 98.074, 118.232},    {kIlluminantD50, kObserver2, 96.422, 82.521},
        {kIlluminantD55, kObserver2, 95.682, 92.149},   {kIlluminantD65, kObserver2, 95.047, 108.883},
        {kIlluminantD75, kObserver2, 94.972, 122.638},  {kIlluminantF2, kObserver2, 99.186, 67.393},
        {kIlluminantA, kObserver10, 111.144, 35.200},   {kIlluminantB, kObserver10, 99.178, 84.349},
        {kIlluminantC, kObserver10, 97.285, 116.145},   {kIlluminantD50, kObserver10, 96.720, 81.427},
        {kIlluminantD55, kObserver10, 95.799, 90.926},  {kIlluminantD65, kObserver10, 94.811, 107.304},
        {kIlluminantD75, kObserver10, 94.416, 120.641}, {kIlluminantF2, kObserver10, 103.280, 69.026},
        {kIlluminantE, kObserver2, 100.0, 100.0},       {kIlluminantE, kObserver10, 100.0, 100.0},
    };
    // The range and step are those of the observer tables, so each table row meets a reflectance
    // of exactly 100.
    const SPECTRUM reflector = flat(360, 780, 5, 100.0);
    for (const auto& c : cases) {
        const std::string what = std::string(Illuminants[c.illuminant]->name) + "/" + Observers[c.observer]->name;
        SPECTRUM light;
        Illu2Spectral(*Illuminants[c.illuminant], &light);
        XYZCol white;
        // The light itself is summed as if it were the sample, which gives its white point.
        // Dividing by white.Y removes the table's own scale, so E with its values of 1 can share
        // the loop with tables that are near 100.
        Spectral2XYZ(light, &white, Observers, c.observer);
        EXPECT_NEAR(white.X * 100.0 / white.Y, c.X, 0.05) << what;
        EXPECT_NEAR(white.Z * 100.0 / white.Y, c.Z, 0.05) << what;

        XYZCol xyz;
        LABCol lab;
        // A reflector of 100 % has the colour of the light's own white. All three ratios to the
        // white are then 1, so Lab must be 100, 0, 0 under each illuminant and observer, whatever
        // the table values are.
        Spectral2XYZLAB(reflector, &xyz, &lab, light, Observers, c.observer);
        EXPECT_NEAR(xyz.Y, 100.0f, 1e-3f) << what;
        EXPECT_NEAR(lab.L, 100.0f, 1e-3f) << what;
        EXPECT_NEAR(lab.a, 0.0f, 1e-3f) << what;
        EXPECT_NEAR(lab.b, 0.0f, 1e-3f) << what;
    }
}

// Pins the slot order, names, ranges and a few values of the tables. Other code picks a row by
// (wavelength - start) / 5, so a table with a shifted start would still give plausible but wrong
// colours.
TEST(CieTables, Layout)
{
    struct Case {
        int slot;
        const char* name;
        int start, end;
    } const cases[] = {
        {kIlluminantE, "SE", 300, 830},    {kIlluminantA, "A", 300, 830},     {kIlluminantB, "B", 320, 780},
        {kIlluminantC, "C", 300, 830},     {kIlluminantD50, "D50", 300, 830}, {kIlluminantD55, "D55", 300, 830},
        {kIlluminantD65, "D65", 300, 830}, {kIlluminantD75, "D75", 320, 780}, {kIlluminantF2, "F2", 380, 780},
        {kIlluminantUV, "UV", 380, 750},
    };
    for (const auto& c : cases) {
        const ILLUM_COEFFS* t = Illuminants[c.slot];
        ASSERT_NE(t, nullptr) << c.name;
        EXPECT_STREQ(t->name, c.name);
        EXPECT_EQ(t->start, c.start) << c.name;
        EXPECT_EQ(t->end, c.end) << c.name;
        EXPECT_EQ(t->interval, 5) << c.name;
        // The row of 560 nm depends on where the table starts: 52 for a start of 300 nm, 48 for
        // 320 nm.
        const int at560 = (560 - c.start) / 5;
        // Five tables are left for the check at 560 nm: A, D50, D55, D65 and D75.
        if (c.slot != kIlluminantE && c.slot != kIlluminantF2 && c.slot != kIlluminantUV && c.slot != kIlluminantB &&
            c.slot != kIlluminantC) {
            EXPECT_FLOAT_EQ(t->values[at560], 100.0f) << c.name << " is relative to 560 nm";
        }
    }
    // Slots 10 and 11 hold null pointers, so code that walks the array has to test a slot before
    // using it.
    EXPECT_EQ(Illuminants[10], nullptr);
    EXPECT_EQ(Illuminants[11], nullptr);
    EXPECT_FLOAT_EQ(IlluminantUV.values[0], 10.08f);
    // Index 74 is the last row of the UV table: (750 - 380) / 5.
    EXPECT_FLOAT_EQ(IlluminantUV.values[74], 0.2f);

    EXPECT_STREQ(Observer2.name, "2");
    EXPECT_STREQ(Observer10.name, "10");
    for (const XYZ_COEFFS* o : {&Observer2, &Observer10}) {
        EXPECT_EQ(o->start, 360);
        EXPECT_EQ(o->end, 780);
        EXPECT_EQ(o->interval, 5);
    }
    // The rows below 380 nm the system carries.
    EXPECT_FLOAT_EQ(Observer2.values[0][2], 0.0002f);
    // Row 3 is 375 nm, the last one below 380 nm; the columns run x, y, z.
    EXPECT_FLOAT_EQ(Observer2.values[3][0], 0.0007f);
    EXPECT_FLOAT_EQ(Observer2.values[3][2], 0.0033f);
    EXPECT_FLOAT_EQ(Observer10.values[2][2], 0.0f);
    EXPECT_FLOAT_EQ(Observer10.values[3][2], 0.0002f);
    // Published peaks: ybar 1.0 at 555 nm (2 degrees), zbar 1.7826 at 445 nm.
    EXPECT_FLOAT_EQ(Observer2.values[(555 - 360) / 5][1], 1.0f);
    EXPECT_FLOAT_EQ(Observer2.values[(445 - 360) / 5][2], 1.7826f);
}

// The plain form keeps the scale of the tabulated illuminant, so a perfect reflector reaches a Y
// of only 98.30. The form that also gives Lab brings the white to Y = 100: X goes from 94.78 to
// 94.78 / 98.30 × 100, about 96.41. XYZ values from the two forms must therefore not be mixed.
TEST(Spectral2XYZ, TabulatedIlluminantIsNotRenormalised)
{
    const SPECTRUM reflector = flat(360, 780, 5, 100.0);
    XYZCol xyz;
    Spectral2XYZ(reflector, &xyz);
    EXPECT_NEAR(xyz.X, 94.78f, 0.01f);
    EXPECT_NEAR(xyz.Y, 98.30f, 0.01f);
    EXPECT_NEAR(xyz.Z, 81.09f, 0.01f);

    LABCol lab;
    Spectral2XYZLAB(reflector, &xyz, &lab);
    EXPECT_NEAR(lab.L, 100.0f, 1e-3f);
    EXPECT_NEAR(lab.a, 0.0f, 1e-3f);
    EXPECT_NEAR(lab.b, 0.0f, 1e-3f);
    EXPECT_NEAR(xyz.X, 96.41f, 0.01f);
    EXPECT_NEAR(xyz.Y, 100.0f, 0.01f);
    EXPECT_NEAR(xyz.Z, 82.49f, 0.01f);

    Spectral2XYZ(reflector, &xyz, Illuminants, kIlluminantE, Observers, kObserver2);
    EXPECT_NEAR(xyz.X, 1.0f, 1e-5f) << "E's values are 1, not 100";
    EXPECT_NEAR(xyz.Y, 1.0f, 1e-5f);
    EXPECT_NEAR(xyz.Z, 1.0f, 1e-5f);
}

// All spectra sample one curve, so any difference in the result comes from the step alone.
TEST(Spectral2XYZ, CoarserSpectraReachTheSameColour)
{
    XYZCol fine, at10, at20;
    Spectral2XYZ(smooth(380, 780, 5), &fine);
    Spectral2XYZ(smooth(380, 780, 10), &at10);
    Spectral2XYZ(smooth(380, 780, 20), &at20);
    EXPECT_NEAR(at10.Y, fine.Y, 0.2f);
    EXPECT_NEAR(at20.X, fine.X, 0.3f);
    EXPECT_NEAR(at20.Y, fine.Y, 0.3f);
    EXPECT_NEAR(at20.Z, fine.Z, 0.3f);
    EXPECT_NE(at10.Y, fine.Y) << "a 10 nm spectrum walks in 10 nm steps under a tabulated illuminant";

    // With the light given as a spectrum, a different overload runs; it is held to the same
    // closeness, measured in Lab.
    SPECTRUM d65;
    Illu2Spectral(IlluminantD65, &d65);
    XYZCol relFine, rel20;
    LABCol labFine, lab20;
    Spectral2XYZLAB(smooth(380, 780, 5), &relFine, &labFine, d65, Observers, kObserver10);
    Spectral2XYZLAB(smooth(380, 780, 20), &rel20, &lab20, d65, Observers, kObserver10);
    EXPECT_NEAR(lab20.L, labFine.L, 0.2f);
    EXPECT_NEAR(lab20.a, labFine.a, 0.2f);
    EXPECT_NEAR(lab20.b, labFine.b, 0.2f);
}

// The range 380..770 is a whole number of 15 nm steps (26), so it is the interval that is refused
// and not the range. XYZ is set to 1 before each call, because a call that wrote nothing would
// otherwise look like one that wrote zeros.
TEST(Spectral2XYZ, FifteenNanometresGivesZeroInEveryForm)
{
    const SPECTRUM odd = flat(380, 770, 15, 50.0);
    SPECTRUM d50;
    Illu2Spectral(IlluminantD50, &d50);
    XYZCol xyz = {1, 1, 1};
    Spectral2XYZ(odd, &xyz, Observers, kObserver2);
    EXPECT_EQ(xyz.X + xyz.Y + xyz.Z, 0.0f);
    xyz = {1, 1, 1};
    Spectral2XYZ(odd, &xyz);
    EXPECT_EQ(xyz.X + xyz.Y + xyz.Z, 0.0f);
    xyz = {1, 1, 1};
    Spectral2XYZ(odd, &xyz, d50, Observers, kObserver2);
    EXPECT_EQ(xyz.X + xyz.Y + xyz.Z, 0.0f);
    xyz = {1, 1, 1};
    LABCol lab = {7, 7, 7};
    // XYZ is zeroed but Lab is not written, so a caller that reads Lab after an unsupported
    // interval sees whatever it held before.
    Spectral2XYZLAB(odd, &xyz, &lab, d50, Observers, kObserver2);
    EXPECT_EQ(xyz.X + xyz.Y + xyz.Z, 0.0f);
    EXPECT_EQ(lab.L, 7.0f) << "Lab stays untouched";
}

// An empty slot behaves differently from an unsupported interval: XYZ keeps its old values instead
// of becoming 0. The distinct starting values 1, 2, 3 make that visible.
TEST(Spectral2XYZ, EmptyIlluminantSlotLeavesResultUntouched)
{
    XYZCol xyz = {1, 2, 3};
    Spectral2XYZ(flat(360, 780, 5, 100.0), &xyz, Illuminants, 10, Observers, kObserver2);
    EXPECT_EQ(xyz.X, 1.0f);
    EXPECT_EQ(xyz.Z, 3.0f);
}

TEST(Resampling, TenToFiveAndTwentyToTen)
{
    SPECTRUM s = smooth(380, 730, 10);
    const SPECTRUM before = s;
    // The conversion works in place: 36 values become 71. Old value i moves to 2i, and each gap
    // between two neighbours gets their mean.
    Spectral10toSpectral5(&s);
    EXPECT_EQ(s.interval, 5);
    EXPECT_EQ(SpectrumCount(s), 71);
    for (int i = 0; i < 36; ++i)
        ASSERT_EQ(s.values[2 * i], before.values[i]);
    for (int i = 0; i < 35; ++i)
        ASSERT_DOUBLE_EQ(s.values[2 * i + 1], (before.values[i] + before.values[i + 1]) / 2.0);
    const SPECTRUM at5 = s;
    Spectral10toSpectral5(&s);
    // The whole record is compared, header and unused tail included, so a stray write behind the
    // last value would show as well.
    EXPECT_EQ(0, std::memcmp(&s, &at5, sizeof s)) << "a 5 nm spectrum is left alone";

    SPECTRUM coarse = smooth(380, 780, 20);
    SPECTRUM smoothed = coarse;
    Spectral20toSpectral10(&coarse);
    // The smoothing form reports success as 0; the plain one is called without a result to check.
    ASSERT_EQ(Spectral20toSpectral10c(&smoothed), 0);
    EXPECT_EQ(smoothed.interval, 10);
    EXPECT_EQ(SpectrumCount(smoothed), 41);
    const SPECTRUM exact = smooth(380, 780, 10);
    for (int i = 0; i < 41; ++i) {
        // The two bounds separate the methods. A straight line across 20 nm misses this curve by
        // about 0.104 at its 568 nm peak, just over the 0.1 allowed for the smooth form, so that
        // form has to follow the curvature.
        EXPECT_NEAR(smoothed.values[i], exact.values[i], 0.1) << "smooth midpoint " << i;
        EXPECT_NEAR(coarse.values[i], exact.values[i], 0.5) << "plain midpoint " << i;
    }
}

// Only the values the step adds are limited. Index 1 is the new 410 nm point, which would be 250
// like its neighbours but comes out at 200, while the measured 250 at index 0 stays.
TEST(Resampling, SmoothStepConfinesMidpointsTo200)
{
    SPECTRUM s = flat(400, 700, 20, 250.0);
    ASSERT_EQ(Spectral20toSpectral10c(&s), 0);
    EXPECT_EQ(s.values[0], 250.0) << "sample points keep their values";
    EXPECT_NEAR(s.values[1], 200.0, 1e-9);
}

TEST(Resampling, RecordsThatWouldNotFitAreLeftAlone)
{
    SPECTRUM s = flat(300, 900, 10, 1.0); // 61 values, 121 at 5 nm
    const SPECTRUM before = s;
    Spectral10toSpectral5(&s);
    EXPECT_EQ(0, std::memcmp(&s, &before, sizeof s));
    SPECTRUM wide = flat(400, 700, 5, 1.0);
    // A range of 100..800 nm at 5 nm would need 141 values, so the call must leave the header as
    // it was.
    SpectralExpand(&wide, 100, 800, 0);
    EXPECT_EQ(wide.start, 400);
    // Headers that describe no valid record (as a damaged file may give) convert to nothing.
    struct Header {
        // In order: a zero interval, an end before the start, 401 values where fewer fit, a range
        // whose length overflows 32 bits, and a negative interval. Dividing or subtracting before
        // these checks would already fail on the first and the fourth.
        int32_t start, end, interval;
    } const broken[] = {
        {400, 700, 0}, {700, 400, 5}, {0, 2000, 5}, {-2147483647 - 1, 2147483647, 1}, {400, 700, -5},
    };
    for (const auto& h : broken) {
        SPECTRUM bad = flat(400, 700, 5, 1.0);
        bad.start = h.start;
        bad.end = h.end;
        bad.interval = h.interval;
        // A count of -1 marks an invalid header, so the result has to be tested before it is used
        // as a size or a loop bound.
        EXPECT_EQ(SpectrumCount(bad), -1);
        XYZCol xyz = {1, 1, 1};
        Spectral2XYZ(bad, &xyz);
        EXPECT_EQ(xyz.X + xyz.Y + xyz.Z, 0.0f) << h.start << ".." << h.end << "/" << h.interval;
        SPECTRUM other = flat(400, 700, 5, 1.0);
        // An RMS error of 0 can thus also mean that nothing was compared, not only that the
        // spectra match.
        EXPECT_EQ(SpectralRMSError(&bad, &other), 0.0f);
    }
}

// The conversion selects existing samples and never interpolates. From 380 nm at 10 nm, the new
// 400 nm point is old index 2 and each 20 nm step skips one sample, hence 2 + 2i, up to index 32
// for 700 nm.
TEST(Resampling, Spectral2SpectralPicksValues)
{
    SPECTRUM s = smooth(380, 730, 10);
    const SPECTRUM before = s;
    Spectral2Spectral(&s, 380, 730, 5);
    EXPECT_EQ(0, std::memcmp(&s, &before, sizeof s)) << "never makes a finer grid";

    Spectral2Spectral(&s, 400, 700, 20);
    EXPECT_EQ(s.start, 400);
    EXPECT_EQ(s.end, 700);
    EXPECT_EQ(s.interval, 20);
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(s.values[i], before.values[2 + 2 * i]) << i;

    SPECTRUM narrow = smooth(400, 500, 10);
    Spectral2Spectral(&narrow, 380, 540, 20);
    // Wavelengths without a source value become 0, unlike SpectralExpand, which repeats the end
    // values. Index 8 below is 380 + 8 × 20 = 540 nm.
    EXPECT_EQ(narrow.values[0], 0.0) << "380 nm lies outside the old range";
    EXPECT_EQ(narrow.values[8], 0.0) << "540 nm lies outside the old range";
}

// The 85 new values fall into three runs: 8 copies of the 400 nm value for 360..395, the 61 old
// values, and 16 copies of the 700 nm value for 705..780.
TEST(Resampling, SpectralExpandRepeatsTheEnds)
{
    SPECTRUM s = smooth(400, 700, 5);
    const SPECTRUM before = s;
    SpectralExpand(&s, 360, 780, 0);
    EXPECT_EQ(s.start, 360);
    EXPECT_EQ(s.end, 780);
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(s.values[i], before.values[0]);
    for (int i = 0; i < 61; ++i)
        ASSERT_EQ(s.values[8 + i], before.values[i]);
    for (int i = 69; i < 85; ++i)
        ASSERT_EQ(s.values[i], before.values[60]);
}

// The comparison changes its arguments. The second spectrum is scaled to the first before the
// difference is taken, so spectra that differ only in brightness give 0, and a caller who still
// needs the original has to pass a copy.
TEST(SpectralRMSError, ScaledCopyIsZeroAndGetsRescaled)
{
    SPECTRUM first = smooth(400, 700, 10);
    SPECTRUM second = first;
    for (double& v : second.values)
        v *= 2.0;
    EXPECT_NEAR(SpectralRMSError(&first, &second), 0.0f, 1e-5f);
    for (int i = 0; i < 31; ++i)
        ASSERT_NEAR(second.values[i], first.values[i], 1e-9);

    // Different grids are brought together first; the root of the plain sum, not a mean.
    SPECTRUM a = flat(400, 700, 10, 50.0);
    // The grids differ in both range and step; the common one is the overlap 400..700 at the
    // coarser 20 nm, 16 values.
    SPECTRUM b = flat(380, 720, 20, 50.0);
    a.values[2] = 60.0; // 420 nm
    const float rms = SpectralRMSError(&a, &b);
    EXPECT_EQ(a.interval, 20);
    EXPECT_EQ(b.start, 400);
    // One value of 16 differs by 10. The root of the sum stays near 10, less a little for the
    // scaling, whereas a root mean square would give at most 10 / 4 = 2.5.
    EXPECT_GT(rms, 9.0f);
}

} // namespace
