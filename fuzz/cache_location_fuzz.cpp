// Server locations checked before a cache clearing deletes below them: whatever location
// the check accepts must resolve inside the scratch cache folder, which holds a symbolic
// link out of it and a real image folder.
#include "scratchFolder.h"
#include "viewer/core/cacheLocation.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Scratch {
    std::string cache;   // ends with "/"
    std::string outside; // resolved
};

const Scratch& scratch()
{
    static const Scratch made = [] {
        const std::string root = fuzz_scratch::make("/tmp/cache_locationXXXXXX", "");
        if (root.empty())
            std::abort();
        std::error_code ec;
        fs::create_directories(root + "/cache/ProofImages/101/sample_cmyk.tiles/TIF", ec);
        fs::create_directories(root + "/outside/TIF", ec);
        fs::create_directory_symlink(root + "/outside", root + "/cache/link", ec);
        fs::create_directory_symlink(root + "/outside", root + "/cache/ProofImages/101/out.tiles", ec);
        fs::create_symlink("../..", root + "/cache/ProofImages/up", ec);
        char resolved[PATH_MAX];
        if (!realpath((root + "/outside").c_str(), resolved))
            std::abort();
        return Scratch{root + "/cache/", resolved};
    }();
    return made;
}

// The path's own resolution, independent of the check: the longest existing prefix through
// realpath, then the rest taken apart step by step.
std::string resolve(const std::string& path)
{
    fs::path p(path);
    fs::path rest;
    char resolved[PATH_MAX];
    while (!p.empty() && !realpath(p.c_str(), resolved)) {
        rest = p.filename() / rest;
        p = p.parent_path();
    }
    fs::path out = p.empty() ? fs::path("/") : fs::path(resolved);
    for (const auto& step : rest) {
        if (step == "..")
            out = out.parent_path();
        else if (!step.empty() && step != ".")
            out /= step;
    }
    return out.string();
}

bool below(const std::string& path, const std::string& folder)
{
    const std::string f = folder.back() == '/' ? folder : folder + "/";
    return path.size() > f.size() && path.compare(0, f.size(), f) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string location(reinterpret_cast<const char*>(data), size);
    if (location.find('\0') != std::string::npos)
        return 0; // paths are C texts
    const Scratch& s = scratch();
    if (!staysBelow(s.cache, location))
        return 0;
    char cacheResolved[PATH_MAX];
    if (!realpath(s.cache.c_str(), cacheResolved))
        std::abort();
    const std::string target = resolve(s.cache + location);
    if (!below(target, cacheResolved) || below(target + "/", s.outside))
        std::abort();
    return 0;
}
