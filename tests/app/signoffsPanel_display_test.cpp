// The sign-offs panel in the real program against the test proof server: opened as the
// remembered side panel, its "+" opens the entry form; "Approved" chosen in the status
// list, a comment and the user's password typed into the form's fields and Done pressed
// make the server record one approval of the sample image with that comment; a wrong
// password is refused with "Invalid Password" and nothing is sent. When the page then
// closes the proof, the viewer tells it the proof's sign-offs changed: closeProof(101,1).
// When the page never brings the new sign-off's id, the viewer gives it up after the
// time-out.
#include "app/programScreen.h"

#include "support/waitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

using namespace std::chrono_literals;
using namespace screen_test;

namespace {

constexpr auto kCaseLimit = 180s;
constexpr int kPanelWidth = 450;

// Points of the panel's header and form, from the panel's left edge and the window's top:
// the "+" button, the status list's label box, its "Approved" item (the second, below the
// empty one) and Done (the form's rows: status, comments, all files, then the buttons).
struct Step {
    const char* what;
    int x, y;
};
constexpr Step kSteps[] = {
    {"+", 26, 100},
    {"status list", 219, 142},
    {"Approved", 219, 190},
    {"Done", 395, 266},
};

// The form with its password row (the role may not skip the password): the comments and
// password fields, Done below them, and the box of the password's warning (right and
// bottom exclusive).
constexpr Step kOpenForm[] = {kSteps[0], kSteps[1], kSteps[2]};
constexpr Step kCommentsField{"comments", 250, 180};
constexpr Step kPasswordField{"password", 250, 234};
constexpr Step kDoneBelowPassword{"Done", 395, 304};
constexpr Box kPasswordWarning{130, 229, 266, 236};

// The user's password on the server, and a comment, both with shifted characters.
constexpr const char* kUserPassword = "Pr00f&Sign!";
constexpr const char* kComment = "Colours OK, Pat!";
std::string passwordConfig(const std::string& more)
{
    return std::string(R"({"user_password": ")") + kUserPassword +
           R"(", "signoff_rights": {"CanBypassPasswordForSignoff": false})" + more + "}";
}

// The columns of a field's window that show marks of text (glyphs, a secret field's
// bullets): dark pixels on the field's light ground. None while the window is not drawn
// yet (an undrawn window is black).
int markedColumns(const Screenshot& shot)
{
    const auto light = std::count_if(shot.pixels.begin(), shot.pixels.end(), [](const Rgb& p) {
        return std::min({p.r, p.g, p.b}) > 150;
    });
    if (light * 2 < std::ssize(shot.pixels))
        return 0;
    int columns = 0;
    for (int x = 0; x < shot.width; ++x)
        for (int y = 0; y < shot.height; ++y) {
            const Rgb& p = shot.at(x, y);
            if (std::max({p.r, p.g, p.b}) < 100) {
                ++columns;
                break;
            }
        }
    return columns;
}

// The sign-off form of one session, used as a user uses it: clicks at points of the
// panel, and text typed into the field a click opened.
class SignoffForm {
public:
    SignoffForm(ProgramSession& session, ScreenPointer& pointer, const CaseClock& clock)
        : mSession(session), mPointer(pointer), mClock(clock)
    {}

    bool click(const Step& step)
    {
        // A screenshot first: it paces the clicks and is kept for a failure.
        auto shot = mSession.screenshot();
        return shot && mPointer.click(viewerWindow(), shot->width - kPanelWidth + step.x, step.y);
    }

    // The text-input window a click at the field opened, once it is over the field and
    // holds the keyboard focus; empty when none came within the limit.
    std::string openField(const Step& field, std::chrono::milliseconds limit)
    {
        if (!click(field))
            return {};
        return mPointer.waitForTextInput(viewerWindow(), std::min(limit, mClock.remaining()));
    }

    // Types the text into the field's window and waits until the field shows a mark for
    // each character; then Return, which commits the text and closes the window.
    ::testing::AssertionResult typeInto(const std::string& window, const std::string& text)
    {
        if (!mPointer.type(text))
            return ::testing::AssertionFailure() << "no keys for \"" << text << "\"";
        const int marks = int(std::count_if(text.begin(), text.end(), [](char c) { return c != ' '; }));
        int shown = 0;
        const bool visible = lumivane_test::waitUntil(
            [&] {
                auto shot = takeWindowScreenshot(window, mSession.root() / "field.xwd");
                shown = shot ? markedColumns(*shot) : 0;
                return shown >= marks;
            },
            mClock.remaining());
        if (!visible)
            return ::testing::AssertionFailure() << "the field shows " << shown << " marks of " << marks;
        if (!mPointer.type("\n"))
            return ::testing::AssertionFailure() << "no Return key";
        const bool closed = lumivane_test::waitUntil(
            [&] { return mPointer.windowUnderPointer() != window || !mSession.clientRunning(); }, mClock.remaining());
        return closed ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "the field stayed open";
    }

    // "+", "Approved" and the comment typed, again each round until the comments field
    // opens (a round that came before the panel took presses is made good by the next);
    // then the password typed.
    ::testing::AssertionResult fill(const std::string& comment, const std::string& password)
    {
        std::string field;
        while (field.empty() && mClock.remaining() > 0s && mSession.clientRunning()) {
            for (const Step& step : kOpenForm)
                click(step);
            field = openField(kCommentsField, 5s);
        }
        if (field.empty())
            return ::testing::AssertionFailure() << "the comments field never took the keyboard";
        if (auto typed = typeInto(field, comment); !typed)
            return typed << " (comments)";
        field = openField(kPasswordField, mClock.remaining());
        if (field.empty())
            return ::testing::AssertionFailure() << "the password field never took the keyboard";
        if (auto typed = typeInto(field, password); !typed)
            return typed << " (password)";
        return ::testing::AssertionSuccess();
    }

    // What the password row shows where its warning goes: the warning's red box, the
    // field's light ground (its text's bullets on it), or neither yet (a row not drawn
    // again since the edit window over it closed).
    enum class PasswordRow { warning, field, unknown };
    PasswordRow passwordRow()
    {
        auto shot = mSession.screenshot();
        if (!shot)
            return PasswordRow::unknown;
        const int left = shot->width - kPanelWidth;
        int red = 0, light = 0;
        for (int y = kPasswordWarning.top; y < kPasswordWarning.bottom; ++y)
            for (int x = left + kPasswordWarning.left; x < left + kPasswordWarning.right; ++x) {
                const Rgb& p = shot->at(x, y);
                red += p.r > 200 && p.g < 60 && p.b < 60 ? 1 : 0;
                light += std::min({p.r, p.g, p.b}) > 170 && std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) < 30;
            }
        const int area = kPasswordWarning.width() * kPasswordWarning.height();
        if (red * 2 > area)
            return PasswordRow::warning;
        if (red * 20 < area && light * 5 > area * 2)
            return PasswordRow::field;
        return PasswordRow::unknown;
    }
    bool passwordWarningShown() { return passwordRow() == PasswordRow::warning; }

    // The password row once its edit window has closed and the program has drawn the row
    // again (the closed window's pixels stay on the screen until it does).
    PasswordRow passwordRowAfterEdit(const std::string& window)
    {
        lumivane_test::waitUntil([&] { return mPointer.windowUnderPointer() != window || !mSession.clientRunning(); },
                                 mClock.remaining());
        const auto shot = mSession.screenshot();
        if (!shot)
            return PasswordRow::unknown;
        const int left = shot->width - kPanelWidth;
        mPointer.markForRedraw(viewerWindow(), {left + kPasswordWarning.left, kPasswordWarning.top,
                                                left + kPasswordWarning.right, kPasswordWarning.bottom});
        PasswordRow row = PasswordRow::unknown;
        lumivane_test::waitUntil(
            [&] {
                row = passwordRow();
                return row != PasswordRow::unknown || !mSession.clientRunning();
            },
            mClock.remaining());
        return row;
    }

    // Whether the "Image Locked" notice shows: its cyan box where the pointer pressed "+".
    bool imageLockedShown()
    {
        auto shot = mSession.screenshot();
        if (!shot)
            return false;
        const Step& plus = kSteps[0];
        const int x0 = shot->width - kPanelWidth + plus.x;
        int cyan = 0;
        for (int y = std::max(0, plus.y - 30); y < std::min(shot->height, plus.y + 40); ++y)
            for (int x = std::max(0, x0 - 10); x < std::min(shot->width, x0 + 200); ++x) {
                const Rgb& p = shot->at(x, y);
                cyan += p.r < 80 && p.g > 200 && p.b > 200 ? 1 : 0;
            }
        // The notice is 180 wide and 24 high, less its text.
        return cyan > 180 * 24 / 3;
    }

private:
    ProgramSession& mSession;
    ScreenPointer& mPointer;
    const CaseClock& mClock;
};

void PrintTo(SignoffForm::PasswordRow row, std::ostream* out)
{
    using Row = SignoffForm::PasswordRow;
    *out << (row == Row::warning ? "the warning" : row == Row::field ? "the field" : "neither");
}

int approvals(const std::string& state)
{
    int count = 0;
    for (size_t at = state.find("\"signoffStatus\": \"Approved\""); at != std::string::npos;
         at = state.find("\"signoffStatus\": \"Approved\"", at + 1))
        ++count;
    return count;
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
    ProgramStart how;
    how.displayProfile = wideGamutDisplayProfile();
    how.serverConfig = passwordConfig(GetParam().serverConfig);
    ASSERT_TRUE(session.prepare(how));
    const auto configs = session.root() / "data" / "lumivane" / "RUV" / "Configs";
    std::filesystem::create_directories(configs);
    std::ofstream(configs / "viewer.cfg") << "viewerState:panelSelected=signoffs\nviewerState:panelLocked=1\n";
    session.startClient();
    ASSERT_TRUE(session.waitForViewerWindow(clock.remaining()));
    ScreenPointer pointer;
    ASSERT_TRUE(pointer.ok()) << "no X display with XTest";

    SignoffForm form(session, pointer, clock);
    ASSERT_TRUE(form.fill(kComment, kUserPassword)) << session.clientErrors();
    // Done, again while nothing arrives: a click the panel missed is made good.
    std::string state;
    const bool recorded = lumivane_test::waitUntil(
        [&] {
            state = session.server().get("/__test/state");
            if (approvals(state) > 0 || !session.clientRunning())
                return true;
            form.click(kDoneBelowPassword);
            return false;
        },
        clock.remaining());
    EXPECT_TRUE(recorded) << state << "\n" << session.clientErrors();
    // Every image's approval is made in the same Done: wait for the last of them.
    lumivane_test::waitUntil(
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
    const bool told = lumivane_test::waitUntil(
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
    ProgramStart how;
    how.displayProfile = wideGamutDisplayProfile();
    how.serverConfig = passwordConfig("");
    ASSERT_TRUE(session.prepare(how));
    const auto configs = session.root() / "data" / "lumivane" / "RUV" / "Configs";
    std::filesystem::create_directories(configs);
    std::ofstream(configs / "viewer.cfg") << "viewerState:panelSelected=signoffs\nviewerState:panelLocked=1\n";
    session.startClient();
    ASSERT_TRUE(session.waitForViewerWindow(clock.remaining()));
    ScreenPointer pointer;
    ASSERT_TRUE(pointer.ok()) << "no X display with XTest";

    SignoffForm form(session, pointer, clock);
    ASSERT_TRUE(form.fill(kComment, "Pr00f&Sign?")) << session.clientErrors();
    ASSERT_FALSE(form.passwordWarningShown());
    const bool refused = lumivane_test::waitUntil(
        [&] {
            if (form.passwordWarningShown() || !session.clientRunning())
                return true;
            form.click(kDoneBelowPassword);
            return false;
        },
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
    ASSERT_TRUE(session.prepare(how));
    if (GetParam().checkAnswer)
        ASSERT_FALSE(session.server()
                         .post("/__test/override", std::string(R"({"op": "checkImageIsLocked", "outcome": ")") +
                                                       GetParam().checkAnswer + "\"}")
                         .empty());
    const auto configs = session.root() / "data" / "lumivane" / "RUV" / "Configs";
    std::filesystem::create_directories(configs);
    std::ofstream(configs / "viewer.cfg") << "viewerState:panelSelected=signoffs\nviewerState:panelLocked=1\n";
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
    ASSERT_TRUE(lumivane_test::waitUntil(
                    [&] {
                        state = session.server().get("/__test/state");
                        if (approvals(state) > 0 || !session.clientRunning())
                            return true;
                        form.click(kDoneBelowPassword);
                        return false;
                    },
                    clock.remaining()) &&
                approvals(state) == 1)
        << state << "\n"
        << session.clientErrors();
    const auto checked = [&] {
        return session.server().get("/__test/calls?kind=page").find("\"checkImageIsLocked\"") != std::string::npos;
    };
    ASSERT_TRUE(lumivane_test::waitUntil([&] { return checked() || !session.clientRunning(); }, clock.remaining()) &&
                checked())
        << "no lock check after the id\n"
        << session.server().get("/__test/calls?kind=page");

    if (GetParam().locked) {
        // The answer reaches the viewer; then "+" (again while no notice shows: a press the
        // busy program missed is made good) shows the notice.
        ASSERT_TRUE(lumivane_test::waitUntil(
            [&] {
                return shell_test::readText((session.root() / "client.err").string()).find("setImageLockedCallback") !=
                           std::string::npos ||
                       !session.clientRunning();
            },
            clock.remaining()))
            << session.clientErrors();
        const bool noticed = lumivane_test::waitUntil(
            [&] {
                if (form.imageLockedShown() || !session.clientRunning())
                    return true;
                form.click(kSteps[0]);
                return false;
            },
            clock.remaining());
        EXPECT_TRUE(noticed && session.clientRunning()) << "no \"Image Locked\"\n" << session.clientErrors();
        EXPECT_EQ(approvals(session.server().get("/__test/state")), 1);
        return;
    }
    // Unlocked: the form opens again and a second approval goes out.
    ASSERT_TRUE(form.fill(kComment, kUserPassword)) << session.clientErrors();
    const bool second = lumivane_test::waitUntil(
        [&] {
            state = session.server().get("/__test/state");
            if (approvals(state) > 1 || !session.clientRunning())
                return true;
            form.click(kDoneBelowPassword);
            return false;
        },
        clock.remaining());
    EXPECT_TRUE(second && approvals(state) == 2) << state << "\n" << session.clientErrors();
}

INSTANTIATE_TEST_SUITE_P(Answers, SignoffLockCheck,
                         ::testing::Values(LockCase{"LockedOnTheServer", nullptr, true},
                                           LockCase{"CheckUnanswered", "silent", false},
                                           LockCase{"CheckAnsweredByAnHtmlPage", "html", false}),
                         [](const ::testing::TestParamInfo<LockCase>& info) { return std::string(info.param.name); });

// The page never brings the new sign-off's id (appendImageNote answered with nothing, or
// failing with an alert): the viewer gives it up after the time-out and says so.
std::string overrideFor(const std::string& outcome)
{
    return "{\"op\": \"appendImageNote\", \"outcome\": \"" + outcome + "\"}";
}

class SignoffIdNeverComes : public ::testing::TestWithParam<const char*> {};

TEST_P(SignoffIdNeverComes, TheViewerGivesUpAfterTheTimeOut)
{
    const CaseClock clock(kCaseLimit);
    ProgramSession session("signoffsNoId");
    ProgramStart how;
    how.displayProfile = wideGamutDisplayProfile();
    ASSERT_TRUE(session.prepare(how));
    ASSERT_FALSE(session.server().post("/__test/override", overrideFor(GetParam())).empty());
    const auto configs = session.root() / "data" / "lumivane" / "RUV" / "Configs";
    std::filesystem::create_directories(configs);
    std::ofstream(configs / "viewer.cfg") << "viewerState:panelSelected=signoffs\nviewerState:panelLocked=1\n";
    session.startClient();
    ASSERT_TRUE(session.waitForViewerWindow(clock.remaining()));
    ScreenPointer pointer;
    ASSERT_TRUE(pointer.ok()) << "no X display with XTest";

    // The form is filled and Done pressed until a sign-off has been sent; then the wait.
    size_t next = 0;
    const auto sent = [&] {
        return session.server().get("/__test/calls?kind=page").find("\"appendImageNote\"") != std::string::npos;
    };
    ASSERT_TRUE(lumivane_test::waitUntil(
        [&] {
            if (sent() || !session.clientRunning())
                return true;
            auto shot = session.screenshot();
            if (shot) {
                const Step& step = kSteps[next++ % std::size(kSteps)];
                pointer.click(viewerWindow(), shot->width - kPanelWidth + step.x, step.y);
            }
            return false;
        },
        clock.remaining()));
    const bool gaveUp = lumivane_test::waitUntil(
        [&] {
            return session.clientErrors().find("a new sign-off got no id from the server") != std::string::npos ||
                   !session.clientRunning();
        },
        clock.remaining());
    EXPECT_TRUE(gaveUp && session.clientRunning()) << session.clientErrors();
    EXPECT_EQ(approvals(session.server().get("/__test/state")), 0);
}

INSTANTIATE_TEST_SUITE_P(Answers, SignoffIdNeverComes, ::testing::Values("missing", "failure"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

INSTANTIATE_TEST_SUITE_P(Proofs, SignoffsPanelOnScreen,
                         ::testing::Values(ProofCase{"OneImage", R"(, "push_calls": true)", 1},
                                           ProofCase{"WithTheRgbTwin",
                                                     R"(, "push_calls": true, "list_rgb_image": true)", 2}),
                         [](const ::testing::TestParamInfo<ProofCase>& info) { return std::string(info.param.name); });

} // namespace
