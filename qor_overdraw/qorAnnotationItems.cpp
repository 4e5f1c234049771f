// The markup items: the base with its highlight mask, the pin and the densitometer point,
// and the pencil. The two-corner shapes are in qorAnnotationShapes.cpp.
#define GL_GLEXT_PROTOTYPES 1
#include "qor_overdraw/qorAnnotationsLayer.h"

#include "qor_overdraw/qorAnnotationPaint.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorOSBitmapX11.h"
#include "qor_overdraw/qorTooltip.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>

using Ndc = qorAnnotationNdc;

// ---- base ----

qorAnnotationBase::qorAnnotationBase(std::weak_ptr<qorLayerMaster> master,
                                     const std::shared_ptr<qorAnnotationNode>& node)
    : qorLayerWidget(std::move(master)), mParentNode(node)
{}

qorAnnotationBase::~qorAnnotationBase() { mParentNode.reset(); }

void qorAnnotationBase::term()
{
    mParentNode.reset();
    qorLayerWidget::term();
}

// Repeated pointer events with the same state cause no repaint, unless `always` asks for one.
void qorAnnotationBase::setPointerOver(bool over, bool always)
{
    if (!always && mMouseOver == over)
        return;
    mMouseOver = over;
    makeDirty();
}

// The tooltip is made on first use and kept. Its background is taken from the call that makes it;
// later calls get the existing tooltip with its colours unchanged.
std::shared_ptr<qorTooltip> qorAnnotationBase::readOutTooltip(const qorVector4& background)
{
    std::shared_ptr<qorTooltip> tooltip = mTooltips.empty() ? nullptr : mTooltips.front();
    if (!tooltip) {
        tooltip = std::make_shared<qorTooltip>(mMaster);
        mTooltips.push_back(tooltip);
        // shared_from_this needs the item to be owned by a shared pointer already, so this cannot
        // run from a constructor.
        tooltip->init(shared_from_this(), qorRect{}, true);
        tooltip->setupFont("arial.ttf", 12);
        tooltip->mColor = background;
        tooltip->mTextColor = {0.1f, 0.1f, 0.1f};
        tooltip->mBorderColor = {0.6f, 0.6f, 0.6f};
    }
    return tooltip;
}

bool qorAnnotationBase::isSelectedForHighlight() const
{
    auto node = mParentNode.lock();
    return node && node->mHighlighted;
}

void qorAnnotationBase::setViewport(const qorRect& rect) { viewport().setViewport(rect); }

std::shared_ptr<qorAnnotationsLayer> qorAnnotationBase::markupLayer() const
{
    auto master = mMaster.lock();
    return master ? master->findAnnotations() : nullptr;
}

// Derived items call this before drawing themselves: it lays down the highlight mask and may
// change mAlpha and mMouseOver, which their own drawing then reads.
void qorAnnotationBase::onPaintOpenGLContext()
{
    if (isSelectedForHighlight()) {
        // The mask's result is the depth it writes, so depth writes have to be on whatever state
        // the previous drawer left.
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_LESS);
        glEnable(GL_DEPTH_TEST);
        onPaintOpenGLContextMask();
        // While the depth test is off GL writes no depth either, so the item drawn next does not
        // alter the mask.
        glDisable(GL_DEPTH_TEST);
        mAlpha = 1;
    }
    // Printed items show their own colour.
    if (sRendering4Print) {
        mAlpha = 1;
        // Otherwise an item under the pointer would be printed in its mouse-over look.
        mMouseOver = false;
    }
}

void qorAnnotationBase::paintEllipseMask(float margin)
{
    // Refreshes mViewBox, from which the ellipse is built; the item may have moved since it was
    // last computed.
    makeBoundingRect(false);
    qorViewport& port = viewport();
    const qorRect vp = port.mViewport;
    // Edges become relative to the viewport's corner, as the conversion below works from the
    // viewport's own width and height. The margin counts on both sides: a view box 26 wide with a
    // margin of 20 gives an ellipse 66 wide.
    const float left = float(mViewBox.left - vp.left) - margin, right = float(mViewBox.right - vp.left) + margin;
    const float top = float(mViewBox.top - vp.top) - margin, bottom = float(mViewBox.bottom - vp.top) + margin;
    enableBlending(true);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    setViewport(vp);
    const float width = right - left, height = bottom - top;
    const Ndc ndc{float(vp.right - vp.left), float(vp.bottom - vp.top)};
    if (width != 0 && height != 0 && ndc.w > 0 && ndc.h > 0) {
        const float cx = left + width / 2, cy = top + height / 2;
        // Zero alpha with blending on: the shape is there for its depth of 0.2, not for its
        // colour.
        glColor4f(0, 0, 0, 0);
        glBegin(GL_TRIANGLE_FAN);
        glVertex3f(ndc.x(cx), ndc.y(cy + 1), 0.2f);
        // 361 rim points in steps of one degree; the last falls on the first again and closes the
        // fan.
        for (int degree = 0; degree <= 360; ++degree) {
            const float a = float(degree) * 3.14159265f / 180;
            glVertex3f(ndc.x(cx + std::sin(a) * width / 2), ndc.y(cy + std::cos(a) * height / 2), 0.2f);
        }
        glEnd();
    }
    enableBlending(false);
}

// ---- pin ----

qorAnnotationBitmap::qorAnnotationBitmap(std::weak_ptr<qorLayerMaster> master,
                                         const std::shared_ptr<qorAnnotationNode>& node)
    : qorAnnotationBase(std::move(master), node)
{
    mBrightness = 1.15f;
}

bool qorAnnotationBitmap::init(const qorRect& rect, const std::string& base, const std::string& label, int value)
{
    // On failure the label and value are left as they were.
    if (!qorLayerWidget::init(rect, base, true, 0))
        return false;
    mLabel = label;
    mValue = value;
    setOpacity(255);
    return true;
}

void qorAnnotationBitmap::setMoving(int x, int y)
{
    // The position is handed on first, so that the tooltip text is made after the move.
    qorLayerItem::setMoving(x, y);
    setPixelDataStringToTooltip();
    showTooltips(true);
}

void qorAnnotationBitmap::setMouseOverState()
{
    qorLayerWidget::setMouseOverState();
    setPixelDataStringToTooltip();
    showTooltips(true);
}

void qorAnnotationBitmap::setPreviousState()
{
    setBitmapState(mPreviousState);
    showTooltips(false);
}

void qorAnnotationBitmap::adjustTooltipPosition()
{
    if (!mTooltips.empty() && mTooltips.front())
        mTooltips.front()->mPosition = mPosition;
}

void qorAnnotationBitmap::onPaintOpenGLContextMask() { paintEllipseMask(20); }

void qorAnnotationBitmap::onPaintOpenGLContext()
{
    // A hidden item returns before the base class paints, so it leaves no highlight mask either.
    if (!mVisible)
        return;
    qorAnnotationBase::onPaintOpenGLContext();
    adjustTooltipPosition();
    const int opacity = mOpacity;
    // Drawing takes its opacity from mAlpha, read after the base call because that may have raised
    // it to 1. An alpha of 0.5 gives 127, the fraction being cut off. The stored opacity is put
    // back afterwards.
    mOpacity = static_cast<int>(mAlpha * 255);
    qorLayerWidget::onPaintOpenGLContext();
    mOpacity = opacity;
    if (isRenderingInTexture())
        renderIDnumber();
}

// ---- densitometer point ----

std::optional<std::string> qorAnnotationDensito::readOut(bool forTooltip)
{
    // Without a layer there is no value at all, which callers can tell from an empty text.
    auto layer = markupLayer();
    if (!layer)
        return std::nullopt;
    // The handler takes view points. The centre of the stored pixel under the pin, taken
    // to the view, comes back to that pixel at any zoom, scroll position and rotation.
    const qorVector2 centre{std::floor(mPosition.mUnrotated.x) + 0.5f, std::floor(mPosition.mUnrotated.y) + 0.5f};
    // A pin at 12.7 is read at 12.5, the middle of pixel 12. Rounding in the trip to the view and
    // back then has half a pixel of room on either side.
    qorTransformVector point(centre, true, false, mMaster);
    point.image2View();
    return layer->pixelData(pixelIndex(point.mPoint.x), pixelIndex(point.mPoint.y), forTooltip);
}

void qorAnnotationDensito::setPixelDataStringToTooltip()
{
    const auto text = readOut(true);
    // With no layer the tooltip keeps its last text, and none is created.
    if (!text)
        return;
    readOutTooltip({1, 1, 1, 1})->setText(*text);
}

std::string qorAnnotationDensito::prepareClipboardData() { return readOut(false).value_or(""); }

// ---- pencil ----

qorLine& qorAnnotationPencil::currentLine()
{
    // An empty pencil gets its first stroke here, so the caller can append points without
    // checking.
    if (mLines.empty())
        mLines.emplace_back();
    return mLines.back();
}

// Builds two boxes in one pass over the points: mBoundingRect in image coordinates, rotated or not
// as asked, and mViewBox in view coordinates. Line thickness is not included.
void qorAnnotationPencil::makeBoundingRect(bool unrotated)
{
    bool any = false;
    qorRect box{0, 0, 0, 0};
    qorRect view{0, 0, 0, 0};
    for (const auto& line : mLines)
        for (const auto& p : line) {
            qorTransformVector point(p, true, false, mMaster);
            // Has to be read before image2View, which replaces mPoint with the view position.
            const qorVector2 image = unrotated ? point.mUnrotated : point.mPoint;
            point.image2View();
            if (!any) {
                // The first point seeds both boxes, in the order top, left, bottom, right.
                // Starting from the zero boxes would stretch them to the origin: strokes from 50
                // to 80 would give 0 to 80.
                box = {image.y, image.x, image.y, image.x};
                view = {point.mPoint.y, point.mPoint.x, point.mPoint.y, point.mPoint.x};
                any = true;
                continue;
            }
            box = {std::min<double>(box.top, image.y), std::min<double>(box.left, image.x),
                   std::max<double>(box.bottom, image.y), std::max<double>(box.right, image.x)};
            view = {std::min<double>(view.top, point.mPoint.y), std::min<double>(view.left, point.mPoint.x),
                    std::max<double>(view.bottom, point.mPoint.y), std::max<double>(view.right, point.mPoint.x)};
        }
    if (!any) {
        // No points: an empty box at the image origin, which nothing is inside.
        qorTransformVector origin(0, 0, true, false, mMaster);
        origin.image2View();
        view = {origin.mPoint.y, origin.mPoint.x, origin.mPoint.y, origin.mPoint.x};
    }
    mBoundingRect = box;
    mViewBox = view;
}

void qorAnnotationPencil::onPaintOpenGLContextMask() { paintEllipseMask(30); }

void qorAnnotationPencil::setPos(const qorTransformVector& point, bool repaint)
{
    if (!mMoving) {
        qorLayerItem::setPos(point, repaint);
        return;
    }
    // Whole stored pixels only: a drag by a fraction of a pixel leaves the strokes.
    const float dx = std::trunc(point.mUnrotated.x - mPosition.mUnrotated.x);
    // The shift is measured against the old mPosition, so it has to be taken before the next line
    // replaces that. Truncation goes toward zero both ways: a move of 2.7 shifts the strokes by 2,
    // one of -2.7 by -2.
    const float dy = std::trunc(point.mUnrotated.y - mPosition.mUnrotated.y);
    mPosition = point;
    for (auto& line : mLines)
        for (auto& p : line)
            p = {p.x + dx, p.y + dy};
    // The points have changed, so both boxes are stale until rebuilt.
    makeBoundingRect(false);
    if (auto master = mMaster.lock())
        master->setNeedsDisplay();
}

bool qorAnnotationPencil::contains(int x, int y, bool exact)
{
    return contains(qorTransformVector(float(x), float(y), true, true, mMaster), exact);
}

// Tests the box around all strokes, not the strokes themselves, so a point in the gap between two
// strokes counts as inside.
bool qorAnnotationPencil::contains(const qorTransformVector& point, bool)
{
    // An earlier call may have left the box in unrotated coordinates, while the comparison uses
    // mPoint.
    makeBoundingRect(false);
    const double x = point.mPoint.x, y = point.mPoint.y;
    // The right and bottom edges are outside: a box from 10 to 20 holds 10 but not 20, and an
    // empty box holds nothing.
    return x >= mBoundingRect.left && x < mBoundingRect.right && y >= mBoundingRect.top && y < mBoundingRect.bottom;
}

// Turns the picture only after a steady run in one direction, so that a trembling hand does not
// flip it. The first five moves to the right only count up; the sixth finds the counter at 5 and
// sets mMirrored. A move the other way, or one with no horizontal part, starts the count again.
void qorAnnotationPencil::moveEffect(int dx)
{
    if (dx > 0) {
        mLeftMoves = 0;
        if (mRightMoves >= 5)
            mMirrored = true;
        ++mRightMoves;
    } else if (dx < 0) {
        mRightMoves = 0;
        if (mLeftMoves >= 5)
            mMirrored = false;
        ++mLeftMoves;
    } else {
        mRightMoves = 0;
        mLeftMoves = 0;
    }
}

// Ends the drawing once the release is at least 31 ms old, so it has to be called repeatedly. A
// release at 1000 ms is served by the first call from 1031 ms on. A zero mReleaseTime means that
// no release is waiting, and while the pencil is pressed again nothing ends.
void qorAnnotationPencil::checkReleased()
{
    if (mPressed || mReleaseTime == 0)
        return;
    if (getTimeInMilliseconds() - mReleaseTime < 31)
        return;
    if (auto layer = markupLayer()) {
        auto node = layer->mCurrentNode.lock();
        // Completion is reported only while this pencil is still the selected markup; the layer's
        // drawing mode ends either way.
        if (node && layer->selectedAnnotation().get() == this)
            layer->sendEventNotification(node, "creationComplete");
        layer->endPencilDrawing();
    }
    // Cleared even when the layer is gone, so one release is handled once.
    mReleaseTime = 0;
}

void qorAnnotationPencil::renderInViewport()
{
    const qorRect vp = viewport().mViewport;
    const Ndc ndc{float(vp.right - vp.left), float(vp.bottom - vp.top)};
    if (ndc.w <= 0 || ndc.h <= 0)
        return;
    if (mMouseOver)
        glColor4f(1, 1, 1, mAlpha);
    else
        glColor4f(mColor.x, mColor.y, mColor.z, mAlpha);
    setScaledLineWidth(mLineThickness);
    // Stored image points reach the view through an affine map (the view's rotation, zoom
    // and scroll): taken once from three points, it spares converting every point alone.
    const auto view = [this](float x, float y) {
        qorTransformVector point(x, y, true, false, mMaster);
        point.image2View();
        return point.mPoint;
    };
    // The images of (0, 0), (1, 0) and (0, 1) give the offset and both axis vectors. At zoom 2
    // without rotation they could be (100, 50), (102, 50) and (100, 52); the stored point (10, 5)
    // then lands at (100 + 10 * 2, 50 + 5 * 2) = (120, 60).
    const qorVector2 origin = view(0, 0), alongX = view(1, 0), alongY = view(0, 1);
    const qorVector2 ex{alongX.x - origin.x, alongX.y - origin.y}, ey{alongY.x - origin.x, alongY.y - origin.y};
    const float left = float(vp.left), top = float(vp.top);
    // Every stroke's segments go to GL as one array of separate lines: a call per point
    // costs more than drawing it.
    std::vector<float>& vertices = mSegmentVertices;
    // The member array is refilled on each paint and keeps its capacity, which saves allocating it
    // again for long strokes.
    vertices.clear();
    for (const auto& line : mLines) {
        // A single point makes no segment.
        if (line.size() < 2)
            continue;
        qorVector2 previous{};
        for (size_t i = 0; i < line.size(); ++i) {
            const qorVector2 p = line[i];
            const float x = origin.x + p.x * ex.x + p.y * ey.x - left;
            const float y = origin.y + p.x * ex.y + p.y * ey.y - top;
            const qorVector2 here{ndc.x(x), ndc.y(y)};
            // Inner points are written twice, as the end of one segment and the start of the next:
            // three points give two segments, four vertices, eight floats. Because GL_LINES takes
            // vertices in pairs, separate strokes are not joined.
            if (i > 0)
                vertices.insert(vertices.end(), {previous.x, previous.y, here.x, here.y});
            previous = here;
        }
    }
    if (vertices.empty())
        return;
    // The array is read from our memory only while no vertex buffer is bound: with one
    // left bound by another drawer (the program's frames have one), the pointer would be
    // taken as an offset into that buffer and the stroke would not show.
    GLint boundBuffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &boundBuffer);
    if (boundBuffer != 0)
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices.data());
    glDrawArrays(GL_LINES, 0, GLsizei(vertices.size() / 2));
    // Left on, a later draw call by other code could read through this pointer after the array has
    // been refilled or moved.
    glDisableClientState(GL_VERTEX_ARRAY);
    if (boundBuffer != 0)
        glBindBuffer(GL_ARRAY_BUFFER, GLuint(boundBuffer));
}

void qorAnnotationPencil::onPaintOpenGLContext()
{
    if (!mVisible)
        return;
    qorAnnotationBase::onPaintOpenGLContext();
    linkToScreenAnchorPoint();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_LINE_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    enableBlending(true);
    qorRect port = viewport().mViewport;
    port.top += 1;
    setViewport(port);
    renderInViewport();
    glDisable(GL_LINE_SMOOTH);
    enableBlending(false);
    // The pencil picture follows the pointer untinted while a stroke is drawn.
    const qorVector4 saved = mColor;
    // The stroke has already been drawn in the item's own colour, so white affects only what
    // follows, and the colour is put back after it.
    mColor = {1, 1, 1, 1};
    if (mShowPencil)
        qorLayerWidget::onPaintOpenGLContext();
    else
        qorLayerItem::onPaintOpenGLContext();
    mColor = saved;
    if (isRenderingInTexture())
        renderIDnumber();
}
