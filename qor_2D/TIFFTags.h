// Private TIFF tags that the reader and the writer share with libtiff.
#pragma once

#include <cstdint>

namespace qor_tiff {

// TIFF/IT CMYK equivalents of the inks: four 16-bit values per ink.
constexpr uint32_t kTagCMYKEquivalent = 34032;
constexpr uint32_t kTagPhotoshop = 34377;
constexpr uint32_t kTagICCProfile = 34675;

// Teaches libtiff the tags it does not know by itself; once per process, before any open.
void registerPrivateTags();

} // namespace qor_tiff
