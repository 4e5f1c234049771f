// Serves one TIFF file as tiles: a tiled file, or a strip file within the caller's size, is
// read on demand through a reader that stays open (its directories are the levels); a larger
// strip file is read once and cut from a pyramid of halved copies.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "qor_2D/Mipmap.h"
#include "qor_2D/TIFFInput.h"
#include "qor_viewer/QORImageProvider.h"

class TIFFTilesProvider : public QORImageProvider {
public:
    // Tiles cut from a strip file read whole.
    static constexpr int32_t kMipmapTileSize = 256;

    TIFFTilesProvider() = default;
    ~TIFFTilesProvider() override;

    using QORImageProvider::readDataForTileAt;

    bool initWithContentsOfFile(const std::string& path, int32_t maxWidth, int32_t maxHeight) override;
    std::string reasonForInitFailure() override { return mReason; }
    bool isImageTiled() override;
    int32_t imageWidth() override;
    int32_t imageHeight() override;
    int32_t tileWidth() override;
    int32_t tileHeight() override;
    int32_t levelCount() override;
    int32_t levelIndex() override;
    bool setLevelIndex(int32_t level) override;
    bool readDataForTileAt(int32_t x, int32_t y, Bitmap& bitmap, bool flag) override;
    bool readDataForImageInto(Bitmap& bitmap, uint32_t firstRow, uint32_t rowCount) override;
    int32_t bps() override;
    int32_t spp() override;
    bool hasAlpha() override;
    bool isNColor() override { return false; }
    bool isCMYK() override;
    float dpi() override;
    float maxVal() override;
    bool getICCProfile(const uint8_t*& data, uint64_t& length) override;
    const std::vector<std::string>* getChannelNames() override;
    const std::vector<std::string>* getChannelColors() override;

private:
    // Whether the reader's current directory can be served: within the limits, and with the
    // sample layout of the first directory, which the caller's bitmaps are made for.
    bool currentDirectoryUsable(int32_t samples, int32_t bits);
    void discard();

    std::unique_ptr<TIFFInput> mReader;
    std::string mReason;
    std::unique_ptr<Mipmap> mMipmap;
};
