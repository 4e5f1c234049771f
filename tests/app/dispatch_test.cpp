// The native bridge dispatch: every name of its table, argument reading, the shared
// files of the viewing-booth rows, the session state it writes, and how server text
// travels inside widget actions.
#include "app/coreFunctions.h"
#include "app/kxNativeDispatch.h"
#include "app/kxplugin.h"
#include "dispatchFakes.h"
#include "app/bridge/kxSessionServer.h"
#include "foundation/Base64.h"
#include "support/recordedAlerts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <thread>

namespace fs = std::filesystem;
using namespace dispatch_test;

namespace {

std::string b64(const std::string& s) { return Base64::encode(s); }

// One call of the bridge and the journal it must leave. An empty expected journal means that the
// name is recognised but no fake records anything.
struct Row {
    std::string name;
    std::vector<CefValue> args;
    Journal expected;
};

// One row for each name of the table, with the fixture's state: a viewer instance with
// an open proof and a selected image, uploads in progress, a calibrator, and the booth
// "JUST" at level 100.
std::vector<Row> wholeTable()
{
    using S = std::string;
    // The text contains the characters that delimit widget actions: quote, comma, closing
    // parenthesis and tilde. A row that passed it on unencoded would not match the b64() text
    // expected below.
    const S xml = "<x a='1'>,)~</x>";
    return {
        {"viewer_openProof", {S("12"), 7, S("it's")}, {"js:startDesktopViewerDirectWithTicket(12,7,'it\\'s');"}},
        {"viewer_startDesktopViewer",
         {S("https://srv"), S("42"), S("<d/>"), S("perm"), S("<p/>")},
         {"clientVersion:5.0.8", "instances", "startViewer:https://srv|42|<d/>|perm|<p/>"}},
        {"viewer_terminateDesktopViewer", {}, {"terminateViewer"}},
        {"viewer_updateProofCallback", {xml}, {"action:updateProofCallback(" + b64(xml) + ")|"}},
        {"viewer_updateNotesCallback", {xml}, {"action:updateNotesCallback(" + b64(xml) + ")|"}},
        {"viewer_webServiceFailed",
         {S("S_setChannelFx"), xml},
         {"action:webServiceFailed(" + b64("S_setChannelFx") + "," + b64(xml) + ")|"}},
        {"viewer_newNoteAddedCallback", {9}, {"noteID:9"}},
        {"viewer_loginStatusCallback", {S("ok")}, {"loginStatus:ok"}},
        {"viewer_setImageLockedCallback", {true}, {"locked:1"}},
        {"viewer_calculateSignoffCallback", {S("a"), S("b")}, {"signoffs:a;b"}},
        {"viewer_getProofDataReturned", {S("pd")}, {"ws.proofData:pd"}},
        {"viewer_spotsUpdatedCallback", {}, {"spotsUpdated"}},
        {"viewer_colorLibUpdatedReturn", {}, {"colorLibUpdated"}},
        {"viewer_profileChunkUploaded", {50}, {"ws.profileChunk:50"}},
        {"viewer_colorFileChunkUploaded", {5}, {"ws.colorChunk:5"}},
        {"viewer_colorFileUploadCompleted", {}, {"ws.colorDone"}},
        {"viewer_substrateFileChunkUploaded", {6}, {"ws.substrateChunk:6"}},
        {"viewer_substrateFileUploadCompleted", {}, {"ws.substrateDone"}},
        {"viewer_profileUploadFailed", {}, {"ws.profileFailed"}},
        {"viewer_colorFileUploadFailed", {}, {"ws.colorFailed"}},
        {"viewer_substrateFileUploadFailed", {}, {"ws.substrateFailed"}},
        {"viewer_profileIDCreated", {3}, {"ws.profileRecord:3"}},
        {"viewer_profileIDReturned", {4}, {"ws.profileID:4"}},
        {"viewer_download4PrintURLReady", {S("https://srv/p.pdf")}, {"print:https://srv/p.pdf"}},
        {"viewer_notifyCloseProof", {}, {"notifyCloseProof"}},
        {"viewer_calibrationProcessStatusCallback", {S("busy")}, {}},
        {"viewer_viewboothSelectedCallback", {true}, {"boothSelected:1"}},
        {"viewer_calibrationPluginVersionCallback", {S("2.1")}, {"pluginVersion:2.1"}},
        {"viewer_sensorPluginsFromCalibrator", {}, {"cal.sensorPlugins", "sensorPlugins:s1;s2"}},
        {"viewer_displayPluginsFromCalibrator", {}, {"cal.displayPlugins", "displayPlugins:d1;d2"}},
        {"viewer_openWidget",
         {S("colorsOnly"), S("T1")},
         {"instances", "ws.pendingWidget:colorsOnly|0|0", "ws.loadWSDL"}},
        {"viewer_openWidgetWithTicket",
         {S("profiles"), S("T2")},
         {"instances", "ws.pendingWidget:profiles|0|0", "ws.loadWSDL"}},
        {"profilesListWidget_getAsyncDataReturn", {xml}, {"action:getAsyncDataReturn(" + b64(xml) + ")|profiles"}},
        {"profilesListWidget_getAsyncServerPrefsDataReturn",
         {xml},
         {"action:getAsyncServerPrefsDataReturn(" + b64(xml) + ")|profiles"}},
        {"profilesListWidget_assignSelectedProfilesToCompanyReturn",
         {},
         {"action:assignSelectedProfilesToCompanyReturn()|profiles"}},
        {"profilesListWidget_unAssignSelectedProfilesFromCompanyReturn",
         {},
         {"action:unAssignSelectedProfilesFromCompanyReturn()|profiles"}},
        {"profilesListWidget_removeSelectedProfilesFromServerReturn",
         {},
         {"action:removeSelectedProfilesFromServerReturn()|profiles"}},
        {"colorsWidget_getAsyncDataReturn", {xml}, {"action:getAsyncDataReturn(" + b64(xml) + ")|colors"}},
        {"papersWidget_getAsyncDataReturn", {xml}, {"action:getAsyncDataReturn(" + b64(xml) + ")|papers"}},
        // An answer that hands back its request's tag goes to the widget the tag names,
        // with the request number; a tag that is not a name and a number is ignored.
        {"colorsWidget_getAsyncDataReturn",
         {xml, S("papers:7")},
         {"action:getAsyncDataReturn(" + b64(xml) + ",7)|papers"}},
        {"colorsWidget_getAsyncDataReturn", {xml, S("../x:1")}, {"action:getAsyncDataReturn(" + b64(xml) + ")|colors"}},
        {"colorsWidget_getAsyncDataReturn",
         {xml, S("papers:7)")},
         {"action:getAsyncDataReturn(" + b64(xml) + ")|colors"}},
        {"colorsWidget_getAsyncServerPrefsDataReturn",
         {xml, S("colors:12")},
         {"action:getAsyncServerPrefsDataReturn(" + b64(xml) + ",12)|colors"}},
        {"displaysWidget_getAsyncServerPrefsDataReturn",
         {xml, S("displays:3")},
         {"action:getAsyncServerPrefsDataReturn(" + b64(xml) + ",3)|displays"}},
        {"whitePointWidget_getAsyncDataReturn", {xml}, {"action:getAsyncDataReturn(" + b64(xml) + ")|whitePoint"}},
        {"colorsWidget_getAsyncServerPrefsDataReturn",
         {xml},
         {"action:getAsyncServerPrefsDataReturn(" + b64(xml) + ")|colors"}},
        {"papersWidget_getAsyncServerPrefsDataReturn",
         {xml},
         {"action:getAsyncServerPrefsDataReturn(" + b64(xml) + ")|papers"}},
        {"displaysWidget_getAsyncServerPrefsDataReturn",
         {xml},
         {"action:getAsyncServerPrefsDataReturn(" + b64(xml) + ")|displays"}},
        {"colorsWidget_colorLibUpdatedReturn", {}, {"action:colorLibUpdatedReturn()|colors"}},
        {"colorsWidget_paperLibUpdatedReturn", {}, {"action:paperLibUpdatedReturn()|papers"}},
        {"colorsWidget_getProofFoldersXMLReturn", {xml}, {}},
        {"widget_getHostURLReturn", {S("https://h")}, {"ws.next"}},
        {"webservice_loadWSDLReturned", {}, {"ws.loadWSDLReturned"}},
        {"webservice_setServerAdministrator", {true}, {"ws.next"}},
        {"webservice_setCompanyAdministrator", {true}, {"ws.next"}},
        {"webservice_getServerVersion", {S("7.1")}, {"ws.serverVersion:7.1", "ws.next"}},
        {"webservice_setLoggedInUsername", {S("<u><username>ann</username></u>")}, {"ws.next"}},
        {"webservice_setLoggedInUserCompany", {12}, {"ws.next"}},
        {"webservice_serverPrefsReceived", {S("prefs")}, {"ws.inject:prefs|1"}},
        {"webservice_companyPrintProcessesReceived", {S("procs")}, {"ws.printProcesses:procs"}},
        {"webservice_getCompaniesCallback",
         {xml, S("companies")},
         {"action:getAsyncCompaniesXmlReturn(" + b64(xml) + ")|companies"}},
        {"webservice_getColorLABValueCallback",
         {S("50,1,2'"), S("colors")},
         {"action:getAsyncColorLABValueReturn('" + b64("50,1,2'") + "')|colors"}},
        {"calibrator_selectViewBoothHardcopyMode",
         {true},
         {"booth.hardcopyFlag:1", "booth.setUV:1", "booth.forceUpdate:100"}},
        {"calibrator_selectViewBoothIlluminant", {S("D50")}, {"booth.selectIlluminant:D50"}},
        {"calibrator_setViewBoothEnvironmentalOffset", {-5}, {"booth.envOffset:-5|1", "booth.setLightLum:100|1"}},
        {"calibrator_setViewBoothCurrentCode", {70000}, {"booth.setLight:4464"}},
        {"calibrator_selectViewBoothModel", {S("JUST"), true}, {}},
        {"calibrator_turnViewBoothOn", {}, {"booth.forceUpdate:100"}},
        {"calibrator_turnViewBoothOff", {}, {"booth.setLightLum:0|0"}},
    };
}

} // namespace

// A row that refuses its arguments tells the user in an alert: the suite answers alerts
// itself instead of showing dialogs on the display.
class Dispatch : public LinkedShell {
protected:
    lumivane_test::RecordedAlerts alerts;
};

// All rows run on one fixture object, so state written by a row is still there for the rows after
// it. Only the journal starts afresh each time.
TEST_F(Dispatch, EveryNameOfTheTableRunsItsAction)
{
    // The expected journals also fix how values are converted. The booth code 70000, for example,
    // must arrive as 4464, which is 70000 - 65536, the low 16 bits.
    const auto rows = wholeTable();
    std::set<std::string> covered;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        journal.clear();
        // True means only that the name was found in the table, which is why rows with an empty
        // journal are expected to return it too.
        EXPECT_TRUE(dispatch(row.name, row.args));
        EXPECT_EQ(journal, row.expected);
        // Several names have more than one row, with and without a request tag. The set folds
        // these together.
        covered.insert(row.name);
    }
    const auto names = kxNativeDispatchNames();
    // The count is taken on the list itself, because a name listed twice would disappear in the
    // set comparison below. Adding a name to the table means adding a row above and raising this
    // number.
    EXPECT_EQ(names.size(), 64u);
    // Compared as sets, so the test fails both for a table name without a row and for a row whose
    // name is not in the table.
    EXPECT_EQ(covered, std::set<std::string>(names.begin(), names.end()));
}

// A name must match exactly. An unrecognised one returns false and leaves no trace in the journal.
TEST_F(Dispatch, NamesOutsideTheTableAndOtherLetterCasesAreNotRecognised)
{
    for (std::string name : kxNativeDispatchNames()) {
        SCOPED_TRACE(name);
        // Only the first letter changes, so "viewer_openProof" becomes "Viewer_openProof". The
        // cast to unsigned char is needed because std::toupper is undefined for negative char
        // values.
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        EXPECT_FALSE(dispatch(name, {std::string("x")}));
    }
    // These are near misses as well as unknown names: an empty name, a bare prefix, a lower-case
    // letter in the middle and a trailing space.
    for (const char* name :
         {"", "showWindow", "viewer_", "viewer_openproof", "calibrator_turnViewBoothOn ", "quitApplication"})
        EXPECT_FALSE(dispatch(name));
    EXPECT_TRUE(journal.empty());
    // With null pointers for its first and last arguments the handler must return false instead of
    // reading through them.
    EXPECT_FALSE(indirectV8Handler_Execute(nullptr, PID_RENDERER, nullptr));
}

TEST_F(Dispatch, MissingOrMistypedArgumentsReadAsEmptyZeroOrFalse)
{
    // Each name runs once without arguments and once with five values of mixed types, so most rows
    // meet a type they do not expect. Both calls must still return true, since bad arguments do
    // not make a name unknown.
    for (const auto& name : kxNativeDispatchNames()) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(dispatch(name));
        EXPECT_TRUE(dispatch(name, {1.5, std::monostate{}, 3, std::string("t"), false}));
    }
    // The journals of the loop are not compared. They are dropped here so that the next check sees
    // just the four calls below.
    journal.clear();
    // An integer argument is not parsed from text here: "9" reads as 0. This differs from
    // viewer_openProof, which accepts numeric texts.
    dispatch("viewer_newNoteAddedCallback", {std::string("9")});
    dispatch("viewer_setImageLockedCallback", {std::string("true")});
    dispatch("viewer_loginStatusCallback", {42});
    // The mistyped middle entry becomes an empty text and is not dropped, so "c" stays third and
    // the joined list is "a;;c".
    dispatch("viewer_calculateSignoffCallback", {std::string("a"), 2, std::string("c")});
    EXPECT_EQ(journal, (Journal{"noteID:0", "locked:0", "loginStatus:", "signoffs:a;;c"}));
    journal.clear();
    // Without arguments the list is empty, and the callback still runs.
    dispatch("viewer_calculateSignoffCallback");
    EXPECT_EQ(journal, Journal{"signoffs:"});
}

// The page answers a fetch of the proof's description with its text, or with the number 0
// when the fetch failed; the 0 must arrive as "0", which asks again, not as an empty text.
TEST_F(Dispatch, AFailedProofFetchArrivesAsZero)
{
    // The number 0 and the text "0" must arrive alike, while a missing value stays empty. The
    // usual text reading would not do, since it turns a number into an empty text, as the 42 given
    // to viewer_loginStatusCallback shows.
    const std::pair<CefValue, const char*> cases[] = {
        {std::string("<proof/>"), "ws.proofData:<proof/>"},
        {0, "ws.proofData:0"},
        {std::string("0"), "ws.proofData:0"},
        {std::monostate{}, "ws.proofData:"},
    };
    for (const auto& [argument, seen] : cases) {
        SCOPED_TRACE(seen);
        journal.clear();
        dispatch("viewer_getProofDataReturned", {argument});
        EXPECT_EQ(journal, Journal{seen});
    }
}

// The first two arguments are read as leading integers when they are texts: "  -4x" gives -4, and
// "abc" or an empty text gives 0. A floating-point 1.5 gives 0, not 1.
TEST_F(Dispatch, OpenProofTakesNumbersAsNumericTextsOrIntegersAndEscapesTheText)
{
    struct Case {
        std::vector<CefValue> args;
        std::string program;
    };
    // The third argument ends up inside a single-quoted JavaScript literal, so whatever could end
    // that literal or the script around it must be escaped: backslash, quote, line breaks, the "<"
    // of a closing script tag and the separator U+2028. The expected texts show each backslash
    // doubled because they are C++ literals themselves.
    const Case cases[] = {
        {{std::string("12"), std::string("3"), std::string("T")}, "startDesktopViewerDirectWithTicket(12,3,'T');"},
        {{12, 3, std::string("T")}, "startDesktopViewerDirectWithTicket(12,3,'T');"},
        {{std::string("  -4x"), std::string(""), std::string("")}, "startDesktopViewerDirectWithTicket(-4,0,'');"},
        {{std::string("abc"), 1.5, std::string("a\\b'c\nd\re</script>")},
         "startDesktopViewerDirectWithTicket(0,0,'a\\\\b\\'c\\nd\\re\\x3C/script>');"},
        {{1, 2, std::string("x\xe2\x80\xa8y")}, "startDesktopViewerDirectWithTicket(1,2,'x\\u2028y');"},
    };
    for (const auto& c : cases) {
        journal.clear();
        dispatch("viewer_openProof", c.args);
        // The whole program text is compared, so a change in spacing or quoting fails as well.
        EXPECT_EQ(journal, Journal{"js:" + c.program});
    }
}

TEST_F(Dispatch, StartingTheDesktopViewerHidesTheBrowserOnRequestAndMarksTheViewerStarted)
{
    // Makes the fake browser ask to be hidden, which adds the "show:0" entry. The same call in the
    // table test runs without this flag and has no such entry.
    browser.hide = true;
    // The second argument is the integer 42 here and the text "42" in the table test. Both must
    // reach the viewer as "42".
    dispatch("viewer_startDesktopViewer",
             {std::string("https://srv"), 42, std::string("d"), std::string("p"), std::string("l")});
    // The journal also fixes the order: the client version is set and the browser hidden before
    // the viewer instance is made and started.
    EXPECT_EQ(journal, (Journal{"clientVersion:5.0.8", "show:0", "instances", "startViewer:https://srv|42|d|p|l"}));
    // The fixture's constructor sets the flag to false, so a true value comes from this dispatch.
    EXPECT_TRUE(viewerObj.mViewerStarted);
}

TEST_F(Dispatch, AViewerForAServerOtherThanThePagesOwnHttpsServerIsRefusedWithAMessage)
{
    kxSetSessionServer("https://srv/ZevozOdidir/direct.html");
    // The three servers fail for different reasons: a file address, the right host over plain
    // http, and https to another host.
    for (const std::string server : {"file:///home/user", "http://srv", "https://elsewhere"}) {
        journal.clear();
        // Alerts add up over the loop, so they are cleared for each server. Otherwise the count of
        // one below would hold only for the first.
        alerts.shown.clear();
        dispatch("viewer_startDesktopViewer", {server, 42, std::string("d"), std::string("p"), std::string("l")});
        // An empty journal shows that the refusal comes before any effect: no client version is
        // set, no instance is made and no viewer is started.
        EXPECT_EQ(journal, Journal{}) << server;
        EXPECT_FALSE(viewerObj.mViewerStarted) << server;
        // An ASSERT, not an EXPECT, because the next check reads shown[0], which does not exist
        // when no alert was given.
        ASSERT_EQ(alerts.shown.size(), 1u) << server;
        // Only this part of the message is required, with the refused server quoted in it. The
        // wording after it is free to change.
        EXPECT_NE(alerts.shown[0].find("The proof could not be opened: The proof server \"" + server + "\""),
                  std::string::npos)
            << alerts.shown[0];
    }
    // The page's own server is still accepted after three refusals, so a refusal leaves nothing
    // behind that blocks a later start.
    journal.clear();
    dispatch("viewer_startDesktopViewer",
             {std::string("https://srv"), 42, std::string("d"), std::string("p"), std::string("l")});
    EXPECT_EQ(journal, (Journal{"clientVersion:5.0.8", "instances", "startViewer:https://srv|42|d|p|l"}));
    kxSetSessionServer("");
}

TEST_F(Dispatch, OpenWidgetTakesTheTicketOnlyWhenOneIsGivenAndCountsAsALaunchedSession)
{
    // A known earlier ticket makes it visible whether a call writes the ticket or leaves it alone.
    kxGetClientState().setSecurityTicket("old");
    ASSERT_FALSE(viewerObj.mViewerStarted);
    // With no second argument the stored ticket stays, here "old".
    dispatch("viewer_openWidget", {std::string("profiles")});
    EXPECT_EQ(kxGetClientState().securityTicket(), "old");
    // The launch check leaves a program with an open widget running.
    EXPECT_TRUE(viewerObj.mViewerStarted);
    // An empty text counts as a given ticket and replaces the old one. What matters is whether the
    // argument is present, not whether it has content.
    dispatch("viewer_openWidget", {std::string("profiles"), std::string("")});
    EXPECT_EQ(kxGetClientState().securityTicket(), "");
    dispatch("viewer_openWidget", {std::string("profiles"), std::string("T1")});
    EXPECT_EQ(kxGetClientState().securityTicket(), "T1");
    // This row has no such exception: it writes the ticket even when the argument is missing, so
    // "T1" is replaced by an empty text.
    dispatch("viewer_openWidgetWithTicket", {std::string("profiles")});
    EXPECT_EQ(kxGetClientState().securityTicket(), "");
}

TEST_F(Dispatch, WebServiceRowsWriteTheSessionStateThenStartTheNextLinkedCall)
{
    dispatch("widget_getHostURLReturn", {std::string("https://h/")});
    dispatch("webservice_setServerAdministrator", {true});
    dispatch("webservice_setCompanyAdministrator", {true});
    dispatch("webservice_setLoggedInUserCompany", {12});
    dispatch("webservice_setLoggedInUsername", {std::string("<user><username id=\"3\">ann</username></user>")});
    // One snapshot is taken after all five calls, so it also shows that no row overwrote what
    // another had stored.
    const auto s = kxGetClientState().snapshot();
    EXPECT_EQ(s.hostURL, "https://h/");
    EXPECT_TRUE(s.isServerAdministrator);
    EXPECT_TRUE(s.isCompanyAdministrator);
    EXPECT_EQ(s.loggedInUserCompany, 12);
    EXPECT_EQ(s.loggedInUsername, "ann");
    // Five equal entries, one for each dispatch above. A row that stored its value without
    // starting the next call would make the journal shorter.
    EXPECT_EQ(journal, Journal(5, "ws.next"));
}

// The name changes only when a complete username element is found. An empty element counts as
// complete and clears the name, while a missing element, an unfinished tag or a missing end tag
// leaves it as it was.
TEST_F(Dispatch, LoggedInUsernameIsTheFirstUsernameElementsText)
{
    struct Case {
        std::string xml;
        std::string name;
    };
    const Case cases[] = {
        {"<user><username>ann</username></user>", "ann"},
        {"<username a='1'>bob</username><username>x</username>", "bob"},
        {"<username></username>", ""},
        {"<user><name>ann</name></user>", "unchanged"},
        {"<username attr", "unchanged"},
        {"<username>no end", "unchanged"},
        {"", "unchanged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        // The marker is written anew for each case, so finding it afterwards proves that the
        // dispatch did not touch the name.
        kxGetClientState().setLoggedInUsername("unchanged");
        journal.clear();
        dispatch("webservice_setLoggedInUsername", {c.xml});
        EXPECT_EQ(kxGetClientState().snapshot().loggedInUsername, c.name);
        // The next linked call starts even when no name was found, so unreadable user data does
        // not stop the chain.
        EXPECT_EQ(journal, Journal{"ws.next"});
    }
}

// Each ticket is one letter repeated. A snapshot that mixed the characters of two tickets would
// therefore contain different letters, and the worker counts it as torn.
TEST_F(Dispatch, SessionStateIsReadSafelyByWorkersWhileTheBridgeWritesIt)
{
    // Both variables are shared between the two threads, so they are atomic.
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread worker([&] {
        while (!stop) {
            const auto s = kxGetClientState().snapshot();
            // Empty tickets are skipped because the comparison reads the first character. It then
            // builds a text of that character in the same length: "ccc" equals three times 'c',
            // but "ccd" does not.
            if (!s.securityTicket.empty() &&
                s.securityTicket != std::string(s.securityTicket.size(), s.securityTicket[0]))
                ++torn;
        }
    });
    // Length and letter both change at every step. With i = 27 the ticket is 28 times 'b', with i
    // = 28 it is 29 times 'c'.
    for (int i = 0; i < 2000; ++i)
        dispatch("viewer_openWidget",
                 {std::string("w"), std::string(static_cast<size_t>(1 + i % 40), static_cast<char>('a' + i % 26))});
    // The flag must be set before join(), since the worker loops until it sees it.
    stop = true;
    worker.join();
    EXPECT_EQ(torn, 0);
    // The last pass has i = 1999: 1999 % 40 is 39 and 1999 % 26 is 23, so the ticket left in place
    // is 40 times 'x'.
    EXPECT_EQ(kxGetClientState().securityTicket(), std::string(1 + 1999 % 40, static_cast<char>('a' + 1999 % 26)));
}

TEST_F(Dispatch, ViewingBoothOffsetIsWrittenAsDecimalTextBeforeTheBoothIsAsked)
{
    // A negative value, zero and the largest 32-bit int. The file must contain the digits and sign
    // alone, without a line end.
    for (int offset : {-5, 0, 2147483647}) {
        dispatch("calibrator_setViewBoothEnvironmentalOffset", {offset});
        EXPECT_EQ(sharedFile("ViewBoothOffset.txt"), std::to_string(offset));
    }
    // The booth is asked also when the file cannot be written.
    fs::remove(dir.path() / "shared" / "ViewBoothOffset.txt");
    // A directory under the file's name makes the write fail. The file from the loop has to be
    // removed first, as a directory cannot be created over it.
    fs::create_directories(dir.path() / "shared" / "ViewBoothOffset.txt");
    journal.clear();
    EXPECT_TRUE(dispatch("calibrator_setViewBoothEnvironmentalOffset", {7}));
    // Only the first entry is checked, because the row goes on to set the light level after the
    // offset, as the table test shows.
    EXPECT_EQ(journal.front(), "booth.envOffset:7|1");
}

TEST_F(Dispatch, ViewingBoothModelSelectionConfirmsThroughTheSharedFile)
{
    const fs::path file = dir.path() / "shared" / "ViewBooth.txt";
    // Already selected: confirmed without selecting again.
    dispatch("calibrator_selectViewBoothModel", {std::string("JUST"), true});
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(sharedFile("ViewBooth.txt"), "ok");

    // The "ok" of the previous step is removed each time, so that it cannot pass for the
    // confirmation of the next selection.
    fs::remove(file);
    dispatch("calibrator_selectViewBoothModel", {std::string("GTI"), false});
    // A model other than the current one needs the viewer instance first and is then selected,
    // with the second argument passed on as the flag after the bar.
    EXPECT_EQ(journal, (Journal{"instances", "booth.selectModel:GTI|0"}));
    EXPECT_EQ(sharedFile("ViewBooth.txt"), "ok");

    fs::remove(file);
    journal.clear();
    // A failed selection shows only in the missing file. The dispatch still returns true, because
    // the name was recognised.
    booth.selectSucceeds = false;
    EXPECT_TRUE(dispatch("calibrator_selectViewBoothModel", {std::string("Unknown"), true}));
    EXPECT_EQ(journal, (Journal{"instances", "booth.selectModel:Unknown|1"}));
    EXPECT_FALSE(fs::exists(file));

    // No booth at all: "None" is the selection in force.
    booth.present = false;
    journal.clear();
    dispatch("calibrator_selectViewBoothModel", {std::string("None"), false});
    EXPECT_TRUE(journal.empty());
    // The file did not exist after the failed selection, so finding it here means that this call
    // wrote it.
    EXPECT_TRUE(fs::exists(file));
}

TEST_F(Dispatch, ServerTextInWidgetActionsCannotSplitArgumentsOrChainActions)
{
    // Inserted as it stands, this text would close the argument and the call, then add two actions
    // of its own separated by tildes.
    const std::string hostile = "x'),~flushDelayedActions~closeProof(1,2)~";
    for (const char* name :
         {"profilesListWidget_getAsyncDataReturn", "colorsWidget_getAsyncDataReturn",
          "colorsWidget_getAsyncServerPrefsDataReturn", "displaysWidget_getAsyncServerPrefsDataReturn",
          "webservice_getCompaniesCallback", "webservice_getColorLABValueCallback", "viewer_updateProofCallback"}) {
        SCOPED_TRACE(name);
        journal.clear();
        // The second argument is the target widget for the webservice rows. For the rows that take
        // a request tag it is not a name and a number, so it is ignored.
        dispatch(name, {hostile, std::string("colors")});
        // More than one entry would mean that the text had been split, and with none journal[0]
        // could not be read.
        ASSERT_EQ(journal.size(), 1u);
        // Cuts off the 7 characters of "action:" and the widget name after the last bar, so
        // "action:f(eA==)|colors" leaves "f(eA==)".
        const std::string action = journal[0].substr(7, journal[0].rfind('|') - 7);
        const size_t open = action.find('(');
        ASSERT_EQ(action.back(), ')');
        std::string inside = action.substr(open + 1, action.size() - open - 2);
        // The color value row puts quotes of its own around the argument. That one pair belongs to
        // the action's form and is removed before the search for delimiters.
        if (inside.size() >= 2 && inside.front() == '\'')
            inside = inside.substr(1, inside.size() - 2);
        EXPECT_EQ(inside.find_first_of(",)'~("), std::string::npos) << action;
        // Decoding must give back the exact input, so stripping the troublesome characters instead
        // of encoding them would fail here.
        EXPECT_EQ(Base64::decode(inside), hostile);
    }
}

// Empty text encodes to nothing, yet the action is still sent with empty parentheses, so the
// widget gets its answer.
TEST_F(Dispatch, EmptyServerPreferencesTextGivesAnEmptyEncoding)
{
    dispatch("colorsWidget_getAsyncServerPrefsDataReturn", {std::string("")});
    EXPECT_EQ(journal, Journal{"action:getAsyncServerPrefsDataReturn()|colors"});
}
