// The sign-offs panel in the real program against the test proof server: opened as the
// remembered side panel, its "+" opens the entry form; "Approved" chosen in the status
// list, a comment and the user's password typed into the form's fields and Done pressed
// make the server record one approval of the sample image with that comment; a wrong
// password is refused with "Invalid Password" and nothing is sent. When the page then
// closes the proof, the viewer tells it the proof's sign-offs changed: closeProof(101,1).
// The program's quit with the proof open tells the page the same. When the page never
// brings the new sign-off's id, the viewer gives it up after the time-out.
#include "app/programScreen.h"

#include "support/waitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

using namespace std::chrono_literals;
using namespace screen_test;
using namespace screen_test::signoffs;

namespace {

constexpr auto kCaseLimit = 180s;
// The user's password on the server, and a comment, both with shifted characters.
constexpr const char* kUserPassword = "Pr00f&Sign!";
constexpr const char* kComment = "Colours OK, Pat!";
std::string passwordConfig(const std::string& more)
{
    return std::string(R"({"user_password": ")") + kUserPassword +
           R"(", "signoff_rights": {"CanBypassPasswordForSignoff": false})" + more + "}";
}

// The sample image alone, or with its RGB twin listed: with all files on (the sample
// role may sign off all files), one approval per image.
struct ProofCase {
    const char* name;
    const char* serverConfig;
    int images;
};
void PrintTo(const ProofCase& c, std::ostream* out) { *out << c.name; }

class SignoffsPanelOnScreen : public ::testing::TestWithParam<ProofCase> {};

TEST_P(SignoffsPanelOnScreen, AnApprovalFromTheFormReachesTheServer)
{
    const CaseClock clock(kCaseLimit);
    ProgramSession session("signoffsPanel");
    ScreenPointer pointer;
    ASSERT_TRUE(
        openViewer(session, pointer, wideGamutStart("signoffs", passwordConfig(GetParam().serverConfig)), clock));

    // The header draws its "+" over the dark grey: the button is seen before it is used.
    std::optional<Screenshot> shot;
    EXPECT_TRUE(shell_test::waitUntil(
                    [&] {
                        shot = session.screenshot();
                        return (shot && panelHeader::addButtonDrawn(*shot)) || !session.clientRunning();
                    },
                    clock.remaining()) &&
                shot && panelHeader::addButtonDrawn(*shot))
        << "no \"+\" in the sign-offs panel's header\n"
        << session.clientErrors();

    SignoffForm form(session, pointer, clock);
    ASSERT_TRUE(form.fill(kComment, kUserPassword)) << session.clientErrors();
    // Done once: a second press could send a second sign-off.
    ASSERT_TRUE(form.click(kDoneBelowPassword));
    std::string state;
    const bool recorded = shell_test::waitUntil(
        [&] {
            state = session.server().get("/__test/state");
            return approvals(state) > 0 || !session.clientRunning();
        },
        clock.remaining());
    EXPECT_TRUE(recorded) << state << "\n" << session.clientErrors();
    // Every image's approval is made in the same Done: wait for the last of them.
    shell_test::waitUntil(
        [&] {
            state = session.server().get("/__test/state");
            return approvals(state) >= GetParam().images || !session.clientRunning();
        },
        clock.remaining());
    EXPECT_EQ(approvals(state), GetParam().images) << state << "\n" << session.clientErrors();
    EXPECT_NE(state.find("\"pageSignoff\""), std::string::npos);
    EXPECT_NE(state.find(kComment), std::string::npos) << state;
    EXPECT_FALSE(form.passwordWarningShown());

    // The page closes the proof (again each round: the id may still be on its way).
    std::string calls;
    const bool told = shell_test::waitUntil(
        [&] {
            calls = session.server().get("/__test/calls?kind=page");
            if (calls.find("\"closeProof\", \"args\": [101, 1]") != std::string::npos || !session.clientRunning())
                return true;
            session.server().post("/__test/push", R"({"calls": [["viewer_notifyCloseProof"]]})");
            return false;
        },
        clock.remaining());
    EXPECT_TRUE(told && calls.find("\"closeProof\", \"args\": [101, 1]") != std::string::npos)
        << calls << "\n"
        << session.clientErrors();
}

// A wrong password: Done shows "Invalid Password", keeps the form and sends nothing.
TEST(SignoffsPanelOnScreenPassword, AWrongPasswordIsRefusedAndNothingSent)
{
    const CaseClock clock(kCaseLimit);
    ProgramSession session("signoffsWrongPassword");
    ScreenPointer pointer;
    ASSERT_TRUE(openViewer(session, pointer, wideGamutStart("signoffs", passwordConfig("")), clock));

    SignoffForm form(session, pointer, clock);
    ASSERT_TRUE(form.fill(kComment, "Pr00f&Sign?")) << session.clientErrors();
    ASSERT_FALSE(form.passwordWarningShown());
    ASSERT_TRUE(form.click(kDoneBelowPassword));
    const bool refused = shell_test::waitUntil([&] { return form.passwordWarningShown() || !session.clientRunning(); },
                                               clock.remaining());
    EXPECT_TRUE(refused && session.clientRunning()) << session.clientErrors();
    EXPECT_EQ(session.server().get("/__test/calls?kind=page").find("\"appendImageNote\""), std::string::npos);
    EXPECT_EQ(approvals(session.server().get("/__test/state")), 0);

    // The field opened and closed with nothing typed keeps the warning; a key typed into it
    // hides the warning (its commit alone would not).
    using Row = SignoffForm::PasswordRow;
    std::string field = form.openField(kPasswordField, clock.remaining());
    ASSERT_FALSE(field.empty()) << "the password field never took the keyboard again";
    ASSERT_TRUE(pointer.type("\n"));
    EXPECT_EQ(form.passwordRowAfterEdit(field), Row::warning) << "the warning went without typing";
    field = form.openField(kPasswordField, clock.remaining());
    ASSERT_FALSE(field.empty()) << "the password field never took the keyboard again";
    ASSERT_TRUE(pointer.type("x\n"));
    EXPECT_EQ(form.passwordRowAfterEdit(field), Row::field) << "typing left the warning\n" << session.clientErrors();
    EXPECT_EQ(approvals(session.server().get("/__test/state")), 0);
}

// The image locked on the server after the sign-off: the lock check that follows the new
// sign-off's id locks the image, and the next "+" says "Image Locked" and opens no form. A
// check never answered, or answered by an HTML error page, leaves the image unlocked: the
// next "+" opens the form and a second approval goes out.
struct LockCase {
    const char* name;
    const char* checkAnswer; // the override of the check's answer; none for the server's own
    bool locked;
};
void PrintTo(const LockCase& c, std::ostream* out) { *out << c.name; }

class SignoffLockCheck : public ::testing::TestWithParam<LockCase> {};

TEST_P(SignoffLockCheck, TheCheckAfterTheIdDecidesTheNextPlus)
{
    const CaseClock clock(kCaseLimit);
    ProgramSession session("signoffsLockCheck");
    ProgramStart how;
    how.displayProfile = wideGamutDisplayProfile();
    how.serverConfig = passwordConfig("");
    how.lockedPanel = "signoffs";
    ASSERT_TRUE(session.prepare(how));
    if (GetParam().checkAnswer)
        ASSERT_FALSE(session.server()
                         .post("/__test/override", std::string(R"({"op": "checkImageIsLocked", "outcome": ")") +
                                                       GetParam().checkAnswer + "\"}")
                         .empty());
    session.startClient();
    ASSERT_TRUE(session.waitForViewerWindow(clock.remaining()));
    ScreenPointer pointer;
    ASSERT_TRUE(pointer.ok()) << "no X display with XTest";

    SignoffForm form(session, pointer, clock);
    ASSERT_TRUE(form.fill(kComment, kUserPassword)) << session.clientErrors();
    // The image is put on the server's locked list while the form is open: the viewer
    // learns it only from the check after the id.
    ASSERT_FALSE(session.server().post("/__test/config", R"({"locked_images": [2001]})").empty());
    std::string state;
    ASSERT_TRUE(form.click(kDoneBelowPassword));
    ASSERT_TRUE(shell_test::waitUntil(
                    [&] {
                        state = session.server().get("/__test/state");
                        return approvals(state) > 0 || !session.clientRunning();
                    },
                    clock.remaining()) &&
                approvals(state) == 1)
        << state << "\n"
        << session.clientErrors();
    const auto checked = [&] {
        return session.server().get("/__test/calls?kind=page").find("\"checkImageIsLocked\"") != std::string::npos;
    };
    ASSERT_TRUE(shell_test::waitUntil([&] { return checked() || !session.clientRunning(); }, clock.remaining()) &&
                checked())
        << "no lock check after the id\n"
        << session.server().get("/__test/calls?kind=page");

    if (GetParam().locked) {
        // The answer reaches the viewer (the main process has taken it, not only the
        // browser side passed it on); then "+" shows the notice.
        ASSERT_TRUE(
            shell_test::waitUntil(
                [&] { return callsTaken(session, "viewer_setImageLockedCallback") > 0 || !session.clientRunning(); },
                clock.remaining()) &&
            session.clientRunning())
            << session.clientErrors();
        ASSERT_TRUE(form.click(kSteps[0]));
        const bool noticed = shell_test::waitUntil([&] { return form.imageLockedShown() || !session.clientRunning(); },
                                                   clock.remaining());
        EXPECT_TRUE(noticed && session.clientRunning()) << "no \"Image Locked\"\n" << session.clientErrors();
        EXPECT_EQ(approvals(session.server().get("/__test/state")), 1);
        return;
    }
    // Unlocked: the form opens again and a second approval goes out.
    ASSERT_TRUE(form.fill(kComment, kUserPassword)) << session.clientErrors();
    ASSERT_TRUE(form.click(kDoneBelowPassword));
    const bool second = shell_test::waitUntil(
        [&] {
            state = session.server().get("/__test/state");
            return approvals(state) > 1 || !session.clientRunning();
        },
        clock.remaining());
    EXPECT_TRUE(second && approvals(state) == 2) << state << "\n" << session.clientErrors();
}

INSTANTIATE_TEST_SUITE_P(Answers, SignoffLockCheck,
                         ::testing::Values(LockCase{"LockedOnTheServer", nullptr, true},
                                           LockCase{"CheckUnanswered", "silent", false},
                                           LockCase{"CheckAnsweredByAnHtmlPage", "html", false}),
                         [](const ::testing::TestParamInfo<LockCase>& info) { return std::string(info.param.name); });

// The page does not bring the new sign-off's id (appendImageNote answered with nothing, or
// failing with an alert): the sign-off stays, the user is told that it is not saved yet, and
// it is sent again once its late id can no longer come; the server then has it, once.
std::string overrideFor(const std::string& outcome)
{
    return "{\"op\": \"appendImageNote\", \"outcome\": \"" + outcome + "\", \"times\": 1}";
}

class SignoffIdNeverComes : public ::testing::TestWithParam<const char*> {};

TEST_P(SignoffIdNeverComes, TheSignoffIsKeptAndSentAgainUntilTheServerHasIt)
{
    const CaseClock clock(kCaseLimit);
    ProgramSession session("signoffsNoId");
    ProgramStart how;
    how.displayProfile = wideGamutDisplayProfile();
    how.lockedPanel = "signoffs";
    ASSERT_TRUE(session.prepare(how));
    ASSERT_FALSE(session.server().post("/__test/override", overrideFor(GetParam())).empty());
    session.startClient();
    ASSERT_TRUE(session.waitForViewerWindow(clock.remaining()));
    ScreenPointer pointer;
    ASSERT_TRUE(pointer.ok()) << "no X display with XTest";

    // "Approved" chosen and Done pressed once (a second press would send a second
    // sign-off) until the sign-off has been sent; then the wait.
    SignoffForm form(session, pointer, clock);
    ASSERT_TRUE(form.chooseApproved()) << session.clientErrors();
    ASSERT_TRUE(form.click(kSteps[3]));
    ASSERT_TRUE(shell_test::waitUntil(
        [&] {
            return session.server().get("/__test/calls?kind=page").find("\"appendImageNote\"") != std::string::npos ||
                   !session.clientRunning();
        },
        clock.remaining()));
    // A page that fails the call tells it: the program shows the page's alert in its own
    // box, which the user closes once it is on the screen (the program draws nothing else
    // while the box is up, the red notice below included).
    if (std::string(GetParam()) == "failure") {
        const std::string told = waitForQuestion("Lumivane Client", clock.remaining());
        ASSERT_FALSE(told.empty()) << "the failure was not told\n" << session.clientErrors();
        ASSERT_TRUE(answerQuestion(pointer, told, false));
        ASSERT_TRUE(shell_test::waitUntil([&] { return !windowViewable(told); }, clock.remaining()))
            << "the box stayed up after its answer\n"
            << session.clientErrors();
    }
    // The user is told, in the red notice by the pointer.
    const auto redNotice = [](const Screenshot& s) {
        return share(s, {0, 0, s.width, s.height}, [](const Rgb& p) {
                   return p.r > 240 && std::abs(int(p.g) - 102) < 14 && std::abs(int(p.b) - 102) < 14;
               }) > 0.0005;
    };
    bool shown = false;
    const bool told = shell_test::waitUntil(
        [&] {
            const auto shot = session.screenshot();
            shown = shown || (shot && redNotice(*shot));
            return (shown && session.clientErrors().find("told: The sign-off is not saved yet") != std::string::npos) ||
                   !session.clientRunning();
        },
        clock.remaining());
    EXPECT_TRUE(told && session.clientRunning()) << "shown: " << shown << "\n" << session.clientErrors();
    EXPECT_EQ(approvals(session.server().get("/__test/state")), 0);
    // Sent again, and this time the server answers: it has the sign-off once.
    const bool saved = shell_test::waitUntil(
        [&] { return approvals(session.server().get("/__test/state")) > 0 || !session.clientRunning(); },
        clock.remaining());
    EXPECT_TRUE(saved && session.clientRunning())
        << session.server().get("/__test/calls?kind=page") << session.clientErrors();
    EXPECT_TRUE(shell_test::waitUntil(
        [&] {
            return session.clientErrors().find("told: The sign-off is saved") != std::string::npos ||
                   !session.clientRunning();
        },
        clock.remaining()));
    EXPECT_EQ(approvals(session.server().get("/__test/state")), 1);
}

// A sign-off made, then the program quits with the proof still open: on SIGTERM (a log-out
// sends it), at the page's request, or with the browser's window closed by the user. The page
// is told that the proof's sign-offs changed, closeProof(101,1), before the program ends, as
// when it closes the proof itself. The quit closed the page's browser with the viewer left
// open, and the viewer's close, which tells the page, never ran.
TEST(SignoffsPanelAtQuit, ThePageIsToldOfTheSignoffBeforeTheProgramEnds)
{
    enum class Quit { sigterm, pageAsks, browserWindowClosed };
    const struct {
        const char* name;
        const char* session;
        Quit quit;
    } cases[] = {
        {"SIGTERM", "signoffThenSigterm", Quit::sigterm},
        {"the page asks to quit", "signoffThenPageQuits", Quit::pageAsks},
        {"the browser's window closed", "signoffThenBrowserClosed", Quit::browserWindowClosed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CaseClock clock(kCaseLimit);
        ProgramSession session(c.session);
        ScreenPointer pointer;
        ASSERT_TRUE(
            openViewer(session, pointer, wideGamutStart("signoffs", passwordConfig(R"(, "push_calls": true)")), clock));
        SignoffForm form(session, pointer, clock);
        ASSERT_TRUE(form.fill(kComment, kUserPassword)) << session.clientErrors();
        ASSERT_TRUE(form.click(kDoneBelowPassword));
        // The lock check follows the new sign-off's id: the viewer holds the id by then.
        const auto checked = [&] {
            return session.server().get("/__test/calls?kind=page").find("\"checkImageIsLocked\"") != std::string::npos;
        };
        ASSERT_TRUE(shell_test::waitUntil([&] { return checked() || !session.clientRunning(); }, clock.remaining()) &&
                    checked())
            << "no lock check after the sign-off\n"
            << session.server().get("/__test/calls?kind=page") << session.clientErrors();

        if (c.quit == Quit::sigterm)
            session.client().signal(SIGTERM);
        else if (c.quit == Quit::pageAsks)
            ASSERT_FALSE(session.server().post("/__test/push", R"({"calls": [["quitBrowserApp"]]})").empty());
        else
            ASSERT_TRUE(pointer.askToClose(windowNamed("Lumivane Client")));
        EXPECT_EQ(session.client().wait(90s), 0) << session.clientErrors();
        const std::string calls = session.server().get("/__test/calls?kind=page");
        EXPECT_NE(calls.find("\"closeProof\", \"args\": [101, 1]"), std::string::npos)
            << "the page was not told of the sign-off\n"
            << calls << "\n"
            << session.clientErrors();
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, SignoffIdNeverComes, ::testing::Values("missing", "failure"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

INSTANTIATE_TEST_SUITE_P(Proofs, SignoffsPanelOnScreen,
                         ::testing::Values(ProofCase{"OneImage", R"(, "push_calls": true)", 1},
                                           ProofCase{"WithTheRgbTwin",
                                                     R"(, "push_calls": true, "list_rgb_image": true)", 2}),
                         [](const ::testing::TestParamInfo<ProofCase>& info) { return std::string(info.param.name); });

} // namespace
