// Clearing of the browser cache and of the viewer's work folder, straight through the
// file system.
#include "app/kxBrowserCache.h"

#include "foundation/HandyServices.h"
#include "foundation/folderRoots.h"
#include "foundation/utils.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// A symbolic link inside the folder is removed as a link; what it points to stays.
void removeFolder(const std::string& path)
{
    std::error_code ec;
    fs::remove_all(path, ec); // a missing folder, or entries that stay, are no error
}

void removeFile(const std::string& path)
{
    std::error_code ec;
    fs::remove(path, ec);
}

// An empty path stays empty instead of becoming "/", the root of the file system.
std::string withSlash(std::string path)
{
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

} // namespace

// The path is returned even when the folder could not be made, so callers cannot take it as proof
// that the folder exists.
std::string kxGetCachePath()
{
    const std::string path = folderRootPath(FolderRoot::userCache) + "/kxClientcache";
    fprintf(stderr, "Cache Location:%s\n", path.c_str());
    std::error_code ec;
    fs::create_directories(path, ec); // a folder that cannot be made leaves the browser without a disk cache
    return path;
}

std::string kxGetBrowserDataPath()
{
    std::string path = commonFolders::getUserCustomTmpPath("KX Ovit Desktop", "kxClientcache", true);
    struct stat st {};
    // mkdir makes only the last level, so the parent folder must already exist. The user's umask
    // narrows the 0777.
    if (stat(path.c_str(), &st) != 0)
        mkdir(path.c_str(), 0777);
    return path;
}

void kxClearBrowserCacheFilesOnly()
{
    // Asking for the two paths also creates the folders when missing; only "Cache" inside them is
    // removed.
    for (const std::string& folder : {kxGetCachePath(), kxGetBrowserDataPath()})
        removeFolder(withSlash(folder) + "Cache");
    fprintf(stderr, "Clearing session logs\n");
}

void kxClearBrowserCacheEx()
{
    for (const std::string& folder : {kxGetCachePath(), kxGetBrowserDataPath()}) {
        const std::string cache = withSlash(folder);
        removeFolder(cache + "Code Cache");
        removeFolder(cache + "Cache");
        // Folders other than the two removed above are skipped, which keeps the site data stored
        // in sub-folders. The listing also holds "." and "..", and the same test passes over them.
        for (const auto& entry : getEntriesForDirectoryAtPath4Cef(cache))
            if (entry.at("isDir") != "true")
                removeFile(cache + entry.at("filename"));
    }
    fprintf(stderr, "Clearing session logs\n");
}

void kxClearCache()
{
    // The downloaded images below the cache root go whole.
    const std::string downloaded = commonFolders::getUserCacheTmpPath("");
    // "." and ".." must be left out: they would lead the recursive removal to the folder itself
    // and to its parent.
    for (const auto& entry : getEntriesForDirectoryAtPath4Cef(downloaded))
        if (entry.at("isDir") == "true" && entry.at("filename") != "." && entry.at("filename") != "..")
            removeFolder(downloaded + entry.at("filename"));
    std::string work = commonFolders::getUserTmpPath("", true);
    if (work.empty())
        return;
    work = withSlash(work);
    // Listed once, before anything is deleted, and used by both loops. The second loop can
    // therefore meet names of folders that the first has already removed; its file check drops
    // them.
    const auto entries = getEntriesForDirectoryAtPath4Cef(work);
    for (const auto& entry : entries) {
        const std::string& name = entry.at("filename");
        if (entry.at("isDir") != "true" || name == "Profiles" || name == "Configs" || name == "." || name == "..")
            continue;
        fprintf(stderr, "folder to delete: %s\n", (work + name).c_str());
        removeFolder(work + name);
    }
    static const char* const kClearedExtensions[] = {"tif", "txt", "icc", "csv", "cie", "bin"};
    for (const auto& entry : entries) {
        const std::string& name = entry.at("filename");
        // The text after the last dot decides, in lower case: "scan.old.TIF" gives "tif" and is
        // cleared, while a name without a dot is kept.
        size_t dot = name.rfind('.');
        if (dot == std::string::npos)
            continue;
        const std::string ext = lowerCase(name.substr(dot + 1));
        // Folders were handled above; only files go here.
        if (std::find(std::begin(kClearedExtensions), std::end(kClearedExtensions), ext) ==
            std::end(kClearedExtensions))
            continue;
        std::error_code ec;
        // symlink_status looks at the link itself, so a link is deleted whatever it points to,
        // even when its target is gone. Anything that is neither a file nor a link stays.
        if (fs::is_regular_file(fs::symlink_status(work + name, ec)) ||
            fs::is_symlink(fs::symlink_status(work + name, ec)))
            removeFile(work + name);
    }
}

// The entries come in the order the file system gives them, unsorted.
std::vector<std::map<std::string, std::string>> getEntriesForDirectoryAtPath4Cef(const std::string& folder)
{
    std::vector<std::map<std::string, std::string>> entries;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return entries;
    while (dirent* e = readdir(dir)) {
        bool isDir = e->d_type == DT_DIR;
        // Some file systems do not report the type with the name, so it is asked for here. lstat
        // does not follow links, so a link to a folder counts as "false", just as it does when the
        // type is reported. A failed lstat also gives "false".
        if (e->d_type == DT_UNKNOWN) {
            struct stat st {};
            isDir = lstat((withSlash(folder) + e->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        entries.push_back({{"filename", e->d_name}, {"isDir", isDir ? "true" : "false"}});
    }
    closedir(dir);
    return entries;
}
