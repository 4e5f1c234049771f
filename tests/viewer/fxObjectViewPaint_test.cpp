// The 3-D object view painting offscreen over the shipped effects database: the set-up phases,
// the materials and effect programs, the decal built from a label folder, the drawing passes
// with the inputs they hand the programs, and real frames of the label and of the bottle.
#define GL_GLEXT_PROTOTYPES 1
#include "foundation/HandyServices.h"
#include "qor_2D/Bitmap.h"
#include "qor_2D/TIFFInput.h"
#include "qor_2D/TIFFOutput.h"
#include "qor_3D/fxDatabase.h"
#include "qor_3D/objModel.h"
#include "qor_3D/shrmFolders.h"
#include "qor_tile/SpotFixtures.h"
#include "qor_tile/TileRenderer.h"
#include "support/glTestSupport.h"
#include "support/testSupport.h"
#include "viewer/fx/qorObjectView.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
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
