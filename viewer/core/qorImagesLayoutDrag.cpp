// The layout grid's drag preview (where a dragged thumbnail will land), the page record
// that page navigation reads, and the linking of zoom, scroll and rotation between images.
#include "viewer/core/qorImagesLayoutPositions.h"

#include "qor_viewer/QORImage.h"
#include "qor_viewer/QORImageViewGL.h"
#include "viewer/core/qorImagesLayout.h"
#include "viewer/core/qorViewerConfig.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// While a thumbnail is dragged, enableTemporaryImg finds the cell under the pointer and either
// marks its image as the drop target or opens a gap beside it for a sourceless preview item. The
// mark is mIsTemporary: setTemporarySrc clears it and loads the dropped source into that cell,
// while releaseTemporarySrc just clears it. The same item list also yields the page record, which
// describes the shown list indexes as an evenly spaced run, and feeds linking, which hands one
// view's scroll, zoom and rotation to the other images as a qorImageSynch.
bool contains(const qorRect& rect, float x, float y)
{
    // The left and top edges belong to the rectangle, the right and bottom ones do not, so a point
    // on the border between two neighbouring cells hits only one of them.
    return rect.left <= x && x < rect.right && rect.top <= y && y < rect.bottom;
}

// An item has a source once the layout gave it one or it connected to one; a drag
// preview has neither.
bool hasSource(const qorImg& img) { return !img.mSrc.empty() || !img.remoteAddress().empty(); }

// The record of a view that shows an image: its scroll, zoom and rotation, the image's
// size, and whether the zoom is the one that fits the image into the view.
qorImageSynch synchFromView(const QORImageViewGL& view)
{
    const QORImage& image = *view.getImage();
    qorImageSynch synch;
    synch.mValid = 1;
    synch.mScrollX = static_cast<float>(view.mScrollX);
    synch.mScrollY = static_cast<float>(view.mScrollY);
    synch.mZoom = view.getZoomFactor();
    synch.mRotation = image.mRotation;
    synch.mWidth = image.mWidth;
    synch.mHeight = image.mHeight;
    const double rotatedWidth = image.rotatedWidth(), rotatedHeight = image.rotatedHeight();
    if (rotatedWidth > 0 && rotatedHeight > 0) {
        // The smaller ratio is the fitting zoom: a 1000 × 500 view of a 2000 × 2000 image gives
        // 0.5 and 0.25, so a zoom within 0.001 of 0.25 counts as fitted.
        const double fit = std::min(view.mViewWidth / rotatedWidth, view.mViewHeight / rotatedHeight);
        synch.mFit = std::abs(fit - synch.mZoom) < 0.001 ? 1 : 0;
    }
    return synch;
}

} // namespace

// ---- drag preview ----

std::shared_ptr<qorImg> qorImagesLayoutPositions::getTemporaryImg() const
{
    for (const auto& img : mImages)
        if (img && img->mIsTemporary)
            return img;
    return {};
}

// Opens a gap at img's own position. With images in columns 0, 1 and 2 and img at column 1 of the
// same row, those in 1 and 2 move to 2 and 3. Placeholders are passed over because
// completeGridWithEmptyImgs discards and recreates them.
void qorImagesLayoutPositions::movingImgInLayout(const std::shared_ptr<qorImg>& img, bool horizontal)
{
    if (!img)
        return;
    const qorImgPosition& from = img->mPosition;
    for (const auto& other : mImages) {
        if (!other || other == img || other->mIsEmpty)
            continue;
        qorImgPosition& p = other->mPosition;
        const bool moves = horizontal ? p.mRow == from.mRow && p.mColumn >= from.mColumn
                                      : p.mColumn == from.mColumn && p.mRow >= from.mRow;
        if (!moves)
            continue;
        const int32_t row = p.mRow, column = p.mColumn;
        if (horizontal)
            ++p.mColumn;
        else
            ++p.mRow;
        std::fprintf(stderr, "changed from r=%d c=%d to   r=%d c=%d\n", row, column, p.mRow, p.mColumn);
    }
}

void qorImagesLayoutPositions::enableTemporaryImg(const qorVector2& point, const std::string& /*source*/)
{
    if (auto temporary = getTemporaryImg()) {
        if (!hasSource(*temporary) && contains(temporary->mRect, point.x, point.y))
            return;
        // An item with a source is a real image that was only marked, so it stays and loses the
        // mark; a preview is taken out of the grid.
        if (hasSource(*temporary)) {
            temporary->mIsTemporary = false;
        } else {
            deleteImg(temporary, false);
            completeGridWithEmptyImgs();
        }
    }

    // A row may grow to 8 cells (7 once the grid has 8 rows), a column likewise; a row or
    // column already at its limit takes no further cell, so the grid stays inside 8 × 8.
    const int32_t rowLimit = rowCount() >= kMaxRows ? kMaxColumns - 1 : kMaxColumns;
    const int32_t columnLimit = columnCount() >= kMaxColumns ? kMaxRows - 1 : kMaxRows;
    for (const auto& img : mImages) {
        if (!img || img->mIsEmpty || !contains(img->mRect, point.x, point.y))
            continue;
        const qorRect& r = img->mRect;
        const double w = r.right - r.left, h = r.bottom - r.top;
        // The edge bands are an eighth of the cell on each side: in a cell 400 wide starting at 0,
        // the centre is 200 and the margin 150, so x below 50 means left and x above 350 means
        // right.
        const int marginX = static_cast<int>(0.375 * w), marginY = static_cast<int>(0.375 * h);
        const double centreX = r.left + 0.5 * w, centreY = r.top + 0.5 * h;
        const int32_t row = img->mPosition.mRow, column = img->mPosition.mColumn;
        const bool rowTakesMore = columnCountAt(row) < rowLimit;
        const bool columnTakesMore = rowCountAt(column) < columnLimit;

        int32_t newRow = row, newColumn = column;
        bool horizontal = true;
        // The preview takes the hit image's own cell, and that image moves right. The horizontal
        // bands are tested first, so a corner inserts into the row while the row has room.
        if (rowTakesMore && point.x < centreX - marginX) {
        } else if (rowTakesMore && point.x > centreX + marginX) {
            newColumn = column + 1;
        } else if (columnTakesMore && point.y < centreY - marginY) {
            horizontal = false;
        } else if (columnTakesMore && point.y > centreY + marginY) {
            horizontal = false;
            newRow = row + 1;
        } else {
            // In the middle of the cell, or where the row or column is full, no gap is opened and
            // the image itself becomes the drop target.
            img->mIsTemporary = true;
            return;
        }
        std::fprintf(stderr, "inserted %s at r=%d c=%d\n", horizontal ? "horizontally" : "vertically", newRow,
                     newColumn);
        auto preview = std::make_shared<qorImg>(layoutSelf());
        preview->mWindowHandle = mWindowHandle;
        preview->setProofImageId(0);
        preview->mIsTemporary = true;
        preview->mPosition.setCoords(newRow, newColumn);
        preview->mCellFlag = 0;
        // The neighbours move before the grid is completed, because two items on one cell would
        // leave only the later one in its cell table.
        movingImgInLayout(preview, horizontal);
        mImages.push_back(preview);
        completeGridWithEmptyImgs();
        // The list has been changed under the running loop, so the method has to leave here.
        return;
    }
}

// Turns the marked item into the dropped image and selects it. The item's layout index tells
// setSrc which cell to fill, so the grid must have been numbered before. Without a marked item the
// result is empty and nothing changes.
std::shared_ptr<qorImg> qorImagesLayoutPositions::setTemporarySrc(const std::string& source, int32_t listIndex)
{
    auto temporary = getTemporaryImg();
    if (!temporary)
        return {};
    temporary->mIsTemporary = false;
    temporary->mPosition.mListIndex = listIndex;
    if (std::find(mImages.begin(), mImages.end(), temporary) == mImages.end())
        return {};
    if (auto selected = mSelectedImg.lock())
        selected->enableNavigationObject(false);
    qorImg::mLoadImageLayoutPositionAtSetup = false;
    auto placed = setSrc(temporary->mPosition.mLayoutIndex, listIndex, source);
    if (placed)
        selectImg(placed);
    return placed;
}

void qorImagesLayoutPositions::releaseTemporarySrc()
{
    if (auto temporary = getTemporaryImg())
        temporary->mIsTemporary = false;
}

// ---- page record ----

std::array<int32_t, 4> qorImagesLayoutPositions::getConsecutiveViewsCount(
    const std::function<int32_t(int32_t, int32_t)>& distance) const
{
    // The answer holds the count, the step, and the lowest and highest list index. Three images in
    // the top row showing 4, 6 and 8 give {3, 2, 4, 8}; showing 8, 6 and 4 they give {3, -2, 4,
    // 8}.
    const auto selected = mSelectedImg.lock();
    const int32_t s = selected ? selected->mPosition.mListIndex : 0;
    // The list index shown in each cell, numbered row × 8 + column.
    int32_t sets[kMaxCells];
    std::fill(std::begin(sets), std::end(sets), -1);
    int32_t n = 0;
    for (const auto& img : mImages) {
        if (!img || img->mIsEmpty)
            continue;
        const int32_t row = img->mPosition.mRow, column = img->mPosition.mColumn;
        if (row >= 0 && row < kMaxRows && column >= 0 && column < kMaxColumns)
            sets[row * kMaxColumns + column] = img->mPosition.mListIndex;
        ++n;
    }
    if (n == 0)
        return {0, 1, s, s};
    // A run must fill the first n table cells without a gap, that is the top row from column 0 and
    // the second row only after eight images. The test against kMaxCells comes first and keeps the
    // scan inside the table.
    if (n == 1 || n > kMaxCells || std::any_of(sets, sets + n, [](int32_t cell) { return cell == -1; }))
        return {1, 1, s, s};
    auto apart = [&](int32_t from, int32_t to) { return distance ? distance(from, to) : to - from; };
    const int32_t step = apart(sets[0], sets[1]);
    for (int32_t i = 2; i < n; ++i)
        if (apart(sets[i - 1], sets[i]) != step)
            return {1, 1, s, s};
    return {n, step, getFirstViewIndex(), getLastViewIndex()};
}

// ---- linking ----

qorImageSynch qorImagesLayoutPositions::getCurrentSynchParameters()
{
    const qorViewerConfig* config = getConfig();
    const auto selected = mSelectedImg.lock();
    if (!config || !config->imagesSynchEnabled || mImages.size() < 2 || !selected || !selected->mView ||
        !selected->mView->getImage())
        return {};
    return synchFromView(*selected->mView);
}

void qorImagesLayoutPositions::synchAllImagesWith(const std::shared_ptr<qorImg>& img)
{
    if (!img || img->mIsEmpty || mImages.size() < 2 || img->mShowFx)
        return;
    // The position is saved even when linking is switched off; only the steps after this depend on
    // the configuration.
    saveImagePosition(img);
    const qorViewerConfig* config = getConfig();
    if (!config || !config->imagesSynchEnabled)
        return;
    if (!img->mView || !img->mView->getImage())
        return;
    // A valid record already kept by the image takes precedence over one read from its view.
    const qorImageSynch synch = img->mSynch.mValid ? img->mSynch : synchFromView(*img->mView);
    // Saving a position may reach the viewer; the list is walked on a copy.
    const auto images = mImages;
    for (const auto& entry : images) {
        if (!entry || entry->mIsEmpty || entry->mShowFx)
            continue;
        entry->synchTo(synch);
        saveImagePosition(entry);
    }
}
