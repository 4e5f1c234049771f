// A display calibrated and validated without hardware, end to end, on a private Xorg
// server (dummy driver) whose one output is named "Virtual LCD" by its EDID. The program's
// calibrator runs its set-up loop, the calibration thread, the measurement window and the
// generic monitor plug-in; the virtual instrument reads a simulated display through the
// pixel on screen under the patch and the output's gamma ramp, so that the patch window,
// its paint handshake and the "vcgt" loaded into the output all take part.
#include <gtest/gtest.h>

#include "virtualCalibrationRig.h"
#include "support/darkestLevels.h"
#include "support/testSupport.h"

namespace {

using namespace virtualcal;

// ---- one run ----

struct RunPlan {
    int processType = qorProcessParameters::kCalibrate;
    bool validateAfterCalibration = true;
    enum class Press { continueButton, cancelAtContinue, cancelWhileBusy } press = Press::continueButton;
};

struct RunOutcome {
    bool setupSucceeded = false;
    std::string setupError;
    bool continued = false;      // the thread waited for Continue and the button was pressed
    std::string liveError;       // "completed", "error", "cancelled", or empty on a time-out
    bool threadEnded = false;    // the calibrator let its calibration thread go afterwards
    std::string calibratorError; // the calibrator's last error, read after the run
    double seconds = 0;
};

std::ostream& operator<<(std::ostream& out, const RunOutcome& o)
{
    return out << "set-up " << (o.setupSucceeded ? "ok" : "failed: " + o.setupError) << ", continued " << o.continued
               << ", live error '" << o.liveError << "', thread ended " << o.threadEnded << ", calibrator error '"
               << o.calibratorError << "', " << o.seconds << " s";
}

} // namespace

class VirtualCalibration : public ::testing::Test, protected VirtualRig {
protected:
    static void SetUpTestSuite() { VirtualRig::setUp(); }
    static void TearDownTestSuite() { VirtualRig::tearDown(); }

    void SetUp() override
    {
        if (!sXorg->ok())
            LUMIVANE_SKIP_UNLESS_CI() << "Xorg with the dummy driver could not be started: " << sXorg->error();
        ASSERT_TRUE(sEdidStored) << "the output did not take the EDID";
        ASSERT_NE(sOutput, 0u);
        ASSERT_NE(qorSDKPrivate, nullptr) << "the viewer host did not make the calibrator";
        sSensor->setMode(PatchSensor::Mode::reads);
        sSensor->install();
    }

    // The choices of the calibrate dialog: the display, its monitor plug-in, the virtual
    // instrument, D50, 120 cd/m2, gamma 2.2, absolute black, and the process.
    static void choose(const RunPlan& plan)
    {
        QORCalibrator& calibrator = *qorSDK;
        ASSERT_TRUE(calibrator.setCurrentDisplay(0, true));
        ASSERT_TRUE(calibrator.setDisplayParameters("Generic LCD Monitor", false));
        ASSERT_TRUE(calibrator.setSensorParameters("Virtual Sensor", false));
        qorIlluminantParameter d50;
        d50.setD50();
        ASSERT_TRUE(calibrator.setCalibrationParameters(d50, kTargetLuminance, 2.2, true, 1, false, "", 0.0));
        ASSERT_TRUE(calibrator.setMeasurementProcess(plan.processType, plan.validateAfterCalibration, false));
    }

    // Starts the set-up loop on a worker (the viewer's calibration thread does), presses
    // the measure widget's Continue (or Cancel) once the calibration thread waits for it,
    // and pumps the main loop until the live measurement says how the run ended, within a
    // hard limit; then waits for the calibrator to let its calibration thread go.
    static RunOutcome run(const RunPlan& plan)
    {
        RunOutcome outcome;
        const auto start = std::chrono::steady_clock::now();
        const auto elapsed = [&] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
        sSensor->resetCounts();
        sharedLiveMeasurement().setError("");

        auto setup = std::async(std::launch::async, [] { return qorSDK->runSetupMeasurementProcessLoop(); });
        pumpUntil([&] { return setup.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                  kStepLimitSeconds);
        if (setup.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            outcome.setupError = "the set-up loop did not end";
            outcome.seconds = elapsed();
            setup.wait();
            return outcome;
        }
        outcome.setupSucceeded = setup.get();
        if (!outcome.setupSucceeded) {
            outcome.setupError = qorSDK->lastErrorOrWarning();
            outcome.liveError = sharedLiveMeasurement().error();
            outcome.threadEnded = qorSDKPrivate->mCalibrationThread == nullptr;
            outcome.seconds = elapsed();
            return outcome;
        }

        outcome.continued = pumpUntil(waitingForContinue, kStepLimitSeconds);
        if (outcome.continued) {
            patchWidget()->setAction(plan.press == RunPlan::Press::cancelAtContinue ? "cancel" : "continue");
            if (plan.press == RunPlan::Press::cancelWhileBusy &&
                pumpUntil([] { return sSensor->mBusy.load() || runEnded(sharedLiveMeasurement().error()); },
                          kStepLimitSeconds) &&
                sSensor->mBusy)
                patchWidget()->setAction("cancel");
        }
        pumpUntil([&] { return runEnded(sharedLiveMeasurement().error()); }, kRunLimitSeconds - elapsed());
        outcome.liveError = sharedLiveMeasurement().error();
        outcome.threadEnded = pumpUntil(
            [] {
                kxCalibrateThread* thread = qorSDKPrivate->mCalibrationThread;
                return !thread || !thread->isActive();
            },
            kStepLimitSeconds);
        pumpUntil([] { return qorColorPatchGL::pendingAsyncTasks() == 0; }, kStepLimitSeconds);
        outcome.calibratorError = qorSDK->lastErrorOrWarning();
        outcome.seconds = elapsed();
        if (!outcome.threadEnded) {
            // Leave the next run a calibrator without this one's thread.
            sSensor->release();
            qorSDKPrivate->destroyMeasurementTask();
        }
        return outcome;
    }

    // The process's calibration with validation, made once; what it left is taken as it
    // ends, so that its checks read it whatever other runs came before them.
    struct Calibrated {
        RunOutcome outcome;
        std::string profilePath;    // where the calibrator put the profile
        std::string profileCopy;    // the profile as the run left it
        x11screens::GammaRamp ramp; // the output's ramp as the run left it
        int readings = 0, unpainted = 0;
        std::string calibrationFile, calibrationFileText, monitor;
        std::unique_ptr<qorValidationResults> validationFile;
        std::vector<std::string> calibrationItems, validationItems;
        std::string reportLog;
        std::string htmlPath, html, quickReport;
        float averageDelta = 0, maximumDelta = 0, averageTolerance = 0, achievedLuminance = 0;
    };
    static const Calibrated& calibrated()
    {
        static std::optional<Calibrated> made;
        if (made)
            return *made;
        made.emplace();
        Calibrated& c = *made;
        RunPlan plan;
        choose(plan);
        c.profilePath = qorSDKPrivate->makeDefaultProfilePath();
        c.outcome = run(plan);
        c.readings = sSensor->mReadings;
        c.unpainted = sSensor->mUnpainted;
        x11screens::getOutputGamma(sOutput, c.ramp);
        c.profileCopy = (sResources->path() / "calibrated.icc").string();
        std::error_code ignored;
        fs::copy_file(c.profilePath, c.profileCopy, fs::copy_options::overwrite_existing, ignored);
        if (qorDisplayParameters* selected = qorSDKPrivate->getSelected(); selected && selected->display()) {
            qorDisplay* display = selected->display();
            c.monitor = display->mCalibrationResults.mMonitor;
            c.calibrationFile =
                (fs::path(display->resultsFolderPath()) / qorSafeDisplayFileName(c.monitor + ".txt")).string();
            c.calibrationFileText = lumivane_test::readFile(c.calibrationFile);
            c.validationFile = std::make_unique<qorValidationResults>();
            if (!display->readValidationResults(c.validationFile.get()))
                c.validationFile.reset();
        }
        // The reports as the viewer's run asks for them once the run has ended.
        c.calibrationItems = getCalibrationReport();
        c.validationItems = getValidationReport(8);
        c.reportLog = lumivane_test::readFile(ApplicationServices::sharedLogsFolder() + "Tintmere.log");
        calibrationReportValues& values = qorSDK->reportValues();
        c.htmlPath = exportReport(values, false, true, fs::path(c.profilePath).filename().string());
        if (!c.htmlPath.empty()) {
            c.html = lumivane_test::readFile(c.htmlPath);
            c.quickReport =
                lumivane_test::readFile((fs::path(c.htmlPath).parent_path() / "KX_Quick_Report.txt").string());
        }
        c.averageDelta = values.mAverageDelta;
        c.maximumDelta = values.mMaximumDelta;
        c.averageTolerance = values.mAverageDeltaTolerance;
        c.achievedLuminance = values.mAchievedLuminance;
        return c;
    }
};

TEST_F(VirtualCalibration, TheCalibratorSeesTheVirtualLCD)
{
    EXPECT_EQ(qorSDK->displays(true), std::vector<std::string>{std::string(kMonitorName) + " 1"});
    const std::vector<std::string>& sensors = qorSDK->sensorPlugins();
    EXPECT_NE(std::find(sensors.begin(), sensors.end(), "Virtual Sensor"), sensors.end());
    const std::vector<std::string> monitors = qorSDK->displayPlugins();
    EXPECT_NE(std::find(monitors.begin(), monitors.end(), "Generic LCD Monitor"), monitors.end());
    EXPECT_FALSE(fs::exists(sResources->path() / "Support/DisplayControl.CIE"));
}

TEST_F(VirtualCalibration, CalibratesAndValidatesTheDisplay)
{
    const Calibrated& run = calibrated();
    ASSERT_TRUE(run.outcome.setupSucceeded) << run.outcome;
    ASSERT_TRUE(run.outcome.continued) << run.outcome;
    ASSERT_EQ(run.outcome.liveError, "completed") << run.outcome;
    EXPECT_TRUE(run.outcome.threadEnded) << run.outcome;
    EXPECT_GT(run.readings, 20);
    EXPECT_EQ(run.unpainted, 0) << "readings of a patch the screen did not show";

    // The profile at the default path, named for the display and the targets.
    EXPECT_EQ(fs::path(run.profilePath).filename(), "Virtual LCD 1_D50_L120_G22.icc");
    ASSERT_TRUE(fs::exists(run.profileCopy)) << run.profilePath;
    cmsHPROFILE profile = cmsOpenProfileFromFile(run.profileCopy.c_str(), "r");
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(cmsGetDeviceClass(profile), cmsSigDisplayClass);
    EXPECT_EQ(cmsGetColorSpace(profile), cmsSigRgbData);
    uint32_t creator = 0;
    Configuration_Creator(&creator);
    EXPECT_EQ(cmsGetHeaderCreator(profile), creator) << "the system's creator, also after the tag updates";
    for (const char* tag : {"rXYZ", "gXYZ", "bXYZ", "rTRC", "gTRC", "bTRC", "wtpt", "vcgt", "pMC ", "pQOR"}) {
        const uint32_t signature = uint32_t(uint8_t(tag[0])) << 24 | uint32_t(uint8_t(tag[1])) << 16 |
                                   uint32_t(uint8_t(tag[2])) << 8 | uint32_t(uint8_t(tag[3]));
        EXPECT_TRUE(cmsIsTag(profile, cmsTagSignature(signature))) << tag;
    }

    // The output's ramp is the profile's "vcgt" (16-bit, within rounding).
    std::vector<uint8_t> vcgt(8192);
    const cmsUInt32Number size =
        cmsReadRawTag(profile, cmsTagSignature(0x76636774 /* vcgt */), vcgt.data(), cmsUInt32Number(vcgt.size()));
    const x11screens::GammaRamp& ramp = run.ramp;
    ASSERT_FALSE(ramp.red.empty());
    EXPECT_GE(size, 18u + 3 * 256 * 2);
    if (size >= 18u + 3 * 256 * 2) {
        const int channels = (vcgt[12] << 8) | vcgt[13], entries = (vcgt[14] << 8) | vcgt[15],
                  bytes = (vcgt[16] << 8) | vcgt[17];
        EXPECT_EQ(channels, 3);
        EXPECT_EQ(bytes, 2);
        EXPECT_EQ(size_t(entries), ramp.red.size());
        const std::vector<uint16_t>* loaded[3] = {&ramp.red, &ramp.green, &ramp.blue};
        int rampMismatches = 0;
        for (int c = 0; c < 3 && channels == 3 && bytes == 2 && size_t(entries) == ramp.red.size(); ++c)
            for (int i = 0; i < entries; ++i) {
                const size_t at = 18 + 2 * (size_t(c) * size_t(entries) + size_t(i));
                rampMismatches += std::abs(((vcgt[at] << 8) | vcgt[at + 1]) - int((*loaded[c])[size_t(i)])) > 1;
            }
        EXPECT_EQ(rampMismatches, 0);
        // The darkest levels stay apart: the display's black lies above the absolute
        // black the run aims at, and no level aimed below it may fold into entry 0.
        EXPECT_EQ(lumivane_test::darkestLevelsBroken(lumivane_test::vcgtChannels(
                      std::vector<uint8_t>(vcgt.begin(), vcgt.begin() + std::min<size_t>(size, vcgt.size())))),
                  "");
    }

    // The white the display shows after the run: D50 and 120 cd/m2.
    SimulatedDisplay shown(sDisplay->params());
    shown.useRamp(ramp);
    const float full[3] = {255, 255, 255};
    const XYZCol white = shown.measure(full);
    const xyColor whitexy = profile_accuracy::chromaticity(white.X, white.Y, white.Z);
    EXPECT_NEAR(whitexy.x, kD50[0], 0.003);
    EXPECT_NEAR(whitexy.y, kD50[1], 0.003);
    EXPECT_NEAR(white.Y, kTargetLuminance, 0.05 * kTargetLuminance);

    // The profile's primaries are the display's.
    const SimulatedDisplay::Params& p = sDisplay->params();
    const struct {
        cmsTagSignature tag;
        const float* xy;
    } primaries[] = {{cmsSigRedColorantTag, p.red}, {cmsSigGreenColorantTag, p.green}, {cmsSigBlueColorantTag, p.blue}};
    for (const auto& c : primaries) {
        const xyColor got = profile_accuracy::nativeColorant(profile, c.tag);
        EXPECT_NEAR(got.x, c.xy[0], 0.005) << std::hex << c.tag;
        EXPECT_NEAR(got.y, c.xy[1], 0.005) << std::hex << c.tag;
    }

    // The profile predicts the display's greys.
    const profile_accuracy::Accuracy greys = profile_accuracy::accuracy(profile, shown, profile_accuracy::greyRamp(17));
    EXPECT_EQ(greys.count, 17u);
    EXPECT_LT(greys.average, 1.0);
    EXPECT_LT(greys.maximum, 2.0);
    cmsCloseProfile(profile);

    // The private tag after the validation: its date and its deltas, and a match for the
    // run's targets.
    pQORTag tag(run.profileCopy);
    ASSERT_TRUE(tag.tagRead);
    std::string validated, average, maximum;
    EXPECT_TRUE(tag.get("lastValidationDateTimeUTC", validated));
    EXPECT_EQ(validated.size(), 20u) << validated;
    ASSERT_TRUE(tag.get("averageDeltaE", average));
    ASSERT_TRUE(tag.get("maximumDeltaE", maximum));
    EXPECT_GT(std::stof(maximum), 0.0f);
    EXPECT_LE(std::stof(average), std::stof(maximum));
    std::string status;
    EXPECT_TRUE(tag.doesProfileMatch("dStandard: D50", 30, float(0.8 * kTargetLuminance), float(1.2 * kTargetLuminance),
                                     float(qorSDK->deltaEAcceptanceTolerance()),
                                     float(2 * qorSDK->deltaEAcceptanceTolerance()), status))
        << tag.errorText;
    EXPECT_EQ(status, "Display Calibrated");
}

TEST_F(VirtualCalibration, TheRunLeavesItsResultsReportsAndLogs)
{
    const Calibrated& run = calibrated();
    ASSERT_EQ(run.outcome.liveError, "completed") << run.outcome;

    // The calibration and validation results files in the display's results folder.
    ASSERT_FALSE(run.calibrationFileText.empty()) << run.calibrationFile;
    qorCalibrationResults calibrationRead;
    EXPECT_EQ(qorReadCalibrationResults(run.calibrationFileText.c_str(), calibrationRead), 0);
    EXPECT_EQ(calibrationRead.mMonitor, run.monitor);
    EXPECT_NEAR(calibrationRead.luminanceAfter(), kTargetLuminance, 0.05 * kTargetLuminance);
    ASSERT_NE(run.validationFile, nullptr);
    EXPECT_GT(run.validationFile->mCount, 5);
    EXPECT_GT(run.validationFile->mMaximumDeltaE, 0.0);
    EXPECT_LE(run.validationFile->mAverageDeltaE, run.validationFile->mMaximumDeltaE);

    // The calibration report: its 8 items in order, with the run's targets and results.
    const std::vector<std::string>& calibration = run.calibrationItems;
    const char* const keys[] = {"dateTimeUTC",          "targetLuminance",     "achievedLuminance",
                                "targetTemperaturex",   "targetTemperaturey",  "targetTemperature",
                                "achievedTemperaturex", "achievedTemperaturey"};
    ASSERT_EQ(calibration.size(), std::size(keys));
    std::map<std::string, std::string> items;
    for (size_t i = 0; i < calibration.size(); ++i) {
        const size_t colon = calibration[i].find(':');
        ASSERT_NE(colon, std::string::npos) << calibration[i];
        EXPECT_EQ(calibration[i].substr(0, colon), keys[i]);
        items[calibration[i].substr(0, colon)] = calibration[i].substr(colon + 1);
    }
    EXPECT_EQ(items["targetLuminance"], "120");
    qorIlluminantParameter d50;
    d50.setD50();
    EXPECT_EQ(items["targetTemperature"], d50.makeString());
    EXPECT_NEAR(std::stod(items["targetTemperaturex"]), kD50[0], 1e-4);
    EXPECT_NEAR(std::stod(items["targetTemperaturey"]), kD50[1], 1e-4);
    EXPECT_NEAR(std::stod(items["achievedLuminance"]), kTargetLuminance, 0.05 * kTargetLuminance);
    EXPECT_NEAR(std::stod(items["achievedTemperaturex"]), kD50[0], 0.003);
    EXPECT_NEAR(std::stod(items["achievedTemperaturey"]), kD50[1], 0.003);

    // The validation report: 14 items per patch, numbered from 0.
    const std::vector<std::string>& validation = run.validationItems;
    ASSERT_FALSE(validation.empty());
    ASSERT_EQ(validation.size() % 14, 0u);
    const char* const patchKeys[] = {"Index",     "Red",       "Green",     "Blue",      "TargetL",
                                     "Targeta",   "Targetb",   "MeasuredL", "Measureda", "Measuredb",
                                     "Measuredx", "Measuredy", "MeasuredY", "Delta"};
    for (size_t i = 0; i < validation.size(); ++i)
        EXPECT_EQ(validation[i].substr(0, validation[i].find(':')), patchKeys[i % 14]) << i;
    EXPECT_EQ(validation[0], "Index:0");
    EXPECT_EQ(validation[14], "Index:1");

    // Their log texts (the program keeps the other two report logs black-listed).
    EXPECT_NE(run.reportLog.find("CALIBRATION COMPLETED!\n\nCALIBRATION REPORT" + std::string(28, '-') + "\n" +
                                 calibration[0] + "\n"),
              std::string::npos);
    EXPECT_NE(run.reportLog.find("VALIDATION REPORT\nRGB    "), std::string::npos);

    // The HTML report and the quick report, as the viewer's run exports them.
    ASSERT_FALSE(run.htmlPath.empty());
    EXPECT_EQ(fs::path(run.htmlPath).parent_path().filename(), "KX Report");
    EXPECT_EQ(fs::path(run.htmlPath).filename().string().rfind("KX_Validation_Report_", 0), 0u) << run.htmlPath;
    const std::string profileName = fs::path(run.profilePath).filename().string();
    for (const std::string& shown : {std::string("Validation Report"), std::string(kMonitorName) + " 1",
                                     std::string("Virtual Sensor"), profileName, std::string("Target Temperature")})
        EXPECT_NE(run.html.find(shown), std::string::npos) << shown;
    size_t rows = 0;
    const std::string row = "<tr><td style='border:1px solid; color: white; background-color: rgb(";
    for (size_t at = run.html.find(row); at != std::string::npos; at = run.html.find(row, at + 1))
        ++rows;
    EXPECT_GT(rows, 5u) << "one row per validated patch but black";
    EXPECT_GT(run.averageDelta, 0.0f);
    EXPECT_LE(run.averageDelta, run.maximumDelta);
    EXPECT_NE(run.html.find(run.averageDelta < run.averageTolerance ? "color: green;'>Passed" : "color: red;'>Failed"),
              std::string::npos);
    std::istringstream quick(run.quickReport);
    float average = -1, maximum = -1, luminance = -1;
    quick >> average >> maximum >> luminance;
    EXPECT_NEAR(average, run.averageDelta, 1e-4);
    EXPECT_NEAR(maximum, run.maximumDelta, 1e-4);
    EXPECT_NEAR(luminance, run.achievedLuminance, 1e-2);
    EXPECT_NEAR(luminance, kTargetLuminance, 0.05 * kTargetLuminance);
}

// Runs that cannot finish end as the user and the watcher expect, tear down, and leave the
// calibrator ready for the next run and the display's look-up tables as they found them;
// the runs of one process type finish on their own.
TEST_F(VirtualCalibration, FailedCancelledAndSingleProcessRunsEndAndTearDown)
{
    // The validation below validates the display's own calibrated profile.
    ASSERT_EQ(calibrated().outcome.liveError, "completed") << calibrated().outcome;
    using Press = RunPlan::Press;
    using Mode = PatchSensor::Mode;
    struct Case {
        const char* what;
        Mode sensor;
        bool plannedSetOnly; // the instrument answers from a planned set with only white in it
        RunPlan plan;
        const char* liveError;
    } cases[] = {
        {"a sensor busy for ever and a cancel", Mode::busy, false, {1, true, Press::cancelWhileBusy}, "cancelled"},
        {"a sensor failing every attempt", Mode::fails, false, {1, true, Press::continueButton}, "error"},
        {"a measurement set missing colours", Mode::reads, true, {1, true, Press::continueButton}, "error"},
        {"a cancel while waiting for Continue", Mode::reads, false, {1, true, Press::cancelAtContinue}, "cancelled"},
        {"a validation of the existing profile", Mode::reads, false, {2, false, Press::continueButton}, "completed"},
        {"a measurement of the primaries only", Mode::reads, false, {6, false, Press::continueButton}, "completed"},
        // No profile can be made of readings that never change: the run ends there and says
        // so, rather than validating whatever profile the display had and reporting on it.
        {"a sensor lying on the desk, not on the display",
         Mode::dark,
         false,
         {1, true, Press::continueButton},
         "The profile could not be built from\nthe measurements. Place the sensor\non the display and calibrate "
         "again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sSensor->setMode(c.sensor);
        if (c.plannedSetOnly) {
            UUPluginInstrument_Virtual_Measurements.setSource(nullptr);
            UUPluginInstrument_Virtual_Measurements.clear();
            UUPluginInstrument_Virtual_Measurements.add(
                {{255, 255, 255}, sDisplay->measure(std::array<float, 3>{255, 255, 255}.data()), {}});
        } else {
            sSensor->install();
        }
        choose(c.plan);
        const std::string profileBefore = lumivane_test::readFile(calibrated().profilePath);
        x11screens::GammaRamp rampBefore, rampAfter;
        ASSERT_EQ(x11screens::getOutputGamma(sOutput, rampBefore), x11screens::kGammaOk);
        const RunOutcome outcome = run(c.plan);
        ASSERT_EQ(x11screens::getOutputGamma(sOutput, rampAfter), x11screens::kGammaOk);
        // A run that did not complete leaves the display as it found it, not with the
        // look-up tables it was trying out.
        if (outcome.liveError != "completed")
            EXPECT_TRUE(rampAfter.red == rampBefore.red && rampAfter.green == rampBefore.green &&
                        rampAfter.blue == rampBefore.blue)
                << "the output's ramp changed: white " << rampBefore.red.back() << "," << rampBefore.green.back() << ","
                << rampBefore.blue.back() << " before, " << rampAfter.red.back() << "," << rampAfter.green.back() << ","
                << rampAfter.blue.back() << " after";
        UUPluginInstrument_Virtual_Measurements.clear();
        sSensor->install();
        EXPECT_TRUE(outcome.setupSucceeded) << outcome;
        EXPECT_TRUE(outcome.continued) << outcome;
        EXPECT_EQ(outcome.liveError, c.liveError) << outcome;
        EXPECT_TRUE(outcome.threadEnded) << outcome;
        if (c.sensor == Mode::dark)
            EXPECT_TRUE(lumivane_test::readFile(calibrated().profilePath) == profileBefore)
                << "a calibration that made no profile changed the display's profile";
        if (c.plan.processType == qorProcessParameters::kMeasurePrimaries) {
            const std::vector<qorVector4> primaries = qorSDK->getMeasuredPrimaries();
            ASSERT_EQ(primaries.size(), 4u);
            const SimulatedDisplay::Params& p = sDisplay->params();
            const float* expected[3] = {p.red, p.green, p.blue};
            for (int i = 0; i < 3; ++i) {
                const xyColor xy = profile_accuracy::chromaticity(primaries[size_t(i)].y, primaries[size_t(i)].z,
                                                                  primaries[size_t(i)].w);
                EXPECT_NEAR(xy.x, expected[i][0], 0.005) << i;
                EXPECT_NEAR(xy.y, expected[i][1], 0.005) << i;
            }
        }
        if (c.plan.processType == qorProcessParameters::kValidate) {
            pQORTag tag(calibrated().profilePath); // the display's profile, validated again
            std::string validated;
            EXPECT_TRUE(tag.get("lastValidationDateTimeUTC", validated));
            auto results = std::make_unique<qorValidationResults>();
            qorDisplay* display = qorSDKPrivate->getSelected()->display();
            ASSERT_TRUE(display->readValidationResults(results.get()));
            EXPECT_GT(results->mCount, 5);
        }
    }
}
