// Shared helpers for the test suites.
#include "support/testSupport.h"
#include "support/execArgs.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

// Gives test programs private folders, child processes, a small HTTP client and temporary resource
// limits. The folder helpers share folderOf, so a variable leads to the same sub-folder whichever
// of them sets it. Their settings, like the sanitizer options, go into this process's environment,
// which runProcess hands to its children through environ. Timed waits count down to one
// steady-clock deadline, so partial transfers do not lengthen them. The limit classes save
// process-wide state when made and put it back when destroyed, so nested ones have to end in
// reverse order.
extern char** environ;

namespace lumivane_test {

TempDir::TempDir()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "lumivane-test-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, so tmpl holds the real folder name
    // afterwards.
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    mPath = tmpl;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The error_code form reports a failed removal without throwing, which a destructor must not
    // do.
    std::filesystem::remove_all(mPath, ec);
}

std::filesystem::path TempDir::write(const std::string& name, const std::string& bytes) const
{
    std::filesystem::path p = mPath / name;
    // The name may contain sub-folders, such as "a/b.txt"; they are made first because opening a
    // file does not create its folder.
    std::filesystem::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
}

namespace {

std::string_view folderOf(std::string_view variable)
{
    static const std::pair<std::string_view, std::string_view> kFolders[] = {{"LUMIVANE_SHARED_DIR", "shared"},
                                                                             {"XDG_DATA_HOME", "data"},
                                                                             {"XDG_STATE_HOME", "state"},
                                                                             {"XDG_CACHE_HOME", "cache"},
                                                                             {"XDG_CONFIG_HOME", "config"},
                                                                             {"XDG_DOWNLOAD_DIR", "Downloads"},
                                                                             {"HOME", "home"},
                                                                             {"TMPDIR", "tmp"}};
    for (const auto& [name, folder] : kFolders)
        if (name == variable)
            return folder;
    // An unknown name throws, so a misspelt variable cannot go unnoticed and leave the real folder
    // in use.
    throw std::invalid_argument("no private folder for " + std::string(variable));
}

} // namespace

void TempDir::pointFolders(std::initializer_list<std::string_view> variables, bool create) const
{
    for (const auto& [name, value] : folderVariables(mPath, variables)) {
        // The variables stay set after this folder is removed. If TMPDIR is among them and create
        // is false, its folder has to be made before the next TempDir, because temp_directory_path
        // throws when the path is not a directory.
        setenv(name.c_str(), value.c_str(), 1);
        if (create)
            std::filesystem::create_directories(value);
    }
}

std::map<std::string, std::string> folderVariables(const std::filesystem::path& root,
                                                   std::initializer_list<std::string_view> variables)
{
    std::map<std::string, std::string> out;
    for (std::string_view name : variables)
        out[std::string(name)] = (root / folderOf(name)).string();
    return out;
}

void unsetFolders(std::initializer_list<std::string_view> variables)
{
    for (std::string_view name : variables)
        unsetenv(std::string(name).c_str());
}

// The names are copied into strings because SetUp runs later, when the initializer list's array is
// gone.
PrivateFoldersEnvironment::PrivateFoldersEnvironment(std::initializer_list<std::string_view> variables,
                                                     std::function<void(const TempDir&)> afterSetUp)
    : mVariables(variables.begin(), variables.end()), mAfterSetUp(std::move(afterSetUp))
{}

void PrivateFoldersEnvironment::SetUp()
{
    mRoot = std::make_unique<TempDir>();
    for (const std::string& name : mVariables)
        setenv(name.c_str(), (mRoot->path() / folderOf(name)).c_str(), 1);
    // The callback runs after the variables are set, so it sees the private paths. The sub-folders
    // do not exist yet; it makes those a suite needs.
    if (mAfterSetUp)
        mAfterSetUp(*mRoot);
}

// Destroying the TempDir removes the tree. root() may be used only between SetUp and this call.
void PrivateFoldersEnvironment::TearDown() { mRoot.reset(); }

::testing::Environment* usePrivateFolders(std::initializer_list<std::string_view> variables,
                                          std::function<void(const TempDir&)> afterSetUp)
{
    // The test framework takes ownership of the environment and deletes it, so the caller must
    // not.
    return ::testing::AddGlobalTestEnvironment(new PrivateFoldersEnvironment(variables, std::move(afterSetUp)));
}

namespace {

// Waits until the socket can be read or written, or the deadline passes.
bool ready(int fd, short events, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        // The time left is worked out anew on each pass, so a signal that interrupts poll does not
        // restart the wait. The cast rounds down: less than a millisecond left counts as passed.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd, events, 0};
        const int n = poll(&p, 1, static_cast<int>(left.count()));
        // An error or a hang-up also counts as ready; the caller's next call on the socket then
        // finds out which it is.
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
    }
}

} // namespace

HttpAnswer httpRequest(const std::string& url, const std::string& method, const std::string& body,
                       const std::string& contentType, std::chrono::milliseconds limit)
{
    HttpAnswer answer;
    const std::string scheme = "http://";
    if (url.compare(0, scheme.size(), scheme) != 0)
        return answer;
    const size_t hostEnd = url.find_first_of(":/", scheme.size());
    if (hostEnd == std::string::npos || url[hostEnd] != ':')
        return answer;
    const size_t pathStart = url.find('/', hostEnd);
    const std::string host = url.substr(scheme.size(), hostEnd - scheme.size());
    const int port = std::atoi(url.substr(hostEnd + 1, pathStart - hostEnd - 1).c_str());
    const std::string path = pathStart == std::string::npos ? "/" : url.substr(pathStart);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    // inet_pton takes only a dotted IPv4 address and looks no name up, so "localhost" is refused
    // and gives status 0.
    if (port <= 0 || port > 65535 || inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1)
        return answer;

    const auto deadline = std::chrono::steady_clock::now() + limit;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return answer;
    std::string request =
        method + " " + path + " HTTP/1.1\r\nHost: " + host + ":" + std::to_string(port) + "\r\nConnection: close\r\n";
    if (!body.empty() || method == "POST")
        request += "Content-Type: " + contentType + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    request += "\r\n" + body;
    bool sent = false;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 || errno == EINPROGRESS) {
        int error = 0;
        socklen_t size = sizeof error;
        // A non-blocking connect usually returns at once with EINPROGRESS. The socket becomes
        // writable when the attempt ends, whether it succeeded or not, and SO_ERROR tells which.
        if (ready(fd, POLLOUT, deadline) && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0) {
            size_t at = 0;
            while (at < request.size() && ready(fd, POLLOUT, deadline)) {
                // send may take only part of the request, so the loop goes on from `at`.
                // MSG_NOSIGNAL turns a connection closed by the server into an error here instead
                // of a SIGPIPE that would end the test program.
                const ssize_t n = send(fd, request.data() + at, request.size() - at, MSG_NOSIGNAL);
                if (n > 0)
                    at += static_cast<size_t>(n);
                else if (n < 0 && errno != EAGAIN && errno != EINTR)
                    break;
            }
            sent = at == request.size();
        }
    }
    std::string raw;
    bool ended = false;
    char buffer[65536];
    // Reads until the server closes, an error occurs or the deadline passes, and is skipped when
    // the request did not go out whole. What has arrived by then is judged below.
    while (sent && ready(fd, POLLIN, deadline)) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            raw.append(buffer, static_cast<size_t>(n));
        } else if (n == 0) {
            ended = true;
            break;
        } else if (errno != EAGAIN && errno != EINTR) {
            break;
        }
    }
    close(fd);

    // "HTTP/1.x NNN reason", the headers, a blank line and the body: whole when the server
    // closed the connection at its end, or when it is as long as its Content-Length says.
    const size_t headEnd = raw.find("\r\n\r\n");
    if (headEnd == std::string::npos || raw.compare(0, 5, "HTTP/") != 0)
        return answer;
    const size_t space = raw.find(' ');
    if (space == std::string::npos || space > headEnd)
        return answer;
    // Header names are case-insensitive, so they are searched in a lower-case copy.
    std::string head = raw.substr(0, headEnd);
    for (char& c : head)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string content = raw.substr(headEnd + 4);
    // The leading line break ties the match to the start of a header, so "x-content-length:" is
    // not taken for it. The 17 below is the length of this search text.
    const size_t lengthAt = head.find("\r\ncontent-length:");
    if (lengthAt != std::string::npos) {
        const size_t length = std::strtoul(head.c_str() + lengthAt + 17, nullptr, 10);
        // With a declared length of 10, a body of 7 bytes is refused as cut short, and one of 12
        // is trimmed to 10.
        if (content.size() < length)
            return answer;
        content.resize(length);
    } else if (!ended || head.find("\r\ntransfer-encoding:") != std::string::npos) {
        // Without a length, only the closed connection shows that the body is whole. A transfer
        // encoding is refused because nothing here decodes it.
        return answer;
    }
    // atoi stops at the first character that is no digit: "HTTP/1.1 404 Not Found" gives 404.
    answer.status = std::atoi(raw.c_str() + space + 1);
    answer.body = std::move(content);
    return answer;
}

ProcessResult runProcess(const std::vector<std::string>& argv, std::chrono::milliseconds limit)
{
    ProcessResult result;
    int outPipe[2], errPipe[2];
    // Close-on-exec keeps these descriptors out of other children, where a stray write end would
    // hold the pipe open. The copies made by dup2 for the child's standard output and error do not
    // carry the flag.
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);

    const std::vector<char*> args = lumivane_test::execArgs(argv);

    pid_t pid = 0;
    // posix_spawn does not search PATH, so argv[0] has to be a path to the program.
    int rc = posix_spawn(&pid, argv.at(0).c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write ends must go, or the reads below would never see the end of the output.
    close(outPipe[1]);
    close(errPipe[1]);
    if (rc != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        throw std::runtime_error("cannot start " + argv[0]);
    }

    // Both pipes are watched together: a child that filled one while the parent waited on the
    // other would block for good.
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    char buf[65536];
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (open > 0) {
        int wait = -1;
        if (limit > std::chrono::milliseconds::zero()) {
            // Rounded up, so that 0.4 ms left waits 1 ms instead of spinning with a wait of 0.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left <= std::chrono::milliseconds::zero()) {
                // Its output stays open while it runs: the program is ended here.
                result.timedOut = true;
                // Only the program itself is killed. Leaving the loop keeps a descendant that
                // still holds the pipes from prolonging the wait, and what was read so far stays
                // in the result.
                kill(pid, SIGKILL);
                break;
            }
            wait = int(left.count());
        }
        const int ready = poll(fds, 2, wait);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (ready == 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            // A closed pipe with no data left may report only POLLHUP, so that has to lead to the
            // read that returns 0.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                // poll skips negative descriptors, so the slot can stay and the index still
                // matches its sink.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (pollfd& fd : fds)
        if (fd.fd >= 0)
            close(fd.fd);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // A program ended by a signal, including the SIGKILL above, gives -1.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

bool underCi()
{
    const char* value = std::getenv("LUMIVANE_CI");
    return value && *value && std::string_view(value) != "0";
}

::testing::TestPartResult::Type missingNeedResult()
{
    return underCi() ? ::testing::TestPartResult::kFatalFailure : ::testing::TestPartResult::kSkip;
}

const char* missingNeedPrefix()
{
    return underCi() ? "LUMIVANE_CI is set, and this test cannot run without what is missing here: " : "";
}

FileSizeLimit::FileSizeLimit(uint64_t bytes)
{
    // Only the current limit is lowered. The hard limit keeps the value read here, since an
    // unprivileged process could not raise it again in the destructor.
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    mSavedCurrent = limit.rlim_cur;
    mSavedSignal = signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = rlim_t(bytes);
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(mSavedCurrent);
    setrlimit(RLIMIT_FSIZE, &limit);
    // The signal comes last: SIGXFSZ stays ignored until the old limit is back, so no write in
    // between can end the process.
    signal(SIGXFSZ, mSavedSignal);
}

ChildMemoryCap::ChildMemoryCap(uint64_t megabytes) : mMegabytes(megabytes)
{
    if (!LUMIVANE_TEST_ASAN)
        return;
    // The value is copied because setenv may invalidate the pointer. Whether it existed is kept
    // apart, so that an unset variable is unset again and not left empty.
    const char* options = std::getenv("ASAN_OPTIONS");
    mHadOptions = options != nullptr;
    mSavedOptions = options ? options : "";
    // Later options win over earlier ones of the same name.
    const std::string cap = std::to_string(megabytes);
    // With "detect_leaks=0" set and a cap of 512, this gives
    // "detect_leaks=0:allocator_may_return_null=1:max_allocation_size_mb=512:hard_rss_limit_mb=512".
    const std::string capped = mSavedOptions + (mSavedOptions.empty() ? "" : ":") +
                               "allocator_may_return_null=1:max_allocation_size_mb=" + cap +
                               ":hard_rss_limit_mb=" + cap;
    setenv("ASAN_OPTIONS", capped.c_str(), 1);
}

ChildMemoryCap::~ChildMemoryCap()
{
    if (!LUMIVANE_TEST_ASAN)
        return;
    if (mHadOptions)
        setenv("ASAN_OPTIONS", mSavedOptions.c_str(), 1);
    else
        unsetenv("ASAN_OPTIONS");
}

void ChildMemoryCap::applyInChild() const
{
    if (LUMIVANE_TEST_ASAN)
        return;
    // The shift turns megabytes into bytes: 64 becomes 67108864. The hard limit is lowered too,
    // which is not undone, so this belongs in the child only.
    const rlimit limit{rlim_t(mMegabytes) << 20, rlim_t(mMegabytes) << 20};
    setrlimit(RLIMIT_AS, &limit);
}

std::filesystem::path testDataDir() { return LUMIVANE_TEST_DATA_DIR; }
std::filesystem::path binDir() { return LUMIVANE_BIN_DIR; }

std::string readFile(const std::filesystem::path& p)
{
    // A file that cannot be opened gives an empty string, the same as an empty file.
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::string readFirstLine(int fd, std::chrono::milliseconds limit)
{
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0)
            break;
        char ch = 0;
        // Reads one byte per poll, so the read does not wait for more than has arrived. The end of
        // the pipe and a read error end the line as a newline does.
        if (read(fd, &ch, 1) != 1 || ch == '\n')
            break;
        line += ch;
    }
    close(fd);
    return line;
}

} // namespace lumivane_test
