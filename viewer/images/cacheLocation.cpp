// The location check of the cache clearings.
#include "viewer/core/cacheLocation.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <system_error>

namespace {

// Decides whether a cache folder joined with a location names something strictly inside that
// folder. A ".." segment is refused from the text alone; then both paths are resolved, links in
// their existing part included, and compared. A path that can't be resolved counts as outside.
bool hasParentStep(const std::string& location)
{
    size_t start = 0;
    while (start <= location.size()) {
        // The last segment has no slash after it, so npos is cut to the size: "a/.." compares "a",
        // then "..".
        const size_t end = std::min(location.find('/', start), location.size());
        if (location.compare(start, end - start, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

bool staysBelow(const std::string& cacheFolder, const std::string& location)
{
    namespace fs = std::filesystem;
    if (cacheFolder.empty() || location.empty() || hasParentStep(location) || location.find('\0') != std::string::npos)
        return false;
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(fs::path(cacheFolder), ec);
    if (ec || root.empty())
        return false;
    const fs::path target = fs::weakly_canonical(fs::path(cacheFolder + location), ec);
    if (ec)
        return false;
    // Component by component: "/cache2" is not below "/cache".
    auto r = root.begin(), t = target.begin();
    for (; r != root.end(); ++r, ++t) {
        if (r->empty() && std::next(r) == root.end())
            break; // a trailing separator
        if (t == target.end() || *r != *t)
            return false;
    }
    for (; t != target.end(); ++t)
        if (!t->empty() && *t != ".")
            return true;
    // Nothing follows the root: the folder itself, as with "/cache" and "/".
    return false;
}
