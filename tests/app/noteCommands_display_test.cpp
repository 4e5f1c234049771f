// A note made in the real program against the test proof server, with the XTest pointer
// and keys: New Note in the notes panel, a text typed into the new row, the rectangle tool
// of the row's strip, a drag on the image, DONE; the server then holds the note with the
// text and a rectangle of the dragged proportions. Deleting it asks first; confirmed, the
// page is told to delete it.
#include "app/programScreen.h"

#include "foundation/Base64.h"
#include "support/waitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace screen_test;

namespace {

constexpr auto kCaseLimit = 240s;
constexpr int kPanelWidth = 450;

bool dark(const Rgb& p) { return p.r < 45 && p.g < 45 && p.b < 45; }
bool light(const Rgb& p) { return p.r > 150 && p.g > 150 && p.b > 150; }
// The editing row's colour (0.98, 0.93, 0.89).
bool editing(const Rgb& p) { return p.r > 240 && p.g > 226 && p.g < 248 && p.b > 215 && p.b < 238; }

// The calls the page made of one page function, their second arguments (Base64 records).
std::vector<std::string> pageRecords(ProgramSession& session, const std::string& name)
{
    const std::string calls = session.server().get("/__test/calls?kind=page");
    std::vector<std::string> out;
    const std::regex call("\"name\": \"" + name + "\", \"args\": \\[[0-9]+, \"([A-Za-z0-9+/=]*)\"");
    for (auto it = std::sregex_iterator(calls.begin(), calls.end(), call); it != std::sregex_iterator(); ++it)
        out.push_back(Base64::decode((*it)[1].str()));
    return out;
}

std::string attribute(const std::string& xml, const std::string& name)
{
    std::smatch m;
    if (std::regex_search(xml, m, std::regex(name + "=[\"']([^\"']*)[\"']")))
        return m[1].str();
    return {};
}

// Where the edited row's strip lies: its top, the row's left edge, and the left edge of
// the first tool's picture; nullopt while there is none.
struct Strip {
    int top = 0, rowLeft = 0, firstInk = 0;
};
std::optional<Strip> findStrip(const Screenshot& shot)
{
    const int panel = shot.width - kPanelWidth;
    const int column = panel + 60;
    for (int y = 125; y + 45 < shot.height; ++y) {
        if (!dark(shot.at(column, y)) || !dark(shot.at(column, y + 30)))
            continue;
        Strip s;
        s.top = y;
        s.rowLeft = column;
        while (s.rowLeft > panel && dark(shot.at(s.rowLeft - 1, y + 20)))
            --s.rowLeft;
        for (int x = s.rowLeft; x < shot.width; ++x)
            if (light(shot.at(x, y + 19))) {
                s.firstInk = x;
                return s;
            }
        return std::nullopt;
    }
    return std::nullopt;
}

TEST(NoteCommandsOnScreen, ANoteWithARectangleReachesTheServerAndIsDeletedAfterConfirming)
{
    const CaseClock clock(kCaseLimit);
    ProgramSession session("noteCommands");
    ProgramStart how;
    how.displayProfile = wideGamutDisplayProfile();
    ASSERT_TRUE(session.prepare(how));
    const auto configs = session.root() / "data" / "lumivane" / "RUV" / "Configs";
    std::filesystem::create_directories(configs);
    std::ofstream(configs / "viewer.cfg") << "viewerState:panelSelected=notes\nviewerState:panelLocked=1\n";
    session.startClient();
    ASSERT_TRUE(session.waitForViewerWindow(clock.remaining()));
    ScreenPointer pointer;
    ASSERT_TRUE(pointer.ok()) << "no X display with XTest";

    // New Note, pressed until the page is asked to add a note; the server numbers it and
    // its row opens for typing, its strip of tools on top.
    std::optional<Screenshot> shot;
    ASSERT_TRUE(lumivane_test::waitUntil(
        [&] {
            shot = session.screenshot();
            if (!shot || !session.clientRunning())
                return !session.clientRunning();
            if (!pageRecords(session, "appendImageNote").empty())
                return true;
            pointer.click(viewerWindow(), shot->width - kPanelWidth + 26, 100);
            return false;
        },
        clock.remaining()))
        << session.clientErrors();
    ASSERT_EQ(pageRecords(session, "appendImageNote").size(), 1u) << session.clientErrors();
    std::optional<Strip> strip;
    ASSERT_TRUE(lumivane_test::waitUntil(
        [&] {
            shot = session.screenshot();
            strip = shot ? findStrip(*shot) : std::nullopt;
            return strip || !session.clientRunning();
        },
        clock.remaining()))
        << "no edited row with its tools\n"
        << session.clientErrors();
    ASSERT_TRUE(strip);

    ASSERT_TRUE(pointer.type("Proof check"));
    // The rectangle: the third 34-pixel button, two apart, from the first tool's box.
    const int firstBox = strip->firstInk - 11;
    ASSERT_TRUE(pointer.click(viewerWindow(), firstBox + 2 * 36 + 17, strip->top + 19));

    // A drag over the middle of the image, 120 by 80 pixels of the view.
    const int cx = (shot->width - kPanelWidth) / 2, cy = shot->height / 2 + 40;
    ASSERT_TRUE(pointer.drag(viewerWindow(), cx - 60, cy - 40, cx + 60, cy + 40));

    // DONE: the dark grey button below the strip, at the row's left.
    std::optional<int> doneY;
    ASSERT_TRUE(lumivane_test::waitUntil(
        [&] {
            shot = session.screenshot();
            if (!shot)
                return false;
            for (int y = strip->top + 41; y < strip->top + 160 && y < shot->height; ++y) {
                const Rgb p = shot->at(strip->rowLeft + 8, y);
                if (p.r > 50 && p.r < 110 && p.r == p.g && p.g == p.b) {
                    doneY = y;
                    return true;
                }
            }
            return !session.clientRunning();
        },
        clock.remaining()));
    ASSERT_TRUE(doneY) << session.clientErrors();
    ASSERT_TRUE(pointer.click(viewerWindow(), strip->rowLeft + 20, *doneY + 9));

    std::string markup;
    ASSERT_TRUE(lumivane_test::waitUntil(
        [&] {
            for (const auto& record : pageRecords(session, "updateImageNote"))
                markup = Base64::decode(attribute(record, "markupXML"));
            return !markup.empty() || !session.clientRunning();
        },
        clock.remaining()))
        << "no updateImageNote\n"
        << session.clientErrors();
    EXPECT_NE(markup.find("Proof check"), std::string::npos) << markup;
    std::smatch shape;
    ASSERT_TRUE(std::regex_search(markup, shape, std::regex("<shape[^>]*type=\"rect\"[^>]*>"))) << markup;
    const std::string s = shape[0].str();
    const double width = std::atof(attribute(s, "right").c_str()) - std::atof(attribute(s, "left").c_str());
    const double height = std::atof(attribute(s, "bottom").c_str()) - std::atof(attribute(s, "top").c_str());
    ASSERT_GT(height, 0) << s;
    EXPECT_NEAR(width / height, 120.0 / 80.0, 0.2) << s;

    // Delete: the row's icon, then OK in the alert.
    bool icon = true;
    ASSERT_TRUE(lumivane_test::waitUntil(
        [&] {
            if (!pageRecords(session, "deleteImageNotes").empty() || !session.clientRunning())
                return true;
            shot = session.screenshot();
            if (shot && icon)
                pointer.click(viewerWindow(), strip->rowLeft + 20, strip->top + 46);
            else if (shot)
                pointer.click(viewerWindow(), shot->width / 2 + 160 - 60, shot->height / 2 + 70 - 18);
            icon = !icon;
            return false;
        },
        clock.remaining()))
        << session.clientErrors();
    EXPECT_EQ(pageRecords(session, "deleteImageNotes").size(), 1u) << session.clientErrors();
}

} // namespace
