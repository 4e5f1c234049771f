// The backlight monitor plug-in.
#include "QOR_Monitors/UUPluginMonitor_AppleLCD.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "QOR_Display/displayParamsLookup.h"
#include "QOR_Monitors/monitorWait.h"
#include "foundation/UniversalUtilities/UUError.h"
#include "platform/backlight/backlight.h"

namespace {

constexpr long kSettle = 500;           // milliseconds (30 ticks) for the panel to follow
constexpr float kTolerance = 0.1f;      // a read-back this close counts as set
constexpr int kDDCSystemBrightness = 3; // the database's mark: the system may set it

} // namespace

UUPluginMonitor_AppleLCD_Common::UUPluginMonitor_AppleLCD_Common() { mSetClassName("UUPluginMonitor_AppleLCD_Common"); }

// The name is set again after the base mInit has run, so that this class's name stands whatever
// the base set.
long UUPluginMonitor_AppleLCD_Common::mInit(short level)
{
    const long result = UUPluginMonitor_GenericLCD_Common::mInit(level);
    mSetClassName("UUPluginMonitor_AppleLCD_Common");
    return result;
}

// Probes by running the whole of mConnect, so a successful probe also has its effects: the
// brightness feature may be switched on and the last message replaced. The flag is raised only for
// the duration of that call.
bool UUPluginMonitor_AppleLCD_Common::mIsConnected()
{
    mFlags[1] = 1;
    const long result = mConnect();
    mFlags[1] = 0;
    return result == 0;
}

void UUPluginMonitor_AppleLCD_Common::mMessage(const std::string& text) { mLastMessage = text; }

// Connecting needs a backlight the system can change. The database entry then decides only whether
// brightness control is enabled: a display without the mark still connects with 0, but this call
// does not grant it the feature that mGetBrightness and mSetBrightness test first.
long UUPluginMonitor_AppleLCD_Common::mConnect()
{
    std::fputs("Apple try to connect\n", stderr);
    if (!mMonitor)
        return mError(kUUERR_nilPtr);
    const uint32_t display = uint32_t(mMonitor->displayId);
    if (!backlight::canChangeBrightness(display)) {
        std::fputs("Cannot Change Apple Brightness\n", stderr);
        // Returned directly, since mError hands back 0 for codes it does not pass on, and
        // mIsConnected reads 0 as connected.
        return kUUERR_invalidObject;
    }
    // The name field is a fixed 48 bytes and may be full with no terminator, so the length is
    // bounded by the field.
    const std::string name(mMonitor->name, strnlen(mMonitor->name, sizeof mMonitor->name));
    const ddcParams* params = findDDCParams(name, 0, 0);
    std::string text;
    if (params && params->ddc == kDDCSystemBrightness) {
        mSetFeature(kMONFeature_canSetBrightness);
        mMonCal.monitorValues[kMonCalUseSpecialFeatures] = 0x2000; // positions 948 and 952
        mMonCal.monitorValues[kMonCalHasSpecialFeatures] = 0x2000;
        text = "ABC compatible Display and User Enabled: " + name + "\n";
    } else {
        text = "ABC compatible Display but User Disabled: " + name + "\n";
    }
    mMessage(text);
    std::fprintf(stderr, "%s\n", text.c_str());
    return 0;
}

// Borrows the generic LCD plug-in's way of reading the information: a temporary object gets a copy
// of this record and the folder path, does the work, and only the information area is copied back.
long UUPluginMonitor_AppleLCD_Common::mGetInfo()
{
    UUPluginMonitor_GenericLCD generic;
    if (!mMonitor)
        return 0;
    std::memcpy(generic.mGetMonitorRecord(), mMonitor, sizeof *mMonitor);
    if (mRecord && generic.mGetRecord())
        std::memcpy(generic.mGetRecord()->folderPath, mRecord->folderPath, sizeof mRecord->folderPath);
    generic.mGetInfo();
    // 1536 bytes run from serialNumber through info2, info3, info4 and infoRest (4 x 256 + 512),
    // so the fields must stay adjacent and in this order.
    std::memcpy(mMonitor->serialNumber, generic.mGetMonitorRecord()->serialNumber, 1536);
    return 0;
}

long UUPluginMonitor_AppleLCD_Common::mSetCurrentValues(MonCal* values, VideoLUT**)
{
    return keepValuesAndSetBrightness(values);
}

long UUPluginMonitor_AppleLCD_Common::mGetCurrentValues(MonCal* values) { return currentValuesWithBrightness(values); }

long UUPluginMonitor_AppleLCD_Common::mGetCurrentNormValues(RGBCol* gains, float* brightness, float* third)
{
    // Gains and the third value are not available here and are given as -1. Brightness still gets
    // a number when the read fails, because mGetBrightness stores 0.5 before its checks.
    if (gains)
        *gains = RGBCol{-1.0f, -1.0f, -1.0f};
    float value = 0.0f;
    mGetBrightness(&value);
    if (brightness)
        *brightness = value;
    if (third)
        *third = -1.0f;
    return 0;
}

long UUPluginMonitor_AppleLCD_Common::mGetBrightness(float* brightness)
{
    // The middle value goes out first, so a caller that ignores the result code never sees an
    // unset variable.
    float value = 0.5f;
    if (brightness)
        *brightness = value;
    if (!mHasFeature(kMONFeature_canSetBrightness))
        return kMON_notSupported;
    if (backlight::getBrightness(uint32_t(mMonitor ? mMonitor->displayId : 0), &value) != 0)
        return mError(kMON_deviceError);
    if (brightness)
        *brightness = value;
    return 0;
}

// Sets, waits for the panel, then reads back and compares. Asked for 0.60, a read-back of 0.53 is
// accepted (0.07 off), while 0.45 (0.15 off) waits another 500 ms and tries again.
long UUPluginMonitor_AppleLCD_Common::mSetBrightness(float value)
{
    if (!mHasFeature(kMONFeature_canSetBrightness)) {
        std::fputs("Apple Brightness turned off\n", stderr);
        return kMON_notSupported;
    }
    const uint32_t display = uint32_t(mMonitor ? mMonitor->displayId : 0);
    long readResult = 0;
    for (int attempt = 1; attempt <= kSetAttempts; ++attempt) {
        std::fprintf(stderr, "Setting Apple Brightness to %d\n", int(value * 100.0f));
        // A backlight that cannot be set or read is a device error, never a success.
        if (backlight::setBrightness(display, value) != 0)
            return mError(kMON_deviceError);
        monitorWait(kSettle);
        float readBack = 0.0f;
        if (backlight::getBrightness(display, &readBack) != 0)
            return mError(kMON_deviceError);
        readResult = 0;
        if (std::fabs(readBack - value) > kTolerance) {
            std::fprintf(stderr, "Error in setting Apple brightness, real brightness = %d\n", int(readBack * 100.0f));
            monitorWait(kSettle);
            continue;
        }
        if (attempt < kSetAttempts)
            std::fputs("Succeeded in setting Apple brightness\n", stderr);
        return readResult;
    }
    return readResult;
}

// The second table is not used, and the result is 0 whatever the load returns.
long UUPluginMonitor_AppleLCD_Common::mSetLUTs(VideoLUT* lut, VideoLUT*)
{
    mSetVideoLUT(lut);
    return 0;
}

long UUPluginMonitor_AppleLCD_Common::mCalcSetLUTs(Curves** channels, Curves* tone, VideoLUT** lut, VideoLUT** second,
                                                   short number)
{
    // The calculation runs on a temporary generic object holding a copy of the record; the tables
    // come back through the caller's pointers.
    UUPluginMonitor_GenericLCD generic;
    std::memcpy(generic.mGetMonitorRecord(), mMonitor, sizeof *mMonitor);
    return generic.mCalcSetLUTs(channels, tone, lut, second, number);
}

// The step is in percent of full brightness and is added to the value read from the panel, not to
// the last one requested. From 0.98, a step of 5 gives 1.03, which is clamped to 1.0. A failed
// read ends the call before anything is set.
long UUPluginMonitor_AppleLCD_Common::mIncBrightness(float step)
{
    float current = 0.0f;
    if (const long result = mGetBrightness(&current))
        return result;
    return mSetBrightness(std::clamp(current + step / 100.0f, 0.0f, 1.0f));
}

long UUPluginMonitor_AppleLCD_Common::mIncBrightness(short step) { return mIncBrightness(float(step)); }

long UUPluginImplementation_CreateObject_AppleLCD(UTPlugin_data* record)
{
    // Checked before the object is created, so a null record allocates nothing.
    if (!record)
        return kUUERR_nilPtr;
    auto* object = new UUPluginMonitor_AppleLCD;
    return object->mAdjustDataStorage(record);
}
