// The sticker.
#include "qor_overdraw/qorUIObjectSticker.h"

// Lets a box follow the pointer: a press on a draggable sticker notes where the drag starts, later
// moves pass on new positions, and the release ends it. The base class keeps the moving state.
qorUIObjectSticker::~qorUIObjectSticker() = default;

bool qorUIObjectSticker::mousePressed(bool pressed, const qorTransformVector& point)
{
    const qorVector2 p = point.mPoint;
    if (pressed) {
        if (!mDraggable)
            return qorUIObjectRect::mousePressed(true, point);
        setStartMoving(static_cast<int>(p.x), static_cast<int>(p.y));
        return true;
    }
    if (mDraggable)
        setEndMoving();
    // A release counts as not taken, so the layer's routePress still offers it to the groups.
    return false;
}

bool qorUIObjectSticker::mouseMoved(const qorTransformVector& point)
{
    if (isMoving()) {
        const qorVector2 p = point.mPoint;
        setMoving(static_cast<int>(p.x), static_cast<int>(p.y));
        // A sticker being dragged does not count as hovered.
        mMouseOver = false;
        return true;
    }
    if (contains(point)) {
        mMouseOver = true;
        setMouseOverState();
    } else {
        mMouseOver = false;
        setPreviousState();
    }
    return false;
}

void qorUIObjectSticker::setPropertyValue(const std::string& name, const std::string& value)
{
    if (name != "color")
        qorUIObject::setPropertyValue(name, value);
}
