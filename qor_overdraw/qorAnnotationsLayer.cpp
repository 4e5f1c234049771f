// The markup layer: its markups by id, selection, highlights and editing, event reports,
// painting, and the making of markups and their items.
#include "qor_overdraw/qorAnnotationsLayer.h"

#include "foundation/utils.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorMarkupPaintCache.h"
#include "qor_overdraw/qor_uiobjects.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>

// ---- markup ----

qorAnnotationNode::qorAnnotationNode(std::weak_ptr<qorLayerMaster> master, std::weak_ptr<qorLayer> layer)
    : mMaster(std::move(master)), mLayer(std::move(layer))
{}

// A pencil stroke in progress is also held by the layer, so the markup lets go of it there first.
// Otherwise the layer would go on painting a stroke whose markup is gone. The layer is reached
// through the master, and with the master gone this step is skipped.
qorAnnotationNode::~qorAnnotationNode()
{
    auto master = mMaster.lock();
    auto layer = master ? master->findAnnotations() : nullptr;
    if (layer && layer->mPencilInProgress)
        for (const auto& item : mItems)
            if (item == layer->mPencilInProgress)
                layer->mPencilInProgress.reset();
    mItems.clear();
    // The markup owns its kept XML element, and xmlFreeNode frees that element with its children.
    // Nothing else may hold on to it past this point.
    if (mOriginalNode)
        xmlFreeNode(mOriginalNode);
}

void qorAnnotationNode::destroyAnnotation(const std::shared_ptr<qorLayerItem>& item)
{
    // An item that is not in this markup changes nothing, so a second call for the same item does
    // no harm.
    const auto found = std::find(mItems.begin(), mItems.end(), item);
    if (found == mItems.end())
        return;
    mItems.erase(found);
    // The selection is a weak reference and would stay valid while anyone else still holds the
    // item, so it is cleared by hand.
    if (mSelectedItem.lock() == item)
        mSelectedItem.reset();
    auto master = mMaster.lock();
    if (auto layer = master ? master->findAnnotations() : nullptr; layer && layer->mPencilInProgress == item)
        layer->mPencilInProgress.reset();
}

void qorAnnotationNode::show(bool visible)
{
    for (const auto& item : mItems)
        item->show(visible);
}

// Selects or unselects the markup as a whole. The items are told, but no single item is left
// selected in either case, so writeToClipboard() does nothing until selectAnnotation() names one.
// The highlight is stored as given, independent of `select`.
void qorAnnotationNode::setSelected(bool select, bool highlight)
{
    for (const auto& item : mItems) {
        if (select) {
            item->setJustSelected();
            item->parentJustSelected();
        } else {
            item->parentJustUnselected();
        }
    }
    mHighlighted = highlight;
    mSelectedItem.reset();
}

void qorAnnotationNode::writeToClipboard()
{
    auto layer = std::dynamic_pointer_cast<qorAnnotationsLayer>(mLayer.lock());
    auto item = mSelectedItem.lock();
    if (!layer || !item)
        return;
    // Checked before the text is built, so no item prepares clipboard data that nobody would
    // receive. The layer's own writeToClipboard() checks again when it locks the owner.
    if (!layer->mClipboardHook || layer->mClipboardHookOwner.expired())
        return;
    const std::string text = item->prepareClipboardData();
    if (!text.empty())
        layer->writeToClipboard(text);
}

// ---- layer ----

qorAnnotationsLayer::qorAnnotationsLayer(std::weak_ptr<qorLayerMaster> master) : qorLayer(std::move(master))
{
    mName = "annotations";
}

qorAnnotationsLayer::~qorAnnotationsLayer() { destroyAnnotations(); }

std::shared_ptr<qorLayerItem> qorAnnotationsLayer::selectedAnnotation()
{
    auto node = mCurrentNode.lock();
    return node ? node->mSelectedItem.lock() : nullptr;
}

// Records the item in the current markup only; without a current markup the call does nothing. The
// item is not checked for belonging to that markup, so the caller must pass one that does. A null
// item clears the selection.
void qorAnnotationsLayer::selectAnnotation(const std::shared_ptr<qorLayerItem>& item)
{
    if (auto node = mCurrentNode.lock())
        node->mSelectedItem = item;
}

// The handler gets the markup's own id, not its owner id. The line on standard error is written
// even when no handler is set; the result is true only if a handler was called.
bool qorAnnotationsLayer::sendEventNotification(const std::shared_ptr<qorAnnotationNode>& node, const std::string& type)
{
    if (!node)
        return false;
    std::fprintf(stderr, "notif:%s\n", type.c_str());
    return notifyMarkupEvent(node->mID, type);
}

std::optional<std::string> qorAnnotationsLayer::pixelData(int x, int y, bool forTooltip)
{
    // The locked owner is held until the hook returns, so it cannot be destroyed in the middle of
    // the call. The other two hooks below do the same.
    auto owner = mPixelDataHookOwner.lock();
    if (!mPixelDataHook || !owner)
        return std::nullopt;
    return mPixelDataHook(owner, x, y, forTooltip);
}

bool qorAnnotationsLayer::writeToClipboard(const std::string& text)
{
    auto owner = mClipboardHookOwner.lock();
    if (!mClipboardHook || !owner)
        return false;
    mClipboardHook(owner, text);
    return true;
}

bool qorAnnotationsLayer::notifyMarkupEvent(const std::string& markupID, const std::string& event)
{
    auto owner = mMarkupEventHookOwner.lock();
    if (!mMarkupEventHook || !owner)
        return false;
    mMarkupEventHook(owner, markupID, event);
    return true;
}

// Ends only the layer's hold on the stroke: the pencil picture is hidden and the release time
// cleared, while the item itself stays in its markup as a finished drawing.
void qorAnnotationsLayer::endPencilDrawing()
{
    if (!mPencilInProgress)
        return;
    mPencilInProgress->showPencil(false);
    mPencilInProgress->mReleaseTime = 0;
    mPencilInProgress.reset();
}

void qorAnnotationsLayer::destroyAnnotations()
{
    mCurrentNode.reset();
    while (!mNodes.empty())
        mNodes.pop_back();
}

qorMarkupPaintCache& qorAnnotationsLayer::paintCache()
{
    if (!mPaintCache)
        mPaintCache = std::make_unique<qorMarkupPaintCache>();
    return *mPaintCache;
}

// Gathers the items in markup and item order and hands them to the paint cache in one call, then
// paints the pencil in progress after them.
void qorAnnotationsLayer::containerPaint()
{
    std::vector<std::shared_ptr<qorAnnotationBase>> items;
    for (const auto& node : std::vector<std::shared_ptr<qorAnnotationNode>>(mNodes))
        for (const auto& item : node->mItems)
            // A shape the tool made and the user has not put down yet is not drawn.
            if (!item->mWaitingForPlacement || item->mPlaced)
                items.push_back(item);
    paintCache().paint(*this, items);
    // The local reference keeps the pencil alive through its own paint, even if the member is
    // reset meanwhile.
    if (auto pencil = mPencilInProgress)
        pencil->onPaintOpenGLContext();
}

bool qorAnnotationsLayer::isDraggingSomething()
{
    for (const auto& node : mNodes)
        for (const auto& item : node->mItems)
            if (item->isMoving())
                return true;
    return false;
}

std::shared_ptr<qorAnnotationNode> qorAnnotationsLayer::getMarkupByID(const std::string& id)
{
    for (const auto& node : mNodes)
        if (node->mOwnerID == id || node->mID == id)
            return node;
    return nullptr;
}

// Drops the layer's reference only; the markup's destructor runs when the last holder lets go. No
// event is sent from here, so a caller that wants one sends it first, as deleteMarkupWithID()
// does.
void qorAnnotationsLayer::destroyAnnotationNode(const std::shared_ptr<qorAnnotationNode>& node)
{
    if (mCurrentNode.lock() == node)
        mCurrentNode.reset();
    const auto found = std::find(mNodes.begin(), mNodes.end(), node);
    if (found != mNodes.end())
        mNodes.erase(found);
}

// The event goes out on each call that finds a markup, even when its items were already in the
// requested state.
void qorAnnotationsLayer::showMarkupWithID(const std::string& id, bool show)
{
    auto node = getMarkupByID(id);
    if (!node)
        return;
    node->show(show);
    sendEventNotification(node, show ? "shown" : "hidden");
}

bool qorAnnotationsLayer::deleteMarkupWithID(const std::string& id)
{
    auto node = getMarkupByID(id);
    if (!node)
        return false;
    // Reported first, so that the image still finds the markup by its id.
    sendEventNotification(node, "deleted");
    // The local `node` keeps the markup alive until this function returns, so its destructor,
    // which looks at the layer, cannot run while the list is being changed.
    destroyAnnotationNode(node);
    return true;
}

qorRect qorAnnotationsLayer::getMarkupRectWithID(const std::string& id)
{
    auto node = getMarkupByID(id);
    if (!node || node->mItems.empty())
        return {-1, -1, -1, -1};
    const auto& item = node->mItems.front();
    // The rectangle follows the displayed image, so it is worked out anew before it is read; a
    // stored one could date from an earlier view.
    item->makeBoundingRect(false);
    return item->mBoundingRect;
}

// Also switches every highlight off, but leaves the editing switches as they are.
void qorAnnotationsLayer::unselectAllMarkups()
{
    for (const auto& node : mNodes)
        node->setSelected(false, false);
    mCurrentNode.reset();
}

void qorAnnotationsLayer::selectMarkupWithID(const std::string& id, bool select, bool highlight)
{
    auto node = getMarkupByID(id);
    // Selecting the markup that is already current returns early, so a different `highlight` value
    // has no effect then.
    if (mCurrentNode.lock() == node && select)
        return;
    unselectAllMarkups();
    if (!node)
        return;
    if (select)
        mCurrentNode = node;
    node->setSelected(select, highlight);
}

void qorAnnotationsLayer::setEnableMarkupEditing(const std::string& id, bool enable)
{
    auto node = getMarkupByID(id);
    auto current = mCurrentNode.lock();
    // Another current markup leaves editing here whatever `enable` says, and even when the id is
    // unknown, because this runs before the check for a missing markup.
    if (current && current != node) {
        current->mEditingEnabled = false;
        for (const auto& item : current->mItems)
            item->mEditable = false;
    }
    if (!node)
        return;
    // The markup becomes current only if there was no current one; an existing current markup
    // keeps that place.
    if (enable && !current)
        mCurrentNode = node;
    node->mEditingEnabled = enable;
    for (const auto& item : node->mItems)
        item->mEditable = enable;
    // Highlight and editing exclude each other: turning editing off highlights the markup, turning
    // it on removes the highlight.
    node->mHighlighted = !enable;
}

// Looks at the current markup only; a highlighted markup that is not current does not count.
bool qorAnnotationsLayer::hasHighlights()
{
    auto node = mCurrentNode.lock();
    return node && node->mHighlighted && !node->mItems.empty();
}

// ---- creation ----

bool qorAnnotationsLayer::createAnnotationNode(const std::optional<std::string>& id)
{
    // A known id just makes that markup current: nothing is created and no "created" event is
    // sent.
    if (id) {
        if (auto found = getMarkupByID(*id)) {
            mCurrentNode = found;
            return true;
        }
    }
    // Needs the layer to be owned by a shared_ptr already, so this must not be called from the
    // layer's constructor.
    auto self = std::static_pointer_cast<qorAnnotationsLayer>(shared_from_this());
    auto node = std::make_shared<qorAnnotationNode>(mMaster, self);
    mNodes.push_back(node);
    mCurrentNode = node;
    // The given id comes first, then the draw owner's id, then a generated number. With owner id
    // "12" and no id given, the markup's id is "12" as well.
    node->mID = id ? *id : !mDrawOwnerID.empty() ? mDrawOwnerID : generateID();
    node->mOwnerID = mDrawOwnerID;
    node->mCreated = getDate();
    // Sent last, when the markup is in the list with its ids set, so a handler can already look it
    // up.
    sendEventNotification(node, "created");
    return true;
}

std::string qorAnnotationsLayer::generateID()
{
    int64_t candidate = 1;
    for (const auto& node : mNodes) {
        // Ends one past the largest number found, and gaps are not filled: ids 2 and 5 move the
        // candidate from 1 to 3 and then to 6. With no markups the result is 1. The 64-bit type
        // keeps the step past the largest int from overflowing.
        const int64_t value = uiUtils::leadingInt(node->mID.c_str());
        if (value >= candidate)
            candidate = value + 1;
    }
    // Past the largest int the next id is the largest int itself: never an id that reads
    // back as another number.
    return std::to_string(std::min<int64_t>(candidate, INT_MAX));
}

std::string qorAnnotationsLayer::getDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    // tm_year counts from 1900 and tm_mon from 0, so 100 and 0 print as 2000-01. The closing Z
    // marks the time as UTC.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                  utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

std::shared_ptr<qorLayerItem> qorAnnotationsLayer::createAnnotation(const std::string& type, const qorRect& rect)
{
    auto node = mCurrentNode.lock();
    // Items for the same owner gather in one markup; a changed owner id, or no current markup,
    // starts a new one. That markup stays in the layer even if the item then fails to initialise
    // and null is returned.
    if (!node || node->mOwnerID != mDrawOwnerID) {
        createAnnotationNode(std::nullopt);
        node = mCurrentNode.lock();
    }
    if (!node)
        return nullptr;
    const bool drawing = type == mToolType;
    mDrawLineThickness = uiScaler::scaleValue(2.5f);
    const qorVector4 colour{mDrawColor.x, mDrawColor.y, mDrawColor.z, 1};
    auto master = mMaster.lock();
    const std::string resources = master ? master->mResourcesPath : std::string();

    std::shared_ptr<qorAnnotationBase> item;
    if (type == "rect" || type == "oval" || type == "measure") {
        std::shared_ptr<qorAnnotationShape> shape;
        if (type == "rect")
            shape = std::make_shared<qorAnnotationRectangle>(mMaster, node);
        else if (type == "oval")
            shape = std::make_shared<qorAnnotationOval>(mMaster, node);
        else
            shape = std::make_shared<qorAnnotationMeasure>(mMaster, node);
        shape->mColor = colour;
        shape->mLineThickness = mDrawLineThickness;
        if (shape->init(rect)) {
            shape->mDrawing = drawing;
            item = shape;
        }
    } else if (type == "pen") {
        auto pencil = std::make_shared<qorAnnotationPencil>(mMaster, node);
        pencil->mColor = colour;
        pencil->mLineThickness = mDrawLineThickness;
        if (pencil->init({0, 0, 46, 46}, resources + "/assets/pencil.tif", false, 0)) {
            pencil->setOpacity(255);
            pencil->mHotSpot = {-8, -40};
            mPencilInProgress = pencil;
            pencil->mReleaseTime = 0;
            item = pencil;
        }
    } else if (type == "bitmap" || type == "densitometer") {
        const bool pin = type == "bitmap";
        std::shared_ptr<qorAnnotationBitmap> bitmap;
        if (pin)
            bitmap = std::make_shared<qorAnnotationBitmap>(mMaster, node);
        else
            bitmap = std::make_shared<qorAnnotationDensito>(mMaster, node);
        bitmap->mColor = colour;
        // The anchor is the middle of the rectangle: left 10 and right 30 give 10 + 20 / 2 = 20.
        // It is passed on below as a rectangle of no size.
        const float x = float(rect.left) + (float(rect.right) - float(rect.left)) / 2;
        const float y = float(rect.top) + (float(rect.bottom) - float(rect.top)) / 2;
        const std::string base = resources + "/assets/" + (pin ? "pin" : "densitometer");
        if (bitmap->init({y, x, y, x}, base, std::string("na"), 0)) {
            bitmap->mHotSpot = pin ? qorVector2{-13, -28} : qorVector2{-16, -16};
            item = bitmap;
        }
    }
    if (!item)
        return nullptr;

    // Items of this owner get no delete icon and the number 0. Others take their number from the
    // markup's id, so all items of one markup share it.
    if (node->mOwnerID == "tempExclusive") {
        item->setEnableDeleteIcon(false);
        item->mNumberID = 0;
    } else {
        item->setEnableDeleteIcon(true);
        item->mNumberID = uiUtils::leadingInt(node->mID.c_str());
    }
    item->mType = type;
    item->mLayer = weak_from_this();
    // An item joins its markup's editing state at once, not at the next mouse event: an item
    // made for a markup out of editing (a stored one loaded again) shows no delete icon.
    item->mEditable = node->mEditingEnabled;
    node->mItems.push_back(item);
    if (master)
        master->setNeedsDisplay();
    // The new item becomes its markup's selected item, so a following writeToClipboard() of the
    // markup refers to it.
    selectAnnotation(item);
    return item;
}
