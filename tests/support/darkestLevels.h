// What a calibration's video table ("vcgt") must keep: the darkest levels apart. Every
// channel never falls, and from entry 0 up through the darkest eighth of the table each
// entry lies above the one below it, so no run of the darkest levels shows as one black.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lumivane_test {

// The raw "vcgt" tag of three channels of 16-bit entries, channel after channel, as
// Little CMS's cmsReadRawTag hands it out; an empty table for any other form.
inline std::vector<std::vector<uint16_t>> vcgtChannels(const std::vector<uint8_t>& tag)
{
    if (tag.size() < 18)
        return {};
    const auto be16 = [&](size_t at) { return uint16_t((tag[at] << 8) | tag[at + 1]); };
    const size_t channels = be16(12), entries = be16(14), bytes = be16(16);
    if (channels != 3 || bytes != 2 || entries < 2 || tag.size() < 18 + channels * entries * 2)
        return {};
    std::vector<std::vector<uint16_t>> out(3, std::vector<uint16_t>(entries));
    for (size_t c = 0; c < 3; ++c)
        for (size_t i = 0; i < entries; ++i)
            out[c][i] = be16(18 + 2 * (c * entries + i));
    return out;
}

// Empty when the table keeps the darkest levels apart, else what breaks the rule first.
inline std::string darkestLevelsBroken(const std::vector<std::vector<uint16_t>>& channels)
{
    static const char* const names[3] = {"red", "green", "blue"};
    if (channels.size() != 3)
        return "not a table of three channels";
    for (size_t c = 0; c < 3; ++c) {
        const std::vector<uint16_t>& t = channels[c];
        const size_t darkest = t.size() / 8;
        for (size_t i = 1; i < t.size(); ++i) {
            if (t[i] < t[i - 1])
                return std::string(names[c]) + " falls at entry " + std::to_string(i) + ": " +
                       std::to_string(t[i - 1]) + " then " + std::to_string(t[i]);
            if (i < darkest && t[i] == t[i - 1]) {
                size_t run = i;
                while (run < t.size() && t[run] == t[i - 1])
                    ++run;
                return std::string(names[c]) + " entries " + std::to_string(i - 1) + " to " + std::to_string(run - 1) +
                       " are all " + std::to_string(t[i - 1]);
            }
        }
    }
    return "";
}

} // namespace lumivane_test
