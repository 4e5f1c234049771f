// Helpers for the web-service client's tests.
#include "wsclientTestSupport.h"

#include "foundation/Base64.h"
#include "server/qorServerPrefs.h"
#include "support/execArgs.h"
#include "support/proofServerProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace lumivane_test {

void RecordingInstance::callJavaScriptV6(const std::string& script)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mScripts.push_back(script);
    }
    mChanged.notify_all();
}

void RecordingInstance::addDelayedAction(const std::string& action, const std::string& target)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mActions.emplace_back(action, target);
}

std::vector<std::string> RecordingInstance::scripts() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mScripts;
}

std::vector<std::pair<std::string, std::string>> RecordingInstance::actions() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mActions;
}

size_t RecordingInstance::scriptCount() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mScripts.size();
}

std::string RecordingInstance::lastScript() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mScripts.empty() ? std::string() : mScripts.back();
}

void RecordingInstance::clear()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mScripts.clear();
    mActions.clear();
}

bool RecordingInstance::waitForScripts(size_t n, std::chrono::milliseconds limit) const
{
    std::unique_lock<std::mutex> lock(mMutex);
    return mChanged.wait_for(lock, limit, [&] { return mScripts.size() >= n; });
}

void resetClient(const std::shared_ptr<qorServiceInstance>& instance)
{
    DODizIdivaviv::initialize(instance);
    kxGetClientState().reset();
    DODizIdivaviv::mPendingTags.clear();
    DODizIdivaviv::mPendingTagsData.clear();
    DODizIdivaviv::mPendingWidget = pendingWidget{};
    DODizIdivaviv::mServerVersion = "00000";
    DODizIdivaviv::mGetProofData = getProof{};
    DODizIdivaviv::mProfileUpload = uploadProfile{};
    DODizIdivaviv::mColorUpload = uploadColorFile{};
    DODizIdivaviv::mSubstrateUpload = uploadSubstrateFile{};
    DODizIdivaviv::sStartWidget = nullptr;
    DODizIdivaviv::sGetAsyncData = nullptr;
    DODizIdivaviv::sServerVersionChanged = nullptr;
}

// ---- proof server -------------------------------------------------------------------------

namespace {

std::string serverScript() { return (testDataDir().parent_path() / "proofserver" / "server.py").string(); }

std::string runnerScript() { return (testDataDir().parent_path() / "server" / "pageRunner.js").string(); }

std::vector<std::string> splitBlank(const std::string& line)
{
    std::vector<std::string> parts;
    std::istringstream in(line);
    std::string part;
    while (in >> part)
        parts.push_back(part);
    return parts;
}

} // namespace

bool nodeAvailable() { return ::access("/usr/bin/node", X_OK) == 0; }

ProofServer::ProofServer()
{
    const std::string data = (mDir.path() / "data").string();
    std::filesystem::create_directories(data);
    // The server writes the ready file once it listens; it may also end first.
    const auto server = lumivane_test::startProofServer({"python3", serverScript(), "--port", "0", "--data", data},
                                                        mDir.path(), {"url", "ca"}, std::chrono::seconds(30),
                                                        lumivane_test::ShortPause{std::chrono::milliseconds(50)});
    mPid = server.pid;
    if (!server.ready.empty()) {
        mUrl = server.ready.at("url");
        mCa = server.ready.at("ca");
        mTicket = server.ready.count("ticket") ? server.ready.at("ticket") : "";
    }
}

ProofServer::~ProofServer() { lumivane_test::stopProofServer(mPid); }

std::string ProofServer::get(const std::string& path) const
{
    return runProcess({"/usr/bin/node", runnerScript(), mUrl, mCa, "get", path}).out;
}

std::string ProofServer::post(const std::string& path, const std::string& json) const
{
    const std::string file = mDir.write("post.json", json).string();
    return runProcess({"/usr/bin/node", runnerScript(), mUrl, mCa, "post", path, file}).out;
}

int ProofServer::save(const std::string& url, const std::string& file) const
{
    return std::atoi(runProcess({"/usr/bin/node", runnerScript(), mUrl, mCa, "save", url, file}).out.c_str());
}

std::vector<BridgeCall> ProofServer::run(const std::vector<std::string>& programs, size_t expect,
                                         const std::map<std::string, std::string>& globals) const
{
    std::string text;
    for (const auto& [name, value] : globals)
        text += "G " + name + " " + Base64::encode(value) + "\n";
    for (const auto& program : programs)
        text += "P " + Base64::encode(program) + "\n";
    const std::string file = mDir.write("programs.txt", text).string();
    const ProcessResult result =
        runProcess({"/usr/bin/node", runnerScript(), mUrl, mCa, "run", file, std::to_string(expect)});
    std::vector<BridgeCall> calls;
    std::istringstream in(result.out);
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> parts = splitBlank(line);
        if (parts.size() < 2)
            continue;
        BridgeCall call;
        if (parts[0] == "C") {
            call.name = parts[1];
            for (size_t i = 2; i < parts.size(); ++i)
                call.args.push_back(Base64::decode(parts[i].substr(1)));
        } else if (parts[0] == "G" && parts.size() >= 3) {
            call.name = "global:" + parts[1];
            call.args.push_back(Base64::decode(parts[2].substr(1)));
        } else {
            call.name = "output";
            call.args.push_back(line);
        }
        calls.push_back(std::move(call));
    }
    if (result.exitStatus != 0)
        calls.push_back({"output", {result.out + result.err}});
    return calls;
}

void expectLinkedCallsRanForPat(const std::string& hostURL, int company)
{
    EXPECT_EQ(kxGetClientState().hostURL(), hostURL);
    EXPECT_EQ(DODizIdivaviv::mServerVersion, "7B123");
    EXPECT_EQ(kxGetClientState().snapshot().loggedInUsername, "pat");
    EXPECT_EQ(kxGetClientState().snapshot().loggedInUserCompany, company);
    EXPECT_TRUE(kxGetClientState().snapshot().isServerAdministrator);
    EXPECT_FALSE(kxGetClientState().snapshot().isCompanyAdministrator);
}

} // namespace lumivane_test
