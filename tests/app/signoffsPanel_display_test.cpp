// The sign-offs panel in the real program against the test proof server: opened as the
// remembered side panel, its "+" opens the entry form; "Approved" chosen in the status
// list and Done pressed (the sample user's role may skip the password) make the server
// record one approval of the sample image; when the page then closes the proof, the viewer
// tells it the proof's sign-offs changed: closeProof(101,1). When the page never brings
// the new sign-off's id, the viewer gives it up after the time-out.
#include "app/programScreen.h"

#include "support/waitUntil.h"

#include <gtest/gtest.h>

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
    how.serverConfig = GetParam().serverConfig;
    ASSERT_TRUE(session.prepare(how));
    const auto configs = session.root() / "data" / "lumivane" / "RUV" / "Configs";
    std::filesystem::create_directories(configs);
    std::ofstream(configs / "viewer.cfg") << "viewerState:panelSelected=signoffs\nviewerState:panelLocked=1\n";
    session.startClient();
    ASSERT_TRUE(session.waitForViewerWindow(clock.remaining()));
    ScreenPointer pointer;
    ASSERT_TRUE(pointer.ok()) << "no X display with XTest";

    // One click a round, the four steps in turn, until the server holds the approval: a
    // round that came before the panel took presses is made good by the next cycle.
    size_t next = 0;
    std::string state;
    const bool recorded = lumivane_test::waitUntil(
        [&] {
            state = session.server().get("/__test/state");
            if (approvals(state) > 0 || !session.clientRunning())
                return true;
            auto shot = session.screenshot();
            if (!shot)
                return false;
            const Step& step = kSteps[next++ % std::size(kSteps)];
            pointer.click(viewerWindow(), shot->width - kPanelWidth + step.x, step.y);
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
                         ::testing::Values(ProofCase{"OneImage", R"({"push_calls": true})", 1},
                                           ProofCase{"WithTheRgbTwin",
                                                     R"({"push_calls": true, "list_rgb_image": true})", 2}),
                         [](const ::testing::TestParamInfo<ProofCase>& info) { return std::string(info.param.name); });

} // namespace
