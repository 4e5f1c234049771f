// Starting and stopping a test's own Xvfb.
#include "support/privateXvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <vector>

namespace lumivane_test {

namespace {
// Xvfb answers within a second on an idle machine; a loaded one may take far longer.
constexpr auto kStartLimit = std::chrono::seconds(60);
} // namespace

PrivateXvfb::PrivateXvfb(const std::string& screen)
{
    const std::string log = (mDir.path() / "Xvfb.log").string();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        mError = "pipe failed";
        return;
    }
    const std::string fdText = std::to_string(fds[1]);
    std::vector<std::string> args = {"Xvfb", "-displayfd", fdText,      "-screen", "0",
                                     screen, "-noreset",   "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    mPid = fork();
    if (mPid == 0) {
        // The write end stays open across exec; the read end and everything else closes.
        fcntl(fds[1], F_SETFD, 0);
        const int devnull = open("/dev/null", O_RDONLY);
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(devnull, 0);
        dup2(out, 1);
        dup2(out, 2);
        execvp("Xvfb", argv.data());
        _exit(127);
    }
    close(fds[1]);
    if (mPid < 0) {
        close(fds[0]);
        mError = "fork failed";
        return;
    }
    // The display number ends with a newline once the server accepts connections; the
    // pipe closes without one when the server ends first.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fds[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0)
            break;
        char ch = 0;
        if (read(fds[0], &ch, 1) != 1 || ch == '\n')
            break;
        number += ch;
    }
    close(fds[0]);
    if (number.empty()) {
        mError = "Xvfb did not start (is it installed?)";
        const std::string text = readFile(log);
        if (!text.empty())
            mError += "; its output ends: " + text.substr(text.size() > 600 ? text.size() - 600 : 0);
        stop();
        return;
    }
    mDisplay = ":" + number;
    if (const char* old = std::getenv("DISPLAY")) {
        mHadDisplay = true;
        mOldDisplay = old;
    }
    setenv("DISPLAY", mDisplay.c_str(), 1);
}

void PrivateXvfb::stop()
{
    if (mPid > 0) {
        kill(mPid, SIGTERM);
        waitpid(mPid, nullptr, 0);
    }
    mPid = -1;
}

PrivateXvfb::~PrivateXvfb()
{
    stop();
    if (!mDisplay.empty()) {
        if (mHadDisplay)
            setenv("DISPLAY", mOldDisplay.c_str(), 1);
        else
            unsetenv("DISPLAY");
    }
}

} // namespace lumivane_test
