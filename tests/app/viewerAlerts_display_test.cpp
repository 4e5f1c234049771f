// The program's alerts in the real program, as a user meets them: the six-channel spot
// sample served without its spot definitions opens with the alert that names every spot it
// draws from its channel colours, and the context menu's "Simulate D65" without a D65
// display profile asks in two lines whether to make one. Each line on the screen is as wide
// as its text in the alerts' face (a line feed drawn as a glyph of its own widens it, a name
// left out narrows it); a right press beside an open alert opens no context menu under it.
#include "app/programScreen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace screen_test;

namespace {

// The spectral maps of the spot sample take half a minute each on a loaded machine.
constexpr auto kCaseLimit = 300s;
// The context menu opens at the right press; "Simulate D65" is its row 10 with one image
// in the layout.
constexpr int kMenuX = 160, kMenuY = 180, kSimulateRow = 10;

class AlertsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProgramStart how;
        how.displayProfile = wideGamutDisplayProfile();
        // The separation opens first; its spot definitions are missing on the server.
        how.serverConfig = R"({"list_spot_image": "first", "missing_files": ["*/SpotDefinitions.CIE"]})";
        ASSERT_TRUE(prepareWithPointer(session, pointer, how));
        session.startClient();
        ASSERT_TRUE(session.waitForViewerWindow(clock.remaining())) << session.clientErrors();
        // The page answers the viewed mark with the proof again and the images are made
        // anew: presses before that land on the old ones.
        ASSERT_TRUE(viewedMarkSetUp(session, clock.remaining()));
    }

    std::chrono::milliseconds stepLimit() const { return std::min<std::chrono::milliseconds>(60s, clock.remaining()); }

    template <class Condition>
    bool screenShows(Condition condition, std::chrono::milliseconds limit)
    {
        return screenShowsWithin(session, shot, condition, limit);
    }

    std::optional<alerts::ShownAlert> waitForAlert(std::chrono::milliseconds limit)
    {
        std::optional<alerts::ShownAlert> alert;
        screenShows(
            [&](const Screenshot& s) {
                alert = alerts::findAlert(s);
                return alert.has_value();
            },
            limit);
        return alert;
    }

    // Each line of the alert shows its text and no more lines are shown.
    void expectLines(const alerts::ShownAlert& alert, const std::vector<std::string>& texts)
    {
        ASSERT_EQ(alert.lines.size(), texts.size()) << "the alert shows another number of lines";
        for (size_t i = 0; i < texts.size(); ++i)
            EXPECT_TRUE(alerts::showsLineOf(alert.lines[i], texts[i]))
                << "line " << i + 1 << " is " << alert.lines[i].width() << " pixels wide, \"" << texts[i] << "\" "
                << alerts::lineWidth(texts[i]);
    }

    // A right press beside the open alert, on the picture, opens no context menu: once the
    // pointer has gone on to the alert's OK button and lit it (the press came before), no
    // menu shows where the press was.
    void expectRightPressIgnored(const alerts::ShownAlert& alert)
    {
        const int pressX = std::max(10, alert.box.left - 250), pressY = alert.box.top;
        ASSERT_TRUE(pointer.click(viewerWindow(), pressX, pressY, 3));
        const Box ok = alert.okButton();
        const auto lit = [&](const Screenshot& s) {
            // The button's ground, left of its label: 15 % grey, 40 % under the pointer.
            return share(s, {ok.left + 2, ok.top + 2, ok.left + 12, ok.bottom - 2}, [](const Rgb& p) {
                       return std::abs(p.r - 102) <= 6 && std::abs(p.g - 102) <= 6 && std::abs(p.b - 102) <= 6;
                   }) > 0.8;
        };
        ASSERT_TRUE(pointer.moveTo(viewerWindow(), ok.left + 3, ok.top + 3));
        int nudge = 0;
        ASSERT_TRUE(screenShows(
            [&](const Screenshot& s) {
                nudge ^= 1;
                pointer.moveTo(viewerWindow(), ok.left + 3 + nudge, ok.top + 3);
                return lit(s);
            },
            stepLimit()))
            << "the OK button never lit under the pointer\n"
            << session.clientErrors();
        EXPECT_FALSE(alerts::menuShownAt(*shot, pressX, pressY))
            << "a context menu opened under the alert (" << alerts::menuSwitchPixels(*shot, pressX, pressY)
            << " pixels of its switches)";
        EXPECT_TRUE(alerts::findAlert(*shot)) << "the alert went";
    }

    CaseClock clock{kCaseLimit};
    ProgramSession session{"viewerAlerts"};
    ScreenPointer pointer;
    std::optional<Screenshot> shot;
};

} // namespace

TEST_F(AlertsEndToEnd, AlertsShowTheirLinesWholeAndNothingUnderThemAnswersTheMouse)
{
    struct Case {
        const char* what;
        // Opens the alert (nothing: it opens by itself).
        bool fromMenu;
        std::vector<std::string> lines;
        bool withCancel;
    };
    const Case cases[] = {
        {"the spot sample's definitions are missing",
         false,
         {"Spot colours of this image not shown from their definitions (SpotDefinitions.CIE is missing):",
          "drawn from their channel colours: Lumi Orange, Lumi Green"},
         false},
        {"Simulate D65 without a D65 display profile",
         true,
         {"A D65 profile is needed for this operation.", "Would you like to create this profile now ?"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.fromMenu) {
            ASSERT_TRUE(pointer.click(viewerWindow(), kMenuX, kMenuY, 3));
            ASSERT_TRUE(
                screenShows([](const Screenshot& s) { return alerts::menuShownAt(s, kMenuX, kMenuY); }, stepLimit()))
                << "no context menu\n"
                << session.clientErrors();
            ASSERT_TRUE(pointer.click(viewerWindow(), kMenuX + 135, alerts::menuRowY(kMenuY, kSimulateRow)));
        }
        const std::optional<alerts::ShownAlert> alert = waitForAlert(c.fromMenu ? stepLimit() : clock.remaining());
        ASSERT_TRUE(alert) << "no alert\n" << session.clientErrors();
        expectLines(*alert, c.lines);
        ASSERT_NO_FATAL_FAILURE(expectRightPressIgnored(*alert));

        const Box close = c.withCancel ? alert->cancelButton() : alert->okButton();
        ASSERT_TRUE(pointer.click(viewerWindow(), (close.left + close.right) / 2, (close.top + close.bottom) / 2));
        ASSERT_TRUE(screenShows([](const Screenshot& s) { return !alerts::findAlert(s); }, stepLimit()))
            << "the alert stayed open";
    }
}
