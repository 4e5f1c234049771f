// The GL image view in a window on the X server: a local copy of the test proof server's
// sample tile folder drawn at best fit through the CPU renderer, with the display profile
// set on the root window. Its flat patches must come out as Little CMS converts their CMYK
// through the proof's profile into the display's.
#include "qor_viewer/QORImageViewGL.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <FL/Fl.H>
#include <FL/x.H>
#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Profiling/DisplayServices.h"
#include "app/qorViewerInstance.h"
#include "foundation/HandyServices.h"
#include "platform/x11screens/x11Gamma.h"
#include "qor_overdraw/qor_cocoaview.h"
#include "qor_overdraw/qor_osspecificX11.h"
#include "qor_tile/SpotColor.h"
#include "qor_tile/TileRenderer.h"
#include "qor_viewer/QORImage.h"
#include "qor_viewer/QORImageProvider.h"
#include "support/colourOracle.h"
#include "support/rgbProfiles.h"
#include "support/sampleProof.h"
#include "support/testSupport.h"

namespace fs = std::filesystem;
using lumivane_test::TempDir;

namespace {

bool waitMapped(Fl_Window* window)
{
    for (int i = 0; i < 400; ++i) {
        if (window->shown() && fl_xid(window)) {
            XWindowAttributes attributes;
            XSync(fl_display, False);
            if (XGetWindowAttributes(fl_display, fl_xid(window), &attributes) && attributes.map_state == IsViewable)
                return true;
        }
        Fl::wait(0.05);
    }
    return false;
}

// A desktop view in its own GL window, as the desktop views make it.
class WindowView : public QORImageViewGL {
public:
    WindowView(int width, int height)
    {
        window.reset(createOSWindowMacOSXCocoa(true));
        window->create(nullptr, 20, 20, width, height, false, {}, false, nullptr, nullptr, 0, nullptr);
    }
    ~WindowView() override
    {
        term();
        window->destroy();
    }
    qorOSWindow* osWindow() override { return window.get(); }
    uint32_t displayID() override { return DisplayServices::getMainDisplayID(); }
    void setNeedsDisplay() override { ++repaints; }
    // Shows the window and sets the view up on the provider's image, as a desktop view does.
    ::testing::AssertionResult open(const fs::path& resources, QORImageProvider& provider)
    {
        if (!waitMapped(window->glView()))
            return ::testing::AssertionFailure() << "the view's window was not mapped";
        mWindowHandle = int64_t(reinterpret_cast<intptr_t>(window->getHandle()));
        mResourcesPath = resources.string();
        mDefaultIntent = TileRenderer::kRelativeColorimetric;
        initializeGL();
        if (!getGLContext())
            return ::testing::AssertionFailure() << "the view has no GL context";
        if (!setupWithImageProvider(&provider, false))
            return ::testing::AssertionFailure() << "the view could not be set up on the image";
        return ::testing::AssertionSuccess();
    }
    // Frames of width x height, at most 200, until every tile is converted and drawn; tiles
    // convert a few per frame.
    ::testing::AssertionResult paintUntilComplete(int width, int height)
    {
        for (int frame = 0; frame < 200; ++frame) {
            if (!makeCurrentContextGL())
                return ::testing::AssertionFailure() << "the view's GL context could not be made current";
            glViewport(0, 0, width, height);
            glDisable(GL_SCISSOR_TEST);
            glClear(GL_COLOR_BUFFER_BIT);
            if (paintGLsub(0, 0))
                return ::testing::AssertionSuccess();
            getImage()->renderNextTiles();
        }
        return ::testing::AssertionFailure() << "the tiles were not all drawn in 200 frames";
    }

    std::unique_ptr<qorOSWindowX11> window;
    int repaints = 0;
};

// A display that is not sRGB: wide primaries, gamma 2.2, D65.
std::vector<uint8_t> displayProfileBytes()
{
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    return lumivane_test::profileBytes(lumivane_test::gammaRGBProfile(lumivane_test::kD65White, primaries, 2.2));
}

struct Patch {
    const char* name;
    uint8_t cmyk[4];
};
// The sample's patch row: 76 x 80 pixels at x = 10 + 84 i, y = 310 (level 0 pixels).
const Patch kPatches[] = {
    {"C100", {255, 0, 0, 0}},
    {"M100", {0, 255, 0, 0}},
    {"Y100", {0, 0, 255, 0}},
    {"K100", {0, 0, 0, 255}},
    {"C40 M40 Y40", {102, 102, 102, 0}},
    {"C20 M60 Y80", {51, 153, 204, 0}},
    {"Paper", {0, 0, 0, 0}},
};

class ImageViewWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        mRoot.pointFolders({"XDG_DATA_HOME", "XDG_CACHE_HOME"});
        fl_open_display();
        gQORDisableDraw = false;
        qorViewerInstance::sPauseRendering = false;
        mSavedForceCPU = TileRenderer::sForceCPU;
        TileRenderer::sForceCPU = true;
    }
    void TearDown() override
    {
        TileRenderer::sForceCPU = mSavedForceCPU;
        x11screens::setScreenIccProfile(0, {});
    }
    // The proof image takes its profiles and its tile programs from one folder; the build
    // tree keeps the programs in a folder of their own. Both are linked into one here.
    fs::path linkedResources()
    {
        const fs::path built = lumivane_test::binDir().parent_path() / "resources";
        const fs::path resources = mRoot.path() / "resources";
        fs::create_directories(resources);
        for (const fs::path& from : {built, built / "TileEngine"})
            for (const auto& entry : fs::directory_iterator(from))
                if (entry.is_regular_file())
                    fs::create_symlink(entry.path(), resources / entry.path().filename());
        return resources;
    }

    // The wide display profile on the root window and among the user's profiles.
    void showWideDisplayProfile()
    {
        const std::vector<uint8_t> display = displayProfileBytes();
        FILE* f = std::fopen((commonFolders::getSystemProfilesFolder() + "Wide display.icc").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(display.data(), 1, display.size(), f);
        std::fclose(f);
        ASSERT_TRUE(x11screens::setScreenIccProfile(0, display));
    }

    TempDir mRoot;
    bool mSavedForceCPU = false;
};

} // namespace

TEST_F(ImageViewWindow, TheSamplePatchesShowAsLittleCMSConvertsThem)
{
    // A local copy of the sample tile folder.
    const auto run = lumivane_test::writeSampleProofs(mRoot.str());
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::string folder = (mRoot.path() / "root/ProofImages/101/sample_cmyk.tiles").string();
    std::unique_ptr<QORImageProvider> provider(QORImageProvider::newBestProviderForFile(folder));
    ASSERT_NE(provider, nullptr);
    ASSERT_TRUE(provider->initWithContentsOfFile(folder, 2048, 2048)) << provider->reasonForInitFailure();

    // The display's profile as the desktop sets it: on the root window, and among the
    // user's profiles.
    const std::vector<uint8_t> display = displayProfileBytes();
    const std::string displayPath = commonFolders::getSystemProfilesFolder() + "Wide display.icc";
    {
        FILE* f = std::fopen(displayPath.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(display.data(), 1, display.size(), f);
        std::fclose(f);
    }
    ASSERT_TRUE(x11screens::setScreenIccProfile(0, display));
    ASSERT_EQ(DisplayServices::locateCurrentProfileForDisplay(DisplayServices::getMainDisplayID()), displayPath);

    constexpr int kWidth = 800, kHeight = 600;
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    std::string sourceProfile;
    float zoom = 0;
    int offsetX = 0, offsetY = 0;
    {
        auto view = std::make_shared<WindowView>(kWidth, kHeight);
        ASSERT_TRUE(view->open(linkedResources(), *provider));
        ASSERT_NE(view->getImage()->renderer(), nullptr);
        EXPECT_FALSE(view->getImage()->renderer()->isGPU());
        EXPECT_EQ(view->mChannelNames, (std::vector<std::string>{"Cyan", "Magenta", "Yellow", "Black"}));
        // The proof's own profile, kept while the image uses it.
        ASSERT_FALSE(view->getImage()->embeddedProfilePath().empty());
        sourceProfile = lumivane_test::readFile(view->getImage()->embeddedProfilePath());

        view->setViewRectSize(kWidth, kHeight);
        view->resizeGLContext(0, 0, kWidth, kHeight);
        ASSERT_TRUE(view->setZoomFactor(-1));
        ASSERT_TRUE(view->setBackground("#404040"));
        zoom = view->getZoomFactor();
        EXPECT_NEAR(zoom, 4.0f / 3.0f, 1e-5);

        ASSERT_TRUE(view->paintUntilComplete(kWidth, kHeight));
        offsetX = view->mOffsetX;
        offsetY = view->mOffsetY;
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        view->swapBuffersGL();
        view->getImage()->renderer()->cleanupPools();
    }
    TileRenderer::XYZ_BitmapPool.cleanUp();
    TileRenderer::CMYK2Spectral_BitmapPool.cleanUp();
    TileRenderer::SpotColorPool.cleanUp();
    EXPECT_EQ(offsetX, 0);
    EXPECT_EQ(offsetY, 33) << "600 x 400 fitted into 800 x 600 is centred vertically";

    // The screen pixels of a screen point (x right, y down from the view's top).
    auto at = [&](int x, int y) {
        const uint8_t* p = &pixels[(size_t(kHeight - 1 - y) * kWidth + size_t(x)) * 4];
        return std::array<uint8_t, 3>{p[0], p[1], p[2]};
    };
    // Outside the image: the background.
    EXPECT_EQ(at(400, 5), (std::array<uint8_t, 3>{64, 64, 64}));
    EXPECT_EQ(at(400, kHeight - 5), (std::array<uint8_t, 3>{64, 64, 64}));

    cmsHPROFILE source = cmsOpenProfileFromMem(sourceProfile.data(), cmsUInt32Number(sourceProfile.size()));
    cmsHPROFILE screen = cmsOpenProfileFromMem(display.data(), cmsUInt32Number(display.size()));
    ASSERT_TRUE(source && screen);
    cmsHTRANSFORM toScreen =
        cmsCreateTransform(source, TYPE_CMYK_8, screen, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    const lumivane_test::LabOracle toLab(screen, TYPE_RGB_8);
    for (int i = 0; i < int(std::size(kPatches)); ++i) {
        const Patch& patch = kPatches[i];
        SCOPED_TRACE(patch.name);
        uint8_t want[3];
        cmsDoTransform(toScreen, patch.cmyk, want, 1);
        // Every pixel of the patch's inner part (clear of its filtered edges).
        const double left = 10 + 84 * i + 8, right = 10 + 84 * i + 76 - 8, top = 310 + 8, bottom = 390 - 8;
        double worst = 0;
        for (int y = int(std::ceil(offsetY + top * zoom)); y < int(offsetY + bottom * zoom); y += 3)
            for (int x = int(std::ceil(offsetX + left * zoom)); x < int(offsetX + right * zoom); x += 3) {
                const auto got = at(x, y);
                worst = std::max(worst, toLab.deltaE2000(want, got.data()));
            }
        const auto centre = at(int(offsetX + (10 + 84 * i + 38) * zoom), int(offsetY + 350 * zoom));
        std::printf("%-12s screen %3d %3d %3d, Little CMS %3d %3d %3d, worst dE2000 %.2f\n", patch.name, centre[0],
                    centre[1], centre[2], want[0], want[1], want[2], worst);
        EXPECT_LE(worst, 2.0);
    }
    cmsDeleteTransform(toScreen);
    cmsCloseProfile(screen);
    cmsCloseProfile(source);
}

// A picture centred in a view wider than its fitted width (a portrait page fitted to the
// height) ends at its own last pixel column: the column after it is the background on
// every row, whatever the parity of the margin.
TEST_F(ImageViewWindow, ACentredPictureEndsAtItsLastColumn)
{
    const auto run = lumivane_test::writeSampleProofs(mRoot.str());
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::string folder = (mRoot.path() / "root/ProofImages/101/sample_cmyk.tiles").string();
    const fs::path resources = linkedResources();

    // A display profile on the root window and among the user's profiles, as in the test above.
    ASSERT_NO_FATAL_FAILURE(showWideDisplayProfile());

    // View sizes whose fitted 600 x 400 picture leaves odd and even margins at its sides.
    const struct {
        int width, height;
    } sizes[] = {{700, 450},
                 {1000, 600},
                 {701, 451},
                 {999, 333},
                 {1000, 450},
                 // Above the docked curve editor: a zoom of 1.025, whose float product with the
                 // width falls a hair under 615.
                 {750, 410}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        std::unique_ptr<QORImageProvider> provider(QORImageProvider::newBestProviderForFile(folder));
        ASSERT_NE(provider, nullptr);
        ASSERT_TRUE(provider->initWithContentsOfFile(folder, 2048, 2048)) << provider->reasonForInitFailure();
        std::vector<uint8_t> pixels(size_t(size.width) * size_t(size.height) * 4);
        int offsetX = 0, imageWidth = 0;
        {
            auto view = std::make_shared<WindowView>(size.width, size.height);
            ASSERT_TRUE(view->open(resources, *provider));
            view->setViewRectSize(size.width, size.height);
            view->resizeGLContext(0, 0, size.width, size.height);
            ASSERT_TRUE(view->setZoomFactor(-1));
            ASSERT_TRUE(view->setBackground("#404040"));
            const float zoom = view->getZoomFactor();
            imageWidth = int(std::floor(600 * zoom));
            ASSERT_LT(imageWidth + 2, size.width) << "the picture is narrower than the view";
            ASSERT_TRUE(view->paintUntilComplete(size.width, size.height));
            offsetX = view->mOffsetX;
            glReadBuffer(GL_BACK);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, size.width, size.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            view->swapBuffersGL();
            view->getImage()->renderer()->cleanupPools();
        }
        TileRenderer::XYZ_BitmapPool.cleanUp();
        TileRenderer::CMYK2Spectral_BitmapPool.cleanUp();
        TileRenderer::SpotColorPool.cleanUp();

        const auto at = [&](int x, int y) {
            const uint8_t* p = &pixels[(size_t(y) * size_t(size.width) + size_t(x)) * 4];
            return std::array<uint8_t, 3>{p[0], p[1], p[2]};
        };
        const std::array<uint8_t, 3> background{64, 64, 64};
        int backgroundRows = 0, pictureRows = 0, firstColumnRows = 0;
        for (int y = 0; y < size.height; ++y) {
            backgroundRows += at(offsetX + imageWidth, y) == background ? 1 : 0;
            // The picture reaches its first and last columns (the view's first and last rows
            // may take a rounded edge of it).
            if (y > 0 && y + 1 < size.height) {
                pictureRows += at(offsetX + imageWidth - 1, y) != background ? 1 : 0;
                firstColumnRows += at(offsetX, y) != background ? 1 : 0;
            }
        }
        EXPECT_EQ(backgroundRows, size.height) << "the column right of the picture is the background";
        EXPECT_EQ(pictureRows, size.height - 2) << "the picture's last column is drawn";
        EXPECT_EQ(firstColumnRows, size.height - 2) << "the picture's first column is drawn";
    }
}

// The overlay places a note's markups through the view's overlay transform: turned a
// quarter or three quarters, the transform must put each patch of the sample where the
// turned picture shows that patch, as it does for the upright picture.
TEST_F(ImageViewWindow, TheOverlayTurnsWithThePicture)
{
    const auto run = lumivane_test::writeSampleProofs(mRoot.str());
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::string folder = (mRoot.path() / "root/ProofImages/101/sample_cmyk.tiles").string();
    const fs::path resources = linkedResources();
    ASSERT_NO_FATAL_FAILURE(showWideDisplayProfile());
    constexpr int kWidth = 800, kHeight = 600;

    // The colour the view shows at the overlay's place of each patch's centre, turned.
    using Colour = std::array<uint8_t, 3>;
    const auto patchColours = [&](float degrees, std::vector<Colour>& colours) {
        std::unique_ptr<QORImageProvider> provider(QORImageProvider::newBestProviderForFile(folder));
        ASSERT_NE(provider, nullptr);
        ASSERT_TRUE(provider->initWithContentsOfFile(folder, 2048, 2048)) << provider->reasonForInitFailure();
        std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
        std::vector<std::pair<int, int>> places;
        {
            auto view = std::make_shared<WindowView>(kWidth, kHeight);
            ASSERT_TRUE(view->open(resources, *provider));
            view->setViewRectSize(kWidth, kHeight);
            view->resizeGLContext(0, 0, kWidth, kHeight);
            view->setRotation(degrees);
            ASSERT_TRUE(view->setZoomFactor(-1));
            ASSERT_TRUE(view->setBackground("#404040"));
            ASSERT_TRUE(view->paintUntilComplete(kWidth, kHeight));
            glReadBuffer(GL_BACK);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            // The overlay's mapping of an image point to a view point, rows from the top.
            const auto t = view->overlayTransform();
            const qorMatrix4& m = t.rotation;
            for (int i = 0; i < int(std::size(kPatches)); ++i) {
                const double px = 10 + 84 * i + 38, py = 350;
                const double rx = m[0] * px + m[4] * py + m[12], ry = m[1] * px + m[5] * py + m[13];
                places.emplace_back(int(std::lround(t.zoom * (rx - t.originX) + t.offsetX)),
                                    int(std::lround(t.zoom * (ry - t.originY) - t.offsetY)));
            }
            view->swapBuffersGL();
            view->getImage()->renderer()->cleanupPools();
        }
        TileRenderer::XYZ_BitmapPool.cleanUp();
        TileRenderer::CMYK2Spectral_BitmapPool.cleanUp();
        TileRenderer::SpotColorPool.cleanUp();
        for (const auto& [x, y] : places) {
            ASSERT_TRUE(x >= 0 && x < kWidth && y >= 0 && y < kHeight)
                << "a patch placed off the view at " << x << "," << y;
            const uint8_t* p = &pixels[(size_t(kHeight - 1 - y) * kWidth + size_t(x)) * 4];
            colours.push_back({p[0], p[1], p[2]});
        }
    };

    std::vector<Colour> upright;
    patchColours(0, upright);
    ASSERT_EQ(upright.size(), std::size(kPatches));
    for (const float degrees : {90.0f, 180.0f, 270.0f}) {
        SCOPED_TRACE(testing::Message() << degrees << " degrees");
        std::vector<Colour> turned;
        patchColours(degrees, turned);
        ASSERT_EQ(turned.size(), upright.size());
        for (size_t i = 0; i < upright.size(); ++i) {
            SCOPED_TRACE(kPatches[i].name);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(turned[i][size_t(c)], upright[i][size_t(c)], 6);
        }
    }
}

// The sample has a black frame two pixels wide at every level. Whatever the zoom, upright or
// turned half way, the whole picture is drawn: centred in the view, its four sides show that
// frame and the view's background lies around it; scrolled to its end, the view's column and
// row at the picture's last ones do. The zooms are ones whose tiles take a fraction of a pixel
// more than a whole number (a 256-pixel tile at 0.6408 spans 164.05 pixels), levels 0 and 1,
// and those typed as 50, 100 and 550 % at 96 dots per inch beside the docked panel. The
// margins' parity varies with them.
TEST_F(ImageViewWindow, ThePicturesLastColumnAndRowAreDrawnAtEveryZoom)
{
    const auto run = lumivane_test::writeSampleProofs(mRoot.str());
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::string folder = (mRoot.path() / "root/ProofImages/101/sample_cmyk.tiles").string();
    const fs::path resources = linkedResources();
    ASSERT_NO_FATAL_FAILURE(showWideDisplayProfile());
    const std::vector<uint8_t> display = displayProfileBytes();

    const struct {
        int width, height;
        float zoom;
        bool scrolledToEnd; // else the picture is smaller than the view, centred
        float degrees = 0;
    } cases[] = {
        {750, 601, 0.6408f, false},       {760, 560, 0.6408f, false},        {750, 601, 0.3204f, false},
        {750, 601, 0.323136f, false},     {750, 601, 0.643136f, false},      {751, 600, 0.643136f, false},
        {750, 601, 1.0f, false},          {750, 601, 3.523136f, true},       {760, 560, 2.0f, true},
        {750, 601, 1.6017f, true},        {750, 601, 0.643136f, false, 180}, {751, 600, 0.3204f, false, 180},
        {750, 601, 3.523136f, true, 180},
    };
    const std::array<uint8_t, 3> background{32, 128, 224};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " in " << c.width << " x " << c.height
                                        << (c.scrolledToEnd ? ", scrolled to the end" : ", centred") << ", turned "
                                        << c.degrees);
        std::unique_ptr<QORImageProvider> provider(QORImageProvider::newBestProviderForFile(folder));
        ASSERT_NE(provider, nullptr);
        ASSERT_TRUE(provider->initWithContentsOfFile(folder, 2048, 2048)) << provider->reasonForInitFailure();
        std::vector<uint8_t> pixels(size_t(c.width) * size_t(c.height) * 4);
        std::string sourceProfile;
        int offsetX = 0, offsetY = 0;
        {
            auto view = std::make_shared<WindowView>(c.width, c.height);
            ASSERT_TRUE(view->open(resources, *provider));
            sourceProfile = lumivane_test::readFile(view->getImage()->embeddedProfilePath());
            view->setViewRectSize(c.width, c.height);
            view->resizeGLContext(0, 0, c.width, c.height);
            view->setRotation(c.degrees);
            ASSERT_TRUE(view->setZoomFactor(c.zoom));
            // Past the picture's end: the paint keeps the scroll inside it.
            view->setScrollPosition(c.scrolledToEnd ? 1e6 : 0, c.scrolledToEnd ? 1e6 : 0);
            ASSERT_TRUE(view->setBackground("#2080E0"));
            ASSERT_TRUE(view->paintUntilComplete(c.width, c.height));
            offsetX = view->mOffsetX;
            offsetY = view->mOffsetY;
            glReadBuffer(GL_BACK);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, c.width, c.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            view->swapBuffersGL();
            view->getImage()->renderer()->cleanupPools();
        }
        TileRenderer::XYZ_BitmapPool.cleanUp();
        TileRenderer::CMYK2Spectral_BitmapPool.cleanUp();
        TileRenderer::SpotColorPool.cleanUp();

        // The frame's colour: its black ink through the proof's profile into the display's.
        cmsHPROFILE source = cmsOpenProfileFromMem(sourceProfile.data(), cmsUInt32Number(sourceProfile.size()));
        cmsHPROFILE screen = cmsOpenProfileFromMem(display.data(), cmsUInt32Number(display.size()));
        ASSERT_TRUE(source && screen);
        cmsHTRANSFORM toScreen =
            cmsCreateTransform(source, TYPE_CMYK_8, screen, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
        const uint8_t black[4] = {0, 0, 0, 255};
        uint8_t frame[3];
        cmsDoTransform(toScreen, black, frame, 1);
        const lumivane_test::LabOracle toLab(screen, TYPE_RGB_8);
        cmsDeleteTransform(toScreen);
        cmsCloseProfile(screen);
        cmsCloseProfile(source);

        // Screen points with y down from the view's top.
        const auto at = [&](int x, int y) {
            const uint8_t* p = &pixels[(size_t(c.height - 1 - y) * size_t(c.width) + size_t(x)) * 4];
            return std::array<uint8_t, 3>{p[0], p[1], p[2]};
        };
        // The picture's extent on the view: [left, right) x [top, bottom). A half turn
        // mirrors it about the view's centre.
        const auto whole = [](double size) { return int(std::floor(size + 1e-3)); };
        const bool halfTurn = c.degrees == 180;
        int left = 0, right = c.width, top = 0, bottom = c.height;
        if (!c.scrolledToEnd) {
            ASSERT_GT(offsetX, 0);
            ASSERT_GT(offsetY, 0);
            left = offsetX;
            right = offsetX + whole(600 * double(c.zoom));
            bottom = c.height - offsetY;
            top = bottom - whole(400 * double(c.zoom));
            if (halfTurn) {
                std::tie(left, right) = std::pair(c.width - right, c.width - left);
                std::tie(top, bottom) = std::pair(c.height - bottom, c.height - top);
            }
        }
        // The worst difference from the frame's colour along a column or a row, away from
        // the picture's corners.
        const auto worstAlongColumn = [&](int x) {
            double worst = 0;
            for (int y = top + (bottom - top) / 4; y < bottom - (bottom - top) / 4; ++y)
                worst = std::max(worst, toLab.deltaE2000(frame, at(x, y).data()));
            return worst;
        };
        const auto worstAlongRow = [&](int y) {
            double worst = 0;
            for (int x = left + (right - left) / 4; x < right - (right - left) / 4; ++x)
                worst = std::max(worst, toLab.deltaE2000(frame, at(x, y).data()));
            return worst;
        };
        if (c.scrolledToEnd) {
            // The picture's last column and row: at the view's right and bottom, or turned
            // half way at its left and top.
            EXPECT_LE(worstAlongColumn(halfTurn ? 0 : right - 1), 3.0) << "the picture's last column shows its frame";
            EXPECT_LE(worstAlongRow(halfTurn ? 0 : bottom - 1), 3.0) << "the picture's last row shows its frame";
        } else {
            EXPECT_LE(worstAlongColumn(left), 3.0) << "the picture's left column shows its frame";
            EXPECT_LE(worstAlongColumn(right - 1), 3.0) << "the picture's right column shows its frame";
            EXPECT_LE(worstAlongRow(top), 3.0) << "the picture's top row shows its frame";
            EXPECT_LE(worstAlongRow(bottom - 1), 3.0) << "the picture's bottom row shows its frame";
            int outside = 0;
            for (int y = 0; y < c.height; ++y)
                outside += (at(left - 1, y) == background ? 0 : 1) + (at(right, y) == background ? 0 : 1);
            for (int x = 0; x < c.width; ++x)
                outside += (at(x, top - 1) == background ? 0 : 1) + (at(x, bottom) == background ? 0 : 1);
            EXPECT_EQ(outside, 0) << "the columns and rows next to the picture are the background";
        }
    }
}

// The overlay (the read-out under the pointer, the markups, the measure) maps a window pixel
// to the stored pixel whose area holds the window pixel's middle. The picture must show that
// pixel there: at high zooms, scrolled by fractions of a pixel (as dragging and zooming about
// a point leave the scroll) and turned, the window pixels about the top left corner of the
// sample's magenta patch show magenta exactly where the overlay maps them into the patch,
// and the paper around it elsewhere. Only window pixels whose middle lies within one window
// pixel of the patch's edges, where the drawing rounds its tile edges to whole pixels, and
// those a stored pixel from the corner, where filtering mixes four stored pixels, are left
// out; a scroll cut to whole image pixels puts the drawn edges several pixels off.
TEST_F(ImageViewWindow, ThePictureIsDrawnWhereTheOverlayMapsItAtEveryScroll)
{
    const auto run = lumivane_test::writeSampleProofs(mRoot.str());
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::string folder = (mRoot.path() / "root/ProofImages/101/sample_cmyk.tiles").string();
    const fs::path resources = linkedResources();
    ASSERT_NO_FATAL_FAILURE(showWideDisplayProfile());
    constexpr int kWidth = 750, kHeight = 601;
    // The magenta patch's top left corner, in stored pixels: paper lies left of it and above.
    constexpr double kCornerX = 94, kCornerY = 310;

    const struct {
        float zoom, degrees;
        double scrollX, scrollY; // a scroll past the picture's end is held at that end
    } cases[] = {
        {4.68f, 0, 14.6, 1e6},      {4.68f, 0, 14.37, 246.7},  {4.68f, 90, 14.6, 246.55}, {4.68f, 180, 14.45, 246.62},
        {4.68f, 270, 14.71, 246.4}, {4.68f, 180, 14.6, 1e6},   {2.3f, 0, 0.5, 200.5},     {2.3f, 90, 0.65, 200.7},
        {7.5f, 0, 44.55, 270.6},    {7.5f, 270, 44.6, 270.45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << ", turned " << c.degrees << ", scrolled to "
                                        << c.scrollX << ", " << c.scrollY);
        std::unique_ptr<QORImageProvider> provider(QORImageProvider::newBestProviderForFile(folder));
        ASSERT_NE(provider, nullptr);
        ASSERT_TRUE(provider->initWithContentsOfFile(folder, 2048, 2048)) << provider->reasonForInitFailure();
        std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
        QORImageViewGL::OverlayTransform t;
        double scrollX = 0, scrollY = 0;
        {
            auto view = std::make_shared<WindowView>(kWidth, kHeight);
            ASSERT_TRUE(view->open(resources, *provider));
            view->setViewRectSize(kWidth, kHeight);
            view->resizeGLContext(0, 0, kWidth, kHeight);
            view->setRotation(c.degrees);
            ASSERT_TRUE(view->setZoomFactor(c.zoom));
            view->setScrollPosition(c.scrollX, c.scrollY);
            ASSERT_TRUE(view->setBackground("#2080E0"));
            ASSERT_TRUE(view->paintUntilComplete(kWidth, kHeight));
            glReadBuffer(GL_BACK);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            t = view->overlayTransform();
            scrollX = view->geometry().scrollX;
            scrollY = view->geometry().scrollY;
            view->swapBuffersGL();
            view->getImage()->renderer()->cleanupPools();
        }
        TileRenderer::XYZ_BitmapPool.cleanUp();
        TileRenderer::CMYK2Spectral_BitmapPool.cleanUp();
        TileRenderer::SpotColorPool.cleanUp();
        // The scroll the paint kept has parts of a pixel, or the case shows nothing.
        const auto part = [](double v) { return std::abs(v - std::round(v)); };
        ASSERT_GT(part(scrollX) + part(scrollY), 0.2) << "scrolled to " << scrollX << ", " << scrollY;

        // The overlay's mapping of a window point (y down from the view's top) to the stored
        // picture: back through its offset, zoom and origin, then its turn.
        const qorMatrix4& m = t.rotation;
        const double det = double(m[0]) * m[5] - double(m[4]) * m[1];
        ASSERT_NE(det, 0);
        const auto toImage = [&](double x, double y) {
            const double rx = (x - t.offsetX) / t.zoom + t.originX - m[12];
            const double ry = (y + t.offsetY) / t.zoom + t.originY - m[13];
            return std::pair{(m[5] * rx - m[4] * ry) / det, (m[0] * ry - m[1] * rx) / det};
        };
        using Colour = std::array<int, 3>;
        const auto at = [&](int x, int y) {
            const uint8_t* p = &pixels[(size_t(kHeight - 1 - y) * kWidth + size_t(x)) * 4];
            return Colour{p[0], p[1], p[2]};
        };
        // The colours drawn well inside the patch and on the paper beside it (four stored
        // pixels from the corner), found through the overlay's mapping.
        std::optional<Colour> magenta, paper;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const auto [ix, iy] = toImage(x + 0.5, y + 0.5);
                if (int(std::floor(ix)) == int(kCornerX) + 4 && int(std::floor(iy)) == int(kCornerY) + 4)
                    magenta = at(x, y);
                if (int(std::floor(ix)) == int(kCornerX) - 4 && int(std::floor(iy)) == int(kCornerY) - 4)
                    paper = at(x, y);
            }
        ASSERT_TRUE(magenta && paper) << "the patch's corner is not in view";
        const auto distance = [](const Colour& a, const Colour& b) {
            return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
        };
        ASSERT_GT(distance(*magenta, *paper), 100);

        int checked = 0, misplaced = 0;
        std::string first;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const auto [ix, iy] = toImage(x + 0.5, y + 0.5);
                if (std::abs(ix - kCornerX) > 6 || std::abs(iy - kCornerY) > 6)
                    continue;
                const double nearestEdge = std::min(iy >= kCornerY ? std::abs(ix - kCornerX) : 1e9,
                                                    ix >= kCornerX ? std::abs(iy - kCornerY) : 1e9);
                // Filtered drawing mixes the corner's four stored pixels over its neighbourhood.
                if (nearestEdge * t.zoom < 1.0 || (std::abs(ix - kCornerX) < 1 && std::abs(iy - kCornerY) < 1))
                    continue;
                ++checked;
                const bool inPatch = std::floor(ix) >= kCornerX && std::floor(iy) >= kCornerY;
                const Colour drawn = at(x, y);
                const bool drawnPatch = distance(drawn, *magenta) < distance(drawn, *paper);
                if (drawnPatch != inPatch && misplaced++ == 0)
                    first = testing::PrintToString(std::pair{x, y}) + " maps to " +
                            testing::PrintToString(std::pair{ix, iy});
            }
        EXPECT_GT(checked, 100);
        EXPECT_EQ(misplaced, 0) << "window pixels drawn as the other side of the patch's edge; the first at " << first;
    }
}
