// Feeds the plug-in manifest reader and the text parser's lookups, nesting search and
// Base64 decoding with arbitrary manifest contents.
#include "foundation/Plugins/UUPlugin.h"
#include "foundation/UniversalUtilities/UUTextParser.h"
#include "scratchFolder.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
// One scratch plug-in folder per process under the temporary folder.
const std::string& bundleFolder()
{
    static std::string folder = [] {
        // A writable array, because mkdtemp puts the chosen name over the X characters in place.
        char name[] = "/tmp/uu-plugin-fuzz-XXXXXX";
        if (!mkdtemp(name))
            std::abort();
        return std::string(name) + "/";
    }();
    // Registered after folder is built, so at exit the handler runs before that string is
    // destroyed and can still call bundleFolder(). The manifest goes first, since rmdir removes
    // only an empty folder.
    static const bool removedAtExit = [] {
        std::atexit([] {
            unlink((bundleFolder() + "Manifest.txt").c_str());
            rmdir(bundleFolder().c_str());
        });
        return true;
    }();
    (void)removedAtExit;
    return folder;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string manifest = bundleFolder() + "Manifest.txt";
    // Stops if the write fails, so that a run never reads the previous input's manifest.
    if (!fuzz_scratch::writeFile(manifest, std::string(reinterpret_cast<const char*>(data), size)))
        std::abort();

    UUPlugin plugin;
    // mReadManifest is given no path, so the folder is set first.
    plugin.mSetPath(bundleFolder().c_str());
    plugin.mReadManifest("KXV");

    UUTextParser text;
    text.mSetText(manifest.c_str());
    text.mGetString2("Name", "");
    text.mGetNumber("Delay", 0);
    text.mSetPos(0);
    text.mFindStringConsiderNesting("}", "{");
    text.mReplaceAllStrings("\r", "\n");

    Ptr bytes = nullptr;
    long length = 0;
    // The decoder gets the input bytes directly with their length, as they have no terminating
    // NUL. The block it hands back through bytes is released here.
    text.mConvertFromBase64(reinterpret_cast<const char*>(data), static_cast<long>(size), &bytes, &length);
    DisposePtr(bytes);
    return 0;
}
