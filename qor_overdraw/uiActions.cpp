// Saved colour sortings of lists.
#include "qor_overdraw/uiActions.h"

#include "app/runtime/qorHostHooks.h"
#include "app/runtime/qorLayerMasterCore.h"
#include "foundation/ApplicationServices.h"
#include "foundation/Base64.h"
#include "foundation/HandyServices.h"
#include "foundation/utils.h"
#include "qor_overdraw/qorLayerMaster.h"

namespace {

const char* kUserFolder = "ZI Zevedad";
const char* kSortingsFile = "colorSortedLists.txt";

// A name or tag holding the separators of the stored text would make the whole sorting
// unreadable: such items are left out of it.
bool storable(const std::string& text) { return text.find_first_of("|\n\r") == std::string::npos; }

} // namespace

// Saving and applying both pass the list name through here, so marks stored under
// "simProfilesCombo" land in the "sourceProfilesCombo" entry and show up in the other lists mapped
// to it. A name not listed is its own key.
std::string uiActions::getTrueListName(const std::string& listName)
{
    if (listName == "download4PrintProfilesCombo" || listName == "simProfilesCombo" || listName == "sourceProfilesList")
        return "sourceProfilesCombo";
    return listName;
}

std::string uiActions::colorSortedListsPath()
{
    return commonFolders::getUserCustomTmpPath(kUserFolder, kSortingsFile, true);
}

bool uiActions::viewerSessionOpen()
{
    // The master is held only weakly, so it may already be gone; the lock keeps it alive while its
    // instance is tested, and an expired one counts as no session.
    const std::shared_ptr<qorLayerMaster> master = mMaster.lock();
    return master && master->instance();
}

void uiActions::parseColorSortedLines(const std::vector<std::string>& lines, std::map<std::string, std::string>& map)
{
    for (const std::string& line : lines) {
        // Base64 text holds no colon, so the content cannot add a field of its own; a line that
        // does not split into exactly two fields is skipped.
        const std::vector<std::string> fields = uiUtils::split(line, ':');
        // A key already in the map is overwritten. This lets a later line win over an earlier one,
        // and local entries win over those the caller put in before.
        if (fields.size() == 2)
            map[fields[0]] = fields[1];
    }
}

bool uiActions::parseColorSortedLists(const std::string& path, std::map<std::string, std::string>& map)
{
    std::vector<std::string> lines;
    if (ApplicationServices::readTextFile(path.c_str(), lines))
        parseColorSortedLines(lines, map);
    return true;
}

bool uiActions::saveColorSortedLists(const std::string& path, const std::map<std::string, std::string>& map)
{
    std::string text;
    // Skipping empty contents is what removes a list from the file, as the whole text is written
    // anew from the map.
    for (const auto& [key, content] : map)
        if (!content.empty())
            text += key + ":" + content + "\n";
    return ApplicationServices::writeTextFile(path.c_str(), text);
}

std::string uiActions::makeColorSortingContent(const std::vector<std::string>& names, std::vector<std::string> tags)
{
    // Missing tags are padded so that tags[i] exists for each name; surplus tags are never read.
    if (tags.size() < names.size())
        tags.resize(names.size(), "none");
    std::string joinedNames, joinedTags;
    bool first = true;
    for (size_t i = 0; i < names.size(); ++i) {
        // An empty tag means no mark, as "none" does; written as "none" so that a last
        // empty tag cannot shorten the tag list when it is read back.
        const std::string tag = tags[i].empty() ? "none" : tags[i];
        // Name and tag are dropped together, which keeps both joined lists equally long, as the
        // reader demands. Names a, b|c, d with tags red, blue and an empty one become
        // "a\nd|red\nnone" before encoding.
        if (!storable(names[i]) || !storable(tag))
            continue;
        // A flag is used and not the index, because item 0 may itself have been left out.
        if (!first) {
            joinedNames += "\n";
            joinedTags += "\n";
        }
        first = false;
        joinedNames += names[i];
        joinedTags += tag;
    }
    if (joinedNames.empty())
        return "";
    return Base64::encode(joinedNames + "|" + joinedTags);
}

void uiActions::applyColorSortingContent(const std::string& content, const std::vector<std::string>& names,
                                         std::vector<std::string>& tags)
{
    const std::vector<std::string> parts = uiUtils::split(Base64::decode(content), '|');
    if (parts.size() != 2)
        return;
    const std::vector<std::string> savedNames = uiUtils::split(parts[0], '\n');
    const std::vector<std::string> savedTags = uiUtils::split(parts[1], '\n');
    if (savedNames.size() != savedTags.size())
        return;
    // Marks are matched by name, not by position, so they still reach their items after the list
    // was reordered or changed in length.
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i].empty())
            continue;
        // The growth comes before the search, so a named item without a saved mark also gets a
        // "none" entry; tags already present stay as they are unless a match is found.
        if (tags.size() <= i)
            tags.resize(i + 1, "none");
        for (size_t k = 0; k < savedNames.size(); ++k) {
            if (savedNames[k] != names[i])
                continue;
            const std::string& tag = savedTags[k];
            // A saved "red" becomes "colorTag:red", while "none" and an empty tag are passed on
            // without the prefix. Either way the item's former tag is replaced.
            tags[i] = (tag.empty() || tag == "none") ? tag : "colorTag:" + tag;
            // With duplicate saved names the first one decides.
            break;
        }
    }
}

void uiActions::applySavedColorSortingToList(const std::string& listName, const std::vector<std::string>& names,
                                             std::vector<std::string>& tags)
{
    const std::string key = getTrueListName(listName);
    std::map<std::string, std::string> map;
    auto serverColorSortings = qorRuntimeHooks().serverColorSortings;
    // The server's map must be loaded first: the local file is then read over it, key by key. The
    // hook is optional and is tested before the call.
    if (viewerSessionOpen() && serverColorSortings)
        map = serverColorSortings();
    // Lists stored on this machine take their local sorting.
    parseColorSortedLists(colorSortedListsPath(), map);
    const auto found = map.find(key);
    if (found != map.end())
        applyColorSortingContent(found->second, names, tags);
}

void uiActions::saveColorSortingForList(const std::string& listName, const std::vector<std::string>& names,
                                        std::vector<std::string> tags)
{
    const std::string key = getTrueListName(listName);
    const std::string content = makeColorSortingContent(names, std::move(tags));
    // Only the file's own entries and this list are written: copying the server's lists
    // into the file would hide every later change made to them on the server.
    std::map<std::string, std::string> map;
    const std::string path = colorSortedListsPath();
    // The file is rewritten as a whole below, so the entries of the other lists have to be read in
    // first or they would be lost.
    parseColorSortedLists(path, map);
    // When nothing could be stored the content is empty, and the save then leaves this key out.
    map[key] = content;
    saveColorSortedLists(path, map);
}
