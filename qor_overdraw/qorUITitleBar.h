// The title strip of a floating panel: a filled bar, an optional caption that can follow
// the image magnification, and at most one button at its right end (hide, minimize or
// maximize). Dragging the bar moves the owning object.
#pragma once

#include "qor_overdraw/qor_uirender.h"

#include <memory>
#include <string>

class qorLayerWidget;
class qorUIObjectRect;
class qorUITextField;

class qorUITitleBar : public qorUIRender {
public:
    qorUITitleBar(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> owner);
    ~qorUITitleBar() override;

    void term() override;
    void updateProperties(xmlNodePtr node) override;
    void renderBase() override { renderTitleBar(); }
    qorRect getRect() override { return mBox.mAbsolute; }
    void setOpacity(int opacity) override { mOpacity = opacity; }
    bool mousePressed(bool down, qorViewPoint point) override;
    bool mouseMoved(qorViewPoint point) override;
    bool onClick(qorViewPoint point, bool down) override;
    virtual void renderTitleBar();

    using qorUIRender::setupButton;
    // A bitmap widget of the button's size at the origin; with stateImages the name is a
    // base name completed by the state suffixes.
    bool setupButton(const std::string& imageName, const qorRect& buttonRect, std::shared_ptr<qorLayerWidget>& widget,
                     bool stateImages);
    void updateMagnificationText();
    bool minimizeButtonContains(qorViewPoint point);

    // The button's place at the right end of the bar, for the element rectangle.
    qorRect buttonRect() const;

    const int mMargin = 2;
    qorVector4 mBackgroundColor{1, 1, 1, 1};
    qorVector4 mBorderColor{1, 1, 1, 1};
    std::shared_ptr<qorUIObjectRect> mDrawingBox;
    std::shared_ptr<qorUITextField> mCaption;
    std::shared_ptr<qorLayerWidget> mHideWidget, mMinimizeWidget, mMaximizeWidget;
    std::string mUpdateType = "static";
    bool mHideButton = false, mMinimizeButton = false, mMaximizeButton = false;
    bool mDraggable = true;
    std::string mMaximizeAction;

private:
    bool widgetContains(const std::shared_ptr<qorLayerWidget>& widget, qorViewPoint point);
    // The enabled button's widget, created on first use; null while its picture is missing.
    std::shared_ptr<qorLayerWidget> shownButton(const qorRect& buttonRect);
};
