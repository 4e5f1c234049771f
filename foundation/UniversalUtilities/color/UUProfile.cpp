// The UU profile object over the colour-management forwarding layer.
#include "foundation/UniversalUtilities/color/UUProfile.h"

#include "foundation/ApplicationServices.h"
#include "foundation/UniversalUtilities/UUTextParser.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

// Opens ICC profiles by path through the commonCM calls and keeps their header facts in fields
// that the getters read without touching the profile again. UUProfile_Common holds that state and
// the flows common to its subclasses, while UUProfile supplies the steps that talk to the
// colour-management layer. Opening from a file runs mOpenFile, mOpen, mOpenPath and mGetInfo in
// that order, and mClose comes before each open so that no earlier reference or header value stays
// behind. The open flag and mProfile together decide whether header facts may be read. Tag and
// ink-name reads go through mTagExists and mGetTagData.
void UULabToUTColor(const UTLABCol& lab, UTColor* color)
{
    auto channel = [](float v) -> uint16_t {
        // Both branches rise by 256 per unit and meet at 32768 for zero: -10 gives 30208, 10 gives
        // 35328, and 127.99609375 gives exactly 65535.
        const double x = v < 0 ? v * 256.0 + 32768.0 : v * 32767.0 / 127.99609375 + 32768.0;
        // Clamping comes before the cast, because converting a double outside the range of
        // uint16_t is undefined. An input of -128 lands exactly on 0, and anything lower stays
        // there.
        if (x <= 0)
            return 0;
        if (x >= 65535)
            return 65535;
        return static_cast<uint16_t>(x);
    };
    // L runs from 0 to 100 over the full 16 bits and is truncated, not rounded: 50 gives 32767.5
    // and is stored as 32767.
    double L = lab.L * 65535.0 / 100.0;
    L = L < 0 ? 0 : (L > 65535 ? 65535 : L);
    color->w[0] = static_cast<uint16_t>(L);
    color->w[1] = channel(lab.a);
    color->w[2] = channel(lab.b);
}

// ---------------------------------------------------------------- UUProfile_Common

UUProfile_Common::UUProfile_Common() : mData(nullptr) { mResetOwnLevel(); }

UUProfile_Common::~UUProfile_Common() { DisposePtr(mData); }

// Resets only what mGetInfo fills in. The open flag, path, data block and default mark are left to
// the callers.
void UUProfile_Common::mClearInfo()
{
    mDataColorSpace = mConnectionSpace = mDeviceClass = 0;
    std::memset(mDate, 0, sizeof mDate);
    mVersion = 0;
    mInternalName[0] = '\0';
}

// Disposes of mData, so that pointer must already be null or valid; the constructor therefore
// nulls it before calling here. The class name is set back to the base one too, so a subclass has
// to set its own again afterwards.
void UUProfile_Common::mResetOwnLevel()
{
    mIsOpenFlag = 0;
    mClearInfo();
    mPath.clear();
    DisposePtr(mData);
    mData = nullptr;
    mDataSize = 0;
    mDefault = 0;
    mSetClassName("UUProfile_Common");
}

long UUProfile_Common::mInit(short level)
{
    // Level 0 runs the whole chain down to UUBase; any other level resets this class's part alone
    // and answers 0.
    long result = level == 0 ? UUBase::mInit(0) : 0;
    mResetOwnLevel();
    return result;
}

long UUProfile_Common::mDispose(short level)
{
    DisposePtr(mData);
    mData = nullptr;
    mDataSize = 0;
    return level == 0 ? UUBase::mDispose(0) : 0;
}

// The path is stored before mOpen runs because UUProfile::mOpen opens by mPath and uses the bytes
// only for a null test. A null path becomes an empty one.
long UUProfile_Common::mOpenFile(const char* path)
{
    mPath = path ? path : "";
    unsigned char* bytes = nullptr;
    uint32_t length = 0;
    if (!ApplicationServices::readBinaryFile(mPath.c_str(), bytes, length))
        return 1;
    // Takes ownership of the buffer that was read, so each return below releases it.
    std::unique_ptr<unsigned char[]> owned(bytes);
    long result = mOpen(bytes, static_cast<long>(length));
    // A device link opens with 7063 and counts as not open: it is refused like any
    // class this library does not support.
    if (!mIsSupported()) {
        // mOpenPath can leave the profile reference held with the open flag at 0, as it does for a
        // device link, so the refusal must close it explicitly.
        mClose();
        return kUUERR_invalidProfile;
    }
    if (result != 0)
        mIsOpenFlag = 0;
    return result;
}

long UUProfile_Common::mOpenDefaultProfile(long selector)
{
    mClose();
    Ptr bytes = nullptr;
    long size = 0;
    long result = mLoadDefaultProfile(selector, &bytes, &size);
    if (result == 0)
        result = mOpen(bytes, size);
    // The open step "succeeds" on no bytes (the filter drops the code): only a profile
    // that is really open counts as the default one.
    if (result == 0 && mIsOpenFlag)
        mDefault = 1;
    // The bytes belong to this method whatever mOpen answered, and they are released only after
    // mOpen has returned.
    DisposePtr(bytes);
    return mIsOpenFlag ? 0 : kUUERR_invalidProfile;
}

long UUProfile_Common::mSaveToFile(const char* path, const void* bytes, long size)
{
    // The upper limit protects the 32-bit cast below, where 4294967304 bytes would wrap to 8. Null
    // bytes are accepted only with size 0, which writes an empty file.
    if (!path || !path[0] || size < 0 || size > static_cast<long>(UINT32_MAX) || (!bytes && size != 0))
        return 1;
    // Never delete first: the replacement is written aside and renamed over the target.
    return ApplicationServices::writeBinaryFile(path, bytes, static_cast<uint32_t>(size)) ? 0 : 1;
}

long UUProfile_Common::mOpen(const void*, long) { return kUUERR_notImplemented; }

long UUProfile_Common::mOpenMonitorProfile(long) { return kUUERR_notImplemented; }

// Both outputs are cleared even though nothing is loaded, so a caller that disposes of the block
// afterwards holds null and not a stale pointer.
long UUProfile_Common::mLoadDefaultProfile(long, Ptr* bytes, long* size)
{
    if (bytes)
        *bytes = nullptr;
    if (size)
        *size = 0;
    return kUUERR_notImplemented;
}

long UUProfile_Common::mClose() { return kUUERR_notImplemented; }
long UUProfile_Common::mSetQualityAndIntent(long, long) { return kUUERR_notImplemented; }
CMProfileRef UUProfile_Common::mGetProfileRef() { return nullptr; }
long UUProfile_Common::mGetInfo() { return kUUERR_notImplemented; }
long UUProfile_Common::mOpenAsFile(const UTFilePath*) { return kUUERR_notImplemented; }
long UUProfile_Common::mOpenAsFile(const char*) { return kUUERR_notImplemented; }
long UUProfile_Common::mSetInternalName(const char*) { return kUUERR_notImplemented; }
long UUProfile_Common::mGetWhitePoint(UTXYZCol*) { return kUUERR_notImplemented; }
long UUProfile_Common::mSetWhitePoint(const UTXYZCol*) { return kUUERR_notImplemented; }

long UUProfile_Common::mReadSCWTag(double* saturation, double* contrast, double* weight)
{
    if (saturation)
        *saturation = 0;
    if (contrast)
        *contrast = 0;
    if (weight)
        *weight = 0;
    return kUUERR_notImplemented;
}

long UUProfile_Common::mWriteSCWTag(double, double, double) { return kUUERR_notImplemented; }
short UUProfile_Common::mCanChangeWithSaturationContrastWeight() { return 0; }
long UUProfile_Common::mChangeWithSaturationContrastWeight(double, double, double) { return kUUERR_notImplemented; }
short UUProfile_Common::mTagExists(uint32_t) { return 0; }
long UUProfile_Common::mGetTagData(uint32_t, Ptr*, long*) { return kUUERR_notImplemented; }

// Count and all maximum names are cleared first, so the caller finds empty strings and 0 on each
// early return. Names must have room for maximum entries.
long UUProfile_Common::mGetChannelNamesFromTag(char (*names)[kUUInkNameSize], long* count, long maximum)
{
    if (count)
        *count = 0;
    if (names)
        for (long i = 0; i < maximum; ++i)
            names[i][0] = '\0';
    if (!mTagExists(UUSig("Pmtr")))
        return kUUERR_notFound;
    Ptr block = nullptr;
    long size = 0;
    // A null block and size 0 ask mGetTagData to allocate and read the whole tag, which makes this
    // method the one that must dispose of it.
    long result = mGetTagData(UUSig("Pmtr"), &block, &size);
    if (result != 0) {
        DisposePtr(block);
        return result;
    }
    long found = 0;
    // The first 8 bytes are the tag's type signature and reserved field, so text exists only
    // beyond them. With null names nothing is parsed and the count stays 0.
    if (block && size > 8 && names) {
        UUTextParser parser;
        parser.mSetText(block + 8, size - 8);
        static const char kKey[] = "InkName = \"";
        // The bound is tested before the search, so found never indexes past the caller's array. A
        // value with no closing quote ends the loop, but the names before it are kept and the
        // result is still 0.
        while (found < maximum && parser.mFindString(kKey)) {
            char value[kUUInkNameSize];
            if (parser.mGetStringBetween(nullptr, "\"", value, kUUInkNameSize - 1) != 0)
                break;
            std::snprintf(names[found], kUUInkNameSize, "%s", value);
            ++found;
        }
    }
    DisposePtr(block);
    if (count)
        *count = found;
    return 0;
}

// ---------------------------------------------------------------- UUProfile

UUProfile::UUProfile() : mProfile(nullptr) { mSetClassName("UUProfile"); }

// The qualified call names this class's own mClose, since overrides of a further subclass can no
// longer run here.
UUProfile::~UUProfile() { UUProfile::mClose(); }

long UUProfile::mInit(short level)
{
    long result = level == 0 ? UUProfile_Common::mInit(0) : 0;
    // The base reset does not know mProfile, so a reference still held from earlier use is closed
    // here. The class name follows because the base reset has overwritten it.
    UUProfile::mClose();
    mSetClassName("UUProfile");
    return result;
}

long UUProfile::mDispose(short level)
{
    UUProfile::mClose();
    return level == 0 ? UUProfile_Common::mDispose(0) : 0;
}

// A cleared device class is 0 and counts as supported. An open that fails before the header is
// read therefore keeps its own error code in mOpenFile.
bool UUProfile::mIsSupported() { return mDeviceClass != UUSig("link"); }

// Overwrites mProfile, so callers must run mClose first or the earlier reference is lost. The path
// must not be null.
long UUProfile::mOpenPath(const char* path)
{
    CMProfileLocation location{};
    location.locType = cmPathBasedProfile;
    // A path that does not fit with its NUL is refused, because a truncated one could name a
    // different file.
    if (std::strlen(path) >= sizeof location.path)
        return 1;
    std::snprintf(location.path, sizeof location.path, "%s", path);
    int32_t code = commonCMOpenProfile(&mProfile, &location);
    if (code != 0) {
        // Nulling the reference after a failure keeps a later mClose from closing something that
        // was never opened.
        mProfile = nullptr;
        return code;
    }
    // The flag has to be set before mGetInfo, which otherwise takes the profile for closed, clears
    // the fields and answers an error.
    mIsOpenFlag = 1;
    long result = mGetInfo();
    // A profile whose header says it is not one for us (a device link) counts as not open.
    if (result != 0)
        mIsOpenFlag = 0;
    return result;
}

long UUProfile::mOpen(const void* bytes, long)
{
    // Closing leaves mPath alone, which matters because the path set by mOpenFile is used a few
    // steps below.
    mClose();
    std::fprintf(stderr, "***OpenProfile:%s\n", mPath.c_str());
    if (!bytes)
        return mError(kUUERR_nilPtr);
    long result = mOpenPath(mPath.c_str());
    if (mIsOpenFlag)
        std::fprintf(stderr, "***OpenProfile OK:%s\n", mPath.c_str());
    return result;
}

long UUProfile::mOpenMonitorProfile(long) { return 0; }

long UUProfile::mLoadDefaultProfile(long, Ptr* bytes, long* size)
{
    if (bytes)
        *bytes = nullptr;
    if (size)
        *size = 0;
    return 0;
}

// May be called repeatedly: the reference and data pointer are nulled once released, so a second
// call has nothing left to free.
long UUProfile::mClose()
{
    if (mProfile)
        commonCMCloseProfile(mProfile);
    mProfile = nullptr;
    DisposePtr(mData);
    mData = nullptr;
    mDataSize = 0;
    mIsOpenFlag = 0;
    // With the flag down and the reference null, mGetInfo takes its clearing branch. It must come
    // after those resets, or the old header facts would survive; its error answer is expected and
    // ignored.
    mGetInfo();
    return 0;
}

long UUProfile::mSetQualityAndIntent(long quality, long intent)
{
    if (!mProfile)
        return mError(kUUERR_nilPtr);
    icHeader header{};
    int32_t code = commonCMGetProfileHeader(mProfile, &header);
    if (code != 0)
        return code;
    // Quality occupies bits 16 and 17, and the other flag bits are preserved. Flags 0x00030001
    // with quality 2 become 0x00020001; 99 leaves both bits as they are, and any other value
    // clears them.
    constexpr uint32_t kQualityMask = 3u << 16;
    if (quality == 1)
        header.flags = (header.flags & ~kQualityMask) | (1u << 16);
    else if (quality == 2)
        header.flags = (header.flags & ~kQualityMask) | (2u << 16);
    else if (quality != 99)
        header.flags &= ~kQualityMask;
    // An intent outside 0 to 3 keeps the one already in the header.
    if (intent >= 0 && intent <= 3)
        header.renderingIntent = static_cast<uint32_t>(intent);
    return commonCMSetProfileHeader(mProfile, &header);
}

CMProfileRef UUProfile::mGetProfileRef() { return mProfile; }

long UUProfile::mGetInfo()
{
    if (!mIsOpenFlag || !mProfile) {
        mClearInfo();
        return kUUERR_invalidProfile;
    }
    icHeader header{};
    int32_t code = commonCMGetProfileHeader(mProfile, &header);
    if (code != 0)
        return code;
    uint32_t space = header.colorSpace;
    // Generic n-colour signatures are renamed so that callers meet one spelling: 4CLR is reported
    // as CMYK and 6CLR as MCH6. Signatures not in the table pass through unchanged.
    static const struct {
        uint32_t from, to;
    } kSpaces[] = {{UUSig("4CLR"), UUSig("CMYK")},
                   {UUSig("5CLR"), UUSig("MCH5")},
                   {UUSig("6CLR"), UUSig("MCH6")},
                   {UUSig("7CLR"), UUSig("MCH7")},
                   {UUSig("8CLR"), UUSig("MCH8")}};
    for (const auto& s : kSpaces)
        if (space == s.from)
            space = s.to;
    mDataColorSpace = space;
    mConnectionSpace = header.pcs;
    mDeviceClass = header.deviceClass;
    std::memcpy(mDate, header.date, sizeof mDate);
    mVersion = header.version;
    // The device class is stored before this return because mOpenFile asks mIsSupported about it
    // afterwards. For a link the internal name stays as it was.
    if (header.deviceClass == UUSig("link"))
        return kUUERR_unsupportedVersion;
    // Starts out all zero, so if the description call writes nothing the internal name becomes
    // empty.
    char name[kUTNameSize] = {0};
    commonCMCopyProfileDescriptionString(mProfile, name);
    std::snprintf(mInternalName, sizeof mInternalName, "%s", name);
    return 0;
}

long UUProfile::mOpenAsFile(const UTFilePath* path)
{
    mClose();
    if (!path)
        return mError(kUUERR_nilPtr);
    char fsPath[kUTPathSize];
    std::snprintf(fsPath, sizeof fsPath, "%s", path->fsPath);
    // The canonical form of the file-system path, as a file reference would give it.
    std::unique_ptr<char, decltype(&std::free)> real(realpath(fsPath, nullptr), &std::free);
    // When realpath cannot resolve the path it gives null, and the path is then tried as written
    // so that the open call reports the error.
    return mOpenPath(real ? real.get() : fsPath);
}

long UUProfile::mOpenAsFile(const char* path)
{
    mClose();
    if (!path)
        return mError(kUUERR_nilPtr);
    return mOpenPath(path);
}

long UUProfile::mSetInternalName(const char*) { return 0; }

long UUProfile::mGetWhitePoint(UTXYZCol* white)
{
    if (!white)
        return kUUERR_nilPtr;
    *white = {0, 0, 0};
    if (!mIsOpenFlag || !mProfile)
        return kUUERR_invalidProfile;
    uint16_t found = 0;
    if (commonCMProfileElementExists(mProfile, UUSig("wtpt"), &found) != 0)
        return kUUERR_unknown;
    if (!found)
        return kUUERR_invalidField;
    uint32_t size = 0;
    // The first call passes no buffer and only learns the size. A white point needs 20 bytes: 8 of
    // tag header and three 4-byte numbers.
    if (commonCMGetProfileElement(mProfile, UUSig("wtpt"), &size, nullptr) != 0 || size < 20)
        return kUUERR_unknown;
    Ptr data = NewPtrClear(size);
    if (!data)
        return kUUERR_memFull;
    long result = 0;
    if (commonCMGetProfileElement(mProfile, UUSig("wtpt"), &size, data) != 0) {
        result = kUUERR_unknown;
    } else {
        int32_t v[3];
        std::memcpy(v, data + 8, sizeof v);
        // The values are signed fixed-point numbers with 16 fraction bits: 65536 is 1.0 and 63190
        // is about 0.9642.
        white->X = static_cast<float>(v[0] / 65536.0);
        white->Y = static_cast<float>(v[1] / 65536.0);
        white->Z = static_cast<float>(v[2] / 65536.0);
    }
    DisposePtr(data);
    return result;
}

long UUProfile::mSetWhitePoint(const UTXYZCol*) { return 0; }
long UUProfile::mReadSCWTag(double*, double*, double*) { return 0; }
long UUProfile::mWriteSCWTag(double, double, double) { return 0; }
short UUProfile::mCanChangeWithSaturationContrastWeight() { return 0; }
long UUProfile::mChangeWithSaturationContrastWeight(double, double, double) { return 0; }

// No open profile and a failed query both count as an absent tag.
short UUProfile::mTagExists(uint32_t signature)
{
    uint16_t found = 0;
    if (!mProfile || commonCMProfileElementExists(mProfile, signature, &found) != 0)
        return 0;
    return found ? 1 : 0;
}

long UUProfile::mGetTagData(uint32_t signature, Ptr* block, long* size)
{
    // A positive *size is taken as the number of bytes wanted, so 8 asks for just the first 8.
    // Zero, a negative value or a null size looks up the tag's full length instead.
    long wanted = size ? *size : 0;
    if (wanted <= 0) {
        uint32_t tagSize = 0;
        if (!mTagExists(signature) || commonCMGetProfileElement(mProfile, signature, &tagSize, nullptr) != 0)
            return kUUERR_notFound;
        wanted = tagSize;
    }
    if (!block)
        return 0;
    if (wanted > static_cast<long>(UINT32_MAX))
        return kUUERR_invalidObject;
    // Remembers who owns the buffer: after a failed read only one allocated here is released and
    // nulled, while a buffer from the caller is left for the caller.
    bool allocated = false;
    if (!*block) {
        *block = NewPtrClear(wanted);
        if (!*block)
            return kUUERR_memFull;
        allocated = true;
    }
    uint32_t readSize = static_cast<uint32_t>(wanted);
    if (commonCMGetProfileElement(mProfile, signature, &readSize, *block) != 0) {
        if (allocated) {
            DisposePtr(*block);
            *block = nullptr;
        }
        return kUUERR_invalidObject;
    }
    if (size)
        *size = wanted;
    return 0;
}
