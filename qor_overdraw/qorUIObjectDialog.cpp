// Dialog frames and title-strip objects.
#include "qor_overdraw/qorUIObjectDialog.h"
#include "qor_overdraw/qor_uirender.h"

#include "qor_overdraw/qorUITerm.h"
#include "qor_overdraw/qorUITitleBar.h"
#include "qor_overdraw/qor_uihelpers.h"

#include <cstring>

// ---- Box with a title strip -----------------------------------------------------------

qorUIObjectTitled::qorUIObjectTitled(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> parent)
    : qorUIObjectRect(std::move(master), std::move(parent))
{}

qorUIObjectTitled::~qorUIObjectTitled() { qorUIObjectTitled::term(); }

// Ends the strip before the box it belongs to. The destructor calls this again, so it must cope
// with a strip that is already gone.
void qorUIObjectTitled::term()
{
    termParts(mTitleBar);
    qorUIObjectRect::term();
}

void qorUIObjectTitled::setOpacity(int opacity)
{
    qorUIObjectRect::setOpacity(opacity);
    // The strip exists only once a "titleBar" element has been read.
    if (mTitleBar)
        mTitleBar->setOpacity(opacity);
}

// ---- Dialog ---------------------------------------------------------------------------

bool qorUIObjectDialog::checkAddTitleBar(xmlNodePtr node) { return takeElement(mTitleBar, node, "titleBar"); }

bool qorUIObjectDialog::parseChildren(xmlNodePtr node)
{
    return checkAddTitleBar(node) || qorUIObjectRect::parseChildren(node);
}

void qorUIObjectDialog::onPaintOpenGLContext()
{
    if (!qorLayerItem::mVisible || !isVisible())
        return;
    qorRect r = getRect(false);
    renderBackgroud(r, 7);
    // The children are only given their places here, measured from the dialog's absolute box; this
    // method does not draw them.
    for (auto& child : mChildren)
        if (child)
            child->updateBox(mBox.mAbsolute, false);
    if (mTitleBar) {
        // Painted after the background, which would otherwise cover it. The strip is placed in the
        // same rectangle as the background.
        mTitleBar->updateBox(r, false);
        mTitleBar->renderTitleBar();
    }
}

bool qorUIObjectDialog::mousePressed(bool pressed, const qorTransformVector& point)
{
    // The strip has first claim, so a press it takes neither changes the dialog's look nor reaches
    // onClick().
    if (titleStripTookPress(mTitleBar.get(), pressed, point))
        return true;
    if (contains(point)) {
        showPressedLook(pressed);
        // The result is dropped and the method returns false even for a press inside the box. A
        // subclass that overrides onClick() can act on the press but cannot claim it this way.
        onClick(point, pressed);
    } else {
        setMouseReleaseState();
    }
    return false;
}

bool qorUIObjectDialog::mouseMoved(const qorTransformVector& point)
{
    const qorViewPoint p = viewPointOf(point);
    // The strip sees every move first, before the dialog asks whether it is being moved.
    const bool taken = mTitleBar && mTitleBar->mouseMoved(p);
    const auto moveTo = [&] {
        setMoving(static_cast<int>(p.x), static_cast<int>(p.y));
        mMouseOver = false;
        return true;
    };
    // While the dialog moves, the pointer's position is passed on even when it is outside the box,
    // and the hover state stays off.
    if (isMoving())
        return moveTo();
    if (contains(point)) {
        mMouseOver = true;
        setMouseOverState();
        if (isMoving())
            return moveTo();
    } else {
        mMouseOver = false;
        setPreviousState();
    }
    // Hovering over the dialog does not claim the move; only the strip's answer counts.
    return taken;
}

// ---- Title-strip object ---------------------------------------------------------------

bool qorUIObjectTitleBar::parseHeaderBox(xmlNodePtr node)
{
    if (!qorUIObjectRect::parseHeaderBox(node))
        return false;
    mIgnoreMouse = boolProp(node, "ignoreMouseEvents", false);
    return true;
}

bool qorUIObjectTitleBar::parseChildren(xmlNodePtr node)
{
    auto master = layerMaster();
    if (!master)
        return false;
    if (!elementNamed(node, "titleBar"))
        return qorUIObjectRect::parseChildren(node);
    // The old strip is ended before its pointer is replaced.
    termParts(mTitleBar);
    mTitleBar = std::make_shared<qorUITitleBar>(master, self());
    initRenderObject(mTitleBar, node);
    return true;
}

void qorUIObjectTitleBar::onPaintOpenGLContext()
{
    if (!qorLayerItem::mVisible || !isVisible() || !mTitleBar)
        return;
    qorRect r = getRect(false);
    mTitleBar->updateBox(r, false);
    mTitleBar->renderTitleBar();
}

bool qorUIObjectTitleBar::mousePressed(bool pressed, const qorTransformVector& point)
{
    const qorViewPoint p = viewPointOf(point);
    // Such a press is reported as taken without being passed to the strip's mousePressed(). The
    // release does not match this test and goes on to the checks below.
    if (pressed && mTitleBar && mTitleBar->minimizeButtonContains(p))
        return true;
    if (mIgnoreMouse || !mTitleBar)
        return false;
    return mTitleBar->mousePressed(pressed, p);
}

bool qorUIObjectTitleBar::mouseMoved(const qorTransformVector& point)
{
    if (mIgnoreMouse || !mTitleBar)
        return false;
    return mTitleBar->mouseMoved(viewPointOf(point));
}
