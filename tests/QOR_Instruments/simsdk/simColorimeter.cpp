// The simulated colorimeter library (see simColorimeter.h).
#include "simsdk/simColorimeter.h"

#include "platform/vendorsdk/i1d3Sdk.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

// C linkage keeps the routine names unmangled, so a dlsym lookup finds them by their plain names;
// default visibility exports them even when the library is built with hidden symbols.
#define SIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Allocated once and never deleted or replaced: simColorimeter_reset assigns through the pointer,
// so an address a test got from simColorimeter_state stays valid across resets.
simColorimeter* gState = new simColorimeter;

simColorimeter& sim() { return *gState; }

void logCall(const std::string& text) { sim().calls.push_back(text); }

// Takes one queued result per call, and answers with success once the queue is empty. The caller
// passes its own success code because the families differ: 0 for i1d3, 1 for Datacolor. With {5,
// 0} queued for i1d3DeviceOpen, the first call gives 5, the second 0, and later ones the default
// again.
int32_t scripted(const char* routine, int32_t success)
{
    auto found = sim().results.find(routine);
    if (found == sim().results.end() || found->second.empty())
        return success;
    const int32_t result = found->second.front();
    found->second.pop_front();
    return result;
}

// %g keeps six significant digits and drops trailing zeros, so 2.0 is logged as "2" and 0.5 as
// "0.5". Text compared with the call log has to use the same form.
std::string number(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The next reading of a queue: scripted in turn, then the last one again, moved by the drift.
simColorimeter::Reading nextReading(std::deque<simColorimeter::Reading>& queue, simColorimeter::Reading& last,
                                    bool& any, int32_t success)
{
    if (!queue.empty()) {
        last = queue.front();
        queue.pop_front();
        any = true;
        return last;
    }
    // The drift is added to the stored reading, so it accumulates: after a last Y of 100 with a
    // drift of 0.5, the repeats give 100.5, then 101. A repeat also reports success, even if the
    // last scripted reading was a failure. Before anything was scripted, the initial reading comes
    // back unmoved.
    if (any) {
        last.b += sim().drift;
        last.result = success;
    }
    return last;
}

// ---- reading a program's screen
//
// Loaded by a program in place of the vendor's library (under the vendor's file name), the
// simulated instrument has no test to script it. With SIMCOLORIMETER_SCREEN naming a file, a
// reading looks at the screen instead: the mean colour of a box of the root window, turned
// into XYZ by the display model the file describes. With the line "ramp" each pixel goes
// through the gamma ramp of the output under the box first, as the light of a real display
// does: a calibration that loads a ramp sees its effect. The file (written by the test, and read
// again at every reading, so the box can follow the window) holds
//     box LEFT TOP WIDTH HEIGHT
//     black X Y Z
//     channel C LEVEL X Y Z      (768 lines: what channel C alone at LEVEL adds to the black)
//     ramp                       (optional: read through the output's gamma ramp)
// A reading without the file, or without a box on the screen, fails.
struct ScreenModel {
    int left = 0, top = 0, width = 0, height = 0;
    bool throughRamp = false;
    double black[3] = {0, 0, 0};
    // Indexed by channel, level, then X, Y or Z. At 3 * 256 * 3 doubles it takes 18432 bytes.
    double channel[3][256][3] = {};
};

bool readScreenModel(const char* path, ScreenModel& model)
{
    std::ifstream in(path);
    std::string line;
    bool box = false;
    int levels = 0;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "ramp") {
            model.throughRamp = true;
        } else if (word == "box") {
            // True only if all four numbers parse; a truncated box line makes the whole model
            // unusable.
            box = bool(words >> model.left >> model.top >> model.width >> model.height);
        } else if (word == "black") {
            words >> model.black[0] >> model.black[1] >> model.black[2];
        } else if (word == "channel") {
            int c = -1, level = -1;
            double v[3];
            // The values go into a temporary first and the indices are checked before use, so a
            // malformed or out-of-range line neither touches the table nor counts towards the 768.
            if (words >> c >> level >> v[0] >> v[1] >> v[2] && c >= 0 && c < 3 && level >= 0 && level < 256) {
                std::memcpy(model.channel[c][level], v, sizeof v);
                ++levels;
            }
        }
    }
    // 768 is 3 channels of 256 levels. A file caught while it is still being written falls short
    // of that count and is refused, instead of giving a colour from a partly filled table.
    return box && model.width > 0 && model.height > 0 && levels == 768;
}

// The gamma ramp of the CRTC that shows the point, each channel as 256 levels on the scale
// 0 to 255; a straight ramp where the server has none or none is wanted.
struct ScreenRamp {
    double level[3][256];
};

void readRamp(Display* display, int x, int y, bool wanted, ScreenRamp& ramp)
{
    // The straight ramp is written first, so each early return below leaves a usable table, and
    // nothing survives from an earlier call that used the same storage.
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            ramp.level[c][i] = i;
    if (!wanted)
        return;
    int eventBase = 0, errorBase = 0;
    if (!XRRQueryExtension(display, &eventBase, &errorBase))
        return;
    // The Current variant returns the configuration the server already knows and doesn't make it
    // probe the outputs again, which matters as this runs at every screen reading.
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    if (!resources)
        return;
    for (int i = 0; i < resources->ncrtc; ++i) {
        XRRCrtcInfo* info = XRRGetCrtcInfo(display, resources, resources->crtcs[i]);
        // Worked out before the info is freed below. A CRTC with mode None is switched off. The
        // right and bottom edges are exclusive: an output 1920 wide at x 0 covers 0 to 1919, so a
        // point at 1920 belongs to its neighbour.
        const bool shows = info && info->mode != None && x >= info->x && y >= info->y &&
                           x < info->x + int(info->width) && y < info->y + int(info->height);
        if (info)
            XRRFreeCrtcInfo(info);
        if (!shows)
            continue;
        const int size = XRRGetCrtcGammaSize(display, resources->crtcs[i]);
        if (size >= 2)
            if (XRRCrtcGamma* gamma = XRRGetCrtcGamma(display, resources->crtcs[i])) {
                const unsigned short* channels[3] = {gamma->red, gamma->green, gamma->blue};
                // Picks the ramp entry for each 8-bit level by integer scaling, then brings the
                // 16-bit value to 0 to 255. With 1024 entries, level 128 reads entry 128 * 1023 /
                // 255 = 513, and an entry of 65535 becomes 255. With 256 entries the index is the
                // level itself.
                for (int c = 0; c < 3; ++c)
                    for (int level = 0; level < 256; ++level)
                        ramp.level[c][level] = channels[c][level * (size - 1) / 255] * 255.0 / 65535.0;
                XRRFreeGamma(gamma);
            }
        // The first CRTC showing the point decides, even if it has no usable ramp; the straight
        // one then stays. Leaving by break still reaches the release of the resources.
        break;
    }
    XRRFreeScreenResources(resources);
}

// The mean colour of the box on the root window of DISPLAY (through the output's ramp when
// the model asks for it).
bool meanScreenColour(const ScreenModel& model, double rgb[3])
{
    // A null name means the display named by DISPLAY. Each reading opens its own connection and
    // closes it again on the common path at the end.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    static ScreenRamp ramp;
    // The centre of the box selects the output, so a box that spans two outputs is read through
    // one ramp.
    readRamp(display, model.left + model.width / 2, model.top + model.height / 2, model.throughRamp, ramp);
    XImage* image = XGetImage(display, DefaultRootWindow(display), model.left, model.top, unsigned(model.width),
                              unsigned(model.height), AllPlanes, ZPixmap);
    bool ok = false;
    if (image) {
        // The ramp is applied to each pixel before averaging, because a curved ramp gives another
        // result the other way round. For a box half at 0 and half at 255 under a squared curve,
        // the mean light is 127.5, while the curve taken at the mean level would give about 64.
        double sum[3] = {0, 0, 0};
        for (int y = 0; y < model.height; ++y)
            for (int x = 0; x < model.width; ++x) {
                // Pixels are taken as 8 bits per channel with red in bits 16 to 23: 0x336699 gives
                // 51, 102 and 153.
                const unsigned long pixel = XGetPixel(image, x, y);
                sum[0] += ramp.level[0][(pixel >> 16) & 0xff];
                sum[1] += ramp.level[1][(pixel >> 8) & 0xff];
                sum[2] += ramp.level[2][pixel & 0xff];
            }
        const double n = double(model.width) * double(model.height);
        for (int c = 0; c < 3; ++c)
            rgb[c] = sum[c] / n;
        ok = true;
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return ok;
}

// XYZ of the screen under the box; false when there is nothing to read.
bool readScreen(double xyz[3])
{
    const char* path = std::getenv("SIMCOLORIMETER_SCREEN");
    // An empty variable counts as unset, the same test as in screenSourceSet.
    if (!path || !*path)
        return false;
    static ScreenModel model; // large: kept out of the stack
    double rgb[3];
    if (!readScreenModel(path, model) || !meanScreenColour(model, rgb))
        return false;
    // Light adds up: each of X, Y and Z is the black plus what the three channels contribute on
    // their own. The output is first written here, so a failed reading leaves the caller's values
    // alone.
    for (int r = 0; r < 3; ++r) {
        xyz[r] = model.black[r];
        for (int c = 0; c < 3; ++c) {
            // Between the two nearest levels of the channel's table.
            const double at = std::min(std::max(rgb[c], 0.0), 255.0);
            // A mean of 100.25 gives levels 100 and 101 with t = 0.25, hence three quarters of the
            // first and one quarter of the second. At 255 both indices are 255, which keeps the
            // lookup inside the table.
            const int low = int(at), high = std::min(low + 1, 255);
            const double t = at - low;
            xyz[r] += model.channel[c][low][r] * (1 - t) + model.channel[c][high][r] * t;
        }
    }
    return true;
}

// Lets i1d3MeasureXYZ tell an unset screen source, where the scripted values stand, from a screen
// that could not be read, since readScreen returns false for both.
bool screenSourceSet()
{
    const char* path = std::getenv("SIMCOLORIMETER_SCREEN");
    return path && *path;
}

// The starting results are each family's success code, so an unscripted reading succeeds with
// zeros.
simColorimeter::Reading gLastXYZ{0, 0, 0, 0}, gLastAmbient{0, 0, 0, 0}, gLastDC{1, 0, 0, 0};
bool gAnyXYZ = false, gAnyAmbient = false, gAnyDC = false;

} // namespace

SIM_EXPORT simColorimeter* simColorimeter_state() { return gState; }

SIM_EXPORT void simColorimeter_reset()
{
    *gState = simColorimeter{};
    // These live outside the state object and need their own reset; otherwise the last reading of
    // one test case would be repeated in the next.
    gLastXYZ = gLastAmbient = simColorimeter::Reading{0, 0, 0, 0};
    gLastDC = simColorimeter::Reading{1, 0, 0, 0};
    gAnyXYZ = gAnyAmbient = gAnyDC = false;
}

// ---- i1d3

using Handle = void*;
// Only its address matters: it is the handle given out by i1d3GetDeviceHandle and recognised by
// i1d3DeviceOpen.
static int gDevice = 0;

SIM_EXPORT int32_t i1d3Initialize()
{
    logCall("i1d3Initialize");
    const int32_t r = scripted("i1d3Initialize", 0);
    if (r == 0)
        ++sim().initialized;
    return r;
}

SIM_EXPORT int32_t i1d3Destroy()
{
    logCall("i1d3Destroy");
    // Drops the count to zero however many initialisations succeeded, and closes the device with
    // it.
    sim().initialized = 0;
    sim().open = false;
    return 0;
}

SIM_EXPORT uint16_t i1d3GetNumberOfDevices()
{
    logCall("i1d3GetNumberOfDevices");
    return sim().devices;
}

SIM_EXPORT int32_t i1d3GetDeviceHandle(uint32_t index, Handle* handle)
{
    logCall("i1d3GetDeviceHandle " + std::to_string(index));
    // Without a script, an index below the device count succeeds and others give 1. A scripted
    // result overrides that check, and the handle is written only when the final result is 0.
    const int32_t r = scripted("i1d3GetDeviceHandle", index < sim().devices ? 0 : 1);
    if (r == 0 && handle)
        *handle = &gDevice;
    return r;
}

SIM_EXPORT int32_t i1d3DeviceOpen(Handle handle)
{
    logCall("i1d3DeviceOpen");
    const int32_t r = scripted("i1d3DeviceOpen", handle == &gDevice ? 0 : 1);
    // Follows the latest attempt, so a failed open also clears an earlier successful one.
    sim().open = r == 0;
    return r;
}

SIM_EXPORT int32_t i1d3DeviceClose(Handle)
{
    logCall("i1d3DeviceClose");
    sim().open = false;
    return 0;
}

SIM_EXPORT int32_t i1d3SetTargetLCDTime(Handle, double seconds)
{
    logCall("i1d3SetTargetLCDTime " + number(seconds));
    return scripted("i1d3SetTargetLCDTime", 0);
}

SIM_EXPORT int32_t i1d3SetLEDControl(Handle, int32_t mode, int32_t count, double on, double off)
{
    logCall("i1d3SetLEDControl " + std::to_string(mode) + " " + std::to_string(count) + " " + number(on) + " " +
            number(off));
    return scripted("i1d3SetLEDControl", 0);
}

// The record's type is the layer's own: a call through the layer's pointer must meet a
// function of exactly its type.
using SimDeviceInfo = i1d3DeviceInfo;

SIM_EXPORT int32_t i1d3GetDeviceInfo(Handle, SimDeviceInfo* info)
{
    logCall("i1d3GetDeviceInfo");
    // The memset variant leaves no terminator, so a caller has to limit its read to the size of
    // the field. The texts are filled in even when the scripted result is a failure.
    if (sim().fillTexts)
        std::memset(info->name, 'N', sizeof info->name);
    else
        std::snprintf(info->name, sizeof info->name, "%s", sim().name.c_str());
    info->type = 1;
    return scripted("i1d3GetDeviceInfo", 0);
}

SIM_EXPORT int32_t i1d3GetSerialNumber(Handle, char* text)
{
    logCall("i1d3GetSerialNumber");
    // The caller's buffer must hold at least 32 bytes in both branches.
    if (sim().fillTexts)
        std::memset(text, 'S', 32);
    else
        std::snprintf(text, 32, "%s", sim().serialNumber.c_str());
    return scripted("i1d3GetSerialNumber", 0);
}

SIM_EXPORT int32_t i1d3GetCalibrationList(Handle, int32_t* count, i1d3Calibration* records)
{
    logCall("i1d3GetCalibrationList");
    auto* list = reinterpret_cast<uint8_t*>(records);
    const auto& names = sim().calibrations;
    // Records are 760 bytes apart with a 232-byte name at offset 528, which ends exactly at the
    // record's end; the second name starts at byte 1288. At most 64 records are written, and only
    // their names. The reported count is set separately, so it can be larger than the number of
    // names filled in.
    for (size_t i = 0; i < names.size() && i < 64; ++i) {
        char* name = reinterpret_cast<char*>(list + i * 760 + 528);
        if (sim().fillTexts)
            std::memset(name, 'C', 232);
        else
            std::snprintf(name, 232, "%s", names[i].c_str());
    }
    *count = sim().calibrationCount >= 0 ? sim().calibrationCount : int32_t(names.size());
    return scripted("i1d3GetCalibrationList", 0);
}

SIM_EXPORT int32_t i1d3GetCalibration(Handle, i1d3Calibration* active)
{
    logCall("i1d3GetCalibration");
    // The first entry of the list stands for the active calibration, with an empty name if the
    // list is empty. A file set through i1d3SetCalibrationFromFile doesn't change it.
    auto* record = reinterpret_cast<uint8_t*>(active);
    std::snprintf(reinterpret_cast<char*>(record + 528), 232, "%s",
                  sim().calibrations.empty() ? "" : sim().calibrations.front().c_str());
    return scripted("i1d3GetCalibration", 0);
}

SIM_EXPORT int32_t i1d3SetCalibrationFromFile(Handle, const char* path)
{
    logCall(std::string("i1d3SetCalibrationFromFile ") + path);
    // Opened only to see that the path can be read; the content is not looked at. An unreadable
    // path answers 2 unless a result is scripted.
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return scripted("i1d3SetCalibrationFromFile", 2);
    std::fclose(file);
    // Stored before the scripted result is taken, so a refused file is recorded too. The
    // measurement mode below is stored only on success.
    sim().calibrationFile = path;
    return scripted("i1d3SetCalibrationFromFile", 0);
}

SIM_EXPORT int32_t i1d3SetMeasurementMode(Handle, int32_t mode)
{
    logCall("i1d3SetMeasurementMode " + std::to_string(mode));
    const int32_t r = scripted("i1d3SetMeasurementMode", 0);
    if (r == 0)
        sim().measurementMode = mode;
    return r;
}

SIM_EXPORT int32_t i1d3ReadDiffuserPosition(Handle, uint8_t* position)
{
    logCall("i1d3ReadDiffuserPosition");
    *position = sim().diffuser;
    return scripted("i1d3ReadDiffuserPosition", 0);
}

SIM_EXPORT int32_t i1d3MeasureXYZ(Handle, double* xyz)
{
    logCall("i1d3MeasureXYZ");
    // The queue advances even when a source or the screen supplies the values, so a scripted
    // failure can still be placed at a chosen reading.
    simColorimeter::Reading r = nextReading(sim().xyz, gLastXYZ, gAnyXYZ, 0);
    xyz[0] = r.a;
    xyz[1] = r.b;
    xyz[2] = r.c;
    // A source function takes precedence over the screen, and both are skipped when the scripted
    // result is a failure. If the screen can't be read, the result becomes 1 and xyz keeps the
    // scripted values.
    if (sim().source && r.result == 0)
        sim().source(xyz);
    else if (!sim().source && screenSourceSet() && r.result == 0 && !readScreen(xyz))
        r.result = 1;
    // Failed readings count too. The callback gets 1 for the first reading after a reset and runs
    // once the values are in place.
    const int reading = ++sim().xyzReads;
    if (sim().onReading)
        sim().onReading(reading);
    return r.result;
}

#ifndef SIM_COLORIMETER_PARTIAL
// Left out when SIM_COLORIMETER_PARTIAL is defined, so a lookup by name finds nothing. Ambient
// readings don't raise xyzReads or call onReading.
SIM_EXPORT int32_t i1d3MeasureAmbient(Handle, double* reading)
{
    logCall("i1d3MeasureAmbient");
    simColorimeter::Reading r = nextReading(sim().ambient, gLastAmbient, gAnyAmbient, 0);
    reading[0] = r.a;
    reading[1] = r.b;
    reading[2] = r.c;
    return r.result;
}
#endif

// ---- Datacolor: DC_, DCX_ and DC24_ share one state.

namespace {

// The prefix builds both the log text and the script key, so "DC24_Startup" can be scripted apart
// from "DC_Startup" although both change the same state. A non-null buffer must have room for 64
// bytes.
int32_t dcStartup(const char* prefix, uint8_t* buffer, int32_t value)
{
    logCall(std::string(prefix) + "Startup " + std::to_string(value));
    if (buffer)
        std::memset(buffer, 0, 64);
    const int32_t r = scripted((std::string(prefix) + "Startup").c_str(), 1);
    if (r == 1) {
        sim().started = true;
        sim().startupValue = value;
    }
    return r;
}

int32_t dcShutdown(const char* prefix)
{
    logCall(std::string(prefix) + "Shutdown");
    sim().started = false;
    return 1;
}

int32_t dcUseCalibration(const char* prefix, int32_t calibration)
{
    logCall(std::string(prefix) + "UseCalibration " + std::to_string(calibration));
    // Recorded whatever the scripted result, so a test can see which calibration was asked for
    // even if it was refused.
    sim().calibration = calibration;
    return scripted((std::string(prefix) + "UseCalibration").c_str(), 1);
}

int32_t dcReadAmbient(const char* prefix, uint16_t* level)
{
    logCall(std::string(prefix) + "ReadAmbientLightLevel");
    // The result comes from the queued pair and not from the scripted results by routine name.
    // Unlike the other readings, the last one isn't repeated.
    std::pair<int32_t, uint16_t> next{1, 0};
    if (!sim().ambientLevels.empty()) {
        next = sim().ambientLevels.front();
        sim().ambientLevels.pop_front();
    }
    *level = next.second;
    return next.first;
}

// Marked as possibly unused because the partial build leaves out all of its callers.
[[maybe_unused]] int32_t dcGetXYZ(const char* prefix, int64_t* X, int64_t* Y, int64_t* Z)
{
    logCall(std::string(prefix) + "GetXYZ");
    simColorimeter::Reading r = nextReading(sim().dcxyz, gLastDC, gAnyDC, 1);
    double xyz[3] = {r.a, r.b, r.c};
    // A source gives plain units, while scripted readings are already in thousandths, so only the
    // former are scaled: 120.5 becomes 120500. The conversion to integers below drops any
    // remaining fraction.
    if (sim().source && r.result == 1) {
        sim().source(xyz);
        for (double& v : xyz)
            v *= 1000.0;
    }
    *X = int64_t(xyz[0]);
    *Y = int64_t(xyz[1]);
    *Z = int64_t(xyz[2]);
    const int reading = ++sim().xyzReads;
    if (sim().onReading)
        sim().onReading(reading);
    return r.result;
}

int32_t dcDetailedError(const char* prefix, uint8_t* systemError)
{
    logCall(std::string(prefix) + "GetDetailedError");
    // The caller may pass null to get the detailed error alone. Reading the codes doesn't clear
    // them.
    if (systemError)
        *systemError = sim().systemError;
    return sim().detailedError;
}

} // namespace

SIM_EXPORT int32_t DC_Startup(uint8_t* b, int32_t v) { return dcStartup("DC_", b, v); }
SIM_EXPORT int32_t DC_Shutdown() { return dcShutdown("DC_"); }
SIM_EXPORT int32_t DC_SetLED(int32_t mode, int32_t level)
{
    logCall("DC_SetLED " + std::to_string(mode) + " " + std::to_string(level));
    return 1;
}
SIM_EXPORT int32_t DC_UseCalibration(int32_t c) { return dcUseCalibration("DC_", c); }
SIM_EXPORT int32_t DC_WriteAmbientLightControlRegVal(int32_t value)
{
    logCall("DC_WriteAmbientLightControlRegVal " + std::to_string(value));
    return scripted("DC_WriteAmbientLightControlRegVal", 1);
}
SIM_EXPORT int32_t DC_ReadAmbientLightLevel(uint16_t* l) { return dcReadAmbient("DC_", l); }
SIM_EXPORT int32_t DC_GetDetailedError(uint8_t* s) { return dcDetailedError("DC_", s); }

SIM_EXPORT int32_t DCX_Startup(uint8_t* b, int32_t v) { return dcStartup("DCX_", b, v); }
SIM_EXPORT int32_t DCX_Shutdown() { return dcShutdown("DCX_"); }
SIM_EXPORT int32_t DCX_UseCalibration(int32_t c) { return dcUseCalibration("DCX_", c); }
SIM_EXPORT int32_t DCX_ReadAmbientLightLevel(uint16_t* l) { return dcReadAmbient("DCX_", l); }
#ifndef SIM_COLORIMETER_PARTIAL
SIM_EXPORT int32_t DCX_GetXYZ(int64_t* X, int64_t* Y, int64_t* Z) { return dcGetXYZ("DCX_", X, Y, Z); }
SIM_EXPORT int32_t DC_GetXYZ(int32_t argument, int64_t* X, int64_t* Y, int64_t* Z)
{
    // Stored before the reading is taken, so an onReading callback already sees this call's
    // argument.
    sim().xyzArgument = argument;
    return dcGetXYZ("DC_", X, Y, Z);
}
// The three GetXYZ routines draw from one queue, so mixed calls take successive readings from it.
SIM_EXPORT int32_t DC24_GetXYZ(int64_t* X, int64_t* Y, int64_t* Z) { return dcGetXYZ("DC24_", X, Y, Z); }
#endif
SIM_EXPORT int32_t DCX_GetDetailedError(uint8_t* s) { return dcDetailedError("DCX_", s); }

SIM_EXPORT int32_t DC24_Startup(uint8_t* b, int32_t v) { return dcStartup("DC24_", b, v); }
SIM_EXPORT int32_t DC24_Shutdown() { return dcShutdown("DC24_"); }
SIM_EXPORT int32_t DC24_UseCalibration(int32_t c) { return dcUseCalibration("DC24_", c); }
SIM_EXPORT int32_t DC24_ReadAmbientLightLevel(uint16_t* l) { return dcReadAmbient("DC24_", l); }
SIM_EXPORT int32_t DC24_GetDetailedError(uint8_t* s) { return dcDetailedError("DC24_", s); }
