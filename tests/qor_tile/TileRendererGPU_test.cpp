// The GPU and hybrid tile renderers on an offscreen EGL context: texture caches and their
// limits, the effect each tile is drawn with and the uniforms it receives, off-screen
// conversion, and colour: the GPU programs against the CPU renderer and Little CMS on the
// same CMYK pixels.
#define GL_GLEXT_PROTOTYPES 1
#include "SpotFixtures.h"
#include "qor_tile/TileRenderer_GPU.h"
#include "qor_tile/TileRenderer_Hybrid.h"
#include "qor_tile/SpotColor.h"
#include "qor_tile/shaderEffect.h"
#include "qor_2D/Bitmap.h"
#include "qor_2D/TIFFInput.h"
#include "support/colourOracle.h"
#include "support/glBlankFrame.h"
#include "support/glTestSupport.h"
#include "support/rgbProfiles.h"
#include "support/sampleProof.h"
#include "support/testSupport.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kDisplay = 0x5151;
constexpr int kSide = 256;
const std::string kCMYKProfile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

std::string writeWideDisplayProfile(const lumivane_test::TempDir& dir)
{
    const cmsCIExyYTRIPLE primaries = {{0.7347, 0.2653, 1.0}, {0.1152, 0.8264, 1.0}, {0.1566, 0.0177, 1.0}};
    return lumivane_test::writeSampledGammaDisplayProfile((dir.path() / "wide-display.icc").string(), primaries);
}

std::string shaderFolder() { return (lumivane_test::binDir().parent_path() / "resources" / "TileEngine").string(); }

// A tile of `channels` 16-bit samples per pixel filled from the generator.
Bitmap makeTile(int channels, int width, int height, const std::function<uint16_t(int, int, int)>& value)
{
    Bitmap tile;
    tile.setData(width, height, channels, 16, nullptr, true);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(tile.data + size_t(y) * size_t(tile.rowBytes));
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                row[size_t(x) * size_t(channels) + size_t(c)] = value(x, y, c);
    }
    tile.channelCount = channels;
    tile.colorType = channels == 4 ? Bitmap::kColorCMYK : Bitmap::kColorCMYKSpots;
    return tile;
}

// Every node of the 16-point CMYK grid (256 x 256 pixels), then random values.
std::vector<uint16_t> cmykSamples()
{
    std::vector<uint16_t> cmyk = lumivane_test::cmykGridNodes(16);
    std::mt19937 random(11);
    std::uniform_int_distribution<int> value(0, 65535);
    for (int i = 0; i < kSide * kSide * 4; ++i)
        cmyk.push_back(uint16_t(value(random)));
    return cmyk;
}

Bitmap tileFrom(const std::vector<uint16_t>& cmyk, size_t firstPixel)
{
    return makeTile(4, kSide, kSide, [&](int x, int y, int c) {
        return cmyk[(firstPixel + size_t(y) * kSide + size_t(x)) * 4 + size_t(c)];
    });
}

class GPURendererTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mContext.ok()) << mContext.error();
        mRoot.pointFolders({"XDG_DATA_HOME"});
        mDisplayProfile = writeWideDisplayProfile(mRoot);
        auto* engine = new SpotColor();
        ASSERT_TRUE(engine->checkNeedsComputeLUTs(mDisplayProfile.c_str()));
        ASSERT_TRUE(TileRenderer::SpotColorPool.store(engine, kDisplay));
        mRenderer = std::make_unique<TileRenderer_GPU>(true);
        ASSERT_TRUE(prepare(*mRenderer));
    }
    void TearDown() override
    {
        mRenderer.reset();
        TileRenderer::XYZ_BitmapPool.cleanUp();
        TileRenderer::CMYK2Spectral_BitmapPool.cleanUp();
        TileRenderer::SpotColorPool.cleanUp();
        TileRenderer::sForceHybrid = false;
    }

    bool prepare(TileRenderer& renderer)
    {
        return renderer.init(kDisplay) && renderer.setResourceLocation(shaderFolder()) &&
               renderer.setProfileWithPathAndID(kCMYKProfile, 1, "default_cmyk.icc_rel", true);
    }

    // Draws the tile into the context's frame buffer at (0, 0) and reads it back, rows as
    // GL counts them (row 0 at the bottom).
    std::vector<lumivane_test::Rgba8> drawOnScreen(TileRenderer_GPU& renderer, const char* id)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, mContext.framebuffer());
        lumivane_test::clearToBlackFrame(kSide, kSide);
        renderer.mTileScreenOrigin[0] = 0;
        renderer.mTileScreenOrigin[1] = 0;
        renderer.mTileScreenSize[0] = kSide;
        renderer.mTileScreenSize[1] = kSide;
        renderer.mViewSize[0] = kSide;
        renderer.mViewSize[1] = kSide;
        EXPECT_TRUE(renderer.drawTileWithID(id, false, 1000));
        glFinish();
        std::vector<lumivane_test::Rgba8> pixels(size_t(kSide) * kSide);
        glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    lumivane_test::EglOffscreenContext mContext{512, 512};
    lumivane_test::TempDir mRoot;
    std::string mDisplayProfile;
    std::unique_ptr<TileRenderer_GPU> mRenderer;
};

// --- Texture caches ---

TEST_F(GPURendererTest, SourceTilesBecomeTexturesOfFourSamples)
{
    TileRenderer_GPU& r = *mRenderer;
    r.setNumberOfInputTilesToCache(10, 0xFFFFFFFFu);
    // Six channels: two planes of four stacked in one 16-bit texture of twice the height.
    r.mAvailableChannels = 0xFFu;
    const uint64_t before = r.mInputBytes;
    ASSERT_TRUE(r.setBitmapForTileWithID(makeTile(6, kSide, kSide, [](int, int, int c) { return uint16_t(c * 1000); }),
                                         "(0,0)_0"));
    auto* texture = static_cast<glh::tex_object*>(r.getTextureObjForInputCacheWithTileID("(0,0)_0"));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width, kSide);
    EXPECT_EQ(texture->height, kSide);
    EXPECT_EQ(texture->channels, 6);
    EXPECT_EQ(r.mInputBytes - before, 262144u);
    EXPECT_EQ(r.mAvailableChannels, 0x3Fu);
    GLint width = 0, height = 0, format = 0;
    texture->bind();
    glGetTexLevelParameteriv(GL_TEXTURE_RECTANGLE_ARB, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_RECTANGLE_ARB, 0, GL_TEXTURE_HEIGHT, &height);
    glGetTexLevelParameteriv(GL_TEXTURE_RECTANGLE_ARB, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_EQ(width, kSide);
    EXPECT_EQ(height, 2 * kSide);
    EXPECT_EQ(format, GL_RGBA16);

    // Three 8-bit channels go up as four 16-bit samples while 16-bit tables are wanted.
    Bitmap rgb;
    rgb.setData(8, 8, 3, 8, nullptr, true);
    std::memset(rgb.data, 0x80, size_t(rgb.byteCount));
    ASSERT_TRUE(r.setBitmapForTileWithID(rgb, "(256,0)_0"));
    static_cast<glh::tex_object*>(r.getTextureObjForInputCacheWithTileID("(256,0)_0"))->bind();
    glGetTexLevelParameteriv(GL_TEXTURE_RECTANGLE_ARB, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_EQ(format, GL_RGBA16);

    // The same id again is refused and keeps its texture.
    const uint32_t name = r.getTextureIDForInputCacheWithTileID("(0,0)_0");
    EXPECT_FALSE(r.setBitmapForTileWithID(rgb, "(0,0)_0"));
    EXPECT_EQ(r.getTextureIDForInputCacheWithTileID("(0,0)_0"), name);
}

TEST_F(GPURendererTest, CacheLimitsReuseTextureObjectsAndEvictOldestFirst)
{
    TileRenderer_GPU& r = *mRenderer;
    r.setNumberOfInputTilesToCache(1, 0xFFFFFFFFu);
    const Bitmap tile = makeTile(4, 64, 64, [](int x, int, int) { return uint16_t(x * 1000); });
    ASSERT_TRUE(r.setBitmapForTileWithID(tile, "(0,0)_0"));
    const uint32_t first = r.getTextureIDForInputCacheWithTileID("(0,0)_0");
    for (const char* id : {"(64,0)_0", "(128,0)_0", "(192,0)_0"}) {
        ASSERT_TRUE(r.setBitmapForTileWithID(tile, id));
        EXPECT_EQ(r.getTextureIDForInputCacheWithTileID(id), first) << id;
        EXPECT_EQ(r.mInputTextures.size(), 1u);
        EXPECT_EQ(r.mInputBytes, uint64_t(64 * 64 * 4));
    }

    // Converted tiles: lowering the limit drops the oldest first; the input cache stays.
    r.setNumberOfTilesToCache(10, 0xFFFFFFFFu);
    Bitmap converted;
    converted.setData(64, 64, 4, 8, nullptr, true);
    std::memset(converted.data, 0x40, size_t(converted.byteCount));
    for (const char* id : {"a", "b", "c", "d"})
        ASSERT_TRUE(r.setBitmapToDisplayForTileWithID(converted, id));
    r.registerTileAccessForTileWithID("a"); // "a" is now the most recent
    r.setNumberOfTilesToCache(2, 0xFFFFFFFFu);
    EXPECT_TRUE(r.isTileWithIDCached("a"));
    EXPECT_TRUE(r.isTileWithIDCached("d"));
    EXPECT_FALSE(r.isTileWithIDCached("b"));
    EXPECT_FALSE(r.isTileWithIDCached("c"));
    EXPECT_EQ(r.mOutputBytes, uint64_t(2 * 64 * 64 * 4));
    EXPECT_TRUE(r.isInputTileWithIDCached("(192,0)_0"));

    r.deleteAllCaches();
    EXPECT_TRUE(r.mInputTextures.empty());
    EXPECT_TRUE(r.mOutputTextures.empty());
    EXPECT_EQ(r.mInputBytes, 0u);
    EXPECT_EQ(r.mOutputBytes, 0u);
}

// Textures inserted in order (each 64 pixels wide and so many times 64 rows high, ids "0",
// "1", …) under a byte limit of so many 64 x 64 textures; then the ids held.
struct HeldTexturesCase {
    const char* name;
    uint32_t maxUnits;
    std::vector<int> units;
    std::vector<std::string> held; // in map order
};

TEST_F(GPURendererTest, TheTexturesHeldAtOnceStayWithinTheByteLimit)
{
    const uint64_t unit = 64 * 64 * 4;
    const std::vector<HeldTexturesCase> cases = {
        {"room for all", 4, {1, 1, 2}, {"0", "1", "2"}},
        {"a large texture makes room for itself", 4, {1, 1, 1, 1, 3}, {"3", "4"}},
        {"one over the whole limit is held alone", 2, {1, 1, 3}, {"2"}},
    };
    TileRenderer_GPU& r = *mRenderer;
    for (const HeldTexturesCase& c : cases) {
        SCOPED_TRACE(c.name);
        r.deleteAllCaches();
        r.setNumberOfInputTilesToCache(10, uint32_t(c.maxUnits * unit));
        for (size_t i = 0; i < c.units.size(); ++i)
            ASSERT_TRUE(
                r.setBitmapForTileWithID(makeTile(4, 64, 64 * c.units[i], [](int, int, int) { return uint16_t(0); }),
                                         std::to_string(i).c_str()));
        std::vector<std::string> held;
        uint64_t total = 0;
        for (const auto& entry : r.mInputTextures) {
            held.push_back(entry.first);
            total += uint64_t(c.units[size_t(std::stoi(entry.first))]) * unit;
        }
        EXPECT_EQ(held, c.held);
        EXPECT_EQ(r.mInputBytes, total);
    }
    r.deleteAllCaches();
}

TEST_F(GPURendererTest, V10FramesCycleTheDitherOffset)
{
    TileRenderer_GPU& r = *mRenderer;
    r.startNewV10Frame(true);
    EXPECT_FLOAT_EQ(r.mDitherOffset, 0.0f);
    EXPECT_FALSE(r.mV10Offscreen);
    const float expected[3] = {1.0f / 768, 2.0f / 768, 0.0f};
    for (float offset : expected) {
        r.startNewV10Frame(false);
        EXPECT_NEAR(r.mDitherOffset, offset, 1e-7);
        EXPECT_TRUE(r.mV10Offscreen);
    }
    EXPECT_EQ(r.internalModeDescription(), "GPU");
    EXPECT_FALSE(r.selectSubstrateTileFromCache("unknown"));
    EXPECT_EQ(r.mSelectedPaperTexture, nullptr);
}

// --- Effects and uniforms ---

struct EffectCase {
    const char* name;
    int32_t profileKind;
    uint32_t viewChannels;
    bool singleChannel;
    int tileChannels;
    uint32_t expectedEffect;
};

TEST_F(GPURendererTest, EachTileIsDrawnWithTheEffectOfItsColourMode)
{
    TileRenderer_GPU& r = *mRenderer;
    r.setNumberOfInputTilesToCache(10, 0xFFFFFFFFu);
    ASSERT_TRUE(r.setBitmapForTileWithID(makeTile(4, kSide, kSide, [](int, int, int) { return uint16_t(0); }), "four"));
    ASSERT_TRUE(r.setBitmapForTileWithID(makeTile(6, kSide, kSide, [](int, int, int) { return uint16_t(0); }), "six"));
    const EffectCase cases[] = {
        {"cmyk kind 4", 4, 0xF, false, 4, TileRenderer_GPU::kCMYK},
        {"rgb kind 2", 2, 0x7, false, 4, TileRenderer_GPU::kRGB},
        {"kind 5, process channels only", 5, 0xF, false, 6, TileRenderer_GPU::kCMYK},
        {"kind 5, a spot visible", 5, 0x1F, false, 6, TileRenderer_GPU::kSpotColor},
        {"kind 5, four-channel tile", 5, 0x1F, false, 4, TileRenderer_GPU::kCMYK},
        {"kind 6, nothing visible", 6, 0, false, 6, TileRenderer_GPU::kCMYK},
        {"kind 6, a channel visible", 6, 0x1, false, 6, TileRenderer_GPU::kSpotColor},
        {"one channel", 4, 0x4, true, 4, TileRenderer_GPU::kOneChannel},
    };
    for (const EffectCase& c : cases) {
        SCOPED_TRACE(c.name);
        r.mProfileKind = c.profileKind;
        r.mAvailableChannels = 0x3F;
        r.mViewChannels = c.viewChannels;
        r.mPackedViewChannels = c.viewChannels;
        r.mSingleChannelShown = c.singleChannel;
        r.drawTileWithID(c.tileChannels == 4 ? "four" : "six", false, 1000, true);
        EXPECT_EQ(r.mEffect, c.expectedEffect);
    }
    r.mSingleChannelShown = false;
    r.mProfileKind = 1;
    EXPECT_FALSE(r.drawTileWithID("four", false, 1000, true)) << "grey maps have no GPU program";
    EXPECT_FALSE(r.drawTileWithID("missing", false, 1000, true));
    EXPECT_FALSE(r.drawTileWithID(nullptr, false, 1000, true));
}

GLint uniformInt(GLuint program, const char* name)
{
    GLint value = -12345;
    const GLint location = glGetUniformLocation(program, name);
    if (location != -1)
        glGetUniformiv(program, location, &value);
    return value;
}

std::vector<float> uniformFloats(GLuint program, const char* name, int count)
{
    std::vector<float> values(16, -1.0f);
    const GLint location = glGetUniformLocation(program, name);
    if (location != -1)
        glGetUniformfv(program, location, values.data());
    values.resize(size_t(count));
    return values;
}

uint32_t secondTile(const char*, const std::shared_ptr<void>& image) { return *static_cast<uint32_t*>(image.get()); }

TEST_F(GPURendererTest, DrawingSetsTheUniformsOfTheContract)
{
    TileRenderer_GPU& r = *mRenderer;
    r.setNumberOfInputTilesToCache(10, 0xFFFFFFFFu);
    r.setNumberOfTilesToCache(10, 0xFFFFFFFFu);
    // An 8-channel tile with channel 6 shown alone: its plane and its place in the plane.
    ASSERT_TRUE(
        r.setBitmapForTileWithID(makeTile(8, kSide, kSide, [](int, int, int) { return uint16_t(0); }), "eight"));
    ASSERT_TRUE(r.setSingleChannelProfileWithPath(kCMYKProfile));
    ASSERT_TRUE(r.setProfileWithPathAndID(kCMYKProfile, 1, "default_cmyk.icc_rel", true));
    r.mAvailableChannels = 0xFF;
    r.setViewChannels(1u << 6);
    r.mSingleChannelShown = true;
    ASSERT_TRUE(r.drawTileWithID("eight", false, 1000, true));
    ASSERT_EQ(r.mEffect, TileRenderer_GPU::kOneChannel);
    GLuint program = r.mCurrentEffect->program();
    EXPECT_EQ(uniformFloats(program, "channelSelector", 4), (std::vector<float>{0, 0, 1, 0}));
    EXPECT_EQ(uniformFloats(program, "gDecalOffset", 4), (std::vector<float>{0, 256, 1, 0}));
    EXPECT_EQ(uniformInt(program, "decalMap"), 2);
    EXPECT_EQ(uniformInt(program, "XYZLUT"), 0);
    EXPECT_FLOAT_EQ(uniformFloats(program, "inversionWeight", 1)[0], 1.0f);

    // A CMYK tile: the cell size of a 256-texel map is 16; units of the contract.
    r.mSingleChannelShown = false;
    r.setViewChannels(0xFFFFFFFFu);
    ASSERT_TRUE(r.setBitmapForTileWithID(makeTile(4, kSide, kSide, [](int, int, int) { return uint16_t(0); }), "cmyk"));
    r.mGamutCheck = true;
    ASSERT_TRUE(r.drawTileWithID("cmyk", false, 1000, true));
    ASSERT_EQ(r.mEffect, TileRenderer_GPU::kCMYK);
    program = r.mCurrentEffect->program();
    EXPECT_EQ(uniformInt(program, "XYZLutCellSize"), 16);
    EXPECT_EQ(uniformInt(program, "wantsGamutCheck"), 1);
    EXPECT_EQ(uniformInt(program, "wantsTransferLUT"), 1);
    EXPECT_EQ(uniformInt(program, "CMYK2CMYKLUT"), 5);
    EXPECT_EQ(uniformInt(program, "RGB2RGBLUT"), 6);
    EXPECT_EQ(uniformInt(program, "paperMap"), 3);
    EXPECT_EQ(uniformFloats(program, "gDecalScale", 4), (std::vector<float>{256, 256, 1, 0}));
    r.mGamutCheck = false;

    // Converted: the cache effect; with a second image in compare mode 3, the compare effect.
    // Channels beyond the first four are visible: the tile is converted ahead.
    ASSERT_TRUE(r.renderTileWithIDIntoBitmap("eight", nullptr, false));
    ASSERT_TRUE(r.isTileWithIDCached("eight"));
    r.startNewV10Frame(true);
    r.startNewV10Frame(false);
    ASSERT_TRUE(r.drawTileWithID("eight", false, 1000, false));
    ASSERT_EQ(r.mEffect, TileRenderer_GPU::kCache);
    program = r.mCurrentEffect->program();
    EXPECT_EQ(uniformInt(program, "cacheMap"), 0);
    EXPECT_EQ(uniformInt(program, "modMap"), 1);
    EXPECT_NEAR(uniformFloats(program, "bitSpice", 4)[0], 1.0f / 768, 1e-7);

    auto second = std::make_shared<uint32_t>(r.getTextureIDForOutputCacheWithTileID("eight"));
    r.mDisplayMode = 3;
    r.setSecondTileSource(secondTile, second);
    const float similar[4] = {0.25f, 0.5f, 0.75f, 1};
    std::copy(similar, similar + 4, r.mSimilaritiesColor);
    ASSERT_TRUE(r.drawTileWithID("eight", false, 1000, false));
    ASSERT_EQ(r.mEffect, TileRenderer_GPU::kCompare);
    program = r.mCurrentEffect->program();
    EXPECT_EQ(uniformInt(program, "mode"), 3);
    EXPECT_EQ(uniformInt(program, "decalBMap"), 1);
    EXPECT_EQ(uniformFloats(program, "color", 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 1}));
    *second = 0; // the other image lacks the tile: back to the cache effect
    ASSERT_TRUE(r.drawTileWithID("eight", false, 1000, false));
    EXPECT_EQ(r.mEffect, TileRenderer_GPU::kCache);
}

TEST_F(GPURendererTest, AnIncompleteFrameBufferLeavesNothingInTheOutputCache)
{
    TileRenderer_GPU& r = *mRenderer;
    r.setNumberOfTilesToCache(1, 0xFFFFFFFFu);
    // The only output texture has lost its image (as a texture the driver could not keep
    // would): it cannot be drawn into, and being the least recently used one of the
    // tile's size it is the target offered.
    Bitmap grey;
    grey.setData(kSide, kSide, 4, 8, nullptr, true);
    std::memset(grey.data, 0x80, size_t(grey.byteCount));
    ASSERT_TRUE(r.setBitmapToDisplayForTileWithID(grey, "grey"));
    static_cast<glh::tex_object*>(r.getTextureObjForOutputCacheWithTileID("grey"))->bind();
    glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA8, 0, 0, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    ASSERT_TRUE(r.setBitmapForTileWithID(makeTile(4, kSide, kSide, [](int, int, int) { return uint16_t(0); }), "tile"));
    r.mDisplayMode = 1; // converted off-screen whatever its channels
    testing::internal::CaptureStderr();
    const bool rendered = r.renderTileWithIDIntoBitmap("tile", nullptr, false);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(rendered);
    EXPECT_NE(err.find("Framebuffer incomplete"), std::string::npos) << err;
    EXPECT_FALSE(r.isTileWithIDCached("tile"));
    EXPECT_EQ(r.mOutputBytes, 0u);

    // The next conversion makes a texture of its own and caches it.
    EXPECT_TRUE(r.renderTileWithIDIntoBitmap("tile", nullptr, false));
    EXPECT_TRUE(r.isTileWithIDCached("tile"));
    EXPECT_EQ(r.mOutputBytes, uint64_t(kSide * kSide * 4));
}

TEST_F(GPURendererTest, PlainCMYKTilesAreConvertedAsTheyAreFirstDrawnAndKept)
{
    TileRenderer_GPU& r = *mRenderer;
    r.setNumberOfTilesToCache(4, 0xFFFFFFFFu);
    ASSERT_EQ(r.mProfileKind, 4);
    ASSERT_TRUE(r.setBitmapForTileWithID(makeTile(4, kSide, kSide, [](int, int, int) { return uint16_t(0); }), "t"));
    r.mAvailableChannels = 0xF;
    r.setViewChannels(0xFu);
    // Nothing to convert ahead for it: the first drawing converts it.
    EXPECT_TRUE(r.drawsTileStraightFromInput("t"));
    EXPECT_FALSE(r.drawsTileStraightFromInput("not uploaded"));
    EXPECT_FALSE(r.isTileWithIDCached("t"));
    drawOnScreen(r, "t");
    EXPECT_TRUE(r.isTileWithIDCached("t"));
    EXPECT_EQ(r.mEffect, TileRenderer_GPU::kCache);
    // Asked for ahead, the same copy is made.
    r.deleteOutputCaches();
    EXPECT_TRUE(r.renderTileWithIDIntoBitmap("t", nullptr, false));
    EXPECT_TRUE(r.isTileWithIDCached("t"));
    // Paper tiles are drawn from the input every time: nothing is kept for them.
    r.deleteOutputCaches();
    r.setSubstrateURL("paper");
    EXPECT_FALSE(r.renderTileWithIDIntoBitmap("t", nullptr, false));
    EXPECT_FALSE(r.isTileWithIDCached("t"));
    r.setSubstrateURL("");
    r.mDisplayMode = 1; // a compare mode draws converted copies
    EXPECT_FALSE(r.drawsTileStraightFromInput("t"));
}

bool samePixels(const std::vector<lumivane_test::Rgba8>& a, const std::vector<lumivane_test::Rgba8>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0;
}

// A 2 x 2 tile view drawn twice on each route, upright or as the image view draws it, into
// a frame-buffer object or the window system's frame buffer: the redraw, from the converted
// copies, shows the first frame's pixels exactly, and copies converted for the window keep
// the window's texel order. Settings the copies were converted under that
// callers change without emptying the output cache (the checks, the transfer curves, the
// visible channels) make the next frame convert again.
TEST_F(GPURendererTest, ARedrawFromTheConvertedTilesShowsTheFirstFramesPixelsOnEveryRoute)
{
    const std::vector<uint16_t> cmyk = cmykSamples();
    const char* const ids[4] = {"(0,0)_0", "(256,0)_0", "(0,256)_0", "(256,256)_0"};
    // Where the frame is drawn: upright into a frame-buffer object, or as the image view
    // draws (rows mirrored into GL's bottom-up window) into a frame-buffer object or into
    // the window system's frame buffer, which is kept as the image view's window is.
    struct Placement {
        const char* name;
        bool mirrored, intoWindowSystem;
    };
    const Placement* placement = nullptr;
    bool convertsOnGPU = true;
    const auto frame = [&](TileRenderer_GPU& r, int* converted) {
        if (placement->intoWindowSystem) {
            EXPECT_TRUE(mContext.makeCurrentOnPbuffer());
        }
        glBindFramebuffer(GL_FRAMEBUFFER, placement->intoWindowSystem ? 0 : mContext.framebuffer());
        glViewport(0, 0, 2 * kSide, 2 * kSide);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        if (placement->mirrored)
            glScalef(1, -1, 1);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        r.mViewSize[0] = r.mViewSize[1] = 2 * kSide;
        r.mTileScreenSize[0] = r.mTileScreenSize[1] = kSide;
        // As the image view draws: clipped, blended, tiles without a copy converted first
        // unless the renderer converts them as it draws them.
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 2 * kSide, 2 * kSide);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        *converted = 0;
        for (int t = 0; t < 4; ++t) {
            r.mTileScreenOrigin[0] = float(t % 2 * kSide);
            r.mTileScreenOrigin[1] = float(t / 2 * kSide);
            if (!r.isTileWithIDCached(ids[t])) {
                ++*converted;
                if (!r.drawsTileStraightFromInput(ids[t]))
                    EXPECT_TRUE(r.renderTileWithIDIntoBitmap(ids[t], nullptr, false));
            }
            EXPECT_TRUE(r.drawTileWithID(ids[t], false, 1000));
            EXPECT_EQ(r.mEffect, TileRenderer_GPU::kCache) << ids[t];
            EXPECT_EQ(r.mLastPlainDraw, TileRenderer_GPU::PlainDraw::copied) << ids[t] << ": zoom 1 on whole pixels";
            // A tile converted for the window holds its texels in the window's order, so
            // that its copy there is a memory copy.
            const auto* kept = static_cast<glh::tex_object*>(r.getTextureObjForOutputCacheWithTileID(ids[t]));
            EXPECT_TRUE(kept && kept->windowOrder == (placement->intoWindowSystem && convertsOnGPU)) << ids[t];
        }
        glDisable(GL_BLEND);
        glDisable(GL_SCISSOR_TEST);
        glFinish();
        std::vector<lumivane_test::Rgba8> pixels(size_t(4) * kSide * kSide);
        glReadPixels(0, 0, 2 * kSide, 2 * kSide, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        if (placement->mirrored) // back to the picture's own row order
            for (int y = 0; y < kSide; ++y)
                std::swap_ranges(pixels.begin() + ptrdiff_t(y) * 2 * kSide,
                                 pixels.begin() + ptrdiff_t(y + 1) * 2 * kSide,
                                 pixels.begin() + ptrdiff_t(2 * kSide - 1 - y) * 2 * kSide);
        if (placement->intoWindowSystem) {
            EXPECT_TRUE(mContext.makeCurrent());
        }
        return pixels;
    };
    struct Route {
        const char* name;
        std::function<std::unique_ptr<TileRenderer_GPU>()> make;
        bool convertsOnGPU;
    };
    const Route routes[] = {
        {"GPU", [] { return std::make_unique<TileRenderer_GPU>(true); }, true},
        {"hybrid, GPU conversion", [] { return std::make_unique<TileRenderer_Hybrid>(true, true); }, true},
        {"hybrid, CPU conversion", [] { return std::make_unique<TileRenderer_Hybrid>(true, false); }, false},
    };
    Bitmap halving;
    halving.setData(256, 1, 4, 8, nullptr, true);
    for (int i = 0; i < 256 * 4; ++i)
        halving.data[i] = uint8_t(i / 4 / 2);
    const Placement placements[] = {
        {"upright, into a frame-buffer object", false, false},
        {"as the image view, into a frame-buffer object", true, false},
        {"as the image view, into the window system's frame buffer", true, true},
    };
    std::vector<lumivane_test::Rgba8> reference;
    for (const Placement& where : placements)
        for (const Route& route : routes) {
            placement = &where;
            convertsOnGPU = route.convertsOnGPU;
            SCOPED_TRACE(where.name);
            SCOPED_TRACE(route.name);
            std::unique_ptr<TileRenderer_GPU> r = route.make();
            ASSERT_TRUE(prepare(*r));
            r->setNumberOfInputTilesToCache(4, 0xFFFFFFFFu);
            r->setNumberOfTilesToCache(4, 0xFFFFFFFFu);
            for (int t = 0; t < 4; ++t)
                ASSERT_TRUE(r->setBitmapForTileWithID(tileFrom(cmyk, size_t(t) * kSide * kSide / 4), ids[t]));
            int converted = 0;
            const std::vector<lumivane_test::Rgba8> cold = frame(*r, &converted);
            EXPECT_EQ(converted, 4);
            const std::vector<lumivane_test::Rgba8> cached = frame(*r, &converted);
            EXPECT_EQ(converted, 0) << "the redraw converts nothing";
            EXPECT_TRUE(samePixels(cold, cached)) << "the redraw differs from the first frame";
            // The routes agree with each other as their colour tests allow.
            if (reference.empty())
                reference = cold;
            else
                EXPECT_TRUE(lumivane_test::pixelsNear(cold, reference, 2));

            if (std::string(route.name) != "GPU" || where.mirrored)
                continue;
            // New transfer curves: the next frame is converted again and shows them, as a
            // renderer that never saw the old curves does.
            ASSERT_TRUE(r->setCMYKTransformMap(halving));
            const std::vector<lumivane_test::Rgba8> halved = frame(*r, &converted);
            EXPECT_EQ(converted, 4);
            EXPECT_FALSE(samePixels(halved, cold));
            TileRenderer_GPU fresh(true);
            ASSERT_TRUE(prepare(fresh));
            fresh.setNumberOfInputTilesToCache(4, 0xFFFFFFFFu);
            fresh.setNumberOfTilesToCache(4, 0xFFFFFFFFu);
            ASSERT_TRUE(fresh.setCMYKTransformMap(halving));
            for (int t = 0; t < 4; ++t)
                ASSERT_TRUE(fresh.setBitmapForTileWithID(tileFrom(cmyk, size_t(t) * kSide * kSide / 4), ids[t]));
            EXPECT_TRUE(samePixels(frame(fresh, &converted), halved));
            // The gamut check and the visible channels likewise. The wide display shows every
            // colour of the tiles; through a display matrix doubled for the frame they all lie
            // outside it.
            r->mGamutCheck = true;
            ASSERT_NE(r->mSpotColor, nullptr);
            for (float& m : r->mSpotColor->mXYZ2RGB)
                m *= 2;
            const std::vector<lumivane_test::Rgba8> checked = frame(*r, &converted);
            for (float& m : r->mSpotColor->mXYZ2RGB)
                m /= 2;
            EXPECT_EQ(converted, 4);
            EXPECT_FALSE(samePixels(checked, halved));
            r->mAvailableChannels = 0xF;
            r->setViewChannels(0x7u);
            const std::vector<lumivane_test::Rgba8> threeInks = frame(*r, &converted);
            EXPECT_EQ(converted, 4);
            EXPECT_FALSE(samePixels(threeInks, checked));
            EXPECT_TRUE(samePixels(frame(*r, &converted), threeInks));
            EXPECT_EQ(converted, 0);
        }
}

// A converted tile drawn where each texel meets one window pixel (zoom 1 on whole pixels:
// upright, mirrored as the image view draws it, or a quarter turned) shows every texel
// unchanged and nothing outside the viewport; half a pixel off or zoomed it is filtered
// as before. Each placement on every route, into a frame-buffer object and into the window
// system's frame buffer, against the converted texels themselves.
TEST_F(GPURendererTest, AConvertedTileMeetsThePixelsTexelForTexelWhereItCanAndIsFilteredElsewhere)
{
    using Draw = TileRenderer_GPU::PlainDraw;
    struct Placement {
        const char* name;
        GLint viewport[4];
        float origin[2];
        float zoom;
        bool asTheImageView; // rows mirrored, blended, clipped to the viewport
        float turn;          // degrees about the view's centre
        Draw expected;
    };
    const Placement placements[] = {
        {"zoom 1, upright", {0, 0, 512, 512}, {0, 0}, 1, false, 0, Draw::copied},
        {"zoom 1, as the image view, past the viewport's edge",
         {40, 24, 400, 300},
         {300, 100},
         1,
         true,
         0,
         Draw::copied},
        {"zoom 1, a quarter turned", {0, 0, 512, 512}, {0, 0}, 1, false, 90, Draw::unfiltered},
        {"zoom 1, half a pixel off", {0, 0, 512, 512}, {10.5f, 7}, 1, true, 0, Draw::filtered},
        {"zoom 1.5", {0, 0, 512, 512}, {20, 30}, 1.5f, true, 0, Draw::filtered},
        {"zoom 0.75", {0, 0, 512, 512}, {20, 30}, 0.75f, false, 0, Draw::filtered},
    };
    struct Route {
        const char* name;
        std::function<std::unique_ptr<TileRenderer_GPU>()> make;
    };
    const Route routes[] = {
        {"GPU", [] { return std::make_unique<TileRenderer_GPU>(true); }},
        {"hybrid, GPU conversion", [] { return std::make_unique<TileRenderer_Hybrid>(true, true); }},
        {"hybrid, CPU conversion", [] { return std::make_unique<TileRenderer_Hybrid>(true, false); }},
    };
    const std::vector<uint16_t> cmyk = cmykSamples();
    const lumivane_test::Rgba8 background{7, 77, 177, 255};
    // Into a frame-buffer object, and into the window system's frame buffer (kept as the
    // image view's window is), the tile converted with that frame buffer bound.
    for (const bool intoWindowSystem : {false, true})
        for (const Route& route : routes) {
            SCOPED_TRACE(intoWindowSystem ? "into the window system's frame buffer" : "into a frame-buffer object");
            SCOPED_TRACE(route.name);
            ASSERT_TRUE(intoWindowSystem ? mContext.makeCurrentOnPbuffer() : mContext.makeCurrent());
            const GLuint framebuffer = intoWindowSystem ? 0 : mContext.framebuffer();
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
            std::unique_ptr<TileRenderer_GPU> r = route.make();
            ASSERT_TRUE(prepare(*r));
            r->setNumberOfTilesToCache(4, 0xFFFFFFFFu);
            ASSERT_TRUE(r->setBitmapForTileWithID(tileFrom(cmyk, size_t(kSide) * kSide / 2), "t"));
            ASSERT_TRUE(r->renderTileWithIDIntoBitmap("t", nullptr, false));
            const uint32_t texture = r->getTextureIDForOutputCacheWithTileID("t");
            ASSERT_NE(texture, 0u);
            const auto* kept = static_cast<glh::tex_object*>(r->getTextureObjForOutputCacheWithTileID("t"));
            EXPECT_EQ(kept->windowOrder, intoWindowSystem && std::string(route.name) != "hybrid, CPU conversion");
            std::vector<lumivane_test::Rgba8> texels(size_t(kSide) * kSide);
            glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glGetTexImage(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
            glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
            // Bilinear sampling of the texels at (s, t), texel units, clamped to the edge.
            const auto sample = [&](double s, double t, int c) {
                const auto at = [&](int x, int y) {
                    const lumivane_test::Rgba8& p =
                        texels[size_t(std::clamp(y, 0, kSide - 1)) * kSide + size_t(std::clamp(x, 0, kSide - 1))];
                    return double(c == 0 ? p.r : c == 1 ? p.g : p.b);
                };
                const double u = s - 0.5, v = t - 0.5;
                const int x = int(std::floor(u)), y = int(std::floor(v));
                const double fx = u - x, fy = v - y;
                return (at(x, y) * (1 - fx) + at(x + 1, y) * fx) * (1 - fy) +
                       (at(x, y + 1) * (1 - fx) + at(x + 1, y + 1) * fx) * fy;
            };

            for (const Placement& p : placements) {
                SCOPED_TRACE(p.name);
                glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
                glViewport(0, 0, 512, 512);
                glDisable(GL_SCISSOR_TEST);
                glClearColor(background.r / 255.0f, background.g / 255.0f, background.b / 255.0f, 1);
                glClear(GL_COLOR_BUFFER_BIT);
                glViewport(p.viewport[0], p.viewport[1], p.viewport[2], p.viewport[3]);
                glMatrixMode(GL_PROJECTION);
                glLoadIdentity();
                glMatrixMode(GL_MODELVIEW);
                glLoadIdentity();
                if (p.asTheImageView) {
                    glScalef(1, -1, 1);
                    glEnable(GL_BLEND);
                    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                }
                glRotatef(p.turn, 0, 0, 1);
                r->mViewSize[0] = float(p.viewport[2]);
                r->mViewSize[1] = float(p.viewport[3]);
                r->mTileScreenOrigin[0] = p.origin[0];
                r->mTileScreenOrigin[1] = p.origin[1];
                r->mTileScreenSize[0] = r->mTileScreenSize[1] = kSide * p.zoom;
                ASSERT_TRUE(r->drawTileWithID("t", false, 1000));
                EXPECT_EQ(r->mEffect, TileRenderer_GPU::kCache);
                EXPECT_EQ(r->mLastPlainDraw, p.expected);

                // Where the texture's corners landed, by GL's own projection of the quad the
                // renderer draws: the view's window pixels, y downwards, to normalised coordinates.
                GLdouble modelview[16], projection[16];
                GLint viewport[4];
                glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
                glGetDoublev(GL_PROJECTION_MATRIX, projection);
                glGetIntegerv(GL_VIEWPORT, viewport);
                glDisable(GL_BLEND);
                glFinish();
                const double w = p.viewport[2], h = p.viewport[3];
                const double x1 = p.origin[0], x2 = std::ceil(p.origin[0] + kSide * p.zoom);
                const double y1 = p.origin[1], y2 = std::ceil(p.origin[1] + kSide * p.zoom);
                const auto project = [&](double x, double y, double out[2]) {
                    double z = 0;
                    gluProject(2 * x / w - 1, 2 * (h - y) / h - 1, 0, modelview, projection, viewport, &out[0], &out[1],
                               &z);
                };
                double start[2], alongWidth[2], alongHeight[2];
                project(x1, y2, start);
                project(x2, y2, alongWidth);
                project(x1, y1, alongHeight);
                const double a = (alongWidth[0] - start[0]) / kSide, b = (alongHeight[0] - start[0]) / kSide;
                const double c = (alongWidth[1] - start[1]) / kSide, d = (alongHeight[1] - start[1]) / kSide;
                const double det = a * d - b * c;
                ASSERT_NE(det, 0);

                const std::vector<lumivane_test::Rgba8> frame = lumivane_test::readPixelsTopDown(0, 0, 512, 512);
                const bool oneToOne = p.expected != Draw::filtered;
                int wrong = 0, drawn = 0;
                for (int y = 0; y < 512 && wrong < 5; ++y)
                    for (int x = 0; x < 512 && wrong < 5; ++x) {
                        const lumivane_test::Rgba8& got = frame[size_t(511 - y) * 512 + size_t(x)];
                        // The pixel's centre in texel units.
                        const double px = x + 0.5 - start[0], py = y + 0.5 - start[1];
                        const double s = (d * px - b * py) / det, t = (a * py - c * px) / det;
                        const bool inViewport = x >= p.viewport[0] && x < p.viewport[0] + p.viewport[2] &&
                                                y >= p.viewport[1] && y < p.viewport[1] + p.viewport[3];
                        // Pixels the filtered quad's edge cuts through may go either way.
                        const double margin = oneToOne ? 0 : 1.5 / std::min(std::fabs(det), 1.0);
                        const bool inside = s >= -margin && s < kSide + margin && t >= -margin && t < kSide + margin;
                        const bool clearlyInside =
                            s >= margin && s < kSide - margin && t >= margin && t < kSide - margin;
                        if (!inViewport || !inside) {
                            if (std::memcmp(&got, &background, sizeof got) != 0 && ++wrong <= 3)
                                ADD_FAILURE()
                                    << "pixel (" << x << ", " << y << ") outside the tile or viewport is drawn";
                            continue;
                        }
                        if (!clearlyInside)
                            continue;
                        ++drawn;
                        if (oneToOne) {
                            const lumivane_test::Rgba8& want = texels[size_t(t) * kSide + size_t(s)];
                            if (std::memcmp(&got, &want, 3) != 0 || got.a != 255) {
                                if (++wrong <= 3)
                                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is not texel (" << int(s) << ", "
                                                  << int(t) << ")";
                            }
                            continue;
                        }
                        const uint8_t channels[3] = {got.r, got.g, got.b};
                        for (int k = 0; k < 3; ++k)
                            if (std::fabs(channels[k] - sample(s, t, k)) > 2 && ++wrong <= 3)
                                ADD_FAILURE() << "pixel (" << x << ", " << y << ") channel " << k << " is "
                                              << int(channels[k]) << ", the texels filtered give " << sample(s, t, k);
                    }
                EXPECT_EQ(wrong, 0);
                EXPECT_GT(drawn, 100 * 100) << "the tile was drawn";
            }
        }
}

// --- Colour ---

// ΔE2000 of each pixel between rendered display RGB (8 bits) and Little CMS's conversion of
// the same CMYK pixels into the display profile, both read in Lab through the display.
std::vector<double> differences(const std::string& displayPath, const std::vector<uint16_t>& cmyk,
                                const std::vector<uint8_t>& rendered)
{
    return lumivane_test::proofDeltaE2000sOfFiles(kCMYKProfile, TYPE_CMYK_16, cmyk.data(), displayPath, TYPE_RGBA_16,
                                                  TYPE_RGBA_8, rendered.data(), cmyk.size() / 4);
}

std::vector<uint8_t> rgbaBytes(const Bitmap& bitmap)
{
    std::vector<uint8_t> out(size_t(bitmap.width) * size_t(bitmap.height) * 4);
    for (int y = 0; y < bitmap.height; ++y)
        std::memcpy(&out[size_t(y) * size_t(bitmap.width) * 4], bitmap.data + size_t(y) * size_t(bitmap.rowBytes),
                    size_t(bitmap.width) * 4);
    return out;
}

TEST_F(GPURendererTest, CMYKColoursAgreeWithTheCPURendererAndLittleCMS)
{
    const std::vector<uint16_t> cmyk = cmykSamples();
    TileRenderer_GPU& gpu = *mRenderer;
    gpu.setNumberOfInputTilesToCache(4, 0xFFFFFFFFu);
    TileRenderer_CPU cpu;
    ASSERT_TRUE(prepare(cpu));
    // The CPU renderer converts through the identity transfer table the GPU renderer installs.
    ASSERT_TRUE(cpu.setCMYKTransformMap(*gpu.mCMYKTransformMap));
    cpu.setNumberOfInputTilesToCache(4, 0xFFFFFFFFu);

    for (size_t first : {size_t(0), size_t(kSide * kSide)}) {
        SCOPED_TRACE(first == 0 ? "grid nodes" : "random pixels");
        const Bitmap tile = tileFrom(cmyk, first);
        const std::string id = "(" + std::to_string(first) + ",0)_0";
        ASSERT_TRUE(gpu.setBitmapForTileWithID(tile, id.c_str()));
        ASSERT_TRUE(cpu.setBitmapForTileWithID(tile, id.c_str()));
        auto* gpuOut = new Bitmap();
        gpuOut->setData(kSide, kSide, 4, 8, nullptr, true);
        auto* cpuOut = new Bitmap();
        cpuOut->setData(kSide, kSide, 4, 8, nullptr, true);
        Bitmap* holder = gpuOut;
        ASSERT_TRUE(gpu.renderTileWithIDIntoBitmap(id.c_str(), &holder, false));
        holder = cpuOut;
        ASSERT_TRUE(cpu.renderTileWithIDIntoBitmap(id.c_str(), &holder, false));
        const std::vector<uint8_t> g = rgbaBytes(*gpuOut), c = rgbaBytes(*cpuOut);
        int worstLevel = 0;
        for (size_t i = 0; i < g.size(); ++i)
            if (i % 4 != 3)
                worstLevel = std::max(worstLevel, std::abs(int(g[i]) - int(c[i])));
        EXPECT_LE(worstLevel, 2) << "GPU against CPU, 8-bit levels";

        const std::vector<uint16_t> pixels(cmyk.begin() + long(first * 4),
                                           cmyk.begin() + long((first + kSide * kSide) * 4));
        const auto dE = lumivane_test::summarise(differences(mDisplayProfile, pixels, g));
        EXPECT_LE(dE.mean, 1.5);
        EXPECT_LE(dE.p95, 3.0);
        delete gpuOut;
        delete cpuOut;
    }
}

// The gamut warning on the viewer's own default display, on both routes: the paper and the
// colours the display shows stay as they are; colours Little CMS puts outside it (full
// yellow's red at 1.08, full cyan's at -0.18) show green.
TEST_F(GPURendererTest, TheGamutWarningLeavesThePaperAndTheDisplaysColoursAlone)
{
    constexpr uint32_t kDefaultDisplay = 0xDEF0;
    const std::string display =
        (lumivane_test::binDir().parent_path() / "resources/Support/Profiles/DefaultDisplayProfile.icc").string();
    auto* engine = new SpotColor();
    ASSERT_TRUE(engine->checkNeedsComputeLUTs(display.c_str()));
    ASSERT_TRUE(TileRenderer::SpotColorPool.store(engine, kDefaultDisplay));
    struct Case {
        const char* name;
        uint16_t cmyk[4];
        bool warned;
    };
    const Case cases[] = {{"paper", {0, 0, 0, 0}, false},
                          {"10 % cyan", {6554, 0, 0, 0}, false},
                          {"half black", {0, 0, 0, 32768}, false},
                          {"full yellow", {0, 0, 65535, 0}, true},
                          {"full cyan", {65535, 0, 0, 0}, true}};
    constexpr int kCases = int(std::size(cases));
    const Bitmap tile = makeTile(4, kCases, 1, [&](int x, int, int c) { return cases[x].cmyk[c]; });
    TileRenderer_GPU gpu(true);
    TileRenderer_CPU cpu;
    for (TileRenderer* r : {static_cast<TileRenderer*>(&gpu), static_cast<TileRenderer*>(&cpu)}) {
        SCOPED_TRACE(r == &gpu ? "GPU" : "CPU");
        ASSERT_TRUE(r->init(kDefaultDisplay) && r->setResourceLocation(shaderFolder()) &&
                    r->setProfileWithPathAndID(kCMYKProfile, 1, "default_cmyk.icc_rel", true));
        r->setNumberOfInputTilesToCache(4, 0xFFFFFFFFu);
        std::vector<uint8_t> shown[2];
        for (int check = 0; check < 2; ++check) {
            r->mGamutCheck = check == 1;
            const std::string id = "(" + std::to_string(check) + ",0)_0";
            ASSERT_TRUE(r->setBitmapForTileWithID(tile, id.c_str()));
            Bitmap out;
            out.setData(kCases, 1, 4, 8, nullptr, true);
            Bitmap* holder = &out;
            ASSERT_TRUE(r->renderTileWithIDIntoBitmap(id.c_str(), &holder, false));
            shown[check] = rgbaBytes(out);
        }
        for (int i = 0; i < kCases; ++i) {
            SCOPED_TRACE(cases[i].name);
            const uint8_t* plain = &shown[0][size_t(i) * 4];
            const uint8_t* checked = &shown[1][size_t(i) * 4];
            if (cases[i].warned)
                EXPECT_TRUE(checked[0] < 30 && checked[1] > 200 && checked[2] < 30)
                    << int(checked[0]) << " " << int(checked[1]) << " " << int(checked[2]);
            else
                EXPECT_EQ(std::memcmp(checked, plain, 3), 0)
                    << int(checked[0]) << " " << int(checked[1]) << " " << int(checked[2]);
        }
    }
}

// The local test proof server's sample proof, written by the generator the server serves
// it from: every full-resolution tile through the GPU and the hybrid renderer.
TEST_F(GPURendererTest, TheSampleProofsTilesAgreeWithLittleCMSOnBothRoutes)
{
    namespace fs = std::filesystem;
    const auto run = lumivane_test::writeSampleProofs(mRoot.str());
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const fs::path tiles = mRoot.path() / "root/ProofImages/101/sample_cmyk.tiles/TIF";
    TileRenderer_Hybrid hybrid(true, false);
    ASSERT_TRUE(prepare(hybrid));
    int count = 0;
    for (const char* name : {"L00_Q0_Y00000_X00000.tif", "L00_Q0_Y00000_X00256.tif", "L00_Q0_Y00000_X00512.tif",
                             "L00_Q0_Y00256_X00000.tif", "L00_Q0_Y00256_X00256.tif", "L00_Q0_Y00256_X00512.tif"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<Bitmap> tile;
        {
            TIFFInput input((tiles / name).string());
            tile.reset(input.newBitmapRaw(0));
        }
        ASSERT_TRUE(tile && tile->samplesPerPixel == 4 && tile->bitsPerSample == 8);
        tile->channelCount = 4;
        tile->colorType = Bitmap::kColorCMYK;
        ASSERT_TRUE(mRenderer->setBitmapForTileWithID(*tile, name));
        ASSERT_TRUE(hybrid.setBitmapForTileWithID(*tile, name));
        auto* gpuOut = new Bitmap();
        gpuOut->setData(tile->width, tile->height, 4, 8, nullptr, true);
        auto* hybridOut = new Bitmap();
        hybridOut->setData(tile->width, tile->height, 4, 8, nullptr, true);
        Bitmap* holder = gpuOut;
        ASSERT_TRUE(mRenderer->renderTileWithIDIntoBitmap(name, &holder, false));
        holder = hybridOut;
        ASSERT_TRUE(hybrid.renderTileWithIDIntoBitmap(name, &holder, false));
        const std::vector<uint8_t> g = rgbaBytes(*gpuOut), h = rgbaBytes(*hybridOut);
        int worstLevel = 0;
        for (size_t i = 0; i < g.size(); ++i)
            if (i % 4 != 3)
                worstLevel = std::max(worstLevel, std::abs(int(g[i]) - int(h[i])));
        EXPECT_LE(worstLevel, 2) << "GPU against hybrid, 8-bit levels";

        std::vector<uint16_t> cmyk;
        for (int y = 0; y < tile->height; ++y)
            for (int x = 0; x < tile->width * 4; ++x)
                cmyk.push_back(uint16_t(tile->data[size_t(y) * size_t(tile->rowBytes) + size_t(x)] * 257));
        const auto dE = lumivane_test::summarise(differences(mDisplayProfile, cmyk, g));
        EXPECT_LE(dE.mean, 1.5);
        EXPECT_LE(dE.p95, 3.0);
        delete gpuOut;
        delete hybridOut;
        ++count;
    }
    EXPECT_EQ(count, 6);
}

TEST_F(GPURendererTest, ProcessColoursOfCMYKPlusSpotTilesAgreeWithLittleCMS)
{
    // Two spot channels after the process inks: the tile goes up as two planes and the
    // process colour is read from the first one.
    const std::vector<uint16_t> cmyk = cmykSamples();
    std::mt19937 random(5);
    std::uniform_int_distribution<int> spot(0, 65535);
    const size_t first = size_t(kSide) * kSide;
    const Bitmap tile = makeTile(6, kSide, kSide, [&](int x, int y, int c) {
        return c < 4 ? cmyk[(first + size_t(y) * kSide + size_t(x)) * 4 + size_t(c)] : uint16_t(spot(random));
    });
    TileRenderer_GPU& gpu = *mRenderer;
    ASSERT_TRUE(gpu.setBitmapForTileWithID(tile, "(0,0)_0"));
    auto* out = new Bitmap();
    out->setData(kSide, kSide, 4, 8, nullptr, true);
    Bitmap* holder = out;
    ASSERT_TRUE(gpu.renderTileWithIDIntoBitmap("(0,0)_0", &holder, false));
    EXPECT_EQ(gpu.mEffect, TileRenderer_GPU::kCMYK);
    const std::vector<uint16_t> pixels(cmyk.begin() + long(first * 4), cmyk.end());
    const auto dE = lumivane_test::summarise(differences(mDisplayProfile, pixels, rgbaBytes(*out)));
    EXPECT_LE(dE.mean, 1.5);
    EXPECT_LE(dE.p95, 3.0);
    delete out;
}

// CMYK + 2 spot tiles through the spectral overprint model: the GPU program mixes the spot
// inks as the CPU renderer does, on the same pixels, with spots visible, hidden and through
// spot transfer curves.
class GPUSpotTest : public GPURendererTest {
protected:
    void SetUp() override
    {
        GPURendererTest::SetUp();
        mLibrary = spot_fixtures::writeSpotLibrary(mRoot.path());
        const std::filesystem::path kxs = mRoot.path() / "KXS.icc";
        std::filesystem::copy_file(spot_fixtures::kxsPath(), kxs);
        mKXS = kxs.string();
    }
    // The spectral profile, the two spots and the channel names.
    bool useSpots(TileRenderer& r)
    {
        if (!r.setProfileWithPathAndID(mKXS, 1, "KXS_rel", false) || r.mProfileKind != 5 ||
            !r.setSpots(mLibrary, {"WarmRed", "CoolBlue"}, false))
            return false;
        r.mChannelNames = {"Cyan", "Magenta", "Yellow", "Black", "WarmRed", "CoolBlue"};
        return true;
    }
    std::vector<uint8_t> render(TileRenderer& r, const Bitmap& tile, const std::string& id)
    {
        EXPECT_TRUE(r.setBitmapForTileWithID(tile, id.c_str()));
        Bitmap out;
        out.setData(tile.width, tile.height, 4, 8, nullptr, true);
        Bitmap* holder = &out;
        if (!r.renderTileWithIDIntoBitmap(id.c_str(), &holder, false))
            return {};
        return rgbaBytes(out);
    }
    std::string mLibrary, mKXS;
};

TEST_F(GPUSpotTest, SpotInksMixAsOnTheCPU)
{
    constexpr int kWidth = 64;
    // The first row: paper; each solid; a half tint; the first spot over full black; both
    // spots; a spot over mid process inks; a half tint over half black. Then random pixels,
    // a quarter of them without spot ink. Values are 8-bit, as multi-channel tiles are cached.
    const std::vector<std::array<int, 6>> fixed = {
        {0, 0, 0, 0, 0, 0},     {0, 0, 0, 0, 255, 0},   {0, 0, 0, 0, 0, 255},       {0, 0, 0, 0, 128, 0},
        {0, 0, 0, 255, 255, 0}, {0, 0, 0, 0, 255, 255}, {100, 50, 30, 60, 200, 90}, {0, 0, 0, 128, 128, 0}};
    std::mt19937 random(7);
    std::uniform_int_distribution<int> value(0, 255);
    std::vector<std::array<int, 6>> pixels(size_t(kWidth) * kWidth);
    for (size_t p = 0; p < pixels.size(); ++p) {
        if (p < fixed.size()) {
            pixels[p] = fixed[p];
            continue;
        }
        for (int& v : pixels[p])
            v = value(random);
        if (p % 4 == 0)
            pixels[p][4] = pixels[p][5] = 0;
    }
    const Bitmap tile = makeTile(6, kWidth, kWidth, [&](int x, int y, int c) {
        return uint16_t(pixels[size_t(y) * kWidth + size_t(x)][size_t(c)] * 257);
    });

    TileRenderer_GPU& gpu = *mRenderer;
    ASSERT_TRUE(useSpots(gpu));
    TileRenderer_CPU cpu;
    ASSERT_TRUE(cpu.init(kDisplay));
    ASSERT_TRUE(cpu.setResourceLocation(shaderFolder()));
    ASSERT_TRUE(useSpots(cpu));
    ASSERT_TRUE(cpu.setCMYKTransformMap(*gpu.mCMYKTransformMap));
    gpu.setNumberOfInputTilesToCache(16, 0xFFFFFFFFu);
    cpu.setNumberOfInputTilesToCache(16, 0xFFFFFFFFu);

    // Spot transfer curves that halve both spots.
    Bitmap halving;
    halving.setData(256, 1, 4, 16, nullptr, true);
    auto* entries = reinterpret_cast<uint16_t*>(halving.data);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 4; ++c)
            entries[4 * i + c] = uint16_t(i * 257 / 2);

    struct Case {
        const char* what;
        uint32_t shown;
        bool spotCurves;
        uint32_t effect;
    };
    const Case cases[] = {
        {"every channel shown", 0xFFFFFFFFu, false, TileRenderer_GPU::kSpotColor},
        {"the first spot hidden", ~0x10u, false, TileRenderer_GPU::kSpotColor},
        {"cyan and the second spot hidden", ~0x21u, false, TileRenderer_GPU::kSpotColor},
        {"both spots hidden", 0xFu, false, TileRenderer_GPU::kCMYK},
        {"spot transfer curves", 0xFFFFFFFFu, true, TileRenderer_GPU::kSpotColor},
    };
    int n = 0;
    std::vector<uint8_t> allShown;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.spotCurves) {
            ASSERT_TRUE(gpu.setSpotTransformMap(halving));
            ASSERT_TRUE(cpu.setSpotTransformMap(halving));
        }
        gpu.setViewChannels(c.shown);
        cpu.setViewChannels(c.shown);
        const std::string id = "(" + std::to_string(n++) + ",0)_0";
        const std::vector<uint8_t> g = render(gpu, tile, id), p = render(cpu, tile, id);
        ASSERT_EQ(g.size(), p.size());
        ASSERT_FALSE(g.empty());
        EXPECT_EQ(gpu.mEffect, c.effect);
        int worst = 0;
        size_t worstAt = 0;
        for (size_t i = 0; i < g.size(); ++i)
            if (i % 4 != 3 && std::abs(int(g[i]) - int(p[i])) > worst) {
                worst = std::abs(int(g[i]) - int(p[i]));
                worstAt = i / 4;
            }
        EXPECT_LE(worst, 2) << "GPU against CPU, 8-bit levels, worst at pixel " << worstAt;

        // The spots really print: a solid is far from the paper unless it is hidden.
        const auto distance = [&](size_t a, size_t b) {
            int d = 0;
            for (size_t k = 0; k < 3; ++k)
                d = std::max(d, std::abs(int(g[4 * a + k]) - int(g[4 * b + k])));
            return d;
        };
        const bool firstShown = (c.shown & 0x10u) != 0;
        EXPECT_EQ(distance(1, 0) > 40, firstShown) << distance(1, 0);
        if (c.what == cases[0].what) {
            EXPECT_GT(distance(4, 1), 20) << "black under the spot darkens it";
            EXPECT_GT(distance(3, 0), 10) << "a half tint lies between paper and solid";
            EXPECT_GT(distance(3, 1), 10) << "a half tint lies between paper and solid";
            allShown = g;
        }
        if (c.spotCurves) {
            // Halved, the solid comes out as the half tint did without curves.
            ASSERT_EQ(allShown.size(), g.size());
            for (size_t k = 0; k < 3; ++k)
                EXPECT_NEAR(g[4 + k], allShown[12 + k], 2) << k;
        }
    }
}

// Spot-only tiles: every channel is a spot printed on the white of the profile's spectrum.
TEST_F(GPUSpotTest, SpotOnlyTilesMixAsOnTheCPU)
{
    constexpr int kWidth = 32;
    const std::string profile = spot_fixtures::writeLabProfileWithWhite(mRoot.path(), 88.0);
    std::mt19937 random(3);
    std::uniform_int_distribution<int> value(0, 65535);
    const Bitmap tile = makeTile(2, kWidth, kWidth, [&](int x, int y, int c) {
        // Paper, each solid and both solids first; then random tints, some without one spot.
        const int p = y * kWidth + x;
        if (p < 4)
            return uint16_t((p >> c & 1) ? 65535 : 0);
        return uint16_t(p % 3 == c ? 0 : value(random));
    });
    TileRenderer_GPU& gpu = *mRenderer;
    TileRenderer_CPU cpu;
    ASSERT_TRUE(cpu.init(kDisplay));
    for (TileRenderer* r : {static_cast<TileRenderer*>(&gpu), static_cast<TileRenderer*>(&cpu)}) {
        ASSERT_TRUE(r->setProfileWithPathAndID(profile, 1, "spots_rel", false));
        ASSERT_EQ(r->mProfileKind, 6);
        ASSERT_TRUE(r->setSpots(mLibrary, {"WarmRed", "CoolBlue"}, false));
    }
    int n = 0;
    for (uint32_t shown : {0xFFFFFFFFu, 0xFFFFFFFEu}) {
        SCOPED_TRACE(testing::Message() << "shown " << std::hex << shown);
        gpu.setViewChannels(shown);
        cpu.setViewChannels(shown);
        const std::string id = "(" + std::to_string(n++) + ",0)_0";
        const std::vector<uint8_t> g = render(gpu, tile, id), p = render(cpu, tile, id);
        ASSERT_EQ(g.size(), p.size());
        ASSERT_FALSE(g.empty());
        EXPECT_EQ(gpu.mEffect, TileRenderer_GPU::kSpotColor);
        int worst = 0;
        for (size_t i = 0; i < g.size(); ++i)
            if (i % 4 != 3)
                worst = std::max(worst, std::abs(int(g[i]) - int(p[i])));
        EXPECT_LE(worst, 2) << "GPU against CPU, 8-bit levels";
        // The first solid (pixel 1) shows only while channel 0 does.
        int fromPaper = 0;
        for (size_t k = 0; k < 3; ++k)
            fromPaper = std::max(fromPaper, std::abs(int(g[4 + k]) - int(g[k])));
        EXPECT_EQ(fromPaper > 40, (shown & 1u) != 0) << fromPaper;
    }
}

// The total-ink check marks the pixels whose inks add up to more than the limit, which the
// image views hand over as a fraction of one solid ink (320 % as 3.2), and only those: bands
// of CMYK and spot totals, on the CMYK route, on the spot-colour route with every spot shown or
// one hidden, and on a tile with spot channels drawn with all its spots hidden. Every ink of the
// tile counts, spots as process inks, shown or hidden: hiding the last spot, which hands the
// tile to the CMYK program, leaves the marks as they were.
TEST_F(GPUSpotTest, TheTotalInkCheckMarksThePixelsAboveTheLimitOnly)
{
    struct Band {
        int percent[6]; // C, M, Y, K, then the two spots
        bool aboveAsCMYK, aboveWithSpots;
    };
    const Band bands[] = {{{10, 0, 0, 0, 0, 0}, false, false},         {{100, 0, 0, 0, 0, 0}, false, false},
                          {{100, 100, 100, 0, 0, 0}, false, false},    {{80, 80, 80, 70, 0, 0}, false, false},
                          {{90, 90, 90, 90, 0, 0}, true, true},        {{100, 100, 100, 100, 0, 0}, true, true},
                          {{100, 100, 100, 0, 30, 0}, false, true},    {{80, 80, 80, 0, 50, 40}, false, true},
                          {{100, 100, 0, 0, 100, 30}, false, true},    {{0, 0, 0, 0, 100, 100}, false, false},
                          {{100, 100, 100, 100, 100, 100}, true, true}};
    constexpr int kBands = int(std::size(bands)), kWidth = 16 * kBands;
    struct Route {
        const char* name;
        int channels;
        uint32_t shown;
        uint32_t effect;
        bool countsSpots;
    };
    const Route routes[] = {{"CMYK", 4, 0xFFFFFFFFu, TileRenderer_GPU::kCMYK, false},
                            {"spot colour", 6, 0xFFFFFFFFu, TileRenderer_GPU::kSpotColor, true},
                            {"second spot hidden", 6, 0x1Fu, TileRenderer_GPU::kSpotColor, true},
                            {"spot channels hidden", 6, 0xFu, TileRenderer_GPU::kCMYKHiddenSpots, true}};
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        TileRenderer_GPU& r = *mRenderer;
        r.setNumberOfInputTilesToCache(8, 0xFFFFFFFFu);
        if (route.channels == 6) {
            ASSERT_TRUE(useSpots(r));
        }
        r.setViewChannels(route.shown);
        const Bitmap tile = makeTile(route.channels, kWidth, 16, [&](int x, int, int c) {
            return uint16_t(bands[x / 16].percent[c] * 65535 / 100);
        });
        const std::string id = std::string("tic ") + route.name;
        r.mTotalInkCheck = false;
        const std::vector<uint8_t> plain = render(r, tile, id);
        r.mTotalInkCheck = true;
        r.mMaxTotalInk = 3.2f;
        const std::vector<uint8_t> checked = render(r, tile, id + ", checked");
        EXPECT_EQ(r.mEffect, route.effect);
        r.mTotalInkCheck = false;
        r.setViewChannels(0xFFFFFFFFu);
        ASSERT_EQ(plain.size(), size_t(kWidth) * 16 * 4);
        ASSERT_EQ(checked.size(), plain.size());
        for (int b = 0; b < kBands; ++b) {
            SCOPED_TRACE(testing::Message() << "band " << b);
            const size_t at = (size_t(8) * kWidth + size_t(b) * 16 + 8) * 4; // the band's middle
            const uint8_t* shown = &checked[at];
            if (route.countsSpots ? bands[b].aboveWithSpots : bands[b].aboveAsCMYK)
                EXPECT_TRUE(shown[0] < 30 && shown[1] > 200 && shown[2] < 30)
                    << int(shown[0]) << " " << int(shown[1]) << " " << int(shown[2]);
            else
                EXPECT_EQ(std::memcmp(shown, &plain[at], 4), 0)
                    << int(shown[0]) << " " << int(shown[1]) << " " << int(shown[2]);
        }
    }
}

// Compare modes over two converted tiles that agree on their left half: mode 2 marks the
// right half in the differences colour, mode 3 the left half in the similarities colour.
TEST_F(GPURendererTest, CompareModesMarkDifferingAndMatchingPixels)
{
    const Bitmap a = makeTile(4, kSide, kSide, [](int, int, int c) { return uint16_t(c == 3 ? 20000 : 0); });
    const Bitmap b = makeTile(4, kSide, kSide,
                              [](int x, int, int c) { return uint16_t(c == 3 ? 20000 : (x < kSide / 2 ? 0 : 40000)); });
    for (bool glsl : {true, false}) {
        SCOPED_TRACE(glsl ? "GLSL" : "legacy programs");
        TileRenderer_Hybrid hybrid(glsl, false);
        ASSERT_TRUE(prepare(hybrid));
        hybrid.setNumberOfInputTilesToCache(4, 0xFFFFFFFFu);
        hybrid.setNumberOfTilesToCache(4, 0xFFFFFFFFu);
        ASSERT_TRUE(hybrid.setBitmapForTileWithID(a, "a"));
        ASSERT_TRUE(hybrid.setBitmapForTileWithID(b, "b"));
        ASSERT_TRUE(hybrid.renderTileWithIDIntoBitmap("a", nullptr, false));
        ASSERT_TRUE(hybrid.renderTileWithIDIntoBitmap("b", nullptr, false));
        const std::vector<lumivane_test::Rgba8> plain = drawOnScreen(hybrid, "a");
        auto second = std::make_shared<uint32_t>(hybrid.getTextureIDForOutputCacheWithTileID("b"));
        hybrid.setSecondTileSource(secondTile, second);
        const float magenta[4] = {1, 0, 1, 1}, cyan[4] = {0, 1, 1, 1};
        std::copy(magenta, magenta + 4, hybrid.mDifferencesColor);
        std::copy(cyan, cyan + 4, hybrid.mSimilaritiesColor);
        for (int mode : {2, 3}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode);
            hybrid.mDisplayMode = mode;
            const std::vector<lumivane_test::Rgba8> shown = drawOnScreen(hybrid, "a");
            EXPECT_EQ(hybrid.mEffect, TileRenderer_GPU::kCompare);
            const size_t left = size_t(kSide) * 10 + 10, right = size_t(kSide) * 10 + kSide - 10;
            const lumivane_test::Rgba8 marked =
                mode == 2 ? lumivane_test::Rgba8{255, 0, 255, 255} : lumivane_test::Rgba8{0, 255, 255, 255};
            EXPECT_TRUE(lumivane_test::pixelNear(shown[mode == 2 ? right : left], marked, 1));
            EXPECT_TRUE(lumivane_test::pixelNear(shown[mode == 2 ? left : right], plain[mode == 2 ? left : right], 1));
        }
    }
}

// A transfer table of 8-bit entries (as the viewer's print-process curves come) halves
// every ink: the GPU and the CPU renderer read it alike.
TEST_F(GPURendererTest, EightBitTransferTablesConvertAlikeOnGPUAndCPU)
{
    Bitmap halving;
    halving.setData(256, 1, 4, 8, nullptr, true);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 4; ++c)
            halving.data[4 * i + c] = uint8_t(i / 2);
    TileRenderer_GPU& gpu = *mRenderer;
    TileRenderer_CPU cpu;
    ASSERT_TRUE(prepare(cpu));
    ASSERT_TRUE(gpu.setCMYKTransformMap(halving));
    ASSERT_TRUE(cpu.setCMYKTransformMap(halving));
    const Bitmap tile = tileFrom(cmykSamples(), size_t(kSide) * kSide);
    ASSERT_TRUE(gpu.setBitmapForTileWithID(tile, "t"));
    ASSERT_TRUE(cpu.setBitmapForTileWithID(tile, "t"));
    Bitmap gpuOut, cpuOut;
    gpuOut.setData(kSide, kSide, 4, 8, nullptr, true);
    cpuOut.setData(kSide, kSide, 4, 8, nullptr, true);
    Bitmap* holder = &gpuOut;
    ASSERT_TRUE(gpu.renderTileWithIDIntoBitmap("t", &holder, false));
    holder = &cpuOut;
    ASSERT_TRUE(cpu.renderTileWithIDIntoBitmap("t", &holder, false));
    const std::vector<uint8_t> g = rgbaBytes(gpuOut), c = rgbaBytes(cpuOut);
    int worstLevel = 0;
    for (size_t i = 0; i < g.size(); ++i)
        if (i % 4 != 3)
            worstLevel = std::max(worstLevel, std::abs(int(g[i]) - int(c[i])));
    EXPECT_LE(worstLevel, 2);
}

TEST_F(GPURendererTest, GPUAndHybridShowTheSameTileOnScreen)
{
    const std::vector<uint16_t> cmyk = cmykSamples();
    const Bitmap tile = tileFrom(cmyk, size_t(kSide * kSide));
    TileRenderer_GPU& gpu = *mRenderer;
    ASSERT_TRUE(gpu.setBitmapForTileWithID(tile, "(0,0)_0"));
    // The GPU converts the tile as it first draws it and shows the converted copy.
    const std::vector<lumivane_test::Rgba8> direct = drawOnScreen(gpu, "(0,0)_0");
    EXPECT_EQ(gpu.mEffect, TileRenderer_GPU::kCache);

    // The hybrid renderer in both of its modes: GLSL with the cache effect, and the
    // assembler vertex program with the legacy cache program.
    for (bool glsl : {true, false}) {
        SCOPED_TRACE(glsl ? "GLSL" : "legacy programs");
        TileRenderer_Hybrid hybrid(glsl, false);
        ASSERT_TRUE(prepare(hybrid));
        ASSERT_TRUE(hybrid.setBitmapForTileWithID(tile, "(0,0)_0"));
        ASSERT_TRUE(hybrid.renderTileWithIDIntoBitmap("(0,0)_0", nullptr, false));
        ASSERT_TRUE(hybrid.isTileWithIDCached("(0,0)_0"));
        const std::vector<lumivane_test::Rgba8> shown = drawOnScreen(hybrid, "(0,0)_0");
        EXPECT_EQ(hybrid.mEffect, TileRenderer_GPU::kCache);
        EXPECT_TRUE(lumivane_test::pixelsNear(shown, direct, 2));
    }
}

// --- Hybrid ---

TEST_F(GPURendererTest, HybridRoutesTilesAndEmptiesItsCaches)
{
    struct Case {
        bool gpuConversion;
        int channels;
        int32_t profileKind;
        bool expectGPU;
    };
    const Case cases[] = {{false, 4, 4, false}, {true, 4, 4, true}, {true, 6, 4, false}, {true, 4, 6, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "conversion " << c.gpuConversion << ", " << c.channels << " channels, kind "
                                        << c.profileKind);
        TileRenderer_Hybrid hybrid(true, c.gpuConversion);
        ASSERT_TRUE(prepare(hybrid));
        EXPECT_FALSE(hybrid.isGPU());
        EXPECT_TRUE(hybrid.canDraw());
        EXPECT_EQ(hybrid.internalModeDescription(), c.gpuConversion ? "Hybrid" : "CPU");
        hybrid.mProfileKind = c.profileKind;
        hybrid.setNumberOfInputTilesToCache(20, 0xFFFFFFFFu);
        const Bitmap tile = makeTile(c.channels, 32, 32, [](int, int, int) { return uint16_t(100); });
        ASSERT_TRUE(hybrid.setBitmapForTileWithID(tile, "(0,0)_0"));
        EXPECT_EQ(hybrid.mRouting["(0,0)_0"], c.expectGPU);
        EXPECT_EQ(hybrid.mInputTextures.count("(0,0)_0"), c.expectGPU ? 1u : 0u);
        EXPECT_EQ(hybrid.mInputTiles.count("(0,0)_0"), c.expectGPU ? 0u : 1u);
        EXPECT_TRUE(hybrid.isInputTileWithIDCached("(0,0)_0"));
    }

    // A new image of the same format reuses the renderer after deleteAllCaches: nothing
    // of the old image may remain to be shown.
    TileRenderer_Hybrid hybrid(true, false);
    ASSERT_TRUE(prepare(hybrid));
    hybrid.setNumberOfInputTilesToCache(20, 0xFFFFFFFFu);
    hybrid.setNumberOfTilesToCache(20, 0xFFFFFFFFu);
    for (int i = 0; i < 5; ++i) {
        const std::string id = "(" + std::to_string(i * 32) + ",0)_0";
        ASSERT_TRUE(
            hybrid.setBitmapForTileWithID(makeTile(4, 32, 32, [](int, int, int) { return uint16_t(7); }), id.c_str()));
        ASSERT_TRUE(hybrid.renderTileWithIDIntoBitmap(id.c_str(), nullptr, false));
    }
    hybrid.deleteAllCaches();
    EXPECT_TRUE(hybrid.mInputTiles.empty());
    EXPECT_TRUE(hybrid.mOutputTextures.empty());
    EXPECT_TRUE(hybrid.mRouting.empty());
    EXPECT_EQ(hybrid.mInputBytes, 0u);
    EXPECT_FALSE(hybrid.isInputTileWithIDCached("(0,0)_0"));

    // A tile in no cache is not converted and nothing is uploaded.
    EXPECT_FALSE(hybrid.renderTileWithIDIntoBitmap("(0,0)_0", nullptr, false));
    EXPECT_TRUE(hybrid.mOutputTextures.empty());

    // Six channels stored as two stacked planes: the converted tile has the tile's height.
    Bitmap planar;
    planar.setData(kSide, 2 * kSide, 4, 16, nullptr, true);
    std::memset(planar.data, 0, size_t(planar.byteCount));
    planar.channelCount = 6;
    ASSERT_TRUE(hybrid.setBitmapForTileWithID(planar, "planes"));
    ASSERT_TRUE(hybrid.renderTileWithIDIntoBitmap("planes", nullptr, false));
    auto* shown = static_cast<glh::tex_object*>(hybrid.getTextureObjForOutputCacheWithTileID("planes"));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->width, kSide);
    EXPECT_EQ(shown->height, kSide);
}

TEST_F(GPURendererTest, TheFactoryPicksGPUOrHybrid)
{
    for (bool forced : {false, true}) {
        TileRenderer::sForceHybrid = forced;
        std::unique_ptr<TileRenderer> renderer(TileRenderer::newBestAvailableImplementation(kDisplay));
        ASSERT_NE(renderer, nullptr);
        auto* gpu = dynamic_cast<TileRenderer_GPU*>(renderer.get());
        ASSERT_NE(gpu, nullptr);
        EXPECT_EQ(dynamic_cast<TileRenderer_Hybrid*>(renderer.get()) != nullptr, forced);
        EXPECT_EQ(renderer->isGPU(), !forced);
        EXPECT_EQ(gpu->internalModeDescription(), forced ? "CPU" : "GPU");
    }
    TileRenderer::sForceHybrid = false;
}

} // namespace
