// Small profiles for the colour-management layer's tests, built with Little CMS.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace lcms_test {

using Bytes = std::vector<uint8_t>;

// sRGB as Little CMS builds it, with extra tags stored raw (file-order bytes) and an
// optional description.
Bytes srgbProfile(const std::map<uint32_t, Bytes>& rawTags = {}, const std::string& description = "");
// A "vcgt" table (file order): three channels of 256 16-bit entries, entry(channel, i).
Bytes vcgtTag(uint16_t (*entry)(int channel, int i));
// A "text" tag with the given text, without a terminating NUL (as "pQOR" is stored).
Bytes textTag(const std::string& text);
// The path of Debian's ghostscript CMYK profile.
std::string cmykProfilePath();
void writeFile(const std::string& path, const Bytes& bytes);
Bytes readFile(const std::string& path);
// The raw bytes of a tag as they lie in a profile file; empty when absent.
Bytes rawTag(const Bytes& profile, uint32_t sig);

} // namespace lcms_test
