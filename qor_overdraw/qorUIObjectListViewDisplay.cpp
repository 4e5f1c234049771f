// The list view's extent, scrolling, painting of the visible rows and the routing of
// presses, clicks, right presses and moves to its scroll bars, sub-objects and rows.
#include "qor_overdraw/qorUIObjectListView.h"
#include "qor_overdraw/qor_uirender.h"

#include "qor_overdraw/qorNewToolTip.h"
#include "qor_overdraw/qorUIObjectStrips.h"
#include "qor_overdraw/qorUIScrollBar.h"
#include "qor_overdraw/qor_uihelpers.h"

#include <algorithm>

namespace {

// y grows downward, so a rectangle from top 10 to bottom 34 gives 24.
double height(const qorRect& r) { return r.bottom - r.top; }

} // namespace

// ---- Extent and scrolling -----------------------------------------------------------

int qorUIObjectListView::headerHeight()
{
    // Each part present adds its own height plus a gap of 8: a search field of 20 and a strip of
    // 30 give 28 + 38 = 66. The paint starts the rows this far down, and checkEnableScrollbar adds
    // the same amounts, so the two must stay in step.
    int h = 0;
    if (isSearchFieldEnabled() && mSearchField)
        h = static_cast<int>(h + height(mSearchField->getRect(false)) + 8);
    if (mImageStrip)
        h = static_cast<int>(h + height(mImageStrip->getRect(false)) + 8);
    return h;
}

// The base box, shortened when the rows do not fill it. A box 300 high with five rows of 20 and a
// header of 28 becomes 128 high; a longer list keeps 300. An empty list keeps the full box too.
qorRect qorUIObjectListView::getRect(bool withScrollBars)
{
    qorRect r = qorUIObjectRect::getRect(withScrollBars);
    if (mFilteredItems.empty())
        return r;
    // While a row is bound the first row is read only if it is there already.
    auto first = mBinding ? mFilteredItems.front().lock() : shownRow(0);
    // Without a first row, as when bindRecord reads this box before row 0 is bound, there is no
    // row height to multiply, so the box stays unshortened.
    if (!first)
        return r;
    // The first row's height stands for that of the others, which spares building them just to
    // measure the list.
    const int content = static_cast<int>(
        static_cast<double>(mFilteredItems.size()) * height(first->getRect(withScrollBars)) + headerHeight());
    if (content != 0 && content < height(r))
        r.bottom = r.top + content;
    return r;
}

bool qorUIObjectListView::containsIncludingScrollbar(const qorTransformVector& point)
{
    // The box may be shortened to its rows, so a point below the last row of a short list is
    // outside. The right and bottom edges do not belong to the box.
    const qorRect r = getRect(true);
    const qorViewPoint p = viewPointOf(point);
    return r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom;
}

bool qorUIObjectListView::isOverScrollbar(const qorTransformVector& point)
{
    if (!isVisible())
        return false;
    const qorViewPoint p = viewPointOf(point);
    return (mHScrollBar && mHScrollBar->contains(p)) || (mVScrollBar && mVScrollBar->contains(p));
}

bool qorUIObjectListView::isDraggingScrollbar()
{
    if (!isVisible())
        return false;
    // A drag goes on when the pointer leaves the bar, which is why the mouse handlers ask this as
    // well as isOverScrollbar.
    return (mHScrollBar && mHScrollBar->isDragged()) || (mVScrollBar && mVScrollBar->isDragged());
}

// Sets how far the list can scroll and how large a share of it is in view. With 100 rows of 20 and
// a header of 28 the total is 2028; in a view of 300 the range is 1728 and the ratio about 0.15. A
// hidden or empty list leaves the former values.
void qorUIObjectListView::checkEnableScrollbar()
{
    if (!isVisible() || mFilteredItems.empty())
        return;
    auto first = shownRow(0);
    if (!first)
        return;
    int total = static_cast<int>(height(first->getRect(true)) * static_cast<double>(mFilteredItems.size()));
    if (isSearchFieldEnabled() && mSearchField)
        total = static_cast<int>(total + height(mSearchField->getRect(false)) + 8);
    if (mImageStrip)
        total = static_cast<int>(total + height(mImageStrip->getRect(false)) + 8);
    const int view = static_cast<int>(height(getRect(true)));
    // During a drag the range is left alone, since a new one would turn the same bar position into
    // another offset and make the rows jump.
    if (mVScrollBar && !mVScrollBar->isDragged()) {
        if (total > view) {
            mVScrollRange = total - view;
            mVScrollBar->setTravelRangeRatio(static_cast<float>(view) / static_cast<float>(total));
        } else {
            mVScrollRange = 0;
            mVScrollBar->setTravelRangeRatio(1);
        }
    }
}

// ---- Painting -----------------------------------------------------------------------

bool qorUIObjectListView::renderSearchField()
{
    if (!mSearchField)
        return false;
    qorRect r = getRect(false);
    mSearchField->updateBox(r, false);
    mSearchField->onPaintOpenGLContext();
    return true;
}

void qorUIObjectListView::onPaintOpenGLContext()
{
    if (!isVisible())
        return;
    // The order matters: filtering settles which rows there are, sorting orders them, the scroll
    // range is computed from their number, and the bound rows are then laid out to the resulting
    // width.
    qorMutexLocker lock(mMutex);
    if (mNeedsFilter) {
        buildFilteredList();
        mNeedsFilter = false;
    }
    if (mNeedsSort) {
        sortByColorAndUpdateRect(true);
        mNeedsSort = false;
    }
    checkEnableScrollbar();
    layOutBoundRows();
    if (qorLayerItem::mVisible && isVisible() && mOpacity != 0)
        qorUIObjectRect::onPaintOpenGLContextBase();

    // The bar keeps its position between 0 and its maximum (its range is only the step
    // count it was described with): read as value ÷ range, a list scrolled to its bar's end
    // moved one range-th of the way, ten rows of a hundred thousand.
    const auto offset = [](const std::shared_ptr<qorUIScrollBar>& bar, int range, int32_t& value) {
        // With no bar, or a maximum of 0, the offset keeps its last value.
        if (!bar || bar->mMaximum == 0)
            return;
        const float fraction = bar->position();
        // A range of 1728 at position 0.5 gives an offset of 864.
        value = static_cast<int32_t>(static_cast<float>(range) * fraction);
    };
    offset(mHScrollBar, mHScrollRange, mHScrollOffset);
    offset(mVScrollBar, mVScrollRange, mVScrollOffset);

    qorRect area = getRect(false);
    area.right -= 2;
    // Rows are clipped below the header, so a row scrolled partly off the top does not paint over
    // the search field or the strip.
    area.top += headerHeight();
    enableBoxScissor(true, area);
    const int count = static_cast<int>(mFilteredItems.size());
    if (count > 0) {
        // In records mode this binds row 0 even when it is scrolled out of view, because its
        // height is the unit for the window computed next.
        auto firstRow = shownRow(0);
        const float rowH = firstRow ? static_cast<float>(height(firstRow->mBox.mAbsolute)) : 0.0f;
        // An offset of 864 with rows of 20 gives row 43, whose upper part is already cut off.
        int first = rowH > 0 ? static_cast<int>(static_cast<float>(mVScrollOffset) / rowH) : 0;
        // The two extra slots cover the rows cut at the top and the bottom: 300 / 20 + 2 = 17, so
        // rows 43 to 59. Without a usable row height the window takes in the whole list.
        int slots =
            rowH > 0 ? static_cast<int>(static_cast<float>(height(qorUIObjectRect::getRect(true))) / rowH) + 2 : count;
        slots = std::min(slots, count);
        // The offset can point past the end after a filter has shortened the list; the window then
        // starts at the last row.
        if (first >= count)
            first = count - 1;
        first = std::max(first, 0);
        // Near the end the window is cut: from row 90 of 100, 17 slots become 10.
        const int n = first + slots <= count ? slots : count - first;
        const double listBottom = getRect(true).bottom;
        // Rows outside the window are switched invisible. After the shown rows changed
        // every row is visited once; otherwise only those of the window painted last,
        // so that a long list costs no more than its window.
        const auto hide = [&](int from, int to) {
            // The bounds are clamped because the window painted last may reach beyond a list that
            // has since become shorter. Rows are locked, not fetched through shownRow, so hiding
            // does not bind any.
            for (int i = std::max(from, 0); i < std::min(to, count); ++i)
                if (i < first || i >= first + n)
                    if (auto row = mFilteredItems[static_cast<size_t>(i)].lock())
                        row->setVisible(false);
        };
        if (mHideAllRows)
            hide(0, count);
        else
            hide(mPaintedFirst, mPaintedEnd);
        // The flag and the window are updated before the rows are fetched: shownRow can lead to
        // bindRecord, which uses them to size its pool and to tell which rows are on screen and
        // must not be recycled.
        mHideAllRows = false;
        mPaintedFirst = first;
        mPaintedEnd = first + n;
        for (int i = first; i < first + n; ++i) {
            auto row = shownRow(static_cast<size_t>(i));
            if (!row)
                continue;
            // The stripe follows the position in the shown list, not the record number, so colours
            // still alternate after filtering or sorting.
            if (!mItemColor.empty())
                row->mColor = uiColor::parseColor4(i % 2 == 0 ? mItemColorAlt : mItemColor);
            // A freshly bound row is invisible until this point. The mouse handlers skip invisible
            // rows, so this also lets the row take input.
            row->setVisible(true);
            row->updateBox(area, false);
            row->onPaintOpenGLContext();
            row->mListMark = false;
            // Just the last two rows of the window can be cut by the list's bottom. With rows of
            // 20 and a bottom of 300, a row at 286 shows 14, less than 15, and is marked; one at
            // 285 is not.
            if (i >= first + n - 2) {
                const float shown = static_cast<float>(static_cast<int>(listBottom - row->getRect(false).top));
                if (shown < rowH - 5)
                    row->mListMark = true;
            }
        }
    }
    // Clipping ends here because the header parts, the picker and the tooltip lie outside the row
    // area or over it, and are painted after the rows to end up on top.
    enableBoxScissor(false, area);

    if (isSearchFieldEnabled())
        renderSearchField();
    if (mImageStrip)
        renderColorImagesStrip();
    renderColorPicker();
    if (mToolTip)
        mToolTip->render();
}

// ---- Mouse --------------------------------------------------------------------------

bool qorUIObjectListView::mousePressedCheckSpecials(bool pressed, const qorTransformVector& point)
{
    // The picker is asked first, and just while an index is set for it; the first part that takes
    // the press ends the search. mouseClickCheckSpecials keeps the same order.
    if (mColorPicker && mColorPickerIndex >= 0 && mColorPicker->mousePressed(pressed, point))
        return true;
    if (isSearchFieldEnabled() && mSearchField && mSearchField->mousePressed(pressed, point))
        return true;
    return mImageStrip && mImageStrip->mousePressed(pressed, point);
}

bool qorUIObjectListView::mouseClickCheckSpecials(const qorTransformVector& point, bool pressed)
{
    if (mColorPicker && mColorPickerIndex >= 0 && mColorPicker->onClick(point, pressed))
        return true;
    if (isSearchFieldEnabled() && mSearchField && mSearchField->onClick(point, pressed))
        return true;
    return mImageStrip && mImageStrip->onClick(point, pressed);
}

// A press or release inside the list's box is reported as handled even if no row took it; false
// means the list is disabled, hidden or not under the point.
bool qorUIObjectListView::mousePressed(bool pressed, const qorTransformVector& point)
{
    if (!isEnabled() || !isVisible() || !containsIncludingScrollbar(point))
        return false;
    if (isDraggingScrollbar() || isOverScrollbar(point)) {
        qorUIObjectRect::mousePressed(pressed, point);
        return true;
    }
    if (mousePressedCheckSpecials(pressed, point))
        return true;
    const qorRect content = getRect(false);
    const qorViewPoint p = viewPointOf(point);
    if (content.left <= p.x && p.x < content.right && content.top <= p.y && p.y < content.bottom) {
        bool consumed = false;
        {
            qorMutexLocker lock(mMutex);
            for (auto& weak : mFilteredItems) {
                auto row = weak.lock();
                if (!row || !row->isVisible() || !row->mousePressed(pressed, point))
                    continue;
                // A selectable row does not end the search or keep the event from the base class;
                // its selection happens in onClick.
                if (!row->isSelectable()) {
                    consumed = true;
                    break;
                }
            }
        }
        if (consumed)
            return true;
    }
    qorUIObjectRect::mousePressed(pressed, point);
    return true;
}

bool qorUIObjectListView::onClick(const qorTransformVector& point, bool pressed)
{
    if (!isEnabled() || !isVisible())
        return false;
    // This comes before any test of the point, so a press outside the list closes the menu too.
    if (pressed)
        closeContextMenu();
    if (isDraggingScrollbar() || isOverScrollbar(point))
        return qorUIObjectRect::onClick(point, pressed);
    if (mouseClickCheckSpecials(point, pressed))
        return true;
    // The row is looked up under the lock and the outcome kept in locals, so that selectItem runs
    // after the lock is released.
    if (pressed) {
        std::string toggle;
        bool toggleCollapsed = false;
        int select = -1;
        bool refused = false;
        {
            qorMutexLocker lock(mMutex);
            for (size_t i = 0; i < mFilteredItems.size(); ++i) {
                auto row = mFilteredItems[i].lock();
                if (!row || !row->isVisible() || !row->qorUIObjectRect::contains(point))
                    continue;
                // A branch header folds or unfolds instead of being selected. The selection index
                // stays -1, so the base class still receives the click.
                if (row->mBranch) {
                    row->mBranchCollapsed = !row->mBranchCollapsed;
                    toggle = row->getText();
                    toggleCollapsed = row->mBranchCollapsed;
                    setCollapseBranch(toggle, toggleCollapsed);
                    break;
                }
                if (row->isSelectable()) {
                    // With a colour picker the row may turn the click down, and the list then
                    // returns false with its selection unchanged. Without one the row is not
                    // asked.
                    if (mColorPicker && !row->onClick(point, true))
                        refused = true;
                    else
                        select = static_cast<int>(i);
                    break;
                }
            }
        }
        if (refused)
            return false;
        if (select >= 0) {
            selectItem(select, true);
            return true;
        }
    }
    return qorUIObjectRect::onClick(point, pressed);
}

bool qorUIObjectListView::mouseRightPressed(bool pressed, const qorTransformVector& point)
{
    if (!isEnabled() || !isVisible() || !containsIncludingScrollbar(point))
        return false;
    if (isDraggingScrollbar() || isOverScrollbar(point))
        return true;
    bool taken = false;
    {
        qorMutexLocker lock(mMutex);
        for (auto& weak : mFilteredItems) {
            auto row = weak.lock();
            if (row && row->isVisible() && row->mouseRightPressed(pressed, point)) {
                taken = true;
                break;
            }
        }
    }
    // The menu is opened after the lock is released, and on the press alone, so the release does
    // not open a second one.
    if (taken && pressed) {
        const qorViewPoint p = viewPointOf(point);
        createContextMenu(static_cast<int>(p.x), static_cast<int>(p.y));
    }
    return true;
}

bool qorUIObjectListView::mouseMoved(const qorTransformVector& point)
{
    // Hover marks are cleared before the early returns, so that a pointer leaving the list leaves
    // no row marked.
    for (auto& weak : mFilteredItems)
        if (auto row = weak.lock())
            row->mMouseOver = false;
    if (!isEnabled() || !isVisible() || !containsIncludingScrollbar(point))
        return false;
    if (isSearchFieldEnabled() && mSearchField && mSearchField->mouseMoved(point))
        return true;
    if (mImageStrip && mImageStrip->mouseMoved(point))
        return true;
    if (!isDraggingScrollbar() && qorUIObjectRect::contains(point)) {
        bool any = false;
        qorMutexLocker lock(mMutex);
        for (auto& weak : mFilteredItems) {
            auto row = weak.lock();
            if (!row || !row->isVisible())
                continue;
            if (row->mouseMoved(point))
                any = true;
            if (!row->mMouseOver)
                continue;
            // A tooltip made anew at every move would never see the pointer rest: the
            // row keeps its tooltip until the pointer is over another row or the row moved.
            const qorRect r = row->getRect(false);
            // With no tooltip yet this refers to the row's own rectangle, merely to have something
            // to bind to; the null test below decides first.
            const qorRect& placed = mToolTip ? mToolTip->mOwnerRect : r;
            if (!mToolTip || mToolTipRow.lock() != row || placed.top != r.top || placed.left != r.left ||
                placed.bottom != r.bottom || placed.right != r.right) {
                initToolTip(row->getText(), r, false);
                // Must follow initToolTip, which resets the remembered row.
                mToolTipRow = row;
            }
        }
        if (mToolTip)
            mToolTip->checkTooltipActivation(viewPointOf(point));
        if (any)
            return true;
    }
    qorUIObjectRect::mouseMoved(point);
    return true;
}

void qorUIObjectListView::initToolTip(const std::string& text, qorRect rect, bool below)
{
    // Without a master no tooltip is made and an existing one stays in place.
    auto master = layerMaster();
    if (!master)
        return;
    if (mToolTip)
        mToolTip->term();
    mToolTip = std::make_shared<qorNewToolTip>(master, self());
    initRenderObject(mToolTip, nullptr);
    mToolTip->setText(text);
    mToolTip->updateBox2(rect, below);
    // It shows once the pointer has rested inside the rectangle it was made for.
    mToolTip->mActivationRect = rect;
    mToolTipRow.reset();
}
