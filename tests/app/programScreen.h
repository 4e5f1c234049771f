// The real program on the screen: the local test proof server and the client program
// started as the README's run command starts them, screenshots of the viewer's window
// (xwd), the picture found by its black frame, flat areas sampled, and Little CMS's
// view of the colours the viewer should show.
#pragma once

#include "app/shellFixtures.h"
#include "support/colourOracle.h"
#include "support/privateXvfb.h"
#include "support/simulatedDisplay.h"
#include "support/testSupport.h"
#include "support/waitUntil.h"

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
#include <utility>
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

// What a Python program prints that reads the test proof server's own descriptions of its
// pictures: the modules of tests/proofserver import by their names, and `args` follow the
// folder in sys.argv (from sys.argv[2] on).
std::string proofServerPython(const std::string& program, const std::vector<std::string>& args = {});

// Asks tests/proofserver/sample.py for the picture's size and its patch row, so the test
// and the generator share one description of the sample.
SampleLayout sampleLayout();

// A wide-gamut display: Adobe RGB (1998) primaries, D65 white, gamma 2.2, ICC version 2.
std::vector<uint8_t> wideGamutDisplayProfile();

// An RGB display profile (sRGB primaries, D65 white) with its own tone curve, written as
// `file`: a local profile the proof server does not hold. False when it was not written.
bool writeRgbProfile(const std::filesystem::path& file, double gamma);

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

// The share of the box's pixels (clipped to the picture) that pass the test.
template <class Test>
double share(const Screenshot& shot, Box box, Test test)
{
    box.left = std::max(box.left, 0);
    box.top = std::max(box.top, 0);
    box.right = std::min(box.right, shot.width);
    box.bottom = std::min(box.bottom, shot.height);
    int hits = 0, all = 0;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x, ++all)
            hits += test(shot.at(x, y)) ? 1 : 0;
    return all ? double(hits) / all : 0;
}

// The longest run of consecutive places from `from` to `to` (exclusive) where `passes`
// holds: its first place and its end (exclusive), the first such run of that length;
// {from, from} without one.
template <class Passes>
std::pair<int, int> longestRun(int from, int to, Passes passes)
{
    std::pair<int, int> best{from, from};
    for (int i = from, start = from; i < to; ++i) {
        if (!passes(i)) {
            start = i + 1;
            continue;
        }
        if (i + 1 - start > best.second - best.first)
            best = {start, i + 1};
    }
    return best;
}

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
    // Each pixel is judged once, and a row's frame pixels are counted from its running sums:
    // the search looks at the same runs many times over on every screenshot of a wait. Both
    // tables are kept from one search to the next, since every entry is written before it
    // is read: fresh ones of a screen's size (5 MB), zeroed on every screenshot, cost more
    // than the search.
    const size_t w = size_t(shot.width);
    thread_local std::vector<uint8_t> frame;
    thread_local std::vector<int> sums;
    frame.resize(std::max(frame.size(), w * size_t(shot.height)));
    sums.resize(std::max(sums.size(), (w + 1) * size_t(shot.height)));
    for (int y = 0; y < shot.height; ++y) {
        int* row = &sums[size_t(y) * (w + 1)];
        row[0] = 0;
        for (int x = 0; x < shot.width; ++x) {
            const bool isIt = isFrame(shot.at(x, y));
            frame[size_t(y) * w + size_t(x)] = isIt ? 1 : 0;
            row[x + 1] = row[x] + (isIt ? 1 : 0);
        }
    }
    const auto inFrame = [&](int x, int y) { return frame[size_t(y) * w + size_t(x)] != 0; };
    const auto frameRun = [&](int y, int x0, int x1) {
        const int* row = &sums[size_t(y) * (w + 1)];
        return row[x1] - row[x0] >= (x1 - x0) * 95 / 100;
    };
    for (int y = 0; y + 1 < shot.height; ++y) {
        for (int x = 0; x < shot.width;) {
            if (!inFrame(x, y)) {
                ++x;
                continue;
            }
            int end = x;
            while (end < shot.width && inFrame(end, y))
                ++end;
            const bool topEdge = y == 0 || !frameRun(y - 1, x, end);
            // The top edge's line may run on into dark things beside the picture (a side
            // panel's rows, its shadow): the right side is the last column, from the run's
            // end leftwards, that closes a rectangle of the picture's proportions.
            for (int right = std::min(end, x + maxWidth); topEdge && right - x >= minWidth; --right) {
                if (!inFrame(right - 1, y + 1) || (y > 0 && frameRun(y - 1, x, right)))
                    continue;
                // Down both sides as far as they go.
                int bottom = y;
                while (bottom < shot.height && inFrame(x, bottom) && inFrame(right - 1, bottom))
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
bool isSampleFrame(const Rgb& p);
// The search for the sample's frame, made on nearly every screenshot, is compiled once,
// with the helpers, rather than in each test file.
extern template std::optional<Box> findFrame<bool (*)(const Rgb&)>(const Screenshot&, bool (*)(const Rgb&), double, int,
                                                                   int, const std::optional<Box>&);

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

// A press made again while what it should bring about has not come (the program may take a
// press before it can act on it): due at once, then each time the period has passed since
// the press last made.
class PressAgain {
public:
    explicit PressAgain(std::chrono::milliseconds period) : mPeriod(period) {}
    bool due() const { return !mLast || std::chrono::steady_clock::now() - *mLast > mPeriod; }
    void made() { mLast = std::chrono::steady_clock::now(); }
    // Whether the press is due, counting it made when it is.
    bool take()
    {
        if (!due())
            return false;
        made();
        return true;
    }

private:
    std::chrono::milliseconds mPeriod;
    std::optional<std::chrono::steady_clock::time_point> mLast;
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
    // Asks the window to close (WM_DELETE_WINDOW), as a window manager does when the user
    // presses its close button.
    bool askToClose(const std::string& window);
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

// ---- windows of their own: the file chooser and the question boxes ----

// Raises the window above the others, as a window manager does for the window a user
// clicks (the session's X server has none).
void raiseWindow(const std::string& window);

// The window named `name` whose size is width × height, as xwininfo lists them; empty
// when there is none.
std::string windowNamedSized(const std::string& name, int width, int height);

// Types the text into the focused field of the window key by key, each key once the
// window shows the one before it: a key the toolkit has not yet taken (the first ones
// after the window got the focus) is sent again, as a user presses a key again that did
// not show. For fields that do not blink, so that any change on the screen is the key.
bool typeSeen(ScreenPointer& pointer, const std::string& window, const std::string& text,
              const std::filesystem::path& file);

// The program's Yes/No question box (420 × 150, its window named by the question's title):
// the window once it is on the screen, empty when none came within the limit; and its
// buttons, No the rightmost (the one Return answers), Yes left of it. The toolkit names the
// box's window before it maps it, and a press on a window named but not mapped yet falls on
// the window below, leaving the box up.
std::string waitForQuestion(const std::string& title, std::chrono::milliseconds limit);
// Whether the window is mapped and viewable (false for one that is gone).
bool windowViewable(const std::string& window);
bool answerQuestion(ScreenPointer& pointer, const std::string& question, bool yes);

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
    // The side panel the viewer opens with, kept open as its stored state keeps it (e.g.
    // "notes", "signoffs"); the viewer's own choice when empty.
    std::string lockedPanel;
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
    // The program on a link of the test's own (one naming another server's address).
    void startClientOnLink(const std::string& link, const std::map<std::string, std::string>& extraEnv = {});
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
    // The names of the web-service operations the server was asked, in order.
    std::vector<std::string> operations();
    size_t timesAsked(const std::string& op);
    // What the server had recorded when the program was last started: the waits for the
    // proofs the program is given count from there, since a program started again writes a
    // log of its own.
    struct CountsAtStart {
        size_t imageUpdates = 0; // the page's updateProofImage calls
        size_t proofFetches = 0; // S_APIGetCompleteProofXMLString
    };
    const CountsAtStart& countsAtStart() const { return mCountsAtStart; }
    // The server's record of the profile named `name` ("{…}" of its state), empty when it
    // has none.
    std::string profileRecord(const std::string& name);
    // The proof's CMYK profile as the server serves it.
    std::string proofProfilePath() const;

private:
    std::string mName;
    lumivane_test::TempDir mRoot;
    std::unique_ptr<lumivane_test::PrivateXvfb> mXServer;
    bool mProfileSet = false;
    std::unique_ptr<shell_test::ProofServer> mServer;
    std::unique_ptr<shell_test::BackgroundProcess> mClient;
    CountsAtStart mCountsAtStart;
};

// ---- the test proof server's records ----

// The recorded calls of one operation of a kind ("ws" for the proxy's, "page" for the
// page functions'), each as its JSON object's text, in order.
std::vector<std::string> recordedCalls(ProgramSession& session, const std::string& kind, const std::string& op);

// The field values of the proof-image updates the page was given, in order ("name=value").
std::vector<std::string> proofImageUpdatesSent(ProgramSession& session);

// ---- what the program tells on its standard error ----

// How often `what` occurs in `text`, occurrences not overlapping.
size_t countOf(const std::string& text, const std::string& what);

// How many of the page's calls named `call` ("viewer_setImageLockedCallback") the main
// process has taken. It names each call it takes on a line of its own and then runs it on its
// main thread, before any later press; the browser side's forwarding of the call names it
// after other words, and comes before the main process has taken it.
size_t callsTaken(const ProgramSession& session, const std::string& call);

// The proofs the page sent again once the viewer had opened (its answer to each image update
// the page takes; each replaces the images and sets them up again) and the image set-ups (each
// makes a tile renderer), as the program's standard error tells them.
struct ProofLoads {
    size_t proofs = 0;
    size_t setUps = 0;
    size_t setUpsSinceLastProof = 0;
};
ProofLoads proofLoads(const ProgramSession& session);

// Opening an image marks it viewed by the session's user, which the page answers with the
// proof again (the images replaced and set up anew): succeeds once that mark was sent and
// every image update the page took has been answered with a proof whose image was set up.
::testing::AssertionResult viewedMarkSetUp(ProgramSession& session, std::chrono::milliseconds limit);

// Every proof the program has been given since it opened is in place: the viewed mark
// answered (as viewedMarkSetUp), each full proof it asked the server for again (it does once
// the display's profile is applied) taken by the main process, each proof taken applied
// (which builds the side panel anew) and an image set up after the last. A panel used before
// then is about to be built again under the user's clicks.
::testing::AssertionResult proofLoadsApplied(ProgramSession& session, std::chrono::milliseconds limit);

// ---- the tool bar, the print dialog and the desktop's opener ----

namespace toolbar {

constexpr int kBarHeight = 40;

// The horizontal runs of the bar's row band that hold a button's light glyph, left to right.
struct GlyphRun {
    int left, right;
    int middle() const { return (left + right) / 2; }
};
std::vector<GlyphRun> glyphRuns(const Screenshot& shot, int fromX, int toX);
// The bar's buttons from the zoom slider (its long glyph) on: the magnification, calibrate,
// effects, the two warnings, measure, then print, download for print and e-mail, and last
// the booth's mode and UV buttons. Empty while the bar is not drawn.
std::vector<GlyphRun> barButtonsRightOfSlider(const Screenshot& shot);

// A dialog's bottom strip is an opaque 15 % grey; the dialog itself is found by the strip's
// left part (left of its two buttons): 250 pixels by 30 rows of that grey, whose top edge
// lies a known distance below the dialog's top (388 pixels in the print dialog, 89 in the
// download dialog).
struct DialogOrigin {
    int x = 0, y = 0;
};
constexpr int kPrintStripTop = 388, kDownloadStripTop = 89;
std::optional<DialogOrigin> findDialog(const Screenshot& shot, int stripTop);
// Waits, as long as the case has left, until the bar shows its buttons right of the zoom
// slider (seven or more): those it showed last, each screenshot kept in `shot`.
std::vector<GlyphRun> waitForBarButtons(ProgramSession& session, const CaseClock& clock,
                                        std::optional<Screenshot>& shot);
// Presses the bar's button once and waits, as long as the case has left, for the dialog
// whose strip lies `stripTop` below its top; nullopt when none came or the program ended.
// `presses` counts the presses made.
std::optional<DialogOrigin> openBarDialog(ProgramSession& session, ScreenPointer& pointer, const CaseClock& clock,
                                          const GlyphRun& button, int stripTop, std::optional<Screenshot>& shot,
                                          int& presses);
// The mean brightness of a small square, to see a control change its picture.
int squareLevel(const Screenshot& shot, int cx, int cy);

std::vector<std::string> fileLines(const std::filesystem::path& path);
// The folder under the root that holds the print report, empty while there is none.
std::filesystem::path reportFolder(const std::filesystem::path& root);
// The JPEG pictures of a folder, by name.
std::vector<std::filesystem::path> pictures(const std::filesystem::path& folder);
// A JPEG file's pixels; nullopt when it cannot be read as an RGB picture.
std::optional<Screenshot> jpegPicture(const std::filesystem::path& file);

// The desktop's opener replaced by one that records its arguments ("count<TAB>first" a
// line), first in the program's PATH.
class RecordingOpener {
public:
    explicit RecordingOpener(const std::filesystem::path& root);
    // The PATH value to start the program with.
    std::string path() const;
    std::vector<std::string> calls() const { return fileLines(mOpened); }

private:
    std::filesystem::path mBin, mOpened;
};

// The tool bar's print button, "All Files and Pages" and PRINT clicked as a user clicks
// them; succeeds once the report's folder is there and the opener was called. A failure
// says which click found no answer.
::testing::AssertionResult printAllPages(ProgramSession& session, ScreenPointer& pointer, const CaseClock& clock,
                                         const RecordingOpener& opener, std::filesystem::path& folder);

} // namespace toolbar

// ---- the 3-D preview ----

namespace fx {

constexpr int kBarHeight = 40;
// The object view's set-up ends (phase 3) once for the object and once more after the
// label's decal conversion; an environment load starts it again from phase 1.
constexpr const char* kObjectSetUpEnd = "qorObjectView::initializePhase phase=3";
constexpr const char* kEnvironmentLoad = "qorObjectView::initializePhase phase=1";
// That load holds the main thread long after it began; this line comes with the first frame
// drawn with the environment once it is loaded.
constexpr const char* kEnvironmentDrawn = "qorObjectView::paintGLsub environment=";
// The effects panel's environment list, from the window's right edge and the panel's top:
// its label box 20 high at row 36, 262 wide from 290 left of the edge; the items, 22 high,
// open below it: "Office", "Studio", "[Import Environment...]".
constexpr int kTop = 78, kEnvironmentRow = 36, kComboLeft = 290, kComboWidth = 262, kItemHeight = 22;
constexpr const char* kEnvironments[] = {"Office", "Studio"};

// The horizontal runs of the bar's row band that hold a button's light glyph, left to right.
struct GlyphRun {
    int left, right;
    bool coloured; // some pixel of the run is far from grey (the calibrate button's light)
    int middle() const { return (left + right) / 2; }
};

inline std::vector<GlyphRun> glyphRuns(const Screenshot& shot)
{
    std::vector<GlyphRun> runs;
    const int top = shot.height - kBarHeight + 4, bottom = shot.height - 4;
    int lastLit = -10;
    for (int x = 0; x < shot.width; ++x) {
        bool lit = false, coloured = false;
        for (int y = top; y < bottom; ++y) {
            const Rgb& p = shot.at(x, y);
            const int high = std::max({p.r, p.g, p.b}), low = std::min({p.r, p.g, p.b});
            lit = lit || high > 120;
            coloured = coloured || (high > 120 && high - low > 60);
        }
        if (!lit)
            continue;
        if (runs.empty() || x - lastLit > 3)
            runs.push_back({x, x, coloured});
        runs.back().right = x;
        runs.back().coloured = runs.back().coloured || coloured;
        lastLit = x;
    }
    return runs;
}

// The effects button: the first plain glyph after the calibrate button's coloured one, which
// follows the zoom slider (the bar's one long run).
inline std::optional<GlyphRun> effectsButton(const Screenshot& shot)
{
    const std::vector<GlyphRun> runs = glyphRuns(shot);
    const auto slider =
        std::find_if(runs.begin(), runs.end(), [](const GlyphRun& r) { return r.right - r.left > 100; });
    if (slider == runs.end())
        return std::nullopt;
    const auto calibrate = std::find_if(slider + 1, runs.end(), [](const GlyphRun& r) { return r.coloured; });
    if (calibrate == runs.end())
        return std::nullopt;
    const auto fx =
        std::find_if(calibrate + 1, runs.end(), [](const GlyphRun& r) { return !r.coloured && r.right - r.left >= 8; });
    if (fx == runs.end())
        return std::nullopt;
    return *fx;
}

// The image cell: the window left of the side panel, above the tool bar; and the panel.
inline Box cellOf(const Screenshot& shot) { return {0, 0, shot.width - 450, shot.height - kBarHeight}; }
inline Box panelOf(const Screenshot& shot) { return {shot.width - 450, 0, shot.width, shot.height - kBarHeight}; }

// The spread of a box's levels: a blank box (one colour) has next to none.
inline double spread(const Screenshot& shot, const Box& box)
{
    double sum = 0, squares = 0, n = 0;
    for (int y = box.top; y < box.bottom; y += 2)
        for (int x = box.left; x < box.right; x += 2) {
            const Rgb& p = shot.at(x, y);
            const double v = (p.r + p.g + p.b) / 3.0;
            sum += v;
            squares += v * v;
            ++n;
        }
    if (n == 0)
        return 0;
    const double mean = sum / n;
    return std::sqrt(std::max(0.0, squares / n - mean * mean));
}

// The share of a box's pixels that differ by more than a few levels between two shots of the
// same size.
inline double changedShare(const Screenshot& a, const Screenshot& b, const Box& box)
{
    if (a.width != b.width || a.height != b.height)
        return 1;
    double changed = 0, n = 0;
    for (int y = box.top; y < box.bottom; y += 2)
        for (int x = box.left; x < box.right; x += 2) {
            const Rgb &p = a.at(x, y), &q = b.at(x, y);
            changed += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 24 ? 1 : 0;
            ++n;
        }
    return n ? changed / n : 0;
}

// The spot's orange, on the flat picture or lit on the label.
inline bool isOrange(const Rgb& p) { return p.r > 150 && p.r > p.g + 40 && p.g > p.b + 10; }

// The share of a box's pixels, every second one each way, that pass the test: enough for a
// colour that covers an area, at a quarter of the reads.
template <class Test>
double sparseShare(const Screenshot& shot, const Box& box, Test test)
{
    double hits = 0, n = 0;
    for (int y = box.top; y < box.bottom; y += 2)
        for (int x = box.left; x < box.right; x += 2) {
            hits += test(shot.at(x, y)) ? 1 : 0;
            ++n;
        }
    return n ? hits / n : 0;
}

// The share of a box's pixels in the spot's orange.
inline double orangeShare(const Screenshot& shot, const Box& box) { return sparseShare(shot, box, isOrange); }

// The colours down the panel's swatch column, by their strongest primaries, each once in
// the order they show: the effects panel lists the image's channel rows under its controls.
inline std::vector<std::string> swatchHues(const Screenshot& shot)
{
    std::vector<std::string> hues;
    const int x = shot.width - kSidePanelWidth + 45;
    for (int y = 300; y < shot.height - kBarHeight; ++y) {
        const Rgb& p = shot.at(x, y);
        std::string hue;
        if (p.b > p.r + 60 && p.g > p.r + 30)
            hue = "cyan";
        else if (p.r > p.g + 60 && p.b > p.g + 30)
            hue = "magenta";
        else if (p.r > p.b + 80 && p.g > p.b + 80)
            hue = "yellow";
        else if (p.r > p.g + 40 && p.g > p.b + 20)
            hue = "orange";
        if (!hue.empty() && std::find(hues.begin(), hues.end(), hue) == hues.end())
            hues.push_back(hue);
    }
    return hues;
}

// Chooses the environment at position `item` of the effects panel's list, with the 3-D
// preview showing as in `lit` ("Office" or "Studio"); succeeds once the program has loaded
// it and drawn a frame with it (the screen may show that frame a moment later).
::testing::AssertionResult chooseEnvironment(ProgramSession& session, ScreenPointer& pointer, const CaseClock& clock,
                                             const Screenshot& lit, int item);

// The screen of a session watched as the 3-D preview's tests watch it: each wait within a
// step's limit and the case's time, the last screenshot kept.
class ScreenWatch {
public:
    ScreenWatch(ProgramSession& session, const CaseClock& clock, std::chrono::milliseconds stepLimit)
        : mSession(session), mClock(clock), mStepLimit(stepLimit)
    {}
    std::chrono::milliseconds stepLimit() const { return std::min(mStepLimit, mClock.remaining()); }

    // Screenshots until one passes the condition; false when none did, or the program ended.
    template <class Condition>
    bool shows(Condition condition)
    {
        return shell_test::waitUntil(
                   [&] {
                       shot = mSession.screenshot();
                       return (shot && condition(*shot)) || !mSession.clientRunning();
                   },
                   stepLimit()) &&
               mSession.clientRunning() && shot && condition(*shot);
    }

    // Two screenshots a moment apart that agree on the image cell and the side panel: the
    // screen has settled.
    bool settled()
    {
        std::optional<Screenshot> before;
        return shell_test::waitUntil(
                   [&] {
                       shot = mSession.screenshot();
                       const bool same = shot && before && changedShare(*before, *shot, cellOf(*shot)) < 0.002 &&
                                         changedShare(*before, *shot, panelOf(*shot)) < 0.002;
                       before = shot;
                       return same || !mSession.clientRunning();
                   },
                   stepLimit()) &&
               mSession.clientRunning();
    }

    // The image cell and the side panel unchanged for `span` on end: for work that shows in
    // steps a moment apart (an environment's pictures load over several frames), which two
    // close screenshots that agree cannot tell.
    bool quiet(std::chrono::milliseconds span)
    {
        std::optional<Screenshot> since;
        auto from = std::chrono::steady_clock::now();
        return shell_test::waitUntil(
                   [&] {
                       shot = mSession.screenshot();
                       if (!shot || !mSession.clientRunning())
                           return !mSession.clientRunning();
                       if (!since || changedShare(*since, *shot, cellOf(*shot)) >= 0.002 ||
                           changedShare(*since, *shot, panelOf(*shot)) >= 0.002) {
                           since = shot;
                           from = std::chrono::steady_clock::now();
                       }
                       return std::chrono::steady_clock::now() - from >= span;
                   },
                   stepLimit()) &&
               mSession.clientRunning();
    }

    std::optional<Screenshot> shot;

private:
    ProgramSession& mSession;
    const CaseClock& mClock;
    std::chrono::milliseconds mStepLimit;
};

// Whether the image cell shows the lit label: the spot's orange on it and the cell unlike
// the flat picture `flat`.
inline bool labelLit(const Screenshot& flat, const Screenshot& shot)
{
    return orangeShare(shot, cellOf(shot)) > 0.01 && changedShare(flat, shot, cellOf(shot)) > 0.2;
}

// The tool bar's effects button pressed with the flat picture up as in `flat`; succeeds
// once the preview's object has been set up twice (for the object, then once more after
// the label's decal conversion).
::testing::AssertionResult openPreview(ProgramSession& session, ScreenPointer& pointer, const Screenshot& flat,
                                       std::chrono::milliseconds limit);

} // namespace fx

// ---- the notes panel ----

namespace notes {

constexpr int kPanelWidth = 450;
// The header's New Note button, from the panel's left edge and the window's top.
constexpr int kNewNoteX = 26, kNewNoteY = 100;

inline bool isRowWhite(const Rgb& p) { return p.r > 235 && p.g > 235 && p.b > 235; }

// Whether the side panel is the notes panel: its header's shape colour swatch (the user's
// markup colour, a strong one), from 130 to 185 across the panel and 92 to 108 down.
inline bool panelShown(const Screenshot& shot)
{
    const int left = shot.width - kPanelWidth;
    return share(shot, {left + 130, 92, left + 185, 108}, [](const Rgb& p) {
               return std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) > 100;
           }) > 0.8;
}

// The note rows down a column of the panel: white runs at least 60 pixels long (gaps of a
// few pixels, the text of a row, joined), from below the header, top to bottom.
struct RowSpan {
    int top = 0, bottom = 0;
    int middle() const { return (top + bottom) / 2; }
};
std::vector<RowSpan> rowsInColumn(const Screenshot& shot, int x);
// The rows of the panel at the right edge of the window, in the column that all rows,
// top-level and replies, cross.
std::vector<RowSpan> rows(const Screenshot& shot);
inline int notesRows(const Screenshot& shot) { return int(rows(shot).size()); }

// The strip of an edited note's row: the dark band (10 % grey) across the panel's right
// part, 40 high, and the middles of the light tool pictures in it, left to right.
struct NoteStrip {
    int top = 0, bottom = 0, middle = 0;
    std::vector<int> tools;
};
std::optional<NoteStrip> noteStrip(const Screenshot& shot);

// A row's left edge in the panel: a note's at 10, a reply's at 50, indented under its note.
constexpr int kNoteRowX = 10, kReplyRowX = 50;
// The DONE button of the row being edited (its row's left edge `rowX` in the panel): the
// dark button at the row's left, below the strip; the middle of its run down the panel.
std::optional<int> doneButtonY(const Screenshot& shot, const NoteStrip& strip, int rowX);
// A note's DONE button; its middle across, from the panel's left.
constexpr int kDoneX = 46;
inline std::optional<int> doneButtonY(const Screenshot& shot, const NoteStrip& strip)
{
    return doneButtonY(shot, strip, kNoteRowX);
}

// What a note call gave the page after the proof, decoded from Base64: the note's record
// (appendImageNote, updateImageNote) or the list of ids (deleteImageNotes); empty when the
// call holds none.
std::string recordOf(const std::string& call);
// An attribute of the record ("NoteID"), empty when absent.
std::string recordAttribute(const std::string& record, const std::string& name);
// The note's markup (its "markupXML", decoded).
std::string markupOf(const std::string& record);
// An attribute of the first element `element` of a markup ("snapshot", "environment"), as
// the program writes them (between double quotes); nullopt when absent.
std::optional<std::string> markupAttribute(const std::string& markup, const std::string& element,
                                           const std::string& name);

} // namespace notes

// ---- the program's own alert boxes ----

// An alert of the program (OK, or OK and CANCEL), width × height in the window's middle: its
// buttons' dark strip along its bottom and its OK button, the right-hand one.
struct AlertBox {
    int width = 0, height = 0;
    Box buttonStrip(const Screenshot& shot) const
    {
        const int left = shot.width / 2 - width / 2, top = shot.height / 2 - height / 2;
        return {left + 10, top + height - 22, left + width - 10, top + height - 8};
    }
    int okX(const Screenshot& shot) const { return shot.width / 2 - width / 2 + width - 55; }
    int okY(const Screenshot& shot) const { return shot.height / 2 - height / 2 + height - 17; }
    // Whether the screen shows it: most of its strip dark.
    bool shown(const Screenshot& shot) const
    {
        return share(shot, buttonStrip(shot), [](const Rgb& p) { return std::max({p.r, p.g, p.b}) < 70; }) > 0.5;
    }
};
// The question before a note is deleted, and a one-line message with its OK alone.
constexpr AlertBox kDeleteNoteQuestion{320, 140}, kMessageAlert{280, 140};

// ---- the calibration dialogs ----

namespace calib {

// The dialogs are laid out from the middle of the viewer's window (one display): the
// monitor status dialog's CALIBRATE button 95 × 20 at (+50, +120); the set-up dialog's
// display-driver combo 300 × 20 at (−125, −49), its sensor combo below at (−125, −23), and
// the line "Restart the Application and try again (Weak signal)", yellow, 500 × 20 at
// (−245, −47) over the display driver's row, shown while the calibrator offers no driver.
struct Layout {
    int cx = 0, cy = 0;
    explicit Layout(const Screenshot& shot) : cx(shot.width / 2), cy(shot.height / 2) {}
    Box calibrateButton() const { return {cx + 50, cy + 120, cx + 145, cy + 140}; }
    Box displayCombo() const { return {cx - 125, cy - 49, cx + 175, cy - 29}; }
    Box sensorCombo() const { return {cx - 125, cy - 23, cx + 175, cy - 3}; }
    Box warning() const { return {cx - 245, cy - 47, cx + 255, cy - 27}; }
    // The status dialog's display chooser and its "Current Status:" value, 340 wide.
    Box displaysCombo() const { return {cx - 125, cy - 105, cx + 175, cy - 85}; }
    Box statusLine() const { return {cx - 125, cy - 79, cx + 215, cy - 57}; }
    // The set-up dialog's and the sensor prompt's CONTINUE, the report pane's CLOSE.
    Box continueButton() const { return {cx + 150, cy + 120, cx + 245, cy + 140}; }
};

// The tool bar's calibrate button: the first coloured glyph after the zoom slider.
std::optional<fx::GlyphRun> calibrateButton(const Screenshot& shot);
// The monitor status dialog shows: its CALIBRATE button's plain 15 % grey left of the label,
// and no set-up dialog.
bool statusDialogShown(const Screenshot& shot);
// The set-up dialog shows: the display-driver combo's grey label box.
bool setupDialogShown(const Screenshot& shot);
// The set-up dialog's warning line is drawn (any of its yellow).
bool warningShown(const Screenshot& shot);
// How far below a combo's label box a list opened: the lowest row, within the window, at
// which the two shots differ in the combo's columns, less the box's bottom; 0 for none.
int listDepth(const Screenshot& closed, const Screenshot& open, const Box& combo);
// The items an opened list shows below the combo: the bands of rows that hold the items'
// white text (an empty list is a plain grey box).
int listItems(const Screenshot& open, const Box& combo);

// From the viewer with its tool bar drawn: the calibrate button clicked (the monitor status
// dialog opens), then its CALIBRATE (the set-up dialog "Monitor Calibration: <display>"
// opens). The set-up dialog's screenshot, or nullopt when it did not show within the clock
// (`why` says which step was missing).
std::optional<Screenshot> openSetupDialog(ProgramSession& session, ScreenPointer& pointer, const CaseClock& clock,
                                          std::string& why);
// A click on the combo's label box, and the screenshot once a list has opened below it
// (nullopt when none opened within the clock).
std::optional<Screenshot> openCombo(ProgramSession& session, ScreenPointer& pointer, const CaseClock& clock,
                                    const Screenshot& closed, const Box& combo);
// The item at `index` of the list opened below the combo clicked, and true once the list has
// closed with the combo's label changed or kept (the item may have been chosen already).
bool chooseItem(ProgramSession& session, ScreenPointer& pointer, const CaseClock& clock, const Screenshot& open,
                const Box& combo, int index);
// The names the program's catalogues list in the calibrator's order, for "sensors" or
// "monitors" (tests/app/builtInPluginList.cpp); empty when the listing failed.
std::vector<std::string> listedPlugins(const std::string& route);
// The tool bar's calibrate button clicked until the monitor status dialog shows.
bool openStatusDialog(ProgramSession& session, ScreenPointer& pointer, const CaseClock& clock);
// The status line's text in a colour: "Calibrated" in green, not calibrated in red.
bool isStatusGreen(const Rgb& p);
bool isStatusRed(const Rgb& p);
bool statusLineIn(const Screenshot& shot, bool (*colour)(const Rgb&));
// The sensor prompt: its CONTINUE where the set-up dialog has it, neither the set-up
// dialog's combos nor the status dialog's display chooser.
bool sensorPromptShown(const Screenshot& shot);
// The report pane at the end of a run: its CLOSE, no combo of the other dialogs.
bool reportPaneShown(const Screenshot& shot);
// The measure widget inside the black mask that covers the display (the set-up dialog's
// "Set Mask Over Display"), found in a shot of the root window.
std::optional<Box> patchOnScreen(const Screenshot& root);
// The measure widget in the patch's window (at the program's scale of 1): CONTINUE, 120 × 20,
// 15 pixels in from the right edge, 9 down in the bottom strip 36 high.
struct PatchLayout {
    Box window;
    explicit PatchLayout(const Box& w) : window(w) {}
    int continueX() const { return window.right - 15 - 60; }
    int continueY() const { return window.bottom - 36 + 9 + 10; }
};

} // namespace calib

// ---- the measurement panel over the simulated colorimeter ----

namespace meas {

// The side panel takes the window's right 450 pixels; its header's measurement button lies
// 347 pixels left of the right edge, 49 down.
constexpr int kPanelWidth = 450, kMeasureButtonFromRight = 347, kMeasureButtonY = 49;

bool greyNear(const Rgb& p, int value, int tolerance);
// The longest run down column x, between the rows from and to, of a grey near value.
int longestGreyRun(const Screenshot& shot, int x, int from, int to, int value);
// The read-out band (20% grey, 40 high, the panel's whole width) and the Measured box (60%
// grey, 85 high, from 20 to 220 across the panel).
bool measPanelShown(const Screenshot& shot);

// The simulated display behind the screen: a D50 white, so that the proof's Lab reaches the
// instrument without an adaptation, and 166.7 cd/m² of it, which the stored correction
// factor (0.6) brings to Y 100; no black.
lumivane_test::SimulatedDisplay::Params proofingDisplay();
// The display profile made from the simulated display: its primaries, white and gammas.
std::vector<uint8_t> profileOf(const lumivane_test::SimulatedDisplay::Params& p);
// The model file the simulated colorimeter reads in the program: the box of the root
// window it looks at, and what the simulated display shows for each channel's level; with
// `throughRamp` the colorimeter reads the pixels through the output's gamma ramp.
void writeScreenModel(const std::filesystem::path& file, lumivane_test::SimulatedDisplay& display, const Box& box,
                      bool throughRamp = false);

// The program's environment that loads the simulated colorimeter under the vendor's own
// library name, reading the screen through the model file `model`.
std::map<std::string, std::string> simulatedColorimeterEnvironment(ProgramSession& session,
                                                                   const std::filesystem::path& model);

// With the proof's five-channel sample showing: opens the measurement panel with its header
// button, shows the colorimeter the measuring tile, chooses and calibrates the sensor,
// switches to Spots Adjustment, fills the tile with the sample's spot from the panel's spot
// list and presses MEASURE; `read` is the Lab the program measured. Fails (fatally) naming
// the evidence missing; call it inside ASSERT_NO_FATAL_FAILURE.
void measureSpotInTile(ProgramSession& session, ScreenPointer& pointer, const CaseClock& clock,
                       lumivane_test::SimulatedDisplay& display, const std::filesystem::path& model, cmsCIELab& read);

} // namespace meas

// ---- the channels panel ----

// The side panel header's buttons, from the window's right edge, 49 down: information,
// channels, measurement (for a user who may measure), notes, sign-offs and the effects
// panel (taking presses while the 3-D preview shows); and a channel row's show/hide box,
// from the window's right edge.
namespace panelHeader {
constexpr int kButtonY = 49;
constexpr int kInfo = 427, kChannels = 387, kMeasure = 347, kNotes = 307, kSignoffs = 267, kEffects = 227;
constexpr int kShowBox = 22;
} // namespace panelHeader

namespace channels {

// One channel row as the screen shows it: its swatch's run down the panel and its colour.
struct ShownRow {
    int top = 0, bottom = 0;
    Rgb swatch;
    int middle() const { return (top + bottom) / 2; }
};

inline bool isNeutral(const Rgb& p) { return std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) < 30; }

// The panel's own greys down its swatch column: the read-out box, the rows, the empty part
// below them, the swatches' black frames and white shadows.
inline bool isPanelGrey(const Rgb& p)
{
    if (!isNeutral(p))
        return false;
    // The ground's 51 is matched closely: a black swatch through the display profile comes
    // out a few levels lighter than it.
    const int v = p.g;
    return std::abs(v - 51) < 3 || std::abs(v - 76) < 6 || std::abs(v - 128) < 6 || v >= 245 || v < 12;
}

// The rows down the panel's swatch column: runs of swatch colour (black included) between
// the panel's greys.
inline std::vector<ShownRow> channelRows(const Screenshot& shot)
{
    std::vector<ShownRow> rows;
    const int x = shot.width - 450 + 24;
    if (x < 0)
        return rows;
    // The spot-library picker takes the panel's lowest 400 pixels, below its bar: a white
    // line across the whole panel (once the picker is built, the scan ends there).
    const auto white = [&](int xx, int y) {
        return std::min({shot.at(xx, y).r, shot.at(xx, y).g, shot.at(xx, y).b}) >= 245;
    };
    int end = shot.height - 400;
    for (int y = 80; y < end; ++y)
        if (white(x - 21, y) && white(x + 416, y))
            end = y;
    for (int y = 80; y < end;) {
        if (isPanelGrey(shot.at(x, y))) {
            ++y;
            continue;
        }
        const int top = y;
        while (y < end && !isPanelGrey(shot.at(x, y)))
            ++y;
        // The swatch's colour near its bottom, below the density figure drawn over it.
        if (y - top >= 12)
            rows.push_back({top, y, shot.at(x, y - 3)});
    }
    return rows;
}

} // namespace channels

// ---- the sign-offs panel's entry form ----

namespace signoffs {

constexpr int kPanelWidth = 450;

// Points of the panel's header and form, from the panel's left edge and the window's top:
// the "+" button, the status list's label box, its "Approved" item (the second, below the
// empty one) and Done (the form's rows: status, comments, all files, then the buttons).
struct Step {
    const char* what;
    int x, y;
};
constexpr Step kSteps[] = {
    {"+", 26, 100},
    {"status list", 219, 142},
    {"Approved", 219, 190},
    {"Done", 395, 266},
};

// The form with its password row (the role may not skip the password): the comments and
// password fields, Done below them, and the box of the password's warning (right and
// bottom exclusive).
constexpr Step kOpenForm[] = {kSteps[0], kSteps[1], kSteps[2]};
constexpr Step kCommentsField{"comments", 250, 180};
constexpr Step kPasswordField{"password", 250, 234};
constexpr Step kDoneBelowPassword{"Done", 395, 304};
constexpr Box kPasswordWarning{130, 229, 266, 236};

// What each of the form's clicks brings up, seen in boxes of the panel's pixels (from its
// left edge and the window's top), each in the form's flat greys.
inline Box inPanel(const Screenshot& shot, const Box& box)
{
    const int left = shot.width - kPanelWidth;
    return {left + box.left, box.top, left + box.right, box.bottom};
}
inline bool isGreyNear(const Rgb& p, int level, int tolerance)
{
    return std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) < 8 && std::abs(int(p.g) - level) < tolerance;
}
inline bool isFormGround(const Rgb& p) { return isGreyNear(p, 76, 8); }
// The status row's dark grey across under the status list's box, where the closed form
// leaves the rows' lighter grey (or a sign-off's white row): the form is open.
inline bool formOpen(const Screenshot& shot)
{
    return share(shot, inPanel(shot, {20, 156, 438, 161}), isFormGround) > 0.9;
}
// The status list opened below its box: its dark grey in its third row (the one the empty
// status or "Approved" never highlights), where the form shows the rows (no status yet) or
// the comments field (a status chosen).
inline bool statusListOpen(const Screenshot& shot)
{
    return share(shot, inPanel(shot, {300, 204, 430, 222}), isFormGround) > 0.9;
}
// The list closed on a status: its name's white letters in the list's box, and the
// comments field's light grey below it (the rows the status brings).
inline bool statusChosen(const Screenshot& shot)
{
    const auto white = [](const Rgb& p) { return std::min({p.r, p.g, p.b}) > 200; };
    const auto field = [](const Rgb& p) { return isGreyNear(p, 204, 10); };
    return share(shot, inPanel(shot, {122, 133, 400, 152}), white) > 0.005 &&
           share(shot, inPanel(shot, {130, 170, 420, 210}), field) > 0.8;
}

// The columns of a field's window that show marks of text (glyphs, a secret field's
// bullets): dark pixels on the field's light ground. None while the window is not drawn
// yet (an undrawn window is black).
inline int markedColumns(const Screenshot& shot)
{
    const auto light = std::count_if(shot.pixels.begin(), shot.pixels.end(), [](const Rgb& p) {
        return std::min({p.r, p.g, p.b}) > 150;
    });
    if (light * 2 < std::ssize(shot.pixels))
        return 0;
    int columns = 0;
    for (int x = 0; x < shot.width; ++x)
        for (int y = 0; y < shot.height; ++y) {
            const Rgb& p = shot.at(x, y);
            if (std::max({p.r, p.g, p.b}) < 100) {
                ++columns;
                break;
            }
        }
    return columns;
}

// The sign-off form of one session, used as a user uses it: clicks at points of the
// panel, and text typed into the field a click opened.
class SignoffForm {
public:
    SignoffForm(ProgramSession& session, ScreenPointer& pointer, const CaseClock& clock)
        : mSession(session), mPointer(pointer), mClock(clock)
    {}

    bool click(const Step& step)
    {
        // A screenshot first: it paces the clicks and is kept for a failure.
        auto shot = mSession.screenshot();
        return shot && mPointer.click(viewerWindow(), shot->width - kPanelWidth + step.x, step.y);
    }

    // The text-input window a click at the field opened, once it is over the field and
    // holds the keyboard focus; empty when none came within the limit.
    std::string openField(const Step& field, std::chrono::milliseconds limit)
    {
        if (!click(field))
            return {};
        return mPointer.waitForTextInput(viewerWindow(), std::min(limit, mClock.remaining()));
    }

    // Types the text into the field's window and waits until the field shows a mark for
    // each character; then Return, which commits the text and closes the window.
    ::testing::AssertionResult typeInto(const std::string& window, const std::string& text)
    {
        if (!mPointer.type(text))
            return ::testing::AssertionFailure() << "no keys for \"" << text << "\"";
        const int marks = int(std::count_if(text.begin(), text.end(), [](char c) { return c != ' '; }));
        int shown = 0;
        const bool visible = shell_test::waitUntil(
            [&] {
                auto shot = takeWindowScreenshot(window, mSession.root() / "field.xwd");
                shown = shot ? markedColumns(*shot) : 0;
                return shown >= marks;
            },
            mClock.remaining());
        if (!visible)
            return ::testing::AssertionFailure() << "the field shows " << shown << " marks of " << marks;
        if (!mPointer.type("\n"))
            return ::testing::AssertionFailure() << "no Return key";
        const bool closed = shell_test::waitUntil(
            [&] { return mPointer.windowUnderPointer() != window || !mSession.clientRunning(); }, mClock.remaining());
        return closed ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "the field stayed open";
    }

    // Each click once its window shows what it acts on, and the next once the screen shows
    // the click's effect: a click made before the program drew the last one's effect lands
    // on what the screen no longer shows ("+" again resets the open form). The panel's "+"
    // drawn, the form opened by it, the status list opened, "Approved" chosen in it; the
    // first missing effect is the failure.
    ::testing::AssertionResult chooseApproved();

    // "Approved" chosen, the comment typed into the comments field, then the password.
    ::testing::AssertionResult fill(const std::string& comment, const std::string& password)
    {
        if (auto chosen = chooseApproved(); !chosen)
            return chosen;
        std::string field = openField(kCommentsField, stepLimit());
        if (field.empty())
            return ::testing::AssertionFailure() << "the comments field never took the keyboard";
        if (auto typed = typeInto(field, comment); !typed)
            return typed << " (comments)";
        field = openField(kPasswordField, mClock.remaining());
        if (field.empty())
            return ::testing::AssertionFailure() << "the password field never took the keyboard";
        if (auto typed = typeInto(field, password); !typed)
            return typed << " (password)";
        return ::testing::AssertionSuccess();
    }

    // What the password row shows where its warning goes: the warning's red box, the
    // field's light ground (its text's bullets on it), or neither yet (a row not drawn
    // again since the edit window over it closed).
    enum class PasswordRow { warning, field, unknown };
    PasswordRow passwordRow()
    {
        auto shot = mSession.screenshot();
        if (!shot)
            return PasswordRow::unknown;
        const int left = shot->width - kPanelWidth;
        int red = 0, light = 0;
        for (int y = kPasswordWarning.top; y < kPasswordWarning.bottom; ++y)
            for (int x = left + kPasswordWarning.left; x < left + kPasswordWarning.right; ++x) {
                const Rgb& p = shot->at(x, y);
                red += p.r > 200 && p.g < 60 && p.b < 60 ? 1 : 0;
                light += std::min({p.r, p.g, p.b}) > 170 && std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) < 30;
            }
        const int area = kPasswordWarning.width() * kPasswordWarning.height();
        if (red * 2 > area)
            return PasswordRow::warning;
        if (red * 20 < area && light * 5 > area * 2)
            return PasswordRow::field;
        return PasswordRow::unknown;
    }
    bool passwordWarningShown() { return passwordRow() == PasswordRow::warning; }

    // The password row once its edit window has closed and the program has drawn the row
    // again (the closed window's pixels stay on the screen until it does).
    PasswordRow passwordRowAfterEdit(const std::string& window)
    {
        shell_test::waitUntil([&] { return mPointer.windowUnderPointer() != window || !mSession.clientRunning(); },
                              mClock.remaining());
        const auto shot = mSession.screenshot();
        if (!shot)
            return PasswordRow::unknown;
        const int left = shot->width - kPanelWidth;
        mPointer.markForRedraw(viewerWindow(), {left + kPasswordWarning.left, kPasswordWarning.top,
                                                left + kPasswordWarning.right, kPasswordWarning.bottom});
        PasswordRow row = PasswordRow::unknown;
        shell_test::waitUntil(
            [&] {
                row = passwordRow();
                return row != PasswordRow::unknown || !mSession.clientRunning();
            },
            mClock.remaining());
        return row;
    }

    // Whether the "Image Locked" notice shows: its cyan box where the pointer pressed "+".
    bool imageLockedShown()
    {
        auto shot = mSession.screenshot();
        if (!shot)
            return false;
        const Step& plus = kSteps[0];
        const int x0 = shot->width - kPanelWidth + plus.x;
        int cyan = 0;
        for (int y = std::max(0, plus.y - 30); y < std::min(shot->height, plus.y + 40); ++y)
            for (int x = std::max(0, x0 - 10); x < std::min(shot->width, x0 + 200); ++x) {
                const Rgb& p = shot->at(x, y);
                cyan += p.r < 80 && p.g > 200 && p.b > 200 ? 1 : 0;
            }
        // The notice is 180 wide and 24 high, less its text.
        return cyan > 180 * 24 / 3;
    }

private:
    // A click's effect is on the screen within this on a loaded machine, or not coming.
    std::chrono::milliseconds stepLimit() const
    {
        return std::min<std::chrono::milliseconds>(lumivane_test::kWaitLimit, mClock.remaining());
    }

    ProgramSession& mSession;
    ScreenPointer& mPointer;
    const CaseClock& mClock;
};

inline void PrintTo(SignoffForm::PasswordRow row, std::ostream* out)
{
    using Row = SignoffForm::PasswordRow;
    *out << (row == Row::warning ? "the warning" : row == Row::field ? "the field" : "neither");
}

inline int approvals(const std::string& state)
{
    int count = 0;
    for (size_t at = state.find("\"signoffStatus\": \"Approved\""); at != std::string::npos;
         at = state.find("\"signoffStatus\": \"Approved\"", at + 1))
        ++count;
    return count;
}

} // namespace signoffs

// A number or text field of a record of the server's state ("{…}"); empty when absent.
std::string recordField(const std::string& record, const std::string& field);

// The program's file chooser ("Open"), once it is open: the file's name typed into its
// name field (which starts with the program's working folder, so a bare name of a file
// there works) and Return. Fails, saying why, when no chooser opens, it does not take
// the keys, or it stays open.
::testing::AssertionResult chooseInOpenPanel(ProgramSession& session, ScreenPointer& pointer,
                                             const std::string& fileName, std::chrono::milliseconds limit);


// ---- the channels panel on the screen ----

// The error toast: the red box near the top of the canvas (left of the side panel, the
// window's right 450 pixels); its
// widest row of red, nullopt while there is none.
std::optional<Box> errorToast(const Screenshot& shot);

// A drag with the first button: pressed at `from`, then moved to `to` (a pixel to and fro
// there, so that a drag the program starts only after the press still gets moves) until
// `arrived` holds, and released there. False when `arrived` did not hold within the limit.
template <class Arrived>
bool dragTo(ScreenPointer& pointer, const std::string& window, int fromX, int fromY, int toX, int toY, Arrived arrived,
            std::chrono::milliseconds limit)
{
    if (!pointer.press(window, fromX, fromY, true))
        return false;
    int nudge = 0;
    const bool there = shell_test::waitUntil(
        [&] {
            nudge ^= 1;
            return pointer.moveTo(window, toX + nudge, toY) && arrived();
        },
        limit);
    pointer.press(window, toX, toY, false);
    return there;
}

// ---- the notes panel ----

namespace notes {

// The top of the row being edited, in the editing colour (a light orange) down the column
// all rows cross; nullopt while none shows.
std::optional<int> editedRowTop(const Screenshot& shot);

// The waste bin of the first row below the header (grey on the white row, left of the
// text, under the user's picture, above Reply): its middle, nullopt while none shows.
std::optional<std::pair<int, int>> firstRowBin(const Screenshot& shot);

// A note record the page was given ("<note … markupXML='…'/>" in Base64 after the proof's
// id, as appendImageNote and updateImageNote carry it), read from the recorded call.
struct SentNote {
    std::string record; // the record's XML
    std::string noteId, parentId;
    std::string markup; // the markup's XML, decoded
};
std::optional<SentNote> sentNote(const std::string& call);

// The server's record of the note with that id ("{…}" of its state), empty when it holds
// none; its fields are read with recordField.
std::string serverNote(ProgramSession& session, const std::string& noteId);

// The first rectangle shape of a markup's XML, in the image's full-size pixels.
struct MarkupRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};
std::optional<MarkupRect> markupRectangle(const std::string& markup);

// The outline of a rectangle markup read on the screen: pixels of its colour on its four
// edges (within two pixels of each) and in its middle (eight pixels in).
struct Outline {
    int onEdges = 0, edgePixels = 0, inside = 0;
    bool drawn() const { return edgePixels > 0 && onEdges >= edgePixels * 9 / 10; }
};
template <class IsColour>
Outline readOutline(const Screenshot& shot, const Box& box, IsColour isColour)
{
    Outline o;
    const auto near = [&](int x, int y) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const int xx = x + dx, yy = y + dy;
                if (xx >= 0 && yy >= 0 && xx < shot.width && yy < shot.height && isColour(shot.at(xx, yy)))
                    return true;
            }
        return false;
    };
    for (int x = box.left + 4; x < box.right - 4; ++x) {
        o.onEdges += (near(x, box.top) ? 1 : 0) + (near(x, box.bottom - 1) ? 1 : 0);
        o.edgePixels += 2;
    }
    for (int y = box.top + 4; y < box.bottom - 4; ++y) {
        o.onEdges += (near(box.left, y) ? 1 : 0) + (near(box.right - 1, y) ? 1 : 0);
        o.edgePixels += 2;
    }
    for (int y = std::max(0, box.top + 8); y < std::min(shot.height, box.bottom - 8); ++y)
        for (int x = std::max(0, box.left + 8); x < std::min(shot.width, box.right - 8); ++x)
            o.inside += isColour(shot.at(x, y)) ? 1 : 0;
    return o;
}

// The user's markup colour as the sample's server leaves it: yellow.
inline bool isMarkupYellow(const Rgb& p) { return p.r > 170 && p.g > 170 && p.b < 100; }

// The notes panel used as a user uses it, in one session: its header's New Note, the edited
// row's field typed into, the strip's rectangle dragged on the picture and DONE; a row's
// Reply. Each waits for its answer and fails saying which did not come.
class NotesPanel {
public:
    NotesPanel(ProgramSession& session, ScreenPointer& pointer, const CaseClock& clock,
               std::chrono::milliseconds stepLimit = std::chrono::seconds(150))
        : mSession(session), mPointer(pointer), mClock(clock), mStepLimit(stepLimit)
    {}

    // The page's calls of that name so far.
    size_t pageCalls(const std::string& name);
    // New Note pressed: the new note reaches the page, and once its id has come its row
    // opens for typing under the strip with the markup tools (at least four shown).
    ::testing::AssertionResult newNote();
    // A row's Reply pressed, the first row's (found by its bin): the reply reaches the page and
    // its row opens for typing (without a strip: a reply has no markup tools).
    ::testing::AssertionResult replyToFirstRow();
    // The text typed into the edited row's field, once that field holds the keyboard.
    ::testing::AssertionResult type(const std::string& text);
    // The strip's rectangle chosen, then dragged on the picture from the point by the size
    // (window pixels), until the screen there changes.
    ::testing::AssertionResult drawRectangle(int fromX, int fromY, int width, int height);
    // DONE of the edited row (its row's left edge in the panel): one more updateImageNote
    // reaches the page, unless `sends` is false (a note still waiting for its server id
    // sends its change once the id has come); the row leaves its editing.
    ::testing::AssertionResult done(int rowX, bool sends = true);

    const NoteStrip& strip() const { return mStrip; }
    const std::optional<Screenshot>& lastShot() const { return mShot; }

private:
    std::chrono::milliseconds limit() const { return std::min(mStepLimit, mClock.remaining()); }
    ::testing::AssertionResult openedRow(size_t appendsBefore, bool withStrip);
    ::testing::AssertionResult failure(const std::string& what);

    ProgramSession& mSession;
    ScreenPointer& mPointer;
    const CaseClock& mClock;
    std::chrono::milliseconds mStepLimit;
    NoteStrip mStrip;
    std::optional<Screenshot> mShot;
};

} // namespace notes

// ---- text the program drew ----

// The face the program draws its interface text with, as its font set-up names it for a
// program that is not the calibrator's client; its file is found as the program finds it.
inline constexpr const char* kInterfaceFace = "Arial Unicode.ttf";

// Lines of the interface's text read back from a screenshot. The interface draws its text with
// a pixmap font of a face at a size (the em in pixels, as a description's fontSize gives it),
// each glyph as FreeType renders it unhinted, placed at the whole pixel nearest to its pen.
// The same renderings are made here; along the line, each next glyph is the character of the
// alphabet whose rendering, at its place or a pixel beside it, best explains the ink.
class ShownText {
public:
    ShownText(const std::string& face, int size);
    bool ok() const { return !mGlyphs.empty(); }
    // The text of the line in the box (one line, light ink on a flat ground), read with the
    // characters of `alphabet` and spaces; empty when the box holds no ink.
    std::string read(const Screenshot& shot, const Box& box, const std::string& alphabet, const Rgb& ground,
                     const Rgb& ink) const;

private:
    struct Glyph {
        int left = 0, top = 0, width = 0, rows = 0;
        double advance = 0;
        std::vector<float> coverage; // rows × width, the top row first
    };
    std::map<char, Glyph> mGlyphs;
    int mAscent = 0, mDescent = 0; // the most any glyph reaches above and below the baseline
};

// The read-out box at the top of the channels and measurement panels (from the panel's left
// edge), below the header's line and its shadow: lines of 13-pixel white text on the box's
// 20 % grey. The Lab under the pointer is its line "Lab: L(…) A(…) B(…)".
constexpr Box kReadOutBox{5, 84, 445, 122};
constexpr Rgb kReadOutGround{51, 51, 51}, kReadOutInk{255, 255, 255};
inline constexpr const char* kLabLineAlphabet = "Lab:LAB()0123456789.-DeltaE=";

// The bands of rows of the box that hold light ink between its left and `right`, top to
// bottom: one for each line of text there.
std::vector<std::pair<int, int>> inkBands(const Screenshot& shot, const Box& box, int right);

// The L*, a* and b* of a Lab line ("Lab: L(66.9) A(-21.5) B(-43.3)", a ΔE after it or not);
// nullopt for another text.
std::optional<cmsCIELab> labOfLine(const std::string& line);

// ---- the program's alerts, of any size, read off the screen ----

namespace alerts {

// An alert as the screen shows it: its box (white border included), its button strip along
// the bottom (opaque 10 % grey, 36 high) and the boxes of its message lines' light text,
// top to bottom (the title bar, 28 high, is left out).
struct ShownAlert {
    Box box, strip;
    std::vector<Box> lines;
    // The OK button, the strip's right-hand one: 95 x 20, 5 in from the right, 6 below the
    // strip's top.
    Box okButton() const { return {box.right - 100, strip.top + 6, box.right - 5, strip.top + 26}; }
    // CANCEL, left of OK.
    Box cancelButton() const { return {box.right - 200, strip.top + 6, box.right - 105, strip.top + 26}; }
};
// The lowest alert above the tool bar (the window's bottom 40 rows); nullopt without one.
std::optional<ShownAlert> findAlert(const Screenshot& shot);
// The width in pixels a message line takes in the alerts' face and size.
int lineWidth(const std::string& text);
// Whether a shown line is that text: its light pixels span the text's width, less at most
// the first and last glyphs' bearings (a glyph more, such as a line feed's box, is wider).
inline bool showsLineOf(const Box& line, const std::string& text)
{
    const int width = lineWidth(text);
    return width > 0 && line.width() <= width + 2 && line.width() >= width - 4;
}

// The image context menu's switches: green ones are on (the menu's rows 1, 2, 3, 5 and 6
// with one image), in the switch column 4 to 34 pixels right of the menu's left edge, which
// lies at the right press; rows are 26 pixels apart from 1 below the menu's top.
int menuSwitchPixels(const Screenshot& shot, int pressX, int pressY);
inline bool menuShownAt(const Screenshot& shot, int pressX, int pressY)
{
    return menuSwitchPixels(shot, pressX, pressY) > 60;
}
inline int menuRowY(int pressY, int row) { return pressY + 1 + 26 * row + 12; }

} // namespace alerts

// ---- markups drawn by hand, and the panels' "+" ----

namespace notes {

// The strip's pencil (its fifth tool) chosen and shown pressed; then the button pressed at
// the path's first point (window pixels), the pointer moved through each point in turn, as
// a hand moves it, and released at the last once the screen over the path has changed.
::testing::AssertionResult drawPencilStroke(ProgramSession& session, ScreenPointer& pointer, const NoteStrip& strip,
                                            const std::vector<std::pair<int, int>>& path,
                                            std::chrono::milliseconds limit);

// A markup's first pencil shape: its strokes' segments ("line" children), in the image's
// full-size pixels; nullopt when the markup holds no pencil shape.
struct PencilShape {
    int segments = 0;
    float left = 0, top = 0, right = 0, bottom = 0; // the segments' bounds
};
std::optional<PencilShape> markupPencil(const std::string& markup);

} // namespace notes

namespace panelHeader {

// Whether a side panel's header shows its "+" (the notes' New Note, the sign-offs' new
// sign-off): the light picture drawn over the header's dark grey where the button sits, 10
// to 42 across from the panel's left edge and 84 to 116 down.
bool addButtonDrawn(const Screenshot& shot);

} // namespace panelHeader

} // namespace screen_test

// ---- a case's program, opened as most cases open it ----

namespace screen_test {

// The start most cases make: the wide-gamut display profile on the root window, the viewer
// opening with `lockedPanel` kept open (its own choice when empty) and the server's settings
// (none when empty).
ProgramStart wideGamutStart(const std::string& lockedPanel = {}, const std::string& serverConfig = {});

// Screenshots of the session until the condition holds on one, within the limit, each kept
// in `shot`; false when none did in time or the program ended.
template <class Condition>
bool screenShowsWithin(ProgramSession& session, std::optional<Screenshot>& shot, Condition condition,
                       std::chrono::milliseconds limit)
{
    return shell_test::waitUntil(
               [&] {
                   shot = session.screenshot();
                   return (shot && condition(*shot)) || !session.clientRunning();
               },
               limit) &&
           session.clientRunning() && shot && condition(*shot);
}

// Screenshots of the session, each kept in `shot`, until `find` finds what it looks for on
// one (gives a value), the limit passes or the program ends: what it found on the last one.
template <class Find>
auto findOnScreen(ProgramSession& session, std::optional<Screenshot>& shot, Find find, std::chrono::milliseconds limit)
    -> decltype(find(*shot))
{
    decltype(find(*shot)) found;
    screenShowsWithin(
        session, shot,
        [&](const Screenshot& s) {
            found = find(s);
            return found.has_value();
        },
        limit);
    return found;
}

// The records of the proof-image updates the page was given, in order, each decoded.
std::vector<std::string> proofImageUpdateRecords(ProgramSession& session);

// The body of a POST /__test/push that has the page push a whole proof update: the proof's
// description (as GET /__test/proof.xml gives it) handed to viewer_updateProofCallback.
std::string proofUpdatePush(const std::string& description);

// How many requests for paths containing `part` the server saw.
int requestsFor(ProgramSession& session, const std::string& part);

// The error toast: a red box across the middle of the canvas (left of the side panel, the
// window's right 450 pixels), 60 pixels under its top.
bool toastShown(const Screenshot& shot);

// The recorded proxy calls of one operation, each as its JSON object's text.
std::vector<std::string> callsOf(ProgramSession& session, const std::string& op);

// A connection of the case's own to the session's X server for raw XTest events, in
// `input`; says why not when there is no display or it has no XTest.
::testing::AssertionResult openXTestInput(Display*& input);
// Where the window lies on the root, and its size, as the connection sees it; nullopt when
// it is gone.
std::optional<ScreenPointer::Geometry> windowGeometry(Display* input, unsigned long window);
// The pointer moved to a point of the window (in its own pixels) through XTest, as the
// user's mouse moves it; false when the window is gone.
bool fakeMotionTo(Display* input, unsigned long window, int x, int y);

// Prepares the session with `how` and checks that the pointer can reach the session's
// display through XTest, for a case that starts the program its own way; the first of
// those that fails says why.
::testing::AssertionResult prepareWithPointer(ProgramSession& session, ScreenPointer& pointer, const ProgramStart& how);

// Prepares the session with `how`, starts the program on the sample link, waits for the
// viewer's window within what is left of the case's time and checks that the pointer can
// reach the session's display through XTest; the first of those that fails says why.
::testing::AssertionResult openViewer(ProgramSession& session, ScreenPointer& pointer, const ProgramStart& how,
                                      const CaseClock& clock);

} // namespace screen_test

// ---- the measurement panel's tile and combos ----

namespace screen_test::meas {

// Where the measurement panel and its measuring tile lie in the viewer's window: the
// panel's left edge, and the middle of the tile (40 pixels square, on the canvas left of
// the panel).
struct MeasuringTile {
    int left = 0;
    int boxX = 0, boxY = 0;
};
// With the screen in watch.shot: opens the measurement panel with its header button and
// shows the colorimeter the measuring tile through the model file. Fails (fatally) naming
// the evidence missing; call it inside ASSERT_NO_FATAL_FAILURE.
void openPanelOnTile(ProgramSession& session, ScreenPointer& pointer, fx::ScreenWatch& watch,
                     lumivane_test::SimulatedDisplay& display, const std::filesystem::path& model, MeasuringTile& tile);

// How a combo's list is told open: more than greyPixels pixels of its rows' two greys (35%
// and 25%) in the `rows` pixel rows below the combo; with seenOpen a choice counts only
// once the list was seen open.
struct ComboList {
    int rows;
    int greyPixels;
    bool seenOpen;
};
// Picks row `row` (24 high at the program's scale) of the panel's combo at (x, y) from the
// panel's left edge `left`: the choice is made once the list is closed and the combo's
// label shows another text. The panel takes clicks once the image's set-up has enabled
// it, and is built again when the image's colours come: a click that opened nothing, or a
// choice the panel lost, is made again every 3 s within limit. Fails naming the combo
// `what` and whether its list opened; shot ends as the last screenshot.
void chooseRow(ProgramSession& session, ScreenPointer& pointer, std::optional<Screenshot>& shot, int left,
               const ComboList& list, const char* what, int x, int y, int row, std::chrono::milliseconds limit);

} // namespace screen_test::meas

// ---- the sample picture's areas read off the screen ----

namespace screen_test {

// The sample picture's black frame on the screen, drawn at a quarter of its size or more;
// nullopt when it is not there.
std::optional<Box> sampleFrameOn(const Screenshot& shot, const SampleLayout& sample);

// The sample picture found by its frame (as sampleFrameOn) with its patch row drawn: each
// patch flat, and not white where it holds cyan or black (its last tiles have come);
// nullopt while there is none.
std::optional<Box> drawnSamplePicture(const Screenshot& shot, const SampleLayout& sample);

// A flat area of the sample picture (in its full-size pixels) and the colour it should show.
struct ExpectedArea {
    std::string name;
    int x, y, width, height;
    Rgb expected;
};
// The sample's process patches, each to show its CMYK's colour on the display.
std::vector<ExpectedArea> samplePatchAreas(const SampleLayout& sample, const Colorimetry& colours);
// Tiles arrive and are drawn over several frames after a set-up: screenshots until every
// area of the sample picture, found on the screen by its black frame, shows its colour,
// within the limit or until the program ends. The last screenshot, the picture's frame on
// it and the areas' readings are kept.
void readSampleAreas(ProgramSession& session, const SampleLayout& sample, const Colorimetry& colours,
                     const std::vector<ExpectedArea>& areas, std::optional<Screenshot>& shot, std::optional<Box>& image,
                     std::vector<AreaReading>& readings, std::chrono::milliseconds limit);

// The colour cases on the sample proof, once a renderer (kRendererCases): the session,
// named after the case and its renderer, the sample's layout and the display profile the
// program is started with.
class SampleColourCase : public ::testing::TestWithParam<RendererCase> {
protected:
    explicit SampleColourCase(const std::string& name) : session(name + "-" + GetParam().name) {}

    // Reads the sample's layout (its seven patches) and prepares the session with how, the
    // display profile from it (which must be there) and the case's renderer.
    void prepareSample(ProgramStart how);
    // Starts the program and waits for the viewer's window within what is left of clock.
    void startViewer(const CaseClock& clock);

    ProgramSession session;
    SampleLayout sample;
    std::vector<uint8_t> displayProfile;
};

// The fixture of the program cases on the sample proof that wait step by step: the sample's
// description read first, each wait on the screen ends within the step limit or what is
// left of the case, whichever is less, its screenshots kept in shot.
class SampleStepsCase : public ::testing::Test {
protected:
    SampleStepsCase(const char* name, std::chrono::milliseconds caseLimit, std::chrono::milliseconds stepLimit)
        : clock(caseLimit), session(name), sample(sampleLayout()), mStepLimit(stepLimit)
    {}

    std::chrono::milliseconds stepLimit() const { return std::min(mStepLimit, clock.remaining()); }

    template <class Condition>
    bool screenShows(Condition condition, std::optional<std::chrono::milliseconds> limit = std::nullopt)
    {
        return screenShowsWithin(session, shot, condition, limit ? *limit : stepLimit());
    }

    // Starts the program and waits, as long as the case has left, for its window and then
    // the sample's picture (by its frame) on the canvas.
    ::testing::AssertionResult startToPicture()
    {
        session.startClient();
        if (!session.waitForViewerWindow(clock.remaining()))
            return ::testing::AssertionFailure() << "no viewer window\n" << session.clientErrors();
        if (!screenShows([&](const Screenshot& s) { return sampleFrameOn(s, sample).has_value(); }, clock.remaining()))
            return ::testing::AssertionFailure() << "no picture\n" << session.clientErrors();
        return ::testing::AssertionSuccess();
    }

    CaseClock clock;
    ProgramSession session;
    ScreenPointer pointer;
    SampleLayout sample;
    std::optional<Screenshot> shot;

private:
    std::chrono::milliseconds mStepLimit;
};

} // namespace screen_test

// ---- a floating widget on its own ----

namespace screen_test::widgets {

// Prepares the session and starts the program on the page of the floating widget `name`,
// which opens that widget alone.
inline ::testing::AssertionResult start(ProgramSession& session, const std::string& name, const ProgramStart& how = {})
{
    if (auto prepared = session.prepare(how); !prepared)
        return prepared;
    session.startClient({}, "/ZevozOdidir/widget.html?name=" + name);
    return ::testing::AssertionSuccess();
}

// The window titled `title` in a screenshot of its own, kept as `file` in the session's
// folder; nullopt while no such window is mapped.
inline std::optional<Screenshot> windowShot(ProgramSession& session, const std::string& title,
                                            const char* file = "widget.xwd")
{
    const std::string window = windowNamed(title);
    return window.empty() ? std::nullopt : takeWindowScreenshot(window, session.root() / file);
}

// A widget's context menu opens with its top left corner at the right press; its entries
// are 26 pixels high, from one pixel below its top. The middle of the entry's row:
inline int menuEntryY(int pressY, int entry) { return pressY + 1 + 26 * entry + 13; }

// Whether the menu opened at `pressX` is drawn across the entry's row at `y`: its white (or
// the hover's light grey) over most of the row, where the widgets' lists show darker greys
// and the selection's blue; the entry's black label covers the rest.
inline bool menuEntryShown(const Screenshot& shot, int pressX, int y)
{
    const auto light = [](const Rgb& p) {
        return std::min({p.r, p.g, p.b}) >= 180 && std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) <= 12;
    };
    return share(shot, Box{pressX + 10, y - 6, pressX + 130, y + 7}, light) > 0.6;
}

// How many entries the menu opened at the press shows, one below the other.
inline int menuEntriesShown(const Screenshot& shot, int pressX, int pressY)
{
    int shown = 0;
    while (shown < 8 && menuEntryShown(shot, pressX, menuEntryY(pressY, shown)))
        ++shown;
    return shown;
}

} // namespace screen_test::widgets

// ---- the effects tests' time limits ----

namespace screen_test::fx {

constexpr std::chrono::seconds kCaseLimit{600};
// A set-up of the spotted image (and of the preview's object) runs on the main thread and
// takes 15-45 s in the checked build on a loaded machine.
constexpr std::chrono::seconds kStepLimit{150};

} // namespace screen_test::fx
