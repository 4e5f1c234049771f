// The generic plug-in object: record life cycle, the manifest reader, set-up through the
// entry routine, taking a record over, and calls to the host.
#include "foundation/Plugins/UUPlugin_Common.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/UniversalUtilities/UUError.h"
#include "foundation/UniversalUtilities/UUFile.h"
#include "foundation/UniversalUtilities/UUTextParser.h"
#include "foundation/logz.h"
#include "foundation/utils.h"
#include "platform/macmemory/MacMemory.h"

namespace {

logz gPluginLog("UUPlugin");

constexpr int64_t kDefaultDelay = 50;

// The value after key up to the line end, at most maxChars characters. A key whose line
// has no line end after it counts as absent.
bool manifestValue(UUTextParser& text, const char* key, const char* lineEnd, char* value, long maxChars)
{
    text.mSetPos(0);
    return text.mGetStringBetween(key, lineEnd, value, maxChars) == 0;
}

// A value the manifest holds but that cannot be read keeps the default; the log names
// the manifest's file and line so the author can find it.
void refusedValue(const UUTextParser& text, const char* key, const char* value)
{
    gPluginLog.printf("%s: plug-in manifest value refused: %s%s\n", text.mWhere(text.mGetLastStart()).c_str(), key,
                      value);
}

// A record the plug-in holds made `next`: the one it held is freed unless it was borrowed, and
// `borrowed` says whether the new one is.
template <class Record>
void holdRecord(Record*& held, int64_t& heldBorrowed, Record* next, int64_t borrowed)
{
    if (!heldBorrowed)
        DisposePtr(static_cast<Ptr>(static_cast<void*>(held)));
    held = next;
    heldBorrowed = borrowed;
}

// A whole number the manifest holds after key, in `number`; false when there is none, and
// refused (the default kept) when the value does not read as one.
bool manifestNumber(UUTextParser& text, const char* key, const char* lineEnd, char* value, long maxChars, int& number)
{
    if (!manifestValue(text, key, lineEnd, value, maxChars))
        return false;
    if (std::sscanf(value, "%d", &number) == 1)
        return true;
    refusedValue(text, key, value);
    return false;
}

} // namespace

UUPlugin_Common::UUPlugin_Common() : mRecord(nullptr), mKindRecord(nullptr) { UUPlugin_Common::mResetOwnLevel(); }

UUPlugin_Common::~UUPlugin_Common() { mReleaseRecords(); }

void UUPlugin_Common::mResetOwnLevel()
{
    mPluginIndex = -1;
    mImplementationVersion = 0.0;
    mImplementationSide = 0;
    mEntryRoutine = nullptr;
    mFrameworkVersion = 1.0;
    mRecordBorrowed = 0;
    mRecordSize = kUTPluginRecordSize;
    mRecord = reinterpret_cast<UTPlugin_data*>(NewPtrClear(kUTPluginRecordSize));
    mInterfaceVersion = 0.0;
    mKindRecordBorrowed = 0;
    mKindRecordSize = 0;
    mKindRecord = nullptr;
    mKindCode = kUUPluginKind_Generic;
    mSetClassName("UUPlugin_Common");
}

void UUPlugin_Common::mReleaseRecords()
{
    holdRecord(mRecord, mRecordBorrowed, static_cast<UTPlugin_data*>(nullptr), 0);
    holdRecord(mKindRecord, mKindRecordBorrowed, static_cast<void*>(nullptr), 0);
}

long UUPlugin_Common::mInit(short level)
{
    long result = 0;
    if (level == 0)
        result = UUBase::mInit(0);
    mReleaseRecords();
    mResetOwnLevel();
    return result;
}

long UUPlugin_Common::mDispose(short level)
{
    mReleaseRecords();
    if (level == 0)
        UUBase::mDispose(0);
    return 0;
}

short UUPlugin_Common::mErrorString(long code, char* text)
{
    UUError error;
    return error.mErrorString(code, text);
}

void UUPlugin_Common::mDontDisposeBundle() {}

long UUPlugin_Common::mUnload() { return mError(kUUERR_notImplemented); }

long UUPlugin_Common::mEnableDebug(long value)
{
    if (mRecord)
        mRecord->debug = value;
    return 0;
}

long UUPlugin_Common::mSetCallback(UTPlugin_CallbackProc callback)
{
    if (mRecord)
        mRecord->callback = callback;
    return 0;
}

long UUPlugin_Common::mPlaySound(long) { return 0; }

long UUPlugin_Common::mPlaySoundFile(const char*, short) { return 0; }

long UUPlugin_Common::mPlayNote(double a, double b)
{
    if (!mRecord)
        return mError(kUUERR_nilPtr);
    std::memset(&mRecord->pb, 0, sizeof mRecord->pb);
    mRecord->pb.noteA = a;
    mRecord->pb.noteB = b;
    return mCallback(kUTPluginCallback_PlayNote);
}

long UUPlugin_Common::mSetPath(const char* folder)
{
    if (!mRecord)
        return mError(kUUERR_nilPtr);
    copyBounded(mRecord->folderPath, folder, kUTPluginPathSize - 1);
    return 0;
}

void UUPlugin_Common::mJoinToFolder(const char* value, char* path)
{
    UUFile file;
    char joined[kUTPathSize];
    file.mMakeFullPath(mRecord->folderPath, value, joined);
    copyBounded(path, joined, kUTPluginPathSize - 1);
}

long UUPlugin_Common::mReadManifest(const char* appCode)
{
    if (!mRecord)
        return mError(kUUERR_nilPtr);
    if (!appCode)
        appCode = "*ALL*";

    char manifestPath[kUTPluginPathSize];
    mJoinToFolder(kUUPluginManifestName, manifestPath);
    UUTextParser text;
    text.mSetText(manifestPath); // a missing manifest reads as an empty text

    const char* body = text.mGetTextPtr() ? text.mGetTextPtr() : "";
    const char* lineEnd = std::strstr(body, "\r\n") ? "\r\n" : std::strchr(body, '\r') ? "\r" : "\n";

    constexpr long kNameChars = kUTPluginNameSize - 1;
    constexpr long kPathChars = kUTPluginPathSize - 1;
    char value[kUTPluginPathSize];

    if (manifestValue(text, "Name = ", lineEnd, value, kNameChars))
        copyBounded(mRecord->name, value, kNameChars);
    if (manifestValue(text, "UIName = ", lineEnd, value, kNameChars))
        copyBounded(mRecord->uiName, value, kNameChars);
    else
        copyBounded(mRecord->uiName, mRecord->name, kNameChars);

    // A file the manifest names relative to the bundle's folder; empty when it names none.
    const auto bundleFile = [&](const char* key, char* path) {
        path[0] = '\0';
        if (manifestValue(text, key, lineEnd, value, kPathChars))
            mJoinToFolder(value, path);
    };
    bundleFile("Image = ", mRecord->imagePath);
    bundleFile("Top View Image = ", mRecord->topViewImagePath);

    mRecord->hotSpotX = mRecord->hotSpotY = 0;
    int x = 0, y = 0;
    if (manifestValue(text, "Hot Spot = ", lineEnd, value, kPathChars)) {
        if (std::sscanf(value, "%d,%d", &x, &y) == 2) {
            mRecord->hotSpotX = static_cast<int16_t>(x);
            mRecord->hotSpotY = static_cast<int16_t>(y);
        } else {
            refusedValue(text, "Hot Spot = ", value);
        }
    }
    int number = 0;
    mRecord->delay = kDefaultDelay;
    if (manifestNumber(text, "Delay = ", lineEnd, value, kPathChars, number))
        mRecord->delay = number;
    mRecord->delayPortrait = mRecord->delay;
    if (manifestNumber(text, "DelayPortrait = ", lineEnd, value, kPathChars, number))
        mRecord->delayPortrait = number;
    mRecord->automatic = 0;
    if (manifestNumber(text, "Automatic = ", lineEnd, value, kPathChars, number))
        mRecord->automatic = number == 1 ? 1 : 0;
    mRecord->loadCalibration[0] = '\0';
    if (manifestValue(text, "LoadCalibration = ", lineEnd, value, kPathChars))
        copyBounded(mRecord->loadCalibration, value, kPathChars);
    bundleFile("LoadCalibrationFile = ", mRecord->loadCalibrationFile);
    bundleFile("MAC/Executable = ", mRecord->executablePath);

    if (manifestValue(text, "AppCodes = ", lineEnd, value, kPathChars) && value[0] &&
        std::strcmp(appCode, "*ALL*") != 0 && !std::strstr(value, "*ALL*") && !std::strstr(value, appCode)) {
        if (mRecord->debug)
            mDebugMessagef("<%s> not in <%s>, plugin <%s> skipped.", appCode, value, mRecord->name);
        return kUUERR_invalid;
    }
    return 0;
}

long UUPlugin_Common::mPreparePlugin()
{
    if (!mRecord)
        return mError(kUUERR_nilPtr);
    mRecord->recordSize = mRecordSize;
    mRecord->kindRecordSize = mKindRecordSize;
    mRecord->frameworkVersion = mFrameworkVersion;
    mRecord->interfaceVersion = mInterfaceVersion;

    const long result = mMain(kUTPluginSelector_Setup);
    if (mError(result))
        return result;
    // A set-up that left no implementation-side record behind failed, whatever the
    // filter made of its result: the host would otherwise drive an empty record.
    UTPlugin_data* shared = mRecord->implRecord;
    if (!shared || !mRecord->implObject)
        return result ? result : kUUERR_notInitialized;

    void* sharedKind = mRecord->kindRecord;
    const int64_t sharedKindSize = mRecord->kindRecordSize;
    if (shared != mRecord)
        holdRecord(mRecord, mRecordBorrowed, shared, 1);
    mRecordSize = shared->recordSize;
    if (sharedKind != mKindRecord)
        holdRecord(mKindRecord, mKindRecordBorrowed, sharedKind, 1);
    mKindRecordSize = sharedKindSize;
    mRecord->hostObject = this;

    mPrepareInterface();
    return result;
}

long UUPlugin_Common::mInitFeatures() { return 0; }

long UUPlugin_Common::mPrepareInterface() { return mError(kUUERR_notImplemented); }

long UUPlugin_Common::mAdjustDataStorage(UTPlugin_data* hostRecord)
{
    if (!hostRecord || !mRecord)
        return mError(kUUERR_nilPtr);

    // The record: the larger of the two sizes; the host's contents copied in.
    const int64_t hostSize = std::max<int64_t>(hostRecord->recordSize, 0);
    const int64_t size = std::max(hostSize, mRecordSize);
    UTPlugin_data* record = mRecord;
    if (size != mRecordSize) {
        record = reinterpret_cast<UTPlugin_data*>(NewPtrClear(size));
        if (!record)
            return mError(kUUERR_memFull);
    }
    // A host that names no size is taken to have the record of this framework.
    std::memmove(record, hostRecord, hostSize ? hostSize : kUTPluginRecordSize);
    hostRecord->recordSize = size;
    record->recordSize = size;

    // The kind record: the larger size, keeping this object's own contents.
    const int64_t hostKindSize = std::max<int64_t>(hostRecord->kindRecordSize, 0);
    const int64_t kindSize = std::max(hostKindSize, mKindRecordSize);
    void* kindRecord = mKindRecord;
    if (kindSize != mKindRecordSize) {
        kindRecord = NewPtrClear(kindSize);
        if (!kindRecord) {
            if (record != mRecord)
                DisposePtr(reinterpret_cast<Ptr>(record));
            return mError(kUUERR_memFull);
        }
        if (mKindRecord && mKindRecordSize > 0)
            std::memcpy(kindRecord, mKindRecord, mKindRecordSize);
    }
    hostRecord->kindRecordSize = kindSize;
    record->kindRecordSize = kindSize;

    if (record != mRecord) {
        holdRecord(mRecord, mRecordBorrowed, record, 0);
        mRecordSize = size;
    }
    if (kindRecord != mKindRecord) {
        holdRecord(mKindRecord, mKindRecordBorrowed, kindRecord, 0);
        mKindRecordSize = kindSize;
    }

    for (UTPlugin_data* r : {hostRecord, mRecord}) {
        copyBounded(r->className, mGetClassName(), kUTPluginNameSize - 1);
        r->frameworkVersion = mFrameworkVersion;
        r->implRecord = mRecord;
        r->interfaceVersion = mInterfaceVersion;
        r->kindRecord = mKindRecord;
        r->implVersion = mImplementationVersion;
        r->implObject = this;
    }
    return 0;
}

void UUPlugin_Common::mReleaseKindRecord()
{
    holdRecord(mKindRecord, mKindRecordBorrowed, static_cast<void*>(nullptr), 0);
}

void* UUPlugin_Common::mAllocateKindRecord(int64_t size)
{
    mReleaseKindRecord();
    mKindRecordSize = size;
    mKindRecord = NewPtrClear(size);
    return mKindRecord;
}

long UUPlugin_Common::mShowError(long code)
{
    if (code == 0 || code == kUUERR_userCanceled)
        return code;
    char text[kUUErrorStringSize] = {};
    if (!mErrorString(code, text) || !*text)
        std::snprintf(text, sizeof text, "%ld", code);
    mShowErrorAlert(text);
    return code;
}

void UUPlugin_Common::mShowErrorAlert(const char* text)
{
    if (!mRecord)
        return;
    // The message block: a marker word, the cleared parameters, the kind words, the
    // title, the text and the first button.
    uint8_t* base = reinterpret_cast<uint8_t*>(mRecord);
    const int64_t marker = -1;
    std::memcpy(base + 3956, &marker, sizeof marker);
    std::memset(base + 3976, 0, 2536);
    const int32_t kinds[2] = {1, 2};
    std::memcpy(base + 3968, kinds, sizeof kinds);
    copyBounded(reinterpret_cast<char*>(base + 4232), "Sorry, an error occurred.", 255);
    copyBounded(reinterpret_cast<char*>(base + 4488), text, 511);
    copyBounded(reinterpret_cast<char*>(base + 5000), "OK", 255);
    mCallback(kUTPluginCallback_ModalMessage);
}

long UUPlugin_Common::mCallback(long selector)
{
    if (!mRecord)
        return mError(kUUERR_nilPtr);
    if (!mRecord->callback)
        return 0;
    if (selector == kUTPluginCallback_ModalMessage && mRecord->modalMessagesDisabled)
        return 0;
    if ((selector == kUTPluginCallback_ModelessMessage || selector == kUTPluginCallback_ModelessMessage2) &&
        mRecord->modelessMessagesDisabled)
        return 0;
    return mRecord->callback(mRecord, selector);
}

UUPlugin_Common* UUPlugin_Common::mNew() { return nullptr; }

long UUPlugin_Common::mMain(long) { return mError(kUUERR_notImplemented); }

long UUPlugin_Common::mGetSelectorDescription(long selector, char* text)
{
    if (!text)
        return 0;
    const char* description = selector == kUTPluginSelector_Setup      ? "Setup"
                              : selector == kUTPluginSelector_ShutDown ? "ShutDown"
                                                                       : "";
    copyBounded(text, description, kUUPluginDescriptionSize - 1);
    return 0;
}

long UUPlugin_Common::mDisableModalMessage(short flag)
{
    if (mRecord)
        mRecord->modalMessagesDisabled = flag ? 1 : 0;
    return 0;
}

long UUPlugin_Common::mDisableModelessMessage(short flag)
{
    if (mRecord)
        mRecord->modelessMessagesDisabled = flag ? 1 : 0;
    return 0;
}
