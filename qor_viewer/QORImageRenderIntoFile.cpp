// Rendering a whole proof image into one picture file for printing: every tile of the level
// that fits the requested size goes through the image's renderer and into one RGB picture,
// which is written as TIFF (LZW) or JPEG only when every tile was there.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "qor_2D/Bitmap.h"
#include "qor_2D/JPEGOutput.h"
#include "qor_2D/TIFFOutput.h"
#include "qor_viewer/QORImage.h"
#include "qor_viewer/QORImageProvider.h"

namespace {

// The first three channels of a converted tile, as 8-bit samples, into the picture at
// (x, y), clipped to both.
void copyTileIntoPicture(const Bitmap& tile, Bitmap& picture, int32_t x, int32_t y)
{
    if (!tile.data || tile.samplesPerPixel < 3)
        return;
    const int32_t width = std::min(tile.width, picture.width - x);
    const int32_t height = std::min(tile.height, picture.height - y);
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* in = tile.data + size_t(row) * size_t(tile.rowBytes);
        uint8_t* out = picture.data + size_t(y + row) * size_t(picture.rowBytes) + size_t(x) * 3;
        for (int32_t col = 0; col < width; ++col, in += tile.bytesPerPixel, out += 3) {
            for (int32_t c = 0; c < 3; ++c) {
                switch (tile.bitsPerSample) {
                case 8: out[c] = in[c]; break;
                case 16: {
                    uint16_t v;
                    std::memcpy(&v, in + 2 * c, 2);
                    out[c] = uint8_t(v >> 8);
                    break;
                }
                default: {
                    // Float tiles carry the 16-bit scale of the renderers' output.
                    float v;
                    std::memcpy(&v, in + 4 * c, 4);
                    const float scaled = std::nearbyint(v / 257.0f);
                    out[c] = uint8_t(std::clamp(scaled, 0.0f, 255.0f));
                    break;
                }
                }
            }
        }
    }
}

} // namespace

bool QORImage::renderIntoFile(const std::string& path, int32_t maxWidth, int32_t maxHeight, int32_t* tileCount,
                              int32_t* missingCount)
{
    if (!mProvider || !mRenderer)
        return false;
    finishProfileSetUp();
    const size_t dot = path.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : path.substr(dot);
    const bool tiff = extension == ".tif" || extension == ".tiff";
    const bool jpeg = extension == ".jpg" || extension == ".jpeg";
    if (!tiff && !jpeg)
        return false;

    int32_t w = mWidth;
    int32_t h = mHeight;
    int32_t level = 0;
    while (w > 2 * maxWidth && h > 2 * maxHeight) {
        w >>= 1;
        h >>= 1;
        ++level;
    }
    mRenderer->mOffscreenEighthWidth = float(w / 8);
    if (!mProvider->setLevelIndex(level)) {
        const int32_t count = mProvider->levelCount();
        mProvider->setLevelIndex(count - 1);
        while (level >= count) {
            w <<= 1;
            h <<= 1;
            --level;
        }
    }
    if (w <= 0 || h <= 0 || mWidth <= 0 || mHeight <= 0)
        return false;
    Bitmap picture;
    picture.setData(w, h, 3, 8, nullptr, true);
    if (!picture.data)
        return false;
    picture.colorType = 2;
    mRenderer->mOffscreenScale = std::min(float(w) / float(mWidth), float(h) / float(mHeight));

    const int32_t tw = mProvider->tileWidth();
    const int32_t th = mProvider->tileHeight();
    const int32_t W = mProvider->imageWidth();
    const int32_t H = mProvider->imageHeight();
    if (tw <= 0 || th <= 0)
        return false;
    mProvider->clearFailedTiles();
    if (tileCount)
        *tileCount = ((H + th - 1) / th) * ((W + tw - 1) / tw);

    auto* outputTile = new Bitmap();
    outputTile->setData(tw, th, 4, 8, nullptr, true);
    int32_t missing = 0;
    bool failed = false;
    const int32_t levelIndex = mProvider->levelIndex();
    for (int32_t y = 0; y < H; y += th) {
        for (int32_t x = 0; x < W; x += tw) {
            char id[64];
            std::snprintf(id, sizeof id, "(%d,%d)_%d", x, y, levelIndex);
            mRenderer->mOffscreenTileOrigin[0] = x;
            mRenderer->mOffscreenTileOrigin[1] = y;
            if (!mRenderer->isInputTileWithIDCached(id)) {
                auto tile = newTileBitmap(*mProvider, tw, th);
                if (!mProvider->readDataForTileAt(x, y, *tile)) {
                    ++missing;
                    failed = true;
                    continue;
                }
                checkReorderBitmapChannels(*tile);
                mRenderer->setBitmapForTileWithID(*tile, id);
            }
            if (failed)
                continue;
            if (!mRenderer->renderTileWithIDIntoBitmap(id, &outputTile, false)) {
                // A tile that does not convert would leave a hole in the print.
                std::fprintf(stderr, "renderIntoFile: tile %s did not convert\n", id);
                failed = true;
                continue;
            }
            copyTileIntoPicture(*outputTile, picture, x, y);
        }
    }
    delete outputTile;

    if (!failed) {
        const float dpi = mProvider->dpi() / float(1 << level);
        bool written = false;
        if (tiff) {
            TIFFOutput writer(path);
            // Ink names describe the picture's own channels only; a CMYK proof's names on
            // an RGB picture would make the file unwritable.
            const auto* names = mProvider->getChannelNames();
            if (names && names->size() == 3)
                writer.inkNames = names;
            written = writer.writeBitmapToFile(picture, 5, dpi, false);
        } else {
            JPEGOutput writer(path);
            written = writer.writeBitmapToFile(picture, 100, dpi);
        }
        if (!written) {
            std::fprintf(stderr, "renderIntoFile: cannot write %s\n", path.c_str());
            failed = true;
        }
    }
    if (missingCount)
        *missingCount = missing;
    return !failed;
}
