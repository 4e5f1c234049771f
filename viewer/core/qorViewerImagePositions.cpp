// Where each proof image was last shown: an image item that sets up takes its stored zoom,
// scroll position, rotation, cell and caching choices back, and an image the layout
// synchronises has them stored again. The records live in the configuration and go to
// the proof's layout file with it.
#include "viewer/core/qorViewer.h"

#include "foundation/logz.h"
#include "qor_viewer/QORImage.h"
#include "qor_viewer/QORImageViewGL.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

logz gPositionsLog("imagePositions");

// A stored zoom this close to the view's best fit restores the view in best-fit mode.
constexpr float kBestFitTolerance = 0.001f;

// The rotation of a proof image as the whole number of degrees a record keeps.
int32_t wholeDegrees(float degrees)
{
    if (!std::isfinite(degrees))
        return 0;
    const float limit = static_cast<float>(std::numeric_limits<int32_t>::max());
    return static_cast<int32_t>(std::clamp(degrees, -limit, limit));
}

} // namespace

void qorViewer::loadImagePosition(std::shared_ptr<qorImg> img)
{
    if (!img)
        return;
    const qorViewerConfigImagePosition* found = nullptr;
    for (size_t i = mConfig.imagePositions.size(); i-- > 0;)
        if (mConfig.imagePositions[i]->proofImageID == img->proofImageId()) {
            found = mConfig.imagePositions[i];
            break;
        }
    std::shared_ptr<QORImageViewGL> view = getImageView(img);
    if (!view)
        return;

    if (found) {
        bool bestFit = found->fittedToView;
        if (const QORImage* image = view->getImage(); image && !bestFit) {
            const double width = image->rotatedWidth(), height = image->rotatedHeight();
            if (width > 0 && height > 0) {
                const double fitZoom = std::min(view->mViewWidth / width, view->mViewHeight / height);
                bestFit = std::fabs(double(found->zoomFactor) - fitZoom) < kBestFitTolerance;
            }
        }
        if (bestFit) {
            view->setZoomFactor(-1);
        } else {
            view->setZoomFactor(found->zoomFactor);
            view->setScrollPosition(found->x, found->y);
        }
        view->setRotation(static_cast<float>(found->rotation));
        if (qorImg::mLoadImageLayoutPositionAtSetup && found->indexInLayout >= 0) {
            img->mPosition.mLayoutIndex = found->indexInLayout;
            img->mPosition.setCoords(found->row, found->column);
            calculateImgsRect(viewport().mViewport);
            layoutChanged();
        }
        img->setEnableGLTilesCaching(found->optimizedCaching);
        img->setEnableAutoGLTilesCaching(found->preemptiveOptimizedCaching);
        return;
    }

    // Never shown before: the proof's magnification applies, to this image alone.
    const std::string magnification = mViewerParams ? mViewerParams->magnification : std::string();
    void (qorViewer::*apply)() = nullptr;
    if (magnification == "Best Fit")
        apply = &qorViewer::fit;
    else if (magnification == "Life Size")
        apply = &qorViewer::lifeSize;
    else if (magnification == "Actual Pixels")
        apply = &qorViewer::actualPixels;
    if (!apply)
        return;
    gPositionsLog.printf("no stored position for %d: %s\n", img->proofImageId(), magnification.c_str());
    const std::weak_ptr<qorImg> previous = mSelectedImg;
    mSelectedImg = img;
    (this->*apply)();
    mSelectedImg = previous;
    // The tool bar was set for the image just placed (a page being printed, say): it shows
    // the selected image's magnification again.
    if (previous.lock() != img)
        updateZoomSlider();
}

void qorViewer::saveImagePosition(std::shared_ptr<qorImg> img)
{
    if (!img)
        return;
    std::shared_ptr<QORImageViewGL> view = getImageView(img);
    if (!view)
        return;
    auto* position = new qorViewerConfigImagePosition;
    position->url = img->remoteFolder();
    position->proofImageID = img->proofImageId();
    const QORImageViewGL::ViewRectEx rect = view->getViewRectEx(false);
    position->x = static_cast<float>(rect.x);
    position->y = static_cast<float>(rect.y);
    position->zoomFactor = static_cast<float>(rect.zoom);
    position->fittedToView = view->mFitToView;
    position->indexInLayout = img->mPosition.mLayoutIndex;
    position->indexInList = img->mPosition.mListIndex;
    position->row = img->mPosition.mRow;
    position->column = img->mPosition.mColumn;
    if (const QORImage* image = view->getImage())
        position->rotation = wholeDegrees(image->mRotation);
    position->optimizedCaching = img->GLTilesCachingEnabled();
    position->preemptiveOptimizedCaching = img->autoGLTilesCachingEnabled();
    mConfig.storeImagePosition(position);

    // Stored images the layout no longer shows lose their cell.
    std::vector<std::string> shown;
    for (const auto& item : mImages)
        if (item && !item->remoteFolder().empty())
            shown.push_back(item->remoteFolder());
    mConfig.markImagesAsSelected(shown);
}

// A page move, a removal or an insertion moves images to other cells, and an item put in a
// cell has no view to save its position with until it sets up. A proof update sets every
// shown image up again in its stored cell: records left behind would scatter the grid into
// cells that no longer exist. Only the cell is written here; zoom, scroll and the rest stay
// as saved. An image shown twice (split for effects) has no one cell and is left alone.
// While images still set up to take their stored cells (a proof opening or updated), the
// records are the layout to come and the cells shown now are only provisional.
void qorViewer::storeShownCells()
{
    if (qorImg::mLoadImageLayoutPositionAtSetup &&
        std::any_of(mImages.begin(), mImages.end(),
                    [](const std::shared_ptr<qorImg>& img) { return img && !img->mIsEmpty && !img->isSetupReady(); }))
        return;
    for (const auto& img : mImages) {
        if (!img || img->mIsEmpty)
            continue;
        const int32_t id = img->proofImageId();
        const bool twice = std::count_if(mImages.begin(), mImages.end(), [id](const std::shared_ptr<qorImg>& other) {
                               return other && !other->mIsEmpty && other->proofImageId() == id;
                           }) > 1;
        if (twice)
            continue;
        for (size_t i = mConfig.imagePositions.size(); i-- > 0;) {
            qorViewerConfigImagePosition* position = mConfig.imagePositions[i];
            if (position->proofImageID != id)
                continue;
            position->indexInLayout = img->mPosition.mLayoutIndex;
            position->indexInList = img->mPosition.mListIndex;
            position->row = img->mPosition.mRow;
            position->column = img->mPosition.mColumn;
            break;
        }
    }
}
