// Writes an 8-bit Bitmap of one (grey), three (RGB) or four (CMYK) samples as a baseline
// JPEG file through libjpeg, with its resolution in dots per inch.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "qor_2D/Bitmap.h"

class JPEGOutput {
public:
    explicit JPEGOutput(const std::string& path) : path(path) {}

    // True when the whole file was written and took its name. A bitmap that cannot be
    // written (another sample count, another depth, no pixels) is refused before anything
    // is created; a failed write leaves the file at `path` as it was and no partial file.
    bool writeBitmapToFile(const Bitmap& bitmap, int quality, float dpi);
    // The same while the bitmap is still being filled from the top: before rows up to `needed`
    // are compressed, `rowsReady(needed)` is asked how many rows from the top are complete
    // (it may wait for them); an answer below `needed` abandons the file, as a failed write.
    // The bytes written are those of the call above with the finished bitmap.
    bool writeBitmapToFile(const Bitmap& bitmap, int quality, float dpi,
                           const std::function<int32_t(int32_t needed)>& rowsReady);

    std::string path;
};
