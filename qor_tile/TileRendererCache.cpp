// The rendered-tile disk cache of the tile renderers: converted tiles kept as TIFF files in
// a folder per rendering settings, so that the same tile under the same settings is read
// back instead of converted again. Main thread only.
#include "qor_tile/TileRenderer.h"

#include "Profiling/iccMD5.h"
#include "foundation/logz.h"
#include "foundation/qorPathFormat.h"
#include "qor_2D/Bitmap.h"
#include "qor_2D/TIFFInput.h"
#include "qor_2D/TIFFOutput.h"
#include "qor_tile/SpotColor.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

// Tiles converted with this profile identifier are never kept.
constexpr const char* kUncachedProfileID = "SWOP2006_Coated3v2.icc";
// Renderings that are not image tiles (the layout's colour patches and channel swatches).
constexpr const char* kChannelsID = "channels";
constexpr const char* kCMYKPatchID = "cmykPatch";
// Deflate, as the TIFF writer names it.
constexpr uint16_t kDeflateCompression = 32946;
// Hexadecimal digits of the settings digest kept in the folder name.
constexpr size_t kDigestDigits = 12;

void makeFolder(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::create_directories(path, ignored);
}

bool isNotAnImageTile(const char* tileID)
{
    return tileID && (std::strcmp(tileID, kChannelsID) == 0 || std::strcmp(tileID, kCMYKPatchID) == 0);
}

// Feeds one named input to the digest; the name keeps neighbouring inputs apart.
class SettingsDigest {
public:
    SettingsDigest() { MD5Init(&mContext); }
    void add(const char* name, const void* bytes, size_t length)
    {
        update(name, std::strlen(name) + 1);
        const uint64_t size = length;
        update(&size, sizeof size);
        if (bytes && length)
            update(bytes, length);
    }
    void add(const char* name, const std::string& text) { add(name, text.data(), text.size()); }
    template <typename T>
    void addValue(const char* name, const T& value)
    {
        add(name, &value, sizeof value);
    }
    void addBitmap(const char* name, const Bitmap* bitmap)
    {
        if (!bitmap || !bitmap->data) {
            add(name, nullptr, 0);
            return;
        }
        const int32_t shape[4] = {bitmap->width, bitmap->height, bitmap->samplesPerPixel,
                                  int32_t(bitmap->bitsPerSample)};
        add(name, shape, sizeof shape);
        update(bitmap->data, size_t(bitmap->byteCount));
    }
    std::string hex()
    {
        MD5Final(&mContext);
        if (mContext.failed)
            return "";
        static const char digits[] = "0123456789abcdef";
        std::string text;
        for (const uint8_t byte : mContext.digest) {
            text += digits[byte >> 4];
            text += digits[byte & 15];
        }
        return text.substr(0, kDigestDigits);
    }

private:
    void update(const void* bytes, size_t length)
    {
        const auto* p = static_cast<const uint8_t*>(bytes);
        while (length > 0) {
            const uint32_t part = uint32_t(std::min<size_t>(length, 1u << 30));
            MD5Update(&mContext, p, part);
            p += part;
            length -= part;
        }
    }
    MD5Context mContext;
};

// The tile's file in a settings folder: the on-demand form "x(x,y)_level" names it, so
// that a tile rendered in view and the same tile rendered ahead share one file.
std::string tileFileName(const std::string& settingsFolder, const char* tileID)
{
    std::string id = tileID ? tileID : "";
    if (id.empty() || id[0] != 'x')
        id.insert(0, "x");
    return settingsFolder + "/tile_" + TileRenderer::safeFileNamePart(id) + ".tif";
}

} // namespace

void TileRenderer::setEnableGLTilesCaching(bool on, const std::string& folder)
{
    mRenderedTileCachingEnabled = on;
    setGLTilesCacheFolder(folder);
}

void TileRenderer::setGLTilesCacheFolder(const std::string& folder)
{
    mRenderedTileCacheFolder = folder;
    if (folder.empty()) {
        mRenderedTileCachingEnabled = false;
        return;
    }
    if (!folderExists(folder))
        makeFolder(folder);
    if (!folderExists(folder)) {
        logz log("cache");
        log.printf("createGLTilesCacheFolder for %s failed\n", folder.c_str());
        mRenderedTileCacheFolder.clear();
        mRenderedTileCachingEnabled = false;
    }
}

std::string TileRenderer::renderedTileSettingsName()
{
    if (mProfileID == kUncachedProfileID)
        return "";
    // The readable prefix: the visible channels, the profile identifier and the checks.
    const uint32_t mask = mViewChannels == 0xFFFFFFFFu ? mAvailableChannels : mViewChannels;
    std::string profile = mProfileID;
    if (profile.size() >= 5 && profile.compare(profile.size() - 4, 4, ".icc") == 0)
        profile.erase(profile.size() - 4);
    std::string name = std::to_string(mask) + "_" + safeFileNamePart(profile);
    if (mGamutCheck)
        name += "_gamut";
    if (mTotalInkCheck)
        name += "_tink";

    // Everything else that decides a converted pixel: without it, a recalibrated display, a
    // new print process, another intent, simulation profile or paper white would show the
    // tiles converted before. The tile itself is not an input.
    SettingsDigest digest;
    digest.add("map", mProfileMapKey);
    digest.add("single", mSingleMapKey);
    digest.addValue("kind", mProfileKind);
    digest.add("displayProfile", mDisplayProfileMD5);
    digest.add("printProcess", mPrintProcessMD5);
    digest.add("layout", mChannelLayout);
    digest.addValue("available", mAvailableChannels);
    digest.addValue("singleShown", mSingleChannelShown);
    digest.addValue("depth", mMultiChannelInputDepth);
    digest.addValue("tint", mSpotTintParameter);
    digest.addValue("displayMode", mDisplayMode);
    digest.add("modulation", mModulationID);
    digest.add("whiteScale", mWhitePointScale, sizeof mWhitePointScale);
    digest.add("opacities", mChannelOpacities.data(), mChannelOpacities.size() * sizeof(float));
    digest.add("paperWhite", mPaperWhiteSpectrum.data(), sizeof mPaperWhiteSpectrum);
    digest.add("fullInk", mFullInkSpectrum.data(), sizeof mFullInkSpectrum);
    if (mGamutCheck)
        digest.add("gamutColor", mGamutCheckColor, sizeof mGamutCheckColor);
    if (mTotalInkCheck) {
        digest.addValue("inkLimit", mMaxTotalInk);
        digest.add("inkColor", mTotalInkCheckColor, sizeof mTotalInkCheckColor);
    }
    digest.addBitmap("processCurves", mCMYKTransformMap.get());
    digest.addBitmap("spotCurves", mSpotTransformMap.get());
    digest.addBitmap("spots", mSpotBitmap.get());
    digest.addBitmap("spotsOpacity", mSpotOpacityBitmap.get());
    // The display's own tables, as the conversion uses them.
    if (mSpotColor) {
        digest.addBitmap("displayCurves", mSpotColor->mTablesCurrent ? mSpotColor->mRGB2RGBLut : nullptr);
        digest.add("displayMatrix", mSpotColor->mXYZ2RGB, sizeof mSpotColor->mXYZ2RGB);
    }
    const std::string hex = digest.hex();
    if (hex.empty())
        return "";
    return name + "_" + hex;
}

std::string TileRenderer::makeRenderedTileCacheName(const char* tileID)
{
    if (mRenderedTileCacheFolder.empty())
        return "";
    if (!folderExists(mRenderedTileCacheFolder))
        makeFolder(mRenderedTileCacheFolder);
    const std::string settings = renderedTileSettingsName();
    if (settings.empty())
        return "";
    const std::string folder = mRenderedTileCacheFolder + "/" + settings;
    if (!folderExists(folder))
        makeFolder(folder);
    return tileFileName(folder, tileID);
}

void TileRenderer::saveRenderedTileIntoCache(const char* tileID, const Bitmap* bitmap)
{
    if (!mRenderedTileCachingEnabled || !bitmap || !bitmap->data || isNotAnImageTile(tileID))
        return;
    const std::string name = makeRenderedTileCacheName(tileID);
    if (name.empty())
        return;
    // A failed write leaves at most a partial file behind, which must not be read as a
    // tile: the tile goes to a file of its own and takes the cache name once complete.
    const std::string partial = name + ".part";
    bool written = false;
    try {
        TIFFOutput output(partial);
        written = output.writeBitmapToFile(*bitmap, kDeflateCompression, 72.0f, false);
    } catch (const TIFFOutputException&) {
        written = false;
    }
    if (!written || std::rename(partial.c_str(), name.c_str()) != 0)
        std::remove(partial.c_str());
}

bool TileRenderer::loadCachedRenderedTileIntoBitmap(const char* tileID, Bitmap** bitmap)
{
    if (!mRenderedTileCachingEnabled || isNotAnImageTile(tileID) || !bitmap)
        return false;
    const std::string name = makeRenderedTileCacheName(tileID);
    if (name.empty() || !fileExists(name))
        return false;
    Bitmap* loaded = nullptr;
    try {
        TIFFInput input(name);
        if (input.open())
            loaded = input.newBitmapRaw(0);
    } catch (const TIFFInputException&) {
        loaded = nullptr;
    }
    if (!loaded) {
        logz log("tile");
        log.printf("Error loading image %s\n", name.c_str());
        return false;
    }
    delete *bitmap;
    *bitmap = loaded;
    return true;
}

bool TileRenderer::countRequiredAndMissingGLTiles(int32_t width, int32_t height, int32_t tileWidth, int32_t tileHeight,
                                                  int32_t level, int32_t& required, int32_t& missing, bool listMissing)
{
    required = 0;
    missing = 0;
    if (height <= 0 || width <= 0 || tileWidth <= 0 || tileHeight <= 0)
        return true;
    // One settings folder serves the whole level: the name of "(0,0)_0" makes it (and the
    // folders) once, and every tile's file is then named in it. Without a name (caching
    // cannot hold this profile's tiles) every tile is missing.
    const std::string probe = makeRenderedTileCacheName("(0,0)_0");
    const std::string folder = probe.empty() ? "" : probe.substr(0, probe.rfind('/'));
    char id[64];
    for (int32_t y = 0; y < height; y += tileHeight) {
        for (int32_t x = 0; x < width; x += tileWidth) {
            ++required;
            std::snprintf(id, sizeof id, "(%d,%d)_%d", x, y, level);
            if (!folder.empty() && fileExists(tileFileName(folder, id)))
                continue;
            ++missing;
            if (listMissing) {
                char entry[48];
                std::snprintf(entry, sizeof entry, "%d.%d.%d", x, y, level);
                mMissingRenderedTiles.push_back(entry);
            }
        }
    }
    return true;
}
