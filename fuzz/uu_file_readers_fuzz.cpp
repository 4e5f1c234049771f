// Feeds the UU file object's readers of outside files, the line reader and the file-type
// detection, with arbitrary file contents.
#include "foundation/UniversalUtilities/UUFile.h"
#include "scratchFolder.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
// One scratch file per process, under the temporary folder; the name ends in ".ps" so
// the extension fallback runs too.
const std::string& scratchPath()
{
    static std::string path = [] {
        char name[] = "/tmp/uu-fuzz-XXXXXX.ps";
        int fd = mkstemps(name, 3);
        if (fd < 0)
            std::abort();
        close(fd);
        return std::string(name);
    }();
    static const bool removedAtExit = [] {
        std::atexit([] { unlink(scratchPath().c_str()); });
        return true;
    }();
    (void)removedAtExit;
    return path;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzz_scratch::writeFile(scratchPath(), std::string(reinterpret_cast<const char*>(data), size)))
        std::abort();

    UUFile file;
    file.mUse(scratchPath().c_str());
    static char rows[8][kUUFileLineSize];
    long count = -1;
    file.mReadLines(8, rows, &count);
    if (count < 0 || count > 8)
        std::abort();
    // Every counted row is terminated inside its 512 bytes (NUL bytes of the data are
    // copied as they are, so a row may look empty to C text functions).
    for (long i = 0; i < count; ++i)
        if (!std::memchr(rows[i], 0, kUUFileLineSize - 1))
            std::abort();
    short type = file.mDetermineFileType(scratchPath().c_str());
    if (type < kUUFileType_unknown || type > kUUFileType_PNG)
        std::abort();
    if (size < 10 && type != kUUFileType_unknown)
        std::abort();
    return 0;
}
