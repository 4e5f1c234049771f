// The tile renderer that keeps proof tiles on the graphics card: source tiles and converted
// tiles are GL textures in two least-recently-used caches, the profile and spot maps are
// look-up-table textures, and the colour conversion runs in the GLSL effects of each
// colour mode, on screen or off-screen into a converted tile.
//
// Main thread only, with the view's GL context current.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "qor_3D/glh.h"
#include "qor_tile/TileRenderer.h"

class shaderEffectGLSL;
class meshEntry;

namespace glh {
// The renderer's own texture records, apart from the 3-D kit's classes of the same names
// (qor_3D/glhKit.h) that share the program with them.
inline namespace tileRenderer {

// A GL texture name with its target and the size the renderer recorded for it. The GL
// name is made on first bind and deleted with the object.
class tex_object {
public:
    explicit tex_object(uint32_t target) : target(target) {}
    virtual ~tex_object();
    tex_object(const tex_object&) = delete;
    tex_object& operator=(const tex_object&) = delete;

    virtual void del();
    virtual void gen();
    void bind();

    bool valid = false;
    uint32_t texture = 0;
    uint32_t target;
    int32_t width = 0;
    int32_t height = 0;
    int32_t channels = 0;
    // 8-bit samples and every texel's alpha full: a copy of the texture then writes the
    // pixels a draw of it with an opaque alpha writes.
    bool opaque8Bit = false;
    // 8-bit texels kept blue first (BGRA), as a window frame buffer of X11 holds its pixels:
    // a copy into such a frame buffer is then a plain memory copy with no conversion.
    bool windowOrder = false;
};

class tex_object_rectangle : public tex_object {
public:
    tex_object_rectangle();
};

class tex_object_2D : public tex_object {
public:
    tex_object_2D();
};

namespace ns_float {
struct matrix4 {
    float m[16];
    // One shared identity, made on first use.
    static matrix4 identity();
};
} // namespace ns_float

} // namespace tileRenderer
} // namespace glh

class TileRenderer_GPU : public virtual TileRenderer {
public:
    // Effect numbers of the drawing modes.
    enum effect : uint32_t {
        kCache = 1,
        kRGB = 2,
        kCMYK = 3,
        kSpotColor = 4,
        kOneChannel = 5,
        kNColor = 6,
        kCompare = 7,
        // The CMYK program for a tile with spot channels, all hidden, under the total-ink
        // check: it counts the spots' ink too (8 is the 3-D preview's program).
        kCMYKHiddenSpots = 9
    };

    explicit TileRenderer_GPU(bool useGLSL);
    ~TileRenderer_GPU() override;

    // -1 until a renderer decides: 16 for 16-bit integer tables, 10 for half floats.
    static int32_t desiredTextureBps;
    static bool findDesiredTextureBps();

    bool init(uint32_t displayID) override;
    void disableShaders() override;
    bool registerTileAccessForTileWithID(const char* tileID) override;
    bool useGLSL() override { return mUseGLSL; }
    bool isGPU() override { return true; }
    void setNumberOfTilesToCache(int32_t tiles, uint32_t bytes) override;
    void setNumberOfInputTilesToCache(int32_t tiles, uint32_t bytes) override;
    bool isTileWithIDCached(const char* tileID) override;
    bool drawsTileStraightFromInput(const char* tileID) override;
    bool isInputTileWithIDCached(const char* tileID) override;
    uint32_t getTextureIDForInputCacheWithTileID(const char* tileID) override;
    void* getTextureObjForInputCacheWithTileID(const char* tileID) override;
    uint32_t getTextureIDForOutputCacheWithTileID(const char* tileID) override;
    void* getTextureObjForOutputCacheWithTileID(const char* tileID) override;
    void deleteInputCaches() override;
    void deleteOutputCaches() override;
    void deleteAllCaches() override;
    bool deleteLRUInputCache() override;
    bool deleteLRUOutputCache() override;
    bool deleteLRUCaches() override;
    bool deleteCacheForTileWithID(const char* tileID) override;
    bool deleteOutputCacheForTileWithID(const char* tileID) override;
    void cleanupPools() override;
    bool setProfileWithPathAndID(const std::string& path, int32_t intent, const std::string& profileID,
                                 bool skipSpectral, const char* simulationPath = nullptr) override;
    bool setSpots(const std::string& definitionsPath, const std::vector<std::string>& spotNames,
                  bool opacityVariant) override;
    bool setSingleChannelProfileWithPath(const std::string& path) override;
    bool selectSubstrateTileFromCache(const char* key) override;
    bool generateAndSelectSubstrateTile(const char* key, Bitmap* bitmap) override;
    void clearSubstrateCache() override;
    void setSubstrateURL(const std::string& url) override { mSubstrateURL = url; }
    void startNewV10Frame(bool reset) override;
    bool setModulationBitmapWithID(const Bitmap* bitmap, const char* modulationID) override;
    bool setCMYKTransformMap(const Bitmap& map) override;
    bool setSpotTransformMap(const Bitmap& map) override;
    bool setBitmapForTileWithID(const Bitmap& bitmap, const char* tileID) override;
    bool renderTileWithIDIntoBitmap(const char* tileID, Bitmap** output, bool lab) override;
    bool canDraw() override { return true; }
    bool drawTileWithID(const char* tileID, bool lab, uint32_t displayList) override
    {
        return drawTileWithID(tileID, lab, displayList, false);
    }
    virtual std::string internalModeDescription();

    // Draws the tile with the current GL state (on screen or over the whole off-screen
    // target); display list 1000 draws a quad.
    bool drawTileWithID(const char* tileID, bool lab, uint32_t displayList, bool offscreen);
    // Makes the program of the effect number current; true on success.
    bool setEffect(uint32_t effectNumber);
    // A converted tile for display, stored in the output cache under the output key.
    bool setBitmapToDisplayForTileWithID(const Bitmap& bitmap, const char* tileID);
    // The tile with the view's overlay burnt in, read back into the bitmap.
    bool renderOverdrawIntoBitmap(const char* tileID, Bitmap* bitmap, bool lab);
    bool loadPaperTexture(const std::string& path);
    // The device-to-XYZ table texture of the current chain.
    bool createXYZTexture();

    // Reads glGetError; prints the GLU text of an error after the named step.
    static bool OGLErrorCheck(const char* step);

    // --- State visible to the drawing code and the tests ---
    using TexturePool = PointerPool<std::string, glh::tex_object_rectangle>;
    TexturePool mCMYK2SpectralTexturePool;
    TexturePool mXYZTexturePool;
    TexturePool mModulationTexturePool;
    std::unique_ptr<glh::tex_object_rectangle> mSpotTexture[2];
    std::unique_ptr<glh::tex_object_2D> mRGB2RGBTexture;
    std::unique_ptr<glh::tex_object_rectangle> mSpectralWeightsTexture;
    std::unique_ptr<glh::tex_object_2D> mCMYK2CMYKTexture;
    std::unique_ptr<glh::tex_object_2D> mSpot2SpotTexture;
    glh::tex_object* mSelectedPaperTexture = nullptr; // one of the two below
    std::unique_ptr<glh::tex_object_2D> mLoadedPaperTexture;
    std::string mSubstrateURL;

    std::map<std::string, std::unique_ptr<glh::tex_object>> mInputTextures;
    std::deque<std::string> mInputTextureLRU; // most recently used first
    std::map<std::string, std::unique_ptr<glh::tex_object>> mOutputTextures;
    std::deque<std::string> mOutputTextureLRU;
    std::map<std::string, std::unique_ptr<glh::tex_object>> mSubstrateCache;

    glh::vertex_program mVertexPrograms[8];
    glh::fragment_program mFragmentPrograms[8];
    glh::GPU_program mGLSLPrograms[8];
    bool mLegacyLoaded[8] = {};
    bool mLegacyUsesGLSL[8] = {};

    bool m16BitTables = false;
    uint32_t mEffect = 0;
    // How the last converted tile drawn as a plain texture reached the screen: filtered
    // where its texels fall between pixels, unfiltered where each texel meets one pixel
    // (quarter turns), copied where they meet upright or mirrored.
    enum class PlainDraw { filtered, unfiltered, copied };
    PlainDraw mLastPlainDraw = PlainDraw::filtered;
    uint32_t mFramebuffer = 0;
    bool mV10Offscreen = false;
    float mDitherOffset = 0.0f;
    uint32_t mTextureMemory = 0;
    bool mUseGLSL;
    bool mNoShaders = false;
    bool m8BitTableCopies = false;

    shaderEffectGLSL* mCurrentEffect = nullptr;
    std::unique_ptr<shaderEffectGLSL> mOtherEffect;
    std::unique_ptr<shaderEffectGLSL> mCacheEffect;
    std::unique_ptr<meshEntry> mMesh;

protected:
    std::string outputKey(const char* tileID) const { return std::string(tileID) + mViewChannelsSuffix; }

private:
    // Whether a tile of this input must be converted off-screen before it can be drawn
    // (a compare mode, V10 frames, spot inks shown, spot-only or n-colour profiles).
    bool needsConvertedCopy(const glh::tex_object& source) const;
    // Whether a tile that could be drawn straight from its input is converted off-screen as
    // it is first drawn and kept, so that a redraw only reads the converted texture. Not
    // with paper tiles (drawing then always starts from the input), without programs, or
    // while an overlay is burnt into converted tiles.
    bool keepsConvertedCopies() const;
    // Converts the tile into the output cache for the next redraws, the GL state of the
    // drawing around it left as it was; false when it was not converted.
    bool convertForRedraw(const char* tileID);
    // Every input of the conversion of those kept copies that callers may change without
    // emptying the output cache: checks, visible channels and their opacities, transfer
    // curves, maps, filtering, the display's tables.
    std::string keptCopySettings() const;
    // Drops the kept copies when any of those settings changed since they were converted.
    void dropStaleKeptCopies();
    // Whether the screen steps of the cache effect change nothing: white paper, no
    // modulation, a white-point scale of 1 and no dither. A converted tile is then drawn as
    // a plain texture, which gives the same pixels for a third of the texture reads.
    bool screenStepsAreNeutral();
    void drawPlainTexture(const glh::tex_object& output);
    // Copies the texture where the current matrices put each texel on one window pixel,
    // upright or mirrored, and the fragment state would pass an opaque texel unchanged;
    // false when it did not (nothing was drawn). `unfiltered` tells whether the texels
    // still meet pixels one to one (a quarter turn, or state a copy would skip).
    bool copyPlainTexture(const glh::tex_object& output, bool& unfiltered);
    bool makeTableTexture(glh::tex_object& texture, const Bitmap& bitmap, int32_t filter, int32_t wrap,
                          const char* message);
    // A transfer table taken: made a texture in `slot` (none when GL refused it) and the
    // tables' generation moved on, so that kept tiles are converted again. Always true.
    bool takeTransferTable(std::unique_ptr<glh::tex_object_2D>& slot, const Bitmap& map, const char* message);
    // The texture a conversion draws into: `owner` when it has the size and texel order
    // asked for, otherwise a new one put there. `windowOrder` asks for 8-bit texels blue
    // first; where the driver will not keep those at 8 bits the texture is RGBA as before.
    bool offscreenTarget(glh::tex_object*& target, int32_t width, int32_t height, int32_t depth, bool windowOrder,
                         std::unique_ptr<glh::tex_object>& owner);
    bool drawGLSL(const char* tileID, bool lab, bool offscreen, glh::tex_object* input, glh::tex_object* output,
                  uint32_t secondTexture);
    bool drawLegacy(const char* tileID, bool lab, uint32_t displayList, bool offscreen, glh::tex_object* input,
                    glh::tex_object* output, uint32_t secondTexture);
    bool loadLegacyPrograms(uint32_t effectNumber);
    void forgetLegacyPrograms();
    glh::tex_object* paperTexture();
    const std::string& defaultTableKey();
    void releaseMesh();
    void cleanUpUnits();
    static void readBack(Bitmap& bitmap, bool lab);
    // Draws the tile over the whole bound target, then the view's overlay, and reads the
    // result back into the bitmap when one is given.
    void drawIntoTarget(const char* tileID, bool lab, const glh::tex_object& target, bool converting, Bitmap* readInto);

    std::string mDefaultTableKey;
    bool mDefaultTableKeyKnown = false;
    // Output keys of the kept copies, and the settings they were converted under.
    std::set<std::string> mKeptCopyKeys;
    std::string mKeptCopySettings;
    // Grows with each new transfer table or display table, which the settings cannot hold.
    uint32_t mTableGeneration = 0;
    // Every sample of the loaded paper texture is white.
    bool mLoadedPaperIsWhite = false;
};
