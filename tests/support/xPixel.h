// One pixel as the X server holds it, for tests that read back what a window or the
// screen shows.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>

namespace lumivane_test {

// 0xRRGGBB of the pixel at (x, y) of the drawable (a window, or the root window for the
// screen); 0xdeadbeef when the server gave no image.
inline uint32_t drawablePixel(Display* display, Drawable drawable, int x, int y)
{
    XImage* image = XGetImage(display, drawable, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0xdeadbeef;
    const uint32_t pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xffffffu;
    XDestroyImage(image);
    return pixel;
}

} // namespace lumivane_test
