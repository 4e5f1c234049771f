// Session links without a display: the address of every link form, the JavaScript that
// hands it to the page, the proof-list address of the last session, the quit messages
// and the launch success check, and what counts as a failed download.
#include "app/cefsimple.h"
#include "app/kxDownloadRequest.h"
#include "app/kxSessionLaunch.h"
#include "app/kxShellPaths.h"
#include "app/kxplugin.h"
#include "app/qorQuitFlag.h"
#include "app/simple_handler.h"
#include "support/testSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Each test runs on a fresh object with its own temporary folder. TearDown unsets the variable
// while `dir` still exists, so it never names a folder that is already gone.
class SessionFiles : public ::testing::Test {
protected:
    void SetUp() override { dir.pointFolders({"XDG_DATA_HOME"}); }
    void TearDown() override { lumivane_test::unsetFolders({"XDG_DATA_HOME"}); }
    // Worked out at each call, because the folder variable is only set in SetUp, after the object
    // is constructed.
    std::string lastSessionPath() const { return makeUserTempPath("last_session.txt"); }
    lumivane_test::TempDir dir;
};

} // namespace

TEST(SessionAddress, EveryLinkFormGivesItsHttpsAddress)
{
    // Each row is a link and the whole address expected from it; an empty address means the link
    // is refused. In "SERVER&&a=1" the first "&" ends the server and the rest, "&a=1", follows the
    // "?" unchanged, while "SERVER&" has nothing left and gets no "?".
    const struct {
        const char* link;
        const char* address;
    } cases[] = {
        // Parameter form: "proofID" is passed as "jobID" without a ticket.
        {"kxclient:?SERVER&proofID=12&lang=en", "https://SERVER/ZevozOdidir/direct.html?jobID=12&lang=en"},
        {"kxclient:?SERVER", "https://SERVER/ZevozOdidir/direct.html"},
        {"kxclient:?SERVER&", "https://SERVER/ZevozOdidir/direct.html"},
        {"kxclient:?SERVER&&a=1", "https://SERVER/ZevozOdidir/direct.html?&a=1"},
        {"kxclient:?127.0.0.1:8443&proofID=101", "https://127.0.0.1:8443/ZevozOdidir/direct.html?jobID=101"},
        // Ticket form: its own page, parameters unchanged.
        {"kxclient:?https://SERVER&securityTicket=T1&proofID=7",
         "https://SERVER/ZevozOdidir/directWithTicket.html?securityTicket=T1&proofID=7"},
        {"kxclient:?SERVER&proofID=7&securityTicket=",
         "https://SERVER/ZevozOdidir/directWithTicket.html?proofID=7&securityTicket="},
        {"kxclient:?SERVER&securityTicketX=1&proofID=7",
         "https://SERVER/ZevozOdidir/direct.html?securityTicketX=1&jobID=7"},
        // "http://" in the link still opens over https.
        {"kxclient:?http://SERVER&proofID=1", "https://SERVER/ZevozOdidir/direct.html?jobID=1"},
        // Page form, chosen by the link's prefix.
        {"kxclients://SERVER/ZevozOdidir/direct.html?x=1", "https://SERVER/ZevozOdidir/direct.html?x=1"},
        {"kxclient://SERVER/a.html", "https://SERVER/a.html"},
        {"kxclient://SERVER/spa", "https://SERVER/spa"},
        // ".htm" in a parameter does not make a parameter link a page link.
        {"kxclient:?SERVER&note=a.html&proofID=3", "https://SERVER/ZevozOdidir/direct.html?note=a.html&jobID=3"},
        // Only a real scheme prefix is a scheme; anything else must be a host[:port].
        {"kxclient:?HTTPS://SERVER:8443", "https://SERVER:8443/ZevozOdidir/direct.html"},
        {"kxclient:?[::1]:8443&proofID=2", "https://[::1]:8443/ZevozOdidir/direct.html?jobID=2"},
        {"kxclient:?httpjavascript:alert(1)//&proofID=1", ""},
        {"kxclient:?http:SERVER", ""},
        {"kxclient:?SERVER:99999", ""},
        {"kxclient:?SERVER:", ""},
        {"kxclient:?SER VER", ""},
        {"kxclient:?&proofID=1", ""},
        {"kxclient:?javascript:alert(1)", ""},
        {"kxclient://evil\"host/a.html", ""},
        {"kxclient:///a.html", ""},
        // Neither form.
        {"kxclient:?", ""},
        {"kxclient:SERVER", ""},
        {"kxclient", ""},
        {"kxclientfoo.html", ""},
    };
    // EXPECT rather than ASSERT, so one failing row does not hide those after it; the printed link
    // tells which row failed.
    for (const auto& c : cases)
        EXPECT_EQ(kxMakeSessionAddress(c.link), c.address) << c.link;
}

TEST(SessionAddress, OnlyLinksOfTheSchemeAreSessions)
{
    EXPECT_TRUE(kxIsSessionLink("kxclient:?SERVER"));
    EXPECT_TRUE(kxIsSessionLink("kxclients://SERVER/x.html"));
    // The prefix is matched by case and from the very first character, so capitals or a leading
    // space make it no session link.
    EXPECT_FALSE(kxIsSessionLink("KXCLIENT:?SERVER"));
    EXPECT_FALSE(kxIsSessionLink(" kxclient:?SERVER"));
    EXPECT_FALSE(kxIsSessionLink(""));
}

TEST(SessionScript, AQuoteInTheLinkCannotEndTheCall)
{
    // The quote passes through the address unchanged and is escaped only when the script is built:
    // "x=')" becomes "x=\')" in the JavaScript, so the string literal runs on to the real end. The
    // parameter after it is still renamed to "jobID".
    const std::string address = kxMakeSessionAddress("kxclient:?SERVER&x=');alert(1);//&proofID=2");
    EXPECT_EQ(kxMakeSetSessionScript(address),
              "window.setZevozOdidirURLSession('https://SERVER/ZevozOdidir/direct.html?x=\\');alert(1);//&jobID=2');");
}

// The steps build on each other: the address found by one call is remembered for the next, so
// their order cannot be changed.
TEST_F(SessionFiles, ProofListAddressComesFromTheLastSessionOnce)
{
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // the next line reads it.
    std::ofstream(lastSessionPath()) << "https://SERVER:8443/ZevozOdidir/direct.html";
    // Scheme, host and port are kept; everything from the folder name on gives way to the login
    // page with the ticket.
    EXPECT_EQ(makeProofListURLFromLastSessionURL("T1"), "https://SERVER:8443/spa/#/login?ticket=T1");
    EXPECT_FALSE(fs::exists(lastSessionPath()));
    // The file is gone: the same address again, whatever the ticket.
    EXPECT_EQ(makeProofListURLFromLastSessionURL("T2"), "https://SERVER:8443/spa/#/login?ticket=T1");
    // A last session without the folder name is taken as it stands.
    std::ofstream(lastSessionPath()) << "https://OTHER/x.html trailing words";
    // The address ends at the first space, and no ticket is added because there is no folder name
    // to replace.
    EXPECT_EQ(makeProofListURLFromLastSessionURL("T3"), "https://OTHER/x.html");
    // An empty file keeps the previous address.
    std::ofstream(lastSessionPath()) << "";
    EXPECT_EQ(makeProofListURLFromLastSessionURL("T4"), "https://OTHER/x.html");
    // Even an empty file is removed once it has been looked at.
    EXPECT_FALSE(fs::exists(lastSessionPath()));
}

TEST_F(SessionFiles, WithoutABrowserTheLaunchCheckDoesNothing)
{
    // A valid session link, so the false result below cannot come from the link itself. The
    // variable is global and is cleared at the end for the tests that follow.
    mainCommandLine = "kxclient:?SERVER&proofID=1";
    EXPECT_FALSE(kxCheckLaunchSession(nullptr, nullptr));
    EXPECT_FALSE(fs::exists(lastSessionPath()));
    mainCommandLine.clear();
}

TEST(SessionQuit, QuitMessagesEndTheLoopAsTheSessionFlagSays)
{
    SimpleHandler handler(false);
    auto message = [](const char* name) { return CefProcessMessage::Create(name); };
    // `session` is set before the message is delivered, `handled` is the expected return value and
    // `quits` the expected quit flag afterwards. The two differ for "quitApplicationIfSession"
    // outside a session: the message is taken but the loop goes on.
    const struct {
        const char* name;
        bool session;
        bool handled;
        bool quits;
    } cases[] = {
        {"quitApplication", false, true, true},         {"quitApplication", true, true, true},
        {"quitApplicationIfSession", true, true, true}, {"quitApplicationIfSession", false, true, false},
        {"quitapplication", true, false, false},        {"showProofList", true, false, false},
    };
    for (const auto& c : cases) {
        // The flag is global and stays set once a row has raised it; without this reset the fourth
        // row, which expects no quit, would see the third row's.
        QORMustQuitSet(false);
        viewerObj.mIsSession = c.session;
        EXPECT_EQ(handler.session_OnProcessMessageReceived(nullptr, message(c.name)), c.handled) << c.name;
        EXPECT_EQ(QORMustQuit(), c.quits) << c.name << " session=" << c.session;
    }
    // Put both globals back, as later tests share them.
    viewerObj.mIsSession = false;
    QORMustQuitSet(false);
}

TEST(SessionQuit, TheSuccessCheckQuitsOnlyWithoutAViewer)
{
    QORMustQuitSet(false);
    // The case that must not quit comes first, since the flag is not reset between the two calls.
    viewerObj.mViewerStarted = true;
    kxSessionLaunchSuccessTimerCallback(nullptr, nullptr);
    EXPECT_FALSE(QORMustQuit());
    viewerObj.mViewerStarted = false;
    kxSessionLaunchSuccessTimerCallback(nullptr, nullptr);
    EXPECT_TRUE(QORMustQuit());
    QORMustQuitSet(false);
}

TEST(DownloadAnswers, Error404TextAndNon2xxStatusesFail)
{
    // The phrase may stand anywhere in the body but must be unbroken: "Error 405 and 404" holds
    // both parts, yet not side by side.
    EXPECT_TRUE(kxIsError404Body("Error 404"));
    EXPECT_TRUE(kxIsError404Body("<p>Error 404: no such file</p>"));
    EXPECT_FALSE(kxIsError404Body("Error 40"));
    EXPECT_FALSE(kxIsError404Body("Error 405 and 404"));
    EXPECT_FALSE(kxIsError404Body(""));
    // The range is 200 to 299; 199 and 300 in the next list are its nearest neighbours outside,
    // and 0 fails as well.
    for (int status : {200, 201, 204, 299})
        EXPECT_TRUE(kxIsSuccessfulHttpStatus(status)) << status;
    for (int status : {0, 100, 199, 300, 304, 401, 403, 404, 500, 503})
        EXPECT_FALSE(kxIsSuccessfulHttpStatus(status)) << status;
}

TEST(DownloadAnswers, TheDeliveredAddressHasNoQuery)
{
    // The address is cut at the "?", so "1.icc?cacheDefeat=ab12" is delivered as "1.icc"; one
    // without a query comes back unchanged.
    kxDownloadRequest request("id", "https://S/Profiles/1.icc?cacheDefeat=ab12");
    EXPECT_EQ(request.address(), "https://S/Profiles/1.icc");
    EXPECT_EQ(kxDownloadRequest("id", "https://S/x").address(), "https://S/x");
}
