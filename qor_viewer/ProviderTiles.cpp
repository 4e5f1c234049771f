// Tiles from an in-memory pyramid and the layout answers shared by the file providers.
#include "qor_viewer/ProviderTiles.h"

#include <algorithm>
#include <cmath>

namespace provider_tiles {

namespace {

// Null when the level index is out of range, as with an empty pyramid; both readers below then
// return false.
const Bitmap* currentLevel(const Mipmap& mipmap)
{
    if (mipmap.currentLevel < 0 || size_t(mipmap.currentLevel) >= mipmap.levels.size())
        return nullptr;
    return mipmap.levels[size_t(mipmap.currentLevel)];
}

} // namespace

bool readMipmapTile(const Mipmap& mipmap, int32_t tileSize, int32_t x, int32_t y, Bitmap& bitmap, int32_t samples,
                    int32_t bits)
{
    const Bitmap* level = currentLevel(mipmap);
    if (!level || !bitmap.data || bitmap.samplesPerPixel != samples || int32_t(bitmap.bitsPerSample) != bits)
        return false;
    if (x < 0 || y < 0)
        return false;
    bitmap.copy(0, 0, *level, x, y, tileSize, tileSize);
    return true;
}

bool copyMipmapLevel(const Mipmap& mipmap, Bitmap& bitmap)
{
    const Bitmap* level = currentLevel(mipmap);
    if (!level || !bitmap.data || bitmap.width != level->width || bitmap.height != level->height)
        return false;
    bitmap.copy(*level);
    return true;
}

// A count of 0 asks for all remaining rows; with height 100 and first 90, a count of 20 gives 10.
uint32_t rowsToRead(uint32_t height, uint32_t first, uint32_t count)
{
    if (first >= height)
        return 0;
    // Cannot wrap below zero, since first is less than height here.
    const uint32_t left = height - first;
    return count == 0 ? left : std::min(count, left);
}

// Two to the power of bits, so 8 gives 256, not 255; 32 bits gives -1 instead of a range.
float maxValFor(int32_t bits)
{
    if (bits == 32)
        return -1.0f;
    return std::ldexp(1.0f, bits);
}

// Two samples count as alpha whatever the flags; four do only without CMYK or nColor, and five
// only with CMYK.
bool hasAlpha(int32_t samples, bool cmyk, bool nColor)
{
    return (samples == 4 && !cmyk && !nColor) || (samples == 5 && cmyk) || samples == 2;
}

} // namespace provider_tiles
