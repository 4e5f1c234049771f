// Clearing an image's cache so that it is fetched or rebuilt afresh: everything of the image
// ("Clear Current Image Cache", or after the spot colours changed with the tiles kept), or
// only its rendered results. The location is server text: nothing is deleted outside the
// proof's cache folder.
#include "foundation/ApplicationServices.h"
#include "foundation/MiscServices.h"
#include "qor_tile/TileRenderer.h"
#include "server/qorProofImage.h"
#include "server/qorViewerParams.h"
#include "viewer/core/qorViewer.h"
#include "viewer/core/qorObjectView.h"
#include "viewer/core/cacheLocation.h"
#include "viewer/core/qorImg.h"

#include <cstdio>
#include <initializer_list>
#include <unistd.h>
#include <vector>

namespace {

// Unlinks the entries of a folder whose extension is exactly one of these (case as written);
// sub-folders and other files stay.
void deleteFilesWithExtensions(const std::string& folder, std::initializer_list<const char*> extensions)
{
    if (folder.empty())
        return;
    for (const auto& entry : MiscServices::getEntriesForDirectoryAtPath(folder, nullptr, false)) {
        const auto name = entry.find("filename");
        if (name == entry.end())
            continue;
        const auto dir = entry.find("isDir");
        if (dir != entry.end() && dir->second == "true")
            continue;
        const std::string& file = name->second;
        const size_t dot = file.rfind('.');
        if (dot == std::string::npos)
            continue;
        const std::string extension = file.substr(dot);
        for (const char* wanted : extensions)
            if (extension == wanted) {
                ::unlink((folder + "/" + file).c_str());
                break;
            }
    }
}

} // namespace

void qorViewer::clearImageCache(const std::string& imageLocation, bool keepTiles)
{
    std::fprintf(stderr, "clear image cache:%s\n", imageLocation.c_str());
    if (!keepTiles)
        deleteSomeCachedFilesAtStartup();
    closeContextMenu();
    const std::string cache = mViewerParams ? mViewerParams->serverCacheFolder : std::string();
    if (imageLocation.empty() || cache.empty())
        return;
    // A location that leads out of the cache folder (a ".." step, a symbolic link) clears
    // nothing at all.
    if (!staysBelow(cache, imageLocation)) {
        std::fprintf(stderr, "clear image cache refused for:%s\n", imageLocation.c_str());
        return;
    }
    if (!keepTiles)
        for (const char* folder : {"TIF/", "TIF_cmyk/"}) {
            const std::string path = cache + imageLocation + "/" + folder;
            // Each folder is checked itself: a link in place of the folder is not followed.
            if (!staysBelow(cache, imageLocation + "/" + folder))
                continue;
            std::fprintf(stderr, "deleteFolderAtPath:%s\n", path.c_str());
            ApplicationServices::deleteFolderAtPath(path);
        }
    clearImageOptimizedCache(imageLocation);
    if (auto img = selectedImg()) {
        // The files it fetched before are fetched again where they are gone.
        img->clearFilesToDownload();
        // A downloaded image keeps its tiles and rendered tiles in its own folders below
        // the user's cache, beside its files: those of the image cleared go too.
        if (mCurrentProofImage && mCurrentProofImage->imageLocation == imageLocation) {
            std::vector<std::string> folders = {img->localFolder() + "/rendered"};
            if (!keepTiles && !img->localBaseFolder().empty())
                for (const char* tiles : {"/TIF", "/TIF_cmyk"})
                    folders.push_back(img->localBaseFolder() + tiles);
            for (const std::string& folder : folders)
                if (folder.size() > std::string("/rendered").size()) {
                    std::fprintf(stderr, "deleteFolderAtPath:%s\n", folder.c_str());
                    ApplicationServices::deleteFolderAtPath(folder);
                }
        }
        deleteFilesWithExtensions(img->localFolder(), {".xml", ".CIE", ".jpg", ".tif"});
        if (img->mObjectView && !img->mObjectView->mLayerFolder.empty())
            deleteFilesWithExtensions(img->mObjectView->mLayerFolder, {".tif"});
        if (TileRenderer* renderer = img->getRenderer())
            renderer->deleteProfileCache();
        img->resetProfiles();
        if (mCurrentProofImage && !mCurrentProofImage->substrateURL.empty())
            img->setSubstrate(mCurrentProofImage->substrateName, mCurrentProofImage->substrateURL, false);
        img->checkStartAutoGLTilesCaching();
    }
    afterDeletedImageCache();
}

void qorViewer::clearImageCacheOnlyRendered(const std::string& imageLocation)
{
    clearImageOptimizedCache(imageLocation);
    if (auto img = selectedImg())
        if (TileRenderer* renderer = img->getRenderer())
            renderer->deleteAllCaches();
}
