// The X11 form of the OS window over FLTK.
#include "qor_overdraw/qor_osspecificX11.h"

#include "Profiling/DisplayServices.h"
#include "foundation/ApplicationServices.h"
#include "foundation/OSXServices.h"
#include "foundation/logz.h"
#include "platform/x11windows/x11WindowState.h"
#include "qor_overdraw/qor_cocoaview.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include <algorithm>

static logz gCocoaViewLog("qor_cocoaview", "", true, "red", 0);

// The caller owns the returned object. No native window exists until create; the flag decides
// whether that will be a GL view or a picture overlay.
qorOSWindowX11* createOSWindowMacOSXCocoa(bool drawing) { return new qorOSWindowX11(drawing); }

qorOSWindowX11::qorOSWindowX11(bool drawing) : mDrawing(drawing), mCreationTime(ApplicationServices::millisecondTime())
{}

qorOSWindowX11::~qorOSWindowX11()
{
    destroy();
    mLayoutTarget.reset();
    mWidgetTarget.reset();
}

// Null before create and after destroy, which is how the other methods tell whether there is a
// window to act on.
Fl_Window* qorOSWindowX11::native() const
{
    if (mGLView)
        return mGLView;
    return mOverlay;
}

// Picks a display, stores the geometry and builds one of the two window kinds. It returns true in
// every case, since a position outside all displays is corrected rather than refused.
bool qorOSWindowX11::create(qorOSWindow* parent, int x, int y, int width, int height, bool, qorVector3, bool,
                            qorWindowHandler, void*, int, void*)
{
    // The corners are tried clockwise from the top left and the first one on a display decides.
    // With x -100, y 50, width 400 and a single display starting at 0, 0, the top left misses but
    // the top right at 300, 50 hits, so the window keeps its position.
    const int corners[4][2] = {{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}};
    long display = -1;
    for (const auto& c : corners) {
        display = DisplayServices::getDisplayIDFromLocation(c[0], c[1], true);
        if (display != -1)
            break;
    }
    if (display == -1) {
        // Outside every display: onto the main one, where the user can reach it.
        display = DisplayServices::getDisplayIDFromIndex(0);
        double bounds[4];
        DisplayServices::getDisplayRectFromIndexTopDown(0, bounds);
        // The bounds are ordered top, left, bottom, right. An empty rectangle means there is no
        // usable display, and the requested position is then kept.
        if (bounds[3] > bounds[1]) {
            x = static_cast<int>(bounds[1]);
            y = static_cast<int>(bounds[0]);
        }
    }
    mDisplayID = static_cast<uint32_t>(display);
    mX = x;
    mY = y;
    mWidth = width;
    mHeight = height;
    if (mDrawing)
        finishAsDrawingWindow();
    else
        finishAsOverlayWindow(parent != nullptr);
    return true;
}

void qorOSWindowX11::finishAsDrawingWindow()
{
    mOverlayFlag = false;
    gCocoaViewLog.printf("CREATE 4 DRAWING: %d %d %d %d\n", mX, mY, mWidth, mHeight);
    Fl_Group* const oldCurrent = Fl_Group::current();
    // FLTK adds a new widget to the current group. Clearing it makes this a top-level window
    // instead of a child of whatever is being built, and the old group is put back afterwards.
    Fl_Group::current(nullptr);
    mGLView = new qorGLViewX11(mX, mY, mWidth, mHeight);
    Fl_Group::current(oldCurrent);
    mGLView->border(mCaption ? 1 : 0);
    if (mCaption)
        mGLView->size_range(mMinWidth, mMinHeight); // titled windows can be resized
    gCocoaViewLog.printf("Creating window on displayID:%d\n", static_cast<int>(mDisplayID));
    // Colour spaces belong to the display profile on X; the request serves one window.
    if (ApplicationServices::sCreateWindowWithColorSpace == "AdobeRGB1998") {
        gCocoaViewLog.printf("The created window will have the AdobeRGB1998 color space\n");
        ApplicationServices::sCreateWindowWithColorSpace.clear();
    }
    gCocoaViewLog.printf("set NS space to window\n");

    // Replays what was set before create: these setters store the value in this object and pass it
    // to the view only if there is one. Callbacks are not stored that way, so they have to be set
    // after create.
    setTarget(mTarget);
    setLayoutTarget(mLayoutTarget.lock());
    setWidgetTarget(mWidgetTarget.lock());
    setClearColor(mClearColor);
    setLayoutOffset(mLayoutX, mLayoutY);
    mGLView->updateGLViewCallback = nullptr;
    mGLView->drawDisabled = drawDisabledCallback;
    // Gives restore a valid frame even if maximize is never called.
    saveFrame();

    // Level and opacity are properties of the X window, which exists only once the window is
    // shown, so they follow this call.
    mGLView->show();
    setLevel(mTopMost ? 4 : 3);
    makeDirty();
    setOpacity(255);
}

void qorOSWindowX11::finishAsOverlayWindow(bool overParent)
{
    mOverlayFlag = true;
    Fl_Group* const oldCurrent = Fl_Group::current();
    Fl_Group::current(nullptr);
    mOverlay = new qorOverlayViewX11(mX, mY, mWidth, mHeight);
    Fl_Group::current(oldCurrent);
    mGLView = nullptr;
    mOverlay->updateOverlayViewCallback = updateOverlayViewCallback;
    mOverlay->opacity = 1.0f;
    // Takes over a picture given to setBitmap before the window existed.
    mOverlay->bitmap = mBitmap;
    // The level is only recorded for overlays: they are mapped override-redirect, outside the
    // window manager's control, and both setLevel and show skip the state request for them.
    mLevel = overParent ? 5 : 4;
    mOpacity = 255;
    // Created hidden: the owner shows it.
}

void qorOSWindowX11::resetColorSpace()
{
    // The display profile is applied by the colour-managed drawing, not by the window.
    gCocoaViewLog.printf("resetting colorspace\n");
}

// Can be called repeatedly, and the destructor relies on that: after the first call both window
// pointers are null and only the stored targets are cleared again.
void qorOSWindowX11::destroy()
{
    if (mGLView) {
        gCocoaViewLog.printf("qorOSWindowMacOSXCocoa destructor: clearing callbacks from view\n");
        // The window outlives this call until FLTK deletes it, so it is cut off from its targets
        // first. Mouse callbacks stay installed but no longer find a target to report to.
        mGLView->target = nullptr;
        mGLView->updateGLViewCallback = nullptr;
        mGLView->drawDisabled = nullptr;
        mGLView->resizeLayoutCallback = nullptr;
    }
    // These setters forward to the native window, so they must run before the pointers are cleared
    // below.
    setBitmap(nullptr);
    setTarget(nullptr);
    setLayoutTarget({});
    setWidgetTarget({});
    if (Fl_Window* window = native()) {
        window->hide();
        // Deferred: destroy may run inside one of the window's own callbacks.
        Fl::delete_widget(window);
    }
    mGLView = nullptr;
    mOverlay = nullptr;
}

bool qorOSWindowX11::isCreated() { return native() != nullptr; }

void* qorOSWindowX11::getHandle() { return native(); }

void qorOSWindowX11::setHandle(long handle)
{
    // Only a window of this layer can stand here; the kind follows the current one.
    Fl_Window* window = reinterpret_cast<Fl_Window*>(handle);
    // The cast is unchecked: the handle must be a window of the kind mOverlayFlag names, in the
    // form getHandle returns. From then on destroy will delete it.
    if (mOverlayFlag)
        mOverlay = static_cast<qorOverlayViewX11*>(window);
    else
        mGLView = static_cast<qorGLViewX11*>(window);
}

void qorOSWindowX11::showCaption(bool show)
{
    if (Fl_Window* window = native())
        window->border(show ? 1 : 0);
}

long qorOSWindowX11::processMessages(long)
{
    OSXServices::processMessages();
    return 0;
}

void qorOSWindowX11::show(bool visible)
{
    Fl_Window* window = native();
    if (!window)
        return;
    if (visible) {
        // Must come first, since the requests below need the X window that it maps.
        window->show();
        // Mapping made a new X window: give it the level and opacity again.
        if (mLevel > 0 && !mOverlayFlag)
            x11windows::setNetWmState(fl_display, fl_xid(window), "_NET_WM_STATE_ABOVE", true);
        if (mFullScreen)
            x11windows::setNetWmState(fl_display, fl_xid(window), "_NET_WM_STATE_FULLSCREEN", true);
        x11windows::setWindowOpacity(fl_display, fl_xid(window), mOpacity);
    } else {
        // FLTK destroys the X window when hiding, and its properties go with it; the values kept
        // in this object are what show reapplies.
        window->hide();
    }
    makeDirty();
}

void qorOSWindowX11::moveTo(int x, int y)
{
    Fl_Window* window = native();
    if (!window)
        return;
    mX = x;
    mY = y;
    // Uses the stored size, so a size change recorded earlier by setSize without moving takes
    // effect here too. For a GL view this reaches its own resize, which ends text input and
    // reports a new size.
    window->resize(x, y, mWidth, mHeight);
}

bool qorOSWindowX11::makeDirty()
{
    if (!mGLView)
        return true;
    // A redraw requested from within the view's own paint is dropped, so drawing code that marks
    // the window dirty does not keep it repainting endlessly.
    if (mGLView->checkCurrentlyDrawing()) {
        gCocoaViewLog.printf("currentlyDrawing...KX\n");
        return true;
    }
    // Only marks the view as damaged; FLTK paints it later from its event loop.
    mGLView->redraw();
    return true;
}

void qorOSWindowX11::setOpacity(int opacity)
{
    mOpacity = opacity;
    if (Fl_Window* window = native())
        x11windows::setWindowOpacity(fl_display, fl_xid(window), opacity);
    // The overlay keeps the opacity as a fraction: 128 becomes about 0.5.
    if (mOverlay)
        mOverlay->opacity = static_cast<float>(opacity / 255.0);
}

void qorOSWindowX11::setIgnoreMouseInputs(bool ignore)
{
    if (Fl_Window* window = native())
        x11windows::setMouseTransparent(fl_display, fl_xid(window), ignore);
}

std::array<int, 4> qorOSWindowX11::getNativeDecorationOffset()
{
    Fl_Window* window = native();
    if (!window || !window->shown())
        return {0, 0, 0, 0};
    // The side borders are taken as equal, so the left one is half the extra width, while all the
    // extra height is counted as the top. An 800 by 600 window framed to 808 by 632 gives 4 and
    // 32.
    return {static_cast<int>((window->decorated_w() - window->w()) * 0.5), window->decorated_h() - window->h(), 0, 0};
}

void qorOSWindowX11::getPos(int& x, int& y)
{
    Fl_Window* window = native();
    if (!window)
        return;
    x = window->x();
    y = window->y();
    // The user may have moved the window, so the stored position is brought up to date; false
    // keeps this from moving the window again. Without a window the caller's x and y are left
    // untouched.
    setPos(x, y, false);
    mHeight = window->h();
}

// Unlike the base version, this does nothing until the native window exists. Without the move flag
// only the stored size changes, and the window takes it at the next moveTo.
void qorOSWindowX11::setSize(int width, int height, bool move)
{
    if (!native() || (width == mWidth && height == mHeight))
        return;
    mWidth = width;
    mHeight = height;
    // x and y name the top-left corner, so moving to them keeps the top edge in place.
    if (move)
        moveTo(mX, mY);
}

void qorOSWindowX11::setLevel(int level)
{
    mLevel = level;
    Fl_Window* window = native();
    if (!window || mOverlayFlag)
        return;
    // Only the sign of the level matters to the window manager: anything above zero asks to stay
    // above other windows, zero or less withdraws that.
    x11windows::setNetWmState(fl_display, fl_xid(window), "_NET_WM_STATE_ABOVE", level > 0);
}

void qorOSWindowX11::saveFrame()
{
    if (Fl_Window* window = native()) {
        mSavedFrame[0] = window->x();
        mSavedFrame[1] = window->y();
        mSavedFrame[2] = window->w();
        mSavedFrame[3] = window->h();
    }
}

void qorOSWindowX11::maximize()
{
    Fl_Window* window = native();
    if (!window)
        return;
    // Saved before resizing, so that restore can return to the frame from before.
    saveFrame();
    double bounds[4]; // the main display; all zero when there is none
    DisplayServices::getDisplayRectFromIndexTopDown(0, bounds);
    int x = static_cast<int>(bounds[1]), y = static_cast<int>(bounds[0]);
    int w = static_cast<int>(bounds[3] - bounds[1]), h = static_cast<int>(bounds[2] - bounds[0]);
    if (w > 0 && h > 0) {
        // The work area leaves out panels the desktop reserves.
        const int screen = Fl::screen_num(x + w / 2, y + h / 2);
        // Overwrites the four values with the usable area of the screen holding the display's
        // centre, for example the point 960, 540 on a 1920 by 1080 display at the origin.
        Fl::screen_work_area(x, y, w, h, screen);
    }
    window->resize(x, y, w, h);
    window->redraw();
}

void qorOSWindowX11::setMinimumSize(int width, int height)
{
    // Kept for a window created later as well; zero or negative sizes are raised to 1.
    mMinWidth = std::max(1, width);
    mMinHeight = std::max(1, height);
    if (mGLView)
        mGLView->size_range(mMinWidth, mMinHeight);
}

void qorOSWindowX11::setFullScreen(bool on)
{
    // Remembered even while hidden, because the request can only be made on a shown window and
    // show repeats it after mapping.
    mFullScreen = on;
    if (Fl_Window* window = native(); window && window->shown())
        x11windows::setNetWmState(fl_display, fl_xid(window), "_NET_WM_STATE_FULLSCREEN", on);
}

void qorOSWindowX11::minimize()
{
    if (Fl_Window* window = native())
        if (window->shown()) {
            window->iconize();
            mIconified = true;
        }
}

void qorOSWindowX11::restore()
{
    Fl_Window* window = native();
    if (!window)
        return;
    // An iconified window comes back only when mapped again (show maps an iconified one).
    if (mIconified && window->shown())
        window->show();
    mIconified = false;
    // The saved frame dates from creation or from the last maximize, so moves made since then are
    // not kept.
    window->resize(mSavedFrame[0], mSavedFrame[1], mSavedFrame[2], mSavedFrame[3]);
    window->redraw();
}

void qorOSWindowX11::setTitle(const std::string& title)
{
    if (Fl_Window* window = native())
        window->copy_label(title.c_str());
}

void qorOSWindowX11::setClearColor(float grey)
{
    mClearColor = grey;
    if (mGLView)
        mGLView->clearColor = grey;
}

// Dropped when there is no GL view. The first argument is ignored: the view hands its callback the
// target given to setTarget, and skips the call while that is null.
void qorOSWindowX11::setMouseEventCallback(void*, qorMouseEventCallback callback)
{
    if (mGLView)
        mGLView->mouseEventCallback = std::move(callback);
}

void qorOSWindowX11::setMouseEvent4WidgetCallback(std::shared_ptr<QORImageViewGL> widget,
                                                  qorMouseEvent4WidgetCallback callback)
{
    if (!mGLView)
        return;
    mGLView->mouseEvent4WidgetCallback = std::move(callback);
    // The view holds only a weak reference, so the callback does not keep the widget alive and
    // simply stops being called once it is gone.
    mGLView->widgetTarget = widget;
}

void qorOSWindowX11::setMouseEvent4LayoutCallback(std::shared_ptr<qorImagesLayout> layout,
                                                  qorMouseEvent4LayoutCallback callback)
{
    if (!mGLView)
        return;
    mGLView->mouseEvent4LayoutCallback = std::move(callback);
    mGLView->layoutTarget = layout;
}

void qorOSWindowX11::setMoveGLView4WidgetCallback(std::shared_ptr<QORImageViewGL>, qorMoveGLView4WidgetCallback c)
{
    if (mGLView)
        mGLView->moveGLView4WidgetCallback = std::move(c);
}

void qorOSWindowX11::setMoveLayoutCallback(std::shared_ptr<qorImagesLayout>, qorMoveLayoutCallback c)
{
    if (mGLView)
        mGLView->moveLayoutCallback = std::move(c);
}

void qorOSWindowX11::setResizeLayoutCallback(std::shared_ptr<qorImagesLayout>, qorResizeLayoutCallback c)
{
    if (mGLView)
        mGLView->resizeLayoutCallback = std::move(c);
}

void qorOSWindowX11::setResizeGLView4WidgetCallback(std::shared_ptr<QORImageViewGL>, qorResizeGLView4WidgetCallback c)
{
    if (mGLView)
        mGLView->resizeGLView4WidgetCallback = std::move(c);
}

// The plain callback has the lowest rank: while updates are enabled, the view's draw prefers a
// layout callback, then a widget callback, and uses this one only when neither is set.
void qorOSWindowX11::setUpdateGLViewCallback(void*, qorUpdateGLViewCallback c)
{
    if (mGLView)
        mGLView->updateGLViewCallback = std::move(c);
}

void qorOSWindowX11::setUpdateGLView4WidgetCallback(std::shared_ptr<QORImageViewGL>, qorUpdateGLView4WidgetCallback c)
{
    // The view's widget target comes from setWidgetTarget only.
    if (mGLView)
        mGLView->updateGLView4WidgetCallback = std::move(c);
}

void qorOSWindowX11::setUpdateGLView4LayoutCallback(std::shared_ptr<qorImagesLayout> layout,
                                                    qorUpdateGLView4LayoutCallback c)
{
    if (!mGLView)
        return;
    mGLView->updateGLView4LayoutCallback = std::move(c);
    // Also changes which layout the view draws, unlike the widget counterpart above; a null layout
    // clears the view's layout target.
    mGLView->layoutTarget = layout;
}

bool qorOSWindowX11::makeCurrentContext()
{
    if (!native())
        return false;
    // Overlays are painted with FLTK's own drawing and have no GL context to select, so this
    // counts as success.
    if (mOverlayFlag)
        return true;
    if (!mGLView)
        return false;
    return mGLView->makeCurrentContext();
}

void qorOSWindowX11::setTarget(void* target)
{
    // A raw pointer that is not owned: it has to stay valid until replaced or cleared. A non-null
    // target alone is enough to enable the view's updates.
    mTarget = target;
    if (mGLView)
        mGLView->target = target;
}

void qorOSWindowX11::setLayoutTarget(std::shared_ptr<qorImagesLayout> layout)
{
    // Held weakly here and in the view, so a window never prolongs a layout's life.
    mLayoutTarget = layout;
    if (mGLView)
        mGLView->layoutTarget = layout;
}

void qorOSWindowX11::setWidgetTarget(std::shared_ptr<QORImageViewGL> widget)
{
    mWidgetTarget = widget;
    if (mGLView)
        mGLView->widgetTarget = widget;
}

void qorOSWindowX11::setLayoutOffset(int x, int y)
{
    mLayoutX = x;
    mLayoutY = y;
    if (mGLView) {
        mGLView->layoutX = x;
        mGLView->layoutY = y;
    }
}

void qorOSWindowX11::setBitmap(qorOSBitmap* bitmap)
{
    // Not owned. The overlay draws from this pointer at every repaint, so the owner must pass null
    // before deleting the picture; the overlay then shows only its black fill.
    mBitmap = bitmap;
    if (mOverlay) {
        mOverlay->bitmap = bitmap;
        mOverlay->redraw();
    }
}
