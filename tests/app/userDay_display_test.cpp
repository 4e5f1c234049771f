// A user's working day through the real program, driven only with the mouse and the
// keyboard (XTest) against the local test proof server: the proof with its five-channel
// sample (CMYK and a spot) first and the RGB twin of the CMYK sample, the wide-gamut display
// profile on the root window and a recording opener in place of the desktop's. Each step
// waits for its evidence (a server record, a file, a part of the screen), and a failure
// names the step and the evidence that did not come. Midway the user quits the program and
// opens the session link again: the note made before shows its rectangle where it was drawn,
// and the rest of the day runs in the program started again. The display's calibration from
// the monitor status dialog is a case of its own.
#include "app/programScreen.h"
#include "platform/x11screens/x11Gamma.h"
#include "platform/x11screens/x11Screens.h"
#include "support/colordService.h"
#include "support/darkestLevels.h"
#include "support/testSupport.h"

#include <gtest/gtest.h>

#include <lcms2.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace screen_test;
using namespace screen_test::toolbar;
namespace fs = std::filesystem;

namespace {

// About four minutes alone in the checked build; three days at once on five cores take more
// than twice that, and the test run's own limit for a display test is 900 s.
constexpr auto kDayLimit = 660s;
// Setting the spotted image up again (after a proof update) computes its spectral map on
// the main thread, 15-45 s in the checked build on a loaded machine; the first picture, with
// the program's start, takes past two minutes there when three days run at once.
constexpr auto kStepLimit = 180s;
// The calibration's case: under a minute alone, about a hundred seconds three at once on four
// cores; with the day it stays within the test run's 900 s for the program.
constexpr auto kCalibrationLimit = 240s;
constexpr int kPanelWidth = 450;

constexpr const char* kPassword = "Pr00f&Sign!";
constexpr const char* kComment = "Colours OK, Pat!";

// The files under a folder, by their paths relative to it.
std::set<std::string> filesUnder(const fs::path& folder)
{
    std::set<std::string> found;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (!it->is_directory(error))
            found.insert(fs::relative(it->path(), folder, error).string());
    return found;
}

// The info panel's file status box: dark grey from 228 to 368 down the panel.
bool infoPanelShown(const Screenshot& s)
{
    const auto statusGrey = [](const Rgb& p) {
        return std::abs(p.r - 76) <= 4 && std::abs(p.g - 76) <= 4 && std::abs(p.b - 76) <= 4;
    };
    return share(s, Box{s.width - kPanelWidth + 10, 228, s.width - 10, 368}, statusGrey) > 0.3;
}

// A thumbnail tile of the strip docked above the picture: a dark box at least 24 pixels
// wide and high.
bool thumbnailAbove(const Screenshot& shot, const Box& image)
{
    const auto isDark = [](const Rgb& p) { return std::max({p.r, p.g, p.b}) < 70; };
    for (int y = 0; y + 24 <= image.top; ++y)
        for (int x = 0; x + 24 <= shot.width; ++x) {
            bool solid = true;
            for (int dy = 0; dy < 24 && solid; dy += 4)
                for (int dx = 0; dx < 24 && solid; dx += 4)
                    solid = isDark(shot.at(x + dx, y + dy));
            if (solid)
                return true;
        }
    return false;
}

// The files below a folder with that extension written since then.
std::vector<fs::path> filesWrittenSince(const fs::path& folder, const std::string& extension, fs::file_time_type since)
{
    std::vector<fs::path> found;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file(error) && it->path().extension() == extension && it->last_write_time(error) >= since)
            found.push_back(it->path());
    return found;
}

// A profile's tags by signature, each as its raw bytes; nullopt when it is no profile.
std::optional<std::map<uint32_t, std::string>> profileTags(const std::string& bytes)
{
    cmsHPROFILE profile = cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size()));
    if (!profile)
        return std::nullopt;
    std::map<uint32_t, std::string> tags;
    for (cmsInt32Number i = 0; i < cmsGetTagCount(profile); ++i) {
        const cmsTagSignature signature = cmsGetTagSignature(profile, cmsUInt32Number(i));
        std::string raw(cmsReadRawTag(profile, signature, nullptr, 0), '\0');
        cmsReadRawTag(profile, signature, raw.data(), cmsUInt32Number(raw.size()));
        tags[uint32_t(signature)] = raw;
    }
    cmsCloseProfile(profile);
    return tags;
}
std::optional<std::map<uint32_t, std::string>> profileTags(const std::vector<uint8_t>& bytes)
{
    return profileTags(std::string(bytes.begin(), bytes.end()));
}

class UserDay : public ::testing::Test {
protected:
    void SetUp() override
    {
        sample = sampleLayout();
        ASSERT_EQ(sample.patches.size(), 7u) << "tests/proofserver/sample.py did not describe its patches";
        // The simulated display's profile on the root window: the virtual instrument reads the
        // screen through that display, and the pictures are checked against its profile.
        how.displayProfile = meas::profileOf(display.params());
        how.serverConfig =
            std::string(
                R"({"list_lab_spot_image": "first", "list_rgb_image": true, "push_calls": true, "user_password": ")") +
            kPassword + R"(", "signoff_rights": {"CanBypassPasswordForSignoff": false}})";
        ASSERT_TRUE(prepareWithPointer(session, pointer, how));
        // Panels and the tool bar locked, as a user who keeps them open: they show without the
        // pointer near them.
        const fs::path configs = session.root() / "data" / "lumivane" / "RUV" / "Configs";
        fs::create_directories(configs);
        std::ofstream(configs / "viewer.cfg") << "viewerState:panelLocked=1\nviewerState:toolbarLocked=1\n";
        fs::create_directories(temp());
    }

    fs::path temp() const { return session.root() / "tmp"; }

    // The step under way, named by every failure of its evidence.
    void step(std::string name) { mStep = std::move(name); }
    std::chrono::milliseconds stepLimit() const
    {
        return std::min<std::chrono::milliseconds>(kStepLimit, clock.remaining());
    }
    ::testing::AssertionResult missing(const std::string& evidence)
    {
        return ::testing::AssertionFailure() << "step \"" << mStep << "\": " << evidence
                                             << (session.clientRunning() ? "" : " (the program ended)") << "\n"
                                             << session.clientErrors();
    }
    // Waits for the evidence while the program runs.
    template <class Condition>
    ::testing::AssertionResult evidence(const std::string& what, Condition condition)
    {
        // The condition is asked once a round and its answer kept: a second look could see
        // a screen redrawn meanwhile, and some conditions click.
        bool seen = false;
        shell_test::waitUntil(
            [&] {
                seen = condition();
                return seen || !session.clientRunning();
            },
            stepLimit());
        return seen ? ::testing::AssertionSuccess() : missing("no " + what);
    }
    // Waits for the screen to show the evidence.
    template <class Condition>
    ::testing::AssertionResult screenShows(const std::string& what, Condition condition)
    {
        return evidence(what, [&] {
            shot = session.screenshot();
            return shot && condition(*shot);
        });
    }
    std::string errors() const { return shell_test::readText((session.root() / "client.err").string()); }
    // The image set-ups the program told on its standard error (one tile renderer each).
    size_t setUps() const { return proofLoads(session).setUps; }

    ::testing::AssertionResult clickPanelButton(int fromRight)
    {
        const auto g = pointer.geometry(viewerWindow());
        if (!g || !pointer.click(viewerWindow(), g->width - fromRight, panelHeader::kButtonY))
            return missing("viewer window for the panel header's button");
        return ::testing::AssertionSuccess();
    }

    // Chooses the rendering intent at position `item` (0 absolute, 1 relative, 2
    // perceptual) in the info panel's combo, 290 pixels left of the window's edge and 220
    // down: its list opens below the label box.
    ::testing::AssertionResult chooseIntent(int item)
    {
        const auto g = pointer.geometry(viewerWindow());
        const auto closed = session.screenshot();
        if (!g || !closed)
            return missing("viewer window for the intent combo");
        const int x = g->width - 290 + 262 / 2, y = 78 + 142 + 10;
        pointer.click(viewerWindow(), x, y);
        const Box rows{x - 100, y + 20, x + 100, y + 20 + 3 * 20};
        if (auto open = screenShows("open intent list",
                                    [&](const Screenshot& s) { return pixelsChanged(s, *closed, rows) > 2000; });
            !open)
            return open;
        pointer.click(viewerWindow(), x, y + 20 + item * 20);
        return ::testing::AssertionSuccess();
    }

    // The program ended as at log-out: cleanly (its exit status) and without leaks.
    ::testing::AssertionResult quits()
    {
        session.client().signal(SIGTERM);
        const int status = session.client().wait(90s);
        // A leak checker whose exit-time scan failed exits 1 with nothing checked.
        if (errors().find("LeakSanitizer has encountered a fatal error") != std::string::npos)
            return missing("leak check of the program: the leak checker's exit-time scan failed");
        if (status != 0)
            return missing("clean end of the program: exit status " + std::to_string(status));
        if (errors().find("ERROR: LeakSanitizer") != std::string::npos)
            return missing("end without leaks");
        return ::testing::AssertionSuccess();
    }

    CaseClock clock{kDayLimit};
    lumivane_test::SimulatedDisplay display{meas::proofingDisplay()};
    ProgramStart how;
    ProgramSession session{"userDay"};
    ScreenPointer pointer;
    SampleLayout sample;
    std::optional<Screenshot> shot;
    std::string mStep = "start";
};

TEST_F(UserDay, FromOpeningTheProofToClosingIt)
{
    const RecordingOpener opener(session.root());
    const std::set<std::string> tempBefore = filesUnder(temp());
    const fs::path model = session.root() / "screen-model.txt";
    std::map<std::string, std::string> environment = meas::simulatedColorimeterEnvironment(session, model);
    environment["PATH"] = opener.path();
    environment["TMPDIR"] = temp().string();
    session.startClient(environment);

    step("1 the session link opens the proof");
    ASSERT_TRUE(session.waitForViewerWindow(clock.remaining())) << "step \"" << mStep << "\"";
    const double aspect = double(sample.width) / sample.height;
    std::optional<Box> image;
    ASSERT_TRUE(screenShows(
        "picture with the sample's frame, thumbnail strip, tool bar and info panel", [&](const Screenshot& s) {
            image = findFrame(s, isSampleFrame, aspect, sample.width / 4, s.width);
            return image && thumbnailAbove(s, *image) && barButtonsRightOfSlider(s).size() >= 7 && infoPanelShown(s);
        }));

    step("2 the channels panel with the spot channel and the read-outs");
    ASSERT_TRUE(clickPanelButton(panelHeader::kChannels));
    std::vector<channels::ShownRow> rows;
    ASSERT_TRUE(screenShows("five channel rows", [&](const Screenshot& s) {
        rows = channels::channelRows(s);
        return rows.size() == 5;
    }));
    // The read-outs under the pointer: over the spot's solid (the picture's top left) each
    // row's swatch shows the pixel's ink (none of the process inks, all of the spot).
    const Screenshot away = *shot;
    const int swatchX = away.width - kPanelWidth + 24;
    const Box swatches{swatchX - 10, rows.front().top, swatchX + 50, rows.back().bottom};
    ASSERT_TRUE(
        pointer.moveTo(viewerWindow(), image->left + image->width() / 4, image->top + image->height() * 3 / 10));
    ASSERT_TRUE(screenShows("ink read-outs on the rows for the pixel under the pointer",
                            [&](const Screenshot& s) { return pixelsChanged(s, away, swatches) > 20; }));

    // The spot channel off and on with its row's show box (the list's last row): the server
    // records each visibility call, and the spot's solid leaves the picture and comes back.
    const channels::ShownRow spotRow = rows.back();
    const Box solid{image->left + image->width() / 4 - 10, image->top + image->height() * 3 / 10 - 10,
                    image->left + image->width() / 4 + 10, image->top + image->height() * 3 / 10 + 10};
    const auto spotInk = [](const Rgb& p) { return p.r > 200 && p.g > 60 && p.g < 160 && p.b < 110; };
    ASSERT_TRUE(screenShows("spot's solid in the picture",
                            [&](const Screenshot& s) { return share(s, solid, spotInk) > 0.9; }));
    for (const bool visible : {false, true}) {
        step(std::string("2 the spot channel turned ") + (visible ? "on" : "off") + " with its show box");
        const size_t before = recordedCalls(session, "ws", "S_setChannelVisibility").size();
        ASSERT_TRUE(pointer.click(viewerWindow(), shot->width - panelHeader::kShowBox, spotRow.middle()));
        ASSERT_TRUE(evidence("visibility call for the spot channel on the server", [&] {
            const auto calls = recordedCalls(session, "ws", "S_setChannelVisibility");
            return calls.size() > before && calls.back().find("\"channelName\": \"Lumi Orange") != std::string::npos &&
                   calls.back().find(std::string("\"visibility\": ") + (visible ? "true" : "false")) !=
                       std::string::npos;
        }));
        ASSERT_TRUE(screenShows(visible ? "spot's solid back in the picture" : "picture without the spot's ink",
                                [&](const Screenshot& s) {
                                    const double inked = share(s, solid, spotInk);
                                    return visible ? inked > 0.9 : inked < 0.05;
                                }));
    }

    step("3 the info panel's rendering intent");
    ASSERT_TRUE(clickPanelButton(panelHeader::kInfo));
    ASSERT_TRUE(screenShows("info panel", infoPanelShown));
    const size_t setUpsBefore = setUps();
    ASSERT_TRUE(chooseIntent(2));
    ASSERT_TRUE(evidence("proof-image update with the perceptual intent on the server", [&] {
        const auto sent = proofImageUpdatesSent(session);
        return std::find(sent.begin(), sent.end(), "renderingIntent=Perceptual") != sent.end();
    }));
    ASSERT_TRUE(evidence("image set up again with the new intent", [&] { return setUps() > setUpsBefore; }));

    step("4 a note with a rectangle markup");
    ASSERT_TRUE(clickPanelButton(panelHeader::kNotes));
    // The notes panel in place of the info panel (the image has no notes yet: no rows).
    ASSERT_TRUE(screenShows("notes panel", [&](const Screenshot& s) {
        return !infoPanelShown(s) && sidePanelArea(s) && notes::notesRows(s) == 0;
    }));
    ASSERT_TRUE(screenShows("picture beside the notes panel", [&](const Screenshot& s) {
        image = findFrame(s, isSampleFrame, aspect, sample.width / 4, s.width - kPanelWidth);
        return image.has_value();
    }));
    notes::NotesPanel notesPanel(session, pointer, clock, kStepLimit);
    ASSERT_TRUE(notesPanel.newNote()) << "step \"" << mStep << "\"";
    ASSERT_TRUE(notesPanel.type("Check the logo")) << "step \"" << mStep << "\"";
    // The rectangle dragged over the spot's solid, high on the picture's left.
    constexpr int kDragWidth = 160, kDragHeight = 80;
    const int dragX = image->left + image->width() / 4, dragY = image->top + image->height() / 4;
    const Box drawn{dragX, dragY, dragX + kDragWidth, dragY + kDragHeight};
    ASSERT_TRUE(notesPanel.drawRectangle(dragX, dragY, kDragWidth, kDragHeight)) << "step \"" << mStep << "\"";
    ASSERT_TRUE(notesPanel.done(notes::kNoteRowX)) << "step \"" << mStep << "\"";
    const auto updates = recordedCalls(session, "page", "updateImageNote");
    const std::optional<notes::SentNote> note = notes::sentNote(updates.back());
    ASSERT_TRUE(note && !note->noteId.empty()) << "step \"" << mStep << "\": " << updates.back();
    // The markup as drawn: the text, and the rectangle where the drag went, in the picture's
    // pixels.
    const std::optional<notes::MarkupRect> rect = notes::markupRectangle(note->markup);
    ASSERT_TRUE(rect) << "step \"" << mStep << "\": no rectangle in " << note->markup;
    EXPECT_NE(note->markup.find("<text>Check the logo</text>"), std::string::npos) << note->markup;
    const double scale = double(sample.width) / image->width();
    EXPECT_NEAR(rect->left, (dragX - image->left) * scale, 3) << note->markup;
    EXPECT_NEAR(rect->top, (dragY - image->top) * scale, 3) << note->markup;
    EXPECT_NEAR(rect->right - rect->left, kDragWidth * scale, 3) << note->markup;
    EXPECT_NEAR(rect->bottom - rect->top, kDragHeight * scale, 3) << note->markup;

    step("4 a reply to the note");
    ASSERT_TRUE(notesPanel.replyToFirstRow()) << "step \"" << mStep << "\"";
    const auto appends = recordedCalls(session, "page", "appendImageNote");
    const std::optional<notes::SentNote> replyAsked = notes::sentNote(appends.back());
    ASSERT_TRUE(replyAsked) << "step \"" << mStep << "\": " << appends.back();
    EXPECT_EQ(replyAsked->parentId, note->noteId) << replyAsked->record;
    ASSERT_TRUE(notesPanel.type("Logo colours OK")) << "step \"" << mStep << "\"";
    ASSERT_TRUE(notesPanel.done(notes::kReplyRowX)) << "step \"" << mStep << "\"";
    const std::optional<notes::SentNote> reply =
        notes::sentNote(recordedCalls(session, "page", "updateImageNote").back());
    ASSERT_TRUE(reply && !reply->noteId.empty()) << "step \"" << mStep << "\"";
    EXPECT_NE(reply->noteId, note->noteId);
    // The server holds both: the note with its markup as drawn, the reply under it.
    {
        const std::string record = notes::serverNote(session, note->noteId);
        const std::string markup = recordField(record, "markupXML");
        EXPECT_NE(markup.find("<text>Check the logo</text>"), std::string::npos)
            << "step \"" << mStep << "\": the server's note " << record;
        const std::optional<notes::MarkupRect> stored = notes::markupRectangle(markup);
        ASSERT_TRUE(stored) << "step \"" << mStep << "\": no rectangle in the server's note " << record;
        EXPECT_EQ(std::vector<int>({stored->left, stored->top, stored->right, stored->bottom}),
                  std::vector<int>({rect->left, rect->top, rect->right, rect->bottom}));
        const std::string replied = notes::serverNote(session, reply->noteId);
        EXPECT_EQ(recordField(replied, "ParentNoteID"), note->noteId)
            << "step \"" << mStep << "\": the server's reply " << replied;
        EXPECT_NE(recordField(replied, "markupXML").find("<text>Logo colours OK</text>"), std::string::npos)
            << "step \"" << mStep << "\": the server's reply " << replied;
    }

    step("4 the proof opened again from its session link");
    // The user quits the program and opens the session link again; the proof comes back
    // with the note's rectangle where it was drawn.
    ASSERT_TRUE(quits()) << session.clientErrors();
    fs::rename(session.root() / "client.err", session.root() / "client-first.err");
    session.startClient(environment);
    ASSERT_TRUE(session.waitForViewerWindow(stepLimit())) << "step \"" << mStep << "\"";
    std::optional<Box> markupBox;
    notes::Outline outline;
    ASSERT_TRUE(screenShows("note's rectangle on the picture where it was drawn",
                            [&](const Screenshot& s) {
                                image = findFrame(s, isSampleFrame, aspect, sample.width / 4, s.width - kPanelWidth);
                                if (!image)
                                    return false;
                                markupBox = patchBox(*image, sample.width, rect->left, rect->top,
                                                     rect->right - rect->left, rect->bottom - rect->top);
                                outline = notes::readOutline(s, *markupBox, notes::isMarkupYellow);
                                return outline.drawn();
                            }))
        << outline.onEdges << " of " << outline.edgePixels << " pixels of its edges in the markup's yellow; the markup "
        << note->markup;
    EXPECT_LE(std::abs(markupBox->left - drawn.left), 3) << "step \"" << mStep << "\"";
    EXPECT_LE(std::abs(markupBox->top - drawn.top), 3) << "step \"" << mStep << "\"";
    EXPECT_LE(std::abs(markupBox->right - drawn.right), 3) << "step \"" << mStep << "\"";
    EXPECT_LE(std::abs(markupBox->bottom - drawn.bottom), 3) << "step \"" << mStep << "\"";

    step("5 the sign-off with the password");
    ASSERT_TRUE(clickPanelButton(panelHeader::kSignoffs));
    signoffs::SignoffForm form(session, pointer, clock);
    ASSERT_TRUE(form.fill(kComment, kPassword)) << "step \"" << mStep << "\"\n" << session.clientErrors();
    ASSERT_TRUE(evidence("approval on the server", [&] {
        if (signoffs::approvals(session.server().get("/__test/state")) > 0)
            return true;
        form.click(signoffs::kDoneBelowPassword);
        return false;
    }));
    // Every image of the proof is signed off in the one Done.
    ASSERT_TRUE(evidence("approval of each of the three images",
                         [&] { return signoffs::approvals(session.server().get("/__test/state")) == 3; }));
    const size_t notesSent = recordedCalls(session, "page", "appendImageNote").size();

    step("5 a wrong password is refused");
    ASSERT_TRUE(form.fill(kComment, "Pr00f&Sign?")) << "step \"" << mStep << "\"\n" << session.clientErrors();
    ASSERT_TRUE(evidence("\"Invalid Password\" warning", [&] {
        if (form.passwordWarningShown())
            return true;
        form.click(signoffs::kDoneBelowPassword);
        return false;
    }));
    EXPECT_EQ(recordedCalls(session, "page", "appendImageNote").size(), notesSent) << "step \"" << mStep << "\"";
    EXPECT_EQ(signoffs::approvals(session.server().get("/__test/state")), 3);

    step("6 printing every page");
    fs::path folder;
    ASSERT_TRUE(printAllPages(session, pointer, clock, opener, folder)) << "step \"" << mStep << "\"";
    EXPECT_EQ(opener.calls(), std::vector<std::string>{"1\t" + (folder / "print.html").string()});
    const std::vector<fs::path> pages = pictures(folder);
    EXPECT_EQ(pages.size(), 3u) << "step \"" << mStep << "\": " << folder;
    Colorimetry colours(session.proofProfilePath(), how.displayProfile);
    ASSERT_TRUE(colours.ok());
    // The CMYK sample's page shows its flat patches as Little CMS converts them.
    double bestWorst = 1e9;
    for (const fs::path& page : pages) {
        const std::optional<Screenshot> picture = jpegPicture(page);
        ASSERT_TRUE(picture) << "step \"" << mStep << "\": " << page;
        double worst = 0;
        for (const SamplePatch& patch : sample.patches) {
            const AreaReading reading =
                readArea(*picture, Box{0, 0, picture->width, picture->height}, sample.width, colours, patch.name,
                         colours.displayRgb(patch.cmyk), patch.x, patch.y, patch.width, patch.height);
            worst = std::max(worst, reading.shown.flat ? reading.deltaE : 1e9);
        }
        bestWorst = std::min(bestWorst, worst);
    }
    EXPECT_LE(bestWorst, 3.0) << "step \"" << mStep << "\": no page shows every patch within dE2000 3";

    step("7 measuring with the virtual instrument");
    {
        // The panel's Measured box shows the reading (its Lab and its difference).
        SCOPED_TRACE("step \"" + mStep + "\"");
        cmsCIELab read{};
        ASSERT_NO_FATAL_FAILURE(meas::measureSpotInTile(session, pointer, clock, display, model, read));
        EXPECT_GT(read.L, 20.0) << "step \"" << mStep << "\": read (" << read.L << ", " << read.a << ", " << read.b
                                << ")";
        EXPECT_GT(read.a, 20.0) << "step \"" << mStep << "\": the spot's orange was not read";
    }
    // The spot list's last item, SHOW PROOF, puts the proof back in place of the measuring
    // tile (asked again each round: the list may not have opened on the first press).
    {
        const int left = shot->width - kPanelWidth;
        int clicks = 0;
        ASSERT_TRUE(screenShows("picture back in place of the measuring tile", [&](const Screenshot& s) {
            if (findFrame(s, isSampleFrame, aspect, sample.width / 4, s.width - kPanelWidth))
                return true;
            pointer.click(viewerWindow(), left + 330, (++clicks % 2) ? 175 : 165 + 23 + 12 + 2 * 24);
            return false;
        }));
    }
    ASSERT_TRUE(clickPanelButton(panelHeader::kInfo));
    ASSERT_TRUE(screenShows("info panel back", infoPanelShown));

    step("9 the 3-D preview");
    // The tool bar's effects button turns the picture into the lit label on its object.
    std::optional<fx::GlyphRun> effects;
    ASSERT_TRUE(screenShows("picture and the tool bar's effects button", [&](const Screenshot& s) {
        effects = fx::effectsButton(s);
        return effects && findFrame(s, isSampleFrame, aspect, sample.width / 4, s.width - kPanelWidth).has_value();
    }));
    const Screenshot flat = *shot;
    ASSERT_TRUE(fx::openPreview(session, pointer, flat, stepLimit())) << "step \"" << mStep << "\"";
    ASSERT_TRUE(screenShows("lit label in the image cell", [&](const Screenshot& s) { return fx::labelLit(flat, s); }));
    const Screenshot lit = *shot;
    EXPECT_GT(fx::spread(lit, fx::cellOf(lit)), 8.0) << "step \"" << mStep << "\": the cell is blank";
    // Another environment ("Studio") changes the picture.
    ASSERT_TRUE(fx::chooseEnvironment(session, pointer, clock, lit, 1)) << "step \"" << mStep << "\"";
    ASSERT_TRUE(screenShows("picture changed with the environment",
                            [&](const Screenshot& s) { return fx::changedShare(lit, s, fx::cellOf(s)) > 0.05; }));
    // A second press brings the flat picture back.
    ASSERT_TRUE(pointer.click(viewerWindow(), effects->middle(), flat.height - fx::kBarHeight / 2));
    ASSERT_TRUE(screenShows("flat picture back", [&](const Screenshot& s) {
        return findFrame(s, isSampleFrame, aspect, sample.width / 4, s.width - kPanelWidth).has_value();
    }));

    step("10 closing the proof and quitting");
    // The page closes the proof (as its proof list does when the user goes back to it): the
    // viewer tells it the proof's sign-offs changed. Asked again each round while nothing is
    // told (the page may still be busy with the print).
    ASSERT_TRUE(evidence("closeProof(101, 1) on the server", [&] {
        if (session.server().get("/__test/calls?kind=page").find("\"closeProof\", \"args\": [101, 1]") !=
            std::string::npos)
            return true;
        session.server().post("/__test/push", R"({"calls": [["viewer_notifyCloseProof"]]})");
        return false;
    }));
    // The program ends as at log-out, cleanly and without leaks, and leaves no temporary
    // files behind.
    EXPECT_TRUE(quits());
    EXPECT_EQ(filesUnder(temp()), tempBefore) << "step \"" << mStep << "\": files left in the temporary folder";
}


// The monitor status dialog shows the display's status; a calibration started from it with
// the generic monitor and the simulated colorimeter (reading the screen through the output's
// gamma ramp, as a display shows what a calibration loads) ends with the status
// "Calibrated" and the profile it wrote on the root window. A case of its own: the day
// stays within its time, and a failure here leaves the rest of the day to its own case.
TEST_F(UserDay, CalibratingTheDisplayFromTheMonitorStatusDialog)
{
    clock = CaseClock(kCalibrationLimit);
    // The desktop's colour service on a bus of the case's own, which the program reaches too.
    lumivane_test::ColordService colord;
    colord.start(lumivane_test::ColordService::Options{false, std::chrono::milliseconds(20000)});
    const fs::path model = session.root() / "screen-model.txt";
    session.startClient(meas::simulatedColorimeterEnvironment(session, model));
    const std::vector<std::string> monitors = calib::listedPlugins("monitors");
    const std::vector<std::string> sensors = calib::listedPlugins("sensors");

    step("8 the monitor status dialog shows the display's status");
    ASSERT_TRUE(session.waitForViewerWindow(clock.remaining())) << "step \"" << mStep << "\"";
    const double aspect = double(sample.width) / sample.height;
    std::optional<calib::Layout> at;
    ASSERT_TRUE(screenShows("picture and the tool bar's calibrate button", [&](const Screenshot& s) {
        at.emplace(s);
        return calib::calibrateButton(s) && findFrame(s, isSampleFrame, aspect, sample.width / 4, s.width);
    }));
    ASSERT_TRUE(calib::openStatusDialog(session, pointer, clock)) << missing("monitor status dialog").message();
    ASSERT_TRUE(screenShows("status line \"Not Calibrated\" in its red", [&](const Screenshot& s) {
        return calib::statusDialogShown(s) && calib::statusLineIn(s, calib::isStatusRed);
    }));

    step("8 the set-up dialog: the generic monitor and the simulated colorimeter");
    ASSERT_TRUE(pointer.click(viewerWindow(), at->calibrateButton().left + 47, at->calibrateButton().top + 10));
    std::optional<Screenshot> setup;
    ASSERT_TRUE(screenShows("set-up dialog after CALIBRATE", calib::setupDialogShown));
    setup = shot;
    struct Choice {
        const char* what;
        Box combo;
        const std::vector<std::string>& names;
        const char* name;
    } choices[] = {{"display driver", at->displayCombo(), monitors, "Generic LCD Monitor"},
                   {"sensor", at->sensorCombo(), sensors, "i1Display Pro (direct)"}};
    for (const Choice& c : choices) {
        const auto item = std::find(c.names.begin(), c.names.end(), c.name);
        ASSERT_NE(item, c.names.end()) << "step \"" << mStep << "\": no " << c.name << " listed";
        std::optional<Screenshot> open = calib::openCombo(session, pointer, clock, *setup, c.combo);
        ASSERT_TRUE(open) << missing(std::string("list of the ") + c.what + " combo").message();
        ASSERT_TRUE(calib::chooseItem(session, pointer, clock, *open, c.combo, int(item - c.names.begin())))
            << missing(std::string(c.name) + " chosen in the " + c.what + " combo").message();
        setup = session.screenshot();
        ASSERT_TRUE(setup);
    }
    ASSERT_TRUE(pointer.click(viewerWindow(), at->continueButton().left + 47, at->continueButton().top + 10));

    step("8 the sensor prompt answered");
    ASSERT_TRUE(screenShows("sensor prompt", calib::sensorPromptShown));
    ASSERT_TRUE(pointer.click(viewerWindow(), at->continueButton().left + 47, at->continueButton().top + 10));

    step("8 the measurement patch started with its CONTINUE");
    const fs::file_time_type runStart = fs::file_time_type::clock::now();
    std::optional<Box> patch;
    ASSERT_TRUE(evidence("measurement patch on the screen", [&] {
        const auto root = takeWindowScreenshot("", session.root() / "root.xwd");
        patch = root ? calib::patchOnScreen(*root) : std::nullopt;
        return patch.has_value();
    }));
    // The colorimeter reads the patch's middle through the output's gamma ramp.
    {
        const int x = (patch->left + patch->right) / 2, y = (patch->top + patch->bottom) / 2;
        meas::writeScreenModel(model, display, Box{x - 20, y - 20, x + 20, y + 20}, true);
    }
    const auto window = pointer.geometry(viewerWindow());
    ASSERT_TRUE(window);
    const calib::PatchLayout patchAt(*patch);
    ASSERT_TRUE(pointer.click(viewerWindow(), patchAt.continueX() - window->x, patchAt.continueY() - window->y));

    step("8 the calibration run to its end");
    bool reported = false;
    ASSERT_TRUE(shell_test::waitUntil(
        [&] {
            shot = session.screenshot();
            reported = shot && calib::reportPaneShown(*shot);
            return reported || !session.clientRunning();
        },
        clock.remaining()))
        << missing("report pane at the end of the run").message();

    step("8 the status dialog opened again shows the display calibrated");
    {
        // CLOSE, pressed again while the pane stays (a press the pane took before it was
        // drawn whole is not lost for the case).
        PressAgain again(5s);
        ASSERT_TRUE(screenShows("report pane closed with its CLOSE", [&](const Screenshot& s) {
            if (!calib::reportPaneShown(s))
                return true;
            if (again.take())
                pointer.click(viewerWindow(), at->continueButton().left + 45, at->continueButton().top + 10);
            return false;
        }));
    }
    // The run's end resets the display's colour space, which builds the viewer's desktop
    // again: the dialog is opened (again) with the tool bar's button while none shows.
    {
        PressAgain again(10s);
        ASSERT_TRUE(screenShows("status line \"Calibrated\" in its green", [&](const Screenshot& s) {
            if (calib::statusDialogShown(s))
                return calib::statusLineIn(s, calib::isStatusGreen);
            if (again.due())
                if (const auto button = calib::calibrateButton(s)) {
                    again.made();
                    pointer.click(viewerWindow(), button->middle(), s.height - fx::kBarHeight / 2);
                }
            return false;
        }));
    }

    step("8 the new display profile on the root window");
    std::vector<fs::path> written;
    std::vector<uint8_t> assigned;
    fs::path profile;
    ASSERT_TRUE(evidence("root window profile equal tag for tag to a profile the calibration wrote",
                         [&] {
                             written = filesWrittenSince(session.root(), ".icc", runStart);
                             if (!x11screens::getScreenIccProfile(0, assigned) || assigned == how.displayProfile)
                                 return false;
                             const auto onRoot = profileTags(assigned);
                             for (const fs::path& file : written)
                                 if (onRoot && profileTags(lumivane_test::readFile(file)) == onRoot) {
                                     profile = file;
                                     return true;
                                 }
                             return false;
                         }))
        << written.size() << " profiles written, " << assigned.size() << " bytes on the root window";

    step("8 the new display profile keeps the darkest levels apart");
    {
        cmsHPROFILE opened = cmsOpenProfileFromMem(assigned.data(), cmsUInt32Number(assigned.size()));
        ASSERT_NE(opened, nullptr);
        std::vector<uint8_t> vcgt(8192);
        vcgt.resize(
            cmsReadRawTag(opened, cmsTagSignature(0x76636774 /* vcgt */), vcgt.data(), cmsUInt32Number(vcgt.size())));
        cmsCloseProfile(opened);
        EXPECT_EQ(lumivane_test::darkestLevelsBroken(lumivane_test::vcgtChannels(vcgt)), "");
    }

    step("8 the new display profile is colord's default for the output");
    if (!colord.ok())
        LUMIVANE_SKIP_UNLESS_CI() << "colord could not be started: " << colord.error();
    const std::vector<x11screens::ScreenInfo> screens = x11screens::listScreens();
    ASSERT_FALSE(screens.empty());
    std::string held;
    EXPECT_TRUE(evidence("colord's device for the output holding the run's profile as its default",
                         [&] {
                             held = lumivane_test::colordDefaultProfileFile(screens[0].connector);
                             std::error_code ignored;
                             return fs::equivalent(held, profile, ignored);
                         }))
        << held << " instead of " << profile << "\n"
        << colord.colordLog();
}

} // namespace
