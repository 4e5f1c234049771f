// The canvas's window and overlay: making, showing and tearing down the layout window,
// the overdraw layer master that carries the viewer's UI, the compare forwarding, the FX
// switch of an image item.
#include "viewer/core/qorDesktopViewSetup.h"

#include "app/qorViewerInstance.h"
#include "qor_2D/Bitmap.h"
#include "qor_overdraw/qorAnnotationsLayer.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/uiActions.h"
#include "qor_tile/SpotColor.h"
#include "qor_viewer/KXDesktopView.h"
#include "server/downloadHandler.h"
#include "server/layoutDownload.h"
#include "server/qorProofImage.h"
#include "server/qorViewerParams.h"
#include "viewer/core/qorImagesLayout.h"
#include "viewer/core/qorImg.h"
#include "viewer/core/qorLayoutViewDesktop.h"
#include "viewer/core/qorViewer.h"

#include <algorithm>
#include <cstdio>
#include <memory>

// ---- the window ----

void qorImagesLayout::storeView(std::shared_ptr<qorLayoutViewDesktop> window) { mDesktopWindow = std::move(window); }

// Makes the window once. A later call leaves the existing window as it is, even when it names
// another display or the other mode; destroyDesktopView() has to drop the window before a new one
// can be made.
void qorImagesLayout::initDesktopView(int display, bool fullScreen)
{
    if (mDesktopWindow)
        return;
    auto layout = layoutSelf();
    auto window = std::make_shared<qorLayoutViewDesktop>(viewerInstance());
    std::shared_ptr<QORImageView_Desktop> view = window->view();
    view->mResourcesPath = mConnectResourcesPath;
    // From here on mDesktopWindow is set, so a repeated call during the setup below ends at the
    // guard above.
    storeView(window);
    window->setLayout(layout);
    mDesktopViewCreated = true;
    mDesktopDisplay = display;

    if (fullScreen) {
        mShowESCMessage = true;
        window->setOnDisplay(display);
    } else {
        window->setViewFloatingDefault(display);
    }
    view->setLayout(layout);
    view->setClearColor(0.7f);
    window->loadIcon(mConnectResourcesPath + "/assets/toolbar/icon.png");

    setHandle(window->getWindowHandle());
    window->transferHandleFromLayout(layout, false);

    // The view's mouse, resize, move and redraw events come back through these four plain
    // functions, so the layout each one serves is registered beside it.
    view->setMouseEvent4LayoutCallback(layout, &handleLayoutMouseEventsFromWindow);
    view->setResizeLayoutCallback(layout, &resizeLayoutCallback);
    view->setMoveLayoutCallback(layout, &moveLayoutCallback);
    view->setUpdateGLView4LayoutCallback(layout, &updateGLView4LayoutCallback);

    // The value does not change; calling the setter again runs its work now that a window exists.
    setDesktopOffset(mDesktopOffset);
    setNeedsDisplay();
}

// False when no window has been made or it has already been destroyed.
bool qorImagesLayout::showDesktopView()
{
    if (!mDesktopWindow)
        return false;
    mDesktopWindow->setShow(true);
    mDesktopWindow->setOpacity(255);
    mDesktopViewShown = true;
    resizeGL();
    return true;
}

void qorImagesLayout::destroyDesktopView()
{
    std::fprintf(stderr, "locking in qorViewer::destroyView()\n");
    // The mutex covers the window pointer and both flags, so code that holds it sees them change
    // together. Lock and unlock are separate calls: an early return added between them would leave
    // the mutex held.
    mViewMutex.lock();
    // The overlay's master is looked up by the view's address and told first, which is only
    // possible while the window still holds its view; the reset has to come after.
    if (mDesktopWindow && mDesktopWindow->view())
        if (auto instance = viewerInstance())
            if (auto master = instance->QORGetOverdrawObject(mDesktopWindow->view().get()))
                master->containerDestroyed();
    mDesktopWindow.reset();
    mDesktopViewCreated = false;
    mDesktopViewShown = false;
    mViewMutex.unlock();
    std::fprintf(stderr, "locking out qorViewer::destroyView()\n");
    setHandle(0);
    releaseOpenGL();
}

// ---- the overlay ----

void qorImagesLayout::enableOverdraw()
{
    // An overlay that exists already is kept, and without a viewer instance none can be made.
    auto instance = viewerInstance();
    if (mLayerMaster || !instance)
        return;
    // The cast gives null for an object of another type. The overlay then stays off, and a later
    // call tries again because mLayerMaster is still empty.
    mLayerMaster = std::dynamic_pointer_cast<qorLayerMaster>(
        instance->QORCreateOverdrawObject(weak_from_this().lock(), "viewerLayoutContainer", mWindowHandle));
    if (!mLayerMaster)
        return;
    // Only the size of the view is taken, in the order top, left, bottom, right: a view from top
    // 50, left 100 to bottom 650, right 900 gives {0, 0, 600, 800}.
    mLayerMaster->mContainerRect = {0, 0, mViewRect.bottom - mViewRect.top, mViewRect.right - mViewRect.left};
    // Markups first, so that UI objects are drawn and hit above them.
    mLayerMaster->createAnnotationLayer(mWindowHandle);
    mLayerMaster->createUIObjectsLayer(mWindowHandle);
    if (mDesktopWindow && mDesktopWindow->view())
        mLayerMaster->mOSWindow = reinterpret_cast<int64_t>(mDesktopWindow->view()->osWindow());
    mOverdrawCallback = &QOROverdrawRenderCallback;
    mLayerMaster->mDownloadHook = &downloadFile4LayoutCallback;
    mLayerMaster->mDownloadHookOwner = layoutSelf();
    // A picture fetched for one of the overlay's elements (a user's icon on a note) is drawn
    // as it arrives: nothing else may paint the window until the pointer moves.
    gLayoutPictureArrived = [](qorImagesLayout& layout) { layout.setNeedsDisplay(); };
    if (auto viewer = viewerSelf())
        mLayerMaster->setMainThreadEvent4ViewerCallback(viewer, &mainThreadEventLayout_Callback);
    mLayerMaster->mResourcesPath = mConnectResourcesPath;
    // These two are shared by the whole program, so they refer to the layout that enabled its
    // overlay last.
    uiActions::mMaster = mLayerMaster;
    uiActions::mResourcePath = mConnectResourcesPath;
}

// ---- compare ----

void qorImagesLayout::linkCompareImages(int32_t a, int32_t b)
{
    // The link goes one way: b becomes the second source of a, and b itself is not changed.
    // Nothing happens when a names no image.
    if (auto first = getImgInLayout(a))
        first->setSecondSource(getImgInLayout(b));
}

void qorImagesLayout::setCompareMode(int32_t index, const std::string& mode)
{
    if (auto img = getImgInLayout(index))
        img->setDisplayTo(mode);
}

void qorImagesLayout::setCompareColor(int32_t index, const std::string& what, const std::string& colour)
{
    if (auto img = getImgInLayout(index))
        img->setSpecialColor(what, colour);
}

// ---- the FX switch of an image item ----

void qorImg::setShowFx(bool show)
{
    // Outside FX mode, or in a layout that is not a viewer, the switch simply takes the value. In
    // FX mode only an image with extra channels that is not a clone may do so; the others turn the
    // mode off and say why.
    auto viewer = std::dynamic_pointer_cast<qorViewer>(getParentLayout());
    if (!viewer || !viewer->mFxMode) {
        mShowFx = show;
        return;
    }
    if (mHasExtraChannels) {
        auto image = proofImages::getProofImageByID(viewer->mViewerParams.get(), proofImageId());
        // An image that cannot be found is treated like an original: only a known clone is
        // refused.
        if (!image || !image->isClone) {
            mShowFx = show;
            return;
        }
        viewer->toggleFX(false, true);
        viewer->setObjectProperty("fxtoggle", "selected", "false");
        viewer->notifyNoClone();
    } else {
        viewer->toggleFX(false, true);
        viewer->setObjectProperty("fxtoggle", "selected", "false");
        viewer->notifyNoSpots();
    }
    // Set after the calls above, so the item ends with its FX off whatever they did to it and
    // whatever value was asked for.
    mShowFx = false;
}

// ---- the FX switch's notices ----

namespace {

// The notice starts at the pointer and extends to its right, 24 high. With the mouse at x = 300, y
// = 200 and a width of 180 the rectangle is {196, 300, 220, 480}, again top, left, bottom, right.
void notifyAtMouse(qorViewer& viewer, const std::string& text, double width)
{
    const double x = viewer.mLastMousePosition.x, y = viewer.mLastMousePosition.y;
    viewer.addQuickNotification({y - 4, x, y + 20, x + width}, text, 14, {0.2f, 0.2f, 0.2f, 1}, {0, 1, 1, 1},
                                {0.2f, 0.2f, 0.2f, 1}, 250, 2, 0);
}

} // namespace

void qorViewer::notifyNoSpots() { notifyAtMouse(*this, "Image requires spot", 180); }

void qorViewer::notifyNoClone() { notifyAtMouse(*this, "Select original image instead of clone", 240); }
