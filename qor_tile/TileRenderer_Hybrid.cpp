// The hybrid renderer: CPU conversion into the GPU renderer's output cache, and the factory
// that picks the GPU or hybrid renderer for a display.
#define GL_GLEXT_PROTOTYPES 1
#include "qor_tile/TileRenderer_Hybrid.h"

#include <GL/gl.h>

#include <cstring>
#include <memory>

#include "qor_2D/Bitmap.h"

// The caller owns the returned renderer. One whose init fails is deleted and null comes back; the
// other kind is not tried instead. A forced hybrid is made with GPU conversion off, so its tiles
// are converted on the CPU.
TileRenderer* TileRenderer::newBestAvailableImplementation(uint32_t displayID)
{
    TileRenderer* renderer = nullptr;
    if (sForceHybrid)
        renderer = new TileRenderer_Hybrid(true, false);
    else
        renderer = new TileRenderer_GPU(true);
    if (renderer->init(displayID))
        return renderer;
    delete renderer;
    return nullptr;
}

// TileRenderer is a virtual base of the GPU part, so this most derived constructor is the one that
// builds it.
TileRenderer_Hybrid::TileRenderer_Hybrid(bool useGLSL, bool gpuConversion)
    : TileRenderer(), TileRenderer_GPU(useGLSL), TileRenderer_CPU(), mGPUConversion(gpuConversion)
{
    m8BitTableCopies = true;
    mMultiChannelInputDepth = 8;
}

TileRenderer_Hybrid::~TileRenderer_Hybrid() { mRouting.clear(); }

std::string TileRenderer_Hybrid::internalModeDescription()
{
    if (mGPUConversion)
        return "Hybrid";
    return mNoShaders ? "CPU-V10,MM" : "CPU";
}

bool TileRenderer_Hybrid::isInputTileWithIDCached(const char* tileID)
{
    if (!tileID)
        return false;
    // Looked up with find so that asking about an unknown tile adds no route; such a tile is
    // searched for in the CPU input cache.
    auto it = mRouting.find(tileID);
    if (it != mRouting.end() && it->second)
        return TileRenderer_GPU::isInputTileWithIDCached(tileID);
    return TileRenderer::isInputTileWithIDCached(tileID);
}

bool TileRenderer_Hybrid::setProfileWithPathAndID(const std::string& path, int32_t intent, const std::string& profileID,
                                                  bool skipSpectral, const char* simulationPath)
{
    // The profile goes to the common base, past the GPU part's override. The XYZ table texture is
    // made only for GPU conversion, and only once the base has accepted the profile.
    const bool base = TileRenderer::setProfileWithPathAndID(path, intent, profileID, skipSpectral, simulationPath);
    if (!mGPUConversion)
        return base;
    return base && createXYZTexture();
}

bool TileRenderer_Hybrid::setSpots(const std::string& definitionsPath, const std::vector<std::string>& spotNames,
                                   bool opacityVariant)
{
    return TileRenderer::setSpots(definitionsPath, spotNames, opacityVariant);
}

bool TileRenderer_Hybrid::setSingleChannelProfileWithPath(const std::string& path)
{
    return mGPUConversion ? TileRenderer_GPU::setSingleChannelProfileWithPath(path)
                          : TileRenderer::setSingleChannelProfileWithPath(path);
}

bool TileRenderer_Hybrid::setBitmapForTileWithID(const Bitmap& bitmap, const char* tileID)
{
    if (!tileID)
        return false;
    // Three conditions must hold for the GPU route. A 4-sample bitmap under profile kind 6 still
    // goes to the CPU input cache, as does a 5-sample bitmap under any kind.
    const bool spectral = mProfileKind == 6 || mProfileKind == 7 || mProfileKind == 8;
    if (bitmap.samplesPerPixel <= 4 && mGPUConversion && !spectral) {
        mRouting[tileID] = true;
        return TileRenderer_GPU::setBitmapForTileWithID(bitmap, tileID);
    }
    mRouting[tileID] = false;
    const bool stored = TileRenderer::setBitmapForTileWithID(bitmap, tileID);
    // Pruning comes after the store: done before it, the route just written could be dropped
    // because no cache held the tile yet.
    forgetUncachedRoutes();
    return stored;
}

bool TileRenderer_Hybrid::convertsOnGPU() const
{
    const bool spectral = mProfileKind == 6 || mProfileKind == 7 || mProfileKind == 8;
    // A mask up to 15 means that only the lowest four channels are both available and visible:
    // 0x1F & 0x0F = 15 passes, 0x1F & 0x1F = 31 leaves the tile to the CPU. A single shown channel
    // skips the mask and profile tests, but not mGPUConversion.
    return mGPUConversion && (mSingleChannelShown || ((mAvailableChannels & mViewChannels) <= 15 && !spectral));
}

// Tiles the CPU converts are drawn from their converted copies; those the GPU takes are
// drawn as the GPU draws them once their input is uploaded.
bool TileRenderer_Hybrid::drawsTileStraightFromInput(const char* tileID)
{
    if (!tileID)
        return false;
    auto route = mRouting.find(tileID);
    if ((route != mRouting.end() && route->second) || convertsOnGPU())
        return TileRenderer_GPU::drawsTileStraightFromInput(tileID);
    return false;
}

bool TileRenderer_Hybrid::renderTileWithIDIntoBitmap(const char* tileID, Bitmap** output, bool lab)
{
    if (!tileID)
        return false;
    // An unknown tile gets a false route here, which stays until the next pruning.
    const bool routedToGPU = mRouting[tileID];
    // A line or point polygon mode left by earlier drawing would reduce the off-screen quads to
    // outlines or corners.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    if (routedToGPU)
        return TileRenderer_GPU::renderTileWithIDIntoBitmap(tileID, output, lab);
    if (convertsOnGPU()) {
        // The source is in the CPU cache, so it is uploaded on first use. The route stays false,
        // and both caches can then hold the tile.
        if (!TileRenderer_GPU::isInputTileWithIDCached(tileID)) {
            Bitmap* source = getInputTileWithID(tileID);
            if (!source || !TileRenderer_GPU::setBitmapForTileWithID(*source, tileID))
                return false;
        }
        return TileRenderer_GPU::renderTileWithIDIntoBitmap(tileID, output, lab);
    }

    // A tile converted before under the same settings is read back from the rendered-tile
    // cache instead of converted again (the CPU conversion below stores what it converts).
    Bitmap* into = output ? *output : nullptr;
    if (!lab && mRenderedTileCachingEnabled) {
        Bitmap* loaded = nullptr;
        if (loadCachedRenderedTileIntoBitmap(tileID, &loaded)) {
            // `hold` frees the loaded bitmap on leaving this block, also when its size or format
            // does not fit and the tile is converted below. `into` may borrow it until the return,
            // but it is never handed to the caller.
            std::unique_ptr<Bitmap> hold(loaded);
            const bool fits = !into || (into->width == loaded->width && into->height == loaded->height &&
                                        into->samplesPerPixel == loaded->samplesPerPixel &&
                                        into->bitsPerSample == loaded->bitsPerSample);
            if (fits) {
                if (into)
                    into->copy(*loaded);
                else
                    into = loaded;
                // The display copy is taken before the overlay is burnt into the bitmap, so the
                // order of these two steps matters.
                setBitmapToDisplayForTileWithID(*into, tileID);
                if (mOverdrawCallback)
                    renderOverdrawIntoBitmap(tileID, into, lab);
                return true;
            }
        }
    }
    std::unique_ptr<Bitmap> made;
    if (!into) {
        Bitmap* source = getInputTileWithID(tileID);
        if (!source)
            return false;
        // Inputs with more channels than samples per pixel stack their planes of up to four
        // channels vertically. Six channels in 4-sample pixels give (6 + 3) / 4 = 2 planes, so a
        // source 512 rows high yields a tile of 256 rows.
        const int32_t planes = source->channelCount > 0 && source->channelCount != source->samplesPerPixel
                                   ? std::max(1, (source->channelCount + 3) / 4)
                                   : 1;
        // Without a bitmap from the caller the result is kept only long enough to fill the output
        // cache; *output is not set on this path.
        made = std::make_unique<Bitmap>();
        made->setData(source->width, source->height / planes, 4, 8, nullptr, true);
        // A tile the CPU cannot convert shows white rather than whatever the memory held.
        std::memset(made->data, 0xff, size_t(made->byteCount));
        made->colorType = Bitmap::kColorRGB;
        into = made.get();
    } else if (!getInputTileWithID(tileID)) {
        return false;
    }
    Bitmap* holder = into;
    TileRenderer_CPU::renderTileWithIDIntoBitmap(tileID, &holder, lab);
    setBitmapToDisplayForTileWithID(*into, tileID);
    if (mOverdrawCallback)
        renderOverdrawIntoBitmap(tileID, into, lab);
    return true;
}

// A route lives while either input cache holds the tile or a converted copy exists under the
// current channel suffix. Copies under other suffixes do not count. A tile whose route is dropped
// is treated as a CPU tile again.
void TileRenderer_Hybrid::forgetUncachedRoutes()
{
    for (auto it = mRouting.begin(); it != mRouting.end();) {
        const bool held = mInputTiles.count(it->first) || mInputTextures.count(it->first) ||
                          mOutputTextures.count(it->first + mViewChannelsSuffix);
        it = held ? std::next(it) : mRouting.erase(it);
    }
}

bool TileRenderer_Hybrid::deleteLRUInputCache()
{
    // The GPU part evicts the oldest CPU input tile first, then one input texture; an
    // eviction is whichever of the two happened.
    const size_t before = mInputTiles.size();
    const bool texture = TileRenderer_GPU::deleteLRUInputCache();
    return texture || mInputTiles.size() < before;
}

void TileRenderer_Hybrid::deleteInputCaches()
{
    // This ends only because deleteLRUInputCache returns false once neither cache shrinks; an
    // override that kept returning true would loop forever.
    while (deleteLRUInputCache()) {}
    forgetUncachedRoutes();
}

void TileRenderer_Hybrid::deleteAllCaches()
{
    deleteInputCaches();
    deleteOutputCaches();
    // Converted copies can keep routes alive through the pruning in deleteInputCaches, so a second
    // one is needed after the output cache is emptied.
    forgetUncachedRoutes();
}

bool TileRenderer_Hybrid::deleteCacheForTileWithID(const char* tileID)
{
    const bool existed = TileRenderer_GPU::deleteCacheForTileWithID(tileID);
    forgetUncachedRoutes();
    return existed;
}
