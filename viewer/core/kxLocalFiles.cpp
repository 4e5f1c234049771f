// The per-user temporary path and the whole-file copy of the viewer's image code.
#include "viewer/core/kxLocalFiles.h"

#include "foundation/HandyServices.h"
#include "foundation/atomicFile.h"
#include "foundation/logz.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

logz& copyLog()
{
    static logz log("localCopyFile");
    return log;
}

} // namespace

std::string KXGetUserTmpPath(const std::string& name, bool lastIsFile)
{
    return commonFolders::getUserTmpPath(name, lastIsFile);
}

bool localCopyFile(const char* source, const char* target, bool overwrite)
{
    if (!source || !*source || !target || !*target) {
        copyLog().printfRed("localCopyFile: no source or no target given\n");
        return false;
    }
    struct stat from {};
    if (stat(source, &from) != 0) {
        copyLog().printfRed("localCopyFile: cannot read %s (%s)\n", source, std::strerror(errno));
        return false;
    }
    if (!S_ISREG(from.st_mode)) {
        copyLog().printfRed("localCopyFile: cannot read %s (not a file)\n", source);
        return false;
    }
    // Identity, not spelling: two paths name the same file when they reach the same inode
    // of the same device (links, "./" parts); paths that differ only in case are two files.
    struct stat to {};
    const bool targetExists = stat(target, &to) == 0;
    if (targetExists && to.st_dev == from.st_dev && to.st_ino == from.st_ino)
        return true;
    if (targetExists && !overwrite)
        return true;

    std::ifstream in(source, std::ios::binary);
    if (!in) {
        copyLog().printfRed("localCopyFile: cannot open %s (%s)\n", source, std::strerror(errno));
        return false;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        copyLog().printfRed("localCopyFile: reading %s failed\n", source);
        return false;
    }
    in.close();
    if (!writeFileAtomically(target, bytes.data(), bytes.size())) {
        copyLog().printfRed("localCopyFile: cannot write %s (%s)\n", target, std::strerror(errno));
        return false;
    }
    return true;
}
