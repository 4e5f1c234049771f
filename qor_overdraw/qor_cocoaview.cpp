// FLTK/X11 windows of the OS window layer: GL drawing windows and picture overlays.
#include "qor_overdraw/qor_cocoaview.h"

#include "app/runtime/qorRunFlags.h"
#include "platform/x11windows/x11WindowState.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/gl.h>
#include <FL/x.H>

#include <cstdio>

qorGLViewX11::qorGLViewX11(int x, int y, int width, int height) : Fl_Gl_Window(x, y, width, height)
{
    mode(FL_RGB | FL_DOUBLE | FL_ALPHA | FL_DEPTH);
    callback(closeCallback);
    end();
}

qorGLViewX11::~qorGLViewX11() = default;

bool qorGLViewX11::isUpdateEnabled() const
{
    if (qorRunFlags::sPauseRendering)
        return false;
    if (target)
        return true;
    if (layoutTarget.lock())
        return true;
    return static_cast<bool>(widgetTarget.lock());
}

bool qorGLViewX11::checkCurrentlyDrawing()
{
    std::lock_guard<std::mutex> lock(mAccessMutex);
    return mCurrentlyDrawing;
}

void qorGLViewX11::setCurrentlyDrawing(bool drawing)
{
    std::lock_guard<std::mutex> lock(mAccessMutex);
    mCurrentlyDrawing = drawing;
}

bool qorGLViewX11::makeCurrentContext()
{
    if (!shown() || !fl_xid(this))
        return false;
    make_current();
    return true;
}

void qorGLViewX11::flush()
{
    // A disabled draw leaves the window as it is: no paint and no buffer swap, so the
    // last picture stays on screen.
    if (drawDisabled && drawDisabled())
        return;
    Fl_Gl_Window::flush();
    if (afterSwap)
        afterSwap();
}

void qorGLViewX11::draw()
{
    if (drawDisabled && drawDisabled())
        return;
    setCurrentlyDrawing(true);
    if (!valid())
        glViewport(0, 0, pixel_w(), pixel_h());
    // FLTK makes the context current before draw and swaps the buffers after it: the
    // callbacks only draw.
    const bool enabled = isUpdateEnabled();
    if (updateGLView4LayoutCallback && enabled) {
        updateGLView4LayoutCallback(layoutTarget.lock(), clearColor);
    } else if (updateGLView4WidgetCallback && enabled) {
        updateGLView4WidgetCallback(widgetTarget.lock(), clearColor);
    } else if (updateGLViewCallback && enabled) {
        updateGLViewCallback(target, clearColor);
    } else {
        glClearColor(clearColor, clearColor, clearColor, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    setCurrentlyDrawing(false);
}

void qorGLViewX11::resize(int x, int y, int width, int height)
{
    const bool moved = x != this->x() || y != this->y();
    const bool resized = width != w() || height != h();
    Fl_Gl_Window::resize(x, y, width, height);
    // An edit window laid over this one would be left behind by a move or a resize.
    if ((moved || resized) && shown())
        qorEndAllTextInput();
    if (resized)
        windowDidResize();
}

void qorGLViewX11::windowDidResize()
{
    if (!isUpdateEnabled())
        return;
    if (resizeLayoutCallback) {
        if (auto layout = layoutTarget.lock())
            resizeLayoutCallback(layout, w(), h());
    } else if (resizeGLView4WidgetCallback) {
        if (auto widget = widgetTarget.lock())
            resizeGLView4WidgetCallback(widget, w(), h());
    }
}

void qorGLViewX11::closeCallback(Fl_Widget* widget, void*)
{
    std::fputs("windowWillClose...\n", stderr);
    if (gQORWindowClosing)
        gQORWindowClosing();
    qorEndAllTextInput();
    widget->hide();
}

void qorGLViewX11::deliverMouse(int code, int flags)
{
    (void)isUpdateEnabled(); // asked as on every event; it never stops delivery
    const int x = Fl::event_x(), y = Fl::event_y();
    const int sx = Fl::event_x_root(), sy = Fl::event_y_root();
    if (mouseEvent4WidgetCallback)
        if (auto widget = widgetTarget.lock())
            mouseEvent4WidgetCallback(widget, code, x, y, sx, sy, flags);
    if (mouseEvent4LayoutCallback)
        if (auto layout = layoutTarget.lock())
            mouseEvent4LayoutCallback(layout, code, x, y, sx, sy, flags);
    if (mouseEventCallback && target)
        mouseEventCallback(target, code, x, y, sx, sy, flags);
}

int qorGLViewX11::handle(int event)
{
    switch (event) {
    case FL_PUSH:
        // Control does not turn a click into a right click here: X has a right button,
        // and Control is the key the toolkit reads as Command.
        if (Fl::event_button() == FL_LEFT_MOUSE)
            deliverMouse(kMouseLeftDown, static_cast<int>(Fl::event_state()));
        else if (Fl::event_button() == FL_RIGHT_MOUSE)
            deliverMouse(kMouseRightDown, -1);
        return 1;
    case FL_RELEASE:
        if (Fl::event_button() == FL_LEFT_MOUSE)
            deliverMouse(kMouseUp, -1);
        return 1;
    case FL_MOVE:
    case FL_DRAG: deliverMouse(kMouseMove, -1); return 1;
    case FL_ENTER:
    case FL_LEAVE: return 1;    // needed for FLTK to send FL_MOVE
    case FL_SHORTCUT: return 1; // key equivalents are swallowed
    case FL_FOCUS: return 0;    // never first responder
    default: return Fl_Gl_Window::handle(event);
    }
}

qorOverlayViewX11::qorOverlayViewX11(int x, int y, int width, int height) : Fl_Window(x, y, width, height)
{
    clear_border();
    end();
}

void qorOverlayViewX11::show()
{
    if (!shown())
        set_override();
    Fl_Window::show();
    makeMouseTransparent();
    if (fl_xid(this))
        x11windows::raiseWindow(fl_display, fl_xid(this));
}

void qorOverlayViewX11::makeMouseTransparent()
{
    if (fl_xid(this))
        x11windows::setMouseTransparent(fl_display, fl_xid(this), true);
}

void qorOverlayViewX11::draw()
{
    // Without a compositor the transparent fill shows as black around the picture.
    fl_color(0, 0, 0);
    fl_rectf(0, 0, w(), h());
    if (updateOverlayViewCallback && bitmap && !qorRunFlags::sPauseRendering)
        updateOverlayViewCallback(bitmap);
}

void updateOverlayViewCallback(qorOSBitmap* bitmap)
{
    if (!bitmap)
        return;
    bitmap->blit(Fl_Window::current());
}

int qorSystemModifierFlags(int fltkState)
{
    int flags = 0;
    if (fltkState & FL_SHIFT)
        flags |= kSystemShiftKey;
    if (fltkState & FL_CAPS_LOCK)
        flags |= kSystemAlphaShiftKey;
    if (fltkState & FL_CTRL)
        flags |= kSystemCommandKey;
    if (fltkState & FL_ALT)
        flags |= kSystemAlternateKey;
    if (fltkState & FL_META)
        flags |= kSystemControlKey;
    return flags;
}
