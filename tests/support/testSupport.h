// Shared helpers for the test suites: temporary folders, running programs, test data, and
// (through support/waitUntil.h) the wait for a condition.
#pragma once

#include "support/waitUntil.h"

#include <filesystem>
#include <string>
#include <vector>

// 1 when the tests are built with AddressSanitizer, whose shadow memory needs far more
// address space than a test's small RLIMIT_AS leaves: such tests skip themselves.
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

namespace lumivane_test {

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

private:
    std::filesystem::path mPath;
};

struct ProcessResult {
    int exitStatus = -1; // exit code, or -1 when the process did not exit normally
    std::string out;     // everything written to standard output
    std::string err;     // everything written to standard error
};

// Runs a program with exactly these arguments (argv[0] is the program path), no shell,
// and collects its output.
ProcessResult runProcess(const std::vector<std::string>& argv);

// Folder of the shared test data (tests/data).
std::filesystem::path testDataDir();
// Folder where the build puts every program (hashling, the client, the tests).
std::filesystem::path binDir();

std::string readFile(const std::filesystem::path& p);

} // namespace lumivane_test
