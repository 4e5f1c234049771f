// The layout canvas: frames in OpenGL, the per-frame work of the images, the window and
// overlay set-up as the runtime host drives it, and the teardown.
#include "viewer/core/qorImagesLayout.h"

#include "app/qorViewerInstance.h"
#include "foundation/ApplicationServices.h"
#include "foundation/HandyServices.h"
#include "foundation/logz.h"
#include "foundation/qorPathFormat.h"
#include "Profiling/SpotServices.h"
#include "qor_overdraw/kxInputManager.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uihelpers.h"
#include "qor_overdraw/ui.h"
#include "qor_overdraw/uiActions.h"
#include "qor_tile/liveLABs.h"
#include "server/layoutDownload.h"
#include "qor_viewer/KXDesktopView.h"
#include "qor_viewer/QORImage.h"
#include "viewer/core/qorLayoutViewDesktop.h"
#include "viewer/core/qorViewer.h"

#include "viewer/core/qorSetupObjects.h"
#include "viewer/core/qorObjectView.h"
#include "viewer/core/qorImg.h"
#include "qor_overdraw/clipSpaceDrawing.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>

namespace {
logz gLayoutLog("qorIMagesLayout", "", true, "");

bool hasScheme(const std::string& address, const std::string& scheme)
{
    return address.compare(0, scheme.size() + 3, scheme + "://") == 0;
}

} // namespace

qorImagesLayout::qorImagesLayout(std::weak_ptr<qorViewerInstance> instance)
    : qorImagesLayoutPositions(std::move(instance))
{
    mConnectResourcesPath = qorViewerInstance::sResourcesFolder;
    // The channels panel's pointer read-out, the measurement panel's pointer read-out and
    // its check against a reference.
    for (auto& store : mLiveLABs)
        store = std::make_shared<liveLABs>();
}

qorImagesLayout::~qorImagesLayout()
{
    if (mLayerMaster && mLayerMaster->instance()) {
        mLayerMaster->mLog.printf("qorLayout destructor\n");
        term();
    }
}

// ---- grid hooks ----

std::shared_ptr<qorImg> qorImagesLayout::setSrc(int32_t layoutIndex, int32_t listIndex, const std::string& source)
{
    auto img = std::make_shared<qorImg>(layoutSelf());
    img->mSrc = source;
    img->mWindowHandle = mWindowHandle;
    if (auto viewer = viewerSelf())
        if (auto image = proofImages::getProofImageByIndex(viewer->mViewerParams.get(), listIndex))
            img->setProofImageId(image->proofImageID);
    bool placed = false;
    auto current = getImgInLayout(layoutIndex);
    if (current && !current->mIsEmpty && current->mPosition.mListIndex == listIndex) {
        // The cell shows this image already: the new item takes its place (replacing
        // would first remove the very item it replaces).
        img->mPosition = current->mPosition;
        img->mCellFlag = current->mCellFlag;
        std::replace(mImages.begin(), mImages.end(), current, img);
        if (mSelectedImg.lock() == current)
            selectImg(img);
        placed = true;
    } else if (current)
        placed = replaceImgAt(img, listIndex, current->mPosition.mRow, current->mPosition.mColumn);
    else
        placed = insertImgAt(img, listIndex, 0, mImages.empty() ? 0 : columnCount());
    if (!placed)
        return nullptr;
    // Without its source the item has no folders, and its set-up never leaves the start.
    connectImg2Source(img, listIndex, source);
    saveImagePosition(img);
    return img;
}

// ---- window and view ----

void qorImagesLayout::setHandle(int64_t handle)
{
    ApplicationServices::appendLog("viewer2.log", "qorImagesLayout::setHandle=%llx\n",
                                   static_cast<unsigned long long>(handle));
    mWindowHandle = handle;
    setNeedsDisplay();
}

qorViewport& qorImagesLayout::viewport()
{
    if (mLayerMaster && mLayerMaster->instance())
        return mLayerMaster->viewport();
    return mOwnViewport;
}

std::shared_ptr<QORImageViewGL> qorImagesLayout::getImageView(const std::shared_ptr<qorImg>& img) const
{
    return img ? img->mView : nullptr;
}

std::string qorImagesLayout::resolveFullURL(const std::string& address)
{
    if (hasScheme(address, "http") || hasScheme(address, "https") || hasScheme(address, "file"))
        return address;
    return getBaseURL() + address;
}

void qorImagesLayout::initCacheFolder()
{
    mCacheFolder = commonFolders::getUserTmpPath("viewer_cache", false);
    qorPathFormat(mCacheFolder).createPath();
}

void qorImagesLayout::setDesktopOffset(const qorVector2& offset) { mDesktopOffset = offset; }

bool qorImagesLayout::isSelectedImageReady() const
{
    auto selected = mSelectedImg.lock();
    return selected && selected->mView && selected->isSetupReady();
}

void qorImagesLayout::setNeedsDisplay()
{
    if (mLayerMaster)
        mLayerMaster->setNeedsDisplay();
}

void qorImagesLayout::setNeedsDisplayNextLoop()
{
    if (mLayerMaster)
        mLayerMaster->setNeedsDisplayNextLoop();
}

void qorImagesLayout::setNeedsDisplayOS()
{
    if (qorViewerInstance::sPauseRendering) {
        // Nothing is drawn while a proof update is being applied; the frame asked for is
        // kept for a later pass of the main loop, so that it is drawn once the pause ends.
        if (mLayerMaster)
            mLayerMaster->setNeedsDisplayNextLoop();
        return;
    }
    ++mOSRepaints;
    if (mDesktopWindow)
        mDesktopWindow->setNeedsDisplayOS();
}

namespace {

// The window's GL view; without one, says so on the error output.
std::shared_ptr<QORImageView_Desktop> glViewOf(const qorLayoutViewDesktop& window, const char* missing)
{
    auto view = window.view();
    if (!view)
        fprintf(stderr, "%s\n", missing);
    return view;
}

} // namespace

// The desktop window's GL view holds the context; without a window it is the caller's.
void qorImagesLayout::initializeGL()
{
    if (!mDesktopWindow)
        return;
    if (auto view = glViewOf(*mDesktopWindow, "Cannot Initialize OpenGL if the window is not created yet"))
        view->initializeGL();
}

void qorImagesLayout::releaseOpenGL()
{
    if (!mDesktopWindow)
        return;
    if (auto view = glViewOf(*mDesktopWindow, "releaseOpenGL no Desktop WIndow"))
        view->releaseOpenGL();
}

bool qorImagesLayout::makeCurrentContextGL()
{
    if (!mDesktopWindow)
        return true;
    auto view = glViewOf(*mDesktopWindow, "makeCurrentContextGL no Desktop WIndow");
    return view && view->makeCurrentContextGL();
}

void qorImagesLayout::swapBuffersGL()
{
    if (!mDesktopWindow) {
        glFlush();
        return;
    }
    if (auto view = mDesktopWindow->view())
        view->swapBuffersGL();
    else
        fprintf(stderr, "swapBuffersGL no Desktop WIndow\n");
}

void qorImagesLayout::resize(int width, int height)
{
    if (!mDesktopWindow)
        return;
    if (auto view = mDesktopWindow->view())
        view->setViewRectSize(width, height);
    mDesktopWindow->resize(width, height);
    if (auto viewer = viewerSelf())
        viewer->adjustOverlappingGroups();
}

void qorImagesLayout::resizeGL()
{
    if (mWindowHandle == 0)
        return;
    const qorRect size{0, 0, mViewRect.bottom - mViewRect.top, mViewRect.right - mViewRect.left};
    viewport().mContainer = size;
    if (mLayerMaster) {
        viewport().mViewport = size;
        mLayerMaster->mContainerRect = size;
        if (auto layer = mLayerMaster->findUIObjects())
            layer->setUpdateProperties();
    }
    resizeFxObjectGL();
}

// The effects view comes with the 3-D material preview.
void qorImagesLayout::resizeFxObjectGL()
{
    // The 3-D view refits its object in effects mode, to the cell it draws in: the canvas
    // also holds the thumbnail strip and the side panels, and an object placed for the
    // canvas's shape sank under the tool bar in a large window (the view's set-up places it
    // for the cell, and its cell refits it when the layout resizes it).
    auto viewerNow = dynamic_cast<qorViewer*>(this);
    auto selected = selectedImg();
    if (!viewerNow || !viewerNow->mFxMode || !selected || !selected->mObjectView)
        return;
    qorObjectView& view = *selected->mObjectView;
    view.resizeGL(static_cast<int>(view.mViewWidth), static_cast<int>(view.mViewHeight));
}

// The desktop view and the overdraw are set up with the layout window.

void qorImagesLayout::addDelayedAction(const std::string& action, int /*flag*/)
{
    if (mLayerMaster)
        mLayerMaster->addDelayedAction(action);
}

// ---- the frame ----

qorRect qorImagesLayout::imagesArea()
{
    const double height = mViewRect.bottom - mViewRect.top;
    const double width = mViewRect.right - mViewRect.left;
    const qorRect* offset = dockedOffset();
    const qorRect docked = offset ? *offset : qorRect{};
    return {docked.top, docked.left, height - docked.bottom, width - docked.right};
}

void qorImagesLayout::paintGL()
{
    glDisable(GL_SCISSOR_TEST);
    if (qorViewerInstance::sPauseRendering) {
        glClearColor(0.5f, 0.5f, 0.5f, 0.5f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The grey frame stands only for the pause: the picture is drawn again after it.
        if (mLayerMaster)
            mLayerMaster->setNeedsDisplayNextLoop();
        return;
    }
    if (mShowESCMessage) {
        mShowESCMessage = false;
        showESCMessage();
    }

    const double height = mViewRect.bottom - mViewRect.top;
    const double width = mViewRect.right - mViewRect.left;
    const qorRect* offset = dockedOffset();
    const qorRect docked = offset ? *offset : qorRect{};
    qorViewport& view = viewport();
    view.mContainer = {0, 0, height, width};
    mImagesRect = imagesArea();
    view.mViewport = mImagesRect;

    // Background: the theme's layout colour over the whole window.
    const qorVector4 background = uiColor::parseColor4(ui::getColor(0));
    glViewport(0, 0, static_cast<int>(width), static_cast<int>(height));
    glDisable(GL_SCISSOR_TEST);
    glClearColor(background.x, background.y, background.z, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    // Cells inside the images area; entries without an image keep a zero rectangle so
    // that the rectangles stay aligned with the list.
    const double imagesHeight = mImagesRect.bottom - mImagesRect.top;
    const double imagesWidth = mImagesRect.right - mImagesRect.left;
    const int32_t rows = rowCount(), columns = columnCount();
    const float cellHeight = rows > 0 ? static_cast<float>(static_cast<int>(imagesHeight)) / rows : 0.0f;
    const float cellWidth = columns > 0 ? static_cast<float>(static_cast<int>(imagesWidth)) / columns : 0.0f;
    mCellRects.clear();
    for (const auto& img : mImages) {
        qorRect cell;
        if (img) {
            cell.top = docked.top + img->mPosition.mRow * cellHeight;
            cell.left = docked.left + img->mPosition.mColumn * cellWidth;
            cell.bottom = cell.top + cellHeight;
            cell.right = cell.left + cellWidth;
        }
        mCellRects.push_back(cell);
    }
    mGridLines.clear();
    for (int32_t row = 0; row < rows; ++row)
        mGridLines.push_back({{static_cast<float>(docked.left), row * cellHeight},
                              {static_cast<float>(mImagesRect.right), row * cellHeight}});
    for (int32_t column = 0; column < columns; ++column) {
        const float x = static_cast<float>(docked.left) + column * cellWidth;
        mGridLines.push_back({{x, 0.0f}, {x, static_cast<float>(imagesHeight)}});
    }

    glPushAttrib(GL_ALL_ATTRIB_BITS);
    auto self = layoutSelf();
    for (size_t position = 0; position < mImages.size(); ++position) {
        const auto& img = mImages[position];
        if (!img)
            continue;
        img->setParentLayout(self);
        img->resize(mCellRects[position]);
        if (img->isSetupReady()) {
            mPaintingImg = img;
            img->paint(mCellRects[position].left, mCellRects[position].top, position == 0);
        } else {
            img->paintInitializing(mCellRects[position]);
        }
    }
    glPopAttrib();
    mPaintingImg.reset();

    if (!mGridLines.empty() && imagesWidth > 0 && imagesHeight > 0) {
        view.setViewport(mImagesRect);
        identityMatrices();
        glColor4f(0.5f, 0.5f, 0.5f, 1.0f);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glLineWidth(1.0f);
        glBegin(GL_LINES);
        for (const auto& [from, to] : mGridLines) {
            glVertex3f(static_cast<float>(2 * from.x / imagesWidth - 1),
                       static_cast<float>(2 * from.y / imagesHeight - 1), 0);
            glVertex3f(static_cast<float>(2 * to.x / imagesWidth - 1), static_cast<float>(2 * to.y / imagesHeight - 1),
                       0);
        }
        glEnd();
    }

    if (mLayoutSelectionOpen) {
        view.overwriteViewport(view.mContainer);
        identityMatrices();
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(1.0f, 1.0f, 1.0f, 0.5f);
        coverViewport();
        glDisable(GL_BLEND);
    }
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

    // What the screen shows now, right after the images: the points the panels asked for.
    // The panel whose move asked for a point writes the reading before the overlay is
    // painted, so the frame that follows one move shows that move's colour.
    for (size_t i = 0; i < mLiveLABs.size(); ++i)
        if (mLiveLABs[i] && mLiveLABs[i]->readPoints(3) && mImgReadingCallback)
            if (auto group = mImgMouseMovedGroup.lock())
                mImgReadingCallback(group, *this, i);

    selectThumbnailIfNoneSelected(mSelectedImg.lock());
    view.mViewport = view.mContainer;
    paintOverdraw();
}

void qorImagesLayout::paintOverdraw()
{
    if (mOverdrawCallback) {
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        // The overlay covers the whole window: the rectangle it is painted in is also the
        // one inside which it takes presses.
        const int width = static_cast<int>(mViewRect.right - mViewRect.left);
        const int height = static_cast<int>(mViewRect.bottom - mViewRect.top);
        mOverdrawCallback(weak_from_this().lock(), false, 0, 0, width, height, !isCalibrated(), 0, 0, 0, 0, 1, 72,
                          kIdentityMatrix4);
        renderQuickNotifications();
        glPopAttrib();
    }
    paintCachingProgress();
    paintProgress();
}

void qorImagesLayout::paintProgress()
{
    if (mProgressObject)
        mProgressObject->paintGL(viewport().mViewport);
    if (mGlobalSpinner)
        mGlobalSpinner->paintGL(viewport().mViewport);
}

void qorImagesLayout::showESCMessage()
{
    const qorRect* offset = dockedOffset();
    const qorRect docked = offset ? *offset : qorRect{};
    const double height = mViewRect.bottom - mViewRect.top;
    const double width = mViewRect.right - mViewRect.left;
    const double freeHeight = height - docked.bottom - docked.top;
    const double freeWidth = width - docked.right - docked.left;
    qorRect rect;
    rect.top = docked.top + freeHeight / 2 - 25;
    rect.left = docked.left + freeWidth / 2 - 300;
    rect.bottom = rect.top + 50;
    rect.right = rect.left + 600;
    addQuickNotification(rect, "Press ESC to exit the Full Screen mode", 30, {0.2f, 0.2f, 0.2f, 1.0f},
                         {1.0f, 1.0f, 1.0f, 0.4f}, {0.2f, 0.2f, 0.2f, 0.6f}, 200, 5, 16);
}

// ---- frame driving ----

void qorImagesLayout::updateGL()
{
    if (mPaintLock) {
        swapBuffersGL();
        mPaintLock = false;
        return;
    }
    if ((mDesktopWindow || mWindowHandle != 0) && makeCurrentContextGL()) {
        mPaintLock = true;
        paintGL();
        swapBuffersGL();
        mPaintLock = false;
        ++mFramesPainted;
        postUpdateTriggers();
    }
}

void qorImagesLayout::postUpdateTriggers()
{
    if (checkAdditionalDisplayNeeded() && mLayerMaster) {
        mLayerMaster->setNeedsDisplay();
        mLayerMaster->setNeedsDisplayNextLoop();
    }
}

bool qorImagesLayout::checkAdditionalDisplayNeeded()
{
    bool more = false;
    const auto images = mImages; // a set-up step may change the list
    for (const auto& img : images) {
        if (!img)
            continue;
        if (img->checkSetupProviderAndImageDone() || img->hasTilesWaiting())
            more = true;
    }
    if (performRender2Textures())
        more = true;
    return more;
}

bool qorImagesLayout::performRender2Textures()
{
    if (!mLayerMaster)
        return false;
    makeCurrentContextGL();
    bool work = mLayerMaster->performRender2Textures();
    // The overlays of the ready images, each with the canvas's GL state kept around it.
    const auto images = mImages;
    for (const auto& img : images) {
        if (!img || !img->mView || !img->isSetupReady())
            continue;
        if (auto master = img->mLayerMaster.lock()) {
            glPushAttrib(GL_ALL_ATTRIB_BITS);
            if (master->performRender2Textures())
                work = true;
            glPopAttrib();
        }
    }
    if (renderNextTiles())
        work = true;
    return work;
}

// Ready images render their waiting tiles (a few a frame) through their proof images.
bool qorImagesLayout::renderNextTiles()
{
    bool work = false;
    const auto images = mImages;
    for (const auto& img : images) {
        if (!img || !img->mView || !img->isSetupReady() || img->mLayerMaster.expired())
            continue;
        QORImage* image = img->getImage();
        if (!image || image->mPendingTileIDs.empty())
            continue;
        image->renderNextTiles();
        work = true;
    }
    return work;
}

// ---- teardown ----

void qorImagesLayout::dropViewerCallbacks(qorLayerMaster& master, const char* owner)
{
    master.setUIObjectAction4ViewerCallback({}, nullptr);
    qorMutexLocker hold(master.mMainThreadEventLock, false, "disableOverdraw");
    master.mLog.printf("clear setMainThreadEventCallback in %s::disableOverdraw()\n", owner);
    master.setMainThreadEvent4ViewerCallback({}, nullptr);
}

void qorImagesLayout::disableOverdraw()
{
    mOverdrawCallback = nullptr;
    if (mLayerMaster)
        dropViewerCallbacks(*mLayerMaster, "qorImagesLayout");
}

void qorImagesLayout::restartReadOut(liveLABs& readOut, int x, int y, int32_t display, const char* lockName)
{
    // The rows are counted from the bottom of the images' area, the viewport the frame is
    // painted in. The viewport record is no guide here: during a pointer event it holds the
    // cell of whichever image the walk over the images looked at last.
    const qorRect vp = imagesArea();
    const qorRect& dock = mDockedOffset;
    {
        qorMutexLocker hold(readOut.mMutex, false, lockName);
        readOut.clear();
    }
    readOut.addPoint({static_cast<float>(x), static_cast<float>((vp.bottom - vp.top + dock.bottom) - (y - vp.top + 2))},
                     display);
}

void qorImagesLayout::deleteView()
{
    mViewMutex.lock();
    mDesktopWindow.reset();
    mViewMutex.unlock();
}

void qorImagesLayout::deleteAll()
{
    deleteImgs();
    disableAllTimers();
    removeAllQuickNotifications();
}

void qorImagesLayout::term()
{
    disableOverdraw();
    deleteView();
    deleteAll();
    if (kxInputManager::mFLTKManager)
        kxInputManager::mFLTKManager->manageDeletions(false);
    if (mLayerMaster) {
        mLayerMaster->mViewerLock.lock();
        qorViewerInstance::setSpecialRenderFlags4Termination();
        if (auto instance = viewerInstance())
            instance->QORDestroyOverdrawObject(this, true);
        mLayerMaster->mLog.printf("qorLayout END\n");
        mLayerMaster->mViewerLock.unlock();
        mLayerMaster.reset();
    }
    releaseOpenGL();
    SpotServices::freeAllLibraries();
}

// ---- connecting an item to its source ----

bool qorImagesLayout::connectImg2Source(const std::shared_ptr<qorImg>& img, int32_t listIndex,
                                        const std::string& source)
{
    if (!img || source.empty())
        return false;
    bool clone = false;
    if (auto viewer = viewerSelf())
        if (auto image = proofImages::getProofImageByIndex(viewer->mViewerParams.get(), listIndex))
            clone = image->isClone;
    return img->connect2Source(resolveFullURL(source), mConnectResourcesPath, mConnectProfileName, mConnectValue,
                               clone);
}
