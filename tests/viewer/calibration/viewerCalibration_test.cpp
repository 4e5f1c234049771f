// The viewer's calibration run driven through its tool-bar actions against a calibrator
// that answers each phase from a script: what the user is shown for each outcome, the
// commands sent to the page and the booth, the queued colour-space reset, and that every
// change of the user interface happens on the main thread. Also the calibrator's
// parameters for the proof, the loading of the proof's display profiles and the order of
// the colour-space reset.
#include "calibrationSupport.h"
#include "calibrationUiLog.h"

#include "Profiling/DisplayServices.h"
#include "QOR_Display/ExtendedDisplayServices.h"
#include "QOR_Display/displayParams.h"
#include "app/kxCalibratorWiring.h"
#include "app/qorViewerInstance.h"
#include "platform/x11screens/x11Screens.h"
#include "support/screenInfo.h"
#include "platform/mainloop/mainLoop.h"
#include "server/DODizIdivaviv.h"
#include "viewer/calibration/viewerCalibration.h"
#include "viewer/calibration/qorCalibrationState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

using namespace calibrationtest;

namespace {

// What the calibration user interface did, and on which thread; the commands it queued.
uiLog gSeen;
// The viewer's command callback can be entered while the calibration worker runs, so adding a
// command, clearing the list in SetUp and copying it in commands() all take this lock.
std::mutex gCommandsMutex;
std::vector<std::string> gCommands;

void observe(const std::string& operation, const std::string& detail) { gSeen.record(operation, detail); }

// Takes the place of the viewer's command callback: the text is kept for comparison and nothing is
// carried out. It answers true each time, so the runs here see their commands accepted.
bool recordCommand(const std::string& command)
{
    std::lock_guard<std::mutex> hold(gCommandsMutex);
    gCommands.push_back(command);
    return true;
}

// The colour-space chain is only recorded: running it would stop the viewer's work.
bool isColourSpaceStep(const std::string& action)
{
    // The match is on the start of the text, up to and including the opening bracket, so
    // "resetColorSpace(0)" counts whatever its argument. A queued chain such as
    // "~beforeResetColorSpace()~resetColorSpace(0)" starts with a tilde and does not match; its
    // steps are recognised one by one as they arrive.
    for (const char* step : {"stopEverything(", "beforeResetColorSpace(", "resetColorSpace(", "afterResetColorSpace("})
        if (action.rfind(step, 0) == 0)
            return true;
    return false;
}

// Starting value of display 0's status record. A run refills that record, so the report commands
// expected further down name files without this _G22 ending.
const std::string kProfile = "/profiles/DELL U2720Q 1_D50_L160_G22.icc";

// Joins the menu tests' viewer to a scripted calibrator. The test body plays the main thread: the
// worker's requests for the user interface wait in the viewer's queue until pump() runs them, so a
// test that stops pumping stops the dialogs as well. Tables of cases call TearDown() and SetUp()
// themselves between cases, so both must leave nothing behind.
class CalibrationRunFixture : public menutest::MenuViewerFixture {
protected:
    void SetUp() override
    {
        // The base comes first because the viewer used further down is the one it provides.
        MenuViewerFixture::SetUp();
        std::filesystem::create_directories(resources.path() / "Support");
        // The display database knows the self-calibrating model.
        resources.write("Support/DisplayParams.xml",
                        "<displays><brand name='EIZO'><model filter='Eizo *'><product uiname='*'/></model></brand>"
                        "</displays>");
        // Parameters loaded by an earlier case are dropped before the initialisation reads this
        // case's own directory.
        unloadDDCParams();
        ASSERT_TRUE(ExtendedDisplayServices::initializeGlobalResources(resources.str(), true));
        calibrator = std::make_unique<ScriptedCalibrator>(resources.str());
        actions.clear();
        // Each action is recorded before the filter decides whether to pass it on. That is how
        // resetQueued() can find a colour-space step that was held back from the dispatcher.
        viewer->setUIAction4ViewerCallback(
            [this](std::shared_ptr<qorViewer> target, const std::string& action, void* data, int64_t number) {
                actions.push_back(action);
                if (!isColourSpaceStep(action))
                    uiObjectAction4Viewer_Callback(std::move(target), action, data, number);
            });
        gSeen.clear();
        {
            std::lock_guard<std::mutex> hold(gCommandsMutex);
            gCommands.clear();
        }
        setCalibrationUIObserver(&observe);
        qorViewerInstance::sCallCalibratorFunctionCallback = &recordCommand;
        // Switches such as sPauseRendering and sCancelMeasuring are static and outlive a viewer,
        // so a case that stopped the work must not hand that state to the next one.
        qorViewerInstance::enableEverything();
        viewer->mDisplayIndex = 0;
        // The record has to exist before the next line writes through getCalibrationStatus(0).
        viewer->mCalibration->mCalibrationStatuses[0] = std::make_unique<qorCalibrationStatus>();
        viewer->getCalibrationStatus(0)->mProfilePath = kProfile;
    }
    void TearDown() override
    {
        // The worker's reference goes first, while the calibrator it reads and the viewer it
        // reports to still stand. The calibrator follows further down, and the base, with the
        // viewer, comes last.
        viewer->mCalibration->mCalibrationThread.reset();
        setCalibrationUIObserver(nullptr);
        qorViewerInstance::sCallCalibratorFunctionCallback = nullptr;
        qorViewerInstance::enableEverything();
        calibrator.reset();
        unloadDDCParams();
        DisplayServices::resourcesPath.clear();
        // The source is replaced by one with no screens, so displays named by this case do not
        // turn up in a later test.
        DisplayServices::setSource([] { return std::vector<x11screens::ScreenInfo>{}; });
        MenuViewerFixture::TearDown();
    }

    // One pass of the main loop: the queued actions run on the calling thread, which in these
    // tests is the main thread.
    void pump() { viewer->layerMaster()->performDelayedActionsMainThread(); }

    // Launches through the tool-bar action and runs the main loop until the worker has
    // ended; eachPass runs on every pass of the loop.
    void runToEnd(const std::string& launch, const std::function<void()>& eachPass)
    {
        dispatch(launch);
        // This copy keeps the thread object alive for the polling below, even if an action run by
        // pump() clears the viewer's own reference.
        auto thread = viewer->mCalibration->mCalibrationThread;
        // A fatal assertion ends only runToEnd; the test that called it goes on to its own checks.
        ASSERT_NE(thread, nullptr);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Pumping while waiting is essential: the worker's requests are served only here, and a
        // plain join would leave its dialogs unopened. eachPass comes after pump(), so it sees a
        // dialog opened in the same pass.
        while (thread->isActive()) {
            pump();
            if (eachPass)
                eachPass();
            // The second condition reports the failure once, since the flag stays set on later
            // passes, and keeps quiet for a run the case has cancelled itself. The loop then
            // continues until the worker has noticed the flag and ended.
            if (std::chrono::steady_clock::now() > deadline && !qorViewerInstance::sCancelMeasuring) {
                // A run that waits for ever: end it as the viewer's termination would.
                ADD_FAILURE() << "the run did not end";
                qorViewerInstance::sCancelMeasuring = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1)); // one main-loop pass
        }
        // The worker's last requests and the chained actions take a few passes more.
        for (int pass = 0; pass < 4; ++pass)
            pump();
        viewer->mCalibration->mCalibrationThread.reset();
    }

    // What the user was shown, in order: dialogs and panes opened or closed, alerts.
    std::vector<std::string> shown() { return gSeen.shown(kShownToTheUser); }
    std::vector<std::string> setupTexts() { return gSeen.detailsOf("setupText"); }
    std::vector<std::string> offMainThread() { return gSeen.offMainThread(); }
    // Returns a copy made under the lock, so callers can compare it without holding the mutex.
    std::vector<std::string> commands()
    {
        std::lock_guard<std::mutex> hold(gCommandsMutex);
        return gCommands;
    }
    // The whole recorded text must match, arguments included: "isDisplayConnectionValid(false)"
    // would not answer for "isDisplayConnectionValid(true)". The log is fetched once, so both
    // iterators belong to the same vector.
    bool asked(const std::string& call)
    {
        const auto calls = calibrator->recorded();
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
    size_t countAsked(const std::string& call)
    {
        const auto calls = calibrator->recorded();
        return static_cast<size_t>(std::count(calls.begin(), calls.end(), call));
    }
    std::string statusOf()
    {
        // The status is shared with the calibration worker, so it is read under the mutex that
        // belongs to it. The returned copy is made before the lock is released.
        qorMutexLocker hold(viewer->mCalibration->mCalibrationSynch.mMutex, false, "");
        return viewer->mCalibration->mCalibrationSynch.mProcessStatus;
    }
    // Searches the actions that reached the callback, not the viewer's queue, and needs both the
    // stop and the reset. Their order is not looked at here; the colour-space test at the end
    // covers the order of the steps.
    bool resetQueued() const
    {
        return std::find(actions.begin(), actions.end(), "stopEverything()") != actions.end() &&
               std::find(actions.begin(), actions.end(), "resetColorSpace(0)") != actions.end();
    }

    lumivane_test::TempDir resources;
    std::unique_ptr<ScriptedCalibrator> calibrator;
    std::vector<std::string> actions;
};

using Setup = qorSetupMeasurementStatus;
const std::string kConnectionError =
    "Monitor connection error.\nSelect the Monitor type compatible with this display.\nCheck the connection(s).";

// The defaults describe an undisturbed run: connected at the first question, sensor set up at
// once, measurement completed at the first look. A case therefore names only what differs from
// that. Designated initialisers must follow the order of the members, so a new member's position
// matters to the table.
struct RunCase {
    const char* name = "";
    bool validation = false;
    bool showReport = false;
    bool whitePointSwitched = false;
    // The online display the run calibrates; a self-calibrating one with self-calibration
    // enabled stands in for its profile.
    std::string displayName = "DELL U2720Q";
    bool selfCalibrated = false;
    // The three scripts feed the phases in turn: display connection, sensor set-up, then the watch
    // over the measurement. An empty text in live means no outcome yet, so {"", "", "completed"}
    // is watched twice before it ends.
    std::deque<std::string> connection{"connected"};
    std::deque<Setup> setup{ScriptedCalibrator::success()};
    std::deque<std::string> live{"completed"};
    // Left empty, no action is dispatched for the prompt.
    std::string promptAnswer{}; // the action the user presses in the sensor prompt
    // Sets the viewer's cancel flag once the measurement has been looked at, in place of an
    // outcome from the script.
    bool terminateWhileWatching = false;
    // expected
    std::vector<std::string> shown{};
    std::vector<std::string> commands{};
    bool reset = false;
    // Whether the display connection must have been asked about; the validation cases expect that
    // phase to be skipped.
    bool displayChecked = true;
};

} // namespace

// Gives the run tests a suite name of their own, while the profile tests further down build on the
// same fixture.
class CalibrationRun : public CalibrationRunFixture {};

TEST_F(CalibrationRun, EachOutcomeShowsItsDialogsOnTheMainThread)
{
    const std::string complete = "calibration complete";
    const std::string switchBack = "calibration completed.\n Switching back to proof profile.";
    // The booth is switched off in every case, but switched on again only in the two completed
    // calibrations without a white-point switch, the same two that queue the reset. In the report
    // command the display's name sits between single quotes, so its punctuation must not get
    // through: "Dell, Inc's U2720 (1)" is expected as "Dell_ Inc_s U2720_1", followed by the
    // display number and the target. Commands are compared letter for letter.
    const std::vector<RunCase> cases = {
        {.name = "display connection error",
         .connection = {"connecting", "error"},
         .shown = {"cancelCalibrate", "alert:" + kConnectionError},
         .commands = {"turnViewBoothOff()"}},
        {.name = "set-up error",
         .setup = {ScriptedCalibrator::error("Sensor connection error.")},
         .shown = {"cancelCalibrate", "alert:Sensor connection error."},
         .commands = {"turnViewBoothOff()"}},
        {.name = "sensor prompt answered; completed without report",
         .connection = {"connecting", "connecting", "connected"},
         .setup = {ScriptedCalibrator::message(0), ScriptedCalibrator::message(1), ScriptedCalibrator::success()},
         .live = {"", "", "completed"},
         .promptAnswer = "continueCalibration()",
         .shown = {"sensorPrompt", "hideCalibrate", "continueCalibration", "cancelCalibrate", "alert:" + complete},
         .commands = {"turnViewBoothOff()", "turnViewboothOn()"},
         .reset = true},
        {.name = "sensor prompt cancelled",
         .setup = {ScriptedCalibrator::message(0)},
         .promptAnswer = "cancelCalibrateSensor()",
         .shown = {"sensorPrompt", "hideCalibrate", "cancelCalibrateSensor", "cancelCalibrate"},
         .commands = {"turnViewBoothOff()"}},
        {.name = "completed with report; the name cannot change the command",
         .showReport = true,
         .displayName = "Dell, Inc's U2720 (1)",
         .shown = {"reportPane"},
         .commands = {"turnViewBoothOff()", "turnViewboothOn()",
                      "exportReport(false, true, 'Dell_ Inc_s U2720_1 1_D50_L160.icc');"},
         .reset = true},
        {.name = "validation with report",
         .validation = true,
         .showReport = true,
         .shown = {"reportPane"},
         .commands = {"turnViewBoothOff()", "exportReport(false, true, 'DELL U2720Q 1_D50_L160.icc');"},
         .displayChecked = false},
        {.name = "validation without report ends silently",
         .validation = true,
         .commands = {"turnViewBoothOff()"},
         .displayChecked = false},
        {.name = "self-calibrated display in validation",
         .validation = true,
         .showReport = true,
         .displayName = "Eizo CG279X",
         .selfCalibrated = true,
         .shown = {"reportPane:self calibrated"},
         .commands = {"turnViewBoothOff()", "exportReport(false, true, 'Self Calibrated / Internal Profile');"},
         .displayChecked = false},
        {.name = "run failed",
         .live = {"", "error"},
         .shown = {"hideCalibrate", "cancelCalibrate", "alert:error"},
         .commands = {"turnViewBoothOff()"}},
        {.name = "run cancelled at the patch",
         .live = {"cancelled"},
         .shown = {"hideCalibrate", "cancelCalibrate", "alert:cancelled"},
         .commands = {"turnViewBoothOff()"}},
        {.name = "viewer terminating while the run goes on",
         .live = {""},
         .terminateWhileWatching = true,
         .shown = {"cancelCalibrate"},
         .commands = {"turnViewBoothOff()"}},
        {.name = "calibrated for the switched proof white point",
         .showReport = true,
         .whitePointSwitched = true,
         .shown = {"alert:" + switchBack},
         .commands = {"turnViewBoothOff()"}},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh viewer and calibrator. The first pair replaces the framework's
        // own SetUp, and the framework's final TearDown closes the last case, so the calls stay
        // balanced.
        TearDown();
        SetUp();
        // The scripts can be set only now, because SetUp has just made a new calibrator.
        calibrator->connection = c.connection;
        calibrator->setup = c.setup;
        calibrator->live = c.live;
        viewer->mConfig.showReport = c.showReport;
        viewer->mCalibration->mCalibrateAfterWhitePointSwitch = c.whitePointSwitched;
        // The run ends with the calibrate button's refresh, which refills the display's
        // status record from the display and the configuration.
        const std::string displayName = c.displayName;
        // The name is captured by value because the source stays installed after this iteration's
        // local variable is gone, until TearDown replaces it.
        DisplayServices::setSource([displayName] {
            return std::vector<x11screens::ScreenInfo>{lumivane_test::screenInfo(70, displayName, 0, 0, 1920, 1080)};
        });
        // The display list is queried again after the source changes, so that the run starts with
        // this case's screen.
        DisplayServices::queryDisplays(true);
        viewer->mConfig.eizoSelfCalibration.enabled = c.selfCalibrated;
        viewer->mCalibration->mCalibrateValidation = c.validation;

        // The prompt may still be found on passes after the answer; the flag makes sure the button
        // is pressed once only.
        bool answered = false;
        runToEnd(c.validation ? "launchValidation()" : "launchCalibration()", [&] {
            if (!c.promptAnswer.empty() && !answered && viewer->findGroup("calibrateSensor")) {
                answered = true;
                dispatch(c.promptAnswer);
            }
            // Waiting for the first read places the cancel in the watching phase; set earlier, it
            // would end the run during the connection check or the set-up.
            if (c.terminateWhileWatching && calibrator->liveReadCount() > 0)
                qorViewerInstance::sCancelMeasuring = true;
        });

        // Order counts as well as content: the prompt case must show the prompt, its answer and
        // only then the closing and the alert.
        EXPECT_EQ(shown(), c.shown);
        EXPECT_EQ(commands(), c.commands);
        EXPECT_EQ(resetQueued(), c.reset);
        EXPECT_EQ(asked("isDisplayConnectionValid(true)"), c.displayChecked);
        EXPECT_EQ(offMainThread(), std::vector<std::string>{});
        EXPECT_FALSE(viewer->findGroup("calibrateSensor"));
        // The white-point request holds for one run only and must be cleared however that run
        // ended.
        EXPECT_FALSE(viewer->mCalibration->mCalibrateAfterWhitePointSwitch);
        // A validation skips the display check, so its second set-up text is already the sensor's.
        // The size is asserted first because texts[1] would otherwise be read past the end.
        if (c.validation) {
            const auto texts = setupTexts();
            EXPECT_EQ(std::count(texts.begin(), texts.end(), "Checking Display Connection..."), 0);
            ASSERT_GE(texts.size(), 2u);
            EXPECT_EQ(texts[1], "Checking Sensor Connection...");
        }
    }
}

TEST_F(CalibrationRun, CancelInTheSensorPromptEndsTheSetUpWhereItStood)
{
    // The script offers only the prompt, so a set-up that went on polling after the cancel would
    // raise the count checked below.
    calibrator->setup = {ScriptedCalibrator::message(0)};
    runToEnd("launchCalibration()", [&] {
        if (viewer->findGroup("calibrateSensor"))
            dispatch("cancelCalibrateSensor()");
    });
    // Asked once, never again after the cancel, and the set-up starts over next time.
    EXPECT_EQ(countAsked("setupMeasurementProcess"), 1u);
    EXPECT_TRUE(asked("setInMeasurementProcess(false)"));
    EXPECT_EQ(statusOf(), "cancelled");

    // A second launch runs again from the start.
    calibrator->setup = {ScriptedCalibrator::success()};
    // The calibrator and its log are the same as in the first run, so the counts add up: one
    // set-up call from the cancelled run and one from this one make 2.
    runToEnd("launchCalibration()", nullptr);
    EXPECT_EQ(countAsked("setupMeasurementProcess"), 2u);
    EXPECT_TRUE(resetQueued());
}

TEST_F(CalibrationRun, AnUnexpectedConnectionAnswerWaitsForTheTimeOutThenPollsAgain)
{
    // The first answer is neither progress, success nor error, so it leads to the time-out, which
    // accounts for the first "cancelCalibrate". The second poll hears "error" and brings the
    // second "cancelCalibrate" together with the alert.
    calibrator->connection = {"something else", "error"};
    // The worker is built by hand rather than through the tool-bar action, because the time-out
    // has to be shortened before it starts.
    auto thread = std::make_shared<kxViewerCalibrationThread>();
    thread->setViewerObject(viewer);
    thread->mConnectionTimeoutSeconds = 0.2;
    // The preparation that a launch action would trigger has to be called here before start().
    ASSERT_TRUE(thread->beforeLaunchCalibration(false));
    ASSERT_TRUE(thread->start());
    while (thread->isActive()) {
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Serves requests the worker queued after the loop's last pass.
    pump();
    thread.reset();
    // The time-out removes the dialog and polls again; the next answer ends the check.
    EXPECT_EQ(shown(), (std::vector<std::string>{"cancelCalibrate", "cancelCalibrate", "alert:" + kConnectionError}));
    EXPECT_EQ(offMainThread(), std::vector<std::string>{});
}

// ---- the calibrator's parameters for the proof ----

TEST_F(CalibrationRun, ParametersFollowTheProofAndTheDialog)
{
    // The luminances sit on both sides of a limit: 160 and 200 expect a gamma of -1.0, while 201,
    // 0 and the display's maximum expect 2.2. The validation case also differs in its measurement
    // process, (2,false,false) against (1,true,false) for a calibration, and the empty plug-in is
    // expected to reach the calibrator as "Other".
    struct Case {
        const char* name;
        bool validation;
        int32_t luminance; // -1: the display's maximum
        std::string plugin;
        std::vector<std::string> calls;
        double gamma;
    } cases[] = {
        {"calibration, luminance 160, no plugin chosen",
         false,
         160,
         "",
         {"setCurrentDisplay(1,false)", "setDisplayParameters(Other)", "setSensorParameters(i1Display)",
          "setMeasurementProcess(1,true,false)", "setCalibrationParameters"},
         -1.0},
        {"validation, luminance 200",
         true,
         200,
         "NEC",
         {"setCurrentDisplay(1,false)", "setDisplayParameters(NEC)", "setSensorParameters(i1Display)",
          "setMeasurementProcess(2,false,false)", "setCalibrationParameters"},
         -1.0},
        {"calibration, luminance 201",
         false,
         201,
         "BenQ",
         {"setCurrentDisplay(1,false)", "setDisplayParameters(BenQ)", "setSensorParameters(i1Display)",
          "setMeasurementProcess(1,true,false)", "setCalibrationParameters"},
         2.2},
        {"calibration, luminance 0",
         false,
         0,
         "BenQ",
         {"setCurrentDisplay(1,false)", "setDisplayParameters(BenQ)", "setSensorParameters(i1Display)",
          "setMeasurementProcess(1,true,false)", "setCalibrationParameters"},
         2.2},
        {"calibration, maximum luminance",
         false,
         -1,
         "BenQ",
         {"setCurrentDisplay(1,false)", "setDisplayParameters(BenQ)", "setSensorParameters(i1Display)",
          "setMeasurementProcess(1,true,false)", "setCalibrationParameters"},
         2.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        viewer->mCalibration->mCalibrateValidation = c.validation;
        // The run is for the display chosen in the status dialog, not the window's.
        viewer->mDisplayIndex = 0;
        // Differs from the window's index on purpose: the expected setCurrentDisplay(1,false)
        // cannot come from mDisplayIndex, which is 0.
        viewer->mConfig.lastSelectedDisplayIndex = 1;
        viewer->mConfig.lastDisplayPlugin = c.plugin;
        viewer->mConfig.lastSensorPlugin = "i1Display";
        // For -1 the flag is set and the value becomes 0; for luminance 0 the value is also 0 but
        // the flag stays off. Only the flag tells the two cases apart.
        viewer->mViewerParams->useMaxLum = c.luminance < 0;
        viewer->mViewerParams->lumValue = std::max(c.luminance, 0);
        // Called directly on the test's thread, without a worker, so the log holds the parameter
        // calls without the phases of a run.
        viewer->setupCalibrationParameters();
        std::vector<std::string> calls;
        // Only the setters are compared, in the order they were made. Queries are dropped, and so
        // is setInMeasurementProcess(false), which is not one of the proof's parameters.
        for (const std::string& call : calibrator->recorded())
            if (call.rfind("set", 0) == 0 && call != "setInMeasurementProcess(false)")
                calls.push_back(call);
        EXPECT_EQ(calls, c.calls);
        EXPECT_FLOAT_EQ(static_cast<float>(calibrator->lastGamma), static_cast<float>(c.gamma));
        // With no plug-in chosen, the one used must have been written back to the configuration.
        EXPECT_FALSE(viewer->mConfig.lastDisplayPlugin.empty());
    }
}

// ---- the proof's display profiles ----

namespace {

// Filled by position in the tables below, so the order of the members is part of every case: name,
// plug-in, brand, remembered, current.
struct ProfileDisplay {
    std::string name, plugin, brand;
    std::string remembered; // the profile remembered from before; empty: none yet
    std::string current;    // the display's system profile now
};

} // namespace

// Replaces the three operations that would touch the system's profiles with ones that write to a
// single log, so the order across reading, assigning and reloading can be checked too.
class ProofProfiles : public CalibrationRunFixture {
protected:
    void SetUp() override
    {
        CalibrationRunFixture::SetUp();
        done.clear();
        // An index without an entry yields an empty path, because the map's operator creates one.
        proofProfiles().currentProfilePath = [this](int32_t index) {
            done.push_back("read " + std::to_string(index));
            return currentPaths[index];
        };
        proofProfiles().loadGammaRamp = [this](int32_t index, const std::string& path) {
            done.push_back("ramp " + std::to_string(index) + " " + path);
        };
        // Reports success each time, so these cases follow the path of an accepted assignment.
        proofProfiles().setSystemProfile = [this](qorDisplay& display, const std::string& path) {
            done.push_back("assign " + std::to_string(display.mGetIndex()) + " " + path);
            return true;
        };
    }
    void TearDown() override
    {
        // The replacements capture this fixture and write to its members, so they are removed
        // before the base is taken down.
        proofProfiles().reset();
        CalibrationRunFixture::TearDown();
    }

    // The displays, each with the calibration status naming "/target/<index>.icc".
    void useDisplays(const std::vector<ProfileDisplay>& displays)
    {
        viewer->mConfig.displays.clear();
        viewer->mConfig.systemProfiles.clear();
        for (size_t i = 0; i < displays.size(); ++i) {
            const int index = static_cast<int>(i);
            calibrator->addDisplay(index, displays[i].name, displays[i].plugin, displays[i].brand);
            viewer->mConfig.displays.push_back(index);
            // The entry is left out rather than stored empty: having no entry is the state in
            // which a load first reads the current profile.
            if (!displays[i].remembered.empty())
                viewer->mConfig.systemProfiles[index] = displays[i].remembered;
            currentPaths[index] = displays[i].current;
            viewer->mCalibration->mCalibrationStatuses[index] = std::make_unique<qorCalibrationStatus>();
            viewer->getCalibrationStatus(index)->mProfilePath = target(index);
        }
    }
    // Includes the index, so a profile assigned to the wrong display shows in the log.
    static std::string target(int index) { return "/target/" + std::to_string(index) + ".icc"; }
    std::vector<std::string> maskStates() { return gSeen.detailsOf("profileLoadingMask"); }

    std::vector<std::string> done;
    std::map<int32_t, std::string> currentPaths;
};

TEST_F(ProofProfiles, EachDisplayGetsItsTargetUnlessItMustNot)
{
    struct Case {
        const char* name;
        std::vector<ProfileDisplay> displays{};
        std::vector<std::string> unmanaged{};
        bool force = false;
        bool whitePointSwitched = false;
        std::vector<std::string> done{};
        bool reset = false;
    };
    // In the first case display 0 has nothing remembered and is read before its assignment, while
    // display 1 already remembers /old/1.icc and is assigned without a read. The slow-LUT cases
    // turn on the remembered path: equal to the target gives only "ramp 0", a different path or
    // force gives "assign 0". A reset follows assignments, not a ramp reload, and is left out
    // after a white-point switch although a profile was assigned.
    const std::vector<Case> cases = {
        {.name = "managed displays get their targets; the profiles before are remembered",
         .displays = {{"DELL U2720Q 1", "Other", "", "", "/sys/0.icc"},
                      {"EIZO CG279X 2", "Other", "", "/old/1.icc", ""}},
         .done = {"read 0", "assign 0 /target/0.icc", "assign 1 /target/1.icc"},
         .reset = true},
        {.name = "unmanaged and Native displays are left alone; nothing loaded, no reset",
         .displays = {{"DELL U2720Q 1", "Other", "", "/sys/0.icc", ""},
                      {"HP Z27 2", "Native Profile", "", "/sys/1.icc", ""}},
         .unmanaged = {"DELL U2720Q 1"},
         .done = {}},
        {.name = "a slow-LUT monitor already on its target only reloads its gamma ramp",
         .displays = {{"BenQ SW271 1", "BenQ", "", "/target/0.icc", ""}},
         .done = {"ramp 0 /target/0.icc"}},
        {.name = "the default plug-in with a NEC brand is slow too",
         .displays = {{"NEC PA271 1", "Generic LCD Monitor", "NEC", "/target/0.icc", ""}},
         .done = {"ramp 0 /target/0.icc"}},
        {.name = "forced, a slow-LUT monitor gets its profile again",
         .displays = {{"BenQ SW271 1", "BenQ", "", "/target/0.icc", ""}},
         .force = true,
         .done = {"assign 0 /target/0.icc"},
         .reset = true},
        {.name = "a slow-LUT monitor on another profile gets its target",
         .displays = {{"BenQ SW271 1", "BenQ", "", "/sys/0.icc", ""}},
         .done = {"assign 0 /target/0.icc"},
         .reset = true},
        {.name = "after a white-point switch no reset is queued",
         .displays = {{"DELL U2720Q 1", "Other", "", "/sys/0.icc", ""}},
         .force = true,
         .whitePointSwitched = true,
         .done = {"assign 0 /target/0.icc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Must follow SetUp, which makes the calibrator that the displays are added to.
        useDisplays(c.displays);
        viewer->mConfig.unmanaged.assign(c.unmanaged.begin(), c.unmanaged.end());
        viewer->mCalibration->mProofWhitePointSwitched = c.whitePointSwitched;
        viewer->loadProofProfiles(c.force, true);
        EXPECT_EQ(done, c.done);
        // The queue is read without pumping, so the chain still stands there as one unsplit entry.
        EXPECT_EQ(viewer->layerMaster()->queuedActions(),
                  c.reset ? std::vector<std::string>{"~beforeResetColorSpace()~resetColorSpace(0)"}
                          : std::vector<std::string>{});
        // The mask goes on and off again even in the case where no display receives a profile.
        EXPECT_EQ(maskStates(), (std::vector<std::string>{"on", "off"}));
        EXPECT_FALSE(viewer->mCalibration->mProofWhitePointSwitched);
    }
}

TEST_F(ProofProfiles, TheFirstProfileSeenStaysRemembered)
{
    useDisplays({{"DELL U2720Q 1", "Other", "", "", "/sys/first.icc"}});
    viewer->loadProofProfiles(false, false);
    // A loaded display's status record is refilled: the next load assigns the profile the
    // record names for the proof's target then.
    const std::string refilled = viewer->getCalibrationStatus(0)->mProfilePath;
    EXPECT_EQ(refilled, viewer->makeDisplayProfilePath(0));
    // Were the second load to read the current profile again, it would remember this path instead
    // of /sys/first.icc; the single "read 0" in the log shows that it does not.
    currentPaths[0] = "/target/0.icc";
    viewer->loadProofProfiles(false, false);
    EXPECT_EQ(viewer->mConfig.systemProfiles[0], "/sys/first.icc");
    EXPECT_EQ(done, (std::vector<std::string>{"read 0", "assign 0 /target/0.icc", "assign 0 " + refilled}));
    // Without reset-after nothing is queued.
    EXPECT_EQ(viewer->layerMaster()->queuedActions(), std::vector<std::string>{});
}

TEST_F(ProofProfiles, NoProfileChangesWithoutTheRightOrAManagedDisplay)
{
    struct Case {
        const char* name;
        bool right;
        std::vector<std::string> unmanaged;
    } cases[] = {
        {"no right to calibrate", false, {}},
        {"every configured display unmanaged", true, {"DELL U2720Q 1", "EIZO CG279X 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        useDisplays({{"DELL U2720Q 1", "Other", "", "", "/sys/0.icc"}, {"EIZO CG279X 2", "Other", "", "", ""}});
        viewer->mConfig.unmanaged.assign(c.unmanaged.begin(), c.unmanaged.end());
        // Written after SetUp has renewed the viewer, since the permission belongs to that
        // viewer's parameters.
        viewer->mViewerParams->permissions.slots[static_cast<size_t>(qorPermissions::slotOf("CanCalibrateMonitor"))] =
            c.right;
        // Both force and reset are asked for, so the refusal is shown to outweigh them.
        viewer->loadProofProfiles(true, true);
        EXPECT_EQ(done, std::vector<std::string>{});
        // The mask is taken off without having been put on: the load stops before its work starts.
        // In the earlier case with one unmanaged and one Native display it does go on, as one
        // managed display remains.
        EXPECT_EQ(maskStates(), std::vector<std::string>{"off"});
        EXPECT_EQ(viewer->layerMaster()->queuedActions(), std::vector<std::string>{});
    }
}

// Opening a proof puts on every managed display the profile made for the proof's target,
// and the colour space is reset for it.
TEST_F(ProofProfiles, OpeningAProofLoadsTheTargetsDisplayProfiles)
{
    useDisplays({{"DELL U2720Q 1", "Other", "", "", "/sys/0.icc"}, {"EIZO CG279X 2", "Other", "", "", ""}});
    ASSERT_TRUE(viewer->openProof());
    // Neither display has a remembered profile, so each is read immediately before its own
    // assignment rather than all being read first.
    EXPECT_EQ(done, (std::vector<std::string>{"read 0", "assign 0 /target/0.icc", "read 1", "assign 1 /target/1.icc"}));
    EXPECT_EQ(viewer->mConfig.systemProfiles[0], "/sys/0.icc");
    const auto queued = viewer->layerMaster()->queuedActions();
    // A search rather than an exact comparison, so that other actions queued by opening a proof do
    // not matter here.
    EXPECT_NE(std::find(queued.begin(), queued.end(), "~beforeResetColorSpace()~resetColorSpace(0)"), queued.end());
}

// ---- the colour-space reset ----

TEST_F(CalibrationRun, ColourSpaceResetRunsItsStepsInOrder)
{
    struct Case {
        const char* name;
        std::string lastDescription; // kept from the last proof update; empty: none
        bool workEnabledAfter;
        bool askedServer;
    } cases[] = {
        {"the last description is handed again", "bm90IGEgcHJvb2Y=", true, false},
        {"without one the server is asked again", "", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // A fresh record makes an unasked server visible: its proofID then stays 0 and its
        // actionName empty.
        DODizIdivaviv::mGetProofData = getProof();
        // The last update is static and decides the branch: with a description the proof is
        // updated from it, without one the server is asked.
        qorViewerInstance::mProofOpenSynch.setLastUpdate(c.lastDescription);
        // The chain runs as the main loop runs it, through the program's dispatcher.
        viewer->setUIAction4ViewerCallback(&uiObjectAction4Viewer_Callback);
        viewer->addDelayedAction("~beforeResetColorSpace()~resetColorSpace(0)");
        std::vector<std::string> steps;
        std::vector<bool> stopped;
        // Replaces the fixture's observer to note, beside each step, whether rendering was paused
        // at that moment. The first step is seen before the pause takes effect, hence false, true,
        // true below.
        setCalibrationUIObserver([&](const std::string& operation, const std::string&) {
            steps.push_back(operation);
            stopped.push_back(qorViewerInstance::sPauseRendering);
        });
        // The chain advances over several passes, and the empty queue checked below shows that
        // four were enough.
        for (int pass = 0; pass < 4; ++pass)
            pump();
        EXPECT_EQ(steps,
                  (std::vector<std::string>{"beforeResetColorSpace", "resetColorSpace", "afterResetColorSpace"}));
        // The work is stopped before the colour space changes.
        EXPECT_EQ(stopped, (std::vector<bool>{false, true, true}));
        // With the description at hand the work resumes at the end of the chain; while the
        // server's answer is awaited it stays paused.
        EXPECT_EQ(qorViewerInstance::sPauseRendering, !c.workEnabledAfter);
        EXPECT_EQ(DODizIdivaviv::mGetProofData.proofID, c.askedServer ? 77 : 0);
        EXPECT_EQ(DODizIdivaviv::mGetProofData.actionName,
                  c.askedServer ? "~stopEverything()~updateProofCallback()" : "");
        EXPECT_EQ(viewer->layerMaster()->queuedActions(), std::vector<std::string>{});
        // Cleared because the static value would otherwise reach later tests.
        qorViewerInstance::mProofOpenSynch.setLastUpdate("");
    }
}

// The run is for the calibration display the status dialog chose: with the viewer's window on
// the generic display and the self-calibrating one chosen, the report is of the chosen one.
TEST_F(CalibrationRun, TheReportIsOfTheChosenCalibrationDisplayNotTheWindows)
{
    DisplayServices::setSource([] {
        return std::vector<x11screens::ScreenInfo>{lumivane_test::screenInfo(70, "DELL U2720Q", 0, 0, 1920, 1080),
                                                   lumivane_test::screenInfo(71, "Eizo CG279X", 1920, 0, 2560, 1440)};
    });
    DisplayServices::queryDisplays(true);
    // Both screens belong to the proof's configuration, so the choice between them rests on the
    // two indices set next.
    viewer->mConfig.displays = {0, 1};
    viewer->mDisplayIndex = 0;
    viewer->mConfig.lastSelectedDisplayIndex = 1;
    // Only the chosen Eizo can be reported as self-calibrated. Had the run taken the window's
    // display, the command would name a profile file for the DELL instead.
    viewer->mConfig.eizoSelfCalibration.enabled = true;
    viewer->mConfig.showReport = true;
    viewer->mCalibration->mCalibrateValidation = true;
    runToEnd("launchValidation()", nullptr);
    EXPECT_EQ(shown(), std::vector<std::string>{"reportPane:self calibrated"});
    EXPECT_EQ(commands(),
              (std::vector<std::string>{"turnViewBoothOff()",
                                        "exportReport(false, true, 'Self Calibrated / Internal Profile');"}));
    EXPECT_TRUE(asked("setCurrentDisplay(1,false)"));
}

TEST_F(CalibrationRun, AQuitWithTheRunGoingEndsTheRunBeforeTheCalibratorGoes)
{
    // The run measures on: its watch never hears an end.
    calibrator->live = {""};
    dispatch("launchCalibration()");
    // A weak reference does not keep the worker alive, so expired() later tells whether its last
    // owner has let go.
    std::weak_ptr<kxViewerCalibrationThread> worker = viewer->mCalibration->mCalibrationThread;
    ASSERT_FALSE(worker.expired());
    // The worker has been running since the dispatch and may already have read, so progress is
    // counted from here. Three further reads show that it is watching and not just passing
    // through.
    const int readsBefore = calibrator->liveReadCount();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (calibrator->liveReadCount() < readsBefore + 3 && std::chrono::steady_clock::now() < deadline) {
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1)); // one main-loop pass
    }
    ASSERT_GE(calibrator->liveReadCount(), readsBefore + 3) << "the run never watched the measurement";

    // At a quit the proof is not closed: the program's calibrator goes while the viewer
    // stands (the destruction takes the calibrator the fixture made).
    calibrator.release();
    kxDestroyCalibrator();
    // The worker reads the calibrator, so it must be gone by the time the destruction returns, and
    // the viewer must no longer hold a reference to it.
    EXPECT_TRUE(worker.expired()) << "the run's worker outlived the calibrator it reads";
    EXPECT_FALSE(viewer->mCalibration->mCalibrationThread);
    EXPECT_EQ(qorSDK, nullptr);
}
