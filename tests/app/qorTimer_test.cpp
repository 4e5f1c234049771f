// UI timers on the main loop: first firing after the interval, repeats, the global hold,
// one-shot zero intervals, destruction (also from the timer's own callback) and the
// press-and-hold trigger.
#include "app/runtime/qorTimer.h"

#include "foundation/ApplicationServices.h"
#include "platform/webkit/cefLayer.h"
#include "support/waitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

namespace {

// The timers take plain function pointers, which cannot capture, so the callbacks count in
// globals.
int gFirings = 0;
int gStoppedFirings = 0;
// Global so that the callback, which is handed only a viewer, can reach the timer that is calling
// it.
std::unique_ptr<qorTimer> gSelfDestroying;

void countFiring(std::shared_ptr<qorViewer>) { ++gFirings; }
void countStoppedFiring(std::shared_ptr<qorViewer>) { ++gStoppedFirings; }
void destroyOwnTimer(std::shared_ptr<qorViewer>)
{
    ++gFirings;
    // Destroys the timer while its own callback is still running, so the firing code may not touch
    // the timer once this returns.
    gSelfDestroying.reset();
}

// Turns the main loop until the condition holds, for at most the given time.
bool pumpUntil(const std::function<bool()>& condition, int maxMs = 5000)
{
    return lumivane_test::waitUntil(condition, std::chrono::milliseconds(maxMs), [] {
        CefDoMessageLoopWork();
        ApplicationServices::sleep(1);
    });
}

void pumpFor(int ms)
{
    // The condition never holds, so the loop turns for the full time; the false result is expected
    // and dropped.
    pumpUntil([] { return false; }, ms);
}

// Compares addresses without reading through the pointer, so a case can ask about a timer that is
// already destroyed.
bool registered(const qorTimer* timer)
{
    return std::find(qorTimer::sTimers.begin(), qorTimer::sTimers.end(), timer) != qorTimer::sTimers.end();
}

class TimerTest : public ::testing::Test {
protected:
    // The counters outlive a case; without this, firings of an earlier one would satisfy the waits
    // here.
    void SetUp() override { gFirings = gStoppedFirings = 0; }
};

} // namespace

TEST_F(TimerTest, FiresAfterItsIntervalThenRepeatsUntilStopped)
{
    qorTimer timer(42, 500, &countFiring, nullptr);
    EXPECT_TRUE(registered(&timer));
    EXPECT_FALSE(timer.isRunning());
    // Not at once: seen on a turn of the loop that the clock shows came before the interval
    // had passed; a turn that a loaded machine held up past it proves nothing, and the
    // timer is started again.
    bool early = false;
    for (int attempt = 0; attempt < 20 && !early; ++attempt) {
        gFirings = 0; // a start stops the timer first
        const auto started = std::chrono::steady_clock::now();
        timer.start();
        EXPECT_GT(timer.mStartTime, 0.0f);
        EXPECT_EQ(timer.mTimerProc, &qorTimer::layerTimerProc);
        CefDoMessageLoopWork();
        // Measured after the turn: true means the whole turn lay inside the 500 ms, so a firing in
        // it would have been too early. A turn ending at 620 ms leaves this false and the next
        // attempt clears its count.
        early = std::chrono::steady_clock::now() - started < std::chrono::milliseconds(500);
    }
    ASSERT_TRUE(early) << "no turn of the loop came within the interval";
    EXPECT_EQ(gFirings, 0);
    // Two firings, since a timer that fires only once would also reach one.
    ASSERT_TRUE(pumpUntil([] { return gFirings >= 2; }));

    timer.stop();
    const int seen = gFirings;
    // Longer than two intervals of 500 ms, so a timer still running would show itself.
    pumpFor(1100);
    EXPECT_EQ(gFirings, seen);
    EXPECT_EQ(timer.mStartTime, 0.0f);
    EXPECT_EQ(timer.mTimerProc, nullptr);
    EXPECT_TRUE(registered(&timer)); // stopping keeps it in the list
}

TEST_F(TimerTest, HeldTimersLoseTheirFiringsUntilReleased)
{
    qorTimer running(1, 10, &countFiring, nullptr);
    qorTimer stopped(2, 10, &countStoppedFiring, nullptr);
    stopped.start();
    // Started and stopped before the hold, so that the release below can be seen not to revive it.
    stopped.stop();
    running.start();
    qorTimer::holdAllTimers();
    EXPECT_TRUE(running.mHeld && stopped.mHeld);
    // Ten intervals of 10 ms pass without a count.
    pumpFor(100);
    EXPECT_EQ(gFirings, 0);

    qorTimer::unholdAllTimers();
    EXPECT_FALSE(running.mHeld || stopped.mHeld);
    // Nothing starts the timer again here: the release alone must let its firings through.
    ASSERT_TRUE(pumpUntil([] { return gFirings >= 1; }));
    running.stop();
    EXPECT_EQ(gStoppedFirings, 0);
}

TEST_F(TimerTest, ZeroIntervalFiresOnceAtTheNextTurn)
{
    qorTimer timer(0, 0, &countFiring, nullptr);
    timer.start();
    ASSERT_TRUE(pumpUntil([] { return gFirings >= 1; }));
    pumpFor(50);
    EXPECT_EQ(gFirings, 1);
    EXPECT_FALSE(timer.isRunning());
}

TEST_F(TimerTest, DestroyingLeavesTheListAlsoFromTheOwnCallback)
{
    // Only differences from this size are checked, so timers registered elsewhere do not matter.
    const size_t before = qorTimer::sTimers.size();
    {
        qorTimer neverStarted(0, 10, &countFiring, nullptr);
        EXPECT_EQ(qorTimer::sTimers.size(), before + 1);
    }
    EXPECT_EQ(qorTimer::sTimers.size(), before);

    gSelfDestroying = std::make_unique<qorTimer>(0, 5, &destroyOwnTimer, nullptr);
    // Kept beforehand, because the callback empties the owning pointer.
    const qorTimer* raw = gSelfDestroying.get();
    gSelfDestroying->start();
    ASSERT_TRUE(pumpUntil([] { return gFirings >= 1; }));
    EXPECT_FALSE(registered(raw));
    pumpFor(40);
    EXPECT_EQ(gFirings, 1);
}

TEST_F(TimerTest, TriggerFiresOnceAndForgetsItsTimer)
{
    auto trigger = std::make_shared<qorTimerTrigger>();
    int calls = 0;
    // The trigger takes seconds, the timer milliseconds: 0.01 becomes 10.
    trigger->enableTimer(true, 0.01f);
    trigger->startTimer(9, nullptr, [&calls](std::shared_ptr<qorUIObjectRect>) { ++calls; });
    ASSERT_TRUE(trigger->isArmed());
    // The timer has to be looked at before the loop turns, as the trigger lets go of it on firing.
    EXPECT_EQ(trigger->timer()->mUserData, 9);
    EXPECT_EQ(trigger->timer()->mIntervalMs, 10);
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(pumpUntil([&calls] { return calls >= 1; }));
    EXPECT_FALSE(trigger->isArmed());
    pumpFor(50);
    EXPECT_EQ(calls, 1);

    // Re-arming replaces the timer; dropping an armed trigger takes its timer along.
    const size_t before = qorTimer::sTimers.size();
    trigger->startTimer(1, nullptr, [&calls](std::shared_ptr<qorUIObjectRect>) { ++calls; });
    trigger->startTimer(2, nullptr, [&calls](std::shared_ptr<qorUIObjectRect>) { ++calls; });
    // Two starts add one timer, so the second start has removed the first one's.
    EXPECT_EQ(qorTimer::sTimers.size(), before + 1);
    trigger.reset();
    EXPECT_EQ(qorTimer::sTimers.size(), before);
    pumpFor(50);
    // Still 1: the loop did not turn between arming and dropping, so neither of the two later
    // callbacks ran.
    EXPECT_EQ(calls, 1);
}

TEST_F(TimerTest, TriggerIntervalsZeroAndBelowAMillisecond)
{
    auto trigger = std::make_shared<qorTimerTrigger>();
    int calls = 0;
    trigger->enableTimer(false, 0.0f);
    trigger->startTimer(0, nullptr, [&calls](std::shared_ptr<qorUIObjectRect>) { ++calls; });
    EXPECT_EQ(calls, 1); // inside startTimer
    ASSERT_NE(trigger->timer(), nullptr);
    EXPECT_FALSE(trigger->timer()->isRunning());

    trigger->enableTimer(false, 0.0015f);
    trigger->startTimer(0, nullptr, [&calls](std::shared_ptr<qorUIObjectRect>) { ++calls; });
    // 0.0015 s is 1.5 ms.
    EXPECT_EQ(trigger->timer()->mIntervalMs, 1); // truncated
    trigger->term();
    EXPECT_FALSE(trigger->isArmed());
}

TEST_F(TimerTest, ATriggerMayBeDroppedByItsOwnCallback)
{
    auto trigger = std::make_shared<qorTimerTrigger>();
    // Watches the trigger without keeping it alive; the callback captures by reference and so adds
    // no owner either.
    std::weak_ptr<qorTimerTrigger> watch = trigger;
    bool called = false;
    trigger->enableTimer(true, 0.005f);
    trigger->startTimer(0, nullptr, [&](std::shared_ptr<qorUIObjectRect>) {
        called = true;
        // Gives up the test's only strong reference in the middle of the trigger's call.
        trigger.reset();
    });
    ASSERT_TRUE(pumpUntil([&called] { return called; }));
    pumpFor(20);
    EXPECT_TRUE(watch.expired());
}

TEST_F(TimerTest, AViewerTimerNeitherKeepsItsViewerNorCallsItOnceGone)
{
    // The callback never looks at the viewer, so any object may stand for one.
    auto owner = std::make_shared<int>(0);
    // Shares the count of the int while pointing at it as a viewer; the pointer must never be
    // dereferenced.
    std::shared_ptr<qorViewer> viewer(owner, reinterpret_cast<qorViewer*>(owner.get()));
    qorTimer timer(0, 5, &countFiring, viewer);
    // The two are the owner and the viewer pointer; a strong reference in the timer would make
    // three.
    EXPECT_EQ(owner.use_count(), 2) << "the timer holds a strong reference to its viewer";
    timer.start();
    ASSERT_TRUE(pumpUntil([] { return gFirings >= 1; }));

    viewer.reset();
    // Both have to go, since either one keeps the count above zero and the viewer alive for the
    // timer.
    owner.reset();
    const int before = gFirings;
    // Eight intervals of 5 ms, with the timer itself still alive and never stopped by the test.
    pumpFor(40);
    EXPECT_EQ(gFirings, before) << "a timer called a viewer that had gone";
}
