#include "platform/clipboard/clipboard.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xlib.h>

namespace clipboard {

bool setText(const std::string& text)
{
    if (!fl_display) {
        // FLTK ends the process when it cannot open the display itself: open it here and
        // hand it over, so that a missing display only means no clipboard.
        Display* display = XOpenDisplay(nullptr);
        if (!display)
            return false;
        fl_open_display(display);
    }
    // Destination 1 is the CLIPBOARD selection (0 would be the primary selection).
    Fl::copy(text.c_str(), int(text.size()), 1, Fl::clipboard_plain_text);
    // The claim on the selection is made by the time this returns, not with the next event
    // pass: a flush alone only sends it, and a paste asked by another program right after
    // could reach the server first and find no owner.
    XSync(fl_display, False);
    return true;
}

} // namespace clipboard
