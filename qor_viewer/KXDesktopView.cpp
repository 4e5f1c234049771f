// Desktop GL views and their top-level windows on X11.
#include "qor_viewer/KXDesktopView.h"

#include "Profiling/DisplayServices.h"
#include "app/qorViewerInstance.h"
#include "foundation/logz.h"
#include "qor_overdraw/qorBaseGL.h"
#include "qor_overdraw/qor_osspecificX11.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "qor_viewer/QORImage.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <GL/gl.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <mutex>

namespace {

// Gives image views their own top-level X11 windows and sends their GL calls either to the view's
// own context or to the viewer instance's, as mUsesInstanceContext says. Placing a view records
// its geometry, creates or adjusts the window and passes offset and size on. With a layout
// attached, offsets and repaint requests go to the layout through the function table gOps; without
// one they go to the window itself. The table must therefore be installed through
// KXSetDesktopLayoutOps before views with a layout are placed.
logz gDesktopLog("qor_measurements", "", true, "");

std::mutex gOpsMutex;
// Entries may be empty, so each use tests its function before calling it.
KXDesktopLayoutOps gOps;

// Hands out a copy, so the functions run without the mutex held. One of them may then install a
// new table without blocking on this non-recursive lock.
KXDesktopLayoutOps layoutOps()
{
    std::lock_guard<std::mutex> lock(gOpsMutex);
    return gOps;
}

// FLTK ends the process when it cannot open the display itself: the connection is made
// here and handed over, so that a missing display only means no window.
bool openDisplay()
{
    if (fl_display)
        return true;
    // A null name means the display named by the DISPLAY environment variable.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    fl_open_display(display);
    return true;
}

// Clears whatever context is current, so the caller must have made the right one current. The
// clear colour stays set in that context.
void clearToGrey(float grey)
{
    glClearColor(grey, grey, grey, grey);
    glClear(GL_COLOR_BUFFER_BIT);
}

} // namespace

qorOSWindow* KXLayoutWindow(const std::shared_ptr<qorImagesLayout>& layout)
{
    // Null comes back for a missing layout as well as for a table without getWindow, so callers
    // need a single test.
    auto get = layoutOps().getWindow;
    return layout && get ? get(layout) : nullptr;
}

// Replaces the whole table: an entry left empty in the new one switches that operation off. Calls
// already under way finish with the copy they took.
void KXSetDesktopLayoutOps(KXDesktopLayoutOps ops)
{
    std::lock_guard<std::mutex> lock(gOpsMutex);
    gOps = std::move(ops);
}

// ---- KXDesktopView ----

KXDesktopView::KXDesktopView(std::shared_ptr<qorViewerInstance> instance)
    : QORImageViewGL(instance), mContextHolder(std::make_unique<qorBaseGL>(instance))
{}

KXDesktopView::~KXDesktopView() = default;

// Which context becomes current depends on mUsesInstanceContext, set in transferHandleFromLayout.
// When the instance no longer exists, the answer is true and the current context stays as it was.
bool KXDesktopView::makeCurrentContextGL()
{
    if (mUsesInstanceContext) {
        auto instance = viewerInstance();
        return instance ? instance->makeCurrentContextGL() : true;
    }
    return mContextHolder->makeCurrentContextGL();
}

void KXDesktopView::swapBuffersGL()
{
    // A view drawing into the instance's context may have no context of its own, and then there is
    // nothing of its own to swap.
    if (mUsesInstanceContext && !mContextHolder->getGLContext())
        return;
    mContextHolder->swapBuffersGL();
}

void KXDesktopView::initializeGL() { mContextHolder->initializeGL(osWindow()); }

void KXDesktopView::releaseOpenGL() { mContextHolder->releaseOpenGL(); }

void KXDesktopView::setGraphicContext(void* context) { mContextHolder->setGraphicContext(context); }

void KXDesktopView::checkCapabilities() { mContextHolder->checkCapabilities(); }

void KXDesktopView::lock(bool wait) { mLock.lock(wait); }

void KXDesktopView::unlock() { mLock.unlock(); }

// ---- QORImageView_Desktop ----

std::array<int, 4> QORImageView_Desktop::sLastDecorationOffset{0, 0, 0, 0};

// Index -1 stands for the whole desktop, which has no display of its own, so the display under the
// rectangle's top left corner is taken. The result 0 means that none was found, and the callers
// then leave the recorded display alone.
uint32_t QORImageView_Desktop::placementDisplayID(int index, const qorRect& rect)
{
    if (index != -1)
        return DisplayServices::getDisplayIDFromIndex(index);
    // Kept as a signed long so that -1 can be told from an ID before the cast to unsigned.
    const long id =
        DisplayServices::getDisplayIDFromLocation(static_cast<int>(rect.left), static_cast<int>(rect.top), false);
    return id == -1 ? 0 : static_cast<uint32_t>(id);
}

QORImageView_Desktop::QORImageView_Desktop(std::shared_ptr<qorViewerInstance> instance)
    : KXDesktopView(std::move(instance))
{}

QORImageView_Desktop::~QORImageView_Desktop()
{
    // The window is destroyed here because the base class, which holds the GL context holder, is
    // torn down only after this body.
    if (mWindow)
        mWindow->destroy();
    mWindow.reset();
}

// The offset is static, shared by all desktop views: the last window measured sets it, and without
// a window the earlier value stays.
void QORImageView_Desktop::storeDecorationOffset()
{
    if (mWindow)
        sLastDecorationOffset = mWindow->getNativeDecorationOffset();
}

bool QORImageView_Desktop::createWindow(bool decorated, bool /*second*/, bool topMost, bool show, int opacity,
                                        bool /*sixth*/)
{
    const auto layout = mLayout.lock();
    // A second call replaces the window. The context holder is given a null window first, while
    // the old one still exists, so that it is not left with a window already destroyed.
    if (mWindow) {
        mContextHolder->initializeGL(nullptr);
        mWindow->destroy();
        mWindow.reset();
    }
    if (!openDisplay()) {
        gDesktopLog.printf("createWindow: no X display\n");
        return false;
    }
    std::unique_ptr<qorOSWindow> window(createOSWindowMacOSXCocoa(true));
    // Caption and top-most state are set before create(), so they are in place when the native
    // window is made.
    window->mCaption = decorated;
    window->mTopMost = topMost;
    mWindow = std::move(window);
    // Place and size come from the view's geometry fields, so callers fill those first, as
    // setOnDisplay and setView do.
    if (!mWindow->create(nullptr, static_cast<int>(mScrollX), static_cast<int>(mScrollY), static_cast<int>(mViewWidth),
                         static_cast<int>(mViewHeight), false, {}, false, nullptr, nullptr, 0, nullptr))
        return false;
    mWindowHandle = reinterpret_cast<int64_t>(mWindow->getHandle());
    // The window's GLX context is the view's own: current whenever the view's is asked
    // for, also for a layout that sets up its GL itself.
    mContextHolder->initializeGL(mWindow.get());
    storeDecorationOffset();
    // Without a layout the view sets up its own GL now. With one, only the context holder has been
    // given the window, and the rest of the GL set-up is the layout's.
    if (!layout) {
        mWindow->show(false);
        initializeGL();
    }
    mWindow->setOpacity(opacity);
    // The first resize follows showing the window and is done only for a view without a layout. A
    // window created with show false stays hidden until setShow(true) or another call shows it.
    if (show) {
        mWindow->show(true);
        if (!layout)
            resizeGL();
    } else {
        mWindow->show(false);
    }
    return true;
}

void QORImageView_Desktop::setSize(int width, int height, bool move)
{
    if (mWindow)
        mWindow->setSize(width, height, move);
}

// An attached layout takes precedence: the window is not given the offset then, even if the table
// has no setDesktopOffset. The casts for the window cut towards zero, so 10.7 becomes 10.
void QORImageView_Desktop::handDesktopOffset()
{
    const auto layout = mLayout.lock();
    if (layout) {
        if (auto set = layoutOps().setDesktopOffset)
            set(layout, mDesktopOffset);
    } else if (mWindow) {
        mWindow->setLayoutOffset(static_cast<int>(mDesktopOffset.x), static_cast<int>(mDesktopOffset.y));
    }
}

void QORImageView_Desktop::setOnDisplay(int index)
{
    const auto layout = mLayout.lock();
    // Index -1 takes the rectangle of the whole desktop, any other index that of one display.
    const qorRect r = index == -1 ? DisplayServices::getDisplayRectFromDesktop(false)
                                  : DisplayServices::getDisplayRectFromIndexTopDown(index);
    // A display spanning 1920 to 4480 from left to right gives x = 1920 and w = 2560. The fields
    // below must be set before createWindow, which reads them.
    const double x = r.left, y = r.top, w = r.right - r.left, h = r.bottom - r.top;
    gDesktopLog.printf("setOnDisplay index=%d,x=%f,y=%f,w=%f,h=%f\n", index, x, y, w, h);
    mScrollX = x;
    mScrollY = y;
    mViewWidth = w;
    mViewHeight = h;
    mDesktopOffset = {static_cast<float>(x), static_cast<float>(y)};

    // One copy of the table serves the whole placement, so a table installed meanwhile cannot mix
    // with it.
    const KXDesktopLayoutOps ops = layoutOps();
    if (layout) {
        qorOSWindow* layoutWindow = ops.getWindow ? ops.getWindow(layout) : nullptr;
        // The display is recorded, and the UI scaler set up for it, only when there is both a
        // layout window and a known display.
        if (const uint32_t id = placementDisplayID(index, r); layoutWindow && id != 0) {
            std::fprintf(stderr, "changing display and recording displayID in layout:%d\n", static_cast<int>(id));
            layoutWindow->setDisplayID(id);
            uiScaler::init(id);
        }
        if (ops.setDesktopOffset)
            ops.setDesktopOffset(layout, mDesktopOffset);
        if (ops.setDesktopRect)
            ops.setDesktopRect(layout, r);
        // The resize comes last, when the layout already has its new offset and rectangle.
        if (ops.resizeGL)
            ops.resizeGL(layout);
    } else if (mWindow) {
        if (const uint32_t id = placementDisplayID(index, r); id != 0) {
            std::fprintf(stderr, "changing display and recording displayID in oswindow:%d\n", static_cast<int>(id));
            mWindow->setDisplayID(id);
            uiScaler::init(id);
        }
        mWindow->setLayoutOffset(static_cast<int>(x), static_cast<int>(y));
    }

    if (mWindow) {
        // The caption goes before the window is sized, and the decoration offset is stored at the
        // end, so that it describes the window without its caption.
        mWindow->showCaption(false);
        mWindow->setSize(static_cast<int>(w), static_cast<int>(h), false);
        mWindow->setPos(static_cast<int>(x), static_cast<int>(y), true);
        storeDecorationOffset();
    } else {
        // Created without caption, hidden and with opacity 255. The second and sixth arguments are
        // not read by createWindow, which also stores the decoration offset itself.
        createWindow(false, true, false, false, 255, false);
    }
    // On one display the window manager is told the window is full screen, so that it keeps
    // the desktop's panels out of the way; over the whole desktop it is only placed there,
    // since a manager makes a full-screen window cover one monitor.
    if (mWindow)
        mWindow->setFullScreen(index != -1);
    setNeedsDisplay();
}

void QORImageView_Desktop::setView(const qorRect& rc, int style)
{
    const auto layout = mLayout.lock();
    logz log("QORImageView_Desktop::setView", "", true, "");
    log.printf("rc: top=%f, bottom=%f\n", rc.top, rc.bottom);
    const double width = rc.right - rc.left, height = rc.bottom - rc.top;
    mScrollX = rc.left;
    mScrollY = rc.top;
    mViewWidth = width;
    mViewHeight = height;
    mDesktopOffset = {static_cast<float>(rc.left), static_cast<float>(rc.top)};

    const KXDesktopLayoutOps ops = layoutOps();
    if (layout) {
        log.printf("mDesktopOffset for Layout: top=%f, bottom=%f\n", rc.top, rc.bottom);
        if (ops.setDesktopOffset)
            ops.setDesktopOffset(layout, mDesktopOffset);
        if (ops.setDesktopRect)
            ops.setDesktopRect(layout, rc);
        if (ops.resizeGL)
            ops.resizeGL(layout);
    } else if (mWindow) {
        mWindow->setLayoutOffset(static_cast<int>(rc.left), static_cast<int>(rc.top));
    }

    // Style 0 has a caption and, on a new window, a title; 1 has no caption and is top-most; 2 has
    // a caption and is top-most; any other value has just the caption.
    bool caption = true, topMost = false, sixth = false;
    switch (style) {
    case 0: sixth = true; break;
    case 1:
        caption = false;
        topMost = true;
        break;
    case 2: topMost = true; break;
    default: break;
    }

    if (mWindow) {
        // Full screen, as setOnDisplay may have left it, is ended first; otherwise the window
        // manager could hold the window at the monitor's size. For an existing window only the
        // caption follows the style: topMost and sixth are used in creation alone.
        mWindow->setFullScreen(false);
        mWindow->showCaption(caption);
        mWindow->setSize(static_cast<int>(width), static_cast<int>(height), false);
        mWindow->setPos(static_cast<int>(rc.left), static_cast<int>(rc.top), true);
        storeDecorationOffset();
    } else {
        // The title is set only when creation succeeded, so mWindow is there to receive it.
        if (createWindow(caption, true, topMost, true, 255, sixth) && style == 0)
            mWindow->setTitle("Lumivane");
    }

    // X places a window by its content and the window manager puts the frame around it,
    // so the content keeps the rectangle asked for: no widening by the frame here.
    if (mWindow) {
        mWindow->setSize(static_cast<int>(width), static_cast<int>(height), false);
        log.printf("moveTo after window creation to:%f,%f\n", rc.left, rc.top);
        // A window manager may choose its own place for a newly shown window, so the position is
        // asked for again once the window exists.
        mWindow->moveTo(static_cast<int>(rc.left), static_cast<int>(rc.top));
    }
}

// Updates mDesktopOffset but not mScrollX and mScrollY, which createWindow reads. With a layout
// attached, both the layout and the window are told.
void QORImageView_Desktop::moveTo(float x, float y)
{
    mDesktopOffset = {x, y};
    handDesktopOffset();
    if (mWindow)
        mWindow->moveTo(static_cast<int>(x), static_cast<int>(y));
}

void QORImageView_Desktop::maximize()
{
    const auto layout = mLayout.lock();
    // Without a window nothing changes, not even the geometry fields.
    if (!mWindow)
        return;
    mWindow->maximize();
    // The fields are filled from the rectangle of display index 0, not from the window's own size
    // after maximizing.
    const qorRect r = DisplayServices::getDisplayRectFromIndexTopDown(0);
    const double x = r.left, y = r.top, w = r.right - r.left, h = r.bottom - r.top;
    gDesktopLog.printf("maximize index=%d,x=%f,y=%f,w=%f,h=%f\n", 0, x, y, w, h);
    mScrollX = x;
    mScrollY = y;
    mViewWidth = w;
    mViewHeight = h + 30;
    gDesktopLog.printf("maximize mDesktopWindow=%p,layout=%p,osWindow=%p\n", static_cast<void*>(this),
                       static_cast<void*>(layout.get()), static_cast<void*>(mWindow.get()));
    mDesktopOffset = {static_cast<float>(x), static_cast<float>(y)};
    handDesktopOffset();
}

// Asks the view's own window first, then the layout's window, then the display under
// mDesktopOffset. Each missing piece falls through to the next, and kNoDisplay is the answer when
// that place lies on no display.
uint32_t QORImageView_Desktop::displayID()
{
    const auto layout = mLayout.lock();
    if (mWindow)
        return mWindow->displayID();
    if (layout)
        if (auto get = layoutOps().getWindow)
            if (qorOSWindow* layoutWindow = get(layout))
                return layoutWindow->displayID();
    const long id = DisplayServices::getDisplayIDFromLocation(static_cast<int>(mDesktopOffset.x),
                                                              static_cast<int>(mDesktopOffset.y), false);
    return id == -1 ? kNoDisplay : static_cast<uint32_t>(id);
}

void QORImageView_Desktop::paintGL()
{
    // Blackout comes before the image, so the image is not drawn while it is on. The context must
    // already be current here.
    if (mBlackout) {
        clearToGrey(0.3f);
        return;
    }
    // An image without a renderer draws nothing. The size is copied into mGeometry just before
    // painting, so it follows the last placement.
    if (mImage && mImage->renderer()) {
        mOverlayVisible = true;
        mGeometry[2] = mViewWidth;
        mGeometry[3] = mViewHeight;
        paintGLsub(0, 0);
    }
}

void QORImageView_Desktop::setBlackoutMode(bool on)
{
    // The flag is set before the repaint is requested, so that the next paintGL already follows
    // it.
    mBlackout = on;
    if (on) {
        // Only into the window's own context: without a window there is nothing to clear.
        if (mWindow && makeCurrentContextGL())
            clearToGrey(0.3f);
    } else {
        setBackground("paperwhite");
    }
    setNeedsDisplay();
}

// With a layout the repaint request goes to the layout alone and the view's window is not marked.
// Without a window nothing is requested, even if a layout is attached.
void QORImageView_Desktop::setNeedsDisplay()
{
    const auto layout = mLayout.lock();
    if (!mWindow)
        return;
    if (layout) {
        if (auto set = layoutOps().setNeedsDisplay)
            set(layout);
    } else {
        mWindow->makeDirty();
    }
}

// Marks the view's own window directly, whether or not a layout is attached.
void QORImageView_Desktop::setNeedsDisplayOS()
{
    if (mWindow)
        mWindow->makeDirty();
}

void QORImageView_Desktop::repaintNow()
{
    // A view drawing in the instance's context is not updated from here.
    if (!mUsesInstanceContext && mWindow)
        mWindow->updateNow();
}

void QORImageView_Desktop::resizeGL()
{
    if (!mUsesInstanceContext)
        QORImageViewGL::resizeGL();
}

void QORImageView_Desktop::transferHandleFromLayout(std::shared_ptr<qorImagesLayout> layout, bool shared)
{
    // Passing null detaches the layout and leaves the context choice and window handle as they
    // were.
    mLayout = layout;
    if (!layout)
        return;
    mUsesInstanceContext = shared;
    // The handle is only borrowed: the layout's window stays with the layout, and the destructor
    // here destroys mWindow alone.
    if (auto get = layoutOps().getWindow)
        if (qorOSWindow* layoutWindow = get(layout))
            mWindowHandle = reinterpret_cast<int64_t>(layoutWindow->getHandle());
}

// The window learns its layout target only here, so call this after createWindow, and again when
// the window is replaced. Unlike transferHandleFromLayout, it leaves context and handle alone.
void QORImageView_Desktop::setLayout(std::shared_ptr<qorImagesLayout> layout)
{
    mLayout = layout;
    if (mWindow)
        mWindow->setLayoutTarget(layout);
}

void QORImageView_Desktop::setShow(bool show)
{
    if (mWindow)
        mWindow->show(show);
}

void QORImageView_Desktop::resetColorSpace()
{
    gDesktopLog.printf("RECREATE COLORSPACE\n");
    if (mWindow)
        mWindow->resetColorSpace();
}

// As with the other callback setters below, nothing is kept in the view: without a window the
// callback is dropped, and a window made anew by createWindow needs it registered again.
void QORImageView_Desktop::setMouseEventCallback(void* target, qorMouseEventCallback callback)
{
    if (mWindow)
        mWindow->setMouseEventCallback(target, std::move(callback));
}

void QORImageView_Desktop::setMouseEvent4WidgetCallback(std::shared_ptr<QORImageViewGL> widget,
                                                        qorMouseEvent4WidgetCallback callback)
{
    if (mWindow)
        mWindow->setMouseEvent4WidgetCallback(std::move(widget), std::move(callback));
}

void QORImageView_Desktop::setMouseEvent4LayoutCallback(std::shared_ptr<qorImagesLayout> layout,
                                                        qorMouseEvent4LayoutCallback callback)
{
    if (mWindow)
        mWindow->setMouseEvent4LayoutCallback(std::move(layout), std::move(callback));
}

void QORImageView_Desktop::setMoveLayoutCallback(std::shared_ptr<qorImagesLayout> layout,
                                                 qorMoveLayoutCallback callback)
{
    if (mWindow)
        mWindow->setMoveLayoutCallback(std::move(layout), std::move(callback));
}

// The layout and callback are moved on to the window, so the view keeps no reference that would
// prolong the layout's life.
void QORImageView_Desktop::setUpdateGLView4LayoutCallback(std::shared_ptr<qorImagesLayout> layout,
                                                          qorUpdateGLView4LayoutCallback callback)
{
    if (mWindow)
        mWindow->setUpdateGLView4LayoutCallback(std::move(layout), std::move(callback));
}

void QORImageView_Desktop::setMoveGLView4WidgetCallback(std::shared_ptr<QORImageViewGL> widget,
                                                        qorMoveGLView4WidgetCallback callback)
{
    if (mWindow)
        mWindow->setMoveGLView4WidgetCallback(std::move(widget), std::move(callback));
}

void QORImageView_Desktop::setResizeGLView4WidgetCallback(std::shared_ptr<QORImageViewGL> widget,
                                                          qorResizeGLView4WidgetCallback callback)
{
    if (mWindow)
        mWindow->setResizeGLView4WidgetCallback(std::move(widget), std::move(callback));
}

void QORImageView_Desktop::setResizeLayoutCallback(std::shared_ptr<qorImagesLayout> layout,
                                                   qorResizeLayoutCallback callback)
{
    if (mWindow)
        mWindow->setResizeLayoutCallback(std::move(layout), std::move(callback));
}

void QORImageView_Desktop::setUpdateGLView4WidgetCallback(std::shared_ptr<QORImageViewGL> widget,
                                                          qorUpdateGLView4WidgetCallback callback)
{
    if (mWindow)
        mWindow->setUpdateGLView4WidgetCallback(std::move(widget), std::move(callback));
}

// The level calls act on the present window only. createWindow takes the top-most state from its
// own argument, so a level chosen here does not carry over to a new window.
void QORImageView_Desktop::setNoTopMostLevel()
{
    if (mWindow)
        mWindow->setNoTopMostLevel();
}

void QORImageView_Desktop::setTopMostLevel()
{
    if (mWindow)
        mWindow->setTopMostLevel();
}

void QORImageView_Desktop::setTopLevel()
{
    if (mWindow)
        mWindow->setTopLevel();
}

void QORImageView_Desktop::setNormalLevel()
{
    if (mWindow)
        mWindow->setNormalLevel();
}

void QORImageView_Desktop::minimize()
{
    if (mWindow)
        mWindow->minimize();
}

// Only the window is asked to go back; the geometry fields that maximize() wrote are not changed
// here.
void QORImageView_Desktop::restore()
{
    if (mWindow)
        mWindow->restore();
}

void QORImageView_Desktop::loadIcon(const std::string& path)
{
    if (mWindow)
        mWindow->loadIcon(path);
}

void QORImageView_Desktop::enableIcon(bool enable)
{
    if (mWindow)
        mWindow->enableIcon(enable);
}

// Does not touch the blackout grey, which is fixed at 0.3 in paintGL and setBlackoutMode.
void QORImageView_Desktop::setClearColor(float grey)
{
    if (mWindow)
        mWindow->setClearColor(grey);
}
