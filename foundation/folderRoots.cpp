// Root folders: one table of environment overrides and defaults for each root.
#include "foundation/folderRoots.h"

#include "foundation/qorPathFormat.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

std::string env(const char* name)
{
    // std::getenv must not be given a null pointer, and rows of the root table without an override
    // pass one. An unset variable and one set to nothing both come back as "", so callers need a
    // single test.
    const char* value = name ? std::getenv(name) : nullptr;
    return value ? value : "";
}

// An absolute $variable, else the home folder with homeSuffix; "" when there is neither.
std::string xdgBase(const char* variable, const char* homeSuffix)
{
    std::string base = env(variable);
    // A relative value is treated as if the variable were unset, so the result does not hang on
    // the working directory.
    if (!base.empty() && base[0] == '/')
        return base;
    std::string home = userHomeFolder();
    return home.empty() ? "" : home + homeSuffix;
}

// The folder sub of base, or fallback when there is no base.
std::string underOr(const std::string& base, const char* sub, const char* fallback)
{
    // The fallback is a complete path and sub is not added to it. Joining sub to an empty base
    // would give "/lumivane", a folder at the top of the file system.
    return base.empty() ? fallback : base + sub;
}

std::string parentOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    // "/usr/bin/tool" gives "/usr/bin", "/tool" gives "/" and a bare "tool" gives ".". The slash
    // at position 0 needs its own case, since cutting there would leave an empty path.
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string sharedSupportDefault()
{
    // The machine-wide place when the administrator made it writable for us,
    // otherwise a per-user stand-in.
    const std::string machineWide = "/var/lib/lumivane";
    if (folderExists(machineWide) && access(machineWide.c_str(), W_OK) == 0)
        return machineWide;
    return underOr(xdgBase("XDG_STATE_HOME", "/.local/state"), "/lumivane/shared", "/tmp/lumivane/shared");
}

std::string userApplicationSupportDefault() { return underOr(xdgDataHome(), "/lumivane", "/tmp"); }

// $XDG_CACHE_HOME/lumivane, else ~/.cache/lumivane.
std::string userCacheDefault()
{
    return underOr(xdgBase("XDG_CACHE_HOME", "/.cache"), "/lumivane", "/tmp/lumivane/cache");
}

std::string userProfilesDefault() { return underOr(xdgDataHome(), "/icc", "/usr/share/color/icc"); }

// The download entry of the user's XDG folder list, "$HOME" expanded; else ~/Downloads.
std::string downloadsDefault()
{
    std::string home = userHomeFolder();
    std::string config = env("XDG_CONFIG_HOME");
    if (config.empty() && !home.empty())
        config = home + "/.config";
    if (!config.empty()) {
        // A list that cannot be opened leaves the stream failed, so the loop body does not run and
        // ~/Downloads is the answer.
        std::ifstream dirs(config + "/user-dirs.dirs");
        std::string line;
        const std::string key = "XDG_DOWNLOAD_DIR=";
        while (std::getline(dirs, line)) {
            // rfind with position 0 is a test for "starts with", so lines commented out with "#"
            // are passed over.
            if (line.rfind(key, 0) != 0)
                continue;
            std::string value = line.substr(key.size());
            // The length test keeps a lone quote, which is both first and last character, from
            // making size() - 2 wrap around.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            // 5 is the length of "$HOME": with the home folder /home/u, "$HOME/Load" becomes
            // "/home/u/Load".
            if (value.rfind("$HOME", 0) == 0)
                value = home + value.substr(5);
            // An entry that is not absolute is dropped and the search goes on with the next line.
            if (!value.empty() && value[0] == '/')
                return value;
        }
    }
    return home.empty() ? "/tmp" : home + "/Downloads";
}

std::string executableDefault()
{
    char buf[4096];
    // readlink does not terminate what it writes, so one byte of the buffer is held back for the
    // zero set below.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return ".";
    buf[n] = 0;
    return parentOf(buf);
}

// <prefix>/share/lumivane beside an installed program's bin folder; in a build tree,
// the tree's resources folder beside its bin folder.
std::string resourcesDefault()
{
    // Two steps up from the program: /opt/x/bin/tool lies in /opt/x/bin, which makes the prefix
    // /opt/x.
    std::string prefix = parentOf(executableDefault());
    std::string installed = prefix + "/share/lumivane";
    if (folderExists(installed))
        return installed;
    std::string buildTree = prefix + "/resources";
    if (folderExists(buildTree))
        return buildTree;
    // With neither folder present the installed place is still named, so callers can get a path
    // that does not exist.
    return installed;
}

// The default is held as a function, not a string, so it is worked out at each lookup and follows
// changes in the environment.
struct RootRule {
    FolderRoot which;
    const char* overrideVariable; // a non-empty value of this variable is the root
    std::string (*defaultPath)();
};

// A root needs a row here to have a path. A null variable means that the root has no override of
// its own; for downloads the variable wins over the entry in the user's folder list.
const RootRule kRootTable[] = {
    {FolderRoot::sharedSupport, "LUMIVANE_SHARED_DIR", sharedSupportDefault},
    {FolderRoot::userApplicationSupport, nullptr, userApplicationSupportDefault},
    {FolderRoot::userCache, nullptr, userCacheDefault},
    {FolderRoot::userProfiles, nullptr, userProfilesDefault},
    {FolderRoot::downloads, "XDG_DOWNLOAD_DIR", downloadsDefault},
    {FolderRoot::resources, "LUMIVANE_RESOURCES_DIR", resourcesDefault},
    {FolderRoot::executable, nullptr, executableDefault},
};

} // namespace

std::string userHomeFolder() { return env("HOME"); }

std::string xdgDataHome() { return xdgBase("XDG_DATA_HOME", "/.local/share"); }

std::string xdgConfigHome()
{
    std::string config = env("XDG_CONFIG_HOME");
    if (!config.empty() && config[0] == '/')
        return config;
    std::string home = userHomeFolder();
    return home.empty() ? "" : home + "/.config";
}

std::vector<std::string> displayProfileFolders()
{
    const std::string data = xdgDataHome();
    const std::string config = xdgConfigHome();
    const std::string home = userHomeFolder();
    const std::string homeData = home.empty() ? "" : home + "/.local/share";
    // The order is the search order. Several entries often coincide: with only HOME set, data and
    // homeData are the same folder and these ten candidates shrink to seven.
    const std::string candidates[] = {
        folderRootPath(FolderRoot::userProfiles),
        data.empty() ? "" : data + "/icc",
        homeData.empty() ? "" : homeData + "/icc",
        "/var/lib/colord/icc",
        data.empty() ? "" : data + "/color/icc",
        homeData.empty() ? "" : homeData + "/color/icc",
        config.empty() ? "" : config + "/color/icc/devices/display",
        data.empty() ? "" : data + "/color/icc/devices/display",
        "/usr/local/share/color/icc",
        "/usr/share/color/icc",
    };
    std::vector<std::string> folders;
    // Each candidate is copied because the trimming below changes it. Trimming comes before the
    // comparison, so "/x/icc/" and "/x/icc" count as one folder, and the first occurrence keeps
    // its place.
    for (std::string folder : candidates) {
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    return folders;
}

bool makeFolders(const std::string& path, bool sharedByAllUsers)
{
    if (path.empty())
        return false;
    namespace fs = std::filesystem;
    std::error_code ec;
    // Filled before anything is created, because afterwards new folders could not be told from old
    // ones, whose mode must stay as it is. For /a/b/c with only /a present it holds /a/b/c and
    // /a/b.
    std::vector<fs::path> missing;
    if (sharedByAllUsers)
        for (fs::path p = path; !p.empty() && !fs::exists(fs::symlink_status(p, ec)); p = p.parent_path()) {
            missing.push_back(p);
            // The parent of "/" is "/" itself, so without this stop the walk could go on forever.
            if (p == p.parent_path())
                break;
        }
    // The error code is not looked at; the check at the end decides the result, which is also true
    // for a folder that was there before.
    fs::create_directories(path, ec);
    for (const fs::path& p : missing)
        if (fs::is_directory(fs::symlink_status(p, ec)))
            chmod(p.c_str(), 01777);
    return fs::is_directory(path, ec);
}

std::string folderRootPath(FolderRoot which)
{
    for (const RootRule& rule : kRootTable) {
        if (rule.which != which)
            continue;
        // A null variable reads as "", which leads to the default just as an empty override does.
        std::string path = env(rule.overrideVariable);
        if (path.empty())
            path = rule.defaultPath();
        // The length test leaves a root of "/" intact.
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        return path;
    }
    return "";
}
