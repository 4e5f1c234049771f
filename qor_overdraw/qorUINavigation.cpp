// The navigation element: mapping between the image view's displayed part and the
// thumbnail, the veil and the marquee.
#include "qor_overdraw/qorUINavigation.h"

#include "qor_overdraw/clipSpaceDrawing.h"
#include "qor_overdraw/qorLayerMaster.h"

#include <GL/gl.h>

#include <algorithm>
#include <vector>

namespace {

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

} // namespace

qorUINavigation::qorUINavigation(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> owner)
    : qorUIRender(master, std::move(owner))
{}

qorUINavigation::~qorUINavigation() = default;

// The hook answers with fractions of the image: left, top, width, height. They are scaled to the
// thumbnail's size, so mViewRect is relative to the thumbnail's corner, not to the view. For a 200
// by 100 thumbnail, {0.25, 0.5, 0.5, 0.25} gives left 50, top 50, right 150, bottom 75. Without a
// hook, a living owner or four numbers, the last rectangle stays.
void qorUINavigation::getViewRectFromImage()
{
    auto master = layerMaster();
    if (!master || !master->mGetViewRectHook)
        return;
    auto image = master->mGetViewRectHookOwner.lock();
    if (!image)
        return;
    const std::vector<double> numbers = master->mGetViewRectHook(image);
    if (numbers.size() < 4)
        return;
    // Each number is limited by itself, not the sum: x 0.8 with width 0.5 still puts the right
    // edge at 1.3 thumbnail widths, which render() has to cope with.
    const double x = clamp01(numbers[0]), y = clamp01(numbers[1]);
    const double width = clamp01(numbers[2]), height = clamp01(numbers[3]);
    const double w = mThumbnailRect.right - mThumbnailRect.left, h = mThumbnailRect.bottom - mThumbnailRect.top;
    mViewRect.top = y * h;
    mViewRect.left = x * w;
    mViewRect.bottom = mViewRect.top + height * h;
    mViewRect.right = mViewRect.left + width * w;
    mMarqueeX = static_cast<float>(static_cast<int>(mViewRect.left));
    mMarqueeY = static_cast<float>(static_cast<int>(mViewRect.top));
}

// The inverse of getViewRectFromImage(): thumbnail pixels go back to fractions, without clamping,
// so a rectangle centred near an edge can send a negative left or top.
void qorUINavigation::setViewRectToImage()
{
    auto master = layerMaster();
    if (!master || !master->mSetViewRectHook)
        return;
    auto image = master->mSetViewRectHookOwner.lock();
    if (!image)
        return;
    const double w = mThumbnailRect.right - mThumbnailRect.left, h = mThumbnailRect.bottom - mThumbnailRect.top;
    // An empty thumbnail would divide by zero below.
    if (w == 0 || h == 0)
        return;
    master->mSetViewRectHook(image, mViewRect.left / w, mViewRect.top / h, (mViewRect.right - mViewRect.left) / w,
                             (mViewRect.bottom - mViewRect.top) / h);
}

// Moves the view rectangle without changing its size. With the thumbnail at left 10, top 20 and a
// 100 by 50 view, the point 110,70 becomes 100,50 and the rectangle runs from 50,25 to 150,75.
void qorUINavigation::centerOn(int32_t x, int32_t y)
{
    double px = x, py = y;
    if (mRotation == 0 || mRotation == 90 || mRotation == 180 || mRotation == 270) {
        px = static_cast<int>(px - mThumbnailRect.left);
        py = static_cast<int>(py - mThumbnailRect.top);
    }
    // The size is taken before left and top are overwritten, since right and bottom are rebuilt
    // from it.
    const double w = mViewRect.right - mViewRect.left, h = mViewRect.bottom - mViewRect.top;
    mViewRect.left = px - w / 2;
    mViewRect.top = py - h / 2;
    mViewRect.right = mViewRect.left + w;
    mViewRect.bottom = mViewRect.top + h;
    mMarqueeX = static_cast<float>(static_cast<int>(mViewRect.left));
    mMarqueeY = static_cast<float>(static_cast<int>(mViewRect.top));
    // The image view decides what it can show; the next render reads the result back.
    setViewRectToImage();
}

void qorUINavigation::render()
{
    auto master = layerMaster();
    if (!master)
        return;
    getViewRectFromImage();

    const int t0 = static_cast<int>(mThumbnailRect.top), l0 = static_cast<int>(mThumbnailRect.left);
    const int W = static_cast<int>(mThumbnailRect.right - mThumbnailRect.left);
    const int H = static_cast<int>(mThumbnailRect.bottom - mThumbnailRect.top);
    const int px = static_cast<int>(mMarqueeX), py = static_cast<int>(mMarqueeY);
    // The difference of the truncated edges, not the truncated width, so px + vw lands on the
    // truncated right edge: 10.6 to 20.4 gives 10, where truncating 9.8 would give 9.
    const int vw = static_cast<int>(mViewRect.right) - static_cast<int>(mViewRect.left);
    const int vh = static_cast<int>(mViewRect.bottom) - static_cast<int>(mViewRect.top);
    qorViewport& port = *viewport();
    // Copied before the bands set viewports of their own on the same port; the marquee is drawn
    // against this one.
    const qorRect frame = port.mViewport;

    auto band = [](int top, int left, int bottom, int right) {
        return qorRect{double(top), double(left), double(bottom), double(right)};
    };
    // The left and right bands take the full height, the upper and lower ones only the view's
    // width, so no translucent band overlaps another and darkens or lightens it twice.
    drawShadedRectangleOver(port, band(t0, l0, t0 + H, l0 + px));
    if (W > px + (mViewRect.right - mViewRect.left))
        drawShadedRectangleOver(port, band(t0, l0 + px + vw, t0 + H, l0 + W));
    drawShadedRectangleOver(port, band(t0, l0 + px, t0 + py, l0 + px + vw));
    drawShadedRectangleOver(port, band(t0 + py + vh, l0 + px, t0 + H, l0 + px + vw));

    drawMarquee(port, float(l0 + px), float(t0 + py), float(vw), float(vh), frame,
                {0, 1, 0, static_cast<float>(mOpacity) / 255.0f}, 2 * master->mRenderScale);
}

void drawShadedRectangleOver(qorViewport& viewport, const qorRect& rect)
{
    // A band of negative size (a view rectangle reaching past the thumbnail) is no band:
    // GL would refuse it as a viewport.
    if (rect.right - rect.left < 0 || rect.bottom - rect.top < 0)
        return;
    viewport.setViewport(rect);
    if (rect.right - rect.left == 0 || rect.bottom - rect.top == 0)
        return;
    identityMatrices();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Half-covering light grey: black beneath becomes 0.45, white becomes 0.95.
    glColor4f(0.9f, 0.9f, 0.9f, 0.5f);
    coverViewport();
    glDisable(GL_BLEND);
}

void drawMarquee(qorViewport& viewport, float x, float y, float width, float height, const qorRect& frame,
                 qorVector4 colour, float lineWidth)
{
    // Zero asks for the default of 2, and anything else below 1 is raised to 1.
    const float line = std::max(1.0f, lineWidth == 0 ? 2.0f : lineWidth);
    viewport.setViewport(frame);
    identityMatrices();
    const float fw = static_cast<float>(frame.right - frame.left), fh = static_cast<float>(frame.bottom - frame.top);
    if (fw <= 0 || fh <= 0)
        return;
    // Pixels to clip space: in a frame with left 100 and width 400, 100 maps to -1, 300 to 0 and
    // 500 to 1.
    auto nx = [&](float px) { return (px - static_cast<float>(frame.left)) * 2 / fw - 1; };
    // Turned over, because pixels count downwards and clip space upwards: the frame's top maps to
    // 1, its bottom to -1.
    auto ny = [&](float py) { return (fh - (py - static_cast<float>(frame.top))) * 2 / fh - 1; };
    glLineWidth(line);
    glPointSize(line);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glColor4f(colour.x, colour.y, colour.z, colour.w);
    const float l = nx(x), r = nx(x + width), t = ny(y), b = ny(y + height);
    glBegin(GL_LINES);
    glVertex2f(l, t), glVertex2f(r, t); // top
    glVertex2f(r, t), glVertex2f(r, b); // right
    glVertex2f(r, b), glVertex2f(l, b); // bottom
    glVertex2f(l, b), glVertex2f(l, t); // left
    glEnd();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_BLEND);
}
