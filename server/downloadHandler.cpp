// The download registry, download objects and the file downloader's pending set, actions
// on download and placing of tiles, profiles and plain files.
#include "server/downloadHandler.h"

#include "foundation/ApplicationServices.h"
#include "foundation/HandyServices.h"
#include "foundation/atomicFile.h"
#include "foundation/qorPathFormat.h"
#include "foundation/urlSegments.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <random>
#include <unistd.h>

// ---- download objects -------------------------------------------------------------------

std::atomic<int32_t> qorBrowserDownloadObject::sID{-1};
bool (*qorBrowserDownloadObject::sStartDownloadCallback)(const std::string&, const std::string&) = nullptr;

void qorBrowserDownloadObject::takeNextId() { id = std::to_string(sID.fetch_add(1)); }

qorBrowserDownloadObject::qorBrowserDownloadObject(const std::string& k, const std::weak_ptr<qorImg>& item,
                                                   const std::weak_ptr<qorImagesLayout>& lay, const std::string& url,
                                                   const std::string& local)
    : kind(k), layout(lay), imageItem(item), URL(url), localPath(local)
{
    takeNextId();
}

qorBrowserDownloadObject::qorBrowserDownloadObject(const std::string& k,
                                                   const std::weak_ptr<floatingWidget>& requesting,
                                                   const std::weak_ptr<floatingWidget>& receiving,
                                                   const std::string& url, const std::string& local)
    : kind(k), receivingWidget(receiving), requestingWidget(requesting), URL(url), localPath(local)
{
    takeNextId();
}

qorBrowserDownloadObject::qorBrowserDownloadObject(const std::string& k, const std::weak_ptr<fileDownloader>& receiving,
                                                   const std::weak_ptr<fileDownloader>& requesting,
                                                   const std::string& url, const std::string& local)
    : kind(k), receivingDownloader(receiving), requestingDownloader(requesting), URL(url), localPath(local)
{
    takeNextId();
}

void qorBrowserDownloadObject::recordTime() { startTime = ApplicationServices::millisecondTime(); }

qorBrowserDownloadObjectWidget::qorBrowserDownloadObjectWidget(const std::string& k,
                                                               const std::weak_ptr<floatingWidget>& requesting,
                                                               const std::weak_ptr<floatingWidget>& receiving,
                                                               const std::string& url, const std::string& local)
    : qorBrowserDownloadObject(k, requesting, receiving, url, local)
{
    family = "widget";
}

// ---- registry -----------------------------------------------------------------------------

qorDownloader& downloader()
{
    static qorDownloader registry;
    return registry;
}

qorBrowserDownloadObject* qorDownloader::insertObject(std::unique_ptr<qorBrowserDownloadObject> object)
{
    if (!object)
        return nullptr;
    if (suspended) {
        std::fputs("downloader suspended...insertObject()\n", stderr);
        return nullptr;
    }
    objects.insert(objects.begin(), std::move(object));
    return objects.front().get();
}

int qorDownloader::findObjectId(const qorBrowserDownloadObject* object) const
{
    if (suspended) {
        std::fputs("downloader suspended...findObjectId()\n", stderr);
        return -1;
    }
    for (size_t i = 0; i < objects.size(); ++i)
        if (objects[i].get() == object)
            return static_cast<int>(i);
    return -1;
}

qorBrowserDownloadObject* qorDownloader::findObjectById(const std::string& id) const
{
    if (suspended) {
        std::fputs("downloader suspended...findObjectById()\n", stderr);
        return nullptr;
    }
    for (const auto& object : objects)
        if (object->id == id)
            return object.get();
    return nullptr;
}

void qorDownloader::removeObject(qorBrowserDownloadObject* object)
{
    const auto it = std::find_if(objects.begin(), objects.end(), [object](const auto& o) { return o.get() == object; });
    if (it != objects.end())
        objects.erase(it);
}

void qorDownloader::clear() { objects.clear(); }

qorBrowserDownloadObject* startDownload(std::unique_ptr<qorBrowserDownloadObject> object)
{
    if (!object)
        return nullptr;
    const std::string id = object->id;
    const std::string url = object->URL;
    qorBrowserDownloadObject* registered = downloader().insertObject(std::move(object));
    if (qorBrowserDownloadObject::sStartDownloadCallback && qorBrowserDownloadObject::sStartDownloadCallback(id, url) &&
        registered)
        registered->recordTime();
    return registered;
}

// ---- layout downloads ------------------------------------------------------------------------

layoutDownloadRoute gLayoutDownloadRoute = nullptr;
layoutPictureArrived gLayoutPictureArrived = nullptr;

namespace {

// A download that never named an image item: a picture of one of the layout's own
// elements (an image element's web address), fetched into the element's cache path.
bool isLayoutPicture(const qorBrowserDownloadObject& object)
{
    const std::weak_ptr<qorImg> none;
    return object.kind == "file" && !object.imageItem.owner_before(none) && !none.owner_before(object.imageItem);
}

// The picture is copied whole to its cache path and the layout asked for the frame whose
// paint finds it there; a failed download ends the object, and the element asks again when
// it is drawn anew.
bool deliverLayoutPicture(qorBrowserDownloadObject& object, const std::string& downloadedPath, bool received)
{
    const std::shared_ptr<qorImagesLayout> layout = object.layout.lock();
    if (!layout)
        return false;
    if (!received) {
        downloader().removeObject(&object);
        return true;
    }
    const bool kept = !object.localPath.empty() && !downloadedPath.empty() &&
                      ApplicationServices::copyFile(object.localPath.c_str(), downloadedPath.c_str());
    if (kept && gLayoutPictureArrived)
        gLayoutPictureArrived(*layout);
    return kept;
}

} // namespace

bool routeLayoutDownload(qorBrowserDownloadObject& object, const std::string& url, const std::string& downloadedPath,
                         bool received)
{
    if (isLayoutPicture(object))
        return deliverLayoutPicture(object, downloadedPath, received);
    return gLayoutDownloadRoute && gLayoutDownloadRoute(object, url, downloadedPath, received);
}

// ---- local paths from server text -----------------------------------------------------------

widgetDownloadRoute gWidgetDownloadRoute = nullptr;

bool routeWidgetDownload(qorBrowserDownloadObject& object, const std::string& url, const std::string& downloadedPath,
                         bool received)
{
    return gWidgetDownloadRoute && gWidgetDownloadRoute(object, url, downloadedPath, received);
}

std::string userTmpPathFromServerText(const std::string& relative, bool lastIsFile)
{
    return isPlainRelativePath(relative) ? commonFolders::getUserTmpPath(relative, lastIsFile) : std::string();
}

std::string localProfilePathFor(const std::string& url, bool replaceSpaces)
{
    qorFileInfo info(url);
    if (replaceSpaces)
        info.replaceSpacesInName();
    std::string host = info.hostName();
    if (!host.empty() && host.back() == '/')
        host.pop_back();
    const std::string name = info.fileName();
    if (!isPlainPathSegment(name))
        return "";
    if (host.empty()) // a file address: the temporary folder itself
        return url.rfind("file://", 0) == 0 ? commonFolders::getUserTmpPath(name, true) : std::string();
    return userTmpPathFromServerText(host + "/" + name, true);
}

bool checkSpecialFileDownload(const std::shared_ptr<fileDownloader>& owner, const std::string& remoteAddress,
                              const std::string& localPath, const std::string& action, bool force)
{
    if (!owner || localPath.empty())
        return false;
    struct stat st {};
    const bool present = ::stat(localPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    // The action is registered first: a file already there runs it at once, as one that
    // has just arrived does.
    if (!action.empty())
        owner->addFileActionOnDownload(localPath, action);
    if (present && !force) {
        std::string target = localPath;
        owner->fileDownloaded(remoteAddress, localPath, target, false);
        return false;
    }
    qorFileInfo(localPath).dir().mkdir();
    static std::mt19937 generator{std::random_device{}()};
    char defeat[16];
    std::snprintf(defeat, sizeof defeat, "%x", static_cast<unsigned>(generator()));
    return owner->requestFileTo(remoteAddress + "?cacheDefeat=" + defeat, localPath);
}

// ---- file downloader ----------------------------------------------------------------------

namespace {

void makeFolder(const std::string& folder)
{
    if (!folder.empty() && !pathReadable(folder)) {
        qorDir(folder).mkdir();
        ::chmod(folder.c_str(), 0777);
    }
}

// The last element of a URL or path exactly as written (no decoding, no query cut).
std::string lastElement(const std::string& url)
{
    const size_t slash = url.find_last_of('/');
    return slash == std::string::npos ? url : url.substr(slash + 1);
}

std::string blanksEscaped(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == ' ' ? std::string("%20") : std::string(1, c);
    return out;
}

} // namespace

fileDownloader::fileDownloader() = default;
fileDownloader::~fileDownloader() = default;

std::string fileDownloader::normalisedURL(const std::string& url)
{
    qorFileInfo info(url);
    info.replaceSpacesInName();
    return info.absFilePath();
}

bool fileDownloader::addPending(const std::string& key)
{
    qorMutexLocker hold(downloadMutex, false, "addPending");
    const bool added = pendingSet.insert(key).second;
    return added;
}

void fileDownloader::removePending(const std::string& key)
{
    qorMutexLocker hold(downloadMutex, false, "removePending");
    pendingSet.erase(key);
}

bool fileDownloader::isPending(const std::string& key)
{
    qorMutexLocker hold(downloadMutex, false, "isPending");
    const bool found = pendingSet.count(key) > 0;
    return found;
}

size_t fileDownloader::countTilesDownloading()
{
    qorMutexLocker hold(downloadMutex, false, "countTilesDownloading");
    const size_t n = pendingSet.size();
    return n;
}

void fileDownloader::request(const std::string& kind, const std::string& url)
{
    const std::weak_ptr<fileDownloader> self = weak_from_this();
    auto object = std::make_unique<qorBrowserDownloadObject>(kind, self, self, url, "");
    object->family = family;
    startDownload(std::move(object));
}

void fileDownloader::appendTileToDownload(const std::string& localTilePath)
{
    if (!addPending(localTilePath))
        return; // already in flight
    request("tile", tileBaseURL + TIFFfolderName() + "/" + qorFileInfo(localTilePath).fileName());
}

bool fileDownloader::requestFileTo(const std::string& url, const std::string& localPath)
{
    if (!addPending(localPath))
        return false;
    const std::weak_ptr<fileDownloader> self = weak_from_this();
    auto object = std::make_unique<qorBrowserDownloadObject>("file", self, self, url, localPath);
    object->family = family;
    startDownload(std::move(object));
    return true;
}

void fileDownloader::appendFileToDownload(const std::string& url)
{
    if (!addPending(plainFileFolder + "/" + lastElement(url)))
        return;
    request("file", url);
}

void fileDownloader::appendProfileToDownload(const std::string& url)
{
    if (!addPending(url))
        return;
    request("profile", url);
}

void fileDownloader::streamDownloadAsFile(const qorBrowserDownloadObject& object, const std::string& url,
                                          const std::string& downloadedPath)
{
    if (object.kind == "tile") {
        tileDownloaded(url, downloadedPath, true, nullptr);
    } else if (object.kind == "profile") {
        profileDownloaded(url, downloadedPath, true);
    } else if (object.kind == "file") {
        std::string target = object.localPath;
        fileDownloaded(url, downloadedPath, target, true);
    }
}

bool fileDownloader::tileDownloaded(const std::string& url, const std::string& downloadedPath, bool accept,
                                    std::string* targetOut)
{
    const bool errorPage = fileExists(downloadedPath) && ApplicationServices::is404ErrorFile(downloadedPath.c_str());
    std::string target = downloadedPath;
    if (accept) {
        makeFolder(tilesFolder);
        const std::string tileFolder = tilesFolder + TIFFfolderName();
        makeFolder(tileFolder);
        target = tileFolder + "/" + qorFileInfo(url).fileName();
        bool kept = true;
        if (errorPage)
            kept = copyFile(target, placeholderFolder + "/missing_tile.tif");
        else if (fileExists(downloadedPath))
            kept = copyFile(target, downloadedPath);
        // A copy the disk did not take leaves no tile behind: the caller must know why
        // rather than find the tile missing when it reads it.
        mTileStoreError = kept ? 0 : (errno != 0 ? errno : EIO);
    } else {
        mTileStoreError = 0;
    }
    if (targetOut)
        *targetOut = target;
    removePending(target);
    return true;
}

bool fileDownloader::profileDownloaded(const std::string& url, const std::string& downloadedPath, bool accept)
{
    bool answer = true;
    if (accept) {
        // The host and the file name come from the server: a name that would climb out of
        // the temporary folder is refused like a missing profile.
        const std::string target = localProfilePathFor(url, false);
        if (target.empty() || !fileExists(downloadedPath) ||
            ApplicationServices::is404ErrorFile(downloadedPath.c_str()))
            answer = false;
        else
            answer = copyFile(target, downloadedPath);
    }
    removePending(url);
    return answer;
}

bool fileDownloader::fileDownloaded(const std::string& url, const std::string& downloadedPath, std::string& target,
                                    bool accept)
{
    if (accept) {
        makeFolder(plainFileFolder);
        if (target.empty())
            target = plainFileFolder + "/" + qorFileInfo(url).fileName();
        copyFile(target, downloadedPath);
    }
    if (target.empty())
        target = downloadedPath;
    removePending(target);
    return true;
}

void fileDownloader::fileNotDownloaded(const std::string& url)
{
    removeFileActionOnDownload(url);
    removePending(plainFileFolder + "/" + blanksEscaped(qorFileInfo(url).fileName()));
}

void fileDownloader::clearFilesToDownload()
{
    qorMutexLocker hold(downloadMutex, false, "clearFilesToDownload");
    pendingSet.clear();
}

void fileDownloader::clearTIFFFolder()
{
    qorMutexLocker hold(downloadMutex, false, "clearTIFFFolder");
    const std::string folder = tilesFolder + TIFFfolderName();
    std::fprintf(stderr, "deleteFolderAtPath:%s\n", folder.c_str());
    ApplicationServices::deleteFolderAtPath(folder);
}

void fileDownloader::addFileActionOnDownload(const std::string& url, const std::string& action)
{
    const std::string key = normalisedURL(url);
    qorMutexLocker hold(actionMutex, false, "addFileActionOnDownload");
    actionMap.emplace(key, action); // the first action stays
}

std::string fileDownloader::findFileActionOnDownload(const std::string& url)
{
    const std::string key = normalisedURL(url);
    qorMutexLocker hold(actionMutex, false, "findFileActionOnDownload");
    const auto it = actionMap.find(key);
    std::string action = it == actionMap.end() ? std::string() : it->second;
    return action;
}

void fileDownloader::removeFileActionOnDownload(const std::string& url)
{
    const std::string key = normalisedURL(url);
    qorMutexLocker hold(actionMutex, false, "removeFileActionOnDownload");
    actionMap.erase(key);
}

bool fileDownloader::processFileActionOnDownload(const std::string&) { return true; }

bool fileDownloader::copyFile(const std::string& target, const std::string& source)
{
    if (target == source)
        return true;
    errno = 0;
    std::ifstream in(source, std::ios::binary);
    if (!in)
        return false;
    // The copy takes the target's name only once it is whole: a reader of the cache, or a
    // copy cut short by a crash, never meets half a tile under the tile's name.
    const bool copied = writeFileAtomically(target, [&in](FILE* out) {
        std::vector<char> block(1048576);
        while (in) {
            in.read(block.data(), static_cast<std::streamsize>(block.size()));
            const size_t n = size_t(in.gcount());
            if (n > 0 && std::fwrite(block.data(), 1, n, out) != n)
                return false;
        }
        return !in.bad();
    });
    const int cause = errno;
    in.close();
    errno = cause;
    return copied;
}
