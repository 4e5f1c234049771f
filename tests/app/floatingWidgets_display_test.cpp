// The real program on the test proof server's widget page: the page asks for the
// "displays" widget; the widget's start-up calls reach the server in their order, and its
// window is mapped with its panel drawn. The information widget shows its text; a data
// request the server never answers closes the widget with a message once its wait is over.
#include "app/programScreen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace screen_test;

namespace {

bool asked(ProgramSession& session, const std::string& op)
{
    for (const std::string& name : session.operations())
        if (name == op)
            return true;
    return false;
}

const char* const kTitle = "Displays Calibration";

// The share of a screenshot's pixels that pass the test.
template <class Test>
double share(const Screenshot& shot, Test test)
{
    size_t hits = 0;
    for (const Rgb& p : shot.pixels)
        hits += test(p) ? 1 : 0;
    return shot.pixels.empty() ? 0 : double(hits) / double(shot.pixels.size());
}

bool isGrey(const Rgb& p, int level)
{
    return std::abs(p.r - level) < 8 && std::abs(p.g - level) < 8 && std::abs(p.b - level) < 8;
}
// The panel's background (30 % grey) and the window's clear colour (70 % grey).
bool isPanelGrey(const Rgb& p) { return isGrey(p, 77); }
bool isClearGrey(const Rgb& p) { return isGrey(p, 179); }

TEST(FloatingWidgetsProgram, TheDisplaysWidgetStartsUpInOrderAndIsShown)
{
    ProgramSession session("floatingWidgets-displays");
    ASSERT_TRUE(session.prepare({}));
    const CaseClock clock(150s);
    session.startClient({}, "/ZevozOdidir/widget.html?name=displays");

    ASSERT_TRUE(shell_test::waitUntil([&] { return asked(session, "S_getServerPrefs") || !session.clientRunning(); },
                                      clock.remaining()))
        << session.server().get("/__test/calls") << session.clientErrors();
    ASSERT_TRUE(session.clientRunning()) << session.clientErrors();
    // The host address (asked of the page itself) comes first; each call waits for the
    // answer to the one before, and the widget's own data request comes last.
    std::vector<std::string> linked;
    for (const std::string& name : session.operations())
        if (name != "S_APIGetCompanies")
            linked.push_back(name);
    EXPECT_EQ(linked, (std::vector<std::string>{"version", "S_APIAuthenticateTicket", "S_APIGetCompanyIdFromTicket",
                                                "S_IsValidServerAdminTicket", "S_IsValidCompanyAdminTicket",
                                                "S_getServerPrefs"}));

    // Its window is mapped (xwd takes only a viewable window) at its size, with its title.
    std::optional<Screenshot> shot;
    const bool mapped = shell_test::waitUntil(
        [&] {
            const std::string window = windowNamed(kTitle);
            shot = window.empty() ? std::nullopt : takeWindowScreenshot(window, session.root() / "widget.xwd");
            return shot.has_value();
        },
        clock.remaining());
    ASSERT_TRUE(mapped) << "no mapped widget window\n" << session.clientErrors();
    EXPECT_EQ(shot->width, 700);
    EXPECT_EQ(shot->height, 700);

    // Its panel is drawn over the window's clear grey: most of the window shows the panel's
    // dark grey, hardly any of it the clear colour (70 % grey).
    const auto panelDrawn = [&] {
        const std::string window = windowNamed(kTitle);
        shot = window.empty() ? std::nullopt : takeWindowScreenshot(window, session.root() / "widget.xwd");
        return shot && share(*shot, isPanelGrey) > 0.5 && share(*shot, isClearGrey) < 0.05;
    };
    EXPECT_TRUE(shell_test::waitUntil(panelDrawn, clock.remaining()))
        << "panel grey " << (shot ? share(*shot, isPanelGrey) : 0) << ", clear grey "
        << (shot ? share(*shot, isClearGrey) : 0);
}

} // namespace

namespace {

// The identifiers of the top-level windows of that size, as xwininfo lists them.
std::vector<std::string> windowsSized(int width, int height)
{
    const auto tree = lumivane_test::runProcess({"/usr/bin/xwininfo", "-root", "-tree"});
    std::vector<std::string> found;
    const std::string size = " " + std::to_string(width) + "x" + std::to_string(height) + "+";
    std::istringstream lines(tree.out);
    for (std::string line; std::getline(lines, line);)
        if (line.find(size) != std::string::npos) {
            std::istringstream words(line);
            std::string window;
            words >> window;
            found.push_back(window);
        }
    return found;
}

bool isWhite(const Rgb& p) { return p.r > 240 && p.g > 240 && p.b > 240; }
bool isDark(const Rgb& p) { return p.r < 90 && p.g < 90 && p.b < 90; }

// The share of the pixels in rows [top, bottom) of the shot that pass the test.
template <class Test>
double rowsShare(const Screenshot& shot, int top, int bottom, Test test)
{
    size_t hits = 0, all = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, shot.height); ++y)
        for (int x = 0; x < shot.width; ++x, ++all)
            hits += test(shot.at(x, y)) ? 1 : 0;
    return all ? double(hits) / double(all) : 0;
}

} // namespace

// The information widget needs no server data: its borderless 250 x 250 window shows its
// white panel with its one line of dark text across the middle.
TEST(FloatingWidgetsProgram, TheInformationWidgetShowsItsText)
{
    ProgramSession session("floatingWidgets-info");
    ASSERT_TRUE(session.prepare({}));
    const CaseClock clock(120s);
    session.startClient({}, "/ZevozOdidir/widget.html?name=info");

    std::optional<Screenshot> shot;
    const auto textShown = [&] {
        for (const std::string& window : windowsSized(250, 250)) {
            shot = takeWindowScreenshot(window, session.root() / "info.xwd");
            // The text line lies in the rows from the middle down, 24 high.
            if (shot && share(*shot, isWhite) > 0.8 && rowsShare(*shot, 125, 149, isDark) > 0.02 &&
                rowsShare(*shot, 0, 120, isDark) < 0.001)
                return true;
        }
        return !session.clientRunning();
    };
    ASSERT_TRUE(shell_test::waitUntil(textShown, clock.remaining()))
        << (shot ? "white " + std::to_string(share(*shot, isWhite)) + ", dark in the text rows " +
                       std::to_string(rowsShare(*shot, 125, 149, isDark))
                 : std::string("no mapped 250 x 250 window"))
        << "\n"
        << session.clientErrors();
    EXPECT_TRUE(session.clientRunning()) << session.clientErrors();
}

// A data request the server never answers ("silent") leaves the widget's window hidden;
// once the widget's wait is over it is closed with a message box under its own title, and
// the program, whose session page opened only the widget, is still running.
TEST(FloatingWidgetsProgram, AnUnansweredDataRequestClosesTheWidgetWithAMessage)
{
    ProgramSession session("floatingWidgets-silent");
    ASSERT_TRUE(session.prepare({}));
    session.server().post("/__test/override", R"({"op": "S_getServerPrefs", "outcome": "silent"})");
    const CaseClock clock(150s);
    session.startClient({}, "/ZevozOdidir/widget.html?name=displays");

    ASSERT_TRUE(shell_test::waitUntil([&] { return asked(session, "S_getServerPrefs") || !session.clientRunning(); },
                                      clock.remaining()))
        << session.server().get("/__test/calls") << session.clientErrors();

    // The message box is the only window of that title that ever maps: 150 high, where the
    // widget's own window is 700.
    std::optional<Screenshot> shot;
    const auto messageShown = [&] {
        const std::string window = windowNamed(kTitle);
        shot = window.empty() ? std::nullopt : takeWindowScreenshot(window, session.root() / "message.xwd");
        return (shot && shot->height != 700) || !session.clientRunning();
    };
    ASSERT_TRUE(shell_test::waitUntil(messageShown, clock.remaining())) << "no message box\n" << session.clientErrors();
    ASSERT_TRUE(session.clientRunning()) << "the program ended before the widget's wait was over\n"
                                         << session.clientErrors();
    EXPECT_EQ(shot->height, 150);
    EXPECT_NE(shot->width, 700);

    // The user answers the box (its rightmost button, 16 from the edges, 90 x 26): it goes,
    // and the program carries on.
    ScreenPointer pointer;
    ASSERT_TRUE(pointer.ok()) << "no X display with XTest";
    ASSERT_TRUE(pointer.click(windowNamed(kTitle), shot->width - 16 - 45, shot->height - 16 - 13));
    EXPECT_TRUE(shell_test::waitUntil([&] { return windowNamed(kTitle).empty() || !session.clientRunning(); },
                                      clock.remaining()))
        << "the message box stays";
    EXPECT_TRUE(session.clientRunning()) << session.clientErrors();
}
