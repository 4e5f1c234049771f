// The proof-server client on the real program path, against the local test proof server
// over HTTPS: its programs run in the session page through the shell's browser, the
// page's proxy carries them to the server, and the answers come back through the bridge
// and the native dispatch to the client and to the widget that asked.
#include "app/kxBridgeNative.h"
#include "app/kxBrowserCache.h"
#include "app/bridge/kxSessionServer.h"
#include "app/kxShellLinks.h"
#include "app/kxShellLinksWiring.h"
#include "app/qorQuitFlag.h"
#include "app/qorViewerInstance.h"
#include "app/shellFixtures.h"
#include "app/simple_app.h"
#include "app/simple_handler.h"
#include "foundation/Base64.h"
#include "foundation/OSXServices.h"
#include "foundation/myXmlDoc.h"
#include "platform/webkit/cefUrlRequest.h"
#include "qor_overdraw/qorLayerMaster.h"
#include "qor_overdraw/qorUIImage.h"
#include "server/layoutDownload.h"
#include "viewer/core/qorImagesLayout.h"
#include "server/DODizIdivaviv.h"
#include "server/kxClientState.h"
#include "support/testSupport.h"
#include "support/proofServerProcess.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <webkit2/webkit2.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using shell_test::pumpUntil;


namespace {

// Talks to the server's test endpoints with the server's CA; a GET of "/__test/calls"
// prints one line per call: name, arguments as sorted JSON, flag.
const char* const kTestClient = R"(
import json, ssl, sys, urllib.request
ca, method, url = sys.argv[1:4]
body = sys.argv[4].encode() if len(sys.argv) > 4 else None
request = urllib.request.Request(url, data=body, method=method, headers={"Content-Type": "application/json"})
text = urllib.request.urlopen(request, context=ssl.create_default_context(cafile=ca), timeout=10).read().decode()
if method == "GET" and "/__test/calls" in url:
    for call in json.loads(text):
        print(call["name"], json.dumps(call["args"], sort_keys=True), json.dumps(call.get("flag")), sep="|")
else:
    print(text)
)";

// The Python interpreter found on the search path, as the server's tests use it.
std::string python()
{
    gchar* found = g_find_program_in_path("python3");
    const std::string path = found ? found : "/usr/bin/python3";
    g_free(found);
    return path;
}

// The local test proof server on a free port with a private data folder.
class ProofServer {
public:
    explicit ProofServer(const fs::path& folder) : mFolder(folder)
    {
        fs::create_directories(folder / "data");
        const auto started = lumivane_test::startProofServer(
            {python(), (lumivane_test::testDataDir().parent_path() / "proofserver" / "server.py").string(), "--port",
             "0", "--data", (folder / "data").string()},
            folder, {"url", "ca", "ticket"}, 30s, lumivane_test::ShortPause{std::chrono::milliseconds(20)});
        mPid = started.pid;
        mInfo = started.ready;
    }
    ~ProofServer() { lumivane_test::stopProofServer(mPid); }
    bool ready() const { return mInfo.count("url") && mInfo.count("ca") && mInfo.count("ticket"); }
    std::string info(const std::string& key) const { return mInfo.count(key) ? mInfo.at(key) : std::string(); }
    std::string url() const { return info("url"); }
    std::string log() const { return shell_test::readText((mFolder / "server.log").string()); }
    // The certificate the server presents (made by the server's CA, next to it).
    std::string serverCertificate() const { return (fs::path(info("ca")).parent_path() / "server.pem").string(); }

    std::string get(const std::string& path) const
    {
        return lumivane_test::runProcess({python(), "-c", kTestClient, info("ca"), "GET", url() + path}).out;
    }
    std::string post(const std::string& path, const std::string& json) const
    {
        return lumivane_test::runProcess({python(), "-c", kTestClient, info("ca"), "POST", url() + path, json}).out;
    }
    // The recorded proxy operations, one "name|args|flag" line each.
    std::vector<std::string> wsCalls() const
    {
        std::vector<std::string> lines;
        std::istringstream in(get("/__test/calls?kind=ws"));
        for (std::string line; std::getline(in, line);)
            if (!line.empty())
                lines.push_back(line);
        return lines;
    }

private:
    fs::path mFolder;
    pid_t mPid = -1;
    std::map<std::string, std::string> mInfo;
};

lumivane_test::TempDir* gRoot = nullptr;
ProofServer* gServer = nullptr;
std::vector<std::string> gForwarded; // names of the bridge calls that reached the dispatch
std::vector<std::string> gAlerts;    // the page's alert texts, each dismissed at once

using shell_test::evaluate;
using shell_test::mainBrowser;
using shell_test::mainView;

// Stands in for the user who closes the alert box the program shows for the page's alert:
// the text is kept.
int onAlert(const std::string&, const std::string& message, const std::vector<std::string>&)
{
    gAlerts.push_back(message);
    return 0;
}

class SessionEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        gRoot = new lumivane_test::TempDir;
        shell_test::useTemporaryRoots(gRoot->path());
        gServer = new ProofServer(gRoot->path() / "proofserver");
        ASSERT_TRUE(gServer->ready()) << gServer->log();
        // The session page only loads here; no viewer starts from it.
        const std::string config = gServer->post("/__test/config", R"({"launch": "none"})");
        ASSERT_NE(config.find("\"launch\": \"none\""), std::string::npos) << config << gServer->log();

        ASSERT_TRUE(shell_test::startBrowser({"proofServerSession_display_test", true, true}));
        SimpleHandler::sForwardedCallObserver = [](CefRefPtr<CefBrowser>, CefRefPtr<CefProcessMessage> m) {
            gForwarded.push_back(m->GetName());
        };
        OSXServices::setAlertPresenter(&onAlert);

        // This server's certificate is trusted for its host in this browser only; checking
        // stays on for everything else.
        GError* error = nullptr;
        GTlsCertificate* certificate = g_tls_certificate_new_from_file(gServer->serverCertificate().c_str(), &error);
        ASSERT_TRUE(certificate) << (error ? error->message : "");
        webkit_web_context_allow_tls_certificate_for_host(webkit_web_view_get_context(mainView()), certificate,
                                                          "127.0.0.1");
        g_object_unref(certificate);

        kxSetSessionServer(gServer->url() + "/");
        const std::string page = gServer->url() +
                                 "/ZevozOdidir/directWithTicket.html?securityTicket=" + gServer->info("ticket") +
                                 "&proofID=" + gServer->info("proof_id");
        mainBrowser()->GetMainFrame()->LoadURL(page);
        ASSERT_TRUE(pumpUntil([&] { return shell_test::mainViewLoaded(page); }, 15s)) << page;
        ASSERT_TRUE(pumpUntil(
            [] {
                return evaluate("typeof window.proxy === 'object' && typeof window.viewer_profileUploadFailed === "
                                "'function' && typeof window.webservice_getServerVersion === 'function'") == "true";
            },
            10s))
            << evaluate("document.body.innerText");
    }
    void TearDown() override
    {
        SimpleHandler::sForwardedCallObserver = nullptr;
        kxSetSessionServer("");
        kxResetLinks();
        delete gServer;
        delete gRoot;
    }
};

const auto* const gEnv = ::testing::AddGlobalTestEnvironment(new SessionEnvironment);

class ProofServerSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gServer && gServer->ready());
        ASSERT_NE(gServer->post("/__test/reset", "{}").find("true"), std::string::npos) << gServer->log();
        gForwarded.clear();
        gAlerts.clear();
    }
};

// What the widget that asked for an upload learns.
std::vector<std::string> gWidgetEvents;
void uploaded(const std::shared_ptr<floatingWidget>&, const std::string& path, int id, const std::string&)
{
    gWidgetEvents.push_back("done:" + path + "|" + std::to_string(id));
}
void progress(const std::shared_ptr<floatingWidget>&, int percent)
{
    gWidgetEvents.push_back("progress:" + std::to_string(percent));
}
void failed(const std::shared_ptr<floatingWidget>&, const std::string& path)
{
    gWidgetEvents.push_back("failed:" + path);
}

bool contains(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

} // namespace

TEST_F(ProofServerSession, TheVersionCallReachesTheServerAndItsAnswerTheClient)
{
    DODizIdivaviv::mServerVersion = "00000";
    qorViewerInstance::sServerVersion.clear();
    DODizIdivaviv::wsGetServerVersion_linked();
    ASSERT_TRUE(pumpUntil([] { return DODizIdivaviv::mServerVersion != "00000"; }, 10s)) << gServer->log();
    // "Lumivane Test Proof Server 6.2.1 (build 7B123)" as the client keeps it.
    EXPECT_EQ(DODizIdivaviv::mServerVersion, "7B123");
    EXPECT_EQ(qorViewerInstance::sServerVersion, "7B123");
    EXPECT_TRUE(contains(gForwarded, "webservice_getServerVersion"));
    EXPECT_EQ(gServer->wsCalls(), (std::vector<std::string>{"version|{}|true"}));
}

TEST_F(ProofServerSession, AFailedProfileChunkReachesTheWidgetThatAsked)
{
    // The upload's answers go to the client only while a viewer instance exists, as
    // when a library widget is open.
    kxLinks().host->createViewerAndCalibratorInstances();
    ASSERT_TRUE(kxLinks().host->hasInstance());
    kxGetClientState().setSecurityTicket(gServer->info("ticket"));
    ASSERT_FALSE(
        gServer
            ->post("/__test/override",
                   R"({"op": "S_APIUploadProfileChunkV6", "outcome": "failure", "text": "disk full", "times": 1})")
            .empty());

    const std::string bytes = "acsp profile bytes \x01\x02\x03 that the server does not know yet";
    const std::string path = gRoot->write("Press Sheet.icc", bytes).string();
    gWidgetEvents.clear();
    DODizIdivaviv::wsUploadProfile(path, uploaded, progress, nullptr, failed);
    const std::string md5 = DODizIdivaviv::mProfileUpload.md5Hex;
    ASSERT_EQ(md5.size(), 32u);
    ASSERT_TRUE(pumpUntil([] { return !gWidgetEvents.empty(); }, 10s)) << gServer->log();
    EXPECT_EQ(gWidgetEvents, (std::vector<std::string>{"failed:" + path}));
    EXPECT_FALSE(DODizIdivaviv::mProfileUpload.inProgress);
    EXPECT_TRUE(pumpUntil([] { return !gAlerts.empty(); }, 10s));
    EXPECT_EQ(gAlerts, (std::vector<std::string>{"profile upload failed"}));
    EXPECT_EQ(gForwarded, (std::vector<std::string>{"viewer_profileIDReturned", "viewer_profileIDCreated",
                                                    "viewer_profileUploadFailed"}));

    // The three calls of the upload, with the arguments the client built.
    const auto calls = gServer->wsCalls();
    ASSERT_EQ(calls.size(), 3u) << ::testing::PrintToString(calls);
    EXPECT_EQ(calls[0], "S_APIGetProfileIDV6|{\"MD5Hex\": \"" + md5 + "\"}|true");
    EXPECT_EQ(calls[1], "S_APIAddProfileRecordV6|{\"MD5Hex\": \"" + md5 +
                            "\", \"profileName\": \"Press Sheet\", "
                            "\"securityTicket\": \"" +
                            gServer->info("ticket") + "\"}|true");
    const int profileID = DODizIdivaviv::mProfileUpload.profileID;
    EXPECT_GT(profileID, 0);
    EXPECT_EQ(calls[2], "S_APIUploadProfileChunkV6|{\"chunk64\": \"" + Base64::encode(bytes) +
                            "\", \"current\": 0, \"profileID\": \"" + std::to_string(profileID) +
                            "\", \"securityTicket\": \"" + gServer->info("ticket") + "\", \"total\": 1}|true");

    // A late failure report after the upload ended tells the widget nothing more.
    ASSERT_TRUE(kxExecuteJavaScriptRequest("window.viewer_profileUploadFailed();"));
    ASSERT_TRUE(pumpUntil([] { return gForwarded.size() == 4; }, 10s));
    EXPECT_EQ(gWidgetEvents.size(), 1u);
}

TEST_F(ProofServerSession, AnHttpPictureOfTheServerLandsInTheCacheUnderItsHostAndLoads)
{
    kxLinks().host->createViewerAndCalibratorInstances();
    ASSERT_TRUE(kxLinks().host->hasInstance());
    // The downloads' own requests trust the server's CA as the program is told to.
    kxTrustCertificateAuthorityForHost(gServer->info("ca"), "127.0.0.1");
    auto layout = std::make_shared<qorImagesLayout>(std::weak_ptr<qorViewerInstance>());
    auto master = std::make_shared<qorLayerMaster>(nullptr, nullptr);
    master->mOwnViewport.mViewport = {0, 0, 300, 400};
    master->setPlainActionCallback([](const std::string&, void*) {}, nullptr);
    master->mDownloadHook = &downloadFile4LayoutCallback;
    master->mDownloadHookOwner = layout;

    // The image folder's icon, as the thumbnail strip names it.
    const std::string folder = "ProofImages/101/sample_cmyk.tiles";
    auto image = std::make_shared<qorUIImage>(master, nullptr);
    image->mParentRectOverride = {0, 0, 300, 400};
    myXmlDoc doc("<image source='" + gServer->url() + "/" + folder + "/icon.jpg' width='150' height='100'/>");
    image->updateProperties(xmlDocGetRootElement(doc.mDoc));
    image->checkLoadImage();
    ASSERT_FALSE(image->mLocalFile.empty());
    ASSERT_TRUE(pumpUntil(
        [&] {
            image->checkLoadImage();
            return image->isImageLoaded();
        },
        20s))
        << image->mLocalFile << "\n"
        << gServer->log();

    // Cached under the server's host and port, with the server's bytes.
    const std::string hostPort = gServer->url().substr(gServer->url().find("://") + 3);
    std::string host = hostPort;
    std::replace(host.begin(), host.end(), ':', '_');
    EXPECT_NE(image->mLocalFile.find("/" + host + "/" + folder + "/icon.jpg"), std::string::npos) << image->mLocalFile;
    const fs::path served = gRoot->path() / "proofserver" / "data" / "root" / folder / "icon.jpg";
    ASSERT_TRUE(fs::exists(served)) << served;
    EXPECT_EQ(shell_test::readText(image->mLocalFile), shell_test::readText(served.string()));
    image->term();
    master->term();
}
