// The proof's source profile in the running program: the test proof server serves another
// profile in place of the sample's, and the viewer's window must show the sample's flat
// patches as Little CMS converts them through the profile the ICC rules give. A CMYK
// profile that carries only its perceptual table is used for the proof's relative intent;
// an RGB profile on the CMYK image is refused for the default press profile, and the user
// is told. Proofs made by other programs (a CMYK chart for Ghostscript's version 4
// perceptual-only profile, an RGB JPEG with its sRGB profile) show every patch as Little
// CMS converts it from their own profile. Once with the renderer the program chooses, once
// with the CPU renderer.
#include "app/programScreen.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace screen_test;
namespace fs = std::filesystem;

namespace {

constexpr auto kCaseLimit = 120s;

// An ICC v4 CMYK press profile with its perceptual tables alone (A2B0, B2A0), as
// Ghostscript's "ps_cmyk.icc" is made: a 2-point grid whose inks darken and tint the paper,
// far from the shipped default press profile.
std::vector<uint8_t> perceptualOnlyCMYKProfile()
{
    const double inks[4][3] = {{62, -28, -38}, {55, 58, -4}, {90, -4, 62}, {20, 0, 0}};
    cmsHPROFILE profile =
        lumivane_test::twoPointCMYKProfile("Perceptual only CMYK", {96, 0, 2}, inks, {cmsSigAToB0Tag});
    // The way back is not what this test reads: a plain table is enough for a valid profile.
    std::vector<cmsUInt16Number> back(size_t(2 * 2 * 2) * 4, 0);
    cmsPipeline* fromLab = cmsPipelineAlloc(nullptr, 3, 4);
    cmsPipelineInsertStage(fromLab, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsPipelineInsertStage(fromLab, cmsAT_END, cmsStageAllocCLut16bit(nullptr, 2, 3, 4, back.data()));
    cmsPipelineInsertStage(fromLab, cmsAT_END, cmsStageAllocToneCurves(nullptr, 4, nullptr));
    cmsWriteTag(profile, cmsSigBToA0Tag, fromLab);
    cmsPipelineFree(fromLab);
    return lumivane_test::profileBytes(profile);
}

std::vector<uint8_t> rgbProfile() { return lumivane_test::profileBytes(cmsCreate_sRGBProfile()); }

// The window's alert: its title bar is a dark neutral band as wide as the alert (the
// profile notice is 600 pixels wide), wider than any dark run of the sample but its frame.
std::optional<Box> alertTitleBar(const Screenshot& shot)
{
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width;) {
            int end = x;
            while (end < shot.width && isSampleFrame(shot.at(end, y)))
                ++end;
            // The bar is 28 pixels high; the picture's frame is a line.
            bool bar = end - x >= 580 && end - x <= 620 && y + 20 < shot.height;
            for (int row = y; bar && row < y + 20; ++row)
                bar = isSampleFrame(shot.at(end - 10, row));
            if (bar)
                return Box{x, y, end, y + 1};
            x = end + 1;
        }
    return std::nullopt;
}

// The picture by its frame's top and bottom edges and its left side: an alert may hide
// part of its right side.
std::optional<Box> frameBesideAlert(const Screenshot& shot, double aspect, int minWidth)
{
    const auto run = [&](int y, int x0, int x1) {
        int hits = 0;
        for (int x = x0; x < x1; ++x)
            hits += isSampleFrame(shot.at(x, y)) ? 1 : 0;
        return hits >= (x1 - x0) * 95 / 100;
    };
    std::optional<Box> best;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width;) {
            int end = x;
            while (end < shot.width && isSampleFrame(shot.at(end, y)))
                ++end;
            // The top edge may run on into the side panel beside the picture: the widest
            // part of the run whose left side and bottom edge close the picture.
            bool found = false;
            for (int right = end; !found && right - x >= minWidth && (!best || right - x > best->width()); --right) {
                const int width = right - x;
                const int height = int(std::lround(width / aspect));
                if (y + height > shot.height)
                    continue;
                int left = 0;
                for (int row = y; row < y + height; ++row)
                    left += isSampleFrame(shot.at(x, row)) ? 1 : 0;
                if (left < height * 95 / 100)
                    continue;
                for (int bottom = y + height - 2; bottom <= y + height && bottom < shot.height; ++bottom)
                    if (run(bottom, x, right)) {
                        best = Box{x, y, right, bottom + 1};
                        found = true;
                        break;
                    }
            }
            x = end + 1;
        }
    return best;
}

struct ProfileCase {
    const char* name;
    std::vector<uint8_t> (*served)(); // the profile the server serves as the proof's
    bool defaultExpected;             // drawn through the shipped default press profile
    bool forceCPU;
};

void PrintTo(const ProfileCase& c, std::ostream* out) { *out << c.name; }

class ProofProfileEndToEnd : public ::testing::TestWithParam<ProfileCase> {
protected:
    void SetUp() override
    {
        sample = sampleLayout();
        ASSERT_FALSE(sample.patches.empty()) << "tests/proofserver/sample.py did not describe its patches";
        ProgramStart how = wideGamutStart();
        displayProfile = how.displayProfile;
        ASSERT_FALSE(displayProfile.empty());
        how.forceCPU = GetParam().forceCPU;
        ASSERT_TRUE(session.prepare(how));
        const std::vector<uint8_t> served = GetParam().served();
        ASSERT_FALSE(served.empty());
        std::ofstream(session.proofProfilePath(), std::ios::binary)
            .write(reinterpret_cast<const char*>(served.data()), std::streamsize(served.size()));
    }

    ProgramSession session{std::string("proofProfiles-") + GetParam().name};
    SampleLayout sample;
    std::vector<uint8_t> displayProfile;
};

TEST_P(ProofProfileEndToEnd, ThePatchesShowTheProfileTheICCRulesGive)
{
    const CaseClock clock(kCaseLimit);
    const auto remaining = [&] { return clock.remaining(); };
    session.startClient();
    ASSERT_TRUE(session.waitForViewerWindow(remaining()));

    const std::string expectedProfile =
        GetParam().defaultExpected
            ? (lumivane_test::binDir().parent_path() / "resources" / "CGATS21_CRPC6.icc").string()
            : session.proofProfilePath();
    Colorimetry colours(expectedProfile, displayProfile);
    ASSERT_TRUE(colours.ok()) << expectedProfile;
    const double aspect = double(sample.width) / sample.height;

    // A refused profile is told in an alert over the picture, which stays until the user
    // closes it: the patches it leaves in sight are read.
    const bool told = GetParam().defaultExpected;
    std::optional<Screenshot> shot;
    std::optional<Box> image, alert;
    std::vector<AreaReading> readings;
    const auto patchesShown = [&] {
        shot = session.screenshot();
        if (!shot)
            return !session.clientRunning();
        if (told) {
            const auto title = alertTitleBar(*shot);
            alert =
                title ? std::optional<Box>(Box{title->left, title->top, title->right, title->top + 180}) : std::nullopt;
            image = frameBesideAlert(*shot, aspect, sample.width / 4);
        } else {
            image = findFrame(*shot, isSampleFrame, aspect, sample.width / 4, shot->width);
        }
        readings.clear();
        if (!image || (told && !alert))
            return !session.clientRunning();
        bool all = true;
        for (const SamplePatch& patch : sample.patches) {
            const Box box = patchBox(*image, sample.width, patch.x, patch.y, patch.width, patch.height);
            if (alert && box.overlaps(*alert))
                continue;
            readings.push_back(readArea(*shot, *image, sample.width, colours, patch.name,
                                        colours.displayRgb(patch.cmyk), patch.x, patch.y, patch.width, patch.height));
            all = all && readings.back().good();
        }
        return all || !session.clientRunning();
    };
    shell_test::waitUntil(patchesShown, remaining());
    ASSERT_TRUE(shot) << "xwd gave no screenshot";
    ASSERT_TRUE(image) << "no picture with the sample's black frame on the screen\n" << session.clientErrors();
    if (told) {
        ASSERT_TRUE(alert) << "no alert tells of the profile used instead";
        EXPECT_GE(readings.size(), 4u) << "the alert hides the patches";
    }
    expectAreasShown(readings);
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, ProofProfileEndToEnd,
    ::testing::Values(ProfileCase{"PerceptualOnlyChosenRenderer", perceptualOnlyCMYKProfile, false, false},
                      ProfileCase{"PerceptualOnlyCPURenderer", perceptualOnlyCMYKProfile, false, true},
                      ProfileCase{"RGBOnCMYKChosenRenderer", rgbProfile, true, false},
                      ProfileCase{"RGBOnCMYKCPURenderer", rgbProfile, true, true}),
    [](const ::testing::TestParamInfo<ProfileCase>& info) { return std::string(info.param.name); });

// ---- proofs made by other programs, drawn through their own profiles ----

// A chart the proof server's photo generator (tests/proofserver/photos.py) made: its size,
// its profile's id and each patch's device values as the tiles hold them.
struct PhotoPatch {
    std::string name;
    std::vector<uint8_t> device;
    int x = 0, y = 0, width = 0, height = 0;
};

struct PhotoChart {
    int width = 0, height = 0, profileId = 0;
    std::vector<PhotoPatch> patches;
};

PhotoChart photoChart(const std::string& which)
{
    const std::string out = proofServerPython(
        "import photos;"
        "cmyk = sys.argv[2] == 'pscmyk';"
        "values = photos.cmyk_values() if cmyk else photos.rgb_patch_values(photos.rgb_jpeg()[2]);"
        "print(photos.WIDTH, photos.HEIGHT, photos.CMYK_PROFILE_ID if cmyk else photos.RGB_PROFILE_ID, len(values[0]));"
        "[print(n, *v, *r) for (n, r), v in zip(photos.patch_rects(), values)]",
        {which});
    PhotoChart chart;
    std::istringstream in(out);
    int samples = 0;
    in >> chart.width >> chart.height >> chart.profileId >> samples;
    for (PhotoPatch patch; in >> patch.name;) {
        patch.device.clear();
        for (int i = 0, v = 0; i < samples && in >> v; ++i)
            patch.device.push_back(uint8_t(v));
        if (!(in >> patch.x >> patch.y >> patch.width >> patch.height))
            break;
        chart.patches.push_back(patch);
    }
    return chart;
}

struct PhotoCase {
    const char* name;
    const char* which; // the proof server's photo
    bool rgb;
    bool forceCPU;
};

void PrintTo(const PhotoCase& c, std::ostream* out) { *out << c.name; }

class ForeignProofEndToEnd : public ::testing::TestWithParam<PhotoCase> {
protected:
    void SetUp() override
    {
        chart = photoChart(GetParam().which);
        ASSERT_EQ(chart.patches.size(), 60u) << "tests/proofserver/photos.py did not describe its chart";
        ProgramStart how = wideGamutStart({}, std::string(R"({"list_photo_image": ")") + GetParam().which + "\"}");
        displayProfile = how.displayProfile;
        how.forceCPU = GetParam().forceCPU;
        ASSERT_TRUE(session.prepare(how));
    }

    ProgramSession session{std::string("foreignProof-") + GetParam().name};
    PhotoChart chart;
    std::vector<uint8_t> displayProfile;
};

// Every patch of the chart as Little CMS converts its device values from the image's own
// profile to the display (relative colorimetric, no black-point compensation), judged in the
// display's CIELAB: the whole chart within a mean ΔE2000 of 1 and its 95th percentile
// within 3, the way a photo's colours are judged together.
TEST_P(ForeignProofEndToEnd, ThePictureShowsItsOwnProfilesColours)
{
    const CaseClock clock(kCaseLimit);
    const auto remaining = [&] { return clock.remaining(); };
    session.startClient();
    ASSERT_TRUE(session.waitForViewerWindow(remaining()));

    const std::string profilePath =
        session.server().dataDir() + "/root/Profiles/" + std::to_string(chart.profileId) + ".icc";
    cmsHPROFILE proof = cmsOpenProfileFromFile(profilePath.c_str(), "r");
    cmsHPROFILE display =
        cmsOpenProfileFromMem(displayProfile.data(), static_cast<cmsUInt32Number>(displayProfile.size()));
    ASSERT_TRUE(proof && display) << profilePath;
    cmsHTRANSFORM toDisplay = cmsCreateTransform(proof, GetParam().rgb ? TYPE_RGB_8 : TYPE_CMYK_8, display, TYPE_RGB_8,
                                                 INTENT_RELATIVE_COLORIMETRIC, 0);
    lumivane_test::LabOracle displayLab(display, TYPE_RGB_DBL);
    ASSERT_TRUE(toDisplay && displayLab);
    const auto lab = [&](double r, double g, double b) {
        const double rgb[3] = {r / 255.0, g / 255.0, b / 255.0};
        return displayLab.lab(rgb);
    };
    std::vector<Rgb> expected;
    for (const PhotoPatch& patch : chart.patches) {
        uint8_t out[3] = {0, 0, 0};
        cmsDoTransform(toDisplay, patch.device.data(), out, 1);
        expected.push_back({out[0], out[1], out[2]});
    }
    cmsDeleteTransform(toDisplay);
    cmsCloseProfile(proof);
    cmsCloseProfile(display);

    const double aspect = double(chart.width) / chart.height;
    std::optional<Screenshot> shot;
    std::optional<Box> image;
    std::vector<Sample> shown;
    std::vector<double> deltaEs;
    double mean = 1e9, p95 = 1e9;
    const auto chartShown = [&] {
        shot = session.screenshot();
        image = shot ? findFrame(*shot, isSampleFrame, aspect, chart.width / 4, shot->width) : std::nullopt;
        shown.clear();
        deltaEs.clear();
        if (!image)
            return !session.clientRunning();
        bool flat = true;
        for (size_t i = 0; i < chart.patches.size(); ++i) {
            const PhotoPatch& p = chart.patches[i];
            shown.push_back(sampleMiddle(*shot, patchBox(*image, chart.width, p.x, p.y, p.width, p.height)));
            flat = flat && shown.back().flat;
            deltaEs.push_back(lumivane_test::deltaE2000(lab(expected[i].r, expected[i].g, expected[i].b),
                                                        lab(shown.back().r, shown.back().g, shown.back().b)));
        }
        std::vector<double> sorted = deltaEs;
        std::sort(sorted.begin(), sorted.end());
        mean = 0;
        for (double d : sorted)
            mean += d / double(sorted.size());
        p95 = sorted[std::min(sorted.size() - 1, size_t(std::ceil(0.95 * double(sorted.size()))) - 1)];
        return (flat && mean <= 1.0 && p95 <= 3.0) || !session.clientRunning();
    };
    shell_test::waitUntil(chartShown, remaining());
    ASSERT_TRUE(shot) << "xwd gave no screenshot";
    ASSERT_TRUE(image) << "no picture with the chart's black frame on the screen\n" << session.clientErrors();
    for (size_t i = 0; i < shown.size(); ++i)
        std::printf("%-6s expected %3d %3d %3d shown %5.1f %5.1f %5.1f dE2000 %.2f%s\n", chart.patches[i].name.c_str(),
                    expected[i].r, expected[i].g, expected[i].b, shown[i].r, shown[i].g, shown[i].b, deltaEs[i],
                    shown[i].flat ? "" : " (not flat)");
    std::printf("%s: mean dE2000 %.2f, 95th percentile %.2f\n", GetParam().name, mean, p95);
    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_TRUE(shown[i].flat) << chart.patches[i].name;
    EXPECT_LE(mean, 1.0);
    EXPECT_LE(p95, 3.0);
}

INSTANTIATE_TEST_SUITE_P(Photos, ForeignProofEndToEnd,
                         ::testing::Values(PhotoCase{"PerceptualOnlyV4CMYKChosenRenderer", "pscmyk", false, false},
                                           PhotoCase{"PerceptualOnlyV4CMYKCPURenderer", "pscmyk", false, true},
                                           PhotoCase{"SRGBJpegChosenRenderer", "srgb", true, false},
                                           PhotoCase{"SRGBJpegCPURenderer", "srgb", true, true}),
                         [](const ::testing::TestParamInfo<PhotoCase>& info) { return std::string(info.param.name); });

} // namespace
