// The optimised-caching stepper: after each paint of an image's GL view it makes one step
// of downloading the level's missing source tiles (a few in flight at a time), then of
// rendering the level's missing tiles into the rendered-tile disk cache (a few per step).
// Main thread only; the view's paint drives it.
#include "viewer/core/tilesCaching.h"

#include "foundation/logz.h"
#include "foundation/utils.h"
#include "qor_2D/Bitmap.h"
#include "qor_tile/TileRenderer.h"
#include "qor_viewer/QORImage.h"
#include "qor_viewer/QORImageViewGL.h"
#include "qor_viewer/TIFFTOFProvider.h"
#include "viewer/core/qorImagesLayout.h"
#include "viewer/core/qorImg.h"

#include <cstdlib>

namespace {

constexpr const char* kTooManyTilesMessage = "Too many tiles to download to be beneficial at this level";
constexpr const char* kAlertTitle = "Lumivane";
// Downloads in flight when a caller gives no limit of its own.
constexpr int kDefaultDownloadsInFlight = 4;

int32_t roundUpTo4(int32_t value) { return (value + 3) / 4 * 4; }

// Share of a level's tiles present, from the tiles still to do; 0 without a count.
int32_t percentDone(int32_t left, int32_t required) { return required != 0 ? 100 - left * 100 / required : 0; }

void repaintNowAndNextLoop(const std::shared_ptr<qorLayerMasterCore>& master)
{
    if (!master)
        return;
    master->setNeedsDisplay();
    master->setNeedsDisplayNextLoop();
}

} // namespace

// ---- parameters ---------------------------------------------------------------------------

tilesCachingParameters::tilesCachingParameters(const std::shared_ptr<qorImg>& image, int32_t level, int64_t displayID)
    : mImage(image), mLevel(level), mDisplayID(displayID)
{
    if (image) {
        mSourcePath = image->localFolder();
        mMaster = image->mLayerMaster;
    }
}

QORImage* tilesCachingParameters::getImage() const
{
    auto image = mImage.lock();
    if (!image || !image->mView)
        return nullptr;
    return image->mView->getImage();
}

// ---- the view's side ----------------------------------------------------------------------

void QORImageViewGL::createTiler(const tilesCachingParameters* params)
{
    sTilingStep = &tilesCaching::manageTiling;
    mTiler = std::make_shared<tilesCaching>();
    if (!params)
        return;
    mTiler->mParams = *params;
    mTiler->createProvider();
}

bool QORImageViewGL::startTiling() { return mTiler && mTiler->startThread(); }

void tilesCaching::manageTiling(QORImageViewGL& view, int levelIndex)
{
    // A step may end the stepper or replace it; this one lives to the end of the step.
    const std::shared_ptr<tilesCaching> tiler = view.mTiler;
    if (!tiler)
        return;
    if (tiler->mStarted) {
        if (levelIndex != tiler->mLevelCounter) {
            tiler->mParams.mLevel = levelIndex;
            tiler->restartThread();
        }
        tiler->mLevelCounter = levelIndex;
        if (tiler->mProvider)
            tiler->mProvider->setLevelIndex(levelIndex);
    }
    if (tiler->mRunning && !tiler->next(false))
        tiler->endThread();
}

// ---- the stepper --------------------------------------------------------------------------

tilesCaching::tilesCaching() = default;

tilesCaching::~tilesCaching() { endProgress(); }

void tilesCaching::createProvider()
{
    mProvider = std::make_unique<TIFFTOFProvider>();
    // The image item's tile-folder name, so that the stepper looks where the item's own
    // provider reads and its downloads land.
    if (auto image = mParams.mImage.lock())
        mProvider->setTIFFFolderName(image->mTIFFFolderName);
    // A folder that cannot be opened reports no tiles: both phases end at once.
    mProvider->initWithContentsOfFile(mParams.mSourcePath, 0, 0);
    mProvider->setLevelIndex(mParams.mLevel);
}

bool tilesCaching::startThread()
{
    if (mParams.mImage.expired())
        return false;
    if (!mProvider)
        createProvider();
    if (!mProgress)
        createProgress();
    mStarted = true;
    mRunning = true;
    mImageObject = mParams.getImage();
    mRenderer = mImageObject ? mImageObject->renderer() : nullptr;
    mPhase = kPhaseDownload;
    mRequiredSourceTiles = 0;
    mRequiredRenderedTiles = 0;
    mPercentDone = 0;
    mRenderedThisPass.clear();
    updateProgress(0, false, false);
    return true;
}

void tilesCaching::endThread()
{
    mRunning = false;
    endProgress();
    mRequiredSourceTiles = 0;
    mRequiredRenderedTiles = 0;
    mProvider.reset();
}

void tilesCaching::restartThread()
{
    if (imageAndRendererAlive())
        mRenderer->deleteAllCaches();
    endThread();
    startThread();
}

void tilesCaching::setTileLevel(int level)
{
    if (level != mLevelCounter) {
        mParams.mLevel = level;
        restartThread();
    }
    mLevelCounter = level;
}

bool tilesCaching::imageAndRendererAlive() const
{
    // The image and renderer are borrowed from the image item's view: they are used only
    // while that view still shows the same image with the same renderer.
    return mImageObject && mRenderer && mParams.getImage() == mImageObject && mImageObject->renderer() == mRenderer;
}

void tilesCaching::refresh()
{
    if (auto image = mParams.mImage.lock())
        repaintNowAndNextLoop(image->master());
}

bool tilesCaching::next(bool keepRendered)
{
    if (!mProvider)
        return false;
    if (mPhase == kPhaseDownload) {
        if (mProgress)
            setProgressDownloadMode(true);
        const int r = nextDownload();
        if (r == -1)
            return false;
        if (r != 0)
            return true;
        mPhase = kPhaseRendered;
        if (!keepRendered && imageAndRendererAlive() && mRenderer->isGPU()) {
            logz log("tileCaching");
            log.printf("GPU implementation, no GLcachng needed\n");
            mPhase = kPhaseDone;
        }
        refresh();
        return true;
    }
    if (mPhase == kPhaseRendered) {
        if (!imageAndRendererAlive() || !mRenderer->mRenderedTileCachingEnabled) {
            refresh();
            return false;
        }
        if (mProgress)
            setProgressDownloadMode(false);
        const int r = nextRendered();
        if (r == -1)
            return false;
        if (r != 0)
            return true;
        mPhase = kPhaseDone;
        refresh();
        return true;
    }
    refresh();
    return false;
}

int tilesCaching::nextDownload()
{
    if (!mProvider)
        return -1;
    auto image = mParams.mImage.lock();
    if (image && image->countTilesDownloading() != 0)
        return 1; // the step waits for the tiles in flight

    // Only the target's size, samples and bits are compared: it holds no pixels.
    uint8_t noPixels = 0;
    Bitmap target;
    auto describeLevel = [&] {
        target.setData(roundUpTo4(mProvider->imageWidth()), mProvider->imageHeight(), mProvider->spp(),
                       uint32_t(mProvider->bps()), &noPixels, false);
    };
    describeLevel();
    int32_t required = 0;
    int32_t missing = 0;
    mProvider->clearFailedTiles();
    mProvider->countRequiredAndMissingTiles(&target, required, missing, true);

    if (required > kMaxTilesToDownload) {
        if (auto layout = image ? image->getParentLayout() : nullptr) {
            layout->createOKAlert(kTooManyTilesMessage, kAlertTitle, 300, 120, -1, -1, "OK", "");
            image->mAutoGLTilesCaching = false;
            if (image->mView && image->mView->mTiler)
                image->mView->mTiler->endThread();
            mStarted = false;
            return -1;
        }
    }

    if (mParams.mMaxTiles != -1 && mRequiredSourceTiles == 0) {
        const int32_t counted = mLevelCounter;
        while (required > mParams.mMaxTiles && mProvider->levelCount() > mLevelCounter) {
            ++mLevelCounter;
            mProvider->setLevelIndex(mLevelCounter);
            describeLevel();
            mProvider->clearFailedTiles();
            mProvider->countRequiredAndMissingTiles(&target, required, missing, false);
        }
        // The list made above stands unless the stepper moved on to another level.
        if (mLevelCounter != counted) {
            mProvider->clearFailedTiles();
            mProvider->countRequiredAndMissingTiles(&target, required, missing, true);
        }
    }

    mRequiredSourceTiles = required;
    if (missing == 0)
        return 0;
    updateProgress(missing, false, true);
    handleFailedTiles(image, mProvider->getFailedTiles(), kMaxDownloadsInFlight);
    return 1;
}

int tilesCaching::nextRendered()
{
    if (!mProvider || !imageAndRendererAlive())
        return -1;
    const int32_t tileWidth = mProvider->tileWidth();
    const int32_t tileHeight = mProvider->tileHeight();
    const int32_t width = mProvider->imageWidth();
    const int32_t height = mProvider->imageHeight();
    std::vector<std::string>& missingList = mRenderer->mMissingRenderedTiles;

    // Other rendering settings (a channel hidden, another profile) name another settings
    // folder: what was listed and converted before belongs to the old one.
    const std::string probe = mRenderer->makeRenderedTileCacheName("(0,0)_0");
    if (probe != mLastCacheProbe) {
        missingList.clear();
        mRenderer->deleteAllCaches();
        mRenderedThisPass.clear();
    }
    mLastCacheProbe = probe;
    if (probe.empty()) {
        // The cache keeps no tile under these settings: rendering the level would only
        // convert tiles for nothing, at every paint.
        logz log("tileCaching");
        log.printf("rendered-tile cache cannot hold level %d\n", mProvider->levelIndex());
        missingList.clear();
        mPercentDone = 0;
        return 0;
    }

    const auto self = shared_from_this();
    const int pending = handleFailedGLTiles(self, missingList.empty() ? nullptr : &missingList, kRenderBudget);
    if (pending > 0) {
        mPercentDone = percentDone(pending, mRequiredRenderedTiles);
        updateProgress(pending, false, true);
        return 1;
    }

    missingList.clear();
    int32_t required = 0;
    int32_t missing = 0;
    mRenderer->countRequiredAndMissingGLTiles(roundUpTo4(width), height, tileWidth, tileHeight, mProvider->levelIndex(),
                                              required, missing, true);
    mRequiredRenderedTiles = required;
    if (missing == 0) {
        mPercentDone = 100;
        return 0;
    }
    mPercentDone = percentDone(missing, required);
    // A tile rendered in this pass that is still missing could not be stored (or its
    // source not read): it is not rendered again until the level is counted afresh.
    std::erase_if(missingList, [&](const std::string& entry) { return mRenderedThisPass.count(entry) > 0; });
    if (missingList.empty()) {
        logz log("tileCaching");
        log.printf("rendered-tile cache cannot hold %d tiles of level %d\n", missing, mProvider->levelIndex());
        return 0;
    }
    updateProgress(missing, false, true);
    handleFailedGLTiles(self, &missingList, kRenderBudget);
    return 1;
}

// ---- missing tiles ------------------------------------------------------------------------

int handleFailedTiles(const std::shared_ptr<fileDownloader>& downloader, const std::vector<std::string>* tiles,
                      int limit)
{
    const size_t inFlight = size_t(limit > 0 ? limit : kDefaultDownloadsInFlight);
    if (!downloader)
        return 0;
    if (!tiles)
        return int(downloader->countTilesDownloading());
    for (const std::string& tile : *tiles) {
        if (downloader->countTilesDownloading() >= inFlight)
            break;
        downloader->appendTileToDownload(tile); // ignores a tile already queued
    }
    // A tile in flight asks for the frame that draws it when it arrives; only tiles that
    // wait for their next attempt, with nothing in flight, need the frames to go on asking.
    const int inFlightNow = int(downloader->countTilesDownloading());
    if (inFlightNow == 0)
        repaintNowAndNextLoop(downloader->master());
    return inFlightNow;
}

int handleFailedGLTiles(const std::shared_ptr<tilesCaching>& tiler, std::vector<std::string>* tiles, int budget)
{
    if (!tiles)
        return 0;
    if (!tiler || !tiler->mProvider || !tiler->imageAndRendererAlive())
        return int(tiles->size());
    TIFFTOFProvider* provider = tiler->mProvider.get();
    const int32_t level = provider->levelIndex();
    size_t examined = 0;
    int rendered = 0;
    for (const std::string& entry : *tiles) {
        ++examined;
        const std::vector<std::string> parts = split1(entry, '.');
        if (parts.size() != 3 || std::atoi(parts[2].c_str()) != level)
            continue;
        tiler->mRenderedThisPass.insert(entry);
        const std::string id = tiler->mImageObject->generateRenderedTileBitmap(
            std::atoi(parts[0].c_str()), std::atoi(parts[1].c_str()), provider, true, true);
        // A tile whose source cannot be read does not count against the budget.
        if (!id.empty() && ++rendered >= budget)
            break;
    }
    if (auto image = tiler->mParams.mImage.lock())
        if (auto master = image->master())
            master->setNeedsDisplayNextLoop();
    tiles->erase(tiles->begin(), tiles->begin() + std::ptrdiff_t(examined));
    return int(tiles->size());
}

std::vector<std::string> split1(const std::string& text, char separator) { return uiUtils::split(text, separator); }
