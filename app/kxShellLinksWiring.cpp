// The program's own services behind the shell's links: the bridge's JavaScript requests
// and window, the viewer runtime host, the proof-server client and its download registry,
// the viewing-booth drivers, the calibrator's creation, and the answers behind the
// toolkit's hooks. Parts of the program that are not built yet (viewer panels) keep their
// absent form; the viewer installs the splash logo's window itself when it is installed
// in the runtime host.
#include "app/kxShellLinksWiring.h"

#include "app/kxBoothWiring.h"
#include "app/kxBridgeNative.h"
#include "app/kxCalibratorCommands.h"
#include "app/kxCalibratorWiring.h"
#include "app/kxDownloadRequest.h"
#include "app/kxShellLinks.h"
#include "app/kxShellPaths.h"
#include "app/kxToolkitWiring.h"
#include "app/kxWebServiceWiring.h"
#include "app/qorHostedViewer.h"
#include "app/qorViewerInstance.h"
#include "app/simple_app.h"
#include "app/simple_handler.h"
#include "foundation/HandyServices.h"
#include "server/qorProofImage.h"

#include <sys/stat.h>

namespace {

class BridgeBrowserLink : public kxBrowserLink {
public:
    void executeJavaScript(const std::string& code) override { kxExecuteJavaScriptRequest(code.c_str()); }
    bool checkHideProoflistOption() override
    {
        const std::string marker = commonFolders::getSharedSupportPath("HIDE.txt", true);
        struct stat st {};
        return stat(marker.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }
    void sendShowMessageToBrowser(bool show) override
    {
        CefRefPtr<CefBrowser> browser = kxGetBridgeBrowser();
        SimpleHandler::ShowWindow(browser ? browser : g_browser, show);
    }
};

bool callJavaScriptFromViewer(const std::string& script) { return kxExecuteJavaScriptRequest(script.c_str()); }

// The viewer's downloads (tiles, profiles, description files) as native requests.
void downloadForViewer(const std::string& identifier, const std::string& url)
{
    kxBrowserDownloadRequest(identifier.c_str(), url.c_str());
}

bool installViewerCallbacks()
{
    // The viewer's pictures, shaders and default profiles are in the program's resources.
    if (qorViewerInstance::sResourcesFolder.empty())
        qorViewerInstance::sResourcesFolder = kxGetAppResourcesPath();
    if (!qorViewerInstance::sCallJavascriptV6Callback)
        qorViewerInstance::sCallJavascriptV6Callback = callJavaScriptFromViewer;
    if (!qorViewerInstance::sBrowserDownloadByIdCallback)
        qorViewerInstance::sBrowserDownloadByIdCallback = downloadForViewer;
    if (!qorViewerInstance::sCallCalibratorFunctionCallback)
        qorViewerInstance::sCallCalibratorFunctionCallback = kxExecuteCalibratorFunctionRequest;
    return true;
}

class ViewerHostLink : public kxViewerHostLink {
public:
    bool hasInstance() const override { return kxViewerInstance != nullptr; }
    bool hasViewer() const override { return viewer() != nullptr; }
    void createViewerAndCalibratorInstances() override
    {
        qorViewerInstance::createViewerAndCalibratorInstances(installViewerCallbacks);
    }
    void createSplashInstance() override { qorViewerInstance::createInstance("Splash"); }
    void setClientVersion(const std::string& version) override { qorViewerInstance::sClientVersion = version; }
    std::string resourcesFolder() const override { return qorViewerInstance::sResourcesFolder; }
    void addDelayedAction(const std::string& action, const std::string& target) override
    {
        if (auto instance = kxViewerInstance)
            instance->addDelayedAction(action, target);
    }
    void startDesktopViewer(const std::string& url, int id, const std::string& description,
                            const std::string& permissions, const std::string& localPrefs) override
    {
        if (auto instance = kxViewerInstance)
            instance->startDesktopViewer(url, id, description, permissions, localPrefs);
    }
    void terminateDesktopViewer() override
    {
        if (auto instance = kxViewerInstance)
            instance->terminateDesktopViewer();
    }
    void endTextEditing() override
    {
        if (auto instance = kxViewerInstance)
            instance->closeAllEditing();
    }
    void saveSettings() override
    {
        if (auto instance = kxViewerInstance)
            instance->saveViewerSettings();
    }
    size_t noteSendsWaiting() override
    {
        auto instance = kxViewerInstance;
        auto link = instance ? instance->proofLink() : nullptr;
        // Only an open viewer takes the server's ids and copies that confirm the sends: once
        // the viewer has closed (its own quit, then the page's), none can come any more.
        if (!link || !viewer())
            return 0;
        return (link->mAdditions ? link->mAdditions->size() : 0) +
               (link->mUpdates ? link->mUpdates->waiting().size() : 0);
    }
    bool receivedNewNoteIDFromServer(int noteID) override
    {
        // The proof's images share one queue of additions: any of them hands the id to the
        // addition it answers, also when the user has moved on to another image.
        auto image = anyProofImage();
        if (image)
            image->receivedNewNoteIDFromServer(noteID);
        return image != nullptr;
    }
    bool setImageLocked(bool locked) override
    {
        auto image = selectedImage();
        if (image)
            image->setImageLocked(locked);
        return image != nullptr;
    }
    void loginStatusCallback(const std::string& status) override
    {
        toViewer(&qorHostedViewer::loginStatusCallback, status);
    }
    void updateSignoffStatuses(const std::vector<std::string>& statuses) override
    {
        toViewer(&qorHostedViewer::updateSignoffStatuses, statuses);
    }
    void setCalibrationPluginVersion(const std::string& version) override
    {
        toViewer(&qorHostedViewer::setCalibrationPluginVersion, version);
    }
    void notifyCloseProof() override { toViewer(&qorHostedViewer::notifyCloseProof); }
    void setDisplayPluginsArray(const std::vector<std::string>& names) override
    {
        toViewer(&qorHostedViewer::setDisplayPluginsArray, names);
    }
    void setSensorPluginsArray(const std::vector<std::string>& names) override
    {
        toViewer(&qorHostedViewer::setSensorPluginsArray, names);
    }
    void viewboothSelectedReturn(bool selected) override
    {
        toViewer(&qorHostedViewer::viewboothSelectedReturn, selected);
    }
    void download4PrintURLReady(const std::string& url) override
    {
        toViewer(&qorHostedViewer::download4PrintURLReady, url);
    }
    void spotsUpdatedReturn() override { toViewer(&qorHostedViewer::spotsUpdatedReturn); }
    void colorLibUpdatedReturn() override { toViewer(&qorHostedViewer::colorLibUpdatedReturn); }

private:
    // Hands the call to the hosted viewer while there is one; without it the call is dropped.
    template <class Method, class... Args>
    static void toViewer(Method method, const Args&... args)
    {
        if (auto v = viewer())
            ((*v).*method)(args...);
    }
    static std::shared_ptr<qorHostedViewer> viewer()
    {
        return kxViewerInstance ? kxViewerInstance->KXGetHostedViewer() : nullptr;
    }
    static std::shared_ptr<qorProofImage> anyProofImage()
    {
        if (auto image = selectedImage())
            return image;
        auto v = viewer();
        auto params = v ? v->viewerParams() : nullptr;
        return params && !params->images.empty() ? params->images.front() : nullptr;
    }
    static std::shared_ptr<qorProofImage> selectedImage()
    {
        auto v = viewer();
        return v ? v->currentProofImage() : nullptr;
    }
};

} // namespace

void kxInstallShellLinks()
{
    static BridgeBrowserLink browser;
    static ViewerHostLink host;
    kxShellLinks& links = kxLinks();
    links.browser = &browser;
    links.host = &host;
    installViewerCallbacks();
    kxInstallWebServiceLinks();
    kxInstallBoothLink();
    kxInstallCalibratorLink();
    kxInstallToolkitHooks();
}
