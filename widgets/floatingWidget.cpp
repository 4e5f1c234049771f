// The floating widgets' base: its layer master and UI-objects layer, the base commands,
// the opening by page name and the registry of the open widgets.
#include "widgets/floatingWidget.h"

#include "Profiling/DisplayServices.h"
#include "app/qorViewerInstance.h"
#include "app/qorViewerRun.h"
#include "foundation/ApplicationServices.h"
#include "foundation/utils.h"
#include "platform/mainloop/mainLoop.h"
#include "qor_overdraw/kxInputManager.h"
#include "qor_overdraw/qorLayer.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorLayerWidget.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_osspecific.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "qor_overdraw/qor_uirender.h"
#include "qor_overdraw/uiActions.h"
#include "qor_overdraw/uiBuilder.h"
#include "foundation/OSXServices.h"
#include "server/DODizIdivaviv.h"
#include "server/downloadHandler.h"
#include "widgets/widgetDesktopWindowLite.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>

// Never destroyed: widgets still open at exit would otherwise be released after the
// program's other static objects (their log channels among them) are gone.
widgetsManager& wizMan = *new widgetsManager;

// Added to the steady clock when create() starts the linked calls. A widget created at second 10
// with the default of 30000 ms is closed by the first loop pass at or after second 40 if
// show(true) has not run by then.
std::chrono::milliseconds floatingWidget::sDataWait{30000};

// Called through a pointer that create() tests first. With it null no request goes out, and a
// widget that wants server data stays hidden until its deadline closes it.
void (*floatingWidget::sStartLinkedCalls)(const std::shared_ptr<floatingWidget>&) = &DODizIdivaviv::startLinkedCalls;

namespace {

// The widget classes by page name; main thread only, like the widgets themselves.
std::map<std::string, floatingWidget::Factory>& factories()
{
    // A local static is built on the first call, so a class can be registered from another file's
    // static initialisation, whatever order the files are initialised in.
    static std::map<std::string, floatingWidget::Factory> table;
    return table;
}

// The internal action by which the last linked call hands the first data request to the
// main thread.
constexpr const char* kFirstDataRequest = "firstDataRequest";


// ---- the window's plain callbacks ----
// The action, redraw, mouse and resize callbacks find their widget in the registry and do
// nothing without one; the update and move callbacks work on the window alone.

void uiObjectActionCallback4Widget(std::shared_ptr<QORImageViewGL> view, const std::string& action, void*, int64_t)
{
    // The local shared pointer keeps the widget alive for the whole action. A "closeWidget" action
    // takes it out of the registry, which may hold the last other reference, while its own method
    // is still running.
    if (auto widget = wizMan.findWidgetByTarget(view.get()))
        widget->performAction(action);
}

// Called with the master's redraw mutex held, from whatever thread asked for a redraw.
void setMainThreadEventCallback4Widget(std::shared_ptr<QORImageViewGL> view)
{
    // The registry's mutex is taken here while the redraw mutex is already held. Code that holds
    // the registry's mutex must therefore never wait for the redraw mutex, or the two threads
    // block each other.
    if (auto widget = wizMan.findWidgetByTarget(view.get()))
        widget->makeDirty();
}


void resizeGLViewWidgetCallback(std::shared_ptr<QORImageViewGL> view, int width, int height)
{
    if (!view)
        return;
    // The lookup goes by native window handle, which is why a null view has to be turned away
    // first. The mouse and action callbacks look up by the view's address instead.
    auto widget = wizMan.findWidgetByHandle(view->getWindowHandle());
    if (!widget)
        return;
    // The view takes its new size before the widget lays out its panel, so the redraw that
    // resizeUI() asks for at its end already meets the new dimensions.
    view->resizeGL();
    view->setViewRectSize(width, height);
    widget->resizeUI(width, height);
}

void moveGLViewWidgetCallback(std::shared_ptr<QORImageViewGL> view, int x, int y)
{
    if (qorOSWindow* os = view ? view->osWindow() : nullptr)
        os->setPos(x, y, false);
}

} // namespace

// ---- the window's mouse and update callbacks ----

void handleMouseEventsWidget(std::shared_ptr<QORImageViewGL> view, int type, int x, int y, int sx, int sy)
{
    auto widget = wizMan.findWidgetByTarget(view.get());
    if (!widget)
        return;
    // The second pair of coordinates is only remembered on the widget. The first pair, x and y, is
    // what the UI objects are tested against.
    widget->mMouseX = static_cast<float>(sx);
    widget->mMouseY = static_cast<float>(sy);
    if (!widget->window())
        return;
    switch (type) {
    case kMouseLeftDown: widget->mouseClicked(x, y); break;
    case kMouseUp:
        // The release is offered to the UI objects before the context menu is closed, so an entry
        // of the open menu can still receive it.
        widget->mouseReleased(x, y);
        widget->closeContextMenu();
        break;
    case kMouseMove: widget->mouseMoved(x, y); break;
    case kMouseRightDown:
        // Clears the modifier that handleMouseEventsWidgetWithFlags() has just stored, so a right
        // press is handled as if no modifier key were down.
        qorUIRender::mPressedKey = 0;
        widget->mouseRightPressed(true, x, y);
        widget->createContextMenu(x, y);
        break;
    default: break;
    }
}

void handleMouseEventsWidgetWithFlags(std::shared_ptr<QORImageViewGL> view, int type, int x, int y, int sx, int sy,
                                      int fltkState)
{
    auto widget = wizMan.findWidgetByTarget(view.get());
    if (!widget)
        return;
    widget->mMouseX = static_cast<float>(sx);
    widget->mMouseY = static_cast<float>(sy);
    const int flags = qorSystemModifierFlags(fltkState);
    // One key at most is stored: with command and shift both down the command key wins, giving 17,
    // shift alone gives 16, and neither gives 0.
    qorUIRender::mPressedKey = flags & kSystemCommandKey ? 17 : flags & kSystemShiftKey ? 16 : 0;
    // The layer master gets the event before the UI objects do. A left press or a move that it
    // uses ends here after a redraw request. Releases and right presses go on regardless, because
    // handleMouseEventsWidget() closes the context menu on the one and opens it on the other.
    if (auto master = widget->layerMaster(); master && master->manageMouseEvent(type, x, y)) {
        if (auto window = widget->window())
            window->setNeedsDisplay();
        if (type != kMouseUp && type != kMouseRightDown)
            return;
    }
    handleMouseEventsWidget(view, type, x, y, sx, sy);
}

void updateGLViewWidgetCallback(std::shared_ptr<QORImageViewGL> view, float grey)
{
    // The window's draw calls it with its context current and swaps the buffers after it.
    if (view) {
        view->paintGL();
        return;
    }
    // Without a view there is nothing to paint, so the frame is filled with the given grey instead
    // of showing whatever the buffer held.
    glClearColor(grey, grey, grey, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

floatingWidget::floatingWidget(std::shared_ptr<qorViewerInstance> instance) : qorViewerObject(std::move(instance))
{
    mResourcesPath = qorViewerInstance::sResourcesFolder;
}

// After a normal close this is the master's second term(), since destroy() calls it too and leaves
// mLayerMaster set. qorLayerMaster::term() therefore has to accept being repeated. A widget that
// was never closed gets its only call here.
floatingWidget::~floatingWidget()
{
    if (mLayerMaster)
        mLayerMaster->term();
}

// Builds the hidden window, wires the overdraw layer to it and then takes one of two ways. Without
// server data the panel is built and shown at once; otherwise the linked calls are started, and
// the window appears when their data has come in. False means that there was no viewer instance or
// no layer master.
bool floatingWidget::create(const floatingWidgetParams& params)
{
    mParams = params;
    mMinimumWidth = params.minWidth;
    mMinimumHeight = params.minHeight;
    // The minimum wins over a smaller requested size, and this must come before the position is
    // worked out, because the window is centred using the final width and height.
    mParams.width = std::max(mParams.width, mParams.minWidth);
    mParams.height = std::max(mParams.height, mParams.minHeight);
    auto instance = viewerInstance();
    if (!instance)
        return false;
    // The widget's master must be the toolkit's kind: it holds the UI objects.
    qorLayerMaster::installInHost();

    mWindow = std::make_shared<widgetDesktopWindowLite>(instance);
    mWindow->mResourcesPath = mResourcesPath;
    // A raw pointer into the window object, so it may be used only as long as mWindow lives.
    // lock() and unlock() go through it.
    mWindowMutex = &mWindow->mutex();
    // The requested x and y are the window's centre, not its corner. With x = 960 and a width of
    // 850 the left edge is 960 - 425 = 535; an odd width loses its half pixel in the integer
    // division.
    const int32_t left = mParams.x - mParams.width / 2;
    const int32_t top = mParams.y - mParams.height / 2;
    mBaseLog.setStyle("orange", -1);
    mBaseLog.printf("creating widget on rect = %f,%f,%f,%f\n", double(left), double(top), double(mParams.width),
                    double(mParams.height));
    // qorRect is filled in the order top, left, bottom, right, whereas the log line above prints
    // left, top, width, height.
    mWindow->setView({double(top), double(left), double(top + mParams.height), double(left + mParams.width)},
                     mWindowStyle);
    mWindow->setClearColor(0.7f);
    mPositionX = left;
    mPositionY = top;
    if (qorOSWindow* os = mWindow->osWindow()) {
        os->setWidgetTarget(mWindow);
        os->setLayoutOffset(left, top);
    }
    mWindow->loadIcon(mResourcesPath + "/assets/toolbar/icon.png");
    mWindow->enableIcon(true);
    // Hidden until the panel exists, so the user does not see an empty window while the server is
    // being asked.
    mWindow->setShow(false);
    enableOverdraw();
    // enableOverdraw() returns nothing; a master that is still null is the only sign that it
    // failed.
    if (!mLayerMaster)
        return false;

    if (!mWantsServerData) {
        // Nothing to wait for: the panel is there, so is the window.
        buildUI();
        show(true);
        return true;
    }
    // A page that never answers must not leave a hidden widget behind for ever.
    mAwaitingData = true;
    mDataDeadline = std::chrono::steady_clock::now() + sDataWait;
    if (sStartLinkedCalls)
        sStartLinkedCalls(selfWidget());
    return true;
}

// Connects the window with its layer master in both directions: the window's mouse, paint, resize
// and move events come to this file's callbacks, and the master's actions and redraw requests do
// too. disableOverdraw() undoes this, so a callback added here has to be cleared there as well.
void floatingWidget::enableOverdraw()
{
    auto instance = viewerInstance();
    if (!mWindow || !instance)
        return;
    mWindow->mOverdrawCallback = &QOROverdrawRenderCallback;
    mWindowHandle = mWindow->getWindowHandle();
    // The cast decides which address is stored. The callbacks look the widget up by a
    // QORImageViewGL pointer and the registry compares plain addresses, so the pointer has to be
    // that of the same base class; the address of the derived object may differ from it.
    mWindowTarget = static_cast<QORImageViewGL*>(mWindow.get());
    // The cast gives null when the instance created a master of another kind. create() installs
    // the toolkit's kind beforehand for this reason.
    mLayerMaster = std::dynamic_pointer_cast<qorLayerMaster>(
        instance->QORCreateOverdrawObject(mWindow, mParams.name, mWindowHandle));
    if (!mLayerMaster)
        return;
    // The view's rectangle: the UI objects of a layer made for the native window are
    // laid out in the container rectangle, those of one without it in the viewport.
    const qorRect view{0, 0, mWindow->mViewHeight, mWindow->mViewWidth};
    mLayerMaster->mContainerRect = view;
    mLayerMaster->mViewportRect = view;
    mLayerMaster->mOwnViewport.mViewport = view;
    mLayerMaster->mOwnViewport.mContainer = view;
    mLayerMaster->createUIObjectsLayer(mWindowHandle);
    mLayerMaster->mOSWindow = reinterpret_cast<int64_t>(mWindow->osWindow());

    mWindow->setMouseEvent4WidgetCallback(mWindow, &handleMouseEventsWidgetWithFlags);
    mWindow->setUpdateGLView4WidgetCallback(mWindow, &updateGLViewWidgetCallback);
    mWindow->setResizeGLView4WidgetCallback(mWindow, &resizeGLViewWidgetCallback);
    mWindow->setMoveGLView4WidgetCallback(mWindow, &moveGLViewWidgetCallback);
    mLayerMaster->setUIObjectAction4WidgetCallback(mWindow, &uiObjectActionCallback4Widget);
    {
        // The redraw callback is called with this mutex held, so changing it under the same mutex
        // means that no thread is in the middle of a call to the old one.
        qorMutexLocker hold(mLayerMaster->mMainThreadEventLock, false, "enableOverdraw");
        mLayerMaster->setMainThreadEvent4WidgetCallback(mWindow, &setMainThreadEventCallback4Widget);
    }
    if (!mResourcesPath.empty())
        mLayerMaster->mResourcesPath = mResourcesPath;
    char dpi[32];
    // Global properties are passed as text, so the number is written out first, as "72.000000".
    std::snprintf(dpi, sizeof dpi, "%f", 72.0);
    mLayerMaster->setGlobalProperty("imageDPI", dpi);
}

// Takes the window's drawing lock first and the redraw mutex inside it. The layout callbacks are
// cleared too, although enableOverdraw() sets none of them, so that nothing can call into the
// window's widget wiring afterwards.
void floatingWidget::disableOverdraw()
{
    if (!mWindow)
        return;
    // A paint in progress holds the window's drawing lock: the wiring goes once it is done.
    mWindow->lock(false);
    mWindow->mOverdrawCallback = nullptr;
    mWindow->setMouseEvent4WidgetCallback(nullptr, nullptr);
    mWindow->setUpdateGLView4WidgetCallback(nullptr, nullptr);
    mWindow->setResizeGLView4WidgetCallback(nullptr, nullptr);
    mWindow->setMoveGLView4WidgetCallback(nullptr, nullptr);
    mWindow->setResizeLayoutCallback(nullptr, nullptr);
    mWindow->setMoveLayoutCallback(nullptr, nullptr);
    mWindow->setUpdateGLView4LayoutCallback(nullptr, nullptr);
    mWindow->setMouseEventCallback(nullptr, nullptr);
    if (mLayerMaster) {
        mLayerMaster->setUIObjectAction4WidgetCallback({}, nullptr);
        qorMutexLocker hold(mLayerMaster->mMainThreadEventLock, false, "disableOverdraw");
        mLayerMaster->setMainThreadEvent4WidgetCallback({}, nullptr);
    }
    mWindow->unlock();
}

// The one way to close a widget: open input fields are closed first, then the window is hidden,
// the widget leaves the registry, which runs destroy(), and the window is released last. On a
// second call removeWidget() no longer finds the widget and the window is already null, so nothing
// is torn down twice.
void floatingWidget::term()
{
    // Holds the widget until the end of the method. The registry's reference goes in
    // removeWidget(), and mWindow is still touched after that.
    auto self = selfWidget();
    if (kxInputManager* inputs = kxInputManager::mFLTKManager) {
        inputs->mCloseRequested = true;
        inputs->checkCloseActives();
        inputs->closeActives();
    }
    show(false);
    wizMan.removeWidget(self);
    mWindow.reset();
}

// Run by the registry's removeWidget(), not directly. The order matters: the callbacks are cut
// before the UI objects go, so no paint or click meets a half-removed panel, and the UI group goes
// before the master is ended, because destroyUI() finds the layer through the master.
void floatingWidget::destroy()
{
    // Start-up calls still waiting for their turn are not made for a closed widget.
    DODizIdivaviv::dropLinkedCalls(this);
    if (!mLayerMaster)
        return;
    // Closed: no more actions are queued, and workers waiting for it give up.
    mLayerMaster->mClosing = true;
    disableOverdraw();
    destroyUI();
    if (auto instance = viewerInstance())
        instance->QORDestroyOverdrawObject(mWindow.get(), true);
    mLayerMaster->term();
    // Cleared before term() releases the window that owns the mutex. From here on lock() and
    // unlock() do nothing.
    mWindowMutex = nullptr;
}

// Does nothing without a window mutex, that is before create() has made the window and after
// destroy(). Each call needs its unlock(), on the same thread.
void floatingWidget::lock()
{
    if (mWindowMutex)
        mWindowMutex->lock(false, "floatingWidget::lock");
}

void floatingWidget::unlock()
{
    if (mWindowMutex)
        mWindowMutex->unlock("floatingWidget::unlock");
}

// Showing the widget also ends the wait for server data, so closeUnansweredWidgets() leaves it
// alone from then on. Hiding it does not touch the wait.
void floatingWidget::show(bool visible)
{
    mVisible = visible;
    if (visible)
        mAwaitingData = false;
    if (mWindow)
        mWindow->setShow(visible);
}

// The title is remembered even when there is no native window yet to carry it.
void floatingWidget::setNativeWindowTitle(const std::string& title)
{
    mWindowTitle = title;
    if (qorOSWindow* os = mWindow ? mWindow->osWindow() : nullptr)
        os->setTitle(title);
}

// The base form asks no server: it answers itself at once with an empty text, so a widget without
// a request of its own still gets its panel built. Derived widgets override it to send a request
// and continue in getAsyncDataReturn() when the answer arrives.
void floatingWidget::getAsyncData(bool firstQuery)
{
    mFirstQuery = firstQuery;
    getAsyncDataReturn("");
}

// The window is shown last, after the panel is built and the position is set, so it does not
// appear empty or jump.
void floatingWidget::getAsyncDataReturn(const std::string&)
{
    buildUI();
    if (mParams.onDisplay)
        center();
    show(true);
}

// Returns true when the command was recognised, even if it had nothing to do, and false to let the
// caller look further. "closeWidget" counts only with this widget's own name as its first
// argument, so "closeWidget(papers)" sent to the colours widget is left unhandled.
bool floatingWidget::dispatchAction(const std::string& command, const std::vector<std::string>& args)
{
    if (command == kFirstDataRequest) {
        // Only the request the last linked call handed over, once.
        if (mFirstDataRequestDue.exchange(false))
            getAsyncData(true);
        return true;
    }
    if (command == "closeWidget" && !args.empty() && args.front() == mParams.name) {
        term();
        return true;
    }
    if (command == "minimizeWidget") {
        if (mWindow)
            mWindow->minimize();
        return true;
    }
    if (command == "postUpdateTriggers") {
        if (mWindow)
            mWindow->postUpdateTriggers();
        return true;
    }
    return false;
}

// Key 27 is what the loop pass sends for Escape, and it matters only while the widget is
// maximized. The action is queued rather than run here because the registry calls this with its
// mutex held.
void floatingWidget::keyEvent(int key)
{
    if (key == 27 && mLayerMaster && isWidgetMaximized())
        mLayerMaster->addDelayedAction("restoreWidget()");
}

// mParams follows the real size, which center() later relies on. All four rectangles are set
// before the group aligns its objects, since a layer lays them out in either the container or the
// viewport rectangle. For 850 by 700 each becomes top 0, left 0, bottom 700, right 850.
void floatingWidget::resizeUI(int32_t width, int32_t height)
{
    mParams.width = width;
    mParams.height = height;
    if (mLayerMaster) {
        mLayerMaster->mViewportRect = {0, 0, static_cast<double>(height), static_cast<double>(width)};
        mLayerMaster->mContainerRect = mLayerMaster->mViewportRect;
        mLayerMaster->mOwnViewport.mViewport = mLayerMaster->mViewportRect;
        mLayerMaster->mOwnViewport.mContainer = mLayerMaster->mViewportRect;
        if (mUIGroup)
            mUIGroup->onAlignObjects();
    }
    makeDirty();
}

void floatingWidget::makeDirty()
{
    if (!mLayerMaster)
        return;
    // The window is the main thread's: a request from elsewhere waits for its next pass.
    if (mWindow && mainloop::isMainThread())
        mWindow->setNeedsDisplay();
    else
        mLayerMaster->setNeedsDisplay();
}

// ---- geometry ----

void floatingWidget::detectCurrentDisplay()
{
    qorOSWindow* os = mWindow ? mWindow->osWindow() : nullptr;
    if (!os)
        return;
    const qorRect r = os->getRect(false);
    const int x = static_cast<int>(static_cast<float>(r.left) + static_cast<float>(r.right - r.left) * 0.5f);
    const int y = static_cast<int>(static_cast<float>(r.top) + static_cast<float>(r.bottom - r.top) * 0.5f);
    const long id = DisplayServices::getDisplayIDFromLocation(x, y, false);
    if (id != -1)
        mCurrentDisplayIndex = DisplayServices::getDisplayIndexFromID(static_cast<uint32_t>(id));
}

// Works as a toggle: called on a maximized widget it restores it.
void floatingWidget::maximizeWidget()
{
    if (mMaximized) {
        restoreWidget();
        return;
    }
    qorOSWindow* os = mWindow ? mWindow->osWindow() : nullptr;
    if (!os)
        return;
    detectCurrentDisplay();
    // The size is saved before setOnDisplay() changes it. Only width and height are kept, not the
    // position, which is why restoreWidget() centres the window.
    mRestoreWidth = os->width();
    mRestoreHeight = os->height();
    mWindow->setOnDisplay(mCurrentDisplayIndex);
    resizeUI(os->width(), os->height());
    mMaximized = true;
}

// Puts the window back at its saved size in the middle of the display it is on now, not where it
// stood before. On a display of 1920 by 1080 at the origin, a saved size of 850 by 700 gives left
// 960 - 425 = 535 and top 540 - 350 = 190.
void floatingWidget::restoreWidget()
{
    if (!mWindow)
        return;
    detectCurrentDisplay();
    const qorRect d = DisplayServices::getDisplayRectFromIndexTopDown(mCurrentDisplayIndex);
    const double cy = d.top + (d.bottom - d.top) * 0.5, cx = d.left + (d.right - d.left) * 0.5;
    const double w = mRestoreWidth, h = mRestoreHeight;
    const double top = cy - h * 0.5, left = cx - w * 0.5;
    mWindow->setView({top, left, top + h, left + w}, 2);
    mPositionX = static_cast<int32_t>(left);
    mPositionY = static_cast<int32_t>(top);
    resizeUI(mRestoreWidth, mRestoreHeight);
    mMaximized = false;
}

// Stores the position, then moves the view and, where the decoration has an offset, the native
// window. With offsets 8 and 30, a move to (535, 190) places the native window at (527, 160).
void floatingWidget::moveInContainer(int32_t x, int32_t y)
{
    lock();
    mPositionX = x;
    mPositionY = y;
    if (mWindow) {
        // The view's desktop offset is (x, y); the native window goes there less the
        // window decoration's offset.
        mWindow->moveTo(static_cast<float>(x), static_cast<float>(y));
        auto instance = viewerInstance();
        const int dx = instance ? instance->mDecorationOffsetX : 0;
        const int dy = instance ? instance->mDecorationOffsetY : 0;
        if (qorOSWindow* os = mWindow->osWindow(); os && (dx != 0 || dy != 0))
            os->setPos(x - dx, y - dy, true);
    }
    unlock();
}

// Ignores its arguments and applies the stored position again.
void floatingWidget::moveInDesktop(int32_t, int32_t)
{
    if (mWindow)
        mWindow->moveTo(static_cast<float>(mPositionX), static_cast<float>(mPositionY));
}

void floatingWidget::center()
{
    // The current display's rectangle, in desktop coordinates (y downwards).
    detectCurrentDisplay();
    mContainerRect = DisplayServices::getDisplayRectFromIndexTopDown(mCurrentDisplayIndex);
    const auto w = static_cast<int32_t>(mContainerRect.right - mContainerRect.left);
    const auto h = static_cast<int32_t>(mContainerRect.bottom - mContainerRect.top);
    // An empty display rectangle gives no offset, so the window goes to the rectangle's corner. On
    // a display that starts at 1920 and is 1920 wide, a widget 850 wide gets dx = 535 and lands at
    // 2455. For a widget wider than the display dx is negative: 2000 on 1920 gives -40.
    const int32_t dx = w != 0 ? static_cast<int32_t>((w - mParams.width) * 0.5) : 0;
    const int32_t dy = h != 0 ? static_cast<int32_t>((h - mParams.height) * 0.5) : 0;
    moveInContainer(static_cast<int32_t>(mContainerRect.left) + dx, static_cast<int32_t>(mContainerRect.top) + dy);
}

// ---- mouse ----

namespace {

enum class mouseKind { click, rightPress, release, move };

// Passes a mouse event to the UI-objects layer and returns that layer's answer, or false when the
// window, instance, master or layer is absent. `pressed` counts for right presses only; a click
// passes true and a release false whatever it says.
bool offerMouse(floatingWidget& widget, mouseKind kind, bool pressed, int32_t x, int32_t y)
{
    auto window = widget.window();
    auto instance = widget.instance();
    if (!window || !instance)
        return false;
    auto master = std::dynamic_pointer_cast<qorLayerMaster>(instance->QORGetOverdrawObject(window.get()));
    auto layer = master ? master->findUIObjects() : nullptr;
    if (!layer)
        return false;
    // A view point: its image-to-view conversion leaves it as it is.
    const qorTransformVector point(static_cast<float>(x), static_cast<float>(y), false, false, master);
    switch (kind) {
    case mouseKind::click: return layer->mousePressed(true, point);
    case mouseKind::rightPress: return layer->mouseRightPressed(pressed, point);
    case mouseKind::release: return layer->mousePressed(false, point);
    case mouseKind::move: return layer->mouseMoved(point);
    }
    return false;
}

} // namespace

bool floatingWidget::mouseClicked(int32_t x, int32_t y) { return offerMouse(*this, mouseKind::click, true, x, y); }

bool floatingWidget::mouseRightPressed(bool pressed, int32_t x, int32_t y)
{
    return offerMouse(*this, mouseKind::rightPress, pressed, x, y);
}

bool floatingWidget::mouseReleased(int32_t x, int32_t y) { return offerMouse(*this, mouseKind::release, false, x, y); }

bool floatingWidget::mouseMoved(int32_t x, int32_t y) { return offerMouse(*this, mouseKind::move, false, x, y); }

// Can be called again without harm, since the group pointer is cleared. It is cleared even when
// the layer is already gone and there is nothing left to remove the group from.
void floatingWidget::destroyUI()
{
    if (mUIGroup) {
        if (auto layer = ui())
            layer->destroyUIGroup(mUIGroup);
        mUIGroup.reset();
    }
}

std::shared_ptr<qorUIObjectsLayer> floatingWidget::ui() const
{
    return mLayerMaster ? mLayerMaster->findUIObjects() : nullptr;
}

// Each action for the widget comes through here, so the check of the request number is done once,
// before dispatchAction() and its overrides see the command.
void floatingWidget::performAction(const std::string& action)
{
    const std::vector<std::string> args = uiUtils::actionArgs(action);
    // An answer to a request older than the widget's latest one is dropped.
    if (!mRequests.isCurrent(kxWidgetAnswerNumber(args)))
        return;
    dispatchAction(uiUtils::actionCommand(action), args);
}

// ---- downloads ----

std::string floatingWidget::downloadTargetFor(const std::string& url) { return localProfilePathFor(url, false); }

// Copies a finished download to its place in the per-user folder. Profiles and icons differ on
// failure: a profile is reported to the user and refused, while an icon is replaced by a picture
// from the resources. Other kinds are left alone.
bool floatingWidget::streamDownloadAsFile(qorBrowserDownloadObject* download, const std::string& url,
                                          const std::string& localFile)
{
    if (!download)
        return false;
    // One download at a time. forgetPendingDownload() takes the pending mutex inside this one, so
    // no code may take them in the opposite order.
    qorMutexLocker hold(mDownloadMutex, false, "streamDownloadAsFile");
    const bool profile = download->kind == "profile";
    if (!profile && download->kind != "icon")
        return false;
    std::fprintf(stderr, profile ? "downloaded profile: %s\n" : "downloaded icon: %s\n", url.c_str());
    const std::string target = downloadTargetFor(url);
    if (target.empty()) {
        // An address with parts that would leave the per-user folder: never taken.
        forgetPendingDownload(url);
        return false;
    }
    // With an error code the filesystem calls report failure instead of throwing. A folder that
    // could not be made shows up later as a failed copy.
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(target).parent_path(), error);
    // The file must exist and must not be a saved "not found" page; without that test the server's
    // error text would be stored as a profile or an icon.
    const bool usable = !localFile.empty() && std::filesystem::is_regular_file(localFile, error) &&
                        !ApplicationServices::is404ErrorFile(localFile.c_str());
    if (profile) {
        if (!usable) {
            SystemWidgets::messageBox_Ok("Problem Downloading",
                                         "Source profile " + std::filesystem::path(target).filename().string() +
                                             " is missing on the server.\nClear your cache or contact your "
                                             "administrator if the problem persists.");
            return false;
        }
        // copyFile() takes the destination first and the source second.
        const bool copied = ApplicationServices::copyFile(target.c_str(), localFile.c_str());
        forgetPendingDownload(url);
        return copied;
    }
    const std::string source = usable ? localFile : mResourcesPath + "/assets/toolbar/missing_icon.jpg";
    ApplicationServices::copyFile(target.c_str(), source.c_str());
    forgetPendingDownload(url);
    return true;
}

void floatingWidget::forgetPendingDownload(const std::string& url)
{
    qorMutexLocker hold(mPendingMutex, false, "downloadFailed");
    mPendingDownloads.erase(url);
}

// ---- opening by page name ----

const std::vector<floatingWidgetPage>& floatingWidget::pages()
{
    static const std::vector<floatingWidgetPage> table = {
        {"profiles", "profiles", 550, 600, "Profiles List"},
        {"colorsOnly", "colors", 850, 700, "Colors List"},
        {"papersOnly", "papers", 850, 700, "Papers List"},
        {"whitePoint", "whitePoint", 850, 700, "White Point"},
        {"displays", "displays", 700, 700, "Displays Calibration"},
        {"info", "info", 250, 250, nullptr},
    };
    return table;
}

// Needs both a row in the page table and a registered factory; when either is missing, nothing is
// opened and null is returned. The scaled size of the row serves as the starting size and as the
// minimum.
std::shared_ptr<floatingWidget> floatingWidget::startWidget(const std::shared_ptr<qorViewerInstance>& instance,
                                                            const std::string& name, int32_t x, int32_t y)
{
    qorLayerWidget::sDisableDraw = false;
    // The main loop serves the widgets even while no viewer is open.
    installViewerEventsHook();
    std::shared_ptr<floatingWidget> widget;
    const auto& table = pages();
    const auto page = std::find_if(table.begin(), table.end(), [&](const auto& p) { return name == p.page; });
    const auto factory = factories().find(name);
    if (page != table.end() && factory != factories().end() && factory->second)
        widget = factory->second(instance);
    if (widget) {
        floatingWidgetParams params;
        params.name = page->name;
        params.x = x;
        params.y = y;
        params.width = params.minWidth = uiScaler::scaleResizing(page->width);
        params.height = params.minHeight = uiScaler::scaleResizing(page->height);
        if (page->title) {
            params.title = ApplicationServices::translate(page->title);
            params.closeButtonLabel = ApplicationServices::translate("CLOSE");
        }
        // One widget per name: the open one closes before the new one is registered.
        if (auto open = wizMan.findWidgetByName(params.name))
            open->term();
        // Registered before create() runs, because the window's callbacks find their widget
        // through the registry and would ignore events that arrive while the window is being set
        // up.
        wizMan.addWidget(widget);
        widget->create(params);
    }
    qorViewerInstance::enableEverything();
    return widget;
}

// Registering a page name again replaces the earlier factory.
void floatingWidget::registerWidget(const std::string& pageName, Factory factory)
{
    factories()[pageName] = std::move(factory);
}

// Fills the hooks through which the server client, the main loop and the downloads reach the
// widgets. Until it has run, none of them leads here.
void floatingWidget::installInServerClient()
{
    DODizIdivaviv::sStartWidget = [](const std::shared_ptr<qorServiceInstance>&, const std::string& name, int x,
                                     int y) { return startWidget(kxViewerInstance, name, x, y); };
    // The last linked call runs on a worker: the widget asks for its data on the main
    // thread, through its own action queue.
    DODizIdivaviv::sGetAsyncData = [](const std::shared_ptr<floatingWidget>& widget, bool) {
        // The widget may have been closed while the worker was busy; a closing master takes no
        // more actions.
        if (!widget || !widget->mLayerMaster || widget->mLayerMaster->mClosing)
            return;
        // Set before the action is queued. In the other order the main thread could run the action
        // first, find the flag false and drop the request.
        widget->mFirstDataRequestDue = true;
        widget->mLayerMaster->addDelayedAction(std::string(kFirstDataRequest) + "()");
    };
    gWidgetsLoopPass = [](bool escapeDown) {
        if (escapeDown)
            wizMan.keyEvent(27);
        wizMan.closeUnansweredWidgets(std::chrono::steady_clock::now());
    };
    gWidgetDownloadRoute = [](qorBrowserDownloadObject& object, const std::string& url, const std::string& path,
                              bool received) {
        // False tells the caller that no living widget wants this download. Once a widget is found
        // the result is true, whether or not the file could be kept.
        auto widget = object.receivingWidget.lock();
        if (!widget)
            return false;
        if (received)
            widget->streamDownloadAsFile(&object, url, path);
        else
            widget->forgetPendingDownload(url);
        return true;
    };
}

// ---- the registry ----

void widgetsManager::addWidget(const std::shared_ptr<floatingWidget>& widget)
{
    qorMutexLocker hold(mMutex, false, "addWidget");
    mWidgets.push_back(widget);
}

void widgetsManager::removeWidget(const std::shared_ptr<floatingWidget>& widget)
{
    std::shared_ptr<floatingWidget> removed;
    {
        qorMutexLocker hold(mMutex, false, "removeWidget");
        const auto it = std::find(mWidgets.begin(), mWidgets.end(), widget);
        if (it == mWidgets.end())
            return;
        removed = *it;
        mWidgets.erase(it);
    }
    // After the registry mutex is released: the redraw path takes the two the other way.
    removed->destroy();
}

std::shared_ptr<floatingWidget> widgetsManager::findWidgetByHandle(int64_t handle)
{
    qorMutexLocker hold(mMutex, false, "findWidgetByHandle");
    // Zero means no native window, so it must not match a widget whose window has no handle.
    if (handle == 0)
        return nullptr;
    for (const auto& widget : mWidgets)
        if (widget->windowHandle() == handle)
            return widget;
    return nullptr;
}

std::shared_ptr<floatingWidget> widgetsManager::findWidgetByTarget(const void* target)
{
    qorMutexLocker hold(mMutex, false, "findWidgetByTarget");
    if (!target)
        return nullptr;
    for (const auto& widget : mWidgets)
        if (widget->windowTarget() == target)
            return widget;
    return nullptr;
}

// Goes through the whole list without stopping, so among widgets of the same name the one added
// last is returned.
std::shared_ptr<floatingWidget> widgetsManager::findWidgetByName(const std::string& name)
{
    qorMutexLocker hold(mMutex, false, "findWidgetByName");
    std::shared_ptr<floatingWidget> found;
    for (const auto& widget : mWidgets)
        if (widget->mParams.name == name)
            found = widget;
    return found;
}

void widgetsManager::keyEvent(int key)
{
    // The mutex is held while the widgets handle the key, so a keyEvent() override must not open
    // or close a widget; it should queue an action, as the base does.
    qorMutexLocker hold(mMutex, false, "keyEvent");
    for (const auto& widget : mWidgets)
        widget->keyEvent(key);
}

void widgetsManager::closeUnansweredWidgets(std::chrono::steady_clock::time_point now)
{
    // Expired widgets are collected under the mutex and closed after it is released: term() takes
    // the same mutex in removeWidget() and erases from the list being walked here.
    std::vector<std::shared_ptr<floatingWidget>> expired;
    {
        qorMutexLocker hold(mMutex, false, "closeUnansweredWidgets");
        for (const auto& widget : mWidgets)
            if (widget->mAwaitingData && now >= widget->mDataDeadline)
                expired.push_back(widget);
    }
    for (const auto& widget : expired) {
        widget->mAwaitingData = false;
        widget->term();
        // Still readable after term(), because `expired` holds a reference to the widget. The
        // page's title is preferred, with the short name for pages without one.
        const std::string name = widget->mParams.title.empty() ? widget->mParams.name : widget->mParams.title;
        SystemWidgets::messageBox_Ok(name, "\"" + name +
                                               "\" was closed: the server did not send its data in time. "
                                               "Open it again, or contact your administrator if the problem "
                                               "persists.");
    }
}

std::vector<std::shared_ptr<floatingWidget>> widgetsManager::widgets()
{
    qorMutexLocker hold(mMutex, false, "widgets");
    // Returns a copy, so the caller can go through it without the mutex and may close widgets on
    // the way.
    return mWidgets;
}

uiGroupParams floatingWidget::wholeWindowGroup(const std::string& id, const std::string& stripColour)
{
    return solidStripGroup(id, "strip", "0", "0", "100%", "100%", stripColour);
}

// Runs the first entry whose name equals the command and reports whether there was one, so a
// dispatchAction() can go on to its base class when the result is false.
bool floatingWidget::runNamed(const std::string& command, std::initializer_list<namedCommand> commands)
{
    for (const namedCommand& named : commands)
        if (command == named.name) {
            named.run();
            return true;
        }
    return false;
}

// These are static members with room for one widget's master and resource folder. Each call
// replaces the previous widget's values, so a widget has to bind itself again before it uses them
// after another one has.
void floatingWidget::bindListActions()
{
    uiActions::mMaster = mLayerMaster;
    uiActions::mResourcePath = mResourcesPath;
}
