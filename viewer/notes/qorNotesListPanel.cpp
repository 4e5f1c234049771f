// The notes panel's column of rows: the rows area under its header, the layout that stacks
// the rows, painting with the scroll offset, the mouse, the selection of a note's thread
// with its markup, the end of all editing, the scrolling of a row into view and of the
// image to a note's markup; the header and note bar groups and the three factories.
#include "viewer/notes/qorNotesPanel.h"

#include "qor_overdraw/qorMasterLayer.h"
#include "qor_overdraw/qorAnnotationsLayer.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qorUIScrollBar.h"
#include "qor_overdraw/qorUITerm.h"
#include "qor_overdraw/qor_uirender.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_viewer/QORImageViewGL.h"
#include "server/qorProofImage.h"
#include "viewer/core/qorViewer.h"
#include "viewer/core/qorImg.h"

#include <algorithm>
#include <cmath>

namespace {

// The markup layer of the image item the panel was made for; null when the item, its
// layer master or its layer is gone.
std::shared_ptr<qorLayerMaster> masterOf(const std::weak_ptr<qorImg>& item)
{
    auto img = item.lock();
    return img ? img->mLayerMaster.lock() : nullptr;
}

} // namespace

// The plain decimal text of the value; no scaling is applied here.
std::string getY(int32_t value) { return std::to_string(value); }

// ---- construction ----

qorNotesListPanel::qorNotesListPanel(const std::shared_ptr<qorLayerMaster>& master) : qorListPanel(master)
{
    // The last row can scroll a little above the bottom of the view.
    mExtraScrollLength = 100;
}

// The call is qualified because virtual dispatch in a destructor would not reach a derived
// override anyway; this makes the intended one explicit.
qorNotesListPanel::~qorNotesListPanel() { qorNotesListPanel::term(); }

void qorNotesListPanel::term()
{
    // The measuring rows are never put in mObjects, so the base term() would not reach them and
    // they are ended here.
    for (auto& measurer : mMeasuringRows)
        termParts(measurer);
    mSlots.clear();
    mWaitingRows = 0;
    qorPanel::term();
}

// ---- rows ----

std::vector<std::shared_ptr<qorNoteItem>> qorNotesListPanel::noteItems() const
{
    // Asking for the whole list gives up the laziness: each slot still waiting is built, in list
    // order, and the slots are dropped. Code that can do with the rows already made calls
    // builtNoteItems instead.
    if (hasWaitingRows()) {
        for (auto& slot : mSlots)
            const_cast<qorNotesListPanel*>(this)->buildRow(slot);
        mSlots.clear();
    }
    return builtNoteItems();
}

std::vector<std::shared_ptr<qorNoteItem>> qorNotesListPanel::builtNoteItems() const
{
    return objectsOfType<qorNoteItem>("noteItem");
}

// Builds at most the one row asked for, so looking up a note does not turn the whole list into
// real rows. Null when no row carries the id.
std::shared_ptr<qorNoteItem> qorNotesListPanel::getNoteItemForID(int32_t id) const
{
    if (hasWaitingRows()) {
        for (auto& slot : mSlots) {
            // Once a row is built its own mProofNote counts; the slot's note is what setRows found
            // and serves while the row waits.
            const auto& note = slot.row ? slot.row->mProofNote : slot.note;
            if (note && note->NoteID == id)
                return const_cast<qorNotesListPanel*>(this)->buildRow(slot);
        }
        return nullptr;
    }
    for (auto& row : noteItems())
        if (row->mProofNote && row->mProofNote->NoteID == id)
            return row;
    return nullptr;
}

std::shared_ptr<qorAnnotationsLayer> qorNotesListPanel::markups() const
{
    auto img = mImageItem.lock();
    auto master = img ? img->mLayerMaster.lock() : nullptr;
    return master ? master->findAnnotations() : nullptr;
}

// Answers from the slot while rows wait, so the note can be read without the cost of building its
// row.
std::shared_ptr<qorProofNote> qorNotesListPanel::noteOfRow(int32_t id) const
{
    if (hasWaitingRows()) {
        for (auto& slot : mSlots) {
            const auto& note = slot.row ? slot.row->mProofNote : slot.note;
            if (note && note->NoteID == id)
                return note;
        }
        return nullptr;
    }
    auto row = getNoteItemForID(id);
    return row ? row->mProofNote : nullptr;
}

// Replies come in list order. A waiting reply is built because callers change its state or remove
// it; one that cannot be built is left out.
std::vector<std::shared_ptr<qorNoteItem>> qorNotesListPanel::getNoteItemRepliesForID(int32_t id) const
{
    std::vector<std::shared_ptr<qorNoteItem>> replies;
    if (hasWaitingRows()) {
        for (auto& slot : mSlots) {
            const auto& note = slot.row ? slot.row->mProofNote : slot.note;
            if (note && note->ParentNoteID == id)
                if (auto row = const_cast<qorNotesListPanel*>(this)->buildRow(slot))
                    replies.push_back(row);
        }
        return replies;
    }
    for (auto& row : noteItems())
        if (row->mProofNote && row->mProofNote->ParentNoteID == id)
            replies.push_back(row);
    return replies;
}

// Waiting rows count too, and nothing is built to count them. Without waiting rows the objects are
// filtered by type, since mObjects may hold things other than note rows.
size_t qorNotesListPanel::rowCount() const
{
    if (hasWaitingRows())
        return mSlots.size();
    size_t count = 0;
    for (const auto& object : mObjects)
        if (object && object->mType == "noteItem")
            ++count;
    return count;
}

size_t qorNotesListPanel::builtRowCount() const { return hasWaitingRows() ? mSlots.size() - mWaitingRows : rowCount(); }

// ---- waiting rows ----

void qorNotesListPanel::setRows(std::vector<std::pair<std::string, qorNoteRowRecipe>> rows)
{
    // The list order the rows take when added one by one: each note before those already
    // listed, each reply under its note and the replies already there; a reply whose note
    // is not listed has nowhere to go.
    std::vector<RowSlot> slots(rows.size());
    // Holds indices into slots, so inserting in the middle moves numbers and not whole slots.
    // Notes 10 and 11, then reply 12 to note 10, then note 13 go through 10; 11, 10; 11, 10, 12;
    // and end as 13, 11, 10, 12.
    std::vector<size_t> order;
    order.reserve(rows.size());
    for (size_t k = 0; k < rows.size(); ++k) {
        RowSlot& slot = slots[k];
        slot.objectId = std::move(rows[k].first);
        slot.recipe = std::move(rows[k].second);
        // A recipe whose note is not found keeps a null note and is placed like a top note, at the
        // front.
        slot.note = mProofImage ? mProofImage->getProofNoteForID(slot.recipe.noteId) : nullptr;
        size_t position = 0;
        if (slot.note && slot.note->ParentNoteID != -1) {
            const int32_t parent = slot.note->ParentNoteID;
            const auto noteAt = [&](size_t at) { return slots[order[at]].note.get(); };
            size_t at = 0;
            while (at < order.size() && !(noteAt(at) && noteAt(at)->NoteID == parent))
                ++at;
            // The index never enters the order, so this slot is left behind when mSlots is filled
            // below.
            if (at == order.size())
                continue;
            ++at;
            // Steps over the replies already under the note, so replies keep the order in which
            // they were given.
            while (at < order.size() && noteAt(at) && noteAt(at)->ParentNoteID == parent)
                ++at;
            position = at;
        }
        order.insert(order.begin() + static_cast<std::ptrdiff_t>(position), k);
    }
    mSlots.clear();
    mSlots.reserve(order.size());
    for (size_t k : order)
        mSlots.push_back(std::move(slots[k]));
    // Set before buildEnds, because buildRow lowers this count for each row it makes.
    mWaitingRows = mSlots.size();
    buildEnds();
}

// Keeps the first and last rows real while those between may wait: centerScrollOnNote takes the
// front and back of the built rows as the two ends of the whole list. With a single slot the
// second call just returns the row made by the first.
void qorNotesListPanel::buildEnds()
{
    if (!hasWaitingRows() || mSlots.empty())
        return;
    buildRow(mSlots.front());
    buildRow(mSlots.back());
}

// Turns a waiting slot into a real row in the state that earlier layouts, scrolling and the end of
// editing would have given it. The slot must be an element of mSlots, as the search for the next
// built row walks on from its address. On failure it returns null and the slot goes on waiting.
std::shared_ptr<qorNoteItem> qorNotesListPanel::buildRow(RowSlot& slot)
{
    if (slot.row)
        return slot.row;
    auto layer = masterUILayer(*this);
    if (!layer)
        return nullptr;
    auto row = std::dynamic_pointer_cast<qorNoteItem>(
        layer->createUIObjectFromXml("noteItem", slot.objectId, describeNoteRow(slot.recipe), nullptr, true));
    if (!row)
        return nullptr;
    row->mNeedsAlignment = true;
    row->mAutomaticHorizontalAlignment = false;
    row->mPanel = std::static_pointer_cast<qorNotesListPanel>(shared_from_this());
    // Hides the DONE control and, through enableDone, shows Reply in its place.
    row->enableDone(false);
    if (mProofImage)
        row->mProofNote = mProofImage->getProofNoteForID(row->mNoteID);
    // Before the next built row of the list.
    size_t position = mObjects.size();
    // mObjects must keep the order of the slots although rows are built in any order. With A and D
    // built and B and C waiting, building B finds D at index 1 and inserts there, giving A, B, D.
    // With no built row after it, the row goes to the end.
    for (RowSlot* next = &slot + 1; next < mSlots.data() + mSlots.size(); ++next)
        if (next->row) {
            position = static_cast<size_t>(std::find(mObjects.begin(), mObjects.end(), next->row) - mObjects.begin());
            break;
        }
    // The base version is called on purpose: this class's addObjectRef would first build all the
    // waiting rows and then choose a position itself.
    qorUIGroup::addObjectRef(row, layer, static_cast<int>(position));
    row->setOpacity(truncInt(mOpacity));
    // Where the layouts have put it so far, as they put the built rows.
    if (slot.measured) {
        // First the geometry at the time of measuring, with the height from before it, so that the
        // text field gets the same box its lines were counted in. The current geometry follows
        // below.
        row->mBox.mParentRect = slot.measuredParent;
        row->mBox.mY = slot.measuredY;
        row->mBox.mH = slot.measuredHeight;
        if (slot.measuredOffset != 0)
            row->setOffsetY(-slot.measuredOffset);
        row->mBox.update(false);
        if (auto field = row->getTextField()) {
            qorRect r = row->getRectWithBar();
            field->updateBox(r, false);
        }
    }
    // The result of the latest layout, which may be newer than the measuring if rows above have
    // since changed height.
    row->mBox.mParentRect = slot.parentRect;
    if (!slot.y.empty())
        row->mBox.mY = slot.y;
    row->mBox.mH = slot.height;
    row->mLinesCount = slot.lines;
    row->mBox.update(false);
    // The measured offset is tested as well because it was applied above: a row measured at 120 in
    // a list now back at 0 needs its offset set to 0 again.
    if (mVerticalScrollPosition != 0 || slot.measuredOffset != 0)
        row->setOffsetY(-mVerticalScrollPosition);
    // The call also hooks up the text element's height report, not just the colour.
    if (mRowsUnedited)
        row->setTextFieldsColor(kNoteWhite);
    // The row and the count change together, and only here, after the last step that can fail.
    slot.row = row;
    --mWaitingRows;
    return row;
}

// One hidden row per kind, made on first need and reused for each waiting slot of that kind. If it
// cannot be made, nothing is stored and the next call tries again.
std::shared_ptr<qorNoteItem> qorNotesListPanel::measuringRow(const RowSlot& slot)
{
    // Four kinds, two bits: a reply with effects is 2 + 1 = 3, a plain note is 0. The reference
    // lets the assignment at the end fill the array entry.
    auto& measurer = mMeasuringRows[(slot.recipe.reply ? 2 : 0) + (slot.recipe.effects ? 1 : 0)];
    if (measurer)
        return measurer;
    auto layer = masterUILayer(*this);
    if (!layer)
        return nullptr;
    // A row of the same kind, never listed: the text field's room depends on the kind only.
    auto row = std::dynamic_pointer_cast<qorNoteItem>(layer->createEmptyUIObjectFromType("noteItem"));
    if (!row || !row->init())
        return nullptr;
    row->setDefinition(describeNoteRow(slot.recipe));
    // Ties the row to the panel without listing it in mObjects; the link is weak, so panel and row
    // do not keep each other alive.
    row->mGroup = weak_from_this();
    measurer = row;
    return measurer;
}

// Lays out a row that does not exist yet: the shared measuring row is moved to the slot's place,
// given its text when a new measure is due, and its rectangle is read back. All results go into
// the slot, as the next slot reuses the same measuring row.
void qorNotesListPanel::layOutWaitingRow(RowSlot& slot, const qorRect& parent, int32_t y, bool remeasure, qorRect& rect)
{
    slot.parentRect = parent;
    // Layout runs in screen units while a box takes unscaled text values, hence the reverse
    // scaling.
    slot.y = std::to_string(uiScaler::reverseScaleValue(y));
    auto m = measuringRow(slot);
    // The empty rectangle makes stackRows advance by the gap alone.
    if (!m) {
        rect = {};
        return;
    }
    m->mBox.mParentRect = parent;
    m->mBox.mY = slot.y;
    m->mBox.mH = slot.height;
    if (m->getOffsetY() != -mVerticalScrollPosition)
        m->setOffsetY(-mVerticalScrollPosition);
    m->mBox.update(false);
    if (remeasure) {
        // Records the inputs of this measuring, including the old height, before they are
        // replaced; buildRow replays them.
        slot.measured = true;
        slot.measuredParent = parent;
        slot.measuredY = slot.y;
        slot.measuredHeight = slot.height;
        slot.measuredOffset = mVerticalScrollPosition;
        if (auto field = m->getTextField()) {
            // The field still has the text of the slot measured before. The Unicode flag is
            // derived from the text, so the two are set together.
            field->mText = slot.recipe.text;
            field->mUnicode = qorUITextField::check4Unicode(field->mText);
        }
        // Counting needs the box updated above, as the lines depend on the width. The count is at
        // least 2, and the height has a floor: with a line height of 18, three lines give 54,
        // raised to 70, plus 30 is 100; five lines give 90 + 30 = 120.
        slot.lines = m->calculateTextLinesCount();
        slot.height = qorNoteItem::rowHeightFor(slot.lines);
        m->mBox.mH = slot.height;
        m->mBox.update(false);
    }
    // Read after the last box update so that it has the new height.
    rect = m->getRectWithBar();
    slot.top = rect.top;
    slot.bottom = rect.bottom;
    // Top and bottom hold for this scroll offset; with it kept, later scrolling can be allowed for
    // without another layout.
    slot.offsetAtLayout = mVerticalScrollPosition;
}

// Builds the waiting rows in view and up to one view height above and below it, so a scroll meets
// finished rows.
void qorNotesListPanel::buildShownRows()
{
    if (!hasWaitingRows())
        return;
    const qorRect view = getRect();
    const double margin = view.bottom - view.top;
    for (auto& slot : mSlots) {
        if (slot.row)
            continue;
        // A slot laid out at offset 0 with its top at 500 has shift -300 once the list is scrolled
        // by 300, and so is now at 200.
        const double shift = slot.offsetAtLayout - mVerticalScrollPosition;
        if (slot.bottom + shift >= view.top - margin && slot.top + shift <= view.bottom + margin)
            buildRow(slot);
    }
}

// A waiting row is not among the objects the mouse is passed to, so the one under the point has to
// be built before the event is handed on.
void qorNotesListPanel::buildRowsAt(const qorTransformVector& point)
{
    if (!hasWaitingRows())
        return;
    const double y = viewPointOf(point).y;
    for (auto& slot : mSlots) {
        if (slot.row)
            continue;
        const double shift = slot.offsetAtLayout - mVerticalScrollPosition;
        // The 12 is the gap stackRows leaves between rows. A point in the gap, say 206 between
        // rows ending at 200 and starting at 212, builds both neighbours.
        if (slot.top + shift - 12 <= y && y <= slot.bottom + shift + 12)
            buildRow(slot);
    }
}

// Expects a built row: a null pointer would match the first slot still waiting. The waiting count
// stays, since a built slot is no longer in it. Erasing moves the later slots, so references to
// them do not survive the call.
void qorNotesListPanel::forgetSlotOf(const std::shared_ptr<qorNoteItem>& row)
{
    for (auto it = mSlots.begin(); it != mSlots.end(); ++it)
        if (it->row == row) {
            mSlots.erase(it);
            return;
        }
}

std::shared_ptr<qorNoteItem> qorNotesListPanel::getEditedNote() const
{
    return mEditedNoteID == -1 ? nullptr : getNoteItemForID(mEditedNoteID);
}

void qorNotesListPanel::addObjectRef(const std::shared_ptr<qorUIObject>& object,
                                     const std::shared_ptr<qorUIObjectsLayer>& layer, int /*index*/)
{
    // An object already listed is ignored, so adding twice does no harm.
    if (!object || std::find(mObjects.begin(), mObjects.end(), object) != mObjects.end())
        return;
    auto row = std::dynamic_pointer_cast<qorNoteItem>(object);
    if (!row) {
        qorUIGroup::addObjectRef(object, layer, -1);
        return;
    }
    // A row added to a list whose rows still wait finds its place among all of them.
    if (hasWaitingRows())
        noteItems();
    row->mPanel = std::static_pointer_cast<qorNotesListPanel>(shared_from_this());
    row->enableDone(false);
    // The note must be known before the position is chosen, because its parent decides where the
    // row goes.
    if (mProofImage)
        row->mProofNote = mProofImage->getProofNoteForID(row->mNoteID);
    // A top note goes in front of the list. A reply goes after its note's last reply: with note 5,
    // two replies to it and note 4 listed, a new reply to 5 gets index 3.
    int position = 0;
    if (row->mProofNote && row->mProofNote->ParentNoteID != -1) {
        const int32_t parent = row->mProofNote->ParentNoteID;
        const auto isRowOf = [](const std::shared_ptr<qorUIObject>& o, auto test) {
            // The type test comes first, as it is what allows the static cast below.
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

// Removes a note's row together with its replies. A waiting row is built first, so all of them
// leave by the same path.
void qorNotesListPanel::deleteNoteItem(int32_t id)
{
    auto row = getNoteItemForID(id);
    if (!row)
        return;
    // A removed row is ended too: its text element holds it, and it would never go.
    for (auto& reply : getNoteItemRepliesForID(id)) {
        // The replies come as a list of their own, so taking them out of mObjects does not disturb
        // the loop.
        removeObjectRef(reply);
        forgetSlotOf(reply);
        reply->term();
    }
    removeObjectRef(row);
    forgetSlotOf(row);
    row->term();
    // The row removed may have been the first or last, leaving a waiting slot at that end.
    buildEnds();
}

bool qorNotesListPanel::checkDocking(const qorTransformVector& point)
{
    // A panel dragged while a note is edited stays where it is.
    if (mEditedNoteID != -1 && getEditedNote())
        return false;
    // An edited id without a row does not hold the panel; docking is then checked as usual.
    return qorUIGroup::checkDocking(point);
}

// ---- layout and painting ----

bool qorNotesListPanel::rowsCanBeLaidOut()
{
    // Raised even when there is no viewer, so the scroll bars are still due when layout becomes
    // possible.
    mScrollBarsPending = true;
    return viewer() != nullptr;
}

// Places the rows from top to bottom, real and waiting ones by the same rule, so building a row
// later does not shift the list. Rows 100 and 130 high start at 2 and 114, and the next one at
// 256.
void qorNotesListPanel::stackRows(const qorRect& parent)
{
    const auto layOut = [&](qorNoteItem& row, int32_t y, qorRect& r) {
        // A row that cannot be placed is skipped and takes up no space.
        if (!placeRow(row, parent, std::to_string(uiScaler::reverseScaleValue(y))))
            return false;
        // A row in editing keeps the lines it has (its input may be up), unless it was never
        // measured: the note kept open in a panel built anew is in editing from the start.
        if (mRemeasureRows && (!row.mEditing || row.mLinesCount == 0)) {
            // resizeAndSetDirty computes the height from mLinesCount, so the count has to be fresh
            // first.
            row.mLinesCount = row.calculateTextLinesCount();
            row.resizeAndSetDirty();
        }
        r = row.getRectWithBar();
        return true;
    };
    int32_t y = 2;
    // While rows wait the loop runs over the slots, because noteItems() would build every one of
    // them.
    if (hasWaitingRows()) {
        for (auto& slot : mSlots) {
            qorRect r;
            if (slot.row) {
                if (!layOut(*slot.row, y, r))
                    continue;
            } else {
                layOutWaitingRow(slot, parent, y, mRemeasureRows, r);
            }
            y = truncInt(y + (r.bottom - r.top) + 12);
        }
    } else {
        for (auto& row : noteItems()) {
            qorRect r;
            if (!layOut(*row, y, r))
                continue;
            y = truncInt(y + (r.bottom - r.top) + 12);
        }
    }
}

void qorNotesListPanel::rowsStacked()
{
    // Remeasuring a row marks the layout pending again; with the flag down, the pass that follows
    // reuses the heights found.
    mRemeasureRows = false;
    // Centring waits until here because it reads row rectangles, which are right only after
    // stacking. The request is dropped even if the note has no row.
    if (mNoteToCenter != 0) {
        if (auto row = getNoteItemForID(mNoteToCenter))
            centerScrollOnNote(row);
        mNoteToCenter = 0;
    }
}

// ---- mouse ----

void qorNotesListPanel::pressOnEmptyRows()
{
    // Drawing is suspended before the selections go, the same order as in selectNoteWithID;
    // clearing also ends editing and saves changed notes.
    dismissLastToggledNote();
    clearSelections();
}

bool qorNotesListPanel::mouseMoved(const qorTransformVector& point)
{
    // Header and rows each get the move, whatever the other answers, so the results are collected
    // first and joined at the end. A point inside the panel counts as handled even when no object
    // took it.
    const bool header = mHeader && mHeader->mouseMoved(point);
    buildRowsAt(point);
    const bool group = qorUIGroup::mouseMoved(point);
    return header || group || insideRect(getRect(), viewPointOf(point));
}

bool qorNotesListPanel::mouseRightPressed(bool pressed, const qorTransformVector& point)
{
    // As for a move, a row still waiting has to exist before it can receive the press.
    buildRowsAt(point);
    return qorUIGroup::mouseRightPressed(pressed, point);
}

// ---- selection and editing ----

void qorNotesListPanel::selectNoteWithID(int32_t id, bool center)
{
    auto master = masterOf(mImageItem);
    if (!master)
        return;
    auto markups = master->findAnnotations();
    auto row = getNoteItemForID(id);
    // A row being edited keeps its state; going on would clear the selections and so end its
    // editing.
    if (!row || row->mEditing)
        return;
    dismissLastToggledNote();
    // Selecting the selected note again takes the selection away. A reply has mSelectedReply
    // instead, so choosing it again selects its thread anew.
    if (row->mSelected) {
        clearSelections();
        return;
    }
    clearSelections();
    if (!markups || !row->mProofNote)
        return;
    // The selection belongs to the thread: choosing reply 12 of note 10 selects row 10, marks its
    // replies and selects markup 10.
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

// Drops the selection and saves on the way, since disableEdit sends a changed note. Waiting rows
// are passed over: a row not built can be neither selected nor changed.
void qorNotesListPanel::clearSelections()
{
    if (auto master = masterOf(mImageItem)) {
        for (auto& row : builtNoteItems()) {
            if (row->mSelected || row->mSelectedReply) {
                // Editing ends first because disableEdit colours the row by its selection, still
                // set at this point; the two calls after it leave the row white.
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
    // Outside the test above, so editing is ended even when the image item is gone.
    uneditAllNotes();
}

void qorNotesListPanel::uneditAllNotes()
{
    // A waiting row is in no state to end: it takes the white of an ended row when built.
    for (auto& row : builtNoteItems())
        row->disableEdit();
    // disableEdit does nothing without a viewer, so rows built later are made white only if the
    // built ones were.
    if (auto master = layerMaster(); master && master->KXGetViewer())
        mRowsUnedited = true;
    mEditedNoteID = -1;
}

void qorNotesListPanel::dismissLastToggledNote()
{
    if (auto master = masterOf(mImageItem))
        master->suspendDrawAnnotation(true);
}

// ---- scrolling ----

void qorNotesListPanel::scrollBarFitted()
{
    // -1 means no offset is kept. The kept offset comes before the note to show, because centring
    // starts from the position it sets.
    if (mKeptScrollOffset >= 0) {
        // Taken once the rows are laid out and the bar fitted to them.
        if (mLayoutPending || mScrollBarsPending)
            return;
        // The offset becomes a share of the range: 150 of 600 puts the bar at a quarter of its
        // maximum. The clamp covers a list that is now shorter, and the tests avoid a division by
        // zero.
        auto* bar = mVerticalScrollBar.get();
        if (bar && bar->mMaximum != 0 && mVerticalScrollRange > 0)
            bar->mValue = std::clamp(static_cast<float>(mKeptScrollOffset) / static_cast<float>(mVerticalScrollRange),
                                     0.0f, 1.0f) *
                          bar->mMaximum;
        mKeptScrollOffset = -1;
        if (bar && mScrollBarOffWhenKept)
            bar->setEnable(false);
        mScrollBarOffWhenKept = false;
        // The rows take the offset in this paint; the note is looked for in the next.
        if (mNoteToShow != 0)
            setNeedsDisplay();
        return;
    }
    if (mNoteToShow == 0)
        return;
    // Scrolling under a held pointer would move the rows beneath it; the request stays until a
    // later pass.
    if (auto v = viewer(); v && v->mPointerDown)
        return;
    if (auto row = getNoteItemForID(mNoteToShow))
        centerScrollOnNote(row);
    // Cleared whether or not the row was found, so the request is tried once.
    mNoteToShow = 0;
    setNeedsDisplay();
}

// Scrolls so that the row lies near the middle of the view, by setting the bar's value. A row
// whose top and bottom are both in view is left where it is.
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
    // A row nearly as high as the view is treated as shorter, so that its beginning is shown: in a
    // view of 400, a row of 380 counts as 300 from its top.
    if (r.bottom - r.top > viewHeight - 50)
        r.bottom = r.top + viewHeight - 100;
    const auto rows = builtNoteItems();
    if (rows.empty() || !mVerticalScrollBar)
        return;
    // These move with the current scroll, as the row does; the value below uses differences, so
    // the present offset cancels out.
    const double F = rows.front()->getRectNoBar().top;
    const double L = rows.back()->getRectNoBar().bottom;
    const qorRect bar = mVerticalScrollBar->mBox.mAbsolute;
    const double h = (bar.bottom - bar.top) / 2;
    // t is the top of the wanted window and puts the row's centre 50 below the window's middle.
    // With the list from 0 to 1000, h = 200 and a row from 600 to 700, t is 400, the span 600, and
    // the bar goes to two thirds of its maximum.
    double t = r.top + (r.bottom - r.top) / 2 - h - 50;
    t = std::max(t, F);
    if (t + 2 * h > L)
        t = L - 2 * h;
    // Rows that just fill the view (or less) leave nothing to scroll: the position stays.
    const double span = (L - F) - 2 * h;
    // Written as a negation so that a NaN is turned away as well.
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
    // A left edge of -1 stands for a note with no markup rectangle; the image then stays put.
    if (b.left == -1)
        return;
    // A markup layer was found through the same item, so img cannot be null here.
    auto view = img->mView;
    if (!view)
        return;
    const float zoom = view->getZoomFactor();
    if (!(zoom > 0))
        return;
    const auto geometry = view->geometry();
    // The visible size in image units: 800 wide at zoom 2 shows 400.
    const double w = geometry.width / zoom, h = geometry.height / zoom;
    const double cx = b.left + (b.right - b.left) / 2, cy = b.top + (b.bottom - b.top) / 2;
    const double imageHeight = mProofImage ? mProofImage->height : 0;
    // The vertical position is counted from the image's bottom edge. With an image 1000 high, the
    // centre at 300 and 200 visible, it is 1000 - 400 = 600.
    view->setScrollPosition(cx - w / 2, imageHeight - (cy + h / 2));
}

// ---- header and note bar ----

qorNotesHeader::~qorNotesHeader() = default;

qorNotesBar::~qorNotesBar() = default;

// A note row asks for this box at each paint, before drawing the bar, so the bar follows its
// owner. The owner is held weakly; once it is gone the bar's own rectangle is used.
qorRect qorNotesBar::getParentBox()
{
    if (auto owner = mOwner.lock())
        return owner->getRect(false);
    return qorUIGroup::getRect();
}

// ---- factories ----

std::shared_ptr<qorUIGroup> createNotesListPanelGroup(std::shared_ptr<qorLayerMaster> master)
{
    return makePanelGroup<qorNotesListPanel>(master, [](qorNotesListPanel& panel, qorViewer& v) {
        // The image is taken once, at creation; markups, selection and centring then work on this
        // item, not on whichever is selected later.
        panel.mImageItem = v.selectedImg();
        panel.mProofImage = v.mCurrentProofImage;
    });
}

std::shared_ptr<qorUIGroup> createNotesHeaderGroup(std::shared_ptr<qorLayerMaster> master)
{
    // The header gets the panel the viewer has at this moment.
    return makePanelGroup<qorNotesHeader>(
        master, [](qorNotesHeader& header, qorViewer& v) { header.mPanel = v.getNotesPanel(); });
}

std::shared_ptr<qorUIGroup> createNotesBarGroup(std::shared_ptr<qorLayerMaster> master)
{
    // No owner is set here; until one is, getParentBox answers with the bar's own rectangle.
    return std::make_shared<qorNotesBar>(master);
}
