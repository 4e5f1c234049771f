// The channels panel's read-outs under the cursor: the mouse-moved callback the panel
// registers on the viewer's layout while it is shown, which reads the image view's pixel
// description into the rows.
#pragma once

#include "viewer/core/pixelDescription.h"

#include <cstddef>
#include <memory>

class qorImg;
class qorImagesLayout;
class qorUIGroup;

// The layout calls it with the image item under the cursor and the view position.
void imgMouseMoved4Channel_Callback(std::shared_ptr<qorUIGroup> group, std::shared_ptr<qorImg> img, int x, int y);
// The layout calls it after a frame has read one of its live Lab stores: the Lab line shows
// the reading the last move asked for.
void imgReading4Channel_Callback(std::shared_ptr<qorUIGroup> group, qorImagesLayout& layout, size_t store);
