// Opening a proof server's address with the reachability check, in this process on the X
// display against the local test proof server over HTTPS with its own CA: the check
// image present opens the server and saves it; a missing image, an HTML answer or no
// server at all shows the client's error page and saves nothing.
#include "app/kxSavedServers.h"
#include "app/kxServerUrlCheck.h"
#include "app/kxShellPaths.h"
#include "app/shellFixtures.h"
#include "platform/webkit/cefUrlRequest.h"
#include "support/testSupport.h"

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using shell_test::mainBrowser;
using shell_test::mainView;
using shell_test::pumpUntil;

namespace {

using Env = shell_test::BrowserEnvironment<shell_test::ProofServer>;

class CheckEnvironment : public Env {
public:
    CheckEnvironment() : Env({"serverUrlCheck_display_test", true, false}) {}
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Env::SetUp());
        // The server's certificate is learnt before the first load, as a session launch does:
        // under heavy load WebKit reports its refusal of an unknown certificate as a cancelled
        // load, and the certificate check that would allow it never runs. These cases start
        // once one load of the server's page has completed.
        bool ready = false;
        kxPrepareCertificateForPage(Env::server->info("url") + "/", [&ready] { ready = true; });
        ASSERT_TRUE(pumpUntil([&] { return ready; }, 60s)) << "the server's certificate was not learnt";
        ASSERT_TRUE(openServerOnce()) << "the server's page never loaded";
    }
    static bool openServerOnce()
    {
        const std::string page = Env::server->info("url") + "/";
        for (int attempt = 0; attempt < 3; ++attempt) {
            mainBrowser()->GetMainFrame()->LoadURL(page);
            bool started = false;
            pumpUntil(
                [&] {
                    const bool loading = webkit_web_view_is_loading(mainView());
                    started = started || loading;
                    return !loading && (started || shell_test::mainViewUri() == page);
                },
                60s);
            if (shell_test::mainViewUri() == page)
                return true;
        }
        return false;
    }
    void TearDown() override
    {
        kxTrustCertificateAuthorityForHost("", "");
        Env::TearDown();
    }
};
const auto* const gEnv = ::testing::AddGlobalTestEnvironment(new CheckEnvironment);

// The check image as the server serves it.
fs::path checkImage()
{
    return fs::path(Env::server->dataDir()) / "root" / "ZevozOdidir" / "images" / "Empty Folder.png";
}

// The browser's page back on a neutral page, so that the next load shows.
void blankPage()
{
    mainBrowser()->GetMainFrame()->LoadURL("about:blank");
    ASSERT_TRUE(pumpUntil([] { return shell_test::mainViewLoaded("about:blank"); }, 60s));
}

std::string errorPage() { return "file://" + kxGetAppResourcesPath() + "/error.htm"; }

} // namespace

TEST(ServerUrlCheck, TheServerOpensOnlyWhenItsCheckImageArrives)
{
    const std::string server = Env::server->info("url"); // https://127.0.0.1:<port>
    ASSERT_TRUE(fs::exists(checkImage()));
    const std::string image = shell_test::readText(checkImage().string());

    struct Case {
        const char* name;
        std::string address;                 // as the start page gives it
        std::function<void()> prepareServer; // the check image as the case needs it
        bool opens;
    };
    const Case cases[] = {
        {"the image is there", server + "/ZevozOdidir/spa", [&] {}, true},
        {"a 404 answer", server, [] { fs::remove(checkImage()); }, false},
        {"an HTML page instead of the image", "https://www.127.0.0.1:" + Env::server->info("https_port"),
         [] { std::ofstream(checkImage()) << "<html><body>Sign in first</body></html>"; }, false},
        {"no server at that address", "https://127.0.0.1:1/spa", [] {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(checkImage(), std::ios::binary) << image;
        c.prepareServer();
        fs::remove(makeUserTempPath("startup.txt"));
        blankPage();

        ::testing::internal::CaptureStderr();
        kxIsServerURLValid(c.address, mainBrowser(), true);
        const std::string expected = c.opens ? server + "/" : errorPage();
        const bool loaded = pumpUntil([&] { return shell_test::mainViewLoaded(expected); }, 60s);
        const std::string err = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(loaded) << shell_test::mainViewUri();

        // The check asked the server of the address for its image, under the request id
        // of the check.
        const std::string checkAddress =
            kxGetUrlBaseAddressWithProtocol(c.address + "/spa") + "/ZevozOdidir/images/Empty Folder.png";
        EXPECT_EQ(kxUrlCheckAddress(), checkAddress);
        if (c.opens) {
            EXPECT_EQ(private_kxGetSavedUrls("startup.txt"), std::vector<std::string>{server});
            EXPECT_EQ(err.find("failed url="), std::string::npos) << err;
        } else {
            EXPECT_TRUE(private_kxGetSavedUrls("startup.txt").empty()) << "only a passed check saves the server";
            EXPECT_NE(err.find("failed url=" + checkAddress + "\n"), std::string::npos) << err;
        }
    }
    std::ofstream(checkImage(), std::ios::binary) << image;
}

TEST(ServerUrlCheck, WithoutTheCheckTheAddressOpensDirectly)
{
    const std::string server = Env::server->info("url");
    const std::string requestsBefore = Env::server->get("/__test/requests");
    fs::remove(makeUserTempPath("startup.txt"));
    blankPage();
    kxIsServerURLValid(server, mainBrowser(), false);
    ASSERT_TRUE(pumpUntil([&] { return shell_test::mainViewUri().rfind(server + "/spa", 0) == 0; }, 60s))
        << shell_test::mainViewUri();
    EXPECT_EQ(Env::server->get("/__test/requests").find("Empty"), requestsBefore.find("Empty"))
        << "no check image was asked for";
    EXPECT_TRUE(private_kxGetSavedUrls("startup.txt").empty());
}

TEST(ServerUrlCheck, APassedCheckWithoutABrowserDoesNothing)
{
    fs::remove(makeUserTempPath("startup.txt"));
    kxLoadUrl(nullptr, Env::server->info("url") + "/ZevozOdidir/images/Empty Folder.png");
    EXPECT_TRUE(private_kxGetSavedUrls("startup.txt").empty());
}
