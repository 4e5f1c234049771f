// Writes on a disk that is nearly full, for the tests of what a failed write keeps: the
// writing runs in a child process whose files may not grow past a limit.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <optional>

namespace lumivane_test {

// Runs `body` in a child process whose files may grow to `bytes` at most: writes past that
// fail with EFBIG (SIGXFSZ is ignored) as they would on a disk with that much room. Gives
// the child's exit code, which is what `body` returned; nullopt when no child could be
// started or it did not exit.
template <class Body>
std::optional<int> exitCodeWithFileLimit(uint64_t bytes, Body body)
{
    const pid_t child = fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{rlim_t(bytes), rlim_t(bytes)};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(body());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return std::nullopt;
    return WEXITSTATUS(status);
}

} // namespace lumivane_test
