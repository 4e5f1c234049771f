// EWMH properties, the SHAPE input region and stacking of X windows.
#include "platform/x11windows/x11WindowState.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

namespace x11windows {

namespace {
// Values that EWMH defines for a _NET_WM_STATE message: the action in the first data word, and 1
// for a normal application as the source.
constexpr long kNetWmStateRemove = 0;
constexpr long kNetWmStateAdd = 1;
constexpr long kSourceApplication = 1;
// Counted in 32-bit units, which for an atom list is the number of atoms; entries after the 64th
// are not read.
constexpr long kMaxStates = 64;

// Reads an atom list from a window; a missing property or one in another format gives an empty
// list.
std::vector<Atom> readStates(Display* dpy, Window window, Atom property)
{
    std::vector<Atom> atoms;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, window, property, 0, kMaxStates, False, XA_ATOM, &type, &format, &count, &after,
                           &data) == Success &&
        data && format == 32) {
        // Xlib returns format 32 data as an array of C longs, even where a long has 64 bits. Atom
        // is an unsigned long, so the cast fits; reading uint32_t would split the values.
        const Atom* list = reinterpret_cast<const Atom*>(data);
        atoms.assign(list, list + count);
    }
    if (data)
        XFree(data);
    return atoms;
}
// Whether an EWMH window manager runs: the root names a check window that names itself.
bool managerRunning(Display* dpy)
{
    const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
    // Returns the window that `w` names in its check property, or None when the property is absent
    // or malformed.
    const auto named = [&](Window w) -> Window {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        Window out = None;
        if (XGetWindowProperty(dpy, w, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
                Success &&
            data && format == 32 && count == 1)
            out = *reinterpret_cast<const Window*>(data);
        if (data)
            XFree(data);
        return out;
    };
    const Window child = named(DefaultRootWindow(dpy));
    // A check window left by a manager that has gone is no longer there to name itself; the
    // failed request's error is the display's error handler's to ignore.
    return child != None && named(child) == child;
}

// A window that is mapped but hidden by an unmapped ancestor counts as mapped too; a failed
// attribute query counts as not mapped.
bool isMapped(Display* dpy, Window window)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(dpy, window, &attributes) && attributes.map_state != IsUnmapped;
}
} // namespace

// First sends the request to the root window, then decides who keeps the property. With a manager
// and a mapped window the message is all; otherwise the list on the window is rewritten here, so
// the state is there when the window gets mapped.
void setNetWmState(Display* dpy, unsigned long window, const char* stateAtom, bool on)
{
    if (!dpy || !window)
        return;
    const Atom netWmState = XInternAtom(dpy, "_NET_WM_STATE", False);
    const Atom state = XInternAtom(dpy, stateAtom, False);

    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = netWmState;
    e.xclient.format = 32;
    e.xclient.data.l[0] = on ? kNetWmStateAdd : kNetWmStateRemove;
    // The message can carry two states at once; only the first slot is filled with an atom here.
    e.xclient.data.l[1] = static_cast<long>(state);
    e.xclient.data.l[3] = kSourceApplication;
    // Window managers select for substructure redirection on the root, so this event mask is what
    // brings the message to them.
    XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);

    // A manager keeps the list of a mapped window itself (and a client must not write it then);
    // before mapping, or without a manager, the property is where the state lives.
    if (managerRunning(dpy) && isMapped(dpy, window)) {
        XFlush(dpy);
        return;
    }
    std::vector<Atom> atoms;
    // Leaves the state out first and appends it again only when switched on. Adding it twice thus
    // gives no duplicate, removing an absent one changes nothing, and the other states keep their
    // order.
    for (Atom a : readStates(dpy, window, netWmState))
        if (a != state)
            atoms.push_back(a);
    if (on)
        atoms.push_back(state);
    // Format 32 expects an array of longs, which a vector of Atom is. An empty list is stored as
    // an empty property.
    XChangeProperty(dpy, window, netWmState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
    XFlush(dpy);
}

std::vector<std::string> netWmState(Display* dpy, unsigned long window)
{
    std::vector<std::string> names;
    if (!dpy || !window)
        return names;
    // Lets the server process this connection's pending requests before the read. A manager acts
    // on its message in its own time, so a change just asked of it may not show yet.
    XSync(dpy, False);
    for (Atom a : readStates(dpy, window, XInternAtom(dpy, "_NET_WM_STATE", False))) {
        char* name = XGetAtomName(dpy, a);
        // An atom whose name cannot be fetched keeps its place as an empty string, so the count
        // matches the property.
        names.push_back(name ? name : "");
        if (name)
            XFree(name);
    }
    return names;
}

// Spreads 0..255 over the 32-bit range of the property: 51 is a fifth and gives 0x33333333.
// Negative values count as 0, fully transparent.
void setWindowOpacity(Display* dpy, unsigned long window, int opacity)
{
    if (!dpy || !window)
        return;
    const Atom atom = XInternAtom(dpy, "_NET_WM_WINDOW_OPACITY", False);
    // A window without the property is drawn opaque, so full opacity needs no value.
    if (opacity >= 255) {
        XDeleteProperty(dpy, window, atom);
    } else {
        // Held in an unsigned long because Xlib reads format 32 items as longs, whatever their
        // width.
        const unsigned long value = static_cast<unsigned long>((opacity < 0 ? 0 : opacity) / 255.0 * 0xffffffffUL);
        XChangeProperty(dpy, window, atom, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&value), 1);
    }
    XFlush(dpy);
}

void setMouseTransparent(Display* dpy, unsigned long window, bool transparent)
{
    if (!dpy || !window)
        return;
    // Without the SHAPE extension the call has no effect, and the window goes on taking the mouse.
    int eventBase = 0, errorBase = 0;
    if (!XShapeQueryExtension(dpy, &eventBase, &errorBase))
        return;
    // Setting a list of zero rectangles makes the input region empty, while a mask of None drops
    // the region and restores the default. Only ShapeInput is touched, so the window looks the
    // same either way.
    if (transparent)
        XShapeCombineRectangles(dpy, window, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    else
        XShapeCombineMask(dpy, window, ShapeInput, 0, 0, None, ShapeSet);
    XFlush(dpy);
}

void raiseWindow(Display* dpy, unsigned long window)
{
    if (!dpy || !window)
        return;
    XRaiseWindow(dpy, window);
    // Xlib buffers requests; the flush makes the raise go out now, even if the caller makes no
    // further X call.
    XFlush(dpy);
}

} // namespace x11windows
