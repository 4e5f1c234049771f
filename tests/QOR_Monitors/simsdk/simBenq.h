// The state behind the simulated BenQ DNA library: the adapters it lists, what the
// monitor answers, and every page and matrix written, byte for byte. Tests reach it
// through simbenq_state, found with dlsym in the loaded library.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "QOR_Instruments/simsdk/simScript.h"

namespace simsdk {

struct BenqPage {
    std::string routine; // "pre" or "post"
    int page = 0;
    int table = 0; // table (pre-gamma) or channel
    std::vector<uint8_t> bytes;
};

struct BenqState {
    Script script;
    std::vector<uint64_t> handles;
    uint64_t open = 0;
    // Display-name answers per adapter, in order; the last one repeats.
    std::map<uint64_t, std::deque<std::string>> names;
    std::string serial = "ABC1234567890";
    std::string scalerID = "RTD2796";
    std::string firmware = "V002_20160726";
    std::string presetName = "Calibration 1";
    uint8_t lutInfo[38] = {};
    std::map<int, int> picture; // picture adjustments by item
    int presetMode = 0;
    int input = 2;
    std::vector<BenqPage> pages;
    std::vector<std::vector<uint8_t>> matrices;

    void reset() { *this = BenqState(); }
};

} // namespace simsdk
