// The operations the i1Pro 2 and i1Pro 3 plug-ins share.
#include "QOR_Instruments/UUPluginInstrument_i1ProFamily.h"

#include <tuple>

// Gives two plug-ins one path for options, measurements and errors, working on whatever library
// and device mSdk and mState hold. Option texts pass through the shared mBuffer, which is emptied
// before each query, and come back as separate strings, so a later query does not disturb an
// earlier answer. Library results go through mCheck, which leaves its verdict in mState.iErr for
// the trigger and ambient code to read back. mLibraryError translates library codes into the
// instrument errors that callers understand.
std::string UUPluginInstrument_i1ProFamily::mDeviceOption(const char* key, long* result)
{
    mBuffer[0] = '\0';
    long r = kVendorSdkMissing;
    if (mState.device)
        r = mSdk.GetOption(mState.device, key, mBuffer, kBufferSize);
    if (result)
        *result = r;
    return r == 0 ? vendorSdk_text(mBuffer, kBufferSize) : std::string();
}

// Needs no open device. The result code is not passed on, so an empty string can mean a failed
// query as well as an empty option.
std::string UUPluginInstrument_i1ProFamily::mGlobalOption(const char* key)
{
    mBuffer[0] = '\0';
    const long r = mSdk.GetGlobalOption(key, mBuffer, kBufferSize);
    return r == 0 ? vendorSdk_text(mBuffer, kBufferSize) : std::string();
}

long UUPluginInstrument_i1ProFamily::mGetInfo()
{
    if (mAborted())
        return kINST_aborted;
    if (!mInstrument)
        return mError(kUUERR_nilPtr);
    // Both texts are blanked before the library is checked, so a failure does not leave the
    // details of an earlier device behind. With a usable library but no open device they stay
    // empty and the call returns 0.
    mInstrument->serialNumber[0] = '\0';
    mInstrument->version[0] = '\0';
    if (!mSdk.usable())
        return mError(kINST_notConnected);
    if (mState.device) {
        for (const auto& [key, area, size] :
             {std::tuple{"SDKVersion", mInstrument->version, sizeof mInstrument->version},
              std::tuple{"SerialNumber", mInstrument->serialNumber, sizeof mInstrument->serialNumber}}) {
            long result = 0;
            const std::string text = mDeviceOption(key, &result);
            // A failed option is recorded but does not stop the loop: its text becomes "not
            // available" and mGetInfo still returns 0.
            mCheck(result);
            mSetText(area, size, text.empty() ? "not available" : text);
        }
    }
    return 0;
}

bool UUPluginInstrument_i1ProFamily::mIsConnected()
{
    return mConnectOnDemand([this] { return mState.device != nullptr; });
}

long UUPluginInstrument_i1ProFamily::mStartMeasurement()
{
    return mStartTriggered(mState.fMeasureAmbient == 1, [this] {
        mCheck(mSdk.TriggerMeasurement(mState.device));
        return mState.iErr;
    });
}

long UUPluginInstrument_i1ProFamily::mMeasure(XYZCol* xyz, SPECTRUM* spectrum, long number)
{
    return mMeasureWithAmbientHead(xyz, spectrum, number, mState.fMeasureAmbient);
}

bool UUPluginInstrument_i1ProFamily::mButtonWasPressed()
{
    // The library is tested first because the button status comes from one of its routines; 1000
    // is the one status taken as pressed.
    return mSdk.loaded() && mSdk.GetButtonStatusD(mState.device) == 1000;
}

bool UUPluginInstrument_i1ProFamily::mDeviceAttached() { return mSdk.colordDeviceAttached(); }
bool UUPluginInstrument_i1ProFamily::mDeviceMissing() { return !mSdk.usable(); }

std::string UUPluginInstrument_i1ProFamily::lastError() { return mState.lastInstrumentError; }

long UUPluginInstrument_i1ProFamily::mAmbientReading(double& lux)
{
    return mTriggeredAmbientReading(
        mSdk, mState.device,
        [this](long result) {
            mCheck(result);
            // True tells the helper that the step failed, judged by what mCheck left in iErr
            // rather than by the raw result.
            return mState.iErr != 0;
        },
        lux);
}

// whiteTile says whether code 54 may be reported as such: with it, 54 gives kINST_notOnWhiteTile;
// without it, the row is skipped and 54 ends as kINST_deviceError. A code outside the table, such
// as 11, ends the same way and writes no debug text.
long UUPluginInstrument_i1ProFamily::mLibraryError(long sdkCode, bool whiteTile)
{
    struct Row {
        long sdk;
        const char* text;
        long code;
    };
    static const Row kRows[] = {
        {10, "invalid argument", kINST_deviceError},
        {12, "device not connected", kINST_notConnected},
        {13, "device not calibrated", kINST_notCalibrated},
        {14, "no data available", kINST_deviceError},
        {18, "no substrate white reference set", kINST_deviceError},
        {54, "device not on white tile", kINST_notOnWhiteTile},
        {60, "strip recognition failed", kINST_deviceError},
    };
    if (sdkCode == 0)
        return 0;
    for (const Row& row : kRows)
        if (row.sdk == sdkCode && (whiteTile || row.sdk != 54)) {
            mDebugMessage(row.text);
            return mError(row.code);
        }
    return mError(kINST_deviceError);
}
