// XRandR enumeration of the screens of the X display.
#include "platform/x11screens/x11Screens.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <unistd.h>

#include <cstdlib>

namespace x11screens {

namespace {

// Layout of the EDID base block: four 18-byte descriptors start at byte 54, so the last one ends
// at 54 + 4 * 18 = 126, inside the 128 bytes parseEdid insists on.
constexpr size_t kEdidBlockSize = 128;
constexpr size_t kEdidFirstDescriptor = 54;
constexpr size_t kEdidDescriptorSize = 18;
constexpr unsigned char kEdidMonitorNameTag = 0xFC;
constexpr unsigned char kEdidSerialTag = 0xFF;
constexpr size_t kEdidMakerOffset = 8;
// Three attempts with 100 ms between them: an unreachable server costs at most 200 ms of sleep,
// plus the connection attempts themselves.
constexpr int kOpenAttempts = 3;
constexpr useconds_t kOpenRetryMicroseconds = 100000;

// Returns the output's raw EDID bytes, or an empty vector when the property is missing or not in
// 8-bit format; parseEdid treats the empty vector as no information.
std::vector<uint8_t> readEdid(Display* dpy, RROutput output)
{
    const Atom edidAtom = XInternAtom(dpy, RR_PROPERTY_RANDR_EDID, True);
    if (edidAtom == None)
        return {};
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::vector<uint8_t> bytes;
    // The length counts 32-bit units: 256 of them are 1024 bytes, room for eight EDID blocks of
    // 128 bytes.
    if (XRRGetOutputProperty(dpy, output, edidAtom, 0, 256, False, False, AnyPropertyType, &type, &format, &count,
                             &remaining, &data) == Success &&
        data && format == 8) {
        bytes.assign(data, data + count);
    }
    if (data)
        XFree(data);
    return bytes;
}

// The text of a display descriptor with this tag, empty when there is none. The text
// ends at a line feed; bytes that are not printable ASCII are left out.
std::string descriptorText(const unsigned char* edid, unsigned char tag)
{
    // No bounds check happens here: the caller must pass at least 128 bytes, as parseEdid does.
    for (int d = 0; d < 4; ++d) {
        const unsigned char* desc = edid + kEdidFirstDescriptor + d * kEdidDescriptorSize;
        // Two leading zero bytes tell a display descriptor from a detailed timing, whose pixel
        // clock is stored there. Without this test timing data could match a tag by chance.
        if (desc[0] != 0 || desc[1] != 0 || desc[2] != 0 || desc[3] != tag)
            continue;
        std::string text;
        // The text fills bytes 5 to 17, at most 13 characters; a zero byte ends it as well as the
        // line feed does.
        for (size_t i = 5; i < kEdidDescriptorSize && desc[i] != 0x0A && desc[i] != 0; ++i)
            if (desc[i] >= 0x20 && desc[i] < 0x7F)
                text += static_cast<char>(desc[i]);
        // Short texts may be padded with blanks, which would otherwise end up in names and
        // serials.
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        // The first descriptor with the tag wins, even if its text turns out empty.
        return text;
    }
    return "";
}

// A busy server may refuse a connection for a moment. Without a display name there is no
// server to wait for: the answer cannot change, and callers that ask often (the display
// list is read again while it is empty) would wait each time.
Display* openDisplay()
{
    const char* name = std::getenv("DISPLAY");
    const int attempts = name && *name ? kOpenAttempts : 1;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (Display* dpy = XOpenDisplay(nullptr))
            return dpy;
        // No pause after the last attempt, as nothing would follow it.
        if (attempt + 1 < attempts)
            usleep(kOpenRetryMicroseconds);
    }
    return nullptr;
}

} // namespace

// Fills each field independently, so an invalid maker id still leaves name and serial usable. A
// null or too short block gives three empty strings.
EdidInfo parseEdid(const unsigned char* edid, size_t length)
{
    EdidInfo info;
    if (!edid || length < kEdidBlockSize)
        return info;
    info.name = descriptorText(edid, kEdidMonitorNameTag);
    info.serial = descriptorText(edid, kEdidSerialTag);
    // Three letters of five bits each ('A' is 1), big-endian, top bit clear.
    const unsigned id = (unsigned(edid[kEdidMakerOffset]) << 8) | edid[kEdidMakerOffset + 1];
    // Bytes 0x10 0xAC make id 0x10AC, which splits into 4, 5 and 12: "DEL".
    const unsigned letters[3] = {(id >> 10) & 31u, (id >> 5) & 31u, id & 31u};
    // Five bits hold 0 to 31 but only 1 to 26 are letters; one value outside that range drops the
    // whole id and leaves maker empty.
    if ((id & 0x8000u) == 0 && letters[0] >= 1 && letters[0] <= 26 && letters[1] >= 1 && letters[1] <= 26 &&
        letters[2] >= 1 && letters[2] <= 26) {
        for (unsigned l : letters)
            info.maker += static_cast<char>('A' + l - 1);
    }
    return info;
}

std::string edidMonitorName(const unsigned char* edid, size_t length) { return parseEdid(edid, length).name; }

// Opens a connection, turns each lit output into an entry and closes again, so every call sees the
// server's present state. Mirrored outputs on one CRTC give an entry each, with the same bounds.
std::vector<ScreenInfo> listScreens()
{
    std::vector<ScreenInfo> screens;
    Display* dpy = openDisplay();
    if (!dpy)
        return screens;

    const Window root = DefaultRootWindow(dpy);
    int eventBase = 0, errorBase = 0;
    if (XRRQueryExtension(dpy, &eventBase, &errorBase)) {
        if (XRRScreenResources* res = XRRGetScreenResourcesCurrent(dpy, root)) {
            // None when no primary output is set; no entry is then marked primary, as no real
            // output has id 0.
            const RROutput primary = XRRGetOutputPrimary(dpy, root);
            for (int i = 0; i < res->noutput; ++i) {
                XRROutputInfo* out = XRRGetOutputInfo(dpy, res, res->outputs[i]);
                if (!out)
                    continue;
                // A connected output without a CRTC shows no picture and has no position on the
                // desktop, so it is left out.
                if (out->connection == RR_Connected && out->crtc != None) {
                    if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(dpy, res, out->crtc)) {
                        ScreenInfo s;
                        s.outputId = static_cast<uint32_t>(res->outputs[i]);
                        s.edidBytes = readEdid(dpy, res->outputs[i]);
                        // Without an EDID the vector is empty, and the length check in parseEdid
                        // stops before the pointer is used.
                        const EdidInfo edid = parseEdid(s.edidBytes.data(), s.edidBytes.size());
                        s.name = edid.name;
                        s.serial = edid.serial;
                        s.maker = edid.maker;
                        s.connector.assign(out->name, static_cast<size_t>(out->nameLen));
                        // Keeps every entry nameable: a monitor that gives no name in its EDID
                        // appears under its connector, such as "HDMI-1".
                        if (s.name.empty())
                            s.name = s.connector;
                        // Position and pixel size come from the CRTC, the part of the desktop
                        // being scanned out, while the physical size comes from the output.
                        s.x = crtc->x;
                        s.y = crtc->y;
                        s.width = static_cast<int>(crtc->width);
                        s.height = static_cast<int>(crtc->height);
                        s.mmWidth = out->mm_width;
                        s.mmHeight = out->mm_height;
                        s.primary = res->outputs[i] == primary;
                        screens.push_back(s);
                        XRRFreeCrtcInfo(crtc);
                    }
                }
                XRRFreeOutputInfo(out);
            }
            XRRFreeScreenResources(res);
        }
    }

    // Reached without the extension, without screen resources or with no lit output. The entry
    // covers the whole default X screen and keeps outputId 0, an id for which the gamma functions
    // answer kGammaNoOutput.
    if (screens.empty()) {
        const int scr = DefaultScreen(dpy);
        ScreenInfo s;
        s.name = "Display";
        s.width = DisplayWidth(dpy, scr);
        s.height = DisplayHeight(dpy, scr);
        s.mmWidth = static_cast<unsigned long>(DisplayWidthMM(dpy, scr));
        s.mmHeight = static_cast<unsigned long>(DisplayHeightMM(dpy, scr));
        s.primary = true;
        screens.push_back(s);
    }
    XCloseDisplay(dpy);
    return screens;
}

// Enumerates afresh on each call, so an index may mean another screen after a monitor change. With
// two screens, index 5 gives the second one.
bool screenAt(size_t index, ScreenInfo& screen)
{
    const std::vector<ScreenInfo> screens = listScreens();
    // As listScreens adds a fallback entry whenever it can connect, an empty list means that no
    // display could be opened.
    if (screens.empty())
        return false;
    screen = index < screens.size() ? screens[index] : screens.back();
    return true;
}

} // namespace x11screens
