// What is drawn on top of a view: points that convert between image and view
// coordinates, the overlay layers of a layer master and the items the layers draw.
#pragma once

#include "app/runtime/qorLayerMasterCore.h"
#include "foundation/qorGeometry.h"

#include <libxml/tree.h>

#include <array>
#include <cstdint>
#include <functional>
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

// The pixel that holds a coordinate: its floor, held inside the integers (0 for a coordinate
// that is not a number).
int32_t pixelIndex(float coordinate);

// The stored (unrotated) image pixel drawn at the window pixel (x, y) by the master's last
// paint. The window pixel's middle is taken into the image: its corner lies on an edge of
// the image pixel it shows, and a turned picture puts that edge on the neighbour's side.
struct qorImagePixel {
    int32_t x = 0, y = 0;
    bool operator==(const qorImagePixel&) const = default;
};
qorImagePixel storedPixelAt(int x, int y, std::weak_ptr<qorLayerMaster> master);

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

    // Loads the regular, bold and Unicode fonts of `size` for drawText; the name is ignored:
    // the layer always draws in the toolkit's own faces.
    void setupFont(const std::string& name, int size);
    // Draws `text` with its top-left at (x, y) in view pixels, in the regular font of `size`;
    // nothing when that font is not loaded. `rect` is not used.
    void drawText(float x, float y, const qorRect& rect, const std::string& text, qorVector3 colour, float alpha,
                  int size);
    // The master paints into a texture (print, export) rather than the view.
    bool isRenderingInTexture() const;

    static float sReverseZoom;

    std::weak_ptr<qorLayerMaster> mMaster;
    qorViewport mOwnViewport;
    int64_t mContainer = 0;
    bool mEnabled = false;
    std::string mName;
    qorVector2 mMousePosition;
    bool mMouseDown = false;
};

class qorLayerItem;

// Tooltips are items of their own, built on top of the items; the tooltip toolkit fills
// these in (tests may replace them). Every call checks that its hook is installed.
struct qorTooltipHooks {
    std::function<void(qorTooltip&)> paint;
    std::function<void(qorTooltip&, bool)> show;
    std::function<void(qorTooltip&, bool)> setTemporaryShowState;
    std::function<void(qorTooltip&)> term;
    // Makes the number box of an item (a tooltip for it, font, colours, no wrapping).
    std::function<std::shared_ptr<qorTooltip>(qorLayerItem&)> makeNumberBox;
    // Gives the box its UI description, places it at the image point and paints it.
    std::function<void(qorTooltip&, const std::string&, const qorTransformVector&)> paintNumberBox;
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
    // A new "shape" element with the item's "type" and "color"; the caller owns it.
    virtual xmlNodePtr makeXmlNode();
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
    virtual void setPointerPos(int, int) {}
    virtual void setStartPoint(int, int) {}
    virtual void setEndPoint(int, int) {}
    virtual void setJustSelected() {}
    virtual void setJustUnselected() {}
    virtual void parentJustSelected() {}
    virtual void parentJustUnselected() {}
    virtual bool isMoving() { return mMoving; }
    virtual bool isResizing() { return mResizing; }
    virtual bool isPressed() { return false; }
    virtual bool customCursorEnabled() { return false; }
    virtual void manageResizingIndicators(int, int) {}
    virtual void renderResizing() {}
    virtual void makeBoundingRect(bool) { mBoundingRect = mRect; }
    virtual void drawBoundingBox() {}
    // A line between two view points (pixels from the viewport's top-left) over a shadow
    // one pixel lower that shades from colour1 to colour2.
    virtual void drawLine(qorVector2 from, qorVector2 to, float width, qorVector4 colour1, qorVector4 colour2);
    // Runs `draw`, whose drawLine calls keep their common GL state set from one line to the
    // next and leave it once at the end: the same pixels, in one GL batch rather than a
    // batch per line.
    void batchLines(const std::function<void()>& draw);
    virtual void setMouseOverState() {}
    virtual void setPreviousState() {}
    virtual void setMouseClickState() {}
    virtual void setMouseReleaseState() {}
    virtual bool contains(int, int, bool) { return false; }
    virtual bool contains(const qorTransformVector&, bool) { return false; }
    virtual bool isMouseOver() { return false; }
    virtual bool isMouseClick() { return false; }
    virtual void creationComplete() {}
    virtual void showTooltips(bool visible);
    virtual std::string prepareClipboardData() { return {}; }
    virtual void move() {}
    virtual void enableBlending(bool enable);
    virtual void renderIDnumber();
    virtual void onPaint(bool) {}
    virtual void onPaintOpenGLContext();
    virtual void linkToScreenAnchorPoint() {}
    virtual void setEnableLinkToScreenAchor(bool enable, float x, float y);
    virtual void repaint() { makeDirty(); }
    virtual void makeDirty();

    qorViewport& viewport();
    float renderScale() const;
    qorVector2 scaledHotSpot() const;
    qorRect scaledRect() const;
    float scaledNumber(float value) const { return value * renderScale(); }
    void setScaledLineWidth(float width);
    // The master paints into a texture (print, export): markups then draw their numbers.
    bool isRenderingInTexture() const;
    // Width of the number box for a markup's number, in pixels.
    static int numberBoxWidth(int number);
    // The number box's UI description for a number, and where it goes: below-left of the
    // bounding box's top-left corner, or at its right/bottom edge near the image's origin.
    std::string numberBoxDescription() const;
    qorTransformVector numberBoxPosition();

    static qorTooltipHooks sTooltipHooks;
    // Set while the markup layer draws into its picture cache: blending then accumulates
    // alpha as coverage, so that the picture holds premultiplied colour.
    static bool sPremultipliedBlending;

protected:
    void paintDeleteIcon();

private:
    // Inside batchLines: how deep, and whether a line left its GL state set.
    int mLineBatchDepth = 0;
    bool mLineBatchStateSet = false;

public:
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
    // Made by a drawing tool and not ended yet / put on the image by the user.
    bool mWaitingForPlacement = false;
    bool mPlaced = false;
    bool mResizing = false;
    bool mShowResizeIndicators = false;
    qorVector2 mResizeAnchor;
    int mNumberID = 0;
    int mOpacity = 255;
    // The number box and tooltips are tooltip items, drawn once tooltips exist.
    std::shared_ptr<qorTooltip> mNumberBox;
    std::vector<std::shared_ptr<qorTooltip>> mTooltips;
};
