// Preemptive optimised caching over copies of the local test proof server's sample tile
// folder, rendered through the CPU renderer: the stepper's download and rendered phases
// step by step as the view's paints drive them, level changes, coarser levels under a tile
// limit, the queueing of missing tiles, and the image item's switches.
#include "viewer/imgFixture.h"
#include "viewer/frameRequests.h"

#include "foundation/MiscServices.h"
#include "qor_tile/TileRenderer_Hybrid.h"
#include "qor_viewer/TIFFTOFProvider.h"
#include "server/qorProofImage.h"
#include "server/qorViewerParams.h"
#include "viewer/core/tilesCaching.h"
#include "support/testSupport.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

using namespace imgtest;
namespace fs = std::filesystem;

namespace {

// An image item whose tile downloads stay in flight until the test lets them arrive, and
// whose display profile and cache clearing the test sees.
struct CachingImg : ProbeImg {
    using ProbeImg::ProbeImg;
    void appendTileToDownload(const std::string& localTilePath) override
    {
        if (addPending(localTilePath))
            queued.push_back(localTilePath);
    }
    // The queued tiles come back from the stash folder.
    void arriveAll(const fs::path& stash)
    {
        for (const std::string& path : queued) {
            fs::copy_file(stash / fs::path(path).filename(), path, fs::copy_options::overwrite_existing);
            removePending(path);
        }
        queued.clear();
    }
    std::string displayProfilePath() override
    {
        return displayProfile.empty() ? ProbeImg::displayProfilePath() : displayProfile;
    }
    std::shared_ptr<qorViewerParams> proofParams() override { return params; }
    // Forgets the downloads in flight, as if they had failed.
    void forgetQueued()
    {
        for (const std::string& path : queued)
            removePending(path);
        queued.clear();
    }
    void clearImageOptimizedCache(const std::string& location) override { cleared.push_back(location); }

    std::vector<std::string> queued;
    std::string displayProfile;
    std::shared_ptr<qorViewerParams> params;
    std::vector<std::string> cleared;
};

// The sample is 600 x 400 pixels in tiles of 256: level 0 has 6 tiles, level 1 two, level 2 one.
class TilesCaching : public CpuImgFixture {
protected:
    void SetUp() override
    {
        CpuImgFixture::SetUp();
        mCopy = mRoot.path() / "sample.tiles";
        mStash = mRoot.path() / "stash";
        fs::create_directories(mStash);
        fs::copy(sampleRoot() / "ProofImages/101/sample_cmyk.tiles", mCopy, fs::copy_options::recursive);
    }

    // An item over the copy, set up to ready.
    std::shared_ptr<CachingImg> readyCachingItem()
    {
        auto img = std::make_shared<CachingImg>(layout);
        img->mWindowHandle = layout->mWindowHandle;
        img->mRect = {0, 0, 300, 400};
        EXPECT_TRUE(img->connect2Source("file://" + mCopy.string(), layout->mConnectResourcesPath, "", 3, false));
        items.push_back(img);
        for (int n = 0; n < 20 && img->mSetupState != qorImg::kSetupReady; ++n)
            img->checkSetupProviderAndImageDone();
        EXPECT_EQ(img->mSetupState, qorImg::kSetupReady);
        EXPECT_NE(img->getRenderer(), nullptr);
        return img;
    }
    // A ready item that keeps the tiles it renders.
    std::shared_ptr<CachingImg> readyCachingItemKeepingTiles()
    {
        auto img = readyCachingItem();
        img->setEnableGLTilesCaching(true);
        return img;
    }
    // A started stepper of the item's view for the level.
    std::shared_ptr<tilesCaching> startStepper(const std::shared_ptr<CachingImg>& img, int level, int maxTiles = -1)
    {
        tilesCachingParameters params(img, level, 0);
        params.mMaxTiles = maxTiles;
        img->mView->createTiler(&params);
        EXPECT_TRUE(img->mView->startTiling());
        return img->mView->mTiler;
    }
    // What a paint of the view does at its end for the level on show.
    static void paintAt(const std::shared_ptr<CachingImg>& img, int level) { img->mView->manageTiling(level); }
    // A stepper of level 0 started and painted once, past its downloads to the rendered phase.
    void startAtRenderedPhase(const std::shared_ptr<CachingImg>& img, std::shared_ptr<tilesCaching>& tiler)
    {
        tiler = startStepper(img, 0);
        paintAt(img, 0);
        ASSERT_EQ(tiler->mPhase, tilesCaching::kPhaseRendered);
    }

    fs::path tilePath(int level, int x, int y) const
    {
        char name[64];
        std::snprintf(name, sizeof name, "L%02d_Q0_Y%05d_X%05d.tif", level, y, x);
        return mCopy / "TIF" / name;
    }
    // Takes the level's tiles out of the folder, into the stash.
    void stashLevel(int level)
    {
        for (const auto& entry : fs::directory_iterator(mCopy / "TIF")) {
            char prefix[8];
            std::snprintf(prefix, sizeof prefix, "L%02d_", level);
            if (entry.path().filename().string().rfind(prefix, 0) == 0)
                fs::rename(entry.path(), mStash / entry.path().filename());
        }
    }
    // The image description with another size: the stepper's own provider reads it.
    void describeSize(int width, int height)
    {
        const fs::path path = mCopy / "ImageProperties.xml";
        std::string xml = std::regex_replace(lumivane_test::readFile(path), std::regex("WIDTH=\"\\d+\""),
                                             "WIDTH=\"" + std::to_string(width) + "\"");
        xml = std::regex_replace(xml, std::regex("HEIGHT=\"\\d+\""), "HEIGHT=\"" + std::to_string(height) + "\"");
        std::ofstream(path, std::ios::trunc) << xml;
    }
    // Tile files of the renderer's current settings folder.
    static int cachedTiles(TileRenderer& renderer)
    {
        const fs::path folder = fs::path(renderer.makeRenderedTileCacheName("(0,0)_0")).parent_path();
        int n = 0;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec))
            n += entry.is_regular_file() ? 1 : 0;
        return n;
    }

    TempDir mRoot;
    fs::path mCopy, mStash;
};

} // namespace

// The download phase: missing source tiles queued, no new step while they are in flight,
// then the rendered phase once they are there; paints drive it.
TEST_F(TilesCaching, DownloadPhaseStepByStep)
{
    auto img = readyCachingItem();
    stashLevel(0);
    auto tiler = startStepper(img, 0);
    ASSERT_TRUE(tiler && tiler->mRunning && tiler->mStarted);
    EXPECT_EQ(tiler->mPhase, tilesCaching::kPhaseDownload);

    paintAt(img, 0);
    EXPECT_EQ(img->queued.size(), 6u);
    EXPECT_EQ(tiler->mRequiredSourceTiles, 6);
    EXPECT_EQ(img->countTilesDownloading(), 6u);
    EXPECT_EQ(tiler->mPhase, tilesCaching::kPhaseDownload);

    // In flight: the step waits and queues nothing.
    const std::vector<std::string> first = img->queued;
    paintAt(img, 0);
    EXPECT_EQ(img->queued, first);
    EXPECT_EQ(tiler->mPhase, tilesCaching::kPhaseDownload);

    img->arriveAll(mStash);
    paintAt(img, 0);
    EXPECT_EQ(tiler->mPhase, tilesCaching::kPhaseRendered);
    EXPECT_TRUE(img->queued.empty());
    EXPECT_TRUE(tiler->mRunning);
}

// The rendered phase with caching off ends the stepper; with caching on it renders the
// missing tiles into the cache, recounts, and is done.
TEST_F(TilesCaching, RenderedPhaseStepByStep)
{
    auto img = readyCachingItem();
    TileRenderer* renderer = img->getRenderer();
    std::shared_ptr<tilesCaching> tiler;
    ASSERT_NO_FATAL_FAILURE(startAtRenderedPhase(img, tiler));
    EXPECT_FALSE(tiler->next(true)) << "caching off: nothing to render into";

    img->setEnableGLTilesCaching(true);
    ASSERT_TRUE(renderer->mRenderedTileCachingEnabled);
    EXPECT_EQ(renderer->mRenderedTileCacheFolder, mCopy.string() + "/rendered");
    ASSERT_NO_FATAL_FAILURE(startAtRenderedPhase(img, tiler)); // nothing to download

    paintAt(img, 0); // counts 6 missing and renders them
    EXPECT_EQ(tiler->mRequiredRenderedTiles, 6);
    EXPECT_EQ(tiler->mPercentDone, 0);
    EXPECT_EQ(cachedTiles(*renderer), 6);
    EXPECT_TRUE(renderer->mMissingRenderedTiles.empty());
    EXPECT_EQ(tiler->mPhase, tilesCaching::kPhaseRendered);

    paintAt(img, 0); // recounts: all there
    EXPECT_EQ(tiler->mPercentDone, 100);
    EXPECT_EQ(tiler->mPhase, tilesCaching::kPhaseDone);
    EXPECT_TRUE(tiler->mRunning);

    paintAt(img, 0);
    EXPECT_FALSE(tiler->mRunning) << "done: the view ends it";
    EXPECT_TRUE(tiler->mStarted);
    EXPECT_EQ(tiler->mProvider, nullptr);
}

// The hybrid renderer shows a tile of the rendered-tile cache instead of converting it
// again; CIELAB read-outs are always converted.
TEST_F(TilesCaching, HybridRendererShowsTheCachedTile)
{
    auto img = readyCachingItemKeepingTiles();
    auto* renderer = dynamic_cast<TileRenderer_Hybrid*>(img->getRenderer());
    ASSERT_NE(renderer, nullptr);
    const auto filled = [](uint8_t value) {
        auto bitmap = std::make_unique<Bitmap>();
        bitmap->setData(256, 256, 4, 8, nullptr, true);
        std::memset(bitmap->data, value, size_t(bitmap->byteCount));
        return bitmap;
    };
    // A cached tile no conversion of the source would give.
    renderer->saveRenderedTileIntoCache("(0,0)_0", filled(0x5A).get());
    auto source = filled(0);
    source->channelCount = 4;
    ASSERT_TRUE(renderer->setBitmapForTileWithID(*source, "(0,0)_0"));

    auto shown = filled(0);
    Bitmap* output = shown.get();
    ASSERT_TRUE(renderer->renderTileWithIDIntoBitmap("(0,0)_0", &output, false));
    EXPECT_EQ(output, shown.get()) << "the caller's bitmap stays theirs";
    EXPECT_EQ(std::count(shown->data, shown->data + shown->byteCount, 0x5A), int64_t(shown->byteCount));

    img->setEnableGLTilesCaching(false);
    shown = filled(0);
    output = shown.get();
    ASSERT_TRUE(renderer->renderTileWithIDIntoBitmap("(0,0)_0", &output, false));
    EXPECT_LT(std::count(shown->data, shown->data + shown->byteCount, 0x5A), int64_t(shown->byteCount))
        << "caching off: converted";
}

// With a GPU renderer the rendered phase is skipped unless the caller keeps it; kept, it
// ends at once while the cache is off.
TEST_F(TilesCaching, GPURendererSkipsTheRenderedPhase)
{
    fs::remove(marker);
    auto img = readyCachingItem();
    if (!img->getRenderer() || !img->getRenderer()->isGPU())
        LUMIVANE_SKIP_UNLESS_CI() << "no GPU renderer on this context";
    auto tiler = startStepper(img, 0);
    paintAt(img, 0);
    EXPECT_EQ(tiler->mPhase, tilesCaching::kPhaseDone);

    auto kept = startStepper(img, 0);
    EXPECT_TRUE(kept->next(true));
    EXPECT_EQ(kept->mPhase, tilesCaching::kPhaseRendered);
    EXPECT_FALSE(kept->next(true));
}

// A real paint of the item steps the stepper.
TEST_F(TilesCaching, APaintStepsTheStepper)
{
    auto img = readyCachingItem();
    auto tiler = startStepper(img, img->mProvider->levelIndex());
    ASSERT_EQ(tiler->mPhase, tilesCaching::kPhaseDownload);
    img->paint(0, 0, false);
    EXPECT_EQ(tiler->mPhase, tilesCaching::kPhaseRendered);
}

// The render budget: 25 tiles a step whose source could be read, entries of another level
// or not of three numbers skipped; every examined entry leaves the list.
TEST_F(TilesCaching, RenderBudgetAndSkippedEntries)
{
    auto img = readyCachingItemKeepingTiles();
    auto tiler = startStepper(img, 0);
    // The five tiles whose source stays; the sixth is taken away below.
    const std::vector<std::string> origins = {"0.0.0", "256.0.0", "512.0.0", "0.256.0", "256.256.0"};
    const auto renderable = [&](size_t n) {
        std::vector<std::string> list;
        for (size_t i = 0; i < n; ++i)
            list.push_back(origins[i % origins.size()]);
        return list;
    };
    fs::rename(tilePath(0, 512, 256), mStash / "unreadable.tif");

    struct Case {
        const char* what;
        std::vector<std::string> before;
        int left;
    };
    std::vector<Case> cases = {
        {"30 renderable: 25 now, 5 left", renderable(30), 5},
        {"5 renderable", renderable(5), 0},
        {"skipped entries cost nothing", {"0.0", "0.0.1", "1.2.3.4", "x"}, 0},
        {"unreadable sources cost nothing", {"512.256.0", "512.256.0", "512.256.0"}, 0},
    };
    const std::vector<std::string> thirty = renderable(30), twentySix = renderable(26);
    cases[2].before.insert(cases[2].before.end(), thirty.begin(), thirty.end());
    cases[2].left = 5;
    cases[3].before.insert(cases[3].before.end(), twentySix.begin(), twentySix.end());
    cases[3].left = 1;
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> list = c.before;
        EXPECT_EQ(handleFailedGLTiles(tiler, &list, 25), c.left);
        ASSERT_EQ(list.size(), size_t(c.left));
        EXPECT_TRUE(std::equal(list.begin(), list.end(), c.before.end() - c.left));
    }
    EXPECT_EQ(handleFailedGLTiles(tiler, nullptr, 25), 0);
}

// Through the steps: a rest of 5 after 25, the share done from what is left, then a recount.
TEST_F(TilesCaching, RenderedStepsWithARestAndTheShareDone)
{
    auto img = readyCachingItemKeepingTiles();
    TileRenderer* renderer = img->getRenderer();
    std::shared_ptr<tilesCaching> tiler;
    ASSERT_NO_FATAL_FAILURE(startAtRenderedPhase(img, tiler));
    tiler->mLastCacheProbe = renderer->makeRenderedTileCacheName("(0,0)_0");

    // 25 renderable entries, then 333 that wait: 1000 required, 333 left make 67 %.
    std::vector<std::string>& list = renderer->mMissingRenderedTiles;
    list.assign(25, "0.0.0");
    list.insert(list.end(), 333, "256.0.0");
    tiler->mRequiredRenderedTiles = 1000;
    paintAt(img, 0);
    EXPECT_EQ(list.size(), 333u);
    EXPECT_EQ(tiler->mPercentDone, 67);

    list.assign(30, "256.0.0");
    tiler->mRequiredRenderedTiles = 6;
    paintAt(img, 0);
    EXPECT_EQ(list.size(), 5u);
    EXPECT_EQ(tiler->mPercentDone, 100 - 5 * 100 / 6);
    EXPECT_EQ(tiler->mPhase, tilesCaching::kPhaseRendered);

    paintAt(img, 0); // the rest, then a count: four tiles still missing, rendered at once
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(tiler->mRequiredRenderedTiles, 6);
    EXPECT_EQ(tiler->mPercentDone, 100 - 4 * 100 / 6);
    EXPECT_EQ(cachedTiles(*renderer), 6);

    paintAt(img, 0);
    EXPECT_EQ(tiler->mPercentDone, 100);
    EXPECT_EQ(tiler->mPhase, tilesCaching::kPhaseDone);
}

// Another cache name for "(0,0)_0" (other settings) empties the list and the renderer's
// caches and counts anew.
TEST_F(TilesCaching, NewRenderingSettingsCountAnew)
{
    auto img = readyCachingItemKeepingTiles();
    TileRenderer* renderer = img->getRenderer();
    auto tiler = startStepper(img, 0);
    paintAt(img, 0);
    paintAt(img, 0);
    paintAt(img, 0);
    ASSERT_EQ(tiler->mPhase, tilesCaching::kPhaseDone);
    const std::string before = tiler->mLastCacheProbe;

    tiler->mPhase = tilesCaching::kPhaseRendered;
    renderer->mMissingRenderedTiles = {"9.9.9"};
    renderer->mPrintProcessMD5 = "another print process";
    paintAt(img, 0);
    EXPECT_NE(tiler->mLastCacheProbe, before);
    EXPECT_EQ(tiler->mRequiredRenderedTiles, 6);
    EXPECT_EQ(cachedTiles(*renderer), 6) << "the level rendered again under the new settings";
}

// Mended: when the cache cannot hold the level (a profile never cached, or tiles that
// cannot be stored) the rendered phase ends instead of rendering at every paint, and a tile
// that failed is not rendered again in the same pass.
TEST_F(TilesCaching, RenderedPhaseEndsWhenTheCacheCannotHoldTheLevel)
{
    auto img = readyCachingItemKeepingTiles();
    TileRenderer* renderer = img->getRenderer();

    {
        SCOPED_TRACE("tiles that cannot be stored");
        // A folder where each tile file would go: no tile can take its name.
        for (int y : {0, 256})
            for (int x : {0, 256, 512}) {
                const std::string id = "(" + std::to_string(x) + "," + std::to_string(y) + ")_0";
                fs::create_directories(renderer->makeRenderedTileCacheName(id.c_str()));
            }
        auto tiler = startStepper(img, 0);
        paintAt(img, 0); // download phase: nothing missing
        paintAt(img, 0); // renders the 6
        EXPECT_TRUE(renderer->mMissingRenderedTiles.empty());
        EXPECT_EQ(tiler->mRenderedThisPass.size(), 6u);
        paintAt(img, 0); // recount: the 6 failed in this pass
        EXPECT_EQ(tiler->mPhase, tilesCaching::kPhaseDone);
        EXPECT_EQ(tiler->mPercentDone, 0);
        EXPECT_TRUE(renderer->mMissingRenderedTiles.empty());
        paintAt(img, 0);
        EXPECT_FALSE(tiler->mRunning);
    }
    {
        SCOPED_TRACE("a profile never cached");
        renderer->mProfileID = "SWOP2006_Coated3v2.icc";
        auto tiler = startStepper(img, 0);
        paintAt(img, 0);
        paintAt(img, 0);
        EXPECT_EQ(tiler->mPhase, tilesCaching::kPhaseDone);
        EXPECT_TRUE(tiler->mRenderedThisPass.empty()) << "nothing rendered for nothing";
        paintAt(img, 0);
        EXPECT_FALSE(tiler->mRunning);
    }
}

// Level changes: another level on show restarts the stepper (renderer caches emptied, back
// to the download phase); the same level does not; a finished stepper starts again on
// zooming; a stepper made for level 2 restarts once at its first paint.
TEST_F(TilesCaching, LevelChangesRestart)
{
    auto img = readyCachingItemKeepingTiles();
    TileRenderer* renderer = img->getRenderer();
    Bitmap tile;
    tile.setData(8, 8, 4, 8, nullptr, true);
    const auto cacheSomething = [&] { renderer->TileRenderer::setBitmapForTileWithID(tile, "(0,0)_7"); };

    std::shared_ptr<tilesCaching> tiler;
    ASSERT_NO_FATAL_FAILURE(startAtRenderedPhase(img, tiler));
    cacheSomething();
    paintAt(img, 0);
    EXPECT_EQ(tiler->mLevelCounter, 0);
    EXPECT_EQ(tiler->mPhase, tilesCaching::kPhaseRendered) << "same level: no restart";

    cacheSomething();
    paintAt(img, 1);
    EXPECT_EQ(tiler->mLevelCounter, 1);
    EXPECT_EQ(tiler->mParams.mLevel, 1);
    EXPECT_FALSE(renderer->isInputTileWithIDCached("(0,0)_7")) << "caches emptied";
    EXPECT_TRUE(tiler->mRunning);
    EXPECT_EQ(tiler->mPhase, tilesCaching::kPhaseRendered) << "restarted, then one step: nothing to download";
    ASSERT_NE(tiler->mProvider, nullptr);
    EXPECT_EQ(tiler->mProvider->levelIndex(), 1);

    for (int n = 0; n < 4 && tiler->mRunning; ++n)
        paintAt(img, 1);
    EXPECT_FALSE(tiler->mRunning);
    EXPECT_EQ(cachedTiles(*renderer), 6 + 2);
    paintAt(img, 1);
    EXPECT_FALSE(tiler->mRunning) << "panning within the level does not start it";
    paintAt(img, 2);
    EXPECT_TRUE(tiler->mRunning) << "zooming to another level does";
    EXPECT_EQ(tiler->mLevelCounter, 2);

    auto second = startStepper(img, 2);
    EXPECT_EQ(second->mLevelCounter, 0);
    cacheSomething();
    paintAt(img, 2);
    EXPECT_EQ(second->mLevelCounter, 2);
    EXPECT_FALSE(renderer->isInputTileWithIDCached("(0,0)_7"));
}

// A level of more than 3000 tiles is never downloaded ahead: preemptive caching off, the
// stepper stopped for good (the alert needs a viewer; this canvas is a plain layout).
TEST_F(TilesCaching, TooManyTilesStopsPreemptiveCaching)
{
    auto img = readyCachingItem();
    img->mAutoGLTilesCaching = true;
    describeSize(20000, 20000); // 79 x 79 tiles at level 0
    auto tiler = startStepper(img, 0);
    paintAt(img, 0);
    EXPECT_TRUE(img->queued.empty());
    EXPECT_FALSE(img->mAutoGLTilesCaching);
    EXPECT_FALSE(tiler->mStarted);
    EXPECT_FALSE(tiler->mRunning);
    paintAt(img, 1);
    EXPECT_FALSE(tiler->mRunning) << "stays stopped";
}

// With a tile limit the first step moves to coarser levels until one needs no more; the
// download phase has at most 10 tiles in flight.
TEST_F(TilesCaching, CoarserLevelsUnderATileLimit)
{
    auto img = readyCachingItem();
    describeSize(7680, 7680); // 900, 225, 64, ... tiles
    auto tiler = startStepper(img, 0, 200);
    ASSERT_TRUE(tiler->next(true));
    EXPECT_EQ(tiler->mLevelCounter, 2);
    EXPECT_EQ(tiler->mProvider->levelIndex(), 2);
    EXPECT_EQ(tiler->mRequiredSourceTiles, 64);
    EXPECT_EQ(img->queued.size(), 10u);
    for (const std::string& path : img->queued)
        EXPECT_NE(path.find("/TIF/L02_"), std::string::npos) << path;

    // A limit above the level's need keeps the level.
    img->forgetQueued();
    auto kept = startStepper(img, 0, 1000);
    ASSERT_TRUE(kept->next(true));
    EXPECT_EQ(kept->mLevelCounter, 0);
    ASSERT_EQ(img->queued.size(), 10u);
    EXPECT_NE(img->queued.front().find("/TIF/L00_"), std::string::npos);
}

// Queueing missing source tiles: up to the limit in flight (4 without one), a tile already
// queued counted once, the list left as it was.
TEST_F(TilesCaching, QueueingMissingSourceTiles)
{
    auto img = readyCachingItem();
    std::vector<std::string> tiles;
    for (int i = 0; i < 15; ++i)
        tiles.push_back((mCopy / "TIF" / ("missing" + std::to_string(i) + ".tif")).string());
    struct Case {
        int limit;
        size_t inFlight;
    };
    for (const Case c : {Case{10, 10}, Case{0, 4}, Case{-1, 4}, Case{20, 15}}) {
        SCOPED_TRACE(c.limit);
        const std::vector<std::string> before = tiles;
        EXPECT_EQ(handleFailedTiles(img, &tiles, c.limit), int(c.inFlight));
        EXPECT_EQ(img->queued, std::vector<std::string>(tiles.begin(), tiles.begin() + long(c.inFlight)));
        EXPECT_EQ(tiles, before);
        img->forgetQueued();
    }
    img->appendTileToDownload(tiles[1]);
    EXPECT_EQ(handleFailedTiles(img, &tiles, 3), 3);
    EXPECT_EQ(img->queued, (std::vector<std::string>{tiles[1], tiles[0], tiles[2]}));
    EXPECT_EQ(handleFailedTiles(img, nullptr, 3), 3) << "no list: what is in flight";
    EXPECT_EQ(handleFailedTiles(nullptr, &tiles, 3), 0);

    // Tiles in flight ask for their frame when they arrive: queueing asks for none, or every
    // paint would ask for the next while the downloads take their time. With nothing in
    // flight (no tile could be asked for now) the frames go on asking.
    auto master = img->master();
    ASSERT_TRUE(master);
    const auto frameAsked = [&] { return viewertest::frameAsked(*master); };
    img->forgetQueued();
    frameAsked();
    EXPECT_EQ(handleFailedTiles(img, &tiles, 3), 3);
    EXPECT_FALSE(frameAsked()) << "tiles in flight";
    img->forgetQueued();
    const std::vector<std::string> none;
    EXPECT_EQ(handleFailedTiles(img, &none, 3), 0);
    EXPECT_TRUE(frameAsked()) << "nothing in flight";
}

TEST(TilesCachingSplit, PiecesAsLines)
{
    struct Case {
        const char* text;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"512.256.2", {"512", "256", "2"}}, {"1.2.", {"1", "2"}}, {"", {}},         {".", {""}},
        {"a..b", {"a", "", "b"}},           {"abc", {"abc"}},     {"..", {"", ""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(split1(c.text, '.'), c.pieces) << c.text;
}

// Stepper life: no start once the image item is gone; no provider, no step.
TEST_F(TilesCaching, StepperWithoutItsItemOrProvider)
{
    auto img = readyCachingItem();
    tilesCaching orphan;
    orphan.mParams = tilesCachingParameters(img, 0, 0);
    orphan.endThread();
    EXPECT_FALSE(orphan.next(false)) << "no provider";

    auto gone = std::make_shared<CachingImg>(layout);
    tilesCachingParameters params(gone, 0, 0);
    gone.reset();
    tilesCaching stepper;
    stepper.mParams = params;
    EXPECT_FALSE(stepper.startThread());
    EXPECT_FALSE(stepper.mStarted);
    EXPECT_EQ(params.getImage(), nullptr);
}

// The image item's switches: by itself for large images of four or more samples, the
// preemptive switch starting and ending the view's stepper.
TEST_F(TilesCaching, ItemSwitches)
{
    auto img = readyCachingItem();
    TileRenderer* renderer = img->getRenderer();
    QORImage* image = img->getImage();
    struct Case {
        int32_t width, height;
        bool on;
    };
    for (const Case c : {Case{600, 400, false}, Case{7000, 10, true}, Case{10, 7000, true}, Case{6999, 6999, false}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        renderer->setEnableGLTilesCaching(false, "");
        image->mWidth = c.width;
        image->mHeight = c.height;
        img->checkEnableGLTilesCaching();
        EXPECT_EQ(img->GLTilesCachingEnabled(), c.on);
    }
    img->mProvider->setSpp(3);
    img->checkEnableGLTilesCaching();
    EXPECT_FALSE(img->GLTilesCachingEnabled()) << "three samples";
    img->mProvider->setSpp(4);

    img->setEnableAutoGLTilesCaching(true);
    EXPECT_TRUE(img->GLTilesCachingEnabled());
    ASSERT_NE(img->mView->mTiler, nullptr);
    auto tiler = img->mView->mTiler;
    EXPECT_TRUE(tiler->mRunning);
    img->checkStartAutoGLTilesCaching();
    EXPECT_EQ(img->mView->mTiler, tiler) << "one runs already";

    img->setEnableAutoGLTilesCaching(false);
    EXPECT_FALSE(tiler->mRunning);
    EXPECT_TRUE(img->GLTilesCachingEnabled()) << "the cache stays on";
    img->checkStartAutoGLTilesCaching();
    EXPECT_EQ(img->mView->mTiler, tiler) << "preemptive caching off: nothing started";
}

// Mended: a new display profile selects another settings folder and clears the image's
// rendered tiles; the print process goes into the settings too.
TEST_F(TilesCaching, DisplayProfileAndPrintProcessDecideTheSettings)
{
    auto img = readyCachingItem();
    TileRenderer* renderer = img->getRenderer();
    img->params = viewertest::proofOfImages(11, 11);
    img->setProofImageId(11);
    const fs::path display = mRoot.write("display.icc", "first calibration");
    img->displayProfile = display.string();

    img->setEnableGLTilesCaching(true);
    EXPECT_EQ(renderer->mDisplayProfileMD5, MiscServices::getMD5DigestFor(display.string(), true));
    EXPECT_TRUE(img->cleared.empty());
    const std::string first = renderer->makeRenderedTileCacheName("(0,0)_0");

    img->checkDisplayProfileForOptimizedCache();
    EXPECT_TRUE(img->cleared.empty()) << "the same profile";

    mRoot.write("display.icc", "after recalibration");
    img->checkDisplayProfileForOptimizedCache();
    EXPECT_EQ(img->cleared, (std::vector<std::string>{"/ProofImages/11.tiles"}));
    const std::string second = renderer->makeRenderedTileCacheName("(0,0)_0");
    EXPECT_NE(second, first);

    img->storePrintProcessMD5("0123456789abcdef0123456789abcdef");
    EXPECT_NE(renderer->makeRenderedTileCacheName("(0,0)_0"), second);
}

namespace {

// The viewer's side: the menu toggles of the selected image and the clearing of an image's
// rendered tiles below the proof's cache folder.
class ViewerOptimizedCaching : public viewertest::ViewerImages {
protected:
    void SetUp() override
    {
        ViewerImages::SetUp();
        params->serverCacheFolder = (mRoot.path() / "cache").string() + "/";
    }
    // A rendered tile and a source tile of the image in the proof's cache folder.
    std::pair<fs::path, fs::path> cachedFiles(const std::string& location)
    {
        const fs::path image = mRoot.path() / "cache" / location.substr(1);
        fs::create_directories(image / "rendered" / "15_Coated_0123456789ab");
        fs::create_directories(image / "TIF");
        std::ofstream(image / "rendered" / "15_Coated_0123456789ab" / "tile_x(0,0)_0.tif") << "t";
        std::ofstream(image / "TIF" / "L00_Q0_Y00000_X00000.tif") << "s";
        return {image / "rendered", image / "TIF" / "L00_Q0_Y00000_X00000.tif"};
    }
    TempDir mRoot;
};

} // namespace

TEST_F(ViewerOptimizedCaching, MenuTogglesNeedTheirArgument)
{
    auto img = item(11, 0, 0);
    select(img);
    EXPECT_TRUE(viewer->contextMenuCheck("toggleGLTilesCaching", {}));
    EXPECT_FALSE(img->GLTilesCachingEnabled()) << "without its argument nothing happens";
    EXPECT_TRUE(viewer->contextMenuCheck("toggleGLTilesCaching", {"/ProofImages/11.tiles"}));
    EXPECT_TRUE(img->GLTilesCachingEnabled());
    EXPECT_TRUE(viewer->contextMenuCheck("toggleGLTilesCaching", {"/ProofImages/11.tiles"}));
    EXPECT_FALSE(img->GLTilesCachingEnabled());

    EXPECT_TRUE(viewer->contextMenuCheck("toggleAutoGLTilesCaching", {}));
    EXPECT_FALSE(img->autoGLTilesCachingEnabled());
    EXPECT_TRUE(viewer->contextMenuCheck("toggleAutoGLTilesCaching", {"x"}));
    EXPECT_TRUE(img->autoGLTilesCachingEnabled());
    EXPECT_TRUE(img->GLTilesCachingEnabled()) << "preemptive caching switches the cache on";
    EXPECT_TRUE(viewer->contextMenuCheck("toggleAutoGLTilesCaching", {"x"}));
    EXPECT_FALSE(img->autoGLTilesCachingEnabled());
    EXPECT_TRUE(img->GLTilesCachingEnabled()) << "and leaves it on";
}

// Only the image's "rendered" folder goes; an empty name, no cache folder, or a name that
// leads out of the cache folder deletes nothing.
TEST_F(ViewerOptimizedCaching, ClearingAnImagesRenderedTiles)
{
    const auto [rendered, source] = cachedFiles("/ProofImages/11.tiles");
    const fs::path outside = mRoot.path() / "elsewhere" / "rendered";
    fs::create_directories(outside);

    viewer->clearImageOptimizedCache("");
    viewer->clearImageOptimizedCache("../elsewhere");
    viewer->clearImageOptimizedCache("/ProofImages/../../elsewhere");
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(fs::exists(rendered));

    params->serverCacheFolder.clear();
    viewer->clearImageOptimizedCache("/ProofImages/11.tiles");
    EXPECT_TRUE(fs::exists(rendered));

    params->serverCacheFolder = (mRoot.path() / "cache").string() + "/";
    viewer->clearImageOptimizedCache("/ProofImages/11.tiles");
    EXPECT_FALSE(fs::exists(rendered));
    EXPECT_TRUE(fs::exists(source));
}

// A changed print process clears the image's rendered tiles through the viewer.
TEST_F(ViewerOptimizedCaching, PrintProcessChangeClearsTheImagesTiles)
{
    auto img = item(12, 0, 0);
    const auto [rendered, source] = cachedFiles("/ProofImages/12.tiles");
    img->storePrintProcessMD5("first");
    EXPECT_TRUE(fs::exists(rendered)) << "the first print process clears nothing";
    img->storePrintProcessMD5("first");
    EXPECT_TRUE(fs::exists(rendered));
    img->storePrintProcessMD5("second");
    EXPECT_FALSE(fs::exists(rendered));
    EXPECT_TRUE(fs::exists(source));
}
