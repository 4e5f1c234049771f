// The image item's downloads: the three request kinds handed to the browser, what each
// completion does, and the rewrites of the downloaded "ImageProperties.xml" between RGB
// and CMYK (with the first download kept as ".org").
#include "viewer/core/qorImagesLayout.h"
#include "viewer/core/qorImg.h"
#include "viewer/core/qorImgData.h"

#include "foundation/ApplicationServices.h"
#include "foundation/atomicFile.h"
#include "foundation/logz.h"
#include "foundation/qorPathFormat.h"
#include "Profiling/SpotList.h"
#include "qor_viewer/QORImageProvider.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

bool readText(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

bool writeText(const std::string& path, const std::string& text)
{
    return writeFileAtomically(path, text.data(), text.size());
}

std::string lastElement(const std::string& url)
{
    std::string name = url.substr(0, url.find('?'));
    const size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

logz& layoutLog()
{
    static logz log("qorIMagesLayout");
    return log;
}

// The completion of a layout download: handed to its item only while the item is still
// one of the layout's images. The check runs under the grid's image mutex; the delivery
// runs after it is released (the item stays alive through the shared pointer), since a
// completion may repaint or alert, which takes the layout's own locks.
bool deliverToImageItem(qorBrowserDownloadObject& object, const std::string& url, const std::string& downloadedPath,
                        bool received)
{
    std::shared_ptr<qorImagesLayout> layout = object.layout.lock();
    std::shared_ptr<qorImg> item = object.imageItem.lock();
    if (!layout || !item)
        return false;
    {
        qorMutexLocker hold(layout->mImagesMutex, false, "deliverToImageItem");
        if (!layout->isImgValid(item))
            return false;
    }
    const std::string kind = object.kind;
    std::string target = object.localPath;
    // A request that failed (no answer, a refusal, an error status) comes back with no file:
    // it ends as a download that brought nothing, never as an arrival.
    const bool nothing = !received || downloadedPath.empty() || !fileExists(downloadedPath);
    if (!received) // reported apart from the browser's answer: the layout ends the object itself
        downloader().removeObject(&object);
    if (nothing) {
        if (kind == "tile" && object.notKeptError != 0)
            item->tileArrivedNotKept(url, object.notKeptFolder, object.notKeptError);
        else if (kind == "tile")
            item->tileDownloaded(url, "", true, nullptr);
        else if (kind == "profile")
            item->profileDownloaded(url, "", true);
        else {
            item->fileNotDownloaded(url);
            // The object may be gone already: its local path was kept in target.
            if (!target.empty())
                item->fileNotDownloadedTo(target);
        }
        layout->setNeedsDisplay();
        return true;
    }
    if (kind == "tile")
        item->tileDownloaded(url, downloadedPath, true, nullptr);
    else if (kind == "profile")
        item->profileDownloaded(url, downloadedPath, true);
    else if (kind == "file")
        item->fileDownloaded(url, downloadedPath, target, true);
    // A set-up step waiting for this download goes on in the next frame.
    layout->setNeedsDisplay();
    return true;
}

// Layout downloads reach their items through this route from the first request on.
void installRoute() { gLayoutDownloadRoute = deliverToImageItem; }

// The file's text made over by `transform`; a file it leaves as it was is not written again.
void rewriteText(const std::string& path, std::string (*transform)(const std::string&))
{
    std::string text;
    if (!readText(path, text))
        return;
    const std::string rewritten = transform(text);
    if (rewritten != text)
        writeText(path, rewritten);
}

// A downloaded description of the image is kept with its slashes made underscores, as the
// rest of the item reads it; false, with the handler's complaint logged, when no file came.
bool keepDownloadedDescription(const std::string& path, const char* missingComplaint)
{
    if (!fileExists(path)) {
        layoutLog().printfRed("%s %s\n", missingComplaint, path.c_str());
        return false;
    }
    rewriteText(path, &slashesToUnderscores);
    return true;
}

// The item's tiles are read from `folder` in the colour space of the channels named; its
// provider, when it has one, is told so, and drops the tiles it fetched when asked to.
void readTilesAs(qorImg& img, const char* folder, const std::vector<std::string>& names, bool cmyk, bool clearTiles)
{
    img.mTIFFFolderName = folder;
    if (!img.mProvider)
        return;
    if (clearTiles) {
        img.clearFilesToDownload();
        img.clearTIFFFolder();
    }
    img.mProvider->setHasCMYKData(cmyk);
    img.mProvider->setSpp(static_cast<int32_t>(names.size()));
    img.mProvider->setChannelNames(names);
    img.mProvider->setTIFFFolderName(folder);
    img.viewSetChannelNames(names);
}

} // namespace

// ---- requests ----------------------------------------------------------------------------

namespace {

void startItemDownload(qorImg& item, const std::string& kind, const std::string& url,
                       const std::string& localPath = std::string())
{
    installRoute();
    const std::weak_ptr<qorImg> self = std::static_pointer_cast<qorImg>(item.weak_from_this().lock());
    auto object = std::make_unique<qorBrowserDownloadObject>(
        kind, self, std::weak_ptr<qorImagesLayout>(item.getParentLayout()), url, localPath);
    object->family = item.family;
    startDownload(std::move(object));
}

} // namespace

void qorImg::appendTileToDownload(const std::string& localTilePath)
{
    if (isPending(localTilePath))
        return;
    switch (mTileRetries.ask(localTilePath, sClock())) {
    case downloadRetries::Answer::request: break;
    case downloadRetries::Answer::gaveUp: tileGaveUp(localTilePath); return;
    case downloadRetries::Answer::wait:
    case downloadRetries::Answer::failed: return;
    }
    if (!addPending(localTilePath))
        return;
    // Tiles always come from the server's "/TIF" folder, whatever the local folder is.
    startItemDownload(*this, "tile", baseURL + "/TIF" + "/" + qorFileInfo(localTilePath).fileName());
}

void qorImg::appendFileToDownload(const std::string& url)
{
    if (!addPending(plainFileFolder + "/" + qorFileInfo(url).fileName()))
        return;
    startItemDownload(*this, "file", url);
}

void qorImg::appendProfileToDownload(const std::string& url)
{
    if (!addPending(url))
        return;
    startItemDownload(*this, "profile", url);
}

bool qorImg::requestFileTo(const std::string& url, const std::string& localPath)
{
    if (!addPending(localPath))
        return false;
    startItemDownload(*this, "file", url, localPath);
    return true;
}

// ---- completions -------------------------------------------------------------------------

bool qorImg::tileDownloaded(const std::string& url, const std::string& downloadedPath, bool accept,
                            std::string* targetOut)
{
    std::string stored;
    // What the server sent, if anything: an error page is no tile.
    const bool delivered = !downloadedPath.empty() && fileExists(downloadedPath) &&
                           !ApplicationServices::is404ErrorFile(downloadedPath.c_str());
    const bool answer = fileDownloader::tileDownloaded(url, downloadedPath, accept, &stored);
    if (targetOut)
        *targetOut = stored;
    if (const int error = accept ? lastTileStoreError() : 0; error != 0) {
        tileNotKept(stored, std::filesystem::path(stored).parent_path().string(), error);
    } else if (accept) {
        mTilesNotKept.erase(stored);
        if (delivered)
            mTilesNotKeptShown = false;
        if (delivered && mScanColorSpace == 2 && (mSourceColorSpace == 4 || mSourceColorSpace == 5))
            convertRGBTileCMYK(stored);
    }
    if (const size_t back = mTileRetries.outcome(stored, delivered, sClock()); back > 0 || delivered) {
        if (back > 0)
            layoutLog().printf("the proof server answers again: %zu missing tiles of %s are loaded again\n", back,
                               imageNameForMessages().c_str());
        mServerSilenceShown = false;
    }
    if (auto layout = getParentLayout())
        layout->setNeedsDisplay();
    return answer;
}

void qorImg::tileArrivedNotKept(const std::string& url, const std::string& folder, int error)
{
    std::string stored;
    fileDownloader::tileDownloaded(url, "", true, &stored);
    // The server answered: tiles that failed for want of an answer get their attempts back,
    // and this one is asked for again like an unreadable one.
    if (mTileRetries.outcome(stored, true, sClock()) > 0)
        mServerSilenceShown = false;
    tileNotKept(stored, folder, error);
    if (auto layout = getParentLayout())
        layout->setNeedsDisplay();
}

bool qorImg::isTileFailed(const std::string& localTilePath) const { return mTileRetries.hasFailed(localTilePath); }

std::string qorImg::serverSilentMessage(const std::string& imageName)
{
    return "The proof server does not answer.\nParts of " + imageName +
           " are shown as missing\nuntil it answers again.";
}

std::string qorImg::tilesNotKeptMessage(const std::string& imageName, const std::string& folder, int error)
{
    // A file size limit is a full disk as far as the user can act on it.
    const bool full = error == ENOSPC || error == EDQUOT || error == EFBIG;
    return std::string(full ? "The disk is full: tiles of " : "Tiles of ") + imageName + " cannot be kept in\n" +
           folder + " (" + std::strerror(error) + ").\nThey are shown as missing" +
           (full ? " until there is room." : ".");
}

// A tile that came but could not be kept: the user is told once, with the folder and the
// cause, until a tile is kept again; the tile is asked for again like an unreadable one.
void qorImg::tileNotKept(const std::string& localTilePath, const std::string& folder, int error)
{
    mTilesNotKept.insert(localTilePath);
    layoutLog().printf("tile %s of %s could not be kept in %s: %s\n", qorFileInfo(localTilePath).fileName().c_str(),
                       imageNameForMessages().c_str(), folder.c_str(), std::strerror(error));
    if (mTilesNotKeptShown)
        return;
    mTilesNotKeptShown = true;
    alertDownloadProblem(tilesNotKeptMessage(imageNameForMessages(), folder, error));
}

void qorImg::alertDownloadProblem(const std::string& message)
{
    std::string line = message;
    std::replace(line.begin(), line.end(), '\n', ' ');
    layoutLog().printf("%s\n", line.c_str());
    layoutLog().log("%s\n", line.c_str());
    if (auto layout = getParentLayout())
        layout->createOKAlert(message, "Lumivane", 520, 120, -1, -1, "OK", "");
}

std::string qorImg::imageNameForMessages() const
{
    for (std::string address : {tileBaseURL, baseURL}) {
        while (!address.empty() && address.back() == '/')
            address.pop_back();
        if (const std::string name = lastElement(address); !name.empty())
            return "\"" + name + "\"";
    }
    return "the image";
}

// A tile that has just counted as failed: drawn as missing from the next frame on. The
// user learns of it: a line for a tile that came unreadable, an alert when the server
// does not answer (once until it answers again).
void qorImg::tileGaveUp(const std::string& localTilePath)
{
    const std::string name = imageNameForMessages();
    const int attempts = mTileRetries.limits().attempts;
    if (mTilesNotKept.count(localTilePath) != 0) {
        // Told already when it could not be kept; the line names that cause, not the file.
        layoutLog().printf("tile %s of %s could not be kept after %d downloads: it is shown as missing\n",
                           qorFileInfo(localTilePath).fileName().c_str(), name.c_str(), attempts);
    } else if (mTileRetries.failure(localTilePath) == downloadRetries::Failure::unreadable) {
        layoutLog().printf("tile %s of %s could not be read after %d downloads: it is shown as missing\n",
                           qorFileInfo(localTilePath).fileName().c_str(), name.c_str(), attempts);
        layoutLog().log("tile %s of %s could not be read after %d downloads: it is shown as missing\n",
                        qorFileInfo(localTilePath).fileName().c_str(), name.c_str(), attempts);
    } else if (!mServerSilenceShown) {
        mServerSilenceShown = true;
        alertDownloadProblem(serverSilentMessage(name));
    }
    if (auto layout = getParentLayout())
        layout->setNeedsDisplay();
}

bool qorImg::profileDownloaded(const std::string& url, const std::string& downloadedPath, bool accept)
{
    const bool answer = fileDownloader::profileDownloaded(url, downloadedPath, accept);
    if (!answer && accept)
        mProfilesMissingOnServer.push_back(url);
    if (!answer && !mMissingProfileAlertShown) {
        if (auto layout = getParentLayout()) {
            mMissingProfileAlertShown = true;
            layout->createOKAlert("Source profile " + qorFileInfo(url).fileName() +
                                      " is missing on the server.\nClear your cache or contact your administrator "
                                      "if the problem persists.",
                                  "Lumivane", 280, 140, -1, -1, "OK", "");
        }
    }
    mWaitingProfile = false;
    mProfileChanged = true;
    mRestartSetup = false;
    return answer;
}

bool qorImg::fileDownloaded(const std::string& url, const std::string& downloadedPath, std::string& target, bool accept)
{
    const bool answer = fileDownloader::fileDownloaded(url, downloadedPath, target, accept);
    const std::string name = lastElement(url);
    if (nocaseCompare(name, "ImageProperties.xml")) {
        imagePropertiesDownloaded(target);
    } else if (nocaseCompare(name, "SpotDefinitions.CIE")) {
        spotDefinitionsDownloaded(target);
    } else if (!processFileActionOnDownload(target)) {
        if (auto layout = getParentLayout())
            layout->setNeedsDisplay();
    }
    return answer;
}

void qorImg::fileNotDownloaded(const std::string& url)
{
    fileDownloader::fileNotDownloaded(url);
    const std::string name = lastElement(url);
    if (nocaseCompare(name, "ImageProperties.xml")) {
        mPropertiesFetched = true;
    } else if (nocaseCompare(name, "SpotDefinitions.CIE")) {
        // The file is optional: the image is drawn without it.
        if (mWaitingSpotDefinitions)
            layoutLog().printf("%s has no spot definitions on the server: its channels are drawn without them\n",
                               imageNameForMessages().c_str());
        mSpotDefinitionsFetched = true;
        mHasSpotDefinitions = false;
        mWaitingSpotDefinitions = false;
    }
    if (auto layout = getParentLayout())
        layout->setNeedsDisplay();
}

void qorImg::keepActionAfterFailure(const std::string& localPath)
{
    mActionsKeptAfterFailure.insert(fileDownloader::normalisedURL(localPath));
}

void qorImg::fileNotDownloadedTo(const std::string& localPath)
{
    const std::string key = fileDownloader::normalisedURL(localPath);
    if (mActionsKeptAfterFailure.erase(key) > 0)
        processFileActionOnDownload(localPath);
    else
        removeFileActionOnDownload(localPath);
    removePending(localPath);
}

bool qorImg::processFileActionOnDownload(const std::string& url)
{
    const std::string action = findFileActionOnDownload(url);
    if (action.empty())
        return false;
    if (auto layout = getParentLayout(); layout && layout->layerMaster())
        layout->addDelayedAction(action);
    removeFileActionOnDownload(url);
    return true;
}

// ---- the image description ---------------------------------------------------------------

void qorImg::imagePropertiesDownloaded(const std::string& path)
{
    if (!keepDownloadedDescription(path, "imagePropertiesDownloaded received a file at path:"))
        return;
    mPropertiesFetched = true;
    backupOriginalImageProperties();
    mTIFFFolderName = "/TIF";
    if (mSourceColorSpace == 4 && mScanColorSpace == 2)
        changeDownloadedImageProperties2CMYK(path, true);
}

void qorImg::spotDefinitionsDownloaded(const std::string& path)
{
    if (!keepDownloadedDescription(path, "spotDefinitionsDownloaded did not receive an file at path:"))
        return;
    mSpotDefinitionsFetched = true;
    mHasSpotDefinitions = true;
    mWaitingSpotDefinitions = false;
}

void qorImg::backupOriginalImageProperties()
{
    const std::string path = imagePropertiesPath();
    const std::string backup = path + ".org";
    std::string text;
    if (fileExists(backup) || !readText(path, text))
        return;
    writeText(backup, text);
}

void qorImg::changeDownloadedImageProperties2CMYK(const std::string& path, bool clearTiles)
{
    backupOriginalImageProperties();
    rewriteText(path, &imagePropertiesAsCMYK);
    readTilesAs(*this, "/TIF_cmyk", {"Cyan", "Magenta", "Yellow", "Black"}, true, clearTiles);
}

void qorImg::changeDownloadedImageProperties2RGB(const std::string& path, bool clearTiles)
{
    rewriteText(path, &imagePropertiesAsRGB);
    readTilesAs(*this, "/TIF", {"Red", "Green", "Blue"}, false, clearTiles);
}

bool qorImg::isRGBOriginally()
{
    const std::string path = imagePropertiesPath();
    std::string text;
    if (!readText(path + ".org", text) && !readText(path, text))
        return false;
    return getTagValue(text, "SPP") == "3";
}
