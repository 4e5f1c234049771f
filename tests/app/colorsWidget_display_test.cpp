// The real program on the test proof server's widget page for "colorsOnly": the colour-library
// widget opens on its lists (the colour wheel hidden until a colour is edited) after asking
// for the shared libraries and the user's company's; a colour chosen in the list is asked for
// its Lab; removing a colour asks first, sends nothing on No and removes it from the server on
// Yes; a removal the server refuses is told and the widget goes on; the server administrator
// chooses "Smith, Inc." and its library is listed; a new library, a colour typed in the Lab
// window and a colour file chosen in the file chooser reach the server's libraries.
#include "app/programScreen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

using namespace std::chrono_literals;
using namespace screen_test;

namespace {

const char* const kTitle = "Colors List";

// The list's places in the widget's window: rows 24 high from 73, the first the company
// library's "Sample Red", then the action rows.
constexpr int kRowX = 300, kFirstRow = 84, kRowPitch = 24;
int rowY(int row) { return kFirstRow + row * kRowPitch; }
// The companies combo, at the window's upper right, and its rows, which open below it
// 24 high from 29.
struct Point {
    int x, y;
};
constexpr Point kCompanies{630, 15};
constexpr int kFirstCompany = 41;
// The libraries combo below it, its rows opening the same way.
constexpr Point kLibraries{630, 50};
constexpr int kFirstLibrary = 74;

bool isSelectionBlue(const Rgb& p) { return p.r == 0 && p.g == 0 && p.b == 128; }
bool isWheelWhite(const Rgb& p) { return p.r > 240 && p.g > 240 && p.b > 240; }

int count(const Screenshot& shot, const Box& box, bool (*test)(const Rgb&))
{
    int hits = 0;
    for (int y = std::max(box.top, 0); y < std::min(box.bottom, shot.height); ++y)
        for (int x = std::max(box.left, 0); x < std::min(box.right, shot.width); ++x)
            hits += test(shot.at(x, y)) ? 1 : 0;
    return hits;
}

// The colours of a library in the server's state, as its JSON text ("[["Sample Red", …]]").
std::string libraryColours(ProgramSession& session, const std::string& library)
{
    const std::string state = session.server().get("/__test/state");
    const size_t at = state.find("\"" + library + "\"");
    if (at == std::string::npos)
        return "<no library>";
    const size_t from = state.find("\"colors\": ", at);
    return from == std::string::npos
               ? "<no colours>"
               : state.substr(from + 10, state.find(']', state.find('[', from) + 1) + 1 - from - 10);
}

// The program on the widget page for "colorsOnly", against a server that answers Lab
// queries, with the user's mouse.
class ColorsWidgetProgram : public ::testing::Test {
protected:
    ColorsWidgetProgram() : session("colorsWidget"), clock(600s) {}

    std::chrono::milliseconds step() const { return std::min<std::chrono::milliseconds>(150s, clock.remaining()); }

    // How many times the widget has asked for the library lists so far.
    size_t listings() { return session.timesAsked("S_APIGetSpotColorLibrariesXML"); }
    // Waits, a step at most, until the lists are asked for again after `before` of them.
    bool listedAgain(size_t before)
    {
        return shell_test::waitUntil([&] { return listings() > before || !session.clientRunning(); }, step()) &&
               listings() > before;
    }

    // Starts the program and waits until the widget is drawn with the company library's
    // colour selected in its list.
    ::testing::AssertionResult openWidget(const std::filesystem::path& startIn = {})
    {
        ProgramStart how;
        how.serverConfig = R"({"server_build": "7C001"})";
        if (auto prepared = session.prepare(how); !prepared)
            return prepared;
        {
            // The file chooser opens in the folder the program starts in.
            const std::filesystem::path here = std::filesystem::current_path();
            if (!startIn.empty())
                std::filesystem::current_path(startIn);
            session.startClient({}, "/ZevozOdidir/widget.html?name=colorsOnly");
            std::filesystem::current_path(here);
        }
        if (!pointer.ok())
            return ::testing::AssertionFailure() << "no XTest";
        const auto listShown = [&] {
            const std::string found = windowNamed(kTitle);
            shot = found.empty() ? std::nullopt : takeWindowScreenshot(found, session.root() / "widget.xwd");
            return (shot && count(*shot, {20, rowY(0) - 8, 800, rowY(0) + 8}, &isSelectionBlue) > 5000) ||
                   !session.clientRunning();
        };
        if (!shell_test::waitUntil(listShown, step()))
            return ::testing::AssertionFailure()
                   << "no list drawn\n"
                   << session.server().get("/__test/calls?kind=ws") << session.clientErrors();
        if (!session.clientRunning())
            return ::testing::AssertionFailure() << session.clientErrors();
        window = windowNamed(kTitle);
        return ::testing::AssertionSuccess();
    }

    // Clicks the combo at `at` until its list shows, a step at most: a click the widget did
    // not take (built anew as an answer came in) is made again.
    template <class Shown>
    bool openCombo(const Point& at, Shown listShown)
    {
        return shell_test::waitUntil(
            [&] {
                return listShown() ||
                       (pointer.click(window, at.x, at.y) && shell_test::waitUntil(listShown, std::chrono::seconds(3)));
            },
            step());
    }

    // The first row chosen, its menu opened with the right button and "Remove Color" chosen:
    // the question window once it is open, empty when none came. The menu is opened once the
    // choice has asked the server for the colour's Lab: a query still on its way when the
    // removal goes out can reach the server after it, fail on the colour removed, and the
    // page's alert about it then holds the program until it is answered. The entry is
    // clicked once the menu is drawn under it: a right press the program took before it could
    // draw (a busy machine) is made again, and each press opens the menu anew.
    std::string askToRemove()
    {
        const size_t labsBefore = session.timesAsked("S_APIGetColorLAB");
        if (!pointer.click(window, kRowX, rowY(0)) ||
            !shell_test::waitUntil(
                [&] { return session.timesAsked("S_APIGetColorLAB") > labsBefore || !session.clientRunning(); },
                step()))
            return {};
        PressAgain press(10s);
        const bool drawn = shell_test::waitUntil(
            [&] {
                if (press.take())
                    pointer.click(window, kRowX, rowY(0), 3);
                shot = takeWindowScreenshot(window, session.root() / "widget.xwd");
                return (shot && widgets::menuEntriesShown(*shot, kRowX, rowY(0)) >= 1) || !session.clientRunning();
            },
            step());
        if (!drawn || !session.clientRunning() || !pointer.click(window, kRowX + 60, widgets::menuEntryY(rowY(0), 0)))
            return {};
        return waitForQuestion("Remove Color", step());
    }

    ProgramSession session;
    const CaseClock clock;
    ScreenPointer pointer;
    std::string window; // the widget's
    std::optional<Screenshot> shot;
};

TEST_F(ColorsWidgetProgram, OpensOnItsListsAsksForAColoursLabAndRemovesAColourOnlyAfterYes)
{
    ASSERT_TRUE(openWidget());
    EXPECT_LT(count(*shot, {0, 0, shot->width, shot->height}, &isWheelWhite), 20000) << "the colour wheel is shown";

    // The shared pass, then the company's, then the preferences.
    const std::string calls = session.server().get("/__test/calls?kind=ws");
    const size_t shared = calls.find("\"S_APIGetSpotColorLibrariesXML\", \"args\": {\"companyId\": 0,");
    const size_t company = calls.find("\"S_APIGetSpotColorLibrariesXML\", \"args\": {\"companyId\": 1,");
    const size_t prefs = calls.find("\"S_getServerPrefs\"");
    ASSERT_NE(shared, std::string::npos) << calls;
    ASSERT_NE(company, std::string::npos) << calls;
    EXPECT_LT(shared, company);
    EXPECT_LT(company, prefs);
    EXPECT_EQ(session.timesAsked("S_APIGetSpotColorLibrariesXML"), 2u);

    // Choosing the colour (after another row moved the selection away: "[Edit Color...]"
    // shows the wheel, CANCEL goes back) asks the server for its Lab.
    ASSERT_TRUE(pointer.click(window, kRowX, rowY(3)));
    ASSERT_TRUE(shell_test::waitUntil(
        [&] {
            shot = takeWindowScreenshot(window, session.root() / "widget.xwd");
            return shot && count(*shot, {0, 0, shot->width, shot->height}, &isWheelWhite) > 50000;
        },
        step()))
        << "no wheel for [Edit Color...]";
    ASSERT_TRUE(pointer.click(window, shot->width - 120 + 40, shot->height - 25 + 11)) << "CANCEL";
    ASSERT_TRUE(shell_test::waitUntil(
        [&] {
            shot = takeWindowScreenshot(window, session.root() / "widget.xwd");
            return shot && count(*shot, {0, 0, shot->width, shot->height}, &isWheelWhite) < 20000;
        },
        step()))
        << "the wheel stayed";
    ASSERT_TRUE(pointer.click(window, kRowX, rowY(0)));
    ASSERT_TRUE(shell_test::waitUntil([&] { return session.timesAsked("S_APIGetColorLAB") >= 1; }, step()))
        << session.server().get("/__test/calls?kind=ws") << session.clientErrors();
    const std::string lab = session.server().get("/__test/calls?kind=ws");
    EXPECT_NE(lab.find("\"libraryPath\": \"1/Sample Company Spots__colorLib\""), std::string::npos) << lab;
    EXPECT_NE(lab.find("\"colorName\": \"Sample Red\""), std::string::npos) << lab;

    // The row's menu has "Remove Color"; the question comes first. No sends nothing; Yes
    // removes it.
    const std::string library = "Sample Company Spots__colorLib";
    ASSERT_NE(libraryColours(session, library).find("Sample Red"), std::string::npos);
    struct Answer {
        const char* name;
        bool yes;
        size_t removals; // the removals asked for after the answer
    };
    const Answer answers[] = {{"No", false, 0}, {"Yes", true, 1}};
    for (const Answer& answer : answers) {
        SCOPED_TRACE(answer.name);
        const std::string question = askToRemove();
        ASSERT_FALSE(question.empty()) << "no question\n" << session.clientErrors();
        EXPECT_EQ(session.timesAsked("S_APIRemoveColorFromColorLibrary"), answer.removals - (answer.yes ? 1 : 0));
        ASSERT_TRUE(answerQuestion(pointer, question, answer.yes));
        ASSERT_TRUE(shell_test::waitUntil([&] { return waitForQuestion("Remove Color", 0ms).empty(); }, step()))
            << "the question stayed open";
        ASSERT_TRUE(shell_test::waitUntil(
            [&] { return session.timesAsked("S_APIRemoveColorFromColorLibrary") == answer.removals; }, step()));
        const bool gone = shell_test::waitUntil(
            [&] { return libraryColours(session, library).find("Sample Red") == std::string::npos; },
            answer.yes ? step() : 0ms);
        EXPECT_EQ(gone, answer.yes) << libraryColours(session, library);
        ASSERT_TRUE(session.clientRunning()) << session.clientErrors();
    }
    // After the removal the libraries are read again.
    EXPECT_TRUE(shell_test::waitUntil(
        [&] { return session.timesAsked("S_APIGetSpotColorLibrariesXML") > 2 || !session.clientRunning(); }, step()))
        << session.server().get("/__test/calls?kind=ws");
    EXPECT_TRUE(session.clientRunning()) << session.clientErrors();
}

// A removal the server refuses: the page's alert is shown in the program's own box, which
// the user dismisses; the colour stays, and the page goes on taking the widget's calls (the
// removal asked again goes through).
TEST_F(ColorsWidgetProgram, ARefusedRemovalIsToldAndTheWidgetGoesOn)
{
    ASSERT_TRUE(openWidget());
    const std::string library = "Sample Company Spots__colorLib";
    session.server().post("/__test/override",
                          R"({"op": "S_APIRemoveColorFromColorLibrary", "outcome": "failure", "times": 1})");
    std::string question = askToRemove();
    ASSERT_FALSE(question.empty()) << "no question\n" << session.clientErrors();
    ASSERT_TRUE(answerQuestion(pointer, question, true));
    const std::string alert = waitForQuestion("Lumivane Client", step());
    ASSERT_FALSE(alert.empty()) << "the failure was not told\n"
                                << session.server().get("/__test/calls?kind=ws") << session.clientErrors();
    EXPECT_EQ(session.timesAsked("S_APIRemoveColorFromColorLibrary"), 1u);
    EXPECT_NE(libraryColours(session, library).find("Sample Red"), std::string::npos);
    // Its OK is the rightmost button.
    ASSERT_TRUE(answerQuestion(pointer, alert, false));
    ASSERT_TRUE(shell_test::waitUntil([&] { return waitForQuestion("Lumivane Client", 0ms).empty(); }, step()))
        << "the alert stayed open";

    const size_t listedBefore = listings();
    question = askToRemove();
    ASSERT_FALSE(question.empty()) << "no question after the failure\n" << session.clientErrors();
    ASSERT_TRUE(answerQuestion(pointer, question, true));
    EXPECT_TRUE(shell_test::waitUntil(
        [&] { return libraryColours(session, library).find("Sample Red") == std::string::npos; }, step()))
        << session.server().get("/__test/calls?kind=ws");
    EXPECT_EQ(session.timesAsked("S_APIRemoveColorFromColorLibrary"), 2u);
    EXPECT_TRUE(listedAgain(listedBefore)) << "the libraries were not read again after the removal";
    EXPECT_TRUE(session.clientRunning()) << session.clientErrors();
}

// The server administrator's view lists every company, "Smith, Inc." among them, its name
// as the server gave it; choosing it asks for that company's libraries and lists them, its
// colour asked for its Lab in that company's library.
TEST_F(ColorsWidgetProgram, TheAdministratorChoosesSmithIncAndItsLibraryIsListed)
{
    ASSERT_TRUE(openWidget());
    // A library of Smith, Inc.'s, with one colour, made on the server beforehand.
    session.server().post("/__test/ws",
                          R"({"op": "S_CreateColorLibrary", "args": {"libraryName": "3/Smith Spots__colorLib"}})");
    session.server().post("/__test/ws", R"({"op": "S_APIAddLabColorToLibrary", "args": {"libraryPath":
        "3/Smith Spots__colorLib", "colorDef": "Smith Blue[40,10,-50]"}})");
    ASSERT_NE(libraryColours(session, "Smith Spots__colorLib").find("Smith Blue"), std::string::npos);

    // SERVER ADMIN, at the widget's lower left: the view of all companies, from the shared
    // libraries.
    const size_t listedBefore = listings();
    ASSERT_TRUE(pointer.click(window, 16, shot->height - 14));
    ASSERT_TRUE(listedAgain(listedBefore)) << session.server().get("/__test/calls?kind=ws");
    // The combo opens on its rows, "Shared" the selected first (clicked again while the
    // widget, built anew for the view, did not take the click).
    const auto companiesOpen = [&] {
        shot = takeWindowScreenshot(window, session.root() / "widget.xwd");
        return shot && count(*shot, {440, kFirstCompany - 8, 820, kFirstCompany + 8}, &isSelectionBlue) > 3000;
    };
    ASSERT_TRUE(openCombo(kCompanies, companiesOpen)) << "the companies did not open";
    // "Shared", the user's company, "Second Studio", then "Smith, Inc.". The row is clicked
    // only while the list shows: a list closed under the click (the widget built anew as
    // an answer came in) is opened again.
    const auto smithAsked = [&] {
        return session.server()
                   .get("/__test/calls?kind=ws")
                   .find(R"("S_APIGetSpotColorLibrariesXML", "args": {"companyId": 3,)") != std::string::npos;
    };
    ASSERT_TRUE(shell_test::waitUntil(
        [&] {
            if (smithAsked())
                return true;
            if (!companiesOpen() &&
                !(pointer.click(window, kCompanies.x, kCompanies.y) && shell_test::waitUntil(companiesOpen, 10s)))
                return false;
            return pointer.click(window, kCompanies.x - 100, kFirstCompany + kRowPitch * 3 - 2) &&
                   shell_test::waitUntil(smithAsked, 10s);
        },
        step()))
        << session.server().get("/__test/calls?kind=ws");
    // The list shows the library's colour first, its swatch where the action row's
    // selection was.
    ASSERT_TRUE(shell_test::waitUntil(
        [&] {
            shot = takeWindowScreenshot(window, session.root() / "widget.xwd");
            return shot && count(*shot, {20, rowY(0) - 8, 66, rowY(0) + 8}, &isSelectionBlue) < 50 &&
                   count(*shot, {100, rowY(0) - 8, 800, rowY(0) + 8}, &isSelectionBlue) > 5000;
        },
        step()))
        << "the company's library is not listed";
    ASSERT_TRUE(pointer.click(window, kRowX, rowY(0)));
    EXPECT_TRUE(shell_test::waitUntil(
        [&] {
            return session.server()
                       .get("/__test/calls?kind=ws")
                       .find(R"("libraryPath": "3/Smith Spots__colorLib", "colorName": "Smith Blue")") !=
                   std::string::npos;
        },
        step()))
        << session.server().get("/__test/calls?kind=ws");
    EXPECT_TRUE(session.clientRunning()) << session.clientErrors();
}

// A new library: "[New Library...]", last in the libraries combo for the user's company,
// opens the name box; the name typed and CREATE make the library on the server, in the
// user's company, and the libraries are read again.
TEST_F(ColorsWidgetProgram, ANewLibraryNamedInItsBoxIsMadeOnTheServer)
{
    ASSERT_TRUE(openWidget());
    // The combo's rows open below it: the company's library, then "[New Library...]".
    const auto librariesOpen = [&] {
        shot = takeWindowScreenshot(window, session.root() / "widget.xwd");
        // The selected first row's blue above the list's top.
        return shot && count(*shot, {440, kFirstLibrary - 9, 820, kFirstLibrary - 3}, &isSelectionBlue) > 1500;
    };
    ASSERT_TRUE(openCombo(kLibraries, librariesOpen)) << "the libraries did not open";
    ASSERT_TRUE(pointer.click(window, kLibraries.x - 100, kFirstLibrary + kRowPitch - 2));

    // The name box, in the window's middle: its field, then CREATE below it on the right.
    const int middleX = shot->width / 2, middleY = shot->height / 2;
    std::string input = pointer.waitForTextInput(window, 5s);
    for (int attempt = 0; input.empty() && attempt < 5; ++attempt) {
        pointer.click(window, middleX, middleY - 6);
        input = pointer.waitForTextInput(window, 5s);
    }
    ASSERT_FALSE(input.empty()) << "the name field never took the keyboard\n" << session.clientErrors();
    ASSERT_TRUE(typeSeen(pointer, input, "Proof Spots", session.root() / "field.xwd"));
    ASSERT_TRUE(pointer.type("\n"));
    ASSERT_TRUE(shell_test::waitUntil([&] { return pointer.windowUnderPointer() != input; }, step()))
        << "the field stayed open";
    const size_t listedBefore = listings();
    ASSERT_TRUE(pointer.click(window, middleX + 100, middleY + 41)) << "CREATE";
    ASSERT_TRUE(shell_test::waitUntil([&] { return session.timesAsked("S_CreateColorLibrary") == 1; }, step()))
        << session.server().get("/__test/calls?kind=ws") << session.clientErrors();
    const std::vector<std::string> created = recordedCalls(session, "ws", "S_CreateColorLibrary");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_NE(created[0].find(R"("libraryName": "1/Proof Spots__colorLib")"), std::string::npos) << created[0];
    EXPECT_EQ(libraryColours(session, "Proof Spots__colorLib"), "[]");
    EXPECT_TRUE(listedAgain(listedBefore)) << "the libraries were not read again";
    EXPECT_TRUE(session.clientRunning()) << session.clientErrors();
}

// "[Add Color File...]" opens the file chooser; the colour file chosen there is uploaded
// and imported into the selected library on the server, and the libraries are read again.
TEST_F(ColorsWidgetProgram, AColourFileChosenInTheChooserIsImportedIntoTheLibrary)
{
    const std::filesystem::path local = session.root() / "colourFiles";
    std::filesystem::create_directories(local);
    std::ofstream(local / "Press Colours.cxf")
        << R"(<?xml version="1.0" encoding="UTF-8"?><cc:CxF xmlns:cc="http://colorexchangeformat.com/CxF3-core">)"
           R"(<cc:Resources><cc:ObjectCollection><cc:Object Name="Press Blue" ObjectType="Standard"/>)"
           R"(</cc:ObjectCollection></cc:Resources></cc:CxF>)";
    ASSERT_TRUE(openWidget(local));
    const size_t listedBefore = listings();
    ASSERT_TRUE(pointer.click(window, kRowX, rowY(1)));
    ASSERT_TRUE(chooseInOpenPanel(session, pointer, "Press Colours.cxf", step()));
    ASSERT_TRUE(shell_test::waitUntil([&] { return session.timesAsked("S_APIImportColorLibrary") == 1; }, step()))
        << session.server().get("/__test/calls?kind=ws") << session.clientErrors();
    EXPECT_GE(session.timesAsked("S_APIUploadColorFileChunk"), 1u);
    const std::vector<std::string> imported = recordedCalls(session, "ws", "S_APIImportColorLibrary");
    ASSERT_EQ(imported.size(), 1u);
    EXPECT_NE(imported[0].find("Press Colours.cxf"), std::string::npos) << imported[0];
    EXPECT_NE(imported[0].find("Sample Company Spots__colorLib"), std::string::npos) << imported[0];
    EXPECT_NE(session.server().get("/__test/state").find("Press Colours.cxf"), std::string::npos)
        << "the server has no record of the import";
    EXPECT_TRUE(listedAgain(listedBefore)) << "the libraries were not read again";
    EXPECT_TRUE(session.clientRunning()) << session.clientErrors();
}

// "[Add Color As Lab...]" opens the Lab window over the widget: the colour's name typed,
// its L, a and b typed over the ones it showed, and ADD put the colour into the library on
// the server with those values (the window's "Append LAB values" starts on, so the name
// carries them too).
TEST_F(ColorsWidgetProgram, AColourTypedInTheLabWindowIsAddedToTheLibrary)
{
    ASSERT_TRUE(openWidget());
    ASSERT_TRUE(pointer.click(window, kRowX, rowY(2)));
    // The window comes up in the widget's middle, the keyboard in its name field.
    std::string lab;
    ASSERT_TRUE(shell_test::waitUntil(
        [&] {
            if (!pointer.moveTo(window, 425, 350))
                return false;
            lab = pointer.windowUnderPointer();
            return !lab.empty() && lab != window;
        },
        step()))
        << "no Lab window\n"
        << session.clientErrors();
    const auto g = pointer.geometry(lab);
    ASSERT_TRUE(g);
    // Its controls are laid out for 510 × 270 and scaled to the window.
    const double scale = g->width / 510.0;
    ASSERT_TRUE(pointer.click(lab, int(240 * scale), int(94 * scale)));
    ASSERT_TRUE(typeSeen(pointer, lab, "Press Blue", session.root() / "lab.xwd"));
    // Each value field clicked near its right end and its text taken back before the value.
    struct Field {
        int rightX;
        const char* value;
    };
    for (const Field& field : {Field{150, "40"}, Field{280, "10"}, Field{410, "-50"}}) {
        SCOPED_TRACE(field.value);
        ASSERT_TRUE(pointer.click(lab, int(field.rightX * scale), int(151 * scale)));
        ASSERT_TRUE(pointer.type("\b\b\b\b\b\b\b\b"));
        ASSERT_TRUE(typeSeen(pointer, lab, field.value, session.root() / "lab.xwd"));
    }
    ASSERT_TRUE(pointer.click(lab, int(405 * scale), int(238 * scale))) << "ADD";
    ASSERT_TRUE(shell_test::waitUntil([&] { return session.timesAsked("S_APIAddLabColorToLibrary") == 1; }, step()))
        << session.server().get("/__test/calls?kind=ws") << session.clientErrors();
    const std::vector<std::string> added = recordedCalls(session, "ws", "S_APIAddLabColorToLibrary");
    ASSERT_EQ(added.size(), 1u);
    EXPECT_NE(added[0].find(R"("libraryPath": "1/Sample Company Spots__colorLib")"), std::string::npos) << added[0];
    EXPECT_NE(added[0].find(R"("colorDef": "Press Blue = 40 10 -50[40,10,-50]")"), std::string::npos) << added[0];
    EXPECT_TRUE(shell_test::waitUntil(
        [&] {
            return session.server()
                       .get("/__test/state")
                       .find(R"("Sample Company Spots__colorLib": {"colors": [["Sample Red", 48.0, 68.0, 48.0], )"
                             R"(["Press Blue = 40 10 -50", 40.0, 10.0, -50.0]])") != std::string::npos;
        },
        step()))
        << session.server().get("/__test/state");
    EXPECT_TRUE(session.clientRunning()) << session.clientErrors();
}

} // namespace
