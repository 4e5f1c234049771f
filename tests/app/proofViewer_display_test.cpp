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

class ProofViewerEndToEnd : public SampleColourCase {
protected:
    ProofViewerEndToEnd() : SampleColourCase("proofViewer") {}
    void SetUp() override
    {
        // Two images, so that the viewer has a thumbnail strip.
        ProgramStart how = wideGamutStart({}, R"({"list_rgb_image": true})");
        // As a desktop sets a display's profile: its bytes on the root window, and no file
        // of it among the user's profiles.
        how.profileAlsoInUserFolder = false;
        ASSERT_NO_FATAL_FAILURE(prepareSample(how));
    }
};

// A failed case keeps its last screenshot and the program's standard error.
TEST_P(ProofViewerEndToEnd, TheSampleProofShowsColourManagedInTheViewerWindow)
{
    const CaseClock clock(kCaseLimit);
    ASSERT_NO_FATAL_FAILURE(startViewer(clock));

    Colorimetry colours(session.proofProfilePath(), displayProfile);
    ASSERT_TRUE(colours.ok()) << session.proofProfilePath();

    // Screenshots until every patch shows its colour, or the time is up (the last readings
    // are reported).
    std::optional<Screenshot> shot;
    std::optional<Box> image;
    std::vector<AreaReading> readings;
    readSampleAreas(session, sample, colours, samplePatchAreas(sample, colours), shot, image, readings,
                    clock.remaining());
    ASSERT_TRUE(shot) << "xwd gave no screenshot";
    ASSERT_TRUE(image) << "no picture with the sample's black frame on the screen\n" << session.clientErrors();
    std::printf("%s: the image at %d,%d, %d x %d\n", GetParam().name, image->left, image->top, image->width(),
                image->height());
    expectAreasShown(readings);
    // The right 450 pixels are the side panels' (the info panel is open at the start): the
    // picture is fitted into the rest of the window.
    EXPECT_LE(image->right, shot->width - 450) << "the picture reaches under the side panel";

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

INSTANTIATE_TEST_SUITE_P(Renderers, ProofViewerEndToEnd, ::testing::ValuesIn(kRendererCases), rendererCaseName);

} // namespace
