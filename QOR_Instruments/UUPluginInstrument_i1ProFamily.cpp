// The operations the i1Pro 2 and i1Pro 3 plug-ins share.
#include "QOR_Instruments/UUPluginInstrument_i1ProFamily.h"

#include <tuple>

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
    return mSdk.loaded() && mSdk.GetButtonStatusD(mState.device) == 1000;
}

bool UUPluginInstrument_i1ProFamily::mDeviceAttached() { return mSdk.colordDeviceAttached(); }

std::string UUPluginInstrument_i1ProFamily::lastError() { return mState.lastInstrumentError; }

long UUPluginInstrument_i1ProFamily::mAmbientReading(double& lux)
{
    return mTriggeredAmbientReading(
        mSdk, mState.device,
        [this](long result) {
            mCheck(result);
            return mState.iErr != 0;
        },
        lux);
}
