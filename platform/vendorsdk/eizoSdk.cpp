// The EIZO layer: binding of the "EM_" routines, their missing-library answers, the display
// of a monitor found by its serial, and the shared device list.
#include "platform/vendorsdk/eizoSdk.h"

#include "foundation/logz.h"
#include "platform/x11screens/x11Screens.h"

#include <cstring>
#include <utility>
#include <vector>

namespace {

using Handle = void*;
using NoArgumentProc = int32_t (*)();
using EnumMonitorsProc = Handle (*)(int32_t index);
using QuestionProc = int32_t (*)(Handle monitor);
using OutIntProc = int32_t (*)(Handle handle, int32_t* value);
using OutSizeProc = int32_t (*)(Handle monitor, uint32_t* size);
using GetSerialProc = int32_t (*)(Handle monitor, char* buffer, uint32_t size);
using IndexOutProc = int32_t (*)(Handle monitor, int32_t index, int32_t* value);
using IntProc = int32_t (*)(Handle handle, int32_t value);
using IndexIntProc = int32_t (*)(Handle monitor, int32_t index, int32_t value);
using RangeProc = int32_t (*)(Handle monitor, int32_t* minimum, int32_t* maximum);
using Range64Proc = int32_t (*)(Handle monitor, int64_t* minimum, int64_t* maximum);
using Range16Proc = int32_t (*)(Handle monitor, uint16_t* minimum, uint16_t* maximum);
using SetTableProc = int32_t (*)(Handle monitor, const uint16_t* data);
using GetTableProc = int32_t (*)(Handle monitor, uint16_t* data);
using SetChannelTableProc = int32_t (*)(Handle monitor, int32_t channel, const uint16_t* data);
using GetChannelTableProc = int32_t (*)(Handle monitor, int32_t channel, uint16_t* data);
using GridPointsProc = int32_t (*)(Handle monitor, uint8_t* levels);
using HasSensorProc = int32_t (*)(Handle monitor, Handle* sensor);
using SensorProc = int32_t (*)(Handle sensor);
using MeasureProc = int32_t (*)(Handle sensor, double* x, double* y, double* z);
using MeasurePatchExProc = int32_t (*)(Handle sensor, int32_t mode, uint64_t patch, double* x, double* y, double* z);
using MeasurePatchProc = int32_t (*)(Handle sensor, uint64_t patch, double* x, double* y, double* z);
using GetTargetV2Proc = int32_t (*)(Handle monitor, EM_SelfCalTargetV2* target, int32_t size, int32_t* extra);
using SetTargetV2Proc = int32_t (*)(Handle monitor, int32_t size, int32_t extra, int32_t flags,
                                    EM_SelfCalTargetV2 target);
using GetTargetProc = int32_t (*)(Handle monitor, EM_SelfCalTarget* target, int32_t* extra);
using SetTargetProc = int32_t (*)(Handle monitor, int32_t kind, EM_SelfCalTarget target);
using SetScheduleV2Proc = int32_t (*)(Handle monitor, int32_t mode, int32_t type, EM_SelfCalScheduleV2 schedule);
using GetScheduleProc = int32_t (*)(Handle monitor, int32_t* mode, int32_t* type, EM_SelfCalSchedule* schedule);
using GetScheduleV2Proc = int32_t (*)(Handle monitor, int32_t* mode, int32_t* type, EM_SelfCalScheduleV2* schedule);
using GetResultExProc = int32_t (*)(Handle monitor, uint32_t* result, EM_Time* time, int32_t* extra);
using GetResultV2Proc = int32_t (*)(Handle monitor, EM_SelfCalResultV2* result, EM_Time* time, int32_t* extra);

// Compares the serial exactly with each X11 screen's and takes the first match, so of two screens
// with the same serial the one listed first wins. Screens without a serial are passed over, and
// displayID is written only on a match.
bool findDisplayOfSerial(const std::string& serial, uint32_t& displayID)
{
    for (const x11screens::ScreenInfo& screen : x11screens::listScreens())
        if (!screen.serial.empty() && screen.serial == serial) {
            displayID = screen.outputId;
            return true;
        }
    return false;
}

// The log channel initEizoDevices writes to, built on first use and shared from then on.
logz& eizoLog()
{
    static logz channel("Eizo", "", true);
    return channel;
}

// Set only by initEizoDevices once CreateEizoDevice has succeeded. Nothing sets it back,
// clearRoutines() included, so it holds for the rest of the process.
bool gDevicesInitialized = false;

} // namespace

// The library's entry points, each under its exported name without the "EM_" prefix. The binding
// macros build the export's name from the member's, so renaming a member changes which routine is
// looked up. The pointer types are not checked against the library: a wrong signature compiles and
// loads, and fails only when called.
struct eizoSdk::Routines {
    NoArgumentProc GetSDKVersion = nullptr;
    // Answers non-zero for success, the reverse of the status routines, where 0 is success; its
    // wrapper therefore treats it as a question.
    NoArgumentProc CreateEizoDevice = nullptr;
    // Returns the handle itself and no status, so null is its only way to tell that there is no
    // monitor.
    EnumMonitorsProc EnumMonitors = nullptr;
    QuestionProc SupportsSerial = nullptr;
    OutSizeProc GetSerialSize = nullptr;
    GetSerialProc GetSerial = nullptr;
    QuestionProc SupportsMonitorType = nullptr;
    OutIntProc GetMonitorType = nullptr;
    QuestionProc SupportsInputSource = nullptr;
    OutIntProc GetInputSource = nullptr;
    QuestionProc SupportsColorMode = nullptr;
    IndexOutProc EnumAvailableColorMode = nullptr;
    IntProc SetColorMode = nullptr;
    QuestionProc SupportsRGBLUTForCurrentColorMode = nullptr;
    QuestionProc SupportsLUTForCurrentColorMode = nullptr;
    QuestionProc SupportsGainForCurrentColorMode = nullptr;
    QuestionProc Supports3DLUTForCurrentColorMode = nullptr;
    QuestionProc SupportsColorMatrixForCurrentColorMode = nullptr;
    QuestionProc SupportsBrightness = nullptr;
    RangeProc GetBrightnessRange = nullptr;
    OutIntProc GetBrightness = nullptr;
    IntProc SetBrightness = nullptr;
    // The range is given in 64-bit values although GetGain and SetGain below carry 32-bit ones.
    // Using the narrower RangeProc here would let the library write past the caller's variables.
    Range64Proc GetGainRange = nullptr;
    IndexOutProc GetGain = nullptr;
    IndexIntProc SetGain = nullptr;
    // Both table ranges are 16-bit, like the table entries, and so need a pointer type apart from
    // GetBrightnessRange's.
    Range16Proc GetLUTDataRange = nullptr;
    Range16Proc GetRGBLUTDataRange = nullptr;
    // The table routines take no length. The library reads or writes as many entries as it
    // expects, so the caller's array must already have the right size.
    SetTableProc SetLUT = nullptr;
    GetTableProc GetLUT = nullptr;
    SetChannelTableProc SetRGBLUT = nullptr;
    GetChannelTableProc GetRGBLUT = nullptr;
    GridPointsProc Get3DLUTGridPoints = nullptr;
    SetTableProc Set3DLUT = nullptr;
    IntProc Save = nullptr;
    // Answers whether the monitor has the sensor and hands out the sensor's own handle, which the
    // sensor routines below take in place of the monitor's.
    HasSensorProc HasSwingSensor = nullptr;
    HasSensorProc HasBuiltInCalibrationSensor = nullptr;
    HasSensorProc HasIntegratedFrontSensor = nullptr;
    SensorProc InitializeBuiltInCalibrationSensor = nullptr;
    SensorProc UpdateBlackCancellationParameter = nullptr;
    OutIntProc GetSwingSensorStatus = nullptr;
    OutIntProc GetIntegratedFrontSensorStatus = nullptr;
    OutIntProc GetBuiltInCalibrationSensorStatus = nullptr;
    IntProc SetSwingSensorStatus = nullptr;
    IntProc SetIntegratedFrontSensorStatus = nullptr;
    IntProc SetBuiltInCalibrationSensorStatus = nullptr;
    SensorProc CancelCorrelation = nullptr;
    SensorProc InitializeSwingSensor = nullptr;
    SensorProc RestoreFactoryCorrelationData = nullptr;
    SensorProc CalcIntegratedFrontSensorTemperatureParameter = nullptr;
    MeasureProc MeasureXYZ = nullptr;
    // The patch travels as one 64-bit number in the layout EM_packPatchColor makes, and the
    // reading comes back through three separate pointers.
    MeasurePatchExProc MeasureXYZWithPatchEx = nullptr;
    MeasurePatchProc IntegratedFrontSensorMeasure = nullptr;
    // Self-calibration, bound when the library has them.
    QuestionProc GetSelfCalibrationLUTSize = nullptr;
    GetTargetV2Proc GetSelfCalibrationTargetV2 = nullptr;
    // The target is passed by value, so the size and layout of EM_SelfCalTargetV2 are part of the
    // call itself; changing the struct would shift what the library reads.
    SetTargetV2Proc SetSelfCalibrationTargetV2 = nullptr;
    QuestionProc EnableSelfCalibrationForCurrentColorMode = nullptr;
    GetTargetProc GetSelfCalibrationTarget = nullptr;
    SetTargetProc SetSelfCalibrationTarget = nullptr;
    SetScheduleV2Proc SetSelfCalibrationScheduleV2 = nullptr;
    GetScheduleProc GetSelfCalibrationSchedule = nullptr;
    GetScheduleV2Proc GetSelfCalibrationScheduleV2 = nullptr;
    GetResultExProc GetSelfCalibrationResultEx = nullptr;
    GetResultV2Proc GetSelfCalibrationResultV2 = nullptr;
    QuestionProc ExecuteSelfCalibration = nullptr;
};

// Packs a colour into 16 bits per channel, red lowest, then green, then blue, with the top 16 bits
// left 0. Red 1, green 2 and blue 3 give 0x0000000300020001.
uint64_t EM_packPatchColor(float red, float green, float blue)
{
    auto component = [](float value) -> uint64_t {
        // Written as a negated comparison so that NaN, for which every comparison is false,
        // becomes 0 together with zero and negative values.
        if (!(value > 0.0f))
            return 0;
        // Capped before the cast, since converting a float too large for the integer type is
        // undefined; infinity ends here too.
        if (value >= 65535.0f)
            return 65535;
        // The cast drops the fraction, so 254.9 gives 254. After the two tests above the value
        // already fits in 16 bits, and the mask changes nothing.
        return static_cast<uint64_t>(value) & 0xFFFFu;
    };
    return component(red) | (component(green) << 16) | (component(blue) << 32);
}

eizoSdk& eizoSdk::shared()
{
    // One layer for the process, built on the first call; initEizoDevices starts the devices
    // through this same object.
    static eizoSdk sdk;
    return sdk;
}

// The table is allocated here with all pointers null, so mRoutines can be dereferenced from the
// start, before any library is loaded.
eizoSdk::eizoSdk() : vendorSdk("EizMonCtrl"), mRoutines(std::make_unique<Routines>()) {}

// Defaulted here, below the definition of Routines, because the unique_ptr can delete only a
// complete type.
eizoSdk::~eizoSdk() = default;

bool eizoSdk::bindRoutines(const vendorLibrary& library)
{
    Routines& r = *mRoutines;
    bool all = true;
// One name gives both the member and the export: EM_BIND(Save) becomes all &= bind(library,
// r.Save, "EM_Save"). The &= keeps binding after a failure, and a single missing routine turns all
// to false.
#define EM_BIND(name) all &= bind(library, r.name, "EM_" #name)
    EM_BIND(GetSDKVersion);
    EM_BIND(CreateEizoDevice);
    EM_BIND(EnumMonitors);
    EM_BIND(SupportsSerial);
    EM_BIND(GetSerialSize);
    EM_BIND(GetSerial);
    EM_BIND(SupportsMonitorType);
    EM_BIND(GetMonitorType);
    EM_BIND(SupportsInputSource);
    EM_BIND(GetInputSource);
    EM_BIND(SupportsColorMode);
    EM_BIND(EnumAvailableColorMode);
    EM_BIND(SetColorMode);
    EM_BIND(SupportsRGBLUTForCurrentColorMode);
    EM_BIND(SupportsLUTForCurrentColorMode);
    EM_BIND(SupportsGainForCurrentColorMode);
    EM_BIND(Supports3DLUTForCurrentColorMode);
    EM_BIND(SupportsColorMatrixForCurrentColorMode);
    EM_BIND(SupportsBrightness);
    EM_BIND(GetBrightnessRange);
    EM_BIND(GetBrightness);
    EM_BIND(SetBrightness);
    EM_BIND(GetGainRange);
    EM_BIND(GetGain);
    EM_BIND(SetGain);
    EM_BIND(GetLUTDataRange);
    EM_BIND(GetRGBLUTDataRange);
    EM_BIND(SetLUT);
    EM_BIND(GetLUT);
    EM_BIND(SetRGBLUT);
    EM_BIND(GetRGBLUT);
    EM_BIND(Get3DLUTGridPoints);
    EM_BIND(Set3DLUT);
    EM_BIND(Save);
    EM_BIND(HasSwingSensor);
    EM_BIND(HasBuiltInCalibrationSensor);
    EM_BIND(HasIntegratedFrontSensor);
    EM_BIND(InitializeBuiltInCalibrationSensor);
    EM_BIND(UpdateBlackCancellationParameter);
    EM_BIND(GetSwingSensorStatus);
    EM_BIND(GetIntegratedFrontSensorStatus);
    EM_BIND(GetBuiltInCalibrationSensorStatus);
    EM_BIND(SetSwingSensorStatus);
    EM_BIND(SetIntegratedFrontSensorStatus);
    EM_BIND(SetBuiltInCalibrationSensorStatus);
    EM_BIND(CancelCorrelation);
    EM_BIND(InitializeSwingSensor);
    EM_BIND(RestoreFactoryCorrelationData);
    EM_BIND(CalcIntegratedFrontSensorTemperatureParameter);
    EM_BIND(MeasureXYZ);
    EM_BIND(MeasureXYZWithPatchEx);
    EM_BIND(IntegratedFrontSensorMeasure);
#undef EM_BIND
    // Libraries before self-calibration lack these routines; the monitor and sensor
    // plug-ins work without them, so a missing one does not stop the load.
#define EM_BIND_OPTIONAL(name) r.name = library.routine<decltype(r.name)>("EM_" #name)
    // These lookups leave all untouched, and a routine the library lacks is left as a null
    // pointer. The wrappers of this group must therefore test the pointer as well as load(), which
    // the EM_OPTIONAL macro does.
    EM_BIND_OPTIONAL(GetSelfCalibrationLUTSize);
    EM_BIND_OPTIONAL(GetSelfCalibrationTargetV2);
    EM_BIND_OPTIONAL(SetSelfCalibrationTargetV2);
    EM_BIND_OPTIONAL(EnableSelfCalibrationForCurrentColorMode);
    EM_BIND_OPTIONAL(GetSelfCalibrationTarget);
    EM_BIND_OPTIONAL(SetSelfCalibrationTarget);
    EM_BIND_OPTIONAL(SetSelfCalibrationScheduleV2);
    EM_BIND_OPTIONAL(GetSelfCalibrationSchedule);
    EM_BIND_OPTIONAL(GetSelfCalibrationScheduleV2);
    EM_BIND_OPTIONAL(GetSelfCalibrationResultEx);
    EM_BIND_OPTIONAL(GetSelfCalibrationResultV2);
    EM_BIND_OPTIONAL(ExecuteSelfCalibration);
#undef EM_BIND_OPTIONAL
    // Speaks for the required routines only, which is why their wrappers call through the pointer
    // after load() without testing it.
    return all;
}

// Assigning a fresh Routines nulls every pointer at once, the optional ones too, while the table
// itself stays allocated for a later binding.
void eizoSdk::clearRoutines() { *mRoutines = Routines(); }

// The finder takes the place of the search through the X11 screens in GetDisplayIDForMac; setting
// an empty one brings that search back.
void eizoSdk::setDisplayFinder(DisplayFinder finder) { mFinder = std::move(finder); }

// A status call: the library's answer, kVendorSdkMissing while it is not loaded.
#define EM_STATUS(name, ...) return load() ? mRoutines->name(__VA_ARGS__) : kVendorSdkMissing
// A question: true only when the library is loaded and answers non-zero.
#define EM_QUESTION(name, ...) return load() && mRoutines->name(__VA_ARGS__) != 0

// Answers 0 rather than kVendorSdkMissing without the library, because the result is a version and
// not a status.
int32_t eizoSdk::GetSDKVersion() { return load() ? mRoutines->GetSDKVersion() : 0; }
// False both when the library is not loaded and when it answers 0, so a caller cannot tell the two
// apart from this result.
bool eizoSdk::CreateEizoDevice() { EM_QUESTION(CreateEizoDevice); }
// Without the library the answer is null, the same as for an index with no monitor, so a loop that
// stops at null ends at once.
EM_MonitorHandle eizoSdk::EnumMonitors(int32_t index) { return load() ? mRoutines->EnumMonitors(index) : nullptr; }

// Goes from the monitor's handle to its serial, and from the serial to the display that reports
// the same one. No library routine tells the display directly; the library is needed only to read
// the serial.
int32_t eizoSdk::GetDisplayIDForMac(EM_MonitorHandle monitor, uint32_t* displayID)
{
    if (!displayID)
        return kVendorSdkMissing;
    if (!load())
        return kVendorSdkMissing;
    // The text is empty when the monitor has no serial support or when reading it fails. Both end
    // as kEM_ErrNoDisplay, since an empty serial cannot identify a display.
    const std::string serial = serialText(monitor);
    if (serial.empty())
        return kEM_ErrNoDisplay;
    // A local takes the result first, so the caller's displayID keeps its value when nothing
    // matches.
    uint32_t found = 0;
    // A finder that is set decides alone: when it finds nothing, the X11 screens are not searched
    // after it.
    const bool matched = mFinder ? mFinder(serial, found) : findDisplayOfSerial(serial, found);
    if (!matched)
        return kEM_ErrNoDisplay;
    *displayID = found;
    return 0;
}

bool eizoSdk::SupportsSerial(EM_MonitorHandle monitor) { EM_QUESTION(SupportsSerial, monitor); }

int32_t eizoSdk::GetSerialSize(EM_MonitorHandle monitor, uint32_t* size)
{
    // Cleared before the call, so the size reads 0 when the library is not loaded.
    if (size)
        *size = 0;
    EM_STATUS(GetSerialSize, monitor, size);
}

int32_t eizoSdk::GetSerial(EM_MonitorHandle monitor, char* buffer, uint32_t size)
{
    // A size of 0 must be refused here: size - 1 below would wrap to 4294967295 and the terminator
    // would land far outside the buffer.
    if (!buffer || size == 0)
        return kVendorSdkMissing;
    // Done before load(), so that the buffer holds an empty text even when the library is missing.
    std::memset(buffer, 0, size);
    if (!load())
        return kVendorSdkMissing;
    const int32_t result = mRoutines->GetSerial(monitor, buffer, size);
    // The last byte is overwritten whatever the library wrote, so the text ends inside the buffer
    // even if the serial filled it.
    buffer[size - 1] = '\0';
    return result;
}

// Reads the serial in three steps, each needing the one before: whether there is one, how long it
// is, and the text. Any step that fails gives an empty string, as does a missing library, since
// SupportsSerial is false then.
std::string eizoSdk::serialText(EM_MonitorHandle monitor)
{
    if (!SupportsSerial(monitor))
        return std::string();
    uint32_t size = 0;
    // The call's result is tested first; a size of 0 is also turned away, as GetSerial would
    // refuse it.
    if (GetSerialSize(monitor, &size) != 0 || size == 0)
        return std::string();
    // The size comes from the library, so it is capped before it decides an allocation. The cap
    // also keeps size + 1 below from overflowing.
    if (size > kVendorSdkTextLimit)
        size = kVendorSdkTextLimit;
    // One zero byte more than GetSerial is told about, so the text is terminated even at its full
    // size: a size of 9 allocates 10.
    std::vector<char> buffer(size + 1, '\0');
    if (GetSerial(monitor, buffer.data(), size) != 0)
        return std::string();
    return vendorSdk_text(buffer.data(), size);
}

bool eizoSdk::SupportsMonitorType(EM_MonitorHandle monitor) { EM_QUESTION(SupportsMonitorType, monitor); }
// Without the library type is not written, so callers must check the result before using it. The
// same holds for the other status calls here that hand out a value and do not clear it first.
int32_t eizoSdk::GetMonitorType(EM_MonitorHandle monitor, int32_t* type) { EM_STATUS(GetMonitorType, monitor, type); }
bool eizoSdk::SupportsInputSource(EM_MonitorHandle monitor) { EM_QUESTION(SupportsInputSource, monitor); }
int32_t eizoSdk::GetInputSource(EM_MonitorHandle monitor, int32_t* source)
{
    EM_STATUS(GetInputSource, monitor, source);
}
bool eizoSdk::SupportsColorMode(EM_MonitorHandle monitor) { EM_QUESTION(SupportsColorMode, monitor); }

// The index goes to the library unchecked, and its status is returned as it is; a caller listing
// the modes has to stop on a result other than 0.
int32_t eizoSdk::EnumAvailableColorMode(EM_MonitorHandle monitor, int32_t index, int32_t* mode)
{
    EM_STATUS(EnumAvailableColorMode, monitor, index, mode);
}

int32_t eizoSdk::SetColorMode(EM_MonitorHandle monitor, int32_t mode) { EM_STATUS(SetColorMode, monitor, mode); }

// Takes no mode: the answer is for the monitor's current one, so it has to be asked again after
// SetColorMode. The four questions that follow work the same way.
bool eizoSdk::SupportsRGBLUTForCurrentColorMode(EM_MonitorHandle monitor)
{
    EM_QUESTION(SupportsRGBLUTForCurrentColorMode, monitor);
}

bool eizoSdk::SupportsLUTForCurrentColorMode(EM_MonitorHandle monitor)
{
    EM_QUESTION(SupportsLUTForCurrentColorMode, monitor);
}

bool eizoSdk::SupportsGainForCurrentColorMode(EM_MonitorHandle monitor)
{
    EM_QUESTION(SupportsGainForCurrentColorMode, monitor);
}

bool eizoSdk::Supports3DLUTForCurrentColorMode(EM_MonitorHandle monitor)
{
    EM_QUESTION(Supports3DLUTForCurrentColorMode, monitor);
}

bool eizoSdk::SupportsColorMatrixForCurrentColorMode(EM_MonitorHandle monitor)
{
    EM_QUESTION(SupportsColorMatrixForCurrentColorMode, monitor);
}

bool eizoSdk::SupportsBrightness(EM_MonitorHandle monitor) { EM_QUESTION(SupportsBrightness, monitor); }

// Both ends of the range are left as the caller had them when the library is not loaded.
int32_t eizoSdk::GetBrightnessRange(EM_MonitorHandle monitor, int32_t* minimum, int32_t* maximum)
{
    EM_STATUS(GetBrightnessRange, monitor, minimum, maximum);
}

int32_t eizoSdk::GetBrightness(EM_MonitorHandle monitor, int32_t* value) { EM_STATUS(GetBrightness, monitor, value); }
int32_t eizoSdk::SetBrightness(EM_MonitorHandle monitor, int32_t value) { EM_STATUS(SetBrightness, monitor, value); }

int32_t eizoSdk::GetGainRange(EM_MonitorHandle monitor, int64_t* minimum, int64_t* maximum)
{
    EM_STATUS(GetGainRange, monitor, minimum, maximum);
}

int32_t eizoSdk::GetGain(EM_MonitorHandle monitor, int32_t channel, int32_t* value)
{
    EM_STATUS(GetGain, monitor, channel, value);
}

// Neither the channel nor the value is checked against GetGainRange here; the library's status is
// the only sign of a refused value.
int32_t eizoSdk::SetGain(EM_MonitorHandle monitor, int32_t channel, int32_t value)
{
    EM_STATUS(SetGain, monitor, channel, value);
}

int32_t eizoSdk::GetLUTDataRange(EM_MonitorHandle monitor, uint16_t* minimum, uint16_t* maximum)
{
    EM_STATUS(GetLUTDataRange, monitor, minimum, maximum);
}

int32_t eizoSdk::GetRGBLUTDataRange(EM_MonitorHandle monitor, uint16_t* minimum, uint16_t* maximum)
{
    EM_STATUS(GetRGBLUTDataRange, monitor, minimum, maximum);
}

// No length is passed, so data must hold as many entries as the library reads for this monitor.
int32_t eizoSdk::SetLUT(EM_MonitorHandle monitor, const uint16_t* data) { EM_STATUS(SetLUT, monitor, data); }
// The library fills data without knowing its size; the caller must have made it large enough
// beforehand.
int32_t eizoSdk::GetLUT(EM_MonitorHandle monitor, uint16_t* data) { EM_STATUS(GetLUT, monitor, data); }

// Sets the table of one channel per call, so a full set takes a call for each channel, and a
// failure part-way leaves the earlier ones already sent.
int32_t eizoSdk::SetRGBLUT(EM_MonitorHandle monitor, int32_t channel, const uint16_t* data)
{
    EM_STATUS(SetRGBLUT, monitor, channel, data);
}

int32_t eizoSdk::GetRGBLUT(EM_MonitorHandle monitor, int32_t channel, uint16_t* data)
{
    EM_STATUS(GetRGBLUT, monitor, channel, data);
}

// Writes a single byte through levels, which is left as it was when the library is not loaded.
int32_t eizoSdk::Get3DLUTGridPoints(EM_MonitorHandle monitor, uint8_t* levels)
{
    EM_STATUS(Get3DLUTGridPoints, monitor, levels);
}

int32_t eizoSdk::Set3DLUT(EM_MonitorHandle monitor, const uint16_t* data) { EM_STATUS(Set3DLUT, monitor, data); }
int32_t eizoSdk::Save(EM_MonitorHandle monitor, int32_t kind) { EM_STATUS(Save, monitor, kind); }

// When this is false because the library is missing, sensor is not written, so the handle may be
// used only after a true answer.
bool eizoSdk::HasSwingSensor(EM_MonitorHandle monitor, EM_SensorHandle* sensor)
{
    EM_QUESTION(HasSwingSensor, monitor, sensor);
}

bool eizoSdk::HasBuiltInCalibrationSensor(EM_MonitorHandle monitor, EM_SensorHandle* sensor)
{
    EM_QUESTION(HasBuiltInCalibrationSensor, monitor, sensor);
}

bool eizoSdk::HasIntegratedFrontSensor(EM_MonitorHandle monitor, EM_SensorHandle* sensor)
{
    EM_QUESTION(HasIntegratedFrontSensor, monitor, sensor);
}

// This and the sensor calls after it take the handle a Has...Sensor question gave, not the
// monitor's. Both handles are plain pointers, so the compiler does not catch a mix-up.
int32_t eizoSdk::InitializeBuiltInCalibrationSensor(EM_SensorHandle sensor)
{
    EM_STATUS(InitializeBuiltInCalibrationSensor, sensor);
}

int32_t eizoSdk::UpdateBlackCancellationParameter(EM_SensorHandle sensor)
{
    EM_STATUS(UpdateBlackCancellationParameter, sensor);
}

// Each kind of sensor has its own pair of status routines, and the sensor's handle does not tell
// its kind; the caller must remember which question it came from.
int32_t eizoSdk::GetSwingSensorStatus(EM_SensorHandle sensor, int32_t* status)
{
    EM_STATUS(GetSwingSensorStatus, sensor, status);
}

int32_t eizoSdk::GetIntegratedFrontSensorStatus(EM_SensorHandle sensor, int32_t* status)
{
    EM_STATUS(GetIntegratedFrontSensorStatus, sensor, status);
}

int32_t eizoSdk::GetBuiltInCalibrationSensorStatus(EM_SensorHandle sensor, int32_t* status)
{
    EM_STATUS(GetBuiltInCalibrationSensorStatus, sensor, status);
}

int32_t eizoSdk::SetSwingSensorStatus(EM_SensorHandle sensor, int32_t status)
{
    EM_STATUS(SetSwingSensorStatus, sensor, status);
}

int32_t eizoSdk::SetIntegratedFrontSensorStatus(EM_SensorHandle sensor, int32_t status)
{
    EM_STATUS(SetIntegratedFrontSensorStatus, sensor, status);
}

int32_t eizoSdk::SetBuiltInCalibrationSensorStatus(EM_SensorHandle sensor, int32_t status)
{
    EM_STATUS(SetBuiltInCalibrationSensorStatus, sensor, status);
}

int32_t eizoSdk::CancelCorrelation(EM_SensorHandle sensor) { EM_STATUS(CancelCorrelation, sensor); }
int32_t eizoSdk::InitializeSwingSensor(EM_SensorHandle sensor) { EM_STATUS(InitializeSwingSensor, sensor); }

int32_t eizoSdk::RestoreFactoryCorrelationData(EM_SensorHandle sensor)
{
    EM_STATUS(RestoreFactoryCorrelationData, sensor);
}

int32_t eizoSdk::CalcIntegratedFrontSensorTemperatureParameter(EM_SensorHandle sensor)
{
    EM_STATUS(CalcIntegratedFrontSensorTemperatureParameter, sensor);
}

int32_t eizoSdk::MeasureXYZ(EM_SensorHandle sensor, double xyz[3])
{
    // Cleared before load() is asked, so a missing library leaves a reading of zeros instead of
    // the previous one. The array must not be null, as it is written without a test.
    xyz[0] = xyz[1] = xyz[2] = 0.0;
    EM_STATUS(MeasureXYZ, sensor, &xyz[0], &xyz[1], &xyz[2]);
}

// The patch is expected in EM_packPatchColor's layout and is passed on unchanged. As in
// MeasureXYZ, the reading is zeroed first and filled through pointers to its three elements.
int32_t eizoSdk::MeasureXYZWithPatchEx(EM_SensorHandle sensor, int32_t mode, uint64_t patch, double xyz[3])
{
    xyz[0] = xyz[1] = xyz[2] = 0.0;
    EM_STATUS(MeasureXYZWithPatchEx, sensor, mode, patch, &xyz[0], &xyz[1], &xyz[2]);
}

// Like MeasureXYZWithPatchEx but without a mode; the patch is packed the same way.
int32_t eizoSdk::IntegratedFrontSensorMeasure(EM_SensorHandle sensor, uint64_t patch, double xyz[3])
{
    xyz[0] = xyz[1] = xyz[2] = 0.0;
    EM_STATUS(IntegratedFrontSensorMeasure, sensor, patch, &xyz[0], &xyz[1], &xyz[2]);
}

// An optional routine: kVendorSdkMissing also while the library lacks it.
#define EM_OPTIONAL(name, ...) return load() && mRoutines->name ? mRoutines->name(__VA_ARGS__) : kVendorSdkMissing

int32_t eizoSdk::GetSelfCalibrationLUTSize(EM_MonitorHandle monitor)
{
    // Written out instead of using EM_OPTIONAL because the answer is a size: a missing library or
    // routine gives 0, which a caller can take for no table.
    return load() && mRoutines->GetSelfCalibrationLUTSize ? mRoutines->GetSelfCalibrationLUTSize(monitor) : 0;
}

int32_t eizoSdk::GetSelfCalibrationTargetV2(EM_MonitorHandle monitor, EM_SelfCalTargetV2* target, int32_t size,
                                            int32_t* extra)
{
    EM_OPTIONAL(GetSelfCalibrationTargetV2, monitor, target, size, extra);
}

// The wrapper takes the target by reference, but the library's routine takes it by value, so the
// call copies it and the caller's struct cannot be changed.
int32_t eizoSdk::SetSelfCalibrationTargetV2(EM_MonitorHandle monitor, int32_t size, int32_t extra, int32_t flags,
                                            const EM_SelfCalTargetV2& target)
{
    EM_OPTIONAL(SetSelfCalibrationTargetV2, monitor, size, extra, flags, target);
}

// Returns the library's number as it is. Although its pointer has the same type as the Supports...
// questions, it is not turned into a bool here.
int32_t eizoSdk::EnableSelfCalibrationForCurrentColorMode(EM_MonitorHandle monitor)
{
    EM_OPTIONAL(EnableSelfCalibrationForCurrentColorMode, monitor);
}

int32_t eizoSdk::GetSelfCalibrationTarget(EM_MonitorHandle monitor, EM_SelfCalTarget* target, int32_t* extra)
{
    EM_OPTIONAL(GetSelfCalibrationTarget, monitor, target, extra);
}

int32_t eizoSdk::SetSelfCalibrationTarget(EM_MonitorHandle monitor, int32_t kind, const EM_SelfCalTarget& target)
{
    EM_OPTIONAL(SetSelfCalibrationTarget, monitor, kind, target);
}

// The schedule is copied into the call, as the targets are; mode and type go beside it as separate
// numbers, and the two schedule getters hand them back the same way.
int32_t eizoSdk::SetSelfCalibrationScheduleV2(EM_MonitorHandle monitor, int32_t mode, int32_t type,
                                              const EM_SelfCalScheduleV2& schedule)
{
    EM_OPTIONAL(SetSelfCalibrationScheduleV2, monitor, mode, type, schedule);
}

// None of the three outputs is written when the library or this routine is missing, so the result
// must be checked first.
int32_t eizoSdk::GetSelfCalibrationSchedule(EM_MonitorHandle monitor, int32_t* mode, int32_t* type,
                                            EM_SelfCalSchedule* schedule)
{
    EM_OPTIONAL(GetSelfCalibrationSchedule, monitor, mode, type, schedule);
}

int32_t eizoSdk::GetSelfCalibrationScheduleV2(EM_MonitorHandle monitor, int32_t* mode, int32_t* type,
                                              EM_SelfCalScheduleV2* schedule)
{
    EM_OPTIONAL(GetSelfCalibrationScheduleV2, monitor, mode, type, schedule);
}

// The result is a plain 32-bit number here, whereas GetSelfCalibrationResultV2 fills a struct. The
// two are bound separately, so a library may have one without the other.
int32_t eizoSdk::GetSelfCalibrationResultEx(EM_MonitorHandle monitor, uint32_t* result, EM_Time* time, int32_t* extra)
{
    EM_OPTIONAL(GetSelfCalibrationResultEx, monitor, result, time, extra);
}

int32_t eizoSdk::GetSelfCalibrationResultV2(EM_MonitorHandle monitor, EM_SelfCalResultV2* result, EM_Time* time,
                                            int32_t* extra)
{
    EM_OPTIONAL(GetSelfCalibrationResultV2, monitor, result, time, extra);
}

// A library without self-calibration gives kVendorSdkMissing here even though it is loaded, so
// that code does not prove the library is absent.
int32_t eizoSdk::ExecuteSelfCalibration(EM_MonitorHandle monitor) { EM_OPTIONAL(ExecuteSelfCalibration, monitor); }

#undef EM_OPTIONAL
#undef EM_STATUS
#undef EM_QUESTION

// Starts the library's devices once per process and answers whether they are started. The flag is
// tested first, so calls after a success return true without reaching the library again.
bool initEizoDevices()
{
    logz& log = eizoLog();
    log.printf("trying ...initEizoDevices\n");
    if (gDevicesInitialized) {
        log.printf("already initialized ....\n");
        return true;
    }
    // Fails alike when the library is not loaded and when it answers 0. The flag stays false in
    // both cases, so the next call tries again.
    if (!eizoSdk::shared().CreateEizoDevice()) {
        log.printfRed("failed ...initEizoDevices\n");
        return false;
    }
    // Set only after the call has succeeded, so eizoDevicesInitialized() is not true while the
    // devices are still being started.
    gDevicesInitialized = true;
    log.printf("success ...initEizoDevices\n");
    return true;
}

// Only reads the flag: it neither loads the library nor starts the devices, so it is false until
// initEizoDevices has succeeded.
bool eizoDevicesInitialized() { return gDevicesInitialized; }
