// Helpers of the device layer tests: small display profiles with chosen raw tags, a
// calibrator in slot 0 of the table with its engine, and the validation record on the heap.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "QOR_CalSDK/DeviceLayer.h"

namespace devlayer_test {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t sig(const char (&s)[5])
{
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint32_t(uint8_t(s[3]));
}

// Writes an sRGB display profile with the given raw tags (file-order bytes) to path.
void writeProfile(const std::string& path, const std::map<uint32_t, Bytes>& rawTags = {});
// A "vcgt"/"mogt" element in file order: kind 0, then the shape and the entries.
Bytes lutTag(uint16_t channels, uint16_t entries, uint16_t entrySize, const std::vector<uint16_t>& values);
// A "text" element: the header, the text and (unless told otherwise) its NUL.
Bytes textTag(const std::string& text, bool terminated = true);

// A calibrator in slot 0 with its engine opened (the table is emptied afterwards).
struct OpenedCalibrator {
    OpenedCalibrator();
    ~OpenedCalibrator();
    Display_Calibrator* operator->() const { return calibrator; }
    Display_Calibrator& operator*() const { return *calibrator; }
    Display_Calibrator* calibrator = nullptr;
    QOR_DisplayParams params;
};

std::unique_ptr<QOR_ValidationResults> makeResults();

} // namespace devlayer_test
