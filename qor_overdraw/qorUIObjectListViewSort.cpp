// The list view's colour tags: grouping rows by tag with separators between the groups,
// sorting them by name, the strip of tag marks, the colour picker beside a row, the data
// saved for a sorting and the context-menu hook.
#include "qor_overdraw/qorUIObjectListView.h"

#include "qor_overdraw/qorUIObjectColorPicker.h"
#include "qor_overdraw/qorUIObjectStrips.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qorUITerm.h"
#include "qor_overdraw/uiBuilder.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace {


// Null is tested first, so the tag and text calls run on real rows only. sortByColorAndUpdateRect
// uses this test both to find where the run of tagged rows begins and to find where it ends.
bool hasTagAndText(const std::shared_ptr<qorUIObjectListItem>& item)
{
    return item && !item->colorTag().empty() && !item->getText().empty();
}

// Rows that count as empty sort last in both directions; answers whether that decides
// the order, and the order it gives.
bool emptyDecides(const std::shared_ptr<qorUIObjectListItem>& a, const std::shared_ptr<qorUIObjectListItem>& b,
                  bool& result)
{
    const auto empty = [](const std::shared_ptr<qorUIObjectListItem>& item) {
        if (!item)
            return true;
        // compareNoColors is one flag for the whole class, set by sortByColorAndUpdateRect just
        // before it sorts. While it is on, a row lacking either tag or text sinks to the end;
        // while it is off, only a missing text counts and tags play no part.
        return qorUIObjectListView::compareNoColors ? item->hasEmptyColorTagOrText() : item->getText().empty();
    };
    // The left row is tested first so that two empty rows answer false in both directions.
    // std::sort needs that: if each came before the other, the ordering would be invalid and the
    // sort undefined.
    if (empty(a)) {
        result = false;
        return true;
    }
    if (empty(b)) {
        result = true;
        return true;
    }
    return false;
}

} // namespace

// Nothing is sorted here; the two marks leave that to a later pass. Each call with "Alpha" flips
// the direction, so asking for it twice running gives the names one way and then the other, while
// a tag as mode leaves the direction alone.
void qorUIObjectListView::setSortByColor(const std::string& mode)
{
    mSortMode = mode;
    mNeedsFilter = true;
    mNeedsSort = true;
    if (mode == "Alpha")
        mSortAscending = !mSortAscending;
}

bool qorUIObjectListView::compareItemsNamesAscending(const std::weak_ptr<qorUIObjectListItem>& a,
                                                     const std::weak_ptr<qorUIObjectListItem>& b)
{
    const auto ra = a.lock(), rb = b.lock();
    bool result = false;
    // An expired row locks to null, and emptyDecides settles every pair with a null in it. The
    // dereferences below are therefore reached only with two living rows.
    if (emptyDecides(ra, rb, result))
        return result;
    return qorUIObjectListView::nameLess(ra->getText(), rb->getText());
}

bool qorUIObjectListView::compareItemsNamesDescending(const std::weak_ptr<qorUIObjectListItem>& a,
                                                      const std::weak_ptr<qorUIObjectListItem>& b)
{
    const auto ra = a.lock(), rb = b.lock();
    bool result = false;
    if (emptyDecides(ra, rb, result))
        return result;
    // Descending order swaps the arguments and does not negate the ascending answer. Negating
    // would answer true for equal names, which std::sort does not allow, and would also bring the
    // empty rows to the top.
    return qorUIObjectListView::nameLess(rb->getText(), ra->getText());
}

void qorUIObjectListView::sortByColorAndUpdateRect(bool withSeparators)
{
    auto master = layerMaster();
    if (!master)
        return;
    // A pooled list keeps its entries as records, so the order is made there, and none of the item
    // positions or separators below apply.
    if (mPooled) {
        sortRecords();
        mNeedsSort = false;
        return;
    }
    // The selection is remembered by its data because the index will point at another row after
    // the sort. A row with empty data is not selected again at the end.
    std::string selectedData;
    if (auto selected = getItem(mSelectedIndex))
        selectedData = selected->getData();
    termAll(mDynamicSeparations);

    // These strong pointers hold the rows while mFilteredItems, which has only weak ones, is
    // cleared and filled again.
    std::vector<std::shared_ptr<qorUIObjectListItem>> rows;
    rows.reserve(mFilteredItems.size());
    // Rows that are gone (such as the separators just released, when no rebuild came
    // first) take no place in the new order.
    for (auto& weak : mFilteredItems)
        if (auto item = weak.lock())
            rows.push_back(item);
    const size_t total = rows.size();

    // The leading rows without tag or text stay on top; the run of tagged rows after
    // them is what gets re-ordered; every row from the first that ends the run keeps its
    // place at the end.
    size_t start = 0;
    while (start < total && !hasTagAndText(rows[start]))
        ++start;
    // `last` is the final row of the run and `end` the one after it. With an untagged row, two
    // tagged rows and another untagged row, start is 1, last is 2, end is 3 and runCount is 2.
    size_t runCount = 0, last = start, end = start;
    const bool alpha = mSortMode == "Alpha";
    if (start < total) {
        runCount = 1;
        end = start + 1;
        while (end < total && hasTagAndText(rows[end])) {
            last = end;
            ++runCount;
            ++end;
        }
        // The run holds tagged rows only, so the comparators may treat a missing tag as empty.
        // Sorting by a tag calls no comparator and leaves the flag as it was.
        if (alpha)
            compareNoColors = true;
    } else if (alpha) {
        // No tags at all: sort by name below the leading "None" rows.
        compareNoColors = false;
        start = 0;
        while (start < total && rows[start]->getText() == "None")
            ++start;
        runCount = 0;
        last = end = start;
        if (start < total) {
            runCount = 1;
            end = start + 1;
            // The first row below the "None" rows joins the run without a look at its text; the
            // rows after it join only while they have some. If that first text is empty,
            // emptyDecides moves it to the end of the run.
            while (end < total && !rows[end]->getText().empty()) {
                last = end;
                ++runCount;
                ++end;
            }
        }
    }
    // A single row, or none, cannot change places, so mFilteredItems is left as it stands.
    if (runCount < 2)
        return;

    mHideAllRows = true;
    std::vector<std::shared_ptr<qorUIObjectListItem>> order(rows.begin(), rows.begin() + static_cast<long>(start));
    if (alpha) {
        // The comparators take weak pointers, hence this copy. `last` is inclusive, so the range
        // ends one past it. `rows` keeps each entry alive, so the lock after the sort succeeds.
        std::vector<std::weak_ptr<qorUIObjectListItem>> run(rows.begin() + static_cast<long>(start),
                                                            rows.begin() + static_cast<long>(last) + 1);
        // std::sort is not stable, and nameLess ignores case, so rows named "Map" and "map" may
        // end up in either order.
        std::sort(run.begin(), run.end(), mSortAscending ? &compareItemsNamesAscending : &compareItemsNamesDescending);
        for (auto& weak : run)
            order.push_back(weak.lock());
        order.insert(order.end(), rows.begin() + static_cast<long>(end), rows.end());
        mFilteredItems.clear();
        for (size_t i = 0; i < order.size(); ++i) {
            updateItemRect(order[i], static_cast<int>(i));
            mFilteredItems.push_back(order[i]);
        }
    } else {
        std::map<std::string, std::vector<std::shared_ptr<qorUIObjectListItem>>> groups;
        // Rows are added in their present order, so each group keeps the order its rows had
        // before. `last` belongs to the run, hence the inclusive test.
        for (size_t i = start; i <= last; ++i)
            groups[rows[i]->colorTag()].push_back(rows[i]);
        // Heavier groups first: the mode's own tag, then by size, "Grey" last; of equal
        // weights the later tag in byte order comes first.
        std::vector<const std::string*> tags;
        std::vector<int> weights;
        for (auto& [tag, members] : groups) {
            // With two Blue, five Grey and two Red rows and the mode "Red", the weights are 2, 0
            // and 100000, which gives Red, Blue, Grey. The mode is tested before "Grey", so
            // choosing "Grey" puts that group first.
            int weight = static_cast<int>(members.size());
            if (tag == mSortMode)
                weight = 100000;
            else if (tag == "Grey")
                weight = 0;
            size_t at = 0;
            while (at < weights.size() && weights[at] > weight)
                ++at;
            tags.insert(tags.begin() + static_cast<long>(at), &tag);
            weights.insert(weights.begin() + static_cast<long>(at), weight);
        }

        const int rowH = rows[0]->mItemHeight;
        mFilteredItems.clear();
        const auto append = [this](const std::shared_ptr<qorUIObjectListItem>& item) {
            // The row's position is the list size before it is added. Separators pass through here
            // too, so each one pushes the rows below it down by one place.
            updateItemRect(item, static_cast<int>(mFilteredItems.size()));
            mFilteredItems.push_back(item);
        };
        for (size_t i = 0; i < start; ++i)
            append(rows[i]);
        auto layer = master->findUIObjects();
        uiBuilder builder;
        for (size_t g = 0; g < tags.size(); ++g) {
            // The first group gets no separator above it, and without an objects layer none can be
            // made.
            if (withSeparators && g > 0 && layer) {
                const int position = static_cast<int>(mFilteredItems.size());
                // The separator's offset is the height of all the rows above it: at position 3
                // with rows 20 high it is "60".
                const std::string description =
                    builder.buildListItemSeparationObject("4", std::to_string(position * rowH), "100%", rowH, "black");
                // Made like any unregistered object, but without looking up the empty id:
                // that lookup would replace (destroy) whichever free object has no id.
                auto separation = std::dynamic_pointer_cast<qorUIObjectListItemSeparation>(
                    layer->createEmptyUIObjectFromType("listItemSeparation"));
                if (separation) {
                    separation->mParent = self();
                    if (separation->init())
                        separation->setDefinition(description);
                    else
                        separation.reset();
                }
                // Without a separator the groups simply follow one another.
                if (separation) {
                    separation->mListView = selfList();
                    separation->mDynamicSeparation = true;
                    separation->mItemHeight = rowH;
                    // mFilteredItems keeps only weak pointers, so this list is what holds the
                    // separator, and it is also how the next sort finds the separator to end it.
                    mDynamicSeparations.push_back(separation);
                    append(separation);
                }
            }
            for (auto& item : groups[*tags[g]])
                append(item);
        }
        for (size_t i = end; i < total; ++i)
            append(rows[i]);
    }

    // The first shown row gives the height of every row.
    if (!mFilteredItems.empty())
        buildRow(mFilteredItems.front().lock());
    if (!selectedData.empty())
        selectItemByData(selectedData, false);
    setNeedsDisplay();
    mNeedsSort = false;
}

// The names and tags are appended in step, so names[i] belongs to tags[i] as long as both vectors
// arrive equally long. Rows without a tag are left out.
void qorUIObjectListView::getSortedListData(std::string& listId, std::vector<std::string>& names,
                                            std::vector<std::string>& tags)
{
    listId = mId;
    // The pooled test sits in the loop condition, so a list that is not pooled skips the records
    // and goes straight to its rows.
    for (size_t i = 0; mPooled && i < mRecords.size(); ++i)
        if (std::string tag = mRecords.colorTag(i); !tag.empty()) {
            names.emplace_back(mRecords.text(i));
            tags.push_back(std::move(tag));
        }
    for (auto& item : mRows)
        if (item && !item->colorTag().empty()) {
            names.push_back(item->getText());
            tags.push_back(item->colorTag());
        }
}

void qorUIObjectListView::updateColorStrip()
{
    if (!mImageStrip)
        return;
    // The set drops repeated tags and fixes their order by bytes. Rows tagged Red, Blue, Red give
    // colorMarkAlpha, colorMarkBlue, colorMarkRed; with no tags at all the first mark still
    // remains.
    std::set<std::string> present;
    for (uint32_t record : mFilteredRecords)
        if (std::string tag = mRecords.colorTag(record); !tag.empty())
            present.insert(std::move(tag));
    for (auto& weak : mFilteredItems)
        if (auto item = weak.lock(); item && !item->colorTag().empty())
            present.insert(item->colorTag());
    std::vector<std::string> images{"colorMarkAlpha"};
    for (const std::string& tag : present)
        images.push_back("colorMark" + tag);
    mImageStrip->enableImages(images);
}

bool qorUIObjectListView::renderColorImagesStrip()
{
    if (!mImageStrip)
        return false;
    int h = 0;
    if (isSearchFieldEnabled() && mSearchField) {
        const qorRect field = mSearchField->getRect(false);
        // The strip starts 8 below the height of the search field, so a field from 10 to 34 moves
        // it down by 32. Without a field it starts at the top of the list.
        h = static_cast<int>(field.bottom - field.top + 8);
    }
    qorRect r = getRect(false);
    r.top += h;
    mImageStrip->updateBox(r, false);
    mImageStrip->onPaintOpenGLContext();
    return true;
}

// ---- Colour picker ------------------------------------------------------------------------

bool qorUIObjectListView::addColorPicker(const std::string& xml)
{
    auto master = layerMaster();
    if (!master)
        return false;
    auto picker = std::make_shared<qorUIObjectColorPicker>(master, self());
    // The member is set before init runs, so a failed init has to clear it again, along with the
    // row index, where -1 means that no row has the picker open.
    mColorPicker = picker;
    if (!picker->init(nullptr)) {
        mColorPicker.reset();
        mColorPickerIndex = -1;
        return false;
    }
    picker->mType = "colorPicker";
    picker->mId.clear();
    picker->setDefinition(xml);
    return true;
}

void qorUIObjectListView::toggleColorPicker(int position)
{
    if (!mColorPicker)
        return;
    // With the picker open at row 4, a toggle of 4 closes it and a toggle of 7 moves it to row 7.
    mColorPickerIndex = mColorPickerIndex == position ? -1 : position;
}

bool qorUIObjectListView::renderColorPicker()
{
    if (!mColorPicker)
        return false;
    // Visibility is set before the row is looked up, so that a closed picker is really hidden and
    // not merely left unpainted.
    mColorPicker->setVisible(mColorPickerIndex >= 0);
    auto row = getItem(mColorPickerIndex);
    if (!row)
        return false;
    qorRect r = row->getRect(false);
    const qorRect own = mColorPicker->getRect(false);
    r.left += 20;
    // This centres the picker near the row's top, 8 lower than exact. A picker 60 high moves up by
    // 30 - 8 = 22, so for a row at 100 it starts at 78.
    r.top -= static_cast<int>(own.bottom - own.top) / 2 - 8;
    mColorPicker->updateBox(r, false);
    mColorPicker->onPaintOpenGLContext();
    return true;
}

// ---- Context menu --------------------------------------------------------------------------

void qorUIObjectListView::setManageContextMenuCallback(ContextMenuCallback callback)
{
    mContextMenuCallback = callback;
}

void qorUIObjectListView::createContextMenu(int x, int y)
{
    // One callback serves opening and closing: true opens the menu at the given point, while
    // closeContextMenu passes false with zeros for a point that has no meaning there.
    if (mContextMenuCallback)
        mContextMenuCallback(selfList(), true, x, y);
}

void qorUIObjectListView::closeContextMenu()
{
    if (mContextMenuCallback)
        mContextMenuCallback(selfList(), false, 0, 0);
}

bool qorUIObjectListView::nameLess(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // std::tolower is undefined for negative values other than EOF, and a plain char can be
        // negative for bytes above 127, hence the cast. The comparison goes byte by byte, so
        // characters of several bytes are not folded as a whole.
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb;
    }
    // When one name begins with the other, the shorter comes first: "Nav" before "navel". "ABC"
    // and "abc" are equal, as neither is less.
    return a.size() < b.size();
}
