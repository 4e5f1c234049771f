// The README's run command end to end: the program, the local test proof server and the
// sample session link, on an X display whose root window carries a wide-gamut display
// profile. The viewer's window must show the sample proof with its thumbnail bar, and the
// sample's flat patches, read back from a screenshot (xwd) through the display profile,
// must match Little CMS's conversion of their CMYK through the proof's profile and the
// display profile. Once with the renderer the program chooses, once with the CPU
// renderer forced by the marker file "CPU.txt".
#include "app/programScreen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace screen_test;

namespace {

// The whole run of one case (server start, program start, proof set-up, rendering) must
// end within this time.
constexpr auto kCaseLimit = 120s;

struct PatchReading {
    std::string name;
    Rgb expected;
    Sample shown;
    double deltaE = 1e9;
};

struct RendererCase {
    const char* name;
    bool forceCPU; // the marker file "CPU.txt" in the shared-support folder
};

void PrintTo(const RendererCase& c, std::ostream* out) { *out << c.name; }

class ProofViewerEndToEnd : public ::testing::TestWithParam<RendererCase> {
protected:
    void SetUp() override
    {
        sample = sampleLayout();
        ASSERT_EQ(sample.patches.size(), 7u) << "tests/proofserver/sample.py did not describe its patches";
        displayProfile = wideGamutDisplayProfile();
        ASSERT_FALSE(displayProfile.empty());
        ProgramStart how;
        how.forceCPU = GetParam().forceCPU;
        how.displayProfile = displayProfile;
        // Two images, so that the viewer has a thumbnail strip.
        how.serverConfig = R"({"list_rgb_image": true})";
        ASSERT_TRUE(session.prepare(how));
    }

    ProgramSession session{std::string("proofViewer-") + GetParam().name};
    SampleLayout sample;
    std::vector<uint8_t> displayProfile;
};

// A failed case keeps its last screenshot and the program's standard error.
TEST_P(ProofViewerEndToEnd, TheSampleProofShowsColourManagedInTheViewerWindow)
{
    const auto deadline = std::chrono::steady_clock::now() + kCaseLimit;
    const auto remaining = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    };
    session.startClient();
    ASSERT_TRUE(session.waitForViewerWindow(remaining()));

    Colorimetry colours(session.proofProfilePath(), displayProfile);
    ASSERT_TRUE(colours.ok()) << session.proofProfilePath();
    const double aspect = double(sample.width) / sample.height;

    // Tiles arrive and are drawn over several frames after the set-up: screenshots until
    // every patch shows its colour, or the time is up (the last readings are reported).
    std::optional<Screenshot> shot;
    std::optional<Box> image;
    std::vector<PatchReading> readings;
    const auto patchesShown = [&] {
        shot = session.screenshot();
        image = shot ? findFrame(*shot, isSampleFrame, aspect, sample.width / 4, shot->width) : std::nullopt;
        readings.clear();
        if (!image)
            return !session.clientRunning();
        bool all = true;
        for (const SamplePatch& patch : sample.patches) {
            const Box box = patchBox(*image, sample.width, patch.x, patch.y, patch.width, patch.height);
            PatchReading reading{patch.name, colours.displayRgb(patch.cmyk), sampleMiddle(*shot, box)};
            cmsCIELab want = colours.lab(reading.expected.r, reading.expected.g, reading.expected.b);
            cmsCIELab got = colours.lab(reading.shown.r, reading.shown.g, reading.shown.b);
            reading.deltaE = lumivane_test::deltaE2000(want, got);
            all = all && reading.shown.flat && reading.deltaE <= 2.0;
            readings.push_back(reading);
        }
        return all || !session.clientRunning();
    };
    shell_test::waitUntil(patchesShown, remaining());
    ASSERT_TRUE(shot) << "xwd gave no screenshot";
    ASSERT_TRUE(image) << "no picture with the sample's black frame on the screen\n" << session.clientErrors();
    std::printf("%s: the image at %d,%d, %d x %d\n", GetParam().name, image->left, image->top, image->width(),
                image->height());
    for (const PatchReading& r : readings) {
        SCOPED_TRACE(r.name);
        std::printf("%-12s expected %3d %3d %3d shown %5.1f %5.1f %5.1f dE2000 %.2f%s\n", r.name.c_str(), r.expected.r,
                    r.expected.g, r.expected.b, r.shown.r, r.shown.g, r.shown.b, r.deltaE,
                    r.shown.flat ? "" : " (not flat)");
        EXPECT_TRUE(r.shown.flat);
        EXPECT_LE(r.deltaE, 2.0);
    }

    // The thumbnail strip, docked along the top above the image: its tiles are dark boxes
    // (the proof's folders at first) at least 24 pixels wide and high.
    const auto isDark = [](const Rgb& p) { return std::max({p.r, p.g, p.b}) < 70; };
    std::optional<Box> tile;
    for (int y = 0; y + 24 <= image->top && !tile; ++y)
        for (int x = 0; x + 24 <= shot->width && !tile; ++x) {
            bool solid = true;
            for (int dy = 0; dy < 24 && solid; dy += 4)
                for (int dx = 0; dx < 24 && solid; dx += 4)
                    solid = isDark(shot->at(x + dx, y + dy));
            if (solid)
                tile = Box{x, y, x + 24, y + 24};
        }
    ASSERT_TRUE(tile) << "no thumbnail strip above the image";
    std::printf("a thumbnail tile at %d,%d\n", tile->left, tile->top);
}

INSTANTIATE_TEST_SUITE_P(Renderers, ProofViewerEndToEnd,
                         ::testing::Values(RendererCase{"ChosenRenderer", false}, RendererCase{"CPURenderer", true}),
                         [](const ::testing::TestParamInfo<RendererCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
