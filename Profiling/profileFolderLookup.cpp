// The user's profile folder for the profile writers, from the foundation's table
// of root folders (the same answer the colour-management layer's lookup gives).
#include "Profiling/profileFolderLookup.h"

#include <cstdio>
#include <string>
#include <system_error>
#include <filesystem>

#include "foundation/folderRoots.h"

int32_t ICC_LookupProfileFolder(char* path)
{
    if (!path)
        return -1;
    path[0] = 0;
    const std::string folder = folderRootPath(FolderRoot::userProfiles);
    if (folder.empty() || folder.size() + 1 >= kProfileFolderBufferSize)
        return -1;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder, ec))
        return -1;
    std::snprintf(path, kProfileFolderBufferSize, "%s/", folder.c_str());
    return 0;
}
