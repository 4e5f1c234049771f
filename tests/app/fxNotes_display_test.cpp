// A note made in the 3-D preview of the real program, against the test proof server: the
// five-channel sample shown on its label, "Studio" chosen and the label turned by a drag,
// then New Note in the notes panel. The note goes to the page with what the preview shows
// (its environment, zoom, curvature and both rotations), its row opens under the effects
// note's strip (no markup tools), and DONE sends the typed text with the same snapshot.
// With the environment changed back, the label turned another way and the preview left, a
// click on the note's row brings the preview back as the note keeps it: "Studio" and the
// label as it was turned then. A note whose environment is not installed here opens with
// the program's alert and in "Office".
#include "app/programScreen.h"

#include "support/waitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

using namespace std::chrono_literals;
using namespace screen_test;
using namespace screen_test::fx;

namespace {

constexpr double kDegree = 3.14159265358979 / 180;
// How long the preview must stay unchanged to count as done with a change.
constexpr auto kQuiet = 3s;

// The four numbers of a stored rotation ("x,y,z,w"); nullopt unless there are four.
std::optional<std::array<double, 4>> rotationOf(const std::string& text)
{
    std::array<double, 4> q{};
    std::istringstream in(text);
    char comma = 0;
    for (size_t i = 0; i < q.size(); ++i)
        if (!(in >> q[i]) || (i + 1 < q.size() && !(in >> comma && comma == ',')))
            return std::nullopt;
    return q;
}

// The light pixels of the text in the effects panel's environment box, a row of '#' and '.'
// a line, cut to the text's own columns: the name it shows. Two screens whose boxes name the
// same environment give the same mask (the panel may stand a few pixels aside).
std::vector<std::string> environmentBoxText(const Screenshot& shot)
{
    const int left = shot.width - kComboLeft, top = kTop + kEnvironmentRow;
    std::vector<std::string> rows;
    int first = kComboWidth, last = -1;
    for (int y = top; y < top + 20; ++y) {
        std::string row;
        for (int x = left; x < left + kComboWidth; ++x) {
            const Rgb& p = shot.at(x, y);
            const bool lit = std::min({p.r, p.g, p.b}) > 180;
            row += lit ? '#' : '.';
            if (lit) {
                first = std::min(first, x - left);
                last = std::max(last, x - left);
            }
        }
        rows.push_back(row);
    }
    for (std::string& row : rows)
        row = last < first ? std::string() : row.substr(size_t(first), size_t(last - first + 1));
    return rows;
}

size_t differingPixels(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    size_t n = 0;
    for (size_t y = 0; y < std::min(a.size(), b.size()); ++y)
        for (size_t x = 0; x < std::max(a[y].size(), b[y].size()); ++x)
            n += x >= a[y].size() || x >= b[y].size() || a[y][x] != b[y][x] ? 1 : 0;
    return n;
}

std::string maskText(const std::vector<std::string>& rows)
{
    std::string text;
    for (const std::string& row : rows)
        text += row + "\n";
    return text;
}

// How the label's top edge leans in the image cell: its slope between two columns of the
// cell's right part (the environments are dark there), each at the first light pixel below
// the thumbnails; nullopt where a column shows no label.
std::optional<double> labelLean(const Screenshot& shot)
{
    const Box cell = cellOf(shot);
    const int x1 = cell.width() * 55 / 100, x2 = cell.width() * 90 / 100;
    const auto top = [&](int x) -> std::optional<int> {
        for (int y = 160; y < cell.bottom; ++y)
            if (std::min({shot.at(x, y).r, shot.at(x, y).g, shot.at(x, y).b}) > 180)
                return y;
        return std::nullopt;
    };
    const std::optional<int> y1 = top(x1), y2 = top(x2);
    if (!y1 || !y2)
        return std::nullopt;
    return double(*y2 - *y1) / (x2 - x1);
}

class FxNotesEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        sample = sampleLayout();
        ASSERT_GT(sample.width, 0) << "tests/proofserver/sample.py did not describe the sample";
        ProgramStart how;
        how.displayProfile = wideGamutDisplayProfile();
        // The five-channel sample (its spot lights the label) is the image the viewer opens.
        how.serverConfig = serverConfig();
        ASSERT_TRUE(prepareWithPointer(session, pointer, how));
    }

    virtual std::string serverConfig() const { return R"({"list_lab_spot_image": "first"})"; }

    // The program up with its flat picture, the screen settled.
    void startWithPicture()
    {
        session.startClient();
        ASSERT_TRUE(session.waitForViewerWindow(clock.remaining())) << session.clientErrors();
        const double aspect = double(sample.width) / sample.height;
        framed = [aspect, this](const Screenshot& s) {
            return findFrame(s, isSampleFrame, aspect, sample.width / 4, s.width - kSidePanelWidth).has_value();
        };
        // The page's answer to the viewed mark replaces the image: the picture is looked at
        // once that is set up.
        ASSERT_TRUE(viewedMarkSetUp(session, watch.stepLimit()));
        ASSERT_TRUE(watch.shows(framed)) << "no picture\n" << session.clientErrors();
        ASSERT_TRUE(watch.settled()) << session.clientErrors();
    }

    // The effects button pressed with the flat picture up; ends with the lit label settled.
    void enterPreview(const Screenshot& flat)
    {
        // The button is found on the flat picture's bar: once pressed its glyph is lit in
        // colour, as other buttons' are.
        const std::optional<GlyphRun> button = effectsButton(flat);
        ASSERT_TRUE(button) << "no effects button";
        effectsX = button->middle();
        ASSERT_TRUE(openPreview(session, pointer, flat, watch.stepLimit()));
        ASSERT_TRUE(watch.shows([&](const Screenshot& s) { return labelLit(flat, s); }) && watch.quiet(kQuiet) &&
                    labelLit(flat, *watch.shot))
            << "no lit label in the cell\n"
            << session.clientErrors();
    }

    // The environment at `item` of the effects panel's list chosen, until the cell has
    // changed from `before` and stayed still a while (its pictures load over a few frames).
    void choose(const Screenshot& before, int item)
    {
        ASSERT_TRUE(chooseEnvironment(session, pointer, clock, before, item));
        ASSERT_TRUE(watch.shows([&](const Screenshot& s) { return changedShare(before, s, cellOf(s)) > 0.05; }) &&
                    watch.quiet(kQuiet))
            << "the cell did not change with the environment\n"
            << session.clientErrors();
    }

    // The program up with its flat picture, the preview entered (in the office) and the
    // studio chosen: the screen at each of those steps.
    void openTheStudio(Screenshot& flat, Screenshot& office, Screenshot& studio)
    {
        ASSERT_NO_FATAL_FAILURE(startWithPicture());
        flat = *watch.shot;
        ASSERT_NO_FATAL_FAILURE(enterPreview(flat));
        office = *watch.shot;
        ASSERT_NO_FATAL_FAILURE(choose(office, 1));
        studio = *watch.shot;
    }

    // The notes panel opened from the side panel header's button; ends with the screen
    // settled.
    void openNotesPanel(const Screenshot& before)
    {
        ASSERT_TRUE(pointer.click(viewerWindow(), before.width - panelHeader::kNotes, panelHeader::kButtonY));
        ASSERT_TRUE(watch.shows(notes::panelShown) && watch.settled()) << "no notes panel\n" << session.clientErrors();
    }

    // The effects panel opened from the header's button, with the 3-D preview showing: its
    // channel rows at the right, not merely the notes panel's header gone (a screen between
    // the two panels has neither, and the environment list is then looked for in vain).
    void openEffectsPanel(const Screenshot& before)
    {
        ASSERT_TRUE(pointer.click(viewerWindow(), before.width - panelHeader::kEffects, panelHeader::kButtonY));
        const auto effectsShown = [](const Screenshot& s) { return !notes::panelShown(s) && !swatchHues(s).empty(); };
        ASSERT_TRUE(watch.shows(effectsShown) && watch.settled() && effectsShown(*watch.shot))
            << "no effects panel\n"
            << session.clientErrors();
    }

    // The tool bar's effects button pressed again: the flat picture comes back.
    void leavePreview(const Screenshot& lit)
    {
        ASSERT_TRUE(pointer.click(viewerWindow(), effectsX, lit.height - kBarHeight / 2));
        ASSERT_TRUE(watch.shows(framed) && watch.settled()) << "the flat picture did not come back\n"
                                                            << session.clientErrors();
    }

    // The first note row of the notes panel clicked in its right-hand part, as a user opens
    // a note.
    void clickFirstRow(const Screenshot& shown)
    {
        const std::vector<notes::RowSpan> rows = notes::rows(shown);
        ASSERT_FALSE(rows.empty()) << "no note row";
        ASSERT_TRUE(pointer.click(viewerWindow(), shown.width - notes::kPanelWidth + 390, rows[0].middle()));
    }

    // The label on the 3-D view turned by a drag from the middle of the cell, by (dx, dy),
    // until its top edge leans otherwise than in `before` (an environment still loading
    // changes the cell too, but leaves the label where it was); ends with the screen still.
    void turnLabel(const Screenshot& before, int dx, int dy)
    {
        const Box cell = cellOf(before);
        const std::optional<double> lean = labelLean(before);
        ASSERT_TRUE(lean) << "no label edge in the cell";
        std::optional<double> now;
        const int fromX = cell.width() / 2, fromY = cell.height() / 2;
        ASSERT_TRUE(dragTo(
            pointer, viewerWindow(), fromX, fromY, fromX + dx, fromY + dy,
            [&] {
                watch.shot = session.screenshot();
                now = watch.shot ? labelLean(*watch.shot) : std::nullopt;
                return now && std::abs(*now - *lean) > std::tan(2 * kDegree);
            },
            watch.stepLimit()))
            << "the drag did not turn the label (its top edge's slope " << *lean << ", then " << now.value_or(-99)
            << ")\n"
            << session.clientErrors();
        ASSERT_TRUE(watch.quiet(kQuiet)) << session.clientErrors();
    }

    size_t pageCalls(const std::string& name) { return recordedCalls(session, "page", name).size(); }

    CaseClock clock{kCaseLimit};
    ProgramSession session{"fxNotes"};
    ScreenPointer pointer;
    ScreenWatch watch{session, clock, kStepLimit};
    SampleLayout sample;
    std::function<bool(const Screenshot&)> framed;
    int effectsX = 0; // the tool bar's effects button, across the window
};

TEST_F(FxNotesEndToEnd, ANoteMadeInThePreviewKeepsItsEnvironmentAndPoseAndOpensBackInThem)
{
    Screenshot flat, office, studio;
    ASSERT_NO_FATAL_FAILURE(openTheStudio(flat, office, studio));
    // The box named the environment drawn when the preview opened, not the one chosen next.
    EXPECT_NE(shell_test::readText((session.root() / "client.err").string())
                  .find(std::string(kEnvironmentDrawn) + "Office drawn"),
              std::string::npos)
        << "the preview did not open in Office";
    EXPECT_GT(differingPixels(environmentBoxText(office), environmentBoxText(studio)), 20u)
        << "the environment box named Studio while Office was drawn\n"
        << maskText(environmentBoxText(office)) << maskText(environmentBoxText(studio));

    // The label turned by a drag across the middle of the cell.
    const std::string window = viewerWindow();
    const Box cell = cellOf(studio);
    ASSERT_NO_FATAL_FAILURE(turnLabel(studio, 120, 40));
    const Screenshot posed = *watch.shot;

    // The notes panel from the header, the preview unchanged beside it; New Note.
    ASSERT_NO_FATAL_FAILURE(openNotesPanel(posed));
    EXPECT_LT(changedShare(posed, *watch.shot, cell), 0.01) << "the preview changed with the notes panel";
    ASSERT_TRUE(pointer.click(window, posed.width - notes::kPanelWidth + notes::kNewNoteX, notes::kNewNoteY));
    ASSERT_TRUE(shell_test::waitUntil([&] { return pageCalls("appendImageNote") >= 1; }, watch.stepLimit()))
        << session.server().get("/__test/calls?kind=page") << session.clientErrors();

    // The note went with the preview's state: the environment chosen on the screen, the
    // label's rotation turned by the drag, the camera's left as it was.
    const std::string appended = notes::markupOf(notes::recordOf(recordedCalls(session, "page", "appendImageNote")[0]));
    std::printf("the new note's markup: %s\n", appended.c_str());
    EXPECT_EQ(notes::markupAttribute(appended, "snapshot", "type"), "fx") << appended;
    EXPECT_EQ(notes::markupAttribute(appended, "snapshot", "environment"), "Studio") << appended;
    const auto object = rotationOf(notes::markupAttribute(appended, "snapshot", "object_rotation").value_or(""));
    const auto camera = rotationOf(notes::markupAttribute(appended, "snapshot", "camera_rotation").value_or(""));
    ASSERT_TRUE(object && camera) << appended;
    // The drag turns the label by several degrees.
    EXPECT_GT(2 * std::acos(std::min(1.0, std::abs((*object)[3]))), 2 * kDegree)
        << "the drag's turn is not in the note: " << appended;
    EXPECT_NEAR(std::abs((*camera)[3]), 1.0, 1e-4) << appended;
    const std::optional<std::string> zoom = notes::markupAttribute(appended, "snapshot", "zoom");
    const std::optional<std::string> curvature = notes::markupAttribute(appended, "snapshot", "curvature");
    EXPECT_TRUE(zoom && std::atof(zoom->c_str()) > 0) << appended;
    EXPECT_TRUE(curvature.has_value()) << appended;

    // Its row opens for typing under the effects note's strip, which has no markup tools.
    std::optional<notes::NoteStrip> strip;
    ASSERT_TRUE(watch.shows([&](const Screenshot& s) {
        strip = notes::noteStrip(s);
        return strip.has_value();
    })) << "no note strip\n"
        << session.clientErrors();
    EXPECT_TRUE(strip->tools.empty()) << strip->tools.size() << " tools on the effects note's strip";
    const int left = watch.shot->width - notes::kPanelWidth;
    ASSERT_TRUE(pointer.moveTo(window, left + 150, strip->bottom + 40));
    ASSERT_FALSE(pointer.waitForTextInput(window, watch.stepLimit()).empty())
        << "the new note's field never took the keyboard\n"
        << session.clientErrors();
    ASSERT_TRUE(pointer.type("Foil looks dull"));

    // DONE sends the text with the same snapshot.
    std::optional<int> doneY;
    ASSERT_TRUE(watch.shows([&](const Screenshot& s) {
        doneY = notes::doneButtonY(s, *strip);
        return doneY.has_value();
    })) << "no DONE button\n"
        << session.clientErrors();
    ASSERT_TRUE(pointer.click(window, left + notes::kDoneX, *doneY));
    ASSERT_TRUE(shell_test::waitUntil([&] { return pageCalls("updateImageNote") >= 1; }, watch.stepLimit()))
        << "DONE sent nothing\n"
        << session.server().get("/__test/calls?kind=page") << session.clientErrors();
    const std::string updated = notes::markupOf(notes::recordOf(recordedCalls(session, "page", "updateImageNote")[0]));
    EXPECT_NE(updated.find("<text>Foil looks dull</text>"), std::string::npos) << updated;
    for (const char* field : {"environment", "zoom", "curvature", "object_rotation", "camera_rotation"})
        EXPECT_EQ(notes::markupAttribute(updated, "snapshot", field),
                  notes::markupAttribute(appended, "snapshot", field))
            << field << " changed by DONE: " << updated;
    // The server keeps the note with its text and snapshot (the markup in the state's JSON,
    // its quotes escaped).
    const std::string state = session.server().get("/__test/state");
    EXPECT_NE(state.find("Foil looks dull"), std::string::npos) << state.substr(0, 4000);
    EXPECT_NE(state.find(R"(environment=\"Studio\")"), std::string::npos) << state.substr(0, 4000);
    ASSERT_TRUE(watch.settled());

    // "Office" again from the effects panel, then the flat picture.
    ASSERT_NO_FATAL_FAILURE(openEffectsPanel(*watch.shot));
    const Screenshot effectsPanel = *watch.shot;
    // The panel opened again names the environment the preview still draws.
    EXPECT_LT(differingPixels(environmentBoxText(effectsPanel), environmentBoxText(studio)), 5u)
        << "the environment box reopened on another name than Studio\n"
        << maskText(environmentBoxText(effectsPanel)) << maskText(environmentBoxText(studio));
    ASSERT_NO_FATAL_FAILURE(choose(effectsPanel, 0));
    const Screenshot officeAgain = *watch.shot;
    EXPECT_LT(differingPixels(environmentBoxText(officeAgain), environmentBoxText(office)), 5u)
        << "Office chosen shows another name than the box showed when the preview opened in Office\n"
        << maskText(environmentBoxText(officeAgain)) << maskText(environmentBoxText(office));
    EXPECT_GT(changedShare(posed, officeAgain, cell), 0.05) << "Office looks like the note's Studio";
    // And the label turned another way.
    ASSERT_NO_FATAL_FAILURE(turnLabel(officeAgain, -100, 60));
    const Screenshot leftAs = *watch.shot;
    ASSERT_NO_FATAL_FAILURE(leavePreview(leftAs));

    // The note opened from its row in the notes panel: the preview comes back as it was when
    // the note was made, not as it was left.
    ASSERT_NO_FATAL_FAILURE(openNotesPanel(*watch.shot));
    ASSERT_NO_FATAL_FAILURE(clickFirstRow(*watch.shot));
    // (The same pose and environment draw the same picture: nearly no pixel differs.)
    const auto likePosed = [&](const Screenshot& s) {
        const double toPosed = changedShare(posed, s, cell);
        return toPosed < 0.02 && toPosed < 0.5 * changedShare(leftAs, s, cell) &&
               toPosed < 0.5 * changedShare(studio, s, cell);
    };
    const bool back = watch.shows(likePosed) && watch.settled() && likePosed(*watch.shot);
    if (watch.shot)
        std::printf("opened again: changed against the posed Studio %.4f, the unturned Studio %.4f, the preview as "
                    "left %.4f\n",
                    changedShare(posed, *watch.shot, cell), changedShare(studio, *watch.shot, cell),
                    changedShare(leftAs, *watch.shot, cell));
    EXPECT_TRUE(back) << "the note's environment and pose did not come back\n" << session.clientErrors();
}

// The sample's effects note names "Atrium", which is not installed here.
class FxNoteMissingEnvironment : public FxNotesEndToEnd {
protected:
    std::string serverConfig() const override { return R"({"list_lab_spot_image": "first", "fx_note": "Atrium"})"; }
};

TEST_F(FxNoteMissingEnvironment, OpensWithTheAlertAndInOffice)
{
    Screenshot flat, office, studio;
    ASSERT_NO_FATAL_FAILURE(openTheStudio(flat, office, studio));
    const Box cell = cellOf(studio);
    ASSERT_NO_FATAL_FAILURE(leavePreview(studio));

    ASSERT_NO_FATAL_FAILURE(openNotesPanel(*watch.shot));
    ASSERT_NO_FATAL_FAILURE(clickFirstRow(*watch.shot));
    ASSERT_TRUE(watch.shows([&](const Screenshot& s) { return kMessageAlert.shown(s); }))
        << "no alert for the missing environment\n"
        << session.clientErrors();
    const Screenshot alert = *watch.shot;
    ASSERT_TRUE(pointer.click(viewerWindow(), kMessageAlert.okX(alert), kMessageAlert.okY(alert)));
    ASSERT_TRUE(watch.shows([&](const Screenshot& s) { return !kMessageAlert.shown(s); })) << "the alert stayed\n"
                                                                                           << session.clientErrors();

    // The preview is back, in Office rather than in the Studio it was left in.
    const auto inOffice = [&](const Screenshot& s) {
        return labelLit(flat, s) && changedShare(office, s, cell) < 0.5 * changedShare(studio, s, cell);
    };
    const bool shown = watch.shows(inOffice) && watch.settled() && inOffice(*watch.shot);
    if (watch.shot)
        std::printf("opened: changed against Office %.4f, Studio %.4f\n", changedShare(office, *watch.shot, cell),
                    changedShare(studio, *watch.shot, cell));
    EXPECT_TRUE(shown) << "the preview did not fall back to Office\n" << session.clientErrors();
    EXPECT_EQ(pageCalls("updateImageNote"), 0u) << "opening the note changed it";
}

} // namespace
