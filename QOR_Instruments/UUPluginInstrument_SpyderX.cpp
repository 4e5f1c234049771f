// The SpyderX instrument plug-in.
#include "QOR_Instruments/UUPluginInstrument_SpyderX.h"

#include <cstdio>
#include <cstring>

#include "QOR_Instruments/colorimeterReadings.h"
#include "foundation/UniversalUtilities/UUErrorCodes.h"
#include "foundation/logz.h"
#include "platform/vendorsdk/datacolorSdk.h"

// Runs a SpyderX through its own library object, separate from the one the older Spyders use.
// mConnect starts the library, samples the ambient level twice, selects the display calibration
// and marks the instrument connected last. mCheckMeasurement then lets the base class's settling
// loop call mReadOnce, and mGetMeasurement fetches the stored result. The ambient level sits in a
// variable shared by all objects of the plug-in, so it outlives a disconnect.
int32_t gSpyderXMonitorType = 2;

namespace {

logz gLog("SpydeX", "", false);
// Local to this file and distinct from the global of the same name that the Spyder 4 and 5 plug-in
// exports; other code reads it through lastAmbient().
uint16_t gLastAmbient = 0;

constexpr int32_t kSpyderXStartup = 0xA00;
constexpr long kConnectFailed = 1;

datacolorSdk& sdk() { return datacolorSdk::spyderX(); }

} // namespace

uint16_t UUPluginInstrument_SpyderX::lastAmbient() { return gLastAmbient; }

UUPluginInstrument_SpyderX::UUPluginInstrument_SpyderX()
    : UUPluginInstrument_SDK("UUPluginInstrument_SpyderX", {kINSTFeature_connectUSB, kINSTFeature_measTypeEmissive,
                                                            kINSTFeature_measureSingle, kINSTFeature_XYZ})
{}

long UUPluginInstrument_SpyderX::mConnect()
{
    if (long answer = 0; !mConnectNeeded(answer))
        return answer;
    // Cleared before the library is checked, so a missing library also leaves the instrument
    // marked as unconnected.
    mInstrument->connected = 0;
    if (const long missing = mRequireSdk(sdk()))
        return missing;
    gLog.printf("DCX_Startup\n");
    uint8_t buffer[kDatacolorStartupBufferSize] = {};
    if (sdk().Startup(buffer, kSpyderXStartup) != kDatacolorSuccess)
        // The library's start tells nothing more; colord's (a sensor another program
        // holds, a refused lock) is answered as the instrument error it stands for.
        return sdk().loaded() ? kConnectFailed : sdk().GetDetailedError(nullptr);
    // Holds the outcome of the latest pass, so the second reading decides: a failure followed by a
    // success connects, a success followed by a failure returns 1. gLastAmbient likewise ends up
    // with the second level.
    bool read = false;
    for (int i = 0; i < 2; ++i) {
        // Starts at zero on each pass, so a failed call does not repeat the level of the pass
        // before.
        uint16_t level = 0;
        read = sdk().ReadAmbientLightLevel(&level) == kDatacolorSuccess;
        gLog.printf("Ambient level=%d\n", int(level));
        gLastAmbient = level;
        instrumentWait(1000);
    }
    if (!read)
        return kConnectFailed;
    gLog.printf("Ambient level=%d\n", int(gLastAmbient));
    gLog.printf("\nDC_UseCalibration\n");
    // The display calibration is chosen here and nowhere else in this class, so a change of
    // gSpyderXMonitorType needs a new connection to take effect.
    sdk().UseCalibration(gSpyderXMonitorType);
    mSetFeature(kINSTFeature_hasApertures);
    mInstrument->connected = 1;
    return 0;
}

long UUPluginInstrument_SpyderX::mDisconnect()
{
    // Called without asking whether a connection was completed, so it also covers a mConnect that
    // started the library and then failed on the ambient reading.
    sdk().Shutdown();
    mClearConnectionState();
    return 0;
}

bool UUPluginInstrument_SpyderX::mIsConnected() { return mProbeByConnecting(); }

long UUPluginInstrument_SpyderX::mSetAperture(long) { return mRequireConnection(); }


long UUPluginInstrument_SpyderX::mCalibrate(long, bool) { return mSetMeasurementType(0); }

long UUPluginInstrument_SpyderX::mStartMeasurement() { return mStartOnDemand(250); }

// first changes nothing but the log text. A success leaves the loop before any error is fetched;
// when both tries fail, result is the second try's error and xyz is still written, so the caller
// must check the result first.
long UUPluginInstrument_SpyderX::mReadOnce(XYZCol& xyz, bool first)
{
    gLog.printf(first ? "DCX_GetXYZ\n" : "DCX_GetXYZ again\n");
    int64_t X = 0, Y = 0, Z = 0;
    long result = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (sdk().GetXYZ(0, &X, &Y, &Z) == kDatacolorSuccess)
            break;
        gLog.printf(attempt == 0 ? "DCX_GetXYZ failed\n" : "DCX_GetXYZ failed again\n");
        uint8_t systemError = 0;
        result = sdk().GetDetailedError(&systemError);
        gLog.printf("err 0x%08X (%d), sysErr %d\n", unsigned(result), int(result), int(systemError));
    }
    xyz = thousandthsXYZ(X, Y, Z);
    return result;
}

long UUPluginInstrument_SpyderX::mCheckMeasurement()
{
    return mCheckSettledReading([this](XYZCol& xyz, bool first) { return mReadOnce(xyz, first); }, "SpyderX");
}

long UUPluginInstrument_SpyderX::mGetMeasurement(XYZCol* xyz, SPECTRUM* spectrum)
{
    return mGetStoredMeasurement(xyz, spectrum, true);
}

long UUPluginInstrument_SpyderX::mMeasure(XYZCol* xyz, SPECTRUM* spectrum, long number)
{
    return colorimeterMeasure(*this, xyz, spectrum, number);
}

long UUPluginInstrument_SpyderX::mGetInfo() { return mGetColorimeterInfo(false); }

bool UUPluginInstrument_SpyderX::mDeviceAttached() { return sdk().colordDeviceAttached(); }
bool UUPluginInstrument_SpyderX::mDeviceMissing() { return !sdk().usable(); }
float UUPluginInstrument_SpyderX::suspectedTimeout() { return 4.0f; }

// The value passed in is merely compared with success; the code returned for a failure is the
// library's detailed error, fetched here.
long UUPluginInstrument_SpyderX::mSpyderError(long result)
{
    if (result == kDatacolorSuccess)
        return 0;
    uint8_t systemError = 0;
    const long code = sdk().GetDetailedError(&systemError);
    gLog.printf("Call failed - err =  %ld (0x%08X), sysErr = %d\n\n", code, unsigned(code), int(systemError));
    return code;
}

// The level is sampled while connecting and at no other time, so a fresh one takes a new
// connection.
long UUPluginInstrument_SpyderX::measureAmbient(double& lux) { return mReconnectForAmbient(lux, gLastAmbient); }

UUPlugin* create_spyderx() { return new UUPluginInstrument_SpyderX; }

long UUPluginImplementation_CreateObject_SpyderX(UTPlugin_data* record)
{
    return UUPluginInstrument_CreateObject<UUPluginInstrument_SpyderX>(record);
}
