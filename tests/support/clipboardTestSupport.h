// Reads the X CLIPBOARD selection as another client of the server does, while the
// owner serves the request: this process's FLTK event loop when the code under test runs
// here (it owns the selection after a copy), or the program's own loop when the test
// drives the real program. For display tests; the suite links X11 and FLTK through its
// library. Include it after the test framework: X11 defines names (None, Bool) that the
// framework uses.
#pragma once

#include <FL/Fl.H>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "support/waitUntil.h"

#include <chrono>
#include <string>

namespace lumivane_test {

// The selection's text as UTF-8, converted into the property of that name on the window;
// "<no answer>" when the owner does not answer within ten seconds or has no text. `pass`
// runs between the checks for the answer.
template <class Pass>
std::string clipboardText(Display* display, Window window, const char* propertyName, Pass&& pass)
{
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom property = XInternAtom(display, propertyName, False);
    XConvertSelection(display, clipboard, utf8, property, window, CurrentTime);
    XFlush(display);
    XEvent event;
    const bool answered = waitUntil([&] { return XCheckTypedWindowEvent(display, window, SelectionNotify, &event); },
                                    std::chrono::seconds(10), pass);
    if (!answered || event.xselection.property == None)
        return "<no answer>";
    Atom type;
    int format;
    unsigned long items, remaining;
    unsigned char* data = nullptr;
    XGetWindowProperty(display, window, property, 0, 4096, True, AnyPropertyType, &type, &format, &items, &remaining,
                       &data);
    std::string text(reinterpret_cast<char*>(data), items);
    XFree(data);
    return text;
}

// The same, with this process's FLTK loop as the owner's side that answers the request.
inline std::string clipboardText(Display* display, Window window, const char* propertyName = "LUMIVANE_TEST")
{
    return clipboardText(display, window, propertyName, [] { Fl::wait(0.05); });
}

} // namespace lumivane_test
