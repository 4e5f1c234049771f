// Starting and stopping Xorg with the dummy driver.
#include "support/xorgDummy.h"

#include <algorithm>
#include <dlfcn.h>
#include <link.h>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace lumivane_test {

namespace {

// Mesa unloads its driver when the display that loaded it closes. Loaded here first and
// kept, the driver's one-time allocations are still named in the leak report at exit (and
// are suppressed by name there) instead of showing as leaks of an unknown module.
void keepGlDriversLoaded() { dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE); }

} // namespace

// Each output becomes a Monitor section named by its index, and the Device section ties connector
// DUMMY0 to monitor0, DUMMY1 to monitor1 and so on, so the order of the list decides which
// connector gets which place and size.
std::string DummyXorg::configText(const std::vector<Output>& outputs)
{
    // The virtual desktop reaches from (0, 0) to the furthest right and bottom edge, and is at
    // least 64x64. 1920x1080 at (0, 0) beside 1280x1024 at (1920, 0) gives 3200x1080.
    int virtualW = 64, virtualH = 64;
    for (const Output& o : outputs) {
        virtualW = std::max(virtualW, o.x + o.width);
        virtualH = std::max(virtualH, o.y + o.height);
    }
    std::ostringstream c;
    c << "Section \"ServerFlags\"\n"
         "  Option \"AutoAddDevices\" \"false\"\n"
         "  Option \"AutoAddGPU\" \"false\"\n"
         "  Option \"DontVTSwitch\" \"true\"\n"
         "EndSection\n"
         "Section \"Device\"\n"
         "  Identifier \"dummy\"\n"
         "  Driver \"dummy\"\n"
         "  VideoRam 512000\n";
    for (size_t i = 0; i < outputs.size(); ++i)
        c << "  Option \"Monitor-DUMMY" << i << "\" \"monitor" << i << "\"\n";
    c << "EndSection\n";
    for (size_t i = 0; i < outputs.size(); ++i) {
        const Output& o = outputs[i];
        // A simple timing that the driver accepts for any size: 60 Hz, generous blanking.
        const int htotal = o.width + 160, vtotal = o.height + 30;
        // Pixels per frame, blanking included, times 60 frames: 1920x1080 gives 2080 * 1110 * 60 /
        // 1e6 = 138.528 MHz. The cast makes the product a double, so large modes do not overflow
        // an int.
        const double clockMHz = htotal * static_cast<double>(vtotal) * 60.0 / 1e6;
        // The index keeps the names apart when two outputs have the same size: 1920x1080_0 and
        // 1920x1080_1.
        const std::string mode = std::to_string(o.width) + "x" + std::to_string(o.height) + "_" + std::to_string(i);
        c << "Section \"Monitor\"\n"
          << "  Identifier \"monitor" << i << "\"\n"
          << "  HorizSync 5.0 - 1000.0\n"
          << "  VertRefresh 5.0 - 200.0\n"
          << "  Modeline \"" << mode << "\" " << clockMHz << " " << o.width << " " << o.width + 16 << " "
          << o.width + 80 << " " << htotal << " " << o.height << " " << o.height + 3 << " " << o.height + 6 << " "
          << vtotal << "\n"
          << "  Option \"PreferredMode\" \"" << mode << "\"\n"
          << "  Option \"Position\" \"" << o.x << " " << o.y << "\"\n"
          << "  Option \"Enable\" \"true\"\n";
        if (i == 0)
            c << "  Option \"Primary\" \"true\"\n";
        c << "EndSection\n";
    }
    c << "Section \"Screen\"\n"
         "  Identifier \"screen\"\n"
         "  Device \"dummy\"\n"
         "  Monitor \"monitor0\"\n"
         "  DefaultDepth 24\n"
         "  SubSection \"Display\"\n"
         "    Depth 24\n"
      << "    Virtual " << virtualW << " " << virtualH << "\n"
      << "  EndSubSection\n"
         "EndSection\n";
    return c.str();
}

// A failed start does not throw: the object exists either way, and callers must ask ok() before
// they use the display.
DummyXorg::DummyXorg(const std::vector<Output>& outputs)
{
    keepGlDriversLoaded();
    const std::string config = mDir.write("xorg.conf", configText(outputs)).string();
    // Used twice below: Xorg writes its log there, and the launcher quotes the end of it when no
    // display number arrives.
    const std::string log = (mDir.path() / "Xorg.log").string();
    // Xorg loads its modules and probes the driver before it answers; on a busy machine
    // that can take a while.
    mServer.start({{"Xorg", "-config", config, "-noreset", "-nolisten", "tcp", "-logfile", log, "-novtswitch"},
                   "",
                   log,
                   std::chrono::seconds(60),
                   "Xorg did not start (not allowed for this user, or no dummy driver)"});
}

DummyXorg::~DummyXorg() = default;

// `maker` must hold at least three capital letters, of which the first three are used. The sizes
// are stored in one byte each, so they must lie between 0 and 255.
std::vector<unsigned char> DummyXorg::makeEdid(const char* maker, const char* name, const char* serial, int cmWidth,
                                               int cmHeight)
{
    std::vector<unsigned char> e(128, 0);
    const unsigned char header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::memcpy(e.data(), header, 8);
    // Five bits a letter, with A as 1: "ABC" gives 1024 + 64 + 3 = 1091, or 0x0443, stored high
    // byte first as 0x04, 0x43.
    const unsigned id =
        (unsigned(maker[0] - 'A' + 1) << 10) | (unsigned(maker[1] - 'A' + 1) << 5) | unsigned(maker[2] - 'A' + 1);
    e[8] = static_cast<unsigned char>(id >> 8);
    e[9] = static_cast<unsigned char>(id & 0xFF);
    e[18] = 1;
    e[19] = 4;
    e[21] = static_cast<unsigned char>(cmWidth);
    e[22] = static_cast<unsigned char>(cmHeight);
    // Descriptors are 18 bytes each from byte 54, so slot 1 starts at 72 and slot 2 at 90. Text
    // over 13 bytes is cut; shorter text ends with a line feed and is padded with spaces.
    auto descriptor = [&](int slot, unsigned char tag, const char* text) {
        unsigned char* d = e.data() + 54 + slot * 18;
        d[3] = tag;
        std::memset(d + 5, ' ', 13);
        const size_t n = std::min<size_t>(13, std::strlen(text));
        std::memcpy(d + 5, text, n);
        if (n < 13)
            d[5 + n] = 0x0A;
    };
    descriptor(1, 0xFC, name);
    descriptor(2, 0xFF, serial);
    // The last byte brings the sum of all 128 to a multiple of 256, so it is worked out after
    // every other field. The outer remainder turns 256 into 0 when the sum already fits.
    unsigned sum = 0;
    for (int i = 0; i < 127; ++i)
        sum += e[i];
    e[127] = static_cast<unsigned char>((256 - sum % 256) % 256);
    return e;
}

// Connects to whatever DISPLAY names. Blocks already written stay on their outputs even when the
// result is false.
bool DummyXorg::storeEdids(const std::vector<std::vector<unsigned char>>& edids)
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return false;
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(dpy, DefaultRootWindow(dpy));
    const Atom edidAtom = XInternAtom(dpy, RR_PROPERTY_RANDR_EDID, False);
    size_t written = 0;
    for (int i = 0; res && i < res->noutput && written < edids.size(); ++i) {
        XRROutputInfo* out = XRRGetOutputInfo(dpy, res, res->outputs[i]);
        // Connected alone is not enough: an output without a CRTC shows nothing. It is skipped
        // without using up a block.
        const bool shown = out && out->connection == RR_Connected && out->crtc != None;
        if (out)
            XRRFreeOutputInfo(out);
        if (!shown)
            continue;
        XRRChangeOutputProperty(dpy, res->outputs[i], edidAtom, XA_INTEGER, 8, PropModeReplace, edids[written].data(),
                                static_cast<int>(edids[written].size()));
        ++written;
    }
    if (res)
        XRRFreeScreenResources(res);
    // Waits until the server has handled the property changes, so that another client reading them
    // next finds them in place.
    XSync(dpy, False);
    XCloseDisplay(dpy);
    return written == edids.size();
}

bool DummyXorg::switchOffOutput(size_t shownIndex)
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return false;
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(dpy, DefaultRootWindow(dpy));
    RRCrtc crtc = None;
    size_t shown = 0;
    for (int i = 0; res && i < res->noutput && crtc == None; ++i) {
        XRROutputInfo* out = XRRGetOutputInfo(dpy, res, res->outputs[i]);
        // The counter moves only for shown outputs, since the earlier tests stop the expression
        // first. With outputs shown, off, shown, index 1 picks the third.
        if (out && out->connection == RR_Connected && out->crtc != None && shown++ == shownIndex)
            crtc = out->crtc;
        if (out)
            XRRFreeOutputInfo(out);
    }
    // A CRTC set to no mode and no outputs is switched off. One can have been found only with
    // `res` present, so the call never gets null resources.
    const bool off =
        crtc != None && XRRSetCrtcConfig(dpy, res, crtc, CurrentTime, 0, 0, None, RR_Rotate_0, nullptr, 0) == Success;
    if (res)
        XRRFreeScreenResources(res);
    XSync(dpy, False);
    XCloseDisplay(dpy);
    return off;
}

} // namespace lumivane_test
