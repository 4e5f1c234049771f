// The EIZO monitor plug-in: finding the monitor of the display, the calibration colour
// mode, brightness and gain ranges with their database limits, the monitor's single and
// RGB tables with the identity 3-D table, and the calibrator's callbacks.
#include "QOR_Monitors/UUPluginMonitor_EIZO.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Profiling/DisplayServices.h"
#include "Profiling/calibratorNeighbours.h"
#include "QOR_Display/displayParams.h"
#include "QOR_Display/displayParamsLookup.h"
#include "foundation/ApplicationServices.h"
#include "foundation/UniversalUtilities/UUErrorCodes.h"

// Finds the EIZO monitor that shows the wanted display, puts it into a calibration colour mode and
// drives its brightness, gains and tables through the vendor library. mConnect comes first: it
// fills mHandle, the ranges in mDDC, the table kinds on offer and the flags that later decide
// where a correction goes. Corrections are split between the video table and the monitor's tables
// so that each curve takes effect once. mDDC holds the device's ranges and present values, and
// mMonCal holds the record exchanged with callers. The calibrator's callbacks reach the object
// through gCurrentEizo, which the latest mInit or the creation function sets.
UUPluginMonitor_Eizo_LCD* gCurrentEizo = nullptr;

namespace {

logz gLog("Eizo");
constexpr double kEizoVersion = 1.1;

// The default behind eizoCalibratorExists, so the callbacks work until another test is installed.
bool calibratorAlways() { return true; }

void note(const char* text)
{
    // The text is passed as an argument and not as the format, so a percent sign in it is printed
    // as it stands.
    gLog.printf("%s", text);
    ApplicationServices::appendLog("eizo.log", "%s", text);
}

eizoSdk& sdk() { return eizoSdk::shared(); }

// A kind of table the colour mode may offer: the single table or the three RGB ones.
struct TableKind {
    // Pointers to members of eizoSdk, called on the shared library object. They let offersTable
    // treat both kinds of table with the same code.
    bool (eizoSdk::*offered)(EM_MonitorHandle);
    int32_t (eizoSdk::*range)(EM_MonitorHandle, uint16_t*, uint16_t*);
    const char* offeredText;
    const char* missingText;
    const char* rangeError;
    bool rangeShown;
};

const TableKind kSingleTable{&eizoSdk::SupportsLUTForCurrentColorMode, &eizoSdk::GetLUTDataRange,
                             "EIZO monitor supports single LUT\n",     "EIZO monitor does not support single Lut\n",
                             "Error getting LUT data range\n",         false};
const TableKind kRGBTables{&eizoSdk::SupportsRGBLUTForCurrentColorMode, &eizoSdk::GetRGBLUTDataRange,
                           "EIZO monitor supports RGBLUT Mode\n",       "EIZO monitor does not support RGB Luts\n",
                           "Error getting RGB  LUT data range\n",       true};

// Whether the monitor's colour mode offers the kind of table; when it does, the top of its
// range (0 when the range cannot be read) goes to maximum and the library's result to result.
bool offersTable(EM_MonitorHandle monitor, const TableKind& kind, int& maximum, long& result)
{
    if (!(sdk().*kind.offered)(monitor)) {
        note(kind.missingText);
        return false;
    }
    ApplicationServices::appendLog("eizo.log", "%s", kind.offeredText);
    uint16_t low = 0, high = 0;
    result = (sdk().*kind.range)(monitor, &low, &high);
    // A range that cannot be read does not make the table unavailable: the function still answers
    // true and leaves the error in result.
    if (result != 0)
        gLog.printf("%s", kind.rangeError);
    else if (kind.rangeShown)
        gLog.printf("EIZO RGB Luts min, max = %d, %d\n", low, high);
    maximum = high;
    return true;
}

// Keeps the largest entry value in the table's type field. Returns null when there is no memory.
VideoLUT* newTable(int maximum)
{
    VideoLUT* lut = UUPluginMonitor_NewVideoLUT();
    if (lut)
        lut->type = maximum;
    return lut;
}

// Replaces lut with a new table of this maximum; the new table, null (and lut too) when
// there is no memory for it.
VideoLUT* replaceTable(VideoLUT*& lut, int maximum)
{
    // The old table goes before the new one is requested, so both never exist together. The
    // caller's pointer is overwritten in either case and cannot be left pointing at the disposed
    // table.
    if (lut)
        UUPluginMonitor_DisposeVideoLUT(lut);
    lut = newTable(maximum);
    return lut;
}

// Entries are 16-bit values with the channels one after another, so channel c of a 256-entry table
// starts at 256 * c.
uint16_t* entries(VideoLUT* lut) { return static_cast<uint16_t*>(lut->data); }

// The engine's callbacks, reaching the one plug-in object.
void initMonitorCallback(long displayID, long displayIndex, long, float)
{
    if (gCurrentEizo)
        gCurrentEizo->INIT_callback(displayID, displayIndex);
}

void calibrationCompletedCallback(void* lut, void*)
{
    if (gCurrentEizo && eizoCalibratorExists())
        gCurrentEizo->CALIBRATION_COMPLETED_callback(static_cast<VideoLUT*>(lut));
}

void applyGammaCallback(bool, float gamma)
{
    if (gCurrentEizo)
        gCurrentEizo->APPLY_GAMMA_callback(gamma);
}

void getEndLUTValuesCallback(float* red, float* green, float* blue, bool* ok)
{
    // Without a plug-in object or a calibrator the ends are reported as full scale, with ok false.
    // Each output pointer may be null.
    float r = 1, g = 1, b = 1;
    bool result = false;
    if (gCurrentEizo && eizoCalibratorExists()) {
        // The ends are kept on the 16-bit scale and handed out as fractions, so 65535 becomes 1.0.
        r = float(gCurrentEizo->mRedEnd) / 65535.0f;
        g = float(gCurrentEizo->mGreenEnd) / 65535.0f;
        b = float(gCurrentEizo->mBlueEnd) / 65535.0f;
        result = true;
    }
    if (red)
        *red = r;
    if (green)
        *green = g;
    if (blue)
        *blue = b;
    if (ok)
        *ok = result;
}

} // namespace

// Can be replaced from outside; the completion and end value callbacks ask it on each call.
bool (*eizoCalibratorExists)() = calibratorAlways;

// Copies at most eight characters of the serial number and adds no terminating zero, so the caller
// has to pass a zeroed buffer of at least nine bytes, as mConnect does. The result is 0 in each
// case; a serial that cannot be read shows as an unchanged buffer.
long EIZO_GetDeviceName(EM_MonitorHandle monitor, void*, char* serial)
{
    if (!serial || !sdk().SupportsSerial(monitor))
        return 0;
    uint32_t size = 0;
    if (sdk().GetSerialSize(monitor, &size) != 0 || size == 0)
        return 0;
    // The extra zero byte ends the text for strlen even when the library fills the whole size it
    // announced.
    std::vector<char> buffer(size + 1, 0);
    if (sdk().GetSerial(monitor, buffer.data(), size) == 0)
        std::memcpy(serial, buffer.data(), std::min<size_t>(8, std::strlen(buffer.data())));
    return 0;
}

UUPluginMonitor_Eizo_LCD::UUPluginMonitor_Eizo_LCD()
{
    mSetClassName("UUPluginMonitor_Eizo_LCD");
    mImplementationVersion = kEizoVersion;
}

UUPluginMonitor_Eizo_LCD::~UUPluginMonitor_Eizo_LCD()
{
    // A newer object may be registered by now, and its pointer must survive the end of this one.
    if (gCurrentEizo == this)
        gCurrentEizo = nullptr;
}

// Forgets the previous connection and registers this object as the one the callbacks use. Level 0
// also initialises the base class; other levels leave that out. mConnect is needed again
// afterwards, as the handle is gone.
long UUPluginMonitor_Eizo_LCD::mInit(short level)
{
    long result = 0;
    if (level == 0)
        result = UUPluginMonitor::mInit(0);
    mSetClassName("UUPluginMonitor_Eizo_LCD");
    mImplementationVersion = kEizoVersion;
    mConnected = mHasSingleLUT = mHasRGBLUTs = mGainsInMonitor = mUseDDCFlag = false;
    mRedEnd = mGreenEnd = mBlueEnd = 65535;
    if (mMonitor)
        mMonitor->ddcPlugin = 1;
    mKeptVideoLUT.clear();
    mHandle = nullptr;
    mCurves.reset();
    gCurrentEizo = this;
    return result;
}

long UUPluginMonitor_Eizo_LCD::mDispose(short level)
{
    mHandle = nullptr;
    mConnected = false;
    mCurves.reset();
    return level == 0 ? UUPluginMonitor::mDispose(0) : 0;
}

long UUPluginMonitor_Eizo_LCD::mInitFeatures()
{
    mSetFeature(kMONFeature_LCD);
    mSetFeature(kMONFeature_3VideoLUTs);
    mSetFeature(kMONFeature_Gains);
    mSetFeature(kMONFeature_canSetBrightness);
    return 0;
}

// Fills the calibrator's interface record with the functions above. They are plain functions
// without an object argument, which is why they go through gCurrentEizo.
void UUPluginMonitor_Eizo_LCD::setupCallbacks(void* recordPointer)
{
    if (!recordPointer)
        return;
    auto& r = *static_cast<displayPluginInterface*>(recordPointer);
    r.hardwareFlag = 1;
    r.lcmsFlag = 1;
    r.initMonitor = initMonitorCallback;
    r.calibrationCompleted = calibrationCompletedCallback;
    r.applyGamma = applyGammaCallback;
    // This slot is untyped, so whoever calls it must cast it back to the exact signature of
    // getEndLUTValuesCallback.
    r.endLUTValues = reinterpret_cast<void*>(getEndLUTValuesCallback);
    r.lutProgressCallbackSlot = nullptr;
    r.lutProgressObjectSlot = nullptr;
    r.loadProfileTime = 5;
    r.simulationFactor = 0.2f;
}

// Runs mConnect up to the point where the monitor has been found and its colour mode set. Even
// this test therefore changes the colour mode of the monitor, but it leaves ranges and tables
// alone.
bool UUPluginMonitor_Eizo_LCD::mIsConnected()
{
    mConnectionOnly = true;
    mConnect();
    mConnectionOnly = false;
    return mConnected;
}

long UUPluginMonitor_Eizo_LCD::mGetConnectionErrorAlertMsg(std::string* text, int16_t* kind)
{
    if (text)
        *text = "Eizo initialization failed.\n Check the USB connection and select again\n or continue as LCD "
                "Brightness/Gains monitor.";
    if (kind)
        *kind = -1;
    return 0;
}

long UUPluginMonitor_Eizo_LCD::mGetInfo()
{
    if (!mMonitor)
        return 0;
    std::memset(mMonitor->serialNumber, 0, 1536);
    std::snprintf(mMonitor->serialNumber, sizeof mMonitor->serialNumber, "not available");
    std::snprintf(mMonitor->info4, sizeof mMonitor->info4, "not available");
    return 0;
}

// Goes through the monitor's list of colour modes and stops at the first one a rule accepts,
// returning the log text of that rule. The order of the monitor's list decides, not the order of
// the rules: on input 30 with 28 listed before 30, mode 28 is taken. Without a match the result is
// null and mode holds the last mode listed, or its starting value when nothing could be listed.
const char* chooseEizoListedColorMode(EM_MonitorHandle monitor, int32_t input, bool haveInput, int32_t& mode)
{
    struct Rule {
        int32_t input; // -1: any
        int32_t mode;
        const char* text;
    };
    // Rules with a particular input take part only when the input could be read; the two with -1
    // hold for any input.
    static const Rule kRules[] = {
        {-1, 1009, "EIZO on DisplayPort, setting to EM_CM_MODE9 mode\n"},
        {-1, 7, "EIZO setting to CAL mode\n"},
        {20, 28, "EIZO on DVI1, setting to CGCAL1 mode\n"},
        {21, 29, "EIZO on DVI2, setting to CGCAL2 mode\n"},
        {30, 29, "EIZO on DisplayPort, setting to CGCAL2 mode\n"},
        {30, 28, "EIZO on DisplayPort, setting to CGCAL1 mode\n"},
        {30, 30, "EIZO on DisplayPort, setting to CGCAL3 mode\n"},
        {31, 30, "EIZO on DisplayPort2, setting to CGCAL3 mode\n"},
        {40, 30, "EIZO on HDMI, setting to CGCAL3 mode\n"},
        {41, 30, "EIZO on HDMI2, setting to CGCAL3 mode\n"},
    };
    for (int32_t index = 0; index < 50; ++index) {
        int32_t listed = mode;
        // An index that cannot be read is skipped and does not end the search, so gaps in the list
        // do no harm; 50 indexes are tried at most.
        if (sdk().EnumAvailableColorMode(monitor, index, &listed) != 0)
            continue;
        mode = listed;
        for (const Rule& rule : kRules)
            if (rule.mode == listed && (rule.input == -1 || (haveInput && rule.input == input)))
                return rule.text;
    }
    return nullptr;
}

// Picks the mode in layers, each overriding the one before: 7 as the start, the monitor's own
// list, the fixed mode for the CG277, and last the calibration mode from the database.
bool UUPluginMonitor_Eizo_LCD::chooseColorMode(int input, bool haveInput)
{
    int32_t candidate = 7;
    if (const char* text = chooseEizoListedColorMode(mHandle, input, haveInput, candidate))
        gLog.printf("%s", text);
    if (mDisplayName == "CG277")
        candidate = 1010;
    // -1 stands for not yet known. The database is asked then, and without a record for this
    // display the mode chosen so far stays.
    if (mCalibrationMode == -1)
        if (ddcParams* params = findDDCParams(mDisplayName, 0, 0))
            mCalibrationMode = params->calibrationMode;
    // Calibration modes 1 to 10 become colour modes 1001 to 1010, so 3 selects 1003; other values
    // are ignored.
    if (mCalibrationMode >= 1 && mCalibrationMode <= 10)
        candidate = 1000 + mCalibrationMode;

    return setEizoCalibrationColorMode(mHandle, candidate, gLog, mLastResult);
}

// Sets the wanted mode or, failing that, the first fallback mode that works. A mode counts as
// working when the library accepts it and it offers RGB tables. result belongs to the last attempt
// and is 1 for a mode refused for its missing tables.
bool setEizoCalibrationColorMode(EM_MonitorHandle monitor, int32_t mode, logz& log, int32_t& result)
{
    auto trySet = [&](int32_t tried) {
        result = sdk().SetColorMode(monitor, tried);
        if (result != 0)
            return false;
        // The library answers this for the current colour mode, so the mode has to be set before
        // it can be judged. A refused mode is replaced by the next attempt.
        if (!sdk().SupportsRGBLUTForCurrentColorMode(monitor)) {
            log.printf("Refuse this mode:%d because RGB lut is not supported\n", tried);
            result = 1;
            return false;
        }
        return true;
    };
    if (trySet(mode))
        return true;
    for (int32_t fallback : kEizoFallbackColorModes) {
        log.printf("Trying calibration mode %d\n", fallback);
        if (trySet(fallback)) {
            log.printf("success in setting mode\n");
            return true;
        }
    }
    log.printf("Error setting Color Mode giving up\n");
    return false;
}

// Returns the position of the first 0xFF, which is not counted itself. With -1, loadIdentity3DLUT
// downloads nothing.
int UUPluginMonitor_Eizo_LCD::gridLevelCount(const uint8_t* levels)
{
    for (int i = 0; i < kEM_3DLUTLevels; ++i)
        if (levels[i] == 0xFF)
            return i;
    return -1;
}

// Builds a 3-D table in which each grid point yields its own coordinates, so colours pass through
// unchanged. The 8-bit levels are widened by 257, which takes 128 to 32896. Points beyond count
// stay 0.
std::vector<uint16_t> UUPluginMonitor_Eizo_LCD::identity3DLUT(const uint8_t* levels, int count)
{
    // Holds the loops inside both the levels array and the table, whatever count is passed.
    const int n = std::clamp(count, 0, kEM_3DLUTLevels);
    std::vector<uint16_t> table(kEM_3DLUTValues, 0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k) {
                // The stride is the full grid size even when fewer levels are in use, because the
                // table has a fixed shape. With a grid size of L, point (0, 1, 2) starts at (L +
                // 2) * 3, and k runs fastest.
                const size_t at = ((size_t(i) * kEM_3DLUTLevels + size_t(j)) * kEM_3DLUTLevels + size_t(k)) * 3;
                table[at] = uint16_t(levels[i] * 257);
                table[at + 1] = uint16_t(levels[j] * 257);
                table[at + 2] = uint16_t(levels[k] * 257);
            }
    return table;
}

// Reads the grid the monitor uses, downloads the matching identity table and saves it. Saving
// happens only after a successful download, and the first failure is returned.
int32_t UUPluginMonitor_Eizo_LCD::loadIdentity3DLUT()
{
    uint8_t levels[kEM_3DLUTLevels + 1] = {};
    int32_t result = sdk().Get3DLUTGridPoints(mHandle, levels);
    if (result != 0)
        return result;
    const int n = gridLevelCount(levels);
    if (n < 0)
        return result;
    const std::vector<uint16_t> table = identity3DLUT(levels, n);
    gLog.printf("EIZO supports 3DLUT, downloading identity LUT\n");
    result = sdk().Set3DLUT(mHandle, table.data());
    if (result == 0)
        result = sdk().Save(mHandle, 1);
    return result;
}

// Finds the monitor, sets its colour mode, reads ranges and present values, then applies the
// database limits and works out the feature flags. This order matters, since each stage uses what
// the one before stored. With mConnectionOnly set it ends after the colour mode.
long UUPluginMonitor_Eizo_LCD::mConnect()
{
    ApplicationServices::appendLog("eizo.log", "mConnect\n");
    gLog.printf("Connecting...\n");
    // The name is read up to the size of its array, so it need not be terminated there.
    mDisplayName = mMonitor ? std::string(mMonitor->name, strnlen(mMonitor->name, sizeof mMonitor->name)) : "";
    if (mDisplayName.find("CG210 ") != std::string::npos) {
        gLog.printfRed("no longer supposrting CG210\n");
        return 1;
    }
    if (!initEizoDevices()) {
        gLog.printfRed("Eizo not connected...\n");
        ApplicationServices::appendLog("eizo.log", "initEizoDevices:%s\n", " failed");
        return 1;
    }
    gLog.printf("Devices connected...\n");
    // Both are cleared before the search so that a monitor from an earlier connection is not taken
    // for the new one.
    mHandle = nullptr;
    mConnected = false;
    gLog.printf("Enumerating\n");
    ApplicationServices::appendLog("eizo.log", "EM_EnumMonitors:%s\n", " started");
    std::vector<EM_MonitorHandle> monitors;
    // The monitors are gathered first because the fallback further down has to know how many there
    // are. A null handle ends the list.
    for (int32_t index = 0;; ++index) {
        EM_MonitorHandle h = sdk().EnumMonitors(index);
        if (!h)
            break;
        monitors.push_back(h);
    }
    const uint32_t wanted = mMonitor ? uint32_t(mMonitor->displayId) : 0;
    for (size_t index = 0; index < monitors.size(); ++index) {
        char serial[32] = {};
        EIZO_GetDeviceName(monitors[index], nullptr, serial);
        ApplicationServices::appendLog("eizo.log", "Eizo enum %d name=%s\n", int(index), serial);
        gLog.printf("Index %d, internal index=%d\n", int(index), mDisplayIndex);
        uint32_t id = 0;
        if (sdk().GetDisplayIDForMac(monitors[index], &id) != 0) {
            ApplicationServices::appendLog("eizo.log", "EM_GetDisplayIDForMac failed, lets try plan B\n");
            // The display of the plug-in's index shows this monitor only when it is the
            // one EIZO attached; with several, any of them could be taken.
            if (monitors.size() != 1)
                continue;
            // With an index of -1 the only monitor is accepted as the wanted display; otherwise
            // the system's display at that index has to be the wanted one.
            id = mDisplayIndex == -1 ? wanted : DisplayServices::getDisplayIDFromIndex(mDisplayIndex);
        }
        if (id == wanted) {
            mHandle = monitors[index];
            if (mMonitor)
                mMonitor->enumIndex = int64_t(index);
            mSetMonitorSerialNumber(serial);
            ApplicationServices::appendLog("eizo.log", "Eizo found serial=%s\n", serial);
            gLog.printf("found serial=%s\n", serial);
            break;
        }
        gLog.printfRed("err=%d id(%d) vs fID(%d)\n", 0, int(id), int(wanted));
    }
    // Removes a trailing space and the single character after it, so a name like CG277 2 becomes
    // CG277. The colour mode choice and the database lookup below compare the shortened name.
    if (mDisplayName.size() >= 2 && mDisplayName[mDisplayName.size() - 2] == ' ')
        mDisplayName.resize(mDisplayName.size() - 2);
    gLog.printf("name:%s\n", mDisplayName.c_str());
    ApplicationServices::appendLog("eizo.log", "name:%s\n", mDisplayName.c_str());

    long result = 0;
    if (!mHandle) {
        ApplicationServices::appendLog("eizo.log", "No Eizo found :%s\n", "failed");
        gLog.printfRed("No Eizo found\n");
        return kNoEizo;
    }
    note("Eizo supports type test\n");
    if (sdk().SupportsMonitorType(mHandle)) {
        int32_t type = 0;
        mLastResult = sdk().GetMonitorType(mHandle, &type);
    }
    note("Eizo supports input source test\n");
    int32_t input = 0;
    bool haveInput = false;
    // A monitor that cannot report its input is still accepted, and the rules tied to an input are
    // then left out. One that offers the query but fails it ends the connection.
    if (sdk().SupportsInputSource(mHandle)) {
        if (sdk().GetInputSource(mHandle, &input) != 0) {
            note("Error, getting EIZO input source\n");
            return kNoEizo;
        }
        haveInput = true;
        const std::pair<int, const char*> names[] = {
            {20, "EIZO on DVI1\n"}, {21, "EIZO on DVI2\n"}, {40, "EIZO on HDMI\n"}, {41, "EIZO on HDMI2\n"}};
        for (const auto& [code, text] : names)
            if (input == code)
                note(text);
    }
    // A monitor without colour modes skips the choice. When no mode could be set, the failure is
    // passed on, with 1 standing in if the library gave no code.
    if (sdk().SupportsColorMode(mHandle) && !chooseColorMode(input, haveInput))
        return mLastResult ? mLastResult : 1;
    if (mLastResult != 0)
        note("Error with Eizo initialization\n");
    else
        mConnected = true;
    // Enough for mIsConnected; what follows reads ranges and downloads tables.
    if (mConnectionOnly)
        return mConnected ? 0 : 1;

    gLog.printf(sdk().SupportsColorMatrixForCurrentColorMode(mHandle)
                    ? "Monitor supports color matrix in current color mode\n"
                    : "Error, monitor doesn't support color matrix in current color mode\n");
    if (sdk().SupportsBrightness(mHandle)) {
        int32_t low = 0, high = 0, current = 0;
        result = sdk().GetBrightnessRange(mHandle, &low, &high);
        mDDC.brightness.minimum = uint32_t(low);
        // Start and end sit at the top of the range for now. mReadDDC_Control lowers the end
        // further down if the database gives a limit.
        mDDC.brightness.maximum = mDDC.brightness.start = mDDC.brightness.end = uint32_t(high);
        result = sdk().GetBrightness(mHandle, &current);
        mDDC.brightness.current = uint32_t(current);
        mMonCal.monitorValues[kMonCalBrightness] = current;
        gLog.printf("EIZO brightness cur = %d, min=%d max=%d\n", current, low, high);
        ApplicationServices::appendLog("eizo.log", "EIZO brightness = %d\n", current);
    } else {
        note("EIZO monitor does not support brightness\n");
    }
    if (sdk().SupportsGainForCurrentColorMode(mHandle)) {
        int64_t low = 0, high = 0;
        result = sdk().GetGainRange(mHandle, &low, &high);
        if (result != 0)
            gLog.printf("Error getting gain range\n");
        // Gains are kept within 0 to 512 whatever the monitor reports.
        const uint32_t minimum = low < 1 ? 0 : uint32_t(std::min<int64_t>(low, 512));
        // A reported top of 1024 becomes 512 and a negative one 0, so the conversion to unsigned
        // cannot wrap.
        const uint32_t maximum = uint32_t(std::clamp<int64_t>(high, 0, 512));
        DDC_RANGE* gains[3] = {&mDDC.red, &mDDC.green, &mDDC.blue};
        const char* errors[3] = {"Error getting red gain\n", "Error getting green gain\n", "Error getting blue gain\n"};
        bool blueRead = true;
        for (int c = 0; c < 3; ++c) {
            gains[c]->minimum = minimum;
            gains[c]->maximum = gains[c]->start = gains[c]->end = maximum;
            int32_t value = 0;
            result = sdk().GetGain(mHandle, c, &value);
            // A gain that cannot be read keeps its earlier present value, and the other channels
            // are still read. The summary below is left out just when blue failed.
            if (result != 0) {
                gLog.printf("%s", errors[c]);
                blueRead = c != 2;
                continue;
            }
            gains[c]->current = uint32_t(value);
            // The three gains lie next to each other in the record, red first, so the channel
            // number is the offset.
            mMonCal.monitorValues[kMonCalRedGain + c] = value;
        }
        if (blueRead) {
            gLog.printf("EIZO red gain = %d\n", int(mDDC.red.current));
            gLog.printf("EIZO green gain = %d\n", int(mDDC.green.current));
            gLog.printf("EIZO blue gain = %d\n", int(mDDC.blue.current));
        }
    } else {
        note("EIZO monitor does not support gains\n");
    }
    if (sdk().Supports3DLUTForCurrentColorMode(mHandle)) {
        ApplicationServices::appendLog("eizo.log", "EIZO supports 3DLUT\n");
        // An identity table keeps the monitor's 3-D stage from changing the colours that are
        // measured and corrected elsewhere.
        result = loadIdentity3DLUT();
    } else {
        note("EIZO monitor does not support 3D Luts\n");
    }
    int16_t err = 0;
    mCurves.tone = std::make_unique<Curves>(int16_t(0), 1.0f, 256, 255, &err);
    if (err)
        return err;
    for (auto& c : mCurves.channels) {
        c = std::make_unique<Curves>(int16_t(0), -1.0f, 256, 255, &err);
        if (err)
            return err;
    }
    mEntries = 256;
    // Both calls write mLUTMaximum, so the range of the RGB tables wins when the monitor offers
    // both kinds.
    if (offersTable(mHandle, kSingleTable, mLUTMaximum, result))
        mHasSingleLUT = true;
    if (offersTable(mHandle, kRGBTables, mLUTMaximum, result))
        mHasRGBLUTs = true;
    // Assumed true here and set before mReadDDC_Control, which turns it off when the database says
    // so.
    mGainsInMonitor = true;
    // Collects what the correction may use: 4 for the single table, 8 for the RGB tables, 0x100
    // for gains, 0x800 and 0x1000 to rule out the single and the RGB tables. A monitor with both
    // tables, gains and no exclusions ends with 0x1CD.
    int32_t flags = 1;
    if (mHasSingleLUT) {
        flags = 5;
        mSetFeature(7);
    }
    if (mHasRGBLUTs)
        flags |= 8;
    // Needs the ranges read above and settles the gain and exclusion settings tested just below,
    // so it belongs exactly between them.
    mReadDDC_Control(&mDDC);
    flags |= 0x40 | 0x80;
    if (mGainsInMonitor)
        flags |= 0x100;
    if (mDontUseSingleLUT)
        flags |= 0x800;
    if (mDontUseRGBLUTs)
        flags |= 0x1000;
    mMonCal.monitorValues[kMonCalHasSpecialFeatures] = 0x1E9;
    mMonCal.monitorValues[kMonCalUseSpecialFeatures] = flags;
    // Taken once all values are in place. mCalibrationStart goes back to this snapshot and
    // mGetMonitorValues hands it out.
    std::copy(mMonCal.monitorValues, mMonCal.monitorValues + kMonCalMonitorValues, mValuesAtConnection);
    mInitFeatures();
    if (mConnected)
        ApplicationServices::appendLog("eizo.log", "Eizo Monitor is connected\n");
    // Holds the outcome of the last device query that stored one here, not a summary of them all.
    return result;
}

// The first pass, without a record, resets the gain limits to the full range. The second applies
// the record of this display or, lacking one, the record named Default; with neither, the full
// range stays.
long UUPluginMonitor_Eizo_LCD::mReadDDC_Control(DDC_FEATURES* features)
{
    mInitDefaultDDC_Control(features, nullptr);
    ddcParams* params = findDDCParams(mDisplayName, 0, 0);
    if (!params)
        params = findDDCParams("Default", 0, 0);
    if (params)
        mInitDefaultDDC_Control(features, params);
    return 0;
}

// Turns the percentages of a database record into device units. A field of -1 means the database
// says nothing, and the present setting is kept. Minimum and maximum must already hold the
// device's range.
long UUPluginMonitor_Eizo_LCD::mInitDefaultDDC_Control(DDC_FEATURES* f, const ddcParams* p)
{
    if (!f)
        return 0;
    DDC_RANGE* gains[3] = {&f->red, &f->green, &f->blue};
    for (DDC_RANGE* g : gains)
        g->start = g->end = g->maximum - g->minimum;
    if (!p)
        return 0;
    if (p->gainsInMonitor != -1)
        mGainsInMonitor = p->gainsInMonitor != 0;
    // The sense is reversed between the two: a 1 in the database allows the table, so the
    // exclusion flag becomes false. The RGB tables below follow the same rule.
    if (p->luminanceLUTInMonitor != -1)
        mDontUseSingleLUT = p->luminanceLUTInMonitor != 1;
    if (p->rgbLUTsInMonitor != -1)
        mDontUseRGBLUTs = p->rgbLUTsInMonitor != 1;
    if (p->ddcDelay != -1)
        f->delay = uint32_t(p->ddcDelay);
    if (p->ddcDelayBetweenBlocks != -1)
        f->delayBetweenBlocks = uint32_t(p->ddcDelayBetweenBlocks);
    // Only the end is limited, to a share of the range: 80 percent of a range from 0 to 200 gives
    // 160.
    if (p->brightnessMax != -1)
        f->brightness.end =
            uint32_t(float(p->brightnessMax) * float(f->brightness.maximum - f->brightness.minimum) / 100.0f);
    for (DDC_RANGE* g : gains) {
        const uint32_t span = g->maximum - g->minimum;
        // The product is formed in 64 bits, so it cannot overflow before the division. With a span
        // of 512, 90 percent gives 460.
        if (p->gainStart != -1)
            g->start = uint32_t(int64_t(p->gainStart) * span / 100);
        if (p->gainEnd != -1) {
            g->end = uint32_t(int64_t(span) * p->gainEnd / 100);
            // The start must not lie above the end. With a start of 460 and an end of 80 percent,
            // which is 409, the start comes down to 409.
            g->start = std::min(g->start, g->end);
        }
    }
    return 0;
}

// Reduces any device error code to the one general code kMON_deviceError.
long UUPluginMonitor_Eizo_LCD::mMonitorError(int error) { return error ? mError(kMON_deviceError) : 0; }

long UUPluginMonitor_Eizo_LCD::mUseDDC(bool use)
{
    mUseDDCFlag = use;
    return 0;
}

// Sends one table to the monitor: channel 0 is the single table, and 1 to 3 are red, green and
// blue, which the library numbers 0 to 2. A missing table, too few entries or an unknown channel
// sends nothing and gives 0. The result is that of the table call and not of the save.
long UUPluginMonitor_Eizo_LCD::mSetLUT(VideoLUT* table, short channel)
{
    long result = 0;
    if (table && table->data) {
        const uint16_t* data = static_cast<const uint16_t*>(table->data);
        const size_t n = size_t(std::max(table->entries, 0));
        if (channel == 0 && n >= 256)
            result = sdk().SetLUT(mHandle, data);
        else if (channel >= 1 && channel <= 3 && table->channels >= channel && n >= 256)
            result = sdk().SetRGBLUT(mHandle, channel - 1, data + size_t(channel - 1) * n);
    }
    sdk().Save(mHandle, 0);
    return result;
}

// Reads the monitor's tables into a new table that replaces *lut and belongs to the caller. With
// RGB tables the result is that of the blue channel.
long UUPluginMonitor_Eizo_LCD::mGetLUTs(VideoLUT** lut)
{
    if (!lut)
        return mError(kMON_nilMonitorLUT);
    if (!replaceTable(*lut, mLUTMaximum))
        return mError(kUUERR_memFull);
    long result = 0;
    if (mHasRGBLUTs) {
        for (int c = 0; c < 3; ++c)
            result = sdk().GetRGBLUT(mHandle, c, entries(*lut) + 256 * c);
    } else {
        (*lut)->channels = 1;
        // The single table fills the first 256 entries, and the channel count of 1 tells a later
        // mSetLUTs to send it back as one.
        result = sdk().GetLUT(mHandle, entries(*lut));
    }
    return result;
}

// Loads the first table into the video card and the second into the monitor. The channel count of
// the second picks its target: 3 for the RGB tables, 1 for the single one, and other counts send
// nothing.
long UUPluginMonitor_Eizo_LCD::mSetLUTs(VideoLUT* lut, VideoLUT* second)
{
    long result = 0;
    if (lut) {
        gLog.printf("***Set Video LUT from mSetLUTs\n");
        result = mSetVideoLUT(lut);
    } else {
        // A missing video table is reported but does not stop the call. setLinearLUT depends on
        // this when it sends a monitor table alone.
        mError(kMON_nilVideoLUT);
    }
    if (!second)
        return mError(kMON_nilMonitorLUT);
    if (second->channels == 3) {
        for (short c = 1; c <= 3; ++c) {
            result = mSetLUT(second, c);
            if (result != 0)
                break;
        }
    } else if (second->channels == 1) {
        result = mSetLUT(second, 0);
    }
    return result;
}

// Decides where the correction takes effect. With RGB tables the video table is linear and the
// monitor holds everything; with the single table the video card holds the channel curves and the
// monitor the tone curve; otherwise the video card holds both. Whatever goes to one place has to
// stay out of the other, or it would be applied twice.
long UUPluginMonitor_Eizo_LCD::mCalcSetLUTs(Curves** channels, Curves* tone, VideoLUT** lut, VideoLUT** second, short)
{
    if (const long missing = UUPluginMonitor_MissingChannel(channels))
        return mError(missing);
    if (!tone)
        return mError(kMON_calLUTisNil);
    if (!lut)
        return mError(kMON_nilVideoLUT);
    const int32_t flags = mMonCal.monitorValues[kMonCalUseSpecialFeatures];
    gLog.printf("-------mCalcSetLUTs: usedDDC=%d has3Luts=%d use3Luts=%d dontUse3Lut=%d hasLut=%d dontUseLut=%d\n",
                mUseDDCFlag, mHasRGBLUTs, flags & 8, flags & 0x1000, flags & 4, flags & 0x800);
    if (!replaceTable(*lut, 65535))
        return mError(kUUERR_memFull);
    uint16_t* video = entries(*lut);
    // Joins both curves in the video table: the channel curve first, its result through the tone
    // curve, then times 257, so a tone value of 128 is stored as 32896. A channel without a table
    // passes its input on.
    auto toneTable = [&] {
        for (int c = 0; c < 3; ++c)
            for (int j = 0; j < 256; ++j) {
                const float in = channels[c]->mTable ? std::max(0.0f, channels[c]->mTable[j]) : float(j);
                video[c * 256 + j] = uint16_t(std::lround(std::clamp(tone->mInterpolate(in) * 257.0f, 0.0f, 65535.0f)));
            }
    };
    if (mUseDDCFlag) {
        // The table must be flagged, actually found on this monitor, and not excluded by the
        // database; the single table below has to meet the same three conditions.
        if ((flags & 8) && mHasRGBLUTs && !(flags & 0x1000)) {
            gLog.printf("-------mCalcSetLUTs Use 3 Lut\n");
            // A straight ramp, from 0 up to 255 * 257 = 65535, with which the video card changes
            // nothing.
            for (int c = 0; c < 3; ++c)
                for (int i = 0; i < 256; ++i)
                    video[c * 256 + i] = uint16_t(i * 257);
            gLog.printf("***Set Linear Video LUT before Monitor LUts\n");
            mSetVideoLUT(*lut);
            return mSetMonitorLUTs(channels, tone, second);
        }
        if ((flags & 4) && mHasSingleLUT && !(flags & 0x800)) {
            gLog.printf("-------mCalcSetLUTs Use 1 LUT\n");
            for (int c = 0; c < 3; ++c)
                for (int i = 0; i < 256; ++i) {
                    // Just the channel curve goes in here, since the tone curve follows in the
                    // monitor's single table.
                    const float v = channels[c]->mTable ? channels[c]->mTable[i] * 257.0f : float(i * 257);
                    video[c * 256 + i] = uint16_t(std::lround(std::clamp(v, 0.0f, 65535.0f)));
                }
            gLog.printf("***dont't use DDC, Set Video LUT\n");
            mSetVideoLUT(*lut);
            return mSetMonitorLUT(tone, second);
        }
        // No usable table in the monitor: the video table carries the whole correction and second
        // is not touched.
        toneTable();
        mSetVideoLUT(*lut);
        gLog.printf("-------mCalcSetLUTs Default\n");
        return 0;
    }
    gLog.printf("-------mCalcSetLUTs dont used DDC\n");
    toneTable();
    gLog.printf("***No DDC, Set Video LUT\n");
    mSetVideoLUT(*lut);
    return 0;
}

// Computes the three monitor tables from channel and tone curves on the monitor's own scale and
// sends them one by one. The new table replaces *lut and stays with the caller, also when sending
// fails.
long UUPluginMonitor_Eizo_LCD::mSetMonitorLUTs(Curves** channels, Curves* tone, VideoLUT** lut)
{
    if (!mConnected)
        return mError(kMON_dontHaveEIZO);
    if (!tone)
        return mError(kMON_calLUTisNil);
    if (const long missing = UUPluginMonitor_MissingChannel(channels))
        return mError(missing);
    // The curve points go into mMonCal before lut is checked, so the record is up to date even
    // when the call ends there.
    UUPluginMonitor_KeepTonePoints(mMonCal, *tone);
    UUPluginMonitor_KeepChannelPoints(mMonCal, channels);
    if (!lut)
        return mError(kMON_nilMonitorLUT);
    if (!replaceTable(*lut, mLUTMaximum))
        return mError(kUUERR_memFull);
    uint16_t* table = entries(*lut);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) {
            const float in = channels[c]->mTable ? std::max(0.0f, channels[c]->mTable[i]) : float(i);
            // Scales 0 to 255 onto the monitor's range: with a maximum of 1023, a tone value of
            // 128 gives 513.5 and is stored as 514.
            const float v = std::min(tone->mInterpolate(in) * float(mLUTMaximum) / 255.0f, float(mLUTMaximum));
            // Negative results become 0 first, because they must not be converted to an unsigned
            // value.
            table[c * 256 + i] = v > 0 ? uint16_t(v + 0.5f) : 0;
        }
    for (short c = 1; c <= 3; ++c)
        if (long r = mSetLUT(*lut, c))
            return r;
    return 0;
}

// Sends the tone curve alone. A monitor with RGB tables receives it as three equal channels, any
// other as its single table.
long UUPluginMonitor_Eizo_LCD::mSetMonitorLUT(Curves* tone, VideoLUT** lut)
{
    if (!mConnected)
        return mError(kMON_dontHaveEIZO);
    if (!tone)
        return mError(kMON_calLUTisNil);
    UUPluginMonitor_KeepTonePoints(mMonCal, *tone);
    if (!lut)
        return mError(kMON_nilMonitorLUT);
    if (!replaceTable(*lut, mLUTMaximum))
        return mError(kUUERR_memFull);
    uint16_t* table = entries(*lut);
    for (int i = 0; i < 256; ++i) {
        const float t = tone->mTable ? tone->mTable[i] : float(i);
        const float v = std::clamp(t * float(mLUTMaximum) / 255.0f, 0.0f, float(mLUTMaximum));
        // All three channels get the same value, so the table suits either way of sending it
        // below.
        table[i] = table[256 + i] = table[512 + i] = uint16_t(v + 0.5f);
    }
    if (!mHasRGBLUTs)
        return mSetLUT(*lut, 0);
    for (short c = 1; c <= 3; ++c)
        if (long r = mSetLUT(*lut, c))
            return r;
    return 0;
}

long UUPluginMonitor_Eizo_LCD::mGetCurrentValues(MonCal* values)
{
    sdk().Save(mHandle, 0);
    if (values)
        *values = mMonCal;
    return 0;
}

// Gives the present record, but with the monitor values as they were on connection, before any
// calibration step changed them.
long UUPluginMonitor_Eizo_LCD::mGetMonitorValues(MonCal* values)
{
    if (values) {
        *values = mMonCal;
        std::copy(mValuesAtConnection, mValuesAtConnection + kMonCalMonitorValues, values->monitorValues);
    }
    return 0;
}

namespace {
// A range never filled in has a maximum of 0; its share is reported as 0 and not divided.
float ratio(uint32_t a, uint32_t b) { return b ? float(a) / float(b) : 0.0f; }
} // namespace

// Shares are taken of the device maximum, while mCurrentRGB takes them of the permitted end. A red
// gain of 256 with a maximum of 512 and an end of 400 is 0.5 here and 0.64 there.
long UUPluginMonitor_Eizo_LCD::mGetCurrentNormValues(RGBCol* gains, float* brightness, float* third)
{
    if (gains) {
        gains->R = ratio(mDDC.red.current, mDDC.red.maximum);
        gains->G = ratio(mDDC.green.current, mDDC.green.maximum);
        gains->B = ratio(mDDC.blue.current, mDDC.blue.maximum);
    }
    if (brightness)
        *brightness = ratio(mDDC.brightness.current, mDDC.brightness.maximum);
    if (third)
        *third = ratio(mDDC.contrast.current, mDDC.contrast.maximum);
    return 0;
}

long UUPluginMonitor_Eizo_LCD::mEndRGB(RGBCol* gains, float* a, float* b) { return mGetCurrentNormValues(gains, a, b); }

long UUPluginMonitor_Eizo_LCD::mCurrentRGB(RGBCol* gains)
{
    if (gains) {
        gains->R = ratio(mDDC.red.current, mDDC.red.end);
        gains->G = ratio(mDDC.green.current, mDDC.green.end);
        gains->B = ratio(mDDC.blue.current, mDDC.blue.end);
    }
    return 0;
}

// Expresses each gain as a share of its maximum on the 16-bit scale, so 256 of 512 gives 32767.
// The end value callback reads these numbers, so this has to run after each change of the gains.
void UUPluginMonitor_Eizo_LCD::calculateEndPointFromGains()
{
    auto end = [](const DDC_RANGE& g) {
        return uint16_t(g.maximum ? uint32_t(float(g.current) / float(g.maximum) * 65535.0f) : 0);
    };
    mRedEnd = end(mDDC.red);
    mGreenEnd = end(mDDC.green);
    mBlueEnd = end(mDDC.blue);
    gLog.printf("RedEnd=%d GreenEnd=%d BlueEnd=%d\n", mRedEnd, mGreenEnd, mBlueEnd);
}

// Restores a stored calibration: brightness and gains first, then the curves into whichever
// monitor tables the flags allow. Without lut it ends after the gains.
long UUPluginMonitor_Eizo_LCD::mSetCurrentValues(MonCal* values, VideoLUT** lut)
{
    if (!mConnected)
        return mError(kMON_dontHaveEIZO);
    if (!values)
        return 0;
    const DDC_RANGE* gains[3] = {&mDDC.red, &mDDC.green, &mDDC.blue};
    // A gain of 0 in the record is taken as not set and replaced by the maximum; the caller's own
    // record is changed too.
    for (int c = 0; c < 3; ++c)
        if (values->monitorValues[kMonCalRedGain + c] == 0)
            values->monitorValues[kMonCalRedGain + c] = int32_t(gains[c]->maximum);
    mMonCal = *values;
    // A gain can still be 0 here only if its maximum is 0, that is, without a usable gain range.
    // The call ends before anything is sent to the monitor.
    for (int c = 0; c < 3; ++c)
        if (values->monitorValues[kMonCalRedGain + c] == 0)
            return -1;
    mDDC.brightness.current = uint32_t(values->monitorValues[kMonCalBrightness]);
    sdk().SetBrightness(mHandle, int32_t(mDDC.brightness.current));
    DDC_RANGE* set[3] = {&mDDC.red, &mDDC.green, &mDDC.blue};
    long result = 0;
    for (int c = 0; c < 3; ++c) {
        set[c]->current = uint32_t(values->monitorValues[kMonCalRedGain + c]);
        result = sdk().SetGain(mHandle, c, int32_t(set[c]->current));
    }
    calculateEndPointFromGains();
    if (!lut)
        return result;
    int16_t err = 0;
    mCurves.tone = std::make_unique<Curves>(int16_t(0), 1.0f, 256, 255, &err);
    if (err)
        return err;
    // The record's counts are limited to the array sizes before the points are read, here and for
    // the channel curves below.
    const int count = std::clamp<int>(values->lumCount, 0, kMonCalLumPoints);
    mCurves.tone->mSetPoints(values->lumX, values->lumY, count);
    mCurves.tone->mGamma = -1.0f;
    mCurves.tone->mCompute();
    const int32_t flags = mMonCal.monitorValues[kMonCalUseSpecialFeatures];
    // Without usable RGB tables just the tone curve is sent, and if the single table is excluded
    // as well the call ends with 0 and no table is loaded.
    if ((flags & 0x1000) || !mHasRGBLUTs)
        return (flags & 0x800) ? 0 : mSetMonitorLUT(mCurves.tone.get(), lut);
    Curves* curves[3];
    const int points = std::clamp<int>(values->curveCount, 0, kMonCalCurvePoints);
    for (int c = 0; c < 3; ++c) {
        mCurves.channels[c] = std::make_unique<Curves>(int16_t(0), values->gamma[c], 256, 255, &err);
        if (err)
            return err;
        mCurves.channels[c]->mSetPoints(values->curveX[c], values->curveY[c], points);
        mCurves.channels[c]->mGamma = -1.0f;
        mCurves.channels[c]->mCompute();
        // These are borrowed pointers; mCurves keeps owning the curves, which must live until
        // mSetMonitorLUTs returns.
        curves[c] = mCurves.channels[c].get();
    }
    return mSetMonitorLUTs(curves, mCurves.tone.get(), lut);
}

long UUPluginMonitor_Eizo_LCD::mCalibrationStart(short)
{
    // Brings back the values from the connection, so a repeated calibration does not start from
    // the results of the last one. mSetBrightnessStart then overwrites the brightness among them.
    std::copy(mValuesAtConnection, mValuesAtConnection + kMonCalMonitorValues, mMonCal.monitorValues);
    return mSetBrightnessStart();
}

// Sets the permitted maximum and reads it back, because the monitor's own answer is what gets
// recorded as present brightness.
long UUPluginMonitor_Eizo_LCD::mSetBrightnessStart()
{
    sdk().SetBrightness(mHandle, int32_t(mDDC.brightness.end));
    int32_t value = 0;
    const long result = sdk().GetBrightness(mHandle, &value);
    mDDC.brightness.current = uint32_t(value);
    mMonCal.monitorValues[kMonCalBrightness] = value;
    return result;
}

// Changes brightness by a percentage of its present value and keeps the scaled result between 0
// and the permitted end: 100 with a step of -25 gives 75.
long UUPluginMonitor_Eizo_LCD::mIncBrightness(float step)
{
    const int current = int(mDDC.brightness.current);
    const double c = std::clamp((double(step) / 100.0 + 1.0) * current, 0.0, double(mDDC.brightness.end));
    int next = int(c);
    // When the fraction cut off would swallow an upward step, the brightness moves by one unit
    // instead: 10 plus 5 percent is 10.5, cut to 10, then raised to 11.
    if (step > 0 && next == current)
        next = std::min(current + 1, int(mDDC.brightness.maximum));
    mDDC.brightness.current = uint32_t(next);
    mMonCal.monitorValues[kMonCalBrightness] = next;
    const long result = sdk().SetBrightness(mHandle, next);
    gLog.printf("EIZO Brightness: %d\n", next);
    return result;
}

// Sets each gain to its start value and records what the monitor reports back. The result is that
// of the last read, the blue one.
long UUPluginMonitor_Eizo_LCD::mSetRGBStart()
{
    DDC_RANGE* gains[3] = {&mDDC.red, &mDDC.green, &mDDC.blue};
    long result = 0;
    for (int c = 0; c < 3; ++c) {
        sdk().SetGain(mHandle, c, int32_t(gains[c]->start));
        int32_t value = 0;
        result = sdk().GetGain(mHandle, c, &value);
        gains[c]->current = uint32_t(value);
        mMonCal.monitorValues[kMonCalRedGain + c] = value;
    }
    calculateEndPointFromGains();
    return result;
}

// Sets the gains in the proportions of g and scales luminance by factor, through the brightness
// while it has room and otherwise through the gains. A factor of 0 leaves the brightness alone.
long UUPluginMonitor_Eizo_LCD::mIncRGB(RGBCol g, float factor)
{
    const float m = std::max({g.R, g.G, g.B});
    float targets[3] = {0, 0, 0};
    // The largest component gets its full permitted gain and the others follow in proportion: 0.5,
    // 0.25, 0.5 with ends of 400 gives 400, 200, 400. If no component is positive, all three gains
    // become 0.
    if (m > 0) {
        targets[0] = std::max(0.0f, g.R / m * float(mDDC.red.end));
        targets[1] = std::max(0.0f, g.G / m * float(mDDC.green.end));
        targets[2] = std::max(0.0f, g.B / m * float(mDDC.blue.end));
    }
    if (factor != 0.0f) {
        // The brightness is already at its end and more light is wanted, so the gains are raised
        // instead. The limit keeps the largest at the red end; if it is there already, the limit
        // is 1 and nothing changes.
        if (factor >= 1.0f && mDDC.brightness.current >= mDDC.brightness.end) {
            const float largest = std::max({targets[0], targets[1], targets[2]});
            const float limit = largest > 0 ? float(mDDC.red.end) / largest : factor;
            for (float& t : targets)
                t *= std::min(factor, limit);
        } else {
            double b = std::round(double(mDDC.brightness.current) * factor);
            b = std::min(b, double(mDDC.brightness.end));
            // Applied after the upper bound, so the device minimum wins if the two conflict. A
            // brightness of 80 with factor 1.25 and an end of 120 gives 100.
            b = std::max(b, double(mDDC.brightness.minimum));
            mDDC.brightness.current = uint32_t(b);
            mMonCal.monitorValues[kMonCalBrightness] = int32_t(b);
            sdk().SetBrightness(mHandle, int32_t(b));
            gLog.printf("EIZO Brightness: %d\n", int(b));
        }
    }
    DDC_RANGE* gains[3] = {&mDDC.red, &mDDC.green, &mDDC.blue};
    long result = 0;
    for (int c = 0; c < 3; ++c) {
        gains[c]->current = uint32_t(targets[c]);
        mMonCal.monitorValues[kMonCalRedGain + c] = int32_t(gains[c]->current);
        result = sdk().SetGain(mHandle, c, int32_t(gains[c]->current));
    }
    // The ends handed to the calibrator must follow the new gains.
    calculateEndPointFromGains();
    gLog.printf("EIZO Gains: %d\t%d\t%d\n", int(mDDC.red.current), int(mDDC.green.current), int(mDDC.blue.current));
    return result;
}

void UUPluginMonitor_Eizo_LCD::clearVideoLut()
{
    if (!mMonitor)
        return;
    const int id = int(mMonitor->displayId);
    gLog.printf("Eizo clearVideoLut: ID=%d\n", id);
    ApplicationServices::appendLog("QA.log", "clearVideoLut, ID=%d\n", id);
    Util_linearizeVideoLUT(id);
}

// Loads a straight ramp into the monitor's tables and leaves the video table as it is.
bool UUPluginMonitor_Eizo_LCD::setLinearLUT()
{
    gLog.printf("UUPluginMonitor_Eizo_LCD::setLinearLUT entry=%d, maxvalue=%d\n", mEntries, mLUTMaximum);
    VideoLUT* lut = newTable(mLUTMaximum);
    if (!lut)
        return false;
    uint16_t* table = entries(lut);
    // A maximum whose low byte is 0, such as 0xFF00, is reached with steps of 256, since 255 * 256
    // = 65280. Any other is scaled: with 1023, input 255 gives 1023.
    for (int c = 0; c < 3; ++c)
        for (int j = 0; j < 256; ++j)
            table[c * 256 + j] =
                (mLUTMaximum & 0xFF) ? uint16_t(float(j) * float(mLUTMaximum) / 255.0f) : uint16_t(j * 256);
    const long result = mSetLUTs(nullptr, lut);
    // mSetLUTs does not take the table over, so it is released here whether or not sending
    // succeeded.
    UUPluginMonitor_DisposeVideoLUT(lut);
    return result == 0;
}

// Prepares the display for measuring: linear video table, full brightness and linear monitor
// tables, so no earlier correction is measured along with it.
void UUPluginMonitor_Eizo_LCD::INIT_callback(long displayID, long displayIndex)
{
    ApplicationServices::appendLog("QA.log", "INIT_callback id=%d\n", int(displayID));
    // Must come before clearVideoLut, which takes the display from this record.
    if (mMonitor)
        mMonitor->displayId = uint64_t(displayID);
    mDisplayIndex = int(displayIndex);
    clearVideoLut();
    mEntries = 256;
    sdk().SetBrightness(mHandle, int32_t(mDDC.brightness.maximum));
    setLinearLUT();
}

// Keeps the finished video table in mKeptVideoLUT, then turns the caller's table into a straight
// ramp and makes the display's table linear as well.
void UUPluginMonitor_Eizo_LCD::CALIBRATION_COMPLETED_callback(VideoLUT* videoLut)
{
    ApplicationServices::appendLog("QA.log", "CALIBRATION_COMPLETED_callback\n");
    gLog.printf("CALIBRATION_COMPLETED_callback videoLut=%p, current=%p\n", static_cast<void*>(videoLut),
                static_cast<void*>(mKeptVideoLUT.data()));
    // A table of another layout is left alone, as the code below writes 256 entries of two bytes
    // into each of three channels.
    if (!videoLut || !videoLut->data || videoLut->bytesPerEntry != 2 || videoLut->channels < 3 ||
        videoLut->entries < 256)
        return;
    uint16_t* table = entries(videoLut);
    // The copy has to be made before the loop overwrites the same memory with the ramp.
    mKeptVideoLUT.assign(table, table + size_t(videoLut->channels) * size_t(videoLut->entries));
    // Channels are spaced by the table's own entry count, which may exceed 256; entries past the
    // first 256 of a channel keep their values.
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            table[c * videoLut->entries + i] = uint16_t(i * 257);
    clearVideoLut();
}

// The gamma value is just logged; the effect is that the display's video table becomes linear.
void UUPluginMonitor_Eizo_LCD::APPLY_GAMMA_callback(float gamma)
{
    ApplicationServices::appendLog("QA.log", "APPLY_GAMMA_callback, gamma = %f\n", double(gamma));
    clearVideoLut();
}

long UUPluginImplementation_CreateObject_Eizo_LCD(UTPlugin_data* record)
{
    if (!record)
        return kUUERR_nilPtr;
    // There is one object at a time: if it exists, the new record is attached to it and nothing is
    // created.
    if (gCurrentEizo) {
        ApplicationServices::appendLog(ApplicationServices::kDebugLog,
                                       "\n\n------------------------gCurrentEizo already set\n------------------\n\n");
        return gCurrentEizo->mAdjustDataStorage(record);
    }
    auto* object = new UUPluginMonitor_Eizo_LCD;
    gCurrentEizo = object;
    return object->mAdjustDataStorage(record);
}
