// Alert dialog groups and boxes with a title bar.
#include "viewer/core/qorAlertDialog.h"

#include "qor_overdraw/qorUITerm.h"
#include "qor_overdraw/qorUITitleBar.h"

#include <cstring>

qorAlertDialog::~qorAlertDialog() = default;

// The gate is asked first, so a group that does not pass it claims no point at all. The box is
// half open: with left 0 and right 800, x = 0 lies inside and x = 800 does not.
bool qorAlertDialog::covers(const qorTransformVector& point)
{
    if (!passesGate())
        return false;
    const qorRect r = hitRect();
    const qorViewPoint p = viewPointOf(point);
    return r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom;
}

// The group's own controls get the press first, and the box then claims what they left over. A
// press beside a button therefore still returns true, while one outside the box is left to others.
bool qorAlertDialog::mousePressed(bool pressed, const qorTransformVector& point)
{
    return qorUIGroupDialog::mousePressed(pressed, point) || covers(point);
}

bool qorAlertDialog::mouseRightPressed(bool pressed, const qorTransformVector& point)
{
    return qorUIGroupDialog::mouseRightPressed(pressed, point) || covers(point);
}

bool qorAlertDialog::mouseMoved(const qorTransformVector& point)
{
    // The alert's own buttons still light up under the pointer.
    return qorUIGroupDialog::mouseMoved(point) || covers(point);
}

qorUIObjectTitle::qorUIObjectTitle(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> parent)
    : qorUIObjectRect(std::move(master), std::move(parent))
{}

// The call names this class because a destructor never reaches a further derived override. The
// base part is still whole here, so its term() can run.
qorUIObjectTitle::~qorUIObjectTitle() { qorUIObjectTitle::term(); }

void qorUIObjectTitle::term()
{
    termParts(mTitleBar);
    qorUIObjectRect::term();
}

// Takes only an element named titleBar; everything else, a null node included, goes to the base.
// Without a layer master it returns false and leaves an existing bar as it was.
bool qorUIObjectTitle::parseChildren(xmlNodePtr node)
{
    if (node && node->type == XML_ELEMENT_NODE &&
        std::strcmp(reinterpret_cast<const char*>(node->name), "titleBar") == 0) {
        auto master = layerMaster();
        if (!master)
            return false;
        // A new description replaces the bar rather than adding a second one.
        if (!mTitleBar)
            mTitleBar = std::make_shared<qorUITitleBar>(master, self());
        initRenderObject(mTitleBar, node);
        return true;
    }
    return qorUIObjectRect::parseChildren(node);
}

void qorUIObjectTitle::onPaintOpenGLContextBase()
{
    qorUIObjectRect::onPaintOpenGLContextBase();
    if (!mTitleBar)
        return;
    // The bar is fitted to the current rectangle in every paint, so it follows a box that has
    // moved or changed size since the last one.
    qorRect r = getRect(false);
    mTitleBar->updateBox(r, false);
    mTitleBar->render();
}

void qorUIObjectTitle::setOpacity(int opacity)
{
    qorUIObjectRect::setOpacity(opacity);
    if (mTitleBar)
        mTitleBar->setOpacity(opacity);
}

bool qorUIObjectTitle::mousePressed(bool pressed, const qorTransformVector& point)
{
    // A press the visible bar takes ends here and does not reach the box.
    if (mTitleBar && isVisible() && mTitleBar->mousePressed(pressed, viewPointOf(point)))
        return true;
    return qorUIObjectRect::mousePressed(pressed, point);
}

bool qorUIObjectTitle::mouseMoved(const qorTransformVector& point)
{
    const bool taken = mTitleBar && isVisible() && mTitleBar->mouseMoved(viewPointOf(point));
    // Unlike a press, a move goes on to the base even when the bar took it: the base call stands
    // left of the || so that it runs in both cases.
    return qorUIObjectRect::mouseMoved(point) || taken;
}

std::shared_ptr<qorUIGroup> createAlertDialog(std::shared_ptr<qorLayerMaster> master)
{
    return std::make_shared<qorAlertDialog>(master);
}

std::shared_ptr<qorUIObject> createTitledObject(std::shared_ptr<qorLayerMaster> master,
                                                std::shared_ptr<qorUIObject> parent)
{
    return std::make_shared<qorUIObjectTitle>(std::move(master), std::move(parent));
}
