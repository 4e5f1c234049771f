// Folder locators of the system (shared-support, per-user, profile folders), default
// profiles, and the helpers that create folder chains.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class commonFolders {
public:
    // Set by the application shell when it creates the viewer and calibrator runtimes.
    static std::string customViewerResourcesPath;
    static std::string customCalibratorResourcesPath;

    // Path below the shared-support folder, created on the way; ends in "/" unless the
    // last component names a file (that component is then not created).
    static std::string getSharedSupportPath(const char* subPath = nullptr, bool lastIsFile = false);
    static std::string getSharedSupportPath(const std::string& subPath, bool lastIsFile = false);
    static std::string getSharedSupportPath4Sure(const char* subPath = nullptr, bool lastIsFile = false);
    static std::string getSharedSupportPath4Sure(const std::string& subPath, bool lastIsFile = false);
    // Path below the per-user folder of the named application.
    static std::string getUserCustomTmpPath(const std::string& appFolder, const char* subPath = nullptr,
                                            bool lastIsFile = false);
    static std::string getUserCustomTmpPath(const std::string& appFolder, const std::string& subPath,
                                            bool lastIsFile = false);
    // Path below the system's own per-user folder "RUV".
    static std::string getUserTmpPath(const char* subPath = nullptr, bool lastIsFile = false);
    static std::string getUserTmpPath(const std::string& subPath, bool lastIsFile = false);
    // The same below the per-user cache root, for what the system may throw away at any time
    // (downloaded images and their tiles): "RUV" and the sub-folders keep their names.
    static std::string getUserCacheTmpPath(const std::string& subPath, bool lastIsFile = false);
    // The user's ICC profile folder, ending in "/", created when missing.
    static std::string getSystemProfilesFolder();
    // Default profile of a colour space: 0 or 'KXS ', 'Lab ', 'RGB ', anything else CMYK.
    static std::string getDefaultProfilePath(uint32_t colorSpace);
    // Only a leading drive colon survives; every other ":" becomes "_".
    static std::string makeValidPath(const std::string& path);

    static std::string local_getSharedSupportPath(const char* subPath, bool lastIsFile);
    static std::string local_getSharedSupportPath4Sure(const char* subPath, bool lastIsFile);
    static std::string local_getUserCustomTmpPath(const std::string& appFolder, const char* subPath, bool lastIsFile);
    static std::string local_makeValidPath(const std::string& path);

    // The user's downloads folder ending in "/"; with a sub-path, that folder below it,
    // created, ending in "/". The flag has no effect.
    static std::string getDownloadFolder(const char* subPath = nullptr, bool unused = false);
    static std::string local_getDownloadFolder(const char* subPath, bool unused);
};

// Creates every missing folder of the path (0777 less the process's mask); the last
// component is left alone when it names a file. Returns whether the path exists then.
bool createPathIfNecessary(const char* path, bool lastIsFile);
// Splits at "/" and "\", keeping empty components except a last one; false for a null
// path (list untouched) or when no component results.
bool breakdownPath(const char* path, std::vector<std::string>& components);

class profileServices {
public:
    // First readable place of a default profile; else its place in the user's profile folder.
    static std::string getDefaultProfilePath(const std::string& fileName);
    static std::string getDefaultCMYKProfilePath();
    static std::string getDefaultLABProfilePath();
};
