// The naming rules of a proof's channels: short ids of the process channels, which channels
// are spot channels, and the parts of a name around its "*". The channels panel, the
// measurement's certification and the spot adjustment all read channels by them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The short id of a process channel at its usual place ("C", "M", "Y", "K"; "Red",
// "Green", "Blue"); every other name comes back unchanged.
std::string makeChannelId(int32_t index, const std::string& name);
// Whether the channel at `index` is a spot channel: a process name at its usual place is
// not; otherwise a channel inside the profile's channels is a spot channel exactly when
// the profile does not place it, and every channel beyond is one.
bool isChannelSpot(int32_t index, const std::string& name, int32_t profileChannelCount,
                   const std::vector<int32_t>& profileChannelPositions);
// The parts before and after the last "*" of a name; the whole name and "" without one.
std::pair<std::string, std::string> deconstructChannelName(const std::string& name);
