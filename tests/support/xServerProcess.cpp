// Starting and stopping a test's own X server.
#include "support/xServerProcess.h"

#include "support/testSupport.h"
#include "support/execArgs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace lumivane_test {

bool XServerProcess::start(const Launch& launch)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        mError = "pipe failed";
        return false;
    }
    std::vector<std::string> args = launch.args;
    args.push_back("-displayfd");
    args.push_back(std::to_string(fds[1]));
    const std::vector<char*> argv = lumivane_test::execArgs(args);
    mPid = fork();
    if (mPid == 0) {
        // The write end stays open across exec; the read end and everything else closes.
        fcntl(fds[1], F_SETFD, 0);
        const int devnull = open("/dev/null", O_RDWR);
        const int out =
            launch.outputFile.empty() ? devnull : open(launch.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(devnull, 0);
        dup2(out, 1);
        dup2(out, 2);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    if (mPid < 0) {
        close(fds[0]);
        mError = "fork failed";
        return false;
    }
    // The display number ends with a newline once the server accepts connections; the
    // pipe closes without one when the server ends first.
    const std::string number = readFirstLine(fds[0], launch.limit);
    if (number.empty()) {
        mError = launch.whyNot;
        const std::string text = launch.logFile.empty() ? std::string() : readFile(launch.logFile);
        if (!text.empty())
            mError += "; its output ends: " + text.substr(text.size() > 600 ? text.size() - 600 : 0);
        stop();
        return false;
    }
    mDisplay = ":" + number;
    if (const char* old = std::getenv("DISPLAY")) {
        mHadDisplay = true;
        mOldDisplay = old;
    }
    setenv("DISPLAY", mDisplay.c_str(), 1);
    return true;
}

void XServerProcess::stop()
{
    if (mPid > 0) {
        kill(mPid, SIGTERM);
        waitpid(mPid, nullptr, 0);
    }
    mPid = -1;
}

XServerProcess::~XServerProcess()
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
