// The instrument plug-in base: record life cycle, the error rule, features, the message
// block of error alerts, and the default answers of the instrument operations.
#include "QOR_Instruments/UUPluginInstrument.h"

#include <cstdio>
#include <cstring>

#include "foundation/UniversalUtilities/UUError.h"
#include "foundation/utils.h"
#include "platform/macmemory/MacMemory.h"

namespace {

// Supplies the shared ground for instrument plug-ins: lookup tables for names, the record holding
// the instrument's state, and neutral answers for the operations. The record is allocated at
// construction or mInit() and released by mDispose() or the destructor, and mInstrument is a typed
// view of it. The helpers at the end serve a measurement cycle: the connection is checked, old
// results are cleared, mFinish() stores the new value and marks it ready, and
// mGetStoredMeasurement() hands it out. Problems are mostly reported through mError(), which shows
// a message and returns the code, while an abort is returned silently.
const char* const kErrorNames[] = {
    nullptr,           "notSupported",     "deviceError",         "notConnected",     "invalidAperture",
    "invalidMeasType", "invalidCalibMode", "notMeasuring",        "alreadyMeasuring", "measurementNotReady",
    "notCalibrated",   "notOnWhiteTile",   "wrongSensorPosition", "invalidData",      nullptr,
};

// Number and text of a feature. The numbers have gaps, so the table is searched by value rather
// than indexed.
struct FeatureName {
    long number;
    const char* text;
};

const FeatureName kFeatureNames[] = {
    {0, "connectUSB"},
    {1, "connectSerial"},
    {2, "connectADB"},
    {33, "apertureCRT"},
    {34, "apertureLCD"},
    {49, "measTypeReflective"},
    {50, "measTypeEmissive"},
    {51, "measTypeTransmissive"},
    {53, "measTypeOther"},
    {65, "measureSingle"},
    {66, "measureMultiple"},
    {67, "measureStrips"},
    {68, "measureXYScan"},
    {69, "measureXYCoordinateInput"},
    {70, "measureCanPause"},
    {71, "measureCanChangePos"},
    {72, "measureStripsOnly"},
    {73, "measurePagesOnly"},
    {74, "measureAnyPatch"},
    {97, "calibrateWhite"},
    {98, "calibrateBlack"},
    {99, "calibrateReferenceTile"},
    {100, "calibrateEmissiveWhite"},
    {101, "calibrateDarkTable"},
    {129, "menuConnection"},
    {130, "menuApertures"},
    {131, "menuFilters"},
    {132, "menuOther"},
    {145, "XYZ"},
    {146, "LAB"},
    {147, "Spectral"},
    {148, "specularIncluded"},
    {149, "specularExcluded"},
    {150, "hasApertures"},
    {151, "hasFilters"},
};

// Pairs a selector with its printable name for mGetSelectorDescription(), which also searches by
// value.
struct SelectorName {
    long selector;
    const char* text;
};

const SelectorName kSelectorNames[] = {
    {0, "Setup"},
    {1, "ShutDown"},
    {101, "InstrumentTest1"},
    {102, "InstrumentTest2"},
    {103, "InstrumentTest3"},
    {104, "GetInfo"},
    {105, "Connect"},
    {106, "Disconnect"},
    {107, "IsConnected"},
    {108, "SetAperture"},
    {109, "SetMeasurementType"},
    {110, "Calibrate"},
    {111, "StartMeasurement"},
    {112, "CheckMeasurement"},
    {113, "GetMeasurement"},
    {114, "Measure"},
    {115, "ButtonWasPressed"},
    {116, "SetIntegrationTime"},
    {117, "SetPosition"},
};

// These bounds define which codes count as instrument errors. kErrorNames is indexed by the
// distance from the first one, so it needs one row for each code in the range, in the same order.
constexpr long kFirstCode = kINST_noErr;
constexpr long kLastCode = kINST_aborted;

} // namespace

// Returns an empty string, not null, both outside the range and for a row without a name, so
// callers can test the first character without a null check.
const char* UUPluginInstrument_ErrorName(long code)
{
    if (code < kFirstCode || code > kLastCode)
        return "";
    const char* name = kErrorNames[code - kFirstCode];
    return name ? name : "";
}

const char* UUPluginInstrument_FeatureName(long feature)
{
    for (const FeatureName& row : kFeatureNames)
        if (row.number == feature)
            return row.text;
    return "";
}

const char* UUPluginInstrument::mFeatureName(long feature) const { return UUPluginInstrument_FeatureName(feature); }

UUPluginInstrument::UUPluginInstrument() : mInstrument(nullptr) { UUPluginInstrument::mResetInstrumentLevel(); }

UUPluginInstrument::~UUPluginInstrument() { mReleaseInstrumentRecord(); }

// mInstrument points into the record that is released here, so it is cleared at once. Code that
// tests it then sees that there is no record instead of using freed memory.
void UUPluginInstrument::mReleaseInstrumentRecord()
{
    mReleaseKindRecord();
    mInstrument = nullptr;
}

// Puts the class name, kind and version in place and obtains the record. The constructor and
// mInit() share it, so both leave the object with the same identity.
void UUPluginInstrument::mResetInstrumentLevel()
{
    mSetClassName("UUPluginInstrument");
    mKindCode = kUUPluginKind_Instrument;
    mInterfaceVersion = 1.0;
    mInstrument = static_cast<UTInstrument_data*>(mAllocateKindRecord(kUTInstrumentRecordSize));
}

long UUPluginInstrument::mInit(short level)
{
    long result = 0;
    // The base is initialised first, so the instrument's own name, kind and version are written
    // last and stay. The reset runs even if the base reported an error, and that error is still
    // returned.
    if (level == 0)
        result = UUPlugin::mInit(0);
    mResetInstrumentLevel();
    return result;
}

long UUPluginInstrument::mDispose(short level)
{
    // The instrument's record goes before the base is disposed of, the reverse of the order in
    // mInit(). The base's result is not passed on.
    mReleaseInstrumentRecord();
    if (level == 0)
        UUPlugin::mDispose(0);
    return 0;
}

// Returns the code it was given for success, cancellation and instrument errors, so callers can
// write "return mError(code)". Success and cancellation by the user show no message; codes outside
// the instrument range are left to UUBase.
long UUPluginInstrument::mError(long code)
{
    if (code == 0 || code == kUUERR_userCanceled)
        return code;
    if (code >= kFirstCode && code <= kLastCode) {
        char text[kUUErrorStringSize] = {};
        const bool found = mErrorString(code, text);
        mMessage(UUError_ReportLine(code, found, text).c_str());
        return code;
    }
    return UUBase::mError(code);
}

// The buffer must hold kUUErrorStringSize characters. The return value tells whether a text was
// found, and a null buffer gives 0.
short UUPluginInstrument::mErrorString(long code, char* text)
{
    if (!text)
        return 0;
    if (code >= kFirstCode && code <= kLastCode) {
        const char* name = UUPluginInstrument_ErrorName(code);
        // An instrument code without a name is written as its decimal number, so the alert still
        // identifies it.
        if (*name)
            copyBounded(text, name, kUUErrorStringSize - 1);
        else
            std::snprintf(text, kUUErrorStringSize, "%ld", code);
        return 1;
    }
    return UUPlugin::mErrorString(code, text);
}

long UUPluginInstrument::mPlaySound(const char*, bool, double, double)
{
    // No sounds are played here; plug-ins with their own sounds override this.
    return 0;
}

long UUPluginInstrument::mPlaySoundFile(const char* path, short wait)
{
    // Sound is muted only by a record that has it switched off; without a record the sound is
    // played. A muted call answers 0, so callers do not take it for a failure.
    if (!mInstrument || mInstrument->soundsEnabled)
        return UUPlugin::mPlaySoundFile(path, wait);
    return 0;
}

long UUPluginInstrument::mPlayNote(double a, double b)
{
    if (!mInstrument || mInstrument->soundsEnabled)
        return UUPlugin::mPlayNote(a, b);
    return 0;
}

long UUPluginInstrument::mInitFeatures() { return 0; }

// Points mInstrument at the record held by the base again. PluginMainInstrument() calls it so that
// the typed pointer follows mKindRecord if that has changed.
long UUPluginInstrument::mPrepareInterface()
{
    mInstrument = static_cast<UTInstrument_data*>(mKindRecord);
    return 0;
}

UUPluginInstrument* UUPluginInstrument::mNew() { return new UUPluginInstrument; }

// The buffer must hold kUUPluginDescriptionSize characters. An unknown selector produces an empty
// text and still returns 0.
long UUPluginInstrument::mGetSelectorDescription(long selector, char* text)
{
    if (!text)
        return 0;
    const char* name = "";
    for (const SelectorName& row : kSelectorNames)
        if (row.selector == selector)
            name = row.text;
    copyBounded(text, name, kUUPluginDescriptionSize - 1);
    return 0;
}

// Writes a measurement to the debug output; a null colour or spectrum is simply left out.
long UUPluginInstrument::mDumpMeasurement(const XYZCol* xyz, const SPECTRUM* spectrum, long count)
{
    char line[600];
    std::snprintf(line, sizeof line,
                  "================== %s Measured: ==================", mRecord ? mRecord->name : "");
    mDebugMessage(line);
    if (xyz) {
        std::snprintf(line, sizeof line, "XYZ: \t%4.2f,\t%4.2f,\t%4.2f", xyz->X, xyz->Y, xyz->Z);
        mDebugMessage(line);
    }
    if (spectrum) {
        mMessage("SPECTRUM:");
        // The count is capped at the size of the values array, so too large a count cannot read
        // past it. The wavelength is computed from the index: with start 380 and interval 10, the
        // value at index 3 is labelled 410nm.
        for (long i = 0; i < count && i < kSpectrumValues; ++i) {
            std::snprintf(line, sizeof line, "%ldnm: \t%4.2f", long(spectrum->start + i * spectrum->interval),
                          spectrum->values[i]);
            mDebugMessage(line);
        }
    }
    return 0;
}

long UUPluginInstrument::mRequireWhiteCalibration(bool required)
{
    if (!mInstrument)
        return mError(kUUERR_nilPtr);
    mInstrument->whiteCalibrationRequired = required;
    return 0;
}

long UUPluginInstrument::mRequireBlackCalibration(bool required)
{
    if (!mInstrument)
        return mError(kUUERR_nilPtr);
    mInstrument->blackCalibrationRequired = required;
    return 0;
}

// Without a record the answer is false, so "not required" can also mean that there is nothing to
// ask.
bool UUPluginInstrument::mWhiteCalibrationRequired() { return mInstrument && mInstrument->whiteCalibrationRequired; }

bool UUPluginInstrument::mBlackCalibrationRequired() { return mInstrument && mInstrument->blackCalibrationRequired; }

// Checks that a vendor library is loaded before it is used. If not, the connected flag is cleared
// before the error is reported, so later connection checks fail too; a loaded library leaves the
// flag as it is.
long UUPluginInstrument::mRequireLibrary(const vendorLibrary& library)
{
    mFoundNoDeviceNorLibrary = !library.loaded();
    if (!mFoundNoDeviceNorLibrary)
        return 0;
    if (mInstrument)
        mInstrument->connected = 0;
    return mError(kINST_notConnected);
}

// The operations from here on do nothing and report success, so a plug-in replaces just those its
// device supports. Output arguments of the measuring calls are not written by these defaults.
long UUPluginInstrument::mInstrumentTest1() { return 0; }
long UUPluginInstrument::mInstrumentTest2() { return 0; }
long UUPluginInstrument::mInstrumentTest3() { return 0; }
long UUPluginInstrument::mGetInfo() { return 0; }
long UUPluginInstrument::mConnect() { return 0; }
long UUPluginInstrument::mDisconnect() { return 0; }
// This default does not consult the record's connected flag; mCheckConnected() and
// mRequireConnection() do.
bool UUPluginInstrument::mIsConnected() { return true; }
long UUPluginInstrument::mSetAperture(long) { return 0; }
long UUPluginInstrument::mSetMeasurementType(long) { return 0; }
long UUPluginInstrument::mCalibrate(long, bool) { return 0; }
long UUPluginInstrument::mStartMeasurement() { return 0; }
long UUPluginInstrument::mCheckMeasurement() { return 0; }
long UUPluginInstrument::mGetMeasurement(XYZCol*, SPECTRUM*) { return 0; }
long UUPluginInstrument::mMeasure(XYZCol*, SPECTRUM*, long) { return 0; }
bool UUPluginInstrument::mButtonWasPressed() { return true; }
long UUPluginInstrument::mSetPosition(long, long, long) { return 0; }

long UUPluginInstrument::mSetEnableSounds(short enable)
{
    return mKeepInRecord(&UTInstrument_data::soundsEnabled, enable != 0);
}

long UUPluginInstrument::mSetAbortNow(bool abort) { return mKeepInRecord(&UTInstrument_data::abortNow, abort); }

// Returns the index it was given, not an error code, so a nonzero result is no failure. Without a
// record the index is not kept.
long UUPluginInstrument::mSetDisplayIndex(int index)
{
    if (mInstrument)
        mInstrument->displayIndex = index;
    return index;
}

bool UUPluginInstrument::mIsCalibrationModeSelected() { return true; }
bool UUPluginInstrument::mIsMeasurementModeSelected() { return true; }

// The output is set to 0 so that the caller does not read an uninitialised value after the success
// code.
long UUPluginInstrument::measureAmbient(double& lux)
{
    lux = 0.0;
    return 0;
}

bool UUPluginInstrument::calibrateAmbient() { return true; }
float UUPluginInstrument::suspectedTimeout() { return 8.0f; }
std::string UUPluginInstrument::lastError() { return std::string(); }
bool UUPluginInstrument::mDeviceAttached() { return false; }
bool UUPluginInstrument::mDeviceMissing() { return false; }

long PluginMainInstrument(UTPlugin_data* record, long)
{
    if (record && record->implObject) {
        auto* common = static_cast<UUPlugin_Common*>(record->implObject);
        // The record may belong to another kind of plug-in. The dynamic_cast gives null for those,
        // and they are left alone with the answer 0.
        if (auto* instrument = dynamic_cast<UUPluginInstrument*>(common))
            instrument->mPrepareInterface();
    }
    return 0;
}

// The record is tested first, then an abort, then the connection. A result of 0 therefore
// guarantees that mInstrument is not null, which mCheckRunning() relies on.
long UUPluginInstrument::mCheckConnected()
{
    if (!mInstrument)
        return mError(kUUERR_nilPtr);
    if (mAborted())
        return kINST_aborted;
    if (!mInstrument->connected)
        return mError(kINST_notConnected);
    return 0;
}

// Differs from mCheckConnected() in two ways: an abort is noticed before the record is looked at,
// and a missing record counts as not connected instead of a null pointer error.
long UUPluginInstrument::mRequireConnection()
{
    if (mAborted())
        return kINST_aborted;
    if (!mInstrument || !mInstrument->connected)
        return mError(kINST_notConnected);
    return 0;
}

long UUPluginInstrument::mCheckRunning()
{
    if (const long result = mCheckConnected())
        return result;
    if (!mInstrument->measuring)
        return mError(kINST_notMeasuring);
    return 0;
}

// The caller must have made sure that the record exists, as it is not tested here. A spectrum has
// to be stored in the record separately, since this sets the colour only.
void UUPluginInstrument::mFinish(const XYZCol& xyz)
{
    mInstrument->xyz = xyz;
    mInstrument->measuring = 0;
    mInstrument->ready = 1;
}

// Either pointer may be null. Callers clear before their checks, so an early error return leaves
// zeros instead of old values with the caller.
void UUPluginInstrument::mClearResult(XYZCol* xyz, SPECTRUM* spectrum)
{
    if (xyz)
        *xyz = XYZCol{0.0f, 0.0f, 0.0f};
    if (spectrum)
        std::memset(spectrum, 0, sizeof *spectrum);
}

long UUPluginInstrument::mGetStoredMeasurement(XYZCol* xyz, SPECTRUM* spectrum, bool withSpectrum, bool connectionFirst)
{
    mClearResult(xyz, spectrum);
    // The flag decides which problem wins when several apply. For an instrument that is both
    // disconnected and aborted, true reports kINST_notConnected with a message, while false
    // returns kINST_aborted without one.
    if (connectionFirst) {
        if (!mInstrument)
            return mError(kUUERR_nilPtr);
        if (!mInstrument->connected)
            return mError(kINST_notConnected);
        if (mAborted())
            return kINST_aborted;
    } else if (const long result = mCheckConnected()) {
        return result;
    }
    // Not being ready is an ordinary answer while a measurement runs, so it is returned without
    // mError() and shows no alert.
    if (!mInstrument->ready)
        return kINST_measurementNotReady;
    if (xyz)
        *xyz = mInstrument->xyz;
    // When the spectrum is not wanted, the caller's copy stays at the zeros written at the start.
    if (spectrum && withSpectrum)
        *spectrum = mInstrument->spectrum;
    return 0;
}

// Prepares a new measurement by keeping its argument and restarting the poll count and the last
// check result, so that nothing carries over from the previous one. It does not test the
// connection.
long UUPluginInstrument::mBeginMeasure(XYZCol* xyz, SPECTRUM* spectrum, long number)
{
    mClearResult(xyz, spectrum);
    if (!mInstrument)
        return mError(kUUERR_nilPtr);
    if (mAborted())
        return kINST_aborted;
    mInstrument->measureArgument = number;
    mInstrument->pollCount = 0;
    mInstrument->lastCheckResult = 0;
    return 0;
}

// The answer is written only when the result is false; on true the caller's variable is unchanged
// and the record exists.
bool UUPluginInstrument::mRecordReady(long& answer)
{
    if (mAborted())
        answer = kINST_aborted;
    else if (!mInstrument)
        answer = mError(kUUERR_nilPtr);
    else
        return true;
    return false;
}

long UUPluginInstrument::mResetForStart()
{
    if (!mInstrument)
        return mError(kUUERR_nilPtr);
    if (mAborted())
        return kINST_aborted;
    // The previous result is discarded before the connection is tested, so a start that fails for
    // lack of a connection cannot leave an old measurement marked as ready.
    mInstrument->ready = 0;
    mInstrument->xyz = XYZCol{0.0f, 0.0f, 0.0f};
    std::memset(&mInstrument->spectrum, 0, sizeof mInstrument->spectrum);
    if (!mInstrument->connected)
        return mError(kINST_notConnected);
    return 0;
}

// Does nothing without a record. The stored colour and spectrum stay, but with ready at 0
// mGetStoredMeasurement() does not hand them out. The abort flag is cleared as well, so an earlier
// request is not kept for the next connection.
void UUPluginInstrument::mClearConnectionState()
{
    if (!mInstrument)
        return;
    mInstrument->connected = 0;
    mInstrument->measuring = 0;
    mInstrument->ready = 0;
    mInstrument->abortNow = 0;
}
