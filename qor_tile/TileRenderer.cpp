// The renderer base: construction and destruction, the display's engine, the cache of
// source tiles, the channel view, folders, the compare source and modulation bitmaps.
#include "qor_tile/TileRenderer.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

#include "foundation/HandyServices.h"
#include "foundation/folderRoots.h"
#include "foundation/qorPathFormat.h"
#include "qor_2D/Bitmap.h"
#include "qor_tile/SpectralWeightsLUT.h"
#include "qor_tile/SpotColor.h"
#include "qor_tile/shaderEffect.h"

// Keeps a renderer's source tiles, its channel masks and its references to pooled bitmaps and
// engines. setBitmapForTileWithID stores its own copy of a tile, after evicting old ones to make
// room; the map, the use order and the byte total must change together, which eraseInputTile does
// on removal. References taken from the process-wide pools are remembered by key or pointer, so
// that replacing one, or destroying the renderer, gives it back once. init has to run before the
// colour engine's look-up table is available.
bool TileRenderer::sForceCPU = false;
bool TileRenderer::sForceHybrid = false;
bool TileRenderer::sForceHybridSaved = false;
bool TileRenderer::sForceNoShaders = false;
// A profile chain's maps outlive their last renderer for a while: an image set up again (a
// print-process change rebuilds its renderer) takes them back instead of computing them anew.
// Two of each: an image's chain and the one it simulates.
PointerPool<std::string, Bitmap> TileRenderer::XYZ_BitmapPool{2};
PointerPool<std::string, Bitmap> TileRenderer::CMYK2Spectral_BitmapPool{2};
PointerPool<std::string, Bitmap> TileRenderer::modulationBitmapPool;
PointerPool<uint32_t, SpotColor> TileRenderer::SpotColorPool;

namespace {

// The size test leaves the root folder "/" as it is instead of emptying it.
std::string withoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool isReadableFile(const std::string& path) { return pathReadable(path) && fileExists(path); }

bool isWritableFolder(const std::string& path)
{
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(path.c_str(), W_OK) == 0;
}

} // namespace

TileRenderer::TileRenderer()
{
    // The profile cache lives in the per-user temporary folder, made on first use.
    mProfileCacheFolder = withoutTrailingSlash(commonFolders::getUserTmpPath());
    makeFolders(mProfileCacheFolder);
}

TileRenderer::~TileRenderer()
{
    std::fprintf(stderr, "FREEING TileRenderer\n");
    // An empty key means that no reference is held, so only keys that were set are given back.
    if (!mModulationID.empty())
        modulationBitmapPool.release(mModulationID);
    releaseProfileMaps();
    if (!mSingleMapKey.empty())
        XYZ_BitmapPool.release(mSingleMapKey);
    if (mSpotColor)
        SpotColorPool.releaseObject(mSpotColor);
    mSpotColor = nullptr;
    // During destruction virtual calls stop at this class, so this frees the source tiles only; a
    // derived renderer must free its converted tiles in its own destructor.
    deleteInputCaches();
}

void TileRenderer::checkDisableShader()
{
    struct stat st {};
    const std::string marker = commonFolders::getSharedSupportPath("CPU.txt", true);
    // Each call sets the flag anew: once the marker is gone, the next call clears it. A folder of
    // that name does not count.
    sForceCPU = stat(marker.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

SpotColor* TileRenderer::addDisplay(uint32_t displayID)
{
    SpotColor* engine = nullptr;
    try {
        // A failed engine set-up throws; it is turned into null here, which init reports as false.
        engine = SpotColorPool.acquire(displayID, false);
    } catch (const CannotInitializeCMMException&) {
        std::fprintf(stderr, "SpotColor initialization failed for display %x\n", displayID);
        return nullptr;
    }
    if (engine)
        engine->mDisplayID = displayID;
    return engine;
}

TileRenderer::SpotCurveRule TileRenderer::spotCurveRule() const
{
    SpotCurveRule rule;
    // Spots are numbered from the fifth channel: in Cyan, Magenta, Yellow, Black, Orange, Black
    // the last name has index 5 and is recorded as spot 1.
    for (size_t i = 4; i < mChannelNames.size(); ++i) {
        const std::string& n = mChannelNames[i];
        if (n == "Cyan" || n == "Magenta" || n == "Yellow" || n == "Black")
            rule.processNamed.push_back(int32_t(i - 4));
    }
    for (size_t l = 0; l < mProfileChannelNames.size(); ++l) {
        if (l >= mChannelNames.size() || mProfileChannelNames[l] != mChannelNames[l]) {
            rule.start = int32_t(mProfileChannelNames.size() - l);
            break;
        }
    }
    return rule;
}

bool TileRenderer::SpotCurveRule::applies(int32_t spot) const
{
    return spot >= start && std::find(processNamed.begin(), processNamed.end(), spot) == processNamed.end();
}

bool TileRenderer::init(uint32_t displayID)
{
    // A repeated init gives the old engine back first, so the renderer holds at most one. The view
    // and compare colours below are reset even when the new engine cannot be made.
    if (mSpotColor)
        SpotColorPool.releaseObject(mSpotColor);
    mSpotColor = addDisplay(displayID);
    setViewChannels(0xFFFFFFFFu);
    for (float* color : {mDifferencesColor, mSimilaritiesColor}) {
        color[0] = 1;
        color[1] = 1;
        color[2] = 0;
        color[3] = 1;
    }
    return mSpotColor != nullptr;
}

Bitmap* TileRenderer::getRGB2RGBLut() { return mSpotColor ? mSpotColor->getRGB2RGBLut(nullptr) : nullptr; }

// --- Source tiles ---

bool TileRenderer::registerTileAccessForTileWithID(const char* tileID)
{
    if (!tileID || !mInputTiles.count(tileID))
        return false;
    auto it = std::find(mInputLRU.begin(), mInputLRU.end(), tileID);
    if (it != mInputLRU.end()) {
        // The text is copied out before the erase, which destroys the element and invalidates the
        // iterator. Only this method moves a tile to the front; getInputTileWithID leaves the use
        // order alone.
        std::string id = *it;
        mInputLRU.erase(it);
        mInputLRU.push_front(std::move(id));
    }
    return false;
}

void TileRenderer::setNumberOfTilesToCache(int32_t tiles, uint32_t bytes)
{
    // Only stores the limits; unlike the input version below, nothing is evicted here.
    mMaxOutputTiles = tiles;
    mMaxOutputBytes = bytes;
}

void TileRenderer::setNumberOfInputTilesToCache(int32_t tiles, uint32_t bytes)
{
    mMaxInputTiles = tiles;
    mMaxInputBytes = bytes;
    // Lowered limits take effect at once. The signed 64-bit cast makes a negative tile limit empty
    // the cache; an unsigned comparison would turn it into a huge limit.
    while (!mInputTiles.empty() && (int64_t(mInputTiles.size()) > mMaxInputTiles || mInputBytes > mMaxInputBytes))
        if (!deleteLRUInputCache())
            break;
}

bool TileRenderer::isInputTileWithIDCached(const char* tileID) { return tileID && mInputTiles.count(tileID); }

Bitmap* TileRenderer::getInputTileWithID(const char* tileID)
{
    if (!tileID)
        return nullptr;
    auto it = mInputTiles.find(tileID);
    return it == mInputTiles.end() ? nullptr : it->second.get();
}

void TileRenderer::eraseInputTile(std::map<std::string, std::unique_ptr<Bitmap>>::iterator it)
{
    // The use order is searched by the map's own key, and the size is read from the bitmap, so
    // both steps must come before the map entry is erased.
    auto order = std::find(mInputLRU.begin(), mInputLRU.end(), it->first);
    if (order != mInputLRU.end())
        mInputLRU.erase(order);
    const uint64_t bytes = it->second ? it->second->byteCount : 0;
    // Stops at zero, because an unsigned total would wrap to a huge value and make every later
    // limit check evict.
    mInputBytes = mInputBytes > bytes ? mInputBytes - bytes : 0;
    mInputTiles.erase(it);
}

void TileRenderer::deleteInputCaches()
{
    while (deleteLRUInputCache()) {}
}

void TileRenderer::deleteAllCaches()
{
    deleteInputCaches();
    deleteOutputCaches();
}

bool TileRenderer::deleteLRUInputCache()
{
    if (mInputTiles.empty())
        return false;
    if (mInputLRU.empty()) {
        // Every cached tile has its place in the use order; should they ever part, the
        // map still shrinks.
        eraseInputTile(mInputTiles.begin());
        return true;
    }
    auto it = mInputTiles.find(mInputLRU.back());
    if (it == mInputTiles.end()) {
        // An id without a tile loses only its place in the order. The result is still true
        // although no bytes were freed, so callers loop until the limits hold.
        mInputLRU.pop_back();
        return true;
    }
    eraseInputTile(it);
    return true;
}

// Converted tiles are touched only when no source tile could be removed.
bool TileRenderer::deleteLRUCaches() { return deleteLRUInputCache() || deleteLRUOutputCache(); }

bool TileRenderer::deleteCacheForTileWithID(const char* tileID)
{
    if (!tileID)
        return false;
    auto it = mInputTiles.find(tileID);
    if (it == mInputTiles.end())
        return false;
    eraseInputTile(it);
    return true;
}

uint64_t TileRenderer::totalCacheSize(uint64_t* inputBytes, uint64_t* outputBytes)
{
    if (inputBytes)
        *inputBytes = mInputBytes;
    if (outputBytes)
        *outputBytes = mOutputBytes;
    return mInputBytes + mOutputBytes;
}

bool TileRenderer::setBitmapForTileWithID(const Bitmap& bitmap, const char* tileID)
{
    // A cached id is refused and its old bitmap kept; to replace a tile, delete it first.
    if (!tileID || mInputTiles.count(tileID))
        return false;

    const int32_t channels = bitmap.channelCount > 0 ? bitmap.channelCount : bitmap.samplesPerPixel;
    // Up to four channels are held at 16 bits; from five on, mMultiChannelInputDepth decides.
    const uint32_t depth = channels < 5 ? 16u : uint32_t(mMultiChannelInputDepth);
    auto copy = std::make_unique<Bitmap>();
    copy->setData(bitmap.width, bitmap.height, bitmap.samplesPerPixel, depth, nullptr, true);
    copy->copy(bitmap);
    copy->channelCount = bitmap.channelCount;
    copy->colorType = bitmap.colorType;

    // The least recently used tiles go until the new one fits within both limits: the tiles
    // held at once stay within the byte limit however large the new one is. A tile larger
    // than the whole limit is held alone.
    const uint64_t incoming = uint64_t(copy->byteCount);
    // With a limit of 100 bytes, 80 held and 30 incoming, the sum 110 is too large, so tiles go
    // until at most 70 remain. The count test uses >= to leave a place for the new tile. The
    // qualified call runs this class's eviction even where a derived class overrides it.
    while (!mInputTiles.empty() &&
           (int64_t(mInputTiles.size()) >= mMaxInputTiles || mInputBytes + incoming > uint64_t(mMaxInputBytes)))
        if (!TileRenderer::deleteLRUInputCache())
            break;

    mInputBytes += incoming;
    mInputTiles.emplace(tileID, std::move(copy));
    mInputLRU.push_front(tileID);
    // Six channels give the mask 63, keeping bits 0 to 5. This only ever narrows the available
    // channels. A count of 32 is left out because shifting a 32-bit value by 32 is undefined.
    if (channels > 4 && channels < 32)
        mAvailableChannels &= (1u << channels) - 1u;
    return true;
}

// --- Channel view ---

void TileRenderer::setViewChannels(uint32_t mask)
{
    mViewChannels = mask;
    // mask & (mask - 1) clears the lowest set bit, so zero means that exactly one was set: 8 & 7
    // is 0, but 12 & 11 is 8. Without detection the flag keeps its value.
    if (mSingleChannelDetection)
        mSingleChannelShown = mask != 0 && (mask & (mask - 1)) == 0;
    if (mViewChannelsSuffixEnabled) {
        mViewChannelsSuffix = "_";
        // Channel 0 is written first: mask 5 gives "_101" followed by 29 zeros.
        for (int bit = 0; bit < 32; ++bit)
            mViewChannelsSuffix += (mask >> bit) & 1u ? '1' : '0';
    } else {
        mViewChannelsSuffix.clear();
    }
    // Without a layout the packed mask equals the view mask. With one, it keeps as many low bits
    // as the layout has characters other than '.': "ab.c" with all channels on gives 7.
    mPackedViewChannels = mask;
    if (!mChannelLayout.empty()) {
        mPackedViewChannels = 0;
        int k = 0;
        for (const char c : mChannelLayout) {
            if (c == '.')
                continue;
            if (k < 32 && ((mask >> k) & 1u))
                mPackedViewChannels |= 1u << k;
            ++k;
        }
    }
}

void TileRenderer::setViewChannels(const std::vector<int32_t>& channels)
{
    uint32_t mask = 0;
    // The remainder keeps the shift in range: 33 sets bit 1 and -1 sets bit 31. An empty list
    // switches all channels off.
    for (const int32_t index : channels)
        mask |= 1u << (uint32_t(index) % 32u);
    setViewChannels(mask);
}

bool TileRenderer::isChannelOn(int32_t index) const
{
    return index >= 0 && index < 32 && ((mViewChannels >> index) & 1u);
}

bool TileRenderer::isChannelOnIndirect(int32_t index) const
{
    return index >= 0 && index < 32 && ((mPackedViewChannels & mAvailableChannels) >> index & 1u);
}

float TileRenderer::channelOpacity(int32_t index) const
{
    // A channel without a stored opacity reads as 0, not as fully opaque.
    return index >= 0 && size_t(index) < mChannelOpacities.size() ? mChannelOpacities[size_t(index)] : 0.0f;
}

void TileRenderer::disableSingleChannelProfile()
{
    mSingleChannelDetection = false;
    // Must be cleared here too, since setViewChannels no longer updates it once detection is off.
    mSingleChannelShown = false;
}

// --- Folders ---

bool TileRenderer::setResourceLocation(const std::string& folder)
{
    if (!pathReadable(folder))
        return false;
    mResourceLocation = folder;
    // The program's resources keep the tile programs in their own folder "TileEngine";
    // a folder without it holds them itself.
    const std::string shaders = folder + "/TileEngine";
    // The shader path is shared by the whole process, so the latest successful call decides it for
    // all renderers.
    shaderEffect::mShadersPath = pathReadable(shaders) ? shaders : folder;
    return true;
}

bool TileRenderer::setDefaultProfileFile(const std::string& path)
{
    // A relative path is resolved now, so the resource folder must be set beforehand. The path is
    // stored even when the result is false.
    mProfilePath = !path.empty() && path[0] == '/' ? path : mResourceLocation + "/" + path;
    return isReadableFile(mProfilePath);
}

bool TileRenderer::setProfileCacheLocation(const std::string& folder)
{
    // The folder must already exist and be writable; unlike in the constructor, it is not made. On
    // failure the old one stays.
    if (!isWritableFolder(folder))
        return false;
    mProfileCacheFolder = withoutTrailingSlash(folder);
    return true;
}

bool TileRenderer::setSecondTileSource(SecondTileSource source, const std::shared_ptr<void>& image)
{
    if (source == mSecondTileSource || image == mSecondTileSourceImage)
        return true;
    if (mSecondTileSource)
        deleteOutputCaches(); // converted tiles may hold compare results
    mSecondTileSource = source;
    mSecondTileSourceImage = image;
    return true;
}

float* TileRenderer::specialColor(int32_t kind)
{
    // The pointer leads into this renderer's own array, so writing through it changes the colour,
    // and it is valid only while the renderer lives.
    switch (kind) {
    case 0: return mDifferencesColor;
    case 1: return mSimilaritiesColor;
    case 2: return mThirdCompareColor;
    case 3: return mGamutCheckColor;
    case 4: return mTotalInkCheckColor;
    default: return nullptr;
    }
}

// --- Transfer maps and modulation ---

bool TileRenderer::setCMYKTransformMap(const Bitmap& map)
{
    mCMYKTransformMap = std::make_unique<Bitmap>(map);
    return true;
}

bool TileRenderer::setSpotTransformMap(const Bitmap& map)
{
    mSpotTransformMap = std::make_unique<Bitmap>(map);
    return true;
}

bool TileRenderer::setModulationBitmapWithID(const Bitmap* bitmap, const char* modulationID)
{
    // While mModulationID is set this renderer holds exactly one reference of it, so that
    // no other renderer's release can free the bitmap it draws with.
    if (bitmap && bitmap->samplesPerPixel >= 3) {
        // Without an id, the renderer's own address serves as the key, which no other living
        // renderer shares.
        const std::string key =
            modulationID ? std::string(modulationID) : std::to_string(reinterpret_cast<uintptr_t>(this));
        if (!mModulationID.empty())
            modulationBitmapPool.release(mModulationID);
        mModulationID = key;
        auto* copy = new Bitmap();
        copy->setData(bitmap->width, bitmap->height, 4, 16, nullptr, true);
        copy->copy(*bitmap);
        copy->colorType = bitmap->colorType;
        // Another renderer still holding this key keeps its bitmap; this one shares it.
        if (!modulationBitmapPool.store(copy, key)) {
            // A refused copy still belongs to this method and is deleted; the reference comes from
            // acquire instead, and the new pixels are dropped.
            delete copy;
            modulationBitmapPool.acquire(key, true);
        }
        return true;
    }
    if (modulationID) {
        // Reached without a bitmap or with one of fewer than three samples. An unknown id fails
        // before anything changes, so the current modulation stays.
        if (!modulationBitmapPool.peek(modulationID))
            return false;
        // Naming the current id again takes no second reference, which the single release later
        // would not balance.
        if (mModulationID != modulationID) {
            modulationBitmapPool.acquire(modulationID, true);
            if (!mModulationID.empty())
                modulationBitmapPool.release(mModulationID);
            mModulationID = modulationID;
        }
        return true;
    }
    // With neither a usable bitmap nor an id, modulation is switched off.
    if (!mModulationID.empty())
        modulationBitmapPool.release(mModulationID);
    mModulationID.clear();
    return true;
}

void TileRenderer::cleanupPools()
{
    // Affects the profile maps of the whole process; the modulation and engine pools are left
    // alone.
    CMYK2Spectral_BitmapPool.cleanUp();
    XYZ_BitmapPool.cleanUp();
}
