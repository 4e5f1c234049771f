// The overlay manager of one OpenGL view.
#include "qor_overdraw/qorLayerMaster.h"

#include "app/runtime/qorHostHooks.h"
#include "foundation/HandyServices.h"
#include "Profiling/DisplayServices.h"
#include "qor_overdraw/qorAnnotationsLayer.h"
#include "qor_overdraw/qorDisplayID.h"
#include "qor_overdraw/qorLayerWidget.h"
#include "qor_overdraw/qorOSBitmapX11.h"
#include "qor_overdraw/qorUIObjectsLayer.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

// Off by default: text elements draw directly (the text element's default).
bool qorRender2TextureTarget::sDefault2Texture = false;
qorTransformVector qorLayerMaster::sLastMousePosition;

qorLayerMaster::qorLayerMaster(std::shared_ptr<qorViewerInstance> instance,
                               const std::shared_ptr<qorViewerObject>& viewerObject)
    : qorLayerMasterCore(std::move(instance), viewerObject), mResourcesPath(commonFolders::customViewerResourcesPath)
{}

qorLayerMaster::~qorLayerMaster() { qorLayerMaster::term(); }

void qorLayerMaster::installInHost()
{
    qorLayerMasterCore::setFactory(
        [](std::shared_ptr<qorViewerInstance> instance, const std::shared_ptr<qorViewerObject>& object) {
            return std::make_shared<qorLayerMaster>(std::move(instance), object);
        });
}

void qorLayerMaster::term()
{
    mDownloadHook = nullptr;
    mDownloadHookOwner.reset();
    qorLayerMasterCore::term();
    mPreviewHook = nullptr;
    mGetViewRectHook = nullptr;
    mSetViewRectHook = nullptr;
    destroyWatermarkPatch();
    containerDestroyed();
}

void qorLayerMaster::containerDestroyed()
{
    // Copied first: a layer that closes may drop its own last reference elsewhere.
    const auto layers = mLayers;
    for (const auto& layer : layers)
        layer->containerClosed();
    mLayers.clear();
    freeDisplayIconIDs();
    qorLayerMasterCore::containerDestroyed();
}

// ---- layers ----

void qorLayerMaster::addLayer(const std::shared_ptr<qorLayer>& layer)
{
    if (layer && std::find(mLayers.begin(), mLayers.end(), layer) == mLayers.end())
        mLayers.push_back(layer);
}

std::shared_ptr<qorUIObjectsLayer> qorLayerMaster::makeUIObjectsLayer()
{
    return std::make_shared<qorUIObjectsLayer>(self());
}

std::shared_ptr<qorAnnotationsLayer> qorLayerMaster::makeAnnotationsLayer()
{
    return std::make_shared<qorAnnotationsLayer>(self());
}

std::shared_ptr<qorUIObjectsLayer> qorLayerMaster::createUIObjectsLayer(int64_t container)
{
    mUIObjectsLayer = makeUIObjectsLayer();
    addLayer(mUIObjectsLayer);
    mUIObjectsLayer->setContainer(container);
    return mUIObjectsLayer;
}

std::shared_ptr<qorAnnotationsLayer> qorLayerMaster::createAnnotationLayer(int64_t container)
{
    mAnnotationsLayer = makeAnnotationsLayer();
    addLayer(mAnnotationsLayer);
    mAnnotationsLayer->setContainer(container);
    return mAnnotationsLayer;
}

void qorLayerMaster::containerPaint()
{
    const auto layers = mLayers;
    for (const auto& layer : layers) {
        layer->containerPaint();
        // A layer that changed the GL viewport must not disturb the next one.
        qorViewport& port = viewport();
        port.setViewport(port.mViewport);
    }
}

// ---- render to texture ----

void qorLayerMaster::addRender2Texture(qorRender2TextureTarget* element)
{
    qorMutexLocker hold(mRender2TextureLock, false, "addRender2Texture");
    mRender2TextureList.push_back(element);
}

void qorLayerMaster::checkRemoveRender2Texture(qorRender2TextureTarget* element, bool lock)
{
    if (lock)
        mRender2TextureLock.lock();
    std::replace(mRender2TextureList.begin(), mRender2TextureList.end(), element,
                 static_cast<qorRender2TextureTarget*>(nullptr));
    if (lock)
        mRender2TextureLock.unlock();
}

bool qorLayerMaster::performRender2Textures()
{
    qorMutexLocker hold(mRender2TextureLock, false, "performRender2Textures");
    if (mRender2TextureList.empty())
        return false;
    std::vector<qorRender2TextureTarget*> list;
    list.swap(mRender2TextureList);
    if (!qorRender2TextureTarget::sDefault2Texture)
        return true;
    bool rendered = false;
    glPushAttrib(GL_SCISSOR_BIT);
    glDisable(GL_SCISSOR_TEST);
    for (qorRender2TextureTarget* element : list) {
        if (!element || !element->isRender2TextureEnabled() || !element->isDirty())
            continue;
        rendered = true;
        if (element->render2Texture())
            element->setDirty(false);
        else
            element->setEnableRender2Texture(false); // draws directly from now on
    }
    glPopAttrib();
    return rendered;
}

void qorLayerMaster::clearRender2Textures()
{
    qorMutexLocker hold(mRender2TextureLock, false, "clearRender2Textures");
    mRender2TextureList.clear();
}

std::vector<qorRender2TextureTarget*> qorLayerMaster::render2TextureList()
{
    qorMutexLocker hold(mRender2TextureLock, false, "render2TextureList");
    std::vector<qorRender2TextureTarget*> copy = mRender2TextureList;
    return copy;
}

// ---- global properties ----

void qorLayerMaster::setGlobalProperty(const std::string& key, const std::string& value)
{
    auto found = mGlobalProperties.find(key);
    const bool changed = found == mGlobalProperties.end() || found->second != value;
    mGlobalProperties[key] = value;
    auto markup = mAnnotationsLayer ? mAnnotationsLayer->mCurrentNode.lock() : nullptr;
    if (key == "measurementsUnit") {
        // Every time, changed or not: a measure made since the last setting follows too.
        if (markup)
            for (const auto& item : markup->mItems)
                if (auto shape = std::dynamic_pointer_cast<qorAnnotationShape>(item);
                    shape && shape->mType == "measure")
                    shape->setMeasureStringToTooltip();
        return;
    }
    if (key == "shiftKeyDown") {
        // Shift held draws the selected measure as a line; let go, it returns to an area a
        // moment later.
        auto measure = std::dynamic_pointer_cast<qorAnnotationMeasure>(markup ? markup->mSelectedItem.lock() : nullptr);
        if (!measure)
            return;
        if (value == "true")
            measure->setLineMode(0);
        else
            measure->mShiftTime = getTimeInMilliseconds();
        measure->setMeasureStringToTooltip();
        return;
    }
    if (changed)
        std::fprintf(stderr, "_____Global Property set: %s to %s\n", key.c_str(), value.c_str());
}

std::string qorLayerMaster::getGlobablProperty(const std::string& key, const std::string& defaultValue) const
{
    auto found = mGlobalProperties.find(key);
    return found == mGlobalProperties.end() ? defaultValue : found->second;
}

// ---- mouse ----

bool qorLayerMaster::manageMouseEvent(int event, int x, int y)
{
    if (event == 0 || event == 4) {
        const qorRect& r = mViewportRect;
        if (x < r.left || x >= r.right || y < r.top || y >= r.bottom)
            return false;
    }
    auto me = self();
    qorTransformVector point(static_cast<float>(x), static_cast<float>(y), false, false, me);
    sLastMousePosition = point;
    const bool pressed = event == 0;
    if (auto ui = mUIObjectsLayer) {
        bool taken;
        if (event == 2)
            taken = ui->mouseMoved(point);
        else if (event == 4)
            // A right press is a press: the UI's objects open their menus on the down flag
            // (there is no right release to tell them otherwise). The markups below take it
            // as a release, so that it draws nothing.
            taken = ui->mouseRightPressed(true, point);
        else
            taken = ui->mousePressed(pressed, point);
        if (taken)
            return true;
    }
    auto notes = mAnnotationsLayer;
    if (!notes)
        return false;
    point.view2Image();
    if (event == 2)
        return notes->mouseMoved(point);
    return notes->mousePressed(pressed, point);
}

bool qorLayerMaster::pressTakesMarkup(const std::string& id, int x, int y)
{
    const qorRect& r = mViewportRect;
    auto notes = mAnnotationsLayer;
    if (!notes || x < r.left || x >= r.right || y < r.top || y >= r.bottom)
        return false;
    qorTransformVector point(static_cast<float>(x), static_cast<float>(y), false, false, self());
    point.view2Image();
    return notes->pressTakesMarkup(id, point);
}

// ---- markup drawing ----

void qorLayerMaster::startDrawAnnotation(const std::string& markupId, const std::string& type, qorVector3 colour,
                                         float width)
{
    endDrawAnnotation();
    auto layer = mAnnotationsLayer;
    if (!layer)
        return;
    layer->mDrawOwnerID = markupId;
    layer->mToolType = type;
    layer->selectAnnotation(nullptr);
    layer->mCurrentNode = layer->getMarkupByID(markupId);
    layer->mDrawColor = colour;
    layer->mDrawLineThickness = width;
    const qorRect empty{0, 0, 0, 0};
    if (type == "pen") {
        layer->createAnnotation(type, empty);
        if (auto pencil = layer->mPencilInProgress)
            pencil->showPencil(true);
    } else if (type == "bitmap" || type == "measure") {
        layer->createAnnotation(type, empty);
        if (auto item = layer->selectedAnnotation())
            item->setMouseClickState();
    } else if (type == "densitometer" || type == "oval" || type == "rect") {
        layer->createAnnotation(type, empty);
    }
    if (auto item = layer->selectedAnnotation())
        item->mWaitingForPlacement = true;
}

void qorLayerMaster::endDrawAnnotation()
{
    auto layer = mAnnotationsLayer;
    if (!layer)
        return;
    if (auto item = layer->selectedAnnotation(); item && item->mWaitingForPlacement) {
        item->mWaitingForPlacement = false;
        // A tool ended before its shape was put on the image leaves no empty shape behind.
        if (!layer->mToolType.empty() && !item->mPlaced)
            if (auto node = layer->mCurrentNode.lock())
                node->destroyAnnotation(item);
    }
    if (!layer->mToolType.empty()) {
        layer->mToolType.clear();
        layer->endPencilDrawing();
        // The release that ends the drawing reports what it finished, as a real one does;
        // having no place of its own, it moves nothing.
        layer->mMouseDown = false;
        layer->mousePressed(false, 0, 0);
    }
    layer->mToolType.clear();
    layer->selectAnnotation(nullptr);
}

void qorLayerMaster::suspendDrawAnnotation(bool remove)
{
    auto layer = mAnnotationsLayer;
    if (!layer || !remove)
        return;
    auto item = layer->selectedAnnotation();
    auto node = layer->mCurrentNode.lock();
    // Only a shape still being drawn is dropped: a finished one that is merely selected
    // (the one just drawn, or one clicked on) is the user's markup.
    if (!item || !node || !item->mWaitingForPlacement)
        return;
    node->destroyAnnotation(item);
    layer->mToolType.clear();
    layer->selectAnnotation(nullptr);
}

// ---- display numbers ----

// Each display-number window shows the number of one display at its centre. They come
// and go together: hiding one hides all.
void qorLayerMaster::showDisplayIconID(int displayIndex, bool show)
{
    // Windows are made for the clamped index, so the same index finds its window again
    // instead of stacking a second one on it.
    const int clamped = std::clamp(displayIndex, 0, 5);
    for (const auto& icon : mDisplayIcons) {
        if (!icon || icon->number() != clamped)
            continue;
        if (!show) {
            freeDisplayIconIDs();
            return;
        }
        icon->show(true);
        icon->onPaint();
        return;
    }
    if (!show)
        return;
    std::string resources = commonFolders::customViewerResourcesPath;
    if (resources.empty())
        resources = commonFolders::customCalibratorResourcesPath;
    const std::string file = resources + "/assets/" + std::to_string(clamped + 1) + ".tif";
    if (!std::filesystem::exists(file)) {
        std::fprintf(stderr, "---ERROR: unable to locate id image %s\n",
                     std::filesystem::absolute(file).string().c_str());
        return;
    }
    double display[4] = {0, 0, 0, 0};
    DisplayServices::getDisplayRectFromIndexTopDown(clamped, display);
    const qorVector2 centre{static_cast<float>((display[1] + display[3]) / 2),
                            static_cast<float>((display[0] + display[2]) / 2)};
    auto icon = std::make_shared<qorDisplayID>(clamped);
    if (!icon->init(file, centre))
        return;
    mDisplayIcons.push_back(icon);
    icon->show(true);
    icon->onPaint();
}

void qorLayerMaster::freeDisplayIconIDs() { mDisplayIcons.clear(); }

// ---- watermark ----

bool qorLayerMaster::createWatermarkPatch(const qorRect& rect, const std::string& path)
{
    if (mWatermarkPatch)
        return true;
    mWatermarkPatch = std::make_shared<qorLayerWidget>(self());
    const bool ok = mWatermarkPatch->init(rect, path, false, 0);
    if (ok) {
        mWatermarkPatch->setOpacity(200);
        mWatermarkPatch->show(false);
    }
    return ok;
}

void qorLayerMaster::destroyWatermarkPatch() { mWatermarkPatch.reset(); }

std::vector<qorTransformVector> qorLayerMaster::watermarkTilePositions(int n)
{
    std::vector<qorTransformVector> tiles;
    const qorRect& port = viewport().mViewport;
    const double width = port.right - port.left;
    const double height = port.bottom - port.top;
    if (n <= 0 || width <= 0)
        return tiles;
    auto me = self();
    for (int x = 0; x < width; x += n)
        for (int y = 0; y < height; y += n) {
            qorTransformVector point(static_cast<float>(x), static_cast<float>(y), false, false, me);
            point.view2Image();
            tiles.push_back(point);
        }
    return tiles;
}

// One patch, moved over the view tile by tile. A picture that could not be loaded leaves
// the patch without width, so it is not tried again while the master lives.
void qorLayerMaster::renderWatermark()
{
    if (!mWatermarkPatch && !createWatermarkPatch({0, 0, 512, 512}, mResourcesPath + "/assets/watermark.tif"))
        return;
    mWatermarkPatch->show(true);
    const int n = mWatermarkPatch->width();
    const auto tiles = watermarkTilePositions(n);
    if (tiles.empty())
        return;
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    const qorRect port = viewport().mViewport;
    for (const auto& tile : tiles) {
        mWatermarkPatch->setParentRect(port);
        mWatermarkPatch->setPos(tile, false);
        mWatermarkPatch->onPaintOpenGLContext();
    }
}

// ---- the overlay render hook ----

void qorLayerMaster::setViewTransform(int x, int y, int width, int height, float offsetX, float offsetY, float originX,
                                      float originY, float zoom, float resolution, const qorMatrix4& rotation)
{
    mViewOffset = {offsetX, -offsetY};
    mImageOrigin = {originX, originY};
    mZoom = zoom;
    mRenderScale = resolution / 72.0f;
    mRotation = rotation;
    mViewRect = {double(y), double(x), double(y) + height, double(x) + width};
    mViewportRect = mViewRect;
}

void QOROverdrawRenderCallback(const std::shared_ptr<qorViewerObject>& viewerObject, bool texturePass, int x, int y,
                               int width, int height, bool watermark, float offsetX, float offsetY, float originX,
                               float originY, float zoom, float resolution, const qorMatrix4& rotation)
{
    if (!viewerObject)
        return;
    // The view's instance is the one that made a master for it.
    std::shared_ptr<qorLayerMaster> master;
    auto overdrawObjectsFor = qorRuntimeHooks().overdrawObjectsFor;
    const auto candidates = overdrawObjectsFor ? overdrawObjectsFor(viewerObject.get())
                                               : std::vector<std::shared_ptr<qorLayerMasterCore>>();
    for (const auto& candidate : candidates) {
        master = std::dynamic_pointer_cast<qorLayerMaster>(candidate);
        if (master)
            break;
    }
    if (!master)
        return;
    master->setViewTransform(x, y, width, height, offsetX, offsetY, originX, originY, zoom, resolution, rotation);
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
    // While a view renders into a file, each tile is drawn into a frame buffer of its own
    // size: the overlay paints in the tile's rectangle. The viewport the layers share holds
    // whatever was painted last (a cell on screen, or nothing once a UI layer of no size has
    // painted), and the markups of every tile after the first were left out of the file.
    const qorRect& print = qorLayerWidget::sRendering4PrintViewport;
    const bool intoFile = print.right > print.left && print.bottom > print.top;
    qorViewport& port = master->viewport();
    const qorViewport shared = port;
    if (intoFile) {
        // The markups draw in a frame wider than the tile by a margin on every side; what
        // falls outside the tile's frame buffer is not written. A wide line is cut where its
        // centre leaves the frame, so drawn in the tile alone, a line lying beside the tile's
        // edge lost the half of its width that reaches over into this tile, and the printed
        // line thinned or broke at every tile edge.
        constexpr double kEdgeMargin = 32;
        port.mContainer = master->mViewRect;
        port.mViewport = {master->mViewRect.top - kEdgeMargin, master->mViewRect.left - kEdgeMargin,
                          master->mViewRect.bottom + kEdgeMargin, master->mViewRect.right + kEdgeMargin};
        port.mBackingScale = 1;
        port.mHold = false;
        port.mFlipsY = true;
    }
    // A paint into a texture (print, export) or into a file's tile draws the markups'
    // numbers too. The renderers hand a file's tiles over as texture passes or not, as
    // they convert them on the GPU or the CPU: every tile of a file counts.
    master->mRenderingInTexture = texturePass || intoFile;
    if (watermark)
        master->renderWatermark();
    master->containerPaint();
    master->mRenderingInTexture = false;
    if (intoFile)
        port = shared;
}
