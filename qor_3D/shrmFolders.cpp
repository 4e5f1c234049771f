// The effects database and cache roots of the 3-D preview.
#include "qor_3D/shrmFolders.h"

#include <mutex>

#include "foundation/folderRoots.h"
#include "foundation/qorPathFormat.h"

namespace {
std::mutex gDefaultsMutex;
SHRMFolders gDefaults;

// "/db" and "a/b" give "/db/a/b", as does "/db/". An empty root gives an empty path, since "/a/b"
// would point at the file system's root.
std::string joined(const std::string& root, const std::string& name)
{
    if (root.empty())
        return std::string();
    if (root.back() == '/')
        return root + name;
    return root + "/" + name;
}
} // namespace

void SHRMFolders::setDefault(const SHRMFolders& folders)
{
    std::lock_guard<std::mutex> lock(gDefaultsMutex);
    gDefaults = folders;
}

// Returns a copy made under the lock, so a later setDefault does not change roots already handed
// out.
SHRMFolders SHRMFolders::defaults()
{
    std::lock_guard<std::mutex> lock(gDefaultsMutex);
    return gDefaults;
}

std::string SHRMFolders::find(const std::string& name) const
{
    if (name.empty())
        return std::string();
    if (name.front() == '/')
        return pathExists(name) ? name : std::string();
    for (const std::string* root : {&database, &cache}) {
        std::string path = joined(*root, name);
        if (!path.empty() && pathExists(path))
            return path;
    }
    return std::string();
}

std::string SHRMFolders::writePath(const std::string& name) const
{
    std::string path = joined(cache, name);
    if (path.empty() || name.empty() || name.front() == '/')
        return std::string();
    // For "/c/FX/lights/a.txt" this makes "/c/FX/lights"; the file itself is not created. With the
    // slash at 0 the parent is "/", so there is nothing to make.
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !makeFolders(path.substr(0, slash)))
        return std::string();
    return path;
}
