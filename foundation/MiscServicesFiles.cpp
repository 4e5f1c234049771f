// Digests through the digest tool `hashling`, folder listings, and the program's own
// executable folder where that tool lives.
#include "foundation/MiscServices.h"

#include "foundation/folderRoots.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

// Runs a helper program and collects its output, uses that to obtain digests, and lists folders as
// maps of text attributes. The digest call builds the tool's path from the executable's folder,
// starts it through the program runner, and accepts its first line only if it has the form of a
// digest. The folder listing is independent of this and reads the directory itself. Failures come
// back as false, an empty text or an empty list, not as exceptions of their own.
extern char** environ;

namespace {

constexpr size_t kDigestLength = 32;
const char* const kDigestTool = "hashling";

bool isLowerHexDigest(const std::string& text)
{
    if (text.size() != kDigestLength)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

bool isFolderEntry(const std::string& folder, const struct dirent* entry)
{
    if (entry->d_type == DT_DIR)
        return true;
    if (entry->d_type != DT_UNKNOWN)
        return false;
    // Some file systems do not report entry types: ask for this one.
    struct stat st {};
    return stat((folder + "/" + entry->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

// Output is appended to `out`, which is not cleared first. The call blocks until the program has
// ended, and apart from the 127 case its exit status does not affect the result.
bool MiscServices::runProgram(const std::string& program, const std::vector<std::string>& args, std::string& out,
                              size_t maxBytes)
{
    int fds[2];
    // Close-on-exec keeps both pipe ends out of the started program; the copy that dup2 puts on
    // its standard output does not inherit the flag and stays open.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    // With /dev/null as input, a program that reads gets an end of file at once instead of taking
    // the caller's input.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    // posix_spawn finds the end of the arguments by this null pointer. The entries point into
    // `program` and `args`, which outlive the call.
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end, or read would never report the end of the output.
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return false;
    }

    char buf[4096];
    bool cut = false;
    size_t got = 0;
    for (;;) {
        // Limits each read to what is still allowed: with maxBytes 5000 and 4096 bytes read, the
        // next read asks for at most 904.
        const size_t room = maxBytes - got;
        if (room == 0) {
            cut = true;
            break;
        }
        const ssize_t n = read(fds[0], buf, std::min(room, sizeof buf));
        if (n > 0) {
            out.append(buf, static_cast<size_t>(n));
            got += static_cast<size_t>(n);
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(fds[0]);
    // Enough was read: the program is not waited for to the end of its output.
    if (cut)
        kill(pid, SIGKILL);

    int status = 0;
    // Collects the ended child so that it does not stay as a zombie; a wait interrupted by a
    // signal is repeated. The kill comes before this, while the pid still belongs to the child.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // A program that could not be executed after the fork ends with 127 and prints nothing.
    return !(WIFEXITED(status) && WEXITSTATUS(status) == 127 && got == 0);
}

std::string kxGetAppPath() { return folderRootPath(FolderRoot::executable); }

std::string MiscServices::getMD5DigestFor(const std::string& value, bool isAFile)
{
    const std::string tool = kxGetAppPath() + "/" + kDigestTool;
    std::string out;
    // The value travels as one argument, so blanks and quotes in a path or text need no escaping.
    if (!runProgram(tool, {isAFile ? "file" : "string", value}, out))
        return "";
    // The answer is one line. Anything but a digest there ("error reading file",
    // "invalid arguments", nothing) is a failure, never a checksum.
    const std::string line = out.substr(0, out.find('\n'));
    return isLowerHexDigest(line) ? line : std::string();
}

std::vector<std::map<std::string, std::string>> MiscServices::getEntriesForDirectoryAtPath(
    const std::string& path, const std::vector<std::string>* extensions, bool withFolders)
{
    std::vector<std::map<std::string, std::string>> entries;
    // A folder that cannot be opened gives the same empty list as an empty one.
    DIR* dir = opendir(path.c_str());
    if (!dir)
        return entries;

    while (const struct dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // Without withFolders a folder is treated like a file: it is marked "false" and must pass
        // the extension filter.
        const bool isDir = withFolders && isFolderEntry(path, entry);
        const size_t dot = name.rfind('.');
        const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
        const bool isTiles = dot != std::string::npos && extension == "tiles";

        bool extensionWanted = false;
        if (extensions && dot != std::string::npos) {
            for (const std::string& wanted : *extensions)
                if (wanted == extension)
                    extensionWanted = true;
            // For the wanted extension "icc", "a.icc" and "README" stay and "a.txt" goes. A folder
            // "b.old" stays when folders are asked for, but gets isAMatch "false".
            if (!extensionWanted && !isDir)
                continue;
        }

        std::map<std::string, std::string> item;
        item["filename"] = name;
        item["isDir"] = isDir ? "true" : "false";
        item["isTOF"] = isTiles ? "true" : "false";
        item["isAMatch"] = (!isDir || extensionWanted) ? "true" : "false";
        if (isTiles) {
            const std::string icon = path + "/" + name + "/Icon.jpg";
            struct stat st {};
            // The key iconPath exists only when the icon does, so readers have to test for it.
            if (stat(icon.c_str(), &st) == 0)
                item["iconPath"] = icon;
        }
        entries.push_back(std::move(item));
    }
    closedir(dir);
    return entries;
}
