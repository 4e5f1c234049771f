// Test helpers for the foundation suites: every root folder of the system redirected
// into one temporary folder for the life of the object.
#pragma once

#include "support/testSupport.h"

#include <sys/stat.h>

#include <map>
#include <optional>
#include <string>

namespace lumivane_test {

class ScopedFolderRoots {
public:
    ScopedFolderRoots();
    ~ScopedFolderRoots();
    ScopedFolderRoots(const ScopedFolderRoots&) = delete;
    ScopedFolderRoots& operator=(const ScopedFolderRoots&) = delete;

    std::string shared() const { return mTemp.str() + "/shared"; }
    std::string data() const { return mTemp.str() + "/data"; }
    std::string home() const { return mTemp.str() + "/home"; }
    std::string resources() const { return mTemp.str() + "/resources"; }
    std::string logs() const { return shared() + "/KX/logs"; }
    const TempDir& temp() const { return mTemp; }

    // Sets (or, with no value, removes) a variable until the object goes away.
    void setEnv(const std::string& name, const std::optional<std::string>& value);

private:
    TempDir mTemp;
    std::map<std::string, std::optional<std::string>> mSaved;
};

// The permission bits of the file (07777 of its mode); 0 when there is no such file.
inline mode_t modeOf(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace lumivane_test
