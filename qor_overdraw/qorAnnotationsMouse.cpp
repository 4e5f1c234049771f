// The markup layer's mouse handling: drawing the item a tool prepared, and without a tool
// selecting, moving, resizing and deleting items, with hover and handle feedback. What
// happened is reported through the layer's markup events.
#include "qor_overdraw/qorAnnotationsLayer.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorOSBitmapX11.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// A coordinate truncated toward zero, kept within the int range.
int whole(float v)
{
    if (!std::isfinite(v))
        return 0;
    return static_cast<int>(std::clamp(double(std::trunc(v)), double(INT_MIN), double(INT_MAX)));
}

bool isShapeTool(const std::string& tool) { return tool == "rect" || tool == "oval" || tool == "measure"; }
bool isPinTool(const std::string& tool) { return tool == "bitmap" || tool == "densitometer"; }

// Under 10 x 10 view pixels: too small to keep.
bool tooSmall(const std::shared_ptr<qorLayerItem>& item)
{
    return item->mViewBox.right - item->mViewBox.left < 10 && item->mViewBox.bottom - item->mViewBox.top < 10;
}

// A rectangle or oval whose corners share a row or a column of the image draws no outline
// at any magnification, so it is not kept. A measure along one axis is a line and stays.
bool flatOutline(const std::string& tool, const std::shared_ptr<qorLayerItem>& item)
{
    const qorRect& box = item->mBoundingRect;
    return (tool == "rect" || tool == "oval") && (box.right == box.left || box.bottom == box.top);
}

// Only an editable item's delete icon deletes.
bool deleteIconUnder(const qorAnnotationBase& item, int x, int y)
{
    return item.mDeleteIcon && item.mEditable && item.mDeleteIcon->contains(x, y, false);
}

} // namespace

void qorAnnotationsLayer::deleteWithIcon(const std::shared_ptr<qorAnnotationNode>& node,
                                         const std::shared_ptr<qorAnnotationBase>& item)
{
    item->mDeleteIcon->setOpacity(255);
    item->makeDirty();
    sendEventNotification(node, "deleted");
    node->destroyAnnotation(item);
}

void qorAnnotationsLayer::beginMouseEvent(const qorTransformVector& point)
{
    if (auto node = mCurrentNode.lock())
        for (const auto& item : node->mItems)
            item->mEditable = node->mEditingEnabled;
    mMousePosition = point.mPoint;
}

bool qorAnnotationsLayer::mousePressed(bool pressed, int x, int y)
{
    return qorAnnotationsLayer::mousePressed(pressed, qorTransformVector(float(x), float(y), true, true, mMaster));
}

bool qorAnnotationsLayer::mousePressed(bool pressed, const qorTransformVector& point)
{
    beginMouseEvent(point);
    // Only a release that follows a press of this layer's own is where the pointer let go.
    const bool released = !pressed && mMouseDown;
    mMouseDown = pressed;
    const auto node = mCurrentNode.lock();
    const int sx = whole(point.mUnrotated.x), sy = whole(point.mUnrotated.y);
    const int dx = whole(point.mPoint.x), dy = whole(point.mPoint.y);

    // The temporary markup keeps one item per tool: each press drops an older one.
    if (pressed && node && node->mOwnerID == "tempExclusive") {
        const auto grabbed = selectedAnnotation();
        for (const auto& item : node->mItems)
            if (item != grabbed && item->mType == mToolType) {
                node->destroyAnnotation(item);
                break;
            }
    }

    const std::string tool = mToolType;
    if (isShapeTool(tool) || tool == "pen" || isPinTool(tool)) {
        const auto item = selectedAnnotation();
        // The delete icons of the markup in editing show while a tool is set: a press on one
        // deletes its item, and the item the tool prepared is not started there.
        if (pressed && pressDeleteIcon(point, item))
            return true;
        if (!item || !node)
            return true;
        if (isShapeTool(tool)) {
            if (pressed) {
                item->setStartPoint(sx, sy);
                item->setMouseClickState();
                return true;
            }
            // A release of no press here, of a shape never started, was pressed elsewhere: it
            // belongs to what took the press (a tool bar button held while the tool was set)
            // and completes nothing.
            if (!released && !item->isPressed())
                return false;
            // The shape ends where the button was let go: on a busy loop the motions
            // before the release come merged, the last of them short of it.
            if (released && item->isPressed())
                item->setEndPoint(sx, sy);
            item->creationComplete();
            item->makeBoundingRect(false);
            item->setJustUnselected();
            if (tooSmall(item) || flatOutline(tool, item))
                node->destroyAnnotation(item);
            if (tool == "measure")
                node->writeToClipboard();
            sendEventNotification(node, "creationComplete");
            selectAnnotation(nullptr);
            return true;
        }
        if (tool == "pen") {
            if (pressed) {
                if (auto pencil = mPencilInProgress) {
                    pencil->mReleaseTime = 0;
                    pencil->mPressed = true;
                    pencil->newLine();
                }
                return true;
            }
            item->creationComplete();
            item->makeBoundingRect(false);
            item->setJustUnselected();
            // A stroke let go is finished: ending the editing or the tool before the
            // pointer next crosses the picture must keep it, not drop it as a markup
            // whose drawing never ended.
            if (tooSmall(item))
                node->destroyAnnotation(item);
            else if (released)
                item->mWaitingForPlacement = false;
            if (auto pencil = mPencilInProgress) {
                pencil->mReleaseTime = getTimeInMilliseconds();
                pencil->mPressed = false;
            }
            return true;
        }
        // A pin or densitometer point.
        if (pressed) {
            item->setStartMoving(dx, dy);
            item->setMouseClickState();
            return true;
        }
        if (item->isMoving()) {
            item->setMouseReleaseState();
            item->setJustUnselected();
            if (tool == "densitometer")
                node->writeToClipboard();
            sendEventNotification(node, "creationComplete");
            selectAnnotation(nullptr);
        }
        return true;
    }
    if (!tool.empty())
        return false;

    // No tool. A grab still on (its release never came here, or the drawing ended) ends
    // first.
    const auto grabbed = selectedAnnotation();
    if (grabbed && node) {
        grabbed->setEndMoving();
        grabbed->setEndResizing();
        grabbed->setMouseReleaseState();
        if (pressed) {
            sendEventNotification(node, "moved");
        } else {
            grabbed->creationComplete();
            grabbed->setJustUnselected();
            node->writeToClipboard();
            sendEventNotification(node, "selected");
        }
        selectAnnotation(nullptr);
    }
    if (!pressed)
        return grabbed != nullptr;
    return hitTest(point);
}

qorAnnotationsLayer::Pick qorAnnotationsLayer::pickAt(const qorTransformVector& point)
{
    const int x = whole(point.mPoint.x), y = whole(point.mPoint.y);
    for (const auto& node : mNodes)
        for (const auto& item : node->mItems) {
            if (!item->mVisible)
                continue;
            // Any shown item can be grabbed; only an editable one can be deleted.
            if (item->contains(point, false))
                return {node, item, false};
            if (deleteIconUnder(*item, x, y))
                return {node, item, true};
        }
    return {};
}

bool qorAnnotationsLayer::pressTakesMarkup(const std::string& id, const qorTransformVector& point)
{
    const Pick pick = pickAt(point);
    return pick.node && pick.node->mEditingEnabled && pick.node == getMarkupByID(id);
}

bool qorAnnotationsLayer::hitTest(const qorTransformVector& point)
{
    const int x = whole(point.mPoint.x), y = whole(point.mPoint.y);
    const Pick pick = pickAt(point);
    if (!pick.item)
        return false;
    if (pick.deletes) {
        deleteWithIcon(pick.node, pick.item);
        return true;
    }
    mCurrentNode = pick.node;
    selectAnnotation(pick.item);
    if (pick.item->mShowResizeIndicators)
        pick.item->setStartResizing(x, y);
    else
        pick.item->setStartMoving(x, y);
    pick.item->setMouseClickState();
    pick.item->setJustSelected();
    return true;
}

bool qorAnnotationsLayer::pressDeleteIcon(const qorTransformVector& point, const std::shared_ptr<qorLayerItem>& drawn)
{
    const int x = whole(point.mPoint.x), y = whole(point.mPoint.y);
    for (const auto& node : std::vector<std::shared_ptr<qorAnnotationNode>>(mNodes))
        for (const auto& item : std::vector<std::shared_ptr<qorAnnotationBase>>(node->mItems))
            if (item != drawn && item->mVisible && deleteIconUnder(*item, x, y)) {
                deleteWithIcon(node, item);
                return true;
            }
    return false;
}

bool qorAnnotationsLayer::mouseMoved(const qorTransformVector& point)
{
    beginMouseEvent(point);
    const auto node = mCurrentNode.lock();
    const bool editable = node && node->mEditingEnabled;
    const auto item = selectedAnnotation();
    const int dx = whole(point.mPoint.x), dy = whole(point.mPoint.y);
    const std::string& tool = mToolType;

    if (tool.empty() && editable && item) {
        if (item->isResizing())
            item->setResizing(dx, dy);
        else
            item->setMoving(dx, dy);
        return true;
    }
    if (isPinTool(tool) && item) {
        item->setMoving(dx, dy);
        item->setPos(point, false);
        return true;
    }
    if (tool == "pen" && mPencilInProgress) {
        const auto pencil = mPencilInProgress; // a finished stroke lets go of it
        if (pencil->mPressed)
            pencil->currentLine().push_back(point.mUnrotated);
        else
            pencil->checkReleased();
        pencil->moveEffect(whole(point.mPoint.x - pencil->mPosition.mPoint.x));
        pencil->setMoving(dx, dy);
        pencil->setPos(point, false);
        if (auto master = pencil->mMaster.lock())
            master->setNeedsDisplay();
        return true;
    }
    if (isShapeTool(tool) && item) {
        if (item->isPressed()) {
            item->setEndPoint(whole(point.mUnrotated.x), whole(point.mUnrotated.y));
            if (auto master = item->mMaster.lock())
                master->setNeedsDisplay();
        }
        item->setPointerPos(dx, dy);
        return true;
    }

    // Hover: nothing grabbed; handles of the editable current markup, pointer states of
    // all, and editing left on for the current markup only.
    selectAnnotation(nullptr);
    if (editable)
        for (const auto& shown : std::vector<std::shared_ptr<qorAnnotationBase>>(node->mItems))
            if (shown->mVisible)
                shown->manageResizingIndicators(dx, dy);
    for (const auto& markup : std::vector<std::shared_ptr<qorAnnotationNode>>(mNodes))
        for (const auto& shown : std::vector<std::shared_ptr<qorAnnotationBase>>(markup->mItems)) {
            if (!shown->mVisible)
                continue;
            if (markup != node) {
                markup->mEditingEnabled = false;
                for (const auto& other : markup->mItems)
                    other->mEditable = false;
            }
            if (shown->contains(point, false))
                shown->setMouseOverState();
            else
                shown->setPreviousState();
        }
    return false;
}
