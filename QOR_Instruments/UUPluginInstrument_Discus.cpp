// The DISCUS plug-in over the DISCUS library.
#include "QOR_Instruments/UUPluginInstrument_Discus.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "QOR_Instruments/colorimeterReadings.h"
#include "foundation/UniversalUtilities/UUError.h"
#include "platform/vendorsdk/discusSdk.h"

namespace {

discusSdk& sdk() { return discusSdk::shared(); }

// The open instrument; one per process, as the library drives one.
DISCUS_Handle DUT_devHdl = nullptr;

// One row of the failure table: the library's status, the line printed to stderr for it, and the
// plug-in code the caller gets. mDiscusError searches the rows by status.
struct StatusText {
    long status;
    const char* text;
    long code;
};

// The reading statuses the library names. None of them is a reading: each fails it.
const StatusText kStatuses[] = {
    {-1, "Discus Error, API failed\n", kINST_deviceError},
    {-2, "Discus Error, no instrument\n", kINST_notConnected},
    {-3, "Discus Error, communication error\n", kINST_deviceError},
    {-4, "Discus Error, too bright\n", kINST_deviceError},
    {-5, "Discus Error, sensor overload\n", kINST_deviceError},
    {-6, "Discus Error, index out of range\n", kINST_deviceError},
};

} // namespace

// The feature list offers black calibration but no white one, and emissive readings only. The CRT
// and LCD apertures are listed although mSetAperture changes nothing for them.
UUPluginInstrument_Discus_Common::UUPluginInstrument_Discus_Common()
    : UUPluginInstrument_SDK("UUPluginInstrument_Discus_Common",
                             {kINSTFeature_connectUSB, kINSTFeature_calibrateBlack, kINSTFeature_measTypeEmissive,
                              kINSTFeature_measureSingle, kINSTFeature_XYZ, kINSTFeature_hasApertures,
                              kINSTFeature_apertureCRT, kINSTFeature_apertureLCD},
                             false)
{
    // Called from a constructor, so the call resolves to this class or its bases, never to an
    // override in a class derived from it.
    mInitFeatures();
}

UUPluginInstrument_Discus_Common::~UUPluginInstrument_Discus_Common() = default;

// Status -2, for example, prints its row's text and gives 8003, while a status without a row, such
// as -9, prints no row text and gives 8002.
long UUPluginInstrument_Discus_Common::mDiscusError(long status)
{
    if (status == 0)
        return 0;
    for (const StatusText& row : kStatuses)
        if (row.status == status) {
            std::fputs(row.text, stderr);
            return mError(row.code);
        }
    return mError(kINST_deviceError);
}

// Asks only whether the library is usable and opens nothing, so it can be called before mConnect.
bool UUPluginInstrument_Discus_Common::mDeviceMissing() { return !sdk().usable(); }

long UUPluginInstrument_Discus_Common::mConnect()
{
    // mAborted is false without a record, so a missing record falls through to the next check.
    if (mAborted())
        return kINST_aborted;
    if (!mInstrument)
        return mError(kUUERR_nilPtr);
    // Cleared before anything can fail, so each early return below leaves the record saying not
    // connected.
    mInstrument->connected = 0;
    if (const long missing = mRequireSdk(sdk()))
        return missing;
    // Success needs both a zero status and a handle, since the later calls all pass that handle
    // on.
    if (sdk().open(&DUT_devHdl, 1) != 0 || !DUT_devHdl) {
        // No instrument answered: the caller is told, not left to find out.
        DUT_devHdl = nullptr;
        std::fputs("Discus Error, no instrument\n", stderr);
        return mError(kINST_notConnected);
    }
    for (int32_t index = 0; index < kDiscusCalibrationCount; ++index) {
        std::string name;
        sdk().getdevicecalname(DUT_devHdl, index, name);
        std::fprintf(stderr, "Cal name: %s at index %d\n", name.c_str(), int(index));
    }
    int32_t current = 0;
    sdk().getcurrentdevicecal(DUT_devHdl, &current);
    sdk().setprecision(DUT_devHdl, 1);
    // Set only once the instrument is open, because the connection guards rely on this flag before
    // the handle is used.
    mInstrument->connected = 1;
    // Each new connection asks for a black calibration again, whatever was done during an earlier
    // one.
    mRequireBlackCalibration(true);
    return 0;
}

long UUPluginInstrument_Discus_Common::mDisconnect()
{
    if (mInstrument && mInstrument->connected) {
        if (DUT_devHdl)
            sdk().close(DUT_devHdl);
        DUT_devHdl = nullptr;
        // Measuring and ready go with the connection, so no running or finished reading outlives
        // the closed handle. The abort flag is left as it is.
        mInstrument->connected = mInstrument->measuring = mInstrument->ready = 0;
    }
    return 0;
}

bool UUPluginInstrument_Discus_Common::mIsConnected() { return mKeepConnected(DUT_devHdl != nullptr); }

// The aperture number is ignored. The answer only tells whether a choice is possible now: 0 when
// connected, 8014 while aborting, 8003 otherwise.
long UUPluginInstrument_Discus_Common::mSetAperture(long) { return mRequireConnection(); }

long UUPluginInstrument_Discus_Common::mSetCalibrationName(const std::string& text)
{
    if (const long guard = mRequireConnection())
        return guard;
    if (text.empty())
        return 0;
    for (int32_t index = 0; index < kDiscusCalibrationCount; ++index) {
        std::string name;
        sdk().getdevicecalname(DUT_devHdl, index, name);
        // Only the shorter length is compared, so text "LCD2" agrees with a calibration named
        // "LCD" over three characters, and so does text "LC" over two. The lowest agreeing index
        // wins, even if a later name fits more closely.
        const size_t length = name.size() < text.size() ? name.size() : text.size();
        if (name.compare(0, length, text, 0, length) == 0) {
            std::fprintf(stderr, "Setting Cal: %s at index %d\n", name.c_str(), int(index));
            sdk().selectdevicecal(DUT_devHdl, index);
            break;
        }
    }
    mShowError(0);
    return 0;
}


// The necessary flag only changes the line printed. Whether the user is prompted depends on the
// black calibration requirement in the record, and without one the result is 0.
long UUPluginInstrument_Discus_Common::mCalibrate(long, bool necessary)
{
    std::fputs(necessary ? "Discus calibrate, necessary\n" : "Discus calibrate, not necessary\n", stderr);
    if (const long guard = mCheckConnected())
        return guard;
    mInstrument->calibrating = 1;
    mPlaySound("calibMessageSound", false, 0.0, 0.0);
    const auto calibrateBlack = [this]() -> long {
        // The automatic calibration runs while the instrument is still in mode 1, so the prompt
        // for mode 2 has to come after it.
        sdk().autocal(DUT_devHdl);
        // Any answer but 2 counts as cancelling and leaves the requirement set, so the next
        // mCalibrate asks again.
        if (mPrompt("Black Calibration", "Please set the instrument to measurement mode 2.", "OK", "Cancel") != 2)
            return mError(kUUERR_userCanceled);
        mRequireBlackCalibration(false);
        return 0;
    };
    const long result =
        mBlackCalibrationRequired()
            ? mPromptedBlackCalibration("Please set the instrument to measurement mode 1 and click 'Calibrate'.",
                                        calibrateBlack)
            : 0;
    // Reached on success, failure and cancelling alike, so the calibrating flag does not stay set
    // after the prompts.
    mInstrument->calibrating = 0;
    return result;
}

long UUPluginInstrument_Discus_Common::mStartMeasurement()
{
    if (long answer = 0; !mOpenStart(answer))
        return answer;
    // Nothing is sent to the instrument here; the reading itself is taken in mCheckMeasurement.
    mInstrument->measuring = 1;
    return 0;
}

long UUPluginInstrument_Discus_Common::mCheckMeasurement()
{
    if (const long result = mCheckConnected())
        return result;
    DISCUS_Result reading{};
    // A nonzero return value takes precedence over the status inside the reading, which is looked
    // at only when the call itself succeeded.
    const int32_t called = sdk().automeas(DUT_devHdl, &reading);
    // A refused call and a reading with a failure status are both failed readings:
    // nothing is stored and the ready flag stays clear.
    const long result = mDiscusError(called != 0 ? called : reading.status);
    if (result)
        return result;
    // mError can turn some codes into 0, so the raw statuses are tested again before a reading is
    // stored.
    if (called != 0 || reading.status != 0)
        return mError(kINST_deviceError);
    mPlaySound("measureEndSound", false, 0.0, 0.0);
    mFinish(XYZCol{reading.X, reading.Y, reading.Z});
    return 0;
}

long UUPluginInstrument_Discus_Common::mMeasure(XYZCol* xyz, SPECTRUM* spectrum, long number)
{
    return colorimeterMeasure(*this, xyz, spectrum, number);
}

long UUPluginInstrument_Discus_Common::mGetInfo()
{
    if (long answer = 0; !mRecordReady(answer))
        return answer;
    for (char* area : {mInstrument->serialNumber, mInstrument->date1, mInstrument->date2, mInstrument->version,
                       mInstrument->infoRest})
        std::memset(area, 0, 256);
    // These two texts are fixed and not read from the instrument. The serial number and version
    // stay empty after the clearing above.
    mSetText(mInstrument->date1, sizeof mInstrument->date1, "Feb 10, 2006");
    mSetText(mInstrument->date2, sizeof mInstrument->date2, "Feb 11, 2006");
    return 0;
}

long UUPluginInstrument_Discus_Common::mInstrumentTest1() { return mMarkTestValue(); }

float UUPluginInstrument_Discus_Common::suspectedTimeout() { return 6.0f; }

UUPlugin* create_discus() { return new UUPluginInstrument_Discus; }

// A null record gives 7004 and no object is created.
long UUPluginImplementation_CreateObject_Discus(UTPlugin_data* record)
{
    return UUPluginInstrument_CreateObject<UUPluginInstrument_Discus>(record);
}
