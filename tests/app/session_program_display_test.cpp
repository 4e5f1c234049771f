// The program with session links against the local test proof server: a later start
// hands its link to the running program, which opens the session; a session in which
// no desktop viewer starts ends by itself.
#include "app/kxBrowserCache.h"
#include "app/kxShellPaths.h"
#include "app/shellFixtures.h"
#include "support/privateXvfb.h"
#include "support/testSupport.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The program's start and end under the sanitizers, while other display tests run alongside
// on a loaded machine: generous, as every wait ends on its event.
constexpr auto kProgramLimit = 60s;

class ProgramSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(xServer.ok()) << xServer.error();
        root.pointFolders({"XDG_DATA_HOME", "XDG_CACHE_HOME"});
        fs::create_directories(root.path() / "server");
        fs::create_directories(root.path() / "Downloads");
        server = std::make_unique<shell_test::ProofServer>((root.path() / "server").string());
        ASSERT_TRUE(server->ready());
    }
    void TearDown() override { lumivane_test::unsetFolders({"XDG_DATA_HOME", "XDG_CACHE_HOME"}); }

    std::map<std::string, std::string> environment() const
    {
        auto env = shell_test::clientProgramEnvironment(root.path());
        env["LUMIVANE_TRUST_CA_FILE"] = server->info("ca");
        return env;
    }
    std::unique_ptr<shell_test::BackgroundProcess> start(const std::vector<std::string>& args, const std::string& err,
                                                         std::map<std::string, std::string> extra = {}) const
    {
        std::vector<std::string> argv = {(lumivane_test::binDir() / "lumivane-client").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        auto env = environment();
        for (auto& [k, v] : extra)
            env[k] = v;
        return std::make_unique<shell_test::BackgroundProcess>(argv, env, (root.path() / err).string());
    }
    std::string err(const std::string& name) const { return shell_test::readText((root.path() / name).string()); }
    bool requested(const std::string& pathAndQuery) const
    {
        return server->get("/__test/requests").find(pathAndQuery) != std::string::npos;
    }

    // An X server of its own: the program's windows stay off the screens of display tests
    // that run meanwhile.
    lumivane_test::PrivateXvfb xServer;
    lumivane_test::TempDir root;
    std::unique_ptr<shell_test::ProofServer> server;
};

} // namespace

TEST_F(ProgramSession, ALaterStartHandsItsLinkToTheRunningProgram)
{
    auto first = start({}, "first.err");
    const std::string socket = makeUserTempPath("instance.socket");
    ASSERT_TRUE(shell_test::waitUntil([&] { return fs::exists(socket); }, kProgramLimit)) << err("first.err");
    ASSERT_TRUE(shell_test::waitUntil(
        [&] { return err("first.err").find("SimpleHandler::OnAfterCreated") != std::string::npos; }, kProgramLimit));

    // The later start needs no display: it only hands the link over.
    auto second = start({server->info("session_links_ticket")}, "second.err", {{"DISPLAY", ""}});
    EXPECT_EQ(second->wait(kProgramLimit), 0) << err("second.err");
    EXPECT_NE(err("second.err").find("handed to the running program"), std::string::npos) << err("second.err");

    const std::string address = server->info("url") + "/ZevozOdidir/directWithTicket.html";
    const std::string lastSession = makeUserTempPath("last_session.txt");
    ASSERT_TRUE(shell_test::waitUntil([&] { return shell_test::readText(lastSession) == address; }, kProgramLimit))
        << err("first.err");
    const std::string page = "/ZevozOdidir/directWithTicket.html?securityTicket=" + server->info("ticket") +
                             "&proofID=" + server->info("proof_id");
    EXPECT_TRUE(shell_test::waitUntil([&] { return requested(page); }, kProgramLimit))
        << server->get("/__test/requests");
    EXPECT_TRUE(first->running());
    // A record of the session's page in the browser's disk cache, as the browser keeps
    // them some time after a load.
    const fs::path records = fs::path(kxGetCachePath()) / "Cache" / "WebKitCache" / "Records";
    fs::create_directories(records);
    std::ofstream(records / "page") << page;

    first->signal(SIGTERM);
    EXPECT_EQ(first->wait(kProgramLimit), 0) << err("first.err");
    EXPECT_FALSE(fs::exists(socket));
    // Tickets never reach the program's output, nor outlive the session in its files.
    const std::string ticket = server->info("ticket");
    EXPECT_EQ(err("first.err").find(ticket), std::string::npos);
    for (const char* folder : {"data", "cache", "shared"}) {
        if (!fs::exists(root.path() / folder))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(root.path() / folder)) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(bytes.find(ticket), std::string::npos) << entry.path();
        }
    }
}

TEST_F(ProgramSession, ASessionWithoutADesktopViewerEndsByItself)
{
    // The session page opens no proof, so no desktop viewer starts.
    server->post("/__test/config", R"({"launch": "none"})");
    const auto started = std::chrono::steady_clock::now();
    auto client = start({server->info("session_links_parameter")}, "client.err");
    const std::string page = "/ZevozOdidir/direct.html?jobID=" + server->info("proof_id");
    EXPECT_TRUE(shell_test::waitUntil([&] { return requested(page); }, kProgramLimit)) << err("client.err");
    EXPECT_EQ(shell_test::readText(makeUserTempPath("last_session.txt")),
              server->info("url") + "/ZevozOdidir/direct.html");
    EXPECT_EQ(client->wait(15s + kProgramLimit), 0) << err("client.err");
    EXPECT_GE(std::chrono::steady_clock::now() - started, 14s);
    EXPECT_NE(err("client.err").find("no desktop viewer started"), std::string::npos) << err("client.err");
}
