// Scroll bars: layout of the track, value and thumb, drawing, presses, drags and the
// group's active-bar registration.
#include "qor_overdraw/qorUIScrollBar.h"

#include "qor_overdraw/qorLayerWidget.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qorUITerm.h"
#include "qor_overdraw/qor_uihelpers.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

// Turns presses and drags into a scroll value and draws the bar that shows it. updateProperties
// reads the description and creates the parts, updateRange derives the maximum and the thumb's
// travel from the track, and layoutParts turns the value into places for drawing. Mouse handling
// tests points against the places left by the last layout, so a bar has to be laid out before its
// buttons or thumb can be hit. Bars with a bitmap cursor move it along the full track, while the
// others move a drawn thumb over the travel left beside it. Value changes made by the mouse queue
// the change action.
qorScrollExtent qorScrollRangeAndRatio(float content, float visible)
{
    qorScrollExtent extent;
    const int c = static_cast<int>(content);
    if (c > visible) {
        extent.range = static_cast<int>(c - visible);
        extent.ratio = visible / (extent.range + visible);
    }
    return extent;
}

// The layer, viewport, position and opacity are all set before the paint call, which is what uses
// them. Cutting the coordinates to whole numbers keeps the bitmap on whole pixels. If the master
// finds no layer, the widget keeps the one it had.
void qorRenderWidgetAt(qorUIRender& element, const std::shared_ptr<qorLayerWidget>& widget, float x, float y)
{
    auto master = element.layerMaster();
    if (!widget || !master)
        return;
    if (auto layer = master->findUIObjects())
        widget->mLayer = layer;
    widget->mOwnViewport.mViewport = element.viewport()->mViewport;
    widget->setPos(qorTransformVector(std::trunc(x), std::trunc(y), false, false, master), false);
    widget->setOpacity(element.mOpacity);
    widget->onPaintOpenGLContext();
}

// Stays null until something installs it, so startDragging and stopDragging test it before
// calling.
void (*qorUIScrollBar::sSetActiveScrollbar)(qorUIGroup&, const std::string&) = nullptr;
int qorUIScrollBar::sUnnamedCounter = 100;

qorUIScrollBar::qorUIScrollBar(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> owner,
                               bool inObjectRect)
    : qorUIRender(master, std::move(owner)), mInObjectRect(inObjectRect)
{}

qorUIScrollBar::~qorUIScrollBar() { qorUIScrollBar::term(); }

// The destructor calls this too, so it may run after an explicit call; termParts empties the
// pointers, and a second run finds no parts to end.
void qorUIScrollBar::term()
{
    termParts(mDrawingBox, mCursor, mMinus, mPlus);
    qorUIRender::term();
}

void qorUIScrollBar::updateProperties(xmlNodePtr node)
{
    auto master = layerMaster();
    if (!node || !master)
        return;
    mId = stringProp(node, "id", "");
    qorRect parent = getParentBoxRect();
    mBox.init(node);
    updateBox(parent, true);
    const qorRect& r = mBox.mAbsolute;
    // The longer side sets the direction, and a square box counts as vertical.
    mVertical = !(r.right - r.left > r.bottom - r.top);
    mCursorName = stringProp(node, "cursor", "");
    mCursorDownName = stringProp(node, "cursorDown", "");
    mMinusName = stringProp(node, "minusButton", "");
    mPlusName = stringProp(node, "plusButton", "");
    mMinusDownName = stringProp(node, "minusButtonDown", "");
    mPlusDownName = stringProp(node, "plusButtonDown", "");
    setupButton(mCursorName, &mCursor);
    setupButton(mMinusName, &mMinus);
    setupButton(mPlusName, &mPlus);
    mBorderColor = {0.5f, 0.5f, 0.5f, 0.5f};
    mBodyColor = colorProp(node, "color", {1, 1, 1, 1});
    mCursorColor = {0.5f, 0.5f, 0.5f, 1};
    mIncrementPerStep = floatProp(node, "incrementPerStep", 0, 1);
    mRange = static_cast<float>(intProp(node, "range", 1000, 1));
    if (mRange == 0)
        mRange = 1;
    mChange = stringProp(node, "change", "");
    mBody = stringProp(node, "body", "box");
    const float across = static_cast<float>(mVertical ? r.right - r.left : r.bottom - r.top);
    // The bar can't be thicker than the box is across, which is also the default.
    mBarThickness = std::min(floatPropScaled(node, "barThickness", across, across), across);
    mDrawingBox = std::make_shared<qorUIObjectRect>(master, nullptr);
    mDrawingBox->mLayer = master->findUIObjects();
    mDrawingBox->setOpacity(mOpacity);
    // Comes last because it reads the cursor, button, range and thickness set above.
    updateRange();
}

void qorUIScrollBar::computeTrack()
{
    const qorRect& r = mBox.mAbsolute;
    // The space kept free at both ends: the minus button's width, or 20 without one, plus half the
    // cursor's width, since the cursor is centred on its track position. A horizontal bar from 0
    // to 200 with a button 16 wide and a cursor 10 wide gets a track from 21 to 179.
    float a = mMinus ? static_cast<float>(mMinus->width()) : 20.0f;
    if (mCursor)
        a += static_cast<float>(mCursor->width() / 2);
    const double t = mBarThickness;
    if (mVertical) {
        mTrackRect.top = r.top + a;
        mTrackRect.bottom = r.bottom - a;
        mTrackRect.left = r.left + (r.right - r.left - t) / 2;
        mTrackRect.right = mTrackRect.left + t;
    } else {
        mTrackRect.left = r.left + a;
        mTrackRect.right = r.right - a;
        mTrackRect.top = r.top + (r.bottom - r.top - t) / 2;
        mTrackRect.bottom = mTrackRect.top + t;
    }
}

void qorUIScrollBar::updateRange()
{
    computeTrack();
    // The position is saved as a fraction before mMaximum changes and applied again at the end, so
    // a resize or a new ratio keeps the relative place. Once the maximum is 0 the value is 0 as
    // well, and the old place is not restored later.
    const float p = mMaximum != 0 ? mValue / mMaximum : 0;
    if (mCursor) {
        mMaximum = mRange != 0 ? 1.0f : 0.0f;
    } else {
        // Travel is the part of the track the thumb doesn't fill: a track of 160 with a visible
        // ratio of 0.25 leaves 120 to move over and a thumb of 40.
        mTravel = std::trunc(std::trunc(trackLength()) * (1 - mVisibleRatio));
        // The maximum is a switch between 0 and 1, not a pixel count: it is 0 when the visible
        // ratio times the range is below 1, which pins the value at 0.
        mMaximum = static_cast<int>(mVisibleRatio * mRange) != 0 ? 1.0f : 0.0f;
    }
    mValue = p * mMaximum;
}

void qorUIScrollBar::setTravelRangeRatio(float ratio)
{
    if (mCursor)
        return;
    // Has to be worked out before mVisibleRatio is overwritten. It is true only when this call
    // moves to or from a ratio of 1: 1 to 0.5 sets it, 0.5 to 0.4 clears it.
    mRatioCrossed1 = ratio != mVisibleRatio && (ratio == 1 || mVisibleRatio == 1);
    mVisibleRatio = ratio;
    updateRange();
}

int qorUIScrollBar::setContentLength(float content, float visible)
{
    const qorScrollExtent extent = qorScrollRangeAndRatio(content, visible);
    setTravelRangeRatio(extent.ratio);
    return extent.range;
}

float qorUIScrollBar::position() const { return mMaximum != 0 ? std::clamp(mValue / mMaximum, 0.0f, 1.0f) : 0.0f; }

// Computes the places that drawing and hit tests share, so both agree on where a part is.
void qorUIScrollBar::layoutParts()
{
    // The owner may have resized the bar since the last layout: travel follows the track.
    updateRange();
    const qorRect& r = mBox.mAbsolute;
    const float rw = static_cast<float>(r.right - r.left), rh = static_cast<float>(r.bottom - r.top);
    if (mMinus) {
        const float w = static_cast<float>(mMinus->width()), h = static_cast<float>(mMinus->height());
        mMinusX = std::trunc(mVertical ? r.left + (rw - w) / 2 : r.left);
        mMinusY = std::trunc(mVertical ? r.top : r.top + (rh - h) / 2);
    }
    if (mPlus) {
        const float w = static_cast<float>(mPlus->width()), h = static_cast<float>(mPlus->height());
        mPlusX = std::trunc(mVertical ? r.left + (rw - w) / 2 : r.right - w);
        mPlusY = std::trunc(mVertical ? r.bottom - h : r.top + (rh - h) / 2);
    }
    const float q = position();
    const qorRect& t = mTrackRect;
    if (mCursor) {
        const int w = mCursor->width(), h = mCursor->height();
        const float tw = static_cast<float>(t.right - t.left), th = static_cast<float>(t.bottom - t.top);
        // The cursor's centre, not its edge, sits at the position along the track, so at 0 half of
        // it lies before the track's start.
        mCursorX = std::trunc(mVertical ? t.left + (tw - w) / 2 : t.left + q * tw - w / 2);
        mCursorY = std::trunc(mVertical ? t.top + q * th - h / 2 : t.top + (th - h) / 2);
        return;
    }
    const float thickness = std::trunc(static_cast<float>(mVertical ? t.right - t.left : t.bottom - t.top) - 4);
    // The thumb fills what travel leaves of the track, but is at least 10 long.
    const float length = std::max(std::trunc(trackLength() - mTravel), 10.0f);
    const float start = trackStart() + q * mTravel;
    if (mVertical) {
        const double left = t.left + (t.right - t.left - thickness) / 2;
        // Rectangle members go in the order top, left, bottom, right.
        mThumbRect = {start, left, start + length, left + thickness};
    } else {
        const double top = t.top + (t.bottom - t.top - thickness) / 2;
        mThumbRect = {top, start, top + thickness, start + length};
    }
}

void qorUIScrollBar::renderScrollBar()
{
    // A thumb bar whose content fits entirely is not drawn unless it is sticky; its layout is then
    // left as it was.
    if (!mCursor && mVisibleRatio == 1 && !mSticky)
        return;
    auto master = layerMaster();
    if (!master)
        return;
    // Resets the modelview matrix, so a transform set earlier does not affect this drawing.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    layoutParts();
    const float f = mOpacity / 255.0f;
    // With a line body the body colour also serves as the edge, both for the track's border and
    // around the thumb.
    qorVector4 fill = mBodyColor, edge = mBody == "line" ? mBodyColor : mBorderColor, thumb = mCursorColor;
    fill.w *= f;
    edge.w *= f;
    thumb.w *= f;
    if (mDrawingBox) {
        if (mBody == "box")
            mDrawingBox->renderBox(mBox.mAbsolute, fill, edge, 0.75f * fill.w, 0, kBoxShadowSize, 7);
        else
            mDrawingBox->renderBoxBorder(mTrackRect, edge, 0, mDrawingBox->mBorderWidth);
    }
    qorRenderWidgetAt(*this, mMinus, mMinusX, mMinusY);
    qorRenderWidgetAt(*this, mPlus, mPlusX, mPlusY);
    if (mCursor) {
        qorRenderWidgetAt(*this, mCursor, mCursorX, mCursorY);
        return;
    }
    qorUIObjectRect box(master, nullptr);
    box.mLayer = master->findUIObjects();
    box.setOpacity(mOpacity);
    box.renderBox(mThumbRect, thumb, edge, 0.75f * thumb.w, 0, 0, 7);
}

bool qorUIScrollBar::inWidget(const std::shared_ptr<qorLayerWidget>& widget, qorViewPoint p) const
{
    if (!widget)
        return false;
    // Any widget other than mMinus is taken to be the plus button. The far edges are excluded: a
    // button at 10 with width 16 is hit from 10 up to, but not at, 26.
    const float x = widget == mMinus ? mMinusX : mPlusX, y = widget == mMinus ? mMinusY : mPlusY;
    return x <= p.x && p.x < x + widget->width() && y <= p.y && p.y < y + widget->height();
}

bool qorUIScrollBar::mousePressed(bool down, qorViewPoint point)
{
    // While a drag is on, contains accepts every point, so a release away from the bar still
    // reaches onClick and ends the drag. onClick returns false for releases, so they queue no
    // change action.
    if (contains(point)) {
        if (onClick(point, down)) {
            updateActionWithChange();
            return true;
        }
        return false;
    }
    if (mCursor) {
        mCursor->setBitmapState(1);
        mCursor->setEndMoving();
    }
    mDragging = false;
    stopDragging();
    return false;
}

bool qorUIScrollBar::onClick(qorViewPoint point, bool down)
{
    if (!mEnabled)
        return false;
    // Without a configured increment a button press moves a twentieth of the maximum: 0.05 when
    // the maximum is 1.
    float s = mIncrementPerStep != 0 ? mIncrementPerStep : mMaximum / 20;
    if (s == 0)
        s = 1;
    if (mMinus) {
        if (down && inWidget(mMinus, point)) {
            mMinus->setBitmapState(2);
            mValue = std::max(0.0f, mValue - s);
            return true;
        }
        if (!down)
            mMinus->setBitmapState(1);
    }
    if (mPlus) {
        if (down && inWidget(mPlus, point)) {
            mPlus->setBitmapState(2);
            mValue = std::min(mValue + s, mMaximum);
            return true;
        }
        if (!down)
            mPlus->setBitmapState(1);
    }
    // A release ends the drag after the button bitmaps have been put back above.
    if (!down) {
        if (mCursor) {
            mCursor->setBitmapState(1);
            mCursor->setEndMoving();
        } else {
            mDragging = false;
        }
        stopDragging();
        return false;
    }
    const float c = along(point);
    if (mCursor) {
        const bool onCursor = mCursorX <= point.x && point.x < mCursorX + mCursor->width() && mCursorY <= point.y &&
                              point.y < mCursorY + mCursor->height();
        // A press off the cursor moves the value to that point, while a press on it leaves the
        // value alone. On a track from 20 to 180, a press at 60 gives (60 - 20) / 160, or 0.25 of
        // the maximum. The length test avoids dividing by zero.
        const float clamped = std::clamp(c, trackStart(), trackStart() + trackLength());
        if (!onCursor && trackLength() > 0)
            mValue = (clamped - trackStart()) / trackLength() * mMaximum;
        mCursor->setBitmapState(2);
        mCursor->setStartMoving(static_cast<int>(mVertical ? point.x : clamped),
                                static_cast<int>(mVertical ? clamped : point.y));
        startDragging();
        return true;
    }
    const qorRect& t = mThumbRect;
    if (t.left <= point.x && point.x < t.right && t.top <= point.y && point.y < t.bottom) {
        mDragging = true;
        // Remembers how far into the thumb it was grabbed, so that it doesn't jump to the pointer
        // on the first move.
        mGrabOffset = static_cast<int>(c - static_cast<float>(mVertical ? t.top : t.left));
        startDragging();
        return true;
    }
    float n = std::trunc(mMaximum / 5);
    if (n == 0)
        n = 1;
    // A press before the thumb lowers the value and any other press raises it, held between 0 and
    // mMaximum.
    const bool before = mVertical ? point.y < t.top : point.x < t.left;
    mValue = before ? std::max(0.0f, mValue - n) : std::min(mMaximum, mValue + n);
    return true;
}

// Acts only during a drag begun by onClick; otherwise it returns false and changes nothing.
bool qorUIScrollBar::mouseMoved(qorViewPoint point)
{
    auto master = layerMaster();
    if (!master)
        return false;
    const float c = along(point);
    if (mCursor) {
        if (!mCursor->isMoving())
            return false;
        if (trackLength() > 0)
            mValue =
                (std::clamp(c, trackStart(), trackStart() + trackLength()) - trackStart()) / trackLength() * mMaximum;
    } else {
        if (!mDragging)
            return false;
        // The grab offset is taken off to find where the thumb's start should be. With the track
        // starting at 20, a travel of 100 and an offset of 5, a move to 75 gives (75 - 5 - 20) /
        // 100, or 0.5 of the maximum. With no travel the value stays as it is.
        if (mTravel != 0)
            mValue = std::clamp((c - mGrabOffset - trackStart()) / mTravel * mMaximum, 0.0f, mMaximum);
    }
    master->setNeedsDisplay();
    updateActionWithChange();
    return true;
}

// Hands the action to the master's delayed actions instead of running it inside the mouse handler.
// An empty action queues nothing.
void qorUIScrollBar::updateActionWithChange()
{
    if (auto master = layerMaster(); master && !mChange.empty())
        master->addDelayedAction(mChange);
}

bool qorUIScrollBar::contains(qorViewPoint point)
{
    if (isDragged())
        return true;
    return qorUIRender::contains(point);
}

bool qorUIScrollBar::isVisible() { return mVisibleRatio != 1 || mSticky; }

// The two kinds of bar keep their drag state in different places: the cursor widget holds its own,
// a thumb bar uses mDragging.
bool qorUIScrollBar::isDragged() { return mCursor ? mCursor->isMoving() : mDragging; }

void qorUIScrollBar::startDragging()
{
    auto owner = mOwner.lock();
    auto group = owner ? owner->findGroup() : nullptr;
    if (!mInObjectRect || !group)
        return;
    // The active bar is registered by its owner's id, and an empty id means none, so an unnamed
    // owner is given one first. The counter is shared by all bars, which keeps generated names
    // distinct: namedObject100, then namedObject101.
    if (owner->mId.empty())
        owner->mId = "namedObject" + std::to_string(sUnnamedCounter++);
    if (sSetActiveScrollbar)
        sSetActiveScrollbar(*group, owner->mId);
}

// Clears the registration with an empty id. It also runs for releases and outside presses when no
// drag was on.
void qorUIScrollBar::stopDragging()
{
    auto owner = mOwner.lock();
    auto group = owner ? owner->findGroup() : nullptr;
    if (!mInObjectRect || !group)
        return;
    if (sSetActiveScrollbar)
        sSetActiveScrollbar(*group, "");
}
