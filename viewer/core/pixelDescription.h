// The pixel description an image view gives for the point under the cursor, read into its
// channels' names and values. The channels panel shows them and the measurement's sensors
// pick the single inked channel from them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The lines "name=value" of a view's pixel description, in order; the reading stops at a
// line without "=" or with an empty value.
struct pixelDescription {
    std::vector<std::string> names;
    std::vector<std::string> values;
};
pixelDescription parsePixelDescription(const std::string& text);

// The position of the only value that is not the text "0" ("00" and "0.0" count as
// inked); -1 when none or more than one is.
int32_t singleInkedChannel(const std::vector<std::string>& values);
