// The UU sound object: plays a sound file or a note through the platform's alert sound.
#pragma once

#include <cstdint>

#include "foundation/UniversalUtilities/UUBase.h"

class UUSound_Common : public UUBase {
public:
    UUSound_Common();
    ~UUSound_Common() override;

    long mInit(short level) override;
    long mDispose(short level) override;

    virtual long mPlayFile(const char* path, uint8_t wait);
    virtual long mPlayNote(double frequency, double seconds);
};

class UUSound : public UUSound_Common {
public:
    UUSound();
    ~UUSound() override;

    long mInit(short level) override;

    // The desktop has no alert sound service here: nothing plays and the result is 0, as
    // callers expect of a sound they cannot wait on. mPlayed() tells whether it played.
    long mPlayFile(const char* path, uint8_t wait) override;
    long mPlayNote(double frequency, double seconds) override;

    bool mPlayed() const { return mLastPlayed != 0; }

private:
    int64_t mLastPlayed;
};
