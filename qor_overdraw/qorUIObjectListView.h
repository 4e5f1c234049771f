// The list view: a box object showing a vertical, scrollable column of list rows (plain
// rows, branch headers with collapsible children and separator rows), with single or
// multiple selection and a change action, a text filter, a tooltip for the row under the
// pointer, press-and-hold dragging of rows, a context-menu hook, and three optional
// sub-objects that share its rectangle: a search field, a colour-tag image strip and a
// colour picker. Rows can be grouped by colour tag (with separator rows between the
// groups) or sorted by name. The combo box and the dropdown derive from it.
#pragma once

#include "qor_overdraw/qorUIObjectListItem.h"
#include "qor_overdraw/qorUIObjectRect.h"

#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class qorNewToolTip;
class qorUIObjectImageStrip;
class qorUIObjectListView;

// Every row a list owns, in parse order, as the list's users read them. A long list
// builds its rows as they are shown; a row read through this view is built first, so its
// reader sees the row whole, exactly as if every row had been built with the list.
class qorListRows {
public:
    using Row = std::shared_ptr<qorUIObjectListItem>;

    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Row;
        using difference_type = std::ptrdiff_t;
        using pointer = Row*;
        using reference = Row&;

        iterator() = default;
        iterator(const qorListRows* rows, size_t at) : mRows(rows), mAt(at) {}
        Row& operator*() const { return (*mRows)[mAt]; }
        Row* operator->() const { return &(*mRows)[mAt]; }
        iterator& operator++()
        {
            ++mAt;
            return *this;
        }
        iterator operator++(int)
        {
            iterator before = *this;
            ++mAt;
            return before;
        }
        bool operator==(const iterator& other) const { return mAt == other.mAt && mRows == other.mRows; }

    private:
        const qorListRows* mRows = nullptr;
        size_t mAt = 0;
    };

    explicit qorListRows(qorUIObjectListView& list) : mList(&list) {}
    qorListRows(const qorListRows&) = delete;
    qorListRows& operator=(const qorListRows&) = delete;

    size_t size() const;
    bool empty() const { return size() == 0; }
    // The row at the parse position, built if it was still pending.
    Row& operator[](size_t position) const;
    Row& front() const { return (*this)[0]; }
    Row& back() const { return (*this)[size() - 1]; }
    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, size()}; }

private:
    qorUIObjectListView* mList;
};

class qorUIObjectListView : public qorUIObjectRect, public qorUIListItemOwner {
    friend class qorListRows;

public:
    // Builds (open true, at x, y) or removes (open false) the list's context menu; the
    // answer is ignored.
    using ContextMenuCallback = bool (*)(std::shared_ptr<qorUIObjectListView> list, bool open, int x, int y);

    qorUIObjectListView(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> parent);
    ~qorUIObjectListView() override;

    // ---- Box-object operations it replaces ----
    void term() override;
    // Discards every row, then reads the description; the shown rows are rebuilt at once.
    bool setDefinition(const std::string& xml) override;
    void onPaintOpenGLContext() override;
    // Replaces every row with those of the description text (empty: no rows).
    void setData(const std::string& xml) override;
    // Replaces every row with rows given by the arguments of their descriptions, as
    // setData does with the descriptions themselves (uiBuilder::listRowRecipes).
    void setRows(std::vector<qorListRowRecipe> rows);
    // Adds rows after those the list has, each as a plain "listItem" entry of its
    // description gives it, and lays the list out as the end of that reading does: a list
    // given its long row list this way needs no description of every row written and read.
    void appendItemEntries(const std::vector<qorListItemEntry>& entries);
    // The box, shrunk to the height of its rows (it never grows beyond the box).
    qorRect getRect(bool withScrollBars) override;
    bool onClick(const qorTransformVector& point, bool pressed) override;
    bool mousePressed(bool pressed, const qorTransformVector& point) override;
    bool mouseRightPressed(bool pressed, const qorTransformVector& point) override;
    bool mouseMoved(const qorTransformVector& point) override;
    // Reads the rows of the tree; from sPendingRowsFrom rows on, each is kept pending.
    void parsePropertiesTree(xmlNodePtr root) override;
    bool parseHeaderBox(xmlNodePtr node) override;
    bool parseChildren(xmlNodePtr node) override;
    void doneUpdatingProperties() override;

    // ---- Operations the combo box and dropdown may replace ----
    virtual bool mouseClickCheckSpecials(const qorTransformVector& point, bool pressed);
    virtual bool mousePressedCheckSpecials(bool pressed, const qorTransformVector& point);
    virtual bool containsIncludingScrollbar(const qorTransformVector& point);
    virtual void addItem(std::shared_ptr<qorUIObjectListItem> item);
    // Selects the shown row at the position; −1 or a position out of range selects the
    // first shown row. Ctrl adds or toggles and Shift selects a range when multiple
    // selection is allowed. Queues the change action when notify is set (or −1 was asked).
    void selectItem(int position, bool notify) override;
    virtual void selectItemByData(const std::string& data, bool notify);
    virtual void unselectAll();
    virtual bool addColorPicker(const std::string& xml);
    virtual void toggleColorPicker(int position);
    virtual bool renderColorPicker();
    virtual bool renderColorImagesStrip();
    virtual bool renderSearchField();
    virtual void setManageContextMenuCallback(ContextMenuCallback callback);
    virtual void createContextMenu(int x, int y);
    virtual void closeContextMenu();
    virtual bool isSearchFieldEnabled() { return false; }
    virtual std::string searchFieldId() { return ""; }
    virtual void initToolTip(const std::string& text, qorRect rect, bool below);

    // ---- Rows and selection ----
    // The shown row at the position; empty for a position out of range or a row that is gone.
    std::shared_ptr<qorUIObjectListItem> getItem(int position);
    std::shared_ptr<qorUIObjectListItem> getSelectedItem();
    std::vector<std::shared_ptr<qorUIObjectListItem>> getSelectedItems();
    // Position of the first shown row whose data equals the text exactly; −1 for none.
    int getItemIndexByData(const std::string& data);
    int getSelectedIndex() const { return mSelectedIndex; }
    int shownItemCount() const { return static_cast<int>(mFilteredItems.size()); }
    // The filter arrives in Base64; rows whose text does not contain it (ignoring ASCII
    // case) are hidden at the next paint.
    void setFilter(const std::string& base64Filter);
    void buildFilteredList();
    void updateItemRect(const std::shared_ptr<qorUIObjectListItem>& item, int position);
    void setCollapseBranch(const std::string& branch, bool collapsed);
    void collapseAllBranchesExceptSelectedOne();
    void enableHoldTimer(bool enabled, float delaySeconds);

    // ---- Sorting, colour strip and colour picker ----
    // A colour tag groups by tag with that tag's group first; "Alpha" sorts by name and
    // flips the direction each time it is chosen.
    void setSortByColor(const std::string& mode);
    void sortByColorAndUpdateRect(bool withSeparators);
    static bool compareItemsNamesAscending(const std::weak_ptr<qorUIObjectListItem>& a,
                                           const std::weak_ptr<qorUIObjectListItem>& b);
    static bool compareItemsNamesDescending(const std::weak_ptr<qorUIObjectListItem>& a,
                                            const std::weak_ptr<qorUIObjectListItem>& b);
    // Appends the id of the list and the text and tag of every tagged row, in parse order.
    void getSortedListData(std::string& listId, std::vector<std::string>& names, std::vector<std::string>& tags);
    void updateColorStrip();
    void closeColorPicker() { mColorPickerIndex = -1; }

    // ---- Extent and scrolling ----
    bool isOverScrollbar(const qorTransformVector& point);
    bool isDraggingScrollbar();
    void checkEnableScrollbar();
    // Height taken above the rows by the search field and the image strip.
    int headerHeight();

    // ---- Description children ----
    bool checkAddItem(xmlNodePtr node);
    // A new row from the attributes of a plain "listItem" entry.
    void addItemEntry(const qorListItemEntry& entry);
    bool checkAddItemAsObject(xmlNodePtr node);
    bool checkAddSeparationItemAsObject(xmlNodePtr node);
    bool checkAddItemCollection(xmlNodePtr node);

    bool checkAddSearchFieldObject(xmlNodePtr node);
    bool checkAddImageStripAsObject(xmlNodePtr node);
    bool checkAddColorPickerAsObject(xmlNodePtr node);

    // Shown rows in display order; every position the list hands out is one in this list.
    std::vector<std::weak_ptr<qorUIObjectListItem>> mFilteredItems;
    // Every row the list owns, in parse order; rows read through it are built first.
    qorListRows mItems{*this};
    // The same rows as the list itself keeps them: some may still be pending.
    std::vector<std::shared_ptr<qorUIObjectListItem>> mRows;
    // Builds a pending row from its recipe (nothing for a row already built); the row keeps
    // the text, data, tag, selection, branch state and hold delay it was given meanwhile.
    void buildRow(const std::shared_ptr<qorUIObjectListItem>& row);
    // Lists of at least this many rows put off building each row until it is shown or read.
    static inline size_t sPendingRowsFrom = 64;
    // ---- Rows kept as records ----
    // A list given records keeps a small record of each row (its texts, text colour and
    // the flags the list changes) and row objects only for the rows it shows or hands out,
    // a few more than fit its box, made again for other rows as it scrolls: a library of a
    // hundred thousand entries takes a record each instead of a whole row object each.
    // Plain entries appended later (appendItemEntries) become records too; rows given any
    // other way (setData, setRows, a description) take the list back to row objects.

    // Replaces every row with the records (the list takes records mode); every row is
    // built from `shape` (position, size, colours, font) with the record's texts, even rows
    // in the shape's colour and odd ones in `oddColor`.
    void setRecords(qorListRecords records, const qorListRowRecipe& shape, const std::string& oddColor);
    // The shape of the rows a plain "listItem" entry gives (as appendItemEntries builds them).
    static qorListRowRecipe entryRowShape(const qorListItemEntry& entry);
    // The row object bound to the record (its parse position), made now if it has none;
    // placed at the shown position when it has one (−1: not placed).
    std::shared_ptr<qorUIObjectListItem>& bindRecord(uint32_t record, int position);
    // The row objects the list holds now: in records mode those bound to records.
    size_t rowObjectCount() const;

    // Separators made by the colour sort; shown but never in mItems.
    std::vector<std::shared_ptr<qorUIObjectListItem>> mDynamicSeparations;
    std::string mSortMode = "grey";
    bool mNeedsSort = false;
    bool mSortAscending = false;
    std::string mFilter;
    std::string mChangedSelectionAction;
    int32_t mSelectedIndex = 0;
    std::shared_ptr<qorNewToolTip> mToolTip;
    int32_t mParsedItemCount = 0;
    int32_t mHScrollRange = 0;
    int32_t mVScrollRange = 0;
    bool mNeedsFilter = false;
    std::shared_ptr<qorUIObjectRect> mColorPicker;
    std::shared_ptr<qorUIObjectImageStrip> mImageStrip;
    std::shared_ptr<qorUIObjectRect> mSearchField;
    int32_t mColorPickerIndex = -1;
    bool mMultiSelectionAllowed = false;
    std::string mItemColor;
    std::string mItemColorAlt;
    ContextMenuCallback mContextMenuCallback = nullptr;

    // Set by every name sort just before it sorts: whether rows without a colour tag count
    // as empty for the name comparators.
    static inline bool compareNoColors = false;
    // The name sort's order: byte-wise, lower-cased, shorter first when one is the start of
    // the other (built rows and rows kept as records alike).
    static bool nameLess(std::string_view a, std::string_view b);

protected:
    void addRecipeRow(qorListRowRecipe&& row);
    // Once a list's rows are given: the hold timer and the list's own box as at the end of a
    // description's reading (where asked), then the shown rows and the scroll bar.
    void rowsGiven(bool asDescriptionEnds);
    // A new row at the end of the list, built now unless rows are kept pending.
    void appendRow(const std::shared_ptr<qorUIObjectListItem>& item, std::unique_ptr<qorListRowRecipe> recipe);
    // The counts and flags every row added to the list changes.
    void countAddedRow();
    // A row or separator the objects layer makes of the node as the kind, appended as a row
    // object read from a description (following the list's hold timer where asked); false
    // without an objects layer or when the node makes none.
    bool appendRowFromNode(xmlNodePtr node, const char* kind, bool followsHoldTrigger);
    // Builds a pending row; placed, it is laid out at its position as the shown rows are.
    void buildRow(const std::shared_ptr<qorUIObjectListItem>& row, bool place);
    // The list's box in unscaled pixels, as rows are laid out in it.
    qorRect rowsFrame();
    // Lays a built row out at the position, for a list of the width.
    void placeRow(const std::shared_ptr<qorUIObjectListItem>& item, int position, qorRect frame, double width);
    // Terminates and drops every row and separator; the shown rows stay until the next rebuild.
    void discardItems();
    // The window of rows the last paint showed; all rows are hidden again once the
    // shown rows have changed.
    int32_t mPaintedFirst = 0;
    int32_t mPaintedEnd = 0;
    bool mHideAllRows = true;
    // Whether rows read from descriptions now are left pending (the description is long).
    bool mPendingRows = false;
    // The row the current tooltip was made for.
    std::weak_ptr<qorUIObjectListItem> mToolTipRow;
    std::shared_ptr<qorUIObjectListView> selfList();

    // The shown row at the position, built (bound, in records mode) first.
    std::shared_ptr<qorUIObjectListItem> shownRow(size_t position);
    // Records mode: the bound rows' selection and branch state written back to their records.
    void syncBoundRows();
    // The same for the row in one slot of the pool.
    void keepRowState(size_t slot);
    // Records mode: drops the bound rows (terminating those nobody else holds).
    void releaseBoundRows();
    // Records mode: the slot's row written back, taken off its shown position and dropped.
    void unbindSlot(size_t slot);
    // Every row unselected (in records mode the records too).
    void clearSelection();
    void buildFilteredRecords();
    // Records mode: the bound rows laid out again when the list's width has changed.
    void layOutBoundRows();
    void sortRecords();
    void addEntryRecord(const qorListItemEntry& entry);
    bool mPooled = false;
    qorListRecords mRecords;
    // What every record's row is built from besides its texts.
    qorListRowRecipe mRecordShape;
    std::string mRecordOddColor;
    // The branch header the last entry added belonged to.
    int32_t mLastParent = -1;
    // The record shown at each position (mFilteredItems holds the bound ones' rows).
    std::vector<uint32_t> mFilteredRecords;
    // Whether the shown records are in parse order (no name sort since the last filter).
    bool mFilteredInOrder = true;
    // The width of the list when it last laid its shown rows out: rows bound later are laid
    // out as built rows were then.
    double mRecordsWidth = 0;
    // The bound rows and their records; a slot whose row nobody else holds and that is off
    // screen is the one rebound.
    std::deque<std::shared_ptr<qorUIObjectListItem>> mPool;
    std::deque<uint32_t> mPoolRecords;
    size_t mPoolCursor = 0;
    // Rows let go of while someone else still held them (the pointer's row, a pending
    // action's): terminated with the list, as the rows of a list built whole are, so that
    // none keeps its parent alive after.
    std::vector<std::weak_ptr<qorUIObjectListItem>> mReleasedRows;
    // Set while a row is bound: the list's extent reads no row meanwhile.
    bool mBinding = false;
};
