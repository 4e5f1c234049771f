// The paint handshake, the patch tasks and the engine callbacks, without a window: a paint
// that arrives, one that never does, the requests of a patch without a window, and the
// callbacks' use of the calibration thread.
#include <gtest/gtest.h>

#include "support/waitUntil.h"

#include "QOR_Instruments/mtMeasure.h"
#include "foundation/ApplicationServices.h"
#include "viewer/patch/qorColorPatch.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

long elapsedMs(Clock::time_point start)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Waits for the started patch tasks to end (each runs on a thread of its own).
bool tasksDrained(double seconds = 10.0)
{
    return lumivane_test::waitUntil([] { return qorColorPatchGL::pendingAsyncTasks() == 0; },
                                    std::chrono::duration<double>(seconds), [] { std::this_thread::yield(); });
}

// A current patch whose window is never created; it counts the passes of the wait for its
// paint (each asks it for a redraw).
class PassCountingPatch : public qorColorPatchGL {
public:
    PassCountingPatch() : qorColorPatchGL(nullptr, false, 0) {}
    bool setNeedsDisplay() override
    {
        ++mPasses;
        return qorColorPatchGL::setNeedsDisplay();
    }
    std::atomic<int> mPasses{0};
};

class ColorPatchHandshake : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("DISPLAY");
        qorColorPatchGL::sDestroying = false;
        qorColorPatchGL::sSync.abortRequest();
        qorColorPatchHooks() = qorColorPatchEngineHooks{};
    }
    void TearDown() override
    {
        EXPECT_TRUE(tasksDrained());
        qorColorPatchHooks() = qorColorPatchEngineHooks{};
        qorColorPatchGL::sDestroying = false;
    }
};

} // namespace

TEST_F(ColorPatchHandshake, StatesOfTheRequest)
{
    synchPatchUpdate sync;
    EXPECT_FALSE(sync.requested());
    EXPECT_FALSE(sync.timedOut(0)) << "nothing requested, nothing times out";

    sync.requestPaint();
    EXPECT_TRUE(sync.requested());
    EXPECT_FALSE(sync.painted());
    EXPECT_FALSE(sync.timedOut(100000));

    sync.notifyPaintDone();
    EXPECT_FALSE(sync.requested());
    EXPECT_TRUE(sync.painted());

    // A new request starts again from the done state.
    sync.requestPaint();
    EXPECT_FALSE(sync.painted());
    sync.abortRequest();
    EXPECT_FALSE(sync.requested());
    EXPECT_FALSE(sync.painted()) << "an abandoned request is not a paint";
    EXPECT_FALSE(sync.timedOut(0)) << "right after the abort nothing is requested";
}

// Whether a pending request has failed follows the window's own frames, not the time alone:
// a frame being drawn (however slowly, as a software renderer on a loaded machine draws) or
// shown within the limit means the paint is coming, and so does a main loop that has not yet
// come round to the window (busy painting the viewer's window, say): the time without frames
// counts only while the loop asks the window for frames. A window that paints nothing while
// asked for the limit, or whose frames keep coming without answering, has failed; so has
// a patch without a window once the limit is out.
TEST_F(ColorPatchHandshake, ARequestFailsOnlyWhenTheWindowStopsPainting)
{
    constexpr int kAsks = synchPatchUpdate::kUnansweredAsksLimit;
    struct Case {
        const char* what;
        int framesBegun; // frames begun after the request
        int framesShown; // of which shown
        int asks;        // frames the main loop asked of the window after them
        bool hasWindow;
        long limit;       // the time-out asked
        bool waitForTick; // the clock has moved on since the last frame
        bool timedOut;
    } cases[] = {
        {"nothing painted for the limit while asked", 0, 0, kAsks, true, 0, true, true},
        {"nothing painted for the limit, the main loop busy elsewhere", 0, 0, 0, true, 0, true, false},
        {"nothing painted for the limit, asked but once", 0, 0, 1, true, 0, true, false},
        {"nothing painted while asked, within the limit", 0, 0, kAsks, true, 100000, true, false},
        {"no window, nothing painted for the limit", 0, 0, 0, false, 0, true, true},
        {"a frame being drawn past the limit", 1, 0, kAsks, true, 0, true, false},
        {"a frame shown, nothing since for the limit while asked", 1, 1, kAsks, true, 0, true, true},
        {"a frame shown, the main loop busy since", 1, 1, 0, true, 0, true, false},
        {"a frame shown within the limit", 1, 1, kAsks, true, 100000, true, false},
        {"frames shown that never answer", synchPatchUpdate::kUnansweredFramesLimit,
         synchPatchUpdate::kUnansweredFramesLimit, 0, true, 100000, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        synchPatchUpdate sync;
        sync.requestPaint();
        for (int frame = 0; frame < c.framesBegun; ++frame) {
            sync.notifyFrameBegun();
            if (frame < c.framesShown)
                sync.notifyFramePresented();
        }
        for (int ask = 0; ask < c.asks; ++ask)
            sync.notifyRedrawAsked();
        if (c.waitForTick) {
            // The millisecond clock passes the last frame (or the request) by at least one tick.
            const int64_t from = ApplicationServices::millisecondTime();
            ASSERT_TRUE(lumivane_test::waitUntil([&] { return ApplicationServices::millisecondTime() > from + 1; },
                                                 std::chrono::seconds(5), [] { std::this_thread::yield(); }));
        }
        EXPECT_EQ(sync.timedOut(c.limit, c.hasWindow), c.timedOut);
        EXPECT_TRUE(sync.requested()) << "only the waiter abandons a request";
    }

    // Asks that came before a frame began do not count against the frames after it.
    synchPatchUpdate sync;
    sync.requestPaint();
    for (int ask = 0; ask < kAsks; ++ask)
        sync.notifyRedrawAsked();
    sync.notifyFrameBegun();
    sync.notifyFramePresented();
    sync.notifyRedrawAsked();
    const int64_t from = ApplicationServices::millisecondTime();
    ASSERT_TRUE(lumivane_test::waitUntil([&] { return ApplicationServices::millisecondTime() > from + 1; },
                                         std::chrono::seconds(5), [] { std::this_thread::yield(); }));
    EXPECT_FALSE(sync.timedOut(0));
}

TEST_F(ColorPatchHandshake, APaintThatNeverComesIsReportedAfterTheTimeOut)
{
    const auto start = Clock::now();
    EXPECT_FALSE(qorColorPatchGL::synchronizeUpdate());
    const long waited = elapsedMs(start);
    EXPECT_GE(waited, 300);
    // Without a window the request's own limit ends the wait, not the far longer time a
    // window's frame is given.
    EXPECT_LT(waited, synchPatchUpdate::kFrameLimitMs);
    EXPECT_FALSE(qorColorPatchGL::sSync.painted());
    EXPECT_FALSE(qorColorPatchGL::sSync.requested());
}

TEST_F(ColorPatchHandshake, APaintThatArrivesEndsTheWaitAtOnce)
{
    // The current patch has a window object that never gets a desktop window: the wait
    // gives up only once the main loop has asked that window for frames, which nothing does
    // here, so a painter that a loaded machine runs late still finds the request waiting.
    PassCountingPatch patch;
    std::atomic<int> passesAtPaint{-1};
    // The painter: reports one paint as soon as it sees the request.
    std::thread painter([&] {
        lumivane_test::waitUntil([] { return qorColorPatchGL::sSync.requested(); }, std::chrono::seconds(10),
                                 [] { std::this_thread::yield(); });
        qorColorPatchGL::sSync.notifyPaintDone();
        passesAtPaint = patch.mPasses.load();
    });
    const bool painted = qorColorPatchGL::synchronizeUpdate();
    painter.join();
    EXPECT_TRUE(painted);
    ASSERT_GE(passesAtPaint.load(), 0);
    // A pass of the wait that begins once the paint is told ends it.
    EXPECT_LE(patch.mPasses.load() - passesAtPaint.load(), 1) << "passes after the paint";
}

TEST_F(ColorPatchHandshake, TasksAreDroppedWhileTheMeasurementIsTornDown)
{
    qorColorPatchGL::sDestroying = true;
    for (int task = 0; task <= 13; ++task)
        qorColorPatchGL::performAsyncTask(task, nullptr, 0.5f, "rgba(1,2,3,255)");
    EXPECT_EQ(qorColorPatchGL::pendingAsyncTasks(), 0);

    // Without a patch the tasks end on their own threads without touching anything.
    qorColorPatchGL::sDestroying = false;
    ASSERT_EQ(qorColorPatchGL::getPatch(), nullptr);
    qorColorPatchGL::measProgressAsync(3, 4);
    qorColorPatchGL::lutProgressAsync(99, 100);
    qorColorPatchGL::turnLEDOffAsync(0);
    EXPECT_TRUE(tasksDrained());
}

TEST_F(ColorPatchHandshake, CallbacksFollowTheCalibrationThread)
{
    static std::atomic<int> destroyed{0};
    static std::atomic<bool> goOn{true};
    destroyed = 0;
    qorColorPatchHooks().synchronize = [] { return goOn.load(); };
    qorColorPatchHooks().destroyMeasurementTask = [] { ++destroyed; };
    int data = 0;

    struct Case {
        bool goOn;
        int destroyed; // teardowns after a LUT report and a measurement event
    } cases[] = {{true, 0}, {false, 2}};
    for (const Case& c : cases) {
        destroyed = 0;
        goOn = c.goOn;
        setCalSDKLUTProgressCallback(&data, 1, 2);
        setCalSDKMeasurementMadeCallback(&data, "", 1);
        EXPECT_EQ(destroyed.load(), c.destroyed) << c.goOn;
        // Without data nothing happens at all.
        setCalSDKLUTProgressCallback(nullptr, 1, 2);
        setCalSDKMeasurementMadeCallback(nullptr, "", 1);
        EXPECT_EQ(destroyed.load(), c.destroyed) << c.goOn;
    }
}

TEST_F(ColorPatchHandshake, WaitCallbackSleepsOnlyWhenAskedTo)
{
    // Asked to skip a wait of a minute, it returns before that minute could have passed.
    const long skipped = 60000;
    auto start = Clock::now();
    setWaitDelayCallback(nullptr, skipped, true, false);
    EXPECT_LT(elapsedMs(start), skipped) << "skip wait: no sleep";

    start = Clock::now();
    setWaitDelayCallback(nullptr, 120, false, false);
    EXPECT_GE(elapsedMs(start), 120);
}

TEST_F(ColorPatchHandshake, PauseAndCancelRequestsOfAPatchWithoutWindow)
{
    qorColorPatch patch;
    EXPECT_TRUE(patch.pauseRequested()) << "a new patch starts paused";
    patch.togglePause();
    EXPECT_FALSE(patch.pauseRequested());
    patch.togglePause();
    EXPECT_TRUE(patch.pauseRequested());
    patch.forcePause();
    EXPECT_TRUE(patch.pauseRequested()) << "forcePause leaves a paused patch paused";
    patch.clearPause();
    patch.forcePause();
    EXPECT_TRUE(patch.pauseRequested());

    patch.requestCancel();
    EXPECT_TRUE(patch.cancelRequested());
    gDDCAbortNow = true;
    patch.clearCancelRequest();
    EXPECT_FALSE(patch.cancelRequested());
    EXPECT_FALSE(gDDCAbortNow);

    // No window: the defaults.
    EXPECT_EQ(patch.getOpacity(), 255);
    EXPECT_EQ(patch.getDisplayOnIndex(), 0);
    EXPECT_TRUE(patch.setNeedsDisplay());
    patch.doFade(false, false, false); // nothing to do, returns at once
}

TEST_F(ColorPatchHandshake, MeasuringObjectCallbacksAreInstalledAndCleared)
{
    // A patch whose window is never created still installs and removes its callbacks.
    auto* patch = new qorColorPatchGL(nullptr, true, 0);
    EXPECT_EQ(qorColorPatchGL::getPatch(), patch);
    EXPECT_TRUE(patch->isSensorImageEnabled());
    qorOSWindowGL::sDisableOverdrawWait = 0;
    // Without a viewer instance there is nothing to create, so init fails.
    EXPECT_FALSE(patch->init({0, 0, 300, 400}, {1, 2, 3, 4}, false));
    EXPECT_EQ(mtMeasure::sMEAS.mMeasurementCallback, &setCalSDKMeasurementMadeCallback);
    EXPECT_EQ(mtMeasure::sMEAS.mCallbackData, patch);
    EXPECT_EQ(patch->mClipRect.right, 4);
    patch->term();
    EXPECT_EQ(qorColorPatchGL::getPatch(), nullptr) << "after term the patch is no longer current";
    EXPECT_EQ(mtMeasure::sMEAS.mMeasurementCallback, nullptr);
    EXPECT_EQ(mtMeasure::sMEAS.mWaitCallback, &setWaitDelayCallback) << "the wait callback stays";
    delete patch;
    mtMeasure::sMEAS.mWaitCallback = nullptr;
    mtMeasure::sMEAS.mWaitCallbackData = nullptr;
}
