// The i1Display Pro instrument plug-in.
#include "QOR_Instruments/UUPluginInstrument_i1DisplayPro.h"

#include <cstring>
#include <memory>
#include <new>

#include "QOR_Instruments/colorimeterReadings.h"
#include "QOR_Instruments/i1DisplayPro.h"
#include "QOR_Instruments/instrumentHosting.h"
#include "foundation/UniversalUtilities/UUErrorCodes.h"
#include "foundation/logz.h"
#include "platform/vendorsdk/i1d3Sdk.h"

// Opens an i1Display Pro, keeps its handle in one file-level variable and turns its readings into
// stored measurements. mConnect opens the session, sets up either a correction file or a
// measurement mode, and asks for a black calibration, which mCalibrate answers by checking where
// the diffuser is. mStartMeasurement just marks the instrument as measuring; the readings are
// taken in mCheckMeasurement, through mReadOnce, until they settle. Because the handle is shared,
// a disconnect through one object closes the session for the others too.
bool gEnableRGBLEDAperture = false;

namespace {

logz gLog("I1DisplayPro", "", true);

// The open instrument, shared by every object of the plug-in: one device per process.
i1d3Handle i1d3_devHdl = nullptr;

constexpr long kNoMemory = -108;
constexpr long kNoInstrument = -1;
constexpr const char* kRGBLEDCorrection = "RGBLEDFamily_07Feb11.edr";

i1d3Sdk& sdk() { return i1d3Sdk::shared(); }

} // namespace

UUPluginInstrument_i1DisplayPro_Common::UUPluginInstrument_i1DisplayPro_Common()
    : UUPluginInstrument_SDK("UUPluginInstrument_i1DisplayPro_Common",
                             {kINSTFeature_connectUSB, kINSTFeature_calibrateBlack, kINSTFeature_measTypeEmissive,
                              kINSTFeature_measureSingle, kINSTFeature_XYZ, kINSTFeature_hasApertures,
                              kINSTFeature_apertureCRT, kINSTFeature_apertureLCD})
{
    mImplementationVersion = 1.1;
}

long UUPluginInstrument_i1DisplayPro_Common::mConnect()
{
    if (!mInstrument)
        return mError(kUUERR_nilPtr);
    gLog.printfBlue("Connect\n");
    mInstrument->measuring = 0;
    mInstrument->ready = 0;
    // An abort returns before connected is cleared, so the earlier connection state survives,
    // while measuring and ready have already been reset.
    if (mAborted())
        return kINST_aborted;
    mInstrument->connected = 0;
    // Without the library (or one of its routines) there is no device to talk to.
    if (const long missing = mRequireSdk(sdk())) {
        // The handle is dropped without being closed, since closing it would need the library that
        // has just been found missing.
        i1d3_devHdl = nullptr;
        return missing;
    }

    const i1d3Opening opening = i1d3_openSession(sdk(), i1d3_devHdl, 2, gLog, &logz::printfBlue);
    // These two cases get their own codes, -1 and -108, and are tested before err so that a
    // library code does not hide them.
    if (opening.noInstrument)
        return kNoInstrument;
    if (opening.noMemory)
        return kNoMemory;
    if (opening.err)
        return opening.err;

    i1d3Status err = 0;
    // The correction file takes the place of the measurement mode; one connection sets up one or
    // the other, never both.
    if (gEnableRGBLEDAperture) {
        // The two parts are joined as they are, so folderPath must end with its own separator.
        // Without a record the bare file name is used.
        mCalibrationFile = std::string(mRecord ? vendorSdk_text(mRecord->folderPath, sizeof mRecord->folderPath) : "") +
                           kRGBLEDCorrection;
        err = sdk().i1d3SetCalibrationFromFile(i1d3_devHdl, mCalibrationFile.c_str());
        if (err) {
            gLog.printfRed("i1d3SetCalibrationFromFile error %d\n", err);
            return err;
        }
    } else {
        // Mode 1 is the one mSetAperture uses for LCD, which makes LCD the setting after a plain
        // connection.
        err = sdk().i1d3SetMeasurementMode(i1d3_devHdl, 1);
        if (err) {
            gLog.printfRed("i1d3SetMeasurementMode error %d\n", err);
            return err;
        }
    }

    // Set only after the library has accepted the correction file or the mode; a failure above
    // returns with it still 0.
    mInstrument->connected = 1;
    gLog.printfBlue("Connected\n");
    mRequireBlackCalibration(true);
    return 0;
}

long UUPluginInstrument_i1DisplayPro_Common::mDisconnect()
{
    gLog.printfBlue("Disconnecting...\n");
    // Disconnecting an instrument that is not connected counts as success and leaves the shared
    // handle alone.
    if (!mInstrument || !mInstrument->connected) {
        gLog.printfBlue("Not connected anyways\n");
        return 0;
    }
    if (i1d3_devHdl)
        i1d3_closeSession(sdk(), i1d3_devHdl, gLog, &logz::printfBlue);
    // Nulled for all objects of the plug-in; mCalibrate tests the handle to tell whether there is
    // a device.
    i1d3_devHdl = nullptr;
    gLog.printfBlue("Disconnected...\n");
    mInstrument->connected = 0;
    mInstrument->measuring = 0;
    mInstrument->ready = 0;
    return 0;
}

bool UUPluginInstrument_i1DisplayPro_Common::mIsConnected() { return mKeepConnected(i1d3_devHdl != nullptr); }

long UUPluginInstrument_i1DisplayPro_Common::mSetAperture(long aperture)
{
    if (const long guard = mRequireConnection())
        return guard;
    if (!mHasFeature(kINSTFeature_hasApertures))
        return 0;
    // Preset so that a number other than the two below is refused without a call to the library:
    // 33 sends mode 0, 34 sends mode 1, and 35 would give 8004.
    long result = kINST_invalidAperture;
    if (aperture == kINSTFeature_apertureCRT)
        result = sdk().i1d3SetMeasurementMode(i1d3_devHdl, 0);
    else if (aperture == kINSTFeature_apertureLCD)
        result = sdk().i1d3SetMeasurementMode(i1d3_devHdl, 1);
    return mShowError(result);
}

long UUPluginInstrument_i1DisplayPro_Common::mSetApertureText(const char* path)
{
    if (const long guard = mRequireConnection())
        return guard;
    if (!mHasFeature(kINSTFeature_hasApertures))
        return 0;
    // A null path becomes an empty string, so the c_str() calls below have something valid to
    // point to.
    mCalibrationFile = path ? path : "";
    gLog.printfBlue("Setting Cal: %s\n", mCalibrationFile.c_str());
    return mShowError(sdk().i1d3SetCalibrationFromFile(i1d3_devHdl, mCalibrationFile.c_str()));
}


long UUPluginInstrument_i1DisplayPro_Common::mCalibrate(long, bool)
{
    // Without a device there is nothing to calibrate: not a success.
    if (!i1d3_devHdl)
        return mError(kINST_notConnected);
    gLog.printfBlue("Detecting cover open or not\n");
    uint8_t position = 0;
    const i1d3Status err = sdk().i1d3ReadDiffuserPosition(i1d3_devHdl, &position);
    if (err) {
        gLog.printfRed("i1d3ReadDiffuserPosition error %d\n", err);
        return err;
    }
    // Position 1 means the diffuser lies over the sensor; other positions count as open. The YES
    // and NO in the log answer whether the cover is open.
    if (position != 1) {
        gLog.printfBlue("YES\n");
        return 0;
    }
    gLog.printfOrange("NO\n");
    // The calibration attempt ends here. The code returned is the same as for an absent device, so
    // the log is what tells the two apart.
    if (mInstrument)
        mInstrument->calibrating = 0;
    return mError(kINST_notConnected);
}

long UUPluginInstrument_i1DisplayPro_Common::mStartMeasurement()
{
    if (long answer = 0; !mOpenStart(answer))
        return answer;
    // Nothing is sent to the device yet; the reading itself happens in mCheckMeasurement.
    mInstrument->measuring = 1;
    return 0;
}

// There are two ways to report an error. When i1d3_readOnce returns false, its code is returned
// and ends the measurement; when it returns true, the code goes to xyzResult and the reading still
// counts.
long UUPluginInstrument_i1DisplayPro_Common::mReadOnce(XYZCol& xyz, bool first, long& xyzResult)
{
    i1d3Status err = 0;
    if (!i1d3_readOnce(sdk(), i1d3_devHdl, mInstrument->measurementType == kINSTFeature_measTypeAmbient, first, gLog,
                       xyz, err))
        return err;
    xyzResult = err;
    return 0;
}

long UUPluginInstrument_i1DisplayPro_Common::mCheckMeasurement()
{
    if (const long result = mCheckConnected())
        return result;

    long xyzResult = 0;
    XYZCol previous{0.0f, 0.0f, 0.0f};
    // The first reading; a time-out of it is retried once.
    if (const long err = mReadOnce(previous, true, xyzResult))
        return err;
    // At most ten new readings; the abort flag ends them with 8014.
    XYZCol current = previous;
    // current starts as the first reading, giving the loop something to compare with. Each further
    // reading overwrites xyzResult, so the code that remains belongs to the last one taken.
    if (const long err = mSettle(current, [&](XYZCol& next) {
            mPlaySound("measureEndSound", false, 0.0, 0.0);
            return mReadOnce(next, false, xyzResult);
        }))
        return err;
    mFinish(current);
    // The colour is already stored by now, even if xyzResult is not 0. For ambient readings that
    // code is dropped and 0 is returned.
    return mInstrument->measurementType == kINSTFeature_measTypeAmbient ? 0 : xyzResult;
}

long UUPluginInstrument_i1DisplayPro_Common::measureAmbient(double& lux)
{
    // Zeroed first, so that each error return below leaves a defined value.
    lux = 0.0;
    if (!mInstrument)
        return mError(kUUERR_nilPtr);
    if (!mInstrument->connected)
        if (const long err = mConnect())
            return err;
    // The type stays ambient after this call, so a later mCheckMeasurement takes ambient readings
    // until the type is set again.
    mInstrument->measurementType = kINSTFeature_measTypeAmbient;
    double values[3] = {0.0, 0.0, 0.0};
    const i1d3Status err = sdk().i1d3MeasureAmbient(i1d3_devHdl, values);
    if (err) {
        gLog.printfRed("i1d3MeasureAmbient error %d\n", err);
        return err;
    }
    // The library fills three values; the first is used as the lux figure and the others are
    // ignored.
    lux = values[0];
    return 0;
}

long UUPluginInstrument_i1DisplayPro_Common::mGetInfo() { return mGetColorimeterInfo(false); }

long UUPluginInstrument_i1DisplayPro_Common::mInstrumentTest1() { return mMarkTestValue(); }

float UUPluginInstrument_i1DisplayPro_Common::suspectedTimeout() { return 3.0f; }
bool UUPluginInstrument_i1DisplayPro_Common::mDeviceAttached() { return sdk().colordDeviceAttached(); }
bool UUPluginInstrument_i1DisplayPro_Common::mDeviceMissing() { return !sdk().usable(); }
long UUPluginInstrument_i1DisplayPro_Common::mi1DisplayProError(long) { return 0; }

UUPlugin* create_i1DisplayPro() { return new UUPluginInstrument_i1DisplayPro; }

long UUPluginImplementation_CreateObject_i1DisplayPro(UTPlugin_data* record)
{
    return UUPluginInstrument_CreateObject<UUPluginInstrument_i1DisplayPro>(record);
}
