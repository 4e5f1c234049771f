// A simulated colorimeter library for the instrument tests: one shared library exporting
// the routines of the i1Display Pro library (i1d3...) and of the Datacolor Spyder
// libraries (DC_, DCX_, DC24_), scripted per case through the state below. The tests load
// it through the same layers as the vendors' libraries, by naming its file in place of
// theirs, and reach the state through simColorimeter_state (looked up with dlsym, so that
// test and layer share the one loaded copy).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct simColorimeter {
    // One reading: the routine's result and three values (i1d3: X, Y, Z or lux, x, y;
    // Datacolor: X, Y, Z in thousandths).
    struct Reading {
        int32_t result;
        double a, b, c;
    };

    // ---- common
    std::vector<std::string> calls;                     // each routine called, with its arguments
    std::map<std::string, std::deque<int32_t>> results; // scripted results per routine, in turn
    // Readings of the display patch in place of the scripted ones (X, Y, Z), when set.
    std::function<void(double xyz[3])> source;

    // ---- i1d3
    uint16_t devices = 1;
    uint8_t diffuser = 0;
    std::string name = "i1Display Pro";
    std::string serialNumber = "SIM-0001";
    bool fillTexts = false; // fill the name and serial-number buffers to the end, unterminated
    std::vector<std::string> calibrations = {"Generic LCD", "RGB LED"};
    int32_t calibrationCount = -1; // reported count when not -1 (may exceed the list)
    std::deque<Reading> xyz;       // i1d3MeasureXYZ, in turn; then the last again, moved by drift
    std::deque<Reading> ambient;   // i1d3MeasureAmbient, in turn; then the last again
    double drift = 0.0;            // added to Y of every repeated reading
    std::string calibrationFile;   // last path given to i1d3SetCalibrationFromFile
    int32_t measurementMode = -1;
    bool open = false;
    int initialized = 0;

    // ---- Datacolor (one state for the three libraries; the calls log their prefix)
    int32_t startupValue = 0;
    bool started = false;
    int32_t calibration = -1;
    std::deque<std::pair<int32_t, uint16_t>> ambientLevels; // (result, level) in turn; then (1, 0)
    std::deque<Reading> dcxyz;                              // GetXYZ in turn; then the last again, moved by drift
    int32_t detailedError = 0;
    uint8_t systemError = 0;
    int32_t xyzArgument = -1; // the first argument of the last DC_GetXYZ
    int xyzReads = 0;         // readings taken, of both families
    // Called at every reading (after it is taken), e.g. to cancel midway.
    std::function<void(int reading)> onReading;

    int count(const std::string& prefix) const
    {
        int n = 0;
        for (const std::string& call : calls)
            if (call.compare(0, prefix.size(), prefix) == 0)
                ++n;
        return n;
    }
};

extern "C" simColorimeter* simColorimeter_state();
// Back to a fresh state.
extern "C" void simColorimeter_reset();
