// What the thumbnail bar's suites share: a viewer on a proof server with no images yet, and
// the proof images of a file's pages as the proof's list gives them.
#pragma once

#include "viewerImagesFixture.h"

#include <cstdint>
#include <memory>
#include <string>

namespace viewertest {

// A viewer over a view of 800 × 1200 whose proof, on the server, has no images yet; null
// when none could be made.
inline std::shared_ptr<qorViewer> openViewerOnServer(const std::string& name,
                                                     std::shared_ptr<qorViewerInstance>& instance,
                                                     const std::string& server)
{
    auto viewer = openViewer(name, instance, {0, 0, 800, 1200});
    if (!viewer)
        return nullptr;
    viewer->mBaseURL = server;
    viewer->mViewerParams = std::make_shared<qorViewerParams>();
    viewer->mViewerParams->server = server;
    return viewer;
}

// The proof image `id` of a page of the file, in the folder, at the file's version.
inline std::shared_ptr<qorProofImage> pageImage(int32_t id, const char* name, const char* location, int32_t fileId,
                                                int32_t page, int32_t totalPages, int32_t folder, int32_t version)
{
    auto image = std::make_shared<qorProofImage>(nullptr);
    image->name = name;
    image->imageLocation = location;
    image->parentFileID = fileId;
    image->pageNumber = page;
    image->totalPages = totalPages;
    image->folderID = folder;
    image->parentFileVersion = version;
    image->proofImageID = id;
    return image;
}

// The proof server the bars' suites point their viewers at.
inline const std::string kThumbnailsServer = "https://proofs.example/srv/";

// A page of a proof file as the bars' suites list them: the file's name, its address below
// the server, ids, folder, version, whether it is a clone and its overall sign-off status.
struct PageRow {
    const char* name;
    const char* location;
    int32_t fileId, page, totalPages, folder, version;
    bool clone = false;
    const char* status = "In Review";
};

// The proof image `id` of the row's page.
inline std::shared_ptr<qorProofImage> pageImage(int32_t id, const PageRow& row)
{
    auto image = pageImage(id, row.name, row.location, row.fileId, row.page, row.totalPages, row.folder, row.version);
    image->isClone = row.clone;
    image->xmlSignoffStatus = std::string("<totalSignoffStatus status='") + row.status + "'/>";
    return image;
}

} // namespace viewertest
