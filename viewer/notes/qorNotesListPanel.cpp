// The notes panel's column of rows: the rows area under its header, the layout that stacks
// the rows, painting with the scroll offset, the mouse, the selection of a note's thread
// with its markup, the end of all editing, the scrolling of a row into view and of the
// image to a note's markup; the header and note bar groups and the three factories.
#include "viewer/notes/qorNotesPanel.h"

#include "qor_overdraw/qorAnnotationsLayer.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qorUIScrollBar.h"
#include "qor_viewer/QORImageViewGL.h"
#include "server/qorProofImage.h"
#include "viewer/core/qorViewer.h"
#include "viewer/images/qorImg.h"

#include <algorithm>
#include <cmath>

namespace {

int32_t truncInt(double value) { return std::isfinite(value) ? static_cast<int32_t>(std::trunc(value)) : 0; }

// The markup layer of the image item the panel was made for; null when the item, its
// layer master or its layer is gone.
std::shared_ptr<qorLayerMaster> masterOf(const std::weak_ptr<qorImg>& item)
{
    auto img = item.lock();
    return img ? img->mLayerMaster.lock() : nullptr;
}

} // namespace

std::string getY(int32_t value) { return std::to_string(value); }

// ---- construction ----

qorNotesListPanel::qorNotesListPanel(const std::shared_ptr<qorLayerMaster>& master) : qorPanel(master)
{
    // The last row can scroll a little above the bottom of the view.
    mExtraScrollLength = 100;
}

qorNotesListPanel::~qorNotesListPanel() { qorNotesListPanel::term(); }

void qorNotesListPanel::term()
{
    if (mHeader) {
        mHeader->term();
        mHeader.reset();
    }
    qorPanel::term();
}

std::shared_ptr<qorViewer> qorNotesListPanel::viewer() const
{
    if (auto v = mViewer.lock())
        return v;
    auto master = layerMaster();
    return master ? master->KXGetViewer() : nullptr;
}

// ---- rows ----

std::vector<std::shared_ptr<qorNoteItem>> qorNotesListPanel::noteItems() const
{
    std::vector<std::shared_ptr<qorNoteItem>> rows;
    for (const auto& object : mObjects)
        if (object && object->mType == "noteItem")
            rows.push_back(std::static_pointer_cast<qorNoteItem>(object));
    return rows;
}

std::shared_ptr<qorNoteItem> qorNotesListPanel::getNoteItemForID(int32_t id) const
{
    for (auto& row : noteItems())
        if (row->mProofNote && row->mProofNote->NoteID == id)
            return row;
    return nullptr;
}

std::vector<std::shared_ptr<qorNoteItem>> qorNotesListPanel::getNoteItemRepliesForID(int32_t id) const
{
    std::vector<std::shared_ptr<qorNoteItem>> replies;
    for (auto& row : noteItems())
        if (row->mProofNote && row->mProofNote->ParentNoteID == id)
            replies.push_back(row);
    return replies;
}

std::shared_ptr<qorNoteItem> qorNotesListPanel::getEditedNote() const
{
    return mEditedNoteID == -1 ? nullptr : getNoteItemForID(mEditedNoteID);
}

void qorNotesListPanel::addObjectRef(const std::shared_ptr<qorUIObject>& object,
                                     const std::shared_ptr<qorUIObjectsLayer>& layer, int /*index*/)
{
    if (!object || std::find(mObjects.begin(), mObjects.end(), object) != mObjects.end())
        return;
    auto row = std::dynamic_pointer_cast<qorNoteItem>(object);
    if (!row) {
        qorUIGroup::addObjectRef(object, layer, -1);
        return;
    }
    row->mPanel = std::static_pointer_cast<qorNotesListPanel>(shared_from_this());
    row->enableDone(false);
    if (mProofImage)
        row->mProofNote = mProofImage->getProofNoteForID(row->mNoteID);
    int position = 0;
    if (row->mProofNote && row->mProofNote->ParentNoteID != -1) {
        const int32_t parent = row->mProofNote->ParentNoteID;
        const auto isRowOf = [](const std::shared_ptr<qorUIObject>& o, auto test) {
            if (!o || o->mType != "noteItem")
                return false;
            auto r = std::static_pointer_cast<qorNoteItem>(o);
            return r->mProofNote && test(*r->mProofNote);
        };
        size_t at = 0;
        while (at < mObjects.size() &&
               !isRowOf(mObjects[at], [&](const qorProofNote& n) { return n.NoteID == parent; }))
            ++at;
        if (at == mObjects.size())
            return; // no row of the parent: the reply has nowhere to go
        ++at;
        while (at < mObjects.size() &&
               isRowOf(mObjects[at], [&](const qorProofNote& n) { return n.ParentNoteID == parent; }))
            ++at;
        position = static_cast<int>(at);
    }
    qorUIGroup::addObjectRef(object, layer, position);
    object->setOpacity(truncInt(mOpacity));
}

void qorNotesListPanel::deleteNoteItem(int32_t id)
{
    auto row = getNoteItemForID(id);
    if (!row)
        return;
    // A removed row is ended too: its text element holds it, and it would never go.
    for (auto& reply : getNoteItemRepliesForID(id)) {
        removeObjectRef(reply);
        reply->term();
    }
    removeObjectRef(row);
    row->term();
}

void qorNotesListPanel::setOffsetX(int x)
{
    if (mHeader)
        mHeader->setOffsetX(x);
    qorUIGroup::setOffsetX(x);
}

bool qorNotesListPanel::checkDocking(const qorTransformVector& point)
{
    // A panel dragged while a note is edited stays where it is.
    if (mEditedNoteID != -1 && getEditedNote())
        return false;
    return qorUIGroup::checkDocking(point);
}

// ---- layout and painting ----

void qorNotesListPanel::onAlignObjects()
{
    mScrollBarsPending = true;
    if (!viewer())
        return;
    updateBox(viewport().mViewport, false);
    if (mHeader)
        mHeader->updateBox(qorUIGroup::getRect(), false);
    const qorRect R = getRect();
    int32_t shift = 0;
    if (mVerticalScrollBar && mVerticalScrollBar->isVisible()) {
        qorRect bar = R;
        mVerticalScrollBar->updateBox(bar, false);
        shift = 16;
    }
    int32_t y = 2;
    for (auto& row : noteItems()) {
        row->mBox.mParentRect = R;
        row->mBox.mParentRect.left += shift;
        if (!row->isVisible())
            continue;
        const std::string text = std::to_string(uiScaler::reverseScaleValue(y));
        if (row->mBox.mY != text)
            row->mBox.mY = text;
        row->mBox.update(false);
        if (mRemeasureRows && !row->mEditing) {
            row->mLinesCount = row->calculateTextLinesCount();
            row->resizeAndSetDirty();
        }
        const qorRect r = row->getRectWithBar();
        y = truncInt(y + (r.bottom - r.top) + 12);
    }
    mLayoutPending = false;
    mRemeasureRows = false;
    if (mNoteToCenter != 0) {
        if (auto row = getNoteItemForID(mNoteToCenter))
            centerScrollOnNote(row);
        mNoteToCenter = 0;
    }
    setNeedsDisplay();
}

void qorNotesListPanel::onPaintOpenGLContext()
{
    if (mOpacity == 0)
        return;
    auto v = viewer();
    if (!v)
        return;
    if (auto image = v->mCurrentProofImage; image && image->lockCheckPending) {
        image->lockCheckPending = false;
        image->wsCheckImageLocked();
    }
    if (mLayoutPending) {
        onAlignObjects();
        mLayoutPending = false;
    }
    mClipRect = getRect();
    if (mBackgroundVisible) {
        if (checkEnableScrollbar()) {
            onPaintOpenGLContext();
            return;
        }
        if (mBackground) {
            const float alpha = v->panelLocked() ? 1.0f : mOpacity / 255.0f * mColor.w;
            const qorVector4 colour{mColor.x, mColor.y, mColor.z, alpha};
            mBackground->renderBox(mClipRect, colour, colour, 0.75f * alpha, 0, static_cast<float>(mShadowSize), 7);
        }
    }
    if (mVerticalScrollBar) {
        mVerticalScrollBar->setOpacity(truncInt(mOpacity));
        mVerticalScrollBar->renderScrollBar();
        if (mVerticalScrollBar->mMaximum != 0) {
            const float p = std::clamp(mVerticalScrollBar->position(), 0.0f, 1.0f);
            const int32_t offset = truncInt(mVerticalScrollRange * p);
            if (offset != mVerticalScrollPosition) {
                mVerticalScrollPosition = offset;
                for (auto& object : mObjects)
                    object->setOffsetY(-offset);
            }
        }
    }
    for (auto& object : std::vector<std::shared_ptr<qorUIObject>>(mObjects))
        if (object && object->isVisible())
            object->onPaintOpenGLContext();
    if (mHeader)
        mHeader->onPaintOpenGLContext();
}

// ---- mouse ----

bool qorNotesListPanel::mousePressed(bool pressed, const qorTransformVector& point)
{
    if (mHeader && mHeader->mousePressed(pressed, point))
        return true;
    const bool taken = qorUIGroup::mousePressed(pressed, point);
    if (taken || !pressed)
        return taken;
    if (insideRect(getRect(), viewPointOf(point))) {
        dismissLastToggledNote();
        clearSelections();
        return true;
    }
    return false;
}

bool qorNotesListPanel::mouseMoved(const qorTransformVector& point)
{
    const bool header = mHeader && mHeader->mouseMoved(point);
    const bool group = qorUIGroup::mouseMoved(point);
    return header || group || insideRect(getRect(), viewPointOf(point));
}

// ---- selection and editing ----

void qorNotesListPanel::selectNoteWithID(int32_t id, bool center)
{
    auto master = masterOf(mImageItem);
    if (!master)
        return;
    auto markups = master->findAnnotations();
    auto row = getNoteItemForID(id);
    if (!row || row->mEditing)
        return;
    dismissLastToggledNote();
    if (row->mSelected) {
        clearSelections();
        return;
    }
    clearSelections();
    if (!markups || !row->mProofNote)
        return;
    if (row->mProofNote->ParentNoteID != -1) {
        id = row->mProofNote->ParentNoteID;
        row = getNoteItemForID(id);
        if (!row)
            return;
    }
    row->setSelected(true);
    for (auto& reply : getNoteItemRepliesForID(id))
        reply->setSelectedReply(true);
    markups->selectMarkupWithID(std::to_string(id), true, true);
    if (center)
        centerImageOnNoteWIthID(id);
}

void qorNotesListPanel::clearSelections()
{
    if (auto master = masterOf(mImageItem)) {
        for (auto& row : noteItems()) {
            if (row->mSelected || row->mSelectedReply) {
                row->disableEdit();
                row->setSelected(false);
                row->setSelectedReply(false);
            } else if (row->mChanged) {
                row->disableEdit();
            }
        }
        if (auto markups = master->findAnnotations())
            markups->unselectAllMarkups();
    }
    uneditAllNotes();
}

void qorNotesListPanel::uneditAllNotes()
{
    for (auto& row : noteItems())
        row->disableEdit();
    mEditedNoteID = -1;
}

void qorNotesListPanel::dismissLastToggledNote()
{
    if (auto master = masterOf(mImageItem))
        master->suspendDrawAnnotation(true);
}

// ---- scrolling ----

void qorNotesListPanel::centerScrollOnNote(const std::shared_ptr<qorNoteItem>& row)
{
    if (!row)
        return;
    qorRect r = row->getRectNoBar();
    const double m = r.left + (r.right - r.left) / 2;
    const qorRect V = mClipRect;
    const auto within = [&](double y) { return V.top <= y && y < V.bottom; };
    if (V.left <= m && m < V.right && within(r.top) && within(r.bottom))
        return;
    const double viewHeight = V.bottom - V.top;
    if (r.bottom - r.top > viewHeight - 50)
        r.bottom = r.top + viewHeight - 100;
    const auto rows = noteItems();
    if (rows.empty() || !mVerticalScrollBar)
        return;
    const double F = rows.front()->getRectNoBar().top;
    const double L = rows.back()->getRectNoBar().bottom;
    const qorRect bar = mVerticalScrollBar->mBox.mAbsolute;
    const double h = (bar.bottom - bar.top) / 2;
    double t = r.top + (r.bottom - r.top) / 2 - h - 50;
    t = std::max(t, F);
    if (t + 2 * h > L)
        t = L - 2 * h;
    // Rows that just fill the view (or less) leave nothing to scroll: the position stays.
    const double span = (L - F) - 2 * h;
    if (!(span > 0))
        return;
    mVerticalScrollBar->mValue = static_cast<float>((t - F) / span * mVerticalScrollBar->mMaximum);
}

void qorNotesListPanel::centerImageOnNoteWIthID(int32_t id)
{
    auto img = mImageItem.lock();
    auto master = masterOf(mImageItem);
    auto markups = master ? master->findAnnotations() : nullptr;
    if (!markups)
        return;
    const qorRect b = markups->getMarkupRectWithID(std::to_string(id));
    if (b.left == -1)
        return;
    auto view = img->mView;
    if (!view)
        return;
    const float zoom = view->getZoomFactor();
    if (!(zoom > 0))
        return;
    const auto geometry = view->geometry();
    const double w = geometry.width / zoom, h = geometry.height / zoom;
    const double cx = b.left + (b.right - b.left) / 2, cy = b.top + (b.bottom - b.top) / 2;
    const double imageHeight = mProofImage ? mProofImage->height : 0;
    view->setScrollPosition(cx - w / 2, imageHeight - (cy + h / 2));
}

// ---- header and note bar ----

qorNotesHeader::~qorNotesHeader() = default;

qorNotesBar::~qorNotesBar() = default;

qorRect qorNotesBar::getParentBox()
{
    if (auto owner = mOwner.lock())
        return owner->getRect(false);
    return qorUIGroup::getRect();
}

// ---- factories ----

std::shared_ptr<qorUIGroup> createNotesListPanelGroup(std::shared_ptr<qorLayerMaster> master)
{
    auto v = master ? master->KXGetViewer() : nullptr;
    if (!v)
        return nullptr;
    auto panel = std::make_shared<qorNotesListPanel>(master);
    panel->mImageItem = v->selectedImg();
    panel->mProofImage = v->mCurrentProofImage;
    return panel;
}

std::shared_ptr<qorUIGroup> createNotesHeaderGroup(std::shared_ptr<qorLayerMaster> master)
{
    auto v = master ? master->KXGetViewer() : nullptr;
    if (!v)
        return nullptr;
    auto header = std::make_shared<qorNotesHeader>(master);
    header->mPanel = v->getNotesPanel();
    return header;
}

std::shared_ptr<qorUIGroup> createNotesBarGroup(std::shared_ptr<qorLayerMaster> master)
{
    return std::make_shared<qorNotesBar>(master);
}
