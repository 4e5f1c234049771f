// Preemptive optimised caching: the stepper that, one small step after each paint of an
// image's GL view, downloads the missing source tiles of the level on show and then renders
// the level's missing tiles into the renderer's rendered-tile disk cache; and the queueing
// of missing source tiles that the views use for their failed tiles. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class fileDownloader;
class progressObject;
class qorImg;
class qorLayerMaster;
class QORImage;
class QORImageViewGL;
class TIFFTOFProvider;
class TileRenderer;

// What a stepper is made for.
class tilesCachingParameters {
public:
    tilesCachingParameters() = default;
    // For the image item's view: its source path and layer master, the level to cache and
    // the display the view is on.
    tilesCachingParameters(const std::shared_ptr<qorImg>& image, int32_t level, int64_t displayID);

    // The proof image of the image item's GL view; null when the item is gone or has no view.
    QORImage* getImage() const;

    std::weak_ptr<qorImg> mImage;
    // The path the stepper opens its own tile-folder provider on.
    std::string mSourcePath;
    int32_t mLevel = 0;
    // When not -1: the most source tiles a level may need; coarser levels are taken until
    // one needs no more.
    int32_t mMaxTiles = -1;
    std::weak_ptr<qorLayerMaster> mMaster;
    int64_t mDisplayID = 0;
    // The progress badge goes over the selected thumbnail rather than over the image.
    bool mShowOnThumbnail = true;
};

class tilesCaching : public std::enable_shared_from_this<tilesCaching> {
public:
    // Phases: source tiles downloading, rendered tiles rendering, done (this and above).
    static constexpr int32_t kPhaseDownload = 0;
    static constexpr int32_t kPhaseRendered = 1;
    static constexpr int32_t kPhaseDone = 2;
    // Source tiles in flight from the download phase, tiles rendered per rendered step, and
    // the most source tiles a level may need to be downloaded ahead.
    static constexpr int kMaxDownloadsInFlight = 10;
    static constexpr int kRenderBudget = 25;
    static constexpr int32_t kMaxTilesToDownload = 3000;

    tilesCaching();
    // Releasing the stepper ends its progress display.
    ~tilesCaching();
    tilesCaching(const tilesCaching&) = delete;
    tilesCaching& operator=(const tilesCaching&) = delete;

    // Opens the stepper's own tile-folder provider on mSourcePath at the parameters' level.
    void createProvider();
    // Starts at the download phase; false when the image item is gone.
    bool startThread();
    // Stops: not running, progress ended, both required counts 0, provider deleted
    // (mStarted stays).
    void endThread();
    // Empties the renderer's caches, then ends and starts again.
    void restartThread();
    // Caches another level: restarts when it differs from the level being cached.
    void setTileLevel(int level);
    // One step; false when done or when the stepper must stop. With `keepRendered` false a
    // GPU renderer skips the rendered phase.
    bool next(bool keepRendered);
    // One download step: 1 more to do, 0 nothing missing, -1 stop.
    int nextDownload();
    // One rendered step: 1 more to do, 0 nothing (more) to render, -1 no image or renderer.
    int nextRendered();
    // Asks the image item's layer master to repaint now and in the next loop.
    void refresh();
    // Whether the borrowed image and renderer are still those of the image item's view.
    bool imageAndRendererAlive() const;

    // The view's side, after each paint: follows the displayed level and makes one step.
    static void manageTiling(QORImageViewGL& view, int levelIndex);

    // --- Progress display (the badge and the context-menu label read these) ---
    void createProgress();
    void endProgress();
    // Shows `value` (with "%" when `percent`); a non-zero value with `repaint` asks for a
    // repaint.
    void updateProgress(int value, bool percent, bool repaint);
    void paintProgress(bool notOnThumbnail);
    // The badge's download icon: on in the download phase, off in the rendered phase.
    void setProgressDownloadMode(bool on);

    tilesCachingParameters mParams;
    int32_t mPhase = kPhaseDownload;
    bool mRunning = false;
    std::unique_ptr<TIFFTOFProvider> mProvider;
    QORImage* mImageObject = nullptr;  // borrowed from the image item's view
    TileRenderer* mRenderer = nullptr; // borrowed from that image
    int32_t mRequiredSourceTiles = 0;
    int32_t mRequiredRenderedTiles = 0;
    // Share of the level's tiles in the rendered-tile cache, 0 to 100.
    int32_t mPercentDone = 0;
    int32_t mLevelCounter = 0;
    std::shared_ptr<progressObject> mProgress;
    std::string mLastCacheProbe;
    bool mStarted = false;
    // Tiles ("x.y.level") rendered since the level's missing tiles were last counted
    // afresh: one that is still missing at the next count could not be cached and is not
    // rendered again in this pass.
    std::set<std::string> mRenderedThisPass;
};

// Queues missing source tiles of `tiles` for download until `limit` downloads are in flight
// (4 when limit <= 0); the list is not changed. Returns the downloads in flight.
int handleFailedTiles(const std::shared_ptr<fileDownloader>& downloader, const std::vector<std::string>* tiles,
                      int limit);
// Renders (into the rendered-tile cache) up to `budget` listed tiles "x.y.level" of the
// stepper's current level and removes every entry it examined; returns the entries left.
int handleFailedGLTiles(const std::shared_ptr<tilesCaching>& tiler, std::vector<std::string>* tiles, int budget);
// The pieces of `text` read as lines ending with `separator`: nothing after a final
// separator, nothing for an empty text.
std::vector<std::string> split1(const std::string& text, char separator);
