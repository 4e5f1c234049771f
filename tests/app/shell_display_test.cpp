// The shell in this process on the X display: the window on the splash page, the user
// agent, the error page, downloads, page messages, run-loop timers, and closing.
#include "app/cefsimple.h"
#include "app/kxBrowserCache.h"
#include "app/bridge/kxSessionServer.h"
#include "app/kxShellPaths.h"
#include "app/qorQuitFlag.h"
#include "app/shellFixtures.h"
#include "app/simple_app.h"
#include "app/simple_handler.h"
#include "platform/webkit/cefUrlRequest.h"
#include "support/recordedAlerts.h"
#include "support/testSupport.h"

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using shell_test::pumpUntil;

// Under the leak checker: what the system's libraries below the browser keep for the
// life of the process is theirs (the same list as tests/data/lsan-system-libs.supp).
// Full stacks, so that a leak is told by its library and not by the last glib frame.

namespace {

using Env = shell_test::BrowserEnvironment<shell_test::LocalPageServer>;
const auto* const gEnv = ::testing::AddGlobalTestEnvironment(new Env({"shell_display_test", false, false}));

using shell_test::evaluate;
using shell_test::mainBrowser;
using shell_test::mainView;

bool loaded(const std::string& urlPrefix)
{
    WebKitWebView* view = mainView();
    const char* uri = webkit_web_view_get_uri(view);
    return uri && std::string(uri).rfind(urlPrefix, 0) == 0 && !webkit_web_view_is_loading(view);
}

void loadAndWait(const std::string& url)
{
    mainBrowser()->GetMainFrame()->LoadURL(url);
    ASSERT_TRUE(pumpUntil([&] { return loaded(url); }, 10s)) << url;
}

// The text of the error page for the address whose load failed. The view names the error
// page's address as soon as the shell asks for it, before that page has loaded, and the
// page before may be another load's error page: only the text naming this address says
// that its page is there.
std::string waitForErrorPage(const std::string& address)
{
    std::string text;
    pumpUntil(
        [&] {
            if (!loaded("data:text/html;base64,"))
                return false;
            text = evaluate("document.body ? document.body.innerText : ''");
            return text.find("Failed to load URL " + address) != std::string::npos;
        },
        // A refused certificate's page comes after a new key, a TLS handshake and the
        // browser's error page: on two processors beside other tests it took over 10 s.
        60s);
    return text;
}

fs::path downloads() { return Env::root->path() / "Downloads" / "Lumivane"; }

} // namespace

TEST(ShellWindow, OpensVisibleOnTheSplashPageAtTheDefaultRectangle)
{
    ASSERT_EQ(g_handler->browsers().size(), 1u);
    const std::string splash = "file://" + kxGetAppResourcesPath() + "/splash.htm";
    ASSERT_TRUE(pumpUntil([&] { return loaded(splash); }, 10s));
    EXPECT_EQ(evaluate("document.title"), "Lumivane Client");
    int x = -1, y = -1, w = 0, h = 0;
    ASSERT_TRUE(mainBrowser()->GetHost()->GetWindowFrame(x, y, w, h));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(w, 1100);
    EXPECT_EQ(h, 750);
    EXPECT_TRUE(mainBrowser()->GetHost()->IsWindowVisible());
    int cx = 0, cy = 0;
    SimpleHandler::GetClientWindowCenter(mainBrowser(), cx, cy);
    EXPECT_EQ(cx, 550);
    EXPECT_EQ(cy, 375);
}

TEST(ShellWindow, PagesAreRequestedWithTheProgramsUserAgent)
{
    loadAndWait(Env::server->url("/"));
    EXPECT_EQ(evaluate("document.title"), "Fixture page");
    EXPECT_EQ(Env::server->userAgentsFor("/"), std::vector<std::string>{"Lumivane Client"});
    EXPECT_EQ(evaluate("navigator.userAgent"), "Lumivane Client");
}

// A page whose address carries a session ticket leaves nothing in the browser's disk cache,
// even when its server lets caches keep it. WebKit writes its cache records a few seconds
// after a load; without the setting the ticket's record appears well within the wait.
TEST(ShellWindow, SessionPagesStayOutOfTheDiskCache)
{
    EXPECT_EQ(webkit_web_context_get_cache_model(static_cast<WebKitWebContext*>(kxWebContext())),
              WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    loadAndWait(Env::server->url("/cacheable?ticket=SESSION-TICKET-4711"));
    loadAndWait(Env::server->url("/cacheable?ticket=SESSION-TICKET-4711&again=1"));
    const auto ticketCached = [] {
        std::error_code error;
        for (const auto& entry : fs::recursive_directory_iterator(kxGetCachePath(), error))
            if (entry.is_regular_file(error) &&
                lumivane_test::readFile(entry.path()).find("SESSION-TICKET-4711") != std::string::npos)
                return true;
        return false;
    };
    EXPECT_FALSE(pumpUntil(ticketCached, 8s)) << "a record of the session page is in the disk cache";
}

namespace {

// A port that was just free: nothing answers there.
int freePort()
{
    int deadPort = 0;
    {
        GSocket* s = g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, nullptr);
        GInetAddress* any = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
        GSocketAddress* addr = g_inet_socket_address_new(any, 0);
        g_socket_bind(s, addr, TRUE, nullptr);
        GSocketAddress* bound = g_socket_get_local_address(s, nullptr);
        deadPort = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
        g_object_unref(bound);
        g_object_unref(addr);
        g_object_unref(any);
        g_object_unref(s);
    }
    return deadPort;
}

} // namespace

TEST(ShellWindow, AFailedLoadShowsTheErrorPageWithTheAddress)
{
    const int deadPort = freePort();
    const std::string failing = "http://127.0.0.1:" + std::to_string(deadPort) + "/missing?a=1&b=2";
    mainBrowser()->GetMainFrame()->LoadURL(failing);
    const std::string text = waitForErrorPage(failing);
    EXPECT_NE(text.find("Failed to load URL " + failing + " with error "), std::string::npos) << text;
    EXPECT_NE(text.find("(-102)."), std::string::npos) << text;
    // The address is text in the page, never markup.
    EXPECT_EQ(evaluate("document.querySelectorAll('h2').length"), "1");
}

namespace {

// An HTTPS page server whose certificate no authority vouches for (self-signed).
std::unique_ptr<shell_test::LocalPageServer> untrustedServer(const std::string& name)
{
    const fs::path cert = Env::root->path() / (name + "-cert.pem"), key = Env::root->path() / (name + "-key.pem");
    const auto made =
        lumivane_test::runProcess({"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                                   key.string(), "-out", cert.string(), "-days", "1", "-subj", "/CN=127.0.0.1"});
    EXPECT_EQ(made.exitStatus, 0) << made.err;
    if (made.exitStatus != 0)
        return nullptr;
    return std::make_unique<shell_test::LocalPageServer>((Env::root->path() / (name + "-requests.log")).string(),
                                                         cert.string(), key.string());
}

} // namespace

TEST(ShellWindow, AnUntrustedCertificateFailsTheLoadAndNoRequestIsMade)
{
    const auto tls = untrustedServer("refused");
    ASSERT_TRUE(tls);
    const std::string address = "https://127.0.0.1:" + std::to_string(tls->port()) + "/";
    mainBrowser()->GetMainFrame()->LoadURL(address);
    const std::string text = waitForErrorPage(address);
    EXPECT_NE(text.find("Failed to load URL " + address), std::string::npos) << text;
    EXPECT_TRUE(tls->userAgentsFor("/").empty());
}

// WebKit now and then reports a page refused for its certificate as a cancelled load, with
// no word of the certificate: such a report still ends on the error page.
TEST(ShellWindow, ARefusedCertificateReportedAsACancelledLoadStillShowsTheErrorPage)
{
    const auto tls = untrustedServer("cancelled");
    ASSERT_TRUE(tls);
    const std::string address = "https://127.0.0.1:" + std::to_string(tls->port()) + "/";
    g_handler->OnLoadError(mainBrowser(), mainBrowser()->GetMainFrame(), kCefErrAborted, "Operation was cancelled",
                           address);
    const std::string text = waitForErrorPage(address);
    EXPECT_NE(text.find("Failed to load URL " + address), std::string::npos) << text;
    EXPECT_NE(text.find("(-202)."), std::string::npos) << text;
    EXPECT_TRUE(tls->userAgentsFor("/").empty()) << "the check sends no request";
}

// A load reported as cancelled whose server refuses the connection outright is a failed
// load too: its error page comes at once, naming the connection's error, instead of
// nothing (the page before staying up as if the load had been stopped).
TEST(ShellWindow, ARefusedConnectionReportedAsACancelledLoadShowsTheErrorPage)
{
    const std::string address = "https://127.0.0.1:" + std::to_string(freePort()) + "/";
    g_handler->OnLoadError(mainBrowser(), mainBrowser()->GetMainFrame(), kCefErrAborted, "Operation was cancelled",
                           address);
    const std::string text = waitForErrorPage(address);
    EXPECT_NE(text.find("Failed to load URL " + address), std::string::npos) << text;
    EXPECT_NE(text.find("(-102)."), std::string::npos) << text;
}

TEST(ShellWindow, ADownloadOfTheSessionServerLandsUnderASafeFreeName)
{
    kxSetSessionServer(Env::server->url("/"));
    fs::create_directories(downloads());
    std::ofstream(downloads() / "report.pdf") << "older report";
    loadAndWait(Env::server->url("/dlpage?name=..%2F..%2Freport.pdf"));
    mainBrowser()->GetMainFrame()->ExecuteJavaScript("document.getElementById('d').click();", "", 0);
    const fs::path saved = downloads() / "report (1).pdf";
    ASSERT_TRUE(pumpUntil([&] { return shell_test::readText(saved.string()) == "%PDF-1.4 fixture\n"; }, 10s));
    EXPECT_EQ(shell_test::readText((downloads() / "report.pdf").string()), "older report");
    EXPECT_FALSE(fs::exists(Env::root->path() / "report.pdf"));
    EXPECT_FALSE(fs::exists(Env::root->path() / "Downloads" / "report.pdf"));
}

TEST(ShellWindow, ADownloadFromAPageOfAnotherServerIsRefused)
{
    kxSetSessionServer("http://localhost:" + std::to_string(Env::server->port()));
    loadAndWait(Env::server->url("/dlpage?name=other.pdf"));
    mainBrowser()->GetMainFrame()->ExecuteJavaScript("document.getElementById('d').click();", "", 0);
    ASSERT_TRUE(pumpUntil([] { return Env::server->userAgentsFor("/file?name=other.pdf").size() == 1; }, 10s));
    pumpUntil([] { return false; }, 1s);
    EXPECT_FALSE(fs::exists(downloads() / "other.pdf"));
    kxSetSessionServer("");
}

TEST(ShellWindow, MailtoNavigationIsCancelledAndThePageStays)
{
    loadAndWait(Env::server->url("/"));
    mainBrowser()->GetMainFrame()->LoadURL("mailto:nobody@example.invalid/?subject=Proof");
    pumpUntil([] { return false; }, 500ms);
    EXPECT_EQ(mainBrowser()->GetMainFrame()->GetURL(), Env::server->url("/"));
    EXPECT_EQ(evaluate("document.title"), "Fixture page");
}

TEST(ShellWindow, ShowWindowAndShowSplashMessagesFromThePage)
{
    // Messages count only from pages that may use the bridge.
    kxSetSessionServer(Env::server->url("/"));
    int x0, y0, w0, h0;
    ASSERT_TRUE(mainBrowser()->GetHost()->GetWindowFrame(x0, y0, w0, h0));
    auto hide = CefProcessMessage::Create("showWindow");
    hide->GetArgumentList().emplace_back(std::in_place_type<bool>, false);
    EXPECT_FALSE(g_handler->OnProcessMessageReceived(mainBrowser(), mainBrowser()->GetMainFrame(), PID_RENDERER, hide));
    EXPECT_FALSE(mainBrowser()->GetHost()->IsWindowVisible());
    EXPECT_TRUE(g_browser->IsSame(mainBrowser()));
    auto show = CefProcessMessage::Create("showWindow");
    show->GetArgumentList().emplace_back(std::in_place_type<bool>, true);
    g_handler->OnProcessMessageReceived(mainBrowser(), mainBrowser()->GetMainFrame(), PID_RENDERER, show);
    EXPECT_TRUE(mainBrowser()->GetHost()->IsWindowVisible());
    pumpUntil([] { return false; }, 200ms);
    int x, y, w, h;
    ASSERT_TRUE(mainBrowser()->GetHost()->GetWindowFrame(x, y, w, h));
    EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({x0, y0, w0, h0}));

    auto splash = CefProcessMessage::Create("showSplash");
    EXPECT_TRUE(
        g_handler->OnProcessMessageReceived(mainBrowser(), mainBrowser()->GetMainFrame(), PID_RENDERER, splash));
    EXPECT_TRUE(pumpUntil([] { return loaded(kxMakeSplashUrl()); }, 10s));
    auto other = CefProcessMessage::Create("noSuchMessage");
    EXPECT_FALSE(
        g_handler->OnProcessMessageReceived(mainBrowser(), mainBrowser()->GetMainFrame(), PID_RENDERER, other));
    kxSetSessionServer("");
}

TEST(ShellWindow, APagesAlertIsShownInTheProgramsBoxAndThePageGoesOn)
{
    // The browser's own dialog, drawn in the page's window, would hold the page's scripts
    // where a user working in the program's other windows does not see it, or unseen in a
    // session's hidden window. The program tells the message itself, once the script has
    // gone on, whether the page's window shows or not.
    lumivane_test::RecordedAlerts alerts(1);
    for (const bool visible : {false, true}) {
        SCOPED_TRACE(visible ? "shown page" : "hidden page");
        alerts.shown.clear();
        mainBrowser()->GetHost()->SetWindowVisible(visible);
        EXPECT_EQ(evaluate("alert('S_APIRemoveColorFromColorLibrary has failed'); 'went on'"), "went on");
        EXPECT_TRUE(pumpUntil([&] { return !alerts.shown.empty(); }, 10s));
        EXPECT_EQ(alerts.shown,
                  std::vector<std::string>{"Lumivane Client: S_APIRemoveColorFromColorLibrary has failed"});
        // The page is not held: the next script runs too, and its alert is alerts.shown as well.
        EXPECT_EQ(evaluate("alert('second'); 1 + 1"), "2");
        EXPECT_TRUE(pumpUntil([&] { return alerts.shown.size() == 2; }, 10s));
    }
    mainBrowser()->GetHost()->SetWindowVisible(true);
}

namespace {
std::vector<std::chrono::steady_clock::time_point> gFiringsA;
int gFiringsB = 0;
std::string gBrowserSeen;
} // namespace

TEST(ShellTimers, FirstFiringAfterOneSecondThenEveryIntervalAndSelfDeletionIsSafe)
{
    auto* a = new qorTimer4Cef(
        1, 500,
        [](CefRefPtr<CefBrowser> b, qorTimer4Cef*) {
            gFiringsA.push_back(std::chrono::steady_clock::now());
            if (b)
                gBrowserSeen = b->GetMainFrame()->GetURL();
        },
        mainBrowser());
    auto* b = new qorTimer4Cef(
        2, 500,
        [](CefRefPtr<CefBrowser>, qorTimer4Cef* self) {
            ++gFiringsB;
            self->stop();
            delete self;
        },
        mainBrowser());
    const auto start = std::chrono::steady_clock::now();
    b->start();
    a->start();
    pumpUntil([] { return gFiringsA.size() >= 3; }, 5s);
    ASSERT_GE(gFiringsA.size(), 3u);
    EXPECT_GE(gFiringsA[0] - start, 950ms);
    EXPECT_GE(gFiringsA[1] - gFiringsA[0], 400ms);
    EXPECT_EQ(gFiringsB, 1);
    EXPECT_EQ(qorTimer4Cef::sTimers, std::vector<qorTimer4Cef*>{a});
    EXPECT_EQ(gBrowserSeen, mainBrowser()->GetMainFrame()->GetURL());
    delete a;
    const size_t firings = gFiringsA.size();
    pumpUntil([] { return false; }, 700ms);
    EXPECT_EQ(gFiringsA.size(), firings);
}

TEST(ShellShutdown, WithTwoBrowsersClosingOneDoesNotQuit)
{
    CefWindowInfo info;
    info.x = 200;
    info.y = 100;
    info.width = 400;
    info.height = 300;
    info.window_name = "Lumivane Client";
    ASSERT_TRUE(CefBrowserHost::CreateBrowser(info, g_handler, Env::server->url("/"), CefBrowserSettings()));
    ASSERT_TRUE(pumpUntil([] { return g_handler->browsers().size() == 2; }, 10s));
    QORMustQuitSet(false);
    const CefRefPtr<CefBrowser> second = g_handler->browsers().back();
    second->GetHost()->CloseBrowser(true);
    ASSERT_TRUE(pumpUntil([] { return g_handler->browsers().size() == 1; }, 10s));
    EXPECT_FALSE(QORMustQuit());
    EXPECT_FALSE(g_handler->IsClosing());
    EXPECT_TRUE(g_handler->browsers().front()->IsSame(mainBrowser()));
    // Each close saves the position of the window that closes.
    EXPECT_EQ(shell_test::readText(makeUserTempPath("last_position.txt")), "0 200 100 400 300\n");
}

// Last: closing the only browser ends the run.
TEST(ShellShutdown, ClosingTheLastBrowserSavesThePositionAndRaisesTheQuitFlag)
{
    QORMustQuitSet(false);
    // From another thread the request is posted to the main thread.
    std::thread([] { g_handler->CloseAllBrowsers(false); }).join();
    EXPECT_EQ(g_handler->browsers().size(), 1u);
    ASSERT_TRUE(pumpUntil([] { return g_handler->browsers().empty(); }, 10s));
    EXPECT_TRUE(QORMustQuit());
    EXPECT_TRUE(g_handler->IsClosing());
    EXPECT_EQ(shell_test::readText(makeUserTempPath("last_position.txt")), "0 0 0 1100 750\n");
    auto late = CefProcessMessage::Create("showSplash");
    EXPECT_TRUE(g_handler->OnProcessMessageReceived(nullptr, nullptr, PID_RENDERER, late));
}
