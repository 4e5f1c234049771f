// Window test helpers over FLTK's X connection.
#include "windowTestSupport.h"

#include "platform/x11windows/x11WindowState.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace window_test {

bool waitMapped(Fl_Window* window)
{
    return pumpUntil([&] {
        if (!window->shown() || !fl_xid(window))
            return false;
        XWindowAttributes attributes;
        XSync(fl_display, False);
        return XGetWindowAttributes(fl_display, fl_xid(window), &attributes) && attributes.map_state == IsViewable;
    });
}

uint32_t windowPixel(Fl_Window* window, int x, int y)
{
    XSync(fl_display, False);
    XImage* image = XGetImage(fl_display, fl_xid(window), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0xdeadbeef;
    const uint32_t pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xffffffu;
    XDestroyImage(image);
    return pixel;
}

void fakeMotion(int rootX, int rootY)
{
    XTestFakeMotionEvent(fl_display, -1, rootX, rootY, CurrentTime);
    XFlush(fl_display);
}

void fakeButton(unsigned button, bool press)
{
    XTestFakeButtonEvent(fl_display, button, press ? True : False, CurrentTime);
    XFlush(fl_display);
}

void fakeKey(const char* keysymName, bool press)
{
    const KeyCode code = XKeysymToKeycode(fl_display, XStringToKeysym(keysymName));
    XTestFakeKeyEvent(fl_display, code, press ? True : False, CurrentTime);
    XFlush(fl_display);
}

std::vector<std::string> netWmState(Fl_Window* window) { return x11windows::netWmState(fl_display, fl_xid(window)); }

} // namespace window_test
