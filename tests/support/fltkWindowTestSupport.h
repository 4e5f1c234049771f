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
#include <cstring>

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

// One key typed into the input, through FLTK's dispatch to the focused widget of the
// window; the event's text is cleared afterwards so that no later event carries it.
inline void typeKey(Fl_Window* window, Fl_Widget* input, int keysym, const char* text)
{
    Fl::focus(input);
    Fl::e_text = const_cast<char*>(text);
    Fl::e_length = int(std::strlen(text));
    Fl::e_keysym = keysym;
    Fl::e_state = 0;
    Fl::handle(FL_KEYBOARD, window);
    Fl::e_text = const_cast<char*>("");
    Fl::e_length = 0;
}

// A press and release of the left button at the middle of the widget.
inline void pressMiddle(Fl_Window* window, Fl_Widget* widget)
{
    Fl::e_x = widget->x() + widget->w() / 2;
    Fl::e_y = widget->y() + widget->h() / 2;
    Fl::e_x_root = window->x_root() + Fl::e_x;
    Fl::e_y_root = window->y_root() + Fl::e_y;
    Fl::e_keysym = FL_Button + FL_LEFT_MOUSE;
    Fl::e_state = FL_BUTTON1;
    Fl::handle(FL_PUSH, window);
    Fl::e_state = 0;
    Fl::handle(FL_RELEASE, window);
}

} // namespace lumivane_test
