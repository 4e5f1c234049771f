// Title strips: description, drawing with caption and button, dragging the owner, the
// hide and maximize buttons.
#include "qor_overdraw/qorUITitleBar.h"

#include "foundation/qorPathFormat.h"
#include "foundation/utils.h"
#include "qor_overdraw/qorLayerWidget.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qorUITerm.h"
#include "qor_overdraw/qor_uihelpers.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "qor_overdraw/qor_uitext.h"

#include <GL/gl.h>

#include <filesystem>

qorUITitleBar::qorUITitleBar(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> owner)
    : qorUIRender(master, std::move(owner))
{}

// Virtual dispatch in a destructor stops at this class, so the qualified name spells out which
// term runs; it releases the parts here and then chains to the base.
qorUITitleBar::~qorUITitleBar() { qorUITitleBar::term(); }

void qorUITitleBar::term()
{
    termParts(mDrawingBox, mCaption, mHideWidget, mMinimizeWidget, mMaximizeWidget);
    qorUIRender::term();
}

// May run again on a live bar: the old caption and drawing box are terminated before being
// replaced. The drawing box made here is what renderTitleBar requires, so nothing is painted until
// this has run once with a node.
void qorUITitleBar::updateProperties(xmlNodePtr node)
{
    auto master = layerMaster();
    if (!master || !node)
        return;
    mId = stringProp(node, "id", "");
    mHideButton = boolProp(node, "hideButton", false);
    mMinimizeButton = boolProp(node, "minimizeButton", false);
    mMaximizeButton = boolProp(node, "maximizeButton", false);
    mMaximizeAction = stringProp(node, "maximizeActionCallback", "");
    mUpdateType = stringProp(node, "updateType", "static");
    setTooltip(stringProp(node, "tooltip", ""), stringProp(node, "tooltipPos", ""));
    mDraggable = boolProp(node, "draggable", true);
    mBackgroundColor = colorProp(node, "background", {1, 1, 1, 1});
    const std::string text = stringProp(node, "text", "");
    if (!text.empty()) {
        if (mCaption)
            mCaption->term();
        mCaption = std::make_shared<qorUITextField>(master, owner());
        mCaption->setDelayRender2Texture(false);
        mCaption->updateProperties(node);
        mCaption->setText(text);
        mCaption->setOpacity(mOpacity);
        mCaption->mBox.mH = "100%";
        mCaption->mSpacing = mMargin;
    }
    if (mDrawingBox)
        mDrawingBox->term();
    mDrawingBox = std::make_shared<qorUIObjectRect>(master, nullptr);
    mDrawingBox->mLayer = master->findUIObjects();
    mDrawingBox->setOpacity(mOpacity);
    mBox.mMargin = mMargin;
    mBox.mX = stringProp(node, "x", "");
    mBox.mY = stringProp(node, "y", "");
    mBox.mW = stringProp(node, "width", "");
    mBox.mH = stringProp(node, "height", "");
    // The position and size strings must be set before this call, which resolves them against the
    // parent; painting and buttonRect then work from mBox.mAbsolute.
    qorRect parent = getParentBoxRect();
    updateBox(parent, true);
}

// A 16 by 16 square, two margins in from the right edge and centred vertically. For a bar with top
// 10, bottom 34 and right 300 it gives left 280, right 296, top 14 and bottom 30. In a bar lower
// than 16 the square sticks out evenly above and below.
qorRect qorUITitleBar::buttonRect() const
{
    const qorRect& r = mBox.mAbsolute;
    qorRect b;
    b.right = r.right - 2 * mMargin;
    b.left = b.right - 16;
    b.top = r.top + ((r.bottom - r.top) - 16) / 2;
    b.bottom = b.top + 16;
    return b;
}

bool qorUITitleBar::setupButton(const std::string& imageName, const qorRect& button,
                                std::shared_ptr<qorLayerWidget>& widget, bool stateImages)
{
    auto master = layerMaster();
    if (!master)
        return false;
    widget = std::make_shared<qorLayerWidget>(master);
    widget->mOwnViewport = *viewport();
    // The rectangle is ordered top, left, bottom, right, so the height comes before the width.
    const bool ok =
        widget->init({0, 0, button.bottom - button.top, button.right - button.left}, imageName, stateImages, 0);
    // A failed widget is dropped, so the pointer stays null and shownButton tries again at the
    // next paint.
    if (!ok)
        widget.reset();
    return ok;
}

std::shared_ptr<qorLayerWidget> qorUITitleBar::shownButton(const qorRect& button)
{
    auto master = layerMaster();
    if (!master)
        return nullptr;
    const std::string assets = master->mResourcesPath + "/assets/";
    // Only one button fits: the first one asked for wins.
    struct Kind {
        bool asked;
        // Points at the member itself, so a widget made through the table is kept for later paints
        // and for hit tests.
        std::shared_ptr<qorLayerWidget>* widget;
        // The file looked for on disk, which can differ from the name given to the widget: the
        // hide button is probed as hide_up.tif but loaded under the base name hide.
        const char* file;
        const char* image;
        bool stateImages;
    };
    const Kind kinds[] = {
        {mHideButton, &mHideWidget, "hide_up.tif", "hide", true},
        {mMinimizeButton, &mMinimizeWidget, "toolbar/but_remove.png", "toolbar/but_remove.png", false},
        {mMaximizeButton, &mMaximizeWidget, "toolbar/fullscreen.png", "toolbar/fullscreen.png", false},
    };
    for (const Kind& kind : kinds) {
        if (!kind.asked)
            continue;
        if (!*kind.widget && qorFileInfo(assets + kind.file).existsAsFile())
            setupButton(assets + kind.image, button, *kind.widget, kind.stateImages);
        // Returned even when null: a missing picture for the first requested button does not let a
        // later kind take its place.
        return *kind.widget;
    }
    return nullptr;
}

void qorUITitleBar::renderTitleBar()
{
    auto owner = this->owner();
    auto master = layerMaster();
    if (!owner || !master || !mDrawingBox)
        return;
    const float f = static_cast<float>(mOpacity) / 255.0f;
    mBorderColor = mBackgroundColor;
    glColor4f(mBackgroundColor.x, mBackgroundColor.y, mBackgroundColor.z, mBackgroundColor.w * f);
    // Lets the owner's position follow a drag of the bar.
    owner->mMovedByTitleBar = true;

    const qorRect r = mBox.mAbsolute;
    // Opacity is applied to copies, since scaling the members would fade the bar further with
    // every paint. A background alpha of 0.5 at opacity 128 is drawn with about 0.25.
    qorVector4 fill = mBackgroundColor, border = mBorderColor;
    fill.w *= f;
    border.w *= f;
    mDrawingBox->renderBox(r, fill, border, 0.75f * fill.w, owner->mCornerSize, 0, 7);

    // Runs before the caption is laid out and rendered, so a changed percentage appears in the
    // same paint.
    if (mUpdateType == "magnification")
        updateMagnificationText();
    if (mCaption) {
        bool moved = false;
        if (mCaption->mBox.mX == "0") {
            // A caption flush with the left edge is indented to 8. The stored string itself
            // changes, so this happens once per caption, and the flag tells updateBox that the
            // position is new.
            mCaption->mBox.mX = "8";
            moved = true;
        }
        qorRect parent = r;
        mCaption->updateBox(parent, moved);
        mCaption->render();
    }

    const qorRect button = buttonRect();
    if (auto widget = shownButton(button)) {
        widget->mRect = button;
        // Refreshed at each paint, because the copy taken when the widget was created does not
        // follow later viewport changes.
        widget->mOwnViewport = *viewport();
        qorTransformVector place(static_cast<float>(button.left), static_cast<float>(button.top), false, false, master);
        place.view2Image();
        widget->setPos(place, false);
        widget->setOpacity(mOpacity);
        widget->onPaintOpenGLContext();
    }
}

void qorUITitleBar::updateMagnificationText()
{
    auto owner = this->owner();
    if (!mCaption || !owner)
        return;
    const std::string text = std::to_string(uiUtils::wholePercent(owner->mMagnification)) + "%";
    // Comparing first keeps setText from running at every paint while the shown percentage stays
    // the same.
    if (mCaption->text() != text)
        mCaption->setText(text);
}

bool qorUITitleBar::widgetContains(const std::shared_ptr<qorLayerWidget>& widget, qorViewPoint p)
{
    return widget && widget->contains(static_cast<int>(p.x), static_cast<int>(p.y), true);
}

bool qorUITitleBar::minimizeButtonContains(qorViewPoint p) { return widgetContains(mMinimizeWidget, p); }

bool qorUITitleBar::mousePressed(bool down, qorViewPoint p)
{
    auto owner = this->owner();
    if (!layerMaster() || !owner)
        return false;
    // Ending the drag comes before the hit test, so that a release outside the bar still stops the
    // owner from following the mouse.
    if (!down && mDraggable)
        owner->setEndMoving();
    if (!contains(p))
        return false;
    return onClick(p, down);
}

// Buttons are tested before dragging, so a press on hide or maximize never starts a move. The
// minimize button has no branch here; its hit test is offered through minimizeButtonContains.
bool qorUITitleBar::onClick(qorViewPoint p, bool down)
{
    auto owner = this->owner();
    auto master = layerMaster();
    if (!owner || !master)
        return false;
    if (widgetContains(mHideWidget, p)) {
        if (down) {
            mHideWidget->setMouseClickState();
            owner->show(false);
            owner->setNeedsDisplay();
            return true;
        }
        // A release over the hide button only resets its look; it then passes the remaining tests
        // and ends up returning false.
        mHideWidget->setMouseReleaseState();
    }
    if (widgetContains(mMaximizeWidget, p)) {
        if (!down) {
            mMaximizeWidget->setMouseReleaseState();
            return false;
        }
        mMaximizeWidget->setMouseClickState();
        // Without an action the press is still consumed, so the maximize button does not act as a
        // drag handle.
        if (!mMaximizeAction.empty())
            master->addDelayedAction(mMaximizeAction);
        return true;
    }
    if (down && mDraggable) {
        owner->setStartMoving(static_cast<int>(p.x), static_cast<int>(p.y));
        return true;
    }
    return false;
}

bool qorUITitleBar::mouseMoved(qorViewPoint p)
{
    auto owner = this->owner();
    if (!owner || !layerMaster())
        return false;
    // During a drag the pointer may run ahead of the bar and leave it, so the hit test applies
    // only when nothing is being moved.
    if (!owner->isMoving() && !contains(p))
        return false;
    if (mHideWidget) {
        if (widgetContains(mHideWidget, p))
            mHideWidget->setMouseOverState();
        else
            mHideWidget->setMouseReleaseState();
    }
    if (owner->isMoving())
        owner->setMoving(static_cast<int>(p.x), static_cast<int>(p.y));
    // Moves are never reported as consumed, even while dragging.
    return false;
}
