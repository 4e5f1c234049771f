// The calibrator's control of the measurement window through the window's link: the
// actions it asks for, the colour and texts of the next patch, the wait for the paint
// (painted, never painted, cancelled), the first colour of each pass, the fixed colour
// sequences, and the manual pause.
#include "QOR_CalSDK/src/calibratorPatchWindow.h"
#include "QOR_CalSDK/src/kxCalibrateThread.h"
#include "QOR_Instruments/measurementsSet.h"
#include "calibratorSupport.h"

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

using calibrator_test::CalibratorTest;

namespace {

// The window as a record of what it was asked; synchronizeUpdate answers from a script.
class RecordingWindow : public qorPatchWindowLink {
public:
    bool createsPatchWithMeasurementTask() override { return withTask; }
    void activate(bool on) override { calls.push_back(on ? "activate" : "deactivate"); }
    // The number goes into the entry, so one comparison of the call list checks both which action
    // was asked for and its place in the order.
    void requestAction(int action) override { calls.push_back("action " + std::to_string(action)); }
    void setInfo(const std::string& text) override { info = text; }
    void setDetails(const std::string& text) override { details = text; }
    // The log gets only the word; the values go to the color array, which keeps just the latest
    // colour.
    void setColor(float r, float g, float b) override
    {
        color[0] = r;
        color[1] = g;
        color[2] = b;
        calls.push_back("color");
    }
    bool synchronizeUpdate() override
    {
        calls.push_back("wait");
        // An empty script answers true, so a test that does not care about painting never sees a
        // failed wait.
        const bool painted = paints.empty() ? true : paints.front();
        if (!paints.empty())
            paints.erase(paints.begin());
        // Runs before the answer is returned, so a cancel raised here is already in place when the
        // calibrator learns that the paint failed.
        if (onWait)
            onWait();
        return painted;
    }
    void setStatic(bool on) override { calls.push_back(on ? "static" : "moving"); }
    bool hasMeasureWidget() override { return withWidget; }
    void showSensorOverlay(bool on) override { calls.push_back(on ? "overlay on" : "overlay off"); }
    void setInterfaceFlag(bool on) override { interfaceFlag = on; }
    void setShowSensorImage(bool on) override { sensorImage = on; }
    // Counted apart from the call list, so pumping messages does not disturb the expected
    // sequences.
    void processMessages(int) override { ++messageRounds; }
    bool hasProgressCallback() override { return false; }
    void progress(const std::string&, const std::string&, const std::string&, int, int) override {}

    bool withTask = false, withWidget = true;
    std::vector<std::string> calls;
    // A marker that no test sends, which tells a text that was never set from one that was set to
    // empty.
    std::string info = "untouched", details = "untouched";
    float color[3] = {-1, -1, -1};
    std::vector<bool> paints; // answers of the waits in turn; true when run out
    std::function<void()> onWait;
    bool interfaceFlag = false, sensorImage = false;
    std::atomic<int> messageRounds{0};
};

// Gives a test control over the paused state. The thread is never started here; the calibrator
// only looks at the object.
class PausedThread : public kxCalibrateThread {
public:
    void setPausedForTest(bool on) { mPaused = on; }
};

class PatchWindowControl : public CalibratorTest {
protected:
    void SetUp() override
    {
        CalibratorTest::SetUp();
        setQorPatchWindow(&window);
    }
    void TearDown() override
    {
        // The link is removed before the rest of the teardown, so the calibrator's own shutdown
        // can no longer reach the window.
        setQorPatchWindow(nullptr);
        // A test may have stored the address of a thread object on its own stack, which no longer
        // exists by now. The calibrator itself may be absent too, hence the check.
        if (qorSDKPrivate)
            qorSDKPrivate->mCalibrationThread = nullptr;
        CalibratorTest::TearDown();
    }
    // The calibrator with a display selected: the window operations need one.
    QORCalibratorPrivate& withDisplay()
    {
        QORCalibratorPrivate& calibrator = created();
        // The entry is added to the list by hand and marked as selected, so these tests need
        // neither a screen source nor a monitor plug-in.
        qorDisplayParameters selected;
        selected.mUIName = "Test Display";
        selected.mSelected = true;
        calibrator.mDisplays.push_back(selected);
        return calibrator;
    }
    RecordingWindow window;
};

} // namespace

TEST_F(PatchWindowControl, ShowAndHideAskForTheirActions)
{
    QORCalibratorPrivate& calibrator = withDisplay();
    struct Case {
        bool show, withoutOverlay, withTask;
        std::vector<std::string> calls;
    };
    // Showing asks for action 1 without the overlay and 2 with it, and hiding for action 3. A
    // window that creates its patch with the measurement task is activated before the action, and
    // the colour is sent last in each case.
    const Case cases[] = {
        {true, true, false, {"action 1", "color"}},
        {true, false, false, {"action 2", "color"}},
        {true, true, true, {"activate", "action 1", "color"}},
        {false, false, false, {"action 3", "color"}},
    };
    for (const Case& c : cases) {
        window.calls.clear();
        window.withTask = c.withTask;
        // Set again for each case, so the 0 after hiding can only come from the call, and the 3
        // after showing proves that the state was left alone.
        calibrator.mSetupStep = 3;
        calibrator.showColorPatch(c.show, c.withoutOverlay);
        EXPECT_EQ(window.calls, c.calls) << c.show << c.withoutOverlay << c.withTask;
        EXPECT_EQ(calibrator.mSetupStep, c.show ? 3 : 0) << "hiding ends the set-up state";
    }
    window.calls.clear();
    calibrator.destroyColorPatch();
    calibrator.freeColorPatchMemory();
    EXPECT_EQ(window.calls, (std::vector<std::string>{"action 5", "action 6"}));
}

TEST_F(PatchWindowControl, WithoutWindowNothingHappens)
{
    QORCalibratorPrivate& calibrator = withDisplay();
    setQorPatchWindow(nullptr);
    sharedLiveMeasurement().setNextColor({10, 20, 30});
    // A value no colour has: the next colour would replace it with 10 if it were published.
    gPATCH_COLORS[0] = -1;
    calibrator.showColorPatch(true, true);
    // Having no window counts as success even for a synchronous update, so the caller does not
    // take it for a patch that failed to paint.
    EXPECT_TRUE(calibrator.updateColorPatchAndWait(true));
    calibrator.readyColorPatch(true);
    calibrator.destroyColorPatch();
    calibrator.freeColorPatchMemory();
    calibrator.setSDKColorPatchUIEnabled(true, false, true);
    // The window object still exists and is only unlinked, so its log would show any call that
    // reached it.
    EXPECT_TRUE(window.calls.empty());
    EXPECT_EQ(gPATCH_COLORS[0], -1.0f) << "no colour is published without a window";
    EXPECT_TRUE(calibrator.mShowSensorImage) << "the options are still stored";
}

TEST_F(PatchWindowControl, UpdateSendsTheNextColourAndTheTexts)
{
    QORCalibratorPrivate& calibrator = withDisplay();
    liveMeasurement& live = sharedLiveMeasurement();
    live.init(nullptr, qorProcessParameters::kCalibrate, false);
    // Set after init, so that init cannot reset them. 12.5 is exact in binary, which allows the
    // plain equality check further down.
    live.setNextColor({12.5f, 200, 255});
    live.setInfo("Measuring 3 of 9");
    live.mDetails = "grey 3";
    PausedThread thread;
    calibrator.mCalibrationThread = &thread;

    struct Case {
        const char* name;
        bool inMeasurement, withThread, paused;
        std::string info, details;
    };
    // Texts are sent while measuring only if the thread exists. A pause adds a line to the info
    // and leaves the details as they were, and outside a measurement both texts are emptied.
    const Case cases[] = {
        {"measuring", true, true, false, "Measuring 3 of 9", "grey 3"},
        {"paused", true, true, true, "Measuring 3 of 9\n[PAUSED]", "untouched"},
        {"measuring before its thread", true, false, false, "untouched", "untouched"},
        {"not measuring", false, true, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.info = window.details = "untouched";
        calibrator.mInMeasurement = c.inMeasurement;
        calibrator.mCalibrationThread = c.withThread ? &thread : nullptr;
        thread.setPausedForTest(c.paused);
        calibrator.updateColorPatch(false);
        EXPECT_EQ(window.info, c.info);
        EXPECT_EQ(window.details, c.details);
        // Checked in every case: the colour goes out even when the texts are held back.
        EXPECT_EQ(window.color[0], 12.5f);
        EXPECT_EQ(window.color[2], 255.0f);
        EXPECT_EQ(gPATCH_COLORS[1], 200.0f) << "the colour shown is published for the sensors";
    }
    // The thread object ends with this test, but the calibrator lives on until TearDown, so the
    // pointer has to go first.
    calibrator.mCalibrationThread = nullptr;
}

// An unpainted patch is sent and waited for once more, and a second failure is reported as false.
// The repeat sends the colour again and does not merely wait longer.
TEST_F(PatchWindowControl, SynchronousUpdateWaitsForThePaint)
{
    QORCalibratorPrivate& calibrator = withDisplay();
    struct Case {
        const char* name;
        std::vector<bool> paints;
        bool cancelDuringWait;
        bool result;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"painted", {true}, false, true, {"color", "wait"}},
        {"painted when asked again", {false, true}, false, true, {"color", "wait", "color", "wait"}},
        {"never painted: reported", {false, false}, false, false, {"color", "wait", "color", "wait"}},
        {"cancelled during the wait: not asked again", {false}, true, false, {"color", "wait"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.calls.clear();
        // In the cancelled case the script holds a single false. A second wait would find it empty
        // and answer true, so an unwanted repeat would show in both the result and the calls.
        window.paints = c.paints;
        calibrator.mCancelRequested = false;
        window.onWait = c.cancelDuringWait ? std::function<void()>([&] { calibrator.mCancelRequested = true; })
                                           : std::function<void()>();
        EXPECT_EQ(calibrator.updateColorPatchAndWait(true), c.result);
        EXPECT_EQ(window.calls, c.calls);
    }
    window.calls.clear();
    // The cancel request of the last case is still set here, and the call returns true all the
    // same, since nothing is waited for.
    EXPECT_TRUE(calibrator.updateColorPatchAndWait(false));
    EXPECT_EQ(window.calls, (std::vector<std::string>{"color"})) << "no wait without synchronous";
}

// Building a sequence stores its first colour and readyColorPatch then picks what to show by
// process type. Calibrate and validate show white, although the sequences built for them start on
// black and on red.
TEST_F(PatchWindowControl, ReadyShowsTheFirstColourOfThePass)
{
    QORCalibratorPrivate& calibrator = withDisplay();
    struct Case {
        int32_t type;
        // A pointer to member, so each case can name the sequence to build before the patch is
        // made ready.
        std::vector<RGBCol> (QORCalibratorPrivate::*sequence)();
        float first[3];
    };
    const Case cases[] = {
        {qorProcessParameters::kMeasureNative, &QORCalibratorPrivate::createNativeMeasurementColorSequence, {0, 0, 0}},
        // The primaries start on red: 256 is asked for and shown as 255.
        {qorProcessParameters::kMeasurePrimaries,
         &QORCalibratorPrivate::createPrimariesMeasurementColorSequence,
         {255, 0, 0}},
        {qorProcessParameters::kCalibrate,
         &QORCalibratorPrivate::createNativeMeasurementColorSequence,
         {255, 255, 255}},
        {qorProcessParameters::kValidate,
         &QORCalibratorPrivate::createPrimariesMeasurementColorSequence,
         {255, 255, 255}},
        {qorProcessParameters::kMeasureGamut,
         &QORCalibratorPrivate::createGamutMeasurementColorSequence,
         {255, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        calibrator.mProcessParameters.setProcessType(c.type);
        (calibrator.*c.sequence)();
        // Cleared after the sequence is built, so the list holds only what readyColorPatch itself
        // asked for.
        window.calls.clear();
        calibrator.readyColorPatch(true);
        EXPECT_EQ(window.calls, (std::vector<std::string>{"overlay off", "static", "color"}));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(window.color[i], c.first[i]) << i;
    }
    window.withWidget = false;
    window.calls.clear();
    calibrator.readyColorPatch(true);
    EXPECT_EQ(window.calls, (std::vector<std::string>{"static", "color"})) << "no widget, no overlay to fade";
}

TEST_F(PatchWindowControl, SequencesAndTheirFirstColours)
{
    QORCalibratorPrivate& calibrator = withDisplay();
    // Sequence colours run to 65535, while the stored first colour is that value divided by 256:
    // 65535 / 256 = 255.99609375, which a float holds exactly.
    const float full = 65535;

    const std::vector<RGBCol> primaries = calibrator.createPrimariesMeasurementColorSequence();
    // Red stands first and second, so the five distinct patches make six entries. The size is
    // asserted because the loop indexes the expected table by it.
    ASSERT_EQ(primaries.size(), 6u);
    const RGBCol expectedPrimaries[] = {{full, 0, 0}, {full, 0, 0}, {0, full, 0},
                                        {0, 0, full}, {0, 0, 0},    {full, full, full}};
    for (size_t i = 0; i < primaries.size(); ++i) {
        EXPECT_EQ(primaries[i].R, expectedPrimaries[i].R) << i;
        EXPECT_EQ(primaries[i].G, expectedPrimaries[i].G) << i;
        EXPECT_EQ(primaries[i].B, expectedPrimaries[i].B) << i;
    }
    EXPECT_EQ(calibrator.mFirstColor[0], 255.99609375f);
    EXPECT_EQ(calibrator.mFirstColor[1], 0.0f);
    calibrator.mProcessParameters.setProcessType(qorProcessParameters::kMeasurePrimaries);
    // For this type the call answers 256 and overwrites the stored 255.99609375, so the stored
    // value has to be checked before it.
    const liveMeasurement::rgbColor red = calibrator.getFirstMeasurementColor();
    EXPECT_EQ(red.r, 256.0f);
    EXPECT_EQ(calibrator.mFirstColor[0], 256.0f) << "stored back";

    const std::vector<RGBCol> gamut = calibrator.createGamutMeasurementColorSequence();
    ASSERT_EQ(gamut.size(), 5u);
    EXPECT_EQ(gamut[0].R, full);
    EXPECT_EQ(gamut[1].R, full);
    EXPECT_EQ(gamut[2].G, full);
    EXPECT_EQ(gamut[3].B, full);
    EXPECT_EQ(gamut[4].B, full) << "the last patch is measured twice";

    const std::vector<RGBCol> natives = calibrator.createNativeMeasurementColorSequence();
    // Entries 0 to 60 follow 65535 × (i / 60)², and entry 61 repeats full white. Entry 1 is 65535
    // / 3600 = 18.2042, entry 2 is four times that, and entry 30 is a quarter of full, 16383.75.
    ASSERT_EQ(natives.size(), 62u);
    EXPECT_EQ(natives[0].R, 0.0f);
    EXPECT_NEAR(natives[1].R, 18.2042, 1e-3);
    EXPECT_NEAR(natives[2].G, 72.8166, 1e-3);
    EXPECT_NEAR(natives[30].B, 16383.75, 1e-2);
    EXPECT_EQ(natives[60].R, 65535.0f);
    EXPECT_EQ(natives[61].R, 65535.0f);
    // Stops at entry 60, because entry 61 equals it and would fail the strict comparison.
    for (size_t i = 1; i < 61; ++i)
        EXPECT_LT(natives[i - 1].R, natives[i].R) << i;
    EXPECT_EQ(calibrator.mFirstColor[0], 0.0f);
    calibrator.mProcessParameters.setProcessType(qorProcessParameters::kMeasureNative);
    EXPECT_EQ(calibrator.getFirstMeasurementColor().g, 0.0f);
}

TEST_F(PatchWindowControl, PatchOptionsAndSize)
{
    QORCalibratorPrivate& calibrator = withDisplay();
    calibrator.setSDKColorPatchUIEnabled(false, false, true);
    EXPECT_FALSE(calibrator.isSDKColorPatchUIEnabled());
    EXPECT_TRUE(window.interfaceFlag) << "the window's flag is the opposite of option 2";
    EXPECT_FALSE(window.sensorImage) << "and its sensor-image flag the opposite of the third";

    // Cleared first, so the true found afterwards must come from enableUIOnPatch.
    calibrator.mIntegratedUI = false;
    EXPECT_TRUE(calibrator.enableUIOnPatch());
    EXPECT_TRUE(calibrator.mIntegratedUI);
    EXPECT_EQ(calibrator.mPatchWidth, 600);

    // Only the address matters: the calibrator is expected to hand back the same pointer, and the
    // value behind it is not used.
    int handle = 0;
    calibrator.setPatchWindowHandle(&handle);
    EXPECT_EQ(calibrator.mPatchWindowHandle, &handle);
}

// The pause blocks the calling thread until another one either clears mManualPause, which gives 0,
// or sets mCancelRequested, which gives 3 and the error text "cancelled".
TEST_F(PatchWindowControl, ManualPauseEndsOnTheReadingOrACancel)
{
    QORCalibratorPrivate& calibrator = withDisplay();
    struct Case {
        const char* name;
        bool cancel;
        int result;
    };
    for (const Case c : {Case{"reading accepted", false, 0}, Case{"cancelled", true, 3}}) {
        SCOPED_TRACE(c.name);
        calibrator.mManualPause = false;
        calibrator.mCancelRequested = false;
        sharedLiveMeasurement().setError("");
        // The user interface answers once the pause has begun.
        std::thread user([&] {
            // The answer has to wait for the pause to begin. Clearing the flag any earlier would
            // be overwritten when the task sets it, and the task would then wait for an answer
            // that never comes.
            while (!calibrator.mManualPause.load())
                std::this_thread::yield();
            if (c.cancel)
                calibrator.mCancelRequested = true;
            else
                calibrator.mManualPause = false;
        });
        EXPECT_EQ(calibrator.manualPauseMeasurementTask(), c.result);
        // The lambda refers to this iteration's case, so the thread must end before the loop moves
        // on. Destroying a std::thread that is still joinable would also terminate the program.
        user.join();
        EXPECT_EQ(sharedLiveMeasurement().error(), c.cancel ? "cancelled" : "");
        EXPECT_GT(window.messageRounds.load(), 0) << "the window kept its messages flowing";
    }
}

// No second thread answers here, so a pause that did begin would never end; the task has to return
// 0 without setting the flag.
TEST_F(PatchWindowControl, ManualPauseWithoutDisplayReturnsAtOnce)
{
    QORCalibratorPrivate& calibrator = created();
    EXPECT_EQ(calibrator.manualPauseMeasurementTask(), 0);
    EXPECT_FALSE(calibrator.mManualPause.load());
}
