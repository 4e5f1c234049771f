// Environment listing and list descriptions of the effects panel.
#include "viewer/core/fxPanelLists.h"

#include "foundation/Base64.h"
#include "foundation/MiscServices.h"
#include "foundation/myXmlDoc.h"
#include "qor_3D/fxDatabase.h"

#include <filesystem>

namespace {

// The last character is kept, so "/" stays "/", while "/a/b//" becomes "/a/b".
std::string withoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The environment folders of one place, in the order the folder lists them.
std::vector<fxListEntry> environmentsIn(const std::string& folder)
{
    std::vector<fxListEntry> found;
    for (const auto& entry : MiscServices::getEntriesForDirectoryAtPath(folder, nullptr, true)) {
        const auto isDir = entry.find("isDir");
        const auto name = entry.find("filename");
        if (isDir == entry.end() || isDir->second == "false" || name == entry.end() || name->second.empty())
            continue;
        // The folder is joined as given and must end in a slash. A slash after the name has to go
        // from the listed path: viewEnvironmentCombo.changedTo takes the text behind the last
        // slash as the environment's name and treats an empty one as no environment.
        const std::string path = folder + name->second;
        std::error_code error;
        if (!std::filesystem::is_regular_file(path + "/" + fxdb::kEnvironmentImage, error))
            continue;
        found.push_back({name->second, withoutTrailingSlash(path)});
    }
    return found;
}

} // namespace

std::vector<fxListEntry> listEnvironments(const std::string& databaseFolder, const std::string& cacheFolder)
{
    std::vector<fxListEntry> entries = environmentsIn(databaseFolder);
    // Taken before cached entries are appended, so the search below compares with database entries
    // only. With A, B in the database and B, C in the cache, the list is A, B (cache path), C,
    // then the import entry.
    const size_t fromDatabase = entries.size();
    std::error_code error;
    std::filesystem::create_directories(cacheFolder, error);
    for (fxListEntry& cached : environmentsIn(cacheFolder)) {
        bool replaced = false;
        // The cache copy wins over the database's, at the database entry's place.
        for (size_t i = 0; i < fromDatabase && !replaced; ++i)
            if (entries[i].name == cached.name) {
                entries[i].data = cached.data;
                replaced = true;
            }
        if (!replaced)
            entries.push_back(std::move(cached));
    }
    entries.push_back({kImportEnvironment, kImportEnvironment});
    return entries;
}

// Folder names can hold quotes or ampersands and are escaped; Base64 text has no character that
// would end the attribute, so the data is not.
std::string fxListDescription(const std::vector<fxListEntry>& entries)
{
    std::string out = "<root>";
    for (const fxListEntry& entry : entries)
        out += "<listItem color='dark grey' height='22' text='" + xmlEscape(entry.name) + "'  data='" +
               Base64::encode(entry.data) + "' textColor='white'></listItem>";
    return out + "</root>";
}
