// The channels panel in the real program, driven with the mouse: the five-channel spot
// sample (CMYK and a spot whose name carries its Lab) opened from the sample link, the side
// panel header's channels button pressed, and the panel's five rows read from the screen.
// With the pointer over four patches of the picture, the read-out box's lines are read from
// the screen after one move onto each: the total ink of the patch, and the Lab of the colour
// the screen shows there (the shown pixel through the display profile).
// A click on a row's show/hide box reaches the test proof server as the channel's new
// visibility; a failed update ("failure", or the HTML error page of a broken server) brings
// the error toast, an update the server never answers ("silent") brings none and blocks
// nothing.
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
using namespace screen_test::channels;

namespace {

// The colour a row's swatch shows, by its strongest primaries.
std::string hueOf(const Rgb& p)
{
    if (std::max({p.r, p.g, p.b}) < 60)
        return "black";
    if (p.b > p.r + 60 && p.g > p.r + 30)
        return "cyan";
    if (p.r > p.g + 60 && p.b > p.g + 30)
        return "magenta";
    if (p.r > p.b + 80 && p.g > p.b + 80)
        return "yellow";
    if (p.r > p.g + 40 && p.g > p.b + 20)
        return "orange";
    return "other";
}

// The read-out box's first line, the total ink, ends left of the print process beside it.
constexpr int kTotalInkRight = 148;

struct ReadOutLines {
    std::string total, lab;
};

// The box's two lines as the screen shows them, each read on its own.
ReadOutLines readOutLines(const Screenshot& s, const ShownText& font)
{
    const int left = s.width - kSidePanelWidth;
    const Box box{left + kReadOutBox.left, kReadOutBox.top, left + kReadOutBox.right, kReadOutBox.bottom};
    const auto bands = inkBands(s, box, left + kTotalInkRight);
    ReadOutLines lines;
    if (bands.size() != 2)
        return lines;
    lines.total = font.read(s, {box.left, bands[0].first - 1, left + kTotalInkRight, bands[0].second + 1},
                            "Total Ink:0123456789", kReadOutGround, kReadOutInk);
    lines.lab = font.read(s, {box.left, bands[1].first - 1, box.right, bands[1].second + 1}, kLabLineAlphabet,
                          kReadOutGround, kReadOutInk);
    return lines;
}

class ChannelsPanelEndToEnd : public SampleStepsCase {
protected:
    // Ten minutes a case; a step waits 120 s for its evidence at most. Setting up the spotted
    // image again (after a proof update) computes its spectral map on the main thread, which
    // takes 15-45 s in the checked build on a loaded machine; clicks made meanwhile are handled
    // after it.
    ChannelsPanelEndToEnd() : SampleStepsCase("channelsPanel", 600s, 120s) {}
    void SetUp() override
    {
        ASSERT_FALSE(sample.patches.empty()) << "tests/proofserver/sample.py did not describe its patches";
        ProgramStart how;
        how.displayProfile = displayProfile;
        // The five-channel sample is the proof's first image, the one the viewer opens.
        how.serverConfig = R"({"list_lab_spot_image": "first"})";
        ASSERT_TRUE(prepareWithPointer(session, pointer, how));
    }


    // Clicks a row's show/hide box and waits until the server has one more visibility call.
    ::testing::AssertionResult clickShowBox(const ShownRow& row)
    {
        const size_t before = callsOf(session, "S_setChannelVisibility").size();
        if (!pointer.click(viewerWindow(), shot->width - panelHeader::kShowBox, row.middle()))
            return ::testing::AssertionFailure() << "no viewer window";
        if (!shell_test::waitUntil(
                [&] { return callsOf(session, "S_setChannelVisibility").size() > before || !session.clientRunning(); },
                stepLimit()) ||
            !session.clientRunning())
            return ::testing::AssertionFailure() << "no visibility update reached the server\n"
                                                 << session.server().get("/__test/calls?kind=ws");
        return ::testing::AssertionSuccess();
    }

    // The read-outs under the pointer over the sample's patches, each reached with one move.
    void expectReadOutsOverPatches()
    {
        const ShownText font(kInterfaceFace, 13);
        ASSERT_TRUE(font.ok()) << "the interface's face did not load";
        const Colorimetry colours(session.proofProfilePath(), displayProfile);
        ASSERT_TRUE(colours.ok());
        std::optional<Box> frame;
        ASSERT_TRUE(screenShows([&](const Screenshot& s) {
            frame = sampleFrameOn(s, sample);
            return frame.has_value();
        })) << "no picture beside the panel";
        struct Case {
            const char* patch;
            int totalInk;
        };
        // In this order each patch's total and colour differ from the one before: a line left
        // by the move before shows as such.
        const Case cases[] = {{"C100", 100}, {"C20_M60_Y80", 160}, {"K100", 100}, {"Paper", 0}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.patch);
            const auto patch = std::find_if(sample.patches.begin(), sample.patches.end(),
                                            [&](const SamplePatch& p) { return p.name == c.patch; });
            ASSERT_NE(patch, sample.patches.end());
            const Box box = patchBox(*frame, sample.width, patch->x, patch->y, patch->width, patch->height);
            const Sample shown = sampleMiddle(*shot, box);
            ASSERT_TRUE(shown.flat) << "the patch is not flat on the screen";
            const cmsCIELab want = colours.lab(shown.r, shown.g, shown.b);
            ASSERT_TRUE(pointer.moveTo(viewerWindow(), (box.left + box.right) / 2, (box.top + box.bottom) / 2));
            const std::string total = "Total Ink: " + std::to_string(c.totalInk);
            ReadOutLines lines;
            std::optional<cmsCIELab> read;
            const bool shownBoth = screenShows([&](const Screenshot& s) {
                lines = readOutLines(s, font);
                read = labOfLine(lines.lab);
                return lines.total == total && read && lumivane_test::deltaE2000(*read, want) <= 2.0;
            });
            EXPECT_TRUE(shownBoth) << "the lines show \"" << lines.total << "\" and \"" << lines.lab
                                   << "\" over a patch of total ink " << c.totalInk << " shown as L " << want.L << " a "
                                   << want.a << " b " << want.b << " (display RGB " << shown.r << " " << shown.g << " "
                                   << shown.b << ")";
        }
    }

    const std::vector<uint8_t> displayProfile = wideGamutDisplayProfile();
};

TEST_F(ChannelsPanelEndToEnd, TheHeaderButtonShowsTheRowsAndReadOutsAndAVisibilityClickReachesTheServer)
{
    // The picture is up (its black frame on the canvas) before the panel is switched.
    ASSERT_TRUE(startToPicture());

    ASSERT_TRUE(pointer.click(viewerWindow(), shot->width - panelHeader::kChannels, panelHeader::kButtonY));
    std::vector<ShownRow> rows;
    const bool fiveRows = screenShows([&](const Screenshot& s) {
        rows = channelRows(s);
        return rows.size() == 5;
    });
    ASSERT_TRUE(fiveRows) << rows.size() << " rows shown\n" << session.clientErrors();
    std::vector<std::string> hues;
    for (const ShownRow& row : rows)
        hues.push_back(hueOf(row.swatch));
    EXPECT_EQ(hues, (std::vector<std::string>{"cyan", "magenta", "yellow", "black", "orange"}));

    expectReadOutsOverPatches();

    // Hiding the first channel tells the server, with the proof, the image and the ticket.
    ASSERT_TRUE(clickShowBox(rows[0]));
    const std::string call = callsOf(session, "S_setChannelVisibility").back();
    const std::string ticket = session.server().info("ticket");
    for (const std::string& part : {std::string("\"channelName\": \"Cyan\""), std::string("\"proofImageID\": \"2004\""),
                                    std::string("\"proofID\": \"101\""), std::string("\"visibility\": false"),
                                    "\"securityTicket\": \"" + ticket + "\""})
        EXPECT_NE(call.find(part), std::string::npos) << part << " not in " << call;

    // A failed update brings the error toast; one the server never answers brings none.
    struct Outcome {
        const char* name;
        bool toast;
    };
    const Outcome outcomes[] = {{"failure", true}, {"html", true}, {"silent", false}};
    int row = 1;
    for (const Outcome& outcome : outcomes) {
        SCOPED_TRACE(outcome.name);
        // The toast of the case before has gone (it shows for five seconds).
        ASSERT_TRUE(screenShows([](const Screenshot& s) { return !toastShown(s); }));
        session.server().post("/__test/override", std::string(R"({"op": "S_setChannelVisibility", "outcome": ")") +
                                                      outcome.name + R"(", "times": 1})");
        ASSERT_TRUE(clickShowBox(rows[size_t(row++)]));
        if (outcome.toast) {
            EXPECT_TRUE(screenShows(toastShown)) << "no error toast";
        } else {
            // No answer ever comes: the screen is watched for as long as a failure's toast
            // takes to show above, and the panel still answers the next click.
            EXPECT_FALSE(screenShows(toastShown, 8s)) << "a toast for an unanswered update";
            EXPECT_TRUE(clickShowBox(rows[size_t(row)])) << "the unanswered update blocked the next one";
        }
    }
}

} // namespace
