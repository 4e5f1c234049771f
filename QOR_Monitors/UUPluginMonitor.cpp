// The monitor plug-in base: record life cycle, the error rule, features, the selector
// entry routine and the video look-up table loader over the X outputs' gamma ramps.
#include "QOR_Monitors/UUPluginMonitor.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "foundation/UniversalUtilities/UUError.h"
#include "foundation/utils.h"
#include "platform/macmemory/MacMemory.h"
#include "platform/x11screens/x11Gamma.h"

namespace {

// Provides the common ground of the monitor plug-ins: error texts, the identity kept in the
// monitor record, and the loading of video tables into an output's gamma ramp, with do-nothing
// defaults for many display controls. A host works through PluginMainMonitor, which finds the
// object in the plug-in record and turns a selector number into a method call, using the monitor
// record's fields as arguments and as places for results. Calibration curves are combined into a
// 16-bit table, which is then sent to the X output. The object must hold its monitor record before
// selectors can be served.
const char* const kErrorNames[] = {
    nullptr,       "notSupported", "deviceError",   "rLUTisNil",   "gLUTisNil",     "bLUTisNil",
    "calLUTisNil", "dontHaveEIZO", "dontHaveQuato", "nilVideoLUT", "nilMonitorLUT",
};

// The position is the feature number, so 7 gives "GammaTable"; a name inserted in the middle would
// renumber those after it.
const char* const kFeatureNames[] = {
    "LCD",
    "CRT",
    "hasDDC",
    "Brightness",
    "Contrast",
    "Gains",
    "Bias",
    "GammaTable",
    "3GammaTables",
    "3VideoLUTs",
    "InternalSensorCalibration",
    "canSetBrightness",
};

// Row n belongs to selector 101 + n, so 115 finds row 14, "SetBrightness". The order must stay in
// step with the switch in PluginMainMonitor, and the length with kLastSelector.
const char* const kSelectorNames[] = {
    "IsConnected",
    "MonitorTest2",
    "MonitorTest3",
    "Connect",
    "GetInfo",
    "GetLUTs",
    "SetLUTs",
    "CalcSetLUTs",
    "SetMonitorLUTs",
    "SetMonitorLUT",
    "GetCurrentValues",
    "GetMonitorValues",
    "GetCurrentNormValues",
    "SetCurrentValues",
    "SetBrightness",
    "GetBrightness",
    "CalibrationStart",
    "SetBrightnessStart",
    "IncBrightness",
    "SetContrastStart",
    "IncContrast",
    "SetRGBStart",
    "IncRGB",
    "CurrentRGB",
    "EndRGB",
    "UseDDC",
    "ResetFactory",
    "SetDDCControlPath",
    "FactoryReset",
    "GetConnectionAlertMsg",
};

// These bounds are the only guard before kErrorNames is indexed, so the table needs one row for
// each code from the first to the last. The first row is null and is printed as its number.
constexpr long kFirstCode = kMON_noErr;
constexpr long kLastCode = kMON_nilMonitorLUT;
constexpr long kFirstSelector = 101;
constexpr long kLastSelector = 130;

// The graphics card needs a moment before the new table shows on screen.
constexpr auto kLoadSettleTime = std::chrono::milliseconds(200);

} // namespace

const char* UUPluginMonitor_FeatureName(long feature)
{
    // An unknown number gives an empty string, never null, so the result can be printed without a
    // test.
    if (feature < 0 || feature >= long(sizeof kFeatureNames / sizeof *kFeatureNames))
        return "";
    return kFeatureNames[feature];
}

void displayPluginInterface_setDefaults(displayPluginInterface& record)
{
    // Everything not set below starts at zero. Clearing by bytes requires the record to stay a
    // plain structure, without members that have constructors.
    std::memset(&record, 0, sizeof record);
    record.checkConnection = 1;
    record.updateAfterCalibration = 1;
    record.loadProfileTime = 10;
    record.simulationFactor = 0.5f;
}

// Returns a cleared table of 3 x 256 x 2 = 1536 bytes, one channel's block after another, or null
// when either allocation fails. The caller owns it and must release it with
// UUPluginMonitor_DisposeVideoLUT, because the header and the data come from different allocators.
VideoLUT* UUPluginMonitor_NewVideoLUT()
{
    auto* lut = new (std::nothrow) VideoLUT;
    if (!lut)
        return nullptr;
    lut->channels = 3;
    lut->entries = 256;
    lut->bytesPerEntry = 2;
    lut->type = 65535;
    lut->data = NewPtrClear(3 * 256 * 2);
    if (!lut->data) {
        delete lut;
        return nullptr;
    }
    return lut;
}

void UUPluginMonitor_Curves::reset()
{
    tone.reset();
    for (auto& c : channels)
        c.reset();
}

void UUPluginMonitor_DisposeVideoLUT(VideoLUT* lut)
{
    if (!lut)
        return;
    // The data goes first, since its pointer is lost with the header. Null tables were turned away
    // above.
    DisposePtr(static_cast<Ptr>(lut->data));
    delete lut;
}

const char* UUPluginMonitor::mFeatureName(long feature) const { return UUPluginMonitor_FeatureName(feature); }

// The qualified call says what happens anyway: a derived class's override cannot run while its
// base is being constructed.
UUPluginMonitor::UUPluginMonitor() : mMonitor(nullptr) { UUPluginMonitor::mResetMonitorLevel(); }

UUPluginMonitor::~UUPluginMonitor() { mReleaseMonitorRecord(); }

void UUPluginMonitor::mReleaseMonitorRecord()
{
    mReleaseKindRecord();
    // mMonitor is only a typed view of the kind record. Clearing it makes the getters below answer
    // with their empty values instead of reading released memory.
    mMonitor = nullptr;
}

void UUPluginMonitor::mResetMonitorLevel()
{
    mSetClassName("UUPluginMonitor");
    mKindCode = kUUPluginKind_Monitor;
    mInterfaceVersion = 1.0;
    mMonitor = static_cast<UTMonitor_data*>(mAllocateKindRecord(kUTMonitorRecordSize));
}

// Level 0 initialises the base first; other levels redo only the monitor part. The base comes
// first so that the class name, kind and version set by mResetMonitorLevel are the ones that
// remain.
long UUPluginMonitor::mInit(short level)
{
    long result = 0;
    if (level == 0)
        result = UUPlugin::mInit(0);
    mResetMonitorLevel();
    return result;
}

long UUPluginMonitor::mDispose(short level)
{
    // The reverse order of mInit: the monitor record is given up before the base is disposed of.
    mReleaseMonitorRecord();
    if (level == 0)
        UUPlugin::mDispose(0);
    return 0;
}

// Returns the code it was given for monitor codes, so callers can write "return mError(code)".
// Zero and a cancel by the user pass without a message, monitor codes are shown with their name,
// and the rest go to the base.
long UUPluginMonitor::mError(long code)
{
    if (code == 0 || code == kUUERR_userCanceled)
        return code;
    if (code >= kFirstCode && code <= kLastCode) {
        char text[kUUErrorStringSize] = {};
        mErrorString(code, text);
        // The 16 extra bytes leave room for the seven characters of "ERROR: " before a text of
        // full length.
        char message[kUUErrorStringSize + 16];
        std::snprintf(message, sizeof message, "ERROR: %s", text);
        mMessage(message);
        return code;
    }
    return UUBase::mError(code);
}

// The buffer must hold kUUErrorStringSize bytes. Returns 1 when the text was written here and 0
// for a null buffer; codes outside the monitor range are left to the base.
short UUPluginMonitor::mErrorString(long code, char* text)
{
    if (!text)
        return 0;
    if (code >= kFirstCode && code <= kLastCode) {
        const char* name = kErrorNames[code - kFirstCode];
        if (name)
            copyBounded(text, name, kUUErrorStringSize - 1);
        else
            std::snprintf(text, kUUErrorStringSize, "%ld", code);
        return 1;
    }
    return UUPlugin::mErrorString(code, text);
}

long UUPluginMonitor::mInitFeatures() { return mError(kUUERR_notImplemented); }

long UUPluginMonitor::mPrepareInterface()
{
    // PluginMainMonitor calls this before it touches the record, so the typed pointer follows
    // whatever kind record the object holds at that moment.
    mMonitor = static_cast<UTMonitor_data*>(mKindRecord);
    return 0;
}

UUPluginMonitor* UUPluginMonitor::mNew() { return new UUPluginMonitor; }

long UUPluginMonitor::mGetSelectorDescription(long selector, char* text)
{
    if (!text)
        return 0;
    // Selectors outside both ranges get an empty description, and the result is 0 all the same.
    // The buffer must hold kUUPluginDescriptionSize bytes.
    const char* name = selector == 0   ? "Setup"
                       : selector == 1 ? "ShutDown"
                       : selector >= kFirstSelector && selector <= kLastSelector
                           ? kSelectorNames[selector - kFirstSelector]
                           : "";
    copyBounded(text, name, kUUPluginDescriptionSize - 1);
    return 0;
}

std::string UUPluginMonitor::mTest() { return "hello from UUPluginMonitor"; }

bool UUPluginMonitor::mIsConnected() { return true; }
long UUPluginMonitor::mMonitorTest2() { return 0; }
long UUPluginMonitor::mMonitorTest3() { return 0; }

long UUPluginMonitor::mSetMonitorInfo(unsigned long displayId, const UTRect* rect, const char* name)
{
    if (!mMonitor)
        return 0;
    mMonitor->displayId = displayId;
    // A null rectangle keeps the one stored before, while the display number is always replaced.
    if (rect)
        mMonitor->rect = *rect;
    copyBounded(mMonitor->name, name, sizeof mMonitor->name - 1);
    return 0;
}

unsigned long UUPluginMonitor::mGetMonitorID() { return mMonitor ? mMonitor->displayId : 0; }

UTRect UUPluginMonitor::mGetMonitorRect() { return mMonitor ? mMonitor->rect : UTRect{}; }

std::string UUPluginMonitor::mGetMonitorSerialNumber()
{
    if (!mMonitor)
        return std::string();
    // The length is bounded by the field's size, so a serial number that fills it without a
    // closing NUL is still read correctly.
    return std::string(mMonitor->serialNumber, strnlen(mMonitor->serialNumber, sizeof mMonitor->serialNumber));
}

long UUPluginMonitor::mSetMonitorSerialNumber(unsigned int number)
{
    if (mMonitor)
        std::snprintf(mMonitor->serialNumber, sizeof mMonitor->serialNumber, "%d", int(number));
    return 0;
}

long UUPluginMonitor::mSetMonitorSerialNumber(const char* text)
{
    if (mMonitor)
        copyBounded(mMonitor->serialNumber, text, sizeof mMonitor->serialNumber - 1);
    return 0;
}

long UUPluginMonitor::mConnect() { return 0; }
// Goes through mConnect, so a plug-in that overrides only that one is reached by both calls.
long UUPluginMonitor::mConnectEx(const char*, int) { return mConnect(); }
long UUPluginMonitor::mGetConnectionErrorAlertMsg(std::string*, int16_t*) { return 0; }
long UUPluginMonitor::mGetInfo() { return 0; }
long UUPluginMonitor::mGetLUTs(VideoLUT**) { return 0; }
long UUPluginMonitor::mSetLUTs(VideoLUT*, VideoLUT*) { return 0; }
long UUPluginMonitor::mSetVideoLUT(VideoLUT* lut) { return _mSetVideoLUT(lut); }

// Sends the table's first three channels to the output's gamma ramp and returns the ramp call's
// code. An unusable table is refused with kMON_nilVideoLUT before anything is sent; an entry count
// other than 256 is only logged and still loaded. The settling pause follows a failed load too.
long UUPluginMonitor::_mSetVideoLUT(VideoLUT* lut)
{
    if (!lut || !lut->data || lut->entries <= 0 || lut->channels < 3 || lut->bytesPerEntry != 2)
        return mError(kMON_nilVideoLUT);
    const int count = lut->entries;
    if (count != 256)
        std::fprintf(stderr, "Invalid Video LUT:count=%d channels=%d max=%d\n", count, lut->channels, lut->type);
    // The full 16-bit values go to the output's ramp, one channel block after the other.
    const auto* entries = static_cast<const uint16_t*>(lut->data);
    std::vector<float> channel[3];
    for (int c = 0; c < 3; ++c) {
        channel[c].resize(size_t(count));
        for (int i = 0; i < count; ++i)
            channel[c][size_t(i)] = float(entries[size_t(c) * size_t(count) + size_t(i)]) / 65535.0f;
    }
    // Without a monitor record, output number 0 is passed.
    const uint32_t output = mMonitor ? uint32_t(mMonitor->displayId) : 0;
    const int err =
        x11screens::setOutputGamma(output, channel[0].data(), channel[1].data(), channel[2].data(), size_t(count));
    if (err != x11screens::kGammaOk)
        std::fprintf(stderr, "GammaRamp(PlugIn): error: Unable to poperly set Video LUTs!, Error Code: %d\n", err);
    std::this_thread::sleep_for(kLoadSettleTime);
    return err;
}

long UUPluginMonitor::mCalcSetLUTs(Curves**, Curves*, VideoLUT**, VideoLUT**, short)
{
    std::fprintf(stderr, "virtual mCalcSetLUTs\n");
    return 0;
}

long UUPluginMonitor::mSetMonitorLUTs(Curves**, Curves*, VideoLUT**) { return 0; }
long UUPluginMonitor::mSetMonitorLUT(Curves*, VideoLUT**) { return 0; }
long UUPluginMonitor::mGetCurrentValues(MonCal*) { return 0; }
long UUPluginMonitor::mGetMonitorValues(MonCal*) { return 0; }
bool UUPluginMonitor::mIsDDCPlugin() { return mMonitor && mMonitor->ddcPlugin; }
long UUPluginMonitor::mGetCurrentNormValues(RGBCol*, float*, float*) { return 0; }
long UUPluginMonitor::mSetCurrentValues(MonCal*, VideoLUT**) { return 0; }
long UUPluginMonitor::mSetBrightness(float) { return 0; }
long UUPluginMonitor::mGetBrightness(float*) { return 0; }
long UUPluginMonitor::mCalibrationStart(short) { return 0; }
long UUPluginMonitor::mSetBrightnessStart() { return 0; }
long UUPluginMonitor::mIncBrightness(float) { return 0; }
long UUPluginMonitor::mSetContrastStart() { return 0; }
long UUPluginMonitor::mIncContrast(float) { return 0; }
long UUPluginMonitor::mSetRGBStart() { return 0; }
long UUPluginMonitor::mIncRGB(RGBCol, float) { return 0; }
long UUPluginMonitor::mCurrentRGB(RGBCol*) { return 0; }
long UUPluginMonitor::mEndRGB(RGBCol*, float*, float*) { return 0; }
long UUPluginMonitor::mUseDDC(bool) { return 0; }
long UUPluginMonitor::mResetFactory() { return 0; }
long UUPluginMonitor::mSetDDCControlPath(const char*) { return 0; }
long UUPluginMonitor::mFactoryReset(long) { return 0; }

long UUPluginMonitor::mGetMonitorNameFromSDK(std::string& name)
{
    name = mMonitor ? std::string(mMonitor->name, strnlen(mMonitor->name, sizeof mMonitor->name)) : std::string();
    return 0;
}

long UUPluginMonitor::mGetEnumIndex() { return mMonitor ? mMonitor->enumIndex : 0; }

long PluginMainMonitor(UTPlugin_data* record, long selector)
{
    UUPluginMonitor* monitor = nullptr;
    // The stored pointer is first taken as UUPlugin_Common; the dynamic cast then turns away
    // objects of other plug-in kinds, which end in kUUERR_nilPtr like a missing object.
    if (record && record->implObject)
        monitor = dynamic_cast<UUPluginMonitor*>(static_cast<UUPlugin_Common*>(record->implObject));
    if (!monitor)
        return kUUERR_nilPtr;
    monitor->mPrepareInterface();
    UTMonitor_data* m = monitor->mGetMonitorRecord();
    if (!m)
        return kUUERR_nilPtr;

    switch (selector) {
    // The result is dropped, so a plug-in that keeps the base's "not implemented" answer for its
    // features can still be set up.
    case 0: monitor->mInitFeatures(); return 0;
    case 1: return 0;
    // Here 1 means connected and 0 not, so a caller must not read this selector's result as an
    // error code.
    case 101: return monitor->mIsConnected() ? 1 : 0;
    case 102: return monitor->mMonitorTest2();
    case 103: return monitor->mMonitorTest3();
    case 104: return monitor->mConnect();
    case 105: return monitor->mGetInfo();
    case 106: return monitor->mGetLUTs(&m->lut2);
    case 107: return monitor->mSetLUTs(m->lut1, m->lut2);
    case 108: return monitor->mCalcSetLUTs(m->channelCurves, m->toneCurve, &m->lut1, &m->lut2, m->calcSetLUTsNumber);
    case 109: return monitor->mSetMonitorLUTs(m->channelCurves, m->toneCurve, &m->lut2);
    case 110: return monitor->mSetMonitorLUT(m->toneCurve, &m->lut2);
    case 111: return monitor->mGetCurrentValues(m->monCal);
    case 112: return monitor->mGetMonitorValues(m->monCal);
    case 113: return monitor->mGetCurrentNormValues(&m->rgbResult, &m->brightness, &m->result2);
    // An absent table is passed as a null argument instead of the address of a null pointer, so
    // the method needs to test only its argument.
    case 114: return monitor->mSetCurrentValues(m->monCal, m->lut2 ? &m->lut2 : nullptr);
    case 115: return monitor->mSetBrightness(m->brightness);
    case 116: return monitor->mGetBrightness(&m->brightness);
    case 117: return monitor->mCalibrationStart(m->calibrationStart);
    case 118: return monitor->mSetBrightnessStart();
    case 119: return monitor->mIncBrightness(m->step);
    case 120: return monitor->mSetContrastStart();
    case 121: return monitor->mIncContrast(m->step);
    case 122: return monitor->mSetRGBStart();
    case 123: return monitor->mIncRGB(m->gains, m->rgbStep);
    case 124: return monitor->mCurrentRGB(&m->gains);
    case 125: return monitor->mEndRGB(&m->rgbResult, &m->brightness, &m->result2);
    case 126: return monitor->mUseDDC(m->useDDC != 0);
    case 127: return monitor->mResetFactory();
    case 128: {
        char path[sizeof m->ddcControlPath];
        copyBounded(path, m->ddcControlPath, sizeof path - 1); // the field need not end in a NUL
        return monitor->mSetDDCControlPath(path);
    }
    case 129: return monitor->mFactoryReset(m->factoryReset);
    case 130: monitor->mGetConnectionErrorAlertMsg(m->alertText, m->alertKind); return 0;
    default: return kUUERR_notImplemented;
    }
}

// Builds a new table from the three channel curves and the tone curve, loads it and leaves it in
// *lut for the caller to dispose of. On entry *lut must be null or a table from
// UUPluginMonitor_NewVideoLUT, because the old one is released. The load's own result is not
// passed on: 0 means that the table was built.
long UUPluginMonitor::mCalcVideoTableLUTs(Curves** channels, Curves* tone, VideoLUT** lut)
{
    if (const long missing = UUPluginMonitor_MissingChannel(channels))
        return missing;
    if (!tone)
        return kMON_calLUTisNil;
    if (!lut)
        return kUUERR_nilPtr;
    // Released only after the arguments have been checked, so a missing curve leaves the caller's
    // old table in place.
    UUPluginMonitor_DisposeVideoLUT(*lut);
    *lut = UUPluginMonitor_NewVideoLUT();
    if (!*lut)
        return kUUERR_memFull;
    auto* entries = static_cast<uint16_t*>((*lut)->data);
    for (int c = 0; c < 3; ++c) {
        const Curves* curve = channels[c];
        double values[256];
        for (int j = 0; j < 256; ++j) {
            // A curve with fewer table entries reads as its last one.
            const float raw =
                curve->mTable && curve->mCount > 0 ? curve->mTable[std::min<int64_t>(j, curve->mCount - 1)] : 0.0f;
            const float x = raw < 0.0f ? 0.0f : raw;
            // The tone curve's output on the 0 to 255 scale is widened to 16 bits: 255 x 257 =
            // 65535 and 128 x 257 = 32896. The clamp catches interpolation that runs past either
            // end, which would not fit an entry.
            values[j] = std::clamp(257.0 * double(tone->mInterpolate(x)), 0.0, 65535.0);
        }
        // A ramp loaded into a display never falls: where the curves dip (grey balance in
        // the shadows), the ramp runs midway between its rising envelope from below and
        // its falling one from above, and is unchanged wherever it already rises.
        double below[256], above[256];
        // For the values 0, 300, 200, 400 the envelope from below is 0, 300, 300, 400 and the one
        // from above 0, 200, 200, 400, so the ramp becomes 0, 250, 250, 400.
        below[0] = values[0];
        for (int j = 1; j < 256; ++j)
            below[j] = std::max(below[j - 1], values[j]);
        above[255] = values[255];
        for (int j = 254; j >= 0; --j)
            above[j] = std::min(above[j + 1], values[j]);
        for (int j = 0; j < 256; ++j)
            entries[c * 256 + j] = uint16_t(std::floor((below[j] + above[j]) / 2.0 + 0.5));
    }
    mSetVideoLUT(*lut);
    return 0;
}

// Reports the first missing curve in the order red, green, blue, and counts a missing array as
// missing red. Call it before indexing the channels, as mCalcVideoTableLUTs does.
long UUPluginMonitor_MissingChannel(Curves* const* channels)
{
    if (!channels || !channels[0])
        return kMON_rLUTisNil;
    if (!channels[1])
        return kMON_gLUTisNil;
    if (!channels[2])
        return kMON_bLUTisNil;
    return 0;
}

void UUPluginMonitor_KeepTonePoints(MonCal& record, const Curves& tone)
{
    // Points beyond the record's capacity are dropped from the end, and a negative count becomes
    // 0, so the loop stays within the record's arrays.
    const int count = std::clamp<int>(tone.mNumPoints, 0, kMonCalLumPoints);
    record.lumCount = int16_t(count);
    for (int i = 0; i < count; ++i) {
        record.lumX[i] = tone.mPointX[i];
        record.lumY[i] = tone.mPointY[i];
    }
}

// The array and its three curves must not be null; UUPluginMonitor_MissingChannel can establish
// that beforehand.
void UUPluginMonitor_KeepChannelPoints(MonCal& record, Curves* const* channels)
{
    int points = 0;
    for (int c = 0; c < 3; ++c) {
        record.gamma[c] = -1.0f;
        points = std::clamp<int>(channels[c]->mNumPoints, 0, kMonCalCurvePoints);
        for (int i = 0; i < points; ++i) {
            record.curveX[c][i] = channels[c]->mPointX[i];
            // The output is scaled from percent to the curve's own maximum: a point at 50 with a
            // maximum of 255 is kept as 127.5.
            record.curveY[c][i] = channels[c]->mPointY[i] * channels[c]->mOutScaleMax / 100.0f;
        }
    }
    // One count serves all three channels and is the one of the last, blue, so the curves are
    // expected to have equally many points.
    record.curveCount = int16_t(points);
}
