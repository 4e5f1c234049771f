// The 3-D object view painting offscreen over the shipped effects database: the set-up phases,
// the materials and effect programs, the decal built from a label folder, the drawing passes
// with the inputs they hand the programs, and real frames of the label and of the bottle.
#define GL_GLEXT_PROTOTYPES 1
#include "foundation/HandyServices.h"
#include "foundation/qorGeometry.h"
#include "qor_2D/Bitmap.h"
#include "qor_2D/TIFFInput.h"
#include "qor_2D/TIFFOutput.h"
#include "qor_3D/fxDatabase.h"
#include "qor_3D/objModel.h"
#include "qor_3D/shrmFolders.h"
#include "qor_tile/SpotFixtures.h"
#include "qor_tile/TileRenderer.h"
#include "qor_viewer/QORImageProvider.h"
#include "support/glTestSupport.h"
#include "support/testSupport.h"
#include "viewer/fx/qorObjectView.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;
using lumivane_test::Rgba8;

namespace {

constexpr int kWidth = 160, kHeight = 120;

fs::path resources() { return lumivane_test::binDir().parent_path() / "resources"; }
fs::path shippedDatabase() { return fs::path(fxdb::databaseFolder(resources().string())); }

// A label image: CMYK in four quarters (cyan, magenta, yellow, black) and, for more than four
// channels, spot channels covering the middle band.
void writeLabelImage(const fs::path& path, int width, int height, int channels,
                     const std::vector<std::string>& names = {})
{
    Bitmap b;
    b.setData(width, height, channels, 8, nullptr, true);
    b.fill(0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = b.data + size_t(y) * size_t(b.rowBytes) + size_t(x) * size_t(channels);
            const int quarter = (x * 2 / width) + 2 * (y * 2 / height);
            p[quarter] = 200;
            for (int c = 4; c < channels; ++c)
                p[c] = (y > height / 3 && y < 2 * height / 3 && (x * (channels - 4) / width) == c - 4) ? 255 : 0;
        }
    TIFFOutput out(path.string());
    out.inkNames = names.empty() ? nullptr : &names;
    ASSERT_TRUE(out.writeBitmapToFile(b, 1, 72.0f, false)) << path;
}

// The mask of spot layer `layer` of `layers`: its column of the middle band, as the label image
// puts its spot channels.
void writeMask(const fs::path& path, int width, int height, int layer, int layers)
{
    Bitmap b;
    b.setData(width, height, 1, 8, nullptr, true);
    b.fill(0);
    for (int y = height / 3 + 1; y < 2 * height / 3; ++y)
        for (int x = layer * width / layers; x < (layer + 1) * width / layers; ++x)
            b.data[size_t(y) * size_t(b.rowBytes) + size_t(x)] = 255;
    ASSERT_TRUE(TIFFOutput(path.string()).writeBitmapToFile(b, 1, 72.0f, false)) << path;
}

// A six-channel label folder: the decal, its printer profile, two spot inks with their
// definitions and a mask for each spot layer.
void writeSixChannelLabel(const fs::path& folder)
{
    fs::create_directories(folder);
    writeLabelImage(folder / "Image.tif", 64, 48, 6, {"Cyan", "Magenta", "Yellow", "Black", "WarmRed", "CoolBlue"});
    fs::copy_file(spot_fixtures::kxsPath(), folder / "PrinterProfile.icc", fs::copy_options::overwrite_existing);
    spot_fixtures::writeSpotLibrary(folder);
    writeMask(folder / "Image.s0.tif", 64, 48, 0, 2);
    writeMask(folder / "Image.s1.tif", 64, 48, 1, 2);
}

const char* kSixChannelProperties = "<IMAGE CHANNELNAMES=\"Cyan,Magenta,Yellow,Black,WarmRed,CoolBlue\" "
                                    "CHANNELCOLORS=\"a,b,c,d,e,f\"/>";

size_t distinctColours(const std::vector<Rgba8>& pixels)
{
    std::set<uint32_t> colours;
    for (const Rgba8& p : pixels)
        colours.insert(uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b);
    return colours.size();
}

double difference(const std::vector<Rgba8>& a, const std::vector<Rgba8>& b)
{
    double sum = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        sum += std::abs(a[i].r - b[i].r) + std::abs(a[i].g - b[i].g) + std::abs(a[i].b - b[i].b);
    return sum / double(a.size());
}

class FxPaintGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        context = std::make_unique<lumivane_test::EglOffscreenContext>(kWidth, kHeight);
        if (!context->ok())
            LUMIVANE_SKIP_UNLESS_CI() << context->error();
        ASSERT_TRUE(fs::is_directory(shippedDatabase())) << shippedDatabase();
        SHRMFolders::setDefault({shippedDatabase().string(), cache.str()});
        // The renderer's display tables come from the resources' default display profile.
        savedResources = commonFolders::customCalibratorResourcesPath;
        commonFolders::customCalibratorResourcesPath = resources().string();
    }
    void TearDown() override
    {
        SHRMFolders::setDefault({});
        commonFolders::customCalibratorResourcesPath = savedResources;
    }

    std::shared_ptr<qorObjectView> makeView(const fs::path& labelFolder = {})
    {
        auto view = std::make_shared<qorObjectView>(nullptr, resources().string());
        view->mUsesInstanceContext = true; // the test's context is current
        view->setViewRectSize(kWidth, kHeight);
        view->mViewAspect = float(kWidth) / float(kHeight);
        view->mLayersPending = 0;
        view->mLayerFolder = labelFolder.string();
        view->mEnvironmentToShow = "Office";
        view->mSubstrateToShow = "Gloss";
        view->setDefaults();
        return view;
    }

    // Paints until every set-up phase is done (a bounded number of frames).
    std::vector<Rgba8> paint(qorObjectView& view, int frames = 1)
    {
        for (int i = 0; i < 8; ++i) {
            glViewport(0, 0, kWidth, kHeight);
            view.paintGLsub(0, 0);
            if (std::none_of(std::begin(view.mPending), std::end(view.mPending), [](uint8_t f) { return f; }) &&
                --frames <= 0)
                break;
        }
        glFinish();
        return lumivane_test::readPixelsTopDown(0, 0, kWidth, kHeight);
    }

    std::unique_ptr<lumivane_test::EglOffscreenContext> context;
    lumivane_test::TempDir cache, labels;
    std::string savedResources;
};

} // namespace

TEST_F(FxPaintGL, TheLabelAndTheBottlePaintRealFrames)
{
    const fs::path label = labels.path() / "Six" / "FxLabel";
    writeSixChannelLabel(label);
    auto view = makeView(label);
    ASSERT_TRUE(view->parseDecalChannelsFromText(kSixChannelProperties));
    view->mChannels[4].color[0] = 0.9f, view->mChannels[5].color[2] = 0.9f;
    testing::internal::CaptureStderr();
    const std::vector<Rgba8> gloss = paint(*view, 2);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_NE(view->mTileRenderer, nullptr) << log;
    EXPECT_EQ(view->mDecalTileID, "FxLabel") << log;
    EXPECT_EQ(view->mDecalMasks.size(), 2u) << log;
    EXPECT_NE(view->mGLSLPrograms[3], nullptr) << log;
    EXPECT_EQ(log.find("cannot render"), std::string::npos) << log;
    EXPECT_EQ(view->mDrawnLayers, (std::vector<int>{4, 5})) << log;
    EXPECT_GT(distinctColours(gloss), 200u) << log;

    view->mSubstrateToShow = "Foil";
    view->mPending[4] = 1;
    const std::vector<Rgba8> foil = paint(*view, 1);
    EXPECT_GT(difference(gloss, foil), 0.5) << "the substrate changes the frame";

    view->setFxEffectTarget("Substrate Only");
    const std::vector<Rgba8> substrate = paint(*view, 1);
    EXPECT_GT(difference(foil, substrate), 0.5) << "the effect target changes the frame";

    view->mSpotAlpha = 0.1f;
    const std::vector<Rgba8> faint = paint(*view, 1);
    EXPECT_GT(difference(substrate, faint), 0.1) << "the spot opacity changes the frame";

    testing::internal::CaptureStdout();
    ASSERT_TRUE(view->loadShape("Bottle"));
    testing::internal::GetCapturedStdout();
    view->mPending[4] = 1;
    testing::internal::CaptureStderr();
    const std::vector<Rgba8> bottle = paint(*view, 2);
    const std::string bottleLog = testing::internal::GetCapturedStderr();
    EXPECT_GT(distinctColours(bottle), 200u) << bottleLog;
    EXPECT_GT(difference(bottle, faint), 1.0) << bottleLog;
}

namespace {

// A source of the layer files of any size: every sample of channel c is 10 · (c + 1), in the
// image's columns only; its levels halve the size.
class StandInSource : public QORImageProvider {
public:
    StandInSource(int width, int height, int channels, int levels = 1)
        : mWidth(width), mHeight(height), mChannels(channels), mLevels(levels)
    {}
    bool initWithContentsOfFile(const std::string&, int32_t, int32_t) override { return true; }
    std::string reasonForInitFailure() override { return {}; }
    int32_t imageWidth() override { return mWidth >> mLevel; }
    int32_t imageHeight() override { return mHeight >> mLevel; }
    int32_t tileWidth() override { return 256; }
    int32_t tileHeight() override { return 256; }
    int32_t levelCount() override { return mLevels; }
    int32_t levelIndex() override { return mLevel; }
    bool setLevelIndex(int32_t level) override
    {
        mLevel = level;
        return true;
    }
    bool readDataForTileAt(int32_t, int32_t, Bitmap&, bool) override { return false; }
    bool readDataForImageInto(Bitmap& bitmap, uint32_t, uint32_t rows) override
    {
        ++reads;
        for (uint32_t y = 0; y < rows; ++y)
            for (int x = 0; x < imageWidth(); ++x)
                for (int c = 0; c < mChannels; ++c)
                    bitmap.data[size_t(y) * size_t(bitmap.rowBytes) + size_t(x) * size_t(mChannels) + size_t(c)] =
                        uint8_t(10 * (c + 1));
        return true;
    }
    int32_t bps() override { return 8; }
    int32_t spp() override { return mChannels; }
    bool hasAlpha() override { return false; }
    bool isNColor() override { return mChannels > 4; }
    bool isCMYK() override { return true; }
    float dpi() override { return 72; }
    float maxVal() override { return 255; }

    int reads = 0;

private:
    int mWidth, mHeight, mChannels, mLevels, mLevel = 0;
};

std::unique_ptr<Bitmap> readTiff(const fs::path& path)
{
    TIFFInput input(path.string());
    try {
        return std::unique_ptr<Bitmap>(input.newBitmapRaw(0));
    } catch (const TIFFInputException&) {
        return nullptr;
    }
}

bool allSamples(const Bitmap& b, int value)
{
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width * b.samplesPerPixel; ++x)
            if (b.data[size_t(y) * size_t(b.rowBytes) + size_t(x)] != value)
                return false;
    return true;
}

struct SourceFactory {
    explicit SourceFactory(int width, int height, int channels)
    {
        qorObjectView::sLayerSourceFactory = [=](const std::string&) {
            return new StandInSource(width, height, channels);
        };
    }
    ~SourceFactory() { qorObjectView::sLayerSourceFactory = nullptr; }
};

} // namespace

TEST(FxDecalLayers, ConversionStepsFilesAndTheExistenceTest)
{
    struct Case {
        int channels;
        std::vector<int> progress;
        std::vector<std::string> files;
    };
    const std::vector<Case> cases = {
        {4,
         {10, 25, 50, 75, 100},
         {"Image.tif", "Image.Cyan.tif", "Image.Magenta.tif", "Image.Yellow.tif", "Image.Black.tif"}},
        {6,
         {10, 16, 33, 50, 66, 83, 100},
         {"Image.tif", "Image.Cyan.tif", "Image.Magenta.tif", "Image.Yellow.tif", "Image.Black.tif", "Image.s0.tif",
          "Image.s1.tif"}},
    };
    for (const Case& c : cases) {
        lumivane_test::TempDir folder;
        auto view = std::make_shared<qorObjectView>(nullptr, folder.str());
        view->mLayerFolder = folder.str();
        view->mImageFolder = folder.str();
        // Width 5: the files are 8 wide, and the three columns past the image carry no ink.
        StandInSource source(5, 3, c.channels);
        std::vector<int> progress;
        for (int step = 0; step <= c.channels; ++step)
            progress.push_back(view->writeLayerStep(source));
        EXPECT_EQ(progress, c.progress) << c.channels;
        EXPECT_EQ(view->writeLayerStep(source), 0) << "nothing past the last channel";
        EXPECT_EQ(source.reads, c.channels + 1) << "every step reads the image again";
        std::vector<std::string> written;
        for (const auto& entry : fs::directory_iterator(folder.path()))
            written.push_back(entry.path().filename().string());
        std::sort(written.begin(), written.end());
        std::vector<std::string> expected = c.files;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(written, expected);

        auto whole = readTiff(folder.path() / "Image.tif");
        ASSERT_NE(whole, nullptr);
        EXPECT_EQ(whole->width, 8);
        EXPECT_EQ(whole->samplesPerPixel, 4) << "spot channels are stripped from the whole-image file";
        auto last = readTiff(folder.path() / c.files.back());
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->samplesPerPixel, 1);
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(last->data[size_t(x)], x < 5 ? 10 * c.channels : 0) << "column " << x;

        const SourceFactory factory(5, 3, c.channels);
        EXPECT_TRUE(view->checkIfLayersExistAlready(0)) << c.channels;
        fs::rename(folder.path() / "Image.Black.tif", folder.path() / "Image.Black.tif.part");
        EXPECT_FALSE(view->checkIfLayersExistAlready(0)) << "a missing Black converts again; a leftover "
                                                            "temporary file does not count";
    }
}

TEST(FxDecalLayers, TheMemoryLimitPicksTheLevel)
{
    EXPECT_EQ(qorObjectView::wholeImageBytes(20000, 15000, 8, 6), 1800000000u);
    EXPECT_EQ(qorObjectView::wholeImageBytes(5, 1, 8, 4), 32u) << "the width is rounded up to 4";
    StandInSource large(20000, 15000, 6, 5);
    EXPECT_EQ(qorObjectView::fitLevelToMemory(large, nullptr), 1);
    EXPECT_LT(qorObjectView::wholeImageBytes(large.imageWidth(), large.imageHeight(), 8, 6),
              qorObjectView::kWholeImageLimit);
    StandInSource huge(200000, 150000, 6, 2);
    EXPECT_EQ(qorObjectView::fitLevelToMemory(huge, nullptr), -1) << "too large at every level";
    EXPECT_EQ(huge.levelIndex(), 1) << "then read at the coarsest";
}

TEST(FxDecalLayers, ChannelsFromTheImageProperties)
{
    struct Case {
        const char* text;
        bool result;
        std::vector<std::string> names;
        std::vector<std::string> effects;
        int colorCalls;
    };
    const std::vector<Case> cases = {
        {"<I CHANNELNAMES=\"C,M,Y,K,Gold\" CHANNELCOLORS=\"1,2,3,4\"/>", false, {"C", "M", "Y", "K", "Gold"}, {}, 0},
        {"<I CHANNELNAMES=\"C,M,Y,K,Gold\" CHANNELCOLORS=\"1,2,3,4,5\" CHANNELFXS=\"Paper,Foil,Default Ink,Metallic "
         "Ink,Glossy Paper\"/>",
         true,
         {"C", "M", "Y", "K", "Gold"},
         {"Paper", "Foil", "Default Ink", "Metallic Ink", "Glossy Paper"},
         5},
        {"<I CHANNELNAMES=\"C,M\" CHANNELCOLORS=\"1,2\" CHANNELFXS=\"Paper\"/>", false, {"C", "M"}, {"", ""}, 2},
        {"<I CHANNELNAMES=\"C,M\" CHANNELCOLORS=\"1,2\"/>", true, {"C", "M"}, {"", ""}, 2},
        {"<I CHANNELNAMES=\"C,M", false, {"old"}, {"kept"}, 0},
        {"<I CHANNELCOLORS=\"1\"/>", false, {"old"}, {"kept"}, 0},
    };
    for (const Case& c : cases) {
        auto view = std::make_shared<qorObjectView>(nullptr, "");
        view->mChannels.resize(1);
        view->mChannels[0].name = "old";
        view->mChannels[0].fxName = "kept";
        int calls = 0;
        view->mChannelColorSource = [&calls](int index, qorVector3& color) {
            ++calls;
            color = qorVector3{float(index), 0, 0};
            return true;
        };
        EXPECT_EQ(view->parseDecalChannelsFromText(c.text), c.result) << c.text;
        std::vector<std::string> names, effects;
        for (const auto& channel : view->mChannels)
            names.push_back(channel.name), effects.push_back(channel.fxName);
        EXPECT_EQ(names, c.names) << c.text;
        if (!c.effects.empty())
            EXPECT_EQ(effects, c.effects) << c.text;
        EXPECT_EQ(calls, c.colorCalls) << c.text;
    }
    // Read from the folder above the layer folder.
    lumivane_test::TempDir image;
    fs::create_directories(image.path() / "FxLabel");
    std::ofstream(image.path() / "ImageProperties.xml") << kSixChannelProperties;
    auto view = std::make_shared<qorObjectView>(nullptr, "");
    view->mLayerFolder = (image.path() / "FxLabel").string();
    EXPECT_TRUE(view->parseDecalChannels());
    EXPECT_EQ(view->mChannels.size(), 6u);
    view->mLayerFolder = "/nonexistent/FxLabel";
    EXPECT_FALSE(view->parseDecalChannels());
    EXPECT_EQ(view->mChannels.size(), 6u);
}

TEST(FxPasses, InputsWorkedOutForThePrograms)
{
    auto view = std::make_shared<qorObjectView>(nullptr, "");
    for (const auto& [list, value] : std::vector<std::pair<std::vector<int>, float>>{
             {{}, 0.0f}, {{-1}, 0.0f}, {{0, -1, 3}, 0.0f}, {{0, 1}, 1.0f}, {{5}, 1.0f}}) {
        view->mViewChannels = list;
        EXPECT_EQ(view->noGloss(), value) << list.size();
    }
    for (const auto& [width, height, strips] : std::vector<std::tuple<int, int, float>>{
             {1024, 3584, 7.0f}, {100, 600, 12.0f}, {1024, 256, 1.0f}, {0, 0, 1.0f}, {1024, 512, 1.0f}}) {
        EXPECT_EQ(qorObjectView::latLongStrips(width, height), strips) << width << " x " << height;
        EXPECT_TRUE(std::isfinite(1.0f / qorObjectView::latLongStrips(width, height)));
    }
    struct Colour {
        uint8_t foil;
        const char* substrate;
        std::array<float, 3> rgb;
    };
    for (const Colour& c : std::vector<Colour>{{1, "InkJet SILVER", {1, 1, 1}},
                                               {0, "InkJet SILVER", {0.858f, 0.91f, 0.988f}},
                                               {0, "BEST Offset SILVER", {0.897f, 0.949f, 0.988f}},
                                               {0, "Gloss", {1.092f, 1.118f, 1.144f}}}) {
        view->mSubstrateFlags[1] = c.foil;
        view->mSubstrateName = c.substrate;
        float rgb[3];
        view->specialEffectColor(rgb);
        EXPECT_EQ((std::array<float, 3>{rgb[0], rgb[1], rgb[2]}), c.rgb) << c.substrate;
    }
    // Bump textures by mask layer: the object pass takes the layer's own (the last one past the
    // end), the channel pass the first one unless the layer is past the last.
    EXPECT_EQ(view->objectBumpIndex(0), -1);
    view->mBumpMaps = {nullptr, nullptr};
    for (const auto& [layer, object, channel] :
         std::vector<std::tuple<int, int, int>>{{0, 0, 0}, {1, 1, 0}, {3, 1, 1}, {2, 1, 1}}) {
        EXPECT_EQ(view->objectBumpIndex(layer), object) << layer;
        EXPECT_EQ(view->channelBumpIndex(layer), channel) << layer;
    }
    view->mBumpMaps.clear();
}

TEST(FxObjectViewCell, ResizeRaisesTheObjectPhaseAndMovesTheObjectDown)
{
    auto view = std::make_shared<qorObjectView>(nullptr, "");
    view->mBackView = std::make_shared<qorObjectView>(nullptr, "");
    for (const auto& [width, height, dolly] :
         std::vector<std::tuple<int, int, float>>{{1600, 900, -(1600.0f / 900.0f - 1.25f)}, {800, 800, 0.0f}}) {
        std::fill(std::begin(view->mPending), std::end(view->mPending), 0);
        std::fill(std::begin(view->mBackView->mPending), std::end(view->mBackView->mPending), 0);
        view->resizeGL(width, height);
        EXPECT_EQ(view->mPending[3], 1);
        EXPECT_EQ(view->mBackView->mPending[3], 1);
        EXPECT_NEAR(view->mObjectInteractor->dolly.dolly.y, dolly, 1e-6) << width;
        EXPECT_NEAR(view->mBackView->mObjectInteractor->dolly.dolly.y, dolly, 1e-6) << width;
    }
    EXPECT_NEAR(-(1600.0f / 900.0f - 1.25f), -0.5277f, 1e-4);

    // Before the scene is set up a press and a drag reach only the base view.
    const Imath::Quatf before = view->getObjectRotation();
    view->mouseEvent(0, 10, 10, 0, 0);
    view->mouseEvent(2, 60, 40, 0, 0);
    view->mouseEvent(1, 60, 40, 0, 0);
    EXPECT_EQ(view->getObjectRotation(), before);

    view->mScrollX = -1e6f, view->mScrollY = -1e6f;
    EXPECT_EQ(view->displayID(), uint32_t(-1));
}
