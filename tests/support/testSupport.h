// Shared helpers for the test suites: temporary folders, running programs, test data, and
// (through support/waitUntil.h) the wait for a condition.
#pragma once

#include "support/waitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// 1 when the tests are built with AddressSanitizer, whose shadow memory needs far more
// address space than a test's small RLIMIT_AS leaves: such tests cap their child through
// ChildMemoryCap, which uses the sanitizer's own limits instead.
#if defined(__SANITIZE_ADDRESS__)
#define LUMIVANE_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMIVANE_TEST_ASAN 1
#endif
#endif
#ifndef LUMIVANE_TEST_ASAN
#define LUMIVANE_TEST_ASAN 0
#endif

// Ends a test that cannot get what it needs from the machine (an X display, an OpenGL
// context, a tool the suite runs): a skip where LUMIVANE_CI is unset, a failure where it is
// set, so that a CI run without a display or a GL driver cannot pass with nothing tested.
// Stream what was missing into it; it returns from the calling function, as GTEST_SKIP does:
//     if (!context.ok())
//         LUMIVANE_SKIP_UNLESS_CI() << "no offscreen OpenGL: " << context.error();
#define LUMIVANE_SKIP_UNLESS_CI()                                                                                      \
    return ::testing::internal::AssertHelper(::lumivane_test::missingNeedResult(), __FILE__, __LINE__, "") =           \
               ::testing::Message() << ::lumivane_test::missingNeedPrefix()

namespace lumivane_test {

// True when LUMIVANE_CI is set to anything but "" or "0" (scripts/test.sh sets it).
bool underCi();
// What LUMIVANE_SKIP_UNLESS_CI reports: a fatal failure under CI, else a skip.
::testing::TestPartResult::Type missingNeedResult();
const char* missingNeedPrefix();

// Caps the memory of a child process a test starts (a death test's child, which this
// program re-executes, or a program the test runs), so that an allocation sized from
// hostile input fails in the child instead of being made. Make it in the parent before the
// child starts; the child calls applyInChild() (a program run by the test is limited by
// calling it between fork and exec).
//  - Without AddressSanitizer the child's address space is capped (RLIMIT_AS).
//  - Under it, whose shadow memory needs far more address space than any small cap, the
//    sanitizer's own limits reach the child through ASAN_OPTIONS, which it reads when it
//    starts: an allocation larger than the cap answers null (as malloc does at the address
//    space limit; a throwing new ends the child with the sanitizer's report), and the child
//    is ended once its resident memory passes the cap. applyInChild() does nothing there.
// The destructor restores ASAN_OPTIONS.
class ChildMemoryCap {
public:
    explicit ChildMemoryCap(uint64_t megabytes);
    ~ChildMemoryCap();
    ChildMemoryCap(const ChildMemoryCap&) = delete;
    ChildMemoryCap& operator=(const ChildMemoryCap&) = delete;
    // Async-signal-safe: only setrlimit.
    void applyInChild() const;

private:
    uint64_t mMegabytes;
    bool mHadOptions = false;
    std::string mSavedOptions;
};

// The file size limit of this process for as long as it lives: writes past `bytes` fail
// with EFBIG (SIGXFSZ is ignored meanwhile) as they would on a disk with that much room.
class FileSizeLimit {
public:
    explicit FileSizeLimit(uint64_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    uint64_t mSavedCurrent = 0;
    void (*mSavedSignal)(int) = nullptr;
};

// A fresh folder under the system temporary folder, removed with everything in it
// when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return mPath; }
    std::string str() const { return mPath.string(); }
    // Writes bytes to a file below the folder and returns its path.
    std::filesystem::path write(const std::string& name, const std::string& bytes) const;
    // Points these folder variables at their sub-folders of this folder (see
    // folderVariables); with `create`, makes the sub-folders too.
    void pointFolders(std::initializer_list<std::string_view> variables, bool create = false) const;

private:
    std::filesystem::path mPath;
};

// The values of folder variables for a private tree at `root`, each naming its own
// sub-folder: LUMIVANE_SHARED_DIR shared, XDG_DATA_HOME data, XDG_STATE_HOME state,
// XDG_CACHE_HOME cache, XDG_CONFIG_HOME config, XDG_DOWNLOAD_DIR Downloads, HOME home,
// TMPDIR tmp.
std::map<std::string, std::string> folderVariables(const std::filesystem::path& root,
                                                   std::initializer_list<std::string_view> variables);
void unsetFolders(std::initializer_list<std::string_view> variables);

// A private tree for the whole test program: made, and the folder variables pointed into
// it, before the first test (then `afterSetUp` runs with the tree); removed after the last.
// What a suite needs besides (a display dropped, more folders) goes in `afterSetUp`.
class PrivateFoldersEnvironment : public ::testing::Environment {
public:
    explicit PrivateFoldersEnvironment(std::initializer_list<std::string_view> variables,
                                       std::function<void(const TempDir&)> afterSetUp = {});
    void SetUp() override;
    void TearDown() override;
    const TempDir& root() const { return *mRoot; }

private:
    std::vector<std::string> mVariables;
    std::function<void(const TempDir&)> mAfterSetUp;
    std::unique_ptr<TempDir> mRoot;
};

// Registers one with the test framework; for a file's `const auto* x = ...` at namespace scope.
::testing::Environment* usePrivateFolders(std::initializer_list<std::string_view> variables,
                                          std::function<void(const TempDir&)> afterSetUp = {});

struct ProcessResult {
    int exitStatus = -1;   // exit code, or -1 when the process did not exit normally
    std::string out;       // everything written to standard output
    std::string err;       // everything written to standard error
    bool timedOut = false; // it had not ended within the limit and was killed
};

// Runs a program with exactly these arguments (argv[0] is the program path), no shell,
// and collects its output. With a limit, a program still running when it has passed is
// killed: a hang is reported instead of hanging the test.
ProcessResult runProcess(const std::vector<std::string>& argv,
                         std::chrono::milliseconds limit = std::chrono::milliseconds::zero());

// One plain HTTP request to a server on this machine ("http://127.0.0.1:PORT/path"), in
// this process: the answer's status and body; status 0 when no answer came within `limit`
// (refused, cut short, or not an HTTP answer). For the test servers' own endpoints, which
// tests ask many times while they wait: a program started per question cost most of a
// short case's processor time.
struct HttpAnswer {
    int status = 0;
    std::string body;
};
HttpAnswer httpRequest(const std::string& url, const std::string& method = "GET", const std::string& body = {},
                       const std::string& contentType = "application/json",
                       std::chrono::milliseconds limit = std::chrono::seconds(10));

// Folder of the shared test data (tests/data).
std::filesystem::path testDataDir();
// Folder where the build puts every program (hashling, the client, the tests).
std::filesystem::path binDir();

std::string readFile(const std::filesystem::path& p);

// The first line a process writes into a pipe (without its newline), waited for at most
// `limit`: what it wrote before the pipe closed or the limit passed when it wrote no whole
// line. Closes the descriptor.
std::string readFirstLine(int fd, std::chrono::milliseconds limit);

} // namespace lumivane_test
