// Small render elements: the radio button of a radio control, the selectable colour
// swatch, the plain rectangle and the (optionally grabbable) separation line.
#pragma once

#include "qor_overdraw/qor_uirender.h"

#include <memory>
#include <string>
#include <vector>

class qorLayerWidget;
class qorUIObjectRect;
class qorUITextField;

class qorUIRadioButton : public qorUIRender {
public:
    qorUIRadioButton(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> owner);
    ~qorUIRadioButton() override;

    void term() override;
    bool updateBox(qorRect& parentRect, bool force) override;
    void updateProperties(xmlNodePtr node) override;
    void renderBase() override { renderRadioButton(); }
    void setOpacity(int opacity) override;
    bool mousePressed(bool down, qorViewPoint point) override;
    bool mouseMoved(qorViewPoint) override { return false; }
    bool onClick(qorViewPoint point, bool down) override;
    bool contains(qorViewPoint point) override { return qorUIRender::contains(point); }

    virtual void init() {}
    virtual void renderRadioButton();
    std::string getLabel();

    qorRect mIconRect;
    qorRect mLabelRect;
    std::shared_ptr<qorUITextField> mLabel;
    std::string mData;
    std::shared_ptr<qorLayerWidget> mIcon;
    qorVector4 mColor{1, 1, 1, 1};
    bool mSelected = false;
    std::string mOnIcon, mOffIcon;
};

// An element drawn through a box object of its own, made anew with each reading of its
// description and ended with the element.
class qorUIBoxRender : public qorUIRender {
public:
    qorUIBoxRender(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> owner);
    ~qorUIBoxRender() override;

    void term() override;
    virtual void init() {}

    std::shared_ptr<qorUIObjectRect> mDrawingBox;
};

class qorUIColorSwatch : public qorUIBoxRender {
public:
    using qorUIBoxRender::qorUIBoxRender;

    void updateProperties(xmlNodePtr node) override;
    void renderBase() override { renderColorSwatch(); }
    qorRect getRect() override { return mBox.mAbsolute; }
    bool mousePressed(bool down, qorViewPoint point) override;
    bool mouseMoved(qorViewPoint) override { return false; }
    bool onClick(qorViewPoint point, bool down) override;
    bool contains(qorViewPoint point) override { return qorUIRender::contains(point); }
    // "r%,g%,b%" of the colour, each × 100 truncated.
    std::string getOnClickParameter() override;

    // A description pass walks its "colorSwatch" children in order: the pool's swatch at
    // the counter is reused when there is one, else a new one is appended. The counter
    // moves on either way, so the caller can drop what the pass did not reach.
    static std::shared_ptr<qorUIColorSwatch> nextInPool(std::vector<std::shared_ptr<qorUIColorSwatch>>& pool,
                                                        int& counter, std::shared_ptr<qorLayerMaster> master,
                                                        std::shared_ptr<qorUIObject> owner);

    virtual void renderColorSwatch();
    virtual void setSelected(bool on) { mSelected = on; }
    virtual bool isSelected() { return mSelected; }

    qorVector4 mColor{1, 1, 1, 1};
    qorVector4 mBorderColor{0.5f, 0.5f, 0.5f, 1};
    float mCornerSize = 0;
    float mShadowSize = 0;
    bool mSelected = false;
    std::string mOnSelected;
};

class qorUIRectRender : public qorUIBoxRender {
public:
    using qorUIBoxRender::qorUIBoxRender;

    void updateProperties(xmlNodePtr node) override;
    void renderBase() override;

    qorVector4 mColor{1, 1, 1, 1};
    qorVector4 mBorderColor{1, 1, 1, 1};
    bool mHasBorder = false;
    float mShadowSize = 0;
};

class qorUISeparationLine : public qorUIBoxRender {
public:
    using qorUIBoxRender::qorUIBoxRender;

    void updateProperties(xmlNodePtr node) override;
    void renderBase() override;
    bool mousePressed(bool down, qorViewPoint point) override;
    bool mouseMoved(qorViewPoint point) override;
    bool onClick(qorViewPoint point, bool down) override;
    // The line reacts within 10 pixels of its rectangle, so that a thin line can be grabbed.
    bool contains(qorViewPoint point) override;

    bool isHorizontal() const;

    qorVector4 mColor{1, 1, 1, 1};
    qorVector4 mBorderColor{1, 1, 1, 1};
    bool mHasBorder = false;
    bool mGrabbable = false;
    float mShadowSize = 0;
    std::string mOnMoved;
    bool mDragging = false;
    bool mHovered = false;
    float mHandleX = 0, mHandleY = 0;
    // The smallest offsets of the line from the top and from the bottom of the panel it
    // resizes ("limitOffsetLow", "limitOffsetHigh"); kept for the owner.
    int mLimitLow = 0, mLimitHigh = 0;

private:
    void setHandle(qorViewPoint point);
};
