// Helpers for the web-service client's tests: a recording viewer instance, a stand-in
// library widget, a fresh client state, and the local test proof server with the page
// script run under Node.js.
#pragma once

#include "server/DODizIdivaviv.h"
#include "server/qorServiceInstance.h"

#include "support/testSupport.h"

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The library widgets' floating widget, as far as these tests need one.
class floatingWidget {
public:
    explicit floatingWidget(std::string n) : name(std::move(n)) {}
    std::string name;
};

namespace lumivane_test {

// Records the programs and delayed actions an instance is given; safe from any thread.
class RecordingInstance : public qorServiceInstance {
public:
    void callJavaScriptV6(const std::string& script) override;
    void addDelayedAction(const std::string& action, const std::string& target) override;
    qorServerPrefs* serverPrefsFromViewer() const override { return prefs; }

    std::vector<std::string> scripts() const;
    std::vector<std::pair<std::string, std::string>> actions() const;
    size_t scriptCount() const;
    std::string lastScript() const;
    void clear();
    // Waits until at least n programs arrived; false after the limit.
    bool waitForScripts(size_t n, std::chrono::milliseconds limit = std::chrono::seconds(5)) const;

    qorServerPrefs* prefs = nullptr;

private:
    mutable std::mutex mMutex;
    mutable std::condition_variable mChanged;
    std::vector<std::string> mScripts;
    std::vector<std::pair<std::string, std::string>> mActions;
};

// Puts the client's process-wide state back to its start values with this instance.
void resetClient(const std::shared_ptr<qorServiceInstance>& instance);

// Expects what the client holds once a widget's linked calls have run for the sample user
// "pat" on a server of build 7B123: the server's address, its build, the user and the
// company, a server administrator who is no company administrator.
void expectLinkedCallsRanForPat(const std::string& hostURL, int company);

// A call of a window function made by the page: its name and arguments as texts.
struct BridgeCall {
    std::string name;
    std::vector<std::string> args;
};

// The local test proof server on free ports with a private data folder; stopped on
// destruction. available() is false when python3 or the server cannot start.
class ProofServer {
public:
    ProofServer();
    ~ProofServer();
    ProofServer(const ProofServer&) = delete;
    ProofServer& operator=(const ProofServer&) = delete;
    bool available() const { return mPid > 0 && !mUrl.empty(); }
    const std::string& url() const { return mUrl; }
    const std::string& ca() const { return mCa; }
    const std::string& ticket() const { return mTicket; }

    // GET or POST (with a JSON body) on the server, through Node.js; the answer's text.
    std::string get(const std::string& path) const;
    std::string post(const std::string& path, const std::string& json) const;
    // Fetches a URL of the server as the browser would and saves the body; the HTTP status.
    int save(const std::string& url, const std::string& file) const;
    // Runs the programs in the server's page script under Node.js, waits until `expect`
    // window calls came (or a time limit), and answers every call made. Page globals
    // named in `globals` are set before and reported after as calls named "global:<name>".
    std::vector<BridgeCall> run(const std::vector<std::string>& programs, size_t expect,
                                const std::map<std::string, std::string>& globals = {}) const;

private:
    TempDir mDir;
    pid_t mPid = -1;
    std::string mUrl, mCa, mTicket;
};

bool nodeAvailable();

} // namespace lumivane_test
