// Two small box objects: an animation drawn over an optional still base picture, and
// the flat toggle box filled in its "on" colour.
#pragma once

#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qor_uirender.h"

#include <memory>
#include <string>

// An animated image over an optional still picture ("baseImage"), for example a spinner
// over a background.
class qorUIObjectAnimation : public qorUIObjectRect {
public:
    using qorUIObjectRect::qorUIObjectRect;
    ~qorUIObjectAnimation() override;

    void term() override;
    void onPaintOpenGLContext() override;
    void setPropertyValue(const std::string& name, const std::string& value) override
    {
        qorUIObject::setPropertyValue(name, value);
    }
    std::string getPropertyValue(const std::string& name) override { return qorUIObject::getPropertyValue(name); }
    // Takes the box's animated image as the animation and makes the still picture of a
    // "baseImage" child.
    bool checkAddAnimatedImage(xmlNodePtr node) override;

    // The picture elements the object is made of: a still picture for "baseImage", the
    // box's animated image for "animatedImage" and the box's first image element.
    virtual std::shared_ptr<qorUIRender> makeBaseImage();
    virtual bool addAnimatedImageElement(xmlNodePtr node) { return qorUIObjectRect::checkAddAnimatedImage(node); }
    virtual std::shared_ptr<qorUIRender> firstImageElement();
    // Places the base picture in the rectangle and draws it.
    virtual void drawBaseImage(qorRect rect);

    std::shared_ptr<qorUIRender> mBaseImage;
    std::shared_ptr<qorUIRender> mAnimatedImage;
    bool mHasAnimation = false;
};

// A flat box always filled in its "on" colour with a dark grey border of one pixel; it
// runs the box object's actions when clicked.
class qorUIObjectModernToggle : public qorUIObjectRect {
public:
    using qorUIObjectRect::qorUIObjectRect;
    ~qorUIObjectModernToggle() override;

    void onPaintOpenGLContext() override;
    void onPaintTooltips() override {}
    void setPropertyValue(const std::string& name, const std::string& value) override
    {
        qorUIObject::setPropertyValue(name, value);
    }
    bool parseHeaderBox(xmlNodePtr node) override;

    qorVector4 mOnColor{1, 1, 1, 1};
    qorVector4 mOffColor{1, 1, 1, 1};
};
