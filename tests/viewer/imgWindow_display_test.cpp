// The image item in the layout window on the X server: the local test proof server's sample
// image set up by the item and painted by the canvas's frames into the window, where its
// flat patches must read back as Little CMS converts their CMYK into the display's colours.
#include "viewer/imgFixture.h"

#include "foundation/HandyServices.h"
#include "support/colourOracle.h"
#include "support/fltkWindowTestSupport.h"

#include "qor_overdraw/qor_cocoaview.h"
#include "qor_overdraw/qor_osspecificX11.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <GL/gl.h>

#include <cstdio>
#include <fstream>

using namespace imgtest;
namespace fs = std::filesystem;
using lumivane_test::Rgba8;

namespace {

bool waitMapped(Fl_Window* window)
{
    return lumivane_test::pumpUntil([&] { return lumivane_test::viewable(window); });
}

class ImgWindow : public ImgFixture {
protected:
    void SetUp() override
    {
        fl_open_display();
        window.reset(createOSWindowMacOSXCocoa(true));
        window->create(nullptr, 20, 20, 640, 480, false, {}, false, nullptr, nullptr, 0, nullptr);
        ASSERT_TRUE(waitMapped(window->glView()));
        ASSERT_TRUE(window->makeCurrentContext());
        useOffscreenContext = false;
        ImgFixture::SetUp();
    }
    void TearDown() override
    {
        ImgFixture::TearDown();
        window->destroy();
    }
    // The window's back buffer as the last frame left it.
    void readBack()
    {
        pixels.resize(size_t(640) * 480 * 4);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    // A pixel of the window, y counted from the top.
    Rgba8 at(int x, int yFromTop) const
    {
        const uint8_t* p = &pixels[(size_t(479 - yFromTop) * 640 + size_t(x)) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    std::unique_ptr<qorOSWindowX11> window;
    std::vector<uint8_t> pixels;
};

} // namespace

// The sample image painted into the layout window at actual pixels: each flat patch reads
// back within ΔE2000 2 of Little CMS's conversion from the image's profile to the display's.
TEST_F(ImgWindow, TheSampleImagePaintsItsPatchesAsLittleCMSConvertsThem)
{
    // Through the CPU renderer (the tile shaders are the GPU renderer's), as the marker file
    // in the shared-support folder asks for it.
    const std::string marker = commonFolders::getSharedSupportPath("CPU.txt", true);
    std::ofstream(marker) << "1";
    struct Restore {
        std::string marker;
        bool shaders = TileRenderer::sForceNoShaders;
        ~Restore()
        {
            fs::remove(marker);
            TileRenderer::sForceCPU = false;
            TileRenderer::sForceNoShaders = shaders;
        }
    } restore{marker};
    auto img = item(sampleAddress());
    for (int n = 0; n < 20 && img->mSetupState != qorImg::kSetupReady; ++n)
        img->checkSetupProviderAndImageDone();
    ASSERT_EQ(img->mSetupState, qorImg::kSetupReady);
    ASSERT_TRUE(layout->insertImgAt(img, 0, 0, 0));
    QORImage* image = img->getImage();
    ASSERT_NE(image, nullptr);

    // Frames until every tile is drawn; the view is re-fitted by the canvas's first frame.
    layout->updateGL();
    img->mView->setZoomFactor(1);
    for (int frame = 0; frame < 100; ++frame) {
        layout->updateGL();
        if (image->mPendingTileIDs.empty())
            break;
        image->renderNextTiles();
    }
    ASSERT_TRUE(image->mPendingTileIDs.empty());
    layout->updateGL();
    glFinish();
    readBack();
    const std::string display = writeDisplayProfile(displayFolder.path());
    const std::string proof = image->embeddedProfilePath().empty() ? (sampleRoot() / "Profiles/1.icc").string()
                                                                   : image->embeddedProfilePath();
    cmsHPROFILE proofProfile = cmsOpenProfileFromFile(proof.c_str(), "r");
    cmsHPROFILE screen = cmsOpenProfileFromFile(display.c_str(), "r");
    ASSERT_TRUE(proofProfile && screen);
    const int intent = img->mView->mDefaultIntent;
    cmsHTRANSFORM toScreen = cmsCreateTransform(proofProfile, TYPE_CMYK_8, screen, TYPE_RGB_8, intent, 0);
    const lumivane_test::LabOracle toLab(screen, TYPE_RGB_8);

    struct Patch {
        const char* name;
        uint8_t cmyk[4];
        int x; // left edge in image pixels; every patch is 76 × 80 from y = 310
    };
    const Patch patches[] = {
        {"C100", {255, 0, 0, 0}, 10},
        {"M100", {0, 255, 0, 0}, 94},
        {"Y100", {0, 0, 255, 0}, 178},
        {"K100", {0, 0, 0, 255}, 262},
        {"C40 M40 Y40", {102, 102, 102, 0}, 346},
        {"C20 M60 Y80", {51, 153, 204, 0}, 430},
        {"Paper", {0, 0, 0, 0}, 514},
    };
    // The 600 × 400 image sits centred in the 640 × 480 cell.
    const int left = (640 - 600) / 2, top = (480 - 400) / 2;
    for (const Patch& p : patches) {
        SCOPED_TRACE(p.name);
        uint8_t expected[3];
        cmsDoTransform(toScreen, p.cmyk, expected, 1);
        const Rgba8 got = at(left + p.x + 38, top + 350);
        const uint8_t shown[3] = {got.r, got.g, got.b};
        const double dE = toLab.deltaE2000(expected, shown);
        std::printf("%-12s expected %3d %3d %3d shown %3d %3d %3d dE2000 %.2f\n", p.name, expected[0], expected[1],
                    expected[2], shown[0], shown[1], shown[2], dE);
        EXPECT_LE(dE, 2.0);
    }
    cmsDeleteTransform(toScreen);
    cmsCloseProfile(screen);
    cmsCloseProfile(proofProfile);
    layout->mImages.clear();
}
