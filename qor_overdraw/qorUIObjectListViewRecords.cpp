// The list view's records mode: a record per row and row objects only for the rows shown
// or handed out, bound to their records as the list scrolls, as a table recycles its cells.
#include "qor_overdraw/qorUIObjectListView.h"

#include "app/runtime/qorTimer.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qor_uihelpers.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_overdraw/uiBuilder.h"

#include <algorithm>
#include <cctype>

namespace {

// Rows bound beyond those the last paint showed: the rows a caller reads between two
// paints (the selected one, those of a range or a search) are bound again without
// rebinding the shown ones.
constexpr size_t kSpareRows = 16;
// What a list that has not been painted yet may bind.
constexpr size_t kUnpaintedRows = 32;

std::string lowered(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}


} // namespace

void qorUIObjectListView::setRecords(qorListRecords records, const qorListRowRecipe& shape, const std::string& oddColor)
{
    mFilteredItems.clear();
    mFilteredRecords.clear();
    mHideAllRows = true;
    discardItems();
    mPooled = true;
    mRecords = std::move(records);
    mRecordShape = shape;
    mRecordOddColor = oddColor;
    mParsedItemCount = static_cast<int32_t>(mRecords.size());
    if (mRecords.empty())
        return;
    qorMutexLocker lock(mMutex);
    // Rows of recipes come as setRows gives them, where the reading of a description ends;
    // entries as appendItemEntries adds them.
    rowsGiven(!shape.ownDescription);
}

qorListRowRecipe qorUIObjectListView::entryRowShape(const qorListItemEntry& entry)
{
    qorListRowRecipe shape;
    shape.x = "4";
    shape.width = entry.width;
    shape.height = entry.itemsHeight;
    shape.fontSize = entry.fontSize;
    shape.color = "grey";
    shape.textColor = entry.textColor;
    shape.ownDescription = true;
    shape.noTextures = uiBuilder::sDisableTextFieldTextures;
    return shape;
}

void qorUIObjectListView::addEntryRecord(const qorListItemEntry& entry)
{
    // Every entry of a list gives its rows the same size and font.
    if (mRecords.empty()) {
        mRecordShape = entryRowShape(entry);
        mRecordOddColor = "dark grey";
        mLastParent = -1;
    }
    std::string extra;
    if (!entry.image.empty())
        extra = "colorTag:grey";
    else if (!entry.colorSwatch.empty())
        extra = "swatchTag:" + entry.colorSwatch;
    // The entries of a branch follow its header: the header found for the entry before is
    // looked at first.
    const auto isHeader = [&](int32_t at) {
        return at >= 0 && mRecords[static_cast<size_t>(at)].branch &&
               mRecords.text(static_cast<size_t>(at)) == entry.parentBranch;
    };
    int32_t parent = -1;
    if (!entry.parentBranch.empty()) {
        parent = mLastParent;
        if (!isHeader(parent)) {
            // Else the nearest header of that name above, searched from the end.
            parent = static_cast<int32_t>(mRecords.size()) - 1;
            while (parent >= 0 && !isHeader(parent))
                --parent;
        }
    }
    mLastParent = parent;
    qorListRecord& record = mRecords.add(entry.text, entry.data, extra, entry.textColor);
    record.branch = entry.branch;
    record.parent = parent;
    countAddedRow();
}

size_t qorUIObjectListView::rowObjectCount() const
{
    if (!mPooled)
        return mRows.size() + mDynamicSeparations.size();
    return static_cast<size_t>(std::count_if(mPool.begin(), mPool.end(), [](const auto& row) { return !!row; }));
}

std::shared_ptr<qorUIObjectListItem> qorUIObjectListView::shownRow(size_t position)
{
    if (position >= mFilteredItems.size())
        return nullptr;
    if (mPooled && position < mFilteredRecords.size())
        return bindRecord(mFilteredRecords[position], static_cast<int>(position));
    auto row = mFilteredItems[position].lock();
    buildRow(row);
    return row;
}

void qorUIObjectListView::keepRowState(size_t slot)
{
    if (const auto& row = mPool[slot]; row && mPoolRecords[slot] < mRecords.size()) {
        qorListRecord& record = mRecords[mPoolRecords[slot]];
        record.selected = row->mSelected;
        record.collapsed = row->mBranchCollapsed;
    }
}

void qorUIObjectListView::syncBoundRows()
{
    for (size_t slot = 0; slot < mPool.size(); ++slot)
        keepRowState(slot);
}

void qorUIObjectListView::unbindSlot(size_t slot)
{
    auto& row = mPool[slot];
    if (!row)
        return;
    keepRowState(slot);
    const auto position = static_cast<size_t>(row->mIndex);
    if (row->mIndex >= 0 && position < mFilteredItems.size() && mFilteredItems[position].lock() == row)
        mFilteredItems[position].reset();
    if (mToolTipRow.lock() == row)
        mToolTipRow.reset();
    // A row someone still holds stays whole for them; it is only no longer the list's.
    if (row.use_count() == 1)
        row->term();
    else {
        std::erase_if(mReleasedRows, [](const auto& released) { return released.expired(); });
        mReleasedRows.push_back(row);
    }
    row.reset();
}

void qorUIObjectListView::releaseBoundRows()
{
    syncBoundRows();
    for (size_t slot = 0; slot < mPool.size(); ++slot)
        unbindSlot(slot);
    mPool.clear();
    mPoolRecords.clear();
    mPoolCursor = 0;
}

std::shared_ptr<qorUIObjectListItem>& qorUIObjectListView::bindRecord(uint32_t record, int position)
{
    static std::shared_ptr<qorUIObjectListItem> none;
    none.reset();
    auto master = layerMaster();
    if (!master || record >= mRecords.size())
        return none;
    // The list's box, read while the row is bound, binds no other row meanwhile.
    struct Binding {
        bool& flag;
        bool was;
        explicit Binding(bool& f) : flag(f), was(f) { flag = true; }
        ~Binding() { flag = was; }
    } binding(mBinding);
    const auto place = [&](std::shared_ptr<qorUIObjectListItem>& row) -> std::shared_ptr<qorUIObjectListItem>& {
        if (position >= 0 && static_cast<size_t>(position) < mFilteredItems.size() && row->mIndex != position)
            placeRow(row, position, rowsFrame(), mRecordsWidth);
        if (position >= 0 && static_cast<size_t>(position) < mFilteredItems.size())
            mFilteredItems[static_cast<size_t>(position)] = row;
        return row;
    };
    for (size_t slot = 0; slot < mPool.size(); ++slot)
        if (mPool[slot] && mPoolRecords[slot] == record)
            return place(mPool[slot]);

    // A free slot, else one off screen that nobody else holds, else a new slot.
    const size_t shown = mPaintedEnd > mPaintedFirst ? static_cast<size_t>(mPaintedEnd - mPaintedFirst) : 0;
    const size_t limit = std::max(shown, kUnpaintedRows) + kSpareRows;
    size_t slot = mPool.size();
    for (size_t i = 0; i < mPool.size() && slot == mPool.size(); ++i)
        if (!mPool[i])
            slot = i;
    if (slot == mPool.size() && mPool.size() >= limit)
        for (size_t n = 0; n < mPool.size(); ++n) {
            const size_t i = (mPoolCursor + n) % mPool.size();
            const auto& row = mPool[i];
            const bool onScreen = row->mIndex >= mPaintedFirst && row->mIndex < mPaintedEnd && !mHideAllRows &&
                                  row->qorUIObject::mVisible;
            if (row.use_count() == 1 && !onScreen) {
                unbindSlot(i);
                slot = i;
                mPoolCursor = (i + 1) % mPool.size();
                break;
            }
        }
    if (slot == mPool.size()) {
        mPool.emplace_back();
        mPoolRecords.push_back(record);
    }
    mPoolRecords[slot] = record;

    const qorListRecord& r = mRecords[record];
    auto recipe = std::make_unique<qorListRowRecipe>(mRecordShape);
    recipe->text = mRecords.text(record);
    recipe->data = mRecords.data(record);
    recipe->extra = mRecords.extra(record);
    recipe->textColor = mRecords.textColor(record);
    recipe->y = std::to_string(mRecordShape.height * static_cast<int32_t>(record));
    recipe->color = record % 2 == 0 ? mRecordShape.color : mRecordOddColor;
    // A row built from a recipe gets an id, as its description would; an entry's keeps none.
    if (!recipe->ownDescription)
        recipe->id = uiObjectParams::generateRandomId();

    std::shared_ptr<qorUIObjectListItem> item;
    if (recipe->ownDescription) {
        item = std::make_shared<qorUIObjectListItem>(master, nullptr);
        item->mItemHeight = recipe->height;
        item->init(nullptr);
        item->mType = "listItem";
        item->mLayer = mLayer;
    } else if (auto layer = master->findUIObjects()) {
        item = std::dynamic_pointer_cast<qorUIObjectListItem>(layer->createEmptyUIObjectFromType("listItem"));
        if (item && !item->init())
            item.reset();
    }
    if (!item)
        return none;
    item->mParent = self();
    item->setData(recipe->data);
    if (recipe->extra.starts_with("colorTag:"))
        item->mColorTag = recipe->extra.substr(9);
    item->mBranch = r.branch;
    item->mBranchCollapsed = r.collapsed;
    item->mBranchColourPending = r.branch && r.collapsed;
    if (r.parent >= 0) {
        item->mHasParentBranch = true;
        item->mParentBranch = mRecords.text(static_cast<size_t>(r.parent));
        item->mBranchHidden = mRecords[static_cast<size_t>(r.parent)].collapsed;
    }
    item->mSelected = r.selected;
    item->mBox.mParentRect = qorUIObjectListView::getRect(false);
    item->mListView = selfList();
    if (item->holdTrigger() && holdTrigger())
        item->holdTrigger()->enableTimer(true, holdTrigger()->mInterval);
    // Off until a paint shows it, as every row the paint has not reached.
    item->setVisible(false);
    item->mIndex = -1;
    if (position >= 0) {
        recipe->placedWidth = mRecordsWidth;
        item->mIndex = position;
    }
    item->mRecipe = std::move(recipe);
    buildRow(item, position >= 0);
    mPool[slot] = item;
    return place(mPool[slot]);
}

void qorUIObjectListView::layOutBoundRows()
{
    if (!mPooled)
        return;
    const qorRect frame = rowsFrame();
    const double width = frame.right - frame.left;
    if (width == mRecordsWidth)
        return;
    // The list's width changed since its rows were laid out (its scroll bar came or went
    // with the rows shown): the bound rows and those bound later take the new width.
    mRecordsWidth = width;
    for (auto& row : mPool)
        if (row && row->mIndex >= 0 && static_cast<size_t>(row->mIndex) < mFilteredItems.size() &&
            mFilteredItems[static_cast<size_t>(row->mIndex)].lock() == row)
            placeRow(row, row->mIndex, frame, width);
}

void qorUIObjectListView::buildFilteredRecords()
{
    std::string selectedData;
    if (auto selected = getItem(mSelectedIndex))
        selectedData = selected->getData();
    releaseBoundRows();
    const std::string filter = lowered(mFilter);
    mFilteredItems.clear();
    mFilteredRecords.clear();
    for (size_t i = 0; i < mRecords.size(); ++i) {
        const qorListRecord& r = mRecords[i];
        if (r.parent >= 0 && mRecords[static_cast<size_t>(r.parent)].collapsed)
            continue;
        if (!filter.empty() && lowered(mRecords.text(i)).find(filter) == std::string::npos)
            continue;
        mFilteredRecords.push_back(static_cast<uint32_t>(i));
    }
    mFilteredItems.resize(mFilteredRecords.size());
    mFilteredInOrder = true;
    const qorRect frame = rowsFrame();
    mRecordsWidth = frame.right - frame.left;
    mNeedsFilter = false;
    mHideAllRows = true;
    // The first shown row gives the height of every row: the list's extent needs it built.
    if (!mFilteredRecords.empty())
        shownRow(0);
    if (!selectedData.empty())
        selectItemByData(selectedData, false);
    updateColorStrip();
}

void qorUIObjectListView::sortRecords()
{
    // The rows of a records list carry no colour tags (swatches at most): only the name sort
    // reorders them, below the leading "None" rows, as far as the first row without text.
    if (mSortMode != "Alpha")
        return;
    size_t start = 0;
    const size_t total = mFilteredRecords.size();
    while (start < total && mRecords.text(mFilteredRecords[start]) == "None")
        ++start;
    size_t end = start;
    while (end < total && !mRecords.text(mFilteredRecords[end]).empty())
        ++end;
    if (end - start < 2)
        return;
    std::string selectedData;
    if (auto selected = getItem(mSelectedIndex))
        selectedData = selected->getData();
    releaseBoundRows();
    const bool ascending = mSortAscending;
    std::stable_sort(mFilteredRecords.begin() + static_cast<long>(start),
                     mFilteredRecords.begin() + static_cast<long>(end), [&](uint32_t a, uint32_t b) {
                         return ascending ? nameLess(mRecords.text(a), mRecords.text(b))
                                          : nameLess(mRecords.text(b), mRecords.text(a));
                     });
    mFilteredItems.assign(mFilteredRecords.size(), {});
    mFilteredInOrder = false;
    const qorRect frame = rowsFrame();
    mRecordsWidth = frame.right - frame.left;
    mHideAllRows = true;
    if (!mFilteredRecords.empty())
        shownRow(0);
    if (!selectedData.empty())
        selectItemByData(selectedData, false);
    setNeedsDisplay();
}

void qorUIObjectListView::clearSelection()
{
    for (auto& weak : mFilteredItems)
        if (auto item = weak.lock())
            item->setSelected(false);
    if (!mPooled)
        return;
    for (size_t i = 0; i < mRecords.size(); ++i)
        mRecords[i].selected = false;
    for (auto& row : mPool)
        if (row)
            row->setSelected(false);
}
