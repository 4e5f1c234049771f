// The real program on the test proof server's widget page for "profiles": the window
// lists the server's profiles, then the separator and "[Choose Profile...]", which opens
// the open panel for local ".icc" files; a profile chosen there is uploaded, assigned to
// the user's company, made the server's default CMYK profile in the administrator view and,
// after the user confirms, removed from the server again.
#include "app/programScreen.h"


#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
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

// Most of the window shows the panel's 40 % grey (the list's greys are darker).
bool panelShown(const Screenshot& shot)
{
    size_t hits = 0;
    for (const Rgb& p : shot.pixels)
        hits += std::abs(p.r - 102) < 8 && std::abs(p.g - 102) < 8 && std::abs(p.b - 102) < 8 ? 1 : 0;
    return !shot.pixels.empty() && double(hits) / double(shot.pixels.size()) > 0.05;
}

// The selection's blue, where the row bands are looked for.
bool rowSelected(const Screenshot& shot, const RowBand& band)
{
    const Rgb& p = shot.at(shot.width * 3 / 5, band.middle());
    return p.r == 0 && p.g == 0 && p.b == 128;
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

// The widget's window as drawn, when it shows the panel with this many row bands.
bool listShows(ProgramSession& session, size_t rows, std::optional<Screenshot>& shot)
{
    shot = widgets::windowShot(session, kTitle);
    return shot && panelShown(*shot) && rowBands(*shot).size() == rows;
}

// The program started in a folder holding a local profile the server does not hold (its
// own tone curve), so the chooser opens there and the user types its bare name; once the
// server's two profiles are listed, "[Choose Profile...]" opens the chooser and the name
// typed into its name field and Return choose the file.
::testing::AssertionResult chooseLocalProfile(ProgramSession& session, ScreenPointer& pointer,
                                              std::chrono::milliseconds limit)
{
    const std::filesystem::path local = session.root() / "localProfiles";
    std::filesystem::create_directories(local);
    if (!writeRgbProfile(local / "upload.icc", 1.83))
        return ::testing::AssertionFailure() << "the local profile was not written";
    {
        const std::filesystem::path here = std::filesystem::current_path();
        std::filesystem::current_path(local);
        session.startClient({}, "/ZevozOdidir/widget.html?name=profiles");
        std::filesystem::current_path(here);
    }
    std::optional<Screenshot> shot;
    if (!shell_test::waitUntil([&] { return listShows(session, 4, shot) || !session.clientRunning(); }, limit) ||
        !session.clientRunning())
        return ::testing::AssertionFailure() << "no list drawn\n"
                                             << session.server().get("/__test/calls") << session.clientErrors();
    if (!pointer.click(windowNamed(kTitle), 100, rowBands(*shot)[3].middle()))
        return ::testing::AssertionFailure() << "the window went\n" << session.clientErrors();
    return chooseInOpenPanel(session, pointer, "upload.icc", limit);
}

TEST(ProfilesWidgetProgram, ListsTheServersProfilesAndTheChooseRowOpensTheOpenPanel)
{
    ProgramSession session("profilesWidget");
    ASSERT_TRUE(widgets::start(session, "profiles"));
    const CaseClock clock(240s);

    // The panel appears once the profiles and the preferences have come.
    std::optional<Screenshot> shot;
    const auto shown = [&] {
        shot = widgets::windowShot(session, kTitle);
        return (shot && panelShown(*shot)) || !session.clientRunning();
    };
    ASSERT_TRUE(shell_test::waitUntil(shown, clock.remaining()))
        << "no list drawn\n"
        << session.server().get("/__test/calls") << session.clientErrors();
    ASSERT_TRUE(session.clientRunning()) << session.clientErrors();
    EXPECT_GE(session.timesAsked("S_APIGetFavoriteProfilesXML"), 1u);
    EXPECT_GE(session.timesAsked("S_getServerPrefs"), 1u);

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
    EXPECT_EQ(session.timesAsked("S_APIGetProfileIDV6"), 0u);
    raiseWindow(panel);
    const auto size = pointer.geometry(panel);
    ASSERT_TRUE(size.has_value());
    ASSERT_TRUE(pointer.click(panel, size->width - 46, size->height - 22));
    ASSERT_TRUE(shell_test::waitUntil([&] { return windowNamed("Open").empty() || !session.clientRunning(); },
                                      clock.remaining()))
        << "the open panel stayed open";
    EXPECT_EQ(session.timesAsked("S_APIGetProfileIDV6"), 0u);
    EXPECT_TRUE(session.clientRunning()) << session.clientErrors();
}

TEST(ProfilesWidgetProgram, UploadsAProfileChosenInTheFileChooserAssignsItAndRemovesItOnceConfirmed)
{
    ProgramSession session("profilesWidgetUpload");
    ASSERT_TRUE(session.prepare({}));
    // Each step waits at most 150 s, the whole case at most ten minutes.
    const CaseClock clock(600s);
    const auto step = [&] { return std::min<std::chrono::milliseconds>(150s, clock.remaining()); };

    std::optional<Screenshot> shot;
    const auto listed = [&](size_t rows) {
        return [&, rows] { return listShows(session, rows, shot) || !session.clientRunning(); };
    };
    ScreenPointer pointer;
    ASSERT_TRUE(pointer.ok());
    ASSERT_TRUE(chooseLocalProfile(session, pointer, step()));
    std::vector<RowBand> rows;

    // The upload chain, then the assignment to the user's company (1).
    std::string record;
    ASSERT_TRUE(shell_test::waitUntil(
        [&] {
            record = session.profileRecord("upload");
            return (!record.empty() && recordField(record, "companies") == "1" &&
                    session.timesAsked("S_APIAssignProfiles2Company") >= 1) ||
                   !session.clientRunning();
        },
        step()))
        << "no upload assigned to company 1\n"
        << record << "\n"
        << session.server().get("/__test/calls?kind=ws") << session.clientErrors();
    for (const char* op : {"S_APIGetProfileIDV6", "S_APIAddProfileRecordV6", "S_APIUploadProfileChunkV6"})
        EXPECT_GE(session.timesAsked(op), 1u) << op;
    // The list shows the new row before the separator.
    ASSERT_TRUE(shell_test::waitUntil(listed(5), step())) << session.clientErrors();
    rows = rowBands(*shot);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_TRUE(rowHasText(*shot, rows[2]));
    EXPECT_FALSE(rowHasText(*shot, rows[3])) << "the separator";

    // Removal from the server and the default profiles are offered in the administrator view
    // of all companies: the toggle at the lower left, which builds the panel anew once the
    // preferences have come again.
    ASSERT_TRUE(pointer.click(windowNamed(kTitle), 16, shot->height - 14));
    ASSERT_TRUE(shell_test::waitUntil([&] { return session.timesAsked("S_getServerPrefs") >= 2; }, step()));
    // A row under the pointer is drawn in the hover colour, which hides its selection.
    const auto awayFromTheRows = [&] { pointer.moveTo(windowNamed(kTitle), 275, shot->height - 60); };
    // The uploaded row (the third) chosen alone: clicked until the new panel draws the
    // selection on it and on no other row.
    const auto chooseUploaded = [&] {
        return shell_test::waitUntil(
                   [&] {
                       if (listed(5)() && session.clientRunning()) {
                           rows = rowBands(*shot);
                           if (rowSelected(*shot, rows[2]) && !rowSelected(*shot, rows[0]) &&
                               !rowSelected(*shot, rows[1]))
                               return true;
                           pointer.click(windowNamed(kTitle), 100, rows[2].middle());
                           awayFromTheRows();
                       }
                       return !session.clientRunning();
                   },
                   step()) &&
               session.clientRunning();
    };
    // Its menu holds "Remove From Server", then "Set As Default CMYK" and "Set As Default RGB"
    // (the view of all companies assigns nothing). The entry is clicked once the menu is
    // drawn with the three: the program may take the right press before it can draw it (a
    // busy machine), and a press it missed is made again (each press opens the menu anew).
    // A shorter menu belongs to another selection (the panel built anew chose its first row
    // as well): the row is chosen alone again, which closes that menu, and pressed again.
    const auto chooseFromMenu = [&](int entry) {
        std::optional<PressAgain> press;
        int pressY = 0;
        const bool drawn = shell_test::waitUntil(
            [&] {
                if (!press) {
                    if (!chooseUploaded())
                        return true;
                    pressY = rows[2].middle();
                    press.emplace(10s);
                }
                if (press->take())
                    pointer.click(windowNamed(kTitle), 100, pressY, 3);
                shot = widgets::windowShot(session, kTitle);
                const int shown = shot ? widgets::menuEntriesShown(*shot, 100, pressY) : 0;
                if (shown == 3)
                    return true;
                if (shown > 0)
                    press.reset();
                return !session.clientRunning();
            },
            step());
        const bool chosen = drawn && press && session.clientRunning() &&
                            pointer.click(windowNamed(kTitle), 160, widgets::menuEntryY(pressY, entry));
        awayFromTheRows();
        return chosen;
    };

    // "Set As Default CMYK": the server's preferences then hold the profile's name and
    // fingerprint.
    const std::string fingerprint = recordField(session.profileRecord("upload"), "fingerprint");
    ASSERT_EQ(fingerprint.size(), 32u) << session.profileRecord("upload");
    ASSERT_TRUE(chooseFromMenu(1)) << session.clientErrors();
    std::string prefs;
    ASSERT_TRUE(shell_test::waitUntil(
        [&] {
            prefs = recordField(session.server().get("/__test/state"), "serverPrefs");
            return (prefs.find("<defaultProfileName>upload</defaultProfileName>") != std::string::npos &&
                    prefs.find("<defaultProfileFingerprint>" + fingerprint + "</defaultProfileFingerprint>") !=
                        std::string::npos) ||
                   !session.clientRunning();
        },
        step()))
        << "the default was not written\n"
        << prefs << "\n"
        << session.server().get("/__test/calls?kind=ws") << session.clientErrors();
    EXPECT_EQ(session.timesAsked("S_APIRemoveSelectedProfilesFromServer"), 0u);
    // Its row now carries the default CMYK mark at its right end: the four inks, cyan first.
    const auto showsCMYKMark = [&](const RowBand& band) {
        int cyan = 0;
        for (int y = band.top; y <= band.bottom; ++y)
            for (int x = shot->width * 7 / 10; x < shot->width; ++x) {
                const Rgb& p = shot->at(x, y);
                cyan += p.r < 40 && p.g > 140 && p.g < 200 && p.b > 200 ? 1 : 0;
            }
        return cyan > 20;
    };
    EXPECT_TRUE(shell_test::waitUntil(
        [&] { return listed(5)() && session.clientRunning() && showsCMYKMark(rowBands(*shot)[2]); }, step()))
        << "no default mark on the row";

    // Nothing is removed while the question is open nor when the user answers No; Yes
    // removes it.
    const auto askToRemove = [&]() -> std::string {
        if (!chooseFromMenu(0))
            return {};
        return waitForQuestion("Lumivane", step());
    };
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "answered Yes" : "answered No");
        const std::string question = askToRemove();
        ASSERT_FALSE(question.empty()) << "no question\n" << session.clientErrors();
        EXPECT_EQ(session.timesAsked("S_APIRemoveSelectedProfilesFromServer"), 0u);
        EXPECT_FALSE(session.profileRecord("upload").empty());
        ASSERT_TRUE(answerQuestion(pointer, question, yes));
        ASSERT_TRUE(shell_test::waitUntil([&] { return waitForQuestion("Lumivane", 0ms).empty(); }, step()))
            << "the question stayed open";
        if (yes)
            break;
        // No: nothing sent, the profile still on the server and in the list.
        ASSERT_TRUE(shell_test::waitUntil(listed(5), step())) << session.clientErrors();
        EXPECT_EQ(session.timesAsked("S_APIRemoveSelectedProfilesFromServer"), 0u);
        EXPECT_FALSE(session.profileRecord("upload").empty());
        rows = rowBands(*shot);
    }
    ASSERT_TRUE(shell_test::waitUntil(
        [&] { return session.profileRecord("upload").empty() || !session.clientRunning(); }, step()))
        << "the profile stayed on the server\n"
        << session.server().get("/__test/calls?kind=ws") << session.clientErrors();
    EXPECT_EQ(session.timesAsked("S_APIRemoveSelectedProfilesFromServer"), 1u);
    EXPECT_TRUE(session.clientRunning()) << session.clientErrors();
}

// A chunk the server refuses: the page's alert and the widget's own message naming the file,
// each in the program's box; the batch ends there, nothing is assigned and no row is added.
TEST(ProfilesWidgetProgram, ARefusedChunkEndsTheUploadAndAssignsNothing)
{
    ProgramSession session("profilesWidgetRefused");
    ASSERT_TRUE(session.prepare({}));
    const CaseClock clock(600s);
    const auto step = [&] { return std::min<std::chrono::milliseconds>(150s, clock.remaining()); };
    session.server().post("/__test/override",
                          R"({"op": "S_APIUploadProfileChunkV6", "outcome": "failure", "times": 1})");
    ScreenPointer pointer;
    ASSERT_TRUE(pointer.ok());
    ASSERT_TRUE(chooseLocalProfile(session, pointer, step()));

    // The widget's box ("Lumivane") and the page's ("Lumivane Client") may stand one over the
    // other: each is dismissed (its right-hand button) while it shows, until both were seen
    // and neither is left.
    std::set<std::string> seen;
    const char* const titles[] = {"Lumivane", "Lumivane Client"};
    ASSERT_TRUE(shell_test::waitUntil(
        [&] {
            bool open = false;
            for (const char* title : titles) {
                const std::string box = waitForQuestion(title, 0ms);
                if (box.empty())
                    continue;
                open = true;
                seen.insert(title);
                answerQuestion(pointer, box, false);
            }
            return (seen.size() == std::size(titles) && !open) || !session.clientRunning();
        },
        step()))
        << seen.size() << " of the two boxes seen\n"
        << session.server().get("/__test/calls?kind=ws") << session.clientErrors();
    ASSERT_TRUE(session.clientRunning()) << session.clientErrors();

    EXPECT_EQ(session.timesAsked("S_APIUploadProfileChunkV6"), 1u);
    EXPECT_EQ(session.timesAsked("S_APIAssignProfiles2Company"), 0u);
    // The record the server made before the chunk belongs to no company.
    EXPECT_EQ(recordField(session.profileRecord("upload"), "companies"), "");
    std::optional<Screenshot> shot;
    EXPECT_TRUE(shell_test::waitUntil([&] { return listShows(session, 4, shot); }, step())) << "the list changed\n"
                                                                                            << session.clientErrors();
    EXPECT_TRUE(session.clientRunning()) << session.clientErrors();
}

} // namespace
