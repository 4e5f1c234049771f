// The real program on the test proof server's widget page: the page asks for the
// "displays" widget; the widget's start-up calls reach the server in their order, and its
// window is mapped with its panel drawn. The information widget shows its text; a data
// request the server never answers closes the widget with a message once its wait is over.
// The four library widgets, their links handed to the program while its viewer is open, draw
// their lists in their windows, all open at once, and close with their buttons.
#include "app/programScreen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <cstdlib>
#include <map>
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
    ASSERT_TRUE(widgets::start(session, "displays"));
    const CaseClock clock(150s);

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
            shot = widgets::windowShot(session, kTitle);
            return shot.has_value();
        },
        clock.remaining());
    ASSERT_TRUE(mapped) << "no mapped widget window\n" << session.clientErrors();
    EXPECT_EQ(shot->width, 700);
    EXPECT_EQ(shot->height, 700);

    // Its panel is drawn over the window's clear grey: most of the window shows the panel's
    // dark grey, hardly any of it the clear colour (70 % grey).
    const auto panelDrawn = [&] {
        shot = widgets::windowShot(session, kTitle);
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
    ASSERT_TRUE(widgets::start(session, "info"));
    const CaseClock clock(120s);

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
        shot = widgets::windowShot(session, kTitle, "message.xwd");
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

namespace {

// A library widget as its page opens it: the page's name, the window's title and size.
struct LibraryWidget {
    const char* page;
    const char* title;
    int width, height;
};
const LibraryWidget kLibraryWidgets[] = {
    {"colorsOnly", "Colors List", 850, 700},
    {"profiles", "Profiles List", 550, 600},
    {"papersOnly", "Papers List", 850, 700},
    {"whitePoint", "White Point", 850, 700},
};

// Hands a widget page's link to the program already running, as a second start of the
// program does when the user follows the link in a browser; true once that start is over.
bool handLinkToRunningProgram(ProgramSession& session, const std::string& page)
{
    std::string link = session.server().info("session_links_page");
    link = link.substr(0, link.find('/', link.find("://") + 3)) + page;
    auto env = shell_test::clientProgramEnvironment(session.root());
    env["LUMIVANE_TRUST_CA_FILE"] = session.server().info("ca");
    env["GALLIUM_DRIVER"] = "";
    env["DRAW_USE_LLVM"] = "";
    env["NO_AT_BRIDGE"] = "1";
    // As the session's own start: the sanitizers' settings it runs under in a checked build.
    env["ASAN_OPTIONS"] = "fast_unwind_on_malloc=1:detect_leaks=1:intercept_tls_get_addr=0";
    shell_test::BackgroundProcess second({(lumivane_test::binDir() / "lumivane-client").string(), link}, env,
                                         (session.root() / "second.err").string());
    return second.wait(60s) == 0;
}

bool isSelectionBlue(const Rgb& p) { return p.r == 0 && p.g == 0 && p.b == 128; }

// The share of the window's pixels that its most common colour covers: 1 for a window of
// one flat colour.
double flatShare(const Screenshot& shot)
{
    std::map<uint32_t, size_t> counts;
    size_t most = 0;
    for (const Rgb& p : shot.pixels)
        most = std::max(most, ++counts[(uint32_t(p.r) << 16) | (uint32_t(p.g) << 8) | uint32_t(p.b)]);
    return shot.pixels.empty() ? 1 : double(most) / double(shot.pixels.size());
}

// The middle of the rightmost word of white text in the window's bottom bar (its CLOSE;
// a CANCEL beside it is drawn dimmed while there is nothing to cancel).
std::optional<std::pair<int, int>> closeButton(const Screenshot& shot)
{
    const int top = shot.height - 20, bottom = shot.height - 4;
    int right = -1, left = -1;
    for (int x = shot.width - 1; x >= shot.width / 2; --x) {
        bool ink = false;
        for (int y = top; y < bottom && !ink; ++y) {
            const Rgb& p = shot.at(x, y);
            ink = p.r > 220 && p.g > 220 && p.b > 220;
        }
        if (ink) {
            if (right < 0)
                right = x;
            left = x;
        } else if (right >= 0 && left - x > 12) {
            break;
        }
    }
    if (right < 0)
        return std::nullopt;
    return std::make_pair((left + right) / 2, (top + bottom) / 2);
}

} // namespace

// The four library widgets opened from their pages while the viewer is open, each through
// a link handed to the running program: each window draws its list (its selected row's
// blue, not one flat colour) at its size and stays drawn while the others open over it;
// with all of them open at once, each closes with its CLOSE and the viewer goes on.
TEST(FloatingWidgetsProgram, TheLibraryWidgetsAreDrawnBesideTheViewerAndCloseWithTheirButton)
{
    ProgramSession session("floatingWidgets-libraries");
    ASSERT_TRUE(session.prepare({}));
    const CaseClock clock(400s);
    const auto step = [&] { return std::min<std::chrono::milliseconds>(60s, clock.remaining()); };
    session.startClient();
    ASSERT_TRUE(session.waitForViewerWindow(std::min<std::chrono::milliseconds>(120s, clock.remaining())));
    ScreenPointer pointer;
    ASSERT_TRUE(pointer.ok()) << "no X display with XTest";

    std::optional<Screenshot> shot;
    const auto drawn = [&](const LibraryWidget& widget) {
        const std::string window = windowNamed(widget.title);
        if (window.empty())
            return false;
        raiseWindow(window);
        shot = takeWindowScreenshot(window, session.root() / "widget.xwd");
        return shot && shot->width == widget.width && shot->height == widget.height &&
               share(*shot, isSelectionBlue) * double(shot->pixels.size()) > 2000 && flatShare(*shot) < 0.9;
    };
    const auto why = [&] {
        return shot ? "blue " + std::to_string(share(*shot, isSelectionBlue)) + ", flat " +
                          std::to_string(flatShare(*shot)) + ", " + std::to_string(shot->width) + " x " +
                          std::to_string(shot->height)
                    : std::string("no window");
    };
    for (const LibraryWidget& widget : kLibraryWidgets) {
        SCOPED_TRACE(widget.page);
        ASSERT_TRUE(handLinkToRunningProgram(session, std::string("/ZevozOdidir/widget.html?name=") + widget.page))
            << shell_test::readText((session.root() / "second.err").string());
        EXPECT_TRUE(shell_test::waitUntil([&] { return drawn(widget) || !session.clientRunning(); }, step()))
            << why() << "\n"
            << session.clientErrors();
        ASSERT_TRUE(session.clientRunning()) << session.clientErrors();
    }
    // All open at once: each still drawn, then closed by its button.
    for (const LibraryWidget& widget : kLibraryWidgets) {
        SCOPED_TRACE(widget.page);
        // A window just raised can still lie under another for the moment its picture is taken:
        // taken again until its own bottom bar shows.
        std::optional<std::pair<int, int>> close;
        ASSERT_TRUE(shell_test::waitUntil(
            [&] {
                close = drawn(widget) ? closeButton(*shot) : std::nullopt;
                return close.has_value();
            },
            step()))
            << why() << ", no CLOSE in the bottom bar";
        ASSERT_TRUE(pointer.click(windowNamed(widget.title), close->first, close->second));
        EXPECT_TRUE(shell_test::waitUntil([&] { return windowNamed(widget.title).empty(); }, step()))
            << "the window stays after its CLOSE";
    }
    EXPECT_TRUE(session.clientRunning()) << session.clientErrors();
    EXPECT_FALSE(viewerWindow().empty()) << "the viewer's window went with the widgets";
}
