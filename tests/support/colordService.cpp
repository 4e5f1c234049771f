// Starting and stopping colord on a private system bus.
#include "support/colordService.h"

#include "support/testSupport.h"
#include "support/execArgs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace lumivane_test {
namespace {

// Runs dbus-daemon and colord as child processes and points DBUS_SYSTEM_BUS_ADDRESS at the new
// bus, so programs started afterwards inherit it. Starting goes in order: temporary folder, bus
// configuration, bus address read from a pipe, environment, then colord, polled until its name has
// an owner. The two process ids carry the state between calls, with -1 for a child that is not
// running. Teardown goes the other way, since colord needs its bus and both use the folder. The
// free function at the end asks colormgr over whichever bus the environment names.
constexpr const char* kColord = "/usr/libexec/colord";
constexpr const char* kColordState = "/var/lib/colord";

// Starts a program with its standard input from /dev/null and its output into `outFd`
// (or a file); no shell.
pid_t spawn(const std::vector<std::string>& args, int outFd, const std::string& outFile)
{
    // Built before the fork, so the child allocates nothing. The pointers refer to the strings in
    // args, which outlive the exec.
    const std::vector<char*> argv = lumivane_test::execArgs(args);
    const pid_t pid = fork();
    if (pid == 0) {
        const int devnull = open("/dev/null", O_RDWR);
        const int out = outFd >= 0 ? outFd : open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(devnull, 0);
        // The copy made by dup2 does not inherit close-on-exec, so a pipe opened with O_CLOEXEC
        // survives the exec as standard output only.
        dup2(out, 1);
        if (outFd < 0)
            dup2(out, 2);
        else
            dup2(devnull, 2);
        execvp(argv[0], argv.data());
        // Reached only when exec fails. _exit skips the parent's exit handlers and buffered
        // streams, which the fork copied.
        _exit(127);
    }
    return pid;
}

// Takes the id by reference and leaves it at -1, so a second call for the same child does nothing.
void endProcess(pid_t& pid)
{
    // kill with 0 or -1 would signal the caller's whole process group or every process it may
    // signal.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    // colord and the bus end within moments of SIGTERM; one that does not is killed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    // Zero means the child still runs; its id (now reaped) or an error ends the loop.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        usleep(2000);
    }
    pid = -1;
}

// Whether colord can run with a folder of its own over its database's: a private mount
// namespace with an empty tmpfs there.
bool privateStateWorks()
{
    // Probed once per process; later calls reuse the answer.
    static const bool works = [] {
        if (geteuid() != 0 || !std::filesystem::is_directory(kColordState))
            return false;
        // The trial mount lives in the probe's own namespace and goes away with it; private
        // propagation keeps it out of the machine's mounts.
        const ProcessResult probe = runProcess({"/usr/bin/unshare", "-m", "--propagation", "private", "/bin/sh", "-c",
                                                std::string("mount -t tmpfs tmpfs ") + kColordState});
        return probe.exitStatus == 0;
    }();
    return works;
}

// The state letter of /proc/PID/stat ("T" once stopped), after the name in parentheses.
char processState(pid_t pid)
{
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    // The name may itself hold spaces or parentheses, so the last one counts. In "812 (colord) T
    // 1" it is at 11 and the state at 13.
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
}

} // namespace

bool ColordService::startBus(const Options& options)
{
    char pattern[] = "/tmp/lumivane-colord-XXXXXX";
    if (!mkdtemp(pattern)) {
        mError = "no temporary folder for the private bus";
        return false;
    }
    mDir = pattern;
    const std::string config = mDir + "/bus.conf";
    {
        // The inner scope closes the stream, so the whole configuration is on disk before the
        // daemon reads it.
        std::ofstream out(config);
        out << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n"
               "  <type>system</type>\n"
               "  <listen>unix:dir="
            << mDir
            << "</listen>\n"
               "  <auth>EXTERNAL</auth>\n"
               "  <policy context=\"default\">\n"
               "    <allow user=\"*\"/>\n"
               "    <allow own=\"*\"/>\n"
               "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
               "    <allow eavesdrop=\"true\"/>\n"
               "  </policy>\n"
               "</busconfig>\n";
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        mError = "pipe failed";
        return false;
    }
    mBusPid =
        spawn({"dbus-daemon", "--nofork", "--nopidfile", "--config-file=" + config, "--print-address=1"}, fds[1], {});
    // With the parent's write end left open, the read below would see no end of file if the daemon
    // died.
    close(fds[1]);
    // The bus prints its address once it listens; the pipe closes without one when it ends.
    const std::string line = readFirstLine(fds[0], options.limit);
    if (mBusPid <= 0 || line.empty()) {
        mError = "the private system bus did not start (is dbus-daemon installed?)";
        return false;
    }
    mAddress = line;
    // Copied into a string, because the setenv below may invalidate the pointer.
    if (const char* old = std::getenv("DBUS_SYSTEM_BUS_ADDRESS")) {
        mHadAddress = true;
        mOldAddress = old;
    }
    setenv("DBUS_SYSTEM_BUS_ADDRESS", mAddress.c_str(), 1);
    return true;
}

bool ColordService::colordOwnsName() const
{
    const ProcessResult r = runProcess({"/usr/bin/dbus-send", "--system", "--print-reply",
                                        "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                        "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.ColorManager"});
    return r.exitStatus == 0 && r.out.find("boolean true") != std::string::npos;
}

bool ColordService::start(const Options& options)
{
    if (!std::filesystem::exists(kColord)) {
        mError = std::string(kColord) + " is missing (is colord installed?)";
        return false;
    }
    if (!startBus(options))
        return false;
    // With exec the shell becomes colord, so mColordPid is colord itself and the signals sent to
    // it reach the right process.
    std::string command = std::string("exec ") + kColord + " --verbose";
    if (options.dummyReading.count() > 0) {
        // Written before colord starts, so the file is there for its first reading.
        setDummyReading(options.dummyReading);
        command = std::string("exec env LD_PRELOAD=") + LUMIVANE_COLORD_DUMMY_SHIM +
                  " LUMIVANE_COLORD_DUMMY_MS_FILE=" + mDir + "/dummy-ms.txt " + kColord + " --verbose";
    }
    if (options.dummySensor)
        command += " --create-dummy-sensor";
    std::vector<std::string> args;
    if (privateStateWorks())
        args = {"/usr/bin/unshare",
                "-m",
                "--propagation",
                "private",
                "/bin/sh",
                "-c",
                std::string("mount -t tmpfs tmpfs ") + kColordState + " && " + command};
    else
        args = {"/bin/sh", "-c", command};
    mColordPid = spawn(args, -1, mDir + "/colord.log");
    const bool up = waitUntil(
        [&] {
            int status = 0;
            // An early exit ends the wait at once instead of using up the limit. This call reaps
            // the child, so the id must be dropped; the check after the wait then tells exit from
            // success.
            if (waitpid(mColordPid, &status, WNOHANG) == mColordPid) {
                mColordPid = -1;
                return true;
            }
            return colordOwnsName();
        },
        options.limit, GrowingPause{});
    if (!up || mColordPid <= 0) {
        mError = "colord did not come up on the private bus; its output ends: " + colordLog();
        endProcess(mColordPid);
        return false;
    }
    return true;
}

void ColordService::pause()
{
    if (mColordPid <= 0 || mPaused || kill(mColordPid, SIGSTOP) != 0)
        return;
    mPaused = true;
    // Stopped before the caller's next call reaches it, not some moments later.
    waitUntil([&] { return processState(mColordPid) == 'T'; }, kWaitLimit, GrowingPause{});
}

void ColordService::resume()
{
    // Needs mColordPid still set, so callers resume before they end the process.
    if (mColordPid > 0 && mPaused)
        kill(mColordPid, SIGCONT);
    mPaused = false;
}

void ColordService::setDummyReading(std::chrono::milliseconds time)
{
    std::ofstream(mDir + "/dummy-ms.txt") << time.count() << "\n";
}

void ColordService::stopColord()
{
    // A stopped colord would not see its SIGTERM.
    resume();
    endProcess(mColordPid);
    // The bus may drop the name slightly after the process is gone.
    waitUntil([&] { return !colordOwnsName(); }, kWaitLimit, GrowingPause{});
}

std::string ColordService::colordLog() const
{
    if (mDir.empty())
        return {};
    const std::string text = readFile(mDir + "/colord.log");
    // Keeps the last 1500 bytes: a log of 4000 is returned from byte 2500.
    return text.substr(text.size() > 1500 ? text.size() - 1500 : 0);
}

void ColordService::stopBus()
{
    endProcess(mBusPid);
    // An empty mAddress means startBus never changed the environment, so there is nothing to undo.
    if (mHadAddress)
        setenv("DBUS_SYSTEM_BUS_ADDRESS", mOldAddress.c_str(), 1);
    else if (!mAddress.empty())
        unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    mAddress.clear();
}

ColordService::~ColordService()
{
    resume();
    endProcess(mColordPid);
    stopBus();
    if (!mDir.empty()) {
        // The overload with an error code reports failure without throwing, which a destructor
        // must not do.
        std::error_code ignored;
        std::filesystem::remove_all(mDir, ignored);
    }
}

} // namespace lumivane_test

namespace lumivane_test {

namespace {
// The value of a "Key: value" line of colormgr's output; empty when there is none.
std::string colormgrField(const std::string& out, const std::string& key)
{
    const size_t at = out.find(key + ":");
    if (at == std::string::npos)
        return "";
    size_t from = at + key.size() + 1;
    while (from < out.size() && out[from] == ' ')
        ++from;
    // On a last line without a newline the count is huge and substr stops at the end of the text.
    return out.substr(from, out.find('\n', from) - from);
}
} // namespace

std::string colordDefaultProfileFile(const std::string& xrandrName)
{
    const ProcessResult device =
        runProcess({"/usr/bin/colormgr", "find-device-by-property", "XRANDR_name", xrandrName});
    // The default profile is looked up by this object path, not by the output's name.
    const std::string path = colormgrField(device.out, "Object Path");
    if (device.exitStatus != 0 || path.empty())
        return "no device: " + device.out + device.err;
    const ProcessResult profile = runProcess({"/usr/bin/colormgr", "device-get-default-profile", path});
    const std::string file = colormgrField(profile.out, "Filename");
    if (profile.exitStatus != 0 || file.empty())
        return "no default: " + profile.out + profile.err;
    return file;
}

} // namespace lumivane_test
