// Worker tasks: one POSIX thread per task, which a controlling thread can pause, resume
// and ask to stop; the worker sees those requests where it calls synchronize, and a worker
// waiting there wakes as soon as a request arrives.
#pragma once

#include "foundation/logz.h"
#include "foundation/qorMutex.h"

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

class kxThreadedTask;

// The thread entry: runs the task's run and ends the thread with its result.
void* kxThreadedTaskGeneric(kxThreadedTask* task);

class kxThreadedTask {
public:
    using CefTaskCallback = void (*)(void*);
    // Installed by the application shell at start; the task base never calls it.
    static CefTaskCallback sCefTaskCallback;

    kxThreadedTask();
    // Asks a running worker to stop and waits for its thread, so a task is never freed
    // while its run runs. A subclass whose run uses the subclass's own members calls
    // finish() first in its own destructor.
    virtual ~kxThreadedTask();
    kxThreadedTask(const kxThreadedTask&) = delete;
    kxThreadedTask& operator=(const kxThreadedTask&) = delete;

    // Stores the id and names the task's channel after it.
    virtual void setId(const std::string& id);
    // Creates the worker thread once; true when the task is active. A thread the system
    // refuses to create leaves the task inactive and returns false.
    virtual bool start();
    virtual void pause();
    virtual void resume();
    // Asks the worker to stop at its next checkpoint; final.
    virtual void exit();
    virtual std::string id() const;
    virtual bool isActive() const;
    virtual bool isPaused() const;
    virtual bool isRunning() const;
    virtual bool abortRequested() const;
    virtual logz& logs();
    // Waits that long, or less when a pause, resume or abort request arrives meanwhile or
    // a pause or abort is pending.
    virtual void yeild(int64_t milliseconds);
    virtual void setYeildInterval(int64_t milliseconds);
    // The subclass's work, on the worker thread.
    virtual void* run() = 0;
    // Marks the task ended (inactive, not paused). Called on the task's own
    // thread as the last act of its work: run returns right after it, and the thread ends
    // normally.
    virtual void destroy();
    // The worker's checkpoint: false means stop now.
    virtual bool synchronize();

protected:
    // Requests a stop and waits until the worker thread has ended; safe to call more than
    // once and from the worker itself (then nothing is waited for).
    void finish();

    void* (*mThreadEntry)(kxThreadedTask*) = kxThreadedTaskGeneric;
    std::string mId;
    std::atomic<bool> mActive{false};
    qorMutex mStartMutex{""};
    std::atomic<bool> mPaused{false};
    std::atomic<bool> mAbortRequested{false};
    std::atomic<int64_t> mYieldInterval{10};
    std::atomic<int64_t> mPausePollInterval{50}; // kept for subclasses; the base waits instead of polling
    logz mLog;

private:
    // Sets a request flag under the wait lock and wakes a waiting worker; the lock makes
    // sure a worker about to wait cannot miss the request.
    void request(std::atomic<bool>& flag, bool value);

    // Waits for (or, from the worker itself, lets go of) the thread; start mutex held.
    void releaseThread();

    pthread_t mThread{};
    bool mHasThread = false; // guarded by mStartMutex
    std::mutex mWaitMutex;
    std::condition_variable mWake;
    uint64_t mRequestCount = 0; // guarded by mWaitMutex; grows with every request
};
