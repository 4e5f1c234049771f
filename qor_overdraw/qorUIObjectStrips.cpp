// The colour strip and the image strip.
#include "qor_overdraw/qorUIObjectStrips.h"
#include "qor_overdraw/qorUITerm.h"
#include "qor_overdraw/qor_uirender.h"

#include "qor_overdraw/qorUIElements.h"
#include "qor_overdraw/qorUIImage.h"
#include "qor_overdraw/qor_uihelpers.h"

#include <algorithm>
#include <cstring>

namespace {

// Changes only the letters A to Z, so the result does not depend on the locale and the bytes of
// other UTF-8 characters stay as they are. The text comes in by value, so the caller's string is
// untouched.
std::string lowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

// ---- Colour strip ------------------------------------------------------------------------

qorUIObjectColorStrip::~qorUIObjectColorStrip() { qorUIObjectColorStrip::term(); }

// Ends the strip's own parts before the base ends the box. The destructor runs this again after
// any earlier explicit call, so each step has to bear a second run.
void qorUIObjectColorStrip::term()
{
    termAll(mSwatches);
    termParts(mCursorImage, mSecondCursorImage);
    qorUIObjectRect::term();
}

bool qorUIObjectColorStrip::parseHeaderBox(xmlNodePtr node)
{
    if (!qorUIObjectRect::parseHeaderBox(node))
        return false;
    mCursorMargin = intPropScaled(node, "spacing", 0, 1);
    return true;
}

bool qorUIObjectColorStrip::parseChildren(xmlNodePtr node)
{
    if (checkAddColorSwatchCollection(node))
        return true;
    // The counter decides which slot an image fills: of three image nodes the first becomes
    // mCursorImage, the second mSecondCursorImage, and the third goes on to the base class.
    if (mCursorCounter == 0 ? checkAddCursor(node) : mCursorCounter == 1 && checkAddCursor2(node))
        return true;
    return qorUIObjectRect::parseChildren(node);
}

bool qorUIObjectColorStrip::checkAddColorSwatchCollection(xmlNodePtr node)
{
    if (!elementNamed(node, "swatchCollection"))
        return false;
    for (xmlNodePtr child = node->children; child; child = child->next)
        checkAddColorSwatch(child);
    // The collection counts as handled even when it is empty or some children are not swatches, so
    // the base class does not get to read it.
    return true;
}

bool qorUIObjectColorStrip::checkAddColorSwatch(xmlNodePtr node)
{
    auto master = layerMaster();
    if (!master || !elementNamed(node, "colorSwatch"))
        return false;
    auto swatch = qorUIColorSwatch::nextInPool(mSwatches, mSwatchCounter, master, self());
    initRenderObject(swatch, node);
    return true;
}

// Fills the given slot, keeping an image that is already there and reading the node into it. The
// counter goes up only when an image was taken, so other nodes do not use up a cursor slot.
std::shared_ptr<qorUIImage> qorUIObjectColorStrip::takeCursor(std::shared_ptr<qorUIImage>& slot, xmlNodePtr node)
{
    auto master = layerMaster();
    if (!master || !elementNamed(node, "image"))
        return nullptr;
    if (!slot)
        slot = std::make_shared<qorUIImage>(master, self());
    initRenderObject(slot, node);
    ++mCursorCounter;
    return slot;
}

bool qorUIObjectColorStrip::checkAddCursor(xmlNodePtr node) { return takeCursor(mCursorImage, node) != nullptr; }

bool qorUIObjectColorStrip::checkAddCursor2(xmlNodePtr node) { return takeCursor(mSecondCursorImage, node) != nullptr; }

void qorUIObjectColorStrip::parsePropertiesTree(xmlNodePtr root)
{
    // Each reading fills the swatches and cursors from the first on and lets go of the
    // ones it no longer lists.
    mSwatchCounter = 0;
    mCursorCounter = 0;
    // The counters have to be zero before this call, which leads back to parseChildren for the
    // nodes. Afterwards they tell how much of the old content is still in use: with five swatches
    // in the pool and a counter of 3, the last two are ended and dropped.
    qorUIObjectRect::parsePropertiesTree(root);
    while (static_cast<int>(mSwatches.size()) > mSwatchCounter) {
        if (mSwatches.back())
            mSwatches.back()->term();
        mSwatches.pop_back();
    }
    if (mCursorCounter < 2)
        termParts(mSecondCursorImage);
    if (mCursorCounter < 1)
        termParts(mCursorImage);
}

void qorUIObjectColorStrip::onPaintOpenGLContext()
{
    if (!isVisible())
        return;
    // Only the box depends on the layer item's visibility and opacity; the swatches are drawn even
    // over a box that is not.
    if (qorLayerItem::mVisible && mOpacity != 0)
        onPaintOpenGLContextBase();
    renderColors();
}

void qorUIObjectColorStrip::renderColors()
{
    qorRect r = calcRect();
    for (size_t i = 0; i < mSwatches.size(); ++i) {
        const auto& swatch = mSwatches[i];
        if (!swatch)
            continue;
        swatch->updateBox(r, false);
        swatch->renderColorSwatch();
        // An index past the last swatch matches nothing, so no cursor is drawn.
        if (i != mCursorIndex)
            continue;
        // The first cursor stands in when the second is wanted but the description had none.
        const std::shared_ptr<qorUIImage>& cursor =
            mUseSecondCursor && mSecondCursorImage ? mSecondCursorImage : mCursorImage;
        if (!cursor)
            continue;
        // Read only after updateBox has placed the swatch for this paint. With a margin of 2, a
        // swatch from 10 to 30 across gets a frame from 8 to 32.
        qorRect frame = swatch->box()->mAbsolute;
        frame.top -= mCursorMargin;
        frame.left -= mCursorMargin;
        frame.bottom += mCursorMargin;
        frame.right += mCursorMargin;
        cursor->mBox.mOverloaded = frame;
        cursor->mBox.update(false);
        cursor->render();
    }
}

// ---- Image strip -------------------------------------------------------------------------

qorUIObjectImageStrip::~qorUIObjectImageStrip() = default;

bool qorUIObjectImageStrip::parseHeaderBox(xmlNodePtr node)
{
    if (!qorUIObjectRect::parseHeaderBox(node))
        return false;
    const std::string ids = stringProp(node, "imageIds", "");
    // The ids pair with the pictures by position: the id at index i names mImages[i].
    mImageIds = ids.empty() ? std::vector<std::string>{} : split(ids, '|');
    mImageSpacing = intPropScaled(node, "spacing", 0, 1);
    return true;
}

bool qorUIObjectImageStrip::parseChildren(xmlNodePtr node)
{
    return checkAddImageCollection(node) || qorUIObjectRect::parseChildren(node);
}

bool qorUIObjectImageStrip::checkAddImageCollection(xmlNodePtr node)
{
    if (!elementNamed(node, "imageCollection"))
        return false;
    // Text nodes, such as the white space between elements, are passed over.
    for (xmlNodePtr child = node->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE)
            checkAddImage(child);
    return true;
}

bool qorUIObjectImageStrip::mouseMoved(const qorTransformVector& point)
{
    checkTooltipActivation(point);
    return qorUIObjectRect::mouseMoved(point);
}

bool qorUIObjectImageStrip::onClick(const qorTransformVector& point, bool pressed)
{
    if (!isEnabled())
        return false;
    const qorViewPoint p = viewPointOf(point);
    // Walks over a copy, since a click action may change mImages; the copy also keeps the pictures
    // alive until the loop is done.
    for (auto& image : std::vector<std::shared_ptr<qorUIImage>>(mImages))
        if (image && image->isVisible() && image->onClick(p, pressed))
            return true;
    return qorUIObjectRect::onClick(point, pressed);
}

void qorUIObjectImageStrip::renderImages()
{
    qorRect r = calcRect();
    for (auto& image : mImages)
        if (image && image->isVisible()) {
            image->updateBox(r, false);
            image->calculateRect();
            image->renderImage();
        }
}

void qorUIObjectImageStrip::enableImages(const std::vector<std::string>& ids)
{
    // The last test keeps mImages[i] in range in the loops below, which run over the ids. Pictures
    // beyond the last id keep their visibility and place.
    if (ids == mImageIds || mImages.empty() || mImageIds.size() > mImages.size())
        return;
    std::vector<std::string> wanted;
    for (const auto& id : ids)
        wanted.push_back(lowerAscii(id));
    for (size_t i = 0; i < mImageIds.size(); ++i)
        if (mImages[i])
            mImages[i]->setVisible(std::find(wanted.begin(), wanted.end(), lowerAscii(mImageIds[i])) != wanted.end());

    const qorRect r = getRect(false);
    // The first picture's width stands for all of them, even when that picture is hidden; with an
    // empty first slot it stays 0.
    float w = 0;
    if (auto& first = mImages.front()) {
        first->calculateRect();
        const qorRect f = first->getRect();
        w = static_cast<float>(f.right - f.left);
    }
    const float s = static_cast<float>(mImageSpacing);
    // Three ids with pictures 40 wide and a spacing of 4 need 3 * 44 + 4 = 136. In a strip 200
    // wide, half the rest is 32 and the first picture starts at 36, the next ones at 80 and 124,
    // which leaves 36 on the right as well. A total wider than the strip makes the half negative,
    // so the row runs over on both sides.
    const int total = static_cast<int>(static_cast<float>(ids.size()) * (w + s) + s);
    const int first = static_cast<int>(s + static_cast<int>((r.right - r.left - total) * 0.5));
    int k = 0;
    for (size_t i = 0; i < mImageIds.size(); ++i) {
        auto& image = mImages[i];
        if (!image || !image->isVisible())
            continue;
        // Counts by k and not by i, so hidden pictures leave no gaps in the row.
        image->mBox.setX(static_cast<int>(static_cast<float>(k) * (s + w) + static_cast<float>(first)), true);
        ++k;
    }
}
