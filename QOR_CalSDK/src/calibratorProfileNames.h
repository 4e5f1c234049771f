// Display profile names made from the display and the calibration targets, so that the
// profile a set of targets calls for can be found again.
#pragma once

#include <string>

class qorCalibrationParameters;

// The profile text of a name and the targets, the name as it is followed by the
// illuminant, primaries, luminance, gamma and relative black tokens.
std::string qorTargetsProfileString(const std::string& name, const qorCalibrationParameters& targets);

// The profile base name (no extension) for the display named displayName at display
// index displayIndex and the targets: the name (made safe as one file-name component
// and given its index suffix when it has none), the illuminant, primaries, luminance,
// gamma and relative black tokens.
std::string qorDisplayProfileBaseName(const std::string& displayName, int displayIndex,
                                      const qorCalibrationParameters& targets);
// The date text appended to profile names: the current UTC date and time with every
// ":" replaced by "." ("2026-12-17T15.30.00Z").
std::string qorProfileNameDateText();
