// The bridge without a display: JavaScript escaping (checked by a JavaScript engine),
// the function table and its routing, the pages allowed to use the bridge, saved
// servers and their address rules, and saved log-ins in a real Secret Service.
#include "app/kxBridgeNative.h"
#include "app/bridge/kxBridgeTable.h"
#include "app/kxNativeDispatch.h"
#include "app/kxSavedServers.h"
#include "app/bridge/kxSessionServer.h"
#include "app/kxShellPaths.h"
#include "app/shellFixtures.h"
#include "foundation/kxJavaScript.h"
#include "support/testSupport.h"

#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

// The JavaScript engine keeps its interned texts for the life of the process: those are
// the engine's, not ours (as in tests/data/lsan-system-libs.supp).

namespace {

// Each test gets its own per-user folder.
class Bridge : public ::testing::Test {
protected:
    void SetUp() override { root.pointFolders({"XDG_DATA_HOME", "HOME", "LUMIVANE_SHARED_DIR"}); }
    std::string file(const std::string& name) { return shell_test::readText(makeUserTempPath(name)); }
    void write(const std::string& name, const std::string& text) { std::ofstream(makeUserTempPath(name)) << text; }
    lumivane_test::TempDir root;
};

// What a JavaScript engine reads from the literal. One engine for the run: the engine
// is never torn down, as in the program (its teardown runs the standard library's
// shared pointers compiled without run-time type checks into ours, which the sanitizer
// build reports).
std::string evaluateLiteral(const std::string& literal)
{
    static JSCContext* ctx = jsc_context_new();
    JSCValue* v = jsc_context_evaluate(ctx, literal.c_str(), -1);
    std::string out = "<not a string>";
    if (v && jsc_value_is_string(v) && !jsc_context_get_exception(ctx)) {
        gchar* s = jsc_value_to_string(v);
        out = s;
        g_free(s);
    }
    jsc_context_clear_exception(ctx);
    if (v)
        g_object_unref(v);
    return out;
}

} // namespace

TEST(JavaScriptText, EveryTextSurvivesAStringLiteralUnchangedInBothQuotes)
{
    const std::string cases[] = {
        "",
        "plain text",
        "it's \"quoted\"",
        "back\\slash\\",
        "line\nbreak\r\nand\ttab",
        "');alert(1);('",
        "\");alert(1);(\"",
        "</script><script>alert(1)</script>",
        "separators \xE2\x80\xA8 and \xE2\x80\xA9 inside",
        "bell \x07, escape \x1b"
        "b and del \x7f",
        "Gr\xC3\xBC\xC3\x9F"
        "e \xE6\x97\xA5\xE6\x9C\xAC",
    };
    for (const std::string& text : cases) {
        EXPECT_EQ(evaluateLiteral(kxJSStringLiteral(text)), text) << text;
        EXPECT_EQ(evaluateLiteral("\"" + kxEscapeJSString(text) + "\""), text) << text;
        const std::string escaped = kxEscapeJSString(text);
        EXPECT_EQ(escaped.find('<'), std::string::npos);
        EXPECT_EQ(escaped.find('\n'), std::string::npos);
    }
    // The engine's text interface ends at a zero byte, so that case is checked as text.
    EXPECT_EQ(kxEscapeJSString(std::string("a\0b", 3)), "a\\x00b");
}

TEST(BridgeTable, NinetyNineUniqueNamesAndOnlyFourReplaceable)
{
    ASSERT_EQ(myFunctionsCount, 99u);
    std::set<std::string> names, replaceable;
    for (size_t i = 0; i < myFunctionsCount; ++i) {
        names.insert(myFunctions[i].name);
        if (myFunctions[i].attribute == V8_PROPERTY_ATTRIBUTE_NONE)
            replaceable.insert(myFunctions[i].name);
    }
    EXPECT_EQ(names.size(), 99u);
    EXPECT_EQ(replaceable, (std::set<std::string>{"clientVersion", "showSplash", "clearCache", "isKXSession"}));
    EXPECT_EQ(std::string(myFunctions[0].name), "viewer_checkCompatibility");
    EXPECT_EQ(std::string(myFunctions[94].name), "webservice_getServerVersion");
    // The upload failure reports come last, after the table the page has always had.
    EXPECT_EQ(std::string(myFunctions[95].name), "viewer_profileUploadFailed");
    EXPECT_EQ(std::string(myFunctions[96].name), "viewer_colorFileUploadFailed");
    EXPECT_EQ(std::string(myFunctions[97].name), "viewer_substrateFileUploadFailed");
    // Then the viewer's report of a failed server call.
    EXPECT_EQ(std::string(myFunctions[98].name), "viewer_webServiceFailed");

    std::map<kxBridgeRoute, int> counts;
    for (size_t i = 0; i < myFunctionsCount; ++i)
        ++counts[kxBridgeRouteOf(myFunctions[i].name)];
    EXPECT_EQ(counts[kxBridgeRoute::session], 5);
    EXPECT_EQ(counts[kxBridgeRoute::shell], 14);
    EXPECT_EQ(counts[kxBridgeRoute::calibrator], 19);
    EXPECT_EQ(counts[kxBridgeRoute::viewBooth], 5);
    EXPECT_EQ(counts[kxBridgeRoute::forward], 30 + 10 + 1 + 14 + 1);
    EXPECT_EQ(counts[kxBridgeRoute::none], 0);

    // Every forwarded name has its row in the main program's dispatch.
    const auto dispatched = kxNativeDispatchNames();
    const std::set<std::string> rows(dispatched.begin(), dispatched.end());
    for (size_t i = 0; i < myFunctionsCount; ++i) {
        const kxBridgeRoute route = kxBridgeRouteOf(myFunctions[i].name);
        if (route == kxBridgeRoute::forward || route == kxBridgeRoute::viewBooth) {
            EXPECT_TRUE(rows.count(myFunctions[i].name)) << myFunctions[i].name;
        }
    }
}

TEST(BridgeTable, RoutingOfNamesOutsideTheTable)
{
    const struct {
        const char* name;
        kxBridgeRoute route;
    } cases[] = {
        {"colorsListWidget_anything", kxBridgeRoute::forward},
        {"displaysWidget_x", kxBridgeRoute::forward},
        {"ColorsListWidget_anything", kxBridgeRoute::none},
        {"DisplaysWidget_x", kxBridgeRoute::none},
        {"calibrator_turnVIEWbootHOn", kxBridgeRoute::viewBooth},
        {"Calibrator_turnViewBoothOn", kxBridgeRoute::none},
        {"calibrator_unknown", kxBridgeRoute::none},
        {"viewer_anythingNew", kxBridgeRoute::forward},
        {"viewer_version", kxBridgeRoute::shell},
        {"viewer_checkCompatibility", kxBridgeRoute::shell},
        {"alert", kxBridgeRoute::none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kxBridgeRouteOf(c.name), c.route) << c.name;
    EXPECT_TRUE(isWidgetFunction("whitePointWidget_"));
    EXPECT_FALSE(isWidgetFunction("whitepointWidget_"));
    EXPECT_FALSE(isWidgetFunction("colorsWidget"));
}

// The one "same origin" check behind the session server, the saved servers and saved
// log-ins: addresses as the browser reads them, hostile look-alikes refused.
TEST(BridgeOrigins, SameOriginTable)
{
    const struct {
        const char* url;
        const char* origin;
        bool same;
    } cases[] = {
        {"https://proofs.example:8443/ZevozOdidir/spa", "https://proofs.example:8443", true},
        {"HTTPS://PROOFS.EXAMPLE:8443", "https://proofs.example:8443", true},
        {"https://user:pw@proofs.example:8443/", "https://proofs.example:8443", true},
        {"https://proofs%2Eexample:8443/", "https://proofs.example:8443", true},
        {"https://proofs.example:8443@evil.example/", "https://proofs.example:8443", false},
        {"https://evil.example/#@proofs.example:8443", "https://proofs.example:8443", false},
        {"https://evil.example/?https://proofs.example:8443", "https://proofs.example:8443", false},
        {"https://proofs.example:8443.evil/", "https://proofs.example:8443", false},
        {"https://proofs.example.evil:8443/", "https://proofs.example:8443", false},
        {"https://evil.example\\@proofs.example:8443/", "https://proofs.example:8443", false},
        {"http://proofs.example:8443/", "https://proofs.example:8443", false},
        {"https://proofs.example/", "https://proofs.example:8443", false},
        {"https://proofs.example:443/", "https://proofs.example", true},
        {"http://saved.example:80/x", "http://saved.example", true},
        {"http://saved.example:8080/x", "http://saved.example", false},
        {"http://[::1]:8080/x", "http://[::1]:8080", true},
        {"http://[::2]:8080/x", "http://[::1]:8080", false},
        {"javascript:alert(1)//https://proofs.example:8443", "https://proofs.example:8443", false},
        {"file:///proofs.example", "https://proofs.example:8443", false},
        {"https:/proofs.example:8443/", "https://proofs.example:8443", false},
        {"https://proofs.example:8443/", "", false},
        {"", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kxIsSameOrigin(c.url, c.origin), c.same) << c.url << " vs " << c.origin;
    EXPECT_EQ(kxUrlOrigin("HTTP://User@Host.Example:80/a?b#c"), "http://host.example");
    EXPECT_EQ(kxUrlOrigin("https://[::1]:8443/"), "https://[::1]:8443");
    EXPECT_EQ(kxUrlHost("https://user@[::1]:8443/x"), "::1");
    EXPECT_EQ(kxUrlHost("kxclients://Proofs.Example:8443/spa"), "Proofs.Example");
    EXPECT_EQ(kxUrlHost("not an address"), "");
}

TEST(BridgeOrigins, OnlyTheSessionServerSavedServersAndOwnResourcePages)
{
    lumivane_test::TempDir res;
    fs::create_directories(res.path() / "resources" / "sub");
    const std::string folder = (res.path() / "resources").string();
    fs::create_directory_symlink("/etc", res.path() / "resources" / "link");
    kxBridgeOrigins allowed{"https://proofs.example:8443", {"http://saved.example", "https://other.example"}, folder};
    const struct {
        std::string url;
        bool ok;
    } cases[] = {
        {"https://proofs.example:8443/ZevozOdidir/spa", true},
        {"HTTPS://Proofs.Example:8443/x", true},
        {"http://proofs.example:8443/", false},
        {"https://proofs.example/", false},
        {"https://proofs.example:8443.evil/", false},
        {"https://evil.example/?https://proofs.example:8443", false},
        {"http://saved.example:80/x", true},
        {"https://saved.example/", false},
        {"https://other.example/spa", true},
        {"file://" + folder + "/splash.htm", true},
        {"file://" + folder + "/sub/page.htm", true},
        {"file://" + folder + "/../secret.htm", false},
        {"file://" + folder + "/%2E%2E/secret.htm", false},
        {"file://" + folder + "/link/passwd", false},
        {"file://" + folder + "x/page.htm", false},
        {"file://" + folder, false},
        {"file:///etc/passwd", false},
        {"data:text/html,hi", false},
        {"about:blank", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kxIsBridgeOrigin(c.url, allowed), c.ok) << c.url;
    EXPECT_FALSE(kxIsBridgeOrigin("file://" + folder + "/splash.htm", kxBridgeOrigins{}));
    EXPECT_EQ(kxSavedServerOrigin("Server:8080/x"), "http://server:8080");
    EXPECT_EQ(kxSavedServerOrigin("ftp://server"), "");
}

// A page names only its own https server as the proof server of the viewer it starts; a page
// without such an origin (a resource page, or none known) only the session's server.
TEST(BridgeOrigins, APageNamesOnlyItsOwnHttpsServerAsTheProofServer)
{
    const std::string page = "https://proofs.example:8443/ZevozOdidir/spa";
    const struct {
        std::string server, page, session;
        bool ok;
    } cases[] = {
        {"https://proofs.example:8443", page, "", true},
        {"HTTPS://Proofs.Example:8443/", page, "", true},
        {"https://proofs.example:8443", page, "https://other.example", true},
        {"file:///home/user/Documents", page, "", false},
        {"file://", page, "", false},
        {"/home/user/Documents", page, "", false},
        {"http://proofs.example:8443", page, "", false},
        {"https://proofs.example", page, "", false},
        {"https://other.example", page, "", false},
        {"https://proofs.example:8443@evil.example", page, "", false},
        {"javascript:alert(1)", page, "", false},
        {"", page, "", false},
        {"https://proofs.example:8443", "file:///usr/share/lumivane/splash.htm", "https://proofs.example:8443/x", true},
        {"https://other.example", "file:///usr/share/lumivane/splash.htm", "https://proofs.example:8443/x", false},
        {"https://proofs.example:8443", "", "", true},
        {"file:///tmp", "", "", false},
        {"https://other.example", "", "https://proofs.example:8443/x", false},
    };
    for (const auto& c : cases) {
        kxSetSessionServer(c.session);
        const std::string refusal = kxProofServerRefusal(c.server, c.page);
        EXPECT_EQ(refusal.empty(), c.ok) << c.server << " named by " << c.page;
        if (!c.ok) // the reason names the server refused
            EXPECT_NE(refusal.find("\"" + c.server + "\""), std::string::npos) << refusal;
    }
    kxSetSessionServer("");
}

TEST(AddressParts, ProtocolBaseAndComparisonKey)
{
    const struct {
        const char* address;
        const char* protocol;
        const char* base;
        const char* withProtocol;
    } cases[] = {
        {"HTTPS://www.SERVER:8443/ZevozOdidir/x", "HTTPS://", "SERVER:8443", "HTTPS://SERVER:8443"},
        {"https://www.SERVER/ZevozOdidir/spa", "https://", "SERVER", "https://SERVER"},
        {"localhost", "http://", "localhost", "localhost"},
        {"localhost:8080", "http://", "localhost:8080", "http://localhost:8080"},
        {"httpserver/x", "http://", "httpserver", "http://httpserver"},
        {"ftp://host/x", "http://", "host", "http://host"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kxGetProtocol(c.address), c.protocol) << c.address;
        EXPECT_EQ(kxGetUrlBaseAddress(c.address), c.base) << c.address;
        EXPECT_EQ(kxGetUrlBaseAddressWithProtocol(c.address), c.withProtocol) << c.address;
    }
    EXPECT_EQ(url4Test("HTTPS://www.Server"), url4Test("https://server/ZevozOdidir/spa"));
}

TEST_F(Bridge, SavedServersNewestFirstReplacingTheSameServer)
{
    EXPECT_TRUE(private_kxGetSavedUrls("startup.txt").empty());
    private_kxSaveURL("HTTPS://www.Server", "startup.txt");
    private_kxSaveURL("http://a.example", "startup.txt");
    private_kxSaveURL("https://server/ZevozOdidir/spa", "startup.txt");
    EXPECT_EQ(file("startup.txt"), "https://server/ZevozOdidir/spa|http://a.example");
    private_kxSaveURL("", "startup.txt");
    // Another port or protocol is another server.
    private_kxSaveURL("https://server:8443", "startup.txt");
    private_kxSaveURL("http://server", "startup.txt");
    EXPECT_EQ(file("startup.txt"), "http://server|https://server:8443|https://server/ZevozOdidir/spa|http://a.example");
    private_kxDeleteURL("SERVER", "startup.txt");
    private_kxDeleteURL("https://SERVER:8443", "startup.txt");
    EXPECT_EQ(private_kxGetSavedUrls("startup.txt").size(), 4u);
    private_kxDeleteURL("https://server:8443", "startup.txt");
    EXPECT_EQ(kxJoinSavedUrls(private_kxGetSavedUrls("startup.txt")),
              "http://server|https://server/ZevozOdidir/spa|http://a.example");
    // Empty entries between bars are kept.
    write("startup.txt", "a||b|");
    EXPECT_EQ(private_kxGetSavedUrls("startup.txt"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(kxJoinSavedUrls(private_kxGetSavedUrls("startup.txt")), "a||b");
    // Only an empty first entry is lost: no bar goes before the first text.
    write("startup.txt", "|b");
    EXPECT_EQ(kxJoinSavedUrls(private_kxGetSavedUrls("startup.txt")), "b");
}

TEST_F(Bridge, RequestsOfPagesThatMayNotUseTheBridgeAreRefused)
{
    write("startup.txt", "https://saved.example");
    kxSetSessionServer("");
    EXPECT_EQ(kxAnswerPageRequest(nullptr, {"loadURLs"}), "");
    EXPECT_EQ(kxAnswerPageRequest(nullptr, {"saveURL", "https://x.example"}), "");
    EXPECT_EQ(file("startup.txt"), "https://saved.example");
    EXPECT_EQ(kxAnswerPageRequest(nullptr, {"bridgeOrigin", "https://saved.example/spa"}), "1");
    EXPECT_EQ(kxAnswerPageRequest(nullptr, {"bridgeOrigin", "https://unsaved.example/spa"}), "0");
    kxSetSessionServer("https://unsaved.example/ZevozOdidir/direct.html");
    EXPECT_EQ(kxAnswerPageRequest(nullptr, {"bridgeOrigin", "https://unsaved.example/spa"}), "1");
    kxSetSessionServer("");
}

namespace {

// Saved log-ins against the Secret Service of the private keyring.
void checkSavedLogins(const lumivane_test::TempDir& root)
{
    const std::string server = "https://Proofs.Example:8443/ZevozOdidir/spa";
    EXPECT_EQ(kxGetSavedCredentialForIP(server), "");
    ASSERT_TRUE(kxSaveCredentialForIP(server, "ann", "first-secret"));
    ASSERT_TRUE(kxSaveCredentialForIP("https://proofs.example:9443", "bob", "other-secret"));
    EXPECT_EQ(kxGetSavedCredentialForIP(server), "ann*first-secret");
    EXPECT_EQ(kxGetSavedCredentialForIP("https://proofs.example:8443"), "ann*first-secret");
    EXPECT_EQ(kxGetSavedCredentialForIP("http://proofs.example:8443"), "");
    EXPECT_EQ(kxGetSavedCredentialForIP("https://proofs.example"), "");
    // A new log-in of the server replaces its entry only.
    ASSERT_TRUE(kxSaveCredentialForIP(server, "carl", "second-secret"));
    EXPECT_EQ(kxGetSavedCredentialForIP(server), "carl*second-secret");
    EXPECT_EQ(kxGetSavedCredentialForIP("https://proofs.example:9443/"), "bob*other-secret");
    EXPECT_EQ(shell_test::readText(makeUserTempPath("startup_creds.txt")),
              "https://proofs.example:8443*carl|https://proofs.example:9443*bob");
    EXPECT_FALSE(kxSaveCredentialForIP(server, "star*name", "x"));

    // A password an older version wrote into the file moves to the store.
    std::ofstream(makeUserTempPath("startup_creds.txt"))
        << "LEGACY.example:8443*dora*old-secret|https://proofs.example:8443*carl";
    EXPECT_EQ(kxGetSavedCredentialForIP("https://legacy.example:8443/spa"), "dora*old-secret");
    EXPECT_EQ(shell_test::readText(makeUserTempPath("startup_creds.txt")),
              "LEGACY.example:8443*dora|https://proofs.example:8443*carl");
    EXPECT_EQ(kxGetSavedCredentialForIP("http://legacy.example:8443/spa"), "");

    for (const char* secret : {"first-secret", "second-secret", "other-secret", "old-secret"})
        EXPECT_TRUE(shell_test::filesContaining(root.str(), secret).empty()) << secret;
}

} // namespace

TEST_F(Bridge, SavedLoginsKeepPasswordsInTheSecretServiceOnly)
{
    if (shell_test::underPrivateKeyring()) {
        checkSavedLogins(root);
        return;
    }
    lumivane_test::TempDir keyring;
    lumivane_test::ProcessResult run;
    std::string why;
    if (!shell_test::runUnderPrivateKeyring("Bridge.SavedLoginsKeepPasswordsInTheSecretServiceOnly", keyring.str(), run,
                                            why))
        LUMIVANE_SKIP_UNLESS_CI() << why;
    EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out << run.err;
}

TEST_F(Bridge, WithoutASecretServiceNoLoginIsSavedAndOldPasswordsLeaveTheFile)
{
    // A bus address where nothing listens.
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (root.path() / "no-bus").string()).c_str(), 1);
    ASSERT_FALSE(kxSaveCredentialForIP("https://proofs.example", "ann", "lost-secret"));
    EXPECT_EQ(file("startup_creds.txt"), "");
    write("startup_creds.txt", "proofs.example*dora*old-secret");
    EXPECT_EQ(kxGetSavedCredentialForIP("https://proofs.example"), "");
    EXPECT_EQ(file("startup_creds.txt"), "proofs.example*dora");
    EXPECT_TRUE(shell_test::filesContaining(root.str(), "secret").empty());
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

TEST_F(Bridge, HideProofListOptionFollowsTheFileNotItsContent)
{
    EXPECT_FALSE(KXClient_checkHideProoflistOption());
    const fs::path hide = root.path() / "shared" / "HIDE.txt";
    fs::create_directories(hide.parent_path());
    std::ofstream(hide).close();
    EXPECT_TRUE(KXClient_checkHideProoflistOption());
    fs::remove(hide);
    EXPECT_FALSE(KXClient_checkHideProoflistOption());
}
