// A plain, non-recursive mutex that carries a name and a log channel, so that a wait for
// it can be reported with the caller's name.
#pragma once

#include "foundation/logz.h"

#include <pthread.h>

#include <atomic>
#include <string>

class qorMutex {
public:
    explicit qorMutex(const std::string& name);
    ~qorMutex();
    qorMutex(const qorMutex&) = delete;
    qorMutex& operator=(const qorMutex&) = delete;

    // Waits as long as it takes. With report set, a call that found the mutex busy prints
    // "got lock... from <caller>" once it holds it. Never lock twice on one thread.
    void lock(bool report = false, const char* caller = "");
    void unlock(const char* caller = "");

    pthread_mutex_t mMutex;
    std::string mName;
    std::atomic<bool> mBusy{false}; // a hint for the report, not a record of ownership
    logz mLog;
};

// Holds a qorMutex for the rest of the enclosing scope, so that every return path, early
// or not, gives the mutex back. `unlock` ends the hold before the scope does, for work
// that must run unlocked (a callback that may take the same mutex).
class qorMutexLocker {
public:
    explicit qorMutexLocker(qorMutex& mutex, bool report = false, const char* caller = "")
        : mMutex(mutex), mCaller(caller)
    {
        mMutex.lock(report, caller);
        mHeld = true;
    }
    ~qorMutexLocker()
    {
        if (mHeld)
            mMutex.unlock(mCaller);
    }
    qorMutexLocker(const qorMutexLocker&) = delete;
    qorMutexLocker& operator=(const qorMutexLocker&) = delete;

    void unlock()
    {
        if (!mHeld)
            return;
        mHeld = false;
        mMutex.unlock(mCaller);
    }

private:
    qorMutex& mMutex;
    const char* mCaller;
    bool mHeld = false;
};
