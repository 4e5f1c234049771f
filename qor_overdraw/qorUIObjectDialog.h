// Box objects built around a title strip: the frame of a movable dialog (its background
// and title strip; subclasses draw the content) and a bare title strip as an object of
// its own.
#pragma once

#include "qor_overdraw/qorUIObjectRect.h"

class qorUITitleBar;

class qorUIObjectDialog : public qorUIObjectRect {
public:
    qorUIObjectDialog(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> parent);
    ~qorUIObjectDialog() override;

    void term() override;
    void setOpacity(int opacity) override;
    void onPaintOpenGLContext() override;
    bool onClick(const qorTransformVector&, bool) override { return false; }
    bool mousePressed(bool pressed, const qorTransformVector& point) override;
    bool mouseMoved(const qorTransformVector& point) override;
    bool parseHeaderBox(xmlNodePtr node) override { return qorUIObjectRect::parseHeaderBox(node); }
    bool parseChildren(xmlNodePtr node) override;
    // Takes a "titleBar" child into the title strip (made on the first one).
    virtual bool checkAddTitleBar(xmlNodePtr node);

    std::shared_ptr<qorUITitleBar> mTitleBar;
};

class qorUIObjectTitleBar : public qorUIObjectRect {
public:
    qorUIObjectTitleBar(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> parent);
    ~qorUIObjectTitleBar() override;

    void term() override;
    void setOpacity(int opacity) override;
    void onPaintOpenGLContext() override;
    bool onClick(const qorTransformVector&, bool) override { return false; }
    bool mousePressed(bool pressed, const qorTransformVector& point) override;
    bool mouseMoved(const qorTransformVector& point) override;
    bool parseHeaderBox(xmlNodePtr node) override;
    // Every "titleBar" child makes a new title strip that replaces the previous one.
    bool parseChildren(xmlNodePtr node) override;

    std::shared_ptr<qorUITitleBar> mTitleBar;
    // "ignoreMouseEvents": only a press on the minimize button is still taken.
    bool mIgnoreMouse = false;
};
