// Where the 3-D preview finds and keeps its files: the effects database (read only: environments,
// materials, shipped tables) and a writable cache root (rotation tables, light files, converted
// material tables, rendered previews). A relative name is looked up in the database first and in
// the cache root next; everything the preview writes goes below the cache root. Nothing is
// resolved against the working folder.
#pragma once

#include <string>

struct SHRMFolders {
    std::string database; // the effects database, read only
    std::string cache;    // the writable cache root (the viewer's cache folder + "/FX")

    // The process-wide roots that new managers start from; the viewer sets them at start.
    static void setDefault(const SHRMFolders& folders);
    static SHRMFolders defaults();

    // The path of an existing file or folder of that relative name, database first, then cache
    // root; an absolute name is taken as it is. Empty when it is in neither.
    std::string find(const std::string& name) const;
    // Where a file of that relative name is written: below the cache root, with the folders on
    // the way created. Empty without a cache root or when the folders cannot be made.
    std::string writePath(const std::string& name) const;
};
