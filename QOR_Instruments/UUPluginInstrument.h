// The base of every instrument plug-in: the instrument record that host and plug-in share,
// the feature table, the instrument error codes and the default answers of every
// instrument operation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Profiling/spectral.h"
#include "Profiling/xyz.h"
#include "platform/vendorsdk/vendorLibrary.h"
#include "foundation/Plugins/UUPluginFeatured.h"
#include "foundation/UniversalUtilities/UUErrorCodes.h"

// Instrument result codes.
enum : long {
    kINST_noErr = 8000,
    kINST_notSupported = 8001,
    kINST_deviceError = 8002,
    kINST_notConnected = 8003,
    kINST_invalidAperture = 8004,
    kINST_invalidMeasType = 8005,
    kINST_invalidCalibMode = 8006,
    kINST_notMeasuring = 8007,
    kINST_alreadyMeasuring = 8008,
    kINST_measurementNotReady = 8009,
    kINST_notCalibrated = 8010,
    kINST_notOnWhiteTile = 8011,
    kINST_wrongSensorPosition = 8012,
    kINST_invalidData = 8013,
    kINST_aborted = 8014,
    kINST_abortNow = 8015, // a direct driver's progress callback declined to go on
};

// Feature numbers the callers test.
enum : long {
    kINSTFeature_connectUSB = 0,
    kINSTFeature_apertureCRT = 33,
    kINSTFeature_apertureLCD = 34,
    kINSTFeature_measTypeReflective = 49,
    kINSTFeature_measTypeEmissive = 50,
    kINSTFeature_measTypeAmbient = 52,
    kINSTFeature_measureSingle = 65,
    kINSTFeature_calibrateWhite = 97,
    kINSTFeature_calibrateBlack = 98,
    kINSTFeature_XYZ = 145,
    kINSTFeature_hasApertures = 150,
};

// Host-callback kinds of the measuring loop.
constexpr long kINSTCallback_Polled = 101;
constexpr long kINSTCallback_Measured = 102;

// The record host and plug-in share (11376 bytes). Plug-in executables copy it by size,
// so its positions are fixed; reserved bytes stay zero.
struct UTInstrument_data {
    uint8_t reserved0[256];
    double testValue;      // kept by plug-ins' own tests
    uint8_t features[256]; // 1: feature n supported
    uint8_t connected;
    uint8_t calibrating;
    uint8_t measuring;
    uint8_t ready;
    uint8_t reserved1;
    uint8_t scanMode;
    uint8_t whiteCalibrationRequired;
    uint8_t blackCalibrationRequired;
    int64_t aperture;        // a feature number, 33 or 34
    int64_t measurementType; // a feature number, 49 to 53
    SPECTRUM spectrum;
    XYZCol xyz;
    uint8_t reserved2[4];
    int64_t measureArgument; // the number of the running mMeasure
    int64_t pollCount;
    int64_t lastCheckResult;
    uint8_t reserved3[2];
    uint8_t studioFlag;
    uint8_t reserved4[5];
    char serialNumber[256]; // the information area, filled by mGetInfo
    char date1[256];
    char date2[256];
    char version[256];
    char infoRest[512];
    uint8_t reserved5[72];
    uint8_t soundsEnabled;
    uint8_t abortNow; // set: every operation that touches the device returns 8014
    uint8_t reserved6[6];
    int64_t displayIndex;
    uint8_t reserved7[8184];
};

constexpr long kUTInstrumentRecordSize = 11376;
static_assert(sizeof(SPECTRUM) == 976);
static_assert(sizeof(UTInstrument_data) == kUTInstrumentRecordSize);
static_assert(offsetof(UTInstrument_data, testValue) == 256);
static_assert(offsetof(UTInstrument_data, features) == 264);
static_assert(offsetof(UTInstrument_data, connected) == 520);
static_assert(offsetof(UTInstrument_data, calibrating) == 521);
static_assert(offsetof(UTInstrument_data, measuring) == 522);
static_assert(offsetof(UTInstrument_data, ready) == 523);
static_assert(offsetof(UTInstrument_data, scanMode) == 525);
static_assert(offsetof(UTInstrument_data, whiteCalibrationRequired) == 526);
static_assert(offsetof(UTInstrument_data, blackCalibrationRequired) == 527);
static_assert(offsetof(UTInstrument_data, aperture) == 528);
static_assert(offsetof(UTInstrument_data, measurementType) == 536);
static_assert(offsetof(UTInstrument_data, spectrum) == 544);
static_assert(offsetof(UTInstrument_data, xyz) == 1520);
static_assert(offsetof(UTInstrument_data, measureArgument) == 1536);
static_assert(offsetof(UTInstrument_data, pollCount) == 1544);
static_assert(offsetof(UTInstrument_data, lastCheckResult) == 1552);
static_assert(offsetof(UTInstrument_data, studioFlag) == 1562);
static_assert(offsetof(UTInstrument_data, serialNumber) == 1568);
static_assert(offsetof(UTInstrument_data, date1) == 1824);
static_assert(offsetof(UTInstrument_data, date2) == 2080);
static_assert(offsetof(UTInstrument_data, version) == 2336);
static_assert(offsetof(UTInstrument_data, soundsEnabled) == 3176);
static_assert(offsetof(UTInstrument_data, abortNow) == 3177);
static_assert(offsetof(UTInstrument_data, displayIndex) == 3184);

class UUPluginInstrument : public UUPluginFeatured {
public:
    UUPluginInstrument();
    ~UUPluginInstrument() override;

    long mInit(short level) override;
    long mDispose(short level) override;
    // Own codes (8000 to 8014) are reported and returned; 0 and 7006 pass unchanged; every
    // other code goes to the base filter and comes back as 0.
    long mError(long code) override;
    short mErrorString(long code, char* text) override;
    virtual long mPlaySound(const char* name, bool wait, double value, double scale);
    long mPlaySoundFile(const char* path, short wait) override;
    long mPlayNote(double a, double b) override;
    long mInitFeatures() override;
    long mPrepareInterface() override;
    UUPluginInstrument* mNew() override;
    long mGetSelectorDescription(long selector, char* text) override;
    virtual long mDumpMeasurement(const XYZCol* xyz, const SPECTRUM* spectrum, long count);
    virtual long mRequireWhiteCalibration(bool required);
    virtual long mRequireBlackCalibration(bool required);
    virtual bool mWhiteCalibrationRequired();
    virtual bool mBlackCalibrationRequired();
    virtual long mInstrumentTest1();
    virtual long mInstrumentTest2();
    virtual long mInstrumentTest3();
    virtual long mGetInfo();
    virtual long mConnect();
    virtual long mDisconnect();
    virtual bool mIsConnected();
    virtual long mSetAperture(long aperture);
    virtual long mSetMeasurementType(long type);
    virtual long mCalibrate(long mode, bool flag);
    virtual long mStartMeasurement();
    // 0 finished, 8009 still running, 8007 none started.
    virtual long mCheckMeasurement();
    virtual long mGetMeasurement(XYZCol* xyz, SPECTRUM* spectrum);
    virtual long mMeasure(XYZCol* xyz, SPECTRUM* spectrum, long number);
    virtual bool mButtonWasPressed();
    virtual long mSetPosition(long x, long y, long z);
    virtual long mSetEnableSounds(short enable);
    virtual long mSetAbortNow(bool abort);
    virtual long mSetDisplayIndex(int index);
    virtual bool mIsCalibrationModeSelected();
    virtual bool mIsMeasurementModeSelected();
    // Ambient illuminance in lux.
    virtual long measureAmbient(double& lux);
    virtual bool calibrateAmbient();
    // Seconds after which a running measurement is suspected to hang.
    virtual float suspectedTimeout();
    // The last vendor-library error text of plug-ins that keep one.
    virtual std::string lastError();
    // Whether the instrument's device is there now, as far as is known without connecting
    // (false when it cannot be told).
    virtual bool mDeviceAttached();
    // True when it is known without connecting that the device cannot be there: its vendor
    // library does not load and colord has none of its kind (false when it cannot be told).
    virtual bool mDeviceMissing();
    // True when the last connect found neither the vendor library nor a device in its
    // place (colord's): the instrument is not there at all, rather than failing to answer.
    virtual bool mNoDeviceNorLibrary() { return mFoundNoDeviceNorLibrary; }

    UTInstrument_data* mGetInstrumentRecord() const { return mInstrument; }
    // The opening of every measuring loop: zeroed outputs, 7004 without a record, 8014
    // while aborting; otherwise keeps the measurement's number, clears the poll count and
    // the last check result, and answers 0.
    long mBeginMeasure(XYZCol* xyz, SPECTRUM* spectrum, long number);

protected:
    // Set by the last connect that found neither the library nor a device in its place.
    bool mFoundNoDeviceNorLibrary = false;
    uint8_t* mFeatureFlags() const override { return mInstrument ? mInstrument->features : nullptr; }
    const char* mFeatureName(long feature) const override;
    void mResetInstrumentLevel();
    void mReleaseInstrumentRecord();
    bool mAborted() const { return mInstrument && mInstrument->abortNow; }
    // The opening of a connect or an information request: false with the answer once the
    // user aborted (8014) or without the instrument record (through mError, which may
    // make it 0); true to go on.
    bool mRecordReady(long& answer);
    // Keeps value in one of the record's fields when there is a record; answers 0.
    template <class Field, class Value>
    long mKeepInRecord(Field UTInstrument_data::*field, Value value)
    {
        if (mInstrument)
            mInstrument->*field = Field(value);
        return 0;
    }
    // 0 when the vendor library is loaded; otherwise there is no device and the result
    // is 8003 (reported through mError).
    long mRequireLibrary(const vendorLibrary& library);
    // The guard every device operation runs first: 7004 without a record, 8014 while
    // aborting, 8003 (through mError) when not connected; 0 otherwise.
    long mCheckConnected();
    // The guard of the operations that only choose among the connected device's settings:
    // 8014 while aborting, 8003 (through mError) without a record or when not connected;
    // 0 otherwise.
    long mRequireConnection();
    // mCheckConnected, then 8007 (through mError) when no measurement is running.
    long mCheckRunning();
    // Turns the running measurement into a finished one with this reading.
    void mFinish(const XYZCol& xyz);
    // The opening of mStartMeasurement: 7004 without a record, 8014 while aborting;
    // otherwise clears the stored result (ready flag, colour, spectrum), then answers 8003
    // (through mError) when not connected, else 0.
    long mResetForStart();
    // What a disconnection leaves: not connected, not measuring, nothing ready, no abort.
    void mClearConnectionState();
    // Zeroes the outputs a measurement fills (either may be null).
    static void mClearResult(XYZCol* xyz, SPECTRUM* spectrum);
    // mGetMeasurement of the plug-ins that keep their result in the record: zeroed
    // outputs, the mCheckConnected guard (or, with connectionFirst, the connection checked
    // before the abort flag), 8009 while not ready, then the stored colour and, with
    // withSpectrum, the stored spectrum.
    long mGetStoredMeasurement(XYZCol* xyz, SPECTRUM* spectrum, bool withSpectrum, bool connectionFirst = false);

    UTInstrument_data* mInstrument; // the kind record, seen as the instrument record
};

// The entry routine the host binds for instrument plug-ins: points the implementation
// object at its shared record; every selector answers 0.
long PluginMainInstrument(UTPlugin_data* record, long selector);

// The implementation factory of an instrument plug-in, bound by manifest name: 7004 without
// a record; otherwise a new Plugin object takes over the record's data storage.
template <class Plugin>
long UUPluginInstrument_CreateObject(UTPlugin_data* record)
{
    if (!record)
        return kUUERR_nilPtr;
    auto* object = new Plugin;
    return object->mAdjustDataStorage(record);
}

// The texts of the instrument codes and features (empty when none).
const char* UUPluginInstrument_ErrorName(long code);
const char* UUPluginInstrument_FeatureName(long feature);
