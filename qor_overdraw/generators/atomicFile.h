// Files the build-time picture generators write beside their target and rename over it only
// once written whole, so that a failed run leaves no half file. Header-only: each generator
// is a program of its own file.
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace generators {

// Creates the target's folder; the name of the temporary file beside the target.
inline std::string temporaryBeside(const std::filesystem::path& target)
{
    std::error_code error;
    std::filesystem::create_directories(target.parent_path(), error);
    return target.string() + ".tmp";
}

// When the writing succeeded (`ok`), the temporary file renamed over the target; otherwise,
// or when the rename fails, removed. Whether the target now holds the new file.
inline bool commitTemporary(const std::string& temporary, const std::filesystem::path& target, bool ok)
{
    std::error_code error;
    if (ok)
        std::filesystem::rename(temporary, target, error);
    if (!ok || error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

// The folder a generator writes into, its one argument, created when missing; none, with
// the usage line on the error output, when the arguments are not that one folder.
inline std::optional<std::filesystem::path> outputFolder(int argc, char** argv, const char* usage)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s\n", usage);
        return std::nullopt;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return folder;
}

} // namespace generators
