// The box object: description parsing, painting of the box and its elements, mouse
// routing and actions.
#include "qor_overdraw/qorUIObjectRect.h"

#include "app/runtime/qorTimer.h"
#include "foundation/myXmlDoc.h"
#include "qor_overdraw/qorBoxPainting.h"
#include "qor_overdraw/qorLayerWidget.h"
#include "qor_overdraw/qorUIElements.h"
#include "qor_overdraw/qorUIImage.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qorUIProgressBar.h"
#include "qor_overdraw/qorUIScrollBar.h"
#include "qor_overdraw/qorUITerm.h"
#include "qor_overdraw/qor_uihelpers.h"
#include "qor_overdraw/qor_uirender.h"
#include "qor_overdraw/qor_uitext.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The element of a list with that id, if any.
template <class List>
typename List::value_type withId(const List& list, const std::string& id)
{
    // The first match wins when ids repeat, and an empty id finds the first element that has none.
    for (const auto& element : list)
        if (element && element->mId == id)
            return element;
    return nullptr;
}

// The first child of the description's root that `wanted` takes.
template <class Wanted>
xmlNodePtr firstElementOf(myXmlDoc* doc, Wanted wanted)
{
    if (!doc || !doc->mDoc)
        return nullptr;
    xmlNodePtr root = xmlDocGetRootElement(doc->mDoc);
    // Only direct children of the root are tried, text nodes included, so `wanted` has to cope
    // with nodes that are not elements.
    for (xmlNodePtr child = root ? root->children : nullptr; child; child = child->next)
        if (wanted(child))
            return child;
    return nullptr;
}

// An image that hands its actions on: the box answers with each action the image names.
void takeActionsOf(qorUIObjectRect& box, const qorUIImage& image)
{
    // An action the image leaves empty does not erase the box's own. The hold delay is taken over
    // only together with a hold action.
    if (!image.mOnClick.empty())
        box.mOnClick = image.mOnClick;
    if (!image.mOnRightClick.empty())
        box.mOnRightClick = image.mOnRightClick;
    if (!image.mOnHold.empty()) {
        box.mOnHold = image.mOnHold;
        box.setHoldTriggerDelay(image.mHoldDelay);
    }
    if (!image.mOnRelease.empty())
        box.mOnRelease = image.mOnRelease;
}

// Each shown element of the list placed in the rectangle, then handed to `use`.
template <class List, class Use>
void forEachShown(List& list, qorRect& rect, Use use)
{
    for (auto& element : list)
        if (element && element->isVisible()) {
            // The element is placed before it is used, because drawing and loading work from the
            // box computed here.
            element->updateBox(rect, false);
            use(*element);
        }
}

// A new offset drops the place a layout forced on the box and lays it out again from its
// own description.
void placeAfresh(qorUIObjectBox& box, int& offset, int value)
{
    offset = value;
    // getRect returns the forced place as long as it has a width, so without this the new offset
    // would have no effect.
    box.mOverloaded = {};
    box.update(false);
}

} // namespace

void holdingTimerCallback(std::shared_ptr<qorUIObjectRect> object)
{
    // The position handed on is the one onClick stored when the press began, not where the pointer
    // is now.
    if (object)
        object->holdingTimerTimedOut(object->mPressPosition);
}

qorUIObjectRect::qorUIObjectRect(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> parent)
    : qorUIObject(std::move(master), std::move(parent)), mHoldTrigger(std::make_shared<qorTimerTrigger>())
{
    mPropertiesPending = false;
    // The timer stays off until a description names a hold action; parsePropertiesTree turns it on
    // then.
    mHoldTrigger->enableTimer(false, 1.0f);
}

// The call is qualified because a virtual call in a destructor would not reach a derived class
// anyway. Derived classes end their own parts in their own destructors, which run before this one.
qorUIObjectRect::~qorUIObjectRect() { qorUIObjectRect::term(); }

void qorUIObjectRect::term()
{
    // All elements and nested buttons end before the base class does, as they have this box as
    // their owner.
    termParts(mHoldTrigger, mProgressBar, mHScrollBar, mVScrollBar);
    termAll(mTextFields);
    termAll(mImages);
    termAll(mSeparations);
    termAll(mRects);
    termAll(mButtons);
    qorUIObject::term();
}

// ---- Description --------------------------------------------------------------------

bool qorUIObjectRect::setDefinition(const std::string& xml)
{
    mDefinition = xml;
    freeDoc();
    auto doc = std::make_shared<myXmlDoc>();
    if (doc->load(xml, true))
        mDoc = doc;
    else
        fprintf(stderr, "failed parsing for %s\n", mId.c_str());
    // onUpdateProperties does nothing without this mark, and it clears the mark after a full
    // reading, so one description is read once.
    mPropertiesPending = true;
    onUpdateProperties();
    // The header's opacity reached the elements made by this parse; the box shows opaque.
    qorLayerItem::setOpacity(255);
    return true;
}

void qorUIObjectRect::onUpdateProperties()
{
    if (!mDoc || !mDoc->mDoc || !mPropertiesPending)
        return;
    // The counters tell how many elements of each kind this reading has used. Starting from zero
    // lets reuseOrMake hand out the existing elements in their old order.
    mImageCounter = mTextCounter = mSeparationCounter = mRectCounter = 0;
    // Nested buttons are made anew from each reading of the description.
    termAll(mButtons);
    parsePropertiesTree(xmlDocGetRootElement(mDoc->mDoc));
    // This has to follow the parse, as only then do the counters hold the number of elements the
    // description lists.
    dropUnlisted();
    mPropertiesPending = false;
    doneUpdatingProperties();
}

void qorUIObjectRect::parsePropertiesTree(xmlNodePtr root)
{
    if (!root)
        return;
    for (xmlNodePtr child = root->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        // The header should come before the elements: it sets mOpacity, which initRenderObject
        // gives to each element as it is read. An element listed earlier gets the value the box
        // had before.
        if (!parseHeaderBox(child))
            parseChildren(child);
    }
    // This is done after all children, because an image may have handed its hold action and delay
    // to the box while it was read.
    if (!mOnHold.empty() && mHoldTrigger)
        mHoldTrigger->enableTimer(true, mHoldDelay);
    // A box that can be moved neither by itself nor by its title strip gives up any place left by
    // an earlier move.
    if (!mDraggable && !mMovedByTitleBar)
        setDynamicRect(qorRect{}, false);
}

bool qorUIObjectRect::parseHeaderBox(xmlNodePtr node)
{
    if (!elementNamed(node, "HBox") && !elementNamed(node, "VBox"))
        return false;
    // Each property is read with a default, so an attribute missing from a new description returns
    // to that default. Reading again also enables a box that a click had disabled, unless the
    // description says otherwise.
    mEnabled = boolProp(node, "enabled", true);
    mOnClick = stringProp(node, "onClick", "");
    mOnRightClick = stringProp(node, "onRightClick", "");
    mOnHold = stringProp(node, "onHold", "");
    mHoldDelay = floatProp(node, "holdTriggerDelay", 0.4f, 1);
    mOnRelease = stringProp(node, "onRelease", "");
    mDisableAfterClick = boolProp(node, "disableAfterClick", false);
    mIgnoreMouseEvents = boolProp(node, "ignoreMouseEvent", false);
    mFadeEffect = boolProp(node, "fadeEffect", false);
    mSpacing = static_cast<float>(intPropScaled(node, "spacing", 0, 1));
    mColor = colorProp(node, "color", {1, 1, 1, 1});
    // The border and both highlights fall back to mColor, so the body colour has to be read before
    // them. With no highlights named, the body looks the same under the pointer and when pressed.
    mBorderColor = colorProp(node, "borderColor", mColor);
    mOverHighlight = colorProp(node, "overHighlight", mColor);
    mClickHighlight = colorProp(node, "clickHighlight", mColor);
    mKeepInsideImage = boolProp(node, "keepInsideImage", false);
    mPositionCentered = boolProp(node, "positionCentered", false);
    mDraggable = boolProp(node, "draggable", false);
    mVisible = boolProp(node, "visible", true);
    mMaskOverPrevious = boolProp(node, "maskOverPrevious", false);
    mStripBox = boolProp(node, "isStripBox", false);
    mBox.mX = stringProp(node, "x", "");
    mBox.mY = stringProp(node, "y", "");
    mBox.mW = stringProp(node, "width", "");
    mBox.mH = stringProp(node, "height", "");
    qorRect view = uiViewport().mViewport;
    // The box is computed from the four texts just read, so they have to be set first.
    updateBox(view, false);
    // Without an attribute, the shadow follows the body's alpha: 0.8 gives 0.6.
    mShadowAlpha = floatProp(node, "shadowAlpha", 0.75f * mColor.w, 1);
    mShadowMode = stringProp(node, "shadow", "off");
    mShadowSize = floatPropScaled(node, "shadowSize", 8, 1);
    mCornerSize = floatPropScaled(node, "cornerSize", 0, 1);
    // Only the box's own value is set here. The overridden setOpacity would also fade elements
    // left from an earlier reading; each gets the new value when its own node is read.
    qorLayerItem::setOpacity(intProp(node, "opacity", 255, 1));
    return true;
}

// The element kinds a description may hold, tried in this order; the first that takes
// the node wins. Other kinds join here as they are built.
bool qorUIObjectRect::parseChildren(xmlNodePtr node)
{
    if (checkAddProgressBar(node) || checkAddScrollBar(node) || checkAddTextField(node) || checkAddImage(node) ||
        checkAddRect(node))
        return true;
    if (!checkAddAnimatedImage(node))
        return checkAddSeparation(node) || checkAddButton(node);
    auto image = mImages.empty() ? nullptr : mImages.back();
    if (image && image->mTransferAction)
        takeActionsOf(*this, *image);
    return true;
}

bool qorUIObjectRect::checkAddImage(xmlNodePtr node)
{
    auto master = layerMaster();
    if (!master || !elementNamed(node, "image"))
        return false;
    // A second reading gives the image at the same place in the list its new properties and makes
    // no new one.
    auto image = reuseOrMake(mImages, mImageCounter, [&] { return std::make_shared<qorUIImage>(master, self()); });
    initRenderObject(image, node);
    // Two sides have to agree: the box through transferImageActionToMe, and the image through its
    // own property, which is known only after initRenderObject has read the node.
    if (transferImageActionToMe() && image->mTransferAction)
        takeActionsOf(*this, *image);
    return true;
}

bool qorUIObjectRect::checkAddAnimatedImage(xmlNodePtr node)
{
    auto master = layerMaster();
    if (!master || !elementNamed(node, "animatedImage"))
        return false;
    // Animated images share the list and the counter with plain images, so both kinds are placed,
    // drawn and trimmed together, in the order of the description.
    auto image =
        reuseOrMake(mImages, mImageCounter, [&] { return std::make_shared<qorUIAnimatedImage>(master, self()); });
    initRenderObject(image, node);
    return true;
}

bool qorUIObjectRect::checkAddRect(xmlNodePtr node)
{
    auto master = layerMaster();
    if (!master || !elementNamed(node, "rect"))
        return false;
    initRenderObject(
        reuseOrMake(mRects, mRectCounter, [&] { return std::make_shared<qorUIRectRender>(master, self()); }), node);
    return true;
}

bool qorUIObjectRect::checkAddSeparation(xmlNodePtr node)
{
    auto master = layerMaster();
    if (!master || !elementNamed(node, "listItemSeparation"))
        return false;
    initRenderObject(reuseOrMake(mSeparations, mSeparationCounter,
                                 [&] { return std::make_shared<qorUISeparationLine>(master, self()); }),
                     node);
    return true;
}

bool qorUIObjectRect::checkAddScrollBar(xmlNodePtr node)
{
    auto master = layerMaster();
    if (!master || !elementNamed(node, "scrollBar"))
        return false;
    const bool sticky = boolProp(node, "sticky", false);
    // The reference selects the member to fill. A missing orientation means horizontal; any value
    // other than "horizontal" goes to the vertical bar.
    auto& slot = stringProp(node, "orientation", "horizontal") == "horizontal" ? mHScrollBar : mVScrollBar;
    // Unlike the elements in lists, a bar is not reused: the old one ends first, and a second bar
    // of the same orientation replaces the first.
    termParts(slot);
    auto bar = std::make_shared<qorUIScrollBarInRect>(master, self());
    slot = bar;
    bar->init();
    bar->mSticky = sticky;
    // The bar is stored, initialised and marked sticky before its properties are read.
    initRenderObject(bar, node);
    return true;
}

// A nested button: an "objectXml" or "root" element of type "button" that is itself the
// button's description. It belongs to this box, not to the objects layer.
bool qorUIObjectRect::checkAddButton(xmlNodePtr node)
{
    auto master = layerMaster();
    auto layer = master ? master->findUIObjects() : nullptr;
    // The button is made by the objects layer, so without one the node is refused and stays
    // untaken.
    if (!layer)
        return false;
    auto button = layer->checkAddUIObjectFromNode(node, "button", self(), false);
    if (!button)
        return false;
    // The list was emptied at the start of this reading, so adding at the end keeps the order of
    // the description.
    mButtons.push_back(button);
    return true;
}

bool qorUIObjectRect::checkAddProgressBar(xmlNodePtr node) { return takeElement(mProgressBar, node, "progressBar"); }

template <class Element, class Make>
std::shared_ptr<Element> qorUIObjectRect::reuseOrMake(std::vector<std::shared_ptr<Element>>& list, int& counter,
                                                      Make make)
{
    std::shared_ptr<Element> element;
    // With two elements in the list and three in the description, the first two are handed out
    // again and only the third calls `make`. The counter goes up either way, and dropUnlisted
    // relies on that.
    if (counter < static_cast<int>(list.size()))
        element = list[counter];
    else
        list.push_back(element = make());
    ++counter;
    return element;
}

void qorUIObjectRect::dropUnlisted()
{
    // A description parsed again with fewer children must not leave the old surplus
    // elements drawing and taking clicks.
    auto trim = [](auto& list, int count) {
        // Surplus is taken from the back, since the front elements are the ones reused: three
        // elements with a count of 1 lose the third, then the second. Each is ended before it is
        // removed, because others may still hold it.
        while (static_cast<int>(list.size()) > count) {
            if (list.back())
                list.back()->term();
            list.pop_back();
        }
    };
    // Only lists filled through reuseOrMake need trimming. Nested buttons are made anew each time,
    // and the bars have single members of their own.
    trim(mTextFields, mTextCounter);
    trim(mImages, mImageCounter);
    trim(mSeparations, mSeparationCounter);
    trim(mRects, mRectCounter);
}

bool qorUIObjectRect::checkAddTextField(xmlNodePtr node)
{
    auto master = layerMaster();
    if (!master || !elementNamed(node, "textField"))
        return false;
    auto field =
        reuseOrMake(mTextFields, mTextCounter, [&] { return std::make_shared<qorUITextField>(master, self()); });
    initRenderObject(field, node);
    return true;
}

bool qorUIObjectRect::setupButton(const std::string& imageName, std::shared_ptr<qorLayerWidget>& widget)
{
    return qorSetupButton(layerMaster(), uiViewport(), nullptr, imageName, widget);
}

bool qorUIObjectRect::setupButtonDown(const std::string& imageName, std::shared_ptr<qorLayerWidget>& widget)
{
    return qorSetupButtonDown(layerMaster(), imageName, widget);
}

void qorUIObjectRect::initRenderObject(const std::shared_ptr<qorUIRender>& element, xmlNodePtr node)
{
    if (!element)
        return;
    // The owner is set before the properties are read. The opacity comes last, so the box's value
    // stands whatever the node said. A null element is accepted, which lets callers pass on the
    // result of a maker unchecked.
    element->setOwner(self());
    element->updateProperties(node);
    element->setOpacity(mOpacity);
}

bool qorUIObjectRect::setupFont(const std::string&, int size)
{
    // The font name is ignored; only the size counts, in neither of the two styles.
    return qorFont::addFont(size, false, false) != nullptr;
}

xmlNodePtr qorUIObjectRect::getBoxNode()
{
    return firstElementOf(mDoc.get(),
                          [](xmlNodePtr child) { return elementNamed(child, "HBox") || elementNamed(child, "VBox"); });
}

xmlNodePtr qorUIObjectRect::getTextFieldNode()
{
    return firstElementOf(mDoc.get(), [](xmlNodePtr child) { return elementNamed(child, "textField"); });
}

// ---- Elements and nested objects ------------------------------------------------------

std::shared_ptr<qorUITextField> qorUIObjectRect::findTextField(const std::string& id)
{
    return withId(mTextFields, id);
}

std::shared_ptr<qorUITextField> qorUIObjectRect::getTextField(int index)
{
    if (index < 0 || index >= static_cast<int>(mTextFields.size()))
        return nullptr;
    return mTextFields[index];
}

std::shared_ptr<qorUIImage> qorUIObjectRect::findImage(const std::string& id) { return withId(mImages, id); }

std::shared_ptr<qorUISeparationLine> qorUIObjectRect::findSeparation(const std::string& id)
{
    return withId(mSeparations, id);
}

std::shared_ptr<qorUIRender> qorUIObjectRect::findByID(const std::string& id)
{
    // The bars are tried first, then text fields, images, separations and rects, so with a
    // repeated id the earlier kind wins. The conversions give the list one common type. Nested
    // buttons are found through findObjectByID.
    for (std::shared_ptr<qorUIRender> element :
         {std::shared_ptr<qorUIRender>(mProgressBar), std::shared_ptr<qorUIRender>(mHScrollBar),
          std::shared_ptr<qorUIRender>(mVScrollBar)})
        if (element && element->mId == id)
            return element;
    if (auto field = findTextField(id))
        return field;
    if (auto image = findImage(id))
        return image;
    if (auto line = findSeparation(id))
        return line;
    return withId(mRects, id);
}

std::shared_ptr<qorUIObject> qorUIObjectRect::findObjectByID(const std::string& id) { return withId(mButtons, id); }

void qorUIObjectRect::setObjectProperty(const std::string& id, const std::string& name, const std::string& value)
{
    // Nested buttons come before elements with the same id. An unknown id changes nothing here,
    // and getObjectProperty answers it with an empty text.
    if (auto object = findObjectByID(id))
        object->setPropertyValue(name, value);
    else if (auto element = findByID(id))
        element->setPropertyValue(name, value);
}

std::string qorUIObjectRect::getObjectProperty(const std::string& id, const std::string& name)
{
    if (auto object = findObjectByID(id))
        return object->getPropertyValue(name);
    if (auto element = findByID(id))
        return element->getPropertyValue(name);
    return "";
}

void qorUIObjectRect::setOpacity(int opacity)
{
    // The box's own value is read when the background is painted, but the elements below have to
    // be handed theirs.
    qorLayerItem::setOpacity(opacity);
    for (auto& field : mTextFields)
        if (field)
            field->setOpacity(opacity);
    for (auto& image : mImages)
        if (image)
            image->setOpacity(opacity);
    for (auto& line : mSeparations)
        if (line)
            line->setOpacity(opacity);
    for (std::shared_ptr<qorUIRender> element :
         {std::shared_ptr<qorUIRender>(mProgressBar), std::shared_ptr<qorUIRender>(mHScrollBar),
          std::shared_ptr<qorUIRender>(mVScrollBar)})
        if (element)
            element->setOpacity(opacity);
}

void qorUIObjectRect::setEnable(bool on)
{
    mEnabled = on;
    // The text fields keep an enabled state of their own and are marked dirty so that they are
    // prepared again. The box's colours and images need no such push, because painting asks
    // isEnabled() each time.
    for (auto& field : mTextFields)
        if (field) {
            field->setEnable(on);
            field->setDirty(true);
        }
}

// The flag runs opposite to setEnable: true turns the elements off. The box's own mEnabled is not
// changed here, so checkRunAction sets it as well.
void qorUIObjectRect::setDisableChildren(bool disable)
{
    for (auto& field : mTextFields)
        if (field) {
            field->setEnable(!disable);
            field->setDirty(true);
        }
    for (auto& image : mImages)
        if (image)
            image->setEnable(!disable);
}

void qorUIObjectRect::checkTooltipActivation(const qorTransformVector& point)
{
    const qorViewPoint p = viewPointOf(point);
    for (auto& field : mTextFields)
        if (field)
            field->checkTooltipActivation(p);
    for (auto& image : mImages)
        if (image)
            image->checkTooltipActivation(p);
}

// ---- Geometry -----------------------------------------------------------------------

qorRect qorUIObjectRect::getRect(bool withScrollBars)
{
    // A place forced by a layout wins as soon as it has a width, and it is returned as it is,
    // without offsets and without room taken off for scroll bars.
    if (mBox.mOverloaded.right - mBox.mOverloaded.left != 0)
        return mBox.mOverloaded;
    qorRect r = mBox.mAbsolute;
    // The object's own offset and that of its group add up: 5 and 10 move the box by 15. The
    // stored box itself is not changed.
    const double dx = getOffsetX() + mGroupOffsetX, dy = getOffsetY() + mGroupOffsetY;
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
    // Content never runs under a visible scroll bar.
    if (!withScrollBars) {
        // A box 100 high with a visible horizontal bar 12 high leaves 88 for its content. Hidden
        // bars take no room.
        if (mHScrollBar && mHScrollBar->isVisible())
            r.bottom -= mHScrollBar->mBox.mAbsolute.bottom - mHScrollBar->mBox.mAbsolute.top;
        if (mVScrollBar && mVScrollBar->isVisible())
            r.right -= mVScrollBar->mBox.mAbsolute.right - mVScrollBar->mBox.mAbsolute.left;
    }
    return r;
}

void qorUIObjectRect::setOffsetX(int x) { placeAfresh(mBox, mOffsetX, x); }

void qorUIObjectRect::setOffsetY(int y)
{
    placeAfresh(mBox, mOffsetY, y);
    // The text fields keep a copy of the vertical offset, which has to follow the box.
    for (auto& field : mTextFields)
        if (field)
            field->mOffsetY = static_cast<float>(y);
}

void qorUIObjectRect::setGroupOffsetX(int x) { placeAfresh(mBox, mGroupOffsetX, x); }

void qorUIObjectRect::setGroupOffsetY(int y) { placeAfresh(mBox, mGroupOffsetY, y); }

qorRect qorUIObjectRect::calcRect()
{
    qorRect r = getRect(true);
    // With positionCentered, the described position is the middle of the box: a box 40 wide from
    // 100 to 140 is drawn from 80 to 120. A place forced by a layout is final and is not shifted.
    if (mBox.mOverloaded.right - mBox.mOverloaded.left == 0 && mPositionCentered) {
        const float h = static_cast<float>(r.bottom - r.top), w = static_cast<float>(r.right - r.left);
        r.top -= h / 2;
        r.bottom -= h / 2;
        r.left -= w / 2;
        r.right -= w / 2;
    }
    return r;
}

bool qorUIObjectRect::contains(const qorTransformVector& point)
{
    const qorRect r = getRect(false);
    const qorViewPoint p = viewPointOf(point);
    // The left and top edges belong to the box, the right and bottom ones do not, so two boxes
    // that share an edge never both contain the same point. As getRect(false) is used, points on a
    // visible scroll bar lie outside.
    return r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom;
}

void qorUIObjectRect::enableBoxScissor(bool on, qorRect r)
{
    if (!on) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    // `r` is a copy, so taking the spacing off each side affects only the clipping.
    r.top += mSpacing;
    r.left += mSpacing;
    r.bottom -= mSpacing;
    r.right -= mSpacing;
    const qorRect& v = uiViewport().mViewport;
    glEnable(GL_SCISSOR_TEST);
    // OpenGL counts from the bottom, so the lower edge is turned over: in a viewport 600 high, a
    // bottom of 200 becomes 400.
    glScissor(static_cast<GLint>(r.left), static_cast<GLint>((v.bottom - v.top) - r.bottom),
              static_cast<GLsizei>(r.right - r.left), static_cast<GLsizei>(r.bottom - r.top));
}

// ---- Painting -------------------------------------------------------------------------

void qorUIObjectRect::onPaintOpenGLContext()
{
    if (!qorLayerItem::mVisible || !isVisible() || mOpacity == 0)
        return;
    onPaintOpenGLContextBase();
}

void qorUIObjectRect::onPaintOpenGLContextBase()
{
    const qorRect r = calcRect();
    if (!mHideBackground)
        renderBackgroud(r, 7);
    renderProgressbar(r);
    qorRect barParent = r;
    // The bars are placed before anything else is drawn, because getRect(false), which the text
    // fields use, takes the bars' sizes from the boxes computed here.
    for (auto& bar : {mHScrollBar, mVScrollBar})
        if (bar)
            bar->updateBox(barParent, false);
    renderScrollbars();
    // Later parts cover earlier ones, so texts lie over images, nested buttons over texts, and
    // separations over all of them. Changing the order changes what shows.
    renderRects();
    renderImages();
    renderTextFields();
    renderButtons();
    renderSeparations();
    qorLayerItem::onPaintOpenGLContext();
}

void qorUIObjectRect::renderTextFields()
{
    // Text never runs under a scroll bar.
    qorRect r = getRect(false);
    for (auto& field : mTextFields) {
        if (!field)
            continue;
        // The disabled colour is worked out from the field's own and put back after drawing. Left
        // in place, it would be taken as the base of the next paint and fade further each time.
        const qorVector4 saved = field->mColor;
        if (!isEnabled())
            field->mColor = qorBoxPainting::disabledColour(saved);
        field->updateBox(r, false);
        field->render();
        field->mColor = saved;
    }
}

void qorUIObjectRect::renderProgressbar(qorRect r)
{
    if (!mProgressBar)
        return;
    mProgressBar->updateBox(r, false);
    mProgressBar->renderProgressBar();
}

void qorUIObjectRect::renderScrollbars()
{
    for (auto& bar : {mHScrollBar, mVScrollBar})
        if (bar)
            bar->renderScrollBar();
}

void qorUIObjectRect::renderRects()
{
    qorRect r = calcRect();
    forEachShown(mRects, r, [](auto& rect) { rect.render(); });
}

void qorUIObjectRect::renderSeparations()
{
    qorRect r = calcRect();
    forEachShown(mSeparations, r, [](auto& line) { line.render(); });
}

void qorUIObjectRect::renderImages()
{
    qorRect r = calcRect();
    for (auto& image : mImages)
        if (image && image->isVisible()) {
            // The state can only be set on a picture that is loaded and has a widget, so it is
            // tried at each paint while the box is disabled.
            if (!isEnabled() && image->isImageLoaded() && image->widget())
                image->widget()->setDisableState();
            image->updateBox(r, false);
            image->calculateRect();
            image->renderImage();
        }
}

// This places the images just as renderImages does but only has them loaded, so nothing is drawn.
void qorUIObjectRect::loadImages()
{
    qorRect r = calcRect();
    forEachShown(mImages, r, [](auto& image) {
        image.calculateRect();
        image.checkLoadImage();
    });
}

void qorUIObjectRect::renderButtons()
{
    qorRect r = calcRect();
    forEachShown(mButtons, r, [](auto& button) { button.onPaintOpenGLContext(); });
}

void qorUIObjectRect::renderBackgroud(qorRect r, int layers)
{
    if (!layerMaster())
        return;
    // No shadow while the object is drawn into a texture.
    if (uiViewport().mHold)
        layers &= ~4;
    const float t = static_cast<float>(mOpacity) / 255.0f;
    // A box without area, or with a shadow mode other than "on", gets a size of 0, which makes
    // renderBox leave the shadow out.
    const float shadowSize = (r.right - r.left > 0 && r.bottom - r.top > 0 && mShadowMode == "on") ? mShadowSize : 0;
    qorVector4 body, border;
    selectBackgroundColor(body, border);
    setPos(qorTransformVector(static_cast<float>(r.left), static_cast<float>(r.top), true, true, mMaster), false);
    // The fading works on local copies: an opacity of 128 halves the alphas for this paint, and
    // the box's colours stay as described.
    body.w *= t;
    border.w *= t;
    renderBox(r, body, border, mShadowAlpha * t, mCornerSize, shadowSize, layers);
}

void qorUIObjectRect::selectBackgroundColor(qorVector4& body, qorVector4& border)
{
    // Pressed wins over the pointer being above, and both win over the resting colour. The border
    // does not react to the mouse, only to the box being disabled.
    body = isMouseClick() ? mClickHighlight : isMouseOver() ? mOverHighlight : mColor;
    border = mBorderColor;
    if (!isEnabled()) {
        body = qorBoxPainting::disabledColour(body);
        border = qorBoxPainting::disabledColour(border);
    }
}

void qorUIObjectRect::changeBackgroundColor(qorVector4 body, qorVector4 border)
{
    // Only the resting body and border change; the two highlight colours are separate and keep
    // their values.
    mColor = body;
    mBorderColor = border;
}

void qorUIObjectRect::renderBox(qorRect r, qorVector4 body, qorVector4 border, float shadowAlpha, float corner,
                                float shadowSize, int layers)
{
    // The bits are 1 for the body, 2 for the border and 4 for the shadow. The border comes last,
    // so neither of the others covers it.
    if (layers & 1)
        renderBoxBody(r, body, corner);
    if ((layers & 4) && shadowSize != 0)
        renderBoxShadow(r, {0.1f, 0.1f, 0.1f, shadowAlpha}, corner, shadowSize);
    if (layers & 2)
        renderBoxBorder(r, border, corner, mBorderWidth);
}

void qorUIObjectRect::renderBoxBody(qorRect r, qorVector4 colour, float corner)
{
    if (layerMaster())
        qorBoxPainting::body(uiViewport(), r, colour, corner);
}

void qorUIObjectRect::renderBoxShadow(qorRect r, qorVector4 colour, float corner, float shadowSize)
{
    if (layerMaster())
        qorBoxPainting::shadow(uiViewport(), r, colour, corner, shadowSize);
}

void qorUIObjectRect::renderBoxBorder(qorRect r, qorVector4 colour, float corner, int width)
{
    if (layerMaster())
        qorBoxPainting::border(uiViewport(), r, colour, corner, width);
}

// ---- Mouse and actions ----------------------------------------------------------------

bool qorUIObjectRect::mousePressed(bool pressed, const qorTransformVector& point)
{
    if (!isEnabled() || !isVisible())
        return false;
    const qorViewPoint p = viewPointOf(point);
    // The loop runs over a copy because a click may lead to a new reading of the description,
    // which changes the list. The copy also keeps each element alive through its own call.
    for (auto& image : std::vector<std::shared_ptr<qorUIImage>>(mImages))
        if (image && image->isVisible() && image->mousePressed(pressed, p))
            return true;
    // Text fields are asked about presses only; a release passes them by.
    if (pressed)
        for (auto& field : mTextFields)
            if (field && field->mousePressed(true, p))
                return true;
    for (auto& line : std::vector<std::shared_ptr<qorUISeparationLine>>(mSeparations))
        if (line && line->isVisible() && line->mousePressed(pressed, p))
            return true;
    for (auto& button : std::vector<std::shared_ptr<qorUIObject>>(mButtons))
        if (button && button->isVisible() && button->mousePressed(pressed, point))
            return true;
    bool taken = false;
    // Both bars hear of the event even when the first has taken it, so a release reaches whichever
    // was being dragged.
    for (auto& bar : {mHScrollBar, mVScrollBar})
        if (bar && bar->mousePressed(pressed, p))
            taken = true;
    // The elements have had their turn by now. A box that ignores the mouse neither changes its
    // look nor claims the event, even if a scroll bar took it.
    if (mIgnoreMouseEvents)
        return false;
    if (taken) {
        setMouseReleaseState();
    } else if (contains(point)) {
        showPressedLook(pressed);
        if (onClick(point, pressed))
            return true;
        taken = pressedAndContainsAlwaysReturnsTrue();
    } else {
        setMouseReleaseState();
    }
    if (pressed)
        return taken;
    // A release that a scroll bar took can still end inside the box, and it has to reach onClick,
    // which stops the hold timer.
    if (contains(point))
        return onClick(point, false) || taken;
    return taken;
}

bool qorUIObjectRect::onClick(const qorTransformVector& point, bool pressed)
{
    auto master = layerMaster();
    if (!isEnabled() || !isVisible() || !master)
        return false;
    if (pressed) {
        mWasMouseClick = true;
        if (!contains(point))
            return false;
        const qorViewPoint p = viewPointOf(point);
        // Kept for holdingTimerCallback, which passes it on if the press lasts long enough.
        mPressPosition = {p.x, p.y};
        if (mHoldTrigger) {
            auto self = std::static_pointer_cast<qorUIObjectRect>(shared_from_this());
            // Every press inside starts the timer; whether a hold does anything is decided by the
            // timer's own enabled state and by mOnHold.
            mHoldTrigger->startTimer(master->mContainer, self, &holdingTimerCallback);
        }
        return checkRunAction(false, true);
    }
    if (mHoldTrigger)
        mHoldTrigger->stopTimer();
    if (contains(point) && checkRunAction(false, false))
        return true;
    mWasMouseClick = false;
    return false;
}

bool qorUIObjectRect::checkRunAction(bool rightClick, bool click)
{
    auto master = layerMaster();
    if (!master)
        return false;
    // A right click wins over the second argument. onClick passes false and true for a press,
    // which runs mOnClick, and false twice for a release, which runs mOnRelease.
    const std::string& action = rightClick ? mOnRightClick : click ? mOnClick : mOnRelease;
    if (action.empty())
        return false;
    const std::string text =
        "~setNeedsDisplay~" + qorUIUtils::injectParametersToAction(self(), action, getOnClickParameter());
    master->addDelayedAction(text);
    // A master without a receiver queues nothing: the click then changes nothing either.
    const auto queued = master->queuedActions();
    if (std::find(queued.begin(), queued.end(), text) == queued.end())
        return false;
    if (mDisableAfterClick) {
        // This has to come after queuing, as a box disabled too early would lose the one action it
        // was meant to run.
        mEnabled = false;
        setDisableChildren(true);
    }
    return true;
}

bool qorUIObjectRect::holdingTimerTimedOut(qorVector2)
{
    auto master = layerMaster();
    if (!master)
        return false;
    // A repaint is asked for even when there is no hold action. The position argument is not used,
    // and the action is queued as written, without the parameters that checkRunAction puts in.
    setNeedsDisplay();
    if (mOnHold.empty())
        return false;
    master->addDelayedAction(mOnHold);
    return true;
}

bool qorUIObjectRect::mouseMoved(const qorTransformVector& point)
{
    if (!layerMaster() || !isEnabled() || !isVisible())
        return false;
    const qorViewPoint p = viewPointOf(point);
    bool taken = false;
    // The first taker wins: separations, then nested buttons, then scroll bars, and those after it
    // are not asked. The copies guard against the lists changing during the calls.
    for (auto& line : std::vector<std::shared_ptr<qorUISeparationLine>>(mSeparations))
        if (!taken && line && line->isVisible() && line->mouseMoved(p))
            taken = true;
    for (auto& button : std::vector<std::shared_ptr<qorUIObject>>(mButtons))
        if (!taken && button && button->isVisible() && button->mouseMoved(point))
            taken = true;
    for (auto& bar : {mHScrollBar, mVScrollBar})
        if (!taken && bar && bar->mouseMoved(p))
            taken = true;
    if (taken) {
        // When something inside takes the move, the box gives up its own highlight, so the two are
        // not lit together.
        mMouseOver = false;
        setPreviousState();
        return true;
    }
    // Tooltips come before the ignore test, so even a box that ignores the mouse can show those of
    // its texts and images.
    checkTooltipActivation(point);
    if (mIgnoreMouseEvents)
        return false;
    if (!contains(point)) {
        mMouseOver = false;
        setPreviousState();
        return false;
    }
    mMouseOver = true;
    setMouseOverState();
    return pressedAndContainsAlwaysReturnsTrue();
}

bool qorUIObjectRect::titleStripTookPress(qorUIRender* strip, bool pressed, const qorTransformVector& point)
{
    if (!strip || !strip->mousePressed(pressed, viewPointOf(point)))
        return false;
    setMouseReleaseState();
    // The strip has taken the release, but onClick still has to see it, because that is where hold
    // timers and drags end; derived boxes override it. Its answer does not matter, as the event is
    // already taken.
    if (!pressed)
        onClick(point, false);
    return true;
}

void qorUIObjectRect::showPressedLook(bool pressed)
{
    if (pressed)
        setMouseClickState();
    else
        setMouseReleaseState();
}
