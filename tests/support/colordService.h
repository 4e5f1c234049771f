// colord on a system bus of a test's own: a private dbus-daemon of type system, and colord
// on it (with its dummy sensor when asked). While it runs, DBUS_SYSTEM_BUS_ADDRESS points at
// the private bus (and is put back afterwards), so this process, the client it starts and
// colormgr all reach this colord and no other. Run as root, colord asks no policy agent.
//
// colord keeps its devices' and profiles' database in /var/lib/colord. Where this process
// may make a mount namespace of its own (root on most machines), colord runs in one with an
// empty folder mounted there, so that a test neither reads nor changes the machine's
// database; elsewhere it uses the machine's. Tests that start colord hold the CTest
// resource lock "colord" either way (one colord a machine at a time).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

namespace lumivane_test {

class ColordService {
public:
    ColordService() = default;
    ~ColordService();
    ColordService(const ColordService&) = delete;
    ColordService& operator=(const ColordService&) = delete;

    struct Options {
        bool dummySensor = true; // colord --create-dummy-sensor
        std::chrono::milliseconds limit{20000};
        // How long each of the dummy sensor's readings takes (0: colord's own two seconds),
        // for a suite that reads it many times (tests/support/quickColordDummy.c).
        std::chrono::milliseconds dummyReading{0};
    };
    // Starts the bus and colord and waits until colord owns its name on the bus. False with
    // error() when a program is missing or either did not come up within the limit.
    bool start(const Options& options);
    bool start() { return start(Options{}); }

    // Ends colord (as when the service goes away mid-run); the bus stays. Waits until its
    // name has left the bus.
    void stopColord();
    // Stops colord where it stands (SIGSTOP), as a service that hangs: the bus still has it,
    // and calls to it wait unanswered until resume() (SIGCONT) lets it go on with them.
    void pause();
    void resume();
    // The time of the dummy's readings from the next one on, in a colord started with a
    // dummyReading time of its own (0: colord's own two seconds again).
    void setDummyReading(std::chrono::milliseconds time);

    bool ok() const { return mColordPid > 0; }
    const std::string& error() const { return mError; }
    const std::string& busAddress() const { return mAddress; }
    // colord's own output (verbose), for a failure's message.
    std::string colordLog() const;

private:
    bool startBus(const Options& options);
    bool colordOwnsName() const;
    void stopBus();

    pid_t mBusPid = -1, mColordPid = -1;
    std::string mAddress, mError, mDir, mOldAddress;
    bool mHadAddress = false;
    bool mPaused = false;
};

} // namespace lumivane_test

namespace lumivane_test {

// The file of the profile colord holds as the default of its device for the XRandR output,
// as colormgr (on the bus DBUS_SYSTEM_BUS_ADDRESS names) reports it; otherwise a text that
// begins "no device:" or "no default:" with colormgr's words.
std::string colordDefaultProfileFile(const std::string& xrandrName);

} // namespace lumivane_test
