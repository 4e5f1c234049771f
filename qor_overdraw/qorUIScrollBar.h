// Scroll bars: a track with optional minus and plus buttons and either a bitmap cursor or a
// drawn thumb whose length shows the visible share of the content. Box objects keep theirs
// inside their rectangle; groups draw theirs outside their objects.
#pragma once

#include "qor_overdraw/qor_uirender.h"

#include <memory>
#include <string>

class qorLayerWidget;
class qorUIGroup;
class qorUIObjectRect;

// Range and visible ratio for content of `content` pixels shown in `visible` pixels:
// content longer than the view scrolls by the difference.
struct qorScrollExtent {
    int range = 0;
    float ratio = 1;
};
qorScrollExtent qorScrollRangeAndRatio(float content, float visible);

// Draws a bitmap widget of an element at a view point with the element's opacity.
void qorRenderWidgetAt(qorUIRender& element, const std::shared_ptr<qorLayerWidget>& widget, float x, float y);

class qorUIScrollBar : public qorUIRender {
public:
    qorUIScrollBar(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> owner, bool inObjectRect);
    ~qorUIScrollBar() override;

    void term() override;
    void updateProperties(xmlNodePtr node) override;
    void renderBase() override { renderScrollBar(); }
    bool mousePressed(bool down, qorViewPoint point) override;
    bool mouseMoved(qorViewPoint point) override;
    bool onClick(qorViewPoint point, bool down) override;
    bool contains(qorViewPoint point) override;
    bool isVisible() override;

    virtual void init() {}
    virtual void renderScrollBar();
    // A bar drawn as a box casts a shadow this many pixels past the box's right and bottom
    // edges: what lies there is covered as much as by the box.
    static constexpr float kBoxShadowSize = 2;
    float drawnShadowSize() const { return mBody == "box" ? kBoxShadowSize : 0; }
    virtual void startDragging();
    virtual void stopDragging();
    virtual bool isDragged();
    virtual bool isInObjectRect() { return mInObjectRect; }

    void updateRange();
    // Track, button and cursor places and the thumb rectangle for the current value.
    void layoutParts();
    void setTravelRangeRatio(float ratio);
    // The owner's entry: content of `content` pixels shown in `visible` pixels sets the
    // visible ratio; returns the scroll range in pixels.
    int setContentLength(float content, float visible);
    // The position as a fraction 0..1 of the maximum.
    float position() const;
    void updateActionWithChange();

    // Marks the group's active scroll bar (the object id, "" for none); the group toolkit
    // installs it so that a dragged bar keeps receiving moves outside its group.
    static void (*sSetActiveScrollbar)(qorUIGroup& group, const std::string& objectId);
    static int sUnnamedCounter;

    std::shared_ptr<qorUIObjectRect> mDrawingBox;
    qorRect mThumbRect;
    qorRect mTrackRect;
    qorVector4 mBorderColor{0.5f, 0.5f, 0.5f, 0.5f};
    qorVector4 mBodyColor{1, 1, 1, 1};
    qorVector4 mCursorColor{0.5f, 0.5f, 0.5f, 1};
    std::shared_ptr<qorLayerWidget> mCursor, mMinus, mPlus;
    std::string mChange;
    float mRange = 1000;
    float mMaximum = 1;
    float mValue = 0;
    float mTravel = 0;
    float mVisibleRatio = 1;
    bool mDragging = false;
    int mGrabOffset = 0;
    bool mVertical = false;
    float mBarThickness = 0;
    bool mRatioCrossed1 = false;
    bool mSticky = false;
    float mIncrementPerStep = 0;
    std::string mBody = "box";
    std::string mCursorName, mCursorDownName, mMinusName, mPlusName, mMinusDownName, mPlusDownName;
    bool mInObjectRect;

private:
    void computeTrack();
    float along(qorViewPoint p) const { return mVertical ? p.y : p.x; }
    float trackStart() const { return static_cast<float>(mVertical ? mTrackRect.top : mTrackRect.left); }
    float trackLength() const
    {
        return static_cast<float>(mVertical ? mTrackRect.bottom - mTrackRect.top : mTrackRect.right - mTrackRect.left);
    }
    bool inWidget(const std::shared_ptr<qorLayerWidget>& widget, qorViewPoint p) const;
    float mMinusX = 0, mMinusY = 0, mPlusX = 0, mPlusY = 0, mCursorX = 0, mCursorY = 0;
};

class qorUIScrollBarInRect : public qorUIScrollBar {
public:
    qorUIScrollBarInRect(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> owner)
        : qorUIScrollBar(std::move(master), std::move(owner), true)
    {}
    ~qorUIScrollBarInRect() override = default;
};

class qorUIScrollBarOutRect : public qorUIScrollBar {
public:
    qorUIScrollBarOutRect(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> owner)
        : qorUIScrollBar(std::move(master), std::move(owner), false)
    {}
    ~qorUIScrollBarOutRect() override = default;
};
