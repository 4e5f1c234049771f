// The animation object and the flat toggle box.
#include "qor_overdraw/qorUIObjectAnimation.h"

#include "qor_overdraw/qorUIImage.h"
#include "qor_overdraw/qorUITerm.h"
#include "qor_overdraw/qor_uihelpers.h"

#include <cstring>

// ---- Animation ------------------------------------------------------------------------

qorUIObjectAnimation::~qorUIObjectAnimation() { qorUIObjectAnimation::term(); }

// The destructor runs this as well, so it can be called a second time on an object already shut
// down; anything added here has to bear that.
void qorUIObjectAnimation::term()
{
    termParts(mBaseImage, mAnimatedImage);
    qorUIObjectRect::term();
}

std::shared_ptr<qorUIRender> qorUIObjectAnimation::makeBaseImage()
{
    auto master = layerMaster();
    if (!master)
        return nullptr;
    return std::make_shared<qorUIImage>(master, self());
}

std::shared_ptr<qorUIRender> qorUIObjectAnimation::firstImageElement()
{
    if (mImages.empty())
        return nullptr;
    return mImages.front();
}

// The node goes first to addAnimatedImageElement(), then the front of mImages becomes the
// animation. Only a "baseImage" node goes further and builds the still picture.
bool qorUIObjectAnimation::checkAddAnimatedImage(xmlNodePtr node)
{
    if (!layerMaster())
        return false;
    const bool taken = addAnimatedImageElement(node);
    if (auto first = firstImageElement()) {
        mAnimatedImage = first;
        mHasAnimation = true;
    }
    if (!elementNamed(node, "baseImage"))
        return taken;
    // A repeated "baseImage" replaces the earlier picture, which is ended before its pointer is
    // overwritten.
    if (mBaseImage)
        mBaseImage->term();
    mBaseImage = makeBaseImage();
    initRenderObject(mBaseImage, node);
    return false;
}

void qorUIObjectAnimation::drawBaseImage(qorRect rect)
{
    mBaseImage->updateBox(rect, false);
    // makeBaseImage() can be overridden to supply another kind of element, so the image-only step
    // depends on the cast.
    if (auto image = std::dynamic_pointer_cast<qorUIImage>(mBaseImage))
        image->calculateRect();
    mBaseImage->render();
}

void qorUIObjectAnimation::onPaintOpenGLContext()
{
    if (!isVisible())
        return;
    // The still picture is drawn before the box, so the animation lands on top of it.
    if (mBaseImage && mBaseImage->isVisible()) {
        qorRect r = getRect(true);
        // With no overloaded height, a centred box has its top-left corner on the centre point, so
        // it moves back by half its size: x 100 to 140 and y 50 to 70 become 80 to 120 and 40 to
        // 60.
        if (mBox.mOverloaded.bottom - mBox.mOverloaded.top == 0 && mPositionCentered) {
            const float h = static_cast<float>(r.bottom - r.top) / 2, w = static_cast<float>(r.right - r.left) / 2;
            r.top -= h;
            r.bottom -= h;
            r.left -= w;
            r.right -= w;
        }
        drawBaseImage(r);
    }
    if (qorLayerItem::mVisible && mOpacity != 0)
        onPaintOpenGLContextBase();
}

// ---- Toggle ---------------------------------------------------------------------------

qorUIObjectModernToggle::~qorUIObjectModernToggle() = default;

bool qorUIObjectModernToggle::parseHeaderBox(xmlNodePtr node)
{
    if (!qorUIObjectRect::parseHeaderBox(node))
        return false;
    mOnColor = colorProp(node, "onColor", {1, 1, 1, 1});
    mOffColor = colorProp(node, "offColor", {1, 1, 1, 1});
    mCornerSize = static_cast<float>(intPropScaled(node, "cornerSize", 0, 1));
    // The toggle's look is fixed: whatever border the description asks for.
    mBorderColor = {0.2f, 0.2f, 0.2f, 1.0f};
    mBorderWidth = 1;
    return true;
}

void qorUIObjectModernToggle::onPaintOpenGLContext()
{
    if (!isVisible())
        return;
    // Set again at every paint, so a fill colour assigned in between does not last.
    mColor = mOnColor;
    if (qorLayerItem::mVisible && mOpacity != 0)
        onPaintOpenGLContextBase();
}
