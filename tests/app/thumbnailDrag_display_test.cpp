// A thumbnail dragged from the strip into the picture in the real program, against the
// test proof server's two-image proof: held on the RGB image's tile and dropped at the top
// of the CMYK picture's cell, it splits the layout, the CMYK picture moving to the lower
// cell, and the RGB image opens in the upper cell as a click on its tile opens it.
#include "app/programScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

using namespace std::chrono_literals;
using namespace screen_test;

namespace {

constexpr auto kCaseLimit = 180s;
// The RGB image's tile in the strip, and where it is dropped (window coordinates): while a
// tile floats the strip is hidden and the picture's cell takes the canvas's whole height,
// whose top eighth inserts a cell above the picture.
constexpr int kTileX = 185, kTileY = 90, kDropX = 400, kDropY = 55;
// The strip's rows, the tool bar's height.
constexpr int kStripRows = 150, kToolBar = 40;

// The sample's bands and patches in colour, where an empty cell or a dark alert box shows
// none.
bool isInk(const Rgb& p) { return std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) > 60; }

class ThumbnailDragEndToEnd : public SampleStepsCase {
protected:
    ThumbnailDragEndToEnd() : SampleStepsCase("thumbnailDrag", kCaseLimit, 60s) {}
};

} // namespace

TEST_F(ThumbnailDragEndToEnd, ADraggedThumbnailOpensItsImageBesideThePictureShown)
{
    ProgramStart how;
    how.displayProfile = wideGamutDisplayProfile();
    how.serverConfig = R"({"list_rgb_image": true})";
    ASSERT_TRUE(prepareWithPointer(session, pointer, how));
    session.startClient();
    ASSERT_TRUE(session.waitForViewerWindow(clock.remaining())) << session.clientErrors();
    // The page's answer to the viewed mark builds the strip again: a press before it lands
    // on the old tiles.
    ASSERT_TRUE(viewedMarkSetUp(session, clock.remaining()));
    ASSERT_TRUE(
        screenShows([&](const Screenshot& s) { return drawnSamplePicture(s, sample).has_value(); }, clock.remaining()))
        << "no picture\n"
        << session.clientErrors();

    // Held until the tile floats, then at the top of the picture's cell until the layout
    // makes room: the upper half of the canvas turns empty, the CMYK picture below it.
    const auto half = [](const Screenshot& s, bool upper) {
        const int middle = s.height / 2;
        return upper ? Box{0, 0, s.width - kSidePanelWidth, middle}
                     : Box{0, middle, s.width - kSidePanelWidth, s.height - kToolBar};
    };
    const bool split = dragTo(
        pointer, viewerWindow(), kTileX, kTileY, kDropX, kDropY,
        [&] {
            shot = session.screenshot();
            if (!shot)
                return false;
            // The floating tile stays in the strip's rows.
            Box emptied = half(*shot, true);
            emptied.top = kStripRows;
            return share(*shot, emptied, isInk) < 0.02 && share(*shot, half(*shot, false), isInk) > 0.2;
        },
        stepLimit());
    ASSERT_TRUE(split) << "the layout made no room for the dragged tile\n" << session.clientErrors();

    // Dropped: both cells show a picture in colour, the RGB one above the CMYK one.
    double upperInk = 0, lowerInk = 0;
    const bool both = screenShows([&](const Screenshot& s) {
        upperInk = share(s, half(s, true), isInk);
        lowerInk = share(s, half(s, false), isInk);
        return upperInk > 0.1 && lowerInk > 0.1;
    });
    EXPECT_TRUE(both) << "the dropped image does not show above the picture: colour on " << upperInk
                      << " of the upper half, " << lowerInk << " of the lower\n"
                      << session.clientErrors();
}
