// The web-service client against the local test proof server: the programs the client
// composes run in the server's own page script (under Node.js), the page's answers are
// handed to the client as the bridge hands them, and what the server recorded is checked.
#include "wsclientTestSupport.h"

#include "foundation/MiscServices.h"
#include "server/downloadHandler.h"
#include "support/testSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

using namespace lumivane_test;
namespace fs = std::filesystem;

namespace {

// Collects what the client reports through the callbacks below. A test that runs several uploads
// assigns a fresh Heard{} between them, so the lists start empty and profileID returns to 0 while
// gHeard goes on pointing at the same object.
struct Heard {
    std::vector<int> progress;
    std::vector<std::string> done, failed;
    int profileID = 0;
    // Counts the calls of the sGetAsyncData hook, which the linked-calls test installs; in the
    // other tests it stays 0.
    int dataAsked = 0;
};
// The callbacks are free functions without a context argument, so they find the running fixture
// through this pointer. It is set as the last step of SetUp and cleared in TearDown, and callbacks
// must run within that span.
Heard* gHeard = nullptr;

void onProgress(const std::shared_ptr<floatingWidget>&, int percent) { gHeard->progress.push_back(percent); }
// Keeps both results of a finished upload: the path tells which file was reported, and the id is
// what the profile test later builds the download address from. The last argument is not recorded.
void onProfile(const std::shared_ptr<floatingWidget>&, const std::string& path, int id, const std::string&)
{
    gHeard->done.push_back(path);
    gHeard->profileID = id;
}
void onFile(const std::shared_ptr<floatingWidget>&, const std::string& path) { gHeard->done.push_back(path); }
void onFailure(const std::shared_ptr<floatingWidget>&, const std::string& path) { gHeard->failed.push_back(path); }

// Reads as atoi does: "12x" gives 12, and empty or non-numeric text gives 0 without an error. A
// page call that carries no argument therefore reaches the client as 0.
int toInt(const std::string& text) { return std::atoi(text.c_str()); }

// What the native side of the bridge does with each page call of these operations.
void route(const BridgeCall& c)
{
    // Some page calls carry no arguments, for example viewer_colorFileUploadFailed. Taking an
    // empty string in that case keeps the index from running past the end of the list.
    const std::string a0 = c.args.empty() ? std::string() : c.args[0];
    const std::string& n = c.name;
    // Upload answers are passed on only while the matching upload record is in progress; otherwise
    // no later branch matches the name either and the call is dropped. The three failure calls
    // have no such condition. Names not listed here, such as alert, reach no client method, though
    // pump still returns them to the test. The colour and substrate chunk calls hand over a fixed
    // 0, whatever the page sent.
    if (n == "viewer_getProofDataReturned")
        DODizIdivaviv::wsGetProofDataReturned(a0);
    else if (n == "webservice_getServerVersion")
        DODizIdivaviv::serverVersionReturned(a0);
    else if (n == "widget_getHostURLReturn")
        DODizIdivaviv::setHostURL(a0);
    else if (n == "webservice_setLoggedInUsername")
        DODizIdivaviv::setLoggedInUsername(a0);
    else if (n == "webservice_setLoggedInUserCompany")
        DODizIdivaviv::setLoggedInUserCompany(toInt(a0));
    else if (n == "webservice_setServerAdministrator")
        DODizIdivaviv::setServerAdministrator(a0 == "true");
    else if (n == "webservice_setCompanyAdministrator")
        DODizIdivaviv::setCompanyAdministrator(a0 == "true");
    else if (n == "webservice_serverPrefsReceived")
        DODizIdivaviv::wsUpdateServerInjectPhase(a0, true);
    else if (n == "viewer_profileIDReturned" && DODizIdivaviv::mProfileUpload.inProgress)
        DODizIdivaviv::wsGetProfileIDFromMD5Returned(toInt(a0));
    else if (n == "viewer_profileIDCreated" && DODizIdivaviv::mProfileUpload.inProgress)
        DODizIdivaviv::wsAddProfileRecordReturned(toInt(a0));
    else if (n == "viewer_profileChunkUploaded" && DODizIdivaviv::mProfileUpload.inProgress)
        DODizIdivaviv::wsProfileChunkUploadedToServer(toInt(a0));
    else if (n == "viewer_colorFileChunkUploaded" && DODizIdivaviv::mColorUpload.inProgress)
        DODizIdivaviv::wsColorFileChunkUploadedToServer(0);
    else if (n == "viewer_colorFileUploadCompleted" && DODizIdivaviv::mColorUpload.inProgress)
        DODizIdivaviv::wsColorFileUploadedToServer();
    else if (n == "viewer_substrateFileChunkUploaded" && DODizIdivaviv::mSubstrateUpload.inProgress)
        DODizIdivaviv::wsSubstrateFileChunkUploadedToServer(0);
    else if (n == "viewer_substrateFileUploadCompleted" && DODizIdivaviv::mSubstrateUpload.inProgress)
        DODizIdivaviv::wsSubstrateFileUploadedToServer();
    else if (n == "viewer_profileUploadFailed")
        DODizIdivaviv::wsProfileUploadFailed();
    else if (n == "viewer_colorFileUploadFailed")
        DODizIdivaviv::wsColorFileUploadFailed();
    else if (n == "viewer_substrateFileUploadFailed")
        DODizIdivaviv::wsSubstrateFileUploadFailed();
}

size_t answersExpected(const std::string& program)
{
    // One answer is counted however many of these names a program holds, since a request ends in
    // either its success or its failure branch. More page calls can still arrive than are counted:
    // a refused colour chunk brings an alert and viewer_colorFileUploadFailed.
    if (program.find("_success(") != std::string::npos || program.find("_failure(") != std::string::npos ||
        program.find("widget_getHostURLReturn") != std::string::npos)
        return 1;
    return 0;
}

// Count of occurrences of a text.
size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    // The search resumes one character after each hit, so overlapping hits count too: "aa" is
    // found twice in "aaa". Callers include the JSON quotes in the searched name, so a longer
    // operation name that merely contains it is not counted.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Gives each test its own server and its own recording instance, and plays the native side of the
// bridge between them. The usual course is to call a client method, let pump carry programs and
// answers back and forth until the client falls silent, then check heard, the returned calls and
// the server's record.
struct ServerFixture : ::testing::Test {
    void SetUp() override
    {
        if (!nodeAvailable())
            LUMIVANE_SKIP_UNLESS_CI() << "Node.js is not installed";
        server = std::make_unique<ProofServer>();
        if (!server->available())
            LUMIVANE_SKIP_UNLESS_CI() << "the test proof server did not start";
        // The client keeps its state in static members such as mGetProofData and mProfileUpload,
        // which outlive a fixture. It is therefore reset before the test as well as after it, and
        // this test's instance becomes the one whose scripts pump reads.
        resetClient(instance);
        gHeard = &heard;
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even when SetUp ended early with a skip, so these steps must
        // also work when no instance was handed over and gHeard was not yet set.
        resetClient(nullptr);
        gHeard = nullptr;
    }

    // Runs every program the client composes in the page, one round at a time, and hands
    // the page's answers back, until no program is left. Each round's program count is kept.
    std::vector<BridgeCall> pump(std::chrono::milliseconds quiet = std::chrono::milliseconds(300))
    {
        std::vector<BridgeCall> all;
        // The limit of 60 rounds ends the loop even if the client answers each reply with a
        // further program, as a retry that did not stop would. In normal use the loop ends at the
        // wait below, when no new script comes within the quiet time.
        for (int round = 0; round < 60; ++round) {
            if (!instance->waitForScripts(done + 1, quiet))
                break;
            const std::vector<std::string> scripts = instance->scripts();
            // Takes only the scripts not run yet. With done at 2 and five scripts recorded, this
            // round runs numbers 2, 3 and 4 and done becomes 5. It must be moved before the
            // answers are routed, because routing can add scripts that belong to the next round.
            std::vector<std::string> programs(scripts.begin() + static_cast<long>(done), scripts.end());
            done = scripts.size();
            rounds.push_back(programs.size());
            size_t expect = 0;
            for (const auto& p : programs)
                expect += answersExpected(p);
            // The round's programs are run together and their answers come back as one list, so a
            // program composed by route waits for the next round. This is what lets the
            // linked-calls test read from rounds how many requests were outstanding at once.
            for (const BridgeCall& call : server->run(programs, expect)) {
                all.push_back(call);
                route(call);
            }
        }
        return all;
    }
    // Returns the server's record of web-service calls as JSON text. Tests search it as plain
    // text, and the position of a name in it gives the order in which the calls arrived. It grows
    // over the whole test unless /__test/reset is asked for.
    std::string wsCalls() const { return server->get("/__test/calls?kind=ws"); }
    // Makes the server answer the next calls of one operation with the given outcome; after that
    // many calls it answers normally again. The texts go into the JSON without escaping, so they
    // must hold no quotes or backslashes.
    void override(const std::string& op, const std::string& outcome, int times)
    {
        server->post("/__test/override",
                     "{\"op\":\"" + op + "\",\"outcome\":\"" + outcome + "\",\"times\":" + std::to_string(times) + "}");
    }
    // Writes each call as its name plus the first argument in parentheses, cut to 40 characters so
    // that long XML stays readable in a failure message. A call without arguments is its bare
    // name. A non-empty filter keeps the calls of exactly that name.
    static std::vector<std::string> names(const std::vector<BridgeCall>& calls, const std::string& only = "")
    {
        std::vector<std::string> out;
        for (const auto& c : calls)
            if (only.empty() || c.name == only)
                out.push_back(c.name + (c.args.empty() ? "" : "(" + c.args[0].substr(0, 40) + ")"));
        return out;
    }

    std::unique_ptr<ProofServer> server;
    std::shared_ptr<RecordingInstance> instance = std::make_shared<RecordingInstance>();
    // How many of the instance's scripts pump has already run, which is also the index of the
    // first one it has not.
    size_t done = 0;
    std::vector<size_t> rounds;
    Heard heard;
    TempDir dir;
};

} // namespace

TEST_F(ServerFixture, ProgramTextArrivesUnchanged)
{
    // A quoted value with a quote, a backslash, a line feed and a line separator.
    DODizIdivaviv::wsGetColorLABValue("colors", "Sample Spots", "Sample Red");
    // The literal is split after the last byte of the line separator because a hexadecimal escape
    // in C++ takes in as many hex digits as follow: the "e" of "end" would become part of it.
    DODizIdivaviv::wsGetColorLABValue("papers",
                                      "O'Neil\\lib\nline\xE2\x80\xA8"
                                      "end",
                                      "x");
    const auto calls = pump();
    // The two answers may come back in either order.
    ASSERT_EQ(calls.size(), 2u) << ::testing::PrintToString(names(calls));
    const BridgeCall& lab = calls[0].name == "alert" ? calls[1] : calls[0];
    const BridgeCall& alert = calls[0].name == "alert" ? calls[0] : calls[1];
    EXPECT_EQ(lab.name, "webservice_getColorLABValueCallback");
    EXPECT_EQ(lab.args, (std::vector<std::string>{"48.0|68.0|48.0", "colors"}));
    EXPECT_EQ(alert.name, "alert");
    EXPECT_EQ(alert.args, std::vector<std::string>{"S_APIGetColorLAB failed"});
    const std::string ws = wsCalls();
    EXPECT_NE(ws.find(R"("libraryPath": "O'Neil\\lib\nline\u2028end")"), std::string::npos) << ws;
    EXPECT_NE(ws.find(R"("securityTicket": "TEST-TICKET-0001")"), std::string::npos) << ws;
    EXPECT_NE(ws.find(R"("flag": true)"), std::string::npos) << ws;

    // With a stored ticket, that ticket is what the server receives.
    kxGetClientState().setSecurityTicket("STORED-'TICKET'");
    DODizIdivaviv::wsGetCompanies("profiles");
    const auto more = pump();
    ASSERT_EQ(more.size(), 1u);
    EXPECT_EQ(more[0].name, "webservice_getCompaniesCallback");
    EXPECT_EQ(more[0].args.at(1), "profiles");
    EXPECT_NE(more[0].args.at(0).find("<name>Sample Print Co</name>"), std::string::npos);
    EXPECT_NE(wsCalls().find(R"("securityTicket": "STORED-'TICKET'")"), std::string::npos);
}

TEST_F(ServerFixture, ProofFetchRetryRule)
{
    // Three failures, then the XML: no alert, the proof update is queued, the count resets.
    override("S_APIGetCompleteProofXMLString", "failure", 3);
    DODizIdivaviv::wsGetProofData(101, "~stopEverything()~updateProofCallback()");
    auto calls = pump();
    EXPECT_EQ(names(calls, "alert").size(), 0u);
    EXPECT_EQ(names(calls, "viewer_getProofDataReturned").size(), 4u);
    EXPECT_EQ(count(wsCalls(), "\"S_APIGetCompleteProofXMLString\""), 4u);
    ASSERT_EQ(instance->actions().size(), 1u);
    // With a start position of 0, rfind can match at the very beginning alone, so this tests a
    // prefix: the action text as given, followed by the opening of its argument.
    EXPECT_EQ(instance->actions()[0].first.rfind("~stopEverything()~updateProofCallback()(PD94bWwg", 0), 0u)
        << instance->actions()[0].first.substr(0, 80);
    EXPECT_EQ(DODizIdivaviv::mGetProofData.retryCount, 0);
    EXPECT_NE(DODizIdivaviv::mGetProofData.xml.find("<proofDescription>"), std::string::npos);

    // Five failures in a row: one alert, then no further request.
    server->get("/__test/reset");
    // Ten failures are more than the client will ask for, so it is the client's own limit that
    // ends the retries here and not a success from the server.
    override("S_APIGetCompleteProofXMLString", "failure", 10);
    DODizIdivaviv::wsGetProofData(101, "act");
    calls = pump();
    EXPECT_EQ(names(calls, "alert"), std::vector<std::string>{"alert(get proof data failed)"});
    // The first four failures each come back through viewer_getProofDataReturned and lead to
    // another request; the fifth ends in the alert instead. That makes four returns for five
    // requests, and the count of queued actions stays at the one from the first part.
    EXPECT_EQ(names(calls, "viewer_getProofDataReturned").size(), 4u);
    EXPECT_EQ(count(wsCalls(), "\"S_APIGetCompleteProofXMLString\""), 5u);
    EXPECT_EQ(instance->actions().size(), 1u);
}

TEST_F(ServerFixture, LinkedCallsInOrderWithOneOutstanding)
{
    DODizIdivaviv::sGetAsyncData = [](const std::shared_ptr<floatingWidget>&, bool) { ++gHeard->dataAsked; };
    server->post("/__test/config", "{\"server_admin\": true, \"company_admin\": false}");
    DODizIdivaviv::startLinkedCalls(std::make_shared<floatingWidget>("colors"));
    // pump stops at the first pause longer than its quiet time, so the chain is given 2 seconds in
    // place of 300 ms between one step and the next.
    const auto calls = pump(std::chrono::milliseconds(2000));
    std::vector<std::string> order;
    for (const auto& call : calls)
        order.push_back(call.name);
    EXPECT_EQ(order,
              (std::vector<std::string>{"widget_getHostURLReturn", "webservice_getServerVersion",
                                        "webservice_setLoggedInUsername", "webservice_setLoggedInUserCompany",
                                        "webservice_setServerAdministrator", "webservice_setCompanyAdministrator"}));
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[1].args.at(0), "Lumivane Test Proof Server 6.2.1 (build 7B123)");
    EXPECT_NE(calls[2].args.at(0).find("<username type=\"xsd:string\">pat</username>"), std::string::npos);
    // Every round carried one program: the next left only after the answer to the last.
    EXPECT_EQ(rounds, (std::vector<size_t>{1, 1, 1, 1, 1, 1}));
    const std::string ws = wsCalls();
    const size_t v = ws.find("\"version\""), u = ws.find("\"S_APIAuthenticateTicket\""),
                 c = ws.find("\"S_APIGetCompanyIdFromTicket\""), s = ws.find("\"S_IsValidServerAdminTicket\""),
                 a = ws.find("\"S_IsValidCompanyAdminTicket\"");
    // A name that is missing gives npos, the largest size_t. As the chain requires each position
    // to be below the next, checking that the last one is not npos proves all five were found.
    EXPECT_TRUE(v < u && u < c && c < s && s < a && a != std::string::npos) << ws;
    // Waits up to 2 seconds, 200 times 10 ms, for the request for data that follows the linked
    // calls. The check after it asks for exactly one.
    for (int i = 0; i < 200 && heard.dataAsked == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(heard.dataAsked, 1);
    lumivane_test::expectLinkedCallsRanForPat(server->url(), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

TEST_F(ServerFixture, ServerPreferencesUpdate)
{
    DODizIdivaviv::wsUpdateColorSortedList("papers", "3");
    const auto calls = pump();
    ASSERT_EQ(names(calls, "webservice_serverPrefsReceived").size(), 1u);
    const std::string ws = wsCalls();
    EXPECT_LT(ws.find("\"S_getServerPrefs\""), ws.find("\"S_updateServerPrefs\"")) << ws;
    // The server now holds the merged document.
    for (int i = 0; i < 50 && server->get("/__test/state").find("papers:3") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string state = server->get("/__test/state");
    EXPECT_NE(state.find("<colorSortMap>papers:3</colorSortMap>"), std::string::npos) << state.substr(0, 400);
    // The update reads the whole preferences document, changes the colour map and sends it back,
    // so an element it does not touch must still be there afterwards.
    EXPECT_NE(state.find("<signoffModel>"), std::string::npos);

    // Asked again with the same map, nothing changes and nothing is sent.
    server->get("/__test/reset");
    // The override helper has no field for a result, so this one is posted by hand. It makes the
    // next read return a document whose map already holds papers:3.
    server->post("/__test/override", "{\"op\":\"S_getServerPrefs\",\"outcome\":\"success\",\"res\":"
                                     "\"<xmlPrefs><colorSortMap>papers:3</colorSortMap></xmlPrefs>\",\"times\":1}");
    DODizIdivaviv::wsUpdateColorSortedList("papers", "3");
    pump();
    // There is nothing to poll for when the expected outcome is that no call comes, so a fixed
    // time is allowed for a wrongly sent update to arrive.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(wsCalls().find("S_updateServerPrefs"), std::string::npos);
}

TEST_F(ServerFixture, ProfileUploadInTwoChunksThenKnown)
{
    // At this length the profile needs two chunks, which gives the progress values 50 and 100 and
    // the chunk numbers 0 and 1 of a total of 2.
    const std::string content(2560001, 'p');
    const std::string path = dir.write("Uploaded Profile.icc", content).string();
    DODizIdivaviv::wsUploadProfile(path, onProfile, onProgress, nullptr, onFailure);
    pump();
    EXPECT_EQ(heard.progress, (std::vector<int>{50, 100}));
    ASSERT_EQ(heard.done, std::vector<std::string>{path});
    EXPECT_GT(heard.profileID, 2);
    std::string ws = wsCalls();
    EXPECT_EQ(count(ws, "\"S_APIUploadProfileChunkV6\""), 2u);
    EXPECT_NE(ws.find("\"current\": 0, \"total\": 2"), std::string::npos) << ws.substr(0, 300);
    EXPECT_NE(ws.find("\"current\": 1, \"total\": 2"), std::string::npos);
    EXPECT_NE(ws.find("\"profileName\": \"Uploaded Profile\""), std::string::npos);
    EXPECT_NE(ws.find("\"MD5Hex\": \"" + MiscServices::getMD5DigestFor(path, true) + "\""), std::string::npos);
    // The server put the two chunks together into the profile it now serves.
    const std::string served = (dir.path() / "served.icc").string();
    EXPECT_EQ(server->save(server->url() + "/Profiles/" + std::to_string(heard.profileID) + ".icc", served), 200);
    EXPECT_EQ(readFile(served), content);

    // The same profile again: the server knows it, no chunk is sent.
    const size_t lookups = count(ws, "\"S_APIGetProfileIDV6\""), records = count(ws, "\"S_APIAddProfileRecordV6\"");
    const int id = heard.profileID;
    heard = Heard{};
    DODizIdivaviv::wsUploadProfile(path, onProfile, onProgress, nullptr, onFailure);
    pump();
    EXPECT_EQ(heard.done, std::vector<std::string>{path});
    EXPECT_EQ(heard.profileID, id);
    EXPECT_TRUE(heard.progress.empty());
    ws = wsCalls();
    EXPECT_EQ(count(ws, "\"S_APIGetProfileIDV6\""), lookups + 1);
    EXPECT_EQ(count(ws, "\"S_APIUploadProfileChunkV6\""), 2u);
    EXPECT_EQ(count(ws, "\"S_APIAddProfileRecordV6\""), records);
}

TEST_F(ServerFixture, FailedUploadCallsReachTheWidget)
{
    const std::string path = dir.write("spots.xml", "<spots/>").string();
    // Set for a single call, so the later colour upload in this test meets the server's normal
    // answer and shows that a failure does not block the next upload.
    override("S_APIUploadColorFileChunk", "failure", 1);
    DODizIdivaviv::wsUploadColorFile(path, "Lib", false, onFile, onProgress, nullptr, onFailure);
    const auto calls = pump();
    EXPECT_EQ(names(calls),
              (std::vector<std::string>{"alert(color file upload failed)", "viewer_colorFileUploadFailed"}));
    EXPECT_EQ(heard.failed, std::vector<std::string>{path});
    EXPECT_FALSE(DODizIdivaviv::mColorUpload.inProgress);

    // A substrate whose import the server refuses.
    heard = Heard{};
    override("S_APIImportSubstrate", "failure", 1);
    DODizIdivaviv::wsUploadSubstrateFile(path, "Matte", 1, onFile, onProgress, nullptr, onFailure);
    pump();
    // Progress counts the chunks sent and the import is a later request. A refused import
    // therefore reports failure after progress has already reached 100.
    EXPECT_EQ(heard.progress, std::vector<int>{100});
    EXPECT_EQ(heard.failed, std::vector<std::string>{path});
    EXPECT_TRUE(heard.done.empty());

    // And a colour library that goes through.
    heard = Heard{};
    DODizIdivaviv::wsUploadColorFile(path, "Lib", true, onFile, onProgress, nullptr, onFailure);
    pump();
    EXPECT_EQ(heard.done, std::vector<std::string>{path});
    EXPECT_TRUE(heard.failed.empty());
}

TEST_F(ServerFixture, EmailWithRecipientsAndSubjectKeepsPageGlobals)
{
    DODizIdivaviv::wsSendEmail("ann;bob;pat", 101, 2001, "Proof \"ready\"", "Line 1\nLine 2");
    const std::vector<std::string> programs = instance->scripts();
    ASSERT_EQ(programs.size(), 1u);
    // Runs the program directly with two globals set in the page first, and their values
    // afterwards come back as calls named global:. A program that assigned either name without a
    // scope of its own would show its value here instead of the page's. No answer is expected from
    // this program.
    const auto calls = server->run(programs, 0, {{"recipients", "page own"}, {"users", "page users"}});
    EXPECT_EQ(names(calls), (std::vector<std::string>{"global:recipients(page own)", "global:users(page users)"}));
    std::string ws;
    // As no answer marks the end of the request, the record is polled for up to 50 times 20 ms,
    // about a second.
    for (int i = 0; i < 50 && ws.find("S_APISendArbitraryEmailEx") == std::string::npos; ++i) {
        ws = wsCalls();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_NE(ws.find(R"("recipients": ["ann", "bob", "pat"])"), std::string::npos) << ws;
    EXPECT_NE(ws.find(R"("subject": "Proof \"ready\"")"), std::string::npos) << ws;
    EXPECT_NE(ws.find(R"("emailContents": "Line 1<br>Line 2")"), std::string::npos) << ws;
    EXPECT_NE(ws.find(R"("inProofID": 101, "inProofImageID": 2001)"), std::string::npos) << ws;
}

// Downloads fetched from the server as the browser fetches them, then handed back by id.
TEST_F(ServerFixture, DownloadRegistryWithServerFiles)
{
    // Being static, the list can be used in the callback below without a capture. It is cleared
    // because its content would otherwise remain if the test were repeated in the same process.
    static std::vector<std::pair<std::string, std::string>> starts;
    starts.clear();
    qorBrowserDownloadObject::sStartDownloadCallback = [](const std::string& id, const std::string& url) {
        starts.emplace_back(id, url);
        return true;
    };
    auto files = std::make_shared<fileDownloader>();
    files->family = "renderer";
    files->tilesFolder = (dir.path() / "tiles").string();
    files->tileBaseURL = server->url() + "/ProofImages/101/sample_cmyk.tiles";
    files->placeholderFolder = (dir.path() / "placeholder").string();
    fs::create_directories(files->placeholderFolder);
    dir.write("placeholder/missing_tile.tif", "PLACEHOLDER");

    const std::string good = files->tilesFolder + "/TIF/L99_Q0_Y00000_X00000.tif";
    const std::string missing = files->tilesFolder + "/TIF/L7_Q0_Y99999_X99999.tif";
    files->appendTileToDownload(good);
    files->appendTileToDownload(missing);
    files->appendTileToDownload(good); // in flight already
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(files->countTilesDownloading(), 2u);
    for (const auto& [id, url] : starts) {
        const std::string reply = (dir.path() / ("reply" + id)).string();
        // The test plays the browser: whatever the server answers is saved to a file, including
        // the body of a 404. Telling a tile from an error page is left to streamDownloadAsFile.
        server->save(url, reply);
        qorBrowserDownloadObject* object = downloader().findObjectById(id);
        ASSERT_NE(object, nullptr);
        ASSERT_EQ(object->family, "renderer");
        files->streamDownloadAsFile(*object, url, reply);
        // Handing over the file does not take the object out of the registry, so the caller
        // removes it. The final count of 0 depends on this step.
        downloader().removeObject(object);
    }
    EXPECT_EQ(files->countTilesDownloading(), 0u);
    EXPECT_EQ(readFile(good).substr(0, 2), "II"); // a TIFF from the server
    EXPECT_EQ(readFile(missing), "PLACEHOLDER");  // the server's 404 page became the placeholder
    EXPECT_EQ(downloader().count(), 0u);
    // The callback is a static member, so it would stay installed for the tests that follow.
    qorBrowserDownloadObject::sStartDownloadCallback = nullptr;
}
