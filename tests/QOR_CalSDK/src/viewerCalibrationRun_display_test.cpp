// The viewer's calibration run, started by its own actions, against the program's calibrator
// on a private Xorg server: the virtual instrument reads the simulated display under the
// measurement patch. Each run is watched to its end: a calibration and a validation that
// complete, a sensor that fails every reading, a cancel in the sensor prompt, and the way from
// the monitor status dialog through the set-up dialog to the report pane; what the user is
// shown is recorded through the calibration UI observer, with the thread it ran on.
#include <gtest/gtest.h>

#include "virtualCalibrationRig.h"

#include "app/kxCalibratorCommands.h"
#include "app/qorViewerRun.h"
#include "platform/mainloop/mainLoop.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectListItem.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qor_uitext.h"
#include "server/qorPermissions.h"
#include "server/qorViewerParams.h"
#include "viewer/calibration/calibrationUiLog.h"
#include "viewer/calibration/viewerCalibration.h"
#include "viewer/core/qorViewer.h"
#include "viewer/calibration/qorCalibrationState.h"
#include "viewer/viewerImagesFixture.h"
#include "support/testSupport.h"

#include <algorithm>
#include <cstdlib>

namespace {

using namespace virtualcal;

// The user folders (preferences, reports, results) stay below a temporary folder; the
// display is the private server's.
::testing::Environment* const gFolders = viewertest::usePrivateFolders(viewertest::PrivateFolders::Display::keep);

// What the calibration user interface did, and whether it happened on the main thread.
calibrationtest::uiLog gSeen;

void observe(const std::string& operation, const std::string& detail) { gSeen.record(operation, detail); }

// The colour-space reset that follows a calibration would stop the viewer's work: it is
// recorded, not run.
std::vector<std::string> gResetSteps;
bool isColourSpaceStep(const std::string& action)
{
    for (const char* step : {"stopEverything(", "beforeResetColorSpace(", "resetColorSpace(", "afterResetColorSpace("})
        if (action.rfind(step, 0) == 0)
            return true;
    return false;
}

// The sensor prompt's answer.
enum class Answer { continueRun, cancel };

} // namespace

class ViewerCalibrationRun : public ::testing::Test, protected VirtualRig {
protected:
    static void SetUpTestSuite()
    {
        VirtualRig::setUp();
        if (!sXorg->ok() || !qorSDKPrivate || !kxViewerInstance)
            return;
        // The program's calibrator commands (the report export) as the host installs them.
        qorViewerInstance::sCallCalibratorFunctionCallback = kxExecuteCalibratorFunctionRequest;
        qorViewer::installInHost();
        sViewer = kxViewerInstance->KXCreateViewer_MainThread();
        if (!sViewer)
            return;
        sViewer->mViewRect = {0, 0, 600, 800};
        sViewer->enableOverdraw();
        sViewer->setUIAction4ViewerCallback(
            [](std::shared_ptr<qorViewer> target, const std::string& action, void* data, int64_t number) {
                if (isColourSpaceStep(action))
                    gResetSteps.push_back(action);
                else
                    uiObjectAction4Viewer_Callback(std::move(target), action, data, number);
            });
        // The proof's light and luminance: D50 at 120 cd/m2.
        sViewer->mViewerParams = std::make_shared<qorViewerParams>();
        sViewer->mViewerParams->setNewIlluminantTarget("D50");
        sViewer->mViewerParams->useMaxLum = false;
        sViewer->mViewerParams->lumValue = int32_t(kTargetLuminance);
    }

    static void TearDownTestSuite()
    {
        if (sViewer) {
            sViewer->mCalibration->mCalibrationThread.reset();
            sViewer->term();
        }
        sViewer.reset();
        qorViewerInstance::sCallCalibratorFunctionCallback = nullptr;
        VirtualRig::tearDown();
    }

    void SetUp() override
    {
        if (!sXorg->ok())
            LUMIVANE_SKIP_UNLESS_CI() << "Xorg with the dummy driver could not be started: " << sXorg->error();
        ASSERT_NE(qorSDKPrivate, nullptr) << "the viewer host did not make the calibrator";
        ASSERT_NE(sViewer, nullptr) << "the viewer host did not make the viewer";
        ASSERT_NE(sViewer->layerMaster(), nullptr);
        sSensor->setMode(PatchSensor::Mode::reads);
        sSensor->install();
        gSeen.clear();
        gResetSteps.clear();
        setCalibrationUIObserver(&observe);

        // The calibrate dialog's choices, as the configuration keeps them: the generic
        // monitor plug-in and the virtual instrument, with the report shown.
        qorViewer& viewer = *sViewer;
        viewer.mConfig.loaded = true;
        viewer.mConfig.lastDisplayPlugin = "Generic LCD Monitor";
        viewer.mConfig.lastSensorPlugin = "Virtual Sensor";
        viewer.mConfig.showReport = true;
        viewer.mDisplayIndex = 0;
        viewer.mCalibration->mCalibrateValidation = false;
        viewer.mCalibration->mCalibrateAfterWhitePointSwitch = false;
        // The display check's record of the display: its profile is the one a calibration
        // for the proof's targets writes.
        viewer.setupCalibrationParameters();
        viewer.mCalibration->mCalibrationStatuses[0] = std::make_unique<qorCalibrationStatus>();
        viewer.getCalibrationStatus(0)->mProfilePath = qorSDKPrivate->makeDefaultProfilePath();

        // The instrument asks for its own calibration on every run, so that each run goes
        // through the sensor prompt.
        ASSERT_TRUE(qorSDK->setSensorParameters("Virtual Sensor", false));
        ASSERT_NE(qorSDKPrivate->mSensorRef, nullptr);
        ASSERT_EQ(qorSDKPrivate->mSensorRef->mRequireBlackCalibration(true), 0);
    }

    void TearDown() override
    {
        setCalibrationUIObserver(nullptr);
        if (sViewer)
            sViewer->mCalibration->mCalibrationThread.reset();
    }

    static void dispatch(const std::string& action) { uiObjectAction4Viewer_Callback(sViewer, action, nullptr, 0); }

    // What one run came to.
    struct Outcome {
        bool prompted = false;       // the sensor prompt was shown
        bool patchContinued = false; // the measurement patch waited for Continue and got it
        bool ended = false;          // the viewer's worker ended within the limit
        std::string liveError;       // how the calibrator's run ended
    };

    // Launches through the viewer's action, answers the sensor prompt, presses the patch's
    // Continue once the calibrator waits for it, and runs the main loop until the viewer's
    // worker has ended, within hard limits; then lets the calibrator's thread and the
    // patch's main-thread work go.
    static Outcome run(const std::string& launch, Answer answer)
    {
        Outcome outcome;
        sharedLiveMeasurement().setError("");
        sSensor->resetCounts();
        dispatch(launch);
        std::shared_ptr<kxViewerCalibrationThread> thread = sViewer->mCalibration->mCalibrationThread;
        if (!thread)
            return outcome;
        outcome.prompted =
            pumpUntil([] { return sViewer->findGroup("calibrateSensor") != nullptr; }, kStepLimitSeconds);
        if (outcome.prompted)
            dispatch(answer == Answer::continueRun ? "continueCalibration()" : "cancelCalibrateSensor()");
        if (outcome.prompted && answer == Answer::continueRun) {
            outcome.patchContinued =
                pumpUntil([&] { return waitingForContinue() || !thread->isActive(); }, kStepLimitSeconds) &&
                waitingForContinue();
            if (outcome.patchContinued)
                patchWidget()->setAction("continue");
        }
        outcome.ended = pumpUntil([&] { return !thread->isActive(); }, kRunLimitSeconds);
        if (!outcome.ended) {
            // End it as the viewer's termination would, so that the next case starts clean.
            sSensor->release();
            qorViewerInstance::sCancelMeasuring = true;
            pumpUntil([&] { return !thread->isActive(); }, kStepLimitSeconds);
            qorViewerInstance::sCancelMeasuring = false;
            qorSDKPrivate->destroyMeasurementTask();
        }
        // The worker's last main-thread work, the calibrator's thread and the patch.
        pumpUntil(
            [] {
                kxCalibrateThread* calibration = qorSDKPrivate->mCalibrationThread;
                return !calibration || !calibration->isActive();
            },
            kStepLimitSeconds);
        pumpUntil([] { return qorColorPatchGL::pendingAsyncTasks() == 0; }, kStepLimitSeconds);
        for (int pass = 0; pass < 4; ++pass)
            mainLoopPass();
        outcome.liveError = sharedLiveMeasurement().error();
        return outcome;
    }

    // What the user was shown, in order: prompts and panes opened or answered, dialogs
    // hidden or cancelled, alerts.
    static std::vector<std::string> shown() { return gSeen.shown(calibrationtest::kShownToTheUser); }
    static std::vector<std::string> offMainThread() { return gSeen.offMainThread(); }
    static std::string status()
    {
        qorMutexLocker hold(sViewer->mCalibration->mCalibrationSynch.mMutex, false, "");
        return sViewer->mCalibration->mCalibrationSynch.mProcessStatus;
    }
    // The validation reports in the reports folder.
    static std::vector<fs::path> reports()
    {
        std::vector<fs::path> out;
        const fs::path folder = commonFolders::getSharedSupportPath4Sure("KX Report", false);
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(folder, ignored))
            if (entry.path().filename().string().rfind("KX_Validation_Report_", 0) == 0)
                out.push_back(entry.path());
        return out;
    }

    static inline std::shared_ptr<qorViewer> sViewer;
};

TEST_F(ViewerCalibrationRun, CalibratesThenValidatesThroughTheViewerActions)
{
    const std::string profilePath = sViewer->getCalibrationStatus(0)->mProfilePath;
    EXPECT_EQ(fs::path(profilePath).filename(), "Virtual LCD 1_D50_L120.icc");
    std::error_code ignored;
    fs::remove(profilePath, ignored);
    for (const fs::path& old : reports())
        fs::remove(old, ignored);

    // The calibration: the display check, the prompt, the patch, the report and the reset.
    const Outcome calibration = run("launchCalibration()", Answer::continueRun);
    ASSERT_TRUE(calibration.prompted);
    EXPECT_TRUE(calibration.patchContinued);
    ASSERT_TRUE(calibration.ended) << "the viewer's run did not end";
    EXPECT_EQ(calibration.liveError, "completed");
    EXPECT_GT(sSensor->mReadings.load(), 20);
    EXPECT_EQ(shown(), (std::vector<std::string>{"sensorPrompt", "hideCalibrate", "continueCalibration",
                                                 "cancelCalibrate", "reportPane"}));
    EXPECT_EQ(offMainThread(), std::vector<std::string>{});
    EXPECT_FALSE(sViewer->findGroup("calibrateSensor"));
    EXPECT_EQ(gResetSteps, (std::vector<std::string>{"stopEverything()", "resetColorSpace(0)"}));
    // The profile is written, made the display's profile, and reported.
    EXPECT_TRUE(fs::exists(profilePath)) << profilePath;
    EXPECT_EQ(proofProfiles().currentProfilePath(0), profilePath);
    const std::vector<fs::path> calibrationReports = reports();
    ASSERT_EQ(calibrationReports.size(), 1u);
    const std::string html = lumivane_test::readFile(calibrationReports[0].string());
    // The report names the profile of the display's status record as the calibrate button's
    // refresh at the end of the run refilled it: the profile for the proof's target on the
    // display as the desktop names it.
    const std::string reported = sViewer->getCalibrationStatus(0)->mProfilePath;
    EXPECT_EQ(reported, sViewer->makeDisplayProfilePath(0));
    // That is the profile the run wrote, so the display counts as calibrated from then on.
    EXPECT_EQ(reported, profilePath);
    EXPECT_EQ(sViewer->getCalibrationStatus(0)->mStatus, "Calibrated");
    EXPECT_NE(html.find(fs::path(reported).filename().string()), std::string::npos);
    EXPECT_NE(html.find("Virtual Sensor"), std::string::npos);

    // A validation of that profile: no display check, the prompt, the patch, the report.
    for (const fs::path& old : reports())
        fs::remove(old, ignored);
    gSeen.clear();
    gResetSteps.clear();
    sViewer->mCalibration->mCalibrateValidation = true;
    const Outcome validation = run("launchValidation()", Answer::continueRun);
    ASSERT_TRUE(validation.prompted);
    EXPECT_TRUE(validation.patchContinued);
    ASSERT_TRUE(validation.ended) << "the viewer's run did not end";
    EXPECT_EQ(validation.liveError, "completed");
    EXPECT_EQ(shown(), (std::vector<std::string>{"sensorPrompt", "hideCalibrate", "continueCalibration",
                                                 "cancelCalibrate", "reportPane"}));
    EXPECT_EQ(offMainThread(), std::vector<std::string>{});
    EXPECT_EQ(gResetSteps, std::vector<std::string>{});
    EXPECT_EQ(reports().size(), 1u);
    pQORTag tag(profilePath);
    std::string validated;
    EXPECT_TRUE(tag.get("lastValidationDateTimeUTC", validated));
}

// Runs that do not complete end with what the user must see, leave no prompt behind, and
// let the next run start from the beginning.
TEST_F(ViewerCalibrationRun, FailedAndCancelledRunsEndWithTheirAlerts)
{
    struct Case {
        const char* what;
        PatchSensor::Mode sensor;
        Answer answer;
        std::vector<std::string> shown;
        std::string status; // the run's last status
    } cases[] = {
        {"a cancel in the sensor prompt ends the set-up",
         PatchSensor::Mode::reads,
         Answer::cancel,
         {"sensorPrompt", "hideCalibrate", "cancelCalibrateSensor", "cancelCalibrate"},
         "cancelled"},
        {"a sensor failing every reading",
         PatchSensor::Mode::fails,
         Answer::continueRun,
         {"sensorPrompt", "hideCalibrate", "continueCalibration", "cancelCalibrate", "hideCalibrate", "cancelCalibrate",
          "alert:error"},
         "error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gSeen.clear();
        gResetSteps.clear();
        sSensor->setMode(c.sensor);
        const Outcome outcome = run("launchCalibration()", c.answer);
        sSensor->setMode(PatchSensor::Mode::reads);
        ASSERT_TRUE(outcome.prompted);
        EXPECT_TRUE(outcome.ended) << "the viewer's run did not end";
        EXPECT_EQ(shown(), c.shown);
        EXPECT_EQ(status(), c.status);
        EXPECT_EQ(offMainThread(), std::vector<std::string>{});
        EXPECT_FALSE(sViewer->findGroup("calibrateSensor"));
        EXPECT_EQ(gResetSteps, std::vector<std::string>{});
    }
}

// The way a user takes: the tool bar's calibrate opens the monitor status dialog, its
// CALIBRATE the set-up dialog listing the calibrator's plug-ins, CONTINUE starts the run, the
// sensor prompt's CONTINUE lets it measure, and the report pane shows the run's values.
TEST_F(ViewerCalibrationRun, FromTheStatusDialogThroughTheSetUpDialogToTheReport)
{
    qorViewer& viewer = *sViewer;
    viewer.mViewerParams->permissions.slots[qorPermissions::slotOf("CanCalibrateMonitor")] = true;
    viewer.mConfig.displays = {0};
    viewer.mConfig.lastSelectedDisplayIndex = 0;
    viewer.mConfig.unmanaged.fill("");
    // The button sends what its description says.
    const auto sends = [](const std::shared_ptr<qorUIGroup>& group, const char* button) {
        auto rect = group ? group->findUIObjectRect(button) : nullptr;
        return rect ? rect->mOnClick : std::string();
    };

    dispatch("calibrate()");
    auto status = sViewer->findGroup("calibrateStatus");
    ASSERT_TRUE(status);
    const std::string calibrate = sends(status, "calibrateStatusCalibrateButton");
    ASSERT_EQ(calibrate, "calibrateSelectedMonitor()");
    dispatch(calibrate);
    ASSERT_TRUE(pumpUntil([] { return !sViewer->findGroup("calibrateStatus"); }, kStepLimitSeconds));
    auto setup = sViewer->findGroup("calibrate");
    ASSERT_TRUE(setup);
    EXPECT_TRUE(setup->isVisible());
    const auto items = [&](const char* id) {
        std::vector<std::string> names;
        if (auto combo = std::dynamic_pointer_cast<qorUIObjectComboBox>(setup->findUIObject(id)))
            for (const auto& item : combo->mItems)
                names.push_back(item->getData());
        return names;
    };
    EXPECT_EQ(items("displayPluginsCombo"), qorSDK->displayPlugins());
    EXPECT_EQ(items("sensorPluginsCombo"), qorSDK->sensorPlugins());
    const std::vector<std::string> drivers = items("displayPluginsCombo");
    EXPECT_NE(std::find(drivers.begin(), drivers.end(), "Generic LCD Monitor"), drivers.end());
    const std::vector<std::string> sensors = items("sensorPluginsCombo");
    EXPECT_NE(std::find(sensors.begin(), sensors.end(), "Virtual Sensor"), sensors.end());
    // The driver's rules leave CONTINUE for a calibration.
    for (int pass = 0; pass < 4; ++pass)
        mainLoopPass();
    auto proceed = setup->findUIObject("calibrateContinueButton1");
    ASSERT_TRUE(proceed);
    EXPECT_TRUE(proceed->isVisible());
    const std::string launch = sends(setup, "calibrateContinueButton1");
    ASSERT_EQ(launch, "launchCalibration()");

    gSeen.clear();
    const Outcome outcome = run(launch, Answer::continueRun);
    ASSERT_TRUE(outcome.prompted);
    ASSERT_TRUE(outcome.ended) << "the viewer's run did not end";
    EXPECT_EQ(outcome.liveError, "completed");
    EXPECT_EQ(offMainThread(), std::vector<std::string>{});
    EXPECT_FALSE(sViewer->findGroup("calibrate"));
    EXPECT_EQ(viewer.mConfig.lastDisplayPlugin, "Generic LCD Monitor");
    EXPECT_EQ(viewer.mConfig.lastSensorPlugin, "Virtual Sensor");

    // The report pane shows the run's results against the proof's target luminance.
    auto pane = sViewer->findGroup("showValidationReport");
    ASSERT_TRUE(pane);
    auto box = pane->findUIObjectRect("ValidatelabelsBox");
    ASSERT_TRUE(box);
    std::vector<std::string> rows;
    for (const auto& field : box->textFields())
        rows.push_back(field->text());
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[1], "Grey Balance Delta Average:");
    EXPECT_FALSE(rows[2].empty());
    EXPECT_LT(std::strtod(rows[2].c_str(), nullptr), 1.0) << "the grey balance of a completed run";
    EXPECT_EQ(rows[3], " (Passed)");
    const std::string target = "[Target=" + std::to_string(int(kTargetLuminance)) + "/Calibrated=";
    ASSERT_EQ(rows[7].rfind(target, 0), 0u) << rows[7];
    const double calibrated = std::strtod(rows[7].c_str() + target.size(), nullptr);
    EXPECT_NEAR(calibrated, qorSDK->reportValues().mAchievedLuminance, 1.0) << "the luminance the run achieved";
    EXPECT_NEAR(calibrated, kTargetLuminance, 0.2 * kTargetLuminance);
    EXPECT_NE(rows[5].find("% Y"), std::string::npos);
    EXPECT_EQ(rows[6], " (Passed)");
    sViewer->closeReportPane();
}
