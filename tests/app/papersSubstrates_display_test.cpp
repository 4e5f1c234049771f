// The info panel's papers in the real program against the test proof server: a paper
// chosen in the papers combo with the mouse (XTest) is asked for with its library path and
// name, then sent as the proof image's two paper fields, and the image is set up again.
// A Lab request that is never answered, fails or meets an HTML error page sends nothing
// and shows the error toast. A substrate chosen from the company's manifest is sent as the
// image's two substrate fields and stays chosen across the proof update that answers it.
#include "app/programScreen.h"
#include "foundation/Base64.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace screen_test;

namespace {

constexpr auto kCaseLimit = 280s;
constexpr auto kStepLimit = 40s;

// The papers combo stands 90 below the panel's file status box (78 from the window's top)
// when effects are offered, as they are for the sample user with the shipped effects
// database; its label box and items are 20 high, 262 wide from 290 left of the right edge.
constexpr int kTop = 78, kPapersRow = 90, kComboLeft = 290, kComboWidth = 262;
// The source profile combo is the panel's first row.
constexpr int kSourceRow = 12;

bool isToastRed(const Rgb& p) { return p.r > 120 && p.r < 200 && p.g < 60 && p.b < 60; }

int count(const Screenshot& shot, int top, int bottom, bool (*test)(const Rgb&))
{
    int hits = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, shot.height); ++y)
        for (int x = 0; x < shot.width; ++x)
            hits += test(shot.at(x, y)) ? 1 : 0;
    return hits;
}


size_t labRequests(ProgramSession& session)
{
    const std::string calls = session.server().get("/__test/calls?kind=ws");
    size_t n = 0;
    for (size_t at = calls.find("\"S_APIGetColorLAB\""); at != std::string::npos;
         at = calls.find("\"S_APIGetColorLAB\"", at + 1))
        ++n;
    return n;
}

class PapersEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The image's paper is the company library's "Bright White": its branch is the one
        // open when the combo is filled.
        ProgramStart how;
        how.serverConfig = R"({"image_paper": {"name": "Bright White", "data": "16711422_96|0|-1"}})";
        ASSERT_TRUE(prepareWithPointer(session, pointer, how));
    }
    std::chrono::milliseconds remaining() const { return clock.remaining(); }
    std::chrono::milliseconds stepLimit() const { return std::min<std::chrono::milliseconds>(kStepLimit, remaining()); }
    std::optional<ScreenPointer::Geometry> geometry() { return pointer.geometry(viewerWindow()); }
    void click(int x, int y) { ASSERT_TRUE(pointer.click(viewerWindow(), x, y)) << "no viewer window"; }
    // The open list starts with its white search field just below the label box of the
    // combo at `row`.
    bool listOpen(int row)
    {
        const auto g = geometry();
        auto shot = session.screenshot();
        if (!g || !shot)
            return false;
        int white = 0;
        const int left = g->width - kComboLeft + 10, top = kTop + row + 26;
        for (int y = top; y < top + 14; ++y)
            for (int x = left; x < left + 200; ++x)
                white += std::min({shot->at(x, y).r, shot->at(x, y).g, shot->at(x, y).b}) > 230 ? 1 : 0;
        return white > 1500;
    }
    // Clicks the shown row at `item` (0 the first) of the papers combo, opening it first
    // when it is closed. The rows are drawn 23 high at the program's scale, below the field.
    void chooseRow(int item)
    {
        openCombo(kPapersRow);
        if (HasFatalFailure())
            return;
        const auto g = geometry();
        ASSERT_TRUE(g);
        click(g->width - kComboLeft + kComboWidth / 2, kTop + kPapersRow + 12 + 52 + item * 23);
    }
    // Opens the combo (with a search field) at `row` below the status box's top.
    void openCombo(int row)
    {
        const auto g = geometry();
        ASSERT_TRUE(g);
        const int x = g->width - kComboLeft + kComboWidth / 2, y = kTop + row + 12;
        // The combo takes clicks once the image's set-up has enabled the panel: a click that
        // opened nothing is made again while the list stays closed.
        PressAgain again(3s);
        ASSERT_TRUE(shell_test::waitUntil(
            [&] {
                if (listOpen(row))
                    return true;
                if (again.take())
                    click(x, y);
                return false;
            },
            stepLimit()))
            << "the list does not open";
    }
    bool toastShown()
    {
        return shell_test::waitUntil(
            [&] {
                auto shot = session.screenshot();
                return shot && count(*shot, 0, 160, &isToastRed) > 300;
            },
            stepLimit());
    }
    bool toastGone()
    {
        return shell_test::waitUntil(
            [&] {
                auto shot = session.screenshot();
                return shot && count(*shot, 0, 160, &isToastRed) < 50;
            },
            stepLimit());
    }
    // The set-ups of the images so far: each makes a tile renderer, told on standard error.
    size_t setUps() const { return proofLoads(session).setUps; }

    ProgramSession session{"papersSubstrates"};
    ScreenPointer pointer;
    CaseClock clock{kCaseLimit};
};

TEST_F(PapersEndToEnd, AChosenPaperIsAskedForSentAndSetUpAndTheFailuresSendNothing)
{
    session.startClient({{"LUMIVANE_PAPER_LAB_TIMEOUT_MS", "4000"}});
    ASSERT_TRUE(session.waitForViewerWindow(remaining())) << session.clientErrors();
    // The library chain has run once both paper libraries were asked for.
    ASSERT_TRUE(shell_test::waitUntil(
        [&] {
            const std::string requests = session.server().get("/__test/requests");
            return requests.find("Studio%20Papers__paperLib.xml") != std::string::npos ||
                   requests.find("Studio Papers__paperLib.xml") != std::string::npos;
        },
        stepLimit()))
        << session.server().get("/__test/requests") << session.clientErrors();
    ASSERT_TRUE(shell_test::waitUntil([&] { return setUps() > 0; }, stepLimit())) << session.clientErrors();
    const size_t before = setUps();

    // The shown rows: "None", "[Sample Papers]" (collapsed), "[Studio Papers]", its
    // "Bright White" (selected) and "Newsprint".
    chooseRow(4);
    const std::string wanted = "paperColorData=15263976_88.5|0.5|6";
    EXPECT_TRUE(shell_test::waitUntil(
        [&] {
            const auto sent = proofImageUpdatesSent(session);
            return std::find(sent.begin(), sent.end(), wanted) != sent.end();
        },
        stepLimit()))
        << session.server().get("/__test/calls?kind=ws") << session.clientErrors();
    const std::string ws = session.server().get("/__test/calls?kind=ws");
    EXPECT_NE(ws.find("\"libraryPath\": \"1/Studio Papers__paperLib\""), std::string::npos) << ws;
    EXPECT_NE(ws.find("\"colorName\": \"Newsprint\""), std::string::npos) << ws;
    const auto sent = proofImageUpdatesSent(session);
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[sent.size() - 2], "paperColorName=Newsprint");
    EXPECT_TRUE(shell_test::waitUntil([&] { return setUps() > before; }, stepLimit()))
        << "the image was not set up again";

    // Each failure of the Lab request for "Bright White": nothing sent, the error toast
    // shown, and the combo's label shows the image's paper (Newsprint) again.
    for (const char* outcome : {"silent", "failure", "html"}) {
        SCOPED_TRACE(outcome);
        ASSERT_TRUE(toastGone());
        const auto at = geometry();
        ASSERT_TRUE(at);
        const Box label{at->width - kComboLeft + 4, kTop + kPapersRow + 2, at->width - kComboLeft + kComboWidth - 30,
                        kTop + kPapersRow + 18};
        const auto imagesPaper = session.screenshot();
        ASSERT_TRUE(imagesPaper);
        session.server().post("/__test/override", std::string(R"({"op": "S_APIGetColorLAB", "outcome": ")") + outcome +
                                                      R"(", "times": 1})");
        const size_t requests = labRequests(session), updates = proofImageUpdatesSent(session).size();
        chooseRow(3);
        EXPECT_TRUE(shell_test::waitUntil([&] { return labRequests(session) > requests; }, stepLimit()))
            << session.server().get("/__test/calls?kind=ws");
        // Unanswered, the choice shows in the label until the wait runs out.
        if (std::string(outcome) == "silent")
            EXPECT_TRUE(shell_test::waitUntil(
                [&] {
                    auto shot = session.screenshot();
                    return shot && pixelsChanged(*shot, *imagesPaper, label) >= 10;
                },
                stepLimit()))
                << "the label never showed the choice";
        EXPECT_TRUE(toastShown()) << session.clientErrors();
        EXPECT_EQ(proofImageUpdatesSent(session).size(), updates) << "nothing is committed";
        EXPECT_TRUE(shell_test::waitUntil(
            [&] {
                auto shot = session.screenshot();
                return shot && pixelsChanged(*shot, *imagesPaper, label) < 10;
            },
            stepLimit()))
            << "the combo does not show the image's paper again";
        ASSERT_TRUE(session.clientRunning()) << session.clientErrors();
    }

    // Effects are available: the substrates combo (26 above the papers combo, no search
    // field) lists "Default", company 0's "Sample Paper", then the company's "Studio Gloss".
    const auto g = geometry();
    ASSERT_TRUE(g);
    const int x = g->width - kComboLeft + kComboWidth / 2, y = kTop + kPapersRow - 26 + 12;
    // The list is open once the rows below the combo are drawn over what was there.
    const auto closed = session.screenshot();
    ASSERT_TRUE(closed);
    const Box rows{x - 100, y + 20, x + 100, y + 20 + 3 * 23};
    click(x, y);
    ASSERT_TRUE(shell_test::waitUntil(
        [&] {
            auto shot = session.screenshot();
            return shot && pixelsChanged(*shot, *closed, rows) > 2000;
        },
        stepLimit()))
        << "the substrates list does not open";
    click(x, y + 24 + 2 * 23);
    EXPECT_TRUE(shell_test::waitUntil(
        [&] {
            const auto sent = proofImageUpdatesSent(session);
            return std::find(sent.begin(), sent.end(), "substrateURL=1/gloss") != sent.end();
        },
        stepLimit()))
        << session.server().get("/__test/calls?kind=page") << session.clientErrors();
    const auto last = proofImageUpdatesSent(session);
    ASSERT_GE(last.size(), 2u);
    EXPECT_EQ(last[last.size() - 2], "substrateName=Studio Gloss");

    // The page answers the choice with the proof's description, which does not carry the
    // substrate: the image set up from it keeps the choice, and the combo still shows it.
    ASSERT_TRUE(proofLoadsApplied(session, stepLimit()));
    const Box substrateLabel{g->width - kComboLeft + 4, kTop + kPapersRow - 26 + 2,
                             g->width - kComboLeft + kComboWidth - 30, kTop + kPapersRow - 26 + 18};
    const auto updated = session.screenshot();
    ASSERT_TRUE(updated);
    EXPECT_GE(pixelsChanged(*updated, *closed, substrateLabel), 10) << "the combo reads Default again";
}

// "[Choose Profile...]" ending the source profile combo opens the file chooser; the
// profile chosen there is uploaded, assigned to the user's company, listed and sent as
// the image's source profile.
TEST_F(PapersEndToEnd, AProfileChosenFromTheSourceComboIsUploadedAssignedAndMadeTheImagesSource)
{
    // In the folder the program starts in: the chooser opens there.
    const std::filesystem::path local = session.root() / "localProfiles";
    std::filesystem::create_directories(local);
    ASSERT_TRUE(writeRgbProfile(local / "upload.icc", 1.83));
    {
        const std::filesystem::path here = std::filesystem::current_path();
        std::filesystem::current_path(local);
        session.startClient();
        std::filesystem::current_path(here);
    }
    ASSERT_TRUE(session.waitForViewerWindow(remaining())) << session.clientErrors();
    ASSERT_TRUE(shell_test::waitUntil([&] { return setUps() > 0; }, stepLimit())) << session.clientErrors();

    // The profile combos have a progress row under the search field: the rows start 26
    // lower than the papers', the two sample profiles, the separator, then the Choose row.
    openCombo(kSourceRow);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(session.timesAsked("S_APIGetProfileIDV6"), 0u);
    const auto g = geometry();
    ASSERT_TRUE(g);
    click(g->width - kComboLeft + kComboWidth / 2, kTop + kSourceRow + 12 + 52 + 26 + 3 * 23);
    ASSERT_TRUE(chooseInOpenPanel(session, pointer, "upload.icc", stepLimit()));

    // The upload chain and the assignment to the user's company (1).
    std::string record;
    ASSERT_TRUE(shell_test::waitUntil(
        [&] {
            record = session.profileRecord("upload");
            return (!record.empty() && record.find("\"companies\": \"1\"") != std::string::npos) ||
                   !session.clientRunning();
        },
        stepLimit()))
        << "no upload assigned to company 1\n"
        << record << "\n"
        << session.server().get("/__test/calls?kind=ws") << session.clientErrors();
    for (const char* op :
         {"S_APIGetProfileIDV6", "S_APIAddProfileRecordV6", "S_APIUploadProfileChunkV6", "S_APIAssignProfiles2Company"})
        EXPECT_EQ(session.timesAsked(op), 1u) << op;
    // The new profile becomes the image's source: "srcProfID" with its id goes to the page.
    const std::string id = recordField(record, "id");
    ASSERT_FALSE(id.empty()) << record;
    EXPECT_TRUE(shell_test::waitUntil(
        [&] {
            const auto sent = proofImageUpdatesSent(session);
            return std::find(sent.begin(), sent.end(), "srcProfID=" + id) != sent.end();
        },
        stepLimit()))
        << session.server().get("/__test/calls?kind=page") << session.clientErrors();
    EXPECT_TRUE(session.clientRunning()) << session.clientErrors();
}

} // namespace
