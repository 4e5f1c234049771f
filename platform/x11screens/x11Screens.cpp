// XRandR enumeration of the screens of the X display.
#include "platform/x11screens/x11Screens.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <unistd.h>

namespace x11screens {

namespace {

constexpr size_t kEdidBlockSize = 128;
constexpr size_t kEdidFirstDescriptor = 54;
constexpr size_t kEdidDescriptorSize = 18;
constexpr unsigned char kEdidMonitorNameTag = 0xFC;
constexpr int kOpenAttempts = 3;
constexpr useconds_t kOpenRetryMicroseconds = 100000;

std::string readEdidName(Display* dpy, RROutput output)
{
    const Atom edidAtom = XInternAtom(dpy, RR_PROPERTY_RANDR_EDID, True);
    if (edidAtom == None)
        return "";
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::string name;
    if (XRRGetOutputProperty(dpy, output, edidAtom, 0, 256, False, False, AnyPropertyType, &type, &format, &count,
                             &remaining, &data) == Success &&
        data && format == 8) {
        name = edidMonitorName(data, count);
    }
    if (data)
        XFree(data);
    return name;
}

// A busy server may refuse a connection for a moment.
Display* openDisplay()
{
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        if (Display* dpy = XOpenDisplay(nullptr))
            return dpy;
        usleep(kOpenRetryMicroseconds);
    }
    return nullptr;
}

} // namespace

std::string edidMonitorName(const unsigned char* edid, size_t length)
{
    if (!edid || length < kEdidBlockSize)
        return "";
    for (int d = 0; d < 4; ++d) {
        const unsigned char* desc = edid + kEdidFirstDescriptor + d * kEdidDescriptorSize;
        if (desc[0] != 0 || desc[1] != 0 || desc[2] != 0 || desc[3] != kEdidMonitorNameTag)
            continue;
        std::string name;
        for (size_t i = 5; i < kEdidDescriptorSize && desc[i] != 0x0A && desc[i] != 0; ++i)
            name += static_cast<char>(desc[i]);
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        return name;
    }
    return "";
}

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
            const RROutput primary = XRRGetOutputPrimary(dpy, root);
            for (int i = 0; i < res->noutput; ++i) {
                XRROutputInfo* out = XRRGetOutputInfo(dpy, res, res->outputs[i]);
                if (!out)
                    continue;
                if (out->connection == RR_Connected && out->crtc != None) {
                    if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(dpy, res, out->crtc)) {
                        ScreenInfo s;
                        s.outputId = static_cast<uint32_t>(res->outputs[i]);
                        s.name = readEdidName(dpy, res->outputs[i]);
                        if (s.name.empty())
                            s.name.assign(out->name, static_cast<size_t>(out->nameLen));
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

bool screenAt(size_t index, ScreenInfo& screen)
{
    const std::vector<ScreenInfo> screens = listScreens();
    if (screens.empty())
        return false;
    screen = index < screens.size() ? screens[index] : screens.back();
    return true;
}

} // namespace x11screens
