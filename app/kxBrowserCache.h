// The browser's folders "kxClientcache" (its disk cache below the user's cache root, its
// site data in the per-user folder) and the clearing of them and of the viewer's per-user
// work folder.
#pragma once

#include <map>
#include <string>
#include <vector>

// Path of the browser cache folder below the user's cache root, created when missing.
std::string kxGetCachePath();
// Path of the browser's site data folder (local storage and the like) in the per-user
// folder "KX Ovit Desktop", created when missing.
std::string kxGetBrowserDataPath();
// At start, before the browser runs: removes the "Cache" folder of both (the site data
// folder holds one from the time the disk cache lived there).
void kxClearBrowserCacheFilesOnly();
// On the page's request: removes "Code Cache", "Cache" and the top-level files of both.
void kxClearBrowserCacheEx();
// Removes the work folder's sub-folders (but "Profiles" and "Configs") and its
// tif/txt/icc/csv/cie/bin files.
void kxClearCache();
// One level of a folder: maps with "filename" and "isDir" ("true"/"false"), "." and ".."
// included; empty when the folder cannot be opened.
std::vector<std::map<std::string, std::string>> getEntriesForDirectoryAtPath4Cef(const std::string& folder);
