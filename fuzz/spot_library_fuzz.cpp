// Spot-colour library files and manifests from the proof server: the library reader must
// take any bytes without harm and write rows whose texts stay inside their attributes, and
// the library entries assembled from the three manifests must never offer a value that
// could leave the cache folder. The input is split at NUL bytes into a library file and
// the obsolete, default and company manifests.
#include "server/libraryPaths.h"
#include "viewer/panels/spotLibraries.h"
#include "scratchFolder.h"

#include <libxml/parser.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string& folder()
{
    static const std::string made = [] {
        const std::string path = fuzz_scratch::make("/tmp/lumivane_spot_library_fuzz_XXXXXX", "");
        const std::string root = !path.empty() ? path + "/" : std::string("/tmp/");
        std::filesystem::create_directories(root + "Spots/7");
        return root;
    }();
    return made;
}

using fuzz_scratch::writeFile;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> parts(4);
    size_t part = 0;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && part + 1 < parts.size())
            ++part;
        else
            parts[part] += static_cast<char>(data[i]);
    }
    const std::string& root = folder();
    writeFile(root + "library.xml", parts[0]);
    writeFile(root + "Spots/obsoleteSpotsManifest.xml", parts[1]);
    writeFile(root + "Spots/defaultSpotsManifest.xml", parts[2]);
    writeFile(root + "Spots/7/spotsManifest.xml", parts[3]);

    if (const auto rows = spotLibraryRows(root + "library.xml")) {
        // What the reader wrote is one well-formed description.
        xmlDocPtr doc = xmlReadMemory(rows->data(), static_cast<int>(rows->size()), nullptr, "UTF-8", XML_PARSE_NONET);
        if (!doc && rows->find('\0') == std::string::npos)
            std::abort();
        xmlFreeDoc(doc);
    }
    for (const bool companies : {false, true}) {
        const spotLibraryEntries entries = assembleSpotLibraryEntries(root, companies, "7");
        if (entries.labels.size() != entries.values.size())
            std::abort();
        for (const std::string& value : entries.values)
            if (!isPlainLibraryValue(value) || value.find("..") == 0)
                std::abort();
    }
    return 0;
}
