// The browser's cache folder "kxClientcache" and the clearing of it and of the viewer's
// per-user work folder.
#pragma once

#include <map>
#include <string>
#include <vector>

// Path of the browser cache folder, created when missing.
std::string kxGetCachePath();
// At start, before the browser runs: removes the cache's "Cache" folder.
void kxClearBrowserCacheFilesOnly();
// On the page's request: removes "Code Cache", "Cache" and the top-level files.
void kxClearBrowserCacheEx();
// Removes the work folder's sub-folders (but "Profiles" and "Configs") and its
// tif/txt/icc/csv/cie/bin files.
void kxClearCache();
// One level of a folder: maps with "filename" and "isDir" ("true"/"false"), "." and ".."
// included; empty when the folder cannot be opened.
std::vector<std::map<std::string, std::string>> getEntriesForDirectoryAtPath4Cef(const std::string& folder);
