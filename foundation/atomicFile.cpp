// Whole-file replacement through a file of our own beside the target and rename.
#include "foundation/atomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <random>

namespace {

constexpr int kTempNameAttempts = 32;

// The file that a write to `path` lands in: a symbolic link's target, else the path.
std::string writeTarget(const std::string& path)
{
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* resolved = realpath(path.c_str(), nullptr)) {
            std::string target = resolved;
            std::free(resolved);
            return target;
        }
    }
    return path;
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A hidden name beside the target that nothing else uses now: ".<name>.<pid>-<n>-<r>".
std::string temporaryName(const std::string& target)
{
    static std::atomic<unsigned> counter{0};
    thread_local std::mt19937 random{std::random_device{}()};
    const size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    return folder + "." + name + "." + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
           std::to_string(random() % 1000000);
}

// A process killed between naming its file and the rename leaves ".<name>.<pid>-<n>-<r>"
// beside the target (and every such write does where the folder's file system has no
// unnamed files). Before a write, such files of processes that no longer run go.
void removeStaleTemporaries(const std::string& target)
{
    const std::string folder = folderOf(target);
    const size_t slash = target.find_last_of('/');
    const std::string prefix = "." + (slash == std::string::npos ? target : target.substr(slash + 1)) + ".";
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        // "<pid>-<n>-<r>", digits only.
        const std::string rest = name.substr(prefix.size());
        int dashes = 0;
        bool digits = !rest.empty();
        for (char c : rest) {
            if (c == '-')
                ++dashes;
            else if (c < '0' || c > '9')
                digits = false;
        }
        if (!digits || dashes != 2 || rest.front() == '-' || rest.back() == '-' || rest.find("--") != std::string::npos)
            continue;
        const long pid = std::strtol(rest.c_str(), nullptr, 10);
        if (pid <= 0 || pid == getpid() || kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        unlinkat(dirfd(dir), name.c_str(), 0);
    }
    closedir(dir);
}

// Keeps the first failure's errno across the clean-up that follows it.
class ErrnoKeeper {
public:
    void note()
    {
        if (!mErr)
            mErr = errno ? errno : EIO;
    }
    bool failed() const { return mErr != 0; }
    void restore() const
    {
        if (mErr)
            errno = mErr;
    }

private:
    int mErr = 0;
};

} // namespace

bool writeFileAtomically(const std::string& path, const std::function<bool(FILE*)>& fill, FileAccess access)
{
    if (path.empty()) {
        errno = EINVAL;
        return false;
    }
    const std::string target = writeTarget(path);
    const mode_t mode = static_cast<mode_t>(access);
    removeStaleTemporaries(target);

    // An unnamed file in the target's folder is preferred: a process killed while it
    // writes leaves nothing behind. File systems without unnamed files get a hidden name.
    std::string temp;
    bool named = false;
    int fd = open(folderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd < 0) {
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return false;
        for (int attempt = 0; attempt < kTempNameAttempts && fd < 0; ++attempt) {
            temp = temporaryName(target);
            fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (fd < 0 && errno != EEXIST)
                return false;
        }
        if (fd < 0)
            return false;
        named = true;
    }

    struct stat existing {};
    if (stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        mode_t kept = existing.st_mode & 07777;
        if (access == FileAccess::ownerOnly)
            kept &= 0700;
        fchmod(fd, kept);
    }

    ErrnoKeeper failure;
    FILE* f = fdopen(fd, "wb");
    if (!f) {
        failure.note();
        close(fd);
        if (named)
            unlink(temp.c_str());
        failure.restore();
        return false;
    }
    errno = 0;
    if (!fill(f) || std::fflush(f) != 0 || std::ferror(f))
        failure.note();
    if (!failure.failed() && fsync(fd) != 0)
        failure.note();

    if (!failure.failed() && !named) {
        // Give the finished unnamed file a hidden name beside the target.
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
            temp = temporaryName(target);
            if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                named = true;
                break;
            }
            if (errno != EEXIST)
                break;
        }
        if (!named)
            failure.note();
    }
    if (std::fclose(f) != 0)
        failure.note();
    if (!failure.failed() && std::rename(temp.c_str(), target.c_str()) != 0)
        failure.note();
    if (failure.failed()) {
        if (named)
            unlink(temp.c_str());
        failure.restore();
        return false;
    }
    // The new name itself reaches the disk with the folder.
    const int folder = open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return true;
}

bool writeFileAtomically(const std::string& path, const void* bytes, size_t size, FileAccess access)
{
    if (!bytes && size != 0) {
        errno = EINVAL;
        return false;
    }
    return writeFileAtomically(
        path, [&](FILE* f) { return size == 0 || std::fwrite(bytes, 1, size, f) == size; }, access);
}
