// Shared by the renderer suites: a renderer that converts no tile itself, for what the
// renderer base keeps (its caches, folders and profile maps).
#pragma once

#include "qor_2D/Bitmap.h"
#include "qor_tile/TileRenderer.h"

namespace tile_test {

class PlainRenderer : public virtual TileRenderer {
public:
    bool renderTileWithIDIntoBitmap(const char*, Bitmap**, bool) override { return false; }
};

} // namespace tile_test
