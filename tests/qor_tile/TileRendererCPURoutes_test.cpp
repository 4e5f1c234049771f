// The CPU renderer's other routes: channel order and visibility, transfer curves, CMYK with
// spot inks through the spectral overprint model (shipped spectral profile), spot-only
// tiles, and n-colour tiles through a generated six-colour profile against Little CMS.
#include "Profiling/CollectData.h"
#include "Profiling/spectral.h"
#include "SpotFixtures.h"
#include "qor_2D/Bitmap.h"
#include "qor_tile/SpotColor.h"
#include "qor_tile/TileRenderer_CPU.h"
#include "support/colourOracle.h"
#include "support/testSupport.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kDisplay = 0x5151;
const std::string kGhostscript = "/usr/share/color/icc/ghostscript/";

using spot_fixtures::kxsPath;
using spot_fixtures::writeLabProfileWithWhite;
using spot_fixtures::writeSpotLibrary;

int32_t sixColourSampler(const cmsUInt16Number in[], cmsUInt16Number out[], void*)
{
    // Paper at L 95; each ink darkens and pulls a and b its own way, inside real colours.
    const double pulls[6][3] = {{12, -20, -20}, {15, 35, -5}, {5, -5, 40}, {35, 0, 0}, {12, 25, 25}, {12, -25, 5}};
    return lumivane_test::sixInkLab(in, out, pulls);
}

std::string writeSixColourProfile(const fs::path& folder, int32_t grid = 5)
{
    return spot_fixtures::writeSixInkProfile(folder, grid, sixColourSampler, cmsSigAToB1Tag);
}

// CIELAB output of the renderer, decoded from 16-bit samples.
cmsCIELab decodeLab(const uint16_t* v)
{
    cmsCIELab lab{v[0] / 65535.0 * 100.0, v[1] / 65535.0 * 256.0, v[2] / 65535.0 * 256.0};
    if (lab.a >= 128)
        lab.a -= 256;
    if (lab.b >= 128)
        lab.b -= 256;
    return lab;
}

// Lab (D50) of a reflectance spectrum of 32 values in percent / 200.
cmsCIELab labOfSpectrum(const float* values)
{
    SPECTRUM s{400, 700, 10, {}};
    for (int i = 0; i < 31; ++i)
        s.values[i] = values[i] * 200.0;
    XYZCol xyz{};
    LABCol lab{};
    Spectral2XYZLAB(s, &xyz, &lab);
    return {lab.L, lab.a, lab.b};
}

class CPURoutes : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(mRoot.path() / "data");
        mRoot.pointFolders({"XDG_DATA_HOME"});
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        mDisplayProfile = (mRoot.path() / "display.icc").string();
        ASSERT_TRUE(cmsSaveProfileToFile(srgb, mDisplayProfile.c_str()));
        cmsCloseProfile(srgb);
        auto* engine = new SpotColor();
        ASSERT_TRUE(engine->checkNeedsComputeLUTs(mDisplayProfile.c_str()));
        ASSERT_TRUE(TileRenderer::SpotColorPool.store(engine, kDisplay));
        mRenderer = std::make_unique<TileRenderer_CPU>();
        ASSERT_TRUE(mRenderer->init(kDisplay));
    }
    void TearDown() override
    {
        mRenderer.reset();
        TileRenderer::XYZ_BitmapPool.cleanUp();
        TileRenderer::CMYK2Spectral_BitmapPool.cleanUp();
        TileRenderer::SpotColorPool.cleanUp();
    }

    // Renders one tile of `channels` interleaved samples (16 bits for four channels or
    // fewer, else 8) and returns the 16-bit output samples, or nothing when refused.
    std::vector<uint16_t> render(const std::vector<uint16_t>& samples, int32_t channels, int32_t width, bool lab,
                                 uint32_t colorType = Bitmap::kColorCMYK)
    {
        const int32_t height = int32_t(samples.size() / size_t(channels * width));
        Bitmap tile;
        tile.setData(width, height, channels, 16, nullptr, true);
        std::memcpy(tile.data, samples.data(), samples.size() * 2);
        tile.channelCount = channels;
        tile.colorType = colorType;
        const std::string id = "(" + std::to_string(mNextTile++) + ",0)_0";
        EXPECT_TRUE(mRenderer->setBitmapForTileWithID(tile, id.c_str()));
        Bitmap out;
        out.setData(width, height, 4, 16, nullptr, true);
        Bitmap* output = &out;
        if (!mRenderer->renderTileWithIDIntoBitmap(id.c_str(), &output, lab))
            return {};
        std::vector<uint16_t> result(size_t(width) * height * 4);
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(&result[size_t(y) * width * 4], out.data + size_t(y) * out.rowBytes, size_t(width) * 8);
        return result;
    }

    lumivane_test::TempDir mRoot;
    std::string mDisplayProfile;
    std::unique_ptr<TileRenderer_CPU> mRenderer;
    int mNextTile = 0;
};

TEST(ReorderBitmap, LettersPickChannels)
{
    struct Case {
        const char* order;
        int32_t channels;
        uint32_t bits;
        std::vector<int32_t> extra;
        std::vector<int32_t> expected; // source channel per position, -1 for zero
    };
    const Case cases[] = {
        {"abcd", 4, 8, {}, {0, 1, 2, 3}},           {"b.a", 3, 8, {}, {1, -1, 0}},
        {"dcba", 4, 16, {}, {3, 2, 1, 0}}, // whole 16-bit samples move
        {"abcz", 4, 8, {}, {0, 1, 2, -1}}, // a letter past the source's channels
        {"cabde", 3, 8, {3, 4}, {2, 0, 1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        Bitmap source;
        source.setData(3, 2, c.channels, c.bits, nullptr, true);
        source.channelCount = c.channels;
        const int32_t bytes = int32_t(c.bits / 8);
        for (int32_t p = 0; p < 6; ++p)
            for (int32_t ch = 0; ch < c.channels; ++ch) {
                const uint16_t v = uint16_t(0x1100 * (ch + 1) + p + 1);
                uint8_t* at = source.data + size_t(p / 3) * source.rowBytes + size_t(p % 3) * source.bytesPerPixel +
                              size_t(ch * bytes);
                if (bytes == 1)
                    *at = uint8_t(v);
                else
                    std::memcpy(at, &v, 2);
            }
        std::unique_ptr<Bitmap> result(TileRenderer_CPU::reorderBitmap(source, c.order, c.extra));
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->samplesPerPixel, c.channels + int32_t(c.extra.size()));
        EXPECT_EQ(result->channelCount, result->samplesPerPixel);
        EXPECT_EQ(result->bitsPerSample, c.bits);
        for (int32_t p = 0; p < 6; ++p)
            for (size_t pos = 0; pos < c.expected.size(); ++pos) {
                const uint8_t* at = result->data + size_t(p / 3) * result->rowBytes +
                                    size_t(p % 3) * result->bytesPerPixel + pos * size_t(bytes);
                uint16_t got = *at;
                if (bytes == 2)
                    std::memcpy(&got, at, 2);
                const int32_t from = c.expected[pos];
                const auto want = uint16_t(from < 0 ? 0 : 0x1100 * (from + 1) + p + 1);
                EXPECT_EQ(got, bytes == 1 ? uint16_t(want & 0xFF) : want) << p << " " << pos;
            }
    }
}

TEST_F(CPURoutes, ChannelOrderVisibilityAndTransferCurves)
{
    ASSERT_TRUE(mRenderer->setProfileWithPathAndID(kGhostscript + "default_cmyk.icc", 1, "cmyk_rel", true));
    const std::vector<uint16_t> pixel = {50000, 10000, 30000, 5000};
    const auto swapped = [&](std::array<int, 4> from) {
        std::vector<uint16_t> v(4);
        for (int i = 0; i < 4; ++i)
            v[size_t(i)] = from[size_t(i)] < 0 ? 0 : pixel[size_t(from[size_t(i)])];
        return v;
    };
    const std::vector<uint16_t> plain = render(pixel, 4, 1, false);
    ASSERT_FALSE(plain.empty());

    // Identity transfer curves change nothing; a curve that removes cyan equals a tile
    // without cyan.
    Bitmap curves;
    curves.setData(256, 1, 4, 16, nullptr, true);
    auto* entries = reinterpret_cast<uint16_t*>(curves.data);
    for (int col = 0; col < 256; ++col)
        for (int c = 0; c < 4; ++c)
            entries[4 * col + c] = uint16_t(col * 257);
    ASSERT_TRUE(mRenderer->setCMYKTransformMap(curves));
    const std::vector<uint16_t> identity = render(pixel, 4, 1, false);
    for (int col = 0; col < 256; ++col)
        entries[4 * col] = 0;
    ASSERT_TRUE(mRenderer->setCMYKTransformMap(curves));
    const std::vector<uint16_t> noCyanCurve = render(pixel, 4, 1, false);
    mRenderer->mCMYKTransformMap.reset();

    struct Case {
        const char* what;
        std::string order;
        uint32_t shown;
        std::vector<uint16_t> result, expected;
    };
    std::vector<Case> cases;
    // Curves are read at 256 steps: the identity curve quantises the input.
    std::vector<uint16_t> quantised = pixel;
    for (uint16_t& v : quantised)
        v = uint16_t(v / 256 * 257);
    cases.push_back({"identity curves", "", 0xF, identity, render(quantised, 4, 1, false)});
    quantised[0] = 0;
    cases.push_back({"curve without cyan", "", 0xF, noCyanCurve, render(quantised, 4, 1, false)});
    for (Case c : {Case{"order dcba", "dcba", 0xF, {}, render(swapped({3, 2, 1, 0}), 4, 1, false)},
                   Case{"order badc", "badc", 0xF, {}, render(swapped({1, 0, 3, 2}), 4, 1, false)},
                   Case{"black hidden", "", 0x7, {}, render(swapped({0, 1, 2, -1}), 4, 1, false)},
                   Case{"all hidden: the paper", "", 0x0, {}, render({0, 0, 0, 0}, 4, 1, false)}}) {
        mRenderer->mChannelLayout = c.order;
        mRenderer->setViewChannels(c.shown);
        c.result = render(pixel, 4, 1, false);
        mRenderer->mChannelLayout.clear();
        mRenderer->setViewChannels(0xFFFFFFFFu);
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.result.size(), 4u);
        ASSERT_EQ(c.expected.size(), 4u);
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_EQ(c.result[size_t(ch)], c.expected[size_t(ch)]) << ch;
    }
    EXPECT_NE(noCyanCurve[0], plain[0]);
}

TEST_F(CPURoutes, NColourTilesAgreeWithLittleCMS)
{
    const std::string six = writeSixColourProfile(mRoot.path());
    ASSERT_TRUE(mRenderer->setProfileWithPathAndID(six, 1, "six_rel", true));
    ASSERT_EQ(mRenderer->mProfileKind, 7);
    mRenderer->mChannelIndices = {0, 1, 2, 3, 0, 1}; // the profile covers spots 0 and 1

    std::mt19937 random(11);
    std::uniform_int_distribution<int> value(0, 255);
    constexpr int kPixels = 2000;
    std::vector<uint16_t> samples(kPixels * 6);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = uint16_t(i % 6 >= 4 && i % 12 < 6 ? 0 : value(random)); // every other pixel without spots
    // The cache keeps multi-channel tiles at 8 bits: hand the renderer 8-bit values.
    std::vector<uint16_t> wide(samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        wide[i] = uint16_t(samples[i] * 257);
    const std::vector<uint16_t> rendered = render(wide, 6, 100, true, Bitmap::kColorCMYKSpots);
    ASSERT_EQ(rendered.size(), size_t(kPixels) * 4);

    cmsHPROFILE profile = cmsOpenProfileFromFile(six.c_str(), "r");
    std::vector<cmsCIELab> expected;
    {
        const lumivane_test::LabOracle toLab(profile, TYPE_CMYK6_16, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
        cmsCloseProfile(profile);
        ASSERT_TRUE(toLab);
        std::vector<uint16_t> scaled(samples.size());
        for (size_t i = 0; i < samples.size(); ++i)
            scaled[i] = uint16_t(std::lround(samples[i] * 257 * 0.996)); // visible channels count 0.996
        expected = toLab.labs(scaled.data(), kPixels);
    }

    std::vector<double> dE;
    for (int p = 0; p < kPixels; ++p)
        dE.push_back(lumivane_test::deltaE2000(decodeLab(&rendered[size_t(p) * 4]), expected[size_t(p)]));
    // The map holds XYZ on a five-point grid, so between nodes it departs a little from a
    // profile that interpolates in Lab.
    const auto summary = lumivane_test::summarise(dE);
    EXPECT_LE(summary.mean, 1.5);
    EXPECT_LE(summary.p95, 3.0);

    // Hiding the spots gives the CMYK part alone.
    mRenderer->setViewChannels(0xFu);
    const std::vector<uint16_t> hidden = render({40000, 0, 0, 0, 65535, 65535}, 6, 1, true, Bitmap::kColorCMYKSpots);
    const std::vector<uint16_t> none = render({40000, 0, 0, 0, 0, 0}, 6, 1, true, Bitmap::kColorCMYKSpots);
    ASSERT_EQ(hidden.size(), 4u);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(hidden[size_t(c)], none[size_t(c)]);
}

TEST_F(CPURoutes, SixColourDisplayPixelsStayNearLittleCMS)
{
    // A table of 10 points, the common one, whose map the renderer makes on fewer: the
    // display pixels of the n-colour loop against Little CMS converting in floating point,
    // in 8-bit display levels (the farthest of each pixel's three channels). Between the
    // map's nodes XYZ departs a little from a table that interpolates in Lab.
    const std::string six = writeSixColourProfile(mRoot.path(), 10);
    ASSERT_TRUE(mRenderer->setProfileWithPathAndID(six, 1, "six10_rel", true));
    ASSERT_EQ(mRenderer->mProfileKind, 7);
    mRenderer->mChannelIndices = {0, 1, 2, 3, 0, 1};

    std::mt19937 random(23);
    std::uniform_int_distribution<int> value(0, 255);
    constexpr int kWidth = 100, kPixels = 20000;
    // The cache keeps multi-channel tiles at 8 bits: 8-bit values for both sides.
    std::vector<uint16_t> samples(size_t(kPixels) * 6);
    std::vector<double> percent(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        const int v = value(random);
        samples[i] = uint16_t(v * 257);
        percent[i] = v * 100.0 / 255.0;
    }
    const std::vector<uint16_t> rendered = render(samples, 6, kWidth, false, Bitmap::kColorCMYKSpots);
    ASSERT_EQ(rendered.size(), size_t(kPixels) * 4);

    cmsHPROFILE profile = cmsOpenProfileFromFile(six.c_str(), "r");
    cmsHPROFILE display = cmsOpenProfileFromFile(mDisplayProfile.c_str(), "r");
    constexpr cmsUInt32Number kSixColourDouble = FLOAT_SH(1) | COLORSPACE_SH(PT_MCH6) | CHANNELS_SH(6) | BYTES_SH(0);
    cmsHTRANSFORM transform = cmsCreateTransform(profile, kSixColourDouble, display, TYPE_RGB_DBL,
                                                 INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    cmsCloseProfile(profile);
    cmsCloseProfile(display);
    ASSERT_NE(transform, nullptr);
    std::vector<double> expected(size_t(kPixels) * 3);
    cmsDoTransform(transform, percent.data(), expected.data(), kPixels);
    cmsDeleteTransform(transform);

    std::vector<double> levels;
    for (size_t p = 0; p < size_t(kPixels); ++p) {
        double farthest = 0;
        for (size_t c = 0; c < 3; ++c)
            farthest = std::max(
                farthest, std::abs(rendered[4 * p + c] / 257.0 - std::clamp(expected[3 * p + c], 0.0, 1.0) * 255.0));
        levels.push_back(farthest);
    }
    const auto summary = lumivane_test::summarise(levels);
    EXPECT_LE(summary.mean, 1.35);
    EXPECT_LE(summary.p95, 2.2);
    EXPECT_LE(summary.maximum, 7.0);
}

class SpectralSpots : public CPURoutes {
protected:
    void SetUp() override
    {
        CPURoutes::SetUp();
        ASSERT_TRUE(fs::exists(kxsPath()));
        mLibrary = writeSpotLibrary(mRoot.path());
    }
    // The spot data the renderer was built from: the solid of `label` printed on the
    // chain's paper.
    cmsCIELab solidOnPaper(const std::string& label)
    {
        int32_t error = 0;
        std::unique_ptr<Bitmap> grid(mRenderer->mSpotColor->GetSpotDataWithLabel(
            label, mLibrary, mRenderer->mPaperWhiteSpectrum.data(), mRenderer->mFullInkSpectrum.data(), 0.0f, error));
        EXPECT_NE(grid, nullptr) << error;
        if (!grid)
            return {};
        const auto* values = reinterpret_cast<const float*>(grid->data);
        return labOfSpectrum(values + 32 * 31); // row 0 (on paper), column 31 (solid)
    }
    std::string mLibrary;
};

TEST_F(SpectralSpots, CMYKAndTwoSpotsThroughTheOverprintModel)
{
    const fs::path kxs = mRoot.path() / "KXS.icc";
    fs::copy_file(kxsPath(), kxs);
    ASSERT_TRUE(mRenderer->setProfileWithPathAndID(kxs.string(), 1, "KXS_rel", false));
    ASSERT_EQ(mRenderer->mProfileKind, 5);
    ASSERT_TRUE(mRenderer->setSpots(mLibrary, {"WarmRed", "CoolBlue"}, false));
    mRenderer->mChannelNames = {"Cyan", "Magenta", "Yellow", "Black", "WarmRed", "CoolBlue"};

    // Pixels: paper; each spot solid; half of the first; the first over full black; the
    // first again after a run (the repeat shortcut keeps the spot bands apart).
    const std::vector<uint16_t> pixels = {0, 0,   0, 0, 0, 0, 0,   0,   0, 0, 255, 0, 0, 0,   0, 0, 0, 255, 0, 0,   0,
                                          0, 128, 0, 0, 0, 0, 255, 255, 0, 0, 0,   0, 0, 255, 0, 0, 0, 0,   0, 255, 0};
    std::vector<uint16_t> wide(pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i)
        wide[i] = uint16_t(pixels[i] * 257);
    const std::vector<uint16_t> out = render(wide, 6, 7, true, Bitmap::kColorCMYKSpots);
    ASSERT_EQ(out.size(), 28u);
    cmsCIELab lab[7];
    for (int p = 0; p < 7; ++p)
        lab[p] = decodeLab(&out[size_t(p) * 4]);

    // The paper pixel takes the plain route: the same as a CMYK tile of zero ink.
    const std::vector<uint16_t> plainPaper = render({0, 0, 0, 0}, 4, 1, true);
    ASSERT_EQ(plainPaper.size(), 4u);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(out[size_t(c)], plainPaper[size_t(c)], 1) << c;

    // Each solid reproduces its spot's data on this paper.
    const cmsCIELab red = solidOnPaper("WarmRed"), blue = solidOnPaper("CoolBlue");
    EXPECT_LE(lumivane_test::deltaE2000(lab[1], red), 2.0) << lab[1].L << " " << lab[1].a << " " << lab[1].b;
    EXPECT_LE(lumivane_test::deltaE2000(lab[2], blue), 2.0) << lab[2].L << " " << lab[2].a << " " << lab[2].b;
    EXPECT_GT(lab[1].a, 20);
    EXPECT_LT(lab[2].b, -20);
    // Half a tint lies between paper and solid; black under the spot darkens it.
    EXPECT_LT(lab[3].L, lab[0].L);
    EXPECT_GT(lab[3].L, lab[1].L);
    EXPECT_LT(lab[4].L, lab[1].L - 20);
    // The same spot after other pixels converts alike.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(out[size_t(24 + c)], out[size_t(4 + c)]) << c;

    // A hidden spot prints no ink.
    mRenderer->setViewChannels(0xFFFFFFFFu & ~(1u << 4));
    const std::vector<uint16_t> hidden = render({0, 0, 0, 0, 65535, 0}, 6, 1, true, Bitmap::kColorCMYKSpots);
    ASSERT_EQ(hidden.size(), 4u);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(hidden[size_t(c)], out[size_t(c)], 1) << c;
}

TEST_F(SpectralSpots, SpotOnlyTilesReadEveryChannelAsASpot)
{
    const std::string profile = writeLabProfileWithWhite(mRoot.path(), 88.0);
    ASSERT_TRUE(mRenderer->setProfileWithPathAndID(profile, 1, "spots_rel", false));
    ASSERT_EQ(mRenderer->mProfileKind, 6);
    ASSERT_TRUE(mRenderer->setSpots(mLibrary, {"WarmRed", "CoolBlue"}, false));

    // Two spot channels: none, the first solid, the second solid.
    const std::vector<uint16_t> out = render({0, 0, 65535, 0, 0, 65535}, 2, 3, true, Bitmap::kColorUnspecified);
    ASSERT_EQ(out.size(), 12u);
    const cmsCIELab paper = decodeLab(&out[0]), first = decodeLab(&out[4]), second = decodeLab(&out[8]);
    // The unprinted pixel is the white of the profile's spectrum (88 % flat).
    EXPECT_NEAR(paper.L, 116 * std::cbrt(0.88) - 16, 1.5);
    EXPECT_NEAR(paper.a, 0, 1.0);
    EXPECT_NEAR(paper.b, 0, 1.0);
    const cmsCIELab red = solidOnPaper("WarmRed"), blue = solidOnPaper("CoolBlue");
    EXPECT_LE(lumivane_test::deltaE2000(first, red), 2.0) << first.L << " " << first.a << " " << first.b;
    EXPECT_LE(lumivane_test::deltaE2000(second, blue), 2.0) << second.L << " " << second.a << " " << second.b;

    // The channels of a spot-only tile are its spots: hiding channel 0 hides the first.
    mRenderer->setViewChannels(0xFFFFFFFEu);
    const std::vector<uint16_t> hidden = render({0, 0, 65535, 0, 0, 65535}, 2, 3, true, Bitmap::kColorUnspecified);
    ASSERT_EQ(hidden.size(), 12u);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(hidden[size_t(4 + c)], out[size_t(c)]) << c;
        EXPECT_EQ(hidden[size_t(8 + c)], out[size_t(8 + c)]) << c;
    }
}

TEST_F(SpectralSpots, SpotInkWithoutTheSpectralMapFailsTheTile)
{
    const fs::path kxs = mRoot.path() / "KXS.icc";
    fs::copy_file(kxsPath(), kxs);
    ASSERT_TRUE(mRenderer->setProfileWithPathAndID(kxs.string(), 1, "KXS_rel", false));
    ASSERT_TRUE(mRenderer->setSpots(mLibrary, {"WarmRed"}, false));
    // The spectral map leaves the pool (as in the hybrid renderer's multichannel case).
    TileRenderer::CMYK2Spectral_BitmapPool.cleanUp();
    mRenderer->mHoldsSpectralMap = false;
    EXPECT_TRUE(render({0, 0, 0, 0, 65535}, 5, 1, false, Bitmap::kColorCMYKSpots).empty());
    // Without spot ink the tile converts.
    EXPECT_FALSE(render({0, 0, 0, 0, 0}, 5, 1, false, Bitmap::kColorCMYKSpots).empty());
}

} // namespace
