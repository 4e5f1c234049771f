// The calibrator's parameter records: the illuminant's kinds, texts and comparison, the
// colour temperature text, and the answers of records without a display.
#include "QOR_CalSDK/src/calibratorRecords.h"

#include <gtest/gtest.h>

TEST(IlluminantRecord, EachKindGivesItsTypeWhitePointAndText)
{
    struct Row {
        const char* name;
        void (*set)(qorIlluminantParameter&);
        int type;
        double x, y;
        const char* text;
    };
    // The fixed kinds are given as float literals widened to double, because 0.3457f and 0.3457
    // differ as doubles and the check is exact. The custom row uses plain doubles, which must come
    // back unrounded; only its text is cut to six significant digits, 0.3333333 giving "0.333333".
    // The fixed kinds' texts are computed from the white point, hence 5001K for D50 and not 5000K.
    const Row rows[] = {
        {"D50", [](qorIlluminantParameter& p) { p.setD50(); }, 4, 0.3457f, 0.3585f, "5001K"},
        {"D65", [](qorIlluminantParameter& p) { p.setD65(); }, 6, 0.3127f, 0.329f, "6505K"},
        {"P3", [](qorIlluminantParameter& p) { p.setP3(); }, 8, 0.314f, 0.351f, "6306K"},
        {"custom", [](qorIlluminantParameter& p) { p.setWhitePoint(0.31, 0.3333333); }, 12, 0.31, 0.3333333,
         "0.31,0.333333"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        qorIlluminantParameter p;
        row.set(p);
        EXPECT_EQ(p.type(), row.type);
        EXPECT_EQ(p.whitePoint()[0], row.x) << "the single-precision value, exactly";
        EXPECT_EQ(p.whitePoint()[1], row.y);
        EXPECT_EQ(p.makeString(), row.text);
        EXPECT_FALSE(p.isViewbooth());
    }
}

TEST(IlluminantRecord, ADefaultRecordIsD65WithoutItsWhitePoint)
{
    qorIlluminantParameter p;
    EXPECT_EQ(p.type(), 6);
    EXPECT_EQ(p.whitePoint()[0], 0.0);
    EXPECT_EQ(p.whitePoint()[1], 0.0);
    EXPECT_EQ(p.kelvin(), 0);
    qorIlluminantParameter other;
    other.setD65();
    // Both records have type 6, but the default one still has the white point 0,0, so they differ
    // until setD65 is called.
    EXPECT_FALSE(p.sameAs(other));
}

TEST(IlluminantRecord, AColourTemperatureKeepsItsKelvinsAndTakesItsChromaticity)
{
    qorIlluminantParameter p;
    p.setKelvin(5400);
    EXPECT_EQ(p.type(), 11);
    EXPECT_EQ(p.kelvin(), 5400);
    // The text is the stored kelvins, not a value computed back from the chromaticity, which is
    // only checked within a tolerance.
    EXPECT_EQ(p.makeString(), "5400K");
    EXPECT_NEAR(p.whitePoint()[0], 0.3326, 0.003);
    EXPECT_NEAR(p.whitePoint()[1], 0.3480, 0.005);
    // The fixed kinds leave the kelvins alone.
    p.setD50();
    EXPECT_EQ(p.kelvin(), 5400);
    // The text follows the current type: the 5400 is still stored but no longer shown.
    EXPECT_EQ(p.makeString(), "5001K");
}

TEST(IlluminantRecord, BoothCodesAreD50UnlessTheyStartWithD65)
{
    struct Row {
        const char* code;
        int type;
        bool booth;
        const char* text;
    };
    // Only the full prefix "D65" selects type 6, so the shorter "D6" falls to D50. A D65 code is
    // stored but does not count as a booth, and neither does an empty code; both then show the
    // computed temperature instead of the code.
    const Row rows[] = {
        {"D65-JUST", 6, false, "6505K"}, {"D50-GTI", 4, true, "D50-GTI"}, {"F11x", 4, true, "F11x"},
        {"D6", 4, true, "D6"},           {"", 4, false, "5001K"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        qorIlluminantParameter p;
        // Starting from a colour temperature shows that setting the code replaces type and white
        // point but leaves the 6000 kelvins.
        p.setKelvin(6000);
        p.setViewboothCode(row.code);
        EXPECT_EQ(p.type(), row.type);
        EXPECT_EQ(p.isViewbooth(), row.booth);
        EXPECT_EQ(p.viewboothCode(), row.code);
        EXPECT_EQ(p.makeString(), row.text);
        EXPECT_EQ(p.kelvin(), 6000);
        EXPECT_EQ(p.whitePoint()[0], row.type == 6 ? double(0.3127f) : double(0.3457f));
    }
}

TEST(IlluminantRecord, SameAsComparesEveryField)
{
    qorIlluminantParameter a, b;
    a.setD50();
    b.setD50();
    EXPECT_TRUE(a.sameAs(b));
    // Setting this code leaves type and white point at their D50 values, which makes the code the
    // single difference.
    b.setViewboothCode("D50-GTI");
    EXPECT_FALSE(a.sameAs(b)) << "only the booth code differs";
    a.setViewboothCode("D50-GTI");
    EXPECT_TRUE(a.sameAs(b));
    a.setWhitePoint(0.3457f, 0.3585f);
    // As a double, 0.3585f is about 0.3585000038, so this value is off by some 6e-9. A comparison
    // with a tolerance would call the two equal.
    b.setWhitePoint(0.3457f, 0.35850001);
    EXPECT_FALSE(a.sameAs(b)) << "white points compare exactly";
}

TEST(ColourTemperatureText, McCamysFormulaRoundedHalfUp)
{
    struct Row {
        double x, y;
        const char* text;
    };
    // With n = (x - 0.332) / (0.1858 - y), illuminant A gives n = 0.11557 / -0.22165, about
    // -0.5214, and T of about 2857.3, shown as 2857K. At y = 0.1858 the divisor is zero, and the
    // text must be "0K" rather than a converted infinity or NaN.
    const Row rows[] = {
        {0.3457f, 0.3585f, "5001K"}, {0.3127f, 0.329f, "6505K"}, {0.44757, 0.40745, "2857K"}, // illuminant A
        {0.332, 0.30, "5520K"},                                                               // n = 0: T = 5520.33
        {0.332, 0.1858, "0K"}, // the formula's pole gives no temperature
    };
    for (const Row& row : rows)
        EXPECT_EQ(xy2CCT(row.x, row.y), row.text) << row.x << "," << row.y;
    // T + 0.5 is truncated: a value just under a half stays below, one at it goes up.
    // n = -0.00010 gives T = 5519.6477...: "5520K"; n = -0.00016 gives T = 5519.238...: "5519K".
    EXPECT_EQ(xy2CCT(0.332 - 0.00010 * (0.1858 - 0.30), 0.30), "5520K");
    // x is worked back from the wanted n as 0.332 + n * (0.1858 - y). Here 5519.238 + 0.5 =
    // 5519.738, which is cut to 5519.
    EXPECT_EQ(xy2CCT(0.332 - 0.00016 * (0.1858 - 0.30), 0.30), "5519K");
}

TEST(ParameterRecords, RecordsWithoutADisplayAndTheirFlags)
{
    // No display is attached, so the getters must answer with fixed values instead of following a
    // null pointer. The resolution is 100, not 0.
    qorDisplayParameters display;
    EXPECT_EQ(display.getWidth(), 0);
    EXPECT_EQ(display.getHeight(), 0);
    EXPECT_EQ(display.getIndex(), 0);
    EXPECT_EQ(display.getPPI(), 100.0f);
    EXPECT_EQ(display.getSerial(), "");
    EXPECT_FALSE(display.isSelected());

    // A fresh record counts as native, as does the exact text "Panel Native"; the comparison is
    // case-sensitive.
    qorCalibrationParameters calibration;
    EXPECT_TRUE(calibration.isNativePrimaries());
    calibration.mRGBPrimaries = "Panel Native";
    EXPECT_TRUE(calibration.isNativePrimaries());
    calibration.mRGBPrimaries = "Adobe RGB";
    EXPECT_FALSE(calibration.isNativePrimaries());
    calibration.mRGBPrimaries = "panel native";
    EXPECT_FALSE(calibration.isNativePrimaries()) << "exactly the text";

    qorProcessParameters process;
    EXPECT_TRUE(process.validateAfterCalibration());
    EXPECT_FALSE(process.measurePrimariesAfterCalibration());
    // One call with false turns on both the primaries measurement and the deGammaRight step after
    // calibration, while calibrateAfterMeasureNative stays off.
    process.setProcessesSequence(false);
    EXPECT_TRUE(process.measurePrimariesAfterCalibration());
    EXPECT_TRUE(process.deGammaRightAfterCalibration());
    EXPECT_FALSE(process.calibrateAfterMeasureNative());

    qorSensorParameters sensor;
    EXPECT_TRUE(sensor.mEnableSounds);
}
