// The i1Pro 2 and i1Photo plug-in over the i1Pro library.
#include "QOR_Instruments/UUPluginInstrument_EyeOne.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "Profiling/CollectData.h"
#include "foundation/UniversalUtilities/UUError.h"
#include "foundation/logz.h"
#include "platform/vendorsdk/xriteSdk.h"

namespace {

// One checked library result (the most recent is kept process-wide).
struct ErrorChecker1 {
    bool failed = false;
    std::string errorText;
    // Kept as the library's text; mCheck reads it as a hexadecimal number.
    std::string errorNumber;
};

// The plug-in's process-wide state: one instrument per process, shared by every object.
struct EyeOneState : UUPluginInstrument_i1ProState {
    // Added to x and y in mCheckMeasurement. It stays at zero, which leaves readings unchanged,
    // until mReadxyCorr finds a usable correction file.
    xyColor fxyYdiff{0.0f, 0.0f};
    ErrorChecker1 lastCheck;
};

// The constructor hands this to the family base class, so the base and the code here work on the
// same device handle and the same last error.
EyeOneState gState;
logz gi1Logs("EyeOne", "", false);

i1ProSdk& sdk() { return i1ProSdk::i1Pro(); }

// Puts a comma and a space between names, so "a" and "b" become "a, b"; an empty list gives an
// empty text.
std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

} // namespace

UUPluginInstrument_EyeOne::UUPluginInstrument_EyeOne()
    : UUPluginInstrument_i1ProFamily("UUPluginInstrument_EyeOne", sdk(), gState)
{
    mInitFeatures();
}

UUPluginInstrument_EyeOne::~UUPluginInstrument_EyeOne()
{
    gi1Logs.printf("DISPOSING of sensor\n");
    // Library and device are process-wide, so destroying one object closes them for the others
    // too. After an mDispose that already unloaded the library, this does nothing.
    unloadi1ProLibrary();
}

long UUPluginInstrument_EyeOne::mDispose(short level)
{
    gi1Logs.printf("DISPOSING of sensor\n");
    if (level == 0)
        UUPluginInstrument::mDispose(0);
    // The library is unloaded at each level, while the base class is disposed of at level 0 alone.
    unloadi1ProLibrary();
    return 0;
}

bool UUPluginInstrument_EyeOne::loadi1ProLibrary()
{
    if (sdk().loaded())
        return true;
    gi1Logs.printf("trying to load i1Pro at: %s\n", joined(sdk().libraryNames()).c_str());
    if (!sdk().load()) {
        gi1Logs.printf("failed to load i1Pro frameworks\n");
        return false;
    }
    return true;
}

void UUPluginInstrument_EyeOne::unloadi1ProLibrary()
{
    if (!sdk().loaded())
        return;
    gi1Logs.printf("FREING i1PRO DYLIB\n");
    // The order matters: the reset and the close are library calls, so they must come before the
    // unload, and the handle is cleared so that it is not used once the library is gone.
    if (gState.device) {
        gi1Logs.printf("EYEONE static to release\n");
        sdk().SetGlobalOption("Reset", "All");
        sdk().CloseDevice(gState.device);
        gState.device = nullptr;
    }
    sdk().unload();
}

long UUPluginInstrument_EyeOne::lastResult() { return gState.iErr; }
xyColor UUPluginInstrument_EyeOne::chromaticityCorrection() { return gState.fxyYdiff; }

void UUPluginInstrument_EyeOne::mCheck(long result)
{
    // Keeps the raw library number, overwriting the previous one. Code that makes several checked
    // calls in a row therefore sees just the last result in iErr.
    gState.iErr = result;
    ErrorChecker1 check;
    // A success wipes the error text and the last check, so an old message cannot be taken for a
    // current one.
    if (result == 0) {
        gState.lastInstrumentError.clear();
        gState.lastCheck = check;
        return;
    }
    check.errorText = mGlobalOption("LastErrorText");
    // For result 53 this fixed text replaces what the library says. The error number is still
    // asked from the library.
    if (result == 53)
        check.errorText = "Exception: Insufficient USB Voltage";
    gState.lastInstrumentError = check.errorText;
    check.errorNumber = mGlobalOption("LastErrorNumber");
    check.failed = true;
    // The number is parsed as hexadecimal, so "1F" gives 31. Text that does not parse gives 0, and
    // then nothing is printed, although the failure is still recorded.
    const unsigned long number = std::strtoul(check.errorNumber.c_str(), nullptr, 16);
    if (number != 0)
        std::fprintf(stderr, "%s\nErrorNumber: %s\n", check.errorText.c_str(), check.errorNumber.c_str());
    gState.lastCheck = check;
}

long UUPluginInstrument_EyeOne::mEyeOneError(long sdkCode)
{
    // Code 1 is handled here so that the device's own last error can go to the debug output while
    // a device is held; the other codes are translated by the family base class.
    if (sdkCode == 1) {
        if (gState.device)
            mDebugMessage(mDeviceOption("LastError").c_str());
        return mError(kINST_deviceError);
    }
    return mLibraryError(sdkCode, true);
}

void UUPluginInstrument_EyeOne::mReadxyCorr()
{
    if (!mRecord || !mRecord->folderPath[0])
        return;
    // No separator is put between the two parts here, so the folder path has to bring its own.
    const std::string path = vendorSdk_text(mRecord->folderPath, kUTPluginPathSize) + "corrxyfile.txt";
    CollectData* data = nullptr;
    // The correction changes just when the file was read and has at least one entry; otherwise the
    // previous values stay. Entries after the first are ignored.
    if (CollectTheData(path.c_str(), &data) == 0 && data && data->mCount > 0 && data->mEntries) {
        const XYZCol& xyz = data->mEntries[0].XYZ;
        float x = 0.0f, y = 0.0f, Y = 0.0f;
        XYZ2xyY(xyz.X, xyz.Y, xyz.Z, &x, &y, &Y);
        // The target is the D50 white point, x = 0.3457 and y = 0.3585. A file entry with x =
        // 0.3400 and y = 0.3600 gives the offsets +0.0057 and -0.0015.
        gState.fxyYdiff = xyColor{0.3457f - x, 0.3585f - y};
        gi1Logs.printf("EyeOne Pro Correction ON\n");
    }
    // Stands outside the condition so that data delivered along with a failure, or without
    // entries, is freed as well. Deleting null does nothing.
    delete data;
}

long UUPluginInstrument_EyeOne::mConnect()
{
    if (mAborted())
        return kINST_aborted;
    // Needs the plug-in record but not the instrument record, so it can run before the check of
    // mInstrument.
    mReadxyCorr();
    if (!mInstrument)
        return mError(kUUERR_nilPtr);
    mInstrument->connected = 0;
    mRequireBlackCalibration(true);
    // Without the library, and without colord's instrument in its place, there is no
    // device: never a silent success.
    if (!loadi1ProLibrary())
        if (const long missing = mRequireSdk(sdk()))
            return missing;
    gi1Logs.printf("i1 Pro SDK version = %s\n", sdk().GetGlobalOptionD("SDKVersion").c_str());
    // A handle left from an earlier connect is used again without a new search, but it still goes
    // through OpenDevice below.
    if (!gState.device) {
        std::vector<I1_DeviceHandle> devices;
        mCheck(sdk().GetDevices(devices));
        // The list decides, not the result of GetDevices: an empty list means no instrument even
        // when the call itself succeeded.
        if (devices.empty())
            return 12; // the library's own "not connected" number
        gState.device = devices.front();
    }
    const long opened = sdk().OpenDevice(gState.device);
    mCheck(opened);
    if (opened) {
        // A device that does not open is not kept, so that nothing takes it as connected.
        gState.iErr = mEyeOneError(opened);
        gState.device = nullptr;
        // The translation may give 0, and a failed open must not look like success, so "not
        // connected" is answered in that case.
        return gState.iErr ? gState.iErr : mError(kINST_notConnected);
    }
    // Set before the measurement type is chosen, because mSetMeasurementType first goes through
    // the mConnectedWith check.
    mInstrument->connected = 1;
    mSetMeasurementType(kINSTFeature_measTypeEmissive);
    return 0;
}

long UUPluginInstrument_EyeOne::mDisconnect()
{
    if (!mInstrument)
        return 0;
    // Clears a pending abort request, even if no instrument is connected.
    mInstrument->abortNow = 0;
    if (mInstrument->connected) {
        sdk().SetGlobalOption("Reset", "All");
        if (gState.device) {
            // The cleanup mode is set on the open device, so it has to precede the close. Clearing
            // the handle afterwards makes the next mConnect search again.
            sdk().SetOption(gState.device, "MeasurementMode", "Cleanup");
            sdk().CloseDevice(gState.device);
            gState.device = nullptr;
        }
    }
    mInstrument->connected = mInstrument->measuring = mInstrument->ready = 0;
    return 0;
}

// The aperture is neither passed to the device nor kept in the record.
long UUPluginInstrument_EyeOne::mSetAperture(long) { return 0; }

long UUPluginInstrument_EyeOne::mSetTypeOptions(long type)
{
    auto set = [](const char* key, const char* value) { return long(sdk().SetOption(gState.device, key, value)); };
    long result = 0;
    switch (type) {
    case kINSTFeature_measTypeReflective:
        // Reflective modes need none of the emission settings below, so this case returns at once.
        return set("MeasurementMode", mInstrument->scanMode ? "ReflectanceScan" : "SingleReflectance");
    case kINSTFeature_measTypeAmbient:
        result = set("MeasurementMode", "AmbientLightSpot");
        if (result)
            result = set("MeasurementMode", "EmissionSpot"); // instruments without the ambient head setting
        break;
    default: result = set("MeasurementMode", "EmissionSpot"); break;
    }
    // Each further option is set just if the previous ones succeeded, so the first failure is what
    // the caller gets. The CIExyY setting matters to the readers of GetTriStimulus, which take its
    // three values as x, y and Y.
    if (!result)
        result = set("Colorimetric.Illumination", "Emission");
    if (!result)
        result = set("ColorSpaceDescription.Type", "CIExyY");
    return result;
}

long UUPluginInstrument_EyeOne::mSetMeasurementType(long type)
{
    // When the check refuses, answer holds what to return.
    if (long answer = 0; !mConnectedWith(type, true, answer))
        return answer;
    if (type != kINSTFeature_measTypeReflective && type != kINSTFeature_measTypeEmissive &&
        type != kINSTFeature_measTypeAmbient)
        return mShowError(mError(kINST_invalidMeasType));
    // Without a device just the record is updated. With one, the options must be accepted first:
    // after a failure the record keeps its former type and the error stands in iErr.
    if (gState.device) {
        const long result = mSetTypeOptions(type);
        mCheck(result);
        if (result) {
            gState.iErr = mEyeOneError(result);
            return 0;
        }
    }
    // A change of type makes the black calibration due again; choosing the current type once more
    // leaves the calibration state alone.
    if (type != mInstrument->measurementType) {
        mRequireWhiteCalibration(false);
        mRequireBlackCalibration(true);
    }
    mInstrument->measurementType = type;
    return 0;
}

long UUPluginInstrument_EyeOne::mCalibrate(long mode, bool flag)
{
    if (long answer = 0; !mConnectedWith(mode, true, answer))
        return answer;
    mInstrument->calibrating = 1;
    long result = 0;
    bool show = true;
    // These three modes are accepted without doing any work.
    if (mode == 99 || mode == 100 || mode == 101) {
        result = 0;
    } else if (mode == kINSTFeature_calibrateWhite) {
        // The outcome of the white calibration is left in iErr and in the calibration flag; it
        // does not reach the return value.
        const long r = sdk().Calibrate(gState.device);
        mCheck(r);
        if (r == 0)
            mRequireWhiteCalibration(false);
        else
            gState.iErr = mEyeOneError(r);
        result = 0;
    } else if (mode == kINSTFeature_calibrateBlack) {
        bool done = false;
        // With flag set and no black calibration due, a trial measurement shows whether the device
        // still accepts its calibration. Only "not calibrated" leads on to the prompts; success or
        // any other error ends the calibration with that result.
        if (flag && !mBlackCalibrationRequired()) {
            const long r = sdk().TriggerMeasurement(gState.device);
            mCheck(r);
            result = mEyeOneError(r);
            done = result != kINST_notCalibrated;
        }
        if (!done) {
            mPlaySound("calibMessageSound", false, 0.0, 0.0);
            // Answer 2 is the "Calibrate" button, the first of the two; any other answer counts as
            // cancelling.
            if (mPrompt("Black Calibration", "Please put the instrument on the calibration tile and click 'Calibrate'.",
                        "Calibrate", "Cancel") != 2) {
                result = kUUERR_userCanceled;
            } else {
                for (int attempt = 1;; ++attempt) {
                    // Checked before each attempt, so an abort requested during a prompt takes
                    // effect before the device is used again.
                    if (mAborted()) {
                        result = kINST_aborted;
                        break;
                    }
                    mPlaySound("measureStartSound", false, 0.0, 0.0);
                    const long r = sdk().Calibrate(gState.device);
                    mCheck(r);
                    result = mEyeOneError(r);
                    if (result == 0) {
                        mPlaySound("measureStartSound", false, 0.0, 0.0);
                        mRequireBlackCalibration(false);
                        break;
                    }
                    mRequireBlackCalibration(true);
                    // Just these three results are worth another try by the user. Success has left
                    // the loop above, and other errors end it at once with their code.
                    if (result != kINST_notCalibrated && result != kINST_notOnWhiteTile && result != kINST_invalidData)
                        break;
                    // A host that always answers "Try Again" must not keep the thread here.
                    if (attempt >= kBlackCalibrationAttempts)
                        break;
                    mPlaySound("calibFailedSound", false, 0.0, 0.0);
                    if (mPrompt("Black Calibration",
                                "The calibration failed.\nPlease put the instrument on the white calibration tile "
                                "and try again.",
                                "Try Again", "Cancel") != 2) {
                        // The user has just seen the failure in the prompt and declined, so the
                        // code is returned without showing it again.
                        show = false;
                        break;
                    }
                }
            }
        }
    } else {
        result = mError(kINST_invalidCalibMode);
    }
    // The branches above meet here instead of returning, so the calibrating flag is cleared
    // whatever the outcome.
    mInstrument->calibrating = 0;
    return show ? mShowError(result) : result;
}

// Takes one more reading for the averaging in mCheckMeasurement. When the trigger fails, x, y and
// Y are left as the caller set them, and the translated code is both kept in iErr and returned.
long UUPluginInstrument_EyeOne::mFurtherReading(float& x, float& y, float& Y)
{
    mPlaySound("measureEndSound", false, 0.0, 0.0);
    long r = sdk().TriggerMeasurement(gState.device);
    mCheck(r);
    if (!r) {
        float v[3];
        r = sdk().GetTriStimulus(gState.device, v, 0);
        mCheck(r);
        x = v[0];
        y = v[1];
        Y = v[2];
    }
    return r ? (gState.iErr = mEyeOneError(r)) : 0;
}

long UUPluginInstrument_EyeOne::mCheckMeasurement()
{
    // The lambda asks the library for the number of available samples. As long as the shared check
    // answers nonzero, nothing is read in this poll.
    if (const long result = mCheckTriggeredReady([] { return long(sdk().GetNumberOfAvailableSamples(gState.device)); }))
        return result;
    float v[3] = {0.0f, 0.0f, 0.0f};
    long r = sdk().GetTriStimulus(gState.device, v, 0);
    mCheck(r);
    if (r) {
        // A failed read ends the measurement with its code; answering 0 without a
        // result would leave the measuring loop polling for ever.
        gState.iErr = mEyeOneError(r);
        mInstrument->measuring = 0;
        return gState.iErr ? gState.iErr : mError(kINST_deviceError);
    }
    float x = v[0] + gState.fxyYdiff.x;
    float y = v[1] + gState.fxyYdiff.y;
    float Y = v[2];
    // Dark readings are averaged. Y = 6 is used as it is. Y = 4 takes a second reading and the
    // mean of two. Y = 2 with Y2 = 3.5 also stops at two, as the sum 5.5 is above 5. Y = 2 with Y2
    // = 2 sums to 4, so a third reading follows and the sums are divided by 3.
    if (Y <= 5.0f) {
        float x2 = 0.0f, y2 = 0.0f, Y2 = 0.0f;
        r = mFurtherReading(x2, y2, Y2);
        if (!r && (Y > 2.5f || Y + Y2 > 5.0f)) {
            x = (x + x2) / 2.0f;
            y = (y + y2) / 2.0f;
            Y = (Y + Y2) / 2.0f;
        } else if (!r) {
            float x3 = 0.0f, y3 = 0.0f, Y3 = 0.0f;
            r = mFurtherReading(x3, y3, Y3);
            x = (x + x2 + x3) / 3.0f;
            y = (y + y2 + y3) / 3.0f;
            Y = (Y + Y2 + Y3) / 3.0f;
        }
        // A failure in either extra reading discards the first one as well and ends the
        // measurement, so no partial average is stored.
        if (r) {
            mInstrument->measuring = 0;
            return r;
        }
    }
    return mFinishxyY(x, y, Y);
}

long UUPluginInstrument_EyeOne::mGetMeasurement(XYZCol* xyz, SPECTRUM* spectrum)
{
    return mGetStoredMeasurement(xyz, spectrum, true, true);
}

long UUPluginInstrument_EyeOne::mInstrumentTest1()
{
    if (!mRecord)
        return 0;
    const std::string uiName = vendorSdk_text(mRecord->uiName, kUTPluginNameSize);
    // Just a name ending in a full stop is tested against the device. Others, including empty ones
    // and those of 256 characters or more, answer 0.
    if (uiName.empty() || uiName.size() >= 256 || uiName.back() != '.')
        return 0;
    long result = 0;
    const std::string key = mDeviceOption("DeviceTypeKey", &result);
    mCheck(result);
    // The final full stop is dropped before comparing: the name "abc." matches the device key
    // "abc" and gives 0, any other key gives 1.
    return key == uiName.substr(0, uiName.size() - 1) ? 0 : 1;
}

long UUPluginInstrument_EyeOne::mInstrumentTest3() { return kUUERR_notImplemented; }

bool UUPluginInstrument_EyeOne::calibrateAmbient()
{
    gi1Logs.printf("UUPluginInstrument_EyeOne::calibrateAmbient\n");
    if (!mConnectForAmbient())
        return false;
    gState.iErr = 0;
    for (const auto& [key, value] :
         {std::pair{"MeasurementMode", "EmissionSpot"}, std::pair{"Colorimetric.Illumination", "Emission"},
          std::pair{"ColorSpaceDescription.Type", "CIExyY"}})
        mCheck(sdk().SetOption(gState.device, key, value));
    mCheck(sdk().Calibrate(gState.device));
    if (gState.iErr)
        return false;
    // Reached just when the last checked result, that of Calibrate, was 0.
    mRequireWhiteCalibration(false);
    return true;
}

long UUPluginInstrument_EyeOne::measureAmbient(double& lux)
{
    gi1Logs.printf("UUPluginInstrument_EyeOne::measureAmbient\n");
    lux = 0.0;
    if (!mConnectForAmbient())
        return 1;
    mInstrument->measurementType = kINSTFeature_measTypeAmbient;
    gState.iErr = 0;
    // Collects failures separately because each mCheck would overwrite iErr. With results 0, 7 and
    // 0 it stays 7, so a later success cannot hide the failed option.
    long failed = 0;
    for (const auto& [key, value] :
         {std::pair{"MeasurementMode", "EmissionSpot"}, std::pair{"Colorimetric.Illumination", "Emission"},
          std::pair{"ColorSpaceDescription.Type", "CIExyY"}}) {
        const long r = sdk().SetOption(gState.device, key, value);
        if (r)
            failed = r;
    }
    mCheck(failed);
    if (gState.iErr)
        return 1;
    return mAmbientReading(lux);
}

float UUPluginInstrument_EyeOne::suspectedTimeout() { return 3.5f; }

UUPlugin* create_eyeOne() { return new UUPluginInstrument_EyeOne; }

long UUPluginImplementation_CreateObject_EyeOne(UTPlugin_data* record)
{
    return UUPluginInstrument_CreateObject<UUPluginInstrument_EyeOne>(record);
}
