// Worker task base: thread start, pause and abort requests, checkpoints.
#include "foundation/kxThreadedTask.h"

#include "foundation/ApplicationServices.h"

#include <chrono>
#include <cstring>

kxThreadedTask::CefTaskCallback kxThreadedTask::sCefTaskCallback = nullptr;

namespace {

void* threadTrampoline(void* arg)
{
    auto* task = static_cast<kxThreadedTask*>(arg);
    return kxThreadedTaskGeneric(task);
}

} // namespace

void* kxThreadedTaskGeneric(kxThreadedTask* task) { return task->run(); }

kxThreadedTask::kxThreadedTask() { mLog.mName = "kxTask(unnamed)"; }

kxThreadedTask::~kxThreadedTask()
{
    mLog.printf("destructor for task 'kxThreadedTask'\n");
    finish();
}

void kxThreadedTask::finish()
{
    request(mAbortRequested, true);
    qorMutexLocker hold(mStartMutex, false, "finish");
    releaseThread();
}

void kxThreadedTask::request(std::atomic<bool>& flag, bool value)
{
    {
        std::lock_guard<std::mutex> lock(mWaitMutex);
        flag = value;
        ++mRequestCount;
    }
    mWake.notify_all();
}

void kxThreadedTask::releaseThread()
{
    if (!mHasThread)
        return;
    if (pthread_equal(mThread, pthread_self()))
        pthread_detach(mThread); // the worker itself: it ends on its own once run returns
    else
        pthread_join(mThread, nullptr);
    mHasThread = false;
}

void kxThreadedTask::setId(const std::string& id)
{
    mId = id;
    mLog.mName = id;
}

bool kxThreadedTask::start()
{
    qorMutexLocker hold(mStartMutex, false, "start");
    // True when a thread runs the task: one already did, or this call started one (which
    // may have ended again through destroy by the time this returns).
    bool running = mActive;
    if (!running) {
        // A thread left from an earlier run that ended through destroy is collected first.
        releaseThread();
        // Active before the thread exists: a run that ends itself at once through destroy
        // must not have its end overwritten by this start.
        mActive = true;
        int rc = pthread_create(&mThread, nullptr, threadTrampoline, this);
        if (rc == 0) {
            mHasThread = true;
            running = true;
        } else {
            mActive = false;
            mLog.printf("could not start task '%s': %s\n", mId.c_str(), std::strerror(rc));
        }
    }
    return running;
}

void kxThreadedTask::pause()
{
    mLog.printf("kxThreadedTask::pause()\n");
    request(mPaused, true);
}

void kxThreadedTask::resume()
{
    mLog.printf("kxThreadedTask::resume()\n");
    request(mPaused, false);
}

void kxThreadedTask::exit()
{
    mLog.printf("kxThreadedTask::exit()\n");
    request(mAbortRequested, true);
}

std::string kxThreadedTask::id() const { return mId; }

bool kxThreadedTask::isActive() const { return mActive; }

bool kxThreadedTask::isPaused() const { return mPaused; }

bool kxThreadedTask::isRunning() const { return isActive() && !isPaused(); }

bool kxThreadedTask::abortRequested() const { return mAbortRequested; }

logz& kxThreadedTask::logs() { return mLog; }

void kxThreadedTask::yeild(int64_t milliseconds)
{
    // A pause or abort already pending ends the wait at once too: the request may have come
    // between the checkpoint's look at the flags and this wait.
    std::unique_lock<std::mutex> lock(mWaitMutex);
    const uint64_t seen = mRequestCount;
    mWake.wait_for(lock, std::chrono::milliseconds(milliseconds),
                   [&] { return mAbortRequested || mPaused || mRequestCount != seen; });
}

void kxThreadedTask::setYeildInterval(int64_t milliseconds) { mYieldInterval = milliseconds; }

void kxThreadedTask::destroy()
{
    // Ending the thread here would skip the unwinding of run's frames; run returns right
    // after this call instead and the thread ends normally, to be collected later.
    mActive = false;
    mPaused = false;
}

bool kxThreadedTask::synchronize()
{
    if (!mPaused) {
        yeild(mYieldInterval);
        if (mAbortRequested) {
            mLog.printf("abort request of task '%s'\n", mId.c_str());
            return false;
        }
        return true;
    }
    mLog.printf("pausing task '%s'\n", mId.c_str());
    {
        std::unique_lock<std::mutex> lock(mWaitMutex);
        mWake.wait(lock, [&] { return !mPaused || mAbortRequested; });
    }
    if (mAbortRequested) {
        mLog.printf("abort request of task '%s'\n", mId.c_str());
        return false;
    }
    mLog.printf("resuming task '%s'\n", mId.c_str());
    return true;
}
