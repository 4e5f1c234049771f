// The bases of the markups layer: they remember the pointer and take no event.
#include "qor_overdraw/qorAnnotationsLayer.h"

#include <algorithm>

void qorAnnotationNode::destroyAnnotation(const std::shared_ptr<qorAnnotationShape>& shape)
{
    mShapes.erase(std::remove(mShapes.begin(), mShapes.end(), shape), mShapes.end());
    if (mSelected.lock() == shape)
        mSelected.reset();
}

xmlNodePtr qorAnnotationNode::makeXmlNode()
{
    xmlNodePtr node = xmlNewNode(nullptr, BAD_CAST "markup");
    xmlNewProp(node, BAD_CAST "id", BAD_CAST mID.c_str());
    return node;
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

std::shared_ptr<qorAnnotationNode> qorAnnotationsLayer::getMarkupByID(const std::string& id)
{
    const auto it = mMarkups.find(id);
    return it == mMarkups.end() ? nullptr : it->second;
}

void qorAnnotationsLayer::addMarkup(const std::shared_ptr<qorAnnotationNode>& markup)
{
    if (markup)
        mMarkups[markup->mID] = markup;
}

void qorAnnotationsLayer::setEnableMarkupEditing(const std::string& id, bool enable)
{
    if (auto markup = getMarkupByID(id))
        markup->mEditable = enable;
}

void qorAnnotationsLayer::deleteMarkupWithID(const std::string& id)
{
    const auto it = mMarkups.find(id);
    if (it == mMarkups.end())
        return;
    // A selected shape of the markup goes with it.
    const auto selected = mSelected.lock();
    for (const auto& shape : it->second->mShapes)
        if (shape == selected)
            mSelected.reset();
    mMarkups.erase(it);
}

void qorAnnotationsLayer::unselectAllMarkups()
{
    for (auto& entry : mMarkups)
        entry.second->mSelected.reset();
    mSelected.reset();
}

void qorAnnotationsLayer::setHandlerForAnnotationChangeEvents(std::shared_ptr<qorImg> img,
                                                              AnnotationChangeFunction function,
                                                              const std::string& text)
{
    mChangeImg = img;
    mChangeFunction = std::move(function);
    mChangeText = text;
}
