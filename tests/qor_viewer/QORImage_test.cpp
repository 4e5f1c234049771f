// The proof image: renderer choice, cache limits, profile ids and the embedded profile file,
// the tiles a view asks for, queued conversions, pixel probes, the solid spot patch, channel
// reordering, the substrate mirror, rendering into a file, and the test proof server's
// sample CMYK folder drawn through the CPU renderer against Little CMS.
#include "qor_viewer/QORImage.h"

#include <gtest/gtest.h>
#include <lcms2.h>
#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "Profiling/DisplayServices.h"
#include "foundation/HandyServices.h"
#include "platform/x11screens/x11Screens.h"
#include "qor_2D/Bitmap.h"
#include "qor_2D/JPEGInput.h"
#include "qor_tile/SpotColor.h"
#include "qor_tile/TileRenderer_CPU.h"
#include "qor_viewer/QORImageProvider.h"
#include "server/downloadHandler.h"
#include "support/colourOracle.h"
#include "support/cpuImage.h"
#include "support/rgbProfiles.h"
#include "support/sampleProof.h"
#include "support/testSupport.h"

namespace fs = std::filesystem;
using lumivane_test::TempDir;

namespace {

// The build tree's resources folder, where the default profiles are generated.
std::string resourcesFolder() { return (lumivane_test::binDir().parent_path() / "resources").string(); }

// A source of any shape: levels halve the size (rounded up); every sample of channel c at
// level pixel (x, y) is value(x, y, c). Reads are counted; listed tiles fail.
class FakeProvider : public QORImageProvider {
public:
    // Sizes are those of level 0; imageWidth() and imageHeight() scale them to the current level.
    // The defaults describe an 8-bit CMYK image of 4 x 4 tiles. Tests change the fields before
    // they open an image over the provider.
    int32_t width = 1024, height = 1024, tile = 256, levels = 1, samples = 4, bits = 8;
    bool cmyk = true;
    float resolution = 300;
    int32_t level = 0;
    int32_t reads = 0;
    // Top left corners of tiles, in pixels of whichever level is current. A failing read still
    // counts in reads.
    std::set<std::pair<int32_t, int32_t>> failing;
    std::vector<uint8_t> icc;
    std::vector<std::string> names;

    // Depends on position and channel alone, so a test can work out the expected sample without
    // keeping a picture. Example: value(500, 250, 2) is 1500 + 1250 + 80 = 2830, and its low byte
    // is 14.
    static uint32_t value(int32_t x, int32_t y, int32_t c) { return uint32_t(x * 3 + y * 5 + c * 40) & 0xff; }

    bool initWithContentsOfFile(const std::string&, int32_t, int32_t) override { return true; }
    std::string reasonForInitFailure() override { return {}; }
    // Adding (1 << level) - 1 before the shift rounds up, so a partly covered last column
    // survives: a width of 1025 is 513 at level 1, while 1000 is 500.
    int32_t imageWidth() override { return (width + (1 << level) - 1) >> level; }
    int32_t imageHeight() override { return (height + (1 << level) - 1) >> level; }
    int32_t tileWidth() override { return tile; }
    int32_t tileHeight() override { return tile; }
    int32_t levelCount() override { return levels; }
    int32_t levelIndex() override { return level; }
    // A refused index leaves the current level as it was.
    bool setLevelIndex(int32_t l) override
    {
        if (l < 0 || l >= levels)
            return false;
        level = l;
        return true;
    }
    using QORImageProvider::readDataForTileAt;
    // x and y are the tile's top left corner in level pixels. The loops fill the whole bitmap,
    // even the part of an edge tile that lies beyond the image.
    bool readDataForTileAt(int32_t x, int32_t y, Bitmap& b, bool) override
    {
        ++reads;
        if (failing.count({x, y}))
            return false;
        for (int32_t j = 0; j < b.height; ++j)
            for (int32_t i = 0; i < b.width; ++i)
                for (int32_t c = 0; c < samples; ++c) {
                    const uint32_t v = value(x + i, y + j, c);
                    uint8_t* p = b.data + size_t(j) * b.rowBytes + size_t(i) * b.bytesPerPixel;
                    if (bits == 8)
                        p[c] = uint8_t(v);
                    else if (bits == 16) {
                        // 255 * 257 is 65535, so v keeps the same fraction of full scale at this
                        // depth: 14 becomes 3598, and both are 0.0549 of the maximum. With the
                        // float branch dividing by 255, one expected value serves all three
                        // depths.
                        const uint16_t w = uint16_t(v * 257);
                        std::memcpy(p + 2 * c, &w, 2);
                    } else {
                        const float f = float(v) / 255.0f;
                        std::memcpy(p + 4 * c, &f, 4);
                    }
                }
        return true;
    }
    bool readDataForImageInto(Bitmap&, uint32_t, uint32_t) override { return false; }
    int32_t bps() override { return bits; }
    int32_t spp() override { return samples; }
    bool hasAlpha() override { return false; }
    bool isNColor() override { return samples > 4; }
    bool isCMYK() override { return cmyk; }
    float dpi() override { return resolution; }
    float maxVal() override { return bits == 32 ? -1.0f : float(1 << bits); }
    // Hands out a pointer into icc, so the bytes are valid as long as the provider lives and icc
    // is not changed. An empty icc stands for a source without a profile.
    bool getICCProfile(const uint8_t*& data, uint64_t& length) override
    {
        if (icc.empty())
            return false;
        data = icc.data();
        length = icc.size();
        return true;
    }
    const std::vector<std::string>* getChannelNames() override { return names.empty() ? nullptr : &names; }
};

// Records what the image asks of it; converts a tile by copying its first three samples
// (8-bit) into the output, so that a picture shows which source pixels it came from.
class RecordingRenderer : public TileRenderer {
public:
    // converted and drawn keep the order of the calls. converted also lists attempts that failed,
    // because the id is noted before the refusal is looked up.
    std::vector<std::string> converted, drawn, profileIDs;
    std::set<std::string> outputCached;
    std::set<std::string> refuse;                                     // ids whose conversion fails
    std::vector<std::pair<std::string, std::vector<int32_t>>> papers; // id, (width, height, spp)
    bool acceptPaper = true;
    bool generateAndSelectSubstrateTile(const char* id, Bitmap* paper) override
    {
        papers.push_back({id, {paper->width, paper->height, paper->samplesPerPixel}});
        return acceptPaper;
    }
    bool init(uint32_t) override { return true; }
    bool setSingleChannelProfileWithPath(const std::string&) override { return true; }
    // Notes the path and id and does not open the file, so tests can name profiles that are not
    // real ones. The last entry of profileIDs is the profile in force.
    bool setProfileWithPathAndID(const std::string& path, int32_t, const std::string& id, bool, const char*) override
    {
        mProfilePath = path;
        profileIDs.push_back(id);
        return true;
    }
    bool canDraw() override { return true; }
    // A tile counts as converted only after a successful renderTileWithIDIntoBitmap; a refused one
    // is still reported as not cached.
    bool isTileWithIDCached(const char* id) override { return outputCached.count(id) > 0; }
    bool drawsStraight = false; // as the GPU draws plain CMYK tiles
    bool drawsTileStraightFromInput(const char*) override { return drawsStraight; }
    bool drawTileWithID(const char* id, bool, uint32_t) override
    {
        drawn.emplace_back(id);
        return true;
    }
    bool renderTileWithIDIntoBitmap(const char* id, Bitmap** output, bool) override
    {
        converted.emplace_back(id);
        if (refuse.count(id))
            return false;
        Bitmap* tile = getInputTileWithID(id);
        if (!tile)
            return false;
        // Without an output bitmap nothing is copied, yet the tile is still marked as converted
        // below.
        if (output && *output) {
            Bitmap& out = **output;
            // The cache may keep the tile at another depth: read it as values.
            float values[3] = {0, 0, 0};
            // The pixel object writes into values, as fractions of full scale. Multiplying by 255
            // and rounding brings an 8-bit sample back exactly, so 14 stays 14.
            const DeepFloatPixel pixel{values, 3};
            // The output may be smaller or larger than the tile, so just the common area is
            // copied.
            for (int32_t y = 0; y < std::min(out.height, tile->height); ++y)
                for (int32_t x = 0; x < std::min(out.width, tile->width); ++x) {
                    pixel.getPixelAt(x, y, *tile);
                    for (int32_t c = 0; c < 3; ++c)
                        out.data[size_t(y) * out.rowBytes + size_t(x) * 4 + c] =
                            uint8_t(std::lround(values[c] * 255.0f));
                }
        }
        outputCached.insert(id);
        return true;
    }
};

// A proof image whose renderers are recording ones, noting the route and the hybrid switch
// each was made under.
class TestImage : public QORImage {
public:
    std::vector<RendererRoute> routes;
    std::vector<bool> forcedHybrid;
    // The cast holds because makeRenderer below creates no other class. It gives null when the
    // image was refused and has no renderer.
    RecordingRenderer* recording() { return static_cast<RecordingRenderer*>(mRenderer); }

protected:
    TileRenderer* makeRenderer(RendererRoute route, uint32_t) override
    {
        routes.push_back(route);
        // The switch has to be read here: the image may turn it on just for the making of the
        // renderer and put it back before the test could look.
        forcedHybrid.push_back(TileRenderer::sForceHybrid);
        return new RecordingRenderer();
    }
};

using lumivane_test::CPUImage;

// Gives each test its own folders and a single known screen, so that neither the user's files nor
// the machine's displays affect the result. Images opened through open() use a recording renderer
// and need no OpenGL.
class ProofImage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Done first, before anything asks for the data or cache folder.
        mRoot.pointFolders({"XDG_DATA_HOME", "XDG_CACHE_HOME"});
        fs::create_directories(mResources.path());
        // One byte is enough, as the recording renderer does not open the profiles it is given.
        std::ofstream(mResources.path() / "QOR Gray.icc") << "x";
        showScreen(0x42, 1920);
    }
    // The display's colour engine, its tables made from the display profile, kept in the
    // renderers' pool for that display.
    static ::testing::AssertionResult poolEngine(SpotColor* engine, const std::string& display, uint32_t id)
    {
        // The tables are made before the engine goes into the pool, so a renderer for that display
        // finds it ready. Once stored, the engine is released by the SpotColorPool.cleanUp() that
        // the tests using it call at their end.
        if (!engine->checkNeedsComputeLUTs(display.c_str()))
            return ::testing::AssertionFailure() << "the engine made no tables from " << display;
        if (!TileRenderer::SpotColorPool.store(engine, id))
            return ::testing::AssertionFailure() << "the pool did not take the engine";
        return ::testing::AssertionSuccess();
    }
    // The one screen the display services report.
    static void showScreen(uint32_t id, int width)
    {
        // id and width are captured by value because the source runs later, after this function
        // has returned.
        DisplayServices::setSource([id, width] {
            x11screens::ScreenInfo screen;
            screen.outputId = id;
            screen.name = "Test";
            screen.width = width;
            screen.height = 1200;
            screen.primary = true;
            return std::vector<x11screens::ScreenInfo>{screen};
        });
    }
    // The source is shared by the whole process, so it is taken away again for the tests that
    // follow.
    void TearDown() override { DisplayServices::setSource(nullptr); }

    // A proof image over the provider with a recording renderer.
    std::unique_ptr<TestImage> open(FakeProvider& provider, bool gpu = true)
    {
        // The image keeps using the provider through a bare pointer, so the provider has to
        // outlive it. Tests declare the provider first, which makes it the last to be destroyed.
        // 0x42 is the screen set up in SetUp, and intent 3 is the one that adds no suffix to a
        // profile id.
        auto image = std::make_unique<TestImage>();
        EXPECT_TRUE(image->initWithPathAndProvider(mResources.str(), &provider, 0x42, nullptr, 3, gpu));
        return image;
    }

    TempDir mRoot;
    TempDir mResources;
};

using Route = QORImage::RendererRoute;

TEST_F(ProofImage, ChoosesTheRendererByFormatAndRestoresTheHybridSwitch)
{
    // An empty route means that the image must refuse to open. The table has both sides of the
    // channel limit: 32 channels open, 33 do not.
    struct Case {
        int spp, bps;
        bool cmyk, gpu, cpuMarker;
        int processChannels;
        std::optional<Route> route;
    };
    const Case cases[] = {
        {3, 16, false, true, false, 4, Route::best},
        {3, 16, false, true, true, 4, Route::hybridOnCPU},     // "CPU.txt"
        {3, 16, false, false, false, 4, Route::hybridOnCPU},   // GPU not allowed
        {4, 8, true, true, false, 6, Route::bestForcedHybrid}, // six-colour printing condition
        {5, 8, false, true, false, 4, Route::hybridOnCPU},     // not CMYK
        {6, 8, true, true, false, 4, Route::best},
        {13, 8, true, true, false, 4, Route::hybridOnCPU}, // beyond 12 channels
        {32, 32, false, true, false, 4, Route::hybridOnCPU},
        {33, 8, false, true, false, 4, std::nullopt},
        {3, 12, false, true, false, 4, std::nullopt},
    };
    // The mere presence of this file sends an image to the CPU route. It is written or removed for
    // each case, so no case depends on the one before.
    const std::string marker = commonFolders::getSharedSupportPath("CPU.txt", true);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.spp << " x " << c.bps << " cmyk " << c.cmyk << " gpu " << c.gpu
                                        << " marker " << c.cpuMarker << " process " << c.processChannels);
        if (c.cpuMarker)
            std::ofstream(marker) << "1";
        else
            fs::remove(marker);
        // Each case runs with the global switch off and on. A route that forces the hybrid
        // renderer must see it on in both runs, and afterwards the switch must have the value set
        // here, not simply false.
        for (const bool globalHybrid : {false, true}) {
            TileRenderer::sForceHybrid = globalHybrid;
            FakeProvider provider;
            provider.samples = c.spp;
            provider.bits = c.bps;
            provider.cmyk = c.cmyk;
            TestImage image;
            // Set before the opening, because the renderer is chosen during it: with 6 process
            // channels a plain four-channel CMYK image gets the forced hybrid route.
            image.mProcessChannelCount = c.processChannels;
            const bool opened = image.initWithPathAndProvider(mResources.str(), &provider, 0x42, nullptr, 3, c.gpu);
            EXPECT_EQ(opened, c.route.has_value());
            EXPECT_EQ(image.renderer() != nullptr, c.route.has_value());
            EXPECT_EQ(TileRenderer::sForceHybrid, globalHybrid) << "the switch is put back";
            // A refused format must be turned down before a renderer is made, so no route is
            // recorded.
            if (!c.route) {
                EXPECT_TRUE(image.routes.empty());
                continue;
            }
            ASSERT_EQ(image.routes.size(), 1u);
            EXPECT_EQ(image.routes[0], *c.route);
            const bool forced = *c.route == Route::bestForcedHybrid || globalHybrid;
            EXPECT_EQ(image.forcedHybrid[0], forced);
            EXPECT_EQ(image.mWidth, 1024);
        }
    }
    fs::remove(marker);
    // The switch is static and would otherwise stay on for later tests.
    TileRenderer::sForceHybrid = false;
}

TEST_F(ProofImage, CacheLimitsComeFromTheSettingsFileWithinTheirBounds)
{
    // The file can raise a limit but not lower it below the default for the display: 200 tiles
    // stay 500, and on the 5120-wide display 400 MB stay 500. A key without a number is passed
    // over and does not disturb the keys after it.
    struct Case {
        const char* file; // null: no file
        double displayWidth;
        int tiles, inputMB, outputMB;
    };
    // The upper bound is 4095 MB because the limits end up as 32-bit byte counts: 4095 * 1048576
    // is 4293918720 and fits, while 4096 MB would be exactly 2^32 and wrap to 0.
    const Case cases[] = {
        {nullptr, 1920, 500, 300, 300},
        {"MAX_TILES_TO_CACHE=200\n", 1920, 500, 300, 300},
        {"MAX_MB_TO_INPUT_CACHE= 800\n", 1920, 500, 800, 300},
        {"MAX_TILES_TO_CACHE=900 MAX_MB_TO_OUTPUT_CACHE=1000", 1920, 900, 300, 1000},
        {"MAX_TILES_TO_CACHE\nMAX_MB_TO_INPUT_CACHE=", 1920, 500, 300, 300}, // no numbers
        {"MAX_MB_TO_INPUT_CACHE=x MAX_MB_TO_OUTPUT_CACHE=700", 1920, 500, 300, 700},
        {nullptr, 5120, 1000, 500, 500},
        {"MAX_MB_TO_INPUT_CACHE=400", 5120, 1000, 500, 500},
        {"MAX_MB_TO_INPUT_CACHE=5000 MAX_MB_TO_OUTPUT_CACHE=4096", 1920, 500, 4095, 4095}, // 32-bit bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "(no file)");
        // A new folder per case, so that a case without a file does not find the previous one's.
        TempDir folder;
        if (c.file)
            std::ofstream(folder.path() / "cacheDefaults.txt") << c.file;
        const auto limits = QORImage::readCacheLimits(folder.str(), c.displayWidth);
        EXPECT_EQ(limits.tiles, c.tiles);
        EXPECT_EQ(limits.inputMB, c.inputMB);
        EXPECT_EQ(limits.outputMB, c.outputMB);
    }

    // On a 5120-wide display the renderer gets the large limits in bytes.
    showScreen(0x42, 5120);
    FakeProvider provider;
    auto image = open(provider);
    ASSERT_NE(image->renderer(), nullptr);
    EXPECT_EQ(image->renderer()->mMaxInputTiles, 1000);
    // The megabytes from readCacheLimits reach the renderer as bytes: 500 MB are 524288000.
    EXPECT_EQ(image->renderer()->mMaxInputBytes, 500u * 1048576u);
    EXPECT_EQ(image->renderer()->mMaxOutputBytes, 500u * 1048576u);
}

TEST_F(ProofImage, ProfileIdsNameTheChainAndTheIntent)
{
    // An id is the profile's file name, then "+" and the simulation profile's file name if there
    // is one, then a suffix for the intent. Intent 3 adds none, and the unknown intent 7 is named
    // like intent 2. The folder is not part of the id.
    struct Case {
        const char* path;
        const char* simulation;
        int intent;
        const char* id;
    };
    const Case cases[] = {
        {"/Library/Profiles/Display.icc", nullptr, 0, "Display.icc_percep"},
        {"/Library/Profiles/Display.icc", nullptr, 1, "Display.icc_rel"},
        {"/Library/Profiles/Display.icc", nullptr, 2, "Display.icc_sat"},
        {"/Library/Profiles/Display.icc", nullptr, 3, "Display.icc"},
        {"/Library/Profiles/Display.icc", nullptr, 7, "Display.icc_sat"},
        {"/Library/Profiles/Display", nullptr, 0, "Display_percep"},
        {"/Library/Profiles/Display", nullptr, 3, "Display"},
        {"/Profiles/Display.icc", "/Profiles/Coated.icc", 1, "Display.icc+Coated.icc_rel"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QORImage::profileIDFor(c.path, c.simulation, c.intent), c.id) << c.path << " " << c.intent;

    // Without an embedded profile a CMYK image takes the default press profile, an RGB one
    // the default RGB profile, a grey one the grey profile.
    struct Default {
        int spp;
        bool cmyk;
        const char* name;
        const char* asked;
    };
    const Default defaults[] = {{4, true, "CGATS21_CRPC6.icc", nullptr},
                                {4, true, "Other.icc", "Other.icc"},
                                {3, false, "QOR RGB.icc", nullptr},
                                {1, false, "QOR Gray.icc", nullptr}};
    for (const Default& d : defaults) {
        FakeProvider provider;
        provider.samples = d.spp;
        provider.cmyk = d.cmyk;
        TestImage image;
        ASSERT_TRUE(image.initWithPathAndProvider(mResources.str(), &provider, 0x42, d.asked, 3, true));
        // The default profiles are looked up by name in the resources folder given at the opening;
        // a name asked for there replaces the default.
        EXPECT_EQ(image.mProfilePath, mResources.str() + "/" + d.name);
        EXPECT_EQ(image.recording()->profileIDs.back(), d.name);
    }
}

// An embedded profile is the image's own unless its colour space cannot describe the
// data: an RGB or grey one in a CMYK file gives way to the default press profile.
TEST_F(ProofImage, AnEmbeddedProfileOfAnotherColourSpaceGivesWayToTheDefault)
{
    // space is the colour space field of an ICC header, four characters padded with a blank, hence
    // "RGB ".
    struct Case {
        const char* space;
        bool cmyk;
        int spp;
        bool embeddedUsed;
    } cases[] = {{"RGB ", true, 4, false}, {"GRAY", true, 5, false}, {"CMYK", true, 4, true}, {"RGB ", false, 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.space) + (c.cmyk ? " in CMYK" : " in RGB"));
        FakeProvider provider;
        provider.samples = c.spp;
        provider.cmyk = c.cmyk;
        // Filler of 600 bytes, with the colour space written at byte 16, its place in an ICC
        // header. The rest is no valid profile, so the choice has to come from these four bytes.
        provider.icc = std::vector<uint8_t>(600, 0x21);
        std::memcpy(provider.icc.data() + 16, c.space, 4);
        TestImage image;
        ASSERT_TRUE(image.initWithPathAndProvider(mResources.str(), &provider, 0x42, nullptr, 3, true));
        if (c.embeddedUsed) {
            EXPECT_FALSE(image.embeddedProfilePath().empty());
            EXPECT_EQ(image.mProfilePath, image.embeddedProfilePath());
        } else {
            // The empty path shows that the rejected profile is not even kept as a file.
            EXPECT_EQ(image.embeddedProfilePath(), "");
            EXPECT_EQ(image.mProfilePath, mResources.str() + "/CGATS21_CRPC6.icc");
        }
    }
}

TEST_F(ProofImage, EmbeddedProfileIsSharedByContentAndRemovedWithItsLastUser)
{
    FakeProvider a, b, other;
    // a and b carry the same bytes from two separate providers, other different ones. The file
    // name is a digest of the bytes, which is how the first two come to share one file.
    a.icc = b.icc = std::vector<uint8_t>(600, 0x5a);
    other.icc = std::vector<uint8_t>(600, 0x33);
    auto first = open(a);
    auto second = open(b);
    auto third = open(other);
    const std::string path = first->embeddedProfilePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(second->embeddedProfilePath(), path) << "one file per content, not per open";
    EXPECT_NE(third->embeddedProfilePath(), path);
    EXPECT_EQ(first->mProfilePath, path);
    EXPECT_EQ(fs::path(path).filename().string().size(), 32u + 4u); // digest + ".icc"
    EXPECT_EQ(path.rfind(commonFolders::getUserTmpPath(), 0), 0u) << "in the per-user temporary folder";
    EXPECT_EQ(lumivane_test::readFile(path), std::string(600, char(0x5a)));

    // A file planted under that name with other bytes is replaced, not used.
    const std::string planted = third->embeddedProfilePath();
    // This was the last user of that content, so its file goes. The name is still known and can
    // now be taken by foreign bytes.
    third.reset();
    EXPECT_FALSE(fs::exists(planted));
    // The folder is made again in case it went away together with the file.
    fs::create_directories(fs::path(planted).parent_path());
    std::ofstream(planted) << "something else";
    third = open(other);
    EXPECT_EQ(lumivane_test::readFile(planted), std::string(600, char(0x33)));

    // The file counts its users across images: it stays when the first of two closes and is
    // removed with the second.
    first.reset();
    EXPECT_TRUE(fs::exists(path)) << "still used by the second image";
    second.reset();
    EXPECT_FALSE(fs::exists(path));
}

// ids lists the expected tiles in drawing order, row by row from the left. An id reads
// "(x,y)_level", with x and y in pixels of that level.
struct ViewCase {
    float zoom;
    int sourceX, sourceY;
    float rotation;
    std::vector<std::string> ids; // empty: only checked for bounds
};

TEST_F(ProofImage, AViewAsksForTheTilesOfItsLevelNeverOutsideTheImage)
{
    // The zoom picks the level: 1.0 draws from level 0, 0.5 from level 1 (512 x 512, four tiles)
    // and 0.25 from level 2 (256 x 256, a single tile). The views that lie outside the image or
    // are rotated check that no tile position beyond its edges is asked for.
    const ViewCase cases[] = {
        {0.5f, 0, 0, 0, {"(0,0)_1", "(256,0)_1", "(0,256)_1", "(256,256)_1"}},
        {1.0f,
         512,
         512,
         0,
         {"(512,0)_0", "(768,0)_0", "(512,256)_0", "(768,256)_0", "(512,512)_0", "(768,512)_0", "(512,768)_0",
          "(768,768)_0"}},
        {1.0f, -600, -600, 0, {"(0,768)_0"}}, // left of and above the image
        {0.25f, 0, 0, 0, {"(0,0)_2"}},
        {1.0f, -300, 200, 90, {}},
        {2.0f, 900, -50, 270, {}},
        {0.01f, -5000, -5000, 0, {}},
    };
    for (const ViewCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " at " << c.sourceX << "," << c.sourceY);
        FakeProvider provider;
        // Three levels, so index 2 is the coarsest there is, even for a zoom of 0.01.
        provider.levels = 3;
        auto image = open(provider);
        image->mRotation = c.rotation;
        ASSERT_TRUE(image->drawViewRectAt(0, 0, c.sourceX, c.sourceY, 300, 200, c.zoom, true, true, true));
        const auto& drawn = image->recording()->drawn;
        for (const std::string& id : drawn) {
            int x = -1, y = -1, level = -1;
            ASSERT_EQ(std::sscanf(id.c_str(), "(%d,%d)_%d", &x, &y, &level), 3) << id;
            EXPECT_GE(x, 0) << id;
            EXPECT_GE(y, 0) << id;
            // Drawing has set the provider to the level it used, so these bounds are that level's:
            // 256 and not 1024 at a zoom of 0.25.
            EXPECT_LT(x, provider.imageWidth()) << id;
            EXPECT_LT(y, provider.imageHeight()) << id;
        }
        if (!c.ids.empty()) {
            EXPECT_EQ(drawn, c.ids);
        }
        // Nothing was converted during the paint: every drawn tile is queued.
        EXPECT_TRUE(image->recording()->converted.empty());
        EXPECT_EQ(image->mPendingTileIDs, drawn);
        // One read per drawn tile: no tile is fetched twice within a paint, and none is fetched
        // that is not drawn.
        EXPECT_EQ(provider.reads, int(drawn.size()));
    }

    // A second paint reads nothing again; in a compare mode tiles convert at once.
    FakeProvider provider;
    auto image = open(provider);
    image->drawViewRectAt(0, 0, 0, 0, 300, 200, 1, true, true, true);
    const int reads = provider.reads;
    // The second paint finds its input tiles in the renderer, so reads stays the same. They have
    // to be converted before it ends, so the number of conversions equals the number of tiles and
    // the queue left by the first paint is empty.
    image->renderer()->mDisplayMode = 2;
    image->drawViewRectAt(0, 0, 0, 0, 300, 200, 1, true, true, true);
    EXPECT_EQ(provider.reads, reads);
    EXPECT_EQ(image->recording()->converted.size(), size_t(reads));
    EXPECT_TRUE(image->mPendingTileIDs.empty());
    // Tiles the renderer draws straight from their input are drawn but never queued, so a
    // paint leaves nothing waiting and asks for no further frames.
    FakeProvider plain;
    auto straight = open(plain);
    straight->recording()->drawsStraight = true;
    straight->drawViewRectAt(0, 0, 0, 0, 300, 200, 1, true, true, true);
    EXPECT_FALSE(straight->recording()->drawn.empty());
    EXPECT_TRUE(straight->mPendingTileIDs.empty());
    EXPECT_TRUE(straight->recording()->converted.empty());
    // A tile that cannot be read is neither drawn nor queued.
    FakeProvider holes;
    // The gap must not stop the paint: the other tiles of the view are still drawn and queued.
    holes.failing = {{256, 0}};
    auto withHole = open(holes);
    withHole->drawViewRectAt(0, 0, 0, 0, 300, 200, 1, true, true, true);
    for (const auto& ids : {withHole->recording()->drawn, withHole->mPendingTileIDs})
        EXPECT_EQ(std::count(ids.begin(), ids.end(), "(256,0)_0"), 0);
    EXPECT_FALSE(withHole->recording()->drawn.empty());
}

TEST_F(ProofImage, QueuedTilesConvertFourAtATime)
{
    // answer tells whether the queue was worked off. tried counts attempts, including the refused
    // ones, because the recording renderer notes an id before it refuses it.
    struct Case {
        int queued;
        std::set<int> refused;
        bool answer;
        size_t tried;
    };
    // The limit is four successful conversions. With 10 queued and numbers 0 and 2 refused, tiles
    // 1, 3, 4 and 5 convert, so six are tried. With 5 queued and 1, 2 and 3 refused, just 0 and 4
    // convert; the limit is not reached and the answer is true.
    const Case cases[] = {
        {10, {}, false, 4},      // cut short after the 4th conversion
        {3, {}, true, 3},        // worked off
        {0, {}, true, 0},        // nothing queued
        {10, {0, 2}, false, 6},  // refusals do not count
        {5, {1, 2, 3}, true, 5}, // only two converted
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.queued);
        FakeProvider provider;
        auto image = open(provider);
        for (int i = 0; i < c.queued; ++i) {
            // Walks the grid of 4 tiles per row, so each i has a tile of its own: i = 5 gives
            // (256, 256). Ids must differ, or a queued tile could stand for two.
            const std::string id =
                image->generateRenderedTileBitmap(i * 256 % 1024, i / 4 * 256, &provider, false, false);
            ASSERT_FALSE(id.empty());
            if (c.refused.count(i))
                image->recording()->refuse.insert(id);
        }
        ASSERT_EQ(image->mPendingTileIDs.size(), size_t(c.queued));
        EXPECT_EQ(image->renderNextTiles(), c.answer);
        EXPECT_EQ(image->recording()->converted.size(), c.tried);
        // The queue is empty even after a run that was cut short. The tiles left over have to be
        // queued again by a later request.
        EXPECT_TRUE(image->mPendingTileIDs.empty());
    }
}

TEST_F(ProofImage, PixelProbesReadOneTileAndAnswerInsideTheImageOnly)
{
    FakeProvider provider;
    // 1000 x 700 is no multiple of the 256-pixel tile, so the last tiles reach past the image. A
    // probe must be held to the image's size, not to the tile's.
    provider.width = 1000;
    provider.height = 700;
    provider.levels = 2;
    auto image = open(provider);
    float values[4] = {-1, -1, -1, -1};
    DeepFloatPixel pixel{values, 4};
    struct Probe {
        int x, y;
        bool answer;
    };
    // Both sides of each axis: -1, and the first position past the end. The read count of 0 below
    // shows that the position is checked before a tile is fetched.
    for (const Probe p : {Probe{-1, 10, false}, Probe{1000, 10, false}, Probe{10, -1, false}, Probe{10, 700, false}}) {
        EXPECT_EQ(image->getPixelAt(p.x, p.y, pixel), p.answer) << p.x << "," << p.y;
    }
    EXPECT_EQ(provider.reads, 0);

    ASSERT_TRUE(image->getPixelAt(300, 20, pixel));
    ASSERT_TRUE(image->getPixelAt(500, 250, pixel)); // the same tile (256..511, 0..255)
    EXPECT_EQ(provider.reads, 1);
    // values holds the second probe. Although it came from the tile read for the first, it must
    // show its own position.
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(values[c], FakeProvider::value(500, 250, c) / 255.0f, 1e-6);
    ASSERT_TRUE(image->getPixelAt(999, 699, pixel)); // another tile
    EXPECT_EQ(provider.reads, 2);
    // The kept tile is named by its corner: 999 / 256 is 3, so x is 768, and 699 / 256 is 2, so y
    // is 512.
    EXPECT_EQ(image->mProbeTileX, 768);
    EXPECT_EQ(image->mProbeTileY, 512);

    // At level 1 the position is halved.
    provider.setLevelIndex(1);
    ASSERT_TRUE(image->getPixelAt(999, 699, pixel));
    EXPECT_EQ(provider.reads, 3);
    EXPECT_NEAR(values[2], FakeProvider::value(499, 349, 2) / 255.0f, 1e-6);

    // A failed read answers false and keeps no probe tile.
    provider.setLevelIndex(0);
    // Tile (0, 0) is not the one being kept, so this probe needs a read, and the read fails.
    // Dropping the old tile as well keeps it from answering a later probe in its place.
    provider.failing = {{0, 0}};
    EXPECT_FALSE(image->getPixelAt(3, 3, pixel));
    EXPECT_EQ(image->mProbeTile, nullptr);
}

TEST_F(ProofImage, ASelectedSpotChannelGivesASolidPatchWithoutReading)
{
    for (const int bits : {8, 16, 32}) {
        SCOPED_TRACE(bits);
        FakeProvider provider;
        provider.samples = 5;
        provider.bits = bits;
        auto image = open(provider);
        // The channel index counts from 0 and includes the process channels. From here on the tile
        // is made up instead of read.
        image->mSelectedSpotChannel = 2;
        const std::string id = image->generateRenderedTileBitmap(256, 0, &provider, false, false);
        EXPECT_EQ(id, "(256,0)_0");
        EXPECT_EQ(provider.reads, 0);
        const Bitmap* tile = image->renderer()->getInputTileWithID(id.c_str());
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->colorType, 6u);
        // Two opposite corners and a point between them, to see that the patch fills the tile.
        // Full ink must come out as exactly 1 at each depth, so the comparison has no tolerance.
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{255, 255}, std::pair{17, 200}}) {
            float values[5];
            DeepFloatPixel{values, 5}.getPixelAt(x, y, *tile);
            for (int c = 0; c < 5; ++c)
                EXPECT_EQ(values[c], c == 2 ? 1.0f : 0.0f) << c;
        }
    }
}

TEST_F(ProofImage, ChannelOrderReordersFreshTiles)
{
    // Letter i of the order names the source channel that ends up in place i, with a for channel
    // 0.
    struct Case {
        const char* order;
        std::vector<uint8_t> expected;
    };
    // Traced for "cab": swapping channels 2 and 0 turns 10, 20, 30 into 30, 20, 10, and swapping 2
    // and 1 then gives 30, 10, 20. An order that does not fit the tile leaves its channels alone
    // rather than applying a part of it.
    const Case cases[] = {
        {"", {10, 20, 30}},    {"abc", {10, 20, 30}}, {"cab", {30, 10, 20}}, // channels 2 and 0, then 2 and 1
        {"bac", {20, 10, 30}}, {"cad", {10, 20, 30}}, // "d" is not a channel of the tile: left as it is
        {"cA", {10, 20, 30}},
    };
    for (const Case& c : cases) {
        Bitmap tile;
        tile.setData(2, 2, 3, 8, nullptr, true);
        for (int i = 0; i < 4; ++i)
            for (int ch = 0; ch < 3; ++ch)
                tile.data[i * 3 + ch] = uint8_t(10 * (ch + 1));
        QORImage image;
        image.mChannelOrder = c.order;
        image.checkReorderBitmapChannels(tile);
        // Bytes 9 to 11 are the last of the four pixels, so the reordering must have gone through
        // the whole bitmap.
        EXPECT_EQ(std::vector<uint8_t>(tile.data + 9, tile.data + 12), c.expected) << c.order;
        // The order stays set, because the same image applies it to each fresh tile.
        EXPECT_EQ(image.mChannelOrder, c.order);
    }
}

TEST_F(ProofImage, SubstrateMirrorStaysBelowTheTemporaryFolder)
{
    const std::string tmp = commonFolders::getUserTmpPath();
    struct Case {
        const char* url;
        bool accepted;
        const char* below; // expected path below the temporary folder
    };
    // Host and path of the URL become folders below the temporary one. A ".." part, an empty part
    // between slashes, a missing last name or a URL without a host gives the empty string, so a
    // URL cannot lead to a folder outside.
    const Case cases[] = {
        {"https://proofs.example/Substrates/7/paper.tiles", true, "proofs.example/Substrates/7/paper.tiles"},
        {"https://proofs.example/Substrates/../../../etc/paper.tiles", false, nullptr},
        {"https://proofs.example/Substrates//paper.tiles", false, nullptr},
        {"https://proofs.example/Substrates/..", false, nullptr},
        {"https://proofs.example/Substrates/", false, nullptr},
        {"paper.tiles", false, nullptr},
    };
    for (const Case& c : cases) {
        const std::string folder = QORImage::substrateMirrorFolder(c.url);
        EXPECT_EQ(!folder.empty(), c.accepted) << c.url;
        if (c.accepted) {
            // Both sides are made canonical, since the temporary folder may be reached through a
            // symbolic link. The weak form is used because the mirror need not exist yet.
            EXPECT_EQ(fs::weakly_canonical(folder), fs::weakly_canonical(fs::path(tmp) / c.below)) << c.url;
        }
    }

    // Before the folder description is there: no paper tile, one queued download, and the
    // image tile still comes.
    FakeProvider provider;
    auto image = open(provider);
    image->setSubstrateURL("https://proofs.example/Substrates/7/paper.tiles");
    // The downloader is made by the first tile request, not by setSubstrateURL. The tile must not
    // wait for the paper, so its id comes back at once.
    const std::string id = image->generateRenderedTileBitmap(0, 0, &provider, false, false);
    EXPECT_EQ(id, "(0,0)_0");
    ASSERT_NE(image->mSubstrateDownloader, nullptr);
    // Pending downloads are known by the local path they will be written to.
    EXPECT_TRUE(
        image->mSubstrateDownloader->isPending(image->mSubstrateDownloader->plainFileFolder + "/ImageProperties.xml"));
    EXPECT_EQ(image->mSubstrateDownloader->plainFileFolder,
              QORImage::substrateMirrorFolder("https://proofs.example/Substrates/7/paper.tiles"));
    EXPECT_TRUE(fs::is_directory(image->mSubstrateDownloader->plainFileFolder + "/TIF"));
    EXPECT_EQ(image->mSubstrateProvider, nullptr);

    // A refused URL makes no downloader and no folder.
    FakeProvider other;
    auto refused = open(other);
    refused->setSubstrateURL("https://proofs.example/../../x.tiles");
    // A refused URL costs the image its paper only; its own tile is still delivered.
    EXPECT_EQ(refused->generateRenderedTileBitmap(0, 0, &other, false, false), "(0,0)_0");
    EXPECT_EQ(refused->mSubstrateDownloader, nullptr);
}

// Paper tiles come from the mirror of the substrate folder, one level coarser than the image.
TEST_F(ProofImage, PaperTilesComeFromTheMirroredSubstrateFolder)
{
    TempDir data;
    const auto run = lumivane_test::writeSampleProofs(data.str());
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::string url = "https://proofs.example/ProofImages/101/sample_cmyk.tiles";
    // The test fills the mirror folder itself, as finished downloads would have done, so no server
    // is needed.
    const fs::path mirror = QORImage::substrateMirrorFolder(url);
    fs::create_directories(mirror.parent_path());
    fs::copy(data.path() / "root/ProofImages/101/sample_cmyk.tiles", mirror, fs::copy_options::recursive);

    FakeProvider provider;
    provider.levels = 3;
    // Level 1 of the image goes with level 0 of the paper, as checked below. Further down, level 0
    // of the image uses level 0 of the paper too, since there is no finer one.
    provider.setLevelIndex(1);
    auto image = open(provider);
    image->setSubstrateURL(url);
    // First tile: the downloader is made and the description asked for; no paper yet.
    EXPECT_EQ(image->generateRenderedTileBitmap(256, 0, &provider, false, false), "(256,0)_1");
    EXPECT_TRUE(image->recording()->papers.empty());
    // Next: the folder opens and the paper tile at (256, 0) of level 0 goes to the renderer.
    EXPECT_EQ(image->generateRenderedTileBitmap(256, 0, &provider, false, false), "(256,0)_1");
    ASSERT_NE(image->mSubstrateProvider, nullptr);
    EXPECT_EQ(image->mSubstrateFolder, mirror.string());
    EXPECT_EQ(image->mSubstrateProvider->levelIndex(), 0);
    ASSERT_EQ(image->recording()->papers.size(), 1u);
    EXPECT_EQ(image->recording()->papers[0].first, "(256,0)_1");
    // The renderer receives the paper under the image tile's id, so the two belong together: one
    // full tile of 256 x 256 with 4 samples.
    EXPECT_EQ(image->recording()->papers[0].second, (std::vector<int32_t>{256, 256, 4}));

    // A paper tile the renderer cannot take makes the tile's id empty for this paint.
    image->recording()->acceptPaper = false;
    // The empty id tells the caller to leave the tile out this time, instead of showing it without
    // its paper.
    EXPECT_EQ(image->generateRenderedTileBitmap(0, 0, &provider, false, false), "");
    image->recording()->acceptPaper = true;

    // A paper tile missing from the mirror is queued for download; the image tile still comes.
    for (const auto& e : fs::directory_iterator(mirror / "TIF"))
        if (e.path().filename().string().rfind("L00_", 0) == 0)
            fs::remove(e.path());
    provider.setLevelIndex(0);
    EXPECT_EQ(image->generateRenderedTileBitmap(256, 256, &provider, false, false), "(256,256)_0");
    // The file name is built from level and position, padded to five digits: level 0 at (256,
    // 256).
    EXPECT_TRUE(image->mSubstrateDownloader->isPending((mirror / "TIF/L00_Q0_Y00256_X00256.tif").string()));
    EXPECT_EQ(image->mSubstrateDownloader->countTilesDownloading(), 2u) << "the description and the tile";

    image->deleteSubstrateProvider();
    EXPECT_EQ(image->mSubstrateProvider, nullptr);
    EXPECT_EQ(image->mSubstrateDownloader, nullptr);

    // An image destroyed with its substrate open lets it go too (the leak checker sees it).
    FakeProvider again;
    auto second = open(again);
    second->setSubstrateURL(url);
    // Two requests are needed: the first makes the downloader, the second opens the folder that is
    // already in the mirror.
    second->generateRenderedTileBitmap(0, 0, &again, false, false);
    second->generateRenderedTileBitmap(0, 0, &again, false, false);
    EXPECT_NE(second->mSubstrateProvider, nullptr);
}

// --- Rendering into a file ---

struct Picture {
    // A width of 0 means that the file could not be opened. rgb is packed at three bytes per pixel
    // without row padding, so the sample c of (x, y) is at (y * width + x) * 3 + c. compression is
    // filled for TIFF files only.
    uint32_t width = 0, height = 0;
    uint16_t compression = 0;
    float dpi = 0;
    std::vector<uint8_t> rgb;
};

Picture readTIFF(const std::string& path)
{
    Picture p;
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif)
        return p;
    uint16_t samples = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &p.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &p.height);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &p.compression);
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &p.dpi);
    // Sized even when the file does not have three samples per pixel. In that case no line is
    // read, so the buffer stays zero and cannot overflow with wider lines.
    p.rgb.resize(size_t(p.width) * p.height * 3);
    for (uint32_t y = 0; y < p.height && samples == 3; ++y)
        TIFFReadScanline(tif, p.rgb.data() + size_t(y) * p.width * 3, y, 0);
    TIFFClose(tif);
    return p;
}

Picture readJPEG(const std::string& path)
{
    Picture p;
    JPEGInput in(path);
    if (!in.open() || !in.readHeader())
        return p;
    p.width = uint32_t(in.width);
    p.height = uint32_t(in.height);
    p.dpi = in.dpi;
    p.rgb.resize(size_t(p.width) * p.height * 3);
    // A partly decoded picture is thrown away, so the caller's check of the size fails rather than
    // a comparison of pixels.
    if (!in.readDataIntoBuffer(p.rgb.data(), 0, in.height))
        p.rgb.clear();
    return p;
}

std::vector<std::string> folderEntries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    // Directory order is unspecified, so the names are sorted before they can be compared with a
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(ProofImage, RendersTheWholeImageIntoATIFFOrJPEGFile)
{
    // Large enough for the choice of level to matter: level 0 is 10000 x 8000, level 1 5000 x 4000
    // and level 2 2500 x 2000.
    FakeProvider provider;
    provider.width = 10000;
    provider.height = 8000;
    provider.tile = 512;
    provider.levels = 5;
    provider.samples = 4;
    auto image = open(provider);
    TempDir out;

    // The extension is compared exactly.
    for (const char* name : {"x.TIF", "x.png", "x", "x.tif.bak"})
        EXPECT_FALSE(image->renderIntoFile((out.path() / name).string(), 2000, 2000)) << name;
    // A name with another ending is turned down before any tile is read.
    EXPECT_EQ(provider.reads, 0);

    int32_t tiles = 0, missing = -1;
    const std::string tiff = (out.path() / "print.tif").string();
    ASSERT_TRUE(image->renderIntoFile(tiff, 2000, 2000, &tiles, &missing));
    EXPECT_EQ(provider.levelIndex(), 1) << "5000 x 4000 is no more than twice 2000 on one side";
    // 5000 / 512 and 4000 / 512 round up to 10 columns and 8 rows, the cut tiles at the edges
    // included.
    EXPECT_EQ(tiles, 10 * 8);
    EXPECT_EQ(missing, 0);
    EXPECT_FLOAT_EQ(image->renderer()->mOffscreenScale, 0.5f);
    const Picture t = readTIFF(tiff);
    EXPECT_EQ(t.width, 5000u);
    EXPECT_EQ(t.height, 4000u);
    EXPECT_EQ(t.compression, COMPRESSION_LZW);
    // The file keeps the print size: half the pixels of level 0 at half of its 300 dpi.
    EXPECT_FLOAT_EQ(t.dpi, 150.0f);
    // The first and last pixel, one on a tile seam (last column of the first tile, first row of
    // the second) and one inside. LZW loses nothing, so the values must be equal; x and y are
    // pixels of level 1, like the fake's values.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{4999, 3999}, std::pair{511, 512}, std::pair{2345, 1234}})
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(t.rgb[(size_t(y) * 5000 + x) * 3 + c], FakeProvider::value(x, y, c)) << x << "," << y;

    const std::string jpeg = (out.path() / "print.jpg").string();
    ASSERT_TRUE(image->renderIntoFile(jpeg, 3000, 3000));
    const Picture j = readJPEG(jpeg);
    EXPECT_EQ(j.width, 5000u);
    EXPECT_EQ(j.height, 4000u);
    EXPECT_FLOAT_EQ(j.dpi, 150.0f);
    ASSERT_EQ(j.rgb.size(), size_t(5000) * 4000 * 3);
    // JPEG changes samples slightly, so the mean difference of 9 samples (three points, three
    // channels) is judged and not each one.
    double error = 0;
    for (const auto& [x, y] : {std::pair{100, 100}, std::pair{2500, 2000}, std::pair{4900, 3900}})
        for (int c = 0; c < 3; ++c)
            error += std::abs(int(j.rgb[(size_t(y) * 5000 + x) * 3 + c]) - int(FakeProvider::value(x, y, c)));
    EXPECT_LT(error / 9, 4.0) << "quality 100";
}

// A page's tiles are read ahead of their conversion: each tile the renderer does not hold is
// read once, the ones it holds are not read again, and a held tile dropped during the page to
// make room is still read and drawn in its place.
TEST_F(ProofImage, RenderingIntoAFileReadsEachTileOnceWhateverTheRendererHolds)
{
    struct Case {
        const char* what;
        int32_t heldTiles; // the renderer's input cache, in tiles
        int expectedSecondReads;
    };
    // With room for 3 tiles, the first page leaves its last tiles in the cache. The second page
    // starts at the other end, and its first reads push them out before they are needed, so all 20
    // are read again. With room for 100 nothing is dropped.
    const Case cases[] = {
        {"every tile held from the first page", 100, 0},
        {"the last tiles held, dropped before their turn", 3, 5 * 4},
        {"one tile held", 1, 5 * 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeProvider provider;
        provider.width = 1200; // 5 x 4 tiles of 256, the last ones cut
        provider.height = 1000;
        auto image = open(provider);
        // The byte limit of 1 GB is far above 20 tiles of 262144 bytes, so the number of tiles is
        // what limits the cache.
        image->renderer()->setNumberOfInputTilesToCache(c.heldTiles, 1u << 30);
        TempDir out;
        for (int page = 0; page < 2; ++page) {
            SCOPED_TRACE(page);
            const int readsBefore = provider.reads;
            const std::string path = (out.path() / ("page" + std::to_string(page) + ".tif")).string();
            int32_t tiles = 0, missing = -1;
            ASSERT_TRUE(image->renderIntoFile(path, 2000, 2000, &tiles, &missing));
            EXPECT_EQ(tiles, 20);
            EXPECT_EQ(missing, 0);
            // The first page finds an empty cache and reads all 20 tiles, whatever the limit.
            EXPECT_EQ(provider.reads - readsBefore, page == 0 ? 20 : c.expectedSecondReads);
            const Picture t = readTIFF(path);
            ASSERT_EQ(t.width, 1200u);
            ASSERT_EQ(t.height, 1000u);
            // Steps of 37 and 41 do not divide the tile size, so the samples fall at changing
            // places within the tiles and touch all 20. A tile drawn in the wrong place would show
            // up.
            for (int32_t y = 0; y < 1000; y += 37)
                for (int32_t x = 0; x < 1200; x += 41)
                    for (int ch = 0; ch < 3; ++ch)
                        ASSERT_EQ(t.rgb[(size_t(y) * 1200 + size_t(x)) * 3 + size_t(ch)], FakeProvider::value(x, y, ch))
                            << x << "," << y;
        }
    }
}

TEST_F(ProofImage, RenderingIntoAFileThatCannotBeCompletedLeavesNothing)
{
    FakeProvider provider;
    // 700 x 500 pixels make 3 x 2 tiles of 256, the 6 counted below.
    provider.width = 700;
    provider.height = 500;
    auto image = open(provider);
    TempDir out;
    // A folder stands where the file should go, so the finished file cannot take its name.
    fs::create_directory(out.path() / "taken.tif");
    fs::create_directory(out.path() / "taken.jpg");
    for (const char* name : {"taken.tif", "taken.jpg"}) {
        EXPECT_FALSE(image->renderIntoFile((out.path() / name).string(), 1000, 1000)) << name;
        EXPECT_TRUE(fs::is_directory(out.path() / name));
    }
    EXPECT_FALSE(image->renderIntoFile((out.path() / "missing/print.tif").string(), 1000, 1000));
    // The listing covers the whole folder, so a partly written file under a temporary name would
    // be seen as well.
    EXPECT_EQ(folderEntries(out.path()), (std::vector<std::string>{"taken.jpg", "taken.tif"}));

    // A tile that cannot be read: false, counted, no file.
    provider.failing = {{256, 256}, {512, 0}};
    // A new image with an empty cache, so that the failing tiles have to be read and cannot come
    // from the pages rendered above.
    auto fresh = open(provider);
    int32_t tiles = 0, missing = 0;
    EXPECT_FALSE(fresh->renderIntoFile((out.path() / "holes.tif").string(), 1000, 1000, &tiles, &missing));
    // Both counts are filled although the result is false: tiles includes the ones that could not
    // be read.
    EXPECT_EQ(tiles, 6);
    EXPECT_EQ(missing, 2);
    EXPECT_FALSE(fs::exists(out.path() / "holes.tif"));

    // A tile that the renderer cannot convert would leave a hole: false, no file.
    provider.failing.clear();
    auto refusing = open(provider);
    refusing->recording()->refuse.insert("(256,0)_0");
    EXPECT_FALSE(refusing->renderIntoFile((out.path() / "hole.tif").string(), 1000, 1000));
    EXPECT_FALSE(fs::exists(out.path() / "hole.tif"));
}

// --- The sample CMYK proof through the CPU renderer ---

std::string writeDisplayProfile(const fs::path& folder)
{
    // Chromaticities x and y of red, green and blue; the third number of each is Y.
    const cmsCIExyYTRIPLE primaries = {{0.68, 0.32, 1.0}, {0.265, 0.69, 1.0}, {0.15, 0.06, 1.0}};
    return lumivane_test::writeSampledGammaDisplayProfile((folder / "display.icc").string(), primaries);
}

TEST_F(ProofImage, TheSampleCMYKProofRendersAsLittleCMSConvertsIt)
{
    TempDir data;
    const auto run = lumivane_test::writeSampleProofs(data.str());
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::string folder = (data.path() / "root/ProofImages/101/sample_cmyk.tiles").string();
    std::unique_ptr<QORImageProvider> provider(QORImageProvider::newBestProviderForFile(folder));
    ASSERT_NE(provider, nullptr);
    ASSERT_TRUE(provider->initWithContentsOfFile(folder, 2048, 2048)) << provider->reasonForInitFailure();

    // A display id of this test's own, so that the engine it puts into the pool is not mixed up
    // with another test's. The screen shown must have the same id.
    constexpr uint32_t kDisplay = 0x5151;
    showScreen(kDisplay, 1920);
    const std::string display = writeDisplayProfile(mRoot.path());
    auto* engine = new SpotColor();
    ASSERT_TRUE(poolEngine(engine, display, kDisplay));

    // Declared outside the block because the image and its renderer have to be gone before the
    // pools are emptied at the end, while the results are needed after that.
    std::vector<double> dE;
    {
        CPUImage image; // the CPU renderer: no GL context here
        // Takes the generated resources folder, not the fixture's, since the CPU renderer opens
        // real profiles.
        ASSERT_TRUE(image.initWithPathAndProvider(resourcesFolder(), provider.get(), kDisplay, nullptr,
                                                  TileRenderer::kRelativeColorimetric, true));
        ASSERT_NE(image.renderer(), nullptr);
        // The sample's own profile is used, from a file named by its content.
        const std::string embedded = image.embeddedProfilePath();
        ASSERT_FALSE(embedded.empty());
        EXPECT_EQ(lumivane_test::readFile(embedded), lumivane_test::readFile(data.path() / "root/Profiles/1.icc"));

        const std::string path = (mRoot.path() / "sample.tif").string();
        ASSERT_TRUE(image.renderIntoFile(path, 600, 400));
        const Picture picture = readTIFF(path);
        // The limits asked for equal the sample's size, so picture and source match pixel for
        // pixel and need no scaling before the comparison.
        ASSERT_EQ(picture.width, 600u);
        ASSERT_EQ(picture.height, 400u);

        // The same source pixels through Little CMS: proof profile to display, same intent.
        ASSERT_TRUE(provider->setLevelIndex(0));
        const int tw = provider->tileWidth(), th = provider->tileHeight();
        std::vector<uint8_t> cmyk(600 * 400 * 4);
        for (int y = 0; y < 400; y += th)
            for (int x = 0; x < 600; x += tw) {
                Bitmap tile;
                tile.setData(tw, th, 4, 8, nullptr, true);
                ASSERT_TRUE(provider->readDataForTileAt(x, y, tile));
                // The tile bitmap has full size even at the right and bottom edge; the extra
                // conditions keep the copy inside the 600 x 400 buffer.
                for (int j = 0; j < th && y + j < 400; ++j)
                    for (int i = 0; i < tw && x + i < 600; ++i)
                        std::memcpy(&cmyk[(size_t(y + j) * 600 + x + i) * 4],
                                    tile.data + size_t(j) * tile.rowBytes + size_t(i) * 4, 4);
            }
        const size_t n = 600 * 400;
        // The source pixels are converted from the embedded profile to the display profile, and
        // the rendered picture is taken as display RGB. Both sides are thus compared as colours on
        // the same display.
        dE = lumivane_test::proofDeltaE2000sOfFiles(embedded, TYPE_CMYK_8, cmyk.data(), display, TYPE_RGB_8, TYPE_RGB_8,
                                                    picture.rgb.data(), n);
        // The renderer gives up what it took from the shared pools while it still exists; the
        // pools themselves are emptied after the image is gone.
        image.mRenderer->cleanupPools();
    }
    TileRenderer::XYZ_BitmapPool.cleanUp();
    TileRenderer::CMYK2Spectral_BitmapPool.cleanUp();
    TileRenderer::SpotColorPool.cleanUp();

    const auto summary = lumivane_test::summarise(dE);
    std::printf("sample CMYK proof against Little CMS: mean dE2000 %.3f, 95th percentile %.3f, max %.3f\n",
                summary.mean, summary.p95, summary.maximum);
    // The mean and the 95th percentile are judged. The maximum is printed but has no limit, so a
    // few outlying pixels do not fail the test.
    EXPECT_LE(summary.mean, 1.5);
    EXPECT_LE(summary.p95, 3.0);
}

// A five-channel source whose spot has no definition and is drawn from its colour; with a
// pixel given every pixel is that one, else the fake's values.
class SpotProvider : public FakeProvider {
public:
    // One entry per channel, in the order of names. The four process colours are left empty; the
    // ink has its colour as Lab text.
    std::vector<std::string> colours = {"", "", "", "", "lab(50,10,-20)"};
    std::string definitions;
    std::vector<uint8_t> pixel;
    SpotProvider()
    {
        samples = 5;
        names = {"Cyan", "Magenta", "Yellow", "Black", "Ink"};
    }
    // The ink defined in the test's "spots" folder, served in tiles of that size.
    SpotProvider(const fs::path& root, int32_t tileSize) : SpotProvider()
    {
        definitions = (root / "spots" / "SpotDefinitions.CIE").string();
        tile = tileSize;
    }
    const std::vector<std::string>* getChannelColors() override { return &colours; }
    const std::string* getChannelDefinitions() override { return &definitions; }
    bool readDataForTileAt(int32_t x, int32_t y, Bitmap& b, bool full) override
    {
        // With no pixel given the base class fills the tile and counts the read; otherwise the
        // read is counted here.
        if (pixel.empty())
            return FakeProvider::readDataForTileAt(x, y, b, full);
        ++reads;
        for (int32_t j = 0; j < b.height; ++j)
            for (int32_t i = 0; i < b.width; ++i)
                std::memcpy(b.data + size_t(j) * b.rowBytes + size_t(i) * b.bytesPerPixel, pixel.data(), pixel.size());
        return true;
    }
};

TEST_F(ProofImage, ASolidChannelRendersAsThatChannelAloneAtFull)
{
    constexpr uint32_t kDisplay = 0x5152;
    showScreen(kDisplay, 1920);
    const std::string display = writeDisplayProfile(mRoot.path());
    auto* engine = new SpotColor();
    ASSERT_TRUE(poolEngine(engine, display, kDisplay));
    // Tiles of 32 x 32 match the output bitmaps below and keep the conversions short.
    SpotProvider provider(mRoot.path(), 32);
    CPUImage image;
    ASSERT_TRUE(image.initWithPathAndProvider(resourcesFolder(), &provider, kDisplay, nullptr,
                                              TileRenderer::kRelativeColorimetric, true));
    ASSERT_NE(image.renderer(), nullptr);
    // The first tile as the renderer converts it, with the solid channel and source given.
    const auto render = [&](int32_t solid, std::vector<uint8_t> pixel) {
        // Each call uses the same tile id, "(0,0)_0". Without emptying the caches the renderer
        // would answer with the tile of the call before.
        image.mRenderer->deleteAllCaches();
        image.mSelectedSpotChannel = solid;
        provider.pixel = std::move(pixel);
        std::vector<uint8_t> rgb;
        const std::string id = image.generateRenderedTileBitmap(0, 0, &provider, false, false);
        auto* out = new Bitmap();
        out->setData(32, 32, 4, 8, nullptr, true);
        // Puts the tile's own corner at the corner of the output bitmap, which is just one tile in
        // size.
        image.mRenderer->mOffscreenTileOrigin[0] = image.mRenderer->mOffscreenTileOrigin[1] = 0;
        EXPECT_TRUE(image.mRenderer->renderTileWithIDIntoBitmap(id.c_str(), &out, false));
        // Copies three of the four bytes of each pixel and no row padding, so the results compare
        // by colour alone.
        for (int32_t y = 0; y < out->height; ++y)
            for (int32_t x = 0; x < out->width; ++x)
                for (int c = 0; c < 3; ++c)
                    rgb.push_back(out->data[size_t(y) * out->rowBytes + size_t(x) * 4 + size_t(c)]);
        delete out;
        return rgb;
    };
    // Runs first, while the read count is still 0; the calls after it do read the source.
    const auto solid = render(4, {});
    EXPECT_EQ(provider.reads, 0) << "the source is not read for a solid channel";
    // The same colour reached the ordinary way: a source whose pixels have the ink at 255 and the
    // other four channels at 0.
    const auto expected = render(-1, {0, 0, 0, 0, 255});
    const auto white = render(-1, {0, 0, 0, 0, 0});
    ASSERT_FALSE(solid.empty());
    EXPECT_EQ(solid, expected) << "index 4: the spot alone at 100 %, the others at 0 %";
    EXPECT_NE(solid, white) << "the spot is drawn";
    // With -1 the image draws from its source again.
    EXPECT_NE(render(-1, {}), solid);
    image.mRenderer->cleanupPools();
    TileRenderer::XYZ_BitmapPool.cleanUp();
    TileRenderer::CMYK2Spectral_BitmapPool.cleanUp();
    TileRenderer::SpotColorPool.cleanUp();
}

// The display's engine with a quick spectral map (a flat paper of 80 %) in place of the
// long computation, counting the maps it is asked for.
class CountingEngine : public SpotColor {
public:
    // Counted per engine. The test makes a new engine for each case, so the number starts at 0
    // each time.
    int spectralMaps = 0;
    Bitmap* newSpectralBitmapFromXYZ(const Bitmap& xyz, int32_t, const std::string&, int32_t& error) override
    {
        ++spectralMaps;
        error = 0;
        auto* map = new Bitmap();
        // 32 samples of 32 bits per pixel. The fields set below mark them as float and spectral,
        // so the map is read as what it is.
        map->setData(xyz.width, xyz.height, 32, 32, nullptr, true);
        map->isFloat = true;
        map->channelCount = 32;
        map->colorType = Bitmap::kColorSpectral;
        for (int32_t y = 0; y < map->height; ++y) {
            // Each row is found through rowBytes, since a row may be longer than its samples.
            auto* row = reinterpret_cast<float*>(map->data + size_t(y) * map->rowBytes);
            std::fill(row, row + size_t(map->width) * 32, 0.4f);
        }
        return map;
    }
};

TEST_F(ProofImage, ASpottedImageMakesTheSpectralMapOfTheProfileItIsShownWith)
{
    constexpr uint32_t kDisplay = 0x5153;
    showScreen(kDisplay, 1920);
    const std::string display = writeDisplayProfile(mRoot.path());
    // The proof's own profile: a copy of the default under another name, so that its
    // maps are its own.
    const std::string proofProfile = (mRoot.path() / "proof.icc").string();
    fs::copy_file(fs::path(resourcesFolder()) / DEFAULT_CMYK_PROFILE_NAME, proofProfile);
    // The three cases differ in when the map is made: at the opening, after the proof's own
    // profile was set, or at the first tile. In each the total has to be 1.
    struct Case {
        const char* name;
        bool profileFollows;
        bool proofProfileSet;
        int mapsWhenOpened; // spectral maps made by the opening alone
    };
    const Case cases[] = {
        {"opened on its own: the default profile is complete at once", false, false, 1},
        {"its own profile follows: the default's map is never made", true, true, 0},
        {"a profile was to follow but none came: the first tile completes the default", true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* engine = new CountingEngine();
        ASSERT_TRUE(poolEngine(engine, display, kDisplay));
        SpotProvider provider(mRoot.path(), 32);
        {
            CPUImage image;
            // Set before the opening, which decides by it whether to make the spectral map at once
            // or to leave the spots for later.
            image.mProfileFollows = c.profileFollows;
            ASSERT_TRUE(image.initWithPathAndProvider(resourcesFolder(), &provider, kDisplay, nullptr,
                                                      TileRenderer::kRelativeColorimetric, true));
            EXPECT_EQ(engine->spectralMaps, c.mapsWhenOpened);
            // spotsDeferred() is the other side of the count: true exactly when the opening made
            // no map.
            EXPECT_EQ(image.spotsDeferred(), c.mapsWhenOpened == 0);
            if (c.proofProfileSet) {
                // Replaces the default before a tile was drawn, so the default's map is not needed
                // at all.
                ASSERT_TRUE(image.setProfile(proofProfile, nullptr, TileRenderer::kRelativeColorimetric));
                EXPECT_EQ(image.renderer()->mProfilePath, proofProfile);
            }
            // The spot is drawn whichever way the set-up went: a tile of the spot alone
            // differs from a blank one.
            const auto render = [&](std::vector<uint8_t> pixel) {
                image.mRenderer->deleteAllCaches();
                provider.pixel = std::move(pixel);
                const std::string id = image.generateRenderedTileBitmap(0, 0, &provider, false, false);
                auto* out = new Bitmap();
                out->setData(32, 32, 4, 8, nullptr, true);
                image.mRenderer->mOffscreenTileOrigin[0] = image.mRenderer->mOffscreenTileOrigin[1] = 0;
                EXPECT_TRUE(image.mRenderer->renderTileWithIDIntoBitmap(id.c_str(), &out, false));
                // Takes all bytes of the bitmap. That suffices here, because the two results are
                // only tested for being different.
                std::vector<uint8_t> rgb(out->data, out->data + out->byteCount);
                delete out;
                return rgb;
            };
            EXPECT_NE(render({0, 0, 0, 0, 255}), render({0, 0, 0, 0, 0})) << "the spot is drawn";
            // Checked after the tiles were drawn: by then the set-up is complete even if no
            // profile ever followed.
            EXPECT_FALSE(image.spotsDeferred());
            EXPECT_EQ(engine->spectralMaps, 1) << "one spectral map, of the profile the image is shown with";
            image.mRenderer->cleanupPools();
        }
        // The pools are emptied outside the block, after the image is destroyed. The engine goes
        // with its pool, so its counter has to be read before this.
        TileRenderer::XYZ_BitmapPool.cleanUp();
        TileRenderer::CMYK2Spectral_BitmapPool.cleanUp();
        TileRenderer::SpotColorPool.cleanUp();
    }
}

TEST(ProofResources, DefaultProfilesAreGeneratedAndUsable)
{
    const std::string folder = resourcesFolder();
    struct Expect {
        const char* name;
        cmsColorSpaceSignature space;
        cmsProfileClassSignature kind;
    };
    for (const Expect& e : {Expect{"CGATS21_CRPC6.icc", cmsSigCmykData, cmsSigOutputClass},
                            Expect{"QOR RGB.icc", cmsSigRgbData, cmsSigDisplayClass},
                            Expect{"QOR Gray.icc", cmsSigGrayData, cmsSigDisplayClass}}) {
        // The file is opened with Little CMS itself, so a generated file that is missing or
        // damaged shows as null.
        cmsHPROFILE p = cmsOpenProfileFromFile((folder + "/" + e.name).c_str(), "r");
        ASSERT_NE(p, nullptr) << e.name;
        EXPECT_EQ(cmsGetColorSpace(p), e.space) << e.name;
        EXPECT_EQ(cmsGetDeviceClass(p), e.kind) << e.name;
        cmsCloseProfile(p);
    }
    // The press profile: solids where the model aims them, paper white, and separations that
    // come back to the colour asked for.
    cmsHPROFILE press = cmsOpenProfileFromFile((folder + "/CGATS21_CRPC6.icc").c_str(), "r");
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    // Absolute intent keeps the colour of the paper, so no ink gives the aim of 95, 1, -4. Under
    // relative intent the paper would come out as 100, 0, 0. Inks are given in percent, as
    // TYPE_CMYK_DBL takes them.
    cmsHTRANSFORM toLab = cmsCreateTransform(press, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL, INTENT_ABSOLUTE_COLORIMETRIC, 0);
    cmsHTRANSFORM fromLab =
        cmsCreateTransform(lab, TYPE_Lab_DBL, press, TYPE_CMYK_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    // The round trip below uses the relative intent in both directions, so that the paper colour
    // does not enter the comparison.
    cmsHTRANSFORM relLab = cmsCreateTransform(press, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    ASSERT_TRUE(toLab && fromLab && relLab);
    struct Aim {
        double cmyk[4];
        cmsCIELab lab;
    };
    for (const Aim& aim :
         {Aim{{0, 0, 0, 0}, {95, 1, -4}}, Aim{{100, 0, 0, 0}, {56, -37, -50}}, Aim{{0, 100, 0, 0}, {48, 75, -4}},
          Aim{{0, 0, 100, 0}, {89, -4, 93}}, Aim{{0, 0, 0, 100}, {16, 0, 0}}}) {
        cmsCIELab got;
        cmsDoTransform(toLab, aim.cmyk, &got, 1);
        EXPECT_LT(lumivane_test::deltaE76(got, aim.lab), 3.0)
            << aim.cmyk[0] << aim.cmyk[1] << aim.cmyk[2] << aim.cmyk[3];
    }
    // Colours the press prints (from a few ink mixes) separate and come back.
    for (const auto& mix : {std::array<double, 4>{30, 30, 30, 0}, std::array<double, 4>{60, 10, 70, 20},
                            std::array<double, 4>{80, 50, 0, 10}, std::array<double, 4>{5, 60, 40, 0}}) {
        // The colour is computed from inks of the press itself, so it is one the press can print.
        // Separating it may give other inks than mix, since several mixtures can make one colour;
        // only the resulting Lab values are compared.
        cmsCIELab asked;
        cmsDoTransform(relLab, mix.data(), &asked, 1);
        double cmyk[4];
        cmsCIELab back;
        cmsDoTransform(fromLab, &asked, cmyk, 1);
        cmsDoTransform(relLab, cmyk, &back, 1);
        EXPECT_LT(lumivane_test::deltaE76(back, asked), 2.0) << asked.L << " " << asked.a << " " << asked.b;
    }
    cmsDeleteTransform(toLab);
    cmsDeleteTransform(fromLab);
    cmsDeleteTransform(relLab);
    cmsCloseProfile(lab);
    cmsCloseProfile(press);

    // The white paper of images without a substrate.
    const Picture paper = readTIFF(folder + "/nosubstrate.tif");
    // Needed before the test below: all_of is true for an empty range, so a picture that could not
    // be read would pass as white.
    ASSERT_GT(paper.width, 0u);
    EXPECT_TRUE(std::all_of(paper.rgb.begin(), paper.rgb.end(), [](uint8_t v) { return v == 255; }));
}

} // namespace
