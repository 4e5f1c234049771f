// The curve editor in the real program against the test proof server: the info panel's
// "New Process..." opens the editor docked under the picture, with the rename box up; the
// whole-image curve's mid-tone node dragged up with the mouse (XTest) follows the pointer;
// SAVE closes the editor and sends the image's process to the server under its new name
// with the dragged node; DELETE from the process's row menu then takes it off the list and
// the server's.
#include "app/programScreen.h"
#include "foundation/Base64.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace screen_test;

namespace {

// An image set-up in the checked build on a busy machine can take well over half a minute,
// and the curve's change starts one again: each step may wait as long as the others' do.
constexpr auto kCaseLimit = 600s;
constexpr auto kStepLimit = 150s;

// The info panel's print-process combo, from the window's right edge: 290 left of it, 262
// wide, its label box at y 194 (under the paper-substitution row) and its rows 20 high below it.
constexpr int kComboLeft = 290, kComboWidth = 262, kComboTop = 194;
// The panel's own boxes end here; the open list reaches further down.
constexpr int kPanelBottom = 373;
// The open list's rows.
constexpr int kListRowHeight = 24;
// The characters of the process names and list rows that are read.
constexpr const char* kProcessAlphabet = "ProcesOfsGravuDfltNwipnFxIJkEd()/#.0123456789";
constexpr int kToolBarHeight = 40;

// The editor's background (40 % grey), also under the rename box's veil (a darker grey).
bool isEditorGrey(const Rgb& p)
{
    const auto grey = [&](int level) {
        return std::abs(p.r - level) <= 3 && std::abs(p.g - level) <= 3 && std::abs(p.b - level) <= 3;
    };
    return grey(102) || grey(82);
}

// The editor on the screen: the grey run of the column just right of its channel list,
// between its title strip and its button band.
struct EditorBox {
    int top = 0, bottom = 0, right = 0;
};
std::optional<EditorBox> findEditor(const Screenshot& s)
{
    const int x = 218;
    if (s.width <= x)
        return std::nullopt;
    const std::pair<int, int> run = longestRun(0, s.height, [&](int y) { return isEditorGrey(s.at(x, y)); });
    const int bestTop = run.first, bestLength = run.second - run.first;
    // 350 high less the title strip and the button band.
    if (bestLength < 250)
        return std::nullopt;
    EditorBox box{bestTop - 28, bestTop + bestLength + 28, s.width};
    // Docked, it runs the viewer's width less a locked side panel: its right edge is the
    // last grey column of the row just under the title.
    int right = x;
    while (right + 1 < s.width && isEditorGrey(s.at(right + 1, bestTop + 2)))
        ++right;
    box.right = right + 1;
    return box;
}

class CurveEditorEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProgramStart how;
        how.displayProfile = wideGamutDisplayProfile();
        ASSERT_TRUE(session.prepare(how));
        ASSERT_TRUE(openXTestInput(input));
    }
    void TearDown() override
    {
        if (input)
            XCloseDisplay(input);
    }
    std::chrono::milliseconds stepLimit() const
    {
        return std::min<std::chrono::milliseconds>(kStepLimit, clock.remaining());
    }
    std::optional<ScreenPointer::Geometry> geometry() const
    {
        return windowGeometry(input, std::strtoul(viewerWindow().c_str(), nullptr, 16));
    }
    void moveTo(int x, int y)
    {
        ASSERT_TRUE(fakeMotionTo(input, std::strtoul(viewerWindow().c_str(), nullptr, 16), x, y)) << "no viewer window";
    }
    void button(bool down, unsigned int which = 1)
    {
        XTestFakeButtonEvent(input, which, down ? True : False, CurrentTime);
        XSync(input, False);
    }
    void click(int x, int y)
    {
        moveTo(x, y);
        button(true);
        button(false);
    }
    template <class Condition>
    bool screenShows(Condition condition, std::chrono::milliseconds limit)
    {
        return screenShowsWithin(session, shot, condition, limit);
    }
    // With the editor docked the picture is fitted into the images' area above it, left of the
    // locked side panel. Its frame is not looked for on all four sides there: at this scale the
    // picture's one-pixel right frame line is blended with its neighbour, and the editor's
    // title strip and lists or the panel's boxes have the frame's colour and proportions. It
    // is placed as a fit places it and confirmed by its left frame line all along its height.
    std::optional<Box> fittedAbove(const Screenshot& s, const EditorBox& editor) const
    {
        const int areaWidth = s.width - kSidePanelWidth;
        // The area's height: the layout's background runs down its left margin to the editor.
        const Rgb corner = s.at(0, 0);
        int areaHeight = 0;
        while (areaHeight < std::min(editor.bottom, s.height) && s.at(0, areaHeight).r == corner.r &&
               s.at(0, areaHeight).g == corner.g && s.at(0, areaHeight).b == corner.b)
            ++areaHeight;
        if (areaWidth <= 0 || areaHeight < 50 || isSampleFrame(corner))
            return std::nullopt;
        const double zoom = std::min(double(areaWidth) / sample.width, double(areaHeight) / sample.height);
        const int width = int(sample.width * zoom), height = int(sample.height * zoom);
        const Box box{(areaWidth - width) / 2, (areaHeight - height) / 2, (areaWidth + width) / 2,
                      (areaHeight + height) / 2};
        for (int y = box.top + 2; y < box.bottom - 2; ++y)
            if (!isSampleFrame(s.at(box.left, y)) && !isSampleFrame(s.at(box.left + 1, y)))
                return std::nullopt;
        return box;
    }
    // The grey patch's colour once the picture shows with its frame.
    std::optional<Sample> greyPatch(const Screenshot& s, const std::optional<EditorBox>& editor = std::nullopt)
    {
        const double aspect = double(sample.width) / sample.height;
        const auto image =
            editor ? fittedAbove(s, *editor) : findFrame(s, isSampleFrame, aspect, sample.width / 8, s.width);
        if (!image)
            return std::nullopt;
        const auto grey = std::find_if(sample.patches.begin(), sample.patches.end(),
                                       [](const SamplePatch& p) { return p.name == "C40_M40_Y40"; });
        if (grey == sample.patches.end())
            return std::nullopt;
        const Sample colour =
            sampleMiddle(s, patchBox(*image, sample.width, grey->x, grey->y, grey->width, grey->height));
        if (!colour.flat)
            return std::nullopt;
        return colour;
    }
    std::string state() { return session.server().get("/__test/state"); }
    // The process field of the server's first image, decoded.
    std::string imageProcessField(const std::string& json)
    {
        const size_t images = json.find("\"printProcesses\": {");
        if (images == std::string::npos)
            return {};
        const size_t key = json.find('"', images + 19);
        const size_t open = json.find('"', json.find('"', key + 1) + 1);
        const size_t close = json.find('"', open + 1);
        if (key == std::string::npos || open == std::string::npos || close == std::string::npos)
            return {};
        return Base64::decode(json.substr(open + 1, close - open - 1));
    }

    // The proof updates the program has taken so far, as its standard error tells them.
    size_t updatesTaken() const
    {
        return countOf(shell_test::readText((session.root() / "client.err").string()), "done with updateFrom\n");
    }
    // The closed process combo's text: light ink on the label box's own ground (the box's
    // commonest colour), the arrow at its right left out.
    std::string comboText(const Screenshot& s, const ShownText& font) const
    {
        return lightTextIn(
            s, Box{s.width - kComboLeft + 2, kComboTop + 1, s.width - kComboLeft + kComboWidth - 24, kComboTop + 21},
            font);
    }
    // The light text of a box, on the box's commonest colour.
    static std::string lightTextIn(const Screenshot& s, const Box& box, const ShownText& font)
    {
        if (box.left < 0 || box.bottom > s.height)
            return {};
        std::map<long, int> seen;
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x) {
                const Rgb p = s.at(x, y);
                ++seen[(long(p.r) << 16) | (p.g << 8) | p.b];
            }
        const auto most = std::max_element(seen.begin(), seen.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; });
        const Rgb ground{uint8_t(most->first >> 16), uint8_t((most->first >> 8) & 255), uint8_t(most->first & 255)};
        return font.read(s, box, kProcessAlphabet, ground, Rgb{255, 255, 255});
    }
    // The open process list's rows, from its bottom edge up: the text right of each row's
    // mark (rows kListRowHeight high, the last one's bottom at the list's).
    std::vector<std::string> listRows(const Screenshot& s, int listBottom, const ShownText& font) const
    {
        std::vector<std::string> rows;
        for (int bottom = listBottom; bottom - kListRowHeight > kComboTop + 21; bottom -= kListRowHeight)
            rows.push_back(lightTextIn(s,
                                       Box{s.width - kComboLeft + 22, bottom - kListRowHeight + 2,
                                           s.width - kComboLeft + kComboWidth - 24, bottom - 2},
                                       font));
        return rows;
    }

    CaseClock clock{kCaseLimit};
    ProgramSession session{"curveEditor"};
    SampleLayout sample = sampleLayout();
    Display* input = nullptr;
    std::optional<Screenshot> shot;
};

TEST_F(CurveEditorEndToEnd, NewProcessOpensTheEditorADraggedNodeFollowsTheMouseAndSaveSendsIt)
{
    session.startClient();
    ASSERT_TRUE(session.waitForViewerWindow(clock.remaining())) << session.clientErrors();
    std::optional<Sample> before;
    // The first tiles may come up black before the colour conversion is ready: the patch is
    // read once it shows its light grey.
    ASSERT_TRUE(screenShows(
        [&](const Screenshot& s) { return (before = greyPatch(s)) && before->r + before->g + before->b > 300; },
        stepLimit()))
        << "the picture's grey patch does not show\n"
        << session.clientErrors();
    ASSERT_FALSE(findEditor(*shot));

    // "New Process..." is the open list's last row: the image starts on the proof's default
    // process, which is read-only, so no "Edit Process..." follows it. The list's bottom
    // edge is where the panel's plain grey starts again below the label box.
    const auto g = geometry();
    ASSERT_TRUE(g);
    const int comboX = g->width - kComboLeft + kComboWidth / 2;
    const auto closed = session.screenshot();
    ASSERT_TRUE(closed);
    const auto panelGrey = [](const Rgb& p) {
        return std::abs(p.r - 128) <= 4 && std::abs(p.g - 128) <= 4 && std::abs(p.b - 128) <= 4;
    };
    // The lowest row above the window's bottom that is not the panel's plain grey.
    // Scanned from above the tool bar along the window's bottom, which is not panel grey.
    const auto listBottom = [&](const Screenshot& s) {
        for (int y = s.height - 1 - kToolBarHeight; y > kComboTop; --y)
            if (!panelGrey(s.at(comboX, y)))
                return y + 1;
        return 0;
    };
    const int closedBottom = listBottom(*closed);
    // The combo takes clicks once the image's set-up has enabled the panel: a click that
    // opened nothing is made again while the list stays closed.
    int bottom = 0;
    const auto openList = [&] {
        auto lastClick = std::chrono::steady_clock::now();
        click(comboX, kComboTop + 10);
        return screenShows(
            [&](const Screenshot& s) {
                bottom = listBottom(s);
                const bool open = bottom > kPanelBottom + 10 && bottom < s.height - 50;
                if (!open && std::chrono::steady_clock::now() - lastClick > 3s) {
                    lastClick = std::chrono::steady_clock::now();
                    click(comboX, kComboTop + 10);
                }
                return open;
            },
            stepLimit());
    };
    ASSERT_TRUE(openList()) << "the process list did not open: " << closedBottom << " " << bottom;
    click(comboX, bottom - 12);
    std::optional<EditorBox> editor;
    screenShows([&](const Screenshot& s) { return (editor = findEditor(s)).has_value(); }, stepLimit());
    ASSERT_TRUE(editor) << "the editor did not open\n" << session.clientErrors();

    // A new process comes with the rename box up; its OK keeps the offered name.
    const int middle = editor->right / 2;
    click(middle, (editor->top + editor->bottom) / 2 + 25 + 11);

    // The whole-image curve: its node nearest the plot's middle, found as the node
    // picture on the curve (neither the editor's grey nor the white line).
    const int plotLeft = 225, plotWidth = editor->right - 245, plotBottom = editor->bottom - 41;
    const int plotHeight = (editor->bottom - editor->top) - 86;
    std::optional<std::pair<int, int>> node;
    screenShows(
        [&](const Screenshot& s) {
            node.reset();
            int best = 1 << 30;
            for (int y = plotBottom - plotHeight; y <= plotBottom; ++y)
                for (int x = plotLeft; x <= plotLeft + plotWidth && x < s.width; ++x) {
                    const Rgb p = s.at(x, y);
                    const bool coloured = std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) > 60;
                    const int distance = std::abs(x - (plotLeft + plotWidth / 2));
                    if (coloured && distance < best) {
                        best = distance;
                        node = std::make_pair(x, y);
                    }
                }
            return node.has_value() && std::abs(node->first - (plotLeft + plotWidth / 2)) < plotWidth / 6;
        },
        stepLimit());
    ASSERT_TRUE(node) << "no node on the curve\n" << session.clientErrors();

    // Pressed on the node and moved straight up to near the plot's top; released once the
    // node is drawn there.
    const int targetY = plotBottom - plotHeight * 9 / 10;
    moveTo(node->first, node->second + 4);
    button(true);
    moveTo(node->first, targetY + 4);
    // The node's picture drawn around the target: pixels other than the plot's grey.
    const auto nodeAtTarget = [&](const Screenshot& s) {
        int drawn = 0;
        for (int y = targetY - 8; y <= targetY + 8; ++y)
            for (int x = node->first - 2; x <= node->first + 14 && x < s.width; ++x)
                drawn += isEditorGrey(s.at(x, y)) ? 0 : 1;
        return drawn >= 20;
    };
    EXPECT_TRUE(screenShows(nodeAtTarget, stepLimit())) << "the node did not follow the pointer";
    button(false);
    // Released, the node stays where it was dropped and the process has the new curve.
    EXPECT_TRUE(screenShows(nodeAtTarget, stepLimit()));
    // The raised mid-tone puts more ink on the grey patch: the picture redrawn with the new
    // curve shows it clearly darker.
    std::optional<Sample> after;
    const auto darker = [&](const Screenshot& s) {
        after = greyPatch(s, editor);
        return after && after->r + after->g + after->b < before->r + before->g + before->b - 60;
    };
    EXPECT_TRUE(screenShows(darker, stepLimit()))
        << "the grey patch kept its colour: " << before->r << "," << before->g << "," << before->b << " then "
        << (after ? std::to_string(after->r) + "," + std::to_string(after->g) + "," + std::to_string(after->b)
                  : std::string("no patch"))
        << "\n"
        << session.clientErrors();

    // SAVE, at 240 from the editor's right edge in its button band.
    const size_t updatesBeforeSave = updatesTaken();
    click(editor->right - 240 + 37, editor->bottom - 25 + 11);
    // The image's process goes to the server under its new name with the dragged node:
    // the mid-tone input of 40 % now gives far more than 40 %.
    std::string field;
    const auto dragged = [&] {
        field = imageProcessField(state());
        const size_t node40 = field.find("|40|");
        return field.find("<process name='Process #1'>") != std::string::npos && node40 != std::string::npos &&
               std::atoi(field.c_str() + node40 + 4) > 60;
    };
    EXPECT_TRUE(shell_test::waitUntil(dragged, stepLimit())) << field << session.clientErrors();
    // The company's list on the server holds the new process too.
    std::string listed;
    const auto companyList = [&] {
        const std::string json = state();
        const size_t key = json.find("\"defaultProcessesV6\": \"");
        if (key == std::string::npos)
            return false;
        const size_t open = key + 23, close = json.find('"', open);
        listed = Base64::decode(json.substr(open, close - open));
        return true;
    };
    const auto listedOnServer = [&] {
        return companyList() && listed.find("<process name='Process #1'>") != std::string::npos;
    };
    EXPECT_TRUE(shell_test::waitUntil(listedOnServer, stepLimit())) << listed << "\n"
                                                                    << session.server().get("/__test/calls");
    EXPECT_TRUE(screenShows([&](const Screenshot& s) { return !findEditor(s); }, stepLimit()))
        << "SAVE closes the editor";

    // The page answers the image's update with the proof again, its server preferences read
    // before the list's write reached the server. Once that proof is taken the image keeps
    // the saved process, which the combo shows (a process missing from the list would leave
    // the combo on its first item, the proof's default).
    EXPECT_TRUE(shell_test::waitUntil([&] { return updatesTaken() > updatesBeforeSave; }, stepLimit()))
        << "no proof update after SAVE\n"
        << session.clientErrors();
    const ShownText font(kInterfaceFace, 12);
    ASSERT_TRUE(font.ok()) << "no interface face";
    std::string shown;
    EXPECT_TRUE(screenShows(
        [&](const Screenshot& s) {
            shown = comboText(s, font);
            return shown == "Process #1";
        },
        stepLimit()))
        << "the combo shows '" << shown << "'\n"
        << session.server().get("/__test/calls");

    // DELETE from the saved process's row menu. The image goes back to the proof's default,
    // and the page answers that change with the proof, its server preferences read after the
    // save's list reached the server and before the delete's did: the process stays gone from
    // the list all the same, and from the server's.
    std::vector<std::string> rows;
    int rowsBottom = 0;
    const auto rowOf = [&](const std::string& name) {
        return int(std::find(rows.begin(), rows.end(), name) - rows.begin());
    };
    ASSERT_TRUE(openList()) << "the process list did not open again";
    ASSERT_TRUE(screenShows(
        [&](const Screenshot& s) {
            rows = listRows(s, rowsBottom = listBottom(s), font);
            return rowOf("Process #1") < int(rows.size());
        },
        stepLimit()))
        << "no row 'Process #1' in the open list: " << ::testing::PrintToString(rows);
    const int rowY = rowsBottom - kListRowHeight * rowOf("Process #1") - kListRowHeight / 2;
    moveTo(comboX - 60, rowY);
    button(true, 3);
    button(false, 3);
    // The menu opens at the pointer, white, its three items one above the other and light
    // grey lines between them: "Delete Process" is the last.
    std::optional<Box> menu;
    const auto findMenu = [&](const Screenshot& s) {
        // Right of the items' captions, left of the menu's right edge.
        const int x = comboX + 80;
        const auto white = [](const Rgb& p) { return p.r > 200 && p.g > 200 && p.b > 200; };
        int top = rowY;
        while (top < s.height && top < rowY + 20 && !white(s.at(x, top)))
            ++top;
        int end = top;
        while (end < s.height && white(s.at(x, end)))
            ++end;
        if (end - top < 60)
            return false;
        menu = Box{x, top, x + 1, end};
        return true;
    };
    ASSERT_TRUE(screenShows(findMenu, stepLimit()))
        << "the row's menu did not open at " << comboX << "," << rowY << " bottom " << rowsBottom << " "
        << ::testing::PrintToString(rows);
    const size_t updatesBeforeDelete = updatesTaken();
    click(menu->left, menu->bottom - menu->height() / 6);
    const auto goneOnServer = [&] {
        return companyList() && listed.find("<process name='Newsprint'>") != std::string::npos &&
               listed.find("<process name='Process #1'>") == std::string::npos;
    };
    EXPECT_TRUE(shell_test::waitUntil(goneOnServer, stepLimit())) << listed << "\n"
                                                                  << session.server().get("/__test/calls");
    EXPECT_TRUE(shell_test::waitUntil([&] { return updatesTaken() > updatesBeforeDelete; }, stepLimit()))
        << "no proof update after DELETE\n"
        << session.clientErrors();
    // The list as the combo opens it once that proof is taken (read once a built-in's row
    // reads whole).
    ASSERT_TRUE(openList()) << "the process list did not open after DELETE";
    EXPECT_TRUE(screenShows(
        [&](const Screenshot& s) {
            rows = listRows(s, listBottom(s), font);
            return rowOf("Flexo/InkJet") < int(rows.size());
        },
        stepLimit()))
        << "no row 'Flexo/InkJet' in the open list: " << ::testing::PrintToString(rows);
    EXPECT_EQ(rowOf("Process #1"), int(rows.size())) << ::testing::PrintToString(rows);
}

} // namespace
