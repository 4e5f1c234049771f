// The 3-D preview in the real program: the five-channel spot sample opened from the sample
// link, set up in 2-D, then the tool bar's effects button pressed. Once the label's decal
// conversion has ended (the preview's second set-up of the object) the image cell shows the
// lit object, unlike the flat picture before, its label the whole proof printed (the process
// patches of the flat picture on it as well as the spot), with the effects panel at the
// window's right;
// "Studio" chosen from the panel's environment list changes the cell; the spot row's metallic
// switch chooses the spot for metallic editing (its controls enabled, the spot hidden and its
// show toggle off) and "Spot Opacity" dragged from full to 0 follows the pointer; and a second
// press of the button brings the flat picture back. A drag over the label turns it: every step
// of the drag shows a new picture, and the view, which counts the frames it draws while a
// drag is on, tells at least one frame a step on the release, then draws the frame at rest.
#include "app/programScreen.h"

#include "support/waitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace screen_test;
using namespace screen_test::fx;

namespace {

constexpr int kPanelWidth = 450;
// The metallic rows (effect list, gloss and opacity sliders) from the panel's top; the
// opacity slider's row, its track (between its step buttons and half a thumb in) from the
// slider's left, 10 right of the list's; a channel row's metallic switch and show toggle
// from the right edge.
constexpr int kMetallicTop = 156, kMetallicBottom = 234, kSpotOpacityRow = 208;
constexpr int kTrackLeft = 24, kTrackRight = 198, kMetallicSwitchFromRight = 78, kShowToggleFromRight = 22;
// What the 3-D view tells on a drag's release, before the number of frames it drew.
constexpr const char* kDragFramesTold = "3-D view: ";
// What it tells when it has drawn the frame at rest after a drag.
constexpr const char* kFrameAtRestTold = "qorObjectView::paintGLsub the frame at rest after a drag drawn";

// The position of a slider's thumb along its track, 0 to 1: the middle of the columns
// whose pixel 4 above the track's line is the thumb's light grey (the line itself is 1
// high); none without a thumb.
std::optional<double> sliderPosition(const Screenshot& shot, int sliderLeft, int sliderY)
{
    double sum = 0;
    int n = 0;
    // Between the step buttons, 16 wide at the box's ends.
    for (int x = sliderLeft + 16; x < sliderLeft + kTrackRight + 8 && x < shot.width; ++x) {
        const Rgb& p = shot.at(x, sliderY - 4);
        if (std::min({p.r, p.g, p.b}) > 180 && std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) < 20) {
            sum += x;
            ++n;
        }
    }
    if (n < 3)
        return std::nullopt;
    return (sum / n - (sliderLeft + kTrackLeft)) / (kTrackRight - kTrackLeft);
}

// Whether a channel row's show toggle shows its "on" picture: the amber of its checked box,
// 16 pixels square, 30 left of the window's right edge, around the row's middle.
bool showToggleOn(const Screenshot& shot, int rowMiddle)
{
    int amber = 0;
    for (int y = std::max(0, rowMiddle - 8); y < std::min(shot.height, rowMiddle + 8); ++y)
        for (int x = shot.width - kShowToggleFromRight - 8; x < shot.width - kShowToggleFromRight + 8; ++x) {
            const Rgb& p = shot.at(x, y);
            amber += p.r > 200 && p.g > 120 && p.b < 100 ? 1 : 0;
        }
    return amber > 40;
}

// The spot's row among the effects panel's channel rows: the run of orange down the swatch
// column.
struct Row {
    int top = 0, bottom = 0;
};
std::optional<Row> orangeRow(const Screenshot& shot)
{
    const int x = shot.width - kPanelWidth + 45;
    for (int y = 300; y < shot.height - kBarHeight; ++y) {
        if (!isOrange(shot.at(x, y)))
            continue;
        int end = y;
        while (end < shot.height - kBarHeight && isOrange(shot.at(x, end)))
            ++end;
        if (end - y >= 8)
            return Row{y, end};
        y = end;
    }
    return std::nullopt;
}

// The box of the spot's orange area within `within`: the topmost band of rows that hold a
// run of orange, and in that band the leftmost band of such columns (the brown patch of the
// row below is orange-like too; a stray orange pixel of the surroundings widens nothing).
std::optional<Box> orangeBox(const Screenshot& shot, const Box& within)
{
    const auto firstBand = [](const std::vector<int>& counts, int offset) -> std::optional<std::pair<int, int>> {
        size_t first = 0;
        while (first < counts.size() && counts[first] < 8)
            ++first;
        size_t end = first;
        while (end < counts.size() && counts[end] >= 8)
            ++end;
        if (end - first < 10)
            return std::nullopt;
        return std::make_pair(offset + int(first), offset + int(end));
    };
    std::vector<int> rows(size_t(std::max(0, within.height())), 0);
    for (int y = within.top; y < within.bottom; ++y)
        for (int x = within.left; x < within.right; ++x)
            rows[size_t(y - within.top)] += isOrange(shot.at(x, y)) ? 1 : 0;
    const auto down = firstBand(rows, within.top);
    if (!down)
        return std::nullopt;
    std::vector<int> columns(size_t(std::max(0, within.width())), 0);
    for (int y = down->first; y < down->second; ++y)
        for (int x = within.left; x < within.right; ++x)
            columns[size_t(x - within.left)] += isOrange(shot.at(x, y)) ? 1 : 0;
    const auto across = firstBand(columns, within.left);
    if (!across)
        return std::nullopt;
    return Box{across->first, down->first, across->second, down->second};
}

// A hue angle in degrees, and the distance between two of them.
double hueOf(const cmsCIELab& lab) { return std::atan2(lab.b, lab.a) * 180.0 / M_PI; }
double hueDistance(double a, double b)
{
    const double d = std::fmod(std::abs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}
double chromaOf(const cmsCIELab& lab) { return std::hypot(lab.a, lab.b); }

class FxPreviewEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        sample = sampleLayout();
        ASSERT_FALSE(sample.patches.empty()) << "tests/proofserver/sample.py did not describe its patches";
        ProgramStart how;
        how.displayProfile = displayProfile;
        // The five-channel sample is the proof's first image, the one the viewer opens (the
        // two-spot case puts the six-channel one there).
        how.serverConfig = serverConfig();
        ASSERT_TRUE(prepareWithPointer(session, pointer, how));
    }

    virtual std::string serverConfig() const { return R"({"list_lab_spot_image": "first"})"; }

    // "Spot Opacity" dragged from full (its thumb at the track's right end) past the left
    // end, as a hand drags: each move is held until the thumb has followed it (the toolkit
    // takes the moves a drag makes only between its turns, so moves sent at once would all
    // come after the release). Ends with the screen settled.
    void dragSpotOpacityToZero(const std::string& window, int sliderLeft, int sliderY)
    {
        ASSERT_TRUE(pointer.press(window, sliderLeft + kTrackRight - 2, sliderY, true));
        std::optional<double> position;
        for (const double to : {0.66, 0.33, -0.2}) {
            ASSERT_TRUE(
                pointer.moveTo(window, sliderLeft + kTrackLeft + int(to * (kTrackRight - kTrackLeft)), sliderY));
            const double expected = std::max(0.0, to);
            EXPECT_TRUE(screenShows([&](const Screenshot& s) {
                position = sliderPosition(s, sliderLeft, sliderY);
                return position && std::abs(*position - expected) < 0.05;
            })) << "the thumb did not follow the drag to "
                << expected << " (at " << position.value_or(-1) << ")\n"
                << session.clientErrors();
        }
        ASSERT_TRUE(pointer.press(window, sliderLeft + kTrackLeft - 35, sliderY, false));
        ASSERT_TRUE(settled()) << session.clientErrors();
        position = sliderPosition(*shot, sliderLeft, sliderY);
        EXPECT_TRUE(position && *position < 0.05) << "the spot opacity did not end at 0";
    }

    // The label is the whole proof printed: where the flat picture has a process patch, the
    // label shows that patch, not its paper; a colour keeps its hue (within 30 degrees), the
    // grey and the black are told by their lightness. The spot's area on each screen gives
    // the map from the flat picture onto the label.
    void expectProcessPatchesOnTheLabel(const Screenshot& flat, const Screenshot& lit, double aspect)
    {
        const std::optional<Box> frame =
            findFrame(flat, isSampleFrame, aspect, sample.width / 4, flat.width - kPanelWidth);
        ASSERT_TRUE(frame) << "no flat picture";
        // The label is looked for below the thumbnail strip (the rows above 160), whose tiles show
        // the proof's pictures and their orange too.
        const Box cell = cellOf(lit);
        const std::optional<Box> flatSpot = orangeBox(flat, *frame),
                                 labelSpot = orangeBox(lit, Box{cell.left, 160, cell.right, cell.bottom});
        ASSERT_TRUE(flatSpot && labelSpot) << "no spot area on the flat picture or on the label";
        const double sx = double(labelSpot->width()) / flatSpot->width();
        const double sy = double(labelSpot->height()) / flatSpot->height();
        const auto onLabel = [&](const Box& b) {
            return Box{labelSpot->left + int((b.left - flatSpot->left) * sx),
                       labelSpot->top + int((b.top - flatSpot->top) * sy),
                       labelSpot->left + int((b.right - flatSpot->left) * sx),
                       labelSpot->top + int((b.bottom - flatSpot->top) * sy)};
        };
        const Colorimetry colours(session.proofProfilePath(), displayProfile);
        ASSERT_TRUE(colours.ok());
        const auto labOf = [&](const Sample& s) { return colours.lab(s.r, s.g, s.b); };
        struct Reading {
            std::string name;
            cmsCIELab flat, label;
        };
        std::vector<Reading> readings;
        std::optional<cmsCIELab> paper;
        for (const SamplePatch& p : sample.patches) {
            const Box flatBox = patchBox(*frame, sample.width, p.x, p.y, p.width, p.height);
            const Reading r{p.name, labOf(sampleMiddle(flat, flatBox)), labOf(sampleMiddle(lit, onLabel(flatBox)))};
            if (p.name == "Paper")
                paper = r.label;
            else
                readings.push_back(r);
        }
        ASSERT_TRUE(paper) << "the sample has no paper patch";
        std::optional<double> greyL, blackL;
        for (const Reading& r : readings) {
            const double fromPaper = lumivane_test::deltaE2000(r.label, *paper);
            std::printf(
                "label patch %-12s flat Lab %5.1f %6.1f %6.1f  label %5.1f %6.1f %6.1f  dE2000 from paper %5.1f\n",
                r.name.c_str(), r.flat.L, r.flat.a, r.flat.b, r.label.L, r.label.a, r.label.b, fromPaper);
            EXPECT_GT(fromPaper, 10.0) << r.name << " is the label's paper colour";
            if (chromaOf(r.flat) > 15) {
                EXPECT_LT(hueDistance(hueOf(r.label), hueOf(r.flat)), 30.0)
                    << r.name << ": hue " << hueOf(r.label) << " on the label, " << hueOf(r.flat) << " flat";
            } else {
                EXPECT_LT(r.label.L, paper->L - 10) << r.name << " is not darker than the paper";
                (r.name == "K100" ? blackL : greyL) = r.label.L;
            }
        }
        ASSERT_TRUE(greyL && blackL) << "no grey or no black patch";
        EXPECT_LT(*blackL, *greyL - 10) << "the black is not darker than the grey on the label";
    }

    template <class Condition>
    bool screenShows(Condition condition)
    {
        return watch.shows(condition);
    }
    bool settled() { return watch.settled(); }

    double sampleAspect() const { return double(sample.width) / sample.height; }
    // The flat picture shows: its black frame in the cell, left of the panel.
    bool framed(const Screenshot& s) const
    {
        return findFrame(s, isSampleFrame, sampleAspect(), sample.width / 4, s.width - kPanelWidth).has_value();
    }
    // The program up with its flat picture and the tool bar's effects button, the screen
    // still. Before its first frame the viewer's window is dark all over, which the frame
    // search, looking at outlines only, takes for a framed picture; and once it has read the
    // display's profile the program builds its colour space anew and asks the page for the
    // proof again, its views paused meanwhile: a window drawn in that pause is plain grey,
    // for seconds on a loaded machine. A screen that settles there is no flat picture: the
    // wait goes on until a settled screen shows the picture and the button.
    void startWithFlatPicture()
    {
        session.startClient();
        ASSERT_TRUE(session.waitForViewerWindow(clock.remaining())) << session.clientErrors();
        const auto flat = [&](const Screenshot& s) { return framed(s) && effectsButton(s).has_value(); };
        const bool still = shell_test::waitUntil(
            [&] { return (screenShows(flat) && settled() && shot && flat(*shot)) || !session.clientRunning(); },
            watch.stepLimit());
        ASSERT_TRUE(still && session.clientRunning() && shot && flat(*shot))
            << "no still picture with the effects button\n"
            << session.clientErrors();
    }

    // A drag across the cell's middle in steps, each held until the cell's picture differs
    // from the last step's (a hand waits for the object to follow); then the frames the view
    // tells it drew while the drag was on, at least one a step. Ends with the screen settled.
    void dragTurnsTheObject(const std::string& window)
    {
        constexpr int kSteps = 6, kStep = 30;
        ASSERT_TRUE(settled()) << session.clientErrors();
        const Box cell = cellOf(*shot);
        const int x = (cell.left + cell.right) / 2 - kSteps * kStep / 2, y = (cell.top + cell.bottom) / 2;
        const auto errors = [&] { return shell_test::readText((session.root() / "client.err").string()); };
        const size_t dragsBefore = countOf(errors(), kDragFramesTold);
        ASSERT_TRUE(pointer.press(window, x, y, true));
        Screenshot last = *shot;
        for (int step = 1; step <= kSteps; ++step) {
            ASSERT_TRUE(pointer.moveTo(window, x + step * kStep, y));
            EXPECT_TRUE(screenShows([&](const Screenshot& s) { return changedShare(last, s, cell) > 0.01; }))
                << "the label did not turn at step " << step << " of the drag\n"
                << session.clientErrors();
            if (shot)
                last = *shot;
        }
        ASSERT_TRUE(pointer.press(window, x + kSteps * kStep, y, false));
        ASSERT_TRUE(
            shell_test::waitUntil([&] { return countOf(errors(), kDragFramesTold) > dragsBefore; }, watch.stepLimit()))
            << "the view told no frames for the drag\n"
            << session.clientErrors();
        const std::string text = errors();
        const size_t told = text.rfind(kDragFramesTold);
        const int frames = std::atoi(text.c_str() + told + std::strlen(kDragFramesTold));
        std::printf("drag of %d steps over the label: %s", kSteps,
                    text.substr(told, text.find('\n', told) - told + 1).c_str());
        EXPECT_GE(frames, kSteps) << "fewer frames than steps while the drag turned the label";
        // The drag's frames are drawn without the maps' full filtering; the release brings the
        // frame at rest, drawn with it.
        EXPECT_TRUE(shell_test::waitUntil([&] { return errors().find(kFrameAtRestTold, told) != std::string::npos; },
                                          watch.stepLimit()))
            << "no frame at rest after the drag\n"
            << session.clientErrors();
        EXPECT_TRUE(settled()) << session.clientErrors();
    }

    CaseClock clock{kCaseLimit};
    ProgramSession session{"fxPreview"};
    ScreenPointer pointer;
    ScreenWatch watch{session, clock, kStepLimit};
    std::vector<uint8_t> displayProfile = wideGamutDisplayProfile();
    SampleLayout sample;
    std::optional<Screenshot>& shot = watch.shot;
};

TEST_F(FxPreviewEndToEnd,
       TheEffectsButtonShowsTheLitLabelAnotherEnvironmentChangesItAndASecondPressBringsTheFlatPicture)
{
    ASSERT_NO_FATAL_FAILURE(startWithFlatPicture());
    const Screenshot flat = *shot;

    const std::optional<GlyphRun> button = effectsButton(flat);
    ASSERT_TRUE(button) << glyphRuns(flat).size() << " glyphs on the bar, no effects button among them";
    // The object's set-up ends twice: once for the object, once more after the label's decal
    // conversion.
    ASSERT_TRUE(openPreview(session, pointer, flat, watch.stepLimit()));
    // Then the label is drawn, the picture on it: the spot's orange patch lit in the cell,
    // the rest of the cell unlike the flat picture.
    const auto labelShown = [&](const Screenshot& s) { return labelLit(flat, s); };
    ASSERT_TRUE(screenShows(labelShown) && settled() && labelShown(*shot)) << "no lit label in the cell\n"
                                                                           << session.clientErrors();
    const Screenshot lit = *shot;
    const Box cell = cellOf(lit);
    EXPECT_GT(spread(lit, cell), 8.0) << "the cell is blank";
    expectProcessPatchesOnTheLabel(flat, lit, sampleAspect());
    // The effects panel stands at the right, in place of the panel shown before.
    EXPECT_TRUE(swatchHues(flat).empty());
    EXPECT_EQ(swatchHues(lit), (std::vector<std::string>{"cyan", "magenta", "yellow", "orange"}))
        << "no channel rows of the effects panel at the right";

    // "Studio" chosen from the environment list loads that environment around the label.
    const std::string window = viewerWindow();
    EXPECT_TRUE(chooseEnvironment(session, pointer, clock, lit, 1));
    EXPECT_TRUE(screenShows([&](const Screenshot& s) { return changedShare(lit, s, cellOf(s)) > 0.05; }) && settled())
        << "the cell did not change with the environment";
    if (shot)
        EXPECT_TRUE(labelShown(*shot)) << "the label is gone from the cell";

    // The spot row's metallic switch selects the spot for metallic editing: the metallic
    // rows' controls (list and sliders) become enabled. (One press: a second would switch
    // the effect off again.)
    const Screenshot studio = *shot;
    const std::optional<Row> spot = orangeRow(studio);
    ASSERT_TRUE(spot) << "no spot row in the effects panel";
    const Box metallicRows{studio.width - kComboLeft, kTop + kMetallicTop, studio.width, kTop + kMetallicBottom};
    ASSERT_TRUE(pointer.click(window, studio.width - kMetallicSwitchFromRight, (spot->top + spot->bottom) / 2));
    ASSERT_TRUE(screenShows([&](const Screenshot& s) { return changedShare(studio, s, metallicRows) > 0.01; }) &&
                settled())
        << "the metallic controls did not change\n"
        << session.clientErrors();
    const Screenshot metallic = *shot;
    const Box cellNow = cellOf(metallic);
    // The switch hides the spot from the label's picture, and the row's show toggle says so.
    const int spotMiddle = (spot->top + spot->bottom) / 2;
    EXPECT_TRUE(showToggleOn(studio, spotMiddle)) << "the spot's show toggle was not on";
    EXPECT_FALSE(showToggleOn(metallic, spotMiddle)) << "the hidden spot's show toggle still says shown";
    const int sliderLeft = metallic.width - kComboLeft + 10, sliderY = kTop + kSpotOpacityRow + 8;
    const std::optional<double> full = sliderPosition(metallic, sliderLeft, sliderY);
    ASSERT_TRUE(full) << "no thumb on the opacity slider";
    EXPECT_GT(*full, 0.95) << "the spot opacity did not start full";

    dragSpotOpacityToZero(window, sliderLeft, sliderY);
    ASSERT_FALSE(HasFatalFailure());
    const std::optional<double> position = sliderPosition(*shot, sliderLeft, sliderY);
    // The selected spot is drawn by the object's own pass, which takes no spot opacity: the
    // opacity reaches the other spots' layers only, of which this label has none.
    std::printf("spot opacity drag: thumb %.2f -> %.2f; orange share %.4f -> %.4f, cell changed %.4f\n", *full,
                position.value_or(-1), orangeShare(metallic, cellNow), orangeShare(*shot, cellNow),
                changedShare(metallic, *shot, cellNow));

    // The row's show toggle shows the spot again (the flat picture below has it back; on
    // the label it stays under the metallic effect while chosen).
    ASSERT_TRUE(pointer.click(window, metallic.width - kShowToggleFromRight, spotMiddle));
    EXPECT_TRUE(screenShows([&](const Screenshot& s) { return showToggleOn(s, spotMiddle); }))
        << "the show toggle did not come on\n"
        << session.clientErrors();

    // A second press brings the flat picture back.
    ASSERT_TRUE(pointer.click(viewerWindow(), button->middle(), lit.height - kBarHeight / 2));
    EXPECT_TRUE(screenShows([&](const Screenshot& s) { return framed(s) && changedShare(flat, s, cellOf(s)) < 0.02; }))
        << "the flat picture did not come back\n"
        << session.clientErrors();
}

// The six-channel sample with two spots, orange and green: with the orange chosen for
// metallic editing (drawn by the object's own pass), "Spot Opacity" reaches the other
// spot's layer, so the green area of the label fades as the opacity goes to 0.
class FxTwoSpotsEndToEnd : public FxPreviewEndToEnd {
protected:
    std::string serverConfig() const override { return R"({"list_spot_image": "first"})"; }
};

bool isGreen(const Rgb& p) { return p.g > 90 && p.g > p.r + 40 && p.g > p.b + 15; }

double greenShare(const Screenshot& shot, const Box& box) { return sparseShare(shot, box, isGreen); }

TEST_F(FxTwoSpotsEndToEnd, TheSpotOpacityDragFadesTheOtherSpotsLayerOnTheLabel)
{
    ASSERT_NO_FATAL_FAILURE(startWithFlatPicture());
    const Screenshot flat = *shot;

    ASSERT_TRUE(openPreview(session, pointer, flat, watch.stepLimit()));
    // The label shows both spots lit.
    const auto labelShown = [&](const Screenshot& s) { return labelLit(flat, s) && greenShare(s, cellOf(s)) > 0.01; };
    ASSERT_TRUE(screenShows(labelShown) && settled() && labelShown(*shot))
        << "no lit label with both spots in the cell\n"
        << session.clientErrors();
    const Screenshot lit = *shot;

    // The orange spot's metallic switch chooses it for metallic editing.
    const std::string window = viewerWindow();
    const std::optional<Row> spot = orangeRow(lit);
    ASSERT_TRUE(spot) << "no orange spot row in the effects panel";
    const Box metallicRows{lit.width - kComboLeft, kTop + kMetallicTop, lit.width, kTop + kMetallicBottom};
    ASSERT_TRUE(pointer.click(window, lit.width - kMetallicSwitchFromRight, (spot->top + spot->bottom) / 2));
    ASSERT_TRUE(screenShows([&](const Screenshot& s) { return changedShare(lit, s, metallicRows) > 0.01; }) &&
                settled())
        << "the metallic controls did not change\n"
        << session.clientErrors();
    const Screenshot metallic = *shot;
    const Box cell = cellOf(metallic);
    const double greenBefore = greenShare(metallic, cell);
    ASSERT_GT(greenBefore, 0.01) << "the green spot is not on the label";

    const int sliderLeft = metallic.width - kComboLeft + 10, sliderY = kTop + kSpotOpacityRow + 8;
    const std::optional<double> full = sliderPosition(metallic, sliderLeft, sliderY);
    ASSERT_TRUE(full && *full > 0.95) << "the spot opacity did not start full";
    dragSpotOpacityToZero(window, sliderLeft, sliderY);
    ASSERT_FALSE(HasFatalFailure());
    // The label is drawn again after the release, which a busy machine can leave for later
    // than two still screenshots: wait for the fade itself, up to the step's limit.
    const double greenSettled = greenShare(*shot, cell);
    screenShows([&](const Screenshot& s) { return greenShare(s, cell) < greenBefore * 0.5; });
    const double greenAfter = greenShare(*shot, cell), changed = changedShare(metallic, *shot, cell);
    std::printf("two spots, opacity full -> 0: green share %.4f -> %.4f (%.4f when the screen first stood still), "
                "cell changed %.4f\n",
                greenBefore, greenAfter, greenSettled, changed);
    EXPECT_LT(greenAfter, greenBefore * 0.5) << "the other spot's layer did not fade";
    EXPECT_GT(changed, 0.005) << "the label did not change with the opacity";

    dragTurnsTheObject(window);
    EXPECT_TRUE(session.clientRunning()) << session.clientErrors();
}

} // namespace
