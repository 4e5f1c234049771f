// The layout's window: forwarding to its desktop GL view, placement on the desktop, the
// interactive move and resize, and the canvas's window callbacks.
#include "viewer/core/qorLayoutViewDesktop.h"

#include "Profiling/DisplayServices.h"
#include "foundation/logz.h"
#include "qor_overdraw/qor_osspecific.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "qor_overdraw/qor_uirender.h"
#include "qor_viewer/KXDesktopView.h"
#include "viewer/core/qorImagesLayout.h"
#include "viewer/core/qorViewer.h"

#include <FL/Enumerations.H>
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>

namespace {

logz gLayoutWindowLog("qorLayoutViewDesktop", "", true, "");

// Modifier bits of the system's encoding.
constexpr int kShiftKey = kSystemShiftKey;
constexpr int kCommandKey = kSystemCommandKey;

// What the desktop views ask of the canvas they host.
void installDesktopLayoutOps()
{
    // The static's initialiser runs once however many windows are made. The hooks take the layout
    // as an argument and capture nothing, so one set serves all layouts.
    static const bool installed = [] {
        KXDesktopLayoutOps ops;
        // The hooks use the layout unchecked, so whoever calls them has to pass one.
        ops.setDesktopOffset = [](const std::shared_ptr<qorImagesLayout>& layout, const qorVector2& offset) {
            layout->setDesktopOffset(offset);
        };
        // Only stores the rectangle; the GL side learns of a new size through the separate
        // resizeGL hook.
        ops.setDesktopRect = [](const std::shared_ptr<qorImagesLayout>& layout, const qorRect& rect) {
            layout->mViewRect = rect;
        };
        ops.resizeGL = [](const std::shared_ptr<qorImagesLayout>& layout) { layout->resizeGL(); };
        ops.setNeedsDisplay = [](const std::shared_ptr<qorImagesLayout>& layout) { layout->setNeedsDisplay(); };
        ops.getWindow = [](const std::shared_ptr<qorImagesLayout>& layout) -> qorOSWindow* {
            // A layout without a desktop window answers null, which the caller has to expect.
            return layout->mDesktopWindow ? layout->mDesktopWindow->getWindow() : nullptr;
        };
        KXSetDesktopLayoutOps(std::move(ops));
        return true;
    }();
    (void)installed;
}

} // namespace

qorLayoutViewDesktop::qorLayoutViewDesktop(std::shared_ptr<qorViewerInstance> instance)
    : mView(std::make_shared<QORImageView_Desktop>(std::move(instance)))
{
    // Done with each window, but only the first call has an effect.
    installDesktopLayoutOps();
}

// ---- forwarding ----

void qorLayoutViewDesktop::setNeedsDisplay() { toView(&QORImageView_Desktop::setNeedsDisplay); }

void qorLayoutViewDesktop::setNeedsDisplayOS() { toView(&QORImageView_Desktop::setNeedsDisplayOS); }

void qorLayoutViewDesktop::processMessages(long value) { toWindow(&qorOSWindow::processMessages, value); }

// 0 stands for no view, and setViewFloatingCenter likewise treats a display id of 0 as none.
uint32_t qorLayoutViewDesktop::displayID() { return mView ? mView->displayID() : 0; }

void qorLayoutViewDesktop::resizeDone()
{
    // Only a viewer has a status display, thumbnails and an images list; for another kind of
    // layout, or none, there is nothing to do.
    auto viewer = std::dynamic_pointer_cast<qorViewer>(layout());
    if (!viewer)
        return;
    viewer->calibrateStatusDisplayResized();
    // After a switch between full screen and floating the strip is built for the new size;
    // the floating bar's list follows the window's width.
    if (viewer->mWindowModeSwitch) {
        viewer->rebuildThumbnailsBarInPlace();
        // Cleared after the rebuild so that ordinary resizes, which also end here, do not build
        // the strip again.
        viewer->mWindowModeSwitch = false;
    }
    // Runs after each finished resize, whether or not the window mode changed.
    viewer->updateImagesListDropdown();
}

void qorLayoutViewDesktop::setHideWhenDeactivated(bool hide) { toWindow(&qorOSWindow::setHideWhenDeactivated, hide); }

void qorLayoutViewDesktop::setShow(bool show) { toView(&QORImageView_Desktop::setShow, show); }

void qorLayoutViewDesktop::setOnDisplay(int index)
{
    if (!mView)
        return;
    mView->setOnDisplay(index);
    // The counterpart of setViewFloating, which turns the icon on again.
    mView->enableIcon(false);
}

void qorLayoutViewDesktop::setLayout(std::shared_ptr<qorImagesLayout> layout)
{
    // Stored before the view gets it: the parameter is moved from in the call below and is empty
    // afterwards.
    mLayout = layout;
    if (mView)
        mView->setLayout(std::move(layout));
}

void qorLayoutViewDesktop::transferHandleFromLayout(std::shared_ptr<qorImagesLayout> layout, bool shared)
{
    if (mView)
        mView->transferHandleFromLayout(std::move(layout), shared);
}

void qorLayoutViewDesktop::setOpacity(int opacity) { toWindow(&qorOSWindow::setOpacity, opacity); }

// Null without a view; the callers in this class test for that before they use the window.
qorOSWindow* qorLayoutViewDesktop::getWindow() { return mView ? mView->osWindow() : nullptr; }

void qorLayoutViewDesktop::setNoTopMostLevel() { toView(&QORImageView_Desktop::setNoTopMostLevel); }

void qorLayoutViewDesktop::setTopMostLevel() { toView(&QORImageView_Desktop::setTopMostLevel); }

void qorLayoutViewDesktop::setTopLevel() { toView(&QORImageView_Desktop::setTopLevel); }

void qorLayoutViewDesktop::setNormalLevel() { toView(&QORImageView_Desktop::setNormalLevel); }

// Goes to the window itself, unlike setTopLevel above, which goes through the view.
void qorLayoutViewDesktop::setBringToFront() { toWindow(&qorOSWindow::setTopLevel); }

void qorLayoutViewDesktop::setViewFloating(const qorRect& rect)
{
    if (!mView)
        return;
    // The view takes its new place first, then the window its lower size limit. For a rectangle
    // 1000 wide and a scaled limit of 1200 the minimum becomes 1000, so the limit never exceeds
    // the size just given.
    mView->setView(rect, 0);
    // The user resizes a floating window through its frame as well as through the viewer's
    // own resize drag: the window manager holds it at the size the drag stops at (setResizing),
    // where the bars show all their buttons. A rectangle given smaller (a display smaller than
    // that) is the limit instead, so that the manager keeps the window on its display.
    if (qorOSWindow* window = getWindow())
        window->setMinimumSize(std::min(uiScaler::scaleResizing(1200), static_cast<int>(rect.right - rect.left)),
                               std::min(uiScaler::scaleResizing(800), static_cast<int>(rect.bottom - rect.top)));
    mView->enableIcon(true);
}

int64_t qorLayoutViewDesktop::getWindowHandle() { return mView ? mView->getWindowHandle() : 0; }

void qorLayoutViewDesktop::maximize() { toView(&QORImageView_Desktop::maximize); }

void qorLayoutViewDesktop::minimize() { toView(&QORImageView_Desktop::minimize); }

void qorLayoutViewDesktop::restore() { toView(&QORImageView_Desktop::restore); }

void qorLayoutViewDesktop::loadIcon(const std::string& path) { toView(&QORImageView_Desktop::loadIcon, path); }

void qorLayoutViewDesktop::enableIcon(bool enable) { toView(&QORImageView_Desktop::enableIcon, enable); }

bool qorLayoutViewDesktop::setPos(int x, int y)
{
    // The answer is true even when there is no view to move.
    if (mView)
        mView->moveTo(static_cast<float>(x), static_cast<float>(y));
    return true;
}

// ---- placement ----

qorRect qorLayoutViewDesktop::centredRect(const qorRect& display)
{
    // Starts from the whole display and moves opposite edges inwards by the same amount. On a
    // display of 1920 × 1080, with 1240 and 840 unchanged by the scaling, the insets are 340 and
    // 120, leaving 1240 × 840.
    qorRect r = display;
    const double displayWidth = display.right - display.left;
    const double displayHeight = display.bottom - display.top;
    // At least 40 remain free across the width: a display 1200 wide gives 1160 and an inset of 20
    // on each side.
    const int width = static_cast<int>(std::min<double>(displayWidth - 40, uiScaler::scaleResizing(1240)));
    const int height = static_cast<int>(std::min<double>(displayHeight - 40, uiScaler::scaleResizing(840)));
    if (displayWidth > width) {
        // The inset is cut to a whole number, so an odd difference leaves the window one unit
        // wider than asked: (1921 - 1240) / 2 gives 340 and a width of 1241.
        const int inset = static_cast<int>((displayWidth - width) / 2);
        r.left += inset;
        r.right -= inset;
    }
    // Displays of 800 points or less keep the window at their full height.
    if (displayHeight > 800) {
        const int inset = static_cast<int>((displayHeight - height) / 2);
        r.top += inset;
        r.bottom -= inset;
    }
    return r;
}

qorRect qorLayoutViewDesktop::rememberedRect(const qorRect& stored)
{
    // A rectangle that is too small grows to the right and downwards; its top left corner stays
    // where it was stored. One that is 900 wide from left 100 ends at 1300 when the scaled minimum
    // is 1200.
    qorRect r = stored;
    const double minWidth = uiScaler::scaleResizing(1200);
    const double minHeight = uiScaler::scaleResizing(800);
    if (r.right - r.left < minWidth)
        r.right = r.left + minWidth;
    if (r.bottom - r.top < minHeight)
        r.bottom = r.top + minHeight;
    return r;
}

bool qorLayoutViewDesktop::fitsDesktop(const qorRect& r, const qorRect& d)
{
    // The far edge does not count as inside: on a desktop from 0 to 1080, a window whose bottom is
    // exactly 1080 does not fit.
    const auto insideY = [&](double y) { return y >= d.top && y < d.bottom; };
    const auto insideX = [&](double x) { return x >= d.left && x < d.right; };
    // More than 400 is required each way, and all four edges must lie within the desktop; a window
    // that hangs over one side fails as a whole.
    return r.right - r.left > 400 && r.bottom - r.top > 400 && insideY(r.top) && insideY(r.bottom) && insideX(r.left) &&
           insideX(r.right);
}

void qorLayoutViewDesktop::setViewFloatingCenter(int display)
{
    // An index of -1 stands for no particular display and takes the rectangle that belongs to the
    // desktop.
    const qorRect bounds = display == -1 ? DisplayServices::getDisplayRectFromDesktop(true)
                                         : DisplayServices::getDisplayRectFromIndexTopDown(display);
    const qorRect r = centredRect(bounds);
    std::fprintf(stderr, "setViewFloatingCenter x=%f, y=%f,w=%f,h=%f\n", r.left, r.top, r.right - r.left,
                 r.bottom - r.top);
    // The window is placed even when there is no layout; only the recording below needs one.
    setViewFloating(r);
    auto layout = mLayout.lock();
    if (!layout)
        return;
    qorOSWindow* window = getWindow();
    // Both a window and a usable id are needed. The scaler is then set up for the display the
    // window has gone to, so later sizes follow that display's scale.
    if (const uint32_t id = QORImageView_Desktop::placementDisplayID(display, bounds); window && id != 0) {
        gLayoutWindowLog.printf("changing display and recording displayID in layout:%d\n", static_cast<int>(id));
        window->setDisplayID(id);
        uiScaler::init(id);
    }
    // Comes after the placement, so that the rectangle stored is the new one.
    layout->storeFloatingWindowRect();
    if (auto viewer = std::dynamic_pointer_cast<qorViewer>(layout)) {
        // Keeps the argument as it was given: -1 stays -1 and is not turned into the index of a
        // real display.
        viewer->mDisplayIndex = display;
        viewer->updateCalibrateIconStatus();
    }
}

void qorLayoutViewDesktop::setViewFloatingDefault(int display)
{
    qorRect r;
    if (auto layout = mLayout.lock())
        if (const qorViewerConfig* config = layout->getConfig())
            r = rememberedRect({config->lastFloatingTop, config->lastFloatingLeft, config->lastFloatingBottom,
                                config->lastFloatingRight});
    gLayoutWindowLog.printf("setViewFloatingDefault x=%f, y=%f,w=%f,h=%f\n", r.left, r.top, r.right - r.left,
                            r.bottom - r.top);
    // Measured after rememberedRect has enlarged it, and against the desktop, not against the
    // display passed in. A place on a display that has since been disconnected can fail here, and
    // the window is then centred on the given display.
    if (fitsDesktop(r, DisplayServices::getDisplayRectFromDesktop(true))) {
        gLayoutWindowLog.printf("within bounds x=%f, y=%f,w=%f,h=%f\n", r.left, r.top, r.right - r.left,
                                r.bottom - r.top);
        setViewFloating(r);
        // On this path the display argument is not used, and neither the display id nor the
        // floating rectangle is recorded.
        return;
    }
    gLayoutWindowLog.printf("outside bounds x=%f, y=%f,w=%f,h=%f\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
    setViewFloatingCenter(display);
}

int qorLayoutViewDesktop::getDisplayOn()
{
    qorOSWindow* window = getWindow();
    // No window answers 0, whereas a window whose corner is on no display answers -1; a caller
    // that must tell the two apart cannot take 0 as proof of a window.
    if (!window)
        return 0;
    // X places windows by the top-left corner of their content, y downwards: the corner
    // the window's x and y name.
    const float x = static_cast<float>(window->x());
    const float y = static_cast<float>(window->y());
    const long id = DisplayServices::getDisplayIDFromLocation(static_cast<int>(x), static_cast<int>(y), true);
    // A corner on no online display is not display 0.
    const int index = id == -1 ? -1 : DisplayServices::findDisplayIndexFromID(static_cast<uint32_t>(id));
    gLayoutWindowLog.printf("getDisplayOn() index=%d,id=%d for x=%f,y=%f\n", static_cast<int>(id), index, x, y);
    return index;
}

void qorLayoutViewDesktop::resize(int width, int height)
{
    auto layout = mLayout.lock();
    // A size of zero or less is ignored, so the last usable rectangle stays in force and
    // setEndMoving is not called.
    if (width <= 0 || height <= 0 || !layout)
        return;
    setEndMoving();
    // The order is top, left, bottom, right, so the height comes before the width. It has to be
    // stored before resizeGL is called.
    layout->mViewRect = {0, 0, static_cast<double>(height), static_cast<double>(width)};
    layout->resizeGL();
}

// ---- interactive move and resize ----

qorOSWindow* qorLayoutViewDesktop::startDrag(int x, int y)
{
    // Pointer and window position are fixed once, at the start of the drag; the later steps
    // measure from them and not from the step before, so rounding does not build up.
    mStartX = static_cast<float>(x);
    mStartY = static_cast<float>(y);
    qorOSWindow* window = getWindow();
    // Without a window the pointer itself is the origin, so setMoving works out a target equal to
    // the pointer's position.
    mOriginX = window ? static_cast<float>(window->x()) : mStartX;
    mOriginY = window ? static_cast<float>(window->y()) : mStartY;
    return window;
}

void qorLayoutViewDesktop::setStartMoving(int x, int y)
{
    mMoving = true;
    // setMoving relies on the values recorded here and does not test mMoving itself, so a drag has
    // to begin with this call.
    startDrag(x, y);
}

void qorLayoutViewDesktop::setMoving(int x, int y)
{
    // With the window at 100 and the drag begun at 500, a pointer at 530 gives 100 + 30 = 130.
    setPos(static_cast<int>(mOriginX + (x - mStartX)), static_cast<int>(mOriginY + (y - mStartY)));
}

void qorLayoutViewDesktop::setStartResizing(int x, int y)
{
    mResizing = true;
    // The starting size is taken only when there is a window; setResizing tests for one again
    // before it uses that size.
    if (qorOSWindow* window = startDrag(x, y)) {
        mStartWidth = static_cast<float>(window->width());
        mStartHeight = static_cast<float>(window->height());
    }
}

void qorLayoutViewDesktop::setResizing(int x, int y)
{
    qorOSWindow* window = getWindow();
    if (!window)
        return;
    // Measured from the size at the start of the drag. From 1300, a pull of 200 to the left gives
    // 1100, which is held at 1200 if the scaling leaves that limit unchanged. The limits match the
    // minimum that setViewFloating gives the window.
    const int width = std::max(static_cast<int>(mStartWidth + (x - mStartX)), uiScaler::scaleResizing(1200));
    const int height = std::max(static_cast<int>(mStartHeight + (mStartY - y)), uiScaler::scaleResizing(800));
    window->setSize(width, height, true);
}

// ---- callbacks ----

void qorSetPressedKeyFromModifierFlags(int flags)
{
    // The command key wins when shift is held as well. Flags that contain neither but are not 0
    // leave the last value in place; only flags of exactly 0 clear it.
    if (flags & kCommandKey)
        qorUIRender::mPressedKey = 17;
    else if (flags & kShiftKey)
        qorUIRender::mPressedKey = 16;
    else if (flags == 0)
        qorUIRender::mPressedKey = 0;
}

void handleLayoutMouseEvents(std::shared_ptr<qorImagesLayout> layout, int event, int x, int y, int a, int b, int flags)
{
    if (!layout)
        return;
    // The key state is set first, so that whatever the event sets off in the layout already sees
    // the modifiers that came with it.
    qorSetPressedKeyFromModifierFlags(flags);
    layout->mouseEvent(event, x, y, a, b);
}

void handleLayoutMouseEventsFromWindow(std::shared_ptr<qorImagesLayout> layout, int event, int x, int y, int a, int b,
                                       int fltkState)
{
    if (!layout)
        return;
    // A state of -1 means that the event brings no modifier information: it is passed on and the
    // pressed key stays as it was.
    if (fltkState == -1) {
        layout->mouseEvent(event, x, y, a, b);
        return;
    }
    // The toolkit's state is translated into the system's modifier bits, the encoding that the key
    // test expects.
    handleLayoutMouseEvents(std::move(layout), event, x, y, a, b, qorSystemModifierFlags(fltkState));
}

void handleImgMouseEvents(void* target, int, int, int, int, int, int flags)
{
    // The event itself is not handled here; the target is only tested for null, and just the
    // modifiers are taken over.
    if (target)
        qorSetPressedKeyFromModifierFlags(flags);
}

void resizeLayoutCallback(std::shared_ptr<qorImagesLayout> layout, int width, int height)
{
    if (layout)
        layout->resize(width, height);
}

void moveLayoutCallback(std::shared_ptr<qorImagesLayout> layout, int x, int y)
{
    if (!layout || !layout->mDesktopWindow)
        return;
    // Moves the window directly, without going through the view as setPos of this class does.
    if (qorOSWindow* window = layout->mDesktopWindow->getWindow())
        window->setPos(x, y, false);
}

void updateGLView4LayoutCallback(std::shared_ptr<qorImagesLayout> layout, float grey)
{
    if (layout) {
        // Painting comes before the count, so a run that waits for the counter to rise knows that
        // the frame has been drawn.
        layout->paintGL();
        // A frame of the window counts as painted: the measurement runs wait for one.
        ++layout->mFramesPainted;
    } else {
        // Without a layout the window still needs defined content, so it is filled with the given
        // grey.
        glClearColor(grey, grey, grey, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // The window swaps the buffers once its draw returns.
    if (layout)
        layout->postUpdateTriggers();
}

void mainThreadEventLayout_Callback(std::shared_ptr<qorViewer> viewer)
{
    // Only asks for a redraw; the painting itself comes later through the window's draw callback.
    if (viewer)
        viewer->setNeedsDisplayOS();
}

void uiObjectAction4ViewerCallback(std::shared_ptr<qorViewer>, const std::string&, void*, int64_t) {}
