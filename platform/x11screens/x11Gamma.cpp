// CRTC gamma ramps through XRandR and the "_ICC_PROFILE" root-window properties.
#include "platform/x11screens/x11Gamma.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cmath>

namespace x11screens {

namespace {

// Finds the CRTC that shows the output; None for an unknown output or id 0.
RRCrtc findCrtc(Display* dpy, uint32_t outputId)
{
    // XRandR has to be present before the other XRR calls are made; eventBase and errorBase are
    // only required outputs and go unused here.
    int eventBase = 0, errorBase = 0;
    if (outputId == 0 || !XRRQueryExtension(dpy, &eventBase, &errorBase))
        return None;
    // The "Current" variant returns the configuration the server already holds and does not probe
    // the hardware, so a lookup stays quick.
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(dpy, DefaultRootWindow(dpy));
    if (!res)
        return None;
    RRCrtc found = None;
    for (int i = 0; i < res->noutput && found == None; ++i) {
        if (res->outputs[i] != outputId)
            continue;
        if (XRROutputInfo* out = XRRGetOutputInfo(dpy, res, res->outputs[i])) {
            // A connected but switched-off output has no CRTC. The result then stays None, and the
            // callers report it just like an unknown id.
            if (out->crtc != None)
                found = out->crtc;
            XRRFreeOutputInfo(out);
        }
    }
    XRRFreeScreenResources(res);
    return found;
}

// Maps 0..1 to the 16-bit scale, rounding to nearest: 0.5 gives 32767.5 and so 32768.
uint16_t toWord(float v)
{
    // Written as a negated comparison so that NaN, for which v > 0 is false, ends as 0 and never
    // reaches the cast.
    if (!(v > 0.0f))
        return 0;
    if (v >= 1.0f)
        return 65535;
    return static_cast<uint16_t>(std::lround(v * 65535.0f));
}

} // namespace

// Places the n outputs evenly over the input, with first on first and last on last. For {0, 100,
// 200} and n = 5 the positions are 0, 0.5, 1, 1.5 and 2, which gives 0, 50, 100, 150, 200. An
// empty input gives n zeros.
std::vector<uint16_t> resampleRamp(const std::vector<uint16_t>& in, size_t n)
{
    std::vector<uint16_t> out(n, 0);
    if (in.empty() || n == 0)
        return out;
    // Equal lengths copy one to one. A single entry has no neighbour to blend with, so the index
    // clamp repeats it n times.
    if (in.size() == n || in.size() == 1) {
        for (size_t i = 0; i < n; ++i)
            out[i] = in[std::min(i, in.size() - 1)];
        return out;
    }
    for (size_t i = 0; i < n; ++i) {
        // With n == 1 the divisor n - 1 would be zero, so the one output takes the first entry.
        const double pos = n == 1 ? 0.0 : double(i) * double(in.size() - 1) / double(n - 1);
        const size_t lo = static_cast<size_t>(pos);
        // At the last output lo is already the last index; the clamp keeps hi inside the vector,
        // and f is 0 there.
        const size_t hi = std::min(lo + 1, in.size() - 1);
        const double f = pos - double(lo);
        out[i] = static_cast<uint16_t>(std::lround(in[lo] * (1.0 - f) + in[hi] * f));
    }
    return out;
}

// Checks its arguments before connecting, then opens a connection of its own that lasts for this
// call only. Each path after a successful open reaches XCloseDisplay, so an early return added in
// between would leak the connection.
int setOutputGamma(uint32_t outputId, const float* red, const float* green, const float* blue, size_t n)
{
    if (!red || !green || !blue || n == 0)
        return kGammaBadTable;
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return kGammaNoDisplay;
    // Stands as the answer unless findCrtc returns a CRTC; the branches below then replace it.
    int rc = kGammaNoOutput;
    if (const RRCrtc crtc = findCrtc(dpy, outputId); crtc != None) {
        const int size = XRRGetCrtcGammaSize(dpy, crtc);
        if (size <= 0) {
            rc = kGammaNoRamp;
        } else if (XRRCrtcGamma* gamma = XRRAllocGamma(size)) {
            // Pairs each input channel with its array in the table, so one loop serves all three.
            // XRRAllocGamma gives each array room for `size` entries, exactly the length
            // resampleRamp returns.
            const float* src[3] = {red, green, blue};
            unsigned short* dst[3] = {gamma->red, gamma->green, gamma->blue};
            for (int c = 0; c < 3; ++c) {
                std::vector<uint16_t> words(n);
                for (size_t i = 0; i < n; ++i)
                    words[i] = toWord(src[c][i]);
                const std::vector<uint16_t> fitted = resampleRamp(words, static_cast<size_t>(size));
                std::copy(fitted.begin(), fitted.end(), dst[c]);
            }
            XRRSetCrtcGamma(dpy, crtc, gamma);
            // The request may still refer to the table until it has gone out.
            XSync(dpy, False);
            XRRFreeGamma(gamma);
            rc = kGammaOk;
        } else {
            rc = kGammaNoRamp;
        }
    }
    XCloseDisplay(dpy);
    return rc;
}

// Replaces the contents of `ramp` only once the server has returned a table; with no display,
// output or ramp size the caller's vectors stay as they were.
int getOutputGamma(uint32_t outputId, GammaRamp& ramp)
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return kGammaNoDisplay;
    int rc = kGammaNoOutput;
    if (const RRCrtc crtc = findCrtc(dpy, outputId); crtc != None) {
        rc = kGammaNoRamp;
        if (XRRGetCrtcGammaSize(dpy, crtc) > 0) {
            if (XRRCrtcGamma* gamma = XRRGetCrtcGamma(dpy, crtc)) {
                const size_t size = static_cast<size_t>(std::max(gamma->size, 0));
                ramp.red.assign(gamma->red, gamma->red + size);
                ramp.green.assign(gamma->green, gamma->green + size);
                ramp.blue.assign(gamma->blue, gamma->blue + size);
                XRRFreeGamma(gamma);
                // A table without entries has emptied the three vectors by now and counts as no
                // ramp.
                rc = size ? kGammaOk : kGammaNoRamp;
            }
        }
    }
    XCloseDisplay(dpy);
    return rc;
}

// Zero and negative numbers share the unsuffixed name; screen 1 gives "_ICC_PROFILE_1".
std::string iccProfileAtomName(int screen)
{
    return screen <= 0 ? std::string("_ICC_PROFILE") : "_ICC_PROFILE_" + std::to_string(screen);
}

// The screen number only selects the property name; the window read is the default screen's root.
// `bytes` is cleared first, so after false it is empty.
bool getScreenIccProfile(int screen, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return false;
    // True means look up only: a name no client has used yet gives None, and reading does not
    // create the atom.
    const Atom atom = XInternAtom(dpy, iccProfileAtomName(screen).c_str(), True);
    bool ok = false;
    if (atom != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        // Length in 32-bit units: enough for any profile a display carries (64 MiB).
        if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), atom, 0, 16L * 1024 * 1024, False, AnyPropertyType, &type,
                               &format, &count, &remaining, &data) == Success &&
            data && format == 8 && count > 0 && remaining == 0) {
            bytes.assign(data, data + count);
            ok = true;
        }
        // Xlib may hand over a buffer even when the format or length was refused above, so it is
        // freed independently of ok.
        if (data)
            XFree(data);
    }
    XCloseDisplay(dpy);
    return ok;
}

bool setScreenIccProfile(int screen, const std::vector<uint8_t>& bytes)
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return false;
    // False creates the atom when it is new, since a first profile needs the name to exist.
    const Atom atom = XInternAtom(dpy, iccProfileAtomName(screen).c_str(), False);
    const Window root = DefaultRootWindow(dpy);
    if (bytes.empty())
        XDeleteProperty(dpy, root, atom);
    else
        XChangeProperty(dpy, root, atom, XA_CARDINAL, 8, PropModeReplace, bytes.data(), static_cast<int>(bytes.size()));
    // Sends the request and waits until the server has processed it before the connection goes.
    XSync(dpy, False);
    XCloseDisplay(dpy);
    return true;
}

} // namespace x11screens
