// The bases of the markups layer: they remember the pointer and take no event.
#include "qor_overdraw/qorAnnotationsLayer.h"

#include <algorithm>

void qorAnnotationNode::destroyAnnotation(const std::shared_ptr<qorAnnotationShape>& shape)
{
    mShapes.erase(std::remove(mShapes.begin(), mShapes.end(), shape), mShapes.end());
    if (mSelected.lock() == shape)
        mSelected.reset();
}

qorAnnotationsLayer::qorAnnotationsLayer(std::weak_ptr<qorLayerMaster> master) : qorLayer(std::move(master))
{
    mName = "annotations";
}

bool qorAnnotationsLayer::mouseMoved(const qorTransformVector& point)
{
    mMousePosition = point.mPoint;
    return false;
}

bool qorAnnotationsLayer::mousePressed(bool pressed, const qorTransformVector& point)
{
    mMousePosition = point.mPoint;
    mMouseDown = pressed;
    return false;
}

bool qorAnnotationsLayer::mousePressed(bool pressed, int x, int y)
{
    mMousePosition = {static_cast<float>(x), static_cast<float>(y)};
    mMouseDown = pressed;
    return false;
}
