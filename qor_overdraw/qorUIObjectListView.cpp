// The list view's rows: reading them from descriptions and data, filtering, branches,
// selection and the hold timers used for dragging rows.
#include "qor_overdraw/qorUIObjectListView.h"

#include "app/runtime/qorTimer.h"
#include "foundation/Base64.h"
#include "foundation/myXmlDoc.h"
#include "qor_overdraw/qorNewToolTip.h"
#include "qor_overdraw/qorUIObjectColorPicker.h"
#include "qor_overdraw/qorUIObjectStrips.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qorUITerm.h"
#include "qor_overdraw/qor_uihelpers.h"
#include "qor_overdraw/qor_uirender.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_overdraw/uiBuilder.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// The rows a description gives: its children and those of its row collections.
size_t rowCount(xmlNodePtr root)
{
    // Three plain items and a collection of ten give 13. Any other child element counts as one row
    // as well, and a null root gives 0, so the number is a quick estimate for choosing pending
    // rows and not an exact count.
    size_t count = 0;
    for (xmlNodePtr child = root ? root->children : nullptr; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        count += elementNamed(child, "listItemCollection") ? xmlChildElementCount(child) : 1;
    }
    return count;
}

std::string lowered(std::string text)
{
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 127 would be where char is signed.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The key the window layer reports while Ctrl (the Command key elsewhere) or Shift is down.
constexpr int kCommandKey = 17;
constexpr int kShiftKey = 16;

} // namespace

qorUIObjectListView::qorUIObjectListView(std::shared_ptr<qorLayerMaster> master, std::shared_ptr<qorUIObject> parent)
    : qorUIObjectRect(std::move(master), std::move(parent))
{}

qorUIObjectListView::~qorUIObjectListView() { qorUIObjectListView::term(); }

std::shared_ptr<qorUIObjectListView> qorUIObjectListView::selfList()
{
    // Works only once the list is owned by a shared_ptr, so not from its constructor. Rows keep
    // the result as a weak pointer and do not hold their list alive.
    return std::static_pointer_cast<qorUIObjectListView>(shared_from_this());
}

void qorUIObjectListView::term()
{
    // The filtered list holds only weak pointers into the rows, so it is emptied before the rows
    // themselves end.
    mFilteredItems.clear();
    discardItems();
    termParts(mColorPicker);
    mColorPickerIndex = -1;
    termParts(mImageStrip, mSearchField);
    mDragGroup.reset();
    termParts(mToolTip);
    qorUIObjectRect::term();
}

void qorUIObjectListView::discardItems()
{
    // Ends the rows wherever they are kept: built rows, the list's own separators, pool rows, and
    // released rows that somebody else still holds. The records go together with the filtered
    // positions, because those positions index into the records and would point at nothing without
    // them.
    termAll(mRows);
    termAll(mDynamicSeparations);
    termAll(mPool);
    for (auto& released : mReleasedRows)
        if (const auto row = released.lock())
            row->term();
    mReleasedRows.clear();
    mPoolRecords.clear();
    mPoolCursor = 0;
    mRecords.clear();
    mFilteredRecords.clear();
}

// ---- Description --------------------------------------------------------------------

bool qorUIObjectListView::setDefinition(const std::string& xml)
{
    // The old rows must be gone before the new description is read: checkAddItem would otherwise
    // find a row at position 0, 1 and so on, and keep it instead of reading the new one.
    mFilteredItems.clear();
    discardItems();
    mPooled = false;
    mParsedItemCount = 0;
    const bool done = qorUIObjectRect::setDefinition(xml);
    if (done)
        buildFilteredList();
    return done;
}

void qorUIObjectListView::setData(const std::string& xml)
{
    // Replaces all rows. The old ones are dropped before the text is looked at, so empty or
    // unreadable data leaves an empty list rather than the previous rows.
    mFilteredItems.clear();
    mHideAllRows = true;
    discardItems();
    mPooled = false;
    mParsedItemCount = 0;
    if (xml.empty())
        return;
    myXmlDoc doc;
    if (!doc.load(xml, false) || !doc.mDoc)
        return;
    qorMutexLocker lock(mMutex);
    parsePropertiesTree(xmlDocGetRootElement(doc.mDoc));
    buildFilteredList();
    checkEnableScrollbar();
}

void qorUIObjectListView::parsePropertiesTree(xmlNodePtr root)
{
    // However the rows come (the list's own description, its data, the tree of the object
    // it belongs to), a long list keeps them pending: writing and reading a description for
    // each of a thousand rows is most of the time a big list takes to appear.
    const bool pending = mPendingRows;
    // The flag is only raised here, never lowered: inside a caller that already keeps rows
    // pending, a short tree stays pending too. The earlier value comes back afterwards, so later
    // single rows are built at once again.
    mPendingRows = pending || rowCount(root) >= sPendingRowsFrom;
    qorUIObjectRect::parsePropertiesTree(root);
    mPendingRows = pending;
}

bool qorUIObjectListView::parseHeaderBox(xmlNodePtr node)
{
    if (!qorUIObjectRect::parseHeaderBox(node))
        return false;
    // Attributes that are missing return to their defaults, so nothing carries over from an
    // earlier description. The rows are discarded here because the children read next bring the
    // new ones.
    mItemColor = stringProp(node, "itemColor", "");
    mItemColorAlt = stringProp(node, "itemColorAlt", "");
    mChangedSelectionAction = stringProp(node, "changedSelectionAction", "");
    mMultiSelectionAllowed = boolProp(node, "multiSelectionAllowed", false);
    mParsedItemCount = 0;
    discardItems();
    return true;
}

bool qorUIObjectListView::parseChildren(xmlNodePtr node)
{
    // The first reader that takes the node ends the chain, so the order counts. A "listItem" is
    // tried as a full object before checkAddItem reads it as plain attributes, and what no reader
    // takes goes to the base.
    return checkAddItemCollection(node) || checkAddItemAsObject(node) || checkAddItem(node) ||
           checkAddSeparationItemAsObject(node) || checkAddImageStripAsObject(node) ||
           checkAddColorPickerAsObject(node) || checkAddSearchFieldObject(node) || qorUIObjectRect::parseChildren(node);
}

void qorUIObjectListView::doneUpdatingProperties() { checkEnableScrollbar(); }

bool qorUIObjectListView::checkAddItem(xmlNodePtr node)
{
    auto master = layerMaster();
    if (!master || !elementNamed(node, "listItem"))
        return false;
    // When a row already stands at the position being read, it is only laid out again and counted;
    // the node's attributes are not looked at.
    if (mParsedItemCount >= 0 && static_cast<size_t>(mParsedItemCount) < mRows.size()) {
        updateItemRect(mRows[static_cast<size_t>(mParsedItemCount)], mParsedItemCount);
        countAddedRow();
        return true;
    }
    qorListItemEntry entry;
    entry.text = stringProp(node, "text", "");
    entry.data = stringProp(node, "data", "");
    entry.image = stringProp(node, "image", "");
    entry.colorSwatch = stringProp(node, "colorSwatch", "");
    entry.textColor = stringProp(node, "textColor", "white");
    entry.fontSize = intProp(node, "fontSize", 12, 1);
    // "height" is the distance from one row to the next, while "itemsHeight" below is the height
    // of the row itself.
    entry.pitch = intProp(node, "height", 24, 1);
    entry.itemsHeight = intProp(node, "itemsHeight", 24, 1);
    entry.width = stringProp(node, "width", "");
    entry.id = stringProp(node, "id", "");
    entry.branch = boolProp(node, "branch", false);
    entry.parentBranch = stringProp(node, "parentBranch", "");
    addItemEntry(entry);
    return true;
}

void qorUIObjectListView::addItemEntry(const qorListItemEntry& entry)
{
    auto master = layerMaster();
    if (!master)
        return;
    // A list kept as records stores the entry alone; no row object is made for it here.
    if (mPooled) {
        addEntryRecord(entry);
        return;
    }
    auto recipe = std::make_unique<qorListRowRecipe>();
    recipe->text = entry.text;
    recipe->data = entry.data;
    recipe->textColor = entry.textColor;
    recipe->fontSize = entry.fontSize;
    recipe->height = entry.itemsHeight;
    recipe->width = entry.width;
    // An image is not used by name: its presence gives the row the grey colour mark. It also wins
    // over a swatch, which is passed on by name, so that "red" becomes "swatchTag:red".
    if (!entry.image.empty())
        recipe->extra = "colorTag:grey";
    else if (!entry.colorSwatch.empty())
        recipe->extra = "swatchTag:" + entry.colorSwatch;
    recipe->x = "4";
    // mParsedItemCount is the number of the row being added: with a distance of 24 the third row
    // has count 2 and lies at y = 48. Even counts are grey, odd ones dark grey.
    recipe->y = std::to_string(entry.pitch * mParsedItemCount);
    recipe->color = mParsedItemCount % 2 == 0 ? "grey" : "dark grey";
    recipe->ownDescription = true;
    // The switch is global and may have changed by the time a pending row is built, so its value
    // now is kept with the recipe.
    recipe->noTextures = uiBuilder::sDisableTextFieldTextures;

    auto item = std::make_shared<qorUIObjectListItem>(master, nullptr);
    item->mItemHeight = entry.itemsHeight;
    item->init(nullptr);
    item->mParent = self();
    item->mType = "listItem";
    item->mId = entry.id;
    item->mLayer = mLayer;
    item->setData(recipe->data);
    // The tag its description gives it, known before the row is built.
    if (!entry.image.empty())
        item->mColorTag = "grey";
    item->mBranch = entry.branch;
    if (entry.branch)
        item->mBranchCollapsed = false;
    if (!entry.parentBranch.empty()) {
        // A row of a branch starts shown; only setCollapseBranch hides it.
        item->mParentBranch = entry.parentBranch;
        item->mHasParentBranch = true;
        item->mBranchHidden = false;
    }
    appendRow(item, std::move(recipe));
}

void qorUIObjectListView::appendItemEntries(const std::vector<qorListItemEntry>& entries)
{
    if (entries.empty())
        return;
    qorMutexLocker lock(mMutex);
    // Pending from as many rows on as when they come in the description.
    const bool pending = mPendingRows;
    // Rows already in the list count towards the limit, but those built earlier stay built; only
    // the new entries are kept pending.
    mPendingRows = pending || mRows.size() + entries.size() >= sPendingRowsFrom;
    for (const qorListItemEntry& entry : entries)
        addItemEntry(entry);
    mPendingRows = pending;
    // One filter pass serves the whole batch, after the last entry is in.
    buildFilteredList();
}

void qorUIObjectListView::appendRow(const std::shared_ptr<qorUIObjectListItem>& item,
                                    std::unique_ptr<qorListRowRecipe> recipe)
{
    // Ties the row to the list and gives it its recipe. The parent rectangle and the hold delay
    // are set before the row is built, because buildRow carries both over the reading of the
    // description.
    item->mBox.mParentRect = qorUIObjectListView::getRect(false); // the list's own box, also inside a combo
    item->mListView = selfList();
    if (item->holdTrigger() && holdTrigger())
        item->holdTrigger()->enableTimer(true, holdTrigger()->mInterval);
    item->mIndex = static_cast<int32_t>(mRows.size());
    item->mRecipe = std::move(recipe);
    mRows.push_back(item);
    // The recipe must be in place by now, as buildRow returns at once for a row without one. The
    // row is not placed yet; the next filter pass does that when it knows the row's shown
    // position.
    if (!mPendingRows)
        buildRow(item, false);
    countAddedRow();
}

void qorUIObjectListView::countAddedRow()
{
    // The count doubles as the number of the next row, from which addItemEntry takes the y
    // position and the alternating colour.
    mParsedItemCount += 1;
    mNeedsFilter = true;
    mNeedsSort = true;
}

void qorUIObjectListView::setRows(std::vector<qorListRowRecipe> rows)
{
    // Gives the list its rows as recipes, with no description to read for the list itself. An
    // empty vector clears the list and stops there.
    mFilteredItems.clear();
    mHideAllRows = true;
    discardItems();
    mPooled = false;
    mParsedItemCount = 0;
    if (rows.empty())
        return;
    qorMutexLocker lock(mMutex);
    mPendingRows = rows.size() >= sPendingRowsFrom;
    for (qorListRowRecipe& row : rows)
        addRecipeRow(std::move(row));
    mPendingRows = false;
    // Does what the end of a description would have done, since none was read here.
    rowsGiven(true);
}

void qorUIObjectListView::rowsGiven(bool asDescriptionEnds)
{
    // As the reading of a description ends.
    if (asDescriptionEnds) {
        if (!mOnHold.empty() && mHoldTrigger)
            mHoldTrigger->enableTimer(true, mHoldDelay);
        if (!mDraggable && !mMovedByTitleBar)
            setDynamicRect(qorRect{}, false);
    }
    buildFilteredList();
    checkEnableScrollbar();
}

void qorUIObjectListView::addRecipeRow(qorListRowRecipe&& row)
{
    // Without a layer master or an objects layer the row is dropped silently and not counted.
    auto master = layerMaster();
    if (!master)
        return;
    auto layer = master->findUIObjects();
    if (!layer)
        return;
    if (row.separation) {
        // A separator is never pending: its description is written and read at once, and the
        // document can be freed as soon as the row has been made from it.
        const std::string description =
            uiBuilder().buildListItemSeparationObject(row.x, row.y, row.width, row.height, row.color);
        xmlDocPtr doc =
            readOutsideXml(description.data(), description.size(), "UTF-8", kXmlParseRecoverOptions, "list row");
        if (doc) {
            checkAddSeparationItemAsObject(xmlDocGetRootElement(doc));
            xmlFreeDoc(doc);
        }
        return;
    }
    auto item = std::dynamic_pointer_cast<qorUIObjectListItem>(layer->createEmptyUIObjectFromType("listItem"));
    if (!item || !item->init())
        return;
    // The recipe is moved out of the argument, so from here on only the new recipe may be read.
    auto recipe = std::make_unique<qorListRowRecipe>(std::move(row));
    item->mParent = self();
    // What its description will say of data and tag, known before the row is built.
    item->setData(recipe->data);
    // The prefix "colorTag:" is 9 characters long, so "colorTag:red" leaves "red".
    if (recipe->extra.starts_with("colorTag:"))
        item->mColorTag = recipe->extra.substr(9);
    appendRow(item, std::move(recipe));
}

void qorUIObjectListView::buildRow(const std::shared_ptr<qorUIObjectListItem>& row) { buildRow(row, true); }

void qorUIObjectListView::buildRow(const std::shared_ptr<qorUIObjectListItem>& row, bool place)
{
    // A row that is already built has no recipe and returns here, so callers need not check first.
    if (!row || !row->mRecipe)
        return;
    // Taking the recipe out ends the pending state before anything is read: getText and isVisible
    // then answer from the row itself, and a nested call for the same row returns at once.
    const std::unique_ptr<qorListRowRecipe> recipe = std::move(row->mRecipe);
    const bool textures = uiBuilder::sDisableTextFieldTextures;
    // The builder reads this global switch, so the value from when the row was added is set just
    // for this call and then put back.
    uiBuilder::sDisableTextFieldTextures = recipe->noTextures;
    const std::string description =
        uiBuilder().buildListItemObject(recipe->x, recipe->y, recipe->width, recipe->height, recipe->text, recipe->data,
                                        recipe->extra, recipe->color, recipe->textColor, recipe->fontSize, recipe->id);
    uiBuilder::sDisableTextFieldTextures = textures;
    // What the list did to the row while it waited outlasts the reading of its description.
    const std::string data = row->mData;
    const std::string tag = row->mColorTag;
    const bool selected = row->mSelected;
    // The raw flag is read because isVisible() also weighs in branch hiding, which would then be
    // stored as if the row had been switched off.
    const bool visible = row->qorUIObject::mVisible;
    const float holdDelay = row->holdTrigger() ? row->holdTrigger()->mInterval : 0.0f;
    const qorRect parentRect = row->mBox.mParentRect;
    // A row from an entry reads the text as its own definition; one from setRows is read from a
    // parsed tree, with its id taken from the root and its parent rectangle put back after. If
    // that text cannot be parsed, the row stays without content but is no longer pending.
    if (recipe->ownDescription) {
        row->setDefinition(description);
    } else {
        xmlDocPtr doc =
            readOutsideXml(description.data(), description.size(), "UTF-8", kXmlParseRecoverOptions, "list row");
        if (doc) {
            xmlNodePtr root = xmlDocGetRootElement(doc);
            row->mId = stringProp(root, "id", "");
            row->parsePropertiesTree(root);
            xmlFreeDoc(doc);
        }
        row->mBox.mParentRect = parentRect;
    }
    row->mData = data;
    row->mColorTag = tag;
    // Goes through setSelected and not the field, so that a swatch just read from the description
    // learns the state too.
    row->setSelected(selected);
    if (row->holdTrigger())
        row->holdTrigger()->enableTimer(true, holdDelay);
    // A header collapsed or opened while pending had no text field to colour; light grey stands
    // for collapsed, cyan for open.
    if (row->mBranchColourPending && row->mBranch && row->mTextField) {
        row->mTextField->setTextColor(uiColor::parseColor4(row->mBranchCollapsed ? "light grey" : "cyan"));
        row->mTextField->setDirty(true);
    }
    row->mBranchColourPending = false;
    // A row the paint switched off stays off until a paint shows it.
    row->setVisible(visible);
    // Placed as the list placed it while it waited; a row it never placed keeps the
    // place its description gives.
    if (place && recipe->placedWidth >= 0)
        placeRow(row, row->mIndex, rowsFrame(), recipe->placedWidth);
}

bool qorUIObjectListView::checkAddItemAsObject(xmlNodePtr node)
{
    auto master = layerMaster();
    if (!master || !node)
        return false;
    // The "content" attribute holds a whole row description in Base64. It is decoded, parsed and
    // handed back to this method, and its document is freed once the row is made. Content that
    // cannot be parsed returns false, so the next readers are offered the node.
    if (elementNamed(node, "listItem64")) {
        const std::string content = Base64::decode(stringProp(node, "content", ""));
        xmlDocPtr doc = readOutsideXml(content.data(), content.size(), "UTF-8", kXmlParseRecoverOptions, "listItem64");
        if (!doc)
            return false;
        const bool taken = checkAddItemAsObject(xmlDocGetRootElement(doc));
        xmlFreeDoc(doc);
        return taken;
    }
    return appendRowFromNode(node, "listItem", true);
}

bool qorUIObjectListView::checkAddSeparationItemAsObject(xmlNodePtr node)
{
    // Separators do not follow the list's hold trigger, as they are not there to be dragged.
    return appendRowFromNode(node, "listItemSeparation", false);
}

bool qorUIObjectListView::appendRowFromNode(xmlNodePtr node, const char* kind, bool followsHoldTrigger)
{
    auto master = layerMaster();
    if (!master)
        return false;
    auto layer = master->findUIObjects();
    if (!layer)
        return false;
    // The layer makes the row complete from the node, so it has no recipe and is never pending. If
    // the node gives no object, or one that is not a list row, the list stays as it was.
    auto item =
        std::dynamic_pointer_cast<qorUIObjectListItem>(layer->checkAddUIObjectFromNode(node, kind, self(), false));
    if (!item)
        return false;
    item->mListView = selfList();
    if (followsHoldTrigger && item->holdTrigger() && holdTrigger())
        item->holdTrigger()->enableTimer(true, holdTrigger()->mInterval);
    item->mIndex = static_cast<int32_t>(mRows.size());
    item->mBox.mParentRect = qorUIObjectListView::getRect(false);
    mRows.push_back(item);
    countAddedRow();
    return true;
}

bool qorUIObjectListView::checkAddItemCollection(xmlNodePtr node)
{
    if (!elementNamed(node, "listItemCollection"))
        return false;
    myXmlDoc* doc = mDoc ? mDoc.get() : nullptr;
    for (xmlNodePtr child = node->children; child; child = child->next) {
        // The element may stand in for the child, so each one obtained here is handed back to
        // checkFreeFixElementNode together with its child before the loop moves on.
        xmlNodePtr element = myXmlDoc::getFixElementNode(child, doc);
        if (!element)
            continue;
        // An element that none of the three readers takes is skipped; the collection still counts
        // as read.
        if (!checkAddItemAsObject(element) && !checkAddItem(element))
            checkAddSeparationItemAsObject(element);
        myXmlDoc::checkFreeFixElementNode(element, child, doc);
    }
    return true;
}

namespace {

// Each such part is taken once. While the member is set, a further node of that type is refused,
// and parseChildren passes it on to the next reader.
template <class Member>
bool addSubObject(qorUIObjectListView& list, xmlNodePtr node, const char* type, std::shared_ptr<Member>& member)
{
    auto master = list.layerMaster();
    if (!master || member)
        return false;
    auto layer = master->findUIObjects();
    if (!layer)
        return false;
    auto object = std::dynamic_pointer_cast<Member>(layer->checkAddUIObjectFromNode(node, type, list.self(), false));
    if (!object)
        return false;
    member = object;
    return true;
}

} // namespace

bool qorUIObjectListView::checkAddSearchFieldObject(xmlNodePtr node)
{
    // The search field has no type of its own: the first "rect" child that reaches this reader
    // becomes the search field, and later ones fall through to the base.
    return addSubObject(*this, node, "rect", mSearchField);
}

bool qorUIObjectListView::checkAddImageStripAsObject(xmlNodePtr node)
{
    return addSubObject(*this, node, "imageStrip", mImageStrip);
}

bool qorUIObjectListView::checkAddColorPickerAsObject(xmlNodePtr node)
{
    return addSubObject(*this, node, "colorPicker", mColorPicker);
}

// ---- Rows and selection -------------------------------------------------------------------

void qorUIObjectListView::addItem(std::shared_ptr<qorUIObjectListItem> item)
{
    // Adds the row as it is, without setting its list, index or parent rectangle. Its index and
    // place come with the next filter pass.
    mRows.push_back(std::move(item));
    mNeedsFilter = true;
}

std::shared_ptr<qorUIObjectListItem> qorUIObjectListView::getItem(int position)
{
    // A negative position stands for no row; mSelectedIndex is passed in unchecked and may be -1.
    if (position < 0)
        return nullptr;
    return shownRow(static_cast<size_t>(position));
}

size_t qorListRows::size() const { return mList->mPooled ? mList->mRecords.size() : mList->mRows.size(); }

qorListRows::Row& qorListRows::operator[](size_t position) const
{
    // For a records list the record is bound to a row object on access. The position counts all
    // records, while the binding also needs the place among the shown ones, which is -1 for a
    // record filtered out.
    if (mList->mPooled) {
        // Bound where it is shown, as a built row stays placed at its position.
        const auto& shown = mList->mFilteredRecords;
        int at = -1;
        // In ascending order a binary search is enough: with records 2, 5 and 9 shown, position 5
        // is found at place 1, while 6 lands on 9, does not match and stays -1. In any other order
        // the whole list is searched.
        if (mList->mFilteredInOrder) {
            const auto found = std::lower_bound(shown.begin(), shown.end(), static_cast<uint32_t>(position));
            if (found != shown.end() && *found == position)
                at = static_cast<int>(found - shown.begin());
        } else if (const auto found = std::find(shown.begin(), shown.end(), static_cast<uint32_t>(position));
                   found != shown.end()) {
            at = static_cast<int>(found - shown.begin());
        }
        return mList->bindRecord(static_cast<uint32_t>(position), at);
    }
    // The position is not checked and must be below size(). A pending row is built before it is
    // handed out.
    Row& row = mList->mRows[position];
    mList->buildRow(row);
    return row;
}

std::shared_ptr<qorUIObjectListItem> qorUIObjectListView::getSelectedItem() { return getItem(mSelectedIndex); }

std::vector<std::shared_ptr<qorUIObjectListItem>> qorUIObjectListView::getSelectedItems()
{
    std::vector<std::shared_ptr<qorUIObjectListItem>> selected;
    // Both branches walk the shown rows in their shown order, so a selected row that is filtered
    // out is not returned. Pending rows are built, so the caller gets complete rows.
    if (mPooled) {
        syncBoundRows();
        for (size_t i = 0; i < mFilteredRecords.size(); ++i)
            if (mRecords[mFilteredRecords[i]].selected)
                if (auto item = shownRow(i))
                    selected.push_back(item);
        return selected;
    }
    for (auto& weak : mFilteredItems)
        if (auto item = weak.lock(); item && item->mSelected) {
            buildRow(item);
            selected.push_back(item);
        }
    return selected;
}

int qorUIObjectListView::getItemIndexByData(const std::string& data)
{
    // The result is a position among the shown rows, the kind selectItem and getItem take. The
    // first match wins when several rows share the data, and -1 means no match.
    if (mPooled) {
        for (size_t i = 0; i < mFilteredRecords.size(); ++i)
            if (mRecords.data(mFilteredRecords[i]) == data)
                return static_cast<int>(i);
        return -1;
    }
    for (size_t i = 0; i < mFilteredItems.size(); ++i)
        if (auto item = mFilteredItems[i].lock(); item && item->getData() == data)
            return static_cast<int>(i);
    return -1;
}

void qorUIObjectListView::selectItem(int position, bool notify)
{
    auto master = layerMaster();
    if (!master || mFilteredItems.empty())
        return;
    const int count = static_cast<int>(mFilteredItems.size());
    const bool noneAsked = position == -1;
    // A position out of range falls back to the first row. With five rows, 9 and -1 both select
    // row 0, but -1 also reports the action below even when notify is false.
    const int target = (position >= 0 && position < count) ? position : 0;
    int actionPosition = target;

    if (mMultiSelectionAllowed && qorUIRender::mPressedKey == kCommandKey) {
        // With at most one row selected, Ctrl adds the target and makes it the current row. From
        // two on it toggles the target and leaves the current row alone, unless the target is the
        // current row itself: then none is current and no action is reported.
        if (getSelectedItems().size() <= 1) {
            if (auto item = getItem(target))
                item->setSelected(true);
            mSelectedIndex = target;
        } else {
            if (auto item = getItem(target))
                item->setSelected(!item->mSelected);
            actionPosition = mSelectedIndex;
            if (target == mSelectedIndex) {
                mSelectedIndex = -1;
                actionPosition = -1;
            }
        }
    } else if (mMultiSelectionAllowed && qorUIRender::mPressedKey == kShiftKey) {
        clearSelection();
        // Shift selects the range from the current row to the target, both included, in either
        // direction: current 5 and target 2 give rows 2 to 5. With no current row the range is
        // just the target, and a current row past the end is pulled back to the last one.
        const int anchor = mSelectedIndex < 0 ? target : std::min(mSelectedIndex, count - 1);
        for (int i = std::min(anchor, target); i <= std::max(anchor, target); ++i)
            if (auto item = getItem(i))
                item->setSelected(true);
        mSelectedIndex = target;
    } else {
        clearSelection();
        if (auto item = getItem(target))
            item->setSelected(true);
        mSelectedIndex = target;
    }

    if ((noneAsked || notify) && !mChangedSelectionAction.empty() && getItem(actionPosition)) {
        auto selected = getItem(mSelectedIndex);
        // The selected row's data becomes the action's argument: an action "pick" and data "a"
        // queue "pick(a)".
        master->addDelayedAction(mChangedSelectionAction + "(" + (selected ? selected->getData() : std::string()) +
                                 ")");
    }
}

void qorUIObjectListView::selectItemByData(const std::string& data, bool notify)
{
    // Data that no shown row has gives -1, which selectItem takes as a request for the first row.
    selectItem(getItemIndexByData(data), notify);
}

void qorUIObjectListView::unselectAll() { clearSelection(); }

void qorUIObjectListView::setFilter(const std::string& base64Filter)
{
    mFilter = Base64::decode(base64Filter);
    // Only marks the list; the shown rows stay the same until the next filter pass.
    mNeedsFilter = true;
    mNeedsSort = true;
    setNeedsDisplay();
}

void qorUIObjectListView::buildFilteredList()
{
    if (mPooled) {
        buildFilteredRecords();
        return;
    }
    // The selection is remembered by its data, because positions shift when rows drop out. It has
    // to be read before the shown list is cleared, since mSelectedIndex counts in that list. A
    // selected row with empty data is not selected again.
    std::string selectedData;
    if (auto selected = getItem(mSelectedIndex))
        selectedData = selected->getData();
    const std::string filter = lowered(mFilter);
    mFilteredItems.clear();
    for (auto& item : mRows) {
        if (!item || (item->mHasParentBranch && item->mBranchHidden))
            continue;
        // A row stays if the filter occurs anywhere in its text, regardless of case; an empty
        // filter keeps every row that no branch hides.
        if (!filter.empty() && lowered(item->getText()).find(filter) == std::string::npos)
            continue;
        // The size before the row is added is its shown position: the third row to pass gets 2.
        // This replaces the index it had from its place in mRows.
        updateItemRect(item, static_cast<int>(mFilteredItems.size()));
        mFilteredItems.push_back(item);
    }
    mNeedsFilter = false;
    mHideAllRows = true;
    // The first shown row gives the height of every row: the list's extent needs it built.
    if (!mFilteredItems.empty())
        buildRow(mFilteredItems.front().lock());
    if (!selectedData.empty())
        selectItemByData(selectedData, false);
    updateColorStrip();
}

qorRect qorUIObjectListView::rowsFrame()
{
    qorRect r = getRect(false);
    // Row boxes are laid out in unscaled units, so the scale is divided out: at a scale of 2,
    // edges at 100 and 500 become 50 and 250.
    const float scale = uiScaler::mScale;
    r.top = static_cast<float>(r.top) / scale;
    r.left = static_cast<float>(r.left) / scale;
    r.bottom = static_cast<float>(r.bottom) / scale;
    r.right = static_cast<float>(r.right) / scale;
    return r;
}

void qorUIObjectListView::updateItemRect(const std::shared_ptr<qorUIObjectListItem>& item, int position)
{
    if (!item)
        return;
    const qorRect r = rowsFrame();
    if (item->isPending()) {
        // Laid out when it is built, at the width the list has now.
        item->mRecipe->placedWidth = r.right - r.left;
        // buildRow later places the row by this index. It tells a row that has been placed from
        // one that never was by the width stored above being 0 or more.
        item->mIndex = position;
        return;
    }
    placeRow(item, position, r, r.right - r.left);
}

void qorUIObjectListView::placeRow(const std::shared_ptr<qorUIObjectListItem>& item, int position, qorRect frame,
                                   double width)
{
    // Position 3 at a row height of 24 gives y = "72", and a width of 208 gives "200", which
    // leaves 4 units free on either side. Sizes given in percent are kept, as updateBox works them
    // out against the frame.
    item->mBox.mX = "4";
    item->mBox.mY = std::to_string(item->mItemHeight * position);
    if (item->mBox.mW.find('%') == std::string::npos) {
        // As a stream writes a double ("%g"), without making a stream for each of thousands of rows.
        char text[32];
        std::snprintf(text, sizeof text, "%g", width - 8);
        item->mBox.mW = text;
    }
    if (item->mBox.mH.find('%') == std::string::npos)
        item->mBox.mH = std::to_string(item->mItemHeight);
    item->updateBox(frame, true);
    item->mIndex = position;
}

// ---- Branches -----------------------------------------------------------------------

void qorUIObjectListView::setCollapseBranch(const std::string& branch, bool collapsed)
{
    if (mPooled) {
        syncBoundRows();
        // A branch is known by the text of its header, so headers with the same text collapse and
        // open together.
        for (size_t i = 0; i < mRecords.size(); ++i)
            if (mRecords[i].branch && mRecords.text(i) == branch)
                mRecords[i].collapsed = collapsed;
    }
    // The bound rows of a records list show the change at once, as built rows do.
    std::vector<std::shared_ptr<qorUIObjectListItem>> bound(mPool.begin(), mPool.end());
    for (auto* list : {&mRows, &bound})
        for (auto& item : *list) {
            if (!item)
                continue;
            // Only plain rows are hidden with their branch; a header that itself has a parent
            // branch stays shown.
            if (!item->mBranch && item->mHasParentBranch && item->mParentBranch == branch) {
                item->mBranchHidden = collapsed;
                if (item->mTextField)
                    item->mTextField->setDirty(true);
            } else if (item->mBranch && item->isPending() && item->getText() == branch) {
                // A pending header has no text field to recolour, so the change is noted and
                // buildRow applies the colour.
                item->mBranchCollapsed = collapsed;
                item->mBranchColourPending = true;
            } else if (item->mBranch && item->mTextField && item->mTextField->text() == branch) {
                item->mBranchCollapsed = collapsed;
                item->mTextField->setTextColor(uiColor::parseColor4(collapsed ? "light grey" : "cyan"));
                item->mTextField->setDirty(true);
            }
        }
    // The rows keep their places until the next filter pass leaves out the hidden ones.
    mNeedsFilter = true;
}

void qorUIObjectListView::collapseAllBranchesExceptSelectedOne()
{
    if (mPooled) {
        syncBoundRows();
        // Walks down to the first selected row and keeps the last header passed on the way: with
        // headers at 0, 4 and 8 and row 6 selected, 4 is kept. Without a selection the last header
        // of the list is kept.
        int64_t keep = -1;
        for (size_t i = 0; i < mRecords.size(); ++i) {
            if (mRecords[i].branch)
                keep = static_cast<int64_t>(i);
            else if (mRecords[i].selected)
                break;
        }
        std::vector<std::string> others;
        for (size_t i = 0; i < mRecords.size(); ++i)
            if (mRecords[i].branch && static_cast<int64_t>(i) != keep)
                others.emplace_back(mRecords.text(i));
        for (const std::string& name : others)
            setCollapseBranch(name, true);
        // The kept branch is opened last, so it ends up open even if another header with the same
        // text was just collapsed.
        if (keep >= 0)
            setCollapseBranch(std::string(mRecords.text(static_cast<size_t>(keep))), false);
        mNeedsFilter = true;
        return;
    }
    std::shared_ptr<qorUIObjectListItem> keep;
    // The same walk as for records, over the row objects: the last header before the first
    // selected row is the one to keep.
    for (auto& item : mRows) {
        if (!item)
            continue;
        if (item->mBranch)
            keep = item;
        else if (item->mSelected)
            break;
    }
    // The header's text is the branch name; read the names first, since collapsing
    // rewrites the headers.
    std::vector<std::string> others;
    for (auto& item : mRows)
        if (item && item->mBranch && item != keep)
            others.push_back(item->getText());
    for (const std::string& name : others)
        setCollapseBranch(name, true);
    if (keep)
        setCollapseBranch(keep->getText(), false);
    mNeedsFilter = true;
}

void qorUIObjectListView::enableHoldTimer(bool enabled, float delaySeconds)
{
    // The list's own trigger decides: without one the rows are left alone too. Rows added later
    // take their delay from it in appendRow and appendRowFromNode.
    if (!holdTrigger())
        return;
    holdTrigger()->enableTimer(enabled, delaySeconds);
    for (auto& item : mRows)
        if (item && item->holdTrigger())
            item->holdTrigger()->enableTimer(enabled, delaySeconds);
    // The pool rows of a records list are not in mRows, so they are set separately.
    for (auto& item : mPool)
        if (item && item->holdTrigger())
            item->holdTrigger()->enableTimer(enabled, delaySeconds);
}
