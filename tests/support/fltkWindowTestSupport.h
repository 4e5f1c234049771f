// What the window suites share over FLTK's X connection: running the main loop until
// something happened (waiting for events, never a fixed time), whether a window is mapped,
// and reading one of its pixels, or one of the screen's, back.
#pragma once

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "support/waitUntil.h"
#include "support/xPixel.h"

#include <chrono>
#include <cstdint>

namespace lumivane_test {

// Turns of FLTK's main loop until the condition holds; false when it did not within the
// limit.
template <class Condition>
bool pumpUntil(Condition condition, double seconds = kWaitLimit.count())
{
    return waitUntil(condition, std::chrono::duration<double>(seconds), [] { Fl::wait(0.05); });
}

// The window is shown and the server has mapped it.
inline bool viewable(Fl_Window* window)
{
    if (!window->shown() || !fl_xid(window))
        return false;
    XWindowAttributes attributes;
    XSync(fl_display, False);
    return XGetWindowAttributes(fl_display, fl_xid(window), &attributes) && attributes.map_state == IsViewable;
}

// 0xRRGGBB of a pixel of the window (window-relative, top-down); 0xdeadbeef when the
// server gave no image.
inline uint32_t windowPixel(Fl_Window* window, int x, int y)
{
    XSync(fl_display, False);
    return drawablePixel(fl_display, fl_xid(window), x, y);
}

// 0xRRGGBB of what the screen shows at a point of the root window (global, top-down),
// whichever window draws it; 0xdeadbeef when the server gave no image.
inline uint32_t screenPixel(int rootX, int rootY)
{
    XSync(fl_display, False);
    return drawablePixel(fl_display, RootWindow(fl_display, fl_screen), rootX, rootY);
}

} // namespace lumivane_test
