// The bridge end to end on the X display: the helper module in WebKit's sandboxed web
// process binds the functions on a fixture page of 127.0.0.1 with an iframe of another
// origin; calls answered at once, calls forwarded to the main program, JavaScript that
// native code runs in the page, and saved log-ins in a private Secret Service.
#include "app/kxBridgeNative.h"
#include "app/bridge/kxBridgeTable.h"
#include "app/kxBrowserCache.h"
#include "app/kxSavedServers.h"
#include "foundation/HandyServices.h"
#include "app/bridge/kxSessionServer.h"
#include "app/kxShellPaths.h"
#include "app/qorQuitFlag.h"
#include "app/shellFixtures.h"
#include "app/simple_app.h"
#include "app/simple_handler.h"
#include "support/testSupport.h"

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using shell_test::pumpUntil;


namespace {

// Messages that reached the main program, in order of arrival. The observer adds to it and each
// case starts with it empty.
std::vector<CefRefPtr<CefProcessMessage>> gForwarded;

using Env = shell_test::BrowserEnvironment<shell_test::LocalPageServer>;

// Adds the observer to the shared browser set-up. It is installed once the base set-up has worked,
// and removed before the base is torn down, so no message is reported during shutdown.
class BridgeEnvironment : public Env {
public:
    BridgeEnvironment() : Env({"bridge_display_test", true, false}) {}
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Env::SetUp());
        SimpleHandler::sForwardedCallObserver = [](CefRefPtr<CefBrowser>, CefRefPtr<CefProcessMessage> m) {
            gForwarded.push_back(m);
        };
    }
    void TearDown() override
    {
        SimpleHandler::sForwardedCallObserver = nullptr;
        Env::TearDown();
    }
};

// Registered while globals are initialised, before the tests run. GoogleTest takes ownership of
// the object, so nothing here deletes it.
const auto* const gEnv = ::testing::AddGlobalTestEnvironment(new BridgeEnvironment);

using shell_test::evaluate;
using shell_test::mainBrowser;
using shell_test::mainView;

// Reaches the same server under another host name. To the browser that is a different origin from
// the session server's address, which is what the tests of foreign pages rely on.
std::string localhostUrl(const std::string& path)
{
    return "http://localhost:" + std::to_string(Env::server->port()) + path;
}

// Loads the fixture page and waits until its foreign iframe has reported.
void loadBridgePage(const std::string& url)
{
    mainBrowser()->GetMainFrame()->LoadURL(url);
    ASSERT_TRUE(pumpUntil([&] { return shell_test::mainViewLoaded(url); }, 10s)) << url;
    // The page being loaded is not enough: the iframe reports on its own time, and reading its
    // globals earlier would compare against null.
    ASSERT_TRUE(pumpUntil([] { return evaluate("window.frameGlobals !== null") == "true"; }, 10s));
}

// The table's names that are functions on the page's window, in table order (the
// built-in `print` of every page is writable, the bridge's is not).
// The table's names, each quoted as a script's text, between commas.
std::string quotedNames()
{
    // Names are put between the quotes unescaped, which works as long as the table holds plain
    // identifiers. Two names a and b give 'a','b'.
    std::string list;
    for (size_t i = 0; i < myFunctionsCount; ++i)
        list += std::string(i ? "," : "") + "'" + myFunctions[i].name + "'";
    return list;
}

// The filter keeps the table's order, so the result equals allNames() exactly when each function
// is bound; a missing one shows up as a gap in the failure text.
std::string boundNames()
{
    return evaluate("[" + quotedNames() +
                    "].filter(n => typeof window[n] === 'function' && "
                    "(n !== 'print' || !Object.getOwnPropertyDescriptor(window, n).writable)).join(',')");
}

std::string allNames()
{
    std::string list;
    for (size_t i = 0; i < myFunctionsCount; ++i)
        list += std::string(i ? "," : "") + myFunctions[i].name;
    return list;
}

// The table's names among the globals the foreign iframe reported. Every page has a
// built-in `print`; the bridge's is the read-only one.
std::string namesInForeignFrame()
{
    // The iframe belongs to another origin and its window cannot be inspected from here, so the
    // check works on the lists it reported to the page.
    return evaluate("[" + quotedNames() +
                    "].filter(n => window.frameGlobals.split(',').includes(n) && "
                    "(n !== 'print' || window.frameReadOnly.split(',').includes(n))).join(',')");
}

class BridgePage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The session server must be set before the page loads, because the page gets its
        // functions as a page of that server.
        kxSetSessionServer(Env::server->url("/"));
        std::error_code ec;
        // Removes servers saved by an earlier case, which would otherwise be allowed too. A file
        // that is not there is no error, thanks to the error code.
        fs::remove(makeUserTempPath("startup.txt"), ec);
        ASSERT_NO_FATAL_FAILURE(loadBridgePage(Env::server->url("/bridge")));
        // Cleared last, so messages that arrive while the fixture page loads are not counted as
        // the test's own.
        gForwarded.clear();
    }
    void TearDown() override { kxSetSessionServer(""); }
};

} // namespace

TEST_F(BridgePage, EveryFunctionInTheMainFrameAndNoneInTheForeignFrame)
{
    EXPECT_EQ(boundNames(), allNames());
    // The frame did report its globals, only none of the bridge.
    EXPECT_NE(evaluate("window.frameGlobals").find("postMessage"), std::string::npos);
    // An empty result alone could also mean that the iframe reported nothing, hence the search for
    // postMessage first.
    EXPECT_EQ(namesInForeignFrame(), "");
    // Four functions may be replaced by the page, the others stay.
    EXPECT_EQ(evaluate("window.clientVersion = 1; window.loadURLs = 2; typeof clientVersion + ' ' + typeof loadURLs"),
              "number function");
}

TEST_F(BridgePage, PagesOfOtherServersGetNoBridgeAndTheirMessagesAreRefused)
{
    ASSERT_NO_FATAL_FAILURE(loadBridgePage(localhostUrl("/bridge")));
    EXPECT_EQ(boundNames(), "");
    EXPECT_EQ(namesInForeignFrame(), "");
    // A message that claims to come from this page does not reach the native side.
    auto forged = CefProcessMessage::Create("viewer_openProof");
    // True only says that the message was dealt with. The empty list after it shows that it was
    // dropped and not forwarded.
    EXPECT_TRUE(
        g_handler->OnProcessMessageReceived(mainBrowser(), mainBrowser()->GetMainFrame(), PID_RENDERER, forged));
    EXPECT_TRUE(gForwarded.empty());
    // A saved server is allowed like the session's.
    private_kxSaveURL(localhostUrl("/"), "startup.txt");
    // Loaded afresh after the save: the page already open was set up while its server was still
    // unknown.
    ASSERT_NO_FATAL_FAILURE(loadBridgePage(localhostUrl("/bridge")));
    EXPECT_EQ(boundNames(), allNames());
}

TEST_F(BridgePage, SynchronousAnswers)
{
    // Answers are compared as text. The typeof cases tell a call that returns undefined from one
    // that returns an empty string.
    const struct {
        const char* call;
        const char* answer;
    } cases[] = {
        {"clientVersion()", "5.0.8"},
        {"viewer_checkCompatibility(1)", "true"},
        {"viewer_checkCompatibility(0)", "true"},
        {"viewer_checkCompatibility(2)", "false"},
        {"viewer_checkCompatibility(-1)", "false"},
        {"viewer_checkCompatibility()", "true"},
        {"viewer_version()", ""},
        {"calibrator_version()", ""},
        {"JSON.stringify(calibrator_displayPlugins())", "[]"},
        {"calibrator_enableUIOnPatch()", "false"},
        {"typeof calibrator_pauseMeasurements()", "undefined"},
        {"typeof saveURL('a', 'b')", "undefined"},
        {"typeof showProofList()", "undefined"},
        {"loadURLs()", ""},
        {"loadCredentialForIP(location.origin)", ""},
        {"typeof loadCredentialForIP()", "undefined"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(evaluate(c.call), c.answer) << c.call;
    // saveURL('a', 'b') was among the calls, so this shows that a call with two arguments stores
    // nothing.
    EXPECT_EQ(shell_test::readText(makeUserTempPath("startup.txt")), "");
}

TEST_F(BridgePage, SavedServersNewestFirstWithTheReplacementRules)
{
    // The newest entry comes first, and the address is kept as typed, capitals included.
    EXPECT_EQ(evaluate("saveURL('https://a.example'); saveURL('HTTPS://www.Server'); loadURLs()"),
              "HTTPS://www.Server|https://a.example");
    EXPECT_EQ(evaluate("saveURL('https://server/ZevozOdidir/spa'); loadURLs()"),
              "https://server/ZevozOdidir/spa|https://a.example");
    // The first delete matches nothing, since it lacks the scheme and is in capitals, so the entry
    // survives. The second gives the saved text exactly and removes it.
    EXPECT_EQ(evaluate("deleteURL('SERVER/ZevozOdidir/spa'); deleteURL('https://a.example'); loadURLs()"),
              "https://server/ZevozOdidir/spa");
    EXPECT_EQ(shell_test::readText(makeUserTempPath("startup.txt")), "https://server/ZevozOdidir/spa");
}

TEST_F(BridgePage, ASixArgumentCallArrivesTypedAndFlattened)
{
    // The calls cover each kind of argument. Forwarding is asynchronous, so the messages are
    // awaited before they are read.
    evaluate("viewer_openProof('12', 3, true, [1, 'a'], null, 2.5); viewer_notifyCloseProof(); "
             "colorsWidget_getAsyncDataReturn(undefined, {a: 1}, function () {}, [], -0.5, 2147483648)");
    ASSERT_TRUE(pumpUntil([] { return gForwarded.size() == 3; }, 10s));
    ASSERT_EQ(gForwarded[0]->GetName(), "viewer_openProof");
    // The array is spread into the list, where its number 1 becomes an empty text and 'a' stays;
    // null leaves no entry. Six arguments thus give six values, though not one for one.
    const std::vector<CefValue> expected{std::string("12"), 3, true, std::string(""), std::string("a"), 2.5};
    EXPECT_EQ(gForwarded[0]->GetArgumentList(), expected);
    EXPECT_EQ(gForwarded[1]->GetName(), "viewer_notifyCloseProof");
    EXPECT_TRUE(gForwarded[1]->GetArgumentList().empty());
    EXPECT_EQ(gForwarded[2]->GetName(), "colorsWidget_getAsyncDataReturn");
    // Undefined, the object, the function and the empty array add nothing. 2147483648 is one more
    // than a 32-bit int can hold, so it arrives as a double.
    EXPECT_EQ(gForwarded[2]->GetArgumentList(), (std::vector<CefValue>{-0.5, 2147483648.0}));
}

TEST_F(BridgePage, JavaScriptRequestsRunInCallOrder)
{
    // Empty and null scripts are accepted as requests with nothing to run.
    EXPECT_TRUE(kxExecuteJavaScriptRequest(""));
    EXPECT_TRUE(kxExecuteJavaScriptRequest(nullptr));
    // Before a browser is held, requests are dropped.
    kxSetBridgeBrowser(nullptr);
    EXPECT_TRUE(kxExecuteJavaScriptRequest("window.order.push('dropped')"));
    // Gives the request time to run if it had been queued after all; a late 'dropped' would then
    // spoil the order checked at the end.
    pumpUntil([] { return false; }, 200ms);
    kxSetBridgeBrowser(mainBrowser());
    std::thread worker([] {
        for (int i = 0; i < 40; ++i)
            kxExecuteJavaScriptRequest(("window.order.push(" + std::to_string(i) + ")").c_str());
    });
    // Joining before the main thread adds 40 to 59 fixes the call order across both threads,
    // without which no single expected order would exist.
    worker.join();
    for (int i = 40; i < 60; ++i)
        kxExecuteJavaScriptRequest(("window.order.push(" + std::to_string(i) + ")").c_str());
    std::string expected;
    for (int i = 0; i < 60; ++i)
        expected += (i ? "," : "") + std::to_string(i);
    ASSERT_TRUE(pumpUntil([] { return evaluate("window.order.length") == "60"; }, 10s));
    EXPECT_EQ(evaluate("window.order.join(',')"), expected);
}

TEST_F(BridgePage, ClearCacheClearsInTheMainProgramAndShowsTheSplash)
{
    const fs::path cache = kxGetCachePath();
    // A folder and a loose file in the cache, then a folder and a picture with a capital extension
    // in the work folder: each kind has to go.
    fs::create_directories(cache / "Code Cache");
    std::ofstream(cache / "top.bin") << "x";
    const fs::path work = commonFolders::getUserTmpPath();
    fs::create_directories(work / "Images");
    std::ofstream(work / "a.TIF") << "x";
    evaluate("clearCache()");
    // Checked without pumping, so the clearing must be finished by the time clearCache() returns
    // to the page.
    EXPECT_FALSE(fs::exists(cache / "Code Cache"));
    EXPECT_FALSE(fs::exists(cache / "top.bin"));
    EXPECT_FALSE(fs::exists(work / "Images"));
    EXPECT_FALSE(fs::exists(work / "a.TIF"));
    EXPECT_TRUE(pumpUntil([] { return shell_test::mainViewLoaded(kxMakeSplashUrl()); }, 10s));
    // The program's own splash page has the bridge too.
    EXPECT_EQ(boundNames(), allNames());
}

namespace {

// The checks proper, run inside the private keyring. They need two servers, for which the two host
// names of the one test server serve.
void checkLoginsOfThePagesOwnServer()
{
    const std::string own = Env::server->url("");
    const std::string other = localhostUrl("");
    // Saved under an address with a path and found by the bare origin, so the log-in belongs to
    // the server and not to one page.
    EXPECT_EQ(evaluate("saveCredentialForIP(location.origin + '/ZevozOdidir/spa', 'ann', 'page-secret'); "
                       "loadCredentialForIP(location.origin)"),
              "ann*page-secret");
    // Another server's log-in is neither saved nor answered to this page.
    private_kxSaveURL(other, "startup.txt");
    EXPECT_EQ(
        evaluate("saveCredentialForIP('" + other + "', 'eve', 'stolen-secret'); loadCredentialForIP('" + other + "')"),
        "");
    ASSERT_TRUE(kxSaveCredentialForIP(other, "bob", "other-secret"));
    EXPECT_EQ(evaluate("loadCredentialForIP('" + other + "')"), "");
    // The native read finds the log-in, so the empty answer to the page was a refusal and not a
    // missing entry.
    EXPECT_EQ(kxGetSavedCredentialForIP(other), "bob*other-secret");
    // The page of that server gets its own.
    ASSERT_NO_FATAL_FAILURE(loadBridgePage(localhostUrl("/bridge")));
    EXPECT_EQ(evaluate("loadCredentialForIP(location.origin)"), "bob*other-secret");
    // Searches the files under the test's root for each password in clear text, including the one
    // whose saving was refused.
    for (const char* secret : {"page-secret", "stolen-secret", "other-secret"})
        EXPECT_TRUE(shell_test::filesContaining(Env::root->str(), secret).empty()) << secret;
}

} // namespace

TEST_F(BridgePage, LoginsAreAnsweredForThePagesOwnServerAndNoPasswordIsInAFile)
{
    // The test runs itself a second time: the outer run starts this program under a private
    // keyring, and the inner run takes this branch and does the checks.
    if (shell_test::underPrivateKeyring()) {
        checkLoginsOfThePagesOwnServer();
        return;
    }
    lumivane_test::TempDir keyring;
    lumivane_test::ProcessResult run;
    std::string why;
    // The name must match this test's own exactly, because it selects what the inner run executes.
    // It has to be changed along with the test.
    if (!shell_test::runUnderPrivateKeyring("BridgePage.LoginsAreAnsweredForThePagesOwnServerAndNoPasswordIsInAFile",
                                            keyring.str(), run, why))
        LUMIVANE_SKIP_UNLESS_CI() << why;
    EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
    // The exit status alone is not enough, since a run whose filter matches no test can also end
    // with 0.
    EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out << run.err;
}

TEST_F(BridgePage, OpeningAServerAddsSpaAndDirectAddressesOpenAsGiven)
{
    const std::string base = localhostUrl("");
    // A number in place of an address and a call without arguments must both do nothing. The short
    // pump lets a wrong navigation show before the address is compared.
    evaluate("setZevozOdidirURL(42); setURLDirect()");
    pumpUntil([] { return false; }, 300ms);
    EXPECT_EQ(mainBrowser()->GetMainFrame()->GetURL(), Env::server->url("/bridge"));
    evaluate("setZevozOdidirURL('" + base + "')");
    EXPECT_TRUE(pumpUntil([&] { return mainBrowser()->GetMainFrame()->GetURL() == base + "/spa"; }, 10s));
    // The navigation has left the fixture page, so it is loaded again to make the second call from
    // the session server's page.
    ASSERT_NO_FATAL_FAILURE(loadBridgePage(Env::server->url("/bridge")));
    evaluate("setURLDirect('" + base + "/x')");
    EXPECT_TRUE(pumpUntil([&] { return mainBrowser()->GetMainFrame()->GetURL() == base + "/x"; }, 10s));
}

TEST_F(BridgePage, ViewBoothSelectionAnswersWhetherTheMainProgramConfirmedIt)
{
    const fs::path confirm = commonFolders::getSharedSupportPath("ViewBooth.txt", true);
    // A confirmation left from before does not count.
    std::ofstream(confirm) << "ok";
    EXPECT_EQ(evaluate("calibrator_selectViewBoothModel('Booth A')"), "false");
    // The old file is deleted as well as ignored, so it cannot confirm the next selection either.
    EXPECT_FALSE(fs::exists(confirm));
    ASSERT_EQ(gForwarded.size(), 1u);
    EXPECT_EQ(gForwarded[0]->GetName(), "calibrator_selectViewBoothModel");
    EXPECT_EQ(gForwarded[0]->GetArgumentList(), std::vector<CefValue>{std::string("Booth A")});
    // The native side confirms a selection by writing the file during the wait.
    SimpleHandler::sForwardedCallObserver = [confirm](CefRefPtr<CefBrowser>, CefRefPtr<CefProcessMessage> m) {
        // The path is captured by value, because the observer is stored in a static member and may
        // not depend on a local of this test.
        gForwarded.push_back(m);
        std::ofstream(confirm) << "ok";
    };
    // The call blocks the page until the wait is over. The observer runs during that wait, so the
    // file it writes is found and the answer turns true.
    EXPECT_EQ(evaluate("calibrator_selectViewBoothModel('Booth B')"), "true");
    EXPECT_FALSE(fs::exists(confirm));
    SimpleHandler::sForwardedCallObserver = [](CefRefPtr<CefBrowser>, CefRefPtr<CefProcessMessage> m) {
        gForwarded.push_back(m);
    };
    // Goes back to the plain observer first, so this call leaves no confirmation file behind. It
    // returns without waiting, so its message has to be pumped for.
    EXPECT_EQ(evaluate("typeof calibrator_turnViewBoothOn(true)"), "undefined");
    ASSERT_TRUE(pumpUntil([] { return gForwarded.size() == 3; }, 10s));
    // Index 2, since the two selections before it were forwarded as well, the unconfirmed one
    // included.
    EXPECT_EQ(gForwarded[2]->GetName(), "calibrator_turnViewBoothOn");
}
