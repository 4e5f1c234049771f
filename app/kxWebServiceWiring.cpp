// The proof-server client wired to the viewer runtime host and the bridge dispatch.
#include "app/kxWebServiceWiring.h"

#include "app/kxShellLinks.h"
#include "app/qorViewerInstance.h"
#include "server/DODizIdivaviv.h"
#include "server/downloadHandler.h"
#include "server/qorServerPrefs.h"

namespace {

// The client's view of the "Viewer" instance, looked up at each use, so that calls made
// before the instance exists go to the page all the same.
class ViewerServiceInstance : public qorServiceInstance {
public:
    // Static call that needs no instance, so a script is passed on even before the viewer exists.
    void callJavaScriptV6(const std::string& script) override { qorViewerInstance::callJavaScriptV6(script); }
    // Unlike a script, an action needs the instance: while there is none, it is dropped without
    // notice.
    void addDelayedAction(const std::string& action, const std::string& target) override
    {
        if (auto instance = kxViewerInstance)
            instance->addDelayedAction(action, target);
    }
    qorServerPrefs* serverPrefsFromViewer() const override
    {
        // The client updates the preferences it is given (the colour-sort map); the
        // viewer hands them out read-only, so they are taken as the viewer's own.
        auto instance = kxViewerInstance;
        // Null while no instance exists, so the client has to allow for having no preferences.
        return instance ? const_cast<qorServerPrefs*>(instance->serverPrefsFromViewer()) : nullptr;
    }
};

std::shared_ptr<qorServiceInstance> viewerService()
{
    // Created at the first call and shared from then on: the installer and the link's initialize
    // both hand the client this same object.
    static const std::shared_ptr<qorServiceInstance> service = std::make_shared<ViewerServiceInstance>();
    return service;
}

// Maps an upload kind to the client's own static record. It returns a reference, so the caller
// sees the live state and not a copy.
uploadFile& record(kxUploadKind kind)
{
    switch (kind) {
    case kxUploadKind::profile: return DODizIdivaviv::mProfileUpload;
    case kxUploadKind::colorFile: return DODizIdivaviv::mColorUpload;
    // The substrate kind leaves the switch for the final return, which also gives every path a
    // valid reference.
    case kxUploadKind::substrateFile: break;
    }
    return DODizIdivaviv::mSubstrateUpload;
}

// Holds no state of its own: each call goes straight to the client's static functions and records,
// so one object serves the whole program.
class WebServiceLink : public kxWebServiceLink {
public:
    void initialize() override { DODizIdivaviv::initialize(viewerService()); }
    void loadWSDL() override { DODizIdivaviv::loadWSDL(); }
    void loadWSDLReturned() override { DODizIdivaviv::loadWSDLReturned(); }
    void wsGetProofDataReturned(const std::string& answer) override { DODizIdivaviv::wsGetProofDataReturned(answer); }
    void setServerVersion(const std::string& version) override { DODizIdivaviv::setServerVersion(version); }
    void startNextLinkedCall() override { DODizIdivaviv::startNextLinkedCall(); }
    void setPendingWidget(const std::string& name, int x, int y) override
    {
        // Replaces the whole record, so a widget still pending from an earlier call is forgotten.
        DODizIdivaviv::mPendingWidget = pendingWidget{name, x, y};
    }
    void wsUpdateServerInjectPhase(const std::string& answer, bool inject) override
    {
        DODizIdivaviv::wsUpdateServerInjectPhase(answer, inject);
    }
    void initPrintProcesses(const std::string& answer) override
    {
        DODizIdivaviv::serverPrefs()->initPrintProcesses(answer);
    }
    bool uploadInProgress(kxUploadKind kind) const override { return record(kind).inProgress; }
    void wsGetProfileIDFromMD5Returned(int id) override { DODizIdivaviv::wsGetProfileIDFromMD5Returned(id); }
    void wsAddProfileRecordReturned(int id) override { DODizIdivaviv::wsAddProfileRecordReturned(id); }
    void wsProfileChunkUploadedToServer(int value) override { DODizIdivaviv::wsProfileChunkUploadedToServer(value); }
    void wsColorFileChunkUploadedToServer(int value) override
    {
        DODizIdivaviv::wsColorFileChunkUploadedToServer(value);
    }
    void wsColorFileUploadedToServer() override { DODizIdivaviv::wsColorFileUploadedToServer(); }
    void wsSubstrateFileChunkUploadedToServer(int value) override
    {
        DODizIdivaviv::wsSubstrateFileChunkUploadedToServer(value);
    }
    void wsSubstrateFileUploadedToServer() override { DODizIdivaviv::wsSubstrateFileUploadedToServer(); }
    void wsProfileUploadFailed() override { DODizIdivaviv::wsProfileUploadFailed(); }
    void wsColorFileUploadFailed() override { DODizIdivaviv::wsColorFileUploadFailed(); }
    void wsSubstrateFileUploadFailed() override { DODizIdivaviv::wsSubstrateFileUploadFailed(); }
};

// A registered download as the flat streamAsFile sees it. Widget and layout downloads
// take the routes their owners install.
class DownloadEntry : public kxDownloadEntry {
public:
    // Borrowed from the downloader, which can remove it. Null makes every operation below return
    // false, and the family empty.
    qorBrowserDownloadObject* object = nullptr;
    std::string family() const override { return object ? object->family : std::string(); }
    bool streamToRenderer(const std::string& url, const std::string& path) override
    {
        // The owner is held weakly; locking it keeps it alive for the call. False tells the caller
        // that the owner is gone and nothing was streamed.
        auto owner = object ? object->receivingDownloader.lock() : nullptr;
        if (!owner)
            return false;
        owner->streamDownloadAsFile(*object, url, path);
        return true;
    }
    bool streamToWidget(const std::string& url, const std::string& path) override
    {
        return object && routeWidgetDownload(*object, url, path, true);
    }
    bool notifyWidget(const std::string& url) override
    {
        // Same route as streamToWidget, but with an empty path and a false last argument, which
        // mark a notice without a file.
        return object && routeWidgetDownload(*object, url, "", false);
    }
    bool streamToLayout(const std::string& url, const std::string& path) override
    {
        return object && routeLayoutDownload(*object, url, path, true);
    }
    bool notKeptToLayout(const std::string& url, const std::string& folder, int error) override
    {
        if (!object)
            return false;
        // The folder and error travel inside the download object, so they must be stored before
        // the route is called. The path stays empty, while the last argument is true as for a
        // streamed file.
        object->notKeptFolder = folder;
        object->notKeptError = error;
        return routeLayoutDownload(*object, url, "", true);
    }
    bool notifyLayout(const std::string& url) override
    {
        // The pointer is dropped only when the route took the notice; after a refusal the entry
        // still refers to its download.
        if (!object || !routeLayoutDownload(*object, url, "", false))
            return false;
        object = nullptr; // the layout ended the download
        return true;
    }
};

class DownloadRegistryLink : public kxDownloadRegistryLink {
public:
    bool isSuspended() const override { return downloader().suspended; }
    kxDownloadEntry* findObjectById(const std::string& id) override
    {
        // The one entry is aimed anew at each lookup, so a returned pointer holds good only until
        // the next. After finding "a" and then "b", both results speak of "b"; a failed lookup
        // leaves the entry empty.
        entry.object = downloader().findObjectById(id);
        return entry.object ? &entry : nullptr;
    }
    void removeObject(const std::string& id) override
    {
        if (qorBrowserDownloadObject* object = downloader().findObjectById(id)) {
            // The entry lets go before the object is removed, or it would keep a dangling pointer.
            // An entry aimed at another download is left alone.
            if (entry.object == object)
                entry.object = nullptr;
            downloader().removeObject(object);
        }
    }

private:
    DownloadEntry entry;
};

// A plain function, so that it can be stored in the client's version hook; it keeps the viewer's
// static copy in step.
void copyServerVersion(const std::string& version) { qorViewerInstance::sServerVersion = version; }

} // namespace

void kxInstallWebServiceLinks()
{
    // Static because the link table keeps bare pointers to both objects, which must outlive this
    // call.
    static WebServiceLink webService;
    static DownloadRegistryLink downloads;
    kxLinks().webService = &webService;
    kxLinks().downloads = &downloads;
    // Both hooks are set before the client is initialised, so they are already in place for
    // whatever that call sets off.
    DODizIdivaviv::sServerVersionChanged = copyServerVersion;
    qorBrowserDownloadObject::sStartDownloadCallback = qorViewerInstance::startDownload;
    DODizIdivaviv::initialize(viewerService());
}
