// The channels panel's read-outs under the cursor: the mouse-moved callback the panel
// registers on the viewer's layout while it is shown, which reads the image view's pixel
// description into the rows.
#pragma once

#include "viewer/core/pixelDescription.h"

#include <memory>

class qorImg;
class qorUIGroup;

// The layout calls it with the image item under the cursor and the view position.
void imgMouseMoved4Channel_Callback(std::shared_ptr<qorUIGroup> group, std::shared_ptr<qorImg> img, int x, int y);
