// Fixtures of the shell's tests: a page server on 127.0.0.1, programs run in the
// background with their own environment, and the main loop pumped until something holds.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/testSupport.h"

namespace shell_test {

// The tiny page server of tests/data, started on a free port; stopped on destruction.
class LocalPageServer {
public:
    // With a certificate and key (PEM files) it serves HTTPS.
    explicit LocalPageServer(const std::string& requestLog, const std::string& certFile = "",
                             const std::string& keyFile = "");
    ~LocalPageServer();
    LocalPageServer(const LocalPageServer&) = delete;
    LocalPageServer& operator=(const LocalPageServer&) = delete;
    int port() const { return mPort; }
    std::string url(const std::string& path) const;   // http://127.0.0.1:<port><path>
    // User-Agent headers of the requests for this path, in order.
    std::vector<std::string> userAgentsFor(const std::string& path) const;
private:
    pid_t mPid = -1;
    int mPort = 0;
    std::string mLog;
};

// A program running in the background with extra environment settings (an empty value
// removes the variable); its standard error goes to a file.
class BackgroundProcess {
public:
    BackgroundProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                      const std::string& stderrFile);
    ~BackgroundProcess();
    bool running();
    pid_t pid() const { return mPid; }
    void signal(int sig);
    // Exit status, or -1 when it did not end normally within the time.
    int wait(std::chrono::milliseconds limit);
private:
    pid_t mPid = -1;
    int mStatus = -1;
    bool mDone = false;
};

// The local test proof server (tests/proofserver) on 127.0.0.1 with a fresh data folder;
// stopped on destruction.
class ProofServer {
public:
    explicit ProofServer(const std::string& dataDir);
    ~ProofServer();
    ProofServer(const ProofServer&) = delete;
    ProofServer& operator=(const ProofServer&) = delete;
    bool ready() const { return !mInfo.empty(); }
    // A value of its ready file: "url", "ca", "ticket", "session_links_parameter", …
    std::string info(const std::string& key) const;
    // Body of a GET on the server (for its /__test/ endpoints), checked against its CA.
    std::string get(const std::string& path) const;
    // Body of a POST of a JSON text (its /__test/config, /__test/override …).
    std::string post(const std::string& path, const std::string& json) const;
    std::string dataDir() const { return mData; }
private:
    std::unique_ptr<BackgroundProcess> mProcess;
    std::map<std::string, std::string> mInfo;
    std::string mData;
};

// Runs a script in the page of a WebKit view (a WebKitWebView*) and returns its result as
// text, pumping the main loop for at most five seconds; "" when it gave nothing.
std::string evaluateInView(void* webView, const std::string& code);

// Runs main-loop passes until the condition holds or the time is up.
bool pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit);
// Waits (sleeping) until the condition holds or the time is up.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit);

std::string readText(const std::string& path);

// Runs this test program again for the tests of the filter, on a private D-Bus session
// with its own unlocked keyring (files below `keyringHome`); the run sees
// LUMIVANE_PRIVATE_KEYRING=1. False, with the reason, when dbus-run-session or
// gnome-keyring-daemon is not installed.
bool runUnderPrivateKeyring(const std::string& filter, const std::string& keyringHome,
                            lumivane_test::ProcessResult& result, std::string& why);
// Whether this run is the one started by runUnderPrivateKeyring.
bool underPrivateKeyring();

// Every regular file below the folder whose bytes contain the text.
std::vector<std::string> filesContaining(const std::string& folder, const std::string& text);

} // namespace shell_test
