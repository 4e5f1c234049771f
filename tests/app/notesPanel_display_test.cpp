// The notes panel in the real program against the test proof server: opened as the
// remembered side panel, it shows the sample's three notes (two threads, one reply by a
// second user) as white rows down the right edge; a notes update from the page that
// brings a fourth note rebuilds it with four rows, and one that brings 70 more fills the
// window with rows (a long list builds them as they are painted). Started on its default
// panel, the program opens the notes panel from the header's notes button pressed with XTest.
#include "app/programScreen.h"

#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "support/waitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using namespace screen_test;

namespace {

constexpr auto kCaseLimit = 180s;
// The header's notes button (the sample's user may measure, so it is the fourth from the
// right) lies 307 pixels left of the window's right edge, 49 down.
constexpr int kNotesButtonFromRight = 307, kNotesButtonY = 49;

using notes::notesRows;

// The page's calls of that name so far, counted in the server's record of them.
size_t pageCallsNamed(ProgramSession& session, const std::string& name)
{
    const std::string calls = session.server().get("/__test/calls?kind=page");
    size_t n = 0;
    for (size_t at = calls.find("\"" + name + "\""); at != std::string::npos;
         at = calls.find("\"" + name + "\"", at + 1))
        ++n;
    return n;
}

// Screenshots until the panel shows the sample's three notes, or the program has ended.
bool threeNotesShown(ProgramSession& session, std::optional<Screenshot>& shot, std::chrono::milliseconds limit)
{
    return lumivane_test::waitUntil(
        [&] {
            shot = session.screenshot();
            return (shot && notesRows(*shot) == 3) || !session.clientRunning();
        },
        limit);
}

// The viewer opened on the notes panel, until the panel shows the sample's three notes
// (`shot` then holds them).
::testing::AssertionResult notesOpened(ProgramSession& session, ScreenPointer& pointer, const CaseClock& clock,
                                       std::optional<Screenshot>& shot, const std::string& serverConfig = {})
{
    if (auto opened = openViewer(session, pointer, wideGamutStart("notes", serverConfig), clock); !opened)
        return opened;
    if (!threeNotesShown(session, shot, std::min<std::chrono::milliseconds>(150s, clock.remaining())))
        return ::testing::AssertionFailure() << "the three notes not shown\n" << session.clientErrors();
    return ::testing::AssertionSuccess();
}

// The first row's waste bin (grey on the white row, below its picture) pressed, until the
// question before deleting shows (`shot` then holds it). The question is 320 x 140 in the
// window's middle, its buttons' dark bar along its bottom, OK the right one. A press that
// comes while the panel lays its rows out again (a user's picture arriving rebuilds them) is
// lost, as a hand's would be; while no question shows, the bin is found anew and pressed
// again now and then. The program keeps one question open however often it is asked; the
// answer, once seen, is kept (the wait asks once more at its end).
::testing::AssertionResult askToDeleteFirstRow(ProgramSession& session, ScreenPointer& pointer,
                                               std::optional<Screenshot>& shot, std::chrono::milliseconds limit)
{
    const std::string window = viewerWindow();
    std::optional<std::pair<int, int>> bin;
    if (!lumivane_test::waitUntil(
            [&] {
                shot = session.screenshot();
                bin = shot ? notes::firstRowBin(*shot) : std::nullopt;
                return bin.has_value() || !session.clientRunning();
            },
            limit) ||
        !bin)
        return ::testing::AssertionFailure() << "no delete button on the note's row\n" << session.clientErrors();
    if (!pointer.click(window, bin->first, bin->second))
        return ::testing::AssertionFailure() << "no viewer window for the delete button";
    bool asked = false;
    auto pressed = std::chrono::steady_clock::now();
    if (!lumivane_test::waitUntil(
            [&] {
                if (asked)
                    return true;
                shot = session.screenshot();
                asked = shot && kDeleteNoteQuestion.shown(*shot);
                if (!asked && shot && std::chrono::steady_clock::now() - pressed > std::chrono::seconds(10))
                    if (const auto again = notes::firstRowBin(*shot)) {
                        pointer.click(window, again->first, again->second);
                        pressed = std::chrono::steady_clock::now();
                    }
                return asked || !session.clientRunning();
            },
            limit) ||
        !asked)
        return ::testing::AssertionFailure() << "no question before deleting\n" << session.clientErrors();
    return ::testing::AssertionSuccess();
}

// The program started on the sample link with the notes panel locked open, so that it
// shows without the pointer near it, and the test server answering after serverConfig.
::testing::AssertionResult startWithNotesLocked(ProgramSession& session, const CaseClock& clock,
                                                const char* serverConfig)
{
    if (::testing::AssertionResult prepared = session.prepare(wideGamutStart("notes", serverConfig)); !prepared)
        return prepared;
    session.startClient();
    return session.waitForViewerWindow(clock.remaining());
}

// Screenshots until the panel's note rows counted (in rows) are enough, or the program has
// ended.
template <class Enough>
bool notesRowsShown(ProgramSession& session, std::optional<Screenshot>& shot, int& rows, Enough enough,
                    std::chrono::milliseconds limit)
{
    return shell_test::waitUntil(
        [&] {
            shot = session.screenshot();
            rows = shot ? notesRows(*shot) : 0;
            return enough(rows) || !session.clientRunning();
        },
        limit);
}

// A comment note of that text added by the page to the proof's first image; false when the
// server did not take it.
bool appendImageNote(ProgramSession& session, const std::string& text)
{
    const std::string note = "<note NoteID='0' ParentNoteID='-1' ObjectID='2001' noteType='comment' markupXML='" +
                             Base64::encode("<markup><text>" + text + "</text></markup>") + "'/>";
    return !session.server()
                .post("/__test/page",
                      "{\"name\": \"appendImageNote\", \"args\": [101, \"" + Base64::encode(note) + "\"]}")
                .empty();
}

// Screenshots until the sample's picture is framed on the screen (its frame in `image`), or
// the program has ended.
bool pictureShown(ProgramSession& session, std::optional<Screenshot>& shot, std::optional<Box>& image,
                  std::chrono::milliseconds limit)
{
    const SampleLayout sample = sampleLayout();
    return lumivane_test::waitUntil(
        [&] {
            shot = session.screenshot();
            image = shot ? findFrame(*shot, isSampleFrame, double(sample.width) / sample.height, sample.width / 8,
                                     shot->width)
                         : std::nullopt;
            return image.has_value() || !session.clientRunning();
        },
        limit);
}

TEST(NotesPanelOnScreen, OpensWithTheSampleNotesAndARebuildFollowsANotesUpdate)
{
    const CaseClock clock(kCaseLimit);
    ProgramSession session("notesPanel");
    ASSERT_TRUE(startWithNotesLocked(session, clock, R"({"push_calls": true, "note_markups": true})"));

    std::optional<Screenshot> shot;
    int rows = 0;
    const auto rowsShown = [&](int expected) {
        return notesRowsShown(
            session, shot, rows, [&](int n) { return n == expected; }, clock.remaining());
    };
    ASSERT_TRUE(rowsShown(3) && rows == 3) << rows << " note rows on the screen\n" << session.clientErrors();

    // A fourth note reaches the server; the page tells the viewer of the image's notes.
    ASSERT_TRUE(appendImageNote(session, "A fourth note"));
    ASSERT_FALSE(session.server().post("/__test/push", R"({"notes_update": 2001})").empty());
    EXPECT_TRUE(rowsShown(4) && rows == 4) << rows << " note rows after the notes update\n" << session.clientErrors();
}

// A long list keeps its rows waiting until they are painted: after a notes update that
// brings 70 more notes, the panel shows rows all the way down the window, not only the
// first one.
TEST(NotesPanelOnScreen, ALongListShowsEveryRowInView)
{
    const CaseClock clock(kCaseLimit);
    ProgramSession session("notesLong");
    ASSERT_TRUE(startWithNotesLocked(session, clock, R"({"push_calls": true})"));

    std::optional<Screenshot> shot;
    int rows = 0;
    const auto rowsShown = [&](auto enough) { return notesRowsShown(session, shot, rows, enough, clock.remaining()); };
    ASSERT_TRUE(rowsShown([](int n) { return n == 3; }) && rows == 3) << rows << " note rows on the screen\n"
                                                                      << session.clientErrors();
    for (int k = 0; k < 70; ++k)
        ASSERT_TRUE(appendImageNote(session, "Note " + std::to_string(k))) << k;
    ASSERT_FALSE(session.server().post("/__test/push", R"({"notes_update": 2001})").empty());
    // Rows of 100 pixels 12 apart from below the header: all those the window has room for.
    ASSERT_TRUE(shot.has_value());
    const int room = (shot->height - 130 - 60) / 112;
    ASSERT_GT(room, 3) << "the window is too short to tell";
    EXPECT_TRUE(rowsShown([&](int n) { return n >= room; }) && rows >= room)
        << rows << " note rows after the notes update, room for " << room << "\n"
        << session.clientErrors();
}

TEST(NotesPanelOnScreen, TheHeadersNotesButtonOpensIt)
{
    const CaseClock clock(kCaseLimit);
    ProgramSession session("notesButton");
    ScreenPointer pointer;
    ASSERT_TRUE(openViewer(session, pointer, wideGamutStart(), clock));

    // The default panel, with its header, shows once the image is set up; then the notes
    // button is pressed (again while nothing has changed yet: the first press may come
    // before the header takes presses).
    std::optional<Screenshot> shot;
    int rows = 0, presses = 0;
    const bool opened = shell_test::waitUntil(
        [&] {
            shot = session.screenshot();
            if (!shot)
                return false;
            rows = notesRows(*shot);
            if (rows == 3 || !session.clientRunning())
                return true;
            presses += pointer.click(viewerWindow(), shot->width - kNotesButtonFromRight, kNotesButtonY) ? 1 : 0;
            return false;
        },
        clock.remaining());
    EXPECT_TRUE(opened && rows == 3) << rows << " note rows after pressing the notes button\n"
                                     << session.clientErrors();
    EXPECT_GT(presses, 0) << "the rows showed before the button was pressed";
}

// A note made on the screen: New Note in the panel's header sends the new note to the
// page and opens its row for typing under the note strip with the
// markup tools, and nothing more is sent until DONE. A text typed, the strip's rectangle
// chosen and dragged on the picture, DONE sends the note once, with the text and a
// rectangle of the dragged size.
TEST(NotesPanelOnScreen, NewNoteOpensItsRowWithTheMarkupStripAndDoneSendsTextAndRectangle)
{
    const CaseClock clock(400s);
    const auto step = [&] { return std::min<std::chrono::milliseconds>(150s, clock.remaining()); };
    ProgramSession session("noteMade");
    ScreenPointer pointer;
    std::optional<Screenshot> shot;
    ASSERT_TRUE(notesOpened(session, pointer, clock, shot));
    const auto pageCalls = [&](const std::string& name) { return pageCallsNamed(session, name); };
    // The picture is set up before the note is made: the markup drawn below goes on it.
    const SampleLayout sample = sampleLayout();
    std::optional<Box> image;
    ASSERT_TRUE(pictureShown(session, shot, image, step())) << "no picture\n" << session.clientErrors();
    ASSERT_TRUE(image.has_value());
    const std::string window = viewerWindow();
    notes::NotesPanel panel(session, pointer, clock, 150s);
    ASSERT_TRUE(panel.newNote());
    EXPECT_EQ(pageCalls("updateImageNote"), 0u) << "nothing is sent before DONE";
    EXPECT_TRUE(session.clientRunning()) << session.clientErrors();

    // The text typed into the row's field, which holds the keyboard; the rectangle (the
    // strip's third tool), then a drag on the picture, which draws it; DONE.
    ASSERT_TRUE(panel.type("Check the logo"));
    const int fromX = image->left + image->width() / 4, fromY = image->top + image->height() / 4;
    constexpr int kDragWidth = 160, kDragHeight = 80;
    ASSERT_TRUE(panel.drawRectangle(fromX, fromY, kDragWidth, kDragHeight));
    ASSERT_TRUE(panel.done(notes::kNoteRowX));
    // The update carries the typed text and the rectangle, of the dragged size in the
    // picture's pixels.
    const auto updates = recordedCalls(session, "page", "updateImageNote");
    ASSERT_EQ(updates.size(), 1u) << "DONE sends the note once";
    const std::optional<notes::SentNote> sent = notes::sentNote(updates[0]);
    ASSERT_TRUE(sent) << updates[0];
    ASSERT_FALSE(sent->noteId.empty()) << sent->record;
    const std::string& noteId = sent->noteId;
    const std::string& markup = sent->markup;
    EXPECT_NE(markup.find("<text>Check the logo</text>"), std::string::npos) << markup;
    const std::optional<notes::MarkupRect> rect = notes::markupRectangle(markup);
    ASSERT_TRUE(rect) << markup;
    const double scale = double(sample.width) / image->width();
    EXPECT_NEAR(rect->right - rect->left, kDragWidth * scale, 3) << markup;
    EXPECT_NEAR(rect->bottom - rect->top, kDragHeight * scale, 3) << markup;
    const std::string argsKey = "\"args\": [101, \"";

    // Deleted: the row's waste bin, asked to be sure.
    ASSERT_TRUE(askToDeleteFirstRow(session, pointer, shot, step()));
    EXPECT_EQ(pageCalls("deleteImageNotes"), 0u) << "deleted before the question was answered";
    ASSERT_TRUE(pointer.click(window, kDeleteNoteQuestion.okX(*shot), kDeleteNoteQuestion.okY(*shot)));
    ASSERT_TRUE(lumivane_test::waitUntil([&] { return pageCalls("deleteImageNotes") >= 1; }, step()))
        << "OK deleted nothing\n"
        << session.server().get("/__test/calls?kind=page") << session.clientErrors();
    const auto deletes = recordedCalls(session, "page", "deleteImageNotes");
    const std::string ids = notes::recordOf(deletes[0]);
    ASSERT_FALSE(ids.empty()) << deletes[0];
    EXPECT_TRUE(ids.find("value='" + noteId + "'") != std::string::npos ||
                ids.find("value=\"" + noteId + "\"") != std::string::npos)
        << ids;
    EXPECT_TRUE(threeNotesShown(session, shot, step())) << "the deleted note's row stayed";
}

// The server's notes of the sample image: its answer to a notes refresh.
std::string serverNotes(ProgramSession& session)
{
    return session.server().post("/__test/page", R"({"name": "refreshImageNotes", "args": [2001]})");
}

// Whether the server's notes of the sample image hold the text.
bool serverNotesHold(ProgramSession& session, const std::string& text)
{
    return serverNotes(session).find(text) != std::string::npos;
}

// The program quits (SIGTERM, as at log-out) cleanly while a new note is being written: its
// input window closes before the viewer is torn down (closed from the exit handlers, the
// window handed its focus to the torn-down viewer under the pointer, which crashed).
TEST(NotesPanelOnScreen, TheProgramQuitsCleanlyWhileANoteIsBeingWritten)
{
    const CaseClock clock(300s);
    ProgramSession session("noteWhileQuitting");
    ScreenPointer pointer;
    std::optional<Screenshot> shot;
    ASSERT_TRUE(notesOpened(session, pointer, clock, shot));
    notes::NotesPanel panel(session, pointer, clock, 150s);
    ASSERT_TRUE(panel.newNote());
    ASSERT_TRUE(panel.type("Half a"));
    // The pointer comes to rest on the New Note button, longer than its tooltip waits for
    // (0.3 s of the program's clock from the first move over it; resting longer on a slow
    // machine changes nothing): the focus handed on as the input window closes moves over
    // the button again, which asks for the tooltip (the crash was in looking up its font).
    // A tooltip shown already would not be asked for again within 10 s: none is waited for.
    ASSERT_TRUE(shot = session.screenshot());
    ASSERT_TRUE(pointer.moveTo(viewerWindow(), shot->width - kSidePanelWidth + notes::kNewNoteX, notes::kNewNoteY));
    std::this_thread::sleep_for(1s);
    session.client().signal(SIGTERM);
    const int status = session.client().wait(90s);
    EXPECT_EQ(status, 0) << session.clientErrors();
}

// A note's text typed and left with a press on the picture instead of DONE: the press ends the
// row's editing, which keeps the text, and the text reaches the server. The row ended before
// its input handed the typed text over, as unchanged: the text showed in the row and was
// never sent.
TEST(NotesPanelOnScreen, ATextLeftWithAPressOnThePictureReachesTheServer)
{
    const CaseClock clock(400s);
    const auto step = [&] { return std::min<std::chrono::milliseconds>(150s, clock.remaining()); };
    ProgramSession session("noteLeft");
    ScreenPointer pointer;
    std::optional<Screenshot> shot;
    ASSERT_TRUE(notesOpened(session, pointer, clock, shot));
    std::optional<Box> image;
    ASSERT_TRUE(pictureShown(session, shot, image, step())) << "no picture\n" << session.clientErrors();
    ASSERT_TRUE(image.has_value());
    const std::string kText = "Left without DONE";
    notes::NotesPanel panel(session, pointer, clock, 150s);
    ASSERT_TRUE(panel.newNote());
    ASSERT_TRUE(panel.type(kText));
    ASSERT_TRUE(pointer.click(viewerWindow(), image->left + image->width() / 2, image->top + image->height() / 2));
    EXPECT_TRUE(
        lumivane_test::waitUntil([&] { return serverNotesHold(session, kText) || !session.clientRunning(); }, step()))
        << "the typed text never reached the server\n"
        << session.server().get("/__test/calls?kind=page") << session.clientErrors();
    EXPECT_TRUE(session.clientRunning()) << session.clientErrors();
}

// Screenshots until the edited row (its warm white) shows the ink of a typed text, not only
// the input's cursor: the keys have reached the program. False when they did not, or the
// program has ended.
bool typedInkShown(ProgramSession& session, std::chrono::milliseconds limit)
{
    const auto isEditedRow = [](const Rgb& p) { return p.r > 244 && p.g > 230 && p.g < 244 && p.b > 220 && p.b < 234; };
    const auto isInk = [](const Rgb& p) { return std::max({p.r, p.g, p.b}) < 120; };
    return lumivane_test::waitUntil(
        [&] {
            const std::optional<Screenshot> shot = session.screenshot();
            if (!shot)
                return !session.clientRunning();
            int ink = 0;
            const int left = shot->width - kSidePanelWidth + 60, right = shot->width - 20;
            for (int y = 0; y < shot->height; ++y)
                if (isEditedRow(shot->at(right, y)))
                    for (int x = left; x < right; ++x)
                        ink += isInk(shot->at(x, y)) ? 1 : 0;
            // The cursor alone is a line of some fifteen pixels.
            return ink > 80 || !session.clientRunning();
        },
        limit);
}

// Text typed into a note or a reply and not committed yet, when the program quits (SIGTERM, as
// at log-out), the user closes the browser's window (which quits), the page asks the program
// to quit (in the session, or whatever it runs), the page closes the viewer or the user closes
// the viewer's window: the close
// hands the text to its note and sends it, and it is on the server once the program has ended
// or the viewer has closed. The close sequence closed the input windows without taking their
// text, which was lost; the window's close left the input window on the screen; the page's
// quit ended the main loop at once, before anything was sent.
TEST(NotesPanelOnScreen, TextTypedAndNotCommittedReachesTheServerWhenTheViewerCloses)
{
    enum class Close { quit, browserWindowClosed, pageQuits, pageClosesViewer, viewerWindowClosed };
    const struct {
        const char* name;
        const char* session;
        bool reply;
        Close close;
        const char* pageQuit; // the page's call asking the program to quit
    } cases[] = {
        {"a new note, then a quit", "typedNoteQuit", false, Close::quit, nullptr},
        {"a new note, then the browser's window closed", "typedNoteBrowserClosed", false, Close::browserWindowClosed,
         nullptr},
        {"a new note, then the page quits", "typedNotePageQuit", false, Close::pageQuits, "quitBrowserApp"},
        {"a reply, then the page quits the session", "typedReplyPageQuitSession", true, Close::pageQuits,
         "quitBrowserAppIfSession"},
        {"a reply, then the page closes the viewer", "typedReplyClosed", true, Close::pageClosesViewer, nullptr},
        {"a new note, then the viewer's window closed", "typedNoteWindowClosed", false, Close::viewerWindowClosed,
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CaseClock clock(400s);
        const auto step = [&] { return std::min<std::chrono::milliseconds>(150s, clock.remaining()); };
        ProgramSession session(c.session);
        ScreenPointer pointer;
        std::optional<Screenshot> shot;
        ASSERT_TRUE(notesOpened(session, pointer, clock, shot, R"({"push_calls": true})"));
        notes::NotesPanel panel(session, pointer, clock, 150s);
        ASSERT_TRUE(c.reply ? panel.replyToFirstRow() : panel.newNote());
        const std::string text = c.reply ? "Reply kept at close" : "Note kept at quit";
        ASSERT_TRUE(panel.type(text));
        ASSERT_TRUE(typedInkShown(session, step()) && session.clientRunning()) << "the typed text not shown\n"
                                                                               << session.clientErrors();
        if (c.close == Close::quit || c.close == Close::browserWindowClosed || c.close == Close::pageQuits) {
            if (c.close == Close::quit)
                session.client().signal(SIGTERM);
            else if (c.close == Close::pageQuits)
                ASSERT_FALSE(session.server()
                                 .post("/__test/push", std::string(R"({"calls": [[")") + c.pageQuit + R"("]]})")
                                 .empty());
            else
                ASSERT_TRUE(pointer.askToClose(windowNamed("Lumivane Client")));
            const int status = session.client().wait(90s);
            EXPECT_EQ(status, 0) << session.clientErrors();
            EXPECT_TRUE(serverNotesHold(session, text))
                << "the typed text was not on the server when the program had ended\n"
                << session.server().get("/__test/calls?kind=page") << session.clientErrors();
        } else {
            if (c.close == Close::pageClosesViewer)
                ASSERT_FALSE(
                    session.server().post("/__test/push", R"({"calls": [["viewer_terminateDesktopViewer"]]})").empty());
            else {
                const std::string input = pointer.waitForTextInput(viewerWindow(), step());
                ASSERT_FALSE(input.empty()) << "no input window under the pointer";
                ASSERT_TRUE(pointer.askToClose(viewerWindow()));
                EXPECT_TRUE(lumivane_test::waitUntil([&] { return !pointer.geometry(input); }, step()))
                    << "the input window stayed on the screen";
            }
            EXPECT_TRUE(lumivane_test::waitUntil([&] { return serverNotesHold(session, text); }, step()))
                << "the typed text never reached the server\n"
                << session.server().get("/__test/calls?kind=page") << session.clientErrors();
            if (c.close == Close::pageClosesViewer) {
                // The viewer's end asks the session's program to quit, which it does without
                // waiting for confirmations the closed viewer can no longer take.
                EXPECT_EQ(session.client().wait(step()), 0) << session.clientErrors();
                const std::string log = shell_test::readText(
                    (std::filesystem::path(ApplicationServices::sharedLogsFolder()) / "session.log").string());
                EXPECT_EQ(log.find("unconfirmed note changes"), std::string::npos) << log;
            }
        }
    }
}

// The viewer's settings as the user leaves them when the program quits on SIGTERM (a log-out
// or shutdown sends it) are the ones the next start shows: the notes panel opened in place of
// the information panel, the side panels unlocked, the tool bar unlocked (each then stays
// hidden while the pointer is away from it). Only closing the proof stored them, which the
// program's end does not do: every one came back as before.
TEST(NotesPanelOnScreen, TheSettingsChangedBeforeSigtermAreThereWhenTheProgramStartsAgain)
{
    namespace fs = std::filesystem;
    const SampleLayout sample = sampleLayout();
    // The control at (x, y) of the window: x from the left edge, or from the right edge when
    // negative; y from the top, or from the bottom when negative.
    const struct {
        const char* name;
        const char* session;
        int x, y;
        bool (*taken)(const Screenshot&); // the press's effect; none: the control's picture changes
        const char* stored;               // the line of the settings file the quit writes
        bool (*atStart)(const Screenshot&, const SampleLayout&); // what the next start shows
    } cases[] = {
        {"the notes panel opened", "notesPanelAtSigterm", -kNotesButtonFromRight, kNotesButtonY,
         [](const Screenshot& s) { return notesRows(s) == 3; }, "viewerState:panelSelected=notes",
         [](const Screenshot& s, const SampleLayout&) { return notesRows(s) == 3; }},
        {"the side panels unlocked", "panelsUnlockedAtSigterm", -23, 51, nullptr, "viewerState:panelLocked=0",
         [](const Screenshot& s, const SampleLayout& sample) {
             return drawnSamplePicture(s, sample).has_value() && !sidePanelArea(s);
         }},
        {"the tool bar unlocked", "barUnlockedAtSigterm", 15, -21, nullptr, "viewerState:toolbarLocked=0",
         [](const Screenshot& s, const SampleLayout& sample) {
             return drawnSamplePicture(s, sample).has_value() && toolbar::barButtonsRightOfSlider(s).empty();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CaseClock clock(400s);
        const auto step = [&] { return std::min<std::chrono::milliseconds>(150s, clock.remaining()); };
        ProgramSession session(c.session);
        ScreenPointer pointer;
        ASSERT_TRUE(prepareWithPointer(session, pointer, wideGamutStart()));
        // The information panel and the tool bar locked open, as the user left them last time.
        const fs::path settings = session.root() / "data" / "lumivane" / "RUV" / "Configs" / "viewer.cfg";
        fs::create_directories(settings.parent_path());
        std::ofstream(settings) << "viewerState:panelSelected=infos\nviewerState:panelLocked=1\n"
                                   "viewerState:toolbarLocked=1\n";
        session.startClient();
        ASSERT_TRUE(session.waitForViewerWindow(step()));
        std::optional<Screenshot> shot;
        ASSERT_TRUE(screenShowsWithin(
            session, shot, [&](const Screenshot& s) { return drawnSamplePicture(s, sample).has_value(); }, step()))
            << "no picture\n"
            << session.clientErrors();
        const int x = c.x < 0 ? shot->width + c.x : c.x, y = c.y < 0 ? shot->height + c.y : c.y;
        const Box control{x - 12, y - 12, x + 12, y + 12};
        // The pointer rests on the control until its picture holds still (it may light up
        // under the pointer), then presses it.
        ASSERT_TRUE(pointer.moveTo(viewerWindow(), x, y));
        std::optional<Screenshot> still = session.screenshot();
        ASSERT_TRUE(lumivane_test::waitUntil(
            [&] {
                std::optional<Screenshot> next = session.screenshot();
                const bool same = still && next && pixelsChanged(*still, *next, control) == 0;
                still = std::move(next);
                return same || !session.clientRunning();
            },
            step()));
        ASSERT_TRUE(still);
        ASSERT_TRUE(pointer.click(viewerWindow(), x, y));
        ASSERT_TRUE(screenShowsWithin(
            session, shot,
            [&](const Screenshot& s) { return c.taken ? c.taken(s) : pixelsChanged(*still, s, control) > 20; }, step()))
            << "the press was not taken\n"
            << session.clientErrors();
        // Away from the panels and the bar, which show while the pointer is near them.
        ASSERT_TRUE(pointer.moveTo(viewerWindow(), 300, 400));

        session.client().signal(SIGTERM);
        ASSERT_EQ(session.client().wait(90s), 0) << session.clientErrors();
        // The quit's shutdown puts the viewing booth back into hard-copy mode (none is
        // connected here: the entry point tells it is asked).
        EXPECT_NE(shell_test::readText((session.root() / "client.err").string()).find("trying HARDCOPY MODE:On"),
                  std::string::npos)
            << "the quit left the booth as the proof set it\n"
            << session.clientErrors();
        const std::string text = shell_test::readText(settings.string());
        EXPECT_NE(("\n" + text).find(std::string("\n") + c.stored + "\n"), std::string::npos)
            << "not stored at the quit:\n"
            << text;

        session.startClient();
        ASSERT_TRUE(session.waitForViewerWindow(step()));
        EXPECT_TRUE(screenShowsWithin(
            session, shot, [&](const Screenshot& s) { return c.atStart(s, sample); }, step()))
            << "the next start did not show it\n"
            << session.clientErrors();
    }
}

// A note's change that the server did not take (its error page, then no answer at all) stays
// on the screen, is sent again while the server does not show it, the user told with the red
// notice that it is not saved yet, and reaches the server once the server answers.
TEST(NotesPanelOnScreen, AChangeTheServerDidNotTakeIsKeptAndSentAgainUntilItHasIt)
{
    const CaseClock clock(400s);
    const auto step = [&] { return std::min<std::chrono::milliseconds>(150s, clock.remaining()); };
    ProgramSession session("noteKept");
    ScreenPointer pointer;
    std::optional<Screenshot> shot;
    ASSERT_TRUE(notesOpened(session, pointer, clock, shot));
    const auto pageCalls = [&](const std::string& name) { return pageCallsNamed(session, name); };
    const auto serverHas = [&](const std::string& text) { return serverNotesHold(session, text); };
    std::optional<Box> image;
    ASSERT_TRUE(pictureShown(session, shot, image, step())) << "no picture\n" << session.clientErrors();
    const std::string kText = "Stays until saved";
    notes::NotesPanel panel(session, pointer, clock, 150s);
    ASSERT_TRUE(panel.newNote());
    // As a user makes a note: the text, a rectangle on the picture, DONE.
    ASSERT_TRUE(panel.type(kText));
    ASSERT_TRUE(panel.drawRectangle(image->left + image->width() / 4, image->top + image->height() / 4, 160, 80));
    session.server().post("/__test/override", R"({"op": "updateImageNote", "outcome": "html", "times": 1})");
    ASSERT_TRUE(panel.done(notes::kNoteRowX));
    session.server().post("/__test/override", R"({"op": "updateImageNote", "outcome": "silent", "times": 1})");
    EXPECT_FALSE(serverHas(kText)) << "the error page stored the note";

    // Sent again, unanswered this time; the user is told, in the red notice by the pointer.
    const auto redNotice = [](const Screenshot& s) {
        return share(s, {0, 0, s.width, s.height}, [](const Rgb& p) {
                   return p.r > 240 && std::abs(int(p.g) - 102) < 14 && std::abs(int(p.b) - 102) < 14;
               }) > 0.0005;
    };
    bool told = false;
    ASSERT_TRUE(lumivane_test::waitUntil(
        [&] {
            shot = session.screenshot();
            told = told || (shot && redNotice(*shot));
            return (told && pageCalls("updateImageNote") >= 2) || !session.clientRunning();
        },
        step()))
        << "not sent again, or the user not told (" << told << ")\n"
        << session.server().get("/__test/calls?kind=page") << session.clientErrors();
    EXPECT_FALSE(serverHas(kText)) << "the unanswered update stored the note";
    EXPECT_EQ(notesRows(*shot), 4) << "the note's row went";

    // The server answers again: the next sending reaches it.
    ASSERT_TRUE(lumivane_test::waitUntil(
        [&] { return (pageCalls("updateImageNote") >= 3 && serverHas(kText)) || !session.clientRunning(); }, step()))
        << "never saved\n"
        << session.server().get("/__test/calls?kind=page") << session.clientErrors();
    EXPECT_TRUE(session.clientRunning()) << session.clientErrors();
}

// A new note made while the server does not answer it: its row opens for typing at once, not
// only once the server's id has come, and what is typed and DONE there is kept and reaches
// the server's note once the server answers again (with the note, or after it under its id).
TEST(NotesPanelOnScreen, ANewNoteOpensForTypingBeforeItsIdAndWhatIsTypedReachesTheServer)
{
    const CaseClock clock(400s);
    const auto step = [&] { return std::min<std::chrono::milliseconds>(150s, clock.remaining()); };
    ProgramSession session("noteUnanswered");
    ScreenPointer pointer;
    std::optional<Screenshot> shot;
    ASSERT_TRUE(notesOpened(session, pointer, clock, shot));
    const auto pageCalls = [&](const std::string& name) { return pageCallsNamed(session, name); };
    const auto serverHas = [&](const std::string& text) { return serverNotesHold(session, text); };
    // No id comes for the note while the server holds every sending of it.
    session.server().post("/__test/override", R"({"op": "appendImageNote", "outcome": "silent"})");
    const std::string kText = "Typed while unsaved";
    notes::NotesPanel panel(session, pointer, clock, 150s);
    ASSERT_TRUE(panel.newNote()) << "no row to type into before the note's id";
    ASSERT_TRUE(panel.type(kText));
    ASSERT_TRUE(panel.done(notes::kNoteRowX, false));
    EXPECT_EQ(pageCalls("updateImageNote"), 0u) << "a change sent under the note's temporary id\n"
                                                << session.server().get("/__test/calls?kind=page");
    shot = session.screenshot();
    ASSERT_TRUE(shot);
    EXPECT_EQ(notesRows(*shot), 4) << "the new note's row went";

    // The server answers again: the note sent again gets its id, and the text reaches it.
    session.server().post("/__test/override", R"({"op": "appendImageNote", "outcome": "clear"})");
    ASSERT_TRUE(lumivane_test::waitUntil([&] { return serverHas(kText) || !session.clientRunning(); }, step()))
        << "the typed text never reached the server\n"
        << session.server().get("/__test/calls?kind=page") << session.clientErrors();
    EXPECT_TRUE(session.clientRunning()) << session.clientErrors();
}

// The ids of the server's notes of the sample image: its answer to a notes refresh.
std::vector<std::string> serverNoteIds(ProgramSession& session)
{
    const std::string answer = serverNotes(session);
    std::vector<std::string> ids;
    // Not ParentNoteID: the id attribute follows a blank.
    const std::string key = " NoteID=\\\"";
    for (size_t at = answer.find(key); at != std::string::npos; at = answer.find(key, at + 1)) {
        const size_t from = at + key.size();
        ids.push_back(answer.substr(from, answer.find('\\', from) - from));
    }
    return ids;
}

// A new note deleted while the server is slow to answer it (the note stored, its id on its
// way): its row goes at once, and once the id has come the note is deleted on the server
// under it, not under the temporary id it had here (which names no note there): the
// server's notes are as before it was made.
TEST(NotesPanelOnScreen, ANewNoteDeletedBeforeItsIdIsGoneFromTheServer)
{
    const CaseClock clock(400s);
    const auto step = [&] { return std::min<std::chrono::milliseconds>(150s, clock.remaining()); };
    ProgramSession session("noteDeletedUnanswered");
    ScreenPointer pointer;
    std::optional<Screenshot> shot;
    ASSERT_TRUE(notesOpened(session, pointer, clock, shot));
    const auto pageCalls = [&](const std::string& name) { return pageCallsNamed(session, name); };
    const std::vector<std::string> before = serverNoteIds(session);
    ASSERT_EQ(before.size(), 3u) << serverNotes(session);
    // The server stores the note and holds its id back.
    session.server().post("/__test/override", R"({"op": "appendImageNote", "outcome": "late"})");
    notes::NotesPanel panel(session, pointer, clock, 150s);
    ASSERT_TRUE(panel.newNote()) << "no row for the new note before its id";
    ASSERT_TRUE(panel.type("Deleted before its id"));
    const std::vector<std::string> held = serverNoteIds(session);
    ASSERT_EQ(held.size(), 4u) << "the server did not store the new note";
    const std::string serverId = held.back();
    ASSERT_TRUE(askToDeleteFirstRow(session, pointer, shot, step()));
    ASSERT_TRUE(pointer.click(viewerWindow(), kDeleteNoteQuestion.okX(*shot), kDeleteNoteQuestion.okY(*shot)));
    EXPECT_TRUE(threeNotesShown(session, shot, step())) << "the deleted note's row stayed";

    // The id comes (while it is still known as this note's: within the half minute an addition
    // keeps its place): the deletion reaches the server under it.
    session.server().post("/__test/override", R"({"op": "appendImageNote", "outcome": "clear"})");
    ASSERT_TRUE(lumivane_test::waitUntil([&] { return pageCalls("deleteImageNotes") >= 1 || !session.clientRunning(); },
                                         step()))
        << "nothing deleted once the id came\n"
        << session.server().get("/__test/calls?kind=page") << session.clientErrors();
    const auto deletes = recordedCalls(session, "page", "deleteImageNotes");
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(notes::recordOf(deletes[0]), "<root><id value='" + serverId + "'/></root>")
        << "not deleted under the server's id " << serverId;
    EXPECT_EQ(serverNoteIds(session), before) << "the deleted note stays on the server";
    EXPECT_TRUE(threeNotesShown(session, shot, step())) << "the deleted note came back";
    EXPECT_TRUE(session.clientRunning()) << session.clientErrors();
}

} // namespace
