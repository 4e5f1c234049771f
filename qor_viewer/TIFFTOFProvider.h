// The provider of tile folders as the proof server delivers them: an "ImageProperties.xml"
// description, an optional "SpotDefinitions.CIE" and a pyramid of TIFF tiles, read one tile
// file at a time. Everything in the folder comes from outside and is checked before use.
#pragma once

#include "qor_viewer/QORImageProvider.h"

#include <cstdint>
#include <string>
#include <vector>

class TIFFTOFProvider : public QORImageProvider {
public:
    // Limits on what a description may claim, checked before anything is sized from it.
    // A tile is tile side x tile side x samples x bytes per sample; the renderers take at most
    // 32 channels. The proof server cuts 256-pixel tiles: a side of up to 1024 and a decoded
    // tile of up to 64 MiB leave room for other servers while every tile the viewer reads,
    // caches and converts stays small beside the renderers' byte-limited caches.
    static constexpr int32_t kMinTileSize = 17;
    static constexpr int32_t kMaxTileSize = 1024;
    static constexpr uint64_t kMaxTileBytes = uint64_t(64) << 20;
    static constexpr int32_t kMaxSamplesPerPixel = 32;

    TIFFTOFProvider();
    ~TIFFTOFProvider() override;

    bool initWithContentsOfFile(const std::string& path, int32_t maxWidth, int32_t maxHeight) override;
    std::string reasonForInitFailure() override;
    bool isImageTiled() override { return true; }
    int32_t imageWidth() override;
    int32_t imageHeight() override;
    int32_t tileWidth() override { return mTileSize; }
    int32_t tileHeight() override { return mTileSize; }
    int32_t levelCount() override { return mLevelCount; }
    int32_t levelIndex() override { return mLevelIndex; }
    bool setLevelIndex(int32_t level) override;
    using QORImageProvider::readDataForTileAt;
    bool readDataForTileAt(int32_t x, int32_t y, Bitmap& bitmap, bool flag) override;
    bool readDataForImageInto(Bitmap& bitmap, uint32_t firstRow, uint32_t rowCount) override;
    void setTIFFFolderName(const std::string& name) override { mTIFFolderName = name; }
    std::string TIFFfolderName() override { return mTIFFolderName; }
    void setChannelNames(const std::vector<std::string>& names) override { mChannelNames = names; }
    int32_t bps() override { return mBitsPerSample; }
    int32_t spp() override { return mSamplesPerPixel; }
    void setSpp(int32_t samples) override { mSamplesPerPixel = samples; }
    bool hasAlpha() override;
    bool isNColor() override { return mNColor != 0; }
    bool isCMYK() override { return mCMYK != 0; }
    bool hasCMYKData() override { return mCMYK != 0 && !mEmptyCMYK; }
    void setHasCMYKData(bool has) override;
    float dpi() override { return mDpi; }
    float maxVal() override;
    bool getICCProfile(const uint8_t*& data, uint64_t& length) override;
    const std::vector<std::string>* getChannelNames() override;
    const std::vector<std::string>* getSimulatedChannelNames() override;
    const std::vector<std::string>* getChannelColors() override;
    const std::string* getChannelDefinitions() override;
    const std::string* profileName() override;
    const std::string* profileFingerprint() override;
    const std::vector<std::string>* getFailedTiles() override;
    void clearFailedTiles() override { mFailedTiles.clear(); }
    // Counts the tiles of the current level and those whose file is missing (appending
    // their paths to the failed-tile list when `record`); false, both counts 0, when the
    // target is smaller than the level or has other samples or bits.
    bool countRequiredAndMissingTiles(Bitmap* target, int32_t& required, int32_t& missing, bool record) override;

    // Reads the whole current level into the bitmap, tile by tile; true only when every tile
    // was read.
    virtual bool readDataForImageInto(Bitmap& bitmap);

    // Path of the tile at (x, y) of the current level in the chosen layout.
    std::string tilePath(int32_t x, int32_t y) const;
    // Path of the tile that supplies the sample layout and the profile.
    std::string probeTilePath() const;
    bool isValid() const { return mValid; }
    const std::string& folderPath() const { return mFolderPath; }

    // A list attribute: items between commas, empty items dropped, "(comma)" standing for a
    // comma inside an item.
    static std::vector<std::string> splitList(const std::string& text);

private:
    bool initialise(const std::string& path);
    bool readProbeTile();
    void applyCloneRule();
    void addFailedTile(const std::string& path);

    std::string mFolderPath;
    int32_t mImageWidth = 0;
    int32_t mImageHeight = 0;
    int32_t mTileSize = 0;
    int32_t mLevelCount = 0;
    int32_t mLevelIndex = 0;
    int32_t mBitsPerSample = 0;
    int32_t mSamplesPerPixel = 0;
    int32_t mCMYK = 0;
    int32_t mNColor = 0;
    bool mEmptyCMYK = false;
    float mDpi = 0.0f;
    std::vector<std::string> mChannelNames;
    std::vector<std::string> mSimulatedChannelNames;
    std::vector<std::string> mChannelColors;
    std::string mChannelDefinitions;
    std::string mProfileName;
    std::string mProfileFingerprint;
    bool mValid = false;
    std::vector<std::string> mFailedTiles;
    std::string mTIFFolderName = "/TIF";
    int32_t mLayout = 2;
    std::string mReason;

    // The list attributes as read, split only once the description is known to be good.
    std::string mChannelNamesText;
    std::string mSimulatedChannelNamesText;
    std::string mChannelColorsText;
    std::vector<uint8_t> mICCProfile;
};
