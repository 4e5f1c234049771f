// The two-corner markups - rectangle, oval and measure: corners and bounding rectangles,
// moving, resizing by eight handles (a measure by its two ends), hit tests, drawing, and
// the measure's read-out of length and area.
#include "qor_overdraw/qorAnnotationPaint.h"
#include "qor_overdraw/qorAnnotationsLayer.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorOSBitmapX11.h"
#include "qor_overdraw/qorTooltip.h"
#include "qor_overdraw/qor_uiobjects.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <sstream>
#include <utility>

namespace {

using Ndc = qorAnnotationNdc;
constexpr float kPi = 3.14159265f;

// A point given in displayed image coordinates (after the view's rotation).
qorTransformVector displayedPoint(qorVector2 p, const std::weak_ptr<qorLayerMaster>& master)
{
    // The first flag marks p as an image point rather than a view point, the second as already
    // rotated. The constructor calls in this file differ only in these two flags, so mixing them
    // up compiles and puts the point in the wrong place as soon as the view is rotated.
    return qorTransformVector(p, true, true, master);
}

// A point given in stored image coordinates (before the view's rotation).
qorTransformVector storedPoint(qorVector2 p, const std::weak_ptr<qorLayerMaster>& master)
{
    return qorTransformVector(p, true, false, master);
}

// Takes a displayed image point to view pixels. The result still counts from the view's own
// origin, so callers that draw subtract the viewport's left and top themselves.
qorVector2 viewOfDisplayed(qorVector2 p, const std::weak_ptr<qorLayerMaster>& master)
{
    qorTransformVector v = displayedPoint(p, master);
    v.image2View();
    return v.mPoint;
}

// The reverse of viewOfDisplayed: the point enters flagged as a view point and leaves as a
// displayed image point.
qorVector2 displayedOfView(qorVector2 p, const std::weak_ptr<qorLayerMaster>& master)
{
    qorTransformVector v(p, false, false, master);
    v.view2Image();
    return v.mPoint;
}

// Works on a copy, because rotate() changes the vector it is called on and the stored corner must
// keep its state.
qorVector2 displayedOf(const qorTransformVector& stored)
{
    qorTransformVector v = stored;
    v.rotate();
    return v.mPoint;
}

float distance(qorVector2 a, qorVector2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The size, in displayed image pixels, of `size` view pixels on each axis.
qorVector2 imageSizeOfView(qorVector2 size, const std::weak_ptr<qorLayerMaster>& master)
{
    // Mapping two view points and taking the difference cancels any scroll offset, so only the
    // scale is left. The absolute value keeps the size positive when an image axis runs against
    // the view axis.
    const qorVector2 a = displayedOfView({0, 0}, master), b = displayedOfView(size, master);
    return {std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

// Separate GL lines between pairs of view points (relative to the viewport), depth 0.
void drawSegments(const Ndc& ndc, const std::vector<qorVector2>& points)
{
    // GL_LINES takes the points two by two, so a corner shared by two lines has to appear twice in
    // the list. The y of each point is moved down one pixel before conversion.
    glBegin(GL_LINES);
    for (const qorVector2& p : points)
        glVertex3f(ndc.x(p.x), ndc.y(p.y + 1), 0);
    glEnd();
}

// A number right-aligned in a field of 10, with `digits` significant digits.
std::string field(float value, int digits)
{
    std::ostringstream text;
    // Without std::fixed the precision counts significant digits, and larger values switch to
    // exponent form: 1234567 with 6 digits gives 1.23457e+06, with 9 digits it gives 1234567.
    text << std::setw(10) << std::setprecision(digits) << value;
    return text.str();
}

} // namespace

// ---- corners and bounding rectangles ----

bool qorAnnotationShape::init(const qorRect& rect)
{
    if (!qorLayerItem::init())
        return false;
    // The corners keep the order given in rect, so mStart may lie right of or below mEnd. mRect
    // gets the sorted version; the braces of a qorRect run top, left, bottom, right.
    mStart = storedPoint({float(rect.left), float(rect.top)}, mMaster);
    mEnd = storedPoint({float(rect.right), float(rect.bottom)}, mMaster);
    mPosition = mStart;
    mRect = {std::min(rect.top, rect.bottom), std::min(rect.left, rect.right), std::max(rect.top, rect.bottom),
             std::max(rect.left, rect.right)};
    makeBoundingRect(false);
    mPressed = false;
    return true;
}

// Derives mBoundingRect (image pixels), mPickMargin and mViewBox (view pixels) from the two
// corners. All three are caches: any change to mStart or mEnd must be followed by this call, and
// mViewBox also goes stale when the view changes, which is why the hit test and the paints call it
// again.
void qorAnnotationShape::makeBoundingRect(bool unrotated)
{
    qorTransformVector start = mStart, end = mEnd;
    start.rotate();
    end.rotate();
    // After rotate(), mPoint holds the displayed position and mUnrotated the stored one; the flag
    // picks which of them mBoundingRect is measured in.
    const qorVector2 a = unrotated ? start.mUnrotated : start.mPoint;
    const qorVector2 b = unrotated ? end.mUnrotated : end.mPoint;
    const qorVector2 low{std::min(a.x, b.x), std::min(a.y, b.y)};
    const qorVector2 size{std::fabs(a.x - b.x), std::fabs(a.y - b.y)};
    mBoundingRect = {low.y, low.x, double(low.y) + size.y, double(low.x) + size.x};
    // The margin is 5% of the shorter side: a shape of 200 x 100 image pixels gets 5, and a shape
    // with no width or no height gets 0.
    mPickMargin = std::min(0.05f * size.x, 0.05f * size.y);
    // The view rectangle always comes from the displayed corners.
    const qorVector2 v1 = viewOfDisplayed(start.mPoint, mMaster), v2 = viewOfDisplayed(end.mPoint, mMaster);
    mViewBox = {std::min(v1.y, v2.y), std::min(v1.x, v2.x), std::max(v1.y, v2.y), std::max(v1.x, v2.x)};
}

// Moves both corners by the distance between point and the previous mPosition, so the size stays
// the same. The shift is cut to whole stored pixels: a move of 3.7 shifts the corners by 3. The
// bool argument is ignored.
void qorAnnotationShape::setPos(const qorTransformVector& point, bool)
{
    const float dx = std::trunc(point.mUnrotated.x - mPosition.mUnrotated.x);
    const float dy = std::trunc(point.mUnrotated.y - mPosition.mUnrotated.y);
    mPosition = point;
    mStart = storedPoint({mStart.mUnrotated.x + dx, mStart.mUnrotated.y + dy}, mMaster);
    mEnd = storedPoint({mEnd.mUnrotated.x + dx, mEnd.mUnrotated.y + dy}, mMaster);
    makeBoundingRect(false);
    if (auto master = mMaster.lock())
        master->setNeedsDisplay();
}

// Takes displayed image coordinates, unlike setStartPoint and setEndPoint, which take stored ones.
// The position is where the crosshair is drawn while mDrawing is set.
void qorAnnotationShape::setPointerPos(int x, int y)
{
    mPointerPos = {float(x), float(y)};
    mPlaced = true;
}

void qorAnnotationShape::setStartPoint(int x, int y)
{
    // Both corners begin at the same point, so the shape has no size until setEndPoint moves the
    // second one.
    mStart = mEnd = storedPoint({float(x), float(y)}, mMaster);
    mPressed = true;
    makeBoundingRect(false);
}

void qorAnnotationShape::setEndPoint(int x, int y)
{
    mEnd = storedPoint({float(x), float(y)}, mMaster);
    mMoving = false;
    makeBoundingRect(false);
}

// Sorts the corners on each axis by itself, so that mStart becomes the top-left and mEnd the
// bottom-right in stored coordinates. A shape drawn from (50, 10) to (20, 40) ends up as (20, 10)
// to (50, 40), which is the same rectangle.
void qorAnnotationShape::creationComplete()
{
    qorVector2 a = mStart.mUnrotated, b = mEnd.mUnrotated;
    if (a.x > b.x)
        std::swap(a.x, b.x);
    if (a.y > b.y)
        std::swap(a.y, b.y);
    mStart = storedPoint(a, mMaster);
    mEnd = storedPoint(b, mMaster);
    makeBoundingRect(false);
    mResizing = false;
    mShowResizeIndicators = false;
    mDrawing = false;
}

// ---- handles ----

int qorAnnotationShape::flipX(int direction)
{
    // Directions name the handles: 0 top, 180 bottom, 90 left, -90 right, 45 top-left, -45
    // top-right, 135 bottom-left, -135 bottom-right. Mirroring left to right changes the sign,
    // while top and bottom stay as they are.
    switch (direction) {
    case 0: return 0;
    case 45: return -45;
    case 90: return -90;
    case 135: return -135;
    case 180: return 180;
    case -45: return 45;
    case -90: return 90;
    case -135: return 135;
    default: return 0;
    }
}

int qorAnnotationShape::flipY(int direction)
{
    // Mirroring top to bottom swaps 0 with 180, 45 with 135 and -45 with -135; the left and right
    // handles keep their direction.
    switch (direction) {
    case 0: return 180;
    case 45: return 135;
    case 90: return 90;
    case 135: return 45;
    case 180: return 0;
    case -45: return -135;
    case -90: return -90;
    case -135: return -45;
    default: return 0;
    }
}

// Looks for a handle near the pointer and, if there is one, records its position and direction for
// renderRing and setResizing. During a resize it does nothing, because a new search could switch
// the drag to another handle.
void qorAnnotationShape::manageResizingIndicators(int x, int y)
{
    if (mResizing)
        return;
    mShowResizeIndicators = true;
    makeDirty();
    makeBoundingRect(false);
    // Distances are compared in view pixels, so the reach of a handle on screen does not depend on
    // the zoom.
    const qorVector2 pointer = viewOfDisplayed({float(x), float(y)}, mMaster);
    const float l = float(mViewBox.left), t = float(mViewBox.top), r = float(mViewBox.right),
                b = float(mViewBox.bottom);
    const float w = r - l, h = b - t;
    // If either side is under 100 view pixels the reach drops from 20 to 8, so that the handles of
    // a small shape do not cover each other.
    const float tolerance = (w < 100 || h < 100) ? 8 : 20;
    struct Handle {
        qorVector2 at;
        float direction;
    };
    // The first handle within reach wins. Corners stand before edge middles, so a corner is taken
    // when both are close enough.
    const Handle handles[] = {{{l, t}, 45},        {{r, t}, -45},         {{r, b}, -135},        {{l, b}, 135},
                              {{l + w / 2, t}, 0}, {{r, t + h / 2}, -90}, {{l + w / 2, b}, 180}, {{l, t + h / 2}, 90}};
    for (const Handle& handle : handles)
        if (distance(pointer, handle.at) < tolerance) {
            mResizeAnchor = displayedOfView(handle.at, mMaster);
            mHandleDirection = handle.direction;
            return;
        }
    // No handle was near: the flag set above is withdrawn, while mResizeAnchor and
    // mHandleDirection keep their last values.
    mShowResizeIndicators = false;
}

// Moves the side or corner named by mHandleDirection. The work is done on the displayed corners,
// because the handles were chosen on the displayed shape, and the result is turned back into
// stored coordinates at the end.
void qorAnnotationShape::setResizing(int x, int y)
{
    // The handle travels as far as the pointer has since mDragStart, instead of jumping to it:
    // with an origin of 100, a drag start of 103 and the pointer now at 110, it goes to 107.
    const qorVector2 h{float(mDragOrigin[0] + x - mDragStart[0]), float(mDragOrigin[1] + y - mDragStart[1])};
    qorVector2 a = displayedOf(mStart), b = displayedOf(mEnd);
    // On a tie the end point serves for both sides of that axis.
    float* left = a.x < b.x ? &a.x : &b.x;
    // These pointers refer into a and b, so writing through them changes the right corner
    // whichever way round the shape was drawn.
    float* right = a.x > b.x ? &a.x : &b.x;
    float* top = a.y < b.y ? &a.y : &b.y;
    float* bottom = a.y > b.y ? &a.y : &b.y;
    int direction = static_cast<int>(mHandleDirection);
    switch (direction) {
    case 45:
    case -45:
    case -135:
    case 135:
        *(direction == 45 || direction == 135 ? left : right) = h.x;
        *(direction == 45 || direction == -45 ? top : bottom) = h.y;
        mResizeAnchor = h;
        break;
    case 0:
    case 180:
        *(direction == 0 ? top : bottom) = h.y;
        // An edge handle follows the pointer on one axis only; the other coordinate of the anchor
        // stays put, so the ring slides in a straight line.
        mResizeAnchor.y = h.y;
        break;
    case 90:
    case -90:
        *(direction == 90 ? left : right) = h.x;
        mResizeAnchor.x = h.x;
        break;
    // An unknown direction leaves before anything has been written back, so the shape is
    // unchanged.
    default: return;
    }
    // A handle dragged past the opposite side carries on as the handle of that side.
    if (*left > *right) {
        // Example: the sides are at 10 and 50 and the left handle (90) is dragged to 60. The swap
        // makes them 50 and 60, and the direction becomes -90, so the drag now holds the right
        // side.
        std::swap(a.x, b.x);
        direction = flipX(direction);
    }
    if (*top > *bottom) {
        std::swap(a.y, b.y);
        direction = flipY(direction);
    }
    // Kept for the next call of the same drag, which must go on with the handle of the side it has
    // crossed to.
    mHandleDirection = float(direction);
    // displayedPoint() with mUnrotated undoes the view's rotation; storedPoint() then builds a
    // fresh corner from the stored position.
    mStart = storedPoint(displayedPoint(a, mMaster).mUnrotated, mMaster);
    mEnd = storedPoint(displayedPoint(b, mMaster).mUnrotated, mMaster);
    makeBoundingRect(false);
    makeDirty();
}

// Draws a circle of radius view pixels around mResizeAnchor. Normalised coordinates span 2 units
// across the viewport, so each axis scales the radius by 2 / size: 10 pixels in a width of 800 are
// 0.025. Separate factors for width and height keep the ring round in a viewport that is not
// square.
void qorAnnotationShape::renderRing(float radius, qorVector4 colour, float width)
{
    const qorRect vp = viewport().mViewport;
    // An empty viewport would lead to a division by zero in the conversion, hence the return
    // below.
    const Ndc ndc{float(vp.right - vp.left), float(vp.bottom - vp.top)};
    if (ndc.w <= 0 || ndc.h <= 0)
        return;
    setScaledLineWidth(width);
    setViewport(vp);
    const qorVector2 c = viewOfDisplayed(mResizeAnchor, mMaster);
    const float cx = ndc.x(c.x - float(vp.left)), cy = ndc.y(c.y - float(vp.top) + 1);
    glColor4f(colour.x, colour.y, colour.z, colour.w);
    glBegin(GL_LINE_LOOP);
    for (int degree = 0; degree < 360; ++degree) {
        const float angle = float(degree) * kPi / 180;
        glVertex3f(cx + std::cos(angle) * 2 * radius / ndc.w, cy + std::sin(angle) * 2 * radius / ndc.h, 0);
    }
    glEnd();
}

void qorAnnotationShape::renderResizing()
{
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glEnable(GL_LINE_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    enableBlending(true);
    // The thick pale ring goes first and the thin black one lies on its inner edge, which keeps
    // the handle visible on both light and dark images.
    renderRing(10, {0.5f, 1, 1, 1}, 4);
    renderRing(8.5f, {0, 0, 0, 1}, 1);
    glDisable(GL_LINE_SMOOTH);
    enableBlending(false);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

// ---- hit test ----

bool qorAnnotationShape::contains(int x, int y, bool exact)
{
    return contains(displayedPoint({float(x), float(y)}, mMaster), exact);
}

bool qorAnnotationShape::contains(const qorTransformVector& point, bool)
{
    // The view box must match the current view before it is compared with the point.
    makeBoundingRect(false);
    const double x0 = mViewBox.left, y0 = mViewBox.top, x1 = mViewBox.right, y1 = mViewBox.bottom;
    // d is the width of the band along the edges that can still be picked: a fifth of the shorter
    // side, but at least 75 view pixels. A shape of 600 x 400 has a band of 80 and a hollow middle
    // of 440 x 240; one of 300 x 100 is too low for a hollow and is solid throughout.
    const double d = std::max(75.0, std::min(x1 - x0, y1 - y0) / 5);
    // The middle of a large shape is hollow for picking, so what lies under it stays
    // reachable.
    if (x1 - x0 > 2 * d && y1 - y0 > 2 * d) {
        qorTransformVector view = point;
        view.image2View();
        const double vx = view.mPoint.x, vy = view.mPoint.y;
        if (vx >= x0 + d && vx < x1 - d && vy >= y0 + d && vy < y1 - d)
            return false;
    }
    // A shape thinner than two view pixels is picked within 20 view pixels across it.
    const qorVector2 s = imageSizeOfView({2, 2}, mMaster);
    const double mx = mPickMargin + (mBoundingRect.right - mBoundingRect.left < s.x ? 10.0 * s.x : 0.0);
    const double my = mPickMargin + (mBoundingRect.bottom - mBoundingRect.top < s.y ? 10.0 * s.y : 0.0);
    const double px = point.mPoint.x, py = point.mPoint.y;
    return px >= mBoundingRect.left - mx && px < mBoundingRect.right + mx && py >= mBoundingRect.top - my &&
           py < mBoundingRect.bottom + my;
}

// ---- drawing ----

qorVector2 qorAnnotationShape::viewPoint(const qorTransformVector& stored)
{
    // Image to view on a copy, then relative to the viewport, which is the form that drawLine and
    // drawSegments are given here.
    qorTransformVector v = stored;
    v.image2View();
    const qorRect vp = viewport().mViewport;
    return {v.mPoint.x - float(vp.left), v.mPoint.y - float(vp.top)};
}

void qorAnnotationShape::onPaintOpenGLContext()
{
    if (!mVisible)
        return;
    qorAnnotationBase::onPaintOpenGLContext();
    linkToScreenAnchorPoint();
    makeBoundingRect(false);
    const qorVector2 a = viewPoint(mStart), b = viewPoint(mEnd);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glEnable(GL_LINE_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    enableBlending(true);
    setViewport(viewport().mViewport);
    qorRect r;
    r.left = std::min(a.x, b.x);
    r.top = std::min(a.y, b.y);
    // Width and height are cut to whole pixels while left and top may keep a fraction. A side
    // shorter than one pixel becomes 0, and renderInViewport then draws no outline.
    r.right = r.left + std::trunc(std::fabs(a.x - b.x));
    r.bottom = r.top + std::trunc(std::fabs(a.y - b.y));
    renderInViewport(r);
    // The GL state is put back before the layer item's own painting starts, which would otherwise
    // run in line mode with blending on.
    glDisable(GL_LINE_SMOOTH);
    enableBlending(false);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    qorLayerItem::onPaintOpenGLContext();
    if (isRenderingInTexture())
        renderIDnumber();
}

void qorAnnotationShape::renderInViewport(const qorRect& r)
{
    // The line colour for drawLine is passed through mColor, so the member is borrowed here and
    // restored at the end. An early return in between would leave the shape white after a
    // mouse-over.
    const qorVector4 saved = mColor;
    const qorVector4 shadow{0, 0, 0, 0.4f * mAlpha};
    mColor = mMouseOver ? qorVector4{1, 1, 1, mAlpha} : qorVector4{saved.x, saved.y, saved.z, mAlpha};
    const float l = float(r.left), t = float(r.top), rr = float(r.right), b = float(r.bottom);
    if (rr - l != 0 && b - t != 0) {
        // The whole outline in one GL batch.
        batchLines([&] {
            if (isOval()) {
                const float cx = (l + rr) / 2, cy = (t + b) / 2, ax = (rr - l) / 2, ay = (b - t) / 2;
                // The oval is 360 short chords starting at its rightmost point. Taking degree %
                // 360 makes the last chord end at angle 0, exactly where the first began, so the
                // outline closes.
                qorVector2 previous{cx + ax, cy};
                for (int degree = 1; degree <= 360; ++degree) {
                    const float angle = float(degree % 360) * kPi / 180;
                    const qorVector2 next{cx + std::cos(angle) * ax, cy + std::sin(angle) * ay};
                    drawLine(previous, next, mLineThickness, shadow, shadow);
                    previous = next;
                }
            } else {
                // The top and bottom edges reach past the corners so that thick edges meet.
                const float e = uiScaler::scaleValue(2.5f) / 2;
                drawLine({l - e, t}, {rr + e, t}, mLineThickness, shadow, shadow);
                drawLine({rr, t}, {rr, b}, mLineThickness, shadow, shadow);
                drawLine({rr + e, b}, {l - e, b}, mLineThickness, shadow, shadow);
                drawLine({l, t}, {l, b}, mLineThickness, shadow, shadow);
            }
        });
    }
    if (mDrawing) {
        const qorRect vp = viewport().mViewport;
        // The crosshair marks the pointer while the shape is being drawn, even when there is no
        // outline yet. Its arms reach 15 view pixels each way.
        qorVector2 c = viewOfDisplayed(mPointerPos, mMaster);
        c = {c.x - float(vp.left), c.y - float(vp.top)};
        mColor = {0.2f, 0.2f, 0.2f, mAlpha};
        const qorVector4 none{0, 0, 0, 0};
        drawLine({c.x, c.y - 15}, {c.x, c.y + 15}, 1, none, none);
        drawLine({c.x - 15, c.y}, {c.x + 15, c.y}, 1, none, none);
    }
    mColor = saved;
}

void qorAnnotationShape::paintRectMask(float margin)
{
    makeBoundingRect(false);
    const qorRect vp = viewport().mViewport;
    enableBlending(true);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    setViewport(vp);
    // mViewBox is relative to the view and the quad to the viewport, hence the subtraction. The
    // margin is added in view pixels, so it is equally wide at any zoom.
    const float l = float(mViewBox.left - vp.left) - margin, r = float(mViewBox.right - vp.left) + margin;
    const float t = float(mViewBox.top - vp.top) - margin, b = float(mViewBox.bottom - vp.top) + margin;
    const Ndc ndc{float(vp.right - vp.left), float(vp.bottom - vp.top)};
    if (r - l != 0 && b - t != 0 && ndc.w > 0 && ndc.h > 0) {
        glColor4f(0, 0, 0, 0);
        glBegin(GL_QUADS);
        glVertex3f(ndc.x(l), ndc.y(t), 0.2f);
        glVertex3f(ndc.x(r), ndc.y(t), 0.2f);
        glVertex3f(ndc.x(r), ndc.y(b), 0.2f);
        glVertex3f(ndc.x(l), ndc.y(b), 0.2f);
        glEnd();
    }
    enableBlending(false);
}

void qorAnnotationShape::onPaintOpenGLContextMask()
{
    if (isOval())
        paintEllipseMask(20);
    else
        paintRectMask(20);
}

// ---- measure ----

void qorAnnotationMeasure::setLineMode(int direction)
{
    // Starts a constrained line: direction 1 is horizontal, 2 vertical and 0 diagonal. Clearing
    // mShiftTime drops a pending release, so checkReleasedConstraint does not end the mode at
    // once.
    mLineMode = true;
    mDirection = direction;
    mShiftTime = 0;
}

void qorAnnotationMeasure::setPos(const qorTransformVector& point, bool)
{
    // The text is rebuilt after the move, because this also puts the read-out at the new position.
    qorAnnotationShape::setPos(point, false);
    setMeasureStringToTooltip();
}

qorVector2 qorAnnotationMeasure::getDeleteIconPos()
{
    // A positive product means the line falls from top-left to bottom-right: from (10, 10) to (50,
    // 50) gives 1600. Its upper end is then the top-left corner; a rising line has its upper end
    // at the top-right.
    const qorVector2 s = mStart.mUnrotated, e = mEnd.mUnrotated;
    // At the upper end of a diagonal line, else at the top-right corner.
    if (mLineMode && mDirection == 0 && (s.x - e.x) * (s.y - e.y) > 0)
        return {float(mBoundingRect.left), float(mBoundingRect.top)};
    return {float(mBoundingRect.right), float(mBoundingRect.top)};
}

// Ends line mode once more than a second has passed since mShiftTime. A value of 0 means that no
// release is pending, so the mode stays on.
void qorAnnotationMeasure::checkReleasedConstraint()
{
    if (mLineMode && mShiftTime != 0 && getTimeInMilliseconds() - mShiftTime >= 1001) {
        mLineMode = false;
        mDirection = 0;
        mShiftTime = 0;
    }
}

void qorAnnotationMeasure::setEndPoint(int x, int y)
{
    float fx = float(x), fy = float(y);
    if (mLineMode) {
        const qorVector2 s = mStart.mUnrotated;
        const float dx = std::fabs(s.x - fx), dy = std::fabs(s.y - fy);
        // The ratio of the extents picks the line's direction; a level pointer gets 10, which
        // avoids dividing by zero and counts as horizontal. With the start at (100, 100), a
        // pointer at (150, 110) gives 5 and snaps to (150, 100), while (140, 130) gives 1.33 and
        // becomes the diagonal to (130, 130).
        const float ratio = s.y - fy == 0 ? 10 : dx / dy;
        if (ratio > 2) {
            mDirection = 1;
            fy = std::trunc(s.y);
        } else if (ratio < 0.5f) {
            mDirection = 2;
            fx = std::trunc(s.x);
        } else {
            // 45 degrees, over the shorter of the two extents.
            mDirection = 0;
            if (dx > dy)
                fx = std::trunc(fx < s.x ? s.x - dy : s.x + dy);
            else
                fy = std::trunc(fy < s.y ? s.y - dx : s.y + dx);
        }
    }
    mEnd = storedPoint({fx, fy}, mMaster);
    mMoving = false;
    makeBoundingRect(false);
    // Checked after the end point has been set, so this call still obeys the constraint and the
    // next one is free.
    if (isPressed() || isResizing() || isMoving())
        checkReleasedConstraint();
    setMeasureStringToTooltip();
    showTooltips(true);
}

std::string qorAnnotationMeasure::makeDataString(bool forTooltip, int boxWidth, int boxHeight)
{
    auto master = mMaster.lock();
    if (!master)
        return {};
    const qorVector2 s = mStart.mUnrotated, e = mEnd.mUnrotated;
    float w = std::max(s.x, e.x) - std::min(s.x, e.x);
    float h = std::max(s.y, e.y) - std::min(s.y, e.y);
    const float diagonal = std::sqrt(w * w + h * h);
    // A horizontal or vertical line counts only its own extent. Otherwise the length is the
    // diagonal: 30 x 40 pixels give a length of 50 and an area of 1200.
    float length = !mLineMode ? diagonal : mDirection == 1 ? w : mDirection == 2 ? h : diagonal;

    const std::string unitName = master->getGlobablProperty("measurementsUnit", "Pixels");
    // A resolution that is not a positive number would make every value infinite or not a
    // number: the read-out then takes the screen's 72 dpi.
    const std::string dpiText = master->getGlobablProperty("imageDPI", "72.0f");
    // strtof stops at the first character that is not part of a number, so the default "72.0f"
    // reads as 72. Text without a number gives 0 and falls under the check below.
    float dpi = std::strtof(dpiText.c_str(), nullptr);
    if (!std::isfinite(dpi) || !(dpi > 0))
        dpi = 72;
    std::string unit;
    // Pixels divided by dots per inch are inches, and factor is the number of units in an inch:
    // 144 pixels at 72 dpi are 2 inches. Width and height are converted before the area is taken,
    // so the area comes out in square units.
    const auto convert = [&](float factor) {
        w = w * factor / dpi;
        h = h * factor / dpi;
        length = length * factor / dpi;
    };
    if (unitName == "Pixels") {
        unit = "px";
        w = std::trunc(w);
        h = std::trunc(h);
        length = std::trunc(length);
    } else if (unitName == "Inches") {
        unit = "in";
        convert(1.0f);
    } else if (unitName == "Centimeters") {
        unit = "cm";
        convert(2.54f);
    } else if (unitName == "Millimeters") {
        unit = "mm";
        convert(25.4f);
    }
    // Cut, never rounded, to two decimals.
    length = std::trunc(length * 100) / 100;
    const float area = std::trunc(w * h * 100) / 100;

    // The plain text lists the area in line mode too, whereas the tooltip leaves that row out.
    if (!forTooltip)
        return "Length=" + field(length, 6) + " (" + unit + ")\nArea=" + field(area, 6) + " (" + unit + "2)\n";

    // Pixel areas are written whole, not in exponent form.
    const int digits = unitName == "Pixels" ? 9 : 6;
    const std::string w60 = std::to_string(uiScaler::scaleValue(60));
    const std::string w50 = std::to_string(uiScaler::scaleValue(50));
    std::string rows = "<textField align='right' width='" + w60 + "' text='Length:'/>" +
                       "<textField align='right' width='" + w60 + "' text='" + field(length, digits) + "'/>" +
                       "<textField align='left' width='" + w50 + "' endl='true' text=' (" + unit + ")'/>";
    // Each row of text adds to the box height. The parameters are copies, so the sum only reaches
    // the caller inside the root element.
    boxHeight += uiScaler::scaleValue(10);
    if (!mLineMode) {
        rows += "<textField align='right' width='" + w60 + "' text='Area:'/>" + "<textField align='right' width='" +
                w60 + "' text='" + field(area, digits) + "'/>" + "<textField align='left' width='" + w50 +
                "' endl='true' text=' (" + unit + "2)'/>";
        boxHeight += uiScaler::scaleValue(10);
    }
    return "<root boxWidth='" + std::to_string(boxWidth) + "' boxHeight='" + std::to_string(boxHeight) + "'>" + rows +
           "</root>";
}

void qorAnnotationMeasure::setMeasureStringToTooltip()
{
    if (mMaster.expired())
        return;
    const std::string text = makeDataString(true, 180, 16);
    readOutTooltip({0.6f, 0.6f, 0.6f, 1})->setText(text);
    // The position comes last, because the text box that has to fit into the view depends on the
    // new text.
    adjustTooltipPosition();
}

void qorAnnotationMeasure::adjustTooltipPosition()
{
    if (mTooltips.empty() || !mTooltips.front())
        return;
    qorTooltip& tooltip = *mTooltips.front();
    tooltip.mFollowsTarget = false;
    // The nominal box size is turned into image pixels, since the placement below is worked out in
    // displayed image coordinates.
    const qorVector2 box = imageSizeOfView({180, 16}, mMaster);
    const qorVector2 p = displayedOf(mStart);
    qorVector2 q = displayedOf(mEnd);
    // The read-out lines up with the line as drawn, which is flattened onto the start's column or
    // row.
    if (mLineMode && mDirection == 2)
        q.x = p.x;
    else if (mLineMode && mDirection == 1)
        q.y = p.y;
    // A long measure carries its read-out near its left or top end, a short one beside its
    // end point, away from the start.
    const auto along = [](float from, float to, float size, float longer) {
        // Examples with a limit of 200: from 100 to 400 gives 108, and from 400 to 100 also gives
        // 108. From 100 to 150 gives 150, while from 150 to 100 puts the box's far side at 100.
        // Equal values take the last case, so a vertical line has its read-out on the left.
        if (to - from > longer)
            return from + 8;
        if (from - to > longer)
            return to + 8;
        return from < to ? to : to - size;
    };
    const float x = along(p.x, q.x, box.x, 200), y = along(p.y, q.y, box.y, 36);
    qorVector2 view = viewOfDisplayed({x, y}, mMaster);
    // Two view pixels of gap between the read-out and the measure, on the side facing away from
    // the start.
    view.x += p.x < q.x ? 2 : -2;
    view.y += p.y < q.y ? 2 : -2;
    // The whole read-out stays inside the view: beside an end near the view's right or
    // bottom edge, where the docked panels and the tool bar begin, or near its left or top
    // edge, it would be drawn partly or wholly out of sight.
    if (auto master = mMaster.lock()) {
        // The box must be laid out before its size is read.
        tooltip.initTextBox();
        const qorRect box = tooltip.scaledTextBox();
        const qorRect& v = master->mViewRect;
        const double w = box.right - box.left, h = box.bottom - box.top;
        // With a view from 0 to 800 and a box 180 wide, an x of 700 becomes 620. The lower limit
        // is applied last, so a box larger than the view keeps its left and top edge visible.
        view.x = static_cast<float>(std::max(v.left, std::min(double(view.x), v.right - w)));
        view.y = static_cast<float>(std::max(v.top, std::min(double(view.y), v.bottom - h)));
    }
    qorTransformVector place(view, false, false, mMaster);
    place.view2Image();
    tooltip.setPos(place, false);
}

void qorAnnotationMeasure::creationComplete()
{
    // The corners are not sorted as they are for other shapes: a line rising from (0, 100) to
    // (100, 0) would turn into the falling one from (0, 0) to (100, 100).
    mResizing = false;
    mShowResizeIndicators = false;
    mDrawing = false;
}

void qorAnnotationMeasure::setJustSelected()
{
    setMeasureStringToTooltip();
    showTooltips(true);
}

void qorAnnotationMeasure::setJustUnselected()
{
    // The check reads mShiftTime, so it has to run before the reset; the other way round an
    // expired line mode would stay on.
    checkReleasedConstraint();
    mShiftTime = 0;
}

void qorAnnotationMeasure::manageResizingIndicators(int x, int y)
{
    if (mResizing)
        return;
    mShowResizeIndicators = true;
    makeDirty();
    const qorVector2 pointer = viewOfDisplayed({float(x), float(y)}, mMaster);
    qorTransformVector start = mStart, end = mEnd;
    start.image2View();
    end.image2View();
    // The end point is tested first, so it wins when both ends are within 20 view pixels. This
    // also keeps the corners from being swapped back on the next pointer move after the swap
    // below.
    if (distance(pointer, end.mPoint) < 20) {
        mResizeAnchor = displayedOf(mEnd);
    } else if (distance(pointer, start.mPoint) < 20) {
        // The grabbed end is always the end point.
        mResizeAnchor = displayedOf(mStart);
        std::swap(mStart, mEnd);
    } else {
        mShowResizeIndicators = false;
    }
}

void qorAnnotationMeasure::setResizing(int x, int y)
{
    mResizeAnchor = {float(mDragOrigin[0] + x - mDragStart[0]), float(mDragOrigin[1] + y - mDragStart[1])};
    // setEndPoint expects stored coordinates, so the rotation is undone first. In line mode the
    // end may snap away from the pointer, while the ring stays at the dragged position.
    const qorVector2 stored = displayedPoint(mResizeAnchor, mMaster).mUnrotated;
    setEndPoint(static_cast<int>(stored.x), static_cast<int>(stored.y));
    makeBoundingRect(false);
    makeDirty();
    setMeasureStringToTooltip();
}

bool qorAnnotationMeasure::contains(int x, int y, bool exact)
{
    // The point goes on to the measure's own overload below, so that its check for the layer
    // master applies here as well.
    return contains(displayedPoint({float(x), float(y)}, mMaster), exact);
}

// Without its layer master a measure has nothing to measure against: it is hit nowhere.
bool qorAnnotationMeasure::contains(const qorTransformVector& point, bool exact)
{
    if (mMaster.expired())
        return false;
    return qorAnnotationShape::contains(point, exact);
}

void qorAnnotationMeasure::onPaintOpenGLContext()
{
    if (!mVisible || mMaster.expired())
        return;
    qorAnnotationBase::onPaintOpenGLContext();
    const qorVector2 p = viewPoint(mStart), q = viewPoint(mEnd);
    linkToScreenAnchorPoint();
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glEnable(GL_LINE_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    enableBlending(true);
    setViewport(viewport().mViewport);
    renderMeasure(p, q);
    glDisable(GL_LINE_SMOOTH);
    enableBlending(false);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // A measure of no length shows only its crosshair.
    if (p.x != q.x || p.y != q.y) {
        adjustTooltipPosition();
        qorLayerItem::onPaintOpenGLContext();
        if (isRenderingInTexture())
            renderIDnumber();
    }
}

void qorAnnotationMeasure::renderMeasure(qorVector2 p, qorVector2 q)
{
    const qorRect vp = viewport().mViewport;
    const Ndc ndc{float(vp.right - vp.left), float(vp.bottom - vp.top)};
    if (ndc.w <= 0 || ndc.h <= 0)
        return;
    // A measure is always drawn opaque, whatever alpha was set before.
    mAlpha = 1;
    const qorVector4 colour = mMouseOver ? qorVector4{1, 1, 1, 1} : qorVector4{mColor.x, mColor.y, mColor.z, 1};
    if (p.x != q.x || p.y != q.y) {
        // The outline, diagonal and crosses take the shape's own line width.
        setScaledLineWidth(mLineThickness);
        glColor4f(colour.x, colour.y, colour.z, colour.w);
        std::vector<qorVector2> lines;
        if (mLineMode) {
            // A horizontal or vertical line takes one coordinate from the start, so it is drawn
            // exactly straight.
            const qorVector2 end = mDirection == 2 ? qorVector2{p.x, q.y} : mDirection == 1 ? qorVector2{q.x, p.y} : q;
            lines = {p, end};
            for (const qorVector2& c : {p, end}) {
                // Two crossing strokes form a small x at each end of the line.
                lines.push_back({c.x - 2.5f, c.y + 2.5f});
                lines.push_back({c.x + 3, c.y - 3});
                lines.push_back({c.x + 3, c.y + 2.5f});
                lines.push_back({c.x - 2.5f, c.y - 3});
            }
        } else {
            const float l = std::min(p.x, q.x), r = std::max(p.x, q.x), t = std::min(p.y, q.y), b = std::max(p.y, q.y);
            // Ten points for five segments: the four sides of the rectangle, then the diagonal
            // from start to end.
            lines = {{l, t}, {r, t}, {r, t}, {r, b}, {r, b}, {l, b}, {l, b}, {l, t}, p, q};
        }
        drawSegments(ndc, lines);
    }
    if (mDrawing) {
        qorVector2 c = viewOfDisplayed(mPointerPos, mMaster);
        c = {c.x - float(vp.left), c.y - float(vp.top)};
        setScaledLineWidth(1);
        // Each arm stops short of the centre, leaving it free.
        const std::vector<qorVector2> vertical = {{c.x, c.y - 8}, {c.x, c.y - 1.6f}, {c.x, c.y + 8}, {c.x, c.y + 1.6f}};
        const std::vector<qorVector2> horizontal = {
            {c.x - 8, c.y}, {c.x - 1.6f, c.y}, {c.x + 8, c.y}, {c.x + 1.6f, c.y}};
        glColor4f(0, 0, 0, 1);
        drawSegments(ndc, vertical);
        drawSegments(ndc, horizontal);
        glBegin(GL_POINTS);
        glVertex3f(ndc.x(c.x), ndc.y(c.y + 1), 0);
        glEnd();
        // A light halo one pixel to each side.
        glColor4f(1, 1, 1, 0.5f);
        // The points are taken by value, so every halo line is shifted from the original arms and
        // the shifts do not add up.
        const auto shifted = [](std::vector<qorVector2> points, float dx, float dy) {
            for (qorVector2& point : points)
                point = {point.x + dx, point.y + dy};
            return points;
        };
        drawSegments(ndc, shifted(vertical, -1, 0));
        drawSegments(ndc, shifted(vertical, 1, 0));
        drawSegments(ndc, shifted(horizontal, 0, -1));
        drawSegments(ndc, shifted(horizontal, 0, 1));
    }
}

void qorAnnotationMeasure::onPaintOpenGLContextMask() { paintRectMask(20); }
