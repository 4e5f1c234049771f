// The NEC monitor plug-in over the NEC display-control library.
#include "QOR_Monitors/UUPluginMonitor_NEC_LCD.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "Profiling/calibratorNeighbours.h"
#include "foundation/ApplicationServices.h"
#include "foundation/UniversalUtilities/UUError.h"
#include "foundation/logz.h"
#include "platform/macmemory/MacMemory.h"
#include "QOR_Monitors/monitorWait.h"

// Drives a NEC display through the vendor library: it finds the interface at the display's screen
// origin, opens a handle, and then reads and writes brightness, white point and gamma tables.
// mConnect has to succeed first, since it supplies the handle, the table size and the value ranges
// that the other methods use. Calibration data enters as a MonCal in mSetCurrentValues, becomes a
// tone curve and three channel curves, is combined into one table by mSetMonitorLUTs and goes out
// through mSetLUTs and mSetLUT. The host's callbacks are plain functions, so they reach the
// plug-in through the global gCurrentNEC.
NEC_ProgressCallback gNecProgressCallback = nullptr;
void* gNecProgressObject = nullptr;

namespace {

logz gNecLog("NEC", "", true);
// The object that receives the callbacks. The factory and mInit set it, the destructor clears it,
// and each callback does nothing while it is null.
UUPluginMonitor_NEC_LCD* gCurrentNEC = nullptr;

necSdk& sdk() { return necSdk::shared(); }

// A table of channels x entries 16-bit values whose maximum is kept in its type field.
VideoLUT* newTable(int channels, int entries, int maximum)
{
    // The caller owns the result and releases it with UUPluginMonitor_DisposeVideoLUT. Null means
    // that either the structure or its data could not be allocated.
    auto* lut = new (std::nothrow) VideoLUT;
    if (!lut)
        return nullptr;
    lut->channels = channels;
    lut->entries = entries;
    lut->bytesPerEntry = 2;
    lut->type = maximum;
    // Widening to long before multiplying keeps a large table from overflowing int. Three channels
    // of 256 entries take 1536 bytes, all zero at first.
    lut->data = NewPtrClear(long(channels) * entries * 2);
    if (!lut->data) {
        delete lut;
        return nullptr;
    }
    return lut;
}

// Entry i of a table's channel block, whatever its entry size.
double tableEntry(const VideoLUT& lut, int block, int i)
{
    // Channels lie one after another, so entry 10 of block 2 in a 256-entry table is element 522.
    // The caller has to keep block and i in range.
    const size_t at = size_t(block) * size_t(lut.entries) + size_t(i);
    if (lut.bytesPerEntry == 1)
        return static_cast<const uint8_t*>(lut.data)[at];
    return static_cast<const uint16_t*>(lut.data)[at];
}

double tableMaximum(const VideoLUT& lut)
{
    // A positive type other than 0xFFFF is the table's maximum, such as 1023 for 10-bit values.
    // Otherwise the full range of the entry size applies: 255 for one byte, 65535 for two.
    if (lut.type > 0 && lut.type != 0xFFFF)
        return lut.type;
    return lut.bytesPerEntry == 1 ? 255.0 : 65535.0;
}

// Halves move away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
long roundHalfAway(double v) { return long(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)); }

// A curve of 256 entries, maximum 255, through the given control points.
Curves* curveFromPoints(float parameter, int count, const float* x, const float* y, int16_t& err)
{
    // On success the caller owns the curve and err is 0. On failure the result is null and err
    // holds the reason.
    err = 0;
    auto* curve = new (std::nothrow) Curves(0, parameter, 256, 255, &err);
    // A failed allocation never runs the constructor, which would leave err at 0, so the code is
    // set by hand here.
    if (!curve)
        err = -108;
    if (err) {
        delete curve;
        return nullptr;
    }
    // mGamma and the control points are put in place before mCompute runs, as it works on the
    // state the curve has by then.
    curve->mGamma = -1.0f;
    curve->mSetPoints(x, y, count);
    curve->mCompute();
    return curve;
}

void initCallback(long displayId, long index, long, float)
{
    // The callback carries no object, so the display and index are passed to the current plug-in;
    // the two unnamed arguments are dropped.
    if (gCurrentNEC)
        gCurrentNEC->INIT_callback(displayId, index);
}

void completedCallback(void* lut, void*)
{
    if (gCurrentNEC)
        gCurrentNEC->CALIBRATION_COMPLETED_callback(static_cast<const VideoLUT*>(lut));
}

void applyGammaCallback(bool, float gamma)
{
    if (gCurrentNEC)
        gCurrentNEC->APPLY_GAMMA_callback(gamma);
}

} // namespace

UUPluginMonitor_NEC_LCD* UUPluginMonitor_NEC_LCD::current() { return gCurrentNEC; }

UUPluginMonitor_NEC_LCD::UUPluginMonitor_NEC_LCD()
{
    mSetClassName("UUPluginMonitor_NEC_LCD");
    mGains[0].start = 100;
}

// mDispose nulls mHandle and the curve pointers, so a destructor that follows it releases nothing
// twice. The kept video table is released here and not in mDispose.
UUPluginMonitor_NEC_LCD::~UUPluginMonitor_NEC_LCD()
{
    if (mHandle)
        sdk().DestroyMonitorInstance(mHandle);
    freeCurves();
    UUPluginMonitor_DisposeVideoLUT(mKeptVideoLUT);
    // Another object's mInit may have taken the pointer over, so it is cleared only while it still
    // names this one.
    if (gCurrentNEC == this)
        gCurrentNEC = nullptr;
}

// The tone curve may be borrowed: mSetMonitorLUT keeps the caller's curve with mOwnsTone false,
// and such a curve is only forgotten here. Afterwards all pointers are null and mOwnsTone is true,
// ready for a curve made by this object.
void UUPluginMonitor_NEC_LCD::freeCurves()
{
    if (mOwnsTone)
        delete mTone;
    mTone = nullptr;
    mOwnsTone = true;
    for (Curves*& c : mChannels) {
        delete c;
        c = nullptr;
    }
}

long UUPluginMonitor_NEC_LCD::mInit(short level)
{
    long result = 0;
    if (level == 0)
        result = UUPluginMonitor::mInit(0);
    // The handle and curve pointers are nulled without being released, so an object already in use
    // needs mDispose before another mInit.
    mHandle = nullptr;
    mConnected = mConnectionOnly = mBrightnessAdjustable = mGainsAdjustable = mChannelTables = mWhiteFlags = false;
    mTone = nullptr;
    mOwnsTone = true;
    mChannels[0] = mChannels[1] = mChannels[2] = nullptr;
    mUseDDCFlag = true;
    mSetClassName("UUPluginMonitor_NEC_LCD");
    if (mMonitor)
        mMonitor->ddcPlugin = 1;
    // The object initialised last receives the callbacks.
    gCurrentNEC = this;
    return result;
}

long UUPluginMonitor_NEC_LCD::mDispose(short level)
{
    if (mHandle)
        sdk().DestroyMonitorInstance(mHandle);
    mHandle = nullptr;
    mConnected = false;
    freeCurves();
    // Forgetting what was written makes mSetLUT send each block again after a new connection, when
    // the monitor's content is no longer known.
    for (auto& table : mWritten)
        table.clear();
    if (level == 0)
        UUPluginMonitor::mDispose(0);
    return 0;
}

long UUPluginMonitor_NEC_LCD::mInitFeatures()
{
    gNecLog.printf("NEC mInitFeatures\n");
    mSetFeature(kMONFeature_LCD);
    mSetFeature(kMONFeature_Gains);
    mSetFeature(kMONFeature_3VideoLUTs);
    mSetFeature(kMONFeature_canSetBrightness);
    return 0;
}

// This is a real probe and not a look at a flag. mConnectionOnly makes mConnect stop once the
// handle and table size are known, so ranges, curves and kept values stay as they are. The handle
// is still reopened, and the monitor's name is replaced on a match.
bool UUPluginMonitor_NEC_LCD::mIsConnected()
{
    mConnectionOnly = true;
    mConnect();
    mConnectionOnly = false;
    return mConnected;
}

// Returns 0 when connected and 1 for each kind of failure; mConnected tells the same to the other
// methods.
long UUPluginMonitor_NEC_LCD::mConnect()
{
    gNecLog.printf("mConnect() connectionOnly=%d\n", int(mConnectionOnly));
    ApplicationServices::appendLog(ApplicationServices::kDebugLog, "mConnect\n");
    if (!mMonitor)
        return 1;
    // Both names start as the display's own name and are replaced by the library's model name only
    // after a match.
    vendorSdk_copyText(mName1, sizeof mName1, mMonitor->name, sizeof mMonitor->name);
    vendorSdk_copyText(mName2, sizeof mName2, mMonitor->name, sizeof mMonitor->name);
    const long displayLeft = long(mMonitor->rect.left);
    const long displayTop = long(mMonitor->rect.top);

    sdk().EnumerateInterfaces(1, 0);
    const int32_t count = sdk().GetNumDisplayInterfaces();
    int32_t chosen = -1;
    for (int32_t index = 0; index < count; ++index) {
        NEC_InterfaceInfo info{};
        info.size = sizeof info;
        // Interfaces that cannot be queried, are not usable or are busy are passed over before
        // their position is compared.
        if (sdk().GetDisplayInterfaceInfo(index, &info) != 0 || !info.usable || info.busy)
            continue;
        gNecLog.printf("NEC found=%s, serial=%s,interface=%s\n", info.modelName, info.serialNumber, info.interfaceName);
        gNecLog.printf("display %ld,%ld interface %lld,%lld\n", displayLeft, displayTop, (long long)info.left,
                       (long long)info.top);
        // With two monitors at 0,0 and 1920,0, a display whose rectangle starts at 1920,0 takes
        // the second. The first match ends the search, and only its description is kept in mInfo.
        if (info.left == displayLeft && info.top == displayTop) {
            chosen = index;
            mInfo = info;
            break;
        }
        gNecLog.printf("Not a match, continue enumeration\n");
    }
    // Only the interface at the display's origin is this display's monitor: taking another
    // one would send the tables to the wrong monitor.
    if (chosen < 0) {
        gNecLog.printf("Not a NEC monitor\n");
        ApplicationServices::appendLog(ApplicationServices::kDebugLog, "Not a NEC monitor\n");
        mConnected = false;
        return 1;
    }
    vendorSdk_copyText(mModelName, sizeof mModelName, mInfo.modelName, sizeof mInfo.modelName);
    gNecLog.printf("NEC monitor detected: %s\n", mModelName);
    ApplicationServices::appendLog(ApplicationServices::kDebugLog, "NEC monitor detected: %s\n", mModelName);
    vendorSdk_copyText(mName1, sizeof mName1, mModelName, sizeof mModelName);
    vendorSdk_copyText(mName2, sizeof mName2, mModelName, sizeof mModelName);
    vendorSdk_copyText(mMonitor->name, sizeof mMonitor->name, mModelName, sizeof mModelName);

    // The earlier handle is destroyed before a new one is requested, so repeated connections,
    // mIsConnected included, do not pile up instances.
    if (mHandle) {
        sdk().DestroyMonitorInstance(mHandle);
        mHandle = nullptr;
    }
    if (sdk().CreateMonitorInstance(chosen, &mHandle) != 0 || !mHandle) {
        mHandle = nullptr;
        mConnected = false;
        gNecLog.printf("Error connecting NEC monitor index=%d\n", int(chosen));
        ApplicationServices::appendLog(ApplicationServices::kDebugLog, "Error connecting NEC monitor index=%d\n",
                                       int(chosen));
        return 1;
    }
    mIndex = chosen;
    // A count of 0 is refused because the table code divides by it. The handle stays open on this
    // path until the next successful search, mDispose or the destructor releases it.
    if (sdk().Get1DTargetLUTDimensions(mHandle, &mLutMax, &mLutCount) != 0 || mLutCount <= 0) {
        mConnected = false;
        gNecLog.printf("Error getting NEC monitor lut dimensions\n");
        ApplicationServices::appendLog(ApplicationServices::kDebugLog, "Error getting NEC monitor lut dimensions\n");
        return 1;
    }
    gNecLog.printf("Lut Max=%d, LUT count=%d\n", int(mLutMax), int(mLutCount));
    mConnected = true;
    if (mConnectionOnly)
        return 0;

    // These defaults remain in force for a limit that the monitor does not report.
    mBrightness = Range{0, 0, 100, 100, 100};
    int32_t current = 0, maximum = 0;
    // The limit is the current value of a control of its own; the maximum returned alongside is
    // not used.
    if (sdk().GetVCP(mHandle, kVCP_BrightnessMax, &current, &maximum) == 0)
        mBrightness.maximum = uint32_t(current);
    if (sdk().GetVCP(mHandle, kVCP_BrightnessMin, &current, &maximum) == 0)
        mBrightness.minimum = uint32_t(current);
    mBrightness.nominalMinimum = mBrightness.minimum;
    mBrightness.nominalMaximum = mBrightness.maximum;
    mBrightness.current = getBrightness();
    gNecLog.printf("GET BRIGHTNESS in mConnect min=%d max=%d cur=%d\n", int(mBrightness.minimum),
                   int(mBrightness.maximum), int(mBrightness.current));

    mGains[0] = Gain{0, 0, 100, 100, 100};
    mGainsAdjustable = true;
    for (int c = 0; c < 3; ++c) {
        // Green and blue are addressed as the two codes after red. One failed read switches gain
        // control off for all three channels.
        if (sdk().GetVCP(mHandle, kVCP_RedGain + c, &current, &maximum) != 0) {
            mGainsAdjustable = false;
            break;
        }
        mGains[c].current = uint32_t(current);
        // maximum and scale start equal, but mGetCurrentValues later sets maximum to 1000 and
        // leaves scale alone. mIncRGB and mCurrentRGB therefore work with scale.
        mGains[c].maximum = mGains[c].scale = uint32_t(maximum);
    }

    // Curves from an earlier connection are released before the pointers are overwritten; this
    // also resets mOwnsTone to true, which fits the new tone curve.
    freeCurves();
    int16_t err = 0;
    mTone = new (std::nothrow) Curves(0, 1.0f, 256, 255, &err);
    for (Curves*& c : mChannels)
        c = new (std::nothrow) Curves(0, -1.0f, 256, 255, &err);

    mConnectionOnly = false;
    mBrightnessAdjustable = mChannelTables = mWhiteFlags = true;
    mSetFeature(7);
    mMonCal.monitorValues[kMonCalHasSpecialFeatures] = 0x161 | 8;
    // Bit 0x100 follows the gain probe above: the word is 0x145 with adjustable gains and 0x45
    // without.
    mMonCal.monitorValues[kMonCalUseSpecialFeatures] = 5 | 0x40 | (mGainsAdjustable ? 0x100 : 0);
    mInitFeatures();
    // mCalibrationStart copies this snapshot back, so it has to be taken after the two feature
    // words are set.
    std::memcpy(mSaved, mMonCal.monitorValues, sizeof mSaved);
    return 0;
}

long UUPluginMonitor_NEC_LCD::mGetConnectionErrorAlertMsg(std::string* text, int16_t* kind)
{
    if (text)
        *text = "NEC initialization failed.\n Check the USB connection and select again\n or continue as Generic LCD "
                "monitor.";
    if (kind)
        *kind = -1;
    return 0;
}

// Fills the host's record with the callbacks; a null record is ignored.
void UUPluginMonitor_NEC_LCD::setupCallbacks(void* record)
{
    auto* r = static_cast<displayPluginInterface*>(record);
    if (!r)
        return;
    r->initMonitor = initCallback;
    r->calibrationCompleted = completedCallback;
    r->applyGamma = applyGammaCallback;
    // The host gets the addresses of the two globals, not their values, so it can install or
    // change its progress function later and mSetLUT will see it.
    r->lutProgressCallbackSlot = &gNecProgressCallback;
    r->lutProgressObjectSlot = &gNecProgressObject;
    r->hardwareFlag = r->showLUTProgress = 1;
    r->checkConnection = r->updateAfterCalibration = 0;
    r->loadProfileTime = 10;
    r->simulationFactor = 0.33f;
}

long UUPluginMonitor_NEC_LCD::mGetInfo() { return mError(kUUERR_notImplemented); }
long UUPluginMonitor_NEC_LCD::mGetMonitorValues(MonCal*) { return mError(kUUERR_notImplemented); }
// The fraction-based brightness calls are refused. This plug-in uses getBrightness and
// setBrightness, which work in the monitor's own units.
long UUPluginMonitor_NEC_LCD::mSetBrightness(float) { return mError(kUUERR_notImplemented); }
long UUPluginMonitor_NEC_LCD::mGetBrightness(float*) { return mError(kUUERR_notImplemented); }
long UUPluginMonitor_NEC_LCD::mSetContrastStart() { return mError(kUUERR_notImplemented); }
long UUPluginMonitor_NEC_LCD::mResetFactory() { return mError(kUUERR_notImplemented); }
long UUPluginMonitor_NEC_LCD::mIncContrast(short) { return mError(kUUERR_notImplemented); }
long UUPluginMonitor_NEC_LCD::mGetLUTs(VideoLUT**) { return 0; }
long UUPluginMonitor_NEC_LCD::mMonitorError(int) { return 0; }

long UUPluginMonitor_NEC_LCD::mUseDDC(bool use)
{
    mUseDDCFlag = use;
    return 0;
}

// ---- monitor access ----

uint32_t UUPluginMonitor_NEC_LCD::getBrightness()
{
    // Starting at 0 gives a defined result when the read fails without storing anything; the
    // failure itself is not reported.
    int32_t current = 0, maximum = 0;
    sdk().GetVCP(mHandle, kVCP_BrightnessRead, &current, &maximum);
    gNecLog.printf("NEC getBrightness=%d\n", int(current));
    return uint32_t(current);
}

void UUPluginMonitor_NEC_LCD::setBrightness(uint32_t value)
{
    // Values below 80 are raised to 80: 50 is sent as 80, while 81 goes out unchanged. The callers
    // keep the value they asked for in mBrightness.current, so that member can be lower than what
    // was sent.
    const uint32_t sent = value <= 80 ? 80 : value;
    gNecLog.printf("NEC setBrightness=%u\n", sent);
    sdk().SetVCP(mHandle, kVCP_Brightness, int32_t(sent));
}

void UUPluginMonitor_NEC_LCD::setGains(uint32_t red, uint32_t green, uint32_t blue)
{
    gNecLog.printf("NEC setGains=%u,%u,%u\n", red, green, blue);
    sdk().SetVCP(mHandle, kVCP_RedGain, int32_t(red));
    sdk().SetVCP(mHandle, kVCP_RedGain + 1, int32_t(green));
    sdk().SetVCP(mHandle, kVCP_RedGain + 2, int32_t(blue));
}

// Coordinates are in thousandths: a white at x 0.313 and y 0.329 is sent as 313 and 329.
void UUPluginMonitor_NEC_LCD::setWhite(int32_t x, int32_t y)
{
    gNecLog.printf("NEC setWhite=%d,%d\n", int(x), int(y));
    sdk().SetVCP(mHandle, kVCP_WhiteX, x);
    sdk().SetVCP(mHandle, kVCP_WhiteY, y);
}

bool UUPluginMonitor_NEC_LCD::getWhite(int32_t& x, int32_t& y)
{
    int32_t maximum = 0;
    // If x cannot be read, y is not tried and keeps the caller's value, so callers should
    // initialise both.
    const bool ok =
        sdk().GetVCP(mHandle, kVCP_WhiteX, &x, &maximum) == 0 && sdk().GetVCP(mHandle, kVCP_WhiteY, &y, &maximum) == 0;
    gNecLog.printf("NEC getWhite=%d,%d\n", int(x), int(y));
    return ok;
}

void UUPluginMonitor_NEC_LCD::clearVideoLut()
{
    const int id = mMonitor ? int(mMonitor->displayId) : 0;
    gNecLog.printf("NEC clearVideoLut: ID=%d\n", id);
    ApplicationServices::appendLog("QA.log", "clearVideoLut, ID=%d\n", id);
    Util_linearizeVideoLUT(id);
}

// Sends the pairs in the order given as one library call and returns the library's code, 0 for
// success.
int32_t UUPluginMonitor_NEC_LCD::sendList(const std::vector<std::pair<int32_t, int32_t>>& controls)
{
    std::vector<NEC_VCPListEntry> list;
    for (const auto& [code, value] : controls)
        list.push_back(NEC_VCPListEntry{2, 1, code, value, {}});
    return sdk().SetGetVCPList(mHandle, list.data(), int32_t(list.size()));
}

bool UUPluginMonitor_NEC_LCD::setupCalibration()
{
    // Zeroed first, so a failed read has defined values to log and send. The control list goes out
    // even then, but the result is true only if both the read and the list succeeded.
    NEC_NativePrimaries primaries{};
    const bool read = sdk().GetNativePrimaries(mHandle, &primaries) == 0;
    const int32_t* p = primaries.values;
    gNecLog.printf("PRIMARIES = %d,%d   %d,%d   %d,%d\n", int(p[0]), int(p[1]), int(p[2]), int(p[3]), int(p[4]),
                   int(p[5]));
    const int32_t sent =
        sendList({{4191, 1},    {4187, 1},    {4176, 5}, {4177, 8},    {4201, 1},    {102, 1},     {4188, 1},
                  {563, 1},     {596, 0},     {20, 11},  {4181, p[0]}, {4182, p[1]}, {4183, p[2]}, {4184, p[3]},
                  {4185, p[4]}, {4186, p[5]}, {4180, 0}, {691, 160},   {4178, 346},  {4179, 358}});
    return read && sent == 0;
}

bool UUPluginMonitor_NEC_LCD::setLinearLUT()
{
    // Fills the three channels with the same 2.2 power curve, so the table is not a straight line.
    if (mLutCount <= 0)
        return false;
    VideoLUT* table = newTable(3, mLutCount, mLutMax);
    if (!table)
        return false;
    auto* e = static_cast<uint16_t*>(table->data);
    // j runs from 1 to mLutCount, so the last entry reaches the maximum exactly. With 256 entries
    // and a maximum of 1023, j = 128 gives 0.2176 of full, stored as 222.
    for (int c = 0; c < 3; ++c)
        for (int j = 1; j <= mLutCount; ++j)
            e[c * mLutCount + j - 1] = uint16_t(std::pow(double(j) / mLutCount, 2.2) * mLutMax);
    // The null first argument leaves the graphics card's table alone. mSetLUT copies the values it
    // keeps, so the table can be released straight afterwards.
    const long result = mSetLUTs(nullptr, table);
    UUPluginMonitor_DisposeVideoLUT(table);
    return result == 0;
}

// ---- tables ----

long UUPluginMonitor_NEC_LCD::mSetLUTs(VideoLUT* lut, VideoLUT* monitorLut)
{
    // The first table goes to the graphics card, the second to the monitor. A null monitor table
    // is an error, but the video table has already been loaded by then.
    ApplicationServices::appendLog(ApplicationServices::kDebugLog, "NEC set video LUT call\n");
    long result = 0;
    if (lut)
        result = mSetVideoLUT(lut);
    if (!monitorLut)
        return mError(kMON_nilMonitorLUT);
    sendList({{kVCP_TableMode, 3}, {kVCP_TableTarget, 6}});
    // A single-channel table is sent once, as channel 0. Three channels go in order and stop at
    // the first failure. With another channel count nothing is uploaded and the result is that of
    // the video table.
    if (monitorLut->channels == 1) {
        result = mSetLUT(monitorLut, 0);
    } else if (monitorLut->channels == 3) {
        for (short channel = 1; channel <= 3; ++channel)
            if ((result = mSetLUT(monitorLut, channel)) != 0)
                break;
    }
    // The waits and the switch back to mode 1 also follow a failed upload, so the monitor is not
    // left in the mode set for writing.
    monitorWait(2500);
    sendList({{kVCP_TableMode, 1}});
    monitorWait(1000);
    return result;
}

// Resamples one channel to the monitor's table size and range, then sends only the blocks that
// differ from the last accepted upload.
long UUPluginMonitor_NEC_LCD::mSetLUT(VideoLUT* lut, short channel)
{
    if (!lut || !lut->data || lut->entries <= 0 || mLutCount <= 0)
        return mError(kMON_nilMonitorLUT);
    // Channels 0 and 1 read block 0, channel 2 block 1 and channel 3 block 2. The test below keeps
    // a table with fewer channels from being read past its end.
    const int block = channel == 2 ? 1 : channel == 3 ? 2 : 0;
    if (block >= lut->channels)
        return mError(kMON_nilMonitorLUT);
    const int count = mLutCount;
    // Converts from the table's maximum to the monitor's. From 65535 to 1023, an entry of 32768
    // becomes 511.5 and is cut to 511.
    const double scale = double(mLutMax) / tableMaximum(*lut);
    std::vector<int32_t> values(size_t(count), 0);
    for (int i = 0; i < count; ++i) {
        // Takes the source entry at or below the position, without interpolation: from 256 to 1024
        // entries, i = 5 reads entry 1. The 64-bit product cannot overflow, and the index stays
        // below lut->entries because i is below count.
        const int at = int(int64_t(i) * lut->entries / count);
        values[size_t(i)] = int32_t(tableEntry(*lut, block, at) * scale);
    }
    // Channel 0 is sent as channel 1 and shares its cache, so a single-channel upload also updates
    // what channel 1 is compared with.
    const int sentChannel = channel == 0 ? 1 : channel;
    std::vector<int32_t>& last = cache(std::clamp(sentChannel, 1, 3));
    std::vector<int> starts;
    for (int start = 0; start < count; start += kBlock) {
        const int end = std::min(start + kBlock, count);
        // The size test comes first because it protects the comparison from reading past a shorter
        // cache. An empty cache, as after mDispose or a failed upload, marks each block for
        // sending. If nothing differs, the list stays empty and the monitor is not contacted.
        if (last.size() != values.size() ||
            !std::equal(values.begin() + start, values.begin() + end, last.begin() + start))
            starts.push_back(start);
    }
    gNecLog.printf("mSetLUT channel=%d,count=%d\n", int(channel), count);
    // Progress of a three-channel upload is counted over all channels. With 256 entries, the first
    // block of channel 2 reports 256 + kBlock out of 768.
    const long total = channel >= 1 && channel <= 3 ? 3L * count : count;
    for (size_t k = 0; k < starts.size(); ++k) {
        const int start = starts[k];
        // A table whose length is not a multiple of 8 ends with a short block.
        const int length = std::min(kBlock, count - start);
        // The last argument is 1 for the final block actually sent, which need not be the final
        // block of the table.
        const int32_t result = sdk().Set1DTargetGammaTablePortionByColor(
            mHandle, values.data() + start, length, sentChannel, start, k + 1 == starts.size() ? 1 : 0);
        if (result != 0) {
            // The monitor holds part of the new table at most: the next upload writes all.
            last.clear();
            return result;
        }
        if (gNecProgressCallback)
            gNecProgressCallback(gNecProgressObject, long(sentChannel - 1) * count + kBlock + start, total);
    }
    // The cache takes the new values only after each block was accepted, so it matches what the
    // monitor holds.
    last = std::move(values);
    return 0;
}

// Sends ready-made portions without comparing or resampling them, and stops at the first error.
long UUPluginMonitor_NEC_LCD::mSetLUTEx(const NEC_TablePortion* portions, int count)
{
    for (int n = 0; n < count; ++n) {
        const NEC_TablePortion& p = portions[n];
        // Progress is reported before the portion is sent and counts portions, not table entries
        // as in mSetLUT.
        if (gNecProgressCallback)
            gNecProgressCallback(gNecProgressObject, n + 1, count);
        // values points to the start of the channel's table and first is the offset into it.
        // Portions count channels from 0, the library from 1, hence the added one.
        const int32_t result = sdk().Set1DTargetGammaTablePortionByColor(mHandle, p.values + p.first, p.length,
                                                                         p.channel + 1, p.first, n + 1 == count);
        if (result != 0) {
            gNecLog.printf("error=%d\n", int(result));
            return result;
        }
        monitorWait(200);
    }
    monitorWait(2000);
    return 0;
}

// Builds only the graphics card's table. The monitor table slot is ignored, and number merely
// appears in the log.
long UUPluginMonitor_NEC_LCD::mCalcSetLUTs(Curves** channels, Curves* tone, VideoLUT** lut, VideoLUT**, short number)
{
    ApplicationServices::appendLog(ApplicationServices::kDebugLog, "NEC mCalcSetLUTs\n");
    if (number)
        gNecLog.printf("ISWHITE=%d\n", int(number));
    return mCalcVideoTableLUTs(channels, tone, lut);
}

long UUPluginMonitor_NEC_LCD::mSetMonitorLUTs(Curves** channels, Curves* tone, VideoLUT** lut)
{
    gNecLog.printf("NEC mSetMonitorLUTs\n");
    if (!mConnected)
        return kMON_dontHaveEIZO;
    if (!tone)
        return kMON_calLUTisNil;
    if (const long missing = UUPluginMonitor_MissingChannel(channels))
        return missing;
    // The points are copied into mMonCal first and the new curves are built from there, so the
    // caller keeps ownership of the curves it passed in.
    UUPluginMonitor_KeepTonePoints(mMonCal, *tone);
    UUPluginMonitor_KeepChannelPoints(mMonCal, channels);
    gNecLog.printf("NEC create the 3 rgb curves\n");
    int16_t err = 0;
    Curves* newTone = curveFromPoints(1.0f, mMonCal.lumCount, mMonCal.lumX, mMonCal.lumY, err);
    if (!newTone)
        return 0;
    Curves* newChannels[3] = {nullptr, nullptr, nullptr};
    // All four new curves exist before the old ones are released, so a failure part way leaves the
    // object's curves unchanged. Slots not yet filled are null and harmless to delete.
    for (int c = 0; c < 3; ++c) {
        newChannels[c] =
            curveFromPoints(mMonCal.gamma[c], mMonCal.curveCount, mMonCal.curveX[c], mMonCal.curveY[c], err);
        if (!newChannels[c]) {
            delete newTone;
            for (Curves* made : newChannels)
                delete made;
            return 0;
        }
    }
    freeCurves();
    mTone = newTone;
    for (int c = 0; c < 3; ++c)
        mChannels[c] = newChannels[c];
    if (!lut)
        return kUUERR_nilPtr;
    // The caller's table is released and replaced, so *lut has to be null or a valid table on
    // entry. The caller owns the new one.
    UUPluginMonitor_DisposeVideoLUT(*lut);
    *lut = newTable(3, 256, 65535);
    if (!*lut)
        return -108;
    auto* e = static_cast<uint16_t*>((*lut)->data);
    for (int c = 0; c < 3; ++c)
        for (int j = 0; j < 256; ++j) {
            // Each entry passes through the channel curve and then the tone curve. A missing
            // channel table or a negative value counts as 0. The factor 257 is 65535 / 255, so a
            // tone result of 128 becomes 32896.
            const float x = mChannels[c]->mTable ? std::max(mChannels[c]->mTable[j], 0.0f) : 0.0f;
            // The tone curve runs on 0 to 255; the monitor table on 0 to 65535.
            const double v = std::clamp(257.0 * double(mTone->mInterpolate(x)), 0.0, 65535.0);
            // The clamp comes before the rounding, so the largest sum is 65535.5, whose floor
            // still fits 16 bits.
            e[c * 256 + j] = uint16_t(std::floor(v + 0.5));
        }
    return mSetLUTs(nullptr, *lut);
}

long UUPluginMonitor_NEC_LCD::mSetMonitorLUT(Curves* tone, VideoLUT** lut)
{
    gNecLog.printf("NEC mSetMonitorLUT\n");
    if (!mConnected)
        return kMON_dontHaveEIZO;
    if (!tone)
        return kMON_calLUTisNil;
    if (mOwnsTone)
        delete mTone;
    mTone = tone;
    mOwnsTone = false;
    UUPluginMonitor_KeepTonePoints(mMonCal, *tone);
    // Only a table that already exists is sent. The tone curve is kept for later reading and is
    // not turned into a table here.
    if (lut && *lut)
        return mSetLUT(*lut, 0);
    gNecLog.printf("mSetMonitorLUT with null monitorLUT\n");
    return 0;
}

// ---- values ----

long UUPluginMonitor_NEC_LCD::mGetCurrentValues(MonCal* cal)
{
    // Reads brightness and white point anew from the monitor; with a null record only the members
    // are refreshed.
    mBrightness.current = getBrightness();
    int32_t x = 0, y = 0;
    getWhite(x, y);
    float X = 0, Y = 0, Z = 0, r = 0, g = 0, b = 0;
    // A y of 0 means no usable reading, and the conversion from xyY divides by y. The gains then
    // come out as 0.
    if (y > 0) {
        xyY2XYZ(float(x) / 1000.0f, float(y) / 1000.0f, 100.0f, &X, &Y, &Z);
        XYZ2RGB(X, Y, Z, &r, &g, &b);
    }
    const float rgb[3] = {r, g, b};
    for (int c = 0; c < 3; ++c) {
        // Gains are kept in tenths of a percent: a channel at 100 becomes 1000. Negative results,
        // possible for whites outside the RGB range, are raised to 0 before the conversion to
        // unsigned.
        mGains[c].current = uint32_t(std::max(0.0f, rgb[c] * 10.0f));
        mGains[c].minimum = 0;
        mGains[c].maximum = 1000;
    }
    mContrastCurrent = 0;
    if (!cal)
        return 0;
    cal->monitorValues[kMonCalBrightness] = int32_t(mBrightness.current);
    cal->monitorValues[kMonCalContrast] = 0;
    for (int c = 0; c < 3; ++c)
        cal->monitorValues[kMonCalRedGain + c] = int32_t(mGains[c].current);
    // The word reflects what mConnect found: brightness, gains and white flags together give
    // 0x16D, and without gains it is 0x6D.
    cal->monitorValues[kMonCalHasSpecialFeatures] =
        ((mBrightnessAdjustable ? 64 : 0) + 1) | (mGainsAdjustable ? 0x100 : 0) | (mWhiteFlags ? 0x2C : 0);
    if (mTone) {
        // The count is limited to the record's capacity before the points are copied.
        const int n = std::clamp<int>(mTone->mNumPoints, 0, kMonCalLumPoints);
        cal->lumCount = int16_t(n);
        std::copy_n(mTone->mPointX, n, cal->lumX);
        std::copy_n(mTone->mPointY, n, cal->lumY);
    }
    if (mChannels[0] && mChannels[1] && mChannels[2]) {
        int n = 0;
        for (int c = 0; c < 3; ++c) {
            // curveCount ends up as the third channel's count. Curves made from a record share one
            // count, so the three agree.
            n = std::clamp<int>(mChannels[c]->mNumPoints, 0, kMonCalCurvePoints);
            std::copy_n(mChannels[c]->mPointX, n, cal->curveX[c]);
            std::copy_n(mChannels[c]->mPointY, n, cal->curveY[c]);
        }
        cal->curveCount = int16_t(n);
    }
    return 0;
}

long UUPluginMonitor_NEC_LCD::mSetCurrentValues(MonCal* cal, VideoLUT** lut)
{
    if (!cal)
        return kUUERR_nilPtr;
    // A gain of 0 is taken as not set and replaced by the channel's maximum. This changes the
    // caller's record too, and it happens before the record is copied to mMonCal.
    for (int c = 0; c < 3; ++c)
        if (cal->monitorValues[kMonCalRedGain + c] == 0)
            cal->monitorValues[kMonCalRedGain + c] = int32_t(mGains[c].maximum);
    mMonCal = *cal;
    if (mBrightnessAdjustable) {
        // The record holds brightness in the monitor's own units here, not as a 16-bit fraction as
        // in the generic plug-in.
        mBrightness.current = uint32_t(cal->monitorValues[kMonCalBrightness]);
        setBrightness(mBrightness.current);
    }
    if (mGainsAdjustable) {
        float X = 0, Y = 0, Z = 0, x = 0, y = 0, outY = 0;
        for (int c = 0; c < 3; ++c)
            mGains[c].current = uint32_t(cal->monitorValues[kMonCalRedGain + c]);
        // Undoes the tenths of mGetCurrentValues: 1000 becomes 100.0. The gains reach the monitor
        // as a white point, not through its gain controls.
        RGB2XYZ(float(mGains[0].current) / 10.0f, float(mGains[1].current) / 10.0f, float(mGains[2].current) / 10.0f,
                &X, &Y, &Z);
        // With all three gains at 0 there is no chromaticity to compute, and the division by X + Y
        // + Z would fail, so the white point stays as it is.
        if (X + Y + Z > 0.0f) {
            XYZ2xyY(X, Y, Z, &x, &y, &outY);
            setWhite(int32_t(roundHalfAway(x * 1000.0)), int32_t(roundHalfAway(y * 1000.0)));
        }
    }
    // Without a table slot the call ends after brightness and white point, and the curves stay
    // untouched.
    if (!lut)
        return 0;
    int16_t err = 0;
    Curves* tone = curveFromPoints(1.0f, cal->lumCount, cal->lumX, cal->lumY, err);
    if (!tone)
        return err;
    if (mOwnsTone)
        delete mTone;
    mTone = tone;
    mOwnsTone = true;
    const int32_t use = cal->monitorValues[kMonCalUseSpecialFeatures];
    // Bit 0x1000, or a monitor without channel tables, leaves the three channel curves aside. Bit
    // 0x800 then ends the call with the tone curve kept and nothing sent.
    if ((use & 0x1000) || !mChannelTables) {
        if (use & 0x800)
            return 0;
        return mSetMonitorLUT(mTone, lut);
    }
    Curves* channels[3] = {nullptr, nullptr, nullptr};
    for (int c = 0; c < 3; ++c) {
        channels[c] = curveFromPoints(cal->gamma[c], cal->curveCount, cal->curveX[c], cal->curveY[c], err);
        if (!channels[c]) {
            for (Curves* made : channels)
                delete made;
            return err;
        }
    }
    // mSetMonitorLUTs releases mTone through freeCurves, so it is given a separate copy and not
    // the member itself.
    Curves tonePass(0, 1.0f, 256, 255, &err);
    mTone->mCopy(tonePass);
    const long result = mSetMonitorLUTs(channels, &tonePass, lut);
    // mSetMonitorLUTs built its own curves from the points, so these are still owned here, whether
    // it succeeded or not.
    for (Curves* made : channels)
        delete made;
    return result;
}

// Each value is a fraction of its maximum. A gain whose maximum is 0 reports 0, while a brightness
// without a maximum leaves the caller's variable unchanged.
long UUPluginMonitor_NEC_LCD::mGetCurrentNormValues(RGBCol* gains, float* brightness, float*)
{
    if (mGainsAdjustable && gains) {
        gains->R = mGains[0].maximum ? float(mGains[0].current) / float(mGains[0].maximum) : 0.0f;
        gains->G = mGains[1].maximum ? float(mGains[1].current) / float(mGains[1].maximum) : 0.0f;
        gains->B = mGains[2].maximum ? float(mGains[2].current) / float(mGains[2].maximum) : 0.0f;
    }
    if (mBrightnessAdjustable && brightness && mBrightness.maximum)
        *brightness = float(mBrightness.current) / float(mBrightness.maximum);
    return 0;
}

long UUPluginMonitor_NEC_LCD::mCalibrationStart(short)
{
    // Puts back the values and feature words saved by mConnect, dropping what an earlier run
    // changed. The curve points in mMonCal are not part of the snapshot.
    std::memcpy(mMonCal.monitorValues, mSaved, sizeof mSaved);
    const uint32_t start = mBrightnessAdjustable ? mBrightness.nominalMaximum : mBrightness.nominalMaximum * 2 / 3;
    gNecLog.printf("mCalibrationStart brightness=%u\n", start);
    mBrightness.current = mBrightness.nominalMaximum;
    setBrightness(mBrightness.current);
    return 0;
}

long UUPluginMonitor_NEC_LCD::mSetBrightnessStart()
{
    if (mBrightnessAdjustable) {
        setBrightness(mBrightness.current);
        mMonCal.monitorValues[kMonCalBrightness] = int32_t(mBrightness.current);
    }
    return 0;
}

long UUPluginMonitor_NEC_LCD::mIncBrightness(float step)
{
    if (!mBrightnessAdjustable)
        return 0;
    // The step is a percentage of the current brightness: 200 with step 10 gives 220. Clamping
    // before the conversion keeps a negative result out of the unsigned value.
    const double wanted = (double(step) / 100.0 + 1.0) * double(mBrightness.current);
    uint32_t value = uint32_t(std::clamp(wanted, 0.0, double(mBrightness.nominalMaximum)));
    // A small upward step could be lost to truncation: 80 with step 1 gives 80.8, cut to 80, so it
    // is raised to 81. This way a positive step makes progress until the maximum is reached.
    if (step > 0.0f && value == mBrightness.current)
        value = std::min(mBrightness.current + 1, mBrightness.maximum);
    mBrightness.current = value;
    mMonCal.monitorValues[kMonCalBrightness] = int32_t(value);
    setBrightness(value);
    return 0;
}

long UUPluginMonitor_NEC_LCD::mSetRGBStart()
{
    // This writes the monitor's gain controls directly, where mSetCurrentValues and mIncRGB
    // express the gains as a white point.
    if (mGainsAdjustable)
        setGains(mGains[0].start, mGains[1].start, mGains[2].start);
    return 0;
}

// gains are fractions of each channel's scale, and base is a factor for the brightness, with 0
// meaning that only the channel balance is adjusted.
long UUPluginMonitor_NEC_LCD::mIncRGB(RGBCol gains, float base)
{
    if (!mGainsAdjustable)
        return 0;
    const double S[3] = {double(mGains[0].scale), double(mGains[1].scale), double(mGains[2].scale)};
    const double in[3] = {gains.R, gains.G, gains.B};
    double scaled[3], out[3];
    for (int c = 0; c < 3; ++c)
        scaled[c] = std::max(0.0, in[c] * S[c]);
    const double largest = std::max({scaled[0], scaled[1], scaled[2]});
    // Below a fifth of the maximum, under 70 of 350 for example, the brightness is left alone and
    // only the gains are changed.
    const bool dim = double(mBrightness.current) < 0.2 * double(mBrightness.maximum);
    if (base == 0.0f || dim) {
        // Without a base, the largest channel is brought to full scale: with scale 100, gains of
        // 90, 80 and 70 are multiplied by 1.11 to give 100, 88.9 and 77.8. If all gains are 0 the
        // factor is 1.
        double k = largest > 0.0 ? S[0] / largest : 1.0;
        if (base != 0.0f) {
            // On a dim monitor the correction is damped and held within 0.9 to 1.1. A base of 0.9
            // gives p = 0.959 and k2 = 0.979, and the smaller of k1 and k2 is used.
            const double p = std::pow(double(base), 0.4);
            const double k1 = std::clamp(k, 0.9, 1.1);
            const double k2 = std::clamp(1.0 - 0.5 * (1.0 - p), 0.9, 1.1);
            k = std::min(k1, k2);
        }
        for (int c = 0; c < 3; ++c)
            out[c] = k * scaled[c];
    } else {
        // Here the gains carry only the balance, scaled so that the largest is 1, and the
        // brightness takes up the factor base.
        const double top = std::max({100.0 * in[0], 100.0 * in[1], 100.0 * in[2]});
        const double k = top > 0.0 ? 100.0 / top : 1.0;
        for (int c = 0; c < 3; ++c)
            out[c] = std::max(0.0, k * in[c] * S[c]);
        if (mBrightnessAdjustable) {
            uint32_t value = uint32_t(double(mBrightness.current) * double(base));
            // As in mIncBrightness, truncation must not swallow an increase: 200 times 1.002 stays
            // at 200, so 201 is used. The limits are applied afterwards.
            if (base > 1.0f && value == mBrightness.current)
                value += 1;
            value = std::min(value, mBrightness.nominalMaximum);
            value = std::max(value, mBrightness.minimum);
            mBrightness.current = value;
            mMonCal.monitorValues[kMonCalBrightness] = int32_t(value);
            setBrightness(value);
        }
    }
    for (int c = 0; c < 3; ++c) {
        // No channel may exceed its scale. The kept value is cut to a whole number, but the white
        // point below is computed from the unrounded one.
        out[c] = std::clamp(out[c], 0.0, S[c]);
        mGains[c].current = uint32_t(out[c]);
    }
    float X = 0, Y = 0, Z = 0, x = 0, y = 0, outY = 0;
    RGB2XYZ(float(out[0]), float(out[1]), float(out[2]), &X, &Y, &Z);
    if (X + Y + Z > 0.0f) {
        XYZ2xyY(X, Y, Z, &x, &y, &outY);
        setWhite(int32_t(roundHalfAway(x * 1000.0)), int32_t(roundHalfAway(y * 1000.0)));
    }
    monitorWait(200);
    return 0;
}

long UUPluginMonitor_NEC_LCD::mCurrentRGB(RGBCol* gains)
{
    // Divides by scale, the unit in which mIncRGB stores the gains, where mGetCurrentNormValues
    // divides by maximum.
    if (mGainsAdjustable && gains) {
        gains->R = mGains[0].scale ? float(mGains[0].current) / float(mGains[0].scale) : 0.0f;
        gains->G = mGains[1].scale ? float(mGains[1].current) / float(mGains[1].scale) : 0.0f;
        gains->B = mGains[2].scale ? float(mGains[2].current) / float(mGains[2].scale) : 0.0f;
    }
    return 0;
}

long UUPluginMonitor_NEC_LCD::mEndRGB(RGBCol* gains, float* brightness, float* contrast)
{
    if (!mGainsAdjustable)
        return 0;
    mCurrentRGB(gains);
    if (brightness && mBrightness.nominalMaximum)
        *brightness = float(mBrightness.current) / float(mBrightness.nominalMaximum);
    // Without a known contrast maximum the result is 0, which also avoids a division by zero.
    if (contrast)
        *contrast = mContrastMaximum ? float(mContrastCurrent) / float(mContrastMaximum) : 0.0f;
    return 0;
}

// ---- callbacks ----

void UUPluginMonitor_NEC_LCD::INIT_callback(long displayId, long index)
{
    ApplicationServices::appendLog("QA.log", "INIT_callback\n");
    // The display id is replaced first because clearVideoLut uses it to choose the display to
    // linearise.
    if (mMonitor)
        mMonitor->displayId = uint64_t(displayId);
    mIndex = int32_t(index);
    const int32_t counts[6] = {57, 0, 56, 57, 58, 58};
    // Overwrites the first six entries of an array shared through ApplicationServices, so the
    // counts change for its other users as well.
    std::copy(counts, counts + 6, ApplicationServices::grayScalePatchesCount);
    clearVideoLut();
    setupCalibration();
    sendList({{kVCP_TableMode, 1}});
    sdk().SetVCP(mHandle, kVCP_Init, 1);
    setLinearLUT();
    // From now on mSetCurrentValues builds and sends three channel tables unless the record sets
    // bit 0x1000.
    mChannelTables = true;
}

void UUPluginMonitor_NEC_LCD::CALIBRATION_COMPLETED_callback(const VideoLUT* lut)
{
    ApplicationServices::appendLog("QA.log", "CALIBRATION_COMPLETED_callback\n");
    if (!lut || !lut->data)
        return;
    // A private copy is kept, so the host's table is not needed after the callback returns.
    VideoLUT* copy = newTable(lut->channels, lut->entries, lut->type);
    if (!copy)
        return;
    // newTable reserves two bytes per entry, so a table of one-byte entries also fits once its own
    // entry size is restored.
    copy->bytesPerEntry = lut->bytesPerEntry;
    std::memcpy(copy->data, lut->data, size_t(lut->channels) * size_t(lut->entries) * size_t(lut->bytesPerEntry));
    // The earlier copy is released only after the new one exists, so a failed allocation keeps the
    // old table.
    UUPluginMonitor_DisposeVideoLUT(mKeptVideoLUT);
    mKeptVideoLUT = copy;
}

// The gamma is only written to the log; no curve or table changes.
void UUPluginMonitor_NEC_LCD::APPLY_GAMMA_callback(float gamma)
{
    ApplicationServices::appendLog("QA.log", "APPLY_GAMMA_callback, gamma = %f\n", double(gamma));
}

long UUPluginImplementation_CreateObject_NEC_LCD(UTPlugin_data* record)
{
    if (!record)
        return kUUERR_nilPtr;
    ApplicationServices::appendLog(
        ApplicationServices::kDebugLog,
        "\n\n------------------------\ngCreating UUPluginMonitor_NEC_LCD\n------------------\n\n");
    // An existing object is reused and attached to the new record, because the callbacks can reach
    // just one object through gCurrentNEC. The generic plug-in's factory makes a new object each
    // time.
    UUPluginMonitor_NEC_LCD* object = gCurrentNEC;
    if (object) {
        ApplicationServices::appendLog(ApplicationServices::kDebugLog,
                                       "\n\n------------------------gCurrentNEC already set\n------------------\n\n");
    } else {
        ApplicationServices::appendLog(
            ApplicationServices::kDebugLog,
            "\n\n------------------------\ngCreating UUPluginMonitor_NEC_LCD\n------------------\n\n");
        object = new UUPluginMonitor_NEC_LCD;
        gCurrentNEC = object;
    }
    return object->mAdjustDataStorage(record);
}
