// Folder locators and default profiles. Root folders come from the folder table; the
// sub-folders below them keep the system's own names.
#include "foundation/HandyServices.h"

#include "foundation/folderRoots.h"
#include "foundation/qorPathFormat.h"

#include <sys/stat.h>
#include <unistd.h>

std::string commonFolders::customViewerResourcesPath;
std::string commonFolders::customCalibratorResourcesPath;

namespace {

std::string underscoreColons(std::string text)
{
    for (char& c : text)
        if (c == ':')
            c = '_';
    return text;
}

// Creates the folders of a relative sub-path below a root. Below the shared-support root
// every folder we create is made world-writable with the sticky bit, so every user of
// the machine can add files but none can remove another's.
bool createBelowRoot(const std::string& root, const std::string& subPath, bool lastIsFile, bool shared)
{
    std::vector<std::string> parts;
    breakdownPath(subPath.c_str(), parts);
    size_t count = parts.size();
    if (lastIsFile && count > 0)
        --count;
    std::string built = root;
    for (size_t i = 0; i < count; ++i)
        if (!parts[i].empty())
            built += "/" + parts[i];
    return makeFolders(built, shared);
}

// Makes the root itself (and its parents); a shared root we create gets the sticky
// world-writable mode, its parents do not.
void createRoot(const std::string& root, bool shared)
{
    if (pathExists(root))
        return;
    makeFolders(root);
    if (shared)
        chmod(root.c_str(), 01777);
}

// Root followed by "/", then the sub-path with every colon neutralised (the root is the
// machine's own and is kept as it stands), created on the way.
std::string locateBelowRoot(const std::string& root, const char* subPath, bool lastIsFile, bool shared)
{
    std::string result = root + "/";
    if (!subPath || !*subPath)
        return result;
    std::string sub = underscoreColons(subPath);
    createBelowRoot(root, sub, lastIsFile, shared);
    result += sub;
    if (!lastIsFile && result.back() != '/')
        result += "/";
    return result;
}

// A path below an application folder of one of the user's roots; the folders on the way are
// made (the last element too unless it names a file). The folder alone, with a closing "/",
// for an empty sub-path.
std::string userAppFolderPath(FolderRoot rootKind, const std::string& appFolder, const char* subPath, bool lastIsFile)
{
    // The base stays within 512 bytes, terminating zero included.
    constexpr size_t kMaxBase = 511;
    std::string root = folderRootPath(rootKind);
    std::string app = underscoreColons(appFolder);
    if (root.size() + app.size() + 2 > kMaxBase)
        app.resize(kMaxBase > root.size() + 2 ? kMaxBase - root.size() - 2 : 0);
    std::string base = root + "/" + app;
    if (!subPath || !*subPath)
        return base + "/";
    // The application folder is made first, so the sub-path below it can follow.
    createRoot(base, false);
    return locateBelowRoot(base, subPath, lastIsFile, false);
}

} // namespace

// ---- commonFolders -----------------------------------------------------------------

std::string commonFolders::local_makeValidPath(const std::string& path)
{
    std::string out;
    out.reserve(path.size());
    bool separatorOrColonSeen = false;
    for (char c : path) {
        if (c == ':') {
            out += separatorOrColonSeen ? '_' : ':';
            separatorOrColonSeen = true;
        } else {
            if (c == '/' || c == '\\')
                separatorOrColonSeen = true;
            out += c;
        }
    }
    return out;
}

std::string commonFolders::makeValidPath(const std::string& path) { return local_makeValidPath(path); }

std::string commonFolders::local_getSharedSupportPath(const char* subPath, bool lastIsFile)
{
    std::string root = folderRootPath(FolderRoot::sharedSupport);
    createRoot(root, true);
    return locateBelowRoot(root, subPath, lastIsFile, true);
}

std::string commonFolders::local_getSharedSupportPath4Sure(const char* subPath, bool lastIsFile)
{
    return local_getSharedSupportPath(subPath, lastIsFile);
}

std::string commonFolders::getSharedSupportPath(const char* subPath, bool lastIsFile)
{
    return local_getSharedSupportPath(subPath, lastIsFile);
}

std::string commonFolders::getSharedSupportPath(const std::string& subPath, bool lastIsFile)
{
    return local_getSharedSupportPath(subPath.c_str(), lastIsFile);
}

std::string commonFolders::getSharedSupportPath4Sure(const char* subPath, bool lastIsFile)
{
    return local_getSharedSupportPath4Sure(subPath, lastIsFile);
}

std::string commonFolders::getSharedSupportPath4Sure(const std::string& subPath, bool lastIsFile)
{
    return local_getSharedSupportPath4Sure(subPath.c_str(), lastIsFile);
}

std::string commonFolders::local_getUserCustomTmpPath(const std::string& appFolder, const char* subPath,
                                                      bool lastIsFile)
{
    return userAppFolderPath(FolderRoot::userApplicationSupport, appFolder, subPath, lastIsFile);
}

std::string commonFolders::getUserCustomTmpPath(const std::string& appFolder, const char* subPath, bool lastIsFile)
{
    return local_getUserCustomTmpPath(appFolder, subPath, lastIsFile);
}

std::string commonFolders::getUserCustomTmpPath(const std::string& appFolder, const std::string& subPath,
                                                bool lastIsFile)
{
    return local_getUserCustomTmpPath(appFolder, subPath.c_str(), lastIsFile);
}

std::string commonFolders::getUserTmpPath(const char* subPath, bool lastIsFile)
{
    return getUserCustomTmpPath("RUV", subPath, lastIsFile);
}

std::string commonFolders::getUserTmpPath(const std::string& subPath, bool lastIsFile)
{
    return getUserCustomTmpPath("RUV", subPath.c_str(), lastIsFile);
}

std::string commonFolders::getUserCacheTmpPath(const std::string& subPath, bool lastIsFile)
{
    return userAppFolderPath(FolderRoot::userCache, "RUV", subPath.c_str(), lastIsFile);
}

std::string commonFolders::getSystemProfilesFolder()
{
    std::string folder = folderRootPath(FolderRoot::userProfiles);
    if (!pathExists(folder))
        createPathIfNecessary(folder.c_str(), false);
    return folder + "/";
}

std::string commonFolders::getDefaultProfilePath(uint32_t colorSpace)
{
    constexpr uint32_t kKXS = 0x4B585320; // 'KXS '
    constexpr uint32_t kLab = 0x4C616220; // 'Lab '
    constexpr uint32_t kRGB = 0x52474220; // 'RGB '
    if (colorSpace == 0 || colorSpace == kKXS)
        return profileServices::getDefaultProfilePath("KXS.icc");
    if (colorSpace == kLab)
        return profileServices::getDefaultProfilePath("QOR Lab.icc");
    if (colorSpace == kRGB)
        return profileServices::getDefaultProfilePath("QOR RGB.icc");
    std::string path = profileServices::getDefaultProfilePath("CGATS21_CRPC6.icc");
    if (!pathExists(path))
        path = profileServices::getDefaultProfilePath("SWOP2006_Coated3v2.icc");
    return path;
}

// ---- folder chains -------------------------------------------------------------------

bool breakdownPath(const char* path, std::vector<std::string>& components)
{
    if (!path)
        return false;
    std::vector<std::string> result;
    std::string current;
    for (const char* p = path; *p; ++p) {
        if (*p == '/' || *p == '\\') {
            result.push_back(current);
            current.clear();
        } else {
            current += *p;
        }
    }
    if (!current.empty())
        result.push_back(current);
    components = result;
    return !components.empty();
}

bool createPathIfNecessary(const char* path, bool lastIsFile)
{
    if (!path)
        return false;
    std::string valid = commonFolders::makeValidPath(path);
    if (pathExists(valid))
        return true;
    std::vector<std::string> parts;
    if (!breakdownPath(valid.c_str(), parts))
        return false;
    size_t count = parts.size();
    if (lastIsFile)
        --count;
    std::string built;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0)
            built += "/";
        built += parts[i];
    }
    return makeFolders(built);
}

// ---- profileServices -----------------------------------------------------------------

std::string profileServices::getDefaultProfilePath(const std::string& fileName)
{
    // Resources shipped with the program come first; the process's working folder is
    // never searched, so a file planted there cannot stand in for a default profile.
    std::vector<std::string> candidates;
    for (const std::string* folder :
         {&commonFolders::customViewerResourcesPath, &commonFolders::customCalibratorResourcesPath}) {
        if (folder->empty())
            continue;
        candidates.push_back(*folder + "/" + fileName);
        candidates.push_back(*folder + "/Support/Profiles/" + fileName);
    }
    candidates.push_back(folderRootPath(FolderRoot::resources) + "/Support/Profiles/Default/" + fileName);
    for (const std::string& candidate : candidates)
        if (access(candidate.c_str(), R_OK) == 0)
            return candidate;

    std::string shared = commonFolders::getSharedSupportPath4Sure("QOR/Profiles/" + fileName, true);
    if (access(shared.c_str(), R_OK) == 0)
        return shared;
    return commonFolders::getSystemProfilesFolder() + fileName;
}

std::string profileServices::getDefaultCMYKProfilePath() { return getDefaultProfilePath("CGATS21_CRPC6.icc"); }

std::string profileServices::getDefaultLABProfilePath() { return getDefaultProfilePath("QOR Lab.icc"); }
