// A run's calls to the calibrator: the patch sized by the display's resolution and
// placed in its middle, the ΔE acceptance tolerance, the start of a process type without
// steps, a step while the window goes away or never paints, and the finish.
#include "Profiling/DisplayServices.h"
#include "QOR_CalSDK/src/qor_display.h"
#include "calibratorRunSupport.h"
#include "calibratorSupport.h"
#include "platform/x11screens/x11Screens.h"

using calibrator_test::CalibratorTest;
using calibrator_test::ScopedWindow;
using calibrator_test::ScriptedWindow;

namespace {

std::vector<x11screens::ScreenInfo> gScreens;
qorPatchPlacement gPlacement;
int gCreated = 0;
bool gDestroying = false;

class MeasurementCalls : public CalibratorTest {
protected:
    void SetUp() override
    {
        CalibratorTest::SetUp();
        DisplayServices::setSource([] { return gScreens; });
        gCreated = 0;
        gDestroying = false;
        patchWindowHooks().create = [](const qorPatchPlacement& placement) {
            gPlacement = placement;
            ++gCreated;
            return true;
        };
        patchWindowHooks().destroying = [] { return gDestroying; };
    }
    void TearDown() override
    {
        CalibratorTest::TearDown();
        DisplayServices::setSource(nullptr);
        patchWindowHooks() = qorPatchWindowHooks{};
        gScreens.clear();
    }

    // A calibrator with one display of that many pixels across that many millimetres.
    QORCalibratorPrivate& withDisplay(int pixels, unsigned long millimetres)
    {
        x11screens::ScreenInfo screen;
        screen.outputId = 101, screen.name = "SW2700", screen.x = 100, screen.y = 50;
        screen.width = pixels, screen.height = 1200, screen.mmWidth = millimetres;
        gScreens = {screen};
        DisplayServices::setSource([] { return gScreens; }); // forgets the screens seen before
        QORCalibratorPrivate& calibrator = created();
        // Selected; no monitor plug-in is installed to bind, which the selection reports.
        calibrator.setCurrentDisplay(0, true);
        EXPECT_NE(calibrator.getSelected(), nullptr);
        return calibrator;
    }
};

} // namespace

TEST_F(MeasurementCalls, PatchSizeFollowsTheDisplayResolution)
{
    const struct {
        int pixels; // across 254 mm (10 inches): pixels / 10 dots per inch
        double width, height;
    } cases[] = {
        {360, 300, 200},  // 36 dpi: 0.375, raised to 0.5
        {480, 450, 300},  // 48 dpi: 0.5, raised to 0.75
        {600, 450, 300},  // 60 dpi: 0.625, raised to 0.75
        {720, 600, 400},  // 72 dpi: 0.75 is not below 0.75, raised to 1
        {960, 600, 400},  // 96 dpi: 1
        {1440, 900, 600}, // 144 dpi: 1.5 kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pixels / 10);
        QORCalibratorPrivate& calibrator = withDisplay(c.pixels, 254);
        gCreated = 0;
        EXPECT_TRUE(calibrator.createColorPatch(false));
        EXPECT_DOUBLE_EQ(calibrator.mPatchScaledWidth, c.width);
        EXPECT_DOUBLE_EQ(calibrator.mPatchScaledHeight, c.height);
        ASSERT_EQ(gCreated, 1);
        // A manual sensor's patch sits in the middle of the display.
        const qorRect& p = gPlacement.position;
        const qorRect& clip = gPlacement.clip;
        EXPECT_DOUBLE_EQ(p.right - p.left, c.width);
        EXPECT_DOUBLE_EQ(p.bottom - p.top, c.height);
        EXPECT_DOUBLE_EQ(p.left - clip.left, clip.right - p.right);
        EXPECT_DOUBLE_EQ(p.top - clip.top, clip.bottom - p.bottom);
        EXPECT_DOUBLE_EQ(clip.left, 100);
        EXPECT_DOUBLE_EQ(clip.right - clip.left, c.pixels);
        EXPECT_DOUBLE_EQ(gPlacement.dpi, c.pixels / 10.0);
        EXPECT_EQ(calibrator.colorPatchSize(), 400);
        QORDestroyCalibrator();
    }
}

TEST_F(MeasurementCalls, RememberedPatchPlaceIsKept)
{
    QORCalibratorPrivate& calibrator = withDisplay(960, 254);
    calibrator.setRememberSensorPosition(true);
    calibrator.mRememberedPatchClip = {0, 0, 1200, 960};
    calibrator.mRememberedPatchPos = {10, 20, 410, 620};
    EXPECT_TRUE(calibrator.createColorPatch(false));
    EXPECT_DOUBLE_EQ(gPlacement.position.top, 10);
    EXPECT_DOUBLE_EQ(gPlacement.position.left, 20);
    EXPECT_DOUBLE_EQ(gPlacement.clip.bottom, 1200);
}

TEST_F(MeasurementCalls, ToleranceIsKeptWithinItsBounds)
{
    const struct {
        int asked, stored, answered;
    } cases[] = {{0, 1, 1}, {-4, 1, 1}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {50, 50, 50}, {75, 50, 75}};
    QORCalibratorPrivate& calibrator = created();
    EXPECT_EQ(calibrator.deltaEAcceptanceTolerance(), 3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(calibrator.setDeltaEAcceptanceTolerance(c.asked), c.answered);
        EXPECT_EQ(calibrator.deltaEAcceptanceTolerance(), c.stored);
    }
}

TEST_F(MeasurementCalls, StartStepAndFinishWithoutDisplaySteps)
{
    QORCalibratorPrivate& calibrator = withDisplay(960, 254);
    ASSERT_NE(calibrator.getCurrentDisplay(), nullptr);

    // A certification has no display steps.
    calibrator.lastErrorOrWarning();
    calibrator.mProcessParameters.setProcessType(qorProcessParameters::kCertify);
    EXPECT_FALSE(calibrator.startMeasurements(true));
    EXPECT_EQ(calibrator.lastErrorCode(), 1);
    EXPECT_EQ(calibrator.errorText(), "Not implemented yet");
    EXPECT_EQ(sharedLiveMeasurement().mProcessType, qorProcessParameters::kCertify);

    // A step while the window is going away fails at once, for any type.
    gDestroying = true;
    for (int32_t type : {1, 2, 3, 5, 6, 7}) {
        calibrator.mProcessParameters.setProcessType(type);
        EXPECT_EQ(calibrator.doMeasurementStep(), 2) << type;
    }
    gDestroying = false;

    // A type without steps only shows the next colour, and waits for its paint: a patch
    // never painted fails the step rather than let the sensor read the previous colour.
    ScriptedWindow window;
    ScopedWindow installed(&window);
    calibrator.mProcessParameters.setProcessType(qorProcessParameters::kCertify);
    sharedLiveMeasurement().setNextColor({10, 20, 30});
    EXPECT_EQ(calibrator.doMeasurementStep(), 0);
    EXPECT_EQ(window.color[2], 30.0f);
    window.painting = false;
    EXPECT_EQ(calibrator.doMeasurementStep(), 2);
    window.painting = true;
    // The device layer's own patch that was not painted fails the step too.
    notePatchNotPainted();
    calibrator.mProcessParameters.setProcessType(qorProcessParameters::kCertify);
    EXPECT_EQ(calibrator.doMeasurementStep(), 0) << "a failure before the step is not the step's";

    // A calibration whose finish reports an error keeps the earlier copy of the run.
    calibrator.mInMeasurement = true;
    calibrator.mCalibrationMeasurement.mInfo = "earlier run";
    calibrator.mProcessParameters.setProcessType(qorProcessParameters::kCalibrate);
    EXPECT_TRUE(calibrator.finishMeasurements(2));
    EXPECT_EQ(calibrator.mCalibrationMeasurement.mInfo, "earlier run");
    EXPECT_FALSE(calibrator.mInMeasurement);
}
