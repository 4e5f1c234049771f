// UI scale, box geometry, the UI object root and action placeholders.
#include "qor_overdraw/qor_uiobjects.h"

#include "Profiling/DisplayServices.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorLayerWidget.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "foundation/logz.h"
#include "foundation/myXmlDoc.h"
#include "foundation/utils.h"
#include "foundation/qorPathFormat.h"
#include "qor_overdraw/qor_uihelpers.h"
#include "qor_overdraw/qor_uirender.h"

#include <GL/gl.h>

#include <cmath>
#include <limits>

namespace {
logz gLog("qor_uiobjects", "", true, "", 0);
logz gScaleLog("uiScaler", "", true, "", 0);

int truncateToInt(float v) { return truncatedInt(v); }
// Rounds a scaled length: + 0.49 and truncation, mirrored for negative lengths so that
// scale 1 leaves every integer unchanged and -10 scales like 10.
int roundScaled(float v) { return v < 0 ? -truncateToInt(-v + 0.49f) : truncateToInt(v + 0.49f); }
} // namespace

void GLCOLOR4(float r, float g, float b, float a) { glColor4f(r, g, b, a); }

void GLCOLOR3(float r, float g, float b) { glColor3f(r, g, b); }

std::vector<std::string> split(const std::string& text, char delimiter) { return uiUtils::split(text, delimiter); }

bool uiScaler::mHighDPI = false;
int uiScaler::mDisplayIndex = 0;
long uiScaler::mDisplayID = 0;
float uiScaler::mDPI = 72.0f;
// Stays 1 until init or applyResolution runs, so lengths pass through unscaled before a display is
// known.
float uiScaler::mScale = 1.0f;

// The flag is set first because init ends in applyResolution, which reads it to choose between a
// derived scale and 1.
void uiScaler::enableDPI(bool on)
{
    mHighDPI = on;
    mDisplayIndex = 0;
    init(static_cast<long>(DisplayServices::getDisplayIDFromIndex(0)));
}

void uiScaler::init(long displayID)
{
    mDisplayID = displayID;
    mDisplayIndex = DisplayServices::getDisplayIndexFromID(static_cast<uint32_t>(displayID));
    applyResolution(DisplayServices::getDisplayDPI(static_cast<uint32_t>(displayID)));
}

// mDPI keeps the resolution as given, even when the scale doesn't follow it. With high DPI on, 150
// gives scale 1.5 and 0 gives 1; with it off, 150 still gives 1. Objects already laid out keep
// their rectangles until their boxes are updated.
void uiScaler::applyResolution(float dpi)
{
    mDPI = dpi;
    if (mHighDPI) {
        // Every length is multiplied by the scale: a resolution of 0 or one that is not a
        // number would make every object vanish or grow without bound.
        const float scale = dpi / 100.0f;
        mScale = (std::isfinite(scale) && scale > 0.0f) ? scale : 1.0f;
        gScaleLog.printf("(HIGHDPI) dpi = %f scale set to %f\n", static_cast<double>(dpi), static_cast<double>(mScale));
    } else {
        gScaleLog.printf("scale set to 1\n");
        mScale = 1.0f;
    }
}

// An exact half goes towards zero: at scale 1.5, 5 becomes 7.5, plus 0.49 is 7.99, so 7; -5 gives
// -7.
int uiScaler::scaleValue(int v) { return roundScaled(static_cast<float>(v) * mScale); }

int uiScaler::scaleResizing(int v) { return scaleValue(v); }

// Not an exact inverse of scaleValue, as both round. At scale 0.5, 5 scales to 2, and 2 comes back
// as 4.
int uiScaler::reverseScaleValue(int v) { return roundScaled(static_cast<float>(v) / mScale); }

// Unlike the integer overloads, nothing is rounded here. The initialisers follow the member order
// top, left, bottom, right.
qorRect uiScaler::scaleRect(qorRect r)
{
    return {r.top * mScale, r.left * mScale, r.bottom * mScale, r.right * mScale};
}

qorRect uiScaler::reverseScaleRect(qorRect r)
{
    return {r.top / mScale, r.left / mScale, r.bottom / mScale, r.right / mScale};
}

// ---------------------------------------------------------------------------------------

void qorUIObjectBox::init(xmlNodePtr node)
{
    mX = stringProp(node, "x", "");
    mY = stringProp(node, "y", "");
    mW = stringProp(node, "width", "");
    mH = stringProp(node, "height", "");
    // Changed expressions take effect only through update: updateInParent does nothing when the
    // parent rectangle is the same and force is off.
    update(false);
}

// The comparison is exact and looks at the parent rectangle alone. After a change of margin,
// offset, expression or UI scale in an unchanged parent, the caller has to force the layout or
// call update. False can also mean that the box was laid out again and ended up in the same place.
bool qorUIObjectBox::updateInParent(const qorRect& parentRect, bool force)
{
    const qorRect& old = mParentRect;
    if (!force && old.top == parentRect.top && old.left == parentRect.left && old.bottom == parentRect.bottom &&
        old.right == parentRect.right)
        return false;
    mParentRect = parentRect;
    return update(false);
}

// Evaluates the four expressions into mRelative, then derives mAbsolute from it or from the
// overloaded rectangle. Everything is computed afresh from the stored fields, so repeated calls
// don't add up offsets or margins.
bool qorUIObjectBox::update(bool verbose)
{
    const qorRect& p = mParentRect;
    const float s = uiScaler::mScale;
    const float m = static_cast<float>(mMargin);
    const float width = static_cast<float>(p.right - p.left);
    const float height = static_cast<float>(p.bottom - p.top);
    // The margin is held in pixels; this is the same margin in unscaled units, for the size
    // arguments below.
    const int r = truncateToInt(m / s + 0.49f);

    if (verbose)
        gLog.printfMagenta("update: parentHeight=%d, offsetFromParent=%d, relativeTop=%d, parentTop=%d\n",
                           truncateToInt(height), truncateToInt(mOffsetY),
                           truncateToInt(static_cast<float>(mRelative.top)), truncateToInt(static_cast<float>(p.top)));

    const float x = floatValueScaled(mX.c_str(), 0.0f, width - 2 * m) + m;
    // The second argument is in unscaled units, the third in pixels. With scale 2, parent width
    // 400 and margin 10, r is 5, so they are 200 - 10 = 190 and 400 - 20 = 380, the same length in
    // both units.
    const float w = floatValueScaled(mW.c_str(), width / s - 2 * r, width - 2 * m);
    const float y = floatValueScaled(mY.c_str(), 0.0f, height - 2 * m) + m;
    const float h = floatValueScaled(mH.c_str(), height / s - 2 * r, height - 2 * m);

    const double top1 = y + mOffsetY, left1 = x + mOffsetX;
    const double top2 = y + h - m + mOffsetY, left2 = x + w - m + mOffsetX;
    // Sorting the corners keeps top <= bottom and left <= right when a size comes out negative:
    // without margin or offset, x = 100 and w = -30 give left 70 and right 100.
    mRelative = {std::min(top1, top2), std::min(left1, left2), std::max(top1, top2), std::max(left1, left2)};

    const qorRect before = mAbsolute;
    // Width alone decides whether the overloaded rectangle counts as set; its height isn't looked
    // at. While it is set, expressions and offsets still move mRelative but not mAbsolute.
    if (mOverloaded.right - mOverloaded.left != 0) {
        mAbsolute = mOverloaded;
    } else {
        mAbsolute = {mRelative.top + p.top, mRelative.left + p.left, mRelative.bottom + p.top,
                     mRelative.right + p.left};
        if (verbose)
            gLog.printf("mAbsolute: left=%d, right=%d, top=%d, bottom=%d\n", truncateToInt(float(mAbsolute.left)),
                        truncateToInt(float(mAbsolute.right)), truncateToInt(float(mAbsolute.top)),
                        truncateToInt(float(mAbsolute.bottom)));
    }
    return before.top != mAbsolute.top || before.left != mAbsolute.left || before.bottom != mAbsolute.bottom ||
           before.right != mAbsolute.right;
}

// The expression is a reference to one of the box's own strings, so the assignment changes the
// box. Pixels are turned back into unscaled units, since expressions are scaled on evaluation: 300
// pixels at scale 1.5 are stored as "200". Without updateNow the rectangles stay as they were
// until the next update.
void qorUIObjectBox::setV(int pixels, std::string& expression, bool updateNow)
{
    expression = std::to_string(roundScaled(static_cast<float>(pixels) / uiScaler::mScale));
    if (updateNow)
        update(false);
}

// A rectangle of zero width removes the override, and the update then returns the box to its
// expressions.
bool qorUIObjectBox::setOverloaded(qorRect rect, bool verbose)
{
    mOverloaded = rect;
    return update(verbose);
}

// Shifts the overloaded rectangle into the parent without changing its size. The right and bottom
// edges are checked last and win when it doesn't fit: in a parent from 0 to 100, -10 to 110 first
// moves to 0 to 120, then to -20 to 100. An empty parent rectangle gives no limits, so nothing
// moves.
bool qorUIObjectBox::keepOverloadedIn()
{
    const qorRect& p = mParentRect;
    if (p.right - p.left == 0 || p.bottom - p.top == 0)
        return false;
    qorRect& o = mOverloaded;
    bool moved = false;
    auto shiftX = [&](float d) {
        o.left += d;
        o.right += d;
        moved = true;
    };
    auto shiftY = [&](float d) {
        o.top += d;
        o.bottom += d;
        moved = true;
    };
    if (p.left > o.left)
        shiftX(static_cast<float>(p.left - o.left));
    if (o.right > p.right)
        shiftX(-static_cast<float>(o.right - p.right));
    if (p.top > o.top)
        shiftY(static_cast<float>(p.top - o.top));
    if (o.bottom > p.bottom)
        shiftY(-static_cast<float>(o.bottom - p.bottom));
    // mAbsolute is only a copy of the overloaded rectangle and has to be refreshed after the
    // shift.
    if (moved)
        update(false);
    return moved;
}

// ---------------------------------------------------------------------------------------

bool (*qorUIObject::sGroupClipRect)(const qorUIGroup&, qorRect&) = nullptr;

qorUIObject::qorUIObject() : qorLayerItem(std::weak_ptr<qorLayerMaster>{}) {}

// Unlike a default-constructed object, this one starts visible and enabled.
qorUIObject::qorUIObject(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> parent)
    : qorLayerItem(master), mParent(parent), mVisible(true), mEnabled(true)
{}

// Derived parts are already destroyed here, so only this class's cleanup can run; a derived class
// with more to release needs its term called earlier.
qorUIObject::~qorUIObject() { qorUIObject::term(); }

// Children are terminated explicitly, not just dropped, because another shared pointer may keep a
// child alive after the list is cleared.
void qorUIObject::term()
{
    freeDoc();
    for (auto& child : mChildren)
        if (child)
            child->term();
    mChildren.clear();
    mGroup.reset();
    mParent.reset();
    qorLayerItem::term();
}

void qorUIObject::freeDoc()
{
    // Lowered before the reference goes, since other holders of the shared document can still see
    // the flag.
    if (mDoc)
        mDoc->mKeep = false;
    mDoc.reset();
}

bool qorUIObject::updateBox(qorRect& parentRect, bool force) { return mBox.updateInParent(parentRect, force); }

qorRect qorUIObject::getRect(bool)
{
    // The same width test as in the box's update, so an overloaded rectangle written straight into
    // the field counts even before the next update.
    if (mBox.mOverloaded.right - mBox.mOverloaded.left != 0)
        return mBox.mOverloaded;
    return mBox.mAbsolute;
}

void qorUIObject::setDynamicRect(qorRect rect, bool) { mBox.setOverloaded(rect, false); }

void qorUIObject::setNeedsDisplay()
{
    if (auto master = mMaster.lock())
        master->setNeedsDisplay();
}

// The returned reference doesn't keep the master alive: use it at once and don't store it.
qorViewport& qorUIObject::uiViewport()
{
    if (auto master = mMaster.lock())
        return master->viewport();
    return mOwnViewport;
}

// A call that changes nothing returns early, which spares the group a property update and the
// master a repaint. Only the object's direct group is told; parents aren't searched as in
// findGroup.
void qorUIObject::setVisible(bool on)
{
    if (on == mVisible)
        return;
    mVisible = on;
    if (on)
        mListMark = false;
    if (auto group = mGroup.lock())
        group->setUpdateProperties();
    setNeedsDisplay();
}

void qorUIObject::setPropertyValue(const std::string& name, const std::string& value)
{
    setSwitchProperty(*this, name, value);
}

std::string qorUIObject::getPropertyValue(const std::string& name) { return switchProperty(*this, name); }

// Climbs the parents until one has a live group, so a nested object needs no group link of its
// own. Null when the chain ends without one.
std::shared_ptr<qorUIGroup> qorUIObject::findGroup()
{
    if (auto group = mGroup.lock())
        return group;
    if (auto parent = mParent.lock())
        return parent->findGroup();
    return nullptr;
}

void qorUIObject::enableGroupBoxScissor(bool on)
{
    auto group = mGroup.lock();
    if (!group)
        return;
    if (!on) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    qorRect r;
    // Without a clip rectangle the scissor test is left in whatever state it was.
    if (!sGroupClipRect || !sGroupClipRect(*group, r))
        return;
    const qorRect& v = uiViewport().mViewport;
    const double viewHeight = v.bottom - v.top;
    glEnable(GL_SCISSOR_TEST);
    // GL counts from the bottom of the window, the rectangle from the top. In a view 600 high, a
    // group from top 100 to bottom 250 gets the scissor origin y = 600 - 250 = 350 and height 150.
    glScissor(static_cast<GLint>(r.left), static_cast<GLint>(viewHeight - r.bottom),
              static_cast<GLsizei>(r.right - r.left), static_cast<GLsizei>(r.bottom - r.top));
}

void qorUIObject::setPos(const qorTransformVector& point, bool repaint)
{
    qorLayerItem::setPos(point, repaint);
    if (!mDraggable && !mMovedByTitleBar)
        return;
    const qorRect& a = mBox.mAbsolute;
    const double x = point.mPoint.x, y = point.mPoint.y;
    // For a movable object the new position becomes an overloaded rectangle of the present size: a
    // 50 by 20 box moved to (300, 40) gives top 40, left 300, bottom 60, right 350. A box of zero
    // width yields an override that doesn't count as set.
    setDynamicRect({y, x, y + (a.bottom - a.top), x + (a.right - a.left)}, false);
    checkKeepInsideImage();
}

bool qorUIObject::checkKeepInsideImage()
{
    auto master = mMaster.lock();
    if (!master || !mKeepInsideImage)
        return false;
    qorRect view = uiViewport().mViewport;
    // The view has to become the parent rectangle first, because keepOverloadedIn measures against
    // the box's stored parent.
    updateBox(view, false);
    const bool moved = mBox.keepOverloadedIn();
    const qorRect& a = mBox.mAbsolute;
    // Calls the base version on purpose: this class's setPos calls checkKeepInsideImage, so for a
    // movable object the two would call each other without end. A repaint is requested only if the
    // object was shifted.
    qorLayerItem::setPos(qorTransformVector(static_cast<float>(a.left), static_cast<float>(a.top), true, true, mMaster),
                         moved);
    return moved;
}

// Moving a group as a whole is the group's business; until groups take over the move,
// an object moves itself.
void qorUIObject::setStartMoving(int x, int y) { qorLayerItem::setStartMoving(x, y); }

void qorUIObject::setMoving(int x, int y) { qorLayerItem::setMoving(x, y); }

void qorUIObject::setEndMoving() { qorLayerItem::setEndMoving(); }

bool qorUIObject::isMoving() { return qorLayerItem::isMoving(); }

bool qorUIObject::isMouseOver()
{
    if (!mMouseOver)
        return false;
    // The flag stays as setMouseOver last left it, so it is confirmed against the last known mouse
    // position.
    return contains(qorLayerMaster::sLastMousePosition);
}

bool qorUIObject::getImagePath(const std::string& name, std::string& path)
{
    return qorFindImagePath(mMaster.lock(), name, path);
}

bool qorFindImagePath(const std::shared_ptr<qorLayerMaster>& master, const std::string& name, std::string& path)
{
    if (!master || name.empty())
        return false;
    // The name is tried as it stands first, so an existing file of that name hides the one in the
    // assets folder.
    std::string candidate = name;
    if (!qorFileInfo(candidate).existsAsFile())
        candidate = master->mResourcesPath + "/assets/" + name;
    qorFileInfo info(candidate);
    if (!info.existsAsFile())
        return false;
    path = info.absFilePath();
    return true;
}

bool qorSetupButton(const std::shared_ptr<qorLayerMaster>& master, const qorViewport& viewport,
                    const std::shared_ptr<qorLayer>& layer, const std::string& imageName,
                    std::shared_ptr<qorLayerWidget>& widget)
{
    if (!master)
        return false;
    // An existing widget is kept even if imageName differs; to change the picture, the caller has
    // to reset the pointer first.
    if (widget)
        return true;
    std::string path;
    // Looked up before the widget is made, so a missing picture leaves the pointer empty and a
    // later call can try again.
    if (!qorFindImagePath(master, imageName, path))
        return false;
    widget = std::make_shared<qorLayerWidget>(master);
    widget->mOwnViewport.mViewport = viewport.mViewport;
    widget->mLayer = layer;
    return widget->init(qorRect{}, path, false, 0);
}

// Needs the widget that qorSetupButton creates; without one it returns false.
bool qorSetupButtonDown(const std::shared_ptr<qorLayerMaster>& master, const std::string& imageName,
                        std::shared_ptr<qorLayerWidget>& widget)
{
    std::string path;
    if (!widget || !qorFindImagePath(master, imageName, path))
        return false;
    return widget->loadDownBitmap(path);
}

void qorUIObject::setMouseOverState()
{
    if (mState == 3)
        return;
    // A pressed object keeps the state to go back to that the click stored. From 0, hovering
    // stores 0 and leaving returns to 0; press, hover and leave ends in 1.
    if (mState != 2)
        mPreviousState = mState;
    mState = 3;
    mItemDirty = true;
    makeDirty();
}

void qorUIObject::setPreviousState()
{
    if (mPreviousState == mState)
        return;
    mState = mPreviousState;
    mItemDirty = true;
    makeDirty();
}

void qorUIObject::setMouseClickState()
{
    if (mState == 2)
        return;
    mState = 2;
    // The state to go back to is set to normal, not to the state before the press, which may have
    // been hover.
    mPreviousState = 1;
    mItemDirty = true;
    makeDirty();
}

void qorUIObject::setMouseReleaseState()
{
    if (mState == 1)
        return;
    // Both are set, so a following setPreviousState changes nothing. Hover comes back only through
    // setMouseOverState.
    mState = mPreviousState = 1;
    mItemDirty = true;
    makeDirty();
}

// ---------------------------------------------------------------------------------------

std::string qorUIUtils::makeGroupAndObjectIdParameters(const std::shared_ptr<qorUIObject>& object)
{
    if (!object || !object->mParent.lock())
        return "";
    // Climbs to the outermost ancestor, so the result names that ancestor, not the object passed
    // in: a button inside "menu" in group "g1" gives "g1,menu". An ancestor without an id, or a
    // missing group, is written as "null".
    std::shared_ptr<qorUIObject> outer = object;
    while (auto parent = outer->mParent.lock())
        outer = parent;
    const std::string objectId = outer->mId.empty() ? "null" : outer->mId;
    auto group = outer->findGroup();
    const std::string groupId = group ? group->mId : "null";
    return groupId + "," + objectId;
}

// Replaces the first "?#" with the ids and the first "?*" with the click parameter; later
// occurrences stay. With ids "g1,menu" and parameter "7", "open(?#,?*)" becomes "open(g1,menu,7)".
// The ids go in first, so the search for "?*" runs over them too.
std::string qorUIUtils::injectParametersToAction(const std::shared_ptr<qorUIObject>& object, std::string action,
                                                 const std::string& clickParameter)
{
    if (action.size() < 2)
        return action;
    if (const size_t at = action.find("?#"); at != std::string::npos)
        action.replace(at, 2, makeGroupAndObjectIdParameters(object));
    if (const size_t at = action.find("?*"); at != std::string::npos)
        action.replace(at, 2, clickParameter);
    return action;
}

std::string qorUIUtils::injectParametersToAction(const std::shared_ptr<qorUIRender>& element, std::string action,
                                                 const std::string& clickParameter)
{
    // Without an element the owner is null, and "?#" is then replaced by empty text.
    std::shared_ptr<qorUIObject> owner = element ? element->owner() : nullptr;
    return injectParametersToAction(owner, std::move(action), clickParameter);
}
