// The spot-colour library picker in the real program against the test proof server: the
// five-channel spot sample opened and the channels panel shown from its header button; the
// manifests of the sample's company are fetched, the first library's colours show in the
// picker's list and the obsolete library is never asked for; an HTML error page in place of
// the company manifest and the library gives an empty list, nothing worse. A library colour
// dragged with the mouse onto the spot channel's row names and paints that row, and APPLY
// sends the names to the page, whose answer reloads the image; a page that never answers
// brings the error toast once the short answer time-out ends, and nothing is lost.
#include "app/programScreen.h"

#include "foundation/Base64.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace screen_test;

namespace {

constexpr auto kCaseLimit = 480s;
// A step waits this long for its evidence at most: the spotted image's set-ups compute its
// spectral map on the main thread (15-45 s in the checked build on a loaded machine).
constexpr auto kStepLimit = 120s;
// The channel rows start 121 pixels down the panel, 30 pixels each; five of them. Their
// swatches are 24 pixels into the panel, each in a black frame.
constexpr int kFirstRowTop = 121, kRowHeight = 30, kRowSwatchX = 24;
// The picker's bar starts about 400 pixels above the panel's bottom; its list, 424 pixels
// wide, 8 in from the panel's left, 50 below it, in rows of 24 pixels. APPLY is the 100
// pixels wide button 140 left of the panel's right edge, 9 below the top of the buttons'
// dark strip (34 high, 40 above the panel's bottom, above the dock when that shows), 20 high.
constexpr int kPickerFromBottom = 400, kListFromRight = 442, kListWidth = 424, kColourRowHeight = 24;
constexpr int kApplyFromRight = 90, kApplyBelowStrip = 9 + 10;
// The answer time-out the program is given for the page that never answers.
constexpr auto kAnswerTimeout = 3s;

int count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class SpotLibrariesEndToEnd : public ::testing::Test {
protected:
    void start(const std::string& extraConfig = "", const std::map<std::string, std::string>& env = {})
    {
        ProgramStart how;
        how.serverConfig = R"({"list_lab_spot_image": "first")" + extraConfig + "}";
        ASSERT_TRUE(prepareWithPointer(session, pointer, how));
        session.startClient(env);
        ASSERT_TRUE(session.waitForViewerWindow(clock.remaining())) << session.clientErrors();
        // The image's description is there before the panel is asked for.
        ASSERT_TRUE(requested("ImageProperties.xml", 1)) << session.clientErrors();
        ASSERT_TRUE(screenshot());
        ASSERT_TRUE(waitFor([&] {
            pointer.click(viewerWindow(), shot->width - panelHeader::kChannels, panelHeader::kButtonY);
            return shell_test::waitUntil(
                [&] { return requests().find("/Spots/manifest_obsolete.xml") != std::string::npos; }, 3s);
        })) << session.clientErrors();
    }
    std::string requests() { return session.server().get("/__test/requests"); }
    bool screenshot()
    {
        shot = session.screenshot();
        return shot.has_value();
    }
    template <class Condition>
    bool waitFor(Condition condition)
    {
        return shell_test::waitUntil([&] { return condition() || !session.clientRunning(); },
                                     std::min<std::chrono::milliseconds>(kStepLimit, clock.remaining())) &&
               session.clientRunning();
    }
    // Whether the server saw at least `times` requests of a path holding `part`.
    bool requested(const std::string& part, int times)
    {
        return waitFor([&] { return count(requests(), part) >= times; });
    }
    // The picker's bar: the white line across the panel, below the channel rows.
    std::optional<int> barY() const
    {
        const int x = shot->width - kSidePanelWidth + 300;
        for (int y = kFirstRowTop + 5 * kRowHeight; y < shot->height; ++y) {
            const Rgb& p = shot->at(x, y);
            if (p.r >= 240 && p.g >= 240 && p.b >= 240)
                return y;
        }
        return std::nullopt;
    }
    // The middle of the list's row `n` (0 the first).
    int colourY(int n = 0) const
    {
        return barY().value_or(shot->height - kPickerFromBottom) + 50 + n * kColourRowHeight + kColourRowHeight / 2;
    }
    int firstColourY() const { return colourY(0); }
    // A swatch 25 pixels into the list, at a height of the window.
    Rgb listSwatchAt(int y) const { return shot->at(shot->width - kListFromRight + 25, y); }
    // The first row's swatch.
    Rgb firstSwatch() const { return listSwatchAt(firstColourY()); }
    static bool isRed(const Rgb& p) { return p.r > 150 && p.g < 80 && p.b < 80; }
    static bool isBlue(const Rgb& p) { return p.b > p.r + 40 && p.b > p.g + 30; }

    // The spot channel's row (the sample's fifth channel, shown with its orange swatch; the
    // picker's bar may hide the row's lower part): from its swatch's first orange line to
    // the swatch's frame, the panel's empty grey or the bar, whichever comes first.
    struct SpotRow {
        int top = 0, bottom = 0;
        int middle() const { return (top + bottom) / 2; }
    };
    static bool isOrange(const Rgb& p) { return p.r > 200 && p.g > 60 && p.g < 150 && p.b < 90; }
    std::optional<SpotRow> spotRow() const
    {
        const auto bar = barY();
        if (!bar)
            return std::nullopt;
        const int x = shot->width - kSidePanelWidth + kRowSwatchX;
        int y = kFirstRowTop - 20;
        while (y < *bar && !isOrange(shot->at(x, y)))
            ++y;
        if (y >= *bar)
            return std::nullopt;
        SpotRow row{y, y + 1};
        const auto isEnd = [](const Rgb& p) {
            const int high = std::max({p.r, p.g, p.b}), low = std::min({p.r, p.g, p.b});
            return high - low < 20 && (high < 12 || std::abs(p.g - 128) < 6);
        };
        while (row.bottom < *bar && !isEnd(shot->at(x, row.bottom)))
            ++row.bottom;
        return row;
    }
    // The swatch of the row: just under its frame, above the density figure drawn over it.
    Rgb rowSwatch(const SpotRow& row) const
    {
        return shot->at(shot->width - kSidePanelWidth + kRowSwatchX, row.top + 2);
    }

    // Waits for the picker's first colour and the spot channel's row.
    ::testing::AssertionResult pickerAndSpotRow(SpotRow& spot)
    {
        std::optional<SpotRow> found;
        if (!waitFor([&] { return screenshot() && barY() && isRed(firstSwatch()) && (found = spotRow()); }))
            return ::testing::AssertionFailure() << "no picker or no spot row\n" << session.clientErrors();
        spot = *found;
        return ::testing::AssertionSuccess();
    }

    // The buttons' dark strip: its top, up from the window's bottom 5 pixels into the list's
    // column, past the dock.
    std::optional<int> buttonStripTop() const
    {
        const int x = shot->width - kListFromRight + 5;
        const auto isStrip = [&](int y) {
            const Rgb& p = shot->at(x, y);
            return std::abs(p.r - 51) < 4 && std::abs(p.g - 51) < 4 && std::abs(p.b - 51) < 4;
        };
        for (int y = shot->height - 1; y > shot->height / 2; --y)
            if (isStrip(y)) {
                int top = y;
                while (top > 0 && isStrip(top - 1))
                    --top;
                return y - top >= 25 ? std::optional<int>(top) : std::nullopt;
            }
        return std::nullopt;
    }

    // Drags the list's second colour, "Sample Blue", onto the spot row by its middle (the
    // drop takes the row under the dragged colour's centre) and waits until the row's swatch
    // shows it.
    ::testing::AssertionResult dropBlueOn(const SpotRow& spot)
    {
        const int x = shot->width - kListFromRight + kListWidth / 2;
        const bool carried = dragTo(
            pointer, viewerWindow(), x, colourY(1), x, spot.middle(),
            [&] { return screenshot() && isBlue(listSwatchAt(spot.middle())); },
            std::min<std::chrono::milliseconds>(kStepLimit, clock.remaining()));
        if (!carried)
            return ::testing::AssertionFailure() << "the dragged colour never showed over the spot row\n"
                                                 << session.clientErrors();
        if (!waitFor([&] { return screenshot() && isBlue(rowSwatch(spot)); }))
            return ::testing::AssertionFailure() << "the spot row's swatch did not take the colour\n"
                                                 << session.clientErrors();
        return ::testing::AssertionSuccess();
    }

    // Clicks APPLY and waits for one more "updateSpots4Image" at the page; its names (the
    // Base64 payload's "name64" values, decoded) in channel order.
    std::optional<std::vector<std::string>> apply()
    {
        const size_t before = updates().size();
        std::vector<std::string> calls;
        const auto strip = buttonStripTop();
        if (!strip || !pointer.click(viewerWindow(), shot->width - kApplyFromRight, *strip + kApplyBelowStrip) ||
            !waitFor([&] { return (calls = updates()).size() > before; }))
            return std::nullopt;
        // The call's arguments: the proof, the image and the payload, their one quoted text.
        const std::string& call = calls.back();
        const size_t args = call.find("\"args\": [");
        if (args == std::string::npos)
            return std::nullopt;
        const size_t start = call.find('"', args + 9) + 1;
        const size_t end = call.find('"', start);
        const std::string payload = Base64::decode(call.substr(start, end - start));
        std::vector<std::string> names;
        const std::string key = "name64='";
        for (size_t at = payload.find(key); at != std::string::npos; at = payload.find(key, at + 1)) {
            const size_t from = at + key.size();
            names.push_back(Base64::decode(payload.substr(from, payload.find('\'', from) - from)));
        }
        return names;
    }
    std::vector<std::string> updates() { return recordedCalls(session, "page", "updateSpots4Image"); }

    CaseClock clock{kCaseLimit};
    ProgramSession session{"spotLibraries"};
    ScreenPointer pointer;
    std::optional<Screenshot> shot;
};

TEST_F(SpotLibrariesEndToEnd, ThePickerListsTheCompanysLibrariesAndTheFirstOnesColours)
{
    start();
    // The three manifests of the sample's company, then the first library offered.
    for (const char* path :
         {"/Spots/manifest_obsolete.xml", "/Spots/manifest_default.xml", "/Spots/1/manifest.xml", "/Spots/Sample"})
        ASSERT_TRUE(requested(path, 1)) << path << "\n" << requests();
    // The library's first colour, "Sample Red", shows its swatch in the list's first row.
    EXPECT_TRUE(waitFor([&] { return screenshot() && barY() && isRed(firstSwatch()); })) << session.clientErrors();
    // The obsolete library is not offered: its file is never asked for.
    EXPECT_EQ(count(requests(), "Old"), 0) << requests();
}

TEST_F(SpotLibrariesEndToEnd, AnErrorPageAsManifestOrLibraryGivesAnEmptyPicker)
{
    start(R"(, "html_error_files": ["/Spots/1/manifest.xml", "/Spots/Sample Spots.xml", "/Spots/Sample%20Spots.xml"])");
    ASSERT_TRUE(requested("/Spots/1/manifest.xml", 1)) << requests();
    ASSERT_TRUE(requested("/Spots/Sample", 1)) << requests();
    // The picker is there with an empty list, and the program goes on.
    ASSERT_TRUE(waitFor([&] { return screenshot() && barY(); })) << session.clientErrors();
    EXPECT_FALSE(isRed(firstSwatch()));
    EXPECT_TRUE(session.clientRunning()) << session.clientErrors();
}

TEST_F(SpotLibrariesEndToEnd, ALibraryColourDroppedOnTheSpotRowIsAppliedAndTheImageReloads)
{
    start();
    SpotRow spot;
    ASSERT_TRUE(pickerAndSpotRow(spot));
    const Rgb before = rowSwatch(spot);
    ASSERT_FALSE(isBlue(before));
    ASSERT_TRUE(dropBlueOn(spot));

    const int loads = count(requests(), "ImageProperties.xml");
    const auto names = apply();
    ASSERT_TRUE(names) << "APPLY sent nothing to the page\n" << session.clientErrors();
    EXPECT_EQ(*names, (std::vector<std::string>{"Cyan", "Magenta", "Yellow", "Black", "Sample Blue"}));
    // The page's answer reloads the image: its description is fetched again, and the spot
    // row keeps the colour it was given.
    EXPECT_TRUE(requested("ImageProperties.xml", loads + 1)) << requests();
    EXPECT_TRUE(waitFor([&] { return screenshot() && isBlue(rowSwatch(spot)); })) << session.clientErrors();
}

TEST_F(SpotLibrariesEndToEnd, APageThatNeverAnswersBringsTheToastAndLosesNothing)
{
    start("",
          {{"LUMIVANE_SPOTS_ANSWER_TIMEOUT_MS", std::to_string(std::chrono::milliseconds(kAnswerTimeout).count())}});
    SpotRow spot;
    ASSERT_TRUE(pickerAndSpotRow(spot));
    ASSERT_TRUE(dropBlueOn(spot));
    session.server().post("/__test/override", R"({"op": "updateSpots4Image", "outcome": "silent", "times": 1})");
    const auto first = apply();
    ASSERT_TRUE(first) << "APPLY sent nothing to the page\n" << session.clientErrors();
    // The error toast ("The spot names could not be stored on the server") once the
    // short answer time-out has ended.
    EXPECT_TRUE(waitFor([&] { return screenshot() && errorToast(*shot).has_value(); }))
        << "no error toast after the answer time-out\n"
        << session.clientErrors();
    // The whole box stands left of the docked panel, which would hide the rest of the text.
    if (const auto toast = shot ? errorToast(*shot) : std::nullopt)
        EXPECT_LT(toast->right, shot->width - kSidePanelWidth) << "the toast runs under the side panel";
    // Nothing is lost: the row keeps its colour and APPLY, enabled again, sends the same
    // names, which this time are answered.
    ASSERT_TRUE(screenshot());
    EXPECT_TRUE(isBlue(rowSwatch(spot)));
    const int loads = count(requests(), "ImageProperties.xml");
    const auto again = apply();
    ASSERT_TRUE(again) << "APPLY was not enabled again after the time-out\n" << session.clientErrors();
    EXPECT_EQ(*again, *first);
    EXPECT_TRUE(requested("ImageProperties.xml", loads + 1)) << requests();
}

} // namespace
