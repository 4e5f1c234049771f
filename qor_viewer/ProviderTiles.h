// What the file providers share: tiles and whole levels cut from a pyramid held in memory,
// and the answers that follow from the sample layout alone.
#pragma once

#include <cstdint>

#include "qor_2D/Bitmap.h"
#include "qor_2D/Mipmap.h"

namespace provider_tiles {

// Copies the tileSize x tileSize block at (x, y) of the pyramid's current level into the
// top-left corner of `bitmap`, clipped to both. The bitmap must have the samples and bits the
// provider answers.
bool readMipmapTile(const Mipmap& mipmap, int32_t tileSize, int32_t x, int32_t y, Bitmap& bitmap, int32_t samples,
                    int32_t bits);
// Makes `bitmap`, which has the current level's size and a buffer, a copy of that level.
bool copyMipmapLevel(const Mipmap& mipmap, Bitmap& bitmap);
// The rows a band read covers: `count` from `first` (0: to the bottom), clipped to the image;
// 0 for a band that starts below it.
uint32_t rowsToRead(uint32_t height, uint32_t first, uint32_t count);
// The value of a full sample: 2^bits, or -1 for float samples.
float maxValFor(int32_t bits);
// Whether the last sample is transparency, by count: 4 without CMYK, 5 with it, or 2.
bool hasAlpha(int32_t samples, bool cmyk, bool nColor);

} // namespace provider_tiles
