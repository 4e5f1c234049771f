// The i1Pro 3 plug-in over the i1Pro 3 library.
#include "QOR_Instruments/UUPluginInstrument_EyeOne3.h"

#include <cstdio>
#include <initializer_list>
#include <stdexcept>
#include <vector>

#include "foundation/UniversalUtilities/UUError.h"
#include "platform/vendorsdk/xriteSdk.h"

namespace {

// Drives the i1Pro 3 through its own library instance, with one process-wide state that holds the
// device handle and the last result. mConnect closes any device still held, opens the first one
// found and selects emissive measuring; calibration and readings then use that handle. Library
// results pass through mCheck, which records the raw number and the error text, and mCheckOrThrow
// turns a failure into an exception for the calibrating methods. mCheckMeasurement waits for a
// sample and passes x, y and Y to the family base class.
struct ErrorChecker2 {
    bool failed = false;
    std::string errorText;
    std::string errorNumber;
};

// Process-wide, apart from the i1Pro 2 plug-in's.
struct EyeOne3State : UUPluginInstrument_i1ProState {
    // Filled by mCheck and read by mCheckOrThrow, which builds its exception text from it.
    ErrorChecker2 sEC3;
};

EyeOne3State gState;

i1ProSdk& sdk() { return i1ProSdk::i1Pro3(); }

} // namespace

UUPluginInstrument_EyeOne3::UUPluginInstrument_EyeOne3()
    : UUPluginInstrument_i1ProFamily("UUPluginInstrument_EyeOne3", sdk(), gState)
{
    mInitFeatures();
}

// Destroying the object does not close the device. The handle stays in the process-wide state,
// where a later mConnect closes it before searching again.
UUPluginInstrument_EyeOne3::~UUPluginInstrument_EyeOne3() { std::fprintf(stderr, "DISPOSING of sensor\n"); }

long UUPluginInstrument_EyeOne3::mDispose(short level)
{
    std::fprintf(stderr, "DISPOSING of sensor\n");
    if (level == 0)
        UUPluginInstrument::mDispose(0);
    return 0;
}

long UUPluginInstrument_EyeOne3::lastResult() { return gState.iErr; }

void UUPluginInstrument_EyeOne3::mCheck(long result)
{
    // Each check overwrites the previous number, so after several calls iErr describes just the
    // last of them.
    gState.iErr = result;
    ErrorChecker2 check;
    if (result == 0) {
        gState.lastInstrumentError.clear();
        gState.sEC3 = check;
        return;
    }
    // The text and the number are fetched from the library while this failure is still its latest
    // error.
    check.failed = true;
    check.errorText = mGlobalOption("LastErrorText");
    check.errorNumber = mGlobalOption("LastErrorNumber");
    gState.lastInstrumentError = check.errorText;
    gState.sEC3 = check;
    std::fprintf(stderr, "%s ErrorNumber: %s\n", check.errorText.c_str(), check.errorNumber.c_str());
}

// Records the result first and throws afterwards, so a handler can tell a reported failure, with
// iErr nonzero, from an exception thrown by the library itself.
void UUPluginInstrument_EyeOne3::mCheckOrThrow(long result)
{
    mCheck(result);
    if (result)
        throw std::runtime_error(gState.sEC3.errorText + "\nErrorNumber: " + gState.sEC3.errorNumber);
}

// Returns the raw library result. Callers that need to know about an earlier failure must keep it
// themselves, as the next call replaces iErr.
long UUPluginInstrument_EyeOne3::mSet(const char* key, const char* value)
{
    const long result = sdk().SetOption(gState.device, key, value);
    mCheck(result);
    return result;
}

long UUPluginInstrument_EyeOne3::mEyeOneError(long sdkCode)
{
    // Code 1 is answered here after its text has gone to the debug output; the other codes are
    // translated by the family base class.
    if (sdkCode == 1) {
        mDebugMessage(mGlobalOption("LastErrorText").c_str());
        return mError(kINST_deviceError);
    }
    return mLibraryError(sdkCode, false);
}

long UUPluginInstrument_EyeOne3::mConnect()
{
    std::fprintf(stderr, "mConnect()\n");
    if (mAborted())
        return kINST_aborted;
    if (!mInstrument)
        return mError(kUUERR_nilPtr);
    mInstrument->connected = 0;
    mRequireWhiteCalibration(true);
    if (const long missing = mRequireSdk(sdk()))
        return missing;
    std::fprintf(stderr, "i1 Pro3 SDK version = %s\n", sdk().GetGlobalOptionD("SDKVersion").c_str());
    std::fprintf(stderr, "mConnect previous device = %p\n", gState.device);
    // A handle from an earlier connect is never reused: it is closed, the library is reset and the
    // handle cleared before the new search.
    if (gState.device) {
        sdk().CloseDevice(gState.device);
        sdk().SetGlobalOption("Reset", "All");
        gState.device = nullptr;
    }
    std::vector<I1_DeviceHandle> devices;
    // An exception during the search counts as finding no device. The list is emptied in the
    // handler so that a partly filled one is not used.
    try {
        mCheck(sdk().GetDevices(devices));
    } catch (const std::exception&) {
        std::fprintf(stderr, "I1PRO3_GetDevices exception\n");
        devices.clear();
    }
    if (devices.empty())
        return 12; // the library's own "not connected" number
    gState.device = devices.front();
    std::fprintf(stderr, "device found = %p or %p\n", gState.device, gState.device);
    const long opened = sdk().OpenDevice(gState.device);
    mCheck(opened);
    if (opened) {
        // A device that does not open is not kept, so that nothing takes it as connected.
        gState.device = nullptr;
        const long code = mEyeOneError(opened);
        // Stores the library's own number again after the translation, so lastResult() gives the
        // raw result while the caller gets the instrument code.
        gState.iErr = opened;
        // A translation that yields 0 must not pass for success, hence the fallback.
        return code ? code : mError(kINST_notConnected);
    }
    mSet("PrecisionCalibration", "1");
    // Has to be set before mSetMeasurementType, which begins with the mConnectedWith check.
    mInstrument->connected = 1;
    mSetMeasurementType(kINSTFeature_measTypeEmissive);
    return 0;
}

long UUPluginInstrument_EyeOne3::mDisconnect()
{
    if (!mInstrument)
        return 0;
    mInstrument->abortNow = 0;
    if (mInstrument->connected) {
        // The device is closed before the reset, and its handle cleared so that neither a second
        // disconnect nor the next connect closes it again.
        if (gState.device) {
            sdk().CloseDevice(gState.device);
            sdk().SetGlobalOption("Reset", "All");
            gState.device = nullptr;
        }
        sdk().SetGlobalOption("Reset", "All");
    }
    mInstrument->connected = mInstrument->measuring = mInstrument->ready = 0;
    return 0;
}

long UUPluginInstrument_EyeOne3::mSetAperture(long aperture)
{
    // Just keeps the value in the instrument record; no device option is set for it.
    return mKeepInRecord(&UTInstrument_data::aperture, aperture);
}

long UUPluginInstrument_EyeOne3::mSetMeasurementType(long type)
{
    if (long answer = 0; !mConnectedWith(type, false, answer))
        return answer;
    // Unknown types are turned away before a device option or the record is touched.
    if (type != kINSTFeature_measTypeReflective && type != kINSTFeature_measTypeEmissive &&
        type != kINSTFeature_measTypeAmbient)
        return mError(kINST_invalidMeasType);
    if (gState.device) {
        // Reflective measuring sets the mode alone. The other two types also set emission and
        // CIExyY, which makes the three values read later x, y and Y.
        if (type == kINSTFeature_measTypeReflective) {
            mSet("MeasurementMode", mInstrument->scanMode ? "ReflectanceScan" : "ReflectanceSpot");
        } else {
            mSet("MeasurementMode", type == kINSTFeature_measTypeAmbient ? "AmbientLightSpot" : "EmissionSpot");
            mSet("Colorimetric.Illumination", "Emission");
            mSet("ColorSpaceDescription.Type", "CIExyY");
        }
    }
    // Just a real change of type makes the black calibration due; repeating the current type keeps
    // the calibration state.
    if (type != mInstrument->measurementType) {
        mRequireWhiteCalibration(false);
        mRequireBlackCalibration(true);
    }
    mInstrument->measurementType = type;
    return mShowError(0);
}

long UUPluginInstrument_EyeOne3::mCalibrate(long mode, bool)
{
    // The check is made for white calibration whatever mode was asked for.
    if (long answer = 0; !mConnectedWith(kINSTFeature_calibrateWhite, false, answer))
        return answer;
    mInstrument->calibrating = 1;
    // White calibration is done in the ambient mode; any other mode value calibrates for emission.
    if (mode == kINSTFeature_calibrateWhite) {
        mSet("MeasurementMode", "AmbientLightSpot");
        mSet("Colorimetric.Illumination", "Emission");
        mSet("ColorSpaceDescription.Type", "CIExyY");
    } else {
        mSet("MeasurementMode", "EmissionSpot");
    }
    mSet("PrecisionCalibration", "1");
    // The option calls above have written iErr, so it is cleared here. The handler below relies on
    // 0 meaning that no result of Calibrate was recorded.
    gState.iErr = 0;
    try {
        // If Calibrate returns 5, mCheck stores 5 and the throw skips the next line, so the
        // calibration stays due and 5 is returned. If the library throws by itself, iErr is still
        // 0 and becomes 1.
        mCheckOrThrow(sdk().Calibrate(gState.device));
        mRequireWhiteCalibration(false);
    } catch (const std::exception& e) {
        // The result recorded by the check stands; a throw from the library itself has
        // none, and counts as its internal error rather than as success.
        if (!gState.iErr) {
            std::fprintf(stderr, "calibrate exception: %s\n", e.what());
            gState.iErr = 1;
        }
    }
    // Both the normal path and the handler arrive here, so the flag does not stay set after a
    // failed calibration.
    mInstrument->calibrating = 0;
    mShowError(gState.iErr);
    return gState.iErr;
}

long UUPluginInstrument_EyeOne3::mCheckMeasurement()
{
    // A nonzero answer from the shared check ends this poll before anything is read.
    if (const long result = mCheckTriggeredReady([] { return long(sdk().GetNumberOfAvailableSamples(gState.device)); }))
        return result;
    float v[3];
    const long r = sdk().GetTriStimulus(gState.device, v, 0);
    mCheck(r);
    if (r) {
        // A failed read ends the measurement with its code rather than leaving the
        // measuring loop to poll for ever.
        mInstrument->measuring = 0;
        const long code = mEyeOneError(r);
        // The translation is returned, but iErr goes back to the library's number for
        // lastResult().
        gState.iErr = r;
        return code ? code : mError(kINST_deviceError);
    }
    return mFinishxyY(v[0], v[1], v[2]);
}

long UUPluginInstrument_EyeOne3::mGetMeasurement(XYZCol* xyz, SPECTRUM* spectrum)
{
    const long result = mGetStoredMeasurement(xyz, spectrum, true, true);
    // The range is printed just for a spectrum that was asked for and filled in, which a positive
    // interval shows.
    if (result == 0 && spectrum && spectrum->interval > 0)
        std::fprintf(stderr, "spectrum %d to %d nm\n", int(spectrum->start), int(spectrum->end));
    return result;
}

bool UUPluginInstrument_EyeOne3::calibrateAmbient()
{
    std::fprintf(stderr, "UUPluginInstrument_EyeOne3::calibrateAmbient\n");
    if (!mInstrument)
        return false;
    if (!mInstrument->connected) {
        std::fprintf(stderr, "1\n");
        mConnect();
        // The connected flag decides, and the code returned by mConnect is not used.
        if (!mInstrument->connected)
            return false;
    }
    gState.iErr = 0;
    mSet("MeasurementMode", "AmbientLightSpot");
    mSet("Colorimetric.Illumination", "Emission");
    mSet("ColorSpaceDescription.Type", "CIExyY");
    mSet("PrecisionCalibration", "1");
    try {
        mCheckOrThrow(sdk().Calibrate(gState.device));
    } catch (const std::exception&) {
        std::fprintf(stderr, "calibrate ambient exception\n");
        // An exception without a recorded error still has to count as a failure, or the test below
        // would report success.
        if (!gState.iErr)
            gState.iErr = 1;
    }
    if (gState.iErr)
        return false;
    mRequireWhiteCalibration(false);
    return true;
}

long UUPluginInstrument_EyeOne3::measureAmbient(double& lux)
{
    std::fprintf(stderr, "UUPluginInstrument_EyeOne3::measureAmbient\n");
    lux = 0.0;
    if (!mConnectForAmbient())
        return 1;
    mInstrument->measurementType = kINSTFeature_measTypeAmbient;
    gState.iErr = 0;
    // The three options are tried in turn even after a failure, and failed keeps the latest
    // nonzero result. With results 0, 7 and 0 it ends as 7 and no reading is taken.
    long failed = mSet("MeasurementMode", "AmbientLightSpot");
    if (const long r = mSet("Colorimetric.Illumination", "Emission"))
        failed = r;
    if (const long r = mSet("ColorSpaceDescription.Type", "CIExyY"))
        failed = r;
    if (failed)
        return 1;
    return mAmbientReading(lux);
}

float UUPluginInstrument_EyeOne3::suspectedTimeout() { return 3.0f; }

// The caller takes over the new object, as no pointer to it is kept here.
UUPlugin* create_eyeOne3() { return new UUPluginInstrument_EyeOne3; }

long UUPluginImplementation_CreateObject_EyeOne3(UTPlugin_data* record)
{
    return UUPluginInstrument_CreateObject<UUPluginInstrument_EyeOne3>(record);
}
