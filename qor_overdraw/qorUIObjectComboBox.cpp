// Combo box and dropdown.
#include "qor_overdraw/qorUIObjectComboBox.h"

#include "foundation/utils.h"
#include "qor_overdraw/qorBoxPainting.h"
#include "qor_overdraw/qorLayerWidget.h"
#include "qor_overdraw/qorNewToolTip.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIProgressBar.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qorUITerm.h"
#include "qor_overdraw/qor_uihelpers.h"
#include "qor_overdraw/qor_uirender.h"
#include "qor_overdraw/qor_uitext.h"

#include <cmath>
#include <cstring>

namespace {

bool isTextField(xmlNodePtr node)
{
    return node && node->type == XML_ELEMENT_NODE &&
           std::strcmp(reinterpret_cast<const char*>(node->name), "textField") == 0;
}

// Left and top edges belong to the rectangle, right and bottom do not, so two rectangles that
// share an edge never both claim a point.
bool inside(const qorRect& r, const qorViewPoint& p)
{
    return r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom;
}

// An exact comparison with no tolerance: colours that differ in the last bit count as different.
bool sameColour(const qorVector4& a, const qorVector4& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

} // namespace

qorUIObjectComboBox::qorUIObjectComboBox(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> parent)
    : qorUIObjectListView(std::move(master), std::move(parent))
{}

qorUIObjectComboBox::~qorUIObjectComboBox() { qorUIObjectComboBox::term(); }

void qorUIObjectComboBox::term()
{
    termParts(mOpenButton, mLabelField);
    qorUIObjectListView::term();
}

// ---- Description ------------------------------------------------------------------------

bool qorUIObjectComboBox::parseHeaderBox(xmlNodePtr node)
{
    if (!qorUIObjectListView::parseHeaderBox(node))
        return false;
    // The list offset below is this height plus one pixel, and getLabelBoxRect() subtracts the
    // same amount to find the label box. The two must change together.
    mLabelBoxHeight = intPropScaled(node, "labelBoxHeight", 24, 1);
    // The list lies below the label box.
    setOffsetY(mLabelBoxHeight + 1);
    mOpenIcon = stringProp(node, "openComboIcon", "");
    mOpenIconDown = stringProp(node, "openComboIconDown", "");
    // The pressed icon is set up only once the normal icon has produced a button. Without a
    // button, onClick() does not open the list from the label box.
    if (setupButton(mOpenIcon, mOpenButton))
        setupButtonDown(mOpenIconDown, mOpenButton);
    mSearchFieldEnabled = boolProp(node, "enableSearchField", false);
    mSearchFieldId = stringProp(node, "searchFieldId", "");
    mColor = colorProp(node, "color", {1, 1, 1, 1});
    // The fill colour is the default for the border, so it has to be read first.
    mComboBorderColor = colorProp(node, "borderColor", mColor);
    mCapitalizeLabel = boolProp(node, "capitalizeLabel", false);
    return true;
}

bool qorUIObjectComboBox::parseChildren(xmlNodePtr node)
{
    if (checkAddTextField(node))
        return true;
    return qorUIObjectListView::parseChildren(node);
}

bool qorUIObjectComboBox::checkAddTextField(xmlNodePtr node)
{
    auto master = layerMaster();
    if (!master || !isTextField(node))
        return false;
    // setLabel() may already have made the field; it is then kept and restyled by the node, not
    // replaced.
    if (!mLabelField)
        mLabelField = std::make_shared<qorUITextField>(master, self());
    initRenderObject(mLabelField, node);
    // The text from the description goes through setLabel() so that it is trimmed, shortened and
    // capitalised like any other label.
    setLabel(mLabelField->text());
    return true;
}

// ---- Label ------------------------------------------------------------------------------

std::string qorUIObjectComboBox::fitLabel(const std::string& text, float advance, double boxWidth)
{
    // Twenty pixels of the box are held back, and one pixel per byte is added to the measured
    // width. In a box 120 wide, a 20-byte text measuring 180 has room 100 and needs 200, so half
    // of its bytes fit; less four, the first 6 are kept and the dots follow.
    const double room = boxWidth - 20;
    const double n = static_cast<double>(text.size());
    const double needed = advance + n;
    if (room >= needed)
        return text;
    // Keep the share of the bytes that fits, less room for the dots.
    long keep = room > 0 ? static_cast<long>(n / (needed / room)) - 4 : -1;
    if (keep < 0)
        return text + "...";
    size_t k = static_cast<size_t>(keep);
    // A cut inside a UTF-8 character would show a broken glyph: it goes before it.
    while (k > 0 && k < text.size() && (static_cast<unsigned char>(text[k]) & 0xC0) == 0x80)
        --k;
    return text.substr(0, k) + "...";
}

void qorUIObjectComboBox::setLabel(const std::string& text)
{
    auto master = layerMaster();
    if (!master)
        return;
    if (!mLabelField)
        mLabelField = std::make_shared<qorUITextField>(master, self());
    mLabelField->setEnableRender2Texture(false);
    // The full text is stored before it is shortened, for getLabel(true) and the tooltip. It is
    // updated even when no font is found and the shown text stays as it was.
    mRawLabel = uiUtils::trimBlanks(text);
    FTPixmapFont* font = qorFont::selectFont(mLabelField->mFontSize, mLabelField->mWeight == "bold", false);
    if (!font)
        return;
    const float advance = getStringLength(font, mRawLabel, false);
    std::string shown = fitLabel(mRawLabel, advance, mBox.mAbsolute.right - mBox.mAbsolute.left);
    // Only the ASCII letters a to z are raised. Bytes of multi-byte UTF-8 characters lie outside
    // that range and pass unchanged.
    if (mCapitalizeLabel)
        for (char& c : shown)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
    // paintLabel() comes here on every paint, so the field is touched only when its text really
    // changes.
    if (mLabelField->text() != shown)
        mLabelField->setText(shown);
}

std::string qorUIObjectComboBox::getLabel(bool raw)
{
    if (raw && !mRawLabel.empty())
        return mRawLabel;
    return mLabelField ? mLabelField->text() : "";
}

qorRect qorUIObjectComboBox::getLabelBoxRect()
{
    // The list's getRect() is named explicitly: the combo's own version calls this method while
    // closed and would recurse without end. With a label height of 24 and a list top of 125, the
    // label box runs from 100 to 124, one pixel above the list.
    qorRect r = qorUIObjectListView::getRect(false);
    r.top = r.top - mLabelBoxHeight - 1;
    r.bottom = r.top + mLabelBoxHeight;
    return r;
}

qorRect qorUIObjectComboBox::getRect(bool withScrollBars)
{
    // Closed, the combo occupies just its label box; open, it reports the list's rectangle, which
    // leaves the label box out. Code that needs both has to join them, as mousePressed() does.
    return mOpen ? qorUIObjectListView::getRect(withScrollBars) : getLabelBoxRect();
}

// ---- Open state -------------------------------------------------------------------------

void qorUIObjectComboBox::setOpen()
{
    // Unnamed combos get a name so that their group can tell which one is open.
    static int comboId = 100;
    closeContextMenu();
    mOpen = true;
    // The name is made before the group is told, so the group never receives an empty id for an
    // open combo. It is kept for later openings, and the counter gives the next unnamed combo
    // another number.
    if (mId.empty())
        mId = "namedCombo" + std::to_string(comboId++);
    if (auto group = findGroup())
        group->setOpenComboID(mId, true);
    setNeedsDisplay();
}

void qorUIObjectComboBox::setClose()
{
    closeContextMenu();
    mOpen = false;
    // The empty id with false tells the group that no combo is open.
    if (auto group = findGroup())
        group->setOpenComboID("", false);
    setNeedsDisplay();
}

// ---- Mouse ------------------------------------------------------------------------------

bool qorUIObjectComboBox::onClick(const qorTransformVector& point, bool pressed)
{
    // mPressClickOffered is set only while mousePressed() runs the list's own handling, and it
    // turns away the second click that this handling sends for the same press.
    if (!isEnabled() || mPressClickOffered)
        return false;
    if (mOpenButton && pressed && inside(getLabelBoxRect(), viewPointOf(point))) {
        if (mOpen) {
            setClose();
        } else {
            // The combo's action runs before the open state is set, and only on opening, not on
            // closing.
            checkRunAction(false, true);
            setOpen();
        }
        return true;
    }
    if (mOpen && pressed && qorUIObjectListView::onClick(point, true)) {
        // A press the list takes normally closes it. While a row's colour picker is showing, the
        // index is 0 or more and the list has to stay open beneath it.
        if (mColorPickerIndex >= 0)
            setOpen();
        else
            setClose();
        return true;
    }
    return false;
}

void qorUIObjectComboBox::onClickedOutside(bool pressed)
{
    if (!mOpen || !pressed)
        return;
    if (mColorPickerIndex >= 0)
        setOpen();
    else
        setClose();
}

// A press goes first to the combo's own click handling or, outside its area, to
// onClickedOutside(). Whatever is not settled there reaches the list, provided it is still open.
bool qorUIObjectComboBox::mousePressed(bool pressed, const qorTransformVector& point)
{
    if (!isEnabled())
        return false;
    bool offered = false;
    // Presses on the scroll bar skip both checks, so scrolling neither picks a row nor closes the
    // list.
    if (!isDraggingScrollbar() && !isOverScrollbar(point)) {
        // The span joins the list with the label box above it: a list top of 125 and a label
        // height of 24 make it start at 100.
        const qorRect list = qorUIObjectListView::getRect(false);
        const qorViewPoint p = viewPointOf(point);
        const bool inSpan =
            list.left <= p.x && p.x < list.right && list.top - mLabelBoxHeight - 1 <= p.y && p.y < list.bottom;
        if (inSpan) {
            if (onClick(point, pressed))
                return true;
            // Only a press is marked as offered. A release leaves the flag false, so a click the
            // list makes from it still gets through.
            offered = pressed;
        } else {
            onClickedOutside(pressed);
        }
    }
    if (!mOpen)
        return false;
    // The list's press handling ends in a click of its own; offered twice, a press on a
    // branch header would open the branch and close it again at once.
    mPressClickOffered = offered;
    const bool taken = qorUIObjectListView::mousePressed(pressed, point);
    // The flag must be cleared at once; left set, it would make onClick() refuse every later
    // click.
    mPressClickOffered = false;
    return taken;
}

bool qorUIObjectComboBox::mouseRightPressed(bool pressed, const qorTransformVector& point)
{
    if (!isEnabled() || !isVisible())
        return false;
    if (inside(getLabelBoxRect(), viewPointOf(point))) {
        // A right press on the label box counts as a press outside the list, so it closes an open
        // one. The event is taken either way.
        onClickedOutside(pressed);
        return true;
    }
    return mOpen ? qorUIObjectListView::mouseRightPressed(pressed, point) : false;
}

bool qorUIObjectComboBox::mouseMoved(const qorTransformVector& point)
{
    if (!isEnabled())
        return false;
    if (mOpen)
        return qorUIObjectListView::mouseMoved(point);
    if (contains(point)) {
        // The tooltip is made only on entering the label box, not on every move within it, and
        // carries the full label, which the box may show shortened.
        if (!mMouseOver)
            initToolTip(mRawLabel, getLabelBoxRect(), true);
        mMouseOver = true;
        setMouseOverState();
    } else {
        termParts(mToolTip);
        mMouseOver = false;
        setPreviousState();
    }
    return false;
}

void qorUIObjectComboBox::setEnable(bool on)
{
    qorUIObjectRect::setEnable(on);
    // The label is drawn in another colour while disabled, so the field is marked for redrawing.
    if (mLabelField)
        mLabelField->setDirty(true);
}

// ---- Painting ---------------------------------------------------------------------------

void qorUIObjectComboBox::selectBackgroundColor(qorVector4& body, qorVector4& border)
{
    // A click takes precedence over hover, and hover over the plain fill. The disabled colour is
    // worked out last, from whichever was chosen.
    if (isMouseClick()) {
        body = mClickHighlight;
    } else if (isMouseOver()) {
        body = mOverHighlight;
        // A hover colour equal to the fill would show no hover at all.
        if (sameColour(mOverHighlight, mColor))
            body = {mColor.x * 0.8f, mColor.y * 0.8f, mColor.z * 0.8f, mColor.w};
    } else {
        body = mColor;
    }
    border = mComboBorderColor;
    if (!isEnabled()) {
        body = qorBoxPainting::disabledColour(body);
        border = qorBoxPainting::disabledColour(border);
    }
}

bool qorUIObjectComboBox::renderColorPicker()
{
    const bool drawn = qorUIObjectListView::renderColorPicker();
    // setOpen() runs on each paint that draws the picker, so the combo stays open as long as the
    // picker shows.
    if (drawn)
        setOpen();
    return drawn;
}

void qorUIObjectComboBox::onPaintOpenGLContext()
{
    if (!isVisible() || !layerMaster())
        return;
    qorRect box = getLabelBoxRect();
    if (mProgressBar && mProgressBar->isVisible()) {
        // Busy: the progress bar takes the label box's place and nothing else shows.
        const qorRect& bar = mProgressBar->box()->mAbsolute;
        // The box grows evenly at top and bottom to the bar's height: a bar of 34 over a box of 24
        // adds 5 on each side. A lower bar gives a negative value and shrinks the box.
        const int grow = static_cast<int>(((bar.bottom - bar.top) - (box.bottom - box.top)) / 2);
        box.top -= grow;
        box.bottom += grow;
        if (mDrawLabelBox)
            renderBackgroud(box, 7);
        renderProgressbar(box);
        return;
    }
    if (mDrawLabelBox)
        renderBackgroud(box, 7);
    paintOpenButton(box);
    paintLabel(box);
    // The open list is painted after the label box, and the label's tooltip is drawn only while
    // the combo is closed.
    if (mOpen)
        qorUIObjectListView::onPaintOpenGLContext();
    else if (mToolTip)
        mToolTip->render();
}

void qorUIObjectComboBox::paintOpenButton(const qorRect& labelBox)
{
    auto master = layerMaster();
    if (!mOpenButton || !master)
        return;
    mOpenButton->setBitmapState(mOpen ? 2 : 1);
    if (auto layer = master->findUIObjects())
        mOpenButton->mLayer = layer;
    mOpenButton->mOwnViewport = uiViewport();
    // The button sits 2 pixels in from the right edge and is centred in height, then cut to whole
    // pixels. In a label box with right edge 200, top 100 and bottom 124, a button 16 wide and 17
    // high goes to x 182 and y 103, from 103.5.
    const float x = static_cast<float>(labelBox.right - mOpenButton->width() - 2);
    const float y = static_cast<float>(labelBox.top + (labelBox.bottom - labelBox.top - mOpenButton->height()) * 0.5);
    mOpenButton->setPos(qorTransformVector(std::trunc(x), std::trunc(y), false, false, master), false);
    mOpenButton->setOpacity(mOpacity);
    mOpenButton->onPaintOpenGLContext();
}

void qorUIObjectComboBox::paintLabel(const qorRect& labelBox)
{
    if (!mLabelField)
        return;
    // The text for a disabled combo wins over the selected row. A row with empty text, or no row
    // at all, leaves the label as it is.
    if (!mSelectionTextOnDisabled.empty() && !isEnabled()) {
        if (mLabelField->text() != mSelectionTextOnDisabled)
            mLabelField->setText(mSelectionTextOnDisabled);
    } else if (auto row = getItem(mSelectedIndex)) {
        const std::string text = row->getText();
        if (!text.empty()) {
            if (!mPlaceholderItemText.empty() && text == mPlaceholderItemText) {
                // The placeholder is set directly, without the trimming, shortening and capitals
                // of setLabel(), and mRawLabel keeps its earlier value.
                if (mLabelField->text() != mPlaceholderLabel)
                    mLabelField->setText(mPlaceholderLabel);
            } else {
                setLabel(text);
            }
        }
    }
    // The label gives up the button's width so that its text does not run beneath the icon.
    qorRect area = labelBox;
    if (mOpenButton)
        area.right -= mOpenButton->width();
    mLabelField->box()->setOverloaded(area, false);
    mLabelField->updateBox(area, false);
    // The colour is changed for this one drawing and then put back; otherwise each paint would
    // start from a colour that was already converted.
    const qorVector4 colour = mLabelField->mColor;
    if (!isEnabled())
        mLabelField->mColor = qorBoxPainting::disabledColour(colour);
    mLabelField->render();
    mLabelField->mColor = colour;
}

// ---- Dropdown ---------------------------------------------------------------------------

qorUIObjectDropdown::qorUIObjectDropdown(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> parent)
    : qorUIObjectComboBox(std::move(master), std::move(parent))
{
    // A dropdown paints no background behind its label and button, but otherwise opens, closes and
    // picks rows as the combo box does.
    mDrawLabelBox = false;
}

qorUIObjectDropdown::~qorUIObjectDropdown() = default;
