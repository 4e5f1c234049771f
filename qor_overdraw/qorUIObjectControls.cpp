// Buttons, check boxes, the scroller, radio controls and spacers.
#include "qor_overdraw/qorUIObjectControls.h"

#include "qor_overdraw/qorLayerWidget.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIImage.h"
#include "qor_overdraw/qorUIScrollBar.h"
#include "qor_overdraw/qorUITerm.h"
#include "qor_overdraw/qor_uihelpers.h"
#include "qor_overdraw/qor_uitext.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

// For a button these values are the stored state itself, because selected() reads the widget's
// state back and compares it with kPressedImage. Showing kDisabledImage therefore also makes the
// button report itself as not selected.
constexpr int kNormalImage = 1;
constexpr int kPressedImage = 2;
constexpr int kDisabledImage = 4;

// Property texts that switch something on; anything else, "yes" and "TRUE" included, is off.
bool isOn(const std::string& value) { return value == "true" || value == "1"; }

} // namespace

// ---- Button ---------------------------------------------------------------------------

qorUIObjectButton::qorUIObjectButton(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> parent)
    : qorUIObjectRect(std::move(master), std::move(parent))
{
    mEnabled = true;
}

qorUIObjectButton::~qorUIObjectButton() = default;

bool qorUIObjectButton::parseHeaderBox(xmlNodePtr node)
{
    if (!qorUIObjectRect::parseHeaderBox(node))
        return false;
    mToggle = boolProp(node, "toggle", false);
    // Only noted here, since the selection is kept as a picture state and there is no picture yet.
    // The first paint hands it to setSelected(), and only for a toggle button.
    mPendingSelected = boolProp(node, "selected", false);
    return true;
}

bool qorUIObjectButton::hasImage() { return !mImages.empty() && mImages.front(); }

std::shared_ptr<qorLayerWidget> qorUIObjectButton::imageWidget()
{
    return hasImage() ? mImages.front()->widget() : nullptr;
}

// Shows the pressed or the normal picture, which is also how the choice is remembered. A disabled
// button gets the disabled picture whatever is asked, so selected() returns false after
// setSelected(true) on it. A button without an image ignores the call.
void qorUIObjectButton::setSelected(bool on)
{
    if (!hasImage())
        return;
    auto widget = imageWidget();
    if (!widget) {
        // The pictures load at the first paint; the state is shown then.
        mPendingSelected = on;
        return;
    }
    widget->setBitmapState(isEnabled() ? (on ? kPressedImage : kNormalImage) : kDisabledImage);
    if (auto group = findGroup())
        group->setNeedsDisplay();
}

bool qorUIObjectButton::selected()
{
    if (!hasImage())
        return false;
    auto widget = imageWidget();
    // Before its pictures load, a toggle button reports the state it was given.
    if (!widget)
        return mToggle && mPendingSelected;
    return widget->state() == kPressedImage;
}

void qorUIObjectButton::setEnable(bool on)
{
    // Read before the assignment below: the picture may only go back to normal on a real change
    // from disabled to enabled.
    const bool wasEnabled = mEnabled;
    mEnabled = on;
    if (hasImage()) {
        if (auto widget = imageWidget()) {
            // Enabling a disabled button comes back to the normal picture, also for one that
            // was selected before it was disabled; a button enabled already keeps its state
            // (the link switch is enabled again at every selection of an image).
            if (!on || !wasEnabled)
                widget->setBitmapState(on ? kNormalImage : kDisabledImage);
            if (auto group = findGroup())
                group->setNeedsDisplay();
        } else {
            // No widget to change yet, so the wish waits for the first paint. Enabling the button
            // before that paint cancels it again.
            mPendingDisable = !on;
        }
    }
    qorUIObjectRect::setEnable(on);
}

void qorUIObjectButton::setLabel(const std::string& text)
{
    if (auto field = getTextField(0))
        field->setText(text);
}

void qorUIObjectButton::setPropertyValue(const std::string& name, const std::string& value)
{
    if (name == "selected")
        setSelected(isOn(value));
    else if (name == "enabled")
        setEnable(isOn(value));
    else
        qorUIObject::setPropertyValue(name, value);
}

std::string qorUIObjectButton::getPropertyValue(const std::string& name)
{
    // Only "selected" is answered from the button's own state; "enabled" can be set above but is
    // read through the base object.
    if (name == "selected")
        return selected() ? "true" : "false";
    return qorUIObject::getPropertyValue(name);
}

// onClick() changes the state before it calls the base class, so a parameter read from there on
// describes the new state: a toggle button that was off sends "true" on the press that turns it
// on.
std::string qorUIObjectButton::getOnClickParameter() { return selected() ? "true" : "false"; }

void qorUIObjectButton::onPaintOpenGLContext()
{
    if (!isVisible())
        return;
    // Has to come before the two pending states below, which need the widgets of the loaded
    // pictures.
    loadImages();
    // A plain button only shows pressed while the mouse is down: a pending selection
    // from the description is for toggle buttons alone.
    if (mPendingSelected && mToggle) {
        setSelected(true);
        mPendingSelected = false;
    }
    if (mPendingDisable) {
        // mEnabled is false already by now; the call is repeated so that the freshly loaded widget
        // gets the disabled picture.
        setEnable(false);
        mPendingDisable = false;
    }
    // The pictures and pending states above are handled even when nothing is drawn, so the state
    // is right once the button becomes opaque.
    if (qorLayerItem::mVisible && mOpacity != 0)
        onPaintOpenGLContextBase();
}

bool qorUIObjectButton::onClick(const qorTransformVector& point, bool pressed)
{
    if (!isEnabled() || !contains(point))
        return false;
    // A toggle button flips on the press and ignores the release: press and release take it from
    // off to on, and the next pair back to off. A plain button follows the mouse, pressed while
    // down and normal after the release.
    if (mToggle) {
        if (pressed)
            toggle();
    } else {
        setSelected(pressed);
    }
    return qorUIObjectRect::onClick(point, pressed);
}

qorUIObjectCheckBox::~qorUIObjectCheckBox() = default;

// ---- Scroller -------------------------------------------------------------------------

qorUIObjectScroller::~qorUIObjectScroller() = default;

bool qorUIObjectScroller::hasHorizontalBar() { return getHScrollbar() != nullptr; }

float qorUIObjectScroller::barValue()
{
    auto bar = getHScrollbar();
    return bar ? bar->mValue : 0;
}

float qorUIObjectScroller::barMaximum()
{
    auto bar = getHScrollbar();
    return bar ? bar->mMaximum : 0;
}

void qorUIObjectScroller::setBarValue(float value)
{
    if (auto bar = getHScrollbar())
        bar->mValue = value;
}

void qorUIObjectScroller::setPropertyValue(const std::string& name, const std::string& value)
{
    if (name != "value") {
        qorUIObject::setPropertyValue(name, value);
        return;
    }
    if (!hasHorizontalBar())
        return;
    // The fraction is scaled by the bar's maximum: "0.25" on a bar with maximum 400 stores 100.
    // Text that is not a number counts as 0.
    setBarValue(static_cast<float>(std::atof(value.c_str())) * barMaximum());
    setNeedsDisplay();
}

std::string qorUIObjectScroller::getPropertyValue(const std::string& name)
{
    if (name != "value" || !hasHorizontalBar())
        return qorUIObject::getPropertyValue(name);
    // A bar without length has no position to speak of: it reads as the start.
    const float maximum = barMaximum();
    // The reverse of the setter: a bar at 100 of 400 reads as "0.25". The test for zero avoids a
    // division by zero, and the clamp keeps the answer within 0 to 1 when the bar's value lies
    // beyond its ends.
    const float fraction = maximum != 0 ? std::clamp(barValue() / maximum, 0.0f, 1.0f) : 0.0f;
    std::ostringstream out;
    out << fraction;
    return out.str();
}

void qorUIObjectScroller::doneUpdatingProperties()
{
    if (auto field = getTextField(0))
        field->setDelayRender2Texture(true);
}

// ---- Radio control --------------------------------------------------------------------

std::shared_ptr<qorUIRadioButton> qorUIObjectRadioControl::makeRadioButton()
{
    return std::make_shared<qorUIRadioButton>(layerMaster(), self());
}

// The class name is spelled out because a virtual call from a destructor cannot reach a subclass's
// override anyway.
qorUIObjectRadioControl::~qorUIObjectRadioControl() { qorUIObjectRadioControl::term(); }

// Runs once more from the destructor after an explicit call, so every step here must bear being
// repeated.
void qorUIObjectRadioControl::term()
{
    termAll(mRadioButtons);
    mOnChanged.clear();
    qorUIObjectRect::term();
}

bool qorUIObjectRadioControl::parseHeaderBox(xmlNodePtr node)
{
    if (!qorUIObjectRect::parseHeaderBox(node))
        return false;
    // Buttons are matched to "radioButton" children by position, so the count starts over with
    // each reading of the description.
    mParseCounter = 0;
    mOnChanged = stringProp(node, "onChanged", "");
    // Must be known before the children are parsed, because checkAddRadioButton() compares each
    // button's position with it.
    mSelection = intProp(node, "selection", 0, 1);
    return true;
}

bool qorUIObjectRadioControl::parseChildren(xmlNodePtr node)
{
    return checkAddRadioButton(node) || qorUIObjectRect::parseChildren(node);
}

bool qorUIObjectRadioControl::checkAddRadioButton(xmlNodePtr node)
{
    if (!layerMaster() || !elementNamed(node, "radioButton"))
        return false;
    const int i = mParseCounter;
    std::shared_ptr<qorUIRadioButton> button;
    if (i < static_cast<int>(mRadioButtons.size())) {
        // A description read again goes over the same buttons.
        button = mRadioButtons[i];
    } else {
        button = makeRadioButton();
        button->init();
        if (i == mSelection) {
            button->mSelected = true;
            if (button->mIcon)
                button->mIcon->setBitmapState(kPressedImage);
        }
        // The button joins the list before setSelected(i) runs below, since that call only reaches
        // buttons in the list.
        mRadioButtons.push_back(button);
    }
    ++mParseCounter;
    button->updateProperties(node);
    // With "selection" 0 and a third button described as selected, the first button is chosen when
    // it is read, then the third one takes over and mSelection becomes 2. If several are described
    // as selected, the last one wins.
    if (button->mSelected)
        setSelected(i); // a choice described selected wins over the control's selection
    else if (i == mSelection && !xmlHasProp(node, BAD_CAST "selected"))
        // The button's own reading clears the flag it does not carry; the control's
        // "selection" still names it.
        setSelected(i);
    return true;
}

// Keeps the flags, the icons and mSelection in step. The index is not checked: one that fits no
// button, such as -1, deselects them all, and the label and parameter getters then return an empty
// string.
void qorUIObjectRadioControl::setSelected(int index)
{
    for (int j = 0; j < static_cast<int>(mRadioButtons.size()); ++j) {
        auto& button = mRadioButtons[j];
        button->mSelected = j == index;
        if (button->mIcon)
            button->mIcon->setBitmapState(j == index ? kPressedImage : kNormalImage);
    }
    mSelection = index;
}

// The first button with this label wins; an unknown label leaves the choice as it was.
void qorUIObjectRadioControl::setSelected(const std::string& label)
{
    for (size_t j = 0; j < mRadioButtons.size(); ++j)
        if (mRadioButtons[j]->getLabel() == label) {
            setSelected(static_cast<int>(j));
            return;
        }
}

// Looks up the value that getOnClickParameter() reports, so a saved parameter can restore its
// choice. The first match wins, and an unknown value changes nothing.
void qorUIObjectRadioControl::setSelectedByData(const std::string& data)
{
    for (size_t j = 0; j < mRadioButtons.size(); ++j)
        if (mRadioButtons[j]->mData == data) {
            setSelected(static_cast<int>(j));
            return;
        }
}

// Goes by the buttons' own flags instead of mSelection; null when no button is selected.
std::shared_ptr<qorUIRadioButton> qorUIObjectRadioControl::getSelectedButton()
{
    for (auto& button : mRadioButtons)
        if (button->mSelected)
            return button;
    return nullptr;
}

std::string qorUIObjectRadioControl::selectedLabel()
{
    // mSelection can come straight from the description or from an unchecked index, so it may name
    // no button.
    if (mSelection < 0 || mSelection >= static_cast<int>(mRadioButtons.size()))
        return "";
    return mRadioButtons[mSelection]->getLabel();
}

std::string qorUIObjectRadioControl::getOnClickParameter()
{
    if (mSelection < 0 || mSelection >= static_cast<int>(mRadioButtons.size()))
        return "";
    return mRadioButtons[mSelection]->mData;
}

bool qorUIObjectRadioControl::onClick(const qorTransformVector& point, bool pressed)
{
    auto master = layerMaster();
    if (!isEnabled() || !master)
        return false;
    const qorViewPoint p = viewPointOf(point);
    for (int j = 0; j < static_cast<int>(mRadioButtons.size()); ++j) {
        // The buttons are asked in order and the first one that takes the click becomes the
        // choice; the rest are not asked.
        if (!mRadioButtons[j]->onClick(p, pressed))
            continue;
        // Has to precede the action below, whose parameter is the data of the button that
        // mSelection names.
        setSelected(j);
        if (!mOnChanged.empty())
            master->addDelayedAction(qorUIUtils::injectParametersToAction(self(), mOnChanged, getOnClickParameter()));
        return true;
    }
    return qorUIObjectRect::onClick(point, pressed);
}

void qorUIObjectRadioControl::setOpacity(int opacity)
{
    // The box's own elements keep their opacity: only the choices follow.
    qorLayerItem::setOpacity(opacity);
    for (auto& button : mRadioButtons)
        button->setOpacity(opacity);
}

void qorUIObjectRadioControl::onPaintOpenGLContext()
{
    if (!isVisible())
        return;
    if (qorLayerItem::mVisible && mOpacity != 0)
        onPaintOpenGLContextBase();
    // The choices sit in the control's own box, not in a rectangle a group layout set.
    for (auto& button : mRadioButtons) {
        qorRect box = mBox.mAbsolute;
        button->updateBox(box, false);
        button->renderRadioButton();
    }
}

// ---- Spacer ---------------------------------------------------------------------------

qorUIObjectSpacer::~qorUIObjectSpacer() = default;

bool qorUIObjectSpacer::parseHeaderBox(xmlNodePtr node)
{
    if (!qorUIObjectRect::parseHeaderBox(node))
        return false;
    mDynamic = boolProp(node, "dynamic", false);
    return true;
}

// The argument is ignored, so a spacer's size never includes scroll bars.
qorRect qorUIObjectSpacer::getRect(bool) { return qorUIObjectRect::getRect(false); }

std::string qorUIObjectSpacer::getPropertyValue(const std::string& name)
{
    if (name == "dynamic")
        return mDynamic ? "true" : "false";
    return qorUIObjectRect::getPropertyValue(name);
}
