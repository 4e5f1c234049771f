// The 3-D object view painting offscreen over the shipped effects database: the set-up phases,
// the materials and effect programs, the decal built from a label folder, the drawing passes
// with the inputs they hand the programs, and real frames of the label and of the bottle, the
// environment drawn behind the object as it was drawn before it.
#define GL_GLEXT_PROTOTYPES 1
#include "foundation/HandyServices.h"
#include "foundation/qorGeometry.h"
#include "qor_2D/Bitmap.h"
#include "qor_2D/TIFFInput.h"
#include "qor_2D/TIFFOutput.h"
#include "qor_3D/fxDatabase.h"
#include "qor_3D/glh.h"
#include "qor_3D/objModel.h"
#include "qor_3D/shrmFolders.h"
#include "qor_tile/SpotFixtures.h"
#include "qor_tile/TileRenderer.h"
#include "qor_viewer/QORImageProvider.h"
#include "support/glTestSupport.h"
#include "support/startupFolders.h"
#include "support/testSupport.h"
#include "viewer/core/qorImg.h"
#include "viewer/core/qorObjectView.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <Imath/ImathQuat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using lumivane_test::Rgba8;

namespace {

// The view keeps each label's converted colour table in the user's data folder, under a name
// made from the label's path; every case's label lies in a scratch folder of its own, so the
// user's folder would keep a table of about 7 MB for each case of each run.
const lumivane_test::StartupFolders gUserFolders({"XDG_DATA_HOME", "XDG_STATE_HOME"});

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
    fs::create_directories(path.parent_path());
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

// A view that counts the frames it asks for.
struct CountingView : qorObjectView {
    using qorObjectView::qorObjectView;
    void setNeedsDisplay() override { ++asked; }
    int asked = 0;
};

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

// The pixels whose colour differs.
size_t changedPixels(const std::vector<Rgba8>& a, const std::vector<Rgba8>& b)
{
    size_t n = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        n += a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b ? 1 : 0;
    return n;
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

    // A view of the six-channel label, its two spot inks coloured apart, with the effects on
    // the substrate and the ink (a view starts on the substrate alone).
    template <class View>
    void openSixChannelLabel(std::shared_ptr<View>& view, const char* substrate = "Gloss")
    {
        const fs::path label = labels.path() / "Six" / "FxLabel";
        writeSixChannelLabel(label);
        view = makeView<View>(label, substrate);
        ASSERT_TRUE(view->parseDecalChannelsFromText(kSixChannelProperties));
        view->mChannels[4].color[0] = 0.9f, view->mChannels[5].color[2] = 0.9f;
        view->setFxEffectTarget("Substrate And Ink");
    }
    template <class View = qorObjectView>
    std::shared_ptr<View> makeView(const fs::path& labelFolder = {}, const char* substrate = "Gloss")
    {
        auto view = std::make_shared<View>(nullptr, resources().string());
        view->mUsesInstanceContext = true; // the test's context is current
        view->setViewRectSize(kWidth, kHeight);
        view->mViewAspect = float(kWidth) / float(kHeight);
        view->mLayersPending = 0;
        view->mLayerFolder = labelFolder.string();
        view->mEnvironmentToShow = "Office";
        view->mSubstrateToShow = substrate;
        view->setDefaults();
        return view;
    }

    // The six-channel label on foil, its spot layers coloured, the effects on the substrate and
    // the ink; null when its channels cannot be read.
    std::shared_ptr<qorObjectView> makeSpotLabelView()
    {
        const fs::path label = labels.path() / "Six" / "FxLabel";
        writeSixChannelLabel(label);
        auto view = makeView(label);
        view->mSubstrateToShow = "Foil";
        if (!view->parseDecalChannelsFromText(kSixChannelProperties))
            return nullptr;
        view->mChannels[4].color[0] = 0.9f, view->mChannels[5].color[2] = 0.9f;
        view->setFxEffectTarget("Substrate And Ink");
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
    std::shared_ptr<qorObjectView> view;
    ASSERT_NO_FATAL_FAILURE(openSixChannelLabel(view));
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

// A proof update, or a set-up run again, makes an item's 3-D view anew from the effects state
// the replaced view left in the item. The new view is made before the layout gives it its
// cell; once it has the cell it draws the frame the replaced view drew in it, to the last bit:
// the label flat and curved, turned and seen from a turned camera, in a cell narrower than
// the view's starting shape (as beside the side panel).
TEST_F(FxPaintGL, AViewMadeAgainFromTheItemsSavedStateDrawsTheFrameTheReplacedOneDrew)
{
    constexpr int kCellWidth = 150; // 150 x 120, not the 4:3 a view starts with
    const fs::path label = labels.path() / "Six" / "FxLabel";
    writeSixChannelLabel(label);
    // The label's layers, as each view reads them from the folder.
    const auto withLayers = [](qorObjectView& view) {
        ASSERT_TRUE(view.parseDecalChannelsFromText(kSixChannelProperties));
        view.mChannels[4].color[0] = 0.9f, view.mChannels[5].color[2] = 0.9f;
    };
    const auto frameOf = [&](qorObjectView& view) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return paint(view, 2);
    };
    const struct {
        const char* what;
        float curvature;
        Imath::Quatf object, camera;
    } cases[] = {
        {"flat, straight on", 0.0f, {1, 0, 0, 0}, {1, 0, 0, 0}},
        {"flat, turned", 0.0f, Imath::Quatf(0.96f, 0.1f, 0.25f, 0.05f).normalized(),
         Imath::Quatf(0.98f, 0.0f, 0.2f, 0.0f).normalized()},
        {"curved, turned", 0.6f, Imath::Quatf(0.96f, 0.1f, 0.25f, 0.05f).normalized(), {1, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStderr();
        auto shown = makeView(label, "Foil");
        ASSERT_NO_FATAL_FAILURE(withLayers(*shown));
        shown->setFxEffectTarget("Substrate And Ink");
        shown->setViewRectSize(kCellWidth, kHeight);
        paint(*shown, 2);
        shown->resetObjectIndirect(c.curvature);
        shown->getObjectRotation() = c.object;
        shown->getCameraRotation() = c.camera;
        const std::vector<Rgba8> before = frameOf(*shown);

        qorImg item;
        item.mObjectView = shown;
        item.saveFXData();
        auto made = std::make_shared<qorObjectView>(nullptr, resources().string());
        made->mUsesInstanceContext = true;
        made->mLayersPending = 0;
        made->mLayerFolder = label.string();
        ASSERT_NO_FATAL_FAILURE(withLayers(*made));
        item.mObjectView = made;
        item.restoreFXData();
        item.mObjectView.reset();
        made->setViewRectSize(kCellWidth, kHeight);
        const std::vector<Rgba8> after = frameOf(*made);
        const std::string log = testing::internal::GetCapturedStderr();

        EXPECT_GT(distinctColours(before), 200u) << log;
        EXPECT_EQ(made->mViewAspect, shown->mViewAspect) << "the shape the projection is fitted to";
        EXPECT_EQ(made->mCurvature, c.curvature);
        EXPECT_EQ(changedPixels(before, after), 0u) << "pixels unlike the replaced view's frame";
    }
}

// The environment drawn behind the object, where the object left the far plane, gives the
// frame the environment drawn first gives (as a frame whose decal layers are still being
// converted draws it), to the last bit: for the label straight on and turned, where the
// background shows beside it, and for the bottle.
TEST_F(FxPaintGL, TheEnvironmentBehindTheObjectKeepsEveryPixel)
{
    std::shared_ptr<qorObjectView> view;
    ASSERT_NO_FATAL_FAILURE(openSixChannelLabel(view));
    testing::internal::CaptureStderr();
    paint(*view, 2);
    const auto frames = [&] {
        // A frame whose decal layers wait for their conversion draws the environment first;
        // without the conversion's tiler there is nothing for it to step.
        std::shared_ptr<tilesCaching> tiler = std::move(view->mTiler);
        view->mLayersPending = 1;
        const std::vector<Rgba8> first = paint(*view, 2);
        view->mLayersPending = 0;
        view->mTiler = tiler;
        const std::vector<Rgba8> behind = paint(*view, 2);
        return std::make_pair(first, behind);
    };
    const auto changed = [](const std::vector<Rgba8>& a, const std::vector<Rgba8>& b) {
        size_t n = 0;
        for (size_t i = 0; i < a.size(); ++i)
            n += a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b ? 1 : 0;
        return n;
    };
    for (const float degrees : {0.0f, 50.0f, 130.0f}) {
        const float angle = degrees * 3.14159265f / 180.0f;
        view->mCameraInteractor->trackball.r = Imath::Quatf(std::cos(angle / 2), 0, std::sin(angle / 2), 0);
        const auto [first, behind] = frames();
        ASSERT_EQ(first.size(), behind.size());
        EXPECT_GT(distinctColours(behind), 200u) << "label at " << degrees << " degrees";
        EXPECT_EQ(changed(first, behind), 0u) << "label at " << degrees << " degrees";
    }
    testing::internal::CaptureStdout();
    ASSERT_TRUE(view->loadShape("Bottle"));
    testing::internal::GetCapturedStdout();
    view->mPending[4] = 1;
    paint(*view, 2);
    const auto [first, behind] = frames();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_GT(distinctColours(behind), 200u) << log;
    EXPECT_EQ(changed(first, behind), 0u) << "bottle\n" << log;
}

// The environment's picture, kept from one frame to the next while the camera, the cell, the
// environment and its filtering stay as they were, gives every frame the pixels that drawing
// the environment gives, to the last bit: when the object turns, a material changes or a drag
// is on, and when any of what the picture shows changes, after which it is made again.
TEST_F(FxPaintGL, TheEnvironmentsKeptPictureGivesTheFrameDrawingItGives)
{
    auto view = makeSpotLabelView();
    ASSERT_TRUE(view) << "the label's channels were not read";
    // A slanted pose, with the background beside and above the label.
    const auto turnCamera = [&](float degrees) {
        const float angle = degrees * 3.14159265f / 180.0f;
        view->mCameraInteractor->trackball.r =
            Imath::Quatf(std::cos(angle / 2), std::sin(angle / 2) * 0.4f, std::sin(angle / 2) * 0.9f, 0);
    };
    testing::internal::CaptureStderr();
    paint(*view, 2);
    turnCamera(50.0f);

    // The window is cleared before each frame: what lies outside the cell is compared too.
    int cell[4] = {0, 0, kWidth, kHeight};
    const auto draw = [&] {
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0.8f, 0.0f, 0.8f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glViewport(cell[0], cell[1], cell[2], cell[3]);
        view->paintGLsub(cell[0], cell[1]);
        glFinish();
        return lumivane_test::readPixelsTopDown(0, 0, kWidth, kHeight);
    };
    // The frame with the environment drawn: no picture kept, the first frame to ask for one.
    const auto drawn = [&] {
        view->deleteEnvironmentPicture();
        return draw();
    };
    const auto picture = [&]() -> const qorObjectView::EnvironmentPicture& { return view->mEnvironmentPicture; };
    const auto turnObject = [&](float degrees) {
        const float angle = degrees * 3.14159265f / 180.0f;
        view->getObjectRotation() = Imath::Quatf(std::cos(angle / 2), std::sin(angle / 2), 0, 0);
    };

    // Each step changes the view whose picture is kept, in turn.
    const struct Step {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        {"the object turned", [&] { turnObject(25.0f); }},
        {"a material changed", [&] { view->setFxEffectTarget("Substrate Only"); }},
        {"a drag pressed", [&] { view->mouseEvent(0, 40, 60, 0, 0); }},
        {"the object turned during the drag", [&] { turnObject(-20.0f); }},
        {"the drag released", [&] { view->mouseEvent(1, 40, 60, 0, 0); }},
        {"the camera turned", [&] { turnCamera(80.0f); }},
        {"another environment",
         [&] {
             view->mEnvironmentToShow = "Studio";
             view->mPending[2] = 1;
             for (int frame = 0; frame < 4 && view->mEnvironmentName != "Studio"; ++frame)
                 draw();
         }},
        {"the environment filtered from its largest map alone",
         [&] {
             glActiveTexture(GL_TEXTURE0);
             view->mEnvironmentMap->bind();
             glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
             glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
         }},
        {"the cell moved and narrowed",
         [&] {
             const int moved[4] = {10, 30, 140, 60};
             std::copy(moved, moved + 4, cell);
             view->setViewRectSize(cell[2], cell[3]);
             view->mViewAspect = float(cell[2]) / float(cell[3]);
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        draw();
        const std::vector<Rgba8> before = draw();
        ASSERT_TRUE(picture().made) << "no picture kept before the change";
        step.change();
        const std::vector<Rgba8> first = draw(), second = draw(), third = draw();
        EXPECT_TRUE(picture().made) << "no picture kept after the change";
        const std::vector<Rgba8> reference = drawn();
        EXPECT_GT(changedPixels(before, reference), 0u) << "the change shows nowhere";
        EXPECT_EQ(changedPixels(reference, first), 0u) << "the first frame after the change";
        EXPECT_EQ(changedPixels(reference, second), 0u) << "the frame that made the picture";
        EXPECT_EQ(changedPixels(reference, third), 0u) << "the frame that copied it";
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(view->mEnvironmentName, "Studio") << log;
    EXPECT_EQ(log.find("OpenGL error"), std::string::npos) << log;
}

// The environment is the cube map seen from its centre, drawn with the map's filtering but
// without its anisotropy (the label's mirror reflection keeps it): the software renderer's
// anisotropic lookups across a face's edge land on texels far away, which drew each edge of
// the cube as a dotted line of pixels brighter or darker than all four of their neighbours.
// Checked at poses that show the cube's edges beside and above the label: the background
// (where the frame's depth is the far plane's, away from the label's outline) is the same
// whatever anisotropy the map has, and shows no such pixel.
TEST_F(FxPaintGL, TheEnvironmentShowsTheCubesEdgesWithoutDots)
{
    std::shared_ptr<qorObjectView> view;
    ASSERT_NO_FATAL_FAILURE(openSixChannelLabel(view));
    testing::internal::CaptureStderr();
    paint(*view, 2);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_NE(view->mEnvironmentMap, nullptr) << log;
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!extensions || !std::strstr(extensions, "GL_EXT_texture_filter_anisotropic"))
        GTEST_SKIP() << "the driver filters no map anisotropically";
    const auto setAnisotropy = [&](float value) {
        glActiveTexture(GL_TEXTURE0);
        view->mEnvironmentMap->bind();
        glTexParameterf(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_ANISOTROPY_EXT, value);
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        view->deleteEnvironmentPicture();
    };
    // Whether each pixel and its four neighbours show the background, rows from the bottom.
    const auto background = [] {
        std::vector<float> depth(size_t(kWidth) * kHeight);
        glReadPixels(0, 0, kWidth, kHeight, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
        std::vector<uint8_t> far(depth.size(), 0);
        for (int y = 1; y + 1 < kHeight; ++y)
            for (int x = 1; x + 1 < kWidth; ++x) {
                const size_t i = size_t(y) * kWidth + size_t(x);
                far[i] = depth[i] >= 1.0f && depth[i - 1] >= 1.0f && depth[i + 1] >= 1.0f &&
                         depth[i - kWidth] >= 1.0f && depth[i + kWidth] >= 1.0f;
            }
        return far;
    };
    const auto behind = [](const std::vector<Rgba8>& pixels, const std::vector<uint8_t>& far) {
        std::vector<Rgba8> kept = pixels; // top-down, as read
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (!far[size_t(kHeight - 1 - y) * kWidth + size_t(x)])
                    kept[size_t(y) * kWidth + size_t(x)] = Rgba8{};
        return kept;
    };
    // Background pixels brighter, or darker, than each of their four neighbours by more than
    // 20 levels a channel on average.
    const auto dots = [](const std::vector<Rgba8>& pixels, const std::vector<uint8_t>& far) {
        const auto level = [&](int x, int y) {
            const Rgba8& p = pixels[size_t(y) * kWidth + size_t(x)];
            return int(p.r) + int(p.g) + int(p.b);
        };
        size_t n = 0;
        for (int y = 1; y + 1 < kHeight; ++y)
            for (int x = 1; x + 1 < kWidth; ++x) {
                if (!far[size_t(kHeight - 1 - y) * kWidth + size_t(x)])
                    continue;
                const int here = level(x, y);
                const int around[4] = {level(x - 1, y), level(x + 1, y), level(x, y - 1), level(x, y + 1)};
                const bool brighter =
                    std::all_of(std::begin(around), std::end(around), [&](int other) { return here > other + 60; });
                const bool darker =
                    std::all_of(std::begin(around), std::end(around), [&](int other) { return here < other - 60; });
                n += brighter || darker ? 1 : 0;
            }
        return n;
    };
    const struct Pose {
        float yaw, pitch;
    } poses[] = {{30, 0}, {30, 25}, {135, 20}, {225, -20}, {300, 30}};
    for (const Pose& pose : poses) {
        SCOPED_TRACE(testing::Message() << "yaw " << pose.yaw << ", pitch " << pose.pitch);
        const float yaw = pose.yaw * 3.14159265f / 180.0f, pitch = pose.pitch * 3.14159265f / 180.0f;
        view->mCameraInteractor->trackball.r = Imath::Quatf(std::cos(pitch / 2), std::sin(pitch / 2), 0, 0) *
                                               Imath::Quatf(std::cos(yaw / 2), 0, std::sin(yaw / 2), 0);
        setAnisotropy(16.0f);
        const std::vector<Rgba8> filtered = paint(*view, 1);
        const std::vector<uint8_t> far = background();
        setAnisotropy(1.0f);
        const std::vector<Rgba8> plain = paint(*view, 1);
        EXPECT_GT(std::count(far.begin(), far.end(), 1), kWidth * kHeight / 10) << "too little background shown";
        EXPECT_EQ(changedPixels(behind(filtered, far), behind(plain, far)), 0u);
        EXPECT_EQ(dots(filtered, far), 0u);
    }
}

// A view drawn into a cell of a larger window (a single image beside the thumbnail strip
// and the side panels) leaves every pixel outside its cell as it was: its square viewport,
// as large as the cell's larger side, reaches past the cell's shorter sides, and nothing of
// the object, its back view or the background may land there, at rest, turned or while its
// set-up runs.
TEST_F(FxPaintGL, NothingOfTheViewLandsOutsideItsCell)
{
    const fs::path label = labels.path() / "Six" / "FxLabel";
    writeSixChannelLabel(label);
    const struct Case {
        const char* what;
        int x, y, width, height; // the cell, from the window's lower left
        float turn;              // degrees about the vertical axis
        float curvature;
    } cases[] = {
        {"a wide cell, the label at rest", 10, 30, 140, 60, 0.0f, 0.0f},
        {"a wide cell, the label turned", 10, 30, 140, 60, 50.0f, 0.0f},
        {"a tall cell, the label turned", 40, 8, 70, 104, 130.0f, 0.0f},
        {"a wide cell, the curved label with its back", 12, 24, 130, 56, 50.0f, 0.6f},
    };
    const Rgba8 outside{200, 0, 200, 255};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto view = makeView(label);
        ASSERT_TRUE(view->parseDecalChannelsFromText(kSixChannelProperties));
        view->setViewRectSize(c.width, c.height);
        view->mViewAspect = float(c.width) / float(c.height);
        view->mRequestedCurvature = c.curvature;
        view->mPending[3] = 1;
        testing::internal::CaptureStderr();
        size_t strayPixels = 0;
        bool drewInside = false;
        for (int frame = 0; frame < 8; ++frame) {
            if (frame == 3) {
                const float angle = c.turn * 3.14159265f / 180.0f;
                view->mObjectInteractor->trackball.r = Imath::Quatf(std::cos(angle / 2), 0, std::sin(angle / 2), 0);
            }
            glDisable(GL_SCISSOR_TEST);
            glViewport(0, 0, kWidth, kHeight);
            glClearColor(outside.r / 255.0f, 0, outside.b / 255.0f, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glViewport(c.x, c.y, c.width, c.height);
            view->paintGLsub(c.x, c.y);
            glFinish();
            const std::vector<Rgba8> pixels = lumivane_test::readPixelsTopDown(0, 0, kWidth, kHeight);
            for (int row = 0; row < kHeight; ++row)
                for (int col = 0; col < kWidth; ++col) {
                    const int fromBottom = kHeight - 1 - row;
                    const bool inCell =
                        col >= c.x && col < c.x + c.width && fromBottom >= c.y && fromBottom < c.y + c.height;
                    const Rgba8& p = pixels[size_t(row) * kWidth + size_t(col)];
                    const bool untouched = p.r == outside.r && p.g == outside.g && p.b == outside.b;
                    if (!inCell && !untouched)
                        ++strayPixels;
                    drewInside = drewInside || (inCell && !untouched);
                }
        }
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(drewInside) << log;
        EXPECT_EQ(strayPixels, 0u) << log;
        EXPECT_EQ(log.find("cannot render"), std::string::npos) << log;
    }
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
        if (!c.effects.empty()) {
            EXPECT_EQ(effects, c.effects) << c.text;
        }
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

// A spot layer's pass is drawn over the label's triangles where its mask can show: the mask's
// inked texels, widened by the margin, in bins over its texture coordinates; a triangle is
// drawn when its texture area (through the label's scale and offset, clamped to the edge)
// meets one.
TEST(FxPasses, SpotLayersCoverTheTrianglesNearTheirMasks)
{
    const int n = qorObjectView::kCoverageBins, m = qorObjectView::kCoverageMargin;
    const auto bins = [](const std::vector<uint8_t>& coverage) {
        std::set<std::pair<int, int>> set; // (u, v)
        for (int v = 0; v < n; ++v)
            for (int u = 0; u < n; ++u)
                if (coverage[size_t(v) * size_t(n) + size_t(u)])
                    set.insert({u, v});
        return set;
    };
    // One inked texel: its bin and the margin around it, cut at the edges.
    struct Mask {
        int width, height, samples, bits, x, y;
        int u, v; // the inked texel's bin
    };
    for (const Mask& c : std::vector<Mask>{{64, 48, 1, 8, 10, 5, 10, 6},
                                           {640, 480, 1, 8, 639, 0, 63, 0},
                                           {128, 128, 3, 8, 2, 127, 1, 63},
                                           {64, 64, 1, 16, 32, 32, 32, 32}}) {
        Bitmap mask;
        mask.setData(c.width, c.height, c.samples, c.bits, nullptr, true);
        mask.fill(0);
        uint8_t* p = mask.data + size_t(c.y) * size_t(mask.rowBytes) + size_t(c.x) * size_t(mask.bytesPerPixel);
        p[c.bits == 16 ? 1 : 0] = 1; // the high byte of a 16-bit sample
        // A later sample is not the one the programs read.
        if (c.samples > 1)
            mask.data[size_t(mask.bytesPerPixel) + 1] = 255;
        std::set<std::pair<int, int>> expected;
        for (int v = std::max(0, c.v - m); v <= std::min(n - 1, c.v + m); ++v)
            for (int u = std::max(0, c.u - m); u <= std::min(n - 1, c.u + m); ++u)
                expected.insert({u, v});
        const std::vector<uint8_t> coverage = qorObjectView::maskCoverage(mask);
        ASSERT_EQ(coverage.size(), size_t(n) * size_t(n)) << c.width << " x " << c.height;
        EXPECT_EQ(bins(coverage), expected) << c.width << " x " << c.height << " at " << c.x << ", " << c.y;
        // Without the margin: the inked texel's bin alone.
        EXPECT_EQ(bins(qorObjectView::maskCoverage(mask, 0)), (std::set<std::pair<int, int>>{{c.u, c.v}}))
            << c.width << " x " << c.height << " at " << c.x << ", " << c.y;
    }
    Bitmap floats;
    floats.setData(8, 8, 1, 32, nullptr, true);
    floats.isFloat = true;
    EXPECT_TRUE(qorObjectView::maskCoverage(floats).empty()) << "a mask it cannot read is everywhere";

    // The label's grid: 30 x 30 cells of two triangles, row i at t = i / 30, columns at
    // (1 - cos(j pi / 30)) / 2.
    objModel label;
    label.createGridObject(30, false, 1.0f, 0.0f);
    std::vector<uint8_t> corner(size_t(n) * size_t(n), 0);
    corner[0] = 1; // u and t below 1 / 64
    const auto drawn = [&](const std::vector<uint8_t>& coverage, float su, float sv, float ou, float ov) {
        const float scale[2] = {su, sv}, offset[2] = {ou, ov};
        std::set<uint32_t> cells; // i * 30 + j
        const std::vector<uint8_t> flags = qorObjectView::coveredTriangles(label, coverage, scale, offset);
        EXPECT_EQ(flags.size(), size_t(label.numtriangles));
        for (uint32_t t = 0; t < flags.size(); ++t)
            if (flags[t]) {
                EXPECT_TRUE(flags[t ^ 1u]) << "both triangles of a cell";
                cells.insert(t / 2);
            }
        return cells;
    };
    // Row 0 alone reaches t < 1 / 64, and of it columns 0 to 2 reach u < 1 / 64.
    EXPECT_EQ(drawn(corner, 1, 1, 0, 0), (std::set<uint32_t>{0, 1, 2}));
    // Moved right by half the texture, the left half of the label lies past the edge: its
    // clamped coordinates take the edge's bins, the first row of cells up to the middle.
    const std::set<uint32_t> moved = drawn(corner, 1, 1, -0.5f, 0);
    EXPECT_EQ(moved.size(), 15u + 1u); // the middle column starts before u = 0.5 and ends after
    EXPECT_TRUE(moved.count(0) && moved.count(14) && !moved.count(16) && !moved.count(30));
    // A quarter in t, the first bin row reaches row 1 too, not row 2.
    const std::set<uint32_t> quarter = drawn(corner, 1, 0.25f, 0, 0);
    EXPECT_TRUE(quarter.count(30) && !quarter.count(60));
    EXPECT_TRUE(drawn(std::vector<uint8_t>(size_t(n) * size_t(n), 0), 1, 1, 0, 0).empty());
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

// The spot layers drawn only over the triangles near their masks give the frame they give
// drawn over the whole label: masks in one corner of the label each (so that a mix-up of the
// axes shows), straight on, turned, and with the label moved on the object.
TEST_F(FxPaintGL, SpotLayersDrawnNearTheirMasksLookAsDrawnEverywhere)
{
    const fs::path label = labels.path() / "Corners" / "FxLabel";
    writeSixChannelLabel(label);
    for (int layer = 0; layer < 2; ++layer) {
        Bitmap mask;
        mask.setData(64, 48, 1, 8, nullptr, true);
        mask.fill(0);
        // Layer 0 in the top-left corner of the image, layer 1 in the bottom right.
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x)
                mask.data[size_t(layer ? 47 - y : y) * size_t(mask.rowBytes) + size_t(layer ? 63 - x : x)] = 255;
        ASSERT_TRUE(TIFFOutput((label / ("Image.s" + std::to_string(layer) + ".tif")).string())
                        .writeBitmapToFile(mask, 1, 72.0f, false));
    }
    auto view = makeView(label);
    ASSERT_TRUE(view->parseDecalChannelsFromText(kSixChannelProperties));
    view->mChannels[4].color[0] = 0.9f, view->mChannels[5].color[2] = 0.9f;
    view->mSpotAlpha = 0.6f;
    testing::internal::CaptureStderr();
    paint(*view, 2);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_EQ(view->mMaskCoverage.size(), 2u) << log;
    ASSERT_EQ(view->mDrawnLayers, (std::vector<int>{4, 5})) << log;
    const std::vector<std::vector<uint8_t>> coverage = view->mMaskCoverage;
    const auto drawnShare = [&] {
        return double(std::count(view->mSpotTriangles.begin(), view->mSpotTriangles.end(), 1)) /
               double(view->mSpotTriangles.size());
    };
    struct Pose {
        const char* name;
        float turn, labelOffsetX;
    };
    for (const Pose& pose : std::vector<Pose>{{"straight on", 0, 0}, {"turned", 0.5f, 0}, {"moved", 0, 0.3f}}) {
        view->mCameraInteractor->trackball.r = Imath::Quatf(std::cos(pose.turn / 2), 0, std::sin(pose.turn / 2), 0);
        view->mLabelTransform[2] = pose.labelOffsetX;
        view->mMaskCoverage = coverage;
        const std::vector<Rgba8> near = paint(*view, 1);
        const double share = drawnShare();
        view->mMaskCoverage.clear();
        const std::vector<Rgba8> everywhere = paint(*view, 1);
        EXPECT_LT(share, 0.5) << pose.name << ": the last layer is drawn over most of the label";
        EXPECT_EQ(drawnShare(), 1.0) << pose.name;
        int largest = 0;
        for (size_t i = 0; i < near.size(); ++i)
            largest = std::max({largest, std::abs(near[i].r - everywhere[i].r), std::abs(near[i].g - everywhere[i].g),
                                std::abs(near[i].b - everywhere[i].b)});
        EXPECT_LE(largest, 1) << pose.name;
    }
    // And the layers did show on the frame: without them it is another picture.
    view->mMaskCoverage = coverage;
    view->mLabelTransform[2] = 0;
    const std::vector<Rgba8> withLayers = paint(*view, 1);
    view->mSpotAlpha = 0;
    EXPECT_GT(difference(withLayers, paint(*view, 1)), 0.05) << "the spot layers are not on the frame";
}

// The label's triangles clear of its mask, drawn with the program that leaves the mask out
// and then with the label's own one where the mask reads more, give the frame the label's own
// program gives drawn over every triangle, to the last bit: straight on, turned, nearly edge
// on and slanted (where the minified mask reaches well past its texels), at rest and dragged.
TEST_F(FxPaintGL, TheLabelClearOfItsMaskGivesTheFrameOfItsOwnProgram)
{
    auto view = makeSpotLabelView();
    ASSERT_TRUE(view) << "the label's channels were not read";
    testing::internal::CaptureStderr();
    paint(*view, 2);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_NE(view->mLabelClearProgram, nullptr) << log;
    ASSERT_FALSE(view->mMaskCoverage.empty()) << log;
    struct Pose {
        const char* name;
        float degrees, tilt;
        bool dragged;
    };
    for (const Pose& pose : std::vector<Pose>{{"straight on", 0, 0, false},
                                              {"turned", 35, 0, false},
                                              {"nearly edge on", 88, 0, false},
                                              {"nearly edge on, dragged", 88, 0, true},
                                              {"slanted", 273, 0.35f, false},
                                              {"slanted, dragged", 273, 0.35f, true}}) {
        const float angle = pose.degrees * 3.14159265f / 180.0f;
        view->mCameraInteractor->trackball.r =
            Imath::Quatf(std::cos(angle / 2), std::sin(angle / 2) * pose.tilt, std::sin(angle / 2), 0).normalized();
        if (pose.dragged)
            view->mouseEvent(0, kWidth / 2, kHeight / 2, 0, 0);
        testing::internal::CaptureStderr();
        const std::vector<Rgba8> split = paint(*view, 1);
        const auto clear = std::count(view->mLabelClearTriangles.begin(), view->mLabelClearTriangles.end(), 1);
        glh::GPU_program* program = std::exchange(view->mLabelClearProgram, nullptr);
        const std::vector<Rgba8> whole = paint(*view, 1);
        view->mLabelClearProgram = program;
        const std::string poseLog = testing::internal::GetCapturedStderr();
        if (pose.dragged)
            view->mouseEvent(1, kWidth / 2, kHeight / 2, 0, 0);
        EXPECT_GT(clear, 0) << pose.name << ": no triangle drawn clear of the mask";
        EXPECT_TRUE(view->mLabelClearTriangles.empty()) << pose.name << ": drawn clear without the program";
        EXPECT_GT(distinctColours(whole), 50u) << pose.name;
        EXPECT_EQ(changedPixels(split, whole), 0u) << pose.name << "\n" << poseLog;
    }
}

// The spot layers drawn with the program built without the metal, where the spot gloss or a
// substrate without special effect leaves the metal no weight, give the frame their own
// program gives, to the last bit: at the poses where the label's reflections move most, at
// rest and dragged. Where the metal has weight their own program draws, and the metal shows.
TEST_F(FxPaintGL, SpotLayersWithoutMetalGiveTheFrameOfTheirOwnProgram)
{
    auto view = makeSpotLabelView();
    ASSERT_TRUE(view) << "the label's channels were not read";
    view->mSpotAlpha = 0.8f;
    testing::internal::CaptureStderr();
    paint(*view, 2);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_NE(view->mSpotWithoutMetalProgram, nullptr) << log;
    ASSERT_EQ(view->mDrawnLayers, (std::vector<int>{4, 5})) << log;
    struct Case {
        const char* name;
        float degrees, tilt;
        bool dragged;
        float spotGloss;
        uint8_t specialEffect; // the substrate flag that gives the metal its weight
        bool withoutMetal;     // drawn with the program without the metal
    };
    for (const Case& c : std::vector<Case>{{"straight on", 0, 0, false, 0, 1, true},
                                           {"turned", 35, 0, false, 0, 1, true},
                                           {"nearly edge on", 88, 0, false, 0, 1, true},
                                           {"slanted", 273, 0.35f, false, 0, 1, true},
                                           {"slanted, dragged", 273, 0.35f, true, 0, 1, true},
                                           {"glossy, no special effect", 35, 0, false, 0.7f, 0, true},
                                           {"glossy, dragged, no special effect", 273, 0.35f, true, 0.7f, 0, true},
                                           {"glossy", 35, 0, false, 0.7f, 1, false},
                                           {"glossy, dragged", 273, 0.35f, true, 0.7f, 1, false}}) {
        const float angle = c.degrees * 3.14159265f / 180.0f;
        view->mCameraInteractor->trackball.r =
            Imath::Quatf(std::cos(angle / 2), std::sin(angle / 2) * c.tilt, std::sin(angle / 2), 0).normalized();
        view->mSpotGloss = c.spotGloss;
        view->mSubstrateFlags[3] = c.specialEffect;
        if (c.dragged)
            view->mouseEvent(0, kWidth / 2, kHeight / 2, 0, 0);
        testing::internal::CaptureStderr();
        const std::vector<Rgba8> chosen = paint(*view, 1);
        const bool drawnWithoutMetal = view->mSpotDrawnWithoutMetal;
        const std::vector<int> layers = view->mDrawnLayers;
        glh::GPU_program* program = std::exchange(view->mSpotWithoutMetalProgram, nullptr);
        const std::vector<Rgba8> own = paint(*view, 1);
        const bool ownWithoutMetal = view->mSpotDrawnWithoutMetal;
        view->mSpotWithoutMetalProgram = program;
        // Where the metal has weight, the program without it in the place of their own one.
        std::vector<Rgba8> forced;
        if (!c.withoutMetal) {
            std::swap(view->mGLSLPrograms[7], view->mSpotWithoutMetalProgram);
            forced = paint(*view, 1);
            std::swap(view->mGLSLPrograms[7], view->mSpotWithoutMetalProgram);
        }
        const std::string caseLog = testing::internal::GetCapturedStderr();
        if (c.dragged)
            view->mouseEvent(1, kWidth / 2, kHeight / 2, 0, 0);
        EXPECT_EQ(layers, (std::vector<int>{4, 5})) << c.name << "\n" << caseLog;
        EXPECT_EQ(drawnWithoutMetal, c.withoutMetal) << c.name;
        EXPECT_FALSE(ownWithoutMetal) << c.name << ": drawn without the metal without the program";
        EXPECT_GT(distinctColours(own), 50u) << c.name;
        EXPECT_EQ(changedPixels(chosen, own), 0u) << c.name << "\n" << caseLog;
        if (!c.withoutMetal) {
            EXPECT_GT(changedPixels(forced, own), 0u) << c.name << ": the metal does not show";
        }
    }
    view->mSpotGloss = 0;
    view->mSubstrateFlags[3] = 1;
}

// Where the spot layers lie at an opacity of one, the label is left undrawn (the depth marks
// those parts first) and the frame is the one the label drawn under them gives, to the last
// bit: at the poses where the minified masks' edges reach furthest, at rest and dragged. A
// layer laid on at less than full opacity lets the label show, and marks nothing.
TEST_F(FxPaintGL, TheLabelUnderOpaqueSpotLayersGivesTheFrameItGivesDrawnThere)
{
    auto view = makeSpotLabelView();
    ASSERT_TRUE(view) << "the label's channels were not read";
    testing::internal::CaptureStderr();
    paint(*view, 2);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_NE(view->mSpotOpaqueProgram, nullptr) << log;
    ASSERT_EQ(view->mDrawnLayers, (std::vector<int>{4, 5})) << log;
    struct Case {
        const char* name;
        float degrees, tilt;
        bool dragged;
        float spotAlpha;
        std::vector<int> marked; // the layers marked before the label
    };
    const std::vector<int> both = {4, 5};
    for (const Case& c : std::vector<Case>{{"straight on", 0, 0, false, 1, both},
                                           {"turned", 35, 0, false, 1, both},
                                           {"nearly edge on", 88, 0, false, 1, both},
                                           {"nearly edge on, dragged", 88, 0, true, 1, both},
                                           {"slanted", 273, 0.35f, false, 1, both},
                                           {"slanted, dragged", 273, 0.35f, true, 1, both},
                                           {"turned, translucent layers", 35, 0, false, 0.6f, {}}}) {
        const float angle = c.degrees * 3.14159265f / 180.0f;
        view->mCameraInteractor->trackball.r =
            Imath::Quatf(std::cos(angle / 2), std::sin(angle / 2) * c.tilt, std::sin(angle / 2), 0).normalized();
        view->mSpotAlpha = c.spotAlpha;
        if (c.dragged)
            view->mouseEvent(0, kWidth / 2, kHeight / 2, 0, 0);
        testing::internal::CaptureStderr();
        const std::vector<Rgba8> marked = paint(*view, 1);
        const std::vector<int> markedLayers = view->mOpaqueMarkedLayers;
        glh::GPU_program* program = std::exchange(view->mSpotOpaqueProgram, nullptr);
        const std::vector<Rgba8> drawnUnder = paint(*view, 1);
        const std::vector<int> markedWithout = view->mOpaqueMarkedLayers;
        view->mSpotOpaqueProgram = program;
        const std::string caseLog = testing::internal::GetCapturedStderr();
        if (c.dragged)
            view->mouseEvent(1, kWidth / 2, kHeight / 2, 0, 0);
        EXPECT_EQ(markedLayers, c.marked) << c.name << "\n" << caseLog;
        EXPECT_TRUE(markedWithout.empty()) << c.name << ": marked without the program";
        EXPECT_EQ(view->mDrawnLayers, both) << c.name;
        EXPECT_GT(distinctColours(drawnUnder), 50u) << c.name;
        EXPECT_EQ(changedPixels(marked, drawnUnder), 0u) << c.name << "\n" << caseLog;
    }
    view->mSpotAlpha = 1;
}

// Each spot layer marked in the depth where its mask lets it show, and drawn only where it
// marked, gives the frame the layer drawn over all of its triangles gives, to the last bit: at
// the poses where the minified masks' edges reach furthest, at rest and dragged, opaque and
// translucent, with the metal and without it. The frame after it is the same again: the
// depth test the layers were drawn with is no part of the next frame.
TEST_F(FxPaintGL, SpotLayersDrawnWhereTheirMasksMarkedGiveTheFrameOfAllTheirTriangles)
{
    auto view = makeSpotLabelView();
    ASSERT_TRUE(view) << "the label's channels were not read";
    testing::internal::CaptureStderr();
    paint(*view, 2);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_NE(view->mSpotMaskProgram, nullptr) << log;
    ASSERT_EQ(view->mDrawnLayers, (std::vector<int>{4, 5})) << log;
    struct Case {
        const char* name;
        float degrees, tilt;
        bool dragged;
        float spotAlpha, spotGloss;
    };
    for (const Case& c : std::vector<Case>{{"straight on", 0, 0, false, 1, 0},
                                           {"turned", 35, 0, false, 1, 0},
                                           {"nearly edge on", 88, 0, false, 1, 0},
                                           {"nearly edge on, dragged", 88, 0, true, 1, 0},
                                           {"slanted", 273, 0.35f, false, 1, 0},
                                           {"slanted, dragged", 273, 0.35f, true, 1, 0},
                                           {"turned, translucent", 35, 0, false, 0.6f, 0},
                                           {"slanted, translucent, dragged", 273, 0.35f, true, 0.6f, 0},
                                           {"turned, glossy", 35, 0, false, 0.8f, 0.7f}}) {
        const float angle = c.degrees * 3.14159265f / 180.0f;
        view->mCameraInteractor->trackball.r =
            Imath::Quatf(std::cos(angle / 2), std::sin(angle / 2) * c.tilt, std::sin(angle / 2), 0).normalized();
        view->mSpotAlpha = c.spotAlpha;
        view->mSpotGloss = c.spotGloss;
        if (c.dragged)
            view->mouseEvent(0, kWidth / 2, kHeight / 2, 0, 0);
        testing::internal::CaptureStderr();
        const std::vector<Rgba8> marked = paint(*view, 1);
        const bool drawnWithinMask = view->mSpotDrawnWithinMask;
        glh::GPU_program* program = std::exchange(view->mSpotMaskProgram, nullptr);
        const std::vector<Rgba8> everywhere = paint(*view, 1);
        const bool withinMaskWithout = view->mSpotDrawnWithinMask;
        view->mSpotMaskProgram = program;
        const std::vector<Rgba8> markedAgain = paint(*view, 1);
        const std::vector<Rgba8> next = paint(*view, 1);
        const std::string caseLog = testing::internal::GetCapturedStderr();
        if (c.dragged)
            view->mouseEvent(1, kWidth / 2, kHeight / 2, 0, 0);
        EXPECT_TRUE(drawnWithinMask) << c.name << "\n" << caseLog;
        EXPECT_FALSE(withinMaskWithout) << c.name << ": drawn within the marks without the program";
        EXPECT_EQ(view->mDrawnLayers, (std::vector<int>{4, 5})) << c.name;
        EXPECT_GT(distinctColours(everywhere), 50u) << c.name;
        EXPECT_EQ(changedPixels(marked, everywhere), 0u) << c.name << "\n" << caseLog;
        EXPECT_EQ(changedPixels(markedAgain, everywhere), 0u) << c.name << ": drawn after the layers without marks";
        EXPECT_EQ(changedPixels(next, everywhere), 0u) << c.name << ": the frame after";
    }
    view->mSpotAlpha = 1;
    view->mSpotGloss = 0;
}

TEST_F(FxPaintGL, MaterialsAndEffectPrograms)
{
    auto view = makeView();
    testing::internal::CaptureStdout();
    view->resetObject(0.0f);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(view->mModel, nullptr);
    testing::internal::CaptureStderr();

    view->mGlossTransparency = 0.3f, view->mGloss = 0.4f, view->mGlossDefinition = 0.5f;
    EXPECT_FALSE(view->setFinish("default", 1, 0));
    EXPECT_EQ((std::vector<float>{view->mGlossTransparency, view->mGloss, view->mGlossDefinition}),
              (std::vector<float>{1, 0, 0}));
    for (const auto& [substrate, foil] : std::vector<std::pair<std::string, int>>{{"Gloss", 0}, {"Foil", 1}}) {
        EXPECT_TRUE(view->setSubstrate(substrate)) << substrate;
        EXPECT_EQ(view->mSubstrateFlags[1], foil) << substrate;
        EXPECT_EQ(view->mSubstrateName, substrate);
    }
    EXPECT_FALSE(view->setSubstrate("NoSuchSubstrate"));
    // A finish's reflection map and a texture's relief are found below the cache root too.
    EXPECT_EQ(view->mReflectionMap, nullptr);
    writeMask(cache.path() / "Cache" / "Gloss_reflectionMap.tif", 16, 8, 0, 1);
    EXPECT_TRUE(view->setSubstrate("Gloss"));
    ASSERT_NE(view->mReflectionMap, nullptr);
    EXPECT_EQ(view->mReflectionSize[0], 16);
    EXPECT_EQ(view->mReflectionSize[1], 8);
    writeMask(cache.path() / "Textures" / "Relief" / "bumpmap.tiff", 64, 64, 0, 2);
    std::ofstream(cache.path() / "Textures" / "Relief" / "params.txt") << "2 3\n";

    objMaterial& material = view->mModel->materials[view->mModel->groups->material];
    EXPECT_TRUE(view->setModMap("Paper A"));
    EXPECT_EQ(material.diffuseMapRef, "Paper A");
    view->mObjectName = "Bottle";
    EXPECT_TRUE(view->setModMap("Other"));
    EXPECT_TRUE(view->setBumpMap("Other"));
    EXPECT_EQ(material.diffuseMapRef, "Paper A") << "a shape that is not the label keeps its maps";
    view->mObjectName = "Label";
    EXPECT_TRUE(view->setFresnel("Default_Paper"));
    EXPECT_NE(view->mPaperSpecialMap, nullptr);
    EXPECT_FALSE(view->setFresnel("NoSuchPaper"));

    // Two layer names make one bump texture; a texture without a bump file is flat.
    EXPECT_TRUE(view->setBRDFLayers("", {"a", "b"}));
    EXPECT_TRUE(view->mBumpMaps.empty()) << "no decal masks, no bump textures";
    view->mDecalMasks.push_back(new glh::tex_object_2D);
    EXPECT_TRUE(view->setBRDFLayers("", {"NoSuchTexture", "Second"}));
    ASSERT_EQ(view->mBumpMaps.size(), 1u);
    EXPECT_EQ(view->mBRDFLayerNames, (std::vector<std::string>{"NoSuchTexture"}));
    view->mBumpMaps[0]->bind();
    GLint width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 64);
    EXPECT_TRUE(view->setBRDFLayers("", {"Relief"}));
    EXPECT_EQ(std::vector<float>(view->mTextureTuning, view->mTextureTuning + 2), (std::vector<float>{2, 3}));

    // Effects 0 and 1 load nothing; effect 3 loads "combined2" once.
    for (int effect : {1, 0}) {
        EXPECT_TRUE(view->setEffect(effect, false));
        EXPECT_EQ(view->mVertexPrograms[size_t(effect)], nullptr);
        EXPECT_EQ(view->mCurrentEffect, effect);
    }
    view->setFxEffectTarget("Ink Only");
    EXPECT_TRUE(view->setEffect(3, false));
    ASSERT_NE(view->mVertexPrograms[3], nullptr);
    ASSERT_NE(view->mGLSLPrograms[3], nullptr);
    EXPECT_EQ(view->mFragmentPrograms[3], nullptr) << "the database ships GLSL fragment shaders";
    EXPECT_EQ(view->mAppliedEffectTarget, "Ink Only");
    glh::GPU_program* loaded = view->mGLSLPrograms[3];
    EXPECT_TRUE(view->setEffect(3, false));
    EXPECT_EQ(view->mGLSLPrograms[3], loaded) << "loaded once";
    EXPECT_TRUE(view->setEffect(7, false));
    testing::internal::GetCapturedStderr();

    // A database without the programs, and one whose fragment shader does not compile.
    lumivane_test::TempDir data;
    const fs::path internal = data.path() / "FX" / "Database" / "Internal";
    fs::create_directories(internal);
    auto other = std::make_shared<qorObjectView>(nullptr, data.str());
    other->mUsesInstanceContext = true;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(other->setEffect(3, false));
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Error loading vertex program " + (internal / "combined2").string() + "!"), std::string::npos)
        << log;
    fs::copy_file(shippedDatabase() / "Internal" / "combined2.vp", internal / "combined2.vp");
    std::ofstream(internal / "combined2_fragment.glsl") << "#version 120\nvoid main() { broken }\n";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(other->setEffect(3, false));
    log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Error loading fragment program " + (internal / "combined2").string() + "!"), std::string::npos)
        << log;
    EXPECT_EQ(other->mVertexPrograms[3], nullptr);
    EXPECT_EQ(other->mFragmentPrograms[3], nullptr);
    EXPECT_EQ(other->mGLSLPrograms[3], nullptr);
}

TEST_F(FxPaintGL, DecalsFromLabelFolders)
{
    auto view = makeView();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(view->initializePhase(0)) << testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStderr();
    view->mFirstSpotChannel = 4;

    struct Case {
        const char* name;
        int channels;
        const char* profileWord; // nullptr: no "PrinterProfile.md5"
        std::vector<int> masks;
        int intent;
        std::vector<int> maskChannels;
        std::vector<std::string> maskNames;
    };
    const std::vector<Case> cases = {
        {"Alone", 4, nullptr, {}, INTENT_ABSOLUTE_COLORIMETRIC, {}, {}},
        {"Relative", 4, "Relative_0a1b", {}, INTENT_RELATIVE_COLORIMETRIC, {}, {}},
        {"Absolute", 4, "abs_77", {}, INTENT_ABSOLUTE_COLORIMETRIC, {}, {}},
        {"Masks", 4, nullptr, {0, 2}, INTENT_ABSOLUTE_COLORIMETRIC, {4, 6}, {"&CL 4713 SILVER", "&s2"}},
    };
    for (const Case& c : cases) {
        const fs::path folder = labels.path() / c.name;
        fs::create_directories(folder);
        writeLabelImage(folder / "Image.tif", 40, 20, c.channels);
        fs::copy_file(shippedDatabase() / "Internal" / "QOR SWOP 2004.icc", folder / "PrinterProfile.icc");
        if (c.profileWord)
            std::ofstream(folder / "PrinterProfile.md5") << c.profileWord << "\n";
        for (int n : c.masks)
            writeMask(folder / ("Image.s" + std::to_string(n) + ".tif"), 40, 20, n, 3);
        view->mLabelSize[0] = view->mLabelSize[1] = 0;
        testing::internal::CaptureStderr();
        EXPECT_TRUE(view->setDecalMap(folder.string())) << c.name;
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(view->mDecalLoading, 0) << c.name;
        EXPECT_EQ(view->mDecalIntent, c.intent) << c.name;
        EXPECT_EQ(view->mMaskChannels, c.maskChannels) << c.name;
        EXPECT_EQ(view->mMaskNames, c.maskNames) << c.name;
        EXPECT_EQ(view->mDecalMasks.size(), c.masks.size()) << c.name;
        EXPECT_EQ(log.find("Problem setting spots"), std::string::npos) << "no spots for CMYK alone: " << log;
        EXPECT_EQ(std::vector<float>(view->mLabelTransform, view->mLabelTransform + 4),
                  (std::vector<float>{1, 1, 0, 0}))
            << c.name;
        EXPECT_EQ(std::vector<float>(view->mShapeParams, view->mShapeParams + 3), (std::vector<float>{2, 1, 1}))
            << c.name;
        EXPECT_TRUE(view->mTileRenderer->isInputTileWithIDCached("FxLabel")) << c.name;
        EXPECT_EQ(qorObjectView::firstWordOf((folder / "CMYK_LUT.md5").string()), c.profileWord ? c.profileWord : "")
            << c.name;
    }

    // The colour table's file: one flat name in the cache folder; a stale one goes with its
    // "CMYK_LUT.md5", a current one stays.
    const fs::path folder = labels.path() / "Masks";
    const std::string id = qorObjectView::lutIDFor(folder.string());
    EXPECT_EQ(id.find('/'), std::string::npos) << id;
    const fs::path table = fs::path(qorObjectView::makeFxCachePath()) /
                           (TileRenderer::profileMapKey(id, (folder / "PrinterProfile.icc").string(), "") + ".tif");
    for (const auto& [lutWord, profileWord, kept] :
         std::vector<std::tuple<std::string, std::string, bool>>{{"same", "same", true}, {"old", "new", false}}) {
        std::ofstream(table) << "stale table";
        std::ofstream(folder / "CMYK_LUT.md5") << lutWord << "\n";
        std::ofstream(folder / "PrinterProfile.md5") << profileWord << "\n";
        testing::internal::CaptureStderr();
        EXPECT_TRUE(view->setDecalMap(folder.string()));
        testing::internal::GetCapturedStderr();
        std::ifstream in(table);
        std::string content((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(content == "stale table", kept) << lutWord << " / " << profileWord;
        EXPECT_EQ(qorObjectView::firstWordOf((folder / "CMYK_LUT.md5").string()), profileWord);
    }
    fs::remove(table);

    // Two spot labels make two table files side by side in the cache folder, where a second
    // set-up looks for them.
    std::vector<fs::path> tables;
    for (const char* name : {"SpotsA", "SpotsB"}) {
        writeSixChannelLabel(labels.path() / name / "FxLabel");
        const std::string spotFolder = (labels.path() / name / "FxLabel").string();
        testing::internal::CaptureStderr();
        EXPECT_TRUE(view->setDecalMap(spotFolder));
        testing::internal::GetCapturedStderr();
        tables.push_back(
            fs::path(qorObjectView::makeFxCachePath()) /
            (TileRenderer::profileMapKey(qorObjectView::lutIDFor(spotFolder), spotFolder + "/PrinterProfile.icc", "") +
             ".tif"));
        EXPECT_TRUE(fs::is_regular_file(tables.back())) << tables.back();
        EXPECT_EQ(tables.back().parent_path(), fs::path(qorObjectView::makeFxCachePath()));
    }
    testing::internal::CaptureStderr();
    EXPECT_TRUE(view->setDecalMap((labels.path() / "SpotsA" / "FxLabel").string()));
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(fs::is_regular_file(tables[0])) << "a second set-up finds its table where the first left it";
    for (const fs::path& t : tables)
        fs::remove(t);

    // A mask that cannot become a texture fails the set-up without leaving the painter blocked.
    const fs::path broken = labels.path() / "BrokenMask";
    fs::create_directories(broken);
    writeLabelImage(broken / "Image.tif", 40, 20, 4);
    writeMask(broken / "Image.s0.tif", 40, 20, 0, 1);
    writeLabelImage(broken / "Image.s1.tif", 40, 20, 5);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(view->setDecalMap(broken.string()));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Problem creating texture for mask"), std::string::npos) << log;
    EXPECT_EQ(view->mDecalLoading, 0);

    EXPECT_TRUE(view->setDecalMap("None"));
    EXPECT_TRUE(view->mDecalTileID.empty());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(view->setDecalMap((labels.path() / "Nowhere").string()));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("No label folder found for"), std::string::npos);

    // Blank paper: six files, the first spot layer full, everything else empty.
    view->mLayerFolder = (labels.path() / "Paper").string();
    EXPECT_TRUE(view->createPaperLayers());
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(view->mLayerFolder)) {
        ++files;
        auto b = readTiff(entry.path());
        ASSERT_NE(b, nullptr) << entry.path();
        EXPECT_EQ(b->width, 512);
        const bool spot = entry.path().filename() == "Image.s0.tif";
        EXPECT_TRUE(allSamples(*b, spot ? 255 : 0)) << entry.path();
        EXPECT_EQ(b->samplesPerPixel, entry.path().filename() == "Image.tif" ? 4 : 1);
    }
    EXPECT_EQ(files, 6u);
}

TEST_F(FxPaintGL, PhasesLayersAndPasses)
{
    // A renderer that refuses its resource location: the environment is drawn, no object, and
    // phase 0 stays to be tried again.
    lumivane_test::TempDir empty;
    auto refused = std::make_shared<qorObjectView>(nullptr, empty.str());
    refused->mUsesInstanceContext = true;
    refused->setViewRectSize(kWidth, kHeight);
    ASSERT_TRUE(refused->setEnvironment("Office", (shippedDatabase() / "Environments").string()));
    std::fill(std::begin(refused->mPending), std::end(refused->mPending), 0);
    refused->mPending[1] = 1;
    testing::internal::CaptureStderr();
    const std::vector<Rgba8> background = paint(*refused, 2);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Critical error: cannot initialize tile engine! Abort."), std::string::npos) << log;
    EXPECT_EQ(refused->mPending[1], 1);
    EXPECT_EQ(refused->mTileRenderer, nullptr);
    EXPECT_GT(distinctColours(background), 50u) << "the environment is drawn";

    // The environment already loaded: phase 1 loads nothing.
    refused->mEnvironmentName = refused->mEnvironmentToShow = "Studio";
    delete refused->mEnvironmentMap;
    refused->mEnvironmentMap = nullptr;
    EXPECT_TRUE(refused->initializePhase(1));
    EXPECT_EQ(refused->mEnvironmentMap, nullptr);

    // The shipped CMYK label: no spot layers are drawn, and without a mask the label pass
    // draws nothing either.
    auto cmyk = makeView();
    cmyk->mLayerFolder.clear();
    testing::internal::CaptureStderr();
    paint(*cmyk, 1);
    log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(cmyk->mLayerFolder, (shippedDatabase() / "Labels" / "FxLabel").string());
    cmyk->parseDecalChannelsFromText("<I CHANNELNAMES=\"C,M,Y,K\" CHANNELCOLORS=\"1,2,3,4\"/>");
    testing::internal::CaptureStderr();
    paint(*cmyk, 1);
    log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(cmyk->mDrawnLayers.empty());
    EXPECT_NE(log.find("index=0 ***** KX3D Render: don't have BRDF mask for combined effect; cannot render."),
              std::string::npos)
        << log;

    // Six channels: the selected channel is drawn by the label pass, the others as layers.
    const fs::path label = labels.path() / "Six" / "FxLabel";
    writeSixChannelLabel(label);
    auto view = makeView(label);
    ASSERT_TRUE(view->parseDecalChannelsFromText(kSixChannelProperties));
    view->mSubstrateToShow = "Foil";
    view->mSelectedChannel = 5;
    testing::internal::CaptureStderr();
    paint(*view, 2);
    log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(view->mDrawnLayers, (std::vector<int>{4})) << log;

    // What the label's program received.
    const GLuint program = view->mGLSLPrograms[3]->handle;
    const auto uniform = [program](const char* name, int count) {
        std::vector<float> values(16, -1);
        glGetUniformfv(program, glGetUniformLocation(program, name), values.data());
        values.resize(size_t(count));
        return values;
    };
    EXPECT_EQ(uniform("SEcolor", 3), (std::vector<float>{1, 1, 1})) << "foil";
    const float strips = qorObjectView::latLongStrips(view->mSpecularSize[0], view->mSpecularSize[1]);
    EXPECT_EQ(uniform("numberOfLatLongsMinusOne", 1), (std::vector<float>{strips}));
    EXPECT_EQ(uniform("latLongHeight", 1), (std::vector<float>{1.0f / strips}));
    EXPECT_EQ(uniform("noGloss", 1), (std::vector<float>{0}));
    view->setDecalViewChannels({0, 1, 2, 3});
    paint(*view, 1);
    EXPECT_EQ(uniform("noGloss", 1), (std::vector<float>{1}));

    // Switching a spot channel that has a mask does not touch the renderer's channels.
    const uint32_t channels = view->mTileRenderer->mViewChannels;
    view->setDecalViewChannels({0, 1, 2, 3, 4});
    EXPECT_EQ(view->mTileRenderer->mViewChannels, channels);
    EXPECT_TRUE(view->mTileRenderer->isTileWithIDCached("FxLabel")) << "nothing to convert again";
    view->setDecalViewChannels({0, 1, 2});
    EXPECT_NE(view->mTileRenderer->mViewChannels, channels);
    view->setDecalViewChannels({});
    paint(*view, 1);

    // A hidden channel draws nothing and leaves no program bound; the channel pass picks its
    // bump texture by layer.
    view->mDrawnLayers.clear();
    view->mChannels[4].visible = 0;
    view->drawObjectChannelFx(4);
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
    EXPECT_TRUE(view->mDrawnLayers.empty());
    view->mChannels[4].visible = 1;
    view->mChannels.resize(8);
    view->mDecalMasks.push_back(new glh::tex_object_2D);
    view->mDecalMasks.push_back(new glh::tex_object_2D);
    view->mBumpMaps.push_back(new glh::tex_object_2D);
    ASSERT_EQ(view->mBumpMaps.size(), 2u);
    for (const auto& [channel, bump] : std::vector<std::pair<int, int>>{{7, 1}, {5, 0}, {4, 0}}) {
        view->mBoundBump = -1;
        testing::internal::CaptureStderr();
        view->drawObjectChannelFx(channel);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(view->mBoundBump, bump) << channel;
    }
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
}

// A set-up phase runs inside a paint, after that frame's environment was drawn: the frame
// that shows its result must be asked for, or a new environment stays off the screen until
// something else redraws the cell. Frames with nothing set up, or whose phase failed and waits
// to be tried again, ask for none (no endless redrawing).
TEST_F(FxPaintGL, AFinishedSetUpAsksForTheFrameThatShowsIt)
{
    const auto prepared = [&](const std::string& resourceFolder) {
        auto view = std::make_shared<CountingView>(nullptr, resourceFolder);
        view->mUsesInstanceContext = true;
        view->setViewRectSize(kWidth, kHeight);
        view->mViewAspect = float(kWidth) / float(kHeight);
        view->mLayersPending = 0;
        return view;
    };
    auto view = prepared(resources().string());
    view->mEnvironmentToShow = "Office";
    view->mSubstrateToShow = "Gloss";
    view->setDefaults();
    testing::internal::CaptureStderr();
    paint(*view, 1);
    std::string log = testing::internal::GetCapturedStderr();
    ASSERT_EQ(view->mEnvironmentName, "Office") << log;

    struct Case {
        const char* name;
        int phase; // the pending flag raised before the frame; -1 for none
        const char* environment;
        bool asks;
    };
    const Case cases[] = {
        {"nothing to set up", -1, "Office", false},
        {"another environment", 2, "Studio", true},
        {"the object again", 3, "Studio", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->mEnvironmentToShow = c.environment;
        if (c.phase >= 0)
            view->mPending[c.phase] = 1;
        view->asked = 0;
        testing::internal::CaptureStderr();
        glViewport(0, 0, kWidth, kHeight);
        view->paintGLsub(0, 0);
        log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(view->asked > 0, c.asks) << log;
        EXPECT_EQ(view->mEnvironmentName, c.environment) << log;
    }

    // A renderer that refuses its resource location fails phase 0 at every frame: it is
    // tried again when a frame comes, and asks for none itself.
    lumivane_test::TempDir empty;
    auto refused = prepared(empty.str());
    std::fill(std::begin(refused->mPending), std::end(refused->mPending), 0);
    refused->mPending[1] = 1;
    for (int frame = 0; frame < 2; ++frame) {
        testing::internal::CaptureStderr();
        glViewport(0, 0, kWidth, kHeight);
        refused->paintGLsub(0, 0);
        log = testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(refused->mPending[1], 1) << log;
    EXPECT_EQ(refused->asked, 0) << log;
}

TEST_F(FxPaintGL, ATwoDImageStillRendersOnTheGPUAfterAThreeDView)
{
    // The 2-D renderer is set up first, as the image item's is.
    std::unique_ptr<TileRenderer> flat(TileRenderer::newBestAvailableImplementation(0));
    ASSERT_NE(flat, nullptr);
    ASSERT_TRUE(flat->isGPU());
    ASSERT_TRUE(flat->setResourceLocation(resources().string()));
    testing::internal::CaptureStderr();
    ASSERT_TRUE(flat->setProfileWithPathAndID((shippedDatabase() / "Internal" / "QOR SWOP 2004.icc").string(), 1,
                                              "swop_rel", true));
    testing::internal::GetCapturedStderr();

    auto view = makeView();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(view->initializePhase(0));
    testing::internal::GetCapturedStderr();

    // Cyan: red is taken away, green and blue stay.
    Bitmap tile;
    tile.setData(16, 16, 4, 8, nullptr, true);
    tile.fill(0);
    for (int i = 0; i < 16 * 16; ++i)
        tile.data[size_t(i) * 4] = 255;
    ASSERT_TRUE(flat->setBitmapForTileWithID(tile, "cyan"));
    flat->mDisplayMode = 1; // converted off-screen, as a tile waiting to be drawn is
    testing::internal::CaptureStderr();
    const bool rendered = flat->renderTileWithIDIntoBitmap("cyan", nullptr, false);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(rendered) << log;
    const GLuint texture = flat->getTextureIDForOutputCacheWithTileID("cyan");
    ASSERT_NE(texture, 0u);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
    std::vector<uint8_t> pixels(16 * 16 * 4);
    glGetTexImage(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    const uint8_t* p = &pixels[(8 * 16 + 8) * 4];
    EXPECT_LT(p[0], 100) << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
    EXPECT_GT(p[2], 150) << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
}

// The label is the whole proof printed: the process colours of its decal show on it whichever
// layers the metallic effect is chosen for, as they do in the program, whose layer files hold
// the process channels in "Image.tif" and each spot as a mask of its own.
TEST_F(FxPaintGL, TheLabelShowsItsProcessColoursWhateverTheEffectTarget)
{
    const fs::path label = labels.path() / "Five" / "FxLabel";
    fs::create_directories(label);
    writeLabelImage(label / "Image.tif", 64, 48, 4);
    fs::copy_file(shippedDatabase() / "Internal" / "QOR SWOP 2004.icc", label / "PrinterProfile.icc");
    writeMask(label / "Image.s0.tif", 64, 48, 0, 2);
    auto view = makeView(label);
    ASSERT_TRUE(view->parseDecalChannelsFromText(
        "<I CHANNELNAMES=\"Cyan,Magenta,Yellow,Black,Orange\" CHANNELCOLORS=\"a,b,c,d,e\"/>"));
    // The share of the frame in each process colour's hue, by its strongest primaries.
    const auto shares = [](const std::vector<Rgba8>& frame) {
        std::array<double, 3> share{};
        for (const Rgba8& p : frame) {
            share[0] += p.b > p.r + 60 && p.g > p.r + 30 ? 1 : 0;
            share[1] += p.r > p.g + 60 && p.b > p.g + 30 ? 1 : 0;
            share[2] += p.r > p.b + 80 && p.g > p.b + 80 ? 1 : 0;
        }
        for (double& s : share)
            s /= double(frame.size());
        return share;
    };
    for (const char* target : {"Substrate Only", "Ink Only", "Substrate And Ink"}) {
        view->setFxEffectTarget(target);
        testing::internal::CaptureStderr();
        const std::vector<Rgba8> frame = paint(*view, 2);
        const std::string log = testing::internal::GetCapturedStderr();
        const std::array<double, 3> share = shares(frame);
        std::printf("%s: cyan %.3f magenta %.3f yellow %.3f\n", target, share[0], share[1], share[2]);
        EXPECT_GT(share[0], 0.02) << target << ": no cyan on the label\n" << log;
        EXPECT_GT(share[1], 0.02) << target << ": no magenta on the label\n" << log;
        EXPECT_GT(share[2], 0.02) << target << ": no yellow on the label\n" << log;
    }
}

// A drag that turns the object draws its frames, from its press on, with the environment's maps
// sampled without their anisotropic filtering, and its release asks for the frame at rest, which is then drawn
// as it was before the drag, to the last bit, at each pose; the maps themselves keep their
// filtering throughout. An environment set up while the drag is on is drawn unfiltered too. The
// drag's passes drawn ahead of the first drag leave the frame at rest as it is.
TEST_F(FxPaintGL, ADragDrawsTheMapsUnfilteredAndTheFrameAtRestAsBefore)
{
    std::shared_ptr<CountingView> view;
    ASSERT_NO_FATAL_FAILURE(openSixChannelLabel(view, "Foil"));
    // The first frame that draws the object also draws the drag's passes over one pixel (the
    // renderer makes their programs before the first drag), and shows nothing of it.
    testing::internal::CaptureStderr();
    std::vector<Rgba8> warmedUp;
    for (int frame = 0; frame < 8 && warmedUp.empty(); ++frame) {
        std::vector<Rgba8> pixels = paint(*view, 1);
        if (view->mDragWarmedUp)
            warmedUp = std::move(pixels);
    }
    std::string log = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(warmedUp.empty()) << "no frame drew the drag's passes ahead\n" << log;
    ASSERT_EQ(view->mDrawnLayers, (std::vector<int>{4, 5})) << log;
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!extensions || !std::strstr(extensions, "GL_EXT_texture_filter_anisotropic"))
        GTEST_SKIP() << "the driver filters no map anisotropically";

    // The anisotropy of the environment, diffuse and specular maps as the driver holds it.
    const auto anisotropies = [&] {
        std::array<float, 3> values{};
        glh::tex_object* const maps[3] = {view->mEnvironmentMap, view->mDiffuseMap, view->mSpecularMap};
        glActiveTexture(GL_TEXTURE0);
        for (int i = 0; i < 3; ++i)
            if (maps[i]) {
                maps[i]->bind();
                glGetTexParameterfv(GLenum(maps[i]->target), GL_TEXTURE_MAX_ANISOTROPY_EXT, &values[size_t(i)]);
            }
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        return values;
    };
    const std::array<float, 3> filtered = anisotropies();
    ASSERT_GT(filtered[0], 1.0f);
    ASSERT_GT(filtered[1], 1.0f);
    ASSERT_GT(filtered[2], 1.0f);
    const auto changedPixels = [](const std::vector<Rgba8>& a, const std::vector<Rgba8>& b) {
        size_t n = 0;
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            n += a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b ? 1 : 0;
        return n;
    };

    EXPECT_EQ(changedPixels(warmedUp, paint(*view, 1)), 0u) << "the frame that drew the drag's passes ahead";

    size_t drawnDifferently = 0;
    for (const float degrees : {0.0f, 40.0f, 75.0f}) {
        SCOPED_TRACE(degrees);
        const float angle = degrees * 3.14159265f / 180.0f;
        view->mCameraInteractor->trackball.r =
            Imath::Quatf(std::cos(angle / 2), std::sin(angle / 2) * 0.3f, std::sin(angle / 2) * 0.95f, 0);
        const Imath::Quatf object = view->getObjectRotation();
        const std::vector<Rgba8> atRest = paint(*view, 1);

        // The press starts the drag: its frame and those of the moves draw unfiltered. The
        // object is put back to compare the same pose.
        view->mouseEvent(0, 40, 60, 0, 0);
        const std::vector<Rgba8> pressed = paint(*view, 1);
        EXPECT_EQ(anisotropies(), filtered) << "the maps lost their filtering during the drag";
        view->mouseEvent(2, 70, 55, 0, 0);
        EXPECT_NE(view->getObjectRotation(), object) << "the move did not turn the object";
        view->getObjectRotation() = object;
        const std::vector<Rgba8> dragged = paint(*view, 1);
        EXPECT_EQ(changedPixels(pressed, dragged), 0u) << "the press's frame and the drag's at one pose";
        drawnDifferently += changedPixels(atRest, dragged);
        EXPECT_EQ(anisotropies(), filtered) << "the maps lost their filtering during the drag";

        view->asked = 0;
        view->mouseEvent(1, 70, 55, 0, 0);
        EXPECT_GT(view->asked, 0) << "the release asked for no frame";
        view->getObjectRotation() = object;
        testing::internal::CaptureStderr();
        const std::vector<Rgba8> released = paint(*view, 1);
        log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(changedPixels(atRest, released), 0u) << "the frame at rest after the drag";
        EXPECT_NE(log.find("qorObjectView::paintGLsub the frame at rest after a drag drawn"), std::string::npos) << log;
    }
    // The two drawings differ: the drag's frames are other pictures.
    EXPECT_GT(drawnDifferently, 0u) << "the drag's frames were drawn as at rest";

    // Another environment set up while the drag is on is drawn unfiltered as well.
    view->mouseEvent(0, 40, 60, 0, 0);
    view->mouseEvent(2, 70, 55, 0, 0);
    const Imath::Quatf object = view->getObjectRotation();
    view->mEnvironmentToShow = "Studio";
    view->mPending[2] = 1;
    testing::internal::CaptureStderr();
    const std::vector<Rgba8> draggedStudio = paint(*view, 2);
    log = testing::internal::GetCapturedStderr();
    ASSERT_EQ(view->mEnvironmentName, "Studio") << log;
    view->mouseEvent(1, 70, 55, 0, 0);
    view->getObjectRotation() = object;
    const std::vector<Rgba8> studio = paint(*view, 1);
    EXPECT_GT(changedPixels(draggedStudio, studio), 0u) << "the new environment drawn filtered during the drag";
    EXPECT_EQ(changedPixels(studio, paint(*view, 1)), 0u);
    EXPECT_EQ(anisotropies(), filtered);
}

// A drag's frame is drawn the same whatever anisotropy the label's maps are filtered with at
// rest (the environment's maps, the spot masks and their relief): the drag samples none of
// them anisotropically. At rest the same change does show on the frame, so the drag's frame
// would have shown it too.
TEST_F(FxPaintGL, ADragSamplesNoneOfTheLabelsMapsAnisotropically)
{
    auto view = makeSpotLabelView();
    ASSERT_TRUE(view) << "the label's channels were not read";
    testing::internal::CaptureStderr();
    paint(*view, 2);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_EQ(view->mDrawnLayers, (std::vector<int>{4, 5})) << log;
    ASSERT_EQ(view->mDecalMasks.size(), 2u) << log;
    ASSERT_FALSE(view->mBumpMaps.empty()) << log;
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!extensions || !std::strstr(extensions, "GL_EXT_texture_filter_anisotropic"))
        GTEST_SKIP() << "the driver filters no map anisotropically";

    // A turned pose, where the label is seen at a slant and the filtering matters.
    const float angle = 70.0f * 3.14159265f / 180.0f;
    view->mCameraInteractor->trackball.r =
        Imath::Quatf(std::cos(angle / 2), std::sin(angle / 2) * 0.4f, std::sin(angle / 2) * 0.9f, 0);
    const Imath::Quatf object = view->getObjectRotation();
    const auto frame = [&](bool dragging) {
        if (dragging)
            view->mouseEvent(0, 40, 60, 0, 0);
        view->getObjectRotation() = object;
        std::vector<Rgba8> pixels = paint(*view, 1);
        if (dragging) {
            view->mouseEvent(1, 40, 60, 0, 0);
            view->getObjectRotation() = object;
        }
        return pixels;
    };
    const auto anisotropy = [](glh::tex_object* map, float value) {
        glActiveTexture(GL_TEXTURE0);
        map->bind();
        float before = 0;
        glGetTexParameterfv(GLenum(map->target), GL_TEXTURE_MAX_ANISOTROPY_EXT, &before);
        if (value > 0)
            glTexParameterf(GLenum(map->target), GL_TEXTURE_MAX_ANISOTROPY_EXT, value);
        glBindTexture(GLenum(map->target), 0);
        return before;
    };
    // The relief's filtering shows at rest on llvmpipe but not on softpipe, whose frame at
    // this pose is the same with it and without: there its row cannot tell a drag sampled
    // anisotropically from one that was not, and says so. The environment's shows only in
    // the label's mirror reflection (the background is drawn without it), which this pose
    // may not show.
    const struct Case {
        const char* map;
        glh::tex_object* texture;
        bool showsOnEveryDriver;
    } cases[] = {
        {"the environment", view->mEnvironmentMap, false},
        {"the diffuse light", view->mDiffuseMap, true},
        {"the glossy reflection", view->mReflectionMap ? view->mReflectionMap : view->mSpecularMap, true},
        {"the first spot mask", view->mDecalMasks[0], true},
        {"the second spot mask", view->mDecalMasks[1], true},
        {"the spot layers' relief", view->mBumpMaps[0], false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map);
        ASSERT_NE(c.texture, nullptr);
        const std::vector<Rgba8> atRest = frame(false), dragged = frame(true);
        const float filtered = anisotropy(c.texture, 0);
        ASSERT_GT(filtered, 1.0f);
        anisotropy(c.texture, 1.0f);
        const std::vector<Rgba8> atRestUnfiltered = frame(false), draggedUnfiltered = frame(true);
        anisotropy(c.texture, filtered);
        EXPECT_EQ(changedPixels(dragged, draggedUnfiltered), 0u) << "the drag sampled the map anisotropically";
        const size_t shown = changedPixels(atRest, atRestUnfiltered);
        if (c.showsOnEveryDriver)
            EXPECT_GT(shown, 0u) << "the map's filtering shows nowhere";
        else if (shown == 0)
            std::cout << c.map << ": its filtering shows nowhere at rest on this driver (" << glGetString(GL_RENDERER)
                      << "), so its row proves nothing here\n";
        EXPECT_EQ(changedPixels(atRest, frame(false)), 0u) << "the frame at rest after the drag";
    }
}
