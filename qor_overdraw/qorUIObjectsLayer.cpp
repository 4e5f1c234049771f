// The UI-objects layer: the description loader, the type registries, painting by
// priority and mouse routing to groups and free objects.
#include "qor_overdraw/qorUIObjectsLayer.h"

#include "foundation/Base64.h"
#include "foundation/myXmlDoc.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIObjectAnimation.h"
#include "qor_overdraw/qorUIObjectColorPicker.h"
#include "qor_overdraw/qorUIObjectComboBox.h"
#include "qor_overdraw/qorUIObjectControls.h"
#include "qor_overdraw/qorUIObjectDialog.h"
#include "qor_overdraw/qorUIObjectHSLPicker.h"
#include "qor_overdraw/qorUIObjectListItem.h"
#include "qor_overdraw/qorUIObjectListView.h"
#include "qor_overdraw/qorUIObjectNavigator.h"
#include "qor_overdraw/qorUIObjectRect.h"
#include "qor_overdraw/qorUIObjectSticker.h"
#include "qor_overdraw/qorUIObjectStrips.h"
#include "qor_overdraw/qor_uihelpers.h"
#include "qor_overdraw/qor_uiobjects.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Builds groups and objects from XML descriptions, keeps them in mGroups and mFreeObjects, and
// hands painting, mouse input and Escape on to them. createGroup decodes a whole document and goes
// through createUIGroup and createUIObjectFromXml, which take their makers from the built-in types
// first and from the registered factories after that. An object in mFreeObjects that belongs to a
// living group is left to that group for painting and the mouse. Painting and event routing walk
// over copies of the lists, because the actions they run may change the lists. While this flag is
// set, only toolbar groups and tooltips are painted.
bool gLimitedPaintMode = false;

namespace {

// An entry's term may reach back into the list that held it: it is taken out first.
template <class List, class Entry>
void removeAndEnd(List& list, const Entry& entry)
{
    auto it = std::find(list.begin(), list.end(), entry);
    // An entry that is not in the list is not ended, so removing the same entry twice ends it
    // once.
    if (it == list.end())
        return;
    // This copy keeps the entry alive past the erase. The calls below use it and not the
    // parameter, which may refer to the very slot that is erased.
    auto kept = *it;
    list.erase(it);
    kept->term();
}

template <class List>
void endAllTakenOut(List& list)
{
    // The whole list is emptied before the first term runs, so a term that looks into the list
    // finds none of the old entries. Whatever a term adds to the list meanwhile stays there and is
    // not ended by this loop.
    auto entries = std::move(list);
    list.clear();
    for (auto& entry : entries)
        entry->term();
}

// A kind's factory: a kind registered again takes the new callback.
template <class Factories, class Callback>
void setFactory(Factories& factories, const std::string& type, Callback callback)
{
    for (auto& element : factories)
        if (element->mType == type) {
            // Replacing the callback in place keeps one entry for each type, so the first match in
            // factoryOf is the only one.
            element->mCallback = std::move(callback);
            return;
        }
    factories.push_back(std::make_unique<typename Factories::value_type::element_type>(type, std::move(callback)));
}

// The kind's callback; none for a kind not registered.
template <class Factories>
auto factoryOf(const Factories& factories, const std::string& type) -> decltype(factories.front()->mCallback)
{
    // The callback is returned by value, so a factory may register its own type again while it
    // runs. Callers have to test the result before calling it.
    for (const auto& element : factories)
        if (element->mType == type)
            return element->mCallback;
    return nullptr;
}

using BuiltInMaker = std::shared_ptr<qorUIObject> (*)(const std::shared_ptr<qorLayerMaster>& master);

// Gives every class a maker with the same signature, so that the table below can hold plain
// function pointers. The object starts without a parent; whoever creates it sets mParent
// afterwards.
template <class T>
std::shared_ptr<qorUIObject> makeBuiltIn(const std::shared_ptr<qorLayerMaster>& master)
{
    return std::make_shared<T>(master, nullptr);
}

struct BuiltInType {
    const char* name;
    BuiltInMaker make; // null while the class is not part of the toolkit yet
};

// The object types a description can name without registering anything. The names are
// reserved: a custom factory under one of them is never used.
const BuiltInType kBuiltInTypes[] = {
    {"rect", &makeBuiltIn<qorUIObjectRect>},
    {"button", &makeBuiltIn<qorUIObjectButton>},
    {"checkbox", &makeBuiltIn<qorUIObjectCheckBox>},
    {"scroller", &makeBuiltIn<qorUIObjectScroller>},
    {"radio", &makeBuiltIn<qorUIObjectRadioControl>},
    {"colorPicker", &makeBuiltIn<qorUIObjectColorPicker>},
    {"imageStrip", &makeBuiltIn<qorUIObjectImageStrip>},
    {"colorStrip", &makeBuiltIn<qorUIObjectColorStrip>},
    {"colorSwatch", &makeBuiltIn<qorUIObjectColorSwatch>},
    {"listItem", &makeBuiltIn<qorUIObjectListItem>},
    {"listItemSeparation", &makeBuiltIn<qorUIObjectListItemSeparation>},
    {"listView", &makeBuiltIn<qorUIObjectListView>},
    {"navigation", &makeBuiltIn<qorUIObjectNavigator>},
    {"comboBox", &makeBuiltIn<qorUIObjectComboBox>},
    {"dropDown", &makeBuiltIn<qorUIObjectDropdown>},
    {"spacer", &makeBuiltIn<qorUIObjectSpacer>},
    {"animation", &makeBuiltIn<qorUIObjectAnimation>},
    {"hslPicker", &makeBuiltIn<qorUIObjectHSLPicker>},
    {"sticker", &makeBuiltIn<qorUIObjectSticker>},
    {"modernToggle", &makeBuiltIn<qorUIObjectModernToggle>},
    {"titleBar", &makeBuiltIn<qorUIObjectTitleBar>},
};

// A missing attribute reads as an empty string, so callers cannot tell it from one that is present
// but empty.
std::string attribute(xmlNodePtr node, const char* name) { return stringProp(node, name, ""); }

// One object64 entry of a window-level document.
struct ObjectEntry {
    // The content is the decoded XML, not the Base64 text of the attribute.
    std::string content, id, type;
    bool needsAlignment = true;
    bool needsAutomaticHorizontalAlignment = false;
};

} // namespace

qorUIObjectsLayer::qorUIObjectsLayer(std::weak_ptr<qorLayerMaster> master) : qorLayer(std::move(master)) {}

qorUIObjectsLayer::~qorUIObjectsLayer()
{
    // Without the factories, nothing that runs during the teardown can make a custom object or
    // group. The terms below must not call selfLayer either: the last owner is gone by now, and
    // shared_from_this would throw.
    mCustomObjectFactories.clear();
    mCustomGroupFactories.clear();
    destroyUIGroups();
    destroyUIObjects();
    destroyContextMenu();
}

std::shared_ptr<qorUIObjectsLayer> qorUIObjectsLayer::selfLayer()
{
    // Works only while a shared_ptr owns the layer, so it cannot be used in the constructor or the
    // destructor.
    return std::static_pointer_cast<qorUIObjectsLayer>(shared_from_this());
}

void qorUIObjectsLayer::containerClosed()
{
    destroyUIObjects();
    destroyUIGroups();
    // A context menu that is also in mGroups was already ended one step earlier, so its term has
    // to bear a second call. The pointer stays set.
    if (mContextMenuGroup)
        mContextMenuGroup->term();
}

// ---------------------------------------------------------------------------------------
// Building

std::shared_ptr<qorUIGroup> qorUIObjectsLayer::createGroup(const std::string& document, bool addToList,
                                                           const std::shared_ptr<qorViewer>& viewer,
                                                           qorUIGroupCallback callback)
{
    auto master = mMaster.lock();
    if (!master)
        return nullptr;
    // Descriptions carry server text (names, notes): parsed as outside input.
    myXmlDoc doc;
    doc.mDoc = readOutsideXml(document.data(), document.size(), "UTF-8", kXmlParseRecoverOptions, "UI description");
    // The recovering parser makes an empty document of text without markup: not a description.
    if (!doc.mDoc || !xmlDocGetRootElement(doc.mDoc))
        return nullptr;

    std::string groupContent, groupId, groupType;
    std::vector<ObjectEntry> entries;
    xmlNodePtr root = xmlDocGetRootElement(doc.mDoc);
    // The whole document is read into strings before any layer is touched, so one that cannot be
    // parsed leaves an earlier group with the same id as it was. The objects may stand before or
    // after the groupBox; of several groupBox nodes the last one counts.
    for (xmlNodePtr node = root ? root->children : nullptr; node; node = node->next) {
        if (elementNamed(node, "groupBox")) {
            groupContent = Base64::decode(attribute(node, "content"));
            groupId = attribute(node, "id");
            groupType = attribute(node, "type");
        } else if (elementNamed(node, "object64")) {
            ObjectEntry entry;
            entry.content = Base64::decode(attribute(node, "content"));
            entry.id = attribute(node, "id");
            entry.type = attribute(node, "type");
            entry.needsAlignment = boolProp(node, "needsAlignment", true);
            entry.needsAutomaticHorizontalAlignment = boolProp(node, "needsAutomaticHorizontalAlignment", false);
            entries.push_back(std::move(entry));
        }
    }

    // The group goes into the layer that the master finds, which need not be this one. That is why
    // the calls below go through the local pointer.
    auto layer = master->findUIObjects();
    if (!layer)
        return nullptr;
    // A group built again from a new document holds the new objects only: the ones of the
    // earlier document would otherwise be found first by id, painted twice and kept alive.
    if (auto existing = layer->findUIGroup(groupId))
        existing->destroyObjects();
    // For an id that is already in the list this returns the existing group, emptied just above,
    // with the new definition read into it.
    auto group = layer->createUIGroup(groupType, groupId, groupContent, addToList);
    if (!group)
        return nullptr;
    group->mViewer = viewer;
    group->mGroupCallback = callback;
    for (const auto& entry : entries) {
        // An entry whose type is unknown or whose init fails is left out, and the group is still
        // built from the others.
        auto object = layer->createUIObjectFromXml(entry.type, entry.id, entry.content, nullptr, true);
        if (!object)
            continue;
        // These flags come from the entry and not from the object's own definition, so they are
        // set after creation and before the group aligns its objects.
        object->mNeedsAlignment = entry.needsAlignment;
        object->mAutomaticHorizontalAlignment = entry.needsAutomaticHorizontalAlignment;
        group->addObjectRef(object, layer, -1);
    }
    // Runs once, after the last object is in, so that the alignment sees the complete group.
    group->onAlignObjects();
    // A group with an opacity of 0 gets no presses, moves or Escape from this layer.
    group->setOpacity(255);
    return group;
}

std::shared_ptr<qorUIGroup> qorUIObjectsLayer::createUIGroup(const std::string& type, const std::string& id,
                                                             const std::string& definition, bool addToList)
{
    viewport().initFromLayer(shared_from_this());
    // A known id keeps its group, with its place in the list and its type; the type passed in then
    // plays no part.
    auto group = findUIGroup(id);
    if (!group) {
        auto master = mMaster.lock();
        // Tested before the registered factories, so a factory registered as "strip" is never
        // asked.
        if (type == "strip") {
            group = std::make_shared<qorUIGroup>(master);
        } else if (auto factory = getCreateCustomGroupElementCallback(type)) {
            group = factory(master);
        }
        if (!group)
            return nullptr;
        group->mType = type;
        group->mId = id;
        group->mLayer = selfLayer();
        // A group left out of the list is not found by id, painted or sent events by this layer.
        // The caller holds it, and a second call with the same id builds another one.
        if (addToList)
            mGroups.push_back(group);
    }
    // Down while the definition is read, so that code which tests mReady can tell a half-read
    // group from a finished one.
    group->mReady = false;
    group->setDefinition(definition);
    group->mReady = true;
    return group;
}

// Makes a bare object that knows its type and layer but is in no list. The caller still has to
// call init, set the id and parent, and read the definition.
std::shared_ptr<qorUIObject> qorUIObjectsLayer::createEmptyUIObjectFromType(const std::string& type)
{
    auto master = mMaster.lock();
    std::shared_ptr<qorUIObject> object;
    const auto builtIn = std::find_if(std::begin(kBuiltInTypes), std::end(kBuiltInTypes),
                                      [&](const BuiltInType& t) { return type == t.name; });
    if (builtIn != std::end(kBuiltInTypes)) {
        // A built-in name without a maker gives no object; the factories are not tried for it.
        if (builtIn->make)
            object = builtIn->make(master);
    } else if (auto factory = getCreateCustomObjectElementCallback(type)) {
        object = factory(master, nullptr);
    }
    if (!object)
        return nullptr;
    object->mType = type;
    // A weak reference, so the layer and its objects do not keep each other alive.
    object->mLayer = weak_from_this();
    return object;
}

std::shared_ptr<qorUIObject> qorUIObjectsLayer::createUIObjectFromXml(const std::string& type, const std::string& id,
                                                                      const std::string& definition,
                                                                      const std::shared_ptr<qorUIObject>& parent,
                                                                      bool addToLayer)
{
    // The new object takes over the id, and the earlier one is ended even if the creation below
    // then fails. An empty id counts like any other: a second object without an id ends the first.
    // Each object in a layer therefore needs an id of its own.
    if (auto existing = findUIObject(id)) {
        std::fprintf(stderr, "ALREADY: %s\n", id.c_str());
        destroyUIObject(existing);
    }
    auto object = createEmptyUIObjectFromType(type);
    if (!object)
        return nullptr;
    object->mId = id;
    object->mParent = parent;
    // The object is in no list yet, so a failed init leaves nothing to take out again.
    if (!object->init())
        return nullptr;
    // The object joins the list before its definition is read, so it can already be found by its
    // id during the reading. The parent gets its child only together with the list entry; with
    // addToLayer false, the caller has to keep the returned object.
    if (addToLayer) {
        mFreeObjects.push_back(object);
        if (parent)
            parent->mChildren.push_back(object);
    }
    object->setDefinition(definition);
    return object;
}

// ---- The navigator

const std::string navigationObjectDefault =
    R"n(<root><HBox x="50%-90" y="50%-90" width="180" height="180" align="top" spacing="4" cornerSize="0")n"
    R"n( shadow="on" shadowSize="10" color="rgba(20%,20%,20%,80%)" keepInsideImage="true")n"
    R"n( marqueeNavigation="true" fadeEffect="true"/>)n"
    R"n(<titleBar hideButton="true" text="100%" updateType="magnification" x="0" y="0" width="180" height="28")n"
    R"n( align="left" spacing="4" background="rgba(10%,10%,10%,80%)" color="rgba(90%,90%,90%,100%)"/>)n"
    R"n(<image x="0" y="28" width="178" height="150" source="navigationThumbnail.tif" preserveRatio="true")n"
    R"n( origin="renderPreview" align="center" margin="2"/></root>)n";

bool qorUIObjectsLayer::createNavigationObject(const std::string& thumbnailPath)
{
    viewport().initFromLayer(shared_from_this());
    // A navigator that already exists stays as it is, and the path passed in is not used for it.
    if (findUIObject("navigation"))
        return true;
    auto object = createUIObjectFromXml("navigation", "navigation", navigationObjectDefault, nullptr, true);
    if (!object)
        return false;
    auto navigator = std::dynamic_pointer_cast<qorUIObjectNavigator>(object);
    // An empty path keeps the image source named in the default description.
    if (navigator && navigator->mThumbnail && !thumbnailPath.empty())
        navigator->mThumbnail->setPreviewSource(thumbnailPath);
    // Hidden, so it takes no mouse events until a change of magnification shows it.
    object->show(false);
    return true;
}

void qorUIObjectsLayer::destroyNavigationObject()
{
    if (auto navigator = findUIObject("navigation"))
        destroyUIObject(navigator);
}

std::shared_ptr<qorUIObject> qorUIObjectsLayer::checkAddUIObjectFromNode(xmlNodePtr node, const std::string& type,
                                                                         const std::shared_ptr<qorUIObject>& parent,
                                                                         bool addToLayer)
{
    // The node's type has to match exactly. A null result lets the caller try the node as
    // something else.
    if (!(elementNamed(node, "root") || elementNamed(node, "objectXml")) || attribute(node, "type") != type)
        return nullptr;
    auto object = createEmptyUIObjectFromType(type);
    if (!object || !object->init())
        return nullptr;
    object->mParent = parent;
    // No earlier object with this id is looked up or ended here, as createUIObjectFromXml does.
    // findUIObject returns the first match in the list, so the caller has to see to it that the id
    // is free.
    object->mId = attribute(node, "id");
    // Here the object is read completely before it joins the list, so a search by id during the
    // reading does not find it.
    object->parsePropertiesTree(node);
    if (addToLayer) {
        mFreeObjects.push_back(object);
        if (parent)
            parent->mChildren.push_back(object);
    }
    return object;
}

void qorUIObjectsLayer::addCreateCustomObjectElement(const std::string& type, qorCreateCustomObjectCallback callback)
{
    setFactory(mCustomObjectFactories, type, std::move(callback));
}

void qorUIObjectsLayer::addCreateCustomGroupElement(const std::string& type, qorCreateCustomGroupCallback callback)
{
    setFactory(mCustomGroupFactories, type, std::move(callback));
}

qorCreateCustomObjectCallback qorUIObjectsLayer::getCreateCustomObjectElementCallback(const std::string& type) const
{
    return factoryOf(mCustomObjectFactories, type);
}

qorCreateCustomGroupCallback qorUIObjectsLayer::getCreateCustomGroupElementCallback(const std::string& type) const
{
    return factoryOf(mCustomGroupFactories, type);
}

// ---------------------------------------------------------------------------------------
// Finding and removing

std::shared_ptr<qorUIObject> qorUIObjectsLayer::findUIObject(const std::string& id) const
{
    for (const auto& object : mFreeObjects)
        if (object->mId == id)
            return object;
    return nullptr;
}

std::shared_ptr<qorUIGroup> qorUIObjectsLayer::findUIGroup(const std::string& id) const
{
    for (const auto& group : mGroups)
        if (group->mId == id)
            return group;
    return nullptr;
}

void qorUIObjectsLayer::destroyUIObject(const std::shared_ptr<qorUIObject>& object)
{
    removeAndEnd(mFreeObjects, object);
}

// Takes the object out without ending it, for a caller that goes on using it. That caller has to
// hold its own reference and call term itself when it is done.
void qorUIObjectsLayer::simplyRemoveUIObject(const std::shared_ptr<qorUIObject>& object)
{
    auto it = std::find(mFreeObjects.begin(), mFreeObjects.end(), object);
    if (it != mFreeObjects.end())
        mFreeObjects.erase(it);
}

void qorUIObjectsLayer::destroyUIGroup(const std::shared_ptr<qorUIGroup>& group) { removeAndEnd(mGroups, group); }

void qorUIObjectsLayer::destroyUIGroups() { endAllTakenOut(mGroups); }

void qorUIObjectsLayer::destroyUIObjects() { endAllTakenOut(mFreeObjects); }

void qorUIObjectsLayer::destroyContextMenu()
{
    if (!mContextMenuGroup)
        return;
    // The group is passed by reference to the member, but removeAndEnd works on its own copy, so a
    // term that resets mContextMenuGroup does no harm to the call.
    destroyUIGroup(mContextMenuGroup);
    mContextMenuGroup.reset();
}

// ---------------------------------------------------------------------------------------
// Painting and events

void qorUIObjectsLayer::setUpdateProperties()
{
    // Walks the lists themselves and not copies, so the methods called here must not add or remove
    // objects or groups.
    for (auto& object : mFreeObjects)
        object->setUpdateProperties();
    for (auto& group : mGroups)
        group->setUpdateProperties();
}

bool qorUIObjectsLayer::servesAsFreeObject(const std::shared_ptr<qorUIObject>& object)
{
    // Both visibility flags have to be on. The group reference is weak: once the group is gone,
    // lock gives null and the object counts as free again.
    return object->qorLayerItem::mVisible && object->isVisible() && !object->mGroup.lock();
}

void qorUIObjectsLayer::containerPaint()
{
    viewport().initFromLayer(shared_from_this());
    // A stable order by priority, which is also the mouse order (reversed).
    std::stable_sort(mGroups.begin(), mGroups.end(),
                     [](const auto& a, const auto& b) { return a->mPriority < b->mPriority; });
    auto groups = mGroups; // painting may run actions that change the list
    // All groups update their properties before the first one paints, so a change that one group
    // makes to another shows in the same frame.
    for (auto& group : groups)
        group->onUpdateProperties();
    for (auto& group : groups)
        if (!gLimitedPaintMode || group->isToolbar())
            group->onPaintOpenGLContext();
    // One copy serves both loops. The first leaves objects in a group to that group and is skipped
    // in limited mode; the tooltip loop takes every object in either mode.
    auto objects = mFreeObjects;
    if (!gLimitedPaintMode)
        for (auto& object : objects)
            if (!object->mGroup.lock())
                object->onPaintOpenGLContext();
    // Tooltips lie above everything else.
    for (auto& object : objects)
        object->onPaintTooltips();
}

// Shared by the left and right button, which differ only in the two methods passed in. Calls
// through member pointers still reach the overrides of derived classes.
bool qorUIObjectsLayer::routePress(bool pressed, const qorTransformVector& point,
                                   bool (qorUIObject::*onObject)(bool, const qorTransformVector&),
                                   bool (qorUIGroup::*onGroup)(bool, const qorTransformVector&))
{
    if (!mMaster.lock())
        return false;
    bool taken = false;
    auto objects = mFreeObjects;
    // The loop does not stop at the first taker: overlapping free objects all get the press, the
    // last in the list first. The groups see it only if none of them took it.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        if (servesAsFreeObject(*it) && ((**it).*onObject)(pressed, point))
            taken = true;
    if (taken)
        return true;
    auto groups = mGroups;
    for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
        if ((*it)->mOpacity == 0)
            continue;
        // Among the groups the first taker ends the search, so groups lying under it do not get
        // the press.
        if (((**it).*onGroup)(pressed, point))
            return true;
    }
    return false;
}

bool qorUIObjectsLayer::mousePressed(bool pressed, const qorTransformVector& point)
{
    return routePress(pressed, point, &qorUIObject::mousePressed, &qorUIGroup::mousePressed);
}

bool qorUIObjectsLayer::mouseRightPressed(bool pressed, const qorTransformVector& point)
{
    return routePress(pressed, point, &qorUIObject::mouseRightPressed, &qorUIGroup::mouseRightPressed);
}

bool qorUIObjectsLayer::mouseMoved(const qorTransformVector& point)
{
    // The order is the reverse of a press: groups are asked first, and free objects get the move
    // only when no group took it.
    auto groups = mGroups;
    for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
        // A group that starts a fade with this move does not get the move itself.
        if ((*it)->checkDocking(point))
            continue;
        // The opacity is tested after the docking check, so a group faded out to 0 is still told
        // where the pointer is.
        if ((*it)->mOpacity != 0 && (*it)->mouseMoved(point))
            return true;
    }
    bool taken = false;
    auto objects = mFreeObjects;
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        if (servesAsFreeObject(*it) && (*it)->mouseMoved(point))
            taken = true;
    return taken;
}

bool qorUIObjectsLayer::takeEscape()
{
    // One Escape closes one thing: the context menu, else one open list, else it goes to the
    // topmost group with an escape button.
    if (mContextMenuGroup) {
        destroyContextMenu();
        return true;
    }
    const auto openList = [](const std::shared_ptr<qorUIObject>& object) {
        auto combo = std::dynamic_pointer_cast<qorUIObjectComboBox>(object);
        // Gives null for anything but a combo box that is open and visible, a null object
        // included, so the callers can pass on a failed search by id.
        return combo && combo->isOpen() && combo->isVisible() ? combo : nullptr;
    };
    // Free objects are painted over the groups.
    auto objects = mFreeObjects;
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        if (servesAsFreeObject(*it))
            if (auto combo = openList(*it)) {
                combo->setClose();
                return true;
            }
    // The groups from the top down, in the order that they take the mouse.
    auto groups = mGroups;
    // mGroups itself is put in order only when it is painted. Sorting the copy here makes a group
    // added, or a priority changed, since the last paint count at once.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const auto& a, const auto& b) { return a->mPriority < b->mPriority; });
    for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
        const auto& group = *it;
        // A side panel's group is drawn through its objects and takes the mouse while
        // itself invisible: its open list is on the screen all the same.
        if (group->mOpacity == 0 || !(group->isVisible() || group->mMouseEventsOnInvisible))
            continue;
        // The name may be out of date: if the object is gone or its list is closed, openList gives
        // null and the escape button is looked at next.
        if (!group->mOpenCombo.empty())
            if (auto combo = openList(group->findUIObject(group->mOpenCombo))) {
                combo->setClose();
                return true;
            }
        // Here the group itself has to be visible, so one that only takes the mouse can close its
        // list but not hold back Escape. A group without an escape button lets the key through to
        // the group below.
        if (group->mEscapeButton.empty() || !group->isVisible())
            continue;
        // A dialog keeps Escape whether or not its Cancel can be clicked now.
        if (auto button = std::dynamic_pointer_cast<qorUIObjectRect>(group->findUIObject(group->mEscapeButton)))
            if (button->isEnabled())
                button->checkRunAction(false, true);
        // Reached also when no object has the id in mEscapeButton, so groups further down do not
        // get the key then either.
        return true;
    }
    return false;
}
