// The layout grid: image items in rows and columns, placeholders, selection, cells.
#include "viewer/core/qorImagesLayoutPositions.h"

#include "foundation/logz.h"
#include "viewer/core/qorImagesLayout.h"
#include "viewer/core/qorViewer.h"

#include <algorithm>
#include <limits>

namespace {
// Keeps the viewer's image items in one list, where each item carries its own row, column, list
// index and layout index. Changes go through removal, insertion or replacement; removal and
// insertion end in completeGridWithEmptyImgs, which closes unused rows and columns, fills holes
// with placeholder items and renumbers the cells. List order is therefore not grid order, and
// places must be looked up through the position record. The selection is a weak reference into the
// same items, so it has to be locked at each use and may turn out empty. Slots can be null, which
// is why the loops test every entry.
logz gGridLog("qorImagesLayoutPositions");

// One more than the largest row or column the images take; 0 without images.
int32_t countOf(const std::vector<std::shared_ptr<qorImg>>& images, int32_t qorImgPosition::*place)
{
    // Starting at -1 makes an empty list answer 0. Rows 0 and 2 alone answer 3, since a gap still
    // counts until the grid is trimmed.
    int32_t largest = -1;
    for (const auto& img : images)
        if (img)
            largest = std::max(largest, img->mPosition.*place);
    return largest + 1;
}

} // namespace

qorImagesLayoutPositions::qorImagesLayoutPositions(std::weak_ptr<qorViewerInstance> instance)
    : qorViewerObject(std::move(instance))
{}

// The list is released, not terminated: the canvas terminates its images.
qorImagesLayoutPositions::~qorImagesLayoutPositions() = default;

std::shared_ptr<qorViewer> qorImagesLayoutPositions::viewerSelf()
{
    // Empty while no shared pointer owns this object, as during construction, and also when the
    // object is of another type.
    return std::dynamic_pointer_cast<qorViewer>(weak_from_this().lock());
}

std::shared_ptr<qorImagesLayout> qorImagesLayoutPositions::layoutSelf()
{
    return std::dynamic_pointer_cast<qorImagesLayout>(weak_from_this().lock());
}

// ---- queries ----

int32_t qorImagesLayoutPositions::rowCount() const { return countOf(mImages, &qorImgPosition::mRow); }

int32_t qorImagesLayoutPositions::columnCount() const { return countOf(mImages, &qorImgPosition::mColumn); }

// Placeholders count too, so in a completed grid each row has as many items as the grid has
// columns.
int32_t qorImagesLayoutPositions::columnCountAt(int32_t row) const
{
    return static_cast<int32_t>(std::count_if(mImages.begin(), mImages.end(),
                                              [row](const auto& img) { return img && img->mPosition.mRow == row; }));
}

int32_t qorImagesLayoutPositions::rowCountAt(int32_t column) const
{
    return static_cast<int32_t>(std::count_if(
        mImages.begin(), mImages.end(), [column](const auto& img) { return img && img->mPosition.mColumn == column; }));
}

std::shared_ptr<qorImg> qorImagesLayoutPositions::getImgInLayout(int32_t layoutIndex) const
{
    for (const auto& img : mImages)
        if (img && img->mPosition.mLayoutIndex == layoutIndex)
            return img;
    return {};
}

std::shared_ptr<qorImg> qorImagesLayoutPositions::getImgInList(int32_t listIndex) const
{
    for (const auto& img : mImages)
        if (img && img->mPosition.mListIndex == listIndex)
            return img;
    return {};
}

// Being in the list is not enough: the item must also have been given a layout index, which a
// negative value denies.
bool qorImagesLayoutPositions::isImgInLayout(const std::shared_ptr<qorImg>& img) const
{
    if (!img)
        return false;
    return std::find(mImages.begin(), mImages.end(), img) != mImages.end() && img->mPosition.mLayoutIndex >= 0;
}

// Unlike isImgInLayout, this also accepts the print image, which need not be in the list, and
// ignores the layout index.
bool qorImagesLayoutPositions::isImgValid(const std::shared_ptr<qorImg>& img) const
{
    if (!img)
        return false;
    return img == mPrintImg || std::find(mImages.begin(), mImages.end(), img) != mImages.end();
}

// Answers -1 when only placeholders or no items are left, whereas getLastViewIndex answers 0 then.
int32_t qorImagesLayoutPositions::getFirstViewIndex() const
{
    int32_t first = std::numeric_limits<int32_t>::max();
    for (const auto& img : mImages)
        if (img && !img->mIsEmpty)
            first = std::min(first, img->mPosition.mListIndex);
    return first == std::numeric_limits<int32_t>::max() ? -1 : first;
}

int32_t qorImagesLayoutPositions::getLastViewIndex() const
{
    int32_t last = 0;
    for (const auto& img : mImages)
        if (img && !img->mIsEmpty)
            last = std::max(last, img->mPosition.mListIndex);
    return last;
}

// Yields one rectangle per non-null item in list order, so after a null slot the result's indexes
// no longer match those of mImages. It also resizes the items' views as it goes.
std::vector<qorRect> qorImagesLayoutPositions::calculateImgsRect(const qorRect& viewport)
{
    std::vector<qorRect> rects;
    const int32_t rows = rowCount();
    const int32_t columns = columnCount();
    if (rows <= 0 || columns <= 0)
        return rects;
    const qorRect* offset = dockedOffset();
    const qorRect docked = offset ? *offset : qorRect{};
    // The docked right and bottom values are margins, not edges. A viewport 1000 wide with 100
    // docked left and 200 right leaves 700, so two columns are 350 wide and the second starts at
    // 450.
    const int freeHeight = static_cast<int>(viewport.bottom - viewport.top - docked.bottom - docked.top);
    const int freeWidth = static_cast<int>(viewport.right - viewport.left - docked.right - docked.left);
    const float cellHeight = static_cast<float>(freeHeight) / static_cast<float>(rows);
    const float cellWidth = static_cast<float>(freeWidth) / static_cast<float>(columns);
    for (const auto& img : mImages) {
        if (!img)
            continue;
        qorRect rect;
        rect.top = docked.top + img->mPosition.mRow * cellHeight;
        rect.left = docked.left + img->mPosition.mColumn * cellWidth;
        rect.bottom = rect.top + cellHeight;
        rect.right = rect.left + cellWidth;
        rects.push_back(rect);
        // The view gets whole pixels while the rectangle keeps its fraction: 1000 over three
        // columns gives a view width of 333.
        if (img->mView)
            img->setViewRectSize(static_cast<int>(cellWidth), static_cast<int>(cellHeight));
    }
    return rects;
}

// ---- changes ----

void qorImagesLayoutPositions::setMaxViewsCount(int32_t count)
{
    // The limit ends up between 1 and kMaxCells; zero and negative counts become 1.
    count = std::min(count, kMaxCells);
    if (count < 2)
        count = 1;
    mMaxViewsCount = count;
    const auto length = static_cast<int32_t>(mImages.size());
    // Works from the end of the list downwards. The first pass is one past the last entry, which
    // deleteImg answers with -1.
    if (length > count)
        for (int32_t position = length; position >= count; --position)
            deleteImg(position, false);
}

// A null img clears the selection. Selecting the current image again does nothing, so the panes
// and panels are not disturbed.
void qorImagesLayoutPositions::selectImg(std::shared_ptr<qorImg> img)
{
    auto current = mSelectedImg.lock();
    if (img == current)
        return;
    auto viewer = viewerSelf();
    if (viewer)
        viewer->forgetOpenChannelPanes();
    if (current)
        current->isBeingUnselected();
    // Set before the notifications below, so that code asking for the selection from within them
    // already gets the new image.
    mSelectedImg = img;
    if (img) {
        // The navigator follows the selection only while the user keeps it switched on.
        img->enableNavigationObject(viewer ? viewer->mConfig.navigationObjectEnabled : true);
        selectedImageChanged();
        if (viewer)
            viewer->togglePanel(viewer->panelSelected(), true);
    }
    // The weak selection is locked afresh because the calls above may have changed it, and it is
    // empty after a deselection.
    if (auto selected = mSelectedImg.lock())
        selected->updateGPUStatus();
}

// Terminates the item, takes it out and closes the grid, so the other items' rows, columns and
// layout indexes may differ afterwards. The iterator is held across term(), which must therefore
// leave mImages unchanged.
void qorImagesLayoutPositions::removingImgFromLayout(const std::shared_ptr<qorImg>& img)
{
    auto found = std::find(mImages.begin(), mImages.end(), img);
    if (!img || found == mImages.end())
        return;
    if (mSelectedImg.lock() == img)
        mSelectedImg.reset();
    img->term();
    mImages.erase(found);
    completeGridWithEmptyImgs();
    layoutChanged();
    // A selection still alive is confirmed on the first image of the list; a removed
    // selected image leaves nothing selected.
    if (mSelectedImg.lock())
        for (const auto& first : mImages)
            if (first) {
                selectImg(first);
                break;
            }
}

// Reports the cell as it was before the grid closed up. When no image shows listIndex, row and
// column stay untouched, so callers preset them to -1.
void qorImagesLayoutPositions::removingImgFromLayout(int32_t listIndex, int32_t* row, int32_t* column)
{
    for (const auto& img : mImages) {
        if (!img || img->mIsEmpty || img->mPosition.mListIndex != listIndex)
            continue;
        if (row)
            *row = img->mPosition.mRow;
        if (column)
            *column = img->mPosition.mColumn;
        // A separate owner is needed because img refers to a list element, and the elements shift
        // once the item is erased.
        auto keep = img;
        removingImgFromLayout(keep);
        return;
    }
}

// Both ways terminate the item. With terminate set, its slot becomes null and the grid keeps its
// shape; otherwise the slot is erased and the grid closes up. Answers the position, or -1 for a
// bad position or a null slot.
int32_t qorImagesLayoutPositions::deleteImg(int32_t position, bool terminate)
{
    if (position < 0 || position >= static_cast<int32_t>(mImages.size()) || !mImages[position])
        return -1;
    auto img = mImages[position];
    if (mSelectedImg.lock() == img)
        mSelectedImg.reset();
    if (terminate) {
        img->term();
        mImages[position].reset();
    } else {
        removingImgFromLayout(img);
    }
    if (!isImgInLayout(mSelectedImg.lock()))
        mSelectedImg.reset();
    return position;
}

int32_t qorImagesLayoutPositions::deleteImg(const std::shared_ptr<qorImg>& img, bool terminate)
{
    auto found = img ? std::find(mImages.begin(), mImages.end(), img) : mImages.end();
    if (found == mImages.end())
        return -1;
    return deleteImg(static_cast<int32_t>(found - mImages.begin()), terminate);
}

// Neither rebuilds the grid nor reports a layout change.
void qorImagesLayoutPositions::deleteImgs()
{
    for (const auto& img : mImages)
        if (img)
            img->term();
    mImages.clear();
}

void qorImagesLayoutPositions::_trimGridFromEmptyImgs()
{
    if (mImages.empty())
        return;
    // An index without a real image is closed by moving everything beyond it down one, then the
    // same index is tested again. With rows 0 and 2 in use, row 2 becomes row 1 and the count
    // drops from 3 to 2.
    auto trim = [this](int32_t count, auto coordinate) {
        for (int32_t index = 0; index < count;) {
            const bool used = std::any_of(mImages.begin(), mImages.end(), [&](const auto& img) {
                return img && !img->mIsEmpty && coordinate(*img) == index;
            });
            if (used && columnCount() != 0) {
                ++index;
                continue;
            }
            for (const auto& img : mImages)
                if (img && coordinate(*img) > index)
                    --coordinate(*img);
            --count;
        }
    };
    trim(rowCount(), [](qorImg& img) -> int32_t& { return img.mPosition.mRow; });
    trim(columnCount(), [](qorImg& img) -> int32_t& { return img.mPosition.mColumn; });
    // Going backwards keeps the iterator usable: erase answers the element after the gap, and the
    // next decrement lands on the one before it.
    for (auto it = mImages.end(); it != mImages.begin();) {
        --it;
        if (*it && (*it)->mIsEmpty)
            it = mImages.erase(it);
    }
}

// Must run after any change of rows or columns. Old placeholders go first, so they cannot keep an
// otherwise unused row or column alive.
void qorImagesLayoutPositions::completeGridWithEmptyImgs()
{
    _trimGridFromEmptyImgs();
    int32_t cells[kMaxCells];
    std::fill(std::begin(cells), std::end(cells), -1);
    for (size_t position = 0; position < mImages.size(); ++position) {
        const auto& img = mImages[position];
        if (!img)
            continue;
        const int32_t row = img->mPosition.mRow, column = img->mPosition.mColumn;
        // The table holds 8 × 8 cells; an item placed outside it is left out of the grid.
        if (row < 0 || row >= kMaxRows || column < 0 || column >= kMaxColumns) {
            gGridLog.printf("image at row %d column %d lies outside the grid\n", row, column);
            continue;
        }
        // The table stores list positions instead of pointers or references, so appending
        // placeholders below does not upset it.
        cells[row * kMaxColumns + column] = static_cast<int32_t>(position);
    }
    const int32_t rows = std::min(rowCount(), kMaxRows);
    const int32_t columns = std::min(columnCount(), kMaxColumns);
    const int32_t columnsInGrid = columnCount();
    for (int32_t row = 0; row < rows; ++row) {
        for (int32_t column = 0; column < columns; ++column) {
            // Layout indexes are counted with the actual column count, the table with a fixed
            // stride of 8: in a grid of three columns, row 1 column 2 has layout index 5 but table
            // slot 10.
            const int32_t number = row * columnsInGrid + column;
            const int32_t cell = cells[row * kMaxColumns + column];
            if (cell == -1) {
                auto placeholder = std::make_shared<qorImg>(layoutSelf());
                placeholder->mWindowHandle = mWindowHandle;
                placeholder->setProofImageId(0);
                placeholder->mPosition.mRow = row;
                placeholder->mPosition.mColumn = column;
                placeholder->mIsEmpty = true;
                mImages.push_back(placeholder);
                placeholder->mPosition.mLayoutIndex = number;
            } else {
                mImages[cell]->mPosition.mLayoutIndex = number;
            }
        }
    }
}

bool qorImagesLayoutPositions::insertImgAt(std::shared_ptr<qorImg> img, int32_t listIndex, int32_t row, int32_t column)
{
    // Cells are numbered row × 8 + column: a cell outside 8 × 8, or a new first row or
    // column in a grid that is already full that way, has no place in the table.
    const int32_t rows = rowCount(), columns = columnCount();
    // A negative row or column asks for a new first one. The refusal comes before anything is
    // removed, so a refused insertion leaves the grid as it was.
    if (!img || row >= kMaxRows || column >= kMaxColumns || (row < 0 && rows >= kMaxRows) ||
        (column < 0 && columns >= kMaxColumns)) {
        gGridLog.printf("insertion refused at row %d column %d in a grid of %d x %d\n", row, column, rows, columns);
        return false;
    }
    int32_t removedRow = -1, removedColumn = -1;
    removingImgFromLayout(listIndex, &removedRow, &removedColumn);
    // Removing the image that showed listIndex may have closed row 0. A target of row 2 then means
    // row 1; a negative target is a request and stays as it is.
    if (rowCount() != rows && removedRow == 0 && row >= 0)
        --row;
    if (columnCount() != columns && removedColumn == 0 && column >= 0)
        --column;
    // Everything moves one row down or one column right to free the edge, and the request then
    // becomes index 0.
    if (row < 0 || column < 0) {
        for (const auto& other : mImages) {
            if (!other)
                continue;
            if (row < 0)
                ++other->mPosition.mRow;
            if (column < 0)
                ++other->mPosition.mColumn;
        }
        row = std::max(row, 0);
        column = std::max(column, 0);
    }
    img->mPosition.mListIndex = listIndex;
    // Provisional: completeGridWithEmptyImgs assigns the final number, drops a placeholder
    // standing on the target cell and closes any gap before a far row or column.
    img->mPosition.mLayoutIndex = static_cast<int32_t>(mImages.size());
    img->mPosition.setCoords(row, column);
    mImages.push_back(img);
    completeGridWithEmptyImgs();
    // Nothing may be selected because the grid was empty or because the image just removed was the
    // selected one.
    if (!mSelectedImg.lock())
        selectImg(img);
    return true;
}

// Puts img in the place of whatever item holds the cell, a placeholder included. An image already
// showing listIndex is removed first, and it stays removed even if no item is then found at the
// target and the answer is false.
bool qorImagesLayoutPositions::replaceImgAt(std::shared_ptr<qorImg> img, int32_t listIndex, int32_t row, int32_t column)
{
    if (!img)
        return false;
    const int32_t rows = rowCount(), columns = columnCount();
    int32_t removedRow = -1, removedColumn = -1;
    removingImgFromLayout(listIndex, &removedRow, &removedColumn);
    // If the removed image was alone in row 0 and the target was row 1, the target is now row 0. A
    // row that did not close leaves the target alone.
    if (rowCount() != rows && removedRow != -1 && removedRow <= row)
        --row;
    if (columnCount() != columns && removedColumn != -1 && removedColumn <= column)
        --column;
    if (mImages.empty())
        return false;
    for (auto& entry : mImages) {
        if (!entry || entry->mPosition.mRow != row || entry->mPosition.mColumn != column)
            continue;
        auto old = entry;
        // The new item inherits the layout index with the position, so the grid needs no
        // renumbering; only the list index is its own.
        img->mPosition = old->mPosition;
        img->mCellFlag = old->mCellFlag;
        img->mPosition.mListIndex = listIndex;
        entry = img;
        if (mSelectedImg.lock() == old)
            selectImg(img);
        return true;
    }
    return false;
}
