// The UU colour world: up to 16 profiles chained into one transform that converts colours.
#pragma once

#include "foundation/UniversalUtilities/color/UUProfile.h"

// Profiles one world chains at most.
constexpr int kUUColorWorldMaxProfiles = 16;
// The quality that leaves a profile's header flags as they are.
constexpr long kUUQualityUnchanged = 99;

class UUColorWorld_Common : public UUBase {
public:
    UUColorWorld_Common();
    ~UUColorWorld_Common() override;

    long mInit(short level) override;
    long mDispose(short level) override;

    virtual long mBegin(long quality);
    // The profile stays the caller's; the world only refers to it.
    virtual long mAddProfile(UUProfile* profile, long intent);
    virtual long mReset();
    virtual long mEnd();
    virtual long mMatchColors(UTColor* colors, long count);
    // Turns bytes of the colour space (a signature such as 'CMYK') into a colour and,
    // when the world is ready, converts it.
    virtual long mMatch1Color(uint32_t colorSpace, const uint8_t* bytes, UTColor* color);

    short mIsReady() const { return mReady; }
    long mGetQuality() const { return static_cast<long>(mQuality); }
    long mGetProfileCount() const { return static_cast<long>(mCount); }

protected:
    void mResetOwnLevel();

    short mReady;
    int64_t mQuality;
    int64_t mCount;
    UUProfile* mProfiles[kUUColorWorldMaxProfiles];
};

class UUColorWorld : public UUColorWorld_Common {
public:
    UUColorWorld();
    ~UUColorWorld() override;

    long mInit(short level) override;
    long mDispose(short level) override;

    long mReset() override;
    long mEnd() override;
    long mMatchColors(UTColor* colors, long count) override;
    long mMatch1Color(uint32_t colorSpace, const uint8_t* bytes, UTColor* color) override;

private:
    void mDisposeWorld();

    CMWorldRef mWorld;
};
