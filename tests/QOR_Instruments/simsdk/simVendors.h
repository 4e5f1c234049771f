// The state behind the simulated monitor-vendor libraries (DISCUS colorimeter, NEC display
// control, EIZO monitor control), all exported by one test library "simvendors". Each call
// is logged in the library's script (simScript.h), whose queued results make a routine
// fail; what the devices hold and answer is set here per case. Tests reach the state through
// simvendors_state, found with dlsym in the loaded library.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/vendorsdk/discusSdk.h"
#include "platform/vendorsdk/eizoSdk.h"
#include "platform/vendorsdk/necSdk.h"
#include "simScript.h"

namespace simsdk {

struct DiscusState {
    Script script;
    bool present = true;               // DISCUSopen finds an instrument
    std::vector<std::string> calNames; // by index; missing indexes have no name
    int32_t current = 0;               // DISCUSgetcurrentdevicecal
    int32_t selected = -1;             // the last DISCUSselectdevicecal
    int32_t precision = 0;
    std::deque<int32_t> statuses;              // reading statuses in turn, then 0
    std::deque<std::array<float, 3>> readings; // X, Y, Z in turn; the last one repeats
    std::array<float, 3> last{0.0f, 0.0f, 0.0f};
};

struct NecInterface {
    std::string model, serial, name;
    int64_t left = 0, top = 0, right = 1920, bottom = 1080;
    int32_t usable = 1;
    uint8_t busy = 0;
    int32_t infoResult = 0; // what GetDisplayInterfaceInfo answers
};

struct NecPortion {
    int32_t channel = 0;
    int32_t first = 0;
    int32_t last = 0;
    std::vector<int32_t> values;
};

struct NecState {
    Script script;
    std::vector<NecInterface> interfaces;
    int32_t created = -1; // the index of the monitor instance, -1 while none
    int32_t destroyed = 0;
    int32_t lutMaximum = 65535;
    int32_t lutCount = 1024;
    std::map<int32_t, std::pair<int32_t, int32_t>> vcp; // code -> current, maximum
    std::vector<std::pair<int32_t, int32_t>> sets;      // SetVCP calls: code, value
    std::vector<std::vector<NEC_VCPListEntry>> lists;   // SetGetVCPList calls
    std::vector<NecPortion> portions;                   // table portions written
    std::array<int32_t, 6> primaries{640, 330, 300, 600, 150, 60};
    int32_t maxPortionValues = 0; // the largest value count of a portion
};

struct EizoMonitor {
    std::string serial;
    bool supportsSerial = true;
    bool hasSensor[3] = {false, false, false}; // by sensor kind: swing, front, built-in
    int32_t status[3] = {1, 1, 1};             // 1 parked, 0 in position
    bool supportsType = true, supportsInput = true, supportsColorMode = true;
    int32_t monitorType = 1;
    int32_t inputSource = 30;
    std::vector<int32_t> modes;        // what EnumAvailableColorMode lists
    std::vector<int32_t> modesWithRGB; // colour modes with RGB tables (empty: all)
    std::vector<int32_t> refusedModes; // SetColorMode fails for these
    int32_t colorMode = 0;
    bool lut = true, gain = true, lut3d = true, matrix = true, brightness = true;
    int32_t brightnessMin = 20, brightnessMax = 400, brightnessValue = 120;
    int64_t gainMin = 0, gainMax = 1023;
    int32_t gains[3] = {256, 256, 256};
    uint16_t lutMin = 0, lutMax = 65535;
    std::vector<uint16_t> lutTable = std::vector<uint16_t>(256, 0);
    std::vector<uint16_t> rgbTables[3] = {std::vector<uint16_t>(256, 0), std::vector<uint16_t>(256, 0),
                                          std::vector<uint16_t>(256, 0)};
    std::vector<uint8_t> gridLevels; // the 3-D grid's levels; an 0xFF ends them
    std::vector<uint16_t> table3D;   // the last 3-D table
    std::vector<int32_t> saves;      // Save kinds in turn
    std::vector<uint64_t> patches;   // patch colours passed with readings
    std::vector<int32_t> patchModes; // the mode passed with built-in readings
    // Self-calibration: what the monitor holds and answers, and what was written to it.
    struct SelfCalibration {
        int32_t lutSize = 1024;                                        // GetSelfCalibrationLUTSize
        EM_SelfCalTargetV2 targetV2{};                                 // the target held (read and written)
        EM_SelfCalTarget target{};                                     // the first-version target held
        int32_t targetExtra = 5;                                       // extra value given with the targets
        int32_t setSize = 0, setExtra = 0, setFlags = -1, setKind = 0; // last target write
        int32_t enabledForMode = -1;                                   // colour mode self-calibration was enabled for
        int32_t scheduleMode = 0, scheduleType = kEM_ScheduleDaily;
        EM_SelfCalScheduleV2 scheduleV2{}; // the schedule held (read and written)
        EM_SelfCalSchedule schedule{};     // the first-version schedule read
        int32_t result = 0;                // what the result calls answer
        uint32_t resultDetail = 0;         // second word of the second-version result
        EM_Time time{};                    // time of the last calibration
        int32_t executed = 0;              // ExecuteSelfCalibration calls
    } self;
    // Sensor handles point at these.
    struct Sensor {
        EizoMonitor* monitor = nullptr;
        int kind = 0;
    } sensors[3];
};

struct EizoState {
    Script script;
    bool createOk = true;
    int32_t version = 3;
    std::deque<EizoMonitor> monitors; // stable addresses as monitors are added
    std::deque<std::array<double, 3>> readings;
    std::array<double, 3> last{0.0, 0.0, 0.0};
};

struct VendorsState {
    DiscusState discus;
    NecState nec;
    EizoState eizo;
};

} // namespace simsdk
