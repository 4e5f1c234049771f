// Named mutex with contention report.
#include "foundation/qorMutex.h"

#include <cstdio>

// Pairs a pthread mutex with a busy flag, set before waiting and cleared before release, that
// drives the contention message.
qorMutex::qorMutex(const std::string& name) : mName(name)
{
    pthread_mutex_init(&mMutex, nullptr);
    mLog.mName = name;
}

qorMutex::~qorMutex() { pthread_mutex_destroy(&mMutex); }

void qorMutex::lock(bool report, const char* caller)
{
    // Exchanged before the wait: afterwards this thread would be the holder itself.
    bool wasBusy = mBusy.exchange(true);
    pthread_mutex_lock(&mMutex);
    if (report && wasBusy) {
        std::fputs(".", stderr);
        mLog.printf("got lock... from %s\n", caller ? caller : "");
    }
}

void qorMutex::unlock(const char* /*caller*/)
{
    mBusy = false;
    pthread_mutex_unlock(&mMutex);
}
