// The UU colour world over the forwarding layer's profile chains.
#include "foundation/UniversalUtilities/color/UUColorWorld.h"

#include <cstddef>
#include <cstring>
#include <vector>

// ---------------------------------------------------------------- UUColorWorld_Common

UUColorWorld_Common::UUColorWorld_Common() { mResetOwnLevel(); }

UUColorWorld_Common::~UUColorWorld_Common() = default;

// Both the constructor and mInit come through here. The profile pointers are only cleared, not
// deleted, because the profiles belong to the caller.
void UUColorWorld_Common::mResetOwnLevel()
{
    mReady = 0;
    mQuality = kUUQualityUnchanged;
    mCount = 0;
    std::memset(mProfiles, 0, sizeof mProfiles);
    mSetClassName("UUColorWorld_Common");
}

long UUColorWorld_Common::mInit(short level)
{
    // Level 0 runs the base class's initialisation too; another level resets only the fields of
    // this class.
    long result = level == 0 ? UUBase::mInit(0) : 0;
    mResetOwnLevel();
    return result;
}

long UUColorWorld_Common::mDispose(short level) { return level == 0 ? UUBase::mDispose(0) : 0; }

// The reset has to come first: UUColorWorld's mReset puts the quality back to kUUQualityUnchanged
// and would wipe a value stored before it.
long UUColorWorld_Common::mBegin(long quality)
{
    mReset();
    mQuality = quality;
    return 0;
}

// The profile object itself is changed: it takes the quality given to mBegin and this intent.
// Profiles are chained in the order they are added.
long UUColorWorld_Common::mAddProfile(UUProfile* profile, long intent)
{
    if (!profile)
        return mError(kUUERR_invalidObject);
    if (mCount >= kUUColorWorldMaxProfiles)
        return mError(kUUERR_listFull);
    // The profile is stored only when mError lets the result through as 0, but the caller receives
    // the unfiltered result.
    long result = profile->mSetQualityAndIntent(static_cast<long>(mQuality), intent);
    if (mError(result) == 0)
        mProfiles[mCount++] = profile;
    return result;
}

// The common class has no transform of its own, so these four answer kUUERR_notImplemented until a
// subclass overrides them.
long UUColorWorld_Common::mReset() { return kUUERR_notImplemented; }
long UUColorWorld_Common::mEnd() { return kUUERR_notImplemented; }
long UUColorWorld_Common::mMatchColors(UTColor*, long) { return kUUERR_notImplemented; }
long UUColorWorld_Common::mMatch1Color(uint32_t, const uint8_t*, UTColor*) { return kUUERR_notImplemented; }

// ---------------------------------------------------------------- UUColorWorld

UUColorWorld::UUColorWorld() : mWorld(nullptr) { mSetClassName("UUColorWorld"); }

UUColorWorld::~UUColorWorld() { mDisposeWorld(); }

void UUColorWorld::mDisposeWorld()
{
    if (mWorld)
        commonCWDisposeColorWorld(mWorld);
    mWorld = nullptr;
}

long UUColorWorld::mInit(short level)
{
    long result = level == 0 ? UUColorWorld_Common::mInit(0) : 0;
    mDisposeWorld();
    // The common class's reset has written its own class name, so this one is set again.
    mSetClassName("UUColorWorld");
    return result;
}

long UUColorWorld::mDispose(short level)
{
    mDisposeWorld();
    mReady = 0;
    return level == 0 ? UUColorWorld_Common::mDispose(0) : 0;
}

long UUColorWorld::mReset()
{
    mDisposeWorld();
    mReady = 0;
    mQuality = kUUQualityUnchanged;
    mCount = 0;
    std::memset(mProfiles, 0, sizeof mProfiles);
    return 0;
}

// Turns the added profiles into one transform. A world from an earlier mEnd is released first, and
// mReady stays 0 unless the new one is built.
long UUColorWorld::mEnd()
{
    mDisposeWorld();
    mReady = 0;
    const size_t n = static_cast<size_t>(mCount);
    // The set ends in a run of entries, one per profile; build it in aligned storage.
    const size_t bytes = offsetof(NCMConcatProfileSet, profileSpecs) + (n ? n : 1) * sizeof(NCMConcatProfileSpec);
    // The division rounds up to whole units: with 16-byte units, 40 bytes take (40 + 15) / 16 = 3
    // units. The vector also starts out zeroed.
    std::vector<std::max_align_t> storage((bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t));
    auto* set = reinterpret_cast<NCMConcatProfileSet*>(storage.data());
    set->cmm = 0x30303030; // "0000"
    set->flags = 0;
    set->flagsMask = 0;
    set->profileCount = static_cast<uint32_t>(n);
    NCMConcatProfileSpec* specs = set->profileSpecs;
    for (size_t i = 0; i < n; ++i) {
        specs[i].renderingIntent = 0;
        specs[i].transformTag = 0;
        specs[i].profile = mProfiles[i]->mGetProfileRef();
    }
    long result = commonNCWConcatColorWorld(&mWorld, set, nullptr, nullptr);
    if (mError(result) == 0 && mWorld)
        mReady = 1;
    return result;
}

// The colours are converted in place. The world is checked before the count, so a world that is
// not ready reports an error even for an empty list.
long UUColorWorld::mMatchColors(UTColor* colors, long count)
{
    if (!mReady || !mWorld)
        return mError(kUUERR_invalidColorWorld);
    if (!colors || count <= 0)
        return 0;
    // Only the low 16 bits count, read as a signed number: 0xFFCE becomes -50.
    return static_cast<int16_t>(commonCWMatchColors(mWorld, colors, static_cast<uint32_t>(count)));
}

// The multi-channel spaces read eight bytes, even for MCH5, so the caller must supply that many.
long UUColorWorld::mMatch1Color(uint32_t colorSpace, const uint8_t* bytes, UTColor* color)
{
    if (!bytes || !color)
        return mError(kUUERR_nilPtr);
    const bool multi = colorSpace == UUSig("MCH5") || colorSpace == UUSig("MCH6") || colorSpace == UUSig("MCH7") ||
                       colorSpace == UUSig("MCH8");
    if (!mReady) {
        // No world: an RGB view of the bytes for a preview.
        if (colorSpace == UUSig("CMYK")) {
            // Multiplying by 257 repeats the byte in both halves of the word, and the complement
            // turns ink into light: 0x80 gives 0x8080, then 0x7F7F. The fourth byte, black, plays
            // no part in this view.
            for (int i = 0; i < 3; ++i)
                color->w[i] = static_cast<uint16_t>(~(bytes[i] * 257u));
        } else if (multi) {
            for (int i = 0; i < 8; ++i)
                color->b[i] = static_cast<uint8_t>(~bytes[i]);
        } else {
            for (int i = 0; i < 3; ++i)
                color->w[i] = static_cast<uint16_t>(bytes[i] * 257u);
        }
        return 0;
    }
    if (colorSpace == UUSig("CMYK")) {
        for (int i = 0; i < 4; ++i)
            color->w[i] = static_cast<uint16_t>(bytes[i] * 257u);
    } else if (colorSpace == UUSig("RGB ")) {
        for (int i = 0; i < 3; ++i)
            color->w[i] = static_cast<uint16_t>(bytes[i] * 257u);
    } else if (multi) {
        std::memcpy(color->b, bytes, 8);
    } else if (colorSpace == UUSig("GRAY")) {
        color->w[0] = static_cast<uint16_t>(bytes[0] * 257u);
    } else if (colorSpace == UUSig("Lab ")) {
        // The a and b bytes are signed, so 0xFF means -1. They go through the Lab conversion with
        // a lightness of 0, and only their two words are taken from it; the lightness byte is
        // scaled directly, 255 to 65535.
        UTColor lab{};
        UULabToUTColor({0.0f, static_cast<float>(static_cast<int8_t>(bytes[1])),
                        static_cast<float>(static_cast<int8_t>(bytes[2]))},
                       &lab);
        color->w[0] = static_cast<uint16_t>(bytes[0] * 257u);
        color->w[1] = lab.w[1];
        color->w[2] = lab.w[2];
    }
    return mError(static_cast<int16_t>(commonCWMatchColors(mWorld, color, 1)));
}
