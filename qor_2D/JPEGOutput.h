// Writes an 8-bit Bitmap of one (grey), three (RGB) or four (CMYK) samples as a baseline
// JPEG file through libjpeg, with its resolution in dots per inch.
#pragma once

#include <string>

#include "qor_2D/Bitmap.h"

class JPEGOutput {
public:
    explicit JPEGOutput(const std::string& path) : path(path) {}

    // True when the whole file was written and took its name. A bitmap that cannot be
    // written (another sample count, another depth, no pixels) is refused before anything
    // is created; a failed write leaves the file at `path` as it was and no partial file.
    bool writeBitmapToFile(const Bitmap& bitmap, int quality, float dpi);

    std::string path;
};
