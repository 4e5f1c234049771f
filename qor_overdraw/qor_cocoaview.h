// The native windows behind qorOSWindowX11: an FLTK GL window that turns X events into
// the mouse codes of the toolkit, draws through the update callbacks and reports resizes,
// and a borderless override-redirect window that shows one picture and lets the mouse
// through to whatever lies below.
#pragma once

#include "qor_overdraw/qor_osspecific.h"

#include <functional>

#include <FL/Fl_Gl_Window.H>
#include <FL/Fl_Window.H>

#include <memory>
#include <mutex>

class qorGLViewX11 : public Fl_Gl_Window {
public:
    // Double-buffered RGBA with depth; the context is Mesa's compatibility profile.
    qorGLViewX11(int x, int y, int width, int height);
    ~qorGLViewX11() override;

    // Updates run while rendering is not paused and some target is present.
    bool isUpdateEnabled() const;
    bool checkCurrentlyDrawing();
    void setCurrentlyDrawing(bool drawing);
    // False while the window has no X window (hidden or never shown): it has no context.
    bool makeCurrentContext();

    int handle(int event) override;
    void draw() override;
    void flush() override;
    void resize(int x, int y, int width, int height) override;

    // What the window hands to the mouse callbacks (also used by the tests' event table).
    void deliverMouse(int code, int flags);

    // Window-template state: mouse callbacks and targets.
    qorMouseEventCallback mouseEventCallback;
    qorMouseEvent4WidgetCallback mouseEvent4WidgetCallback;
    qorMouseEvent4LayoutCallback mouseEvent4LayoutCallback;
    void* target = nullptr;
    std::weak_ptr<qorImagesLayout> layoutTarget;
    std::weak_ptr<QORImageViewGL> widgetTarget;
    float clearColor = 0.0f;
    int layoutX = 0, layoutY = 0;
    // Called once a drawn frame has been swapped onto the screen.
    std::function<void()> afterSwap;

    // View state: drawing and resize callbacks.
    qorMoveLayoutCallback moveLayoutCallback;
    qorMoveGLView4WidgetCallback moveGLView4WidgetCallback;
    qorResizeLayoutCallback resizeLayoutCallback;
    qorResizeGLView4WidgetCallback resizeGLView4WidgetCallback;
    qorUpdateGLViewCallback updateGLViewCallback;
    qorUpdateGLView4WidgetCallback updateGLView4WidgetCallback;
    qorUpdateGLView4LayoutCallback updateGLView4LayoutCallback;
    qorDrawDisabledCallback drawDisabled;

private:
    static void closeCallback(Fl_Widget* widget, void*);
    void windowDidResize();

    std::mutex mAccessMutex;
    bool mCurrentlyDrawing = false;
};

class qorOverlayViewX11 : public Fl_Window {
public:
    qorOverlayViewX11(int x, int y, int width, int height);

    // Maps the window override-redirect and with an empty input region, then raises it.
    void show() override;
    void draw() override;
    // Never takes an event: clicks reach the window below through the input region.
    int handle(int) override { return 0; }

    qorOSBitmap* bitmap = nullptr;
    std::function<void(qorOSBitmap*)> updateOverlayViewCallback;
    float opacity = 1.0f;

private:
    void makeMouseTransparent();
};

// The overlay view's draw callback: blits the picture into the window being drawn.
void updateOverlayViewCallback(qorOSBitmap* bitmap);
