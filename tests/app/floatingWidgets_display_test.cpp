// The real program on the test proof server's widget page: the page asks for the
// "displays" widget; the widget's start-up calls reach the server in their order, and its
// window is mapped with its panel drawn.
#include "app/programScreen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace screen_test;

namespace {

// The names of the recorded proxy operations, in order.
std::vector<std::string> operations(ProgramSession& session)
{
    const std::string calls = session.server().get("/__test/calls?kind=ws");
    std::vector<std::string> names;
    const std::string key = "\"name\": \"";
    for (size_t at = calls.find(key); at != std::string::npos; at = calls.find(key, at + key.size())) {
        const size_t from = at + key.size();
        names.push_back(calls.substr(from, calls.find('"', from) - from));
    }
    return names;
}

bool asked(ProgramSession& session, const std::string& op)
{
    for (const std::string& name : operations(session))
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
    for (const std::string& name : operations(session))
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
