// The test proof server (tests/proofserver/server.py) as a process of the test's own: started
// with its output in a folder of the test's, waited for until its ready file names what the
// test needs, and stopped with it.
#pragma once

#include "support/execArgs.h"
#include "support/waitUntil.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace lumivane_test {

// The "key=value" lines of a ready file; none while it is not written yet.
inline std::map<std::string, std::string> readyValues(const std::string& path)
{
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

struct StartedProofServer {
    pid_t pid = -1;                           // -1 when it could not start or ended first
    std::map<std::string, std::string> ready; // empty unless every key asked for came
};

// Runs `command` (python3, the server and its own options) with a ready file of lines in
// `folder` and a lifetime that ends a server a crashed test left behind; its output and
// errors go to `folder`/server.log. Waits up to `limit` until the ready file holds each of
// `keys` or the server ends (it may, on a port or data problem).
template <class Rep, class Period>
StartedProofServer startProofServer(std::vector<std::string> command, const std::filesystem::path& folder,
                                    const std::vector<std::string>& keys, std::chrono::duration<Rep, Period> limit,
                                    ShortPause pause)
{
    StartedProofServer server;
    const std::string ready = (folder / "ready.txt").string();
    command.insert(command.end(), {"--ready-file", ready, "--ready-format", "lines", "--lifetime", "600"});
    const std::vector<char*> args = execArgs(command);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = (folder / "server.log").string();
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const int rc = posix_spawnp(&server.pid, command.front().c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        server.pid = -1;
        return server;
    }
    waitUntil(
        [&] {
            auto values = readyValues(ready);
            bool all = true;
            for (const auto& key : keys)
                all = all && values.count(key);
            if (all) {
                server.ready = std::move(values);
                return true;
            }
            if (waitpid(server.pid, nullptr, WNOHANG) == server.pid)
                server.pid = -1;
            return server.pid <= 0;
        },
        limit, pause);
    return server;
}

inline void stopProofServer(pid_t pid)
{
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

} // namespace lumivane_test
