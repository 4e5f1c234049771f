// The software tile renderer: converts a cached source tile of device values (grey, RGB
// or Lab, CMYK) to display RGB, or to CIELAB, by interpolation in the profile's XYZ map,
// the display matrix and the display's correction curves. Set-up is the base's.
#pragma once

#include "qor_tile/TileRenderer.h"

class TileRenderer_CPU : public virtual TileRenderer {
public:
    TileRenderer_CPU();
    ~TileRenderer_CPU() override;

    bool isGPU() override { return false; }
    // False, with the output untouched, when the tile, the engine, its correction table or
    // the profile's map is missing, the output is not one plane of the tile, or the single
    // channel view has no "Single" ramp. Tiles that need the spot routes are refused too.
    bool renderTileWithIDIntoBitmap(const char* tileID, Bitmap** output, bool lab) override;
};
