// Redirection of the system's root folders into a temporary folder for tests.
#include "foundation/foundationTestSupport.h"

#include <cstdlib>
#include <filesystem>

namespace lumivane_test {

// Goes through setEnv so that each variable's earlier state is saved before it is overwritten and
// the destructor can put it back. Only home and resources are created here; the other paths are
// just named.
ScopedFolderRoots::ScopedFolderRoots()
{
    std::filesystem::create_directories(home());
    std::filesystem::create_directories(resources());
    setEnv("LUMIVANE_SHARED_DIR", shared());
    setEnv("XDG_DATA_HOME", data());
    setEnv("XDG_STATE_HOME", mTemp.str() + "/state");
    setEnv("XDG_CACHE_HOME", mTemp.str() + "/cache");
    setEnv("XDG_CONFIG_HOME", mTemp.str() + "/config");
    setEnv("XDG_DOWNLOAD_DIR", mTemp.str() + "/downloads");
    setEnv("LUMIVANE_RESOURCES_DIR", resources());
    setEnv("HOME", home());
}

ScopedFolderRoots::~ScopedFolderRoots()
{
    for (const auto& [name, value] : mSaved) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
}

void ScopedFolderRoots::setEnv(const std::string& name, const std::optional<std::string>& value)
{
    // Saves on the first call for a name only: when HOME is set again, the map keeps the value
    // from before the object, not the first override. nullopt records an unset variable.
    if (!mSaved.count(name)) {
        const char* old = std::getenv(name.c_str());
        mSaved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
        setenv(name.c_str(), value->c_str(), 1);
    else
        unsetenv(name.c_str());
}

} // namespace lumivane_test
