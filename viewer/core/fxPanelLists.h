// The lists of the effects panel and of the channels' effects boxes: the environments found
// in the effects database and the cache, and the list descriptions both lists are given.
// Names are escaped for the description; item data travels Base64-encoded, since it becomes
// the argument of the list's action text.
#pragma once

#include <string>
#include <vector>

struct fxListEntry {
    std::string name; // what the list shows
    std::string data; // the item's data before encoding: a folder path, an effect name
};

// The environment folders below `databaseFolder` and then `cacheFolder` (each ending in
// "/"): a folder counts when it holds "Environment.tiff", spelt as the environment loaders
// read it. A cache folder of a name the database has replaces that entry's path in place.
// "[Import Environment...]" comes last.
std::vector<fxListEntry> listEnvironments(const std::string& databaseFolder, const std::string& cacheFolder);

// "<root>" with one "listItem" per entry (text escaped, data Base64) and "</root>".
std::string fxListDescription(const std::vector<fxListEntry>& entries);

// The item text of the entry that has no import behind it.
inline constexpr const char* kImportEnvironment = "[Import Environment...]";
