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

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class qorNewToolTip;
class qorUIObjectImageStrip;

class qorUIObjectListView : public qorUIObjectRect, public qorUIListItemOwner {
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
    // The box, shrunk to the height of its rows (it never grows beyond the box).
    qorRect getRect(bool withScrollBars) override;
    bool onClick(const qorTransformVector& point, bool pressed) override;
    bool mousePressed(bool pressed, const qorTransformVector& point) override;
    bool mouseRightPressed(bool pressed, const qorTransformVector& point) override;
    bool mouseMoved(const qorTransformVector& point) override;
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
    bool checkAddItemAsObject(xmlNodePtr node);
    bool checkAddSeparationItemAsObject(xmlNodePtr node);
    bool checkAddItemCollection(xmlNodePtr node);
    bool checkAddSearchFieldObject(xmlNodePtr node);
    bool checkAddImageStripAsObject(xmlNodePtr node);
    bool checkAddColorPickerAsObject(xmlNodePtr node);

    // Shown rows in display order; every position the list hands out is one in this list.
    std::vector<std::weak_ptr<qorUIObjectListItem>> mFilteredItems;
    // Every row the list owns, in parse order.
    std::vector<std::shared_ptr<qorUIObjectListItem>> mItems;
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

protected:
    // Terminates and drops every row and separator; the shown rows stay until the next rebuild.
    void discardItems();
    // The window of rows the last paint showed; all rows are hidden again once the
    // shown rows have changed.
    int32_t mPaintedFirst = 0;
    int32_t mPaintedEnd = 0;
    bool mHideAllRows = true;
    // The row the current tooltip was made for.
    std::weak_ptr<qorUIObjectListItem> mToolTipRow;
    std::shared_ptr<qorUIObjectListView> selfList();
};
