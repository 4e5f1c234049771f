// An X server of a test's own, started on a display number it picks itself (-displayfd),
// the one way the private Xvfb and the dummy-driver Xorg are started and stopped. While it
// runs, DISPLAY points at it (and is put back afterwards), so this process, the programs it
// starts and the X tools it runs all reach it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace lumivane_test {

class XServerProcess {
public:
    XServerProcess() = default;
    ~XServerProcess();
    XServerProcess(const XServerProcess&) = delete;
    XServerProcess& operator=(const XServerProcess&) = delete;

    struct Launch {
        std::vector<std::string> args; // the server program first; "-displayfd <fd>" is added
        std::string outputFile;        // where its standard output and error go; none: nowhere
        std::string logFile;           // whose end a failure quotes (the output file or its own log)
        std::chrono::milliseconds limit{60000};
        std::string whyNot; // the failure's first words, e.g. "Xvfb did not start (is it installed?)"
    };
    // Starts the server and waits until it says its display number (it then accepts
    // connections) or has ended, up to the limit. False with error() on failure.
    bool start(const Launch& launch);

    bool ok() const { return mPid > 0 && !mDisplay.empty(); }
    const std::string& error() const { return mError; }
    // ":<number>" while it runs.
    const std::string& displayName() const { return mDisplay; }

private:
    void stop();
    pid_t mPid = -1;
    std::string mDisplay, mError, mOldDisplay;
    bool mHadDisplay = false;
};

} // namespace lumivane_test
