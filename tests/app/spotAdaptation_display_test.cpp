// The spot adjustment in the real program against the test proof server: the five-channel
// spot sample (its spot's name carries its Lab) opened, the measurement panel shown from
// its header button and put in Spots Adjustment mode, the spot chosen from the spot list
// (the picture then shows the flat colour of the spot alone) and ADAPT SPOT AND APPLY
// pressed. The run ends, the server's company library of adapted colours holds the colour,
// the image's spot names, as the page stored them, carry the adapted name, and the spot's
// row in the channels panel shows a name that reaches further than the old one, and the
// picture, drawn again from the server's definitions, shows the spot's patch without an alert.
// The measurement panel shown again then still has the spot chosen, under its new name.
#include "app/programScreen.h"
#include "foundation/Base64.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>
#include <optional>
#include <string>

using namespace std::chrono_literals;
using namespace screen_test;

namespace {

constexpr auto kCaseLimit = 600s;
// Setting up the spotted image computes its spectral map on the main thread twice, each
// 15-45 s in the checked build on a loaded machine; clicks made meanwhile wait behind it.
constexpr auto kSetUpLimit = 150s;
// In the measurement panel: the mode choice's second half at 132 to 157, the spot list's
// box at x 230 to 435 and y 165 to 185 with rows of 20 below, ADAPT SPOT AND APPLY at x 230
// to 430 and y 190 to 210.
// In the channels panel a row's name is drawn from 76 pixels into the panel (right of the
// swatch) to its show boxes, 60 from the right edge.
constexpr int kNameLeft = 76, kNameRightFromEdge = 60;

// The light pixels of a row's name (white text on the row's dark grey), column by column
// from the name's left: one bit a pixel, over the upper part of the row's swatch, where the
// letters' bodies are (the panel may clip the lowest row's bottom once the spot library
// picker opens below the rows).
struct NameInk {
    std::vector<std::vector<bool>> columns;
    // The last column holding ink, -1 for none.
    int extent() const
    {
        for (int x = int(columns.size()) - 1; x >= 0; --x)
            if (std::find(columns[size_t(x)].begin(), columns[size_t(x)].end(), true) != columns[size_t(x)].end())
                return x;
        return -1;
    }
};
NameInk nameInk(const Screenshot& shot, const channels::ShownRow& row)
{
    const int from = shot.width - kSidePanelWidth + kNameLeft, to = shot.width - kNameRightFromEdge;
    const int top = std::max(0, row.top - 1), bottom = std::min({shot.height, row.bottom + 5, row.top + 15});
    const auto lit = [&](int x, int y) { return std::min({shot.at(x, y).r, shot.at(x, y).g, shot.at(x, y).b}) > 160; };
    // The light line between two rows crosses the panel (the scroll bar may cover its end):
    // it is no ink.
    std::vector<bool> line;
    for (int y = top; y < bottom; ++y) {
        int n = 0;
        for (int x = from; x < to; ++x)
            n += lit(x, y) ? 1 : 0;
        line.push_back(n > (to - from) / 2);
    }
    NameInk ink;
    for (int x = from; x < to; ++x) {
        std::vector<bool> column;
        for (int y = top; y < bottom; ++y)
            column.push_back(!line[size_t(y - top)] && lit(x, y));
        ink.columns.push_back(std::move(column));
    }
    return ink;
}

// The view left of the panel shows one flat colour, not a grey: the spot alone.
bool flatSpotShown(const Screenshot& shot)
{
    const int width = shot.width - kSidePanelWidth;
    if (width < 100)
        return false;
    const Rgb first = shot.at(width * 3 / 10, shot.height * 3 / 10);
    if (std::max({first.r, first.g, first.b}) - std::min({first.r, first.g, first.b}) < 40)
        return false;
    for (int i = 3; i <= 7; ++i)
        for (int j = 3; j <= 7; ++j) {
            const Rgb& p = shot.at(width * i / 10, shot.height * j / 10);
            if (std::abs(p.r - first.r) > 4 || std::abs(p.g - first.g) > 4 || std::abs(p.b - first.b) > 4)
                return false;
        }
    return true;
}

// An alert over the window: its dark grey body crosses the window's middle row (the picture
// and the panels there are of other colours).
bool alertShown(const Screenshot& shot)
{
    int grey = 0;
    for (int x = std::max(0, shot.width / 2 - 150); x < std::min(shot.width, shot.width / 2 + 150); ++x) {
        const Rgb& p = shot.at(x, shot.height / 2);
        grey += std::abs(p.r - 52) <= 6 && std::abs(p.g - p.r) <= 2 && std::abs(p.b - p.r) <= 2 ? 1 : 0;
    }
    return grey > 200;
}

// How many pixels of the view left of the panel show the spot's solid: a saturated orange.
int orangePixels(const Screenshot& shot)
{
    int n = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width - kSidePanelWidth; ++x) {
            const Rgb& p = shot.at(x, y);
            n += p.r > 170 && p.r - p.b > 110 && p.g > p.b && p.r - p.g > 60 ? 1 : 0;
        }
    return n;
}

TEST(SpotAdaptationEndToEnd, AdaptSpotAndApplyStoresTheColourAndRenamesTheChannel)
{
    CaseClock clock{kCaseLimit};
    ProgramSession session{"spotAdaptation"};
    ScreenPointer pointer;
    ProgramStart how;
    how.forceCPU = true;
    how.displayProfile = wideGamutDisplayProfile();
    how.serverConfig = R"({"list_lab_spot_image": "first"})";
    ASSERT_TRUE(prepareWithPointer(session, pointer, how));
    session.startClient();
    ASSERT_TRUE(session.waitForViewerWindow(clock.remaining())) << session.clientErrors();

    std::optional<Screenshot> shot;
    const auto waitFor = [&](auto condition, std::chrono::milliseconds limit) {
        return shell_test::waitUntil([&] { return condition() || !session.clientRunning(); },
                                     std::min(limit, clock.remaining())) &&
               session.clientRunning() && condition();
    };
    const auto screenShows = [&](auto condition, std::chrono::milliseconds limit) {
        return waitFor(
            [&] {
                shot = session.screenshot();
                return shot && condition(*shot);
            },
            limit);
    };
    const auto requests = [&] { return session.server().get("/__test/requests"); };
    ASSERT_TRUE(waitFor([&] { return requests().find("ImageProperties.xml") != std::string::npos; }, 60s))
        << session.clientErrors();
    ASSERT_TRUE(screenShows([](const Screenshot& s) { return s.width > kSidePanelWidth + 100; }, 30s));

    // The spot's row, the fifth, as the channels panel first shows its name. The header's
    // button toggles the panel, so it is pressed only while the button is not drawn selected
    // (its box lighter than the header's grey): a panel that opened late, or whose rows were
    // caught while being drawn again, is not closed by the next round. Once seen the answer
    // stands: the wait asks its condition once more at the end.
    std::vector<channels::ShownRow> rows;
    const auto channelsSelected = [](const Screenshot& s) {
        return std::abs(s.at(s.width - panelHeader::kChannels - 10, panelHeader::kButtonY - 11).g - 99) < 10;
    };
    const auto channelsShown = [&](auto more) {
        bool seen = false;
        return waitFor(
            [&] {
                if (seen)
                    return true;
                shot = session.screenshot();
                if (!shot)
                    return false;
                if (!channelsSelected(*shot))
                    pointer.click(viewerWindow(), shot->width - panelHeader::kChannels, panelHeader::kButtonY);
                seen = screenShows(
                    [&](const Screenshot& s) {
                        // Five rows; an alert over the picture may reach into the
                        // column below them (after the apply, the renamed spot's).
                        rows = channels::channelRows(s);
                        return rows.size() >= 5 && more(s);
                    },
                    5s);
                return seen;
            },
            kSetUpLimit);
    };
    ASSERT_TRUE(channelsShown([](const Screenshot&) { return true; })) << rows.size() << " channel rows\n"
                                                                       << session.clientErrors();
    const NameInk oldName = nameInk(*shot, rows[4]);
    ASSERT_GT(oldName.extent(), 40) << "no name on the spot's row";

    // The panel, from the header's button; then its Spots Adjustment mode.
    ASSERT_TRUE(waitFor(
        [&] {
            pointer.click(viewerWindow(), shot->width - panelHeader::kMeasure, panelHeader::kButtonY);
            return screenShows(meas::measPanelShown, 5s);
        },
        kSetUpLimit))
        << session.clientErrors();
    const int left = shot->width - kSidePanelWidth;
    // The second option's label, "Spots Adjustment".
    ASSERT_TRUE(pointer.click(viewerWindow(), left + 160, 148));
    EXPECT_FALSE(flatSpotShown(*shot)) << "the picture is flat before a spot is chosen";

    // The spot list opens below its box: "None", then the spot.
    const int spotRowY = 185 + 20 + 10;
    ASSERT_TRUE(waitFor(
        [&] {
            const Rgb closed = shot->at(left + 330, spotRowY);
            pointer.click(viewerWindow(), left + 330, 175);
            screenShows(
                [&](const Screenshot& s) {
                    const Rgb& now = s.at(left + 330, spotRowY);
                    return now.r != closed.r || now.g != closed.g || now.b != closed.b;
                },
                3s);
            pointer.click(viewerWindow(), left + 330, spotRowY);
            return screenShows(flatSpotShown, 5s);
        },
        kSetUpLimit))
        << "the spot was not drawn alone\n"
        << session.clientErrors();

    ASSERT_TRUE(pointer.click(viewerWindow(), left + 330, 200));
    // The run ends with the colour stored in the company's library of adapted colours.
    const auto stored = [&] {
        const std::string state = session.server().get("/__test/state");
        const size_t library = state.find("\"ADAPTED__colorLib\"");
        return library != std::string::npos && state.find("_++_(adapted)", library) != std::string::npos;
    };
    ASSERT_TRUE(waitFor(stored, 330s)) << session.clientErrors();
    // Applied: the image's spot names the page stored carry the adapted name.
    const auto renamed = [&] {
        const std::string state = session.server().get("/__test/state");
        const std::string key = "name64='";
        for (size_t at = state.find(key); at != std::string::npos; at = state.find(key, at + 1)) {
            const size_t from = at + key.size(), to = state.find('\'', from);
            if (Base64::decode(state.substr(from, to - from)).find("_++_(adapted)") != std::string::npos)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(waitFor(renamed, 30s)) << session.server().get("/__test/state");

    // On the screen: the spot's row shows a longer name than before (the adapted name is the
    // old one and the profile it was adapted for); a row that went on showing the old name
    // fails.
    NameInk newName;
    const bool shown = channelsShown([&](const Screenshot& s) {
        newName = nameInk(s, rows[4]);
        return newName.extent() > oldName.extent() + 30;
    });
    EXPECT_TRUE(shown) << "the spot's name ends at " << newName.extent() << ", the old one at " << oldName.extent()
                       << "\n"
                       << session.clientErrors();

    // The picture, drawn again with the renamed spot (the channels panel open, so drawn as a
    // whole), shows the spot's patch and no alert: the server gives the definition of the
    // adapted colour under the new name, so nothing is drawn from its channel colour.
    int patch = 0;
    bool alert = false;
    EXPECT_TRUE(screenShows(
        [&](const Screenshot& s) {
            patch = orangePixels(s);
            alert = alertShown(s);
            return !alert && patch > 5000;
        },
        60s))
        << "alert shown: " << alert << ", " << patch << " pixels of the spot's patch\n"
        << session.clientErrors();

    // The measurement panel shown again keeps the spot chosen under its new name: the
    // picture is the spot's colour alone (the measuring tile draws it), not black and not
    // the whole proof, and the spot list, opened, marks the renamed spot as the chosen row.
    ASSERT_TRUE(waitFor(
        [&] {
            shot = session.screenshot();
            if (shot && meas::measPanelShown(*shot))
                return true;
            pointer.click(viewerWindow(), shot ? shot->width - panelHeader::kMeasure : 0, panelHeader::kButtonY);
            return screenShows(meas::measPanelShown, 5s);
        },
        kSetUpLimit))
        << session.clientErrors();
    int spotColour = 0;
    EXPECT_TRUE(screenShows(
        [&](const Screenshot& s) {
            spotColour = orangePixels(s);
            return flatSpotShown(s) && spotColour > 5000;
        },
        60s))
        << spotColour << " pixels of the spot's colour, the picture " << (shot && flatSpotShown(*shot) ? "" : "not ")
        << "flat\n"
        << session.clientErrors();
    // The chosen row of an open list is drawn on dark blue, behind its swatch and name.
    const auto chosenRow = [&](const Screenshot& s) {
        int blue = 0;
        for (int y = spotRowY - 6; y <= spotRowY + 6; ++y)
            for (int x = left + 240; x < left + 430; ++x) {
                const Rgb& p = s.at(x, y);
                blue += p.b > 100 && p.r < 60 && p.g < 60 ? 1 : 0;
            }
        return blue > 300;
    };
    // The box toggles its list: once seen open with the row marked, the answer stands (the
    // wait asks its condition once more at the end).
    bool marked = false;
    EXPECT_TRUE(waitFor(
        [&] {
            if (!marked) {
                pointer.click(viewerWindow(), left + 330, 175);
                marked = screenShows(chosenRow, 3s);
            }
            return marked;
        },
        60s))
        << "the spot list does not mark the renamed spot as chosen\n"
        << session.clientErrors();
}

} // namespace
