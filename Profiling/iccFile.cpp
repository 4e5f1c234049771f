// Atomic replacement of profile files: temporary file, flush to disk, rename.
#include "Profiling/iccFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int16_t ICC_WriteFileAtomically(const char* path, const uint8_t* data, size_t size)
{
    if (!path || !*path || (!data && size))
        return 1;
    std::string tmp = std::string(path) + ".XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0) {
        std::fprintf(stderr, "cannot create a temporary file for %s: %s\n", path, std::strerror(errno));
        return 1;
    }
    // mkstemp makes the file private; a profile is readable like any file the
    // user creates.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);

    size_t done = 0;
    bool ok = true;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += size_t(n);
    }
    if (ok && fsync(fd) != 0)
        ok = false;
    if (::close(fd) != 0)
        ok = false;
    if (ok && std::rename(tmp.c_str(), path) != 0)
        ok = false;
    if (!ok) {
        std::fprintf(stderr, "cannot write %s: %s\n", path, std::strerror(errno));
        ::unlink(tmp.c_str());
        return 1;
    }
    return 0;
}
