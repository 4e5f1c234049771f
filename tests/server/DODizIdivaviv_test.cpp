// The client's state and operations: proof fetch retries, server version, linked calls one
// at a time, the server-preferences update, widgets and the session hooks.
#include "wsclientTestSupport.h"

#include "foundation/Base64.h"
#include "server/qorServerPrefs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace lumivane_test;

namespace {

// The client keeps its state in static members, so it is reset around each test; otherwise a retry
// count or a pending tag from one test would reach the next. The recording instance keeps the
// scripts and actions that the client would have run in the page.
struct ClientFixture : ::testing::Test {
    void SetUp() override { resetClient(instance); }
    // Takes the instance away from the client before the fixture's own pointer to it goes.
    void TearDown() override { resetClient(nullptr); }
    // Counts scripts that contain the alert, not how often it occurs within one.
    size_t alerts() const
    {
        size_t n = 0;
        for (const auto& s : instance->scripts())
            if (s.find("alert('get proof data failed')") != std::string::npos)
                ++n;
        return n;
    }
    // Created with the fixture object, so it exists by the time SetUp hands it to the client.
    std::shared_ptr<RecordingInstance> instance = std::make_shared<RecordingInstance>();
};

} // namespace

TEST_F(ClientFixture, ProofFetchRetriesFourTimesThenAlertsOnce)
{
    DODizIdivaviv::wsGetProofData(101, "~stopEverything()~updateProofCallback()");
    // The first request is script 1, and each "0" answer sends one more. The check sits ahead of
    // the answer, so it covers the first four scripts; the fourth answer then produces the fifth
    // script, the one with the alert.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(alerts(), 0u);
        DODizIdivaviv::wsGetProofDataReturned("0");
    }
    // The fifth request carries the alert in place of another retry.
    ASSERT_EQ(instance->scriptCount(), 5u);
    EXPECT_EQ(alerts(), 1u);
    // The last request has no failure callback, so it cannot report back and start another round.
    EXPECT_EQ(instance->lastScript().find("window.viewer_getProofDataReturned(0)"), std::string::npos);

    // A success resets the count: the next fetch may fail four times again.
    DODizIdivaviv::wsGetProofDataReturned("<proof id='101'/>");
    EXPECT_EQ(DODizIdivaviv::mGetProofData.retryCount, 0);
    ASSERT_EQ(instance->actions().size(), 1u);
    // The action is the callback text followed by the answer in brackets. The answer goes as
    // Base64, so the quotes and angle brackets of the XML do not appear in the action.
    EXPECT_EQ(instance->actions()[0].first,
              "~stopEverything()~updateProofCallback()(" + Base64::encode("<proof id='101'/>") + ")");
    EXPECT_EQ(instance->actions()[0].second, "");
    // Clearing sets the script count back to zero, so the five scripts below belong to the second
    // fetch alone.
    instance->clear();
    DODizIdivaviv::wsGetProofData(101, "act");
    for (int i = 0; i < 4; ++i)
        DODizIdivaviv::wsGetProofDataReturned("0");
    EXPECT_EQ(alerts(), 1u);
    EXPECT_EQ(instance->scriptCount(), 5u);
}

// Only a success resets the retry count. After the alert it stays at its limit, so the very first
// script of the next fetch, even for a different proof, already carries the alert.
TEST_F(ClientFixture, AfterAnAlertTheNextFetchAlertsAtOnce)
{
    DODizIdivaviv::wsGetProofData(7, "a");
    for (int i = 0; i < 4; ++i)
        DODizIdivaviv::wsGetProofDataReturned("0");
    instance->clear();
    DODizIdivaviv::wsGetProofData(8, "b");
    EXPECT_EQ(alerts(), 1u);
    EXPECT_NE(instance->lastScript().find("inProofID:'8'"), std::string::npos);
}

TEST_F(ClientFixture, ServerVersionParsing)
{
    std::vector<std::string> copies;
    // The hook is a lambda without captures, and such a lambda can still reach a static local. It
    // is pointed at this run's list on the next line.
    static std::vector<std::string>* sink;
    sink = &copies;
    DODizIdivaviv::sServerVersionChanged = [](const std::string& v) { sink->push_back(v); };
    // The version is what lies between "(build " and the last ")", so an inner bracket is kept:
    // "8C1) extra (y". Without "(build " the text is taken whole. With it but with no ")" after
    // it, the result is 7A000, even when a ")" stands earlier in the text.
    const struct {
        std::string in, out;
    } cases[] = {
        {"6.2.1 (build 7B123)", "7B123"},
        {"6.2.1", "6.2.1"},
        {"6.2.1 (build 7B123", "7A000"},
        {"0", "0"}, // a failed "version" call
        {"x (build 8C1) extra (y)", "8C1) extra (y"},
        {"x) (build 9", "7A000"},
        {"(build )", ""},
    };
    for (const auto& c : cases) {
        DODizIdivaviv::setServerVersion(c.in);
        EXPECT_EQ(DODizIdivaviv::mServerVersion, c.out) << c.in;
        // The hook receives the parsed version and not the server's text, and it is called for the
        // fallback value too.
        EXPECT_EQ(copies.back(), c.out);
    }
}

TEST_F(ClientFixture, LoggedInUsernameFromTheAnswer)
{
    // The order of the cases matters: the last two expect "lee", which the second one stored. The
    // name runs from the end of the opening tag to the next "<", so attributes of the tag are
    // passed over.
    const struct {
        std::string xml, name;
    } cases[] = {
        {"<r><username type=\"xsd:string\">pat</username></r>", "pat"},
        {"<username>lee</username>", "lee"},
        {"0", "lee"},                  // failure: unchanged
        {"<username type='x'", "lee"}, // no closing "<": unchanged
    };
    for (const auto& c : cases) {
        DODizIdivaviv::setLoggedInUsername(c.xml);
        EXPECT_EQ(kxGetClientState().snapshot().loggedInUsername, c.name) << c.xml;
    }
}

TEST_F(ClientFixture, LinkedCallsRunInOrderOneAtATime)
{
    // Atomic because the hook may run on a worker thread while this test polls the value. It is
    // static for the lambda's sake, so it is set to zero below in case the test is repeated.
    static std::atomic<int> dataAsked{0};
    static floatingWidget* asked = nullptr;
    dataAsked = 0;
    DODizIdivaviv::sGetAsyncData = [](const std::shared_ptr<floatingWidget>& w, bool flag) {
        asked = w.get();
        if (flag)
            ++dataAsked;
    };
    // Asking for the next call with nothing queued must be harmless and send no script.
    DODizIdivaviv::startNextLinkedCall(); // empty queue: nothing
    EXPECT_EQ(instance->scriptCount(), 0u);

    auto widget = std::make_shared<floatingWidget>("colors");
    DODizIdivaviv::startLinkedCalls(widget);
    // Each step pairs a piece of the script that must be sent with the answer that lets the next
    // call go. The calls after the first need the host, so the order is part of the contract.
    const std::vector<std::pair<std::string, std::function<void()>>> steps = {
        {"window.widget_getHostURLReturn(host);", [] { DODizIdivaviv::setHostURL("https://proof.example"); }},
        {"proxy.version(", [] { DODizIdivaviv::serverVersionReturned("6.2.1 (build 7B123)"); }},
        {"proxy.S_APIAuthenticateTicket(",
         [] { DODizIdivaviv::setLoggedInUsername("<username type=\"xsd:string\">pat</username>"); }},
        {"proxy.S_APIGetCompanyIdFromTicket(", [] { DODizIdivaviv::setLoggedInUserCompany(4); }},
        {"proxy.S_IsValidServerAdminTicket(", [] { DODizIdivaviv::setServerAdministrator(true); }},
        {"proxy.S_IsValidCompanyAdminTicket(", [] { DODizIdivaviv::setCompanyAdministrator(false); }},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        // Scripts are sent from another thread, so the test waits for the expected number before
        // it looks at the last one.
        ASSERT_TRUE(instance->waitForScripts(i + 1)) << "step " << i;
        // Nothing further leaves before the answer.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        ASSERT_EQ(instance->scriptCount(), i + 1);
        EXPECT_NE(instance->lastScript().find(steps[i].first), std::string::npos) << instance->lastScript();
        // Seven calls are linked: these six and the final request for the widget's data. With step
        // i under way 6 - i are left, so 6 at the first step and 1 at the last.
        EXPECT_EQ(DODizIdivaviv::linkedCallsWaiting(), 6 - i);
        steps[i].second();
    }
    // Polls for up to 500 * 10 ms, or five seconds, because the data request sends no script that
    // could be waited for.
    for (int i = 0; i < 500 && dataAsked == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(dataAsked, 1);
    EXPECT_EQ(asked, widget.get());
    EXPECT_EQ(DODizIdivaviv::linkedCallsWaiting(), 0u);
    lumivane_test::expectLinkedCallsRanForPat("https://proof.example", 4);
    // Let the last worker finish deleting itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

TEST_F(ClientFixture, InjectPhase)
{
    const std::string base = "<xmlPrefs><signoffModel>5.x</signoffModel><colorSortMap/></xmlPrefs>";
    // tags and data run in parallel: data[i] is the new content of the element tags[i]. When a tag
    // is skipped its data is skipped with it, so in the case with an empty tag "a" still gets "1",
    // which is what it already held.
    const struct {
        std::vector<std::string> tags, data;
        std::string in, out;
        bool sent;
    } cases[] = {
        // Replaces the contents of an element that is there.
        {{"signoffModel"}, {"6.2"}, base, "<xmlPrefs><signoffModel>6.2</signoffModel><colorSortMap/></xmlPrefs>", true},
        // An empty colorSortMap is removed before the new one is added.
        {{"colorSortMap"},
         {"colors:2"},
         base,
         "<xmlPrefs><signoffModel>5.x</signoffModel><colorSortMap>colors:2</colorSortMap></xmlPrefs>",
         true},
        // Every empty one goes; what lies between them stays.
        {{"colorSortMap"},
         {"c:1"},
         "<xmlPrefs><colorSortMap/><a/><colorSortMap/></xmlPrefs>",
         "<xmlPrefs><a/><colorSortMap>c:1</colorSortMap></xmlPrefs>",
         true},
        // The contents are text: markup in them stays text and cannot close the element.
        {{"a"},
         {"</a><admin>1</admin>"},
         "<xmlPrefs><a>1</a></xmlPrefs>",
         "<xmlPrefs><a>&lt;/a&gt;&lt;admin&gt;1&lt;/admin&gt;</a></xmlPrefs>",
         true},
        // A missing element goes before the end of the document.
        {{"defaultProcessesV6"},
         {"QUJD"},
         "<xmlPrefs><a>1</a></xmlPrefs>",
         "<xmlPrefs><a>1</a><defaultProcessesV6>QUJD</defaultProcessesV6></xmlPrefs>",
         true},
        // Unchanged text is not sent; empty tags are skipped.
        {{"", "a"}, {"x", "1"}, "<xmlPrefs><a>1</a></xmlPrefs>", "<xmlPrefs><a>1</a></xmlPrefs>", false},
        // No end of document: give up, earlier merges dropped too.
        {{"a", "b"}, {"2", "3"}, "<prefs><a>1</a></prefs>", "<prefs><a>1</a></prefs>", false},
    };
    for (const auto& c : cases) {
        instance->clear();
        // Set afresh for each case, since the inject step works on these static lists and not on
        // arguments.
        DODizIdivaviv::mPendingTags = c.tags;
        DODizIdivaviv::mPendingTagsData = c.data;
        EXPECT_EQ(DODizIdivaviv::wsUpdateServerInjectPhase(c.in, true), c.out) << c.in;
        // A script leaves only when the text changed. In the last case "a" could be merged, but
        // "b" needs a closing xmlPrefs to go in front of; the input comes back untouched and
        // nothing is sent.
        EXPECT_EQ(instance->scriptCount(), c.sent ? 1u : 0u) << c.in;
        if (c.sent) {
            EXPECT_NE(instance->lastScript().find("newPrefsXML:" + webServiceCall::quoted(c.out)), std::string::npos);
        }
    }
    // Without the send flag only the text comes back.
    instance->clear();
    DODizIdivaviv::mPendingTags = {"signoffModel"};
    DODizIdivaviv::mPendingTagsData = {"6.2"};
    EXPECT_NE(DODizIdivaviv::wsUpdateServerInjectPhase(base, false), base);
    EXPECT_EQ(instance->scriptCount(), 0u);
}

TEST_F(ClientFixture, ColourSortUpdateQueriesThenSendsTheMap)
{
    qorServerPrefs prefs;
    instance->prefs = &prefs;
    DODizIdivaviv::wsUpdateColorSortedList("papers", "3");
    // The local preferences change at once, before the server has answered the query.
    EXPECT_EQ(prefs.colorSortMap.at("papers"), "3");
    ASSERT_EQ(DODizIdivaviv::mPendingTags, std::vector<std::string>{"colorSortMap"});
    EXPECT_EQ(DODizIdivaviv::mPendingTagsData[0], "papers:3");
    // The update takes two steps. The current preferences are fetched first, and the pending tag
    // is merged into the answer, so other settings on the server are not overwritten with old
    // ones.
    EXPECT_NE(instance->lastScript().find("proxy.S_getServerPrefs({adminSecurityTicket:ticket},true,"),
              std::string::npos);
    EXPECT_NE(instance->lastScript().find("window.webservice_serverPrefsReceived(res);"), std::string::npos);
    EXPECT_NE(instance->lastScript().find("alert('Server prefs query has failed');"), std::string::npos);

    DODizIdivaviv::wsUpdateServerInjectPhase("<xmlPrefs><colorSortMap>colors:1</colorSortMap></xmlPrefs>", true);
    // The server's "colors:1" is replaced as a whole by the pending "papers:3"; the entries are
    // not combined. In the script each "<" is written as \x3C and ">" stays as it is.
    EXPECT_NE(instance->lastScript().find(
                  "newPrefsXML:'\\x3CxmlPrefs>\\x3CcolorSortMap>papers:3\\x3C/colorSortMap>\\x3C/xmlPrefs>'"),
              std::string::npos)
        << instance->lastScript();
}

TEST_F(ClientFixture, DefaultServerPrefsWithoutAViewer)
{
    // Without a viewer the client supplies preferences of its own. The second call must return the
    // same object, or changes made through the first pointer would be lost.
    qorServerPrefs* first = DODizIdivaviv::serverPrefs();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(DODizIdivaviv::serverPrefs(), first);
    qorServerPrefs viewers;
    instance->prefs = &viewers;
    // As soon as the instance has preferences they take precedence over the default ones.
    EXPECT_EQ(DODizIdivaviv::serverPrefs(), &viewers);
    DODizIdivaviv::wsUpdatePrintProcesses();
    EXPECT_EQ(DODizIdivaviv::mPendingTags, std::vector<std::string>{"defaultProcessesV6"});
    EXPECT_EQ(DODizIdivaviv::mPendingTagsData[0], qorServerPrefs::printProcesses2String64(viewers.printProcesses));
}

TEST_F(ClientFixture, PendingWidgetStartsOnceTheDescriptionIsLoaded)
{
    static std::string startedName;
    static int startedX = 0;
    // Stands in for creating a widget. It returns null for "displays", which is the failure that
    // the end of this test needs.
    DODizIdivaviv::sStartWidget = [](const std::shared_ptr<qorServiceInstance>&, const std::string& name, int x,
                                     int) -> std::shared_ptr<floatingWidget> {
        startedName = name;
        startedX = x;
        return name == "displays" ? nullptr : std::make_shared<floatingWidget>(name);
    };
    // The widget name and the name used for fetching its data differ for the "Only" widgets:
    // papersOnly asks for papers. Others, such as profiles, use one name for both.
    const struct {
        std::string name, asyncName;
    } cases[] = {{"papersOnly", "papers"}, {"colorsOnly", "colors"}, {"profiles", "profiles"}};
    for (const auto& c : cases) {
        instance->clear();
        DODizIdivaviv::openWidget(c.name, 640, 400);
        // Opening only asks for the service description and remembers the name and position; the
        // widget is made when loadWSDLReturned() runs. From the second case on the description is
        // already marked as loaded, and the request is sent all the same.
        EXPECT_EQ(instance->lastScript(), "loadWSDLFile(window.webservice_loadWSDLReturned)");
        DODizIdivaviv::loadWSDLReturned();
        EXPECT_TRUE(DODizIdivaviv::mWSDLinitialized);
        EXPECT_EQ(startedName, c.name);
        EXPECT_EQ(startedX, 640);
        EXPECT_NE(instance->lastScript().find("window.webservice_getCompaniesCallback(text,'" + c.asyncName + "')"),
                  std::string::npos);
        EXPECT_TRUE(DODizIdivaviv::mPendingWidget.name.empty());
    }
    // No widget made: no companies asked, the name stays.
    instance->clear();
    DODizIdivaviv::openWidget("displays", 1, 2);
    DODizIdivaviv::loadWSDLReturned();
    // The one script is the request for the description.
    EXPECT_EQ(instance->scriptCount(), 1u);
    EXPECT_EQ(DODizIdivaviv::mPendingWidget.name, "displays");
}

TEST_F(ClientFixture, ProofModelSessionValuesReachTheClient)
{
    qorProofSessionHooks& hooks = proofSessionHooks();
    EXPECT_EQ(&hooks, &DODizIdivaviv::sessionHooks());
    hooks.setSecurityTicket("TICKET-9");
    // The value goes through the same parsing as a version answer, so only the build, 7C001, is
    // stored.
    hooks.setServerVersion("6.3 (build 7C001)");
    hooks.setServerAdministrator(true);
    hooks.setCompanyAdministrator(true);
    EXPECT_EQ(kxGetClientState().securityTicket(), "TICKET-9");
    EXPECT_EQ(DODizIdivaviv::mServerVersion, "7C001");
    EXPECT_TRUE(kxGetClientState().snapshot().isServerAdministrator);
    EXPECT_TRUE(kxGetClientState().snapshot().isCompanyAdministrator);
    // Unregisters the client's hooks at the end, so that the registration does not carry over to a
    // later test in the same process.
    setProofSessionHooks(nullptr);
}
