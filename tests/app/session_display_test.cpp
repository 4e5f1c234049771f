// Session launch and the viewer's downloads in this process on the X display, against
// the local test proof server over HTTPS with its own CA: every link form opens its
// address, downloads land as numbered files that are gone afterwards, refused answers
// fail, and native requests carry the page's cookies.
#include "app/cefsimple.h"
#include "app/kxDownloadRequest.h"
#include "app/kxSessionLaunch.h"
#include "app/bridge/kxSessionServer.h"
#include "app/kxShellPaths.h"
#include "app/kxplugin.h"
#include "app/kxShellLinks.h"
#include "foundation/ApplicationServices.h"
#include "foundation/HandyServices.h"
#include "foundation/qorPathFormat.h"
#include "app/qorQuitFlag.h"
#include "app/shellFixtures.h"
#include "app/simple_app.h"
#include "app/simple_handler.h"
#include "platform/webkit/cefUrlRequest.h"
#include "support/testSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using shell_test::pumpUntil;


namespace {

struct Delivery {
    std::string id, address, path, contents;
    bool fileExisted = false;
};
std::vector<Delivery> gDeliveries;

} // namespace

namespace {

// The registry of downloads in flight, as this test sees it: every id is a layout
// download whose delivered file is recorded.
class RecordingDownload : public kxDownloadEntry {
public:
    explicit RecordingDownload(std::string id) : mId(std::move(id)) {}
    std::string family() const override { return "layout"; }
    bool streamToRenderer(const std::string&, const std::string&) override { return false; }
    bool streamToWidget(const std::string&, const std::string&) override { return false; }
    bool streamToLayout(const std::string& address, const std::string& path) override
    {
        Delivery d{mId, address, path, "", false};
        if (!path.empty()) {
            d.fileExisted = fs::exists(path);
            d.contents = shell_test::readText(path);
        }
        gDeliveries.push_back(d);
        return true;
    }
    bool notifyLayout(const std::string&) override { return false; }

private:
    std::string mId;
};

class RecordingRegistry : public kxDownloadRegistryLink {
public:
    kxDownloadEntry* findObjectById(const std::string& id) override
    {
        auto& entry = mEntries[id];
        if (!entry)
            entry = std::make_unique<RecordingDownload>(id);
        return entry.get();
    }
    void removeObject(const std::string& id) override { mEntries.erase(id); }

private:
    std::map<std::string, std::unique_ptr<RecordingDownload>> mEntries;
};

RecordingRegistry gRecordingRegistry;

} // namespace

namespace {

using Env = shell_test::BrowserEnvironment<shell_test::ProofServer>;

class SessionEnvironment : public Env {
public:
    SessionEnvironment() : Env({"session_display_test", true, false}) {}
    void SetUp() override
    {
        kxLinks().downloads = &gRecordingRegistry;
        Env::SetUp();
    }
};

const auto* const gEnv = ::testing::AddGlobalTestEnvironment(new SessionEnvironment);

using shell_test::evaluate;
using shell_test::mainBrowser;
using shell_test::mainView;

using shell_test::mainViewLoaded;
using shell_test::mainViewUri;

// Shows the splash page and waits until its window functions are there (a page still
// being replaced would lose the script the launch runs in it).
void showSplashWithBridge()
{
    if (mainViewUri() != kxMakeSplashUrl())
        mainBrowser()->GetMainFrame()->LoadURL(kxMakeSplashUrl());
    ASSERT_TRUE(pumpUntil(
        [] {
            return mainViewLoaded(kxMakeSplashUrl()) &&
                   evaluate("typeof window.setZevozOdidirURLSession") == "function";
        },
        60s));
}

// Opens a page of the test server in the main browser and waits until it is shown. The
// server's certificate is first refused, trusted and the page loaded again (a task posted by
// the certificate check), and now and then WebKit reports that first load as cancelled
// instead; the session launch starts such a load again, and so does this. Every step waits
// for the load's end or for the posted tasks to have run, never for a time.
bool openServerPage(const std::string& url)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        mainBrowser()->GetMainFrame()->LoadURL(url);
        for (;;) {
            if (!pumpUntil([] { return !webkit_web_view_is_loading(mainView()); }, 60s))
                return false;
            if (mainViewUri() == url)
                return true;
            // The load ended elsewhere: once every task posted so far has run, a load started
            // again by the certificate check is under way, or the load was cancelled.
            bool ran = false;
            CefPostTask(TID_UI, [&ran] { ran = true; });
            if (!pumpUntil([&] { return ran; }, 60s))
                return false;
            if (!webkit_web_view_is_loading(mainView()))
                break;
        }
        fprintf(stderr, "the load of %s ended elsewhere: starting it again\n", url.c_str());
    }
    return false;
}

// Fetches addresses through the download request and waits for all the deliveries.
std::vector<Delivery> download(const std::vector<std::pair<std::string, std::string>>& requests)
{
    gDeliveries.clear();
    for (const auto& [id, path] : requests)
        kxBrowserDownloadRequest(id.c_str(), path.empty() ? "" : (Env::server->info("url") + path).c_str());
    size_t expected = 0;
    for (const auto& r : requests)
        expected += r.second.empty() ? 0 : 1;
    pumpUntil([&] { return gDeliveries.size() >= expected; }, 60s);
    // Anything more would show up in a few more passes.
    pumpUntil([] { return false; }, 200ms);
    return gDeliveries;
}

std::string userTmp() { return commonFolders::getUserTmpPath("", false); }

} // namespace

TEST(ViewerDownloads, CertificateCheckingStaysOnWithoutTheNamedCa)
{
    // Runs first: a connection that was once accepted would be used again.
    kxTrustCertificateAuthorityForHost("", "");
    const auto got = download({{"untrusted", "/Profiles/1.icc"}});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].path.empty());
    // The CA vouches for the host it was named for only.
    kxTrustCertificateAuthorityForHost(Env::server->info("ca"), "localhost");
    const auto other = download({{"otherhost", "/Profiles/1.icc"}});
    kxTrustCertificateAuthorityForHost(Env::server->info("ca"), "127.0.0.1");
    ASSERT_EQ(other.size(), 1u);
    EXPECT_TRUE(other[0].path.empty());
}

TEST(ViewerDownloads, FilesLandAsNumberedFilesThatAreDeletedAfterwards)
{
    ASSERT_TRUE(viewerObj.browserObject());
    const std::string profile = shell_test::readText(Env::server->dataDir() + "/root/Profiles/1.icc");
    ASSERT_FALSE(profile.empty());
    const int first = fileId + 1;
    const auto got = download({{"p1", "/Profiles/1.icc?cacheDefeat=3fa9"}, {"p1", "/Profiles/1.icc"}});
    ASSERT_EQ(got.size(), 2u);
    std::set<std::string> paths;
    for (const Delivery& d : got) {
        EXPECT_EQ(d.id, "p1");
        EXPECT_EQ(d.address, Env::server->info("url") + "/Profiles/1.icc");
        EXPECT_TRUE(d.fileExisted);
        EXPECT_EQ(d.contents, profile);
        EXPECT_EQ(fs::path(d.path).parent_path(), fs::path(userTmp()).parent_path());
        EXPECT_FALSE(fs::exists(d.path)) << "the temporary file stays: " << d.path;
        paths.insert(fs::path(d.path).filename().string());
    }
    EXPECT_EQ(paths, (std::set<std::string>{std::to_string(first) + ".bin", std::to_string(first + 1) + ".bin"}));
    EXPECT_EQ(fileId, first + 1);
}

TEST(ViewerDownloads, RefusedAndMissingAnswersFailWithoutANumber)
{
    const int before = fileId;
    // id, address, delivered as a file
    const struct {
        const char* id;
        const char* path;
        bool file;
    } cases[] = {
        {"forbidden", "/__test/status/403/a.tif", false},
        {"error", "/__test/status/500/a.tif", false},
        {"missing", "/Profiles/999.icc", false},
        {"errortext", "/__test/notfound/text/x.xml?status=200", false},
        {"tilepage", "/__test/notfound/html/TIF/x.tif?status=200", true}, // the receiver tells a missing tile
        {"nohost", "https://127.0.0.1:1/x", false},
    };
    for (const auto& c : cases) {
        const std::string path = c.path;
        gDeliveries.clear();
        if (path.rfind("https://", 0) == 0) {
            kxBrowserDownloadRequest(c.id, path.c_str());
            pumpUntil([] { return !gDeliveries.empty(); }, 60s);
        } else {
            download({{c.id, path}});
        }
        ASSERT_EQ(gDeliveries.size(), 1u) << c.id;
        EXPECT_EQ(gDeliveries[0].id, c.id);
        EXPECT_EQ(!gDeliveries[0].path.empty(), c.file) << c.id;
    }
    EXPECT_EQ(fileId, before + 1);
    // Each failure says why on the downloads channel.
    const std::string log =
        lumivane_test::readFile(qorDir(ApplicationServices::sharedLogsFolder()).filePath("downloads.log"));
    for (const char* reason :
         {"HTTP status 403", "HTTP status 500", "HTTP status 404", "\"Error 404\"", "request ended with code"})
        EXPECT_NE(log.find(reason), std::string::npos) << reason << " in:\n" << log;
    // An empty address starts nothing.
    EXPECT_TRUE(download({{"none", ""}}).empty());
}

TEST(ViewerDownloads, NativeRequestsCarryThePagesCookies)
{
    // The browser's first page must have loaded before another load starts: a new browser's
    // first load can still be on its way (alone, this test starts right after the browser is
    // made), and a load begun meanwhile can be lost, leaving the first page shown.
    showSplashWithBridge();
    // Before any page of the server was shown there is no session cookie.
    auto before = download({{"cookie", "/__test/cookie"}});
    ASSERT_EQ(before.size(), 1u);
    EXPECT_TRUE(before[0].path.empty());
    const std::string page = Env::server->info("url") + "/spa";
    ASSERT_TRUE(openServerPage(page)) << mainViewUri();
    auto after = download({{"cookie", "/__test/cookie"}});
    ASSERT_EQ(after.size(), 1u);
    EXPECT_FALSE(after[0].path.empty());
}

// A page of the server a CA was named for loads without being refused first: its
// certificate is learned and allowed before the load starts. A refused first load is now
// and then reported as cancelled on a loaded machine, and then every load again met the
// same refusal and the session page never came.
TEST(SessionLaunch, TheNamedCasServerIsTrustedBeforeItsPageLoads)
{
    showSplashWithBridge();
    // "localhost" names the same server, and no page of it has been shown in this process.
    const std::string page = "https://localhost:" + Env::server->info("https_port") + "/spa";
    kxTrustCertificateAuthorityForHost(Env::server->info("ca"), "localhost");
    // Counted ahead of the handlers: the one that trusts the certificate ends the signal.
    int refusals = 0;
    const guint signal = g_signal_lookup("load-failed-with-tls-errors", WEBKIT_TYPE_WEB_VIEW);
    const gulong hook = g_signal_add_emission_hook(
        signal, 0,
        [](GSignalInvocationHint*, guint, const GValue*, gpointer count) -> gboolean {
            ++*static_cast<int*>(count);
            return TRUE;
        },
        &refusals, nullptr);
    bool ready = false;
    kxPrepareCertificateForPage(page, [&ready] { ready = true; });
    EXPECT_FALSE(ready) << "run before the main loop's next pass";
    ASSERT_TRUE(pumpUntil([&] { return ready; }, 60s));
    mainBrowser()->GetMainFrame()->LoadURL(page);
    const bool shown = pumpUntil([&] { return mainViewLoaded(page); }, 60s);
    g_signal_remove_emission_hook(signal, hook);
    kxTrustCertificateAuthorityForHost(Env::server->info("ca"), "127.0.0.1");
    EXPECT_TRUE(shown) << mainViewUri();
    EXPECT_EQ(refusals, 0);

    // Addresses of no named CA's host go on as they are, from the next pass too.
    for (const std::string& other : {kxMakeSplashUrl(), std::string("https://localhost:1/x")}) {
        bool ran = false;
        kxPrepareCertificateForPage(other, [&ran] { ran = true; });
        EXPECT_FALSE(ran) << other;
        EXPECT_TRUE(pumpUntil([&] { return ran; }, 10s)) << other;
    }
}

TEST(SessionLaunch, EveryLinkFormOpensItsSessionPage)
{
    const std::string base = Env::server->info("url");
    const std::string ticket = Env::server->info("ticket");
    const std::string proof = Env::server->info("proof_id");
    const struct {
        const char* form;
        std::string address;
    } cases[] = {
        {"session_links_parameter", base + "/ZevozOdidir/direct.html?jobID=" + proof},
        {"session_links_ticket",
         base + "/ZevozOdidir/directWithTicket.html?securityTicket=" + ticket + "&proofID=" + proof},
        {"session_links_page", base + "/ZevozOdidir/direct.html?jobID=" + proof},
        {"session_links_http_in_link", base + "/ZevozOdidir/direct.html?jobID=" + proof},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        showSplashWithBridge();
        Env::server->get("/__test/reset");
        viewerObj.mIsSession = false;
        mainCommandLine = Env::server->info(c.form);
        ASSERT_FALSE(mainCommandLine.empty());
        kxStartSessionLaunch(mainBrowser());
        EXPECT_TRUE(viewerObj.mIsSession);
        ASSERT_NE(kxTimer, nullptr);
        ASSERT_NE(kxTimerCheck, nullptr);
        EXPECT_FALSE(viewerObj.mViewerStarted);
        ASSERT_TRUE(pumpUntil([&] { return mainViewLoaded(c.address); }, 60s)) << mainViewUri();
        EXPECT_EQ(kxTimer, nullptr); // the launch check ran once and ended
        EXPECT_EQ(shell_test::readText(makeUserTempPath("last_session.txt")), c.address.substr(0, c.address.find('?')));
        const std::string requests = Env::server->get("/__test/requests");
        EXPECT_NE(requests.find(c.address.substr(base.size())), std::string::npos) << requests;
        // Downloads from the session's pages are allowed now.
        EXPECT_TRUE(kxIsSessionServerPage(c.address));
    }
    delete kxTimerCheck;
    kxTimerCheck = nullptr;
    mainCommandLine.clear();
    QORMustQuitSet(false);
}

TEST(SessionLaunch, TheCheckWaitsUntilThePageHasLoaded)
{
    mainCommandLine = Env::server->info("session_links_parameter");
    mainBrowser()->GetMainFrame()->LoadURL(kxMakeSplashUrl());
    ASSERT_TRUE(mainBrowser()->IsLoading());
    EXPECT_FALSE(kxCheckLaunchSession(mainBrowser(), nullptr));
    ASSERT_TRUE(pumpUntil([] { return mainViewLoaded(kxMakeSplashUrl()); }, 10s));
    EXPECT_TRUE(kxCheckLaunchSession(mainBrowser(), nullptr));
    mainCommandLine.clear();
}

TEST(SessionLaunch, WithoutALinkNoTimerStarts)
{
    mainCommandLine = "https://127.0.0.1/ZevozOdidir/direct.html";
    viewerObj.mIsSession = true;
    kxStartSessionLaunch(mainBrowser());
    EXPECT_FALSE(viewerObj.mIsSession);
    EXPECT_EQ(kxTimer, nullptr);
    EXPECT_EQ(kxTimerCheck, nullptr);
    EXPECT_TRUE(mainBrowser()->GetHost()->IsWindowVisible());
    mainCommandLine.clear();
}

TEST(SessionLaunch, ThePagesSessionFunctionsOpenTheProofListAndQuit)
{
    showSplashWithBridge();
    mainCommandLine = Env::server->info("session_links_parameter");
    kxStartSessionLaunch(mainBrowser());
    const std::string session =
        Env::server->info("url") + "/ZevozOdidir/direct.html?jobID=" + Env::server->info("proof_id");
    ASSERT_TRUE(pumpUntil([&] { return mainViewLoaded(session); }, 60s)) << mainViewUri();
    delete kxTimerCheck;
    kxTimerCheck = nullptr;
    EXPECT_EQ(evaluate("String(window.isKXSession())"), "true");
    EXPECT_EQ(evaluate("typeof window.IsKXSession"), "undefined");

    // The proof list of the last session's server, with the ticket as given.
    evaluate("window.showProofList(1, 'T&1'); 'done'");
    const std::string list = Env::server->info("url") + "/spa/#/login?ticket=T&1";
    ASSERT_TRUE(pumpUntil([&] { return mainViewLoaded(list); }, 60s)) << mainViewUri();
    EXPECT_FALSE(fs::exists(makeUserTempPath("last_session.txt")));
    // Too few arguments: nothing happens, and the page goes on.
    EXPECT_EQ(evaluate("window.showProofList(1); 'alive'"), "alive");

    // The quit request reaches the main program, which quits as on its own Quit: the page's
    // browser closes and its close raises the quit flag. The browser is gone afterwards, so
    // this comes last; the plain quit, also asked outside a session, is a case of the program's
    // notes test.
    QORMustQuitSet(false);
    evaluate("window.quitBrowserAppIfSession(); 'sent'");
    EXPECT_TRUE(pumpUntil([] { return QORMustQuit() && g_handler->browsers().empty(); }, 5s));
    QORMustQuitSet(false);
    mainCommandLine.clear();
}
