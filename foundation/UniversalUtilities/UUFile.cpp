// The UU file object on POSIX: descriptors for the open file, stat/statx for existence
// and dates, renameat2 for renaming without replacing, errno turned into library codes.
#include "foundation/UniversalUtilities/UUFile.h"

#include "foundation/folderRoots.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

struct ErrnoCode {
    int err;
    long code;
};

// errno -> the file-system codes callers of the library know.
constexpr ErrnoCode kErrnoCodes[] = {
    {EMLINK, kUUOSErr_dirFull},
    {ENOSPC, kUUOSErr_diskFull},
    {EDQUOT, kUUOSErr_diskFull},
    {EFBIG, kUUOSErr_diskFull},
    {ENXIO, kUUOSErr_noSuchVolume},
    {ENODEV, kUUOSErr_noSuchVolume},
    {EIO, kUUOSErr_io},
    {ELOOP, kUUOSErr_badName},
    {EILSEQ, kUUOSErr_badName},
    {EBADF, kUUOSErr_fileNotOpen},
    {ESPIPE, kUUOSErr_position},
    {EOVERFLOW, kUUOSErr_position},
    {EMFILE, kUUOSErr_tooManyFilesOpen},
    {ENFILE, kUUOSErr_tooManyFilesOpen},
    {ENOENT, kUUOSErr_fileNotFound},
    {EROFS, kUUOSErr_writeProtected},
    {ETXTBSY, kUUOSErr_fileBusy},
    {EBUSY, kUUOSErr_fileBusy},
    {ENOTEMPTY, kUUOSErr_fileBusy}, // a folder that still holds something is busy
    {EEXIST, kUUOSErr_duplicateFileName},
    {EINVAL, kUUOSErr_param},
    {EISDIR, kUUOSErr_param},
    {ENOTSUP, kUUOSErr_param},
    {ENOTDIR, kUUOSErr_dirNotFound},
    {ESTALE, kUUOSErr_volumeOffline},
    {ENOTCONN, kUUOSErr_volumeOffline},
    {EXDEV, kUUOSErr_differentVolumes},
    {ENAMETOOLONG, kUUOSErr_nameTooLong},
    {EACCES, kUUOSErr_accessDenied},
    {EPERM, kUUOSErr_accessDenied},
    {ENOMEM, kUUERR_memFull},
};

// How often mDelete tries again while the object is busy, and how long it waits between.
constexpr int kDeleteRetries = 10;
constexpr useconds_t kDeleteRetryWaitUs = 100000;

// Copies text into out only when it fits outSize; otherwise out stays empty.
bool copyIfFits(char* out, size_t outSize, const std::string& text)
{
    out[0] = '\0';
    if (text.size() + 1 > outSize)
        return false;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

// The path without trailing '/' or ':' (the root "/" stays as it is).
std::string withoutTrailingSeparator(const char* path)
{
    std::string p = path ? path : "";
    while (p.size() > 1 && (p.back() == '/' || p.back() == ':'))
        p.pop_back();
    return p;
}

// The part of path up to and including its last '/', or "" without one.
std::string folderOf(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? std::string(path, static_cast<size_t>(slash - path + 1)) : std::string();
}

// Is there anything at the path? 0, kUUERR_nilPtr for an empty path, kUUERR_notFound
// when nothing is there, or the code of the failure.
long lookUp(const char* path, struct stat* st, bool followLink)
{
    if (!path || !path[0])
        return kUUERR_nilPtr;
    int rc = followLink ? stat(path, st) : lstat(path, st);
    if (rc == 0)
        return 0;
    return (errno == ENOENT || errno == ENOTDIR) ? kUUERR_notFound : UUFile_CodeFromErrno(errno);
}

void toDateTime(time_t seconds, UTDateTime* out)
{
    struct tm t {};
    if (!out || !gmtime_r(&seconds, &t))
        return;
    out->year = static_cast<int16_t>(t.tm_year + 1900);
    out->month = static_cast<int16_t>(t.tm_mon + 1);
    out->day = static_cast<int16_t>(t.tm_mday);
    out->hour = static_cast<int16_t>(t.tm_hour);
    out->minute = static_cast<int16_t>(t.tm_min);
    out->second = static_cast<int16_t>(t.tm_sec);
}

// 0 for a file at `path` that can be opened for its data; a folder has none.
long openableFile(const char* path)
{
    struct stat st;
    long code = lookUp(path, &st, true);
    if (code == 0 && S_ISDIR(st.st_mode))
        code = kUUOSErr_param;
    return code;
}

// What an operation on the open file answers: a failure passes through the error filter.
// Moves count bytes at buffer through transfer (read or write on fd) in as many calls as
// it takes, again after an interruption: 0, the code of the call's errno, or endCode when a
// call moves nothing.
template <class Buffer, class Transfer>
long transferAll(int fd, Buffer* buffer, long count, Transfer transfer, long endCode)
{
    long done = 0;
    while (done < count) {
        ssize_t n = transfer(fd, buffer + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return UUFile_CodeFromErrno(errno);
        if (n == 0)
            return endCode;
        done += n;
    }
    return 0;
}

long reported(UUFile& file, long code)
{
    if (code != 0)
        file.mError(code);
    return code;
}

// A read or write of the open file, reported: nothing for no bytes; the parameter error for
// a negative count or a missing buffer; then refusal when it is not 0; else the transfer.
template <class Buffer, class Transfer>
long reportedTransfer(UUFile& file, int fd, Buffer* buffer, long count, Transfer transfer, long endCode, long refusal)
{
    if (count == 0)
        return 0;
    long code = refusal;
    if (count < 0 || !buffer)
        code = kUUOSErr_param;
    else if (code == 0)
        code = transferAll(fd, buffer, count, transfer, endCode);
    return reported(file, code);
}

} // namespace

long UUFile_CodeFromErrno(int err)
{
    if (err == 0)
        return 0;
    for (const ErrnoCode& e : kErrnoCodes)
        if (e.err == err)
            return e.code;
    return kUUOSErr_io;
}

UUFile::UUFile() : mFork(-1), mWritable(false) { UUFile::mInit(1); }

UUFile::~UUFile()
{
    if (mFork >= 0)
        close(mFork);
}

long UUFile::mInit(short level)
{
    // Re-initialising never leaks a descriptor.
    if (mFork >= 0)
        close(mFork);
    mFork = -1;
    mWritable = false;
    long result = 0;
    if (level == 0)
        result = UUFile_Common::mInit(0);
    mOpen = 0;
    mSetClassName("UUFile");
    return result;
}

long UUFile::mDispose(short level)
{
    mClose();
    if (level == 0)
        UUFile_Common::mDispose(0);
    return 0;
}

long UUFile::mCloseFork()
{
    long result = 0;
    if (mFork >= 0 && close(mFork) != 0)
        result = UUFile_CodeFromErrno(errno);
    mFork = -1;
    mWritable = false;
    mOpen = 0;
    return result;
}

long UUFile::mCreate()
{
    const char* path = mGetFSPath();
    if (!path[0]) {
        mDebugMessage(path);
        mError(kUUERR_nilPtr);
        return kUUERR_nilPtr;
    }
    struct stat st;
    if (lstat(path, &st) == 0)
        return 0; // kept as it is, never truncated
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST)
            return 0;
        long code = errno == ENOENT ? kUUOSErr_dirNotFound : UUFile_CodeFromErrno(errno);
        mDebugMessagef("error creating file %s", path);
        mError(code);
        return code;
    }
    close(fd);
    return 0;
}

long UUFile::mOpenR()
{
    if (mOpen)
        mCloseFork();
    const char* path = mGetFSPath();
    if (const long code = openableFile(path))
        return code;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return UUFile_CodeFromErrno(errno);
    mFork = fd;
    mWritable = false;
    mOpen = 1;
    return 0;
}

long UUFile::mOpenRW()
{
    if (mOpen)
        mCloseFork();
    const char* path = mGetFSPath();
    long code = openableFile(path);
    int fd = -1;
    if (code == 0) {
        fd = open(path, O_RDWR | O_CLOEXEC);
        if (fd < 0)
            code = UUFile_CodeFromErrno(errno);
    }
    if (code != 0) {
        mDebugMessage(path);
        mError(code);
        return code;
    }
    mFork = fd;
    mWritable = true;
    mOpen = 1;
    return 0;
}

long UUFile::mClose()
{
    if (!mOpen && mFork < 0)
        return 0;
    return mCloseFork();
}

long UUFile::mRead(void* data, long count)
{
    if (!mOpen)
        return mError(kUUERR_fileNotOpen);
    // Fewer bytes than asked for are the end of the file.
    return reportedTransfer(*this, mFork, static_cast<char*>(data), count, ::read, kUUOSErr_eof, 0);
}

long UUFile::mWrite(const void* data, long count)
{
    if (!mOpen)
        return mError(kUUERR_fileNotOpen);
    return reportedTransfer(*this, mFork, static_cast<const char*>(data), count, ::write, kUUOSErr_io,
                            mWritable ? 0 : kUUOSErr_writePermissions);
}

long UUFile::mSetPos(long position)
{
    if (!mOpen)
        return mError(kUUERR_fileNotOpen);
    if (position < 0)
        return reported(*this, kUUOSErr_position);
    return reported(*this, lseek(mFork, static_cast<off_t>(position), SEEK_SET) < 0 ? UUFile_CodeFromErrno(errno) : 0);
}

long UUFile::mSetEOF(long size)
{
    if (!mOpen)
        return mError(kUUERR_fileNotOpen);
    if (size < 0)
        return reported(*this, kUUOSErr_param);
    if (!mWritable)
        return reported(*this, kUUOSErr_writePermissions);
    return reported(*this, ftruncate(mFork, static_cast<off_t>(size)) != 0 ? UUFile_CodeFromErrno(errno) : 0);
}

long UUFile::mGetEOF(long* size)
{
    if (size)
        *size = 0;
    if (!mOpen)
        return mError(kUUERR_fileNotOpen);
    struct stat st;
    if (fstat(mFork, &st) != 0) {
        long code = UUFile_CodeFromErrno(errno);
        mError(code);
        return code;
    }
    if (size)
        *size = static_cast<long>(st.st_size);
    return 0;
}

long UUFile::mFlush()
{
    if (!mOpen)
        return mError(kUUERR_fileNotOpen);
    if (fdatasync(mFork) == 0)
        return 0;
    long code = UUFile_CodeFromErrno(errno);
    mError(code);
    return code;
}

long UUFile::mDelete()
{
    const char* path = mGetFSPath();
    struct stat st;
    long code = lookUp(path, &st, false);
    if (code == kUUERR_nilPtr) {
        mError(code);
        return code;
    }
    for (int attempt = 0; code == 0; ++attempt) {
        if (remove(path) == 0)
            return 0;
        code = UUFile_CodeFromErrno(errno);
        if (code != kUUOSErr_fileBusy || attempt == kDeleteRetries)
            break;
        usleep(kDeleteRetryWaitUs);
        code = 0;
    }
    mDebugMessagef("error deleting %s", path);
    mError(code);
    return code;
}

long UUFile::mRename(const char* newName)
{
    const char* path = mGetFSPath();
    struct stat st;
    long code = lookUp(path, &st, false);
    if (code == kUUERR_nilPtr)
        return kUUERR_nilPtr;
    if (code != 0)
        return 0; // nothing there to rename

    // A bare name only: one with a separator would move the file elsewhere.
    size_t nameLen = newName ? std::strlen(newName) : 0;
    if (nameLen == 0 || std::strchr(newName, '/') || std::strcmp(newName, ".") == 0 || std::strcmp(newName, "..") == 0)
        code = kUUOSErr_badName;
    else if (nameLen > static_cast<size_t>(kUTNameSize - 1))
        code = kUUOSErr_nameTooLong;

    std::string target = folderOf(path) + (newName ? newName : "");
    if (code == 0 && target == path)
        return 0;
    if (code == 0 && target.size() > static_cast<size_t>(kUTPathMax))
        code = kUUOSErr_nameTooLong;
    if (code == 0 && renameat2(AT_FDCWD, path, AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno == EINVAL || errno == ENOSYS) {
            // The file system cannot refuse to replace: look first.
            struct stat other;
            if (lstat(target.c_str(), &other) == 0)
                code = kUUOSErr_duplicateFileName;
            else if (rename(path, target.c_str()) != 0)
                code = UUFile_CodeFromErrno(errno);
        } else {
            code = UUFile_CodeFromErrno(errno);
        }
    }
    if (code != 0) {
        mDebugMessagef("rename %s --> %s", path, newName ? newName : "");
        mError(code);
    }
    return code;
}

long UUFile::mMoveToFolder(const char* folder)
{
    std::string source = mGetFSPath();
    char target[kUTPathSize];
    long code = mMakeFullPath(folder, mGetFSName(), target);
    if (code == 0 && !target[0])
        code = kUUERR_bufferTooSmall;

    struct stat sourceStat;
    if (code == 0)
        code = lookUp(source.c_str(), &sourceStat, true);
    if (code == 0 && S_ISDIR(sourceStat.st_mode))
        code = kUUOSErr_param;
    struct stat targetStat;
    bool targetExisted = code == 0 && lstat(target, &targetStat) == 0;
    if (targetExisted && targetStat.st_dev == sourceStat.st_dev && targetStat.st_ino == sourceStat.st_ino)
        return 0; // already in that folder: copying onto itself would lose it

    // The file is about to go away; its data is read from the start.
    if (code == 0 && mOpen)
        mClose();

    UUFile copy;
    Ptr data = nullptr;
    long size = 0;
    bool created = false;
    if (code == 0) {
        copy.mUse(target);
        code = copy.mCreate();
        created = code == 0 && !targetExisted;
    }
    if (code == 0)
        code = copy.mOpenRW();
    if (code == 0) {
        code = mReadIntoNewPointer(&data, &size);
        // Only a whole copy of the data counts: no block (out of memory) or a short
        // read stops the move before anything is deleted.
        if (code == 0 && !data)
            code = kUUERR_memFull;
        if (code == 0 && size != static_cast<long>(sourceStat.st_size))
            code = kUUERR_sizeMismatch;
    }
    if (code == 0)
        code = copy.mWrite(data, size);
    // A longer file already in the folder must not keep its old tail.
    if (code == 0)
        code = copy.mSetEOF(size);
    if (code == 0)
        code = copy.mFlush();
    if (code == 0) {
        long written = -1;
        code = copy.mGetEOF(&written);
        if (code == 0 && written != size)
            code = kUUERR_sizeMismatch;
    }
    long closed = copy.mClose();
    if (code == 0)
        code = closed;
    DisposePtr(data);

    if (code == 0)
        code = mDelete();
    if (code != 0) {
        // A file made here for a copy that failed is not left behind.
        if (created)
            copy.mDelete();
        mDebugMessagef("move %s --> %s", source.c_str(), folder ? folder : "");
        mError(code);
    }
    return code;
}

long UUFile::mMarkAsModified() { return mPath[0] && utimensat(AT_FDCWD, mPath, nullptr, 0) == 0 ? 0 : -1; }

long UUFile::mSetFullAccessPermissions() { return 0; }
long UUFile::mEmptyFolder() { return 0; }
long UUFile::mEmptyFolder(const char*) { return 0; }
long UUFile::mListFiles(UTFile_list*, long) { return 0; }
long UUFile::mMakeAlias(const char*, short) { return 0; }
long UUFile::mPickProfile(long, char*) { return kUUERR_notImplemented; }

long UUFile::mCreateFolder()
{
    std::string path = withoutTrailingSeparator(mPath);
    long code = 0;
    if (path.empty()) {
        code = kUUERR_nilPtr;
    } else if (mkdir(path.c_str(), 0775) == 0) {
        mSetFullAccessPermissions();
        return 0;
    } else if (errno == EEXIST) {
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return 0;
        code = kUUOSErr_duplicateFileName;
    } else {
        code = errno == ENOENT ? kUUOSErr_dirNotFound : UUFile_CodeFromErrno(errno);
    }
    mDebugMessagef("error creating folder %s", path.c_str());
    mError(code);
    return code;
}

short UUFile::mFolderExists()
{
    std::string path = withoutTrailingSeparator(mPath);
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

long UUFile::mGetPathToDesktop(char* path)
{
    if (!path)
        return 0;
    path[0] = '\0';
    std::string home = userHomeFolder();
    if (home.empty())
        return 0;
    std::string desktop = home + "/Desktop";
    struct stat st;
    if (stat(desktop.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return 0;
    if (!copyIfFits(path, kUTNameSize, desktop))
        mDebugMessagef("desktop path too long");
    return 0;
}

long UUFile::mGetPathToColorSyncFolder(char* path)
{
    // Linux keeps the user's profiles directly in the ICC folder; the colour folder and
    // the profiles folder are one.
    return mGetPathToColorSyncUserProfilesFolder(path);
}

long UUFile::mGetPathToColorSyncUserProfilesFolder(char* path)
{
    if (!path)
        return 0;
    path[0] = '\0';
    // The folder table's user profile root, when the user has a data folder at all.
    if (xdgDataHome().empty())
        return 0;
    std::string profiles = folderRootPath(FolderRoot::userProfiles);
    if (profiles.size() + 1 > static_cast<size_t>(kProfileFolderSize)) {
        mDebugMessagef("profiles folder path too long");
        return 0;
    }
    if (!makeFolders(profiles)) {
        mDebugMessagef("error creating folder %s", profiles.c_str());
        return 0;
    }
    copyIfFits(path, kProfileFolderSize, profiles);
    return 0;
}

long UUFile::mGetPathToColorSyncSystemProfilesFolder(char* path)
{
    if (!path)
        return 0;
    copyIfFits(path, kProfileFolderSize, "/usr/share/color/icc");
    return 0;
}

long UUFile::mGetCreationAndModDate(UTDateTime* created, UTDateTime* modified)
{
    if (created)
        *created = UTDateTime{};
    if (modified)
        *modified = UTDateTime{};
    const char* path = mGetFSPath();
    if (!path[0])
        return kUUERR_nilPtr;
    struct statx sx {};
    if (statx(AT_FDCWD, path, 0, STATX_BTIME | STATX_MTIME, &sx) != 0)
        return (errno == ENOENT || errno == ENOTDIR) ? kUUERR_notFound : kUUERR_unknown;
    // File systems without a birth time give the modification time for both.
    const statx_timestamp& birth = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime;
    toDateTime(static_cast<time_t>(birth.tv_sec), created);
    toDateTime(static_cast<time_t>(sx.stx_mtime.tv_sec), modified);
    return 0;
}
