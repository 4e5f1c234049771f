// The image context menu's commands in the real program, driven with the mouse against the
// test proof server: "Clone Current Image" asks the server for the clone and reloads the
// proof, which then holds it; a failed or unanswered clone brings the error toast and no
// reload; "Clear Current Image Cache" fetches the image's tiles again; and the floating bar's
// images list, opened with the pointer, switches the view to the proof's second image (the
// RGB-delivered sample, whose scanner row the info panel then shows).
#include "app/programScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace screen_test;

namespace {

constexpr auto kCaseLimit = 240s;
constexpr int kPanelWidth = 450;
// The menu opens at the right press; its rows are 26 pixels apart from 1 below its top.
// With one image, no read-out and no effects: 4 is "Clone Current Image", 7 "Clear Current
// Image Cache".
constexpr int kMenuX = 160, kMenuY = 180, kCloneRow = 4, kClearRow = 7;
int rowY(int row) { return kMenuY + 1 + 26 * row + 12; }

// The floating bar's images list: along the top of the canvas (which lies left of the side
// panel and its 4-pixel margin), its label box 14 high from 2 down; the list opens under it,
// a row every 24 pixels from 17.
constexpr int kBarRightMargin = 454, kDropdownTop = 2, kDropdownLabelHeight = 14, kListTop = 17, kListRow = 24;
int listRowY(int row) { return kListTop + kListRow * row + kListRow / 2; }
// The info panel's scanner row, 38 below the panel's top (78): its label right-aligned in
// the 150 pixels from the panel's left edge, 4 above the combo, which is 262 wide from 290
// left of the window's right edge and 20 high.
constexpr int kPanelTop = 78, kScanRow = 38, kComboLeft = 290, kComboWidth = 262;

class ImageCommandsEndToEnd : public SampleStepsCase {
protected:
    ImageCommandsEndToEnd() : SampleStepsCase("imageCommands", kCaseLimit, 30s) {}
    void start(const std::string& serverConfig = {})
    {
        ASSERT_FALSE(sample.patches.empty()) << "tests/proofserver/sample.py did not describe its patches";
        ProgramStart how;
        how.displayProfile = wideGamutDisplayProfile();
        how.serverConfig = serverConfig;
        ASSERT_TRUE(prepareWithPointer(session, pointer, how));
        // An unanswered clone is told after three seconds here, not thirty.
        session.startClient({{"LUMIVANE_CLONE_ANSWER_TIMEOUT_MS", "3000"}});
        ASSERT_TRUE(session.waitForViewerWindow(clock.remaining())) << session.clientErrors();
        // The page's answer to the viewed mark replaces the images and builds the bar and its
        // list again: a pointer move or a click before that lands on the old ones and is lost
        // (on a busy machine the answer came after the list's label had shown).
        ASSERT_TRUE(viewedMarkSetUp(session, clock.remaining()));
        ASSERT_TRUE(screenShows([&](const Screenshot& s) { return drawnSamplePicture(s, sample).has_value(); },
                                clock.remaining()))
            << "no picture\n"
            << session.clientErrors();
    }


    template <class Condition>
    bool serverSees(Condition condition)
    {
        return shell_test::waitUntil([&] { return condition() || !session.clientRunning(); }, stepLimit()) &&
               session.clientRunning();
    }

    // Opens the image's context menu with a right press on the picture and picks a row.
    ::testing::AssertionResult chooseMenuRow(int row)
    {
        const auto before = session.screenshot();
        if (!before || !pointer.click(viewerWindow(), kMenuX, kMenuY, 3))
            return ::testing::AssertionFailure() << "no viewer window";
        // The menu paints over the picture: the row's place changes colour.
        const Rgb under = before->at(kMenuX + 135, rowY(row));
        const auto menuOpen = [&](const Screenshot& s) {
            const Rgb& p = s.at(kMenuX + 135, rowY(row));
            return std::abs(p.r - under.r) + std::abs(p.g - under.g) + std::abs(p.b - under.b) > 60;
        };
        if (!screenShows(menuOpen))
            return ::testing::AssertionFailure() << "no context menu\n" << session.clientErrors();
        if (!pointer.click(viewerWindow(), kMenuX + 135, rowY(row)))
            return ::testing::AssertionFailure() << "no viewer window";
        return ::testing::AssertionSuccess();
    }
};

} // namespace

TEST_F(ImageCommandsEndToEnd, CloningAsksTheServerAndTheReloadedProofHoldsTheClone)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const std::string ticket = session.server().info("ticket");
    // A failed clone, and one the server never answers: the error toast, no reload. Then
    // one that works (the image is cloned after it, and its menu offers no clone again).
    for (const char* outcome : {"failure", "silent", "success"}) {
        SCOPED_TRACE(outcome);
        const bool works = std::string(outcome) == "success";
        ASSERT_TRUE(screenShows([](const Screenshot& s) { return !toastShown(s); }));
        if (!works)
            session.server().post("/__test/override", std::string(R"({"op": "S_cloneProofImage", "outcome": ")") +
                                                          outcome + R"(", "times": 1})");
        const size_t clones = callsOf(session, "S_cloneProofImage").size();
        const size_t reloads = callsOf(session, "S_APIGetCompleteProofXMLString").size();
        ASSERT_TRUE(chooseMenuRow(kCloneRow));
        ASSERT_TRUE(serverSees([&] { return callsOf(session, "S_cloneProofImage").size() > clones; }))
            << "no clone request\n"
            << session.server().get("/__test/calls?kind=ws");
        const std::string call = callsOf(session, "S_cloneProofImage").back();
        for (const std::string& part :
             {std::string("\"inProofID\": 101"), std::string("\"inProofImageID\": 2001"),
              std::string("\"newImageName\": \"sample_cmyk (Clone).tif\""), "\"securityTicket\": \"" + ticket + "\""})
            EXPECT_NE(call.find(part), std::string::npos) << part << " not in " << call;
        if (!works) {
            EXPECT_TRUE(screenShows(toastShown)) << "no error toast\n" << session.clientErrors();
            EXPECT_EQ(callsOf(session, "S_APIGetCompleteProofXMLString").size(), reloads);
            continue;
        }
        // The success reloads the proof, whose description now lists the clone.
        ASSERT_TRUE(serverSees([&] { return callsOf(session, "S_APIGetCompleteProofXMLString").size() > reloads; }))
            << "no reload after the clone";
        EXPECT_NE(session.server().get("/__test/state").find("sample_cmyk (Clone).tif"), std::string::npos);
        // The watch ends with the clone in the proof: no toast once its time is up.
        EXPECT_FALSE(screenShows(toastShown, 6s)) << "an error toast for a clone that worked";
    }
}

TEST_F(ImageCommandsEndToEnd, ClearingTheImagesCacheFetchesItsTilesAgain)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const int tiles = requestsFor(session, "/TIF/");
    ASSERT_GT(tiles, 0);
    ASSERT_TRUE(chooseMenuRow(kClearRow));
    ASSERT_TRUE(serverSees([&] { return requestsFor(session, "/TIF/") > tiles; }))
        << "the tiles were not fetched again\n"
        << session.clientErrors();
    EXPECT_TRUE(
        screenShows([&](const Screenshot& s) { return drawnSamplePicture(s, sample).has_value(); }, clock.remaining()))
        << "the picture did not come back";
}

TEST_F(ImageCommandsEndToEnd, TheImagesListSwitchesToTheSecondImageWhoseScannerRowShows)
{
    ASSERT_NO_FATAL_FAILURE(start(R"({"list_rgb_image": true})"));
    const auto g = pointer.geometry(viewerWindow());
    ASSERT_TRUE(g);
    const int barX = (g->width - kBarRightMargin) / 2;
    const int panelLeft = g->width - kPanelWidth;
    const Box scanLabel{panelLeft, kPanelTop + kScanRow - 6, panelLeft + 150, kPanelTop + kScanRow + 16};
    const Box scanCombo{g->width - kComboLeft + 4, kPanelTop + kScanRow + 2, g->width - kComboLeft + kComboWidth - 24,
                        kPanelTop + kScanRow + 18};
    // A combo's label box is 50 % grey; the scanner label is green, or red while the image
    // still needs its scanner profile.
    const auto comboGrey = [](const Rgb& p) {
        return std::abs(p.r - 128) <= 3 && std::abs(p.g - 128) <= 3 && std::abs(p.b - 128) <= 3;
    };
    const auto scanColoured = [](const Rgb& p) {
        return (p.g > 100 && p.r < p.g / 2 && p.b < p.g / 2) || (p.r > 100 && p.g < p.r / 2 && p.b < p.r / 2);
    };
    const auto scannerRowShown = [&](const Screenshot& s) {
        return share(s, scanCombo, comboGrey) > 0.5 && share(s, scanLabel, scanColoured) > 0.02;
    };
    // The CMYK sample comes first: no scanner combo, the label in grey.
    ASSERT_TRUE(shot);
    EXPECT_FALSE(scannerRowShown(*shot));
    const double aspect = double(sample.width) / sample.height;
    const auto firstFrame = findFrame(*shot, isSampleFrame, aspect, sample.width / 4, shot->width);
    ASSERT_TRUE(firstFrame);
    const SamplePatch& cyan = sample.patches.front();
    const Sample before =
        sampleMiddle(*shot, patchBox(*firstFrame, sample.width, cyan.x, cyan.y, cyan.width, cyan.height));

    // At rest the bar is all but transparent and its list hidden: the pointer over it shows
    // the list's label box, which a click then opens. (A press straight away, with no move
    // over the bar before it, meets the hidden list and is not taken.)
    const auto resting = session.screenshot();
    ASSERT_TRUE(resting);
    ASSERT_TRUE(pointer.moveTo(viewerWindow(), barX, kDropdownTop + kDropdownLabelHeight / 2));
    const Box label{barX - 120, kDropdownTop, barX + 120, kDropdownTop + kDropdownLabelHeight};
    // The label's dark text under the pointer too: the bar's fade-in alone changes as many
    // pixels, wherever its list lies.
    const Box underPointer{barX - 40, kDropdownTop + 2, barX + 40, kDropdownTop + kDropdownLabelHeight - 2};
    const auto labelText = [](const Rgb& p) { return p.r + p.g + p.b < 200; };
    ASSERT_TRUE(screenShows([&](const Screenshot& s) {
        return pixelsChanged(s, *resting, label) > 1000 && share(s, underPointer, labelText) > 0.03;
    })) << "the images list does not show under the pointer\n"
        << session.clientErrors();
    const auto shown = *shot;
    ASSERT_TRUE(pointer.click(viewerWindow(), barX, kDropdownTop + kDropdownLabelHeight / 2));
    const Box rows{barX - 120, kListTop, barX + 120, kListTop + 2 * kListRow};
    ASSERT_TRUE(screenShows([&](const Screenshot& s) { return pixelsChanged(s, shown, rows) > 4000; }))
        << "the images list does not open\n"
        << session.clientErrors();
    ASSERT_TRUE(pointer.click(viewerWindow(), barX, listRowY(1)));

    // The RGB-delivered sample is shown: the info panel shows its scanner row, and the
    // picture's cyan is the RGB tiles' own, not the CMYK sample's proofed cyan.
    ASSERT_TRUE(screenShows(scannerRowShown)) << "no scanner row for the RGB sample\n" << session.clientErrors();
    EXPECT_TRUE(screenShows([&](const Screenshot& s) {
        const auto frame = findFrame(s, isSampleFrame, aspect, sample.width / 4, s.width);
        if (!frame)
            return false;
        const Sample now = sampleMiddle(s, patchBox(*frame, sample.width, cyan.x, cyan.y, cyan.width, cyan.height));
        return now.flat && std::abs(now.r - before.r) + std::abs(now.g - before.g) + std::abs(now.b - before.b) > 30;
    })) << "the picture is still the first image's";
}
