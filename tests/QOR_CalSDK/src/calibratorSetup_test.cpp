// The set-up a run goes through, one step per call: each step's outcome and texts, each
// failing step, the sensor's own "Exception" remark, the whole set-up in one call with
// and without its messages shown, the display-connection check in the background, and a
// validation refused for a display without a profile to validate.
#include "Profiling/lcms.h"
#include "QOR_CalSDK/src/kxCalibrateThread.h"
#include "QOR_CalSDK/src/qor_display.h"
#include "QOR_Instruments/mtMeasure.h"
#include "calibratorRunSupport.h"
#include "calibratorSupport.h"

#include <lcms2.h>

using calibrator_test::CalibratorTest;
using calibrator_test::DriverScript;
using calibrator_test::gDriverScript;
using lumivane_test::waitUntil;

namespace {

// The model the "Spyder X" description folder names: its answers come from the script.
const instrumentDriverRow kScriptedSpyder[] = {
    {"SpyderX", []() -> instrument* { return new calibrator_test::ScriptedDriver; }}};

const char* const kPlaceText = "When the measurement patch appears please Place the sensor on it and press the "
                               "[Continue] button to start measuring";
const char* const kWhiteText = "Please put the instrument on its calibration tile and click 'OK'.";
const char* const kBlackText = "Please put the instrument on a black surface and click 'OK'.";
const char* const kConnectText =
    "Sensor connection error.\nUnplug and select a different USB port.\nUse a direct USB port if possible.";
const char* const kNoProfileText = "This display has no profile to validate.\nCalibrate the display first.";

// A calibrator whose message boxes are counted by kind instead of shown.
class CountingCalibrator : public QORCalibratorPrivate {
public:
    using QORCalibratorPrivate::QORCalibratorPrivate;
    int uiMessageBox(void*, int kind, const std::string&, bool, const std::string& message, const std::string&,
                     const std::string&, bool*, const std::string&, const std::string&, bool*, const std::string&,
                     bool) override
    {
        boxes.push_back(std::to_string(kind) + ":" + message);
        return 0;
    }
    std::vector<std::string> boxes;
};

class SetupProcess : public CalibratorTest {
protected:
    void SetUp() override
    {
        CalibratorTest::SetUp();
        instrument::registerDrivers(kScriptedSpyder);
        resources.write("Instruments/09SpyderX.def/manifest.txt", "name=SpyderX\nuiname=Spyder X\n");
        gDriverScript = DriverScript{};
        sharedLiveMeasurement().setError("");
        mtMeasure::sMEAS.mLastError.clear();
    }
    void TearDown() override
    {
        CalibratorTest::TearDown();
        gDriverScript = DriverScript{};
    }

    CountingCalibrator& counting()
    {
        auto* calibrator = new CountingCalibrator(nullptr, resources.str());
        calibrator->initialize();
        EXPECT_TRUE(calibrator->setSensorParameters("Spyder X", false));
        return *calibrator;
    }
};

struct Outcome {
    int32_t state;
    int32_t number; // message number, or error kind for an error
    std::string text;
    int32_t step; // the step counter afterwards
};

// The set-up over one display, "Virtual LCD", that has no profile on the desktop.
class DisplaySetupProcess : public calibrator_test::SimulatedScreenTest {
protected:
    void SetUp() override
    {
        SimulatedScreenTest::SetUp();
        instrument::registerDrivers(kScriptedSpyder);
        resources.write("Instruments/09SpyderX.def/manifest.txt", "name=SpyderX\nuiname=Spyder X\n");
        gDriverScript = DriverScript{};
        sharedLiveMeasurement().setError("");
        savedIgnore = gCMS.mIgnoreSystemProfile;
        savedOwn = gCMS.mDisplayProfilePath[0];
    }
    void TearDown() override
    {
        gCMS.mIgnoreSystemProfile = savedIgnore;
        gCMS.mDisplayProfilePath[0] = savedOwn;
        SimulatedScreenTest::TearDown();
        gDriverScript = DriverScript{};
    }

    bool savedIgnore = false;
    std::string savedOwn;
};

} // namespace

TEST_F(SetupProcess, EachStepAndEachFailingStep)
{
    const struct {
        const char* name;
        int32_t type;
        bool monitorCheck;
        DriverScript sensor;
        std::vector<Outcome> calls;
    } cases[] = {
        {"no display to connect",
         qorProcessParameters::kCalibrate,
         true,
         {},
         {{-1, 0, "No display currently selected", 0}}},
        {"a validation skips the monitor check",
         qorProcessParameters::kValidate,
         true,
         {},
         {{0, 2, "no sensor calibration needed", 4}, {0, 1, kPlaceText, 7}, {1, 1, "", 8}}},
        {"the monitor check switched off",
         qorProcessParameters::kCalibrate,
         false,
         {},
         {{0, 2, "no sensor calibration needed", 4}, {0, 1, kPlaceText, 7}, {1, 1, "", 8}}},
        {"the sensor does not connect",
         qorProcessParameters::kValidate,
         true,
         {.connects = false},
         {{-1, 1, kConnectText, 0}}},
        {"a white tile first",
         qorProcessParameters::kValidate,
         true,
         {.needsWhite = true},
         {{0, 0, kWhiteText, 4}, {0, 1, kPlaceText, 7}}},
        {"a black surface first",
         qorProcessParameters::kValidate,
         true,
         {.needsBlack = true},
         {{0, 0, kBlackText, 4}, {0, 1, kPlaceText, 7}}},
        {"the sensor's calibration fails",
         qorProcessParameters::kValidate,
         true,
         {.needsBlack = true, .calibrates = false, .ownError = "Lamp failure"},
         {{0, 0, kBlackText, 4}, {-1, 2, "Lamp failure", 0}}},
        {"the sensor's remark after its colon",
         qorProcessParameters::kValidate,
         true,
         {.needsWhite = true, .calibrates = false, .ownError = "Exception: lamp failure: 3"},
         {{0, 0, kWhiteText, 4}, {-1, 3, " lamp failure: 3", 0}}},
        {"a remark without colon stays whole",
         qorProcessParameters::kValidate,
         true,
         {.needsWhite = true, .calibrates = false, .ownError = "Exception raised"},
         {{0, 0, kWhiteText, 4}, {-1, 3, "Exception raised", 0}}},
    };
    QORCalibratorPrivate& calibrator = created();
    ASSERT_TRUE(calibrator.setSensorParameters("Spyder X", false));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gDriverScript = c.sensor;
        calibrator.setInMeasurementProcess(false);
        calibrator.disconnectSensor(false);
        calibrator.mProcessParameters.setProcessType(c.type);
        calibrator.enableSetupMonitorConnectionCheck(c.monitorCheck);
        for (size_t i = 0; i < c.calls.size(); ++i) {
            SCOPED_TRACE("call " + std::to_string(i + 1));
            const Outcome& expected = c.calls[i];
            const qorSetupMeasurementStatus status = calibrator.setupMeasurementProcess(nullptr, nullptr);
            EXPECT_EQ(status.mState, expected.state);
            EXPECT_EQ(expected.state == -1 ? status.mErrorKind : status.messageID(), expected.number);
            EXPECT_EQ(status.mText, expected.text);
            EXPECT_EQ(calibrator.mSetupStep, expected.step);
            EXPECT_EQ(calibrator.measurementSetupStatus()->mState, expected.state) << "the status the UI polls";
        }
        const bool threadStarted = c.calls.back().step >= 7;
        EXPECT_EQ(calibrator.mCalibrationThread != nullptr, threadStarted);
        if (c.calls.back().step == 8) {
            // After success the next call starts over at the first step, last error cleared.
            calibrator.recordError(5, "");
            const qorSetupMeasurementStatus again = calibrator.setupMeasurementProcess(nullptr, nullptr);
            EXPECT_EQ(again.messageID(), 2);
            EXPECT_EQ(calibrator.mSetupStep, 4);
            EXPECT_EQ(calibrator.lastErrorCode(), 0);
        }
        calibrator.destroyMeasurementTask();
        calibrator.reclaimCalibrationThread();
    }
}

TEST_F(SetupProcess, WholeSetupShowsItsMessagesUnlessAQATool)
{
    const struct {
        const char* name;
        bool qaTool;
        bool connects;
        bool result;
        std::vector<std::string> boxes;
    } cases[] = {
        {"messages shown", false, true, true, {"0:no sensor calibration needed", std::string("0:") + kPlaceText}},
        {"a QA tool sees none", true, true, true, {}},
        {"an error is always shown", true, false, false, {std::string("2:") + kConnectText}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gDriverScript = DriverScript{};
        gDriverScript.connects = c.connects;
        const size_t logged = logText("QA.log").size();
        CountingCalibrator& calibrator = counting();
        calibrator.setQATool(c.qaTool);
        EXPECT_EQ(calibrator.onValidateCalibration(false), c.result);
        EXPECT_EQ(calibrator.mProcessParameters.processType(), qorProcessParameters::kValidate);
        EXPECT_EQ(calibrator.boxes, c.boxes);
        const std::string qa = logText("QA.log");
        ASSERT_GE(qa.size(), logged);
        for (const char* line :
             c.result ? std::vector<const char*>{"success\n", "returning\n"} : std::vector<const char*>{"error:"})
            EXPECT_NE(qa.find(line, logged), std::string::npos) << line << " in " << qa.substr(logged);
        QORDestroyCalibrator();
    }
}

TEST_F(SetupProcess, BackgroundConnectionCheck)
{
    QORCalibratorPrivate& calibrator = created(); // no display: the check fails
    EXPECT_TRUE(calibrator.isDisplayConnectionValid(true));
    ASSERT_TRUE(waitUntil([&] { return !calibrator.mConnectionCheckRunning; }));
    calibrator.waitForConnectionCheck();
    EXPECT_EQ(calibrator.measurementSetupStatus()->mText, "error");
    EXPECT_FALSE(calibrator.mSetupConnecting);

    // While one check runs a second is refused and changes nothing.
    calibrator.mConnectionCheckRunning = true;
    calibrator.measurementSetupStatus()->mText = "connecting";
    EXPECT_FALSE(calibrator.isDisplayConnectionValid(true));
    EXPECT_EQ(calibrator.measurementSetupStatus()->mText, "connecting");
    calibrator.mConnectionCheckRunning = false;

    // With the background check asked for, the set-up does not check the monitor again.
    ASSERT_TRUE(calibrator.setSensorParameters("Spyder X", false));
    calibrator.mProcessParameters.setProcessType(qorProcessParameters::kCalibrate);
    EXPECT_EQ(calibrator.setupMeasurementProcess(nullptr, nullptr).messageID(), 2);
    calibrator.setInMeasurementProcess(false);
    // The check at once clears that request.
    EXPECT_FALSE(calibrator.isDisplayConnectionValid(false));
    const qorSetupMeasurementStatus status = calibrator.setupMeasurementProcess(nullptr, nullptr);
    EXPECT_EQ(status.mState, -1);
    EXPECT_EQ(status.mErrorKind, 0);
}

// Once the place-sensor step has made the measurement task, the next call is the go even
// when the run has already ended in between (it puts the steps back to the start): the
// caller then watches the ended run instead of being sent through the sensor set-up again.
// A set-up that is given up starts over.
TEST_F(SetupProcess, TheGoFollowsThePlaceSensorStepEvenAfterTheRunEnded)
{
    const struct {
        const char* name;
        bool givenUp;
        Outcome next;
        std::string liveError; // how the ended run is reported afterwards
    } cases[] = {
        {"the run ended first", false, {1, 1, "", 0}, "cancelled"},
        {"the set-up given up", true, {0, 2, "no sensor calibration needed", 4}, ""},
    };
    QORCalibratorPrivate& calibrator = created();
    ASSERT_TRUE(calibrator.setSensorParameters("Spyder X", false));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        calibrator.setInMeasurementProcess(false);
        calibrator.disconnectSensor(false);
        sharedLiveMeasurement().setError("");
        calibrator.mProcessParameters.setProcessType(qorProcessParameters::kValidate);
        EXPECT_EQ(calibrator.setupMeasurementProcess(nullptr, nullptr).messageID(), 2);
        const qorSetupMeasurementStatus place = calibrator.setupMeasurementProcess(nullptr, nullptr);
        ASSERT_EQ(place.messageID(), 1);
        ASSERT_NE(calibrator.mCalibrationThread, nullptr);
        // The run ends before the caller asks again, as a cancel at the patch ends it.
        sharedLiveMeasurement().setError("cancelled");
        calibrator.destroyMeasurementTask();
        calibrator.reclaimCalibrationThread();
        ASSERT_TRUE(waitUntil([&] { return calibrator.mSetupStep == 0; })) << "the ended run resets the steps";
        if (c.givenUp)
            calibrator.setInMeasurementProcess(false);

        const qorSetupMeasurementStatus next = calibrator.setupMeasurementProcess(nullptr, nullptr);
        EXPECT_EQ(next.mState, c.next.state);
        EXPECT_EQ(next.messageID(), c.next.number);
        EXPECT_EQ(next.mText, c.next.text);
        EXPECT_EQ(calibrator.mSetupStep, c.next.step);
        EXPECT_EQ(sharedLiveMeasurement().error(), c.liveError);
        calibrator.destroyMeasurementTask();
        calibrator.reclaimCalibrationThread();
    }
}

// A validation measures the display against its profile. For a display without one of its
// own, whose current profile is only the default one standing in, there is nothing to
// validate: measuring would compare the display with a profile nothing calibrated and write
// the results into the program's default profile. The first step refuses it, saying so,
// before the sensor is connected. With a profile to validate (the one the run names, or
// the display's own), and for a calibration, which makes the profile, the set-up goes on.
TEST_F(DisplaySetupProcess, AValidationNeedsAProfileToValidate)
{
    const std::string own = (resources.path() / "Calibrated.icc").string();
    {
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        ASSERT_TRUE(cmsSaveProfileToFile(srgb, own.c_str()));
        cmsCloseProfile(srgb);
    }
    const std::string missing = (resources.path() / "Missing.icc").string();
    const Outcome refused{-1, 0, kNoProfileText, 0}, goesOn{0, 2, "no sensor calibration needed", 4};
    const struct {
        const char* name;
        int32_t type;
        std::string validationProfile; // the profile the run names
        bool keptLocal;                // profiles kept in the program's folders
        std::string localProfile;      // the display's own there
        Outcome outcome;
    } cases[] = {
        {"no profile of the display's own", qorProcessParameters::kValidate, "", false, "", refused},
        {"the profile named is missing", qorProcessParameters::kValidate, missing, false, "", refused},
        {"kept locally, none made yet", qorProcessParameters::kValidate, "", true, missing, refused},
        {"the profile named is there", qorProcessParameters::kValidate, own, false, "", goesOn},
        {"the display's own kept locally", qorProcessParameters::kValidate, "", true, own, goesOn},
        {"a calibration makes the profile", qorProcessParameters::kCalibrate, "", false, "", goesOn},
    };
    QORCalibratorPrivate& calibrator = created();
    ASSERT_NE(calibrator.getCurrentDisplay(), nullptr);
    ASSERT_TRUE(calibrator.setSensorParameters("Spyder X", false));
    calibrator.enableSetupMonitorConnectionCheck(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        calibrator.setInMeasurementProcess(false);
        calibrator.disconnectSensor(false);
        calibrator.mCustomValidationProfilePath = c.validationProfile;
        gCMS.mIgnoreSystemProfile = c.keptLocal;
        gCMS.mDisplayProfilePath[0] = c.localProfile;
        calibrator.mProcessParameters.setProcessType(c.type);

        const qorSetupMeasurementStatus status = calibrator.setupMeasurementProcess(nullptr, nullptr);
        EXPECT_EQ(status.mState, c.outcome.state);
        EXPECT_EQ(c.outcome.state == -1 ? status.mErrorKind : status.messageID(), c.outcome.number);
        EXPECT_EQ(status.mText, c.outcome.text);
        EXPECT_EQ(calibrator.mSetupStep, c.outcome.step);
        EXPECT_EQ(calibrator.measurementSetupStatus()->mText, c.outcome.text) << "the text the UI shows";
        ASSERT_NE(calibrator.mCurrentSensor, nullptr);
        EXPECT_EQ(calibrator.mCurrentSensor->connected(), c.outcome.state != -1) << "the sensor connected";
        if (c.outcome.state == -1) {
            EXPECT_NE(calibrator.lastErrorOrWarning().find(kNoProfileText), std::string::npos);
        }
    }
}
