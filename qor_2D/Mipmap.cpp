/*
 * Builds a pyramid of bitmaps by averaging each level into one of half size, but only when
 * setCurrentLevel first asks for it. The constructor fixes how many levels may exist; those built
 * stay in levels until the destructor deletes them.
 */
#include "qor_2D/Mipmap.h"

#include "qor_2D/BitmapFilter2x2.h"

#include <algorithm>

Mipmap::Mipmap(Bitmap* base, int32_t tileSize)
{
    levels.push_back(base);
    if (!base)
        return;
    currentWidth = base->width;
    currentHeight = base->height;
    if (tileSize < 1)
        return;
    const int64_t side = std::max(base->width, base->height);
    int64_t d = (side + tileSize - 1) / tileSize;
    if (d >= 2) {
        // One level per halving until the whole image fits in about two tiles.
        int32_t extra = 1;
        // With a longer side of 1000 and tiles of 256, d starts at 4 and drops to 2, so levelCount
        // becomes 3.
        while (d > 2) {
            d = (d + 1) / 2;
            ++extra;
        }
        levelCount = 1 + extra;
    }
}

Mipmap::~Mipmap()
{
    for (Bitmap* level : levels)
        delete level;
}

bool Mipmap::setCurrentLevel(int32_t level)
{
    if (level < 0 || level >= levelCount || !levels[0])
        return false;
    while (int32_t(levels.size()) <= level) {
        Bitmap* parent = levels.back();
        Bitmap* half = BitmapFilter2x2::newHalfSizeAveraged(*parent);
        if (!half)
            return false;
        half->colorType = parent->colorType;
        levels.push_back(half);
    }
    currentLevel = level;
    currentWidth = levels[size_t(level)]->width;
    currentHeight = levels[size_t(level)]->height;
    return true;
}
