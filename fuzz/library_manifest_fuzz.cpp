// Library manifests and XML texts from the proof server: the manifest readers and the
// document wrapper must take any bytes without harm, and never hand out a folder that
// leaves the base folder.
#include "foundation/ApplicationServices.h"
#include "foundation/myXmlDoc.h"
#include "scratchFolder.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = fuzz_scratch::makeFile("/tmp/lumivane_manifest_fuzz_XXXXXX");
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzz_scratch::writeFile(path, text);

    std::vector<std::string> names, folders;
    ApplicationServices::parseSubstrateManifestFile(path, "/base/", names, folders);
    const std::vector<std::string> excluded{"A"};
    ApplicationServices::parseSpotManifestFile(path, "/base/", names, folders, &excluded);
    if (names.size() != folders.size())
        std::abort();
    for (const std::string& folder : folders)
        if (folder.compare(0, 6, "/base/") != 0 || folder.find("..") != std::string::npos ||
            folder.find('/', 6) != std::string::npos)
            std::abort();

    myXmlDoc doc(text);
    myXmlDoc other;
    other.load(text, false);
    return 0;
}
