// A pyramid of half-size bitmaps over one base image, built level by level on demand, so
// that a whole image read into memory can be served as tiles at several zoom levels.
#pragma once

#include <cstdint>
#include <vector>

#include "qor_2D/Bitmap.h"

class Mipmap {
public:
    // Takes ownership of `base` as level 0.
    Mipmap(Bitmap* base, int32_t tileSize);
    Mipmap(const Mipmap&) = delete;
    Mipmap& operator=(const Mipmap&) = delete;
    virtual ~Mipmap();

    // Builds the missing levels up to `level` and makes it current. False for a level outside
    // the pyramid (below 0 or not below `levelCount`), with nothing changed.
    bool setCurrentLevel(int32_t level);

    std::vector<Bitmap*> levels;
    int32_t levelCount = 1;
    int32_t currentLevel = 0;
    int32_t currentWidth = 0;
    int32_t currentHeight = 0;
};
