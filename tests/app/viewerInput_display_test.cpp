// The viewer's window driven as a user drives it, with XTest on the real program against
// the test proof server (two images in the folder "Cover"): a click and a double click on
// a folder tile of the strip open the folder and its image tiles show their pictures, a
// click on the other image's tile shows that image and the strip keeps the folder, a right
// click on the picture opens the context menu, the menu's full-screen entry fills the screen
// and Escape brings the floating window back; zoomed in, the navigation window shows the miniature, the frame of
// the visible part (a drag on it moves the view) and the magnification. A search typed into
// the panel header's field leaves the strip with the images it names and the picture shown as
// it was, and the input window of the search field or of the magnification field outlives a
// proof update pushed by the page while keys are typed into it, standing over its field once
// the bar is laid out again; a magnification committed while the update's image is set up
// stays. Escape closes the one thing on top (the context menu, an open list, the print or the
// e-mail dialog) as its Cancel does, and leaves full screen only with nothing open. Each step
// is judged by what the screen shows.
#include "app/programScreen.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace std::chrono_literals;
using namespace screen_test;

namespace {

constexpr auto kCaseLimit = 180s;
// One step (a click and what it shows) must take effect within this time.
constexpr auto kStepLimit = 30s;

// The strip's tiles are 120 wide with 4 between them, 135 high, from the window's top left.
constexpr int kTilePitch = 124, kTileWidth = 120, kStripHeight = 135;

int tileCentreX(int index) { return index * kTilePitch + kTileWidth / 2; }

bool isSelectionGreen(const Rgb& p) { return p.g > 200 && p.r < 80 && p.b < 80; }

// A folder tile's picture: a light grey folder on the dark tile.
bool isFolderGrey(const Rgb& p)
{
    return p.r > 140 && p.r < 215 && std::abs(p.r - p.g) < 12 && std::abs(p.g - p.b) < 12;
}

bool isNearWhite(const Rgb& p) { return p.r > 235 && p.g > 235 && p.b > 235; }

// A tile's picture: mostly bright where the dark tile shows a thumbnail.
bool tilePictureShown(const Screenshot& s, int index)
{
    const int cx = tileCentreX(index);
    return share(s, Box{cx - 35, 15, cx + 35, 80}, [](const Rgb& p) { return std::max({p.r, p.g, p.b}) > 150; }) > 0.5;
}

bool tileFolderShown(const Screenshot& s, int index)
{
    const int cx = tileCentreX(index);
    return share(s, Box{cx - 25, 35, cx + 25, 75}, isFolderGrey) > 0.5;
}

// The folder's strip with a search for one of its two images: that image's tile, then the
// tile back to the root, and nothing after them.
bool stripShowsOneImage(const Screenshot& s)
{
    return tilePictureShown(s, 0) && tileFolderShown(s, 1) && !tilePictureShown(s, 2) && !tileFolderShown(s, 2);
}

// The panel header's search field: from 20 to 180 right of the side panel's left edge, 4 to
// 20 down from the window's top.
constexpr int kSearchFromPanel = 100, kSearchY = 12;

// What the strip shows: the root with its folder tiles, or the folder "Cover" with its
// image tiles, one of them framed as the selected image's.
enum class Strip { unknown, root, folder };

Strip stripState(const Screenshot& shot)
{
    const Box strip{0, 0, 3 * kTilePitch, kStripHeight};
    if (share(shot, strip, isSelectionGreen) > 0.002)
        return Strip::folder;
    const auto folderIcon = [&](int index) {
        const int cx = tileCentreX(index);
        return share(shot, Box{cx - 25, 35, cx + 25, 75}, isFolderGrey) > 0.5;
    };
    if (folderIcon(0) && folderIcon(1))
        return Strip::root;
    return Strip::unknown;
}

// The navigation window's frame of the visible part: the bounding box of its green lines
// below the strip (whose selected tile has a green frame of its own), left of the side
// panel; nullopt while there is none.
std::optional<Box> navigatorFrame(const Screenshot& shot)
{
    Box box{shot.width, shot.height, 0, 0};
    int green = 0;
    for (int y = kStripHeight + 30; y < shot.height - 40; ++y)
        for (int x = 0; x < shot.width - kSidePanelWidth; ++x)
            if (isSelectionGreen(shot.at(x, y))) {
                ++green;
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                       std::max(box.bottom, y + 1)};
            }
    if (green < 60 || box.width() < 20 || box.height() < 15)
        return std::nullopt;
    return box;
}

// The sample's inks as the miniature shows them: strongly coloured pixels.
bool isMiniatureInk(const Rgb& p) { return std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) > 60; }

// The light glyphs of the title above the miniature (the magnification in its light grey on
// the dark title strip): light neutral pixels in the rows above the frame, below the strip.
int titleTextPixels(const Screenshot& shot, const Box& frame)
{
    int light = 0;
    for (int y = std::max(kStripHeight + 23, frame.top - 80); y < frame.top - 20; ++y)
        for (int x = std::max(0, frame.left - 30); x < std::min(shot.width, frame.left + 60); ++x) {
            const Rgb& p = shot.at(x, y);
            light += std::min({p.r, p.g, p.b}) > 190 && std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) < 25;
        }
    return light;
}

class ViewerInputEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        sample = sampleLayout();
        ASSERT_FALSE(sample.patches.empty()) << "tests/proofserver/sample.py did not describe its patches";
        ProgramStart how;
        how.displayProfile = wideGamutDisplayProfile();
        // Two images in the folder "Cover", so that the strip has folder and image tiles.
        how.serverConfig = R"({"list_rgb_image": true})";
        ASSERT_TRUE(session.prepare(how));
        ASSERT_TRUE(openXTestInput(input));
    }
    void TearDown() override
    {
        if (input)
            XCloseDisplay(input);
    }

    std::chrono::milliseconds remaining() const { return clock.remaining(); }
    std::chrono::milliseconds stepLimit() const { return std::min<std::chrono::milliseconds>(kStepLimit, remaining()); }

    Window viewer() const { return Window(std::strtoul(viewerWindow().c_str(), nullptr, 16)); }
    // The window's size on the screen, and where its top left lies on the root.
    std::optional<ScreenPointer::Geometry> geometry() const { return windowGeometry(input, viewer()); }
    // A pointer action at a point of the window, as the user's mouse makes it.
    void moveTo(int x, int y) { ASSERT_TRUE(fakeMotionTo(input, viewer(), x, y)) << "no viewer window"; }
    void click(int x, int y, unsigned button = 1, int times = 1)
    {
        moveTo(x, y);
        for (int i = 0; i < times; ++i) {
            XTestFakeButtonEvent(input, button, True, CurrentTime);
            XTestFakeButtonEvent(input, button, False, CurrentTime);
        }
        XSync(input, False);
    }
    void key(const char* name)
    {
        const KeyCode code = XKeysymToKeycode(input, XStringToKeysym(name));
        XTestFakeKeyEvent(input, code, True, CurrentTime);
        XSync(input, False);
        // Escape is read while it is held, as the key's state on every pass of the main
        // loop: it is let go once the window has answered (see the callers).
    }
    void release(const char* name)
    {
        XTestFakeKeyEvent(input, XKeysymToKeycode(input, XStringToKeysym(name)), False, CurrentTime);
        XSync(input, False);
    }
    // A key pressed and let go, as a typist strikes it; a character the keyboard gives with
    // Shift ("_") is struck with Shift held.
    void strike(const char* name)
    {
        const KeySym sym = XStringToKeysym(name);
        const KeyCode code = XKeysymToKeycode(input, sym);
        const bool shifted = XkbKeycodeToKeysym(input, code, 0, 0) != sym;
        const KeyCode shift = XKeysymToKeycode(input, XK_Shift_L);
        if (shifted)
            XTestFakeKeyEvent(input, shift, True, CurrentTime);
        XTestFakeKeyEvent(input, code, True, CurrentTime);
        XTestFakeKeyEvent(input, code, False, CurrentTime);
        if (shifted)
            XTestFakeKeyEvent(input, shift, False, CurrentTime);
        XSync(input, False);
    }
    void type(const std::string& text)
    {
        for (const char c : text)
            strike(c == '_' ? "underscore" : std::string(1, c).c_str());
    }
    // The window that takes the keys: an input window of the program once one holds the
    // keyboard focus (not the viewer's window, the root or none); 0 otherwise.
    Window inputWindowFocused() const
    {
        Window focused = None;
        int revert = 0;
        XGetInputFocus(input, &focused, &revert);
        if (focused == None || focused == PointerRoot || focused == DefaultRootWindow(input) || focused == viewer())
            return 0;
        return focused;
    }
    // Waits for an input window other than `other` to hold the keyboard focus: the one the
    // click or the rebuild opened; 0 when none did within the step limit.
    Window waitForInputWindow(Window other)
    {
        Window found = 0;
        shell_test::waitUntil(
            [&] {
                found = inputWindowFocused();
                return (found != 0 && found != other) || !session.clientRunning();
            },
            stepLimit());
        return found != other ? found : 0;
    }
    // The picture and the strip up, the first image's viewed mark answered with the proof and
    // that proof set up: the page pushes nothing more by itself.
    void openSettled()
    {
        session.startClient();
        ASSERT_TRUE(session.waitForViewerWindow(remaining())) << session.clientErrors();
        ASSERT_TRUE(screenShows(
            [&](const Screenshot& s) { return firstPatch(s) && firstPatch(s)->flat && stripState(s) == Strip::folder; },
            remaining()))
            << "no picture and folder strip\n"
            << session.clientErrors();
        ASSERT_TRUE(viewedMarkSetUp(session, remaining())) << session.clientErrors();
    }

    // A right click on the picture opens the context menu there: a white list of entries
    // below and right of the pointer, whose last entry switches to full screen. The window
    // then fills the screen.
    void enterFullScreen()
    {
        ASSERT_TRUE(screenShows([&](const Screenshot& s) { return picture(s).has_value(); }));
        const auto image = picture(*shot);
        const int menuX = image->left + image->width() / 2, menuY = image->top + image->height() / 8;
        click(menuX, menuY, 3);
        ASSERT_TRUE(screenShows([&](const Screenshot& s) {
            return share(s, Box{menuX + 10, menuY + 10, menuX + 200, menuY + 250}, isNearWhite) > 0.6;
        })) << "no context menu";
        // The menu's white margin runs down its left side, broken only by the lines between
        // its entries.
        int bottom = menuY + 10;
        for (int y = bottom, gap = 0; y < shot->height && gap <= 3; ++y) {
            if (isNearWhite(shot->at(menuX + 4, y))) {
                bottom = y;
                gap = 0;
            } else {
                ++gap;
            }
        }
        click(menuX + 60, bottom - 10);
        ASSERT_TRUE(shell_test::waitUntil([&] { return fullScreen(); }, stepLimit()))
            << "the full-screen entry did not fill the screen";
        ASSERT_TRUE(screenShows([&](const Screenshot& s) { return s.width == screenWidth() && picture(s); }));
    }
    int screenWidth() const { return DisplayWidth(input, DefaultScreen(input)); }
    int screenHeight() const { return DisplayHeight(input, DefaultScreen(input)); }
    bool fullScreen() const
    {
        const auto g = geometry();
        return g && g->width == screenWidth() && g->height == screenHeight();
    }
    // What the window shows at rest in the box: a screenshot once two in a row are alike there.
    std::optional<Screenshot> atRest(const Box& box)
    {
        std::optional<Screenshot> previous;
        const bool still = screenShows([&](const Screenshot& s) {
            const bool same = previous && pixelsChanged(s, *previous, box) == 0;
            previous = s;
            return same;
        });
        return still ? shot : std::nullopt;
    }

    // Screenshots until the condition holds on one; the last one is kept in `shot`.
    template <class Condition>
    bool screenShows(Condition condition, std::optional<std::chrono::milliseconds> limit = std::nullopt)
    {
        return screenShowsWithin(session, shot, condition, limit ? *limit : stepLimit());
    }
    std::optional<Box> picture(const Screenshot& s) const
    {
        return findFrame(s, isSampleFrame, double(sample.width) / sample.height, sample.width / 4, s.width);
    }
    // The mean colour shown in the middle of the sample's first patch.
    std::optional<Sample> firstPatch(const Screenshot& s) const
    {
        const auto image = picture(s);
        if (!image)
            return std::nullopt;
        const SamplePatch& p = sample.patches.front();
        return sampleMiddle(s, patchBox(*image, sample.width, p.x, p.y, p.width, p.height));
    }

    ProgramSession session{"viewerInput"};
    SampleLayout sample;
    Display* input = nullptr;
    std::optional<Screenshot> shot;
    CaseClock clock{kCaseLimit};
};

TEST_F(ViewerInputEndToEnd, FolderTilesImageTilesContextMenuAndEscapeAnswerTheMouseAndKeys)
{
    session.startClient();
    ASSERT_TRUE(session.waitForViewerWindow(remaining())) << session.clientErrors();
    // The picture is up and the strip shows one of its two states (the bar opens the
    // selected image's folder once it knows the proof's folders).
    ASSERT_TRUE(screenShows(
        [&](const Screenshot& s) { return firstPatch(s) && firstPatch(s)->flat && stripState(s) != Strip::unknown; },
        remaining()))
        << "no picture and strip\n"
        << session.clientErrors();

    const int homeTile = 2; // in the folder: its two images, then the tile back to the root
    const auto backToRoot = [&] {
        if (stripState(*shot) == Strip::folder)
            click(tileCentreX(homeTile), 60);
        return screenShows([](const Screenshot& s) { return stripState(s) == Strip::root; });
    };

    // A click, and then a double click, on the folder tile "Cover" opens the folder.
    for (int clicks : {1, 2}) {
        SCOPED_TRACE(clicks == 1 ? "click" : "double click");
        ASSERT_TRUE(backToRoot()) << "the strip does not go back to the root";
        click(tileCentreX(0), 60, 1, clicks);
        EXPECT_TRUE(screenShows([](const Screenshot& s) { return stripState(s) == Strip::folder; }))
            << "the folder did not open";
    }

    // The folder's image tiles show their images' pictures (the colour bars) where the
    // tiles are otherwise dark. An update of the proof from the server builds the strip
    // again, at its root: the folder is opened again then.
    const auto openFolder = [&] {
        if (stripState(*shot) == Strip::root)
            click(tileCentreX(0), 60);
        return screenShows([](const Screenshot& s) { return stripState(s) == Strip::folder; });
    };
    const auto thumbnailsShown = [](const Screenshot& s) {
        const auto pictureShown = [&](int index) {
            const int cx = tileCentreX(index);
            return share(s, Box{cx - 35, 15, cx + 35, 80}, [](const Rgb& p) {
                       return std::max({p.r, p.g, p.b}) > 150;
                   }) > 0.5;
        };
        return stripState(s) != Strip::folder || (pictureShown(0) && pictureShown(1));
    };
    bool thumbnails = false;
    for (int attempt = 0; attempt < 3 && !thumbnails; ++attempt)
        thumbnails = openFolder() && screenShows(thumbnailsShown) && stripState(*shot) == Strip::folder;
    EXPECT_TRUE(thumbnails) << "no image thumbnails in the folder";

    // A click on the other image's tile shows that image: the first patch changes colour.
    ASSERT_TRUE(openFolder());
    const auto before = firstPatch(*shot);
    ASSERT_TRUE(before && before->flat);
    click(tileCentreX(1), 60);
    EXPECT_TRUE(screenShows([&](const Screenshot& s) {
        const auto now = firstPatch(s);
        return now && now->flat &&
               std::abs(now->r - before->r) + std::abs(now->g - before->g) + std::abs(now->b - before->b) > 30;
    })) << "the other image is not shown";

    // Showing it marks it viewed, which the page answers with the proof again: the strip is
    // built anew and still shows the folder, the other image's tile framed as selected.
    const auto answered = [&] {
        const size_t updates = recordedCalls(session, "page", "updateProofImage").size();
        const ProofLoads loads = proofLoads(session);
        return updates >= 2 && loads.proofs >= updates && loads.setUpsSinceLastProof > 0;
    };
    ASSERT_TRUE(shell_test::waitUntil([&] { return answered() || !session.clientRunning(); }, stepLimit()) &&
                session.clientRunning())
        << "the second image's viewed mark was not answered with the proof\n"
        << session.clientErrors();
    const Box otherTile{tileCentreX(1) - kTileWidth / 2, 0, tileCentreX(1) + kTileWidth / 2, kStripHeight};
    // The strip fades in under the pointer: it is moved over the strip, a pixel to and fro.
    int nudge = 0;
    EXPECT_TRUE(screenShows([&](const Screenshot& s) {
        moveTo(tileCentreX(1) + (nudge ^= 1), 60);
        return stripState(s) == Strip::folder && share(s, otherTile, isSelectionGreen) > 0.01;
    })) << "the strip left the folder after the image switch";

    // A right click on the picture opens the context menu there: a white list of entries
    // over the picture, below and right of the pointer.
    const auto image = picture(*shot);
    ASSERT_TRUE(image);
    const int menuX = image->left + image->width() / 2, menuY = image->top + image->height() / 8;
    const Box underMenu{menuX + 10, menuY + 10, menuX + 200, menuY + 250};
    ASSERT_LT(share(*shot, underMenu, isNearWhite), 0.3) << "the picture is white where the menu will show";
    click(menuX, menuY, 3);
    ASSERT_TRUE(screenShows([&](const Screenshot& s) { return share(s, underMenu, isNearWhite) > 0.6; }))
        << "no context menu";

    // Its last entry switches to full screen: the window fills the screen.
    // The menu's white margin runs down its left side, broken only by the lines between
    // its entries.
    int bottom = menuY + 10;
    for (int y = bottom, gap = 0; y < shot->height && gap <= 3; ++y) {
        if (isNearWhite(shot->at(menuX + 4, y))) {
            bottom = y;
            gap = 0;
        } else {
            ++gap;
        }
    }
    const auto floating = geometry();
    ASSERT_TRUE(floating);
    click(menuX + 60, bottom - 10);
    const int screenWidth = DisplayWidth(input, DefaultScreen(input));
    const int screenHeight = DisplayHeight(input, DefaultScreen(input));
    EXPECT_TRUE(shell_test::waitUntil(
        [&] {
            const auto g = geometry();
            return g && g->width == screenWidth && g->height == screenHeight;
        },
        stepLimit()))
        << "the full-screen entry did not fill the screen";
    EXPECT_TRUE(screenShows([&](const Screenshot& s) { return s.width == screenWidth && picture(s); }));

    // Escape brings the floating window back at its size.
    moveTo(screenWidth / 2, screenHeight / 2);
    key("Escape");
    const bool restored = shell_test::waitUntil(
        [&] {
            const auto g = geometry();
            return g && g->width == floating->width && g->height == floating->height;
        },
        stepLimit());
    release("Escape");
    EXPECT_TRUE(restored) << "Escape did not leave full screen";
    EXPECT_TRUE(screenShows([&](const Screenshot& s) { return s.width == floating->width && picture(s); }));

    // Zoomed in with the tool bar's plus (the first glyph right of the zoom slider), the
    // navigation window shows over the picture: the image's miniature with the frame of the
    // visible part on it, and the magnification in its title.
    std::vector<toolbar::GlyphRun> right;
    ASSERT_TRUE(screenShows([&](const Screenshot& s) {
        right = toolbar::barButtonsRightOfSlider(s);
        return !right.empty();
    })) << "no zoom slider on the tool bar";
    int presses = 0;
    std::optional<Box> frame;
    const bool shown = screenShows([&](const Screenshot& s) {
        frame = navigatorFrame(s);
        if (!frame && presses == 0)
            presses += 1, click(right.front().middle(), s.height - toolbar::kBarHeight / 2);
        return frame.has_value();
    });
    ASSERT_TRUE(shown) << "no frame of the visible part after " << presses << " presses on the plus at x "
                       << right.front().middle();
    EXPECT_GT(share(*shot, *frame, isMiniatureInk), 0.2) << "no miniature of the picture inside the frame";
    EXPECT_GE(titleTextPixels(*shot, *frame), 15) << "no magnification in the navigation window's title";

    // A drag from the frame's middle moves the frame and the view with it.
    const Screenshot zoomed = *shot;
    const Box cell{0, kStripHeight + 30, shot->width - kSidePanelWidth, shot->height - toolbar::kBarHeight};
    const int fromX = (frame->left + frame->right) / 2, fromY = (frame->top + frame->bottom) / 2;
    ScreenPointer pointer;
    ASSERT_TRUE(pointer.ok());
    const bool moved = dragTo(
        pointer, viewerWindow(), fromX, fromY, fromX + 25, fromY + 15,
        [&] {
            shot = session.screenshot();
            const auto now = shot ? navigatorFrame(*shot) : std::nullopt;
            return now && std::abs(now->left - frame->left) + std::abs(now->top - frame->top) >= 10;
        },
        stepLimit());
    EXPECT_TRUE(moved) << "a drag in the navigation window did not move its frame";
    EXPECT_TRUE(screenShows([&](const Screenshot& s) {
        Box outside = cell;
        outside.left = frame->right + 40; // the picture right of the navigation window
        return fx::changedShare(zoomed, s, outside) > 0.1;
    })) << "the view did not follow the frame";
}

// Escape, struck as a typist strikes it (down and up at once, so the program may never see it
// held), closes what lies on top as its Cancel or a press outside it would, one thing a
// stroke: the context menu, an open list of the info panel with its choice kept, the print
// dialog, its open paper list with the dialog kept, and the e-mail dialog, with nothing printed
// or sent; what lay under each shows again as it was. An edit under way lies on top of its
// dialog: Escape ends it, and a second one closes the dialog. In full screen the context menu closes
// and the window stays full screen; Escape with nothing open then leaves full screen.
TEST_F(ViewerInputEndToEnd, EscapeClosesTheMenuListOrDialogOnTopAndOnlyThenLeavesFullScreen)
{
    ASSERT_NO_FATAL_FAILURE(openSettled());
    const std::vector<toolbar::GlyphRun> bar = toolbar::waitForBarButtons(session, clock, shot);
    ASSERT_GE(bar.size(), 7u) << session.clientErrors();
    const int width = shot->width, height = shot->height, barY = height - toolbar::kBarHeight / 2;
    const int printX = bar[bar.size() - 5].middle(), emailX = bar[bar.size() - 3].middle();
    const auto image = picture(*shot);
    ASSERT_TRUE(image);
    // The e-mail dialog's bottom strip lies 391 below its top, the print dialog's 388. The
    // print dialog's page-size combo lies 128 right of and 251 below its top left, 250 wide,
    // its list 300 high below its label box of 20.
    constexpr int kEmailStripTop = 391, kDialogWidth = 470, kDialogHeight = 430;
    constexpr int kPaperX = 128 + 125, kPaperY = 251 + 10, kPaperListBottom = 251 + 20 + 300;
    // The info panel's rendering-intent combo: 262 wide from 290 left of the window's right
    // edge, its label box 20 high from 220 down, its three items 20 high below it.
    const int intentX = width - 290 + 131, intentY = 230;
    const Box intentArea{width - 291, intentY - 11, width - 27, intentY + 11 + 3 * 20 + 4};
    const int menuX = image->left + image->width() / 2, menuY = image->top + image->height() / 8;
    const Box underMenu{menuX + 10, menuY + 10, menuX + 200, menuY + 250};
    const auto menuShown = [&](const Screenshot& s) { return share(s, underMenu, isNearWhite) > 0.6; };

    // The dialog found by its bottom strip, and the box it covers down to `bottom` below its top.
    std::optional<toolbar::DialogOrigin> dialog;
    const auto dialogShown = [&](const Screenshot& s, int stripTop) {
        return (dialog = toolbar::findDialog(s, stripTop)).has_value();
    };
    const auto dialogBox = [&](int bottom) {
        return Box{dialog->x - 12, dialog->y - 12, dialog->x + kDialogWidth + 12, dialog->y + bottom + 12};
    };
    const auto listOpened = [](int x, int y) {
        return [x, y](const Screenshot& rest, const Screenshot& s) {
            return pixelsChanged(s, rest, Box{x - 100, y + 12, x + 100, y + 70}) > 2000;
        };
    };

    struct Case {
        const char* name;
        // What must be open first; true when it is.
        std::function<bool()> before;
        // Where the user clicks to open it, and with which button.
        std::function<std::pair<int, int>()> point;
        unsigned button;
        // The screen shows it open, given the screen at rest before the click.
        std::function<bool(const Screenshot& rest, const Screenshot& s)> open;
        // Where it shows: once Escape has closed it, the box shows what it showed before.
        std::function<Box()> area;
        // What still shows after Escape; a second stroke closes it too.
        std::function<bool(const Screenshot& s)> under;
    };
    const auto none = [] { return true; };
    const Case cases[] = {
        {"context menu", none,
         [&] {
             return std::pair{menuX, menuY};
         },
         3, [&](const Screenshot&, const Screenshot& s) { return menuShown(s); }, [&] { return underMenu; }, nullptr},
        {"rendering-intent list", none,
         [&] {
             return std::pair{intentX, intentY};
         },
         1, listOpened(intentX, intentY), [&] { return intentArea; }, nullptr},
        {"print dialog", none,
         [&] {
             return std::pair{printX, barY};
         },
         1, [&](const Screenshot&, const Screenshot& s) { return dialogShown(s, toolbar::kPrintStripTop); },
         [&] { return dialogBox(kDialogHeight); }, nullptr},
        {"print dialog's paper list",
         [&] {
             click(printX, barY);
             return screenShows([&](const Screenshot& s) { return dialogShown(s, toolbar::kPrintStripTop); });
         },
         [&] {
             return std::pair{dialog->x + kPaperX, dialog->y + kPaperY};
         },
         1,
         [&](const Screenshot& rest, const Screenshot& s) {
             return listOpened(dialog->x + kPaperX, dialog->y + kPaperY)(rest, s);
         },
         [&] { return dialogBox(kPaperListBottom); },
         [&](const Screenshot& s) { return toolbar::findDialog(s, toolbar::kPrintStripTop).has_value(); }},
        {"e-mail dialog", none,
         [&] {
             return std::pair{emailX, barY};
         },
         1, [&](const Screenshot&, const Screenshot& s) { return dialogShown(s, kEmailStripTop); },
         [&] { return dialogBox(kDialogHeight); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.before()) << "what it opens over does not show\n" << session.clientErrors();
        const auto [x, y] = c.point();
        moveTo(x, y);
        // At rest under the pointer: a hover lights what it is over.
        const auto rest = atRest(Box{0, 0, width, height});
        ASSERT_TRUE(rest) << "the window does not come to rest";
        click(x, y, c.button);
        ASSERT_TRUE(screenShows([&](const Screenshot& s) { return c.open(*rest, s); })) << "it does not open";
        const Box area = c.area();
        strike("Escape");
        double changed = 1;
        EXPECT_TRUE(screenShows([&](const Screenshot& s) {
            changed = fx::changedShare(*rest, s, area);
            return changed < 0.01;
        })) << "Escape did not close it: "
            << changed << " of its place differs from before it opened";
        if (!c.under)
            continue;
        EXPECT_TRUE(c.under(*shot)) << "what lay under it closed with it";
        strike("Escape");
        EXPECT_TRUE(screenShows([&](const Screenshot& s) { return !c.under(s); }))
            << "a second Escape did not close what lay under it";
    }
    // The e-mail dialog's To field in edit, a letter typed: Escape ends the edit, its input
    // window goes and the dialog stays; a second Escape closes the dialog.
    click(emailX, barY);
    ASSERT_TRUE(screenShows([&](const Screenshot& s) { return dialogShown(s, kEmailStripTop); }));
    const Box to{dialog->x + 75, dialog->y + 43, dialog->x + 455, dialog->y + 58};
    click(to.left + 190, to.top + 7);
    ASSERT_NE(waitForInputWindow(0), Window(0)) << "no input window for the To field";
    const auto untyped = atRest(to);
    ASSERT_TRUE(untyped);
    // A key the input window takes before it is ready is lost: the letter is typed again
    // until it shows (a blinking cursor changes far fewer pixels).
    ASSERT_TRUE(screenShows([&](const Screenshot& s) {
        if (pixelsChanged(s, *untyped, to) > 40)
            return true;
        type("m");
        return false;
    })) << "the letters typed do not show in the To field";
    strike("Escape");
    EXPECT_TRUE(shell_test::waitUntil([&] { return inputWindowFocused() == 0; }, stepLimit()))
        << "Escape did not end the edit";
    EXPECT_TRUE(screenShows([&](const Screenshot& s) { return dialogShown(s, kEmailStripTop); }))
        << "Escape in the edit closed the dialog too";
    strike("Escape");
    EXPECT_TRUE(screenShows([&](const Screenshot& s) { return !toolbar::findDialog(s, kEmailStripTop); }))
        << "a second Escape did not close the e-mail dialog";

    // Closed each time without printing or sending.
    EXPECT_TRUE(recordedCalls(session, "ws", "S_APISendArbitraryEmailEx").empty());
    EXPECT_TRUE(toolbar::reportFolder(session.root()).empty());

    // In full screen, Escape closes the context menu only: the menu opened once more shows on
    // the whole screen. With nothing open, Escape brings the floating window back at its size.
    const auto floating = geometry();
    ASSERT_TRUE(floating);
    ASSERT_NO_FATAL_FAILURE(enterFullScreen());
    const auto whole = picture(*shot);
    ASSERT_TRUE(whole);
    const int fullX = whole->left + whole->width() / 2, fullY = whole->top + whole->height() / 8;
    const Box underFullMenu{fullX + 10, fullY + 10, fullX + 200, fullY + 250};
    for (int stroke = 0; stroke < 2; ++stroke) {
        click(fullX, fullY, 3);
        ASSERT_TRUE(screenShows([&](const Screenshot& s) {
            return s.width == screenWidth() && share(s, underFullMenu, isNearWhite) > 0.6;
        })) << "no context menu in full screen (stroke "
            << stroke << ")";
        strike("Escape");
        EXPECT_TRUE(screenShows([&](const Screenshot& s) { return share(s, underFullMenu, isNearWhite) < 0.3; }))
            << "Escape did not close the context menu in full screen";
        ASSERT_TRUE(fullScreen()) << "Escape closing the context menu also left full screen";
    }
    moveTo(screenWidth() / 2, screenHeight() / 2);
    strike("Escape");
    EXPECT_TRUE(shell_test::waitUntil(
        [&] {
            const auto g = geometry();
            return g && g->width == floating->width && g->height == floating->height;
        },
        stepLimit()))
        << "Escape with nothing open did not leave full screen";
}

// A search typed into the panel header's field, as a user types it, and Return: the strip of
// the folder keeps the image it names and the way back, and the picture shown stays that of
// the image the user was looking at (the search hid it from the strip and from the caption's
// image list, and a list left without its image took its first row for the user's choice).
TEST_F(ViewerInputEndToEnd, ASearchTypedIntoTheHeaderFiltersTheStripAndKeepsThePicture)
{
    ASSERT_NO_FATAL_FAILURE(openSettled());
    const auto before = firstPatch(*shot);
    ASSERT_TRUE(before && before->flat);
    const auto g = geometry();
    ASSERT_TRUE(g);
    click(g->width - kSidePanelWidth + kSearchFromPanel, kSearchY);
    ASSERT_NE(waitForInputWindow(0), 0u) << "the search field opened no input window";
    type("sample_rgb");
    strike("Return");
    EXPECT_TRUE(screenShows([](const Screenshot& s) { return stripShowsOneImage(s); }))
        << "the strip does not show the one image the search names";
    EXPECT_EQ(inputWindowFocused(), 0u) << "Return left the input window open";
    const auto after = firstPatch(*shot);
    ASSERT_TRUE(after && after->flat);
    EXPECT_LT(std::abs(after->r - before->r) + std::abs(after->g - before->g) + std::abs(after->b - before->b), 15)
        << "the search switched the picture shown";
}

// A proof update the page pushes while the user types into the search field or the tool bar's
// magnification field builds the strip, the tool bar and the panels anew: the field's input
// window opens again over the field built in its place with what was typed, holds the keyboard
// focus, and the keys typed after the update finish the entry at the cursor (the digit typed
// after the update makes the magnification only after the one typed before it). The window
// stands over the field once the bar is laid out again (the image item set up, the bar shows
// its renderer's mark and moves its middle part): where it stood over the field before the
// update, from the mark the field is laid out against. A magnification committed while the
// image item is still being set up stays: the set-up does not put back the zoom the image had.
TEST_F(ViewerInputEndToEnd, AnInputWindowOutlivesAProofUpdateAndTakesTheKeysTypedAfterIt)
{
    // The page polls for the calls the case pushes.
    ASSERT_FALSE(session.server().post("/__test/config", R"({"push_calls": true})").empty());
    ASSERT_NO_FATAL_FAILURE(openSettled());
    // At the window's first size the tool bar's magnification field lies under the side
    // panel's column: a press on it is the tool bar's all the same.
    struct Entry {
        const char* field;
        // Where the field lies in the window, on a screenshot of it.
        std::function<std::optional<std::pair<int, int>>(const Screenshot&)> place;
        std::vector<const char*> keysBefore; // the field's text selected away first
        const char* typedBefore;
        const char* typedAfter;
        std::function<bool(const Screenshot&)> done;
        // The painted mark the field is laid out against, across the window: the input
        // window stands the same distance from it after the update as before.
        std::function<std::optional<int>(const Screenshot&)> mark;
        // The keys after the update, and Return, struck while the image is set up.
        bool duringSetUp = false;
    };
    // The right edge of the slider's plus.
    const auto sliderPlus = [](const Screenshot& s) -> std::optional<int> {
        const auto right = toolbar::barButtonsRightOfSlider(s);
        return right.empty() ? std::nullopt : std::optional<int>(right.front().right);
    };
    const auto magnification = [&](const Screenshot& s) -> std::optional<std::pair<int, int>> {
        // The field starts a few pixels right of the slider's plus.
        const auto plus = sliderPlus(s);
        return plus ? std::optional(std::pair{*plus + 12, s.height - 21}) : std::nullopt;
    };
    const auto search = [](const Screenshot& s) -> std::optional<std::pair<int, int>> {
        return std::pair{s.width - kSidePanelWidth + kSearchFromPanel, kSearchY};
    };
    const auto sidePanel = [](const Screenshot& s) -> std::optional<int> { return s.width - kSidePanelWidth; };
    // At 50 % the sample (600 × 400 at 150 dpi) shows about 190 × 130 pixels in the middle of
    // the canvas (below the strip, left of the side panel, above the bar): the middle is
    // picture, and the canvas is white 150 pixels either side of it (a picture at 10 % covers
    // too little of the middle, one filling the canvas covers its sides).
    const auto halfSize = [](const Screenshot& s) {
        const int cx = (s.width - kSidePanelWidth) / 2, cy = (kStripHeight + 30 + s.height - toolbar::kBarHeight) / 2;
        const auto notWhite = [](const Rgb& p) { return !isNearWhite(p); };
        return share(s, Box{cx - 80, cy - 50, cx + 80, cy + 50}, notWhite) > 0.5 &&
               share(s, Box{cx - 170, cy - 20, cx - 130, cy + 20}, isNearWhite) > 0.9 &&
               share(s, Box{cx + 130, cy - 20, cx + 170, cy + 20}, isNearWhite) > 0.9;
    };
    const std::vector<const char*> selectAway = {"End", "BackSpace", "BackSpace", "BackSpace"};
    const Entry entries[] = {
        {"search", search, {}, "sample", "_rgb", stripShowsOneImage, sidePanel},
        {"magnification", magnification, selectAway, "5", "0", halfSize, sliderPlus},
        {"magnification committed during the set-up", magnification, selectAway, "5", "0", halfSize, nullptr, true},
    };
    // The input window's left across the viewer's window.
    const auto inputLeft = [&](Window w) -> std::optional<int> {
        const auto field = windowGeometry(input, w), window = geometry();
        return field && window ? std::optional<int>(field->x - window->x) : std::nullopt;
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.field);
        std::optional<std::pair<int, int>> at;
        ASSERT_TRUE(screenShows([&](const Screenshot& s) { return (at = e.place(s)).has_value(); }))
            << "no " << e.field << " field";
        click(at->first, at->second);
        const Window opened = waitForInputWindow(0);
        ASSERT_NE(opened, 0u) << "the field opened no input window";
        for (const char* k : e.keysBefore)
            strike(k);
        type(e.typedBefore);
        std::optional<int> markBefore, leftBefore;
        if (e.mark) {
            ASSERT_TRUE(screenShows([&](const Screenshot& s) { return (markBefore = e.mark(s)).has_value(); }))
                << "no mark for the " << e.field << " field";
            ASSERT_TRUE((leftBefore = inputLeft(opened)).has_value()) << "the input window is gone";
        }
        const size_t proofs = proofLoads(session).proofs;
        const auto setUpEnded = [&] {
            const std::string errors = shell_test::readText((session.root() / "client.err").string());
            const size_t last = errors.rfind("\nviewer_updateProofCallback\n");
            return last != std::string::npos && countOf(errors.substr(last), "out of Img enableOverdraw") > 0;
        };
        ASSERT_FALSE(
            session.server().post("/__test/push", proofUpdatePush(session.server().get("/__test/proof.xml"))).empty());
        ASSERT_TRUE(shell_test::waitUntil(
                        [&] { return proofLoads(session).proofs > proofs || !session.clientRunning(); }, stepLimit()) &&
                    session.clientRunning())
            << "the pushed update was not taken\n"
            << session.clientErrors();
        // The update taken and its images set up again: a set-up ending later puts back the
        // magnification the image had as the update came.
        const auto waitForSetUp = [&] {
            return shell_test::waitUntil(
                       [&] {
                           return (proofLoads(session).setUpsSinceLastProof > 0 && setUpEnded()) ||
                                  !session.clientRunning();
                       },
                       stepLimit()) &&
                   session.clientRunning();
        };
        if (e.duringSetUp) {
            const Window reopened = waitForInputWindow(opened);
            ASSERT_NE(reopened, 0u) << "no input window holds the keyboard after the update";
            ASSERT_FALSE(setUpEnded()) << "the image was set up before the input window opened again: nothing "
                                          "could be committed during its set-up";
            type(e.typedAfter);
            strike("Return");
            ASSERT_TRUE(shell_test::waitUntil([&] { return inputWindowFocused() != reopened; }, stepLimit()))
                << "Return left the input window open";
            ASSERT_FALSE(setUpEnded()) << "the image was set up before the entry was committed";
            ASSERT_TRUE(waitForSetUp()) << "the updated image was not set up\n" << session.clientErrors();
            EXPECT_TRUE(screenShows(e.done)) << "the set-up put back the magnification committed during it";
            continue;
        }
        ASSERT_TRUE(waitForSetUp()) << "the updated image was not set up\n" << session.clientErrors();
        const Window reopened = waitForInputWindow(opened);
        if (reopened == 0) {
            ADD_FAILURE() << "no input window holds the keyboard after the update";
            continue;
        }
        if (e.mark) {
            // The bar laid out as before the update, and the window where it stood then.
            std::optional<int> mark, left;
            const bool over = screenShows([&](const Screenshot& s) {
                mark = e.mark(s);
                left = inputLeft(reopened);
                return mark == markBefore && left == leftBefore;
            });
            EXPECT_TRUE(over) << "the input window stands at x " << left.value_or(-1) << " with the field's mark at "
                              << mark.value_or(-1) << ", over the field at " << *leftBefore << " with the mark at "
                              << *markBefore;
        }
        type(e.typedAfter);
        strike("Return");
        EXPECT_TRUE(screenShows(e.done)) << "the keys typed after the update did not finish the entry";
    }
}

} // namespace
