// A simulated BenQ DNA library for the tests: answers from a per-case state and records
// every call (in its script) and every table page and matrix written.
#include <algorithm>
#include <cstring>
#include <string>

#include "simsdk/simBenq.h"

#define SIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The one state behind all entry points. Tests change it through the pointer from simbenq_state,
// so a change takes effect at the next call.
simsdk::BenqState gState;

// Shared path of the calls that answer with text: the call is recorded, its scripted result
// decides, and the buffer is written on result 0 only. No terminator is added, so "1.0.0" writes
// five bytes and leaves the sixth as the caller had it.
int32_t text(const char* routine, const std::string& answer, char* buffer)
{
    const int32_t result = gState.script.call(routine);
    if (result == 0)
        // Up to the whole 64-byte area, unterminated when the answer fills it.
        std::memcpy(buffer, answer.data(), std::min<size_t>(answer.size(), 64));
    return result;
}

} // namespace

SIM_EXPORT simsdk::BenqState* simbenq_state() { return &gState; }
// The part name is ignored, since this library has a single script.
SIM_EXPORT simsdk::Script* simsdk_script(const char*) { return &gState.script; }

SIM_EXPORT int32_t GetDNAVersion(char* buffer) { return text("GetDNAVersion", "1.0.0", buffer); }
SIM_EXPORT int32_t BenQSetVIDPID(uint32_t vid, uint32_t pid)
{
    // Arguments become part of the recorded text, so a test can check values and order together:
    // vid 1 and pid 2 are recorded as "BenQSetVIDPID 1 2".
    return gState.script.call("BenQSetVIDPID " + std::to_string(vid) + " " + std::to_string(pid));
}
SIM_EXPORT int32_t BenQCloseFTDI()
{
    // A scripted failure leaves the adapter open, so callers can be tested against a close that
    // did not happen.
    const int32_t r = gState.script.call("BenQCloseFTDI");
    if (r == 0)
        gState.open = 0;
    return r;
}
SIM_EXPORT int32_t BenQLoadFTDIInfo(uint64_t* handles, uint32_t capacity, uint32_t* count)
{
    const int32_t r = gState.script.call("BenQLoadFTDIInfo");
    *count = 0;
    // The list is filled whatever the scripted result is, and handles beyond the capacity are
    // dropped: with handles 5, 6 and capacity 1 the caller gets 5 and a count of 1.
    for (uint64_t h : gState.handles)
        if (*count < capacity)
            handles[(*count)++] = h;
    return r;
}
SIM_EXPORT int32_t BenQOpenFTDI(uint64_t handle)
{
    // The handle is not compared with the listed ones. On success it becomes the key under which
    // GetDisplayName looks for its answers.
    const int32_t r = gState.script.call("BenQOpenFTDI " + std::to_string(handle));
    if (r == 0)
        gState.open = handle;
    return r;
}
SIM_EXPORT int32_t GetDisplayName(char* buffer)
{
    const int32_t result = gState.script.call("GetDisplayName");
    // With no names for the open adapter the call still returns its scripted result but leaves the
    // buffer untouched, so a caller can see success without a name.
    auto found = gState.names.find(gState.open);
    if (result != 0 || found == gState.names.end() || found->second.empty())
        return result;
    // Each answer is used once by a successful call; the last one repeats.
    const std::string answer = found->second.front();
    // Keeping the last answer lets a test script a change: "A", "B" gives A on the first
    // successful call and B on each later one. A failed call has returned before this and uses up
    // nothing.
    if (found->second.size() > 1)
        found->second.pop_front();
    std::memcpy(buffer, answer.data(), std::min<size_t>(answer.size(), 64));
    return result;
}
SIM_EXPORT int32_t GetDisplaySerialNumber(char* buffer)
{
    return text("GetDisplaySerialNumber", gState.serial, buffer);
}
SIM_EXPORT int32_t GetDisplayScalarID(char* buffer) { return text("GetDisplayScalarID", gState.scalerID, buffer); }
SIM_EXPORT int32_t GetDisplayFWVersion(char* buffer) { return text("GetDisplayFWVersion", gState.firmware, buffer); }
SIM_EXPORT int32_t SetPictureAdjustment(int32_t item, int32_t value)
{
    const int32_t r = gState.script.call("SetPictureAdjustment " + std::to_string(item) + " " + std::to_string(value));
    if (r == 0)
        gState.picture[item] = value;
    return r;
}
SIM_EXPORT int32_t GetPictureAdjustment(int32_t item, int32_t* value)
{
    const int32_t r = gState.script.call("GetPictureAdjustment " + std::to_string(item));
    // The count check keeps a read from inserting an entry, so the map holds just the items that
    // were written or set up by the test. An absent item reads as 0.
    if (r == 0)
        *value = gState.picture.count(item) ? gState.picture[item] : 0;
    return r;
}
SIM_EXPORT int32_t SetCalibModeIndex(int32_t mode)
{
    return gState.script.call("SetCalibModeIndex " + std::to_string(mode));
}
SIM_EXPORT int32_t SetCalibSettingInfo(int32_t mode, int32_t setting)
{
    return gState.script.call("SetCalibSettingInfo " + std::to_string(mode) + " " + std::to_string(setting));
}
SIM_EXPORT int32_t SetUniformitySetting(int32_t value)
{
    return gState.script.call("SetUniformitySetting " + std::to_string(value));
}
SIM_EXPORT int32_t GetLUTInfo(uint8_t* raw)
{
    const int32_t r = gState.script.call("GetLUTInfo");
    // Copies the whole 38-byte area, so the caller's buffer must be at least that long even if it
    // uses only the first bytes.
    if (r == 0)
        std::memcpy(raw, gState.lutInfo, sizeof gState.lutInfo);
    return r;
}
SIM_EXPORT int32_t GetInputSourceIndex(int32_t which, int32_t* index)
{
    // The index is written even when the script makes the call fail, so callers have to go by the
    // result and not by the value.
    const int32_t r = gState.script.call("GetInputSourceIndex " + std::to_string(which));
    *index = gState.input;
    return r;
}

namespace {
// Common recorder for both gamma uploads. The script gets the bare routine name, while page, table
// and bytes go into the page record.
int32_t page(const char* routine, int32_t page, int32_t table, const uint8_t* bytes, uint32_t length)
{
    const int32_t r = gState.script.call(routine);
    simsdk::BenqPage p;
    p.routine = routine;
    p.page = page;
    p.table = table;
    // Takes a copy, since the caller may reuse its buffer for the next page. This happens before
    // the result is looked at, so the bytes must be readable even for a call scripted to fail.
    p.bytes.assign(bytes, bytes + length);
    // Only accepted pages are kept, so a page that is refused once and then sent again appears
    // once here but twice in the script.
    if (r == 0)
        gState.pages.push_back(p);
    return r;
}
} // namespace

SIM_EXPORT int32_t SetCalibModePreGammaLUT(int32_t p, int32_t table, const uint8_t* bytes, uint32_t length)
{
    return page("SetCalibModePreGammaLUT", p, table, bytes, length);
}
SIM_EXPORT int32_t SetCalibModePostGammaLUT(int32_t p, int32_t channel, const uint8_t* bytes, uint32_t length)
{
    return page("SetCalibModePostGammaLUT", p, channel, bytes, length);
}
SIM_EXPORT int32_t SetCalibModeMatrix(const uint8_t* bytes, uint32_t length)
{
    const int32_t r = gState.script.call("SetCalibModeMatrix");
    // Keeps each accepted matrix as a separate entry, in the order written.
    if (r == 0)
        gState.matrices.emplace_back(bytes, bytes + length);
    return r;
}
SIM_EXPORT int32_t SetCalibModeToEEPROM() { return gState.script.call("SetCalibModeToEEPROM"); }
SIM_EXPORT int32_t SetLinearPreGammaLUT(int32_t mode)
{
    return gState.script.call("SetLinearPreGammaLUT " + std::to_string(mode));
}
SIM_EXPORT int32_t SetLinearPostGammaLUT(int32_t mode)
{
    return gState.script.call("SetLinearPostGammaLUT " + std::to_string(mode));
}
SIM_EXPORT int32_t SetLinearCalibModeMatrix(int32_t mode)
{
    return gState.script.call("SetLinearCalibModeMatrix " + std::to_string(mode));
}
SIM_EXPORT int32_t SetLinear3DGammaLUT(int32_t mode)
{
    return gState.script.call("SetLinear3DGammaLUT " + std::to_string(mode));
}
SIM_EXPORT int32_t GetPresetMode(int32_t* mode)
{
    const int32_t r = gState.script.call("GetPresetMode");
    *mode = gState.presetMode;
    return r;
}
SIM_EXPORT int32_t GetPresetModeName(int32_t mode, char* buffer)
{
    // The temporary string lives until the end of the full expression, so the pointer from c_str()
    // stays valid throughout text().
    return text(("GetPresetModeName " + std::to_string(mode)).c_str(), gState.presetName, buffer);
}
