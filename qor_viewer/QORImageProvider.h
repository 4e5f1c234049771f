// The tile source behind every proof image: one interface over tile folders, TIFF files and
// whole-image files (PSD, PNG, JPEG), with the defaults that most sources keep, and the
// choice of a source by the end of a file or folder name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qor_2D/Bitmap.h"

// Tile positions are the pixel coordinates of a tile's top-left corner in the current level;
// level 0 is full resolution and every further level halves both sides. Lists and texts
// answered by pointer stay owned by the provider; null means the provider has no such data.
class QORImageProvider {
public:
    QORImageProvider() = default;
    QORImageProvider(const QORImageProvider&) = delete;
    QORImageProvider& operator=(const QORImageProvider&) = delete;
    virtual ~QORImageProvider();

    // What a source's header may ask for. Sources come from the proof server, so a header
    // beyond these is refused before anything is allocated from it.
    static constexpr int32_t kMaxTileSide = 8192;
    static constexpr int32_t kMaxSamplesPerPixel = 32;
    static constexpr int64_t kMaxImageSide = Bitmap::kMaxSide;
    static constexpr uint64_t kMaxImageBytes = Bitmap::kMaxBufferBytes;
    // The reason given for a source whose header is beyond the limits or inconsistent.
    static constexpr const char* kIncorrectMetaDataReason = "Image has problems: incorrect meta data";

    // Whether an image of this shape stays within the limits: sides 1 to kMaxImageSide, 1 to
    // kMaxSamplesPerPixel samples of 8, 16 or 32 bits, at most kMaxImageBytes in one raster.
    // `bytes` (optional) receives the raster's size.
    static bool imageWithinLimits(int64_t width, int64_t height, int64_t samples, int64_t bits,
                                  uint64_t* bytes = nullptr);
    // What keeps a shape beyond those limits, in words for the user; empty when within them.
    static std::string imageLimitsProblem(int64_t width, int64_t height, int64_t samples, int64_t bits);
    // The same for one tile, whose sides are at most kMaxTileSide.
    static bool tileWithinLimits(int64_t width, int64_t height, int64_t samples, int64_t bits);
    // Whether `bitmap` has a buffer laid out as width x height pixels of `samples` samples of
    // `bits` bits, rows packed: what a reader writing straight into it expects.
    static bool bitmapHasShape(const Bitmap& bitmap, int64_t width, int64_t height, int64_t samples, int64_t bits);

    // A new, not yet opened provider for the file or folder `name`, chosen by the end of the
    // name alone (case-insensitive, no dot needed); null for a name of fewer than 5 characters
    // or an ending no provider serves. The caller owns the result and opens it next.
    static QORImageProvider* newBestProviderForFile(const char* name);
    static QORImageProvider* newBestProviderForFile(const std::string& name);

    // Opens the source. A whole-image source larger than maxWidth x maxHeight is served as
    // 256-pixel tiles over a pyramid of its own; within them it is one tile.
    virtual bool initWithContentsOfFile(const std::string& path, int32_t maxWidth, int32_t maxHeight) = 0;
    // The message of the last failed initWithContentsOfFile.
    virtual std::string reasonForInitFailure() = 0;
    virtual const char* autoTileFilename();
    // Keeps `folder` when it can be read; otherwise keeps the old location and answers false.
    virtual bool setResourceLocation(const std::string& folder);
    virtual bool isImageTiled();
    virtual int32_t imageWidth() = 0;
    virtual int32_t imageHeight() = 0;
    virtual int32_t tileWidth() = 0;
    virtual int32_t tileHeight() = 0;
    virtual int32_t levelCount();
    virtual int32_t levelIndex();
    virtual bool setLevelIndex(int32_t level);
    // Reads the tile at (x, y) into `bitmap`, which the caller made tileWidth x tileHeight with
    // spp samples of bps bits; the bitmap's shape never changes, edge tiles included. The
    // three-argument form passes true. Providers override the four-argument form and bring
    // this one into scope with `using QORImageProvider::readDataForTileAt;`.
    virtual bool readDataForTileAt(int32_t x, int32_t y, Bitmap& bitmap);
    virtual bool readDataForTileAt(int32_t x, int32_t y, Bitmap& bitmap, bool flag) = 0;
    // Reads the whole current level; firstRow and rowCount go to the reader's row read (0 and
    // 0 read every row).
    virtual bool readDataForImageInto(Bitmap& bitmap, uint32_t firstRow, uint32_t rowCount) = 0;
    virtual bool countRequiredAndMissingTiles(Bitmap* bitmap, int32_t& required, int32_t& missing, bool record);
    virtual void setTIFFFolderName(const std::string& name);
    virtual std::string TIFFfolderName();
    virtual void setChannelNames(const std::vector<std::string>& names);
    virtual int32_t bps() = 0;
    virtual int32_t spp() = 0;
    virtual void setSpp(int32_t samples);
    virtual bool hasAlpha() = 0;
    virtual bool isNColor() = 0;
    virtual bool isCMYK() = 0;
    virtual bool hasCMYKData();
    virtual void setHasCMYKData(bool has);
    virtual float dpi() = 0;
    // The value of a full sample: 2^bps, or -1 for float samples.
    virtual float maxVal() = 0;
    // The embedded ICC profile; the bytes stay owned by the provider while it lives.
    virtual bool getICCProfile(const uint8_t*& data, uint64_t& length);
    virtual const std::vector<std::string>* getChannelNames();
    virtual const std::vector<std::string>* getSimulatedChannelNames();
    virtual const std::vector<std::string>* getChannelColors();
    // Path of the image's spot-colour definitions file.
    virtual const std::string* getChannelDefinitions();
    virtual const std::string* profileName();
    virtual const std::string* profileFingerprint();
    virtual bool isNetworkConnected();
    virtual bool disconnectFromNetwork();
    virtual bool isProgressiveModeEnabled();
    virtual bool setProgressiveModeEnabled(bool enabled);
    virtual void waitForProgressiveUpdate();
    virtual const std::vector<std::string>* getProgressiveTiles();
    // Files of source tiles that could not be read since the last clearing.
    virtual const std::vector<std::string>* getFailedTiles();
    virtual const std::vector<std::string>* getFailedRenderedTiles();
    virtual void clearFailedTiles();
    virtual void clearFailedRenderedTiles();

    const std::string& resourceLocation() const { return mResourceLocation; }

protected:
    std::string mResourceLocation;
};

// The tile-folder provider (folders ending "zoom" or "tiles"), made where that provider lives.
QORImageProvider* newTIFFTOFProvider();
