// The real program against the test proof server, whose sample image carries a note with a
// pin and a rectangle: the pin shows on the picture where the note places it, on the
// mid-grey patch, while the rest of that patch shows the patch alone; the rectangle's red
// outline runs along the edges the note gives it, around the cyan patch. A new note's
// pencil stroke, drawn with the button held down and moved as a hand moves it, shows on
// the picture and reaches the server with the note; once DONE ends the editing, no markup
// shows its delete icon.
#include "app/programScreen.h"

#include "support/waitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace std::chrono_literals;
using namespace screen_test;

namespace {

constexpr auto kCaseLimit = 120s;

// How many pixels of the box differ from the colour by more than a few levels.
int pixelsUnlike(const Screenshot& shot, const Box& box, const Sample& colour)
{
    int count = 0;
    for (int y = std::max(0, box.top); y < std::min(shot.height, box.bottom); ++y)
        for (int x = std::max(0, box.left); x < std::min(shot.width, box.right); ++x) {
            const Rgb p = shot.at(x, y);
            if (std::abs(p.r - colour.r) > 40 || std::abs(p.g - colour.g) > 40 || std::abs(p.b - colour.b) > 40)
                ++count;
        }
    return count;
}

bool red(const Rgb& p) { return p.r > 170 && p.g < 100 && p.b < 100; }

TEST(NoteMarkupsOnScreen, APinAndARectangleOfANoteShowWhereTheNotePlacesThem)
{
    const CaseClock clock(kCaseLimit);
    const SampleLayout sample = sampleLayout();
    const auto grey = std::find_if(sample.patches.begin(), sample.patches.end(),
                                   [](const SamplePatch& p) { return p.name == "C40_M40_Y40"; });
    ASSERT_NE(grey, sample.patches.end()) << "tests/proofserver/sample.py did not describe its grey patch";
    // The pin's point low in the middle of the patch: its picture stands above the point.
    const int pinX = grey->x + grey->width / 2, pinY = grey->y + grey->height * 3 / 4;
    // The rectangle inside the cyan patch, 10 pixels in from its edges.
    const SamplePatch& cyan = sample.patches.front();
    const int rectLeft = cyan.x + 10, rectTop = cyan.y + 10, rectRight = cyan.x + cyan.width - 10,
              rectBottom = cyan.y + cyan.height - 10;

    ProgramSession session("noteMarkups");
    ProgramStart how;
    how.displayProfile = wideGamutDisplayProfile();
    const auto attribute = [](const char* name, int value) {
        return std::string(" ") + name + R"(=\")" + std::to_string(value) + R"(\")";
    };
    how.serverConfig = R"({"note_shapes": "<shape type=\"bitmap\" color=\"rgb(100%,0%,0%)\")" + attribute("x", pinX) +
                       attribute("y", pinY) + R"(/><shape type=\"rect\" color=\"rgb(100%,0%,0%)\")" +
                       attribute("left", rectLeft) + attribute("top", rectTop) + attribute("right", rectRight) +
                       attribute("bottom", rectBottom) + R"(/>"})";
    ASSERT_TRUE(session.prepare(how));
    session.startClient();
    ASSERT_TRUE(session.waitForViewerWindow(clock.remaining()));

    const double aspect = double(sample.width) / sample.height;
    std::optional<Screenshot> shot;
    std::optional<Box> image;
    Box patch, pinArea, plainArea;
    Sample patchColour;
    int pinPixels = 0, plainPixels = 0;
    Box outline;
    notes::Outline read;
    const auto readOutline = [&](const Screenshot& shot) {
        outline = patchBox(*image, sample.width, rectLeft, rectTop, rectRight - rectLeft, rectBottom - rectTop);
        read = notes::readOutline(shot, outline, red);
    };
    // The pin shows once the item is set up and the notes are read; the picture and its
    // patches may still be filling in before that.
    const bool shown = shell_test::waitUntil(
        [&] {
            shot = session.screenshot();
            image = shot ? findFrame(*shot, isSampleFrame, aspect, sample.width / 4, shot->width) : std::nullopt;
            if (!image)
                return false;
            patch = patchBox(*image, sample.width, grey->x, grey->y, grey->width, grey->height);
            const Box point = patchBox(*image, sample.width, pinX, pinY, 1, 1);
            // The pin's picture: about 26 by 28 view pixels above its point.
            pinArea = {point.left - 16, point.top - 32, point.left + 16, point.top + 4};
            // A box of the same size high in the patch, away from the pin.
            plainArea = {pinArea.left, patch.top + 4, pinArea.right, patch.top + 4 + pinArea.height()};
            patchColour = sampleMiddle(*shot, plainArea);
            pinPixels = pixelsUnlike(*shot, pinArea, patchColour);
            plainPixels = pixelsUnlike(*shot, plainArea, patchColour);
            readOutline(*shot);
            return patchColour.flat && plainArea.bottom < pinArea.top && pinPixels >= 150 && read.drawn();
        },
        clock.remaining());
    ASSERT_TRUE(image) << "no picture with the sample's black frame on the screen\n" << session.clientErrors();
    EXPECT_TRUE(shown) << "patch on screen " << patch.left << "," << patch.top << " " << patch.width() << "x"
                       << patch.height() << ": " << pinPixels << " pixels unlike the patch around the pin, "
                       << plainPixels << " in the plain box; " << read.onEdges << " of " << read.edgePixels
                       << " outline pixels red\n"
                       << session.clientErrors();
    EXPECT_LE(plainPixels, pinArea.width() * pinArea.height() / 50);
    // The rectangle is an outline: its middle shows the patch.
    EXPECT_EQ(read.inside, 0);
}


TEST(NoteMarkupsOnScreen, APencilStrokeIsDrawnAndSentAndDoneLeavesNoDeleteIcon)
{
    const CaseClock clock(400s);
    const auto step = [&] { return std::min<std::chrono::milliseconds>(150s, clock.remaining()); };
    ProgramSession session("notePencil");
    ScreenPointer pointer;
    ASSERT_TRUE(openViewer(session, pointer, wideGamutStart("notes"), clock));

    // The panel with the sample's notes and the picture; the header's "+" is drawn.
    const SampleLayout sample = sampleLayout();
    std::optional<Screenshot> shot;
    std::optional<Box> image;
    ASSERT_TRUE(shell_test::waitUntil(
                    [&] {
                        shot = session.screenshot();
                        image = shot ? findFrame(*shot, isSampleFrame, double(sample.width) / sample.height,
                                                 sample.width / 8, shot->width)
                                     : std::nullopt;
                        return (image && notes::notesRows(*shot) == 3) || !session.clientRunning();
                    },
                    step()) &&
                image)
        << "no picture or no notes\n"
        << session.clientErrors();
    EXPECT_TRUE(panelHeader::addButtonDrawn(*shot)) << "no \"+\" in the notes panel's header";

    notes::NotesPanel panel(session, pointer, clock, 150s);
    ASSERT_TRUE(panel.newNote());
    ASSERT_TRUE(panel.type("Pencil"));

    // A zigzag over the cyan band's left part, one point every 16 pixels.
    const int y = image->top + image->height() * 9 / 100;
    std::vector<std::pair<int, int>> path;
    for (int i = 0; i <= 14; ++i)
        path.emplace_back(image->left + image->width() / 10 + 16 * i, y + (i % 2 ? 12 : -12));
    const std::optional<Screenshot> before = session.screenshot();
    ASSERT_TRUE(before);
    ASSERT_TRUE(notes::drawPencilStroke(session, pointer, panel.strip(), path, step())) << session.clientErrors();
    // The stroke shows in the markup colour along its path.
    const Box stroke{path.front().first, y - 14, path.back().first + 1, y + 15};
    shot = session.screenshot();
    ASSERT_TRUE(shot);
    EXPECT_GT(share(*shot, stroke, notes::isMarkupYellow), 0.02) << "no stroke in the markup colour";

    ASSERT_TRUE(panel.done(notes::kNoteRowX));
    const auto updates = recordedCalls(session, "page", "updateImageNote");
    ASSERT_EQ(updates.size(), 1u) << "DONE sends the note once";
    const std::optional<notes::SentNote> sent = notes::sentNote(updates[0]);
    ASSERT_TRUE(sent && !sent->noteId.empty()) << updates[0];
    // The pencil shape holds the stroke: a segment between each two points the moves gave
    // (the press begins the stroke, each move adds its point), spanning them in the
    // picture's full-size pixels.
    const double scale = double(sample.width) / image->width();
    const auto checkPencil = [&](const std::string& markup, const std::string& where) {
        const std::optional<notes::PencilShape> pencil = notes::markupPencil(markup);
        ASSERT_TRUE(pencil) << "no pencil shape in " << where << ": " << markup;
        EXPECT_GE(pencil->segments, 4) << where << ": " << markup;
        EXPECT_NEAR(pencil->right - pencil->left, (path.back().first - path[1].first) * scale, 4 * scale)
            << where << ": " << markup;
        EXPECT_NEAR(pencil->bottom - pencil->top, 24 * scale, 4 * scale) << where << ": " << markup;
    };
    checkPencil(sent->markup, "the note sent");
    std::string record;
    ASSERT_TRUE(shell_test::waitUntil(
        [&] {
            record = notes::serverNote(session, sent->noteId);
            return recordField(record, "markupXML").find("pen") != std::string::npos || !session.clientRunning();
        },
        step()))
        << "the server never held the note's pencil shape: " << record;
    checkPencil(recordField(record, "markupXML"), "the server's note");

    // Editing over, the strip goes, and where the stroke's delete icon was (right of its
    // top right corner) the picture shows as it did before the stroke, the pointer still
    // on DONE: the icon does not wait for the pointer's next move over the picture.
    const Box icon{stroke.right + 20, stroke.top - 20, stroke.right + 110, stroke.top + 70};
    int changed = 0;
    EXPECT_TRUE(shell_test::waitUntil(
        [&] {
            shot = session.screenshot();
            if (!shot || !session.clientRunning())
                return !session.clientRunning();
            changed = pixelsChanged(*before, *shot, icon);
            return !notes::noteStrip(*shot) && changed < 40;
        },
        step()))
        << (shot && notes::noteStrip(*shot) ? "the strip stayed after DONE" : "a delete icon shows after DONE: ")
        << changed << " pixels changed where it goes";
}

} // namespace
