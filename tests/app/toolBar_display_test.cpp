// The real program against the test proof server: the tool bar lies along the bottom of the
// viewer's window with the sample user's buttons; a click on the zoom button that is shown
// (life size after the image is fitted) swaps it for the other (best fit) and back, and a
// click on rotate turns the picture upright.
#include "app/programScreen.h"

#include "support/waitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace screen_test;

namespace {

constexpr auto kCaseLimit = 120s;
constexpr int kBarHeight = 40;

// The horizontal runs of the bar's row band that hold a button's light glyph, left to right.
struct GlyphRun {
    int left, right;
    int middle() const { return (left + right) / 2; }
};

std::vector<GlyphRun> glyphRuns(const Screenshot& shot)
{
    std::vector<GlyphRun> runs;
    const int top = shot.height - kBarHeight + 4, bottom = shot.height - 4;
    int start = -1, lastLit = -10;
    for (int x = 0; x < shot.width; ++x) {
        bool lit = false;
        for (int y = top; y < bottom && !lit; ++y) {
            const Rgb& p = shot.at(x, y);
            lit = std::max({p.r, p.g, p.b}) > 120;
        }
        if (lit) {
            if (start < 0 || x - lastLit > 3)
                start = x;
            lastLit = x;
            if (runs.empty() || runs.back().left != start)
                runs.push_back({start, x});
            else
                runs.back().right = x;
        }
    }
    return runs;
}

// Whether the bar's dark strip fills the bottom band between the glyphs (at least half the
// window's width: the side panel may cover the rest).
bool darkStrip(const Screenshot& shot)
{
    int dark = 0, total = 0;
    for (int x = 0; x < shot.width; x += 3) {
        const Rgb& p = shot.at(x, shot.height - 2);
        dark += std::max({p.r, p.g, p.b}) < 60 ? 1 : 0;
        ++total;
    }
    return dark * 2 >= total;
}

// Whether the middle of a button's glyph is lit: the life-size picture has a filled square
// there, the best-fit picture only its four corners.
bool middleLit(const Screenshot& shot, const GlyphRun& run)
{
    const int y = shot.height - kBarHeight / 2 - 1;
    int lit = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const Rgb& p = shot.at(run.middle() + dx, y + dy);
            lit += std::max({p.r, p.g, p.b}) > 120 ? 1 : 0;
        }
    return lit >= 15;
}

TEST(ToolBarOnScreen, TheBarShowsTheUsersButtonsAndFitAndLifeSizeSwapOnAClick)
{
    const CaseClock clock(kCaseLimit);
    ProgramSession session("toolBar");
    ProgramStart how;
    how.displayProfile = wideGamutDisplayProfile();
    ASSERT_TRUE(session.prepare(how));
    session.startClient();
    ASSERT_TRUE(session.waitForViewerWindow(clock.remaining()));
    ScreenPointer pointer;
    ASSERT_TRUE(pointer.ok()) << "no X display with XTest";

    // The bar from its left end: lock, refresh, GPU (the link and navigation buttons stay
    // dim for a proof of one image), the page number, rotate, the zoom button that is shown,
    // then the zoom slider (its long bar).
    std::optional<Screenshot> shot;
    std::vector<GlyphRun> runs;
    size_t slider = 0;
    const auto read = [&] {
        shot = session.screenshot();
        if (!shot || shot->height <= kBarHeight)
            return false;
        runs = glyphRuns(*shot);
        const auto longRun =
            std::find_if(runs.begin(), runs.end(), [](const GlyphRun& r) { return r.right - r.left > 100; });
        slider = size_t(longRun - runs.begin());
        return darkStrip(*shot) && longRun != runs.end() && slider >= 5;
    };
    // The image's set-up fits it into the view, which shows the life-size button.
    const bool shown =
        lumivane_test::waitUntil([&] { return read() && middleLit(*shot, runs[slider - 2]); }, clock.remaining());
    ASSERT_TRUE(shown) << (shot ? runs.size() : 0) << " button glyphs on the bar, the slider's at " << slider << "\n"
                       << session.clientErrors();
    EXPECT_NE(shell_test::readText((session.root() / "client.err").string()).find("showBooth=1"), std::string::npos);

    // Each click shows the other zoom button in the same place.
    for (const bool lifeSizeShown : {false, true}) {
        SCOPED_TRACE(lifeSizeShown ? "back to life size" : "to best fit");
        const GlyphRun button = runs[slider - 2];
        int presses = 0;
        const bool swapped = lumivane_test::waitUntil(
            [&] {
                if (!read() || !session.clientRunning())
                    return !session.clientRunning();
                if (middleLit(*shot, runs[slider - 2]) == lifeSizeShown)
                    return true;
                if (presses == 0)
                    presses += pointer.click(viewerWindow(), button.middle(), shot->height - kBarHeight / 2) ? 1 : 0;
                return false;
            },
            clock.remaining());
        EXPECT_TRUE(swapped && session.clientRunning()) << presses << " presses at x " << button.middle() << "\n"
                                                        << session.clientErrors();
    }

    // Rotate turns the landscape sample upright: its ink ramps, bands across the picture,
    // then run from top to bottom, so that one column of the view is yellow nearly all the
    // way down.
    const auto yellowColumn = [](const Screenshot& shot) {
        const int bottom = shot.height - kBarHeight;
        for (int x = 0; x < shot.width; x += 2) {
            int yellow = 0;
            for (int y = 0; y < bottom; y += 2) {
                const Rgb& p = shot.at(x, y);
                yellow += p.r > 230 && p.g > 230 && p.b + 10 < p.g ? 1 : 0;
            }
            if (yellow * 2 * 10 >= bottom * 7)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(shot);
    EXPECT_FALSE(yellowColumn(*shot));
    const GlyphRun rotate = runs[slider - 3];
    int presses = 0;
    const bool turned = lumivane_test::waitUntil(
        [&] {
            shot = session.screenshot();
            if (!shot || !session.clientRunning())
                return !session.clientRunning();
            if (yellowColumn(*shot))
                return true;
            if (presses == 0)
                presses += pointer.click(viewerWindow(), rotate.middle(), shot->height - kBarHeight / 2) ? 1 : 0;
            return false;
        },
        clock.remaining());
    EXPECT_TRUE(turned && session.clientRunning()) << presses << " presses on rotate at x " << rotate.middle() << "\n"
                                                   << session.clientErrors();
}

} // namespace
