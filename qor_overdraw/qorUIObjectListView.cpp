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
#include "qor_overdraw/qor_uihelpers.h"
#include "qor_overdraw/qor_uirender.h"
#include "qor_overdraw/qor_uitext.h"
#include "qor_overdraw/uiBuilder.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

bool named(xmlNodePtr node, const char* name)
{
    return node && node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

std::string lowered(std::string text)
{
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
    return std::static_pointer_cast<qorUIObjectListView>(shared_from_this());
}

void qorUIObjectListView::term()
{
    mFilteredItems.clear();
    discardItems();
    if (mColorPicker)
        mColorPicker->term();
    mColorPicker.reset();
    mColorPickerIndex = -1;
    if (mImageStrip)
        mImageStrip->term();
    mImageStrip.reset();
    if (mSearchField)
        mSearchField->term();
    mSearchField.reset();
    mDragGroup.reset();
    if (mToolTip)
        mToolTip->term();
    mToolTip.reset();
    qorUIObjectRect::term();
}

void qorUIObjectListView::discardItems()
{
    for (auto& item : mItems)
        if (item)
            item->term();
    mItems.clear();
    for (auto& item : mDynamicSeparations)
        if (item)
            item->term();
    mDynamicSeparations.clear();
}

// ---- Description --------------------------------------------------------------------

bool qorUIObjectListView::setDefinition(const std::string& xml)
{
    mFilteredItems.clear();
    discardItems();
    mParsedItemCount = 0;
    const bool done = qorUIObjectRect::setDefinition(xml);
    if (done)
        buildFilteredList();
    return done;
}

void qorUIObjectListView::setData(const std::string& xml)
{
    mFilteredItems.clear();
    mHideAllRows = true;
    discardItems();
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

bool qorUIObjectListView::parseHeaderBox(xmlNodePtr node)
{
    if (!qorUIObjectRect::parseHeaderBox(node))
        return false;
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
    return checkAddItemCollection(node) || checkAddItemAsObject(node) || checkAddItem(node) ||
           checkAddSeparationItemAsObject(node) || checkAddImageStripAsObject(node) ||
           checkAddColorPickerAsObject(node) || checkAddSearchFieldObject(node) || qorUIObjectRect::parseChildren(node);
}

void qorUIObjectListView::doneUpdatingProperties() { checkEnableScrollbar(); }

bool qorUIObjectListView::checkAddItem(xmlNodePtr node)
{
    auto master = layerMaster();
    if (!master || !named(node, "listItem"))
        return false;
    if (mParsedItemCount >= 0 && static_cast<size_t>(mParsedItemCount) < mItems.size()) {
        updateItemRect(mItems[static_cast<size_t>(mParsedItemCount)], mParsedItemCount);
    } else {
        const std::string text = stringProp(node, "text", "");
        const std::string data = stringProp(node, "data", "");
        const std::string image = stringProp(node, "image", "");
        const std::string swatch = stringProp(node, "colorSwatch", "");
        const std::string textColor = stringProp(node, "textColor", "white");
        const int fontSize = intProp(node, "fontSize", 12, 1);
        const int pitch = intProp(node, "height", 24, 1);
        const int itemsHeight = intProp(node, "itemsHeight", 24, 1);
        const std::string width = stringProp(node, "width", "");
        const std::string id = stringProp(node, "id", "");
        const bool branch = boolProp(node, "branch", false);
        const std::string parentBranch = stringProp(node, "parentBranch", "");

        std::string extra;
        if (!image.empty())
            extra = "colorTag:grey";
        else if (!swatch.empty())
            extra = "swatchTag:" + swatch;

        uiBuilder builder;
        const std::string description =
            builder.buildListItemObject("4", std::to_string(pitch * mParsedItemCount), width, itemsHeight, text, data,
                                        extra, mParsedItemCount % 2 == 0 ? "grey" : "dark grey", textColor, fontSize);

        auto item = std::make_shared<qorUIObjectListItem>(master, nullptr);
        item->mItemHeight = itemsHeight;
        item->init(nullptr);
        item->mParent = self();
        item->mType = "listItem";
        item->mId = id;
        item->mLayer = mLayer;
        item->setData(data);
        item->mBranch = branch;
        if (branch)
            item->mBranchCollapsed = false;
        if (!parentBranch.empty()) {
            item->mParentBranch = parentBranch;
            item->mHasParentBranch = true;
            item->mBranchHidden = false;
        }
        item->mBox.mParentRect = qorUIObjectListView::getRect(false); // the list's own box, also inside a combo
        item->setDefinition(description);
        item->mListView = selfList();
        if (item->holdTrigger() && holdTrigger())
            item->holdTrigger()->enableTimer(true, holdTrigger()->mInterval);
        item->mIndex = static_cast<int32_t>(mItems.size());
        mItems.push_back(item);
    }
    mParsedItemCount += 1;
    mNeedsFilter = true;
    mNeedsSort = true;
    return true;
}

bool qorUIObjectListView::checkAddItemAsObject(xmlNodePtr node)
{
    auto master = layerMaster();
    if (!master || !node)
        return false;
    if (named(node, "listItem64")) {
        const std::string content = Base64::decode(stringProp(node, "content", ""));
        xmlDocPtr doc = readOutsideXml(content.data(), content.size(), "UTF-8", kXmlParseRecoverOptions, "listItem64");
        if (!doc)
            return false;
        const bool taken = checkAddItemAsObject(xmlDocGetRootElement(doc));
        xmlFreeDoc(doc);
        return taken;
    }
    auto layer = master->findUIObjects();
    if (!layer)
        return false;
    auto item = std::dynamic_pointer_cast<qorUIObjectListItem>(
        layer->checkAddUIObjectFromNode(node, "listItem", self(), false));
    if (!item)
        return false;
    item->mListView = selfList();
    if (item->holdTrigger() && holdTrigger())
        item->holdTrigger()->enableTimer(true, holdTrigger()->mInterval);
    item->mIndex = static_cast<int32_t>(mItems.size());
    item->mBox.mParentRect = qorUIObjectListView::getRect(false);
    mItems.push_back(item);
    mParsedItemCount += 1;
    mNeedsFilter = true;
    mNeedsSort = true;
    return true;
}

bool qorUIObjectListView::checkAddSeparationItemAsObject(xmlNodePtr node)
{
    auto master = layerMaster();
    if (!master)
        return false;
    auto layer = master->findUIObjects();
    if (!layer)
        return false;
    auto item = std::dynamic_pointer_cast<qorUIObjectListItem>(
        layer->checkAddUIObjectFromNode(node, "listItemSeparation", self(), false));
    if (!item)
        return false;
    item->mListView = selfList();
    item->mIndex = static_cast<int32_t>(mItems.size());
    item->mBox.mParentRect = qorUIObjectListView::getRect(false);
    mItems.push_back(item);
    mParsedItemCount += 1;
    mNeedsFilter = true;
    mNeedsSort = true;
    return true;
}

bool qorUIObjectListView::checkAddItemCollection(xmlNodePtr node)
{
    if (!named(node, "listItemCollection"))
        return false;
    myXmlDoc* doc = mDoc ? mDoc.get() : nullptr;
    for (xmlNodePtr child = node->children; child; child = child->next) {
        xmlNodePtr element = myXmlDoc::getFixElementNode(child, doc);
        if (!element)
            continue;
        if (!checkAddItemAsObject(element) && !checkAddItem(element))
            checkAddSeparationItemAsObject(element);
        myXmlDoc::checkFreeFixElementNode(element, child, doc);
    }
    return true;
}

namespace {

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
    mItems.push_back(std::move(item));
    mNeedsFilter = true;
}

std::shared_ptr<qorUIObjectListItem> qorUIObjectListView::getItem(int position)
{
    if (position < 0 || static_cast<size_t>(position) >= mFilteredItems.size())
        return nullptr;
    return mFilteredItems[static_cast<size_t>(position)].lock();
}

std::shared_ptr<qorUIObjectListItem> qorUIObjectListView::getSelectedItem() { return getItem(mSelectedIndex); }

std::vector<std::shared_ptr<qorUIObjectListItem>> qorUIObjectListView::getSelectedItems()
{
    std::vector<std::shared_ptr<qorUIObjectListItem>> selected;
    for (auto& weak : mFilteredItems)
        if (auto item = weak.lock(); item && item->mSelected)
            selected.push_back(item);
    return selected;
}

int qorUIObjectListView::getItemIndexByData(const std::string& data)
{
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
    const int target = (position >= 0 && position < count) ? position : 0;
    int actionPosition = target;

    if (mMultiSelectionAllowed && qorUIRender::mPressedKey == kCommandKey) {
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
        for (auto& weak : mFilteredItems)
            if (auto item = weak.lock())
                item->setSelected(false);
        const int anchor = mSelectedIndex < 0 ? target : std::min(mSelectedIndex, count - 1);
        for (int i = std::min(anchor, target); i <= std::max(anchor, target); ++i)
            if (auto item = getItem(i))
                item->setSelected(true);
        mSelectedIndex = target;
    } else {
        for (auto& weak : mFilteredItems)
            if (auto item = weak.lock())
                item->setSelected(false);
        if (auto item = getItem(target))
            item->setSelected(true);
        mSelectedIndex = target;
    }

    if ((noneAsked || notify) && !mChangedSelectionAction.empty() && getItem(actionPosition)) {
        auto selected = getItem(mSelectedIndex);
        master->addDelayedAction(mChangedSelectionAction + "(" + (selected ? selected->getData() : std::string()) +
                                 ")");
    }
}

void qorUIObjectListView::selectItemByData(const std::string& data, bool notify)
{
    selectItem(getItemIndexByData(data), notify);
}

void qorUIObjectListView::unselectAll()
{
    for (auto& weak : mFilteredItems)
        if (auto item = weak.lock())
            item->setSelected(false);
}

void qorUIObjectListView::setFilter(const std::string& base64Filter)
{
    mFilter = Base64::decode(base64Filter);
    mNeedsFilter = true;
    mNeedsSort = true;
    setNeedsDisplay();
}

void qorUIObjectListView::buildFilteredList()
{
    std::string selectedData;
    if (auto selected = getItem(mSelectedIndex))
        selectedData = selected->getData();
    const std::string filter = lowered(mFilter);
    mFilteredItems.clear();
    for (auto& item : mItems) {
        if (!item || (item->mHasParentBranch && item->mBranchHidden))
            continue;
        if (!filter.empty() && lowered(item->getText()).find(filter) == std::string::npos)
            continue;
        updateItemRect(item, static_cast<int>(mFilteredItems.size()));
        mFilteredItems.push_back(item);
    }
    mNeedsFilter = false;
    mHideAllRows = true;
    if (!selectedData.empty())
        selectItemByData(selectedData, false);
    updateColorStrip();
}

void qorUIObjectListView::updateItemRect(const std::shared_ptr<qorUIObjectListItem>& item, int position)
{
    if (!item)
        return;
    qorRect r = getRect(false);
    const float scale = uiScaler::mScale;
    r.top = static_cast<float>(r.top) / scale;
    r.left = static_cast<float>(r.left) / scale;
    r.bottom = static_cast<float>(r.bottom) / scale;
    r.right = static_cast<float>(r.right) / scale;
    item->mBox.mX = "4";
    item->mBox.mY = std::to_string(item->mItemHeight * position);
    if (item->mBox.mW.find('%') == std::string::npos) {
        // As a stream writes a double ("%g"), without making a stream for each of thousands of rows.
        char width[32];
        std::snprintf(width, sizeof width, "%g", r.right - r.left - 8);
        item->mBox.mW = width;
    }
    if (item->mBox.mH.find('%') == std::string::npos)
        item->mBox.mH = std::to_string(item->mItemHeight);
    item->updateBox(r, true);
    item->mIndex = position;
}

// ---- Branches -----------------------------------------------------------------------

void qorUIObjectListView::setCollapseBranch(const std::string& branch, bool collapsed)
{
    for (auto& item : mItems) {
        if (!item)
            continue;
        if (!item->mBranch && item->mHasParentBranch && item->mParentBranch == branch) {
            item->mBranchHidden = collapsed;
            if (item->mTextField)
                item->mTextField->setDirty(true);
        } else if (item->mBranch && item->mTextField && item->mTextField->text() == branch) {
            item->mBranchCollapsed = collapsed;
            item->mTextField->setTextColor(uiColor::parseColor4(collapsed ? "light grey" : "cyan"));
            item->mTextField->setDirty(true);
        }
    }
    mNeedsFilter = true;
}

void qorUIObjectListView::collapseAllBranchesExceptSelectedOne()
{
    std::shared_ptr<qorUIObjectListItem> keep;
    for (auto& item : mItems) {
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
    for (auto& item : mItems)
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
    if (!holdTrigger())
        return;
    holdTrigger()->enableTimer(enabled, delaySeconds);
    for (auto& item : mItems)
        if (item && item->holdTrigger())
            item->holdTrigger()->enableTimer(enabled, delaySeconds);
}
