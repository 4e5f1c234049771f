// Box objects built around a title strip: the frame of a movable dialog (its background
// and title strip; subclasses draw the content) and a bare title strip as an object of
// its own.
#pragma once

#include "qor_overdraw/qorUIObjectRect.h"

class qorUITitleBar;

// A box object that carries a title strip: the strip fades with the box and ends with it.
class qorUIObjectTitled : public qorUIObjectRect {
public:
    qorUIObjectTitled(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> parent);
    ~qorUIObjectTitled() override;

    void term() override;
    void setOpacity(int opacity) override;
    bool onClick(const qorTransformVector&, bool) override { return false; }

    std::shared_ptr<qorUITitleBar> mTitleBar;
};

class qorUIObjectDialog : public qorUIObjectTitled {
public:
    using qorUIObjectTitled::qorUIObjectTitled;

    void onPaintOpenGLContext() override;
    bool mousePressed(bool pressed, const qorTransformVector& point) override;
    bool mouseMoved(const qorTransformVector& point) override;
    bool parseHeaderBox(xmlNodePtr node) override { return qorUIObjectRect::parseHeaderBox(node); }
    bool parseChildren(xmlNodePtr node) override;
    // Takes a "titleBar" child into the title strip (made on the first one).
    virtual bool checkAddTitleBar(xmlNodePtr node);
};

class qorUIObjectTitleBar : public qorUIObjectTitled {
public:
    using qorUIObjectTitled::qorUIObjectTitled;

    void onPaintOpenGLContext() override;
    bool mousePressed(bool pressed, const qorTransformVector& point) override;
    bool mouseMoved(const qorTransformVector& point) override;
    bool parseHeaderBox(xmlNodePtr node) override;
    // Every "titleBar" child makes a new title strip that replaces the previous one.
    bool parseChildren(xmlNodePtr node) override;

    // "ignoreMouseEvents": only a press on the minimize button is still taken.
    bool mIgnoreMouse = false;
};
