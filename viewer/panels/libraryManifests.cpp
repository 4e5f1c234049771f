// The chains that copy the proof server's library manifests (spot colours, papers,
// substrates) into the server folder, one file at a time: each step fetches its manifest
// when the local copy is missing and then runs its follow-up action, the next step or the
// building of that kind's lists. A failed download goes on all the same, the manifest
// counting as empty, so that one missing list never keeps the others from being offered.
// The company manifests are kept per company (server/libraryPaths.h).
#include "viewer/core/qorViewer.h"

#include "foundation/qorPathFormat.h"
#include "server/downloadHandler.h"
#include "server/libraryPaths.h"
#include "server/qorViewerParams.h"
#include "viewer/core/qorImg.h"
#include "viewer/panels/qorChannelsPanel.h"

#include <filesystem>

namespace {

enum class Kind { spots, papers, substrates };

struct Step {
    Kind kind;
    bool company;
    std::string urlPath;   // after the base URL; the company folder goes before it
    std::string localPath; // after the kind's folder; the company key goes before it
    std::string followUp;
};

// The end of a chain when there is no company list to fetch.
void endOfChain(qorViewer& viewer, Kind kind)
{
    switch (kind) {
    case Kind::spots:
        if (auto panel = viewer.getChannelsPanel())
            panel->createPantoneLibObjects(0);
        viewer.enableChannelsPanelDone(false);
        break;
    case Kind::papers:
        if (viewer.getInfoPanel())
            viewer.addDelayedAction("gatherPaperDefinitions()");
        break;
    case Kind::substrates:
        if (viewer.getInfoPanel())
            viewer.addDelayedAction("gatherSubstrateDefinitionsAndDownloadDefaultPapers()");
        break;
    }
}

void runStep(qorViewer& viewer, const Step& step)
{
    auto img = viewer.selectedImg();
    auto params = viewer.mViewerParams;
    if (!img || !params || params->serverCacheFolder.empty())
        return;
    const std::string kindFolder = step.kind == Kind::substrates ? "Substrates" : "Spots";
    std::error_code error;
    std::filesystem::create_directories(params->serverCacheFolder + kindFolder, error);
    const bool companies = params->supportsCompanies;
    const std::string& id = params->companyId;
    std::string url = step.urlPath;
    std::string local = params->serverCacheFolder + kindFolder + "/" + step.localPath;
    if (step.company) {
        if (companies && !hasCompanyLibrary(companies, id)) {
            endOfChain(viewer, step.kind);
            return;
        }
        url = "/" + kindFolder + "/" + libraryCompanyFolder(companies, id) + step.urlPath;
        local = companyManifestLocalPath(params->serverCacheFolder, kindFolder, companies, id, step.localPath);
    }
    const auto owner = std::static_pointer_cast<fileDownloader>(img);
    if (checkSpecialFileDownload(owner, viewer.getBaseURL() + url, local, step.followUp, false))
        img->keepActionAfterFailure(local);
}

} // namespace

void qorViewer::downloadObsoleteSpotsManifest()
{
    runStep(*this, {Kind::spots, false, "/Spots/manifest_obsolete.xml", "obsoleteSpotsManifest.xml",
                    "downloadDefaultSpotsManifest()"});
}

void qorViewer::downloadDefaultSpotsManifest()
{
    runStep(*this, {Kind::spots, false, "/Spots/manifest_default.xml", "defaultSpotsManifest.xml",
                    "downloadCompanySpotsManifest()"});
}

void qorViewer::downloadCompanySpotsManifest()
{
    runStep(*this, {Kind::spots, true, "manifest.xml", "spotsManifest.xml", "createPantoneLibObjects()"});
}

void qorViewer::downloadObsoletePapersManifest()
{
    runStep(*this, {Kind::papers, false, "/Spots/paper_manifest_obsolete.xml", "obsoletePapersManifest.xml",
                    "downloadDefaultPapersManifest()"});
}

void qorViewer::downloadDefaultPapersManifest()
{
    runStep(*this, {Kind::papers, false, "/Spots/paper_manifest_default.xml", "defaultPapersManifest.xml",
                    "downloadCompanyPapersManifest()"});
}

void qorViewer::downloadCompanyPapersManifest()
{
    runStep(*this, {Kind::papers, true, "paper_manifest.xml", "papersManifest.xml", "gatherPaperDefinitions()"});
}

void qorViewer::downloadDefaultSubstratesManifest()
{
    runStep(*this, {Kind::substrates, false, "/Substrates/0/manifest.xml", "0/manifest.xml",
                    "downloadCompanySubstratesManifest()"});
}

void qorViewer::downloadCompanySubstratesManifest()
{
    runStep(*this, {Kind::substrates, true, "manifest.xml", "manifest.xml",
                    "gatherSubstrateDefinitionsAndDownloadDefaultPapers()"});
}
