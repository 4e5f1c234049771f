// What the display profile code uses of the monitor plug-ins and of the calibrator, in
// the least form those give it: the linear video table, the stored-preference read and
// the keys of the calibration targets text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Loads a linear video look-up table (three channels of 256 entries, entry i = i × 257)
// into the display with that identifier. Failures are logged, not returned.
void Util_linearizeVideoLUT(int displayID, int unused = 0);

// The calibrator's string preference read: preferences are not stored yet, so every
// read gives the default.
std::string calibratorPrefReadStr(const char* key, const char* defaultValue);

// The keys of the calibration targets text ("pQOR"), in the order the calibrator
// writes them.
extern const char* const kCalibTargetDataKeys[];
extern const size_t kCalibTargetDataKeyCount;
