// The canvas's pointer and key input: the overlay first, then every image item; linked
// images follow the one that reacted; the panels learn where the pointer moves.
#include "viewer/qorImagesLayout.h"

#include "qor_overdraw/qorLayerMaster.h"

void qorImagesLayout::mouseEvent(int event, int x, int y, int /*a*/, int /*b*/)
{
    if (mLayerMaster)
        mLayerMaster->manageMouseEvent(event, x, y);
}

void qorImagesLayout::keyEvent(int /*key*/) {}

void qorImagesLayout::setImgMouseMovedCallback(std::shared_ptr<qorUIGroup> group, qorImgMouseMovedCallback callback)
{
    mImgMouseMovedGroup = group;
    mImgMouseMovedCallback = callback;
}
