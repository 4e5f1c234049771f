// The list commands: parsing action texts, dispatching the commands that list views, their
// colour pickers, colour strips and search fields send, and clearing and uploading a
// list's colour sorting.
#include "qor_overdraw/uiActions.h"

#include "app/runtime/qorHostHooks.h"
#include "foundation/Base64.h"
#include "foundation/utils.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIGroup.h"
#include "qor_overdraw/qorUIObjectListItem.h"
#include "qor_overdraw/qorUIObjectListView.h"
#include "qor_overdraw/qorUIObjectsLayer.h"
#include "qor_overdraw/qorUIScrollBar.h"
#include "qor_overdraw/qor_uitext.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

// A decimal number at the start of the text (spaces and a sign allowed); 0 when the text
// starts with none. Out-of-range values are held at the ends of the int range.
int leadingInt(const std::string& text)
{
    errno = 0;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    // strtol pins an overflowing number to the ends of long, so where long has 64 bits
    // "99999999999" arrives whole and is cut to INT_MAX here. Where long is as narrow as int, the
    // pinned value is already the right end and the cast keeps it.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// Hands out a reference, so the fallback has to be a static. For a present index the result lives
// only as long as args.
const std::string& argAt(const std::vector<std::string>& args, size_t index)
{
    static const std::string empty;
    return index < args.size() ? args[index] : empty;
}

// Null stands alike for an expired layer master, no objects layer and an unknown group, so callers
// need a single test.
std::shared_ptr<qorUIGroup> findGroup(const std::string& groupId)
{
    auto master = uiActions::mMaster.lock();
    if (!master)
        return nullptr;
    auto layer = master->findUIObjects();
    return layer ? layer->findUIGroup(groupId) : nullptr;
}

// The cast also yields null when the id belongs to an object that is not a list view.
std::shared_ptr<qorUIObjectListView> listIn(const std::shared_ptr<qorUIGroup>& group, const std::string& listId)
{
    return group ? std::dynamic_pointer_cast<qorUIObjectListView>(group->findUIObject(listId)) : nullptr;
}

} // namespace

std::string uiActions::getCommand(const std::string& action) { return uiUtils::actionCommand(action); }

std::vector<std::string> uiActions::getArgs(const std::string& action) { return uiUtils::actionArgs(action); }

// The result says whether the command is used up here. Absent arguments read as empty, so
// listItemImageClicked with two arguments acts on row 0.
bool uiActions::dispatchAction(const std::string& command, const std::vector<std::string>& args)
{
    const auto arg = [&](size_t i) -> const std::string& { return argAt(args, i); };
    if (command == "listItemImageClicked") {
        listItemImageClicked(arg(0), arg(1), leadingInt(arg(2)));
        return true;
    }
    if (command == "listItemColorPicked") {
        // The three channels arrive as separate arguments and are joined again: "255", "0", "0"
        // become "rgb(255,0,0)".
        listItemColorPicked(arg(0), arg(1), "rgb(" + arg(2) + "," + arg(3) + "," + arg(4) + ")");
        return true;
    }
    if (command == "imageClickedFromImageStrip") {
        imageClickedFromImageStrip(arg(0), arg(1), arg(2));
        return true;
    }
    if (command == "clearLocalSortedList") {
        clearLocalSortedList(arg(0), arg(1));
        return true;
    }
    if (command == "uploadSortedList") {
        uploadSortedList(arg(0), arg(1));
        return true;
    }
    if (command == "searchFilterList") {
        searchFilterList(arg(0), arg(1), arg(2));
        // The callers' own handlers see the search as well.
        return false;
    }
    return false;
}

std::shared_ptr<qorUIObjectListView> uiActions::findListView(const std::string& groupId, const std::string& listId)
{
    return listIn(findGroup(groupId), listId);
}

void uiActions::listItemImageClicked(const std::string& groupId, const std::string& listId, int index)
{
    auto list = findListView(groupId, listId);
    // A click may name an index with no row behind it, and that one is ignored.
    if (list && list->getItem(index))
        list->toggleColorPicker(index);
}

// Colours the selected rows, or a single fallback row, and stores the result as the list's saved
// sorting.
void uiActions::listItemColorPicked(const std::string& groupId, const std::string& listId, const std::string& colour)
{
    auto group = findGroup(groupId);
    auto list = listIn(group, listId);
    if (!list)
        return;
    std::vector<std::shared_ptr<qorUIObjectListItem>> items = list->getSelectedItems();
    if (items.empty()) {
        // The row whose picker is open, else the selected row.
        auto item = list->getItem(list->mColorPickerIndex);
        if (!item)
            item = list->getSelectedItem();
        if (item)
            items.push_back(item);
    }
    for (const auto& item : items)
        item->setColorTo(mResourcePath, colour);
    // The rows must carry their new colours before this point, because the strip is refreshed and
    // the sorting is then read back from the list itself.
    list->updateColorStrip();
    saveColorSortingForList(group, listId);
    // Closed last, since the fallback above still needs mColorPickerIndex to find its row.
    list->closeColorPicker();
}

void uiActions::imageClickedFromImageStrip(const std::string& groupId, const std::string& listId,
                                           const std::string& colour)
{
    auto list = findListView(groupId, listId);
    if (!list)
        return;
    list->setSortByColor(colour);
    // The new order is shown from its top.
    if (auto bar = list->getVScrollbar())
        bar->mValue = 0;
    list->closeColorPicker();
}

void uiActions::searchFilterList(const std::string& searchFieldId, const std::string& groupId,
                                 const std::string& listId)
{
    auto list = findListView(groupId, listId);
    if (!list)
        return;
    // Stays empty when the list has no search field or the field has no such text, and setFilter
    // is called with that too. The "Text" suffix matches the id uiBuilder::buildSearchField gives
    // its inner text field.
    std::string filter;
    if (list->mSearchField)
        if (auto field = list->mSearchField->findTextField(searchFieldId + "Text"))
            filter = Base64::encode(field->text());
    list->setFilter(filter);
}

void uiActions::saveColorSortingForList(const std::shared_ptr<qorUIGroup>& group, const std::string& listId)
{
    auto list = listIn(group, listId);
    if (!list)
        return;
    std::string id;
    std::vector<std::string> names, tags;
    list->getSortedListData(id, names, tags);
    saveColorSortingForList(id, names, tags);
}

void uiActions::clearLocalSortedList(const std::string& groupId, const std::string& listId)
{
    // The local line goes; a sorting the server keeps for the list shows through again
    // when the saved sorting is applied below.
    const std::string key = getTrueListName(listId);
    const std::string path = colorSortedListsPath();
    std::map<std::string, std::string> map;
    parseColorSortedLists(path, map);
    // The key stays in the map with an empty text instead of being erased, and an unknown key is
    // added that way.
    map[key].clear();
    saveColorSortedLists(path, map);

    // The lists file is rewritten by now, so the saved line is cleared even when no such view is
    // open.
    auto list = findListView(groupId, listId);
    if (!list)
        return;
    std::string id;
    std::vector<std::string> names, tags;
    list->getSortedListData(id, names, tags);
    applySavedColorSortingToList(id, names, tags);
    // Counts used tags, not rows: a row without a colour tag is skipped and takes none. The loop
    // ends early once the tags run out.
    size_t next = 0;
    for (const auto& item : list->mItems) {
        if (!item || item->colorTag().empty())
            continue;
        if (next >= tags.size())
            break;
        std::string tag = tags[next++];
        // The prefix "colorTag:" has nine characters, so "colorTag:red" leaves "red" for
        // setColorTo.
        if (tag.find("colorTag:") != std::string::npos)
            tag.erase(0, 9);
        item->setColorTo(mResourcePath, tag);
    }
    list->updateColorStrip();
}

// The group id goes unused because sortings are keyed by the list's true name alone.
void uiActions::uploadSortedList(const std::string&, const std::string& listId)
{
    const std::string key = getTrueListName(listId);
    if (!viewerSessionOpen())
        return;
    const qorRuntimeHostHooks& hooks = qorRuntimeHooks();
    // Both hooks are tested up front, so the server's sortings are not fetched when there is no
    // way to send one back.
    if (!hooks.serverColorSortings || !hooks.uploadColorSorting)
        return;
    // Seeded with the server's text, so a key the local lists leave untouched compares equal below
    // and nothing is sent.
    std::map<std::string, std::string> map;
    const auto server = hooks.serverColorSortings();
    const auto onServer = server.find(key);
    if (onServer != server.end())
        map[key] = onServer->second;
    parseColorSortedLists(colorSortedListsPath(), map);
    const auto found = map.find(key);
    if (found == map.end())
        return;
    if (onServer != server.end() && onServer->second == found->second)
        return;
    hooks.uploadColorSorting(key, found->second);
}
