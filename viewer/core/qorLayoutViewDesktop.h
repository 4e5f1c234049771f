// The layout canvas's handle on its top-level window: it owns the desktop GL view that
// carries the window, places the window (full screen on a display, or floating at the
// remembered or a centred rectangle) and tracks the moves and resizes that the viewer's
// own floating bar performs, since the window has no caption of its own then. Next to it
// are the plain callbacks through which the window reaches the canvas.
#pragma once

#include "foundation/qorGeometry.h"
#include "qor_overdraw/qor_osspecific.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

class QORImageView_Desktop;
class qorImagesLayout;
class qorOSWindow;
class qorViewer;
class qorViewerInstance;

class qorLayoutViewDesktop {
public:
    // Makes the desktop GL view for the instance at once.
    explicit qorLayoutViewDesktop(std::shared_ptr<qorViewerInstance> instance);

    // Sizes of the canvas: both positive and a layout set, else nothing.
    virtual void resize(int width, int height);
    // A resize has ended: the viewer's monitor status dialog is built again for the new size.
    virtual void resizeDone();
    virtual void setNeedsDisplay();
    virtual void setNeedsDisplayOS();
    virtual void processMessages(long value);
    virtual uint32_t displayID();
    virtual void setHideWhenDeactivated(bool hide);
    virtual void setShow(bool show);
    // Full screen on the display at the index (-1: the whole desktop).
    virtual void setOnDisplay(int index);
    // The index of the display under the window's top-left corner; 0 without a window,
    // -1 when the corner lies on no online display.
    virtual int getDisplayOn();
    virtual void setLayout(std::shared_ptr<qorImagesLayout> layout);
    virtual void transferHandleFromLayout(std::shared_ptr<qorImagesLayout> layout, bool shared);
    virtual void setOpacity(int opacity);
    virtual qorOSWindow* getWindow();
    virtual void setNoTopMostLevel();
    virtual void setTopMostLevel();
    virtual void setTopLevel();
    virtual void setNormalLevel();
    virtual void setBringToFront();
    virtual void setViewFloating(const qorRect& rect);
    // At the rectangle the configuration remembers, when it lies inside the desktop.
    virtual void setViewFloatingDefault(int display);
    // Centred on the display (-1: the whole desktop), at most 1240 x 840 scaled.
    virtual void setViewFloatingCenter(int display);
    virtual int64_t getWindowHandle();
    virtual void setHandle(void* handle) { mHandle = handle; }
    virtual void maximize();
    virtual void minimize();
    virtual void restore();
    virtual void loadIcon(const std::string& path);
    virtual void enableIcon(bool enable);
    virtual bool setPos(int x, int y);
    virtual void confirmResized(int width, int height) { resize(width, height); }
    virtual void confirmMoved(int x, int y) { setPos(x, y); }
    virtual void setStartMoving(int x, int y);
    virtual void setMoving(int x, int y);
    virtual void setEndMoving() { mMoving = false; }
    virtual bool isMoving() { return mMoving; }
    virtual void setStartResizing(int x, int y);
    virtual void setResizing(int x, int y);
    virtual void setEndResizing() { mResizing = false; }
    virtual bool isResizing() { return mResizing; }

    std::shared_ptr<QORImageView_Desktop> view() const { return mView; }
    std::shared_ptr<qorImagesLayout> layout() const { return mLayout.lock(); }
    void* handle() const { return mHandle; }

    // The placement arithmetic, on display points.
    // The centred floating rectangle on a display of that rectangle.
    static qorRect centredRect(const qorRect& display);
    // The remembered rectangle widened and heightened to the scaled 1200 x 800 at least,
    // its top and left kept.
    static qorRect rememberedRect(const qorRect& stored);
    // Whether the rectangle may be used as it is on a desktop of those bounds.
    static bool fitsDesktop(const qorRect& rect, const qorRect& desktop);

private:
    // The operation on the view, and on its OS window, while there is one.
    template <class Call, class... Args>
    void toView(Call call, Args&&... args)
    {
        if (mView)
            std::invoke(call, *mView, std::forward<Args>(args)...);
    }
    template <class Call, class... Args>
    void toWindow(Call call, Args&&... args)
    {
        if (qorOSWindow* window = getWindow())
            std::invoke(call, *window, std::forward<Args>(args)...);
    }

    // A move or resize starts at the pointer's (x, y) from the window's place (the pointer's
    // own without a window); the window, if any.
    qorOSWindow* startDrag(int x, int y);

    std::shared_ptr<QORImageView_Desktop> mView;
    // Weak: the layout owns this window.
    std::weak_ptr<qorImagesLayout> mLayout;
    bool mMoving = false;
    bool mResizing = false;
    void* mHandle = nullptr;
    float mStartX = 0, mStartY = 0;
    float mOriginX = 0, mOriginY = 0;
    float mStartWidth = 0, mStartHeight = 0;
};

// The canvas's window callbacks. Each does nothing when its layout or viewer is empty.
// Mouse events with the system's modifier flags: Command (0x100000) stands for Control
// on Linux, Shift is 0x20000.
void handleLayoutMouseEvents(std::shared_ptr<qorImagesLayout> layout, int event, int x, int y, int a, int b, int flags);
// The image items' mouse hook: only the pressed-key state.
void handleImgMouseEvents(void* target, int event, int x, int y, int a, int b, int flags);
void resizeLayoutCallback(std::shared_ptr<qorImagesLayout> layout, int width, int height);
void moveLayoutCallback(std::shared_ptr<qorImagesLayout> layout, int x, int y);
void updateGLView4LayoutCallback(std::shared_ptr<qorImagesLayout> layout, float grey);
void mainThreadEventLayout_Callback(std::shared_ptr<qorViewer> viewer);
// Actions raised inside an image item's own overlay are dropped.
void uiObjectAction4ViewerCallback(std::shared_ptr<qorViewer> viewer, const std::string& action, void* argument,
                                   int64_t length);

// The pressed-key state from the system's modifier flags: 17 with Command, else 16 with
// Shift, else 0 when no modifier is down; other modifiers alone leave it as it was.
void qorSetPressedKeyFromModifierFlags(int flags);
// The window layer's modifier state in the system's encoding: qorSystemModifierFlags
// (qor_overdraw/qor_osspecific.h).
// The window layer's mouse callback for the canvas: the flags translated, or the
// pressed-key state left alone when the window gave none (-1).
void handleLayoutMouseEventsFromWindow(std::shared_ptr<qorImagesLayout> layout, int event, int x, int y, int a, int b,
                                       int fltkState);
