// The markup layer of an image view and its markups: a markup (`qorAnnotationNode`) groups
// any number of items - pins, densitometer points, rectangles, ovals, pencil strokes and
// measures - under one id, usually the id of the note it belongs to. The layer keeps the
// markups in the order they were made, the current markup, the pencil stroke being drawn
// and the settings for new items; it paints them, answers the operations by id that the
// notes and the viewer use, reports every markup event to the image that owns it, and
// writes and reads the markups' XML form.
#pragma once

#include "qor_overdraw/qorLayer.h"
#include "qor_overdraw/qorLayerWidget.h"

#include <libxml/tree.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class qorImg;
class QORImageViewGL;
class qorAnnotationNode;
class qorAnnotationsLayer;
class qorAnnotationPencil;
class qorMarkupPaintCache;

// One pencil stroke: its points in stored image coordinates.
using qorLine = std::vector<qorVector2>;

// ---- items ----

// The base of every markup item: tied to its markup, draws the highlight mask while the
// markup is highlighted.
class qorAnnotationBase : public qorLayerWidget {
public:
    qorAnnotationBase(std::weak_ptr<qorLayerMaster> master, const std::shared_ptr<qorAnnotationNode>& node);
    ~qorAnnotationBase() override;

    void term() override;
    void onPaintOpenGLContext() override;
    bool isSelectedForHighlight() const;
    virtual void setViewport(const qorRect& rect);
    // Writes depth 0.2 around the item, no colour; the kinds draw their own.
    virtual void onPaintOpenGLContextMask() {}

    // The markup layer that holds the item, through its master.
    std::shared_ptr<qorAnnotationsLayer> markupLayer() const;

    std::weak_ptr<qorAnnotationNode> mParentNode;
    float mAlpha = 1;
    bool mMouseOver = false;

protected:
    // A filled ellipse at depth 0.2 inscribed in the view rectangle grown by `margin`.
    void paintEllipseMask(float margin);
    // The pointer is over the item or not: the item repaints when that changed, and at
    // every press or release (`always`).
    void setPointerOver(bool over, bool always);
    // The item's read-out tooltip, made on first use: dark text in the regular 12-point face
    // on the background, in a grey border.
    std::shared_ptr<qorTooltip> readOutTooltip(const qorVector4& background);
};

// A pin: a picture set at one image point, tinted with the item colour raised by 15 %.
class qorAnnotationBitmap : public qorAnnotationBase {
public:
    qorAnnotationBitmap(std::weak_ptr<qorLayerMaster> master, const std::shared_ptr<qorAnnotationNode>& node);

    using qorLayerWidget::init;
    // `rect` of no size at the anchor (stored image coordinates); `base` completed by the
    // state suffixes.
    virtual bool init(const qorRect& rect, const std::string& base, const std::string& label, int value);
    xmlNodePtr makeXmlNode() override;
    void setMoving(int x, int y) override;
    void setMouseOverState() override;
    void setPreviousState() override;
    void onPaint(bool) override {}
    void onPaintOpenGLContext() override;
    void onPaintOpenGLContextMask() override;
    virtual void setPixelDataStringToTooltip() {}
    virtual void adjustTooltipPosition();

    std::string mLabel;
    int mValue = 0;
};

// A densitometer point: a pin whose tooltip shows the ink values of the image pixel under
// it and whose clipboard text lists them.
class qorAnnotationDensito : public qorAnnotationBitmap {
public:
    using qorAnnotationBitmap::qorAnnotationBitmap;
    void setPixelDataStringToTooltip() override;
    std::string prepareClipboardData() override;

    // The pixel read-out of the image pixel under the pin (for the tooltip or the
    // clipboard); nothing when there is no layer, handler or handler owner.
    std::optional<std::string> readOut(bool forTooltip);
};

// An item whose look follows the pointer over it: repainted as the pointer comes and goes,
// and at every press and release on it.
class qorAnnotationHover : public qorAnnotationBase {
public:
    using qorAnnotationBase::qorAnnotationBase;
    void setMouseOverState() override { setPointerOver(true, false); }
    void setPreviousState() override { setPointerOver(false, false); }
    void setMouseClickState() override { setPointerOver(true, true); }
    void setMouseReleaseState() override { setPointerOver(false, true); }
    bool isMouseOver() override { return mMouseOver; }
};

// A freehand drawing: strokes of stored image points, drawn in the item colour with the
// pencil picture following the pointer while the pen tool draws.
class qorAnnotationPencil : public qorAnnotationHover {
public:
    using qorAnnotationHover::qorAnnotationHover;
    using qorLayerWidget::init;
    xmlNodePtr makeXmlNode() override;
    // Only while the item is being moved do the strokes follow, by whole stored pixels.
    void setPos(const qorTransformVector& point, bool repaint) override;
    using qorLayerItem::setPos;
    void makeBoundingRect(bool unrotated) override;
    // Inside the box of all points: left and top edges in, right and bottom edges out.
    bool contains(int x, int y, bool exact) override;
    bool contains(const qorTransformVector& point, bool exact) override;
    void onPaintOpenGLContext() override;
    void onPaintOpenGLContextMask() override;
    virtual void showPencil(bool show) { mShowPencil = show; }
    virtual void newLine() { mLines.emplace_back(); }
    // A stroke released long enough ago ends the drawing of the pencil.
    virtual void checkReleased();
    // Counts moves to each side; the sixth in a row turns the cursor picture that way.
    void moveEffect(int dx);
    qorLine& currentLine();
    void addPoint(qorVector2 point) { currentLine().push_back(point); }
    // The strokes as separate GL lines, in view pixels relative to the viewport.
    void renderInViewport();

    std::vector<qorLine> mLines;
    float mLineThickness = 1;
    bool mShowPencil = false;
    bool mPressed = false;
    int64_t mReleaseTime = 0;
    int mRightMoves = 0;
    int mLeftMoves = 0;

private:
    // The segments of the last paint in device coordinates, kept to spare an allocation
    // each frame.
    std::vector<float> mSegmentVertices;
};

// A shape spanned by a start and an end point: rectangle, oval, measure. The corners are
// stored image points; the bounding rectangles follow them in displayed image and view
// coordinates.
class qorAnnotationShape : public qorAnnotationHover {
public:
    using qorAnnotationHover::qorAnnotationHover;
    using qorLayerWidget::init;
    // Start point (left, top), end point (right, bottom), stored image coordinates.
    virtual bool init(const qorRect& rect);
    xmlNodePtr makeXmlNode() override;
    void show(bool visible) override { mVisible = visible; }
    void setOpacity(int opacity) override { mOpacity = opacity; }
    // Moves both corners by the whole stored pixels the position moved.
    void setPos(const qorTransformVector& point, bool repaint) override;
    using qorLayerItem::setPos;
    void setResizing(int x, int y) override;
    void setPointerPos(int x, int y) override;
    void setStartPoint(int x, int y) override;
    void setEndPoint(int x, int y) override;
    bool isPressed() override { return mPressed; }
    // Which of the eight handles, if any, is under the pointer.
    void manageResizingIndicators(int x, int y) override;
    void renderResizing() override;
    // The rectangle spanned by the two points: stored coordinates (true) or displayed ones
    // (false, with its view form), and the pick margin.
    void makeBoundingRect(bool unrotated) override;
    // Orders the corners: start at the top-left, end at the bottom-right.
    void creationComplete() override;
    void move() override {}
    void onPaint(bool) override {}
    void repaint() override { onPaintOpenGLContext(); }
    bool contains(int x, int y, bool exact) override;
    // On the shape within its margin; the middle of a large shape is hollow.
    bool contains(const qorTransformVector& point, bool exact) override;
    void onPaintOpenGLContext() override;
    void onPaintOpenGLContextMask() override;
    // A measure shape rebuilds its read-out in the current measurement unit.
    virtual void setMeasureStringToTooltip() {}
    virtual bool isOval() const { return false; }

    // Handle directions mirrored across a vertical and a horizontal line; 0 for any other.
    static int flipX(int direction);
    static int flipY(int direction);

    qorTransformVector mStart;
    qorTransformVector mEnd;
    qorVector2 mPointerPos;
    float mLineThickness = 1;
    float mPickMargin = 0;
    float mHandleDirection = 0;
    bool mDrawing = false;
    bool mPressed = false;

protected:
    // The outline in the rectangle (view pixels relative to the viewport) and the drawing
    // crosshair.
    void renderInViewport(const qorRect& rect);
    // A closed ring of `radius` view pixels around the handle.
    void renderRing(float radius, qorVector4 colour, float width);
    // The view point of a stored image point, relative to the viewport.
    qorVector2 viewPoint(const qorTransformVector& stored);
    // A transparent quad at depth 0.2 over the view rectangle grown by `margin`.
    void paintRectMask(float margin);
};

class qorAnnotationRectangle : public qorAnnotationShape {
public:
    using qorAnnotationShape::qorAnnotationShape;
};

class qorAnnotationOval : public qorAnnotationShape {
public:
    using qorAnnotationShape::qorAnnotationShape;
    bool isOval() const override { return true; }
};

// A measure: in area mode the rectangle of its two points with the diagonal, reading out
// the diagonal's length and the area; in line mode a horizontal, vertical or 45-degree
// line with a cross at each end, reading out its length.
class qorAnnotationMeasure : public qorAnnotationShape {
public:
    using qorAnnotationShape::qorAnnotationShape;
    xmlNodePtr makeXmlNode() override;
    // Line mode along a direction: 0 diagonal, 1 horizontal, 2 vertical.
    void setLineMode(int direction);

    void setPos(const qorTransformVector& point, bool repaint) override;
    using qorLayerItem::setPos;
    qorVector2 getDeleteIconPos() override;
    qorVector2 getNumberIDPos() override { return getDeleteIconPos(); }
    // Moves the grabbed end (always the end point).
    void setResizing(int x, int y) override;
    // In line mode snaps the point to the line's direction.
    void setEndPoint(int x, int y) override;
    void setJustSelected() override;
    void setJustUnselected() override;
    void parentJustSelected() override { showTooltips(true); }
    void parentJustUnselected() override { showTooltips(false); }
    // An end under the pointer becomes the end point, the other the start.
    void manageResizingIndicators(int x, int y) override;
    bool contains(int x, int y, bool exact) override;
    bool contains(const qorTransformVector& point, bool exact) override;
    void creationComplete() override;
    std::string prepareClipboardData() override { return makeDataString(false, 0, 0); }
    void onPaintOpenGLContext() override;
    void onPaintOpenGLContextMask() override;

    void setMeasureStringToTooltip() override;
    virtual void adjustTooltipPosition();
    // Back to area mode a second after the Shift key was let go.
    virtual void checkReleasedConstraint();
    // The read-out: the tooltip's UI description (its box height grows with the rows) or
    // the clipboard's two lines. Empty when the layer master is gone.
    virtual std::string makeDataString(bool forTooltip, int boxWidth, int boxHeight);

    bool mLineMode = false;
    int mDirection = 0;
    int64_t mShiftTime = 0;

private:
    void renderMeasure(qorVector2 p, qorVector2 q);
};

// ---- markup ----

class qorAnnotationNode : public std::enable_shared_from_this<qorAnnotationNode> {
public:
    qorAnnotationNode(std::weak_ptr<qorLayerMaster> master, std::weak_ptr<qorLayer> layer);
    ~qorAnnotationNode();
    qorAnnotationNode(const qorAnnotationNode&) = delete;
    qorAnnotationNode& operator=(const qorAnnotationNode&) = delete;

    void destroyAnnotation(const std::shared_ptr<qorLayerItem>& item);
    void show(bool visible);
    void setSelected(bool select, bool highlight);
    // Puts the selected item's clipboard text, when it has one, on the clipboard.
    void writeToClipboard();

    // The "markup" element with a "shape" per item; the caller owns it.
    xmlNodePtr makeXmlNode();
    // The same as a document's text; with `shownOnly`, of the items the layer draws (a shape
    // a tool made and the user has not put down yet left out). Empty when it cannot be made.
    std::string makeXmlText(bool shownOnly);
    // Keeps a copy of the element without its "shape" children.
    void storeOriginalNode(xmlNodePtr element);
    // Merges the element's attributes and other children into the kept copy.
    void updateOriginalNode(xmlNodePtr element);

    std::weak_ptr<qorLayerMaster> mMaster;
    std::weak_ptr<qorLayer> mLayer;
    std::vector<std::shared_ptr<qorAnnotationBase>> mItems;
    std::weak_ptr<qorLayerItem> mSelectedItem;
    std::string mID;
    std::string mOwnerID;
    std::string mCreated;
    std::string mModified;
    xmlNodePtr mOriginalNode = nullptr;
    bool mEditingEnabled = false;
    bool mHighlighted = false;
};

// ---- layer ----

class qorAnnotationsLayer : public qorLayer {
public:
    explicit qorAnnotationsLayer(std::weak_ptr<qorLayerMaster> master);
    ~qorAnnotationsLayer() override;

    void containerPaint() override;
    void containerClosed() override { destroyAnnotations(); }
    bool isDraggingSomething() override;

    // Mouse input in image coordinates (a point, or displayed image pixels); true when the
    // layer took it. With a tool these draw the item the layer master prepared; without
    // one they select, move, resize and delete items (qorAnnotationsMouse.cpp).
    virtual bool mouseMoved(const qorTransformVector& point);
    virtual bool mousePressed(bool pressed, const qorTransformVector& point);
    virtual bool mousePressed(bool pressed, int x, int y);
    // Whether a press with no tool at the point would grab, or delete with its icon, an item
    // of the markup `id` while that markup is open for editing. Changes nothing.
    bool pressTakesMarkup(const std::string& id, const qorTransformVector& point);

    std::shared_ptr<qorLayerItem> selectedAnnotation();
    void selectAnnotation(const std::shared_ptr<qorLayerItem>& item);
    // Reports an event of the markup to the image's handler, and on standard error.
    bool sendEventNotification(const std::shared_ptr<qorAnnotationNode>& node, const std::string& type);
    void endPencilDrawing();
    void destroyAnnotations();

    // The first markup whose owner id, or else id, is the text.
    std::shared_ptr<qorAnnotationNode> getMarkupByID(const std::string& id);
    void destroyAnnotationNode(const std::shared_ptr<qorAnnotationNode>& node);
    void showMarkupWithID(const std::string& id, bool show);
    bool deleteMarkupWithID(const std::string& id);
    // The first item's bounding rectangle in displayed image coordinates; -1 four times
    // when there is no such markup or it has no items.
    qorRect getMarkupRectWithID(const std::string& id);
    void unselectAllMarkups();
    void selectMarkupWithID(const std::string& id, bool select, bool highlight);
    void setEnableMarkupEditing(const std::string& id, bool enable);
    bool hasHighlights();

    // Creation.
    bool createAnnotationNode(const std::optional<std::string>& id);
    std::shared_ptr<qorLayerItem> createAnnotation(const std::string& type, const qorRect& rect);
    std::string generateID();
    static std::string getDate();

    // Stored form.
    void importMarkupsFromXML(const std::string& xml, const std::optional<std::string>& id = std::nullopt);
    void readMarkupNodes(xmlNodePtr first, bool update);
    void readMarkupNode(xmlNodePtr element, bool update);
    void readShapeNodes(xmlNodePtr first);
    void readPenShapeNode(xmlNodePtr element);

    std::vector<std::shared_ptr<qorAnnotationNode>> mNodes;
    std::weak_ptr<qorAnnotationNode> mCurrentNode;
    std::shared_ptr<qorAnnotationPencil> mPencilInProgress;
    std::string mToolType; // empty when no tool is drawing
    qorVector3 mDrawColor{1, 0, 0};
    float mDrawLineThickness = 1;
    std::string mDrawOwnerID;

    // Image-item hooks: the read-out of the pixel under a view point and the clipboard
    // (owner: the image's GL view), and the markup events (owner: the image item). Each
    // owner is held weakly; a hook is used only while it is set and its owner lives.
    using PixelDataFunction = std::function<std::string(std::shared_ptr<QORImageViewGL>, int, int, bool)>;
    using ClipboardFunction = std::function<void(std::shared_ptr<QORImageViewGL>, const std::string&)>;
    using MarkupEventFunction = std::function<void(std::shared_ptr<qorImg>, const std::string&, const std::string&)>;
    PixelDataFunction mPixelDataHook;
    std::weak_ptr<QORImageViewGL> mPixelDataHookOwner;
    ClipboardFunction mClipboardHook;
    std::weak_ptr<QORImageViewGL> mClipboardHookOwner;
    MarkupEventFunction mMarkupEventHook;
    std::weak_ptr<qorImg> mMarkupEventHookOwner;
    // The read-out for a view point; nothing without a hook or its owner.
    std::optional<std::string> pixelData(int x, int y, bool forTooltip);
    std::string pixelDataString(int x, int y, bool forTooltip) { return pixelData(x, y, forTooltip).value_or(""); }
    // False, and nothing done, without a hook or its owner.
    bool writeToClipboard(const std::string& text);
    bool notifyMarkupEvent(const std::string& markupID, const std::string& event);
    // (end of image-item hooks)

    // The pictures of the line-only items, blended over each paint (qorMarkupPaintCache.h).
    qorMarkupPaintCache& paintCache();

private:
    std::unique_ptr<qorMarkupPaintCache> mPaintCache;
    // What a press with no tool takes: the first shown item under the pointer, or whose
    // delete icon is (`deletes`), in markup and item order; nothing when there is none.
    struct Pick {
        std::shared_ptr<qorAnnotationNode> node;
        std::shared_ptr<qorAnnotationBase> item;
        bool deletes = false;
    };
    Pick pickAt(const qorTransformVector& point);
    // Copies the current markup's editing switch to its items and keeps the pointer.
    void beginMouseEvent(const qorTransformVector& point);
    // Grabs the first shown item under the pointer, or deletes the item whose delete icon
    // is under it.
    bool hitTest(const qorTransformVector& point);
    // Deletes the first shown, editable item but `drawn` whose delete icon is under the
    // pointer; false when there is none.
    bool pressDeleteIcon(const qorTransformVector& point, const std::shared_ptr<qorLayerItem>& drawn);
    // The icon shown pressed, the item reported "deleted" and removed from its markup.
    void deleteWithIcon(const std::shared_ptr<qorAnnotationNode>& node, const std::shared_ptr<qorAnnotationBase>& item);
};
