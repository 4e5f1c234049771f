// The channels panel's read-outs under the cursor: the pixel description of an image view
// read into channel names and values, and the mouse-moved callback the panel registers
// on the viewer's layout while it is shown.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class qorImg;
class qorUIGroup;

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

// The layout calls it with the image item under the cursor and the view position.
void imgMouseMoved4Channel_Callback(std::shared_ptr<qorUIGroup> group, std::shared_ptr<qorImg> img, int x, int y);
