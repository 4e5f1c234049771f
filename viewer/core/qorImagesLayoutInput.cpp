// The canvas's pointer and key input: the overlay first, then every image item; linked
// images follow the one that reacted; the panels learn where the pointer moves.
#include "viewer/core/qorImagesLayout.h"

#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_osspecific.h"
#include "qor_viewer/QORImageViewGL.h"

void qorImagesLayout::mouseEvent(int event, int x, int y, int a, int b)
{
    mMousePosition = {static_cast<float>(x), static_cast<float>(y)};
    if (event == kMouseLeftDown)
        mPointerDown = true;
    else if (event == kMouseUp)
        mPointerDown = false;
    if (mLayerMaster && mLayerMaster->manageMouseEvent(event, x, y)) {
        setNeedsDisplay();
        return;
    }
    if (event == 0 || event == 4) {
        cancelLayoutSelection();
        closeEditingNoteIfNecessary();
    }

    // Every image sees the event and decides for itself whether it concerns it; an image
    // reads the pointer against the viewport record of its own overlay. The list is walked
    // on a copy: an image's handling may change it.
    std::shared_ptr<qorImg> reacted;
    const auto images = mImages;
    for (const auto& img : images) {
        if (!img || img->mIsEmpty)
            continue;
        auto master = img->mLayerMaster.lock();
        if (!master)
            continue;
        if (auto layer = master->findUIObjects())
            viewport().initFromLayer(layer);
        if (img->mouseEvent(event, x, y, a, b))
            reacted = img;
    }
    // A pan, zoom or rotation made in one image reaches the linked others.
    if (reacted)
        synchAllImagesWith(reacted);

    if (mImgMouseMovedCallback) {
        auto group = mImgMouseMovedGroup.lock();
        auto selected = selectedImg();
        if (group && selected) {
            const qorRect& r = selected->mRect;
            if (r.left <= x && x < r.right && r.top <= y && y < r.bottom)
                mImgMouseMovedCallback(group, selected, x, y);
        }
    }

    if (mLayerMaster)
        if (auto layer = mLayerMaster->findUIObjects())
            viewport().initFromLayer(layer);
    setNeedsDisplay();
}

void qorImagesLayout::keyEvent(int key)
{
    auto selected = selectedImg();
    if (selected && selected->mView)
        selected->mView->keyEvent(key, true);
}

void qorImagesLayout::setImgMouseMovedCallback(std::shared_ptr<qorUIGroup> group, qorImgMouseMovedCallback callback,
                                               qorImgReadingCallback reading)
{
    mImgMouseMovedGroup = group;
    mImgMouseMovedCallback = callback;
    mImgReadingCallback = reading;
}
