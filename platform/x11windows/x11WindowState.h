// What a window asks of the X server and the window manager beyond FLTK: EWMH states
// ("above others"), opacity, an input region that lets the mouse through, stacking.
#pragma once

#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace x11windows {

// Adds or removes a state atom ("_NET_WM_STATE_ABOVE") in _NET_WM_STATE: asks a running
// window manager and records the state on the window as well, where no manager runs.
void setNetWmState(Display* dpy, unsigned long window, const char* stateAtom, bool on);
// The atom names in the window's _NET_WM_STATE.
std::vector<std::string> netWmState(Display* dpy, unsigned long window);
// _NET_WM_WINDOW_OPACITY from 0 to 255; 255 removes the property.
void setWindowOpacity(Display* dpy, unsigned long window, int opacity);
// Empty input region (clicks reach the windows below) or the default one.
void setMouseTransparent(Display* dpy, unsigned long window, bool transparent);
void raiseWindow(Display* dpy, unsigned long window);

} // namespace x11windows
