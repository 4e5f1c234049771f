// Simulated DISCUS, NEC and EIZO libraries for the tests: each routine logs its call in
// its library's script, answers a queued failure when one is set, and otherwise acts on
// the state of simVendors.h.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "simsdk/simVendors.h"

// Answers the calls of three vendor libraries from one static state object, which the caller fills
// through simvendors_state and inspects afterwards. simsdk_script hands out a set's script and
// resets that set to its defaults in the same step, so it has to be called before the devices are
// described. A typical routine passes its name, sometimes with arguments, to the script, and a
// nonzero answer ends it or suppresses its effect. DISCUS and NEC routines ignore their handle and
// work on the shared state, while an EIZO handle is the address of a monitor or of one of its
// sensors. Nothing here takes a lock.
#define SIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Lives as long as the loaded library, so pointers to its scripts and sub-states stay usable
// across cases, while the contents change on a reset.
simsdk::VendorsState gState;
// Only the address matters: it gives DISCUSopen a non-null handle to return, and the value is not
// read.
int gDiscusDevice = 1;

// These accessors return references, so the resets in simsdk_script can assign through them and
// replace a whole set's state in place.
simsdk::DiscusState& discus() { return gState.discus; }
simsdk::NecState& nec() { return gState.nec; }
simsdk::EizoState& eizo() { return gState.eizo; }

using Monitor = simsdk::EizoMonitor;
// Unchecked casts: the handle must be one that EM_EnumMonitors returned, and a sensor handle one
// that hasSensor filled in. Among the users of monitorOf only hasSensor tests for null.
Monitor* monitorOf(void* handle) { return static_cast<Monitor*>(handle); }
Monitor::Sensor* sensorOf(void* handle) { return static_cast<Monitor::Sensor*>(handle); }

// A monitor routine: logged, its queued result when there is one.
int32_t emCall(const char* routine) { return eizo().script.call(routine); }

// Shared by the three EIZO measuring routines, so they draw from one queue whichever sensor is
// used. With {1,2,3} and {4,5,6} queued, the first call gives 1,2,3, and the second and every
// later one 4,5,6. Before anything has been queued the answer is 0,0,0.
int32_t emReading(const char* routine, double* x, double* y, double* z)
{
    // The script is asked first, so a failing call consumes no reading and leaves the three
    // outputs untouched; the queued reading is still there for a retry.
    const int32_t result = emCall(routine);
    if (result == 0) {
        // The front entry is kept in last before it is popped, because last is what later calls
        // repeat once the queue is empty.
        if (!eizo().readings.empty()) {
            eizo().last = eizo().readings.front();
            eizo().readings.pop_front();
        }
        *x = eizo().last[0];
        *y = eizo().last[1];
        *z = eizo().last[2];
    }
    return result;
}

// Depends on the mode that EM_SetColorMode stored last, so the answer can change in the middle of
// a case. With modesWithRGB {2, 5}, mode 5 gives true and mode 3 false.
bool modeHasRGB(const Monitor& m)
{
    // The empty test has to come first: searching an empty list finds nothing and would turn "all
    // modes" into "none".
    return m.modesWithRGB.empty() ||
           std::find(m.modesWithRGB.begin(), m.modesWithRGB.end(), m.colorMode) != m.modesWithRGB.end();
}

// Common part of the three EM_Has...Sensor routines; kind indexes hasSensor, sensors and status
// alike (0 swing, 1 front, 2 built-in). It answers 1 for present and 0 for absent, not an error
// code, and leaves *sensor unwritten when the sensor is absent.
int32_t hasSensor(const char* routine, void* monitor, void** sensor, int kind)
{
    // The script's answer is dropped here, so a queued result does not change whether the sensor
    // is reported.
    emCall(routine);
    Monitor* m = monitorOf(monitor);
    if (!m || !m->hasSensor[kind])
        return 0;
    // Sets the back pointer that the status and patch routines follow from a sensor handle to its
    // monitor. Until this runs the pointer is null. Asking again rewrites the same slot, so a
    // handle obtained earlier keeps its address.
    m->sensors[kind] = Monitor::Sensor{m, kind};
    *sensor = &m->sensors[kind];
    return 1;
}

} // namespace

// Returns the live object, not a copy, so a change made through the pointer shows in the very next
// routine call. The caller must be built with the same simVendors.h, since both sides rely on the
// same struct layout.
SIM_EXPORT simsdk::VendorsState* simvendors_state() { return &gState; }

// Each request for a known set wipes that set alone, with its log, queued results, readings and
// device settings. Fetch the script once at the start of a case and keep the pointer; asking again
// halfway would lose the setup. An unknown name gives null and resets nothing.
SIM_EXPORT simsdk::Script* simsdk_script(const char* set)
{
    // A null name is mapped to an empty string first, because building a std::string from a null
    // pointer is undefined.
    const std::string name = set ? set : "";
    if (name == "DISCUS") {
        discus() = simsdk::DiscusState();
        return &discus().script;
    }
    if (name == "NEC") {
        nec() = simsdk::NecState();
        return &nec().script;
    }
    if (name == "EIZO") {
        // This empties the monitors deque too, so monitor and sensor handles taken before the
        // reset dangle afterwards and must be enumerated again.
        eizo() = simsdk::EizoState();
        return &eizo().script;
    }
    return nullptr;
}

// ---- DISCUS ----

SIM_EXPORT int32_t DISCUSopen(void** device, int32_t mode)
{
    // The mode goes into the logged text, so mode 1 is logged as "DISCUSopen 1". A queued failure
    // takes precedence over the check for a present instrument.
    const int32_t result = discus().script.call("DISCUSopen " + std::to_string(mode));
    if (result)
        return result;
    // An absent instrument has its own result, -2, and as with a queued failure *device is not
    // written.
    if (!discus().present)
        return -2;
    *device = &gDiscusDevice;
    return 0;
}

SIM_EXPORT int32_t DISCUSclose(void*) { return discus().script.call("DISCUSclose"); }

// An index without a name, negative ones included, gives an empty string and not an error; only
// the script can make this routine fail.
SIM_EXPORT int32_t DISCUSgetdevicecalname(void*, int32_t index, char* name)
{
    const int32_t result = discus().script.call("DISCUSgetdevicecalname");
    // Clearing the whole buffer also supplies the terminator, since strncpy below copies at most
    // one byte less than the size. The caller must provide kDiscusCalNameSize bytes, and they are
    // overwritten even when the call fails.
    std::memset(name, 0, kDiscusCalNameSize);
    if (index >= 0 && size_t(index) < discus().calNames.size())
        std::strncpy(name, discus().calNames[size_t(index)].c_str(), kDiscusCalNameSize - 1);
    return result;
}

// The index is written before the script is asked, so the caller receives it along with a failure
// code as well.
SIM_EXPORT int32_t DISCUSgetcurrentdevicecal(void*, int32_t* index)
{
    *index = discus().current;
    return discus().script.call("DISCUSgetcurrentdevicecal");
}

// Records the request even when the script answers a failure, so selected tells what was asked
// for, not what succeeded. The index is not checked against calNames.
SIM_EXPORT int32_t DISCUSselectdevicecal(void*, int32_t index)
{
    discus().selected = index;
    return discus().script.call("DISCUSselectdevicecal " + std::to_string(index));
}

// Like the selection above, the value is stored whatever the result is.
SIM_EXPORT int32_t DISCUSsetprecision(void*, int32_t precision)
{
    discus().precision = precision;
    return discus().script.call("DISCUSsetprecision " + std::to_string(precision));
}

SIM_EXPORT int32_t DISCUSautocal(void*) { return discus().script.call("DISCUSautocal"); }

// Readings and statuses are two independent queues. With readings A, B and the single status 3,
// the calls give A with 3, then B with 0, then B with 0 again.
SIM_EXPORT int32_t DISCUSautomeas(void*, DISCUS_Result* result)
{
    const int32_t called = discus().script.call("DISCUSautomeas");
    // Unlike emReading, this does not look at the result first: a failing call still uses up one
    // reading and one status and fills the record. A case that queues a failure has to count that
    // reading in.
    if (!discus().readings.empty()) {
        discus().last = discus().readings.front();
        discus().readings.pop_front();
    }
    result->X = discus().last[0];
    result->Y = discus().last[1];
    result->Z = discus().last[2];
    // Zero is the default once the statuses have run out; the last status does not repeat as the
    // last reading does.
    result->status = 0;
    if (!discus().statuses.empty()) {
        result->status = discus().statuses.front();
        discus().statuses.pop_front();
    }
    return called;
}

// ---- NEC ----

SIM_EXPORT int32_t NECDTINTF_EnumerateInterfaces(int32_t first, int32_t second)
{
    return nec().script.call("NECDTINTF_EnumerateInterfaces " + std::to_string(first) + "," + std::to_string(second));
}

// The return value is the count itself, so the script's answer is ignored and a queued result
// cannot appear as a number of interfaces.
SIM_EXPORT int32_t NECDTINTF_GetNumDisplayInterfaces()
{
    nec().script.call("NECDTINTF_GetNumDisplayInterfaces");
    return int32_t(nec().interfaces.size());
}

// The caller must set info->size before the call, as it is compared with the size of the struct. A
// wrong size or an index out of range gives -1 with the record untouched.
SIM_EXPORT int32_t NECDTINTF_GetDisplayInterfaceInfo(int32_t index, NEC_InterfaceInfo* info)
{
    const int32_t result = nec().script.call("NECDTINTF_GetDisplayInterfaceInfo " + std::to_string(index));
    if (result)
        return result;
    if (index < 0 || size_t(index) >= nec().interfaces.size() || info->size != sizeof(NEC_InterfaceInfo))
        return -1;
    // i refers into the interfaces vector, so it is valid only while no interface is added or
    // removed.
    const simsdk::NecInterface& i = nec().interfaces[size_t(index)];
    // Clears everything after the size field, which relies on size being the first member. The
    // zeros also terminate the three names, because each strncpy stops one byte short of its
    // array.
    std::memset(reinterpret_cast<char*>(info) + sizeof info->size, 0, sizeof *info - sizeof info->size);
    std::strncpy(info->modelName, i.model.c_str(), sizeof info->modelName - 1);
    std::strncpy(info->serialNumber, i.serial.c_str(), sizeof info->serialNumber - 1);
    std::strncpy(info->interfaceName, i.name.c_str(), sizeof info->interfaceName - 1);
    info->left = i.left;
    info->top = i.top;
    info->right = i.right;
    info->bottom = i.bottom;
    info->usable = i.usable;
    info->busy = i.busy;
    // Returned after the record has been filled, so a nonzero infoResult gives a failure together
    // with complete data, whereas a failure queued in the script leaves the record as it was.
    return i.infoResult;
}

// The index is recorded without a check against interfaces. The handle is just a non-null address;
// the later NEC routines do not look at it, so there is one simulated instance at a time.
SIM_EXPORT int32_t NECDTINTF_CreateMonitorInstance(int32_t index, void** monitor)
{
    const int32_t result = nec().script.call("NECDTINTF_CreateMonitorInstance " + std::to_string(index));
    if (result)
        return result;
    nec().created = index;
    *monitor = &nec();
    return 0;
}

// Counts the call and clears created before the script answers, so a destroy that reports failure
// still counts as done. Comparing destroyed with the number of creations shows whether instances
// were released.
SIM_EXPORT int32_t NECDTINTF_DestroyMonitorInstance(void*)
{
    ++nec().destroyed;
    nec().created = -1;
    return nec().script.call("NECDTINTF_DestroyMonitorInstance");
}

SIM_EXPORT int32_t NECDTINTF_Get1DTargetLUTDimensions(void*, int32_t* maximum, int32_t* count)
{
    const int32_t result = nec().script.call("NECDTINTF_Get1DTargetLUTDimensions");
    if (result == 0) {
        *maximum = nec().lutMaximum;
        *count = nec().lutCount;
    }
    return result;
}

// A code missing from vcp is answered with -1 and leaves both outputs unwritten, so a case has to
// enter each code it wants to be readable.
SIM_EXPORT int32_t NECDTINTF_GetVCP(void*, int32_t code, int32_t* current, int32_t* maximum)
{
    const int32_t result = nec().script.call("NECDTINTF_GetVCP " + std::to_string(code));
    if (result)
        return result;
    auto found = nec().vcp.find(code);
    if (found == nec().vcp.end())
        return -1;
    *current = found->second.first;
    *maximum = found->second.second;
    return 0;
}

// The value comes in through a pointer, and the result goes out twice, through *result and as the
// return value, which are always equal here.
SIM_EXPORT int32_t NECDTINTF_SetVCP(void*, int32_t code, int32_t* value, int32_t* result)
{
    const int32_t answer = nec().script.call("NECDTINTF_SetVCP " + std::to_string(code));
    // Attempts are recorded before the result is considered, so sets also contains the writes that
    // failed, in call order.
    nec().sets.emplace_back(code, *value);
    // Only the current value changes and the maximum stays. For an unknown code operator[] creates
    // the entry, so after writing 7 to a new code NECDTINTF_GetVCP succeeds with current 7 and
    // maximum 0.
    if (answer == 0)
        nec().vcp[code].first = *value;
    *result = answer;
    return answer;
}

// Copies the entries because the caller's array need not outlive the call. They are kept for
// inspection only and are not applied to vcp, so a later NECDTINTF_GetVCP does not see them. A
// failing call is recorded too.
SIM_EXPORT int32_t NECDTINTF_SetGetVCPList(void*, NEC_VCPListEntry* list, int32_t count)
{
    const int32_t result = nec().script.call("NECDTINTF_SetGetVCPList " + std::to_string(count));
    nec().lists.emplace_back(list, list + count);
    return result;
}

SIM_EXPORT int32_t NECDTINTF_GetNativePrimaries(void*, NEC_NativePrimaries* primaries)
{
    const int32_t result = nec().script.call("NECDTINTF_GetNativePrimaries");
    if (result == 0) {
        // The header holds the number of values that follow, the same six that the loop copies.
        primaries->header = 6;
        for (int i = 0; i < 6; ++i)
            primaries->values[i] = nec().primaries[size_t(i)];
    }
    return result;
}

// Stores the arguments as given: count is not compared with the range first to last, nor with
// lutCount. A failed write leaves no portion, so portions lists only the accepted ones, in order.
SIM_EXPORT int32_t NECDTINTF_Set1DTargetGammaTablePortionByColor(void*, const int32_t* values, int32_t count,
                                                                 int32_t channel, int32_t first, int32_t last)
{
    const int32_t result = nec().script.call("NECDTINTF_Set1DTargetGammaTablePortionByColor");
    if (result)
        return result;
    nec().portions.push_back(simsdk::NecPortion{channel, first, last, std::vector<int32_t>(values, values + count)});
    // Keeps the largest chunk seen, so a limit on the chunk size can be checked without walking
    // through portions. Chunks of 100, 256 and 40 values leave 256.
    nec().maxPortionValues = std::max(nec().maxPortionValues, count);
    return 0;
}

// ---- EIZO ----

SIM_EXPORT int32_t EM_GetSDKVersion()
{
    emCall("EM_GetSDKVersion");
    return eizo().version;
}

// Answers 1 for success and 0 for failure, the reverse of the routines that return a result code.
// Only createOk decides.
SIM_EXPORT int32_t EM_CreateEizoDevice()
{
    emCall("EM_CreateEizoDevice");
    return eizo().createOk ? 1 : 0;
}

// The address of the monitor is its handle. Null past the end lets a caller count the index up
// from 0 until it gets null. Because monitors is a deque, appending another monitor does not move
// those already handed out.
SIM_EXPORT void* EM_EnumMonitors(int32_t index)
{
    emCall("EM_EnumMonitors");
    if (index < 0 || size_t(index) >= eizo().monitors.size())
        return nullptr;
    return &eizo().monitors[size_t(index)];
}

// The Supports routines answer 1 or 0 from the monitor's own flags and discard the script's
// result, so support is switched off through the flag, not by a queued failure.
SIM_EXPORT int32_t EM_SupportsSerial(void* h)
{
    emCall("EM_SupportsSerial");
    return monitorOf(h)->supportsSerial;
}

// The size includes the terminator: a serial of 5 characters gives 6. It is written even when the
// call then fails.
SIM_EXPORT int32_t EM_GetSerialSize(void* h, uint32_t* size)
{
    *size = uint32_t(monitorOf(h)->serial.size() + 1);
    return emCall("EM_GetSerialSize");
}

SIM_EXPORT int32_t EM_GetSerial(void* h, char* buffer, uint32_t size)
{
    const int32_t result = emCall("EM_GetSerial");
    if (result == 0 && size > 0) {
        // A serial that does not fit is left unterminated, so that the caller's bound is tested.
        const std::string& serial = monitorOf(h)->serial;
        // For the serial "12345" a size of 6 copies the terminator too, while a size of 4 copies
        // "1234" without one.
        std::memcpy(buffer, serial.c_str(), std::min<size_t>(serial.size() + 1, size));
    }
    return result;
}

SIM_EXPORT int32_t EM_SupportsMonitorType(void* h)
{
    emCall("EM_SupportsMonitorType");
    return monitorOf(h)->supportsType;
}

SIM_EXPORT int32_t EM_GetMonitorType(void* h, int32_t* type)
{
    *type = monitorOf(h)->monitorType;
    return emCall("EM_GetMonitorType");
}

SIM_EXPORT int32_t EM_SupportsInputSource(void* h)
{
    emCall("EM_SupportsInputSource");
    return monitorOf(h)->supportsInput;
}

SIM_EXPORT int32_t EM_GetInputSource(void* h, int32_t* source)
{
    *source = monitorOf(h)->inputSource;
    return emCall("EM_GetInputSource");
}

SIM_EXPORT int32_t EM_SupportsColorMode(void* h)
{
    emCall("EM_SupportsColorMode");
    return monitorOf(h)->supportsColorMode;
}

// Modes are listed by position, and -1 past the end is what stops an enumeration. A queued failure
// comes back in the same way, so it can cut the list short.
SIM_EXPORT int32_t EM_EnumAvailableColorMode(void* h, int32_t index, int32_t* mode)
{
    const int32_t result = emCall("EM_EnumAvailableColorMode");
    const Monitor& m = *monitorOf(h);
    if (result)
        return result;
    if (index < 0 || size_t(index) >= m.modes.size())
        return -1;
    *mode = m.modes[size_t(index)];
    return 0;
}

// A refused mode leaves colorMode as it was. The new mode is not looked up in modes, so one that
// is not listed is accepted unless refusedModes names it.
SIM_EXPORT int32_t EM_SetColorMode(void* h, int32_t mode)
{
    const int32_t result = eizo().script.call("EM_SetColorMode " + std::to_string(mode));
    Monitor& m = *monitorOf(h);
    if (result)
        return result;
    if (std::find(m.refusedModes.begin(), m.refusedModes.end(), mode) != m.refusedModes.end())
        return -1;
    m.colorMode = mode;
    return 0;
}

// Each expression is written in terms of m, the monitor that the macro body declares, and becomes
// a plain 1 or 0. The script's answer is ignored.
#define EM_QUESTION(name, expression)                                                                                  \
    SIM_EXPORT int32_t EM_##name(void* h)                                                                              \
    {                                                                                                                  \
        emCall("EM_" #name);                                                                                           \
        const Monitor& m = *monitorOf(h);                                                                              \
        return (expression) ? 1 : 0;                                                                                   \
    }
// Of these questions only this one follows the current colour mode; the others read a fixed flag
// of the monitor, whatever mode is set.
EM_QUESTION(SupportsRGBLUTForCurrentColorMode, modeHasRGB(m))
EM_QUESTION(SupportsLUTForCurrentColorMode, m.lut)
EM_QUESTION(SupportsGainForCurrentColorMode, m.gain)
EM_QUESTION(Supports3DLUTForCurrentColorMode, m.lut3d)
EM_QUESTION(SupportsColorMatrixForCurrentColorMode, m.matrix)
EM_QUESTION(SupportsBrightness, m.brightness)
#undef EM_QUESTION

SIM_EXPORT int32_t EM_GetBrightnessRange(void* h, int32_t* minimum, int32_t* maximum)
{
    *minimum = monitorOf(h)->brightnessMin;
    *maximum = monitorOf(h)->brightnessMax;
    return emCall("EM_GetBrightnessRange");
}

SIM_EXPORT int32_t EM_GetBrightness(void* h, int32_t* value)
{
    const int32_t result = emCall("EM_GetBrightness");
    if (result == 0)
        *value = monitorOf(h)->brightnessValue;
    return result;
}

// The value is stored as given, without comparison with brightnessMin and brightnessMax, so a case
// can see exactly what the caller sent. A failed call keeps the old value.
SIM_EXPORT int32_t EM_SetBrightness(void* h, int32_t value)
{
    const int32_t result = eizo().script.call("EM_SetBrightness " + std::to_string(value));
    if (result == 0)
        monitorOf(h)->brightnessValue = value;
    return result;
}

SIM_EXPORT int32_t EM_GetGainRange(void* h, int64_t* minimum, int64_t* maximum)
{
    *minimum = monitorOf(h)->gainMin;
    *maximum = monitorOf(h)->gainMax;
    return emCall("EM_GetGainRange");
}

// Only channels 0 to 2 exist. For another channel the script's result is returned and *value is
// not written.
SIM_EXPORT int32_t EM_GetGain(void* h, int32_t channel, int32_t* value)
{
    const int32_t result = eizo().script.call("EM_GetGain " + std::to_string(channel));
    if (result == 0 && channel >= 0 && channel < 3)
        *value = monitorOf(h)->gains[channel];
    return result;
}

SIM_EXPORT int32_t EM_SetGain(void* h, int32_t channel, int32_t value)
{
    const int32_t result = eizo().script.call("EM_SetGain " + std::to_string(channel) + " " + std::to_string(value));
    if (result == 0 && channel >= 0 && channel < 3)
        monitorOf(h)->gains[channel] = value;
    return result;
}

// This range and the one of EM_GetRGBLUTDataRange come from the same two fields, so one setting
// covers both kinds of table.
SIM_EXPORT int32_t EM_GetLUTDataRange(void* h, uint16_t* minimum, uint16_t* maximum)
{
    *minimum = monitorOf(h)->lutMin;
    *maximum = monitorOf(h)->lutMax;
    return emCall("EM_GetLUTDataRange");
}

SIM_EXPORT int32_t EM_GetRGBLUTDataRange(void* h, uint16_t* minimum, uint16_t* maximum)
{
    *minimum = monitorOf(h)->lutMin;
    *maximum = monitorOf(h)->lutMax;
    return emCall("EM_GetRGBLUTDataRange");
}

// Reads exactly 256 entries from data; the caller's array must hold that many.
SIM_EXPORT int32_t EM_SetLUT(void* h, const uint16_t* data)
{
    const int32_t result = emCall("EM_SetLUT");
    if (result == 0)
        monitorOf(h)->lutTable.assign(data, data + 256);
    return result;
}

// Copies the table whatever the result, and as many entries as it holds: 256 unless the case
// replaced lutTable with another length. The caller's buffer must have room for them.
SIM_EXPORT int32_t EM_GetLUT(void* h, uint16_t* data)
{
    const int32_t result = emCall("EM_GetLUT");
    std::copy(monitorOf(h)->lutTable.begin(), monitorOf(h)->lutTable.end(), data);
    return result;
}

SIM_EXPORT int32_t EM_SetRGBLUT(void* h, int32_t channel, const uint16_t* data)
{
    const int32_t result = eizo().script.call("EM_SetRGBLUT " + std::to_string(channel));
    if (result == 0 && channel >= 0 && channel < 3)
        monitorOf(h)->rgbTables[channel].assign(data, data + 256);
    return result;
}

SIM_EXPORT int32_t EM_GetRGBLUT(void* h, int32_t channel, uint16_t* data)
{
    const int32_t result = eizo().script.call("EM_GetRGBLUT " + std::to_string(channel));
    if (channel >= 0 && channel < 3)
        std::copy(monitorOf(h)->rgbTables[channel].begin(), monitorOf(h)->rgbTables[channel].end(), data);
    return result;
}

// The caller's array must hold kEM_3DLUTLevels bytes. Levels beyond that number are cut off, and a
// shorter list is followed by zeros.
SIM_EXPORT int32_t EM_Get3DLUTGridPoints(void* h, uint8_t* levels)
{
    const int32_t result = emCall("EM_Get3DLUTGridPoints");
    const std::vector<uint8_t>& grid = monitorOf(h)->gridLevels;
    std::fill(levels, levels + kEM_3DLUTLevels, uint8_t(0));
    std::copy_n(grid.begin(), std::min<size_t>(grid.size(), kEM_3DLUTLevels), levels);
    return result;
}

// Takes kEM_3DLUTValues entries from data and keeps only the last table written successfully.
SIM_EXPORT int32_t EM_Set3DLUT(void* h, const uint16_t* data)
{
    const int32_t result = emCall("EM_Set3DLUT");
    if (result == 0)
        monitorOf(h)->table3D.assign(data, data + kEM_3DLUTValues);
    return result;
}

// The kind is noted before the script answers, so failed saves are in the list as well.
SIM_EXPORT int32_t EM_Save(void* h, int32_t kind)
{
    monitorOf(h)->saves.push_back(kind);
    return eizo().script.call("EM_Save " + std::to_string(kind));
}

SIM_EXPORT int32_t EM_HasSwingSensor(void* h, void** sensor) { return hasSensor("EM_HasSwingSensor", h, sensor, 0); }

SIM_EXPORT int32_t EM_HasIntegratedFrontSensor(void* h, void** sensor)
{
    return hasSensor("EM_HasIntegratedFrontSensor", h, sensor, 1);
}

SIM_EXPORT int32_t EM_HasBuiltInCalibrationSensor(void* h, void** sensor)
{
    return hasSensor("EM_HasBuiltInCalibrationSensor", h, sensor, 2);
}

// These calls have no simulated effect and do not read the handle; what can be checked is their
// order in the log and how the caller handles a failure.
#define EM_SENSOR_CALL(name)                                                                                           \
    SIM_EXPORT int32_t EM_##name(void*) { return emCall("EM_" #name); }
EM_SENSOR_CALL(InitializeBuiltInCalibrationSensor)
EM_SENSOR_CALL(UpdateBlackCancellationParameter)
EM_SENSOR_CALL(CancelCorrelation)
EM_SENSOR_CALL(InitializeSwingSensor)
EM_SENSOR_CALL(RestoreFactoryCorrelationData)
EM_SENSOR_CALL(CalcIntegratedFrontSensorTemperatureParameter)
#undef EM_SENSOR_CALL

#define EM_STATUS_CALLS(name, kind)                                                                                    \
    SIM_EXPORT int32_t EM_Get##name##Status(void* s, int32_t* status)                                                  \
    {                                                                                                                  \
        const int32_t result = emCall("EM_Get" #name "Status");                                                        \
        if (result == 0)                                                                                               \
            *status = sensorOf(s)->monitor->status[kind];                                                              \
        return result;                                                                                                 \
    }                                                                                                                  \
    SIM_EXPORT int32_t EM_Set##name##Status(void* s, int32_t status)                                                   \
    {                                                                                                                  \
        const int32_t result = eizo().script.call("EM_Set" #name "Status " + std::to_string(status));                  \
        if (result == 0)                                                                                               \
            sensorOf(s)->monitor->status[kind] = status;                                                               \
        return result;                                                                                                 \
    }
EM_STATUS_CALLS(SwingSensor, 0)
EM_STATUS_CALLS(IntegratedFrontSensor, 1)
EM_STATUS_CALLS(BuiltInCalibrationSensor, 2)
#undef EM_STATUS_CALLS

SIM_EXPORT int32_t EM_MeasureXYZ(void*, double* x, double* y, double* z) { return emReading("EM_MeasureXYZ", x, y, z); }

// Patch and mode are recorded before the reading is tried, so a failed measurement leaves its
// entry too, and a retry adds a second one. The handle must come from hasSensor, whose back
// pointer leads to the monitor.
SIM_EXPORT int32_t EM_MeasureXYZWithPatchEx(void* s, int32_t mode, uint64_t patch, double* x, double* y, double* z)
{
    sensorOf(s)->monitor->patches.push_back(patch);
    sensorOf(s)->monitor->patchModes.push_back(mode);
    return emReading("EM_MeasureXYZWithPatchEx", x, y, z);
}

// Adds to patches but not to patchModes, so the two lists stop matching index by index once both
// kinds of reading are taken on one monitor.
SIM_EXPORT int32_t EM_IntegratedFrontSensorMeasure(void* s, uint64_t patch, double* x, double* y, double* z)
{
    sensorOf(s)->monitor->patches.push_back(patch);
    return emReading("EM_IntegratedFrontSensorMeasure", x, y, z);
}

// ---- EIZO self-calibration (left out of the library that stands for an older one) ----
#ifndef SIM_VENDORS_WITHOUT_SELF_CALIBRATION

SIM_EXPORT int32_t EM_GetSelfCalibrationLUTSize(void* h)
{
    emCall("EM_GetSelfCalibrationLUTSize");
    return monitorOf(h)->self.lutSize;
}

SIM_EXPORT int32_t EM_GetSelfCalibrationTargetV2(void* h, EM_SelfCalTargetV2* target, int32_t, int32_t* extra)
{
    const int32_t result = emCall("EM_GetSelfCalibrationTargetV2");
    if (result == 0) {
        *target = monitorOf(h)->self.targetV2;
        *extra = monitorOf(h)->self.targetExtra;
    }
    return result;
}

// The target arrives by value and becomes what EM_GetSelfCalibrationTargetV2 returns. The extra
// value goes to setExtra, not targetExtra, so reading back still gives the extra value the case
// configured.
SIM_EXPORT int32_t EM_SetSelfCalibrationTargetV2(void* h, int32_t size, int32_t extra, int32_t flags,
                                                 EM_SelfCalTargetV2 target)
{
    const int32_t result = emCall("EM_SetSelfCalibrationTargetV2");
    if (result == 0) {
        Monitor::SelfCalibration& self = monitorOf(h)->self;
        self.targetV2 = target;
        self.setSize = size;
        self.setExtra = extra;
        self.setFlags = flags;
    }
    return result;
}

// Takes a copy of the colour mode at this moment. Switching modes later does not change
// enabledForMode, so the order of this call and EM_SetColorMode matters.
SIM_EXPORT int32_t EM_EnableSelfCalibrationForCurrentColorMode(void* h)
{
    const int32_t result = emCall("EM_EnableSelfCalibrationForCurrentColorMode");
    if (result == 0)
        monitorOf(h)->self.enabledForMode = monitorOf(h)->colorMode;
    return result;
}

SIM_EXPORT int32_t EM_GetSelfCalibrationTarget(void* h, EM_SelfCalTarget* target, int32_t* extra)
{
    const int32_t result = emCall("EM_GetSelfCalibrationTarget");
    if (result == 0) {
        *target = monitorOf(h)->self.target;
        *extra = monitorOf(h)->self.targetExtra;
    }
    return result;
}

// Writes the first-version target only; targetV2 is separate storage, so neither version's read
// sees what was written through the other.
SIM_EXPORT int32_t EM_SetSelfCalibrationTarget(void* h, int32_t kind, EM_SelfCalTarget target)
{
    const int32_t result = emCall("EM_SetSelfCalibrationTarget");
    if (result == 0) {
        monitorOf(h)->self.target = target;
        monitorOf(h)->self.setKind = kind;
    }
    return result;
}

// Mode and type are shared with both schedule reads, but the schedule itself reaches only the
// second-version one. EM_GetSelfCalibrationSchedule then returns the new mode and type beside the
// unchanged first-version schedule.
SIM_EXPORT int32_t EM_SetSelfCalibrationScheduleV2(void* h, int32_t mode, int32_t type, EM_SelfCalScheduleV2 schedule)
{
    const int32_t result = emCall("EM_SetSelfCalibrationScheduleV2");
    if (result == 0) {
        Monitor::SelfCalibration& self = monitorOf(h)->self;
        self.scheduleMode = mode;
        self.scheduleType = type;
        self.scheduleV2 = schedule;
    }
    return result;
}

SIM_EXPORT int32_t EM_GetSelfCalibrationSchedule(void* h, int32_t* mode, int32_t* type, EM_SelfCalSchedule* schedule)
{
    const int32_t result = emCall("EM_GetSelfCalibrationSchedule");
    if (result == 0) {
        *mode = monitorOf(h)->self.scheduleMode;
        *type = monitorOf(h)->self.scheduleType;
        *schedule = monitorOf(h)->self.schedule;
    }
    return result;
}

SIM_EXPORT int32_t EM_GetSelfCalibrationScheduleV2(void* h, int32_t* mode, int32_t* type,
                                                   EM_SelfCalScheduleV2* schedule)
{
    const int32_t result = emCall("EM_GetSelfCalibrationScheduleV2");
    if (result == 0) {
        *mode = monitorOf(h)->self.scheduleMode;
        *type = monitorOf(h)->self.scheduleType;
        *schedule = monitorOf(h)->self.scheduleV2;
    }
    return result;
}

// A failure queued in the script wins over self.result, the simulated calibration's own outcome.
// The outputs are filled in either case.
SIM_EXPORT int32_t EM_GetSelfCalibrationResultEx(void* h, uint32_t* value, EM_Time* time, int32_t* extra)
{
    const int32_t result = emCall("EM_GetSelfCalibrationResultEx");
    *value = 0;
    *time = monitorOf(h)->self.time;
    *extra = 0;
    return result ? result : monitorOf(h)->self.result;
}

// Answers like the call above, with self.resultDetail as an additional word in the record.
SIM_EXPORT int32_t EM_GetSelfCalibrationResultV2(void* h, EM_SelfCalResultV2* record, EM_Time* time, int32_t* extra)
{
    const int32_t result = emCall("EM_GetSelfCalibrationResultV2");
    record->value = 0;
    record->detail = monitorOf(h)->self.resultDetail;
    *time = monitorOf(h)->self.time;
    *extra = 0;
    return result ? result : monitorOf(h)->self.result;
}

// Only counts successful starts. Time, result and detail stay as the case set them, so an outcome
// has to be prepared there.
SIM_EXPORT int32_t EM_ExecuteSelfCalibration(void* h)
{
    const int32_t result = emCall("EM_ExecuteSelfCalibration");
    if (result == 0)
        ++monitorOf(h)->self.executed;
    return result;
}
#endif
