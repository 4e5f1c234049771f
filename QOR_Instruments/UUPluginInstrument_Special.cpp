// The manual and virtual instruments.
#include "QOR_Instruments/UUPluginInstrument_Special.h"

#include <cstring>

#include "QOR_Instruments/instrumentHosting.h"
#include "foundation/Plugins/UUPluginMgr.h"

// One reading shared by all manual instruments in the process. Whoever supplies the value writes
// it here, and mCheckMeasurement of the manual class copies it into the record.
XYZCol UUPluginInstrument_Manual_InputMeasurement = {0.0f, 0.0f, 0.0f};
// Optional; null means no pause. Its return value is ignored.
int (*UUPluginInstrument_Manual_PauseHook)() = nullptr;

UUPluginInstrument_Special::UUPluginInstrument_Special() { mSetClassName("UUPluginInstrument_Special"); }

long UUPluginInstrument_Special::mInit(short level)
{
    long result = 0;
    if (level == 0)
        result = UUPluginInstrument::mInit(0);
    mSetClassName("UUPluginInstrument_Special");
    return result;
}

// The base is disposed of at level 0 only, and its result is dropped.
long UUPluginInstrument_Special::mDispose(short level)
{
    if (level == 0)
        UUPluginInstrument::mDispose(0);
    return 0;
}

long UUPluginInstrument_Special::mInitFeatures()
{
    // An abort here leaves the instrument without any of these features, so mSetAperture would
    // then accept every value without storing it.
    if (mAborted())
        return kINST_aborted;
    for (long feature :
         {kINSTFeature_connectUSB, kINSTFeature_hasApertures, kINSTFeature_apertureCRT, kINSTFeature_apertureLCD,
          kINSTFeature_measTypeEmissive, kINSTFeature_measureSingle, kINSTFeature_XYZ})
        mSetFeature(feature);
    if (mRecord && mRecord->debug)
        mDumpFeatures(0);
    return 0;
}

long UUPluginInstrument_Special::mGetInfo()
{
    if (mAborted())
        return kINST_aborted;
    if (!mInstrument)
        return 0;
    // The 1536 bytes reach past the serial number through the whole information area, the same
    // span that mGetColorimeterInfo checks against the record's layout.
    std::memset(mInstrument->serialNumber, 0, 1536);
    // An unbounded copy of 13 characters plus the terminator, so each date field needs at least 14
    // bytes. Keep that in mind when changing the text.
    std::strcpy(mInstrument->date1, "July 10, 2009");
    std::strcpy(mInstrument->date2, "July 10, 2009");
    return 0;
}

// There is no device to open; connecting is nothing more than setting the flag in the record.
long UUPluginInstrument_Special::mConnect() { return mKeepInRecord(&UTInstrument_data::connected, 1); }

long UUPluginInstrument_Special::mDisconnect()
{
    mClearConnectionState();
    return 0;
}

// Asking has a side effect: an unconnected instrument is connected on the spot, so with a record
// present the query itself brings the connection about.
bool UUPluginInstrument_Special::mIsConnected()
{
    if (mInstrument && mInstrument->connected)
        return true;
    mConnect();
    return mInstrument && mInstrument->connected;
}

long UUPluginInstrument_Special::mSetAperture(long aperture)
{
    if (const long guard = mRequireConnection())
        return guard;
    // An instrument without selectable apertures accepts the request but leaves the stored
    // aperture unchanged.
    if (!mHasFeature(kINSTFeature_hasApertures))
        return 0;
    // The aperture number is itself a feature number, so the range test has to come before the
    // lookup. 300 or -1 fails it and is answered as not supported.
    if (aperture >= 0 && aperture < 256 && mHasFeature(aperture)) {
        mInstrument->aperture = aperture;
        return 0;
    }
    return mError(kINST_notSupported);
}

long UUPluginInstrument_Special::mSetMeasurementType(long) { return 0; }

long UUPluginInstrument_Special::mCalibrate(long, bool) { return mCheckConnected(); }

long UUPluginInstrument_Special::mStartMeasurement()
{
    if (const long result = mResetForStart())
        return result;
    mInstrument->measuring = 1;
    return 0;
}

// Never makes a result ready, so a derived class has to override it; with this version mMeasure
// would poll until an abort or an interrupt.
long UUPluginInstrument_Special::mCheckMeasurement() { return 0; }

long UUPluginInstrument_Special::mGetMeasurement(XYZCol* xyz, SPECTRUM* spectrum)
{
    return mGetStoredMeasurement(xyz, spectrum, true);
}

// The loop depends on virtual calls: the derived class's mCheckMeasurement produces the reading. A
// result made ready by the first check is fetched on the second pass, after one host poll, so
// pollCount rises by one.
long UUPluginInstrument_Special::mMeasure(XYZCol* xyz, SPECTRUM* spectrum, long number)
{
    if (const long result = mBeginMeasure(xyz, spectrum, number))
        return result;
    if (const long result = mError(mStartMeasurement()))
        return result;
    for (;;) {
        if (mInstrument->ready) {
            const long result = mGetMeasurement(xyz, spectrum);
            // Whether the host is told depends on mError's answer, but the caller gets the
            // unfiltered result.
            if (mError(result) == 0)
                mCallback(kINSTCallback_Measured);
            return result;
        }
        const long check = mCheckMeasurement();
        mInstrument->lastCheckResult = check;
        if (mAborted())
            return kINST_aborted;
        // A check that failed ends the measurement; polling again would not change it.
        if (check != 0 && check != kINST_measurementNotReady)
            return check;
        mCallback(kINSTCallback_Polled);
        // The answer is read after the callback, which is where the host writes it. An interrupt
        // here drops even a reading that the check has just made ready.
        if (mRecord && UTPlugin_answerWord(mRecord) == 1)
            return mError(kUUERR_interrupted);
        ++mInstrument->pollCount;
    }
}

bool UUPluginInstrument_Special::mButtonWasPressed() { return false; }

long UUPluginInstrument_Manual::mCheckMeasurement()
{
    if (const long result = mCheckRunning())
        return result;
    // The hook runs before the shared reading is copied, so a value it stores there is the one
    // this measurement reports. The guard above keeps it from running when no measurement is under
    // way.
    if (UUPluginInstrument_Manual_PauseHook)
        UUPluginInstrument_Manual_PauseHook();
    mInstrument->xyz = UUPluginInstrument_Manual_InputMeasurement;
    mPlaySound("measureEndSound", true, UUPluginInstrument_Manual_InputMeasurement.Y, 0.2);
    mFinish(UUPluginInstrument_Manual_InputMeasurement);
    return 0;
}

long UUPluginInstrument_Virtual::mStartMeasurement()
{
    const long result = UUPluginInstrument_Special::mStartMeasurement();
    // The patch colours are handed over only after a successful start, and before any check,
    // because findNextMeasurement takes no colour itself.
    if (result == 0)
        UUPluginInstrument_Virtual_Measurements.setCurrentColor(gPATCH_COLORS);
    return result;
}

long UUPluginInstrument_Virtual::mCheckMeasurement()
{
    if (const long result = mCheckRunning())
        return result;
    XYZCol xyz;
    if (!UUPluginInstrument_Virtual_Measurements.findNextMeasurement(xyz)) {
        // Ends the measurement when no reading is found, so it is not left marked as running. The
        // error below then also ends mMeasure's loop, unless mError turns it into 0.
        mInstrument->measuring = 0;
        return mError(kINST_invalidData);
    }
    mFinish(xyz);
    return 0;
}

// The caller owns the new object.
UUPlugin* create_virtualSensor() { return new UUPluginInstrument_Virtual; }

// The reset happens before the object is created and touches the shared reading, so manual
// instruments that already exist see black too. A null record leaves the reading alone.
long UUPluginImplementation_CreateObject_Manual(UTPlugin_data* record)
{
    // Each new manual instrument starts from a black reading.
    if (record)
        UUPluginInstrument_Manual_InputMeasurement = XYZCol{0.0f, 0.0f, 0.0f};
    return UUPluginInstrument_CreateObject<UUPluginInstrument_Manual>(record);
}

long UUPluginImplementation_CreateObject_Virtual(UTPlugin_data* record)
{
    return UUPluginInstrument_CreateObject<UUPluginInstrument_Virtual>(record);
}
