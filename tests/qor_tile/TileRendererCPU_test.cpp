// The CPU renderer against Little CMS: CMYK tiles through Debian's ghostscript CMYK profile
// (relative colorimetric) onto a generated wide-gamut display, compared in Lab through the
// display profile; and the renderer's other paths.
#include "qor_tile/TileRenderer_CPU.h"
#include "qor_tile/SpotColor.h"
#include "qor_2D/Bitmap.h"
#include "support/colourOracle.h"
#include "support/rgbProfiles.h"
#include "support/testSupport.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kDisplay = 0x5150;
const std::string kCMYKProfile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

std::string writeWideDisplayProfile(const lumivane_test::TempDir& dir)
{
    const cmsCIExyYTRIPLE primaries = {{0.7347, 0.2653, 1.0}, {0.1152, 0.8264, 1.0}, {0.1566, 0.0177, 1.0}};
    return lumivane_test::writeSampledGammaDisplayProfile((dir.path() / "wide-display.icc").string(), primaries);
}

class CPURenderer : public ::testing::Test {
protected:
    void SetUp() override
    {
        mRoot.pointFolders({"XDG_DATA_HOME"});
        mDisplayProfile = writeWideDisplayProfile(mRoot);
        auto* engine = new SpotColor();
        ASSERT_TRUE(engine->checkNeedsComputeLUTs(mDisplayProfile.c_str()));
        ASSERT_TRUE(TileRenderer::SpotColorPool.store(engine, kDisplay));
        mRenderer = std::make_unique<TileRenderer_CPU>();
        ASSERT_TRUE(mRenderer->init(kDisplay));
        ASSERT_TRUE(mRenderer->setProfileWithPathAndID(kCMYKProfile, 1, "default_cmyk.icc_rel", true));
    }
    void TearDown() override
    {
        mRenderer.reset();
        TileRenderer::XYZ_BitmapPool.cleanUp();
        TileRenderer::CMYK2Spectral_BitmapPool.cleanUp();
        TileRenderer::SpotColorPool.cleanUp();
    }

    // Renders CMYK pixels (16-bit) as one tile and returns the 16-bit display RGB.
    std::vector<uint16_t> render(const std::vector<uint16_t>& cmyk, int32_t width, int32_t height,
                                 const std::string& id, bool lab = false)
    {
        Bitmap tile;
        tile.setData(width, height, 4, 16, nullptr, true);
        std::memcpy(tile.data, cmyk.data(), cmyk.size() * 2);
        tile.channelCount = 4;
        tile.colorType = 5;
        EXPECT_TRUE(mRenderer->setBitmapForTileWithID(tile, id.c_str()));
        auto* out = new Bitmap();
        out->setData(width, height, 4, 16, nullptr, true);
        Bitmap* output = out;
        EXPECT_TRUE(mRenderer->renderTileWithIDIntoBitmap(id.c_str(), &output, lab));
        std::vector<uint16_t> rgb(size_t(width) * height * 4);
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(&rgb[size_t(y) * width * 4], out->data + size_t(y) * out->rowBytes, size_t(width) * 8);
        delete out;
        return rgb;
    }

    lumivane_test::TempDir mRoot;
    std::string mDisplayProfile;
    std::unique_ptr<TileRenderer_CPU> mRenderer;
};

// ΔE2000 per pixel between the renderer and Little CMS, both read in Lab through the display.
std::vector<double> differences(const std::string& displayPath, const std::vector<uint16_t>& cmyk,
                                const std::vector<uint16_t>& rendered)
{
    return lumivane_test::proofDeltaE2000sOfFiles(kCMYKProfile, TYPE_CMYK_16, cmyk.data(), displayPath, TYPE_RGBA_16,
                                                  TYPE_RGBA_16, rendered.data(), cmyk.size() / 4);
}

TEST_F(CPURenderer, GridNodesAgreeWithLittleCMS)
{
    // Every node of the 16-point grid: 256 x 256 pixels.
    const std::vector<uint16_t> cmyk = lumivane_test::cmykGridNodes(16);
    const std::vector<uint16_t> rgb = render(cmyk, 256, 256, "(0,0)_0");
    const std::vector<double> dE = differences(mDisplayProfile, cmyk, rgb);
    const double worst = *std::max_element(dE.begin(), dE.end());
    EXPECT_LE(worst, 1.5);
}

TEST_F(CPURenderer, RandomPixelsAgreeWithLittleCMS)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> value(0, 65535);
    std::vector<uint16_t> cmyk(100 * 100 * 4);
    for (uint16_t& v : cmyk)
        v = uint16_t(value(random));
    const std::vector<uint16_t> rgb = render(cmyk, 100, 100, "(1,0)_0");
    const auto dE = lumivane_test::summarise(differences(mDisplayProfile, cmyk, rgb));
    EXPECT_LE(dE.mean, 1.5);
    EXPECT_LE(dE.p95, 3.0);
}

TEST_F(CPURenderer, RepeatedPixelsMatchAFullConversion)
{
    // A flat run and the same colour between other colours convert alike.
    std::vector<uint16_t> cmyk;
    const uint16_t colours[3][4] = {{20000, 30000, 1000, 5000}, {0, 65535, 65535, 0}, {20000, 30000, 1000, 5000}};
    for (int x = 0; x < 8; ++x)
        for (uint16_t v : colours[x < 6 ? 0 : x == 6 ? 1 : 2])
            cmyk.push_back(v);
    const std::vector<uint16_t> rgb = render(cmyk, 8, 1, "(2,0)_0");
    for (int x = 1; x < 8; ++x) {
        if (x == 6)
            continue;
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(rgb[4 * x + c], rgb[c]) << x;
    }
    EXPECT_NE(rgb[4 * 6 + 1], rgb[1]);
}

// Integer tiles to 8- or 16-bit display RGB take the renderer's dedicated CMYK loop; a
// float output takes the general per-pixel pipeline, which writes the correction table's
// 16-bit values unrounded. Both must give the same colours, for random pixels and for runs
// of repeated ones, with the gamut warning and with a channel hidden.
TEST_F(CPURenderer, CMYKLoopGivesTheGeneralPipelinesColours)
{
    constexpr int32_t kWidth = 64, kHeight = 48;
    std::mt19937 random(11);
    std::vector<uint16_t> cmyk(size_t(kWidth) * kHeight * 4);
    for (size_t i = 0; i < cmyk.size(); i += 4) {
        const bool repeat = i > 0 && (i / 4) % 7 < 3; // runs of the pixel before
        for (size_t c = 0; c < 4; ++c)
            cmyk[i + c] = repeat ? cmyk[i - 4 + c] : uint16_t(random());
    }
    const auto renderInto = [&](const Bitmap& tile, uint32_t bits) {
        auto out = std::make_unique<Bitmap>();
        out->setData(kWidth, kHeight, 4, bits, nullptr, true);
        mRenderer->deleteCacheForTileWithID("(5,0)_0");
        EXPECT_TRUE(mRenderer->setBitmapForTileWithID(tile, "(5,0)_0"));
        Bitmap* output = out.get();
        EXPECT_TRUE(mRenderer->renderTileWithIDIntoBitmap("(5,0)_0", &output, false));
        return out;
    };
    struct Case {
        uint32_t inputBits;
        bool gamutCheck;
        uint32_t channels;
    };
    for (const Case& k : {Case{16, false, 0xF}, Case{16, true, 0xF}, Case{8, false, 0xF}, Case{8, true, 0xB}}) {
        SCOPED_TRACE(::testing::Message()
                     << k.inputBits << "-bit input, gamut check " << k.gamutCheck << ", channels " << k.channels);
        mRenderer->mGamutCheck = k.gamutCheck;
        mRenderer->setViewChannels(k.channels);
        Bitmap tile;
        tile.setData(kWidth, kHeight, 4, k.inputBits, nullptr, true);
        tile.channelCount = 4;
        tile.colorType = 5;
        for (size_t i = 0; i < cmyk.size(); ++i) {
            if (k.inputBits == 8)
                tile.data[i] = uint8_t(cmyk[i] >> 8);
            else
                std::memcpy(tile.data + 2 * i, &cmyk[i], 2);
        }
        const auto general = renderInto(tile, 32);
        const auto wide = renderInto(tile, 16);
        const auto narrow = renderInto(tile, 8);
        int32_t mismatches = 0;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                for (int32_t c = 0; c < 3; ++c) {
                    float expected;
                    std::memcpy(&expected, general->data + size_t(y) * general->rowBytes + 16 * size_t(x) + 4 * c, 4);
                    uint16_t sample;
                    std::memcpy(&sample, wide->data + size_t(y) * wide->rowBytes + 8 * size_t(x) + 2 * c, 2);
                    const uint8_t byte = narrow->data[size_t(y) * narrow->rowBytes + 4 * size_t(x) + size_t(c)];
                    if (float(sample) != expected || byte != uint8_t(uint32_t(expected) >> 8))
                        ++mismatches;
                }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST_F(CPURenderer, VisibilityGamutWarningAndLab)
{
    // All channels hidden: the paper.
    mRenderer->setViewChannels(0u);
    const std::vector<uint16_t> ink = {40000, 20000, 10000, 30000};
    const std::vector<uint16_t> paper = render(ink, 1, 1, "(3,0)_0");
    mRenderer->setViewChannels(0xFFFFFFFFu);
    const std::vector<uint16_t> blank = render({0, 0, 0, 0}, 1, 1, "(4,0)_0");
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(paper[c], blank[c]);
    EXPECT_EQ(paper[3], 65535);

    // The gamut warning leaves an in-gamut grey alone.
    mRenderer->mGamutCheck = true;
    const std::vector<uint16_t> grey = render({0, 0, 0, 30000}, 1, 1, "(5,0)_0");
    EXPECT_FALSE(grey[0] == 0 && grey[1] == 65535 && grey[2] == 0);
    mRenderer->mGamutCheck = false;

    // CIELAB output of the paper: L at full scale (not wrapped round past it), a and b near
    // 0 (or just below, stored as 1 + value).
    const std::vector<uint16_t> lab = render({0, 0, 0, 0}, 1, 1, "(6,0)_0", true);
    EXPECT_GT(lab[0], 0.9 * 65535);
    for (int c : {1, 2})
        EXPECT_TRUE(lab[c] < 0.05 * 65535 || lab[c] > 0.95 * 65535) << lab[c];
}

TEST_F(CPURenderer, GamutWarningPaintsOutOfRangeColoursGreen)
{
    // Doubling the display matrix puts the paper at RGB 2: outside the display.
    for (float& m : mRenderer->mSpotColor->mXYZ2RGB)
        m *= 2;
    // Green is (0, 1, 0) through the display's correction curves.
    const Bitmap* lut = mRenderer->mSpotColor->getRGB2RGBLut(nullptr);
    ASSERT_NE(lut, nullptr);
    const auto* entries = reinterpret_cast<const uint16_t*>(lut->data);
    const uint16_t zero = entries[0], full = entries[4 * 2047 + 1];
    struct Case {
        bool warn;
        uint16_t r, g, b;
    };
    int tile = 0;
    for (const Case& c : {Case{true, zero, full, zero}, Case{false, full, full, full}}) {
        SCOPED_TRACE(c.warn);
        mRenderer->mGamutCheck = c.warn;
        const std::vector<uint16_t> rgb = render({0, 0, 0, 0}, 1, 1, "(10," + std::to_string(tile++) + ")_0");
        EXPECT_EQ(rgb[0], c.r);
        EXPECT_EQ(rgb[1], c.g);
        EXPECT_EQ(rgb[2], c.b);
        EXPECT_EQ(rgb[3], 65535);
    }
}

TEST_F(CPURenderer, SingleChannelReadsTheGreyRamp)
{
    ASSERT_TRUE(mRenderer->setSingleChannelProfileWithPath("/usr/share/color/icc/ghostscript/default_gray.icc"));
    ASSERT_TRUE(mRenderer->setProfileWithPathAndID(kCMYKProfile, 1, "default_cmyk.icc_rel", true));
    mRenderer->setViewChannels(1u << 1); // magenta alone
    ASSERT_TRUE(mRenderer->mSingleChannelShown);
    // Zero ink reads the ramp's last column (its white), full ink column 5, near black;
    // the other channels' values do not count.
    const std::vector<uint16_t> rgb = render({65535, 0, 65535, 65535, 0, 65535, 0, 0}, 2, 1, "(7,0)_0");
    for (int c = 0; c < 3; ++c) {
        EXPECT_GT(rgb[c], 0.9 * 65535) << c;
        EXPECT_LT(rgb[4 + c], 0.25 * 65535) << c;
    }
    // A channel the tile does not have: white, without a conversion.
    mRenderer->setViewChannels(1u << 6);
    mRenderer->mSingleChannelShown = true;
    const std::vector<uint16_t> absent = render({0, 65535, 0, 0}, 1, 1, "(7,1)_0");
    EXPECT_EQ(absent[0], 65535);
    EXPECT_EQ(absent[1], 65535);
}

TEST_F(CPURenderer, RefusesWhatItCannotConvert)
{
    Bitmap* none = nullptr;
    EXPECT_FALSE(mRenderer->renderTileWithIDIntoBitmap("(9,9)_0", &none, false));
    Bitmap out;
    out.setData(4, 4, 4, 16, nullptr, true);
    Bitmap* output = &out;
    EXPECT_FALSE(mRenderer->renderTileWithIDIntoBitmap("(9,9)_0", &output, false)); // not cached

    // A wrong output size leaves the output untouched.
    Bitmap tile;
    tile.setData(2, 2, 4, 16, nullptr, true);
    tile.channelCount = 4;
    tile.colorType = 5;
    ASSERT_TRUE(mRenderer->setBitmapForTileWithID(tile, "(8,8)_0"));
    std::memset(out.data, 0x5a, size_t(out.byteCount));
    EXPECT_FALSE(mRenderer->renderTileWithIDIntoBitmap("(8,8)_0", &output, false));
    EXPECT_EQ(out.data[0], 0x5a);

    // The single-channel view without its ramp fails the tile.
    Bitmap small;
    small.setData(2, 2, 4, 16, nullptr, true);
    Bitmap* smallOutput = &small;
    std::memset(small.data, 0x5a, size_t(small.byteCount));
    mRenderer->mSingleChannelShown = true;
    mRenderer->setViewChannels(1u);
    mRenderer->mSingleChannelShown = true;
    EXPECT_FALSE(mRenderer->renderTileWithIDIntoBitmap("(8,8)_0", &smallOutput, false));
    EXPECT_EQ(small.data[0], 0x5a);
}

} // namespace
