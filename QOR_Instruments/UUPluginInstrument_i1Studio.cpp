// The i1Studio plug-in over the i1Studio library.
#include "QOR_Instruments/UUPluginInstrument_i1Studio.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "foundation/UniversalUtilities/UUError.h"
#include "foundation/logz.h"
#include "platform/vendorsdk/xriteSdk.h"

namespace {

logz gStudioLog("i1Studio", "", false);

i1StudioSdk& sdk() { return i1StudioSdk::shared(); }

void errorHandler(int32_t code, const char* text1, const char* text2, void*)
{
    std::fprintf(stderr, "i1Studio error handler: %d, '%s', '%s'\n", int(code), vendorSdk_text(text1).c_str(),
                 vendorSdk_text(text2).c_str());
}

constexpr long kMeasurementPause = 100; // milliseconds between a trigger and its reading

} // namespace

UUPluginInstrument_i1Studio::UUPluginInstrument_i1Studio() : UUPluginInstrument_SDK("UUPluginInstrument_i1Studio", {})
{
    if (mInstrument)
        mInstrument->studioFlag = 1;
    mInitFeatures();
}

UUPluginInstrument_i1Studio::~UUPluginInstrument_i1Studio() { gStudioLog.printf("I1STUDIO_RESET\n"); }

long UUPluginInstrument_i1Studio::mInit(short level)
{
    long result = 0;
    if (level == 0)
        result = UUPluginInstrument::mInit(0);
    mSetClassName("UUPluginInstrument_i1Studio");
    mIsCalibrated = false;
    if (mInstrument)
        mInstrument->studioFlag = 1;
    mInitFeatures();
    return result;
}

long UUPluginInstrument_i1Studio::mDispose(short level)
{
    gStudioLog.printf("I1STUDIO_RESET\n");
    if (level == 0)
        UUPluginInstrument::mDispose(0);
    return 0;
}

long UUPluginInstrument_i1Studio::mInitFeatures()
{
    gStudioLog.printf("mInitFeatures\n");
    for (long feature : std::initializer_list<long>{
             kINSTFeature_connectUSB, kINSTFeature_calibrateBlack, kINSTFeature_measTypeEmissive,
             kINSTFeature_measureSingle, kINSTFeature_XYZ, kINSTFeature_hasApertures, kINSTFeature_apertureLCD})
        mSetFeature(feature);
    mRequireBlackCalibration(true);
    return 0;
}

void UUPluginInstrument_i1Studio::mPrintSdkError()
{
    const std::string text = std::string("ERROR while calling \"triggerError\".\nErrortext: '") +
                             sdk().GetOption("LastErrorText") + "' (" + sdk().GetOption("LastErrorNumber") + ")";
    std::fprintf(stderr, "i1Studio Error:%s\n", text.c_str());
}

long UUPluginInstrument_i1Studio::mi1StudioError(long sdkCode)
{
    static const char* const kTexts[] = {
        nullptr,
        "i1Studio Error, device not ready\n",
        "i1Studio Error, device not connected\n",
        "i1Studio Error, USB communication error occurred\n",
        "i1Studio Error, data inside device are corrupt\n",
        "i1Studio Error, no measure mode has been set\n",
        "i1Studio Error, device not calibrated\n",
        "i1Studio Error, wrong sensor position\n",
        "i1Studio Error, no substrate white reference set\n",
        "i1Studio Error, if the measurement mode is set to scanning, recognition is enabled and failed\n",
        "i1Studio Error, could not map scanned date to reference chart\n",
        "i1Studio Error, no reference chart line for correlation set\n",
        "i1Studio Error, measurement not triggered, index out of range (scanning)\n",
        "i1Studio Error, if a passed method argument is invalid (i.e. NULL)\n",
        nullptr,
        nullptr,
        "i1Studio Error, unknown error occurred\n",
    };
    if (sdkCode == 0)
        return 0;
    if (sdkCode == 15) {
        std::fprintf(stderr, "i1Studio Error, internal exception: %s\n", sdk().GetOption("LastError").c_str());
        return 0;
    }
    if (sdkCode > 0 && sdkCode < long(sizeof kTexts / sizeof kTexts[0]) && kTexts[sdkCode]) {
        std::fputs(kTexts[sdkCode], stderr);
        return 0;
    }
    return mError(kINST_deviceError);
}

long UUPluginInstrument_i1Studio::mConnect()
{
    if (long answer = 0; !mRecordReady(answer))
        return answer;
    gStudioLog.printf("Connect\n");
    if (mInstrument->connected) {
        gStudioLog.printf("Already connected\n");
        return 0;
    }
    if (const long missing = mRequireSdk(sdk()))
        return missing;
    sdk().AddErrorHandler(errorHandler, this);
    gStudioLog.printf("i1Studio SDK=%s\n", sdk().GetOption("SDKVersion").c_str());
    gStudioLog.printf("i1Studio serial number=%s\n", sdk().GetOption("SerialNumber").c_str());
    mInstrument->connected = sdk().IsConnected() == 0;
    return 0;
}

long UUPluginInstrument_i1Studio::mDisconnect()
{
    if (!mInstrument || !mInstrument->connected)
        return 0;
    gStudioLog.printf("Disconnect\n");
    sdk().releaseColord();
    mInstrument->connected = mInstrument->measuring = mInstrument->ready = 0;
    mIsCalibrated = false;
    mRequireBlackCalibration(true);
    return 0;
}

bool UUPluginInstrument_i1Studio::mIsConnected()
{
    if (!mInstrument)
        return false;
    if (mAborted())
        return true;
    mInstrument->connected = sdk().IsConnected() == 0;
    return mInstrument->connected;
}

long UUPluginInstrument_i1Studio::mSetAperture(long) { return mRequireConnection(); }

long UUPluginInstrument_i1Studio::mSetMeasurementType(long)
{
    if (const long guard = mCheckConnected())
        return guard;
    gStudioLog.printf("Set Measurement type to Emission\n");
    if (sdk().SetOption("MeasurementMode", "SingleEmission") == 0)
        return 0;
    mPrintSdkError();
    return 1;
}

long UUPluginInstrument_i1Studio::mCalibrate(long, bool)
{
    if (mIsCalibrated) {
        gStudioLog.printf("Already calibrated\n");
        return 0;
    }
    gStudioLog.printf("Calibrate\n");
    gStudioLog.printf("****************i1Studio detecting if sensor position is calibrate\n");
    if (sdk().GetOption("SensorPosition") != "WhiteTile") {
        gStudioLog.printf("****************NO\n");
        return mError(kINST_notConnected);
    }
    gStudioLog.printf("****************YES\n");
    if (const long guard = mCheckConnected())
        return guard;
    mInstrument->calibrating = 1;
    mPlaySound("calibMessageSound", false, 0.0, 0.0);
    long result = 0;
    if (mBlackCalibrationRequired()) {
        gStudioLog.printf("i1Studio black calibration required\n");
        result = mPromptedBlackCalibration("", [this]() -> long {
            gStudioLog.printf("Calibrating i1Studio...\n");
            bool calibrated = sdk().Calibrate() == 0;
            if (!calibrated) {
                mPrintSdkError();
                gStudioLog.printf("Calibrating i1Studio again...\n");
                calibrated = sdk().Calibrate() == 0;
            }
            if (!calibrated) {
                // Twice refused: the instrument stays uncalibrated, and the caller is told.
                mPrintSdkError();
                return mError(kINST_deviceError);
            }
            if (mPrompt("Black Calibration", "", "OK", "Cancel") != 2)
                return mError(kUUERR_userCanceled);
            mIsCalibrated = true;
            mRequireBlackCalibration(false);
            return 0;
        });
    } else {
        gStudioLog.printf("i1Studio black calibration NOT required\n");
    }
    if (result == 0) {
        gStudioLog.printf("Setting options\n");
        for (const auto& [key, value] :
             {std::pair{"Colorimetric.WhiteBase", "Absolute"}, std::pair{"ColorSpaceDescription.Type", "CIEXYZ"},
              std::pair{"Colorimetric.Illumination", "Emission"}, std::pair{"Colorimetric.Observer", "TwoDegree"},
              std::pair{"Colorimetric.DensityStandard", "ANSIE"}})
            sdk().SetOption(key, value);
        instrumentWait(100);
    }
    mInstrument->calibrating = 0;
    return result;
}

long UUPluginInstrument_i1Studio::mStartMeasurement()
{
    if (long answer = 0; !mOpenStart(answer))
        return answer;
    mSetMeasurementType(kINSTFeature_measTypeEmissive);
    mInstrument->measuring = 1;
    return 0;
}

long UUPluginInstrument_i1Studio::mRead(XYZCol& xyz, bool printTrigger)
{
    gStudioLog.printf("I1STUDIO_TriggerMeasurement\n");
    const long triggered = sdk().TriggerMeasurement();
    if (triggered) {
        if (printTrigger)
            mPrintSdkError();
        return triggered;
    }
    instrumentWait(kMeasurementPause);
    gStudioLog.printf("I1STUDIO_GetTriStimulus\n");
    float v[3];
    const long read = sdk().GetTriStimulus(v, 0);
    if (read) {
        mPrintSdkError();
        return read;
    }
    xyz = XYZCol{v[0], v[1], v[2]};
    return 0;
}

long UUPluginInstrument_i1Studio::mCheckMeasurement()
{
    gStudioLog.printf("Check Measurement\n");
    if (const long result = mCheckConnected())
        return result;
    XYZCol reading{0.0f, 0.0f, 0.0f};
    if (const long failed = mRead(reading, true)) {
        mShowError(failed);
        return 1;
    }
    long sdkFailure = 0;
    const long settled = mSettle(reading, [&](XYZCol& next) -> long {
        mPlaySound("measureEndSound", false, 0.0, 0.0);
        gStudioLog.printf("loop until dE from last measurement is less than 0.2\n");
        sdkFailure = mRead(next, false);
        return sdkFailure ? 1 : 0;
    });
    if (settled == kINST_aborted)
        return kINST_aborted;
    if (settled) {
        mShowError(sdkFailure);
        return 1;
    }
    mFinish(reading);
    return 0;
}

bool UUPluginInstrument_i1Studio::mIsCalibrationModeSelected()
{
    return mDialAt("WhiteTile", "i1Studio in Calibration mode position\n",
                   "i1Studio not in white tile calibration mode\n");
}

bool UUPluginInstrument_i1Studio::mIsMeasurementModeSelected()
{
    return mDialAt("Substrate", "i1Studio in measurement mode position\n", "i1Studio not measurement mode\n");
}

bool UUPluginInstrument_i1Studio::mDialAt(const char* position, const char* atText, const char* elsewhereText)
{
    const bool at = sdk().GetOption("SensorPosition") == position;
    gStudioLog.printf("%s", at ? atText : elsewhereText);
    return at;
}

bool UUPluginInstrument_i1Studio::mButtonWasPressed() { return sdk().ButtonPressed() == 1002; }
bool UUPluginInstrument_i1Studio::mDeviceAttached() { return sdk().colordDeviceAttached(); }
bool UUPluginInstrument_i1Studio::mDeviceMissing() { return !sdk().usable(); }

long UUPluginInstrument_i1Studio::mGetInfo()
{
    if (long answer = 0; !mRecordReady(answer))
        return answer;
    for (char* area : {mInstrument->serialNumber, mInstrument->date1, mInstrument->date2, mInstrument->version,
                       mInstrument->infoRest})
        area[0] = '\0';
    mSetText(mInstrument->date1, sizeof mInstrument->date1, "May 27, 2018");
    mSetText(mInstrument->date2, sizeof mInstrument->date2, "May 28, 2018");
    return 0;
}

float UUPluginInstrument_i1Studio::suspectedTimeout() { return 8.5f; }

UUPlugin* create_i1Studio() { return new UUPluginInstrument_i1Studio; }

long UUPluginImplementation_CreateObject_i1Studio(UTPlugin_data* record)
{
    return UUPluginInstrument_CreateObject<UUPluginInstrument_i1Studio>(record);
}
