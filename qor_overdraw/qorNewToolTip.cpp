// List-row tooltips: styling, dropping a tooltip the row does not need, placement beside
// the row and the resting delay.
#include "qor_overdraw/qorNewToolTip.h"

#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uihelpers.h"
#include "qor_overdraw/qor_uiobjects.h"

#include <FTGL/ftgl.h>

#include <algorithm>
#include <cmath>

qorNewToolTip::qorNewToolTip(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> owner)
    : qorUITextField(std::move(master), std::move(owner))
{}

// The qualified call states what a destructor does anyway: an override of term in a derived class
// is not reached from here.
qorNewToolTip::~qorNewToolTip() { qorNewToolTip::term(); }

void qorNewToolTip::term() { qorUITextField::term(); }

void qorNewToolTip::setText(const std::string& text)
{
    dropText();
    mColor = {0, 0, 0, 1};
    mOpacity = 254;
    mSpacing = 20;
    mMultiline = true;
    mNative = true;
    // Adding 0.49 before truncation rounds to the nearest size, with an exact half going down: a
    // scale of 1.25 gives 12.99, so 12.
    mFontSize = static_cast<int>(10 * uiScaler::mScale + 0.49f);
    mWeight = "bold";
    mAlign = "center";
    mCenterVertically = true;
    mOpaqueTexture = false;
    mBackgroundColor = {1.0f, 1.0f, 0.6f, 1.0f};
    mBackgroundMargin = 0;
    // Each new text is measured once, by whichever of updateBox and updateBox2 runs first while
    // the text is not empty.
    mStylePending = true;
    qorUITextField::setText(text);
    setVisible(false);
}

void qorNewToolTip::dropText()
{
    mText.clear();
    mPendingText.clear();
    mTextPending = false;
    setDirty(true);
}

// Returns the text's width plus one for each byte of the string, or -1 when no font can be
// selected; both callers drop the text on a negative result.
float qorNewToolTip::measuredText()
{
    FTPixmapFont* font = qorFont::selectFont(mFontSize, mWeight == "bold", mUnicode);
    if (!font)
        return -1;
    const std::string shown = text();
    return getStringLengthW(font, shown, mUnicode) + static_cast<float>(shown.size());
}

bool qorNewToolTip::updateBox(qorRect& rect, bool force)
{
    if (!text().empty() && mStylePending) {
        const float t = measuredText();
        // A row that shows the whole text needs no tooltip.
        if (t < 0 || (rect.right - rect.left) / uiScaler::mScale - 24 > t)
            dropText();
        mStylePending = false;
    }
    // The pointer is tested against the row itself, so this is kept before the box is extended 10
    // further down.
    mActivationRect = rect;
    qorRect below = rect;
    below.bottom += 10;
    return qorUITextField::updateBox(below, force);
}

bool qorNewToolTip::updateBox2(qorRect& rect, bool below)
{
    mOwnerRect = rect;
    if (text().empty() || !mStylePending)
        return qorUITextField::updateBox(mOwnerRect, false);
    const float t = measuredText();
    if (t < 0) {
        dropText();
        return false;
    }
    mStylePending = false;
    if ((rect.right - rect.left) / uiScaler::mScale - 24 > t) {
        dropText();
        setVisible(false);
        return qorUITextField::updateBox(mOwnerRect, false);
    }
    // The box stays hidden here: it shows once the pointer has rested on the row.
    const int n = std::min(100, static_cast<int>(std::trunc(t + 30)));
    // The box is wider than the row by about n, two thirds of it to the left: a measure of 45.6
    // gives n = 75, so 50 to the left and 25 to the right. From a measure of 70 up, n stays at
    // 100.
    const double top = rect.top + (below ? rect.bottom - rect.top : -35.0);
    mTooltipRect = {top, rect.left - (2 * n) / 3, top + 35, rect.right + n / 3};
    return qorUITextField::updateBox(mTooltipRect, false);
}

bool qorNewToolTip::checkTooltipActivation(qorViewPoint p)
{
    if (text().empty())
        return false;
    const qorRect& r = mActivationRect;
    if (p.x < r.left || p.x >= r.right || p.y < r.top || p.y >= r.bottom) {
        // Zero means no rest is being timed, so leaving the row makes the delay start over.
        mTooltipClock = 0;
        return false;
    }
    const int64_t now = sClock();
    if (mTooltipClock == 0) {
        mTooltipClock = now;
        return false;
    }
    const int64_t rested = now - mTooltipClock;
    // With the clock started at 5000, checks from 5201 to 5999 show the tooltip. Showing it at
    // 5300 moves the clock to 6300, so rested is negative for a while and the next showing can
    // come at 6501.
    if (rested <= 200 || rested >= 1000)
        return false;
    setVisible(true);
    // Checks again only after the pointer has rested another 1.2 seconds.
    mTooltipClock = now + 1000;
    return true;
}

void qorNewToolTip::renderBase()
{
    if (auto master = layerMaster()) {
        auto drawer = std::make_shared<qorUIObjectRect>(master, nullptr);
        drawer->mLayer = master->findUIObjects();
        // The background goes down before the base class paints, so that the text lies over it.
        drawer->renderBoxBody(getRect(), mBackgroundColor, 0);
        drawer->term();
    }
    qorUITextField::renderBase();
}
