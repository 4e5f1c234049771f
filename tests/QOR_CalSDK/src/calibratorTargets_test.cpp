// Calibration targets: values put back in range with their messages, the black target
// from the contrast ratio, the loop constants per sensor and luminance, white point codes,
// and the targets handed to a display when a process is set up.
#include "QOR_CalSDK/DeviceLayer.h"
#include "QOR_CalSDK/MonitorCalibration.h"
#include "Profiling/DisplayServices.h"
#include "QOR_CalSDK/src/qor_display.h"
#include "platform/x11screens/x11Screens.h"
#include "calibratorSupport.h"

#include <memory>

using calibrator_test::CalibratorTest;

namespace {

// Gives a fresh D65 record by value, so a case can hold its own copy and a corrected white written
// into one call cannot reach another.
qorIlluminantParameter d65()
{
    qorIlluminantParameter white;
    white.setD65();
    return white;
}

// The defaults form a call that is in range, and the cases fill the members from the front, so the
// member order matters: {d65(), 80.5} changes the luminance and keeps gamma 2.2, while {d65(),
// 120, 2.2, false, 1000} reaches as far as the contrast.
struct Call {
    qorIlluminantParameter white = d65();
    double luminance = 120, gamma = 2.2;
    bool absoluteBlack = true;
    double contrast = 0;
};

// One display attached, an SW2700 of 2560 x 1440 on output 101.
void useOneSW2700()
{
    // The source is shared by the whole program and stays until it is replaced, so a test that
    // installs it calls setSource(nullptr) at its end. It has to be in place before the calibrator
    // is created, because the displays are expected right after creation.
    DisplayServices::setSource([] {
        x11screens::ScreenInfo screen;
        screen.outputId = 101, screen.name = "SW2700", screen.width = 2560, screen.height = 1440;
        return std::vector<x11screens::ScreenInfo>{screen};
    });
}

// Takes the call by reference because setCalibrationParameters writes a corrected white back into
// the record it is given, and the first test looks for it there.
bool apply(QORCalibratorPrivate& calibrator, Call& call)
{
    return calibrator.setCalibrationParameters(call.white, call.luminance, call.gamma, call.absoluteBlack, 1, true, "",
                                               call.contrast);
}

} // namespace

class CalibrationTargets : public CalibratorTest {
protected:
    // The calibrator with the messages of its creation (no sensor plug-in here) read.
    QORCalibratorPrivate& fresh()
    {
        QORCalibratorPrivate& calibrator = created();
        // Reading the message also clears it; without this line, text left from the creation would
        // turn up in the errorText() comparisons.
        calibrator.lastErrorOrWarning();
        return calibrator;
    }
};

TEST_F(CalibrationTargets, ValuesOutOfRangeTakeTheNearestBoundWithAMessage)
{
    // 2500 K lies under the lower bound and comes back as 3000, whereas 6500 K is in range and
    // must pass through unchanged.
    qorIlluminantParameter kelvin2500;
    kelvin2500.setKelvin(2500);
    qorIlluminantParameter kelvin6500;
    kelvin6500.setKelvin(6500);
    qorIlluminantParameter greenish;
    // Both coordinates are out of range, on opposite sides: x rises from 0.20 to 0.27 and y drops
    // from 0.45 to 0.44. Each correction adds its own message, so the expected text holds the same
    // sentence twice.
    greenish.setWhitePoint(0.20, 0.45);

    // The columns after the call are the expected return value and the stored targets. A kelvin of
    // 0 or an x of -1 means that this part of the white is not compared.
    const struct {
        const char* what;
        Call call;
        bool result;
        double luminance, gamma, black;
        int32_t kelvin;
        double x, y;
        std::string message; // empty: none
    } cases[] = {
        {"kelvin below",
         {kelvin2500},
         false,
         120,
         2.2,
         0,
         3000,
         -1,
         -1,
         "Color temperature must be between 3000 and 12000\nClosest value inserted."},
        {"kelvin within", {kelvin6500}, true, 120, 2.2, 0, 6500, -1, -1, ""},
        {"chromaticity",
         {greenish},
         false,
         120,
         2.2,
         0,
         0,
         0.27,
         0.44,
         "Chromaticity values must be between 0.27 and 0.44\nClosest value inserted.\n"
         "Chromaticity values must be between 0.27 and 0.44\nClosest value inserted."},
        {"luminance fraction", {d65(), 80.5}, true, 80.5, 2.2, 0, 0, -1, -1, ""},
        {"luminance low",
         {d65(), 20},
         false,
         40,
         2.2,
         0,
         0,
         -1,
         -1,
         "Target Luminance must be between 40 and 2000\nClosest value inserted."},
        {"luminance high",
         {d65(), 2500},
         false,
         2000,
         2.2,
         0,
         0,
         -1,
         -1,
         "Target Luminance must be between 40 and 2000\nClosest value inserted."},
        {"luminance max", {d65(), 0}, true, 0, 2.2, 0, 0, -1, -1, ""},
        {"gamma sRGB", {d65(), 120, -2}, true, 120, -2, 0, 0, -1, -1, ""},
        {"gamma L*", {d65(), 120, -1}, true, 120, 0, 0, 0, -1, -1, ""},
        {"gamma high",
         {d65(), 120, 3.5},
         false,
         120,
         3,
         0,
         0,
         -1,
         -1,
         "Gamma value must be between 1.1 and 3\nClosest value inserted."},
        {"black target", {d65(), 120, 2.2, false, 1000}, true, 120, 2.2, 0.12, 0, -1, -1, ""},
        {"no contrast", {d65(), 120, 2.2, false, 0}, true, 120, 2.2, 0, 0, -1, -1, ""},
        {"black too bright",
         {d65(), 2000, 2.2, false, 10},
         true,
         2000,
         2.2,
         20,
         0,
         -1,
         -1,
         "Target contrast must be between 0.05 and 20\nClosest value inserted."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new calibrator, destroyed at the end of the loop body, so that neither
        // stored targets nor messages carry over to the next case.
        QORCalibratorPrivate& calibrator = fresh();
        // A working copy is needed: the table is const and the call may change the white.
        Call call = c.call;
        // A corrected white, luminance or gamma makes the result false. A corrected black does
        // not: "black too bright" returns true and still leaves a message.
        EXPECT_EQ(apply(calibrator, call), c.result);
        const qorCalibrationParameters& p = calibrator.mCalibrationParameters;
        // A luminance of 0 asks for the display's maximum, so it is stored as 0 and is not raised
        // to the lower bound of 40.
        EXPECT_DOUBLE_EQ(p.mLuminance, c.luminance);
        // Negative gammas are codes, not values out of range: -2 (sRGB) is stored as it is, and -1
        // (L*) is stored as 0.
        EXPECT_NEAR(p.mGamma, c.gamma, 1e-6);
        // The black target is luminance divided by contrast: 120 / 1000 gives 0.12, and 2000 / 10
        // gives 200, which is cut to 20. A contrast of 0 gives a black of 0 instead of a division
        // by zero.
        EXPECT_NEAR(p.mBlackLuminance, c.black, 1e-6);
        if (c.kelvin) {
            EXPECT_EQ(p.mIlluminant.mKelvin, c.kelvin);
            EXPECT_EQ(call.white.mKelvin, c.kelvin) << "the caller's record gets the corrected value";
        }
        if (c.x >= 0) {
            EXPECT_NEAR(p.mIlluminant.mWhitePoint[0], c.x, 1e-6);
            EXPECT_NEAR(p.mIlluminant.mWhitePoint[1], c.y, 1e-6);
        }
        EXPECT_EQ(calibrator.errorText(), c.message);
        // A correction is reported under code 2, even where the call itself returned true; with no
        // message the code is 0.
        EXPECT_EQ(calibrator.lastErrorCode(), c.message.empty() ? 0 : 2);
        QORDestroyCalibrator();
    }
}

TEST_F(CalibrationTargets, LoopConstantsFollowTheSensorAndTheLuminance)
{
    // One calibrator serves all rows. The first two rows send identical targets and differ in the
    // sensor alone, so the constants must be chosen again even when no target has changed.
    QORCalibratorPrivate& calibrator = fresh();
    // For the i1Display Pro the luminance decides spareCount1: 10 at 80, 30 at 120. The maximum
    // request, 0, must take the bright value and not count as a very low luminance.
    const struct {
        std::string sensor;
        double luminance;
        CalibrationConstants expected;
    } cases[] = {
        {"EizoSwingSensor", 80, {10, 8, 8, 8, 1.0f, 0.2f}},
        {"i1Display Pro", 80, {50, 30, 10, 30, 1.0f, 0.2f}},
        {"i1Display Pro", 120, {50, 30, 30, 30, 1.0f, 0.2f}},
        {"i1Display Pro", 0, {50, 30, 30, 30, 1.0f, 0.2f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sensor + " at " + std::to_string(c.luminance));
        // The plug-in name is enough to choose the constants; no sensor has to be connected.
        calibrator.mSensorParameters.mPluginName = c.sensor;
        Call call;
        call.luminance = c.luminance;
        apply(calibrator, call);
        // Fetched after the targets are applied, since that call is what selects the constants.
        const CalibrationConstants* cc = getCalibrationConstants();
        EXPECT_EQ(cc->whiteIterations, c.expected.whiteIterations);
        EXPECT_EQ(cc->grayIterations, c.expected.grayIterations);
        EXPECT_EQ(cc->spareCount1, c.expected.spareCount1);
        EXPECT_EQ(cc->spareCount2, c.expected.spareCount2);
        EXPECT_FLOAT_EQ(cc->luminanceTolerance, c.expected.luminanceTolerance);
        EXPECT_FLOAT_EQ(cc->deltaABTolerance, c.expected.deltaABTolerance);
    }
}

TEST_F(CalibrationTargets, SameValuesTwiceChangeNothing)
{
    // One display, whose folder a change of targets rebuilds.
    useOneSW2700();
    QORCalibratorPrivate& calibrator = fresh();
    // Without a display there would be no folder to rebuild, and the "kept" check would pass
    // without proving anything.
    ASSERT_EQ(calibrator.mDisplays.size(), 1u);
    Call call;
    // With a contrast of 500 the black target is 120 / 500 = 0.24, so the second call must also
    // recognise a derived value as unchanged.
    call.absoluteBlack = false;
    call.contrast = 500;
    EXPECT_TRUE(apply(calibrator, call));
    // A marker text that a rebuild would wipe; it shows whether one took place.
    calibrator.mLastDateProfileString = "kept";
    EXPECT_TRUE(apply(calibrator, call));
    // No folder rebuild: the date text the rebuild clears is still there.
    EXPECT_EQ(calibrator.mLastDateProfileString, "kept");
    // One changed target is enough to bring the rebuild about.
    call.luminance = 140;
    EXPECT_TRUE(apply(calibrator, call));
    EXPECT_EQ(calibrator.mLastDateProfileString, "");
    DisplayServices::setSource(nullptr);
}

TEST_F(CalibrationTargets, WhitePointCodes)
{
    QORCalibratorPrivate& calibrator = fresh();
    // A reference into the calibrator's own targets: the loop writes the white directly, past the
    // range checks of setCalibrationParameters.
    qorIlluminantParameter& white = calibrator.mCalibrationParameters.mIlluminant;
    // Types 4, 6 and 8 give fixed coordinates, type 12 hands back the stored ones with code 0, and
    // type 10 gives -1 for both. Type 7 has no code and must leave the outputs untouched, hence
    // 99, 9, 9.
    const struct {
        int16_t type;
        int code;
        float x, y;
    } cases[] = {{4, 1, 0.3457f, 0.3585f}, {6, 3, 0.3127f, 0.329f}, {8, 4, 0.314f, 0.351f},
                 {10, 6, -1, -1},          {12, 0, 0.31f, 0.33f},   {7, 99, 9, 9}};
    for (const auto& c : cases) {
        white.mType = c.type;
        // The stored pair differs from the fixed coordinates in the table, so a fixed type that
        // returned the stored white by mistake would be noticed.
        white.mWhitePoint[0] = 0.31;
        white.mWhitePoint[1] = 0.33;
        // Start values that no known type produces, which makes an untouched output visible.
        int code = 99;
        float x = 9, y = 9;
        calibrator.getWhitePointTargetValues(&code, &x, &y);
        EXPECT_EQ(code, c.code) << c.type;
        EXPECT_FLOAT_EQ(x, c.x) << c.type;
        EXPECT_FLOAT_EQ(y, c.y) << c.type;
    }
}

namespace {

// A device layer that records what the set-up hands it.
class RecordingCalibrator : public Display_Calibrator {
public:
    // Keeps the arguments the test compares and ignores the unnamed ones. Returning 0 reports
    // success to the set-up, which may then go on to the native measurement.
    int16_t DoCalInitialize(const std::string& file, const std::string&, const std::string&, double x, double y,
                            int16_t whiteCode, int16_t curveCode, float g, bool lightness, double luminance,
                            bool relativeBlack, float, int contrast, bool, bool, bool, bool, bool, bool, bool) override
    {
        ++initialized;
        profileFile = file, whitePointCode = whiteCode, toneCode = curveCode, gamma = g, lStar = lightness;
        targetLuminance = luminance, relative = relativeBlack, black = contrast;
        targetX = x, targetY = y;
        return 0;
    }
    // The comma expression counts the call and returns 0, the success code.
    int16_t DoSetProof_Validate() override { return ++validations, 0; }
    int16_t DoSetProof_MeasureNative() override { return ++natives, 0; }

    int initialized = 0, validations = 0, natives = 0;
    std::string profileFile;
    // -9 is expected by no case, so a code that was not handed over cannot pass for a valid one.
    int16_t whitePointCode = -9, toneCode = -9;
    float gamma = 0;
    bool lStar = false, relative = false;
    double targetLuminance = 0, targetX = 0, targetY = 0;
    int black = 0;
};

} // namespace

TEST_F(CalibrationTargets, SetupHandsTheTargetsToTheDisplaysDeviceLayer)
{
    useOneSW2700();
    QORCalibratorPrivate& calibrator = fresh();
    // This display was not put to use with mUse, which is why the set-up refuses it; the one below
    // succeeds after that call.
    qorDisplay unused(3);
    EXPECT_FALSE(calibrator.setupCalibration(&unused)) << "a display not in use";
    EXPECT_FALSE(calibrator.setupCalibration(nullptr));

    qorDisplay display(0);
    ASSERT_EQ(display.mUse(0L), 0);

    // Expected hand-over: gamma -2 becomes 2.222 with tone code 3, gamma -1 becomes 0 with tone
    // code 5, and luminance 0 becomes -1. Black is -1 when absolute and 0 when relative. The
    // engine columns of "validate" and "none" are not read, because DoCalInitialize is not called
    // there.
    const struct {
        const char* what;
        int32_t process;
        double gamma, luminance, contrast;
        bool absoluteBlack;
        int16_t tone;
        float engineGamma;
        double engineLuminance;
        int black;
        int initialized, validations, natives;
    } cases[] = {
        {"sRGB", qorProcessParameters::kCalibrate, -2, 120, 0, true, 3, 2.222f, 120, -1, 1, 0, 0},
        {"L*", qorProcessParameters::kCalibrate, -1, 0, 0, true, 5, 0, -1, -1, 1, 0, 0},
        {"relative black", qorProcessParameters::kUpdateCalibration, 2.2, 120, 1000, false, 3, 2.2f, 120, 0, 1, 0, 0},
        {"native", qorProcessParameters::kMeasureNative, 2.2, 120, 0, true, 3, 2.2f, 120, -1, 1, 0, 1},
        {"validate", qorProcessParameters::kValidate, 2.2, 120, 0, true, 3, 0, 0, 0, 0, 1, 0},
        {"none", qorProcessParameters::kNone, 2.2, 120, 0, true, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new recorder for each case starts the counters at zero. The display gets a plain
        // pointer, while the unique_ptr keeps the ownership.
        auto recorder = std::make_unique<RecordingCalibrator>();
        RecordingCalibrator& device = *recorder;
        display.mCalibrator = &device;
        qorIlluminantParameter white;
        white.setD50();
        calibrator.setCalibrationParameters(white, c.luminance, c.gamma, c.absoluteBlack, 1, true, "", c.contrast);
        calibrator.mProcessParameters.setProcessType(c.process);
        // Given with its folder, because the device layer is expected to receive the bare file
        // name.
        calibrator.mCustomProfilePath = "/profiles/SW2700PT 1_D50_L120_G(sRGB).icc";
        ASSERT_TRUE(calibrator.setupCalibration(&display));
        EXPECT_EQ(device.initialized, c.initialized);
        EXPECT_EQ(device.validations, c.validations);
        EXPECT_EQ(device.natives, c.natives);
        if (c.initialized) {
            EXPECT_EQ(device.profileFile, "SW2700PT 1_D50_L120_G(sRGB).icc");
            EXPECT_EQ(device.whitePointCode, 1);
            EXPECT_NEAR(device.targetX, 0.3457, 1e-6);
            EXPECT_EQ(device.toneCode, c.tone);
            EXPECT_FLOAT_EQ(device.gamma, c.engineGamma);
            EXPECT_EQ(device.lStar, c.gamma == -1);
            EXPECT_DOUBLE_EQ(device.targetLuminance, c.engineLuminance);
            EXPECT_EQ(device.relative, !c.absoluteBlack);
            EXPECT_EQ(device.black, c.black);
        }
        // A validation skips DoCalInitialize, so its targets have to arrive directly in the
        // fTarget record that the recorder inherits.
        if (c.validations) {
            EXPECT_FLOAT_EQ(device.fTarget.whiteTargetx, 0.3457f);
            EXPECT_FLOAT_EQ(device.fTarget.whiteTargetY, 120.0f);
        }
        // A luminance of 0 also marks the display as running at its native luminance.
        EXPECT_EQ(display.mNativeLuminance, c.luminance == 0);
        EXPECT_FALSE(display.mUseLocalProofStats);
        // The recorder is freed at the end of this pass, so the display must let go of it first.
        display.mCalibrator = nullptr;
    }
    DisplayServices::setSource(nullptr);
}
