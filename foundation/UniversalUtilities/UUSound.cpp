// The UU sound object over the platform's alert sound.
#include "foundation/UniversalUtilities/UUSound.h"

#include "platform/alertsound/alertSound.h"

UUSound_Common::UUSound_Common() { mSetClassName("UUSound_Common"); }

UUSound_Common::~UUSound_Common() = default;

long UUSound_Common::mInit(short level)
{
    long result = level == 0 ? UUBase::mInit(0) : 0;
    mSetClassName("UUSound_Common");
    return result;
}

long UUSound_Common::mDispose(short level) { return level == 0 ? UUBase::mDispose(0) : 0; }

long UUSound_Common::mPlayFile(const char*, uint8_t) { return mError(kUUERR_notImplemented); }

long UUSound_Common::mPlayNote(double, double) { return mError(kUUERR_notImplemented); }

UUSound::UUSound() : mLastPlayed(0) { mSetClassName("UUSound"); }

UUSound::~UUSound() = default;

long UUSound::mInit(short level)
{
    long result = level == 0 ? UUSound_Common::mInit(0) : 0;
    mLastPlayed = 0;
    mSetClassName("UUSound");
    return result;
}

long UUSound::mPlayFile(const char* path, uint8_t wait)
{
    mLastPlayed = path && alertsound::playFile(path, wait != 0) ? 1 : 0;
    return 0;
}

long UUSound::mPlayNote(double frequency, double seconds)
{
    mLastPlayed = alertsound::playNote(frequency, seconds) ? 1 : 0;
    return 0;
}
