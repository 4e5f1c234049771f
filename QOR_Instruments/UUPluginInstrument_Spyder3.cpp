// The Spyder 4 and Spyder 5 instrument plug-in.
#include "QOR_Instruments/UUPluginInstrument_Spyder3.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "QOR_Instruments/colorimeterReadings.h"
#include "foundation/UniversalUtilities/UUErrorCodes.h"
#include "platform/vendorsdk/datacolorSdk.h"

// Runs a Spyder 4 or Spyder 5 through the shared kit object that sdk() returns. mConnect picks the
// generation from the name in the plug-in record, starts the kit and selects a display
// calibration. A measurement then goes through mCheckMeasurement, which hands mReadOnce to the
// base class's settling loop, and mGetMeasurement fetches the stored result. mSpyder4 and mSpyder5
// keep which start succeeded, and mDisconnect relies on them to decide whether the kit has to be
// shut down.
uint16_t gLastAmbient = 0;
// Uses the same numbering as kCalibrations, where 7 is the NG_CCFL2 row. It is read while
// connecting, so a new value has no effect on a connection that is already open.
int32_t gSpyder5MonitorType = 7;

namespace {

constexpr int32_t kSpyder5Product = 0x500;
constexpr int32_t kSpyder4Product = 0x400;
constexpr int32_t kXYZArgument = 120;
constexpr long kConnectFailed = 1;

datacolorSdk& sdk() { return datacolorSdk::spyder(); }

// The library's start tells nothing more; colord's (a sensor another program holds, a
// refused lock) is answered as the instrument error it stands for.
long startFailure() { return sdk().loaded() ? kConnectFailed : sdk().GetDetailedError(nullptr); }

// name is searched for inside the caller's text, line is written to stderr as it stands, and
// number is what the kit receives.
struct NamedCalibration {
    const char* name;
    const char* line;
    int32_t number;
};

// In this order: "NG_CCFL2" must be found before "NG_CCFL".
const NamedCalibration kCalibrations[] = {
    {"Standard", "\nDC_UseCalibration DC_STANDARD\n", 2},   {"NG_CCFL2", "\nDC_UseCalibration DC_NG_CCFL2\n", 7},
    {"NG_CCFL", "\nDC_UseCalibration DC_NG_CCFL\n", 3},     {"WG_CCFL", "\nDC_UseCalibration DC_WG_CCFL\n", 4},
    {"NG_WLED", "\nDC_UseCalibration DC_NG_WLED\n", 5},     {"WG_RGBLED", "\nDC_UseCalibration DC_WG_RGBLED\n", 6},
    {"TOKYOBLUE", "\nDC_UseCalibration DC_TOKYOBLUE\n", 1},
};

} // namespace

UUPluginInstrument_Spyder3_Common::UUPluginInstrument_Spyder3_Common()
    : UUPluginInstrument_SDK(
          "UUPluginInstrument_Spyder_Common",
          {kINSTFeature_connectUSB, kINSTFeature_measTypeEmissive, kINSTFeature_measureSingle, kINSTFeature_XYZ})
{
    mImplementationVersion = 1.1;
}

long UUPluginInstrument_Spyder3_Common::mConnect()
{
    // When no connection is needed, the helper has already put the value to return into answer,
    // and the kit is not touched.
    if (long answer = 0; !mConnectNeeded(answer))
        return answer;
    if (const long missing = mRequireSdk(sdk()))
        return missing;
    const std::string name = mRecord ? vendorSdk_text(mRecord->name, sizeof mRecord->name) : std::string();
    const bool spyder3 = name == "Spyder3", spyder4 = name == "Spyder4", spyder5 = name == "Spyder5";
    // A name that matches none of the three, including the empty one used when there is no record,
    // tries the Spyder 5 start first and then the Spyder 4 start.
    const bool other = !spyder3 && !spyder4 && !spyder5;
    // Cleared before the first attempt, so that an early return leaves the instrument unconnected
    // and the flags describe this attempt alone.
    mInstrument->connected = 0;
    mSpyder4 = mSpyder5 = false;

    uint8_t buffer[kDatacolorStartupBufferSize] = {};
    if (spyder5 || other) {
        if (sdk().Startup(buffer, kSpyder5Product) == kDatacolorSuccess) {
            mSpyder5 = true;
            // Once the Spyder 5 has started there is no falling back to the Spyder 4 start.
            // mSpyder5 is already set here, so mDisconnect still shuts the kit down after this
            // failure.
            if (sdk().WriteAmbientLightControlRegVal(3) != kDatacolorSuccess)
                return kConnectFailed;
            instrumentWait(1000);
            uint16_t level = 0;
            // This first level is provisional: its result is not checked, and the second reading
            // below replaces it in gLastAmbient.
            sdk().ReadAmbientLightLevel(&level);
            gLastAmbient = level;
            std::fprintf(stderr, "Ambient level=%d\n", int(level));
            instrumentWait(1000);
            // Zeroed so that the first level is not carried over as the second one when the next
            // call fails without writing a value.
            level = 0;
            const bool second = sdk().ReadAmbientLightLevel(&level) == kDatacolorSuccess;
            std::fprintf(stderr, "Ambient level=%d\n", int(level));
            gLastAmbient = level;
            instrumentWait(1000);
            if (second)
                sdk().WriteAmbientLightControlRegVal(0);
        }
    }
    // Reached for a Spyder 3, a Spyder 4, or when the Spyder 5 start was refused. For example, the
    // name "Spyder5" with a refused start returns 1 here, while an unknown name goes on to the
    // Spyder 4 start.
    if (!mSpyder5) {
        if (!spyder4 && !other)
            return kConnectFailed; // a Spyder 3, or a Spyder 5 that did not start
        if (sdk().Startup(buffer, kSpyder4Product) != kDatacolorSuccess)
            return startFailure();
        mSpyder4 = true;
        sdk().SetLED(1, 255);
    }
    std::fprintf(stderr, "\nDC_UseCalibration DC_STANDARD\n");
    sdk().UseCalibration(gSpyder5MonitorType);
    // The constructor's feature list leaves this one out, and mSetApertureText does nothing
    // without it.
    mSetFeature(kINSTFeature_hasApertures);
    mInstrument->connected = 1;
    return 0;
}

long UUPluginInstrument_Spyder3_Common::mDisconnect()
{
    if (mSpyder4 || mSpyder5)
        sdk().Shutdown();
    mClearConnectionState();
    return 0;
}

bool UUPluginInstrument_Spyder3_Common::mIsConnected() { return mProbeByConnecting(); }

long UUPluginInstrument_Spyder3_Common::mSetAperture(long) { return mRequireConnection(); }

// Matching is by case-sensitive substring and the first row wins: a text with "NG_CCFL2" in it
// also contains "NG_CCFL", and the row order makes it select 7 rather than 3. Null or empty text
// changes nothing. An unknown name keeps the current calibration and still returns 0, so stderr is
// the one place that shows it.
long UUPluginInstrument_Spyder3_Common::mSetApertureText(const char* text)
{
    if (const long guard = mRequireConnection())
        return guard;
    if (!mHasFeature(kINSTFeature_hasApertures) || !text || !*text)
        return 0;
    for (const NamedCalibration& row : kCalibrations)
        if (std::strstr(text, row.name)) {
            std::fprintf(stderr, "%s", row.line);
            sdk().UseCalibration(row.number);
            return 0;
        }
    std::fprintf(stderr, "\nError, %s not legal calibration\n", text);
    return 0;
}


// No calibration step is carried out on the sensor; both arguments are ignored and the measurement
// type is set to 0.
long UUPluginInstrument_Spyder3_Common::mCalibrate(long, bool) { return mSetMeasurementType(0); }

long UUPluginInstrument_Spyder3_Common::mStartMeasurement() { return mStartOnDemand(0); }

// The kit delivers whole numbers of thousandths, converted at the end. xyz is written even when
// the reading failed, so the caller must look at the result before using the colour.
long UUPluginInstrument_Spyder3_Common::mReadOnce(XYZCol& xyz)
{
    int64_t X = 0, Y = 0, Z = 0;
    long result = 0;
    if (sdk().GetXYZ(kXYZArgument, &X, &Y, &Z) != kDatacolorSuccess) {
        std::fprintf(stderr, "DC_GetXYZ failed\n");
        uint8_t systemError = 0;
        result = sdk().GetDetailedError(&systemError);
        std::fprintf(stderr, "err 0x%08X (%d), sysErr %d\n", unsigned(result), int(result), int(systemError));
    }
    xyz = thousandthsXYZ(X, Y, Z);
    return result;
}

long UUPluginInstrument_Spyder3_Common::mCheckMeasurement()
{
    // The loop also passes whether this is the first reading; that flag is dropped here because
    // mReadOnce treats all readings alike.
    return mCheckSettledReading([this](XYZCol& xyz, bool) { return mReadOnce(xyz); }, "Spyder");
}

long UUPluginInstrument_Spyder3_Common::mGetMeasurement(XYZCol* xyz, SPECTRUM* spectrum)
{
    return mGetStoredMeasurement(xyz, spectrum, true);
}

long UUPluginInstrument_Spyder3_Common::mMeasure(XYZCol* xyz, SPECTRUM* spectrum, long number)
{
    return colorimeterMeasure(*this, xyz, spectrum, number);
}

long UUPluginInstrument_Spyder3_Common::mGetInfo() { return mGetColorimeterInfo(false); }

long UUPluginInstrument_Spyder3_Common::mInstrumentTest1() { return mMarkTestValue(); }

bool UUPluginInstrument_Spyder3_Common::mDeviceAttached() { return sdk().colordDeviceAttached(); }
bool UUPluginInstrument_Spyder3_Common::mDeviceMissing() { return !sdk().usable(); }

long UUPluginInstrument_Spyder3_Common::mSpyderError(long result)
{
    if (result != kDatacolorSuccess)
        std::fprintf(stderr, "Call failed - err =  %ld (0x%08X), sysErr = %d\n\n", 0L, 0U, 0);
    return 0;
}

// The level is sampled nowhere but in mConnect, in its Spyder 5 branch, which is why an ambient
// reading goes through a new connection.
long UUPluginInstrument_Spyder3_Common::measureAmbient(double& lux) { return mReconnectForAmbient(lux, gLastAmbient); }

UUPlugin* create_spyder() { return new UUPluginInstrument_Spyder3; }

long UUPluginImplementation_CreateObject_Spyder3(UTPlugin_data* record)
{
    return UUPluginInstrument_CreateObject<UUPluginInstrument_Spyder3>(record);
}
