// The colour picker and the colour-swatch object.
#include "qor_overdraw/qorUIObjectColorPicker.h"
#include "qor_overdraw/qorUITerm.h"
#include "qor_overdraw/qor_uirender.h"

#include "qor_overdraw/qorUIElements.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qor_uihelpers.h"

#include <cstring>

namespace {

std::string percent(float v) { return std::to_string(static_cast<int>(v * 100)) + "%"; }

} // namespace

// ---- Colour picker ----------------------------------------------------------------------

qorUIObjectColorPicker::~qorUIObjectColorPicker() { qorUIObjectColorPicker::term(); }

void qorUIObjectColorPicker::term()
{
    termAll(mSwatches);
    qorUIObjectRect::term();
}

bool qorUIObjectColorPicker::parseHeaderBox(xmlNodePtr node)
{
    const bool taken = qorUIObjectRect::parseHeaderBox(node);
    if (!taken)
        return false;
    // The counter is the palette position of the next "colorSwatch" child, so reading a
    // description starts again at the first swatch.
    mSwatchCounter = 0;
    mOnVisibleAction = stringProp(node, "onVisible", "");
    mDismissOnClick = boolProp(node, "dismissOnClick", true);
    return taken;
}

bool qorUIObjectColorPicker::parseChildren(xmlNodePtr node)
{
    // The swatch test comes first; a node it takes is never offered to the box.
    return checkAddColorSwatch(node) || qorUIObjectRect::parseChildren(node);
}

bool qorUIObjectColorPicker::checkAddColorSwatch(xmlNodePtr node)
{
    auto master = layerMaster();
    if (!master || !elementNamed(node, "colorSwatch"))
        return false;
    // The counter has to move on by one for each child taken here, because parsePropertiesTree()
    // drops every swatch from the counter upwards.
    auto swatch = qorUIColorSwatch::nextInPool(mSwatches, mSwatchCounter, master, self());
    swatch->updateProperties(node);
    return true;
}

void qorUIObjectColorPicker::parsePropertiesTree(xmlNodePtr root)
{
    mSwatchCounter = 0;
    qorUIObjectRect::parsePropertiesTree(root);
    // After the base has walked the tree, the counter tells how many swatches were listed. Eight
    // held and five listed leave it at 5, so positions 7, 6 and 5 are ended and removed from the
    // back, and 0 to 4 stay.
    while (static_cast<int>(mSwatches.size()) > mSwatchCounter) {
        if (mSwatches.back())
            mSwatches.back()->term();
        mSwatches.pop_back();
    }
}

void qorUIObjectColorPicker::setOpacity(int opacity)
{
    qorLayerItem::setOpacity(opacity);
    // The swatches are separate elements with an opacity of their own, so the picker's value has
    // to be handed to each.
    for (auto& swatch : mSwatches)
        if (swatch)
            swatch->setOpacity(opacity);
}

void qorUIObjectColorPicker::setPropertyValue(const std::string& name, const std::string& value)
{
    auto master = layerMaster();
    if (!master || name == "color")
        return;
    if (name == "visible") {
        if (!mOnVisibleAction.empty())
            master->addDelayedAction(mOnVisibleAction);
        // Only "true" and "1" show the palette; any other text hides it. The onVisible action has
        // been queued by then, and the property still goes on to the base object below.
        setVisible(value == "true" || value == "1");
    }
    qorUIObject::setPropertyValue(name, value);
}

std::string qorUIObjectColorPicker::getPropertyValue(const std::string& name)
{
    if (name != "color")
        return qorUIObject::getPropertyValue(name);
    // A shrinking palette does not adjust the chosen index, so it can point past the end and is
    // checked here. It starts at 0, so a filled palette answers with its first swatch before any
    // click.
    if (mChosenSwatch < 0 || mChosenSwatch >= static_cast<int>(mSwatches.size()) || !mSwatches[mChosenSwatch])
        return "rgb(100%,100%,0)";
    const qorVector4& c = mSwatches[mChosenSwatch]->mColor;
    return "rgb(" + percent(c.x) + "," + percent(c.y) + "," + percent(c.z) + ")";
}

bool qorUIObjectColorPicker::onClick(const qorTransformVector& point, bool pressed)
{
    if (!isEnabled())
        return false;
    const qorViewPoint p = viewPointOf(point);
    // The first swatch to take the click ends the search. The others are deselected, which keeps a
    // single selection, and the index is stored for getPropertyValue("color").
    for (size_t i = 0; i < mSwatches.size(); ++i) {
        if (!mSwatches[i] || !mSwatches[i]->onClick(p, pressed))
            continue;
        for (size_t j = 0; j < mSwatches.size(); ++j)
            if (j != i && mSwatches[j])
                mSwatches[j]->setSelected(false);
        mChosenSwatch = static_cast<int>(i);
        // With dismissOnClick off this is setVisible(true), and the palette stays up for another
        // choice.
        setVisible(!mDismissOnClick);
        return true;
    }
    return qorUIObjectRect::onClick(point, pressed);
}

void qorUIObjectColorPicker::onPaintOpenGLContext()
{
    if (!isVisible())
        return;
    qorRect r = getRect(false);
    if (qorLayerItem::mVisible && mOpacity != 0)
        onPaintOpenGLContextBase();
    for (auto& swatch : mSwatches) {
        if (!swatch)
            continue;
        // Each swatch gets the picker's current rectangle before it is drawn, so the palette
        // follows a picker that has moved. The box is painted first, or it would cover the
        // swatches.
        swatch->updateBox(r, false);
        swatch->renderColorSwatch();
    }
}

// ---- Colour-swatch object ---------------------------------------------------------------

qorUIObjectColorSwatch::~qorUIObjectColorSwatch() { qorUIObjectColorSwatch::term(); }

void qorUIObjectColorSwatch::term()
{
    termParts(mSwatch);
    qorUIObjectRect::term();
}

bool qorUIObjectColorSwatch::parseHeaderBox(xmlNodePtr node)
{
    if (!qorUIObjectRect::parseHeaderBox(node))
        return false;
    mColorPickerId = stringProp(node, "colorPicker", "");
    return true;
}

bool qorUIObjectColorSwatch::parseChildren(xmlNodePtr node)
{
    return checkAddColorSwatch(node) || qorUIObjectRect::parseChildren(node);
}

bool qorUIObjectColorSwatch::checkAddColorSwatch(xmlNodePtr node)
{
    auto master = layerMaster();
    if (!master || !elementNamed(node, "colorSwatch"))
        return false;
    // This object holds one swatch, not a pool: a later "colorSwatch" child ends the earlier one
    // and takes its place.
    if (mSwatch)
        mSwatch->term();
    mSwatch = std::make_shared<qorUIColorSwatch>(master, self());
    mSwatch->init();
    mSwatch->updateProperties(node);
    return true;
}

void qorUIObjectColorSwatch::setPropertyValue(const std::string& name, const std::string& value)
{
    if (name != "color") {
        qorUIObject::setPropertyValue(name, value);
        return;
    }
    // Without a swatch the colour is dropped; it is not passed on to the base object.
    if (mSwatch)
        mSwatch->mColor = uiColor::parseColor4(value);
}

bool qorUIObjectColorSwatch::onClick(const qorTransformVector& point, bool pressed)
{
    if (!mSwatch || !mSwatch->onClick(viewPointOf(point), pressed))
        return qorUIObjectRect::onClick(point, pressed);
    if (!mColorPickerId.empty())
        if (auto group = findGroup())
            if (auto picker = group->findUIObject(mColorPickerId))
                picker->setPropertyValue("visible", "true");
    return true;
}

void qorUIObjectColorSwatch::onPaintOpenGLContext()
{
    if (!isVisible())
        return;
    if (qorLayerItem::mVisible && mOpacity != 0)
        onPaintOpenGLContextBase();
    if (!mSwatch)
        return;
    qorRect own = mBox.mAbsolute;
    mSwatch->updateBox(own, false);
    mSwatch->renderColorSwatch();
}
