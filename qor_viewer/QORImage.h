// One opened proof image as the viewer draws it: a tile source (a provider, owned by the
// caller) joined to a tile renderer (owned here). The image picks and sets up the renderer
// for the pixel format and the display, hands it the profile chain and the spot channels,
// walks the tiles a view needs at the level that fits the zoom, converts queued tiles a few
// at a time, reads single source pixels for the read-out, lays paper (substrate) tiles
// under the image, and renders the whole image into a TIFF or JPEG file for printing.
//
// Everything runs on the main thread with the view's GL context current.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/qorMutex.h"
#include "qor_tile/DeepFloatPixel.h"
#include "qor_tile/TileRenderer.h"

class Bitmap;
class QORImageProvider;
class fileDownloader;

class QORImage {
public:
    // How a pixel format is drawn. `best`: the best renderer the display offers (GPU
    // conversion); `bestForcedHybrid`: the same with the hybrid mode forced for the call
    // (multi-colour printing conditions); `hybridOnCPU`: converted on the CPU, shown
    // through the GPU.
    enum class RendererRoute { best, bestForcedHybrid, hybridOnCPU };

    // The route for a format, or none when no renderer takes it (more than 32 channels, a
    // depth other than 8, 16 or 32 bits).
    static std::optional<RendererRoute> chooseRendererRoute(int32_t spp, int32_t bps, bool isCMYK, bool gpuAllowed,
                                                            bool forceCPU, int32_t processChannelCount);

    // The renderer's cache limits: from "cacheDefaults.txt" in the resource folder when
    // present, never below the minima, larger on displays wider than 3800.
    struct CacheLimits {
        int32_t tiles = 500;
        int32_t inputMB = 300;
        int32_t outputMB = 300;
    };
    static CacheLimits readCacheLimits(const std::string& resourceFolder, double displayWidth);

    // The name under which a profile chain's maps are cached and shared: the profile's file
    // name, "+" and the simulation profile's, then the intent's suffix.
    static std::string profileIDFor(const std::string& profilePath, const char* simulationPath, int32_t intent);

    // The colour-type code of a bitmap holding a provider tile with this many samples.
    static uint32_t colorTypeForSamples(int32_t spp);

    QORImage();
    virtual ~QORImage();
    QORImage(const QORImage&) = delete;
    QORImage& operator=(const QORImage&) = delete;

    // --- Set-up ---
    bool initWithPathAndProvider(const std::string& resourceFolder, QORImageProvider* provider, uint32_t displayID,
                                 const char* cmykProfileName, int32_t intent, bool gpuAllowed);
    bool createTileRenderer(const std::string& resourceFolder, uint32_t displayID, bool gpuAllowed,
                            const char* cmykProfileName, int32_t intent);
    bool setDefaultProfile(const char* cmykProfileName, int32_t intent);
    bool setProfile(const std::string& profilePath, const char* simulationPath, TileRenderer::rendering_intent intent);
    // Set before initWithPathAndProvider by a caller that gives the image its own profile
    // (setProfile) right after: a spotted image then takes the default profile without its
    // spot set-up and spectral map, which would be made and thrown away. Until a profile
    // comes, finishProfileSetUp (and drawing, converting or probing a tile) completes the
    // default one.
    bool mProfileFollows = false;
    void finishProfileSetUp();
    // Whether the default profile still waits for its spot set-up.
    bool spotsDeferred() const { return mSpotsDeferred; }
    bool resetSpots();
    bool initializeOpenGL();
    virtual void setViewPort(int32_t x, int32_t y, int32_t width, int32_t height);

    // --- Access ---
    QORImageProvider* provider() const { return mProvider; }
    TileRenderer* renderer() const { return mRenderer; }
    void getSimulatedSpotChannelNames(std::vector<std::string>& names) const;
    bool isRotated() const;
    int32_t rotatedWidth() const;
    int32_t rotatedHeight() const;

    // --- Drawing ---
    virtual bool drawViewRectAt(int32_t viewX, int32_t viewY, double sourceX, double sourceY, int32_t viewWidth,
                                int32_t viewHeight, float zoom, bool sourceInFullResolution, bool offsetBySource,
                                bool drawTiles);
    virtual std::string generateRenderedTileBitmap(int32_t x, int32_t y, QORImageProvider* provider, bool renderNow,
                                                   bool always);
    virtual std::string generateRenderedTileBitmapAlways(int32_t x, int32_t y, QORImageProvider* provider);
    virtual bool renderTileWithID(const std::string& tileID);
    virtual bool drawTileWithID(const std::string& tileID);
    virtual bool renderNextTiles();
    bool getPixelAt(int32_t x, int32_t y, DeepFloatPixel& pixel);

    // Renders the whole image, converted by the renderer, into one RGB picture file (".tif",
    // ".tiff", ".jpg" or ".jpeg", compared exactly) at the first level that is no more than
    // twice the maximum size on one side. False for another extension, when a tile cannot be
    // read (nothing is written) or when the file cannot be written (nothing is left at the
    // path). The counts, when asked, receive the tiles of the level and the missing ones.
    bool renderIntoFile(const std::string& path, int32_t maxWidth, int32_t maxHeight, int32_t* tileCount = nullptr,
                        int32_t* missingCount = nullptr);
    // The cause (an errno value) of the last renderIntoFile's failure to write its file; 0
    // when it wrote the file or failed before writing (a missing tile, no renderer).
    int renderWriteError() const { return mRenderWriteError; }

    // --- Substrate (paper) tiles ---
    void setSubstrateURL(const std::string& url);
    // Lets the substrate provider and its downloader go; the destructor does it too.
    void deleteSubstrateProvider();
    // A new bitmap with the paper tile under the image tile `tileID`, or null; the caller
    // takes it over.
    Bitmap* substrate_readDataForTile(const std::string& tileID, const std::string& substrateURL, int32_t level);
    // The local mirror folder of a substrate URL below the per-user temporary folder; empty
    // when the URL has an empty or ".." segment, which could put the mirror elsewhere.
    static std::string substrateMirrorFolder(const std::string& url);
    // Brings a freshly read tile's channels into the order of mChannelOrder.
    void checkReorderBitmapChannels(Bitmap& bitmap);
    // Sets the order tiles are read in. The source tiles read in another order (the
    // renderer's input tiles, the read-out's probe tile) go, so that each is read again
    // in the new one: kept, they would show each channel's data with another channel's ink.
    void setChannelOrder(const std::string& order);

    // The path of the file holding the provider's embedded profile while this image uses it.
    const std::string& embeddedProfilePath() const { return mEmbeddedProfilePath; }
    // What the last spot set-up could not take from the image's spot definitions, one line a
    // spot (and one for a definitions file that is missing or unreadable), with what the
    // spot is drawn from instead; empty when every spot was defined.
    const std::vector<std::string>& spotProblems() const { return mSpotProblems; }

    // --- State ---
    std::string mProfilePath;
    std::unique_ptr<Bitmap> mProbeTile;
    int32_t mProbeTileX = -1;
    int32_t mProbeTileY = -1;
    int32_t mProbeTileLevel = 0;
    QORImageProvider* mProvider = nullptr;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    int mRenderWriteError = 0;
    TileRenderer* mRenderer = nullptr;
    int32_t mViewportOrigin[2] = {0, 0};
    QORImageProvider* mSubstrateProvider = nullptr;
    std::string mSubstrateFolder;
    std::shared_ptr<fileDownloader> mSubstrateDownloader;
    std::vector<std::string> mPendingTileIDs;
    float mRotation = 0;
    float mScaleX = 1;
    float mScaleY = 1;
    float mCenterX = 0;
    float mCenterY = 0;
    float mViewWidth = 0;
    float mViewHeight = 0;
    int32_t mProcessChannelCount = 4;
    std::string mChannelOrder;
    std::vector<std::string> mChannelNames;
    qorMutex mMutex{""};
    std::string mSubstrateURL;
    int32_t mSelectedSpotChannel = -1;
    // Asked of a tile whose file cannot be read (by the tile file's path): whether it counts
    // as failed, to be drawn as missing rather than left blank. Unset: none is.
    std::function<bool(const std::string& tilePath)> mIsTileFailed;
    // The picture a failed tile shows: the viewer's stand-in for a picture the server did
    // not deliver, below the resource folder.
    static constexpr const char* kMissingPicture = "/assets/toolbar/missing_icon.jpg";

protected:
    // Makes and initialises the renderer of a route for the display; null when it cannot
    // be made. The GPU and hybrid renderers take over the routes when they are built in.
    virtual TileRenderer* makeRenderer(RendererRoute route, uint32_t displayID);

private:
    // A tile bitmap of the provider's shape and colour type.
    static std::unique_ptr<Bitmap> newTileBitmap(QORImageProvider& provider, int32_t width, int32_t height);
    // Whether the image has spot channels (more than four named channels) and a place for
    // their definitions: their spots are set up, from the definitions or their colours.
    bool hasSpotChannels() const;
    void setSpotsUp();
    // Gives the renderer the profile chain; with `spots`, its spectral map and the spots.
    bool applyProfile(const std::string& profilePath, const char* simulationPath, TileRenderer::rendering_intent intent,
                      bool spots);
    // Writes the provider's embedded profile under its digest; empty when it cannot.
    std::string useEmbeddedProfile(const uint8_t* bytes, uint64_t length);
    void releaseEmbeddedProfile();

    std::string mEmbeddedProfilePath;
    std::vector<std::string> mSpotProblems;
    bool mSpotsDeferred = false;
    std::string mDeferredProfilePath;
    TileRenderer::rendering_intent mDeferredIntent = TileRenderer::kRelativeColorimetric;
    // What the last spot set-up completed its definitions from (definitions path, profile,
    // channels and their colours), and how many spots it drew from their colours.
    std::string mCompletedSpotsKey;
    int32_t mCompletedFromColours = 0;
    std::string mResourceFolder;
    // Draws a failed tile's place, from the view's point (x, y) over the tile's size on
    // screen: the missing picture's grey with the picture in its middle.
    void drawFailedTile(float x, float y, float width, float height, float viewWidth, float viewHeight);
    // The missing picture as a texture of the view's context (0: none), read once.
    uint32_t mMissingPictureTexture = 0;
    bool mMissingPictureRead = false;
};
