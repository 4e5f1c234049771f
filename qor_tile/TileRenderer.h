// The shared part of every tile renderer: the cache of source tiles (least recently used
// first out), the cache limits, the channel view, the display's colour engine, the
// profile chain with its look-up maps, the spot set-up, and the process-wide pools that
// share maps between renderers. The GPU, CPU and hybrid renderers derive from it (as a
// virtual base) and do the conversion and drawing.
//
// Tile ids are the proof image's texts "(x,y)_level"; the base treats them as keys.
// Everything here runs on the main thread; the pools are process-wide and unlocked.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qor_tile/PointerPool.h"

class Bitmap;
class SpotColor;
class SpectralWeightsLUT;

// Names of the default profiles in the renderer's resource folder.
#define DEFAULT_CMYK_PROFILE_NAME "CGATS21_CRPC6.icc"
#define DEFAULT_RGB_PROFILE_NAME "QOR RGB.icc"
#define SINGLE_CHANNEL_PROFILE_NAME "QOR Gray.icc"

// While set, a cached spectral map file is used only for multi-colour profiles whose grid
// is known. Set at program start.
extern bool gDontUseCachedSpectralBitmapFromFile;

class TileRenderer {
public:
    enum rendering_intent { kPerceptual = 0, kRelativeColorimetric = 1, kSaturation = 2, kAbsoluteColorimetric = 3 };

    // Where compare modes fetch the matching tile of the other image: (tile id, image item)
    // -> texture id.
    using SecondTileSource = uint32_t (*)(const char* tileID, const std::shared_ptr<void>& image);
    // Draws the view's overlay into a converted tile.
    using OverdrawCallback = void (*)(const std::shared_ptr<void>& object, bool flag, int32_t x, int32_t y,
                                      int32_t width, int32_t height, bool offscreen, const float values[6],
                                      const float matrix[16]);

    TileRenderer();
    virtual ~TileRenderer();
    TileRenderer(const TileRenderer&) = delete;
    TileRenderer& operator=(const TileRenderer&) = delete;

    // --- Process-wide switches and pools ---
    static bool sForceCPU;
    static bool sForceHybrid;
    static bool sForceHybridSaved;
    static bool sForceNoShaders;
    // Profile maps by map key (see profileMapKey), shared by every renderer.
    static PointerPool<std::string, Bitmap> XYZ_BitmapPool;
    static PointerPool<std::string, Bitmap> CMYK2Spectral_BitmapPool;
    static PointerPool<std::string, Bitmap> modulationBitmapPool;
    // One colour engine per display id.
    static PointerPool<uint32_t, SpotColor> SpotColorPool;

    // sForceCPU = whether "CPU.txt" exists in the shared-support folder.
    static void checkDisableShader();
    // The display's engine from SpotColorPool (one more reference), made on first use;
    // null when the engine cannot be made.
    static SpotColor* addDisplay(uint32_t displayID);
    // The GPU renderer for the display, or the hybrid one while sForceHybrid is set; null
    // when its set-up for the display fails.
    static TileRenderer* newBestAvailableImplementation(uint32_t displayID);

    // The key of a chain's maps in the pools and in the profile cache folder: the profile id
    // followed by a fingerprint of the profiles' content, so that another profile under the
    // same file name never gets these maps. Empty when the profile cannot be read. Code
    // that looks up another chain's maps (the default CMYK tables under
    // DEFAULT_CMYK_PROFILE_NAME) builds its key the same way from that profile's path.
    static std::string profileMapKey(const std::string& profileID, const std::string& profilePath,
                                     const std::string& simulationPath);
    // 32 hexadecimal digits naming a profile's content: its ICC profile ID, or, when the
    // header carries none, the ID computed from its bytes. Empty when unreadable.
    static std::string profileFingerprint(const std::string& path);
    // The cache file of a spot's spectra: folder + "/" + label + "_" + fingerprint +
    // "_spectral.tif", with every character of the label that could leave the folder ("/",
    // control characters) and "%" written as "%" and two hexadecimal digits.
    static std::string spotCacheFileName(const std::string& folder, const std::string& label,
                                         const std::string& paperFingerprint);

    // --- Virtual interface ---
    virtual bool init(uint32_t displayID);
    virtual Bitmap* getRGB2RGBLut();
    virtual bool registerTileAccessForTileWithID(const char* tileID);
    virtual void disableShaders() {}
    virtual bool useGLSL() { return false; }
    virtual bool selectSubstrateTileFromCache(const char*) { return false; }
    virtual bool generateAndSelectSubstrateTile(const char*, Bitmap*) { return false; }
    virtual void clearSubstrateCache() {}
    virtual void setSubstrateURL(const std::string&) {}
    virtual bool isGPU() { return false; }
    virtual void setNumberOfTilesToCache(int32_t tiles, uint32_t bytes);
    virtual void setNumberOfInputTilesToCache(int32_t tiles, uint32_t bytes);
    virtual bool isTileWithIDCached(const char*) { return false; }
    // Whether the tile, its input cached, is drawn straight from that input: it needs no
    // converted copy, so there is nothing to convert for it ahead of drawing.
    virtual bool drawsTileStraightFromInput(const char*) { return false; }
    virtual bool isInputTileWithIDCached(const char* tileID);
    virtual Bitmap* getInputTileWithID(const char* tileID);
    virtual uint32_t getTextureIDForInputCacheWithTileID(const char*) { return 0; }
    virtual void* getTextureObjForInputCacheWithTileID(const char*) { return nullptr; }
    virtual uint32_t getTextureIDForOutputCacheWithTileID(const char*) { return 0; }
    virtual void* getTextureObjForOutputCacheWithTileID(const char*) { return nullptr; }
    virtual void deleteInputCaches();
    virtual void deleteOutputCaches() {}
    virtual void deleteAllCaches();
    virtual void clearFailedTiles() {}
    virtual bool deleteLRUInputCache();
    virtual bool deleteLRUOutputCache() { return false; }
    virtual bool deleteLRUCaches();
    virtual bool deleteCacheForTileWithID(const char* tileID);
    virtual bool deleteOutputCacheForTileWithID(const char*) { return false; }
    // Bytes of both caches; each part is written where asked.
    virtual uint64_t totalCacheSize(uint64_t* inputBytes = nullptr, uint64_t* outputBytes = nullptr);
    virtual void setRecreateSpotsCache(bool recreate) { mRecreateSpotsCache = recreate; }
    virtual void cleanupPools();
    virtual bool setDefaultProfileFile(const std::string& path);
    virtual bool setResourceLocation(const std::string& folder);
    virtual bool setProfileWithPathAndID(const std::string& path, int32_t intent, const std::string& profileID,
                                         bool skipSpectral, const char* simulationPath = nullptr);
    virtual bool setSpots(const std::string& definitionsPath, const std::vector<std::string>& spotNames,
                          bool opacityVariant);
    virtual bool setSingleChannelProfileWithPath(const std::string& path);
    virtual void disableSingleChannelProfile();
    virtual bool setCMYKTransformMap(const Bitmap& map);
    virtual bool setSpotTransformMap(const Bitmap& map);
    virtual bool setModulationBitmapWithID(const Bitmap* bitmap, const char* modulationID);
    virtual void startNewV10Frame(bool) {}
    virtual bool setBitmapForTileWithID(const Bitmap& bitmap, const char* tileID);
    // Converts the cached source tile; every renderer provides it.
    virtual bool renderTileWithIDIntoBitmap(const char* tileID, Bitmap** output, bool lab) = 0;
    virtual bool canDraw() { return false; }
    virtual bool drawTileWithID(const char*, bool, uint32_t) { return false; }
    virtual void deleteProfileCache();

    // --- Channel view ---
    void setViewChannels(uint32_t mask);
    void setViewChannels(const std::vector<int32_t>& channels);
    bool isChannelOn(int32_t index) const;
    bool isChannelOnIndirect(int32_t index) const;
    float channelOpacity(int32_t index) const;

    bool setProfileCacheLocation(const std::string& folder);
    bool setSecondTileSource(SecondTileSource source, const std::shared_ptr<void>& image);

    // --- Profile maps and spots ---
    static bool getNPofileDims(const std::string& path, int32_t intent, uint32_t& colorSpace, int32_t& channels,
                               int32_t& gridPoints);
    void saveCMYK2Spectral_BitmapWhiteTo(const Bitmap* spectralMap, int32_t slot);
    // Scales the weights' normalisers so that the paper spectrum comes out as bright as the
    // XYZ map's white (its first pixel); false, nothing changed, when either is missing or
    // has no light.
    static bool matchSpectralPaperToWhite(SpectralWeightsLUT& weights, const std::array<float, 32>& paper,
                                          const Bitmap* xyzMap);
    bool getRGBForWhite(float& r, float& g, float& b);
    bool addSpotToSpotBitmap(const std::string& definitionsPath, const std::string& spotName, int32_t block);
    bool hasCMYKOpacitySet() const;
    bool hasSpotOpacitySet() const;
    // The cache file of the current chain's spectral map.
    std::string profileCacheFileName() const;

    // --- Input cache ---
    std::map<std::string, std::unique_ptr<Bitmap>> mInputTiles;
    std::deque<std::string> mInputLRU; // most recently used first
    int32_t mMaxOutputTiles = 1;
    int32_t mMaxInputTiles = 1;
    uint32_t mMaxInputBytes = 4294967295u;
    uint32_t mMaxOutputBytes = 4294967295u;
    // Byte totals are kept in 64 bits so that many large tiles cannot wrap them.
    uint64_t mInputBytes = 0;
    uint64_t mOutputBytes = 0;

    // --- Folders and the profile chain ---
    std::string mProfileCacheFolder;
    std::string mResourceLocation = ".";
    std::string mProfilePath;
    std::string mProfileID;     // the chain's name, e.g. "Display.icc+Coated.icc_rel"
    std::string mProfileMapKey; // where its maps sit in the pools (profileMapKey)
    std::string mSingleMapKey;  // the map key of the single-channel chain "Single"
    // Which pool references of mProfileMapKey this renderer holds: a chain set without its
    // spectral map never gives back a reference it did not take.
    bool mHoldsXYZMap = false;
    bool mHoldsSpectralMap = false;
    int32_t mProfileKind = 0;

    // Paper-white state: slot 0 follows the current spectral map, slots 1 and 2 keep the
    // first one this renderer saw.
    std::array<float, 32> mPaperWhiteSpectrum{};
    std::array<float, 32> mFullInkSpectrum{};
    std::array<float, 32> mFirstPaperWhiteSpectrum{};
    std::array<float, 32> mFirstFullInkSpectrum{};
    std::array<float, 32> mSecondPaperWhiteSpectrum{};
    std::array<float, 32> mSecondFullInkSpectrum{};
    bool mFirstMapSaved = false;
    std::unique_ptr<SpectralWeightsLUT> mSpectralWeights;
    // Spot spectra and derived values, four-band planar; the opacity variant's own copy.
    std::unique_ptr<Bitmap> mSpotBitmap;
    std::unique_ptr<Bitmap> mSpotOpacityBitmap;

    SpotColor* mSpotColor = nullptr; // counted in SpotColorPool

    // --- Channel view ---
    uint32_t mViewChannels = 0;
    uint32_t mPackedViewChannels = 0;
    uint32_t mAvailableChannels = 0;
    bool mViewChannelsSuffixEnabled = false;
    std::string mViewChannelsSuffix;
    bool mSingleChannelDetection = false;
    bool mSingleChannelShown = false;
    bool mGamutCheck = false;
    bool mLinearFiltering = true;
    bool mTotalInkCheck = false;
    float mMaxTotalInk = 0.0f;
    float mSpotTintParameter = 0.0f;
    int32_t mMultiChannelInputDepth = 16;
    std::string mModulationID;
    int32_t mViewportOrigin[2] = {0, 0};
    bool mRecreateSpotsCache = false;
    int32_t mDisplayMode = 0;
    SecondTileSource mSecondTileSource = nullptr;
    std::shared_ptr<void> mSecondTileSourceImage;
    float mDifferencesColor[4] = {0, 0, 0, 0};
    float mSimilaritiesColor[4] = {0, 0, 0, 0};
    float mThirdCompareColor[4] = {1, 0, 1, 1};
    // The special-colour table of the compare modes and checks, by kind: 0 differences,
    // 1 similarities, 2 effect, 3 gamut check, 4 total-ink check. Null for another kind.
    float* specialColor(int32_t kind);
    float mGamutCheckColor[4] = {0, 1, 0, 1};
    float mTotalInkCheckColor[4] = {0, 0, 0, 0};
    std::unique_ptr<Bitmap> mCMYKTransformMap;
    std::unique_ptr<Bitmap> mSpotTransformMap;
    int32_t mProcessChannelCount = 4;
    OverdrawCallback mOverdrawCallback = nullptr;
    std::shared_ptr<void> mOverdrawObject;
    float mOffscreenScale = 0.0f;
    float mOffscreenEighthWidth = 0.0f;
    int32_t mOffscreenTileOrigin[2] = {0, 0};
    std::string mChannelLayout;
    std::string mRenderedTileCacheFolder;
    bool mRenderedTileCachingEnabled = false;

    // --- Rendered-tile disk cache (converted tiles kept as TIFF files) ---
    // Switches caching and sets the folder as setGLTilesCacheFolder does.
    void setEnableGLTilesCaching(bool on, const std::string& folder);
    // Stores the folder; empty turns caching off, a folder that cannot be made too.
    void setGLTilesCacheFolder(const std::string& folder);
    // The tile's cache file: cache folder / settings folder / "tile_x(x,y)_level.tif";
    // empty when caching cannot hold it. Makes the missing folders.
    std::string makeRenderedTileCacheName(const char* tileID);
    void saveRenderedTileIntoCache(const char* tileID, const Bitmap* bitmap);
    // Replaces *bitmap by the cached tile; false, *bitmap untouched, when there is none.
    bool loadCachedRenderedTileIntoBitmap(const char* tileID, Bitmap** bitmap);
    // Counts a level's tiles and those without a cache file, appending "x.y.level" of the
    // missing ones to mMissingRenderedTiles when asked. Always true.
    virtual bool countRequiredAndMissingGLTiles(int32_t width, int32_t height, int32_t tileWidth, int32_t tileHeight,
                                                int32_t level, int32_t& required, int32_t& missing, bool listMissing);
    // The settings folder's name: mask "_" profile ["_gamut"] ["_tink"] "_" and a digest of
    // every other input of the conversion; empty when tiles of this profile are not kept.
    std::string renderedTileSettingsName();
    // Every character of `text` that could leave a folder ("/", "\\", control characters)
    // and "%" written as "%" and two hexadecimal digits.
    static std::string safeFileNamePart(const std::string& text);
    std::vector<std::string> mMissingRenderedTiles;
    // Inputs the image item knows: the display profile's and the print process's digests.
    std::string mDisplayProfileMD5;
    std::string mPrintProcessMD5;
    float mWhitePointScale[4] = {1, 1, 1, 1};
    std::vector<float> mChannelOpacities;
    float mTileScreenOrigin[2] = {0, 0};
    float mTileScreenSize[2] = {256, 256};
    float mViewSize[2] = {256, 256};

    // Kept for the implementations by the image item; the base does not read them.
    std::string mChannelLayoutCopy;
    std::vector<int32_t> mChannelIndices;
    int32_t mChannelIndexCount = 0;
    std::vector<std::string> mChannelNames;
    std::vector<std::string> mProfileChannelNames;

    // Which spot channels (0 = the first after the process inks) take the spot transfer
    // curve: none named like a process ink, and none before the first channel whose name
    // the profile's list does not share.
    struct SpotCurveRule {
        std::vector<int32_t> processNamed;
        int32_t start = 0;
        bool applies(int32_t spot) const;
    };
    SpotCurveRule spotCurveRule() const;

private:
    // Takes the tile out of the map, the use order and the byte total.
    void eraseInputTile(std::map<std::string, std::unique_ptr<Bitmap>>::iterator it);
    // Gives back the pool references of the current chain.
    void releaseProfileMaps();
    // Sets the kind and the available channels from the chain's XYZ map.
    void classifyProfileMap(const Bitmap* xyzMap, bool skipSpectral);
};
