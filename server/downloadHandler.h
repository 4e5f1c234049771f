// Download bookkeeping: the registry of downloads the browser fetches for native code, the
// download objects routed back by id, and the file downloader with its set of downloads in
// flight, its actions to run once a file is there and the placing of tiles and files.
#pragma once

#include "foundation/qorMutex.h"
#include "server/qorServiceInstance.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class floatingWidget;
class qorImagesLayout;
class qorImg;
class qorLayerMasterCore;
class fileDownloader;

// One download: what is fetched, for whom, and where the result goes.
class qorBrowserDownloadObject {
public:
    // Image item and layout: the result goes to the layout, which hands it to the item.
    qorBrowserDownloadObject(const std::string& kind, const std::weak_ptr<qorImg>& imageItem,
                             const std::weak_ptr<qorImagesLayout>& layout, const std::string& url,
                             const std::string& localPath);
    // Widgets: requesting and receiving widget.
    qorBrowserDownloadObject(const std::string& kind, const std::weak_ptr<floatingWidget>& requestingWidget,
                             const std::weak_ptr<floatingWidget>& receivingWidget, const std::string& url,
                             const std::string& localPath);
    // File downloaders: receiving and requesting downloader.
    qorBrowserDownloadObject(const std::string& kind, const std::weak_ptr<fileDownloader>& receivingDownloader,
                             const std::weak_ptr<fileDownloader>& requestingDownloader, const std::string& url,
                             const std::string& localPath);
    virtual ~qorBrowserDownloadObject() = default;
    qorBrowserDownloadObject(const qorBrowserDownloadObject&) = delete;
    qorBrowserDownloadObject& operator=(const qorBrowserDownloadObject&) = delete;

    void recordTime();

    // Ids are the decimal forms of this counter; the first object of a run is "-1".
    static std::atomic<int32_t> sID;
    // The browser side's download start (id, URL), installed by the viewer runtime host;
    // false when the browser has no download callback.
    static bool (*sStartDownloadCallback)(const std::string& id, const std::string& url);

    std::string id;
    std::string kind;
    std::weak_ptr<floatingWidget> receivingWidget;
    std::weak_ptr<qorImagesLayout> layout;
    std::weak_ptr<qorImg> imageItem;
    std::weak_ptr<floatingWidget> requestingWidget;
    std::weak_ptr<fileDownloader> receivingDownloader;
    std::weak_ptr<fileDownloader> requestingDownloader;
    std::string family;
    std::string URL;
    std::string localPath;
    // An answer that came but could not be written down: the folder and errno, for the
    // owner to tell the user (0 while nothing of the kind happened).
    std::string notKeptFolder;
    int notKeptError = 0;
    int64_t startTime = 0;

private:
    void takeNextId();
};

class qorBrowserDownloadObjectWidget : public qorBrowserDownloadObject {
public:
    qorBrowserDownloadObjectWidget(const std::string& kind, const std::weak_ptr<floatingWidget>& requestingWidget,
                                   const std::weak_ptr<floatingWidget>& receivingWidget, const std::string& url,
                                   const std::string& localPath);
    ~qorBrowserDownloadObjectWidget() override = default;
};

// The process-wide registry of downloads in flight, found by id when the browser reports.
// Main thread only.
class qorDownloader {
public:
    // Registers (and owns) the object, at the front of the list; refused while suspended,
    // and the object is then destroyed. Answers the registered object or null.
    qorBrowserDownloadObject* insertObject(std::unique_ptr<qorBrowserDownloadObject> object);
    int findObjectId(const qorBrowserDownloadObject* object) const;
    qorBrowserDownloadObject* findObjectById(const std::string& id) const;
    // Unregisters and destroys the object.
    void removeObject(qorBrowserDownloadObject* object);
    // Forgets every object; a late result for one of them finds nothing.
    void clear();
    size_t count() const { return objects.size(); }

    bool suspended = false;

private:
    std::vector<std::unique_ptr<qorBrowserDownloadObject>> objects;
};

qorDownloader& downloader();

// Registers the object and hands it to the browser side; the start time is stamped when
// the browser took it. Answers the registered object (null while the registry is
// suspended: the start is still sent, and its result later finds nothing).
qorBrowserDownloadObject* startDownload(std::unique_ptr<qorBrowserDownloadObject> object);

// Completion of a download whose owner is a layout image item: the viewer installs the
// route (it checks that the item is still one of the layout's images and hands the file,
// or the failure when `received` is false, to it). False when there is no route or the
// item is gone. A layout download that names no item (a picture of one of the layout's
// elements) is copied to its local path here, while the layout lives.
using layoutDownloadRoute = bool (*)(qorBrowserDownloadObject& object, const std::string& url,
                                     const std::string& downloadedPath, bool received);
extern layoutDownloadRoute gLayoutDownloadRoute;
// Once such a picture is in its local path, its layout is asked for a frame through this slot,
// which the viewer fills when it sets up a layout's overlay: the element finds the file at that
// paint, not only when something else (a move of the pointer) next draws the window.
using layoutPictureArrived = void (*)(qorImagesLayout& layout);
extern layoutPictureArrived gLayoutPictureArrived;
bool routeLayoutDownload(qorBrowserDownloadObject& object, const std::string& url, const std::string& downloadedPath,
                         bool received);

// Completion of a download whose owner is a floating widget: the widgets install the
// route (the file, or with `received` false the browser's failure notice, goes to the
// receiving widget). False when there is no route or the widget is gone.
using widgetDownloadRoute = bool (*)(qorBrowserDownloadObject& object, const std::string& url,
                                     const std::string& downloadedPath, bool received);
extern widgetDownloadRoute gWidgetDownloadRoute;
bool routeWidgetDownload(qorBrowserDownloadObject& object, const std::string& url, const std::string& downloadedPath,
                         bool received);

// A path below the user's temporary folder made of server text: every "/"-separated part
// must be a plain path element (not empty, not "." or "..", no "\\" or NUL), so that
// nothing lands outside that folder. "" when a part is refused.
std::string userTmpPathFromServerText(const std::string& relative, bool lastIsFile);
// Where a downloaded profile is kept: the user's temporary folder, a folder named after
// the address's host, and the address's file name (blanks replaced when asked). "" when
// the host or the name is refused.
std::string localProfilePathFor(const std::string& url, bool replaceSpaces);

// The image description files ("ImageProperties.xml", "SpotDefinitions.CIE") of an owner:
// when the local file is missing, or `force` is set, its folder is made, the local path is
// recorded as pending for the owner and a "file" download of the address with
// "?cacheDefeat=" and a random hexadecimal number is started (the action, when given, runs
// once the file is there). When the file is already there, the owner's completion runs at
// once, as if it had just arrived. True when a download was started.
bool checkSpecialFileDownload(const std::shared_ptr<fileDownloader>& owner, const std::string& remoteAddress,
                              const std::string& localPath, const std::string& action, bool force);

// Fetches files for one image or one renderer, never the same one twice at a time.
class fileDownloader : public std::enable_shared_from_this<fileDownloader> {
public:
    fileDownloader();
    virtual ~fileDownloader();
    fileDownloader(const fileDownloader&) = delete;
    fileDownloader& operator=(const fileDownloader&) = delete;

    virtual std::shared_ptr<qorServiceInstance> getVi() const { return {}; }
    virtual std::shared_ptr<qorImagesLayout> getParentLayout() const { return {}; }
    virtual std::shared_ptr<qorLayerMasterCore> master() const { return {}; }
    virtual void appendTileToDownload(const std::string& localTilePath);
    virtual void appendFileToDownload(const std::string& url);
    virtual void appendProfileToDownload(const std::string& url);
    virtual bool tileDownloaded(const std::string& url, const std::string& downloadedPath, bool accept,
                                std::string* targetOut = nullptr);
    virtual bool profileDownloaded(const std::string& url, const std::string& downloadedPath, bool accept);
    virtual bool fileDownloaded(const std::string& url, const std::string& downloadedPath, std::string& target,
                                bool accept);
    virtual void fileNotDownloaded(const std::string& url);
    virtual void streamDownloadAsFile(const qorBrowserDownloadObject& object, const std::string& url,
                                      const std::string& downloadedPath);
    virtual void clearFilesToDownload();
    virtual void clearTIFFFolder();
    virtual std::string TIFFfolderName() const { return "/TIF"; }
    // Whether the tile counts as failed: not asked for again for now, drawn as missing.
    virtual bool isTileFailed(const std::string&) const { return false; }
    virtual void addFileActionOnDownload(const std::string& url, const std::string& action);
    virtual std::string findFileActionOnDownload(const std::string& url);
    virtual void removeFileActionOnDownload(const std::string& url);
    virtual bool processFileActionOnDownload(const std::string& url);

    // Starts the download of a file to a given local path, keyed by that path; false when
    // it is in flight already.
    virtual bool requestFileTo(const std::string& url, const std::string& localPath);

    // Why the last tile placed by tileDownloaded could not be kept in the tile folder (an
    // errno value: a full disk, a folder that cannot be written); 0 when it was kept or
    // nothing was to be kept.
    int lastTileStoreError() const { return mTileStoreError; }

    // Downloads in flight, of every kind.
    size_t countTilesDownloading();
    bool isPending(const std::string& key);
    // Copies in blocks of 1 MiB through the atomic writer: the target is the old file or the
    // whole copy, never part of it. The same path as source and target copies nothing. On
    // failure errno tells the cause.
    static bool copyFile(const std::string& target, const std::string& source);
    // A URL's file name with its blanks as "%20", as a whole path: the key of the actions.
    static std::string normalisedURL(const std::string& url);

    std::string plainFileFolder;
    std::string tilesFolder;
    std::string baseURL;
    std::string tileBaseURL;
    std::string placeholderFolder;
    std::string family = "layout";

protected:
    // Adds the key to the pending set; false when it was there already.
    bool addPending(const std::string& key);
    void removePending(const std::string& key);
    void request(const std::string& kind, const std::string& url);

    qorMutex downloadMutex{""};
    std::set<std::string> pendingSet;
    int mTileStoreError = 0;
    qorMutex actionMutex{""};
    std::map<std::string, std::string> actionMap;
};
