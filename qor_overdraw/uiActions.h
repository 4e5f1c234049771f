// The list commands (an item's colour mark, the colour picker, the colour strip, the
// search field and the strip's download and upload buttons) and the saved colour sortings
// of lists: the colour marks users put on list items, kept locally in
// "colorSortedLists.txt" and, while a viewer session is open, also read from the proof
// server's preferences, where they are shared.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

class qorLayerMaster;
class qorUIGroup;
class qorUIObjectListView;

class uiActions {
public:
    virtual ~uiActions() = default;

    // The layer master whose UI objects the next command acts on, and the resource folder
    // handed to list items when they take a colour. Callers set both before dispatching.
    static inline std::weak_ptr<qorLayerMaster> mMaster;
    static inline std::string mResourcePath;

    // An action text "command(arg, arg, ...)": the command, and the arguments trimmed of
    // spaces (empty ones kept, a trailing comma adding none).
    static std::string getCommand(const std::string& action);
    static std::vector<std::string> getArgs(const std::string& action);
    // Runs one of the list commands. True when the command was one of them and is done with;
    // false for every other command and for "searchFilterList", which the callers' own
    // handlers see as well.
    bool dispatchAction(const std::string& command, const std::vector<std::string>& args);

    // The list commands, each on the list `listId` of the group `groupId` of the current
    // layer master; a list that is not found makes them do nothing.
    void listItemImageClicked(const std::string& groupId, const std::string& listId, int index);
    void listItemColorPicked(const std::string& groupId, const std::string& listId, const std::string& colour);
    void imageClickedFromImageStrip(const std::string& groupId, const std::string& listId, const std::string& colour);
    // Drops the list's local sorting; its items take the server's marks again (or keep theirs).
    void clearLocalSortedList(const std::string& groupId, const std::string& listId);
    // Sends the list's sorting to the server when it differs there; only in a viewer session.
    void uploadSortedList(const std::string& groupId, const std::string& listId);
    void searchFilterList(const std::string& searchFieldId, const std::string& groupId, const std::string& listId);
    // Stores the marks of the list view `listId` of the group.
    static void saveColorSortingForList(const std::shared_ptr<qorUIGroup>& group, const std::string& listId);
    // The list view of that id in that group of the current layer master, or none.
    static std::shared_ptr<qorUIObjectListView> findListView(const std::string& groupId, const std::string& listId);

    // Puts the saved marks of the list into `tags` ("colorTag:" plus the colour, or "none"
    // and empty as saved), extending it with "none" up to the items that have a saved mark.
    static void applySavedColorSortingToList(const std::string& listName, const std::vector<std::string>& names,
                                             std::vector<std::string>& tags);
    // Stores the marks of the list in the local file (an empty list removes its line).
    static void saveColorSortingForList(const std::string& listName, const std::vector<std::string>& names,
                                        std::vector<std::string> tags);
    // Lists that share one sorting map to one key.
    static std::string getTrueListName(const std::string& listName);

    // The file: one "key:content" line per list. Reading adds to the map and keeps it as it
    // is when the file cannot be read; always true.
    static bool parseColorSortedLists(const std::string& path, std::map<std::string, std::string>& map);
    static bool saveColorSortedLists(const std::string& path, const std::map<std::string, std::string>& map);
    // The file's place in the per-user folder (its folders made when missing).
    static std::string colorSortedListsPath();
    // Whether the command's layer master still belongs to a live viewer session.
    static bool viewerSessionOpen();

    // The steps the operations above share, on texts already in memory.
    static void parseColorSortedLines(const std::vector<std::string>& lines, std::map<std::string, std::string>& map);
    // The stored content of a list: Base64 of the names, "|", the tags; empty for no names.
    static std::string makeColorSortingContent(const std::vector<std::string>& names, std::vector<std::string> tags);
    // Applies one stored content to the tags; a content that does not read back changes nothing.
    static void applyColorSortingContent(const std::string& content, const std::vector<std::string>& names,
                                         std::vector<std::string>& tags);
};
