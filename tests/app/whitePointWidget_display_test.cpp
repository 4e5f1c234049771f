// The real program on the test proof server's widget page for "whitePoint": the server's
// profiles are listed, choosing one downloads it and shows its white on the wheel, and a
// moved white is saved as a new profile on the server under the proposed name. On the
// "papersOnly" page the substrate mode shows the selected substrate's icon, and the stock
// picture for an icon the server answers with an HTML error page.
#include "app/programScreen.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace screen_test;

namespace {

const char* const kTitle = "White Point";

size_t timesAsked(ProgramSession& session, const std::string& op)
{
    const std::string calls = session.server().get("/__test/calls?kind=ws");
    const std::string key = "\"name\": \"" + op + "\"";
    size_t n = 0;
    for (size_t at = calls.find(key); at != std::string::npos; at = calls.find(key, at + key.size()))
        ++n;
    return n;
}

bool requested(ProgramSession& session, const std::string& path)
{
    return session.server().get("/__test/requests").find("\"" + path + "\"") != std::string::npos;
}

// The wheel's colours: a good share of clearly saturated pixels.
bool wheelShown(const Screenshot& shot)
{
    size_t hits = 0;
    for (const Rgb& p : shot.pixels) {
        const int high = std::max({p.r, p.g, p.b}), low = std::min({p.r, p.g, p.b});
        hits += high - low > 60 ? 1 : 0;
    }
    return !shot.pixels.empty() && double(hits) / double(shot.pixels.size()) > 0.05;
}

// The list rows below y: runs of the row greys or the selection's blue, as (top, bottom).
std::vector<std::pair<int, int>> rowsBelow(const Screenshot& shot, int from)
{
    std::vector<std::pair<int, int>> rows;
    const int x = shot.width * 3 / 5;
    auto row = [](const Rgb& p) {
        const auto grey = [&](int level) { return std::abs(p.r - level) <= 1 && p.r == p.g && p.g == p.b; };
        return grey(89) || grey(64) || (p.r == 0 && p.g == 0 && p.b == 128);
    };
    int top = -1;
    for (int y = from; y < shot.height; ++y) {
        const bool in = row(shot.at(x, y)) && (top < 0 || shot.at(x, y).r == shot.at(x, top).r);
        if (in && top < 0)
            top = y;
        if (!in && top >= 0) {
            if (y - top >= 12)
                rows.emplace_back(top, y - 1);
            top = row(shot.at(x, y)) ? y : -1;
        }
    }
    return rows;
}

// How many pixels of the substrate preview (the lower part of the window) show the
// sample icon's warm paper colour.
size_t paperPixels(const Screenshot& shot)
{
    size_t n = 0;
    for (int y = shot.height - 300; y < shot.height - 60; ++y)
        for (int x = 40; x < shot.width - 40; x += 2) {
            const Rgb& p = shot.at(x, y);
            n += std::abs(p.r - 200) < 12 && std::abs(p.g - 190) < 12 && std::abs(p.b - 170) < 12 ? 1 : 0;
        }
    return n;
}

// The first list row: the first run of one of the list's row greys (or the selection's
// blue) down the middle of the window, below the search field and the companies choice.
std::optional<int> firstRowMiddle(const Screenshot& shot)
{
    const int x = shot.width * 3 / 5;
    auto row = [](const Rgb& p) {
        const auto grey = [&](int level) { return std::abs(p.r - level) <= 1 && p.r == p.g && p.g == p.b; };
        return grey(89) || grey(64) || (p.r == 0 && p.g == 0 && p.b == 128);
    };
    int top = -1;
    for (int y = 40; y < shot.height; ++y) {
        if (row(shot.at(x, y))) {
            if (top < 0)
                top = y;
        } else if (top >= 0) {
            if (y - top >= 12)
                return (top + y) / 2;
            top = -1;
        }
    }
    return std::nullopt;
}

bool differs(const Screenshot& a, const Screenshot& b)
{
    if (a.pixels.size() != b.pixels.size())
        return true;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        if (a.pixels[i].r != b.pixels[i].r || a.pixels[i].g != b.pixels[i].g || a.pixels[i].b != b.pixels[i].b)
            return true;
    return false;
}

cmsCIEXYZ whiteOf(const std::string& bytes)
{
    cmsCIEXYZ white{0, 0, 0};
    if (cmsHPROFILE profile = cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size()))) {
        if (auto* tag = static_cast<cmsCIEXYZ*>(cmsReadTag(profile, cmsSigMediaWhitePointTag)))
            white = *tag;
        cmsCloseProfile(profile);
    }
    return white;
}

TEST(WhitePointWidgetProgram, AChosenProfilesMovedWhiteIsSavedAsANewServerProfile)
{
    ProgramSession session("whitePointWidget");
    ASSERT_TRUE(widgets::start(session, "whitePoint"));
    const CaseClock clock(300s);

    std::optional<Screenshot> shot;
    std::optional<int> row;
    std::string window;
    ASSERT_TRUE(shell_test::waitUntil(
        [&] {
            window = windowNamed(kTitle);
            shot = window.empty() ? std::nullopt : takeWindowScreenshot(window, session.root() / "widget.xwd");
            row = shot ? firstRowMiddle(*shot) : std::nullopt;
            return row.has_value() || !session.clientRunning();
        },
        clock.remaining()))
        << "no profile list\n"
        << session.server().get("/__test/calls") << session.clientErrors();
    ASSERT_TRUE(session.clientRunning()) << session.clientErrors();
    EXPECT_GE(timesAsked(session, "S_APIGetFavoriteProfilesXML"), 1u);

    ScreenPointer pointer;
    ASSERT_TRUE(pointer.ok());
    ASSERT_TRUE(pointer.click(window, 100, *row));
    ASSERT_TRUE(shell_test::waitUntil(
        [&] {
            shot = takeWindowScreenshot(window, session.root() / "widget.xwd");
            return (shot && wheelShown(*shot)) || !session.clientRunning();
        },
        clock.remaining()))
        << "no wheel\n"
        << session.server().get("/__test/requests") << session.clientErrors();
    // The first row's profile was asked for as "/Profiles/<id>.icc".
    const std::string requests = session.server().get("/__test/requests");
    EXPECT_NE(requests.find("/Profiles/"), std::string::npos) << requests;

    // Move the white: a click on the wheel off its centre, then wait for the new paint.
    const auto size = pointer.geometry(window);
    ASSERT_TRUE(size.has_value());
    const int w = size->width, h = size->height;
    const Screenshot before = *shot;
    ASSERT_TRUE(pointer.click(window, w / 2 + w / 8, (h - 32) / 2 - h / 10));
    ASSERT_TRUE(shell_test::waitUntil(
        [&] {
            shot = takeWindowScreenshot(window, session.root() / "widget.xwd");
            return (shot && differs(*shot, before)) || !session.clientRunning();
        },
        clock.remaining()))
        << "the wheel did not move";
    // SAVE PROFILE opens the name dialog (its dark box in the middle), whose UPLOAD sends
    // the copy under the proposed name.
    const auto dialogShown = [&] {
        shot = takeWindowScreenshot(window, session.root() / "widget.xwd");
        if (!shot)
            return false;
        const Rgb p = shot->at(w / 2 - 250, h / 2 - 40);
        return p.r < 40 && p.r == p.g && p.g == p.b;
    };
    ASSERT_TRUE(shell_test::waitUntil(
        [&] {
            pointer.click(window, w - 270 + 65, h - 25 + 11);
            return shell_test::waitUntil(dialogShown, 2s) || !session.clientRunning();
        },
        clock.remaining()))
        << "no name dialog";
    ASSERT_TRUE(pointer.click(window, w / 2 + 210 + 40, h / 2 + 30 + 11));
    ASSERT_TRUE(shell_test::waitUntil(
        [&] { return timesAsked(session, "S_APIAddProfileRecordV6") >= 1 || !session.clientRunning(); },
        clock.remaining()))
        << "no upload\n"
        << session.server().get("/__test/calls?kind=ws") << session.clientErrors();
    EXPECT_GE(timesAsked(session, "S_APIGetProfileIDV6"), 1u);
    ASSERT_TRUE(shell_test::waitUntil(
        [&] { return timesAsked(session, "S_APIUploadProfileChunkV6") >= 1 || !session.clientRunning(); },
        clock.remaining()));
    const std::string state = session.server().get("/__test/state");
    ASSERT_NE(state.find("\"id\": 3"), std::string::npos) << state;
    // The server holds the copy: a profile whose white is no longer the sample's D50.
    std::ifstream file(std::filesystem::path(session.server().dataDir()) / "root" / "Profiles" / "3.icc",
                       std::ios::binary);
    const cmsCIEXYZ after = whiteOf(std::string((std::istreambuf_iterator<char>(file)), {}));
    EXPECT_GT(after.Y, 0.0) << "the copy is a profile with a white";
    EXPECT_GT(std::abs(after.X / after.Y - 0.9642) + std::abs(after.Z / after.Y - 0.8249), 1e-3) << "the white moved";
    EXPECT_TRUE(session.clientRunning()) << session.clientErrors();
}

TEST(PapersWidgetProgram, ASubstratesIconShowsAndAnErrorPageIconShowsTheStockPicture)
{
    ProgramSession session("papersWidget");
    ProgramStart start;
    start.serverConfig = R"({"server_build": "7D300"})";
    ASSERT_TRUE(widgets::start(session, "papersOnly", start));
    const CaseClock clock(150s);

    std::string window;
    std::optional<Screenshot> shot;
    ASSERT_TRUE(shell_test::waitUntil(
        [&] {
            window = windowNamed("Papers List");
            shot = window.empty() ? std::nullopt : takeWindowScreenshot(window, session.root() / "widget.xwd");
            return (shot && !rowsBelow(*shot, 70).empty()) || !session.clientRunning();
        },
        clock.remaining()))
        << "no papers list\n"
        << session.clientErrors();
    ASSERT_TRUE(session.clientRunning()) << session.clientErrors();

    // "Substrates" of the mode choice: the company's substrates, the first one's icon shown.
    ScreenPointer pointer;
    ASSERT_TRUE(pointer.ok());
    ASSERT_TRUE(pointer.click(window, 15 + 98 + 30, 20));
    ASSERT_TRUE(shell_test::waitUntil(
        [&] {
            shot = takeWindowScreenshot(window, session.root() / "widget.xwd");
            return (shot && paperPixels(*shot) > 500) || !session.clientRunning();
        },
        clock.remaining()))
        << "no substrate icon\n"
        << session.server().get("/__test/requests") << session.clientErrors();
    EXPECT_TRUE(requested(session, "/Substrates/1/gloss/icon.jpg"));

    // The second substrate's icon is an HTML error page: the stock picture replaces it.
    const auto rows = rowsBelow(*shot, 70);
    ASSERT_GE(rows.size(), 2u);
    ASSERT_TRUE(pointer.click(window, 100, (rows[1].first + rows[1].second) / 2));
    ASSERT_TRUE(shell_test::waitUntil(
        [&] {
            shot = takeWindowScreenshot(window, session.root() / "widget.xwd");
            return (requested(session, "/Substrates/1/lost_icon/icon.jpg") && shot && paperPixels(*shot) < 50) ||
                   !session.clientRunning();
        },
        clock.remaining()))
        << "the error page's icon was not replaced\n"
        << session.server().get("/__test/requests") << session.clientErrors();
    EXPECT_TRUE(session.clientRunning()) << session.clientErrors();
}

} // namespace
