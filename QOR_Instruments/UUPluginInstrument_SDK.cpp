// The vendor-library plug-ins' shared helpers.
#include "QOR_Instruments/UUPluginInstrument_SDK.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <thread>

#include "Profiling/deltaE.h"
#include "platform/vendorsdk/vendorSdk.h"

namespace {

// Positions in the shared record of the message block (see mShowError).
constexpr size_t kMessageMarker = 3956;
// Two 4-byte words fill 3968 to 3975, so they end exactly where the cleared range starts at 3976
// and the clear cannot wipe them.
constexpr size_t kMessageKinds = 3968;
constexpr size_t kMessageCleared = 3976;
// The clear covers 3976 to 6511, so the record must be at least 6512 bytes long.
constexpr size_t kMessageClearedSize = 2536;
// The text areas lie back to back inside the cleared range: the title runs 4232 + 256 = 4488, the
// text 4488 + 512 = 5000, the first button 5000 + 64 = 5064, and the second ends at 5128. Changing
// one size or position means changing the ones after it.
constexpr size_t kMessageTitle = 4232;
constexpr size_t kMessageText = 4488;
constexpr size_t kMessageFirstButton = 5000;
constexpr size_t kMessageSecondButton = 5064;
constexpr size_t kTitleSize = 256;
constexpr size_t kTextSize = 512;
constexpr size_t kButtonSize = 64;
constexpr int32_t kFirstButtonAnswer = 2;

// A zero or negative wait returns at once, so callers may pass a computed pause without testing it
// first.
void sleepFor(long milliseconds)
{
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace

// Waits in these helpers go through this pointer, never straight to sleepFor, so one assignment
// changes the timing of everything that shares it. It must never be null, as it is called without
// a test.
void (*instrumentWait)(long milliseconds) = sleepFor;

bool UUPluginInstrument_SDK::mButtonWasPressed() { return false; }

long UUPluginInstrument_SDK::mSetMeasurementType(long) { return mCheckConnected(); }

long UUPluginInstrument_SDK::mGetMeasurement(XYZCol* xyz, SPECTRUM* spectrum)
{
    return mGetStoredMeasurement(xyz, spectrum, false);
}

long UUPluginInstrument_SDK::mPrompt(const char* title, const char* text, const char* firstButton,
                                     const char* secondButton)
{
    if (!mRecord)
        return 0;
    // The block is addressed by byte offset from the start of the record, not through named
    // fields, so any change to the record's layout has to be matched in the positions above.
    uint8_t* base = reinterpret_cast<uint8_t*>(mRecord);
    const int64_t marker = -1;
    // Copied byte by byte because offset 3956 is not a multiple of 8, so a direct 64-bit store
    // could be misaligned.
    std::memcpy(base + kMessageMarker, &marker, sizeof marker);
    // The clear has to come before the four text copies, since all of them land inside this range.
    // It also removes what is left of a longer text from an earlier message.
    std::memset(base + kMessageCleared, 0, kMessageClearedSize);
    const int32_t kinds[2] = {3, 2};
    std::memcpy(base + kMessageKinds, kinds, sizeof kinds);
    vendorSdk_copyText(reinterpret_cast<char*>(base + kMessageTitle), kTitleSize, title);
    vendorSdk_copyText(reinterpret_cast<char*>(base + kMessageText), kTextSize, text);
    vendorSdk_copyText(reinterpret_cast<char*>(base + kMessageFirstButton), kButtonSize, firstButton);
    vendorSdk_copyText(reinterpret_cast<char*>(base + kMessageSecondButton), kButtonSize, secondButton);
    // The block is filled in even when there is no host to ask. The 0 answered then differs from
    // 2, so callers here that wait for the first button treat it as a cancel.
    if (!mRecord->callback)
        return 0;
    mCallback(kUTPluginCallback_ModalMessage);
    return mRecord->pb.messageState;
}

bool UUPluginInstrument_SDK::mPollHost()
{
    if (!mRecord || !mRecord->callback)
        return false;
    // Reset before the call, because prompts answer through the same field: a leftover 1 would
    // otherwise read as a request to interrupt.
    mRecord->pb.messageState = 0;
    mCallback(kINSTCallback_Polled);
    return mRecord->pb.messageState == 1;
}

void UUPluginInstrument_SDK::mMeasuredHost()
{
    if (mRecord && mRecord->callback)
        mCallback(kINSTCallback_Measured);
}

// The record must exist and the measurement must have been started. mCheckMeasurement is the step
// that has to make the ready flag true; this loop only polls and never sets it.
long UUPluginInstrument_SDK::mFinishMeasure(XYZCol* xyz, SPECTRUM* spectrum)
{
    while (!mInstrument->ready) {
        const long checked = mCheckMeasurement();
        mInstrument->lastCheckResult = checked;
        // Tested after the check, since the user may abort while the check is running, and before
        // the check's own code, so that an abort wins over a failure.
        if (mAborted())
            return kINST_aborted;
        // Both 0 and "not ready" mean poll again. A failure that still left a result ready does
        // not end the loop here; the result is fetched below.
        if (checked && checked != kINST_measurementNotReady && !mInstrument->ready)
            return checked;
        // The host is asked even after the check that made the result ready, so an interrupt at
        // that moment still discards the reading.
        if (mPollHost())
            return mError(kUUERR_interrupted);
        ++mInstrument->pollCount;
    }
    const long result = mGetMeasurement(xyz, spectrum);
    if (result == 0)
        mMeasuredHost();
    return result;
}

long UUPluginInstrument_SDK::mRequireSdk(vendorSdk& sdk)
{
    // Written on each call, in both directions, so an earlier failure does not stick once the
    // library can be used.
    mFoundNoDeviceNorLibrary = !sdk.usable();
    if (!mFoundNoDeviceNorLibrary)
        return 0;
    std::fprintf(stderr, "%s: no device (%s)\n", sdk.sdkName().c_str(), sdk.loadError().c_str());
    if (mInstrument)
        mInstrument->connected = 0;
    return mError(kINST_notConnected);
}

// The three outcomes are a definite true, a definite false and "not known". An empty answer also
// guarantees that the record exists, which the callers rely on when they use mInstrument without
// testing it again.
std::optional<bool> UUPluginInstrument_SDK::mConnectionKnown()
{
    if (!mInstrument)
        return false;
    if (mInstrument->connected)
        return true;
    if (mAborted())
        return false;
    return std::nullopt;
}

bool UUPluginInstrument_SDK::mConnectOnDemand(const std::function<bool()>& deviceOpen)
{
    // The condition asks whether there is an answer, not whether it is true; a known false returns
    // here as well.
    if (const std::optional<bool> known = mConnectionKnown())
        return *known;
    if (!deviceOpen())
        mConnect();
    // The device is asked again and mConnect's result is not used, so the flag follows what is
    // really open.
    mInstrument->connected = deviceOpen();
    return mInstrument->connected;
}

bool UUPluginInstrument_SDK::mProbeByConnecting()
{
    if (const std::optional<bool> known = mConnectionKnown())
        return *known;
    const long result = mConnect();
    mDisconnect();
    // Set after mDisconnect so that the outcome of the probe is what stays in the flag. A 1 here
    // means the device could be reached, not that a connection is being held.
    mInstrument->connected = result == 0;
    return mInstrument->connected;
}

void UUPluginInstrument_SDK::mSetText(char* area, size_t areaSize, const std::string& text)
{
    // The count includes the terminating zero that c_str() supplies, hence the + 1.
    vendorSdk_copyText(area, areaSize, text.c_str(), text.size() + 1);
}

// The features are copied into a vector because an initializer list's array does not outlive the
// call. The name is kept as a pointer only, so it must outlive the object, as a string literal
// does.
UUPluginInstrument_SDK::UUPluginInstrument_SDK(const char* className, std::initializer_list<long> features,
                                               bool listFeatures)
    : mOwnClassName(className), mOwnFeatures(features), mListFeatures(listFeatures)
{
    mSetClassName(className);
}

long UUPluginInstrument_SDK::mInit(short level)
{
    long result = 0;
    if (level == 0)
        result = UUPluginInstrument::mInit(0);
    mSetClassName(mOwnClassName);
    // A virtual call: a plug-in that overrides mInitFeatures gets its own version run here. It
    // runs even when the base set-up failed, and its answer is not passed on.
    mInitFeatures();
    return result;
}

long UUPluginInstrument_SDK::mInitFeatures()
{
    for (long feature : mOwnFeatures)
        mSetFeature(feature);
    if (mListFeatures && mRecord && mRecord->debug)
        mDumpFeatures(0);
    return 0;
}

long UUPluginInstrument_SDK::mGetColorimeterInfo(bool recordRequired)
{
    if (mAborted())
        return kINST_aborted;
    if (!mInstrument)
        return recordRequired ? mError(kUUERR_nilPtr) : 0;
    constexpr size_t kInfoStart = offsetof(UTInstrument_data, serialNumber);
    constexpr size_t kInfoEnd = offsetof(UTInstrument_data, infoRest) + sizeof(UTInstrument_data::infoRest);
    static_assert(kInfoEnd - kInfoStart == 1536);
    // The clear starts at serialNumber but runs on through the neighbouring fields up to the end
    // of infoRest. The assertion above stops the build if a layout change alters that span.
    std::memset(mInstrument->serialNumber, 0, kInfoEnd - kInfoStart);
    mSetText(mInstrument->date1, sizeof mInstrument->date1, "Feb 10, 2006");
    mSetText(mInstrument->date2, sizeof mInstrument->date2, "Feb 11, 2006");
    return 0;
}

long UUPluginInstrument_SDK::mMarkTestValue() { return mKeepInRecord(&UTInstrument_data::testValue, 17.5); }

bool UUPluginInstrument_SDK::mKeepConnected(bool deviceOpen)
{
    if (!mInstrument)
        return false;
    if (mAborted())
        return true;
    mInstrument->connected = deviceOpen;
    return mInstrument->connected;
}

bool UUPluginInstrument_SDK::mRecordUsable(long& answer)
{
    // Without a record the answer passes mError's filter, which may make it 0: the caller
    // must still end here.
    if (!mInstrument) {
        answer = mError(kUUERR_nilPtr);
        return false;
    }
    if (mAborted()) {
        answer = kINST_aborted;
        return false;
    }
    return true;
}

bool UUPluginInstrument_SDK::mOpenStart(long& answer)
{
    if (!mRecordUsable(answer))
        return false;
    // Without this, a result left from the previous measurement would end mFinishMeasure's loop
    // before any new check was made.
    mInstrument->ready = 0;
    mPlaySound("measureStartSound", false, 0.0, 0.0);
    return true;
}

long UUPluginInstrument_SDK::mMeasureWithAmbientHead(XYZCol* xyz, SPECTRUM* spectrum, long number, int& ambientFlag)
{
    if (mAborted())
        return kINST_aborted;
    if (const long result = mBeginMeasure(xyz, spectrum, number))
        return result;
    if (mPrompt("Ambient Light Mode", "Please put the ambient light head on the instrument.", "OK", "Cancel") != 2)
        return mError(kUUERR_userCanceled);
    ambientFlag = 1;
    const long started = mStartMeasurement();
    // Cleared before the start's result is looked at, so a failed start cannot leave later
    // measurements in ambient mode.
    ambientFlag = 0;
    if (started)
        return started;
    return mFinishMeasure(xyz, spectrum);
}

float UUPluginInstrument_SDK::mSettleDifference(const XYZCol& first, const XYZCol& second)
{
    LABCol a{}, b{};
    XYZ2Lab(first, &a);
    XYZ2Lab(second, &b);
    return DeltaE(a, b, nullptr);
}

// With differences of 0.5 and then 0.1, the second further reading settles the loop: taken is 2
// and reading holds that second one. A maxRepeats of 0 takes nothing and answers 0.
long UUPluginInstrument_SDK::mSettle(XYZCol& reading, const std::function<long(XYZCol&)>& readNext, int maxRepeats,
                                     int* repeats)
{
    int taken = 0;
    long result = 0;
    while (taken < maxRepeats) {
        if (mAborted()) {
            result = kINST_aborted;
            break;
        }
        XYZCol next{0.0f, 0.0f, 0.0f};
        result = readNext(next);
        if (result)
            break;
        // Only successful readings are counted, and reading is replaced only after this point, so
        // a failure leaves the last good value in place.
        ++taken;
        const float difference = mSettleDifference(reading, next);
        reading = next;
        if (difference < kSettleDeltaE)
            break;
    }
    if (repeats)
        *repeats = taken;
    return result;
}

long UUPluginInstrument_SDK::mSettleReadings(XYZCol& current, long& result,
                                             const std::function<long(XYZCol&)>& readNext, const char* name)
{
    XYZCol previous = current;
    // Readings that never settle end after ten new ones with the last; a cancel ends them at once.
    for (int repeat = 0; repeat < kSettleMaxRepeats; ++repeat) {
        if (mAborted())
            return kINST_aborted;
        mPlaySound("measureEndSound", false, 0.0, 0.0);
        // A later good reading does not clear result, so one failure along the way is still
        // reported at the end.
        if (const long failed = readNext(current))
            result = failed;
        const float difference = mSettleDifference(previous, current);
        if (difference < kSettleDeltaE)
            break;
        std::fprintf(stderr, "%s dE to last measurement %f\n", name, double(difference));
        previous = current;
    }
    return 0;
}

long UUPluginInstrument_SDK::mCheckSettledReading(const std::function<long(XYZCol&, bool)>& readOnce, const char* name)
{
    if (const long result = mCheckRunning())
        return result;
    XYZCol current{0.0f, 0.0f, 0.0f};
    long result = readOnce(current, true);
    // The first reading's code is already in result and survives unless a later failure replaces
    // it. On an abort the function leaves before mFinish, so nothing is stored.
    if (const long aborted = mSettleReadings(
            current, result, [&readOnce](XYZCol& next) { return readOnce(next, false); }, name))
        return aborted;
    mFinish(current);
    return result;
}

long UUPluginInstrument_SDK::mReconnectForAmbient(double& lux, uint16_t& level)
{
    // level must refer to the very variable that the plug-in's mConnect fills in. Clearing it
    // first is what lets a 0 afterwards mean that no level was read.
    level = 0;
    mDisconnect();
    mConnect();
    lux = level;
    return level == 0 ? 1 : 0;
}

long UUPluginInstrument_SDK::mPromptedBlackCalibration(const char* text, const std::function<long()>& calibrateBlack)
{
    mPlaySound("calibMessageSound", false, 0.0, 0.0);
    if (mPrompt("Black Calibration", text, "Calibrate", "Cancel") != 2)
        return mError(kUUERR_userCanceled);
    mPlaySound("measureStartSound", false, 0.0, 0.0);
    return calibrateBlack();
}

long UUPluginInstrument_SDK::mStartOnDemand(long settleMilliseconds)
{
    if (const long result = mResetForStart())
        return result;
    // A second start during a running measurement skips the sound and the wait, so starting twice
    // costs nothing.
    if (!mInstrument->measuring) {
        mPlaySound("measureStartSound", false, 0.0, 0.0);
        if (settleMilliseconds > 0)
            instrumentWait(settleMilliseconds);
        mInstrument->measuring = 1;
    }
    return 0;
}

long UUPluginInstrument_SDK::mStartTriggered(bool ambientHead, const std::function<long()>& trigger)
{
    if (const long result = mResetForStart())
        return result;
    mPlaySound("measureStartSound", false, 0.0, 0.0);
    const long type = ambientHead ? long(kINSTFeature_measTypeAmbient) : mInstrument->measurementType;
    // scanMode matters for the reflective type alone; emissive and ambient readings are triggered
    // whatever it holds.
    if (type == kINSTFeature_measTypeEmissive || type == kINSTFeature_measTypeAmbient ||
        (type == kINSTFeature_measTypeReflective && !mInstrument->scanMode)) {
        const long result = trigger();
        mInstrument->measuring = 1;
        return result;
    }
    return mError(type == kINSTFeature_measTypeReflective ? long(kUUERR_notImplemented) : long(kINST_invalidMeasType));
}

long UUPluginInstrument_SDK::mCheckTriggeredReady(const std::function<long()>& availableSamples)
{
    if (const long result = mCheckRunning())
        return result;
    // Samples are tested before the type, so an unsupported type is reported only once a sample
    // has arrived. Until then mFinishMeasure sees "not ready" and keeps polling.
    if (availableSamples() <= 0)
        return mError(kINST_measurementNotReady);
    const long type = mInstrument->measurementType;
    if (type == kINSTFeature_measTypeReflective)
        return mError(kUUERR_notImplemented);
    if (type != kINSTFeature_measTypeEmissive && type != kINSTFeature_measTypeAmbient)
        return mError(kINST_invalidMeasType);
    return 0;
}

long UUPluginInstrument_SDK::mFinishxyY(float x, float y, float Y)
{
    XYZCol xyz{0.0f, 0.0f, 0.0f};
    xyY2XYZ(x, y, Y, &xyz.X, &xyz.Y, &xyz.Z);
    // For example, a Y of 98.596 becomes 31.4 after the first division and 10 after the second.
    if (mInstrument->measurementType == kINSTFeature_measTypeAmbient) {
        // Two divisions, each rounded to a float, as the readings have always been scaled.
        for (float* value : {&xyz.X, &xyz.Y, &xyz.Z}) {
            *value = float(*value / 3.14);
            *value = float(*value / 3.14);
        }
    }
    mPlaySound("measureEndSound", false, 0.0, 0.0);
    if (mRecord && mRecord->debug)
        mDumpMeasurement(&xyz, nullptr, 0);
    mFinish(xyz);
    return 0;
}

bool UUPluginInstrument_SDK::mConnectForAmbient()
{
    if (!mInstrument)
        return false;
    if (!mInstrument->connected) {
        mConnect();
        // The flag decides, not mConnect's return value, so a plug-in's mConnect must set it on
        // success.
        if (!mInstrument->connected)
            return false;
    }
    return true;
}

bool UUPluginInstrument_SDK::mConnectedWith(long feature, bool show, long& answer)
{
    if (!mRecordUsable(answer))
        return false;
    long failure = 0;
    // The connection is tested first, so an unconnected instrument that also lacks the feature
    // answers "not connected".
    if (!mInstrument->connected)
        failure = kINST_notConnected;
    else if (!mHasFeature(feature))
        failure = kINST_notSupported;
    if (!failure)
        return true;
    answer = show ? mShowError(mError(failure)) : mError(failure);
    return false;
}

bool UUPluginInstrument_SDK::mConnectNeeded(long& answer)
{
    // This 0 is what the caller returns when the instrument is connected already: mRecordReady
    // passes, the second test fails and answer stays as set here.
    answer = 0;
    return mRecordReady(answer) && !mInstrument->connected;
}
