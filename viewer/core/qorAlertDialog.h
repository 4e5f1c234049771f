// The group and object types of the viewer's alerts: the dialog group "alertDialog" and
// the box with a title bar "titledObject", with the factories that the UI-objects layer
// calls for them.
#pragma once

#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectRect.h"

#include <memory>

class qorUITitleBar;

// A dialog group that is modal: while it is open, every press of either button and every
// move inside its box (the whole view) stays with it, so nothing under the alert answers
// the mouse (no context menu opens, no image pans, no read-out follows the pointer).
class qorAlertDialog : public qorUIGroupDialog {
public:
    explicit qorAlertDialog(const std::shared_ptr<qorLayerMaster>& master) : qorUIGroupDialog(master) {}
    ~qorAlertDialog() override;

    bool mousePressed(bool pressed, const qorTransformVector& point) override;
    bool mouseRightPressed(bool pressed, const qorTransformVector& point) override;
    bool mouseMoved(const qorTransformVector& point) override;

private:
    // Whether the point lies in the box that takes all input while the alert is open.
    bool covers(const qorTransformVector& point);
};

// A box object whose description may carry a title bar ("titleBar" element), drawn over
// the box and given the pointer first.
class qorUIObjectTitle : public qorUIObjectRect {
public:
    qorUIObjectTitle(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> parent);
    ~qorUIObjectTitle() override;

    void term() override;
    bool parseChildren(xmlNodePtr node) override;
    void onPaintOpenGLContextBase() override;
    void setOpacity(int opacity) override;
    bool mousePressed(bool pressed, const qorTransformVector& point) override;
    bool mouseMoved(const qorTransformVector& point) override;

    const std::shared_ptr<qorUITitleBar>& titleBar() const { return mTitleBar; }

private:
    std::shared_ptr<qorUITitleBar> mTitleBar;
};

std::shared_ptr<qorUIGroup> createAlertDialog(std::shared_ptr<qorLayerMaster> master);
std::shared_ptr<qorUIObject> createTitledObject(std::shared_ptr<qorLayerMaster> master,
                                                std::shared_ptr<qorUIObject> parent);
