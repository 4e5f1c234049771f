// The renderer base without a colour engine: the source-tile cache and its limits, the
// channel view, folders, switches, the pools and the pixel record.
#include "qor_tile/DeepFloatPixel.h"
#include "qor_tile/PointerPool.h"
#include "qor_tile/TileRenderer.h"
#include "plainRenderer.h"
#include "qor_2D/Bitmap.h"
#include "support/testSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using tile_test::PlainRenderer;

// Folders of the run: the per-user data (the profile cache) and the shared support folder.
class TileRendererTest : public ::testing::Test {
protected:
    // Runs before each test body, so a renderer built in a test already sees the redirected
    // folders. The shared folder has to exist here because the marker-file test creates its file
    // in it.
    void SetUp() override
    {
        mRoot.pointFolders({"XDG_DATA_HOME", "LUMIVANE_SHARED_DIR"});
        fs::create_directories(mRoot.path() / "shared");
    }
    // GoogleTest builds a fresh fixture object for each test, so no folder content carries over
    // from one test to the next.
    lumivane_test::TempDir mRoot;
};

// A tile of the given size, samples and depth, every sample set to `value`.
Bitmap makeTile(int32_t width, int32_t height, int32_t samples, uint32_t bits, uint8_t value)
{
    Bitmap tile;
    tile.setData(width, height, samples, bits, nullptr, true);
    // This sets bytes, not samples: a 16-bit tile filled with 0xFF holds 0xFFFF, still full scale,
    // while 0x10 would give samples of 0x1010. It writes through the tile's own buffer, so setData
    // must have allocated it although no source pixels were passed.
    std::memset(tile.data, value, size_t(tile.byteCount));
    return tile;
}

// Tells which ids are held, in the map's key order. It says nothing about how recently they were
// used; that order is kept apart, in mInputLRU.
std::vector<std::string> cachedIDs(TileRenderer& renderer)
{
    std::vector<std::string> ids;
    for (const auto& entry : renderer.mInputTiles)
        ids.push_back(entry.first);
    return ids;
}

// Each step is an insertion ("+id") or a touch ("*id").
struct LRUCase {
    const char* name;
    int32_t maxTiles;
    std::vector<std::string> steps;
    std::vector<std::string> expected; // cached ids, in map order
};

TEST_F(TileRendererTest, InputCacheKeepsTheMostRecentlyUsedTiles)
{
    // In "a touched tile survives" the third insertion drops A and leaves B and C. Touching B
    // makes C the oldest, so D pushes out C and B stays. Without the touch, the next case, B is
    // the one to go.
    const std::vector<LRUCase> cases = {
        {"two of three", 2, {"+A", "+B", "+C"}, {"B", "C"}},
        {"a touched tile survives", 2, {"+A", "+B", "+C", "*B", "+D"}, {"B", "D"}},
        {"an untouched tile goes", 2, {"+A", "+B", "+C", "+D"}, {"C", "D"}},
        {"touching an absent id changes nothing", 2, {"+A", "+B", "*Z", "+C"}, {"B", "C"}},
        {"limit one", 1, {"+A", "+B", "*B", "+C"}, {"C"}},
        {"room for all", 4, {"+A", "+B", "+C"}, {"A", "B", "C"}},
    };
    for (const LRUCase& c : cases) {
        SCOPED_TRACE(c.name);
        PlainRenderer renderer;
        // The byte limit is the largest 32-bit value, far above these tiny tiles, so the tile
        // count alone decides what is dropped.
        renderer.setNumberOfInputTilesToCache(c.maxTiles, 4294967295u);
        const Bitmap tile = makeTile(4, 4, 4, 8, 1);
        for (const std::string& step : c.steps) {
            const std::string id = step.substr(1);
            // A touch is expected to return false for held and absent ids alike, so its effect
            // shows up in a later eviction and not in the return value.
            if (step[0] == '+')
                EXPECT_TRUE(renderer.setBitmapForTileWithID(tile, id.c_str()));
            else
                EXPECT_FALSE(renderer.registerTileAccessForTileWithID(id.c_str()));
        }
        EXPECT_EQ(cachedIDs(renderer), c.expected);
        // The map and the use list must stay in step: an id left in one of them after an eviction
        // would make the sizes differ.
        EXPECT_EQ(renderer.mInputLRU.size(), c.expected.size());
        // Each tile is 4 x 4 pixels of 4 samples at 2 bytes, 128 bytes, although the source has
        // 8-bit samples. Two held tiles therefore count as 256 bytes.
        EXPECT_EQ(renderer.mInputBytes, uint64_t(c.expected.size()) * 4 * 4 * 4 * 2);
    }
}

TEST_F(TileRendererTest, ACachedIDKeepsItsFirstBitmap)
{
    PlainRenderer renderer;
    renderer.setNumberOfInputTilesToCache(2, 4294967295u);
    ASSERT_TRUE(renderer.setBitmapForTileWithID(makeTile(2, 2, 4, 8, 0x11), "(0,0)_0"));
    ASSERT_TRUE(renderer.setBitmapForTileWithID(makeTile(2, 2, 4, 8, 0x22), "(256,0)_0"));
    // A second insertion of the first id neither replaces it nor refreshes its use.
    EXPECT_FALSE(renderer.setBitmapForTileWithID(makeTile(3, 3, 4, 8, 0x99), "(0,0)_0"));
    // Fetching the tile must not refresh its use either. The first id is still the oldest after
    // this call, which is why the third insertion below evicts it and not the second one.
    const Bitmap* kept = renderer.getInputTileWithID("(0,0)_0");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->width, 2);
    // The 8-bit 0x11 is cached as the 16-bit value 0x1111, so the first byte is 0x11 in either
    // byte order. The refused bitmap would have shown 0x99 and a width of 3.
    EXPECT_EQ(kept->data[0], 0x11);
    ASSERT_TRUE(renderer.setBitmapForTileWithID(makeTile(2, 2, 4, 8, 0x33), "(512,0)_0"));
    EXPECT_FALSE(renderer.isInputTileWithIDCached("(0,0)_0"));
}

TEST_F(TileRendererTest, ByteLimits)
{
    // Ten tiles of 1 MiB each as cached (512 x 256 pixels, 4 samples of 16 bits).
    PlainRenderer renderer;
    // Room for twenty tiles and nearly 4 GiB, so all ten insertions are kept and the later drop
    // comes from the new limits alone.
    renderer.setNumberOfInputTilesToCache(20, 4294967295u);
    const Bitmap tile = makeTile(512, 256, 4, 8, 7);
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(renderer.setBitmapForTileWithID(tile, ("(" + std::to_string(i) + ",0)_0").c_str()));
    ASSERT_EQ(renderer.mInputBytes, uint64_t(10) << 20);

    // New limits take effect at once, without waiting for an insertion. Three tiles would satisfy
    // the count, but 1048576 bytes hold just one, so the tighter limit wins and the newest tile
    // remains.
    renderer.setNumberOfInputTilesToCache(3, 1048576);
    EXPECT_EQ(cachedIDs(renderer), std::vector<std::string>{"(9,0)_0"});
    EXPECT_EQ(renderer.mInputBytes, uint64_t(1) << 20);

    PlainRenderer small;
    small.setNumberOfInputTilesToCache(10, 4294967295u);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(small.setBitmapForTileWithID(tile, ("(" + std::to_string(i) + ",0)_0").c_str()));

    uint64_t in = 0;
    // Starts at a wrong value so that the zero expected below must have been written by the call.
    uint64_t out = 1;
    EXPECT_EQ(small.totalCacheSize(&in, &out), uint64_t(4) << 20);
    EXPECT_EQ(in, uint64_t(4) << 20);
    EXPECT_EQ(out, 0u);

    EXPECT_TRUE(small.deleteCacheForTileWithID("(2,0)_0"));
    // The id is already gone, so the second deletion reports false and must not take anything more
    // from the use list, which drops from four entries to three.
    EXPECT_FALSE(small.deleteCacheForTileWithID("(2,0)_0"));
    EXPECT_EQ(small.mInputLRU.size(), 3u);
    small.deleteAllCaches();
    EXPECT_TRUE(small.mInputTiles.empty());
    EXPECT_EQ(small.mInputBytes, 0u);
    // With an empty cache there is no oldest tile to remove, and the call reports that with false.
    EXPECT_FALSE(small.deleteLRUInputCache());
}

// Tiles inserted in order (each so many MiB as cached, ids "0", "1", …) under the limits;
// then the ids held.
struct HeldBytesCase {
    const char* name;
    int32_t maxTiles;
    // Shifted left by 20 bits in 32-bit arithmetic before it reaches the renderer, so a case must
    // stay below 4096 or its limit would wrap.
    uint32_t maxMiB;
    std::vector<int> tileMiB;
    std::vector<std::string> held; // in map order
};

TEST_F(TileRendererTest, TheTilesHeldAtOnceStayWithinTheByteLimit)
{
    // In "a large tile makes room for itself" four tiles of 1 MiB fill the limit of 4. The tile of
    // 3 leaves room for one of them, so "0", "1" and "2" go and "3" stays. In the following case 2
    // + 1 + 1 exceeds 3, and dropping the oldest tile is enough.
    const std::vector<HeldBytesCase> cases = {
        {"room for all", 10, 4, {1, 1, 2}, {"0", "1", "2"}},
        {"a large tile makes room for itself", 10, 4, {1, 1, 1, 1, 3}, {"3", "4"}},
        {"a small tile after a large one", 10, 3, {2, 1, 1}, {"1", "2"}},
        {"a tile over the whole limit is held alone", 10, 2, {1, 1, 3}, {"2"}},
        {"a small tile after one over the limit", 10, 2, {3, 1}, {"1"}},
        {"the tile count still bounds", 2, 100, {1, 1, 1}, {"1", "2"}},
    };
    for (const HeldBytesCase& c : cases) {
        SCOPED_TRACE(c.name);
        PlainRenderer renderer;
        renderer.setNumberOfInputTilesToCache(c.maxTiles, c.maxMiB << 20);
        // The limit is checked after each insertion, so a cache that overshoots for a while and
        // recovers by the end would still fail.
        for (size_t i = 0; i < c.tileMiB.size(); ++i) {
            // 512 x 256 pixels of 4 samples cache as 1 MiB (16 bits a sample).
            ASSERT_TRUE(
                renderer.setBitmapForTileWithID(makeTile(512, 256 * c.tileMiB[i], 4, 8, 3), std::to_string(i).c_str()));
            // A single tile may exceed the limit, because the tile just inserted is kept even when
            // dropping all the others is not enough.
            EXPECT_TRUE(renderer.mInputBytes <= uint64_t(c.maxMiB) << 20 || renderer.mInputTiles.size() == 1)
                << "after tile " << i << ": " << renderer.mInputBytes << " bytes in " << renderer.mInputTiles.size();
        }
        EXPECT_EQ(cachedIDs(renderer), c.held);
        uint64_t total = 0;
        // Ids are the insertion indexes as text, so each one leads back to its size in the case.
        for (const std::string& id : c.held)
            total += uint64_t(c.tileMiB[size_t(std::stoi(id))]) << 20;
        EXPECT_EQ(renderer.mInputBytes, total);
        EXPECT_EQ(renderer.mInputLRU.size(), c.held.size());
    }
}

TEST_F(TileRendererTest, CachedCopiesTakeTheDepthOfTheirChannelCount)
{
    struct Case {
        int32_t samples;
        uint32_t bits;
        int32_t multiChannelDepth;
        uint32_t expectedBits;
        uint32_t expectedAvailable;
    };
    // Up to four samples the copy has 16 bits whatever the renderer's depth is, and the available
    // channels stay as they were. With more samples the mask is cut to one bit for each sample:
    // six give 0x3F, nine give 0x1FF.
    const std::vector<Case> cases = {
        {4, 8, 16, 16, 0xFFFFFFFFu}, // process tiles are cached at 16 bits
        {3, 16, 8, 16, 0xFFFFFFFFu},
        {6, 8, 16, 16, 0x3Fu}, // more channels: the renderer's depth, channels beyond the tile off
        {6, 16, 8, 8, 0x3Fu},
        {9, 8, 8, 8, 0x1FFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.samples) + " samples, depth " + std::to_string(c.multiChannelDepth));
        PlainRenderer renderer;
        renderer.mMultiChannelInputDepth = c.multiChannelDepth;
        // All bits start on, so any channel the insertion switches off can be seen.
        renderer.mAvailableChannels = 0xFFFFFFFFu;
        Bitmap tile = makeTile(8, 2, c.samples, c.bits, 0xFF);
        tile.colorType = Bitmap::kColorCMYKSpots;
        ASSERT_TRUE(renderer.setBitmapForTileWithID(tile, "(0,0)_0"));
        const Bitmap* copy = renderer.getInputTileWithID("(0,0)_0");
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->bitsPerSample, c.expectedBits);
        EXPECT_EQ(copy->samplesPerPixel, c.samples);
        EXPECT_EQ(copy->channelCount, c.samples);
        EXPECT_EQ(copy->colorType, uint32_t(Bitmap::kColorCMYKSpots));
        EXPECT_EQ(renderer.mAvailableChannels, c.expectedAvailable);
        EXPECT_EQ(renderer.mInputBytes, copy->byteCount);
        // Full scale stays full scale in the copy.
        DeepFloatPixel pixel{nullptr, 0};
        // One value for each sample, starting at zero, so the 1.0 expected at the end has to come
        // from the cached copy.
        std::vector<float> values(size_t(c.samples), 0.0f);
        pixel.values = values.data();
        pixel.count = c.samples;
        // Reads the last pixel of the 8 x 2 tile, and the check below takes its last sample, so a
        // copy that stopped short or used a wrong row length would show.
        pixel.getPixelAt(7, 1, *copy);
        EXPECT_FLOAT_EQ(values.back(), 1.0f);
    }
}

struct ViewCase {
    const char* name;
    uint32_t mask;
    std::string layout;
    bool suffixEnabled;
    bool detection;
    uint32_t expectedPacked;
    // An underscore followed by 32 digits, one for each mask bit with the lowest first: 0x8 gives
    // "_0001" and 28 zeros. Empty when the suffix is switched off.
    std::string expectedSuffix;
    // True when detection is on and exactly one bit is set; an empty mask does not count as a
    // single channel.
    bool expectedSingle;
};

TEST_F(TileRendererTest, ViewChannels)
{
    const std::string zeros27(27, '0');
    const std::vector<ViewCase> cases = {
        {"layout with a gap", 0x16u, "CMY.K", true, false, 0x6u, "_01101" + zeros27, false},
        {"no layout", 0x16u, "", false, false, 0x16u, "", false},
        {"all real channels", 0xFFFFFFFFu, "CM.YK.", false, false, 0xFu, "", false},
        {"one channel, detection on", 0x8u, "", true, true, 0x8u, "_0001" + std::string(28, '0'), true},
        {"one channel, detection off", 0x8u, "", false, false, 0x8u, "", false},
        {"two channels, detection on", 0x9u, "", false, true, 0x9u, "", false},
        {"no channel, detection on", 0x0u, "", false, true, 0x0u, "", false},
    };
    for (const ViewCase& c : cases) {
        SCOPED_TRACE(c.name);
        PlainRenderer renderer;
        // These settings must be in place before setViewChannels, which derives the packed mask,
        // the suffix and the single-channel flag from them.
        renderer.mChannelLayout = c.layout;
        renderer.mViewChannelsSuffixEnabled = c.suffixEnabled;
        renderer.mSingleChannelDetection = c.detection;
        renderer.setViewChannels(c.mask);
        EXPECT_EQ(renderer.mViewChannels, c.mask);
        EXPECT_EQ(renderer.mPackedViewChannels, c.expectedPacked);
        EXPECT_EQ(renderer.mViewChannelsSuffix, c.expectedSuffix);
        EXPECT_EQ(renderer.mSingleChannelShown, c.expectedSingle);
        // isChannelOn answers from the mask as it was given, so the layout and the packing must
        // not affect it.
        for (int bit = 0; bit < 32; ++bit)
            EXPECT_EQ(renderer.isChannelOn(bit), ((c.mask >> bit) & 1u) != 0) << bit;
    }

    // The layout case of the table, seen through the available channels.
    PlainRenderer renderer;
    renderer.mChannelLayout = "CMY.K";
    // Bits 0 and 1 are available. The indirect query needs a channel to be on in the packed mask
    // 0x6 and available as well, which leaves bit 1.
    renderer.mAvailableChannels = 0x3u;
    renderer.setViewChannels(std::vector<int32_t>{1, 2, 4, 36}); // 36 wraps to bit 4
    EXPECT_EQ(renderer.mViewChannels, 0x16u);
    EXPECT_TRUE(renderer.isChannelOn(4));
    EXPECT_TRUE(renderer.isChannelOnIndirect(1));
    EXPECT_FALSE(renderer.isChannelOnIndirect(2)); // not available
    EXPECT_FALSE(renderer.isChannelOnIndirect(4)); // not a real channel's bit after packing

    renderer.mChannelOpacities = {0.5f, 0.0f};
    EXPECT_FLOAT_EQ(renderer.channelOpacity(0), 0.5f);
    EXPECT_FLOAT_EQ(renderer.channelOpacity(5), 0.0f);

    renderer.mSingleChannelDetection = true;
    renderer.setViewChannels(0x4u);
    EXPECT_TRUE(renderer.mSingleChannelShown);
    renderer.disableSingleChannelProfile();
    EXPECT_FALSE(renderer.mSingleChannelShown);
    // Setting a one-channel mask again must not bring the flag back: the switch-off outlasts the
    // call that made it.
    renderer.setViewChannels(0x4u);
    EXPECT_FALSE(renderer.mSingleChannelShown);
}

TEST_F(TileRendererTest, CPUMarkerFile)
{
    const fs::path marker = mRoot.path() / "shared" / "CPU.txt";
    // sForceCPU is static and outlives any one renderer, so it is worked out afresh here before it
    // is checked.
    TileRenderer::checkDisableShader();
    EXPECT_FALSE(TileRenderer::sForceCPU);
    std::ofstream(marker).close(); // empty: the content does not matter
    TileRenderer::checkDisableShader();
    EXPECT_TRUE(TileRenderer::sForceCPU);
    fs::remove(marker);
    // Each call looks for the marker again instead of keeping an earlier answer. This last one
    // also leaves the static flag off for the tests that run afterwards.
    TileRenderer::checkDisableShader();
    EXPECT_FALSE(TileRenderer::sForceCPU);
}

TEST_F(TileRendererTest, FoldersAndProfileFiles)
{
    // The constructor picks the profile cache folder, so SetUp must have redirected the data
    // folder before this line.
    PlainRenderer renderer;
    // The profile cache starts in the per-user folder, which exists.
    EXPECT_EQ(renderer.mProfileCacheFolder, (mRoot.path() / "data" / "lumivane" / "RUV").string());
    EXPECT_TRUE(fs::is_directory(renderer.mProfileCacheFolder));

    const fs::path resources = mRoot.path() / "resources";
    fs::create_directories(resources);
    // A single byte is no valid ICC profile, yet the file is accepted below: setDefaultProfileFile
    // does not check the content.
    std::ofstream(resources / "CGATS21_CRPC6.icc") << "x";
    EXPECT_FALSE(renderer.setResourceLocation((mRoot.path() / "missing").string()));
    EXPECT_EQ(renderer.mResourceLocation, ".");
    ASSERT_TRUE(renderer.setResourceLocation(resources.string()));

    EXPECT_TRUE(renderer.setDefaultProfileFile(DEFAULT_CMYK_PROFILE_NAME));
    // A bare name is looked up in the resource folder, while the absolute path that follows is
    // used as it stands.
    EXPECT_EQ(renderer.mProfilePath, resources.string() + "/CGATS21_CRPC6.icc");
    EXPECT_FALSE(renderer.setDefaultProfileFile("/nowhere/Coated.icc"));
    EXPECT_EQ(renderer.mProfilePath, "/nowhere/Coated.icc"); // kept although unreadable
    EXPECT_FALSE(renderer.setDefaultProfileFile(""));        // the folder itself is no profile
    EXPECT_EQ(renderer.mProfilePath, resources.string() + "/");

    EXPECT_FALSE(renderer.setProfileCacheLocation((mRoot.path() / "missing").string()));
    // The trailing slash is dropped before the folder is stored.
    EXPECT_TRUE(renderer.setProfileCacheLocation(resources.string() + "/"));
    EXPECT_EQ(renderer.mProfileCacheFolder, resources.string());
}

int gOutputCachesDeleted = 0;
// The two sources return different values, so their bodies differ and a linker that folds
// identical functions cannot give them one address. The test depends on telling them apart by
// address.
uint32_t sourceA(const char*, const std::shared_ptr<void>&) { return 1; }
uint32_t sourceB(const char*, const std::shared_ptr<void>&) { return 2; }

class CountingRenderer : public PlainRenderer {
public:
    // Replaces the base behaviour with a count and deletes nothing, so the test sees when the
    // renderer asks for the deletion.
    void deleteOutputCaches() override { ++gOutputCachesDeleted; }
};

TEST_F(TileRendererTest, SecondTileSource)
{
    CountingRenderer renderer;
    auto first = std::make_shared<int>(1);
    auto second = std::make_shared<int>(2);
    gOutputCachesDeleted = 0;
    EXPECT_TRUE(renderer.setSecondTileSource(sourceA, first));
    EXPECT_EQ(gOutputCachesDeleted, 0); // nothing converted against a source yet
    EXPECT_TRUE(renderer.setSecondTileSource(sourceA, second));
    EXPECT_EQ(renderer.mSecondTileSourceImage, first); // same function: the first image stays
    EXPECT_TRUE(renderer.setSecondTileSource(sourceB, second));
    EXPECT_EQ(renderer.mSecondTileSource, &sourceB);
    EXPECT_EQ(renderer.mSecondTileSourceImage, second);
    // One deletion over three calls: it belongs to the change from sourceA to sourceB. Setting the
    // first source or repeating the same one leaves the output caches alone.
    EXPECT_EQ(gOutputCachesDeleted, 1);
}

TEST_F(TileRendererTest, ModulationBitmapsAreSharedByID)
{
    Bitmap rgb = makeTile(4, 4, 3, 8, 0x80);
    // The pool is static and shared by all renderers. The inner block ends their lives before the
    // final size check, so references given back by destructors are included.
    auto& pool = TileRenderer::modulationBitmapPool;
    {
        PlainRenderer one;
        auto two = std::make_unique<PlainRenderer>();
        EXPECT_TRUE(one.setModulationBitmapWithID(&rgb, "paper"));
        // peek does not take a reference, so looking at the pooled bitmap leaves the counts
        // checked below undisturbed.
        const Bitmap* pooled = pool.peek("paper");
        ASSERT_NE(pooled, nullptr);
        EXPECT_EQ(pooled->samplesPerPixel, 4);
        EXPECT_EQ(pooled->bitsPerSample, 16u);
        EXPECT_EQ(pooled->data[0], 0x80); // 8-bit 0x80 widened
        EXPECT_EQ(pooled->data[1], 0x80);

        // Without a bitmap the call can only join an entry that is already pooled: "other" is
        // unknown and fails, "paper" exists and gains a second reference.
        EXPECT_FALSE(two->setModulationBitmapWithID(nullptr, "other"));
        EXPECT_TRUE(two->setModulationBitmapWithID(nullptr, "paper"));
        EXPECT_EQ(two->mModulationID, "paper");
        EXPECT_EQ(pool.count("paper"), 2);
        // The second renderer letting go, by reset or by its end, leaves the first one's bitmap.
        Bitmap grey = makeTile(4, 4, 1, 8, 0);
        EXPECT_TRUE(two->setModulationBitmapWithID(&grey, nullptr)); // too few samples: a reset
        EXPECT_TRUE(two->mModulationID.empty());
        EXPECT_EQ(pool.peek("paper"), pooled);
        EXPECT_TRUE(two->setModulationBitmapWithID(nullptr, "paper"));
        two.reset();
        EXPECT_EQ(pool.peek("paper"), pooled);
        EXPECT_EQ(pool.count("paper"), 1);

        // A new bitmap under a key another renderer holds is not taken: the pooled one stays.
        PlainRenderer three;
        EXPECT_TRUE(three.setModulationBitmapWithID(nullptr, "paper"));
        Bitmap other = makeTile(4, 4, 3, 8, 0x10);
        EXPECT_TRUE(one.setModulationBitmapWithID(&other, "paper"));
        // The first byte would be 0x10 had the new bitmap been taken. The count stays at 2, so
        // offering a bitmap under the key a renderer already holds does not add a reference.
        EXPECT_EQ(pool.peek("paper")->data[0], 0x80);
        EXPECT_EQ(pool.count("paper"), 2);

        // Without an id the renderer's own key is used.
        EXPECT_TRUE(one.setModulationBitmapWithID(&other, nullptr));
        EXPECT_NE(one.mModulationID, "paper");
        EXPECT_EQ(pool.count("paper"), 1);
        // Neither a bitmap nor an id is a reset, which gives back the last reference to "paper".
        // The first renderer's own entry goes when that renderer is destroyed at the end of the
        // block.
        EXPECT_TRUE(three.setModulationBitmapWithID(nullptr, nullptr));
    }
    EXPECT_EQ(pool.size(), 0u); // every reference was given back
}

// Counts default construction and destruction. A copy would be counted on its way out but not on
// its way in, so objects must be made with the default constructor for the number to hold.
struct Counted {
    Counted() { ++alive; }
    ~Counted() { --alive; }
    static inline int alive = 0;
};

TEST(PointerPoolTest, CountsReferences)
{
    PointerPool<std::string, Counted> pool;
    // With true as the second argument acquire only finds existing entries, and null means there
    // is none. With false it creates the missing object and takes the first reference.
    EXPECT_EQ(pool.acquire("a", true), nullptr);
    Counted* a = pool.acquire("a", false);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(pool.acquire("a", true), a);
    EXPECT_EQ(pool.count("a"), 2);
    EXPECT_EQ(pool.peek("a"), a);
    EXPECT_EQ(pool.count("a"), 2);

    auto* b = new Counted();
    // On success the pool owns the object and later deletes it. A refused object stays with the
    // caller, who has to delete it, as is done with the second one.
    EXPECT_TRUE(pool.store(b, "b"));
    auto* other = new Counted();
    EXPECT_FALSE(pool.store(other, "b")); // the caller keeps it
    delete other;

    EXPECT_TRUE(pool.release("a"));
    // The first release takes the count of "a" from 2 to 1 and destroys nothing; both "a" and "b"
    // are alive. The next release ends "a".
    EXPECT_EQ(Counted::alive, 2);
    EXPECT_TRUE(pool.release("a"));
    EXPECT_EQ(Counted::alive, 1);
    EXPECT_FALSE(pool.release("a"));
    EXPECT_TRUE(pool.releaseObject(b));
    // The object is already deleted, so the pool may compare the address but must not look inside
    // it.
    EXPECT_FALSE(pool.releaseObject(b));
    EXPECT_EQ(Counted::alive, 0);

    pool.acquire("c", false);
    pool.acquire("c", true);
    // Entry "c" still has two references here; cleanUp deletes the objects whatever their counts
    // are.
    pool.cleanUp();
    EXPECT_EQ(Counted::alive, 0);
    EXPECT_EQ(pool.size(), 0u);
}

TEST(DeepFloatPixelTest, ReadsAndWritesEveryDepth)
{
    struct Case {
        uint32_t bits;
        float written;
        float readBack;
    };
    // Integer depths round to the nearest step: 0.5 x 255 = 127.5 becomes 128, and 0.25 x 65535 =
    // 16383.75 becomes 16384. At 32 bits the float is stored as it is, so 1.75 comes back without
    // being clamped to 1.
    const std::vector<Case> cases = {{8, 0.5f, 128.0f / 255.0f}, {16, 0.25f, 16384.0f / 65535.0f}, {32, 1.75f, 1.75f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        Bitmap bitmap;
        bitmap.setData(3, 2, 3, c.bits, nullptr, true);
        std::memset(bitmap.data, 0, size_t(bitmap.byteCount));
        float in[4] = {c.written, c.written, c.written, 9.0f}; // more values than samples
        // This is the last pixel of the 3 x 2 bitmap, so writing the fourth value as well would
        // run past the pixel data.
        DeepFloatPixel{in, 4}.setPixelAt(2, 1, bitmap);
        float out[4] = {-1, -1, -1, -1};
        DeepFloatPixel{out, 4}.getPixelAt(2, 1, bitmap);
        EXPECT_NEAR(out[0], c.readBack, 1e-6);
        EXPECT_NEAR(out[2], c.readBack, 1e-6);
        EXPECT_EQ(out[3], -1.0f); // only as many values as the bitmap has samples
        float neighbour[3] = {-1, -1, -1};
        DeepFloatPixel{neighbour, 3}.getPixelAt(1, 1, bitmap);
        // The pixel to the left must still hold the zeros set above, which shows that the write
        // landed at the right offset.
        EXPECT_EQ(neighbour[0], 0.0f);
        // Outside the bitmap nothing is read or written.
        float outside[3] = {-1, -1, -1};
        // The first column past the right edge, x equal to the width. The write below does the
        // same for the first row past the bottom, y equal to the height.
        DeepFloatPixel{outside, 3}.getPixelAt(3, 0, bitmap);
        EXPECT_EQ(outside[0], -1.0f);
        DeepFloatPixel{in, 3}.setPixelAt(0, 2, bitmap);
    }
}

} // namespace
