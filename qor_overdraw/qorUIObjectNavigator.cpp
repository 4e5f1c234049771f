// The navigator object: shows and hides itself with the magnification, paints its box,
// title strip, thumbnail and marquee, and turns presses and drags on the thumbnail into
// moves of the displayed part.
#include "qor_overdraw/qorUIObjectNavigator.h"
#include "qor_overdraw/qorUITerm.h"
#include "qor_overdraw/qor_uirender.h"

#include "qor_overdraw/qorUIImage.h"
#include "qor_overdraw/qorLayerWidget.h"
#include "qor_overdraw/qorUINavigation.h"
#include "qor_overdraw/qorUITitleBar.h"
#include "qor_overdraw/qor_uihelpers.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>

namespace {

// The thumbnail's image element. A picture file given to the layer is turned at loading
// like a rendered preview, by the rotation the navigator last saw (0, 90, 180 or 270).
class NavigatorImage : public qorUIImage {
public:
    using qorUIImage::qorUIImage;

    bool setupImage(const std::string& path, qorRect rect, int turn) override
    {
        // The bitmap is turned in quarter turns; the rotation is in degrees.
        if (mRotateWithOwner || mPreviewImage)
            turn = static_cast<int>(mPreviewRotation) / 90;
        // The base class loads the picture first; if it fails, the widget's viewport is left
        // untouched.
        if (!qorUIImage::setupImage(path, rect, turn))
            return false;
        // The widget's own viewport, used when the master has no viewer instance, places
        // the picture by the container's height too.
        if (mWidget)
            mWidget->mOwnViewport.mContainer = viewport()->mContainer;
        return true;
    }

    // Set by setPreviewSource, which clears mPreviewImage. Without this second flag, setupImage
    // would stop turning the picture with the navigator.
    bool mRotateWithOwner = false;
};

// The navigator's thumbnail drawn by the description's first image element.
class ImageThumbnail : public qorNavigatorThumbnail {
public:
    ImageThumbnail(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> owner, xmlNodePtr node)
        : mImage(std::make_shared<NavigatorImage>(master, owner)), mOwner(owner)
    {
        mImage->updateProperties(node);
        // Read once, after the element's properties, and kept, because setPreviewSource later
        // clears mPreviewImage and resetPreview still has to know that the element began as a
        // preview.
        mFromPreview = mImage->mPreviewImage;
    }
    ~ImageThumbnail() override { mImage->term(); }

    bool isImageLoaded() override { return mImage->isImageLoaded(); }
    void setLiveRotation(float degrees) override { mImage->setLiveRotation(degrees); }
    bool updateBox(qorRect& parentRect, bool force) override { return mImage->updateBox(parentRect, force); }
    void renderImage() override
    {
        // A preview is loaded turned by the image's rotation as the navigator last saw it.
        if (auto navigator = std::dynamic_pointer_cast<qorUIObjectNavigator>(mOwner.lock()))
            mImage->mPreviewRotation = navigator->mLastImageRotation;
        mImage->renderImage();
    }
    qorRect drawRect() override { return mImage->mDrawRect; }
    void resetPreview() override
    {
        // An element that did not begin as a preview has nothing to ask for again when the
        // rotation changes, so it keeps its picture.
        if (!mFromPreview)
            return;
        mImage->mResolvedSource.clear();
        // A picture file is not asked of the image view; the pending mark makes the next
        // paints load it again with the new rotation.
        if (!mImage->mPreviewImage)
            mImage->mDownloadPending = true;
    }
    void setPreviewSource(const std::string& path) override
    {
        // The resolved source has to be cleared together with the new path, or the element would
        // go on with the picture it had already resolved.
        mImage->mSource = path;
        mImage->mResolvedSource.clear();
        mImage->mPreviewImage = false;
        mImage->mRotateWithOwner = true;
    }
    void setOpacity(int opacity) override { mImage->setOpacity(opacity); }

private:
    std::shared_ptr<NavigatorImage> mImage;
    // The navigator holds the thumbnail through a shared pointer, so a strong pointer back would
    // make a cycle in which neither is ever released.
    std::weak_ptr<qorUIObject> mOwner;
    bool mFromPreview = false;
};

std::shared_ptr<qorNavigatorThumbnail> makeThumbnail(std::shared_ptr<qorLayerMaster> master,
                                                     std::shared_ptr<qorUIObject> owner, xmlNodePtr node)
{
    // The null result is allowed: parseChildren then hands the node to the box, which may take it
    // as an ordinary image.
    if (!master || !node)
        return nullptr;
    return std::make_shared<ImageThumbnail>(std::move(master), std::move(owner), node);
}

} // namespace

static std::shared_ptr<qorUIRender> makeTitleBar(std::shared_ptr<qorLayerMaster> master,
                                                 std::shared_ptr<qorUIObject> owner)
{
    return std::make_shared<qorUITitleBar>(std::move(master), std::move(owner));
}

bool qorUIObjectNavigator::sDisableRender = false;
// The pointer is shared by all navigators. checkAddTitleBar makes a strip only when there is none
// yet, so replacing the maker does not touch strips that already exist.
std::shared_ptr<qorUIRender> (*qorUIObjectNavigator::sMakeTitleBar)(std::shared_ptr<qorLayerMaster>,
                                                                    std::shared_ptr<qorUIObject>) = &makeTitleBar;
std::shared_ptr<qorNavigatorThumbnail> (*qorUIObjectNavigator::sMakeThumbnail)(std::shared_ptr<qorLayerMaster>,
                                                                               std::shared_ptr<qorUIObject>,
                                                                               xmlNodePtr) = &makeThumbnail;

qorUIObjectNavigator::qorUIObjectNavigator(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> parent)
    : qorUIObjectRect(std::move(master), std::move(parent))
{}

// The call names the class because a destructor does not dispatch to derived overrides. term may
// already have run by then, so it has to bear being called twice.
qorUIObjectNavigator::~qorUIObjectNavigator() { qorUIObjectNavigator::term(); }

void qorUIObjectNavigator::term()
{
    // The navigator's own parts end before the base class ends the box they belong to. Resetting
    // the thumbnail also ends its image, in the thumbnail's destructor, once no one else holds it.
    termParts(mTitleBar, mNavigation);
    mThumbnail.reset();
    qorUIObjectRect::term();
}

// ---- Description --------------------------------------------------------------------

bool qorUIObjectNavigator::parseHeaderBox(xmlNodePtr node)
{
    // The base class decides whether the node is a box header. On false, parsePropertiesTree
    // offers the same node to parseChildren.
    if (!qorUIObjectRect::parseHeaderBox(node))
        return false;
    // Made once and kept over later readings, so a drag in progress survives a new reading of the
    // description.
    if (!mNavigation)
        mNavigation = std::make_shared<qorUINavigation>(layerMaster(), self());
    mImageRotation = floatProp(node, "imageRotation", 0, 1);
    return true;
}

bool qorUIObjectNavigator::parseChildren(xmlNodePtr node)
{
    if (checkAddTitleBar(node))
        return true;
    if (node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), "image") == 0) {
        // Only the first image is the thumbnail; a re-parse keeps it.
        if (!mThumbnail && sMakeThumbnail)
            mThumbnail = sMakeThumbnail(layerMaster(), self(), node);
        // With a thumbnail present, later image elements are taken here and dropped, so they are
        // not drawn as ordinary images of the box. If the maker gave nothing, the node goes on to
        // the base class and becomes one.
        if (mThumbnail)
            return true;
    }
    return qorUIObjectRect::parseChildren(node);
}

bool qorUIObjectNavigator::checkAddTitleBar(xmlNodePtr node)
{
    auto master = layerMaster();
    if (!master || !node || node->type != XML_ELEMENT_NODE ||
        std::strcmp(reinterpret_cast<const char*>(node->name), "titleBar") != 0)
        return false;
    if (!mTitleBar && sMakeTitleBar)
        mTitleBar = sMakeTitleBar(master, self());
    // The strip is kept over a second reading, but its properties are applied each time. A missing
    // strip is accepted here, so the titleBar node counts as taken either way.
    initRenderObject(mTitleBar, node);
    return true;
}

void qorUIObjectNavigator::setImageRotation(float degrees)
{
    xmlNodePtr node = getBoxNode();
    if (!node)
        return;
    char text[32];
    // "%g" writes 90 as "90" and 22.5 as "22.5". The value goes into the description and not into
    // the member: mImageRotation follows when parseHeaderBox next reads the node.
    std::snprintf(text, sizeof text, "%g", static_cast<double>(degrees));
    xmlSetProp(node, reinterpret_cast<const xmlChar*>("imageRotation"), reinterpret_cast<const xmlChar*>(text));
    setUpdateProperties();
}

void qorUIObjectNavigator::setOpacity(int opacity)
{
    // The base class reaches only its own elements. The marquee, the title strip and the thumbnail
    // are kept outside its lists, so each has to be told here.
    qorUIObjectRect::setOpacity(opacity);
    if (mNavigation)
        mNavigation->setOpacity(opacity);
    if (mTitleBar)
        mTitleBar->setOpacity(opacity);
    if (mThumbnail)
        mThumbnail->setOpacity(opacity);
}

// ---- Painting -------------------------------------------------------------------------

std::vector<double> qorUIObjectNavigator::viewReport()
{
    auto master = layerMaster();
    if (!master || !master->mGetViewRectHook)
        return {};
    // The hook is of use only while its owner lives. The local strong pointer keeps the owner
    // alive during the call, and each failure gives an empty report, so callers need only test the
    // size.
    auto image = master->mGetViewRectHookOwner.lock();
    if (!image)
        return {};
    return master->mGetViewRectHook(image);
}

void qorUIObjectNavigator::onPaintOpenGLContext()
{
    auto master = layerMaster();
    if (!master || sDisableRender || !isVisible())
        return;
    if (!master->mGetViewRectHook || !master->mGetViewRectHookOwner.lock())
        return;

    std::vector<double> report = viewReport();
    float m = mMagnification;
    // The fifth value is a zoom factor, so 0.5 becomes a magnification of 50. With a shorter
    // report the old magnification stands and no change is seen.
    if (report.size() > 4)
        m = static_cast<float>(report[4] * 100);
    // This comes before the hidden case below returns, so a rotation made while the box is hidden
    // still resets the thumbnail. The new angle is stored before any painting, because the
    // thumbnail reads it from the navigator when it renders.
    if (report.size() >= 6 && static_cast<float>(report[5]) != mLastImageRotation) {
        if (mThumbnail)
            mThumbnail->resetPreview();
        mLastImageRotation = static_cast<float>(report[5]);
    }
    if (qorLayerItem::mVisible) {
        mMagnification = m;
    } else {
        // A hidden box stays hidden while the magnification is unchanged. A change, say from 100
        // to 150, shows it and goes on to paint in this same call.
        if (m == mMagnification)
            return;
        show(true);
        mMagnification = m;
    }

    // The report is asked for again after the possible show(), and its size is tested anew, since
    // it can come back empty.
    report = viewReport();
    if (report.size() < 4)
        return;
    // The third and fourth values are the shares of the image on display, and 0.999 allows for
    // rounding. Both have to reach it. The magnification is already stored, so the box stays
    // hidden until it changes again.
    if (report[2] >= 0.999 && report[3] >= 0.999) {
        show(false);
        return;
    }

    // Taken before anything is rendered, so a picture that finishes loading during this paint gets
    // its marquee on the next one.
    const bool loaded = mThumbnail && mThumbnail->isImageLoaded();
    qorRect r = getRect(false);
    setPos(qorTransformVector(static_cast<float>(r.left), static_cast<float>(r.top), true, true, mMaster), false);
    // Read again because setPos may have moved the box; every part below is placed from this one
    // rectangle.
    r = getRect(false);

    glEnable(GL_DEPTH_TEST);
    // The mask is drawn with the depth test on, without which OpenGL writes no depth. The test is
    // off again before the visible parts, which therefore simply cover one another in the order
    // they are drawn.
    onPaintOpenGLContextMask();
    glDisable(GL_DEPTH_TEST);
    renderBackgroud(r, 7);

    if (mTitleBar) {
        mTitleBar->updateBox(r, false);
        mTitleBar->render();
    }
    if (loaded) {
        mThumbnail->setLiveRotation(mImageRotation);
        mThumbnail->updateBox(r, false);
        mThumbnail->renderImage();
        if (mNavigation) {
            // Taken after renderImage, since drawRect tells where the picture was last drawn. The
            // marquee needs both this rectangle and the rotation before it renders.
            mNavigation->mThumbnailRect = mThumbnail->drawRect();
            mNavigation->mRotation = static_cast<int32_t>(mLastImageRotation);
            mNavigation->render();
        }
    } else if (mThumbnail) {
        mThumbnail->updateBox(r, false);
        // The picture is still rendered while it is not loaded, but the marquee is left out, as
        // there is no drawn picture to lay it on.
        mThumbnail->renderImage();
    }
}

void qorUIObjectNavigator::onPaintOpenGLContextMask()
{
    const qorRect r = getRect(false);
    glEnable(GL_BLEND);
    // With an alpha of 0, this blending keeps the colours already there, so the quad can leave its
    // mark only in the depth buffer.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    qorViewport& port = uiViewport();
    port.setViewport(port.mViewport);
    const qorRect& v = port.mViewport;
    const float W = static_cast<float>(v.right - v.left), H = static_cast<float>(v.bottom - v.top);
    const float left = static_cast<float>(r.left - v.left), right = static_cast<float>(r.right - v.left);
    const float top = static_cast<float>(r.top - v.top), bottom = static_cast<float>(r.bottom - v.top);
    // An empty box has nothing to mask, and a viewport without width or height would make the
    // divisions below divide by zero.
    if (right - left != 0 && bottom - top != 0 && W != 0 && H != 0) {
        // Pixels become OpenGL's range of -1 to 1: in a viewport 800 wide, a left edge of 200
        // gives -0.5. The vertical formula also flips the axis: at a height of 600, a top of 149
        // gives 0.5.
        const float x = 2 * left / W - 1, x2 = 2 * right / W - 1;
        const float y = 2 * (H - (top + 1)) / H - 1, y2 = 2 * (H - (bottom + 1)) / H - 1;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glColor4f(0, 0, 0, 0);
        glBegin(GL_QUADS);
        glVertex3f(x, y, 1);
        glVertex3f(x2, y, 1);
        glVertex3f(x2, y2, 1);
        glVertex3f(x, y2, 1);
        glEnd();
    }
    glDisable(GL_BLEND);
}

// ---- Mouse ----------------------------------------------------------------------------

bool qorUIObjectNavigator::hasObjectDrag() { return mNavigation && mNavigation->isDragging(); }

bool qorUIObjectNavigator::onDrag(const qorTransformVector& point)
{
    // This test also proves that mNavigation exists, so it can be used below without another
    // check.
    if (!hasObjectDrag())
        return false;
    const qorViewPoint p = viewPointOf(point);
    mNavigation->centerOn(static_cast<int32_t>(p.x), static_cast<int32_t>(p.y));
    return true;
}

bool qorUIObjectNavigator::onClick(const qorTransformVector& point, bool pressed)
{
    const qorViewPoint p = viewPointOf(point);
    if (pressed) {
        // The marquee comes first: a press centres the view there and starts a drag. The box
        // itself is moved from here only when it has no marquee.
        if (mNavigation) {
            mNavigation->centerOn(static_cast<int32_t>(p.x), static_cast<int32_t>(p.y));
            mNavigation->setDragging(true);
            return true;
        }
        if (mDraggable) {
            setStartMoving(static_cast<int>(p.x), static_cast<int>(p.y));
            return true;
        }
        return false;
    }
    // A release ends both kinds of drag, whichever was begun, and is not claimed, so the result is
    // false.
    if (mNavigation)
        mNavigation->setDragging(false);
    if (mDraggable)
        setEndMoving();
    return false;
}

bool qorUIObjectNavigator::mousePressed(bool pressed, const qorTransformVector& point)
{
    if (titleStripTookPress(mTitleBar.get(), pressed, point))
        return true;
    if (contains(point)) {
        showPressedLook(pressed);
        // A release inside has had its click here already.
        return onClick(point, pressed);
    }
    setMouseReleaseState();
    // A release outside the box still goes to onClick, because a drag may have left the box and
    // would otherwise never end. A press outside is left to others.
    return pressed ? false : onClick(point, false);
}

bool qorUIObjectNavigator::mouseMoved(const qorTransformVector& point)
{
    const qorViewPoint p = viewPointOf(point);
    // The title strip hears of every move, even while the box is being moved or the marquee
    // dragged; its answer counts only if neither of those is going on.
    const bool taken = mTitleBar && mTitleBar->mouseMoved(p);
    if (isMoving()) {
        setMoving(static_cast<int>(p.x), static_cast<int>(p.y));
        setMouseOver(false);
        return true;
    }
    // There is no test for the pointer being inside, so a marquee drag goes on beyond the edge of
    // the box.
    if (hasObjectDrag() && onDrag(point))
        return true;
    if (contains(point)) {
        setMouseOver(true);
        setMouseOverState();
    } else {
        setMouseOver(false);
        setPreviousState();
    }
    return taken;
}
