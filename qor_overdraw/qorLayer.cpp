// Points, overlay layers and layer items, and the GL side of the UI viewport record.
#define GL_GLEXT_PROTOTYPES 1
#include "qor_overdraw/qorLayer.h"

#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorLayerWidget.h"
#include "qor_overdraw/qorOSBitmapX11.h"
#include "qor_overdraw/qorTooltip.h"
#include "qor_overdraw/qorUITerm.h"
#include "qor_overdraw/qor_uitext.h"

#include <FTGL/ftgl.h>
#include <GL/gl.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>

// ---- qorViewport ----

void qorViewport::glRectFor(const qorRect& r, int out[4]) const
{
    // GL counts rows from the bottom, so the lower edge is measured from the container's height.
    // With scale 2 and a container 600 high, left 10, top 20, right 110, bottom 70 becomes x 20, y
    // (600 - 70) * 2 = 1060, width 200, height 100. Fractions are cut off.
    const double s = mBackingScale;
    const double containerHeight = mContainer.bottom - mContainer.top;
    out[0] = static_cast<int>(r.left * s);
    out[1] = static_cast<int>((containerHeight - r.bottom) * s);
    out[2] = static_cast<int>((r.right - r.left) * s);
    out[3] = static_cast<int>((r.bottom - r.top) * s);
}

void qorViewport::setViewport(const qorRect& r)
{
    // While held, the GL viewport set earlier stays in force; overwriteViewport and
    // restoreViewport work regardless of the hold.
    if (mHold)
        return;
    overwriteViewport(r);
}

void qorViewport::overwriteViewport(const qorRect& r)
{
    int gl[4];
    glRectFor(r, gl);
    glViewport(gl[0], gl[1], gl[2], gl[3]);
}

void qorViewport::restoreViewport() { overwriteViewport(mViewport); }

void qorViewport::initFromLayer(const std::shared_ptr<qorLayer>& layer)
{
    if (!layer)
        return;
    mViewport = layer->getContainerClientRect();
    // The container is taken over only while it has no width, so a later layer changes mViewport
    // but not the container.
    if (mContainer.right - mContainer.left == 0)
        mContainer = mViewport;
}

// ---- qorTransformVector ----

namespace {

// The matrix is stored by columns, with the translation in m[12] and m[13]. The point lies in the
// plane z = 0, which is why the third column is not used.
qorVector2 applyMatrix(const qorMatrix4& m, qorVector2 p)
{
    const float x = m[0] * p.x + m[4] * p.y + m[12];
    const float y = m[1] * p.x + m[5] * p.y + m[13];
    const float w = m[3] * p.x + m[7] * p.y + m[15];
    if (w == 0) // not a rotation the views pass: leave the point as it is
        return p;
    return {x / w, y / w};
}

// The views pass affine matrices; the inverse is that of the plane's 2 x 2 part and its
// translation. A singular matrix leaves the point unchanged.
qorVector2 applyInverse(const qorMatrix4& m, qorVector2 p)
{
    // Computed in double precision, as the difference of two close products loses digits in float.
    // The translation is taken off before the inverse 2 x 2 part is applied, the reverse of the
    // forward order.
    const double det = double(m[0]) * m[5] - double(m[4]) * m[1];
    if (det == 0)
        return p;
    const double px = p.x - m[12];
    const double py = p.y - m[13];
    return {static_cast<float>((m[5] * px - m[4] * py) / det), static_cast<float>((-m[1] * px + m[0] * py) / det)};
}

} // namespace

qorTransformVector::qorTransformVector(float x, float y, bool isImage, bool rotated,
                                       std::weak_ptr<qorLayerMaster> master)
    : mPoint{x, y}, mIsImage(isImage), mMaster(std::move(master))
{
    evalUnrotated(rotated);
}

qorTransformVector::qorTransformVector(qorVector2 point, bool isImage, bool rotated,
                                       std::weak_ptr<qorLayerMaster> master)
    : qorTransformVector(point.x, point.y, isImage, rotated, std::move(master))
{}

// An image point is kept twice: mPoint after the view rotation and mUnrotated before it. The flag
// tells which of the two the given coordinates are, and the other is derived. For a view point
// nothing is derived until view2Image turns it into an image point.
void qorTransformVector::evalUnrotated(bool rotated)
{
    if (!mIsImage)
        return;
    if (rotated) {
        inverseRotate();
    } else {
        mUnrotated = mPoint;
        rotate();
    }
}

void qorTransformVector::rotate()
{
    // Starting from mUnrotated each time means that repeated calls do not add up rotations.
    // Without a master both points are the same.
    auto master = mMaster.lock();
    mPoint = master ? applyMatrix(master->mRotation, mUnrotated) : mUnrotated;
}

void qorTransformVector::inverseRotate()
{
    auto master = mMaster.lock();
    mUnrotated = master ? applyInverse(master->mRotation, mPoint) : mPoint;
}

void qorTransformVector::image2View()
{
    auto master = mMaster.lock();
    if (!master || !mIsImage)
        return;
    // mPoint is rebuilt from mUnrotated here, so a caller that has changed mPoint alone must call
    // inverseRotate first or lose the change.
    rotate();
    // With zoom 2, image origin 10, view offset 5 and a view starting at 100, an image x of 30
    // gives 2 * (30 - 10) + 5 + 100 = 145.
    float x = master->mZoom * (mPoint.x - master->mImageOrigin.x) + master->mViewOffset.x;
    float y = master->mZoom * (mPoint.y - master->mImageOrigin.y) + master->mViewOffset.y;
    mPoint = {static_cast<float>(x + master->mViewRect.left), static_cast<float>(y + master->mViewRect.top)};
    mIsImage = false;
}

void qorTransformVector::view2Image()
{
    auto master = mMaster.lock();
    if (!master)
        return;
    // Already an image point: only mPoint is refreshed from mUnrotated.
    if (mIsImage) {
        rotate();
        return;
    }
    // The steps of image2View in reverse: 145 - 5 - 100 = 40, then 40 / 2 + 10 = 30. The result is
    // a rotated image point, so the stored position still has to be derived from it afterwards.
    const float dx = (mPoint.x - master->mViewOffset.x) - static_cast<float>(master->mViewRect.left);
    const float dy = (mPoint.y - master->mViewOffset.y) - static_cast<float>(master->mViewRect.top);
    mPoint = {static_cast<float>(double(dx) / master->mZoom + master->mImageOrigin.x),
              static_cast<float>(double(dy) / master->mZoom + master->mImageOrigin.y)};
    mIsImage = true;
    inverseRotate();
}

int32_t pixelIndex(float coordinate)
{
    if (!std::isfinite(coordinate))
        return 0;
    // Rounds down rather than towards zero, so -0.5 belongs to pixel -1 and not to pixel 0. The
    // clamp comes before the cast because converting an out-of-range value to an integer is
    // undefined.
    return static_cast<int32_t>(std::clamp(std::floor(double(coordinate)), double(INT32_MIN), double(INT32_MAX)));
}

qorImagePixel storedPixelAt(int x, int y, std::weak_ptr<qorLayerMaster> master)
{
    // The centre of the view pixel is used, since a point on its edge could fall into the
    // neighbouring image pixel through rounding.
    qorTransformVector point(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, false, false,
                             std::move(master));
    point.view2Image();
    return {pixelIndex(point.mUnrotated.x), pixelIndex(point.mUnrotated.y)};
}

void qorTransformVector::project(const qorRect& rect)
{
    const double w = rect.right - rect.left;
    const double h = rect.bottom - rect.top;
    // An empty rectangle leaves the previous mProjected in place.
    if (w == 0 || h == 0)
        return;
    mProjected = {static_cast<float>(2 * (mPoint.x - rect.left) / w - 1),
                  static_cast<float>(2 * (h - (mPoint.y - rect.top)) / h - 1)};
}

// ---- qorLayer ----

float qorLayer::sReverseZoom = 1.0f;

qorLayer::~qorLayer() = default;

qorViewport& qorLayer::viewport()
{
    // The layer draws through the master's shared viewport record once the master has an instance,
    // and through its own until then. The lock ends on return, so the reference does not keep the
    // master alive.
    if (auto master = mMaster.lock(); master && master->instance())
        return master->viewport();
    return mOwnViewport;
}

void qorLayer::setupFont(const std::string&, int size)
{
    // Registers the size plain and with each of the two flags alone, not with both together.
    // drawText picks the plain one.
    qorFont::addFont(size, false, false);
    qorFont::addFont(size, true, false);
    qorFont::addFont(size, false, true);
}

void qorLayer::drawText(float x, float y, const qorRect&, const std::string& text, qorVector3 colour, float alpha,
                        int size)
{
    FTPixmapFont* font = qorFont::selectFont(size, false, false);
    if (!font)
        return;
    qorViewport& port = viewport();
    const qorRect r = port.mViewport;
    port.setViewport(r);
    const double w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0)
        return;
    // With both matrices at identity, the raster position below can be given directly in
    // normalised device coordinates.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The raster colour is taken when the position is set.
    glColor4f(colour.x, colour.y, colour.z, alpha);
    // y is the top of the text, while GL places glyphs on the baseline, hence the ascender: y = 10
    // with an ascender of 12 puts the baseline at 22. A raster position outside the clip volume is
    // invalid, so text that starts left of the viewport is dropped whole, not cut.
    glRasterPos2f(static_cast<float>(2 * (x - r.left) / w - 1),
                  static_cast<float>(2 * (h - ((y - r.top) + font->Ascender())) / h - 1));
    // Pixel drawing ignores the matrices' scaling, so a vertical flip has to go through the pixel
    // zoom. The zoom stays set after the call.
    glPixelZoom(1, sReverseZoom);
    font->Render(text.c_str(), -1, FTPoint(), FTPoint(), FTGL::RENDER_ALL);
}

bool qorLayer::isRenderingInTexture() const
{
    auto master = mMaster.lock();
    return master && master->mRenderingInTexture;
}

qorRect qorLayer::getContainerRect()
{
    auto master = mMaster.lock();
    if (!master)
        return {};
    // A container number of 0 stands for the master's viewport rectangle, any other number for its
    // container rectangle.
    return mContainer == 0 ? master->mViewportRect : master->mContainerRect;
}

// ---- qorLayerItem ----

qorLayerItem::qorLayerItem(std::weak_ptr<qorLayerMaster> master) : mMaster(master), mPosition(0, 0, true, true, master)
{}

qorLayerItem::~qorLayerItem()
{
    // Not virtual dispatch here: the derived parts are gone already.
    qorLayerItem::term();
}

qorTooltipHooks qorLayerItem::sTooltipHooks = qorTooltip::hooks();
bool qorLayerItem::sPremultipliedBlending = false;

void qorLayerItem::term()
{
    // May run more than once, as the destructor calls it again: the lists and pointers cleared
    // here leave nothing to end a second time. With mMaster empty, later calls such as makeDirty
    // do nothing and viewport falls back to the item's own record.
    termParts(mDeleteIcon);
    for (const auto& tooltip : mTooltips)
        if (tooltip && sTooltipHooks.term)
            sTooltipHooks.term(*tooltip);
    mTooltips.clear();
    if (mNumberBox && sTooltipHooks.term)
        sTooltipHooks.term(*mNumberBox);
    mNumberBox.reset();
    mLayer.reset();
    mMaster.reset();
}

void qorLayerItem::setEnableDeleteIcon(bool enable)
{
    // Enabling again builds a new icon and drops the old one.
    if (enable)
        initDeleteIcon();
    else
        mDeleteIcon.reset();
}

// The delete icon is a bitmap widget centred on its position. A picture that cannot be
// loaded leaves an icon without picture, which draws nothing.
bool qorLayerItem::initDeleteIcon()
{
    mDeleteIcon.reset();
    auto master = mMaster.lock();
    if (!master)
        return false;
    mDeleteIcon = std::make_shared<qorLayerWidget>(master);
    const std::string path = std::filesystem::absolute(master->mResourcesPath + "/assets/delete.tif").string();
    const bool ok = mDeleteIcon->init({0, 0, 50, 50}, path, false, 0);
    if (ok) {
        mDeleteIcon->setOpacity(150);
        mDeleteIcon->mHotSpot = {-25, -25};
        mDeleteIconHoverTime = 0;
    }
    return ok;
}

xmlNodePtr qorLayerItem::makeXmlNode()
{
    // Whole percentages from 0 to 100, rounded: a colour read from its percentages is
    // written back with the same ones, however often it is read and written.
    auto percent = [](float c) {
        // NaN is caught first, because it would pass through the clamp and has no defined
        // rounding. A component of 0.498 gives 49.8 and is written as 50%.
        const double value = std::isnan(c) ? 0.0 : std::clamp(double(c) * 100.0, 0.0, 100.0);
        return std::to_string(std::lround(value));
    };
    // The node belongs to no document yet; the caller has to link it into a tree or free it. Alpha
    // is not written.
    xmlNodePtr node = xmlNewNode(nullptr, BAD_CAST "shape");
    xmlNewProp(node, BAD_CAST "type", BAD_CAST mType.c_str());
    const std::string colour = "rgb(" + percent(mColor.x) + "%," + percent(mColor.y) + "%," + percent(mColor.z) + "%)";
    xmlNewProp(node, BAD_CAST "color", BAD_CAST colour.c_str());
    return node;
}

void qorLayerItem::setPos(float x, float y, bool repaint)
{
    // The coordinates count as rotated image coordinates, so the rectangle receives the position
    // before rotation.
    setPos(qorTransformVector(x, y, true, true, mMaster), repaint);
}

void qorLayerItem::setPos(const qorTransformVector& point, bool repaint)
{
    mPosition = point;
    // The size is taken before the corner moves and is cut to whole pixels: a width of 10.7
    // becomes 10. The bounding rectangle is rebuilt last because it has to follow the new mRect.
    const double width = std::trunc(mRect.right - mRect.left);
    const double height = std::trunc(mRect.bottom - mRect.top);
    mRect.left = point.mUnrotated.x;
    mRect.top = point.mUnrotated.y;
    mRect.right = mRect.left + width;
    mRect.bottom = mRect.top + height;
    makeBoundingRect(false);
    if (repaint)
        makeDirty();
}

void qorLayerItem::setSize(float width, float height, bool repaint)
{
    mRect.right = mRect.left + width;
    mRect.bottom = mRect.top + height;
    // Only with repaint does the change pass through setPos, which trims the size to whole pixels
    // and rebuilds the bounding rectangle; otherwise both are left to the next setPos.
    if (repaint)
        setPos(static_cast<float>(mRect.left), static_cast<float>(mRect.top), true);
}

void qorLayerItem::setRect(const qorRect& rect, bool repaint, bool rotated)
{
    // Stored first because setPos reads the size from mRect; the corner is then replaced by the
    // unrotated position.
    mRect = rect;
    setPos(qorTransformVector(static_cast<float>(rect.left), static_cast<float>(rect.top), true, rotated, mMaster),
           repaint);
}

void qorLayerItem::setStartResizing(int x, int y)
{
    // Resizing and moving exclude each other, so starting one ends the other. The pointer position
    // and the anchor at this moment are kept as the base of the drag.
    mResizing = true;
    mMoving = false;
    mDragStart[0] = x;
    mDragStart[1] = y;
    mDragOrigin[0] = static_cast<int>(mResizeAnchor.x);
    mDragOrigin[1] = static_cast<int>(mResizeAnchor.y);
}

void qorLayerItem::setStartMoving(int x, int y)
{
    mMoving = true;
    mResizing = false;
    mDragStart[0] = x;
    mDragStart[1] = y;
    // Brings mPoint up to date from the unrotated position, so that the drag origin is in the same
    // rotated coordinates that setMoving passes to setPos.
    mPosition.rotate();
    mDragOrigin[0] = static_cast<int>(mPosition.mPoint.x);
    mDragOrigin[1] = static_cast<int>(mPosition.mPoint.y);
}

void qorLayerItem::setMoving(int x, int y)
{
    int nx = x, ny = y;
    if (mMoving) {
        // Keeps the grabbed spot under the pointer: an item at 100 grabbed at 130 moves to 150 +
        // 100 - 130 = 120 when the pointer reaches 150. Outside a drag the item goes straight to
        // the given point.
        nx = x + mDragOrigin[0] - mDragStart[0];
        ny = y + mDragOrigin[1] - mDragStart[1];
    }
    setPos(static_cast<float>(nx), static_cast<float>(ny), false);
    mPlaced = true;
    move();
}

void qorLayerItem::enableBlending(bool enable)
{
    if (enable) {
        glEnable(GL_BLEND);
        // Alpha gets its own source factor of one so that the target collects true coverage: an
        // alpha of 0.5 drawn over an empty target leaves 0.5, where the plain function would leave
        // 0.5 * 0.5 = 0.25. The colours blend the same way in both cases.
        if (sPremultipliedBlending)
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        else
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
}

// Derived items call this first, then paint themselves.
void qorLayerItem::onPaintOpenGLContext()
{
    if (mShowResizeIndicators || mResizing)
        renderResizing();
    // A non-zero hover time keeps the icon painted after the pointer has left the item, until
    // paintDeleteIcon resets it.
    if (mVisible && mDeleteIcon && mEditable && (isMouseOver() || isMouseClick() || mDeleteIconHoverTime != 0))
        paintDeleteIcon();
    for (const auto& tooltip : mTooltips)
        if (tooltip && sTooltipHooks.paint)
            sTooltipHooks.paint(*tooltip);
}

// The icon lingers for a moment after the pointer leaves the item, so that it can be
// reached from the item.
void qorLayerItem::paintDeleteIcon()
{
    const int64_t now = getTimeInMilliseconds();
    // Zero means that the icon is no longer lingering. Each paint with the pointer on the item
    // restarts the 400 milliseconds; the paint that finds them used up still draws the icon.
    if (isMouseOver() || isMouseClick())
        mDeleteIconHoverTime = now;
    else if (now - mDeleteIconHoverTime > 400)
        mDeleteIconHoverTime = 0;
    // Copied at each paint, so that a change of the item's master or layer since the icon was made
    // reaches the icon.
    mDeleteIcon->mMaster = mMaster;
    mDeleteIcon->mLayer = mLayer;
    mDeleteIcon->mRect = {0, 0, double(mDeleteIcon->height()), double(mDeleteIcon->width())};
    qorTransformVector place(getDeleteIconPos(), true, true, mMaster);
    // The shift of 40 right and 5 up is made in view coordinates, so it looks the same at every
    // zoom. view2Image then also refreshes the unrotated point that setPos stores.
    place.image2View();
    place.mPoint.x += 40;
    place.mPoint.y -= 5;
    place.view2Image();
    mDeleteIcon->setPos(place, false);
    const auto layer = mLayer.lock();
    if (layer && mDeleteIcon->contains(static_cast<int>(layer->mMousePosition.x),
                                       static_cast<int>(layer->mMousePosition.y), false)) {
        mDeleteIcon->setOpacity(255);
        // Pointing at the icon itself also renews the time, so it does not vanish while the
        // pointer rests on it outside the item.
        mDeleteIconHoverTime = now;
    } else {
        mDeleteIcon->setOpacity(150);
    }
    mDeleteIcon->onPaintOpenGLContext();
}

void qorLayerItem::showTooltips(bool visible)
{
    for (const auto& tooltip : mTooltips) {
        if (!tooltip)
            continue;
        if (sTooltipHooks.show)
            sTooltipHooks.show(*tooltip, visible);
        // Hiding also ends a temporary display; showing leaves that state alone.
        if (!visible && sTooltipHooks.setTemporaryShowState)
            sTooltipHooks.setTemporaryShowState(*tooltip, false);
    }
}

std::string qorLayerItem::numberBoxDescription() const
{
    // The text holds nothing but numbers, so it needs no XML escaping. For number 42 both the box
    // and the text field are 23 wide.
    const std::string width = std::to_string(numberBoxWidth(mNumberID));
    return "<root boxWidth='" + width + "' boxHeight='16'><textField align='center' x='0' y='" +
           std::to_string(static_cast<int>(scaledNumber(0))) + "' width='" + width + "' text='" +
           std::to_string(mNumberID) + "'/></root>";
}

qorTransformVector qorLayerItem::numberBoxPosition()
{
    makeBoundingRect(false);
    qorTransformVector anchor(static_cast<float>(mBoundingRect.left), static_cast<float>(mBoundingRect.top), true, true,
                              mMaster);
    float up = scaledNumber(12);
    // The box normally sits at the top left of the item. Within 90 image pixels of the left or top
    // border it moves to the right or bottom side instead, each axis on its own: an item at x =
    // 50, y = 200 gets its box at the top right.
    if (anchor.mPoint.x < 90)
        anchor.mPoint.x = static_cast<float>(mBoundingRect.right);
    if (anchor.mPoint.y < 90) {
        anchor.mPoint.y = static_cast<float>(mBoundingRect.bottom);
        up = scaledNumber(4);
    }
    // The side was changed in mPoint only, and image2View starts from mUnrotated; without this
    // call the change would be lost.
    anchor.inverseRotate();
    anchor.image2View();
    // These offsets are applied in view coordinates, so the zoom does not stretch them.
    anchor.mPoint.x -= scaledNumber(8);
    anchor.mPoint.y -= up;
    anchor.view2Image();
    return anchor;
}

void qorLayerItem::renderIDnumber()
{
    // The box is made at the first paint and kept until term, while its text and position are
    // worked out anew for each paint and so follow the item.
    if (!mNumberBox && sTooltipHooks.makeNumberBox)
        mNumberBox = sTooltipHooks.makeNumberBox(*this);
    if (!mNumberBox || !sTooltipHooks.paintNumberBox)
        return;
    sTooltipHooks.paintNumberBox(*mNumberBox, numberBoxDescription(), numberBoxPosition());
}

void qorLayerItem::drawLine(qorVector2 from, qorVector2 to, float width, qorVector4 colour1, qorVector4 colour2)
{
    qorViewport& port = viewport();
    const qorRect& r = port.mViewport;
    port.setViewport(r);
    const float w = static_cast<float>(r.right - r.left);
    const float h = static_cast<float>(r.bottom - r.top);
    if (w <= 0 || h <= 0)
        return;
    // The points are relative to the viewport's top-left corner, so its left and top are not
    // subtracted: in a viewport 800 wide, x = 200 gives -0.5.
    const auto nx = [w](float x) { return 2 * x / w - 1; };
    const auto ny = [h](float y) { return 2 * (h - y) / h - 1; };
    // Setting a GL state to the value it has is free; changing it ends the GL batch.
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glEnable(GL_LINE_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    enableBlending(true);
    setScaledLineWidth(width);
    glBegin(GL_LINES);
    glColor4f(colour1.x, colour1.y, colour1.z, colour1.w);
    // Two parallel lines go into one primitive: this one lies a pixel lower and runs from colour1
    // to colour2, the second lies on the given points in the item's own colour.
    glVertex3f(nx(from.x), ny(from.y + 1), -0.2f);
    glColor4f(colour2.x, colour2.y, colour2.z, colour2.w);
    glVertex3f(nx(to.x), ny(to.y + 1), -0.2f);
    glColor4f(mColor.x, mColor.y, mColor.z, mColor.w);
    glVertex3f(nx(from.x), ny(from.y), -0.2f);
    glVertex3f(nx(to.x), ny(to.y), -0.2f);
    glEnd();
    // Within a batch the line state stays on for the next line, and the flag tells batchLines that
    // there is something to reset.
    if (mLineBatchDepth > 0) {
        mLineBatchStateSet = true;
        return;
    }
    glDisable(GL_LINE_SMOOTH);
    enableBlending(false);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

void qorLayerItem::batchLines(const std::function<void()>& draw)
{
    // Batches may be nested; only the outermost one resets the state, and only if a line was
    // really drawn. The depth falls again after draw returns. Whatever else draw paints between
    // its lines finds line mode and blending switched on.
    ++mLineBatchDepth;
    draw();
    if (--mLineBatchDepth > 0 || !mLineBatchStateSet)
        return;
    mLineBatchStateSet = false;
    glDisable(GL_LINE_SMOOTH);
    enableBlending(false);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

void qorLayerItem::setEnableLinkToScreenAchor(bool enable, float x, float y)
{
    mLinkToScreenAnchor = enable;
    mScreenAnchorOffset = {x, y};
}

bool qorLayerItem::isRenderingInTexture() const
{
    auto master = mMaster.lock();
    return master && master->mRenderingInTexture;
}

void qorLayerItem::makeDirty()
{
    // Without a living master there is no display to refresh, and the call does nothing.
    if (auto master = mMaster.lock())
        master->setNeedsDisplay();
}

qorViewport& qorLayerItem::viewport()
{
    // Same choice as qorLayer::viewport, so an item and its layer draw through one record when
    // they share a master with an instance.
    if (auto master = mMaster.lock(); master && master->instance())
        return master->viewport();
    return mOwnViewport;
}

float qorLayerItem::renderScale() const
{
    auto master = mMaster.lock();
    return master ? master->mRenderScale : 1.0f;
}

qorVector2 qorLayerItem::scaledHotSpot() const
{
    const float s = renderScale();
    return {mHotSpot.x * s, mHotSpot.y * s};
}

qorRect qorLayerItem::scaledRect() const
{
    const float s = renderScale();
    const double width = mRect.right - mRect.left;
    const double height = mRect.bottom - mRect.top;
    const float newWidth = static_cast<float>(width * s);
    const float newHeight = static_cast<float>(height * s);
    qorRect r;
    // The rectangle grows around its centre: left 100 and width 50 at scale 2 give a new width of
    // 100, so left becomes 75 and right 175. mRect itself stays unscaled.
    r.left = mRect.left - (newWidth - width) / 2;
    r.top = mRect.top - (newHeight - height) / 2;
    r.right = r.left + newWidth;
    r.bottom = r.top + newHeight;
    return r;
}

void qorLayerItem::setScaledLineWidth(float width)
{
    if (mMaster.expired()) {
        // Without a master there is no scale, and a width below 1 leaves the current GL widths in
        // place. With a master such a width is raised to 1 instead.
        if (width >= 1) {
            glLineWidth(width);
            glPointSize(width);
        }
        return;
    }
    const float w = std::max(1.0f, renderScale() * width);
    glLineWidth(w);
    glPointSize(w);
}

int qorLayerItem::numberBoxWidth(int number)
{
    // 16 pixels for one digit and 7 for each further one, up to 44 for five digits or more: 42
    // gets 23, 1234 gets 37. Negative numbers fall under the first case.
    if (number < 10)
        return 16;
    if (number < 100)
        return 23;
    if (number < 1000)
        return 30;
    if (number < 10000)
        return 37;
    return 44;
}
