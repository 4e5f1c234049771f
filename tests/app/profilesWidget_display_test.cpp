// The real program on the test proof server's widget page for "profiles": the window
// lists the server's profiles, then the separator and "[Choose Profile...]", which opens
// the open panel for local ".icc" files.
#include "app/programScreen.h"

#include <X11/Xlib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace screen_test;

namespace {

const char* const kTitle = "Profiles List";

// The list's rows as drawn: runs of one of the two row colours (35 % and 25 % grey) or of
// the selection's blue down the middle of the window, each as (top, bottom).
struct RowBand {
    int top, bottom;
    int middle() const { return (top + bottom) / 2; }
};

bool isRowColour(const Rgb& p)
{
    const auto grey = [&](int level) { return std::abs(p.r - level) <= 1 && p.r == p.g && p.g == p.b; };
    return grey(89) || grey(64) || (p.r == 0 && p.g == 0 && p.b == 128);
}

std::vector<RowBand> rowBands(const Screenshot& shot)
{
    std::vector<RowBand> rows;
    // Right of the names and left of the default icons.
    const int x = shot.width * 3 / 5;
    int top = -1;
    for (int y = 0; y <= shot.height; ++y) {
        const bool row = y < shot.height && isRowColour(shot.at(x, y));
        // A band ends where the colour changes (the separator's line is drawn inside its
        // band and is not a row colour: bands are joined across a single line).
        const bool same = row && top >= 0 && shot.at(x, y).r == shot.at(x, top).r;
        const bool line = !row && top >= 0 && y + 1 < shot.height && shot.at(x, y + 1).r == shot.at(x, top).r;
        if (same || line)
            continue;
        if (top >= 0 && y - top >= 12)
            rows.push_back({top, y - 1});
        top = row ? y : -1;
    }
    return rows;
}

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

size_t timesAsked(ProgramSession& session, const std::string& op)
{
    size_t n = 0;
    for (const std::string& name : operations(session))
        n += name == op ? 1 : 0;
    return n;
}

// Raises the window above the others, as a window manager does for the window a user
// clicks (the session's X server has none).
void raise(const std::string& window)
{
    if (Display* display = XOpenDisplay(nullptr)) {
        XRaiseWindow(display, std::strtoul(window.c_str(), nullptr, 0));
        XSync(display, False);
        XCloseDisplay(display);
    }
}

// Most of the window shows the panel's 40 % grey (the list's greys are darker).
bool panelShown(const Screenshot& shot)
{
    size_t hits = 0;
    for (const Rgb& p : shot.pixels)
        hits += std::abs(p.r - 102) < 8 && std::abs(p.g - 102) < 8 && std::abs(p.b - 102) < 8 ? 1 : 0;
    return !shot.pixels.empty() && double(hits) / double(shot.pixels.size()) > 0.05;
}

bool isTextWhite(const Rgb& p) { return p.r > 200 && p.g > 200 && p.b > 200; }

// Whether the band shows text: white pixels in its left part, the separator's line (a
// full white row) not counted.
bool rowHasText(const Screenshot& shot, const RowBand& band)
{
    int hits = 0;
    for (int y = band.top; y <= band.bottom; ++y) {
        int line = 0;
        for (int x = 20; x < shot.width / 2; ++x)
            line += isTextWhite(shot.at(x, y)) ? 1 : 0;
        if (line < shot.width / 3)
            hits += line;
    }
    return hits > 20;
}

TEST(ProfilesWidgetProgram, ListsTheServersProfilesAndTheChooseRowOpensTheOpenPanel)
{
    ProgramSession session("profilesWidget");
    ASSERT_TRUE(session.prepare({}));
    const CaseClock clock(240s);
    session.startClient({}, "/ZevozOdidir/widget.html?name=profiles");

    // The panel appears once the profiles and the preferences have come.
    std::optional<Screenshot> shot;
    const auto shown = [&] {
        const std::string window = windowNamed(kTitle);
        shot = window.empty() ? std::nullopt : takeWindowScreenshot(window, session.root() / "widget.xwd");
        return (shot && panelShown(*shot)) || !session.clientRunning();
    };
    ASSERT_TRUE(shell_test::waitUntil(shown, clock.remaining()))
        << "no list drawn\n"
        << session.server().get("/__test/calls") << session.clientErrors();
    ASSERT_TRUE(session.clientRunning()) << session.clientErrors();
    EXPECT_GE(timesAsked(session, "S_APIGetFavoriteProfilesXML"), 1u);
    EXPECT_GE(timesAsked(session, "S_getServerPrefs"), 1u);

    // The server's two sample profiles, the separator and the Choose row.
    const std::vector<RowBand> rows = rowBands(*shot);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_TRUE(rowHasText(*shot, rows[0]));
    EXPECT_TRUE(rowHasText(*shot, rows[1]));
    EXPECT_FALSE(rowHasText(*shot, rows[2])) << "the separator";
    EXPECT_TRUE(rowHasText(*shot, rows[3])) << "[Choose Profile...]";

    // A click on "[Choose Profile...]" opens the open panel.
    ScreenPointer pointer;
    ASSERT_TRUE(pointer.ok());
    ASSERT_TRUE(pointer.click(windowNamed(kTitle), 100, rows[3].middle()));
    std::string panel;
    ASSERT_TRUE(shell_test::waitUntil(
        [&] {
            panel = windowNamed("Open");
            return !panel.empty() || !session.clientRunning();
        },
        clock.remaining()))
        << "no open panel\n"
        << session.clientErrors();
    ASSERT_FALSE(panel.empty()) << session.clientErrors();
    // Nothing goes to the server while the user is still choosing, nor after Cancel (the
    // panel's button at the lower right).
    EXPECT_EQ(timesAsked(session, "S_APIGetProfileIDV6"), 0u);
    raise(panel);
    const auto size = pointer.geometry(panel);
    ASSERT_TRUE(size.has_value());
    ASSERT_TRUE(pointer.click(panel, size->width - 46, size->height - 22));
    ASSERT_TRUE(shell_test::waitUntil([&] { return windowNamed("Open").empty() || !session.clientRunning(); },
                                      clock.remaining()))
        << "the open panel stayed open";
    EXPECT_EQ(timesAsked(session, "S_APIGetProfileIDV6"), 0u);
    EXPECT_TRUE(session.clientRunning()) << session.clientErrors();
}

} // namespace
