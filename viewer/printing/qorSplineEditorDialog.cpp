// The curve editor dialog: its plot, painting, mouse handling and the hand-over of a
// finished curve to its owner.
#include "viewer/printing/qorSplineEditorDialog.h"

#include "app/qorViewerInstance.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/utils.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorLayerWidget.h"
#include "qor_overdraw/qorUIImage.h"
#include "qor_overdraw/qorUIObjectDialog.h"
#include "qor_overdraw/qorUIObjectListItem.h"
#include "qor_overdraw/qorUIObjectListView.h"
#include "qor_overdraw/qorUITitleBar.h"
#include "qor_overdraw/qor_uiobjects.h"
#include "qor_overdraw/qor_uitext.h"
#include "server/qorPrintProcess.h"
#include "server/qorProofImage.h"
#include "viewer/core/qorViewer.h"
#include "viewer/printing/FlexoValueEditWindow.h"
#include "qor_overdraw/clipSpaceDrawing.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

float scaled(float value) { return uiScaler::scaleValue(value); }

// The left and top edges belong to the rectangle, the right and bottom ones do not, so of two
// rectangles that touch only one holds a point on the common edge.
bool inside(const qorRect& r, const qorVector2& p)
{
    return p.x >= r.left && p.y >= r.top && p.x < r.right && p.y < r.bottom;
}

// Straight segments in view pixels (y downwards) inside the viewport.
void paintSegment(qorViewport& viewport, qorVector2 a, qorVector2 b, float width, const qorVector4& colour)
{
    const qorRect frame = viewport.mViewport;
    const double fw = frame.right - frame.left, fh = frame.bottom - frame.top;
    // A frame without area would divide by zero in the conversions below.
    if (fw <= 0 || fh <= 0)
        return;
    viewport.setViewport(frame);
    // From view pixels to the range -1 to 1, with y turned upwards. In a frame of 200 by 100 at
    // the origin, the point 50, 25 becomes -0.5, 0.5.
    auto nx = [&](double x) { return float((x - frame.left) * 2 / fw - 1); };
    auto ny = [&](double y) { return float((fh - (y - frame.top)) * 2 / fh - 1); };
    // The vertices are already in clip space, so no other transformation may apply to them.
    identityMatrices();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glLineWidth(width);
    glColor4f(colour.x, colour.y, colour.z, colour.w);
    glBegin(GL_LINES);
    glVertex2f(nx(a.x), ny(a.y));
    glVertex2f(nx(b.x), ny(b.y));
    glEnd();
    glDisable(GL_BLEND);
}

std::shared_ptr<qorUIObjectListView> channelList(qorUIGroup& group)
{
    // Null when the list is missing or is another kind of object; the callers test for it.
    return std::dynamic_pointer_cast<qorUIObjectListView>(group.findUIObject("channelsSelection"));
}

} // namespace

qorSplineEditorDialog::qorSplineEditorDialog(const std::shared_ptr<qorLayerMaster>& master) : qorUIGroupDialog(master)
{}

qorSplineEditorDialog::~qorSplineEditorDialog()
{
    // The point value window goes with its editor; the input manager must not poll it
    // afterwards.
    if (mValueWindow) {
        mValueWindow->hide();
        // Cleared only while it still names this window, so that another editor's window is not
        // dropped from the global.
        if (gWINDOWFlexo == mValueWindow)
            gWINDOWFlexo = nullptr;
        delete mValueWindow;
        mValueWindow = nullptr;
    }
}

std::string qorSplineEditorDialog::getPropertyValue(const std::string& name)
{
    // Answered here from mDocked; any other name goes to the base class.
    if (name == "docked")
        return mDocked ? "true" : "false";
    return qorUIGroupDialog::getPropertyValue(name);
}

void qorSplineEditorDialog::setAutoApply(bool on)
{
    mAutoApply = on;
    setObjectProperty("autoApplyFlexoCurve", "selected", on ? "true" : "false");
    // With automatic applying on, the release of the mouse applies the curve (see onClick), so the
    // apply button is disabled.
    setObjectProperty("applyFlexoCurve", "enabled", on ? "false" : "true");
}

void qorSplineEditorDialog::applyChanges(bool forceApply2Image)
{
    mLog.log("applyChanges forceApply2Image=%d host=%x, mChannelName=%s\n", forceApply2Image ? 1 : 0, mHost ? 1u : 0u,
             mChannelName.c_str());
    // Without a host the curve stays marked as changed, as there is nobody to take it.
    if (!mHost)
        return;
    // A new common curve: the channels are marked against it from now on.
    if (mChannelName == "All") {
        mRefValues = mValues;
        mRefPercents = mPercents;
    }
    // Cleared at the hand-over, so the next release of the mouse does not hand over the same curve
    // again.
    mCurveChanged = false;
    setModified();
    mHost->curveChanged(mChannelName, mPercents, mValues);
    // The host has to hold the new curve before the picture is rendered with it. mNothingApplied
    // falls only when the host reports success; cancelFlexoProcessEdit reads it to decide whether
    // the picture needs restoring.
    if (forceApply2Image && mHost->applyPrintProcessToCurrentImage())
        mNothingApplied = false;
}

void qorSplineEditorDialog::setModified()
{
    // uploadFlexoProcess2Server reads this flag to decide how the curve is applied before the
    // save.
    mProcessModified = true;
    setObjectProperty("upload2Server", "enabled", "true");
}

void qorSplineEditorDialog::setInfo(const std::string& text)
{
    // Kept even when the caption cannot be set: without a host, a current process or a title bar.
    mInfo = text;
    if (!mHost || !mHost->currentProcessName())
        return;
    if (auto bar = std::dynamic_pointer_cast<qorUIObjectTitleBar>(findUIObject("titleBar")))
        if (bar->mTitleBar && bar->mTitleBar->mCaption)
            bar->mTitleBar->mCaption->setText(text);
}

void qorSplineEditorDialog::selectChannel(const std::string& channel)
{
    // The rows are keyed by the Base64 form of the channel key, not by the text they show.
    if (auto list = channelList(*this))
        list->selectItemByData(Base64::encode(channel), true);
}

void qorSplineEditorDialog::flexoChannelModified(const std::string& channel, bool modified)
{
    // Each channel has its own reset button, named after its key: "flexoResetC" for "C". It is
    // switched even when the list is missing.
    setObjectProperty("flexoReset" + channel, "enabled", modified ? "true" : "false");
    auto list = channelList(*this);
    if (!list)
        return;
    const std::string data = Base64::encode(channel);
    // White marks a modified channel, grey one that is not. Separators are passed over before
    // their data is looked at.
    for (const auto& item : list->mItems)
        if (item && !item->isSeparation() && item->getData() == data && item->mTextField) {
            item->mTextField->setTextColor(modified ? qorVector4{1, 1, 1, 1} : qorVector4{0.6f, 0.6f, 0.6f, 1});
            item->mTextField->setDirty(true);
        }
}

int qorSplineEditorDialog::getChannelRealIndex(const std::string& channel)
{
    auto list = channelList(*this);
    // "All" and "Spots" are rows of the list but not channels of their own, so they have no index.
    if (!list || channel == "All" || channel == "Spots")
        return -1;
    const int row = list->getItemIndexByData(Base64::encode(channel));
    if (row < 0)
        return -1;
    // The inks have one extra row above them, the spot colours two: "C" in row 1 gives 0, a spot
    // colour in row 6 gives 4.
    if (channel == "C" || channel == "M" || channel == "Y" || channel == "K")
        return row - 1;
    return row - 2;
}

void qorSplineEditorDialog::computePlotGeometry()
{
    // getDotPos, dotRect and dotAt work from these fields, so this has to run before them whenever
    // the dialog may have moved or changed size. At scale 1 a dialog of 645 by 286 leaves a plot
    // of 400 by 200.
    const qorRect r = getRect();
    mPlotLeft = float(r.left) + scaled(225);
    mPlotWidth = float(r.right - r.left) - scaled(225) - scaled(20);
    mPlotBottom = float(r.bottom) - scaled(41);
    mPlotHeight = float(r.bottom - r.top) - scaled(45) - scaled(41);
    mDotSize = int32_t(scaled(16));
}

qorVector2 qorSplineEditorDialog::getDotPos(int index) const
{
    // An index outside either list gives the origin instead of reading past its end.
    if (index < 0 || size_t(index) >= mValues.size() || size_t(index) >= mPercents.size())
        return {0, 0};
    const size_t n = mValues.size();
    // A real curve places its dots by their percentages, any other spreads them evenly: the second
    // of five dots lies at 1/4. A single dot lies at the left edge, which also avoids a division
    // by zero.
    const float t = mRealCurve ? mPercents[size_t(index)] / 100.0f : (n > 1 ? float(index) / float(n - 1) : 0.0f);
    // View y grows downwards, so the value is taken off the bottom: 50 on a plot 200 high lies 100
    // above it.
    return {mPlotLeft + mPlotWidth * t, mPlotBottom - mValues[size_t(index)] * mPlotHeight / 100.0f};
}

qorRect qorSplineEditorDialog::dotRect(int index) const
{
    const qorVector2 c = getDotPos(index);
    const double half = mDotSize / 2.0;
    // The order is top, left, bottom, right. The square is centred on the dot.
    return {c.y - half, c.x - half, c.y - half + mDotSize, c.x - half + mDotSize};
}

int qorSplineEditorDialog::dotAt(const qorTransformVector& point) const
{
    // Where dots overlap, the one with the lowest index is taken.
    for (size_t i = 0; i < mValues.size(); ++i)
        if (inside(dotRect(int(i)), point.mPoint))
            return int(i);
    return -1;
}

void qorSplineEditorDialog::setDotImage(int index, const std::string& picture)
{
    if (index < 0)
        return;
    // The images and their picture names grow together, so one index serves both.
    if (mDots.size() <= size_t(index)) {
        mDots.resize(size_t(index) + 1);
        mDotPictures.resize(size_t(index) + 1);
    }
    if (!mDots[size_t(index)])
        mDots[size_t(index)] = std::make_shared<qorUIImage>(layerMaster(), nullptr);
    // paintCurve calls this for each dot at every paint; the image is set up again only when its
    // picture changes.
    if (mDotPictures[size_t(index)] == picture)
        return;
    mDotPictures[size_t(index)] = picture;
    const qorRect r = dotRect(index);
    // The rectangle carries the size alone, at the origin; paintCurve moves the image to its dot.
    mDots[size_t(index)]->setupImage(qorViewerInstance::sResourcesFolder + "/assets/toolbar/" + picture + ".png",
                                     {0, 0, r.bottom - r.top, r.right - r.left}, 0);
    setNeedsDisplay();
}

void qorSplineEditorDialog::showEditValueDialog(bool on)
{
    // This flag is shared with the rename box: while it is set, onPaintOpenGLContext leaves the
    // curve out.
    mEditBoxUp = on;
    setObjectProperty("valueEditBox", "visible", on ? "true" : "false");
}

void qorSplineEditorDialog::showRenameDialog(bool on)
{
    mEditBoxUp = on;
    setObjectProperty("renameEditBox", "visible", on ? "true" : "false");
}

bool qorSplineEditorDialog::hasRenamedExistingProcess()
{
    // An empty original name means that no rename was started in this editor.
    if (mOriginalName.empty() || !mHost)
        return false;
    const std::optional<std::string> name = mHost->currentProcessName();
    // Compares with the name as it is now: a process renamed and then given its first name again
    // does not count as renamed.
    return name && *name != mOriginalName;
}

void qorSplineEditorDialog::setDocked(bool on)
{
    mDocked = on;
    // A docked dialog cannot be dragged about as a whole.
    mMovesAsWhole = !on;
    if (mHost)
        mHost->refreshDockedStatus();
}

// Corrects one side per call, in the order left, right, top, bottom; a dialog that is out at a
// corner needs a second paint. When nothing is out, the position returned is the present one.
bool qorSplineEditorDialog::viewportCorrection(const qorRect& d, const qorRect& v, qorVector2& to)
{
    to = {float(d.left), float(d.top)};
    // The new place lies a pixel or two inside the view: a left edge at -10 in a view that starts
    // at 0 moves to 1, and the next call finds that side in order.
    if (d.left < v.left)
        to.x = float(v.left + 1);
    else if (d.right > v.right)
        to.x = float(v.right - 2 - (d.right - d.left));
    else if (d.top < v.top)
        to.y = float(v.top + 2);
    else if (d.bottom > v.bottom)
        to.y = float(v.bottom - 2 - (d.bottom - d.top));
    else
        return false;
    return true;
}

std::string qorSplineEditorDialog::valueReadout(float value, bool rgbUnits)
{
    // From 0 to 100 onto 0 to 255. With 0.49 added before the cut, an exact half goes down: 100
    // gives 255, 50 gives 127.
    if (rgbUnits)
        return std::to_string(int(value * 2.55f + 0.49f));
    return uiUtils::float2String(value, 1);
}

std::string qorSplineEditorDialog::percentReadout(float percent, bool rgbUnits)
{
    if (rgbUnits)
        return std::to_string(int(percent * 2.55f + 0.49f));
    std::ostringstream out;
    // The stream writes no trailing zeros: 25 reads "25%", 12.5 reads "12.5%".
    out << percent;
    return out.str() + "%";
}

namespace {

// The process inks: the key the curves are stored under and the name the rows show.
struct ProcessInk {
    const char* key;
    const char* name;
};
constexpr ProcessInk kProcessInks[] = {{"C", "Cyan"}, {"M", "Magenta"}, {"Y", "Yellow"}, {"K", "Black"}};

} // namespace

std::string qorSplineEditorDialog::processInkNameOf(const std::string& key)
{
    for (const ProcessInk& ink : kProcessInks)
        if (key == ink.key)
            return ink.name;
    // Any other key is its own name, as for a spot colour.
    return key;
}

std::string qorSplineEditorDialog::channelKeyOf(const std::string& text)
{
    // The way back from processInkNameOf: "C" gives "Cyan", and "Cyan" gives "C" again. The ink
    // names are compared untranslated, the two group rows below in the user's language.
    for (const ProcessInk& ink : kProcessInks)
        if (text == ink.name)
            return ink.key;
    if (text == ApplicationServices::translate("All channels"))
        return "All";
    if (text == ApplicationServices::translate("Spot Colors"))
        return "Spots";
    return text;
}

void qorSplineEditorDialog::onPaintOpenGLContext()
{
    if (!isVisible())
        return;
    // A visible dialog that is not docked gets docked here, before its place is checked.
    if (!mDocked)
        setDocked(true);
    qorVector2 to;
    // Done before the base class paints, so that this paint already shows the dialog in its
    // corrected place.
    if (viewportCorrection(getRect(), viewport().mViewport, to)) {
        ++mViewportCorrections;
        setPos(qorTransformVector(to.x, to.y, false, false, mLayerMaster), true);
    }
    qorUIGroupDialog::onPaintOpenGLContext();
    // Painted after the group, and so on top of it; an open edit box would be covered.
    if (!mEditBoxUp)
        paintCurve();
}

std::string qorSplineEditorDialog::dotPicture(int index, int shown, bool& modified) const
{
    const size_t i = size_t(index);
    if (index < 0 || i >= mValues.size() || i >= mPercents.size())
        return "signoffsComplete";
    // An empty reference list means that there is nothing to compare with, while a dot beyond the
    // end of a shorter one counts as different. Values 0, 50, 100 against 0, 40, 100 differ at
    // index 1 alone.
    const bool differs = (!mRefValues.empty() && (i >= mRefValues.size() || mRefValues[i] != mValues[i])) ||
                         (!mRefPercents.empty() && (i >= mRefPercents.size() || mRefPercents[i] != mPercents[i]));
    // The dot under the mouse keeps its own picture, but its difference must still count for the
    // channel's mark.
    if (index == shown) {
        modified = modified || differs;
        return "signoffsPending";
    }
    // Dots of the common curve get no mark, since the others are measured against it.
    if (mChannelName == "All" || !differs)
        return "signoffsComplete";
    modified = true;
    return "colorMarkBlue";
}

void qorSplineEditorDialog::paintCurve()
{
    computePlotGeometry();
    // The dot under the mouse goes before the one being dragged.
    const int shown = mHoverDot >= 0 ? mHoverDot : mDragDot;
    const bool readouts = shown >= 0 && size_t(shown) < mValues.size() && size_t(shown) < mPercents.size();
    setObjectProperty("leftInfo", "visible", readouts ? "true" : "false");
    setObjectProperty("leftPercent", "visible", readouts ? "true" : "false");
    qorViewport& view = viewport();
    if (readouts) {
        if (auto box = findUIObjectRect("leftInfo"))
            if (auto text = box->findTextField("leftInfoText"))
                text->setText(valueReadout(mValues[size_t(shown)], mRGBUnits));
        if (auto box = findUIObjectRect("leftPercent"))
            if (auto text = box->findTextField("leftPercentText"))
                text->setText(percentReadout(mPercents[size_t(shown)], mRGBUnits));
        const qorVector2 from = getDotPos(shown);
        // The line from the dot ends near the plot's lower right corner, 15 in and 10 up at scale
        // 1.
        const qorVector2 corner{mPlotLeft + mPlotWidth - scaled(15), mPlotBottom - scaled(10)};
        paintSegment(view, {from.x, from.y + 1}, {corner.x, corner.y + 1}, 1, {0, 0, 0, 0.5f});
        paintSegment(view, from, corner, 1, {0.3f, 0.3f, 0.3f, 0});
    }
    // Written with i + 1 so that an empty curve does not wrap below zero. The segments come before
    // the dots, which then lie on top of their ends.
    for (size_t i = 0; i + 1 < mValues.size() && i + 1 < mPercents.size(); ++i) {
        const qorVector2 a = getDotPos(int(i)), b = getDotPos(int(i + 1));
        // The darker line one pixel lower is a shadow, so it goes first.
        paintSegment(view, {a.x, a.y + 1}, {b.x, b.y + 1}, 2, {0.3f, 0.3f, 0.3f, 0.5f});
        paintSegment(view, a, b, 2, {1, 1, 1, 1});
    }
    // Gathered over all dots by dotPicture, then used once below for the channel's row and reset
    // button.
    bool modified = false;
    for (size_t i = 0; i < mValues.size() && i < mPercents.size(); ++i) {
        // Must come before the access to mDots, as it makes the entry for this index when there is
        // none.
        setDotImage(int(i), dotPicture(int(i), shown, modified));
        const auto& dot = mDots[i];
        if (dot && dot->widget()) {
            const qorRect r = dotRect(int(i));
            dot->mDrawRect = r;
            dot->widget()->setRect(r, false, false);
            dot->widget()->mOwnViewport = view;
            dot->widget()->setPos(qorTransformVector(float(r.left), float(r.top), false, false, mLayerMaster), false);
            dot->widget()->onPaintOpenGLContext();
        }
    }
    flexoChannelModified(mChannelName, modified);
}

bool qorSplineEditorDialog::mouseMoved(const qorTransformVector& point)
{
    // While the dialog is being moved, the mouse may run ahead of it, so points outside are still
    // taken.
    if (!mMoving && !inside(getRect(), point.mPoint))
        return false;
    // Updated during a drag as well, so the readouts follow the mouse.
    mHoverDot = dotAt(point);
    if (hasObjectDrag())
        return onDrag(point);
    return qorUIGroupDialog::mouseMoved(point);
}

bool qorSplineEditorDialog::mousePressed(bool pressed, const qorTransformVector& point)
{
    if (!inside(getRect(), point.mPoint))
        return false;
    // Its result is not used: any press or release inside the dialog counts as handled.
    onClick(point, pressed);
    qorUIGroupDialog::mousePressed(pressed, point);
    return true;
}

bool qorSplineEditorDialog::onClick(const qorTransformVector& point, bool pressed)
{
    if (!pressed) {
        mDragDot = -1;
        // The end of a drag. The curve goes to the process in either case; mAutoApply decides
        // whether the picture is rendered with it.
        if (mCurveChanged)
            applyChanges(mAutoApply);
        return false;
    }
    // The dialog may have moved since the last paint, and the hit test needs the present geometry.
    computePlotGeometry();
    mDragDot = dotAt(point);
    if (mDragDot < 0)
        return false;
    const qorVector2 centre = getDotPos(mDragDot);
    // Keeps the dot from jumping to the pointer: a dot at 100, 50 grabbed at 103, 48 has the
    // offset -3, 2, which onDrag adds to each later point.
    mGrabOffset = {centre.x - point.mPoint.x, centre.y - point.mPoint.y};
    const int64_t now = ApplicationServices::millisecondTime();
    // A second press on a dot within 299 ms opens the value box through a delayed action. The drag
    // is given up, so that the mouse does not shift the dot meanwhile.
    if (std::llabs(now - mLastClickTime) <= 299) {
        if (auto master = layerMaster())
            master->addDelayedAction("editFlexoProcessPercentageStart(" + std::to_string(mDragDot) + ")");
        mDragDot = -1;
    }
    mLastClickTime = now;
    return false;
}

bool qorSplineEditorDialog::onDrag(const qorTransformVector& point)
{
    if (mDragDot == -1)
        return false;
    const size_t n = std::min(mValues.size(), mPercents.size());
    // The curve may have become shorter since the press, for instance with another channel shown.
    if (size_t(mDragDot) >= n) {
        mDragDot = -1;
        return false;
    }
    const size_t i = size_t(mDragDot);
    const float y = std::clamp(point.mPoint.y + mGrabOffset.y, mPlotBottom - mPlotHeight, mPlotBottom);
    // Only a real curve has free percentages; the dots of the others move up and down alone.
    if (mRealCurve && mPlotWidth > 0) {
        const float x = std::clamp(point.mPoint.x + mGrabOffset.x, mPlotLeft, mPlotLeft + mPlotWidth);
        float percent = float(int((x - mPlotLeft) * 100 / mPlotWidth));
        // The percentages must keep rising from dot to dot. Between neighbours at 20 and 40, a
        // drag to 15 gives 21 and one to 45 gives 39.
        if (i > 0 && percent <= mPercents[i - 1])
            percent = mPercents[i - 1] + 1;
        if (i + 1 < n && percent >= mPercents[i + 1])
            percent = mPercents[i + 1] - 1;
        mPercents[i] = percent;
    }
    // Whole values, with an exact half going down: 75 above the bottom of a plot 200 high is 37.5
    // and gives 37.
    if (mPlotHeight > 0)
        mValues[i] = float(int((mPlotBottom - y) * 100 / mPlotHeight + 0.49f));
    // The change is only noted here; onClick hands the curve over when the button is released, not
    // at every step of the drag.
    mCurveChanged = true;
    setNeedsDisplay();
    return true;
}

std::shared_ptr<qorUIGroup> createSplineEditorDialog(std::shared_ptr<qorLayerMaster> master)
{
    return std::make_shared<qorSplineEditorDialog>(master);
}
