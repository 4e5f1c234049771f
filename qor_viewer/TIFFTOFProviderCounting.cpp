// Counting the source tiles of a tile folder's current level that are not on disk yet, for
// the optimised-caching stepper's download phase.
#include "qor_viewer/TIFFTOFProvider.h"

#include "qor_2D/Bitmap.h"

#include <sys/stat.h>

bool TIFFTOFProvider::countRequiredAndMissingTiles(Bitmap* target, int32_t& required, int32_t& missing, bool record)
{
    required = 0;
    missing = 0;
    const int32_t width = imageWidth();
    const int32_t height = imageHeight();
    if (!target || target->width < width || target->height < height || target->samplesPerPixel != mSamplesPerPixel ||
        int32_t(target->bitsPerSample) != mBitsPerSample)
        return false;
    if (mTileSize <= 0)
        return true;
    for (int32_t y = 0; y < height; y += mTileSize) {
        for (int32_t x = 0; x < width; x += mTileSize) {
            ++required;
            // The folder's own naming: a folder of either layout counts what it holds.
            const std::string path = tilePath(x, y);
            struct stat st {};
            if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                continue;
            ++missing;
            // Appended as found (the caller clears the list first): a large level must not
            // cost a search of the list per tile.
            if (record)
                mFailedTiles.push_back(path);
        }
    }
    return true;
}
