// What is drawn on top of a view: points that convert between image and view
// coordinates, the overlay layers of a layer master and the items the layers draw.
#pragma once

#include "app/qorLayerMasterCore.h"
#include "foundation/qorGeometry.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class qorLayerMaster;
class qorLayerWidget;
class qorTooltip;

// 4 x 4 floats in OpenGL's column-major layout.
using qorMatrix4 = std::array<float, 16>;
constexpr qorMatrix4 kIdentityMatrix4 = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// A 2-D point that knows whether it is in image pixels (rotated with the view) or in
// window pixels (y downwards), converting with the transform of its master's last paint.
class qorTransformVector {
public:
    qorTransformVector() = default;
    qorTransformVector(float x, float y, bool isImage, bool rotated, std::weak_ptr<qorLayerMaster> master);
    qorTransformVector(qorVector2 point, bool isImage, bool rotated, std::weak_ptr<qorLayerMaster> master);

    void image2View();
    void view2Image();
    void rotate();
    void inverseRotate();
    void evalUnrotated(bool rotated);
    void project(const qorRect& rect);

    qorVector2 mPoint;
    bool mIsImage = true;
    qorVector2 mUnrotated;
    qorVector2 mProjected;
    std::weak_ptr<qorLayerMaster> mMaster;
};

// One overlay layer of a layer master; the UI-objects and annotations layers derive from it.
class qorLayer : public std::enable_shared_from_this<qorLayer> {
public:
    explicit qorLayer(std::weak_ptr<qorLayerMaster> master) : mMaster(std::move(master)) {}
    virtual ~qorLayer();

    virtual void setContainer(int64_t handle) { mContainer = handle; }
    virtual void containerMoved(int, int) {}
    virtual void containerResized(int, int) {}
    virtual void pulseEffect() {}
    virtual void containerPaint() {}
    virtual void containerClosed() {}
    virtual void containerHide() {}
    virtual void containerShow() {}
    virtual void containerMinimized() {}
    virtual void containerRestored() {}
    virtual void mouseMovedInClient(int, int) {}
    virtual void mouseClickedInClient(int, int) {}
    virtual bool isDraggingSomething() { return false; }
    virtual bool isEnabled() { return mEnabled; }
    virtual void setEnabled(bool enabled) { mEnabled = enabled; }
    virtual void receiveMessage(const std::string&, void*) {}
    virtual qorRect getContainerClientRect() { return getContainerRect(); }

    qorViewport& viewport();
    qorRect getContainerRect();
    bool isRenderingInTexture() const { return false; }

    static float sReverseZoom;

    std::weak_ptr<qorLayerMaster> mMaster;
    qorViewport mOwnViewport;
    int64_t mContainer = 0;
    bool mEnabled = false;
    std::string mName;
    qorVector2 mMousePosition;
    bool mMouseDown = false;
};

// The base of everything a layer draws. Positions are image points; the rectangle is in
// unrotated image coordinates with its top-left following the position.
class qorLayerItem : public std::enable_shared_from_this<qorLayerItem> {
public:
    explicit qorLayerItem(std::weak_ptr<qorLayerMaster> master);
    virtual ~qorLayerItem();

    virtual bool init() { return true; }
    virtual void term();
    virtual void setEnableDeleteIcon(bool enable);
    virtual bool initDeleteIcon();
    virtual std::string makeXmlNode();
    virtual bool setDefinition(const std::string&) { return true; }
    virtual int processMessages(const std::string&) { return 0; }
    virtual void show(bool visible) { mVisible = visible; }
    virtual void setOpacity(int opacity) { mOpacity = opacity; }
    virtual void setPos(float x, float y, bool repaint);
    virtual void setPos(const qorTransformVector& point, bool repaint);
    virtual void setParentPos(float, float, bool) { mParentPos = {}; }
    virtual void setSize(float width, float height, bool repaint);
    virtual void setRect(const qorRect& rect, bool repaint, bool rotated);
    virtual void setParentRect(const qorRect& rect) { mParentRect = rect; }
    virtual int x() { return static_cast<int>(mPosition.mPoint.x); }
    virtual int y() { return static_cast<int>(mPosition.mPoint.y); }
    virtual int desktopX() { return static_cast<int>(mPosition.mPoint.x + mParentPos.x); }
    virtual int desktopY() { return static_cast<int>(mPosition.mPoint.y + mParentPos.y); }
    virtual qorVector2 getDeleteIconPos() { return {float(mBoundingRect.right), float(mBoundingRect.top)}; }
    virtual qorVector2 getNumberIDPos() { return getDeleteIconPos(); }
    virtual void confirmMoved(float x, float y) { setPos(x, y, false); }
    virtual void setStartResizing(int x, int y);
    virtual void setResizing(int, int) {}
    virtual void setEndResizing() { mResizing = false; }
    virtual void setStartMoving(int x, int y);
    virtual void setMoving(int x, int y);
    virtual void setEndMoving() { mMoving = false; }
    virtual bool isMoving() { return mMoving; }
    virtual bool isResizing() { return mResizing; }
    virtual bool isPressed() { return false; }
    virtual void makeBoundingRect(bool) { mBoundingRect = mRect; }
    virtual bool contains(int, int, bool) { return false; }
    virtual bool contains(const qorTransformVector&, bool) { return false; }
    virtual bool isMouseOver() { return false; }
    virtual bool isMouseClick() { return false; }
    virtual void setMouseClickState() {}
    virtual void move() {}
    virtual void enableBlending(bool enable);
    virtual void onPaint(bool) {}
    virtual void onPaintOpenGLContext();
    virtual void setEnableLinkToScreenAchor(bool enable, float x, float y);
    virtual void repaint() { makeDirty(); }
    virtual void makeDirty();

    qorViewport& viewport();
    float renderScale() const;
    qorVector2 scaledHotSpot() const;
    qorRect scaledRect() const;
    float scaledNumber(float value) const { return value * renderScale(); }
    void setScaledLineWidth(float width);
    bool isRenderingInTexture() const { return false; }
    // Width of the number box for a markup's number, in pixels.
    static int numberBoxWidth(int number);

    std::string mType;
    std::weak_ptr<qorLayerMaster> mMaster;
    qorViewport mOwnViewport;
    std::weak_ptr<qorLayer> mLayer;
    bool mVisible = true;
    qorTransformVector mPosition;
    qorVector2 mParentPos;
    qorRect mRect;
    qorRect mParentRect;
    qorRect mBoundingRect;
    qorRect mViewBox;
    bool mMoving = false;
    int mDragStart[2] = {0, 0};
    int mDragOrigin[2] = {0, 0};
    int64_t mDeleteIconHoverTime = 0;
    qorVector2 mHotSpot;
    qorVector4 mColor{1, 1, 1, 1};
    std::shared_ptr<qorLayerWidget> mDeleteIcon;
    bool mEditable = true;
    bool mLinkToScreenAnchor = false;
    qorVector2 mScreenAnchorOffset;
    bool mJustCreated = false;
    bool mModified = false;
    bool mResizing = false;
    bool mShowResizeIndicators = false;
    qorVector2 mResizeAnchor;
    int mNumberID = 0;
    int mOpacity = 255;
    // The number box and tooltips are tooltip items, drawn once tooltips exist.
    std::shared_ptr<qorTooltip> mNumberBox;
    std::vector<std::shared_ptr<qorTooltip>> mTooltips;
};
