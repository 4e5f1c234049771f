// The software tile renderer: converts a cached source tile of device values (grey, RGB
// or Lab, CMYK, CMYK with spot channels, spot channels alone, or n-colour) to display RGB,
// or to CIELAB, by interpolation in the profile's XYZ map (or, where spot inks print, by
// the spectral overprint model), the display matrix and the display's correction curves.
// Set-up is the base's; a conversion reads the shared maps and pools and writes none.
#pragma once

#include <string>
#include <vector>

#include "qor_tile/TileRenderer.h"

class TileRenderer_CPU : public virtual TileRenderer {
public:
    TileRenderer_CPU();
    ~TileRenderer_CPU() override;

    bool isGPU() override { return false; }
    // False, with the output untouched, when the tile, the engine, its correction table or
    // the profile's map is missing, the output is not one plane of the tile, or the single
    // channel view has no "Single" ramp; false too when spot ink needs the spectral map and
    // the profile has none (pixels written before stay).
    // A converted display tile (not a CIELAB one) is also kept in the rendered-tile cache
    // while that is on.
    bool renderTileWithIDIntoBitmap(const char* tileID, Bitmap** output, bool lab) override;

    // A new bitmap (the caller's) whose channel i is the source channel named by letter i of
    // `order` ('a' = 0); '.' or a letter past the source's channels leaves it zero. With
    // extra channels the result has one more sample per entry and starts zero; otherwise it
    // starts as a copy of the source. Whole samples are moved at every depth.
    static Bitmap* reorderBitmap(const Bitmap& source, const std::string& order,
                                 const std::vector<int32_t>& extraChannels);

private:
    // The conversion itself (see renderTileWithIDIntoBitmap).
    bool convertTileWithIDIntoBitmap(const char* tileID, Bitmap** output, bool lab);
};
