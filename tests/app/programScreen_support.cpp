/*
 * Drives the real client program on a private X display and reads what it shows back off the
 * screen. A ProgramSession sets up temporary folders, the X server, a display profile and the
 * proof server, then starts the client, so prepare has to succeed before startClient and the waits
 * that follow it. ScreenPointer sends mouse and key events through XTest; pictures come back
 * through xwd and readXwd as a Screenshot, in which small detectors look for panels, dialogs,
 * buttons and text by colour and position. What the picture cannot tell is taken from the client's
 * error log, client.err, and from the calls that the proof server recorded. Waits poll such
 * conditions up to a limit, and many of them also end when the client ends, so their callers look
 * at clientRunning afterwards.
 */
#include "app/programScreen.h"

#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/HandyServices.h"
#include "platform/x11screens/x11Gamma.h"
#include "qor_2D/Bitmap.h"
#include "qor_overdraw/qor_uihelpers.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_viewer/QORImageProvider.h"
#include "support/clipboardTestSupport.h"
#include "support/rgbProfiles.h"
#include "support/waitUntil.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <fstream>
#include <sstream>
#include <lcms2.h>
#include <regex>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace screen_test {

// Runs a piece of Python with the proof server's folder at the front of its import path, so the
// piece can import the server's own modules. That folder is sys.argv[1], so the caller's args
// begin at sys.argv[2]. Bytecode writing is switched off to keep cache folders out of the tree.
// Standard output alone is returned: a script that fails early shows as short or empty text, not
// as an error.
std::string proofServerPython(const std::string& program, const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {"/usr/bin/python3", "-c",
                                     "import sys; sys.dont_write_bytecode = True; sys.path.insert(0, sys.argv[1]);" +
                                         program,
                                     (lumivane_test::testDataDir().parent_path() / "proofserver").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return lumivane_test::runProcess(argv).out;
}

// Asks the server's own sample module for the picture's size and patches, so the tests and the
// server cannot disagree on them. The first printed line is width and height; each further line
// has nine fields: name, four inks, then x, y, width and height. Spaces in names become
// underscores because the fields are split at white space below: a patch called "a b" arrives as
// "a_b". Empty output gives a layout without patches, which prepareSample catches by its count.
SampleLayout sampleLayout()
{
    const std::string out =
        proofServerPython("import sample;"
                          "print(sample.IMAGE_WIDTH, sample.IMAGE_HEIGHT);"
                          "[print(n.replace(' ', '_'), *c, *r) for n, c, r in sample.patch_rects()]");
    SampleLayout layout;
    std::istringstream in(out);
    in >> layout.width >> layout.height;
    SamplePatch patch;
    // The inks are read as ints first: extracting straight into a uint8_t would take one character
    // of the text, so "70" would come in as the character '7'.
    int c, m, y, k;
    while (in >> patch.name >> c >> m >> y >> k >> patch.x >> patch.y >> patch.width >> patch.height) {
        const int inks[4] = {c, m, y, k};
        for (int i = 0; i < 4; ++i)
            patch.cmyk[i] = static_cast<uint8_t>(inks[i]);
        layout.patches.push_back(patch);
    }
    return layout;
}

// Builds the display profile in memory and returns its bytes, or an empty vector when the profile
// could not be made. The gamma 563/256 is 2.19921875, which the 8.8 fixed-point gamma of an ICC
// version 2 curve holds exactly, so no rounding separates this profile from what is computed with
// it.
std::vector<uint8_t> wideGamutDisplayProfile()
{
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsHPROFILE profile = lumivane_test::gammaRGBProfile(lumivane_test::kD65White, primaries, 563.0 / 256.0);
    if (!profile)
        return {};
    // Version and description have to be set before profileBytes turns the profile into bytes, or
    // the bytes would lack them.
    cmsSetProfileVersion(profile, 2.1);
    lumivane_test::describeProfile(profile, "Wide gamut test display");
    return lumivane_test::profileBytes(profile);
}

// Writes a profile with the same white as wideGamutDisplayProfile but a less saturated green
// (0.30, 0.60 against 0.21, 0.71), and with the caller's gamma. When no bytes could be made it
// returns before the file is opened, so an existing file is neither truncated nor replaced by an
// empty one.
bool writeRgbProfile(const fs::path& file, double gamma)
{
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    const std::vector<uint8_t> bytes =
        lumivane_test::profileBytes(lumivane_test::gammaRGBProfile(lumivane_test::kD65White, primaries, gamma));
    if (bytes.empty())
        return false;
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

namespace {

// Puts four bytes together, most significant first, whatever the byte order of the machine. The
// bytes are read as unsigned char, since a plain char of 0x80 or more could be negative and spread
// ones over the upper bits. Nothing is checked here: at + 4 must lie within the text, which
// readXwd ensures for its header fields by its minimum size.
uint32_t bigEndian32(const std::string& bytes, size_t at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Counts the zero bits below a mask's lowest set bit, which is how far a masked channel has to be
// moved down: 0xff0000 gives 16, 0xff00 gives 8, 0xff gives 0. The test for a non-zero mask makes
// an empty mask give 0 instead of looping for ever.
int maskShift(uint32_t mask)
{
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

} // namespace

// Tells the sample picture's frame by a dark and nearly neutral colour: every channel under 110
// and less than 30 between the highest and the lowest. So 60, 60, 70 passes, while 100, 60, 60
// fails on its spread of 40.
bool isSampleFrame(const Rgb& p)
{
    const int high = std::max(p.r, std::max(p.g, p.b)), low = std::min(p.r, std::min(p.g, p.b));
    return high < 110 && high - low < 30;
}

// An explicit instantiation: the code of findFrame for a plain function pointer such as
// isSampleFrame is emitted in this translation unit, whether or not it is called here. The
// parameter list has to match the template's declaration exactly, so a change there must be made
// here too.
template std::optional<Box> findFrame<bool (*)(const Rgb&)>(const Screenshot&, bool (*)(const Rgb&), double, int, int,
                                                            const std::optional<Box>&);

// Turns an xwd dump into rows of RGB pixels, top row first. Every header number is a 32-bit
// big-endian value, whatever the byte order of the pixels. A dump that is cut short, of another
// version, not in Z format, not of 24 or 32 bits a pixel, or of no or an implausible size gives
// nullopt, so callers simply take another screenshot at the next poll.
std::optional<Screenshot> readXwd(const std::string& bytes)
{
    // The fixed part of the header is 100 bytes long; the last field read below ends at byte 80,
    // so after this test none of the header reads can run past the text.
    if (bytes.size() < 100)
        return std::nullopt;
    const uint32_t headerSize = bigEndian32(bytes, 0), version = bigEndian32(bytes, 4), format = bigEndian32(bytes, 8);
    const uint32_t width = bigEndian32(bytes, 16), height = bigEndian32(bytes, 20);
    const uint32_t byteOrder = bigEndian32(bytes, 28), bitsPerPixel = bigEndian32(bytes, 44);
    const uint32_t bytesPerLine = bigEndian32(bytes, 48);
    const uint32_t masks[3] = {bigEndian32(bytes, 56), bigEndian32(bytes, 60), bigEndian32(bytes, 64)};
    const uint32_t colours = bigEndian32(bytes, 76);
    // A depth-24 screen keeps its pixels in 32-bit units (bits per pixel 32); while windows
    // of another visual are up (the program's text-input window), xwd composes the root's
    // dump from them and packs each pixel in three bytes (bits per pixel 24), the lines
    // still padded to their full length. Read at the wrong step, such a dump squeezes the
    // screen into its left three quarters.
    const uint32_t step = bitsPerPixel / 8;
    // The order of the tests matters: width is known to be at most 16384 before it is multiplied,
    // so width * step stays at or below 65536 and cannot overflow 32 bits. A line may be longer
    // than its pixels but not shorter: 1280 pixels need at least 5120 bytes at 32 bits each and
    // 3840 at 24.
    if (version != 7 || format != 2 || (bitsPerPixel != 24 && bitsPerPixel != 32) || width == 0 || height == 0 ||
        width > 16384 || height > 16384 || bytesPerLine < width * step)
        return std::nullopt;
    // The pixels follow the header, whose stated size includes the window's name, and the colour
    // table of 12 bytes an entry. A header of 107 bytes with 256 colours puts the first pixel at
    // 107 + 3072 = 3179.
    const size_t start = size_t(headerSize) + size_t(colours) * 12;
    // Widened to size_t before multiplying, so a large dump cannot wrap round and pass. From here
    // on the loops index the text without further checks, because each line is known to be there
    // in full.
    if (bytes.size() < start + size_t(bytesPerLine) * height)
        return std::nullopt;
    Screenshot shot;
    shot.width = int(width);
    shot.height = int(height);
    shot.pixels.resize(size_t(width) * height);
    const int shifts[3] = {maskShift(masks[0]), maskShift(masks[1]), maskShift(masks[2])};
    if (step == 4 && byteOrder == 0 && masks[0] == 0xff0000 && masks[1] == 0xff00 && masks[2] == 0xff) {
        // The usual dump (Xvfb's depth-24 screen): blue, green, red and a pad byte a pixel,
        // read a line at a time, since every wait of the tests reads many of them.
        for (uint32_t y = 0; y < height; ++y) {
            const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + start + size_t(y) * bytesPerLine);
            Rgb* out = shot.pixels.data() + size_t(y) * width;
            for (uint32_t x = 0; x < width; ++x, p += 4)
                out[x] = {p[2], p[1], p[0]};
        }
        return shot;
    }
    // The general way, for any byte order, masks or step: each pixel is put together as one number
    // and its channels are cut out with the masks. Lines are found by bytesPerLine and not by
    // width * step, since a dump of three bytes a pixel still has its lines padded.
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + start + size_t(y) * bytesPerLine +
                                                                   size_t(x) * step);
            // With the low byte first, the three bytes 0x10 0x20 0x30 become 0x302010, and a red
            // mask of 0xff0000 then yields 0x30. With the high byte first the same bytes become
            // 0x102030 and red is 0x10. The shift counts from step, so it holds for three bytes as
            // well as for four.
            uint32_t v = 0;
            for (uint32_t i = 0; i < step; ++i)
                v |= byteOrder == 0 ? uint32_t(p[i]) << (8 * i) : uint32_t(p[i]) << (8 * (step - 1 - i));
            uint8_t c[3];
            for (int i = 0; i < 3; ++i)
                c[i] = static_cast<uint8_t>((v & masks[i]) >> shifts[i]);
            shot.pixels[size_t(y) * width + x] = {c[0], c[1], c[2]};
        }
    }
    return shot;
}

// Finds a window by its whole title in xwininfo's tree and returns its id as the hexadecimal text
// printed there, the form the ScreenPointer methods take. The first matching line wins; without
// one the result is empty.
std::string windowNamed(const std::string& name)
{
    std::string window;
    const auto tree = lumivane_test::runProcess({"/usr/bin/xwininfo", "-root", "-tree"});
    std::istringstream lines(tree.out);
    // The quotes and the colon are part of the pattern, so that a search for "Open" does not stop
    // at a window titled "Open File".
    const std::string quoted = "\"" + name + "\":";
    for (std::string line; std::getline(lines, line);)
        if (line.find(quoted) != std::string::npos) {
            std::istringstream words(line);
            words >> window;
            break;
        }
    return window;
}

namespace {

// A window of the program may close between the moment a test names it and the request
// about it (the program recreates a panel, or ends): the request then fails, as its
// caller expects, instead of Xlib's default handler ending the test program.
int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

} // namespace

// Connects to the display on the first call and keeps the answer, a failure included: later calls
// do not try again. It must therefore not be called before the private X server is up, which is
// why prepareWithPointer and openViewer ask for it after the session's prepare. The other methods
// call it before they touch mDisplay.
bool ScreenPointer::ok()
{
    if (!mOpened) {
        mOpened = true;
        // Xlib's error handler belongs to the whole process, so this one also covers connections
        // opened elsewhere in the test program, such as those of raiseWindow and openXTestInput.
        XSetErrorHandler(ignoreXErrors);
        mDisplay = XOpenDisplay(nullptr);
        int event = 0, error = 0, major = 0, minor = 0;
        // A display without the XTest extension counts as not ok, since no input could be sent;
        // mDisplay stays set all the same, so that the destructor closes it.
        mOk = mDisplay && XTestQueryExtension(mDisplay, &event, &error, &major, &minor);
    }
    return mOk;
}

ScreenPointer::~ScreenPointer()
{
    if (mDisplay)
        XCloseDisplay(mDisplay);
}

// Reads the clipboard as another program would, by asking its owner to convert the selection. That
// takes a window to receive the answer: a window of one pixel, made at the first use, kept for
// later calls and not mapped here, so it does not show in screenshots. It goes with the connection
// when the destructor closes it.
std::string ScreenPointer::clipboardText()
{
    if (!ok())
        return "<no answer>";
    if (!mRequestor)
        mRequestor = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), 0, 0, 1, 1, 0, 0, 0);
    // The program answers in its own loop: this side only waits for the notice.
    return lumivane_test::clipboardText(mDisplay, Window(mRequestor), "LUMIVANE_TEST", lumivane_test::ShortPause{});
}

// Gives a window's size and the place of its top left corner on the root window. The corner is
// translated to the root because the attributes' own x and y count from the parent. The id is
// hexadecimal text with or without 0x; an empty text parses as 0 and gives nullopt, as does a
// window that has closed in the meantime.
std::optional<ScreenPointer::Geometry> ScreenPointer::geometry(const std::string& window)
{
    const Window id = Window(std::strtoul(window.c_str(), nullptr, 16));
    XWindowAttributes attributes;
    Window child;
    Geometry g;
    // ok() has to stand first, since it is what sets mDisplay for the calls after it.
    if (!ok() || !id || !XGetWindowAttributes(mDisplay, id, &attributes) ||
        !XTranslateCoordinates(mDisplay, id, DefaultRootWindow(mDisplay), 0, 0, &g.x, &g.y, &child))
        return std::nullopt;
    g.width = attributes.width;
    g.height = attributes.height;
    return g;
}

// Moves the pointer to a point counted from the window's corner. The window is asked for its place
// each time, so one that has moved is still hit: at 100, 50 on the screen, the point 10, 20
// becomes 110, 70. XSync returns once the server has taken the event, which does not mean that the
// program has handled it.
bool ScreenPointer::moveTo(const std::string& window, int x, int y)
{
    const auto g = geometry(window);
    if (!g)
        return false;
    XTestFakeMotionEvent(mDisplay, -1, g->x + x, g->y + y, CurrentTime);
    XSync(mDisplay, False);
    return true;
}

// Presses and releases with no pause between. XTest acts at the pointer's place, not on the named
// window: whatever lies on top there gets the click, so a window that may be covered is raised
// first, as answerQuestion does. True means that the events were sent; their effect has to be
// looked for on the screen or in the log.
bool ScreenPointer::click(const std::string& window, int x, int y, unsigned button)
{
    if (!moveTo(window, x, y))
        return false;
    XTestFakeButtonEvent(mDisplay, button, True, CurrentTime);
    XTestFakeButtonEvent(mDisplay, button, False, CurrentTime);
    XSync(mDisplay, False);
    return true;
}

// One half of a click, for drags. A call with down true needs a later one with down false and the
// same button, or the button stays held for all the input that follows.
bool ScreenPointer::press(const std::string& window, int x, int y, bool down, unsigned button)
{
    if (!moveTo(window, x, y))
        return false;
    XTestFakeButtonEvent(mDisplay, button, down ? True : False, CurrentTime);
    XSync(mDisplay, False);
    return true;
}

namespace {
// Writes an id the way xwininfo prints it, so ids from Xlib calls can be compared as text with
// each other and passed back into the methods that parse hexadecimal.
std::string windowName(Window id)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(id));
    return text;
}
} // namespace

// Gives the window that receives the keys. No focus and PointerRoot, where the focus follows the
// pointer, both come back as an empty text, since neither names a window.
std::string ScreenPointer::focusWindow()
{
    Window focused = None;
    int revert = 0;
    if (!ok())
        return {};
    XGetInputFocus(mDisplay, &focused, &revert);
    return focused == None || focused == PointerRoot ? std::string() : windowName(focused);
}

// Gives the root's direct child under the pointer: a window nested deeper is reported as its
// top-level ancestor. The result is empty over the bare root.
std::string ScreenPointer::windowUnderPointer()
{
    Window root = None, child = None;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    if (!ok() || !XQueryPointer(mDisplay, DefaultRootWindow(mDisplay), &root, &child, &rootX, &rootY, &x, &y, &mask))
        return {};
    return child == None ? std::string() : windowName(child);
}

// Waits until the keyboard belongs to a text-input window lying over the field, and returns that
// window. The caller has to put the pointer on the field first, as NotesPanel::type does. The
// window must be under the pointer, narrower than the outer window and focused: keys sent before
// all three hold would go to the outer window. An empty text means the limit passed.
std::string ScreenPointer::waitForTextInput(const std::string& window, std::chrono::milliseconds limit)
{
    const auto outer = geometry(window);
    if (!outer)
        return {};
    std::string input;
    const auto found = [&] {
        input = windowUnderPointer();
        const auto g = input.empty() ? std::nullopt : geometry(input);
        return g && g->width < outer->width && focusWindow() == input;
    };
    return shell_test::waitUntil(found, limit) ? input : std::string();
}

// Paints a box of a window blue from outside and then asks the program to redraw it. If the blue
// goes, the program repainted that area; if it stays, it did not. The box is in the window's own
// coordinates, and an empty box is refused.
bool ScreenPointer::markForRedraw(const std::string& window, const Box& box)
{
    const Window id = Window(std::strtoul(window.c_str(), nullptr, 16));
    if (!ok() || !id || box.width() <= 0 || box.height() <= 0)
        return false;
    XGCValues values;
    values.foreground = 0x0000ff; // pure blue on the true-colour screen
    const GC gc = XCreateGC(mDisplay, id, GCForeground, &values);
    XFillRectangle(mDisplay, id, gc, box.left, box.top, unsigned(box.width()), unsigned(box.height()));
    XFreeGC(mDisplay, gc);
    // An expose of the box, as an uncovered window gets, without clearing the blue.
    XEvent expose{};
    // The event's width and height come from the box, whose right and bottom edges are exclusive:
    // a box from 10 to 30 exposes 20 columns, the same ones that were filled.
    expose.xexpose.type = Expose;
    expose.xexpose.window = id;
    expose.xexpose.x = box.left;
    expose.xexpose.y = box.top;
    expose.xexpose.width = box.width();
    expose.xexpose.height = box.height();
    // Requests of one connection are carried out in order, so the fill is on the screen before the
    // program can see the expose: its redraw goes over the blue and not under it.
    XSendEvent(mDisplay, id, False, ExposureMask, &expose);
    XSync(mDisplay, False);
    return true;
}

// Asks for the keyboard focus to go to the window. True means the request was sent: if the server
// refuses it, as for a window that is not viewable, the error goes to the ignoring handler. A
// caller that must be sure compares focusWindow afterwards, as waitForTextInput does.
bool ScreenPointer::focus(const std::string& window)
{
    const Window id = Window(std::strtoul(window.c_str(), nullptr, 16));
    if (!ok() || !id)
        return false;
    XSetInputFocus(mDisplay, id, RevertToParent, CurrentTime);
    XSync(mDisplay, False);
    return true;
}

// Sends the message a window manager sends when its close button is pressed, so the program goes
// through its own closing path, questions included, and is not killed. The answer tells whether
// the event went out, not whether the window closed.
bool ScreenPointer::askToClose(const std::string& window)
{
    const Window id = Window(std::strtoul(window.c_str(), nullptr, 16));
    if (!ok() || !id)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = id;
    event.xclient.message_type = XInternAtom(mDisplay, "WM_PROTOCOLS", False);
    // Format 32 makes Xlib take the payload from data.l, where the first entry names the protocol
    // and the second carries the time.
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(mDisplay, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(mDisplay, id, False, NoEventMask, &event) != 0;
    XSync(mDisplay, False);
    return sent;
}

// Types a text as real key strokes, in two passes: first every character is matched to a key, then
// the keys are sent. A character that the keyboard map lacks thus fails the call before anything
// has been typed, and no half text is left in the field. The keys go to the window with the focus.
// An empty text sends nothing and succeeds.
bool ScreenPointer::type(const std::string& text)
{
    if (!ok())
        return false;
    struct Key {
        KeyCode code;
        bool shifted;
    };
    std::vector<Key> keys;
    for (const char c : text) {
        // Printable ASCII keysyms are the characters' own codes.
        const KeySym symbol = c == '\n' ? XK_Return : c == '\b' ? XK_BackSpace : KeySym(static_cast<unsigned char>(c));
        const KeyCode code = XKeysymToKeycode(mDisplay, symbol);
        if (!code)
            return false;
        // The keysym is looked for on the key's first two levels. 'a' is on level 0 and needs no
        // shift; 'A' comes back with the same keycode but on level 1, so the key is marked
        // shifted. A symbol that needs some other modifier is on neither level and fails the call.
        if (XkbKeycodeToKeysym(mDisplay, code, 0, 0) == symbol)
            keys.push_back({code, false});
        else if (XkbKeycodeToKeysym(mDisplay, code, 0, 1) == symbol)
            keys.push_back({code, true});
        else
            return false;
    }
    // A missing shift key matters only if some character of the text needs it, so a plain
    // lower-case text can be typed without one.
    const KeyCode shift = XKeysymToKeycode(mDisplay, XK_Shift_L);
    if (!shift && std::any_of(keys.begin(), keys.end(), [](const Key& k) { return k.shifted; }))
        return false;
    // Shift goes down and up around each key that needs it and is not held over a stretch of
    // capitals, so no key without the mark is ever sent while it is down.
    for (const Key& key : keys) {
        if (key.shifted)
            XTestFakeKeyEvent(mDisplay, shift, True, CurrentTime);
        XTestFakeKeyEvent(mDisplay, key.code, True, CurrentTime);
        XTestFakeKeyEvent(mDisplay, key.code, False, CurrentTime);
        if (key.shifted)
            XTestFakeKeyEvent(mDisplay, shift, False, CurrentTime);
    }
    XSync(mDisplay, False);
    return true;
}

std::optional<Screenshot> takeScreenshot(const fs::path& file) { return takeWindowScreenshot(viewerWindow(), file); }

// Takes a picture of one window with xwd, or of the whole screen when the window's name is empty.
// takeScreenshot passes the viewer's window, so before that window exists its shots show the root,
// in root coordinates. The dump stays in the file afterwards, which is how a failed case can keep
// its last picture.
std::optional<Screenshot> takeWindowScreenshot(const std::string& window, const fs::path& file)
{
    const auto run = lumivane_test::runProcess(
        window.empty() ? std::vector<std::string>{"/usr/bin/xwd", "-root", "-silent", "-out", file.string()}
                       : std::vector<std::string>{"/usr/bin/xwd", "-id", window, "-silent", "-out", file.string()});
    // xwd fails when the window closed after it was named. That is an ordinary result here:
    // pollers treat nullopt as not yet and try again.
    if (run.exitStatus != 0)
        return std::nullopt;
    return readXwd(lumivane_test::readFile(file));
}

// Averages the middle half of a box in each direction, so that blended edge pixels and a rounding
// error of a pixel do not spoil the colour: of a box from 200 to 300 the columns 225 to 274 are
// read. The result counts as flat when every pixel read is within 4 levels of the mean in each
// channel. The box must lie within the shot.
Sample sampleMiddle(const Screenshot& shot, const Box& box)
{
    const int left = box.left + box.width() / 4, right = box.right - box.width() / 4;
    const int top = box.top + box.height() / 4, bottom = box.bottom - box.height() / 4;
    Sample s;
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const Rgb& p = shot.at(x, y);
            s.r += p.r;
            s.g += p.g;
            s.b += p.b;
            ++n;
        }
    // An empty box has no mean; the division is skipped, and the sample is returned before flat is
    // set to true.
    if (n == 0)
        return s;
    s.r /= n;
    s.g /= n;
    s.b /= n;
    s.flat = true;
    // A second pass is needed because each pixel is compared with the finished mean, which is not
    // known before the first pass ends.
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const Rgb& p = shot.at(x, y);
            if (std::abs(p.r - s.r) > 4 || std::abs(p.g - s.g) > 4 || std::abs(p.b - s.b) > 4)
                s.flat = false;
        }
    return s;
}

// Maps a rectangle of the original picture to the place where the shot shows it. The scale comes
// from the widths alone and serves both directions, so the picture must be shown in its own
// proportions. The corners are rounded, not the sizes, so neighbouring patches share an edge: at a
// scale of 0.8 a patch from 101 to 201 covers 81 to 161, and the next one begins at 161.
Box patchBox(const Box& image, int imageWidth, int x, int y, int width, int height)
{
    const double scale = double(image.width()) / imageWidth;
    return Box{image.left + int(std::lround(x * scale)), image.top + int(std::lround(y * scale)),
               image.left + int(std::lround((x + width) * scale)), image.top + int(std::lround((y + height) * scale))};
}

// Opens the proof's CMYK profile from its file and the display's from memory, and builds from them
// the transform that predicts the colours on the screen and the converter from those colours to
// Lab. If either profile fails to open, neither is built; displayRgb and lab use them without a
// check, so they may be called only after both profiles opened.
Colorimetry::Colorimetry(const std::string& proofProfile, const std::vector<uint8_t>& display)
{
    mProof = cmsOpenProfileFromFile(proofProfile.c_str(), "r");
    mDisplay = cmsOpenProfileFromMem(display.data(), static_cast<cmsUInt32Number>(display.size()));
    if (mProof && mDisplay) {
        mToDisplay = cmsCreateTransform(mProof, TYPE_CMYK_8, mDisplay, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
        mToLab = std::make_unique<lumivane_test::LabOracle>(mDisplay, TYPE_RGB_DBL);
    }
}

// The transform goes before the profiles it was made from. Each handle is tested first, as the
// constructor may have got only part of the way.
Colorimetry::~Colorimetry()
{
    if (mToDisplay)
        cmsDeleteTransform(mToDisplay);
    for (cmsHPROFILE p : {mProof, mDisplay})
        if (p)
            cmsCloseProfile(p);
}

// Predicts what the display shows for an ink mixture, with 255 as full ink. The prediction uses
// relative colorimetric intent and no black point compensation, so a program that renders
// otherwise will differ from it, most of all in dark colours.
Rgb Colorimetry::displayRgb(const uint8_t cmyk[4]) const
{
    uint8_t out[3] = {0, 0, 0};
    cmsDoTransform(mToDisplay, cmyk, out, 1);
    return {out[0], out[1], out[2]};
}

// Takes levels from 0 to 255, fractions included, so that the means of sampleMiddle can be passed
// unrounded; they are scaled to the range 0 to 1 that the converter's input format uses.
cmsCIELab Colorimetry::lab(double r, double g, double b) const
{
    const double rgb[3] = {r / 255.0, g / 255.0, b / 255.0};
    return mToLab->lab(rgb);
}

// Reads one area of the picture and rates it against the expected colour. Both colours go through
// the same display profile to Lab before they are compared, so the difference is one an observer
// in front of that display would see, and not a distance between RGB numbers. The position and
// size are in pixels of the original picture, whose width is imageWidth.
AreaReading readArea(const Screenshot& shot, const Box& image, int imageWidth, const Colorimetry& colours,
                     const std::string& name, const Rgb& expected, int x, int y, int width, int height)
{
    AreaReading reading{name, expected, sampleMiddle(shot, patchBox(image, imageWidth, x, y, width, height))};
    const cmsCIELab want = colours.lab(expected.r, expected.g, expected.b);
    const cmsCIELab got = colours.lab(reading.shown.r, reading.shown.g, reading.shown.b);
    reading.deltaE = lumivane_test::deltaE2000(want, got);
    return reading;
}

// Prints every reading, good or bad, and then checks it. The checks do not end the function, so
// one run shows how all areas came out; the trace names the area in a failure's message. An area
// must be even and within a dE2000 of 2.0.
void expectAreasShown(const std::vector<AreaReading>& readings)
{
    for (const AreaReading& r : readings) {
        SCOPED_TRACE(r.name);
        std::printf("%-12s expected %3d %3d %3d shown %5.1f %5.1f %5.1f dE2000 %.2f%s\n", r.name.c_str(), r.expected.r,
                    r.expected.g, r.expected.b, r.shown.r, r.shown.g, r.shown.b, r.deltaE,
                    r.shown.flat ? "" : " (not flat)");
        EXPECT_TRUE(r.shown.flat);
        EXPECT_LE(r.deltaE, 2.0);
    }
}

// Only stores the name, under which a failed case's screenshot and log are kept. All that can fail
// is done in prepare, which can hand its reason back to the test.
ProgramSession::ProgramSession(std::string name) : mName(std::move(name)) {}

::testing::AssertionResult ProgramSession::prepare(const ProgramStart& how)
{
    // The temporary roots come first: what follows writes its files under them, and the destructor
    // unsets their environment variables again.
    shell_test::useTemporaryRoots(root());
    mXServer = std::make_unique<lumivane_test::PrivateXvfb>();
    if (!mXServer->ok())
        return ::testing::AssertionFailure() << "no X display: " << mXServer->error();

    // The profile has to be on the root window before the client starts. The copy in the profiles
    // folder is a separate choice, for cases in which the profile is also to be found as a file.
    // An empty profile leaves the display without one.
    if (!how.displayProfile.empty()) {
        if (how.profileAlsoInUserFolder)
            std::ofstream(commonFolders::getSystemProfilesFolder() + "WideGamutDisplay.icc", std::ios::binary)
                .write(reinterpret_cast<const char*>(how.displayProfile.data()),
                       std::streamsize(how.displayProfile.size()));
        if (!x11screens::setScreenIccProfile(0, how.displayProfile))
            return ::testing::AssertionFailure() << "the display profile could not be put on the root window";
        // Set only after the property has been written, so that the destructor removes no profile
        // that this session did not put there.
        mProfileSet = true;
    }
    if (how.forceCPU)
        std::ofstream(commonFolders::getSharedSupportPath("CPU.txt", true)) << "1";
    // Writes the client's own settings file, so that it starts with the wanted panel open and
    // locked. It has to be there before startClient; the folder is made first, because opening a
    // file does not create it.
    if (!how.lockedPanel.empty()) {
        const fs::path configs = root() / "data" / "lumivane" / "RUV" / "Configs";
        fs::create_directories(configs);
        std::ofstream(configs / "viewer.cfg")
            << "viewerState:panelSelected=" << how.lockedPanel << "\nviewerState:panelLocked=1\n";
    }
    fs::create_directories(root() / "server");
    mServer = std::make_unique<shell_test::ProofServer>((root() / "server").string());
    if (!mServer->ready())
        return ::testing::AssertionFailure() << "the test proof server did not start\n"
                                             << shell_test::readText((root() / "server" / "server.log").string());
    // The configuration is posted before any client runs, so that the server's first answers
    // already follow it.
    if (!how.serverConfig.empty())
        mServer->post("/__test/config", how.serverConfig);
    return ::testing::AssertionSuccess();
}

// Ends the session in an order that matters. The client is asked to quit, and its log is read once
// it has gone, since the leak report is written on the way out. Then the evidence of a failure is
// copied. Only after that go the client, the server, the profile, while the X server still runs,
// the X server itself and the environment. A failure added here still counts for the test that
// owns the session.
ProgramSession::~ProgramSession()
{
    if (mClient && mClient->running()) {
        // The program quits on SIGTERM as on its own Quit, and the leak checker looks over
        // it as it exits (slowly under the sanitizer: the whole heap is scanned).
        mClient->signal(SIGTERM);
        // A result of -1 is not taken alone as a timeout: running() has to confirm that the
        // program is still there. It is then killed, and since a killed program writes no leak
        // report, the failure says that the leaks were not checked.
        if (mClient->wait(60s) == -1 && mClient->running()) {
            ADD_FAILURE() << "the program did not quit within 60 s of SIGTERM; its leaks were not checked";
            mClient->signal(SIGKILL);
            mClient->wait(5s);
        }
    }
    if (mClient) {
        const std::string errors = shell_test::readText((root() / "client.err").string());
        const size_t leak = errors.find("ERROR: LeakSanitizer");
        if (leak != std::string::npos)
            ADD_FAILURE() << "the program leaked (leaks of system libraries are suppressed by "
                             "tests/data/lsan-system-libs.supp):\n"
                          << errors.substr(leak, 12000);
        // A scan that crashed has checked nothing: the program's leaks went unseen.
        const size_t scanFailed = errors.find("LeakSanitizer has encountered a fatal error");
        if (scanFailed != std::string::npos)
            ADD_FAILURE() << "the leak checker's exit-time scan of the program failed; its leaks were not checked:\n"
                          << errors.substr(scanFailed >= 300 ? scanFailed - 300 : 0, 1000);
    }
    // Asks for a failure anywhere in the running test, including those added just above for leaks,
    // so this has to come after the log was examined.
    if (::testing::Test::HasFailure()) {
        // A failed case leaves its last screenshot and the program's own account of what
        // it did beside the test's output, to be looked at.
        std::error_code error;
        // The copies go to the current folder under the session's name. Both use the error_code
        // form of copy_file, since a missing or unwritable file must not throw out of a
        // destructor.
        const fs::path kept = fs::current_path() / (mName + ".xwd");
        if (fs::exists(root() / "screen.xwd")) {
            fs::copy_file(root() / "screen.xwd", kept, fs::copy_options::overwrite_existing, error);
            std::printf("the last screenshot is kept in %s\n", kept.c_str());
        }
        fs::copy_file(root() / "client.err", fs::current_path() / (mName + "-client.err"),
                      fs::copy_options::overwrite_existing, error);
    }
    mClient.reset();
    mServer.reset();
    // Removing the property needs a display to talk to, so it has to precede the end of the X
    // server.
    if (mProfileSet)
        x11screens::setScreenIccProfile(0, {});
    mXServer.reset();
    for (const auto& [name, value] : shell_test::temporaryRootsEnvironment(root()))
        unsetenv(name.c_str());
}

// Starts the client on the session link that the proof server offers. With a page given, the
// server's other link is taken up to the first slash after its scheme and host, and the page is
// put behind it; the page must therefore begin with a slash. The server has to be up, so prepare
// comes first.
void ProgramSession::startClient(const std::map<std::string, std::string>& extraEnv, const std::string& page)
{
    std::string link = mServer->info("session_links_parameter");
    if (!page.empty()) {
        link = mServer->info("session_links_page");
        link = link.substr(0, link.find('/', link.find("://") + 3)) + page;
    }
    startClientOnLink(link, extraEnv);
}

// Starts the client with the link as its only argument. Its environment is built in layers: the
// shared test environment, then the settings below, then the caller's extraEnv. Its error output
// goes to client.err, the file from which the waits and checks of this program learn what it did.
void ProgramSession::startClientOnLink(const std::string& link, const std::map<std::string, std::string>& extraEnv)
{
    auto env = shell_test::clientProgramEnvironment(root());
    env["LUMIVANE_TRUST_CA_FILE"] = mServer->info("ca");
    // The program draws with the machine's own OpenGL, as a user's would: the slow
    // reference rasteriser some tests pick for themselves would keep its main loop busy
    // painting and the tile downloads waiting.
    env["GALLIUM_DRIVER"] = "";
    env["DRAW_USE_LLVM"] = "";
    // Under AddressSanitizer, unwinding every allocation the slow way deadlocks with
    // that renderer's code generator, which allocates while it holds the unwinder's lock
    // to register its frames. The leak checker runs as in the rest of the suite, with its
    // suppressions and without the thread-local interceptor (clientProgramEnvironment);
    // the session reports what it finds.
    env["ASAN_OPTIONS"] = "fast_unwind_on_malloc=1:detect_leaks=1:intercept_tls_get_addr=0";
    // The fast unwinding cannot see past glib's frames, so a leak the suppressions name by
    // library (the accessibility bridge's start-up strings, made with g_strdup) is reported
    // as glib's alone: the bridge stays out, as on a desktop without an accessibility bus.
    env["NO_AT_BRIDGE"] = "1";
    // Applied last, so that a case can override any of the settings above.
    for (const auto& [name, value] : extraEnv)
        env[name] = value;
    // The server keeps its records over the whole session, so what was recorded before this start
    // is counted now and subtracted later. Without it viewedMarkSetUp and proofLoadsApplied would
    // wait for proofs that belong to an earlier client.
    mCountsAtStart = {recordedCalls(*this, "page", "updateProofImage").size(),
                      timesAsked("S_APIGetCompleteProofXMLString")};
    mClient = std::make_unique<shell_test::BackgroundProcess>(
        std::vector<std::string>{(lumivane_test::binDir() / "lumivane-client").string(), link}, env,
        (root() / "client.err").string());
}

::testing::AssertionResult ProgramSession::waitForViewerWindow(std::chrono::milliseconds limit)
{
    // The wait also ends when the program does, so a crash is reported at once and not after the
    // whole limit. A wait that succeeded therefore does not yet mean a window, and the program has
    // to be asked for again.
    if (!shell_test::waitUntil([&] { return !viewerWindow().empty() || !clientRunning(); }, limit))
        return ::testing::AssertionFailure() << "no viewer window\n" << clientErrors();
    if (!clientRunning())
        return ::testing::AssertionFailure() << "the program ended\n" << clientErrors();
    return ::testing::AssertionSuccess();
}

// Each shot overwrites the last in screen.xwd, so the destructor finds the latest one there when
// the case has failed. Some callers take a shot for that reason alone and drop the result.
std::optional<Screenshot> ProgramSession::screenshot() { return takeScreenshot(root() / "screen.xwd"); }

// Gives the end of the log for failure messages: the last 6000 bytes behind an ellipsis, since
// what went wrong last is usually what ended the wait.
std::string ProgramSession::clientErrors() const
{
    const std::string text = shell_test::readText((mRoot.path() / "client.err").string());
    return text.size() > 6000 ? "…" + text.substr(text.size() - 6000) : text;
}

std::string ProgramSession::proofProfilePath() const { return mServer->dataDir() + "/root/Profiles/1.icc"; }

// ---- the tool bar, the print dialog and the desktop's opener ----

namespace toolbar {

namespace {
int brightest(const Rgb& p) { return std::max({p.r, p.g, p.b}); }
} // namespace

// Finds the lit glyphs on the tool bar by columns: a column is lit when some pixel between the
// bar's edges is brighter than 120. Lit columns with at most two dark ones between them make one
// run, so the parts of a glyph stay together: 10 and 13 share a run, 10 and 14 do not. A run's
// right column is its last lit one, inclusive, while toX is exclusive.
std::vector<GlyphRun> glyphRuns(const Screenshot& shot, int fromX, int toX)
{
    std::vector<GlyphRun> runs;
    const int top = shot.height - kBarHeight + 4, bottom = shot.height - 4;
    int lastLit = -10;
    for (int x = fromX; x < toX; ++x) {
        bool lit = false;
        for (int y = top; y < bottom && !lit; ++y)
            lit = brightest(shot.at(x, y)) > 120;
        if (!lit)
            continue;
        if (runs.empty() || x - lastLit > 3)
            runs.push_back({x, x});
        else
            runs.back().right = x;
        lastLit = x;
    }
    return runs;
}

namespace {

// The dialogs' strip is a neutral grey of 38, about 15 percent: the highest channel may be 33 to
// 43 and the channels at most 4 apart.
bool stripGrey(const Rgb& p)
{
    const int high = brightest(p), low = std::min({p.r, p.g, p.b});
    return high - low <= 4 && std::abs(high - 38) <= 5;
}

} // namespace

// Finds a dialog by the top left corner of its grey strip, which lies stripTop below the dialog's
// own top. The search goes row by row and returns the first match with stripTop taken off again: a
// strip found at 300, 460 with a stripTop of 400 puts the dialog at 300, 60. Starting at row
// stripTop keeps the dialog's top from being negative.
std::optional<DialogOrigin> findDialog(const Screenshot& shot, int stripTop)
{
    const int kStripTop = stripTop;
    constexpr int kWidth = 250, kRows = 30;
    // Every second pixel is enough to tell a solid strip, and halves the work of a search that
    // runs on each poll.
    const auto stripRun = [&](int x, int y) {
        for (int dx = 0; dx < kWidth; dx += 2)
            if (!stripGrey(shot.at(x + dx, y)))
                return false;
        return true;
    };
    for (int y = kStripTop; y + kRows < shot.height; ++y)
        for (int x = 0; x + kWidth < shot.width; ++x) {
            // Only a grey pixel with no grey to its left can be the corner. That fixes the x of
            // the result and throws out nearly all positions before the long row tests.
            if (!stripGrey(shot.at(x, y)) || (x > 0 && stripGrey(shot.at(x - 1, y))))
                continue;
            // Grey both here and 30 rows lower makes it a strip and not a line, and no full grey
            // run in the row above makes this its top row.
            if (stripRun(x, y) && stripRun(x, y + kRows) && !stripRun(x, y - 1))
                return DialogOrigin{x, y - kStripTop};
        }
    return std::nullopt;
}

// The mean brightness of a small square, to see a control change its picture.
int squareLevel(const Screenshot& shot, int cx, int cy)
{
    int sum = 0;
    for (int dy = -4; dy <= 4; ++dy)
        for (int dx = -4; dx <= 4; ++dx)
            sum += brightest(shot.at(cx + dx, cy + dy));
    // The square is 9 by 9 pixels, hence 81. Its centre has to be at least 4 pixels from the edges
    // of the shot.
    return sum / 81;
}

// A file that is not there yet gives no lines and no error, so a poller can call this before the
// file has been written.
std::vector<std::string> fileLines(const fs::path& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The folder under the session's root that holds the report, empty while there is none.
fs::path reportFolder(const fs::path& root)
{
    // The tree is searched while the program writes into it. The error_code forms make a folder
    // that vanishes during the walk end the search without a throw, and the next poll looks again.
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error))
        if (it->path().filename() == "print.html" && it->path().parent_path().filename() == "print")
            return it->path().parent_path();
    return {};
}

std::vector<fs::path> pictures(const fs::path& folder)
{
    std::vector<fs::path> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.path().extension() == ".jpg")
            found.push_back(entry.path());
    // A folder's entries come in no set order, so they are sorted to make results repeatable. The
    // order is that of the names as text: 10.jpg comes before 2.jpg.
    std::sort(found.begin(), found.end());
    return found;
}

// Gives the glyphs after the zoom slider, which is known as the first run more than 100 columns
// wide. Counting from the slider makes the result independent of how many glyphs stand to its
// left. Without a slider, as while the bar is still being drawn, the list is empty.
std::vector<GlyphRun> barButtonsRightOfSlider(const Screenshot& shot)
{
    if (shot.height <= kBarHeight)
        return {};
    const std::vector<GlyphRun> all = glyphRuns(shot, 0, shot.width);
    const auto slider = std::find_if(all.begin(), all.end(), [](const GlyphRun& r) { return r.right - r.left > 100; });
    if (slider == all.end())
        return {};
    return std::vector<GlyphRun>(slider + 1, all.end());
}

// Decodes a JPEG with the program's own reader into a Screenshot, so that the detectors and
// samplers made for the screen work on a printed page as well. Anything but three samples a pixel
// gives nullopt, since the copying below counts on it.
std::optional<Screenshot> jpegPicture(const fs::path& file)
{
    std::unique_ptr<QORImageProvider> jpeg(QORImageProvider::newBestProviderForFile(file.string()));
    if (!jpeg || !jpeg->initWithContentsOfFile(file.string(), 0, 0))
        return std::nullopt;
    Bitmap pixels;
    pixels.setData(jpeg->imageWidth(), jpeg->imageHeight(), jpeg->spp(), 8, nullptr, true);
    if (!jpeg->readDataForImageInto(pixels, 0, uint32_t(jpeg->imageHeight())) || pixels.samplesPerPixel != 3)
        return std::nullopt;
    Screenshot picture;
    picture.width = int(pixels.width);
    picture.height = int(pixels.height);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            // A row is found by rowBytes and not by width times three, because a bitmap's rows may
            // be padded.
            const uint8_t* p = &pixels.data[size_t(y) * size_t(pixels.rowBytes) + size_t(x) * 3];
            picture.pixels.push_back({p[0], p[1], p[2]});
        }
    return picture;
}

// Puts a small shell script named xdg-open in a folder of its own. When the program opens a file
// through it, the script appends a line with the number of arguments, a tab and the first
// argument, so a test can see what was opened and how. The log's path stands between single quotes
// in the script, so root must not contain one.
RecordingOpener::RecordingOpener(const fs::path& root) : mBin(root / "bin"), mOpened(root / "opened.txt")
{
    fs::create_directories(mBin);
    // The temporary stream is closed at the end of the statement, so the script is complete and no
    // longer open for writing when it is made executable.
    std::ofstream(mBin / "xdg-open") << "#!/bin/sh\nprintf '%s\\t%s\\n' \"$#\" \"$1\" >> '" << mOpened.string()
                                     << "'\n";
    fs::permissions(mBin / "xdg-open", fs::perms::owner_all);
}

// The recording folder goes first in the search path, ahead of the machine's own xdg-open, with
// the rest kept behind it since the program needs its other tools. The value is meant for the
// client's PATH, through the extraEnv of startClient.
std::string RecordingOpener::path() const
{
    const char* path = std::getenv("PATH");
    return mBin.string() + ":" + (path ? path : "/usr/bin:/bin");
}

// Waits for at least seven glyphs right of the slider, which means that the bar is drawn. If the
// time runs out it returns what the last shot had, so the caller has to check the count; the shot
// it judged stays in shot.
std::vector<GlyphRun> waitForBarButtons(ProgramSession& session, const CaseClock& clock,
                                        std::optional<Screenshot>& shot)
{
    std::vector<GlyphRun> right;
    screenShowsWithin(
        session, shot,
        [&](const Screenshot& s) {
            right = barButtonsRightOfSlider(s);
            return right.size() >= 7;
        },
        clock.remaining());
    return right;
}

// Polls for the dialog and presses its button once on the way. presses counts the clicks sent and
// has to be 0 on entry, or no click is made; later polls only look, however long the dialog takes.
// The click uses the last shot's height, as the bar hangs at the bottom of the window.
std::optional<DialogOrigin> openBarDialog(ProgramSession& session, ScreenPointer& pointer, const CaseClock& clock,
                                          const GlyphRun& button, int stripTop, std::optional<Screenshot>& shot,
                                          int& presses)
{
    std::optional<DialogOrigin> dialog;
    shell_test::waitUntil(
        [&] {
            shot = session.screenshot();
            // Without a picture there is nothing to judge: the wait goes on unless the program has
            // ended.
            if (!shot || !session.clientRunning())
                return !session.clientRunning();
            if ((dialog = findDialog(*shot, stripTop)))
                return true;
            if (presses == 0)
                presses += pointer.click(viewerWindow(), button.middle(), shot->height - kBarHeight / 2) ? 1 : 0;
            return false;
        },
        clock.remaining());
    // A dialog seen in the last picture of a program that has since ended is of no use, so it is
    // not returned.
    return session.clientRunning() ? dialog : std::nullopt;
}

::testing::AssertionResult printAllPages(ProgramSession& session, ScreenPointer& pointer, const CaseClock& clock,
                                         const RecordingOpener& opener, fs::path& folder)
{
    // Goes through the whole of printing: the bar's print button, the choice of all pages, PRINT,
    // then the wait for the report and the opener's call. Each step waits for the last one's
    // effect on the screen, and all share the time left on the case's clock. On success folder
    // holds the report's folder.
    std::optional<Screenshot> shot;
    const std::vector<GlyphRun> right = waitForBarButtons(session, clock, shot);
    if (right.size() < 7 || !session.clientRunning())
        return ::testing::AssertionFailure() << right.size() << " button glyphs right of the zoom slider\n"
                                             << session.clientErrors();
    // Print is the fifth glyph from the right end: of seven glyphs it is the one at index 2. The
    // test above for at least seven also keeps this subtraction from going below zero.
    const GlyphRun print = right[right.size() - 5];

    // The print button opens the dialog.
    int presses = 0;
    const std::optional<DialogOrigin> dialog =
        openBarDialog(session, pointer, clock, print, kPrintStripTop, shot, presses);
    if (!dialog)
        return ::testing::AssertionFailure()
               << "no print dialog after " << presses << " presses on print at x " << print.middle() << "\n"
               << session.clientErrors();

    // "All Files and Pages": its radio picture turns on.
    const int radioX = dialog->x + 125 + 12, radioY = dialog->y + 194 + 13;
    // Measured on the shot in which the dialog was found, before any click: the radio picture
    // counts as changed once its mean brightness is more than 20 levels away from this.
    const int offLevel = squareLevel(*shot, radioX, radioY);
    // The counter is used again for the radio's click, which is likewise made once.
    presses = 0;
    if (!shell_test::waitUntil(
            [&] {
                shot = session.screenshot();
                if (!shot || !session.clientRunning())
                    return !session.clientRunning();
                if (std::abs(squareLevel(*shot, radioX, radioY) - offLevel) > 20)
                    return true;
                if (presses == 0)
                    presses += pointer.click(viewerWindow(), radioX, radioY) ? 1 : 0;
                return false;
            },
            clock.remaining()) ||
        !session.clientRunning())
        return ::testing::AssertionFailure() << "the all-pages choice did not change at " << radioX << ", " << radioY;

    // PRINT: the report and a picture per page, then the opener with the report.
    if (!pointer.click(viewerWindow(), dialog->x + 415, dialog->y + 403))
        return ::testing::AssertionFailure() << "no viewer window for PRINT";
    // Both signs are needed: the report file can be there before the program hands it to the
    // opener, and ending the session between the two would lose the call.
    const bool done = shell_test::waitUntil(
        [&] {
            folder = reportFolder(session.root());
            return (!folder.empty() && !opener.calls().empty()) || !session.clientRunning();
        },
        clock.remaining());
    // Taken for the file it leaves, so that a failure below keeps a picture of this moment.
    session.screenshot();
    if (!done || !session.clientRunning())
        return ::testing::AssertionFailure() << "no report folder (" << folder << ") and opener call\n"
                                             << session.clientErrors();
    return ::testing::AssertionSuccess();
}

} // namespace toolbar

namespace fx {

namespace {
// Counts matches that do not overlap: the search goes on behind each match, so "aaa" holds "aa"
// once. The text looked for must not be empty, since the search would then stay where it is and
// the loop would not end.
size_t occurrences(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}
} // namespace

::testing::AssertionResult chooseEnvironment(ProgramSession& session, ScreenPointer& pointer, const CaseClock& clock,
                                             const Screenshot& lit, int item)
{
    // The log is read again at each call, because the program goes on writing to it. Progress is
    // told by comparing counts with one taken before the click, as the log is not emptied between
    // the steps.
    const auto errors = [&] { return shell_test::readText((session.root() / "client.err").string()); };
    // No step may use more than its own share, nor more than the case has left.
    const auto limit = [&](std::chrono::milliseconds most) { return std::min(most, clock.remaining()); };
    const std::string window = viewerWindow();
    // The positions are counted from the window's right edge. lit is a shot with the list closed:
    // it gives the width here and is what the open list is compared with below.
    const int comboX = lit.width - kComboLeft + kComboWidth / 2, comboY = kTop + kEnvironmentRow + 10;
    // The list open: its three items drawn below the list's box, where the rows under it
    // were.
    const Box items{lit.width - kComboLeft, comboY + 11, lit.width - kComboLeft + kComboWidth,
                    comboY + 11 + 3 * kItemHeight};
    // Tested before the name is looked up: kEnvironments[item] is read just below and in the
    // failure's message.
    if (item < 0 || size_t(item) >= std::size(kEnvironments))
        return ::testing::AssertionFailure() << "no environment at " << item << " of the list";
    // A frame drawn with the chosen environment. The program loads one on its own too (a note's
    // snapshot shown again after it was saved), which must not pass for the choice.
    const std::string drawnLine = std::string(kEnvironmentDrawn) + kEnvironments[item] + " drawn";
    const size_t drawnBefore = occurrences(errors(), drawnLine);
    const auto drawn = [&] { return occurrences(errors(), drawnLine) > drawnBefore; };
    // Opened and chosen again, a few rounds at most, until the chosen one is drawn: a press
    // the busy program did not see, or a load of another environment, is made good by the
    // next round. A load holds the main thread long after it began, so a round waits for the
    // frame after the load it saw begin before it looks at what was drawn.
    int rounds = 0, opened = 0, loads = 0;
    for (; rounds < 3 && !drawn() && session.clientRunning() && clock.remaining() > 0s; ++rounds) {
        // Counted anew in each round and before the first click, so that a load begun by the last
        // round cannot pass for this one's.
        const size_t loadsBefore = occurrences(errors(), kEnvironmentLoad);
        if (!pointer.click(window, comboX, comboY))
            break;
        const bool listOpen = shell_test::waitUntil(
            [&] {
                // The list counts as open once more than a fifth of the area that its items cover
                // looks different from the closed picture.
                const auto shot = session.screenshot();
                return (shot && changedShare(lit, *shot, items) > 0.2) || !session.clientRunning();
            },
            limit(30s));
        if (!listOpen || !session.clientRunning())
            continue;
        ++opened;
        // From the label's middle, 10 down to its lower edge, 1 for the list's border, then whole
        // items and half of one: item 0 is clicked at comboY + 11 + kItemHeight / 2, item 2 two
        // item heights lower.
        if (!pointer.click(window, comboX, comboY + 10 + 1 + item * kItemHeight + kItemHeight / 2))
            break;
        const bool loading = shell_test::waitUntil(
            [&] { return occurrences(errors(), kEnvironmentLoad) > loadsBefore || !session.clientRunning(); },
            limit(60s));
        if (!loading || !session.clientRunning())
            continue;
        ++loads;
        shell_test::waitUntil(
            [&] {
                const std::string text = errors();
                // Looks from the latest load on. A frame drawn after it ends the wait whichever
                // environment it shows; if it was not the chosen one, the next round opens the
                // list again.
                const size_t load = text.rfind(kEnvironmentLoad);
                return drawn() || text.find(kEnvironmentDrawn, load) != std::string::npos || !session.clientRunning();
            },
            clock.remaining());
    }
    // What counts is a new frame with the chosen environment, not the way the loop ended: the
    // frame may have come while a later round was giving up.
    if (drawn() && session.clientRunning())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no frame drawn with \"" << kEnvironments[item] << "\" after " << rounds
                                         << " rounds, the list open in " << opened << ", " << loads << " loads begun\n"
                                         << session.clientErrors();
}

::testing::AssertionResult openPreview(ProgramSession& session, ScreenPointer& pointer, const Screenshot& flat,
                                       std::chrono::milliseconds limit)
{
    const std::optional<GlyphRun> button = effectsButton(flat);
    if (!button)
        return ::testing::AssertionFailure()
               << glyphRuns(flat).size() << " glyphs on the bar, no effects button among them";
    const auto errors = [&] { return shell_test::readText((session.root() / "client.err").string()); };
    // Counted before the press, since the log may already hold set-ups from earlier in the case.
    // Two further ones must end before the preview counts as open; one alone leaves the wait
    // running.
    const size_t setUpsBefore = countOf(errors(), kObjectSetUpEnd);
    if (!pointer.click(viewerWindow(), button->middle(), flat.height - kBarHeight / 2))
        return ::testing::AssertionFailure() << "the viewer's window is gone";
    const bool setUp = shell_test::waitUntil(
        [&] { return countOf(errors(), kObjectSetUpEnd) >= setUpsBefore + 2 || !session.clientRunning(); }, limit);
    if (setUp && session.clientRunning())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << countOf(errors(), kObjectSetUpEnd) - setUpsBefore
                                         << " object set-ups after the press at x " << button->middle() << "\n"
                                         << session.clientErrors();
}

} // namespace fx

// ---- the notes panel ----

namespace notes {

// Finds the rows of the notes list as white stretches down one column, from y 130 on. Up to six
// other pixels inside a stretch, such as a letter crossing the column, are bridged, and a stretch
// of at least 60 counts. White from 130 to 159, four dark pixels and white from 164 to 199 give a
// run of 70 and the span 130 to 200, its end exclusive. A column outside the shot gives no rows.
std::vector<RowSpan> rowsInColumn(const Screenshot& shot, int x)
{
    std::vector<RowSpan> spans;
    if (x < 0 || x >= shot.width)
        return spans;
    int run = 0, gap = 0, top = 0;
    for (int y = 130; y < shot.height; ++y) {
        if (isRowWhite(shot.at(x, y))) {
            if (run == 0)
                top = y;
            // The bridged gap is added only when white comes back, so dark pixels behind a row's
            // end never count towards its height.
            run += gap + 1;
            gap = 0;
        } else if (run > 0 && ++gap > 6) {
            if (run >= 60)
                spans.push_back({top, top + run});
            run = gap = 0;
        }
    }
    // The last row may reach the bottom of the shot, where no gap follows to close it.
    if (run >= 60)
        spans.push_back({top, top + run});
    return spans;
}

std::vector<RowSpan> rows(const Screenshot& shot) { return rowsInColumn(shot, shot.width - kPanelWidth + 390); }

// Finds the dark strip above a note that is open for typing and the middles of the tools in it.
// One column of the panel is followed down to a dark, neutral band at least 30 high; within it,
// light columns are gathered into tools. Tools are listed from left to right, and drawRectangle
// and drawPencilStroke pick theirs by index. nullopt means no such band; a band without tools
// gives an empty list.
std::optional<NoteStrip> noteStrip(const Screenshot& shot)
{
    const auto dark = [&](int x, int y) {
        const Rgb& p = shot.at(x, y);
        return std::max({p.r, p.g, p.b}) < 40 && std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) < 6;
    };
    const int probe = shot.width - kPanelWidth + 60;
    if (probe < 0)
        return std::nullopt;
    // Above the tool bar, whose dark band is as high.
    const int bottom = shot.height - toolbar::kBarHeight;
    for (int y = 120; y + 36 < bottom; ++y) {
        if (!dark(probe, y))
            continue;
        int end = y;
        while (end < bottom && dark(probe, end))
            ++end;
        // Too low for a strip. The search goes on below this band, so that its remaining rows are
        // not measured again as shorter ones.
        if (end - y < 30) {
            y = end;
            continue;
        }
        NoteStrip strip{y, end, (y + end) / 2, {}};
        std::vector<std::pair<int, int>> runs;
        // Right of the panel's scroll bar.
        for (int x = shot.width - kPanelWidth + 30; x < shot.width; ++x) {
            bool lit = false;
            // Six rows at the top and bottom of the band are left out, so that its edges do not
            // light up every column.
            for (int yy = y + 6; yy < end - 6; ++yy)
                lit = lit || std::min({shot.at(x, yy).r, shot.at(x, yy).g, shot.at(x, yy).b}) > 150;
            if (!lit)
                continue;
            // Up to three unlit columns inside a tool's picture are bridged: after column 50,
            // column 54 still belongs to the same tool, and 55 begins a new one.
            if (runs.empty() || x - runs.back().second > 4)
                runs.emplace_back(x, x);
            runs.back().second = x;
        }
        for (const auto& [left, right] : runs)
            strip.tools.push_back((left + right) / 2);
        return strip;
    }
    return std::nullopt;
}

// Reads an attribute, in double quotes, of the first element of that name. The blank after the
// element's name keeps "note" from matching "notes", and the one before the attribute's keeps "id"
// from matching "noteid". An attribute found only behind the element's closing bracket belongs to
// another element and gives nullopt; one that is present but empty gives an empty text.
std::optional<std::string> markupAttribute(const std::string& markup, const std::string& element,
                                           const std::string& name)
{
    const size_t at = markup.find("<" + element + " ");
    if (at == std::string::npos)
        return std::nullopt;
    const size_t end = markup.find('>', at);
    const std::string key = " " + name + "=\"";
    const size_t found = markup.find(key, at);
    if (found == std::string::npos || found > end)
        return std::nullopt;
    const size_t from = found + key.size();
    return markup.substr(from, markup.find('"', from) - from);
}

} // namespace notes

// ---- the channels panel on the screen ----

std::optional<Box> errorToast(const Screenshot& shot)
{
    // Looks for the widest red stretch of a single row, at least 40 pixels long, near the top of
    // the window and left of the side panel. The box is therefore one row high: it tells where the
    // toast is and how wide, not how tall. Of equally wide rows the topmost wins, as a later one
    // has to be wider to replace it.
    std::optional<Box> best;
    const int right = shot.width - kSidePanelWidth;
    for (int y = 30; y < 140 && y < shot.height; ++y)
        for (int x = 0; x < right;) {
            const auto red = [&](int at) {
                const Rgb& p = shot.at(at, y);
                return p.r > 110 && p.g < 70 && p.b < 70;
            };
            if (!red(x)) {
                ++x;
                continue;
            }
            const int left = x;
            while (x < right && red(x))
                ++x;
            if (x - left >= 40 && (!best || x - left > best->width()))
                best = Box{left, y, x, y + 1};
        }
    return best;
}

// Cuts the records of one operation out of the server's list of calls as raw JSON text, in the
// order recorded. It searches text and does not parse: the key counts on the blank after the colon
// that the server writes. Each piece runs from the brace before the name to the next call's "seq",
// or to the end for the last one, so the arguments are in it.
std::vector<std::string> recordedCalls(ProgramSession& session, const std::string& kind, const std::string& op)
{
    const std::string calls = session.server().get("/__test/calls?kind=" + kind);
    std::vector<std::string> found;
    const std::string key = "\"name\": \"" + op + "\"";
    for (size_t at = calls.find(key); at != std::string::npos; at = calls.find(key, at + key.size())) {
        const size_t from = calls.rfind('{', at);
        // The call's arguments follow its name up to the next call.
        const size_t to = calls.find("\"seq\"", at);
        found.push_back(calls.substr(from, to == std::string::npos ? std::string::npos : to - from));
    }
    return found;
}

size_t countOf(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// Counts the lines of the log that consist of the call's name alone. With the line breaks in the
// pattern, a line that merely mentions the name among other words is not counted.
size_t callsTaken(const ProgramSession& session, const std::string& call)
{
    return countOf(shell_test::readText((session.root() / "client.err").string()), "\n" + call + "\n");
}

// Takes one snapshot of the log and counts proofs received and renderer set-ups in it. All three
// numbers come from the same text, so they fit together even while the program writes on. For a
// log with a set-up, a proof and two more set-ups they are one proof, three set-ups and two since
// the last proof.
ProofLoads proofLoads(const ProgramSession& session)
{
    const std::string errors = shell_test::readText((session.root() / "client.err").string());
    // The main process tells a proof it took on a line of its own; the browser side's
    // forwarding of it names the call after other words.
    const std::string proof = "\nviewer_updateProofCallback\n", setUp = "tileRenderer=";
    ProofLoads loads;
    loads.proofs = countOf(errors, proof);
    loads.setUps = countOf(errors, setUp);
    const size_t last = errors.rfind(proof);
    // Before any proof has come, every set-up counts as one since the last.
    loads.setUpsSinceLastProof = last == std::string::npos ? loads.setUps : countOf(errors.substr(last), setUp);
    return loads;
}

::testing::AssertionResult viewedMarkSetUp(ProgramSession& session, std::chrono::milliseconds limit)
{
    // Waits until the client has told the server that the image was viewed and has digested the
    // proofs which that sets off. Three things must hold in one poll: a viewedBy field was sent,
    // at least as many proofs came as image updates went out, and a renderer was set up after the
    // last proof. With the mark alone, a proof still on its way could rebuild the picture in the
    // middle of the test.
    ProofLoads loads;
    size_t updates = 0;
    bool marked = false;
    const bool answered = shell_test::waitUntil(
        [&] {
            const std::vector<std::string> sent = proofImageUpdatesSent(session);
            // rfind from position 0 asks whether the text begins with the prefix, without
            // searching the rest of it.
            marked = std::any_of(sent.begin(), sent.end(),
                                 [](const std::string& field) { return field.rfind("viewedBy=", 0) == 0; });
            // The start's count is taken off, so that only this client's updates need an answer.
            updates = recordedCalls(session, "page", "updateProofImage").size() - session.countsAtStart().imageUpdates;
            loads = proofLoads(session);
            return (marked && loads.proofs >= updates && loads.setUpsSinceLastProof > 0) || !session.clientRunning();
        },
        limit);
    if (answered && session.clientRunning())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << (marked ? "" : "no viewed mark sent; ") << loads.proofs << " proofs for "
                                         << updates << " image updates, " << loads.setUpsSinceLastProof
                                         << " set-ups since the last\n"
                                         << session.clientErrors();
}

::testing::AssertionResult proofLoadsApplied(ProgramSession& session, std::chrono::milliseconds limit)
{
    // Goes further than viewedMarkSetUp: each proof that was fetched or pushed must also have been
    // applied, with a set-up after the last one. Both waits get the full limit, so the call may
    // take up to twice that long.
    if (::testing::AssertionResult marked = viewedMarkSetUp(session, limit); !marked)
        return marked;
    const std::string applied = "done with updateFrom\n", setUp = "tileRenderer=";
    size_t fetched = 0, fetchesTaken = 0, proofsTaken = 0, proofsApplied = 0, setUps = 0;
    const bool done = shell_test::waitUntil(
        [&] {
            // The server's count of fetches is the target and the log tells how many came back.
            // Taken from the log alone, a fetch still under way would go unnoticed.
            fetched = session.timesAsked("S_APIGetCompleteProofXMLString") - session.countsAtStart().proofFetches;
            const std::string errors = shell_test::readText((session.root() / "client.err").string());
            fetchesTaken = countOf(errors, "\nviewer_getProofDataReturned\n");
            // Proofs reach the program in two ways, as the answer to a fetch and as a push, and
            // both are applied by the same step; their sum is what the applied count has to reach.
            proofsTaken = fetchesTaken + countOf(errors, "\nviewer_updateProofCallback\n");
            proofsApplied = countOf(errors, applied);
            const size_t last = errors.rfind(applied);
            // Unlike in proofLoads, nothing applied yet counts as no set-up, so the wait cannot
            // end before the first proof is in place.
            setUps = last == std::string::npos ? 0 : countOf(errors.substr(last), setUp);
            return (fetchesTaken >= fetched && proofsApplied >= proofsTaken && setUps > 0) || !session.clientRunning();
        },
        limit);
    if (done && session.clientRunning())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << fetchesTaken << " proofs taken for " << fetched << " asked for, "
                                         << proofsApplied << " applied of " << proofsTaken << ", " << setUps
                                         << " set-ups since the last\n"
                                         << session.clientErrors();
}

// Flattens the fields of all image updates sent to the server into "name=value" texts: a field
// with name='viewedBy' and value='x' becomes "viewedBy=x". The 13 and the 7 are the lengths of the
// patterns just searched for, so a change to a pattern needs its number changed as well.
std::vector<std::string> proofImageUpdatesSent(ProgramSession& session)
{
    std::vector<std::string> out;
    for (const std::string& xml : proofImageUpdateRecords(session))
        for (size_t f = xml.find("<field name='"); f != std::string::npos; f = xml.find("<field name='", f + 1)) {
            const size_t n0 = f + 13, n1 = xml.find('\'', n0);
            const size_t v0 = xml.find("value='", n1) + 7, v1 = xml.find('\'', v0);
            out.push_back(xml.substr(n0, n1 - n0) + "=" + xml.substr(v0, v1 - v0));
        }
    return out;
}

// Lists the names of all the calls of kind "ws" that the server has recorded, in their order and
// with repeats, so that a test can check a sequence as well as a presence.
std::vector<std::string> ProgramSession::operations()
{
    const std::string calls = mServer->get("/__test/calls?kind=ws");
    std::vector<std::string> names;
    const std::string key = "\"name\": \"";
    for (size_t at = calls.find(key); at != std::string::npos; at = calls.find(key, at + key.size())) {
        const size_t from = at + key.size();
        names.push_back(calls.substr(from, calls.find('"', from) - from));
    }
    return names;
}

size_t ProgramSession::timesAsked(const std::string& op)
{
    size_t n = 0;
    for (const std::string& name : operations())
        n += name == op ? 1 : 0;
    return n;
}

// Cuts the JSON object around a profile's name out of the server's state, from the last opening
// brace before the name to the first closing one behind it. That holds while a record has no
// object nested in it. The result is empty when no record has the name; recordField reads single
// values out of it.
std::string ProgramSession::profileRecord(const std::string& name)
{
    const std::string state = mServer->get("/__test/state");
    const size_t at = state.find("\"name\": \"" + name + "\"");
    if (at == std::string::npos)
        return {};
    const size_t from = state.rfind('{', at);
    return state.substr(from, state.find('}', at) + 1 - from);
}

// Reads one field of a record cut from the server's JSON. A number or a literal comes back as
// written, up to the next comma or brace; a text comes back without its quotes and with its
// escapes undone. A missing field gives an empty text, the same as a field that is empty.
std::string recordField(const std::string& record, const std::string& field)
{
    const std::string key = "\"" + field + "\": ";
    const size_t at = record.find(key);
    if (at == std::string::npos)
        return {};
    const size_t from = at + key.size();
    if (record.compare(from, 1, "\"") != 0)
        return record.substr(from, record.find_first_of(",}", from) - from);
    // A text, its escapes undone (a markup's XML holds quotes); \u escapes beyond ASCII are
    // left as they are.
    std::string text;
    // Ends at the first quote that no backslash precedes. An escaped one is taken together with
    // its backslash further down and so does not end the text.
    for (size_t i = from + 1; i < record.size() && record[i] != '"'; ++i) {
        if (record[i] != '\\' || i + 1 >= record.size()) {
            text += record[i];
            continue;
        }
        const char c = record[++i];
        if (c == 'n')
            text += '\n';
        else if (c == 't')
            text += '\t';
        else if (c == 'u' && i + 4 < record.size() && record.compare(i + 1, 2, "00") == 0) {
            text += char(std::stoi(record.substr(i + 3, 2), nullptr, 16));
            i += 4;
        } else if (c == 'u')
            text += "\\u";
        else
            text += c;
    }
    return text;
}

// Brings a window to the top through a connection of its own, so it works without a ScreenPointer.
// Clicks need it because XTest hits whatever window is on top. With no display it does nothing.
void raiseWindow(const std::string& window)
{
    if (Display* display = XOpenDisplay(nullptr)) {
        XRaiseWindow(display, std::strtoul(window.c_str(), nullptr, 0));
        XSync(display, False);
        XCloseDisplay(display);
    }
}

// Finds a window by title and size, which tells a dialog from another window with the same title.
// The blank before the size and the plus after it make the match exact: 420x150 matches neither
// 1420x150 nor 420x1500.
std::string windowNamedSized(const std::string& name, int width, int height)
{
    const auto tree = lumivane_test::runProcess({"/usr/bin/xwininfo", "-root", "-tree"});
    std::istringstream lines(tree.out);
    const std::string quoted = "\"" + name + "\":",
                      size = " " + std::to_string(width) + "x" + std::to_string(height) + "+";
    for (std::string line; std::getline(lines, line);)
        if (line.find(quoted) != std::string::npos && line.find(size) != std::string::npos) {
            std::istringstream words(line);
            std::string window;
            words >> window;
            return window;
        }
    return {};
}

// Types one character at a time and goes on only once the window's picture has changed, so that a
// slow field loses none of them. A character that changed nothing within 15 seconds is sent again,
// four times at most, and one that never shows fails the call. The window must already have the
// focus.
bool typeSeen(ScreenPointer& pointer, const std::string& window, const std::string& text, const fs::path& file)
{
    for (const char c : text) {
        bool seen = false;
        for (int attempt = 0; attempt < 4 && !seen; ++attempt) {
            const auto before = takeWindowScreenshot(window, file);
            if (!before || !pointer.type(std::string(1, c)))
                return false;
            seen = shell_test::waitUntil(
                [&] {
                    const auto now = takeWindowScreenshot(window, file);
                    return now && pixelsChanged(*before, *now, {0, 0, before->width, before->height}) > 0;
                },
                15s);
        }
        if (!seen)
            return false;
    }
    return true;
}

::testing::AssertionResult chooseInOpenPanel(ProgramSession& session, ScreenPointer& pointer,
                                             const std::string& fileName, std::chrono::milliseconds limit)
{
    // Works an open panel that an earlier click has called up: finds it by its title, types the
    // file's name and presses Return. The panel's disappearance is the sign that the choice was
    // taken. The limit holds for each of the two waits, not for their sum.
    std::string panel;
    shell_test::waitUntil(
        [&] {
            panel = windowNamed("Open");
            return !panel.empty() || !session.clientRunning();
        },
        limit);
    if (panel.empty())
        return ::testing::AssertionFailure() << "no open panel\n" << session.clientErrors();
    // Raised and focused before the first key, since XTest keys go to the window with the focus,
    // whichever was named.
    raiseWindow(panel);
    if (!pointer.focus(panel))
        return ::testing::AssertionFailure() << "the open panel took no focus";
    if (!typeSeen(pointer, panel, fileName, session.root() / "chooser.xwd"))
        return ::testing::AssertionFailure() << "the chooser did not take the keys";
    if (!pointer.type("\n"))
        return ::testing::AssertionFailure() << "no Return key";
    if (!shell_test::waitUntil([&] { return windowNamed("Open").empty() || !session.clientRunning(); }, limit))
        return ::testing::AssertionFailure() << "the open panel stayed open";
    return ::testing::AssertionSuccess();
}

namespace {
constexpr int kQuestionWidth = 420, kQuestionHeight = 150;
} // namespace

// Waits for a question box known by its title and fixed size. A window is in the tree before it is
// mapped and cannot be clicked then, so it has to be viewable too. The last check is made again
// after the wait, which tells a box that came from a wait that ran out.
std::string waitForQuestion(const std::string& title, std::chrono::milliseconds limit)
{
    std::string question;
    shell_test::waitUntil(
        [&] {
            question = windowNamedSized(title, kQuestionWidth, kQuestionHeight);
            return windowViewable(question);
        },
        limit);
    return windowViewable(question) ? question : std::string();
}

// Clicks Yes or No by position. In the box of 420 by 150, No has its middle at 420 - 16 - 45 = 359
// and 150 - 16 - 13 = 121; Yes lies a button and a gap further left, at 261.
bool answerQuestion(ScreenPointer& pointer, const std::string& question, bool yes)
{
    raiseWindow(question);
    // The buttons are 90 wide, 16 from the box's right and lower edges, 8 apart.
    const int noCentre = kQuestionWidth - 16 - 45, y = kQuestionHeight - 16 - 13;
    return pointer.click(question, yes ? noCentre - 90 - 8 : noCentre, y);
}

namespace meas {

bool greyNear(const Rgb& p, int value, int tolerance)
{
    return std::abs(p.r - value) <= tolerance && std::abs(p.g - value) <= tolerance &&
           std::abs(p.b - value) <= tolerance;
}

// The longest run down column x, between the rows from and to, of a grey near value.
int longestGreyRun(const Screenshot& shot, int x, int from, int to, int value)
{
    // The lower end is held to the shot's height, so a small window gives a short run and not a
    // read outside the picture.
    const auto run =
        longestRun(from, std::min(to, shot.height), [&](int y) { return greyNear(shot.at(x, y), value, 8); });
    return run.second - run.first;
}

// The read-out band (20% grey, 40 high, the panel's whole width) and the Measured box (60%
// grey, 85 high, from 20 to 220 across the panel).
bool measPanelShown(const Screenshot& shot)
{
    // Both areas must be there, each tested by one column: grey 51 (20 percent of 255) for at
    // least 30 of the band's 40 rows, and grey 153 (60 percent) for at least 60 of the box's 85.
    // The slack leaves room for text crossing the column.
    const int left = shot.width - kPanelWidth;
    if (left < 0)
        return false;
    return longestGreyRun(shot, left + 400, 60, 200, 51) >= 30 && longestGreyRun(shot, left + 150, 180, 360, 153) >= 60;
}

// The simulated display behind the screen: a D50 white, so that the proof's Lab reaches the
// instrument without an adaptation, and 166.7 cd/m² of it, which the stored correction
// factor (0.6) brings to Y 100; no black.
lumivane_test::SimulatedDisplay::Params proofingDisplay()
{
    // Only the white and the luminances are set; the primaries and the gammas, which profileOf
    // reads as well, stay as the structure has them.
    lumivane_test::SimulatedDisplay::Params p;
    p.white[0] = 0.3457f;
    p.white[1] = 0.3585f;
    p.whiteLuminance = 100.0 / 0.6;
    p.blackLuminance = 0.0;
    return p;
}

// The display profile made from the simulated display: its primaries, white and gammas.
std::vector<uint8_t> profileOf(const lumivane_test::SimulatedDisplay::Params& p)
{
    const cmsCIExyY white{p.white[0], p.white[1], 1.0};
    const cmsCIExyYTRIPLE primaries{
        {p.red[0], p.red[1], 1.0}, {p.green[0], p.green[1], 1.0}, {p.blue[0], p.blue[1], 1.0}};
    cmsToneCurve* curves[3];
    for (int c = 0; c < 3; ++c)
        curves[c] = cmsBuildGamma(nullptr, p.gamma[c]);
    // The profile takes its own copies of the curves, so they are freed right after it is made,
    // and also when it could not be made.
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    for (cmsToneCurve* curve : curves)
        cmsFreeToneCurve(curve);
    if (!profile)
        return {};
    cmsSetProfileVersion(profile, 2.1);
    lumivane_test::describeProfile(profile, "Simulated proofing display");
    return lumivane_test::profileBytes(profile);
}

// The model file the simulated colorimeter reads in the program: the box of the root
// window it looks at, and what the simulated display shows for each channel's level.
void writeScreenModel(const std::filesystem::path& file, lumivane_test::SimulatedDisplay& display, const Box& box,
                      bool throughRamp)
{
    // Nine significant digits carry a float through text without loss.
    std::ostringstream out;
    out.precision(9);
    out << "box " << box.left << " " << box.top << " " << box.width() << " " << box.height() << "\n";
    if (throughRamp)
        out << "ramp\n";
    // Black is measured first and taken off every channel value below, so that the reader can add
    // up the black and the three channels without counting the black four times. The file has one
    // line for each of the 256 levels of each of the three channels.
    const float none[3] = {0, 0, 0};
    const XYZCol black = display.measure(none);
    out << "black " << black.X << " " << black.Y << " " << black.Z << "\n";
    for (int c = 0; c < 3; ++c)
        for (int level = 0; level < 256; ++level) {
            float rgb[3] = {0, 0, 0};
            rgb[c] = float(level);
            const XYZCol xyz = display.measure(rgb);
            out << "channel " << c << " " << level << " " << xyz.X - black.X << " " << xyz.Y - black.Y << " "
                << xyz.Z - black.Z << "\n";
        }
    // Written whole, then put in place: the program may read it at any moment.
    const std::filesystem::path part = file.string() + ".part";
    // The temporary stream is closed at the end of the statement, so the part file is complete
    // when it is renamed. Both names are in the same folder, which makes the rename a single step
    // that also replaces an older model.
    std::ofstream(part) << out.str();
    std::filesystem::rename(part, file);
}

// Makes the client load the simulated colorimeter: the test's library is linked under another file
// name in a folder that the dynamic loader searches before the system's. The second variable names
// the model file that writeScreenModel fills. The result belongs in the extraEnv of startClient. A
// link left by an earlier call is no error here.
std::map<std::string, std::string> simulatedColorimeterEnvironment(ProgramSession& session, const fs::path& model)
{
    const fs::path vendor = session.root() / "vendor";
    fs::create_directories(vendor);
    std::error_code error;
    fs::create_symlink(lumivane_test::binDir() / "libsimcolorimeter.so", vendor / "libi1d3SDK.so", error);
    return {{"LD_LIBRARY_PATH", vendor.string()}, {"SIMCOLORIMETER_SCREEN", model.string()}};
}


// Takes one reading through the whole path: the panel opened over the tile, the sensor chosen and
// calibrated, the spot chosen, then the measurement. It returns nothing because gtest's ASSERT
// macros need a void function; read is set only at the very end, so callers must check for a fatal
// failure before they use it.
void measureSpotInTile(ProgramSession& session, ScreenPointer& pointer, const CaseClock& clock,
                       lumivane_test::SimulatedDisplay& display, const fs::path& model, cmsCIELab& read)
{
    // Each step gets 150 seconds or what the case has left, whichever is less.
    const auto stepLimit = [&] { return std::min<std::chrono::milliseconds>(150s, clock.remaining()); };
    fx::ScreenWatch watch(session, clock, 150s);
    std::optional<Screenshot>& shot = watch.shot;
    shot = session.screenshot();
    ASSERT_TRUE(shot) << "no screenshot";
    const auto screenShows = [&](auto condition) { return watch.shows(condition); };
    MeasuringTile tile;
    ASSERT_NO_FATAL_FAILURE(openPanelOnTile(session, pointer, watch, display, model, tile));
    const int left = tile.left, boxX = tile.boxX, boxY = tile.boxY;

    // A combo's row is picked once its list has opened; the choice shows in its label.
    const auto choose = [&](const char* what, int x, int y, int row) {
        chooseRow(session, pointer, shot, left, ComboList{24, 2000, true}, what, x, y, row, stepLimit());
    };
    // Taken before the choice: the sensor's button is recognised below as a change against this
    // picture.
    const std::optional<Screenshot> noSensor = session.screenshot();
    ASSERT_TRUE(noSensor);
    choose("sensors", 20, 165, 6);
    // An ASSERT that fails inside choose leaves only the helper it stands in, so the failure has
    // to be asked for here to stop this function too.
    if (::testing::Test::HasFatalFailure())
        return;
    const Box measureButton{left + 20, 190, left + 220, 210};
    {
        // The chosen sensor's button is drawn below its combo once the sensor is connected.
        ASSERT_TRUE(screenShows([&](const Screenshot& s) { return pixelsChanged(s, *noSensor, measureButton) > 200; }))
            << "no button for the chosen sensor\n"
            << session.clientErrors();
        // The same button calibrates at first and measures later. That the calibration is over is
        // seen from its picture, which must differ from this one by more than 200 pixels.
        const std::optional<Screenshot> before = session.screenshot();
        ASSERT_TRUE(before);
        ASSERT_TRUE(pointer.click(viewerWindow(), left + 120, 200));
        std::string alert;
        ASSERT_TRUE(shell_test::waitUntil(
            [&] {
                alert = windowNamed("Calibrate Sensor");
                return !alert.empty() || !session.clientRunning();
            },
            stepLimit()));
        ASSERT_FALSE(alert.empty()) << session.clientErrors();
        // The alert's right-hand button, at 359, 121 in a box of 420 by 150: the same sums as in
        // answerQuestion.
        ASSERT_TRUE(pointer.click(alert, 420 - 16 - 45, 150 - 16 - 13));
        ASSERT_TRUE(screenShows([&](const Screenshot& s) { return pixelsChanged(s, *before, measureButton) > 200; }))
            << "the sensor was not calibrated\n"
            << session.clientErrors();
    }
    // The mode's second switch, then the spot list's first row: the sample's spot.
    const Box spotList{left + 230, 165, left + 435, 185};
    {
        const std::optional<Screenshot> before = session.screenshot();
        ASSERT_TRUE(before);
        ASSERT_TRUE(pointer.click(viewerWindow(), left + 160, 146));
        ASSERT_TRUE(screenShows([&](const Screenshot& s) { return pixelsChanged(s, *before, spotList) > 200; }))
            << "no spot list\n"
            << session.clientErrors();
    }
    // The spot's solid is orange: it fills the measuring tile once chosen.
    const auto spotInTile = [&](const Screenshot& s) {
        // Orange here means red at least 61 levels above both green and blue, which no grey of the
        // canvas or the panel can reach.
        const Rgb& p = s.at(boxX, boxY);
        return p.r > p.g + 60 && p.r > p.b + 60;
    };
    {
        // At most one press every two seconds, taking turns: odd ones open the combo at y 175,
        // even ones pick the row at 165 + 23 + 12 + 24 = 224. If a press is lost, the turns go on
        // until the tile shows the spot.
        PressAgain again(2s);
        int clicks = 0;
        ASSERT_TRUE(screenShowsWithin(
            session, shot,
            [&](const Screenshot& s) {
                if (spotInTile(s))
                    return true;
                // The combo, then the list's second row (None, the spot, SHOW PROOF).
                if (again.take())
                    pointer.click(viewerWindow(), left + 330, (++clicks % 2) ? 175 : 165 + 23 + 12 + 24);
                return false;
            },
            stepLimit()))
            << "the spot is not in the tile\n"
            << session.clientErrors();
        ASSERT_TRUE(session.clientRunning());
    }

    const std::filesystem::path errorsFile = session.root() / "client.err";
    // The program writes each reading to its log as a Lab triple; the three groups take the
    // numbers, signs included. The log is the only source of the reading here, as nothing of it is
    // read off the panel.
    const std::regex readingPattern("Measured: Lab \\(([-0-9.]+), ([-0-9.]+), ([-0-9.]+)\\)");
    const auto readingsNow = [&] {
        const std::string text = shell_test::readText(errorsFile.string());
        std::vector<cmsCIELab> found;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), readingPattern); it != std::sregex_iterator();
             ++it)
            found.push_back({std::stod((*it)[1].str()), std::stod((*it)[2].str()), std::stod((*it)[3].str())});
        return found;
    };
    // Counted before the button is pressed, so that a reading already in the log does not pass for
    // the new one.
    const size_t earlier = readingsNow().size();
    ASSERT_TRUE(pointer.click(viewerWindow(), left + 120, 200));
    std::vector<cmsCIELab> readings;
    ASSERT_TRUE(shell_test::waitUntil(
        [&] {
            readings = readingsNow();
            return readings.size() > earlier || !session.clientRunning();
        },
        stepLimit()))
        << "no reading\n"
        << session.clientErrors();
    ASSERT_GT(readings.size(), earlier) << "no reading\n" << session.clientErrors();
    read = readings.back();
}

} // namespace meas

// ---- the notes panel ----

namespace notes {

// Finds the middle of the DONE button below the strip by its dark rows. A row is dark when at
// least 15 of the 38 columns looked at are under 110, which leaves room for the white letters. The
// first run of 12 or more that ends gives the result: dark from 200 to 219 gives 219 - 20 / 2 =
// 209. nullopt means no button, which done also uses to see that the editing has ended.
std::optional<int> doneButtonY(const Screenshot& shot, const NoteStrip& strip, int rowX)
{
    const int left = shot.width - kSidePanelWidth + rowX;
    // Rows where the button's dark fill takes most of its width (its white letters the
    // rest), a run of at least 12.
    const auto darkRow = [&](int y) {
        int dark = 0;
        for (int x = left + 18; x < left + 56; ++x)
            dark += std::max({shot.at(x, y).r, shot.at(x, y).g, shot.at(x, y).b}) < 110 ? 1 : 0;
        return dark >= 15;
    };
    for (int y = strip.bottom + 30, run = 0; y + 1 < std::min(strip.bottom + 110, shot.height); ++y) {
        run = darkRow(y) ? run + 1 : 0;
        if (run >= 12 && !darkRow(y + 1))
            return y - run / 2;
    }
    return std::nullopt;
}

// Finds the top of the row open for typing by its pale fill, about 250, 237, 227, in one column of
// the panel. The colour has to hold for 60 rows without a break, so a thin line or a small patch
// of it does not count.
std::optional<int> editedRowTop(const Screenshot& shot)
{
    const int x = shot.width - kSidePanelWidth + 390;
    if (x < 0)
        return std::nullopt;
    const auto editing = [](const Rgb& p) {
        return std::abs(p.r - 250) <= 6 && std::abs(p.g - 237) <= 6 && std::abs(p.b - 227) <= 6;
    };
    for (int y = 120; y < shot.height; ++y) {
        if (!editing(shot.at(x, y)))
            continue;
        int end = y;
        while (end < shot.height && editing(shot.at(x, end)))
            ++end;
        if (end - y >= 60)
            return y;
        y = end;
    }
    return std::nullopt;
}

// Finds the waste bin of the first row as the centre of gravity of the mid-grey pixels in a small
// area at the panel's left. More than 12 such pixels are needed, so that a few blended edge pixels
// do not pass for a picture.
std::optional<std::pair<int, int>> firstRowBin(const Screenshot& shot)
{
    const int left = shot.width - kSidePanelWidth;
    long sx = 0, sy = 0, n = 0;
    for (int y = 160; y < std::min(195, shot.height); ++y)
        for (int x = left + 24; x < left + 46; ++x) {
            const Rgb& p = shot.at(x, y);
            if (std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) < 12 && p.g > 80 && p.g < 140) {
                sx += x;
                sy += y;
                ++n;
            }
        }
    if (n <= 12)
        return std::nullopt;
    return std::make_pair(int(sx / n), int(sy / n));
}

namespace {
// The value of an attribute of an XML text, quoted either way, from `from` on.
std::optional<std::string> attribute(const std::string& xml, const std::string& name, size_t from = 0)
{
    // Single quotes are tried first, then double ones, since both occur in the records. The value
    // ends at the same kind of quote it began with, so the other kind may stand inside it. It is
    // returned as written, with no entities decoded.
    for (const char quote : {'\'', '"'}) {
        const std::string key = " " + name + "=" + quote;
        const size_t at = xml.find(key, from);
        if (at == std::string::npos)
            continue;
        const size_t begin = at + key.size();
        return xml.substr(begin, xml.find(quote, begin) - begin);
    }
    return std::nullopt;
}
} // namespace

// Takes a note apart from a recorded call. Two layers are undone: the call's second argument is
// the record in Base64, and the record's markupXML attribute is Base64 again. A call without a
// second quoted argument gives nullopt, while an attribute missing from the record just leaves its
// field empty.
std::optional<SentNote> sentNote(const std::string& call)
{
    // Its arguments: the proof, then the note's record in Base64.
    const std::string argsKey = "\"args\": [";
    const size_t args = call.find(argsKey);
    if (args == std::string::npos)
        return std::nullopt;
    // The first comma behind the bracket ends the proof's argument, and the next quote opens the
    // record. Without a comma the inner search gives npos, from where the outer one finds nothing
    // either.
    const size_t open = call.find('"', call.find(',', args));
    if (open == std::string::npos)
        return std::nullopt;
    SentNote note;
    note.record = Base64::decode(call.substr(open + 1, call.find('"', open + 1) - open - 1));
    note.noteId = attribute(note.record, "NoteID").value_or("");
    note.parentId = attribute(note.record, "ParentNoteID").value_or("");
    if (const auto markup = attribute(note.record, "markupXML"))
        note.markup = Base64::decode(*markup);
    return note;
}

std::string recordOf(const std::string& call)
{
    const std::optional<SentNote> note = sentNote(call);
    return note ? note->record : std::string();
}

std::string recordAttribute(const std::string& record, const std::string& name)
{
    return attribute(record, name).value_or("");
}

std::string markupOf(const std::string& record) { return Base64::decode(recordAttribute(record, "markupXML")); }

namespace {

// The first shape of this type in a markup (its type written in either quote), from its
// start to `end` (or the markup's end); nullopt without one.
std::optional<std::string> shapeOfType(const std::string& markup, const std::string& type, const std::string& end)
{
    // The type has to be the shape's first attribute for either pattern to match.
    size_t at = markup.find("<shape type=\"" + type + "\"");
    if (at == std::string::npos)
        at = markup.find("<shape type='" + type + "'");
    if (at == std::string::npos)
        return std::nullopt;
    const size_t to = markup.find(end, at);
    return markup.substr(at, to == std::string::npos ? std::string::npos : to - at);
}

} // namespace

// Reads the first rectangle's edges from a markup. All four must be present, or there is no
// result. Fractions are cut off, so 12.7 becomes 12, and a comparison needs a tolerance of a pixel
// or more.
std::optional<MarkupRect> markupRectangle(const std::string& markup)
{
    const std::optional<std::string> found = shapeOfType(markup, "rect", ">");
    if (!found)
        return std::nullopt;
    const std::string& shape = *found;
    const auto edge = [&](const char* name) { return attribute(shape, name); };
    const auto left = edge("left"), top = edge("top"), right = edge("right"), bottom = edge("bottom");
    if (!left || !top || !right || !bottom)
        return std::nullopt;
    return MarkupRect{std::atoi(left->c_str()), std::atoi(top->c_str()), std::atoi(right->c_str()),
                      std::atoi(bottom->c_str())};
}

// Gives the server's own record of a note, to check what was stored and not only what was sent.
// The id is looked for both as a number and as a text; the comma or the closing quote ends it, so
// that 12 does not match 123. It is cut at the nearest braces, as in profileRecord, and is empty
// for an unknown note.
std::string serverNote(ProgramSession& session, const std::string& noteId)
{
    const std::string state = session.server().get("/__test/state");
    for (const std::string& key : {"\"NoteID\": " + noteId + ",", "\"NoteID\": \"" + noteId + "\""}) {
        const size_t at = state.find(key);
        if (at == std::string::npos)
            continue;
        const size_t from = state.rfind('{', at);
        return state.substr(from, state.find('}', at) + 1 - from);
    }
    return {};
}

size_t NotesPanel::pageCalls(const std::string& name) { return recordedCalls(mSession, "page", name).size(); }

::testing::AssertionResult NotesPanel::failure(const std::string& what)
{
    return ::testing::AssertionFailure() << what << (mSession.clientRunning() ? "" : " (the program ended)") << "\n"
                                         << mSession.clientErrors();
}

::testing::AssertionResult NotesPanel::openedRow(size_t appendsBefore, bool withStrip)
{
    // Waits for the program to send the new note, then for its row on the screen. appendsBefore
    // has to be counted before the press, or a note sent quickly would be missed. The count is
    // compared once more after the wait, as that also ends when the program does.
    if (!shell_test::waitUntil(
            [&] { return pageCalls("appendImageNote") > appendsBefore || !mSession.clientRunning(); }, limit()) ||
        pageCalls("appendImageNote") <= appendsBefore)
        return failure("no new note sent to the page");
    if (!withStrip) {
        // A reply's row opens for typing without a strip: the row in the editing colour.
        const std::optional<int> top = findOnScreen(mSession, mShot, editedRowTop, limit());
        if (!top)
            return failure("no row open for typing");
        // A reply has no strip, so the row's top stands in for all its edges. type and done count
        // from the strip's bottom and work unchanged, and drawRectangle refuses it for having no
        // tools.
        mStrip = NoteStrip{*top, *top, *top, {}};
        return ::testing::AssertionSuccess();
    }
    // The new row opens for typing under its strip (the dark band 40 high, the tools
    // right-aligned in it), found down the panel's right-hand column.
    std::optional<NoteStrip> found;
    // Four tools are enough to tell the band from other dark areas; whoever needs all six checks
    // for them.
    screenShowsWithin(
        mSession, mShot,
        [&](const Screenshot& s) {
            found = noteStrip(s);
            return found && found->tools.size() >= 4;
        },
        limit());
    if (!found || found->tools.size() < 4)
        return failure("no note strip with its tools: " +
                       (found ? std::to_string(found->top) + "-" + std::to_string(found->bottom) + ", " +
                                    std::to_string(found->tools.size()) + " tools"
                              : std::string("no band")));
    mStrip = *found;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult NotesPanel::newNote()
{
    mShot = mSession.screenshot();
    if (!mShot)
        return failure("no screenshot for New Note");
    const size_t before = pageCalls("appendImageNote");
    if (!mPointer.click(viewerWindow(), mShot->width - kSidePanelWidth + kNewNoteX, kNewNoteY))
        return failure("no viewer window for New Note");
    return openedRow(before, true);
}

::testing::AssertionResult NotesPanel::replyToFirstRow()
{
    // Presses Reply on the first note's row. The button is found in two steps: the waste bin fixes
    // the row, and the grey letters below it give the button's middle. The press is then repeated
    // every eight seconds until a new note reaches the page, and openedRow waits for the row.
    const std::optional<std::pair<int, int>> bin = findOnScreen(mSession, mShot, firstRowBin, limit());
    if (!bin)
        return failure("no waste bin on the first note's row, by which its Reply is found");
    // Pressed again while no reply has reached the page: a press that came while the row was
    // still being laid out again after DONE finds no button.
    const size_t before = pageCalls("appendImageNote");
    // The button's grey label ("Reply", cut to the button's width) below the bin: the
    // middle of its letters.
    const int left = mShot->width - kSidePanelWidth;
    // Starts with the edges the wrong way round, so that the first grey pixel sets all four; x1
    // still below zero afterwards means that no pixel was found.
    int x0 = mShot->width, x1 = -1, y0 = mShot->height, y1 = -1;
    for (int yy = bin->second + 12; yy < std::min(bin->second + 34, mShot->height); ++yy)
        for (int xx = left + 20; xx < left + 80; ++xx) {
            const Rgb& p = mShot->at(xx, yy);
            if (std::max({p.r, p.g, p.b}) < 190 && std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) < 20) {
                x0 = std::min(x0, xx);
                x1 = std::max(x1, xx);
                y0 = std::min(y0, yy);
                y1 = std::max(y1, yy);
            }
        }
    if (x1 < 0)
        return failure("no Reply label below the first note's bin");
    const int x = (x0 + x1) / 2, y = (y0 + y1) / 2;
    PressAgain again(std::chrono::seconds(8));
    shell_test::waitUntil(
        [&] {
            if (pageCalls("appendImageNote") > before || !mSession.clientRunning())
                return true;
            if (again.due()) {
                mPointer.moveTo(viewerWindow(), x, y);
                // The shot between the move and the click gives the program time to take the move
                // by itself first.
                mSession.screenshot();
                mPointer.click(viewerWindow(), x, y);
                // Marked as made only after the click, so the eight seconds count from there.
                again.made();
            }
            return false;
        },
        limit());
    return openedRow(before, false);
}

::testing::AssertionResult NotesPanel::type(const std::string& text)
{
    const std::string window = viewerWindow();
    // The field lies 40 below the strip. The pointer goes there first because waitForTextInput
    // looks for the input window under it, and no key is sent until that window has the focus.
    const int left = mShot ? mShot->width - kSidePanelWidth : 0;
    if (!mPointer.moveTo(window, left + 150, mStrip.bottom + 40))
        return failure("no viewer window for the note's field");
    if (mPointer.waitForTextInput(window, limit()).empty())
        return failure("the note's field never took the keyboard");
    if (!mPointer.type(text))
        return failure("no keys for \"" + text + "\"");
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult NotesPanel::drawRectangle(int fromX, int fromY, int width, int height)
{
    // Draws with the strip's third tool, in the viewer window's coordinates. The count of six is
    // checked because the tool is picked by its index: with a tool missing, the index would hit
    // another one. It needs the strip that newNote found, since a reply's row has none.
    if (mStrip.tools.size() != 6)
        return failure("the strip shows " + std::to_string(mStrip.tools.size()) + " tools, not six");
    const std::string window = viewerWindow();
    if (!mPointer.click(window, mStrip.tools[2], mStrip.middle))
        return failure("no viewer window for the rectangle tool");
    // The click's command runs on one of the program's next passes: a press handled in the
    // same batch of events as the click would find no tool armed. So the drag starts once
    // the tool shows pressed (its yellow picture).
    const Box tool{mStrip.tools[2] - 16, mStrip.top, mStrip.tools[2] + 16, mStrip.bottom};
    const auto yellow = [](const Rgb& p) { return p.r > 180 && p.g > 150 && p.b < 100; };
    if (!shell_test::waitUntil(
            [&] {
                mShot = mSession.screenshot();
                return (mShot && share(*mShot, tool, yellow) > 0.02) || !mSession.clientRunning();
            },
            limit()) ||
        !mSession.clientRunning())
        return failure("the rectangle tool never showed pressed");
    const std::optional<Screenshot> before = mSession.screenshot();
    if (!before)
        return failure("no screenshot before the drag");
    // Grown by 4 pixels on each side, so that the line's thickness is inside. More changed pixels
    // than the rectangle is wide are asked for: for one of 100 by 50, whose outline is about 300
    // long, over 100 must have changed, which a single short stroke would not reach.
    const Box dragged{fromX - 4, fromY - 4, fromX + width + 4, fromY + height + 4};
    const bool drawn = dragTo(
        mPointer, window, fromX, fromY, fromX + width, fromY + height,
        [&] {
            mShot = mSession.screenshot();
            return mShot && pixelsChanged(*before, *mShot, dragged) > width;
        },
        limit());
    return drawn ? ::testing::AssertionSuccess() : failure("no rectangle drawn by the drag");
}

::testing::AssertionResult NotesPanel::done(int rowX, bool sends)
{
    // Presses DONE and waits for the row to close. With sends true it also waits for the note's
    // update to reach the page; a case that changed nothing passes false, or it would wait for a
    // call that does not come.
    const std::optional<int> y = findOnScreen(
        mSession, mShot, [&](const Screenshot& s) { return doneButtonY(s, mStrip, rowX); }, limit());
    if (!y)
        return failure("no DONE button");
    const size_t before = pageCalls("updateImageNote");
    // 36 is about the middle of the columns in which doneButtonY looks for the button.
    if (!mPointer.click(viewerWindow(), mShot->width - kSidePanelWidth + rowX + 36, *y))
        return failure("no viewer window for DONE");
    if (sends && (!shell_test::waitUntil(
                      [&] { return pageCalls("updateImageNote") > before || !mSession.clientRunning(); }, limit()) ||
                  pageCalls("updateImageNote") <= before))
        return failure("DONE sent nothing\n" + mSession.server().get("/__test/calls?kind=page"));
    // DONE taken: the row leaves its editing and the button goes. A click on the panel before
    // that lands on a row the program is still laying out again, and is lost.
    const bool left = shell_test::waitUntil(
        [&] {
            mShot = mSession.screenshot();
            return (mShot && !doneButtonY(*mShot, mStrip, rowX)) || !mSession.clientRunning();
        },
        limit());
    if (!left || !mSession.clientRunning())
        return failure("the row stayed in its editing after DONE");
    return ::testing::AssertionSuccess();
}

} // namespace notes

namespace calib {

namespace {

bool near(const Rgb& p, int level, int by)
{
    return std::abs(p.r - level) <= by && std::abs(p.g - level) <= by && std::abs(p.b - level) <= by;
}

} // namespace

// Finds the calibrate button on the tool bar as the first coloured glyph right of the zoom slider.
// Colour and not position picks it out, so glyphs added or missing beside it do not matter.
std::optional<fx::GlyphRun> calibrateButton(const Screenshot& shot)
{
    if (shot.height <= fx::kBarHeight)
        return std::nullopt;
    const std::vector<fx::GlyphRun> runs = fx::glyphRuns(shot);
    const auto slider =
        std::find_if(runs.begin(), runs.end(), [](const fx::GlyphRun& r) { return r.right - r.left > 100; });
    if (slider == runs.end())
        return std::nullopt;
    const auto calibrate = std::find_if(slider + 1, runs.end(), [](const fx::GlyphRun& r) { return r.coloured; });
    if (calibrate == runs.end())
        return std::nullopt;
    return *calibrate;
}

// Tells the set-up dialog by the grey of its display combo: more than 60 percent of a strip at the
// label's left end must be near 128. The share leaves room for a long name reaching into it.
bool setupDialogShown(const Screenshot& shot)
{
    const Box combo = Layout(shot).displayCombo();
    // The label box's left end, clear of its centred text.
    const Box plain{combo.left + 4, combo.top + 3, combo.left + 60, combo.bottom - 3};
    return share(shot, plain, [](const Rgb& p) { return near(p, 128, 24); }) > 0.6;
}

bool statusDialogShown(const Screenshot& shot)
{
    // A window may show the set-up dialog where this one was, and the same greys could then lie in
    // these places, so that dialog is ruled out as well.
    const Box button = Layout(shot).calibrateButton();
    // Its rows above the label, which runs out over the button's ends.
    const Box plain{button.left + 2, button.top + 1, button.right - 2, button.top + 5};
    // The display chooser's grey box tells it from the other dialogs, whose bottom bars have
    // the button's grey there too.
    const Box chooser = Layout(shot).displaysCombo();
    const Box plainChooser{chooser.left + 4, chooser.top + 3, chooser.left + 60, chooser.bottom - 3};
    return share(shot, plain, [](const Rgb& p) { return near(p, 38, 10); }) > 0.8 &&
           share(shot, plainChooser, [](const Rgb& p) { return near(p, 128, 24); }) > 0.6 && !setupDialogShown(shot);
}

bool warningShown(const Screenshot& shot)
{
    // A very small share is enough, 2 pixels in 1000, because the warning is thin yellow lettering
    // that covers little of its area.
    return share(shot, Layout(shot).warning(), [](const Rgb& p) { return p.r > 180 && p.g > 180 && p.b < 90; }) > 0.002;
}

// Tells how far an open list reaches below its combo, by the lowest row that differs from the
// picture with the list closed. With the combo's bottom at 300 and the last change in row 371 the
// depth is 72, three rows of 24. 0 means no change, or two shots of different size that cannot be
// compared. Rows of the tool bar are left out.
int listDepth(const Screenshot& closed, const Screenshot& open, const Box& combo)
{
    if (closed.width != open.width || closed.height != open.height)
        return 0;
    int lowest = combo.bottom;
    for (int y = combo.bottom; y < open.height - fx::kBarHeight; ++y)
        for (int x = std::max(combo.left, 0); x < std::min(combo.right, open.width); x += 2) {
            const Rgb &a = closed.at(x, y), &b = open.at(x, y);
            if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 24) {
                lowest = y + 1;
                break;
            }
        }
    return lowest - combo.bottom;
}

// Counts the items of an open list as bands of light text. A new band needs at least three blank
// rows before it, so that small gaps within one line of letters do not split it. The count starts
// with three blank rows, so text in the very first row is counted too.
int listItems(const Screenshot& open, const Box& combo)
{
    int items = 0, blankRows = 3;
    for (int y = combo.bottom + 1; y < open.height - fx::kBarHeight; ++y) {
        bool text = false;
        for (int x = std::max(combo.left + 4, 0); x < std::min(combo.right - 30, open.width) && !text; ++x) {
            const Rgb& p = open.at(x, y);
            text = std::min({p.r, p.g, p.b}) > 200;
        }
        if (text && blankRows >= 3)
            ++items;
        blankRows = text ? 0 : blankRows + 1;
    }
    return items;
}

// Leads from the viewer to the set-up dialog by looking at each shot and doing what it calls for:
// the dialog is there and the work is done, the status dialog is there and gets its CALIBRATE
// click, or the bar's button is pressed. Each click is made once; its flag is set only if it was
// sent, so one that failed is tried again. why tells how far it got.
std::optional<Screenshot> openSetupDialog(ProgramSession& session, ScreenPointer& pointer, const CaseClock& clock,
                                          std::string& why)
{
    std::optional<Screenshot> shot;
    bool barClicked = false, calibrateClicked = false;
    const bool shown = shell_test::waitUntil(
        [&] {
            if (!session.clientRunning())
                return true;
            shot = session.screenshot();
            if (!shot)
                return false;
            if (setupDialogShown(*shot))
                return true;
            if (statusDialogShown(*shot)) {
                // CALIBRATE disables itself after its click: one click is enough.
                if (!calibrateClicked) {
                    const Box button = Layout(*shot).calibrateButton();
                    calibrateClicked = pointer.click(viewerWindow(), (button.left + button.right) / 2,
                                                     (button.top + button.bottom) / 2);
                }
                return false;
            }
            if (!barClicked)
                if (const auto button = calibrateButton(*shot))
                    barClicked = pointer.click(viewerWindow(), button->middle(), shot->height - fx::kBarHeight / 2);
            return false;
        },
        clock.remaining());
    if (shown && session.clientRunning() && shot && setupDialogShown(*shot))
        return shot;
    // Asked in the order of the steps, so the first one not reached gives the reason.
    why = !session.clientRunning() ? "the program ended"
          : !barClicked            ? "no calibrate button on the tool bar"
          : !calibrateClicked      ? "no monitor status dialog after the calibrate button's click"
                                   : "no set-up dialog after CALIBRATE's click";
    return std::nullopt;
}

// Opens a combo and returns a shot with its list fully drawn. closed must show the same window
// with the list shut, as the list is seen only by the difference. The combo is clicked once, and
// the list counts as open when it is at least 20 deep and as deep as in the shot before.
std::optional<Screenshot> openCombo(ProgramSession& session, ScreenPointer& pointer, const CaseClock& clock,
                                    const Screenshot& closed, const Box& combo)
{
    std::optional<Screenshot> shot;
    bool clicked = false;
    // No depth is -1, so the first shot can never count as steady.
    int lastDepth = -1;
    const bool opened = shell_test::waitUntil(
        [&] {
            if (!session.clientRunning())
                return true;
            if (!clicked)
                clicked = pointer.click(viewerWindow(), combo.right - 60, (combo.top + combo.bottom) / 2);
            shot = session.screenshot();
            // Open once two shots in a row show the same list.
            const int depth = shot ? listDepth(closed, *shot, combo) : 0;
            const bool steady = depth >= 20 && depth == lastDepth;
            lastDepth = depth;
            return steady;
        },
        clock.remaining());
    if (!opened || !shot || !session.clientRunning())
        return std::nullopt;
    return shot;
}

// Picks an item, counted from 0, and waits until the list has closed: item 2 is clicked 13 + 48 =
// 61 below the label box. open is the shot from openCombo, and the list is gone once the screen
// differs from it again in depth and in the first rows below the combo. An ended program gives
// false.
bool chooseItem(ProgramSession& session, ScreenPointer& pointer, const CaseClock& clock, const Screenshot& open,
                const Box& combo, int index)
{
    // Items follow each other 24 pixels apart, the first's middle 13 below the label box.
    if (!pointer.click(viewerWindow(), combo.left + 60, combo.bottom + 13 + 24 * index))
        return false;
    std::optional<Screenshot> closed;
    return shell_test::waitUntil(
               [&] {
                   closed = session.screenshot();
                   return !session.clientRunning() ||
                          (closed && listDepth(*closed, open, combo) >= 20 &&
                           pixelsChanged(*closed, open,
                                         Box{combo.left, combo.bottom + 2, combo.right, combo.bottom + 40}) > 200);
               },
               clock.remaining()) &&
           session.clientRunning();
}

// Asks the plug-in list program for the names the client should offer, to compare with a combo's
// items. The route "monitors" reads the Monitors folder and every other route the Instruments one.
// A run that failed gives an empty list, the same as one that found nothing.
std::vector<std::string> listedPlugins(const std::string& route)
{
    const fs::path resources = lumivane_test::binDir().parent_path() / "resources/plugins/KX/Resources";
    const auto run =
        lumivane_test::runProcess({(lumivane_test::binDir() / "lumivane-client-plugin-list").string(), route,
                                   (resources / (route == "monitors" ? "Monitors" : "Instruments")).string()});
    std::vector<std::string> names;
    if (run.exitStatus != 0)
        return names;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            names.push_back(line);
    return names;
}

namespace {
// A dialog button's plain 15 % grey along its top rows.
bool buttonAt(const Screenshot& shot, const Box& button)
{
    const Box plain{button.left + 2, button.top + 1, button.right - 2, button.top + 5};
    return share(shot, plain, [](const Rgb& p) { return near(p, 38, 10); }) > 0.8;
}
// A combo's grey label box, clear of its centred text.
bool comboAt(const Screenshot& shot, const Box& combo)
{
    const Box plain{combo.left + 4, combo.top + 3, combo.left + 60, combo.bottom - 3};
    return share(shot, plain, [](const Rgb& p) { return near(p, 128, 24); }) > 0.6;
}
Box shifted(const Box& b, int dx) { return {b.left + dx, b.top, b.right + dx, b.bottom}; }
} // namespace

// Opens the monitor status dialog from the tool bar. Unlike openSetupDialog it presses again,
// every 20 seconds at most, for as long as the dialog does not show.
bool openStatusDialog(ProgramSession& session, ScreenPointer& pointer, const CaseClock& clock)
{
    std::optional<Screenshot> shot;
    PressAgain again(20s);
    return screenShowsWithin(
        session, shot,
        [&](const Screenshot& s) {
            if (statusDialogShown(s))
                return true;
            // The button is pressed again while the dialog has not come for a while.
            if (again.due())
                if (const auto button = calibrateButton(s)) {
                    // Marked only when the button was found, so a shot without it does not use up
                    // the 20 seconds.
                    again.made();
                    pointer.click(viewerWindow(), button->middle(), s.height - fx::kBarHeight / 2);
                }
            return false;
        },
        clock.remaining());
}

// The green has to be more than twice each of the others: 60, 160, 60 passes, 90, 160, 60 does
// not, as 90 is over 80. isStatusRed asks the same of red, so no colour can be both.
bool isStatusGreen(const Rgb& p) { return p.g > 120 && p.r < p.g / 2 && p.b < p.g / 2; }
bool isStatusRed(const Rgb& p) { return p.r > 150 && p.g < p.r / 2 && p.b < p.r / 2; }

bool statusLineIn(const Screenshot& shot, bool (*colour)(const Rgb&))
{
    return share(shot, Layout(shot).statusLine(), colour) > 0.01;
}

// Tells the sensor prompt by its two buttons side by side, 100 apart, with neither the display
// chooser nor the set-up dialog on the screen. The two absences are needed, as other dialogs have
// a button in the same place.
bool sensorPromptShown(const Screenshot& shot)
{
    const Layout at(shot);
    return buttonAt(shot, at.continueButton()) && buttonAt(shot, shifted(at.continueButton(), -100)) &&
           !comboAt(shot, at.displaysCombo()) && !setupDialogShown(shot);
}

bool reportPaneShown(const Screenshot& shot)
{
    const Layout at(shot);
    // SHOW DETAILS, 130 wide, 240 left of the middle.
    const Box details{at.cx - 240, at.cy + 120, at.cx - 110, at.cy + 140};
    return buttonAt(shot, at.continueButton()) && buttonAt(shot, details) && !comboAt(shot, at.displaysCombo()) &&
           !setupDialogShown(shot);
}

// Finds the measuring patch in a shot of the whole screen, in root coordinates. The mask must be
// up first, with at least 60 percent of the screen dark. Then the patch's light body is followed
// left and right from the middle, and its height is worked out from the width: 700 wide gives 500
// high, from 250 above the middle to 250 below.
std::optional<Box> patchOnScreen(const Screenshot& root)
{
    // The mask is black with the watermark's dark stripes; the widget lies in the display's
    // middle, its body white (under the sensor's grey picture) while it waits for CONTINUE,
    // across the widget's whole width.
    if (share(root, Box{0, 0, root.width, root.height}, [](const Rgb& p) {
            return std::max({p.r, p.g, p.b}) <= 70;
        }) < 0.6)
        return std::nullopt;
    const int cx = root.width / 2, cy = root.height / 2;
    const auto body = [&](int x) {
        const Rgb& p = root.at(x, cy);
        return std::min({p.r, p.g, p.b}) >= 150;
    };
    if (!body(cx))
        return std::nullopt;
    int left = cx, right = cx;
    while (left > 0 && body(left - 1))
        --left;
    while (right < root.width && body(right))
        ++right;
    // The patch is 200 pixels wider than high (at the program's scale of 1), centred.
    const int width = right - left, height = width - 200;
    // A width that gives a height under 100, or that takes more than three quarters of the screen,
    // belongs to some other light area.
    if (height < 100 || width > root.width * 3 / 4)
        return std::nullopt;
    const int top = cy - height / 2;
    return Box{left, top, right, top + height};
}

} // namespace calib

// ---- text the program drew ----

ShownText::ShownText(const std::string& faceName, int size)
{
    // Renders the printable ASCII characters of a face the way the program does, as coverages from
    // 0 to 1, for read to compare with the screen. If the library, the face or the size fails, no
    // glyph is stored. A single character that cannot be drawn is left out, and read then cannot
    // find it.
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return;
    FT_Face face = nullptr;
    // The pixmap font loads its glyphs unhinted, without embedded bitmaps, at 72 dots per inch,
    // and moves its pen by their advances unrounded.
    if (FT_New_Face(library, findPath4Font(faceName).c_str(), 0, &face) == 0 &&
        FT_Set_Char_Size(face, 0, FT_F26Dot6(size) * 64, 72, 72) == 0) {
        for (int c = 32; c < 127; ++c) {
            if (FT_Load_Char(face, FT_ULong(c), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
                FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
                continue;
            const FT_GlyphSlot slot = face->glyph;
            Glyph g;
            g.left = slot->bitmap_left;
            g.top = slot->bitmap_top;
            g.width = int(slot->bitmap.width);
            g.rows = int(slot->bitmap.rows);
            // FreeType gives advances in 64ths of a pixel; the fraction is kept, since the pen
            // adds them up unrounded.
            g.advance = slot->advance.x / 64.0;
            for (int y = 0; y < g.rows; ++y)
                for (int x = 0; x < g.width; ++x)
                    g.coverage.push_back(slot->bitmap.buffer[y * slot->bitmap.pitch + x] / 255.0f);
            // The greatest reach above and below the baseline over all glyphs tells read how far
            // outside the box a baseline or a glyph may lie.
            mAscent = std::max(mAscent, g.top);
            mDescent = std::max(mDescent, g.rows - g.top);
            mGlyphs[char(c)] = std::move(g);
        }
    }
    // The face goes before the library it came from. It is released here also when the size could
    // not be set.
    if (face)
        FT_Done_Face(face);
    FT_Done_FreeType(library);
}

// Reads one line of text off the screen by placing rendered glyphs over it. The first glyph is
// tried on every baseline and fixes the line's; from there each next character is the one that
// fits best where the pen stands. Only characters of alphabet, and the blank, can come out, so a
// short alphabet makes the result faster and surer. Empty text means no ink, no font or no
// contrast.
std::string ShownText::read(const Screenshot& shot, const Box& area, const std::string& alphabet, const Rgb& ground,
                            const Rgb& ink) const
{
    const Box box{std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, shot.width),
                  std::min(area.bottom, shot.height)};
    if (!ok() || box.width() <= 0 || box.height() <= 0)
        return {};
    // How much of the ink each pixel holds, 0 outside the box.
    const auto level = [](const Rgb& p) { return (p.r + p.g + p.b) / 3.0f; };
    // Turns a pixel's brightness into its share of ink: with ground 26 and ink 230 the span is
    // 204, and a pixel of 128 holds 0.5. Dark ink on a light ground gives a negative span, which
    // works the same way.
    const float from = level(ground), span = level(ink) - from;
    if (std::abs(span) < 1)
        return {};
    std::vector<float> cover(size_t(box.width()) * size_t(box.height()));
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            cover[size_t(y - box.top) * size_t(box.width()) + size_t(x - box.left)] =
                std::clamp((level(shot.at(x, y)) - from) / span, 0.0f, 1.0f);
    const auto at = [&](int x, int y) {
        return x < box.left || y < box.top || x >= box.right || y >= box.bottom
                   ? 0.0f
                   : cover[size_t(y - box.top) * size_t(box.width()) + size_t(x - box.left)];
    };
    // Gives the first column from x0 on that holds clear ink, over a quarter of full, or the box's
    // right edge when there is none. Faint edge pixels do not start a glyph.
    const auto inkFrom = [&](int x0) {
        for (int x = std::max(x0, box.left); x < box.right; ++x)
            for (int y = box.top; y < box.bottom; ++y)
                if (at(x, y) > 0.25f)
                    return x;
        return box.right;
    };
    // The squared difference between the ink and a glyph placed at (x, baseline), over the
    // glyph's own pixels and the rest of its advance, down all the box's rows (a glyph placed
    // off the line explains none of the ink there).
    const auto misfit = [&](const Glyph& g, int place, int baseline) {
        // Covers the glyph's advance as well as its picture, on whichever side it sticks out. The
        // blank columns of the advance count too, so a narrow glyph laid over part of a wide one
        // pays for the ink it leaves unexplained.
        const int x0 = std::min(place, place + g.left);
        const int x1 = std::max(place + int(std::ceil(g.advance)), place + g.left + g.width);
        double sum = 0;
        for (int y = std::min(box.top, baseline - mAscent); y < std::max(box.bottom, baseline + mDescent); ++y)
            for (int x = x0; x < x1; ++x) {
                const int gx = x - place - g.left, gy = y - (baseline - g.top);
                const float want = gx >= 0 && gy >= 0 && gx < g.width && gy < g.rows
                                       ? g.coverage[size_t(gy) * size_t(g.width) + size_t(gx)]
                                       : 0.0f;
                const float d = at(x, y) - want;
                sum += d * d;
            }
        return sum;
    };
    // With no ink in the box there is no line to read.
    const int first = inkFrom(box.left);
    if (first >= box.right)
        return {};
    struct Choice {
        char c = 0;
        int place = 0, baseline = 0;
        // Larger than any real sum, so the first candidate always replaces it; c still 0
        // afterwards means that no character of the alphabet has a glyph.
        double misfit = 1e30;
    };
    // The first glyph fixes the baseline: its leftmost ink is the line's.
    Choice best;
    for (char c : alphabet) {
        const auto g = mGlyphs.find(c);
        if (c == ' ' || g == mGlyphs.end())
            continue;
        for (int baseline = box.top; baseline <= box.bottom + mDescent; ++baseline)
            for (int dx = -1; dx <= 1; ++dx) {
                // The glyph's left bearing is taken off, since the ink begins that far behind the
                // pen. A pixel either way makes up for a faint first column that inkFrom passed
                // over.
                const int place = first - g->second.left + dx;
                if (const double m = misfit(g->second, place, baseline); m < best.misfit)
                    best = {c, place, baseline, m};
            }
    }
    if (!best.c)
        return {};
    std::string text(1, best.c);
    // The pen moves by unrounded advances; each glyph lands on the pixel nearest to it.
    double pen = best.place + mGlyphs.at(best.c).advance;
    const std::string candidates = alphabet + " ";
    const auto space = mGlyphs.find(' ');
    const double spaceAdvance = space == mGlyphs.end() ? 0 : space->second.advance;
    // Goes on while there is ink right of the pen. The cap of 200 characters makes sure that the
    // loop ends even if the pen does not get past some stray ink.
    while (inkFrom(int(std::lround(pen))) < box.right && text.size() < 200) {
        // A space's columns are blank, give or take the pixel the pen's rounding moves it; the
        // few blank columns of a glyph's side bearing are not a space, though a space placed
        // there would explain them as well.
        const bool blank = inkFrom(int(std::lround(pen))) >= int(std::lround(pen)) + int(spaceAdvance) - 1;
        Choice next;
        for (char c : candidates) {
            const auto g = mGlyphs.find(c);
            if (g == mGlyphs.end() || (c == ' ' && !blank))
                continue;
            // On a tie (a space in blank columns fits anywhere) the glyph stays where the pen is.
            for (int dx : {0, -1, 1})
                if (const double m = misfit(g->second, int(std::lround(pen)) + dx, best.baseline); m < next.misfit)
                    next = {c, int(std::lround(pen)) + dx, best.baseline, m};
        }
        if (!next.c)
            break;
        text += next.c;
        // The pen takes over the pixel by which the best place was off, but keeps its own
        // fraction: a pen at 20.4 with the glyph placed at 21 and an advance of 6.5 moves to 20.4
        // + 1 + 6.5 = 27.9. Rounding it at each glyph would add up to whole pixels along the line.
        pen += next.place - std::lround(pen) + mGlyphs.at(next.c).advance;
    }
    return text;
}

// Gives the lines of light text in a box as pairs of first row and the row after the last. Rows
// 10, 11 and 12 with ink become 10 and 13, and one row without ink ends a band. The right limit is
// a value of its own, so that a caller can leave out what stands at the box's right.
std::vector<std::pair<int, int>> inkBands(const Screenshot& shot, const Box& box, int right)
{
    std::vector<std::pair<int, int>> bands;
    for (int y = std::max(box.top, 0); y < box.bottom && y < shot.height; ++y) {
        bool inked = false;
        for (int x = std::max(box.left, 0); x < right && x < shot.width && !inked; ++x)
            inked = std::min({shot.at(x, y).r, shot.at(x, y).g, shot.at(x, y).b}) > 110;
        if (!inked)
            continue;
        if (!bands.empty() && bands.back().second == y)
            bands.back().second = y + 1;
        else
            bands.push_back({y, y + 1});
    }
    return bands;
}

// Reads a Lab value from a line of the form "Lab: L(50.1) A(-3) B(4.25)", which gives 50.1, -3 and
// 4.25. The line has to begin with it; what follows the last bracket does not matter. The
// expression is compiled once, at the first call.
std::optional<cmsCIELab> labOfLine(const std::string& line)
{
    static const std::regex form(R"(^Lab: L\((-?[0-9.]+)\) A\((-?[0-9.]+)\) B\((-?[0-9.]+)\))");
    std::smatch m;
    if (!std::regex_search(line, m, form))
        return std::nullopt;
    return cmsCIELab{std::stod(m[1]), std::stod(m[2]), std::stod(m[3])};
}

// ---- the program's alerts, of any size, read off the screen ----

namespace alerts {

namespace {

bool isStripGrey(const Rgb& p) { return std::abs(p.r - 26) <= 2 && std::abs(p.g - 26) <= 2 && std::abs(p.b - 26) <= 2; }

// The longest run of strip grey along a row: its left and right (exclusive) ends.
std::pair<int, int> longestStripRun(const Screenshot& shot, int y)
{
    return longestRun(0, shot.width, [&](int x) { return isStripGrey(shot.at(x, y)); });
}

} // namespace

// Finds an alert by the grey strip that holds its buttons, searching from the bottom of the window
// up. From the strip it follows the box up to its white top border and then gathers the message's
// lines between the title bar and the strip. The measures are checked on the way, and a strip or
// box too low for an alert ends the search with nullopt.
std::optional<ShownAlert> findAlert(const Screenshot& shot)
{
    constexpr int kToolBar = 40, kStripHeight = 36, kTitleBar = 28, kMinWidth = 150;
    // The strip's bottom row: the lowest long run of its grey above the tool bar (which is
    // of the same grey, across the whole window).
    for (int y = shot.height - kToolBar - 1; y >= kStripHeight; --y) {
        const auto [left, right] = longestStripRun(shot, y);
        if (right - left < kMinWidth)
            continue;
        // Up the strip's left column to its top row, which runs over the whole strip (the
        // buttons lie lower).
        int top = y;
        // Two pixels in from the strip's left end, clear of its edge and left of the buttons.
        while (top > 0 && isStripGrey(shot.at(left + 2, top - 1)))
            --top;
        if (y + 1 - top < kStripHeight - 2)
            return std::nullopt;
        const auto [stripLeft, stripRight] = longestStripRun(shot, top);
        ShownAlert alert;
        alert.strip = {stripLeft, top, stripRight, y + 1};
        // Up from the strip, inside the box's left edge, to its white top border.
        int boxTop = top - 1;
        while (boxTop > 0 && std::min({shot.at(stripLeft + 3, boxTop).r, shot.at(stripLeft + 3, boxTop).g,
                                       shot.at(stripLeft + 3, boxTop).b}) < 200)
            --boxTop;
        if (top - boxTop < kTitleBar + 10)
            return std::nullopt;
        // The border lies a pixel outside the strip on the left, the right and below; the right
        // and bottom edges are exclusive, hence y + 2.
        alert.box = {stripLeft - 1, boxTop, stripRight + 1, y + 2};
        // The message's light text, row band by row band.
        const auto light = [](const Rgb& p) { return std::min({p.r, p.g, p.b}) >= 150; };
        std::optional<Box> line;
        for (int row = boxTop + kTitleBar + 1; row < top; ++row) {
            int first = -1, last = -1;
            // Five pixels at either side are left out, so that the light border is not taken for
            // text.
            for (int x = stripLeft + 5; x < stripRight - 5; ++x)
                if (light(shot.at(x, row))) {
                    first = first < 0 ? x : first;
                    last = x;
                }
            // A row without light pixels ends the current line, whose box is stored. Further blank
            // rows find no open line and do nothing.
            if (first < 0) {
                if (line)
                    alert.lines.push_back(*line);
                line.reset();
                continue;
            }
            if (!line)
                line = Box{first, row, last + 1, row + 1};
            line->left = std::min(line->left, first);
            line->right = std::max(line->right, last + 1);
            line->bottom = row + 1;
        }
        // A last line that reaches down to the strip has no blank row behind it and is stored
        // here.
        if (line)
            alert.lines.push_back(*line);
        return alert;
    }
    return std::nullopt;
}

int lineWidth(const std::string& text)
{
    // The alerts draw their message in the text fields' face at 12 pixels.
    FTPixmapFont* font = qorFont::selectFont(12, false, false);
    return font ? static_cast<int>(std::lround(getStringLengthW(font, text, false))) : 0;
}

int menuSwitchPixels(const Screenshot& shot, int pressX, int pressY)
{
    // A strip 30 pixels wide beside the point where the menu was called up, seven rows of 26 high:
    // the place where the switches are drawn. The number of green pixels rises with each switch
    // that is on, so two counts can be compared.
    const Box column{pressX + 4, pressY + 1, pressX + 34, pressY + 1 + 26 * 7};
    int green = 0;
    for (int y = std::max(column.top, 0); y < std::min(column.bottom, shot.height); ++y)
        for (int x = std::max(column.left, 0); x < std::min(column.right, shot.width); ++x) {
            const Rgb& p = shot.at(x, y);
            green += p.g > 140 && p.g > p.r + 60 && p.g > p.b + 40 ? 1 : 0;
        }
    return green;
}

} // namespace alerts

// ---- markups drawn by hand, and the panels' "+" ----

namespace notes {

::testing::AssertionResult drawPencilStroke(ProgramSession& session, ScreenPointer& pointer, const NoteStrip& strip,
                                            const std::vector<std::pair<int, int>>& path,
                                            std::chrono::milliseconds limit)
{
    // Draws a freehand line with the strip's fifth tool: arms it, presses at the path's first
    // point, moves through the others and releases at the last. The tool is picked by its index,
    // so all six must be there. The path is in the viewer window's coordinates and needs two
    // points to have a line at all.
    if (strip.tools.size() != 6)
        return ::testing::AssertionFailure() << "the strip shows " << strip.tools.size() << " tools, not six";
    if (path.size() < 2)
        return ::testing::AssertionFailure() << "a stroke needs two points";
    const std::string window = viewerWindow();
    const int pencil = strip.tools[4];
    // As with the rectangle: the press on the picture waits until the tool shows pressed,
    // or it would come before the tool is armed. One click only: the tool is a toggle, and
    // a second click before the first one's command ran would release it again.
    const Box tool{pencil - 16, strip.top, pencil + 16, strip.bottom};
    const auto yellow = [](const Rgb& p) { return p.r > 180 && p.g > 150 && p.b < 100; };
    std::optional<Screenshot> shot;
    if (!pointer.click(window, pencil, strip.middle))
        return ::testing::AssertionFailure() << "no viewer window for the pencil";
    const bool armed = shell_test::waitUntil(
        [&] {
            shot = session.screenshot();
            return (shot && share(*shot, tool, yellow) > 0.02) || !session.clientRunning();
        },
        limit);
    if (!armed || !session.clientRunning())
        return ::testing::AssertionFailure() << "the pencil never showed pressed";
    const std::optional<Screenshot> before = session.screenshot();
    if (!before)
        return ::testing::AssertionFailure() << "no screenshot before the stroke";
    // The smallest box round the path, its right and bottom edges exclusive: the points 10, 10 and
    // 50, 30 give 10, 10, 51, 31. The stroke counts as drawn when more pixels in it have changed
    // than the box is wide, here 41.
    Box bounds{path[0].first, path[0].second, path[0].first + 1, path[0].second + 1};
    for (const auto& [x, y] : path)
        bounds = {std::min(bounds.left, x), std::min(bounds.top, y), std::max(bounds.right, x + 1),
                  std::max(bounds.bottom, y + 1)};
    if (!pointer.press(window, path[0].first, path[0].second, true))
        return ::testing::AssertionFailure() << "no viewer window for the press";
    // One move a point, each after a screenshot: the program gets the moves one by one, as
    // a hand makes them, not merged into one jump.
    for (size_t i = 1; i < path.size(); ++i) {
        session.screenshot();
        pointer.moveTo(window, path[i].first, path[i].second);
    }
    const int lastX = path.back().first, lastY = path.back().second;
    // Switches between 0 and 1, so that each poll moves the pointer by a pixel. The program thus
    // goes on getting moves while the button is held, which a pointer at rest would not give it.
    int nudge = 0;
    const bool drawn = shell_test::waitUntil(
        [&] {
            nudge ^= 1;
            shot = session.screenshot();
            pointer.moveTo(window, lastX + nudge, lastY);
            return (shot && pixelsChanged(*before, *shot, bounds) > bounds.width()) || !session.clientRunning();
        },
        limit);
    // Released whether or not the stroke showed, or the button would stay down for whatever the
    // case does next.
    pointer.press(window, lastX, lastY, false);
    return drawn && session.clientRunning() ? ::testing::AssertionSuccess()
                                            : ::testing::AssertionFailure() << "no stroke drawn along the path";
}

// Measures a pencil shape: the box round all its line ends and the number of its lines. The first
// point sets all four edges, so the box does not start from 0, 0 and reach out to the shape.
// nullopt means that the markup has no pencil shape.
std::optional<PencilShape> markupPencil(const std::string& markup)
{
    const std::optional<std::string> found = shapeOfType(markup, "pen", "</shape>");
    if (!found)
        return std::nullopt;
    const std::string& shape = *found;
    PencilShape pencil;
    bool first = true;
    for (size_t line = shape.find("<line"); line != std::string::npos; line = shape.find("<line", line + 1)) {
        const std::string segment = shape.substr(line, shape.find('>', line) - line);
        for (const auto& [xName, yName] : {std::pair{"x1", "y1"}, std::pair{"x2", "y2"}}) {
            const auto x = attribute(segment, xName), y = attribute(segment, yName);
            if (!x || !y)
                continue;
            const float px = std::strtof(x->c_str(), nullptr), py = std::strtof(y->c_str(), nullptr);
            if (first) {
                pencil.left = pencil.right = px;
                pencil.top = pencil.bottom = py;
                first = false;
            }
            pencil.left = std::min(pencil.left, px);
            pencil.right = std::max(pencil.right, px);
            pencil.top = std::min(pencil.top, py);
            pencil.bottom = std::max(pencil.bottom, py);
        }
        ++pencil.segments;
    }
    return pencil;
}

} // namespace notes

namespace panelHeader {

bool addButtonDrawn(const Screenshot& shot)
{
    const int left = shot.width - kSidePanelWidth;
    const Box button{left + 12, 86, left + 38, 114};
    // The dark grey round the light picture too: a window not drawn yet is light grey all
    // over, which alone would pass for the picture.
    return share(shot, button,
                 [](const Rgb& p) {
                     return std::min({p.r, p.g, p.b}) > 150;
                 }) > 0.08 &&
           share(shot, button, [](const Rgb& p) {
               return std::max({p.r, p.g, p.b}) < 100;
           }) > 0.3;
}

} // namespace panelHeader

} // namespace screen_test

// ---- a case's program, opened as most cases open it ----

namespace screen_test {

// The start that most cases use: the wide-gamut display profile, a locked panel and a
// configuration for the server. Empty texts for the last two skip those steps in prepare.
ProgramStart wideGamutStart(const std::string& lockedPanel, const std::string& serverConfig)
{
    ProgramStart how;
    how.displayProfile = wideGamutDisplayProfile();
    how.lockedPanel = lockedPanel;
    how.serverConfig = serverConfig;
    return how;
}

std::string proofUpdatePush(const std::string& description)
{
    // The description as a JSON string.
    std::string quoted = "\"";
    for (const char c : description) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return R"({"calls": [["viewer_updateProofCallback", )" + quoted + "\"]]}";
}

// Gives the XML of each image update the client has sent, decoded from the Base64 of the call's
// first argument. The pattern takes in the opening of the argument list, so the text begins right
// behind it.
std::vector<std::string> proofImageUpdateRecords(ProgramSession& session)
{
    std::vector<std::string> out;
    const std::string calls = session.server().get("/__test/calls?kind=page");
    const std::string head = "\"name\": \"updateProofImage\", \"args\": [\"";
    for (size_t at = calls.find(head); at != std::string::npos; at = calls.find(head, at + 1)) {
        const size_t start = at + head.size();
        out.push_back(Base64::decode(calls.substr(start, calls.find('"', start) - start)));
    }
    return out;
}

// Counts the requests whose path contains part. Only the stretch from the "path" key to the end of
// its value is searched, so a match elsewhere in the record, as in a header or a body, does not
// count.
int requestsFor(ProgramSession& session, const std::string& part)
{
    const std::string log = session.server().get("/__test/requests");
    int count = 0;
    for (size_t at = log.find("\"path\""); at != std::string::npos; at = log.find("\"path\"", at + 6)) {
        const size_t end = log.find('"', log.find('"', at + 6) + 1);
        if (log.substr(at, end - at).find(part) != std::string::npos)
            ++count;
    }
    return count;
}

// Tells whether a red message covers more than a twentieth of the middle half of the canvas, near
// its top. It judges an area where errorToast looks for the widest red row, so it answers yes or
// no and gives no place. A window too small to have that area gives false.
bool toastShown(const Screenshot& shot)
{
    const int right = shot.width - kSidePanelWidth;
    int hits = 0, all = 0;
    for (int y = 50; y < 100 && y < shot.height; ++y)
        for (int x = right / 4; x < right * 3 / 4; ++x, ++all) {
            const Rgb& p = shot.at(x, y);
            hits += p.r > 110 && p.g < 70 && p.b < 70 ? 1 : 0;
        }
    return all && hits > all / 20;
}

std::vector<std::string> callsOf(ProgramSession& session, const std::string& op)
{
    return recordedCalls(session, "ws", op);
}

::testing::AssertionResult openXTestInput(Display*& input)
{
    // The connection is the caller's to close, also when the second check fails: input is then set
    // although the result is a failure.
    input = XOpenDisplay(nullptr);
    if (!input)
        return ::testing::AssertionFailure() << "no X display";
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(input, &event, &error, &major, &minor))
        return ::testing::AssertionFailure() << "the X server has no XTest";
    return ::testing::AssertionSuccess();
}

// Does what ScreenPointer::geometry does, but on the caller's own connection and with the id as a
// number. A window that has closed gives nullopt, provided the ignoring error handler is in place;
// it belongs to the process and is installed by the first ScreenPointer::ok.
std::optional<ScreenPointer::Geometry> windowGeometry(Display* input, unsigned long window)
{
    XWindowAttributes attributes;
    Window child;
    ScreenPointer::Geometry g;
    if (!window || !XGetWindowAttributes(input, window, &attributes) ||
        !XTranslateCoordinates(input, window, DefaultRootWindow(input), 0, 0, &g.x, &g.y, &child))
        return std::nullopt;
    g.width = attributes.width;
    g.height = attributes.height;
    return g;
}

bool fakeMotionTo(Display* input, unsigned long window, int x, int y)
{
    const auto g = windowGeometry(input, window);
    if (!g)
        return false;
    XTestFakeMotionEvent(input, -1, g->x + x, g->y + y, CurrentTime);
    XSync(input, False);
    return true;
}

::testing::AssertionResult prepareWithPointer(ProgramSession& session, ScreenPointer& pointer, const ProgramStart& how)
{
    if (::testing::AssertionResult prepared = session.prepare(how); !prepared)
        return prepared;
    // Asked after prepare, because the pointer keeps its first answer and would remember a display
    // that was not there yet.
    if (!pointer.ok())
        return ::testing::AssertionFailure() << "no X display with XTest";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult openViewer(ProgramSession& session, ScreenPointer& pointer, const ProgramStart& how,
                                      const CaseClock& clock)
{
    // Prepares, starts and waits, in this order, and passes on the first failure with its own
    // message. The pointer comes last, when the display is sure to be there.
    if (::testing::AssertionResult prepared = session.prepare(how); !prepared)
        return prepared;
    session.startClient();
    if (::testing::AssertionResult opened = session.waitForViewerWindow(clock.remaining()); !opened)
        return opened;
    if (!pointer.ok())
        return ::testing::AssertionFailure() << "no X display with XTest";
    return ::testing::AssertionSuccess();
}

} // namespace screen_test

// ---- the measurement panel's tile and combos ----

namespace screen_test::meas {

void openPanelOnTile(ProgramSession& session, ScreenPointer& pointer, fx::ScreenWatch& watch,
                     lumivane_test::SimulatedDisplay& display, const fs::path& model, MeasuringTile& tile)
{
    std::optional<Screenshot>& shot = watch.shot;
    // The caller has to have put a first picture in the watch's shot; the width of the window is
    // taken from the same place further down, once it has been renewed by the waits.
    ASSERT_TRUE(shot) << "no screenshot";
    // The page answers the image's viewed mark with a proof update, which builds the image item
    // and the open panel anew: the panel is opened once that update is applied and the picture
    // is back (on a slow machine the update may come after the first picture, and the panel
    // opened before it came back without the spot list, in its other mode).
    ASSERT_TRUE(proofLoadsApplied(session, watch.stepLimit()));
    const SampleLayout sample = sampleLayout();
    ASSERT_TRUE(watch.shows([&](const Screenshot& s) { return sampleFrameOn(s, sample).has_value(); }))
        << "no picture after the proof update\n"
        << session.clientErrors();
    ASSERT_TRUE(pointer.click(viewerWindow(), shot->width - kMeasureButtonFromRight, kMeasureButtonY));
    ASSERT_TRUE(watch.shows(measPanelShown)) << session.clientErrors();
    tile.left = shot->width - kPanelWidth;
    const auto geometry = pointer.geometry(viewerWindow());
    ASSERT_TRUE(geometry);
    // The instrument looks at the measuring tile: the canvas left of the panel.
    tile.boxX = (shot->width - kPanelWidth) * 3 / 5;
    tile.boxY = shot->height * 3 / 5;
    // The tile's position is counted within the window, but the simulated instrument looks at the
    // root window, so the window's place on the screen is added. It sees a square of 40 by 40
    // pixels round the tile's point.
    writeScreenModel(model, display,
                     Box{geometry->x + tile.boxX - 20, geometry->y + tile.boxY - 20, geometry->x + tile.boxX + 20,
                         geometry->y + tile.boxY + 20});
}

void chooseRow(ProgramSession& session, ScreenPointer& pointer, std::optional<Screenshot>& shot, int left,
               const ComboList& list, const char* what, int x, int y, int row, std::chrono::milliseconds limit)
{
    // An open list is recognised by the number of pixels in its rows' two greys, 89 and 64, below
    // the combo. The number that is enough comes from the caller, as lists differ in length.
    const auto listOpen = [&](const Screenshot& s) {
        int rowGrey = 0;
        for (int yy = y + 24; yy < y + 24 + list.rows; ++yy)
            for (int xx = left + x + 5; xx < left + x + 195; ++xx)
                rowGrey += greyNear(s.at(xx, yy), 89, 3) || greyNear(s.at(xx, yy), 64, 3) ? 1 : 0;
        return rowGrey > list.greyPixels;
    };
    const std::optional<Screenshot> closed = session.screenshot();
    ASSERT_TRUE(closed);
    const Box label{left + x, y, left + x + 180, y + 20};
    // Presses are at least three seconds apart, which gives the program time to show the last
    // one's effect before the next poll decides again.
    PressAgain again(3s);
    bool listSeen = false;
    ASSERT_TRUE(shell_test::waitUntil(
        [&] {
            shot = session.screenshot();
            if (!shot)
                return !session.clientRunning();
            const bool open = listOpen(*shot);
            // The choice is made once the list is shut and the label reads differently by more
            // than 40 pixels. Where seenOpen is asked for, the list must have been seen open
            // before, so that a label changed by something else does not end the wait.
            if (!open && (listSeen || !list.seenOpen) && pixelsChanged(*shot, *closed, label) > 40)
                return true;
            if (again.take()) {
                if (open) {
                    listSeen = true;
                    // The same poll decides what to press: a shut list gets a press on its label,
                    // an open one on the row. Row 6 of a combo at y 165 lies at 165 + 23 + 12 +
                    // 144 = 344.
                    pointer.click(viewerWindow(), left + x + 100, y + 23 + 12 + row * 24);
                } else {
                    pointer.click(viewerWindow(), left + x + 100, y + 10);
                }
            }
            return !session.clientRunning();
        },
        limit))
        << "no " << what << " chosen (" << (listSeen ? "the list opened" : "the list does not open") << ")\n"
        << session.clientErrors();
}

} // namespace screen_test::meas

// ---- the sample picture's areas read off the screen ----

namespace screen_test {

std::optional<Box> sampleFrameOn(const Screenshot& shot, const SampleLayout& sample)
{
    return findFrame(shot, isSampleFrame, double(sample.width) / sample.height, sample.width / 4, shot.width);
}

// Gives the picture's frame only when its patches are drawn too: the frame can be on the screen
// while tiles are still loading. Each patch must be even, and one with cyan or black ink must not
// be near white. A patch without either may be that light, so white alone does not count against
// it.
std::optional<Box> drawnSamplePicture(const Screenshot& shot, const SampleLayout& sample)
{
    const std::optional<Box> frame = sampleFrameOn(shot, sample);
    if (!frame)
        return std::nullopt;
    for (const SamplePatch& patch : sample.patches) {
        const Sample shown =
            sampleMiddle(shot, patchBox(*frame, sample.width, patch.x, patch.y, patch.width, patch.height));
        if (!shown.flat || (shown.r > 240 && shown.g > 240 && shown.b > 240 && patch.cmyk[3] + patch.cmyk[0] > 0))
            return std::nullopt;
    }
    return frame;
}

// Works out once what colour each patch should have on the display, so that the polls of
// readSampleAreas need only read and compare.
std::vector<ExpectedArea> samplePatchAreas(const SampleLayout& sample, const Colorimetry& colours)
{
    std::vector<ExpectedArea> areas;
    for (const SamplePatch& patch : sample.patches)
        areas.push_back({patch.name, patch.x, patch.y, patch.width, patch.height, colours.displayRgb(patch.cmyk)});
    return areas;
}

// Reads all areas again at each poll until every one is good or the time is up. It reports no
// failure itself: shot, image and readings keep the last state, and the caller judges them, as
// with expectAreasShown. An empty image means that the frame was not found in the last shot.
void readSampleAreas(ProgramSession& session, const SampleLayout& sample, const Colorimetry& colours,
                     const std::vector<ExpectedArea>& areas, std::optional<Screenshot>& shot, std::optional<Box>& image,
                     std::vector<AreaReading>& readings, std::chrono::milliseconds limit)
{
    shell_test::waitUntil(
        [&] {
            shot = session.screenshot();
            image = shot ? sampleFrameOn(*shot, sample) : std::nullopt;
            // Emptied before each round, so that the list holds the areas of one shot and not of
            // several.
            readings.clear();
            if (!image)
                return !session.clientRunning();
            bool all = true;
            for (const ExpectedArea& area : areas) {
                readings.push_back(readArea(*shot, *image, sample.width, colours, area.name, area.expected, area.x,
                                            area.y, area.width, area.height));
                // The loop does not stop at the first bad area, so that the last round leaves a
                // complete list for the report.
                all = all && readings.back().good();
            }
            return all || !session.clientRunning();
        },
        limit);
}

// Sets up a case that runs once with and once without the forced CPU path, or however its
// parameters say: the parameter overrides what the caller put in how, which is a copy and stays
// unchanged outside. The profile is kept in displayProfile, to build the expected colours from the
// same bytes the display has.
void SampleColourCase::prepareSample(ProgramStart how)
{
    sample = sampleLayout();
    // Catches a script that failed, whose empty output would otherwise leave no patch to check and
    // let the case pass.
    ASSERT_EQ(sample.patches.size(), 7u) << "tests/proofserver/sample.py did not describe its patches";
    displayProfile = how.displayProfile;
    ASSERT_FALSE(displayProfile.empty());
    how.forceCPU = GetParam().forceCPU;
    ASSERT_TRUE(session.prepare(how));
}

void SampleColourCase::startViewer(const CaseClock& clock)
{
    session.startClient();
    ASSERT_TRUE(session.waitForViewerWindow(clock.remaining()));
}

} // namespace screen_test

// ---- the sign-off form's clicks, each after the last one's effect ----

namespace screen_test::signoffs {

::testing::AssertionResult SignoffForm::chooseApproved()
{
    // Opens the sign-off form and picks "Approved" in three clicks, each made once and followed by
    // a wait for its effect. Before the first, the header must be drawn and the opening's proofs
    // applied. A failure names the click and what should have shown after it.
    std::optional<Screenshot> shot;
    if (!screenShowsWithin(mSession, shot, panelHeader::addButtonDrawn, stepLimit()))
        return ::testing::AssertionFailure() << "no \"+\" drawn in the sign-offs panel's header";
    // The proofs of the opening build the panel anew: the form is used once they are in place.
    if (::testing::AssertionResult applied = proofLoadsApplied(mSession, stepLimit()); !applied)
        return applied;
    // Each entry pairs a step of kOpenForm with the test for its effect, so the order of the
    // entries is the order of the clicks.
    const struct {
        const Step& step;
        bool (*effect)(const Screenshot&);
        const char* shown;
    } rounds[] = {
        // A fresh form: no status yet (a form left open with one is emptied by the "+").
        {kOpenForm[0], [](const Screenshot& s) { return formOpen(s) && !statusChosen(s); }, "the empty form opened"},
        {kOpenForm[1], statusListOpen, "the status list opened"},
        {kOpenForm[2], statusChosen, "\"Approved\" chosen"},
    };
    for (const auto& round : rounds)
        if (!click(round.step) || !screenShowsWithin(mSession, shot, round.effect, stepLimit()))
            return ::testing::AssertionFailure()
                   << "a click at " << round.step.what << " and no " << round.shown << " on the screen";
    return ::testing::AssertionSuccess();
}

} // namespace screen_test::signoffs

namespace screen_test {

// Tells whether a window is mapped together with all its ancestors, so that it can be seen and
// clicked. Being listed in xwininfo's tree is not enough, as windows that are not mapped are
// listed too. An empty id gives false without running anything, so the result of a search that
// found nothing can be passed straight in.
bool windowViewable(const std::string& window)
{
    if (window.empty())
        return false;
    const auto info = lumivane_test::runProcess({"/usr/bin/xwininfo", "-id", window});
    return info.out.find("Map State: IsViewable") != std::string::npos;
}

} // namespace screen_test
