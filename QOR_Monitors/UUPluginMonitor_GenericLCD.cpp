// The generic LCD monitor plug-in.
#include "QOR_Monitors/UUPluginMonitor_GenericLCD.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "QOR_Monitors/monitorHosting.h"

namespace {


// "month/day/year hours:minutes:seconds" of a file time.
void formatDate(time_t when, char* out, size_t size)
{
    struct tm parts {};
    // localtime_r fills the caller's structure instead of a shared static one, and it converts to
    // the machine's time zone, so the same file shows another hour elsewhere.
    localtime_r(&when, &parts);
    // tm_mon counts from 0 and tm_year from 1900, so 2 and 124 print as 03 and 2024. snprintf cuts
    // the text to size, terminator included.
    std::snprintf(out, size, "%02d/%02d/%04d %02d:%02d:%02d", parts.tm_mon + 1, parts.tm_mday, parts.tm_year + 1900,
                  parts.tm_hour, parts.tm_min, parts.tm_sec);
}

} // namespace

// Both members start zeroed, so currentValuesWithBrightness hands out zeros for all but the
// brightness until a record has been kept.
UUPluginMonitor_GenericLCD_Common::UUPluginMonitor_GenericLCD_Common() : mMonCal{}, mFlags{}
{
    mSetClassName("UUPluginMonitor_GenericLCD_Common");
}

// Level 0 runs the base initialisation first and returns its result; another level resets this
// class's own state alone and returns 0.
long UUPluginMonitor_GenericLCD_Common::mInit(short level)
{
    long result = 0;
    if (level == 0)
        result = UUPluginMonitor::mInit(0);
    mSetClassName("UUPluginMonitor_GenericLCD_Common");
    // Just these two words of the kept record are cleared; its other values survive a repeated
    // mInit.
    mMonCal.monitorValues[kMonCalHasSpecialFeatures] = 0;
    mMonCal.monitorValues[kMonCalUseSpecialFeatures] = 0;
    mFlags[0] = mFlags[1] = 0;
    return result;
}

long UUPluginMonitor_GenericLCD_Common::mDispose(short level)
{
    if (level == 0)
        UUPluginMonitor::mDispose(0);
    return 0;
}

long UUPluginMonitor_GenericLCD_Common::mInitFeatures()
{
    mSetFeature(kMONFeature_LCD);
    mSetFeature(kMONFeature_3VideoLUTs);
    if (mRecord && mRecord->debug)
        mDumpFeatures(1);
    return 0;
}

// With no control channel to ask, the display counts as connected. A plug-in that can probe its
// monitor has to override this.
bool UUPluginMonitor_GenericLCD_Common::mIsConnected() { return true; }
long UUPluginMonitor_GenericLCD_Common::mMonitorTest2() { return 0; }
long UUPluginMonitor_GenericLCD_Common::mMonitorTest3() { return 0; }
long UUPluginMonitor_GenericLCD_Common::mConnect() { return mError(kUUERR_notImplemented); }

long UUPluginMonitor_GenericLCD_Common::mGetConnectionErrorAlertMsg(std::string* text, int16_t* kind)
{
    if (text)
        *text = "Monitor initialization failed.\n Select another plug-in";
    if (kind)
        *kind = -1;
    return 0;
}

// Every non-zero device code becomes the single kMON_deviceError, so the original number is not
// passed on.
long UUPluginMonitor_GenericLCD_Common::mMonitorError(int error) { return error ? mError(kMON_deviceError) : 0; }

// From here to mIncContrast each call refuses with kUUERR_notImplemented and leaves its output
// parameters untouched. A concrete plug-in overrides the ones it supports.
long UUPluginMonitor_GenericLCD_Common::mGetInfo() { return mError(kUUERR_notImplemented); }
long UUPluginMonitor_GenericLCD_Common::mGetLUTs(VideoLUT**) { return mError(kUUERR_notImplemented); }
long UUPluginMonitor_GenericLCD_Common::mSetLUTs(VideoLUT*, VideoLUT*) { return mError(kUUERR_notImplemented); }
long UUPluginMonitor_GenericLCD_Common::mCalcSetLUTs(Curves**, Curves*, VideoLUT**, VideoLUT**, short)
{
    return mError(kUUERR_notImplemented);
}
long UUPluginMonitor_GenericLCD_Common::mSetMonitorLUTs(Curves**, Curves*, VideoLUT**)
{
    return mError(kUUERR_notImplemented);
}
long UUPluginMonitor_GenericLCD_Common::mSetMonitorLUT(Curves*, VideoLUT**) { return mError(kUUERR_notImplemented); }
long UUPluginMonitor_GenericLCD_Common::mGetCurrentValues(MonCal*) { return mError(kUUERR_notImplemented); }
long UUPluginMonitor_GenericLCD_Common::mGetMonitorValues(MonCal*) { return mError(kUUERR_notImplemented); }
long UUPluginMonitor_GenericLCD_Common::mGetCurrentNormValues(RGBCol*, float*, float*)
{
    return mError(kUUERR_notImplemented);
}
long UUPluginMonitor_GenericLCD_Common::mSetCurrentValues(MonCal*, VideoLUT**) { return mError(kUUERR_notImplemented); }
long UUPluginMonitor_GenericLCD_Common::mSetBrightness(float) { return mError(kUUERR_notImplemented); }
long UUPluginMonitor_GenericLCD_Common::mGetBrightness(float*) { return mError(kUUERR_notImplemented); }
long UUPluginMonitor_GenericLCD_Common::mSetBrightnessStart() { return mError(kUUERR_notImplemented); }
long UUPluginMonitor_GenericLCD_Common::mSetContrastStart() { return mError(kUUERR_notImplemented); }
long UUPluginMonitor_GenericLCD_Common::mSetRGBStart() { return mError(kUUERR_notImplemented); }
long UUPluginMonitor_GenericLCD_Common::mIncRGB(RGBCol, float) { return mError(kUUERR_notImplemented); }
long UUPluginMonitor_GenericLCD_Common::mCurrentRGB(RGBCol*) { return mError(kUUERR_notImplemented); }
long UUPluginMonitor_GenericLCD_Common::mEndRGB(RGBCol*, float*, float*) { return mError(kUUERR_notImplemented); }
long UUPluginMonitor_GenericLCD_Common::mUseDDC(bool) { return mError(kUUERR_notImplemented); }
long UUPluginMonitor_GenericLCD_Common::mResetFactory() { return mError(kUUERR_notImplemented); }
long UUPluginMonitor_GenericLCD_Common::mIncBrightness(short) { return mError(kUUERR_notImplemented); }
long UUPluginMonitor_GenericLCD_Common::mIncContrast(short) { return mError(kUUERR_notImplemented); }

// Succeeds without contacting anything, where the common class refuses.
long UUPluginMonitor_GenericLCD::mConnect() { return 0; }

long UUPluginMonitor_GenericLCD::mGetInfo()
{
    if (!mMonitor)
        return 0;
    std::memset(mMonitor->serialNumber, 0, 1536);
    std::strcpy(mMonitor->serialNumber, "not available");
    std::strcpy(mMonitor->info4, "not available");
    // The plug-in bundle's dates: its birth where the file system keeps one.
    if (mRecord && mRecord->folderPath[0]) {
        // statx is used because plain stat reports no birth time. If the call fails, both date
        // fields keep their former text and the result is still 0.
        struct statx info {};
        if (statx(AT_FDCWD, mRecord->folderPath, 0, STATX_BTIME | STATX_MTIME, &info) == 0) {
            // stx_mask tells which fields the file system really filled. Without a birth time the
            // modification time stands in, and info2 and info3 then show the same date.
            const time_t born =
                (info.stx_mask & STATX_BTIME) ? time_t(info.stx_btime.tv_sec) : time_t(info.stx_mtime.tv_sec);
            formatDate(born, mMonitor->info2, sizeof mMonitor->info2);
            formatDate(time_t(info.stx_mtime.tv_sec), mMonitor->info3, sizeof mMonitor->info3);
        }
    }
    return 0;
}

// mSetBrightness is virtual, so the concrete plug-in's version runs. Its result is dropped: the
// record counts as kept even where the brightness cannot be set. A null record changes nothing.
long UUPluginMonitor_GenericLCD_Common::keepValuesAndSetBrightness(MonCal* values)
{
    if (values) {
        mMonCal = *values;
        mSetBrightness(float(uint32_t(mMonCal.monitorValues[kMonCalBrightness])) / 65535.0f);
    }
    return 0;
}

long UUPluginMonitor_GenericLCD_Common::currentValuesWithBrightness(MonCal* values)
{
    // Starts at 0 because mGetBrightness may refuse without storing a value, as the common version
    // does.
    float brightness = 0.0f;
    mGetBrightness(&brightness);
    // The fraction becomes 16-bit and is truncated: 0.5 gives 32767.5 and is kept as 32767. The
    // kept record is updated even when values is null.
    mMonCal.monitorValues[kMonCalBrightness] = int32_t(uint32_t(brightness * 65535.0f));
    if (values)
        *values = mMonCal;
    return 0;
}

long UUPluginMonitor_GenericLCD::mSetCurrentValues(MonCal* values, VideoLUT**)
{
    return keepValuesAndSetBrightness(values);
}

long UUPluginMonitor_GenericLCD::mGetCurrentValues(MonCal* values) { return currentValuesWithBrightness(values); }

long UUPluginMonitor_GenericLCD::mSetBrightness(float) { return mError(kMON_notSupported); }

// Stores half brightness although it reports kMON_notSupported. mGetCurrentValues ignores the code
// and so hands out this middle value.
long UUPluginMonitor_GenericLCD::mGetBrightness(float* brightness)
{
    if (brightness)
        *brightness = 0.5f;
    return mError(kMON_notSupported);
}

// The second table is ignored, as there is no monitor table to load, and 0 is returned whatever
// mSetVideoLUT reported.
long UUPluginMonitor_GenericLCD::mSetLUTs(VideoLUT* lut, VideoLUT*)
{
    mSetVideoLUT(lut);
    return 0;
}

long UUPluginMonitor_GenericLCD::mCalcSetLUTs(Curves** channels, Curves* tone, VideoLUT** lut, VideoLUT**, short)
{
    return mCalcVideoTableLUTs(channels, tone, lut);
}

// A step is a hundredth of full brightness, not of the current one: 0.5 with step 10 asks for 0.6.
// The sum is reached only if mGetBrightness returns 0, and the clamp keeps it within 0 to 1.
long UUPluginMonitor_GenericLCD::mIncBrightness(short step)
{
    float current = 0.0f;
    if (const long result = mGetBrightness(&current))
        return result;
    return mSetBrightness(std::clamp(current + float(step) / 100.0f, 0.0f, 1.0f));
}

long UUPluginMonitor_GenericLCD::mIncContrast(short) { return mError(kUUERR_notImplemented); }

// Each call makes a new object. The caller receives no pointer to it, just the result of
// mAdjustDataStorage, which is given the record.
long UUPluginImplementation_CreateObject_GenericLCD(UTPlugin_data* record)
{
    if (!record)
        return kUUERR_nilPtr;
    auto* object = new UUPluginMonitor_GenericLCD;
    return object->mAdjustDataStorage(record);
}
