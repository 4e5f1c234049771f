// The info panel in the real program against the test proof server: it is the side panel
// the viewer opens with the proof, with the sample's values written in its fields; choosing
// "Perceptual" in its rendering-intent combo with the mouse (XTest) sends the proof-image
// update the server records and sets the image up again.
// With the page's update silent, failing with its alert, or meeting an HTML error page,
// the program goes on answering and the server keeps the state it was last sent.
#include "app/programScreen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace screen_test;

namespace {

constexpr auto kCaseLimit = 240s;
constexpr auto kStepLimit = 30s;

// The panel's places, from the window's right edge and top: the file status box (dark
// grey) from 78 down, 450 wide; the rendering-intent combo at row 142 (the program ships its
// effects database and the sample user may use effects, so the substrate row stands above
// it), 262 wide from 290 left of the edge, its label box 20 high and its items 20 high.
constexpr int kPanelWidth = 450, kTop = 78, kIntentRow = 142, kComboLeft = 290, kComboWidth = 262;

bool isStatusGrey(const Rgb& p)
{
    return std::abs(p.r - 76) <= 4 && std::abs(p.g - 76) <= 4 && std::abs(p.b - 76) <= 4;
}
bool isText(const Rgb& p) { return std::min({p.r, p.g, p.b}) > 170; }

class InfoPanelEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProgramStart how;
        how.displayProfile = wideGamutDisplayProfile();
        how.serverConfig = R"({"list_rgb_image": true})";
        ASSERT_TRUE(prepareWithPointer(session, pointer, how));
    }
    std::chrono::milliseconds remaining() const { return clock.remaining(); }
    std::chrono::milliseconds stepLimit() const { return std::min<std::chrono::milliseconds>(kStepLimit, remaining()); }

    std::optional<ScreenPointer::Geometry> geometry() { return pointer.geometry(viewerWindow()); }
    void click(int x, int y) { ASSERT_TRUE(pointer.click(viewerWindow(), x, y)) << "no viewer window"; }
    template <class Condition>
    bool screenShows(Condition condition)
    {
        return screenShowsWithin(session, shot, condition, stepLimit());
    }
    // The panel's file status box shows, with the dimensions in its value column (the row
    // 102 below the first row under the combos, which start at 90 with the substrate row).
    bool panelShown(const Screenshot& s) const
    {
        const int left = s.width - kPanelWidth;
        return share(s, Box{left + 10, kTop + 150, s.width - 10, kTop + 290}, isStatusGrey) > 0.3 &&
               share(s, Box{left + 158, kTop + 90 + 102, left + 260, kTop + 90 + 124}, isText) > 0.02;
    }
    // Chooses the intent at position `item` (0 absolute, 1 relative, 2 perceptual).
    void chooseIntent(int item)
    {
        const auto g = geometry();
        ASSERT_TRUE(g);
        const int x = g->width - kComboLeft + kComboWidth / 2, y = kTop + kIntentRow + 10;
        const auto closed = session.screenshot();
        ASSERT_TRUE(closed);
        click(x, y);
        // The list opens below the label box, drawn over what was there.
        const Box rows{x - 100, y + 20, x + 100, y + 20 + 3 * 20};
        // Clicked only once the list is whole: two screenshots alike after it began to show
        // (a click while it is still being drawn can land before the list takes clicks).
        std::optional<Screenshot> previous;
        ASSERT_TRUE(screenShows([&](const Screenshot& s) {
            const bool settled =
                pixelsChanged(s, *closed, rows) > 2000 && previous && pixelsChanged(s, *previous, rows) == 0;
            previous = s;
            return settled;
        })) << "the intent list does not open";
        click(x, y + 20 + item * 20);
    }
    // Waits until the page has answered each update it took but `unanswered` (every answer is
    // the proof again, which replaces the images and rebuilds the panel), the last proof's
    // image is set up and the panel drawn: a choice made before that would meet a panel that
    // is about to be rebuilt.
    bool settled(size_t unanswered)
    {
        const bool answered = shell_test::waitUntil(
            [&] {
                const size_t updates = recordedCalls(session, "page", "updateProofImage").size();
                const ProofLoads loads = proofLoads(session);
                return (loads.proofs + unanswered >= updates && loads.setUpsSinceLastProof > 0) ||
                       !session.clientRunning();
            },
            stepLimit());
        return answered && screenShows([&](const Screenshot& s) { return panelShown(s); });
    }
    bool serverRecords(const std::string& field)
    {
        return shell_test::waitUntil(
            [&] {
                const auto sent = proofImageUpdatesSent(session);
                return std::find(sent.begin(), sent.end(), field) != sent.end();
            },
            stepLimit());
    }

    ProgramSession session{"infoPanel"};
    ScreenPointer pointer;
    std::optional<Screenshot> shot;
    CaseClock clock{kCaseLimit};
};

TEST_F(InfoPanelEndToEnd, ThePanelShowsTheImageAndSendsTheIntentChosenWithTheMouse)
{
    session.startClient();
    ASSERT_TRUE(session.waitForViewerWindow(remaining())) << session.clientErrors();
    ASSERT_TRUE(screenShows([&](const Screenshot& s) { return panelShown(s); })) << "the info panel does not show\n"
                                                                                 << session.clientErrors();

    // Opening the image marks it viewed by the session's user, which the page answers with
    // the proof again; the panel is used once that is set up.
    ASSERT_TRUE(serverRecords("viewedBy=pat")) << session.clientErrors();
    ASSERT_TRUE(settled(0)) << "the proof was not set up again after the viewer was recorded\n"
                            << session.clientErrors();
    const auto setUps = [&] { return proofLoads(session).setUps; };
    const size_t setUpsBefore = setUps();
    chooseIntent(2);
    EXPECT_TRUE(serverRecords("renderingIntent=Perceptual"))
        << "the choice did not reach the server\n"
        << session.server().get("/__test/calls?kind=page") << session.clientErrors();
    // The server took the update: the proof it describes now has that intent.
    EXPECT_TRUE(shell_test::waitUntil(
        [&] {
            return session.server().get("/__test/proof.xml").find("renderingIntent=\"Perceptual\"") !=
                       std::string::npos ||
                   session.server().get("/__test/proof.xml").find("renderingIntent='Perceptual'") != std::string::npos;
        },
        stepLimit()));
    EXPECT_TRUE(shell_test::waitUntil([&] { return setUps() > setUpsBefore; }, stepLimit()))
        << "the image was not set up again";
    size_t unanswered = 0;
    ASSERT_TRUE(settled(unanswered)) << "the page's answer was not set up\n" << session.clientErrors();

    // A page whose update is silent, meets an HTML error page or fails with its alert: the
    // program goes on (its window is drawn with the panel), and the server keeps what it
    // had.
    struct Failing {
        const char* outcome;
        int item;
        bool thenAgain;
    } failing[] = {{"silent", 0, true}, {"html", 0, true}, {"failure", 1, true}};
    for (const auto& f : failing) {
        SCOPED_TRACE(f.outcome);
        session.server().post("/__test/override", std::string(R"({"op": "updateProofImage", "outcome": ")") +
                                                      f.outcome + R"(", "times": 1})");
        const size_t before = proofImageUpdatesSent(session).size();
        chooseIntent(f.item);
        EXPECT_TRUE(shell_test::waitUntil([&] { return proofImageUpdatesSent(session).size() > before; }, stepLimit()))
            << "the choice did not reach the page";
        EXPECT_NE(session.server().get("/__test/proof.xml").find("Perceptual"), std::string::npos)
            << "the server kept the intent it was last sent";
        ASSERT_TRUE(session.clientRunning()) << session.clientErrors();
        // The failure is told in the program's own box, which the user closes; the page
        // goes on taking choices.
        if (std::string(f.outcome) == "failure") {
            const std::string told = waitForQuestion("Lumivane Client", stepLimit());
            ASSERT_FALSE(told.empty()) << "the failure was not told\n" << session.clientErrors();
            ASSERT_TRUE(answerQuestion(pointer, told, false));
            EXPECT_TRUE(
                shell_test::waitUntil([&] { return waitForQuestion("Lumivane Client", 0ms).empty(); }, stepLimit()));
        }
        ++unanswered;
        EXPECT_TRUE(settled(unanswered));
        if (!f.thenAgain)
            continue;
        // Back to perceptual, which the server takes again.
        chooseIntent(2);
        EXPECT_TRUE(shell_test::waitUntil(
            [&] { return proofImageUpdatesSent(session).back() == "renderingIntent=Perceptual"; }, stepLimit()));
        EXPECT_TRUE(settled(unanswered)) << "the page's answer was not set up\n" << session.clientErrors();
    }
    const std::string alerts = session.server().get("/__test/calls?kind=alert");
    EXPECT_NE(alerts.find("updateProofImage has failed"), std::string::npos) << alerts;
}

} // namespace
