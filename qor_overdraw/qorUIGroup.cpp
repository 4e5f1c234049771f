// UI groups: reading the group definition, row layout, properties, painting, mouse
// routing to the group's objects, docking and fading.
#include "qor_overdraw/qorUIGroup.h"

#include "app/runtime/qorHostHooks.h"
#include "foundation/myXmlDoc.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qorUIScrollBar.h"
#include "qor_overdraw/qorUITerm.h"
#include "qor_overdraw/qor_uihelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// The pixels of the docking handle along the group's edge, and the slack around the group
// before a shown group fades out.
constexpr int kDockHandle = 20;
// Where objects below the one that took a move see the pointer: far away, so that they
// drop their hover state.
constexpr float kPointerGone = -100000.0f;

int truncInt(double v) { return truncatedInt(v); }

// The comparison is exact, with no tolerance. updateBox uses it to tell whether the parent has
// changed, so even a tiny difference in one edge leads to a new box calculation.
bool sameRect(const qorRect& a, const qorRect& b)
{
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

// Left and top edges belong to the rectangle, right and bottom edges do not. Of two objects that
// touch, a point on the shared edge hits just one, and a rectangle without width or height holds
// no point.
bool inside(const qorRect& r, const qorVector2& p)
{
    return r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom;
}

// The point's view coordinates.
qorVector2 viewPoint(const qorTransformVector& point)
{
    if (!point.mIsImage)
        return point.mPoint;
    // The conversion works in place, so it is done on a copy and the caller's point keeps its
    // image coordinates for the objects it is handed to next.
    qorTransformVector copy = point;
    copy.image2View();
    return copy.mPoint;
}

// The leading integer of a text (optional sign, digits); 0 when there is none.
int leadingInt(const std::string& text)
{
    // "12px" gives 12 and "abc" gives 0. The clamp matters where long is wider than int: there
    // "99999999999" becomes the largest int instead of wrapping in the cast.
    const long v = std::strtol(text.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

bool isSticker(const std::shared_ptr<qorUIObject>& object) { return object->mType == "sticker"; }

// Objects scissor their drawing to their group's rectangle as of its last paint.
bool groupClipRect(const qorUIGroup& group, qorRect& rect)
{
    // This is the rectangle stored by setClipRect during painting, not the live getRect, so a
    // group moved between two paints still clips to where it was last drawn.
    rect = group.mClipRect;
    return true;
}
// The constant exists for its initialiser: running the lambda during static initialisation
// installs the hook, with no explicit set-up call. The value itself carries no information.
const bool kGroupClipInstalled = [] {
    qorUIObject::sGroupClipRect = &groupClipRect;
    return true;
}();

// The scroll bars of box objects report their drags here, so that the group keeps feeding
// a dragged bar when the pointer leaves it.
void setGroupActiveScrollbar(qorUIGroup& group, const std::string& objectId) { group.setActiveScrollbar(objectId); }
const bool kActiveScrollbarInstalled = [] {
    qorUIScrollBar::sSetActiveScrollbar = &setGroupActiveScrollbar;
    return true;
}();

qorViewPoint barPoint(const qorTransformVector& point)
{
    const qorVector2 p = viewPoint(point);
    return {p.x, p.y};
}

// The bar of an object that is being dragged, horizontal first; none when the object has
// no bars or none is dragged.
std::shared_ptr<qorUIScrollBar> draggedBarOf(const std::shared_ptr<qorUIObject>& object)
{
    auto box = std::dynamic_pointer_cast<qorUIObjectRect>(object);
    if (!box)
        return nullptr;
    for (auto bar : {box->getHScrollbar(), box->getVScrollbar()})
        if (bar && bar->isDragged())
            return bar;
    return nullptr;
}

// A shown bar takes the group's rectangle and the content's length along it against the
// room there; its range comes back, and `crossed` notes a bar whose ratio crossed one.
void fitScrollBar(qorUIScrollBarOutRect* bar, const qorRect& group, int content, double room, int32_t& range,
                  bool& crossed)
{
    // With no bar, or a disabled one, both outputs keep the values they came in with, so an
    // earlier range survives.
    if (!bar || !bar->isEnabled())
        return;
    bar->mParentRectOverride = group;
    range = bar->setContentLength(static_cast<float>(content), static_cast<float>(room));
    // The flag is accumulated, not assigned: the same variable goes through both bars, and the
    // second must not erase a crossing noted by the first.
    crossed = bar->mRatioCrossed1 || crossed;
}

} // namespace

// Content that fits leaves the result at its defaults. Otherwise the range is the hidden length
// and the ratio the visible share: content from 0 to 300 with no extra length in a view of 200
// gives a range of 100 and a ratio of 200 / 300, about 0.67.
qorScrollRange computeScrollRange(double contentFirst, double contentLast, int32_t extraLength, double visibleLength)
{
    qorScrollRange out;
    const int content = truncInt(contentLast + extraLength - contentFirst);
    if (content > visibleLength) {
        out.range = truncInt(content - visibleLength);
        out.ratio = static_cast<float>(visibleLength / (out.range + visibleLength));
    }
    return out;
}

qorUIGroup::qorUIGroup(const std::shared_ptr<qorLayerMaster>& master) : mLayerMaster(master) {}

// The qualified call makes this class's term run, whichever derived class is being destroyed. It
// may follow an explicit term: by then the document and the object list are already empty.
qorUIGroup::~qorUIGroup() { qorUIGroup::term(); }

// The bars go before the owner they were built with, and the link to the master is dropped last,
// so that an object's term can still reach the master through its group.
void qorUIGroup::term()
{
    freeDoc();
    termParts(mHorizontalScrollBar, mVerticalScrollBar);
    mScrollBarOwner.reset();
    destroyObjects();
    mLayer.reset();
    mLayerMaster.reset();
}

void qorUIGroup::destroyObjects()
{
    // Moved out first: an object's term may reach back into the group.
    auto objects = std::move(mObjects);
    // A moved-from vector is valid but its content is unspecified; clearing it makes sure that
    // code called back from a term finds an empty list.
    mObjects.clear();
    for (auto& object : objects)
        if (object)
            object->term();
}

void qorUIGroup::freeDoc()
{
    // The reset gives up only this group's reference, so the flag has to be cleared while the
    // pointer is still at hand.
    if (mDoc)
        mDoc->mKeep = false;
    mDoc.reset();
}

// Replaces the definition and reads its properties at once, while the layout waits for the next
// paint. On failure the new text is kept but the group has no document, so onAlignObjects and
// onUpdateProperties do nothing, and the earlier property values stay in force.
bool qorUIGroup::setDefinition(const std::string& definition)
{
    mDefinition = definition;
    freeDoc();
    // Group definitions carry server text: parsed as outside input (no entities, no network).
    auto doc = std::make_shared<myXmlDoc>();
    doc->mDoc =
        readOutsideXml(definition.data(), definition.size(), "UTF-8", kXmlParseRecoverOptions, "group definition");
    // The recovering parser makes an empty document of text without markup: nothing to read.
    if (!doc->mDoc || !xmlDocGetRootElement(doc->mDoc))
        return false;
    doc->mText = definition;
    mDoc = doc;
    // Must be set before the call below, which returns at once when no properties are pending.
    mPropertiesPending = true;
    onUpdateProperties();
    mLayoutPending = true;
    // This has to follow onUpdateProperties, which reads mFadeEffect from the new definition. A
    // fading group starts out invisible until checkDocking sees the pointer reach it; others start
    // fully shown.
    mOpacity = mFadeEffect ? 0.0f : 255.0f;
    return true;
}

// Works once per definition, guarded by mPropertiesPending. It walks the direct children of the
// root element: each HBox or VBox fills the same fields, so the last one wins, and other elements
// are offered to checkAddScrollBar.
void qorUIGroup::onUpdateProperties()
{
    if (!mDoc || !mDoc->mDoc || !mPropertiesPending)
        return;
    // The viewport is taken as it stands here; getParentBox brings it up to date from the layer
    // when the objects are laid out.
    const qorRect parent = viewport().mViewport;
    xmlNodePtr root = xmlDocGetRootElement(mDoc->mDoc);
    for (xmlNodePtr node = root ? root->children : nullptr; node; node = node->next) {
        // Whitespace between elements arrives as text nodes, which have no properties to read.
        if (node->type != XML_ELEMENT_NODE)
            continue;
        const char* name = reinterpret_cast<const char*>(node->name);
        if (std::strcmp(name, "HBox") != 0 && std::strcmp(name, "VBox") != 0) {
            checkAddScrollBar(node);
            continue;
        }
        mHorizontal = std::strcmp(name, "HBox") == 0;
        mVisible = boolProp(node, "visible", true);
        // The default is the value read just before, so the order of these two lines matters: a
        // lone visible="false" also hides the background, and then passesGate refuses the mouse
        // unless mouseEventsOnInvisible is set.
        mBackgroundVisible = boolProp(node, "backgroundVisible", mVisible);
        mSlightlyTransparentBackground = boolProp(node, "slightlyTransparentBackground", true);
        mRenderChildrenOnly = boolProp(node, "renderChildrenOnly", false);
        mMouseEventsOnInvisible = boolProp(node, "mouseEventsOnInvisible", false);
        mColor = colorProp(node, "color", qorVector4{1, 1, 1, 1});
        // Without a border colour of its own the group takes the fill colour, which therefore has
        // to be read first.
        mBorderColor = colorProp(node, "borderColor", mColor);
        mClip = boolProp(node, "clip", false);
        mShadowSize = intPropScaled(node, "shadowSize", 0, 1);
        mSpacing = intPropScaled(node, "spacing", 0, 1);
        mFadeEffect = boolProp(node, "fadeEffect", false);
        mPriority = intProp(node, "priority", 0, 1);
        mDetectionRectExpanded = boolProp(node, "detectionRectExpanded", true);
        mReturnTrueIfContainsMouseOnMove = boolProp(node, "returnTrueIfContainsMouseOnMoveEvent", false);
        mAllowMouseEventsOutsideContainer = boolProp(node, "allowMouseEventsOutsideContainer", false);
        mEscapeButton = stringProp(node, "escapeButton", "");
        const std::string align = stringProp(node, "align", "relative");
        // A text that matches none of these names leaves mAlign as it was. The choice is not final
        // either: onAlignObjects switches to absolute when the row has flexible spacers.
        if (align == "left" || align == "top" || align == "relative")
            mAlign = kGroupAlignLeft;
        else if (align == "right" || align == "bottom")
            mAlign = kGroupAlignRight;
        else if (align == "center")
            mAlign = kGroupAlignCenter;
        else if (align == "absolute")
            mAlign = kGroupAlignAbsolute;
        mBox.init(node);
        updateBox(parent, false);
    }
    mPropertiesPending = false;
}

// Returns false for an element that is not a scroll bar. A missing orientation means horizontal,
// and a value other than "horizontal" means vertical.
bool qorUIGroup::checkAddScrollBar(xmlNodePtr node)
{
    if (!node || std::strcmp(reinterpret_cast<const char*>(node->name), "scrollBar") != 0)
        return false;
    const bool horizontal = stringProp(node, "orientation", "horizontal") == "horizontal";
    // A reference to the member, so that the assignment below stores the new bar in the group
    // itself.
    auto& bar = horizontal ? mHorizontalScrollBar : mVerticalScrollBar;
    // A second element of the same orientation updates the bar already made.
    if (!bar) {
        // One plain object serves as owner for both bars. It is made with the first bar and held
        // by the group until term has ended the bars.
        if (!mScrollBarOwner)
            mScrollBarOwner = std::make_shared<qorUIObject>();
        bar = std::make_shared<qorUIScrollBarOutRect>(mLayerMaster.lock(), mScrollBarOwner);
        bar->init();
    }
    // The group's rectangle at this moment; fitScrollBar replaces it with the current one after
    // each layout for a bar that is enabled.
    bar->mParentRectOverride = getRect();
    bar->mSticky = boolProp(node, "sticky", false);
    bar->updateProperties(node);
    return true;
}

// Only a fully faded-out fading group asks for a repaint here. In other cases the pending layout
// is done by whichever paint comes next.
void qorUIGroup::setUpdateProperties()
{
    mLayoutPending = true;
    if (mFadeEffect && mOpacity == 0)
        setNeedsDisplay();
}

void qorUIGroup::setNeedsDisplay()
{
    if (auto master = mLayerMaster.lock())
        master->setNeedsDisplay();
}

// Falls back to the group's own viewport when the master is gone or has no instance, so callers
// get a usable reference in either case.
qorViewport& qorUIGroup::viewport()
{
    if (auto master = mLayerMaster.lock(); master && master->instance())
        return master->viewport();
    return mOwnViewport;
}

qorRect qorUIGroup::getParentBox()
{
    if (auto master = mLayerMaster.lock())
        viewport().initFromLayer(master->findUIObjects());
    return viewport().mViewport;
}

// Returns false when nothing changed, otherwise the result of the box's own update. A changed
// offset leads to a recalculation even under the same parent; `force` only overrides the
// comparison of parent rectangles.
bool qorUIGroup::updateBox(qorRect parentRect, bool force)
{
    if (mBox.mOffsetX != static_cast<float>(mOffsetX) || mBox.mOffsetY != static_cast<float>(mOffsetY)) {
        mBox.mOffsetX = static_cast<float>(mOffsetX);
        mBox.mOffsetY = static_cast<float>(mOffsetY);
        mBox.mParentRect = parentRect;
        return mBox.update(false);
    }
    if (!force && sameRect(parentRect, mBox.mParentRect))
        return false;
    mBox.mParentRect = parentRect;
    return mBox.update(false);
}

// A position given through setPos wins over the calculated box. A width of zero is the sign that
// there is no such override.
qorRect qorUIGroup::getRect()
{
    if (mBox.mOverloaded.right - mBox.mOverloaded.left != 0)
        return mBox.mOverloaded;
    return mBox.mAbsolute;
}

void qorUIGroup::setClipRect() { mClipRect = getRect(); }

void qorUIGroup::setPos(const qorTransformVector& point, bool redraw)
{
    mPosition = point;
    const qorRect r = getRect();
    const int w = truncInt(r.right - r.left);
    const int h = truncInt(r.bottom - r.top);
    const qorVector2 p = point.mPoint;
    mBox.mOverloaded = {p.y, p.x, p.y + h, p.x + w};
    mLayoutPending = true;
    if (redraw)
        setNeedsDisplay();
}

void qorUIGroup::setPos(int x, int y, bool redraw)
{
    setPos(qorTransformVector(static_cast<float>(x), static_cast<float>(y), true, true, mLayerMaster), redraw);
}

void qorUIGroup::setOpacity(int value)
{
    mOpacity = static_cast<float>(value);
    for (auto& object : mObjects)
        object->setOpacity(value);
}

// Null objects and ones already in the list are ignored. A negative index, or one beyond the end,
// appends; an index equal to the size also lands at the end.
void qorUIGroup::addObjectRef(const std::shared_ptr<qorUIObject>& object,
                              const std::shared_ptr<qorUIObjectsLayer>& layer, int index)
{
    if (!object || std::find(mObjects.begin(), mObjects.end(), object) != mObjects.end())
        return;
    // The back link is weak, since the group owns the object and two strong links would keep both
    // alive. It is empty unless the group itself is held by a shared_ptr.
    object->mGroup = weak_from_this();
    if (index < 0 || static_cast<size_t>(index) > mObjects.size())
        mObjects.push_back(object);
    else
        mObjects.insert(mObjects.begin() + index, object);
    // Done after the insertion: the group's list already holds the object, whatever reference the
    // layer gives up.
    if (layer)
        layer->simplyRemoveUIObject(object);
    // An object added to a faded-out group must not appear on its own, so it takes over the
    // group's current opacity.
    object->setOpacity(truncInt(mOpacity));
}

// Only the list entry goes. The object is not terminated, unlike in destroyObjects, so a caller
// that holds it can go on using it; one not in the list is ignored.
void qorUIGroup::removeObjectRef(const std::shared_ptr<qorUIObject>& object)
{
    auto it = std::find(mObjects.begin(), mObjects.end(), object);
    if (it != mObjects.end())
        mObjects.erase(it);
}

// When two objects share an id, the one earlier in the list is found.
std::shared_ptr<qorUIObject> qorUIGroup::findUIObject(const std::string& id)
{
    for (auto& object : mObjects)
        if (object->mId == id)
            return object;
    return nullptr;
}

std::shared_ptr<qorUIObjectRect> qorUIGroup::findUIObjectRect(const std::string& id)
{
    return findUIObjectAs<qorUIObjectRect>(id);
}

void qorUIGroup::setObjectProperty(const std::string& id, const std::string& name, const std::string& value)
{
    if (auto object = findUIObject(id))
        object->setPropertyValue(name, value);
}

std::string qorUIGroup::getObjectProperty(const std::string& id, const std::string& name)
{
    auto object = findUIObject(id);
    return object ? object->getPropertyValue(name) : std::string();
}

// Other spacers have a fixed size and are measured like ordinary objects; only these take a share
// of the room left over.
bool qorUIGroup::isFlexibleSpacer(const std::shared_ptr<qorUIObject>& object)
{
    return object->mType == "spacer" && object->getPropertyValue("dynamic") == "true";
}

namespace {
// A row's choosers opened on demand: a radio group (the measure units) or a colour
// picker (a mask's colours), built hidden and shown while the user picks.
bool isOnDemandChooser(const std::shared_ptr<qorUIObject>& object)
{
    return object->mType == "radio" || object->mType == "colorPicker";
}
} // namespace

// The first pass refreshes and measures the objects, the second walks the row with a pen and gives
// each object its rectangle. Only a horizontal group has the second pass; in a vertical one the
// objects stay where their own updateBox put them.
void qorUIGroup::onAlignObjects()
{
    if (!mDoc || !mDoc->mDoc)
        return;
    // A new layout can move the ends of the content, so checkEnableScrollbar has to measure the
    // bars' ranges again.
    mScrollBarsPending = true;
    updateBox(getParentBox(), false);
    if (mObjects.empty())
        return;

    qorRect R = getRect();
    // Both passes use this test, so that room is reserved for exactly those objects that are
    // placed later.
    const auto counts = [](const std::shared_ptr<qorUIObject>& o) { return o->isVisible() && o->mNeedsAlignment; };

    // Fixed sizes along the axis; flexible spacers share out what is left.
    int fixedSum = 0;
    int chooserSum = 0;
    int flexibleCount = 0;
    int centreWidth = 0;
    for (auto& object : mObjects) {
        if (!counts(object))
            continue;
        // Must come before mRelative is read below, since it fits the object's box to the group's
        // current rectangle.
        object->updateBox(R, false);
        // A rect takes no room in the sums, and in an absolute row it does not advance the pen
        // either.
        if (object->mType == "rect")
            continue;
        if (isFlexibleSpacer(object)) {
            ++flexibleCount;
            continue;
        }
        // A mask lies on the object before it and so needs no room of its own.
        if (object->mMaskOverPrevious)
            continue;
        const qorRect& rel = object->mBox.mRelative;
        const int size = truncInt(mHorizontal ? rel.right - rel.left : rel.bottom - rel.top);
        fixedSum += size;
        if (isOnDemandChooser(object))
            chooserSum += size;
        // Used only to centre the row. Objects 40 and 60 wide with a spacing of 5 make 110; in a
        // group 210 wide the pen then starts 50 from the left.
        centreWidth += mSpacing + truncInt(rel.right - rel.left);
    }
    // An open chooser takes its place in a row that has room for it. In a row it would
    // overfill, the objects after it would be pushed off the group's end and its opener
    // from under the pointer: the row is laid out without it and it opens over the
    // objects before its opener instead. Those come before it in the list, so it is drawn
    // over them and takes the clicks on it.
    bool overlayChoosers = false;
    int spacerSize = 0;
    if (flexibleCount > 0) {
        const double room = mHorizontal ? R.right - R.left : R.bottom - R.top;
        // In a row 300 wide, 260 of other objects and an open chooser of 80 make 340, so the
        // chooser leaves the sum and a single spacer gets 300 - 260 = 40.
        if (mHorizontal && chooserSum > 0 && fixedSum > room) {
            overlayChoosers = true;
            fixedSum -= chooserSum;
        }
        // The share is cut to whole pixels: 301 of room with 200 taken and two spacers gives 50
        // each, and one pixel stays free. An overfull row gives spacers of zero, never a negative
        // size.
        spacerSize = std::max(0, truncInt((room - fixedSum) / flexibleCount));
        // Only the absolute case below uses the spacer size. The member is changed, not a local
        // copy, so the group stays absolute in later layouts until its properties are read again.
        mAlign = kGroupAlignAbsolute;
    }

    if (mHorizontal) {
        double pen = R.left;
        if (mAlign == kGroupAlignRight)
            pen = R.right;
        else if (mAlign == kGroupAlignCenter && R.right - R.left > centreWidth)
            pen = R.left + (R.right - R.left - centreWidth) * 0.5;
        // The pen position at which the last object was placed, before the pen moved on; a mask
        // goes back to it.
        double slot = pen;
        // Margins that centre a mask over the previous object; after a placed object they
        // hold its size, so that a following mask centres on it.
        int my = 0, mx = 0;
        double openerLeft = pen; // the left of the last object placed in the row
        const size_t n = mObjects.size();
        for (size_t i = 0; i < n; ++i) {
            // A right-aligned row is filled from its right end, so it starts with the last object
            // and the list still reads from left to right on screen.
            auto& object = mObjects[mAlign == kGroupAlignRight ? n - 1 - i : i];
            if (!counts(object))
                continue;
            const qorRect& rel = object->mBox.mRelative;
            const int h = truncInt(rel.bottom - rel.top);
            const int w = truncInt(rel.right - rel.left);
            const int ox = object->getOffsetX();
            const int oy = object->getOffsetY();
            if (object->mMaskOverPrevious) {
                // At this point mx and my still hold the previous object's size, so both sizes are
                // read before the margins overwrite them. A mask of 20 x 10 over an object of 40 x
                // 30 gets margins of 10 and 10. With no object before it, the mask uses its own
                // size and the margins are zero.
                const int sh = mx != 0 ? my : h;
                const int sw = mx != 0 ? mx : w;
                my = (sh - h) / 2;
                mx = (sw - w) / 2;
                pen = slot;
            } else {
                my = 0;
                mx = 0;
            }
            qorRect placed;
            placed.top = R.top + rel.top + my + oy;
            placed.bottom = placed.top + (rel.bottom - rel.top);
            switch (mAlign) {
            case kGroupAlignLeft:
            case kGroupAlignCenter:
                placed.left = pen + mx + ox;
                placed.right = placed.left + w;
                slot = pen;
                // For a mask the two margins make up the width of the object beneath, so the pen
                // ends where that object left it: 20 + 2 * 10 = 40 for the mask above. Otherwise
                // mx is zero and the pen moves by the object's own width.
                pen = pen + w + 2 * mx + mSpacing;
                break;
            case kGroupAlignRight:
                placed.left = pen - w - mx + ox;
                placed.right = placed.left + w;
                slot = pen;
                pen = pen - w - 2 * mx - mSpacing;
                break;
            case kGroupAlignAbsolute: {
                if (overlayChoosers && isOnDemandChooser(object)) {
                    // The chooser's right edge meets the left edge of its opener, held back at the
                    // group's left edge. With the group at 0, a chooser 80 wide and its opener at
                    // 250 it spans 170 to 250; with the opener at 50 it starts at 0.
                    placed.left = std::max(R.left, openerLeft - w) + ox;
                    placed.right = placed.left + w;
                    object->setDynamicRect(placed, true);
                    // Leaves the pen and the slot untouched, so the objects after the chooser are
                    // placed as if it were closed.
                    continue;
                }
                const int used = isFlexibleSpacer(object) ? spacerSize : w;
                // Taken before the pen moves on. Masks and flexible spacers are passed over, since
                // a chooser should open beside a real object of the row.
                if (!object->mMaskOverPrevious && !isFlexibleSpacer(object))
                    openerLeft = pen + rel.left + ox;
                placed.left = pen + rel.left + mx + ox;
                placed.right = placed.left + used;
                // An object that opted out of automatic alignment, or a rect, leaves the pen
                // alone, so the next object starts from the same place and may overlap it.
                if (object->mAutomaticHorizontalAlignment && object->mType != "rect") {
                    slot = pen;
                    pen = pen + used + 2 * mx;
                }
                break;
            }
            default: continue;
            }
            object->setDynamicRect(placed, true);
            mx = w;
            my = h;
        }
    }
    setNeedsDisplay();
}

// Measures the content from the first object's near edge to the last one's far edge, so the list
// has to be in order along the axis. With edges at 0 and 500 and an extra length of 20, the bar
// gets 520 of content. Only the difference counts, so a scroll offset shared by the objects
// cancels out.
bool qorUIGroup::checkEnableScrollbar()
{
    if (!mScrollBarsPending || mObjects.empty())
        return false;
    const qorRect first = mObjects.front()->getRect(false);
    const qorRect last = mObjects.back()->getRect(false);
    const qorRect G = getRect();
    bool crossed = false;
    fitScrollBar(mHorizontalScrollBar.get(), G, truncInt(last.right + mExtraScrollLength - first.left),
                 G.right - G.left, mHorizontalScrollRange, crossed);
    fitScrollBar(mVerticalScrollBar.get(), G, truncInt(last.bottom + mExtraScrollLength - first.top), G.bottom - G.top,
                 mVerticalScrollRange, crossed);
    mScrollBarsPending = false;
    // A bar that appeared or disappeared changes the room of the objects: lay out again.
    mLayoutPending = crossed;
    return crossed;
}

// Turns the bar's position into a pixel offset: a range of 200 at position 0.25 gives 50, and the
// objects get an offset of -50. The caller makes sure that the bar exists.
void qorUIGroup::applyScrollPosition(const std::shared_ptr<qorUIScrollBarOutRect>& bar, bool vertical)
{
    if (bar->mMaximum == 0)
        return;
    const int range = vertical ? mVerticalScrollRange : mHorizontalScrollRange;
    const int s = static_cast<int>(std::trunc(static_cast<float>(range) * bar->position()));
    int32_t& applied = vertical ? mVerticalScrollPosition : mHorizontalScrollPosition;
    // This runs on each paint that draws the bar; without the check an unmoved bar would cause a
    // new layout and a new repaint request every time.
    if (s == applied)
        return;
    applied = s;
    for (auto& object : mObjects) {
        if (vertical)
            object->setOffsetY(-s);
        else
            object->setOffsetX(-s);
    }
    // The offsets reach the screen only through a layout, which adds them to the placed
    // rectangles. It is done right away so that the objects painted next are already scrolled.
    onAlignObjects();
}

void qorUIGroup::paintBackground(const qorRect& rect)
{
    auto master = mLayerMaster.lock();
    if (!master)
        return;
    // The background is drawn as a square box with the group's colour, opacity and shadow.
    auto box = std::make_shared<qorUIObjectRect>(master, nullptr);
    box->mLayer = master->findUIObjects();
    box->setOpacity(truncInt(mOpacity));
    // Opacity runs from 0 to 255 and the colour's alpha from 0 to 1. A full opacity with a colour
    // alpha of 0.8 gives 0.8, and the slight transparency brings that down to 0.6.
    float alpha = mOpacity / 255.0f * mColor.w;
    if (mSlightlyTransparentBackground)
        alpha *= 0.75f;
    const qorVector4 fill{mColor.x, mColor.y, mColor.z, alpha};
    box->renderBox(rect, fill, fill, alpha, 0.0f, static_cast<float>(mShadowSize), 1 | 2 | 4);
    box->term();
}

// Settles the geometry before drawing: layout, clip rectangle, background, bars, then the objects
// in list order, so that later ones lie on top. The mouse handlers walk the list backwards for the
// same reason.
void qorUIGroup::onPaintOpenGLContext()
{
    if (!mLayerMaster.lock() || !mVisible)
        return;
    if (mLayoutPending) {
        onAlignObjects();
        // Cleared before checkEnableScrollbar runs, because that may set the flag again to ask for
        // another layout on the next paint.
        mLayoutPending = false;
    }
    // Follows the layout, which can change the group's rectangle, and precedes the objects, which
    // clip to the stored copy.
    setClipRect();
    qorRect G = getRect();
    if (mBackgroundVisible) {
        checkEnableScrollbar();
        paintBackground(G);
    }
    // A fully faded group stops here. With mRenderChildrenOnly set, its bars and objects are still
    // painted.
    if (!mRenderChildrenOnly && mOpacity == 0)
        return;
    // The bars lie over the background and under the objects.
    if (mHorizontalScrollBar) {
        mHorizontalScrollBar->setOpacity(truncInt(mOpacity));
        mHorizontalScrollBar->updateBox(G, false);
        mHorizontalScrollBar->renderScrollBar();
        applyScrollPosition(mHorizontalScrollBar, false);
    }
    if (mVerticalScrollBar) {
        mVerticalScrollBar->setOpacity(truncInt(mOpacity));
        // Refreshed like the horizontal bar, so that a moved or resized group keeps its bar.
        mVerticalScrollBar->updateBox(G, false);
        mVerticalScrollBar->renderScrollBar();
        applyScrollPosition(mVerticalScrollBar, true);
    }
    for (auto& object : mObjects) {
        if (!object->isVisible())
            continue;
        object->updateBox(G, false);
        object->onPaintOpenGLContext();
    }
}

// The layout is marked as pending whatever the name, so even an unknown property leads to a new
// one at the next paint.
void qorUIGroup::setPropertyValue(const std::string& name, const std::string& value)
{
    if (name == "priority") {
        mPriority = leadingInt(value);
    } else if (name == "x" || name == "y" || name == "width" || name == "height") {
        // The box keeps its position and size as text, so the value is stored as given and takes
        // effect through the update below.
        std::string& expression = name == "x" ? mBox.mX : name == "y" ? mBox.mY : name == "width" ? mBox.mW : mBox.mH;
        expression = value;
        mBox.update(false);
    } else if (name == "fadeEffect") {
        mFadeEffect = value == "true";
        // Switching the effect on hides the group until the pointer reaches it; switching it off
        // goes through doFade, which needs a starting value other than the target.
        mOpacity = 0;
        if (value != "true") {
            // A group that stops fading is shown fully at once.
            mFadedIn = false;
            doFade(true);
        }
        mFadeRunning = false;
    } else if (name == "opacity") {
        mOpacity = static_cast<float>(leadingInt(value));
    }
    mLayoutPending = true;
}

// Gives the room a bar takes across its own direction: the width of a vertical bar, the height of
// a horizontal one. Missing, hidden and sticky bars take none.
double qorUIGroup::visibleBarExtent(const std::shared_ptr<qorUIScrollBarOutRect>& bar, bool vertical)
{
    if (!bar || !bar->isVisible() || bar->mSticky)
        return 0;
    const qorRect& r = bar->mBox.mAbsolute;
    return vertical ? r.right - r.left : r.bottom - r.top;
}

// Numbers come back as whole-number text without a unit, and an unknown name as an empty string.
std::string qorUIGroup::getPropertyValue(const std::string& name)
{
    const qorRect& rel = mBox.mRelative;
    // Visible bars that take room count into the group's extent.
    const double barWidth = visibleBarExtent(mVerticalScrollBar, true);
    const double barHeight = visibleBarExtent(mHorizontalScrollBar, false);
    if (name == "x")
        return std::to_string(truncInt(truncInt(rel.left) + barWidth));
    if (name == "y")
        return std::to_string(truncInt(truncInt(rel.top) + barHeight));
    // A group 200 wide with a visible vertical bar of 12 reports "212". The mouse handlers compare
    // this text with "0" to turn away a group without width.
    if (name == "width")
        return std::to_string(truncInt(truncInt(rel.right - rel.left) + barWidth));
    if (name == "height")
        return std::to_string(truncInt(truncInt(rel.bottom - rel.top) + barHeight));
    if (name == "opacity")
        return std::to_string(truncInt(mOpacity));
    return {};
}

// ---------------------------------------------------------------------------------------
// Input

bool qorUIGroup::passesGate() { return (mVisible && mBackgroundVisible) || mMouseEventsOnInvisible; }

// A detection rectangle with some width replaces the group's own for mouse tests; zero width means
// that none is set.
qorRect qorUIGroup::hitRect()
{
    if (mDetectionRect.right - mDetectionRect.left != 0)
        return mDetectionRect;
    return getRect();
}

// Offers a press or release to the stickers from the topmost down and stops at the first that
// takes it. Each is tested against its own rectangle, so a sticker can stick out of the group;
// callers therefore ask here before they test the group's area.
bool qorUIGroup::routeStickers(bool right, bool pressed, const qorTransformVector& point, bool& taken)
{
    const qorVector2 p = viewPoint(point);
    for (auto it = mObjects.rbegin(); it != mObjects.rend(); ++it) {
        auto object = *it;
        if (!isSticker(object) || !object->isVisible() || !inside(object->getRect(false), p))
            continue;
        const bool took = right ? object->mouseRightPressed(pressed, point) : object->mousePressed(pressed, point);
        if (took) {
            taken = true;
            return true;
        }
    }
    return false;
}

// The order decides who gets the event: the drag in progress, the group's own bars, the stickers,
// then the other objects from the topmost down. The first to accept ends the search.
bool qorUIGroup::mousePressed(bool pressed, const qorTransformVector& point)
{
    if (!passesGate() || getPropertyValue("width") == "0")
        return false;
    const qorVector2 p = viewPoint(point);
    if (pressed) {
        // A click into the group ends text editing elsewhere.
        if (inside(getRect(), p))
            closeAllEditingOnFocus();
    } else {
        mouseReleasedActiveScrollbar(point);
    }
    for (auto& bar : {mHorizontalScrollBar, mVerticalScrollBar})
        if (bar && bar->isVisible() && bar->mousePressed(pressed, barPoint(point)))
            return true;
    bool taken = false;
    if (routeStickers(false, pressed, point, taken))
        return true;
    // The bars and stickers have had their turn by now, since they may lie outside this area. The
    // remaining objects see a press or release outside it only if the definition allows that.
    if (!inside(hitRect(), p) && !mAllowMouseEventsOutsideContainer)
        return false;
    auto objects = mObjects; // an object's action may change the list
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        if (!isSticker(*it) && (*it)->isVisible() && (*it)->mousePressed(pressed, point))
            return true;
    return false;
}

// Works like the left button, but the scroll bars are not asked and no text editing is closed.
bool qorUIGroup::mouseRightPressed(bool pressed, const qorTransformVector& point)
{
    if (!passesGate() || getPropertyValue("width") == "0")
        return false;
    bool taken = false;
    if (routeStickers(true, pressed, point, taken))
        return true;
    if (!inside(hitRect(), viewPoint(point)))
        return false;
    auto objects = mObjects;
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        if (!isSticker(*it) && (*it)->isVisible() && (*it)->mouseRightPressed(pressed, point))
            return true;
    return false;
}

// Unlike a press, a move goes on to the remaining objects after one has taken it, because those
// have to learn that the pointer is no longer over them.
bool qorUIGroup::mouseMoved(const qorTransformVector& point)
{
    if (!passesGate())
        return false;
    // The result is not used: a bar being dragged gets the move first, and the usual routing goes
    // on after it.
    mouseMovedActiveScrollbar(point);
    for (auto& bar : {mHorizontalScrollBar, mVerticalScrollBar})
        if (bar && bar->mouseMoved(barPoint(point)))
            return true;
    const qorVector2 p = viewPoint(point);
    bool taken = false;
    for (auto it = mObjects.rbegin(); it != mObjects.rend(); ++it) {
        auto object = *it;
        if (isSticker(object) && object->isVisible() && inside(object->getRect(false), p) &&
            object->mouseMoved(point)) {
            taken = true;
            break;
        }
    }
    // A sticker outside the group's area may already have taken the move, so its answer is
    // returned and not a plain false.
    if (!inside(hitRect(), p) && !mAllowMouseEventsOutsideContainer)
        return taken;
    const qorTransformVector gone(kPointerGone, kPointerGone, false, false, mLayerMaster);
    auto objects = mObjects;
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        auto object = *it;
        if (isSticker(object) || !object->isVisible())
            continue;
        // Once an object took the move, those below it see the pointer leave.
        if (object->mouseMoved(taken ? gone : point))
            taken = true;
    }
    // With this option the group claims a move that got this far even when none of its objects
    // wanted it, which keeps it from whatever lies behind.
    return mReturnTrueIfContainsMouseOnMove ? true : taken;
}

// The dragged bar is remembered by its object's id and looked up on each move, so an object
// removed in mid-drag is simply not found and leaves no dangling pointer.
bool qorUIGroup::mouseMovedActiveScrollbar(const qorTransformVector& point)
{
    if (mActiveScrollbarObject.empty())
        return false;
    if (auto bar = draggedBarOf(findUIObject(mActiveScrollbarObject)))
        return bar->mouseMoved(barPoint(point));
    // The object is gone or its drag ended without a release reaching us.
    mActiveScrollbarObject.clear();
    return false;
}

void qorUIGroup::mouseReleasedActiveScrollbar(const qorTransformVector& point)
{
    if (mActiveScrollbarObject.empty())
        return;
    // A dragged bar holds every point, so the release ends the drag wherever it happens.
    if (auto bar = draggedBarOf(findUIObject(mActiveScrollbarObject)))
        bar->mousePressed(false, barPoint(point));
    mActiveScrollbarObject.clear();
}

void qorUIGroup::setOpenComboID(const std::string& comboId, bool closePrevious)
{
    if (comboId == mOpenCombo)
        return;
    // The old combo is looked up through mOpenCombo, so it has to be closed before the new id
    // overwrites that.
    if (closePrevious)
        closeOpenCombo();
    mOpenCombo = comboId;
}

// Does nothing for an id whose object has left the group or is not a combo box.
void qorUIGroup::closeOpenCombo()
{
    if (mOpenCombo.empty())
        return;
    if (auto combo = std::dynamic_pointer_cast<qorUIObjectComboBox>(findUIObject(mOpenCombo)))
        combo->setClose();
}

// Needs the master, its instance and a hook installed by the host; if one is missing, editing
// elsewhere is left alone.
void qorUIGroup::closeAllEditingOnFocus()
{
    auto master = mLayerMaster.lock();
    if (!master)
        return;
    auto closeAllEditing = qorRuntimeHooks().closeAllEditing;
    if (auto instance = master->instance(); instance && closeAllEditing)
        closeAllEditing(*instance);
}

// Decides from the pointer whether a fading group should appear or disappear, and returns true
// when it asked for a change. A hidden group reacts to a strip along one edge, a shown one to
// leaving its area.
bool qorUIGroup::checkDocking(const qorTransformVector& point)
{
    auto master = mLayerMaster.lock();
    if (!mFadeEffect || !master)
        return false;
    const qorRect G = getRect();
    const double W = G.right - G.left;
    const double H = G.bottom - G.top;
    const bool tall = H > W;
    qorRect strip = G;
    if (tall) {
        // A tall group at the left edge of its parent keeps its handle on the left, otherwise on
        // the right. The branch below does the same with top and bottom: a group 300 x 40 at
        // relative top 0 reacts to its first 20 pixels of height.
        strip.left = mBox.mRelative.left == 0 ? G.left : G.right - kDockHandle;
        strip.right = strip.left + kDockHandle;
    } else {
        strip.top = mBox.mRelative.top == 0 ? G.top : G.bottom - kDockHandle;
        strip.bottom = strip.top + kDockHandle;
    }
    const qorVector2 p = viewPoint(point);
    if (mOpacity != 0) {
        bool outside;
        if (!mDetectionRectExpanded)
            outside = !inside(G, p);
        else if (W > H)
            outside = p.y < G.top - kDockHandle || p.y >= G.bottom + kDockHandle;
        else
            outside = p.x < G.left - kDockHandle || p.x >= G.right + kDockHandle;
        if (!outside)
            return false;
    } else {
        bool reached;
        // In expanded mode the strip runs on beyond the group's ends, so a hidden wide group
        // reacts to the right height at any x.
        if (!mDetectionRectExpanded)
            reached = inside(strip, p);
        else if (!tall)
            reached = strip.top <= p.y && p.y < strip.bottom;
        else
            reached = strip.left <= p.x && p.x < strip.right;
        if (!reached)
            return false;
    }
    doFade(mOpacity == 0);
    // Queued as text for the master to run later, after this group's new opacity has been set.
    master->addDelayedAction("adjustDockedGroups()");
    return true;
}

// Goes to the target opacity in a single step. Returns false when a fade is already running or the
// group is already in the wanted state.
bool qorUIGroup::doFade(bool fadeIn)
{
    if (mFadeRunning)
        return false;
    const float target = fadeIn ? 255.0f : 0.0f;
    // Both the remembered direction and the opacity must match: setPropertyValue can set the
    // opacity to 0 while mFadedIn is still true, and the group must then be able to fade in again.
    if (fadeIn == mFadedIn && mOpacity == target)
        return false;
    // Guards the call below against objects that start another fade from their setOpacity. It is
    // cleared before the callback, which may therefore begin a new one.
    mFadeRunning = true;
    mFadedIn = fadeIn;
    setOpacity(static_cast<int>(target));
    mFadeRunning = false;
    // The callback is skipped when the viewer is gone. Since it receives a shared pointer to this
    // group, the group must be owned by a shared_ptr by then.
    if (mGroupCallback)
        if (auto viewer = mViewer.lock())
            mGroupCallback(viewer, shared_from_this());
    return true;
}

// Remembers where the pointer and the group's corner were at the start, so that setMoving can keep
// the distance between them. Starting a move ends a resize.
void qorUIGroup::setStartMoving(int x, int y)
{
    mMoving = true;
    mResizing = false;
    mMoveStartPointerX = x;
    mMoveStartPointerY = y;
    mMoveStartLeft = truncInt(mBox.mAbsolute.left);
    mMoveStartTop = truncInt(mBox.mAbsolute.top);
}

// During a move the arguments are the pointer: with the group's left at 100 and the press at 130,
// a pointer at 150 puts the left at 120. Without a started move they are taken as the new corner
// itself.
void qorUIGroup::setMoving(int x, int y)
{
    int tx = x, ty = y;
    if (mMoving) {
        tx = x + mMoveStartLeft - mMoveStartPointerX;
        ty = y + mMoveStartTop - mMoveStartPointerY;
    }
    setPos(tx, ty, false);
    move();
}

// ---------------------------------------------------------------------------------------

qorUIGroupDialog::~qorUIGroupDialog() { mTitleBar.reset(); }

void qorUIGroupDialog::onPaintOpenGLContext()
{
    qorUIGroup::onPaintOpenGLContext();
    // Runs after the base class has painted, and also when that returned early because the group
    // is hidden or faded out.
    onAnimate();
}
