// The real program on the screen: the local test proof server and the client program
// started as the README's run command starts them, screenshots of the viewer's window
// (xwd), the picture found by its black frame, flat areas sampled, and Little CMS's
// view of the colours the viewer should show.
#pragma once

#include "app/shellFixtures.h"
#include "support/colourOracle.h"
#include "support/privateXvfb.h"
#include "support/testSupport.h"

#include <X11/Xlib.h>
#include <lcms2.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace screen_test {

// ---- the sample, as the proof server's generator describes it ----

struct SamplePatch {
    std::string name;
    uint8_t cmyk[4] = {0, 0, 0, 0};
    int x = 0, y = 0, width = 0, height = 0; // in the image's full-size pixels
};

struct SampleLayout {
    int width = 0, height = 0;
    std::vector<SamplePatch> patches;
};

// Asks tests/proofserver/sample.py for the picture's size and its patch row, so the test
// and the generator share one description of the sample.
SampleLayout sampleLayout();

// A wide-gamut display: Adobe RGB (1998) primaries, D65 white, gamma 2.2, ICC version 2.
std::vector<uint8_t> wideGamutDisplayProfile();

// ---- screenshots ----

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

struct Screenshot {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    const Rgb& at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Reads an X window dump of a true-colour screen (ZPixmap, 32 bits a pixel), as xwd
// writes it; nullopt when the file is not one.
std::optional<Screenshot> readXwd(const std::string& bytes);

// The identifier of the top-level window with this name (the viewer's is "Lumivane"),
// empty while there is none.
std::string windowNamed(const std::string& name);
inline std::string viewerWindow() { return windowNamed("Lumivane"); }

// The viewer's window alone, taken with xwd; the whole screen while there is no such
// window yet. The root around the window is black, like the picture's frame.
std::optional<Screenshot> takeScreenshot(const std::filesystem::path& file);
// The window with that identifier alone (the whole screen for an empty one).
std::optional<Screenshot> takeWindowScreenshot(const std::string& window, const std::filesystem::path& file);

// ---- finding a picture on the screen by its frame ----

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0; // right and bottom exclusive
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool overlaps(const Box& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
};

// How many pixels of the box (clipped to both pictures) differ between two screenshots.
inline int pixelsChanged(const Screenshot& a, const Screenshot& b, const Box& box)
{
    int changed = 0;
    for (int y = std::max(box.top, 0); y < std::min({box.bottom, a.height, b.height}); ++y)
        for (int x = std::max(box.left, 0); x < std::min({box.right, a.width, b.width}); ++x) {
            const Rgb &p = a.at(x, y), &q = b.at(x, y);
            changed += (p.r != q.r || p.g != q.g || p.b != q.b) ? 1 : 0;
        }
    return changed;
}

// The side panels are docked at the window's right, 450 wide, on their plain grey.
constexpr int kSidePanelWidth = 450;
inline bool isSidePanelGrey(const Rgb& p)
{
    return std::abs(p.r - 128) <= 4 && std::abs(p.g - 128) <= 4 && std::abs(p.b - 128) <= 4;
}
// The side panel's column while one shows (a fifth or more of the column is its grey);
// nullopt without one. The layout's own background is a lighter grey.
inline std::optional<Box> sidePanelArea(const Screenshot& shot)
{
    if (shot.width <= kSidePanelWidth)
        return std::nullopt;
    const Box column{shot.width - kSidePanelWidth, 0, shot.width, shot.height};
    int hits = 0, all = 0;
    for (int y = column.top; y < column.bottom; y += 4)
        for (int x = column.left; x < column.right; x += 4, ++all)
            hits += isSidePanelGrey(shot.at(x, y)) ? 1 : 0;
    if (hits * 5 < all)
        return std::nullopt;
    return column;
}

// The largest rectangle of frame-coloured pixels (closed on all four sides) whose width
// lies in [minWidth, maxWidth] and whose proportions are those of the picture, outside
// the excluded box and outside the side panel's column while one shows (its dark file
// status box has nearly the sample's proportions and edges of the frame's colour);
// nullopt when there is none. Dark pixels that touch the frame from outside (the side
// panel beside a fitted picture) do not hide it.
template <class IsFrame>
std::optional<Box> findFrame(const Screenshot& shot, IsFrame isFrame, double aspect, int minWidth, int maxWidth,
                             const std::optional<Box>& excluded = std::nullopt)
{
    std::optional<Box> best;
    const std::optional<Box> panel = sidePanelArea(shot);
    const auto frameRun = [&](int y, int x0, int x1) {
        int hits = 0;
        for (int x = x0; x < x1; ++x)
            hits += isFrame(shot.at(x, y)) ? 1 : 0;
        return hits >= (x1 - x0) * 95 / 100;
    };
    for (int y = 0; y + 1 < shot.height; ++y) {
        for (int x = 0; x < shot.width;) {
            if (!isFrame(shot.at(x, y))) {
                ++x;
                continue;
            }
            int end = x;
            while (end < shot.width && isFrame(shot.at(end, y)))
                ++end;
            const bool topEdge = y == 0 || !frameRun(y - 1, x, end);
            // The top edge's line may run on into dark things beside the picture (a side
            // panel's rows, its shadow): the right side is the last column, from the run's
            // end leftwards, that closes a rectangle of the picture's proportions.
            for (int right = std::min(end, x + maxWidth); topEdge && right - x >= minWidth; --right) {
                if (!isFrame(shot.at(right - 1, y + 1)) || (y > 0 && frameRun(y - 1, x, right)))
                    continue;
                // Down both sides as far as they go.
                int bottom = y;
                while (bottom < shot.height && isFrame(shot.at(x, bottom)) && isFrame(shot.at(right - 1, bottom)))
                    ++bottom;
                const Box box{x, y, right, bottom};
                const double ratio = double(box.width()) / std::max(1, box.height());
                if (std::abs(ratio / aspect - 1) < 0.04 && frameRun(bottom - 1, x, right) &&
                    !(excluded && box.overlaps(*excluded)) && !(panel && box.overlaps(*panel))) {
                    if (!best || box.width() > best->width())
                        best = box;
                    break;
                }
            }
            x = end;
        }
    }
    return best;
}

// The sample's frame is its black (K100): a dark neutral line around the picture,
// whatever its exact colour.
inline bool isSampleFrame(const Rgb& p)
{
    const int high = std::max({p.r, p.g, p.b}), low = std::min({p.r, p.g, p.b});
    return high < 110 && high - low < 30;
}

// The mean colour of a box's middle half, and whether the box is flat (every pixel
// within a few levels of the mean).
struct Sample {
    double r = 0, g = 0, b = 0;
    bool flat = false;
};

Sample sampleMiddle(const Screenshot& shot, const Box& box);

// The box of a patch given in the image's full-size pixels, on a picture found on the
// screen at `image` (the full image's width is `imageWidth` pixels).
Box patchBox(const Box& image, int imageWidth, int x, int y, int width, int height);

// ---- colours ----

// Little CMS's view of the sample on this display: CMYK through the proof's profile to the
// display's RGB (relative colorimetric, as the proof asks), and display RGB to CIELAB.
class Colorimetry {
public:
    Colorimetry(const std::string& proofProfile, const std::vector<uint8_t>& display);
    ~Colorimetry();
    Colorimetry(const Colorimetry&) = delete;
    Colorimetry& operator=(const Colorimetry&) = delete;
    bool ok() const { return mToDisplay && mToLab && *mToLab; }
    Rgb displayRgb(const uint8_t cmyk[4]) const;
    cmsCIELab lab(double r, double g, double b) const;

private:
    cmsHPROFILE mProof = nullptr, mDisplay = nullptr;
    cmsHTRANSFORM mToDisplay = nullptr;
    std::unique_ptr<lumivane_test::LabOracle> mToLab;
};

// One flat area of the picture read back: the colour it should show, what it shows, and
// their ΔE2000 (judged in the display's CIELAB).
struct AreaReading {
    std::string name;
    Rgb expected;
    Sample shown;
    double deltaE = 1e9;
    bool good() const { return shown.flat && deltaE <= 2.0; }
};

// Reads the area (in the image's full-size pixels) of a picture found on the screen at
// `image`, whose full width is `imageWidth` pixels.
AreaReading readArea(const Screenshot& shot, const Box& image, int imageWidth, const Colorimetry& colours,
                     const std::string& name, const Rgb& expected, int x, int y, int width, int height);

// Prints the readings and expects each area flat and within ΔE2000 2 of its colour.
void expectAreasShown(const std::vector<AreaReading>& readings);

// The time left of a case that must end within a limit from its start.
class CaseClock {
public:
    explicit CaseClock(std::chrono::milliseconds limit) : mDeadline(std::chrono::steady_clock::now() + limit) {}
    std::chrono::milliseconds remaining() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(mDeadline - std::chrono::steady_clock::now());
    }

private:
    std::chrono::steady_clock::time_point mDeadline;
};

// The two renderers a picture is checked with: the one the program chooses, and the CPU
// renderer forced by the marker file "CPU.txt" in the shared-support folder.
struct RendererCase {
    const char* name;
    bool forceCPU;
};
inline void PrintTo(const RendererCase& c, std::ostream* out) { *out << c.name; }
inline const RendererCase kRendererCases[] = {{"ChosenRenderer", false}, {"CPURenderer", true}};
inline std::string rendererCaseName(const ::testing::TestParamInfo<RendererCase>& info) { return info.param.name; }

// ---- the user's mouse and keyboard ----

// Pointer moves, clicks and key presses sent through XTest to a window of the program, at
// points given in that window's own pixels, as a user's mouse and keyboard make them. It opens its own connection, on
// first use, to the X server DISPLAY names then (a session's, once prepared).
class ScreenPointer {
public:
    ScreenPointer() = default;
    ~ScreenPointer();
    ScreenPointer(const ScreenPointer&) = delete;
    ScreenPointer& operator=(const ScreenPointer&) = delete;
    // Whether the connection is open and the server has XTest.
    bool ok();
    struct Geometry {
        int x = 0, y = 0, width = 0, height = 0; // on the root window
    };
    // The window's place and size (its identifier as xwininfo gives it); nullopt when
    // there is no such window.
    std::optional<Geometry> geometry(const std::string& window);
    // A move to, and a click at, a point of the window; false when the window is gone.
    bool moveTo(const std::string& window, int x, int y);
    bool click(const std::string& window, int x, int y, unsigned button = 1);
    // A move to a point of the window, then the button pressed (down) or released there.
    bool press(const std::string& window, int x, int y, bool down, unsigned button = 1);

    // ---- the user's keyboard ----
    // The window holding the keyboard focus, named as xwininfo names windows; empty for none.
    std::string focusWindow();
    // The top-level window under the pointer (the one a click went to); empty over the root.
    std::string windowUnderPointer();
    // The text-input window a click into a text field of the window opened: the smaller
    // top-level window under the pointer, once it holds the keyboard focus. Empty when none
    // came within the limit.
    std::string waitForTextInput(const std::string& window, std::chrono::milliseconds limit);
    // Paints a box of the window (in its own pixels) pure blue, a colour the viewer's
    // panels never show, and asks the window to draw that box again: once the box no longer
    // holds the blue, the screen shows a picture the program drew after this call, not
    // pixels an edit window just closed left behind.
    bool markForRedraw(const std::string& window, const Box& box);
    // Gives the keyboard focus to the window, as a window manager does on a click.
    bool focus(const std::string& window);
    // The text typed key by key, through the server's own key map: Shift held for a
    // character on a key's second level, "\n" as Return and "\b" as BackSpace. False,
    // typing nothing, when a character has no key.
    bool type(const std::string& text);

    // ---- the desktop's clipboard ----
    // The X CLIPBOARD selection's text, asked of its owner (the program after a copy) as
    // any other client asks; "<no answer>" when no owner gives text within ten seconds.
    std::string clipboardText();

private:
    Display* mDisplay = nullptr;
    unsigned long mRequestor = 0; // the window the selection is converted onto
    bool mOpened = false, mOk = false;
};

// ---- the program against the test proof server ----

struct ProgramStart {
    bool forceCPU = false; // the CPU renderer, by the marker file "CPU.txt"
    // The display profile put on the root window as a desktop does (_ICC_PROFILE); none
    // when empty.
    std::vector<uint8_t> displayProfile;
    // Whether the same profile is also written among the user's profiles, as some desktops
    // do.
    bool profileAlsoInUserFolder = true;
    // Settings given to the proof server's /__test/config before the program starts, as
    // a JSON object text; none when empty.
    std::string serverConfig;
};

// One run of the program: a temporary root, an X server of its own (an Xvfb with the
// test run's screen, so that sessions of several test programs run side by side), the
// test proof server, the display profile on that server's root window and the client
// program on the sample link. DISPLAY points at the session's X server while it lives,
// for this process, the program and the screenshots. Everything is stopped and undone on
// destruction; a failed test keeps the last screenshot and the program's standard error
// beside the test's output under `name`.
class ProgramSession {
public:
    explicit ProgramSession(std::string name);
    ~ProgramSession();
    ProgramSession(const ProgramSession&) = delete;
    ProgramSession& operator=(const ProgramSession&) = delete;

    // Sets up the roots, the display profile and the server; a failure says why.
    ::testing::AssertionResult prepare(const ProgramStart& how);
    // The program on the sample link, as scripts/run.sh starts it; extra environment
    // settings are added to the program's (an empty value removes one). With a page path
    // ("/ZevozOdidir/widget.html?name=info"), the program opens that page of the server
    // instead, through the session link's page form.
    void startClient(const std::map<std::string, std::string>& extraEnv = {}, const std::string& page = {});
    // Waits until the viewer's window is open (or the program has ended).
    ::testing::AssertionResult waitForViewerWindow(std::chrono::milliseconds limit);
    // A screenshot of the viewer's window, kept as the session's last one.
    std::optional<Screenshot> screenshot();
    // The end of the program's standard error, for a failure's message.
    std::string clientErrors() const;

    const std::filesystem::path& root() const { return mRoot.path(); }
    shell_test::ProofServer& server() { return *mServer; }
    shell_test::BackgroundProcess& client() { return *mClient; }
    bool clientRunning() { return mClient && mClient->running(); }
    // The proof's CMYK profile as the server serves it.
    std::string proofProfilePath() const;

private:
    std::string mName;
    lumivane_test::TempDir mRoot;
    std::unique_ptr<lumivane_test::PrivateXvfb> mXServer;
    bool mProfileSet = false;
    std::unique_ptr<shell_test::ProofServer> mServer;
    std::unique_ptr<shell_test::BackgroundProcess> mClient;
};

} // namespace screen_test
