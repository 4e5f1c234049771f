// A fuzz target's private scratch folder: made once a process and removed, with what was
// written into it, when the process ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace fuzz_scratch {

// The folder of this process ("" until made, or when it could not be made).
inline std::string& root()
{
    static std::string path;
    return path;
}

inline void removeRoot()
{
    std::error_code ignored;
    if (!root().empty())
        std::filesystem::remove_all(root(), ignored);
}

// Makes the folder from a mkdtemp pattern ("/tmp/nameXXXXXX") and answers its path, or
// fallback when it could not be made. The name is kept before the exit handler is
// registered, so it outlives the handler.
inline std::string make(const char* pattern, const std::string& fallback)
{
    std::string name = pattern;
    const char* made = mkdtemp(name.data());
    root() = made ? made : "";
    if (made)
        std::atexit(removeRoot);
    return made ? root() : fallback;
}

} // namespace fuzz_scratch
