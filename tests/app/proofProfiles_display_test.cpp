// The proof's source profile in the running program: the test proof server serves another
// profile in place of the sample's, and the viewer's window must show the sample's flat
// patches as Little CMS converts them through the profile the ICC rules give. A CMYK
// profile that carries only its perceptual table is used for the proof's relative intent;
// an RGB profile on the CMYK image is refused for the default press profile, and the user
// is told. Once with the renderer the program chooses, once with the CPU renderer.
#include "app/programScreen.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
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
        displayProfile = wideGamutDisplayProfile();
        ASSERT_FALSE(displayProfile.empty());
        ProgramStart how;
        how.forceCPU = GetParam().forceCPU;
        how.displayProfile = displayProfile;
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

} // namespace
