// The panes under the channel rows in the real program, driven with the mouse, on the
// five-channel spot sample. The ink-characteristics pane: the spot row's name is clicked,
// "Custom" chosen (the curve grid shows) and SAVE pressed; the proof server then holds an
// image update with the image's print-process list, and the pane has closed. The colour
// edit area: a swatch's click opens it, a pick in its wheel previews the colour in the
// swatch, CANCEL closes it and puts the colour back, SAVE closes it and keeps the colour;
// closed, it answers no click meant for the rows it covered when open. A value being typed in
// a cell of the grid when the page pushes a whole proof update is in the cell's input window
// again once the image is made anew, with the keyboard: the keys typed next join it and SAVE
// sends the cell as typed.
#include "app/programScreen.h"

#include "foundation/Base64.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace screen_test;
using namespace screen_test::channels;

namespace {


bool near(const Rgb& p, int v, int tolerance = 8)
{
    return std::abs(p.r - v) < tolerance && std::abs(p.g - v) < tolerance && std::abs(p.b - v) < tolerance;
}

bool magenta(const Rgb& p) { return p.r > p.g + 60 && p.b > p.g + 30; }
bool green(const Rgb& p) { return p.g > p.r + 50 && p.g > p.b + 30; }

// The image's line when its print-process digest changes and its rendered tiles go.
constexpr const char* kDigestChanged = "clearing image optimized cache after print process change";
// The line of each new image item: after a print-process change the image is made anew,
// with the channels panel.
constexpr const char* kNewImage = "in new Img enableOverdraw";

// The print-process lists of the image updates the page was given, decoded.
std::vector<std::string> processUpdates(ProgramSession& session)
{
    std::vector<std::string> out;
    for (const std::string& xml : proofImageUpdateRecords(session)) {
        const std::string field = "<field name='printProcesses' value='";
        const size_t f = xml.find(field);
        if (f == std::string::npos)
            continue;
        const size_t v0 = f + field.size();
        out.push_back(Base64::decode(xml.substr(v0, xml.find('\'', v0) - v0)));
    }
    return out;
}

class ChannelPanesEndToEnd : public SampleStepsCase {
protected:
    // Ten minutes a case, 150 s a step: the spotted image's set-up computes its spectral map
    // on the main thread, 12-45 s in the checked build on a loaded machine, and it may run
    // twice before the rows show.
    ChannelPanesEndToEnd() : SampleStepsCase("channelPanes", 600s, 150s) {}
    void SetUp() override
    {
        ProgramStart how;
        how.displayProfile = wideGamutDisplayProfile();
        how.serverConfig = R"({"list_lab_spot_image": "first"})";
        ASSERT_TRUE(prepareWithPointer(session, pointer, how));
    }
    std::string errors() { return shell_test::readText((session.root() / "client.err").string()); }
    // The channels panel opened from its header button, its rows on screen: the channel rows
    // come first, the spot-library list may follow below them.
    void openChannelRows(std::vector<ShownRow>& rows)
    {
        ASSERT_TRUE(pointer.click(viewerWindow(), shot->width - panelHeader::kChannels, panelHeader::kButtonY));
        ASSERT_TRUE(screenShows([&](const Screenshot& s) {
            rows = channelRows(s);
            return rows.size() >= 5;
        })) << rows.size()
            << " rows\n"
            << session.clientErrors();
    }
};

// The same program whose page takes the calls a test pushes, as a page pushes a proof update.
class ChannelPanesUpdatedEndToEnd : public ChannelPanesEndToEnd {
protected:
    void SetUp() override
    {
        ProgramStart how;
        how.displayProfile = wideGamutDisplayProfile();
        how.serverConfig = R"({"list_lab_spot_image": "first", "push_calls": true})";
        ASSERT_TRUE(prepareWithPointer(session, pointer, how));
    }
};

TEST_F(ChannelPanesEndToEnd, TheInkPanesCustomCurveReachesTheServerAndTheColourAreaClosesByCancelAndSave)
{
    ASSERT_TRUE(startToPicture());
    std::vector<ShownRow> rows;
    ASSERT_NO_FATAL_FAILURE(openChannelRows(rows));

    // The spot row's name opens the pane under the row: its header's grey below the row.
    const int left = shot->width - kSidePanelWidth;
    const ShownRow spot = rows[4];
    // The swatch ends 4 pixels above the row's bottom; the pane starts 2 below that.
    const int paneTop = spot.bottom + 4 + 2;
    ASSERT_TRUE(pointer.click(viewerWindow(), left + 90, (spot.top + spot.bottom) / 2));
    ASSERT_TRUE(screenShows([&](const Screenshot& s) { return near(s.at(left + 20, paneTop + 20), 64); }))
        << "no ink pane\n"
        << session.clientErrors();

    // "Custom" shows the grid: the first value cell is a white field.
    const int cellX = left + 28 + 12, cellY = paneTop + 110 + 34 + 12;
    ASSERT_TRUE(pointer.click(viewerWindow(), left + 50 + 8, paneTop + 50 + 28 + 14));
    ASSERT_TRUE(screenShows([&](const Screenshot& s) { return near(s.at(cellX + 8, cellY), 255, 12); }))
        << "no curve grid\n"
        << session.clientErrors();

    // A value typed into the first cell (input 1): the old text removed, 250 typed and
    // Return. The cell keeps three digits; the stored output is at most 100.
    ASSERT_TRUE(pointer.click(viewerWindow(), cellX, cellY));
    const std::string input = pointer.waitForTextInput(viewerWindow(), stepLimit());
    ASSERT_FALSE(input.empty()) << "the cell's edit field never took the keyboard\n" << session.clientErrors();
    ASSERT_TRUE(pointer.type("\b\b\b250\n"));
    ASSERT_TRUE(shell_test::waitUntil([&] { return pointer.windowUnderPointer() != input; }, stepLimit()))
        << "the cell's edit field stayed open";
    const size_t digestChangesBefore = countOf(errors(), kDigestChanged);
    const size_t imagesBefore = countOf(errors(), kNewImage);

    // SAVE sits 2 below the grid's 132 pixels, 4 into the bar, 100 left of the panel's edge.
    const int saveY = paneTop + 110 + 132 + 2 + 4 + 10;
    ASSERT_TRUE(pointer.click(viewerWindow(), shot->width - 100 + 45, saveY));
    std::vector<std::string> updates;
    const bool sent = shell_test::waitUntil(
        [&] {
            updates = processUpdates(session);
            return !updates.empty() || !session.clientRunning();
        },
        stepLimit());
    ASSERT_TRUE(sent && session.clientRunning()) << session.clientErrors();
    ASSERT_FALSE(updates.empty()) << "no print-process update\n" << session.server().get("/__test/calls?kind=page");
    // The image's process goes out whole: the sample's identity process with the spot's
    // own curve, whose first output is the typed 250 held at 100.
    const std::string& list = updates.back();
    EXPECT_NE(list.find("<process name='Offset/Gravure'>"), std::string::npos) << list;
    EXPECT_NE(list.find("<channel id='All' curve='1|1|2|2|"), std::string::npos) << list;
    EXPECT_NE(list.find("curve='1|100|2|2|"), std::string::npos) << list;
    // The image takes the new curves: their digest differs from the one it was set up
    // with, so its rendered tiles are dropped and made again.
    EXPECT_TRUE(shell_test::waitUntil(
        [&] { return countOf(errors(), kDigestChanged) > digestChangesBefore || !session.clientRunning(); },
        stepLimit()))
        << "the image kept its print-process digest\n"
        << session.clientErrors();
    // The pane has closed: its header's grey is gone from under the row.
    EXPECT_TRUE(screenShows([&](const Screenshot& s) { return !near(s.at(left + 20, paneTop + 20), 64); }))
        << "the pane stayed open";

    // The colour edit area opens under the first row's place, the edited row shifted there:
    // the wheel 55 pixels in, the buttons 362 down (APPLY, SAVE, CANCEL), its dark strip
    // showing left of APPLY. It is opened on the panel of the image made anew.
    ASSERT_TRUE(
        shell_test::waitUntil([&] { return countOf(errors(), kNewImage) > imagesBefore || !session.clientRunning(); },
                              stepLimit()) &&
        session.clientRunning())
        << "the image was not made anew after its print-process change\n"
        << session.clientErrors();
    ASSERT_TRUE(screenShows([&](const Screenshot& s) {
        rows = channelRows(s);
        return rows.size() >= 5;
    })) << rows.size()
        << " rows after the ink pane\n"
        << session.clientErrors();
    const int areaTop = rows[0].bottom + 4 + 2, rowZero = rows[0].middle();
    const auto areaOpen = [&](const Screenshot& s) { return near(s.at(left + 20, areaTop + 380), 26); };
    const auto swatchAt = [&](const Screenshot& s, int y) { return s.at(left + 24, y); };
    const int magentaRow = rows[1].middle(), underTheArea = rows[2].middle();
    struct Close {
        const char* button;
        int x;
        bool keepsThePick;
    };
    for (const Close& close : {Close{"CANCEL", 350, false}, Close{"SAVE", 245, true}}) {
        SCOPED_TRACE(close.button);
        // A click in the middle of the swatch. Closed before (by CANCEL, for the second
        // round), the area is opened again by the same swatch, which lies under where its
        // sample column was.
        ASSERT_TRUE(pointer.click(viewerWindow(), left + 45, magentaRow));
        ASSERT_TRUE(screenShows([&](const Screenshot& s) { return areaOpen(s) && magenta(swatchAt(s, rowZero)); }))
            << "no colour edit area for the magenta row\n"
            << session.clientErrors();
        // A pick in the wheel's green shows in the edited row's swatch at once.
        ASSERT_TRUE(pointer.click(viewerWindow(), left + 55 + 330, areaTop + 80));
        ASSERT_TRUE(screenShows([&](const Screenshot& s) { return green(swatchAt(s, rowZero)); }))
            << "the pick did not reach the swatch";
        ASSERT_TRUE(pointer.click(viewerWindow(), left + close.x, areaTop + 362 + 11));
        ASSERT_TRUE(screenShows([&](const Screenshot& s) { return !areaOpen(s); })) << "the area stayed open";
        // The rows stand in their places again, the magenta row with the colour the button
        // leaves it.
        EXPECT_TRUE(screenShows([&](const Screenshot& s) {
            const Rgb p = swatchAt(s, magentaRow);
            return close.keepsThePick ? green(p) : magenta(p);
        })) << "the magenta row's swatch after "
            << close.button;
    }
    // A show/hide box the open area covered answers again once the area is closed.
    const size_t before = recordedCalls(session, "ws", "S_setChannelVisibility").size();
    ASSERT_TRUE(pointer.click(viewerWindow(), shot->width - panelHeader::kShowBox, underTheArea));
    EXPECT_TRUE(shell_test::waitUntil(
                    [&] {
                        return recordedCalls(session, "ws", "S_setChannelVisibility").size() > before ||
                               !session.clientRunning();
                    },
                    stepLimit()) &&
                session.clientRunning())
        << "the closed area took the show/hide box's click";
}

TEST_F(ChannelPanesUpdatedEndToEnd, ACellBeingTypedInOutlivesAPushedProofUpdate)
{
    ASSERT_TRUE(startToPicture());
    std::vector<ShownRow> rows;
    ASSERT_NO_FATAL_FAILURE(openChannelRows(rows));
    // The spot row's ink pane with "Custom" chosen, as above.
    const int left = shot->width - kSidePanelWidth;
    const int paneTop = rows[4].bottom + 4 + 2;
    ASSERT_TRUE(pointer.click(viewerWindow(), left + 90, (rows[4].top + rows[4].bottom) / 2));
    ASSERT_TRUE(screenShows([&](const Screenshot& s) { return near(s.at(left + 20, paneTop + 20), 64); }))
        << "no ink pane\n"
        << session.clientErrors();
    const int cellX = left + 28 + 2 * 74 + 12, cellY = paneTop + 110 + 34 + 12;
    ASSERT_TRUE(pointer.click(viewerWindow(), left + 50 + 8, paneTop + 50 + 28 + 14));
    ASSERT_TRUE(screenShows([&](const Screenshot& s) { return near(s.at(cellX + 8, cellY), 255, 12); }))
        << "no curve grid\n"
        << session.clientErrors();

    // The third cell (input 3): its text removed and 6 typed, the input window left up.
    ASSERT_TRUE(pointer.click(viewerWindow(), cellX, cellY));
    const std::string before = pointer.waitForTextInput(viewerWindow(), stepLimit());
    ASSERT_FALSE(before.empty()) << "the cell's edit field never took the keyboard\n" << session.clientErrors();
    ASSERT_TRUE(pointer.type("\b\b\b6"));

    // The page pushes the proof's whole description: the image is made anew with the panel.
    const size_t updates = countOf(errors(), "\nviewer_updateProofCallback\n");
    const size_t images = countOf(errors(), kNewImage);
    const std::string xml = session.server().get("/__test/proof.xml");
    ASSERT_NE(xml.find("<proofDescription"), std::string::npos) << xml;
    ASSERT_FALSE(session.server().post("/__test/push", proofUpdatePush(xml)).empty());
    ASSERT_TRUE(shell_test::waitUntil(
                    [&] {
                        const std::string log = errors();
                        return (countOf(log, "\nviewer_updateProofCallback\n") > updates &&
                                countOf(log, kNewImage) > images) ||
                               !session.clientRunning();
                    },
                    stepLimit()) &&
                session.clientRunning())
        << "the update did not make the image anew\n"
        << session.clientErrors();

    // The cell's input window is up again (a window of its own) with the keyboard, and the
    // keys typed next join what was typed before the update.
    std::string after;
    ASSERT_TRUE(shell_test::waitUntil(
        [&] {
            after = pointer.waitForTextInput(viewerWindow(), std::chrono::milliseconds(500));
            return (!after.empty() && after != before) || !session.clientRunning();
        },
        stepLimit()))
        << "no input window over the cell after the update\n"
        << session.clientErrors();
    ASSERT_TRUE(pointer.type("1\n"));
    ASSERT_TRUE(shell_test::waitUntil([&] { return pointer.windowUnderPointer() != after; }, stepLimit()))
        << "the cell's edit field stayed open";
    const size_t sentBefore = processUpdates(session).size();
    ASSERT_TRUE(pointer.click(viewerWindow(), shot->width - 100 + 45, paneTop + 110 + 132 + 2 + 4 + 10));
    std::vector<std::string> sent;
    ASSERT_TRUE(shell_test::waitUntil(
                    [&] {
                        sent = processUpdates(session);
                        return sent.size() > sentBefore || !session.clientRunning();
                    },
                    stepLimit()) &&
                session.clientRunning())
        << "no print-process update\n"
        << session.server().get("/__test/calls?kind=page");
    EXPECT_NE(sent.back().find("|3|61|"), std::string::npos) << sent.back();
}

} // namespace
