// Tooltip items (text fields laid out from XML, the box read back, placement beside a
// moving target, the number box of layer items) and list-row tooltips (dropped when the
// row is wide enough, placed above the row, shown after the pointer rests), on an
// offscreen EGL context.
#include "foundation/ApplicationServices.h"
#include "foundation/HandyServices.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorNewToolTip.h"
#include "qor_overdraw/qorTooltip.h"
#include "qor_overdraw/qor_uihelpers.h"
#include "qor_overdraw/qor_uitext.h"
#include "panelFixture.h"
#include "support/glTestSupport.h"
#include "support/testSupport.h"

#include <FTGL/ftgl.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace lumivane_test;

namespace {

// The call sits in an initialiser so that the environment is registered during static
// initialisation, before main starts the tests. GoogleTest takes ownership of it, so the pointer
// must not be deleted.
const auto* gFolders = ::testing::AddGlobalTestEnvironment(new panel_test::ResourceFolders);

// Expected values below are tied to this size: the 200 and 600 limits for changing sides lie 200
// pixels either side of the middle of an 800-pixel view.
constexpr int kWidth = 800, kHeight = 400;

// The frame starts black, so a translucent white fill reads back as a plain grey and untouched
// pixels stay exactly 0.
class TooltipTest : public panel_test::OffscreenPanel {
protected:
    TooltipTest() : OffscreenPanel(kWidth, kHeight, panel_test::kClearedBlack | panel_test::kOneToOneView) {}

    // Rectangles run top, left, bottom, right, so this one is 16 high and 100 wide. Layout waits
    // for the paint, which is why a test can still change the wrap flag or the visibility on the
    // returned tooltip.
    std::shared_ptr<qorTooltip> tooltipAt(float x, float y, const std::string& text, int margin)
    {
        auto t = std::make_shared<qorTooltip>(master);
        t->init(qorRect{0, 0, 16, 100});
        t->mTextMargin = margin;
        t->setText(text);
        t->setPos(x, y, false);
        return t;
    }

    // A pixel's colour by view coordinates (y downwards); the frame buffer's alpha is not
    // what the screen shows.
    static Rgba8 at(int x, int y)
    {
        // GL counts rows from the bottom: y 0 at the top of the view is row 399 of the 400.
        Rgba8 p = readPixel(x, kHeight - 1 - y);
        p.a = 255;
        return p;
    }
};

// Puts one blank between runs, so a text wrapped at its blanks reads as it was written, however
// many lines it took.
std::string joined(const std::vector<qorTooltip::Run>& runs)
{
    std::string out;
    for (const auto& run : runs)
        out += (out.empty() ? "" : " ") + run.text;
    return out;
}

// Measures with the regular 10-pixel face, the tooltip font at render scale 1. Selecting a font
// also makes it the current one; repeated calls find it already loaded.
float advance(const std::string& text) { return getStringLengthW(qorFont::selectFont(10, false, false), text, false); }

// Every case paints a new tooltip at (100, 50), so those two numbers in the checks are the box's
// corner and a margin of 4 moves the first run to (104, 54).
TEST_F(TooltipTest, TextFieldsAreLaidOutAsTheDescriptionSays)
{
    using Runs = std::vector<qorTooltip::Run>;
    // A failed ASSERT inside a check returns from that lambda alone, so the remaining cases still
    // run.
    struct Case {
        const char* name;
        std::string text;
        int margin;
        bool wrap;
        std::function<void(const qorTooltip&, const Runs&)> check;
    };
    const float face = 10; // the tooltip font's size at render scale 1
    const Case cases[] = {
        {"the number box: a centred 7 in a 100 x 16 box",
         "<root boxWidth='100' boxHeight='16'><textField align='center' x='0' y='0' width='100' text='7'/></root>", 0,
         false,
         [](const qorTooltip& t, const Runs& runs) {
             EXPECT_DOUBLE_EQ(t.mTextBox.right - t.mTextBox.left, 100);
             EXPECT_DOUBLE_EQ(t.mTextBox.bottom - t.mTextBox.top, 16);
             ASSERT_EQ(runs.size(), 1u);
             EXPECT_EQ(runs[0].text, "7");
             // The middle of the run is compared, not its start, so the digit's own width cancels
             // out: left edge 100 plus half of the field's 100 gives 150.
             EXPECT_NEAR(runs[0].x + advance("7") / 2, 100 + 50, 0.5);
             EXPECT_FLOAT_EQ(runs[0].y, 50);
         }},
        {"fields without endl side by side, one field width apart",
         "<root><textField width='80' text='ab'/><textField width='80' text='cd'/></root>", 4, true,
         [](const qorTooltip&, const Runs& runs) {
             ASSERT_EQ(runs.size(), 2u);
             EXPECT_FLOAT_EQ(runs[0].x, 104);
             // The next field starts one field width on, 104 + 80 = 184, not where the short text
             // "ab" ends.
             EXPECT_FLOAT_EQ(runs[1].x, 184);
             EXPECT_FLOAT_EQ(runs[1].y, runs[0].y);
         }},
        {"endl starts the next field on a new line at the start",
         "<root><textField width='80' text='ab' endl='true'/><textField width='80' text='cd'/></root>", 4, true,
         [face](const qorTooltip&, const Runs& runs) {
             ASSERT_EQ(runs.size(), 2u);
             // Without the endl this would be 184, as in the case above; the line break takes x
             // back to 104 and y from 54 to 64.
             EXPECT_FLOAT_EQ(runs[1].x, 104);
             EXPECT_FLOAT_EQ(runs[1].y, runs[0].y + face);
         }},
        {"offsets add up from field to field",
         "<root><textField width='50' x='10' text='a'/><textField width='50' x='10' y='3' text='b'/></root>", 0, true,
         [](const qorTooltip&, const Runs& runs) {
             ASSERT_EQ(runs.size(), 2u);
             EXPECT_FLOAT_EQ(runs[0].x, 110);
             // The first field's offset stays in the running position: 100 + 10 + 50 = 160, then
             // the second field's own 10 makes 170. Its y of 3 likewise moves it from 50 to 53.
             EXPECT_FLOAT_EQ(runs[1].x, 110 + 50 + 10);
             EXPECT_FLOAT_EQ(runs[1].y, 53);
         }},
        {"a long left-aligned text wraps at blanks, every line at the left edge",
         "<root><textField width='60' text='one two three four five'/></root>", 4, true,
         [face](const qorTooltip&, const Runs& runs) {
             ASSERT_GE(runs.size(), 3u);
             std::string joined;
             for (size_t i = 0; i < runs.size(); ++i) {
                 EXPECT_FLOAT_EQ(runs[i].x, 104) << runs[i].text;
                 EXPECT_FLOAT_EQ(runs[i].y, 54 + face * float(i)) << runs[i].text;
                 // The 8 is the margin of 4 on both sides, which leaves 52 of the field's 60
                 // pixels for text.
                 EXPECT_LE(advance(runs[i].text) + 8, 60) << runs[i].text;
                 // The blank at a cut belongs to neither line; left at the front it would shift
                 // the visible text off the edge.
                 EXPECT_EQ(runs[i].text.front() == ' ' || runs[i].text.back() == ' ', false) << runs[i].text;
                 joined += (i ? " " : "") + runs[i].text;
             }
             // Rejoining with single blanks gives back the source, so no word was lost or repeated
             // at a cut.
             EXPECT_EQ(joined, "one two three four five");
         }},
        {"without wrap only newlines cut",
         "<root><textField width='60' text='one two three four five&#10;six'/></root>", 4, false,
         [face](const qorTooltip&, const Runs& runs) {
             // The newline is written as a character reference because an XML parser turns a
             // literal newline in an attribute into a blank.
             ASSERT_EQ(runs.size(), 2u);
             EXPECT_EQ(runs[0].text, "one two three four five");
             EXPECT_EQ(runs[1].text, "six");
             EXPECT_FLOAT_EQ(runs[1].y, runs[0].y + face);
         }},
        {"a word wider than the field is cut before the character that overflows",
         "<root><textField width='30' text='abcdefghijkl'/></root>", 4, true,
         [](const qorTooltip&, const Runs& runs) {
             ASSERT_GE(runs.size(), 2u);
             std::string joined;
             for (const auto& run : runs) {
                 EXPECT_LE(advance(run.text) + 8, 30) << run.text;
                 // Joined without blanks, unlike the wrapped words above: a cut inside a word
                 // consumes no character.
                 joined += run.text;
             }
             EXPECT_EQ(joined, "abcdefghijkl");
         }},
        {"right aligned: the front is dropped until the rest fits, ending at the margin",
         "<root><textField align='right' width='50' text='abcdefghijklmnop'/></root>", 4, true,
         [](const qorTooltip&, const Runs& runs) {
             ASSERT_EQ(runs.size(), 1u);
             const std::string& shown = runs[0].text;
             EXPECT_LT(shown.size(), 16u);
             // The shown text must equal the tail of the 16 letters. If 7 letters fit, for
             // instance, it is compared with the part from index 9 on.
             EXPECT_EQ(std::string("abcdefghijklmnop").substr(16 - shown.size()), shown);
             EXPECT_LE(advance(shown), 42);
             // The field runs from 104 to 154, and the margin of 4 puts the text's end at 150. 42
             // is the 50-pixel width less both margins.
             EXPECT_NEAR(runs[0].x + advance(shown), 100 + 4 + 50 - 4, 0.01);
         }},
        {"an unknown alignment draws nothing", "<root><textField align='justify' text='x'/></root>", 4, true,
         [](const qorTooltip&, const Runs& runs) { EXPECT_TRUE(runs.empty()); }},
        {"an empty text shows the parse error", "", 4, true,
         [](const qorTooltip&, const Runs& runs) { EXPECT_EQ(joined(runs), "ERROR PARSING TEXT"); }},
        {"plain words are no XML either", "just words", 4, true,
         [](const qorTooltip&, const Runs& runs) { EXPECT_EQ(joined(runs), "ERROR PARSING TEXT"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = tooltipAt(100, 50, c.text, c.margin);
        // Set before the paint, since that is when the lines are cut.
        t->mWrap = c.wrap;
        t->onPaintOpenGLContext();
        c.check(*t, t->lastRuns());
        // The parse error is only painted: the text handed in stays readable as it was, even when
        // it is no XML.
        EXPECT_EQ(t->text(), c.text);
    }
}

TEST_F(TooltipTest, TheBoxAndItsTextAreDrawnOnlyWhileShown)
{
    // With no margin the box covers x 100 to 200 and y 50 to 66, which the sample points below
    // rely on.
    auto t = tooltipAt(
        100, 50, "<root boxWidth='100' boxHeight='16'><textField align='center' width='100' text='7'/></root>", 0);
    t->show(false);
    t->onPaintOpenGLContext();
    EXPECT_TRUE(pixelNear(at(110, 58), {0, 0, 0, 255}, 0)) << "hidden";
    // A hidden tooltip records no runs either, so the list tells whether the last paint drew text.
    EXPECT_TRUE(t->lastRuns().empty());

    // The permanent state stays hidden from the call above; the temporary one is enough to get the
    // box painted.
    t->setTemporaryShowSate(true); // as a hovered widget does
    t->onPaintOpenGLContext();
    // White at 0.8 over black inside; the 7 dark in the middle; black outside.
    EXPECT_TRUE(pixelNear(at(110, 58), {204, 204, 204, 255}, 3));
    // 0.8 × 255 = 204. This point is 5 pixels inside the right edge and the one above 10 inside
    // the left, so the fill spans the box.
    EXPECT_TRUE(pixelNear(at(195, 58), {204, 204, 204, 255}, 3));
    EXPECT_TRUE(pixelNear(at(90, 58), {0, 0, 0, 255}, 0));
    // The fill is 204, so a red value below 100 can only come from the digit. The columns 140 to
    // 159 surround the box's middle at 150.
    int dark = 0;
    for (int y = 52; y < 64; ++y) // inside the border
        for (int x = 140; x < 160; ++x)
            dark += at(x, y).r < 100 ? 1 : 0;
    EXPECT_GT(dark, 5) << "the 7 is drawn in the middle of the box";
    // The same rows left of the middle must hold no ink; a left-aligned digit would show up here.
    int darkLeft = 0;
    for (int y = 52; y < 64; ++y)
        for (int x = 102; x < 130; ++x)
            darkLeft += at(x, y).r < 100 ? 1 : 0;
    EXPECT_EQ(darkLeft, 0);

    // Without a master nothing is drawn.
    glClear(GL_COLOR_BUFFER_BIT);
    // An empty weak pointer locks to null, the same state a tooltip is in once its master has been
    // destroyed.
    auto orphan = std::make_shared<qorTooltip>(std::weak_ptr<qorLayerMaster>());
    orphan->setText("<root><textField text='x'/></root>");
    orphan->onPaintOpenGLContext();
    EXPECT_TRUE(orphan->lastRuns().empty());
}

TEST_F(TooltipTest, AFollowingTooltipSwitchesSidesPastTheMiddleWithHysteresis)
{
    auto target = std::make_shared<qorLayerItem>(master);
    auto t = std::make_shared<qorTooltip>(master);
    // The box is 60 wide and kept 10 from its target, so on the left it starts at x - 70 and on
    // the right at x + 10.
    t->init(target, qorRect{0, 0, 16, 60}, true);
    t->setText("<root><textField text='12 mm'/></root>");

    // The 800-pixel view's middle is 400: the box goes left once it passes 600 and back
    // right only below 200.
    int flippedAt = -1, unflippedAt = -1;
    // The side is chosen from where the previous call left the box. With the target at 600 the box
    // still stands at 600, not past it, and moves to 610; at 610 it is found past 600 and jumps to
    // 540. That lies between the two limits, so it does not jump straight back.
    const auto step = [&](int x) {
        target->setPos(float(x), 100, false);
        const bool before = t->mFlipLeft;
        t->managePosition();
        EXPECT_EQ(t->y(), 110);
        // The expected place is worked out from the flag after the call, so a change of side must
        // move the box in the same step.
        EXPECT_EQ(t->x(), t->mFlipLeft ? x - 60 - 10 : x + 10) << "target at " << x;
        if (t->mFlipLeft && !before)
            flippedAt = x;
        if (!t->mFlipLeft && before)
            unflippedAt = x;
    };
    for (int x = 0; x <= 780; x += 10)
        step(x);
    EXPECT_EQ(flippedAt, 610); // the box was at 600 after the step before, 610 now
    EXPECT_TRUE(t->mFlipLeft);
    // The way back needs the flipped state the first sweep ended in; the same positions give the
    // other side in part of the range, so the two sweeps cannot be checked separately.
    for (int x = 780; x >= 0; x -= 10)
        step(x);
    EXPECT_EQ(unflippedAt, 250); // the box left of the target: 260 - 70 = 190 < 200
    EXPECT_FALSE(t->mFlipUp);

    // Not following, or without a target, it keeps its place.
    struct Keep {
        const char* name;
        bool follows;
        bool dropTarget;
    };
    // In both cases the box is put at (33, 44) and the target moved afterwards, so a tooltip that
    // followed would land near (510, 310).
    for (const Keep& k : {Keep{"not following", false, false}, Keep{"target gone", true, true}}) {
        SCOPED_TRACE(k.name);
        auto other = std::make_shared<qorLayerItem>(master);
        auto keep = std::make_shared<qorTooltip>(master);
        keep->init(other, qorRect{0, 0, 16, 60}, k.follows);
        keep->setPos(33, 44, false);
        other->setPos(500, 300, false);
        if (k.dropTarget)
            other.reset();
        keep->managePosition();
        EXPECT_EQ(keep->x(), 33);
        EXPECT_EQ(keep->y(), 44);
    }
}

TEST_F(TooltipTest, LayerItemsDrawTheirNumberBoxThroughTheTooltip)
{
    // The widths grow by 7 for each digit after the first: 16 for 9, 23 for 10 and 16 + 4 × 7 = 44
    // for 12345.
    struct Case {
        int number;
        double boundingLeft;
        int boxWidth;
        // The 90 and 89 rows enclose the change of side: at 90 the number sits left, at 82, and
        // one pixel less sends it right, to 89 + 40 - 8 = 121.
        float expectedX; // the box's left edge: the bounding box's left or right edge less 8
    };
    // A bounding box 40 wide at y 200; near the image's left edge the number goes right.
    const Case cases[] = {
        {9, 90, 16, 90 - 8},
        {10, 300, 23, 300 - 8},
        {12345, 300, 44, 300 - 8},
        {7, 89, 16, 89 + 40 - 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "number " << c.number << " at x " << c.boundingLeft);
        auto item = std::make_shared<qorLayerItem>(master);
        item->mRect = {0, 0, 30, 40};
        item->setPos(float(c.boundingLeft), 200, false);
        item->mNumberID = c.number;
        // The first call creates the box, places it and paints it, which is why its runs can be
        // read straight after.
        item->renderIDnumber();
        const auto box = item->mNumberBox;
        ASSERT_TRUE(box);
        EXPECT_DOUBLE_EQ(box->mTextBox.right - box->mTextBox.left, c.boxWidth);
        EXPECT_DOUBLE_EQ(box->mTextBox.bottom - box->mTextBox.top, 16);
        EXPECT_FLOAT_EQ(float(box->x()), c.expectedX);
        EXPECT_EQ(box->y(), 200 - 12);
        // The item places the box itself. Following would put it 10 right of the target, at 100
        // instead of 82 in the first case.
        EXPECT_FALSE(box->mFollowsTarget);
        EXPECT_FALSE(box->mWrap);
        EXPECT_EQ(box->mTextMargin, 0);
        EXPECT_FLOAT_EQ(box->mTextColor.x, 0.1f);
        EXPECT_FLOAT_EQ(box->mBorderColor.x, 0.1f);
        EXPECT_EQ(box->mTarget.lock(), item);
        ASSERT_EQ(box->lastRuns().size(), 1u);
        EXPECT_EQ(box->lastRuns()[0].text, std::to_string(c.number));
        // The same box serves every later paint.
        item->renderIDnumber();
        EXPECT_EQ(item->mNumberBox, box);
        // The item lets go of its box here; the local pointer still holds the object, so the check
        // is on the item's member.
        item->term();
        EXPECT_FALSE(item->mNumberBox);
    }
}

TEST_F(TooltipTest, ItemsShowHideAndPaintTheirTooltips)
{
    auto item = std::make_shared<qorLayerItem>(master);
    auto t = std::make_shared<qorTooltip>(master);
    // Created as not following, so the position set below holds although the item is its target.
    t->init(item, qorRect{0, 0, 16, 60}, false);
    t->setText("<root><textField text='note'/></root>");
    t->setPos(20, 20, false);
    item->mTooltips.push_back(t);

    item->showTooltips(false);
    EXPECT_FALSE(t->mVisible);
    t->setTemporaryShowSate(true);
    item->showTooltips(false); // hiding also ends a temporary show
    EXPECT_FALSE(t->temporaryShowState());
    // Tooltips are painted as part of the item's own paint, so the effect of hiding is seen
    // through the item.
    item->onPaintOpenGLContext();
    EXPECT_TRUE(t->lastRuns().empty());

    item->showTooltips(true);
    item->onPaintOpenGLContext();
    ASSERT_EQ(t->lastRuns().size(), 1u);
    EXPECT_EQ(t->lastRuns()[0].text, "note");

    // Ending the item also ends the tooltips in its list: they let go of the master and of the
    // parsed XML. The test's own pointer keeps the tooltip alive so that this can be read.
    item->term();
    EXPECT_TRUE(item->mTooltips.empty());
    EXPECT_TRUE(t->mMaster.expired());
    EXPECT_EQ(t->mTextDoc, nullptr);
}

// ---- List-row tooltips ------------------------------------------------------------------

int64_t gNow = 0;
// Time stands still until a test sets gNow, so the waiting can be tested without sleeping. The
// value carries over from one case to the next.
int64_t fakeClock() { return gNow; }

class RowTooltipTest : public TooltipTest {
protected:
    void SetUp() override
    {
        TooltipTest::SetUp();
        qorUIRender::sClock = &fakeClock;
    }
    // The clock is static and shared by every element, so leaving the fake in place would freeze
    // time for tests that run later.
    void TearDown() override { qorUIRender::sClock = &ApplicationServices::millisecondTime; }

    // A text whose width as the row measures it (advance plus one per byte) is about `width`.
    static std::string textOfWidth(float width)
    {
        // Bold, unlike the face that advance() measures with, because the row tooltip's own text
        // is bold at size 10.
        FTPixmapFont* font = qorFont::selectFont(10, true, false);
        std::string text;
        // Ends at the first length that reaches the width, so the result is over by less than one
        // "m" and its extra pixel. Were the font null, the advance would be 0 and the byte count
        // alone would still end the loop.
        while (getStringLengthW(font, text, false) + float(text.size()) < width)
            text += 'm';
        return text;
    }
};

TEST_F(RowTooltipTest, ARowWideEnoughNeedsNoTooltipANarrowOneGetsABoxAboveIt)
{
    struct Case {
        const char* name;
        float textWidth;
        bool below;
        bool kept;
    };
    // About 290 pixels of text already counts as too wide for 300, so the limit lies somewhat
    // below the row's width.
    const Case cases[] = {
        {"150-pixel text in a 300-pixel row", 150, false, false},
        {"290-pixel text in a 300-pixel row", 290, false, true},
        {"the same placed below the row", 290, true, true},
    };
    // Top 100, left 200, bottom 120, right 500: a row 300 wide and 20 high.
    const qorRect row{100, 200, 120, 500};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tip = std::make_shared<qorNewToolTip>(master, nullptr);
        const std::string text = textOfWidth(c.textWidth);
        tip->setText(text);
        EXPECT_FALSE(tip->isVisible());
        EXPECT_EQ(tip->mFontSize, 10);
        EXPECT_EQ(tip->mWeight, "bold");
        EXPECT_FLOAT_EQ(tip->mBackgroundColor.z, 0.6f);
        // The call gets a copy, so the next case starts from the same row.
        qorRect r = row;
        tip->updateBox2(r, c.below);
        EXPECT_EQ(tip->text().empty(), !c.kept);
        EXPECT_FALSE(tip->isVisible()); // shown only once the pointer rests on the row
        // With the text dropped there is no box whose place could be checked.
        if (!c.kept)
            continue;
        const qorRect& box = tip->tooltipRect();
        EXPECT_DOUBLE_EQ(box.bottom - box.top, 35);
        // The box touches the row on either side: 65 to 100 above it, 120 to 155 below it.
        EXPECT_DOUBLE_EQ(box.top, c.below ? 120 : 100 - 35);
        // The box is wider than the row by 99 pixels, 66 to the left and 33 to the right, the
        // thirds of 100 in whole numbers. It spans 134 to 533.
        EXPECT_DOUBLE_EQ(box.left, 200 - 66); // n = 100: two thirds left
        EXPECT_DOUBLE_EQ(box.right, 500 + 33);
        // The layout's parent rectangle moves along with the box, so the text is laid out there
        // and not in the row.
        EXPECT_DOUBLE_EQ(tip->mBox.mParentRect.top, box.top);
    }

    // The row's own layout pass drops an unneeded text the same way.
    auto tip = std::make_shared<qorNewToolTip>(master, nullptr);
    tip->setText(textOfWidth(150));
    qorRect r = row;
    tip->updateBox(r, false);
    EXPECT_TRUE(tip->text().empty());
    // This pass takes the row as the area the pointer has to rest in; the parent rectangle below
    // ends 10 under the row's bottom of 120.
    EXPECT_DOUBLE_EQ(tip->activationRect().right, 500);
    EXPECT_DOUBLE_EQ(tip->mBox.mParentRect.bottom, 130);
}

TEST_F(RowTooltipTest, ThePointerMustRestOnTheRowBeforeTheTooltipShows)
{
    struct Step {
        int64_t ms;
        bool inside;
        bool visibleAfter;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // Rest is counted from the first check inside the row: 150 ms is too short and 250 ms is
    // enough. Leaving starts the count afresh, so in the second case the return at 1600 shows
    // nothing although 600 ms have passed since the first entry.
    const Case cases[] = {
        {"resting half a second shows it", {{1000, true, false}, {1500, true, true}}},
        {"leaving after 150 ms does not",
         {{1000, true, false}, {1150, false, false}, {1500, false, false}, {1600, true, false}}},
        {"150 ms of rest is too short, a moment later it shows",
         {{1000, true, false}, {1150, true, false}, {1250, true, true}}},
    };
    const qorRect row{100, 200, 120, 500};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new tooltip per case, because the clock jumps back to 1000 and an old one would still
        // hold the earlier case's timing.
        auto tip = std::make_shared<qorNewToolTip>(master, nullptr);
        tip->setText(textOfWidth(290));
        qorRect r = row;
        // Both passes are needed: this one sets the activation area, the next one places the
        // tooltip's box.
        tip->updateBox(r, false);
        tip->updateBox2(r, false);
        for (const Step& s : c.steps) {
            gNow = s.ms;
            // Points are x, y: 110 lies within the row's 100 to 120, and 130 is 10 below it.
            tip->checkTooltipActivation(s.inside ? qorViewPoint{300, 110} : qorViewPoint{300, 130});
            EXPECT_EQ(tip->isVisible(), s.visibleAfter) << "at " << s.ms;
        }
    }
    // Without text there is nothing to show.
    auto empty = std::make_shared<qorNewToolTip>(master, nullptr);
    empty->setText(textOfWidth(150));
    qorRect r = row;
    // The 150-pixel text fits the row, so this pass empties it.
    empty->updateBox(r, false);
    // The same two times that brought up the tooltip in the first case above.
    for (int64_t ms : {1000, 1500}) {
        gNow = ms;
        empty->checkTooltipActivation({300, 110});
    }
    EXPECT_FALSE(empty->isVisible());
}

TEST_F(RowTooltipTest, TheBoxIsPaleYellowWithBlackText)
{
    auto tip = std::make_shared<qorNewToolTip>(master, nullptr);
    tip->setText(textOfWidth(290));
    qorRect row{100, 200, 120, 500};
    tip->updateBox2(row, false);
    // Shown directly, without the resting time, since only the drawing matters here.
    tip->setVisible(true);
    tip->render();
    const qorRect box = tip->getRect();
    // Two pixels in from the corner is clear of the text. The blue of 153 is 0.6 × 255, the
    // background colour's third component.
    EXPECT_TRUE(pixelNear(at(int(box.left) + 2, int(box.top) + 2), {255, 255, 153, 255}, 2));
    int dark = 0;
    for (int y = int(box.top); y < int(box.bottom); ++y)
        for (int x = int(box.left); x < int(box.right); ++x)
            dark += at(x, y).r < 80 && at(x, y).b < 80 ? 1 : 0;
    EXPECT_GT(dark, 50);
    // Three pixels left of the box the cleared black must be untouched, so the fill ends at the
    // box.
    EXPECT_TRUE(pixelNear(at(int(box.left) - 3, int(box.top) + 2), {0, 0, 0, 255}, 0));
}

} // namespace
