// The markup items: the base with its highlight mask, the pin and the densitometer point,
// the pencil, and the rectangle, oval and measure shapes as far as making, placing and
// drawing them goes.
#include "qor_overdraw/qorAnnotationsLayer.h"

#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorTooltip.h"

#include <GL/gl.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Normalised device coordinates of a view point (pixels from the viewport's top-left,
// y downwards).
struct Ndc {
    float w, h;
    float x(float v) const { return 2 * v / w - 1; }
    float y(float v) const { return 2 * (h - v) / h - 1; }
};

} // namespace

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

void qorAnnotationBase::onPaintOpenGLContext()
{
    if (isSelectedForHighlight()) {
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_LESS);
        glEnable(GL_DEPTH_TEST);
        onPaintOpenGLContextMask();
        glDisable(GL_DEPTH_TEST);
        mAlpha = 1;
    }
    // Printed items show their own colour.
    if (sRendering4Print) {
        mAlpha = 1;
        mMouseOver = false;
    }
}

void qorAnnotationBase::paintEllipseMask(float margin)
{
    makeBoundingRect(false);
    qorViewport& port = viewport();
    const qorRect vp = port.mViewport;
    const float left = float(mViewBox.left - vp.left) - margin, right = float(mViewBox.right - vp.left) + margin;
    const float top = float(mViewBox.top - vp.top) - margin, bottom = float(mViewBox.bottom - vp.top) + margin;
    enableBlending(true);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    setViewport(vp);
    const float width = right - left, height = bottom - top;
    const Ndc ndc{float(vp.right - vp.left), float(vp.bottom - vp.top)};
    if (width != 0 && height != 0 && ndc.w > 0 && ndc.h > 0) {
        const float cx = left + width / 2, cy = top + height / 2;
        glColor4f(0, 0, 0, 0);
        glBegin(GL_TRIANGLE_FAN);
        glVertex3f(ndc.x(cx), ndc.y(cy + 1), 0.2f);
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
    if (!qorLayerWidget::init(rect, base, true, 0))
        return false;
    mLabel = label;
    mValue = value;
    setOpacity(255);
    return true;
}

void qorAnnotationBitmap::setMoving(int x, int y)
{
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
    if (!mVisible)
        return;
    qorAnnotationBase::onPaintOpenGLContext();
    adjustTooltipPosition();
    const int opacity = mOpacity;
    mOpacity = static_cast<int>(mAlpha * 255);
    qorLayerWidget::onPaintOpenGLContext();
    mOpacity = opacity;
    if (isRenderingInTexture())
        renderIDnumber();
}

// ---- densitometer point ----

std::optional<std::string> qorAnnotationDensito::readOut(bool forTooltip)
{
    auto layer = markupLayer();
    if (!layer)
        return std::nullopt;
    // The handler takes view points. The centre of the stored pixel under the pin, taken
    // to the view, comes back to that pixel at any zoom, scroll position and rotation.
    const qorVector2 centre{std::floor(mPosition.mUnrotated.x) + 0.5f, std::floor(mPosition.mUnrotated.y) + 0.5f};
    qorTransformVector point(centre, true, false, mMaster);
    point.image2View();
    const auto pixel = [](float v) {
        return std::isfinite(v) ? static_cast<int>(std::clamp(double(std::floor(v)), double(INT_MIN), double(INT_MAX)))
                                : 0;
    };
    return layer->pixelData(pixel(point.mPoint.x), pixel(point.mPoint.y), forTooltip);
}

void qorAnnotationDensito::setPixelDataStringToTooltip()
{
    const auto text = readOut(true);
    if (!text)
        return;
    std::shared_ptr<qorTooltip> tooltip = mTooltips.empty() ? nullptr : mTooltips.front();
    if (!tooltip) {
        tooltip = std::make_shared<qorTooltip>(mMaster);
        mTooltips.push_back(tooltip);
        tooltip->init(shared_from_this(), qorRect{}, true);
        tooltip->setupFont("arial.ttf", 12);
        tooltip->mColor = {1, 1, 1, 1};
        tooltip->mTextColor = {0.1f, 0.1f, 0.1f};
        tooltip->mBorderColor = {0.6f, 0.6f, 0.6f};
    }
    tooltip->setText(*text);
}

std::string qorAnnotationDensito::prepareClipboardData() { return readOut(false).value_or(""); }

// ---- pencil ----

qorLine& qorAnnotationPencil::currentLine()
{
    if (mLines.empty())
        mLines.emplace_back();
    return mLines.back();
}

void qorAnnotationPencil::makeBoundingRect(bool unrotated)
{
    bool any = false;
    qorRect box{0, 0, 0, 0};
    qorRect view{0, 0, 0, 0};
    for (const auto& line : mLines)
        for (const auto& p : line) {
            qorTransformVector point(p, true, false, mMaster);
            const qorVector2 image = unrotated ? point.mUnrotated : point.mPoint;
            point.image2View();
            if (!any) {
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
        qorLayerWidget::makeBoundingRect(unrotated);
        return;
    }
    mBoundingRect = box;
    mViewBox = view;
}

void qorAnnotationPencil::onPaintOpenGLContextMask() { paintEllipseMask(40); }

void qorAnnotationPencil::onPaintOpenGLContext()
{
    if (!mVisible)
        return;
    qorAnnotationBase::onPaintOpenGLContext();
    const qorRect vp = viewport().mViewport;
    const qorVector4 colour =
        mMouseOver ? qorVector4{1, 1, 1, mAlpha} : qorVector4{mColor.x, mColor.y, mColor.z, mAlpha};
    const qorVector4 shadow{0, 0, 0, 0.4f * mAlpha};
    const qorVector4 saved = mColor;
    mColor = colour;
    for (const auto& line : mLines)
        for (size_t i = 1; i < line.size(); ++i) {
            qorTransformVector a(line[i - 1], true, false, mMaster), b(line[i], true, false, mMaster);
            a.image2View();
            b.image2View();
            drawLine({a.mPoint.x - float(vp.left), a.mPoint.y - float(vp.top)},
                     {b.mPoint.x - float(vp.left), b.mPoint.y - float(vp.top)}, mLineThickness, shadow, shadow);
        }
    mColor = saved;
    // The pencil picture follows the pointer while a stroke is drawn.
    if (mShowPencil)
        qorLayerWidget::onPaintOpenGLContext();
    else
        qorLayerItem::onPaintOpenGLContext();
}

// ---- shapes ----

bool qorAnnotationShape::init(const qorRect& rect)
{
    mStart = qorTransformVector(float(rect.left), float(rect.top), true, false, mMaster);
    mEnd = qorTransformVector(float(rect.right), float(rect.bottom), true, false, mMaster);
    mPosition = mStart;
    mRect = {std::min(rect.top, rect.bottom), std::min(rect.left, rect.right), std::max(rect.top, rect.bottom),
             std::max(rect.left, rect.right)};
    makeBoundingRect(false);
    return true;
}

void qorAnnotationShape::makeBoundingRect(bool unrotated)
{
    qorTransformVector start = mStart, end = mEnd;
    start.rotate();
    end.rotate();
    const qorVector2 a = unrotated ? start.mUnrotated : start.mPoint;
    const qorVector2 b = unrotated ? end.mUnrotated : end.mPoint;
    mBoundingRect = {std::min(a.y, b.y), std::min(a.x, b.x), std::max(a.y, b.y), std::max(a.x, b.x)};
    start.image2View();
    end.image2View();
    mViewBox = {std::min(start.mPoint.y, end.mPoint.y), std::min(start.mPoint.x, end.mPoint.x),
                std::max(start.mPoint.y, end.mPoint.y), std::max(start.mPoint.x, end.mPoint.x)};
}

void qorAnnotationShape::onPaintOpenGLContextMask() { paintEllipseMask(20); }

void qorAnnotationShape::onPaintOpenGLContext()
{
    if (!mVisible)
        return;
    qorAnnotationBase::onPaintOpenGLContext();
    makeBoundingRect(false);
    const qorRect vp = viewport().mViewport;
    const float l = float(mViewBox.left - vp.left), r = float(mViewBox.right - vp.left);
    const float t = float(mViewBox.top - vp.top), b = float(mViewBox.bottom - vp.top);
    const qorVector4 shadow{0, 0, 0, 0.4f * mAlpha};
    const qorVector4 saved = mColor;
    mColor = mMouseOver ? qorVector4{1, 1, 1, mAlpha} : qorVector4{mColor.x, mColor.y, mColor.z, mAlpha};
    std::vector<qorVector2> outline;
    if (mType == "oval") {
        const float cx = (l + r) / 2, cy = (t + b) / 2;
        for (int degree = 0; degree <= 360; degree += 6) {
            const float a = float(degree) * 3.14159265f / 180;
            outline.push_back({cx + std::cos(a) * (r - l) / 2, cy + std::sin(a) * (b - t) / 2});
        }
    } else if (mType == "measure") {
        qorTransformVector s = mStart, e = mEnd;
        s.image2View();
        e.image2View();
        outline = {{s.mPoint.x - float(vp.left), s.mPoint.y - float(vp.top)},
                   {e.mPoint.x - float(vp.left), e.mPoint.y - float(vp.top)}};
    } else {
        outline = {{l, t}, {r, t}, {r, b}, {l, b}, {l, t}};
    }
    for (size_t i = 1; i < outline.size(); ++i)
        drawLine(outline[i - 1], outline[i], mLineThickness, shadow, shadow);
    mColor = saved;
    qorLayerItem::onPaintOpenGLContext();
}

void qorAnnotationMeasure::setLineMode(int direction)
{
    mLineMode = true;
    mDirection = direction;
    mShiftTime = 0;
}
