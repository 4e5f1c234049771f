// List rows: their elements, clicks, right presses, press-and-hold dragging, colour-tag
// marks and painting; and the separator row.
#include "qor_overdraw/qorUIObjectListItem.h"

#include "app/runtime/qorTimer.h"
#include "qor_overdraw/qorBoxPainting.h"
#include "qor_overdraw/qorUIElements.h"
#include "qor_overdraw/qorUIImage.h"
#include "qor_overdraw/qorUITerm.h"
#include "qor_overdraw/qor_uihelpers.h"
#include "qor_overdraw/qor_uitext.h"

#include <GL/gl.h>

#include <cctype>
#include <cstring>

namespace {

// The colours a row can be tagged with, by the colour name that gives each.
struct TagColour {
    const char* colourName;
    // The tag also ends the name of the mark's picture, so "Red" is shown with colorMarkRed.png
    // and a new entry needs a picture to match.
    const char* tag;
};
constexpr TagColour kTagColours[] = {
    {"red", "Red"},       {"green", "Green"},   {"blue", "Blue"},   {"cyan", "Cyan"},   {"magenta", "Magenta"},
    {"yellow", "Yellow"}, {"orange", "Orange"}, {"white", "White"}, {"black", "Black"}, {"grey", "Grey"},
};

// The floats are compared exactly, which works because both sides come out of
// uiColor::parseColor4; a slightly different shade counts as another colour.
bool sameColour(const qorVector4& a, const qorVector4& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

} // namespace

qorUIObjectListItem::qorUIObjectListItem(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> parent)
    : qorUIObjectRect(std::move(master), std::move(parent))
{
    ++sLive;
}

qorUIObjectListItem::~qorUIObjectListItem()
{
    // The qualified call names the version that runs, since derived parts are already gone in a
    // destructor. A row that its list has ended comes through term() again here, so term() has to
    // stand being run twice.
    qorUIObjectListItem::term();
    --sLive;
}

void qorUIObjectListItem::term()
{
    termParts(mImage, mIcon, mColorSwatch, mTextField, mInfoField);
    mListView.reset();
    qorUIObjectRect::term();
}

// ---- Description --------------------------------------------------------------------

bool qorUIObjectListItem::parseHeaderBox(xmlNodePtr node)
{
    if (!qorUIObjectRect::parseHeaderBox(node))
        return false;
    // Unlike the data below, the tag is overwritten even when the attribute is missing; the list
    // view's buildRow therefore saves the tag before the description is read and puts it back
    // afterwards.
    mColorTag = stringProp(node, "colorTag", "");
    // Data the list view gave the row stays unless the description names other data.
    const std::string data = stringProp(node, "data", "");
    if (!data.empty())
        setData(data);
    return true;
}

bool qorUIObjectListItem::parseChildren(xmlNodePtr node)
{
    return checkAddColorSwatch(node) || qorUIObjectRect::parseChildren(node);
}

bool qorUIObjectListItem::checkAddImage(xmlNodePtr node) { return takeElement(mImage, node, "image"); }

bool qorUIObjectListItem::checkAddIcon(xmlNodePtr node) { return takeElement(mIcon, node, "icon"); }

bool qorUIObjectListItem::checkAddColorSwatch(xmlNodePtr node)
{
    return takeElement<qorUIColorSwatch>(mColorSwatch, node, "colorSwatch",
                                         [](qorUIColorSwatch& swatch) { swatch.init(); });
}

// The first text is the row's main text, the second its info text; any further one
// updates the main text rather than adding a third.
bool qorUIObjectListItem::checkAddTextField(xmlNodePtr node)
{
    auto master = layerMaster();
    if (!master || !elementNamed(node, "textField"))
        return false;
    if (!mTextField) {
        mTextField = std::make_shared<qorUITextField>(master, self());
        initRenderObject(mTextField, node);
    } else if (!mInfoField) {
        mInfoField = std::make_shared<qorUITextField>(master, self());
        initRenderObject(mInfoField, node);
    } else {
        initRenderObject(mTextField, node);
    }
    return true;
}

void qorUIObjectListItem::addIcon(const std::string& source, int width, int height, const std::string& x,
                                  const std::string& y)
{
    // The icon is described by a temporary element, so it takes the same path through checkAddIcon
    // as one read from a description. The node belongs to no document and has to be freed here,
    // after the icon has read it; xmlNewProp copies the strings it is given.
    xmlNodePtr node = xmlNewNode(nullptr, BAD_CAST "icon");
    const auto set = [node](const char* name, const std::string& value) {
        xmlNewProp(node, BAD_CAST name, BAD_CAST value.c_str());
    };
    set("width", std::to_string(width));
    set("height", std::to_string(height));
    set("x", x);
    set("y", y);
    set("align", "absolute");
    set("source", source);
    set("visible", "true");
    set("dontusetexture", "true");
    checkAddIcon(node);
    xmlFreeNode(node);
}

void qorUIObjectListItem::removeIcon() { termParts(mIcon); }

// ---- Data and tags ----------------------------------------------------------------------

void qorUIObjectListItem::setSelected(bool on)
{
    // The row's flag is the one the list asks; the swatch only mirrors it. A swatch that is read
    // later does not know the state, so buildRow calls this again once the row is built.
    mSelected = on;
    if (mColorSwatch)
        mColorSwatch->setSelected(on);
}

bool qorUIObjectListItem::hasEmptyColorTagOrText() { return mColorTag.empty() || getText().empty(); }

std::string qorUIObjectListItem::getText()
{
    // A pending row has no text field yet and answers from its recipe, which lets the list filter
    // rows and match branch names without building them.
    if (mRecipe)
        return mRecipe->text;
    return mTextField ? mTextField->text() : std::string();
}

std::string qorUIObjectListItem::getInfo() { return mInfoField ? mInfoField->text() : std::string(); }

// Finds the tag by colour value, not by spelling: "Red" is lowered to "red", parses to the same
// colour as the first table entry, and gives the tag "Red". A colour that equals no entry keeps
// "Alpha".
void qorUIObjectListItem::setColorTo(const std::string& resourcesPath, const std::string& colour)
{
    std::string lower = colour;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const qorVector4 wanted = uiColor::parseColor4(lower);
    // Without an image to show the mark, the row's tag is left unchanged too.
    if (!mImage)
        return;
    std::string tag = "Alpha";
    for (const TagColour& t : kTagColours)
        if (sameColour(uiColor::parseColor4(t.colourName), wanted))
            tag = t.tag;
    setColorTag(tag);
    mImage->setupImage(resourcesPath + "/assets/toolbar/colorMark" + tag + ".png", qorRect{0, 0, 16, 16}, 0);
    mImage->setDirty(true);
}

// ---- Geometry -----------------------------------------------------------------------

bool qorUIObjectListItem::isVisible()
{
    // A pending row is never visible, so it is neither painted nor hovered before it is built. The
    // hidden flag counts only for rows that belong to a branch.
    return !mRecipe && qorUIObjectRect::isVisible() && !(mHasParentBranch && mBranchHidden);
}

int qorUIObjectListItem::getOffsetX()
{
    // The list's scroll position moves its rows the opposite way: scrolled by 48, a row is offset
    // by -48. A row without a living list falls back on its own offset.
    if (auto list = mListView.lock())
        return -list->mHScrollOffset;
    return qorUIObjectRect::getOffsetX();
}

int qorUIObjectListItem::getOffsetY()
{
    if (auto list = mListView.lock())
        return -list->mVScrollOffset;
    return qorUIObjectRect::getOffsetY();
}

// Rows are re-laid out on every scroll step: an unchanged offset is not worth a layout.
void qorUIObjectListItem::setOffsetX(int x)
{
    if (x != mOffsetX)
        qorUIObjectRect::setOffsetX(x);
}

void qorUIObjectListItem::setOffsetY(int y)
{
    if (y != mOffsetY)
        qorUIObjectRect::setOffsetY(y);
}

// ---- Mouse ----------------------------------------------------------------------------

void qorUIObjectListItem::startHoldTimer(const std::shared_ptr<qorLayerMaster>& master)
{
    // Arms the press-and-hold; the drag itself begins in holdingTimerTimedOut. The row must be
    // owned by a shared_ptr for shared_from_this to work, and a row without a hold trigger does
    // nothing.
    if (mHoldTrigger)
        mHoldTrigger->startTimer(master->mContainer, std::static_pointer_cast<qorUIObjectRect>(shared_from_this()),
                                 &holdingTimerCallback);
}

// The press is offered in a fixed order: to the drag hold, the image, the colour swatch, and last
// the box itself. The first that takes it ends the search, so the box's own click action is not
// reached when the image or the swatch has answered.
bool qorUIObjectListItem::onClick(const qorTransformVector& point, bool pressed)
{
    auto master = layerMaster();
    if (!isEnabled() || !master)
        return false;
    auto list = mListView.lock();
    const bool dragList = list && list->mDragCallback;
    qorTransformVector v = point;
    if (v.mIsImage)
        v.image2View();
    const qorViewPoint p{v.mPoint.x, v.mPoint.y};

    // In a list that drags its rows a press only arms the hold; the list selects the row.
    if (dragList && contains(point) && !isClipped()) {
        // A release before the hold runs out stops the timer, which keeps a plain click from
        // turning into a drag.
        if (!pressed) {
            if (mHoldTrigger)
                mHoldTrigger->stopTimer();
            return true;
        }
        mPressPosition = {p.x, p.y};
        startHoldTimer(master);
        return true;
    }

    if (mImage) {
        // The image's action learns which row was clicked.
        mImage->setOnClickActionParameter(std::to_string(mIndex));
        if (mImage->onClick(p, pressed) && !isClipped()) {
            if (pressed) {
                mPressPosition = {p.x, p.y};
                if (dragList)
                    startHoldTimer(master);
            } else if (mHoldTrigger) {
                mHoldTrigger->stopTimer();
            }
            // A row that is already selected is not selected again, so a click on its image leaves
            // a multiple selection as it is.
            if (!mSelected && list)
                list->selectItem(mIndex, false);
            return false;
        }
    }

    if (mColorSwatch && mColorSwatch->onClick(p, pressed) && !isClipped()) {
        mPressPosition = {p.x, p.y};
        if (dragList)
            startHoldTimer(master);
        return true;
    }

    // The box gets the point as it came, not the converted copy, and its answer is dropped: from
    // here the click counts as taken.
    qorUIObjectRect::onClick(point, pressed);
    return true;
}

bool qorUIObjectListItem::mousePressed(bool pressed, const qorTransformVector& point)
{
    return qorUIObjectRect::mousePressed(pressed, point);
}

bool qorUIObjectListItem::mouseRightPressed(bool, const qorTransformVector& point)
{
    const qorRect r = getRect(false);
    qorTransformVector v = point;
    if (v.mIsImage)
        v.image2View();
    const float x = v.mPoint.x, y = v.mPoint.y;
    // Left and top belong to the row, right and bottom do not. With rows at 0 to 24 and 24 to 48,
    // a press at y = 24 hits only the second one.
    if (x < r.left || x >= r.right || y < r.top || y >= r.bottom)
        return false;
    // A right press on a selected row keeps the whole selection instead of reducing it to this
    // row.
    if (mSelected)
        return true;
    if (auto list = mListView.lock())
        list->selectItem(mIndex, false);
    return true;
}

bool qorUIObjectListItem::mouseMoved(const qorTransformVector& point)
{
    const bool taken = qorUIObjectRect::mouseMoved(point);
    if (qorUIObjectRect::contains(point))
        mMouseOver = true;
    return taken;
}

// A list row's hold is the start of a drag, never the box's hold action.
bool qorUIObjectListItem::holdingTimerTimedOut(qorVector2 position)
{
    auto master = layerMaster();
    if (!master)
        return false;
    setNeedsDisplay();
    // The drag starts at the pointer's x but at the row's middle height: for a row from 48 to 72
    // that is 48 + 24 * 0.5 = 60.
    const qorRect& r = mBox.mAbsolute;
    const float centre = static_cast<float>(r.top) + static_cast<float>(r.bottom - r.top) * 0.5f;
    onDrag(qorTransformVector(position.x, centre, false, false, master));
    return true;
}

bool qorUIObjectListItem::onDrag(const qorTransformVector& point)
{
    // Needs a living list with a drag hook and a row inside the visible area. The hook gets a null
    // group when the drag group is gone, and the false returned says nothing about whether the
    // hook ran.
    auto list = mListView.lock();
    if (!list || !list->mDragCallback || isClipped())
        return false;
    list->mDragCallback(list->mDragGroup.lock(), std::static_pointer_cast<qorUIObjectListItem>(shared_from_this()),
                        point);
    return false;
}

// ---- Painting -------------------------------------------------------------------------

void qorUIObjectListItem::selectBackgroundColor(qorVector4& body, qorVector4& border)
{
    // The order of the tests sets the priority: a row with "[]" as data keeps its plain colour
    // even if its selected flag is set, and the dark blue of a selection wins over the hover
    // highlight.
    border = mBorderColor;
    if (!isSelectable())
        body = mColor;
    else if (mSelected)
        body = {0, 0, 0.5f, 1};
    else
        body = isMouseOver() ? mOverHighlight : mColor;
}

void qorUIObjectListItem::paintText(const std::shared_ptr<qorUITextField>& field, qorRect r, bool checkUnicode)
{
    if (checkUnicode)
        field->mUnicode = qorUITextField::check4Unicode(field->text());
    field->updateBox(r, false);
    // A disabled row draws its text dimmed; the text keeps its own colour.
    const qorVector4 saved = field->mColor;
    if (!isEnabled())
        field->mColor = qorBoxPainting::disabledColour(saved);
    field->render();
    field->mColor = saved;
}

void qorUIObjectListItem::onPaintOpenGLContextBase()
{
    if (!isVisible())
        return;
    // The parts are drawn back to front: background, swatch, image, texts, icon. Each is fitted to
    // the row's current rectangle just before it is drawn, so it follows the row when the list
    // scrolls or lays it out again.
    qorRect r = getRect(false);
    renderBackgroud(r, 7);
    if (mColorSwatch) {
        mColorSwatch->updateBox(r, false);
        mColorSwatch->renderColorSwatch();
    }
    if (mImage) {
        mImage->updateBox(r, false);
        mImage->render();
    }
    if (mTextField)
        paintText(mTextField, r, true);
    if (mInfoField && mShowInfo)
        paintText(mInfoField, r, false);
    if (mIcon && mIcon->isVisible()) {
        mIcon->updateBox(r, false);
        mIcon->renderImage();
    }
    qorLayerItem::onPaintOpenGLContext();
}

// ---- Separator ----------------------------------------------------------------------------

qorUIObjectListItemSeparation::qorUIObjectListItemSeparation(std::shared_ptr<qorLayerMaster> master,
                                                             std::shared_ptr<qorUIObject> parent)
    : qorUIObjectListItem(std::move(master), std::move(parent))
{}

qorUIObjectListItemSeparation::~qorUIObjectListItemSeparation() = default;

bool qorUIObjectListItemSeparation::onClick(const qorTransformVector&, bool) { return false; }

bool qorUIObjectListItemSeparation::mouseMoved(const qorTransformVector& point)
{
    // Hovering is reported without setting mMouseOver, so a separator does not take on the hover
    // highlight.
    return isEnabled() && isVisible() && qorUIObjectRect::contains(point);
}

// A separator shows no swatch.
bool qorUIObjectListItemSeparation::parseChildren(xmlNodePtr node) { return qorUIObjectRect::parseChildren(node); }

void qorUIObjectListItemSeparation::onPaintOpenGLContextBase()
{
    if (!isVisible())
        return;
    const qorRect r = getRect(false);
    renderBackgroud(r, 7);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The line is drawn as a flat box in translucent white; the row's colours come back.
    const qorVector4 colour = mColor, border = mBorderColor;
    mColor = mBorderColor = {1, 1, 1, 0.7f};
    qorRect line = r;
    // Top and bottom coincide one pixel above the middle, with 10 pixels left free at either end.
    // A row from 48 to 72 high and 4 to 204 wide gets its line at y = 48 + 12 - 1 = 59, from x =
    // 14 to 194.
    line.top = line.bottom = r.top + (r.bottom - r.top) * 0.5 - 1;
    line.left = r.left + 10;
    line.right = r.right - 10;
    // renderBackgroud takes no colour argument, so the line's colour has to pass through the
    // members; left in place, it would tint the whole row at the next paint.
    renderBackgroud(line, 7);
    mColor = colour;
    mBorderColor = border;
    qorLayerItem::onPaintOpenGLContext();
}
