// A fuzz target's private scratch folder: made once a process and removed, with what was
// written into it, when the process ends; and the one file a target writes its input into,
// removed at the end too (a run of every target must leave nothing behind in /tmp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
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

// The folder of a target that cannot run without one: made from the pattern on the first
// call; the process ends when it cannot be made.
inline const std::string& requiredRoot(const char* pattern)
{
    static const std::string folder = [pattern] {
        const std::string made = make(pattern, "");
        if (made.empty())
            std::abort();
        return made;
    }();
    return folder;
}

// The input as the file `name` in requiredRoot(pattern), for readers that take paths; the
// process ends when it cannot be written.
inline std::string writeInput(const char* pattern, const uint8_t* data, size_t size, const char* name)
{
    const std::string path = requiredRoot(pattern) + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        std::abort();
    if (size)
        std::fwrite(data, 1, size, file);
    std::fclose(file);
    return path;
}

// The files made by makeFile, removed when the process ends.
inline std::string& madeFile()
{
    static std::string path;
    return path;
}

inline void removeMadeFile()
{
    if (!madeFile().empty())
        std::remove(madeFile().c_str());
}

// A file of the process's own from a mkstemp pattern ("/tmp/nameXXXXXX"), made empty; its path
// (the pattern as it was when it could not be made). The caller keeps it for the process; it
// is removed when the process ends. One a process.
inline std::string makeFile(const char* pattern)
{
    std::string name = pattern;
    const int fd = mkstemp(name.data());
    if (fd >= 0) {
        close(fd);
        madeFile() = name;
        std::atexit(removeMadeFile);
    }
    return name;
}

// `bytes` as the whole of the file at `path`; false when it cannot be opened.
inline bool writeFile(const std::string& path, const std::string& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return true;
}

} // namespace fuzz_scratch
