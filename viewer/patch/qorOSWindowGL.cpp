// The patch OS window: a lite desktop GL window with the "measurementWidget" overdraw
// master and the measure widget over it; in full-screen mode the window covers the
// display in black and the widget is placed and dragged inside it.
#include "viewer/patch/qorColorPatch.h"

#include "QOR_CalSDK/src/qor_calSDK.h"
#include "QOR_Instruments/mtMeasure.h"
#include "app/qorViewerInstance.h"
#include "foundation/HandyServices.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_osspecific.h"
#include "qor_overdraw/qor_cocoaview.h"
#include "qor_overdraw/qor_osspecificX11.h"
#include "platform/mainloop/mainLoop.h"

#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <thread>

// Builds the patch's desktop GL window, hangs an overdraw master and the measure widget on it, and
// detaches the callbacks again before they go. A frame runs from paintGL through the buffer swap
// to framePresented, reporting to qorColorPatchGL::sSync so that a thread waiting in
// synchronizeUpdate learns when its colour is shown. Show, move and opacity calls from other
// threads are parked in atomics until applyPendingWindowChanges takes them. Mouse events go to the
// UI layer first and become a drag when it declines them. create must come before createWidget,
// which needs its window, master and size.
long qorOSWindowGL::sDisableOverdrawWait = 500;

namespace {

logz& windowMeasurementsLog()
{
    static logz logs("qor_measurements");
    return logs;
}

// Draws without reporting the frame as shown; framePresented follows from the afterSwap hook that
// create installs, whereas updateGL swaps and reports by itself.
void updateGLViewMeasureCallback(std::shared_ptr<QORImageViewGL> view, float)
{
    // FLTK has made the context current and swaps the buffers after the draw.
    if (view)
        view->paintGL();
}

void handleMoveEvents(void*) {}

} // namespace

// ---------------------------------------------------------------------------------------
// The lite desktop window

qorDesktopWindowLite::qorDesktopWindowLite(std::shared_ptr<qorViewerInstance> instance) : QORImageView_Desktop(instance)
{
    mViewerInstance = instance;
    // Frames clear to white until setClearColor changes it; create does so for full-screen mode.
    mClearGrey = 1.0f;
}

qorDesktopWindowLite::~qorDesktopWindowLite() { mMaster.reset(); }

void qorDesktopWindowLite::paintGL()
{
    // The colour asked for is set before its paint is requested, so a paint that begins
    // with the request pending draws it.
    qorColorPatchGL::sSync.notifyFrameBegun();
    // Sampled before the drawing lock is taken, so a request that arrives while this thread waits
    // for the lock counts as late. That costs one more frame but never answers a request with a
    // stale colour.
    const bool pendingAtStart = qorColorPatchGL::sSync.requested();
    lock(false);
    mOverlayFlag = true;
    const int width = static_cast<int>(mViewWidth);
    const int height = static_cast<int>(mViewHeight);
    glClearColor(mClearGrey, mClearGrey, mClearGrey, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    paintOverlay(0, 0, width, height);
    unlock();
    // A request that came while this frame was drawn may have missed its colour: the frame
    // does not answer it, and another paint follows once this one is shown.
    mAnswersPaintRequest = pendingAtStart;
    // With a request pending at the start, the flags become answers = true, repaint = false. With
    // one that arrived during the drawing they become false and true, and with none both are
    // false. framePresented acts on them after the swap.
    mRepaintForRequest = !pendingAtStart && qorColorPatchGL::sSync.requested();
}

// Must run after the swap, since notifyPaintDone releases the thread that will read the colour
// from the screen. At most one of the two flags set by paintGL holds, so a frame either answers
// the request or asks for another paint.
void qorDesktopWindowLite::framePresented()
{
    // Reported after the drawing lock is released, so the waiting thread can take it at once.
    qorColorPatchGL::sSync.notifyFramePresented();
    if (mAnswersPaintRequest) {
        // Cleared so that a second swap without a new paintGL cannot answer a later request.
        mAnswersPaintRequest = false;
        qorColorPatchGL::sSync.notifyPaintDone();
        return;
    }
    if (mRepaintForRequest) {
        mRepaintForRequest = false;
        if (qorColorPatchGL* patch = qorColorPatchGL::getPatch())
            patch->setNeedsDisplay();
    }
}

// Draws, swaps and reports in one call. When painting is disabled or the context cannot be made
// current, nothing reaches sSync, so a pending request waits for another paint or for its timeout.
void qorDesktopWindowLite::updateGL()
{
    if (!mPaintEnabled)
        return;
    if (!makeCurrentContextGL()) {
        windowMeasurementsLog().log("*****Cannot Set Current contex: updateGL\n");
        return;
    }
    paintGL();
    swapBuffersGL();
    framePresented();
}

bool qorDesktopWindowLite::createWindow(bool, bool, bool, bool, int opacity, bool sixth)
{
    // The caller's first four flags are ignored in favour of fixed ones; just the opacity and the
    // last flag pass through.
    return QORImageView_Desktop::createWindow(false, true, true, false, opacity, sixth);
}

void qorDesktopWindowLite::moveTo(float x, float y)
{
    // A full-screen window has to keep covering its display, so a move is dropped here;
    // qorOSWindowGL::moveTo moves the widget inside it instead.
    if (mFullScreen)
        return;
    QORImageView_Desktop::moveTo(x, y);
}

void qorDesktopWindowLite::setOpacity(int opacity)
{
    if (qorOSWindow* os = osWindow())
        os->setOpacity(opacity);
}

void qorDesktopWindowLite::setClearColor(float grey)
{
    // A copy is kept because paintGL clears with mClearGrey itself; the base class gets the value
    // as well.
    mClearGrey = grey;
    QORImageView_Desktop::setClearColor(grey);
}

// ---------------------------------------------------------------------------------------
// The patch OS window

qorOSWindowGL::qorOSWindowGL(std::shared_ptr<qorViewerInstance> instance, int displayIndex)
    : mViewerInstance(std::move(instance)), mDisplayIndex(displayIndex)
{}

// The order matters: callbacks holding a bare pointer to this object are detached first, then the
// widget is destroyed while its master and lock still exist. The window is released after the
// widget has dropped the pointer to its mutex and the instance has dropped the overdraw object
// found by the window's address.
qorOSWindowGL::~qorOSWindowGL()
{
    disableOverdraw();
    mWidget.destroy();
    mWidget.setLock(nullptr);
    mWidget.setMaster(nullptr);
    if (mDesktopWindow && mViewerInstance)
        mViewerInstance->QORDestroyOverdrawObject(mDesktopWindow.get());
    mDesktopWindow.reset();
    mMaster.reset();
    mViewerInstance.reset();
}

// Asked afresh on each call and false while qorSDKPrivate is null. The desktop window's
// mFullScreen, by contrast, is set once in create.
bool qorOSWindowGL::isFullScreen() const { return qorSDKPrivate && qorSDKPrivate->isFullscreenCalibrationWidget(); }

bool qorOSWindowGL::create(qorOSWindow*, int x, int y, int width, int height)
{
    // Without a runtime instance there is no overdraw master, so no widget could be drawn.
    if (!mViewerInstance)
        return false;
    mResourcesFolder = commonFolders::customCalibratorResourcesPath;
    mDesktopWindow = std::make_shared<qorDesktopWindowLite>(mViewerInstance);
    mDesktopWindow->mResourcesPath = mResourcesFolder;
    // The widget borrows a bare pointer to a mutex inside the window, so it must let go of it
    // before the window is released.
    mWidget.setLock(&mDesktopWindow->mutex());
    if (isFullScreen()) {
        mDesktopWindow->mFullScreen = true;
        mDesktopWindow->setOnDisplay(mDisplayIndex);
        mDesktopWindow->setClearColor(0.0f);
    } else {
        // Rectangles here run top, left, bottom, right: x 100, y 50, width 300 and height 200 give
        // {50, 100, 250, 400}.
        mDesktopWindow->setView({double(y), double(x), double(y + height), double(x + width)}, 1);
    }
    if (qorOSWindow* os = mDesktopWindow->osWindow()) {
        os->setTarget(this);
        os->setWidgetTarget(mDesktopWindow);
        // The toolkit swaps the buffers after its draw: the frame is shown from then on.
        if (auto* x11 = dynamic_cast<qorOSWindowX11*>(os); x11 && x11->glView()) {
            // Held weakly so that the hook neither keeps the window alive nor calls into it once
            // it is gone.
            std::weak_ptr<qorDesktopWindowLite> window = mDesktopWindow;
            x11->glView()->afterSwap = [window] {
                if (auto shown = window.lock())
                    shown->framePresented();
            };
        }
    }
    enableOverdraw();
    mWidth = width;
    mHeight = height;
    return true;
}

// Connects the window to the overdraw master and routes its mouse and action events to this object
// through a bare pointer, which disableOverdraw has to clear. The mouse and redraw callbacks are
// set even when no master could be made.
void qorOSWindowGL::enableOverdraw()
{
    if (!mDesktopWindow || !mViewerInstance)
        return;
    mDesktopWindow->mOverdrawCallback = &QOROverdrawRenderCallback;
    const int64_t handle = reinterpret_cast<int64_t>(getHandle());
    // The cast gives null if creation failed or returned another kind of object; the steps that
    // need a master are then skipped.
    mMaster = std::dynamic_pointer_cast<qorLayerMaster>(
        mViewerInstance->QORCreateOverdrawObject(mDesktopWindow, "measurementWidget", handle));
    if (mMaster) {
        mMaster->mContainerRect = {0, 0, mDesktopWindow->mViewHeight, mDesktopWindow->mViewWidth};
        mMaster->createUIObjectsLayer(handle);
        mMaster->mOSWindow = reinterpret_cast<int64_t>(mDesktopWindow->osWindow());
        mMaster->mViewportRect = {0, 0, 0, 0};
    }
    mDesktopWindow->setMouseEventCallback(this, [](void* data, int type, int x, int y, int sx, int sy, int) {
        handleMouseEvents4Measure(data, type, x, y, sx, sy);
    });
    mDesktopWindow->setUpdateGLView4WidgetCallback(mDesktopWindow, &updateGLViewMeasureCallback);
    if (!mMaster)
        return;
    mMaster->setPlainActionCallback(
        [](const std::string& action, void* data) { uiObjectActionCallback4Measure(data, action, nullptr, 0); }, this);
    std::weak_ptr<QORImageViewGL> view = mDesktopWindow;
    // Copied into the lambda, so later changes to the members have no effect on it;
    // setMainThreadCallback installs a new one for that reason.
    void (*callback)(void*) = mMainThreadCallback;
    void* data = mMainThreadCallbackData;
    if (callback)
        mMaster->setMainThreadEvent4WidgetCallback(
            view, [callback, data](std::shared_ptr<QORImageViewGL>) { callback(data); });
    mMaster->mResourcesPath = mResourcesFolder;
    char dpi[32];
    // The property is passed as text, here "72.000000".
    std::snprintf(dpi, sizeof dpi, "%f", 72.0);
    mMaster->setGlobalProperty("imageDPI", dpi);
}

// Works before or after create: the pair is stored for enableOverdraw to pick up, and installed at
// once if a master already exists. A null callback removes the installed one.
void qorOSWindowGL::setMainThreadCallback(void (*callback)(void*), void* data)
{
    mMainThreadCallback = callback;
    mMainThreadCallbackData = data;
    if (!mMaster || !mDesktopWindow)
        return;
    std::weak_ptr<QORImageViewGL> view = mDesktopWindow;
    if (callback)
        mMaster->setMainThreadEvent4WidgetCallback(
            view, [callback, data](std::shared_ptr<QORImageViewGL>) { callback(data); });
    else
        mMaster->setMainThreadEvent4WidgetCallback({}, nullptr);
}

// Blocks the caller for sDisableOverdrawWait milliseconds, 500 by default, before it clears
// anything; zero or less skips the wait. Without a window it returns at once and leaves the
// calibrator's callbacks as they are.
void qorOSWindowGL::disableOverdraw()
{
    if (!mDesktopWindow)
        return;
    logz logs("disableOverdraw");
    logs.log("get a lock on the paintGL operation of the lite window\n");
    // No lock: the wait lets a paint in progress end.
    if (sDisableOverdrawWait > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(sDisableOverdrawWait));
    mDesktopWindow->mOverdrawCallback = nullptr;
    mDesktopWindow->setMouseEventCallback(nullptr, nullptr);
    if (QORCalibratorPrivate* calibrator = qorSDKPrivate) {
        calibrator->mAdditionalProgressCallback = nullptr;
        calibrator->mAdditionalProgressContext = nullptr;
        calibrator->mLUTProgressCallback = nullptr;
        calibrator->mLUTProgressContext = nullptr;
        // The slot holds the address of a callback pointer, so the pointer it refers to is cleared
        // and the slot itself stays.
        if (void* slot = calibrator->mMonitorInterface.lutProgressCallbackSlot)
            *static_cast<void**>(slot) = nullptr;
        if (void* slot = calibrator->mMonitorInterface.lutProgressObjectSlot)
            *static_cast<void**>(slot) = nullptr;
    }
    mtMeasure& measure = mtMeasure::sMEAS;
    // The callback and its data are cleared under one lock, so code that takes the same lock never
    // sees one without the other.
    measure.lock(false);
    measure.mCallbackData = nullptr;
    measure.mMeasurementCallback = nullptr;
    measure.unlock();
    if (mMaster) {
        mMaster->setPlainActionCallback(nullptr, nullptr);
        mMaster->mLog.log("clear setMainThreadEventCallback in qorOSWindowGL::disableOverdraw()\n");
        mMaster->setMainThreadEvent4WidgetCallback({}, nullptr);
    }
    logs.log("release lock on the paintGL operation of the lite window\n");
}

// Returns true on every path, even when no widget was made for want of an instance, window or
// master. Size and overlay settings are read at this point, so later changes to them need another
// call.
bool qorOSWindowGL::createWidget(qorColorPatchGL*)
{
    if (!mViewerInstance || !mDesktopWindow)
        return true;
    auto master =
        std::dynamic_pointer_cast<qorLayerMaster>(mViewerInstance->QORGetOverdrawObject(mDesktopWindow.get()));
    if (!master)
        return true;
    mDesktopWindow->mMaster = master;
    mWidget.setMaster(master);
    const bool fullScreen = isFullScreen();
    mWidget.setParameters(measureWidgetParameters(mWidth, mHeight, mScale, fullScreen, mBottomProgress, mDisplayIndex,
                                                  mOverlayImagePath, mOverlayHotSpot, mOverlayDPI));
    // Destroying first lets a repeated call rebuild the widget with the new parameters.
    mWidget.destroy();
    mWidget.create();
    // Elsewhere the window itself is placed, so the widget needs centring just in full-screen
    // mode.
    if (fullScreen)
        mWidget.center();
    return true;
}

bool qorOSWindowGL::isCreated() { return mDesktopWindow && mDesktopWindow->getWindowHandle() != 0; }

void* qorOSWindowGL::getHandle()
{
    return mDesktopWindow ? reinterpret_cast<void*>(mDesktopWindow->getWindowHandle()) : nullptr;
}

// Asks for a redraw through the master to bring the main thread round. Without a master nothing is
// asked, and a parked change stays parked.
void qorOSWindowGL::requestMainThreadPass()
{
    if (mMaster)
        mMaster->setNeedsDisplay();
}

// Each exchange takes a value and marks it empty in one step, so a change posted meanwhile is kept
// for the next pass. Just the latest value of each kind survives, and -1 means nothing is pending.
void qorOSWindowGL::applyPendingWindowChanges()
{
    const int show = mPendingShow.exchange(-1);
    if (show >= 0 && mDesktopWindow)
        mDesktopWindow->setShow(show != 0);
    const int64_t move = mPendingMove.exchange(-1);
    // The upper 32 bits hold x and the lower 32 hold y: 429496729650 is 100 * 2^32 + 50, which
    // moves the window to 100, 50.
    if (move >= 0 && mDesktopWindow)
        mDesktopWindow->moveTo(static_cast<float>(static_cast<int32_t>(move >> 32)),
                               static_cast<float>(static_cast<int32_t>(move & 0xffffffff)));
    const int opacity = mPendingOpacity.exchange(-1);
    if (opacity >= 0 && mDesktopWindow)
        mDesktopWindow->setOpacity(opacity);
}

void qorOSWindowGL::show(bool show)
{
    if (!mDesktopWindow)
        return;
    if (!mainloop::isMainThread()) {
        mPendingShow = show ? 1 : 0;
        requestMainThreadPass();
        return;
    }
    // Drops an older parked request, which would otherwise undo this newer one at the next pass.
    mPendingShow = -1;
    mDesktopWindow->setShow(show);
}

void qorOSWindowGL::moveTo(int x, int y)
{
    // In full-screen mode the widget moves and the window stays, on whichever thread the call
    // comes.
    if (isFullScreen()) {
        logz& logs = windowMeasurementsLog();
        logs.setStyle("magenta", -1);
        logs.log("move from 'qorOSWindowGL::moveTo' %d,%d\n", x, y);
        mWidget.move(x, y);
        return;
    }
    if (!mDesktopWindow)
        return;
    if (!mainloop::isMainThread()) {
        // Both coordinates travel in one atomic, so the main thread cannot combine x from one call
        // with y from another.
        mPendingMove =
            (static_cast<int64_t>(static_cast<uint32_t>(x)) << 32 | static_cast<uint32_t>(y)) & 0x7fffffffffffffff;
        requestMainThreadPass();
        return;
    }
    mPendingMove = -1;
    mDesktopWindow->moveTo(static_cast<float>(x), static_cast<float>(y));
}

bool qorOSWindowGL::setNeedsDisplay()
{
    if (mDesktopWindow)
        mDesktopWindow->setNeedsDisplay();
    return true;
}

// From another thread this just asks for a pass, so the new frame may not be drawn yet when the
// call returns.
void qorOSWindowGL::updateNow()
{
    if (!mDesktopWindow)
        return;
    if (!mainloop::isMainThread()) {
        requestMainThreadPass();
        return;
    }
    mDesktopWindow->repaintNow();
}

void qorOSWindowGL::setOpacity(int opacity)
{
    if (!mDesktopWindow)
        return;
    if (!mainloop::isMainThread()) {
        // Needs a value of zero or more, since a negative one reads as nothing pending.
        mPendingOpacity = opacity;
        requestMainThreadPass();
        return;
    }
    mPendingOpacity = -1;
    mDesktopWindow->setOpacity(opacity);
}

// Built from the stored position and size, not asked of the OS window; a direct moveTo does not
// change it.
qorRect qorOSWindowGL::getRect(bool) const
{
    return {double(mY), double(mX), double(mY + mHeight), double(mX + mWidth)};
}

void qorOSWindowGL::setPos(int x, int y, bool apply)
{
    mX = x;
    mY = y;
    if (apply)
        moveTo(mX, mY);
}

void qorOSWindowGL::setSize(int width, int height, bool apply)
{
    if (width == mWidth && height == mHeight)
        return;
    mWidth = width;
    mHeight = height;
    if (apply)
        moveTo(mX, mY);
}

void qorOSWindowGL::setColor(float red, float green, float blue)
{
    // The fourth component is fixed at 255, so black becomes {0, 0, 0, 255}, the form the LED
    // tasks test for when they keep the LED dark.
    mWidget.setColor(qorVector4{red, green, blue, 255});
}

// Only stored here; the widget receives these values at the next createWidget.
void qorOSWindowGL::setOverlayParams(const std::string& path, qorVector2 hotSpot, float resolution)
{
    mOverlayImagePath = path;
    mOverlayHotSpot = hotSpot;
    mOverlayDPI = resolution;
}

namespace {

// Kind 0 is a press, 1 a release and 2 a move. The result tells whether the UI layer took the
// event; false, also given when window, master or layer is absent, lets the caller treat it as a
// drag.
bool routeMouse(qorOSWindowGL& window, int kind, int x, int y)
{
    auto master = window.master();
    if (!window.desktopWindow() || !master)
        return false;
    auto layer = master->findUIObjects();
    if (!layer)
        return false;
    qorTransformVector point(static_cast<float>(x), static_cast<float>(y), false, false, master);
    point.image2View();
    if (kind == 2)
        return layer->mouseMoved(point);
    return layer->mousePressed(kind == 0, point);
}

} // namespace

bool qorOSWindowGL::mouseClicked(int x, int y) { return routeMouse(*this, 0, x, y); }
bool qorOSWindowGL::mouseReleased(int x, int y) { return routeMouse(*this, 1, x, y); }
bool qorOSWindowGL::mouseMoved(int x, int y) { return routeMouse(*this, 2, x, y); }

// Dragging uses screen coordinates because the window moves under the pointer, which would shift
// window coordinates during the drag. The drag state lives in the patch, so without one the event
// is dropped.
void handleMouseEvents4Measure(void* data, int type, int x, int y, int screenX, int screenY)
{
    qorColorPatchGL* patch = qorColorPatchGL::getPatch();
    auto* window = static_cast<qorOSWindowGL*>(data);
    if (!patch || !window)
        return;
    if (window->isFullScreen()) {
        handleMouseEvents4FullscreenMeasureWidget(data, type, x, y, screenX, screenY);
        return;
    }
    if (!window->desktopWindow())
        return;
    switch (type) {
    case 0:
        if (!window->mouseClicked(x, y))
            patch->setStartMoving(screenX, screenY);
        break;
    case 2:
        // A move drags the window only after a press that no UI object took.
        if (!window->mouseMoved(x, y) && patch->isMoving())
            patch->setMoving(screenX, screenY);
        break;
    case 1:
        window->mouseReleased(x, y);
        // Called on every release, even one over a UI object, so a drag cannot outlast the button.
        patch->setEndMoving();
        break;
    default: break;
    }
    window->desktopWindow()->setNeedsDisplay();
}

void handleMouseEvents4FullscreenMeasureWidget(void* data, int type, int x, int y, int screenX, int screenY)
{
    auto* window = static_cast<qorOSWindowGL*>(data);
    if (!window || !qorColorPatchGL::getPatch())
        return;
    measureWidget& widget = window->widget();
    switch (type) {
    case 0:
        if (!window->mouseClicked(x, y)) {
            // Keeps the pointer's distance from the widget's position: a press at 500, 300 with
            // the widget at 420, 260 stores 80 and 40.
            widget.mGrabX = screenX - widget.x();
            widget.mGrabY = screenY - widget.y();
            widget.mDragging = true;
        }
        break;
    case 2:
        if (!window->mouseMoved(x, y) && widget.mDragging)
            widget.move(screenX, screenY);
        break;
    case 1:
        window->mouseReleased(x, y);
        widget.mDragging = false;
        // Records where the widget ended up without applying it; applying would go through moveTo
        // and move the widget again.
        window->setPos(widget.x(), widget.y(), false);
        break;
    default: break;
    }
    window->setNeedsDisplay();
}
