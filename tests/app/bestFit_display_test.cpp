// A portrait page at best fit in the real program: the test proof server's upright page
// (400 x 600, its black frame all round) opened first, under the thumbnail strip, is fitted
// to the height left below the strip and above the tool bar: its whole frame shows, the top
// edge clear of the strip's lower edge.
#include "app/programScreen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <sstream>
#include <string>

using namespace std::chrono_literals;
using namespace screen_test;

namespace {

constexpr auto kCaseLimit = 180s;
constexpr int kToolBar = 40;

// The portrait page's size, as tests/proofserver/sample.py makes it.
std::pair<int, int> portraitSize()
{
    std::istringstream in(proofServerPython("import sample; print(sample.PORTRAIT_WIDTH, sample.PORTRAIT_HEIGHT)"));
    int width = 0, height = 0;
    in >> width >> height;
    return {width, height};
}

// The first row below the thumbnail strip (and its scroll bar): down the canvas's left
// column, which the centred page leaves to the cell's light ground, the first light row.
std::optional<int> belowStrip(const Screenshot& shot)
{
    for (int y = 1; y < shot.height - kToolBar; ++y) {
        const Rgb& p = shot.at(4, y);
        if (std::min({p.r, p.g, p.b}) >= 200)
            return y;
    }
    return std::nullopt;
}

// The page's left edge as drawn: the leftmost column of the canvas whose run of the frame's
// dark reaches up from the row above the tool bar at least `least` rows; the run's top row.
// Under the strip the run goes on into the strip's dark ground.
struct LeftEdge {
    int x = 0, top = 0;
};
std::optional<LeftEdge> leftEdge(const Screenshot& shot, int least)
{
    const int bottom = shot.height - kToolBar - 1;
    for (int x = 0; x < shot.width - kSidePanelWidth; ++x) {
        int top = bottom;
        while (top > 0 && isSampleFrame(shot.at(x, top - 1)))
            --top;
        if (isSampleFrame(shot.at(x, bottom)) && bottom + 1 - top >= least)
            return LeftEdge{x, top};
    }
    return std::nullopt;
}

} // namespace

TEST(BestFitEndToEnd, APortraitPageIsFittedBelowTheThumbnailStrip)
{
    const CaseClock clock(kCaseLimit);
    const std::pair<int, int> size = portraitSize();
    const int width = size.first, height = size.second;
    ASSERT_GT(height, width) << "tests/proofserver/sample.py gave no portrait page";
    ProgramSession session("bestFit");
    ProgramStart how;
    how.displayProfile = wideGamutDisplayProfile();
    how.serverConfig = R"({"list_portrait_image": "first"})";
    ASSERT_TRUE(session.prepare(how));
    session.startClient();
    ASSERT_TRUE(session.waitForViewerWindow(clock.remaining())) << session.clientErrors();

    // The page once its tiles are drawn: its left edge from the bottom up, and its frame,
    // closed on all four sides.
    const double aspect = double(width) / height;
    std::optional<Screenshot> shot;
    std::optional<Box> page;
    std::optional<LeftEdge> edge;
    shell_test::waitUntil(
        [&] {
            shot = session.screenshot();
            page = std::nullopt;
            if (!shot || shot->height <= kToolBar)
                return !session.clientRunning();
            // The frame is looked for above the tool bar, whose dark ground would lengthen
            // the frame's sides past the page's bottom.
            Screenshot above = *shot;
            above.height -= kToolBar;
            above.pixels.resize(size_t(above.width) * size_t(above.height));
            page = findFrame(above, isSampleFrame, aspect, width / 2, above.width);
            edge = leftEdge(*shot, (shot->height - kToolBar) / 2);
            // Done once the page shows whole, or once its edge is seen to reach under the strip,
            // with the strip's light cell on the screen: the frame search looks at outlines
            // only, and a window still dark all over (before the program's first picture) has
            // a dark outline of the page's proportions and a dark column from the bottom up.
            const std::optional<int> below = belowStrip(*shot);
            return (below && edge && (page || edge->top < *below)) || !session.clientRunning();
        },
        clock.remaining());
    ASSERT_TRUE(shot) << "xwd gave no screenshot";
    const std::optional<int> cellTop = belowStrip(*shot);
    ASSERT_TRUE(cellTop) << "no thumbnail strip above a light cell";
    ASSERT_TRUE(edge) << "the page's left edge was never drawn\n" << session.clientErrors();
    EXPECT_GE(edge->top, *cellTop) << "the page's left edge (column " << edge->x << ") reaches up to row " << edge->top
                                   << ", under the strip, which ends at row " << *cellTop;
    ASSERT_TRUE(page) << "the page's frame is not whole on the screen\n" << session.clientErrors();
    EXPECT_EQ(page->top, edge->top) << "the frame's top edge is not the page's top";
    EXPECT_GE(page->top, *cellTop) << "the page's top lies under the strip";
    // Fitted: the page fills the height between them.
    EXPECT_GE(page->height(), shot->height - kToolBar - *cellTop - 2)
        << "the page is " << page->height() << " high between rows " << page->top << " and " << page->bottom;
}
