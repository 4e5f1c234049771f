// Worker tasks: start, pause, resume, abort, checkpoints, thread clean-up; sleep and clock.
#include "foundation/kxThreadedTask.h"

#include "foundation/ApplicationServices.h"

#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/waitUntil.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Thread creation that a test can make fail, as the system does when it runs out of
// threads; every other call goes to the real function.
namespace {
std::atomic<bool> gRefuseThreads{false};
std::atomic<int> gThreadsCreated{0};
} // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*routine)(void*), void* arg)
{
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static Create real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    if (gRefuseThreads)
        return EAGAIN;
    ++gThreadsCreated;
    return real(thread, attr, routine, arg);
}

namespace {

// A task's thread does what it is asked within this.
constexpr std::chrono::milliseconds kTaskLimit{5000};

// Counts its runs; returns at once with a known result.
class OneShotTask : public kxThreadedTask {
public:
    void* run() override
    {
        ++runs;
        finished = true;
        return reinterpret_cast<void*>(42);
    }
    std::atomic<int> runs{0};
    std::atomic<bool> finished{false};
};

// Works in steps until told to stop; its run uses its own members, so its destructor
// waits for the worker before they go.
class SteppingTask : public kxThreadedTask {
public:
    SteppingTask() { setId("stepper"); }
    ~SteppingTask() override { finish(); }
    void* run() override
    {
        while (synchronize()) {
            mHistory.push_back(steps.load());
            ++steps;
        }
        returned = true;
        if (observer)
            *observer = true;
        return nullptr;
    }
    std::atomic<int> steps{0};
    std::atomic<bool> returned{false};
    std::atomic<bool>* observer = nullptr; // told of the run's end, outlives the task

private:
    std::vector<int> mHistory;
};

} // namespace

TEST(kxThreadedTask, StartsOnceAndSecondStartMakesNoThread)
{
    OneShotTask task;
    EXPECT_FALSE(task.isActive());
    EXPECT_EQ(task.logs().mName, "kxTask(unnamed)");
    int before = gThreadsCreated;
    EXPECT_TRUE(task.start());
    ASSERT_TRUE(lumivane_test::waitUntil([&] { return task.finished.load(); }, kTaskLimit));
    EXPECT_TRUE(task.isActive()); // run returned, the task stays marked active
    EXPECT_TRUE(task.start());
    EXPECT_EQ(gThreadsCreated - before, 1);
    usleep(20000);
    EXPECT_EQ(task.runs, 1);

    task.setId("named");
    EXPECT_EQ(task.id(), "named");
    EXPECT_EQ(task.logs().mName, "named");
}

TEST(kxThreadedTask, PauseResumeAndAbortAtCheckpoints)
{
    SteppingTask task;
    task.setYeildInterval(1);
    CaptureStderr();
    ASSERT_TRUE(task.start());
    ASSERT_TRUE(lumivane_test::waitUntil([&] { return task.steps > 3; }, kTaskLimit));

    task.pause();
    EXPECT_TRUE(task.isPaused());
    EXPECT_FALSE(task.isRunning());
    usleep(100000); // the worker reaches its checkpoint and waits there
    int pausedAt = task.steps;
    usleep(150000);
    EXPECT_EQ(task.steps, pausedAt);

    task.resume();
    EXPECT_TRUE(task.isRunning());
    ASSERT_TRUE(lumivane_test::waitUntil([&] { return task.steps > pausedAt + 3; }, kTaskLimit));

    task.exit();
    EXPECT_TRUE(task.abortRequested());
    ASSERT_TRUE(lumivane_test::waitUntil([&] { return task.returned.load(); }, kTaskLimit));
    EXPECT_FALSE(task.synchronize()); // the abort request is final
    std::string err = GetCapturedStderr();
    for (const char* line :
         {"kxThreadedTask::pause()\n", "pausing task 'stepper'\n", "kxThreadedTask::resume()\n",
          "resuming task 'stepper'\n", "kxThreadedTask::exit()\n", "abort request of task 'stepper'\n"})
        EXPECT_NE(err.find(line), std::string::npos) << line;
    EXPECT_LT(err.find("pausing task"), err.find("resuming task"));
}

TEST(kxThreadedTask, ExitWhilePausedAbortsWithoutResuming)
{
    SteppingTask task;
    task.setYeildInterval(1);
    ASSERT_TRUE(task.start());
    ASSERT_TRUE(lumivane_test::waitUntil([&] { return task.steps > 0; }, kTaskLimit));
    CaptureStderr();
    task.pause();
    usleep(100000);
    task.exit();
    ASSERT_TRUE(lumivane_test::waitUntil([&] { return task.returned.load(); }, kTaskLimit));
    std::string err = GetCapturedStderr();
    EXPECT_NE(err.find("pausing task 'stepper'\n"), std::string::npos) << err;
    EXPECT_NE(err.find("abort request of task 'stepper'\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("resuming task"), std::string::npos) << err;
}

namespace {

// Tells when its worker has come to the wait of a checkpoint.
class WaitingTask : public SteppingTask {
public:
    void yeild(int64_t milliseconds) override
    {
        ++yields;
        kxThreadedTask::yeild(milliseconds);
    }
    std::atomic<int> yields{0};
};

} // namespace

// A worker waiting at a checkpoint wakes on the request itself, not at the end of its
// interval: with an interval of a minute, each request must take effect at once.
TEST(kxThreadedTask, RequestsWakeAWaitingWorker)
{
    const struct {
        const char* request;
        void (kxThreadedTask::*send)();
        int steps; // steps taken before the run ends
    } cases[] = {
        // Woken, the worker takes its step and stops, paused, at the next checkpoint,
        // where the abort then ends the run.
        {"pause", &kxThreadedTask::pause, 1},
        {"exit", &kxThreadedTask::exit, 0},
    };
    for (const auto& c : cases) {
        WaitingTask task;
        task.setYeildInterval(60000);
        ASSERT_TRUE(task.start());
        ASSERT_TRUE(lumivane_test::waitUntil([&] { return task.yields == 1; }, kTaskLimit)) << c.request;
        (task.*c.send)();
        ASSERT_TRUE(lumivane_test::waitUntil([&] { return task.steps == c.steps; }, kTaskLimit)) << c.request;
        task.exit();
        EXPECT_TRUE(lumivane_test::waitUntil([&] { return task.returned.load(); }, kTaskLimit)) << c.request;
        EXPECT_EQ(task.steps, c.steps) << c.request;
        EXPECT_EQ(task.yields, 1) << c.request;
    }
}

TEST(kxThreadedTask, CheckpointOnTheCallingThread)
{
    OneShotTask task;
    task.setId("direct");
    task.pause();
    task.resume(); // before the checkpoint: no pause is seen
    CaptureStderr();
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(task.synchronize());
    auto waited = std::chrono::steady_clock::now() - t0;
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_GE(waited, std::chrono::milliseconds(9)); // one yield interval of 10 ms
}

TEST(kxThreadedTask, DestructorWaitsForTheWorker)
{
    std::atomic<bool> returned{false};
    {
        auto* task = new SteppingTask;
        task->setYeildInterval(1);
        ASSERT_TRUE(task->start());
        ASSERT_TRUE(lumivane_test::waitUntil([&] { return task->steps > 2; }, kTaskLimit));
        task->observer = &returned;
        CaptureStderr();
        delete task; // stops and joins; never frees the task under a running run
        EXPECT_TRUE(returned);
        EXPECT_NE(GetCapturedStderr().find("destructor for task 'kxThreadedTask'\n"), std::string::npos);
    }
}

namespace {

// Ends itself from inside its run, then returns.
class SelfEndingTask : public kxThreadedTask {
public:
    void* run() override
    {
        ++runs;
        destroy();
        afterDestroy = true; // destroy returns to run instead of ending the thread
        return nullptr;
    }
    std::atomic<int> runs{0};
    std::atomic<bool> afterDestroy{false};
};

} // namespace

TEST(kxThreadedTask, DestroyFromRunReturnsAndAllowsANewStart)
{
    SelfEndingTask task;
    ASSERT_TRUE(task.start());
    ASSERT_TRUE(lumivane_test::waitUntil([&] { return task.afterDestroy.load(); }, kTaskLimit));
    ASSERT_TRUE(lumivane_test::waitUntil([&] { return !task.isActive(); }, kTaskLimit));
    EXPECT_FALSE(task.isPaused());
    task.afterDestroy = false;
    EXPECT_TRUE(task.start()); // ended through destroy: a new thread may start
    ASSERT_TRUE(lumivane_test::waitUntil([&] { return task.afterDestroy.load(); }, kTaskLimit));
    EXPECT_EQ(task.runs, 2);
}

TEST(kxThreadedTask, RefusedThreadIsAFailedStart)
{
    OneShotTask task;
    task.setId("refused");
    gRefuseThreads = true;
    CaptureStderr();
    bool started = task.start();
    gRefuseThreads = false;
    EXPECT_FALSE(started);
    EXPECT_FALSE(task.isActive());
    EXPECT_NE(GetCapturedStderr().find("could not start task 'refused'"), std::string::npos);
    // Once threads are available again the task starts normally.
    EXPECT_TRUE(task.start());
    EXPECT_TRUE(lumivane_test::waitUntil([&] { return task.finished.load(); }, kTaskLimit));
}

TEST(ApplicationServicesClock, SleepAndMonotonicClock)
{
    // Both clocks are read inside two readings of the steady clock: however long a loaded
    // machine takes between the readings, the time each measures across the sleep lies
    // within the steady clock's, in its own unit (a clock counting in another unit lands
    // far outside).
    const auto outerStart = std::chrono::steady_clock::now();
    int64_t ms0 = ApplicationServices::millisecondTime();
    float s0 = ApplicationServices::secondsTime();
    ApplicationServices::sleep(200);
    int64_t ms1 = ApplicationServices::millisecondTime();
    float s1 = ApplicationServices::secondsTime();
    const double outerMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - outerStart).count();
    EXPECT_GE(ms1 - ms0, 199);
    EXPECT_LE(ms1 - ms0, outerMs + 1) << "milliseconds, not microseconds";
    // The seconds are a float: allow one step of it at the clock's present value.
    const double step = std::nextafter(s1, INFINITY) - s1;
    EXPECT_GE(s1 - s0, 0.199 - step);
    EXPECT_LE(s1 - s0, outerMs / 1000.0 + step) << "seconds, not milliseconds";
    int64_t last = ApplicationServices::millisecondTime();
    for (int i = 0; i < 10000; ++i) {
        int64_t now = ApplicationServices::millisecondTime();
        ASSERT_GE(now, last);
        last = now;
    }
}
