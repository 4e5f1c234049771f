// The real program against the test proof server: the tool bar lies along the bottom of the
// viewer's window with the sample user's buttons; a click on the zoom button that is shown
// (life size after the image is fitted) swaps it for the other (best fit) and back, and a
// click on rotate turns the picture upright. Without a connected booth the viewing-booth
// button keeps its monitor-proofing picture and the booth alert says so; a measure dragged
// on the picture puts its length, in image pixels, on the desktop's clipboard.
// A refresh the server answers with an error page in place of the proof, never answers, or
// fails each time it is asked (the user is told after the fifth time), leaves the proof on
// the screen.
#include "app/programScreen.h"

#include "support/waitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace screen_test;

namespace {

constexpr auto kCaseLimit = 120s;
// A case that waits for the whole picture: its set-up computes colour maps on the main
// thread, slow in the checked build on a loaded machine.
constexpr auto kPictureCaseLimit = 240s;
constexpr int kBarHeight = 40;

// The horizontal runs of the bar's row band that hold a button's light glyph, left to right.
struct GlyphRun {
    int left, right;
    int middle() const { return (left + right) / 2; }
};

std::vector<GlyphRun> glyphRuns(const Screenshot& shot)
{
    std::vector<GlyphRun> runs;
    const int top = shot.height - kBarHeight + 4, bottom = shot.height - 4;
    int start = -1, lastLit = -10;
    for (int x = 0; x < shot.width; ++x) {
        bool lit = false;
        for (int y = top; y < bottom && !lit; ++y) {
            const Rgb& p = shot.at(x, y);
            lit = std::max({p.r, p.g, p.b}) > 120;
        }
        if (lit) {
            if (start < 0 || x - lastLit > 3)
                start = x;
            lastLit = x;
            if (runs.empty() || runs.back().left != start)
                runs.push_back({start, x});
            else
                runs.back().right = x;
        }
    }
    return runs;
}

// Whether the bar's dark strip fills the bottom band between the glyphs (at least half the
// window's width: the side panel may cover the rest).
bool darkStrip(const Screenshot& shot)
{
    int dark = 0, total = 0;
    for (int x = 0; x < shot.width; x += 3) {
        const Rgb& p = shot.at(x, shot.height - 2);
        dark += std::max({p.r, p.g, p.b}) < 60 ? 1 : 0;
        ++total;
    }
    return dark * 2 >= total;
}

// Whether the middle of a button's glyph is lit: the life-size picture has a filled square
// there, the best-fit picture only its four corners.
bool middleLit(const Screenshot& shot, const GlyphRun& run)
{
    const int y = shot.height - kBarHeight / 2 - 1;
    int lit = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const Rgb& p = shot.at(run.middle() + dx, y + dy);
            lit += std::max({p.r, p.g, p.b}) > 120 ? 1 : 0;
        }
    return lit >= 15;
}

// The glyphs right of the zoom slider (its long glyph), left to right: the magnification,
// calibrate, effects, the two warnings, measure, print, download for print and e-mail, and
// last the booth's light and UV buttons.
std::vector<GlyphRun> rightOfSlider(const Screenshot& shot)
{
    const std::vector<GlyphRun> all = glyphRuns(shot);
    const auto slider = std::find_if(all.begin(), all.end(), [](const GlyphRun& r) { return r.right - r.left > 100; });
    if (slider == all.end())
        return {};
    return {slider + 1, all.end()};
}
constexpr size_t kMeasureFromEnd = 6, kBoothFromEnd = 2, kRightGlyphs = 7;

// Waits until the bar shows the buttons right of its slider; empty when it did not.
std::vector<GlyphRun> barRightEnd(ProgramSession& session, const CaseClock& clock, std::optional<Screenshot>& shot)
{
    std::vector<GlyphRun> right;
    shell_test::waitUntil(
        [&] {
            if (!session.clientRunning())
                return true;
            shot = session.screenshot();
            if (!shot || shot->height <= kBarHeight || !darkStrip(*shot))
                return false;
            right = rightOfSlider(*shot);
            return right.size() >= kRightGlyphs;
        },
        clock.remaining());
    if (!session.clientRunning() || right.size() < kRightGlyphs)
        return {};
    return right;
}

// Waits until the picture is drawn, by then the proof's start-up updates (each builds the
// bar again) are over; nullopt when it was not, or the program ended.
std::optional<Box> waitForPicture(ProgramSession& session, const CaseClock& clock, const SampleLayout& sample,
                                  std::optional<Screenshot>& shot)
{
    const std::optional<Box> image = findOnScreen(
        session, shot, [&](const Screenshot& s) { return drawnSamplePicture(s, sample); }, clock.remaining());
    return session.clientRunning() ? image : std::nullopt;
}

// The part of the program's standard error after `from`.
std::string errorsAfter(ProgramSession& session, size_t from)
{
    const std::string text = shell_test::readText((session.root() / "client.err").string());
    return from < text.size() ? text.substr(from) : std::string();
}

// Starts the program on the wide-gamut sample and reads the sample's description; fails
// (fatally) when either is missing. Call it inside ASSERT_NO_FATAL_FAILURE.
void openOnSample(ProgramSession& session, ScreenPointer& pointer, const CaseClock& clock, SampleLayout& sample)
{
    ASSERT_TRUE(openViewer(session, pointer, wideGamutStart(), clock));
    sample = sampleLayout();
    ASSERT_EQ(sample.patches.size(), 7u) << "tests/proofserver/sample.py did not describe its patches";
}

// Waits until the picture is drawn and then the bar's buttons right of its slider show;
// fails (fatally) naming which did not. Call it inside ASSERT_NO_FATAL_FAILURE.
void waitForPictureAndBar(ProgramSession& session, const CaseClock& clock, const SampleLayout& sample,
                          std::optional<Screenshot>& shot, std::vector<GlyphRun>& right)
{
    ASSERT_TRUE(waitForPicture(session, clock, sample, shot)) << "no picture\n" << session.clientErrors();
    right = barRightEnd(session, clock, shot);
    ASSERT_FALSE(right.empty()) << "no buttons right of the bar's slider\n" << session.clientErrors();
}

// A bar button's box around its glyph, inside the bar's dark strip.
Box buttonBox(const Screenshot& shot, const GlyphRun& glyph)
{
    return {glyph.middle() - 17, shot.height - kBarHeight + 3, glyph.middle() + 17, shot.height - 3};
}

// Waits until the button shows another picture than in `before` (more than 40 of its pixels
// changed); false when it did not, or the program ended.
bool buttonRedrawn(ProgramSession& session, const CaseClock& clock, const Screenshot& before, const Box& button,
                   std::optional<Screenshot>& shot)
{
    const bool changed = shell_test::waitUntil(
        [&] {
            shot = session.screenshot();
            return !session.clientRunning() || (shot && pixelsChanged(before, *shot, button) > 40);
        },
        clock.remaining());
    return changed && session.clientRunning() && shot;
}

TEST(ToolBarOnScreen, TheBarShowsTheUsersButtonsAndFitAndLifeSizeSwapOnAClick)
{
    const CaseClock clock(kCaseLimit);
    ProgramSession session("toolBar");
    ScreenPointer pointer;
    ASSERT_TRUE(openViewer(session, pointer, wideGamutStart(), clock));

    // The bar from its left end: lock, refresh, GPU (the link and navigation buttons stay
    // dim for a proof of one image), the page number, rotate, the zoom button that is shown,
    // then the zoom slider (its long bar).
    std::optional<Screenshot> shot;
    std::vector<GlyphRun> runs;
    size_t slider = 0;
    const auto read = [&] {
        shot = session.screenshot();
        if (!shot || shot->height <= kBarHeight)
            return false;
        runs = glyphRuns(*shot);
        const auto longRun =
            std::find_if(runs.begin(), runs.end(), [](const GlyphRun& r) { return r.right - r.left > 100; });
        slider = size_t(longRun - runs.begin());
        return darkStrip(*shot) && longRun != runs.end() && slider >= 5;
    };
    // The image's set-up fits it into the view, which shows the life-size button.
    const bool shown =
        shell_test::waitUntil([&] { return read() && middleLit(*shot, runs[slider - 2]); }, clock.remaining());
    ASSERT_TRUE(shown) << (shot ? runs.size() : 0) << " button glyphs on the bar, the slider's at " << slider << "\n"
                       << session.clientErrors();
    EXPECT_NE(shell_test::readText((session.root() / "client.err").string()).find("showBooth=1"), std::string::npos);

    // Each click shows the other zoom button in the same place.
    for (const bool lifeSizeShown : {false, true}) {
        SCOPED_TRACE(lifeSizeShown ? "back to life size" : "to best fit");
        const GlyphRun button = runs[slider - 2];
        int presses = 0;
        const bool swapped = shell_test::waitUntil(
            [&] {
                if (!read() || !session.clientRunning())
                    return !session.clientRunning();
                if (middleLit(*shot, runs[slider - 2]) == lifeSizeShown)
                    return true;
                if (presses == 0)
                    presses += pointer.click(viewerWindow(), button.middle(), shot->height - kBarHeight / 2) ? 1 : 0;
                return false;
            },
            clock.remaining());
        EXPECT_TRUE(swapped && session.clientRunning()) << presses << " presses at x " << button.middle() << "\n"
                                                        << session.clientErrors();
    }

    // Rotate turns the landscape sample upright: its ink ramps, bands across the picture,
    // then run from top to bottom, so that one column of the view is yellow nearly all the
    // way down.
    const auto yellowColumn = [](const Screenshot& shot) {
        const int bottom = shot.height - kBarHeight;
        for (int x = 0; x < shot.width; x += 2) {
            int yellow = 0;
            for (int y = 0; y < bottom; y += 2) {
                const Rgb& p = shot.at(x, y);
                yellow += p.r > 230 && p.g > 230 && p.b + 10 < p.g ? 1 : 0;
            }
            if (yellow * 2 * 10 >= bottom * 7)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(shot);
    EXPECT_FALSE(yellowColumn(*shot));
    const GlyphRun rotate = runs[slider - 3];
    int presses = 0;
    const bool turned = shell_test::waitUntil(
        [&] {
            shot = session.screenshot();
            if (!shot || !session.clientRunning())
                return !session.clientRunning();
            if (yellowColumn(*shot))
                return true;
            if (presses == 0)
                presses += pointer.click(viewerWindow(), rotate.middle(), shot->height - kBarHeight / 2) ? 1 : 0;
            return false;
        },
        clock.remaining());
    EXPECT_TRUE(turned && session.clientRunning()) << presses << " presses on rotate at x " << rotate.middle() << "\n"
                                                   << session.clientErrors();
}

TEST(ToolBarOnScreen, WithoutABoothTheBoothButtonKeepsMonitorProofingAndTellsTheUser)
{
    const CaseClock clock(kPictureCaseLimit);
    ProgramSession session("toolBarBooth");
    ScreenPointer pointer;
    SampleLayout sample;
    ASSERT_NO_FATAL_FAILURE(openOnSample(session, pointer, clock, sample));

    // A build of the bar starts it in the proofing state: the click comes once the proof's
    // start-up is over.
    std::optional<Screenshot> shot;
    std::vector<GlyphRun> right;
    ASSERT_NO_FATAL_FAILURE(waitForPictureAndBar(session, clock, sample, shot, right));
    ASSERT_FALSE(alerts::findAlert(*shot)) << "an alert was open before the click";

    // The sample session connects no booth. The button's click names the next light (bright
    // from proofing), which no booth would show: the button keeps the proofing picture, the
    // calibrator is asked for nothing and the booth alert tells the user to connect one.
    const GlyphRun booth = right[right.size() - kBoothFromEnd];
    const int y = shot->height - kBarHeight / 2;
    const Box button = buttonBox(*shot, booth);
    // Between the e-mail and the booth buttons lies a spacer: the pointer rests there, so
    // that no button is drawn hovered.
    const GlyphRun email = right[right.size() - kBoothFromEnd - 1];
    const int restX = (email.right + booth.left) / 2;
    ASSERT_TRUE(pointer.moveTo(viewerWindow(), restX, y));
    const std::optional<Screenshot> start = session.screenshot();
    ASSERT_TRUE(start);
    const size_t before = shell_test::readText((session.root() / "client.err").string()).size();
    ASSERT_TRUE(pointer.click(viewerWindow(), booth.middle(), y));
    ASSERT_TRUE(pointer.moveTo(viewerWindow(), restX, y));
    std::optional<alerts::ShownAlert> alert;
    const bool told = shell_test::waitUntil(
        [&] {
            shot = session.screenshot();
            if (shot)
                alert = alerts::findAlert(*shot);
            return !session.clientRunning() || alert.has_value();
        },
        clock.remaining());
    ASSERT_TRUE(told && alert && session.clientRunning()) << "no booth alert\n" << session.clientErrors();
    EXPECT_LE(pixelsChanged(*start, *shot, button), 40) << "the booth button took another picture";
    const std::string said = errorsAfter(session, before);
    for (const char* sent : {"selectViewBoothHardcopyMode", "turnViewBoothOff"})
        EXPECT_EQ(said.find(sent), std::string::npos) << sent << " was sent:\n" << said;
}

TEST(ToolBarOnScreen, AMeasureDraggedOnThePicturePutsItsLengthOnTheClipboard)
{
    const CaseClock clock(kPictureCaseLimit);
    ProgramSession session("toolBarMeasure");
    ScreenPointer pointer;
    SampleLayout sample;
    ASSERT_NO_FATAL_FAILURE(openOnSample(session, pointer, clock, sample));

    std::optional<Screenshot> shot;
    const std::vector<GlyphRun> right = barRightEnd(session, clock, shot);
    ASSERT_FALSE(right.empty()) << "no measure button on the bar\n" << session.clientErrors();
    const GlyphRun measure = right[right.size() - kMeasureFromEnd];

    const std::optional<Box> image = waitForPicture(session, clock, sample, shot);
    ASSERT_TRUE(image) << "no picture\n" << session.clientErrors();

    // The measure tool on, then a drag across the picture's middle with the button held.
    ASSERT_TRUE(pointer.click(viewerWindow(), measure.middle(), shot->height - kBarHeight / 2));
    const int x0 = image->left + image->width() / 4, y0 = image->top + image->height() / 4;
    const int x1 = image->left + image->width() * 3 / 4, y1 = image->top + image->height() * 3 / 4;
    // The button shows its selected picture once the tool is on; the pointer waits off it,
    // over the drag's start, so that no hover stands for the change.
    ASSERT_TRUE(pointer.moveTo(viewerWindow(), x0, y0));
    const Screenshot off = *shot;
    ASSERT_TRUE(buttonRedrawn(session, clock, off, buttonBox(off, measure), shot))
        << "the measure button did not turn on\n"
        << session.clientErrors();
    ASSERT_TRUE(pointer.press(viewerWindow(), x0, y0, true));
    for (int step = 1; step <= 8; ++step)
        ASSERT_TRUE(pointer.moveTo(viewerWindow(), x0 + (x1 - x0) * step / 8, y0 + (y1 - y0) * step / 8));
    ASSERT_TRUE(pointer.press(viewerWindow(), x1, y1, false));

    // "Length=" and "Area=" lines in pixels of the image, whatever its zoom on the screen.
    std::string text;
    const bool copied = shell_test::waitUntil(
        [&] {
            text = pointer.clipboardText();
            return !session.clientRunning() || text.rfind("Length=", 0) == 0;
        },
        clock.remaining());
    ASSERT_TRUE(copied && session.clientRunning()) << "the clipboard holds: " << text << "\n" << session.clientErrors();
    EXPECT_NE(text.find(" (px)\nArea="), std::string::npos) << text;
    const double length = std::strtod(text.c_str() + std::string("Length=").size(), nullptr);
    const double perScreenPixel = double(sample.width) / image->width();
    const double expected = std::hypot(x1 - x0, y1 - y0) * perScreenPixel;
    EXPECT_NEAR(length, expected, expected * 0.03 + 2) << text;
}

// How many times the server was asked for the proof's description.
int proofFetches(ProgramSession& session)
{
    const std::string calls = session.server().get("/__test/calls?kind=ws");
    const std::string name = "\"S_APIGetCompleteProofXMLString\"";
    int count = 0;
    for (size_t at = calls.find(name); at != std::string::npos; at = calls.find(name, at + name.size()))
        ++count;
    return count;
}

TEST(ToolBarOnScreen, ARefreshAnsweredWithAnErrorPageOrNothingKeepsTheProofOnScreen)
{
    const CaseClock clock(kPictureCaseLimit);
    ProgramSession session("toolBarRefresh");
    ScreenPointer pointer;
    SampleLayout sample;
    ASSERT_NO_FATAL_FAILURE(openOnSample(session, pointer, clock, sample));

    std::optional<Screenshot> shot;
    std::vector<GlyphRun> right;
    ASSERT_NO_FATAL_FAILURE(waitForPictureAndBar(session, clock, sample, shot, right));
    // The bar's second button from its left end is refresh (after the lock).
    const std::vector<GlyphRun> runs = glyphRuns(*shot);
    ASSERT_GE(runs.size(), 2u);
    const GlyphRun refresh = runs[1];

    const struct {
        const char* name;
        std::string override;
        // What the program's log says once the answer has been taken; empty: none comes.
        const char* said;
        // How many times the description is asked for, and whether the user is told.
        int fetches = 1;
        bool told = false;
    } cases[] = {
        // The server answers the call with an error page where the description belongs.
        {"an error page as the answer",
         R"({"op": "S_APIGetCompleteProofXMLString", "outcome": "success", "times": 1, "res": )"
         R"("<html><head><title>500 Internal Server Error</title></head><body><h1>Internal Server Error</h1></body></html>"})",
         "proof update ignored"},
        // The call fails each time: asked four times more, then the user is told. (Before
        // the call that never comes back: only an answer starts the count again.)
        {"a failure", R"({"op": "S_APIGetCompleteProofXMLString", "outcome": "failure", "times": 5})", "", 5, true},
        // The call is taken and never answered.
        {"no answer", R"({"op": "S_APIGetCompleteProofXMLString", "outcome": "silent", "times": 1})", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        session.server().post("/__test/override", c.override);
        const int before = proofFetches(session);
        const size_t logged = shell_test::readText((session.root() / "client.err").string()).size();
        ASSERT_TRUE(pointer.click(viewerWindow(), refresh.middle(), shot->height - kBarHeight / 2));
        // Off the bar, so that the button's tip does not cover the picture.
        ASSERT_TRUE(pointer.moveTo(viewerWindow(), refresh.middle(), 5));
        const bool asked = shell_test::waitUntil(
            [&] {
                return !session.clientRunning() ||
                       (proofFetches(session) >= before + c.fetches &&
                        (!*c.said || errorsAfter(session, logged).find(c.said) != std::string::npos));
            },
            clock.remaining());
        ASSERT_TRUE(asked && session.clientRunning()) << proofFetches(session) - before << " fetches\n"
                                                      << errorsAfter(session, logged);
        if (c.told) {
            const std::string alert = waitForQuestion("Lumivane Client", clock.remaining());
            ASSERT_FALSE(alert.empty()) << "the failure was not told\n" << errorsAfter(session, logged);
            ASSERT_TRUE(answerQuestion(pointer, alert, false));
            ASSERT_TRUE(shell_test::waitUntil([&] { return waitForQuestion("Lumivane Client", 0ms).empty(); },
                                              clock.remaining()))
                << "the alert stayed open";
        }
        EXPECT_EQ(proofFetches(session), before + c.fetches);
        // The open proof stays: its picture is drawn, the bar below it, and the program goes on.
        ASSERT_TRUE(waitForPicture(session, clock, sample, shot)) << session.clientErrors();
        EXPECT_TRUE(darkStrip(*shot));
        EXPECT_EQ(errorsAfter(session, logged).find("***parseViewerParms"), std::string::npos);
    }
}

} // namespace
