// The real program on the test proof server's widget page: the page asks for the
// "displays" widget; the widget's start-up calls reach the server in their order, and its
// window is mapped.
#include "app/programScreen.h"

#include <gtest/gtest.h>

#include <chrono>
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
}

} // namespace
