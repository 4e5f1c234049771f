// The sticker: a plain box (a thumbnail's frame, a note patch) that the user can drag about
// when its header says "draggable".
#pragma once

#include "qor_overdraw/qorUIObjectRect.h"

#include <string>

class qorUIObjectSticker : public qorUIObjectRect {
public:
    using qorUIObjectRect::qorUIObjectRect;
    ~qorUIObjectSticker() override;

    void setOpacity(int opacity) override { qorLayerItem::setOpacity(opacity); }
    // A draggable sticker takes the press to start moving and ends moving on the release;
    // any other sticker handles presses as a box does.
    bool mousePressed(bool pressed, const qorTransformVector& point) override;
    // Moves a sticker being dragged; otherwise only tracks hovering.
    bool mouseMoved(const qorTransformVector& point) override;
    // "color" is ignored; other names as for any object.
    void setPropertyValue(const std::string& name, const std::string& value) override;
};
