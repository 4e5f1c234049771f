// Atomic replacement of profile files through the system's one file replacer.
#include "Profiling/iccFile.h"

#include "foundation/atomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

int16_t ICC_WriteFileAtomically(const char* path, const uint8_t* data, size_t size)
{
    if (!path || !*path || (!data && size))
        return 1;
    // A profile is readable like any file the user creates: other programs use it.
    if (!writeFileAtomically(path, data, size, FileAccess::shared)) {
        std::fprintf(stderr, "cannot write %s: %s\n", path, std::strerror(errno));
        return 1;
    }
    return 0;
}
