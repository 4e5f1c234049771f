// Measurement patches on the canvas, with image items set up from the local test proof
// server's sample through the CPU renderer: CMYK and spot patches rendered through the
// selected image's renderer (checked against Little CMS's conversion of the same ink from
// the image's profile to the display's), black where the image has no such ink, Lab
// patches through the display profile, the patch painted over a ready image's cell, and
// gPATCH_COLORS after each patch.
#include "viewer/imgFixture.h"

#include "Profiling/lcms.h"
#include "QOR_Instruments/measurementsSet.h"
#include "qor_viewer/QORImageProvider.h"
#include "foundation/HandyServices.h"
#include "support/colourOracle.h"
#include "support/screenInfo.h"

#include <GL/gl.h>

using namespace imgtest;
namespace fs = std::filesystem;
using lumivane_test::readPixel;
using lumivane_test::Rgba8;

namespace {

constexpr qorVector3 kNoLab{-1, -1, -1};
constexpr qorVector4 kNoCMYK{-1, -1, -1, -1};

class LayoutPatches : public CpuImgFixture {
protected:
    void SetUp() override
    {
        CpuImgFixture::SetUp();
        // The display's profile for the Lab patches: the test display profile, assigned to
        // the display and, for display id 0 that names none, the default display profile.
        displayProfile = writeDisplayProfile(displayFolder.path());
        gCMS.mIgnoreSystemProfile = true;
        gCMS.mDisplayProfilePath[0] = displayProfile;
        savedCalibratorResources = commonFolders::customCalibratorResourcesPath;
        commonFolders::customCalibratorResourcesPath = calibratorResources.str();
        fs::create_directories(calibratorResources.path() / "Support/Profiles");
        fs::copy_file(displayProfile, calibratorResources.path() / "Support/Profiles/DefaultDisplayProfile.icc");
    }
    void TearDown() override
    {
        CpuImgFixture::TearDown();
        gCMS.mIgnoreSystemProfile = false;
        for (auto& p : gCMS.mDisplayProfilePath)
            p.clear();
        commonFolders::customCalibratorResourcesPath = savedCalibratorResources;
    }
    // An item of the canvas set up to ready, laid out and selected.
    std::shared_ptr<ProbeImg> selectedItem(const std::string& address)
    {
        auto img = readyItem(address);
        layout->mImages.push_back(img);
        layout->mSelectedImg = img;
        return img;
    }
    // Little CMS's display RGB (0..255) of 8-bit ink values through the image's profile.
    std::array<int, 3> littleCMS(const qorImg& img, const uint8_t cmyk[4])
    {
        QORImage* image = img.getImage();
        const std::string proof = image->embeddedProfilePath().empty() ? (sampleRoot() / "Profiles/1.icc").string()
                                                                       : image->embeddedProfilePath();
        cmsHPROFILE proofProfile = cmsOpenProfileFromFile(proof.c_str(), "r");
        cmsHPROFILE screen = cmsOpenProfileFromFile(displayProfile.c_str(), "r");
        std::array<int, 3> rgb{-1, -1, -1};
        if (proofProfile && screen) {
            cmsHTRANSFORM t =
                cmsCreateTransform(proofProfile, TYPE_CMYK_8, screen, TYPE_RGB_8, img.mView->mDefaultIntent, 0);
            uint8_t out[3] = {0, 0, 0};
            cmsDoTransform(t, cmyk, out, 1);
            cmsDeleteTransform(t);
            rgb = {out[0], out[1], out[2]};
        }
        if (proofProfile)
            cmsCloseProfile(proofProfile);
        if (screen)
            cmsCloseProfile(screen);
        return rgb;
    }
    std::string displayProfile, savedCalibratorResources;
    lumivane_test::TempDir calibratorResources;
};

// ΔE2000 between two display colours (0..255) through the display profile.
double deltaE(const std::string& displayProfile, const std::array<int, 3>& a, const std::array<int, 3>& b)
{
    cmsHPROFILE screen = cmsOpenProfileFromFile(displayProfile.c_str(), "r");
    const lumivane_test::LabOracle toLab(screen, TYPE_RGB_8);
    cmsCloseProfile(screen);
    const uint8_t pa[3] = {uint8_t(a[0]), uint8_t(a[1]), uint8_t(a[2])};
    const uint8_t pb[3] = {uint8_t(b[0]), uint8_t(b[1]), uint8_t(b[2])};
    return toLab.deltaE2000(pa, pb);
}

std::array<int, 3> bytes(const qorVector3& rgb)
{
    return {int(std::lround(rgb.x * 255)), int(std::lround(rgb.y * 255)), int(std::lround(rgb.z * 255))};
}

} // namespace

// Ink patches on the CMYK proof: each is the image's own rendering of that ink, as Little
// CMS converts it from the image's profile to the display's; a spot name picks its
// channel; what the image does not carry is black.
TEST_F(LayoutPatches, InkPatchesRenderThroughTheSelectedImage)
{
    auto img = selectedItem(sampleAddress());
    ASSERT_EQ(img->getRenderer()->mChannelNames, (std::vector<std::string>{"Cyan", "Magenta", "Yellow", "Black"}));
    struct Case {
        const char* what;
        const char* spot; // empty: the CMYK mix
        qorVector4 cmyk;
        uint8_t ink[4]; // what Little CMS converts; all 0 with black expected: nothing
        bool black;
    };
    const Case cases[] = {
        // Percent × 2.55 as 8-bit ink values.
        {"K 100", "", {0, 0, 0, 100}, {0, 0, 0, 255}, false},
        {"C 100", "", {100, 0, 0, 0}, {255, 0, 0, 0}, false},
        {"C 40 M 40 Y 40", "", {40, 40, 40, 0}, {102, 102, 102, 0}, false},
        {"paper", "", {0, 0, 0, 0}, {0, 0, 0, 0}, false},
        {"unset components are no ink", "", {-1, -1, -1, 100}, {0, 0, 0, 255}, false},
        {"spot Black", "Black", kNoCMYK, {0, 0, 0, 255}, false},
        {"spot Magenta", "Magenta", kNoCMYK, {0, 255, 0, 0}, false},
        {"spot the image lacks", "PANTONE 485 C", kNoCMYK, {}, true},
        {"spot named in another case", "black", kNoCMYK, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        layout->setLAB_PatchRenderValue({50, 0, 0}, c.cmyk, c.spot);
        const qorVector3 rgb = *c.spot ? layout->transform_Spot_Patch() : layout->transform_CMYK_Patch();
        const std::array<int, 3> got = bytes(rgb);
        if (c.black) {
            EXPECT_EQ(got, (std::array<int, 3>{0, 0, 0}));
            continue;
        }
        const std::array<int, 3> want = littleCMS(*img, c.ink);
        ASSERT_NE(want[0], -1);
        const double dE = deltaE(displayProfile, got, want);
        EXPECT_LE(dE, 2.0) << "got " << got[0] << "," << got[1] << "," << got[2] << " want " << want[0] << ","
                           << want[1] << "," << want[2];
    }
}

// The patch leaves the renderer as it found it: hidden channels, channel order, the
// channel pattern, and no patch tile in its cache; a hidden black channel does not hide
// the black patch.
TEST_F(LayoutPatches, APatchLeavesTheRenderersChannelStateAlone)
{
    auto img = selectedItem(sampleAddress());
    TileRenderer* r = img->getRenderer();
    layout->setLAB_PatchRenderValue({50, 0, 0}, {0, 0, 0, 100}, "");
    const std::array<int, 3> shown = bytes(layout->transform_CMYK_Patch());
    ASSERT_LT(shown[0], 100) << "black ink is dark";

    r->mViewChannelsSuffixEnabled = true; // converted copies are kept per view of the channels
    r->setViewChannels(0x7u);             // black hidden
    r->mChannelLayout = r->mChannelLayoutCopy = "abcd";
    r->mChannelIndices = {3, 2, 1, 0};
    EXPECT_EQ(bytes(layout->transform_CMYK_Patch()), shown);
    layout->setLAB_PatchRenderValue({50, 0, 0}, kNoCMYK, "Black");
    EXPECT_EQ(bytes(layout->transform_Spot_Patch()), shown);
    EXPECT_EQ(r->mViewChannels, 0x7u);
    EXPECT_EQ(r->mChannelLayout, "abcd");
    EXPECT_EQ(r->mChannelLayoutCopy, "abcd");
    EXPECT_EQ(r->mChannelIndices, (std::vector<int32_t>{3, 2, 1, 0}));
    EXPECT_FALSE(r->isInputTileWithIDCached("cmykPatch"));
    // No converted copy of the patch stays behind, under any view of the channels.
    for (const uint32_t mask : {0x7u, 0xFFFFFFFFu}) {
        r->setViewChannels(mask);
        EXPECT_EQ(r->getTextureIDForOutputCacheWithTileID("cmykPatch"), 0u) << std::hex << mask;
    }
}

// Without a selected image with a renderer, and on an RGB proof, ink patches are black and
// nothing is rendered.
TEST_F(LayoutPatches, InkPatchesWithoutInksAreBlack)
{
    layout->setLAB_PatchRenderValue({50, 0, 0}, {0, 0, 0, 100}, "Black");
    EXPECT_EQ(bytes(layout->transform_CMYK_Patch()), (std::array<int, 3>{0, 0, 0})) << "no selected image";
    EXPECT_EQ(bytes(layout->transform_Spot_Patch()), (std::array<int, 3>{0, 0, 0}));

    auto rgb = selectedItem("file://" + (sampleRoot() / "ProofImages/101/sample_rgb.tiles").string());
    TileRenderer* r = rgb->getRenderer();
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(rgb->getImage()->provider()->spp(), 3);
    r->mChannelLayout.clear();
    EXPECT_EQ(bytes(layout->transform_CMYK_Patch()), (std::array<int, 3>{0, 0, 0}));
    EXPECT_FALSE(r->isInputTileWithIDCached("cmykPatch"));
}

// Lab patches go through the display's profile: Little CMS's conversion of the same Lab
// (D50) into the display profile, and another display profile gives other values.
TEST_F(LayoutPatches, LabPatchesGoThroughTheDisplayProfile)
{
    // A display that carries an id, so that its assigned profile is found.
    DisplayServices::setSource([] {
        return std::vector<x11screens::ScreenInfo>{lumivane_test::screenInfo(5, "Test", 0, 0, 1920, 1200, true)};
    });
    fs::remove(calibratorResources.path() / "Support/Profiles/DefaultDisplayProfile.icc");
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHPROFILE screen = cmsOpenProfileFromFile(displayProfile.c_str(), "r");
    ASSERT_TRUE(lab && screen);
    cmsHTRANSFORM toScreen = cmsCreateTransform(lab, TYPE_Lab_DBL, screen, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    const qorVector3 labs[] = {{50, 0, 0}, {90, 0, 0}, {20, 0, 0}, {60, 40, 20}, {70, -30, 30}, {40, 10, -40}};
    for (const qorVector3& l : labs) {
        SCOPED_TRACE(std::to_string(l.x) + " " + std::to_string(l.y) + " " + std::to_string(l.z));
        qorVector3 rgb{-5, -5, -5};
        ASSERT_TRUE(qorImagesLayout::Utils_LAB2RGB(l, rgb));
        const cmsCIELab in{l.x, l.y, l.z};
        uint8_t out[3];
        cmsDoTransform(toScreen, &in, out, 1);
        const std::array<int, 3> want{out[0], out[1], out[2]};
        EXPECT_LE(deltaE(displayProfile, bytes(rgb), want), 2.0)
            << "got " << bytes(rgb)[0] << "," << bytes(rgb)[1] << "," << bytes(rgb)[2] << " want " << want[0] << ","
            << want[1] << "," << want[2];
    }
    cmsDeleteTransform(toScreen);
    cmsCloseProfile(screen);
    cmsCloseProfile(lab);

    // A linear display profile shows the same grey with lower values.
    qorVector3 gamma22{}, linear{};
    ASSERT_TRUE(qorImagesLayout::Utils_LAB2RGB({50, 0, 0}, gamma22));
    const cmsCIExyYTRIPLE primaries = {{0.68, 0.32, 1.0}, {0.265, 0.69, 1.0}, {0.15, 0.06, 1.0}};
    const std::string flatPath = (displayFolder.path() / "linear.icc").string();
    ASSERT_TRUE(lumivane_test::saveVersion2Profile(
        lumivane_test::gammaRGBProfile(lumivane_test::kD65White, primaries, 1.0), flatPath));
    gCMS.mDisplayProfilePath[0] = flatPath;
    ASSERT_TRUE(qorImagesLayout::Utils_LAB2RGB({50, 0, 0}, linear));
    EXPECT_LT(linear.y + 0.05f, gamma22.y);
}

// What the patch takes its colour from, painted over the viewport, with gPATCH_COLORS
// holding the last patch × 255.
TEST_F(LayoutPatches, PaintedPatchAndPublishedColour)
{
    auto img = selectedItem(sampleAddress());
    qorVector3 labGrey{};
    ASSERT_TRUE(qorImagesLayout::Utils_LAB2RGB({60, 0, 0}, labGrey));
    layout->setLAB_PatchRenderValue({60, 0, 0}, {0, 0, 0, 100}, "");
    const qorVector3 black = layout->transform_CMYK_Patch();
    layout->setLAB_PatchRenderValue({60, 0, 0}, kNoCMYK, "Magenta");
    const qorVector3 magenta = layout->transform_Spot_Patch();

    struct Case {
        const char* what;
        qorVector4 cmyk;
        const char* spot;
        qorVector3 expected;
    };
    const Case cases[] = {
        {"the spot first", {0, 0, 0, 100}, "Magenta", magenta},      {"then the CMYK mix", {0, 0, 0, 100}, "", black},
        {"any CMYK component counts", {-1, -1, -1, 100}, "", black}, {"else the Lab colour", kNoCMYK, "", labGrey},
        {"an unknown spot", kNoCMYK, "Orange", {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        glViewport(0, 0, context->width(), context->height());
        glClearColor(0.2f, 0.4f, 0.6f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glViewport(100, 100, 50, 40);
        layout->setLAB_PatchRenderValue({60, 0, 0}, c.cmyk, c.spot);
        layout->paintGL_LAB_Patch();
        glFinish();
        EXPECT_FLOAT_EQ(gPATCH_COLORS[0], c.expected.x * 255);
        EXPECT_FLOAT_EQ(gPATCH_COLORS[1], c.expected.y * 255);
        EXPECT_FLOAT_EQ(gPATCH_COLORS[2], c.expected.z * 255);
        const std::array<int, 3> want = bytes(c.expected);
        for (const auto& [x, y] : {std::pair{101, 101}, std::pair{148, 138}}) {
            const Rgba8 p = readPixel(x, y);
            EXPECT_NEAR(p.r, want[0], 1);
            EXPECT_NEAR(p.g, want[1], 1);
            EXPECT_NEAR(p.b, want[2], 1);
        }
        const Rgba8 outside = readPixel(99, 99);
        EXPECT_EQ(outside.b, 153) << "the patch stays in the viewport";
    }
}

// A ready image paints the patch over its cell while a Lab value is set, and itself once
// the value is (-1, -1, -1) or the caller paints without patches.
TEST_F(LayoutPatches, ReadyImagesPaintThePatchWhileALabValueIsSet)
{
    auto img = selectedItem(sampleAddress());
    img->resize({0, 0, 200, 300});
    layout->viewport().mContainer = {0, 0, double(context->height()), double(context->width())};
    layout->viewport().mViewport = layout->viewport().mContainer;
    struct Case {
        const char* what;
        qorVector3 lab;
        bool paintLabPatch;
        bool patch;
    };
    const Case cases[] = {
        {"Lab set", {30, 0, 0}, true, true},
        {"L alone set", {30, -1, -1}, true, true},
        {"off value", kNoLab, true, false},
        {"painted without patches", {30, 0, 0}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        layout->setLAB_PatchRenderValue(c.lab, kNoCMYK, "");
        EXPECT_EQ(layout->hasLabPatchValue(), c.lab.x != -1);
        gPATCH_COLORS[0] = gPATCH_COLORS[1] = gPATCH_COLORS[2] = -7;
        glViewport(0, 0, context->width(), context->height());
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        img->paint(0, 0, c.paintLabPatch);
        glFinish();
        EXPECT_EQ(gPATCH_COLORS[0] != -7, c.patch);
        if (c.patch) {
            qorVector3 expected{};
            ASSERT_TRUE(qorImagesLayout::Utils_LAB2RGB(c.lab, expected));
            // The centre of the cell (y from the top).
            const Rgba8 p = readPixel(150, context->height() - 1 - 100);
            EXPECT_NEAR(p.r, bytes(expected)[0], 1);
            EXPECT_NEAR(p.g, bytes(expected)[1], 1);
            EXPECT_NEAR(p.b, bytes(expected)[2], 1);
        }
    }
    layout->mImages.clear();
}
