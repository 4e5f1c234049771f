// The measurement panel in the real program: the sample proof opened from the sample link,
// the side panel header's measurement button pressed (it sends "togglePanel(meas)"), and
// the panel read from the screen: its live Lab read-out band under the header and its
// Measured box in the left column.
#include "app/programScreen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

using namespace std::chrono_literals;
using namespace screen_test;

namespace {

constexpr auto kCaseLimit = 240s;
// The side panel takes the window's right 450 pixels; its header's measurement button lies
// 347 pixels left of the right edge, 49 down.
constexpr int kPanelWidth = 450, kMeasureButtonFromRight = 347, kMeasureButtonY = 49;

bool greyNear(const Rgb& p, int value, int tolerance)
{
    return std::abs(p.r - value) <= tolerance && std::abs(p.g - value) <= tolerance &&
           std::abs(p.b - value) <= tolerance;
}

// The longest run down column x, between the rows from and to, of a grey near value.
int longestGreyRun(const Screenshot& shot, int x, int from, int to, int value)
{
    int best = 0, run = 0;
    for (int y = from; y < to && y < shot.height; ++y) {
        run = greyNear(shot.at(x, y), value, 8) ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

// The read-out band (20% grey, 40 high, the panel's whole width) and the Measured box (60%
// grey, 85 high, from 20 to 220 across the panel).
bool measPanelShown(const Screenshot& shot)
{
    const int left = shot.width - kPanelWidth;
    if (left < 0)
        return false;
    return longestGreyRun(shot, left + 400, 60, 200, 51) >= 30 && longestGreyRun(shot, left + 150, 180, 360, 153) >= 60;
}

TEST(MeasPanelEndToEnd, TheHeaderButtonOpensThePanel)
{
    CaseClock clock{kCaseLimit};
    ProgramSession session{"measPanel"};
    ScreenPointer pointer;
    ProgramStart how;
    how.displayProfile = wideGamutDisplayProfile();
    ASSERT_TRUE(session.prepare(how));
    ASSERT_TRUE(pointer.ok()) << "no X display with XTest";
    session.startClient();
    ASSERT_TRUE(session.waitForViewerWindow(clock.remaining())) << session.clientErrors();

    std::optional<Screenshot> shot;
    const auto screenShows = [&](auto condition) {
        return shell_test::waitUntil(
                   [&] {
                       shot = session.screenshot();
                       return (shot && condition(*shot)) || !session.clientRunning();
                   },
                   std::min<std::chrono::milliseconds>(60s, clock.remaining())) &&
               session.clientRunning() && shot && condition(*shot);
    };
    // The picture is up (its black frame on the canvas) before the panel is switched.
    const SampleLayout sample = sampleLayout();
    ASSERT_FALSE(sample.patches.empty()) << "tests/proofserver/sample.py did not describe its patches";
    const double aspect = double(sample.width) / sample.height;
    ASSERT_TRUE(screenShows([&](const Screenshot& s) {
        return findFrame(s, isSampleFrame, aspect, sample.width / 4, s.width).has_value();
    })) << "no picture\n"
        << session.clientErrors();
    EXPECT_FALSE(measPanelShown(*shot)) << "the measurement panel before it was asked for";

    ASSERT_TRUE(pointer.click(viewerWindow(), shot->width - kMeasureButtonFromRight, kMeasureButtonY));
    ASSERT_TRUE(screenShows(measPanelShown)) << session.clientErrors();
    // The mode choice's labels are written inside its bar in the panel, not where the bar
    // would lie at the window's left.
    const int left = shot->width - kPanelWidth;
    int light = 0;
    for (int y = 132; y < 157; ++y)
        for (int x = left + 20; x < left + 430; ++x)
            light += shot->at(x, y).g > 200 ? 1 : 0;
    EXPECT_GT(light, 40) << "no mode labels in the panel";
}

} // namespace
