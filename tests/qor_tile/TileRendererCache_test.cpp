// The rendered-tile disk cache of the renderers: the cache file names (the settings folder
// from the channels, the profile identifier, the checks and a digest of the other inputs),
// storing and loading tiles, counting a level's cached tiles, and the CPU renderer keeping
// what it converts.
#include "qor_tile/SpotColor.h"
#include "qor_tile/TileRenderer.h"
#include "plainRenderer.h"
#include "qor_tile/TileRenderer_CPU.h"
#include "qor_2D/Bitmap.h"
#include "support/testSupport.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using tile_test::PlainRenderer;

// A renderer with its cache on, in a folder of the test, showing all channels of a
// four-channel profile "Coated.icc" with no checks.
class RenderedTileCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        mFolder = (mRoot.path() / "image" / "rendered").string();
        mRenderer.mProfileID = "Coated.icc";
        mRenderer.mViewChannels = 0xFFFFFFFFu;
        mRenderer.mAvailableChannels = 15;
        mRenderer.setEnableGLTilesCaching(true, mFolder);
    }
    // The settings folder's name without its digest ("15_Coated"), and the digest.
    static std::string prefixOf(const std::string& settings) { return settings.substr(0, settings.rfind('_')); }
    static std::string digestOf(const std::string& settings) { return settings.substr(settings.rfind('_') + 1); }

    static Bitmap* patterned(int32_t width, int32_t height, int32_t samples, uint32_t bits)
    {
        auto* bitmap = new Bitmap();
        bitmap->setData(width, height, samples, bits, nullptr, true);
        for (uint64_t i = 0; i < bitmap->byteCount; ++i)
            bitmap->data[i] = uint8_t(i * 7 + 3);
        return bitmap;
    }

    lumivane_test::TempDir mRoot;
    std::string mFolder;
    PlainRenderer mRenderer;
};

// The name of a tile as a table: the channel mask (the profile's channels for "all"), the
// identifier without ".icc", the checks, and the "x" form of the tile identifier.
TEST_F(RenderedTileCache, NamesAsATable)
{
    struct Case {
        uint32_t viewChannels, available;
        const char* profileID;
        bool gamut, totalInk;
        const char* tileID;
        const char* settingsPrefix; // the settings folder without its digest
        const char* file;
    };
    const Case cases[] = {
        {0xFFFFFFFFu, 15, "Coated.icc", false, false, "(512,256)_2", "15_Coated", "tile_x(512,256)_2.tif"},
        {0xFFFFFFFFu, 31, "Coated.icc", false, false, "(0,0)_0", "31_Coated", "tile_x(0,0)_0.tif"},
        {5, 31, "Coated.icc", false, false, "(0,0)_0", "5_Coated", "tile_x(0,0)_0.tif"},
        {1, 15, "Coated.icc", false, false, "x(0,0)_0", "1_Coated", "tile_x(0,0)_0.tif"},
        {0xFFFFFFFFu, 15, "A.icc", false, false, "(0,0)_0", "15_A", "tile_x(0,0)_0.tif"},
        {0xFFFFFFFFu, 15, ".icc", false, false, "(0,0)_0", "15_.icc", "tile_x(0,0)_0.tif"},
        {0xFFFFFFFFu, 15, "Coated.ICC", false, false, "(0,0)_0", "15_Coated.ICC", "tile_x(0,0)_0.tif"},
        {0xFFFFFFFFu, 15, "Display.icc+Coated.icc_rel", false, false, "(0,0)_0", "15_Display.icc+Coated.icc_rel",
         "tile_x(0,0)_0.tif"},
        {0xFFFFFFFFu, 15, "Coated.icc", true, false, "(0,0)_0", "15_Coated_gamut", "tile_x(0,0)_0.tif"},
        {0xFFFFFFFFu, 15, "Coated.icc", false, true, "(0,0)_0", "15_Coated_tink", "tile_x(0,0)_0.tif"},
        {0xFFFFFFFFu, 15, "Coated.icc", true, true, "(0,0)_0", "15_Coated_gamut_tink", "tile_x(0,0)_0.tif"},
        {0xFFFFFFFFu, 15, "Coated.icc", false, false, "", "15_Coated", "tile_x.tif"},
        // A profile identifier never leads out of the cache folder.
        {0xFFFFFFFFu, 15, "../../Coated.icc", false, false, "(0,0)_0", "15_..%2F..%2FCoated", "tile_x(0,0)_0.tif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.profileID) + " " + c.tileID);
        mRenderer.mViewChannels = c.viewChannels;
        mRenderer.mAvailableChannels = c.available;
        mRenderer.mProfileID = c.profileID;
        mRenderer.mGamutCheck = c.gamut;
        mRenderer.mTotalInkCheck = c.totalInk;
        const fs::path name = mRenderer.makeRenderedTileCacheName(c.tileID);
        ASSERT_FALSE(name.empty());
        EXPECT_EQ(name.filename().string(), c.file);
        EXPECT_EQ(name.parent_path().parent_path().string(), mFolder);
        const std::string settings = name.parent_path().filename().string();
        EXPECT_EQ(prefixOf(settings), c.settingsPrefix);
        EXPECT_EQ(digestOf(settings).size(), 12u);
        EXPECT_TRUE(fs::is_directory(name.parent_path())) << "the settings folder is made";
    }
}

// No name when caching has no folder or the profile is the one never cached; the cache
// folder is made all the same.
TEST_F(RenderedTileCache, NoNameWithoutAFolderOrForTheUncachedProfile)
{
    mRenderer.mProfileID = "SWOP2006_Coated3v2.icc";
    fs::remove_all(mFolder);
    EXPECT_EQ(mRenderer.makeRenderedTileCacheName("(0,0)_0"), "");
    EXPECT_TRUE(fs::is_directory(mFolder));

    mRenderer.mProfileID = "Coated.icc";
    mRenderer.mRenderedTileCacheFolder.clear();
    EXPECT_EQ(mRenderer.makeRenderedTileCacheName("(0,0)_0"), "");
}

// The digest follows every input of the conversion (a recalibrated display, a new print
// process, another profile content, intent or simulation, paper white, ink limit) and
// not the tile.
TEST_F(RenderedTileCache, DigestChangesWithEachRenderingInputAndNotWithTheTile)
{
    const auto settings = [&] { return fs::path(mRenderer.makeRenderedTileCacheName("(0,0)_0")).parent_path(); };
    EXPECT_EQ(settings(), fs::path(mRenderer.makeRenderedTileCacheName("(256,512)_3")).parent_path());

    Bitmap curves;
    curves.setData(256, 1, 4, 16, nullptr, true);
    std::memset(curves.data, 0x40, size_t(curves.byteCount));
    const std::pair<const char*, std::function<void()>> inputs[] = {
        {"display profile", [&] { mRenderer.mDisplayProfileMD5 = "0123456789abcdef0123456789abcdef"; }},
        {"print process", [&] { mRenderer.mPrintProcessMD5 = "fedcba9876543210fedcba9876543210"; }},
        {"profile content, intent or simulation", [&] { mRenderer.mProfileMapKey = "Coated.icc.0badf00d"; }},
        {"process curves", [&] { mRenderer.setCMYKTransformMap(curves); }},
        {"paper white", [&] { mRenderer.mPaperWhiteSpectrum[10] = 0.8f; }},
        {"white point scale", [&] { mRenderer.mWhitePointScale[2] = 0.9f; }},
        {"channel opacity",
         [&] {
             mRenderer.mChannelOpacities = {1.0f, 0.5f};
         }},
        {"channel order", [&] { mRenderer.mChannelLayout = "bacd"; }},
    };
    for (const auto& [what, change] : inputs) {
        SCOPED_TRACE(what);
        const fs::path before = settings();
        change();
        const fs::path after = settings();
        EXPECT_NE(after, before);
        EXPECT_EQ(prefixOf(after.filename().string()), "15_Coated") << "the name keeps its prefix";
    }

    // The ink limit counts while the total-ink check shows.
    mRenderer.mTotalInkCheck = true;
    const fs::path before = settings();
    mRenderer.mMaxTotalInk = 280;
    EXPECT_NE(settings(), before);
}

TEST_F(RenderedTileCache, FolderSwitching)
{
    mRenderer.setEnableGLTilesCaching(false, mFolder);
    EXPECT_FALSE(mRenderer.mRenderedTileCachingEnabled);
    EXPECT_EQ(mRenderer.mRenderedTileCacheFolder, mFolder) << "switching off keeps the folder";

    mRenderer.setEnableGLTilesCaching(true, "");
    EXPECT_FALSE(mRenderer.mRenderedTileCachingEnabled) << "no folder, no caching";

    // A folder that cannot be made (below a plain file) turns caching off.
    const fs::path file = mRoot.write("plain", "x");
    mRenderer.setEnableGLTilesCaching(true, (file / "rendered").string());
    EXPECT_FALSE(mRenderer.mRenderedTileCachingEnabled);
    EXPECT_EQ(mRenderer.mRenderedTileCacheFolder, "");

    mRenderer.setEnableGLTilesCaching(true, mFolder);
    EXPECT_TRUE(mRenderer.mRenderedTileCachingEnabled);
    EXPECT_TRUE(fs::is_directory(mFolder));
}

// A stored tile reads back with its size, samples, bits and pixels, under either form of
// its identifier, replacing (and freeing) the bitmap the pointer held.
TEST_F(RenderedTileCache, StoreAndLoadRoundTrips)
{
    struct Shape {
        int32_t width, height, samples;
        uint32_t bits;
    };
    const Shape shapes[] = {{64, 32, 4, 8}, {17, 9, 3, 16}, {256, 256, 4, 8}, {8, 8, 1, 8}};
    int n = 0;
    for (const Shape& s : shapes) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height) + "x" + std::to_string(s.samples));
        const std::string id = "(" + std::to_string(n * 256) + ",0)_1";
        ++n;
        std::unique_ptr<Bitmap> stored(patterned(s.width, s.height, s.samples, s.bits));
        mRenderer.saveRenderedTileIntoCache(id.c_str(), stored.get());
        ASSERT_TRUE(fs::is_regular_file(mRenderer.makeRenderedTileCacheName(id.c_str())));

        Bitmap* held = patterned(2, 2, 4, 8);
        const std::string onDemand = "x" + id;
        ASSERT_TRUE(mRenderer.loadCachedRenderedTileIntoBitmap(onDemand.c_str(), &held));
        std::unique_ptr<Bitmap> loaded(held);
        EXPECT_EQ(loaded->width, s.width);
        EXPECT_EQ(loaded->height, s.height);
        EXPECT_EQ(loaded->samplesPerPixel, s.samples);
        EXPECT_EQ(loaded->bitsPerSample, s.bits);
        for (int32_t y = 0; y < s.height; ++y)
            ASSERT_EQ(std::memcmp(loaded->data + size_t(y) * loaded->rowBytes,
                                  stored->data + size_t(y) * stored->rowBytes, size_t(stored->rowBytes)),
                      0)
                << "row " << y;
    }
    // Nothing but finished tiles lies in the settings folder.
    const fs::path settings = fs::path(mRenderer.makeRenderedTileCacheName("(0,0)_1")).parent_path();
    for (const auto& entry : fs::directory_iterator(settings))
        EXPECT_EQ(entry.path().extension(), ".tif") << entry.path();
}

// What is never stored or loaded, and loads that fail leave the caller's bitmap as it was.
TEST_F(RenderedTileCache, NotCachedAndFailedLoadsLeaveTheBitmap)
{
    std::unique_ptr<Bitmap> tile(patterned(16, 16, 4, 8));
    Bitmap* const original = patterned(3, 3, 4, 8);
    Bitmap* held = original;

    for (const char* id : {"channels", "cmykPatch"}) {
        SCOPED_TRACE(id);
        mRenderer.saveRenderedTileIntoCache(id, tile.get());
        EXPECT_FALSE(fs::exists(mRenderer.makeRenderedTileCacheName(id)));
        // Even a file at the name is not read for them.
        std::ofstream(mRenderer.makeRenderedTileCacheName(id)) << "x";
        EXPECT_FALSE(mRenderer.loadCachedRenderedTileIntoBitmap(id, &held));
    }

    EXPECT_FALSE(mRenderer.loadCachedRenderedTileIntoBitmap("(0,0)_0", &held)) << "no file";
    mRenderer.saveRenderedTileIntoCache("(0,0)_0", tile.get());
    EXPECT_FALSE(mRenderer.loadCachedRenderedTileIntoBitmap("(0,0)_0", nullptr));

    // A file that is no TIFF.
    std::ofstream(mRenderer.makeRenderedTileCacheName("(256,0)_0"), std::ios::trunc) << "not a picture";
    EXPECT_FALSE(mRenderer.loadCachedRenderedTileIntoBitmap("(256,0)_0", &held));

    // Caching off: neither stored nor loaded.
    mRenderer.setEnableGLTilesCaching(false, mFolder);
    EXPECT_FALSE(mRenderer.loadCachedRenderedTileIntoBitmap("(0,0)_0", &held));
    mRenderer.saveRenderedTileIntoCache("(512,0)_0", tile.get());
    EXPECT_FALSE(fs::exists(mRenderer.makeRenderedTileCacheName("(512,0)_0")));

    // Tiles of the profile that is never cached.
    mRenderer.setEnableGLTilesCaching(true, mFolder);
    mRenderer.mProfileID = "SWOP2006_Coated3v2.icc";
    mRenderer.saveRenderedTileIntoCache("(0,0)_0", tile.get());
    EXPECT_FALSE(mRenderer.loadCachedRenderedTileIntoBitmap("(0,0)_0", &held));

    EXPECT_EQ(held, original);
    EXPECT_EQ(held->width, 3);
    delete held;
}

// Counting a level: every tile origin below the size, the missing ones listed as
// "x.y.level" after what the list held.
TEST_F(RenderedTileCache, CountingRequiredAndMissingTiles)
{
    struct Case {
        int32_t width, height, tileWidth, tileHeight;
        int32_t required;
    };
    const Case cases[] = {
        {600, 400, 256, 256, 6}, {512, 256, 256, 256, 2}, {513, 257, 256, 256, 6}, {1, 1, 256, 256, 1},
        {0, 400, 256, 256, 0},   {600, 0, 256, 256, 0},   {600, -5, 256, 256, 0},  {300, 200, 128, 64, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        int32_t required = -1, missing = -1;
        EXPECT_TRUE(mRenderer.countRequiredAndMissingGLTiles(c.width, c.height, c.tileWidth, c.tileHeight, 1, required,
                                                             missing, false));
        EXPECT_EQ(required, c.required);
        EXPECT_EQ(missing, c.required);
    }
    EXPECT_TRUE(mRenderer.mMissingRenderedTiles.empty()) << "nothing listed unless asked";

    std::unique_ptr<Bitmap> tile(patterned(4, 4, 4, 8));
    mRenderer.saveRenderedTileIntoCache("(256,0)_2", tile.get());
    mRenderer.saveRenderedTileIntoCache("x(0,256)_2", tile.get());
    mRenderer.saveRenderedTileIntoCache("(0,0)_1", tile.get()); // another level
    mRenderer.mMissingRenderedTiles = {"kept"};
    int32_t required = 0, missing = 0;
    EXPECT_TRUE(mRenderer.countRequiredAndMissingGLTiles(600, 400, 256, 256, 2, required, missing, true));
    EXPECT_EQ(required, 6);
    EXPECT_EQ(missing, 4);
    EXPECT_EQ(mRenderer.mMissingRenderedTiles,
              (std::vector<std::string>{"kept", "0.0.2", "512.0.2", "256.256.2", "512.256.2"}));

    // Under the profile that is never cached every tile is missing.
    mRenderer.mProfileID = "SWOP2006_Coated3v2.icc";
    EXPECT_TRUE(mRenderer.countRequiredAndMissingGLTiles(600, 400, 256, 256, 2, required, missing, false));
    EXPECT_EQ(required, 6);
    EXPECT_EQ(missing, 6);
}

// The CPU renderer keeps each display tile it converts (not a CIELAB one) while caching is
// on, as it converted it.
TEST_F(RenderedTileCache, CPURendererKeepsWhatItConverts)
{
    mRoot.pointFolders({"XDG_DATA_HOME"});
    constexpr uint32_t kDisplay = 0x7c01;
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    const std::string displayProfile = (mRoot.path() / "display.icc").string();
    ASSERT_TRUE(cmsSaveProfileToFile(srgb, displayProfile.c_str()));
    cmsCloseProfile(srgb);
    auto* engine = new SpotColor();
    ASSERT_TRUE(engine->checkNeedsComputeLUTs(displayProfile.c_str()));
    ASSERT_TRUE(TileRenderer::SpotColorPool.store(engine, kDisplay));
    {
        TileRenderer_CPU cpu;
        ASSERT_TRUE(cpu.init(kDisplay));
        ASSERT_TRUE(cpu.setProfileWithPathAndID("/usr/share/color/icc/ghostscript/default_cmyk.icc", 1,
                                                "default_cmyk.icc_rel", true));
        cpu.setViewChannels(0xFFFFFFFFu);
        cpu.setEnableGLTilesCaching(true, mFolder);

        Bitmap source;
        source.setData(32, 32, 4, 16, nullptr, true);
        for (uint64_t i = 0; i < source.byteCount; ++i)
            source.data[i] = uint8_t(i * 13);
        source.channelCount = 4;
        for (const auto& [id, lab] : {std::pair<const char*, bool>{"(0,0)_0", false}, {"(32,0)_0", true}}) {
            SCOPED_TRACE(id);
            ASSERT_TRUE(cpu.setBitmapForTileWithID(source, id));
            std::unique_ptr<Bitmap> out(new Bitmap());
            out->setData(32, 32, 4, 16, nullptr, true);
            Bitmap* output = out.get();
            ASSERT_TRUE(cpu.renderTileWithIDIntoBitmap(id, &output, lab));
            const std::string name = cpu.makeRenderedTileCacheName(id);
            EXPECT_EQ(fs::is_regular_file(name), !lab);
            if (lab)
                continue;
            Bitmap* loaded = nullptr;
            ASSERT_TRUE(cpu.loadCachedRenderedTileIntoBitmap(id, &loaded));
            std::unique_ptr<Bitmap> hold(loaded);
            ASSERT_EQ(loaded->byteCount, out->byteCount);
            EXPECT_EQ(std::memcmp(loaded->data, out->data, size_t(out->byteCount)), 0);
        }
    }
    TileRenderer::XYZ_BitmapPool.cleanUp();
    TileRenderer::CMYK2Spectral_BitmapPool.cleanUp();
    TileRenderer::SpotColorPool.cleanUp();
}

} // namespace
