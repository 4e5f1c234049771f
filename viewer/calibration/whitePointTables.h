// Video look-up tables of a display scaled per channel: the display profile's "vcgt" table
// read raw, scaled by the factors of a corrected white and loaded into the display's CRTC.
// The viewer applies stored metamerism targets through the hook installed here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace whitePointTables {

// The "vcgt" form read here: its 18-byte header (type signature, reserved word, table
// type 0, three channels, 256 entries, 2 bytes each), then red, green and blue tables of
// 256 big-endian 16-bit entries.
constexpr size_t kVcgtHeaderBytes = 18;
constexpr size_t kVcgtEntries = 256;
constexpr size_t kVcgtTableBytes = kVcgtHeaderBytes + 3 * kVcgtEntries * 2;

using VideoTable = std::array<uint16_t, 3 * kVcgtEntries>;

// Reads a raw "vcgt" tag (file order) into table (native order). False, leaving table
// alone, for a tag shorter than the header and the three tables, and for any other form
// (formula, other channel count, entry count or entry size).
bool readVideoCardGammaTable(const uint8_t* tag, size_t size, VideoTable& table);

// Multiplies each channel's entries by its factor, truncated to an integer and held to
// 0..65535 (a factor above 1 or below 0, or not a number, cannot wrap an entry around).
void scaleVideoCardGammaTable(VideoTable& table, float red, float green, float blue);

// What scaleVideoLUTs did.
enum class scaleResult {
    loaded,      // the scaled tables are in the display
    notApplied,  // apply was false
    noProfile,   // the display's profile could not be read
    noTable,     // the profile has no "vcgt"
    unsupported, // the "vcgt" is not three tables of 256 16-bit entries
    loadFailed,  // the display refused the tables
};

// Scales the video look-up tables of the display's current profile by the factors and
// loads them into the display.
scaleResult scaleVideoLUTs(int32_t displayIndex, float red, float green, float blue, bool apply);

// Loads three consecutive tables of 256 values (red, green, blue; byte-swapped first with
// swapBytes) into the display, each value / 65535 and at most 1. False when the display
// refused them.
bool setVideoLUTs(int32_t displayIndex, const uint16_t* values, bool swapBytes);

// Installs scaleVideoLUTs as the metamerism targets' way to the display.
void installMetamerismHook();

} // namespace whitePointTables
