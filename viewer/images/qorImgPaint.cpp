// The image item's cell: its painting each frame (background, tiles, frame, markup veil,
// progress), its "Initializing..." cell, its mouse handling, its overlay with the
// navigation window, and what it gives up when another image is selected. The canvas's
// checkerboard is here too.
#include "viewer/core/qorImg.h"
#include "viewer/core/qorImgCallbacks.h"
#include "viewer/core/thumbDescriptions.h"

#include "app/qorViewerInstance.h"
#include "app/qorViewerRun.h"
#include "qor_overdraw/qorAnnotationsLayer.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_tile/TileRenderer.h"
#include "qor_viewer/QORImage.h"
#include "qor_viewer/QORImageProvider.h"
#include "qor_viewer/QORImageViewGL.h"
#include "server/layoutDownload.h"
#include "server/qorViewerParams.h"
#include "viewer/core/qorImagesLayout.h"
#include "viewer/core/qorSetupObjects.h"
#include "viewer/core/qorViewer.h"
#include "viewer/core/qorViewerConfig.h"
#include "viewer/core/qorObjectView.h"
#include "qor_overdraw/clipSpaceDrawing.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>

namespace {

// The GL viewport of a rectangle of the canvas window (y growing downwards).
void setCellViewport(qorViewport& record, const qorRect& rect)
{
    int gl[4];
    record.glRectFor(rect, gl);
    glViewport(gl[0], gl[1], gl[2], gl[3]);
}

// The corners are given straight in clip coordinates, so the quad fills the current viewport only
// while the matrices are identity; each caller runs identityMatrices() first. The depth matters
// only with the depth test on: 0.5 lands at 0.75 in the depth buffer under GL's default depth
// range.
void fullQuad(float depth)
{
    glBegin(GL_QUADS);
    glVertex3f(-1, -1, depth);
    glVertex3f(1, -1, depth);
    glVertex3f(1, 1, depth);
    glVertex3f(-1, 1, depth);
    glEnd();
}

} // namespace

// ---- the canvas's checkerboard ----

void qorImagesLayout::renderChecker(int width, int height)
{
    // Clip space is 2 units wide and a cell takes 16 / width of it, so a cell is 8 pixels across.
    // A width of 160 gives 2 * 10 = 20 columns of 0.1 units each. A side below 16 pixels gives no
    // cells and ends here, which also keeps a zero width or height out of the divisions below.
    const int columns = 2 * (width / 16), rows = 2 * (height / 16);
    if (columns == 0 || rows == 0)
        return;
    const float cellWidth = 16.0f / static_cast<float>(width), cellHeight = 16.0f / static_cast<float>(height);
    identityMatrices();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBegin(GL_QUADS);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            // Neighbours differ in the parity of row + column, so no two cells that share an edge
            // get the same grey. Row 0 is the bottom one, since y starts at -1.
            const float grey = (row + column) % 2 == 0 ? 0.4f : 0.6f;
            glColor4f(grey, grey, grey, 1);
            const float x = -1 + column * cellWidth, y = -1 + row * cellHeight;
            glVertex2f(x, y);
            glVertex2f(x + cellWidth, y);
            glVertex2f(x + cellWidth, y + cellHeight);
            glVertex2f(x, y + cellHeight);
        }
    }
    glEnd();
    glDisable(GL_BLEND);
}

// ---- overlay ----

void qorImg::enableOverdraw()
{
    auto layout = getParentLayout();
    if (!mView || !layout)
        return;
    // The item holds its overlay master only weakly, so one that has gone is created anew with its
    // layers. One that still lives is kept, and the part below the branch sets its hooks, its DPI
    // and its navigation window again, which makes repeated calls fine.
    auto masterNow = mLayerMaster.lock();
    if (masterNow) {
        masterNow->mLog.printf("in Img enableOverdraw\n");
    } else {
        auto instance = layout->viewerInstance();
        if (!instance)
            return;
        masterNow = std::dynamic_pointer_cast<qorLayerMaster>(
            instance->QORCreateOverdrawObject(mView, "viewerLayout", layout->mWindowHandle));
        if (!masterNow)
            return;
        // Stored before applyMetadata() gets the item, so that methods which reach the overlay
        // through mLayerMaster already find the master and the layers created on it.
        mLayerMaster = masterNow;
        masterNow->mLog.printf("in new Img enableOverdraw\n");
        masterNow->createAnnotationLayer(layout->mWindowHandle);
        masterNow->createUIObjectsLayer(layout->mWindowHandle);
        masterNow->mOSWindow = mView->getWindowHandle();
        // The markup pictures are found below the view's resources folder.
        masterNow->mResourcesPath = mView->mResourcesPath.empty() ? mResourcesPath : mView->mResourcesPath;
        layout->applyMetadata(self());
    }
    mView->mOverdrawCallback = &QOROverdrawRenderCallback;
    masterNow->mDownloadHook = &downloadFile4LayoutCallback;
    masterNow->mDownloadHookOwner = layout;
    installImageItemCallbacks(self(), masterNow);
    if (auto v = viewer()) {
        masterNow->setUIObjectAction4ViewerCallback(v, &uiObjectAction4Viewer_Callback);
        // As on the layout's own master: the viewer repaints its window.
        masterNow->setMainThreadEvent4ViewerCallback(v, [](std::shared_ptr<qorViewer> target) {
            if (target)
                target->setNeedsDisplayOS();
        });
    }
    // An item without a provider counts as 72 dpi. The property is passed on as text with six
    // decimals, for example "72.000000".
    const float dpi = mProvider ? mProvider->dpi() : 72.0f;
    std::fprintf(stderr, "SAVING DPI=%f\n", dpi);
    char text[64];
    std::snprintf(text, sizeof text, "%f", dpi);
    masterNow->setGlobalProperty("imageDPI", text);
    const qorViewerConfig* config = layout->getConfig();
    // No configuration counts as switched off. The call is made in either case, because a false
    // result also takes away a navigation window left from an earlier call.
    enableNavigationObject((config ? config->navigationObjectEnabled : false) && isSelectedImage());
    masterNow->mLog.printf("out of Img enableOverdraw\n");
}

// Needs both the view and the overlay's UI objects layer and does nothing otherwise, so
// enableOverdraw() has to create the layers before calling it.
void qorImg::enableNavigationObject(bool on)
{
    auto masterNow = mLayerMaster.lock();
    auto layer = masterNow ? masterNow->findUIObjects() : nullptr;
    if (!mView || !layer)
        return;
    if (on)
        layer->createNavigationObject(folderIconAddress(tileBaseURL));
    else
        layer->destroyNavigationObject();
}

// Also works for an item that never got an overlay: the navigation and markup steps then do
// nothing, and just the viewer's group is removed.
void qorImg::isBeingUnselected()
{
    auto masterNow = mLayerMaster.lock();
    if (masterNow)
        masterNow->clearRender2Textures();
    enableNavigationObject(false);
    unselectNotesShapes();
    if (auto v = viewer())
        v->removeGroup(v->panelSelected(), true);
}

void qorImg::unselectNotesShapes()
{
    auto masterNow = mLayerMaster.lock();
    if (auto markups = masterNow ? masterNow->findAnnotations() : nullptr)
        markups->unselectAllMarkups();
}

// ---- input ----

bool qorImg::mouseEvent(int type, int x, int y, int a, int b)
{
    // As the branches below use them, type 0 starts a drag, 1 ends it, 2 moves it and 4 opens the
    // context menu. The result is true for the menu, the start of a drag and a drag move. It is
    // false otherwise, even when a selection was queued or the view took the event.
    auto layout = getParentLayout();
    if (!mView || !layout)
        return false;
    std::shared_ptr<QORImageViewGL> target = mView;
    // While the item shows its effects, the 3-D view takes the pointer.
    if (auto viewer = std::dynamic_pointer_cast<qorViewer>(layout); viewer && viewer->mFxMode && mShowFx && mObjectView)
        target = mObjectView;
    const qorRect& r = viewport().mViewport;
    // The right and bottom edges are left out, so a pixel on the border of two adjoining cells
    // belongs to one of them: with cells 0 to 100 and 100 to 200, x = 100 is in the second.
    const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
    if (type == 4) {
        if (!inside)
            return false;
        layout->createContextMenu(self(), x, y);
        auto selected = layout->selectedImg();
        if (selected && selected.get() != this)
            layout->addDelayedAction("selectImgById(" + mProofImageIdText + ")");
        return true;
    }
    // A press on an image that is not selected only queues its selection; it does not start a drag
    // as well.
    if (!isSelectedImage()) {
        if (type == 0 && inside)
            layout->addDelayedAction("selectImgById(" + mProofImageIdText + ")");
        return false;
    }
    // The view is asked first, and an event it takes never reaches the item's own dragging below.
    if (target->mouseEvent(type, x, y, a, b))
        return false;
    // The position is not tested against the cell here, so a drag goes on when the pointer leaves
    // it. Each move scrolls by the distance since the last one: from (100, 50) to (110, 45) is an
    // offset of (10, -5). The last position must be updated afterwards, or the same distance would
    // be added again.
    if (type == 2 && mDragging) {
        target->addScrollOffset(static_cast<float>(x) - mLastMouse.x, static_cast<float>(y) - mLastMouse.y);
        mLastMouse = {static_cast<float>(x), static_cast<float>(y)};
        return true;
    }
    if (type == 1) {
        mDragging = false;
        return false;
    }
    if (type == 0 && !mDragging && inside) {
        mDragging = true;
        mLastMouse = {static_cast<float>(x), static_cast<float>(y)};
        return true;
    }
    return false;
}

// ---- cell size ----

void qorImg::resize(const qorRect& rect)
{
    // Kept before any early return, because paint() works out the cell's size from mRect whatever
    // the state of the set-up.
    mRect = rect;
    auto layout = getParentLayout();
    auto masterNow = mLayerMaster.lock();
    const int width = static_cast<int>(rect.right - rect.left), height = static_cast<int>(rect.bottom - rect.top);
    if (mView && layout)
        setViewRectSize(width, height);
    // Until set-up is ready only the rectangle and the view sizes are taken over; the renderer,
    // the overlay, the viewport and the saved position are left alone.
    if (mSetupState != kSetupReady || !mView || !layout)
        return;
    if (TileRenderer* renderer = getRenderer()) {
        renderer->mViewSize[0] = static_cast<float>(width);
        renderer->mViewSize[1] = static_cast<float>(height);
    }
    if (masterNow) {
        masterNow->viewport().mViewport = rect;
        // The item's overlay lives in its cell: the pointer is read against the cell.
        masterNow->mContainerRect = rect;
    }
    mViewport.mViewport = rect;
    // The views got their new size above, so the zoom is worked out for the new cell. The layout
    // is told only when the factor really changed.
    if (mView->mFitToView) {
        const float before = mView->getZoomFactor();
        mView->zoom(-1);
        if (mView->getZoomFactor() != before)
            layout->fittedImageRescaled(self());
    }
    layout->saveImagePosition(self());
}

// Both views get the size, so the 3-D view already matches the cell when paint() switches to it.
void qorImg::setViewRectSize(int width, int height)
{
    if (mView)
        mView->setViewRectSize(width, height);
    if (mObjectView)
        mObjectView->setViewRectSize(width, height);
}

bool qorImg::hasTilesWaiting() const
{
    QORImage* image = getImage();
    return mSetupState == kSetupReady && image && !image->mPendingTileIDs.empty();
}

// ---- painting ----

void qorImg::paint(double xIn, double yIn, bool paintLabPatch)
{
    auto layout = getParentLayout();
    if (!layout)
        return;
    const int x = static_cast<int>(xIn), y = static_cast<int>(yIn);
    const int cellWidth = static_cast<int>(mRect.right - mRect.left);
    const int cellHeight = static_cast<int>(mRect.bottom - mRect.top);
    qorViewport& canvasView = layout->viewport();
    // Copied from the canvas in each frame and before any viewport is set, so the cell follows
    // changes of the window's size or scale.
    mViewport.mContainer = canvasView.mContainer;
    mViewport.mBackingScale = canvasView.mBackingScale;
    // A qorRect is filled in the order top, left, bottom, right. A cell of 100 by 50 at x = 10, y
    // = 20 becomes {20, 10, 70, 110}.
    const qorRect cell{static_cast<double>(y), static_cast<double>(x), static_cast<double>(y + cellHeight),
                       static_cast<double>(x + cellWidth)};

    auto masterNow = mLayerMaster.lock();
    // Read once for the whole frame, so that the clearing of the depth buffer and the veil that
    // relies on it are either both done or both left out.
    const bool highlighting = hasHighlightedMarkups();
    glDisable(GL_DEPTH_TEST);
    checkNeedsToResetSpots();
    checkNeedsToGetColors();

    const qorViewerConfig* config = layout->getConfig();
    auto v = viewer();
    bool moreFrames = false;
    mLastFrameColor = {0, 0, 0, 0};
    mLastFrameWidth = 0;
    // Without a view or a renderer no picture is painted, but the viewport record is still set
    // where a cell is shown, since the frame code further down goes back to it after drawing.
    if (!mView) {
        if (mIsEmpty || mIsTemporary) {
            mViewport.mViewport = cell;
            setCellViewport(mViewport, cell);
        }
    } else if (!getRenderer()) {
        mViewport.mViewport = cell;
        setCellViewport(mViewport, cell);
    } else {
        std::shared_ptr<QORImageViewGL> view = mView;
        // The partner's picture shown in this cell (the flash) still carries this item's
        // overlay: its navigator and markups belong to the cell, not to the picture.
        bool partnersPicture = false;
        // In effects mode the cell shows the item's 3-D view.
        if (auto viewerNow = std::dynamic_pointer_cast<qorViewer>(layout);
            viewerNow && viewerNow->mFxMode && mShowFx && mObjectView)
            view = mObjectView;
        else if (mShowSecondImage && !mShowFx)
            if (auto second = mSecondSource.lock()) {
                // The partner may have no view yet, which is why the pointer is tested again
                // below. In that case the frame ends there, before the border and the progress are
                // drawn.
                view = second->mView;
                partnersPicture = view != mView;
            }
        if (!view) {
            std::fputs("No view to render\n", stderr);
            return;
        }
        const double viewWidth = view->mViewWidth, viewHeight = view->mViewHeight;
        const auto place = [&](QORImageViewGL& placed) {
            placed.mGeometry[0] = x;
            placed.mGeometry[1] = y;
            placed.mGeometry[2] = viewWidth;
            placed.mGeometry[3] = viewHeight;
        };
        place(*view);
        // The item's own view gets the same geometry as the partner's, because its overlay is
        // drawn over the partner's picture and has to line up with it.
        if (partnersPicture)
            place(*mView);
        mViewport.mViewport = {static_cast<double>(y), static_cast<double>(x), y + viewHeight, x + viewWidth};
        setCellViewport(mViewport, mViewport.mViewport);
        // Without a viewer or its parameters there is no record, and the cell gets the plain
        // background instead of the checkerboard.
        std::shared_ptr<qorProofImage> record =
            v && v->mViewerParams ? proofImages::getProofImageByID(v->mViewerParams.get(), mProofImageId) : nullptr;
        if (record && !record->substrateURL.empty())
            layout->renderChecker(static_cast<int>(viewWidth), static_cast<int>(viewHeight));
        else
            clearBackground();
        if (highlighting) {
            // Clearing the depth buffer obeys the depth mask, so writing must be switched on
            // first. The buffer then holds 1 everywhere, the value that lets
            // renderSelectedShapeMask() draw its veil wherever nothing nearer has been written.
            glDepthMask(GL_TRUE);
            glClearDepth(1);
            glClear(GL_DEPTH_BUFFER_BIT);
            glDepthFunc(GL_LESS);
        }
        // While one of these downloads is awaited the cell shows just its background.
        // profileDownloaded() and fileNotDownloaded() lower the flags after a failure too, so a
        // missing file does not hold the picture back.
        if (!mWaitingProfile && !mWaitingSpotDefinitions) {
            const double totalHeight = mViewport.mContainer.bottom - mViewport.mContainer.top;
            // GL counts from the bottom edge: in a container 800 high, a view 300 high at y = 100
            // starts at 800 - (100 + 300) = 400.
            const int glY = static_cast<int>(totalHeight - (y + viewHeight));
            const bool complete =
                partnersPicture ? view->paintGLsubWithOverlayOf(x, glY, *mView) : view->paintGLsub(x, glY);
            if (!complete)
                moreFrames = true;
        }
        if (paintLabPatch && hasLabPatchValue())
            layout->paintGL_LAB_Patch();
    }

    // The frame: yellow around a drag preview, green around the selected image of several.
    qorVector4 frame{0, 0, 0, 0};
    float width = 0;
    // A drag preview is tested first, so it is yellow even if it is selected as well.
    if (mIsTemporary) {
        frame = {1, 1, 0, 0.7f};
        width = 16;
    } else if (config && config->imgHighlightEnabled && isSelectedImage() && layout->images().size() > 1) {
        frame = {0, 0.8f, 0, 0.7f};
        width = 8;
    }
    if (width > 0) {
        mLastFrameColor = frame;
        mLastFrameWidth = width;
        // One pixel larger on each side, so {20, 10, 70, 110} becomes {19, 9, 71, 111} and the
        // outline, drawn on the viewport's edges, runs around the cell.
        const qorRect grown{cell.top - 1, cell.left - 1, cell.bottom + 1, cell.right + 1};
        setCellViewport(mViewport, grown);
        identityMatrices();
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glLineWidth(width);
        glPointSize(width);
        glColor4f(frame.x, frame.y, frame.z, frame.w);
        // Line mode makes the quad an outline. It has to go back to GL_FILL afterwards, or later
        // quads would be drawn as outlines too.
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glBegin(GL_QUADS);
        glVertex2f(-1, 1);
        glVertex2f(1, 1);
        glVertex2f(1, -1);
        glVertex2f(-1, -1);
        glEnd();
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glDisable(GL_BLEND);
        glLineWidth(1);
        glPointSize(1);
        // Leaves the enlarged viewport again, since the progress drawing below follows in the same
        // frame.
        setCellViewport(mViewport, mViewport.mViewport);
    }
    if (highlighting)
        renderSelectedShapeMask();
    paintProgress();
    paintSpotProgress();
    // An incomplete picture is finished over further frames, and the request for the next one goes
    // through the overlay's master.
    if (moreFrames && masterNow)
        masterNow->setNeedsDisplayNextLoop();
}

void qorImg::paintInitializing(const qorRect& rect)
{
    auto layout = getParentLayout();
    if (!layout)
        return;
    mViewport.mContainer = layout->viewport().mContainer;
    setCellViewport(mViewport, rect);
    identityMatrices();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColor4f(1, 1, 1, 1);
    fullQuad(0);
    if (mInitializeObject && !mInitializeObject->mInfo.empty()) {
        {
            // The lock covers only the change of the box and is released at the end of this block,
            // before the object is laid out and painted.
            qorMutexLocker hold(mInitializeObject->mMutex);
            mInitializeObject->mBox = rect;
        }
        // Laid out in the cell, as the layer lays out its objects.
        qorRect parent = rect;
        mInitializeObject->updateBox(parent, false);
        mInitializeObject->onPaintOpenGLContext();
    }
}

// Paints a quad instead of calling glClear, which is not limited by the viewport and would wipe
// the neighbouring cells too. The colour is that of the item's own view, even while the partner's
// picture is shown.
void qorImg::clearBackground()
{
    identityMatrices();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    if (mView)
        glColor4f(mView->mClearColor[0], mView->mClearColor[1], mView->mClearColor[2], 1);
    else
        glColor4f(1, 1, 1, 1);
    fullQuad(0);
}

// Lays a translucent grey over the cell except where the depth buffer holds something nearer. It
// must therefore run after the picture, in a frame where paint() cleared the depth buffer to 1:
// the quad's 0.75 passes GL_LESS against 1 and fails where 0.75 or less was written.
void qorImg::renderSelectedShapeMask()
{
    setCellViewport(mViewport, mViewport.mViewport);
    identityMatrices();
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColor4f(0.8f, 0.8f, 0.8f, 0.4f);
    fullQuad(0.5f);
    glDisable(GL_BLEND);
    // The progress is drawn next and, like the rest of paint(), expects the depth test to be off.
    glDisable(GL_DEPTH_TEST);
}

void qorImg::checkNeedsToResetSpots()
{
    // Without a layout the request stays pending for a later frame; with one it is used up,
    // whether or not there is an image to reset.
    if (!getParentLayout() || !mNeedsSpotReset)
        return;
    if (QORImage* image = getImage())
        image->resetSpots();
    mNeedsSpotReset = false;
}

void qorImg::checkNeedsToGetColors()
{
    auto layout = getParentLayout();
    if (!layout || !mNeedsColors || !mView)
        return;
    // paint() calls this in the middle of its frame, so attribute state that fetching the colours
    // may change is put back before the cell is drawn.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    mChannelColors = mView->getChannelColors();
    glPopAttrib();
    // Copied and lowered before anything is notified, so a request raised during the refresh stays
    // set for the next frame.
    const bool refresh = mRefreshNamesAndColors;
    mNeedsColors = false;
    mRefreshNamesAndColors = false;
    // An image that is not selected keeps its new colours, but the channels panel is not told
    // about them.
    if (!isSelectedImage())
        return;
    if (refresh) {
        if (auto v = viewer())
            v->refreshChannelNamesAndColors();
    } else {
        layout->addDelayedAction("checkRefreshChannelsPanel()");
    }
}

bool qorImg::hasHighlightedMarkups() const
{
    auto masterNow = mLayerMaster.lock();
    auto markups = masterNow ? masterNow->findAnnotations() : nullptr;
    return markups && markups->hasHighlights();
}

// The layout's Lab-patch value (unset while it is -1, -1, -1).
bool qorImg::hasLabPatchValue() const
{
    auto layout = getParentLayout();
    return layout && layout->hasLabPatchValue();
}
