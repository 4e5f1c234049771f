// Radio buttons, colour swatches, rectangles and separation lines.
#include "qor_overdraw/qorUIElements.h"

#include "qor_overdraw/qorLayerWidget.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qorUIScrollBar.h"
#include "qor_overdraw/qorUITerm.h"
#include "qor_overdraw/qor_uihelpers.h"
#include "qor_overdraw/qor_uitext.h"

#include <GL/gl.h>

#include <algorithm>
#include <sstream>

namespace {

// Callers pass a locked master, since it is dereferenced here; each updateProperties returns early
// when the lock comes back empty. The box gets no owner and is attached to the layer that the
// master finds for UI objects.
std::shared_ptr<qorUIObjectRect> makeDrawingBox(const std::shared_ptr<qorLayerMaster>& master, int opacity)
{
    auto box = std::make_shared<qorUIObjectRect>(master, nullptr);
    box->mLayer = master->findUIObjects();
    box->setOpacity(opacity);
    return box;
}

// Fades a colour by scaling its alpha alone; red, green and blue stay as they are. The colour is
// passed by value, so the element's stored one is untouched: alpha 0.8 at factor 0.5 gives 0.4 on
// each paint rather than shrinking from paint to paint.
qorVector4 times(qorVector4 colour, float f)
{
    colour.w *= f;
    return colour;
}

// Boxes are drawn at absolute rectangles, so a transform left over from an earlier element would
// shift them. Nothing is pushed: the previous modelview matrix is lost, and GL_MODELVIEW stays the
// current matrix mode.
void resetModelView()
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// A drawn element's id and rectangle from its node, placed in its parent's box.
void readPlacedBox(qorUIRender& element, xmlNodePtr node)
{
    // The node's geometry has to be in mBox before updateBox places it inside the parent's
    // rectangle.
    element.mId = stringProp(node, "id", "");
    element.mBox.init(node);
    qorRect parent = element.getParentBoxRect();
    element.updateBox(parent, false);
}

// The box an element draws itself with, made again at the element's opacity.
void renewDrawingBox(std::shared_ptr<qorUIObjectRect>& box, const std::shared_ptr<qorLayerMaster>& master, int opacity)
{
    // The old box is ended first, because after the assignment this pointer no longer reaches it.
    termParts(box);
    box = makeDrawingBox(master, opacity);
}

// A flat box's colours (rectangles and separation lines): the border takes the fill's
// colour unless it has its own.
template <class Element>
void readFlatColours(Element& element, xmlNodePtr node)
{
    element.mColor = colorProp(node, "color", {1, 1, 1, 1});
    element.mHasBorder = boolProp(node, "hasBorder", false);
    // Reads after mColor on purpose: the colour just read is the fallback here, so swapping the
    // two lines would give the border the previous description's fill.
    element.mBorderColor = colorProp(node, "borderColor", element.mColor);
    element.mShadowSize = floatPropScaled(node, "shadowSize", 0, 1);
}

// A flat box with square corners at the opacity; its border is drawn only where it has one.
template <class Element>
void renderFlatBox(Element& element, float opacity)
{
    const qorVector4 fill = times(element.mColor, opacity);
    element.mDrawingBox->renderBox(element.mBox.mAbsolute, fill, times(element.mBorderColor, opacity), 0.75f * fill.w,
                                   0, element.mShadowSize, element.mHasBorder ? 7 : 5);
}

} // namespace

// ---- Radio button -----------------------------------------------------------------------

qorUIRadioButton::qorUIRadioButton(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> owner)
    : qorUIRender(master, std::move(owner))
{}

// A virtual call in a destructor does not reach derived overrides, so the class is named outright.
// term() can therefore run twice, once from the owner and once from here, and has to stand a
// repeat.
qorUIRadioButton::~qorUIRadioButton() { qorUIRadioButton::term(); }

void qorUIRadioButton::term()
{
    termParts(mLabel, mIcon);
    qorUIRender::term();
}

// Centres the icon vertically at the left edge, and the label 4 pixels to its right, using the
// font size as the label's height. For a box from top 100 to bottom 130, a 16 pixel icon starts at
// 107 and a label of size 12 at 109. Without an icon neither rectangle is computed, and
// renderRadioButton falls back to the whole box. The result is the base class's answer on whether
// the box changed.
bool qorUIRadioButton::updateBox(qorRect& parentRect, bool force)
{
    const bool changed = qorUIRender::updateBox(parentRect, force);
    if (mIcon) {
        const qorRect& r = mBox.mAbsolute;
        const double w = mIcon->width(), h = mIcon->height();
        mIconRect.top = r.top + (r.bottom - r.top - h) / 2;
        mIconRect.left = r.left;
        mIconRect.bottom = mIconRect.top + h;
        mIconRect.right = r.left + w;
        const double s = mLabel ? mLabel->mFontSize : 12;
        mLabelRect.top = r.top + (r.bottom - r.top - s) / 2;
        mLabelRect.left = mIconRect.right + 4;
        mLabelRect.bottom = mLabelRect.top + s;
        mLabelRect.right = r.right;
    }
    return changed;
}

// Builds the label and icon first and lays out last, because updateBox needs the icon's size and
// the label's font size. The layout is forced so that it also runs when the box itself is the same
// as before.
void qorUIRadioButton::updateProperties(xmlNodePtr node)
{
    auto master = layerMaster();
    if (!node || !master)
        return;
    mId = stringProp(node, "id", "");
    mBox.init(node);
    mColor = colorProp(node, "color", {1, 1, 1, 1});
    const std::string text = stringProp(node, "text", "");
    if (!text.empty()) {
        mLabel = std::make_shared<qorUITextField>(master, mOwner.lock());
        mLabel->updateProperties(node);
        mLabel->setText(text);
        mLabel->setOpacity(mOpacity);
        mLabel->mSpacing = 0;
    }
    mData = stringProp(node, "data", "");
    // A button without data of its own reports its text as its value.
    if (mData.empty())
        mData = text;
    mOnIcon = stringProp(node, "onIcon", "");
    mOffIcon = stringProp(node, "offIcon", "");
    // Both calls work on the same widget: the off image is set up first, then the on image as its
    // pressed look. Bitmap state 2 goes with selected and 1 with unselected.
    setupButton(mOffIcon, &mIcon);
    setupButtonDown(mOnIcon, &mIcon);
    setTooltip(stringProp(node, "tooltip", ""), stringProp(node, "tooltipPos", ""));
    mSelected = boolProp(node, "selected", false);
    if (mIcon)
        mIcon->setBitmapState(mSelected ? 2 : 1);
    qorRect parent = getParentBoxRect();
    updateBox(parent, true);
}

std::string qorUIRadioButton::getLabel() { return mLabel ? mLabel->text() : ""; }

void qorUIRadioButton::setOpacity(int opacity)
{
    mOpacity = opacity;
    if (mIcon)
        mIcon->setOpacity(opacity);
}

void qorUIRadioButton::renderRadioButton()
{
    if (mIcon) {
        // Applied again on every paint, so setting mSelected from outside is enough to show the
        // button as selected.
        if (mSelected)
            mIcon->setBitmapState(2);
        qorRenderWidgetAt(*this, mIcon, static_cast<float>(mIconRect.left), static_cast<float>(mIconRect.top));
    }
    if (mLabel) {
        // Without an icon the label fills the button's own box, wherever the button was
        // laid out last (a control inside a panel moves with the panel).
        const qorRect& box = mIcon ? mLabelRect : mBox.mAbsolute;
        mLabel->mBox.mAbsolute = box;
        mLabel->mBox.mOverloaded = box;
        mLabel->render();
    }
}

bool qorUIRadioButton::mousePressed(bool down, qorViewPoint point)
{
    return contains(point) ? onClick(point, down) : false;
}

// Reacts to the press only; a release or a disabled button returns false. Clicking can only
// select, so a second click on a selected button leaves it selected. The point is tested again
// because onClick can be called without mousePressed.
bool qorUIRadioButton::onClick(qorViewPoint point, bool down)
{
    if (!mEnabled || !down || !contains(point))
        return false;
    mSelected = true;
    if (mIcon)
        mIcon->setBitmapState(2);
    return true;
}

// ---- Colour swatch ----------------------------------------------------------------------

std::shared_ptr<qorUIColorSwatch> qorUIColorSwatch::nextInPool(std::vector<std::shared_ptr<qorUIColorSwatch>>& pool,
                                                               int& counter, std::shared_ptr<qorLayerMaster> master,
                                                               std::shared_ptr<qorUIObject> owner)
{
    std::shared_ptr<qorUIColorSwatch> swatch;
    // A counter outside the pool leads to an append: with two swatches and a counter of 2, the new
    // one lands at index 2 and the counter becomes 3. A pass has to start at 0 to reuse from the
    // beginning. A reused swatch keeps the master and owner it was made with; the ones passed in
    // are then ignored.
    if (counter >= 0 && counter < static_cast<int>(pool.size())) {
        swatch = pool[counter];
    } else {
        swatch = std::make_shared<qorUIColorSwatch>(std::move(master), std::move(owner));
        swatch->init();
        pool.push_back(swatch);
    }
    ++counter;
    return swatch;
}

qorUIBoxRender::qorUIBoxRender(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> owner)
    : qorUIRender(master, std::move(owner))
{}

qorUIBoxRender::~qorUIBoxRender() { qorUIBoxRender::term(); }

void qorUIBoxRender::term()
{
    termParts(mDrawingBox);
    qorUIRender::term();
}

void qorUIColorSwatch::updateProperties(xmlNodePtr node)
{
    auto master = layerMaster();
    if (!node || !master)
        return;
    readPlacedBox(*this, node);
    mColor = colorProp(node, "color", {1, 1, 1, 1});
    mBorderColor = colorProp(node, "borderColor", {0.5f, 0.5f, 0.5f, 1});
    mCornerSize = floatPropScaled(node, "cornerSize", 0, 1);
    mShadowSize = floatPropScaled(node, "shadowSize", 0, 1);
    mOnSelected = stringProp(node, "onSelected", "");
    setTooltip(stringProp(node, "tooltip", ""), stringProp(node, "tooltipPos", ""));
    renewDrawingBox(mDrawingBox, master, mOpacity);
}

std::string qorUIColorSwatch::getOnClickParameter()
{
    // The cast cuts off the fraction, so 0.999 becomes 99%. A colour of 1, 0.5, 0.25 gives
    // "100%,50%,25%"; alpha is left out.
    auto pc = [](float v) { return std::to_string(static_cast<int>(v * 100)) + "%"; };
    return pc(mColor.x) + "," + pc(mColor.y) + "," + pc(mColor.z);
}

// Draws nothing until updateProperties has made the box. A selected swatch swaps its own border
// colour for white.
void qorUIColorSwatch::renderColorSwatch()
{
    if (!mDrawingBox)
        return;
    resetModelView();
    const float f = mOpacity / 255.0f;
    const qorVector4 fill = times(mColor, f);
    const qorVector4 border = mSelected ? qorVector4{1, 1, 1, f * f} : times(mBorderColor, f);
    mDrawingBox->renderBox(mBox.mAbsolute, fill, border, 0.75f * fill.w, mCornerSize, mShadowSize, 7);
}

bool qorUIColorSwatch::mousePressed(bool down, qorViewPoint point)
{
    return contains(point) ? onClick(point, down) : false;
}

// Marks just this swatch as selected; the flags of its neighbours are not touched here. The action
// is queued with the master rather than run inside the mouse handler. shared_from_this requires
// the swatch to be held by a shared_ptr, as those from nextInPool are.
bool qorUIColorSwatch::onClick(qorViewPoint point, bool down)
{
    auto master = layerMaster();
    if (!master || !down || !contains(point))
        return false;
    setSelected(true);
    if (!mOnSelected.empty())
        master->addDelayedAction(
            qorUIUtils::injectParametersToAction(shared_from_this(), mOnSelected, getOnClickParameter()));
    return true;
}

// ---- Rectangle --------------------------------------------------------------------------

void qorUIRectRender::updateProperties(xmlNodePtr node)
{
    auto master = layerMaster();
    if (!node || !master)
        return;
    readPlacedBox(*this, node);
    readFlatColours(*this, node);
    renewDrawingBox(mDrawingBox, master, mOpacity);
}

void qorUIRectRender::renderBase()
{
    if (!mDrawingBox)
        return;
    resetModelView();
    renderFlatBox(*this, mOpacity / 255.0f);
}

// ---- Separation line --------------------------------------------------------------------

void qorUISeparationLine::updateProperties(xmlNodePtr node)
{
    auto master = layerMaster();
    if (!node || !master)
        return;
    readPlacedBox(*this, node);
    readFlatColours(*this, node);
    mGrabbable = boolProp(node, "grabbable", false);
    mOnMoved = stringProp(node, "onMoved", "");
    mLimitLow = intPropScaled(node, "limitOffsetLow", 0, 1);
    mLimitHigh = intPropScaled(node, "limitOffsetHigh", 0, 1);
    renewDrawingBox(mDrawingBox, master, mOpacity);
}

// The comparison is strict, so a square rectangle counts as vertical.
bool qorUISeparationLine::isHorizontal() const
{
    const qorRect& r = mBox.mAbsolute;
    return r.right - r.left > r.bottom - r.top;
}

// Draws the line, then a 40 by 10 pixel handle over it while a grabbable line is hovered. Across
// the line the handle is centred afresh on each paint, so it follows a line that has been laid out
// elsewhere; along the line it stays where the mouse put it. For a horizontal line centred at y
// 201 with mHandleX 300, it spans 280 to 320 across and 196 to 206 down.
void qorUISeparationLine::renderBase()
{
    if (!mDrawingBox)
        return;
    resetModelView();
    const float f = mOpacity / 255.0f;
    renderFlatBox(*this, f);
    if (!mGrabbable || !mHovered)
        return;
    const qorRect& r = mBox.mAbsolute;
    qorRect handle;
    if (isHorizontal()) {
        mHandleY = static_cast<float>((r.top + r.bottom) / 2);
        handle = {mHandleY - 5.0, mHandleX - 20.0, mHandleY + 5.0, mHandleX + 20.0};
    } else {
        mHandleX = static_cast<float>((r.left + r.right) / 2);
        handle = {mHandleY - 20.0, mHandleX - 5.0, mHandleY + 20.0, mHandleX + 5.0};
    }
    // The handle is fainter than the line: half its alpha when hovered, 0.8 of it while dragged.
    const float k = mDragging ? 0.8f : 0.5f;
    const qorVector4 handleFill = times(mColor, f * k);
    mDrawingBox->renderBox(handle, handleFill, times(mBorderColor, f * k), 0.75f * handleFill.w, 0, mShadowSize, 7);
}

bool qorUISeparationLine::contains(qorViewPoint p)
{
    const qorRect& r = mBox.mAbsolute;
    // A line with no width or no height never reacts; without this test the margin alone would
    // still make a 20 pixel target.
    if (r.right - r.left == 0 || r.bottom - r.top == 0)
        return false;
    // Low edges are included and high ones are not: a line from top 200 to bottom 202 reacts from
    // y 190 up to, but not including, 212.
    return r.left - 10 <= p.x && p.x < r.right + 10 && r.top - 10 <= p.y && p.y < r.bottom + 10;
}

void qorUISeparationLine::setHandle(qorViewPoint p)
{
    const qorRect& r = mBox.mAbsolute;
    if (isHorizontal()) {
        mHandleX = p.x;
        mHandleY = static_cast<float>((r.top + r.bottom) / 2);
    } else {
        mHandleX = static_cast<float>((r.left + r.right) / 2);
        mHandleY = p.y;
    }
}

bool qorUISeparationLine::mousePressed(bool down, qorViewPoint point)
{
    if (!mGrabbable)
        return false;
    // A release anywhere ends the drag, and so does a press outside the line. Both report the
    // event as not handled.
    if (!down || !contains(point)) {
        mDragging = false;
        return false;
    }
    mDragging = true;
    setHandle(point);
    return onClick(point, down);
}

// Changes no state; it only answers whether a press here would be taken. The drag itself starts in
// mousePressed.
bool qorUISeparationLine::onClick(qorViewPoint point, bool down)
{
    return mEnabled && mGrabbable && down && contains(point);
}

// Returns false on every path, so a move is never claimed, even in the middle of a drag.
bool qorUISeparationLine::mouseMoved(qorViewPoint p)
{
    if (!mGrabbable)
        return false;
    // Hover is tracked only between drags. During one it keeps its last value, so the handle stays
    // visible when the pointer leaves the line's margin.
    if (!mDragging) {
        mHovered = contains(p);
        if (mHovered)
            setHandle(p);
        return false;
    }
    const qorRect& r = mBox.mAbsolute;
    const bool horizontal = isHorizontal();
    // A drag follows the pointer up to 250 pixels to either side of the line but not past its
    // ends. A horizontal line from top 200 to bottom 202 accepts y from -50 up to, but not
    // including, 452. Moves outside are skipped without ending the drag, which resumes once the
    // pointer is back.
    const bool near = horizontal ? (r.left <= p.x && p.x < r.right && r.top - 250 <= p.y && p.y < r.bottom + 250)
                                 : (r.left - 250 <= p.x && p.x < r.right + 250 && r.top <= p.y && p.y < r.bottom);
    if (!near)
        return false;
    mHandleX = horizontal ? std::clamp(p.x, static_cast<float>(r.left), static_cast<float>(r.right)) : p.x;
    mHandleY = horizontal ? p.y : std::clamp(p.y, static_cast<float>(r.top), static_cast<float>(r.bottom));
    auto master = layerMaster();
    if (!horizontal || mOnMoved.empty() || !master)
        return false;
    std::string text;
    // Puts the value in place of the placeholder, whose parentheses are part of the match and are
    // written again: "resize(mousey)" at y 240 becomes "resize(240)". When the placeholder is
    // absent, text is left alone and false lets the caller try the next one.
    auto build = [&](const char* placeholder, float value) {
        const size_t at = mOnMoved.find(placeholder);
        if (at == std::string::npos)
            return false;
        std::ostringstream out;
        out << mOnMoved.substr(0, at) << "(" << value << ")";
        text = out.str();
        return true;
    };
    // The x placeholder wins; y is looked for only when x is absent, so one action carries one
    // coordinate.
    if (!build("(mousex)", p.x))
        build("(mousey)", p.y);
    master->addDelayedAction(text);
    return false;
}
