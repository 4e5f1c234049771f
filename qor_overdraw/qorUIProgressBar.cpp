// The progress bar: reading its description, laying out track, value bar and texts, and
// drawing them with temporary box and text elements.
#include "qor_overdraw/qorUIProgressBar.h"

#include "foundation/myXmlDoc.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uihelpers.h"
#include "qor_overdraw/qor_uitext.h"

#include <algorithm>
#include <sstream>

// Turns an XML description into a painted progress bar in two stages. updateProperties stores the
// colours, value, range and sizes and places the element's box. Each paint then calls layout,
// which derives the rectangles and the percentage text from those fields without changing them,
// and draws the results from back to front. The boxes and texts used for drawing live for one
// paint and are ended before it returns. updateProperties has to run first, because layout builds
// on the box and bar thickness it sets.
qorUIProgressBar::qorUIProgressBar(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> owner)
    : qorUIRender(master, std::move(owner))
{}

qorUIProgressBar::~qorUIProgressBar() { qorUIRender::term(); }

void qorUIProgressBar::updateProperties(xmlNodePtr node)
{
    if (!node || !layerMaster())
        return;
    mId = stringProp(node, "id", "");
    mShowPercentage = boolProp(node, "showPercentage", false);
    mBackground = colorProp(node, "background", {1, 1, 1, 1});
    mBarColor = colorProp(node, "color", {1, 1, 1, 1});
    mTextColor = colorProp(node, "textColor", {1, 1, 1, 1});
    mRange = intProp(node, "range", 100, 1);
    mValue = static_cast<int>(floatProp(node, "value", 0, 1));
    mVisible = boolProp(node, "visible", true);
    mLabel = stringProp(node, "label", "");
    mLabelAlign = stringProp(node, "labelAlign", "");
    mLabelFontSize = intPropScaled(node, "labelFontSize", 12, 1);
    mLabelHeight = intPropScaled(node, "labelHeight", 0, 1);
    mPercentOutside = boolProp(node, "percentOutside", true);
    mFontSize = intPropScaled(node, "fontSize", 12, 1);
    mPercentFieldWidth = intProp(node, "percentFieldWidth", 58, 1);
    // layout divides by mRange, so a zero range becomes 1 here.
    if (mRange == 0)
        mRange = 1;
    mBox.init(node);
    // The box is parsed and placed before its heights are read for the bar thickness below.
    qorRect parent = getParentBoxRect();
    updateBox(parent, false);
    mInset = 4;
    const float height = static_cast<float>(mBox.mRelative.bottom - mBox.mRelative.top);
    mBarThickness = floatPropScaled(node, "barThickness", height, height);
    const float elementHeight = static_cast<float>(mBox.mAbsolute.bottom - mBox.mAbsolute.top);
    if (mBarThickness > elementHeight)
        mBarThickness = elementHeight;
}

std::string qorUIProgressBar::textDescription(int size, const std::string& align, const qorVector4& c)
{
    // Turns a component from 0 to 1 into a whole percentage, cut rather than rounded: 0.5 gives
    // 50%.
    auto pc = [](float v) { return std::to_string(static_cast<int>(v * 100)) + "%"; };
    std::ostringstream out;
    out << "<textField x=\"4\" y=\"0\" height=\"" << size << "\" fontSize=\"" << size << "\" align=\"" << align
        << "\" color=\"rgba(" << pc(c.x) << "," << pc(c.y) << "," << pc(c.z) << "," << pc(c.w) << ")\"/>";
    return out.str();
}

qorUIProgressBar::Layout qorUIProgressBar::layout()
{
    Layout l;
    const qorRect& e = mBox.mAbsolute;
    const double h = e.bottom - e.top - mLabelHeight;
    // Only a percentage shown inside takes room from the track. For a box from 0 to 200 with field
    // width 58 and inset 4, the track runs from 4 to 138 and the field from 142 to 200; outside,
    // the track runs to 196 and the field from 200 to 258.
    const int p = mShowPercentage && !mPercentOutside ? mPercentFieldWidth : 0;
    l.track.top = e.top + mLabelHeight + (h - mBarThickness) / 2;
    l.track.left = e.left + mInset;
    l.track.bottom = l.track.top + mBarThickness;
    l.track.right = e.right - p - mInset;
    // Clamping keeps the bar within its track when the value is negative or above the range. A
    // value of 30 in a range of 120 gives 0.25, so a track from 4 to 196 gets a bar ending at 52.
    const float f = std::clamp(static_cast<float>(mValue) / static_cast<float>(mRange), 0.0f, 1.0f);
    l.bar = l.track;
    l.bar.right = l.bar.left + (l.bar.right - l.bar.left) * f;
    // The percentage is cut, not rounded: 2 of 3 shows 66%.
    l.percentText = std::to_string(static_cast<int>(f * 100)) + "%";
    l.percentFontSize = std::min(mFontSize, static_cast<int>(h));
    l.percentField = {e.top + mLabelHeight, e.right - p, e.bottom, e.right - p + mPercentFieldWidth};
    l.labelField = {e.top, e.left, e.top + mLabelHeight, e.right};
    return l;
}

void qorUIProgressBar::renderProgressBar()
{
    auto master = layerMaster();
    if (!mVisible || !master)
        return;
    const float o = mOpacity / 255.0f;
    const Layout l = layout();
    qorUIObjectRect box(master, nullptr);
    box.mLayer = master->findUIObjects();
    box.setOpacity(mOpacity);
    qorVector4 background = mBackground, border = mBorderColor;
    background.w *= o;
    border.w *= o;
    box.renderBox(mBox.mAbsolute, background, border, 0, 0, 0, 7);
    mBarRect = l.track;
    box.renderBox(mBarRect, {mBarColor.x * 0.25f, mBarColor.y * 0.25f, mBarColor.z * 0.25f, o}, {0, 0, 0, o}, 0, 0, 0,
                  7);
    // mBarRect held the track for the call above; after a paint it is left holding the value bar.
    mBarRect = l.bar;
    box.renderBox(mBarRect, {mBarColor.x, mBarColor.y, mBarColor.z, mBarColor.w * o}, {0, 0, 0, o}, 0, 0, 0, 7);
    // Builds a text element from a description, draws it once and ends it. The field rectangle is
    // set before updateProperties so that it is in place while the description is read, and doc
    // stays alive through that call because the node belongs to it.
    auto drawText = [&](const std::string& description, const qorRect& field, const std::string& text) {
        myXmlDoc doc(description);
        auto field2 = std::make_shared<qorUITextField>(master, mOwner.lock());
        field2->mParentRectOverride = field;
        field2->updateProperties(xmlDocGetRootElement(doc.mDoc));
        field2->setText(text);
        field2->setOpacity(mOpacity);
        field2->mSpacing = 0;
        field2->render();
        field2->term();
    };
    if (mShowPercentage)
        drawText(textDescription(l.percentFontSize, "center", mTextColor), l.percentField, l.percentText);
    if (!mLabel.empty())
        drawText(textDescription(mLabelFontSize, mLabelAlign, mTextColor), l.labelField, mLabel);
    box.term();
}
