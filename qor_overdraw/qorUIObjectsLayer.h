// The layer of UI groups and objects as the layer master routes input to it: points in
// view coordinates; true when the layer took the event. The UI-objects toolkit fills it in.
#pragma once

#include "qor_overdraw/qorLayer.h"

class qorUIObjectsLayer : public qorLayer {
public:
    using qorLayer::qorLayer;
    virtual bool mouseMoved(const qorTransformVector&) { return false; }
    virtual bool mousePressed(bool, const qorTransformVector&) { return false; }
    virtual bool mouseRightPressed(bool, const qorTransformVector&) { return false; }
};
