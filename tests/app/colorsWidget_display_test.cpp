// The real program on the test proof server's widget page for "colorsOnly": the colour-library
// widget opens on its lists (the colour wheel hidden until a colour is edited) after asking
// for the shared libraries and the user's company's; a colour chosen in the list is asked for
// its Lab; removing a colour asks first, sends nothing on No and removes it from the server on
// Yes.
#include "app/programScreen.h"

#include <gtest/gtest.h>

#include <chrono>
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

TEST(ColorsWidgetProgram, OpensOnItsListsAsksForAColoursLabAndRemovesAColourOnlyAfterYes)
{
    ProgramSession session("colorsWidget");
    // A server that answers Lab queries.
    ProgramStart how;
    how.serverConfig = R"({"server_build": "7C001"})";
    ASSERT_TRUE(session.prepare(how));
    const CaseClock clock(600s);
    const auto step = [&] { return std::min<std::chrono::milliseconds>(150s, clock.remaining()); };
    session.startClient({}, "/ZevozOdidir/widget.html?name=colorsOnly");
    ScreenPointer pointer;
    ASSERT_TRUE(pointer.ok());

    // The widget is drawn with the company library's colour selected in its list, the
    // wheel's white nowhere.
    std::optional<Screenshot> shot;
    const auto listShown = [&] {
        const std::string window = windowNamed(kTitle);
        shot = window.empty() ? std::nullopt : takeWindowScreenshot(window, session.root() / "widget.xwd");
        return (shot && count(*shot, {20, rowY(0) - 8, 800, rowY(0) + 8}, &isSelectionBlue) > 5000) ||
               !session.clientRunning();
    };
    ASSERT_TRUE(shell_test::waitUntil(listShown, step()))
        << "no list drawn\n"
        << session.server().get("/__test/calls?kind=ws") << session.clientErrors();
    ASSERT_TRUE(session.clientRunning()) << session.clientErrors();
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
    const std::string window = windowNamed(kTitle);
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
    const auto askToRemove = [&]() -> std::string {
        if (!pointer.click(window, kRowX, rowY(0)) || !pointer.click(window, kRowX, rowY(0), 3) ||
            !pointer.click(window, kRowX + 60, rowY(0) + 16))
            return {};
        return waitForQuestion("Remove Color", step());
    };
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

} // namespace
