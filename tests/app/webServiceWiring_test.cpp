// The proof-server client behind the shell's links: page answers dispatched by the bridge
// reach the client, its programs reach the page through the viewer runtime host, and
// finished downloads come back to the downloader that asked.
#include "app/coreFunctions.h"
#include "app/kxNativeDispatch.h"
#include "app/kxShellLinks.h"
#include "app/kxShellLinksWiring.h"
#include "app/qorViewerInstance.h"
#include "dispatchFakes.h"
#include "server/DODizIdivaviv.h"
#include "server/downloadHandler.h"
#include "support/testSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using dispatch_test::dispatch;

namespace {

std::vector<std::string> gPrograms;
std::vector<std::pair<std::string, std::string>> gDownloads;

class WebServiceWiring : public ::testing::Test {
protected:
    WebServiceWiring()
    {
        dir.pointFolders({"LUMIVANE_SHARED_DIR", "XDG_DATA_HOME"});
        gPrograms.clear();
        gDownloads.clear();
        qorViewerInstance::sCallJavascriptV6Callback = [](const std::string& script) {
            gPrograms.push_back(script);
            return true;
        };
        qorViewerInstance::sBrowserDownloadByIdCallback = [](const std::string& id, const std::string& url) {
            gDownloads.emplace_back(id, url);
        };
        kxInstallShellLinks();
        kxGetClientState().reset();
    }
    ~WebServiceWiring() override
    {
        kxResetLinks();
        qorViewerInstance::sCallJavascriptV6Callback = nullptr;
        qorViewerInstance::sBrowserDownloadByIdCallback = nullptr;
        lumivane_test::unsetFolders({"LUMIVANE_SHARED_DIR", "XDG_DATA_HOME"});
    }
    lumivane_test::TempDir dir;
};

} // namespace

TEST_F(WebServiceWiring, PageAnswersReachTheClientAndItsProgramsThePage)
{
    EXPECT_TRUE(dispatch("webservice_getServerVersion", {std::string("Server 6.2.1 (build 7B123)")}));
    EXPECT_EQ(DODizIdivaviv::mServerVersion, "7B123");
    EXPECT_EQ(qorViewerInstance::sServerVersion, "7B123");

    // A widget asked for with the session's ticket: the page loads the description first.
    EXPECT_TRUE(dispatch("viewer_openWidget", {std::string("profiles"), std::string("TICKET-7")}));
    ASSERT_FALSE(gPrograms.empty());
    EXPECT_EQ(gPrograms.back(), "loadWSDLFile(window.webservice_loadWSDLReturned)");
    DODizIdivaviv::wsGetProofData(101, "act");
    EXPECT_NE(gPrograms.back().find("proxy.S_APIGetCompleteProofXMLString({inProofID:'101',securityTicket:'TICKET-7'}"),
              std::string::npos)
        << gPrograms.back();
    EXPECT_TRUE(dispatch("viewer_getProofDataReturned", {std::string("<proof/>")}));
    EXPECT_EQ(DODizIdivaviv::mGetProofData.xml, "<proof/>");
}

TEST_F(WebServiceWiring, FinishedDownloadsGoBackToTheirDownloader)
{
    auto files = std::make_shared<fileDownloader>();
    files->family = "renderer";
    files->plainFileFolder = (dir.path() / "files").string();
    files->appendFileToDownload("https://proof.example/Spots/manifest.xml");
    ASSERT_EQ(gDownloads.size(), 1u);
    const std::string reply = dir.write("reply.tmp", "<manifest/>").string();
    streamAsFile(gDownloads[0].first.c_str(), "https://proof.example/Spots/manifest.xml", reply.c_str());
    EXPECT_EQ(lumivane_test::readFile(files->plainFileFolder + "/manifest.xml"), "<manifest/>");
    EXPECT_EQ(files->countTilesDownloading(), 0u);
    EXPECT_EQ(downloader().findObjectById(gDownloads[0].first), nullptr);
}

namespace {
std::vector<std::string> gFailures;
void recordFailure(const std::shared_ptr<floatingWidget>&, const std::string& path) { gFailures.push_back(path); }
} // namespace

TEST_F(WebServiceWiring, EachUploadFailureReportEndsOnlyItsOwnUpload)
{
    const struct {
        const char* name;
        uploadFile* own;
    } cases[] = {
        {"viewer_profileUploadFailed", &DODizIdivaviv::mProfileUpload},
        {"viewer_colorFileUploadFailed", &DODizIdivaviv::mColorUpload},
        {"viewer_substrateFileUploadFailed", &DODizIdivaviv::mSubstrateUpload},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gFailures.clear();
        for (const auto& each : cases) {
            each.own->inProgress = true;
            each.own->failureCallback = recordFailure;
            each.own->filePath = std::string("/uploads/") + each.name;
        }
        EXPECT_TRUE(dispatch(c.name));
        EXPECT_EQ(gFailures, std::vector<std::string>{std::string("/uploads/") + c.name});
        for (const auto& each : cases)
            EXPECT_EQ(each.own->inProgress, each.own != c.own) << each.name;
        // Reported again once the upload has ended: the widget is not told twice.
        EXPECT_TRUE(dispatch(c.name));
        EXPECT_EQ(gFailures.size(), 1u);
    }
    for (const auto& each : cases) {
        each.own->inProgress = false;
        each.own->failureCallback = nullptr;
    }
}
