// Fixtures of the shell's tests: temporary folder roots, the browser started in the test
// program as the client starts it, a page server on 127.0.0.1, programs run in the
// background with their own environment, and the main loop pumped until something holds.
#pragma once

#include "platform/webkit/cefLayer.h"

#include <gtest/gtest.h>

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/testSupport.h"
#include "support/waitUntil.h"

typedef struct _WebKitWebView WebKitWebView;

namespace shell_test {

// The folder roots of a test below one temporary folder: per-user data "data", the
// browser's disk cache "cache", downloads "Downloads", shared data and logs "shared".
// The same settings serve this process and the client programs a test starts.
std::map<std::string, std::string> temporaryRootsEnvironment(const std::filesystem::path& root);
// Sets them in this process and makes the downloads folder.
void useTemporaryRoots(const std::filesystem::path& root);
// The environment of a client program a test starts: those roots, X only (no Wayland),
// and the leak checker's list of what the system's libraries keep.
std::map<std::string, std::string> clientProgramEnvironment(const std::filesystem::path& root);

struct BrowserStart {
    const char* programName = "display_test";
    bool helperModule = true; // the page side of the bridge, from the build tree
    bool shellLinks = false;  // forwarded page calls wired to the viewer host, as the client does
};
// Starts the browser in this process on the X display with the client's user agent and
// folders (set the roots first), and waits until its first window is there.
::testing::AssertionResult startBrowser(const BrowserStart& how);
// The first browser window and its web view.
CefRefPtr<CefBrowser> mainBrowser();
WebKitWebView* mainView();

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
    std::string url(const std::string& path) const; // http://127.0.0.1:<port><path>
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
    // Body of a GET on the server (for its /__test/ endpoints), over its plain HTTP port.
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
// The same in the main browser window's page.
std::string evaluate(const std::string& code);

// Runs main-loop passes until the condition holds or the time is up.
bool pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit);
// Waits, pausing between checks, until the condition holds or the time is up. What a shell
// test waits for is mostly another process's doing (the program, the proof server, the X
// server), so the pause grows (lumivane_test::GrowingPause).
template <class Condition, class Rep, class Period>
bool waitUntil(Condition&& condition, std::chrono::duration<Rep, Period> limit)
{
    return lumivane_test::waitUntil(condition, limit, lumivane_test::GrowingPause{});
}
template <class Condition, class Rep, class Period, class Pass>
bool waitUntil(Condition&& condition, std::chrono::duration<Rep, Period> limit, Pass&& pass)
{
    return lumivane_test::waitUntil(condition, limit, pass);
}
template <class Condition>
bool waitUntil(Condition&& condition)
{
    return waitUntil(condition, lumivane_test::kWaitLimit);
}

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


// The folders a browser test program runs in, made first in its test environment: a new
// temporary folder `root` made the program's roots (the browser reads them when it starts)
// and a server under it. The environment owns both and deletes the server first. The test
// proof server keeps its data in root's "server"; the result fails with its log when it does
// not come up.
::testing::AssertionResult startUnderNewRoot(lumivane_test::TempDir*& root, ProofServer*& server);
// The page server of tests/data, with its request log root's "requests.log".
::testing::AssertionResult startUnderNewRoot(lumivane_test::TempDir*& root, LocalPageServer*& server);
// The server under a new root as above, then the browser; the browser trusts the test proof
// server's certificate authority for the server's host.
::testing::AssertionResult startServerAndBrowser(lumivane_test::TempDir*& root, ProofServer*& server,
                                                 const BrowserStart& how);
::testing::AssertionResult startServerAndBrowser(lumivane_test::TempDir*& root, LocalPageServer*& server,
                                                 const BrowserStart& how);

// The environment of a browser test program on a server of `Server`'s kind: it starts the
// server under a new root and the browser before the program's tests (startServerAndBrowser)
// and stops the server and removes the root after them. A program's own environment adds its
// steps around these; `root` and `server` are the program's for its tests.
template <class Server>
class BrowserEnvironment : public ::testing::Environment {
public:
    explicit BrowserEnvironment(const BrowserStart& how) : mHow(how) {}
    void SetUp() override { ASSERT_TRUE(startServerAndBrowser(root, server, mHow)); }
    void TearDown() override
    {
        delete server;
        server = nullptr;
        delete root;
        root = nullptr;
    }

    static inline lumivane_test::TempDir* root = nullptr;
    static inline Server* server = nullptr;

private:
    BrowserStart mHow;
};

// The address the main browser window's view shows, empty before its first load.
std::string mainViewUri();
// Whether the main view shows that address and has finished loading it.
bool mainViewLoaded(const std::string& url);

} // namespace shell_test
