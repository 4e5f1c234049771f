// Profile maps and spots of the renderer base, over a colour engine that answers small
// known maps: where the maps come from (pool, cache folder, engine), what kind of chain
// they make, which content they are keyed by, and the spot bitmap with its cache files.
#include "qor_tile/SpotColor.h"
#include "qor_tile/SpectralWeightsLUT.h"
#include "qor_tile/TileRenderer.h"
#include "plainRenderer.h"
#include "Profiling/iccMD5.h"
#include "Profiling/spectral.h"
#include "qor_2D/Bitmap.h"
#include "qor_2D/TIFFInput.h"
#include "qor_2D/TIFFOutput.h"
#include "support/testSupport.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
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

constexpr uint32_t kDisplay = 0x2A;

using tile_test::PlainRenderer;

// A mark of a file's bytes in 0..1, so that maps tell which profile content they came from.
float contentMark(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return float(std::hash<std::string>{}(bytes) % 1000) / 1000.0f;
}

// The spectral maps the engine makes: band b of grid point (x, y) of a map marked m.
float spectralValue(float mark, int32_t x, int32_t y, int32_t width, int32_t band)
{
    return mark * 0.5f + float(band) * 0.01f + float(x + y * width) * 0.0001f;
}

Bitmap* newSpectralMap(int32_t width, int32_t height, float mark)
{
    auto* map = new Bitmap();
    map->setData(width, height, 32, 32, nullptr, true);
    map->colorType = Bitmap::kColorSpectral;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            auto* pixel = reinterpret_cast<float*>(map->data + size_t(y) * map->rowBytes + size_t(x) * 128);
            for (int b = 0; b < 32; ++b)
                pixel[b] = spectralValue(mark, x, y, width, b);
        }
    return map;
}

// Spot spectra: 32 tint steps by 35 rows. Rows 0 and 1 fall with the tint, row 2 rises.
float spotValue(float base, int32_t row, int32_t step, int32_t band)
{
    switch (row) {
    case 0: return base - 0.01f * float(step) + 0.001f * float(band);
    case 1: return base - 0.005f * float(step);
    case 2: return 0.3f + 0.02f * float(step);
    default: return base + 0.001f * float(row);
    }
}

class FakeEngine : public SpotColor {
public:
    struct Shape {
        int32_t width = 256;
        int32_t height = 256;
        int32_t channels = 0;
        int32_t gridPoints = 0;
    };
    Shape xyzShape;
    bool offerSpectral = false; // a spectral map when one is wanted, as spectral profiles give
    int32_t spectralWidth = 16;
    int32_t spectralHeight = 16;
    int32_t xyzCalls = 0;
    int32_t spectralCalls = 0; // calls that wanted a spectral map
    int32_t fromXYZCalls = 0;
    std::vector<std::string> spotLabels;
    std::vector<std::string> unknownSpots;
    std::vector<std::array<float, 32>> spotPapers;
    std::vector<std::array<float, 3>> whiteXYZs;
    std::vector<std::string> paperWhiteProfiles;

    bool getDeviceRGBForXYZ(const float xyz[3], float& r, float& g, float& b) override
    {
        whiteXYZs.push_back({xyz[0], xyz[1], xyz[2]});
        r = 0.25f;
        g = 0.5f;
        b = 0.75f;
        return true;
    }

    bool getDeviceRGBForPaperWhiteFromProfile(const char* path, float& r, float& g, float& b) override
    {
        paperWhiteProfiles.push_back(path);
        r = g = b = 0.9f;
        return true;
    }

    Bitmap* GetDataFromPrinterProfile(const char* path, int32_t, const char*, bool spectralWanted, int32_t& channels,
                                      int32_t& gridPoints, int32_t& error) override
    {
        channels = xyzShape.channels;
        gridPoints = xyzShape.gridPoints;
        error = 0;
        const float mark = contentMark(path);
        if (spectralWanted) {
            ++spectralCalls;
            if (offerSpectral)
                return newSpectralMap(spectralWidth, spectralHeight, mark);
        }
        ++xyzCalls;
        auto* map = new Bitmap();
        map->setData(xyzShape.width, xyzShape.height, 4, 16, nullptr, true);
        map->colorType = Bitmap::kColorITULab;
        auto* samples = reinterpret_cast<uint16_t*>(map->data);
        for (size_t i = 0; i < size_t(map->byteCount) / 2; ++i)
            samples[i] = uint16_t(mark * 65535.0f);
        return map;
    }

    Bitmap* newSpectralBitmapFromXYZ(const Bitmap& xyz, int32_t, const std::string&, int32_t& error) override
    {
        ++fromXYZCalls;
        error = 0;
        return newSpectralMap(spectralWidth, spectralHeight,
                              float(reinterpret_cast<const uint16_t*>(xyz.data)[0]) / 65535.0f);
    }

    Bitmap* GetSpotDataWithLabel(const std::string& label, const std::string&, const float paperWhite[32], const float*,
                                 float, int32_t& error) override
    {
        spotLabels.push_back(label);
        std::array<float, 32> paper{};
        std::memcpy(paper.data(), paperWhite, sizeof(float) * 32);
        spotPapers.push_back(paper);
        for (const std::string& unknown : unknownSpots)
            if (unknown == label) {
                error = 17;
                return nullptr;
            }
        error = 0;
        const float base = 0.6f + 0.01f * float(label.size() % 10);
        auto* data = new Bitmap();
        data->setData(32, 35, 32, 32, nullptr, true);
        data->colorType = Bitmap::kColorSpectral;
        for (int32_t row = 0; row < 35; ++row)
            for (int32_t step = 0; step < 32; ++step) {
                auto* pixel = reinterpret_cast<float*>(data->data + size_t(row) * data->rowBytes + size_t(step) * 128);
                for (int b = 0; b < 32; ++b)
                    pixel[b] = spotValue(base, row, step, b);
            }
        return data;
    }
};

// An RGB matrix/TRC profile; the gamma decides its content.
void writeProfile(const fs::path& path, double gamma)
{
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 6504);
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    fs::create_directories(path.parent_path());
    cmsUInt32Number size = 0;
    ASSERT_TRUE(cmsSaveProfileToMem(profile, nullptr, &size));
    std::vector<char> bytes(size);
    ASSERT_TRUE(cmsSaveProfileToMem(profile, bytes.data(), &size));
    cmsCloseProfile(profile);
    cmsFreeToneCurve(curve);
    // A fixed creation date: profiles of one gamma written in different seconds are the
    // same content.
    std::fill(bytes.begin() + 24, bytes.begin() + 36, char(0));
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// The 32 bands of grid point (x, y) read back from a four-band planar map.
std::array<float, 32> planarSpectrum(const Bitmap& planar, int32_t x, int32_t y)
{
    std::array<float, 32> out{};
    const int32_t width = planar.width / 8;
    for (int k = 0; k < 8; ++k) {
        const auto* pixel =
            reinterpret_cast<const float*>(planar.data + size_t(y) * planar.rowBytes + size_t(x + k * width) * 16);
        for (int b = 0; b < 4; ++b)
            out[size_t(4 * k + b)] = pixel[b];
    }
    return out;
}

class ProfileMapsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mRoot.pointFolders({"XDG_DATA_HOME"});
        mEngine = new FakeEngine();
        ASSERT_TRUE(TileRenderer::SpotColorPool.store(mEngine, kDisplay));
        mProfile = mRoot.path() / "profiles" / "Coated.icc";
        writeProfile(mProfile, 2.2);
        gDontUseCachedSpectralBitmapFromFile = true;
    }
    void TearDown() override
    {
        // Every renderer gave its map references back.
        EXPECT_EQ(TileRenderer::XYZ_BitmapPool.size(), 0u);
        EXPECT_EQ(TileRenderer::CMYK2Spectral_BitmapPool.size(), 0u);
        TileRenderer::XYZ_BitmapPool.cleanUp();
        TileRenderer::CMYK2Spectral_BitmapPool.cleanUp();
        TileRenderer::SpotColorPool.cleanUp();
        gDontUseCachedSpectralBitmapFromFile = true;
    }
    std::unique_ptr<PlainRenderer> newRenderer()
    {
        auto renderer = std::make_unique<PlainRenderer>();
        EXPECT_TRUE(renderer->init(kDisplay));
        EXPECT_EQ(renderer->mSpotColor, mEngine);
        return renderer;
    }

    lumivane_test::TempDir mRoot;
    FakeEngine* mEngine = nullptr; // owned by the pool
    fs::path mProfile;
};

struct KindCase {
    const char* name;
    FakeEngine::Shape shape;
    bool skip;
    int32_t expectedKind;
    int32_t expectedChannels;
};

TEST_F(ProfileMapsTest, TheXYZMapDecidesTheKind)
{
    const std::vector<KindCase> cases = {
        {"CMYK", {256, 256, 0, 0}, false, 5, 4},
        {"CMYK without spectra", {256, 256, 0, 0}, true, 4, 4},
        {"RGB 256 x 16", {256, 16, 0, 0}, false, 2, 3},
        {"RGB 1024 x 32", {1024, 32, 0, 0}, true, 2, 3},
        {"grey", {256, 1, 0, 0}, false, 1, 1},
        {"grey 1024", {1024, 1, 0, 0}, true, 1, 1},
        {"spots only", {2, 5, 0, 0}, false, 6, 0},
        {"seven colours", {343, 49, 7, 7}, false, 8, 7},
        {"seven colours without spectra", {343, 49, 7, 7}, true, 7, 7},
    };
    int row = 0;
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        mEngine->xyzShape = c.shape;
        auto renderer = newRenderer();
        const std::string id = "Coated" + std::to_string(row++) + ".icc_rel";
        ASSERT_TRUE(renderer->setProfileWithPathAndID(mProfile.string(), 1, id, c.skip));
        EXPECT_EQ(renderer->mProfileID, id);
        EXPECT_EQ(renderer->mProfileKind, c.expectedKind);
        EXPECT_EQ(renderer->mAvailableChannels, (1u << c.expectedChannels) - 1u);
        EXPECT_EQ(renderer->mSingleChannelShown, c.expectedChannels == 1);
        const Bitmap* xyz = TileRenderer::XYZ_BitmapPool.peek(renderer->mProfileMapKey);
        ASSERT_NE(xyz, nullptr);
        EXPECT_EQ(xyz->lookupCode, c.shape.gridPoints * 256 + c.shape.channels);
        // A spectral map is kept exactly when one was wanted, in four-band planar form.
        const Bitmap* spectral = TileRenderer::CMYK2Spectral_BitmapPool.peek(renderer->mProfileMapKey);
        EXPECT_EQ(spectral != nullptr, !c.skip);
        if (spectral) {
            EXPECT_EQ(spectral->width, mEngine->spectralWidth * 8);
            EXPECT_EQ(spectral->samplesPerPixel, 4);
        }
        ASSERT_NE(renderer->mSpectralWeights, nullptr);
        EXPECT_EQ(renderer->mSpectralWeights->mWeightCount, 31);
    }
}

TEST_F(ProfileMapsTest, PooledMapsAreReusedWithoutTheDisk)
{
    gDontUseCachedSpectralBitmapFromFile = false; // the cache folder would be used if asked
    auto first = newRenderer();
    ASSERT_TRUE(first->setProfileWithPathAndID(mProfile.string(), 1, "Coated.icc_rel", false));
    const std::string cacheFile = first->profileCacheFileName();
    ASSERT_TRUE(fs::exists(cacheFile));
    fs::remove(cacheFile);
    const int32_t calls = mEngine->xyzCalls + mEngine->spectralCalls + mEngine->fromXYZCalls;

    auto second = newRenderer();
    ASSERT_TRUE(second->setProfileWithPathAndID(mProfile.string(), 1, "Coated.icc_rel", false));
    EXPECT_EQ(mEngine->xyzCalls + mEngine->spectralCalls + mEngine->fromXYZCalls, calls);
    EXPECT_FALSE(fs::exists(cacheFile)); // neither read nor written again
    EXPECT_EQ(second->mProfileMapKey, first->mProfileMapKey);
    EXPECT_EQ(TileRenderer::XYZ_BitmapPool.count(first->mProfileMapKey), 2);
    EXPECT_EQ(TileRenderer::CMYK2Spectral_BitmapPool.count(first->mProfileMapKey), 2);
    EXPECT_EQ(second->mProfileKind, 5);
    EXPECT_EQ(second->mPaperWhiteSpectrum, first->mPaperWhiteSpectrum);

    // A renderer that set the chain without spectra gives back only what it took.
    auto third = newRenderer();
    ASSERT_TRUE(third->setProfileWithPathAndID(mProfile.string(), 1, "Coated.icc_rel", true));
    EXPECT_EQ(TileRenderer::XYZ_BitmapPool.count(first->mProfileMapKey), 3);
    first.reset();
    second.reset();
    third.reset();
    EXPECT_EQ(TileRenderer::XYZ_BitmapPool.size(), 0u);

    // The same mix the other way round: the map without spectra first.
    auto plain = newRenderer();
    ASSERT_TRUE(plain->setProfileWithPathAndID(mProfile.string(), 1, "Coated.icc_rel", true));
    auto spectral = newRenderer();
    ASSERT_TRUE(spectral->setProfileWithPathAndID(mProfile.string(), 1, "Coated.icc_rel", false));
    const std::string key = spectral->mProfileMapKey;
    plain.reset();
    ASSERT_NE(TileRenderer::CMYK2Spectral_BitmapPool.peek(key), nullptr);
    EXPECT_EQ(TileRenderer::CMYK2Spectral_BitmapPool.count(key), 1);

    // A new chain gives the old one's references back.
    writeProfile(mRoot.path() / "profiles" / "Other.icc", 1.8);
    ASSERT_TRUE(spectral->setProfileWithPathAndID((mRoot.path() / "profiles" / "Other.icc").string(), 0,
                                                  "Other.icc_percep", false));
    EXPECT_EQ(TileRenderer::XYZ_BitmapPool.peek(key), nullptr);
    EXPECT_EQ(TileRenderer::CMYK2Spectral_BitmapPool.peek(key), nullptr);
}

TEST_F(ProfileMapsTest, AChainSetUpAgainAfterItsLastRendererWentTakesItsMapsBack)
{
    // Three chains, each set by a renderer that then goes, the way an image set up again
    // replaces its renderer; the engine counts every map it computes.
    std::vector<fs::path> profiles;
    std::vector<std::string> keys;
    std::vector<const Bitmap*> xyzMaps;
    for (int i = 0; i < 3; ++i) {
        profiles.push_back(mRoot.path() / "profiles" / ("Chain" + std::to_string(i) + ".icc"));
        writeProfile(profiles.back(), 1.6 + 0.2 * i);
        auto renderer = newRenderer();
        ASSERT_TRUE(renderer->setProfileWithPathAndID(profiles.back().string(), 1, "Chain.icc_rel", false));
        keys.push_back(renderer->mProfileMapKey);
        xyzMaps.push_back(TileRenderer::XYZ_BitmapPool.peek(keys.back()));
        ASSERT_NE(xyzMaps.back(), nullptr);
    }
    // Put aside, the maps are nobody's: no renderer finds them without taking them.
    for (const std::string& key : keys) {
        EXPECT_EQ(TileRenderer::XYZ_BitmapPool.peek(key), nullptr);
        EXPECT_EQ(TileRenderer::CMYK2Spectral_BitmapPool.peek(key), nullptr);
    }

    struct Case {
        int chain;
        bool computedAgain;
    };
    // The two latest chains come back as they were; the oldest was let go and is made anew.
    for (const Case& c : {Case{2, false}, Case{1, false}, Case{0, true}}) {
        SCOPED_TRACE(c.chain);
        const int32_t calls = mEngine->xyzCalls + mEngine->spectralCalls + mEngine->fromXYZCalls;
        auto renderer = newRenderer();
        ASSERT_TRUE(renderer->setProfileWithPathAndID(profiles[size_t(c.chain)].string(), 1, "Chain.icc_rel", false));
        EXPECT_EQ(mEngine->xyzCalls + mEngine->spectralCalls + mEngine->fromXYZCalls > calls, c.computedAgain);
        EXPECT_EQ(renderer->mProfileMapKey, keys[size_t(c.chain)]);
        if (!c.computedAgain)
            EXPECT_EQ(TileRenderer::XYZ_BitmapPool.peek(renderer->mProfileMapKey), xyzMaps[size_t(c.chain)]);
        EXPECT_EQ(TileRenderer::XYZ_BitmapPool.count(renderer->mProfileMapKey), 1);
        EXPECT_NE(TileRenderer::CMYK2Spectral_BitmapPool.peek(renderer->mProfileMapKey), nullptr);
        EXPECT_EQ(renderer->mProfileKind, 5);
    }
}

TEST_F(ProfileMapsTest, SpectralMapIsWrittenWithDeflateAndReadBackByANewRenderer)
{
    mEngine->offerSpectral = true;
    mEngine->spectralWidth = 6;
    mEngine->spectralHeight = 4;
    const float mark = contentMark(mProfile.string());
    std::string cacheFile;
    {
        auto writer = newRenderer();
        ASSERT_TRUE(writer->setProfileWithPathAndID(mProfile.string(), 1, "Coated.icc_rel", false));
        EXPECT_EQ(mEngine->spectralCalls, 1);
        EXPECT_EQ(mEngine->xyzCalls, 1); // the XYZ map asked for separately
        cacheFile = writer->profileCacheFileName();
    }
    // The maps kept aside for a chain set up again are let go: the next renderers find
    // them nowhere in memory, as in a new session.
    const auto forgetKeptMaps = [] {
        TileRenderer::XYZ_BitmapPool.cleanUp();
        TileRenderer::CMYK2Spectral_BitmapPool.cleanUp();
    };
    forgetKeptMaps();
    ASSERT_TRUE(fs::exists(cacheFile));
    EXPECT_EQ(fs::path(cacheFile).parent_path(), mRoot.path() / "data" / "lumivane" / "RUV");
    {
        TIFFInput input(cacheFile);
        ASSERT_TRUE(input.open(true));
        input.readHeader();
        EXPECT_EQ(input.compression, 32946);
        EXPECT_EQ(input.samplesPerPixel, 32);
        EXPECT_EQ(input.bitsPerSample, 32);
        EXPECT_EQ(input.width, 6u);
    }

    // While the flag is set only multi-colour profiles read the cache: this one is RGB.
    {
        auto renderer = newRenderer();
        ASSERT_TRUE(renderer->setProfileWithPathAndID(mProfile.string(), 1, "Coated.icc_rel", false));
        EXPECT_EQ(mEngine->spectralCalls, 2);
    }
    forgetKeptMaps();
    gDontUseCachedSpectralBitmapFromFile = false;
    auto reader = newRenderer();
    ASSERT_TRUE(reader->setProfileWithPathAndID(mProfile.string(), 1, "Coated.icc_rel", false));
    EXPECT_EQ(mEngine->spectralCalls, 2); // from the file
    EXPECT_EQ(mEngine->xyzCalls, 3);      // the XYZ map still comes from the engine
    const Bitmap* planar = TileRenderer::CMYK2Spectral_BitmapPool.peek(reader->mProfileMapKey);
    ASSERT_NE(planar, nullptr);
    EXPECT_EQ(planar->width, 48);
    EXPECT_EQ(planar->height, 4);
    const std::array<float, 32> corner = planarSpectrum(*planar, 5, 3);
    for (int b = 0; b < 32; ++b) {
        EXPECT_FLOAT_EQ(reader->mPaperWhiteSpectrum[size_t(b)], spectralValue(mark, 0, 0, 6, b)) << b;
        EXPECT_FLOAT_EQ(reader->mFullInkSpectrum[size_t(b)], spectralValue(mark, 5, 3, 6, b)) << b;
        EXPECT_FLOAT_EQ(corner[size_t(b)], spectralValue(mark, 5, 3, 6, b)) << b;
    }
    EXPECT_EQ(reader->mFirstPaperWhiteSpectrum, reader->mPaperWhiteSpectrum);

    reader->deleteProfileCache();
    EXPECT_FALSE(fs::exists(cacheFile));
}

TEST_F(ProfileMapsTest, SameNamedProfilesOfOtherContentGetTheirOwnMaps)
{
    mEngine->offerSpectral = true;
    gDontUseCachedSpectralBitmapFromFile = false;
    const fs::path a = mRoot.path() / "a" / "Proof.icc";
    const fs::path b = mRoot.path() / "b" / "Proof.icc";
    writeProfile(a, 2.2);
    writeProfile(b, 1.8);
    const float markA = contentMark(a.string());
    const float markB = contentMark(b.string());
    ASSERT_NE(markA, markB);

    // Two profiles of one name side by side: the pools keep both.
    auto first = newRenderer();
    auto second = newRenderer();
    ASSERT_TRUE(first->setProfileWithPathAndID(a.string(), 1, "Proof.icc_rel", false));
    ASSERT_TRUE(second->setProfileWithPathAndID(b.string(), 1, "Proof.icc_rel", false));
    EXPECT_EQ(first->mProfileID, second->mProfileID);
    EXPECT_NE(first->mProfileMapKey, second->mProfileMapKey);
    EXPECT_EQ(mEngine->spectralCalls, 2);
    EXPECT_FLOAT_EQ(first->mPaperWhiteSpectrum[0], spectralValue(markA, 0, 0, 16, 0));
    EXPECT_FLOAT_EQ(second->mPaperWhiteSpectrum[0], spectralValue(markB, 0, 0, 16, 0));
    EXPECT_NE(first->profileCacheFileName(), second->profileCacheFileName());
    second.reset();

    // A profile replaced in place while its old maps are still pooled and cached.
    writeProfile(a, 1.8);
    auto third = newRenderer();
    ASSERT_TRUE(third->setProfileWithPathAndID(a.string(), 1, "Proof.icc_rel", false));
    EXPECT_NE(third->mProfileMapKey, first->mProfileMapKey);
    EXPECT_FLOAT_EQ(third->mPaperWhiteSpectrum[0], spectralValue(markB, 0, 0, 16, 0)); // the new content's
    EXPECT_EQ(mEngine->spectralCalls, 2); // same content as b: b's cache file serves it
    first.reset();
    third.reset();

    // And with only the disk left: the file of the other content is not taken.
    writeProfile(a, 2.6);
    auto fourth = newRenderer();
    ASSERT_TRUE(fourth->setProfileWithPathAndID(a.string(), 1, "Proof.icc_rel", false));
    EXPECT_EQ(mEngine->spectralCalls, 3);
    EXPECT_FLOAT_EQ(fourth->mPaperWhiteSpectrum[0], spectralValue(contentMark(a.string()), 0, 0, 16, 0));

    // A simulation profile is part of the content too.
    auto fifth = newRenderer();
    ASSERT_TRUE(fifth->setProfileWithPathAndID(a.string(), 1, "Proof.icc_rel", false, b.c_str()));
    EXPECT_NE(fifth->mProfileMapKey, fourth->mProfileMapKey);
}

TEST_F(ProfileMapsTest, PaperWhiteOfTheChain)
{
    struct Case {
        const char* name;
        FakeEngine::Shape shape;
        bool skip;
        int32_t x; // where the white is read
        int32_t y;
    };
    const std::vector<Case> cases = {
        {"CMYK: no ink at the origin", {256, 256, 0, 0}, false, 0, 0},
        {"RGB: full values at the end", {1024, 32, 0, 0}, true, 1023, 31},
        {"grey", {256, 1, 0, 0}, true, 255, 0},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mEngine->xyzShape = c.shape;
        auto renderer = newRenderer();
        ASSERT_TRUE(renderer->setProfileWithPathAndID(mProfile.string(), 1, "White" + std::to_string(row++), c.skip));
        Bitmap* map = TileRenderer::XYZ_BitmapPool.peek(renderer->mProfileMapKey);
        ASSERT_NE(map, nullptr);
        auto* white = reinterpret_cast<uint16_t*>(map->data + size_t(c.y) * map->rowBytes + size_t(c.x) * 8);
        white[0] = 31440; // 96 / 200 of full scale
        white[1] = 32768;
        white[2] = 27000;
        float r = 0, g = 0, b = 0;
        ASSERT_TRUE(renderer->getRGBForWhite(r, g, b));
        EXPECT_EQ(r, 0.25f);
        ASSERT_FALSE(mEngine->whiteXYZs.empty());
        EXPECT_NEAR(mEngine->whiteXYZs.back()[0], 31440 * 200.0 / 65535, 1e-3);
        EXPECT_NEAR(mEngine->whiteXYZs.back()[1], 32768 * 200.0 / 65535, 1e-3);
        EXPECT_NEAR(mEngine->whiteXYZs.back()[2], 27000 * 200.0 / 65535, 1e-3);
    }

    // Multi-colour chains without spectra ask the engine for the profile's own media white.
    mEngine->xyzShape = {343, 49, 7, 7};
    auto renderer = newRenderer();
    ASSERT_TRUE(renderer->setProfileWithPathAndID(mProfile.string(), 1, "Seven", true));
    ASSERT_EQ(renderer->mProfileKind, 7);
    float r = 0, g = 0, b = 0;
    EXPECT_TRUE(renderer->getRGBForWhite(r, g, b));
    EXPECT_EQ(r, 0.9f);
    EXPECT_EQ(mEngine->paperWhiteProfiles, std::vector<std::string>{mProfile.string()});
}

TEST_F(ProfileMapsTest, TheSingleChannelChainOutlivesTheNextChain)
{
    const fs::path grey = mRoot.path() / "resources" / "QOR Gray.icc";
    writeProfile(grey, 1.0);
    mEngine->xyzShape = {1024, 1, 0, 0};
    auto renderer = newRenderer();
    ASSERT_TRUE(renderer->setSingleChannelProfileWithPath(grey.string()));
    EXPECT_EQ(renderer->mProfileID, "Single");
    EXPECT_TRUE(renderer->mSingleChannelDetection);
    const std::string single = renderer->mSingleMapKey;
    EXPECT_EQ(TileRenderer::XYZ_BitmapPool.count(single), 2);

    mEngine->xyzShape = {256, 256, 0, 0};
    ASSERT_TRUE(renderer->setProfileWithPathAndID(mProfile.string(), 1, "Coated.icc_rel", false));
    EXPECT_EQ(TileRenderer::XYZ_BitmapPool.count(single), 1); // still there for single channels
    renderer->setViewChannels(0x2u);
    EXPECT_TRUE(renderer->mSingleChannelShown);

    // A second renderer finds it in the pool.
    const int32_t calls = mEngine->xyzCalls;
    auto other = newRenderer();
    ASSERT_TRUE(other->setSingleChannelProfileWithPath(grey.string()));
    EXPECT_EQ(mEngine->xyzCalls, calls);
    EXPECT_EQ(TileRenderer::XYZ_BitmapPool.count(single), 3);
}

TEST_F(ProfileMapsTest, UnreadableProfilesAreRefused)
{
    auto renderer = newRenderer();
    EXPECT_FALSE(renderer->setProfileWithPathAndID("", 1, "Empty", false));
    EXPECT_TRUE(renderer->mProfileID.empty());
    EXPECT_FALSE(renderer->setProfileWithPathAndID((mRoot.path() / "none.icc").string(), 1, "none.icc_rel", false));
    EXPECT_EQ(renderer->mProfileID, "none.icc_rel"); // the id is replaced all the same
    EXPECT_EQ(mEngine->xyzCalls + mEngine->spectralCalls, 0);
}

TEST(ProfileFingerprintTest, IDElseDigest)
{
    lumivane_test::TempDir dir;
    const fs::path plain = dir.path() / "plain.icc";
    writeProfile(plain, 2.2);
    std::ifstream in(plain, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 128u);
    std::memset(bytes.data() + 84, 0, 16);
    std::ofstream(plain, std::ios::binary) << bytes;

    uint8_t id[16];
    ASSERT_TRUE(ICC_ComputeProfileID(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), id));
    char computed[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(computed + 2 * i, 3, "%02x", id[i]);

    std::string withID = bytes;
    for (int i = 0; i < 16; ++i)
        withID[size_t(84 + i)] = char(0xA0 + i);
    const fs::path tagged = dir.path() / "tagged.icc";
    std::ofstream(tagged, std::ios::binary) << withID;
    const fs::path shortFile = dir.path() / "short.icc";
    std::ofstream(shortFile, std::ios::binary) << bytes.substr(0, 100);

    struct Case {
        fs::path path;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {plain, computed},
        {tagged, "a0a1a2a3a4a5a6a7a8a9aaabacadaeaf"},
        {shortFile, ""},
        {dir.path() / "missing.icc", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TileRenderer::profileFingerprint(c.path.string()), c.expected) << c.path;
    EXPECT_EQ(TileRenderer::profileMapKey("Proof.icc_rel", plain.string(), ""),
              std::string("Proof.icc_rel.") + computed);
    EXPECT_EQ(TileRenderer::profileMapKey("Proof.icc_rel", shortFile.string(), ""), "");
}

class SpotsTest : public ProfileMapsTest {
protected:
    void SetUp() override
    {
        ProfileMapsTest::SetUp();
        mEngine->offerSpectral = true;
        mDefinitions = mRoot.path() / "job.tiles" / "SpotDefinitions.CIE";
        fs::create_directories(mDefinitions.parent_path());
        std::ofstream(mDefinitions) << "spots\n";
    }
    fs::path mDefinitions;
};

TEST_F(SpotsTest, TwoSpotsMakeFiveBlocksWithDerivedValues)
{
    auto renderer = newRenderer();
    ASSERT_TRUE(renderer->setProfileWithPathAndID(mProfile.string(), 1, "Coated.icc_rel", false));
    ASSERT_EQ(renderer->mProfileKind, 5);
    ASSERT_TRUE(renderer->setSpots(mDefinitions.string(), {"Orange 021", "Violet"}, false));
    EXPECT_EQ(mEngine->spotLabels, (std::vector<std::string>{"C", "M", "Y", "Orange^021", "Violet"}));
    EXPECT_EQ(renderer->mAvailableChannels, 0x3Fu); // process channels 0..3, spots 4 and 5

    // 64 x 175 spectra, kept four bands per pixel in eight planes.
    const Bitmap* spots = renderer->mSpotBitmap.get();
    ASSERT_NE(spots, nullptr);
    EXPECT_EQ(spots->width, 64 * 8);
    EXPECT_EQ(spots->height, 175);
    EXPECT_EQ(spots->samplesPerPixel, 4);
    EXPECT_EQ(renderer->mSpotOpacityBitmap, nullptr);

    // The second spot ("Violet", block 4) fills rows 140 to 174.
    const float base = 0.6f + 0.01f * 6.0f;
    for (int32_t row : {140, 143, 160, 174})
        for (int32_t step : {0, 17, 31}) {
            const auto spectrum = planarSpectrum(*spots, step, row);
            EXPECT_FLOAT_EQ(spectrum[9], spotValue(base, row - 140, step, 9)) << row << "," << step;
        }
    EXPECT_NE(planarSpectrum(*spots, 5, 139)[9], spotValue(base, 34, 5, 9)); // block 3 is the first spot's
    // Its derived values sit in columns 32 to 63 of rows 140 to 142, and nowhere below.
    for (int32_t q : {0, 9, 31}) {
        const int b = 9;
        const float a = spotValue(base, 0, q, b) + 0.0006f;
        const float a0 = spotValue(base, 0, 0, b) + 0.0006f;
        const float u = spotValue(base, 1, q, b) + 0.0008f;
        const float u0 = spotValue(base, 1, 0, b) + 0.0008f;
        const float k = std::fmax(std::log(a / u) / std::log(a0 / u0), 0.0f);
        EXPECT_NEAR(planarSpectrum(*spots, 32 + q, 140)[b], k, 1e-5) << q;
        EXPECT_NEAR(planarSpectrum(*spots, 32 + q, 141)[b], std::fmin(a / std::pow(a0, k), 2.0f), 1e-5) << q;
        EXPECT_NEAR(planarSpectrum(*spots, 32 + q, 142)[b], 0.02f * float(q), 1e-5) << q;
        EXPECT_EQ(planarSpectrum(*spots, 32 + q, 143)[b], 0.0f) << q;
        EXPECT_EQ(planarSpectrum(*spots, 32 + q, 174)[b], 0.0f) << q;
    }

    // The spots were asked for on the chain's paper.
    EXPECT_EQ(mEngine->spotPapers.back(), renderer->mPaperWhiteSpectrum);

    // The opacity variant builds its own bitmap on a perfect white and leaves the paper.
    const auto paper = renderer->mPaperWhiteSpectrum;
    ASSERT_TRUE(renderer->setSpots(mDefinitions.string(), {"Orange 021", "Violet"}, true));
    EXPECT_EQ(renderer->mSpotBitmap, nullptr);
    ASSERT_NE(renderer->mSpotOpacityBitmap, nullptr);
    EXPECT_EQ(renderer->mSpotOpacityBitmap->height, 175);
    EXPECT_EQ(renderer->mPaperWhiteSpectrum, paper);
    EXPECT_NE(mEngine->spotPapers.back(), paper);
    EXPECT_GT(mEngine->spotPapers.back()[15], 0.4f); // about 100 % / 200
}

TEST_F(SpotsTest, AFailedSpotLeavesItsAndLaterBitsClear)
{
    auto renderer = newRenderer();
    ASSERT_TRUE(renderer->setProfileWithPathAndID(mProfile.string(), 1, "Coated.icc_rel", false));
    mEngine->unknownSpots = {"C", "Missing"};
    EXPECT_FALSE(renderer->setSpots(mDefinitions.string(), {"Red", "Missing", "Blue"}, false));
    EXPECT_EQ(renderer->mAvailableChannels, 0x1Fu); // Red only
    ASSERT_NE(renderer->mSpotBitmap, nullptr);

    // Only kinds with spectral maps take spots, and only from a readable definitions file.
    EXPECT_FALSE(renderer->setSpots((mRoot.path() / "none.CIE").string(), {"Red"}, false));
    auto rgb = newRenderer();
    mEngine->xyzShape = {1024, 32, 0, 0};
    ASSERT_TRUE(rgb->setProfileWithPathAndID(mProfile.string(), 1, "RGB.icc_rel", true));
    EXPECT_FALSE(rgb->setSpots(mDefinitions.string(), {"Red"}, false));
    EXPECT_EQ(rgb->mSpotBitmap, nullptr);
}

TEST_F(SpotsTest, SpotCacheFilesStayInTheirFolder)
{
    struct Case {
        const char* name;
        const char* fileStart; // the cache file's name up to the paper fingerprint
    };
    const std::vector<Case> cases = {
        {"../x", "..%2Fx_"},
        {"../../etc/passwd", "..%2F..%2Fetc%2Fpasswd_"},
        {"a/b", "a%2Fb_"},
        {"100% Red", "100%25^Red_"},
        {"PANTONE 185 C", "PANTONE^185^C_"}, // plain names keep their files
    };
    auto renderer = newRenderer();
    ASSERT_TRUE(renderer->setProfileWithPathAndID(mProfile.string(), 1, "Coated.icc_rel", false));
    std::vector<std::string> names;
    for (const Case& c : cases)
        names.push_back(c.name);
    ASSERT_TRUE(renderer->setSpots(mDefinitions.string(), names, false));

    const fs::path folder = mDefinitions.parent_path();
    std::vector<std::string> written;
    for (const auto& entry : fs::recursive_directory_iterator(mRoot.path()))
        if (entry.path().extension() == ".tif" && entry.path().string().find("_spectral") != std::string::npos) {
            EXPECT_EQ(entry.path().parent_path(), folder) << entry.path();
            written.push_back(entry.path().filename().string());
        }
    EXPECT_EQ(written.size(), cases.size() + 3); // and C, M and Y: a tile folder caches every ink
    for (const Case& c : cases) {
        bool found = false;
        for (const std::string& name : written)
            found = found || name.rfind(c.fileStart, 0) == 0;
        EXPECT_TRUE(found) << c.name;
    }

    // A second set-up reads every ink from its file.
    const size_t asked = mEngine->spotLabels.size();
    ASSERT_TRUE(renderer->setSpots(mDefinitions.string(), names, false));
    EXPECT_EQ(mEngine->spotLabels.size(), asked);
    EXPECT_EQ(renderer->mAvailableChannels, 0x1FFu);

    // Outside a tile folder only PANTONE inks are cached.
    const fs::path library = mRoot.path() / "library" / "Spots.CIE";
    fs::create_directories(library.parent_path());
    std::ofstream(library) << "spots\n";
    ASSERT_TRUE(renderer->setSpots(library.string(), {"Red", "PANTONE 185 C"}, false));
    std::vector<std::string> cached;
    for (const auto& entry : fs::directory_iterator(library.parent_path()))
        cached.push_back(entry.path().filename().string());
    EXPECT_EQ(cached.size(), 2u); // the definitions and the PANTONE ink
    EXPECT_EQ(std::count_if(cached.begin(), cached.end(),
                            [](const std::string& name) { return name.rfind("PANTONE^185^C_", 0) == 0; }),
              1);
}

TEST_F(SpotsTest, CachedSpotFilesOfAnotherShapeAreMadeAgain)
{
    auto renderer = newRenderer();
    ASSERT_TRUE(renderer->setProfileWithPathAndID(mProfile.string(), 1, "Coated.icc_rel", false));
    ASSERT_TRUE(renderer->setSpots(mDefinitions.string(), {"PANTONE 185 C"}, false));
    fs::path cacheFile;
    for (const auto& entry : fs::directory_iterator(mDefinitions.parent_path()))
        if (entry.path().filename().string().rfind("PANTONE^185^C_", 0) == 0)
            cacheFile = entry.path();
    ASSERT_FALSE(cacheFile.empty());

    // Wider than a block: its derived values would land beyond the bitmap.
    Bitmap wide;
    wide.setData(48, 35, 32, 32, nullptr, true);
    std::memset(wide.data, 0, size_t(wide.byteCount));
    ASSERT_TRUE(TIFFOutput(cacheFile.string()).writeBitmapToFile(wide, 1, 72, false));
    const size_t asked = mEngine->spotLabels.size();
    ASSERT_TRUE(renderer->setSpots(mDefinitions.string(), {"PANTONE 185 C"}, false));
    EXPECT_EQ(mEngine->spotLabels.size(), asked + 1); // the spot asked for again
    TIFFInput input(cacheFile.string());
    ASSERT_TRUE(input.open(true));
    input.readHeader();
    EXPECT_EQ(input.width, 32u); // and its file made anew

    // Recreating on request asks the engine even for a good file.
    renderer->setRecreateSpotsCache(true);
    ASSERT_TRUE(renderer->setSpots(mDefinitions.string(), {"PANTONE 185 C"}, false));
    EXPECT_EQ(mEngine->spotLabels.size(), asked + 5);
    EXPECT_FALSE(renderer->mRecreateSpotsCache);

    // On another paper the same spot gets a file of its own.
    const fs::path other = mRoot.path() / "profiles" / "Uncoated.icc";
    writeProfile(other, 1.6);
    ASSERT_TRUE(renderer->setProfileWithPathAndID(other.string(), 1, "Uncoated.icc_rel", false));
    ASSERT_TRUE(renderer->setSpots(mDefinitions.string(), {"PANTONE 185 C"}, false));
    EXPECT_EQ(mEngine->spotLabels.size(), asked + 9);
    int files = 0;
    for (const auto& entry : fs::directory_iterator(mDefinitions.parent_path()))
        files += entry.path().filename().string().rfind("PANTONE^185^C_", 0) == 0;
    EXPECT_EQ(files, 2);
}

} // namespace

namespace {

// The luminance the renderers compute for a reflectance spectrum (values / 200) with the
// weights' table and normaliser.
double luminanceOf(const SpectralWeightsLUT& weights, const std::array<float, 32>& spectrum)
{
    const auto* w = reinterpret_cast<const float*>(weights.mWeights->data);
    double y = 0;
    for (int32_t i = 0; i < std::min(weights.mWeightCount, 32); ++i)
        y += double(spectrum[size_t(i)]) * w[size_t(i) * size_t(weights.mWeights->samplesPerPixel) + 1];
    return y * weights.mNormalizer[1];
}

// Spot pixels come from the spectral map, all others from the XYZ map: the spectral map's
// paper is scaled to the XYZ map's white, so that the paper under a spot is the paper
// around it; without a white or a paper nothing changes.
TEST(SpectralPaper, ThePaperUnderASpotIsAsBrightAsTheWhite)
{
    struct Case {
        const char* what;
        float paper;  // flat reflectance of the spectral map's paper, / 200
        float whiteY; // Y of the XYZ map's first pixel, fraction of full scale
        bool withMap;
        bool scaled;
    };
    const Case cases[] = {
        {"a darker spectral paper is brightened", 0.42f, 0.495f, true, true},
        {"a brighter one is darkened", 0.5f, 0.44f, true, true},
        {"no XYZ map", 0.42f, 0.495f, false, false},
        {"a black paper", 0.0f, 0.495f, true, false},
        {"a map without white", 0.42f, 0.0f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpectralWeightsLUT weights;
        Bitmap layout;
        layout.setData(1, 1, 32, 32, nullptr, true);
        weights.doSetupFor(layout, kIlluminantD50);
        ASSERT_NE(weights.mWeights, nullptr);
        const float before[3] = {weights.mNormalizer[0], weights.mNormalizer[1], weights.mNormalizer[2]};
        std::array<float, 32> paper{};
        paper.fill(c.paper);
        Bitmap map;
        map.setData(256, 256, 4, 16, nullptr, true);
        std::memset(map.data, 0, size_t(map.byteCount));
        auto* white = reinterpret_cast<uint16_t*>(map.data);
        for (int k = 0; k < 3; ++k)
            white[k] = uint16_t(std::lround(c.whiteY * 65535.0f));
        EXPECT_EQ(TileRenderer::matchSpectralPaperToWhite(weights, paper, c.withMap ? &map : nullptr), c.scaled);
        if (c.scaled) {
            EXPECT_NEAR(luminanceOf(weights, paper), c.whiteY, 1e-4);
            // One factor for the three: the paper's colour is kept.
            const float factor = weights.mNormalizer[1] / before[1];
            EXPECT_FLOAT_EQ(weights.mNormalizer[0], before[0] * factor);
            EXPECT_FLOAT_EQ(weights.mNormalizer[2], before[2] * factor);
        } else {
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(weights.mNormalizer[k], before[k]);
        }
    }
}

} // namespace
